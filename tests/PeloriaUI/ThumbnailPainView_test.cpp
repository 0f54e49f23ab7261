// The thumbnail pane's selection rules with a recording delegate and no files on screen: item size,
// arrow steps with and without Shift, Shift-click ranges, the background click, deselect-all and a
// held arrow key; where the tools sit after a resize.
#include <gtest/gtest.h>

#include "Dispatcher.h"
#include "UiTestApp.h"
#include "Views/ThumbnailPain/ThumbnailDocumentView.h"
#include "Views/ThumbnailPain/ThumbnailPainView.h"
#include "Views/ThumbnailPain/ThumbnailStripWidget.h"
#include "Common/Localizer.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

#include <functional>
#include <thread>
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
    // What the event loop served inside an arrow's step runs.
    std::function<void()> duringArrow;
    void delegateThumbnailPainSetDirection(ThumbnailPainView*, uint16_t,
                                           const std::optional<std::string>&) override {
        if (duringArrow)
            std::exchange(duringArrow, nullptr)();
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
        pane->setDataSource(ids, ThumbnailListReason::Update);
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
    pane->doPressKeySelectEvent(ThumbnailPainView::kKeyLeft, false);
    EXPECT_EQ(pane->getSelectedFileIDList(), Ids({9}));
    pane->doPressKeySelectEvent(ThumbnailPainView::kKeyRight, false);
    EXPECT_EQ(pane->getSelectedFileIDList(), Ids({9}));
    pane->setSelectedFileIDList(Ids({0}));
    pane->doPressKeySelectEvent(ThumbnailPainView::kKeyLeft, false);
    EXPECT_EQ(pane->getSelectedFileIDList(), Ids({0}));
    pane->doPressKeySelectEvent(ThumbnailPainView::kKeyRight, false);
    EXPECT_EQ(pane->getSelectedFileIDList(), Ids({1}));
}

// A cell clicked inside an arrow's step (its waits serve the event loop) came after the key: the
// selection is the clicked file alone, held once, whether it is the arrow's file or another.
TEST_F(ThumbnailPainViewTest, ACellClickedInsideAnArrowsStepStandsAlone) {
    for (const int clicked : {4, 7}) {
        SCOPED_TRACE(clicked);
        pane->setSelectedFileIDList(Ids({3}));
        recorder.duringArrow = [&] {
            pane->delegateThumbnailItemSelect(nullptr, ids[static_cast<size_t>(clicked)], true);
        };
        pane->doPressKeySelectEvent(ThumbnailPainView::kKeyRight, false);
        EXPECT_EQ(pane->getSelectedFileIDList(), Ids({clicked}));
    }
}

TEST_F(ThumbnailPainViewTest, ShiftRangesGrowFromTheAnchor) {
    pane->setSelectedFileIDList(Ids({3, 5}));
    pane->doPressKeySelectEvent(ThumbnailPainView::kKeyRight, true);
    EXPECT_EQ(pane->getSelectedFileIDList(), Ids({3, 5, 4, 6}));
    // Shift-click from 7 to 2 keeps 7 first.
    pane->setSelectedFileIDList(Ids({7}));
    pane->delegateThumbnailItemMouseDown(nullptr, ids[2], ThumbnailItem::kShift);
    EXPECT_EQ(pane->getSelectedFileIDList(), Ids({7, 2, 3, 4, 5, 6}));
}

TEST_F(ThumbnailPainViewTest, CountersEmptyDataAndBackgroundClicks) {
    pane->setSelectedFileIDList(ids);
    pane->setDataSource(Ids({0, 1, 2, 3}), ThumbnailListReason::Update);
    EXPECT_EQ(pane->totalNum(), 4);
    EXPECT_EQ(pane->selectedNum(), 4);
    pane->setDataSource({}, ThumbnailListReason::Update);
    EXPECT_FALSE(pane->isExistValidData());
    EXPECT_EQ(pane->totalNum(), 0);
    pane->setDataSource(ids, ThumbnailListReason::Update);
    pane->setSelectedFileIDList(Ids({1, 2}));
    pane->paneMouseUp(ThumbnailItem::kCommand);
    EXPECT_EQ(pane->getSelectedFileIDList(), Ids({1, 2}));
    pane->paneMouseUp(0);
    EXPECT_TRUE(pane->getSelectedFileIDList().empty());
}

