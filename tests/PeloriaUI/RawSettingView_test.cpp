// The settings table's logic over a recording core: rows, captions, menus, reloads, changes and the
// hover preview, with executors and timers driven by the test.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Common/Localizer.h"
#include "Controller/ProcessingStatus.h"
#include "DebugLog.h"
#include "Dispatcher.h"
#include "RawSettingFakes.h"
#include "TempDir.h"
#include "UiTestApp.h"
#include "Views/RawSettingPain/RawSettingCaptionTable.h"

namespace RawSettingView_test {

using namespace rawsettingtest;
using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

namespace {

// Drives the view over fakes on the test's own thread: work on the inline queue runs within the
// call, and delays pass only through timers.Advance, so each test decides exactly when a reload or
// a preview comes.
class RawSettingViewTest : public ::testing::Test {
protected:
    // Stops short of reading any rows: a test first arranges the core and then calls Build.
    void SetUp() override {
        uitest::App();
        Localizer::Install();
        status.storeProcessingStatus(ProcessingStatusIdle);
        ui.view = &view;
        view.setUi(&ui);
        view.setDelegate(&delegate);
    }
    // Pass false when the test has connected and arranged the core itself, or wants no camera.
    // Hover is switched on again each time, so loops over cases may turn it off. Ends by emptying
    // the recorded calls, so a test starts from none.
    void Build(bool connected = true) {
        if (connected)
            core.ConnectAll();
        view.initializeProperty();
        view.setIsHoverEnabled(true);
        core.Calls();
    }
    int RowOf(int kind) {
        for (int i = 0; i < view.numberOfRowsInTableView(); ++i)
            if (view.rawSettingValues()[static_cast<size_t>(i)].settingId == kind)
                return i;
        return -1;
    }
    // The menu info names no row, so the row has to be selected before the menu opens. A failed
    // assertion here leaves only this helper, not the test.
    void Open(int kind) {
        const int row = RowOf(kind);
        ASSERT_GE(row, 0);
        view.tableViewSelectionIsChanging(row);
        // The item count matters: a menu of one item is cancelled and may open a picker instead,
        // so Open suits rows with several values.
        ui.menuInfo = {&menuToken,
                       static_cast<int>(view.rawSettingValues()[static_cast<size_t>(row)].values.size()),
                       false, RawSettingAction::Standard, false};
        ASSERT_EQ(view.menuWillOpen(ui.menuInfo), RawSettingMenuOpening::Show);
    }
    void Highlight(int64_t tag) { view.menuWillHighlightItem(ui.menuInfo, tag); }
    void Close() { view.menuDidClose(ui.menuInfo); }
    // The item is chosen: the menu closes first.
    void Choose(int kind, int64_t tag) {
        Close();
        // The kind must have a row, as the result indexes the rows unchecked. The row's own action
        // is passed on, so the same helper serves sharpness and white balance.
        const int row = RowOf(kind);
        view.perform(view.rawSettingValues()[static_cast<size_t>(row)].action, kind, tag);
    }
    int64_t Value(int kind) { return view.findRawSettingValue(kind)->value; }

