// The preview toolbar's rules: the angle field with its live and commit checks, the slider and the
// shared angle timer, the ratio fields, the enable table of the action modes, the split-mode
// memory, the place of the rotation group and the dynamic tooltips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSlider>

#include "DialogTestSupport.h"
#include "PreferenceConfig.h"
#include "RawSettingFakes.h"
#include "Views/PreviewPain/ToolbarView.h"
#include "Views/PreviewPain/ToolbarViewWidget.h"
#include "WidgetTestSupport.h"

namespace ToolbarView_test {

namespace {

using namespace std::chrono_literals;
using rawsettingtest::ManualTimers;

// Logs the toolbar's messages in the order of arrival, so one comparison covers content, order and
// number. The angles are kept as well because the log text is rounded to one decimal and would
// hide the difference between 12.34 and 12.3.
class RecordingToolbarDelegate : public PLRToolbarViewDelegate {
public:
    void delegateToolbarViewStartRotate(ToolbarView*, double angle) override {
        messages.push_back("StartRotate " + FormatAngle(angle));
        angles.push_back(angle);
    }
    void delegateToolbarViewStartRotateForSlider(ToolbarView*, double angle, bool updatePrev) override {
        // The " prev" suffix records the flag that the toolbar sets on the first move of a slider
        // burst.
        messages.push_back("Slider " + FormatAngle(angle) + (updatePrev ? " prev" : ""));
    }
    void delegateToolbarViewDidChangedRotateValue(ToolbarView*) override { messages.push_back("DidChanged"); }
    void delegateToolbarViewUpdateCropRatioValue(ToolbarView*) override { messages.push_back("Ratio"); }

    std::vector<std::string> messages;
    std::vector<double> angles;
};

class ToolbarViewTest : public ::testing::Test {
protected:
    // The ratios are put into the configuration before the toolbar is initialised, because
    // initialisation fills the ratio fields from it. The delegate is also in place by then.
    ToolbarViewTest() {
        dialogtest::App();
        config.CropRatioWidth = 3;
        config.CropRatioHeight = 2;
        toolbar.setDelegate(&delegate);
        toolbar.initializePrpperty();
    }
    const ToolbarControls& c() const { return toolbar.controls(); }
    // Types the text one character after another into the emptied field.
    void type(const std::string& text) {
        // Sends growing prefixes, as a live text field would: "12.34" arrives as "1", "12", "12.",
        // "12.3" and "12.34". The live check must accept the unfinished ones or the field would
        // reset in the middle of typing.
        for (size_t n = 1; n <= text.size(); ++n)
            toolbar.controlTextDidChange(ToolbarField::AngleValue, text.substr(0, n));
    }

