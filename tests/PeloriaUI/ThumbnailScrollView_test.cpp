// The strip's scroll view with a fake pane and host: pending lists, the anchor that keeps the
// active file or the visible middle in place, empty lists, refilling queued cells, renaming an
// entry, and emptying the strip while a reload pass runs.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ThumbnailFakes.h"
#include "UiTestApp.h"
#include "Views/ThumbnailPain/ThumbnailScrollView.h"

namespace ThumbnailScrollView_test {

namespace {

using namespace std::chrono_literals;
using thumbtest::FakeHost;
using thumbtest::ManualDispatcher;

ThumbnailFileList Files(int count, const std::string& prefix = "f") {
    ThumbnailFileList list;
    for (int i = 0; i < count; ++i)
        list.push_back(prefix + std::to_string(i));
    return list;
}

ThumbnailImage Picture() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    return ThumbnailImage{image, QSizeF(8, 8)};
}

class FakePane : public ThumbnailScrollViewDelegate {
public:
    void delegateThumbnailScrollViewDeSelect(ThumbnailScrollView*) override {}
    std::optional<std::string> delegateThumbnailScrollViewSelected(ThumbnailScrollView*) override {
        ++m_asked;
        return m_selected;
    }
    std::optional<std::string> m_selected;
    int m_asked = 0;
};

// A cell whose fill runs a step of the test, as a real cell's fill reads the core, whose waits serve
// the work posted to the main thread.
class ServingCell : public ImageOnlyThumbnailCell {
public:
    explicit ServingCell(const std::function<void(ThumbnailCell&)>& onFill) : m_onFill(onFill) {}
    void setContentItemView() override {
        if (m_onFill)
            m_onFill(*this);
    }

private:
    const std::function<void(ThumbnailCell&)>& m_onFill;
};

class ThumbScrollView : public ::testing::Test {
protected:
    void SetUp() override {
        // No reader: the cells' requests go nowhere.
        ThumbnailImageView::SetServices(ThumbnailLoadServices{nullptr, nullptr, {}, [] { return nullptr; }});
        m_strip.setDelegate(&m_pane);
        m_host.m_bounds = QRectF(0, 0, 850, 100); // eight whole positions of 100
    }
    void TearDown() override { ThumbnailImageView::SetServices({}); }

    std::vector<ThumbnailCell*> Cells() const {
        std::vector<ThumbnailCell*> cells;
        for (const ItemCellPtr& item : m_strip.documentView()->visibleItems())
            cells.push_back(dynamic_cast<ThumbnailCell*>(item.get()));
        return cells;
    }

    QApplication& m_app = uitest::App();
    ManualDispatcher m_dispatcher;
    FakeHost m_host;
    FakePane m_pane;
    std::function<void()> m_onMake;
    std::function<void(ThumbnailCell&)> m_onFill;
    int m_made = 0;
    ThumbnailScrollView m_strip{m_dispatcher, &m_host,
                                [this] {
                                    ++m_made;
                                    if (m_onMake)
                                        m_onMake();
                                    return std::make_shared<ServingCell>(m_onFill);
                                },
                                QSizeF(100, 100)};
};

TEST_F(ThumbScrollView, OnlyTheLastListHandedInDuringAPassIsApplied) {
    const ThumbnailFileList last = Files(5, "c");
    m_onMake = [&] {
        if (m_made != 1)
            return;
        m_strip.setDataSource(Files(3, "a"), nullptr, ThumbnailListReason::Update);
        m_strip.setDataSource(Files(4, "b"), nullptr, ThumbnailListReason::Update);
        m_strip.setDataSource(last, nullptr, ThumbnailListReason::Update);
        EXPECT_EQ(m_strip.count(), 30u);
    };
    m_strip.setDataSource(Files(30), nullptr, ThumbnailListReason::Update);
    m_dispatcher.RunAll();
    EXPECT_EQ(m_strip.thumbnailFileIDs(), last);
    EXPECT_EQ(m_pane.m_asked, 2);
    for (int64_t i = 0; i < 5; ++i) {
        auto* cell = dynamic_cast<ThumbnailCell*>(m_strip.documentView()->viewWithItemTag(i));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->fileID(), last[static_cast<size_t>(i)]);
    }
}

