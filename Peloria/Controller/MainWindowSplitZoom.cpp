/*
 * Carries out the preview's split mode, zoom, mouse tool and cursor commands by passing them to
 * the preview, the toolbar and the callbacks in Services. A split mode change runs as a small
 * state machine on the shared processing status: idle, then animating until the end is reported,
 * then idle again, with the split button enabled after a delay. Work that arrives off the main
 * thread is posted there, guarded by a shared alive flag that the destructor clears. Many of the
 * callbacks are optional and are tested before use. Two free functions at the end supply the size
 * and rotation of a file.
 */
#include "MainWindowSplitZoom.h"

#include "Dispatcher.h"
#include "FileController.h"
#include "ImageUtility.h"
#include "MainController.h"
#include "MainControllerRef.h"
#include "PLRFileInfo.h"
#include "PLRImageInfo.h"
#include "ProcessingStatus.h"

namespace {

// Modes 1 and 2 are the comparison modes. Entering or leaving them brings extra work in
// setSplitMode, so nearly every branch there depends on this test.
bool IsBeforeAfterMode(int32_t mode) {
    return mode == 1 || mode == 2;
}

constexpr int32_t kLastSplitMode = 5;
constexpr int32_t kActionZoomOut = 2;
constexpr int32_t kActionZoomIn = 3;
constexpr int32_t kActionMove = 4;

} // namespace

MainWindowSplitZoom::MainWindowSplitZoom(Services services) : m_services(std::move(services)) {}

// Posted tasks hold their own reference to the flag and find it false after this. The timer's
// callback does not check the flag, so a pending timer has to be cancelled here.
MainWindowSplitZoom::~MainWindowSplitZoom() {
    *m_alive = false;
    if (m_enableTimer != 0 && m_services.timers != nullptr)
        m_services.timers->Cancel(m_enableTimer);
}

void MainWindowSplitZoom::clearNeedSetBeforeImage() {
    if (m_services.isNeedSetBeforeImage != nullptr)
        *m_services.isNeedSetBeforeImage = false;
}

// --- Split mode ---------------------------------------------------------------------------------

void MainWindowSplitZoom::didSelectPreviewPainSplitMode(int32_t mode) {
    // Modes 0 to 5 are accepted; anything else is dropped without touching preview or toolbar.
    if (mode < 0 || mode > kLastSplitMode)
        return;
    IPreviewPainView& preview = *m_services.preview;
    IToolbarView& toolbar = *m_services.toolbar;
    // Choosing before/after again switches the comparison off.
    if (IsBeforeAfterMode(mode) && IsBeforeAfterMode(preview.splitMode()))
        mode = 0;
    // Comes before the idle check below, which would turn the change down as long as a crop status
    // still stands.
    if (toolbar.isCropButtonOn() && !IsBeforeAfterMode(preview.splitMode()) && m_services.leaveCropMode)
        m_services.leaveCropMode();
    // Nothing to animate, but the toolbar is still set, so that its control shows the mode in
    // force after the click.
    if (mode == preview.splitMode()) {
        toolbar.setPreviewSplitMode(mode);
        return;
    }
    ProcessingStatus& status = *m_services.status;
    if (status.getProcessingStatus() != ProcessingStatusIdle)
        return;
    // Set before the layout changes, because an end reported while the status is not animating is
    // ignored.
    status.setProcessingStatus(ProcessingStatusSplitModeAnimating);
    toolbar.setSplitButtonEnable(false);
    setSplitMode(mode);
    // Without an animation no end is reported: the layout is already in place.
    if (status.getProcessingStatus() == ProcessingStatusSplitModeAnimating && !preview.isLayoutAnimating())
        delegatePreviewPainFinishScreenAnimation();
}

