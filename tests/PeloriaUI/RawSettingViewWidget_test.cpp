// The settings table on the offscreen platform: its picture, a row's menu opened from the values
// cell, the choice after the menu's close, the colour-temperature sub-menu, and rebuilds on worker
// threads while the main thread draws and works the menus.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractItemView>
#include <QDir>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QThread>
#include <QWidgetAction>

#include "Common/DarkPalette.h"
#include "Common/Localizer.h"
#include "Controller/ProcessingStatus.h"
#include "Dispatcher.h"
#include "RawSettingFakes.h"
#include "UiTestApp.h"
#include "Views/RawSettingPain/RawSettingViewWidget.h"
#include "Views/RawSettingPain/WBColorTempListViewWidget.h"

namespace RawSettingViewWidget_test {

using namespace rawsettingtest;
using Strings = std::vector<std::string>;

namespace {

// A left click as the window system delivers it.
void Click(QWidget* widget, QPoint at) {
    // sendEvent runs the handlers before it returns, so the press is dealt with before the release
    // is built. The press lists the left button as held; the release names it as the button that
    // changed and lists none, the state after it went up.
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// Handles pending events for at most 10 ms a round and returns early when none are left. Spin
// delivers what is already due but is no dependable wait: a longer delay needs a loop with its own
// clock, as in the threads test.
void Spin(int rounds = 10) {
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The real widget over the recording core. The view is built from the members declared before it
// and the widget from the view, so this order lets both be destroyed before what they use.
class RawSettingWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::App();
        Localizer::Install();
        status.storeProcessingStatus(ProcessingStatusIdle);
        core.ConnectAll();
        core.monoResult = 0;
        core.mono = {35, -20};
        core.wb = {kWhiteBalanceColorTemperature, 5000, 2, -3};
        view.setDelegate(&delegate);
        widget.resize(330, 640);
        view.initializeProperty();
        view.setIsHoverEnabled(true);
        widget.reloadTable();
        widget.show();
        Spin();
        // Taking the recorded calls empties the record, so each test sees only what it caused
        // itself.
        core.Calls();
    }
    int RowOf(int kind) {
        for (int i = 0; i < view.numberOfRowsInTableView(); ++i)
            if (view.rawSettingValues()[static_cast<size_t>(i)].settingId == kind)
                return i;
        return -1;
    }
    // visualRect answers in viewport coordinates, so the click goes to the viewport and not to the
    // table around it. The row must exist.
    void ClickValues(int row) {
        QAbstractItemView* table = widget.tableView();
        const QRect cell = table->visualRect(widget.model()->index(row, RawSettingTableModel::Values));
        Click(table->viewport(), cell.center());
        Spin();
    }

    QApplication& app = uitest::App();
    RecordingCore core;
    InlineExecutor queue;
    InlineDispatcher dispatcher;
    QtMainThreadTimers timers;
    ProcessingStatus status;
    RecordingDelegate delegate;
    RawSettingView view{core, queue, dispatcher, timers, status};
    RawSettingViewWidget widget{view};
};

TEST_F(RawSettingWidgetTest, Screenshot) {
    widget.tableView()->selectRow(RowOf(RawSettingKindSharpness));
    Spin();
    const QImage image = widget.grab().toImage();
    const char* buildDir = std::getenv("PELORIA_BUILD_DIR");
    const QString folder = QString::fromUtf8(buildDir != nullptr ? buildDir : ".") + "/screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + "/rawsettingview.png"));
    ASSERT_FALSE(image.isNull());
    // The grey-120 background shows below the rows.
    const QColor corner = image.pixelColor(image.width() - 3, image.height() - 3);
    EXPECT_EQ(corner, QColor(120, 120, 120));
}

// The title column shows its longest title whole at the settings panel's widths, or gives a title
// cut by a narrower panel in its tooltip. The font is made large enough that the longest title
// needs more than a fixed column of 150 would give it.
TEST_F(RawSettingWidgetTest, TheTitleColumnShowsItsLongestTitleWhole) {
    auto* table = widget.tableView();
    QFont font = table->font();
    const auto widestTitle = [this](const QFont& f) {
        const QFontMetrics metrics(f);
        int widest = 0;
        for (int row = 0; row < view.numberOfRowsInTableView(); ++row)
            widest = std::max(widest, metrics.horizontalAdvance(view.titleForRow(row)));
        return widest;
    };
    // Quarter-point steps stop just past 155 pixels, so the font is hardly larger than needed. The
    // 40-point cap ends the loop if the titles do not widen, and the assertion below then reports
    // it.
    while (widestTitle(font) <= 155 && font.pointSizeF() < 40)
        font.setPointSizeF(font.pointSizeF() + 0.25);
    table->setFont(font);
    const int widest = widestTitle(font);
    ASSERT_GT(widest, 155);
    for (const int width : {270, 330, 480}) {
        SCOPED_TRACE(width);
        widget.resize(width, 640);
        Spin();
        const int column = table->columnWidth(RawSettingTableModel::Title);
        EXPECT_GE(table->viewport()->width() - column, 90) << "the values column is squeezed";
        // Only the 270 width may cut a title. Then every row's tooltip must give its title,
        // including rows whose own title would fit; from 330 on the column has to hold the longest
        // one.
        if (column < widest) {
            for (int row = 0; row < view.numberOfRowsInTableView(); ++row)
                EXPECT_EQ(
                    widget.model()->index(row, RawSettingTableModel::Title).data(Qt::ToolTipRole).toString(),
                    view.titleForRow(row));
        }
        if (width >= 330) {
            EXPECT_GE(column, widest) << "a title is cut";
        }
    }
}

TEST_F(RawSettingWidgetTest, ValuesCellOpensTheRowsMenuAndTheChoiceFollowsTheClose) {
    const int row = RowOf(RawSettingKindFileType);
    ClickValues(row);
    QMenu* menu = widget.openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(view.isMenuOpen());
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[0]->isChecked()) << "code 7 is current";
    EXPECT_FALSE(actions[1]->isChecked());
    EXPECT_EQ(actions[1]->text(), Localizer::text("RawSetting_FileType_TIFF"));
    // Opening only takes the snapshot that the close will load again.
    EXPECT_EQ(core.Calls(), (Strings{"Save"}));

