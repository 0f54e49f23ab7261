// The before/after panes kept across a conversion batch, and what the information panes ask of
// the preview.
#include "MainWindowPreview.h"

#include <algorithm>
#include <unordered_set>

#include "DebugLog.h"
#include "Dispatcher.h"
#include "FileController.h"
#include "ImageController.h"
#include "MainController.h"
#include "MainControllerRef.h"
#include "MainWindowController.h"
#include "MainWindowSplitZoom.h"
#include "PLRFileInfo.h"
#include "PLRImageInfo.h"
#include "PreviewExecutor.h"
#include "Views/PreviewPain/PreviewView.h"

namespace {

// The panes a split mode shows.
int32_t PanesKeptFor(int32_t splitMode) {
    if (splitMode >= 1 && splitMode <= 4)
        return 2;
    return splitMode == 5 ? 4 : 1;
}

} // namespace

bool MainWindowPreviewPane::setThumbnailImageDataAtIndex(PLRImageInfo* image, int32_t index,
                                                         const std::string& fileID,
                                                         const PreviewPicture& picture) {
    const bool shown = m_widget.container().setThumbnailImageDataAtIndex(image, index, fileID, picture);
    m_widget.refreshPanes();
    return shown;
}

void MainWindowPreviewPane::hideUpdatePreviewButton() {
    changeActive([](PreviewView& pane) { pane.setUpdatePreviewButtonHidden(true); });
}

void MainWindowPreviewCommands::savePreviewInfo() {
    PLR_TRACE();
    ImageController* images = m_services.core != nullptr ? m_services.core->GetImageController() : nullptr;
    PreviewPainView& container = m_widget.container();
    const int32_t count = PanesKeptFor(static_cast<int32_t>(container.splitMode()));
    for (int32_t i = 0; i < count; ++i) {
        // The slot first: its lock's wait serves the event loop, where the panes may change.
        HeldRef<PLRImageInfo> image(images != nullptr ? images->GetSlotImage(i) : nullptr);
        PreviewView* pane = container.getPreviewAtIndex(i);
        if (pane == nullptr)
            continue;
        auto entry = std::make_unique<BackUpPreviewInfo>();
        entry->setImageInfo(image.get());
        if (pane->picture().of(image.get()))
            entry->setPicture(pane->picture());
        entry->setFileID(pane->currentfileID());
        entry->setIsUpdatePreviewHidden(pane->overlays().updatePreviewButtonHidden);
        if (m_backUpImageInfoArray.size() <= static_cast<size_t>(i))
            m_backUpImageInfoArray.resize(static_cast<size_t>(i) + 1);
        m_backUpImageInfoArray[static_cast<size_t>(i)] = std::move(entry);
    }
}

void MainWindowPreviewCommands::restorePreviewInfo() {
    if (m_backUpImageInfoArray.empty())
        return;
    ImageController* images = m_services.core != nullptr ? m_services.core->GetImageController() : nullptr;
    PreviewPainView& container = m_widget.container();
    // Taken out whole: the waits below serve the event loop, where a batch start saves the panes
    // anew; its backup is the next restore's. Until this one is done, nothing is developed.
    const std::vector<std::unique_ptr<BackUpPreviewInfo>> backup = std::exchange(m_backUpImageInfoArray, {});
    const bool restoring = std::exchange(m_restoringPanes, true);
    for (size_t i = 0; i < backup.size(); ++i) {
        const BackUpPreviewInfo* entry = backup[i].get();
        if (entry == nullptr)
            continue;
        const int32_t index = static_cast<int32_t>(i);
        if (images != nullptr)
            images->SetImageInfo(index, entry->imageInfo());
        // The pane is looked up after each wait: a split change served there retires it.
        PreviewView* pane = container.getPreviewAtIndex(index);
        if (pane == nullptr)
            continue;
        if (entry->imageInfo() == nullptr)
            pane->clearImageData();
        else if (!entry->picture().of(entry->imageInfo()))
            showWhenDecoded(index, entry->fileID(), entry->imageInfo());
        else if (!container.setImageDataAtIndex(entry->imageInfo(), index, entry->fileID(), entry->picture()))
            continue; // the pane keeps what it was shown meanwhile
        if ((pane = container.getPreviewAtIndex(index)) != nullptr)
            pane->setUpdatePreviewButtonHidden(entry->isUpdatePreviewHidden());
    }
    m_restoringPanes = restoring;
    m_widget.refreshPanes();

    // The next on-demand send leaves the restored buttons alone.
    const std::vector<std::string> selected =
        m_services.selectedFileIDs ? m_services.selectedFileIDs() : std::vector<std::string>();
    if (selected.empty() || m_services.core == nullptr || m_services.isResorePreview == nullptr)
        return;
    FileController* registry = m_services.core->GetFileController();
    HeldRef<PLRFileInfo> info(registry != nullptr ? registry->GetFileInfo(selected.front()) : nullptr);
    if (info && (info->isMultiRawOrw() || m_services.core->IsPreviewType2()))
        *m_services.isResorePreview = true;
}

