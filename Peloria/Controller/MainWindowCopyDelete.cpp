// The copy and delete batches: copies with their profiles into a chosen folder, and files moved
// to the Trash after a confirmation and, for each ORW, a question of its own.
#include "MainWindowBatches.h"

#include <cmath>
#include <filesystem>

#include "ActiveImageRecollection.h"
#include "Common/Localizer.h"
#include "DebugLog.h"
#include "Dialogs/ImageDeleteORWConfirmWindowController.h"
#include "Dispatcher.h"
#include "FileController.h"
#include "MainController.h"
#include "MainWindowController.h"
#include "PLRFileInfo.h"
#include "PathFunctions.h"
#include "Platform/Platform.h"
#include "PreferenceController.h"
#include "ProcessingStatus.h"
#include "ThreadObserveFile.h"

namespace {

// Plain copy of what a batch needs from a registry record. The workers use these strings and the
// type after the record is released, so a later change in the registry or the selection doesn't
// reach a running batch.
struct BatchFile {
    std::string name;
    std::string path;
    std::string folder;
    int32_t type = 0;
};

// The registered files of the list, in list order; unknown IDs are left out.
std::vector<BatchFile> FilesOf(const std::vector<std::string>& fileIDs) {
    std::vector<BatchFile> files;
    FileController* registry = MainController::GetInstance().GetFileController();
    if (registry == nullptr)
        return files;
    for (const std::string& fileID : fileIDs) {
        // A record that is found is held until Release, so the fields are copied out before that
        // call. The null test comes first because an unknown ID has nothing to release.
        PLRFileInfo* info = registry->GetFileInfo(fileID);
        if (info == nullptr)
            continue;
        files.push_back({info->m_fileName, info->getFilePath(), info->m_folder, info->m_fileType});
        info->Release();
    }
    return files;
}

// The error_code overload makes a failed lookup, such as a folder that cannot be read, count as
// not there instead of throwing. An empty path is answered without touching the disk.
bool Exists(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::exists(path, error);
}

} // namespace

// --- Copy ---------------------------------------------------------------------------------------

bool MainWindowBatches::hasFilesToProcess() const {
    return !m_owner.procFileIDListMember.empty() || !m_owner.getSelectedFileIDList().empty();
}

// The pane's file goes into the explicit list, which hasFilesToProcess accepts even when nothing
// is selected in the thumbnails.
void MainWindowBatches::delegatePreviewPainSaveCopyImage(const std::string& paneFileID) {
    m_owner.procFileIDListMember = {paneFileID};
    startSaveCopyImage();
}

void MainWindowBatches::startSaveCopyImage() {
    PLR_TRACE();
    // beginStart runs first and gets the same flag the copy worker tests before each file. If it
    // refuses, the list isn't looked at and no dialog opens.
    if (!beginStart(m_owner.isFinishCopyImage) || !hasFilesToProcess())
        return;
    selectFolderForSaveCopyImage();
}

void MainWindowBatches::selectFolderForSaveCopyImage() {
    setStatus(ProcessingStatusSelectingFolder);
    updateMenuStatus();
    // The remembered folder may have been removed or never set, so the dialog then starts from the
    // Pictures folder.
    if (!Exists(m_owner.copyFolderPathMember))
        m_owner.copyFolderPathMember = Platform::PicturesFolder();
    PathRequest request;
    request.titleKey = "TITLE_SELECT_IMAGE_COPY_FOLDER";
    request.promptKey = "SELECT_IMAGE_SAVE_FOLDER";
    request.directory = m_owner.copyFolderPathMember;
    const std::optional<std::string> folder = m_dialogs.chooseFolder(request);
    // A cancelled dialog leaves the remembered folder and the preferences as they were, apart from
    // the fallback above. The list is cleared so that a later start from the selection doesn't
    // pick up this pane's file. Observers are not held yet, so there is nothing to restore.
    if (!folder) {
        setStatus(ProcessingStatusIdle);
        updateMenuStatus();
        m_owner.procFileIDListMember.clear();
        return;
    }
    m_owner.copyFolderPathMember = *folder;
    // The chosen folder is saved before any copying, so it is remembered even if the batch is
    // stopped or fails.
    if (PreferenceController* preferences = MainController::GetInstance().GetPreferenceController()) {
        preferences->m_preferenceConfig->CopyImageFolderPath.Set(*folder);
        preferences->saveConfig();
    }
    // Copies are found by the observer once it resumes, not while they are half written.
    holdObservers(false, false);
    m_owner.indicators().setCopyImageProgressIndicatorVisibility(false);
}

