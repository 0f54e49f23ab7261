/*
 * Keeps the toolbar's control states and turns edits of its angle and ratio fields into delayed
 * reports to the delegate. The setters change controls_ and the two menus, then notify() calls the
 * observer so that the display can follow. Visibility is derived from cropBtn.on and the selected
 * crop style, so those must be up to date before the setHidden functions run. Typed angles, slider
 * movements and completed rotations share one timer, and the ratio fields share another; a timer
 * id of 0 means that nothing is pending. The constructor sets only the frames, while texts, menus
 * and stored ratio come from initializePrpperty().
 */
#include "ToolbarView.h"

#include <charconv>

#include "Common/Localizer.h"
#include "PreferenceConfig.h"

namespace {

std::string Decimal(int64_t value) {
    return std::to_string(value);
}

// The whole text as a double in the C locale; 0 when it is not one number.
double ParseAngle(const std::string& text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    return error == std::errc() && last == end ? value : 0.0;
}

bool Contains(const PreviewRect& outer, const PreviewRect& inner) {
    return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() && inner.minY() >= outer.minY() &&
           inner.maxY() <= outer.maxY();
}

// The right and top edges are excluded, so a point on the border of two touching frames belongs to
// one of them only.
bool ContainsPoint(const PreviewRect& r, QuadPoint p) {
    return p.real() >= r.minX() && p.real() < r.maxX() && p.imag() >= r.minY() && p.imag() < r.maxY();
}

// The crop-style pop-up: free, then the ratio of the two fields.
const char* const kCropStyleKeys[] = {"TOOLBAR_IMAGE_CROP_STYLE_FREE", "TOOLBAR_IMAGE_CROP_STYLE_RATIO"};

} // namespace

// Lets unfinished entries such as "-" or "1." stand while the user types, although
// IsAngleCommitText refuses both. Empty text is refused here too.
bool IsAngleLiveText(const std::string& text) {
    // ^[-0-9.]+$
    return !text.empty() && text.find_first_not_of("-0123456789.") == std::string::npos;
}

bool IsAngleCommitText(const std::string& text) {
    // ^-?[0-9]+(\.[0-9]+)?$
    size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    // Moves the shared index past a run of digits and tells whether there was at least one. In
    // "12.5" the first call stops at 2 and the second, after the point, at 4, the end of the text;
    // "12." fails in the second call.
    const auto digits = [&text, &i] {
        const size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i > start;
    };
    if (!digits())
        return false;
    if (i == text.size())
        return true;
    if (text[i] != '.')
        return false;
    ++i;
    return digits() && i == text.size();
}

std::string FormatAngle(double degrees) {
    char buffer[64];
    const auto [last, error] =
        std::to_chars(buffer, buffer + sizeof(buffer), degrees, std::chars_format::fixed, 1);
    // A number too long for the buffer, such as 1e70, ends here instead of giving cut-off text.
    if (error != std::errc())
        return "0.0";
    return std::string(buffer, last);
}

