// The thumbnail pane's selection rules with a recording delegate and no files on screen: item size,
// arrow steps with and without Shift, Shift-click ranges, the background click, deselect-all and a
// held arrow key.
#include <gtest/gtest.h>

#include "Dispatcher.h"
#include "UiTestApp.h"
#include "Views/ThumbnailPain/ThumbnailPainView.h"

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

} // namespace

} // namespace ThumbnailPainView_test