void MainWindowBatches::saveCopyImage() {
    PLR_TRACE();
    beginBatch(ProcessingStatusSavingCopies);
    // Decided once, before the worker starts. It governs both the progress messages and the
    // ending: with a window the indicator call is made, without one the main window is enabled
    // again.
    const bool withWindow = progressWindow(ProgressBatch::Copy) != nullptr;
    const std::vector<BatchFile> files = FilesOf(takeSourceList());
    // The worker captures this copy, so all files of one batch go to the same folder even if the
    // member changes meanwhile.
    const std::string destination = m_owner.copyFolderPathMember;
    startWorker([this, withWindow, files, destination] {
        // Paired with notSleepDisable at the end of the worker. A stop leaves the loop with break,
        // not return, so the closing steps still run.
        notSleepEnable();
        PLR_TRACE_LOG("--->copyWorker");
        MainController& core = MainController::GetInstance();
        for (const BatchFile& file : files) {
            // The condition is read anew for each file, and the stop flag is tested after the
            // wait. A stop requested while the worker waits therefore takes effect before the next
            // copy begins; copies already made stay.
            waitWithCondition(m_owner.lockCondition.load());
            if (m_owner.isFinishCopyImage.load())
                break;
            PLR_TRACE_LOG("------copy Target File %s", file.name.c_str());
            if (withWindow)
                postToWindow(ProgressBatch::Copy,
                             [name = file.name](IProgressWindow& window) { window.setProgressStatus(name); });
            PLR_TRACE_LOG("------>Start CopyImage %s", file.name.c_str());
            std::string written;
            int64_t result = 0;
            {
                // The lock covers the copy alone and is released before the waits and messages.
                // doRefreshThumbnail holds the same lock while it empties and rebuilds the list,
                // so the two cannot overlap.
                std::lock_guard lock(m_owner.lockThumbnailPain());
                result = core.CopyImage(file.path, destination, 1, written);
            }
            PLR_TRACE_LOG("<------Finish CopyImage %s, lRet = 0x%08llx, output = %s", file.name.c_str(),
                          static_cast<unsigned long long>(result), written.c_str());
            if (m_owner.lockCondition.load() == 1)
                unlockWithCondition(1);
            waitWithCondition(m_owner.lockCondition.load());
            // This result is listed under the profile's file name with a text, because the image
            // itself arrived. Other non-zero results are listed under the image's name with their
            // code.
            if (result == RCNV_ERR_PROFILE) {
                // The image was copied; its profile, which cannot be read, was not.
                addError(std::filesystem::path(AttachedProfilePath(file.path)).filename().string() + " (" +
                         LocaleStringUtil::getResourceStr("ERROR_LIST_PROFILE_NOT_COPIED") + ")");
            } else if (result != 0) {
                addError(file.name, result);
            }
            if (result != 0) {
                // Read after addError so that it includes this file, and captured by value so that
                // the message shows the count as it stood here, even if more errors follow before
                // it runs.
                const int32_t errors = static_cast<int32_t>(errorCount());
                if (withWindow)
                    postToWindow(ProgressBatch::Copy,
                                 [errors](IProgressWindow& window) { window.updateErrorCount(errors); });
            }
            // Failed files count as done too: a batch of five with two failures that runs to its
            // end sends five of these and two error updates.
            if (withWindow)
                postToWindow(ProgressBatch::Copy, [](IProgressWindow& window) { window.updateDoneNum(); });
            if (m_owner.lockCondition.load() == 1)
                unlockWithCondition(1);
        }
        postToMain([this, withWindow] {
            if (withWindow)
                m_owner.indicators().setCopyImageProgressIndicatorVisibility(true);
            else
                m_owner.setEnabledMainWindow(true);
            showErrors("IMAGE_COPY_ERROR_1", "IMAGE_COPY_ERROR");
        });
        setStatus(ProcessingStatusIdle);
        updateMenuStatus();
        // Releases the hold taken in selectFolderForSaveCopyImage. It comes after the loop, when
        // no further copy will be written.
        restoreObservers();
        PLR_TRACE_LOG("<---copyWorker");
        notSleepDisable();
    });
}

// --- Delete -------------------------------------------------------------------------------------

void MainWindowBatches::delegatePreviewPainDeleteImage(const std::string& paneFileID) {
    m_owner.procFileIDListMember = {paneFileID};
    startDeleteImage();
}

