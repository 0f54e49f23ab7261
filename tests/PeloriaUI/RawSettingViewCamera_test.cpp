// The settings table over the main controller, the real conversion library and the simulated
// camera: the rows it shows, and what choosing and hovering leave in the library's settings.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <optional>

// Before any Qt header: the core's headers use names that Qt defines as macros.
#include "MainControllerTestSupport.h"

#include "Common/Localizer.h"
#include "Controller/ProcessingStatus.h"
#include "Dispatcher.h"
#include "RawSettingFakes.h"
#include "UiTestApp.h"
#include "Views/RawSettingPain/MainControllerRawSettingCore.h"
#include "Views/RawSettingPain/RawSettingCaptionTable.h"

namespace RawSettingViewCamera_test {

using namespace maincontrollertest;
using namespace rawsettingtest;
using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

namespace {

// Each test calls Ready() once to connect a camera and load an image, then drives the view by hand
// and reads the outcome back through the controller. Time moves only when a test advances the
// manual timers, and the queue and dispatcher used by the shared view leave their results visible
// as soon as the call returns.
class RawSettingCameraTest : public ControllerTest {
protected:
    // The view and the fake UI are pointed at each other here, while Ready() fills the rows later.
    // The status starts as idle because hovers are held back while it shows a busy state, as
    // BusyHoversApplyOnlyTheLast relies on.
    void SetUp() override {
        uitest::App();
        Localizer::Install();
        ControllerTest::SetUp();
        status.storeProcessingStatus(ProcessingStatusIdle);
        ui.view = &view;
        view.setUi(&ui);
        view.setDelegate(&delegate);
    }
    // The view lets go of the UI before the base class takes down the controller that the view's
    // core refers to.
    void TearDown() override {
        view.setUi(nullptr);
        ControllerTest::TearDown();
    }
    // The camera connected and a RAW file of its model sent to it.
    void Ready(const std::string& camera, const rawgen::OrwRecipe& recipe) {
        // The order matters: the camera comes first, then the image, and only then
        // initializeProperty(), so that the rows are read with both in place. A failed ASSERT in
        // here leaves this helper only, so the test that called it carries on.
        Connect(camera);
        const std::string raw = AddRaw("P3000001.ORW", recipe);
        ASSERT_EQ(controller.UpdateFileInfo(), 0);
        ASSERT_EQ(controller.PreSendImage(raw), 0);
        view.initializeProperty();
        // Hover is on for every test that goes through this helper. A test of the plain path has
        // to switch it off again afterwards.
        view.setIsHoverEnabled(true);
    }
    // Gives the row index of a setting, or -1 when the table has no such row. Rows are searched
    // because their position depends on the camera and differs from the setting id: kind 26 is
    // shown before 24 and 25.
    int RowOf(int kind) {
        for (int i = 0; i < view.numberOfRowsInTableView(); ++i)
            if (view.rawSettingValues()[static_cast<size_t>(i)].settingId == kind)
                return i;
        return -1;
    }
    // Selects the row first and opens the menu second, so that the menu belongs to that setting.
    // The info stays in ui.menuInfo, since the later highlight and close calls must be given the
    // same menu.
    void Open(int kind) {
        view.tableViewSelectionIsChanging(RowOf(kind));
        ui.menuInfo = {&menuToken, 2, false, RawSettingAction::Standard, false};
        ASSERT_EQ(view.menuWillOpen(ui.menuInfo), RawSettingMenuOpening::Show);
    }
    // Returns the current position in the undo history, not its maximum. Tests compare it with an
    // earlier reading, so the absolute number does not matter. EXPECT is used because ASSERT does
    // not compile in a function that returns a value.
    int64_t HistoryNum() {
        int64_t maxNum = 0, current = 0;
        EXPECT_EQ(controller.GetHistoryNum(maxNum, current), 0);
        return current;
    }
    int64_t Sharpness() {
        // If the query fails without writing, the test sees -999 here and not a plausible
        // sharpness such as 0.
        int64_t value = -999;
        EXPECT_EQ(controller.GetSharpness(value), 0);
        return value;
    }
    // A sharpness the camera allows that is not the current one.
    int64_t OtherSharpness(int64_t than) {
        // Takes the first value in the row's list that differs: for a list of -2, -1, 0 and a
        // current value of -2 it gives -1. If there is none, the test is marked as failed and the
        // old value comes back.
        const std::vector<int64_t>& values = view.findRawSettingValue(RawSettingKindSharpness)->values;
        for (int64_t value : values)
            if (value != than)
                return value;
        ADD_FAILURE() << "one sharpness only";
        return than;
    }
    long Plug(long attached) {
        // RTLD_NOLOAD gives a handle only if the simulated camera library is already in the
        // process, so the call reaches the very instance the controller is using and never loads a
        // second one. Without it the result is -1, which the callers' checks for 0 catch.
        void* handle = dlopen((folder.resources.path / "CAMLFAPI.bundle" / "libCAMLFAPI.so").c_str(),
                              RTLD_NOW | RTLD_NOLOAD);
        auto* control = handle != nullptr
                            ? reinterpret_cast<CAMSIM_PlugCameraProc*>(dlsym(handle, "CAMSIM_PlugCamera"))
                            : nullptr;
        const long result = control != nullptr ? control(0, attached) : -1;
        // A successful dlopen adds a reference even with RTLD_NOLOAD, so it is given back here.
        // The library stays loaded through the reference that was there before.
        if (handle != nullptr)
            dlclose(handle);
        return result;
    }

