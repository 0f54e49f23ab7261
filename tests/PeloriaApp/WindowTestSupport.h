// The application object of the window tests, offscreen on a screen of a desktop's size (the panes'
// minimum widths need more than the offscreen default), and a main-window delegate that records.
// Include after any header of the core: Qt defines "slots" as a keyword.
#pragma once

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QInputDevice>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <memory>
#include <string>
#include <thread>

#include "Controller/MainWindowController.h"
#include "Controller/MainWindowPreview.h"
#include "Controller/PreviewExecutor.h"
#include "Controller/ProcessingStatus.h"
#include "Views/PreviewPain/PreviewView.h"
#include "Views/RawSettingPain/RawSettingPainView.h"
#include "Dispatcher.h"
#include "FileController.h"
#include "OpenWithTestSupport.h"
#include "PLRFileInfo.h"

namespace apptest {

using openwithtest::JpegViewers;

inline QApplication& OffscreenApp() {
    static const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("peloria-screens-" + std::to_string(getpid()) + ".json");
    static const bool configured = [] {
        std::ofstream(config) << R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920,)"
                              << R"( "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
        // A run under xvfb-run keeps its X server.
        if (qgetenv("QT_QPA_PLATFORM") != "xcb")
            qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.c_str());
        return true;
    }();
    // The input-device registry must outlive the application, whose destructor unregisters the
    // devices that pointer events create on first use: made first, it is destroyed last.
    static const bool registry = (QInputDevice::devices(), true);
    (void)registry;
    static int argc = 1;
    static char name[] = "PeloriaApp_tests";
    static char* argv[] = {name, nullptr};
    // The application object is never destroyed: its exit-time teardown of the input devices (the
    // X server's, or those QTest's events made) runs after the platform is gone.
    static QApplication* const app = [] {
        auto* made = new QApplication(argc, argv);
        // A busy main-thread lock serves the event loop, as in the application.
        InstallQtRunLoopPump();
        return made;
    }();
    // Read while the application object was made.
    static const bool removed = configured && std::filesystem::remove(config);
    (void)removed;
    return *app;
}

