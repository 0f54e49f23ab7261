// The strip's document view with a fake delegate, host and dispatcher: the geometry of the kept
// range, placing and recycling cells in reload and refresh passes, coalesced requests, scrolling
// to an index, resizing, repeated tags and stopping passes of an older generation.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DebugLog.h"
#include "Dispatcher.h"
#include "TempDir.h"
#include "ThumbnailFakes.h"
#include "Views/ThumbnailPain/ThumbnailDocumentView.h"

namespace ThumbnailDocumentView_test {

namespace {

using thumbtest::FakeHost;
using thumbtest::ManualDispatcher;

class FakeStrip : public ThumbnailDocumentViewDelegate {
public:
    QSizeF delegateThumbnailDocumentViewItemSize() override { return m_size; }
    double delegateThumbnailDocumentViewItemSpacing() override { return m_spacing; }
    ItemCellPtr delegateThumbnailDocumentViewItemView(ThumbnailDocumentView* view, int64_t index) override {
        if (m_onCell)
            m_onCell(index);
        if (index >= m_count)
            return nullptr;
        ++m_cellsAsked;
        ItemCellPtr cell = view->getRecycleView();
        if (!cell) {
            cell = std::make_shared<ItemCell>();
            ++m_cellsMade;
        }
        return cell;
    }
    int64_t delegateThumbnailDocumentViewItemNum() override {
        ++m_passes;
        return m_count;
    }
    void delegateThumbnailDocumentViewUpdateItem(ThumbnailDocumentView* view, ItemCell* item) override {
        if (m_duringUpdate)
            m_duringUpdate(*view, item->ItemTag());
        m_updated.push_back(item->ItemTag());
    }
    void delegateThumbnailDocumentViewReloadDataFinish(ThumbnailDocumentView*) override { ++m_finished; }
    void delegateThumbnailDocumentViewItemPosition(ThumbnailDocumentView*, ItemCell* item) override {
        if (m_positionTag)
            item->setItemTag(m_positionTag(item->ItemTag()));
    }

    QSizeF m_size{90, 100};
    double m_spacing = 10; // pitch 100
    int64_t m_count = 20;
    int m_passes = 0;
    int m_finished = 0;
    int m_cellsAsked = 0;
    int m_cellsMade = 0;
    std::vector<int64_t> m_updated;
    std::function<void(int64_t)> m_onCell;
    std::function<int64_t(int64_t)> m_positionTag;
    // Runs inside an update, as posted work served by the update's wait for the core.
    std::function<void(ThumbnailDocumentView&, int64_t)> m_duringUpdate;
};

class ThumbDocumentView : public ::testing::Test {
protected:
    void SetUp() override {
        m_view.setDelegate(&m_strip);
        m_view.setHost(&m_host);
        m_view.setBottomMargin(0);
    }
    std::vector<int64_t> Tags() const {
        std::vector<int64_t> tags;
        for (const ItemCellPtr& cell : m_view.visibleItems())
            tags.push_back(cell->ItemTag());
        return tags;
    }
    static std::vector<int64_t> Range(int64_t from, int64_t to) {
        std::vector<int64_t> tags;
        for (int64_t i = from; i <= to; ++i)
            tags.push_back(i);
        return tags;
    }