    // Rows, order, lists, values and captions as the library's queries give them.
    void ExpectRowsMatchQueries() {
        std::vector<int> kinds;
        for (const RawSettingValueInfo& row : view.rawSettingValues()) {
            kinds.push_back(row.settingId);
            const RawSettingKindInfo& info = RawSettingKindTable(static_cast<RawSettingKind>(row.settingId));
            // Rows with another action have no plain list to compare, so for them only the
            // presence and the order of their ids are checked, further down.
            if (info.action != RawSettingAction::Standard)
                continue;
            std::vector<int64_t> values;
            ASSERT_EQ(core.Cap(static_cast<RawSettingKind>(row.settingId), values), 0);
            EXPECT_EQ(row.values, values) << row.settingId;
            int64_t value = -999;
            core.Get(static_cast<RawSettingKind>(row.settingId), value);
            EXPECT_EQ(row.value, value) << row.settingId;
            // The file type row is the one whose captions depend on the camera as well as on the
            // setting: kind 2 uses its own table, any other kind the one named in the setting's
            // table entry.
            const auto table = row.settingId == RawSettingKindFileType && controller.GetFileTypeKind() == 2
                                   ? RawSettingCaptionTableId::FileType4
                                   : static_cast<RawSettingCaptionTableId>(info.captionTable);
            EXPECT_EQ(row.captions, RawSettingCaptionsFor(table, values)) << row.settingId;
            // Noise reduction is the matching exception for titles, with a second title when the
            // controller reports kind 2.
            EXPECT_EQ(row.title, Localizer::text(row.settingId == RawSettingKindNoiseReduction &&
                                                         controller.GetNoiseReductionKind() == 2
                                                     ? "RawSetting_NoiseReductionType2"
                                                     : info.titleKey));
        }
        // Display order: 0 to 14, 15, 16 to 23, 26, 24, 25, 27 as far as the camera has them.
        const std::vector<int> order = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                        14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 26, 24, 25, 27};
        // Filters the full order down to the ids that are present, then compares. Rows 0, 24, 26
        // would give an expected 0, 26, 24 and fail. A duplicated id, or one absent from the
        // order, fails too, because the expected list holds each known id once.
        std::vector<int> expected;
        for (int kind : order)
            if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end())
                expected.push_back(kind);
        EXPECT_EQ(kinds, expected);
        EXPECT_NE(RowOf(RawSettingKindWhiteBalanceShift), -1);
        const RawSettingValueInfo* wb = view.findRawSettingValue(RawSettingKindWhiteBalance);
        ASSERT_NE(wb, nullptr);
        // White balance carries two lists, the modes in values and the colour temperatures in
        // values2, so it is checked against its own query.
        std::vector<int64_t> modes, temps;
        ASSERT_EQ(core.CapWhiteBalance(modes, temps), 0);
        EXPECT_EQ(wb->values, modes);
        EXPECT_EQ(wb->values2, temps);
        // The temperature list must have been built exactly once while the view was set up, with
        // one item for each temperature.
        EXPECT_EQ(ui.listsMade, 1);
        EXPECT_EQ(ui.listItems.size(), temps.size());
    }

