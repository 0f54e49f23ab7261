/*
 * Checks a three-pane split view at two levels: a table test of the free function that turns pane
 * frames into a divider position, and widget tests of the main split view under a delegate. The
 * delegate passes limits and resizing on to PaneLayout, so the widget tests cover the view and the
 * layout rules together. On a resize the delegate reads the chosen frames from the view, has new
 * widths computed and writes them back as pane lengths. The fixture sets up the application object
 * before a widget is made.
 */
#include <gtest/gtest.h>

#include "Controller/CustomSplitView.h"
#include "Common/Localizer.h"
#include "Common/UIUtility.h"
#include "Controller/MainWindowPaneLayout.h"
#include "WidgetTestSupport.h"

#include <QCoreApplication>

namespace CustomSplitView_test {

namespace {

TEST(SplitViewDividerPosition, CollapsedPanesGiveTheEdgeOfAnOpenOneBefore) {
    // The panes leave gaps of 18: 0 to 300, 318 to 918 and 936 to 1206. Divider 0 therefore sits
    // at 300 and divider 1 at 918, the far edge of the pane before it.
    const QRectF first(0, 0, 300, 500), second(318, 0, 600, 500), third(936, 0, 270, 500);
    struct Row {
        const char* what;
        bool collapsed[3];
        int index;
        bool vertical;
        double position;
    } rows[] = {
        {"negative index", {false, false, false}, -1, true, 0},
        {"divider 0", {false, false, false}, 0, true, 300},
        {"divider 1", {false, false, false}, 1, true, 918},
        {"divider 1, pane 1 collapsed", {false, true, false}, 1, true, 300},
        {"divider 1, panes 0 and 1 collapsed", {true, true, false}, 1, true, 0},
        {"divider 0, pane 0 collapsed", {true, false, false}, 0, true, 0},
        {"horizontal dividers use the bottom", {false, false, false}, 0, false, 500},
    };
    for (const Row& row : rows) {
        // A collapsed pane keeps its open frame here, so only the flag tells it apart. With pane 1
        // collapsed, divider 1 falls back to pane 0's edge at 300; with both collapsed no open
        // pane is left before it and the answer is 0.
        const std::vector<SplitPaneFrame> panes{
            {first, row.collapsed[0]}, {second, row.collapsed[1]}, {third, row.collapsed[2]}};
        EXPECT_DOUBLE_EQ(positionOfDividerAtIndex(panes, row.index, row.vertical), row.position) << row.what;
    }
}

// The main split view's owner with the pane layout's limits and resize rule.
class MainLayoutDelegate : public CustomSplitViewDelegate {
public:
    PaneLayout::LimitContext context;
    double constrainMinCoordinate(CustomSplitView& view, double p, int divider) override {
        // Only this call refreshes the stored width; the maximum limit and the resize work from
        // the same context as it stands.
        context.windowFrameWidth = view.width();
        return PaneLayout::constrainMinCoordinate(PaneLayout::SplitView::Main, divider, p,
                                                  view.dividerThickness(), context);
    }
    double constrainMaxCoordinate(CustomSplitView& view, double p, int divider) override {
        return PaneLayout::constrainMaxCoordinate(PaneLayout::SplitView::Main, divider, p,
                                                  view.dividerThickness(), context);
    }
    bool resizeSubviews(CustomSplitView& view) override {
        std::array<PaneLayout::Rect, 3> panes;
        // Starts from the chosen widths, not the squeezed ones on screen. Otherwise a panel
        // narrowed by a small window could not grow back to its old width.
        const auto frames = view.chosenPaneFrames();
        for (size_t i = 0; i < 3; ++i)
            panes[i] = {frames[i].frame.x(), frames[i].frame.y(), frames[i].frame.width(),
                        frames[i].frame.height()};
        const auto laid = PaneLayout::resizeMainSplit(view.width(), view.height(), view.dividerThickness(),
                                                      panes, context.leftOpen, context.rightOpen);
        // Only the widths go back, as the panes lie side by side.
        view.setPaneLengths({laid[0].width, laid[1].width, laid[2].width});
        return true;
    }
    void didResizeSubviews(CustomSplitView&) override { ++resized; }
    int resized = 0;
};

class MainSplitViewTest : public testing::Test {
protected:
    // Qt needs an application object before the first QWidget is constructed; this runs once,
    // ahead of the fixture's tests.
    static void SetUpTestSuite() { uitest::WidgetApp(); }
};

TEST_F(MainSplitViewTest, ButtonsFollowTheDividersAndTheOpenState) {
    QWidget window;
    window.resize(1200, 500);
    auto* split = new MainSplitView(&window);
    for (int level : {60, 90, 45}) {
        auto* pane = new QWidget;
        UIUtility::setBackGroundColor(pane, UIUtility::grayColor(level));
        split->addWidget(pane);
    }
    split->setGeometry(0, 0, 1200, 500);
    MainLayoutDelegate delegate;
    split->setDelegate(&delegate);
    auto* left = new OpenPanelButton;
    auto* right = new OpenPanelButton;
    // The buttons are made without a parent and end up as children of the window, not of the split
    // view. Their coordinates are the window's, which match divider positions because the split
    // view starts at 0, 0.
    split->setOpenPanelButtons(left, right);
    EXPECT_EQ(left->parentWidget(), &window);
    EXPECT_DOUBLE_EQ(split->dividerThickness(), 18);
    window.show();
    QCoreApplication::processEvents();

    split->setPosition(350, 0);
    // Leaves the right panel 300 wide: 1200 less 300 and the divider's 18 is 882.
    split->setPosition(1200 - 300 - 18, 1);
    EXPECT_DOUBLE_EQ(split->positionOfDividerAtIndex(0), 350);
    EXPECT_DOUBLE_EQ(split->positionOfDividerAtIndex(1), 882);
    EXPECT_EQ(left->x(), 350);
    EXPECT_EQ(right->x(), 882);
    EXPECT_EQ(left->y(), 500 - left->height());
    // A divider pushed below the left panel's minimum stops at 303.
    split->setPosition(100, 0);
    EXPECT_DOUBLE_EQ(split->positionOfDividerAtIndex(0), 303);
    EXPECT_GT(delegate.resized, 0);

    EXPECT_EQ(left->toolTip(), Localizer::text("ToolTip_Caption_Close"));
    split->setIsExpandLeftPanel(false);
    EXPECT_FALSE(split->isExpandLeftPanel());
    EXPECT_EQ(left->toolTip(), Localizer::text("ToolTip_Caption_Open"));
    // Both pictures are brought to one size and pixel format, since the images are compared pixel
    // by pixel.
    EXPECT_EQ(left->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
              UIUtility::image("panelopen_right").scaled(16, 16).convertToFormat(QImage::Format_ARGB32));
    split->setIsExpandRightPanel(false);
    EXPECT_EQ(right->toolTip(), Localizer::text("ToolTip_Caption_Open"));
    split->setIsExpandLeftPanel(true);
    split->setIsExpandRightPanel(true);

    uitest::SaveWidgetPicture(window, "main-split-view");
}

TEST_F(MainSplitViewTest, ShrinkingTheWindowKeepsTheCentreAt450) {
    QWidget window;
    auto* split = new MainSplitView(&window);
    for (int i = 0; i < 3; ++i)
        split->addWidget(new QWidget);
    split->setGeometry(0, 0, 1400, 400);
    window.resize(1400, 400);
    window.show();
    QCoreApplication::processEvents();
    MainLayoutDelegate delegate;
    split->setDelegate(&delegate);
    // The lengths fill the view exactly: 400 + 564 + 400 and two dividers of 18 make 1400.
    split->setPaneLengths({400, 564, 400});
    split->resize(1200, 400);
    const auto frames = split->paneFrames();
    // At 1200 the panes share 1164. Taking the whole loss from the centre would leave it 364, so
    // it stops at 450 and the panels split the other 714 into 357 each.
    EXPECT_DOUBLE_EQ(frames[1].frame.width(), 450);
    EXPECT_DOUBLE_EQ(frames[0].frame.width(), 357);
    EXPECT_DOUBLE_EQ(frames[2].frame.width(), 357);

    // Grown back, the panels get the widths chosen for them; a divider moved meanwhile is a new choice.
    split->resize(1400, 400);
    EXPECT_EQ(split->sizes(), (QList<int>{400, 564, 400}));
    split->resize(1200, 400);
    split->setPosition(320, 0);
    const QList<int> chosen = split->sizes();
    // A second shrink and growth must return to the widths set by the moved divider, not to 400,
    // 564 and 400.
    split->resize(1100, 400);
    split->resize(1200, 400);
    EXPECT_EQ(split->sizes(), chosen);
}

} // namespace

} // namespace CustomSplitView_test