// A list handed in while another is applied (the cell made to bring the active file into view
// serves the event loop) is newer: the reload that replaces the active file's list applies it
// afterwards, and the one being applied is read from the strip's own copy, not from the caller's
// list that the newer one replaced.
TEST_F(ThumbScrollView, AListHandedInWhileAnotherIsAppliedIsAppliedAfterIt) {
    m_strip.setDataSource(Files(100), nullptr, ThumbnailListReason::Update);
    m_dispatcher.RunAll();
    m_host.m_bounds = QRectF(150, 0, 150, 100); // f1 half shown
    m_pane.m_selected = "f60";
    // As the pane hands in its own list, which the newer one replaces.
    ThumbnailFileList shown = Files(80, "b");
    const ThumbnailFileList newer = Files(70, "c");
    const int made = m_made;
    m_onMake = [&] {
        if (m_made != made + 1)
            return;
        shown = newer;
        m_strip.setDataSource(shown, nullptr, ThumbnailListReason::Update);
    };
    m_strip.setDataSource(shown, nullptr, ThumbnailListReason::Update);
    ASSERT_EQ(m_made, made + 1) << "no cell was made while the list was applied";
    m_dispatcher.RunAll();
    EXPECT_EQ(m_strip.thumbnailFileIDs(), newer);
    const std::vector<ThumbnailCell*> cells = Cells();
    EXPECT_FALSE(cells.empty());
    for (ThumbnailCell* cell : cells)
        EXPECT_EQ(cell->fileID(), "c" + std::to_string(cell->ItemTag()));
}

TEST_F(ThumbScrollView, TheActiveFileIsCentredAndKeptInPlace) {
    const ThumbnailFileList old = Files(100);
    m_strip.setDataSource(old, nullptr, ThumbnailListReason::Update);
    m_dispatcher.RunAll();
    m_host.m_bounds.moveLeft(3000);
    m_strip.documentView()->refresh();
    m_dispatcher.RunAll();
    ASSERT_EQ(m_strip.documentView()->getVisibleItemIndex(), std::make_pair(int64_t{30}, int64_t{8}));

    // Two files come in front: the active file f40 moves from 40 to 42.
    ThumbnailFileList grown = {"new0", "new1"};
    grown.insert(grown.end(), old.begin(), old.end());
    m_pane.m_selected = "f40";
    m_strip.setDataSource(grown, nullptr, ThumbnailListReason::Update);
    EXPECT_EQ(m_host.m_bounds.x(), 3000 + 600 + 200);
    m_dispatcher.RunAll();
    EXPECT_FALSE(m_strip.isDataSourceSetting());
    for (ThumbnailCell* cell : Cells())
        EXPECT_EQ(cell->ItemTag(), ThumbnailScrollView::findFileId(grown, cell->fileID())) << cell->fileID();
    EXPECT_EQ(m_strip.documentView()->firstIndex(), 38);
}

// A tall strip shows one cell and a half: moving by whole positions keeps the old offset within a
// cell, which must not leave the active file mostly hidden at the left edge.
TEST_F(ThumbScrollView, AnActiveFileLeftPartlyShownComesWhollyIntoView) {
    m_host.m_bounds = QRectF(0, 0, 150, 100);
    const ThumbnailFileList old = Files(3);
    m_strip.setDataSource(old, nullptr, ThumbnailListReason::Update);
    m_dispatcher.RunAll();
    m_host.m_bounds.moveLeft(150); // f1 half shown, f2 wholly
    m_strip.documentView()->refresh();
    m_dispatcher.RunAll();
    for (const char* active : {"f2", "f1"}) {
        SCOPED_TRACE(active);
        m_pane.m_selected = active;
        ThumbnailFileList grown = Files(2, std::string("new") + active);
        grown.insert(grown.end(), old.begin(), old.end());
        m_strip.setDataSource(grown, nullptr, ThumbnailListReason::Update);
        m_dispatcher.RunAll();
        const double left = static_cast<double>(ThumbnailScrollView::findFileId(grown, active)) * 100;
        EXPECT_LE(m_host.m_bounds.left(), left);
        EXPECT_GE(m_host.m_bounds.right(), left + 100);
        m_strip.setDataSource(old, nullptr, ThumbnailListReason::Update);
        m_dispatcher.RunAll();
        m_host.m_bounds.moveLeft(150);
        m_strip.documentView()->refresh();
        m_dispatcher.RunAll();
    }
}

