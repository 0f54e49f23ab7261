// Asks for the name of a registered conversion profile: at most 40 UTF-16 units, without the
// characters a file name cannot hold, and confirmed before a name already in the folder is reused.
#pragma once

#include <QString>

#include <memory>

#include "ModalDialogController.h"
#include "PLRAlertWindowController.h"

class ProfileNameCore;
class ProfileNameInputWindowController;
class QLabel;
class QLineEdit;

class ProfileNameInputWindowControllerDelegate {
public:
    virtual ~ProfileNameInputWindowControllerDelegate() = default;
    virtual void profileNameInputWindowOnOK(ProfileNameInputWindowController* sender) = 0;
    virtual void profileNameInputWindowOnCancel(ProfileNameInputWindowController* sender) = 0;
};

class ProfileNameInputWindowController : public ModalDialogController,
                                         public PLRAlertWindowControllerDelegate {
public:
    static constexpr int kMaxLength = 40;

    explicit ProfileNameInputWindowController(ProfileNameCore& core);
    ~ProfileNameInputWindowController() override;

    // Set before the window is loaded.
    QString windowTitle;
    QString profileName; // the proposal; the accepted name after OK
    QString saveProfilePath;
    void setDelegate(ProfileNameInputWindowControllerDelegate* delegate) { m_delegate = delegate; }

    // Drops every character a file name cannot hold; a text of nothing else becomes empty too.
    static QString checkInputInhibitCharacter(const QString& text);

    void onOK();
    void onCancel();

    QLineEdit* txtProfileName() const { return m_txtProfileName; }
    QLabel* alertTitleTextValue() const { return m_alertTitleTextValue; }
    PLRAlertWindowController* confirmAlertWindow() const { return m_confirmAlertWindow.get(); }

    void didInitalized_AlertWindowController(PLRAlertWindowController* sender) override;

protected:
    std::unique_ptr<DialogWindow> loadWindow() override;
    void windowDidLoad() override;

private:
    void initializeController();
    void textDidChange();
    bool returnKey(int key);
    void windowWillClose();

    ProfileNameCore& m_core;
    ProfileNameInputWindowControllerDelegate* m_delegate = nullptr;
    std::unique_ptr<PLRAlertWindowController> m_confirmAlertWindow;
    QLineEdit* m_txtProfileName = nullptr;
    QLabel* m_alertTitleTextValue = nullptr;
    bool m_filtering = false;
};
