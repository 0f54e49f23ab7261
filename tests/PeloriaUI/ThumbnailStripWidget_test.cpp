// The strip on screen (offscreen platform): cells become child widgets at their document
// positions, and scrolling the bar refreshes the kept range.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScrollBar>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "Dispatcher.h"
#include "UiTestApp.h"
#include "Views/ThumbnailPain/ThumbnailScrollView.h"
#include "Views/ThumbnailPain/ThumbnailStripWidget.h"

namespace ThumbnailStripWidget_test {

namespace {

using namespace std::chrono_literals;

// Serves this thread's events until the condition holds, and gives up with false after 10 seconds.
// The condition is tested before the clock, so one that already holds returns at once. The 1 ms
// sleep leaves time for the background threads.
bool Pump(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(ThumbStripWidget, CellsSitAtTheirPositionsAndFollowTheScrollBar) {
    uitest::App();
    // The services are static and shared by the image views, so the test installs its own set here
    // and empties it at the end.
    ThumbnailImageView::SetServices(ThumbnailLoadServices{nullptr, nullptr, {}, [] { return nullptr; }});
    QtDispatcher dispatcher(2);
    ThumbnailStripWidget widget;
    // Lets the widget count as visible, with real geometry, without a window being mapped on the
    // screen.
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.resize(850, 140);
    widget.show();
    ThumbnailScrollView strip(
        dispatcher, &widget, [] { return std::make_shared<ImageOnlyThumbnailCell>(); }, QSizeF(90, 100));
    widget.setScrollView(&strip);
    ThumbnailFileList files;
    for (int i = 0; i < 100; ++i)
        files.push_back("f" + std::to_string(i));
    strip.setDataSource(files, nullptr, ThumbnailListReason::Update);
    // The reload counter alone is not enough: cells appear through events on this thread, so the
    // wait also asks for cell 3 itself.
    ASSERT_TRUE(Pump([&] {
        return strip.documentView()->iReloadData() == 0 && strip.documentView()->viewWithItemTag(3);
    }));
    auto* cell = dynamic_cast<ThumbnailCell*>(strip.documentView()->viewWithItemTag(3));
    ASSERT_NE(cell, nullptr);
    QWidget* shown = cell->cellWidget();
    EXPECT_TRUE(shown->isVisible());
    // Cells are 90 wide and laid out in one row, so item 3 starts at 3 x 90 = 270. By the same
    // rule 100 files make a document of 9000.
    EXPECT_EQ(shown->geometry().x(), 270);
    EXPECT_EQ(shown->geometry().width(), 90);
    EXPECT_EQ(widget.horizontalScrollBar()->maximum(), 9000 - widget.viewport()->width());
    EXPECT_EQ(shown->geometry().bottom(), widget.viewport()->height() - 1);

    // 2700 / 90 = 30, so item 30 is now the leftmost, item 31 is in view and item 3 is far outside
    // the kept range and has to be dropped.
    widget.horizontalScrollBar()->setValue(2700);
    EXPECT_EQ(widget.clipBounds().x(), 2700);
    ASSERT_TRUE(Pump([&] {
        // A refresh cut short by newer requests is followed by another: wait for the cells.
        return strip.documentView()->iRefreshData() == 0 && strip.documentView()->viewWithItemTag(31) &&
               strip.documentView()->viewWithItemTag(3) == nullptr;
    }));
    auto* moved = dynamic_cast<ThumbnailCell*>(strip.documentView()->viewWithItemTag(31));
    ASSERT_NE(moved, nullptr);
    // The cell keeps its document position, 31 x 90 = 2790, although it shows 90 from the left
    // edge: scrolling moves the parent and not the cell.
    EXPECT_EQ(moved->cellWidget()->geometry().x(), 2790);
    // Passes place cells through this thread: keep serving it until none is left.
    widget.setScrollView(nullptr);
    EXPECT_TRUE(Pump([&] { return dispatcher.WaitForBackground(0); }));
    // Emptied last, after the background work has drained, so that a running pass does not find
    // its services gone.
    ThumbnailImageView::SetServices({});
}

} // namespace

} // namespace ThumbnailStripWidget_test
