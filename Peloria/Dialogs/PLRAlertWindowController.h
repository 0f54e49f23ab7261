// The general modal OK/Cancel alert whose texts its delegate fills in while it sets up.
#pragma once

#include "ModalDialogController.h"

class PLRAlertWindowController;
class QWidget;

class PLRAlertWindowControllerDelegate {
public:
    virtual ~PLRAlertWindowControllerDelegate() = default;
    // The dialog applied its defaults; the delegate sets its texts, buttons and size now.
    virtual void didInitalized_AlertWindowController(PLRAlertWindowController* sender) { (void)sender; }
    // The window became key for the first time. A delegate that places the dialog answers true;
    // the default leaves the dialog where its layout put it.
    virtual bool setWindowPos_AlertWindowController(PLRAlertWindowController* sender) {
        (void)sender;
        return false;
    }
};

class PLRAlertWindowController : public ModalDialogController {
public:
    void setDelegate(PLRAlertWindowControllerDelegate* delegate) { m_delegate = delegate; }

    void setTitleTextValue(const QString& text);
    void setAlertTitleTextValue(const QString& text);
    void setAlertMessageTextValue(const QString& text);

    QWidget* view() const { return m_view; }
    QLabel* titleText() const { return m_titleText; }
    QLabel* alertTitleText() const { return m_alertTitleText; }
    QLabel* alertMessageText() const { return m_alertMessageText; }

protected:
    std::unique_ptr<DialogWindow> loadWindow() override;
    void windowDidLoad() override;
    void placeWindow() override;

private:
    PLRAlertWindowControllerDelegate* m_delegate = nullptr;
    QWidget* m_view = nullptr;
    QLabel* m_titleText = nullptr;
    QLabel* m_alertTitleText = nullptr;
    QLabel* m_alertMessageText = nullptr;
};
