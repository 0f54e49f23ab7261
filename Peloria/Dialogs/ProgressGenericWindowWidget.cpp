/*
 * Builds the progress window with Qt widgets and shows it from the constructor. Cancel, Escape and
 * a close by the window manager all lead to the controller's didPushCancel, while the controller
 * pushes texts and values back through the setters. A close made by the program itself is marked
 * with m_closing so that it does not ask. The labels, the bar and the button belong to the window
 * and go with it.
 */
#include "ProgressGenericWindowWidget.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Common/Localizer.h"
#include "Common/UIUtility.h"
#include "Controller/CustomProgressIndicator.h"
#include "DialogWindow.h"

ProgressGenericWindowWidget::ProgressGenericWindowWidget(ProgressGenericWindowController& controller)
    : m_window(new DialogWindow) {
    m_window->setObjectName("ProgressGenericWindowController");
    // Closing must not free the window, since the member pointers still refer to its children;
    // closeWindow arranges the deletion itself.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->setWindowModality(Qt::NonModal);
    auto* layout = new QVBoxLayout(m_window);
    m_itemsCountText = DialogWindow::makeTextField(m_window);
    m_currentItemText = DialogWindow::makeTextField(m_window);
    m_exclusionsText = DialogWindow::makeTextField(m_window);
    m_supplementText = DialogWindow::makeTextField(m_window);
    m_supplementText->setText(QStringLiteral("Cancel stops the job after the file in progress."));
    m_progressIndicator = new CustomProgressIndicator(m_window);
    m_progressIndicator->setMinimumWidth(360);
    layout->addWidget(m_itemsCountText);
    layout->addWidget(m_currentItemText);
    layout->addWidget(m_progressIndicator);
    layout->addWidget(m_exclusionsText);
    layout->addWidget(m_supplementText);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_btnCancelProgress = DialogWindow::makeButton(m_window, 2);
    row->addWidget(m_btnCancelProgress);
    layout->addLayout(row);
    ApplyDialogColors(m_window, {m_itemsCountText, m_currentItemText, m_exclusionsText, m_supplementText});
    // Hidden until the controller reports a first error through setExclusionsHidden.
    m_exclusionsText->hide();
    // With m_window as context the connection ends with the window. The controller is held by
    // reference and must exist as long as the button can be clicked.
    QObject::connect(m_btnCancelProgress, &QPushButton::clicked, m_window,
                     [&controller] { controller.didPushCancel(); });
    // Escape is the Cancel button, at its release as in every dialog.
    m_window->onKeyUp = [this](int key) {
        if (key != Qt::Key_Escape)
            return false;
        // click() does nothing on a disabled button, so Escape is ignored while the question is
        // open.
        m_btnCancelProgress->click();
        return true;
    };
    // The window manager's close acts as the Cancel button.
    m_window->onWillClose = [this, &controller] {
        if (!m_closing)
            controller.didPushCancel();
    };
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    // Centred only over another active window of the application. With none, or when this window
    // is already the active one, the position is left as it is.
    if (QWidget* main = QApplication::activeWindow(); main != nullptr && main != m_window)
        UIUtility::centerWindowFrame(main, m_window);
}

ProgressGenericWindowWidget::~ProgressGenericWindowWidget() {
    closeWindow();
}

void ProgressGenericWindowWidget::setWindowTitle(const std::string& text) {
    if (m_window)
        m_window->setWindowTitle(QString::fromStdString(text));
}

// This and the setters below use the child widgets without a check, so they must not be called
// after closeWindow. The controller keeps to this by dropping the view right after closing it.
void ProgressGenericWindowWidget::setCancelButtonTitle(const std::string& text) {
    m_btnCancelProgress->setText(QString::fromStdString(text));
}

void ProgressGenericWindowWidget::setItemsCountText(const std::string& text) {
    m_itemsCountText->setText(QString::fromStdString(text));
}

void ProgressGenericWindowWidget::setCurrentItemText(const std::string& text) {
    m_currentItemText->setText(QString::fromStdString(text));
}

void ProgressGenericWindowWidget::setExclusionsText(const std::string& text) {
    m_exclusionsText->setText(QString::fromStdString(text));
}

void ProgressGenericWindowWidget::setExclusionsHidden(bool hidden) {
    m_exclusionsText->setHidden(hidden);
}

void ProgressGenericWindowWidget::setProgressRange(double minimum, double maximum) {
    m_progressIndicator->setMinValue(minimum);
    m_progressIndicator->setMaxValue(maximum);
}

void ProgressGenericWindowWidget::setProgressValue(double value) {
    m_progressIndicator->setDoubleValue(value);
}

void ProgressGenericWindowWidget::setCancelEnabled(bool enabled) {
    m_btnCancelProgress->setEnabled(enabled);
}

void ProgressGenericWindowWidget::closeWindow() {
    if (!m_window)
        return;
    // Set before close(), which reaches onWillClose; otherwise ending the job would ask whether to
    // cancel it.
    m_closing = true;
    m_window->close();
    // Deferred, because this can run inside the button's own click handler when the job ends while
    // the question is open.
    m_window->deleteLater();
    m_window = nullptr;
}