    // The view holds on to the objects declared above it, so it must stay below them: members are
    // built from top to bottom and destroyed in reverse.
    MainControllerRawSettingCore core{controller};
    InlineExecutor queue;
    InlineDispatcher dispatcher;
    ManualTimers timers;
    ProcessingStatus status;
    FakeUi ui;
    RecordingDelegate delegate;
    RawSettingView view{core, queue, dispatcher, timers, status};
    // Only its address is used, as the identity of the menu. The value is never read.
    int menuToken = 0;
};

TEST_F(RawSettingCameraTest, RowsMatchTheLibrarysQueries) {
    Ready(rcnvtest::Px10Camera(), Convertible());
    ExpectRowsMatchQueries();
    // The row is there even though this image is a colour shot.
    // MonochromeColourNeedsAMonochromeShot shows that its menu has no items in that case.
    EXPECT_NE(RowOf(RawSettingKindColorMonochrome), -1);
}

TEST_F(RawSettingCameraTest, OlderCameraRows) {
    rawgen::OrwRecipe recipe = rcnvtest::Px5File();
    recipe.shooting.makerShorts[0x1438] = 17;
    Ready(rcnvtest::Px5Camera(), recipe);
    ExpectRowsMatchQueries();
    EXPECT_EQ(RowOf(RawSettingKindColorMonochrome), -1) << "no monochrome colour on this model";
    EXPECT_EQ(RowOf(RawSettingKindClarity), -1);
    const RawSettingValueInfo* fileType = view.findRawSettingValue(RawSettingKindFileType);
    ASSERT_NE(fileType, nullptr);
    // The table for the other kinds is named outright here, while the shared check takes it from
    // the setting's entry. A wrong entry would therefore show up in this test.
    EXPECT_EQ(fileType->captions,
              RawSettingCaptionsFor(controller.GetFileTypeKind() == 2 ? RawSettingCaptionTableId::FileType4
                                                                      : RawSettingCaptionTableId::FileType3,
                                    fileType->values));
    EXPECT_FALSE(view.findRawSettingValue(RawSettingKindWhiteBalance)->values2.empty());
}

TEST_F(RawSettingCameraTest, UnpluggedShowsTheEmptyWhiteBalanceRowAndClosesTheMenu) {
    Ready(rcnvtest::Px10Camera(), Convertible());
    Open(RawSettingKindSharpness);
    ASSERT_EQ(Plug(0), 0);
    // The disconnection is reported through a notification, so the test waits for it before
    // reloading. An earlier reload could still find the camera connected and keep all its rows.
    ASSERT_TRUE(notifications.WaitFor(NOTIFY_CAMERA_DISCONNECTED));
    view.reloadData();
    EXPECT_EQ(ui.cancelled, 1);
    EXPECT_FALSE(view.isMenuOpen());
    // The library still answers a few capability queries without a camera, with empty lists: those
    // rows stay, empty and disabled, beside the white balance; the camera-only rows are gone.
    ASSERT_NE(RowOf(RawSettingKindWhiteBalance), -1);
    EXPECT_EQ(RowOf(RawSettingKindWhiteBalanceShift), -1);
    EXPECT_EQ(RowOf(RawSettingKindColorMonochrome), -1);
    EXPECT_EQ(RowOf(RawSettingKindFileType), -1);
    EXPECT_EQ(RowOf(RawSettingKindSharpness), -1);
    for (int row = 0; row < view.numberOfRowsInTableView(); ++row) {
        EXPECT_TRUE(view.rawSettingValues()[static_cast<size_t>(row)].values.empty()) << row;
        EXPECT_FALSE(view.menuModelForRow(row).enabled) << row;
    }
    // Lets the delayed work started by the reload run out, after which no redraw may still be
    // counted.
    timers.Advance(100ms);
    EXPECT_EQ(view.viewRedrawExecNum(), 0);
}

