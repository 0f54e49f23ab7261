/*
 * Builds a two-button question and prepares it for its delegate. loadWindow creates the fields and
 * the button row; windowDidLoad then sets the starting texts, lets the delegate adjust the dialog
 * and gives Cancel the focus. The setters hand their texts to the base class's helpers, together
 * with the field to fill.
 */
#include "FolderLodingAlertWindowController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Common/Localizer.h"
#include "DialogWindow.h"

std::unique_ptr<DialogWindow> FolderLodingAlertWindowController::loadWindow() {
    auto window = std::make_unique<DialogWindow>();
    window->setObjectName("FolderLodingAlertWindowController");
    window->setMinimumWidth(440);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(20, 16, 20, 16);
    m_view = window.get();
    m_titleText = DialogWindow::makeTextField(window.get());
    m_alertTitleText = DialogWindow::makeTextField(window.get());
    m_alertMessageText = DialogWindow::makeTextField(window.get());
    // The names bind in the order of OkCancelRow's members, layout, ok, cancel, which is not the
    // order on screen. Swapping the last two would swap the answers.
    auto [buttons, ok, cancel] = DialogWindow::makeOkCancelRow(window.get());
    layout->addWidget(m_titleText);
    layout->addWidget(m_alertTitleText);
    layout->addWidget(m_alertMessageText, 1);
    layout->addLayout(buttons);
    attachButtons(window.get(), ok, cancel);
    return window;
}

void FolderLodingAlertWindowController::windowDidLoad() {
    activateIfNeeded();
    queueSetViewColor([this] {
        ApplyDialogColors(m_view, {m_titleText, m_alertTitleText, m_alertMessageText});
    });
    m_titleText->setHidden(true);
    // The title and the button texts are set before the delegate is called, so that its own
    // changes are not overwritten.
    window()->setWindowTitle(QString());
    btnOKConfirm()->setText(Localizer::text("ERROR_ALERT_MESSAGE_FOLDER_LOAD_CRASH_CONTINUE"));
    btnCancelConfirm()->setText(Localizer::text("ERROR_ALERT_MESSAGE_FOLDER_LOAD_CRASH_CANCEL"));
    // The delegate is optional; without one the dialog keeps the texts set above, and the focus is
    // still set below.
    if (m_delegate != nullptr)
        m_delegate->didInitalized_AlertWindowController(this);
    // After the delegate, so Return answers Cancel whatever it changed.
    btnCancelConfirm()->setFocus();
}

QString FolderLodingAlertWindowController::folderMessage(const std::string& displayPath) {
    return Localizer::format(LocFormat::ERROR_ALERT_MESSAGE_FOLDER_LOAD_CRASH, displayPath);
}

void FolderLodingAlertWindowController::setTitleTextValue(const QString& text) {
    setTitle(text, m_titleText);
}

void FolderLodingAlertWindowController::setAlertTitleTextValue(const QString& text) {
    // The field is passed as a function, so it is looked up when the helper needs it; a pointer
    // read here could still be null if the window has not been loaded.
    setFieldText([this] { return m_alertTitleText; }, text, true);
}

void FolderLodingAlertWindowController::setAlertMessageTextValue(const QString& text) {
    setFieldText([this] { return m_alertMessageText; }, text, true);
}
