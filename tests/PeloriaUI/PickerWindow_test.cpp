// The white-balance shift and monochrome pickers: grid mapping and hit tests, the click update with
// its reservation, OK / Cancel / keys, the window placement, the settings table's side with a
// recording core, and a screenshot of each window.
#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QLabel>

#include "Controller/ProcessingStatus.h"
#include "DialogTestSupport.h"
#include "Dialogs/DialogService.h"
#include "ManualDispatcher.h"
#include "RawSettingFakes.h"
#include "Views/RawSettingPain/PickerWindowWidget.h"

namespace PickerWindow_test {

using namespace rawsettingtest;
using Strings = std::vector<std::string>;

namespace {

// Grids of 10-point cells: 190 + 2 * 6.5 and 370 + 2 * 20.
constexpr float kWBFrame = 203;
constexpr float kMonoFrame = 410;

// A point in the view, with y growing upwards, and the cell expected under it. Cells are numbered
// along the rows from the bottom-left one; posH and posV count only when index is not -1.
struct HitCase {
    bool mono;
    double x, y;
    int index; // -1: none
    int64_t posH, posV;
};

// For white balance the centre gives (101.5 - 6.5) / 10 = 9.5, so column and row 9, index 9 * 19 +
// 9 = 180 and position 9 - 9 = 0. For monochrome it is column and row 18 of 37, index 18 * 37 + 18
// = 684, and positions run from -180 to 180 in steps of 10.
TEST(PickerGridTest, PointsMapToCells) {
    const HitCase cases[] = {
        {false, 101.5, 101.5, 180, 0, 0}, // centre
        {false, 196.4, 196.4, 360, 9, 9}, // top-right
        {false, 6.5, 6.5, 0, -9, -9},     // bottom-left corner, edge included
        {false, 16.5, 6.5, 1, -8, -9},    // left edge of the next cell belongs to it
        {false, 6.4, 50, -1, 0, 0},       // margin
        {false, 196.5, 50, -1, 0, 0},     // right edge excluded
        {false, 50, 196.5, -1, 0, 0},     // top edge excluded
        {true, 205, 205, 684, 0, 0},      // centre
        {true, 389, 21, 36, 180, -180},   // bottom-right: MG first
        {true, 21, 389, 1332, -180, 180}, // top-left
        {true, 19.9, 200, -1, 0, 0},      // margin
    };
    for (const HitCase& c : cases) {
        PickerView view(c.mono ? ColorMonochromeStyle() : WhiteBalanceShiftStyle());
        const float frame = c.mono ? kMonoFrame : kWBFrame;
        view.initializeProperty(frame, frame);
        // 37 * 37 cells for monochrome and 19 * 19 for white balance.
        EXPECT_EQ(view.cellsCount(), c.mono ? 1369 : 361);
        const int index = view.checkSelectAreaAtLocationPoint(c.x, c.y);
        EXPECT_EQ(index, c.index) << c.x << "," << c.y;
        if (index >= 0) {
            EXPECT_EQ(view.cellsInfo()[static_cast<size_t>(index)].posH, c.posH);
            EXPECT_EQ(view.cellsInfo()[static_cast<size_t>(index)].posV, c.posV);
            // The way back: looking the cell up by its position must give the index that the point
            // gave.
            EXPECT_EQ(view.checkSelectAreaAtPosition(c.posH, c.posV), index);
        }
    }
}

// A position without a cell is still stored, but its mark has width 0. Callers can therefore tell
// "nothing to draw" from the width alone.
TEST(PickerGridTest, SelectionMarksOnlyCellsOfTheGrid) {
    PickerView wb(WhiteBalanceShiftStyle());
    // The height less both margins is 298 - 13 = 285, over 19 rows 15 each.
    wb.initializeProperty(kWBFrame, 298); // cells 10 wide, 15 high: the square is centred
    wb.setSelectPos(0, 0);
    const PickerSelectPosition ring = wb.selectPosition();
    EXPECT_FLOAT_EQ(ring.width, 15);
    EXPECT_FLOAT_EQ(ring.height, 15);
    // The mark is a square with the longer cell side, 15, so in a cell 10 wide it starts 2.5 to
    // the left: 6.5 + 90 - 2.5 = 94. Vertically it fills the cell and needs no shift.
    EXPECT_FLOAT_EQ(ring.x, 6.5f + 90 + (10 - 15) / 2.0f);
    EXPECT_FLOAT_EQ(ring.y, 6.5f + 9 * 15);
    // White balance ends at 9 either way, so 10 and -10 are the first values outside, one tried on
    // each axis.
    for (auto [h, v] : {std::pair<int64_t, int64_t>{10, 0}, {0, -10}}) {
        wb.setSelectPos(h, v);
        EXPECT_EQ(wb.selectPosition().width, 0) << h << "," << v;
        EXPECT_EQ(wb.selectPosition().posH, h);
    }
    PickerView mono(ColorMonochromeStyle());
    mono.initializeProperty(kMonoFrame, kMonoFrame);
    // Monochrome cells stand 10 apart. 15 lies between two of them and must not be rounded to
    // either.
    mono.setSelectPos(15, 0);
    EXPECT_EQ(mono.selectPosition().width, 0) << "not a multiple of 10";
    mono.setSelectPos(-190, 0);
    EXPECT_EQ(mono.selectPosition().width, 0);
    mono.setSelectPos(180, 180);
    // 180 is column 36, which starts at 20 + 36 * 10 = 380.
    EXPECT_FLOAT_EQ(mono.selectPosition().x, 380);
}

// The lines stop 13 points short of each edge: in a view 200 by 100 the middle line runs from y 13
// to 87, and the last line begins at x 200 - 13 = 187. Dark lines come first in the list and white
// ones last.
TEST(PickerGridTest, AxesKeepTheirMargin) {
    PickerView wb(WhiteBalanceShiftStyle());
    const auto lines = wb.axes(200, 100);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].x1, 100);
    EXPECT_EQ(lines[0].y1, 13);
    EXPECT_EQ(lines[0].y2, 87);
    EXPECT_FALSE(lines[0].white);
    EXPECT_EQ(lines[5].x1, 187);
    EXPECT_TRUE(lines[5].white);
}