TEST_F(RawSettingCameraTest, ChoosingWithoutHoverPushesOneUndoStep) {
    Ready(rcnvtest::Px10Camera(), Convertible());
    view.setIsHoverEnabled(false);
    const int64_t before = Sharpness();
    const int64_t chosen = OtherSharpness(before);
    const int64_t history = HistoryNum();
    Open(RawSettingKindSharpness);
    // The menu closes before its action is performed, and the tests keep to that order. With hover
    // off the choice is reported as "Redisplay", without the "Hover" entry that the hovering tests
    // see.
    view.menuDidClose(ui.menuInfo);
    view.perform(RawSettingAction::Standard, RawSettingKindSharpness, chosen);
    EXPECT_EQ(Sharpness(), chosen);
    EXPECT_EQ(HistoryNum(), history + 1);
    EXPECT_EQ(delegate.Take(), (Strings{"Redisplay"}));
}

TEST_F(RawSettingCameraTest, HoveredThenChosenKeepsTheValue) {
    Ready(rcnvtest::Px10Camera(), Convertible());
    const int64_t before = Sharpness();
    const int64_t chosen = OtherSharpness(before);
    const int64_t history = HistoryNum();
    Open(RawSettingKindSharpness);
    view.menuWillHighlightItem(ui.menuInfo, chosen);
    timers.Advance(500ms);
    EXPECT_EQ(Sharpness(), chosen) << "the hover set it without an undo step";
    EXPECT_EQ(HistoryNum(), history);
    // Closing puts the settings from before the menu back, so the choice that follows has to set
    // the value again. That second setting is the one that adds the undo step.
    view.menuDidClose(ui.menuInfo);
    view.perform(RawSettingAction::Standard, RawSettingKindSharpness, chosen);
    EXPECT_EQ(Sharpness(), chosen);
    EXPECT_EQ(HistoryNum(), history + 1);
    EXPECT_TRUE(controller.IsSettingsSaved());
    timers.Advance(2000ms);
    // The image was already developed by the hover, so the choice adds only the profile update and
    // no "Redisplay". The long wait before this would bring out a late second development.
    EXPECT_EQ(delegate.Take(), (Strings{"Hover", "UpdateCustomProfile"}));
    // The restore of a later menu keeps the chosen value.
    Open(RawSettingKindSharpness);
    view.menuDidClose(ui.menuInfo);
    EXPECT_EQ(Sharpness(), chosen);
}

TEST_F(RawSettingCameraTest, HoverThenCloseRestoresTheSettings) {
    Ready(rcnvtest::Px10Camera(), Convertible());
    const int64_t before = Sharpness();
    Open(RawSettingKindSharpness);
    view.menuWillHighlightItem(ui.menuInfo, OtherSharpness(before));
    timers.Advance(500ms);
    EXPECT_NE(Sharpness(), before);
    view.menuDidClose(ui.menuInfo);
    EXPECT_EQ(Sharpness(), before);
    // Take() also empties the record, so the same single entry below is a new "Hover" that came
    // from the restore, not the first one read twice.
    EXPECT_EQ(delegate.Take(), (Strings{"Hover"}));
    timers.Advance(500ms);
    EXPECT_EQ(delegate.Take(), (Strings{"Hover"}))
        << "the preview is developed again for the restored settings";
}

