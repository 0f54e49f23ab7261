// The main window's background jobs and the commands that start them: ratings, favourites, profile
// copy and paste, the profile pane's apply and reflect requests, undo and redo, and the camera
// connection handling with its re-inspection of every file. Each job runs under a ProgressGenericMgr
// on a thread of its own; the folder observer's pause and the folder tree's "monitoring off" are
// counted tokens that the job releases at its end, so jobs and re-inspections never resume each
// other's pauses.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Dialogs/ProgressGenericMgr.h"
#include "MainWindowCommands.h"
#include "PauseCounter.h"
#include "ProcessingStatus.h"

class IDialogService;
class MainController;
class MainWindowController;
class PLRFileInfo;

// The pane messages of the jobs that the panes' interfaces do not carry. The defaults do nothing,
// for panes that are not built yet. Calls come from any thread unless marked.
class MainWindowJobsHost {
public:
    virtual ~MainWindowJobsHost() = default;
    // Thumbnail pane.
    virtual void updateThumbnailItem(const std::string& fileID) { (void)fileID; }
    virtual void thumbnailUpdateFileInfo(const std::string& oldFileID, const std::string& newFileID,
                                         bool redraw) {
        (void)oldFileID, (void)newFileID, (void)redraw;
    }
    virtual void showProgressOnly() {}
    virtual void hideProgressOnly() {}
    // Main thread: the file IDs of the strip's visible items, and an item's redraw.
    virtual std::vector<std::string> visibleThumbnailFileIDs() { return {}; }
    virtual void updateItemState(const std::string& fileID) { (void)fileID; }
    // Folder tree.
    virtual void setFolderMonitoring(bool monitoring) { (void)monitoring; }
    // Preview panes (main thread).
    virtual int32_t previewPaneCount() { return 0; }
    virtual std::string previewCurrentFileID(int32_t paneIndex) {
        (void)paneIndex;
        return {};
    }
    virtual void setPreviewRatingState(int32_t paneIndex, int64_t rating, int64_t ovRating) {
        (void)paneIndex, (void)rating, (void)ovRating;
    }
    // Develops the active pane's file anew; undoRedo 1 after an undo or redo.
    virtual void developActivePreview(int32_t undoRedo) { (void)undoRedo; }
    // Settings panel.
    virtual void setProfileValue(int64_t value) { (void)value; }
    virtual void onPushSaveCustomProfile() {}
    virtual void closeSettingAlertWindow() {}
    virtual void updateRawProfilePain() {}
    virtual void clearPreviewImageAndRAWSettings() {}
    virtual void updateBAButtonState(bool enabled) { (void)enabled; }
    // Information pane (main thread).
    virtual void viewExifInfo(const std::string& fileID) { (void)fileID; }
    // Title-bar accessory (main thread): the title pane's camera name and the accessory's text.
    virtual std::string titleCameraName() { return {}; }
    virtual void setConnectedCameraName(const std::string& name) { (void)name; }
};

class MainWindowJobs : public CameraCommands, public ProgressGenericMgrDelegate {
public:
    MainWindowJobs(MainWindowController& owner, IDialogService& dialogs, MainWindowJobsHost& host);
    ~MainWindowJobs() override;
    MainWindowJobs(const MainWindowJobs&) = delete;
    MainWindowJobs& operator=(const MainWindowJobs&) = delete;

    // Ratings (main thread). No list: the thumbnail selection.
    void doSetRating(const std::optional<std::vector<std::string>>& fileIDs, int64_t rating,
                     std::function<void(int64_t)> completeblock = {});
    void doChangeRating(const std::optional<std::vector<std::string>>& fileIDs, bool increase);
    int64_t increaseRating(const std::string& fileID) { return changeRating(fileID, true); }
    int64_t decreaseRating(const std::string& fileID) { return changeRating(fileID, false); }
    // One star up or down, within 0..5; 0 when nothing is to change.
    int64_t changeRating(const std::string& fileID, bool increase);
    // The write alert of a job whose writes failed; nothing when none failed.
    void reportWriteFailure(const std::string& firstFailedPath);
    // -1000 nothing selected, -1 unknown, unrated or mixed, else the common rating.
    int64_t getSelectedThumbnailRating();
    // The panes' rating requests.
    void delegateThumbnailPainSetRating(const std::vector<std::string>& fileIDs, int64_t rating,
                                        bool clicked);
    void delegateThumbnailPainChangeRating(const std::vector<std::string>& fileIDs, bool increase) {
        doChangeRating(fileIDs, increase);
    }
    void delegatePreviewPainSetRating(const std::string& fileID, int64_t rating);

