// Crop mode, the crop confirmation and save, and the crop rotation commands over fake panes, a fake
// host and a scripted dialog service.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>

#include "Common/Localizer.h"
#include "Controller/MainWindowCrop.h"
#include "Controller/ProcessingStatus.h"
#include "Dialogs/CropDialogs.h"
#include "FakeDialogService.h"
#include "UiTestApp.h"

namespace MainWindowCrop_test {

namespace {

// Stands in for the preview pane: setters store into public fields, which tests also set to play
// the user. Start values such as scale 5 and cropConfirming true differ from what the crop code
// should write, so a missing write shows up.
class FakePreview : public IPreviewPainView {
public:
    int32_t actionMode = 4;
    int32_t prevActionMode = 1;
    double angle = 0.0;
    bool changedAngle = false;
    bool rotCompleteWait = false;
    bool rotate90 = false;
    bool arbitraryOff = false;
    bool cropConfirming = true;
    int32_t scale = 5;
    int commits = 0;
    int cropFrameUpdates = 0;
    // Matches the one entry in FakeCropHost::knownFiles, so a crop finds its source file unless a
    // test takes the entry away.
    std::string fileID = "7";
    // Kept as doubles so a test can give fractional sizes and see how they are turned into whole
    // numbers for the save.
    double imageWidth = 640, imageHeight = 480;
    std::vector<std::string> log;

    void setActionMode(int32_t mode) override { actionMode = mode; }
    void setIsAnimation(bool) override {}
    void setSplitMode(int32_t) override {}
    int32_t splitMode() const override { return 0; }
    int32_t scaleMode() const override { return scale; }
    int32_t activePreviewIndex() const override { return 0; }
    void setScaleValue(int32_t step) override { scale = step; }
    void changeInformationDisplay(bool) override {}
    std::string activePreviewFileID() const override { return fileID; }
    int32_t activePreviewActionMode() const override { return actionMode; }
    bool isShowEnableImage() const override { return true; }
    bool isUpdatePreviewButtonHidden() const override { return true; }
    void setPreviewIndicatorHidden(int32_t, bool) override {}

    // Logs the same text as setActivePreviewRotate with mask and grid but without updatePrev, so
    // the log does not tell these two calls apart.
    void setRotate(double value) override {
        angle = value;
        log.push_back("setRotate mask grid");
    }
    // Counts committed angles. The timer tests rely on it to show that several quick changes end
    // in a single commit.
    void didChangedRotateValue() override { ++commits; }
    double activePreviewAngle() const override { return angle; }
    int32_t activePreviewPrevActionMode() const override { return prevActionMode; }
    void setActivePreviewPrevActionMode(int32_t mode) override { prevActionMode = mode; }
    bool isActivePreviewChangedAngle() const override { return changedAngle; }
    void setActivePreviewChangedAngle(bool changed) override { changedAngle = changed; }
    void setActivePreviewRotCompleteWait(bool wait) override { rotCompleteWait = wait; }
    void setActivePreviewRotate90(bool value) override { rotate90 = value; }
    void setActivePreviewRotateArbitaryOff(bool off) override { arbitraryOff = off; }
    void setActivePreviewCropConfirming(bool confirming) override { cropConfirming = confirming; }
    void updateActivePreviewCropFrame() override { ++cropFrameUpdates; }
    // The log entry spells out the flags that are set: a 90 degree step leaves a bare "setRotate",
    // the start of a slider drag "setRotate mask grid updatePrev".
    void setActivePreviewRotate(double value, bool mask, bool grid, bool updatePrev) override {
        angle = value;
        log.push_back(std::string("setRotate") + (mask ? " mask" : "") + (grid ? " grid" : "") +
                      (updatePrev ? " updatePrev" : ""));
    }
    double activePreviewImageWidth() const override { return imageWidth; }
    double activePreviewImageHeight() const override { return imageHeight; }
};

// The toolbar with its angle timer on an injected clock.
class FakeToolbar : public IToolbarView {
public:
    // Set by the fixture's SetUp, because the crop object takes the toolbar by reference and so
    // has to be made after it.
    MainWindowCrop* crop = nullptr;
    int32_t actionMode = 0;
    bool moveOn = false, zoomInOn = false, zoomOutOn = false;
    bool ratioPending = false;
    // Empty until the first call, which tells "never asked" from "asked to show".
    std::optional<bool> cropControlHidden;
    double rotateValue = -1;
    int64_t cropStyle = -1;
    double now = 0;
    // A value means that an angle is waiting for its commit, and gives the time at which it is due
    // on the clock in now.
    std::optional<double> rotateDeadline;
    // A typed angle waiting for its commit.
    std::optional<double> typedAngle;

