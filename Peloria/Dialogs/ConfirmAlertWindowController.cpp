/*
 * Asks whether a running batch should stop and passes the answer to the delegate. Two flags select
 * the batch, and that choice picks both the texts shown and the delegate method called. The
 * buttons, the keys and the closing of the window all end in one of the two push handlers.
 * m_answered records that an answer was given, so that closing the window afterwards does not send
 * a second one.
 */
#include "ConfirmAlertWindowController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Common/Localizer.h"
#include "DialogWindow.h"

ConfirmAlertWindowController::Batch ConfirmAlertWindowController::batch() const {
    if (m_isCopyProcess)
        return Batch::Copy;
    if (m_isDeleteProcess)
        return Batch::Delete;
    return Batch::Convert;
}

ConfirmAlertWindowController::Texts ConfirmAlertWindowController::texts(Batch batch) {
    // The title bar names the question; the message says what stopping keeps.
    switch (batch) {
    case Batch::Copy:
        return {"IMAGE_COPY_CANCEL", "CONFIRM_STOP_TITLE_COPY"};
    case Batch::Delete:
        return {"ERROR_ALERT_MESSAGE_CONFIRM_CANCEL", "CONFIRM_STOP_TITLE_DELETE"};
    case Batch::Convert:
        break;
    }
    // Convert breaks out of the switch to reach this return, so a value outside the enum also gets
    // the conversion texts.
    return {"CONFIRM_ALERT_TITLE_MSG", "CONFIRM_STOP_TITLE_CONVERT"};
}

std::unique_ptr<DialogWindow> ConfirmAlertWindowController::loadWindow() {
    auto window = std::make_unique<DialogWindow>();
    window->setObjectName("ConfirmAlertWindowController");
    window->setMinimumWidth(380);
    // Closing is one of the answers: no close control beyond the buttons and keys.
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(20, 16, 20, 16);
    QLabel* title = DialogWindow::makeTextField(window.get());
    QLabel* message = DialogWindow::makeTextField(window.get());
    m_btnCancel = DialogWindow::makeButton(window.get(), DialogResultCancel);
    m_btnOK = DialogWindow::makeButton(window.get(), DialogResultOK);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_btnCancel);
    buttons->addWidget(m_btnOK);
    layout->addWidget(title);
    layout->addWidget(message, 1);
    layout->addLayout(buttons);
    QObject::connect(m_btnOK, &QPushButton::clicked, [this] { didPushOKButton(); });
    QObject::connect(m_btnCancel, &QPushButton::clicked, [this] { didPushCancelButton(); });
    window->onKeyDown = [this](int key) { return keyDown(key); };
    window->onKeyUp = [this](int key) { return keyUp(key); };
    window->onWillClose = [this] { windowWillClose(); };
    // This layout has no alert title field, so that outlet stays null and setAlertTitleTextValue
    // changes nothing here.
    setOutlets(window.get(), title, nullptr, message);
    return window;
}

void ConfirmAlertWindowController::initializeController() {
    BaseAlertWindowController::initializeController();
    m_answered = false;
    // The flags must be set before this runs, because the texts are chosen once here. The push
    // handlers read the flags again, so changing them while the question is open would send an
    // answer for a different batch than the one shown.
    const Texts shown = texts(batch());
    alertMessageText()->setText(Localizer::text(shown.message));
    setTitleTextValue(Localizer::text(shown.title));
    m_btnOK->setText(Localizer::text("BUTTON_OK"));
    m_btnCancel->setText(Localizer::text("BUTTON_CANCEL"));
    // With the focus on Cancel, a Return pressed straight away does not stop the batch.
    m_btnCancel->setFocus();
}

void ConfirmAlertWindowController::didPushOKButton() {
    // Set before the delegate is called: the delegate may close the window inside that call, and
    // windowWillClose would then follow Stop with Continue.
    m_answered = true;
    AlertWindowControllerDelegate* target = delegate();
    if (target == nullptr)
        return;
    switch (batch()) {
    case Batch::Copy:
        target->delegateAlertWindowControllerStopCopyImage(this);
        break;
    case Batch::Delete:
        target->delegateAlertWindowControllerStopDeleteImage(this);
        break;
    case Batch::Convert:
        target->delegateAlertWindowControllerStopConvert(this);
        break;
    }
}

void ConfirmAlertWindowController::didPushCancelButton() {
    m_answered = true;
    AlertWindowControllerDelegate* target = delegate();
    if (target == nullptr)
        return;
    switch (batch()) {
    case Batch::Copy:
        target->delegateAlertWindowControllerContinueCopyImage(this);
        break;
    case Batch::Delete:
        target->delegateAlertWindowControllerContinueDeleteImage(this);
        break;
    case Batch::Convert:
        target->delegateAlertWindowControllerContinueConvert(this);
        break;
    }
}

bool ConfirmAlertWindowController::keyDown(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    clickForReturn(m_btnOK, m_btnCancel);
    return true;
}

bool ConfirmAlertWindowController::keyUp(int key) {
    if (key != Qt::Key_Escape)
        return false;
    performClick(m_btnCancel);
    return true;
}

void ConfirmAlertWindowController::windowWillClose() {
    // Reached with no answer when something other than the buttons closes the window; the Cancel
    // path then tells the delegate to continue.
    if (!m_answered)
        didPushCancelButton();
    // Cleared so that a later close of the same window is judged afresh.
    m_answered = false;
}