// Waits for the dispatcher's background jobs while the main thread runs its events, so a job that
// hands a step to the main thread finishes instead of holding the wait until its limit.
inline bool SettleBackground(QtDispatcher& dispatcher, int msecs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!dispatcher.WaitForBackground(0)) {
        if (timer.elapsed() >= msecs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QCoreApplication::processEvents();
    return true;
}

// Pumps the main thread until the condition holds or the time is up.
// The answer is the sample the wait ended on: a condition whose own lookups serve posted work may
// start more of it, and a second look could then see another moment.
template <class Condition> bool PumpUntil(Condition condition, int msecs = 20000) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (condition())
            return true;
        if (timer.elapsed() >= msecs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// Clicks the point of the widget as a user's click arrives: through the widget's window at the
// point mapped to it, so whatever covers the widget there (the busy overlay) takes the click and a
// modal window blocks it.
inline void ClickThroughWindow(QWidget* target, QPoint local, Qt::MouseButton button = Qt::LeftButton,
                               Qt::KeyboardModifiers modifiers = {}) {
    QWidget* top = target->window();
    QTest::mouseClick(top->windowHandle(), button, modifiers, target->mapTo(top, local));
}

// Holds the file registry from another thread, as a thumbnail reader does while it reads the list,
// until release(). The registry must hold a record.
class RegistryHold {
public:
    // Held when the constructor returns.
    explicit RegistryHold(FileController& registry) : RegistryHold(registry, {}, {}) {
        take();
        while (!m_held->load())
            std::this_thread::yield();
    }
    // Taken `after` take() is called, by a thread already waiting for it; `taken` runs on the
    // thread then.
    RegistryHold(FileController& registry, std::chrono::microseconds after, std::function<void()> taken) {
        m_reader = std::thread(
            [&registry, after, go = m_go, held = m_held, released = m_released, taken = std::move(taken)] {
                go->wait();
                if (!released->load())
                    std::this_thread::sleep_for(after);
                registry.SearchFileInfo(SortOrder.load(), 3, [&](PLRFileInfo&) {
                    if (held->exchange(true))
                        return;
                    if (taken)
                        taken();
                    while (!released->load())
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                });
                held->store(true);
            });
    }
    ~RegistryHold() { release(); }
    RegistryHold(const RegistryHold&) = delete;
    RegistryHold& operator=(const RegistryHold&) = delete;
    // Returns at once.
    void take() {
        if (!m_taking.exchange(true))
            m_go->count_down();
    }
    void release() {
        m_released->store(true);
        take();
        if (m_reader.joinable())
            m_reader.join();
    }

private:
    std::shared_ptr<std::latch> m_go = std::make_shared<std::latch>(1);
    std::atomic<bool> m_taking{false};
    std::shared_ptr<std::atomic<bool>> m_held = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> m_released = std::make_shared<std::atomic<bool>>(false);
    std::thread m_reader;
};

// The thumbnail pane selects the file and reports it as its active thumbnail.
inline void SelectFile(MainWindowController& owner, MainWindowPreviewCommands& commands,
                       const std::string& fileID) {
    owner.thumbnailPainView().setSelectedFileIDList({fileID});
    commands.delegateThumbnailPainActiveThumbnail(nullptr, fileID);
}

// Selects the file and waits until the pane shows its image; false when it never came.
inline bool SelectAndShow(MainWindowController& owner, MainWindowPreviewCommands& commands, PreviewView& pane,
                          const std::string& fileID) {
    SelectFile(owner, commands, fileID);
    PumpUntil([&] { return pane.currentfileID() == fileID && pane.isShowEnableImage(); });
    return pane.isShowEnableImage();
}

// What may still change the window, read at one moment on the main thread: the sequence, the
// processing status, the preview executor, the dispatcher's queues and the settings panel's
// reloads (a table's reload ends on a timer).
struct WindowActivity {
    bool sequenceRuns = false;
    int32_t status = 0;
    bool previewIdle = true;
    uint64_t previewJobs = 0;
    QtDispatcher::Activity dispatched;
    int settingReloads = 0;
    int profileReloads = 0;
    bool operator==(const WindowActivity&) const = default;
    // Nothing in flight at the look.
    bool quiet() const {
        return !sequenceRuns && previewIdle && dispatched.mainWaiting == 0 && dispatched.background == 0 &&
               settingReloads == 0 && profileReloads == 0;
    }
};

inline WindowActivity LookAtWindow(MainWindowController& owner, MainWindowPreviewCommands& commands,
                                   const QtDispatcher& dispatcher) {
    const PreviewExecutor& executor = commands.previewExecutor();
    WindowActivity activity{!owner.currentProcessingFileID.empty(), owner.getProcessingStatus(),
                            executor.idle(), executor.submitted(), dispatcher.CurrentActivity()};
    // A window made over stand-in panes has no panel of its own.
    if (auto* panel = dynamic_cast<RawSettingPainView*>(&owner.rawSettingPainView())) {
        activity.settingReloads = panel->settingView().viewRedrawExecNum();
        activity.profileReloads = panel->profileView().viewRedrawExecNum();
    }
    return activity;
}

// Every job the preview executor had when called has run, and it is idle; false when the time
// was up first.
inline bool DrainPreviewExecutor(MainWindowPreviewCommands& commands, int msecs = 20000) {
    auto drained = std::make_shared<std::atomic<bool>>(false);
    commands.submitPreviewJob([drained] { drained->store(true); });
    return PumpUntil([&] { return drained->load() && commands.previewExecutor().idle(); }, msecs);
}

// No sequence runs, the preview executor and the background work are idle and the main thread has
// shown what they posted, and it stays so for two whole passes of the main thread's events. One
// idle look is not enough: a step may end a moment before the next it asked for begins (an apply
// job turns the status idle, then the development it posted starts), and a call queued on a
// widget rather than on the dispatcher runs only in such a pass.
inline bool SettleWindow(MainWindowController& owner, MainWindowPreviewCommands& commands,
                         QtDispatcher& dispatcher, int msecs = 20000) {
    QElapsedTimer timer;
    timer.start();
    do {
        PumpUntil([&] { return owner.currentProcessingFileID.empty(); }, msecs);
        DrainPreviewExecutor(commands, msecs);
        SettleBackground(dispatcher, msecs);
        const WindowActivity seen = LookAtWindow(owner, commands, dispatcher);
        bool held = seen.quiet();
        for (int pass = 0; held && pass < 2; ++pass) {
            QCoreApplication::processEvents();
            held = LookAtWindow(owner, commands, dispatcher) == seen;
        }
        if (held)
            return true;
    } while (timer.elapsed() < msecs);
    return false;
}

// Settled with the status idle. A status that stays busy while nothing is in flight (a batch's
// worker, a thumbnail refresh) turns idle from outside the window's queues: it is waited for.
inline bool SettleWindowIdle(MainWindowController& owner, MainWindowPreviewCommands& commands,
                             QtDispatcher& dispatcher, int msecs = 20000) {
    const auto idle = [&] { return owner.getProcessingStatus() == ProcessingStatusIdle; };
    return PumpUntil([&] { return idle() && SettleWindow(owner, commands, dispatcher, msecs) && idle(); },
                     msecs);
}

// Chooses with the mouse the entry of the text from the menu bar's menu of that name, or from one of
// its submenus, the one that also lists the sibling when one is given; false when the entry was not
// reached.
inline bool ChooseFromMenuBar(QMenuBar& bar, const char* menuName, const QString& entry,
                              const QString& sibling = QString()) {
    const auto lists = [](const QMenu& menu, const QString& text) {
        for (const QAction* action : menu.actions())
            if (action->text() == text)
                return true;
        return false;
    };
    QMenu* top = nullptr;
    for (QAction* action : bar.actions())
        if (action->menu() != nullptr && action->menu()->objectName() == menuName) {
            QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.actionGeometry(action).center());
            top = action->menu();
        }
    if (top == nullptr || !PumpUntil([&] { return top->isVisible(); }, 5000))
        return false;
    for (QAction* action : top->actions()) {
        if (action->text() == entry && (sibling.isEmpty() || lists(*top, sibling))) {
            QTest::mouseClick(top, Qt::LeftButton, {}, top->actionGeometry(action).center());
            return true;
        }
        if (action->menu() == nullptr || (!sibling.isEmpty() && !lists(*action->menu(), sibling)))
            continue;
        for (QAction* inner : action->menu()->actions())
            if (inner->text() == entry) {
                QTest::mouseClick(top, Qt::LeftButton, {}, top->actionGeometry(action).center());
                QMenu* sub = action->menu();
                if (!PumpUntil([&] { return sub->isVisible(); }, 5000))
                    return false;
                QTest::mouseClick(sub, Qt::LeftButton, {}, sub->actionGeometry(inner).center());
                return true;
            }
    }
    return false;
}

// The visible attention dialog, once it is the active window; null when none came.
inline QWidget* ActiveAttentionDialog(const QWidget* not_ = nullptr) {
    QWidget* shown = nullptr;
    PumpUntil([&] {
        shown = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != not_ && top->objectName() == "ErrorAlertWindowController" && top->isVisible() &&
                top->isActiveWindow())
                shown = top;
        return shown != nullptr;
    });
    return shown;
}

