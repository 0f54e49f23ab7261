/*
 * Drives the left pane's outline, rows and headers, the table, the progress bar, the gradient and
 * the turning image view, and checks what they report and paint. Input goes in as hand-made Qt
 * events sent straight to a widget; what comes out is read from recording delegates, from the
 * widget's state or from pixels of an offscreen grab. The outline tests share a small model whose
 * first item has a child and whose second has none, and setRowView ties a row widget and its cell
 * to a model index. Two tests also save pictures for a person to look at.
 */
#include <gtest/gtest.h>

#include "Common/UIUtility.h"
#include "Controller/CustomProgressIndicator.h"
#include "Controller/CustomTableView.h"
#include "Controller/GradientView.h"
#include "Controller/LeftPainOutlineView.h"
#include "Controller/ListTableRowView.h"
#include "Controller/RotateView.h"
#include "Controller/SettingListHeader.h"
#include "Views/LeftPain/SettingListSeparator.h"
#include "WidgetTestSupport.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>
#include <vector>

namespace WindowFrameViews_test {

namespace {

// No QWidget can be built before the application exists, so it is made ahead of the first test.
class WindowFrameViewsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { uitest::WidgetApp(); }
};

// Renders the widget afresh for each call, so the pixel reflects the latest state, and the widget
// need not be shown. Coordinates count from the top left with y downwards, and match widget
// coordinates at a device pixel ratio of 1.
QColor PixelAt(QWidget& widget, int x, int y) {
    return widget.grab().toImage().pixelColor(x, y);
}

// Compares channel by channel, so 93 accepts 91 to 95 by default. This leaves room for blending
// and rounding; alpha is ignored.
bool Near(const QColor& a, const QColor& b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Presses and releases go into one list, so their order can be checked too. The key code is copied
// because the event lives on SendKey's stack and is gone once the call returns.
struct KeyRecorder : LeftPainOutlineViewDelegate {
    struct Call {
        bool down;
        int key;
    };
    std::vector<Call> calls;
    void delegateLeftPainOutlineViewKeyDown(LeftPainOutlineView&, QKeyEvent* event) override {
        calls.push_back({true, event->key()});
    }
    void delegateLeftPainOutlineViewKeyUp(LeftPainOutlineView&, QKeyEvent* event) override {
        calls.push_back({false, event->key()});
    }
};

// A header with one child, and a second top-level item.
void FillOutline(QStandardItemModel& model) {
    // appendRow hands the items over to the model, which deletes them.
    auto* header = new QStandardItem("histogramPainHeader");
    header->appendRow(new QStandardItem("HistogramPain"));
    model.appendRow(header);
    model.appendRow(new QStandardItem("ImageInformationHeader"));
}

// sendEvent delivers synchronously and directly to the widget, so no keyboard focus is needed and
// the handler has finished when this returns.
void SendKey(QWidget& widget, QEvent::Type type, int key) {
    QKeyEvent event(type, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

TEST_F(WindowFrameViewsTest, OutlineHandsOnlyLeftAndRightArrowsToItsDelegate) {
    QStandardItemModel model;
    FillOutline(model);
    LeftPainOutlineView outline;
    outline.setModel(&model);
    KeyRecorder recorder;
    outline.setDelegateLeftPainOutline(&recorder);
    outline.resize(200, 120);
    outline.show();
    const QModelIndex first = model.index(0, 0);
    // A tree view applies arrow keys to its current item. Without one, Right would have nothing to
    // expand and the check that the item stays closed would prove nothing.
    outline.setCurrentIndex(first);

    // Right would expand the header and Left move or collapse in a plain outline.
    for (int key : {Qt::Key_Right, Qt::Key_Left}) {
        SendKey(outline, QEvent::KeyPress, key);
        SendKey(outline, QEvent::KeyRelease, key);
    }
    // Two keys, each with a press and a release.
    ASSERT_EQ(recorder.calls.size(), 4u);
    EXPECT_TRUE(recorder.calls[0].down);
    EXPECT_EQ(recorder.calls[0].key, Qt::Key_Right);
    EXPECT_FALSE(recorder.calls[1].down);
    EXPECT_EQ(recorder.calls[1].key, Qt::Key_Right);
    EXPECT_EQ(recorder.calls[2].key, Qt::Key_Left);
    EXPECT_FALSE(outline.isExpanded(first));
    EXPECT_EQ(outline.currentIndex(), first);

    // Up and down move through the outline and never reach the delegate.
    SendKey(outline, QEvent::KeyPress, Qt::Key_Down);
    SendKey(outline, QEvent::KeyRelease, Qt::Key_Down);
    // The header is still collapsed, so the next visible row is the second top-level item and not
    // the header's child.
    EXPECT_EQ(outline.currentIndex(), model.index(1, 0));
    SendKey(outline, QEvent::KeyPress, Qt::Key_Up);
    EXPECT_EQ(outline.currentIndex(), first);
    EXPECT_EQ(recorder.calls.size(), 4u);

    // Without a delegate the arrows are still kept from the outline.
    outline.setDelegateLeftPainOutline(nullptr);
    SendKey(outline, QEvent::KeyPress, Qt::Key_Right);
    EXPECT_FALSE(outline.isExpanded(first));
}

TEST_F(WindowFrameViewsTest, RowGreyFollowsTheCellsItHolds) {
    // A separator wins over a header in either order and gives 80; a header alone gives 100, and
    // other content 120.
    struct Row {
        const char* what;
        std::vector<const char*> cells;
        int level;
    } rows[] = {
        {"content", {"plain"}, 120},
        {"header", {"header"}, 100},
        {"separator", {"separator"}, 80},
        {"separator and header", {"separator", "header"}, 80},
        {"header, then separator", {"header", "separator"}, 80},
    };
    for (const Row& row : rows) {
        ListTableRowView view;
        EXPECT_FALSE(view.isSeparator());
        EXPECT_FALSE(view.isHeader());
        // The copy into std::string makes the comparisons below go by text; two const char
        // pointers would be compared by address.
        for (const std::string cell : row.cells) {
            if (cell == "separator")
                view.addSubview(new SettingListSeparator);
            else if (cell == "header")
                view.addSubview(new SettingListHeader);
            else
                view.addSubview(new QLabel("content"));
        }
        // The size leaves the sampled point (118, 18) close to the bottom-right corner, clear of
        // the content.
        view.resize(120, 20);
        EXPECT_EQ(view.fillGrayLevel(), row.level) << row.what;
        // The cells are transparent: the row's own grey shows around the content.
        EXPECT_EQ(PixelAt(view, 118, 18), UIUtility::grayColor(row.level).toRgb()) << row.what;
    }
}

TEST_F(WindowFrameViewsTest, RowRecognisesCellsGivenItAsParent) {
    ListTableRowView row;
    row.resize(100, 20);
    // The cell is attached through its constructor instead of addSubview. Qt announces a new child
    // from the base-class constructor, when its final type cannot be recognised yet, so the row
    // has to identify the header after that moment.
    new SettingListHeader(&row);
    row.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(row.isHeader());
    EXPECT_EQ(row.fillGrayLevel(), 100);
}

// A QIcon holds separate pictures for Off and On. Both sides are brought to the same format
// because images in different formats may compare unequal even when they look alike.
QImage IconImage(const QIcon& icon, QIcon::State state) {
    return icon.pixmap(QSize(16, 16), QIcon::Normal, state).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST_F(WindowFrameViewsTest, DisclosureButtonShowsTheTrianglesAndFollowsTheItem) {
    QStandardItemModel model;
    FillOutline(model);
    LeftPainOutlineView outline;
    outline.setModel(&model);
    outline.resize(200, 120);
    outline.show();
    auto* rowView = new ListTableRowView;
    auto* header = new SettingListHeader;
    header->setHeaderLblStr("Histogram");
    // This one call puts the cell into the row and, as the item has children, gives the row its
    // triangle button. Both are checked below without a call to addSubview.
    outline.setRowView(model.index(0, 0), rowView, header);
    auto* triangle = rowView->findChild<QToolButton*>();
    ASSERT_NE(triangle, nullptr);
    EXPECT_TRUE(rowView->isHeader());
    const QImage closed = UIUtility::image("triangle").convertToFormat(QImage::Format_ARGB32);
    const QImage open = UIUtility::image("triangle-on").convertToFormat(QImage::Format_ARGB32);
    // If the picture failed to load, a null image could match an equally empty icon and the
    // comparison would pass for the wrong reason.
    ASSERT_FALSE(closed.isNull());
    EXPECT_EQ(IconImage(triangle->icon(), QIcon::Off), closed);
    EXPECT_EQ(IconImage(triangle->icon(), QIcon::On), open);

    EXPECT_FALSE(triangle->isChecked());
    // The link works both ways: a click on the button opens the item, and collapsing the item
    // through the outline unchecks the button.
    triangle->click();
    EXPECT_TRUE(outline.isExpanded(model.index(0, 0)));
    EXPECT_TRUE(triangle->isChecked());
    outline.collapse(model.index(0, 0));
    EXPECT_FALSE(triangle->isChecked());
    // A row without children has no triangle.
    auto* plainRow = new ListTableRowView;
    outline.setRowView(model.index(1, 0), plainRow, new QLabel("info"));
    EXPECT_EQ(plainRow->findChild<QToolButton*>(), nullptr);
}

// Notes the names the header passes on, one entry per request.
struct HeaderRecorder : SettingListHeaderDelegate {
    std::vector<QString> items;
    void expandCollapseItem(const QString& headerName) override { items.push_back(headerName); }
};

TEST_F(WindowFrameViewsTest, HeaderClickAsksToOpenOrCloseItsSection) {
    QWidget parent;
    parent.resize(200, 20);
    auto* header = new SettingListHeader(&parent);
    header->resize(200, 20);
    header->setHeaderLblStr("Folder");
    // Title and name differ on purpose of the check: the delegate must receive the name, not the
    // text on the label.
    header->setHeaderName("FolderSelectPainHeader");
    HeaderRecorder recorder;
    header->setDelegate(&recorder);
    parent.show();
    EXPECT_EQ(header->headerTitleLabel()->text(), "Folder");
    EXPECT_EQ(header->headerTitleLabel()->textInteractionFlags(), Qt::NoTextInteraction);

    // On the title too: the label lets the click through to the header.
    const QPoint onTitle = header->headerTitleLabel()->geometry().center();
    // The position is in the header's own coordinates, and the press alone triggers the request;
    // no release is sent.
    QMouseEvent press(QEvent::MouseButtonPress, onTitle, header->mapToGlobal(onTitle), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The event below goes straight to the header and skips Qt's search for the widget under the
    // mouse. This check covers that step: no child is found at the title, so a real click there
    // would reach the header as well.
    EXPECT_EQ(header->childAt(onTitle), nullptr);
    QApplication::sendEvent(header, &press);
    EXPECT_TRUE(press.isAccepted());
    ASSERT_EQ(recorder.items.size(), 1u);
    EXPECT_EQ(recorder.items[0], "FolderSelectPainHeader");
}

TEST_F(WindowFrameViewsTest, TableDropsItsSelectionWhenTheFocusLeaves) {
    QStandardItemModel model(3, 2);
    CustomTableView table;
    table.setModel(&model);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::SingleSelection);
    // Each reason is paired with whether row 1 stays selected after the focus goes out for it.
    struct Row {
        Qt::FocusReason reason;
        bool keepsSelection;
    } rows[] = {
        {Qt::MouseFocusReason, false},
        {Qt::TabFocusReason, false},
        {Qt::OtherFocusReason, false},
        // A row's menu opening, or the window losing activation, is no loss of the table's focus.
        {Qt::PopupFocusReason, true},
        {Qt::ActiveWindowFocusReason, true},
    };
    for (const Row& row : rows) {
        // Selected anew in each round, because the round before may have cleared it.
        table.selectRow(1);
        EXPECT_EQ(table.selectedRow(), 1);
        // Gaining focus must leave the selection alone. Sending both events by hand lets the test
        // choose the reason, which real focus changes would set themselves.
        QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
        QApplication::sendEvent(&table, &in);
        EXPECT_EQ(table.selectedRow(), 1);
        QFocusEvent out(QEvent::FocusOut, row.reason);
        QApplication::sendEvent(&table, &out);
        // selectedRow() gives -1 when no row is selected.
        EXPECT_EQ(table.selectedRow(), row.keepsSelection ? 1 : -1) << row.reason;
    }
}

TEST_F(WindowFrameViewsTest, ProgressBarIsTheValueShareOfTheTrack) {
    const QRectF bounds(0, 0, 204, 20);
    // The track is inset by 2 at the left and right and by 4 at the top and bottom, so a 204 wide
    // widget has a track of 200 and one percent is 2 units.
    const QRectF track = CustomProgressIndicator::trackRect(bounds);
    EXPECT_EQ(track, QRectF(2, 4, 200, 12));
    CustomProgressIndicator bar;
    // The width is the track's width times value / maximum, with the fraction cut off: 33.3 of 100
    // would be 66.6 but 66 is expected. A maximum of 0 must give width 0 instead of a division by
    // zero.
    struct Row {
        double value, maximum, width;
    } rows[] = {
        {0, 100, 0},     {50, 100, 100},  {33.3, 100, 66},
        {100, 100, 200}, {150, 100, 300}, // no clamping: past the track's end
        {5, 0, 0},                        // no maximum: no bar
    };
    for (const Row& row : rows) {
        bar.setMaxValue(row.maximum);
        bar.setDoubleValue(row.value);
        const QRectF drawn = bar.barRect(bounds);
        EXPECT_DOUBLE_EQ(drawn.width(), row.width) << row.value << "/" << row.maximum;
        EXPECT_EQ(drawn.topLeft(), track.topLeft());
    }
    // The minimum does not move the bar's start.
    bar.setMaxValue(100);
    // A bar measured from the minimum would be empty at value 50. The expected 100 is still 50 /
    // 100 of 200.
    bar.setMinValue(50);
    bar.setDoubleValue(50);
    EXPECT_DOUBLE_EQ(bar.barRect(bounds).width(), 100);
}

TEST_F(WindowFrameViewsTest, ProgressBarPaintsTrackAndBar) {
    CustomProgressIndicator bar;
    bar.resize(204, 20);
    bar.setDoubleValue(0);
    EXPECT_TRUE(Near(PixelAt(bar, 20, 10), QColor(93, 93, 93)));
    // No maximum is set, so this relies on the widget's default. With a maximum of 100 the bar
    // covers x 2 to 102, so x 20 is on the bar and x 180 on the bare track. Row 10 is the middle
    // of the track's height.
    bar.setDoubleValue(50);
    EXPECT_TRUE(Near(PixelAt(bar, 20, 10), QColor(17, 108, 214)));
    EXPECT_TRUE(Near(PixelAt(bar, 180, 10), QColor(93, 93, 93)));
}

TEST_F(WindowFrameViewsTest, GradientRunsFromBlackOnTheLeftToWhiteOnTheRight) {
    GradientView view;
    // With 256 columns the grey rises by about one level per pixel, so column 128 should be close
    // to level 128.
    view.resize(256, 10);
    const QImage image = view.grab().toImage();
    EXPECT_LE(image.pixelColor(0, 5).red(), 2);
    EXPECT_GE(image.pixelColor(255, 5).red(), 253);
    EXPECT_NEAR(image.pixelColor(128, 5).red(), 128, 3);
    // Top and bottom of a column match, so the gradient runs sideways only.
    EXPECT_EQ(image.pixelColor(128, 0), image.pixelColor(128, 9));
}

// A 40 × 20 image: red top half, green bottom half.
QImage TwoBandImage() {
    // Two colours split top from bottom, so a flip or a turn of the image can be read from single
    // pixels.
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::green);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixelColor(x, y, QColor(255, 0, 0));
    return image;
}

// The layer works with y upwards while the view paints with y downwards, and layerTransform maps
// from the first to the second. The anchor (0.5, 0.5) of 80 × 40 is the point (40, 20). The
// layer's origin is its bottom-left corner: 40 left of and 20 below the position, at (60, 100)
// with y up, which is row 200 - 100 = 100.
TEST_F(WindowFrameViewsTest, RotateViewPlacesTheLayerAboutItsAnchor) {
    RotateView view;
    view.resize(200, 200);
    TurnedLayer layer;
    layer.bounds = {80, 40};
    layer.anchorPoint = {0.5, 0.5};
    layer.position = {100, 120};
    view.setLayer(layer);
    // The anchor lands on the position (y up: 120 from the bottom is row 80 from the top).
    EXPECT_EQ(view.layerTransform().map(QPointF(40, 20)), QPointF(100, 80));
    EXPECT_EQ(view.layerTransform().map(QPointF(0, 0)), QPointF(60, 100));

    // A quarter turn counter-clockwise takes the layer's right end up.
    layer.rotation = std::numbers::pi / 2;
    view.setLayer(layer);
    // The right end lies 40 to the right of the anchor. After the turn it lies 40 above it, at y
    // 160 from the bottom, which is row 40. The tolerance is needed because the sine and cosine of
    // a quarter turn are not exact in floating point.
    const QPointF rightEnd = view.layerTransform().map(QPointF(80, 20));
    EXPECT_NEAR(rightEnd.x(), 100, 1e-9);
    EXPECT_NEAR(rightEnd.y(), 40, 1e-9);
    // The same turn the layer model gives its corners (bottom-right of the bounds here).
    const QuadVertices corners = layer.corners();
    const QPointF bottomRight = view.layerTransform().map(QPointF(80, 0));
    EXPECT_NEAR(bottomRight.x(), corners[2].real(), 1e-9);
    EXPECT_NEAR(bottomRight.y(), 200 - corners[2].imag(), 1e-9);
}

TEST_F(WindowFrameViewsTest, RotateViewDrawsTheTurnedImageAndItsMarkers) {
    QWidget parent;
    parent.resize(200, 200);
    UIUtility::setBlackBackgroundColor(&parent);
    auto* view = new RotateView(&parent);
    view->resize(200, 200);
    view->setImage(TwoBandImage());
    TurnedLayer layer;
    layer.bounds = {80, 40};
    layer.anchorPoint = {0.5, 0.5};
    layer.position = {100, 100};
    view->setLayer(layer);
    // The 40 × 20 image is stretched over the whole of the layer's bounds.
    EXPECT_EQ(view->imageRect(), QRectF(0, 0, 80, 40));

    // The layer covers x 60 to 140 and rows 80 to 120, red above row 100 and green from there on.
    // The side samples at x 70 keep away from the marker in the middle. Row 100 belongs to the
    // green half, so red at (100, 100) must come from the marker. The parent is grabbed so that
    // its black background is in the picture too.
    QImage image = parent.grab().toImage();
    EXPECT_TRUE(Near(image.pixelColor(70, 85), QColor(255, 0, 0))) << "red top half stays on top";
    EXPECT_TRUE(Near(image.pixelColor(70, 115), QColor(0, 255, 0)));
    EXPECT_TRUE(Near(image.pixelColor(100, 100), QColor(255, 0, 0))) << "anchor marker";

    // A quarter turn counter-clockwise: the image's top now faces left.
    layer.rotation = std::numbers::pi / 2;
    view->setLayer(layer);
    image = parent.grab().toImage();
    EXPECT_TRUE(Near(image.pixelColor(88, 70), QColor(255, 0, 0)));
    EXPECT_TRUE(Near(image.pixelColor(112, 70), QColor(0, 255, 0)));
    // The position marker is drawn at the position's value in the layer's own coordinates,
    // (100, 100) from the layer's corner, which the turn takes off the image.
    const QPointF blue = view->layerTransform().map(QPointF(100, 100));
    // The point is 60 right of and 80 above the anchor before the turn, so 80 left of and 60 above
    // it afterwards. That is (20, 40) in the view, outside the image's x 80 to 120.
    EXPECT_TRUE(Near(image.pixelColor(blue.toPoint()), QColor(0, 0, 255)));
    uitest::SaveWidgetPicture(parent, "rotate-view");
}

// Puts the pane together from its real parts for a picture. Apart from the check that the file
// could be saved, it makes no assertions, so a change in looks has to be judged by eye.
TEST_F(WindowFrameViewsTest, LeftPaneListPicture) {
    QWidget window;
    window.resize(260, 200);
    UIUtility::setGray110BackgroundColor(&window);
    auto* layout = new QVBoxLayout(&window);
    QStandardItemModel model;
    FillOutline(model);
    model.appendRow(new QStandardItem("separator"));
    // The size hints set the row heights: 20 for headers, 40 for content and 6 for the separator.
    model.item(0)->setSizeHint(QSize(240, 20));
    model.item(0)->child(0)->setSizeHint(QSize(240, 40));
    model.item(1)->setSizeHint(QSize(240, 20));
    model.item(2)->setSizeHint(QSize(240, 6));
    auto* outline = new LeftPainOutlineView;
    outline->setModel(&model);
    layout->addWidget(outline);
    const auto header = [](const QString& title) {
        auto* cell = new SettingListHeader;
        cell->setHeaderLblStr(title);
        return cell;
    };
    outline->setRowView(model.index(0, 0), new ListTableRowView, header("Histogram"));
    // Opens the header so that its child row, filled in next, is visible in the picture.
    outline->setExpanded(model.index(0, 0), true);
    outline->setRowView(model.index(0, 0, model.index(0, 0)), new ListTableRowView, new QLabel("content"));
    outline->setRowView(model.index(1, 0), new ListTableRowView, header("Image information"));
    outline->setRowView(model.index(2, 0), new ListTableRowView, new SettingListSeparator);
    auto* bar = new CustomProgressIndicator;
    bar->setDoubleValue(40);
    layout->addWidget(bar);
    auto* gradient = new GradientView;
    gradient->setFixedHeight(20);
    layout->addWidget(gradient);
    window.show();
    // Lets pending layout and paint events run before the window is grabbed.
    QCoreApplication::processEvents();
    uitest::SaveWidgetPicture(window, "left-pane-list");
}

} // namespace

} // namespace WindowFrameViews_test
