// The base of the alert and progress windows that have no modal run of their own: the title,
// alert title and message fields, the texts settable from any thread, the delegate and the status
// handed back when the dialog closes.
#pragma once

#include <QString>

#include <cstdint>

#include "DialogController.h"

class BaseAlertWindowController;
class QLabel;

// Every message an alert or progress window sends to its owner.
class AlertWindowControllerDelegate {
public:
    virtual ~AlertWindowControllerDelegate() = default;
    // The attention dialog's OK; the status is the dialog's error status.
    virtual void delegateAlertWindowControllerClose(BaseAlertWindowController* sender, int64_t status) = 0;
    virtual void delegateAlertWindowControllerSetPreviewMode(BaseAlertWindowController* sender,
                                                             int32_t previewMode) = 0;
    // A progress window's Cancel.
    virtual void delegateAlertWindowControllerConfirmStopConvert(BaseAlertWindowController* sender) = 0;
    virtual void delegateAlertWindowControllerConfirmStopCopyImage(BaseAlertWindowController* sender) = 0;
    virtual void delegateAlertWindowControllerConfirmStopDeleteImage(BaseAlertWindowController* sender) = 0;
    // Whether the conversion batch was told to finish.
    virtual bool delegateAlertWindowControllerConfirmConvertCancel() = 0;
    // The stop confirmation's OK: stop the batch.
    virtual void delegateAlertWindowControllerStopConvert(BaseAlertWindowController* sender) = 0;
    virtual void delegateAlertWindowControllerStopCopyImage(BaseAlertWindowController* sender) = 0;
    virtual void delegateAlertWindowControllerStopDeleteImage(BaseAlertWindowController* sender) = 0;
    // The stop confirmation's Cancel: go on.
    virtual void delegateAlertWindowControllerContinueConvert(BaseAlertWindowController* sender) = 0;
    virtual void delegateAlertWindowControllerContinueCopyImage(BaseAlertWindowController* sender) = 0;
    virtual void delegateAlertWindowControllerContinueDeleteImage(BaseAlertWindowController* sender) = 0;
};

class BaseAlertWindowController : public DialogController {
public:
    // The window title and the title field: at once on the main thread, otherwise re-posted there.
    void setTitleTextValue(const QString& text);
    // Always posted to the main thread, in call order.
    void setAlertTitleTextValue(const QString& text);
    void setAlertMessageTextValue(const QString& text);

    void setDelegate(AlertWindowControllerDelegate* delegate) { m_delegate = delegate; }
    AlertWindowControllerDelegate* delegate() const { return m_delegate; }
    void setErrorStatus(int64_t status) { m_errorStatus = status; }
    int64_t errorStatus() const { return m_errorStatus; }

    // Outlets; null until the window is loaded.
    QWidget* view() const { return m_view; }
    QLabel* titleText() const { return m_titleText; }
    QLabel* alertTitleText() const { return m_alertTitleText; }
    QLabel* alertMessageText() const { return m_alertMessageText; }

protected:
    void windowDidLoad() override;
    virtual void initializeController();
    virtual void setViewColor();
    // The subclass's layout hands its outlets over here.
    void setOutlets(QWidget* view, QLabel* titleText, QLabel* alertTitleText, QLabel* alertMessageText);

private:
    AlertWindowControllerDelegate* m_delegate = nullptr;
    int64_t m_errorStatus = 0;
    QWidget* m_view = nullptr;
    QLabel* m_titleText = nullptr;
    QLabel* m_alertTitleText = nullptr;
    QLabel* m_alertMessageText = nullptr;
};
