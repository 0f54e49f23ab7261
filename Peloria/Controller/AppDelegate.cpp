/*
 * Carries the application from launch to shutdown, with a host that supplies the menus, the
 * one-copy lock and the main window. Launch takes the lock, starts the core, leaves both observers
 * paused and creates the window; the photo permission check then leads to
 * startFileAndFolderObserverThread, which settles the folder and resumes observers. Files to open
 * are collected for a short delay and go to the window, or wait until there is one. Shutdown runs
 * from closeMainWindow through a save in the background to applicationWillTerminate on the main
 * thread, and the lock goes back last.
 */
#include "AppDelegate.h"
// Before any Qt header: Qt defines "slots" as a keyword.
#include "TestLogger.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

#include <array>
#include <filesystem>
#include <optional>

#include "ActiveImageRecollection.h"
#include "AppPreferences.h"
#include "Common/Localizer.h"
#include "Common/UIUtility.h"
#include "ConversionStatusMonitor.h"
#include "DebugLog.h"
#include "Dialogs/DialogService.h"
#include "Dispatcher.h"
#include "FileController.h"
#include "MainController.h"
#include "MainWindowIndicators.h"
#include "PathFunctions.h"
#include "PathHistory.h"
#include "PreferenceController.h"
#include "PropertyList.h"
#include "ThreadObserveCamera.h"
#include "ThreadObserveFile.h"

namespace {

constexpr double kOpenFilesDelay = 1.0;

void LogAppStart(bool ok) {
    if (TestLogger* logger = TestLogger::GetInstance())
        logger->LogAppStart(ok);
}

// The error_code form keeps exists() from throwing; a path that cannot be examined counts as
// missing.
bool PathExists(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::exists(path, error);
}

} // namespace

AppDelegate::AppDelegate(AppDelegateHost& host, Dispatcher& dispatcher, IDialogService& dialogs)
    : m_host(host), m_dispatcher(dispatcher), m_dialogs(dialogs) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
    const std::string desktop = m_host.desktopFolder();
    const std::string debugFolder = GetDebugFolderPath(m_host.applicationFolder(), desktop.c_str());
    // Both logs are written only when the user has made the "ovdbg" folder.
    TestLogger::CreateInstance(JoinPath(debugFolder, "ovdbg/PLRTest"), ".log");
    DebugLogOpen(JoinPath(debugFolder, "ovdbg/PLR.log").c_str());
    PLR_TRACE();

    // -1 means the lock was not obtained. The early return leaves the main window null, and by
    // that delegateAlertWindowControllerClose knows that closing the dialog has to end the
    // application.
    m_lockFileDiscriptor = m_host.acquireTetherLock();
    if (m_lockFileDiscriptor == -1) {
        showAttentionDialog("", "ERROR_ALERT_MESSAGE_LAUNCH_FAILED_MSG");
        LogAppStart(false);
        return;
    }
    MainController& core = MainController::GetInstance();
    // Anything but 0 is a failure. The lock is already held here and stays so until
    // releaseOneCopyLock.
    if (core.Init() != 0) {
        showAttentionDialog("", "ERROR_ALERT_MESSAGE_LOADLIB_FAIL_MSG");
        LogAppStart(false);
        return;
    }
    LogAppStart(true);

    // Both observers are started and paused at once, so that they exist but wait until
    // startFileAndFolderObserverThread has settled which folder to use.
    if (ThreadObserveCamera* camera = core.GetThreadObserveCamera()) {
        camera->setPreferenceConfig(core.GetPreferenceController()->m_preferenceConfig);
        camera->start();
        camera->pause();
    }
    if (ThreadObserveFile* observer = core.GetThreadObserveFile()) {
        observer->StartObserveThread(core.GetFileController());
        observer->PauseObserve();
    }
    m_processingStatus.storeProcessingStatus(ProcessingStatusIdle);
    m_host.localizeMenus();

    m_mainWindowController = m_host.createMainWindow(*this);
    if (m_mainWindowController != nullptr) {
        m_mainWindowController->showWindow();
        // Files whose delay ran out before the window existed were left here by openQueuedFiles.
        // The reset keeps them from being opened a second time with the next batch.
        if (m_openFilenames) {
            m_mainWindowController->openFiles(*m_openFilenames);
            m_openFilenames.reset();
        }
    }
    // The menus stay off while the start-up checks may show dialogs;
    // startFileAndFolderObserverThread turns them on.
    m_host.setMenuEnabled(false);
    checkOSVeriosnForCatalina();
    checkPhotosAuthorizationStatus();
}

