// Peloria's entry point: the application object with its look, translation and run-loop pump, the
// application delegate with the desktop around it, and the files the command line names (the
// desktop's request to open files). Nothing else on the command line is read.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Common/DarkPalette.h"
#include "Common/Localizer.h"
#include "Controller/AppDelegate.h"
#include "Controller/AppDelegateMenu.h"
#include "Controller/MainWindow.h"
#include "Controller/TetherLock.h"
#include "Dialogs/DialogWindow.h"
#include "Dialogs/ProfileNameCore.h"
#include "Dialogs/QtDialogService.h"
#include "Views/CameraProfile/CopyProfileCore.h"
#include "Dispatcher.h"
#include "MainController.h"
#include "PathUtility.h"
#include "Platform/Platform.h"
#include "ThreadObserveCamera.h"

namespace {

class QtAppHost : public AppDelegateHost {
public:
    QtAppHost(Dispatcher& dispatcher, IDialogService& dialogs)
        : m_dispatcher(dispatcher), m_dialogs(dialogs) {
        m_delayed.setSingleShot(true);
        QObject::connect(&m_delayed, &QTimer::timeout, [this] {
            if (m_delayedCall)
                std::exchange(m_delayedCall, {})();
        });
    }

    std::string desktopFolder() const override { return Platform::DesktopFolder(); }
    std::string picturesFolder() const override { return Platform::PicturesFolder(); }
    std::string applicationFolder() const override { return GetAppFolderPath(); }
    int acquireTetherLock() override {
        // Tests give each run a lock folder of its own.
        const char* root = std::getenv("PELORIA_LOCK_ROOT");
        return AcquireTetherLock(root != nullptr && *root != '\0' ? root : kTetherLockRoot);
    }
    void releaseTetherLock(int descriptor) override { ReleaseTetherLock(descriptor); }
    AppMainWindow* createMainWindow(mainWindowDelegate& delegate) override {
        m_window = std::make_unique<MainWindow>(delegate, m_dispatcher, m_dialogs);
        if (m_menu)
            m_menu->attachWindow(*m_window);
        return m_window.get();
    }
    void localizeMenus() override {
        if (m_menu)
            m_menu->model().localizeAll();
    }
    void setMenuEnabled(bool enabled) override {
        if (m_menu)
            m_menu->model().setMenuEnabled(enabled);
    }
    void setMenuRecentFolderHistory() override {
        if (m_menu)
            m_menu->model().setMenuRecentFolderHistory();
    }
    void updateMenuState() override {
        if (m_menu)
            m_menu->model().updateMenuState();
    }
    void performAfterDelay(double seconds, std::function<void()> call) override {
        m_delayedCall = std::move(call);
        m_delayed.start(static_cast<int>(seconds * 1000));
    }
    void cancelDelayedPerform() override {
        m_delayed.stop();
        m_delayedCall = {};
    }
    // exit, not quit: quit asks the windows to close first, and the main window refuses.
    void terminate() override { QCoreApplication::exit(0); }

    void setDelegate(AppDelegate& delegate) {
        m_menu = std::make_unique<AppDelegateMenu>(delegate, m_dispatcher, m_dialogs);
    }
    MainWindow* window() const { return m_window.get(); }
    // The window's teardown still serves events, whose steps may reach the delegate: it goes first.
    void closeWindow() {
        m_menu.reset();
        m_window.reset();
    }
    QAction* quitAction() const { return m_menu ? m_menu->quitAction() : nullptr; }

private:
    Dispatcher& m_dispatcher;
    IDialogService& m_dialogs;
    // After the window, so that the menu bar binding goes first.
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<AppDelegateMenu> m_menu;
    QTimer m_delayed;
    std::function<void()> m_delayedCall;
};

// What an unattended run still waits for; empty once it is ready.
std::string WhatIsMissing(MainWindow* window, ThreadObserveCamera* camera) {
    std::string missing;
    const auto add = [&missing](const std::string& what) {
        missing += (missing.empty() ? "" : ", ") + what;
    };
    if (window == nullptr || !window->isVisible())
        add("the window");
    else {
        if (window->controller().isFolderSearching())
            add("the folder search");
        if (window->cameraTitle().isEmpty())
            add("the camera's name in the title");
    }
    if (camera == nullptr || !camera->isConnected())
        add("the camera");
    return missing;
}

// The titles and texts of the windows open besides the main one.
std::string OpenWindows(MainWindow* window) {
    std::string open;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == window || !top->isVisible())
            continue;
        open += "; open: \"" + top->windowTitle().toStdString() + "\"";
        for (const QLabel* label : top->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                open += " \"" + label->text().simplified().toStdString() + "\"";
    }
    return open;
}