// Applies a mode to preview and toolbar at once, without checking the processing status. Entering
// a comparison also requests an image for the before pane and records the shape of the sent file.
void MainWindowSplitZoom::setSplitMode(int32_t mode) {
    IPreviewPainView& preview = *m_services.preview;
    IToolbarView& toolbar = *m_services.toolbar;
    const int32_t current = preview.splitMode();
    // Asking for the comparison already shown means going back to the mode the toolbar saved
    // before it. With mode 1 showing and 3 saved, a call with 1 continues as a call with 3.
    if (mode == current && IsBeforeAfterMode(mode)) {
        mode = toolbar.getSaveBeforeSplitMode();
        clearNeedSetBeforeImage();
    }
    if (IsBeforeAfterMode(current) && !IsBeforeAfterMode(mode)) {
        clearNeedSetBeforeImage();
        // The after pane's image stays in the histogram when the before pane had the focus.
        if (preview.focusPreviewIndex() == 0 && m_services.showHistogramOfSlot)
            m_services.showHistogramOfSlot(1);
    }
    preview.setSplitMode(mode);
    toolbar.setPreviewSplitMode(mode);
    if (!IsBeforeAfterMode(mode))
        return;

    const bool buttonShown = !preview.isUpdatePreviewButtonHiddenAt(0);
    // A development is requested only if the update button of slot 0 is hidden and the slot
    // reports that it needs one. Otherwise, also when that callback is missing, the forced preview
    // is used.
    const bool develop =
        !buttonShown && m_services.slotNeedsDevelopment && m_services.slotNeedsDevelopment(0);
    if (develop) {
        if (m_services.doPreviewImageIfNessary)
            m_services.doPreviewImageIfNessary();
    } else if (m_services.doForcedPreviewImage) {
        m_services.doForcedPreviewImage();
    }
    if (!m_services.sentFileShape)
        return;
    const std::optional<SentFileShape> shape = m_services.sentFileShape();
    // A size of -1 counts as unknown. Returning here keeps the previously recorded width, height
    // and rotation together instead of replacing only some of them.
    if (!shape || shape->width == -1 || shape->height == -1)
        return;
    if (m_services.prevOrwWidth != nullptr)
        *m_services.prevOrwWidth = shape->width;
    if (m_services.prevOrwHeight != nullptr)
        *m_services.prevOrwHeight = shape->height;
    if (m_services.prevImageRotate != nullptr)
        *m_services.prevImageRotate = shape->rotation;
}

void MainWindowSplitZoom::updateBAButtonState(bool enabled) {
    if (!onMainThread()) {
        std::shared_ptr<bool> alive = m_alive;
        // Calls itself again on the main thread. The flag is captured by value, so it can be read
        // even if this object is gone by then.
        m_services.dispatcher->PostToMain([this, alive, enabled] {
            if (*alive)
                updateBAButtonState(enabled);
        });
        return;
    }
    IToolbarView& toolbar = *m_services.toolbar;
    // Disabling also leaves the comparison, by returning preview and toolbar to the saved mode.
    // The split button is enabled in either case.
    if (!enabled) {
        const int32_t saved = toolbar.getSaveBeforeSplitMode();
        m_services.preview->setSplitMode(saved);
        toolbar.setPreviewSplitMode(saved);
        clearNeedSetBeforeImage();
    }
    toolbar.setSplitButtonEnable(true);
    toolbar.setBeforeAfterButtonEnable(enabled);
}

void MainWindowSplitZoom::delegatePreviewPainFinishScreenAnimation() {
    ProcessingStatus& status = *m_services.status;
    // Only the first report for a change counts: it sets the status to idle, so a repeated or
    // stray one stops here.
    if (status.getProcessingStatus() != ProcessingStatusSplitModeAnimating)
        return;
    status.setProcessingStatus(ProcessingStatusIdle);
    IToolbarView* toolbar = m_services.toolbar;
    if (m_services.timers == nullptr) {
        toolbar->setSplitButtonEnable(true);
        return;
    }
    // At most one timer is pending, and 0 means none. The callback resets the id, so an already
    // fired timer is not cancelled later.
    if (m_enableTimer != 0)
        m_services.timers->Cancel(m_enableTimer);
    m_enableTimer = m_services.timers->ScheduleOnce(kSplitButtonDelay, [this, toolbar] {
        m_enableTimer = 0;
        toolbar->setSplitButtonEnable(true);
    });
}

// --- Zoom -----------------------------------------------------------------------------------------

void MainWindowSplitZoom::setScaleValue(int32_t stepId) {
    m_services.preview->setScaleValue(stepId);
    // The step the pane took, which may be held below the one asked.
    stepId = m_services.preview->scaleMode();
    // Toolbar and menu get the step read back from the preview, so all three agree even when the
    // request was limited.
    m_services.toolbar->setScaleValue(stepId);
    updateMenuScaleValue(stepId);
}

void MainWindowSplitZoom::updateMenuScaleValue(int32_t stepId) {
    if (onMainThread()) {
        if (m_services.updateMenuScaleVal)
            m_services.updateMenuScaleVal(stepId);
        return;
    }
    // Off the main thread the step itself is not carried over; the posted task asks for a general
    // refresh of the menu status instead.
    std::shared_ptr<bool> alive = m_alive;
    m_services.dispatcher->PostToMain([this, alive] {
        if (*alive && m_services.updateMenuStatus)
            m_services.updateMenuStatus();
    });
}