void AppDelegate::checkOSVeriosnForCatalina() {
    // The one system version that needed a warning does not exist here.
    if (UIUtility::isOSVer10_15_2())
        m_dialogs.runDialog(DialogRequest{"OSAlertWindowController", "", "", "", {}, {}, {}});
}

// Status 1 or 2 counts as denied and shows a dialog, but start-up goes on either way: the call at
// the end is what sets the observers going.
void AppDelegate::checkPhotosAuthorizationStatus() {
    PLR_TRACE_TEXT("Check PhotoApp Authorization Status");
    const int32_t status = m_host.photosAuthorizationStatus();
    if (status == 1 || status == 2) {
        PLR_TRACE_LOG("PhotoApp access denied.");
        m_host.setMenuEnabled(false);
        m_dialogs.runDialog(DialogRequest{"PhotoAppAccessDeniedWindowController", "", "", "", {}, {}, {}});
        m_host.setMenuEnabled(true);
    } else {
        PLR_TRACE_LOG("PhotoApp access authorized.");
    }
    startFileAndFolderObserverThread();
}

// Tests read permission for the current user; an empty path is refused without asking the system.
bool AppDelegate::isAccessableFolder(const std::string& path) const {
    return !path.empty() && access(path.c_str(), R_OK) == 0;
}

// Second half of the launch. The crash check comes before the folder is read, because it may store
// another folder in the preferences. An unreadable folder is replaced by the pictures folder, or
// by "/" when that cannot be read either, and the replacement is saved so that the next launch
// starts from it.
void AppDelegate::startFileAndFolderObserverThread() {
    PLR_TRACE();
    m_bOSAlertClosed.store(true);
    m_host.setMenuEnabled(true);
    checkAppPreviousCrashed();
    tellKeptStores();

    MainController& core = MainController::GetInstance();
    PreferenceController* preferences = AppPreferences();
    if (preferences == nullptr)
        return;
    PreferenceConfig& config = *preferences->m_preferenceConfig;
    std::string folder = config.FolderPath.Get();
    if (!isAccessableFolder(folder)) {
        folder = m_host.picturesFolder();
        if (!isAccessableFolder(folder))
            folder = "/";
        config.FolderPath.Set(folder);
        preferences->saveConfig();
    }
    ThreadObserveFile* observer = core.GetThreadObserveFile();
    if (observer != nullptr)
        observer->setFolderPath(folder);

    bool restored = false;
    // Files waiting to be opened take precedence over the image that was active last time, so
    // nothing is restored while m_bExistOpenFiles is set.
    if (!m_bExistOpenFiles && m_mainWindowController != nullptr)
        if (ActiveImageRecollection* recollection = ActiveImageRecollection::GetInstance()) {
            const std::string active = recollection->GetActiveImage(folder);
            if (PathExists(active)) {
                m_mainWindowController->restoreActiveThumbnail(active);
                restored = true;
            }
        }
    // After a restore neither observer is resumed here. With files waiting to be opened, the
    // camera observer resumes but the file observer stays paused.
    if (!restored) {
        if (ThreadObserveCamera* camera = core.GetThreadObserveCamera())
            camera->resume();
        if (!m_bExistOpenFiles && observer != nullptr)
            observer->ResumeObserve();
    }
    // The pane is set up by a task of its own, posted to the main thread from the background. The
    // window is tested when that task runs, not when it is posted.
    m_dispatcher.PostToBackground([this] {
        m_dispatcher.PostToMain([this] {
            if (m_mainWindowController != nullptr)
                m_mainWindowController->initFolderSelectPain();
        });
    });
}

// After a crash, asks whether to load the same folder again. If the user declines, another folder
// is chosen, stored and shown, so that the one that may have caused the crash is not loaded again.
void AppDelegate::checkAppPreviousCrashed() {
    PreferenceController* preferences = AppPreferences();
    if (preferences == nullptr)
        return;
    if (!PreferenceController::isPreviousCrashed(preferences->checkPreviousCrashed()))
        return;
    PLR_TRACE_LOG("\t\t!!!Detected previous run was Crashed.!!!");
    PreferenceConfig& config = *preferences->m_preferenceConfig;
    const std::string crashed = config.FolderPath.Get();
    // A folder that no longer exists needs no question: back in startFileAndFolderObserverThread
    // it fails the access test and is replaced there.
    if (!PathExists(crashed)) {
        PLR_TRACE_LOG("\t\tFolder doesn't exist.");
        return;
    }
    if (TestLogger* logger = TestLogger::GetInstance())
        logger->LogSelectFolder(false, crashed);
    m_host.setMenuEnabled(false);
    if (!showAlertFoloderLoding(crashed)) {
        std::string chosen;
        if (PathHistory* history = PathHistory::GetInstance()) {
            // Takes the first recorded folder that still exists and is not the crashed one, and
            // records it again as used. The path is copied before AddPath, and the break follows
            // at once, so entry is not read after the history has changed.
            for (const PathHistoryEntry& entry : history->GetList())
                if (entry.FullPath != crashed && PathExists(entry.FullPath)) {
                    chosen = entry.FullPath;
                    history->AddPath(chosen, UIUtility::createDisplayPathString(chosen));
                    history->Save();
                    break;
                }
        }
        // With no usable history the pictures folder is taken, unless that is the very folder that
        // crashed; then it is the desktop folder.
        if (chosen.empty()) {
            const std::string pictures = m_host.picturesFolder();
            chosen = crashed == pictures ? m_host.desktopFolder() : pictures;
        }
        config.FolderPath.Set(chosen);
        preferences->saveConfig();
        if (m_mainWindowController != nullptr)
            m_mainWindowController->changeFolderRefresh(chosen);
    }
    m_host.setMenuEnabled(true);
    m_host.setMenuRecentFolderHistory();
}