TEST_F(RawSettingCameraTest, HoveringTheCurrentValueDoesNothing) {
    Ready(rcnvtest::Px10Camera(), Convertible());
    const int64_t before = Sharpness();
    const int64_t history = HistoryNum();
    Open(RawSettingKindSharpness);
    view.menuWillHighlightItem(ui.menuInfo, before);
    // The wait is longer than the 500ms that is enough for a hover in the other tests, so a
    // development that was wrongly scheduled would have happened by now.
    timers.Advance(1000ms);
    view.menuDidClose(ui.menuInfo);
    view.perform(RawSettingAction::Standard, RawSettingKindSharpness, before);
    timers.Advance(1000ms);
    EXPECT_EQ(Sharpness(), before);
    EXPECT_EQ(HistoryNum(), history);
    EXPECT_EQ(delegate.Take(), Strings{});
}

// While the application is busy only the last hovered value is developed, once it is idle again.
TEST_F(RawSettingCameraTest, BusyHoversApplyOnlyTheLast) {
    Ready(rcnvtest::Px10Camera(), Convertible());
    const int64_t before = Sharpness();
    const int64_t history = HistoryNum();
    // A copy, so the list stays valid whatever the view does to its rows during the test.
    const std::vector<int64_t> values = view.findRawSettingValue(RawSettingKindSharpness)->values;
    ASSERT_GE(values.size(), 2u);
    Open(RawSettingKindSharpness);
    status.storeProcessingStatus(ProcessingStatusUpdatingPreview);
    for (int64_t value : values)
        view.setRawSettings(RawSettingKindSharpness, value, 0);
    // The last value must differ from the current one, since hovering the current value does
    // nothing and the test would prove nothing. If the list ends in the current value, its first
    // entry is used.
    const int64_t last = values.back() != before ? values.back() : values.front();
    view.setRawSettings(RawSettingKindSharpness, last, 0);
    timers.Advance(1000ms);
    EXPECT_EQ(Sharpness(), before) << "nothing runs while busy";
    status.storeProcessingStatus(ProcessingStatusIdle);
    timers.Advance(500ms);
    EXPECT_EQ(Sharpness(), last);
    EXPECT_EQ(delegate.Take(), (Strings{"Hover"}));
    // The hovers that were overtaken must not follow later: one development in total, and still no
    // undo step.
    timers.Advance(1000ms);
    EXPECT_EQ(delegate.Take(), Strings{});
    EXPECT_EQ(HistoryNum(), history);
    view.menuDidClose(ui.menuInfo);
    EXPECT_EQ(Sharpness(), before);
}