    RecordingCore core;
    InlineExecutor inlineQueue;
    DrainedExecutor drainedQueue;
    RawSettingExecutor* queue = &inlineQueue;
    InlineDispatcher dispatcher;
    ManualTimers timers;
    ProcessingStatus status;
    FakeUi ui;
    RecordingDelegate delegate;
    RawSettingView view{core, *queue, dispatcher, timers, status};
    int menuToken = 0;
};

// Adds a second view on the same core, timers and status, whose queued steps run only at
// drainedQueue.Drain(). Tests can so put a menu's close or a change of file between queueing a
// step and running it.
class RawSettingViewDrainedTest : public RawSettingViewTest {
protected:
    RawSettingViewDrainedTest() : RawSettingViewTest() {}
    RawSettingView drained{core, drainedQueue, dispatcher, timers, status};
    void SetUp() override {
        RawSettingViewTest::SetUp();
        // The fake UI serves one view at a time: it is taken from the base fixture's view and
        // given to the drained one, whose rows are the only ones SetUp reads.
        view.setUi(nullptr);
        ui.view = &drained;
        drained.setUi(&ui);
        drained.setDelegate(&delegate);
        core.ConnectAll();
        drained.initializeProperty();
        drained.setIsHoverEnabled(true);
        core.Calls();
    }
    // Ignores what menuWillOpen answers, since one test opens a menu that must be refused. The
    // count of 2 keeps it from being taken for a one-item menu. The snapshot of the opening may
    // stay queued until the next drain.
    void OpenDrained(int kind) {
        int row = -1;
        for (int i = 0; i < drained.numberOfRowsInTableView(); ++i)
            if (drained.rawSettingValues()[static_cast<size_t>(i)].settingId == kind)
                row = i;
        drained.tableViewSelectionIsChanging(row);
        ui.menuInfo = {&menuToken, 2, false, RawSettingAction::Standard, false};
        drained.menuWillOpen(ui.menuInfo);
    }
};

TEST(RawSettingCaptionTest, CaptionsByCode) {
    uitest::App();
    Localizer::Install();
    using Id = RawSettingCaptionTableId;
    struct Case {
        Id table;
        int64_t code;
        QString caption;
    };
    // The second pass initialises the caption names again and must give the same captions, so
    // repeating it changes nothing.
    for (int pass = 0; pass < 2; ++pass) {
        initAllCapNames();
        // Exposure codes are thirtieths of an EV: -140 / 30 is -4 2/3 and 150 / 30 is +5. Tone and
        // clarity codes are tenths, so 35 reads +3.5 and -90 reads -9. Noise reduction follows no
        // such scale: 0 reads +2. A code missing from its table gives an empty caption, as 11 does
        // in FileType3 though FileType4 has it.
        const Case cases[] = {
            {Id::ExposureBias, -140, "-4 2/3 EV"},
            {Id::ExposureBias, 150, "+5 EV"},
            {Id::NoiseReduction, 0x6000, "+3"},
            {Id::NoiseReduction, 0, "+2"},
            {Id::ImageSize, 31, ""},
            {Id::ImageSize, 15, "L 65:24"},
            {Id::ImageSize, 28, Localizer::text("RawSetting_ImageSize_PRINTO_MINI")},
            {Id::BlackImageTone, -90, "-9"},
            {Id::HighlightTone, 35, "+3.5"},
            {Id::Clarity, -50, "-5"},
            {Id::ImageQuality, 6, "SUPER FINE"},
            {Id::FileType3, 9, Localizer::text("RawSetting_FileType_TIFF")},
            {Id::FileType4, 11, Localizer::text("RawSetting_FileType_TIFF_16Bit")},
            {Id::FileType3, 11, ""},
            {Id::WhiteBalance, 0x8007, Localizer::text("RawSetting_WhiteBalance_ColorTemperature")},
            {Id::Rotation, 4, Localizer::text("RawSetting_ADD_DIRECTION_270")},
        };
        for (const Case& c : cases)
            EXPECT_EQ(RawSettingCaptionFor(c.table, c.code), c.caption)
                << "pass " << pass << " table " << static_cast<int>(c.table) << " code " << c.code;
    }
    // Guards the comparisons above: if a missing translation gave back its key, both sides would
    // hold the key and match without showing anything.
    EXPECT_NE(Localizer::text("RawSetting_FileType_TIFF"), "RawSetting_FileType_TIFF")
        << "translations loaded";
    // Every table holds a row for each of its listed codes once; there are 27.
    int localised = 0;
    for (int i = 0; i < kRawSettingCaptionTableCount; ++i)
        localised += RawSettingCaptionTableFor(static_cast<Id>(i)).localised ? 1 : 0;
    EXPECT_EQ(localised, 18);
    EXPECT_EQ(RawSettingCaptionTableFor(Id::ImageSize).rows.size(), 30u);
    EXPECT_EQ(RawSettingCaptionTableFor(Id::ExposureBias).rows.size(), 31u);
}

TEST_F(RawSettingViewTest, WithoutCameraOnlyAnEmptyWhiteBalanceRow) {
    Build(false);
    ASSERT_EQ(view.numberOfRowsInTableView(), 1);
    EXPECT_EQ(view.rawSettingValues()[0].settingId, RawSettingKindWhiteBalance);
    const RawSettingMenuModel model = view.menuModelForRow(0);
    EXPECT_FALSE(model.enabled);
    EXPECT_TRUE(model.items.empty());
    EXPECT_EQ(ui.listsMade, 0);
    EXPECT_EQ(view.findRawSettingValue(RawSettingKindFileType), nullptr);
    // Tests below that advance by 500 ms rely on this interval.
    EXPECT_EQ(view.previewTimerInterval(), 500);
}

TEST_F(RawSettingViewTest, RowsInDisplayOrderWithTheirKinds) {
    core.ConnectAll();
    core.monoResult = 0;
    // A result other than 0 counts as a failed read and drops the row, while an empty list read
    // with success, as for HDR below, keeps it. File type is the exception, tested at the end.
    core.kinds[RawSettingKindClarity].capResult = 0x2001;
    core.kinds[RawSettingKindHDR].list.clear();
    core.fileTypeKind = 2;
    core.noiseReductionKind = 2;
    core.kinds[RawSettingKindFileType] = {0, {7, 9, 11, 18}, 11};
    Build(false);
    std::vector<int> kinds;
    for (const RawSettingValueInfo& row : view.rawSettingValues())
        kinds.push_back(row.settingId);
    // Rows do not follow the kind numbers: 26 stands between 23 and 24. The missing 22 is clarity.
    EXPECT_EQ(kinds, (std::vector<int>{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                       14, 15, 16, 17, 18, 19, 20, 21, 23, 26, 24, 25, 27}))
        << "clarity failed and is left out; the empty HDR list keeps its row";
    const RawSettingValueInfo* fileType = view.findRawSettingValue(RawSettingKindFileType);
    // The list is 7, 9, 11, 18, so index 1 is code 9 and index 2 is code 11. With file type kind
    // 2, code 9 is captioned as 8-bit TIFF; the plain TIFF caption belongs to the table without
    // 11.
    EXPECT_EQ(fileType->captions[2], Localizer::text("RawSetting_FileType_TIFF_16Bit"));
    EXPECT_EQ(fileType->captions[1], Localizer::text("RawSetting_FileType_TIFF_8Bit"));
    EXPECT_EQ(view.findRawSettingValue(RawSettingKindNoiseReduction)->title,
              Localizer::text("RawSetting_NoiseReductionType2"));
    EXPECT_EQ(view.findRawSettingValue(RawSettingKindFileType)->title,
              Localizer::text("RawSetting_FileType"));
    const RawSettingValueInfo* wb = view.findRawSettingValue(RawSettingKindWhiteBalance);
    EXPECT_EQ(wb->captions2, (std::vector<QString>{"5500K", "5000K", "4500K"}));
    EXPECT_EQ(wb->action2, RawSettingAction::WhiteBalanceColorTemp);
    // Gives the position of the row's current value in its list, here the first mode; -1, as for
    // the empty HDR list below, means the value is not in it.
    EXPECT_EQ(RawSettingView::setRawSettingvalueForIndex(wb), 0);
    EXPECT_EQ(view.findRawSettingValue(RawSettingKindWhiteBalanceShift)->action,
              RawSettingAction::WhiteBalanceShift);
    ASSERT_EQ(ui.listsMade, 1);
    EXPECT_EQ(ui.listHeight, 225);
    EXPECT_EQ(ui.listCurrent, 5000);
    EXPECT_EQ(ui.listItems[1].title, "5000K");

    // An empty file-type list gives no row; the rows of other empty lists stay.
    core.kinds[RawSettingKindFileType].list.clear();
    core.fileTypeKind = 0;
    view.viewRawParameters();
    EXPECT_EQ(view.findRawSettingValue(RawSettingKindFileType), nullptr);
    ASSERT_NE(view.findRawSettingValue(RawSettingKindHDR), nullptr);
    EXPECT_EQ(RawSettingView::setRawSettingvalueForIndex(view.findRawSettingValue(RawSettingKindHDR)), -1);
}

TEST_F(RawSettingViewTest, ColourTemperatureListHeights) {
    struct Case {
        int temps;
        double screen;
        double height;
    };
    // 32 temperatures get the height of 225. With 33 the height depends on the screen: 600 is two
    // thirds of 900, and a screen height of 0 gives 0.
    for (const Case& c : {Case{32, 900, 225}, Case{33, 900, 600}, Case{33, 0, 0}}) {
        core.ConnectAll();
        core.temps.clear();
        for (int i = 0; i < c.temps; ++i)
            core.temps.push_back(10000 - 10 * i);
        ui.screenHeight = c.screen;
        view.viewRawParameters();
        EXPECT_EQ(ui.listHeight, c.height) << c.temps;
        EXPECT_EQ(ui.listItems.size(), static_cast<size_t>(c.temps));
    }
}

TEST_F(RawSettingViewTest, MenuModelsOfTheSpecialRows) {
    core.ConnectAll();
    core.monoResult = 0;
    core.mono = {35, -20};
    core.wb = {kWhiteBalanceColorTemperature, 5000, 3, -4};
    Build(false);
    const RawSettingMenuModel wb = view.menuModelForRow(RowOf(RawSettingKindWhiteBalance));
    ASSERT_EQ(wb.items.size(), 3u);
    // The camera is in colour-temperature mode, so the last item shows 5000K in place of the
    // mode's name, carries the sub-menu and is the checked one.
    EXPECT_EQ(wb.items[2].title, "5000K");
    EXPECT_TRUE(wb.items[2].colorTempSubMenu);
    EXPECT_EQ(wb.selectedIndex, 2);
    EXPECT_TRUE(wb.items[2].checked);

    const RawSettingMenuModel mono = view.menuModelForRow(RowOf(RawSettingKindColorMonochrome));
    ASSERT_EQ(mono.items.size(), 1u);
    // The pair is in tenths and shown whole, with the fraction cut: 35 gives 3 and -20 gives -2.
    // The white balance shift below is shown unscaled, 3 and -4.
    EXPECT_EQ(mono.items[0].title, Localizer::text("RawSetting_MonochromaticColor_WARMCOOL") + "3 " +
                                       Localizer::text("RawSetting_MonochromaticColor_MAGENTAGREEN") + "-2");
    EXPECT_TRUE(mono.enabled);
    const RawSettingMenuModel shift = view.menuModelForRow(RowOf(RawSettingKindWhiteBalanceShift));
    ASSERT_EQ(shift.items.size(), 1u);
    EXPECT_EQ(shift.items[0].title, "R:3 B:-4");

    // Both picker rows depend on the delegate's isORW. The menu models ask for it afresh, since no
    // rows are read in between.
    delegate.isORW = false;
    EXPECT_FALSE(view.menuModelForRow(RowOf(RawSettingKindColorMonochrome)).enabled);
    EXPECT_FALSE(view.menuModelForRow(RowOf(RawSettingKindWhiteBalanceShift)).enabled);

    // A temperature missing from the list shows the mode's caption.
    core.wb = {kWhiteBalanceColorTemperature, 5010, 0, 0};
    view.viewRawParameters();
    EXPECT_EQ(view.menuModelForRow(RowOf(RawSettingKindWhiteBalance)).items[2].title,
              Localizer::text("RawSetting_WhiteBalance_ColorTemperature"));
    // No modes: the shift pop-up has no item.
    core.modes.clear();
    view.viewRawParameters();
    EXPECT_TRUE(view.menuModelForRow(RowOf(RawSettingKindWhiteBalanceShift)).items.empty());
    EXPECT_TRUE(view.menuModelForRow(99).items.empty());
}

TEST_F(RawSettingViewTest, SelectionEnablingAndKeys) {
    core.ConnectAll();
    core.monoResult = 0;
    // A single value leaves nothing to choose: the row cannot be selected, its menu is disabled,
    // and the refused selection leaves selectedRow at -1.
    core.kinds[RawSettingKindHDR].list = {1};
    Build(false);
    EXPECT_FALSE(view.tableViewSelectionIsChanging(RowOf(RawSettingKindHDR)));
    EXPECT_EQ(view.selectedRow(), -1);
    EXPECT_FALSE(view.menuModelForRow(RowOf(RawSettingKindHDR)).enabled);
    EXPECT_TRUE(view.tableViewSelectionIsChanging(RowOf(RawSettingKindSharpness)));
    EXPECT_TRUE(view.menuModelForRow(RowOf(RawSettingKindSharpness)).enabled);
    // The monochrome and shift rows have one-item menus too, but the item opens a picker, so they
    // stay selectable. With a single white balance mode left, the shift row is refused as well.
    EXPECT_TRUE(view.tableViewSelectionIsChanging(RowOf(RawSettingKindColorMonochrome)));
    EXPECT_TRUE(view.tableViewSelectionIsChanging(RowOf(RawSettingKindWhiteBalanceShift)));
    core.modes = {2};
    view.viewRawParameters();
    EXPECT_FALSE(view.tableViewSelectionIsChanging(RowOf(RawSettingKindWhiteBalanceShift)));
    EXPECT_TRUE(RawSettingView::shouldSelectTableColumn("VALUES"));
    EXPECT_FALSE(RawSettingView::shouldSelectTableColumn("TITLE"));

    // Each key is told to the delegate whatever the result: Left and Right give false, Down gives
    // true.
    EXPECT_FALSE(view.keyDown(Qt::Key_Left, {}));
    EXPECT_FALSE(view.keyUp(Qt::Key_Right));
    EXPECT_TRUE(view.keyDown(Qt::Key_Down, {}));
    EXPECT_EQ(delegate.Take(),
              (Strings{"KeyDown" + std::to_string(Qt::Key_Left), "KeyUp" + std::to_string(Qt::Key_Right),
                       "KeyDown" + std::to_string(Qt::Key_Down)}));
}

TEST_F(RawSettingViewTest, ReloadsCoalesceAndHiddenEmpties) {
    Build();
    const int before = core.CapCalls(RawSettingKindSharpness);
    // The first reload rebuilds at once and opens a settling time of 100 ms. The ten that follow
    // only raise the counter, 1 + 10 = 11, and share one rebuild when that time ends; after
    // another 100 ms without requests the counter is back at 0.
    view.reloadData();
    EXPECT_EQ(core.CapCalls(RawSettingKindSharpness), before + 1);
    EXPECT_EQ(ui.reloads, 1);
    for (int i = 0; i < 10; ++i)
        view.reloadData();
    EXPECT_EQ(view.viewRedrawExecNum(), 11);
    timers.Advance(100ms);
    EXPECT_EQ(core.CapCalls(RawSettingKindSharpness), before + 2) << "exactly one more rebuild";
    timers.Advance(100ms);
    EXPECT_EQ(view.viewRedrawExecNum(), 0);
    EXPECT_EQ(ui.reloads, 2);

    // Hiding takes effect at the next reload. Each reload is followed by 100 ms so that the next
    // one is not held back as a waiting request.
    view.setHideSetting(true);
    view.reloadData();
    timers.Advance(100ms);
    EXPECT_EQ(view.numberOfRowsInTableView(), 0);
    view.setHideSetting(false);
    view.reloadData();
    timers.Advance(100ms);
    EXPECT_GT(view.numberOfRowsInTableView(), 20);
}

TEST_F(RawSettingViewTest, ReloadWithoutCameraClosesTheMenuAndPickers) {
    Build();
    Open(RawSettingKindSharpness);
    // The camera goes away with the menu open. The reload finds it gone, cancels the menu and
    // forgets it; the snapshot saved at the opening is not loaded.
    core.connected = false;
    view.reloadData();
    EXPECT_EQ(ui.cancelled, 1);
    EXPECT_FALSE(view.isMenuOpen());
    EXPECT_EQ(view.openedMenu(), nullptr);
    EXPECT_EQ(core.Calls(), (Strings{"Save"})) << "no restore without a camera";
}

TEST_F(RawSettingViewTest, ChoosingWithoutHover) {
    Build();
    view.setIsHoverEnabled(false);
    Open(RawSettingKindSharpness);
    Highlight(10);
    // Longer than the 500 ms preview delay, so a hover that was still active would show as a Set
    // before the Load.
    timers.Advance(600ms);
    Choose(RawSettingKindSharpness, 10);
    EXPECT_EQ(core.Calls(), (Strings{"Save", "Load", "PushHistory", "Set19=10"}));
    EXPECT_EQ(Value(RawSettingKindSharpness), 10);
    EXPECT_EQ(delegate.Take(), (Strings{"Redisplay"}));
    timers.Advance(500ms);
    EXPECT_EQ(delegate.Take(), Strings{}) << "the handler cancelled the check after the close";
}

TEST_F(RawSettingViewTest, HoveredThenChosen) {
    Build();
    Open(RawSettingKindSharpness);
    Highlight(10);
    timers.Advance(499ms);
    EXPECT_EQ(delegate.Take(), Strings{});
    timers.Advance(1ms);
    EXPECT_EQ(delegate.Take(), (Strings{"Hover"}));
    Choose(RawSettingKindSharpness, 10);
    // The hover sets 10, the close loads the snapshot back, and the choice then records the undo
    // step before setting 10 again. Without the load the undo step would hold the hovered value. A
    // Save follows here, which the choice without hover above does not have.
    EXPECT_EQ(core.Calls(), (Strings{"Save", "Set19=10", "Load", "PushHistory", "Set19=10", "Save"}));
    EXPECT_EQ(delegate.Take(), (Strings{"UpdateCustomProfile"}));
    timers.Advance(2000ms);
    EXPECT_EQ(delegate.Take(), Strings{}) << "no second preview";
}

// The rows may lag behind the camera's settings (their reload after a file change is still on its
// way) or show a hovered value (reloaded while the menu is open): the hover previews, the choice
// takes effect and a close without a choice previews the restored settings all the same.
TEST_F(RawSettingViewTest, HoverAndChoiceGoByTheCameraNotTheRows) {
    struct Case {
        const char* name;
        int64_t cameraAtOpen; // the rows show 0
        int64_t hovered;
        bool reloadWhileHovered;
        bool chosen;
    };
    for (const Case& c : {Case{"rows behind the camera", 10, 0, false, true},
                          Case{"rows behind the camera, closed unchosen", 10, 0, false, false},
                          Case{"rows reloaded with the hovered value", 0, 10, true, true}}) {
        SCOPED_TRACE(c.name);
        Build();
        delegate.Take();
        // Changed behind the view's back: the rows were read in Build and still show 0 when the
        // camera holds 10.
        core.kinds[RawSettingKindSharpness].value = c.cameraAtOpen;
        Open(RawSettingKindSharpness);
        Highlight(c.hovered);
        timers.Advance(500ms);
        // In the first two cases the hovered 0 equals what the row shows but not the camera's 10,
        // and it must be set all the same.
        EXPECT_EQ(core.Calls(), (Strings{"Save", "Set19=" + std::to_string(c.hovered)}));
        EXPECT_EQ(delegate.Take(), (Strings{"Hover"}));
        if (c.reloadWhileHovered) {
            // The hovered 10 is now read into the row as its value, though the snapshot still
            // holds 0. Choosing 10 must not be mistaken for choosing the current value.
            view.reloadData();
            timers.Advance(100ms);
            ASSERT_EQ(Value(RawSettingKindSharpness), c.hovered);
        }
        if (!c.chosen) {
            Close();
            timers.Advance(500ms);
            EXPECT_EQ(core.Calls(), (Strings{"Load"}));
            EXPECT_EQ(delegate.Take(), (Strings{"Hover"})) << "the restored settings are previewed";
            continue;
        }
        Choose(RawSettingKindSharpness, c.hovered);
        EXPECT_EQ(core.Calls(),
                  (Strings{"Load", "PushHistory", "Set19=" + std::to_string(c.hovered), "Save"}));
        EXPECT_EQ(delegate.Take(), (Strings{"UpdateCustomProfile"}));
        EXPECT_EQ(Value(RawSettingKindSharpness), c.hovered);
        timers.Advance(1000ms);
        EXPECT_EQ(delegate.Take(), Strings{}) << "no second preview";
    }
}

TEST_F(RawSettingViewTest, ChoosingTheCurrentValueDoesNothing) {
    Build();
    Open(RawSettingKindSharpness);
    Choose(RawSettingKindSharpness, 0);
    // No undo step and no Set: the loaded snapshot already holds 0.
    EXPECT_EQ(core.Calls(), (Strings{"Save", "Load"}));
    timers.Advance(1000ms);
    EXPECT_EQ(delegate.Take(), Strings{});
}

// Every value chosen holds the window busy from the choice, and settles once: after the redisplay
// that asks for its development, or with nothing sent when the choice comes to nothing. A choice in
// rows of a file left begins nothing.
TEST_F(RawSettingViewTest, EveryChoiceSettlesOnceAfterItsRedisplay) {
    // choices lists what the delegate is told of a choice's beginning and end, in order; it is
    // empty when the choice is refused before it begins.
    struct Case {
        const char* name;
        std::function<void()> act;
        Strings choices;
    };
    const Case cases[] = {
        {"a colour temperature chosen",
         [&] { view.onChangeWhiteBalanceColorTemp(5000); },
         {"Begun", "Settled after Redisplay"}},
        {"a value chosen",
         [&] {
             view.setIsHoverEnabled(false);
             Open(RawSettingKindSharpness);
             Choose(RawSettingKindSharpness, 10);
         },
         {"Begun", "Settled after Redisplay"}},
        {"a hovered value chosen",
         [&] {
             Open(RawSettingKindSharpness);
             Highlight(10);
             timers.Advance(500ms);
             Choose(RawSettingKindSharpness, 10);
         },
         {"Begun", "Settled after UpdateCustomProfile"}},
        {"the current value chosen",
         [&] {
             Open(RawSettingKindSharpness);
             delegate.Take();
             Choose(RawSettingKindSharpness, 0);
         },
         {"Begun", "Settled after nothing"}},
        {"a white balance chosen",
         [&] {
             view.setIsHoverEnabled(false);
             Open(RawSettingKindWhiteBalance);
             Choose(RawSettingKindWhiteBalance, 4);
         },
         {"Begun", "Settled after Redisplay"}},
        {"a choice the camera refuses, holding another file",
         [&] {
             // The rows are A's and the core holds B's settings. The choice begins, since no
             // edited file contradicts the rows, and is refused only at the core, so it must still
             // settle.
             core.SetStoreFileID("A");
             view.viewRawParameters();
             delegate.Take();
             core.SetStoreFileID("B");
             view.perform(RawSettingAction::Standard, RawSettingKindSharpness, 20);
         },
         {"Begun", "Settled after nothing"}},
        {"a choice in rows of a file left",
         [&] {
             core.SetStoreFileID("A");
             view.viewRawParameters();
             // Here the panel itself has moved to B, so the view refuses A's rows before the
             // choice begins.
             delegate.editedFileID = "B";
             view.perform(RawSettingAction::Standard, RawSettingKindSharpness, 20);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the rows, messages, choices and edited file are all set
        // back before each.
        Build();
        delegate.Take();
        delegate.choices.clear();
        delegate.editedFileID.reset();
        c.act();
        timers.Advance(1000ms);
        EXPECT_EQ(delegate.choices, c.choices);
    }
}

TEST_F(RawSettingViewTest, HoverThenCloseRestoresAndPreviewsAgain) {
    Build();
    Open(RawSettingKindSharpness);
    Highlight(10);
    timers.Advance(500ms);
    Close();
    EXPECT_EQ(core.Calls(), (Strings{"Save", "Set19=10", "Load"}));
    EXPECT_EQ(delegate.Take(), (Strings{"Hover"}));
    // Two intervals pass while the application is busy. The preview of the restored settings is
    // put off, not dropped, and comes with the first interval after it is idle.
    status.storeProcessingStatus(ProcessingStatusUpdatingPreview);
    timers.Advance(1000ms);
    EXPECT_EQ(delegate.Take(), Strings{}) << "waits until the application is idle";
    status.storeProcessingStatus(ProcessingStatusIdle);
    timers.Advance(500ms);
    EXPECT_EQ(delegate.Take(), (Strings{"Hover"}));
    timers.Advance(2000ms);
    EXPECT_EQ(delegate.Take(), Strings{});
}

TEST_F(RawSettingViewTest, BusyRequestsRunOnlyTheLast) {
    Build();
    Open(RawSettingKindSharpness);
    // While the status is busy each new request replaces the one waiting, so of 10, 20 and 30 only
    // 30 is left. The wait is checked every 500 ms: the 1000 ms end on a check, so the next falls
    // exactly 500 ms later.
    status.storeProcessingStatus(ProcessingStatusUpdatingPreview);
    view.setRawSettings(RawSettingKindSharpness, 10, 0);
    view.setRawSettings(RawSettingKindSharpness, 20, 0);
    view.setRawSettings(RawSettingKindSharpness, 30, 0);
    timers.Advance(1000ms);
    EXPECT_EQ(core.Calls(), (Strings{"Save"}));
    status.storeProcessingStatus(ProcessingStatusIdle);
    timers.Advance(499ms);
    EXPECT_EQ(core.Calls(), Strings{});
    timers.Advance(1ms);
    EXPECT_EQ(core.Calls(), (Strings{"Set19=30"}));
    timers.Advance(1000ms);
    EXPECT_EQ(core.Calls(), Strings{});
}

// A failed snapshot save, snapshot load or temperature set leaves one line in the trace log.
TEST_F(RawSettingViewTest, LibraryFailuresAreLogged) {
    enum class Step { SaveAtOpen, LoadAtClose, TemperatureRefused };
    const struct {
        Step step;
        const char* line;
    } cases[] = {
        {Step::SaveAtOpen, "Error SaveRawSettings()"},
        {Step::LoadAtClose, "Error LoadRawSettings()"},
        {Step::TemperatureRefused, "\terror"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        testsupport::TempDir dir;
        const std::filesystem::path log = dir / "PLR.log";
        core.ConnectAll();
        core.wb = {kWhiteBalanceColorTemperature, 5000, 0, 0};
        Build(false);
        // Opened after Build, so the log holds only the step under test.
        DebugLogOpen(log.c_str());
        switch (c.step) {
        case Step::SaveAtOpen:
            core.saveResult = 0x1003;
            Open(RawSettingKindSharpness);
            break;
        case Step::LoadAtClose:
            core.loadResult = 0x1003;
            Open(RawSettingKindSharpness);
            Close();
            break;
        case Step::TemperatureRefused:
            core.setResult = 0x1003;
            Open(RawSettingKindWhiteBalance);
            // false marks a choice from the list; true, as in the next test, is a hover.
            view.SetWBColorTempValue({"4500K", 4500}, false);
            break;
        }
        DebugLogClose();
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find(c.line), std::string::npos) << text.str();
        // Ends the menu in the cases that left it open; the load case closes a second time. The
        // results then go back to 0 for the next case.
        Close();
        core.saveResult = core.loadResult = core.setResult = 0;
    }
}

TEST_F(RawSettingViewTest, ColourTemperaturesOutOfStepAreNotApplied) {
    core.ConnectAll();
    core.wb = {kWhiteBalanceColorTemperature, 5000, 1, 2};
    Build(false);
    Open(RawSettingKindWhiteBalance);
    // None of these may start a request. The 1000 ms let one that had been kept run, so the single
    // SetWB and the single Hover below belong to 4500.
    for (int64_t kelvin : {2505, 10010, 2490})
        view.SetWBColorTempValue({"", kelvin}, true);
    timers.Advance(1000ms);
    view.SetWBColorTempValue({"", 4500}, true);
    // 32775 is 0x8007, the colour-temperature mode; the shift 1, 2 is sent along unchanged.
    EXPECT_EQ(core.Calls(), (Strings{"Save", "SetWB=32775,4500,1,2"}));
    EXPECT_EQ(delegate.Take(), (Strings{"Hover"}));
}

TEST_F(RawSettingViewTest, CurrentTemperatureChosenIsStillSaved) {
    core.ConnectAll();
    core.wb = {kWhiteBalanceColorTemperature, 5000, 0, 0};
    Build(false);
    Open(RawSettingKindWhiteBalance);
    view.SetWBColorTempValue({"5000K", 5000}, false);
    EXPECT_EQ(ui.cancelled, 1);
    // The temperature equals the restored one, so no undo step or set is made, but the settings
    // are still saved after the load. Choosing in the list also cancels the open menu.
    EXPECT_EQ(core.Calls(), (Strings{"Save", "Load", "Save"}));
    EXPECT_EQ(view.saveWBColorTemp(), 5000);

    // Another temperature: undo step, set, and the save after it.
    Open(RawSettingKindWhiteBalance);
    view.SetWBColorTempValue({"4500K", 4500}, false);
    EXPECT_EQ(core.Calls(), (Strings{"Save", "Load", "PushHistory", "SetWB=32775,4500,0,0", "Save"}));
    EXPECT_EQ(delegate.Take(), (Strings{"Redisplay"}));
}

TEST_F(RawSettingViewTest, WhiteBalanceModeHoveredThenChosen) {
    Build();
    Open(RawSettingKindWhiteBalance);
    Highlight(4);
    timers.Advance(500ms);
    // A mode change sends the whole set: mode 4 together with the temperature 5000 and the shift
    // 0, 0.
    EXPECT_EQ(core.Calls(), (Strings{"Save", "SetWB=4,5000,0,0"}));
    Choose(RawSettingKindWhiteBalance, 4);
    EXPECT_EQ(core.Calls(), (Strings{"Load", "PushHistory", "SetWB=4,5000,0,0", "Save"}));
    EXPECT_EQ(delegate.Take(), (Strings{"Hover", "UpdateCustomProfile"}));
    EXPECT_EQ(view.viewRedrawExecNum(), 1) << "the table reloads";
}

TEST_F(RawSettingViewTest, OneItemMenusOpenPickers) {
    core.ConnectAll();
    core.monoResult = 0;
    Build(false);
    view.tableViewSelectionIsChanging(RowOf(RawSettingKindWhiteBalanceShift));
    // With one item there is nothing to pick from a menu, so tracking is cancelled and the row's
    // action opens its picker. The selected row gives the cell's place: row * 20 down, in the fake
    // UI's cells of 200 by 20.
    EXPECT_EQ(view.menuWillOpen({&menuToken, 1, false, RawSettingAction::WhiteBalanceShift, false}),
              RawSettingMenuOpening::CancelTracking);
    EXPECT_EQ(view.wbShiftCellRect(), QRectF(0, RowOf(RawSettingKindWhiteBalanceShift) * 20, 200, 20));
    view.tableViewSelectionIsChanging(RowOf(RawSettingKindColorMonochrome));
    EXPECT_EQ(view.menuWillOpen({&menuToken, 1, false, RawSettingAction::ColorMonochrome, false}),
              RawSettingMenuOpening::CancelTracking);
    EXPECT_NE(view.wbShiftWindow(), nullptr);
    EXPECT_NE(view.colorMonochromeWindow(), nullptr);
    EXPECT_EQ(status.getProcessingStatus(), ProcessingStatusSettingDialogOpen);
    // The flagged menu is the exception: though it has one item it is shown, and its list is
    // scrolled once.
    EXPECT_EQ(view.menuWillOpen({&menuToken, 1, true, RawSettingAction::None, true}),
              RawSettingMenuOpening::Show);
    EXPECT_EQ(ui.scrolls, 1);
    EXPECT_EQ(view.menuWillOpen({&menuToken, 1, false, RawSettingAction::Standard, false}),
              RawSettingMenuOpening::CancelTracking);
    EXPECT_FALSE(view.isMenuOpen());
}

TEST_F(RawSettingViewDrainedTest, HoverStepAfterTheCloseDoesNothing) {
    OpenDrained(RawSettingKindSharpness);
    ui.menuInfo.menu = &menuToken;
    drained.menuWillHighlightItem(ui.menuInfo, 10);
    // The interval ends and queues the hover step, but the queue is not drained until after the
    // close. The step must look again at whether its menu is open; otherwise a Set and a preview
    // would come for a closed menu.
    timers.Advance(500ms);
    drained.menuDidClose(ui.menuInfo);
    drainedQueue.Drain();
    EXPECT_EQ(core.Calls(), (Strings{"Save", "Load"}));
    EXPECT_EQ(delegate.Take(), Strings{});
}

TEST_F(RawSettingViewDrainedTest, ChoiceQueuedBehindTheRestoreIsInEffect) {
    OpenDrained(RawSettingKindSharpness);
    drained.menuWillHighlightItem(ui.menuInfo, 10);
    timers.Advance(500ms);
    drained.menuDidClose(ui.menuInfo);
    // Queued after the restore, so the Load runs first and cannot overwrite 20. Running the two
    // the other way round would leave the snapshot's 0.
    drained.perform(RawSettingAction::Standard, RawSettingKindSharpness, 20);
    drainedQueue.Drain();
    EXPECT_EQ(core.Calls(), (Strings{"Save", "Load", "PushHistory", "Set19=20"}));
    EXPECT_EQ(core.kinds[RawSettingKindSharpness].value, 20);
    EXPECT_EQ(drained.findRawSettingValue(RawSettingKindSharpness)->value, 20);
}

// The rows were read from one file's settings; whatever the menu does reaches the camera's
// settings only while they are still that file's. Once another file's settings were loaded (its
// rows are on their way), a hover, a choice, the menu's restore and a picker's pair change nothing
// and tell nothing; the rows read again for the new file take choices again.
TEST_F(RawSettingViewDrainedTest, AMenuOfRowsReadForALeftFileChangesNothing) {
    // calls is what the core records: one line for each refused try, so the number of lines tells
    // how many tries reached the core on behalf of the rows' file.
    struct Case {
        const char* name;
        std::function<void()> act;
        Strings calls;
    };
    const Case cases[] = {
        {"a hover",
         [&] {
             drained.menuWillHighlightItem(ui.menuInfo, 10);
             timers.Advance(500ms);
         },
         {"Refused for A"}},
        {"a choice after the close",
         [&] {
             // The close tries to load the snapshot and the choice tries to set its value, hence
             // two refusals.
             drained.menuDidClose(ui.menuInfo);
             drained.perform(RawSettingAction::Standard, RawSettingKindSharpness, 20);
         },
         {"Refused for A", "Refused for A"}},
        {"a white balance chosen",
         [&] {
             drained.menuDidClose(ui.menuInfo);
             drained.perform(RawSettingAction::WhiteBalance, RawSettingKindWhiteBalance, 4);
         },
         {"Refused for A", "Refused for A"}},
        {"a monochrome pair from its picker",
         [&] {
             drained.menuDidClose(ui.menuInfo);
             drained.perform(RawSettingAction::ColorMonochrome, RawSettingKindColorMonochrome, 0);
             drainedQueue.Drain();
             ASSERT_NE(drained.colorMonochromeWindow(), nullptr);
             drained.closeColorMonochromeWindow(drained.colorMonochromeWindow().get(), true);
         },
         {"Refused for A", "Refused for A", "Refused for A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core.SetStoreFileID("A");
        drained.viewRawParameters();
        ASSERT_EQ(drained.rowsFileID(), "A");
        OpenDrained(RawSettingKindSharpness);
        drainedQueue.Drain();
        EXPECT_EQ(core.Calls(), (Strings{"Save"}));
        delegate.Take();
        // The change comes with the menu open and its snapshot saved under A, so the action that
        // follows works from rows and a snapshot of the file left.
        core.SetStoreFileID("B");
        c.act();
        drainedQueue.Drain();
        EXPECT_EQ(core.Calls(), c.calls);
        EXPECT_EQ(core.kinds[RawSettingKindSharpness].value, 0);
        EXPECT_EQ(drained.findRawSettingValue(RawSettingKindSharpness)->value, 0);
        EXPECT_EQ(core.wb[0], 2);
        EXPECT_EQ(core.mono, (std::array<int64_t, 2>{0, 0}));
        // Lets reloads and previews started by the case finish, and drops their calls. Other
        // messages may come; only a Redisplay would claim that a choice was made.
        timers.Advance(1000ms);
        drainedQueue.Drain();
        core.Calls();
        for (const std::string& message : delegate.Take())
            EXPECT_NE(message, "Redisplay");
    }
    // Read again, the rows are the new file's, and a choice in them is made.
    drained.viewRawParameters();
    ASSERT_EQ(drained.rowsFileID(), "B");
    OpenDrained(RawSettingKindSharpness);
    drained.menuDidClose(ui.menuInfo);
    drained.perform(RawSettingAction::Standard, RawSettingKindSharpness, 20);
    drainedQueue.Drain();
    EXPECT_EQ(core.Calls(), (Strings{"Save", "Load", "PushHistory", "Set19=20"}));
}

// A choice refused because the camera took another file's settings is shown: the rows are read
// again, now the other file's, with the value the camera holds.
TEST_F(RawSettingViewDrainedTest, ARefusedChoiceReadsTheRowsAgain) {
    core.SetStoreFileID("A");
    drained.viewRawParameters();
    ASSERT_EQ(drained.rowsFileID(), "A");
    timers.Advance(1000ms);
    OpenDrained(RawSettingKindSharpness);
    drainedQueue.Drain();
    core.SetStoreFileID("B");
    const int reloads = ui.reloads;
    drained.menuDidClose(ui.menuInfo);
    drained.perform(RawSettingAction::Standard, RawSettingKindSharpness, 20);
    drainedQueue.Drain();
    timers.Advance(1000ms);
    EXPECT_GT(ui.reloads, reloads);
    EXPECT_EQ(drained.rowsFileID(), "B");
    EXPECT_EQ(drained.findRawSettingValue(RawSettingKindSharpness)->value, 0);
    EXPECT_FALSE(drained.rowsWaiting());
    EXPECT_EQ(ui.waitingShown, 0);
}

// The panel moved to another file while the rows and the camera still hold the file left: every
// choice made in the rows is refused before it reaches the camera, a menu opened on them closes
// without a snapshot or a restore, and the rows are read again and shown waiting until rows of the
// panel's file come.
TEST_F(RawSettingViewDrainedTest, ChoicesInRowsOfAnotherFileThanThePanelsAreRefused) {
    core.SetStoreFileID("A");
    delegate.editedFileID = "A";
    drained.viewRawParameters();
    ASSERT_EQ(drained.rowsFileID(), "A");
    timers.Advance(1000ms);
    drainedQueue.Drain();
    core.Calls();
    // Only the panel moves; the core still holds A, so the core's own check of the file would let
    // these choices through. The view has to compare its rows with the panel's file.
    delegate.editedFileID = "B";
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"a row menu opened",
         [&] {
             // The opening is refused, so the close that follows finds no menu and must not load a
             // snapshot.
             OpenDrained(RawSettingKindSharpness);
             EXPECT_FALSE(drained.isMenuOpen());
             drained.menuDidClose(ui.menuInfo);
         }},
        {"a value chosen", [&] { drained.perform(RawSettingAction::Standard, RawSettingKindSharpness, 20); }},
        {"a white balance chosen",
         [&] { drained.perform(RawSettingAction::WhiteBalance, RawSettingKindWhiteBalance, 4); }},
        {"a colour temperature chosen", [&] { drained.onChangeWhiteBalanceColorTemp(5000); }},
        {"the shift picker",
         [&] {
             drained.perform(RawSettingAction::WhiteBalanceShift, RawSettingKindWhiteBalanceShift, 0);
             EXPECT_EQ(drained.wbShiftWindow(), nullptr);
         }},
        {"the monochrome picker",
         [&] {
             drained.perform(RawSettingAction::ColorMonochrome, RawSettingKindColorMonochrome, 0);
             EXPECT_EQ(drained.colorMonochromeWindow(), nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int reloads = ui.reloads;
        c.act();
        // A refusal can leave work on the queue and on the timers, and the timers may queue more,
        // hence a drain on either side of the advance.
        drainedQueue.Drain();
        timers.Advance(1000ms);
        drainedQueue.Drain();
        // Not even a refusal is recorded: the core was not asked.
        EXPECT_EQ(core.Calls(), Strings{});
        EXPECT_GT(ui.reloads, reloads);
        // The rows read again are still A's, as the core holds A, so the wait goes on from case to
        // case.
        EXPECT_TRUE(drained.rowsWaiting());
    }
    EXPECT_EQ(core.kinds[RawSettingKindSharpness].value, 0);
    // The camera takes the panel's file: a choice is refused once more, and the rows read for it are
    // the panel file's, which end the wait and take the next choice.
    core.SetStoreFileID("B");
    // The rows are still A's when this choice is made, so it is refused although core and panel
    // now agree; the reload it causes brings B's rows.
    drained.perform(RawSettingAction::Standard, RawSettingKindSharpness, 20);
    drainedQueue.Drain();
    timers.Advance(1000ms);
    EXPECT_EQ(core.Calls(), Strings{});
    EXPECT_EQ(drained.rowsFileID(), "B");
    EXPECT_FALSE(drained.rowsWaiting());
    OpenDrained(RawSettingKindSharpness);
    drained.menuDidClose(ui.menuInfo);
    drained.perform(RawSettingAction::Standard, RawSettingKindSharpness, 20);
    drainedQueue.Drain();
    EXPECT_EQ(core.Calls(), (Strings{"Save", "Load", "PushHistory", "Set19=20"}));
}

TEST_F(RawSettingViewDrainedTest, CameraLostWithAMenuOpenLeavesNoWaitingRequest) {
    OpenDrained(RawSettingKindSharpness);
    drainedQueue.Drain();
    status.storeProcessingStatus(ProcessingStatusUpdatingPreview);
    // The busy status keeps this request waiting for the next idle check, and losing the camera
    // below must drop it together with the menu.
    drained.setRawSettings(RawSettingKindSharpness, 10, 0);
    core.connected = false;
    drained.reloadData();
    EXPECT_FALSE(drained.isMenuOpen());
    EXPECT_EQ(drained.openedMenu(), nullptr);
    timers.Advance(200ms);
    // Camera back and application idle: a request that had been kept would now set 10 within the
    // 3000 ms below.
    core.ConnectAll();
    status.storeProcessingStatus(ProcessingStatusIdle);
    drained.reloadData();
    timers.Advance(3000ms);
    drainedQueue.Drain();
    EXPECT_EQ(core.Calls(), (Strings{"Save"}));
    EXPECT_EQ(timers.Pending(), 0u) << "no loop ticks on";
}

} // namespace

} // namespace RawSettingView_test