    void setPreviewActionMode(int32_t mode) override { actionMode = mode; }
    void setPreviewSplitMode(int32_t) override {}
    void setScaleValue(int32_t) override {}
    void setHiddenCropControl(bool hidden) override { cropControlHidden = hidden; }
    bool isMoveButtonOn() const override { return moveOn; }
    bool isZoomInButtonOn() const override { return zoomInOn; }
    bool isZoomOutButtonOn() const override { return zoomOutOn; }
    void setCropStyle(int32_t style) override { cropStyle = style; }
    bool isChangedRatioValue() const override { return ratioPending; }
    void invalidateRatioTimer() override { ratioPending = false; }
    void setRotateValue(double angle) override { rotateValue = angle; }
    // Each call moves the deadline to half a second from now, so a further change within that time
    // postpones the commit.
    void setTimerRotateCompleted() override { rotateDeadline = now + 0.5; }
    // Drops the typed angle together with the deadline; otherwise a later commit would apply a
    // number that was already given up.
    void invalidateRoteteTimer() override {
        rotateDeadline.reset();
        typedAngle.reset();
    }
    bool isChangedRoteteValue() const override { return rotateDeadline.has_value(); }
    void doCompletedChangeText() override {
        // The waiting state is cleared before the crop object is called, so it finds nothing
        // pending if it asks, and the clock cannot commit the same angle again.
        rotateDeadline.reset();
        // Without a typed angle the value in the field counts, which is the case after a 90 degree
        // step.
        const double angle = typedAngle.value_or(rotateValue);
        typedAngle.reset();
        rotateValue = angle;
        // The angle is applied first and committed second, as the commit itself carries no angle.
        crop->delegateToolbarViewStartRotate(angle);
        crop->delegateToolbarViewDidChangedRotateValue();
    }
    void type(double angle) {
        typedAngle = angle;
        // Typing waits 2 seconds, longer than the half second after a step, so a test has room to
        // press Return in between.
        rotateDeadline = now + 2.0;
    }
    // Moves the clock in one jump and fires at most one commit. The comparison includes the
    // deadline itself: a timer set at 0 for 0.5 fires on advance(0.5).
    void advance(double seconds) {
        now += seconds;
        if (rotateDeadline && now >= *rotateDeadline) {
            // A typed angle goes through doCompletedChangeText, which commits on its own; running
            // on to the commit below would make it two.
            if (typedAngle) {
                doCompletedChangeText();
                return;
            }
            rotateDeadline.reset();
            crop->delegateToolbarViewDidChangedRotateValue();
        }
    }
};

// Stands in for the main window and the core. It records what it is told, and cropResult and
// refusal decide how a save ends. Alerts are kept in a list and not run as dialogs.
class FakeCropHost : public MainWindowCropHost {
public:
    int32_t status = ProcessingStatusIdle;
    int menuUpdates = 0;
    // Each counter hands out tokens, and Count() tells how many pauses are in force, so a token
    // kept after leaving crop mode shows as 1.
    PauseCounter camera, folder;
    std::optional<bool> folderMonitoring;
    std::optional<bool> listsEnabled;
    bool progressVisible = false;
    std::vector<bool> progressHideCalls;
    std::vector<int32_t> profilePainStatus, thumbnailPainStatus;
    bool supportedCrop = true;
    int64_t savedStyle = -1;
    std::set<std::string> knownFiles = {"7"};
    struct CropCall {
        std::string source, output;
        int64_t width, height;
        CropAreaValues area;
        double angle;
    };
    std::vector<CropCall> cropCalls;
    int64_t cropResult = 0;
    int64_t refusal = 0;
    std::vector<std::string> refusalAsked;
    // One list for the three refresh calls after a crop, so their order can be checked as well.
    std::vector<std::string> steps;
    ScreenPoint mouse{100, 500};

    int32_t processingStatus() const override { return status; }
    void setProcessingStatus(int32_t value) override { status = value; }
    void updateMenuStatus() override { ++menuUpdates; }
    PauseToken pauseCameraMonitor() override { return camera.Pause(); }
    PauseToken pauseFolderObserver() override { return folder.Pause(); }
    void setFolderMonitoring(bool on) override { folderMonitoring = on; }
    void setSettingListsEnabled(bool enabled) override { listsEnabled = enabled; }
    bool isThumbnailLoadProgressVisible() const override { return progressVisible; }
    void showThumbnailProgressIndicator(bool hide) override { progressHideCalls.push_back(hide); }
    void setEnabledProfilePain(int32_t value) override { profilePainStatus.push_back(value); }
    void setEnabledThumbnailPain(int32_t value) override { thumbnailPainStatus.push_back(value); }
    bool isActiveImageSupportedCrop() const override { return supportedCrop; }
    void saveCropStyle(int64_t style) override { savedStyle = style; }
    // The paths are made from the ID, "7" giving /pics/P7.JPG. An ID missing from knownFiles gives
    // no file, as for an image that has vanished.
    std::optional<CropSourceFile> cropSourceFile(const std::string& fileID) const override {
        if (!knownFiles.count(fileID))
            return std::nullopt;
        return CropSourceFile{"P" + fileID + ".JPG", "/pics/P" + fileID + ".JPG"};
    }
    int64_t cropImage(const std::string& source, const std::string& output, int64_t width, int64_t height,
                      const CropAreaValues& area, double angle) override {
        cropCalls.push_back({source, output, width, height, area, angle});
        return cropResult;
    }
    int64_t cropWriteRefusal(const std::string& output) override {
        refusalAsked.push_back(output);
        return refusal;
    }
    // Both run the job at once, so a save and its result handling are finished when the confirming
    // call returns, and tests need not wait.
    void runInBackground(std::function<void()> job) override { job(); }
    void postToMain(std::function<void()> job) override { job(); }
    void showAttentionDialog(DialogRequest request) override { alerts.push_back(std::move(request)); }
    std::vector<DialogRequest> alerts;
    void clearPreviewImageAndRAWSettings() override { steps.push_back("clearPreview"); }
    void reloadSettingsPanel() override { steps.push_back("reloadSettings"); }
    void updatePreviewImage() override { steps.push_back("updatePreview"); }
    ScreenPoint mouseLocation() const override { return mouse; }
    // The visible part starts at y 40 and ends at 1055, inside a screen 1080 high. y grows
    // upwards, so the 40 is a strip at the bottom.
    ScreenFrames mainWindowScreen() const override { return {{0, 0, 1920, 1080}, {0, 40, 1920, 1015}}; }
    ScreenRect previewPainFrame() const override { return {400, 200, 800, 600}; }
};

class MainWindowCropTest : public ::testing::Test {
protected:
    FakeCropHost host;
    FakePreview preview;
    FakeToolbar toolbar;
    uitest::FakeDialogService dialogs;
    // Declared last because it is constructed with references to the four members above, and so it
    // is destroyed before them.
    MainWindowCrop crop{host, preview, toolbar, dialogs};