// Records what the pickers send to the settings table.
class RecordingPickerDelegate : public WBShiftWindowDelegate, public ColorMonochromeWindowDelegate {
public:
    // The return value is the table's verdict on the pair; false makes the controller go back to
    // the pair it had.
    bool delegateWBShiftWindowSetWBTune(WhiteBalanceShiftWindowController*, int64_t r, int64_t b) override {
        calls.push_back("Set" + std::to_string(r) + "," + std::to_string(b));
        return accept;
    }
    // Notes how the picker was closed, then calls windowWillClose on the controller, which
    // completes the close from the table's side.
    void closeWBShiftWindow(WhiteBalanceShiftWindowController* c, bool ok) override {
        calls.push_back(ok ? "CloseOK" : "Close");
        c->windowWillClose();
    }
    // Warm/cool comes first here, although in the grid it is the vertical value.
    bool delegateColorMonochromeWindowSetColorMonochrome(ColorMonochromeWindowController*, int64_t wc,
                                                         int64_t mg) override {
        calls.push_back("SetMono" + std::to_string(wc) + "," + std::to_string(mg));
        return accept;
    }
    void closeColorMonochromeWindow(ColorMonochromeWindowController* c, bool ok) override {
        calls.push_back(ok ? "CloseOK" : "Close");
        c->windowWillClose();
    }
    std::vector<std::string> calls;
    bool accept = true;
};

// Stands in for the window: it keeps the last button state and label text and counts the closes,
// so a second close would show.
class RecordingWindow : public PickerWindowView {
public:
    void setButtonsEnabled(bool enabled) override { this->enabled = enabled; }
    void showValues(const QString& a, const QString& b) override { labels = (a + " " + b).toStdString(); }
    void closeWindow() override { ++closed; }
    bool enabled = true;
    std::string labels;
    int closed = 0;
};

// With the manual dispatcher an update stays pending until RunAll, so a test can act while the
// controller is still busy.
class PickerControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The starting pair is set before the window loads, since loading shows it in the labels.
        // It is also the pair that Cancel returns to.
        wb->initializeProperty(2, -3);
        wb->setDelegate(&delegate);
        wb->windowDidLoad(&window, kWBFrame, kWBFrame);
    }
    testsupport::ManualDispatcher dispatcher;
    RecordingPickerDelegate delegate;
    RecordingWindow window;
    std::shared_ptr<WhiteBalanceShiftWindowController> wb =
        std::make_shared<WhiteBalanceShiftWindowController>(dispatcher);
};