void MainWindowBatches::startDeleteImage() {
    PLR_TRACE();
    if (!beginStart(m_owner.isFinishDelete))
        return;
    // The answer word outlives a batch, so it is cleared here. Otherwise an earlier "apply to
    // following" answer would decide the ORW files of this batch without a question.
    m_owner.m_ApplyContinue = 0;
    if (!hasFilesToProcess())
        return;
    // Observers are held before the question, unlike in the copy batch, where the folder is chosen
    // first. A refusal must therefore restore them as well as clear the list.
    holdObservers(false, true);
    if (!confirmDeletionStart()) {
        restoreObservers();
        m_owner.procFileIDListMember.clear();
        return;
    }
    m_owner.indicators().setDeleteImageProgressIndicatorVisibility(false);
}

bool MainWindowBatches::confirmDeletionStart() {
    setStatus(ProcessingStatusConfirmingDelete);
    updateMenuStatus();
    // An explicit list comes from the preview pane and counts as one file, whatever is selected.
    // With no explicit list, a selection of three gives 3 and the plural message.
    const size_t count = !m_owner.procFileIDListMember.empty() ? 1 : m_owner.getSelectedFileIDList().size();
    DialogRequest request;
    request.kind = "PLRAlertWindowController";
    request.windowTitleKey = "TITLE_IMAGE_DELETE";
    request.messageKey = count < 2 ? "IMAGE_DELETE_MSG_1" : "IMAGE_DELETE_MSG";
    request.values = {{"hideCancel", "0"}, {"widthFactor", "1.5"}};
    // Only OK confirms; Cancel and a close by the window manager keep the files.
    if (m_dialogs.runDialog(request).result != DialogResultOK) {
        // Only the status and menus are put back here; startDeleteImage undoes the observer hold
        // and clears the list.
        setStatus(ProcessingStatusIdle);
        updateMenuStatus();
        return false;
    }
    return true;
}

ScreenPoint MainWindowBatches::deleteQuestionOrigin(const ScreenRect& progressFrame) {
    // The float constant is widened, so the factor is slightly above 0.2. For a frame at x 100, y
    // 400 with width 500 and height 200, the origin is about (200, 300); the caller rounds it to
    // whole numbers.
    const double factor = static_cast<double>(0.2f);
    return {progressFrame.x + factor * progressFrame.width, progressFrame.y - 0.5 * progressFrame.height};
}