    void SetUp() override {
        uitest::App();
        toolbar.crop = &crop;
    }
    void enter() {
        // The crop command toggles, so the status is set back to idle first; in crop mode the call
        // below would leave it.
        host.status = ProcessingStatusIdle;
        crop.didChangePreviewPainCropMode();
        ASSERT_EQ(host.status, ProcessingStatusCropMode);
    }
    const DialogRequest* lastShown(const std::string& kind) const {
        // Searches from the newest entry, since a tooltip is shown again on each move and its
        // older versions stay in the list.
        for (auto it = dialogs.shown.rbegin(); it != dialogs.shown.rend(); ++it)
            if (it->kind == kind)
                return &*it;
        return nullptr;
    }
    // The last alert the window was asked to hold as its attention dialog.
    const DialogRequest* lastAlert() const { return host.alerts.empty() ? nullptr : &host.alerts.back(); }
};

TEST_F(MainWindowCropTest, EnteringLocksTheWindowAndLeavingRestoresIt) {
    // With the progress panel showing, entering has to hide it. The start values of the other
    // fields already differ from what is checked below.
    host.progressVisible = true;
    crop.didChangePreviewPainCropMode();
    EXPECT_EQ(host.status, ProcessingStatusCropMode);
    EXPECT_EQ(preview.actionMode, kActionModeCropNoFrame);
    EXPECT_EQ(toolbar.actionMode, kActionModeCropNoFrame);
    EXPECT_EQ(preview.scale, 0);
    EXPECT_EQ(toolbar.rotateValue, 0.0);
    EXPECT_EQ(host.camera.Count(), 1);
    EXPECT_EQ(host.folder.Count(), 1);
    EXPECT_EQ(host.folderMonitoring, false);
    EXPECT_EQ(host.listsEnabled, false);
    EXPECT_EQ(host.progressHideCalls, std::vector<bool>{true});
    EXPECT_EQ(host.profilePainStatus.back(), ProcessingStatusCropMode);
    EXPECT_EQ(host.thumbnailPainStatus.back(), ProcessingStatusCropMode);

    // Loading ended meanwhile: the panel is not shown again.
    host.progressVisible = false;
    // A turned image, a waiting commit and an open tooltip are what leaving has to clean up: angle
    // 0, no deadline, tooltip closed.
    preview.angle = 33.0;
    toolbar.rotateDeadline = 1.0;
    crop.updateCropArea(300, 300);
    crop.didChangePreviewPainCropMode();
    EXPECT_EQ(host.status, ProcessingStatusIdle);
    EXPECT_EQ(preview.angle, 0.0);
    EXPECT_FALSE(toolbar.rotateDeadline.has_value());
    EXPECT_EQ(host.camera.Count(), 0);
    EXPECT_EQ(host.folder.Count(), 0);
    EXPECT_EQ(host.folderMonitoring, true);
    EXPECT_EQ(host.listsEnabled, true);
    // Still the single call from entering; showing the panel would have added a false.
    EXPECT_EQ(host.progressHideCalls, std::vector<bool>{true});
    EXPECT_FALSE(crop.isCropAreaTooltipVisible());
    EXPECT_EQ(dialogs.closed, std::vector<std::string>{"CropAreaInfo"});
    EXPECT_EQ(host.profilePainStatus.back(), ProcessingStatusIdle);
}

TEST_F(MainWindowCropTest, LeavingShowsTheProgressPanelOnlyWhileLoading) {
    host.progressVisible = true;
    enter();
    crop.didChangePreviewPainCropMode();
    // Loading goes on here, so the second entry, false, brings the panel back.
    EXPECT_EQ(host.progressHideCalls, (std::vector<bool>{true, false}));
}

TEST_F(MainWindowCropTest, LeavingRestoresTheToolTheToolbarShows) {
    struct Case {
        bool move, zoomIn, zoomOut;
        int32_t mode;
    };
    // The pressed button gives the mode: move 4, zoom in 3, zoom out 2 and none 1. With all three
    // pressed the move tool wins, as the last case shows.
    for (const Case& c :
         {Case{true, false, false, 4}, Case{false, true, false, 3}, Case{false, false, true, 2},
          Case{false, false, false, 1}, Case{true, true, true, 4}}) {
        enter();
        toolbar.moveOn = c.move;
        toolbar.zoomInOn = c.zoomIn;
        toolbar.zoomOutOn = c.zoomOut;
        crop.didChangePreviewPainCropMode();
        EXPECT_EQ(preview.actionMode, c.mode);
        EXPECT_EQ(toolbar.actionMode, c.mode);
    }
}

TEST_F(MainWindowCropTest, CropCommandFollowsTheProcessingStatus) {
    for (int32_t status :
         {ProcessingStatusConverting, ProcessingStatusSplitModeAnimating, ProcessingStatusLoadingPreview}) {
        // In these three states the command is ignored: the status stays, nothing is paused and
        // the menu is not refreshed.
        host.status = status;
        crop.didChangePreviewPainCropMode();
        EXPECT_EQ(host.status, status);
        EXPECT_EQ(host.camera.Count(), 0);
        EXPECT_EQ(host.menuUpdates, 0);
    }
    // 22 counts as crop mode.
    host.status = ProcessingStatusCropModeReserved;
    crop.didChangePreviewPainCropMode();
    EXPECT_EQ(host.status, ProcessingStatusIdle);
    // The command toggles; Escape in the pane does the same.
    enter();
    crop.delegatePreviewPainAbortCropMode();
    EXPECT_EQ(host.status, ProcessingStatusIdle);
}

TEST_F(MainWindowCropTest, CropSizeTooltipRoundsHalvesAwayFromZero) {
    const std::string unit = LocaleStringUtil::getResourceStr("TOOLTIP_IMAGE_CROP_UNIT");
    // Sizes round halves away from zero, 239.5 to 240 and 239.49 to 239. The angle follows
    // ordinary number formatting: -12.25 is exact in binary and goes to the even digit, -12.2.
    preview.angle = -12.25;
    crop.updateCropArea(239.5, 239.49);
    const DialogRequest* tooltip = lastShown("CropAreaInfo");
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(tooltip->texts, (std::vector<std::string>{"240" + unit, "239" + unit, "-12.2\u00B0"}));
    EXPECT_EQ(tooltip->values.at("offset"), "12");
    EXPECT_TRUE(crop.isCropAreaTooltipVisible());

    // A drag shows the pane's mode and angle in the toolbar too.
    preview.actionMode = kActionModeCropFrame;
    // 1000.5 tells the two ways of rounding apart: halves to even would give 1000, away from zero
    // gives 1001. A height of 0.4 is shown as 0.
    crop.delegatePreviewPainMouseDragged({}, 1000.5, 0.4);
    EXPECT_EQ(toolbar.actionMode, kActionModeCropFrame);
    EXPECT_EQ(toolbar.rotateValue, -12.25);
    EXPECT_EQ(lastShown("CropAreaInfo")->texts[0], "1001" + unit);
    EXPECT_EQ(lastShown("CropAreaInfo")->texts[1], "0" + unit);

    crop.delegatePreviewPainOutOfRangeMouseUp();
    EXPECT_FALSE(crop.isCropAreaTooltipVisible());
    // Closing a closed tooltip does nothing.
    dialogs.closed.clear();
    crop.closeTooltip();
    EXPECT_TRUE(dialogs.closed.empty());
}

TEST(MainWindowCropPlacement, TooltipStaysOnTheScreenAtEveryEdge) {
    const ScreenFrames screen{{0, 0, 1920, 1080}, {0, 40, 1920, 1015}};
    struct Case {
        ScreenPoint mouse;
        double offset;
        ScreenPoint origin;
    };
    // The box goes right of the pointer by the offset and below it by offset plus height, then is
    // pushed back inside. For (500, 500) that is 500 + 12 = 512 and 500 - 12 - 60 = 428. At x 1850
    // the right end would be 2012, so x becomes 1920 - 150 = 1770; at x -30 the start would be -18
    // and becomes 0. At y 90 the result 18 is raised to 40.
    const double w = 150, h = 60;
    for (const Case& c : {
             Case{{500, 500}, 12, {512, 428}},   // right of and below the pointer
             Case{{1850, 500}, 12, {1770, 428}}, // right edge: flush with the screen's right edge
             Case{{-30, 500}, 12, {0, 428}},     // left edge: flush with the left edge
             Case{{500, 90}, 12, {512, 40}},     // bottom: up onto the visible frame
             Case{{500, 1075}, 20, {520, 995}},  // top: stays beside the pointer
             Case{{1900, 10}, 20, {1770, 40}},   // bottom right corner
         }) {
        const ScreenPoint origin = TooltipOrigin(c.mouse, w, h, screen.frame, screen.visible, c.offset);
        EXPECT_EQ(origin, c.origin) << c.mouse.x << "," << c.mouse.y;
    }
    // Centred on both axes: 400 + (800 - 300) / 2 = 650 and 200 + (600 - 100) / 2 = 450.
    EXPECT_EQ(CenterOverFrame({400, 200, 800, 600}, 300, 100), (ScreenPoint{650, 450}));
}

TEST(MainWindowCropValues, CropAreaRecordAndRotationSteps) {
    // The origin is cut off and the size is rounded: 10.9 and 20.2 become 10 and 20, 100.5 and
    // 99.5 become 101 and 100.
    EXPECT_EQ(CropAreaRecord({10.9, 20.2, 100.5, 99.5}), (CropAreaValues{10, 20, 101, 100}));
    // Cutting goes towards zero, so -0.5 gives 0 where rounding down would give -1. A size of 2.5
    // gives 3, not the even 2.
    EXPECT_EQ(CropAreaRecord({-0.5, 0.99, 0.49, 2.5}), (CropAreaValues{0, 0, 0, 3}));
    // The limit is 240 on either side and 240 itself passes. 239.6 would round to 240 but still
    // counts as small.
    EXPECT_FALSE(IsSmallCrop({0, 0, 240, 240}));
    EXPECT_TRUE(IsSmallCrop({0, 0, 239.6, 500}));
    EXPECT_TRUE(IsSmallCrop({0, 0, 500, 239.99}));

    std::vector<double> steps;
    for (double angle = 0, i = 0; i < 4; ++i)
        steps.push_back(angle = NextRotate90Angle(angle));
    // The angle stays above -180 and goes up to 180: 180 + 90 = 270 wraps to -90, and the fourth
    // step is back at the start.
    EXPECT_EQ(steps, (std::vector<double>{90, 180, -90, 0}));
    steps.clear();
    for (double angle = 45, i = 0; i < 4; ++i)
        steps.push_back(angle = NextRotate90Angle(angle));
    // From 45 the second step gives 225, which wraps to -135, so a fine angle survives a full
    // turn.
    EXPECT_EQ(steps, (std::vector<double>{135, -135, -45, 45}));
    EXPECT_EQ(NextRotate90Angle(180), -90);
}

TEST(MainWindowCropValues, SaveAsNameSkipsEveryTakenNumber) {
    struct Case {
        std::string source;
        std::set<std::string> existing;
        std::string name;
    };
    // A number is taken when a .tif, .ORW or .jpg of that name exists, so a crop does not share
    // its name with a raw file. photo(3).png does not block 3. A file in another folder does not
    // count, only the last extension is cut from a.b.JPG, and the new one is written .jpg.
    for (const Case& c : {
             Case{"/p/photo.jpg", {}, "photo(1).jpg"},
             Case{"/p/photo.jpg", {"/p/photo(1).tif"}, "photo(2).jpg"},
             Case{"/p/photo.jpg", {"/p/photo(1).ORW"}, "photo(2).jpg"},
             Case{"/p/photo.jpg", {"/p/photo(1).jpg", "/p/photo(2).ORW", "/p/photo(3).png"}, "photo(3).jpg"},
             Case{"/p/a.b.JPG", {"/q/a.b(1).jpg"}, "a.b(1).jpg"},
         }) {
        EXPECT_EQ(
            CropSaveAsFileName(c.source, [&](const std::string& path) { return c.existing.count(path) > 0; }),
            c.name)
            << c.source;
    }
}

TEST_F(MainWindowCropTest, SmallFramesWarnFirstAndOnlyOkGoesOn) {
    struct Case {
        CropRect rect;
        std::optional<int32_t> warningAnswer; // none: no warning expected
        bool confirmation;
    };
    for (const Case& c : {
             Case{{0, 0, 240, 240}, std::nullopt, true},
             Case{{0, 0, 239.6, 500}, DialogResultOK, true},
             Case{{0, 0, 239.6, 500}, DialogResultCancel, false},
             Case{{0, 0, 500, 100}, DialogResultNone, false},
         }) {
        dialogs.ran.clear();
        dialogs.answers.clear();
        if (c.warningAnswer)
            dialogs.answers.push_back({*c.warningAnswer, {}});
        // The answer for the confirmation is queued each time. If the warning is not answered with
        // OK, no second dialog opens and the answer stays unused; the next round clears it.
        dialogs.answers.push_back({DialogResultCancel, {}});
        // Set to true for each case, so the check below shows that every way out clears it, a
        // refused warning included.
        preview.cropConfirming = true;
        crop.delegatePreviewPainConfirmCropArea(c.rect);
        std::vector<std::string> kinds;
        for (const DialogRequest& request : dialogs.ran)
            kinds.push_back(request.kind);
        std::vector<std::string> expected;
        if (c.warningAnswer)
            expected.push_back("CropSizeAlertWindowController");
        if (c.confirmation)
            expected.push_back("CropConfirmWindowController");
        EXPECT_EQ(kinds, expected) << c.rect.width;
        EXPECT_FALSE(preview.cropConfirming);
        EXPECT_FALSE(crop.isCropConfirming());
    }
    // The warning shows the rounded size but tests the unrounded one.
    dialogs.ran.clear();
    dialogs.answers = {{DialogResultOK, {}}};
    crop.delegatePreviewPainConfirmCropArea({0, 0, 239.6, 500});
    ASSERT_EQ(dialogs.ran.size(), 2u);
    EXPECT_EQ(dialogs.ran[0].values.at("cropWidth"), "240");
    EXPECT_EQ(dialogs.ran[0].windowTitleKey, "CROP_CONFIRM_TITLE");
    EXPECT_EQ(dialogs.ran[0].texts[0], "P7.JPG");
    EXPECT_EQ(dialogs.ran[1].buttonKeys,
              (std::vector<std::string>{"BUTTON_SAVE", "BUTTON_SAVE_AS", "BUTTON_CANCEL"}));
    EXPECT_EQ(dialogs.ran[1].messageKey, "CROP_CONFIRM_MSG");
    EXPECT_EQ(dialogs.ran[1].values.at("fileID"), "7");
    EXPECT_EQ(dialogs.ran[1].values.at("sourcePath"), "/pics/P7.JPG");
}

TEST_F(MainWindowCropTest, CropConfirmingHoldsExactlyWhileADialogIsOpen) {
    std::vector<std::pair<std::string, bool>> seen;
    int menuAtRun = 0;
    // Runs while a dialog is open, which is the one moment at which the confirming state can be
    // seen from outside.
    dialogs.duringRun = [&](const DialogRequest& request) {
        seen.emplace_back(request.kind,
                          crop.isCropConfirming() && crop.delegateToolbarViewCheckConfirmCropSize());
        // Keeps the count from the last dialog, so the comparison at the end shows that the menu
        // is refreshed after it has closed.
        menuAtRun = host.menuUpdates;
        // A second Return while the dialog is open does nothing.
        crop.delegatePreviewPainConfirmCropArea({0, 0, 500, 500});
    };
    dialogs.answers = {{DialogResultOK, {}}, {DialogResultCancel, {}}};
    EXPECT_FALSE(crop.isCropConfirming());
    crop.delegatePreviewPainConfirmCropArea({0, 0, 100, 100});
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"CropSizeAlertWindowController", true},
                                                               {"CropConfirmWindowController", true}}));
    // The nested calls above asked for a crop of 500 by 500, which needs no warning; had they been
    // accepted, more than two dialogs would have run.
    EXPECT_EQ(dialogs.ran.size(), 2u);
    EXPECT_GT(host.menuUpdates, menuAtRun);
    EXPECT_FALSE(crop.isCropConfirming());
}