// One update is pending at a time. A click meanwhile only overwrites the reserved pair, so of 1,1,
// 2,2 and 3,3 the last alone is sent after 0,0, and the reservation is then cleared.
TEST_F(PickerControllerTest, ClicksDuringAnUpdateReplayOnlyTheLast) {
    EXPECT_EQ(window.labels, "2 -3");
    // The centre of the grid, which is the pair 0,0.
    wb->view().mouseDown(101.5, 101.5);
    EXPECT_TRUE(wb->isUpdating());
    EXPECT_FALSE(window.enabled);
    wb->notifyMouseClicked(1, 1);
    wb->notifyMouseClicked(2, 2);
    wb->notifyMouseClicked(3, 3);
    dispatcher.RunAll();
    EXPECT_EQ(delegate.calls, (Strings{"Set0,0", "Set3,3"}));
    EXPECT_FALSE(wb->isUpdating());
    EXPECT_TRUE(window.enabled);
    EXPECT_EQ(wb->reservedH(), PickerWindowController::kNoReserved);
    EXPECT_EQ(window.labels, "3 3");
    EXPECT_EQ(wb->currentShiftR(), 3);
    // The previous value is the one from opening, not from the last click; Cancel needs it to
    // restore.
    EXPECT_EQ(wb->previusShiftR(), 2);
}

// After a refusal both the labels and the mark must return to 2,-3, or the window would show a
// pair the table does not have.
TEST_F(PickerControllerTest, RefusedPairFallsBack) {
    delegate.accept = false;
    wb->notifyMouseClicked(5, 5);
    dispatcher.RunAll();
    EXPECT_EQ(window.labels, "2 -3");
    EXPECT_EQ(wb->view().selectPosition().posH, 2);
    // OK compares the current pair with the opening one. They are equal again, so the table is
    // told that nothing changed.
    wb->didPushOK();
    EXPECT_EQ(delegate.calls, (Strings{"Set5,5", "Close"})) << "nothing changed: OK closes with NO";
}

TEST_F(PickerControllerTest, OkAndCancel) {
    // OK closes at once, without a turn of the dispatcher.
    wb->didPushOK();
    EXPECT_EQ(delegate.calls, (Strings{"Close"}));
    EXPECT_EQ(window.closed, 1);

    auto second = std::make_shared<WhiteBalanceShiftWindowController>(dispatcher);
    RecordingWindow w2;
    second->initializeProperty(0, 0);
    second->setDelegate(&delegate);
    second->windowDidLoad(&w2, kWBFrame, kWBFrame);
    delegate.calls.clear();
    second->notifyMouseClicked(4, 4);
    dispatcher.RunAll();
    // The pair has changed, so Cancel first sends the opening pair as an ordinary update and
    // closes once that is done. The second call comes while the first is under way and must add
    // neither a restore nor a close.
    second->didPushCancel();
    second->didPushCancel();
    dispatcher.RunAll();
    EXPECT_EQ(delegate.calls, (Strings{"Set4,4", "Set0,0", "Close"}));
    EXPECT_EQ(w2.closed, 1);

    // Without initializeProperty a picker starts from 0,0, so 4,4 is a change and OK reports it.
    auto third = std::make_shared<WhiteBalanceShiftWindowController>(dispatcher);
    RecordingWindow w3;
    third->setDelegate(&delegate);
    third->windowDidLoad(&w3, kWBFrame, kWBFrame);
    delegate.calls.clear();
    third->notifyMouseClicked(4, 4);
    dispatcher.RunAll();
    third->didPushOK();
    EXPECT_EQ(delegate.calls, (Strings{"Set4,4", "CloseOK"}));
}

