#include "MainWindowPreview.h"

#include "DebugLog.h"
#include "Dispatcher.h"
#include "ImageController.h"
#include "MainController.h"
#include "PLRFileInfo.h"
#include "PLRImageInfo.h"
#include "FileController.h"
#include "MainWindowCrop.h"
#include "MainWindowSplitZoom.h"
#include "Views/PreviewPain/PreviewView.h"
#include "Views/PreviewPain/ToolbarView.h"

#include <QWidget>

namespace {

// The single-pane preview shows every image in slot 0.
constexpr int32_t kPreviewSlot = 0;

// Only key events carry a key code.
CropEvent ToCropEvent(const PreviewEvent& event) {
    return {event.keyCode != 0, event.keyCode};
}

} // namespace

// --- The pane container -------------------------------------------------------------------------

void MainWindowPreviewPane::setActionMode(int32_t mode) {
    m_actionMode = mode;
    m_widget.container().setActionMode(mode);
}

void MainWindowPreviewPane::setSplitMode(int32_t mode) {
    m_widget.container().setSplitMode(mode);
}

int32_t MainWindowPreviewPane::splitMode() const {
    return m_widget.container().splitMode();
}

int32_t MainWindowPreviewPane::activePreviewIndex() const {
    return m_widget.container().activePreviewIndex();
}

// The container's and the toolbar's zoom share this one call.
void MainWindowPreviewPane::setScaleValue(int32_t step) {
    m_scale = step;
    m_widget.container().setScaleValue(step);
    if (m_toolbar != nullptr)
        m_toolbar->setScaleValue(step);
}

std::string MainWindowPreviewPane::activePreviewFileID() const {
    PreviewView* pane = m_widget.container().getActivePreview();
    return pane != nullptr ? pane->currentfileID() : std::string();
}

void MainWindowPreviewPane::backupScrollPosition() {
    if (PreviewView* pane = m_widget.container().getActivePreview())
        pane->geometry().backupScrollPosition();
}

void MainWindowPreviewPane::restoreScrollPosition() {
    if (PreviewView* pane = m_widget.container().getActivePreview())
        pane->geometry().restoreScrollPosition();
}

int32_t MainWindowPreviewPane::focusPreviewIndex() const {
    PreviewView* pane = m_widget.container().getFocusPreview();
    return pane != nullptr ? pane->previewIndex : -1;
}

bool MainWindowPreviewPane::isUpdatePreviewButtonHiddenAt(int32_t index) const {
    PreviewView* pane = m_widget.container().getPreviewAtIndex(index);
    return pane == nullptr || pane->overlays().updatePreviewButtonHidden;
}

void MainWindowPreviewPane::setStepScale(int32_t direction) {
    changeActive([&](PreviewView&) { m_widget.container().setStepScale(direction); });
}

bool MainWindowPreviewPane::isShowEnableImage() const {
    PreviewView* pane = m_widget.container().getActivePreview();
    return pane != nullptr && pane->isShowEnableImage();
}

int32_t MainWindowPreviewPane::activePreviewActionMode() const {
    PreviewView* pane = m_widget.container().getActivePreview();
    return pane != nullptr ? pane->actionMode() : m_actionMode;
}

void MainWindowPreviewPane::changeActive(const std::function<void(PreviewView&)>& change) {
    PreviewView* pane = m_widget.container().getActivePreview();
    if (pane == nullptr)
        return;
    change(*pane);
    if (pane->contentView != nullptr)
        pane->contentView->update();
}

void MainWindowPreviewPane::setRotate(double angle) {
    changeActive([&](PreviewView&) { m_widget.container().setRotate(angle); });
}

void MainWindowPreviewPane::didChangedRotateValue() {
    changeActive([&](PreviewView&) { m_widget.container().didChangedRotateValue(); });
}

double MainWindowPreviewPane::activePreviewAngle() const {
    PreviewView* pane = m_widget.container().getActivePreview();
    return pane != nullptr ? pane->geometry().dAngle : 0.0;
}

int32_t MainWindowPreviewPane::activePreviewPrevActionMode() const {
    PreviewView* pane = m_widget.container().getActivePreview();
    return pane != nullptr ? pane->prevActionMode : 1;
}