void AppDelegate::tellKeptStores() {
    // Settings back at their defaults are said once, with where the unreadable files lie.
    const std::vector<KeptStore> kept = TakeKeptStores();
    if (kept.empty())
        return;
    DialogRequest request;
    request.kind = "PLRAlertWindowController";
    request.windowTitleKey = "ERROR_TITLE_MSG";
    request.messageKey = "ERROR_ALERT_MESSAGE_STORES_RESET";
    // Each store gives one text: its localised name, a colon and where its file was kept.
    for (const KeptStore& store : kept)
        request.texts.push_back(Localizer::text(store.what.c_str()).toStdString() + ": " + store.kept);
    request.values["textSeparator"] = "\n";
    request.buttonKeys = {"BUTTON_OK"};
    m_host.setMenuEnabled(false);
    m_dialogs.runDialog(request);
    m_host.setMenuEnabled(true);
}

// Returns whether to go on with the folder. Only DialogResultCancel means no; every other result
// counts as yes.
bool AppDelegate::showAlertFoloderLoding(const std::string& folder) {
    std::string display = UIUtility::createDisplayPathString(folder);
    if (display.empty())
        display = folder;
    DialogRequest request;
    request.kind = "FolderLodingAlertWindowController";
    request.windowTitleKey = "ERROR_TITLE_MSG";
    request.messageKey = "ERROR_ALERT_MESSAGE_FOLDER_LOAD_CRASH";
    request.texts = {display};
    request.buttonKeys = {"ERROR_ALERT_MESSAGE_FOLDER_LOAD_CRASH_CONTINUE",
                          "ERROR_ALERT_MESSAGE_FOLDER_LOAD_CRASH_CANCEL"};
    return m_dialogs.runDialog(request).result != DialogResultCancel;
}

// The status reads as selecting a folder for as long as the dialog runs and goes back to idle
// afterwards, whatever it was before.
void AppDelegate::alertFolderSelect(const std::string& displayPath) {
    m_invalidPath = displayPath;
    m_processingStatus.setProcessingStatus(ProcessingStatusSelectingFolder);
    DialogRequest request;
    request.kind = "PLRAlertWindowController";
    request.windowTitleKey = "ERROR_TITLE_MSG";
    request.messageKey = "ERROR_ALERT_MESSAGE_NOT_EXIST_FOLDER";
    request.texts = {m_invalidPath};
    request.buttonKeys = {"BUTTON_OK"};
    m_dialogs.runDialog(request);
    m_processingStatus.setProcessingStatus(ProcessingStatusIdle);
}

// Uses showDialog, which hands back no result here, unlike the runDialog calls; the closing is
// dealt with in delegateAlertWindowControllerClose.
void AppDelegate::showAttentionDialog(const std::string& titleKey, const std::string& messageKey) {
    DialogRequest request;
    request.kind = kAttentionDialogKind;
    request.windowTitleKey = "ERROR_TITLE_MSG";
    request.titleKey = titleKey;
    request.messageKey = messageKey;
    request.values = {{"errorStatus", "4"}};
    m_dialogs.showDialog(request);
}

void AppDelegate::delegateAlertWindowControllerClose(int32_t status) {
    // Once the window exists the attention dialog is the window's own.
    if (m_mainWindowController != nullptr) {
        m_mainWindowController->delegateAlertWindowControllerClose(status);
        return;
    }
    // Without a window the launch has failed, so the end of the dialog is the end of the
    // application. Termination is posted rather than run inside this callback.
    m_dialogs.closeDialog(kAttentionDialogKind);
    m_dispatcher.PostToMain([this] { applicationWillTerminate(); });
}