// The second argument of keyDown tells whether Cancel has the focus. With it Return cancels,
// otherwise it acts as OK. Nothing was changed here, so cancelling sends no restoring pair.
TEST_F(PickerControllerTest, Keys) {
    wb->keyDown(PickerWindowController::kKeyReturn, true);
    dispatcher.RunAll();
    EXPECT_EQ(delegate.calls, (Strings{"Close"})) << "Return with Cancel focused cancels";

    for (bool escape : {false, true}) {
        auto c = std::make_shared<WhiteBalanceShiftWindowController>(dispatcher);
        RecordingWindow w;
        c->setDelegate(&delegate);
        c->windowDidLoad(&w, kWBFrame, kWBFrame);
        c->notifyMouseClicked(1, 1);
        dispatcher.RunAll();
        // Drops the record of the click, so that only what the key causes is compared.
        delegate.calls.clear();
        if (escape) {
            c->keyDown(PickerWindowController::kKeyEscape, false);
            EXPECT_TRUE(delegate.calls.empty()) << "Escape acts on release";
            // The key press alone did nothing. Its release cancels, which restores 0,0 through the
            // dispatcher before closing.
            c->keyUp(PickerWindowController::kKeyEscape);
            dispatcher.RunAll();
            EXPECT_EQ(delegate.calls, (Strings{"Set0,0", "Close"}));
        } else {
            c->keyDown(PickerWindowController::kKeyReturn, false);
            EXPECT_EQ(delegate.calls, (Strings{"CloseOK"}));
        }
    }
}

// A close asked for during an update is refused for the moment and remembered as a cancel. The
// click on 6,6 and the OK that follow are ignored: 4,4 is finished, 2,-3 is put back, and then the
// window closes.
TEST_F(PickerControllerTest, CloseDuringAnUpdateCancelsAfterIt) {
    wb->notifyMouseClicked(4, 4);
    EXPECT_FALSE(wb->windowShouldClose()) << "the window stays open";
    wb->notifyMouseClicked(6, 6);
    wb->didPushOK();
    dispatcher.RunAll();
    EXPECT_EQ(delegate.calls, (Strings{"Set4,4", "Set2,-3", "Close"}));
    EXPECT_EQ(window.closed, 1);
    // The controller outlives its window through the shared pointer, so a late click must be
    // ignored rather than sent.
    wb->notifyMouseClicked(7, 7);
    dispatcher.RunAll();
    EXPECT_EQ(delegate.calls.size(), 3u) << "nothing after the close";
}

TEST(PickerMonochromeTest, MessagesAndLabels) {
    testsupport::ManualDispatcher dispatcher;
    RecordingPickerDelegate delegate;
    RecordingWindow window;
    auto mono = std::make_shared<ColorMonochromeWindowController>(dispatcher);
    // Labels show a tenth of the value with the fraction cut off towards zero: 180 gives 18 and
    // -175 gives -17, not -18.
    mono->initializeProperty(180, -175);
    mono->setDelegate(&delegate);
    mono->windowDidLoad(&window, kMonoFrame, kMonoFrame);
    EXPECT_EQ(window.labels, "18 -17") << "warm/cool, then magenta/green, truncated";
    // The bottom-right cell: horizontally magenta/green 180, vertically warm/cool -180. The
    // message and the labels put warm/cool first, so the pair turns round on the way.
    mono->view().mouseDown(389, 21);
    dispatcher.RunAll();
    EXPECT_EQ(delegate.calls, (Strings{"SetMono-180,180"})) << "warm/cool first to the table";
    EXPECT_EQ(mono->currentMG(), 180);
    EXPECT_EQ(mono->currentWC(), -180);
    EXPECT_EQ(window.labels, "-18 18");
    mono->view().mouseDown(205, 205);
    dispatcher.RunAll();
    EXPECT_EQ(window.labels, "0 0");
}

// An anchor row with the main window and the visible screen area around it, and the origin
// expected. No origin means that the window keeps its default position.
struct PlaceCase {
    const char* name;
    std::optional<ScreenRect> anchor;
    ScreenRect main;
    ScreenRect visible;
    std::optional<ScreenPoint> origin;
};