    // Favourites.
    void createFavoritesFileIDList(const std::vector<std::string>& list) override;
    void doConvertFavorites() override;
    bool confirmConvertFavoritesStart();
    std::vector<std::string> favoritesFileIDs();

    // Profiles (main thread). An empty text or no argument: the selection.
    void doProfileCopy(const std::optional<std::string>& fileID);
    void doProfilePaste(const std::optional<std::string>& fileID);
    void doProfileRegistere();
    void doUnDoSetting();
    void doReDoSetting();
    // The preview pane's entries, for the file of the pane whose menu opened.
    void delegatePreviewPainProfileCopy(const std::string& paneFileID) { doProfileCopy(paneFileID); }
    void delegatePreviewPainProfilePaste(const std::string& paneFileID);
    // The settings panel's requests (from its background queue).
    void delegateRawSettingPainPushUserProfile();
    void delegateRawSettingPainPushCameraProfile(int64_t customNo);
    void delegateRawSettingPainApplyUserProfile(const std::string& folderPath, const std::string& profileName,
                                                int64_t currentResult, ApplyStep currentFailedStep);
    void delegateRawSettingPainApplyCameraProfile(int64_t customNo, int64_t currentResult);
    void delegateRawSettingPainPushShootingCondition();
    // A profile, slot or shooting-conditions click taken (main thread): the strip's selection and
    // the edited file of that moment are what its job acts on, however the strip moves before it
    // starts. A click refused later takes back what it took.
    void takeClickSelection();
    void dropClickSelection() { m_clickSelection.reset(); }
    void delegateRawSettingPainRCNVError(int64_t errcode, const std::string& target);
    // The profile pane's copy request: without a name (its copy button) the active pane's file's
    // attached profile, with one the registered profile of that name in the folder.
    void delegateRawSettingPainCopyToCustomSettings(const std::string& folderPath, const std::string& profileName);
    // Runs the copy-to-camera dialog for a file's attached profile (no name) or a registered profile
    // (an empty file ID with its name and folder); only with a camera (main thread).
    void doCopyToCustomSettings(const std::string& fileID, const std::optional<std::string>& profileName,
                                const std::optional<std::string>& profileSavePath);
    // Camera lost: the open copy dialog ends as disconnected.
    void closeCopyProfileWindow() override;
    bool isCopyProfileWindowOpen() const { return m_copyProfileWindowOpen; }
    // Per-file steps.
    void doAttachProfileToSupportORW(const std::string& fileID);
    bool doDeleteAttachedProfileFromSupportORW(const std::string& fileID);
    // `failedStep` says which step a failure came from.
    int64_t doApplyRegisteredProfile(const std::string& folderPath, const std::string& profileName,
                                     const std::string& fileID, ApplyStep& failedStep);
    int64_t doApplyCameraProfile(int64_t customNo, const std::string& fileID, ApplyStep& failedStep);
    void checkForceChangedparameterExist(const std::string& fileID);

    // The job bodies, run by the runner on its thread.
    void doBackgroundSetRating(const ProgressGenericParam& param);
    void doBackgroundChangeRating(const ProgressGenericParam& param);
    void doBackgroundConvertFavorites(const ProgressGenericParam& param);
    void doBackgroundReflectShootingCondition(const ProgressGenericParam& param);
    void doBackgroundApplyUserProfile(const ProgressGenericParam& param);
    void doBackgroundApplyCameraProfile(const ProgressGenericParam& param);
    void doBackgroundProfilePaste(const ProgressGenericParam& param);
    // Whether the registry knows the file and read it without error; its name when known.
    bool readableFile(const std::string& fileID, std::string& name);
    // The apply jobs' loop and end; apply runs for each file but the shown one.
    void runApplyJob(const ProgressGenericParam& param,
                     const std::function<int64_t(const std::string& fileID, ApplyStep& failedStep)>& apply,
                     const char* endTrace = nullptr);

