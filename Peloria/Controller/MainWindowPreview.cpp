/*
 * Carries calls from the main window controller down to the preview panes and the toolbar, and
 * carries the panes' messages back up to the command handlers. Downward calls pass through
 * MainWindowPreviewPane to the container in m_widget, to the active PreviewView it holds, or to
 * m_toolbar, which stays null until setToolbar is called. Upward messages arrive at
 * MainWindowPreviewCommands, which converts their arguments where needed and hands them to the
 * crop, split and zoom, or batch entries of m_services. A missing toolbar, active pane or service
 * is an ordinary state: the call then does nothing or returns a neutral value. Crop and rotation
 * changes to the active pane go through changeActive, so that the pane is redrawn after them.
 */
#include "MainWindowPreview.h"

#include "Common/MainThreadCheck.h"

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

// Only key events carry a key code.
CropEvent ToCropEvent(const PreviewEvent& event) {
    // The first field tells key events from mouse events: a key code of 0 gives {false, 0}, a key
    // code of 13 gives {true, 13}.
    return {event.keyCode != 0, event.keyCode};
}

} // namespace

// --- The pane container -------------------------------------------------------------------------

void MainWindowPreviewPane::setActionMode(int32_t mode) {
    RequireMainThread("MainWindowPreviewPane::setActionMode");
    // Kept beside the container's own state because activePreviewActionMode answers with it when
    // there is no active pane.
    m_actionMode = mode;
    m_widget.container().setActionMode(mode);
}

void MainWindowPreviewPane::setSplitMode(int32_t mode) {
    RequireMainThread("MainWindowPreviewPane::setSplitMode");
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
    RequireMainThread("MainWindowPreviewPane::setScaleValue");
    // The container must take the step first: the value read back from the active pane below is
    // only meaningful once the new zoom has been applied.
    m_widget.container().setScaleValue(step);
    // The pane may hold the zoom below the step asked: its picture decoded smaller than the image.
    if (const PreviewView* pane = m_widget.container().getActivePreview())
        step = pane->currentScaleValue();
    // Holds the step actually reached, which scaleMode() returns. If 5 is asked and the pane stays
    // at 3, both this field and the toolbar get 3; without an active pane the step asked is kept
    // as it is.
    m_scale = step;
    if (m_toolbar != nullptr)
        m_toolbar->setScaleValue(step);
}

std::string MainWindowPreviewPane::activePreviewFileID() const {
    RequireMainThread("MainWindowPreviewPane::activePreviewFileID");
    PreviewView* pane = m_widget.container().getActivePreview();
    return pane != nullptr ? pane->currentfileID() : std::string();
}

// Walks the panes by index and returns the first visible one whose rectangle holds the point. The
// result is a plain snapshot without pointers, so it can be kept while panes change and be checked
// again by takePress.
std::optional<PanePress> MainWindowPreviewPane::paneAt(double globalX, double globalY) const {
    RequireMainThread("MainWindowPreviewPane::paneAt");
    PreviewPainView& container = m_widget.container();
    for (int32_t index = 0; index < container.paneCount(); ++index) {
        PreviewPaneWidget* widget = m_widget.paneWidget(index);
        const PreviewView* pane = container.getPreviewAtIndex(index);
        if (widget == nullptr || pane == nullptr || !widget->isVisible())
            continue;
        // Each pane has its own coordinate origin, so the screen point is mapped anew for every
        // candidate.
        const QPointF local = widget->mapFromGlobal(QPointF(globalX, globalY));
        // toPoint rounds to the nearest whole pixel before the test. In a pane 100 pixels wide,
        // which holds columns 0 to 99, a local x of 99.4 counts as inside and 99.6 as outside,
        // while -0.4 rounds to 0 and is inside.
        if (!widget->rect().contains(local.toPoint()))
            continue;
        // The content point comes back as one complex number: its real part is x and its imaginary
        // part is y.
        const QuadPoint at = widget->toContent(widget, local);
        // The split mode is stored with the index because the same index can mean another place on
        // the screen in another layout; takePress compares it before using the press.
        return PanePress{index, splitMode(), at.real(), at.imag()};
    }
    return std::nullopt;
}

bool MainWindowPreviewPane::takePress(const PanePress& press) {
    RequireMainThread("MainWindowPreviewPane::takePress");
    const PreviewView* pane = m_widget.container().getPreviewAtIndex(press.paneIndex);
    PreviewPaneWidget* widget = m_widget.paneWidget(press.paneIndex);
    // The recorded press may be out of date by now. It is refused when its pane no longer exists,
    // when the layout has another split mode, or when the pane already has the focus and a click
    // would select nothing new.
    if (pane == nullptr || widget == nullptr || splitMode() != press.splitMode || pane->isFocus())
        return false;
    // The point is already in content coordinates, as paneAt stored it, so it must not be mapped
    // from the screen again.
    widget->click({press.x, press.y});
    return true;
}