void MainWindowPreviewPane::setActivePreviewPrevActionMode(int32_t mode) {
    changeActive([&](PreviewView& pane) { pane.prevActionMode = mode; });
}

bool MainWindowPreviewPane::isActivePreviewChangedAngle() const {
    PreviewView* pane = m_widget.container().getActivePreview();
    return pane != nullptr && pane->geometry().isChangedAngle;
}

void MainWindowPreviewPane::setActivePreviewChangedAngle(bool changed) {
    changeActive([&](PreviewView& pane) { pane.geometry().isChangedAngle = changed; });
}

void MainWindowPreviewPane::setActivePreviewRotCompleteWait(bool wait) {
    changeActive([&](PreviewView& pane) { pane.geometry().isRotCompleteWait = wait; });
}

void MainWindowPreviewPane::setActivePreviewRotate90(bool rotate90) {
    changeActive([&](PreviewView& pane) { pane.isRotate90 = rotate90; });
}

void MainWindowPreviewPane::setActivePreviewRotateArbitaryOff(bool off) {
    changeActive([&](PreviewView& pane) { pane.isRotateArbitaryOff = off; });
}

void MainWindowPreviewPane::setActivePreviewCropConfirming(bool confirming) {
    changeActive([&](PreviewView& pane) { pane.isCropConfirming = confirming; });
}

void MainWindowPreviewPane::updateActivePreviewCropFrame() {
    changeActive([](PreviewView& pane) { pane.geometry().updateCropFrame(); });
}

void MainWindowPreviewPane::setActivePreviewRotate(double angle, bool mask, bool grid, bool updatePrev) {
    changeActive([&](PreviewView& pane) { pane.geometry().setRotate(angle, mask, grid, updatePrev); });
}

double MainWindowPreviewPane::activePreviewImageWidth() const {
    PreviewView* pane = m_widget.container().getActivePreview();
    return pane != nullptr ? pane->geometry().imageSize.width : 0.0;
}

double MainWindowPreviewPane::activePreviewImageHeight() const {
    PreviewView* pane = m_widget.container().getActivePreview();
    return pane != nullptr ? pane->geometry().imageSize.height : 0.0;
}

bool MainWindowPreviewPane::isUpdatePreviewButtonHidden() const {
    PreviewView* pane = m_widget.container().getActivePreview();
    return pane == nullptr || pane->overlays().updatePreviewButtonHidden;
}

// --- The toolbar ----------------------------------------------------------------------------------

void MainWindowPreviewPane::setPreviewActionMode(int32_t mode) {
    if (m_toolbar != nullptr)
        m_toolbar->setPreviewActionMode(mode);
}

void MainWindowPreviewPane::setPreviewSplitMode(int32_t mode) {
    if (m_toolbar != nullptr)
        m_toolbar->setPreviewSplitMode(mode);
}

void MainWindowPreviewPane::setHiddenCropControl(bool hidden) {
    if (m_toolbar != nullptr)
        m_toolbar->setHiddenCropControl(hidden);
}

int32_t MainWindowPreviewPane::getSaveBeforeSplitMode() const {
    return m_toolbar != nullptr ? m_toolbar->getSaveBeforeSplitMode() : 0;
}

void MainWindowPreviewPane::setSplitButtonEnable(bool enable) {
    if (m_toolbar != nullptr)
        m_toolbar->setSplitButtonEnable(enable);
}

void MainWindowPreviewPane::setBeforeAfterButtonEnable(bool enable) {
    if (m_toolbar != nullptr)
        m_toolbar->setBeforeAfterButtonEnable(enable);
}

bool MainWindowPreviewPane::isCropButtonOn() const {
    return m_toolbar != nullptr && m_toolbar->controls().cropBtn.on;
}

bool MainWindowPreviewPane::isMoveButtonOn() const {
    return m_toolbar != nullptr && m_toolbar->controls().moveBtn.on;
}

bool MainWindowPreviewPane::isZoomInButtonOn() const {
    return m_toolbar != nullptr && m_toolbar->controls().zoomInBtn.on;
}

bool MainWindowPreviewPane::isZoomOutButtonOn() const {
    return m_toolbar != nullptr && m_toolbar->controls().zoomOutBtn.on;
}

void MainWindowPreviewPane::setCropStyle(int32_t index) {
    if (m_toolbar != nullptr)
        m_toolbar->setCropStyle(index);
}