TEST_F(MainWindowCropTest, FileUnknownToTheRegistryOpensNoDialogAndCallsNoCore) {
    host.knownFiles.clear();
    crop.delegatePreviewPainConfirmCropArea({0, 0, 500, 500});
    EXPECT_TRUE(dialogs.ran.empty());
    EXPECT_FALSE(preview.cropConfirming);
    // The menu is refreshed and the pane's flag cleared even though no dialog opened, so a failed
    // start does not leave the pane in the confirming state.
    EXPECT_EQ(host.menuUpdates, 1);

    // The file vanished while the dialog was open: refused with the read-failure alert.
    enter();
    host.knownFiles = {"7"};
    // The file is there when the dialog is prepared and gone when its answer arrives, which shows
    // that the save looks it up again and does not use the earlier result.
    dialogs.duringRun = [&](const DialogRequest&) { host.knownFiles.clear(); };
    dialogs.answers = {{DialogResultNone, {{"fileID", "7"}, {"savePath", "/pics/P7(1).jpg"}}}};
    crop.delegatePreviewPainConfirmCropArea({0, 0, 500, 500});
    EXPECT_TRUE(host.cropCalls.empty());
    const DialogRequest* alert = lastAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->titleKey, "ERROR_ALERT_MESSAGE_ERROR_FILE_READ_MSG");
}

