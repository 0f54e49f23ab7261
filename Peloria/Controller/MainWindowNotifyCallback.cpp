/*
 * Turns the notification codes sent by worker threads into calls on the window's host interface.
 * The C-style callback at the end casts its user pointer to the host and hands the code to one
 * process-wide dispatcher, whose switch unpacks the integer arguments by code and either calls the
 * host directly or runs a longer handler. Handlers choose the thread per step: some host calls run
 * on the sender's thread, some wait for the main thread, others are posted to the main or
 * background queue. The dispatcher itself keeps the last camera name and battery values under a
 * lock, plus a flag that tells the end of a folder search whether files changed meanwhile.
 */
#include "MainWindowNotifyCallback.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "ActiveImageRecollection.h"
#include "DebugLog.h"
#include "Dispatcher.h"
#include "FileController.h"
#include "MainController.h"
#include "MainWindowIndicators.h"
#include "Platform/Platform.h"
#include "PreferenceController.h"
#include "TestLogger.h"
#include "ThreadObserveCamera.h"
#include "ThreadObserveFile.h"

namespace {

// For codes whose argument is a pointer to a zero-terminated string. The text is copied, and null
// becomes an empty string.
std::string TextArg(intptr_t arg) {
    const char* text = reinterpret_cast<const char*>(arg);
    return text != nullptr ? std::string(text) : std::string();
}

// For codes whose argument points to a std::string object. It is not interchangeable with TextArg:
// reading one kind of pointer as the other is undefined, so sender and case must agree on the
// kind.
std::string StringArg(intptr_t arg) {
    const std::string* text = reinterpret_cast<const std::string*>(arg);
    return text != nullptr ? *text : std::string();
}

} // namespace

bool IMainWindowNotifyHost::isValidFolder(const std::string& path) {
    // The overload taking an error code does not throw, so a missing or unreadable path simply
    // gives false.
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

// The first call creates the object, and C++ makes that initialisation thread-safe, so any sender
// may be first. It is never deleted, so its lock and fields stay usable during static destruction.
MainWindowNotifyDispatch& MainWindowNotifyDispatch::Instance() {
    // Lives to the end of the process: a configuration saved during the final steps still reports.
    static MainWindowNotifyDispatch* instance = new MainWindowNotifyDispatch;
    return *instance;
}

// Returns a copy made under the lock, because a connect on another thread may be replacing the
// string.
std::string MainWindowNotifyDispatch::lastCameraName() const {
    std::lock_guard lock(m_cameraLock);
    return m_lastCameraName;
}

tagBATTERY_INFO MainWindowNotifyDispatch::lastBatteryInfo() const {
    std::lock_guard lock(m_cameraLock);
    return m_lastBatteryInfo;
}

namespace {

TestLogger::tagBatteryInfo Logged(const tagBATTERY_INFO& battery) {
    TestLogger::tagBatteryInfo logged;
    logged.SetInfo(battery);
    return logged;
}

} // namespace

// Percentage of a search, within 0..100. A total of zero or less gives 0 even if something is
// counted as done, which also keeps the division valid; a done count beyond the total gives 100.
int32_t MainWindowNotifyDispatch::searchProgress(int32_t total, int32_t done) {
    if (total <= 0)
        return 0;
    if (done >= total)
        return 100;
    if (done <= 0)
        return 0;
    // Multiplied in 64 bits, since 30,000,000 * 100 would overflow 32. The division rounds down:
    // 199 of 200 gives 99, so 100 appears only when done reaches the total.
    return static_cast<int32_t>(static_cast<int64_t>(done) * 100 / total);
}

bool MainWindowNotifyDispatch::isReportedFileErrorName(const std::string& name) {
    std::string upper(name);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes of non-ASCII names can be.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const char* suffix : {"JPG", "JPEG", "TIF", "TIFF", "ORW"}) {
        const std::string_view end(suffix);
        if (upper.size() >= end.size() && upper.compare(upper.size() - end.size(), end.size(), end) == 0)
            return true;
    }
    return false;
}

// For steps that must have finished on the main thread before the sender goes on. Jobs passed here
// may therefore capture the caller's locals by reference.
void MainWindowNotifyDispatch::syncMain(IMainWindowNotifyHost& host, const char* what,
                                        std::function<void()> job) {
    // The senders of these codes run off the main thread; one that does not must not wait for
    // itself.
    if (Platform::IsMainThread())
        PLR_TRACE_LOG("%s arrived on the main thread: run inline", what);
    host.dispatcher().SyncOnMain(std::move(job));
}