// Rectangles have their origin at the bottom left and y grows upwards, so "below the row" means
// subtracting the window height of 300 and a gap of 5: 600 - 305 = 295. The limits then apply: 35
// inside the main window's right edge gives x 1200 - 35 - 250 = 915, and the visible area keeps y
// between 40 and 980 - 300 = 680. A window too wide for that area starts at its left edge.
TEST(PickerPlacementTest, Table) {
    const ScreenRect main{0, 0, 1200, 1000};
    const ScreenRect visible{0, 40, 1600, 940};
    const PlaceCase cases[] = {
        {"zero anchor keeps the default", std::nullopt, main, visible, std::nullopt},
        {"below the row", ScreenRect{100, 600, 200, 20}, main, visible, ScreenPoint{100, 600 - 300 - 5}},
        {"35 inside the main window", ScreenRect{1100, 600, 200, 20}, main, visible,
         ScreenPoint{1200 - 35 - 250, 295}},
        {"on the visible bottom", ScreenRect{100, 200, 200, 20}, main, visible, ScreenPoint{100, 40}},
        {"not above the visible top", ScreenRect{100, 1400, 200, 20}, main, visible,
         ScreenPoint{100, 980 - 300}},
        {"wider than the visible frame", ScreenRect{100, 600, 200, 20}, main, ScreenRect{0, 40, 200, 940},
         ScreenPoint{0, 295}},
        {"right of the visible frame", ScreenRect{1500, 600, 20, 20}, ScreenRect{0, 0, 3000, 1000}, visible,
         ScreenPoint{1350, 295}},
    };
    for (const PlaceCase& c : cases)
        EXPECT_EQ(PickerWindowOrigin(c.anchor, 250, 300, c.main, c.visible), c.origin) << c.name;
}

// A dialog service that records the picker it was asked to run and returns at once.
class PickerDialogs : public IDialogService {
public:
    DialogAnswer runDialog(const DialogRequest&) override { return {}; }
    void showDialog(const DialogRequest&) override {}
    std::optional<std::string> chooseFolder(const PathRequest&) override { return std::nullopt; }
    std::optional<std::string> chooseSavePath(const PathRequest&) override { return std::nullopt; }
    std::unique_ptr<IProgressWindow> openProgress(const ProgressRequest&) override { return nullptr; }
    // Returns with the picker still open, so the test itself can click and press the buttons
    // afterwards.
    void runPicker(PickerWindowController& picker, std::optional<ScreenPoint> origin) override {
        ran = &picker;
        this->origin = origin;
    }
    PickerWindowController* ran = nullptr;
    std::optional<ScreenPoint> origin;
};

// Here the whole path is under test: the settings view opens the picker, passes its pairs to the
// recording core and cleans up when it closes. The inline executor and dispatcher let a test check
// the results straight after each click.
class PickerTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::App();
        Localizer::Install();
        status.storeProcessingStatus(ProcessingStatusIdle);
        ui.view = &view;
        view.setUi(&ui);
        view.setDelegate(&delegate);
        view.setDialogs(&dialogs, [this] { ++menuUpdates; });
        core.ConnectAll();
        // Set before initializeProperty, because the shift of 1,-1 read there becomes the picker's
        // opening pair.
        core.wb = {kWhiteBalanceColorTemperature, 5000, 1, -1};
        view.initializeProperty();
        view.setIsHoverEnabled(true);
        // Reading the calls also empties the list, so each test begins without those made while
        // setting up.
        core.Calls();
    }
    std::shared_ptr<WhiteBalanceShiftWindowController> OpenWB() {
        view.onChangeWhiteBalanceShift();
        return view.wbShiftWindow();
    }
    RecordingCore core;
    InlineExecutor queue;
    InlineDispatcher dispatcher;
    ManualTimers timers;
    ProcessingStatus status;
    FakeUi ui;
    RecordingDelegate delegate;
    PickerDialogs dialogs;
    RawSettingView view{core, queue, dispatcher, timers, status};
    int menuUpdates = 0;
};