void MainWindowPreviewCommands::showWhenDecoded(int32_t index, const std::string& fileID,
                                                PLRImageInfo* image) {
    PreviewView* pane = m_widget.container().getPreviewAtIndex(index);
    if (pane == nullptr || image == nullptr)
        return;
    const uint64_t change = pane->contentChanges();
    image->AddRef();
    std::shared_ptr<PLRImageInfo> held = SharedImageInfo(image);
    submitPreviewJob([this, index, fileID, held, pane, change] {
        const PreviewPicture picture = decodePicture(held.get(), fileID, index);
        postMain([this, index, fileID, held, pane, change, picture] {
            // A pane given anything else meanwhile keeps that.
            PreviewView* now = m_widget.container().getPreviewAtIndex(index);
            if (now == pane && now->contentChanges() == change &&
                m_widget.container().setImageDataAtIndex(held.get(), index, fileID, picture))
                m_widget.refreshPanes();
        });
    });
}

bool MainWindowPreviewCommands::restoreAfterConversion() {
    if (m_services.beforeSplitMode == nullptr || m_backUpImageInfoArray.size() != 2 ||
        !IsBeforeAfter(*m_services.beforeSplitMode))
        return false;
    PLR_TRACE();
    const std::string fileID =
        m_backUpImageInfoArray[1] ? m_backUpImageInfoArray[1]->fileID() : std::string();
    if (!IsBeforeAfter(static_cast<int32_t>(m_widget.container().splitMode())) && m_services.setSplitMode) {
        m_restoringPanes = true;
        m_services.setSplitMode(*m_services.beforeSplitMode);
        m_restoringPanes = false;
    }
    keepComparedFileShape(fileID);
    *m_services.beforeSplitMode = 0;
    restorePreviewInfo();
    if (m_services.reloadSettings)
        m_services.reloadSettings();
    const int32_t mode = m_services.previewImageMode ? m_services.previewImageMode() : 0;
    developRestoredPane(fileID, 1, mode,
                        m_services.owner != nullptr && m_services.owner->isNeedPreviewUpdate);
    return true;
}

void MainWindowPreviewCommands::keepComparedFileShape(const std::string& fileID) {
    // A switch back to before/after takes the shape of the file the camera holds, the batch's last
    // one; the after pane's development is measured against the file it compares, or it would
    // leave before/after.
    MainWindowController* owner = m_services.owner;
    if (owner == nullptr || m_services.core == nullptr)
        return;
    const std::optional<MainWindowSplitZoom::SentFileShape> shape = FileShapeOf(*m_services.core, fileID);
    if (!shape || shape->width == -1 || shape->height == -1)
        return;
    owner->m_prevOrwWidth = shape->width;
    owner->m_prevOrwHeight = shape->height;
    owner->m_prevImageRotate = shape->rotation;
}

void MainWindowPreviewCommands::developRestoredPane(const std::string& fileID, int32_t paneIndex,
                                                    int32_t previewMode, bool needUpdate) {
    auto done = std::make_shared<std::promise<void>>();
    {
        std::lock_guard lock(m_restoreLock);
        m_restoreDevelopment = done->get_future().share();
    }
    PreviewRequest request = requestNow();
    request.needUpdate = needUpdate;
    request.restoredPane = true;
    std::shared_ptr<std::atomic<bool>> alive = m_alive;
    m_loader->Submit([this, alive, done, fileID, paneIndex, previewMode, request] {
        // The window has gone: the executor may outlive these commands, and the batch waits for this.
        if (!alive->load() || m_services.core == nullptr || fileID.empty()) {
            done->set_value();
            return;
        }
        // The display and the failure steps are queued before the waiting batch goes on, so they
        // come first on the main thread.
        const int64_t result = doPreviewImage(fileID, paneIndex, previewMode, 0, request);
        if (result != 0) {
            PLR_TRACE_LOG("restored pane development failed %lld", static_cast<long long>(result));
            // The failed development ends the sequence, which starts a file chosen meanwhile.
            postMain([this] {
                setIndicatorVisibility(true, false);
                clearCurrentProcessFileIDWithRestartCheck();
            });
        }
        done->set_value();
    });
}