// A choice queued behind the close's restore is in effect after it, and one undo gives back the
// settings from before the menu.
TEST_F(RawSettingCameraTest, ChoiceBehindTheRestoreThenOneUndo) {
    Ready(rcnvtest::Px10Camera(), Convertible());
    // This queue keeps its work until Drain(), unlike the fixture's, so the restore and the choice
    // can both be waiting at the same time. It needs a second view, and the first one gives up the
    // UI so that only one view drives it.
    DrainedExecutor drainedQueue;
    RawSettingView drained{core, drainedQueue, dispatcher, timers, status};
    view.setUi(nullptr);
    ui.view = &drained;
    drained.setUi(&ui);
    drained.setDelegate(&delegate);
    drained.initializeProperty();
    drained.setIsHoverEnabled(true);
    // The rows are read just below, so the work queued by the setup has to be done first.
    drainedQueue.Drain();

    const int64_t before = Sharpness();
    const std::vector<int64_t> values = drained.findRawSettingValue(RawSettingKindSharpness)->values;
    // Two values besides the current one are needed, one to hover and another to choose. If they
    // were the same, the final check could not tell the choice from a leftover hover.
    std::vector<int64_t> others;
    for (int64_t value : values)
        if (value != before)
            others.push_back(value);
    ASSERT_GE(others.size(), 2u);
    // RowOf() and Open() work on the fixture's own view, so their steps are repeated here for the
    // local one.
    for (int i = 0; i < drained.numberOfRowsInTableView(); ++i)
        if (drained.rawSettingValues()[static_cast<size_t>(i)].settingId == RawSettingKindSharpness)
            drained.tableViewSelectionIsChanging(i);
    ui.menuInfo = {&menuToken, 2, false, RawSettingAction::Standard, false};
    ASSERT_EQ(drained.menuWillOpen(ui.menuInfo), RawSettingMenuOpening::Show);
    drained.menuWillHighlightItem(ui.menuInfo, others[0]);
    timers.Advance(500ms);
    drained.menuDidClose(ui.menuInfo);
    drained.perform(RawSettingAction::Standard, RawSettingKindSharpness, others[1]);
    // Hover, restore and choice take effect in the order they were queued: others[0], then the old
    // value, then others[1]. With the last two swapped, the sharpness would end up at the old
    // value.
    drainedQueue.Drain();
    EXPECT_EQ(Sharpness(), others[1]);
    // Either return code counts as a completed undo. The sharpness check after it is the real
    // proof: a step recorded from the hovered state would bring back others[0] and not the value
    // from before the menu.
    const int64_t undo = controller.RestoreHistory(0);
    EXPECT_TRUE(undo == 0 || undo == MC_ERR_UNDO_TO_ATTACHED) << undo;
    EXPECT_EQ(Sharpness(), before);
    // The local view ends with this test while the timers live on in the fixture, so it is
    // detached and its remaining timers and queued work are run out while it still exists.
    drained.setUi(nullptr);
    timers.Advance(1000ms);
    drainedQueue.Drain();
}

TEST_F(RawSettingCameraTest, ColourTemperaturesFromTheList) {
    Ready(rcnvtest::Px10Camera(), Convertible());
    int64_t mode = 0, temp = 0, r = 0, b = 0;
    ASSERT_EQ(controller.SetWhiteBalance(kWhiteBalanceColorTemperature, 5000, 0, 0), 0);
    // The temperature was set through the controller, past the view, so the view reads the
    // parameters again before its menu is opened.
    view.viewRawParameters();
    Open(RawSettingKindWhiteBalance);
    for (int64_t kelvin : {2505, 10010})
        view.SetWBColorTempValue({"", kelvin}, true);
    ASSERT_EQ(controller.GetWhiteBalance(mode, temp, r, b), 0);
    EXPECT_EQ(temp, 5000);
    // The current temperature chosen: unchanged, and saved.
    const int64_t history = HistoryNum();
    view.SetWBColorTempValue({"5000K", 5000}, false);
    ASSERT_EQ(controller.GetWhiteBalance(mode, temp, r, b), 0);
    EXPECT_EQ(temp, 5000);
    EXPECT_EQ(HistoryNum(), history);
    EXPECT_TRUE(controller.IsSettingsSaved());
}

} // namespace