// The meaning of the three arguments depends on the code: a number, a C string, a std::string or a
// structure. Pointers are read during this call, and anything a posted job needs later has to be
// copied first. Unknown codes are ignored.
void MainWindowNotifyDispatch::dispatch(IMainWindowNotifyHost& host, NotifyCode code, intptr_t arg1,
                                        intptr_t arg2, intptr_t arg3) {
    switch (code) {
    case NOTIFY_FILES_CHANGED: {
        // Read by searchFinished, which then leaves the selection as it is.
        m_filesChangedDuringSearch = true;
        // Copying and setting the selection happen under one lock, so another holder of it cannot
        // change the selection in between. An empty selection is not set again.
        host.underSelectionLock([&host] {
            const ThumbnailListData selected = host.copySelectedList();
            if (!selected.empty())
                host.setSelectedFileIDList(selected);
        });
        host.updateThumbnailPain(false);
        break;
    }
    case NOTIFY_PROFILE_DELETE_FAILED:
        break;
    case NOTIFY_FILE_ERROR: {
        const std::string name = TextArg(arg3);
        // Errors for files of other types are dropped. For a reported one the path is joined from
        // folder and name: "/a" and "b.orw" give "/a/b.orw".
        if (isReportedFileErrorName(name))
            host.setCameraError(static_cast<int64_t>(arg1), TextArg(arg2) + "/" + name);
        break;
    }
    case NOTIFY_ATTACHED_PROFILE_ERROR: {
        // A profile that could not be written reads as such; another failure (a camera gone, a
        // profile not deleted) as itself.
        const auto* result = reinterpret_cast<const int64_t*>(arg2);
        // Here the argument points to the result instead of carrying it, and a null pointer counts
        // as a write error.
        const int64_t code = result != nullptr ? *result : kCameraErrorWrite;
        host.setCameraError(IsWriteFailure(code) ? kCameraErrorWrite : code, StringArg(arg1));
        break;
    }
    case NOTIFY_REFUSED_CHANGE_DROPPED:
        host.refusedChangeDropped(StringArg(arg1));
        break;
    case NOTIFY_STORE_FILE_CHANGED:
        host.storeFileChanged();
        break;
    case NOTIFY_FOLDER_SEARCH_PROGRESS:
        searchStarted(host);
        break;
    case NOTIFY_FOLDER_SEARCH_FINISHED:
        searchFinished(host);
        break;
    case NOTIFY_RELOAD_THUMBNAILS: {
        uint64_t number = 0;
        const ThumbnailListData list = host.loadThumbnailData(number);
        reloadThumbnails(host, list, number);
        break;
    }
    case NOTIFY_THUMBNAILS_CHANGED:
        host.updateThumbnailPain(true);
        break;
    case NOTIFY_FILE_UPDATED:
        host.updateFileInfo(StringArg(arg1), StringArg(arg2), true);
        // A rating written outside may take the file into or out of the filtered strip.
        if (StringArg(arg1) != StringArg(arg2) && host.filtersByRating())
            host.updateThumbnailPain(true);
        break;
    case NOTIFY_UPDATE_PROGRESS:
        syncMain(host, "NOTIFY_UPDATE_PROGRESS", [&host] { host.updateDisplayThumbnailPain(); });
        break;
    case NOTIFY_CAMERA_OPEN_FAILED:
        host.setCameraError(static_cast<int64_t>(arg1), {});
        break;
    case NOTIFY_CAMERA_INQUIRE_FAILED: {
        const int64_t inquired = static_cast<int64_t>(arg2);
        // A zero result is not logged as a failed connection, but it is still passed to the host
        // below.
        if (inquired != 0) {
            if (TestLogger* logger = TestLogger::GetInstance())
                logger->LogCameraConnect(false, lastCameraName(), "", Logged(lastBatteryInfo()));
        }
        host.setCameraError(inquired, {});
        break;
    }
    case NOTIFY_THUMBNAIL_CHANGED:
        host.updateThumbnailPainWithFileID(StringArg(arg1));
        break;
    case NOTIFY_FOLDER_INVALID:
        folderInvalid(host, TextArg(arg1));
        break;
    case NOTIFY_CAMERA_CONNECTED:
        cameraConnected(host, reinterpret_cast<const char*>(arg1),
                        reinterpret_cast<const tagBATTERY_INFO*>(arg2));
        break;
    case NOTIFY_CAMERA_DISCONNECTED:
        cameraLost(host, static_cast<int64_t>(arg1), static_cast<int64_t>(arg2));
        break;
    case NOTIFY_BATTERY_CHANGED:
        batteryChanged(host, reinterpret_cast<const tagBATTERY_INFO*>(arg1));
        break;
    case NOTIFY_PREFERENCES_CHANGED:
        preferencesChanged(host);
        break;
    default:
        break;
    }
}

