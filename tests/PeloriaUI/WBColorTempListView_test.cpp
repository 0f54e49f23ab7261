// The colour-temperature list with its table stood in for and the one-shot timer driven by hand.
#include <gtest/gtest.h>

#include "RawSettingFakes.h"
#include "Views/RawSettingPain/TimerClass.h"
#include "Views/RawSettingPain/WBColorTempListView.h"

namespace WBColorTempListView_test {

using namespace rawsettingtest;
using namespace std::chrono_literals;

namespace {

// Selecting a row stores it first and then tells the list at once, so the list already reads the
// new row when it is notified. Deselecting sends no notice. The starting -1 means no selection; -2
// in scrolledTo differs from that and from a row number, so an untouched value can be recognised.
class FakeTable : public WBColorTempTableUi {
public:
    int64_t selectedRow() const override { return selected; }
    void selectRowAlone(int64_t row) override {
        selected = row;
        if (list != nullptr)
            list->tableViewSelectionDidChange();
    }
    void deselectRow(int64_t row) override {
        if (selected == row)
            selected = -1;
    }
    void scrollRowToVisible(int64_t row) override { scrolledTo = row; }
    void makeFirstResponder() override { ++focused; }

    WBColorTempListView* list = nullptr;
    int64_t selected = -1;
    int64_t scrolledTo = -2;
    int focused = 0;
};

// Keeps previews and clicks in one list, so a test can check their order and that nothing extra
// arrived.
class RecordingListDelegate : public WBColorTempListViewDelegate {
public:
    void SetWBColorTempValue(const WBColorTempValueInfo& info, bool isHover) override {
        calls.push_back((isHover ? "hover " : "click ") + std::to_string(info.value));
    }
    std::vector<std::string> calls;
};

class WBColorTempListViewTest : public ::testing::Test {
protected:
    // The timers are shared through TimerClass, so TearDown must take them out again before the
    // fixture that owns them goes. The current value 9980 is row 2 of the ten rows.
    void SetUp() override {
        TimerClass::setTimers(&timers);
        table.list = &list;
        list.setUi(&table);
        list.setDelegate(&delegate);
        list.SetCurrentValue(9980);
    }
    void TearDown() override { TimerClass::setTimers(nullptr); }
    // Row i holds 10000 - 10 × i, so row 5 is 9950.
    static std::vector<WBColorTempValueInfo> Rows(int count) {
        std::vector<WBColorTempValueInfo> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back({QString::number(10000 - 10 * i) + "K", 10000 - 10 * i});
        return rows;
    }

    ManualTimers timers;
    FakeTable table;
    RecordingListDelegate delegate;
    // Declared last and therefore destroyed first, while the table, delegate and timers it was
    // given still exist.
    WBColorTempListView list{Rows(10)};
};

// Each entry replaces the pending preview: without that, row 0's would come due during the final
// 500 ms. Together with the next test this puts the hover delay above 300 ms and at most 500 ms.
TEST_F(WBColorTempListViewTest, SweepPreviewsOnlyWhereTheMouseRests) {
    for (int row = 0; row < 5; ++row) {
        list.mouseEnteredRow(row);
        timers.Advance(90ms);
        list.mouseExitedRow(row);
    }
    list.mouseEnteredRow(5);
    timers.Advance(500ms);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"hover 9950"}));
    // Resting on the row previewed last does not preview it again.
    list.mouseExitedRow(5);
    list.mouseEnteredRow(5);
    timers.Advance(1000ms);
    EXPECT_EQ(delegate.calls.size(), 1u);
    EXPECT_GT(table.focused, 0);
}

// Leaving a row does not stop its preview, which arrives within 500 ms of entering. A click after
// 300 ms does stop it, and the one call left is the click's own. Row 2 is previewed even though it
// already holds the current value.
TEST_F(WBColorTempListViewTest, LeavingStillPreviewsAndAClickCancelsTheHover) {
    list.mouseEnteredRow(2);
    timers.Advance(100ms);
    list.mouseExitedRow(2);
    timers.Advance(400ms);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"hover 9980"}));

    delegate.calls.clear();
    list.mouseEnteredRow(3);
    timers.Advance(300ms);
    list.doClick();
    timers.Advance(1000ms);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"click 9970"}));
}