TEST_F(ThumbScrollView, FilesAddedOrRemovedBehindAnActiveFileThatStaysPutMoveTheirCells) {
    m_strip.setDataSource(Files(5), nullptr, ThumbnailListReason::Update);
    m_dispatcher.RunAll();
    m_pane.m_selected = "f0";
    // A JPEG linked under f0 comes in after it, and f3 goes: f0 keeps its place.
    const ThumbnailFileList changed = {"f0", "f0.jpg", "f1", "f2", "f4"};
    m_strip.setDataSource(changed, nullptr, ThumbnailListReason::Update);
    m_dispatcher.RunAll();
    std::vector<ThumbnailCell*> cells = Cells();
    ASSERT_EQ(cells.size(), changed.size());
    for (ThumbnailCell* cell : cells) {
        ASSERT_GE(cell->ItemTag(), 0) << cell->fileID();
        EXPECT_EQ(cell->fileID(), changed[static_cast<size_t>(cell->ItemTag())]) << cell->ItemTag();
        EXPECT_EQ(cell->thumbnailImageView()->fileID(), cell->fileID());
    }
}

TEST_F(ThumbScrollView, ScrolledByHandWithoutAnActiveFileKeepsTheVisibleMiddle) {
    const ThumbnailFileList old = Files(100);
    m_strip.setDataSource(old, nullptr, ThumbnailListReason::Update);
    m_dispatcher.RunAll();
    m_host.m_bounds.moveLeft(3000);
    m_strip.setIsManualScrolled(true);
    ThumbnailFileList grown = {"new0"};
    grown.insert(grown.end(), old.begin(), old.end());
    m_strip.setDataSource(grown, nullptr, ThumbnailListReason::Update); // anchor f34 moves to 35
    EXPECT_EQ(m_host.m_bounds.x(), 3100);
    m_dispatcher.RunAll();

    // An anchor file missing from the new list reloads the strip where it is.
    m_strip.setDataSource(Files(100, "other"), nullptr, ThumbnailListReason::Update);
    EXPECT_EQ(m_host.m_bounds.x(), 3100);
    m_dispatcher.RunAll();
    for (ThumbnailCell* cell : Cells())
        EXPECT_EQ(cell->fileID(), "other" + std::to_string(cell->ItemTag()));
}

