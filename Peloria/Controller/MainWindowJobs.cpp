/*
 * Runs the batch work of the main window: ratings, favourites, copying, pasting and applying
 * profiles, and the re-inspection of files when the camera comes or goes. A batch normally
 * disables the window and pauses the file observer, then startJob hands one of the doBackground
 * bodies to a progress runner. The body works file by file, finishes the progress, releases the
 * holds, has the window enabled again and calls endJob last. m_lock guards the current runner and
 * holds, and m_jobsRunning lets the destructor wait for bodies still running. Views are reached
 * through blocks sent to the main thread.
 */
#include "MainWindowJobs.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>
#include <tuple>

#include "Common/Localizer.h"
#include "Common/MainThreadCheck.h"
#include "ConversionStatusMonitor.h"
#include "DebugLog.h"
#include "Dialogs/DialogService.h"
#include "Dispatcher.h"
#include "FileController.h"
#include "MainController.h"
#include "MainControllerRef.h"
#include "MainWindowController.h"
#include "PLRFileInfo.h"
#include "PathFunctions.h"
#include "Platform/Platform.h"
#include "ProcessingStatus.h"
#include "ThreadObserveCamera.h"
#include "ThreadObserveFile.h"
#include "Views/ThumbnailPain/ThumbnailPainTools.h"

namespace {

// Handed to setProfileValue once a paste has reached the file in the active pane.
constexpr int64_t kCustomSettingsProfile = -200;
// Two files run without a progress window; the third brings one.
constexpr size_t kWindowFromFiles = 3;

// The record's rating fields; the record is packed, so they are copied out.
int64_t RatingOf(const PLRFileInfo* info) {
    return static_cast<int64_t>(info->m_objectInfo.Rating);
}

int64_t OVRatingOf(const PLRFileInfo* info) {
    return static_cast<int64_t>(info->m_objectInfo.OVRating);
}

// A file with Rating -1 and a negative OVRating takes no rating and is passed over by the rating
// jobs. As (Rating, OVRating), (-1, 0) and (0, -1) are accepted and (-1, -1) is not.
bool SupportsRating(const PLRFileInfo* info) {
    return RatingOf(info) != -1 || OVRatingOf(info) >= 0;
}

// The rating a display shows: unrated files show 0 when the maker rated them, else none.
int64_t ShownRating(int64_t rating, int64_t ovRating) {
    // As (rating, ovRating): (3, 0) shows 3, (-1, 2) shows 0 and (-1, -1) shows -1.
    if (rating != -1)
        return rating;
    return ovRating < 0 ? -1 : 0;
}

} // namespace

// Scopes may overlap, so they are counted: the change from 0 to 1 turns the monitoring off, and a
// nested scope only raises the count.
MainWindowJobs::MonitoringOff::MonitoringOff(MainWindowJobs& owner) : m_owner(owner) {
    if (m_owner.m_monitoringOff.fetch_add(1) == 0)
        m_owner.m_host.setFolderMonitoring(false);
}

MainWindowJobs::MonitoringOff::~MonitoringOff() {
    // fetch_sub returns the count before the subtraction, so 1 means that the last scope is ending
    // and the monitoring comes back on.
    if (m_owner.m_monitoringOff.fetch_sub(1) == 1)
        m_owner.m_host.setFolderMonitoring(true);
}

MainWindowJobs::MainWindowJobs(MainWindowController& owner, IDialogService& dialogs, MainWindowJobsHost& host)
    : m_owner(owner), m_dialogs(dialogs), m_host(host), m_core(MainController::GetInstance()) {
    // The status outlives these jobs: its handler reaches them only through the main queue, where
    // they are destroyed too, and only while they live.
    std::shared_ptr<FavoritesWait> wait = m_favoritesWait;
    // Taken as a pointer of its own, so that the idle handler can post without going through this
    // object. Only wait and dispatcher are used before the main-thread block has checked gone.
    Dispatcher* dispatcher = &owner.dispatcherRef();
    m_idleHandler = owner.delegate().processingStatus().addIdleHandler([this, wait, dispatcher] {
        // Taking the flag and clearing it is one atomic step: of the handler and
        // doConvertFavorites, whichever gets it asks the question, so it is not asked twice for
        // one wait.
        if (!wait->waiting.exchange(false))
            return;
        dispatcher->PostToMain([this, wait] {
            if (!wait->gone)
                doConvertFavorites();
        });
    });
}

