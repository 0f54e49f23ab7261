// The main window's file batches: conversion in the connected camera, copying to a chosen folder
// and deleting to the Trash. Each batch runs its file loop on a worker thread of its own, pauses
// at the shared gate (lockConvertImage / lockCondition of the controller) while the stop
// confirmation is open, keeps the display awake, and reaches the panes and its progress window
// only through the main thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Dialogs/DialogService.h"
#include "PauseCounter.h"

class MainWindowController;

// The ORW to select when a filter change hides the selected JPEG, TIFF or HEIF file: the last ORW
// before the first selected file in display order, else the first after it. Nothing when such
// files stay shown, nothing is selected or the selection holds an ORW. isOrw answers nothing for
// a file the registry does not know.
std::optional<std::string>
NextSelectNearyORW(uint32_t filterCondition, const std::vector<std::string>& selection,
                   const std::vector<std::string>& displayList,
                   const std::function<std::optional<bool>(const std::string&)>& isOrw);

// Keeps the display from sleeping while a batch runs, over the session bus's screen saver.
class DisplaySleepInhibitor {
public:
    virtual ~DisplaySleepInhibitor() = default;
    // The assertion's cookie, 0 when it could not be taken.
    virtual uint32_t inhibit(const std::string& application, const std::string& reason);
    // False when the release failed.
    virtual bool uninhibit(uint32_t cookie);
};

// The answer words of the ORW delete question.
enum ApplyContinueFlags : uint64_t {
    ApplyContinueDelete = 0x1,
    ApplyContinueSkip = 0x2,
    ApplyContinueToFollowing = 0x10000,
    ApplyContinueCancel = 0x80000000,
};

// The durations of the last files, for the remaining time of a conversion.
class RemainingTimeWindow {
public:
    static constexpr size_t kSize = 10;
    void add(double seconds);
    bool full() const { return m_count == kSize; }
    // The files left (the current one included) times the mean duration.
    double remaining(int32_t filesLeft) const { return filesLeft * (m_sum / static_cast<double>(kSize)); }

private:
    double m_samples[kSize] = {};
    size_t m_first = 0;
    size_t m_count = 0;
    double m_sum = 0.0;
};

class MainWindowBatches : public IProgressWindowDelegate {
public:
    using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

    MainWindowBatches(MainWindowController& owner, IDialogService& dialogs);
    ~MainWindowBatches() override;
    MainWindowBatches(const MainWindowBatches&) = delete;
    MainWindowBatches& operator=(const MainWindowBatches&) = delete;

    // Test seams: the clock of the remaining time and the screen-saver connection.
    void setClock(SteadyClock clock) { m_clock = std::move(clock); }
    void setInhibitor(std::unique_ptr<DisplaySleepInhibitor> inhibitor);

    // Conversion. The preview's menu names the file of the pane it was opened on.
    void onPushConvertImage() { startConvertImage(); }
    void delegateThumbnailPainConvertImage() { startConvertImage(); }
    void delegatePreviewPainConvertImage(const std::string& paneFileID);
    void startConvertImage();
    void convertImage();
    // The new file's ID, or kNoFile with the core's answer in `failure`.
    std::string doConvertImage(const std::string& fileID, int64_t* failure = nullptr);
    int64_t doLoadImageForConvert(const std::string& fileID, int32_t previewIndex);
    // The same at thumbnail quality, for the middle preview speed.
    int64_t doLoadThumbnailImage(const std::string& fileID, int32_t previewIndex);
    void delegateAlertWindowControllerSetPreviewMode(int32_t previewMode) override;

    // Copy.
    void delegatePreviewPainSaveCopyImage(const std::string& paneFileID);
    void startSaveCopyImage();
    void selectFolderForSaveCopyImage();
    void saveCopyImage();

    // Delete.
    void delegatePreviewPainDeleteImage(const std::string& paneFileID);
    void startDeleteImage();
    bool confirmDeletionStart();
    void deleteImage();
    // The question's origin for the delete progress window's frame, y up.
    static ScreenPoint deleteQuestionOrigin(const ScreenRect& progressFrame);