// The limit of five digits also keeps the later conversion to int64_t from overflowing. Leading
// zeros pass: "007" is accepted, "000" is not.
bool validateRatioVal(const std::string& text) {
    if (text.empty() || text.size() >= 6)
        return false;
    if (text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    return text.find_first_not_of('0') != std::string::npos;
}

ToolbarView::ToolbarView(Services services) : services_(std::move(services)) {
    layOut();
}

// The timer callbacks hold this, so a pending one must be cancelled before the object goes away.
// The timer service therefore has to outlive the toolbar.
ToolbarView::~ToolbarView() {
    invalidateRoteteTimer();
    invalidateRatioTimer();
}

// Frames inside a group count from the group's own corner. The crop groups abut: 401 + 184 = 585
// starts the ratio group and 585 + 124 = 709 the rotation group, which setHiddenRotateControl
// later moves.
void ToolbarView::layOut() {
    // Controls are 24 points high, centred in the bar; groups are 28 high.
    const auto button = [](double x) { return PreviewRect{x, 6.0, 26.0, 24.0}; };
    ToolbarControls& c = controls_;
    c.singlePageBtn.frame = button(6.0);
    c.splitRightAndLeftBtn.frame = button(34.0);
    c.beforeAfterDiffRightAndLeftBtn.frame = button(62.0);
    c.magnificationSepecificationBackView.frame = {94.0, 4.0, 176.0, 28.0};
    c.magnificationSepecificationPopUp.frame = {2.0, 2.0, 88.0, 24.0};
    c.dotByDotBtn.frame = button(184.0);
    c.fullViewAngleDisplayBtn.frame = button(212.0);
    c.twoScreenZoomInterlockBtn.frame = button(240.0);
    c.zoomInBtn.frame = button(276.0);
    c.zoomOutBtn.frame = button(304.0);
    c.moveBtn.frame = button(332.0);
    c.separator.frame = {364.0, 4.0, 1.0, 28.0};
    c.cropBtn.frame = button(371.0);
    c.cropBackgroundView.frame = {401.0, 4.0, 184.0, 28.0};
    c.cropStyleLbl.frame = {4.0, 6.0, 72.0, 16.0};
    c.cropStyleBackView.frame = {78.0, 2.0, 104.0, 24.0};
    c.cropStylePopUp.frame = {0.0, 0.0, 104.0, 24.0};
    c.cropRatioBackgroundView.frame = {585.0, 4.0, 124.0, 28.0};
    c.cropRatioWLbl.frame = {4.0, 6.0, 14.0, 16.0};
    c.cropRatioWValue.frame = {18.0, 3.0, 42.0, 22.0};
    c.cropRatioHLbl.frame = {64.0, 6.0, 14.0, 16.0};
    c.cropRatioHValue.frame = {78.0, 3.0, 42.0, 22.0};
    c.rotateBackgroundView.frame = {709.0, 4.0, 232.0, 28.0};
    c.RotateArbitraryBtn.frame = {4.0, 2.0, 26.0, 24.0};
    c.Rotate90Btn.frame = {32.0, 2.0, 26.0, 24.0};
    c.AngleValueTxt.frame = {62.0, 3.0, 44.0, 22.0};
    c.AngleSlider.frame = {110.0, 4.0, 118.0, 20.0};
}

void ToolbarView::notify() {
    if (changed_)
        changed_();
}

void ToolbarView::initializePrpperty() {
    ToolbarControls& c = controls_;
    saveSplitMode = 0;
    scaleMenu_.titles.clear();
    for (int tag = 0; tag < kZoomStepCount; ++tag)
        scaleMenu_.titles.push_back(
            tag == 0 ? LocaleStringUtil::getResourceStr("TOOLBAR_SCALE_FULLVIEW")
                     : LocaleStringUtil::getResourceStr("TOOLBAR_SCALE_VALUE_" + std::to_string(tag)));
    c.twoScreenZoomInterlockBtn.enabled = false;
    c.beforeAfterDiffRightAndLeftBtn.enabled = false;
    // Must be off before setCropStyle runs below: setHiddenRotateControl reads it and hides the
    // rotation group when cropping is off.
    c.cropBtn.on = false;

    c.singlePageBtn.toolTip = LocaleStringUtil::getResourceStr("MENU_SINGLE_SCREEN");
    c.beforeAfterDiffRightAndLeftBtn.toolTip = LocaleStringUtil::getResourceStr("MENU_BEFORE_AFTER");
    c.cropBtn.toolTip = LocaleStringUtil::getResourceStr("MENU_IMAGE_CROP");
    c.cropStyleLbl.text = LocaleStringUtil::getResourceStr("TOOLBAR_IMAGE_CROP_STYLE");
    c.cropRatioWLbl.text = LocaleStringUtil::getResourceStr("TOOLBAR_IMAGE_CROP_W");
    c.cropRatioHLbl.text = LocaleStringUtil::getResourceStr("TOOLBAR_IMAGE_CROP_H");
    c.cropRatioWLbl.toolTip = LocaleStringUtil::getResourceStr("TOOLTIP_IMAGE_CROP_W");
    c.cropRatioHLbl.toolTip = LocaleStringUtil::getResourceStr("TOOLTIP_IMAGE_CROP_H");
    c.RotateArbitraryBtn.toolTip = LocaleStringUtil::getResourceStr("MENU_IMAGE_ROTATE_ARBITRARY");
    c.Rotate90Btn.toolTip = LocaleStringUtil::getResourceStr("MENU_IMAGE_ROTATE");
    cropStyleMenu_.titles.clear();
    for (const char* key : kCropStyleKeys)
        cropStyleMenu_.titles.push_back(LocaleStringUtil::getResourceStr(key));

    // Without a configuration the toolbar starts with the ratio 1:1 and the free style.
    const PreferenceConfig* config = services_.config;
    c.cropRatioWValue.text = Decimal(config != nullptr ? static_cast<int64_t>(config->CropRatioWidth) : 1);
    c.cropRatioHValue.text = Decimal(config != nullptr ? static_cast<int64_t>(config->CropRatioHeight) : 1);
    setCropStyle(config != nullptr ? static_cast<int32_t>(config->CropStyle) : 0);

    c.AngleValueTxt.text = "0.0";
    invalidateRoteteTimer();
    invalidateRatioTimer();
    notify();
}

// --- Reflecting operations ----------------------------------------------------------------------

void ToolbarView::setPreviewSplitMode(PreviewSplitMode mode) {
    // Remembers the last mode that is not a comparison, so that a caller can go back to it through
    // getSaveBeforeSplitMode().
    if (mode != kPreviewSplitBeforeAfterHorizontal && mode != kPreviewSplitBeforeAfterVertical)
        saveSplitMode = mode;
    controls_.beforeAfterDiffRightAndLeftBtn.on = mode == kPreviewSplitBeforeAfterHorizontal;
    controls_.singlePageBtn.on = mode == kPreviewSplitSingle;
    notify();
}

void ToolbarView::setSplitButtonEnable(bool enable) {
    controls_.singlePageBtn.enabled = enable;
    controls_.splitRightAndLeftBtn.enabled = enable;
    controls_.beforeAfterDiffRightAndLeftBtn.enabled = enable;
    notify();
}

void ToolbarView::setBeforeAfterButtonEnable(bool enable) {
    controls_.beforeAfterDiffRightAndLeftBtn.enabled = enable;
    notify();
}

void ToolbarView::setPreviewActionMode(PreviewActionMode mode) {
    ToolbarControls& c = controls_;
    if (!IsCropActionMode(mode)) {
        c.zoomInBtn.enabled = c.zoomOutBtn.enabled = c.moveBtn.enabled = true;
        c.zoomInBtn.on = mode == kPreviewActionZoomIn;
        c.zoomOutBtn.on = mode == kPreviewActionZoomOut;
        c.moveBtn.on = mode == kPreviewActionMove;
        // Set before the two calls below in this branch, and likewise in the crop branch, because
        // both derive visibility from it. With the old value the crop groups would show or hide
        // one mode change late.
        c.cropBtn.on = false;
        setHiddenCropStyleAndRatioValue(true);
        setHiddenRotateControl(true);
        c.dotByDotBtn.enabled = c.fullViewAngleDisplayBtn.enabled = true;
        c.magnificationSepecificationPopUp.enabled = true;
    } else {
        c.zoomInBtn.enabled = c.zoomOutBtn.enabled = c.moveBtn.enabled = false;
        c.cropBtn.on = true;
        setHiddenCropStyleAndRatioValue(false);
        setHiddenRotateControl(false);
        // The style, ratio and angle controls work only in these two crop modes. While a level
        // line is awaited they are locked, but magnification stays usable; in the other crop modes
        // both are locked.
        const bool editable = mode == kPreviewActionCropInitial || mode == kPreviewActionCropAdjusted;
        for (ToolbarControl* control : {&c.cropStylePopUp, &c.cropRatioHValue, &c.cropRatioWValue,
                                        &c.Rotate90Btn, &c.AngleValueTxt, &c.AngleSlider})
            control->enabled = editable;
        c.RotateArbitraryBtn.on = mode == kPreviewActionLevelWaiting;
        const bool magnification = mode == kPreviewActionLevelWaiting || editable;
        c.dotByDotBtn.enabled = c.fullViewAngleDisplayBtn.enabled = magnification;
        c.magnificationSepecificationPopUp.enabled = magnification;
    }
    notify();
}

void ToolbarView::setScaleValue(int32_t stepId) {
    // The menu is empty until initializePrpperty() fills it, so before that every step is ignored.
    if (stepId < 0 || stepId >= static_cast<int32_t>(scaleMenu_.titles.size()))
        return;
    if (scaleMenu_.selectedIndex != stepId) {
        scaleMenu_.selectedIndex = stepId;
        notify();
    }
}

void ToolbarView::setCropMode(bool on) {
    controls_.cropBtn.on = on;
    notify();
}

void ToolbarView::setCropStyle(int32_t index) {
    ToolbarControls& c = controls_;
    const bool free = index == 0;
    for (ToolbarControl* control : {&c.cropRatioWLbl, &c.cropRatioHLbl, &c.cropRatioWValue,
                                    &c.cropRatioHValue, &c.cropRatioBackgroundView})
        control->hidden = free;
    // An unknown index leaves the pop-up without a selection. Since -1 differs from 0, the later
    // checks treat it like the ratio style. The selection has to be stored before
    // setHiddenRotateControl, which reads it to place the rotation group.
    const bool known = index >= 0 && index < static_cast<int32_t>(std::size(kCropStyleKeys));
    cropStyleMenu_.selectedIndex = known ? index : -1;
    setHiddenRotateControl(false);
}

void ToolbarView::setHiddenCropControl(bool hidden) {
    controls_.cropBtn.hidden = hidden;
    setHiddenCropStyleAndRatioValue(hidden);
    setHiddenRotateControl(hidden);
}

// Passing false shows the style controls only while the crop button is on, and the ratio controls
// only if, besides that, the style is not the free one. Passing true hides both groups in any
// case.
void ToolbarView::setHiddenCropStyleAndRatioValue(bool hidden) {
    ToolbarControls& c = controls_;
    const bool styleHidden = c.cropBtn.on ? hidden : true;
    for (ToolbarControl* control :
         {&c.cropStyleLbl, &c.cropStyleBackView, &c.cropStylePopUp, &c.cropBackgroundView})
        control->hidden = styleHidden;
    const bool ratioHidden = cropStyleMenu_.selectedIndex != 0 ? styleHidden : true;
    for (ToolbarControl* control : {&c.cropRatioWLbl, &c.cropRatioHLbl, &c.cropRatioWValue,
                                    &c.cropRatioHValue, &c.cropRatioBackgroundView})
        control->hidden = ratioHidden;
    notify();
}

void ToolbarView::setHiddenRotateControl(bool hidden) {
    ToolbarControls& c = controls_;
    c.rotateBackgroundView.hidden = c.cropBtn.on ? hidden : true;
    // The rotation group follows the last visible crop group.
    const PreviewRect& after =
        cropStyleMenu_.selectedIndex != 0 ? c.cropRatioBackgroundView.frame : c.cropBackgroundView.frame;
    // With the frames of layOut() this is 401 + 184 = 585 for the free style, which closes the gap
    // left by the hidden ratio group, and 585 + 124 = 709 otherwise.
    c.rotateBackgroundView.frame.x = after.maxX();
    c.rotateBackgroundView.frame.y = after.minY();
    notify();
}

// Only shows the angle: no timer is started and the delegate is not told. The slider value keeps
// full precision while the text is rounded to one decimal.
void ToolbarView::setRotateValue(double degrees) {
    controls_.AngleValueTxt.text = FormatAngle(degrees);
    sliderValue_ = degrees;
    notify();
}

// --- Angle timers -------------------------------------------------------------------------------

void ToolbarView::restartAngleTimer(AngleSource source, std::chrono::milliseconds delay,
                                    void (ToolbarView::*target)()) {
    // Cancelling first makes the newest edit replace a pending one from whichever source. It also
    // resets pendingAngle_, so the new source can only be stored afterwards. Without a timer
    // service nothing gets scheduled.
    invalidateRoteteTimer();
    if (services_.timers == nullptr)
        return;
    pendingAngle_ = source;
    valueChangeTimer = services_.timers->ScheduleOnce(delay, [this, target] { (this->*target)(); });
}

// The completion handlers call this first as well, so isChangedRoteteValue() is already false when
// the delegate hears from them.
void ToolbarView::invalidateRoteteTimer() {
    if (valueChangeTimer != 0 && services_.timers != nullptr)
        services_.timers->Cancel(valueChangeTimer);
    valueChangeTimer = 0;
    pendingAngle_ = AngleSource::None;
}

void ToolbarView::invalidateRatioTimer() {
    if (valueRatioTimer != 0 && services_.timers != nullptr)
        services_.timers->Cancel(valueRatioTimer);
    valueRatioTimer = 0;
}

// Reports a finished rotation through the same delayed path as the slider, so several calls in
// quick succession lead to one report after the last.
void ToolbarView::setTimerRotateCompleted() {
    restartAngleTimer(AngleSource::Completion, kSliderDelay, &ToolbarView::doCompletedRotate);
}

void ToolbarView::doCompleteChangeSlider() {
    invalidateRoteteTimer();
    if (delegate_ != nullptr)
        delegate_->delegateToolbarViewDidChangedRotateValue(this);
}

void ToolbarView::doCompletedRotate() {
    doCompleteChangeSlider();
}

// Runs when the typing timer expires, when editing ends with a typed angle pending, or when called
// from outside. Text that is no complete number counts as 0, and "-200" becomes -180.0. For
// "12.34" the field shows "12.3" while the slider value and the delegate get 12.34.
void ToolbarView::doCompletedChangeText() {
    invalidateRoteteTimer();
    ToolbarControl& field = controls_.AngleValueTxt;
    if (!IsAngleCommitText(field.text))
        field.text = "0.0";
    double angle = ParseAngle(field.text);
    if (angle < -180.0)
        angle = -180.0;
    if (angle > 180.0)
        angle = 180.0;
    field.text = FormatAngle(angle);
    sliderValue_ = angle;
    // The controls show the final angle before the delegate starts to act on it.
    notify();
    if (delegate_ != nullptr) {
        delegate_->delegateToolbarViewStartRotate(this, angle);
        delegate_->delegateToolbarViewDidChangedRotateValue(this);
    }
}

// Refused text is replaced by the last known angle: with 30 set, typing "30a" or clearing the
// field brings back "30.0". The timer restarts in both cases, so the restored angle is committed
// after the delay too.
void ToolbarView::validateAngleValueText() {
    ToolbarControl& field = controls_.AngleValueTxt;
    if (!IsAngleLiveText(field.text)) {
        field.text = FormatAngle(sliderValue_);
        notify();
    }
    restartAngleTimer(AngleSource::Typed, kTypedAngleDelay, &ToolbarView::doCompletedChangeText);
}

void ToolbarView::didChangeAngleSlider(double value) {
    sliderValue_ = value;
    controls_.AngleValueTxt.text = FormatAngle(value);
    notify();
    // Has to be read before restartAngleTimer stores a new id. For movements at 0, 200 and 400 ms
    // it is true, false, false, and the closing report follows at 900 ms. A typed angle still
    // pending also makes it false, and its commit is then replaced by the slider's.
    const bool updatePrev = valueChangeTimer == 0;
    if (delegate_ != nullptr)
        delegate_->delegateToolbarViewStartRotateForSlider(this, value, updatePrev);
    restartAngleTimer(AngleSource::Slider, kSliderDelay, &ToolbarView::doCompleteChangeSlider);
}

// --- Text fields ----------------------------------------------------------------------------------

void ToolbarView::controlTextDidChange(ToolbarField field, const std::string& text) {
    if (field == ToolbarField::AngleValue) {
        controls_.AngleValueTxt.text = text;
        validateAngleValueText();
        return;
    }
    ratioTextDidChange(field, text);
}

void ToolbarView::ratioTextDidChange(ToolbarField field, const std::string& text) {
    const bool width = field == ToolbarField::CropRatioWidth;
    ToolbarControl& control = width ? controls_.cropRatioWValue : controls_.cropRatioHValue;
    PreferenceConfig* config = services_.config;
    // A refused entry, the empty field included, falls back to the stored number at once and
    // leaves a timer of an earlier valid edit running.
    if (!validateRatioVal(text)) {
        int64_t stored = 1;
        if (config != nullptr)
            stored = width ? config->CropRatioWidth : config->CropRatioHeight;
        control.text = Decimal(stored);
        notify();
        return;
    }
    control.text = text;
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (config != nullptr) {
        if (width)
            config->CropRatioWidth = value;
        else
            config->CropRatioHeight = value;
    }
    // Each accepted keystroke is stored and saved immediately; only the report to the delegate
    // waits. Typing "16" therefore saves 1, then 16, and reports once, provided the second key
    // comes within the delay.
    if (services_.saveConfig)
        services_.saveConfig();
    invalidateRatioTimer();
    if (services_.timers != nullptr)
        valueRatioTimer = services_.timers->ScheduleOnce(kRatioDelay, [this] { doCompletedChangeRatio(); });
}

void ToolbarView::doCompletedChangeRatio() {
    invalidateRatioTimer();
    if (delegate_ != nullptr)
        delegate_->delegateToolbarViewUpdateCropRatioValue(this);
}

void ToolbarView::controlTextDidEndEditing(ToolbarField field) {
    if (field == ToolbarField::AngleValue) {
        // Return commits a typed angle still waiting for its timer.
        if (pendingAngle_ == AngleSource::Typed)
            doCompletedChangeText();
        return;
    }
    // Ending a ratio edit reports even when nothing is pending. The timer is cancelled first so
    // that the same edit is not reported a second time.
    invalidateRatioTimer();
    if (delegate_ != nullptr)
        delegate_->delegateToolbarViewUpdateCropRatioValue(this);
}

// --- Tooltips -------------------------------------------------------------------------------------

std::string ToolbarView::stringForToolTip(QuadPoint point) const {
    const ToolbarControls& c = controls_;
    const std::pair<PreviewRect, const char*> buttons[] = {
        {c.dotByDotBtn.frame, "MENU_ACTUAL_PIXELS"}, {c.fullViewAngleDisplayBtn.frame, "MENU_FIT_ON_SCREEN"},
        {c.zoomInBtn.frame, "MENU_ZOOM_IN"},         {c.zoomOutBtn.frame, "MENU_ZOOM_OUT"},
        {c.moveBtn.frame, "MENU_HAND_TOOL"},
    };
    for (const auto& [frame, key] : buttons) {
        if (!ContainsPoint(frame, point))
            continue;
        // With the frames of layOut() this never applies, since these buttons end at 332 + 26 =
        // 358 and the rotation group starts at 585 or later. It matters when the layout has been
        // changed so that the group covers a button.
        if (c.cropBtn.on && Contains(c.rotateBackgroundView.frame, frame))
            return {};
        return LocaleStringUtil::getResourceStr(key);
    }
    return {};
}
