/*
 * Runs crop mode as a state switch over the preview, the toolbar, the dialogs and the host. One
 * toggle enters or leaves the mode according to the host's processing status. A finished frame
 * goes through an optional small-size warning and a confirmation dialog, whose save action sends
 * the crop to a background job and brings the result back to the main thread. The result then
 * decides whether crop mode ends. Rotation commands keep the toolbar's angle and the preview's
 * angle equal. Tooltip flags, the confirmation state and a shared alive flag are the state these
 * paths have in common.
 */
#include "MainWindowCrop.h"

#include <cmath>
#include <cstdio>

#include "Common/Localizer.h"
#include "Common/LocalizedFormats.h"
#include "DebugLog.h"
#include "Dialogs/DialogService.h"
#include "MainWindowIndicators.h"
#include "ProcessingStatus.h"

namespace {

constexpr const char* kCropSizeAlertKind = "CropSizeAlertWindowController";
constexpr const char* kCropConfirmKind = "CropConfirmWindowController";
constexpr const char* kCropAreaKind = "CropAreaInfo";
constexpr const char* kAngleTooltipKind = "PLRAngleTooltipWnd";
constexpr double kCropTooltipOffset = 12.0;
constexpr double kAngleTooltipOffset = 20.0;
// Compared only for key events, because a mouse event leaves keyCode at its default of 0.
constexpr int kKeyCodeEscape = 53;

// Seventeen significant digits let a double survive the trip through text unchanged, so the reader
// of the dialog values gets the exact coordinate. The price is odd-looking text: 0.1 becomes
// 0.10000000000000001.
std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// One decimal is for display only: 12.34 shows as 12.3 with the degree sign. The angle handed to
// the crop itself never passes through this text.
std::string AngleText(double angle) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1lf\u00B0", angle);
    return text;
}

// Flattens a rectangle into four string entries that share a prefix: "screen" gives screenX,
// screenY, screenWidth and screenHeight. Existing entries of those names are overwritten.
void PutRect(std::map<std::string, std::string>& values, const std::string& prefix, const ScreenRect& rect) {
    values[prefix + "X"] = Number(rect.x);
    values[prefix + "Y"] = Number(rect.y);
    values[prefix + "Width"] = Number(rect.width);
    values[prefix + "Height"] = Number(rect.height);
}

// Where a crop dialog goes: centred over the preview, then onto the main window's screen.
void PutDialogPlacement(std::map<std::string, std::string>& values, const MainWindowCropHost& host) {
    PutRect(values, "preview", host.previewPainFrame());
    const ScreenFrames screen = host.mainWindowScreen();
    PutRect(values, "screen", screen.frame);
    PutRect(values, "visible", screen.visible);
}

} // namespace

// 2.5 gives 3 and -2.5 gives -3. The dialog text, the tooltip and the saved area all use this one
// rounding, so the size shown is the size cropped.
int64_t RoundHalfAwayFromZero(double value) {
    return static_cast<int64_t>(std::llround(value));
}

// A frame at 10.9, 20.2 sized 300.5 by 199.4 becomes origin 10, 20 and size 301 by 199. Origin and
// size are converted separately, so the far edge is not rounded on its own.
CropAreaValues CropAreaRecord(const CropRect& rect) {
    return {static_cast<int64_t>(std::trunc(rect.x)), static_cast<int64_t>(std::trunc(rect.y)),
            RoundHalfAwayFromZero(rect.width), RoundHalfAwayFromZero(rect.height)};
}

// One short side is enough, and exactly 240 is not small. The unrounded size is tested, so a width
// of 239.9 brings the warning although the dialog text shows 240.
bool IsSmallCrop(const CropRect& rect) {
    return rect.width < kSmallCropLimit || rect.height < kSmallCropLimit;
}

// 90 gives 180 and stays; 135 gives 225, which wraps to -135; 180 gives 270, which wraps to -90. A
// single subtraction suffices as long as the angle passed in is already within (-180, 180].
double NextRotate90Angle(double angle) {
    double next = angle + 90.0;
    if (next > 180.0)
        next -= 360.0;
    return next;
}

// The order of the tests is a priority: if more than one button reports on, the hand wins over
// zoom in, and zoom in over zoom out.
int32_t ActionModeAfterCrop(bool moveOn, bool zoomInOn, bool zoomOutOn) {
    if (moveOn)
        return 4;
    if (zoomInOn)
        return 3;
    if (zoomOutOn)
        return 2;
    return 1;
}