void MainWindowPreviewPane::setRotateValue(double degrees) {
    if (m_toolbar != nullptr)
        m_toolbar->setRotateValue(degrees);
}

void MainWindowPreviewPane::setTimerRotateCompleted() {
    if (m_toolbar != nullptr)
        m_toolbar->setTimerRotateCompleted();
}

bool MainWindowPreviewPane::isChangedRoteteValue() const {
    return m_toolbar != nullptr && m_toolbar->isChangedRoteteValue();
}

void MainWindowPreviewPane::invalidateRoteteTimer() {
    if (m_toolbar != nullptr)
        m_toolbar->invalidateRoteteTimer();
}

bool MainWindowPreviewPane::isChangedRatioValue() const {
    return m_toolbar != nullptr && m_toolbar->isChangedRatioValue();
}

void MainWindowPreviewPane::invalidateRatioTimer() {
    if (m_toolbar != nullptr)
        m_toolbar->invalidateRatioTimer();
}

void MainWindowPreviewPane::doCompletedChangeText() {
    if (m_toolbar != nullptr)
        m_toolbar->doCompletedChangeText();
}

// --- The active thumbnail's image ---------------------------------------------------------------

void MainWindowPreviewCommands::delegateThumbnailPainConvertImage(ThumbnailPainView*) {
    if (m_services.selectionBatchCommand)
        m_services.selectionBatchCommand(ProgressBatch::Convert);
}

void MainWindowPreviewCommands::delegateThumbnailPainSaveImageCopy(ThumbnailPainView*) {
    if (m_services.selectionBatchCommand)
        m_services.selectionBatchCommand(ProgressBatch::Copy);
}

void MainWindowPreviewCommands::delegateThumbnailPainDeleteImage(ThumbnailPainView*) {
    if (m_services.selectionBatchCommand)
        m_services.selectionBatchCommand(ProgressBatch::Delete);
}

void MainWindowPreviewCommands::delegatePreviewPainConvertImage(PreviewPainView* container) {
    if (m_services.batchCommand)
        m_services.batchCommand(ProgressBatch::Convert, container->menuPaneFileID());
}

void MainWindowPreviewCommands::delegatePreviewPainSaveCopyImage(PreviewPainView* container) {
    if (m_services.batchCommand)
        m_services.batchCommand(ProgressBatch::Copy, container->menuPaneFileID());
}

void MainWindowPreviewCommands::delegatePreviewPainDeleteImage(PreviewPainView* container) {
    if (m_services.batchCommand)
        m_services.batchCommand(ProgressBatch::Delete, container->menuPaneFileID());
}

MainWindowPreviewCommands::MainWindowPreviewCommands(PreviewPainWidget& widget, Services services)
    : m_widget(widget), m_services(std::move(services)) {
    m_widget.container().setDelegate(this);
}

MainWindowPreviewCommands::~MainWindowPreviewCommands() {
    m_alive->store(false);
    // Queued loads see a newer request and skip.
    ++m_latestRequest;
    m_widget.container().setDelegate(nullptr);
}

void MainWindowPreviewCommands::delegateThumbnailPainActiveThumbnail(ThumbnailPainView*,
                                                                     const std::string& fileID) {
    if (fileID == m_activeFileID)
        return;
    showImage(fileID);
}

void MainWindowPreviewCommands::delegatePreviewPainMouseDragged(PreviewPainView*, const PreviewEvent& event,
                                                                PreviewSize size) {
    if (m_services.crop != nullptr)
        m_services.crop->delegatePreviewPainMouseDragged(ToCropEvent(event), size.width, size.height);
}

void MainWindowPreviewCommands::delegatePreviewPainMouseUp(PreviewPainView*, const PreviewEvent& event) {
    if (m_services.crop != nullptr)
        m_services.crop->delegatePreviewPainMouseUp(ToCropEvent(event));
}

void MainWindowPreviewCommands::delegatePreviewPainNotifyCropSize(PreviewPainView*, const PreviewEvent& event,
                                                                  const PreviewRect& frame) {
    if (m_services.crop != nullptr)
        m_services.crop->delegatePreviewPainNotifyCropSize(ToCropEvent(event),
                                                           {frame.x, frame.y, frame.width, frame.height});
}