void MainWindowBatches::deleteImage() {
    PLR_TRACE();
    beginBatch(ProcessingStatusDeleting);
    const std::vector<BatchFile> files = FilesOf(takeSourceList());
    // The files are resolved before the worker starts. Inside it, window updates and questions go
    // through SyncOnMain, which blocks the worker, so the file can be captured by reference.
    startWorker([this, files] {
        notSleepEnable();
        PLR_TRACE_LOG("--->deleteWorker");
        MainController& core = MainController::GetInstance();
        Dispatcher& dispatcher = m_owner.dispatcherRef();
        int32_t skipCount = 0;
        for (const BatchFile& file : files) {
            waitWithCondition(m_owner.lockCondition.load());
            if (m_owner.isFinishDelete.load())
                break;
            PLR_TRACE_LOG("------delete Target File %s", file.name.c_str());
            dispatcher.SyncOnMain([this, &file] {
                // The window is looked up on the main thread for each update, so one that is gone
                // simply gets no message.
                if (IProgressWindow* window = progressWindow(ProgressBatch::Delete))
                    window->setProgressStatus(file.name);
            });
            bool skipped = false;
            // Skip is honoured for ORW files alone. With a.orw answered "skip, apply to
            // following", then b.jpg and c.orw, b still goes to DeleteImage while c is skipped
            // without a question.
            if (file.type == PLR_FILE_ORW) {
                // Without the "following" bit, the word holds just the last answer and the next
                // ORW asks again, overwriting it.
                if ((m_owner.m_ApplyContinue & ApplyContinueToFollowing) == 0) {
                    // Asked on the main thread; this worker waits for the answer.
                    dispatcher.SyncOnMain([this, &file] {
                        IProgressWindow* window = progressWindow(ProgressBatch::Delete);
                        const ScreenPoint origin =
                            deleteQuestionOrigin(window != nullptr ? window->frame() : ScreenRect{});
                        DialogRequest request;
                        request.kind = kDeleteQuestionKind;
                        request.texts = {file.name};
                        request.values = {{"originX", std::to_string(std::lround(origin.x))},
                                          {"originY", std::to_string(std::lround(origin.y))}};
                        const DialogAnswer answer = m_dialogs.runDialog(request);
                        const auto flags = answer.values.find("flags");
                        // No answer word: the question was closed, which counts as Skip.
                        uint64_t word = ApplyContinueSkip;
                        if (flags != answer.values.end()) {
                            // stoull throws on text without a leading number or on a value too
                            // large. The word then keeps its Skip default, so an unreadable answer
                            // never leads to a deletion.
                            try {
                                word = std::stoull(flags->second);
                            } catch (const std::exception&) {
                            }
                        }
                        // Stored on the owner because the tests below and the later files read it.
                        // The worker is blocked until this closure returns, so it sees the new
                        // word.
                        m_owner.m_ApplyContinue = word;
                        if ((word & ApplyContinueCancel) != 0)
                            delegateAlertWindowControllerStop(ProgressBatch::Delete);
                    });
                }
                // Tested before Cancel: a word with both bits counts this file as skipped and
                // doesn't reach the break below.
                if ((m_owner.m_ApplyContinue & ApplyContinueSkip) != 0) {
                    ++skipCount;
                    dispatcher.SyncOnMain([this, skipCount] {
                        if (IProgressWindow* window = progressWindow(ProgressBatch::Delete))
                            window->updateSkipCount(skipCount);
                    });
                    skipped = true;
                }
            }
            if (!skipped) {
                // Leaves before this file is touched and before its done count. Files handled
                // earlier stay deleted.
                if ((m_owner.m_ApplyContinue & ApplyContinueCancel) != 0) {
                    PLR_TRACE_LOG("Cancel DeleteImage %s", file.name.c_str());
                    break;
                }
                PLR_TRACE_LOG("------>Start DeleteImage %s", file.name.c_str());
                const int64_t result = core.DeleteImage(file.path, 0, 0);
                // The listed code comes from ImageWriteRefusal, asked about the path after the
                // failure; the raw result of DeleteImage goes to the trace alone.
                if (result != 0)
                    addError(file.name, core.ImageWriteRefusal(file.path));
                // An empty name is stored for the file's folder. doRefreshThumbnail treats an
                // empty active image as nothing to restore.
                if (ActiveImageRecollection* recollection = ActiveImageRecollection::GetInstance())
                    recollection->SetActiveImage(file.folder + "/", "");
                PLR_TRACE_LOG("<------Finish DeleteImage %s, lRet = 0x%08llx", file.name.c_str(),
                              static_cast<unsigned long long>(result));
            }
            if (m_owner.lockCondition.load() == 1)
                unlockWithCondition(1);
            waitWithCondition(m_owner.lockCondition.load());
            // Skipped and failed files advance the done number as well, so four files with one
            // skipped give four steps and a skip count of 1.
            dispatcher.SyncOnMain([this] {
                if (IProgressWindow* window = progressWindow(ProgressBatch::Delete))
                    window->updateDoneNum();
            });
            if (m_owner.lockCondition.load() == 1)
                unlockWithCondition(1);
        }
        postToMain([this] {
            m_owner.indicators().setDeleteImageProgressIndicatorVisibility(true);
            showErrors(nullptr, "ERROR_ALERT_MESSAGE_ERROR_FILE_DELETE_MSG");
        });
        setStatus(ProcessingStatusIdle);
        updateMenuStatus();
        PLR_TRACE_LOG("<---deleteWorker");
        // Matches the hold in startDeleteImage and is reached after a stop or Cancel too, since
        // both only break out of the loop.
        restoreObservers();
        notSleepDisable();
    });
}

// --- Refresh and the nearest ORW ----------------------------------------------------------------

std::optional<std::string>
NextSelectNearyORW(uint32_t filterCondition, const std::vector<std::string>& selection,
                   const std::vector<std::string>& displayList,
                   const std::function<std::optional<bool>(const std::string&)>& isOrw) {
    // Returns the ORW closest before the first selected file in display order, or else the first
    // one after it. Bit 0x1 of the filter or an empty selection gives no result.
    if ((filterCondition & 0x1) != 0 || selection.empty())
        return std::nullopt;
    // A selection that already contains an ORW needs no neighbour. An ID the callback cannot
    // resolve counts as not being one.
    for (const std::string& fileID : selection)
        if (isOrw(fileID).value_or(false))
            return std::nullopt;
    const std::string& reference = selection.front();
    // Overwritten at each ORW met before the reference, so it ends as the nearest one. For A.orw,
    // B.jpg, C.orw, D.jpg, E.orw with D selected, it goes from A to C.
    std::optional<std::string> before;
    bool passed = false;
    for (const std::string& fileID : displayList) {
        if (fileID == reference) {
            passed = true;
            continue;
        }
        const std::optional<bool> orw = isOrw(fileID);
        if (!orw || !*orw)
            continue;
        if (!passed) {
            before = fileID;
            continue;
        }
        // Reached at the first ORW after the reference. An earlier one wins whatever the distance:
        // the example above returns C, and E would be returned only if neither A nor C were
        // listed.
        return before ? before : fileID;
    }
    // No ORW follows the reference, so the preceding one, if there is one, is the answer. If the
    // reference is not displayed at all, this is the last ORW in the list.
    return before;
}