// Each request cancels the pending delay and starts a new one, so files arriving in several calls
// close together are opened as one batch: "a" and then "b" within the delay reach the window
// together. The flag tells start-up not to restore the last active image meanwhile.
void AppDelegate::applicationOpenFiles(const std::vector<std::string>& paths) {
    m_host.cancelDelayedPerform();
    queueFilesForOpening(paths);
    m_bExistOpenFiles = true;
}

void AppDelegate::queueFilesForOpening(const std::vector<std::string>& paths) {
    m_openFileQueue.insert(m_openFileQueue.end(), paths.begin(), paths.end());
    m_host.performAfterDelay(kOpenFilesDelay, [this] { openQueuedFiles(); });
}

// Appends to the waiting list instead of replacing it, since an earlier batch may still be there
// for want of a window. With no window yet the list is kept, and applicationDidFinishLaunching
// passes it on.
void AppDelegate::openQueuedFiles() {
    if (!m_openFilenames)
        m_openFilenames.emplace();
    m_openFilenames->insert(m_openFilenames->end(), m_openFileQueue.begin(), m_openFileQueue.end());
    m_openFileQueue.clear();
    m_bExistOpenFiles = false;
    if (m_mainWindowController != nullptr) {
        m_mainWindowController->openFiles(*m_openFilenames);
        m_openFilenames.reset();
    }
}

// With a window, quitting starts by closing it; without one there is only termination left to do.
void AppDelegate::willTerminate() {
    if (m_mainWindowController != nullptr)
        m_mainWindowController->closeMainWindow();
    else
        m_dispatcher.PostToMain([this] { applicationWillTerminate(); });
}

// exchange returns the old value, so just the first call posts the work, even if two arrive at the
// same moment.
void AppDelegate::closeMainWindow() {
    if (m_closing.exchange(true))
        return;
    // The lock is kept until the stores are saved and the library has ended, so that a second
    // copy never reads half-written preferences.
    m_dispatcher.PostToBackground([this] { finishApplication(); });
}

// Runs in the background. The preference callback is removed before the saves, so they cannot
// report to a receiver that is being taken down. Termination is posted last, after the saves have
// returned, and runs on the main thread.
void AppDelegate::finishApplication() {
    PLR_TRACE();
    ConversionStatusMonitor::DeleteInstance();
    if (PreferenceController* preferences = AppPreferences()) {
        preferences->setCallback(nullptr, nullptr);
        preferences->saveConfig();
        preferences->saveLayout();
    }
    if (ActiveImageRecollection* recollection = ActiveImageRecollection::GetInstance())
        recollection->Save();
    m_dispatcher.PostToMain([this] { applicationWillTerminate(); });
}

// Final step on the main thread; it may be asked for more than once and takes effect once.
void AppDelegate::applicationWillTerminate() {
    if (m_terminated)
        return;
    // Met inside a wait the main thread serves (a lock found busy), perhaps within a step that
    // background work waits for: the wait below for that work would never end. Asked again from
    // the event loop's own level.
    if (IsServingAWait()) {
        // m_terminated is still false here, so the retry gets past the first test. The timer can
        // outlive this object: the weak pointer expires with m_alive, and the lambda then leaves
        // this untouched.
        QTimer::singleShot(kTerminateRetryMs, QCoreApplication::instance(),
                           [this, alive = std::weak_ptr<char>(m_alive)] {
                               if (!alive.expired())
                                   applicationWillTerminate();
                           });
        return;
    }
    // Set before the wait below, because the main thread may serve other calls during it, and a
    // second request to terminate must return at once.
    m_terminated = true;
    PreferenceController* preferences = AppPreferences();
    if (preferences != nullptr)
        preferences->clearApplicationRunning();
    // Work still running in the background (a folder being opened) reaches the core and the window.
    ServeUntilBackgroundDone(m_dispatcher);
    MainController::GetInstance().End();
    if (TestLogger* logger = TestLogger::GetInstance())
        logger->LogAppEnd(true);
    // The lock is kept until the window has gone (releaseOneCopyLock): a copy launched meanwhile
    // would run beside this one's teardown.
    m_host.terminate();
}

// Setting the descriptor back to -1 makes a repeated call do nothing, as does a call when the lock
// was never obtained.
void AppDelegate::releaseOneCopyLock() {
    if (m_lockFileDiscriptor != -1) {
        m_host.releaseTetherLock(m_lockFileDiscriptor);
        m_lockFileDiscriptor = -1;
    }
}

// The application can lose focus before there is a window, or after a failed launch, hence the
// test.
void AppDelegate::applicationWillResignActive() {
    if (m_mainWindowController != nullptr)
        m_mainWindowController->closeTooltip();
}