// With hover on, a click already applies the pair as a preview. OK then loads the saved state,
// pushes the history step and sets the pair again, in that order, so the step is recorded before
// the final pair goes in.
TEST_F(PickerTableTest, OpenClickAndOk) {
    auto picker = OpenWB();
    EXPECT_EQ(dialogs.ran, picker.get());
    EXPECT_FALSE(dialogs.origin) << "no anchor: default position";
    EXPECT_EQ(status.getProcessingStatus(), ProcessingStatusSettingDialogOpen);
    EXPECT_EQ(menuUpdates, 1);
    EXPECT_EQ(picker->previusShiftR(), 1);
    EXPECT_EQ(picker->previusShiftB(), -1);
    picker->notifyMouseClicked(3, 4);
    EXPECT_EQ(core.Calls(),
              (Strings{"Save", "SetWB=" + std::to_string(kWhiteBalanceColorTemperature) + ",5000,3,4"}));
    EXPECT_EQ(delegate.Take(), (Strings{"Redisplay3(NN)", "Redisplay3(NY)"}));
    picker->didPushOK();
    EXPECT_EQ(core.Calls(),
              (Strings{"Load", "PushHistory",
                       "SetWB=" + std::to_string(kWhiteBalanceColorTemperature) + ",5000,3,4"}));
    EXPECT_EQ(delegate.Take(), (Strings{"Redisplay3(NN)", "UpdateCustomProfile", "Redisplay3(YN)"}));
    // The view lets go of the controller on closing; the local shared pointer keeps it valid for
    // the test.
    EXPECT_EQ(view.wbShiftWindow(), nullptr);
    EXPECT_EQ(view.findRawSettingValue(RawSettingKindWhiteBalanceShift)->value, 3);
    EXPECT_EQ(status.getProcessingStatus(), ProcessingStatusIdle) << "closed, back to idle";
    // The menu is updated once on opening and once on closing, following the change of status.
    EXPECT_EQ(menuUpdates, 2);
}

// The click sends no pair to the core and asks for no redisplay. The three calls after OK are the
// same steps as with hover on, and only the last redisplay differs, (YY) instead of (YN).
TEST_F(PickerTableTest, HoverOffAppliesOnlyOnOk) {
    view.setIsHoverEnabled(false);
    auto picker = OpenWB();
    picker->notifyMouseClicked(3, 4);
    EXPECT_EQ(core.Calls(), (Strings{"Save"}));
    picker->didPushOK();
    EXPECT_EQ(core.Calls().size(), 3u);
    EXPECT_EQ(delegate.Take(), (Strings{"Redisplay3(NN)", "UpdateCustomProfile", "Redisplay3(YY)"}));
}

TEST_F(PickerTableTest, CancelRestoresWithoutUndoStep) {
    auto picker = OpenWB();
    picker->notifyMouseClicked(3, 4);
    core.Calls();
    delegate.Take();
    picker->didPushCancel();
    // The opening pair 1,-1 is set first and the saved state loaded after it. No PushHistory
    // appears, so a cancelled picker leaves nothing to undo.
    EXPECT_EQ(core.Calls(),
              (Strings{"SetWB=" + std::to_string(kWhiteBalanceColorTemperature) + ",5000,1,-1", "Load"}));
    EXPECT_EQ(status.getProcessingStatus(), ProcessingStatusIdle) << "closed, back to idle";
    EXPECT_EQ(view.wbShiftWindow(), nullptr);
}

TEST_F(PickerTableTest, RefusedPushAppliesNothing) {
    // A nonzero result makes the push fail. OK must then stop before setting the pair, yet the
    // picker still closes and the status returns to idle.
    core.pushResult = 1;
    auto picker = OpenWB();
    picker->notifyMouseClicked(3, 4);
    core.Calls();
    delegate.Take();
    picker->didPushOK();
    EXPECT_EQ(core.Calls(), (Strings{"Load", "PushHistory"}));
    EXPECT_TRUE(delegate.Take().empty());
    EXPECT_EQ(status.getProcessingStatus(), ProcessingStatusIdle) << "closed, back to idle";
}

// A nonzero result from the core counts as a refusal: the (NY) redisplay that follows a successful
// preview is missing, and the picker falls back from 3 to its opening value 1.
TEST_F(PickerTableTest, FailedPreviewAnswersNo) {
    auto picker = OpenWB();
    core.setResult = 0x1003;
    picker->notifyMouseClicked(3, 4);
    EXPECT_EQ(delegate.Take(), (Strings{"Redisplay3(NN)"})) << "no preview request";
    EXPECT_EQ(picker->currentShiftR(), 1);
}

