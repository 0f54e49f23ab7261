// Asks for the name of one of the camera's custom-setting slots: at most 25 UTF-16 units of
// printable ASCII and the yen sign, with German umlauts of a proposal spelled out. Without a
// delegate it renames the slot itself; with one, the delegate copies a profile under that name.
#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "ModalDialogController.h"
#include "PLRAlertWindowController.h"

class CustomNameChangeWindowController;
class Dispatcher;
class ProfileNameCore;
class QLabel;
class QLineEdit;

class CustomNameChangeWindowControllerDelegate {
public:
    virtual ~CustomNameChangeWindowControllerDelegate() = default;
    // Copies into the sender's slot under the name; 0 on success.
    virtual int64_t delegateCustomNameChangeCopyToCustomSettings(CustomNameChangeWindowController* sender,
                                                                 const QString& customName) = 0;
    virtual void delegateCustomNameChangeSetWindowPos(CustomNameChangeWindowController* sender) = 0;
};

class CustomNameChangeWindowController : public ModalDialogController,
                                         public PLRAlertWindowControllerDelegate {
public:
    static constexpr int kMaxLength = 25;
    // iSettingResult
    static constexpr int32_t kSettingNone = 0;
    static constexpr int32_t kSettingNameNotAllowed = 1;
    static constexpr int32_t kSettingRejected = -1;

    // The slot rename runs on the dispatcher's background pool and reports on its main thread.
    CustomNameChangeWindowController(ProfileNameCore& core, Dispatcher& dispatcher);
    ~CustomNameChangeWindowController() override;

    int64_t lCustomNo = 1;
    // The proposal; none means the slot's current name.
    std::optional<QString> profileName;
    void setDelegate(CustomNameChangeWindowControllerDelegate* delegate) { m_delegate = delegate; }

    // Called by the opener once the window exists.
    void initializeController();

    static QString replaceUmlautString(const QString& text);
    // Every character outside printable ASCII and the yen sign becomes "#".
    static QString checkInputString(const QString& text);

    void onPushOK();
    void onPushCancel();
    void setEnabledButton(bool enabled);

    // Camera lost: the dialog closes now, or when its open error alert ends.
    void setDisconnected(bool disconnected) { m_disconnected = disconnected; }
    bool disconnected() const { return m_disconnected; }
    void closeAlertWindow();

    int32_t iSettingResult() const { return m_iSettingResult; }
    PLRAlertWindowController* alertWindowController() const { return m_alertWindowController.get(); }
    QLabel* lblMessage() const { return m_lblMessage; }
    QLabel* lblLimitMessage() const { return m_lblLimitMessage; }
    QLineEdit* txtCustomName() const { return m_txtCustomName; }

    void didInitalized_AlertWindowController(PLRAlertWindowController* sender) override;

protected:
    std::unique_ptr<DialogWindow> loadWindow() override;

private:
    bool returnKey(int key);
    void showAlertDialog();
    void finishRename(int64_t result);

    ProfileNameCore& m_core;
    Dispatcher& m_dispatcher;
    CustomNameChangeWindowControllerDelegate* m_delegate = nullptr;
    std::unique_ptr<PLRAlertWindowController> m_alertWindowController;
    // Shared with a running rename so that its answer is dropped once the dialog is gone.
    std::shared_ptr<CustomNameChangeWindowController*> m_self;
    QLabel* m_lblMessage = nullptr;
    QLineEdit* m_txtCustomName = nullptr;
    QLabel* m_lblLimitMessage = nullptr;
    QLabel* m_lblValueNotify = nullptr;
    bool m_disconnected = false;
    int32_t m_iSettingResult = kSettingNone;
};