// The position is kept in the pane's own geometry. This method and restoreScrollPosition each look
// up the active pane at the time of the call, so they form a pair only while the same pane stays
// active.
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
    // The null test has to come first, as overlays() needs a pane. An index without a pane counts
    // as hidden, so callers see no button on offer there.
    return pane == nullptr || pane->overlays().updatePreviewButtonHidden;
}

void MainWindowPreviewPane::setStepScale(int32_t direction) {
    // The container finds the active pane itself, so the lambda ignores its argument; changeActive
    // supplies the check for a pane and the redraw.
    changeActive([&](PreviewView&) { m_widget.container().setStepScale(direction); });
}

bool MainWindowPreviewPane::isShowEnableImage() const {
    PreviewView* pane = m_widget.container().getActivePreview();
    return pane != nullptr && pane->isShowEnableImage();
}

PreviewPicture MainWindowPreviewPane::pictureOf(const PLRImageInfo* image) const {
    return m_widget.container().pictureOf(image);
}

int32_t MainWindowPreviewPane::activePreviewActionMode() const {
    PreviewView* pane = m_widget.container().getActivePreview();
    // The pane's own mode wins over the remembered one. Without a pane the answer is the mode last
    // given to setActionMode, or the initial 4 before any such call.
    return pane != nullptr ? pane->actionMode() : m_actionMode;
}

// Runs the change at once, before returning, which is why the callers' lambdas may capture their
// parameters by reference. The function must not be stored for later.
void MainWindowPreviewPane::changeActive(const std::function<void(PreviewView&)>& change) {
    PreviewView* pane = m_widget.container().getActivePreview();
    // Without an active pane the change is not called at all, so a value set now is not remembered
    // for a pane that becomes active later.
    if (pane == nullptr)
        return;
    change(*pane);
    // The same pane pointer is used again after the change, so a change must not destroy the pane.
    // A pane without a content view keeps the change and just has nothing to redraw.
    if (pane->contentView != nullptr)
        pane->contentView->update();
}

void MainWindowPreviewPane::setRotate(double angle) {
    // Takes the container's route, which needs the angle alone; setActivePreviewRotate goes to the
    // pane's geometry and lets the caller choose mask, grid and updatePrev.
    changeActive([&](PreviewView&) { m_widget.container().setRotate(angle); });
}

void MainWindowPreviewPane::didChangedRotateValue() {
    changeActive([&](PreviewView&) { m_widget.container().didChangedRotateValue(); });
}

double MainWindowPreviewPane::activePreviewAngle() const {
    PreviewView* pane = m_widget.container().getActivePreview();
    // 0.0 can mean an unrotated picture or no active pane; the value alone does not tell them
    // apart.
    return pane != nullptr ? pane->geometry().dAngle : 0.0;
}

int32_t MainWindowPreviewPane::activePreviewPrevActionMode() const {
    PreviewView* pane = m_widget.container().getActivePreview();
    // The fallback is the fixed 1 that the interface also uses as its default, not m_actionMode.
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
    changeActive([&](PreviewView& pane) { pane.geometry().isRotate90 = rotate90; });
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
    // Width and height are both 0.0 without an active pane, so a caller that divides by them, for
    // a ratio or a scale, has to test for zero first.
    return pane != nullptr ? pane->geometry().imageSize.width : 0.0;
}

double MainWindowPreviewPane::activePreviewImageHeight() const {
    PreviewView* pane = m_widget.container().getActivePreview();
    return pane != nullptr ? pane->geometry().imageSize.height : 0.0;
}

bool MainWindowPreviewPane::isUpdatePreviewButtonHidden() const {
    PreviewView* pane = m_widget.container().getActivePreview();
    // Gives the same answer as isUpdatePreviewButtonHiddenAt, but for the active pane: true when
    // there is none.
    return pane == nullptr || pane->overlays().updatePreviewButtonHidden;
}

// --- The toolbar ----------------------------------------------------------------------------------

void MainWindowPreviewPane::setPreviewActionMode(int32_t mode) {
    RequireMainThread("MainWindowPreviewPane::setPreviewActionMode");
    // Reaches the toolbar alone; the panes take their mode through setActionMode.
    if (m_toolbar != nullptr)
        m_toolbar->setPreviewActionMode(mode);
}

void MainWindowPreviewPane::setPreviewSplitMode(int32_t mode) {
    RequireMainThread("MainWindowPreviewPane::setPreviewSplitMode");
    // Likewise the toolbar's side only: the layout of the panes is changed by setSplitMode.
    if (m_toolbar != nullptr)
        m_toolbar->setPreviewSplitMode(mode);
}

void MainWindowPreviewPane::setHiddenCropControl(bool hidden) {
    RequireMainThread("MainWindowPreviewPane::setHiddenCropControl");
    if (m_toolbar != nullptr)
        m_toolbar->setHiddenCropControl(hidden);
}

int32_t MainWindowPreviewPane::getSaveBeforeSplitMode() const {
    // Both base interfaces declare this method, so this one body answers calls made through either
    // of them. The value is the toolbar's, and 0 without a toolbar.
    return m_toolbar != nullptr ? m_toolbar->getSaveBeforeSplitMode() : 0;
}