TEST_F(MainWindowCropTest, SaveHandsTheCoreTheFrameImageSizeAndAngle) {
    enter();
    preview.angle = -90;
    // The image size is cut to whole pixels, 640.9 to 640 and 480.2 to 480, while the frame size
    // is rounded: 300.5 to 301 and 299.5 to 300.
    preview.imageWidth = 640.9;
    preview.imageHeight = 480.2;
    dialogs.answers = {{DialogResultNone, {{"fileID", "7"}, {"savePath", "/out/x.jpg"}}}};
    crop.delegatePreviewPainConfirmCropArea({10.9, 20.2, 300.5, 299.5});
    ASSERT_EQ(host.cropCalls.size(), 1u);
    const FakeCropHost::CropCall& call = host.cropCalls[0];
    EXPECT_EQ(call.source, "/pics/P7.JPG");
    EXPECT_EQ(call.output, "/out/x.jpg");
    EXPECT_EQ(call.width, 640);
    EXPECT_EQ(call.height, 480);
    EXPECT_EQ(call.area, (CropAreaValues{10, 20, 301, 300}));
    EXPECT_EQ(call.angle, -90);
    // The dialog is disabled while the core writes and enabled again afterwards, so it cannot
    // start a second save meanwhile.
    EXPECT_EQ(dialogs.enabledLog, (std::vector<std::string>{"CropConfirmWindowController off",
                                                            "CropConfirmWindowController on"}));
    EXPECT_EQ(dialogs.closed.front(), "CropConfirmWindowController");

    // Without an open dialog the record is all zero.
    host.cropCalls.clear();
    // Called straight after a finished save, this also shows that the frame of the last dialog,
    // {10, 20, 301, 300}, is not used again.
    crop.delegateConfirmCropSave("7", "/out/y.jpg");
    ASSERT_EQ(host.cropCalls.size(), 1u);
    EXPECT_EQ(host.cropCalls[0].area, (CropAreaValues{}));
}