// The grid gives horizontal then vertical, so magenta/green 30 comes before warm/cool -20. The
// core and the settings row take them the other way round, value being -20 and value2 being 30.
TEST_F(PickerTableTest, MonochromePairOrder) {
    view.onChangeColorMonochrome();
    auto picker = view.colorMonochromeWindow();
    picker->notifyMouseClicked(30, -20); // MG, WC
    EXPECT_EQ(core.Calls(), (Strings{"Save", "SetMono=-20,30"}));
    picker->didPushOK();
    EXPECT_EQ(core.Calls(), (Strings{"Load", "PushHistory", "SetMono=-20,30"}));
    EXPECT_EQ(view.findRawSettingValue(RawSettingKindColorMonochrome)->value, -20);
    EXPECT_EQ(view.findRawSettingValue(RawSettingKindColorMonochrome)->value2, 30);
}

// When the camera goes away while a picker is open, reloading the table must close the picker
// itself, load the saved state and free the status, as no button will be pressed.
TEST_F(PickerTableTest, CameraLossRunsTheCloseSteps) {
    auto picker = OpenWB();
    picker->notifyMouseClicked(3, 4);
    core.Calls();
    delegate.Take();
    core.connected = false;
    view.reloadData();
    EXPECT_EQ(view.wbShiftWindow(), nullptr);
    EXPECT_TRUE(picker->isClosed());
    EXPECT_EQ(status.getProcessingStatus(), ProcessingStatusIdle) << "closed, back to idle";
    EXPECT_EQ(core.Calls().front(), "Load");
    // The test still holds the controller, so OK can be called on a closed picker and must not
    // reach the core.
    picker->didPushOK();
    EXPECT_EQ(core.Calls().size(), 0u) << "nothing after the close";
}

TEST_F(PickerTableTest, AnchoredPickerIsPlacedBelowItsRow) {
    // The selection is moved to the white balance shift row, found by its setting id because the
    // row number depends on the table's contents.
    view.tableViewSelectionIsChanging(0);
    int token = 0;
    for (int i = 0; i < view.numberOfRowsInTableView(); ++i)
        if (view.rawSettingValues()[static_cast<size_t>(i)].settingId == RawSettingKindWhiteBalanceShift)
            view.tableViewSelectionIsChanging(i);
    // Opening through the row's menu gives the picker an anchor, where onChangeWhiteBalanceShift
    // alone leaves the position to the default.
    view.menuWillOpen({&token, 1, false, RawSettingAction::WhiteBalanceShift, false});
    ASSERT_TRUE(dialogs.origin);
    const QRectF row = view.wbShiftCellRect();
    EXPECT_EQ(dialogs.origin->x, row.x() + 100);
    // The row's rectangle counts y downwards and the origin upwards, hence the subtraction from
    // 1000. The row's height, the window's height and the gap of 5 then bring it to the window's
    // bottom edge.
    EXPECT_EQ(dialogs.origin->y, 1000 - row.y() - row.height() - WhiteBalanceShiftStyle().windowHeight - 5);
}

// Both starting pairs lie on a cell, within 9 for white balance and on multiples of 10 up to 180
// for monochrome. Otherwise no mark would be drawn and the width check would fail.
TEST(PickerScreenshotTest, BothWindowsRender) {
    uitest::App();
    Localizer::Install();
    testsupport::ManualDispatcher dispatcher;
    // The pictures go to a folder under the working directory, which is created if needed; saving
    // fails the test when it cannot be written.
    const QString dir = QDir::current().absoluteFilePath("screenshots");
    QDir().mkpath(dir);
    auto wb = std::make_shared<WhiteBalanceShiftWindowController>(dispatcher);
    wb->initializeProperty(3, -5);
    auto mono = std::make_shared<ColorMonochromeWindowController>(dispatcher);
    mono->initializeProperty(60, -120);
    const std::pair<PickerWindowController*, const char*> pickers[] = {{wb.get(), "PickerWBShift.png"},
                                                                       {mono.get(), "PickerMonochrome.png"}};
    for (auto [picker, file] : pickers) {
        // The widget takes the controller by reference, so the shared pointers above have to
        // outlive each window.
        PickerWindowWidget window(*picker);
        window.show();
        const QImage image = window.grab().toImage();
        ASSERT_TRUE(image.save(dir + "/" + file));
        // The mark is white on the map.
        const PickerSelectPosition mark = picker->view().selectPosition();
        EXPECT_GT(mark.width, 0);
        EXPECT_FALSE(window.firstValueLabel()->text().isEmpty());
        window.closeWindow();
    }
}

} // namespace

} // namespace PickerWindow_test