    // Camera connection (background queue).
    void doCameraConnectedProcess(bool connected) override;
    // Re-inspects every file, one run at a time; calls the block with the result (84 interrupted).
    void updateFileInfo(bool cameraLost, const std::function<void(int64_t)>& completeblock);
    void updateFileInfo(const std::string& oldFileID, const std::string& newFileID, bool redraw) override;
    void updateWindowTitle(bool connected);

    std::shared_ptr<ProgressGenericMgr> progressMgr();
    // True while a job has been started and has not ended.
    bool isJobRunning() const { return m_jobsRunning.load() > 0; }
    // The folder tree's "monitoring off" holders.
    int monitoringOffCount() const { return m_monitoringOff.load(); }

private:
    // Takes the folder tree's monitoring off while it lives.
    class MonitoringOff {
    public:
        explicit MonitoringOff(MainWindowJobs& owner);
        ~MonitoringOff();
        MonitoringOff(const MonitoringOff&) = delete;
        MonitoringOff& operator=(const MonitoringOff&) = delete;

    private:
        MainWindowJobs& m_owner;
    };
    // What a job holds from its start to its end.
    struct Holds {
        PauseToken observer;
        std::unique_ptr<MonitoringOff> monitoring;
        PauseToken observerHold;
    };
    std::shared_ptr<Holds> takeHolds(bool holdObserver);
    void releaseHolds();

    using Body = void (MainWindowJobs::*)(const ProgressGenericParam&);
    // The common frame of the starters (on a background thread).
    void startJob(const ProgressGenericParam& param, Body body, const char* titleKey);
    void endJob(const std::shared_ptr<ProgressGenericMgr>& runner);
    // Holds given back, the window enabled again and the job's status ended, then endJob.
    void endJobEnablingWindow(const std::shared_ptr<ProgressGenericMgr>& runner);
    void startApplyJob(ProgressGenericParam param, Body body, const char* countKey, const char* titleKey,
                       bool waitForDisable, bool clearLists);
    std::vector<std::string> getSupportOrwList(const std::vector<std::string>& list);
    std::vector<std::string> selectionOrGiven(const std::optional<std::vector<std::string>>& fileIDs);
    // The rating jobs' start while idle: status, window, holds and texts; nothing when busy.
    std::optional<ProgressGenericParam> beginRatingJob(const std::optional<std::vector<std::string>>& fileIDs);
    void ratingDisplayRefresh(const std::string& newFileID);
    // The written file's record follows the write and the panes showing it show its rating.
    void showWrittenRating(const std::string& fileID);
    // After a write: the record follows the file's new ID, or is read again under the same ID.
    bool followWrittenFile(const std::string& oldFileID, std::string* newFileID);
    std::string activePaneFileID();
    void setStatus(int32_t status);
    void runOnMain(std::function<void()> job, bool wait);

    MainWindowController& m_owner;
    IDialogService& m_dialogs;
    MainWindowJobsHost& m_host;
    MainController& m_core;
    std::mutex m_lock;
    std::shared_ptr<ProgressGenericMgr> m_progressMgr;
    std::shared_ptr<Holds> m_jobHolds;
    std::atomic<int> m_jobsRunning{0};
    std::atomic<int> m_monitoringOff{0};
    bool m_copyProfileWindowOpen = false;
    // The favourites question waits for an idle status; shared with the status's idle handler.
    struct FavoritesWait {
        std::atomic<bool> waiting{false};
        std::atomic<bool> gone{false};
    };
    std::shared_ptr<FavoritesWait> m_favoritesWait = std::make_shared<FavoritesWait>();
    // How soon the favourites question looks again whether the main thread's wait has returned.
    static constexpr int kFavoritesRetryMs = 20;
    ProcessingStatus::IdleRegistration m_idleHandler;
    // Main thread.
    struct ClickSelection {
        std::string editedFileID;
        std::vector<std::string> selection;
    };
    std::optional<ClickSelection> m_clickSelection;
};