// With no active file and no scroll by hand, a list of the same view (a file came or went) keeps the
// place in view, drawn back within a shorter row so that cells are placed there; a new filter, order
// or folder starts at the first file, also when its list waited and a newer one replaced it.
TEST_F(ThumbScrollView, WithoutAnActiveFileOnlyANewViewStartsAtTheFirstFile) {
    using R = ThumbnailListReason;
    ThumbnailFileList grown = {"new0"};
    for (const std::string& file : Files(100))
        grown.push_back(file);
    const ThumbnailFileList reversed(grown.rbegin(), grown.rend());
    struct Case {
        const char* what;
        ThumbnailFileList next;
        R reason;
        bool waits; // handed in while another list is applied, then replaced by a newer one
        double x;
    };
    const Case cases[] = {
        {"a file came in", grown, R::Update, false, 3000},
        {"files went", Files(20), R::Update, false, 2000 - 850},
        {"a filter", Files(60), R::Filter, false, 0},
        {"a sort", reversed, R::Sort, false, 0},
        {"another folder", Files(100, "other"), R::Folder, false, 0},
        {"another folder, emptied first", {}, R::Folder, false, 0},
        {"a filter whose list waited", Files(60), R::Filter, true, 0},
        {"a file came in while another list was applied", grown, R::Update, true, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_strip.setDataSource(Files(100), nullptr, R::Update);
        m_dispatcher.RunAll();
        m_host.m_bounds.moveLeft(3000);
        m_strip.documentView()->refresh();
        m_dispatcher.RunAll();
        ASSERT_TRUE(m_host.m_frame.width() > 3000 + 850);
        if (c.waits) {
            m_strip.setIsDataSourceSetting(true);
            m_strip.setDataSource(c.next, nullptr, c.reason);
            m_strip.setDataSource(c.next, nullptr, R::Update);
            m_strip.setIsDataSourceSetting(false);
            m_strip.delegateThumbnailDocumentViewReloadDataFinish(m_strip.documentView());
        } else {
            m_strip.setDataSource(c.next, nullptr, c.reason);
        }
        m_dispatcher.RunAll();
        EXPECT_EQ(m_host.m_bounds.x(), c.x);
        const auto first = static_cast<int64_t>(c.x / 100);
        const auto end = std::min(static_cast<int64_t>(c.next.size()), first + 9);
        for (int64_t i = first; i < end; ++i) {
            auto* cell = dynamic_cast<ThumbnailCell*>(m_strip.documentView()->viewWithItemTag(i));
            ASSERT_NE(cell, nullptr) << "position " << i;
            EXPECT_EQ(cell->fileID(), c.next[static_cast<size_t>(i)]);
        }
    }
}

TEST_F(ThumbScrollView, AnEmptyListClearsTheThumbnailsAndEndsWithNoCells) {
    m_strip.setDataSource(Files(20), nullptr, ThumbnailListReason::Update);
    m_dispatcher.RunAll();
    std::vector<ThumbnailCell*> cells = Cells();
    ASSERT_FALSE(cells.empty());
    for (ThumbnailCell* cell : cells)
        cell->thumbnailImageView()->setImage(Picture());
    m_strip.setDataSource({}, nullptr, ThumbnailListReason::Update);
    for (ThumbnailCell* cell : cells)
        EXPECT_TRUE(cell->thumbnailImageView()->image().isNull());
    m_dispatcher.RunAll();
    EXPECT_TRUE(Cells().empty());
    EXPECT_EQ(m_host.m_frame, QRectF());
}

TEST_F(ThumbScrollView, AQueuedCellKeepsItsImageOnlyForTheSameFile) {
    m_strip.setDataSource(Files(20), nullptr, ThumbnailListReason::Update);
    m_dispatcher.RunAll();
    for (ThumbnailCell* cell : Cells())
        cell->thumbnailImageView()->setImage(Picture());
    ThumbnailDocumentView* view = m_strip.documentView();
    view->recycleAllViews(); // queued in tag order: f0 first
    const int made = m_made;
    auto same =
        std::dynamic_pointer_cast<ThumbnailCell>(m_strip.delegateThumbnailDocumentViewItemView(view, 0));
    auto other =
        std::dynamic_pointer_cast<ThumbnailCell>(m_strip.delegateThumbnailDocumentViewItemView(view, 15));
    EXPECT_EQ(m_made, made);
    ASSERT_TRUE(same && other);
    EXPECT_FALSE(same->thumbnailImageView()->image().isNull());
    EXPECT_TRUE(other->thumbnailImageView()->image().isNull());
    EXPECT_EQ(other->fileID(), "f15");
    EXPECT_EQ(other->thumbnailImageView()->fileID(), "f15");
    EXPECT_EQ(m_strip.delegateThumbnailDocumentViewItemView(view, 20), nullptr);
}

TEST_F(ThumbScrollView, RenamingAnEntryRenamesItsCell) {
    m_strip.setDataSource(Files(20), nullptr, ThumbnailListReason::Update);
    m_dispatcher.RunAll();
    std::thread worker([&] {
        m_strip.updateFileID("f3", "f3b", false);
        m_strip.updateFileID("missing", "x", false);
    });
    worker.join();
    EXPECT_EQ(m_strip.thumbnailFileIDs()[3], "f3b");
    ThumbnailCell* cell = dynamic_cast<ThumbnailCell*>(m_strip.documentView()->viewWithItemTag(3));
    EXPECT_EQ(cell->fileID(), "f3b");
    EXPECT_EQ(cell->thumbnailImageView()->fileID(), "f3b");
}

// A file renamed while a pass fills the cell for it, which is not placed yet (a new cell, or one
// the strip queued when it left the view): the rename, served inside the fill, reaches that cell.
TEST_F(ThumbScrollView, AnEntryRenamedWhileItsCellIsFilledGivesThatCellTheNewID) {
    struct Case {
        const char* what;
        double viewLeft; // where the view moves before the pass that fills the cell
        std::string renamed;
    };
    const Case cases[] = {
        {"a new cell", 1200, "f15"},
        {"a queued cell", 0, "f3"},
    };
    m_strip.setDataSource(Files(20), nullptr, ThumbnailListReason::Update);
    m_dispatcher.RunAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string newID = c.renamed + "b";
        bool renamed = false;
        m_onFill = [&](ThumbnailCell& cell) {
            if (renamed || cell.fileID() != c.renamed)
                return;
            renamed = true;
            // As the rating job renames it, from its own thread, while the main thread waits.
            std::thread worker([&] { m_strip.updateFileID(c.renamed, newID, false); });
            worker.join();
        };
        m_host.m_bounds.moveLeft(c.viewLeft);
        m_strip.documentView()->refresh();
        m_dispatcher.RunAll();
        m_onFill = nullptr;
        ASSERT_TRUE(renamed) << "no cell was filled for " << c.renamed;
        const int64_t index = ThumbnailScrollView::findFileId(m_strip.thumbnailFileIDs(), newID);
        ASSERT_NE(index, -1);
        auto* cell = dynamic_cast<ThumbnailCell*>(m_strip.documentView()->viewWithItemTag(index));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->fileID(), newID);
        EXPECT_EQ(cell->thumbnailImageView()->fileID(), newID);
    }
}

