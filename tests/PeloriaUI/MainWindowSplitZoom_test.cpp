// The main window's split-mode, zoom and mouse-tool commands over recording fake panes, a manual
// dispatcher (main-thread and worker jobs wait for the test) and timers the test advances.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Controller/MainWindowSplitZoom.h"
#include "Controller/ProcessingStatus.h"
#include "ManualDispatcher.h"
#include "RawSettingFakes.h"

namespace MainWindowSplitZoom_test {

namespace {

using Log = std::vector<std::string>;

// Writes the calls that tests check into a log shared with the toolbar and the window callbacks,
// so one comparison covers both the calls and their order across all of them. Its public fields
// are the answers a test prepares, and the setters update them as a pane would.
class FakePreview : public IPreviewPainView {
public:
    explicit FakePreview(Log& log) : m_log(log) {}
    int32_t mode = 0;
    int32_t actionMode = 4;
    int32_t focus = -1;
    bool buttonHidden = true;
    bool showEnable = true;
    bool animating = true;
    int32_t scale = 0;
    // The fixed step the pane holds the zoom at when a larger one (a smaller id) is asked; 0: none.
    int32_t heldStep = 0;

    void setActionMode(int32_t value) override {
        actionMode = value;
        m_log.push_back("container action " + std::to_string(value));
    }
    void setIsAnimation(bool) override {}
    void setSplitMode(int32_t value) override {
        mode = value;
        m_log.push_back("container split " + std::to_string(value));
    }
    // Returns the last mode set, so a command that reads the layout after changing it sees its own
    // change. The toggling of before/after depends on this.
    int32_t splitMode() const override { return mode; }
    int32_t scaleMode() const override { return scale; }
    int32_t activePreviewIndex() const override { return 0; }
    void setScaleValue(int32_t step) override {
        // The step asked is logged before the hold is applied, so the log can show 4 while
        // scaleMode() answers 5.
        m_log.push_back("container scale " + std::to_string(step));
        // With heldStep 5, a request for 4 gives 5, a request for 7 stays 7, and 0 always passes
        // through.
        scale = heldStep != 0 && step != 0 && step < heldStep ? heldStep : step;
    }
    void changeInformationDisplay(bool) override {}
    std::string activePreviewFileID() const override { return "1"; }
    int32_t activePreviewActionMode() const override { return actionMode; }
    bool isShowEnableImage() const override { return showEnable; }
    bool isUpdatePreviewButtonHidden() const override { return buttonHidden; }
    void setPreviewIndicatorHidden(int32_t, bool) override {}
    void clearAllPreviewImage() override { m_log.push_back("container clear"); }
    int32_t focusPreviewIndex() const override { return focus; }
    // Only pane 0 follows the test's setting; any other index reports a hidden button.
    bool isUpdatePreviewButtonHiddenAt(int32_t index) const override { return index != 0 || buttonHidden; }
    void setStepScale(int32_t direction) override { m_log.push_back("step " + std::to_string(direction)); }
    bool isLayoutAnimating() const override { return animating; }

private:
    Log& m_log;
};

// Logs the split and scale calls, whose order matters to the tests, and keeps the rest as plain
// fields. Logging the others too would break the tests that compare the whole log.
class FakeToolbar : public IToolbarView {
public:
    explicit FakeToolbar(Log& log) : m_log(log) {}
    int32_t savedMode = 3;
    bool cropOn = false;
    bool splitEnabled = true;
    // Empty until the first call, so a test can tell a button that was never set from one set to
    // false.
    std::optional<bool> beforeAfterEnabled;
    int32_t actionMode = 0;

    void setPreviewActionMode(int32_t mode) override { actionMode = mode; }
    void setPreviewSplitMode(int32_t mode) override {
        m_log.push_back("toolbar split " + std::to_string(mode));
    }
    void setScaleValue(int32_t step) override { m_log.push_back("toolbar scale " + std::to_string(step)); }
    void setHiddenCropControl(bool) override {}
    int32_t getSaveBeforeSplitMode() const override { return savedMode; }
    void setSplitButtonEnable(bool enable) override { splitEnabled = enable; }
    void setBeforeAfterButtonEnable(bool enable) override { beforeAfterEnabled = enable; }
    bool isCropButtonOn() const override { return cropOn; }

private:
    Log& m_log;
};

// Holds the fakes and builds the object under test on first use. The services point at the
// fixture's own fields or read them through lambdas at call time, so a test can change a field
// before or after that first use and the next command sees the new value.
class SplitZoomTest : public ::testing::Test {
protected:
    void SetUp() override { status.storeProcessingStatus(ProcessingStatusIdle); }

