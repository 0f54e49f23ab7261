// The thumbnail pane's selection rules with a recording delegate and no files on screen: item size,
// arrow steps with and without Shift, Shift-click ranges, the background click, deselect-all and a
// held arrow key; where the tools sit after a resize.
#include <gtest/gtest.h>

#include "Dispatcher.h"
#include "UiTestApp.h"
#include "Views/ThumbnailPain/ThumbnailDocumentView.h"
#include "Views/ThumbnailPain/ThumbnailPainView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
namespace ThumbnailPainView_test {

namespace {

class RecordingPaneDelegate : public ThumbnailPainViewDelegate {
public:
    ThumbnailPainView* pane = nullptr;
    std::vector<std::string> active;
    int deselected = 0;
    // The selection's size each time a deselection was reported.
    std::vector<size_t> selectionAtDeselect;
    void delegateThumbnailPainActiveThumbnail(ThumbnailPainView*, const std::string& fileID) override {
        active.push_back(fileID);
    }
    std::vector<std::string> jobs;
    void delegateThumbnailPainProfileCopy(ThumbnailPainView*, const std::string& fileID) override {
        jobs.push_back("copy " + fileID);
    }
    void delegateThumbnailPainProfilePaste(ThumbnailPainView*, const std::string& fileID) override {
        jobs.push_back("paste " + fileID);
    }
    void delegateThumbnailPainChangeRating(ThumbnailPainView*, const std::vector<std::string>& fileIDs,
                                           bool increase) override {
        jobs.push_back((increase ? "up " : "down ") + std::to_string(fileIDs.size()));
    }
    void delegateThumbnailPainDidDeSelect(ThumbnailPainView*, const std::string&) override {
        ++deselected;
        selectionAtDeselect.push_back(pane->getSelectedFileIDList().size());
    }
};

class ThumbnailPainViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::App();
        pane = std::make_unique<ThumbnailPainView>(dispatcher);
        recorder.pane = pane.get();
        pane->setDelegate(&recorder);
        for (int i = 0; i < 10; ++i)
            ids.push_back("id" + std::to_string(i));
        pane->setDataSource(ids);
    }
    void TearDown() override { pane->setDelegate(nullptr); }
    std::vector<std::string> Ids(std::initializer_list<int> indices) const {
        std::vector<std::string> list;
        for (int i : indices)
            list.push_back(ids[static_cast<size_t>(i)]);
        return list;
    }

    InlineDispatcher dispatcher;
    RecordingPaneDelegate recorder;
    std::unique_ptr<ThumbnailPainView> pane;
    std::vector<std::string> ids;
};

TEST(ThumbnailPainViewSize, ItemSideFollowsThePaneHeight) {
    EXPECT_FALSE(ThumbnailPainView::ItemSide(20, false, 15, 1000));
    EXPECT_EQ(ThumbnailPainView::ItemSide(128, false, 15, 1000), 100.0);
    EXPECT_EQ(ThumbnailPainView::ItemSide(128, true, 15, 1000), 115.0);
    EXPECT_EQ(ThumbnailPainView::ItemSide(128, false, 15, 90), 90.0);
}

TEST_F(ThumbnailPainViewTest, ArrowStepsAndTheirEnds) {
    pane->doPressKeySelectEvent(ThumbnailPainView::kKeyLeft);
    EXPECT_EQ(pane->getSelectedFileIDList(), Ids({9}));
    pane->doPressKeySelectEvent(ThumbnailPainView::kKeyRight);
    EXPECT_EQ(pane->getSelectedFileIDList(), Ids({9}));
    pane->setSelectedFileIDList(Ids({0}));
    pane->doPressKeySelectEvent(ThumbnailPainView::kKeyLeft);
    EXPECT_EQ(pane->getSelectedFileIDList(), Ids({0}));
    pane->doPressKeySelectEvent(ThumbnailPainView::kKeyRight);
    EXPECT_EQ(pane->getSelectedFileIDList(), Ids({1}));
}

TEST_F(ThumbnailPainViewTest, ShiftRangesGrowFromTheAnchor) {
    pane->setSelectedFileIDList(Ids({3, 5}));
    pane->setSelectMode(2);
    pane->doPressKeySelectEvent(ThumbnailPainView::kKeyRight);
    EXPECT_EQ(pane->getSelectedFileIDList(), Ids({3, 5, 4, 6}));
    // Shift-click from 7 to 2 keeps 7 first.
    pane->setSelectedFileIDList(Ids({7}));
    pane->delegateThumbnailItemMouseDown(nullptr, ids[2]);
    EXPECT_EQ(pane->getSelectedFileIDList(), Ids({7, 2, 3, 4, 5, 6}));
}