// Real threads: the reload pass runs on the pool, places cells on this (main) thread, and is
// stopped by emptying the strip. The stop is raised by a job on the pool, which may start late
// under load: the third cell is held until the stop is raised, and the pass places none after it.
TEST(ThumbScrollViewThreads, RecycleViewDuringAReloadStopsItAndEmptiesTheStrip) {
    uitest::App();
    ThumbnailImageView::SetServices(ThumbnailLoadServices{nullptr, nullptr, {}, [] { return nullptr; }});
    QtDispatcher dispatcher(2);
    FakeHost host;
    host.m_bounds = QRectF(0, 0, 5000, 100); // fifty positions
    int made = 0;
    bool stopRaised = false;
    ThumbnailScrollView* strip = nullptr;
    ThumbnailScrollView scroll(
        dispatcher, &host,
        [&] {
            if (++made == 3) {
                strip->recycleView();
                // The pass waits for this cell, so the stop stays raised until it is placed.
                const auto end = std::chrono::steady_clock::now() + 10s;
                while (!strip->documentView()->bTerminateReloadAndRefreshData() &&
                       std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(1ms);
                stopRaised = strip->documentView()->bTerminateReloadAndRefreshData();
            }
            return std::make_shared<ImageOnlyThumbnailCell>();
        },
        QSizeF(100, 100));
    strip = &scroll;
    scroll.setDataSource(Files(200), nullptr, ThumbnailListReason::Update);
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end &&
           !(made >= 3 && scroll.documentView()->visibleItems().empty() &&
             scroll.documentView()->iReloadData() == 0 &&
             !scroll.documentView()->bTerminateReloadAndRefreshData())) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(stopRaised);
    EXPECT_TRUE(scroll.documentView()->visibleItems().empty());
    EXPECT_EQ(made, 3);
    EXPECT_TRUE(dispatcher.WaitForBackground(5000));
    EXPECT_FALSE(scroll.documentView()->olderPassesRunning());
    ThumbnailImageView::SetServices({});
}

} // namespace

} // namespace ThumbnailScrollView_test