    MainWindowSplitZoom& commands() {
        if (!m_commands) {
            MainWindowSplitZoom::Services services;
            services.preview = &preview;
            services.toolbar = &toolbar;
            services.status = &status;
            services.dispatcher = &dispatcher;
            services.timers = &timers;
            // Tests switch onMain to play a call from a worker; no real thread is started.
            services.isMainThread = [this] { return onMain; };
            // These four are pointers into the fixture: the commands write through them, and the
            // tests read the results from the fields.
            services.isNeedSetBeforeImage = &needSetBeforeImage;
            services.prevOrwWidth = &prevWidth;
            services.prevOrwHeight = &prevHeight;
            services.prevImageRotate = &prevRotate;
            services.showHistogramOfSlot = [this](int32_t slot) {
                log.push_back("histogram slot " + std::to_string(slot));
            };
            services.slotNeedsDevelopment = [this](int32_t) { return slotNeedsDevelopment; };
            services.doForcedPreviewImage = [this] { log.push_back("forced"); };
            services.doPreviewImageIfNessary = [this] { log.push_back("if necessary"); };
            services.sentFileShape = [this] { return sentShape; };
            services.leaveCropMode = [this] { log.push_back("leave crop"); };
            services.closeTooltip = [this] { log.push_back("close tooltip"); };
            services.updateMenuScaleVal = [this](int32_t id) {
                log.push_back("menu scale " + std::to_string(id));
            };
            services.updateMenuStatus = [this] { log.push_back("menu status"); };
            services.changeInformationDisplay = [this] { log.push_back("information display"); };
            services.setProgressIndicatorViewHidden = [this](bool hidden) {
                log.push_back(std::string("window progress ") + (hidden ? "hidden" : "shown"));
            };
            services.setPreviewIndicatorHidden = [this](bool hidden, bool multiple) {
                log.push_back(std::string("pane progress ") + (hidden ? "hidden" : "shown") +
                              (multiple ? " multiple" : ""));
            };
            // The service is a factory: it returns the sink that receives the points. The casts
            // drop fractions, so 12 and -3 are recorded as "12,-3".
            services.histogramCursor = [this]() -> MainWindowSplitZoom::CursorSink {
                return [this](double x, double y) {
                    cursor.push_back(std::to_string(static_cast<int>(x)) + "," +
                                     std::to_string(static_cast<int>(y)));
                };
            };
            m_commands = std::make_unique<MainWindowSplitZoom>(std::move(services));
        }
        return *m_commands;
    }
    // Matches a whole entry, not a part of one: "toolbar split" would not find "toolbar split 3".
    bool Contains(const std::string& entry) const {
        return std::find(log.begin(), log.end(), entry) != log.end();
    }