TEST_F(ThumbnailPainViewTest, ArrowsWaitWhileRatingsChange) {
    int32_t status = 16;
    pane->setProcessingStatusQuery([&status] { return status; });
    pane->keyDown(Qt::Key_Right, {}, false);
    EXPECT_TRUE(pane->getSelectedFileIDList().empty());
    status = 1;
    pane->keyDown(Qt::Key_Right, {}, false);
    EXPECT_EQ(pane->getSelectedFileIDList(), Ids({0}));
}

TEST_F(ThumbnailPainViewTest, DeselectingFiftyReportsTheEmptiedSelectionOnce) {
    std::vector<std::string> fifty;
    for (int i = 0; i < 50; ++i)
        fifty.push_back("f" + std::to_string(i));
    pane->setDataSource(fifty, ThumbnailListReason::Update);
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
    pane->keyDown(Qt::Key_Right, {}, false);
    pane->keyDown(Qt::Key_Right, {}, false); // auto-repeats
    pane->keyDown(Qt::Key_Right, {}, false);
    EXPECT_TRUE(pane->isKeyPress());
    EXPECT_TRUE(recorder.active.empty());
    pane->keyUp(Qt::Key_Right);
    EXPECT_FALSE(pane->isKeyPress());
    EXPECT_EQ(recorder.active, Ids({2}));
}