void MainWindowPreviewPane::setSplitButtonEnable(bool enable) {
    RequireMainThread("MainWindowPreviewPane::setSplitButtonEnable");
    if (m_toolbar != nullptr)
        m_toolbar->setSplitButtonEnable(enable);
}

void MainWindowPreviewPane::setBeforeAfterButtonEnable(bool enable) {
    RequireMainThread("MainWindowPreviewPane::setBeforeAfterButtonEnable");
    if (m_toolbar != nullptr)
        m_toolbar->setBeforeAfterButtonEnable(enable);
}

bool MainWindowPreviewPane::isCropButtonOn() const {
    // Reads the button's state from the toolbar's controls on each call, with no copy kept here
    // that could fall behind. The other button queries below work the same way and answer false
    // without a toolbar.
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
    RequireMainThread("MainWindowPreviewPane::setCropStyle");
    if (m_toolbar != nullptr)
        m_toolbar->setCropStyle(index);
}

void MainWindowPreviewPane::setRotateValue(double degrees) {
    RequireMainThread("MainWindowPreviewPane::setRotateValue");
    // Passes the number to the toolbar only; turning the picture is the work of setRotate or
    // setActivePreviewRotate.
    if (m_toolbar != nullptr)
        m_toolbar->setRotateValue(degrees);
}

void MainWindowPreviewPane::setTimerRotateCompleted() {
    if (m_toolbar != nullptr)
        m_toolbar->setTimerRotateCompleted();
}

bool MainWindowPreviewPane::isChangedRoteteValue() const {
    // Without a toolbar no angle change can be waiting, so the answer is false;
    // isChangedRatioValue follows the same rule for the ratio.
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
    // An empty std::function throws when called, so each handler is tested first. No file is
    // passed: this command covers the thumbnail selection, unlike the pane menu's commands below,
    // which name one file.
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
    // The file is read from the pane whose menu was used, which need not be the active pane, and
    // it is read now, before the batch starts. The container must not be null here.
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

void MainWindowPreviewCommands::delegatePreviewPainMouseDragged(PreviewPainView*, const PreviewEvent& event,
                                                                PreviewSize size) {
    // The preview's event and size types are turned into a CropEvent and two plain numbers, so the
    // crop handler receives none of the preview's own types.
    if (m_services.crop != nullptr)
        m_services.crop->delegatePreviewPainMouseDragged(ToCropEvent(event), size.width, size.height);
}

void MainWindowPreviewCommands::delegatePreviewPainMouseUp(PreviewPainView*, const PreviewEvent& event) {
    if (m_services.crop != nullptr)
        m_services.crop->delegatePreviewPainMouseUp(ToCropEvent(event));
}

void MainWindowPreviewCommands::delegatePreviewPainNotifyCropSize(PreviewPainView*, const PreviewEvent& event,
                                                                  const PreviewRect& frame) {
    // The frame is passed by position, so the order x, y, width, height must be kept: a frame at
    // (10, 20) of 300 by 200 becomes {10, 20, 300, 200}.
    if (m_services.crop != nullptr)
        m_services.crop->delegatePreviewPainNotifyCropSize(ToCropEvent(event),
                                                           {frame.x, frame.y, frame.width, frame.height});
}

void MainWindowPreviewCommands::delegatePreviewPainConfirmCropArea(PreviewPainView*,
                                                                   const PreviewRect& area) {
    // Same positional copy as for the crop size, but without an event, since only the confirmed
    // area counts.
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
    // This message expects an answer: without a crop handler no ratio is being updated, so the
    // pane is told false.
    return m_services.crop != nullptr && m_services.crop->delegatePreviewPainIsUpdatingCropRatio();
}

void MainWindowPreviewCommands::delegatePreviewPainNoImage(PreviewPainView*) {
    if (m_services.crop != nullptr)
        m_services.crop->delegatePreviewPainNoImage();
}

void MainWindowPreviewCommands::delegatePreviewPainFinishScreenAnimation(PreviewPainView*) {
    // From here down the receiver is splitZoom instead of crop. The two pointers are tested
    // separately, as one may be set without the other.
    if (m_services.splitZoom != nullptr)
        m_services.splitZoom->delegatePreviewPainFinishScreenAnimation();
}

void MainWindowPreviewCommands::delegatePreviewPainMouseExited(PreviewPainView*) {
    if (m_services.splitZoom != nullptr)
        m_services.splitZoom->delegatePreviewPainMouseExited();
}

void MainWindowPreviewCommands::delegatePreviewPainMouseMove(PreviewPainView*, QuadPoint point) {
    // The point is a complex number and is split into x and y here: 120 + 45i is passed on as 120
    // and 45.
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
    // The state goes to the split and zoom handler; this method does not touch the toolbar's
    // button itself.
    if (m_services.splitZoom != nullptr)
        m_services.splitZoom->updateBAButtonState(enabled);
}