MainWindowJobs::~MainWindowJobs() {
    // The handler goes first, so that a status change can no longer reach it. gone then turns
    // posted favourites blocks into no-ops, and clearing waiting stops a handler call that has not
    // yet taken the flag.
    m_idleHandler.reset();
    m_favoritesWait->gone = true;
    m_favoritesWait->waiting = false;
    // A running job reaches this object until its end steps; on the main thread the run loop keeps
    // turning meanwhile, so a job that waits for the main thread can end.
    for (int i = 0; i < 6000 && m_jobsRunning.load() > 0; ++i) {
        // Each turn lasts about 10 ms, so 6000 turns make a limit of roughly 60 seconds. After it
        // destruction goes on even if a job is still counted.
        if (Platform::IsMainThread())
            Platform::RunFor(0.01);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The copy is made under the lock and keeps the runner alive for its holder, even after endJob has
// dropped the member.
std::shared_ptr<ProgressGenericMgr> MainWindowJobs::progressMgr() {
    std::lock_guard lock(m_lock);
    return m_progressMgr;
}

std::shared_ptr<MainWindowJobs::Holds> MainWindowJobs::takeHolds(bool holdObserver) {
    auto holds = std::make_shared<Holds>();
    // Without an observer thread both tokens stay empty, and only the folder monitoring is turned
    // off.
    if (ThreadObserveFile* observer = m_core.GetThreadObserveFile()) {
        if (holdObserver)
            holds->observerHold = observer->HoldObserveToken();
        holds->observer = observer->PauseObserveToken();
    }
    holds->monitoring = std::make_unique<MonitoringOff>(*this);
    // The new holds are complete before they replace the stored ones. A set still stored is let go
    // only now, so the monitoring count goes from 2 to 1 and not through 0, which would switch the
    // monitoring on for a moment.
    std::lock_guard lock(m_lock);
    m_jobHolds = holds;
    return holds;
}

void MainWindowJobs::releaseHolds() {
    std::shared_ptr<Holds> holds;
    {
        std::lock_guard lock(m_lock);
        // Taken out under the lock but released after it, so the calls into the observer and the
        // host do not run with m_lock held. A second call finds nothing and returns, as does one
        // for a job that took no holds.
        holds = std::exchange(m_jobHolds, nullptr);
    }
    if (!holds)
        return;
    holds->observerHold.Release();
    holds->observer.Release();
    holds->monitoring.reset();
}

void MainWindowJobs::setStatus(int32_t status) {
    m_owner.delegate().processingStatus().setProcessingStatus(status);
}

// A job that captures locals by reference must be sent with wait set, as it otherwise runs after
// the caller's frame may be gone.
void MainWindowJobs::runOnMain(std::function<void()> job, bool wait) {
    if (wait)
        m_owner.dispatcherRef().SyncOnMain(std::move(job));
    else
        m_owner.dispatcherRef().PostToMain(std::move(job));
}

std::string MainWindowJobs::activePaneFileID() {
    // The panes change on the main thread only; a job asks there.
    std::string fileID;
    // SyncOnMain returns after the block has run, which is why it may write to the local by
    // reference.
    m_owner.dispatcherRef().SyncOnMain([this, &fileID] { fileID = m_owner.activePreviewFileID(); });
    return fileID;
}

// The IDs are asked one at a time, as a single call with the whole list would give one answer for
// all of them. The order of the list is kept.
std::vector<std::string> MainWindowJobs::getSupportOrwList(const std::vector<std::string>& list) {
    std::vector<std::string> result;
    for (const std::string& fileID : list)
        if (m_owner.isContainsSupportOrw({fileID}))
            result.push_back(fileID);
    return result;
}

std::vector<std::string>
MainWindowJobs::selectionOrGiven(const std::optional<std::vector<std::string>>& fileIDs) {
    // A given list is used even when it is empty; only a missing one falls back to the thumbnail
    // selection.
    return fileIDs ? *fileIDs : m_owner.thumbnailPainView().getSelectedFileIDListToCopy();
}

void MainWindowJobs::startJob(const ProgressGenericParam& param, Body body, const char* titleKey) {
    ProgressGenericMgr::Services services;
    services.dialogs = &m_dialogs;
    services.dispatcher = &m_owner.dispatcherRef();
    services.isCameraConnected = [this] { return m_owner.isConnected(); };
    auto runner = std::make_shared<ProgressGenericMgr>(
        param, [this, body](const ProgressGenericParam& job) { (this->*body)(job); }, std::move(services));
    runner->setDelegate(this);
    {
        // The runner is stored before execute, because the job body fetches it through
        // progressMgr() as its first step and uses it without a null check.
        std::lock_guard lock(m_lock);
        m_progressMgr = runner;
    }
    // Raised before the body can run, as the body lowers the count in endJob. Raised later, it
    // could let the destructor see 0 while a job is starting.
    ++m_jobsRunning;
    // The window is opened first and then given its title and button text. Smaller jobs make the
    // same runner calls without it.
    if (param.fileIDList.size() >= kWindowFromFiles) {
        runner->showProgress();
        runner->setProgressWindowTitle(LocaleStringUtil::getResourceStr(titleKey));
        runner->setProgressCancelButtonTitle(LocaleStringUtil::getResourceStr("BUTTON_CANCEL"));
    }
    runner->execute();
}

void MainWindowJobs::endJob(const std::shared_ptr<ProgressGenericMgr>& runner) {
    {
        // A job started after this one's end steps keeps its own runner.
        std::lock_guard lock(m_lock);
        if (m_progressMgr == runner)
            m_progressMgr.reset();
    }
    // The count falls last: the destructor stops waiting when it reaches 0, so nothing after this
    // line may touch the object.
    --m_jobsRunning;
}

// ---- Ratings ----

std::optional<ProgressGenericParam>
MainWindowJobs::beginRatingJob(const std::optional<std::vector<std::string>>& fileIDs) {
    // A request made in another status is dropped, not queued. The status set just below makes a
    // second press during the job end here too.
    if (m_owner.getProcessingStatus() != ProcessingStatusIdle)
        return std::nullopt;
    setStatus(ProcessingStatusRating);
    m_owner.setEnabledMainWindow(false);
    ProgressGenericParam param;
    param.fileIDList = selectionOrGiven(fileIDs);
    // An empty list takes no holds, but the job still runs: its end steps are what reset the
    // status and enable the window. releaseHolds copes with there being none.
    if (!param.fileIDList.empty())
        takeHolds(false);
    param.UIKeys = ProgressGenericUIKeys("MESSAGE_PROGRESS_COUNT_RATING");
    return param;
}

// completeblock is called once for each file that could not be rated, with its result code, and
// not on success. The calls come from the job's body, so a block that touches views has to go to
// the main thread itself.
void MainWindowJobs::doSetRating(const std::optional<std::vector<std::string>>& fileIDs, int64_t rating,
                                 std::function<void(int64_t)> completeblock) {
    PLR_TRACE();
    std::optional<ProgressGenericParam> param = beginRatingJob(fileIDs);
    if (!param)
        return;
    param->rating = rating;
    param->block = std::move(completeblock);
    m_owner.dispatcherRef().PostToBackground([this, param = *param] {
        startJob(param, &MainWindowJobs::doBackgroundSetRating, "MESSAGE_PROGRESS_TITLE_RATING");
    });
}

// Takes the same way as doSetRating, but each file's new rating is worked out from its own record
// in changeRating, so a mixed selection moves by one step each.
void MainWindowJobs::doChangeRating(const std::optional<std::vector<std::string>>& fileIDs, bool increase) {
    PLR_TRACE();
    std::optional<ProgressGenericParam> param = beginRatingJob(fileIDs);
    if (!param)
        return;
    param->Increase = increase;
    m_owner.dispatcherRef().PostToBackground([this, param = *param] {
        startJob(param, &MainWindowJobs::doBackgroundChangeRating, "MESSAGE_PROGRESS_TITLE_RATING");
    });
}

bool MainWindowJobs::followWrittenFile(const std::string& oldFileID, std::string* newFileID) {
    std::string folder, name;
    {
        // The record is held just long enough to copy folder and name. The calls below change or
        // replace the record and work on the copies.
        HeldRef<PLRFileInfo> info(m_owner.fileRegistry().GetFileInfo(oldFileID));
        if (!info)
            return false;
        folder = info->m_folder;
        name = info->m_fileName;
    }
    *newFileID = MakeFileID(folder, name);
    // Returns false here although the record was refreshed: true means that the ID changed. The
    // caller can tell this case from a missing record by newFileID, which stays untouched when
    // there is none.
    if (newFileID->empty() || *newFileID == oldFileID) {
        // Written within the same second at the same size: the ID stays, the record is read again
        // so that its rating is the written one.
        m_core.Inspect(folder, name, 0);
        return false;
    }
    updateFileInfo(oldFileID, *newFileID, false);
    return true;
}

void MainWindowJobs::showWrittenRating(const std::string& fileID) {
    // A file written within the same second at the same size keeps its ID; its record was read
    // again and the panes showing it show the written rating all the same.
    std::string newFileID;
    followWrittenFile(fileID, &newFileID);
    // An empty new ID means that the record was gone or that no ID could be made; the refresh then
    // goes to the old ID.
    ratingDisplayRefresh(newFileID.empty() ? fileID : newFileID);
}

void MainWindowJobs::ratingDisplayRefresh(const std::string& newFileID) {
    runOnMain(
        [this, newFileID] {
            // Looked up when the block runs, not when it was posted, so the panes get the rating
            // the record has by then.
            HeldRef<PLRFileInfo> info(m_owner.fileRegistry().GetFileInfo(newFileID));
            if (!info) {
                PLR_TRACE_LOG("Invalid newFileInfo.");
                return;
            }
            // A file written again within the same second keeps its ID: its cell is drawn again
            // all the same, or it keeps an earlier press's stars.
            m_host.updateThumbnailItem(newFileID);
            // A split view can show the same file twice, so the loop does not stop at the first
            // match.
            for (int32_t pane = 0; pane < m_host.previewPaneCount(); ++pane)
                if (m_host.previewCurrentFileID(pane) == newFileID)
                    m_host.setPreviewRatingState(pane, RatingOf(info.get()), OVRatingOf(info.get()));
        },
        false);
}

void MainWindowJobs::doBackgroundSetRating(const ProgressGenericParam& param) {
    const std::shared_ptr<ProgressGenericMgr> runner = progressMgr();
    int32_t position = 0;
    int32_t failures = 0;
    std::string firstFailed;
    for (const std::string& fileID : param.fileIDList) {
        // Cancelling is looked at between files: those already rated keep their new rating, and
        // the end steps below still run.
        if (runner->checkCancelConfirm())
            break;
        std::string path, name;
        {
            HeldRef<PLRFileInfo> info(m_owner.fileRegistry().GetFileInfo(fileID));
            // Files without a record or without rating support are skipped before the position
            // moves, so they count neither as done nor as failed.
            if (!info || !SupportsRating(info.get()))
                continue;
            path = info->getFilePath();
            name = info->m_fileName;
        }
        runner->updateProgressStatus(position, name, failures);
        PLR_TRACE_LOG("------set rating Target File %s", path.c_str());
        const int64_t result = m_core.SetRating(path, 0, 0, param.rating);
        PLR_TRACE_LOG("<------Finish SetRating %s, lRet = 0x%08x", path.c_str(),
                      static_cast<unsigned>(result));
        if (result == 0) {
            showWrittenRating(fileID);
        } else {
            PLR_TRACE_LOG("SetRating Faild.");
            // Lets the caller put back the stars it showed ahead of the write. Without a block, as
            // in a call that showed nothing early, the failure is only counted.
            if (param.block)
                param.block(result);
            ++failures;
            // A file the library will not rate (a HEIF without a rating packet) is only counted.
            if (IsWriteFailure(result) && firstFailed.empty())
                firstFailed = path;
        }
        // Failed files move the position too. If the first file succeeds, the second fails and the
        // third is unsupported, the fourth is reported with position 2 and one failure.
        ++position;
    }
    runner->finishProgress();
    reportWriteFailure(firstFailed);
    // The holds go before the status changes, so whatever reacts to the new status finds the
    // observer already released by this job.
    releaseHolds();
    setStatus(ProcessingStatusRatingDone);
    runOnMain([this] { m_owner.setEnabledMainWindow(true); }, false);
    endJob(runner);
}

void MainWindowJobs::doBackgroundChangeRating(const ProgressGenericParam& param) {
    const std::shared_ptr<ProgressGenericMgr> runner = progressMgr();
    int32_t position = 0;
    int32_t failures = 0;
    std::string firstFailed;
    for (const std::string& fileID : param.fileIDList) {
        if (runner->checkCancelConfirm())
            break;
        std::string path, name;
        {
            HeldRef<PLRFileInfo> info(m_owner.fileRegistry().GetFileInfo(fileID));
            if (!info || !SupportsRating(info.get()))
                continue;
            path = info->getFilePath();
            name = info->m_fileName;
        }
        runner->updateProgressStatus(position, name, failures);
        PLR_TRACE_LOG("------change rating Target File %s", fileID.c_str());
        const int64_t result = param.Increase ? increaseRating(fileID) : decreaseRating(fileID);
        PLR_TRACE_LOG("<------Finish Change Rating %s", fileID.c_str());
        if (result != 0) {
            ++failures;
            if (IsWriteFailure(result) && firstFailed.empty())
                firstFailed = path;
        }
        // Runs after a failure as well, unlike in doBackgroundSetRating: the record is read again
        // and the display is brought back to what it says.
        showWrittenRating(fileID);
        ++position;
    }
    runner->finishProgress();
    reportWriteFailure(firstFailed);
    releaseHolds();
    setStatus(ProcessingStatusRatingDone);
    runOnMain([this] { m_owner.setEnabledMainWindow(true); }, false);
    endJob(runner);
}

void MainWindowJobs::reportWriteFailure(const std::string& firstFailedPath) {
    // One alert for the job, naming the first file left as it was and why, where a reason is found.
    if (firstFailedPath.empty())
        return;
    // A result of 0 means that no reason was found; the alert then falls back to the general
    // kCameraErrorWrite, which has its own row in the alert table.
    const int64_t refusal = m_core.ImageWriteRefusal(firstFailedPath);
    m_owner.indicators().setCameraError(refusal != 0 ? refusal : kCameraErrorWrite, firstFailedPath);
}

// Moves one file's rating by one step within 0 to 5. A step that would leave the range returns 0
// without writing, so the job counts it as done: 3 goes up to 4, while 5 up and 0 down change
// nothing.
int64_t MainWindowJobs::changeRating(const std::string& fileID, bool increase) {
    std::string path;
    int64_t rating = 0;
    {
        HeldRef<PLRFileInfo> info(m_owner.fileRegistry().GetFileInfo(fileID));
        if (!info)
            return MC_ERR_UNKNOWN_FILEID;
        const int64_t current = RatingOf(info.get());
        if (current == -1) {
            // An unrated file starts at 1 on the first increase, provided that its OVRating is 0
            // or more. A decrease leaves it unrated.
            if (!increase || OVRatingOf(info.get()) < 0)
                return 0;
            rating = 1;
        } else {
            if ((increase && current >= 5) || (!increase && current <= 0))
                return 0;
            rating = increase ? current + 1 : current - 1;
        }
        path = info->getFilePath();
    }
    // A step of its own: inside a job the job's pause keeps the observer paused after it.
    PauseToken pause;
    if (ThreadObserveFile* observer = m_core.GetThreadObserveFile())
        pause = observer->PauseObserveToken();
    // Inside a rating job the count goes from 1 to 2 and back, so the monitoring does not flicker
    // between files.
    MonitoringOff monitoring(*this);
    return m_core.SetRating(path, 0, 1, rating);
}

// Gives the rating shared by the whole selection: {3, 3} gives 3. A mix such as {3, 4}, an unrated
// file or one without a record gives -1, and an empty selection gives -1000, so callers can tell
// the two apart.
int64_t MainWindowJobs::getSelectedThumbnailRating() {
    PLR_TRACE();
    const std::vector<std::string> selected = m_owner.getSelectedFileIDList();
    if (selected.empty())
        return -1000;
    std::optional<int64_t> common;
    for (const std::string& fileID : selected) {
        HeldRef<PLRFileInfo> info(m_owner.fileRegistry().GetFileInfo(fileID));
        if (!info || RatingOf(info.get()) == -1)
            return -1;
        if (common && *common != RatingOf(info.get()))
            return -1;
        common = RatingOf(info.get());
    }
    // Set by now: the selection is not empty, and each turn of the loop either returned or stored
    // a rating.
    return *common;
}

void MainWindowJobs::delegateThumbnailPainSetRating(const std::vector<std::string>& fileIDs, int64_t rating,
                                                    bool clicked) {
    int64_t oldRating = -1, oldOVRating = -1;
    if (!fileIDs.empty()) {
        HeldRef<PLRFileInfo> info(m_owner.fileRegistry().GetFileInfo(fileIDs.front()));
        if (info) {
            // Read before the job starts, as the record will hold the new rating afterwards. The
            // value kept is the one to display, 0 for an unrated file with an OVRating, and not
            // the raw -1.
            oldRating = ShownRating(RatingOf(info.get()), OVRatingOf(info.get()));
            oldOVRating = OVRatingOf(info.get());
        }
    }
    // The pane is fixed now and used again when a write fails, so the stars go back to the pane
    // they were changed in even if another has become active.
    const int32_t activePane = m_owner.activePreviewIndex();
    const std::string first = fileIDs.empty() ? std::string() : fileIDs.front();
    // The preview's stars are those of the file it shows: a star clicked on another file's cell
    // leaves them alone, now and when the write fails.
    const auto showsFirst = [this, first] {
        const std::string shown = m_owner.activePreviewFileID();
        return !shown.empty() && shown == first;
    };
    // The stars change at once, ahead of the write; the block given to doSetRating puts them back
    // if it fails.
    if (clicked && showsFirst())
        m_host.setPreviewRatingState(activePane, rating, 0);
    doSetRating(fileIDs, rating,
                [this, clicked, first, oldRating, oldOVRating, activePane, showsFirst](int64_t) {
                    if (!clicked)
                        return;
                    runOnMain(
                        [this, first, oldRating, oldOVRating, activePane, showsFirst] {
                            // showsFirst is asked again inside the block, as the user may have
                            // moved to another file while the job ran.
                            m_host.updateThumbnailItem(first);
                            if (showsFirst())
                                m_host.setPreviewRatingState(activePane, oldRating, oldOVRating);
                        },
                        false);
                });
}

void MainWindowJobs::delegatePreviewPainSetRating(const std::string& fileID, int64_t rating) {
    int64_t oldRating = -1, oldOVRating = -1;
    {
        HeldRef<PLRFileInfo> info(m_owner.fileRegistry().GetFileInfo(fileID));
        if (info) {
            oldRating = RatingOf(info.get());
            oldOVRating = OVRatingOf(info.get());
            // The record takes the new rating ahead of the write, so that the cell redrawn next
            // can show it. This is why the failure block must restore the record as well as the
            // display.
            info->m_objectInfo.Rating = static_cast<long>(rating);
            m_host.updateThumbnailItem(fileID);
        }
    }
    const int32_t activePane = m_owner.activePreviewIndex();
    doSetRating(std::vector<std::string>{fileID}, rating,
                [this, fileID, oldRating, oldOVRating, activePane](int64_t) {
                    // The record gets back the raw value and the pane the displayed one: for an
                    // old Rating of -1 with an OVRating of 2 the record returns to -1, while the
                    // pane shows 0.
                    if (HeldRef<PLRFileInfo> info(m_owner.fileRegistry().GetFileInfo(fileID)); info)
                        info->m_objectInfo.Rating = static_cast<long>(oldRating);
                    runOnMain(
                        [this, fileID, oldRating, oldOVRating, activePane] {
                            m_host.updateThumbnailItem(fileID);
                            m_host.setPreviewRatingState(activePane, ShownRating(oldRating, oldOVRating),
                                                         oldOVRating);
                        },
                        false);
                });
}

// ---- Favourites ----

void MainWindowJobs::createFavoritesFileIDList(const std::vector<std::string>& list) {
    // Held over the whole loop, so that the list and favoritesFolder change together for anyone
    // else who takes the lock.
    std::lock_guard lock(m_owner.favoritesLock);
    std::vector<std::string>& favorites = m_owner.favoritesfileIDList;
    for (const std::string& fileID : list) {
        HeldRef<PLRFileInfo> info(m_owner.fileRegistry().GetFileInfo(fileID));
        // A HEIF without a rating cannot take one: its rating is written only into a packet it
        // already carries.
        if (!info || RatingOf(info.get()) != -1 || OVRatingOf(info.get()) < 0 || info->isHeifWithoutRating())
            continue;
        // A folder searched twice does not list a file twice. favoritesFolder ends up as the
        // folder of the file added last.
        if (std::find(favorites.begin(), favorites.end(), fileID) == favorites.end()) {
            favorites.push_back(fileID);
            m_owner.favoritesFolder = info->m_folder;
        }
    }
    PLR_TRACE_LOG("created favorites fileIDList[%ld]", static_cast<long>(favorites.size()));
}

// Returns a copy, so the caller can go through it without the lock while the list is changed or
// emptied.
std::vector<std::string> MainWindowJobs::favoritesFileIDs() {
    std::lock_guard lock(m_owner.favoritesLock);
    return m_owner.favoritesfileIDList;
}

// Asks whether the collected files should be rated and starts the job on a yes. Three cases put
// the question off or drop it: no files, a main-thread wait in progress, and a status other than
// idle. The first ends it, the second tries again by timer, and the third leaves the waiting flag
// for the idle handler.
void MainWindowJobs::doConvertFavorites() {
    // The files the question names are the ones rated: the folder tree reaching the folder while
    // the question is open empties the list, and a yes must not then rate nothing.
    const std::vector<std::string> asked = favoritesFileIDs();
    if (asked.empty())
        return;
    // A main-thread wait serves posted work: a question opened there would leave the step that
    // waits (the strip placing its cells) half done until it is answered. It is asked once the
    // wait has returned.
    if (IsServingAWait()) {
        // The timer's context is the application, not this object, so the block can outlive it. It
        // holds its own copy of the wait state and looks at gone before it uses this.
        QTimer::singleShot(kFavoritesRetryMs, QCoreApplication::instance(), [this, wait = m_favoritesWait] {
            if (!wait->gone)
                doConvertFavorites();
        });
        return;
    }
    // A folder searched while the window is busy (a preview developing, a batch, crop mode) is
    // asked about once the status turns idle. The flag goes first, so that a turn between the
    // read and the flag is not missed; whoever takes it back asks.
    m_favoritesWait->waiting = true;
    // If the status is idle but the flag is already down, the idle handler has taken it and posted
    // a call of its own, so this one leaves the question to that call.
    if (m_owner.getProcessingStatus() != ProcessingStatusIdle || !m_favoritesWait->waiting.exchange(false))
        return;
    if (!confirmConvertFavoritesStart()) {
        // A refusal empties the list, so the same files are not asked about again at the next idle
        // turn.
        m_owner.clearFavoritesList();
        return;
    }
    setStatus(ProcessingStatusConvertingFavorites);
    m_owner.setEnabledMainWindow(false);
    ProgressGenericParam param;
    param.fileIDList = asked;
    param.UIKeys = ProgressGenericUIKeys("MESSAGE_PROGRESS_COUNT_FAVORITE_CONVERT");
    m_owner.dispatcherRef().PostToBackground([this, param] {
        startJob(param, &MainWindowJobs::doBackgroundConvertFavorites,
                 "MESSAGE_PROGRESS_TITLE_FAVORITE_CONVERT");
    });
}

// On true the status stays at the confirmation and the holds stay taken: the caller has to start
// the job, whose end releases them. On a refusal both are undone here, while the first check
// returns before either has changed.
bool MainWindowJobs::confirmConvertFavoritesStart() {
    if (m_owner.getProcessingStatus() != ProcessingStatusIdle)
        return false;
    setStatus(ProcessingStatusConfirmFavoritesConvert);
    m_owner.updateMenuStatus();
    takeHolds(false);
    DialogRequest request;
    request.kind = "PLRConfirmWindowController";
    request.windowTitleKey = "MESSAGE_CAPTION_CONVERT_FAVORITE";
    request.messageKey = "MESSAGE_CONFIRM_CONVERT_FAVORITE";
    request.buttonKeys = {"MESSAGE_TITLE_CONVERT_FAVORITE", "BUTTON_CANCEL"};
    PLR_TRACE_LOG("confirmConvertFavoritesStart. show modal confirm window");
    // Only OK goes on: Cancel and a window closed by the window manager (0) do not.
    if (m_dialogs.runDialog(request).result != DialogResultOK) {
        setStatus(ProcessingStatusIdle);
        m_owner.updateMenuStatus();
        releaseHolds();
        PLR_TRACE_LOG("confirmConvertFavoritesStart. convert cancel.");
        return false;
    }
    PLR_TRACE_LOG("confirmConvertFavoritesStart. convert start.");
    return true;
}

void MainWindowJobs::doBackgroundConvertFavorites(const ProgressGenericParam& param) {
    PLR_TRACE_LOG("doBackgroundConvertFavorites START");
    const std::shared_ptr<ProgressGenericMgr> runner = progressMgr();
    int32_t position = 0;
    int32_t failures = 0;
    std::string firstFailed;
    for (const std::string& fileID : param.fileIDList) {
        if (runner->checkCancelConfirm()) {
            PLR_TRACE_LOG("doBackgroundConvertFavorites CANCEL");
            break;
        }
        std::string name;
        // A file without a record or with a first error is counted as failed and moves the
        // position, but does not appear in the progress text.
        const bool usable = readableFile(fileID, name);
        if (!usable) {
            ++failures;
        } else {
            runner->updateProgressStatus(position, name, failures);
            if (const int64_t result = m_core.ConvertFavoritesToRating(fileID, 0, 0); result != 0) {
                ++failures;
                HeldRef<PLRFileInfo> info(m_owner.fileRegistry().GetFileInfo(fileID));
                // The path is looked up only after a failed write, and the first one found is kept
                // for the single alert.
                if (info && IsWriteFailure(result) && firstFailed.empty())
                    firstFailed = info->getFilePath();
            } else {
                showWrittenRating(fileID);
            }
        }
        ++position;
    }
    runner->finishProgress();
    reportWriteFailure(firstFailed);
    // Cleared after a cancel too, so the files not reached are not offered again from this list.
    m_owner.clearFavoritesList();
    endJobEnablingWindow(runner);
}

// Shared end of the favourites and shooting condition jobs: releases the holds at once and posts
// the window's part. The caller must have finished its progress before, and must not use the
// object afterwards, as endJob is the last step.
void MainWindowJobs::endJobEnablingWindow(const std::shared_ptr<ProgressGenericMgr>& runner) {
    releaseHolds();
    runOnMain(
        [this] {
            // These steps belong in one block and in this order: stepJobEnding comes before the
            // status change, and stepEnded after the status and menu are up to date.
            m_owner.setEnabledMainWindow(true);
            m_owner.previewCommands().stepJobEnding();
            setStatus(ProcessingStatusProfileJobDone);
            m_owner.updateMenuStatus();
            m_owner.previewCommands().stepEnded();
        },
        false);
    endJob(runner);
}

// ---- Profiles ----

void MainWindowJobs::doProfileCopy(const std::optional<std::string>& fileID) {
    PLR_TRACE();
    // An empty ID counts as none given. The source is then the first supported file of the
    // selection; a selection without one copies nothing.
    const bool given = fileID && !fileID->empty();
    std::string target;
    if (given) {
        target = *fileID;
    } else {
        for (const std::string& selected : m_owner.thumbnailPainView().getSelectedFileIDListToCopy())
            if (m_owner.availability().isSupportedFile(selected)) {
                target = selected;
                break;
            }
        if (target.empty())
            return;
    }
    // The copy takes the store, which a development holds: it waits for it after the development.
    m_owner.previewCommands().runAfterDevelopments([this, target]() -> std::function<void()> {
        bool storeFailed = false;
        const int64_t result = m_core.CopyAttachedProfile(target, &storeFailed);
        if (result == 0)
            return {};
        // The path is what the alert names. Without a record there is nothing to name, and the
        // failure passes without an alert.
        std::string path;
        if (HeldRef<PLRFileInfo> info(m_owner.fileRegistry().GetFileInfo(target)); info)
            path = info->getFilePath();
        if (path.empty())
            return {};
        // Only the write of the shown file's change reads as "could not be written", with its
        // reason where one is found; a profile that cannot be read, or a camera gone, is told as
        // what it is.
        int64_t code = result;
        if (storeFailed) {
            // ProfileWriteFailure may replace both the code and the path, so that the alert can
            // name the profile and the reason. If the code is still a plain write failure, it is
            // turned into kCameraErrorWrite, which the alert table knows.
            std::tie(code, path) = m_core.ProfileWriteFailure(path, result);
            if (IsWriteFailure(code))
                code = kCameraErrorWrite;
        }
        return [this, code, path] { m_owner.indicators().setCameraError(code, path); };
    });
}

void MainWindowJobs::doProfilePaste(const std::optional<std::string>& fileID) {
    PLR_TRACE();
    m_owner.indicators().warningList().clear();
    m_owner.indicators().errorList().clear();
    // Set even when the list turns out empty: the job runs all the same, and its end moves the
    // status on.
    setStatus(ProcessingStatusProfileJob);
    std::vector<std::string> list;
    const std::vector<std::string> selection = m_owner.thumbnailPainView().getSelectedFileIDListToCopy();
    // Picks the targets in three steps. Waiting single files win; then a given file outside the
    // selection; else the selection. With A and B selected, a call for B pastes to both, and a
    // call for C pastes to C alone.
    if (!m_owner.procFileIDListMember.empty()) {
        // Taken and emptied in one step, so the next paste does not hit the same file again.
        list = std::exchange(m_owner.procFileIDListMember, {});
    } else if (fileID && std::find(selection.begin(), selection.end(), *fileID) == selection.end()) {
        if (!fileID->empty())
            list = {*fileID};
    } else {
        list = selection;
    }
    // With nothing to paste the window stays enabled and no holds are taken; the steps at the
    // job's end do no harm then.
    if (!list.empty()) {
        m_owner.setEnabledMainWindow(false);
        takeHolds(false);
    }
    // A copy asked for just before waits behind a development on the preview executor: the paste
    // starts after it, so it pastes that copy and not the one before.
    m_owner.previewCommands().runAfterDevelopments([this, list]() -> std::function<void()> {
        // Posted on to the background, so the step behind the developments ends at once and does
        // not last as long as the paste. The filter runs there too, after a copy that was waiting.
        m_owner.dispatcherRef().PostToBackground([this, list] {
            ProgressGenericParam param;
            param.fileIDList = getSupportOrwList(list);
            param.UIKeys = ProgressGenericUIKeys("MESSAGE_PROGRESS_COUNT_PROFILE_PASTE");
            startJob(param, &MainWindowJobs::doBackgroundProfilePaste,
                     "MESSAGE_PROGRESS_TITLE_PROFILE_PASTE");
        });
        return {};
    });
}

void MainWindowJobs::delegatePreviewPainProfilePaste(const std::string& paneFileID) {
    // Goes in as a waiting single file, which doProfilePaste prefers, so the pane's file gets the
    // paste whatever is selected.
    m_owner.procFileIDListMember = {paneFileID};
    doProfilePaste(std::nullopt);
}

// Opens the modal window that copies settings to a slot in the camera, either from a file's ID or
// from a stored profile given by name and folder. It checks the connection and the readability of
// the file's profile first, as nothing has been changed yet and it can simply return.
void MainWindowJobs::doCopyToCustomSettings(const std::string& fileID,
                                            const std::optional<std::string>& profileName,
                                            const std::optional<std::string>& profileSavePath) {
    PLR_TRACE();
    if (!m_owner.isConnected()) {
        PLR_TRACE_LOG("Camera disconnected.");
        return;
    }
    // Settings that cannot be read are refused before a slot or a name is asked for.
    std::string unreadable;
    if (HeldRef<PLRFileInfo> info(m_owner.fileRegistry().GetFileInfo(fileID));
        info && info->m_unreadableProfile != 0)
        unreadable = AttachedProfilePath(info->getFilePath());
    if (!unreadable.empty()) {
        m_owner.indicators().setCameraError(MC_ERR_PROFILE_UNREADABLE, unreadable);
        return;
    }
    setStatus(ProcessingStatusCopyToCustomSettings);
    m_owner.updateMenuStatus();
    DialogAnswer answer;
    {
        // The block ends the pause and the monitoring stop when the dialog has closed, before the
        // status turns idle below.
        PauseToken paused;
        if (ThreadObserveFile* observer = m_core.GetThreadObserveFile())
            paused = observer->PauseObserveToken();
        MonitoringOff monitoringOff(*this);
        IThumbnailPainView& thumbnails = m_owner.thumbnailPainView();
        // Remembered before the dialog: the thumbnail progress is hidden while the dialog is open
        // and comes back afterwards only if it was visible before.
        const bool loadProgress = thumbnails.isLoadProgressVisible();
        if (loadProgress)
            thumbnails.showProgressIndicator(true);
        DialogRequest request;
        request.kind = "CopyProfileWindowController";
        request.values["currentFileID"] = fileID;
        if (profileName)
            request.values["profileName"] = *profileName;
        if (profileSavePath)
            request.values["profileSavePath"] = *profileSavePath;
        // runDialog does not return until the dialog is closed. The flag is how
        // closeCopyProfileWindow, called meanwhile, knows that there is a window to close.
        m_copyProfileWindowOpen = true;
        answer = m_dialogs.runDialog(request);
        m_copyProfileWindowOpen = false;
        if (answer.result == DialogResultOK) {
            // The slots' names and tone styles changed in the camera.
            m_owner.dispatcherRef().PostToBackground([this] {
                m_core.EnumCustomSettings();
                // Posted from inside the background job, so the profile panel is redrawn after the
                // slots have been read again and not before.
                m_owner.dispatcherRef().PostToMain([this] { m_host.updateRawProfilePain(); });
            });
        }
        if (loadProgress)
            thumbnails.showProgressIndicator(false);
    }
    setStatus(ProcessingStatusIdle);
    m_owner.updateMenuStatus();
}

void MainWindowJobs::closeCopyProfileWindow() {
    // Without the flag, a call at another time would ask for a dialog that is not open.
    if (m_copyProfileWindowOpen)
        m_dialogs.closeDialog("CopyProfileWindowController");
}

void MainWindowJobs::doProfileRegistere() {
    m_host.onPushSaveCustomProfile();
}

void MainWindowJobs::doUnDoSetting() {
    PLR_TRACE();
    // Shares restoreHistory with doReDoSetting, which passes 1. Only this direction hands over a
    // block, to redraw the cell of the file concerned.
    m_owner.previewCommands().restoreHistory(
        0, [this](const std::string& fileID) { m_host.updateThumbnailItem(fileID); });
}

void MainWindowJobs::doReDoSetting() {
    PLR_TRACE();
    m_owner.previewCommands().restoreHistory(1, {});
}

void MainWindowJobs::delegateRawSettingPainPushUserProfile() {
    doAttachProfileToSupportORW(activePaneFileID());
    m_host.developActivePreview(0);
}

void MainWindowJobs::delegateRawSettingPainPushCameraProfile(int64_t customNo) {
    (void)customNo;
    delegateRawSettingPainPushUserProfile();
}

// Common start of the apply jobs and the shooting condition job. It takes param by value, because
// the shown file and the file list are filled in here before startJob passes it on. Several steps
// wait for the main thread, so the selection and the cleared lists are settled before the first
// file is touched.
void MainWindowJobs::startApplyJob(ProgressGenericParam param, Body body, const char* countKey,
                                   const char* titleKey, bool waitForDisable, bool clearLists) {
    PLR_TRACE();
    if (clearLists)
        runOnMain(
            [this] {
                m_owner.indicators().warningList().clear();
                m_owner.indicators().errorList().clear();
                m_owner.indicators().dropHeldCameraError();
            },
            true);
    // These jobs take the observer's hold token as well as the pause that the other jobs use.
    takeHolds(true);
    runOnMain([this] { m_owner.setEnabledMainWindow(false); }, waitForDisable);
    std::vector<std::string> selection;
    // Sent with wait set, as the block writes into the local selection and into param by
    // reference.
    runOnMain(
        [this, &selection, &param] {
            // A selection kept by takeClickSelection wins over the present one, which may have
            // changed since the click. It is used once: the exchange empties it, so a later job
            // reads the selection afresh.
            if (std::optional<ClickSelection> click = std::exchange(m_clickSelection, std::nullopt)) {
                selection = std::move(click->selection);
                param.shownFileID = std::move(click->editedFileID);
                return;
            }
            selection = m_owner.thumbnailPainView().getSelectedFileIDListToCopy();
            param.shownFileID = m_owner.activePreviewFileID();
        },
        true);
    // Filtered after the main-thread step, so unsupported files count neither in the total nor
    // towards the three that bring up the window.
    param.fileIDList = getSupportOrwList(selection);
    param.UIKeys = ProgressGenericUIKeys(countKey);
    startJob(param, body, titleKey);
}

// The shown file has already been treated by the caller. Its result and failed step travel in
// param, so that runApplyJob can count and report it like the others without applying the profile
// twice.
void MainWindowJobs::delegateRawSettingPainApplyUserProfile(const std::string& folderPath,
                                                            const std::string& profileName,
                                                            int64_t currentResult,
                                                            ApplyStep currentFailedStep) {
    ProgressGenericParam param;
    param.folderPath = folderPath;
    param.profileName = profileName;
    param.currentResult = currentResult;
    param.currentFailedStep = currentFailedStep;
    startApplyJob(param, &MainWindowJobs::doBackgroundApplyUserProfile, "MESSAGE_PROGRESS_COUNT_USERPROFILE",
                  "MESSAGE_PROGRESS_TITLE_USERPROFILE", false, true);
}

// No failed step comes with the request, so it is derived from the code. A failure that is not a
// write gets None and is counted without an alert of its own, unless it is MC_ERR_NOT_HELD, which
// is listed by name.
void MainWindowJobs::delegateRawSettingPainApplyCameraProfile(int64_t customNo, int64_t currentResult) {
    ProgressGenericParam param;
    param.CustomNo = customNo;
    param.currentResult = currentResult;
    // The shown file takes the slot into the camera's settings and stores them as its profile: a
    // file's code there is the store's write.
    param.currentFailedStep = IsWriteFailure(currentResult) ? ApplyStep::TargetWrite : ApplyStep::None;
    startApplyJob(param, &MainWindowJobs::doBackgroundApplyCameraProfile,
                  "MESSAGE_PROGRESS_COUNT_CAMERAPROFILE", "MESSAGE_PROGRESS_TITLE_CAMERAPROFILE", true, true);
}

void MainWindowJobs::delegateRawSettingPainPushShootingCondition() {
    // Sent to the background because startApplyJob waits for main-thread steps. The warning and
    // error lists are not cleared for this job.
    m_owner.dispatcherRef().PostToBackground([this] {
        startApplyJob({}, &MainWindowJobs::doBackgroundReflectShootingCondition,
                      "MESSAGE_PROGRESS_COUNT_SHOTCONDITION", "MESSAGE_PROGRESS_TITLE_SHOTCONDITION", false,
                      false);
    });
}

// Records the edited file and the selection at the moment of the click, for the next startApplyJob
// to use up. A second click before that replaces the first.
void MainWindowJobs::takeClickSelection() {
    RequireMainThread("MainWindowJobs::takeClickSelection");
    m_clickSelection =
        ClickSelection{m_owner.editedFileID(), m_owner.thumbnailPainView().getSelectedFileIDListToCopy()};
}

void MainWindowJobs::delegateRawSettingPainRCNVError(int64_t errcode, const std::string& target) {
    m_owner.indicators().setCameraError(errcode, target);
}

void MainWindowJobs::delegateRawSettingPainCopyToCustomSettings(const std::string& folderPath,
                                                                const std::string& profileName) {
    // Without a profile name the settings come from the file in the active pane. With one, the
    // file ID is left empty and name and folder say what to copy.
    if (profileName.empty())
        doCopyToCustomSettings(activePaneFileID(), std::nullopt, std::nullopt);
    else
        doCopyToCustomSettings(std::string(), profileName, folderPath);
}

void MainWindowJobs::doAttachProfileToSupportORW(const std::string& fileID) {
    {
        HeldRef<PLRFileInfo> info(m_owner.fileRegistry().GetFileInfo(fileID));
        // Other file types and unknown IDs are ignored without a message. The record is let go
        // before the work is queued.
        if (!info || info->m_fileType != PLR_FILE_ORW)
            return;
    }
    // The write takes the store, which a development holds: it waits for it after the development.
    m_owner.previewCommands().runAfterDevelopments([this, fileID]() -> std::function<void()> {
        // A failed attach leaves the cell as it is; only a success hands back a block that redraws
        // it.
        if (m_core.AttachProfile(fileID) != 0)
            return {};
        return [this, fileID] { m_host.updateThumbnailItem(fileID); };
    });
}

// Returns false only when a delete was tried and failed, which the shooting condition job counts.
// A missing record and a file without an attached profile return true, as there is nothing to take
// off.
bool MainWindowJobs::doDeleteAttachedProfileFromSupportORW(const std::string& fileID) {
    bool attached = false;
    bool multiRaw = false;
    {
        HeldRef<PLRFileInfo> info(m_owner.fileRegistry().GetFileInfo(fileID));
        if (!info)
            return true;
        attached = info->m_attachedProfile == 1;
        multiRaw = info->isMultiRawOrw();
    }
    // This waits for the main thread, so the two flags were copied out above and the record is not
    // held during the wait.
    const bool active = fileID == activePaneFileID();
    if (active && !multiRaw && !m_core.IsPreviewType2()) {
        // The settings panel has already put the shown file back to its shooting conditions.
        m_host.updateThumbnailItem(fileID);
        return true;
    }
    if (!attached)
        return true;
    if (m_core.DeleteAttachedProfile(fileID) != 0)
        return false;
    m_host.updateThumbnailItem(fileID);
    return true;
}

// Checks the file, applies the profile and, on success, notes a warning and redraws the cell. A
// file that is no supported ORW gives -1 with the step None, so runApplyJob counts it as failed
// but raises no alert for it.
int64_t MainWindowJobs::doApplyRegisteredProfile(const std::string& folderPath,
                                                 const std::string& profileName, const std::string& fileID,
                                                 ApplyStep& failedStep) {
    failedStep = ApplyStep::None;
    {
        HeldRef<PLRFileInfo> info(m_owner.fileRegistry().GetFileInfo(fileID));
        if (!info || info->m_fileType != PLR_FILE_ORW || info->m_supportCode != 1)
            return -1;
    }
    const int64_t result = m_core.ApplyRegisteredProfile(folderPath, profileName, fileID, &failedStep);
    if (result == 0) {
        // Looks at the record after the apply, as it is the flag left by this change that decides
        // on the warning.
        checkForceChangedparameterExist(fileID);
        m_host.updateThumbnailItem(fileID);
    }
    return result;
}

// The slot counterpart of doApplyRegisteredProfile, with the same checks and the same meaning of
// -1; the source is a slot number in place of a folder and name.
int64_t MainWindowJobs::doApplyCameraProfile(int64_t customNo, const std::string& fileID,
                                             ApplyStep& failedStep) {
    PLR_TRACE();
    failedStep = ApplyStep::None;
    {
        HeldRef<PLRFileInfo> info(m_owner.fileRegistry().GetFileInfo(fileID));
        if (!info || info->m_fileType != PLR_FILE_ORW || info->m_supportCode != 1)
            return -1;
    }
    PLR_TRACE_LOG("------Apply CameraProfile Target FileID %s", fileID.c_str());
    const int64_t result = m_core.ApplyCustomSettings(customNo, fileID, &failedStep);
    if (result == 0) {
        checkForceChangedparameterExist(fileID);
        m_host.updateThumbnailItem(fileID);
    }
    return result;
}

void MainWindowJobs::checkForceChangedparameterExist(const std::string& fileID) {
    HeldRef<PLRFileInfo> info(m_owner.fileRegistry().GetFileInfo(fileID));
    // The name joins the warning list, which runApplyJob shows when the job has ended. A file with
    // the flag at 0 or without a record adds nothing.
    if (info && info->m_rejected != 0)
        m_owner.indicators().warningList().push_back(info->m_fileName);
}

void MainWindowJobs::doBackgroundReflectShootingCondition(const ProgressGenericParam& param) {
    const std::shared_ptr<ProgressGenericMgr> runner = progressMgr();
    int32_t position = 0;
    int32_t failures = 0;
    for (const std::string& fileID : param.fileIDList) {
        // A lost camera ends the loop like a cancel does; files already done stay done. The alert
        // about the camera follows once the progress window is finished.
        if (runner->checkCancelConfirm() || !runner->checkCameraConnected())
            break;
        std::string name;
        // A missing record leaves the name empty, but the file is still handed on and counted.
        if (HeldRef<PLRFileInfo> info(m_owner.fileRegistry().GetFileInfo(fileID)); info)
            name = info->m_fileName;
        runner->updateProgressStatus(position, name, failures);
        if (!doDeleteAttachedProfileFromSupportORW(fileID))
            ++failures;
        ++position;
    }
    runner->finishProgress();
    if (!runner->isCameraConnected())
        runner->showAlertCameraDisconnected();
    if (m_owner.availability().isActiveImagesSupported())
        m_host.developActivePreview(0);
    // The list is copied into the block, which may run after this function and its param are gone.
    runOnMain([this, list = param.fileIDList] { m_owner.previewCommands().markOutdatedPanes(list, false); },
              false);
    endJobEnablingWindow(runner);
}

void MainWindowJobs::doBackgroundApplyUserProfile(const ProgressGenericParam& param) {
    // param is captured by reference, which holds because runApplyJob calls the function only
    // before it returns.
    runApplyJob(param, [this, &param](const std::string& fileID, ApplyStep& failedStep) {
        return doApplyRegisteredProfile(param.folderPath, param.profileName, fileID, failedStep);
    });
}

void MainWindowJobs::doBackgroundApplyCameraProfile(const ProgressGenericParam& param) {
    PLR_TRACE_LOG("do apply CameraProfile start");
    runApplyJob(
        param,
        [this, &param](const std::string& fileID, ApplyStep& failedStep) {
            return doApplyCameraProfile(param.CustomNo, fileID, failedStep);
        },
        "do apply CameraProfile end");
}

// The name is filled in whenever there is a record, even if the result is false because of a first
// error. Without a record it is left as the caller had it.
bool MainWindowJobs::readableFile(const std::string& fileID, std::string& name) {
    HeldRef<PLRFileInfo> info(m_owner.fileRegistry().GetFileInfo(fileID));
    if (info)
        name = info->m_fileName;
    return info && info->m_firstError == 0;
}

// Loop and end steps shared by the user profile and camera profile jobs; apply treats one file and
// reports where it failed. Failures are all counted, but the user gets at most one alert: the list
// of files refused with MC_ERR_NOT_HELD if there are some, else the first failure with a known
// step.
void MainWindowJobs::runApplyJob(
    const ProgressGenericParam& param,
    const std::function<int64_t(const std::string& fileID, ApplyStep& failedStep)>& apply,
    const char* endTrace) {
    const std::shared_ptr<ProgressGenericMgr> runner = progressMgr();
    const std::string& active = param.shownFileID;
    int32_t position = 0;
    int32_t failures = 0;
    // The first failure the job tells, and what it names: the file, or the profile that could not be read.
    std::string firstFailed;
    int64_t firstFailedCode = 0;
    // Files refused as no file's settings were held to make the profile over: all named at the end,
    // in place of the first failure.
    std::string refused;
    for (const std::string& fileID : param.fileIDList) {
        if (runner->checkCancelConfirm() || !runner->checkCameraConnected())
            break;
        std::string name;
        if (HeldRef<PLRFileInfo> info(m_owner.fileRegistry().GetFileInfo(fileID)); info)
            name = info->m_fileName;
        runner->updateProgressStatus(position, name, failures);
        int64_t result;
        ApplyStep failedStep = ApplyStep::None;
        // The shown file was applied before the job started; its result came with the request.
        if (fileID == active) {
            // The shown file misses the warning check and the redraw that the apply functions do
            // for the others, so both are done here.
            checkForceChangedparameterExist(fileID);
            m_host.updateThumbnailItem(fileID);
            result = param.currentResult;
            failedStep = param.currentFailedStep;
        } else {
            result = apply(fileID, failedStep);
        }
        if (result != 0)
            ++failures;
        // The names are joined by line breaks: "a" and "b" give "a\nb", with no break in front of
        // the first.
        if (result == MC_ERR_NOT_HELD)
            refused += (refused.empty() ? "" : "\n") + name;
        // "Could not be written" only for the write of the file's profile; a profile or an image
        // that could not be read is told as what it is; other failures are only counted.
        if (result != 0 && failedStep != ApplyStep::None && firstFailed.empty()) {
            // The source is the same profile for the whole job, so the alert names it and not the
            // file it was meant for.
            if (failedStep == ApplyStep::SourceRead) {
                firstFailed = param.profileName;
            } else if (HeldRef<PLRFileInfo> info(m_owner.fileRegistry().GetFileInfo(fileID)); info) {
                firstFailed = info->getFilePath();
            }
            // If no name was found, firstFailed is still empty: the code alone raises no alert,
            // and a later failure takes its place.
            firstFailedCode = result;
            // A refused write of the file's profile names the profile and says why, where a reason is found.
            if (failedStep == ApplyStep::TargetWrite && !firstFailed.empty()) {
                // The code and the name are replaced together, so the alert's reason belongs to
                // the path it shows. A plain write failure becomes kCameraErrorWrite, as in
                // doProfileCopy.
                std::tie(firstFailedCode, firstFailed) = m_core.ProfileWriteFailure(firstFailed, result);
                if (IsWriteFailure(firstFailedCode))
                    firstFailedCode = kCameraErrorWrite;
            }
        }
        ++position;
    }
    // Overrides a first failure found earlier, so that the refused files are all named in the one
    // alert.
    if (!refused.empty()) {
        firstFailed = refused;
        firstFailedCode = MC_ERR_NOT_HELD;
    }
    if (endTrace != nullptr)
        PLR_TRACE_LOG("%s", endTrace);
    runner->finishProgress();
    if (!runner->isCameraConnected())
        runner->showAlertCameraDisconnected();
    releaseHolds();
    // The block is posted and not waited for, so the failure and the file list are copied into it.
    runOnMain(
        [this, firstFailed, firstFailedCode, list = param.fileIDList] {
            // Panes are marked before the window is enabled, so no input comes between the two.
            m_owner.previewCommands().markOutdatedPanes(list, false);
            m_owner.setEnabledMainWindow(true);
            MainWindowIndicators& indicators = m_owner.indicators();
            if (!indicators.warningList().empty()) {
                // The list would replace the alert: the alert follows when the list closes.
                if (!firstFailed.empty())
                    indicators.holdCameraErrorForList(firstFailedCode, firstFailed);
                indicators.showAttentionDialog("", "WARN_ALERT_TITLE_PROFILE_PASTE_MSG", true, 2);
            } else if (!firstFailed.empty()) {
                indicators.setCameraError(firstFailedCode, firstFailed);
            }
            // These come after the dialogs have been asked for, and stepEnded has to stay last,
            // once the status and the menu are settled.
            m_owner.previewCommands().stepJobEnding();
            setStatus(ProcessingStatusProfileJobDone);
            m_owner.updateMenuStatus();
            m_owner.previewCommands().stepEnded();
        },
        false);
    endJob(runner);
}

void MainWindowJobs::doBackgroundProfilePaste(const ProgressGenericParam& param) {
    PLR_TRACE_LOG("doBackgroundProfilePaste START");
    const std::shared_ptr<ProgressGenericMgr> runner = progressMgr();
    int32_t position = 0;
    int32_t failures = 0;
    bool activePasted = false;
    // Collected locally while the job runs and added to the indicators' lists on the main thread
    // at the end.
    std::vector<std::string> warnings, errors;
    for (const std::string& fileID : param.fileIDList) {
        if (runner->checkCancelConfirm() || !runner->checkCameraConnected())
            break;
        std::string name;
        // An unreadable file is counted but not named in the error list. The position moves here
        // too, as continue skips the increment at the end of the loop.
        const bool usable = readableFile(fileID, name);
        if (!usable) {
            ++failures;
            ++position;
            continue;
        }
        runner->updateProgressStatus(position, name, failures);
        // An undo step for the file whose settings the paste loads into the store.
        m_core.ChangeStoreOf(fileID, [this] { m_core.PushHistory(); });
        const int64_t result = m_core.PasteAttachedProfile(fileID);
        std::string path;
        {
            HeldRef<PLRFileInfo> info(m_owner.fileRegistry().GetFileInfo(fileID));
            // The result decides first: a failed file goes to the errors even if its flag is set,
            // and only a successful one can become a warning. Without a record the failure is
            // counted without a name.
            if (result != 0) {
                if (info) {
                    errors.push_back(info->m_fileName);
                    path = info->getFilePath();
                }
                ++failures;
            } else if (info && info->m_rejected != 0) {
                warnings.push_back(info->m_fileName);
            }
        }
        // A profile that could not be written says why, where the place tells it.
        if (!path.empty()) {
            // A path is set only where the name was pushed just above, so errors.back() is this
            // file's entry. With a reason found, "a" becomes "a (reason)"; otherwise the name
            // stays as it is.
            const std::string reason = ListedFailureReason(m_core.ProfileWriteFailure(path, result).first);
            if (!reason.empty())
                errors.back() += " (" + reason + ")";
        }
        // Asked anew after each success, as the user's active pane may change during the job.
        if (result == 0 && fileID == activePaneFileID())
            activePasted = true;
        ++position;
    }
    runner->finishProgress();
    if (!runner->isCameraConnected())
        runner->showAlertCameraDisconnected();
    releaseHolds();
    // Waited for, as the block reads the local lists and param by reference. It also means that
    // the lists are filled and the window is enabled before the status changes below.
    runOnMain(
        [this, &warnings, &errors, &param] {
            m_owner.previewCommands().markOutdatedPanes(param.fileIDList, false);
            m_owner.setEnabledMainWindow(true);
            std::vector<std::string>& warningList = m_owner.indicators().warningList();
            std::vector<std::string>& errorList = m_owner.indicators().errorList();
            warningList.insert(warningList.end(), warnings.begin(), warnings.end());
            errorList.insert(errorList.end(), errors.begin(), errors.end());
            // The warnings first; closing them shows the failures.
            if (!warningList.empty())
                m_owner.indicators().showAttentionDialog("", "WARN_ALERT_TITLE_PROFILE_PASTE_MSG", true, 1);
            else if (!errorList.empty())
                m_owner.indicators().showAttentionDialog(
                    "", "ERROR_ALERT_MESSAGE_ERROR_FAILED_PASTE_PROFILE_MSG", true, 1);
        },
        true);
    // Goes over the whole list, so failed files and those not reached after a cancel are redrawn
    // as well.
    runOnMain(
        [this, list = param.fileIDList] {
            for (const std::string& fileID : list)
                m_host.updateThumbnailItem(fileID);
        },
        false);
    // The panel's profile value and the picture change only if the paste reached the file shown in
    // the active pane; other files need just their cells.
    if (activePasted) {
        runOnMain([this] { m_host.setProfileValue(kCustomSettingsProfile); }, false);
        m_host.developActivePreview(0);
    }
    setStatus(ProcessingStatusProfileJobDone);
    m_owner.updateMenuStatus();
    endJob(runner);
}

// ---- Camera connection and re-inspection ----

void MainWindowJobs::doCameraConnectedProcess(bool connected) {
    PLR_TRACE();
    // Stays set until finish runs in the completion, also when the inspection is cancelled.
    m_owner.setIsConnectUpdating(true);
    updateWindowTitle(connected);
    if (!m_owner.isFolderSearching())
        m_host.showProgressOnly();
    ConversionStatusMonitor* monitor = ConversionStatusMonitor::GetInstance();
    // Set when the camera goes and taken back only in the completion of a later connect, so the
    // monitor stays busy for the whole time without a camera.
    if (!connected && monitor != nullptr)
        monitor->SetBusy(true);
    // Interrupts a re-inspection still running from the previous event; never below 0.
    m_core.CancelUpdate();
    // Captured by value in both completions, as it is called after the local has served its
    // purpose here. The progress is left up if a folder search is running, since that search still
    // needs it.
    const auto finish = [this] {
        m_owner.setIsConnectUpdating(false);
        if (!m_owner.isFolderSearching())
            m_host.hideProgressOnly();
    };
    if (connected) {
        updateFileInfo(false, [this, finish](int64_t result) {
            // A cancelled run skips the refresh, as the event that interrupted it brings its own,
            // but still falls through to finish and the busy reset.
            if (result != MC_ERR_UPDATE_CANCELLED) {
                m_owner.thumbnailListCommands().updateThumbnailPainOnlySupportButtonEnable(true);
                PLR_TRACE_LOG("update thumbnail pain.");
                // The order counts: the list is brought up to date and the old picture and
                // settings cleared before the preview and the edited file are shown again.
                runOnMain(
                    [this] {
                        m_owner.notifyHost()->updateDisplayThumbnailPain();
                        m_host.clearPreviewImageAndRAWSettings();
                        m_owner.previewCommands().setRawSettinrPainButtonState();
                        m_owner.previewCommands().updatePreviewImage();
                        m_owner.previewCommands().showEditedFile();
                    },
                    false);
                m_host.updateRawProfilePain();
                m_owner.updateMenuStatus();
            }
            finish();
            if (ConversionStatusMonitor* busy = ConversionStatusMonitor::GetInstance())
                busy->SetBusy(false);
        });
        return;
    }
    updateFileInfo(true, [this, finish](int64_t result) {
        m_host.closeSettingAlertWindow();
        // Read before the filter is made to show unsupported files, which the list then needs.
        const bool unsupportedHidden = (m_owner.filterCondition & kFilterKindUnsupported) == 0;
        m_owner.thumbnailListCommands().updateThumbnailPainOnlySupportButtonEnable(false);
        if (result != MC_ERR_UPDATE_CANCELLED) {
            // The list is rebuilt here only if unsupported files were hidden until now; otherwise
            // they are already in it and the display update below is enough.
            if (unsupportedHidden)
                m_owner.notifyHost()->updateThumbnailPain(false);
            runOnMain(
                [this] {
                    m_owner.notifyHost()->updateDisplayThumbnailPain();
                    m_host.clearPreviewImageAndRAWSettings();
                    m_owner.previewCommands().setRawSettinrPainButtonState();
                    m_owner.previewCommands().updatePreviewImage();
                },
                false);
            m_host.updateBAButtonState(false);
            m_host.updateRawProfilePain();
            m_owner.updateMenuStatus();
        }
        finish();
    });
}

void MainWindowJobs::updateFileInfo(bool cameraLost, const std::function<void(int64_t)>& completeblock) {
    // Lets one inspection run at a time: a second caller waits until the first unlocks with
    // condition 0. The event handler cancels the running one beforehand, which keeps this wait
    // short.
    m_owner.lockUpdateInfo.LockWhenCondition(0);
    int64_t result = 0;
    {
        PLR_TRACE_TEXT("-[MainWindowController updateFileInfo:completeblock:]");
        // A pause of its own: a job's pause keeps the observer paused after this run ends.
        PauseToken pause;
        if (ThreadObserveFile* observer = m_core.GetThreadObserveFile())
            pause = observer->PauseObserveToken();
        // Cleared before the files are looked at, so the visible items below are inspected with
        // the flags already reset.
        if (cameraLost)
            m_core.ClearAllRejectedFlags();
        // The visible cells are asked for on the main thread and inspected in a background job of
        // their own, beside the full run of UpdateFileInfo, so that they need not wait for it to
        // reach them.
        runOnMain(
            [this] {
                PLR_TRACE_LOG("Update visible thumbnail item.");
                const std::vector<std::string> visible = m_host.visibleThumbnailFileIDs();
                if (visible.empty())
                    return;
                m_owner.dispatcherRef().PostToBackground([this, visible] {
                    for (const std::string& fileID : visible) {
                        std::string folder, name;
                        uint8_t rejected = 0;
                        {
                            // The values are copied and the record is let go before Inspect, which
                            // works on the same file's record.
                            HeldRef<PLRFileInfo> info(m_owner.fileRegistry().GetFileInfo(fileID));
                            if (!info)
                                continue;
                            folder = info->m_folder;
                            name = info->m_fileName;
                            rejected = info->m_rejected;
                        }
                        // Only a successful inspection redraws the cell; a file that fails keeps
                        // its present look.
                        if (m_core.Inspect(folder, name, rejected) == 0)
                            runOnMain([this, fileID] { m_host.updateItemState(fileID); }, false);
                    }
                });
            },
            false);
        PLR_TRACE_LOG("Update visible thumbnail item. END");
        result = m_core.UpdateFileInfo();
        pause.Release();
        PLR_TRACE_LOG("updateFileInfo END");
    }
    m_owner.lockUpdateInfo.UnlockWithCondition(0);
    // Called after the lock is free, so a completion that leads to another inspection does not
    // block itself.
    if (completeblock)
        completeblock(result);
}

// Moves everything that refers to a file from its old ID to the new one: the core first, then
// previews and selection on the main thread, then the remaining tables. redraw tells a file
// changed from outside, whose pictures are outdated, from one this program has just written.
void MainWindowJobs::updateFileInfo(const std::string& oldFileID, const std::string& newFileID, bool redraw) {
    m_core.ChangeFileID(oldFileID, newFileID);
    bool wasFirst = false;
    runOnMain(
        [&] {
            // Read and set back under the lock that the background writers of the selection hold.
            std::lock_guard lock(m_owner.objectLock());
            m_owner.previewCommands().fileRenamed(oldFileID, newFileID);
            // Changed outside: every pane's picture is of the file as it was.
            if (redraw)
                m_owner.previewCommands().markOutdatedPanes({newFileID}, true);
            std::vector<std::string> selected = m_owner.getSelectedFileIDList();
            // This return leaves the block only; the steps after it still run for a file outside
            // the selection.
            if (selected.empty())
                return;
            wasFirst = selected.front() == oldFileID;
            const auto found = std::find(selected.begin(), selected.end(), oldFileID);
            if (found == selected.end())
                return;
            *found = newFileID;
            // The ID is replaced in place, so the order stays: {A, B, C} with B renamed to D
            // becomes {A, D, C}. The view and selectedThumbnailList are both set, or they would
            // disagree about the selection.
            m_owner.thumbnailPainView().setSelectedFileIDList(selected);
            m_owner.selectedThumbnailList.setList(selected);
        },
        true);
    m_owner.dicStandAlone.rename(oldFileID, newFileID);
    m_host.thumbnailUpdateFileInfo(oldFileID, newFileID, redraw);
    if (!redraw) {
        // The edited file renamed: the panel and the information pane follow it; another file's
        // new ID leaves them.
        runOnMain(
            [this, newFileID] {
                if (m_owner.previewCommands().editedFileID() != newFileID)
                    return;
                m_owner.previewCommands().showEditedFile();
                m_host.viewExifInfo(newFileID);
            },
            false);
        return;
    }
    // Set by the block above, which was waited for. Only the first file of the selection brings a
    // new preview; other changed files had their panes marked and their cells updated.
    if (wasFirst) {
        runOnMain(
            [this, newFileID] {
                {
                    HeldRef<PLRFileInfo> info(m_owner.fileRegistry().GetFileInfo(newFileID));
                    // The refresh flag is raised for a supported ORW file and must be set before
                    // updatePreviewImage is called.
                    if (info && info->m_fileType == PLR_FILE_ORW && info->m_supportCode == 1)
                        m_owner.isThumbnailRefresh.store(true);
                }
                m_owner.previewCommands().updatePreviewImage();
            },
            true);
    }
}

void MainWindowJobs::updateWindowTitle(bool connected) {
    if (!Platform::IsMainThread()) {
        // Off the main thread the call posts itself there and returns, so the title may change a
        // little later.
        runOnMain([this, connected] { updateWindowTitle(connected); }, false);
        return;
    }
    const std::string name = m_host.titleCameraName();
    // An empty name is set both when the camera is gone and when it is connected but has no name
    // to show.
    m_host.setConnectedCameraName(connected && !name.empty() ? name : std::string());
}
