// The thumbnail pane's tools: the button images for the sort order and the filter condition, the
// rating test, the counters, the rating tooltip and the load percentage; and the pane's tool dock,
// which reads the filter in memory, sets the processing status while open and stops the arrow keys.
#include <gtest/gtest.h>

#include <QLabel>
#include <QToolButton>

#include <cstring>

#include "Common/Localizer.h"
#include "Common/LocalizedFormats.h"
#include "Common/UIUtility.h"
#include "Dispatcher.h"
#include "UiTestApp.h"
#include "Views/ThumbnailPain/ThumbnailPainTools.h"
#include "Views/ThumbnailPain/ThumbnailPainView.h"
#include "Views/ThumbnailPain/ThumbnailSelectedPathView.h"

namespace ThumbnailPainTools_test {

namespace {

// The condition word splits into independent parts. Bit 0x2 picks ALL_CAMREA over OTHER_CAMERA,
// bit 0x1 picks JPEG_ON over JPEG_OFF, and bit 0x8000 turns the link image on. The two hex digits
// above the low 16 bits hold the rating: a mode (4 for up, 1 for down, 2 for exactly), then the
// star count. So 0x238002 gives STAR_3_N with the link on and JPEG off.
TEST(ThumbnailPainToolsImages, FilterConditionsShowTheirImages) {
    struct Case {
        uint32_t condition;
        const char *support, *orwOnly, *link, *rating, *dock;
    };
    // The dock image stays unmarked only in the first three rows, where both low bits are set and
    // the rating shuts nothing out (0 and up, or 5 and down). Clearing either low bit marks it,
    // and so does a rating part without an image, such as 0x46 or 0x00.
    const Case cases[] = {
        {0x408003, "ALL_CAMREA_N", "JPEG_ON_N", "LINK_JPEG_ON_N", "STAR_0UP_N", "DOCKMENU_N"},
        {0x400003, "ALL_CAMREA_N", "JPEG_ON_N", "LINK_JPEG_OFF_N", "STAR_0UP_N", "DOCKMENU_N"},
        {0x150003, "ALL_CAMREA_N", "JPEG_ON_N", "LINK_JPEG_OFF_N", "STAR_5DOWN_N", "DOCKMENU_N"},
        {0x150001, "OTHER_CAMERA_N", "JPEG_ON_N", "LINK_JPEG_OFF_N", "STAR_5DOWN_N", "DOCKMENU_MARK_N"},
        {0x238002, "ALL_CAMREA_N", "JPEG_OFF_N", "LINK_JPEG_ON_N", "STAR_3_N", "DOCKMENU_MARK_N"},
        {0x0, "OTHER_CAMERA_N", "JPEG_OFF_N", "LINK_JPEG_OFF_N", nullptr, "DOCKMENU_MARK_N"},
        {0x460003, "ALL_CAMREA_N", "JPEG_ON_N", "LINK_JPEG_OFF_N", nullptr, "DOCKMENU_MARK_N"},
    };
    for (const Case& c : cases) {
        const FilterButtonImages images = FilterButtonImagesFor(c.condition);
        SCOPED_TRACE(testing::Message() << std::hex << c.condition);
        EXPECT_EQ(images.supportOnly.normal, c.support);
        EXPECT_EQ(images.orwOnly.normal, c.orwOnly);
        // The pressed name is the normal one with its last letter swapped, so LINK_JPEG_ON_N
        // expects LINK_JPEG_ON_P.
        EXPECT_EQ(images.link,
                  (ButtonImages{std::string(c.link), std::string(c.link, std::strlen(c.link) - 1) + "P"}));
        EXPECT_EQ(images.rating.has_value(), c.rating != nullptr);
        // A mismatch in presence is already reported above; this guard keeps the test from
        // dereferencing an empty optional or comparing a string with a null pointer.
        if (images.rating && c.rating != nullptr) {
            EXPECT_EQ(images.rating->normal, c.rating);
        }
        EXPECT_EQ(images.dock.normal, c.dock);
    }
    // Sort orders run from 0 to 7, and an index outside that range on either side yields no
    // images.
    EXPECT_EQ(SortButtonImages(0), (ButtonImages{"NAME_DOWN_N", "NAME_DOWN_P"}));
    EXPECT_EQ(SortButtonImages(6), (ButtonImages{"FILE_UP_N", "FILE_UP_P"}));
    EXPECT_EQ(SortButtonImages(7), (ButtonImages{"FILE_DOWN_N", "FILE_DOWN_P"}));
    EXPECT_FALSE(SortButtonImages(8));
    EXPECT_FALSE(SortButtonImages(-1));
}

// Rating -1 sits below 0 in the comparisons: 2 and down (0x12) accepts it, 3 and up (0x43) refuses
// it.
TEST(ThumbnailPainToolsImages, RatingConditions) {
    for (int64_t r : {3, 4, 5})
        EXPECT_TRUE(isMatchRateCondition(0x430000, r)) << r;
    for (int64_t r : {2, -1})
        EXPECT_FALSE(isMatchRateCondition(0x430000, r)) << r;
    for (int64_t r : {-1, 0, 1, 2})
        EXPECT_TRUE(isMatchRateCondition(0x120000, r)) << r;
    EXPECT_FALSE(isMatchRateCondition(0x120000, 3));
    // Exactly 0 (0x20) matches 0 alone and not -1, while a condition without a mode matches no
    // rating at all.
    for (int64_t r = -1; r <= 5; ++r) {
        EXPECT_EQ(isMatchRateCondition(0x200000, r), r == 0) << r;
        EXPECT_FALSE(isMatchRateCondition(0, r)) << r;
    }
}

TEST(ThumbnailPainToolsCounters, SeparatorAndCaps) {
    struct Case {
        int32_t total;
        double factor;
        int32_t shown;
    };
    // The factor grows with the digits shown: 0.3 for one, 0.4 for two, 0.6 for three and 0.75
    // from four on. 25000 needs no wider step because it is shown as 9999. The cap works only
    // upwards, so -3 passes through unchanged.
    for (const Case& c : {Case{7, 0.3, 7}, Case{12, 0.4, 12}, Case{999, 0.6, 999}, Case{1000, 0.75, 1000},
                          Case{25000, 0.75, 9999}, Case{0, 0.3, 0}, Case{-3, 0.3, -3}}) {
        EXPECT_DOUBLE_EQ(SeparatorFactor(c.total), c.factor) << c.total;
        EXPECT_EQ(CappedCount(c.total), c.shown) << c.total;
    }
}

TEST(ThumbnailPainToolsCounters, TooltipListsTheRatingsTheFilterLetsThrough) {
    uitest::App();
    RatingCounts counts;
    // The caller sets total and selected; add() leaves both alone, so six calls after total = 6
    // still print 6.
    counts.total = 6;
    counts.selected = 2;
    counts.add(true, true, -1);
    counts.add(true, false, 0);
    counts.add(false, true, 3);
    counts.add(false, false, 4);
    counts.add(true, false, 5);
    counts.add(false, false, 7); // counted as a file, not by rating
    const QString head =
        Localizer::format(LocFormat::ToolTip_Format_ThumbItems, uint64_t{2}, 1, uint64_t{6}, 3);
    // Rating lines run from the highest down, one for each rating the filter accepts, so 3 and up
    // lists 5, 4 and 3.
    EXPECT_EQ(RatingTooltip(counts, 0x430000),
              (head + Localizer::format(LocFormat::ToolTip_Format_ThumbItemsRate5, 1) +
               Localizer::format(LocFormat::ToolTip_Format_ThumbItemsRate4, 1) +
               Localizer::format(LocFormat::ToolTip_Format_ThumbItemsRate3, 1))
                  .toStdString());
    // The count is 2 because the files rated -1 and 0 share the line for rating 0, although the
    // rating test itself refuses -1 for this condition.
    EXPECT_EQ(RatingTooltip(counts, 0x200000),
              (head + Localizer::format(LocFormat::ToolTip_Format_ThumbItemsRate0, 2)).toStdString());
}

TEST(ThumbnailPainToolsCentring, ItemSitsMidwayBetweenCountersAndIndicator) {
    // All y up: the counters' top edge, the indicator's bottom edge, the item's height, its y.
    struct Case {
        // y is the item's lower edge: the midpoint of the two edges less half the height. For the
        // first row, (40 + 240) / 2 - 154 / 2 = 63.
        double countersMaxY, indicatorMinY, height, y;
    };
    const Case cases[] = {
        {40, 240, 154, 63},   // tools in a tall bar
        {40, 140, 26, 77},    // the dock button in a low one
        {40, 41, 26, 27.5},   // odd gap: half-pixel centre
        {40, 40, 26, 27},     // no gap: centred on the counters' top edge
        {100, 60, 20, 70},    // the indicator below the counters: the formula still holds
        {-10.5, 20.5, 10, 0}, // negative and fractional edges
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CenteredToolsY(c.countersMaxY, c.indicatorMinY, c.height), c.y)
            << c.countersMaxY << " " << c.indicatorMinY << " " << c.height;
}

TEST(ThumbnailPainToolsCounters, ProgressNeverMovesBackWhileLoading) {
    LoadProgressValue progress;
    progress.setIsFolderLoading(true);
    EXPECT_TRUE(progress.set(60));
    // A refused value returns false and leaves the stored one as it was; once loading ends, the
    // same 40 is accepted.
    EXPECT_FALSE(progress.set(40));
    EXPECT_EQ(progress.value(), 60);
    progress.setIsFolderLoading(false);
    EXPECT_TRUE(progress.set(40));
    EXPECT_EQ(progress.value(), 40);
    progress.reset();
    EXPECT_EQ(progress.value(), 0);
}

TEST(ThumbnailPainToolDock, ReadsTheFilterInMemoryAndHoldsTheStatusWhileOpen) {
    uitest::App();
    InlineDispatcher dispatcher;
    ThumbnailPainView pane(dispatcher);
    // This height is too low for the full tools, so the pane offers the dock button that the test
    // goes on to push.
    pane.resize(600, 150);
    pane.show();
    uint32_t filter = 0x408001; // changed in memory, not saved
    bool connected = true;
    std::vector<int32_t> statuses;
    // The services are callbacks, not values: changing a captured local later changes what the
    // pane reads the next time it asks.
    pane.setToolDocServices({[&filter] { return filter; }, [] { return 3; },
                             [&connected] { return connected; },
                             [&statuses](int32_t status) { statuses.push_back(status); }});
    EXPECT_FALSE(pane.docMenuButton()->isHidden());
    // The arrow key needs files to move through; with an empty list, the check that nothing gets
    // selected would prove nothing.
    pane.setDataSource({"a", "b"}, ThumbnailListReason::Update);
    pane.pushToolDocButton();
    ASSERT_TRUE(pane.isToolDocOpen());
    // Opening the dock reports status 13 and closing it reports 1, so the list also shows how
    // often each happened.
    EXPECT_EQ(statuses, (std::vector<int32_t>{13}));
    // 0x408001 has bit 0x2 clear, hence OTHER_CAMERA, and sort order 3 gives DATE_UP.
    EXPECT_EQ(pane.dockButton(1)->property("imageName").toString(), "OTHER_CAMERA_N");
    EXPECT_EQ(pane.dockButton(0)->property("imageName").toString(), "DATE_UP_N");
    EXPECT_TRUE(pane.dockButton(1)->isEnabled());
    // Opening again while open does nothing; arrows do not move the selection.
    pane.pushToolDocButton();
    EXPECT_EQ(statuses.size(), 1u);
    pane.keyDown(Qt::Key_Right, {}, false);
    EXPECT_TRUE(pane.getSelectedFileIDList().empty());
    pane.closeDocMenu();
    EXPECT_FALSE(pane.isToolDocOpen());
    EXPECT_EQ(statuses, (std::vector<int32_t>{13, 1}));

    // Without a camera the dock's supported-only button is off and shows unsupported files listed.
    connected = false;
    // The dock has to be closed first, since a push while it is open is ignored and the new
    // connection state would not show. The filter is still 0x408001, so the changed image comes
    // from the connection alone.
    pane.pushToolDocButton();
    EXPECT_FALSE(pane.dockButton(1)->isEnabled());
    EXPECT_EQ(pane.dockButton(1)->property("imageName").toString(), "ALL_CAMREA_N");
    pane.closeDocMenu();
    // The same key that did nothing while the dock was open now selects the first file, as nothing
    // was selected before.
    pane.keyDown(Qt::Key_Right, {}, false);
    pane.keyUp(Qt::Key_Right);
    EXPECT_EQ(pane.getSelectedFileIDList(), (std::vector<std::string>{"a"}));
}

TEST(ThumbnailPainToolDock, ToolsOrDockButtonByHeight) {
    uitest::App();
    InlineDispatcher dispatcher;
    ThumbnailPainView pane(dispatcher);
    struct ButtonStates : ThumbnailPainViewDelegate {
        std::vector<bool> hidden;
        // The flag is true when the open button is to be hidden, which happens when the progress
        // takes the path bar's place.
        void delegateThumbnailPainSetOpenPanelButtonState(ThumbnailPainView*, bool h) override {
            hidden.push_back(h);
        }
    } buttonStates;
    pane.setDelegate(&buttonStates);
    pane.resize(600, 300);
    pane.show();
    EXPECT_TRUE(pane.docMenuButton()->isHidden());
    // isVisible() also depends on the parents being shown, so these checks need the show() above,
    // whereas isHidden() reflects the widget's own state.
    EXPECT_TRUE(pane.barButton(0)->isVisible());
    pane.resize(600, 235);
    EXPECT_FALSE(pane.docMenuButton()->isHidden());
    EXPECT_FALSE(pane.barButton(0)->isVisible());
    pane.setProgressHidden(false);
    EXPECT_TRUE(pane.isProgressShown());
    EXPECT_TRUE(pane.viewSelectedPath()->isHidden());
    pane.setIsFolderLoading(true);
    pane.setProgressNum(60);
    pane.setProgressNum(40);
    EXPECT_EQ(pane.progressNum(), 60);
    // A new path sets the progress back to 0 even while loading is on, when setProgressNum() would
    // refuse a lower value.
    pane.setSelectedPath("/photos/2024");
    EXPECT_EQ(pane.progressNum(), 0);
    EXPECT_EQ(pane.viewSelectedPath()->folderPath(), "/photos/2024");
    EXPECT_EQ(pane.viewSelectedPath()->imgFolderIcon()->folderPath(), "/photos/2024");
    EXPECT_EQ(pane.viewSelectedPath()->txtSelectedPath()->text().toStdString(),
              UIUtility::createDisplayPathString("/photos/2024"));
    pane.setProgressHidden(true);
    EXPECT_FALSE(pane.viewSelectedPath()->isHidden());
    // The split view's open button follows the path bar; a progress already in the asked state
    // reports nothing.
    pane.setProgressHidden(true);
    pane.setProgressHidden(false);
    pane.setProgressHidden(false);
    // Five calls give three reports: shown (true), hidden (false), hidden again (none), shown
    // (true), shown again (none).
    EXPECT_EQ(buttonStates.hidden, (std::vector<bool>{true, false, true}));
    // buttonStates is declared after the pane and so destroyed before it; detaching it keeps the
    // pane from holding a dangling delegate during its own destruction.
    pane.setDelegate(nullptr);
}

} // namespace

} // namespace ThumbnailPainTools_test