// Any nonzero code not listed here counts as a failed write, including codes this class has no
// constant for. Such a result makes the save job ask the host for a reason.
bool IsCropWriteFailure(int64_t result) {
    return result != 0 && result != kCropResultOutsideRotated && result != kCropResultReadError &&
           result != kCropResultUnmatch;
}

// The refusal matters only once the success, read and unmatch results are ruled out. A refusal
// with a known text replaces the general write message; otherwise the general one is used.
std::string CropSaveMessageKey(int64_t result, int64_t refusal) {
    if (result == 0 || result == kCropResultOutsideRotated)
        return {};
    if (result == kCropResultReadError)
        return "ERROR_ALERT_MESSAGE_ERROR_FILE_READ_MSG";
    if (result == kCropResultUnmatch)
        return "ERROR_ALERT_MESSAGE_ERROR_FILE_UNMATCH";
    if (const std::optional<CameraErrorText> reason = CameraErrorTextFor(refusal))
        return reason->key;
    return "ERROR_ALERT_MESSAGE_ERROR_FILE_WRITE_MSG";
}

MainWindowCrop::MainWindowCrop(MainWindowCropHost& host, IPreviewPainView& preview, IToolbarView& toolbar,
                               IDialogService& dialogs)
    : m_host(host), m_preview(preview), m_toolbar(toolbar), m_dialogs(dialogs) {}

// Queued jobs hold their own copy of the shared pointer, so the flag outlives this object and they
// can still read it. It is a plain bool without locking, so it must be written and read on the
// main thread only.
MainWindowCrop::~MainWindowCrop() {
    *m_alive = false;
}

// A toggle driven by the host's status alone. In a status that is neither a crop status nor idle
// the call does nothing, so crop mode cannot start in the middle of other processing.
void MainWindowCrop::didChangePreviewPainCropMode() {
    PLR_TRACE();
    const int32_t status = m_host.processingStatus();
    if (IsCropStatus(status))
        leaveCropMode();
    else if (status == ProcessingStatusIdle)
        enterCropMode();
}

void MainWindowCrop::enterCropMode() {
    m_preview.setScaleValue(0);
    m_toolbar.setScaleValue(0);
    m_toolbar.setRotateValue(0.0);
    // The tokens are kept as members because the pauses must last as long as crop mode;
    // leaveCropMode releases them.
    m_cameraPause = m_host.pauseCameraMonitor();
    m_folderPause = m_host.pauseFolderObserver();
    m_host.setFolderMonitoring(false);
    m_host.setSettingListsEnabled(false);
    if (m_host.isThumbnailLoadProgressVisible())
        m_host.showThumbnailProgressIndicator(true);
    applyCropModeSwitch(ProcessingStatusCropMode, kActionModeCropNoFrame);
}

void MainWindowCrop::leaveCropMode() {
    m_toolbar.invalidateRoteteTimer();
    m_preview.setScaleValue(0);
    m_toolbar.setScaleValue(0);
    m_preview.setRotate(0.0);
    m_toolbar.setRotateValue(0.0);
    // The buttons are read here, before applyCropModeSwitch gives the toolbar its new action mode,
    // so the choice reflects what was selected up to now.
    const int32_t mode = ActionModeAfterCrop(m_toolbar.isMoveButtonOn(), m_toolbar.isZoomInButtonOn(),
                                             m_toolbar.isZoomOutButtonOn());
    if (m_host.isThumbnailLoadProgressVisible())
        m_host.showThumbnailProgressIndicator(false);
    m_host.setSettingListsEnabled(true);
    m_cameraPause.Release();
    m_folderPause.Release();
    m_host.setFolderMonitoring(true);
    closeTooltip();
    applyCropModeSwitch(ProcessingStatusIdle, mode);
}

void MainWindowCrop::applyCropModeSwitch(int32_t status, int32_t mode) {
    m_host.setProcessingStatus(status);
    m_preview.setActionMode(mode);
    m_toolbar.setPreviewActionMode(mode);
    m_host.updateMenuStatus();
    m_host.setEnabledProfilePain(status);
    m_host.setEnabledThumbnailPain(status);
}

// Resets rotation and scale only. The processing status, the pauses and the locked panes stay as
// they are, unlike in leaveCropMode.
void MainWindowCrop::delegatePreviewPainCancelCropMode() {
    m_toolbar.setRotateValue(0.0);
    m_preview.setScaleValue(0);
    m_toolbar.setScaleValue(0);
}

