// What every dialog controller shares: its window, made on first access and set up once; the
// modal run that answers the pressed button's tag; the Return and Escape rules; placement once at
// the first activation; and posting work to the main thread that is dropped when the controller
// is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "DialogService.h"

class DialogWindow;
class QObject;
class QPushButton;
class QWidget;

// The window dialogs centre on and float above; set by the main window when it opens.
void SetDialogMainWindow(QWidget* window);
QWidget* DialogMainWindow();

// Which button Return clicks: OK only when it holds the focus.
enum class DialogButton { None, OK, Cancel };
DialogButton ReturnKeyButton(DialogButton focused);

class DialogController {
public:
    DialogController();
    virtual ~DialogController();
    DialogController(const DialogController&) = delete;
    DialogController& operator=(const DialogController&) = delete;

    // The window, made and set up on the first call (main thread).
    DialogWindow* window();
    bool isWindowLoaded() const { return m_window != nullptr; }
    // Shows the window without a modal run.
    virtual void showWindow();
    void close();

protected:
    // Makes the window with its layout; called once.
    virtual std::unique_ptr<DialogWindow> loadWindow() = 0;
    // Set-up after loading.
    virtual void windowDidLoad() {}
    // Runs the window modally; returns when it closed.
    void runModalForWindow();
    // Brings the application to the front when another window is active.
    void activateIfNeeded();

    static bool isMainThread();
    // Runs the block on the main thread's next turn, in call order; dropped once the controller
    // is destroyed.
    void postToMain(std::function<void()> block);
    // Queued after set-up the way every dialog queues its colours.
    void queueSetViewColor(std::function<void()> block) { postToMain(std::move(block)); }

    // The Return rule over the window's focused button.
    static void clickForReturn(QPushButton* ok, QPushButton* cancel);
    // Clicks a button even when it is hidden.
    static void performClick(QPushButton* button);

    DialogWindow* loadedWindow() const { return m_window.get(); }

private:
    std::unique_ptr<DialogWindow> m_window;
    std::unique_ptr<QObject> m_context;
};
