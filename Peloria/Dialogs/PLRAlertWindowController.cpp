/*
 * Builds an alert with a title line, a bold heading and a message above OK and Cancel, and lets a
 * delegate fill it in. windowDidLoad() works on the widgets loadWindow() made, applies the
 * defaults and then calls the delegate, which therefore has to be set before the window loads.
 */
#include "PLRAlertWindowController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Common/Localizer.h"
#include "DialogWindow.h"

std::unique_ptr<DialogWindow> PLRAlertWindowController::loadWindow() {
    auto window = std::make_unique<DialogWindow>();
    window->setObjectName("PLRAlertWindowController");
    window->setMinimumWidth(400);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(20, 16, 20, 16);
    m_view = window.get();
    m_titleText = DialogWindow::makeTextField(window.get());
    m_alertTitleText = DialogWindow::makeTextField(window.get());
    QFont bold = m_alertTitleText->font();
    bold.setBold(true);
    m_alertTitleText->setFont(bold);
    m_alertMessageText = DialogWindow::makeTextField(window.get());
    auto [buttons, ok, cancel] = DialogWindow::makeOkCancelRow(window.get());
    layout->addWidget(m_titleText);
    layout->addWidget(m_alertTitleText);
    // The stretch of 1 gives spare height to the message.
    layout->addWidget(m_alertMessageText, 1);
    layout->addLayout(buttons);
    attachButtons(window.get(), ok, cancel);
    return window;
}

void PLRAlertWindowController::windowDidLoad() {
    activateIfNeeded();
    queueSetViewColor([this] {
        ApplyDialogColors(m_view, {m_titleText, m_alertTitleText, m_alertMessageText});
    });
    // setTitleTextValue() fills this label but does not show it; a delegate that wants it visible
    // has to unhide it through titleText().
    m_titleText->setHidden(true);
    window()->setWindowTitle(QString());
    btnOKConfirm()->setText(Localizer::text("BUTTON_OK"));
    btnCancelConfirm()->setText(Localizer::text("BUTTON_CANCEL"));
    clearInitWindowPos();
    // With the focus on Cancel, a Return pressed at once declines.
    btnCancelConfirm()->setFocus();
    // Comes last, so that the defaults above do not overwrite what the delegate sets.
    if (m_delegate != nullptr)
        m_delegate->didInitalized_AlertWindowController(this);
}

void PLRAlertWindowController::placeWindow() {
    if (m_delegate != nullptr)
        m_delegate->setWindowPos_AlertWindowController(this);
}

void PLRAlertWindowController::setTitleTextValue(const QString& text) {
    setTitle(text, m_titleText);
}

void PLRAlertWindowController::setAlertTitleTextValue(const QString& text) {
    // Passing false posts the change even on the main thread, so the label does not hold the new
    // text yet when this returns.
    setFieldText([this] { return m_alertTitleText; }, text, false);
}

void PLRAlertWindowController::setAlertMessageTextValue(const QString& text) {
    setFieldText([this] { return m_alertMessageText; }, text, false);
}