namespace {

// Adds what the tests of the two picker windows share. The callback counts the requests to update
// the menus, which come to two for each picker that is opened and then closed with OK or Cancel.
class RawSettingCameraPickerTest : public RawSettingCameraTest {
protected:
    void SetUp() override {
        RawSettingCameraTest::SetUp();
        view.setDialogs(nullptr, [this] { ++menuUpdates; });
    }
    // Reads the shift from the library and not from the view's row, as a pair in the order R, B.
    std::pair<int64_t, int64_t> Shift() {
        int64_t mode = 0, temp = 0, r = -99, b = -99;
        EXPECT_EQ(core.GetWhiteBalance(mode, temp, r, b), 0);
        return {r, b};
    }
    // The monochrome colour exists only for a shot in one of the monochrome tone styles: a saturation
    // word of 0x300 in the maker note names the first of them.
    static rawgen::OrwRecipe MonochromeShot() {
        rawgen::OrwRecipe recipe = Convertible();
        recipe.shooting.makerShorts[0x1003] = 0x300;
        return recipe;
    }
    int menuUpdates = 0;
};

TEST_F(RawSettingCameraPickerTest, WhiteBalanceShiftOkKeepsThePairWithOneUndoStep) {
    Ready(rcnvtest::Px10Camera(), Convertible());
    const auto before = Shift();
    const int64_t history = HistoryNum();
    view.onChangeWhiteBalanceShift();
    EXPECT_EQ(status.getProcessingStatus(), ProcessingStatusSettingDialogOpen);
    auto picker = view.wbShiftWindow();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ((std::pair{picker->previusShiftR(), picker->previusShiftB()}), before);
    // The click takes R first and B second and is applied at once because hover is on. The value
    // is therefore already in the library when OK is pushed, and OK must still add the one undo
    // step.
    picker->notifyMouseClicked(2, -3);
    EXPECT_EQ(Shift(), (std::pair<int64_t, int64_t>{2, -3}));
    EXPECT_EQ(delegate.Take(), (Strings{"Redisplay3(NN)", "Redisplay3(NY)"}));
    EXPECT_EQ(HistoryNum(), history) << "a live preview pushes no undo step";
    picker->didPushOK();
    EXPECT_EQ(Shift(), (std::pair<int64_t, int64_t>{2, -3}));
    EXPECT_EQ(HistoryNum(), history + 1);
    // The last entry ends in YN here. With hover off, OK gives YY, as the next test shows.
    EXPECT_EQ(delegate.Take(), (Strings{"Redisplay3(NN)", "UpdateCustomProfile", "Redisplay3(YN)"}));
    EXPECT_EQ(status.getProcessingStatus(), ProcessingStatusIdle);
    EXPECT_EQ(menuUpdates, 2);
    EXPECT_EQ(view.wbShiftWindow(), nullptr);
}

TEST_F(RawSettingCameraPickerTest, CancelAndHoverOffLeaveTheSettings) {
    Ready(rcnvtest::Px10Camera(), Convertible());
    const auto before = Shift();
    const int64_t history = HistoryNum();
    view.onChangeWhiteBalanceShift();
    auto picker = view.wbShiftWindow();
    ASSERT_NE(picker, nullptr);
    picker->notifyMouseClicked(-4, 6);
    EXPECT_EQ(Shift(), (std::pair<int64_t, int64_t>{-4, 6}));
    picker->didPushCancel();
    EXPECT_EQ(Shift(), before);
    EXPECT_EQ(HistoryNum(), history);
    EXPECT_EQ(status.getProcessingStatus(), ProcessingStatusIdle);

    // The second half repeats the steps without live preview: the click changes only the picker,
    // and the pair reaches the library when OK is pushed.
    view.setIsHoverEnabled(false);
    const auto shift = Shift();
    view.onChangeWhiteBalanceShift();
    view.wbShiftWindow()->notifyMouseClicked(5, 5);
    EXPECT_EQ(Shift(), shift) << "hover off: nothing applied";
    // Throws away what the cancelled picker and the new opening recorded, so that the comparison
    // below sees only the calls made by OK.
    delegate.Take();
    view.wbShiftWindow()->didPushOK();
    EXPECT_EQ(Shift(), (std::pair<int64_t, int64_t>{5, 5}));
    EXPECT_EQ(delegate.Take(), (Strings{"Redisplay3(NN)", "UpdateCustomProfile", "Redisplay3(YY)"}));
}

TEST_F(RawSettingCameraPickerTest, MonochromeColourNeedsAMonochromeShot) {
    Ready(rcnvtest::Px10Camera(), Convertible());
    int64_t wc = 0, mg = 0;
    // 0x1003 is the return code expected from this query. It has nothing to do with the maker note
    // key of the same number in MonochromeShot().
    EXPECT_EQ(core.GetMonochromaticColor(wc, mg), 0x1003) << "a colour shot has no monochrome colour";
    EXPECT_TRUE(view.menuModelForRow(RowOf(RawSettingKindColorMonochrome)).items.empty());
}

TEST_F(RawSettingCameraPickerTest, MonochromeOkKeepsThePairCancelRestores) {
    Ready(rcnvtest::Px10Camera(), MonochromeShot());
    // Returns WC first and MG second, the reverse of the order in which a click passes them: a
    // click at (-40, 60) reads back as {60, -40}.
    auto mono = [this] {
        int64_t wc = -999, mg = -999;
        EXPECT_EQ(core.GetMonochromaticColor(wc, mg), 0);
        return std::pair{wc, mg};
    };
    const auto before = mono();
    const int64_t history = HistoryNum();
    ASSERT_TRUE(view.menuModelForRow(RowOf(RawSettingKindColorMonochrome)).enabled);

    view.onChangeColorMonochrome();
    EXPECT_EQ(status.getProcessingStatus(), ProcessingStatusSettingDialogOpen);
    auto picker = view.colorMonochromeWindow();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ((std::pair{picker->previusWC(), picker->previusMG()}), before);
    picker->notifyMouseClicked(-40, 60); // MG, WC
    EXPECT_EQ(mono(), (std::pair<int64_t, int64_t>{60, -40}));
    EXPECT_EQ(delegate.Take(), (Strings{"Redisplay3(NN)", "Redisplay3(NY)"}));
    // A second click before Cancel shows that the picker goes back to the pair from when it was
    // opened, and not just one click to {60, -40}.
    picker->notifyMouseClicked(20, -30);
    delegate.Take();
    picker->didPushCancel();
    EXPECT_EQ(mono(), before);
    EXPECT_EQ(HistoryNum(), history) << "Cancel leaves no undo step";
    EXPECT_EQ(status.getProcessingStatus(), ProcessingStatusIdle);
    EXPECT_EQ(view.colorMonochromeWindow(), nullptr);
    delegate.Take();

    view.onChangeColorMonochrome();
    // The view dropped the first window on Cancel, so the variable has to be pointed at the new
    // one.
    picker = view.colorMonochromeWindow();
    ASSERT_NE(picker, nullptr);
    picker->notifyMouseClicked(-40, 60);
    delegate.Take();
    picker->didPushOK();
    EXPECT_EQ(mono(), (std::pair<int64_t, int64_t>{60, -40}));
    EXPECT_EQ(HistoryNum(), history + 1);
    EXPECT_EQ(delegate.Take(), (Strings{"Redisplay3(NN)", "UpdateCustomProfile", "Redisplay3(YN)"}));
    EXPECT_EQ(status.getProcessingStatus(), ProcessingStatusIdle);
    // Two for the cancelled picker and two for the accepted one.
    EXPECT_EQ(menuUpdates, 4);
    // The view's own row must hold the new pair as well, without the test asking for a reload.
    const RawSettingValueInfo* row = view.findRawSettingValue(RawSettingKindColorMonochrome);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ((std::pair{row->value, row->value2}), (std::pair<int64_t, int64_t>{60, -40}));
}

TEST_F(RawSettingCameraPickerTest, UnpluggingClosesAnOpenPicker) {
    Ready(rcnvtest::Px10Camera(), Convertible());
    view.onChangeWhiteBalanceShift();
    // Taken before the unplugging, because the view no longer hands the window out afterwards and
    // its closed state is checked through this variable.
    auto picker = view.wbShiftWindow();
    ASSERT_EQ(Plug(0), 0);
    ASSERT_TRUE(notifications.WaitFor(NOTIFY_CAMERA_DISCONNECTED));
    view.reloadData();
    EXPECT_EQ(view.wbShiftWindow(), nullptr);
    EXPECT_TRUE(picker->isClosed());
    // An open picker holds the status at ProcessingStatusSettingDialogOpen. The forced close has
    // to reset it just as OK and Cancel do, or the application would go on looking busy.
    EXPECT_EQ(status.getProcessingStatus(), ProcessingStatusIdle) << "menus come back";
    timers.Advance(100ms);
}

} // namespace

} // namespace RawSettingViewCamera_test
