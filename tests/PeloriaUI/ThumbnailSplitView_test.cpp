// The thumbnail split view with the pane layout's limits: the divider thickness, the button's image
// and tooltip, the path bar beside the button while the strip is closed, and the folder icon's drag.
#include <gtest/gtest.h>

#include "Common/Localizer.h"
#include "Common/UIUtility.h"
#include "Controller/MainWindowPaneLayout.h"
#include "Views/ThumbnailPain/ThumbnailItem.h"
#include "Views/ThumbnailPain/ThumbnailSelectedPathView.h"
#include "Views/ThumbnailPain/ThumbnailSplitView.h"
#include "WidgetTestSupport.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QMimeData>

namespace ThumbnailSplitView_test {

namespace {

// The thumbnail split view's owner with the pane layout's limits.
class StripLayoutDelegate : public CustomSplitViewDelegate {
public:
    // Limit inputs that both callbacks below pass on to PaneLayout. A test changes stripOpen here
    // and then moves the divider, because the limits are worked out from this object during the
    // move.
    PaneLayout::LimitContext context;
    double constrainMinCoordinate(CustomSplitView& view, double p, int divider) override {
        // The minimum depends on the frame height, so it is taken from the view at every query
        // instead of being fixed at set-up. The maximum callback reads the same context but does
        // not refresh the height itself.
        context.contentFrameHeight = view.height();
        return PaneLayout::constrainMinCoordinate(PaneLayout::SplitView::Thumbnail, divider, p,
                                                  view.dividerThickness(), context);
    }
    double constrainMaxCoordinate(CustomSplitView& view, double p, int divider) override {
        return PaneLayout::constrainMaxCoordinate(PaneLayout::SplitView::Thumbnail, divider, p,
                                                  view.dividerThickness(), context);
    }
    // Returning false here and doing nothing in the next method leaves the limits as this
    // delegate's sole contribution to the layout.
    bool resizeSubviews(CustomSplitView&) override { return false; }
    void didResizeSubviews(CustomSplitView&) override {}
};

// Renders the button's icon at 16 by 16 in ARGB32. Named() brings the expected picture to the same
// size and format, since QImage equality fails when sizes or formats differ, even for the same
// drawing.
QImage Icon(const QAbstractButton& button) {
    return button.icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}
QImage Named(const char* name) {
    return UIUtility::image(name).scaled(16, 16).convertToFormat(QImage::Format_ARGB32);
}

class ThumbnailSplitViewTest : public testing::Test {
protected:
    // Qt needs an application object before a widget is constructed, and the fixture holds a
    // QWidget by value, so this has to run ahead of the first fixture object.
    static void SetUpTestSuite() { uitest::WidgetApp(); }
    void SetUp() override {
        window.resize(800, 700);
        split = new ThumbnailSplitView(&window);
        // Two panes give one divider, index 0. The minimum height of 100 and the two grey levels
        // keep the panes apart in layout and in the saved picture.
        for (int level : {60, 30}) {
            auto* pane = new QWidget;
            pane->setMinimumHeight(100);
            UIUtility::setBackGroundColor(pane, UIUtility::grayColor(level));
            split->addWidget(pane);
        }
        split->setGeometry(0, 0, 800, 700);
        split->setDelegate(&delegate);
        button = new OpenPanelButton;
        pathBar = new ThumbnailSelectedPathView;
        // The folder is handed over as a callable, not as text. The path contains a space, so the
        // later comparisons also cover a name that could be split or escaped.
        split->setFolderSource([] { return std::string("/tmp/shots/day one"); });
        split->setFloatingViews(button, pathBar);
        window.show();
        // Showing a window queues layout and show events. They are delivered here so that a test
        // starts from settled geometry.
        QCoreApplication::processEvents();
    }
    QWidget window;
    StripLayoutDelegate delegate;
    ThumbnailSplitView* split = nullptr;
    OpenPanelButton* button = nullptr;
    ThumbnailSelectedPathView* pathBar = nullptr;
};

TEST_F(ThumbnailSplitViewTest, ClosingTheStripWidensTheDividerAndShowsThePathBar) {
    // Both floating views were created without a parent, and setFloatingViews puts them under the
    // window, as siblings of the split view. Their positions are therefore window coordinates,
    // which match the divider's because the split view sits at 0, 0.
    EXPECT_EQ(button->parentWidget(), &window);
    EXPECT_EQ(pathBar->parentWidget(), &window);
    // 500 lies within the limits, so the divider stays where it was asked to go and the button's
    // top follows it.
    split->setPosition(500, 0);
    EXPECT_DOUBLE_EQ(split->dividerThickness(), 5);
    EXPECT_DOUBLE_EQ(split->positionOfDividerAtIndex(0), 500);
    EXPECT_EQ(button->pos(), QPoint(0, 500));
    EXPECT_EQ(button->toolTip(), Localizer::text("ToolTip_Caption_Close"));
    EXPECT_EQ(Icon(*button), Named("panelopen_down"));
    EXPECT_TRUE(pathBar->isHidden());

    // Closed: the limits put the divider at the bottom, 22 high, with the button on it.
    delegate.context.stripOpen = false;
    // Two separate states have to agree: stripOpen feeds the limits, while this flag drives the
    // divider's look. Both are set before setPosition, which asks the limits for the final place.
    split->setIsExpandThumbnailPanel(false);
    // The request for 0 is overruled by the closed limits: 700 high less the 22 thick divider
    // gives 678.
    split->setPosition(0, 0);
    EXPECT_DOUBLE_EQ(split->dividerThickness(), 22);
    EXPECT_DOUBLE_EQ(split->positionOfDividerAtIndex(0), 700 - 22);
    EXPECT_EQ(button->pos(), QPoint(0, 700 - 22));
    EXPECT_EQ(button->toolTip(), Localizer::text("ToolTip_Caption_Open"));
    EXPECT_EQ(Icon(*button), Named("panelopen_up"));
    EXPECT_FALSE(pathBar->isHidden());
    EXPECT_EQ(pathBar->geometry(),
              QRect(button->width() + 4, button->y(), 800 - button->width(), button->height()));
    // The bar and its folder icon keep the raw path, while the text field shows the form made by
    // createDisplayPathString. Code that needs the real folder must not read it from the text.
    EXPECT_EQ(pathBar->folderPath(), "/tmp/shots/day one");
    EXPECT_EQ(pathBar->imgFolderIcon()->folderPath(), "/tmp/shots/day one");
    EXPECT_EQ(pathBar->txtSelectedPath()->text().toStdString(),
              UIUtility::createDisplayPathString("/tmp/shots/day one"));
    uitest::SaveWidgetPicture(window, "thumbnail-split-closed");

    // Opened again: the path bar goes whatever folder is current.
    delegate.context.stripOpen = true;
    split->setIsExpandThumbnailPanel(true);
    // A position other than the first 500 shows that the divider takes the new request and does
    // not return to a remembered place.
    split->setPosition(450, 0);
    EXPECT_DOUBLE_EQ(split->dividerThickness(), 5);
    EXPECT_DOUBLE_EQ(split->positionOfDividerAtIndex(0), 450);
    EXPECT_TRUE(pathBar->isHidden());
    EXPECT_EQ(button->pos(), QPoint(0, 450));
}

// With both panes hidden the divider reports 0. The button is then placed by the explicit update
// call and must land at the top instead of keeping an earlier position.
TEST_F(ThumbnailSplitViewTest, WithEveryPaneCollapsedTheButtonSitsAtTheTop) {
    split->widget(0)->hide();
    split->widget(1)->hide();
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(split->positionOfDividerAtIndex(0), 0);
    split->updateDividerButtonPosition();
    EXPECT_EQ(button->pos(), QPoint(0, 0));
}

TEST(ThumbnailSelectedPathImageViewDrag, CarriesThePathAsTextAndIsRefusedInside) {
    uitest::WidgetApp();
    ThumbnailItem::InstallDropRefusal();
    // The test owns the data. A QDragEnterEvent stores just the pointer, so this object has to
    // outlive the event built further down.
    std::unique_ptr<QMimeData> data(ThumbnailSelectedPathImageView::dragMimeData("/tmp/shots/day one"));
    EXPECT_EQ(data->text(), "/tmp/shots/day one");
    EXPECT_FALSE(data->hasUrls());
    // The marker format travels beside the plain text and identifies the drag as one started by
    // the application. The absence of URLs keeps a receiver from treating it as a file drop.
    EXPECT_TRUE(data->hasFormat(ThumbnailItem::kDragMarker));
    // The 12 by 12 frame ends horizontally at the given point and starts at its height: x is 30 -
    // 12 = 18, y stays 8.
    EXPECT_EQ(ThumbnailSelectedPathImageView::dragFrame(QPoint(30, 8)), QRect(18, 8, 12, 12));
    // A target inside the application that would take any text never sees it.
    struct Target : QWidget {
        bool entered = false;
        // This handler would set the flag and accept the event, so both checks at the end fail if
        // the event gets through to the widget.
        void dragEnterEvent(QDragEnterEvent* event) override {
            entered = true;
            event->acceptProposedAction();
        }
    } target;
    target.setAcceptDrops(true);
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    EXPECT_FALSE(target.entered);
    EXPECT_FALSE(enter.isAccepted());
}

} // namespace

} // namespace ThumbnailSplitView_test
