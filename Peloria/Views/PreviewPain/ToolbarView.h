// The bar above the preview panes: split buttons, magnification, tools, crop style and ratio, and
// the rotation group. The main window handles the clicks of its buttons and pop-ups and tells it
// which state to show; the toolbar itself validates the angle and ratio fields, stores the ratio
// in the configuration, delays edits with one-shot timers and reports committed values to its
// delegate. Plain logic over the controls' states and frames (y up); ToolbarViewWidget shows them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "PreviewModes.h"
#include "PreviewShapes.h"
#include "Views/RawSettingPain/MainThreadTimers.h"

struct PreferenceConfig;
class ToolbarView;

class PLRToolbarViewDelegate {
public:
    virtual ~PLRToolbarViewDelegate() = default;
    // A typed angle was committed (after the clamp).
    virtual void delegateToolbarViewStartRotate(ToolbarView* toolbar, double angle) = 0;
    // Every slider movement; updatePrev is set for the first movement of a burst.
    virtual void delegateToolbarViewStartRotateForSlider(ToolbarView* toolbar, double angle,
                                                         bool updatePrev) = 0;
    virtual void delegateToolbarViewDidChangedRotateValue(ToolbarView* toolbar) = 0;
    // The ratio is already stored in the configuration when this goes out.
    virtual void delegateToolbarViewUpdateCropRatioValue(ToolbarView* toolbar) = 0;
    virtual bool delegateToolbarViewCheckConfirmCropSize(ToolbarView*) { return false; }
};

// The main window's handlers of the toolbar's buttons and pop-ups.
class ToolbarViewTarget {
public:
    virtual ~ToolbarViewTarget() = default;
    // Split buttons: the button's identifier as a split mode.
    virtual void didSelectPreviewPainSplitMode(int32_t mode) = 0;
    // Tool buttons: "zoomin", "zoomout" or "move".
    virtual void didSelectPreviewActionMode(const std::string& identifier) = 0;
    virtual void didChangePreviewPainCropMode() = 0;
    virtual void onCropStyle(int32_t index) = 0;
    virtual void onRotate90() = 0;
    virtual void didChangePreviewPainRotateArbitaryMode() = 0;
    // Magnification pop-up, actual pixels and fit: the zoom step id.
    virtual void onViewScale(int32_t stepId) = 0;
};

// One control's state as the widget shows it. Frames are in the parent's coordinates, y up: the
// toolbar's for buttons, groups and the separator, the group's for the pop-ups, labels, fields and
// the rotation group's controls.
struct ToolbarControl {
    bool hidden = false;
    bool enabled = true;
    bool on = false;
    PreviewRect frame;
    std::string text;    // caption, label text or field text
    std::string toolTip; // fixed tooltip; the dynamic ones come from stringForToolTip
};

struct ToolbarControls {
    ToolbarControl singlePageBtn, splitRightAndLeftBtn, beforeAfterDiffRightAndLeftBtn;
    ToolbarControl magnificationSepecificationBackView, magnificationSepecificationPopUp;
    ToolbarControl dotByDotBtn, fullViewAngleDisplayBtn, twoScreenZoomInterlockBtn;
    ToolbarControl zoomInBtn, zoomOutBtn, moveBtn;
    ToolbarControl cropBtn, cropStyleLbl, cropStylePopUp, cropStyleBackView, cropBackgroundView;
    ToolbarControl cropRatioWLbl, cropRatioHLbl, cropRatioWValue, cropRatioHValue, cropRatioBackgroundView;
    ToolbarControl rotateBackgroundView, RotateArbitraryBtn, Rotate90Btn, AngleValueTxt, AngleSlider;
    ToolbarControl separator;
};

// A pop-up's items: titles by index, the item's tag equal to its index.
struct ToolbarPopUp {
    std::vector<std::string> titles;
    int32_t selectedIndex = 0; // -1: nothing selected
};

// The three text fields the toolbar acts on.
enum class ToolbarField { AngleValue, CropRatioWidth, CropRatioHeight };