    // The thumbnail list read again from the folder, with the observer paused meanwhile.
    void doRefreshThumbnail();
    // Runs the completion off the main thread once the folder observer is paused.
    void suspendFileObserveThread(std::function<void()> completion);
    std::optional<std::string> getNextSelectNearyORW();

    // The gate (any thread).
    void waitWithCondition(int32_t condition);
    void unlockWithCondition(int32_t condition);

    // The no-display-sleep assertion (any thread).
    bool notSleepEnable();
    bool notSleepDisable();

    // The attention dialog was closed with its status.
    void delegateAlertWindowControllerClose(int32_t status);

    // IProgressWindowDelegate.
    void delegateProgressStatusStart(ProgressBatch batch) override;
    bool delegateAlertWindowControllerConfirmConvertCancel() override;
    void delegateAlertWindowControllerConfirmStop(ProgressBatch batch) override;
    void delegateAlertWindowControllerContinue(ProgressBatch batch) override;
    void delegateAlertWindowControllerStop(ProgressBatch batch) override;

    // Whether a worker runs; waits (serving the main thread's events) until it has ended.
    bool isWorkerRunning() const { return m_workerRunning.load(); }
    bool waitForWorker(std::chrono::milliseconds limit);

private:
    std::chrono::steady_clock::time_point now() const { return m_clock(); }
    void startWorker(std::function<void()> body);
    void joinWorker();
    // Pauses (and holds) the folder observer and turns the folder tree's monitoring off; the
    // restore gives back exactly what was taken.
    void holdObservers(bool hold, bool monitoringOff);
    void restoreObservers();
    void convertWorker(int32_t savedScale, int32_t sortOrder, uint32_t filterCondition);
    // Loads a developed file into the pane's slot and shows it in the active pane, with the histogram.
    int64_t loadConvertedImage(const std::string& fileID, int32_t previewIndex, bool thumbnail);
    void copyWorker();
    void deleteWorker();
    IProgressWindow* progressWindow(ProgressBatch batch);
    // Runs the block on the main thread with the batch's window, when it is still open.
    void postToWindow(ProgressBatch batch, std::function<void(IProgressWindow&)> block);
    // The file's name, with why it failed where the user can act on it.
    void addError(const std::string& name, int64_t failure = 0);
    size_t errorCount();
    // Moves the batch's failures to the attention dialog's list and shows it.
    void showErrors(const char* singleKey, const char* multipleKey);
    // The one-time list of a preview request, else the selection; the one-time list is cleared.
    std::vector<std::string> takeSourceList();
    // Runs the block later on the main thread; dropped once this object is gone.
    void postToMain(std::function<void()> block);
    void setStatus(int32_t status);
    // The common start: only from idle, with the gate reset and the stop flag cleared. False (and
    // the one-time list dropped) when the batch may not start.
    bool beginStart(std::atomic<bool>& finished);
    // The batch begins: no failures listed, no attention dialog, the running status.
    void beginBatch(int32_t runningStatus);
    // The list the worker will take is not empty.
    bool hasFilesToProcess() const;
    // The menus follow the status, on the main thread.
    void updateMenuStatus();
    int32_t status() const;

    MainWindowController& m_owner;
    std::shared_ptr<MainWindowBatches*> m_self;
    IDialogService& m_dialogs;
    SteadyClock m_clock;
    std::unique_ptr<DisplaySleepInhibitor> m_inhibitor;
    std::mutex m_assertionLock;

    std::thread m_worker;
    std::atomic<bool> m_workerRunning{false};

    std::mutex m_errorLock;
    std::vector<std::string> m_errors;

    // What a batch took from the folder observer and the folder tree.
    PauseToken m_observerPause;
    PauseToken m_observerHold;
    bool m_monitoringOff = false;
    std::mutex m_observerLock;
};
