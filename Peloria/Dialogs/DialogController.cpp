/*
 * Owns a dialog's window and drives it from first access to destruction. Showing and modal runs go
 * through window(), which builds on demand, while close() leaves an unbuilt window alone.
 */
#include "DialogController.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QThread>

#include "DialogWindow.h"
#include "QtHandOff.h"

namespace {
// The QPointer turns null when the main window is destroyed, so DialogMainWindow() can return null
// and never a dangling pointer.
QPointer<QWidget>& MainWindowPointer() {
    static QPointer<QWidget> window;
    return window;
}
} // namespace

void SetDialogMainWindow(QWidget* window) {
    MainWindowPointer() = window;
}

QWidget* DialogMainWindow() {
    return MainWindowPointer().data();
}

DialogButton ReturnKeyButton(DialogButton focused) {
    return focused == DialogButton::OK ? DialogButton::OK : DialogButton::Cancel;
}

DialogController::DialogController() : m_context(std::make_unique<QObject>()) {}

// The window outlives this body, and its hooks may point into the derived part, which is already
// gone.
DialogController::~DialogController() {
    if (m_window) {
        m_window->onKeyDown = nullptr;
        m_window->onKeyUp = nullptr;
        m_window->onBecomeKey = nullptr;
        m_window->onWillClose = nullptr;
        m_window->onClosedByUser = nullptr;
    }
}

DialogWindow* DialogController::window() {
    if (!m_window) {
        // Stored before windowDidLoad runs, so that set-up code may call window() itself;
        // loadWindow must not, as it would start another load.
        m_window = loadWindow();
        windowDidLoad();
    }
    return m_window.get();
}

void DialogController::showWindow() {
    DialogWindow* shown = window();
    shown->show();
    shown->raise();
    shown->activateWindow();
}

void DialogController::close() {
    if (m_window)
        m_window->closeByOwner();
}

void DialogController::runModalForWindow() {
    DialogWindow* modal = window();
    modal->setWindowModality(Qt::ApplicationModal);
    modal->exec();
}

void DialogController::activateIfNeeded() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    if (!windows.isEmpty() && windows.first() != QApplication::activeWindow() && m_window)
        m_window->activateWindow();
}

bool DialogController::isMainThread() {
    // Without an application object the answer is false, and the null test keeps the next line
    // from using it.
    return QCoreApplication::instance() != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

void DialogController::postToMain(std::function<void()> block) {
    InvokeQueued(m_context.get(), std::move(block));
}

void DialogController::clickForReturn(QPushButton* ok, QPushButton* cancel) {
    const DialogButton focused =
        ok != nullptr && ok->window()->focusWidget() == ok ? DialogButton::OK : DialogButton::None;
    // With the focus in a text field, or with a null OK button, the click goes to Cancel.
    performClick(ReturnKeyButton(focused) == DialogButton::OK ? ok : cancel);
}

void DialogController::performClick(QPushButton* button) {
    if (button != nullptr)
        button->click();
}