void MainWindowSplitZoom::onViewScale(int32_t stepId) {
    // The scale is set first, so that the preview request that follows is made for the new step.
    setScaleValue(stepId);
    if (m_services.doPreviewImageIfNessary)
        m_services.doPreviewImageIfNessary();
}

void MainWindowSplitZoom::onStepZoom() {
    m_services.preview->setStepScale(1);
}

void MainWindowSplitZoom::onStepOut() {
    m_services.preview->setStepScale(-1);
}

void MainWindowSplitZoom::onClearImage() {
    m_services.preview->clearAllPreviewImage();
}

// --- Mouse tool, information and cursor -----------------------------------------------------------

void MainWindowSplitZoom::setPreviewActionMode(const std::string& identifier) {
    // Move is the fallback: any identifier other than the two zoom names selects it.
    int32_t mode = kActionMove;
    if (identifier == "zoomin")
        mode = kActionZoomIn;
    else if (identifier == "zoomout")
        mode = kActionZoomOut;
    m_services.preview->setActionMode(mode);
    m_services.toolbar->setPreviewActionMode(mode);
}

void MainWindowSplitZoom::delegatePreviewPainChangeShowFilename() {
    if (m_services.changeInformationDisplay)
        m_services.changeInformationDisplay();
}

void MainWindowSplitZoom::delegatePreviewPainSetHiddenProgress(bool hidden) {
    if (m_services.setProgressIndicatorViewHidden)
        m_services.setProgressIndicatorViewHidden(hidden);
    if (m_services.setPreviewIndicatorHidden)
        m_services.setPreviewIndicatorHidden(hidden, true);
}

void MainWindowSplitZoom::delegatePreviewPainMouseMove(double x, double y) {
    const int32_t status = m_services.status->getProcessingStatus();
    // Movements are passed on only when idle or in one of the two crop states, so none arrive
    // during a split mode animation.
    if (status == ProcessingStatusIdle || status == ProcessingStatusCropMode ||
        status == ProcessingStatusCropModeReserved)
        moveMousePreviewPain(x, y);
}

void MainWindowSplitZoom::moveMousePreviewPain(double x, double y) {
    // The pane is read on the main thread; the worker gets what it needs.
    if (!onMainThread()) {
        std::shared_ptr<bool> alive = m_alive;
        m_services.dispatcher->PostToMain([this, alive, x, y] {
            if (*alive)
                moveMousePreviewPain(x, y);
        });
        return;
    }
    if (!m_services.preview->isShowEnableImage() || !m_services.histogramCursor)
        return;
    CursorSink sink = m_services.histogramCursor();
    if (!sink)
        return;
    // Captures the sink and the coordinates but not this object, so it may run after the object is
    // gone. The sink has to tolerate being called on a background thread; without a dispatcher it
    // runs right here.
    auto feed = [sink = std::move(sink), x, y] {
        const auto [cx, cy] = convertCursorPointForHeif(x, y);
        sink(cx, cy);
    };
    if (m_services.dispatcher != nullptr)
        m_services.dispatcher->PostToBackground(std::move(feed));
    else
        feed();
}

void MainWindowSplitZoom::delegatePreviewPainMouseExited() {
    if (m_services.closeTooltip)
        m_services.closeTooltip();
}

std::optional<MainWindowSplitZoom::SentFileShape> SentFileShapeOf(MainController& core) {
    return FileShapeOf(core, core.GetSentFileID());
}

// Gives no value for an empty ID, a missing registry or an unknown file. An image that cannot be
// read is not such a case: the shape is still returned, with rotation 1.
std::optional<MainWindowSplitZoom::SentFileShape> FileShapeOf(MainController& core,
                                                              const std::string& fileID) {
    FileController* registry = core.GetFileController();
    if (fileID.empty() || registry == nullptr)
        return std::nullopt;
    HeldRef<PLRFileInfo> file(registry->GetFileInfo(fileID));
    if (!file)
        return std::nullopt;
    // Loading fills a RAW size the record does not know yet.
    HeldRef<PLRImageInfo> image(LoadImageInfo(file.get(), false));
    MainWindowSplitZoom::SentFileShape shape;
    // Read only after the image was loaded, since loading may have just filled these fields. They
    // can still be -1, which setSplitMode checks for.
    shape.width = file->m_rawWidth;
    shape.height = file->m_rawHeight;
    // The loader hands back an empty image for a file it could not read.
    const bool readable = image && image->GetImageBufferSize() > 0;
    shape.rotation = readable ? static_cast<int32_t>(image->m_orientation) : 1;
    return shape;
}
