// How the application core's notifications reach the main window: one plain callback, registered
// with the camera monitor, the folder observer, the preference store and the main controller,
// that decides for every code what the main window does and on which thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "BatteryInfo.h"
#include "NotifyCallback.h"

class Dispatcher;
class FileController;
class PreferenceController;
class ThreadObserveCamera;
class ThreadObserveFile;

// Thumbnail list data: the file IDs in list order.
using ThumbnailListData = std::vector<std::string>;

// What the dispatch calls of the main window, its panes and the application core. The main window
// controller implements it; the callback's user parameter is a pointer to this interface.
class IMainWindowNotifyHost {
public:
    virtual ~IMainWindowNotifyHost() = default;

    // Main queue and background queue.
    virtual Dispatcher& dispatcher() = 0;

    // The core's objects; null once they were ended.
    virtual PreferenceController* preferenceController() = 0;
    virtual ThreadObserveFile* folderObserver() = 0;
    virtual ThreadObserveCamera* cameraMonitor() = 0;
    virtual FileController* fileRegistry() = 0;
    // The main controller's custom-setting slots of the connected camera.
    virtual bool IsCustomSettingSupported() = 0;
    virtual int64_t EnumCustomSettings() = 0;
    virtual void ClearCustomSettings() = 0;

    // Main window members.
    virtual ThumbnailListData copySelectedList() = 0; // selectedThumbnailList
    // Runs the job under the lock that opened files, restores and list builds set the selection
    // under: a selection read and set back in it is not overtaken by theirs.
    virtual void underSelectionLock(const std::function<void()>& job) = 0;
    virtual bool isChangedFolder() = 0;
    virtual void setIsChangedFolder(bool changed) = 0;
    virtual void setIsFolderSearching(bool searching) = 0;

    // Thumbnail pane.
    virtual void setSelectedFileIDList(const ThumbnailListData& list) = 0;
    // Shows the list unless one built after it (a greater number) is shown already; main thread.
    virtual void setDataSource(const ThumbnailListData& list, uint64_t number) = 0;
    // The pane's lock, held while its data source is replaced; never taken by the main thread.
    virtual void lockThumbnailPainData() = 0;
    virtual void unlockThumbnailPainData() = 0;
    virtual void resetProgressNum() = 0;
    virtual void setProgressNum(int32_t percent) = 0;
    virtual void setProgressHidden(bool hidden) = 0;
    virtual void hideProgress() = 0;
    virtual void setIsFolderLoading(bool loading) = 0;
    virtual void closeDocMenu() = 0;

    // Thumbnail list.
    // The list for the current order and filter, and its number among the lists built.
    virtual ThumbnailListData loadThumbnailData(uint64_t& number) = 0;
    virtual ThumbnailListData getExistSelectedFileList(const ThumbnailListData& list) = 0;
    virtual void updateThumbnailPain(bool rebuildSelection) = 0;
    virtual void updateDisplayThumbnailPain() = 0;
    virtual void updateThumbnailPainWithFileID(const std::string& fileID) = 0;
    // The strip's filter leaves out files by their rating.
    virtual bool filtersByRating() { return false; }

    // Folder commands. The fallback steps run on the main thread once the watch has moved.
    virtual bool isValidFolder(const std::string& path);
    virtual void restoreActiveThumbnail(const std::string& path) = 0;
    virtual void selectFallbackFolder(const std::string& folder) = 0;

    // Camera connection handling; the title-pane calls hand their work to the main queue.
    virtual void doCameraConnectedProcess(bool connected) = 0;
    virtual void setCameraName(const std::string& name) = 0;
    virtual void resetTitlePainView() = 0;
    virtual void setBatteryRemain(int64_t bodyBatteryInfo, int64_t bodyBattery2Info, int64_t gripBatteryInfo,
                                  int64_t gripBattery2Info, int64_t bodyBatteryRatio,
                                  int64_t bodyBattery2Ratio, int64_t gripBatteryRatio,
                                  int64_t gripBattery2Ratio) = 0;
    virtual void updateFileInfo(const std::string& oldFileID, const std::string& newFileID, bool redraw) = 0;
    virtual void closeCopyProfileWindow() = 0;

    // Favourites and information panes.
    virtual void createFavoritesFileIDList(const ThumbnailListData& list) = 0;
    virtual void doConvertFavorites() = 0;
    virtual void initializeHistogramPain() = 0;

    // Any thread; an empty message shows none.
    virtual void setCameraError(int64_t resultCode, const std::string& errorMsg) = 0;
    // Any thread: a change a write refused went unwritten as another file was taken.
    virtual void refusedChangeDropped(const std::string& fileID) = 0;
    // Any thread: the store now holds another file's settings, or none.
    virtual void storeFileChanged() {}
};

// The dispatch and the state it keeps between calls.
class MainWindowNotifyDispatch {
public:
    // The process-wide dispatch behind MainWindowNotifyCallback.
    static MainWindowNotifyDispatch& Instance();

    void dispatch(IMainWindowNotifyHost& host, NotifyCode code, intptr_t arg1, intptr_t arg2, intptr_t arg3);

    std::string lastCameraName() const;
    tagBATTERY_INFO lastBatteryInfo() const;
    bool filesChangedDuringSearch() const { return m_filesChangedDuringSearch.load(); }

    // The load percentage of a folder search from the observer's counters.
    static int32_t searchProgress(int32_t total, int32_t done);
    // True for a name the file-error notification reports (JPEG, TIFF and ORW names).
    static bool isReportedFileErrorName(const std::string& name);

private:
    void searchStarted(IMainWindowNotifyHost& host);
    void searchFinished(IMainWindowNotifyHost& host);
    void reloadThumbnails(IMainWindowNotifyHost& host, const ThumbnailListData& list, uint64_t number);
    void folderInvalid(IMainWindowNotifyHost& host, const std::string& gone);
    void cameraConnected(IMainWindowNotifyHost& host, const char* name, const tagBATTERY_INFO* battery);
    void cameraLost(IMainWindowNotifyHost& host, int64_t checkResult, int64_t closeResult);
    void batteryChanged(IMainWindowNotifyHost& host, const tagBATTERY_INFO* battery);
    void preferencesChanged(IMainWindowNotifyHost& host);
    // Runs the job on the main thread and waits for it; a sender already there runs it inline.
    static void syncMain(IMainWindowNotifyHost& host, const char* what, std::function<void()> job);

    // Written on the camera monitor's thread; copied under the lock for the log.
    mutable std::mutex m_cameraLock;
    std::string m_lastCameraName;
    tagBATTERY_INFO m_lastBatteryInfo;
    // Written and read on the folder observer's thread.
    std::atomic<bool> m_filesChangedDuringSearch{false};
};

// The NotifyCallback: userParam is an IMainWindowNotifyHost*.
void MainWindowNotifyCallback(NotifyCode code, void* userParam, intptr_t arg1, intptr_t arg2, intptr_t arg3);