// The toolbar gets the new style before the preview is told to update its frame, so a frame
// computed from the toolbar's setting sees the new value.
void MainWindowCrop::onCropStyle(int64_t style) {
    PLR_TRACE();
    m_toolbar.setCropStyle(style);
    m_host.saveCropStyle(style);
    m_preview.updateActivePreviewCropFrame();
}

void MainWindowCrop::delegateToolbarViewUpdateCropRatioValue() {
    m_preview.updateActivePreviewCropFrame();
}

// Reports whether a ratio edit was still waiting and stops its timer. The frame is not updated
// here, in contrast to applyPendingRatio, so the caller has to act on a true result.
bool MainWindowCrop::delegatePreviewPainIsUpdatingCropRatio() {
    const bool pending = m_toolbar.isChangedRatioValue();
    if (pending)
        m_toolbar.invalidateRatioTimer();
    return pending;
}

void MainWindowCrop::delegatePreviewPainNoImage() {
    m_host.updateMenuStatus();
    m_toolbar.setHiddenCropControl(!m_host.isActiveImageSupportedCrop());
}

void MainWindowCrop::delegatePreviewPainNotifyCropSize(const CropEvent&, const CropRect& frame) {
    updateCropArea(frame.width, frame.height);
}

// The pane is the source of truth during a drag: its mode and angle are copied to the toolbar
// before the tooltip is refreshed.
void MainWindowCrop::delegatePreviewPainMouseDragged(const CropEvent&, double width, double height) {
    m_toolbar.setPreviewActionMode(m_preview.activePreviewActionMode());
    m_toolbar.setRotateValue(m_preview.activePreviewAngle());
    updateCropArea(width, height);
}

// The mouse position and the screen are read afresh on every call, so repeated calls during a drag
// carry the current position. Callers set their own visibility flag afterwards.
void MainWindowCrop::showTooltip(const char* kind, double offset, std::vector<std::string> texts) {
    DialogRequest request;
    request.kind = kind;
    request.texts = std::move(texts);
    const ScreenPoint mouse = m_host.mouseLocation();
    const ScreenFrames screen = m_host.mainWindowScreen();
    request.values = {{"mouseX", Number(mouse.x)}, {"mouseY", Number(mouse.y)}, {"offset", Number(offset)}};
    PutRect(request.values, "screen", screen.frame);
    PutRect(request.values, "visible", screen.visible);
    m_dialogs.showDialog(request);
}

void MainWindowCrop::updateCropArea(double width, double height) {
    const std::string unit = LocaleStringUtil::getResourceStr("TOOLTIP_IMAGE_CROP_UNIT");
    showTooltip(kCropAreaKind, kCropTooltipOffset,
                {std::to_string(RoundHalfAwayFromZero(width)) + unit,
                 std::to_string(RoundHalfAwayFromZero(height)) + unit,
                 AngleText(m_preview.activePreviewAngle())});
    m_cropAreaVisible = true;
}

// Closes both tooltips without looking at the visibility flags, unlike closeTooltip, then clears
// the flags to match.
void MainWindowCrop::delegatePreviewPainOutOfRangeMouseUp() {
    m_dialogs.closeDialog(kCropAreaKind);
    m_dialogs.closeDialog(kAngleTooltipKind);
    m_cropAreaVisible = false;
    m_angleTooltipVisible = false;
}

// The reference is to the flag that belongs to the kind, so the two must be passed as a pair. A
// tooltip not marked visible causes no call to the dialog service, which makes repeated closing
// cheap.
void MainWindowCrop::closeTooltipWindow(const char* kind, bool& visible) {
    if (!visible)
        return;
    m_dialogs.closeDialog(kind);
    visible = false;
}

void MainWindowCrop::closeWindowCropArea() {
    closeTooltipWindow(kCropAreaKind, m_cropAreaVisible);
}

void MainWindowCrop::closeTooltip() {
    closeWindowCropArea();
    closeWindowAngleTooltip();
}

void MainWindowCrop::clearConfirming() {
    m_preview.setActivePreviewCropConfirming(false);
    m_host.updateMenuStatus();
}