// The angle field's checks: the live one while typing, the one a commit needs.
bool IsAngleLiveText(const std::string& text);
bool IsAngleCommitText(const std::string& text);
// An angle shown with one decimal, independent of the process locale.
std::string FormatAngle(double degrees);
// A ratio entry: 1 to 5 digits, not 0.
bool validateRatioVal(const std::string& text);

class ToolbarView {
public:
    struct Services {
        PreferenceConfig* config = nullptr;
        std::function<void()> saveConfig;
        MainThreadTimers* timers = nullptr;
    };
    static constexpr double kHeight = 36.0;
    static constexpr std::chrono::milliseconds kTypedAngleDelay{2000};
    static constexpr std::chrono::milliseconds kSliderDelay{500};
    static constexpr std::chrono::milliseconds kRatioDelay{2000};

    explicit ToolbarView(Services services);
    ~ToolbarView();
    ToolbarView(const ToolbarView&) = delete;
    ToolbarView& operator=(const ToolbarView&) = delete;

    void initializePrpperty();
    void setDelegate(PLRToolbarViewDelegate* delegate) { delegate_ = delegate; }
    // Called whenever a control's state may have changed; the widget shows it again.
    void setChangeObserver(std::function<void()> observer) { changed_ = std::move(observer); }

    // --- Reflecting operations ----------------------------------------------------------------
    void setPreviewSplitMode(PreviewSplitMode mode);
    PreviewSplitMode getSaveBeforeSplitMode() const { return saveSplitMode; }
    void setSplitButtonEnable(bool enable);
    // The before/after button alone: a comparison needs a developable file.
    void setBeforeAfterButtonEnable(bool enable);
    void setPreviewActionMode(PreviewActionMode mode);
    void setScaleValue(int32_t stepId);
    void setCropMode(bool on);
    void setCropStyle(int32_t index);
    void setHiddenCropControl(bool hidden);
    void setHiddenCropStyleAndRatioValue(bool hidden);
    void setHiddenRotateControl(bool hidden);
    void setRotateValue(double degrees);
    void setTimerRotateCompleted();
    bool isChangedRoteteValue() const { return valueChangeTimer != 0; }
    void invalidateRoteteTimer();
    bool isChangedRatioValue() const { return valueRatioTimer != 0; }
    void invalidateRatioTimer();
    void doCompletedChangeText();

    // --- Its own controls ---------------------------------------------------------------------
    // The field's text as the user left it after a keystroke.
    void controlTextDidChange(ToolbarField field, const std::string& text);
    void controlTextDidEndEditing(ToolbarField field);
    void didChangeAngleSlider(double value);
    // Text of the dynamic tooltips at a point of the toolbar.
    std::string stringForToolTip(QuadPoint point) const;

    // --- What the widget shows ----------------------------------------------------------------
    const ToolbarControls& controls() const { return controls_; }
    // The layout's frames may be changed before set-up.
    ToolbarControls& controls() { return controls_; }
    const ToolbarPopUp& scaleMenu() const { return scaleMenu_; }
    const ToolbarPopUp& cropStyleMenu() const { return cropStyleMenu_; }
    double angleSliderValue() const { return sliderValue_; }
    static constexpr double kAngleSliderMin = -180.0;
    static constexpr double kAngleSliderMax = 180.0;

    PreviewSplitMode saveSplitMode = 0;
    MainThreadTimers::TimerId valueChangeTimer = 0;
    MainThreadTimers::TimerId valueRatioTimer = 0;

private:
    enum class AngleSource { None, Typed, Slider, Completion };
    void validateAngleValueText();
    void restartAngleTimer(AngleSource source, std::chrono::milliseconds delay,
                           void (ToolbarView::*target)());
    void doCompleteChangeSlider();
    void doCompletedRotate();
    void doCompletedChangeRatio();
    void ratioTextDidChange(ToolbarField field, const std::string& text);
    void layOut();
    void notify();

    Services services_;
    PLRToolbarViewDelegate* delegate_ = nullptr;
    std::function<void()> changed_;
    ToolbarControls controls_;
    ToolbarPopUp scaleMenu_;
    ToolbarPopUp cropStyleMenu_;
    double sliderValue_ = 0.0;
    AngleSource pendingAngle_ = AngleSource::None;
};
