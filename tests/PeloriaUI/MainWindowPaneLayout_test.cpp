/*
 * Checks the arithmetic that places the main window's dividers: the limits of a drag, the pane
 * sizes after a resize, and the conversion between a layout record and divider moves. The first
 * tests feed tables of numbers to one function at a time. The round trip then joins them:
 * restoreLayout turns a record into ordered moves, SplitLengths passes them through the limits,
 * and saveLayout must give the same record back. The button tests close and reopen one panel at a
 * time. No window is created, so every input is a plain value built by the test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Controller/MainWindowPaneLayout.h"

namespace MainWindowPaneLayout_test {

namespace {

using namespace PaneLayout;

// Each row asks both limits with the same proposed coordinate, so a minimum above the maximum is a
// normal expectation: with the strip open and 100 proposed, the minimum is 100 + 370 = 470 and the
// maximum 100 - 130 = -30. In a real move the two are asked with different coordinates, as
// SplitLengths::move does.
TEST(PaneLayoutLimits, EveryRowOfTheDividerTable) {
    // The open flags are not set here, so this context relies on a default LimitContext having
    // both panels, the strip and the folder tree open.
    LimitContext open;
    open.contentFrameHeight = 800;
    open.windowFrameWidth = 1400;
    open.splitLeftPainPosition = 320;
    open.splitRightPainWidth = 300;
    open.folderOutlineMin = 85;
    open.informationOutlineMin = 225;
    open.folderSplitHeight = 500;
    LimitContext closed = open;
    closed.leftOpen = closed.rightOpen = closed.stripOpen = closed.folderTreeExpanded = false;
    closed.folderOutlineMin = 20;
    LimitContext leftClosed = open;
    leftClosed.leftOpen = false;
    LimitContext rightClosed = open;
    rightClosed.rightOpen = false;
    // A split of 300 cannot hold the information panes, the divider and the tree at their
    // minimums, since 225 + 5 + 85 = 315. The maximum then has to fall back to the minimum, 85.
    LimitContext shortFolder = open;
    shortFolder.folderSplitHeight = 300;

    // In the main rows an open left panel gives the right divider a minimum of 400 + 450 = 850; a
    // closed one adds the recorded 320, giving 1170. A closed right panel pins its divider at 1400
    // - 18 = 1382, and a divider of 5 moves only the maximum, to 1395. For the left divider with
    // the right panel closed, 1200 - 450 - 300 = 450, while 1000 gives 250, which is raised to
    // 303.
    struct Row {
        const char* what;
        SplitView view;
        int divider;
        double p, d;
        const LimitContext* context;
        // For the expanded tree, a proposed 400 leaves a maximum of 400 - 225 = 175. A proposed
        // 100 would go below zero that way, and the expected answer is 100 itself.
        double minimum, maximum;
    } rows[] = {
        {"strip open", SplitView::Thumbnail, 0, 100, 5, &open, 470, -30},
        {"strip open, max", SplitView::Thumbnail, 0, 600, 5, &open, 970, 470},
        {"strip closed", SplitView::Thumbnail, 0, 600, 5, &closed, 795, 600},
        {"right open, left open", SplitView::Main, 1, 400, 18, &open, 850, 130},
        {"right open, left closed", SplitView::Main, 1, 400, 18, &leftClosed, 1170, 130},
        {"right open, max", SplitView::Main, 1, 1200, 18, &open, 1650, 930},
        {"right closed", SplitView::Main, 1, 400, 18, &rightClosed, 1382, 1382},
        {"right closed, thin divider", SplitView::Main, 1, 400, 5, &rightClosed, 1382, 1395},
        {"left open", SplitView::Main, 0, 0, 18, &open, 303, 303},
        {"left open, wide", SplitView::Main, 0, 1000, 18, &open, 1303, 550},
        {"left open, right closed", SplitView::Main, 0, 1200, 18, &rightClosed, 1503, 450},
        {"left open, right closed, narrow", SplitView::Main, 0, 1000, 18, &rightClosed, 1303, 303},
        {"left closed", SplitView::Main, 0, 1000, 18, &leftClosed, 0, 0},
        {"main, no such divider", SplitView::Main, 2, 1000, 18, &open, 0, 0},
        {"tree expanded", SplitView::Folder, 0, 400, 5, &open, 85, 175},
        {"tree expanded, p below the panes' minimum", SplitView::Folder, 0, 100, 5, &open, 85, 100},
        {"tree expanded, split too short", SplitView::Folder, 0, 400, 5, &shortFolder, 85, 85},
        {"tree collapsed", SplitView::Folder, 0, 400, 5, &closed, 20, 20},
        {"other split view", SplitView::Other, 0, 400, 5, &open, 0, 0},
    };
    for (const Row& row : rows) {
        EXPECT_DOUBLE_EQ(constrainMinCoordinate(row.view, row.divider, row.p, row.d, *row.context),
                         row.minimum)
            << row.what;
        EXPECT_DOUBLE_EQ(constrainMaxCoordinate(row.view, row.divider, row.p, row.d, *row.context),
                         row.maximum)
            << row.what;
    }
}

// The panes share what two dividers leave: at 1200 that is 1200 - 36 = 1164, so panels of 303 and
// 270 leave 591 for the centre. If the centre would get less than 450, the open panels pay. Panels
// of 400 and 400 leave 364, which is 86 short, so each gives 43 and ends at 357.
TEST(PaneLayoutResize, MainSplitSharesAShortfall) {
    const double H = 700, d = 18;
    // The old heights of 1 and the centre's old width of 10 differ from every expected value, so a
    // pane passed through unchanged would fail.
    auto panes = [](double left, double right) {
        return std::array<Rect, 3>{Rect{0, 0, left, 1}, Rect{0, 0, 10, 1}, Rect{0, 0, right, 1}};
    };
    // At 1150 the centre is 56 short: the left can give only 17 of its 28 before it reaches 303,
    // so the right gives 39 and ends at 361. At 1100 the right can give only 10, and the left
    // gives the other 106. At 900 the minimums need 1023 of the 864 available; the centre still
    // gets 450 and the panes overflow.
    struct Row {
        const char* what;
        double width, left, right;
        bool leftOpen, rightOpen;
        // A single open panel is treated differently on each side. At 800 the centre is 86 short
        // in both rows, but the right panel drops from 400 straight to 270, while the left gives
        // only 43 and stays at 357.
        double expectLeft, expectCentre, expectRight;
    } rows[] = {
        {"room enough", 1200, 303, 270, true, true, 303, 591, 270},
        {"panels below their minimum are raised", 1200, 200, 100, true, true, 303, 591, 270},
        {"half of the shortfall from each side", 1200, 400, 400, true, true, 357, 450, 357},
        {"the left stops at 303, the right gives the rest", 1150, 320, 400, true, true, 303, 450, 361},
        {"both at their minimum: the panes overflow", 900, 303, 270, true, true, 303, 450, 270},
        {"the right at its minimum takes from the left", 1100, 450, 280, true, true, 344, 450, 270},
        {"left closed: the right drops to 270 at once", 800, 0, 400, false, true, 0, 450, 270},
        {"right closed: the left gives half", 800, 400, 0, true, false, 357, 450, 0},
        {"both closed", 300, 0, 0, false, false, 0, 450, 0},
    };
    for (const Row& row : rows) {
        const auto result =
            resizeMainSplit(row.width, H, d, panes(row.left, row.right), row.leftOpen, row.rightOpen);
        EXPECT_EQ(result[0], (Rect{0, 0, row.expectLeft, H})) << row.what;
        // Positions are rebuilt from the new widths: in the 1200 row the centre starts at 303 + 18
        // = 321 and the right panel at 303 + 591 + 36 = 930.
        EXPECT_EQ(result[1], (Rect{row.expectLeft + d, 0, row.expectCentre, H})) << row.what;
        EXPECT_EQ(result[2], (Rect{row.expectLeft + row.expectCentre + 2 * d, 0, row.expectRight, H}))
            << row.what;
    }
}

TEST(PaneLayoutResize, ThumbnailAndFolderSplits) {
    const double d = 5;
    // Shared by both tables: height and bottom go in, top and expectBottom are the results. The
    // flag means an open strip in the first table and an expanded tree in the second.
    struct Row {
        const char* what;
        double height, bottom;
        bool open;
        double top, expectBottom;
    } strips[] = {
        {"strip raised to 130", 700, 100, true, 565, 130},
        {"strip kept", 700, 200, true, 495, 200},
        {"the preview keeps 370", 450, 130, true, 370, 75},
        {"closed strip", 700, 0, false, 695, 0},
    };
    // The strip is sized first and the preview gets the rest: 700 - 5 - 130 = 565. At 450 that
    // would leave 315, so the preview takes its 370 and the strip is cut to 75, below its own
    // minimum of 130.
    for (const Row& row : strips) {
        const auto result = resizeThumbnailSplit(
            1000, row.height, d, {Rect{0, 0, 900, 10}, Rect{0, 15, 900, row.bottom}}, row.open);
        EXPECT_EQ(result[0], (Rect{0, 0, 1000, row.top})) << row.what;
        EXPECT_EQ(result[1], (Rect{0, row.top + d, 1000, row.expectBottom})) << row.what;
    }
    Row folders[] = {
        {"information panes raised to 225", 500, 100, true, 270, 225},
        {"the tree keeps 85", 300, 250, true, 85, 210},
        {"collapsed tree: 20 high, the rest below", 500, 300, false, 20, 475},
    };
    // At 300 high the lower pane's 250 would leave the tree 45, so the tree is raised to 85 and
    // the lower pane gets 300 - 85 - 5 = 210. A collapsed tree ignores the old lower height: 500 -
    // 20 - 5 = 475.
    for (const Row& row : folders) {
        const auto result = resizeFolderSplit(300, row.height, d,
                                              {Rect{0, 0, 300, 10}, Rect{0, 15, 300, row.bottom}}, row.open);
        EXPECT_EQ(result[0], (Rect{0, 0, 300, row.top})) << row.what;
        EXPECT_EQ(result[1], (Rect{0, row.top + d, 300, row.expectBottom})) << row.what;
    }
}

TEST(PaneLayoutRestore, DividersFromTheLayoutRecord) {
    LayoutFields layout;
    layout.SplitLeftPainPosition = 350;
    layout.SplitRightPainWidth = 300;
    layout.SplitThumbnailHeight = 160;
    layout.SplitFolderPainPosition = 200;
    // The strip and the right panel are recorded as sizes, but moves are positions, so they are
    // subtracted from the far edge: 860 - 160 - 5 = 695 and 1400 - 300 - 18 = 1082. The left and
    // folder values are already positions.
    RestorePlan plan = restoreLayout(layout, 1400, 860, 18);
    EXPECT_TRUE(plan.leftOpen);
    EXPECT_TRUE(plan.rightOpen);
    // Comparing vectors fixes the order as well as the values. Main1 comes before Main0 because
    // the room for the left divider depends on where the centre pane ends.
    EXPECT_EQ(plan.moves, (std::vector<DividerMove>{{Divider::Thumbnail0, 695},
                                                    {Divider::Main1, 1082},
                                                    {Divider::Main0, 350},
                                                    {Divider::Folder0, 200}}));
    // Closed panels go to their edges and keep their sizes; unset values move nothing.
    layout.OpenStateLeftPain = 0;
    layout.OpenStateRightPain = 0;
    layout.SplitThumbnailHeight = 0;
    layout.SplitFolderPainPosition = 0;
    layout.SplitRawInfoPosition = 120;
    plan = restoreLayout(layout, 1400, 860, 18);
    EXPECT_FALSE(plan.leftOpen);
    EXPECT_FALSE(plan.rightOpen);
    EXPECT_EQ(plan.moves, (std::vector<DividerMove>{
                              {Divider::Main0, 0}, {Divider::Main1, 1382}, {Divider::Settings0, 120}}));
}

// The fractions make rounding visible: 299.9 has to become 299, not 300. The starting values 11,
// 22 and 33 match none of the sizes, so they show which fields were left alone.
TEST(PaneLayoutSave, TruncatedSizesOfOpenPanels) {
    LayoutFields layout;
    layout.SplitLeftPainPosition = 11;
    layout.SplitRightPainWidth = 22;
    layout.SplitThumbnailHeight = 33;
    const PaneSizes sizes{351.7, 299.9, 160.4, 200.9, 120.2};
    LayoutFields saved = saveLayout(layout, sizes, true, true, true);
    EXPECT_EQ(saved.SplitLeftPainPosition, 351);
    EXPECT_EQ(saved.SplitRightPainWidth, 299);
    EXPECT_EQ(saved.SplitThumbnailHeight, 160);
    EXPECT_EQ(saved.SplitFolderPainPosition, 200);
    EXPECT_EQ(saved.SplitRawInfoPosition, 120);
    // With all three flags false the panel sizes keep their recorded values, but the folder
    // position is still written, as no flag covers it.
    saved = saveLayout(layout, sizes, false, false, false);
    EXPECT_EQ(saved.SplitLeftPainPosition, 11);
    EXPECT_EQ(saved.SplitRightPainWidth, 22);
    EXPECT_EQ(saved.SplitThumbnailHeight, 33);
    EXPECT_EQ(saved.SplitFolderPainPosition, 200);
    // The left panel was passed as closed, yet the record's open state stays 1: saving writes
    // sizes, and the button functions change the state.
    EXPECT_EQ(saved.OpenStateLeftPain, 1);
}

// A split view reduced to its pane lengths: a divider move passes through the limits the window's
// owner gives, with the proposed range of the two panes beside the divider.
struct SplitLengths {
    SplitView view;
    double d;
    std::vector<double> lengths;

    double start(size_t pane) const {
        double at = 0;
        for (size_t i = 0; i < pane; ++i)
            at += lengths[i] + d;
        return at;
    }
    // Example at width 1200, lengths 303, 591, 270 and divider 18: moving divider 1 to 892 gives
    // first = 321 and end = 1200, limits 321 + 450 = 771 and 1182 - 270 = 912, so 892 stands and
    // the lengths become 571 and 290. When the limits cross, the minimum wins. std::clamp needs
    // first <= end - d, which holds while the two lengths do not sum below zero.
    void move(int divider, double position, const LimitContext& context) {
        const size_t i = static_cast<size_t>(divider);
        const double first = start(i);
        const double end = start(i + 1) + lengths[i + 1];
        const double minimum = constrainMinCoordinate(view, divider, first, d, context);
        const double maximum = constrainMaxCoordinate(view, divider, end - d, d, context);
        // The split view itself keeps the divider between the two panes' outer ends.
        const double at = std::clamp(std::max(minimum, std::min(position, maximum)), first, end - d);
        // first and end were computed before these writes, so the two lengths keep their sum and
        // the other panes do not move.
        lengths[i] = at - first;
        lengths[i + 1] = end - at - d;
    }
};

// A window of the given content size laid out as at a first start, its record restored and at once
// saved again: every divider gives back the value it was restored from.
TEST(PaneLayoutRoundTrip, ASaveAfterARestoreGivesBackTheRecord) {
    struct WindowSize {
        double width, height;
    } sizes[] = {{1200, 600}, {1300, 860}, {1900, 1040}, {2560, 1400}};
    struct Record {
        const char* what;
        LayoutFields fields;
    };
    LayoutFields wide;
    wide.SplitLeftPainPosition = 330;
    wide.SplitRightPainWidth = 290;
    wide.SplitThumbnailHeight = 160;
    wide.SplitFolderPainPosition = 140;
    wide.SplitRawInfoPosition = 210;
    // The closed record keeps the sizes of the wide one. The closed panes no longer have those
    // sizes, so the save has to take them from the record.
    LayoutFields closed = wide;
    closed.OpenStateLeftPain = 0;
    closed.OpenStateRightPain = 0;
    closed.OpenStateThumbnailPain = 0;
    const Record records[] = {{"all open", wide}, {"all closed", closed}};
    const double mainD = 18, thinD = 5, closedStripD = 22;
    // The left column holds the title pane above the folder split; the centre the strip's split.
    const double titleHeight = 25;
    for (const WindowSize size : sizes) {
        for (const Record& record : records) {
            SCOPED_TRACE(std::string(record.what) + " at " + std::to_string(int(size.width)) + "x" +
                         std::to_string(int(size.height)));
            const bool stripOpen = record.fields.OpenStateThumbnailPain == 1;
            // The strip's divider is thicker while the strip is closed, and this thickness enters
            // both the starting lengths and the limits.
            const double stripD = stripOpen ? thinD : closedStripD;
            SplitLengths main{SplitView::Main, mainD, {303, size.width - 303 - 270 - 2 * mainD, 270}};
            SplitLengths thumbnail{SplitView::Thumbnail, stripD, {size.height - 150 - stripD, 150}};
            const double folderHeight = size.height - titleHeight;
            SplitLengths folder{SplitView::Folder, thinD, {folderHeight - 225 - thinD, 225}};
            SplitLengths settings{SplitView::Other, thinD, {310, size.height - 310 - thinD}};

            const RestorePlan plan = restoreLayout(record.fields, size.width, size.height, mainD);
            LimitContext context;
            context.leftOpen = plan.leftOpen;
            context.rightOpen = plan.rightOpen;
            context.stripOpen = stripOpen;
            // The limits work from the recorded sizes, not from the current lengths; the context
            // stays the same through all the moves.
            context.splitLeftPainPosition = static_cast<double>(record.fields.SplitLeftPainPosition);
            context.splitRightPainWidth = static_cast<double>(record.fields.SplitRightPainWidth);
            context.contentFrameHeight = size.height;
            context.windowFrameWidth = size.width;
            context.folderOutlineMin = kFolderTreeMinHeight;
            context.informationOutlineMin = kInformationMinHeight;
            context.folderSplitHeight = folderHeight;
            // The plan's order matters: Main0 changes only the left and centre panes, so a right
            // panel already set by Main1 keeps its width.
            for (const DividerMove& move : plan.moves) {
                switch (move.divider) {
                case Divider::Main0:
                    main.move(0, move.position, context);
                    break;
                case Divider::Main1:
                    main.move(1, move.position, context);
                    break;
                case Divider::Thumbnail0:
                    thumbnail.move(0, move.position, context);
                    break;
                case Divider::Folder0:
                    folder.move(0, move.position, context);
                    break;
                case Divider::Settings0:
                    // Another owner's split view: its divider goes where it is asked to.
                    settings.lengths[1] += settings.lengths[0] - move.position;
                    // The second pane took the difference first, while the old length was still
                    // there: going from 310 to 210 adds 100 to it.
                    settings.lengths[0] = move.position;
                    break;
                }
            }
            // The order has to match PaneSizes: left width, right width, strip height, tree
            // height, raw information position.
            const PaneSizes read{main.lengths[0], main.lengths[2], thumbnail.lengths[1], folder.lengths[0],
                                 settings.lengths[0]};
            const LayoutFields saved =
                saveLayout(record.fields, read, plan.leftOpen, plan.rightOpen, stripOpen);
            EXPECT_EQ(saved.SplitLeftPainPosition, record.fields.SplitLeftPainPosition);
            EXPECT_EQ(saved.SplitRightPainWidth, record.fields.SplitRightPainWidth);
            EXPECT_EQ(saved.SplitThumbnailHeight, record.fields.SplitThumbnailHeight);
            EXPECT_EQ(saved.SplitFolderPainPosition, record.fields.SplitFolderPainPosition);
            EXPECT_EQ(saved.SplitRawInfoPosition, record.fields.SplitRawInfoPosition);
        }
    }
}

// Closing stores the truncated current size and reopening uses the stored one, so the size
// argument of 0 on reopening must have no effect.
TEST(PaneLayoutButtons, CloseAndReopenRestoreTheSize) {
    LayoutFields layout;
    layout.SplitThumbnailHeight = 150;
    ButtonResult left = pushOpenPanelLeft(true, layout, 340.6);
    EXPECT_FALSE(left.open);
    EXPECT_EQ(left.layout.SplitLeftPainPosition, 340);
    EXPECT_EQ(left.layout.OpenStateLeftPain, 0);
    EXPECT_EQ(left.move, (DividerMove{Divider::Main0, 0}));
    left = pushOpenPanelLeft(false, left.layout, 0);
    EXPECT_TRUE(left.open);
    EXPECT_EQ(left.layout.OpenStateLeftPain, 1);
    EXPECT_EQ(left.move, (DividerMove{Divider::Main0, 340}));

    ButtonResult right = pushOpenPanelRight(true, layout, 290, 1400, 18);
    EXPECT_EQ(right.layout.SplitRightPainWidth, 290);
    EXPECT_EQ(right.layout.OpenStateRightPain, 0);
    EXPECT_EQ(right.move, (DividerMove{Divider::Main1, 1382}));
    right = pushOpenPanelRight(false, right.layout, 0, 1400, 18);
    EXPECT_EQ(right.layout.OpenStateRightPain, 1);
    // The stored width is turned back into a position: 1400 - 290 - 18 = 1092.
    EXPECT_EQ(right.move, (DividerMove{Divider::Main1, 1092}));

    ButtonResult strip = pushOpenPanelThumbnail(true, layout, 180, 860);
    EXPECT_EQ(strip.layout.SplitThumbnailHeight, 180);
    EXPECT_EQ(strip.layout.OpenStateThumbnailPain, 0);
    // Closing asks for 0 although the strip lies at the bottom. The closed-strip minimum in the
    // divider table, 800 - 5 = 795, is what carries such a request down to the lower edge.
    EXPECT_EQ(strip.move, (DividerMove{Divider::Thumbnail0, 0}));
    strip = pushOpenPanelThumbnail(false, strip.layout, 0, 860);
    EXPECT_EQ(strip.layout.OpenStateThumbnailPain, 1);
    // The 180 stored on closing replaces the initial 150, and 860 - 180 - 5 = 675.
    EXPECT_EQ(strip.move, (DividerMove{Divider::Thumbnail0, 675}));

    EXPECT_DOUBLE_EQ(thumbnailScrollRatio(300, 1200), 0.25);
    // A zero total has to give 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(thumbnailScrollRatio(0, 0), 0);
    EXPECT_DOUBLE_EQ(thumbnailScrollRatio(50, 0), 0);
}

} // namespace

} // namespace MainWindowPaneLayout_test