// For unattended runs: once the window is shown, the camera is connected and the folder has been
// searched, save a picture of the window when asked to and quit through the Quit command. Started
// before the launch, so that a question the launch asks is reported while it waits.
void QuitWhenReady(QtAppHost& host) {
    const char* screenshot = std::getenv("PELORIA_SCREENSHOT");
    const std::string picture = screenshot != nullptr ? screenshot : "";
    auto* poll = new QTimer(qApp);
    struct Waiting {
        QElapsedTimer clock;
        qint64 nextReport = 60000; // ms
    };
    auto waited = std::make_shared<Waiting>();
    waited->clock.start();
    QObject::connect(poll, &QTimer::timeout, [poll, waited, &host, picture] {
        MainWindow* window = host.window();
        ThreadObserveCamera* camera = MainController::GetInstance().GetThreadObserveCamera();
        if (const std::string missing = WhatIsMissing(window, camera); !missing.empty()) {
            // From the first minute on, say every 30 s what is still missing.
            if (const qint64 elapsed = waited->clock.elapsed(); elapsed >= waited->nextReport) {
                waited->nextReport = elapsed + 30000;
                std::fprintf(stderr, "Peloria: not ready after %lld s; waiting for %s\n",
                             static_cast<long long>(elapsed / 1000), (missing + OpenWindows(window)).c_str());
            }
            return;
        }
        poll->stop();
        std::fprintf(stderr, "Peloria: ready after %.1f s\n", waited->clock.elapsed() / 1000.0);
        // One more moment so that the last notifications are painted.
        QTimer::singleShot(1000, [&host, picture] {
            MainWindow* shown = host.window();
            if (!picture.empty() && shown->windowHandle() != nullptr && shown->screen() != nullptr)
                shown->screen()->grabWindow(shown->winId()).save(QString::fromStdString(picture), "PNG");
            // A question left open (the favourites of the folder) is closed unanswered first, as its
            // owner closes it: no answer of the user's runs. The menus come back once its modal run
            // has ended.
            bool closed = false;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) {
                    if (auto* window = qobject_cast<DialogWindow*>(dialog))
                        window->closeByOwner();
                    else
                        dialog->close();
                    closed = true;
                }
            QTimer::singleShot(closed ? 500 : 0, [&host] {
                std::fprintf(stderr, "Peloria: quitting\n");
                if (QAction* quit = host.quitAction())
                    quit->trigger();
            });
        });
    });
    poll->start(100);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ApplyDarkFusionStyle(app);
    Localizer::Install();
    InstallQtRunLoopPump();

    QtDispatcher dispatcher;
    QtDialogService dialogs;
    dialogs.setDispatcher(&dispatcher);
    MainControllerProfileNameCore profileNameCore(MainController::GetInstance());
    MainControllerCopyProfileCore copyProfileCore(MainController::GetInstance());
    dialogs.setProfileNameCore(&profileNameCore);
    dialogs.setCopyProfileCore(&copyProfileCore);
    QtAppHost host(dispatcher, dialogs);
    AppDelegate delegate(host, dispatcher, dialogs);
    host.setDelegate(delegate);
    dialogs.setAttentionClosedHandler(
        [&delegate](int32_t status) { delegate.delegateAlertWindowControllerClose(status); });

    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
        files.emplace_back(argv[i]);
    if (!files.empty())
        delegate.applicationOpenFiles(files);
    if (const char* quit = std::getenv("PELORIA_QUIT_WHEN_READY"); quit != nullptr && *quit == '1')
        QuitWhenReady(host);
    delegate.applicationDidFinishLaunching();
    const int result = app.exec();
    dispatcher.WaitForBackground();
    host.closeWindow();
    delegate.releaseOneCopyLock();
    RemoveQtRunLoopPump();
    return result;
}