// Runs up to two dialogs in sequence. A call made while either is open returns at once, so a
// second confirmation cannot start on top of the first. Each exit after that check ends the
// preview's confirming state and refreshes the menus.
void MainWindowCrop::delegatePreviewPainConfirmCropArea(const CropRect& rect) {
    PLR_TRACE();
    if (isCropConfirming())
        return;
    const std::string fileID = m_preview.activePreviewFileID();
    const std::optional<CropSourceFile> source = m_host.cropSourceFile(fileID);
    if (!source) {
        // Without its file there is no name to show and no path to crop.
        PLR_TRACE_LOG("no file for crop confirmation [%s]", fileID.c_str());
        clearConfirming();
        return;
    }
    const int64_t width = RoundHalfAwayFromZero(rect.width);
    const int64_t height = RoundHalfAwayFromZero(rect.height);
    const std::string sizeText =
        Localizer::format(LocFormat::CROP_CONFIRM_MSG_SIZE, width, height).toStdString();
    const std::map<std::string, std::string> sizeValues = {{"cropWidth", std::to_string(width)},
                                                           {"cropHeight", std::to_string(height)}};

    if (IsSmallCrop(rect)) {
        DialogRequest warning;
        warning.kind = kCropSizeAlertKind;
        warning.windowTitleKey = "CROP_CONFIRM_TITLE";
        warning.messageKey = "ERROR_ALERT_MESSAGE_WARN_MINIMUM_CROP_FRAME";
        warning.buttonKeys = {"BUTTON_OK", "BUTTON_CANCEL"};
        warning.texts = {source->fileName, sizeText};
        warning.values = sizeValues;
        PutDialogPlacement(warning.values, m_host);
        // Raised before the menu refresh so that isCropConfirming already answers true, and
        // lowered as soon as the dialog returns so that the refresh in clearConfirming sees false.
        m_cropSizeAlertOpen = true;
        m_host.updateMenuStatus();
        const DialogAnswer answer = m_dialogs.runDialog(warning);
        m_cropSizeAlertOpen = false;
        // Only OK goes on: Cancel and a window closed otherwise abandon the crop.
        if (answer.result != DialogResultOK) {
            clearConfirming();
            return;
        }
    }

    // Must exist before the dialog runs: isConfirmCropOpen tests this pointer, and the save action
    // takes the crop rectangle from it rather than from the dialog's values.
    m_confirmCrop = std::make_unique<ConfirmState>(ConfirmState{rect, fileID});
    DialogRequest confirm;
    confirm.kind = kCropConfirmKind;
    confirm.windowTitleKey = "CROP_CONFIRM_TITLE";
    confirm.messageKey = "CROP_CONFIRM_MSG";
    confirm.buttonKeys = {"BUTTON_SAVE", "BUTTON_SAVE_AS", "BUTTON_CANCEL"};
    confirm.texts = {source->fileName, sizeText};
    confirm.values = sizeValues;
    confirm.values["fileID"] = fileID;
    confirm.values["sourcePath"] = source->path;
    confirm.values["cropX"] = Number(rect.x);
    confirm.values["cropY"] = Number(rect.y);
    PutDialogPlacement(confirm.values, m_host);
    auto onAction = [this, alive = m_alive](const std::map<std::string, std::string>& values) {
        // The callback owns a copy of the flag, so this test touches no member of a window that
        // may be gone.
        if (!*alive)
            return;
        const auto id = values.find("fileID");
        const auto path = values.find("savePath");
        if (id != values.end() && path != values.end())
            delegateConfirmCropSave(id->second, path->second);
    };
    m_host.updateMenuStatus();
    m_dialogs.runActionDialog(confirm, onAction);
    // Covers closing without a save. After a save finishSave has already emptied the pointer, and
    // a second reset does nothing.
    m_confirmCrop.reset();
    m_host.updateMenuStatus();
    m_preview.setActivePreviewCropConfirming(false);
}