void MainWindowNotifyDispatch::searchStarted(IMainWindowNotifyHost& host) {
    host.setIsFolderSearching(true);
    // This runs for each progress code, so the flag covers the changes that arrive after the
    // latest one.
    m_filesChangedDuringSearch = false;
    // The number is reset once per folder change: the flag is taken back here, so later progress
    // codes for the same folder skip this.
    if (host.isChangedFolder()) {
        host.resetProgressNum();
        host.setIsChangedFolder(false);
    }
    // With 50 of 200 files done the host gets 25.
    host.setProgressNum(searchProgress(g_observeTotalCount.load(), g_observeDoneCount.load()));
    host.setProgressHidden(false);
    host.setIsFolderLoading(true);
}

// Ends a search: list and selection first, then the progress display, the strip's data and finally
// the favourites question. The one list loaded here serves all these steps, so they agree on the
// files.
void MainWindowNotifyDispatch::searchFinished(IMainWindowNotifyHost& host) {
    uint64_t number = 0;
    ThumbnailListData list;
    const bool limitSelection = !m_filesChangedDuringSearch;
    // The selection is limited to a list built after any selection set before it.
    host.underSelectionLock([&] {
        list = host.loadThumbnailData(number);
        if (limitSelection)
            host.setSelectedFileIDList(host.getExistSelectedFileList(list));
    });
    // After a change during the search, the progress is neither set to 100 nor hidden here.
    if (limitSelection) {
        host.setProgressNum(100);
        host.hideProgress();
    }
    host.setIsFolderSearching(false);
    host.setIsFolderLoading(false);
    reloadThumbnails(host, list, number);
    // The candidates are handed over before the question is run, and the question waits for the
    // main thread.
    host.createFavoritesFileIDList(list);
    syncMain(host, "NOTIFY_FOLDER_SEARCH_FINISHED", [&host] { host.doConvertFavorites(); });
}

void MainWindowNotifyDispatch::reloadThumbnails(IMainWindowNotifyHost& host, const ThumbnailListData& list,
                                                uint64_t number) {
    // Holds the pane's data lock for the whole hand-over; the destructor releases it on every way
    // out, also by an exception.
    struct PainLock {
        explicit PainLock(IMainWindowNotifyHost& host) : host(host) { host.lockThumbnailPainData(); }
        ~PainLock() { host.unlockThumbnailPainData(); }
        IMainWindowNotifyHost& host;
    } lock(host);
    syncMain(host, "setDataSource", [&host, &list, number] { host.setDataSource(list, number); });
}

// Moves the program off a watched folder that has disappeared, to the pictures folder or, if that
// is not valid, the home folder. The observer stays paused while path, configuration and registry
// change, so it resumes on a consistent state.
void MainWindowNotifyDispatch::folderInvalid(IMainWindowNotifyHost& host, const std::string& gone) {
    std::string folder = Platform::PicturesFolder();
    if (!host.isValidFolder(folder))
        folder = Platform::HomeFolder();
    PLR_TRACE_LOG("watched folder is gone, switching to [%s]", folder.c_str());

    PreferenceController* preferences = host.preferenceController();
    ThreadObserveFile* observer = host.folderObserver();
    // A folder chosen since the pass found this one gone (a file opened at launch, a folder picked)
    // stands: falling back over it would watch another folder and empty the registry it just filled.
    if (observer != nullptr && observer->FolderPath() != gone) {
        PLR_TRACE_LOG("gone folder [%s] already left", gone.c_str());
        return;
    }
    // Must come before the configuration takes the new path, as the entry to empty is found by the
    // old one.
    if (ActiveImageRecollection* recollection = ActiveImageRecollection::GetInstance();
        recollection != nullptr && preferences != nullptr)
        recollection->SetActiveImage(preferences->m_preferenceConfig->FolderPath.Get(), "");
    if (observer != nullptr) {
        observer->PauseObserve();
        // Switched right after the check, before the slower steps, to leave a folder chosen
        // meanwhile as little room as can be.
        observer->setFolderPath(folder);
    }
    if (preferences != nullptr) {
        preferences->m_preferenceConfig->FolderPath = folder;
        preferences->saveConfig();
    }
    if (FileController* registry = host.fileRegistry())
        registry->ClearFileRegistry();
    // Set before the observer resumes, so that the next search's first progress code resets the
    // progress number.
    host.setIsChangedFolder(true);
    if (observer != nullptr)
        observer->ResumeObserve();
    if (FileController* registry = host.fileRegistry())
        registry->ClearDisplayList();
    if (ActiveImageRecollection* recollection = ActiveImageRecollection::GetInstance()) {
        const std::string active = recollection->GetActiveImage(folder);
        if (!active.empty())
            host.restoreActiveThumbnail(active);
    }
    // The folder is captured by value because this job may run after the function has returned;
    // the host must still exist by then.
    host.dispatcher().PostToMain([&host, folder] { host.selectFallbackFolder(folder); });
}