TEST_F(MainWindowCropTest, SaveResultsGiveTheirAlertAndLeaveOrKeepCropMode) {
    struct Case {
        int64_t result;
        std::string alert;
        bool leaves;
        // The reason the host finds for a failed write, and whether it is asked for one.
        int64_t refusal = 0;
        bool asked = false;
    };
    // The result alone decides whether crop mode is left: 0x2004 keeps it in all its rows,
    // whatever the refusal. 0 and 0x91006 give no alert, and 0x91002 and 0x91005 have alerts of
    // their own. For the other failures the host is asked for a reason: 0 gives the general write
    // alert, 95 to 98 a more exact one.
    for (const Case& c : {
             Case{0, "", true},
             Case{0x91006, "", true},
             Case{0x91002, "ERROR_ALERT_MESSAGE_ERROR_FILE_READ_MSG", true},
             Case{0x91005, "ERROR_ALERT_MESSAGE_ERROR_FILE_UNMATCH", true},
             Case{0x2004, "ERROR_ALERT_MESSAGE_ERROR_FILE_WRITE_MSG", false, 0, true},
             Case{0x1234, "ERROR_ALERT_MESSAGE_ERROR_FILE_WRITE_MSG", true, 0, true},
             Case{0x2004, "ERROR_ALERT_MESSAGE_ERROR_WRITE_NO_PERMISSION_MSG", false, 95, true},
             Case{0x91004, "ERROR_ALERT_MESSAGE_ERROR_WRITE_NOT_A_FILE_MSG", true, 97, true},
             Case{0x2004, "ERROR_ALERT_MESSAGE_ERROR_WRITE_NO_SPACE_MSG", false, 96, true},
             Case{0x2004, "ERROR_ALERT_MESSAGE_ERROR_WRITE_NAME_TOO_LONG_MSG", false, 98, true},
         }) {
        SCOPED_TRACE(c.alert);
        enter();
        // Cleared after enter(), so the lists hold what this save adds and nothing from the round
        // before.
        host.alerts.clear();
        host.steps.clear();
        host.refusalAsked.clear();
        host.cropResult = c.result;
        host.refusal = c.refusal;
        dialogs.answers = {{DialogResultNone, {{"fileID", "7"}, {"savePath", "/out/x.jpg"}}}};
        crop.delegatePreviewPainConfirmCropArea({0, 0, 500, 500});
        const DialogRequest* alert = lastAlert();
        if (c.alert.empty()) {
            EXPECT_EQ(alert, nullptr) << c.result;
        } else {
            ASSERT_NE(alert, nullptr) << c.result;
            EXPECT_EQ(alert->titleKey, c.alert);
            EXPECT_EQ(alert->messageKey, "");
            EXPECT_EQ(alert->windowTitleKey, "ERROR_TITLE_MSG");
            // The alert names the output path, also when the failure was in reading the source.
            EXPECT_EQ(alert->texts, std::vector<std::string>{"/out/x.jpg"});
            EXPECT_EQ(alert->values.at("errorStatus"), "3");
        }
        EXPECT_EQ(host.refusalAsked,
                  c.asked ? std::vector<std::string>{"/out/x.jpg"} : std::vector<std::string>{})
            << c.result;
        EXPECT_EQ(host.status, c.leaves ? ProcessingStatusIdle : ProcessingStatusCropMode) << c.result;
        // When crop mode is left the old image and settings are dropped before the panel and the
        // preview are loaded again; when it is kept, none of this happens.
        EXPECT_EQ(host.steps,
                  c.leaves ? (std::vector<std::string>{"clearPreview", "reloadSettings", "updatePreview"})
                           : std::vector<std::string>{});
        EXPECT_FALSE(crop.isConfirmCropOpen());
        // enter() would just overwrite the status. Leaving by the command also gives back the
        // pauses and locks before the next round.
        if (host.status == ProcessingStatusCropMode)
            crop.didChangePreviewPainCropMode();
    }
}

