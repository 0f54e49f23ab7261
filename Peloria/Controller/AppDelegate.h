// The application's life: logs, the single-instance lock, the core, the main window, the crash
// recovery and folder choice at start-up; the files the desktop asks to open; and the ordered
// shutdown that saves the stores and gives the lock back last. Plain C++: the window, the menus,
// the timer and the event loop are reached through AppDelegateHost.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MainWindowController.h"
#include "ProcessingStatus.h"

class Dispatcher;
class IDialogService;

// What the application delegate asks of the main window controller.
class AppMainWindow {
public:
    virtual ~AppMainWindow() = default;
    virtual void showWindow() = 0;
    virtual void openFiles(const std::vector<std::string>& paths) = 0;
    virtual void restoreActiveThumbnail(const std::string& path) = 0;
    virtual void initFolderSelectPain() = 0;
    virtual void changeFolderRefresh(const std::string& folder) = 0;
    virtual void closeMainWindow() = 0;
    virtual void closeTooltip() = 0;
    // The main window's attention dialog was closed with its error status.
    virtual void delegateAlertWindowControllerClose(int32_t status) { (void)status; }
};

// The platform around the delegate.
class AppDelegateHost {
public:
    virtual ~AppDelegateHost() = default;
    virtual std::string desktopFolder() const = 0;
    virtual std::string picturesFolder() const = 0;
    // The folder that holds the executable.
    virtual std::string applicationFolder() const = 0;
    virtual int acquireTetherLock() = 0;
    virtual void releaseTetherLock(int descriptor) = 0;
    // Creates the main window with the delegate as its delegate; null when it cannot be made.
    virtual AppMainWindow* createMainWindow(mainWindowDelegate& delegate) = 0;
    virtual void localizeMenus() = 0;
    virtual void setMenuEnabled(bool enabled) = 0;
    virtual void setMenuRecentFolderHistory() = 0;
    virtual void updateMenuState() = 0;
    // One pending delayed call; a new one replaces it.
    virtual void performAfterDelay(double seconds, std::function<void()> call) = 0;
    virtual void cancelDelayedPerform() = 0;
    // Ends the event loop (after applicationWillTerminate has run).
    virtual void terminate() = 0;
    // The Photos library's authorisation: 3 authorised (always, on Linux).
    virtual int32_t photosAuthorizationStatus() const { return 3; }
};

class AppDelegate : public mainWindowDelegate {
public:
    AppDelegate(AppDelegateHost& host, Dispatcher& dispatcher, IDialogService& dialogs);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    void applicationDidFinishLaunching();
    void checkOSVeriosnForCatalina();
    void checkPhotosAuthorizationStatus();
    void startFileAndFolderObserverThread();
    void checkAppPreviousCrashed();
    void tellKeptStores();
    bool showAlertFoloderLoding(const std::string& folder);
    void alertFolderSelect(const std::string& displayPath);
    void showAttentionDialog(const std::string& titleKey, const std::string& messageKey);
    // The attention dialog's OK.
    void delegateAlertWindowControllerClose(int32_t status);

    // The desktop's request to open files (main thread).
    void applicationOpenFiles(const std::vector<std::string>& paths);
    void queueFilesForOpening(const std::vector<std::string>& paths);
    void openQueuedFiles();

    // Quit.
    void willTerminate();
    void applicationWillTerminate();
    // Lets the one-copy lock go; called once the window is destroyed (or the process's end does).
    void releaseOneCopyLock();
    void applicationWillResignActive();

    // mainWindowDelegate.
    void closeMainWindow() override;
    ProcessingStatus& processingStatus() override { return m_processingStatus; }
    void updateMenuState() override { m_host.updateMenuState(); }
    void setMenuRecentFolderHistory() override { m_host.setMenuRecentFolderHistory(); }

    AppMainWindow* mainWindowController() const { return m_mainWindowController; }
    bool isOSAlertClosed() const override { return m_bOSAlertClosed.load(); }
    bool isExistOpenFiles() const { return m_bExistOpenFiles; }
    int lockFileDiscriptor() const { return m_lockFileDiscriptor; }

private:
    void finishApplication();
    bool isAccessableFolder(const std::string& path) const;

    AppDelegateHost& m_host;
    Dispatcher& m_dispatcher;
    IDialogService& m_dialogs;
    AppMainWindow* m_mainWindowController = nullptr;
    std::optional<std::vector<std::string>> m_openFilenames;
    std::vector<std::string> m_openFileQueue;
    bool m_bExistOpenFiles = false;
    std::string m_invalidPath;
    std::atomic<bool> m_bOSAlertClosed{false};
    int m_lockFileDiscriptor = -1;
    ProcessingStatus m_processingStatus;
    std::atomic<bool> m_closing{false};
    bool m_terminated = false;
    static constexpr int kTerminateRetryMs = 10;
    // A retry asked for after this is gone finds it expired.
    std::shared_ptr<char> m_alive = std::make_shared<char>(0);
};
