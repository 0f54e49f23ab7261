// What the application-shell tests share: another process holding the single-instance lock, the
// desktop around the application delegate with a clock the test moves, and a main menu whose Quit
// is counted.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Controller/AppDelegate.h"
#include "Controller/AppDelegateMenu.h"
#include "Controller/TetherLock.h"

namespace apptest {

// A child process that takes the lock of an existing lock file and holds it until destroyed. The
// child makes system calls only: the parent may run other threads.
struct LockHolder {
    pid_t pid = -1;
    int release = -1;
    bool took = false;

    explicit LockHolder(const std::string& lockFile) {
        int ready[2], hold[2];
        if (pipe(ready) != 0 || pipe(hold) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            close(ready[0]);
            close(hold[1]);
            const int file = open(lockFile.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
            const char answer = file >= 0 && lockf(file, F_TLOCK, 0) == 0 ? 'y' : 'n';
            (void)!write(ready[1], &answer, 1);
            char ignored;
            (void)!read(hold[0], &ignored, 1);
            _exit(0);
        }
        close(ready[1]);
        close(hold[0]);
        char answer = 'n';
        took = read(ready[0], &answer, 1) == 1 && answer == 'y';
        close(ready[0]);
        release = hold[1];
    }
    ~LockHolder() {
        if (release >= 0)
            close(release);
        if (pid > 0)
            waitpid(pid, nullptr, 0);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
};

inline std::string LockFilePath(const std::string& root) {
    return AppendPathComponent(AppendPathComponent(AppendPathComponent(root, "ORVANTIS"), "lock"),
                               "OVTether.lock");
}

// The main window as the application delegate sees it: it records what it is asked, and its
// teardown hands over to the delegate at once.
class FakeMainWindow : public AppMainWindow {
public:
    mainWindowDelegate* delegate = nullptr;
    std::vector<std::vector<std::string>> opened;
    std::vector<std::string> restored;
    std::vector<std::string> refreshed;
    int closes = 0;
    int folderPanes = 0;
    std::vector<int32_t> attentionClosed;

    void showWindow() override {}
    void openFiles(const std::vector<std::string>& paths) override { opened.push_back(paths); }
    void restoreActiveThumbnail(const std::string& path) override { restored.push_back(path); }
    void initFolderSelectPain() override { ++folderPanes; }
    void changeFolderRefresh(const std::string& folder) override { refreshed.push_back(folder); }
    void closeMainWindow() override {
        ++closes;
        delegate->closeMainWindow();
    }
    void closeTooltip() override { ++tooltipCloses; }
    int tooltipCloses = 0;
    void delegateAlertWindowControllerClose(int32_t status) override { attentionClosed.push_back(status); }
};

class FakeAppHost : public AppDelegateHost {
public:
    std::string desktop, pictures, application, lockRoot;
    FakeMainWindow window;
    bool windowCreated = false;
    std::vector<std::string> events;
    // Runs when the lock is released, to look at the state at that moment.
    std::function<void()> onRelease;
    double now = 0;
    std::optional<std::pair<double, std::function<void()>>> pending;

    std::string desktopFolder() const override { return desktop; }
    std::string picturesFolder() const override { return pictures; }
    std::string applicationFolder() const override { return application; }
    int acquireTetherLock() override { return AcquireTetherLock(lockRoot); }
    void releaseTetherLock(int descriptor) override {
        events.push_back("release");
        if (onRelease)
            onRelease();
        ReleaseTetherLock(descriptor);
        close(descriptor);
    }
    AppMainWindow* createMainWindow(mainWindowDelegate& delegate) override {
        window.delegate = &delegate;
        windowCreated = true;
        return &window;
    }
    void localizeMenus() override {}
    void setMenuEnabled(bool enabled) override { events.push_back(enabled ? "menus on" : "menus off"); }
    void setMenuRecentFolderHistory() override {}
    void updateMenuState() override {}
    void performAfterDelay(double seconds, std::function<void()> call) override {
        pending.emplace(now + seconds, std::move(call));
    }
    void cancelDelayedPerform() override { pending.reset(); }
    void terminate() override { events.push_back("terminate"); }

    // Moves the clock; a delayed call that is due runs.
    void advanceTo(double time) {
        now = time;
        if (pending && pending->first <= now + 1e-9) {
            std::function<void()> call = std::move(pending->second);
            pending.reset();
            call();
        }
    }
    int count(const std::string& event) const {
        int n = 0;
        for (const std::string& e : events)
            n += e == event ? 1 : 0;
        return n;
    }
};

// The main menu of the application; its Quit is counted instead of ending the test's process.
class QuitCountingMenu : public AppDelegateMenu {
public:
    using AppDelegateMenu::AppDelegateMenu;
    void willTerminate() override { ++quits; }
    int quits = 0;
};

// The application's menu; its Quit reaches the window as the application delegate's does once it
// has made the window (the fixture makes the window itself).
class QuitMenu : public AppDelegateMenu {
public:
    using AppDelegateMenu::AppDelegateMenu;
    void willTerminate() override {
        if (window != nullptr)
            window->closeMainWindow();
    }
    AppMainWindow* window = nullptr;
};

} // namespace apptest