std::optional<std::string> MainWindowBatches::getNextSelectNearyORW() {
    FileController* registry = MainController::GetInstance().GetFileController();
    // Without a registry the callback resolves no ID, so the result is empty. The type is read
    // before Release, while the record is still held.
    return NextSelectNearyORW(m_owner.filterCondition, m_owner.getSelectedFileIDList(),
                              m_owner.thumbnailPainView().displayFileIDList(),
                              [registry](const std::string& fileID) -> std::optional<bool> {
                                  PLRFileInfo* info =
                                      registry != nullptr ? registry->GetFileInfo(fileID) : nullptr;
                                  if (info == nullptr)
                                      return std::nullopt;
                                  const bool orw = info->m_fileType == PLR_FILE_ORW;
                                  info->Release();
                                  return orw;
                              });
}

void MainWindowBatches::suspendFileObserveThread(std::function<void()> completion) {
    // Pausing comes before the completion, which can then change the registry while the observer
    // rests. Nothing here resumes it; the completion has to.
    auto pauseAndRun = [this, completion = std::move(completion)] {
        if (ThreadObserveFile* observer = MainController::GetInstance().GetThreadObserveFile())
            observer->PauseObserve();
        completion();
    };
    // On the main thread the work is posted to the background, otherwise it runs in place before
    // this method returns. The completion must therefore expect a background thread and go through
    // the dispatcher for views.
    if (Platform::IsMainThread())
        m_owner.dispatcherRef().PostToBackground(std::move(pauseAndRun));
    else
        pauseAndRun();
}

void MainWindowBatches::doRefreshThumbnail() {
    PLR_TRACE();
    // Leaves a running batch or an earlier refresh undisturbed: each of them has a status other
    // than idle.
    if (status() != ProcessingStatusIdle)
        return;
    setStatus(ProcessingStatusRefreshingThumbnails);
    // Held across the background step and released at the end of the main-thread step. With a lock
    // owned by its thread, this method must therefore be called on the main thread.
    m_owner.lockThumbnailPain().lock();
    // Left before the registry lets its record go: the pending change is written into the file.
    m_owner.previewCommands().clearPreviewImageAndRAWSettings();
    suspendFileObserveThread([this] {
        MainController& core = MainController::GetInstance();
        // Set before the registry is emptied, so code that tests the flag can already tell a
        // refresh is under way.
        m_owner.isThumbnailRefresh.store(true);
        m_owner.clearFavoritesList();
        if (FileController* registry = core.GetFileController())
            registry->ClearFileRegistry();
        std::string folder;
        if (PreferenceController* preferences = core.GetPreferenceController())
            folder = preferences->m_preferenceConfig->FolderPath.Get();
        // The observer stays on the same folder, which keeps its counts: the rescan's progress
        // starts from nothing all the same.
        g_observeDoneCount = 0;
        if (ThreadObserveFile* observer = core.GetThreadObserveFile())
            observer->setFolderPath(folder);
        m_owner.setIsChangedFolder(true);
        // The views are reset after the registry is empty and while the observer is still paused.
        // The background step waits here until that is finished.
        m_owner.dispatcherRef().SyncOnMain([this, folder] {
            m_owner.thumbnailPainView().setIsManualScrolled(false);
            m_owner.thumbnailPainView().recycleView();
            m_owner.previewCommands().clearPreviewImageAndRAWSettings();
            m_owner.previewCommands().setRawSettinrPainButtonState();
            setStatus(ProcessingStatusIdle);
            ActiveImageRecollection* recollection = ActiveImageRecollection::GetInstance();
            // Empty when there is no recollection or no remembered image; no thumbnail is restored
            // then.
            const std::string active =
                recollection != nullptr ? recollection->GetActiveImage(folder) : std::string();
            if (!active.empty())
                m_owner.thumbnailListCommands().restoreActiveThumbnail(active);
            // Undoes the pause from suspendFileObserveThread. It comes after the folder is set and
            // the view recycled, so the rescan starts on an emptied list.
            if (ThreadObserveFile* observer = MainController::GetInstance().GetThreadObserveFile())
                observer->ResumeObserve();
            m_owner.lockThumbnailPain().unlock();
        });
    });
}