    PreferenceConfig config;
    int saves = 0;
    ManualTimers timers;
    RecordingToolbarDelegate delegate;
    // Declared last because it holds pointers to the configuration, the timers and the delegate,
    // and its save callback counts in saves. Members are destroyed in reverse order, so the
    // toolbar goes before the things it points to. Its timers move just when a test calls Advance,
    // which makes the delays exact.
    ToolbarView toolbar{{&config, [this] { ++saves; }, &timers}};
};

TEST(ToolbarViewChecks, AngleTextChecksAndFormat) {
    // The live check looks at the characters alone: digits, points and minus signs in any
    // arrangement, but not an empty text. The commit check also wants a finished number, so "12.",
    // ".5" and "1-2" pass the first and fail the second. Neither checks the range: "200" passes
    // both and is limited later.
    struct Case {
        const char* text;
        bool live;
        bool commit;
    };
    const Case cases[] = {
        {"12.34", true, true},  {"-7", true, true},    {"200", true, true},    {"", false, false},
        {"12|5", false, false}, {"|", false, false},   {"-1e3", false, false}, {"1-2", true, false},
        {"12.", true, false},   {".5", true, false},   {"1.2.3", true, false}, {"--1", true, false},
        {"1,5", false, false},  {" 12", false, false}, {"-", true, false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(IsAngleLiveText(k.text), k.live) << k.text;
        EXPECT_EQ(IsAngleCommitText(k.text), k.commit) << k.text;
    }
    EXPECT_EQ(FormatAngle(12.34), "12.3");
    EXPECT_EQ(FormatAngle(-180.0), "-180.0");
    // 0.05 as a double lies slightly above the decimal value, so rounding to one place gives 0.1
    // and not 0.0.
    EXPECT_EQ(FormatAngle(0.05), "0.1");
}

TEST(ToolbarViewChecks, RatioEntries) {
    struct Case {
        const char* text;
        bool valid;
    };
    // An entry needs one to five digits and must not be zero. Leading zeros are allowed but count
    // towards the length, so "00016" just fits while "123456" is too long.
    const Case cases[] = {{"16", true},  {"1", true},    {"99999", true}, {"123456", false},
                          {"0", false},  {"000", false}, {"", false},     {"1a", false},
                          {"-3", false}, {"1.5", false}, {"00016", true}, {" 16", false}};
    for (const Case& k : cases)
        EXPECT_EQ(validateRatioVal(k.text), k.valid) << k.text;
}

TEST_F(ToolbarViewTest, TypedAngleCommitsAfterTwoSeconds) {
    struct Case {
        const char* typed;
        const char* shown;
        double sent;
    };
    // The value sent keeps its full precision while the field shows one decimal. Angles beyond 180
    // either way are limited: 200 becomes 180. "1-2" passes the live check, fails the commit check
    // and ends as 0.
    const Case cases[] = {{"12.34", "12.3", 12.34},
                          {"200", "180.0", 180.0},
                          {"-200", "-180.0", -180.0},
                          {"-7", "-7.0", -7.0},
                          {"1-2", "0.0", 0.0}};
    for (const Case& k : cases) {
        delegate.messages.clear();
        delegate.angles.clear();
        type(k.typed);
        // No time passes between the typed characters, so the two seconds run from the last one.
        // Up to 1999 ms nothing is sent and the changed flag stays set. The next millisecond
        // commits.
        timers.Advance(1999ms);
        EXPECT_TRUE(delegate.messages.empty()) << k.typed;
        EXPECT_TRUE(toolbar.isChangedRoteteValue());
        timers.Advance(1ms);
        EXPECT_EQ(c().AngleValueTxt.text, k.shown) << k.typed;
        ASSERT_EQ(delegate.angles.size(), 1u) << k.typed;
        EXPECT_DOUBLE_EQ(delegate.angles[0], k.sent);
        EXPECT_DOUBLE_EQ(toolbar.angleSliderValue(), k.sent);
        // The rotation comes first and the closing message last. The changed flag is cleared by
        // then, so the next case starts from a clean state.
        EXPECT_EQ(delegate.messages.back(), "DidChanged");
        EXPECT_FALSE(toolbar.isChangedRoteteValue());
    }
}

TEST_F(ToolbarViewTest, RefusedAngleTextShowsTheSliderValue) {
    toolbar.setRotateValue(5.0);
    // A refused text puts the slider's 5.0 back into the field at once, but the commit timer still
    // starts. After two seconds 5.0 is sent, not a value read from the refused text.
    for (const char* text : {"-1e3", "12|5", "1,5"}) {
        delegate.angles.clear();
        toolbar.controlTextDidChange(ToolbarField::AngleValue, text);
        EXPECT_EQ(c().AngleValueTxt.text, "5.0") << text;
        timers.Advance(2s);
        ASSERT_EQ(delegate.angles.size(), 1u) << text;
        EXPECT_DOUBLE_EQ(delegate.angles[0], 5.0) << text;
    }
    // Typed key by key, the letter resets the field at once.
    toolbar.controlTextDidChange(ToolbarField::AngleValue, "-1");
    toolbar.controlTextDidChange(ToolbarField::AngleValue, "-1e");
    EXPECT_EQ(c().AngleValueTxt.text, "5.0");
}

TEST_F(ToolbarViewTest, SliderAfterTypingDropsTheTypedCommit) {
    // The typed 7 would commit two seconds after typing. One second in, the slider takes over the
    // shared timer, so "StartRotate 7.0" must not appear in the log.
    type("7");
    timers.Advance(1s);
    toolbar.didChangeAngleSlider(3.5);
    toolbar.didChangeAngleSlider(4.0);
    EXPECT_EQ(c().AngleValueTxt.text, "4.0");
    // A slider burst closes 500 ms after its last move, so at 499 ms the closing message is still
    // due. Neither move carries the flag, because the typed angle was already pending when the
    // first one came.
    timers.Advance(499ms);
    EXPECT_EQ(delegate.messages, (std::vector<std::string>{"Slider 3.5", "Slider 4.0"}));
    timers.Advance(5s);
    EXPECT_EQ(delegate.messages, (std::vector<std::string>{"Slider 3.5", "Slider 4.0", "DidChanged"}));
    // A new burst starts with the previous-image flag.
    toolbar.didChangeAngleSlider(1.0);
    EXPECT_EQ(delegate.messages.back(), "Slider 1.0 prev");
}

TEST_F(ToolbarViewTest, SliderBurstMarksOnlyItsFirstMove) {
    toolbar.didChangeAngleSlider(1.0);
    toolbar.didChangeAngleSlider(2.0);
    // Both moves share one timer, so the burst ends with a single closing message. With nothing
    // pending beforehand, the first move gets the flag.
    timers.Advance(500ms);
    EXPECT_EQ(delegate.messages, (std::vector<std::string>{"Slider 1.0 prev", "Slider 2.0", "DidChanged"}));
}

TEST_F(ToolbarViewTest, CompletionTimerAndReturn) {
    // Starts the same short wait without an angle, which is why the log holds the closing message
    // alone. The changed flag is set for as long as the wait lasts.
    toolbar.setTimerRotateCompleted();
    EXPECT_TRUE(toolbar.isChangedRoteteValue());
    timers.Advance(500ms);
    EXPECT_EQ(delegate.messages, (std::vector<std::string>{"DidChanged"}));
    delegate.messages.clear();
    toolbar.setTimerRotateCompleted();
    // Cancelling drops the pending message altogether: it is not sent early, and the second that
    // follows brings nothing.
    toolbar.invalidateRoteteTimer();
    timers.Advance(1s);
    EXPECT_TRUE(delegate.messages.empty());
    // Return commits a typed angle at once; with nothing typed it sends nothing.
    toolbar.controlTextDidEndEditing(ToolbarField::AngleValue);
    EXPECT_TRUE(delegate.messages.empty());
    type("9");
    toolbar.controlTextDidEndEditing(ToolbarField::AngleValue);
    EXPECT_EQ(delegate.messages, (std::vector<std::string>{"StartRotate 9.0", "DidChanged"}));
    // Return has to cancel the typed wait as well as commit. Otherwise the same angle would be
    // sent again when the two seconds are over.
    timers.Advance(3s);
    EXPECT_EQ(delegate.messages.size(), 2u);
}

TEST_F(ToolbarViewTest, RatioFieldsStoreSaveAndReport) {
    EXPECT_EQ(c().cropRatioWValue.text, "3");
    EXPECT_EQ(c().cropRatioHValue.text, "2");
    // A refused ratio has no effect beyond restoring the field: the configuration is not saved and
    // no report becomes pending. That differs from a refused angle, which still starts its timer.
    for (const char* refused : {"123456", "0", "", "1a"}) {
        toolbar.controlTextDidChange(ToolbarField::CropRatioWidth, refused);
        EXPECT_EQ(c().cropRatioWValue.text, "3") << refused;
    }
    EXPECT_EQ(saves, 0);
    EXPECT_FALSE(toolbar.isChangedRatioValue());

    toolbar.controlTextDidChange(ToolbarField::CropRatioHeight, "16");
    // A valid ratio is stored and saved right away, while the report to the delegate waits two
    // seconds. A reader of the configuration can thus see the new ratio before the delegate hears
    // of it.
    EXPECT_EQ(static_cast<int64_t>(config.CropRatioHeight), 16);
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(toolbar.isChangedRatioValue());
    timers.Advance(2s);
    EXPECT_EQ(delegate.messages, (std::vector<std::string>{"Ratio"}));
    EXPECT_FALSE(toolbar.isChangedRatioValue());

    // Return sends at once, and the timer no longer fires.
    delegate.messages.clear();
    toolbar.controlTextDidChange(ToolbarField::CropRatioWidth, "4");
    // Ending the edit sends the waiting report and cancels the timer, so the five seconds that
    // follow must add no second one.
    toolbar.controlTextDidEndEditing(ToolbarField::CropRatioWidth);
    EXPECT_EQ(delegate.messages, (std::vector<std::string>{"Ratio"}));
    timers.Advance(5s);
    EXPECT_EQ(delegate.messages.size(), 1u);
    EXPECT_EQ(static_cast<int64_t>(config.CropRatioWidth), 4);
    // A refused entry brings back the stored value, not the one shown at start.
    toolbar.controlTextDidChange(ToolbarField::CropRatioWidth, "0");
    EXPECT_EQ(c().cropRatioWValue.text, "4");
}

TEST_F(ToolbarViewTest, ActionModeEnableTable) {
    // tools covers the zoom and move buttons, cropOn the crop button together with the visibility
    // of the crop controls, and editable the crop and rotation inputs. The last two stand for the
    // arbitrary-rotation button being lit and for the magnification controls being enabled. The
    // editable and arbitraryOn columns are compared just in crop modes, so their values in the
    // first three rows have no effect.
    struct Case {
        PreviewActionMode mode;
        bool tools, cropOn, editable, arbitraryOn, magnification;
    };
    // The three modes with a drag or a line in progress lock both the inputs and the magnification
    // controls. Waiting for the level line locks the inputs but leaves magnification usable.
    const Case cases[] = {
        {kPreviewActionZoomOut, true, false, true, false, true},
        {kPreviewActionZoomIn, true, false, true, false, true},
        {kPreviewActionMove, true, false, true, false, true},
        {kPreviewActionCropInitial, false, true, true, false, true},
        {kPreviewActionCropDrag, false, true, false, false, false},
        {kPreviewActionCropAdjusted, false, true, true, false, true},
        {kPreviewActionRotateDrag, false, true, false, false, false},
        {kPreviewActionLevelWaiting, false, true, false, true, true},
        {kPreviewActionLevelDrawing, false, true, false, false, false},
    };
    // Style 1 is the one with ratio fields. With style 0 their group stays hidden even in crop
    // mode, as the rotation group test shows, so the table uses style 1.
    toolbar.setCropStyle(1);
    for (const Case& k : cases) {
        toolbar.setPreviewActionMode(k.mode);
        // Adds the mode to a failure message, since the checks below are the same for every row.
        SCOPED_TRACE(k.mode);
        EXPECT_EQ(c().zoomInBtn.enabled, k.tools);
        EXPECT_EQ(c().moveBtn.enabled, k.tools);
        EXPECT_EQ(c().cropBtn.on, k.cropOn);
        // Which tool button is lit is compared outside crop mode alone. There, exactly the button
        // of the current mode must be on.
        if (!k.cropOn) {
            EXPECT_EQ(c().zoomInBtn.on, k.mode == kPreviewActionZoomIn);
            EXPECT_EQ(c().zoomOutBtn.on, k.mode == kPreviewActionZoomOut);
            EXPECT_EQ(c().moveBtn.on, k.mode == kPreviewActionMove);
        }
        EXPECT_EQ(c().cropStylePopUp.hidden, !k.cropOn);
        EXPECT_EQ(c().cropRatioWValue.hidden, !k.cropOn);
        EXPECT_EQ(c().rotateBackgroundView.hidden, !k.cropOn);
        if (k.cropOn) {
            EXPECT_EQ(c().cropStylePopUp.enabled, k.editable);
            EXPECT_EQ(c().cropRatioHValue.enabled, k.editable);
            EXPECT_EQ(c().Rotate90Btn.enabled, k.editable);
            EXPECT_EQ(c().AngleValueTxt.enabled, k.editable);
            EXPECT_EQ(c().AngleSlider.enabled, k.editable);
            EXPECT_EQ(c().RotateArbitraryBtn.on, k.arbitraryOn);
        }
        EXPECT_EQ(c().dotByDotBtn.enabled, k.magnification);
        EXPECT_EQ(c().fullViewAngleDisplayBtn.enabled, k.magnification);
        EXPECT_EQ(c().magnificationSepecificationPopUp.enabled, k.magnification);
    }
}

TEST_F(ToolbarViewTest, SplitModeMemoryAndButtons) {
    EXPECT_FALSE(c().beforeAfterDiffRightAndLeftBtn.enabled);
    // Setting 3, then 2, then 1 leaves the remembered mode at 3, so modes 1 and 2 do not overwrite
    // it. Mode 5 does replace it further down.
    toolbar.setPreviewSplitMode(3);
    toolbar.setPreviewSplitMode(2);
    toolbar.setPreviewSplitMode(1);
    EXPECT_EQ(toolbar.getSaveBeforeSplitMode(), 3);
    // The lit button follows the current mode and not the remembered one: the mode is 1 here
    // although 3 is still stored.
    EXPECT_TRUE(c().beforeAfterDiffRightAndLeftBtn.on);
    EXPECT_FALSE(c().singlePageBtn.on);
    toolbar.setPreviewSplitMode(5);
    EXPECT_EQ(toolbar.getSaveBeforeSplitMode(), 5);
    toolbar.setPreviewSplitMode(0);
    EXPECT_TRUE(c().singlePageBtn.on);
    EXPECT_FALSE(c().beforeAfterDiffRightAndLeftBtn.on);
    toolbar.setSplitButtonEnable(true);
    EXPECT_TRUE(c().beforeAfterDiffRightAndLeftBtn.enabled);
    EXPECT_TRUE(c().splitRightAndLeftBtn.enabled);
    // Disabling takes in the single-page button too, not just the split buttons.
    toolbar.setSplitButtonEnable(false);
    EXPECT_FALSE(c().singlePageBtn.enabled);
}

TEST_F(ToolbarViewTest, ZoomPopUpAndTitles) {
    ASSERT_EQ(toolbar.scaleMenu().titles.size(), 14u);
    EXPECT_EQ(toolbar.scaleMenu().titles[0], "Fit");
    EXPECT_EQ(toolbar.scaleMenu().titles[4], "100%");
    toolbar.setScaleValue(4);
    EXPECT_EQ(toolbar.scaleMenu().selectedIndex, 4);
    // An index beyond the 14 entries is ignored and the selection stays at 4, the "100%" entry.
    toolbar.setScaleValue(99);
    EXPECT_EQ(toolbar.scaleMenu().selectedIndex, 4);
}

TEST_F(ToolbarViewTest, RotationGroupFollowsTheLastCropGroup) {
    toolbar.setPreviewActionMode(kPreviewActionCropInitial);
    // Style 0 has no ratio group, so the rotation group moves up against the crop group: its left
    // edge equals that group's right edge, and the tops match. Style 1 brings the ratio group back
    // and pushes the rotation group to the right of it.
    toolbar.setCropStyle(0);
    EXPECT_TRUE(c().cropRatioBackgroundView.hidden);
    EXPECT_FALSE(c().rotateBackgroundView.hidden);
    EXPECT_DOUBLE_EQ(c().rotateBackgroundView.frame.x, c().cropBackgroundView.frame.maxX());
    EXPECT_DOUBLE_EQ(c().rotateBackgroundView.frame.y, c().cropBackgroundView.frame.minY());
    toolbar.setCropStyle(1);
    EXPECT_FALSE(c().cropRatioBackgroundView.hidden);
    EXPECT_DOUBLE_EQ(c().rotateBackgroundView.frame.x, c().cropRatioBackgroundView.frame.maxX());
    // Outside crop mode the whole crop control hides and shows together with the crop button.
    toolbar.setPreviewActionMode(kPreviewActionMove);
    toolbar.setHiddenCropControl(true);
    EXPECT_TRUE(c().cropBtn.hidden);
    EXPECT_TRUE(c().cropStylePopUp.hidden);
    EXPECT_TRUE(c().rotateBackgroundView.hidden);
    // Showing the crop control again does not override the mode. In move mode the crop button
    // returns, while the style pop-up stays hidden until a crop mode is entered.
    toolbar.setHiddenCropControl(false);
    EXPECT_FALSE(c().cropBtn.hidden);
    EXPECT_TRUE(c().cropStylePopUp.hidden);
}

TEST_F(ToolbarViewTest, DynamicToolTipsHideUnderTheRotationGroup) {
    // The frame is copied before the layout is changed below, so the same point can be asked for
    // in each state.
    const PreviewRect zoomIn = c().zoomInBtn.frame;
    const QuadPoint inZoomIn(zoomIn.midX(), zoomIn.midY());
    EXPECT_EQ(toolbar.stringForToolTip(inZoomIn), "Zoom In");
    EXPECT_EQ(toolbar.stringForToolTip({c().moveBtn.frame.midX(), c().moveBtn.frame.midY()}), "Hand Tool");
    // A point over no button gives an empty text and not the tip of the nearest one.
    EXPECT_EQ(toolbar.stringForToolTip({1.0, 1.0}), "");
    // A layout whose crop group ends before the tool buttons: the rotation group covers them.
    toolbar.controls().cropBackgroundView.frame.x =
        zoomIn.x - 10.0 - toolbar.controls().cropBackgroundView.frame.width;
    // The crop group now ends 10 to the left of the zoom button. Entering crop mode with style 0
    // starts the rotation group at that edge, so it lies over the button. The new place has to be
    // set first because the rotation group's position is derived from it.
    toolbar.setPreviewActionMode(kPreviewActionCropInitial);
    toolbar.setCropStyle(0);
    EXPECT_EQ(toolbar.stringForToolTip(inZoomIn), "");
    // Being in crop mode does not silence all tips: this button is not covered by the rotation
    // group and keeps its text.
    EXPECT_EQ(toolbar.stringForToolTip({c().dotByDotBtn.frame.midX(), c().dotByDotBtn.frame.midY()}),
              "Actual Pixels");
    // Leaving crop mode hides the rotation group, and the tip of the button beneath it comes back
    // although the layout has not changed.
    toolbar.setPreviewActionMode(kPreviewActionMove);
    EXPECT_EQ(toolbar.stringForToolTip(inZoomIn), "Zoom In");
}

} // namespace

namespace {

// Receives the button actions that the widget forwards. Angle and ratio results go to the
// toolbar's delegate instead, so the widget test reads two logs.
struct RecordingTarget : ToolbarViewTarget {
    std::vector<std::string> calls;
    void didSelectPreviewPainSplitMode(int32_t mode) override {
        calls.push_back("split " + std::to_string(mode));
    }
    void didSelectPreviewActionMode(const std::string& identifier) override {
        calls.push_back("tool " + identifier);
    }
    void didChangePreviewPainCropMode() override { calls.push_back("crop"); }
    void onCropStyle(int32_t index) override { calls.push_back("style " + std::to_string(index)); }
    void onRotate90() override { calls.push_back("rotate90"); }
    void didChangePreviewPainRotateArbitaryMode() override { calls.push_back("arbitrary"); }
    void onViewScale(int32_t stepId) override { calls.push_back("scale " + std::to_string(stepId)); }
};

// Sends one key press per character with key code 0, since a line edit inserts the event's text.
// Real key presses go through the field's own editing, so the toolbar hears of every step. Callers
// select the old content first so that the first character replaces it.
void Type(QWidget* field, const QString& text) {
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(field, &press);
    }
}

TEST_F(ToolbarViewTest, WidgetRoutesClicksFieldsAndSlider) {
    uitest::WidgetApp();
    // Wraps the fixture's toolbar, so the widget and the c() records describe the same state.
    // control() finds the Qt widget that belongs to a record.
    ToolbarViewWidget widget(toolbar);
    RecordingTarget target;
    widget.setTarget(&target);
    widget.resize(960, 36);
    toolbar.setPreviewActionMode(kPreviewActionCropInitial);
    toolbar.setCropStyle(1);

    // The tools are disabled in crop mode.
    static_cast<QAbstractButton*>(widget.control(c().zoomOutBtn))->click();
    static_cast<QAbstractButton*>(widget.control(c().singlePageBtn))->click();
    static_cast<QAbstractButton*>(widget.control(c().Rotate90Btn))->click();
    static_cast<QAbstractButton*>(widget.control(c().dotByDotBtn))->click();
    // click() on a disabled button does nothing in Qt, so no "tool" entry appears for the zoom
    // button. Actual pixels arrives as step 4, the index of "100%" in the scale menu.
    EXPECT_EQ(target.calls, (std::vector<std::string>{"split 0", "rotate90", "scale 4"}));

    auto* angle = static_cast<QLineEdit*>(widget.control(c().AngleValueTxt));
    angle->selectAll();
    Type(angle, "7.5");
    EXPECT_EQ(c().AngleValueTxt.text, "7.5");
    EXPECT_TRUE(toolbar.isChangedRoteteValue());
    // "7.5x" fails the live check and the field falls back to the slider's value. That is still
    // 0.0, because the typed 7.5 was waiting and had not reached the slider.
    Type(angle, "x");
    EXPECT_EQ(angle->text(), "0.0");

    auto* slider = static_cast<QSlider*>(widget.control(c().AngleSlider));
    // The typed angle still waits: the slider drops it and marks no burst start.
    slider->setValue(125);
    // The Qt slider works in whole steps of a tenth of a degree, so 125 stands for 12.5. The angle
    // field is updated along with it.
    EXPECT_EQ(delegate.messages.back(), "Slider 12.5");
    EXPECT_EQ(angle->text(), "12.5");

    auto* ratio = static_cast<QLineEdit*>(widget.control(c().cropRatioWValue));
    ratio->selectAll();
    Type(ratio, "5");
    // The ratio is in the configuration as soon as the key arrives, before Return is pressed.
    EXPECT_EQ(static_cast<int64_t>(config.CropRatioWidth), 5);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return reaches the toolbar as the end of editing, so the report goes out without the
    // two-second wait and the changed flag is cleared.
    QCoreApplication::sendEvent(ratio, &enter);
    EXPECT_EQ(delegate.messages.back(), "Ratio");
    EXPECT_FALSE(toolbar.isChangedRatioValue());
}

} // namespace

} // namespace ToolbarView_test