    // Has to stay above preview and toolbar, which bind a reference to it when they are
    // initialised.
    Log log;
    FakePreview preview{log};
    FakeToolbar toolbar{log};
    ProcessingStatus status;
    testsupport::ManualDispatcher dispatcher;
    rawsettingtest::ManualTimers timers;
    bool onMain = true;
    // Starts as true, so that a false afterwards proves the command cleared it.
    bool needSetBeforeImage = true;
    int64_t prevWidth = 0, prevHeight = 0;
    int32_t prevRotate = 0;
    bool slotNeedsDevelopment = false;
    std::optional<MainWindowSplitZoom::SentFileShape> sentShape;
    std::vector<std::string> cursor;

private:
    // Declared last and so destroyed first, while the fakes and fields whose addresses it holds
    // still exist.
    std::unique_ptr<MainWindowSplitZoom> m_commands;
};

// --- The user's choice of a layout ----------------------------------------------------------------

TEST_F(SplitZoomTest, ChoiceOfLayoutFollowsModeStatusAndCrop) {
    // One row is a starting layout, status and crop state, the mode the user picks, and what must
    // follow. Picking 1 while 1 or 2 is shown gives single view, 0, even though the toolbar
    // remembers 3; a direct setSplitMode call returns to the remembered mode instead. An accepted
    // choice ends at status 8 with the buttons off, and a dropped one leaves mode, status and
    // buttons as they were.
    struct Case {
        const char* name;
        int32_t current;
        int32_t status;
        bool cropOn;
        int32_t chosen;
        int32_t expectedMode;
        int32_t expectedStatus;
        bool buttonsEnabled;
        bool leftCrop;
    };
    const Case cases[] = {
        {"a new layout animates at status 8", 0, 1, false, 3, 3, 8, false, false},
        {"before/after again gives single view", 1, 1, false, 1, 0, 8, false, false},
        {"the other before/after also gives single view", 2, 1, false, 1, 0, 8, false, false},
        {"the shown layout only sets the buttons", 3, 1, false, 3, 3, 1, true, false},
        {"dropped while animating", 0, 8, false, 5, 0, 8, true, false},
        {"dropped while converting", 0, 3, false, 5, 0, 3, true, false},
        {"crop mode is left first", 0, 1, true, 3, 3, 8, false, true},
        {"crop mode stays in before/after", 1, 1, true, 1, 0, 8, false, false},
        {"-1 is ignored", 0, 1, false, -1, 0, 1, true, false},
        {"an unknown mode is ignored", 0, 1, false, 9, 0, 1, true, false},
    };
    // All rows share one command object, so everything a row can change is set again first. The
    // preview reports a running animation throughout, which is why accepted choices stay at status
    // 8.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        preview.mode = c.current;
        toolbar.cropOn = c.cropOn;
        toolbar.splitEnabled = true;
        status.storeProcessingStatus(c.status);
        commands().didSelectPreviewPainSplitMode(c.chosen);
        EXPECT_EQ(preview.mode, c.expectedMode);
        EXPECT_EQ(status.getProcessingStatus(), c.expectedStatus);
        EXPECT_EQ(toolbar.splitEnabled, c.buttonsEnabled);
        EXPECT_EQ(Contains("leave crop"), c.leftCrop);
        if (c.leftCrop) {
            // Crop mode must end before the layout changes, so its entry has to come before any
            // split call in the log.
            EXPECT_EQ(log.front(), "leave crop");
        }
    }
}

// Comparing the whole log shows that the container gets no split call: choosing 3 while 3 is shown
// only brings the buttons back in line with the layout.
TEST_F(SplitZoomTest, ShownLayoutSetsOnlyTheToolbarButtons) {
    preview.mode = 3;
    commands().didSelectPreviewPainSplitMode(3);
    EXPECT_EQ(log, Log{"toolbar split 3"});
}

// The end of the animation has two effects at different times: the status is idle at once, but the
// buttons return only after 200 ms. Advancing 199 ms and then 1 ms pins that delay from both
// sides.
TEST_F(SplitZoomTest, AnimationEndIdlesAndEnablesButtonsAfterTheDelay) {
    commands().didSelectPreviewPainSplitMode(5);
    ASSERT_EQ(status.getProcessingStatus(), ProcessingStatusSplitModeAnimating);
    commands().delegatePreviewPainFinishScreenAnimation();
    EXPECT_EQ(status.getProcessingStatus(), ProcessingStatusIdle);
    timers.Advance(std::chrono::milliseconds(199));
    EXPECT_FALSE(toolbar.splitEnabled);
    timers.Advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(toolbar.splitEnabled);
}

// An end message that arrives during a conversion must not set the status to idle. Advancing a
// full second, well past the 200 ms delay, shows that no timer was started either.
TEST_F(SplitZoomTest, AnimationEndOutsideStatus8ChangesNothing) {
    status.storeProcessingStatus(ProcessingStatusConverting);
    toolbar.splitEnabled = false;
    commands().delegatePreviewPainFinishScreenAnimation();
    timers.Advance(std::chrono::seconds(1));
    EXPECT_EQ(status.getProcessingStatus(), ProcessingStatusConverting);
    EXPECT_FALSE(toolbar.splitEnabled);
}

TEST_F(SplitZoomTest, LayoutWithoutAnimationDoesNotStayAtStatus8) {
    // With no animation running, the test sends no end message, so the command itself has to
    // return the status to idle. If it stayed at 8, later choices would be dropped, as in the
    // table's "dropped while animating" row. The buttons still wait their 200 ms.
    preview.animating = false;
    commands().didSelectPreviewPainSplitMode(3);
    EXPECT_EQ(status.getProcessingStatus(), ProcessingStatusIdle);
    timers.Advance(std::chrono::milliseconds(200));
    EXPECT_TRUE(toolbar.splitEnabled);
    // The next choice is taken.
    commands().didSelectPreviewPainSplitMode(5);
    EXPECT_EQ(preview.mode, 5);
}

// --- Applying a layout ----------------------------------------------------------------------------

TEST_F(SplitZoomTest, SettingTheShownBeforeAfterReturnsToTheRememberedMode) {
    // Mode 2 is already shown, so asking for 2 again means leaving it: the layout goes to the
    // toolbar's remembered 4, and the toolbar is told 4, not the 2 that was asked for.
    preview.mode = 2;
    toolbar.savedMode = 4;
    commands().setSplitMode(2);
    EXPECT_EQ(preview.mode, 4);
    EXPECT_FALSE(needSetBeforeImage);
    EXPECT_TRUE(Contains("toolbar split 4"));
    // A direct call leaves the status and the buttons alone.
    EXPECT_EQ(status.getProcessingStatus(), ProcessingStatusIdle);
    EXPECT_TRUE(toolbar.splitEnabled);
}

// The histogram moves to slot 1 only when pane 0 had the focus on leaving mode 1. Focus on pane 1,
// or an index of -1, leaves it alone.
TEST_F(SplitZoomTest, LeavingBeforeAfterFromTheBeforePaneShowsSlot1InTheHistogram) {
    struct Case {
        int32_t focus;
        bool histogram;
    };
    for (const Case c : {Case{0, true}, Case{1, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.focus);
        log.clear();
        // Each pass ends in mode 0, so the mode is set back to 1; otherwise the later passes would
        // not be leaving before/after.
        preview.mode = 1;
        preview.focus = c.focus;
        commands().setSplitMode(0);
        EXPECT_EQ(Contains("histogram slot 1"), c.histogram);
        EXPECT_EQ(preview.mode, 0);
    }
}

// Only a hidden button together with a slot that needs development leads to the "if necessary"
// path. A visible button forces development even when the slot needs it, and so does a slot that
// needs none.
TEST_F(SplitZoomTest, EnteringBeforeAfterDevelopsAsThePaneNeeds) {
    struct Case {
        const char* name;
        bool buttonHidden;
        bool needsDevelopment;
        const char* expected;
    };
    const Case cases[] = {
        {"update-preview button shown", false, true, "forced"},
        {"empty slot or quality preview", true, true, "if necessary"},
        {"speed-priority preview", true, false, "forced"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        preview.mode = 0;
        preview.buttonHidden = c.buttonHidden;
        slotNeedsDevelopment = c.needsDevelopment;
        commands().setSplitMode(1);
        // Development has to be the last call, after the layout and toolbar have changed, and the
        // count below makes sure that only one of the two kinds runs.
        EXPECT_EQ(log.back(), c.expected);
        EXPECT_EQ(std::count(log.begin(), log.end(), "forced") +
                      std::count(log.begin(), log.end(), "if necessary"),
                  1);
    }
}

TEST_F(SplitZoomTest, EnteringBeforeAfterRecordsTheSentFileShapeOnlyWhenKnown) {
    sentShape = MainWindowSplitZoom::SentFileShape{4000, 3000, 6};
    commands().setSplitMode(2);
    EXPECT_EQ(prevWidth, 4000);
    EXPECT_EQ(prevHeight, 3000);
    EXPECT_EQ(prevRotate, 6);

    // Three kinds of unknown shape: none at all, a width of -1 and a height of -1. The rotation of
    // 1 in the last two would show a partial write, so the three fields must be recorded together
    // or not at all.
    for (const auto& unknown : {std::optional<MainWindowSplitZoom::SentFileShape>(),
                                std::optional<MainWindowSplitZoom::SentFileShape>({-1, 3000, 1}),
                                std::optional<MainWindowSplitZoom::SentFileShape>({4000, -1, 1})}) {
        // Back to single view each time, because asking for mode 1 while it is shown would leave
        // before/after instead of entering it.
        preview.mode = 0;
        sentShape = unknown;
        commands().setSplitMode(1);
        EXPECT_EQ(prevWidth, 4000);
        EXPECT_EQ(prevHeight, 3000);
        EXPECT_EQ(prevRotate, 6);
    }
    // Another layout records nothing.
    preview.mode = 0;
    // Values unlike the recorded ones, so that a write by mode 5 would show.
    sentShape = MainWindowSplitZoom::SentFileShape{10, 20, 3};
    commands().setSplitMode(5);
    EXPECT_EQ(prevWidth, 4000);
}

// --- Before/after availability --------------------------------------------------------------------

TEST_F(SplitZoomTest, BeforeAfterUnavailableReturnsToTheRememberedMode) {
    // Before/after is not shown here, yet the layout still goes to the remembered 3: losing the
    // feature applies the remembered mode whatever is on screen. The split buttons are turned on
    // again too, having been set to off beforehand.
    preview.mode = 0;
    toolbar.savedMode = 3;
    toolbar.splitEnabled = false;
    commands().updateBAButtonState(false);
    EXPECT_EQ(preview.mode, 3);
    EXPECT_TRUE(Contains("toolbar split 3"));
    EXPECT_FALSE(needSetBeforeImage);
    EXPECT_TRUE(toolbar.splitEnabled);
    // An empty optional does not equal false, so this also proves that the toolbar was called.
    EXPECT_EQ(toolbar.beforeAfterEnabled, false);
}

// Availability by itself must not disturb the view: the layout and the before-image flag stay, and
// only the buttons are enabled.
TEST_F(SplitZoomTest, BeforeAfterAvailableKeepsTheLayout) {
    preview.mode = 1;
    toolbar.splitEnabled = false;
    commands().updateBAButtonState(true);
    EXPECT_EQ(preview.mode, 1);
    EXPECT_TRUE(needSetBeforeImage);
    EXPECT_TRUE(toolbar.splitEnabled);
    EXPECT_EQ(toolbar.beforeAfterEnabled, true);
}

// From a worker the call only queues a job, so the toolbar is untouched until the dispatcher runs.
// onMain is set back first so that the job finds itself on the main thread.
TEST_F(SplitZoomTest, BeforeAfterStateFromAWorkerIsAppliedOnTheMainThread) {
    onMain = false;
    commands().updateBAButtonState(true);
    EXPECT_FALSE(toolbar.beforeAfterEnabled.has_value());
    onMain = true;
    dispatcher.RunAll();
    EXPECT_EQ(toolbar.beforeAfterEnabled, true);
}

// --- Zoom -----------------------------------------------------------------------------------------

TEST_F(SplitZoomTest, ScaleGoesToContainerToolbarAndMenu) {
    // The order is part of the check: the container comes first because the toolbar and menu show
    // the step it really took.
    commands().setScaleValue(4);
    EXPECT_EQ(log, (Log{"container scale 4", "toolbar scale 4", "menu scale 4"}));
}

// A pane that holds the zoom below the step asked (its picture decoded smaller than the image): the
// toolbar and the menu show the step it took.
TEST_F(SplitZoomTest, TheToolbarAndMenuShowTheStepThePaneHeld) {
    // The container is asked for 4 but holds 5, a value the fake gives out only through
    // scaleMode(), so the command has to read the step back instead of passing on its argument.
    preview.heldStep = 5;
    commands().setScaleValue(4);
    EXPECT_EQ(log, (Log{"container scale 4", "toolbar scale 5", "menu scale 5"}));
    log.clear();
    // Step 0 is never held, so it reaches the toolbar and menu unchanged even with a hold in
    // place.
    commands().setScaleValue(0);
    EXPECT_EQ(log, (Log{"container scale 0", "toolbar scale 0", "menu scale 0"}));
}

// The step passed by the worker is not carried over: the queued job logs "menu status" for the
// whole menu, not "menu scale 4".
TEST_F(SplitZoomTest, MenuScaleFromAWorkerRefreshesTheWholeMenu) {
    onMain = false;
    commands().updateMenuScaleValue(4);
    EXPECT_TRUE(log.empty());
    onMain = true;
    dispatcher.RunAll();
    EXPECT_EQ(log, Log{"menu status"});
}

// Choosing a scale does all that setScaleValue does and then develops if necessary. Stepping in or
// out only hands +1 or -1 to the container; with this fake, no toolbar or menu update follows.
TEST_F(SplitZoomTest, ZoomCommands) {
    commands().onViewScale(7);
    EXPECT_EQ(log, (Log{"container scale 7", "toolbar scale 7", "menu scale 7", "if necessary"}));
    log.clear();
    commands().onStepZoom();
    commands().onStepOut();
    commands().onClearImage();
    EXPECT_EQ(log, (Log{"step 1", "step -1", "container clear"}));
}

// --- Mouse tool, information and cursor -----------------------------------------------------------

TEST_F(SplitZoomTest, ActionModeFromIdentifier) {
    // Identifiers are matched exactly and with case, so "ZoomIn" falls back to 4 just as an empty
    // or unknown one does.
    const std::pair<const char*, int32_t> cases[] = {
        {"zoomin", 3}, {"zoomout", 2}, {"move", 4}, {"", 4}, {"ZoomIn", 4}, {"crop", 4},
    };
    for (const auto& [identifier, mode] : cases) {
        SCOPED_TRACE(identifier);
        // Both are cleared to 0, which no row expects, so a value left by the previous row cannot
        // pass for a new one.
        preview.actionMode = toolbar.actionMode = 0;
        commands().didSelectPreviewActionMode(identifier);
        EXPECT_EQ(preview.actionMode, mode);
        EXPECT_EQ(toolbar.actionMode, mode);
    }
}

TEST_F(SplitZoomTest, PaneMessagesReachTheWindow) {
    // One message hides two indicators, the window's and then the panes', the second with the
    // multiple flag set.
    commands().delegatePreviewPainSetHiddenProgress(true);
    commands().delegatePreviewPainChangeShowFilename();
    commands().delegatePreviewPainMouseExited();
    EXPECT_EQ(log, (Log{"window progress hidden", "pane progress hidden multiple", "information display",
                        "close tooltip"}));
}

// The status decides whether the cursor is fed: the idle state and both crop states let a point
// through, the other three drop it.
TEST_F(SplitZoomTest, CursorFeedRunsOnAWorkerOnlyInIdleAndCropStates) {
    const std::pair<int32_t, bool> cases[] = {
        {ProcessingStatusIdle, true},
        {ProcessingStatusCropMode, true},
        {ProcessingStatusCropModeReserved, true},
        {ProcessingStatusConverting, false},
        {ProcessingStatusUpdatingPreview, false},
        {ProcessingStatusSplitModeAnimating, false},
    };
    for (const auto& [code, fed] : cases) {
        SCOPED_TRACE(code);
        cursor.clear();
        status.storeProcessingStatus(code);
        commands().delegatePreviewPainMouseMove(12, -3);
        // Nothing runs on the calling thread.
        EXPECT_TRUE(cursor.empty());
        // Runs the queued worker job; a point that is let through must be delivered exactly once.
        dispatcher.RunAll();
        EXPECT_EQ(cursor, fed ? std::vector<std::string>{"12,-3"} : std::vector<std::string>{});
    }
}

TEST_F(SplitZoomTest, CursorFeedIsSilentWithoutAnImageTheHistogramCanUse) {
    // The status is idle, which would let the point through, so the missing usable image is the
    // only thing that stops it.
    preview.showEnable = false;
    commands().delegatePreviewPainMouseMove(5, 5);
    dispatcher.RunAll();
    EXPECT_TRUE(cursor.empty());
}

TEST_F(SplitZoomTest, CursorPointIsPassedUnchanged) {
    // A fraction and a negative value would reveal any rounding, scaling or clamping.
    EXPECT_EQ(MainWindowSplitZoom::convertCursorPointForHeif(3.5, -1.0), std::make_pair(3.5, -1.0));
}

} // namespace

} // namespace MainWindowSplitZoom_test