    ManualDispatcher m_dispatcher;
    FakeHost m_host;
    FakeStrip m_strip;
    ThumbnailDocumentView m_view{m_dispatcher};
};

TEST_F(ThumbDocumentView, KeepsTheVisibleCountPlusFivePositions) {
    m_view.reloadData();
    m_dispatcher.RunAll();
    EXPECT_EQ(m_view.numOfGeneratedObjects(), 3);
    EXPECT_EQ(m_view.numOfObject(), 7);
    EXPECT_EQ(m_view.firstIndex(), 0);
    EXPECT_EQ(m_view.lastIndex(), 7);
    EXPECT_EQ(Tags(), Range(0, 7));
    EXPECT_EQ(m_host.m_frame, QRectF(0, 0, 2000, 100));
    EXPECT_EQ(m_view.viewWithItemTag(3)->frame(), QRectF(300, 0, 90, 100));
    EXPECT_EQ(m_view.itemAtIndex(3), m_view.viewWithItemTag(3));
    EXPECT_EQ(m_strip.m_finished, 1);
    EXPECT_EQ(m_view.iReloadData(), 0);

    // Scrolled on: the cells that left the range are queued and reused.
    m_host.m_bounds.moveLeft(500);
    m_view.refresh();
    m_dispatcher.RunAll();
    EXPECT_EQ(m_view.firstIndex(), 5);
    EXPECT_EQ(Tags(), Range(5, 12));
    // The new positions are filled before the pass recycles what left the range.
    EXPECT_EQ(m_strip.m_cellsMade, 13);
    EXPECT_EQ(m_view.getVisibleItemIndex(), std::make_pair(int64_t{5}, int64_t{3}));
    m_host.m_bounds.moveLeft(1000);
    m_view.refresh();
    m_dispatcher.RunAll();
    EXPECT_EQ(Tags(), Range(10, 17));
    EXPECT_EQ(m_strip.m_cellsMade, 13);
}

TEST_F(ThumbDocumentView, ReloadPassesQueueTheCellsTheyNoLongerKeep) {
    m_view.reloadData();
    m_dispatcher.RunAll();
    EXPECT_EQ(m_strip.m_cellsMade, 8);

    // Moved without a refresh: the reload fills the new range and queues the old cells.
    m_host.m_bounds.moveLeft(1000);
    m_view.reloadData();
    m_dispatcher.RunAll();
    EXPECT_EQ(Tags(), Range(10, 17));
    EXPECT_EQ(m_strip.m_cellsMade, 16);
    m_host.m_bounds.moveLeft(0);
    m_view.reloadData();
    m_dispatcher.RunAll();
    EXPECT_EQ(Tags(), Range(0, 7));
    EXPECT_EQ(m_strip.m_cellsMade, 16);

    // A shorter list: cells past its end show entries that are gone and are queued too.
    m_strip.m_count = 5;
    m_view.reloadData();
    m_dispatcher.RunAll();
    EXPECT_EQ(Tags(), Range(0, 4));
    m_strip.m_count = 20;
    m_view.refresh();
    m_dispatcher.RunAll();
    EXPECT_EQ(Tags(), Range(0, 7));
    EXPECT_EQ(m_strip.m_cellsMade, 16);
}

TEST_F(ThumbDocumentView, FirstVisibleIndex) {
    struct Case {
        double x;
        int64_t first;
    } cases[] = {{250, 2}, {0, 0}, {99.9, 0}, {-40, 0}, {1000, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(m_view.getCurrentFirstIndex(QRectF(c.x, 0, 350, 100)), c.first) << c.x;
}

TEST_F(ThumbDocumentView, AShortListPlacesCellsOnlyBelowItsLength) {
    m_strip.m_count = 3;
    m_view.reloadData();
    m_dispatcher.RunAll();
    EXPECT_EQ(Tags(), Range(0, 2));
    EXPECT_EQ(m_host.m_frame, QRectF(0, 0, 300, 100));
}

TEST_F(ThumbDocumentView, AnEmptyListEndsWithNoCellsAndAZeroFrame) {
    m_view.reloadData();
    m_dispatcher.RunAll();
    m_strip.m_count = 0;
    m_view.reloadData();
    m_dispatcher.RunAll();
    EXPECT_EQ(m_view.firstIndex(), -1);
    EXPECT_EQ(m_view.lastIndex(), -1);
    EXPECT_TRUE(Tags().empty());
    EXPECT_EQ(m_host.m_frame, QRectF());
    EXPECT_EQ(m_strip.m_finished, 2);
}

TEST_F(ThumbDocumentView, RequestsDuringAPassFoldIntoOneMorePass) {
    m_view.reloadData();
    m_dispatcher.RunAll();
    const int passesBefore = m_strip.m_passes;
    bool asked = false;
    m_strip.m_onCell = [&](int64_t) {
        if (asked)
            return;
        asked = true;
        for (int i = 0; i < 5; ++i)
            m_view.refresh();
        // Each request runs now and only counts itself.
        while (!m_dispatcher.m_jobs.empty()) {
            DispatchJob job = std::move(m_dispatcher.m_jobs.front());
            m_dispatcher.m_jobs.pop_front();
            job();
        }
        EXPECT_EQ(m_view.iRefreshData(), 6);
    };
    m_host.m_bounds.moveLeft(1200); // cells to place, so the pass asks the delegate
    m_view.refresh();
    m_dispatcher.RunAll();
    EXPECT_EQ(m_strip.m_passes - passesBefore, 2);
    EXPECT_EQ(m_view.iRefreshData(), 0);
    EXPECT_EQ(Tags(), Range(12, 19));
}

TEST_F(ThumbDocumentView, ScrollToIndexMovesTheLeastDistance) {
    m_view.reloadData();
    m_dispatcher.RunAll();
    m_host.m_bounds = QRectF(200, 0, 350, 100);
    m_view.scrollToIndex(3); // 300..390 lies within 200..550
    EXPECT_EQ(m_host.m_bounds.x(), 200);
    m_view.scrollToIndex(9); // right of the view: its right edge meets the right edge
    EXPECT_EQ(m_host.m_bounds.x(), 900 + 90 - 350);
    EXPECT_NE(m_view.viewWithItemTag(9), nullptr);
    m_view.scrollToIndex(1); // left of it: its left edge meets the left edge
    EXPECT_EQ(m_host.m_bounds.x(), 100);
    EXPECT_FALSE(m_view.bMoveIndex());
}

TEST_F(ThumbDocumentView, ResizeKeepsTheRowFractionOrTheReferenceCell) {
    m_host.m_bounds = QRectF(500, 0, 350, 100);
    m_view.reloadData();
    m_dispatcher.RunAll();
    ASSERT_EQ(m_host.m_frame.width(), 2000);

    // Cells twice as wide: the same quarter of the row stays at the left edge.
    m_strip.m_size = QSizeF(190, 100);
    m_view.resizeData(-1);
    EXPECT_EQ(m_host.m_frame.width(), 4000);
    EXPECT_EQ(m_host.m_bounds.x(), 1000);
    EXPECT_EQ(m_view.firstIndex(), 5);
    EXPECT_EQ(m_view.viewWithItemTag(6)->frame(), QRectF(1200, 0, 190, 100));
    EXPECT_FALSE(m_view.bResizeData());

    // Back to the old size with reference cell 5 in view: the bounds move by the shrinking of the
    // one position before it that lies in view (k = 1, delta = -100).
    m_strip.m_size = QSizeF(90, 100);
    m_view.resizeData(5);
    EXPECT_EQ(m_host.m_bounds.x(), 400);
    const QRectF cell = m_view.viewWithItemTag(5)->frame();
    EXPECT_GE(cell.x(), m_host.m_bounds.x());
    EXPECT_LE(cell.right(), m_host.m_bounds.right());
}

TEST_F(ThumbDocumentView, RepeatedTagsAreLoggedOncePerRepeat) {
    testsupport::TempDir dir;
    const std::string log = (dir.Path() / "trace.log").string();
    DebugLogOpen(log.c_str());
    m_view.reloadData();
    m_dispatcher.RunAll();
    m_strip.m_positionTag = [](int64_t tag) { return tag < 3 ? int64_t{7} : tag; }; // 0, 1, 2 -> 7
    m_view.updateCellPosition();
    DebugLogClose();
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t count = 0;
    for (size_t at = text.find("Duplicate TagID [7]"); at != std::string::npos;
         at = text.find("Duplicate TagID [7]", at + 1))
        ++count;
    EXPECT_EQ(count, 3u);
}

TEST_F(ThumbDocumentView, UpdateItemAndRecyclingByTag) {
    m_view.reloadData();
    m_dispatcher.RunAll();
    m_view.updateItem(4);
    m_view.updateItem(99);
    EXPECT_EQ(m_strip.m_updated, std::vector<int64_t>{4});
    m_view.recycleToindex(4);
    EXPECT_EQ(m_view.viewWithItemTag(4), nullptr);
    m_view.recycleAllViews();
    EXPECT_TRUE(Tags().empty());
    EXPECT_NE(m_view.getRecycleView(), nullptr);
}

// The update's wait may serve work that takes the cell out of the strip and drops the reuse queue:
// the cell lives until the update has ended.
TEST_F(ThumbDocumentView, ACellTakenOutDuringItsUpdateOutlivesTheUpdate) {
    m_view.reloadData();
    m_dispatcher.RunAll();
    m_strip.m_duringUpdate = [](ThumbnailDocumentView& view, int64_t tag) {
        view.recycleToindex(tag);
        while (view.getRecycleView())
            ;
    };
    m_view.updateItem(4);
    EXPECT_EQ(m_strip.m_updated, std::vector<int64_t>{4});
    EXPECT_EQ(m_view.viewWithItemTag(4), nullptr);
}

TEST_F(ThumbDocumentView, PassesOfAnOlderGenerationStopAtTheirNextCheck) {
    m_strip.m_onCell = [&](int64_t index) {
        if (index == 2) {
            m_view.advanceGeneration();
            EXPECT_TRUE(m_view.olderPassesRunning());
        }
    };
    m_view.reloadData();
    m_dispatcher.RunAll();
    EXPECT_EQ(Tags(), Range(0, 2));
    EXPECT_FALSE(m_view.olderPassesRunning());
    EXPECT_EQ(m_view.iReloadData(), 0);
    EXPECT_EQ(m_strip.m_finished, 0);

    // The terminate flag stops new passes at once.
    m_strip.m_onCell = nullptr;
    m_view.setBTerminateReloadAndRefreshData(true);
    m_view.reloadData();
    m_dispatcher.RunAll();
    EXPECT_EQ(Tags(), Range(0, 2));
    m_view.setBTerminateReloadAndRefreshData(false);
    m_view.reloadData();
    m_dispatcher.RunAll();
    EXPECT_EQ(Tags(), Range(0, 7));
}

TEST_F(ThumbDocumentView, AListThatShrankDuringAPassStartsAFullReload) {
    m_strip.m_onCell = [&](int64_t index) {
        if (index == 4)
            m_strip.m_count = 4;
    };
    m_view.reloadData();
    m_dispatcher.RunAll();
    EXPECT_EQ(Tags(), Range(0, 3));
    EXPECT_EQ(m_host.m_frame, QRectF(0, 0, 400, 100));
    EXPECT_EQ(m_view.iReloadData(), 0);
    EXPECT_EQ(m_strip.m_finished, 2);
}

// The window's dispatcher keeps jobs the view posted after the view is gone: they must not reach it.
TEST_F(ThumbDocumentView, JobsLeftQueuedByAViewThatHasGoneDoNothing) {
    struct Case {
        const char* name;
        // Leaves jobs of the view in the queue.
        std::function<void(ThumbnailDocumentView&)> request;
    };
    const Case cases[] = {
        {"a requested pass", [](ThumbnailDocumentView& view) { view.reloadData(); }},
        {"the follow-up of a pass asked again while it ran",
         [this](ThumbnailDocumentView& view) {
             bool asked = false;
             m_strip.m_onCell = [&](int64_t) {
                 if (std::exchange(asked, true))
                     return;
                 view.refresh();
                 // The second request only counts itself while the first pass runs.
                 DispatchJob job = std::move(m_dispatcher.m_jobs.back());
                 m_dispatcher.m_jobs.pop_back();
                 job();
             };
             view.refresh();
             DispatchJob pass = std::move(m_dispatcher.m_jobs.front());
             m_dispatcher.m_jobs.pop_front();
             pass();
             m_strip.m_onCell = nullptr;
             EXPECT_TRUE(asked);
             EXPECT_EQ(m_dispatcher.m_jobs.size(), 1u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = std::make_unique<ThumbnailDocumentView>(m_dispatcher);
        view->setDelegate(&m_strip);
        view->setHost(&m_host);
        c.request(*view);
        ASSERT_FALSE(m_dispatcher.m_jobs.empty());
        const int passes = m_strip.m_passes;
        view.reset();
        m_dispatcher.RunAll();
        EXPECT_EQ(m_strip.m_passes, passes);
    }
}

TEST_F(ThumbDocumentView, NoPassStartsOnceTheViewIsShutDown) {
    m_view.reloadData();
    m_dispatcher.RunAll();
    const int passes = m_strip.m_passes;
    m_view.refresh(); // queued before: it finds the view shut down when it runs
    m_view.shutDown();
    m_view.reloadData();
    m_view.refresh();
    m_view.didScroll();
    m_dispatcher.RunAll();
    EXPECT_EQ(m_strip.m_passes, passes);
    EXPECT_EQ(m_view.iReloadData(), 0);
    EXPECT_EQ(m_view.iRefreshData(), 0);
    EXPECT_EQ(Tags(), Range(0, 7));
}

} // namespace

} // namespace ThumbnailDocumentView_test
