// The conversion batch, and what the three batches share: the worker thread, the gate, the
// observer hold, the display-sleep assertion and the attention dialog's close.
#include "MainWindowBatches.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

#include <filesystem>
#include <future>
#include <optional>

#include "Common/Localizer.h"
#include "DebugLog.h"
#include "Dispatcher.h"
#include "FileController.h"
#include "ImageController.h"
#include "MainController.h"
#include "MainControllerRef.h"
#include "MainWindowController.h"
#include "PLRFileInfo.h"
#include "PLRImageInfo.h"
#include "Platform/Platform.h"
#include "PreferenceController.h"
#include "ProcessingStatus.h"
#include "ThreadObserveFile.h"

namespace {

// Stands for "no new file": doConvertImage returns it on every failure, and convertWorker starts
// lastNewFileID with it to learn at the end whether anything was converted.
constexpr const char* kNoFile = "0";

// The option of LoadImage that takes the JPEG inside a HEIF file.
constexpr uint8_t kLoadHeifJpeg = 1;

// May be null, so callers check before use.
PreferenceController* ConvertPreferences() {
    return MainController::GetInstance().GetPreferenceController();
}

} // namespace

// --- Display sleep ------------------------------------------------------------------------------

uint32_t DisplaySleepInhibitor::inhibit(const std::string& application, const std::string& reason) {
    // Each way to fail (no session bus, no screen-saver service, an error reply) ends in 0, which
    // notSleepEnable takes as "nothing held". A desktop without the service therefore converts as
    // usual, but its display may go to sleep.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return 0;
    QDBusInterface screenSaver("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                               "org.freedesktop.ScreenSaver", bus);
    if (!screenSaver.isValid())
        return 0;
    // The call blocks until the service answers. The cookie must be kept, since UnInhibit
    // identifies the request by it.
    const QDBusReply<uint32_t> cookie =
        screenSaver.call("Inhibit", QString::fromStdString(application), QString::fromStdString(reason));
    return cookie.isValid() ? cookie.value() : 0;
}

// Takes a cookie that inhibit returned. True means that the service answered without an error; an
// unreachable bus or service gives false.
bool DisplaySleepInhibitor::uninhibit(uint32_t cookie) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusInterface screenSaver("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                               "org.freedesktop.ScreenSaver", bus);
    if (!screenSaver.isValid())
        return false;
    const QDBusMessage reply = screenSaver.call("UnInhibit", cookie);
    return reply.type() != QDBusMessage::ErrorMessage;
}

// --- Remaining time -----------------------------------------------------------------------------

void RemainingTimeWindow::add(double seconds) {
    // A ring of the latest kSize durations with a running sum. When it is full, the oldest leaves
    // the sum before the new one enters. With a size of 3, samples 4, 5, 6 and m_first 0, adding 9
    // takes off 4, moves m_first to 1, writes slot (1 + 2) % 3 = 0 and leaves the sum at 20.
    if (m_count == kSize) {
        m_sum -= m_samples[m_first];
        m_first = (m_first + 1) % kSize;
        --m_count;
    }
    m_samples[(m_first + m_count) % kSize] = seconds;
    ++m_count;
    m_sum += seconds;
}

// --- Shared -------------------------------------------------------------------------------------

MainWindowBatches::MainWindowBatches(MainWindowController& owner, IDialogService& dialogs)
    : m_owner(owner), m_self(std::make_shared<MainWindowBatches*>(this)), m_dialogs(dialogs),
      m_clock([] { return std::chrono::steady_clock::now(); }),
      m_inhibitor(std::make_unique<DisplaySleepInhibitor>()) {}

// The worker uses this object and the owner, so it must end before either goes. All three finish
// flags are raised because nothing here tells which batch is running. m_self is cleared last, so
// blocks still queued by then do nothing.
MainWindowBatches::~MainWindowBatches() {
    if (m_worker.joinable()) {
        // Let a paused worker run to its end.
        m_owner.isFinishConvertImage.store(true);
        m_owner.isFinishCopyImage.store(true);
        m_owner.isFinishDelete.store(true);
        m_owner.lockCondition.store(1);
        m_owner.lockConvertImage.UnlockWithCondition(1);
        // Comes before the join because it serves the worker's synchronous main-thread calls; a
        // bare join on the main thread would wait for a worker that waits for it.
        waitForWorker(std::chrono::milliseconds(-1));
        m_worker.join();
    }
    // Done without a worker too: a start takes the observers before any worker exists.
    restoreObservers();
    *m_self = nullptr;
}

// The block runs only if this object still exists when its turn comes, which is why blocks may
// capture a plain this. The check holds as long as the object is destroyed on the thread that runs
// the blocks.
void MainWindowBatches::postToMain(std::function<void()> block) {
    m_owner.dispatcherRef().PostToMain(
        [self = std::weak_ptr<MainWindowBatches*>(m_self), block = std::move(block)] {
            if (auto alive = self.lock(); alive && *alive != nullptr)
                block();
        });
}

// Takes ownership. Null is allowed: notSleepEnable then reports false. Change it between batches,
// because a cookie already held would be released through the new object.
void MainWindowBatches::setInhibitor(std::unique_ptr<DisplaySleepInhibitor> inhibitor) {
    m_inhibitor = std::move(inhibitor);
}

// The previous thread is joined first, since assigning to a std::thread that is still joinable
// ends the program. The running flag is set before the thread exists, so a wait that follows at
// once cannot miss the new worker.
void MainWindowBatches::startWorker(std::function<void()> body) {
    joinWorker();
    m_workerRunning.store(true);
    m_worker = std::thread([this, body = std::move(body)] {
        body();
        // Cleared as the thread's last act, so the join that follows waitForWorker has next to
        // nothing left to wait for.
        m_workerRunning.store(false);
    });
}

void MainWindowBatches::joinWorker() {
    if (!m_worker.joinable())
        return;
    // The previous worker has finished its batch; it may still be on its last lines.
    waitForWorker(std::chrono::milliseconds(-1));
    m_worker.join();
}

// Polls the running flag in steps of 5 ms. A negative limit waits without end: -1 puts the
// deadline in the past, but it is not looked at. A limit of 0 returns false at once if the worker
// runs. The limit is checked between steps, so work served in a step can overrun it.
bool MainWindowBatches::waitForWorker(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (m_workerRunning.load()) {
        if (limit.count() >= 0 && std::chrono::steady_clock::now() >= deadline)
            return false;
        // On the main thread the worker's synchronous calls are served meanwhile.
        Platform::RunFor(0.005);
    }
    return true;
}

// Blocks until the gate is free and carries this condition, then holds it until
// unlockWithCondition. A running batch waits for 1. A paused one waits for 0, which the gate gets
// from Continue or Stop.
void MainWindowBatches::waitWithCondition(int32_t condition) {
    m_owner.lockConvertImage.LockWhenCondition(condition);
}

// Frees the gate and sets the condition that the next waiter must ask for.
void MainWindowBatches::unlockWithCondition(int32_t condition) {
    m_owner.lockConvertImage.UnlockWithCondition(condition);
}

// The cookie lives in the owner's assertionID, with 0 for none. The conversion ignores the result:
// a display that cannot be kept awake does not stop the batch.
bool MainWindowBatches::notSleepEnable() {
    std::lock_guard lock(m_assertionLock);
    m_owner.assertionID = m_inhibitor ? m_inhibitor->inhibit("Peloria", "During development processing") : 0;
    return m_owner.assertionID != 0;
}

// True when nothing was held. The cookie is forgotten even if its release failed, so a second call
// does nothing.
bool MainWindowBatches::notSleepDisable() {
    std::lock_guard lock(m_assertionLock);
    bool released = true;
    if (m_owner.assertionID != 0 && m_inhibitor)
        released = m_inhibitor->uninhibit(m_owner.assertionID);
    m_owner.assertionID = 0;
    return released;
}

// Can be called again while the observers are held: a token already held is kept, and the folder
// tree's monitoring is switched off once. With hold false, just the pause is taken. What is
// recorded here is what restoreObservers gives back.
void MainWindowBatches::holdObservers(bool hold, bool monitoringOff) {
    std::lock_guard lock(m_observerLock);
    if (ThreadObserveFile* observer = MainController::GetInstance().GetThreadObserveFile()) {
        if (hold && !m_observerHold.Holds())
            m_observerHold = observer->HoldObserveToken();
        if (!m_observerPause.Holds())
            m_observerPause = observer->PauseObserveToken();
    }
    if (monitoringOff && !m_monitoringOff) {
        m_monitoringOff = true;
        postToMain([this] { m_owner.folderSelectOutLineView().setFolderMonitoring(false); });
    }
}

// Gives back what holdObservers recorded and nothing else, so it may run twice or without a hold.
// The refused start, the worker's end and the destructor all rely on this.
void MainWindowBatches::restoreObservers() {
    std::lock_guard lock(m_observerLock);
    if (m_observerPause.Holds()) {
        m_observerPause.Release();
        if (ThreadObserveFile* observer = MainController::GetInstance().GetThreadObserveFile())
            observer->ResumeObserve();
    }
    m_observerHold.Release();
    if (m_monitoringOff) {
        m_monitoringOff = false;
        postToMain([this] { m_owner.folderSelectOutLineView().setFolderMonitoring(true); });
    }
}

// Null when the batch has no window; postToWindow checks for that.
IProgressWindow* MainWindowBatches::progressWindow(ProgressBatch batch) {
    return m_owner.indicators().progressWindow(batch);
}

// The window is looked up when the block runs on the main thread, not when the worker posts it. An
// update that arrives after the window has gone is dropped.
void MainWindowBatches::postToWindow(ProgressBatch batch, std::function<void(IProgressWindow&)> block) {
    postToMain([this, batch, block = std::move(block)] {
        if (IProgressWindow* window = progressWindow(batch))
            block(*window);
    });
}

// Adds a line such as "name (reason)", or the bare name when the failure has no text of its own.
// The lock is needed because the worker adds errors while the main thread may collect them.
void MainWindowBatches::addError(const std::string& name, int64_t failure) {
    const std::string reason = ListedFailureReason(failure);
    std::lock_guard lock(m_errorLock);
    m_errors.push_back(reason.empty() ? name : name + " (" + reason + ")");
}

size_t MainWindowBatches::errorCount() {
    std::lock_guard lock(m_errorLock);
    return m_errors.size();
}

// The list is swapped out under the lock, so the dialog opens without it and a second call finds
// nothing to show.
void MainWindowBatches::showErrors(const char* singleKey, const char* multipleKey) {
    std::vector<std::string> errors;
    {
        std::lock_guard lock(m_errorLock);
        errors.swap(m_errors);
    }
    if (errors.empty())
        return;
    PLR_TRACE_LOG("show error list.");
    std::vector<std::string>& list = m_owner.indicators().errorList();
    list.insert(list.end(), errors.begin(), errors.end());
    // The single-file text needs exactly one error and a key for it. The conversion passes null,
    // so even one failed file gets the general text.
    const char* key = errors.size() == 1 && singleKey != nullptr ? singleKey : multipleKey;
    // The dialog localises the key itself.
    m_owner.indicators().showAttentionDialog(std::string(), key, true, 3);
}

// A one-time list wins over the pane's selection and is emptied as it is taken, so that the next
// batch does not run on it again.
std::vector<std::string> MainWindowBatches::takeSourceList() {
    if (!m_owner.procFileIDListMember.empty())
        return std::exchange(m_owner.procFileIDListMember, {});
    return m_owner.thumbnailPainView().getSelectedFileIDListToCopy();
}

void MainWindowBatches::setStatus(int32_t value) {
    m_owner.delegate().processingStatus().setProcessingStatus(value);
}

void MainWindowBatches::updateMenuStatus() {
    m_owner.updateMenuStatus();
}

int32_t MainWindowBatches::status() const {
    return m_owner.getProcessingStatus();
}

// errorStatus tells which dialog was closed and so what follows. 4 closes the main window and ends
// here.
void MainWindowBatches::delegateAlertWindowControllerClose(int32_t errorStatus) {
    m_owner.indicators().closeAttentionDialog();
    if (errorStatus == 4) {
        m_owner.closeMainWindow();
        return;
    }
    // The apply jobs' warnings list: the write alert it would have replaced comes now.
    if (errorStatus == 2)
        m_owner.indicators().showHeldCameraError();
    // With entries left, 1 shows them in a dialog of their own, 2 leaves them in place and any
    // other value empties the list.
    std::vector<std::string>& list = m_owner.indicators().errorList();
    if (list.empty())
        return;
    if (errorStatus == 1)
        m_owner.indicators().showAttentionDialog(
            std::string(), "ERROR_ALERT_MESSAGE_ERROR_FAILED_PASTE_PROFILE_MSG", true, 1);
    else if (errorStatus != 2)
        list.clear();
}

// The second half of a start: the first half took the observers and opened the progress window,
// and the batch itself begins here. The status is checked again because other work may have begun
// in between.
void MainWindowBatches::delegateProgressStatusStart(ProgressBatch batch) {
    // The status the start left, unless something else happened meanwhile.
    const int32_t expected = batch == ProgressBatch::Convert ? ProcessingStatusIdle
                             : batch == ProgressBatch::Copy  ? ProcessingStatusSelectingFolder
                                                             : ProcessingStatusConfirmingDelete;
    if (status() == expected) {
        if (batch == ProgressBatch::Convert)
            convertImage();
        else if (batch == ProgressBatch::Copy)
            saveCopyImage();
        else
            deleteImage();
        return;
    }
    // Refused at set-up: nothing runs; the window closes and what the start took is given back.
    if (batch == ProgressBatch::Convert) {
        // The argument means hidden, so true closes the window. The status is left alone: a
        // conversion's start does not change it, so a status other than idle belongs to something
        // else.
        m_owner.indicators().setProgressIndicatorVisibility(true);
    } else {
        if (batch == ProgressBatch::Copy)
            m_owner.indicators().setCopyImageProgressIndicatorVisibility(true);
        else
            m_owner.indicators().setDeleteImageProgressIndicatorVisibility(true);
        setStatus(ProcessingStatusIdle);
        updateMenuStatus();
    }
    m_owner.procFileIDListMember.clear();
    restoreObservers();
}

// Errors of an earlier batch are dropped from both lists and its dialog is closed before the
// status changes, so the list shown at the end holds this batch's failures.
void MainWindowBatches::beginBatch(int32_t runningStatus) {
    {
        std::lock_guard lock(m_errorLock);
        m_errors.clear();
    }
    m_owner.indicators().errorList().clear();
    m_owner.indicators().closeAttentionDialog();
    setStatus(runningStatus);
    updateMenuStatus();
}

// The common first step of a start. It is refused unless the status is idle, and the one-time list
// is dropped then, or a later start would pick it up in place of the selection.
bool MainWindowBatches::beginStart(std::atomic<bool>& finished) {
    if (status() != ProcessingStatusIdle) {
        m_owner.procFileIDListMember.clear();
        return false;
    }
    // The previous batch ended with the gate in its hold. It is freed here, and condition and flag
    // go back to "running" before a new worker asks for them.
    unlockWithCondition(m_owner.lockCondition.load());
    m_owner.lockCondition.store(1);
    finished.store(false);
    return true;
}

// True after a normal end as well as after Stop, because the worker raises the same flag when its
// loop is done.
bool MainWindowBatches::delegateAlertWindowControllerConfirmConvertCancel() {
    return m_owner.isFinishConvertImage.load();
}

// Pauses the batch. The file in progress is finished; before the next one the worker waits for 0,
// while the gate stands at 1. The batches share one gate, so the argument is not needed.
void MainWindowBatches::delegateAlertWindowControllerConfirmStop(ProgressBatch) {
    m_owner.lockCondition.store(0);
    unlockWithCondition(1);
}

// Ends the pause: the gate opens with the 0 that the paused worker waits for. lockCondition is
// back at 1 first, so the worker frees the gate with 1 after that file and the following waits
// match again.
void MainWindowBatches::delegateAlertWindowControllerContinue(ProgressBatch) {
    m_owner.lockCondition.store(1);
    unlockWithCondition(0);
}

void MainWindowBatches::delegateAlertWindowControllerStop(ProgressBatch batch) {
    switch (batch) {
    case ProgressBatch::Convert:
        // The order matters: the flag is raised before the gate opens, so a worker woken by the 0
        // sees it and leaves its loop instead of taking another file. A file already being
        // converted is still finished.
        m_owner.isFinishConvertImage.store(true);
        m_owner.lockCondition.store(1);
        unlockWithCondition(0);
        setStatus(ProcessingStatusConvertStopped);
        PLR_TRACE_LOG("delegateAlertWindowControllerStopConvert updateMenuStatus");
        updateMenuStatus();
        PLR_TRACE_LOG("delegateAlertWindowControllerStopConvert updateMenuStatus comp");
        return;
    case ProgressBatch::Copy:
        m_owner.isFinishCopyImage.store(true);
        m_owner.lockCondition.store(1);
        unlockWithCondition(0);
        setStatus(ProcessingStatusIdle);
        updateMenuStatus();
        return;
    case ProgressBatch::Delete:
        m_owner.isFinishDelete.store(true);
        m_owner.lockCondition.store(1);
        unlockWithCondition(0);
        // The window closes and the status turns idle in one posted block, unlike the copy case,
        // which sets its status at once.
        postToMain([this] {
            m_owner.indicators().setDeleteImageProgressIndicatorVisibility(true);
            setStatus(ProcessingStatusIdle);
            updateMenuStatus();
        });
        return;
    }
}

void MainWindowBatches::delegateAlertWindowControllerSetPreviewMode(int32_t previewMode) {
    PreferenceController* preferences = ConvertPreferences();
    if (preferences == nullptr)
        return;
    preferences->m_preferenceConfig->PreviewDisplayMode.store(previewMode);
    preferences->saveConfig();
}

// --- Conversion ---------------------------------------------------------------------------------

void MainWindowBatches::delegatePreviewPainConvertImage(const std::string& paneFileID) {
    // Converts the pane's file whatever the strip has selected. If the start is refused, the list
    // is cleared again.
    m_owner.procFileIDListMember = {paneFileID};
    startConvertImage();
}

// Checks and reserves, but converts nothing yet. The status stays idle until the progress window
// reports back through delegateProgressStatusStart, which expects just that for a conversion.
void MainWindowBatches::startConvertImage() {
    PLR_TRACE();
    if (!beginStart(m_owner.isFinishConvertImage))
        return;
    // The list the worker will take: the one-time list of a preview request, else the selection.
    const std::vector<std::string> list = !m_owner.procFileIDListMember.empty()
                                              ? m_owner.procFileIDListMember
                                              : m_owner.getSelectedFileIDList();
    // One supported file is enough to start; the worker's own list leaves out the others.
    if (list.empty() || !m_owner.isContainsSupportOrw(list)) {
        m_owner.procFileIDListMember.clear();
        return;
    }
    // Taken before the window opens. They are given back at the worker's end or when the window's
    // start is refused.
    holdObservers(true, true);
    m_owner.indicators().setProgressIndicatorVisibility(false);
}

// Runs on the main thread and saves what the batch disturbs (split mode, scroll position, scale)
// before the worker shows its first result. The worker's last block puts scale and scroll back.
void MainWindowBatches::convertImage() {
    PLR_TRACE();
    beginBatch(ProcessingStatusConverting);
    IPreviewPainView& preview = m_owner.previewPainView();
    const int32_t splitMode = preview.splitMode();
    if (splitMode == 1 || splitMode == 2) {
        m_owner.beforeSplitMode = splitMode;
        m_owner.previewCommands().savePreviewInfo();
    }
    preview.hideUpdatePreviewButton();
    preview.backupScrollPosition();
    // Kept because each converted file sets the scale value to 0 when it is shown.
    const int32_t savedScale = preview.scaleMode();
    // The order and filter cannot change while the batch runs: the menus are off.
    const int32_t sortOrder = m_owner.sortOrder;
    const uint32_t filterCondition = m_owner.filterCondition;
    startWorker([this, savedScale, sortOrder, filterCondition] {
        convertWorker(savedScale, sortOrder, filterCondition);
    });
}

// Returns the new file's ID, or kNoFile. If the file is no longer registered, failure is not
// written, so the caller must set it beforehand. A result of 0 with an empty ID also counts as
// failed and then carries no reason.
std::string MainWindowBatches::doConvertImage(const std::string& fileID, int64_t* failure) {
    MainController& core = MainController::GetInstance();
    FileController* registry = core.GetFileController();
    PLRFileInfo* info = registry != nullptr ? registry->GetFileInfo(fileID) : nullptr;
    if (info == nullptr)
        return kNoFile;
    // Copied before Release, since info must not be used once its reference is given back.
    const std::string folder = info->m_folder;
    info->Release();
    std::string newFileID;
    const int64_t result = core.SendAndConvertImage(fileID, folder, &newFileID);
    if (failure != nullptr)
        *failure = result;
    if (result != 0 || newFileID.empty())
        return kNoFile;
    return newFileID;
}

int64_t MainWindowBatches::doLoadImageForConvert(const std::string& fileID, int32_t previewIndex) {
    PLR_TRACE();
    return loadConvertedImage(fileID, previewIndex, false);
}

int64_t MainWindowBatches::doLoadThumbnailImage(const std::string& fileID, int32_t previewIndex) {
    PLR_TRACE();
    return loadConvertedImage(fileID, previewIndex, true);
}

// Loads on the worker and shows on the main thread. A result of 0 means that the image was loaded
// and its display posted, not that it is on the screen yet; any other result is the load's
// failure, and the pane keeps its picture.
int64_t MainWindowBatches::loadConvertedImage(const std::string& fileID, int32_t previewIndex,
                                              bool thumbnail) {
    postToMain([this] { m_owner.previewCommands().clearExifInfo(); });
    MainController& core = MainController::GetInstance();
    bool sizeChanged = false;
    const int64_t result = core.LoadImage(fileID, previewIndex, &sizeChanged, kLoadHeifJpeg);
    if (result != 0)
        return result;
    // The reference taken here goes with the posted block, which releases it after the display.
    PLRImageInfo* image = core.GetImageController()->GetSlotImage(previewIndex);
    // Decoded here, on the batch's worker.
    const PreviewPicture picture = thumbnail
                                       ? m_owner.previewCommands().decodeThumbnailPicture(image)
                                       : m_owner.previewCommands().decodePicture(image, fileID, previewIndex);
    postToMain([this, image, sizeChanged, fileID, thumbnail, picture] {
        IPreviewPainView& preview = m_owner.previewPainView();
        if (sizeChanged)
            preview.setScaleValue(0);
        if (image != nullptr) {
            // A pane that gave way to what its file lookup served (the batch's end, say) keeps
            // that, and so does the histogram.
            const int32_t index = preview.activePreviewIndex();
            const bool shown = thumbnail ? preview.setThumbnailImageDataAtIndex(image, index, fileID, picture)
                                         : preview.setImageDataAtIndex(image, index, fileID, picture);
            if (shown)
                m_owner.previewCommands().showHistogramImage(image);
            image->Release();
        }
    });
    return 0;
}

// The worker's body. It takes the file list, converts file by file under the gate, then rebuilds
// the strip and gives back the observers, the display sleep and the preview's scale. Views are
// touched through blocks on the main thread.
void MainWindowBatches::convertWorker(int32_t savedScale, int32_t sortOrder, uint32_t filterCondition) {
    notSleepEnable();
    // The status is checked when the block runs: after an early Stop, the information shown by
    // then is left alone.
    postToMain([this] {
        if (status() == ProcessingStatusConverting)
            m_owner.previewCommands().clearExifInfo();
    });
    PLR_TRACE_LOG("--->convertWorker");
    postToWindow(ProgressBatch::Convert, [](IProgressWindow& window) { window.hideRemainingTime(); });
    RemainingTimeWindow durations;
    std::string lastNewFileID = kNoFile;
    MainController& core = MainController::GetInstance();
    FileController* registry = core.GetFileController();

    // The panes are read on the main thread.
    std::vector<std::string> list;
    size_t listSize = 0;
    // The worker waits here until the main thread has run the block, which is why it can fill
    // local variables by reference.
    m_owner.dispatcherRef().SyncOnMain([&] {
        list = m_owner.selectedSupportOrwFileIDList();
        listSize = list.size();
    });
    // Before the first send, wherever the file stands in the batch: an edit not yet written is
    // stored, or its file is converted as its profile stands (told by the core).
    core.StorePendingChangeBeforeConversion(list);

    int32_t position = 0;
    for (const std::string& fileID : list) {
        // Taken once for each file and held until the file is done, so a pause or stop takes
        // effect between files.
        waitWithCondition(m_owner.lockCondition.load());
        // After a stop during a pause, the gate was opened with 0 and lockCondition is 1. Freeing
        // it with 1 lets the wait after the loop, which asks for 1, go through.
        if (m_owner.isFinishConvertImage.load()) {
            PLR_TRACE_LOG("convertImage loop break.");
            if (m_owner.lockCondition.load() == 1)
                unlockWithCondition(1);
            break;
        }
        // Read after the gate, so time spent paused before this file does not lengthen the
        // estimate.
        const auto t0 = now();
        // The pane that will show this file's result, read on the main thread now; the worker goes
        // on with the send and takes the answer only when it shows the result.
        auto paneIndexAnswer = std::make_shared<std::promise<int32_t>>();
        // The promise is shared with the posted block because the loop may leave this file without
        // reading the answer, and either side can then finish first.
        std::future<int32_t> paneIndexRead = paneIndexAnswer->get_future();
        m_owner.dispatcherRef().PostToMain([this, paneIndexAnswer] {
            paneIndexAnswer->set_value(m_owner.previewPainView().activePreviewIndex());
        });

        PLRFileInfo* info = registry != nullptr ? registry->GetFileInfo(fileID) : nullptr;
        // The list was taken at the start; a file may have left the registry since then. It is
        // skipped without an error entry.
        if (info == nullptr || !m_owner.isContainsSupportOrw({fileID})) {
            if (info != nullptr)
                info->Release();
            if (m_owner.lockCondition.load() == 1)
                unlockWithCondition(1);
            continue;
        }
        PLR_TRACE_LOG("------convert Target FileID %s", fileID.c_str());
        const std::string name = info->m_fileName;
        const std::string folder = info->m_folder;
        info->Release();

        // No estimate is shown until the window of durations is full. The count includes the
        // current file: with 10 files and position 7, the time is that of 3 files.
        if (durations.full()) {
            const double remaining = durations.remaining(static_cast<int32_t>(listSize) - position);
            postToWindow(ProgressBatch::Convert, [remaining](IProgressWindow& window) {
                PLR_TRACE_LOG("setProgressRemainingTime[%lf]", remaining);
                window.setProgressRemainingTime(remaining);
            });
        }
        postToWindow(ProgressBatch::Convert, [name](IProgressWindow& window) {
            PLR_TRACE_LOG("setProgressStatus[%s]", name.c_str());
            window.setProgressStatus(name);
        });

        // Every file is sent (the core leaves a file the camera holds as the current image in
        // place, with the settings being edited) and converted in one step of the core, which no
        // development of another file enters.
        PLR_TRACE_LOG("------>Start doConvertImage %s", fileID.c_str());
        // Stays 0 if doConvertImage returns before the conversion, and 0 is what addError then
        // gets unless the folder check below changes it.
        int64_t failure = 0;
        const std::string newFileID = doConvertImage(fileID, &failure);
        PLR_TRACE_LOG("<------Finish doConvertImage %s, newFileID = %s", fileID.c_str(), newFileID.c_str());
        if (newFileID == kNoFile) {
            // A file left out for its profile, or whose output could not be written, says why; so
            // does one whose folder went while the batch ran.
            std::error_code ignored;
            // A failure with a text of its own keeps it; the folder is looked at just for the
            // others. The error_code form keeps a failing file system from throwing on the worker.
            if (ListedFailureReason(failure).empty() && !std::filesystem::is_directory(folder, ignored))
                failure = MC_ERR_WRITE_FOLDER_GONE;
            addError(name, failure);
        } else {
            lastNewFileID = newFileID;
            const bool several = listSize >= 2;
            postToMain([this, several] {
                IPreviewPainView& preview = m_owner.previewPainView();
                preview.setScaleValue(0);
                // The slots are held before the panes are read: the wait for them may serve the
                // batch's end, which gives the before/after panes back; a file step after that
                // leaves them alone.
                std::optional<ImageController::Hold> held;
                if (ImageController* images = MainController::GetInstance().GetImageController())
                    held.emplace(*images);
                const int32_t split = preview.splitMode();
                // Goes back to the saved split mode when the batch has at least two files and both
                // the present mode and the one noted at the start are 1 or 2. A batch of one file
                // keeps the panes as they are.
                if (several && !m_owner.isNeedChangePreviewImage && (split == 1 || split == 2) &&
                    (m_owner.beforeSplitMode == 1 || m_owner.beforeSplitMode == 2)) {
                    m_owner.isNeedSetBeforeImage = false;
                    preview.setSplitMode(preview.getSaveBeforeSplitMode());
                }
                // Cleared with the first converted file, so it holds the split mode back for that
                // file and not for the later ones.
                m_owner.isNeedChangePreviewImage = false;
            });
            // Asked again for each file, so a mode changed during the batch applies from the next
            // result. 0 loads the full image, 1 the thumbnail, and anything else empties the
            // panes.
            const int32_t displayMode = m_owner.previewDisplayMode();
            const int32_t paneIndex = paneIndexRead.get();
            if (displayMode == 0) {
                doLoadImageForConvert(newFileID, paneIndex);
            } else if (displayMode == 1) {
                doLoadThumbnailImage(newFileID, paneIndex);
            } else {
                postToMain([this] { m_owner.previewPainView().clearAllPreviewImage(); });
            }
            // Failed files add no sample; their often different duration would distort the
            // estimate.
            durations.add(std::chrono::duration<double>(now() - t0).count());
        }
        const int32_t errors = static_cast<int32_t>(errorCount());
        postToWindow(ProgressBatch::Convert, [errors](IProgressWindow& window) {
            window.updateDoneNum();
            window.updateErrorCount(errors);
        });
        ++position;
        // If a pause came during this file, lockCondition is 0 and the gate was already opened
        // with 1. Nothing is freed here then, and the next wait asks for 0 until Continue or Stop.
        if (m_owner.lockCondition.load() == 1)
            unlockWithCondition(1);
    }

    // The end: the gate stays held until the next start resets it.
    m_owner.isFinishConvertImage.store(true);
    waitWithCondition(m_owner.lockCondition.load());
    postToMain([this] {
        PLR_TRACE_LOG("set progress indicator visivility.");
        m_owner.indicators().setProgressIndicatorVisibility(true);
        PLR_TRACE_LOG("set progress indicator visivility completed");
        showErrors(nullptr, "ERROR_ALERT_TITLE_CONVERT_IMAGE_MSG");
    });
    // With no file converted the strip has nothing new to show, so just the menus are refreshed.
    if (lastNewFileID != kNoFile) {
        PLR_TRACE_LOG("load thumbnail data");
        uint64_t number = 0;
        // Built on the worker with the order and filter noted at the start. The number lets
        // showThumbnailList turn the list down if a later one is already shown.
        const ThumbnailDataSource data = m_owner.buildThumbnailList(sortOrder, filterCondition, number);
        PLR_TRACE_LOG("load thumbnail data comp");
        // Synchronous, as data is passed by reference and the steps after it expect the strip and
        // panes to be up to date.
        m_owner.dispatcherRef().SyncOnMain([this, &data, number] {
            PLR_TRACE_LOG("set thumbnail pain data source");
            m_owner.showThumbnailList(data, number, ThumbnailListReason::Update);
            m_owner.previewCommands().setRawSettinrPainButtonState();
            m_owner.previewCommands().updatePreviewImage();
            IPreviewPainView& preview = m_owner.previewPainView();
            const int32_t split = preview.splitMode();
            if (split == 1 || split == 2) {
                ImageController* images = MainController::GetInstance().GetImageController();
                // HeldRef gives the slot's image back at the end of the block; a null image leaves
                // the histogram as it is.
                HeldRef<PLRImageInfo> image(
                    images != nullptr ? images->GetSlotImage(preview.focusPreviewIndex()) : nullptr);
                if (image)
                    m_owner.previewCommands().showHistogramImage(image.get());
            }
        });
        // A restore of the before/after panes develops the after pane; its display and its
        // failure steps come before the status and the scale below.
        m_owner.previewCommands().waitForRestoreDevelopment();
    } else {
        updateMenuStatus();
    }
    // Comes after the strip was rebuilt, so the observers stay paused while the batch's own new
    // files are being listed.
    restoreObservers();
    postToMain([this] { setStatus(ProcessingStatusConvertStopped); });
    PLR_TRACE_LOG("<---convertWorker");
    notSleepDisable();
    // Brings back the scale from before the batch. In split modes 1 and 2 the scroll position
    // saved by convertImage returns as well, and isKeepScaleValue ends up false instead of true.
    postToMain([this, savedScale] {
        IPreviewPainView& preview = m_owner.previewPainView();
        preview.setScaleValue(savedScale);
        m_owner.isKeepScaleValue = true;
        const int32_t split = preview.splitMode();
        if (split == 1 || split == 2) {
            preview.restoreScrollPosition();
            m_owner.isKeepScaleValue = false;
        }
    });
}