TEST_F(MainWindowCropTest, CropStyleAndRatioCommands) {
    // One choice of style reaches three places: the toolbar shows it, the host stores it and the
    // pane lays out its frame again.
    crop.onCropStyle(3);
    EXPECT_EQ(toolbar.cropStyle, 3);
    EXPECT_EQ(host.savedStyle, 3);
    EXPECT_EQ(preview.cropFrameUpdates, 1);
    crop.delegateToolbarViewUpdateCropRatioValue();
    EXPECT_EQ(preview.cropFrameUpdates, 2);
    EXPECT_FALSE(crop.delegatePreviewPainIsUpdatingCropRatio());
    toolbar.ratioPending = true;
    // Asking also uses up the waiting ratio: the answer is true once and the toolbar's timer is
    // stopped.
    EXPECT_TRUE(crop.delegatePreviewPainIsUpdatingCropRatio());
    EXPECT_FALSE(toolbar.ratioPending);

    host.supportedCrop = false;
    crop.delegatePreviewPainNoImage();
    EXPECT_EQ(toolbar.cropControlHidden, true);
    host.supportedCrop = true;
    crop.delegatePreviewPainNoImage();
    EXPECT_EQ(toolbar.cropControlHidden, false);

    toolbar.rotateValue = 45;
    preview.scale = 3;
    // Cancelling sets the toolbar angle to 0 and the preview scale to 0, the same values as on
    // entering.
    crop.delegatePreviewPainCancelCropMode();
    EXPECT_EQ(toolbar.rotateValue, 0.0);
    EXPECT_EQ(preview.scale, 0);
}

TEST_F(MainWindowCropTest, NinetyDegreeStepsCommitOnceAfterTheLast) {
    enter();
    // A ratio still waiting is applied before the turn, hence one frame update.
    toolbar.ratioPending = true;
    crop.onRotate90();
    EXPECT_EQ(preview.cropFrameUpdates, 1);
    EXPECT_EQ(toolbar.rotateValue, 90);
    EXPECT_TRUE(preview.rotCompleteWait);
    EXPECT_TRUE(preview.rotate90);
    EXPECT_EQ(preview.log.back(), "setRotate");
    // The first step at 0 is due at 0.5. The second at 0.3 moves that to 0.8, so nothing is
    // committed at 0.6 or 0.79, and the last advance of 0.01 reaches 0.8.
    toolbar.advance(0.3);
    crop.onRotate90();
    EXPECT_EQ(toolbar.rotateValue, 180);
    toolbar.advance(0.3);
    EXPECT_EQ(preview.commits, 0);
    toolbar.advance(0.19);
    EXPECT_EQ(preview.commits, 0);
    toolbar.advance(0.01);
    EXPECT_EQ(preview.commits, 1);
    toolbar.advance(5);
    EXPECT_EQ(preview.commits, 1);
    crop.onRotate90();
    // The step goes on from the 180 in the field and wraps to -90.
    EXPECT_EQ(toolbar.rotateValue, -90);
}