// Everything the crop needs from the preview and the confirmation state is gathered here on the
// calling thread, then copied into the job. The job therefore works on fixed values even if the
// preview changes meanwhile.
void MainWindowCrop::delegateConfirmCropSave(const std::string& fileID, const std::string& savePath) {
    PLR_TRACE();
    const std::optional<CropSourceFile> source = m_host.cropSourceFile(fileID);
    if (!source) {
        // The file left the registry while the dialog was open: nothing to read.
        finishSave(kCropResultReadError, savePath);
        return;
    }
    const double width = m_preview.activePreviewImageWidth();
    const double height = m_preview.activePreviewImageHeight();
    PLR_TRACE_LOG("CropImage imageSize[%lf, %lf]", width, height);
    const CropAreaValues area = m_confirmCrop ? CropAreaRecord(m_confirmCrop->rect) : CropAreaValues{};
    const double angle = m_preview.activePreviewAngle();
    // Disabled so that the dialog cannot start a second save while this one runs; finishSave
    // enables it again.
    m_dialogs.setDialogEnabled(kCropConfirmKind, false);
    // The job goes through this pointer instead of m_host, because reading a member would touch
    // this object on the background thread, where it may already be destroyed. The host itself
    // must outlive the job.
    MainWindowCropHost* host = &m_host;
    m_host.runInBackground([this, host, alive = m_alive, sourcePath = source->path, savePath, area, angle,
                            imageWidth = static_cast<int64_t>(width),
                            imageHeight = static_cast<int64_t>(height)] {
        const int64_t result = host->cropImage(sourcePath, savePath, imageWidth, imageHeight, area, angle);
        // Asked in the background, directly after the failed write; for other results the refusal
        // stays 0.
        const int64_t refusal = IsCropWriteFailure(result) ? host->cropWriteRefusal(savePath) : 0;
        host->postToMain([this, alive, result, savePath, refusal] {
            if (*alive)
                finishSave(result, savePath, refusal);
        });
    });
}

// Common end of each save, also of one that never started because the source was unknown. The
// confirmation state goes first, so the menu refresh during leaving no longer sees an open
// confirmation.
void MainWindowCrop::finishSave(int64_t result, const std::string& savePath, int64_t refusal) {
    m_dialogs.setDialogEnabled(kCropConfirmKind, true);
    m_dialogs.closeDialog(kCropConfirmKind);
    m_confirmCrop.reset();
    // Success and the outside-rotated result have an empty key and end without an alert. The
    // refusal is left out here because it only changes which text is chosen, not whether there is
    // one.
    if (!CropSaveMessageKey(result).empty())
        showSaveAlert(result, savePath, refusal);
    // Only this one code keeps crop mode and the frame. Read errors, an unmatch and other write
    // failures show their alert and still leave the mode.
    if (result != kCropResultWriteError) {
        // This is the toggle, so it relies on the status still being a crop status; from idle the
        // same call would enter crop mode.
        didChangePreviewPainCropMode();
        m_host.clearPreviewImageAndRAWSettings();
        m_host.reloadSettingsPanel();
        m_host.updatePreviewImage();
    }
}

void MainWindowCrop::showSaveAlert(int64_t result, const std::string& savePath, int64_t refusal) {
    DialogRequest alert;
    alert.windowTitleKey = "ERROR_TITLE_MSG";
    // The list takes the message's place, so the reason heads the dialog above the path.
    alert.titleKey = CropSaveMessageKey(result, refusal);
    alert.texts = {savePath};
    alert.values = {{"errorStatus", "3"}, {"isList", "1"}};
    // Shown once the main thread's current work is done.
    MainWindowCropHost* host = &m_host;
    // The job does no work of its own; it only posts back. Called from finishSave on the main
    // thread, the alert thus waits until crop mode has been left and the preview updated.
    m_host.runInBackground([this, host, alive = m_alive, alert] {
        host->postToMain([this, alive, alert] {
            if (*alive)
                m_host.showAttentionDialog(alert);
        });
    });
}

// Stops the ratio timer before updating the frame, so the same edit is not applied a second time
// when the timer would have fired. Rotation commands call this first so that they start from the
// current frame.
void MainWindowCrop::applyPendingRatio() {
    if (!m_toolbar.isChangedRatioValue())
        return;
    m_toolbar.invalidateRatioTimer();
    m_preview.updateActivePreviewCropFrame();
}

void MainWindowCrop::onRotate90() {
    PLR_TRACE();
    applyPendingRatio();
    // The step starts from the preview's angle, not the toolbar's text. The result goes to both,
    // so at 135 each receives -135.
    const double angle = NextRotate90Angle(m_preview.activePreviewAngle());
    m_toolbar.setRotateValue(angle);
    m_preview.setActivePreviewRotCompleteWait(true);
    m_preview.setActivePreviewRotate90(true);
    m_preview.setActivePreviewRotate(angle, false, false, false);
    m_toolbar.setTimerRotateCompleted();
}