// Closed as its title bar's close button closes it: through its window, not its controller; false
// when it has no window to close.
inline bool CloseByTitleBar(QWidget* window) {
    QWindow* handle = window->windowHandle();
    return handle != nullptr && handle->close();
}

class RecordingMainWindowDelegate : public mainWindowDelegate {
public:
    std::atomic<int> closes{0};
    // Menu refreshes asked for, from any thread.
    std::atomic<int> menuUpdates{0};
    ProcessingStatus status;
    void closeMainWindow() override { ++closes; }
    ProcessingStatus& processingStatus() override { return status; }
    void updateMenuState() override { ++menuUpdates; }
    void setMenuRecentFolderHistory() override {}
};

// A window that keeps its frame and title.
class FakeWindowView : public IMainWindowView {
public:
    ScreenRect shown{0, 0, 0, 0};
    bool zoomed = false;
    bool fullScreen = false;
    std::string title;
    std::string cameraName;

    void setWindowTitle(const std::string& text) override { title = text; }
    double minimumWidth() const override { return 900; }
    std::vector<ScreenFrames> screens() const override { return {{{0, 0, 1920, 1080}, {0, 0, 1920, 1055}}}; }
    size_t mainScreenIndex() const override { return 0; }
    ScreenRect frame() const override { return shown; }
    void setFrame(const ScreenRect& frame) override { shown = frame; }
    bool isZoomed() const override { return zoomed; }
    bool isFullScreen() const override { return fullScreen; }
    void performZoom() override { zoomed = true; }
    void enterFullScreen(const ScreenRect& screenFrame) override {
        shown = screenFrame;
        fullScreen = true;
    }
    bool isProgressIndicatorViewHidden() const override { return true; }
    void setProgressIndicatorViewHidden(bool) override {}
    void createTooltipWindows() override {}
    void setTitlePainLayout() override {}
    void setViewColor() override {}
    void setCameraName(const std::string& name) override { cameraName = name; }
    void setBatteryRemain(int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t) override {}
    void resetTitlePainView() override {}
};

} // namespace apptest