void MainWindowPreviewCommands::delegatePreviewPainConfirmCropArea(PreviewPainView*,
                                                                   const PreviewRect& area) {
    if (m_services.crop != nullptr)
        m_services.crop->delegatePreviewPainConfirmCropArea({area.x, area.y, area.width, area.height});
}

void MainWindowPreviewCommands::delegatePreviewViewPushEnter(PreviewPainView*) {
    if (m_services.crop != nullptr)
        m_services.crop->delegatePreviewViewPushEnter();
}

void MainWindowPreviewCommands::delegatePreviewPainOutOfRangeMouseUp(PreviewPainView*) {
    if (m_services.crop != nullptr)
        m_services.crop->delegatePreviewPainOutOfRangeMouseUp();
}

void MainWindowPreviewCommands::delegatePreviewPainAbortCropMode(PreviewPainView*) {
    if (m_services.crop != nullptr)
        m_services.crop->delegatePreviewPainAbortCropMode();
}

void MainWindowPreviewCommands::delegatePreviewPainCancelCropMode(PreviewPainView*) {
    if (m_services.crop != nullptr)
        m_services.crop->delegatePreviewPainCancelCropMode();
}

void MainWindowPreviewCommands::delegatePreviewPainAbortAngleAdjust(PreviewPainView*) {
    if (m_services.crop != nullptr)
        m_services.crop->delegatePreviewPainAbortAngleAdjust();
}

void MainWindowPreviewCommands::delegatePreviewPainCancelRotation(PreviewPainView*) {
    if (m_services.crop != nullptr)
        m_services.crop->delegatePreviewPainCancelRotation();
}

void MainWindowPreviewCommands::delegatePreviewPainUpdateAngle(PreviewPainView*, double angle) {
    if (m_services.crop != nullptr)
        m_services.crop->delegatePreviewPainUpdateAngle(angle);
}

bool MainWindowPreviewCommands::delegatePreviewPainIsUpdatingCropRatio(PreviewPainView*) {
    return m_services.crop != nullptr && m_services.crop->delegatePreviewPainIsUpdatingCropRatio();
}

void MainWindowPreviewCommands::delegatePreviewPainNoImage(PreviewPainView*) {
    if (m_services.crop != nullptr)
        m_services.crop->delegatePreviewPainNoImage();
}

void MainWindowPreviewCommands::delegatePreviewPainFinishScreenAnimation(PreviewPainView*) {
    if (m_services.splitZoom != nullptr)
        m_services.splitZoom->delegatePreviewPainFinishScreenAnimation();
}

void MainWindowPreviewCommands::delegatePreviewPainMouseExited(PreviewPainView*) {
    if (m_services.splitZoom != nullptr)
        m_services.splitZoom->delegatePreviewPainMouseExited();
}

void MainWindowPreviewCommands::delegatePreviewPainMouseMove(PreviewPainView*, QuadPoint point) {
    if (m_services.splitZoom != nullptr)
        m_services.splitZoom->delegatePreviewPainMouseMove(point.real(), point.imag());
}

void MainWindowPreviewCommands::delegatePreviewPainChangeShowFilename(PreviewPainView*) {
    if (m_services.splitZoom != nullptr)
        m_services.splitZoom->delegatePreviewPainChangeShowFilename();
}

void MainWindowPreviewCommands::delegatePreviewPainSetHiddenProgress(PreviewPainView*, bool hidden) {
    if (m_services.splitZoom != nullptr)
        m_services.splitZoom->delegatePreviewPainSetHiddenProgress(hidden);
}

void MainWindowPreviewCommands::updateBAButtonState(bool enabled) {
    if (m_services.splitZoom != nullptr)
        m_services.splitZoom->updateBAButtonState(enabled);
}

void MainWindowPreviewCommands::updatePreviewImage() {
    if (restoreAfterConversion())
        return;
    const std::vector<std::string> selected =
        m_services.selectedFileIDs ? m_services.selectedFileIDs() : std::vector<std::string>();
    showImage(selected.empty() ? std::string() : selected.front());
}

void MainWindowPreviewCommands::doForcedPreviewImage() {
    // The restore of the before/after panes develops the after pane itself.
    if (!m_activeFileID.empty() && !m_restoringPanes)
        showImage(m_activeFileID);
}