// A job thread asks for a cell's redraw: the call goes over to the main thread and makes no report
// of an off-main call.
TEST(ThumbnailPainViewThreads, ARedrawAskedForFromAWorkerGoesOverToTheMainThread) {
    uitest::App();
    QtDispatcher dispatcher(1);
    ThumbnailPainView pane(dispatcher);
    pane.setDataSource({"a", "b"}, ThumbnailListReason::Update);
    std::thread worker([&pane] { pane.updateThumbnailItem("b"); });
    worker.join();
    QCoreApplication::processEvents();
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

// A shown file renamed by a write keeps its place: lookups, arrow steps and select-all see the new
// ID, and an ID that is not shown changes nothing.
TEST_F(ThumbnailPainViewTest, ARenamedFileKeepsItsPlace) {
    // The window moves its selection to the new ID before the pane hears of it.
    pane->setSelectedFileIDList({"id3b"});
    pane->updateFileInfo(ids[3], "id3b", false);
    pane->updateFileInfo("elsewhere", "id99", false);
    std::vector<std::string> renamed = ids;
    renamed[3] = "id3b";
    EXPECT_EQ(pane->getFileIDList(), renamed);
    EXPECT_EQ(pane->thumbnailScrollView().thumbnailFileIDs(), renamed);
    struct Step {
        uint16_t key;
        std::string selected;
    };
    const Step steps[] = {{ThumbnailPainView::kKeyRight, ids[4]}, {ThumbnailPainView::kKeyLeft, "id3b"}};
    for (const Step& step : steps) {
        pane->doPressKeySelectEvent(step.key, false);
        EXPECT_EQ(pane->getSelectedFileIDList(), std::vector<std::string>{step.selected}) << step.selected;
    }
    pane->selectAll();
    std::vector<std::string> selected = pane->getSelectedFileIDList();
    std::sort(selected.begin(), selected.end());
    std::sort(renamed.begin(), renamed.end());
    EXPECT_EQ(selected, renamed);
}

// A click on the bar's background or on the counters is not a click on the pane's: only the
// latter clears the selection.
TEST_F(ThumbnailPainViewTest, ClicksOnTheBarAndTheCountersKeepTheSelection) {
    pane->resize(800, 300);
    pane->show();
    QCoreApplication::processEvents();
    struct Case {
        const char* what;
        QWidget* target;
        bool keeps;
    };
    const Case cases[] = {{"bar", pane->sortAndFilterGroupView(), true},
                          {"counters", pane->countersView(), true},
                          {"pane", pane.get(), false}};
    for (const Case& c : cases) {
        pane->setSelectedFileIDList(Ids({2}));
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(1, 1), c.target->mapToGlobal(QPointF(1, 1)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(c.target, &event);
        }
        EXPECT_EQ(pane->getSelectedFileIDList().empty(), !c.keeps) << c.what;
    }
    EXPECT_EQ(pane->docMenuButton()->toolTip(), Localizer::text("ToolTip_Caption_OpenToolDock"));
    pane->hide();
}

// Every wheel moves the strip sideways by whole cells, and Home and End go to its ends without
// touching the selection.
TEST_F(ThumbnailPainViewTest, WheelHomeAndEndScrollTheStrip) {
    std::vector<std::string> many;
    for (int i = 0; i < 60; ++i)
        many.push_back("f" + std::to_string(i));
    pane->setDataSource(many, ThumbnailListReason::Update);
    pane->resize(800, 160);
    pane->show();
    QCoreApplication::processEvents();
    ThumbnailStripWidget* strip = pane->stripWidget();
    QScrollBar* bar = strip->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const int cell = strip->viewport()->height();
    struct Case {
        const char* what;
        QPoint angle;
        Qt::KeyboardModifiers modifiers;
        int direction;
    };
    const Case cases[] = {{"down", QPoint(0, -120), Qt::NoModifier, +1},
                          {"up", QPoint(0, 120), Qt::NoModifier, -1},
                          {"tilt right", QPoint(-120, 0), Qt::NoModifier, +1},
                          {"shift down", QPoint(0, -120), Qt::ShiftModifier, +1}};
    for (const Case& c : cases) {
        bar->setValue(bar->maximum() / 2);
        const int before = bar->value();
        QWheelEvent wheel(QPointF(20, 20), strip->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), c.angle,
                          Qt::NoButton, c.modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(strip->viewport(), &wheel);
        EXPECT_GE((bar->value() - before) * c.direction, cell * 2 / 3) << c.what;
    }
    pane->setSelectedFileIDList({"f5"});
    for (const auto& [key, end] : {std::pair{Qt::Key_End, bar->maximum()}, std::pair{Qt::Key_Home, 0}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(pane.get(), &press);
        EXPECT_EQ(bar->value(), end) << key;
    }
    EXPECT_EQ(pane->getSelectedFileIDList(), std::vector<std::string>{"f5"});
    pane->hide();
}

// The separator between the counts: a share of the view's width by the digits of the total, set
// once per change of the total.
TEST(ThumbnailCounters, TheSeparatorFollowsTheDigitsOfTheTotal) {
    uitest::App();
    ThumbnailNumbercategoryView view;
    view.resize(200, view.sizeHint().height());
    struct Case {
        int32_t total;
        double share;
        const char* label;
    };
    const Case cases[] = {{7, 0.3, "7"},        {12, 0.4, "12"},       {999, 0.6, "999"},
                          {1000, 0.75, "1000"}, {25000, 0.75, "9999"}, {0, 0.3, "0"}};
    for (const Case& c : cases) {
        view.setTotalNum(c.total);
        const QRect separator = view.separator()->geometry();
        EXPECT_EQ(separator.width(), static_cast<int>(std::lround(c.share * 200))) << c.total;
        EXPECT_NEAR(separator.center().x(), 100, 1) << c.total;
        EXPECT_EQ(view.lblTotalNum()->text(), c.label) << c.total;
    }
    view.setTotalNum(12);
    view.separator()->setGeometry(0, 0, 5, 1);
    view.setTotalNum(12);
    EXPECT_EQ(view.separator()->width(), 5) << "the same total again";
    view.setSelectedNum(12345);
    EXPECT_EQ(view.lblSelectedNum()->text(), "9999");
}

} // namespace

} // namespace ThumbnailPainView_test