TEST_F(ThumbnailPainViewTest, CountersEmptyDataAndBackgroundClicks) {
    pane->setSelectedFileIDList(ids);
    pane->setDataSource(Ids({0, 1, 2, 3}));
    EXPECT_EQ(pane->totalNum(), 4);
    EXPECT_EQ(pane->selectedNum(), 4);
    pane->setDataSource({});
    EXPECT_FALSE(pane->isExistValidData());
    EXPECT_EQ(pane->totalNum(), 0);
    pane->setDataSource(ids);
    pane->setSelectedFileIDList(Ids({1, 2}));
    pane->paneMouseUp(ThumbnailItem::kCommand);
    EXPECT_EQ(pane->getSelectedFileIDList(), Ids({1, 2}));
    pane->paneMouseUp(0);
    EXPECT_TRUE(pane->getSelectedFileIDList().empty());
}

TEST_F(ThumbnailPainViewTest, ArrowsWaitWhileRatingsChange) {
    int32_t status = 16;
    pane->setProcessingStatusQuery([&status] { return status; });
    pane->keyDown(Qt::Key_Right, false);
    EXPECT_TRUE(pane->getSelectedFileIDList().empty());
    status = 1;
    pane->keyDown(Qt::Key_Right, false);
    EXPECT_EQ(pane->getSelectedFileIDList(), Ids({0}));
}

TEST_F(ThumbnailPainViewTest, DeselectingFiftyReportsTheEmptiedSelectionOnce) {
    std::vector<std::string> fifty;
    for (int i = 0; i < 50; ++i)
        fifty.push_back("f" + std::to_string(i));
    pane->setDataSource(fifty);
    for (int round = 0; round < 3; ++round) {
        recorder.deselected = 0;
        recorder.selectionAtDeselect.clear();
        pane->setSelectedFileIDList(fifty);
        pane->deSelectAll();
        EXPECT_EQ(recorder.deselected, 1);
        EXPECT_EQ(recorder.selectionAtDeselect, std::vector<size_t>{0});
        EXPECT_FALSE(pane->isDeSelectAll());
    }
}

TEST_F(ThumbnailPainViewTest, AHeldArrowKeyReportsTheActiveFileOnceOnRelease) {
    pane->keyDown(Qt::Key_Right, false);
    pane->keyDown(Qt::Key_Right, false); // auto-repeats
    pane->keyDown(Qt::Key_Right, false);
    EXPECT_TRUE(pane->isKeyPress());
    EXPECT_TRUE(recorder.active.empty());
    pane->keyUp(Qt::Key_Right);
    EXPECT_FALSE(pane->isKeyPress());
    EXPECT_EQ(recorder.active, Ids({2}));
}

TEST(ThumbnailPainViewLiveResize, ReferenceIndexKeepsTheActiveFileOrTheMiddle) {
    struct Row {
        bool selectionEmpty;
        int64_t activeVisible, first, generated, reference;
    } rows[] = {
        {false, 7, 3, 8, 7},  // the active file is on screen
        {false, -1, 3, 8, 7}, // it is not: the middle of the generated cells
        {true, -1, 3, 9, 7},  // nothing selected
        {true, 5, 0, 0, 0},   // an empty strip
    };
    for (const Row& row : rows)
        EXPECT_EQ(ThumbnailPainView::ReferenceIndex(row.selectionEmpty, row.activeVisible, row.first,
                                                    row.generated),
                  row.reference);
}

TEST_F(ThumbnailPainViewTest, SizeChangesInQuickSuccessionAreOneLiveResize) {
    pane->resize(1200, 160);
    pane->show();
    QCoreApplication::processEvents();
    // Until the quiet time ended the burst; a loaded machine may take longer than the quiet time.
    const auto settle = [this] {
        QElapsedTimer clock;
        clock.start();
        do
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        while ((pane->inLiveResize() || clock.elapsed() < ThumbnailPainView::kLiveResizeQuietMs) &&
               clock.elapsed() < 10000);
    };
    settle();
    EXPECT_FALSE(pane->inLiveResize());
    ThumbnailDocumentView* document = pane->thumbnailScrollView().documentView();
    ASSERT_NE(document, nullptr);
    const auto [first, generated] = document->getVisibleItemIndex();
    ASSERT_GT(generated, 7);
    // The active file on screen is kept in place.
    pane->setSelectedFileIDList(Ids({7, 2}));
    pane->resize(1100, 160);
    EXPECT_TRUE(pane->inLiveResize());
    EXPECT_EQ(pane->referenceIndex(), 7);
    // Later changes of the same burst keep the reference the burst began with.
    pane->setSelectedFileIDList({});
    pane->resize(1000, 160);
    EXPECT_EQ(pane->referenceIndex(), 7);
    settle();
    EXPECT_FALSE(pane->inLiveResize());
    // A new burst without a selection keeps the middle of the generated cells.
    pane->resize(1050, 160);
    const auto [nowFirst, nowGenerated] = document->getVisibleItemIndex();
    EXPECT_EQ(pane->referenceIndex(), nowFirst + nowGenerated / 2);
    pane->hide();
}