// A toggle for the level line. From waiting or drawing it goes back to the preview's previous
// mode; from any other mode it starts waiting for a line. Each direction closes the tooltip of the
// mode being left.
void MainWindowCrop::didChangePreviewPainRotateArbitaryMode() {
    PLR_TRACE();
    const int32_t current = m_preview.activePreviewActionMode();
    int32_t mode = kActionModeLevelLineWait;
    if (current == kActionModeLevelLineWait || current == kActionModeLevelLineDraw) {
        mode = m_preview.activePreviewPrevActionMode();
        closeWindowAngleTooltip();
    } else {
        closeWindowCropArea();
    }
    applyPendingRatio();
    if (mode == kActionModeCropNoFrame)
        m_preview.setActivePreviewRotateArbitaryOff(true);
    m_preview.setActionMode(mode);
    m_toolbar.setPreviewActionMode(mode);
    m_host.updateMenuStatus();
}

void MainWindowCrop::delegatePreviewPainAbortAngleAdjust() {
    didChangePreviewPainRotateArbitaryMode();
    closeTooltip();
}

void MainWindowCrop::delegatePreviewPainUpdateAngle(double angle) {
    m_toolbar.setPreviewActionMode(m_preview.activePreviewActionMode());
    updateRotateAngle(angle);
}

void MainWindowCrop::updateRotateAngle(double angle) {
    showTooltip(kAngleTooltipKind, kAngleTooltipOffset, {AngleText(angle)});
    m_angleTooltipVisible = true;
}

void MainWindowCrop::closeWindowAngleTooltip() {
    closeTooltipWindow(kAngleTooltipKind, m_angleTooltipVisible);
}

// Ends a drag or key action in three stages: a drawn level line turns into a crop frame, the
// toolbar copies the resulting mode, and a changed angle is passed on. The mode is asked for again
// at each stage because the first one may change it.
void MainWindowCrop::delegatePreviewPainMouseUp(const CropEvent& event) {
    PLR_TRACE();
    if (m_preview.activePreviewActionMode() != kActionModeLevelLineWait)
        closeWindowAngleTooltip();
    if (m_preview.activePreviewActionMode() == kActionModeLevelLineDraw) {
        // The previous mode is set as well, so a later toggle out of the level line returns to the
        // crop frame rather than to an older mode.
        m_preview.setActivePreviewPrevActionMode(kActionModeCropFrame);
        m_toolbar.setRotateValue(m_preview.activePreviewAngle());
        m_preview.setActionMode(kActionModeCropFrame);
    }
    m_toolbar.setPreviewActionMode(m_preview.activePreviewActionMode());
    if (m_preview.isActivePreviewChangedAngle()) {
        m_toolbar.setRotateValue(m_preview.activePreviewAngle());
        m_toolbar.setTimerRotateCompleted();
        // Consumes the change, so the next mouse-up without a rotation does not start the
        // completion timer again.
        m_preview.setActivePreviewChangedAngle(false);
        m_preview.setActivePreviewRotCompleteWait(true);
    } else if (m_preview.activePreviewActionMode() == kActionModeCropNoFrame) {
        // Only a key event has a key code; a mouse event is not asked for one.
        if (event.isKeyEvent && event.keyCode == kKeyCodeEscape)
            m_toolbar.setRotateValue(m_preview.activePreviewAngle());
        PLR_TRACE_LOG("delegatePreviewPainMouseUp finally.");
    }
    m_host.updateMenuStatus();
}

// Enter completes a rotation value that is still being edited; with nothing pending it has no
// effect.
void MainWindowCrop::delegatePreviewViewPushEnter() {
    if (m_toolbar.isChangedRoteteValue())
        m_toolbar.doCompletedChangeText();
}

void MainWindowCrop::delegateToolbarViewStartRotate(double angle) {
    m_preview.setRotate(angle);
    m_preview.setActivePreviewRotCompleteWait(true);
}

// Unlike delegateToolbarViewStartRotate, a pending ratio is applied before the slider turns the
// image, so the rotation works on the updated frame.
void MainWindowCrop::delegateToolbarViewStartRotateForSlider(double angle, bool updatePrev) {
    applyPendingRatio();
    m_preview.setActivePreviewRotate(angle, true, true, updatePrev);
    m_preview.setActivePreviewRotCompleteWait(true);
}

void MainWindowCrop::delegateToolbarViewDidChangedRotateValue() {
    m_preview.didChangedRotateValue();
}
