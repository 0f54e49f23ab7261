/*
 * Builds a confirmation of one message above OK and Cancel, and centres it on the main window. The
 * base class runs it and supplies the answer; this class adds the texts, the colours and the
 * position.
 */
#include "PLRConfirmWindowController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Common/Localizer.h"
#include "Common/UIUtility.h"
#include "DialogWindow.h"

std::unique_ptr<DialogWindow> PLRConfirmWindowController::loadWindow() {
    auto window = std::make_unique<DialogWindow>();
    window->setObjectName("PLRConfirmWindowController");
    window->setMinimumWidth(380);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(20, 16, 20, 16);
    m_view = window.get();
    m_messageText = DialogWindow::makeTextField(window.get());
    auto [buttons, ok, cancel] = DialogWindow::makeOkCancelRow(window.get());
    layout->addWidget(m_messageText, 1);
    layout->addLayout(buttons);
    attachButtons(window.get(), ok, cancel);
    return window;
}

void PLRConfirmWindowController::windowDidLoad() {
    activateIfNeeded();
    queueSetViewColor([this] { ApplyDialogColors(m_view, {m_messageText}); });
    window()->setWindowTitle(QString());
    btnOKConfirm()->setText(Localizer::text("BUTTON_OK"));
    btnCancelConfirm()->setText(Localizer::text("BUTTON_CANCEL"));
    // Return declines until the user moves the focus to OK.
    btnCancelConfirm()->setFocus();
    clearInitWindowPos();
}

void PLRConfirmWindowController::placeWindow() {
    UIUtility::centerWindowFrame(DialogMainWindow(), window());
}

void PLRConfirmWindowController::setMessageTextValue(const QString& text) {
    // A text set before the window is loaded still arrives if the label exists by the time the
    // post runs; otherwise it is dropped.
    setFieldText([this] { return m_messageText; }, text, false);
}