void MainWindowPreviewCommands::clearPreviewImageAndRAWSettings() {
    showImage(std::string());
}

void MainWindowPreviewCommands::showImage(const std::string& fileID) {
    m_activeFileID = fileID;
    const uint64_t request = ++m_latestRequest;
    if (fileID.empty()) {
        m_widget.container().clearAllPreviewImage();
        m_widget.refreshPanes();
        if (m_services.imageShown)
            m_services.imageShown(std::string(), nullptr);
        return;
    }
    // What the worker needs of the window is read here, on the main thread.
    const bool connected = m_services.isCameraConnected && m_services.isCameraConnected();
    const int32_t mode = m_services.previewImageMode ? m_services.previewImageMode() : 0;
    m_loader.Submit(
        [this, request, fileID, connected, mode] { loadImage(request, fileID, connected, mode); });
}

void MainWindowPreviewCommands::loadImage(uint64_t request, const std::string& fileID, bool cameraConnected,
                                          int32_t previewMode) {
    // A newer selection makes this one moot: skip the load, the newer one follows.
    if (request != m_latestRequest.load() || m_services.core == nullptr)
        return;
    MainController& core = *m_services.core;
    int32_t fileType = PLR_FILE_OTHER;
    bool supported = false;
    if (PLRFileInfo* info = core.GetFileController()->GetFileInfo(fileID)) {
        fileType = info->m_fileType;
        supported = cameraConnected && fileType == PLR_FILE_ORW && info->m_supportCode == 1;
        info->Release();
    }

    // First the file's own image: for an ORW the JPEG inside it, for a HEIF its inner JPEG.
    bool sizeChanged = false;
    const int64_t loaded = core.LoadImage(fileID, kPreviewSlot, &sizeChanged, 1);
    if (loaded != 0) {
        post(request, fileID, nullptr, fileType == PLR_FILE_HEIF ? Shown::Unsupported : Shown::Nothing);
        return;
    }
    post(request, fileID, core.GetImageController()->GetSlotImage(kPreviewSlot), Shown::OwnImage);

    // Then, for a file the camera can develop, its development replaces it.
    if (!supported || request != m_latestRequest.load())
        return;
    const int64_t developed = core.PreviewImage(fileID, kPreviewSlot, previewMode, &sizeChanged, false);
    if (developed != 0) {
        PLR_TRACE_LOG("camera preview failed %lld", static_cast<long long>(developed));
        return;
    }
    post(request, fileID, core.GetImageController()->GetSlotImage(kPreviewSlot), Shown::Developed);
}

void MainWindowPreviewCommands::post(uint64_t request, const std::string& fileID, PLRImageInfo* image,
                                     Shown shown) {
    // The reference taken from the slot is released whether or not the display still runs.
    std::shared_ptr<PLRImageInfo> held(image, [](PLRImageInfo* p) {
        if (p != nullptr)
            p->Release();
    });
    std::shared_ptr<std::atomic<bool>> alive = m_alive;
    auto step = [this, alive, request, fileID, held, shown] {
        if (alive->load())
            display(request, fileID, held.get(), shown);
    };
    if (m_services.dispatcher != nullptr)
        m_services.dispatcher->PostToMain(std::move(step));
    else
        step();
}

void MainWindowPreviewCommands::display(uint64_t request, const std::string& fileID, PLRImageInfo* image,
                                        Shown shown) {
    if (request != m_latestRequest.load())
        return;
    PreviewPainView& container = m_widget.container();
    const bool hasImage = (shown == Shown::OwnImage || shown == Shown::Developed) && image != nullptr;
    if (hasImage) {
        // An ORW's own image is the JPEG inside it; the pane sizes it to the RAW dimensions.
        if (shown == Shown::OwnImage && image->m_imageKind == PLR_FILE_ORW)
            image->m_embeddedPreview = 1;
        container.setImageDataAtIndex(image, kPreviewSlot, fileID);
    } else if (shown == Shown::Unsupported && container.getActivePreview() != nullptr)
        container.getActivePreview()->setUnsupportWarning(nullptr, fileID);
    else
        container.clearAllPreviewImage();
    m_widget.refreshPanes();
    if (m_services.imageShown)
        m_services.imageShown(hasImage ? fileID : std::string(), hasImage ? image : nullptr);
}