void MainWindowNotifyDispatch::cameraConnected(IMainWindowNotifyHost& host, const char* name,
                                               const tagBATTERY_INFO* battery) {
    const std::string cameraName = name != nullptr ? std::string(name) : std::string();
    host.setCameraName(cameraName);
    host.dispatcher().PostToBackground([&host] { host.doCameraConnectedProcess(true); });
    // Without battery data the default-constructed values are stored and logged.
    tagBATTERY_INFO values;
    if (battery != nullptr)
        values.Copy(*battery);
    {
        std::lock_guard lock(m_cameraLock);
        m_lastCameraName = cameraName;
        m_lastBatteryInfo.Copy(values);
    }
    if (TestLogger* logger = TestLogger::GetInstance())
        logger->LogCameraConnect(true, cameraName, "", Logged(values));
    if (host.IsCustomSettingSupported())
        host.EnumCustomSettings();
}

// The stored name and battery values are not cleared, so the disconnect can be logged with those
// last reported. The check result goes to the user as the error, while the close result only
// decides how the log entry reads.
void MainWindowNotifyDispatch::cameraLost(IMainWindowNotifyHost& host, int64_t checkResult,
                                          int64_t closeResult) {
    host.ClearCustomSettings();
    // Windows are closed on the main thread, without this thread waiting for it.
    host.dispatcher().PostToMain([&host] {
        host.closeCopyProfileWindow();
        host.closeDocMenu();
    });
    if (TestLogger* logger = TestLogger::GetInstance())
        logger->LogCameraDisconnect(closeResult == 0, lastCameraName(), "", Logged(lastBatteryInfo()));
    host.resetTitlePainView();
    host.setCameraError(checkResult, {});
    host.dispatcher().PostToBackground([&host] { host.doCameraConnectedProcess(false); });
}

void MainWindowNotifyDispatch::batteryChanged(IMainWindowNotifyHost& host, const tagBATTERY_INFO* battery) {
    tagBATTERY_INFO values;
    if (battery != nullptr)
        values.Copy(*battery);
    {
        std::lock_guard lock(m_cameraLock);
        m_lastBatteryInfo.Copy(values);
    }
    host.setBatteryRemain(values.bodyBatteryInfo, values.bodyBattery2Info, values.gripBatteryInfo,
                          values.gripBattery2Info, values.bodyBatteryRatio, values.bodyBattery2Ratio,
                          values.gripBatteryRatio, values.gripBattery2Ratio);
}

// The configuration is loaded again before the camera monitor and folder observer receive their
// values from it. Without a preference controller only the histogram pane is initialised.
void MainWindowNotifyDispatch::preferencesChanged(IMainWindowNotifyHost& host) {
    if (PreferenceController* preferences = host.preferenceController()) {
        preferences->loadConfig();
        if (ThreadObserveCamera* camera = host.cameraMonitor())
            camera->setPreferenceConfig(preferences->m_preferenceConfig);
        if (ThreadObserveFile* observer = host.folderObserver())
            observer->SetObserveInterval(preferences->m_preferenceConfig->FolderMonitoringInterval.load());
    }
    host.initializeHistogramPain();
}

// The user pointer must have been converted to void* from an IMainWindowNotifyHost pointer. With a
// derived class's pointer the cast back could give a wrong address, as no adjustment happens
// through void*.
void MainWindowNotifyCallback(NotifyCode code, void* userParam, intptr_t arg1, intptr_t arg2, intptr_t arg3) {
    if (userParam == nullptr)
        return;
    MainWindowNotifyDispatch::Instance().dispatch(*static_cast<IMainWindowNotifyHost*>(userParam), code, arg1,
                                                  arg2, arg3);
}