TEST_F(MainWindowCropTest, LevelLineModeReturnsToThePreviousMode) {
    // Runs once from each crop mode, since leaving the level line has to return to the mode it was
    // started from.
    for (int32_t before : {kActionModeCropNoFrame, kActionModeCropFrame}) {
        preview.actionMode = before;
        preview.prevActionMode = before;
        preview.arbitraryOff = false;
        // Opens the size tooltip, so the check below can show that entering the level-line mode
        // closes it.
        crop.updateCropArea(300, 300);
        crop.didChangePreviewPainRotateArbitaryMode();
        EXPECT_EQ(preview.actionMode, kActionModeLevelLineWait);
        EXPECT_EQ(toolbar.actionMode, kActionModeLevelLineWait);
        EXPECT_FALSE(crop.isCropAreaTooltipVisible());
        crop.updateRotateAngle(12.5);
        EXPECT_EQ(lastShown("PLRAngleTooltipWnd")->texts, std::vector<std::string>{"12.5\u00B0"});
        EXPECT_EQ(lastShown("PLRAngleTooltipWnd")->values.at("offset"), "20");
        crop.didChangePreviewPainRotateArbitaryMode();
        EXPECT_EQ(preview.actionMode, before);
        EXPECT_EQ(toolbar.actionMode, before);
        EXPECT_FALSE(crop.isAngleTooltipVisible());
        // Set when the return is to the mode without a frame; coming back to an existing frame
        // leaves it false.
        EXPECT_EQ(preview.arbitraryOff, before == kActionModeCropNoFrame);
    }
    // Escape in level-line mode leaves it and closes both tooltips.
    preview.actionMode = kActionModeCropFrame;
    crop.didChangePreviewPainRotateArbitaryMode();
    crop.delegatePreviewPainUpdateAngle(3.0);
    crop.delegatePreviewPainAbortAngleAdjust();
    EXPECT_EQ(preview.actionMode, kActionModeCropFrame);
    EXPECT_FALSE(crop.isAngleTooltipVisible());
}

TEST_F(MainWindowCropTest, MouseUpEndsDragsByMode) {
    // After a level line: 0x1003 with the new angle in the toolbar.
    preview.actionMode = kActionModeLevelLineDraw;
    // The pane already has the new angle; mouse-up carries it over to the toolbar and makes the
    // frame mode both current and previous.
    preview.angle = 7.5;
    crop.updateRotateAngle(7.5);
    crop.delegatePreviewPainMouseUp({});
    EXPECT_EQ(preview.actionMode, kActionModeCropFrame);
    EXPECT_EQ(preview.prevActionMode, kActionModeCropFrame);
    EXPECT_EQ(toolbar.rotateValue, 7.5);
    EXPECT_EQ(toolbar.actionMode, kActionModeCropFrame);
    EXPECT_FALSE(crop.isAngleTooltipVisible());

    // Waiting for a line keeps the angle tooltip.
    preview.actionMode = kActionModeLevelLineWait;
    crop.updateRotateAngle(7.5);
    crop.delegatePreviewPainMouseUp({});
    EXPECT_TRUE(crop.isAngleTooltipVisible());

    // An angle changed by a drag is committed by the timer.
    preview.actionMode = kActionModeCropFrame;
    // The flag is used up by this mouse-up. If it stayed set, the next one would start the timer
    // again for an angle already handled.
    preview.changedAngle = true;
    preview.angle = -3;
    crop.delegatePreviewPainMouseUp({});
    EXPECT_FALSE(preview.changedAngle);
    EXPECT_TRUE(preview.rotCompleteWait);
    EXPECT_EQ(toolbar.rotateValue, -3);
    // The timer was set at 0 for 0.5, so this advance lands exactly on the deadline and commits
    // once.
    toolbar.advance(0.5);
    EXPECT_EQ(preview.commits, 1);

    // Escape in 0x1001 shows the angle; a mouse event is not asked for a key code.
    preview.actionMode = kActionModeCropNoFrame;
    preview.angle = 11;
    toolbar.rotateValue = 0;
    // Both events carry the code 53, so the first field alone decides: with false the code is
    // ignored and the angle stays 0.
    crop.delegatePreviewPainMouseUp({false, 53});
    EXPECT_EQ(toolbar.rotateValue, 0);
    crop.delegatePreviewPainMouseUp({true, 53});
    EXPECT_EQ(toolbar.rotateValue, 11);
}

TEST_F(MainWindowCropTest, ReturnCommitsAPendingAngleAtOnce) {
    enter();
    // Nothing waits: Return does nothing.
    crop.delegatePreviewViewPushEnter();
    EXPECT_EQ(preview.commits, 0);
    toolbar.type(33.3);
    // At 1.0 the typed angle is still waiting, as it is due at 2.0, so the commit that follows
    // comes from Return and not from the clock.
    toolbar.advance(1.0);
    crop.delegatePreviewViewPushEnter();
    EXPECT_EQ(preview.commits, 1);
    EXPECT_EQ(preview.angle, 33.3);
    EXPECT_EQ(preview.log.back(), "setRotate mask grid");
    // Runs past the old deadline of 2.0 to show that Return stopped the timer as well.
    toolbar.advance(5);
    EXPECT_EQ(preview.commits, 1);
    // A 90-degree step waiting for its commit commits the angle in the field.
    crop.onRotate90();
    crop.delegatePreviewViewPushEnter();
    EXPECT_EQ(preview.commits, 2);
    // The step adds 90 to the 33.3 committed before, and with no typed angle left the field's
    // value is used. The sum is not exact in binary, hence the tolerant comparison.
    EXPECT_DOUBLE_EQ(preview.angle, 123.3);
}

TEST_F(MainWindowCropTest, SliderAppliesAPendingRatioFirst) {
    toolbar.ratioPending = true;
    // The flag is true at the start of a drag: it adds updatePrev to the rotation. Applying the
    // ratio also ends its waiting, so the second call leaves the frame count at 1.
    crop.delegateToolbarViewStartRotateForSlider(15, true);
    EXPECT_EQ(preview.cropFrameUpdates, 1);
    EXPECT_EQ(preview.log.back(), "setRotate mask grid updatePrev");
    EXPECT_TRUE(preview.rotCompleteWait);
    crop.delegateToolbarViewStartRotateForSlider(16, false);
    EXPECT_EQ(preview.cropFrameUpdates, 1);
    EXPECT_EQ(preview.log.back(), "setRotate mask grid");
}

} // namespace

} // namespace MainWindowCrop_test