TEST_F(ThumbnailPainViewTest, ToolsSitMidwayBetweenCountersAndProgressIndicatorAfterAResize) {
    // The visible tool group's centre, in the pane's rows, against the midpoint of the counters'
    // top edge and the progress indicator's bottom edge.
    const auto check = [this](int paneHeight, bool roomy) {
        pane->resize(800, paneHeight);
        QWidget* tools = pane->viewTools();
        QWidget* dock = pane->docMenuButton();
        EXPECT_EQ(!tools->isHidden(), roomy) << paneHeight;
        EXPECT_EQ(!dock->isHidden(), !roomy) << paneHeight;
        QWidget* shown = roomy ? tools : dock;
        const auto rowsInPane = [this](const QWidget* w, double row) {
            return w->mapTo(pane.get(), QPoint(0, 0)).y() + row;
        };
        const double countersTop = rowsInPane(pane->countersView(), 0);
        const QWidget* indicator = pane->progressIndicator();
        const double indicatorBottom = rowsInPane(indicator, indicator->height());
        ASSERT_LT(indicatorBottom, countersTop) << paneHeight;
        const double centre = rowsInPane(shown, shown->height() / 2.0);
        EXPECT_NEAR(centre, (countersTop + indicatorBottom) / 2, 1.0) << paneHeight;
        // The tools stay clear of the counters.
        EXPECT_LE(rowsInPane(shown, shown->height()), countersTop) << paneHeight;
    };
    // Before the pane is shown, then on screen, growing and shrinking across the bar's threshold.
    check(400, true);
    pane->show();
    QCoreApplication::processEvents();
    const int band = static_cast<int>(ThumbnailPainView::kBarHeight);
    for (const int barHeight : {600, 236, 235, 120, 300})
        check(barHeight + band, barHeight >= ThumbnailPainView::kToolsHeight);
    EXPECT_EQ(pane->sortAndFilterGroupView()->height(), 300);
    pane->hide();
}

TEST_F(ThumbnailPainViewTest, AUserScrollAnywhereMarksTheStripAsScrolledByHand) {
    QWidget plain;
    QScrollArea area;
    auto* content = new QWidget;
    content->resize(2000, 2000);
    area.setWidget(content);
    area.resize(200, 200);
    const auto wheel = [](QWidget* target) {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &event);
    };
    wheel(&plain);
    EXPECT_FALSE(pane->thumbnailScrollView().isManualScrolled());
    wheel(area.viewport());
    EXPECT_TRUE(pane->thumbnailScrollView().isManualScrolled());
    pane->setIsManualScrolled(false);
    // Pressing a scroller starts a scroll too.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(area.verticalScrollBar(), &press);
    EXPECT_TRUE(pane->thumbnailScrollView().isManualScrolled());
}

TEST_F(ThumbnailPainViewTest, ProfileAndRatingCommandsOfACellReachTheWindow) {
    // A cell of the selection copies the active file's profile; any other cell its own.
    pane->setSelectedFileIDList(Ids({4, 2}));
    pane->delegateThumbnailItemProfileCopy(nullptr, ids[2]);
    pane->delegateThumbnailItemProfileCopy(nullptr, ids[7]);
    pane->setSelectedFileIDList({});
    pane->delegateThumbnailItemProfileCopy(nullptr, ids[2]);
    pane->delegateThumbnailItemProfilePaste(nullptr, ids[3]);
    pane->delegateThumbnailItemChangeRating(nullptr, Ids({1, 2, 3}), true);
    pane->delegateThumbnailItemChangeRating(nullptr, Ids({1}), false);
    EXPECT_EQ(recorder.jobs,
              (std::vector<std::string>{"copy id4", "copy id7", "copy id2", "paste id3", "up 3", "down 1"}));
}

} // namespace

} // namespace ThumbnailPainView_test