void MainWindowPreviewCommands::waitForRestoreDevelopment() {
    std::shared_future<void> pending;
    {
        std::lock_guard lock(m_restoreLock);
        pending = std::exchange(m_restoreDevelopment, {});
    }
    if (pending.valid())
        pending.wait();
}

void MainWindowPreviewCommands::clearExifInfo() {
    if (m_services.showExifInfo)
        m_services.showExifInfo(std::string());
}

void MainWindowPreviewCommands::showActiveExifInfo() {
    if (!m_services.refreshExifInfo)
        return;
    PreviewView* active = m_widget.container().getActivePreview();
    m_services.refreshExifInfo(active != nullptr ? active->currentfileID() : std::string());
}

void MainWindowPreviewCommands::showHistogramImage(PLRImageInfo* image) {
    if (m_services.setHistogramImageInfo)
        m_services.setHistogramImageInfo(image, m_widget.container().pictureOf(image));
}

void MainWindowPreviewCommands::showPaneInformation(int32_t index) {
    ImageController* images = m_services.core != nullptr ? m_services.core->GetImageController() : nullptr;
    HeldRef<PLRImageInfo> image(images != nullptr ? images->GetSlotImage(index) : nullptr);
    if (!image)
        return;
    showHistogramImage(image.get());
    PreviewPainView& container = m_widget.container();
    if (IsBeforeAfter(static_cast<int32_t>(container.splitMode())) || !m_services.showExifInfo)
        return;
    PreviewView* active = container.getActivePreview();
    m_services.showExifInfo(active != nullptr ? active->currentfileID() : std::string());
}

bool MainWindowPreviewCommands::isRegistered(const std::string& fileID) const {
    FileController* registry = m_services.core != nullptr ? m_services.core->GetFileController() : nullptr;
    if (registry == nullptr)
        return true;
    HeldRef<PLRFileInfo> file(registry->GetFileInfo(fileID));
    return static_cast<bool>(file);
}

void MainWindowPreviewCommands::emptyPane(int32_t index) {
    PreviewPainView& container = m_widget.container();
    PreviewView* pane = container.getPreviewAtIndex(index);
    if (pane == nullptr)
        return;
    std::erase_if(m_outdatedPanes, [index](const auto& entry) { return entry.first == index; });
    // An emptying for the running sequence: its file, asked for again meanwhile, is shown again when
    // the sequence ends, also when the sequence showed it before.
    if (m_services.owner != nullptr && !pane->currentfileID().empty() &&
        pane->currentfileID() == m_services.owner->currentProcessingFileID)
        m_sequenceFileEmptied = true;
    pane->clearImageData();
    pane->setUpdatePreviewButtonHidden(true);
    m_widget.refreshPanes();
    if (container.activePreviewIndex() != index)
        return;
    if (m_services.setHistogramImageInfo)
        m_services.setHistogramImageInfo(nullptr, PreviewPicture());
    if (m_services.showExifInfo)
        m_services.showExifInfo(std::string());
}

void MainWindowPreviewCommands::fileRenamed(const std::string& oldFileID, const std::string& newFileID) {
    if (oldFileID.empty())
        return;
    if (m_activeFileID == oldFileID)
        m_activeFileID = newFileID;
    PreviewPainView& container = m_widget.container();
    for (int32_t index = 0; index < container.paneCount(); ++index)
        if (PreviewView* pane = container.getPreviewAtIndex(index);
            pane != nullptr && pane->currentfileID() == oldFileID)
            pane->setCurrentfileID(newFileID);
    for (int32_t index = 0; index < container.paneCount(); ++index)
        if (m_outdatedPanes.erase({index, oldFileID}) != 0)
            m_outdatedPanes.insert({index, newFileID});
}

std::string MainWindowPreviewCommands::paneFileID(int32_t index) const {
    PreviewView* pane = m_widget.container().getPreviewAtIndex(index);
    return pane != nullptr ? pane->currentfileID() : std::string();
}