TEST_F(WBColorTempListViewTest, ArrowKeysAndReturn) {
    list.keyDownEventUpArrow();
    EXPECT_EQ(table.selected, -1) << "up with no selection";
    list.keyDownEventDownArrow();
    EXPECT_EQ(table.selected, 0) << "down with no selection selects row 0";
    EXPECT_TRUE(list.isKeyDown());
    list.keyDownEventUpArrow();
    EXPECT_EQ(table.selected, 0);
    // Set directly, without telling the list, to put the selection on the last row.
    table.selected = 9;
    list.keyDownEventDownArrow();
    EXPECT_EQ(table.selected, 9) << "down on the last row";
    list.keyDownEventUpArrow();
    EXPECT_EQ(table.selected, 8);
    EXPECT_EQ(table.scrolledTo, 8);

    // While the keys lead, entering a row only records it; the next mouse move selects it.
    list.mouseEnteredRow(4);
    EXPECT_EQ(table.selected, 8);
    // This call ends the key mode, selects the row recorded meanwhile and clears the record to -1.
    // No time is advanced in this test, so a pending hover cannot add a call before the Return
    // key's click on row 4, 10000 - 40 = 9960.
    list.keyUpEventArrow();
    EXPECT_EQ(table.selected, 4);
    EXPECT_FALSE(list.isKeyDown());
    EXPECT_EQ(list.mousePositionIndex(), -1);

    list.keyDownEnterKey();
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"click 9960"}));
}

TEST_F(WBColorTempListViewTest, CheckMarkAndScrolling) {
    EXPECT_TRUE(list.showsCheckMark(2));
    EXPECT_FALSE(list.showsCheckMark(1));
    EXPECT_EQ(list.scrollRowToVisible(), 2);
    // No row holds 1234, so no check mark is shown and scrolling falls back to row 0.
    list.SetCurrentValue(1234);
    for (int64_t row = 0; row < list.numberOfRowsInTableView(); ++row)
        EXPECT_FALSE(list.showsCheckMark(row));
    EXPECT_EQ(list.scrollRowToVisible(), 0);
    EXPECT_EQ(table.scrolledTo, 0);
}

// With no rows, row 0 is out of range as well, so keys, click and hover must end without a
// selection or a call.
TEST_F(WBColorTempListViewTest, EmptyListAnswersNothing) {
    WBColorTempListView empty{{}};
    FakeTable emptyTable;
    emptyTable.list = &empty;
    empty.setUi(&emptyTable);
    empty.setDelegate(&delegate);
    empty.keyDownEventDownArrow();
    empty.keyDownEnterKey();
    empty.doClick();
    empty.mouseEnteredRow(0);
    timers.Advance(1000ms);
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_EQ(emptyTable.selected, -1);
}

TEST_F(WBColorTempListViewTest, TimerClassRunsOnceAndArmingReplaces) {
    int first = 0, second = 0;
    // There is one timer slot. The second call replaces the first, whose 0.5 s would otherwise
    // have run out within the 2000 ms.
    TimerClass::asyncAfterDelay(0.5, [&] { ++first; });
    TimerClass::asyncAfterDate(timers.Now() + 200ms, [&] { ++second; });
    timers.Advance(2000ms);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    TimerClass::setTimer(timers.Now() + 100ms, [&] { ++first; });
    TimerClass::cancelTimer();
    timers.Advance(1000ms);
    EXPECT_EQ(first, 0);
    // A list that is gone previews nothing.
    {
        WBColorTempListView gone{Rows(3)};
        FakeTable goneTable;
        gone.setUi(&goneTable);
        gone.setDelegate(&delegate);
        // The fixture's delegate outlives this list, so a preview still firing after the block
        // would be recorded and fail the last check.
        gone.doHoverEvent(1);
    }
    timers.Advance(1000ms);
    EXPECT_TRUE(delegate.calls.empty());
}

} // namespace

} // namespace WBColorTempListView_test