    Click(menu, menu->actionGeometry(actions[2]).center());
    Spin();
    EXPECT_FALSE(view.isMenuOpen());
    // The close restores the snapshot first, so the undo step holds the settings from before the
    // menu; only then is kind 0 set to 18, the third item's code.
    EXPECT_EQ(core.Calls(), (Strings{"Load", "PushHistory", "Set0=18"}));
    EXPECT_EQ(view.findRawSettingValue(RawSettingKindFileType)->value, 18);
    EXPECT_EQ(delegate.Take(), (Strings{"Redisplay"}));
}

TEST_F(RawSettingWidgetTest, WhiteBalanceSubMenuShowsTheFocusedList) {
    const int row = RowOf(RawSettingKindWhiteBalance);
    EXPECT_EQ(widget.model()->index(row, RawSettingTableModel::Values).data().toString(), "5000K");
    ClickValues(row);
    QMenu* menu = widget.openMenu();
    ASSERT_NE(menu, nullptr);
    QAction* colorTemp = menu->actions().back();
    ASSERT_EQ(colorTemp->menu(), widget.wbColorTempMenu());
    menu->setActiveAction(colorTemp);
    widget.wbColorTempMenu()->popup(menu->mapToGlobal(menu->actionGeometry(colorTemp).topRight()));
    Spin(20);
    ASSERT_TRUE(widget.wbColorTempMenu()->isVisible());
    WBColorTempListViewWidget* list = widget.wbColorTempListView();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(list->tableView()->hasFocus());
    // With 32 temperatures or fewer the list is 225 high. Row 1 is checked because the list runs
    // 5500, 5000, 4500 and the camera is at 5000.
    EXPECT_EQ(list->height(), 225);
    EXPECT_TRUE(list->list().showsCheckMark(1));
    EXPECT_EQ(view.saveWBColorTemp(), 5000);
    widget.wbColorTempMenu()->hide();
    menu->hide();
    Spin();
    EXPECT_FALSE(view.isMenuOpen());
}

TEST(RawSettingWidgetThreadsTest, RebuildsWhileTheMainThreadWorksTheMenus) {
    uitest::App();
    RecordingCore core;
    core.ConnectAll();
    ProcessingStatus status;
    status.storeProcessingStatus(ProcessingStatusIdle);
    QtDispatcher dispatcher(2);
    SerialRawSettingExecutor queue;
    QtMainThreadTimers timers;
    RecordingDelegate delegate;
    {
        // The inner scope destroys the widget and the view first, while the core, queue,
        // dispatcher and timers they were built from still live. Background work is waited for
        // afterwards.
        RawSettingView view{core, queue, dispatcher, timers, status};
        view.setDelegate(&delegate);
        RawSettingViewWidget widget{view};
        widget.resize(300, 600);
        view.initializeProperty();
        view.setIsHoverEnabled(true);
        widget.show();
        int menuToken = 0;
        for (int round = 0; round < 40; ++round) {
            view.reloadData();
            Spin(2);
            widget.grab();
            // The table may still be empty while a worker builds the rows; max keeps the modulo
            // from dividing by zero.
            const int row = round % std::max(1, view.numberOfRowsInTableView());
            view.tableViewSelectionIsChanging(row);
            const RawSettingMenuInfo info{&menuToken, 2, false, RawSettingAction::Standard, false};
            view.menuWillOpen(info);
            // The value set here and the one chosen below sometimes agree and sometimes differ:
            // round 0 sets 10 and chooses 10, round 1 uses 0 for both, round 2 sets 10 and chooses
            // 0, round 3 sets 0 and chooses 10.
            view.setRawSettings(RawSettingKindSharpness, round % 2 == 0 ? 10 : 0, 0);
            view.menuWillHighlightItem(info, 10);
            view.menuDidClose(info);
            view.perform(RawSettingAction::Standard, RawSettingKindSharpness, round % 3 == 0 ? 10 : 0);
            Spin(1);
        }
        // Each reload settles for a tenth of a second before the next may start.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The counter falls to zero once no reload is running or waiting. The steady clock bounds
        // the wait, so a reload that never settles fails the check below and does not hang the
        // test.
        while (view.viewRedrawExecNum() != 0 && std::chrono::steady_clock::now() < deadline) {
            Spin(1);
            // Spin returns at once when no event is pending; the sleep keeps the loop from using a
            // whole processor core.
            QThread::msleep(5);
        }
        EXPECT_EQ(view.viewRedrawExecNum(), 0);
        EXPECT_GT(view.numberOfRowsInTableView(), 20);
    }
    dispatcher.WaitForBackground();
    Spin();
}

} // namespace

} // namespace RawSettingViewWidget_test