void MainWindowPreviewCommands::dropGoneFiles() {
    std::vector<std::string> shown;
    for (int32_t index = 0; index < m_widget.container().paneCount(); ++index)
        shown.push_back(paneFileID(index));
    // Each lookup may serve the event loop: a pane is emptied only while it still shows the file.
    for (size_t index = 0; index < shown.size(); ++index) {
        const auto paneIndex = static_cast<int32_t>(index);
        if (!shown[index].empty() && !isRegistered(shown[index]) && paneFileID(paneIndex) == shown[index])
            emptyPane(paneIndex);
    }
}

void MainWindowPreviewCommands::emptyPanesNotListed(const std::vector<std::string>& listed) {
    const std::unordered_set<std::string> passes(listed.begin(), listed.end());
    const int32_t active = m_widget.container().activePreviewIndex();
    bool activeEmptied = false;
    bool kept = false;
    for (int32_t index = 0; index < m_widget.container().paneCount(); ++index) {
        const std::string fileID = paneFileID(index);
        if (fileID.empty())
            continue;
        if (passes.contains(fileID)) {
            kept = true;
            continue;
        }
        emptyPane(index);
        activeEmptied = activeEmptied || index == active;
    }
    if (activeEmptied && kept)
        leaveEditedFile();
}

bool MainWindowPreviewCommands::keepsEmptyActivePane() {
    PreviewPainView& container = m_widget.container();
    const int32_t active = container.activePreviewIndex();
    if (!paneFileID(active).empty() || !editedFileID().empty())
        return false;
    bool otherShown = false;
    for (int32_t index = 0; index < container.paneCount(); ++index)
        otherShown = otherShown || (index != active && !paneFileID(index).empty());
    if (!otherShown)
        return false;
    // The active pane emptied under the file it showed (gone from the folder): the panel leaves it.
    if (!m_activeFileID.empty() && !m_leaveWhenSequenceEnds)
        leaveEditedFile();
    return true;
}

void MainWindowPreviewCommands::markOutdatedPanes(const std::vector<std::string>& fileIDs, bool activeToo) {
    PreviewPainView& container = m_widget.container();
    // Before/after panes show the active file and are developed with it.
    const bool beforeAfter = IsBeforeAfter(static_cast<int32_t>(container.splitMode()));
    const int32_t active = container.activePreviewIndex();
    for (int32_t index = 0; index < container.paneCount(); ++index) {
        if (index == active ? !activeToo : beforeAfter)
            continue;
        const std::string fileID = paneFileID(index);
        if (!fileID.empty() && std::find(fileIDs.begin(), fileIDs.end(), fileID) != fileIDs.end())
            m_outdatedPanes.insert({index, fileID});
    }
}

void MainWindowPreviewCommands::delegatePreviewPainSelected(PreviewPainView*, int32_t index) {
    showPaneInformation(index);
    PreviewPainView& container = m_widget.container();
    // Before/after panes show one file: a click there only moves the focus.
    if (IsBeforeAfter(static_cast<int32_t>(container.splitMode())) || !m_services.selectPaneFile)
        return;
    const std::string fileID = paneFileID(index);
    // A file the registry let go is not taken: the pane is emptied, and with it the edited file.
    if (!fileID.empty() && !isRegistered(fileID)) {
        if (paneFileID(index) == fileID)
            emptyPane(index);
        leaveEditedFile();
        return;
    }
    if (fileID.empty()) {
        leaveEditedFile();
        return;
    }
    // A pane with a file made active after an empty one: that file is taken, not left.
    m_leaveWhenSequenceEnds = false;
    const std::vector<std::string> selected =
        m_services.selectedFileIDs ? m_services.selectedFileIDs() : std::vector<std::string>();
    // A file left for an empty pane is taken again, though it is still the strip's first; so is a
    // pane whose picture was made before its file's profile was written.
    if (!selected.empty() && selected.front() == fileID && m_activeFileID == fileID &&
        !isOutdated(index, fileID) && m_services.owner != nullptr &&
        m_services.owner->rawSettingPainView().currentFileID() == fileID)
        return;
    // The pane's file becomes the edited one as a strip selection makes it, after a running
    // sequence; the pane keeps its picture.
    m_services.selectPaneFile(fileID);
    delegateThumbnailPainActiveThumbnail(nullptr, fileID);
}
