/*
 * Checks the preview's bitmap and path export helpers, then the wheel handling and painting of two
 * small widgets. The export tests work on plain image and path values and use no fixture. The
 * widget tests share one QApplication, created before the first of them and deleted after the
 * last, because Qt widgets cannot exist without it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include "Views/PreviewPain/CImageView.h"
#include "Views/PreviewPain/CustomScrollView.h"
#include "Views/PreviewPain/PreviewBitmapExport.h"
#include "Dispatcher.h"

namespace PreviewSmallViews_test {

namespace {

// QApplication keeps references to argc and argv, so both must outlive it and cannot be locals of
// the setup function.
int g_argc = 1;
char g_name[] = "PreviewSmallViews_test";
char* g_argv[] = {g_name, nullptr};

void SendWheel(QWidget* target) {
    // A delta of -120 is one wheel notch downwards. sendEvent delivers synchronously, so the event
    // can live on the stack and callers can read the scroll bar straight away.
    QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(0, -120), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

} // namespace

// The application lives for the suite only, so it is gone before static destructors run.
class PreviewSmallViewsTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        app_ = new QApplication(g_argc, g_argv);
        // A busy main-thread lock serves the event loop, as in the application.
        InstallQtRunLoopPump();
    }
    static void TearDownTestSuite() {
        delete app_;
        app_ = nullptr;
    }
    static QApplication* app_;
};

QApplication* PreviewSmallViewsTest::app_ = nullptr;

TEST(PreviewBitmapExportTest, BottomRowFirstInBlueGreenRedAlpha) {
    QImage image(2, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 0, 0, 255));
    image.setPixel(1, 0, qRgba(0, 0, 0, 255));
    image.setPixel(0, 1, qRgba(10, 20, 30, 255));
    image.setPixel(1, 1, qRgba(255, 255, 255, 128));
    QByteArray data = bitmapData(image);
    ASSERT_EQ(data.size(), 16);
    auto byte = [&](int i) { return static_cast<uint8_t>(data[i]); };
    // The first four bytes are pixel (0, 1), the left of the bottom row: red 10, green 20, blue 30
    // come out as 30, 20, 10, 255.
    EXPECT_EQ(byte(0), 30);
    EXPECT_EQ(byte(1), 20);
    EXPECT_EQ(byte(2), 10);
    EXPECT_EQ(byte(3), 255);
    // Colour is premultiplied by alpha: white at alpha 128 gives 255 * 128 / 255 = 128 in all four
    // bytes, with 1 allowed for rounding.
    for (int i = 4; i < 8; ++i)
        EXPECT_NEAR(byte(i), 128, 1);
    EXPECT_EQ(byte(8), 0);
    EXPECT_EQ(byte(11), 255);

    EXPECT_EQ(bitmapData(QImage(2, 1, QImage::Format_RGB32)).size(), 8);
    EXPECT_TRUE(bitmapData(QImage()).isNull());
}

TEST(PreviewBitmapExportTest, PathsAreClosedOnce) {
    EXPECT_FALSE(quartzPath(PreviewPath{}).has_value());

    PreviewPath open;
    open.moveTo({0, 0});
    open.lineTo({10, 0});
    open.lineTo({10, 10});
    std::optional<QPainterPath> closed = quartzPath(open);
    ASSERT_TRUE(closed);
    // One move and two lines, plus the added line back to the start, make four elements.
    ASSERT_EQ(closed->elementCount(), 4);
    EXPECT_EQ(QPointF(closed->elementAt(3)), QPointF(0, 0));

    PreviewPath ended;
    ended.appendRect({0, 0, 5, 5});
    std::optional<QPainterPath> once = quartzPath(ended);
    ASSERT_TRUE(once);
    // A rectangle is already closed: one move and four lines. A second closing would add a sixth
    // element.
    EXPECT_EQ(once->elementCount(), 5);

    PreviewPath curve;
    curve.moveTo({0, 0});
    curve.curveTo({1, 2}, {3, 2}, {4, 0});
    std::optional<QPainterPath> bent = quartzPath(curve);
    ASSERT_TRUE(bent);
    EXPECT_EQ(bent->elementAt(1).type, QPainterPath::CurveToElement);
    EXPECT_EQ(QPointF(bent->elementAt(bent->elementCount() - 1)), QPointF(0, 0));
}

TEST_F(PreviewSmallViewsTest, WheelScrollsOnlyOutsideCropMode) {
    CustomScrollView view;
    view.resize(100, 100);
    QWidget* content = new QWidget;
    content->resize(100, 2000);
    view.setWidget(content);
    view.show();
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    // Crop mode is tested first, while the bar is still at 0, so any movement would show.
    view.setIsCropMode(true);
    SendWheel(view.viewport());
    EXPECT_EQ(bar->value(), 0);

    view.setIsCropMode(false);
    SendWheel(view.viewport());
    EXPECT_GT(bar->value(), 0);
}

TEST_F(PreviewSmallViewsTest, ImageViewShowsItsImage) {
    CImageView view;
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    view.setImage(image);
    EXPECT_EQ(view.image(), image);
    // Drawn over the whole view, larger and smaller than the picture.
    for (const QSize size : {QSize(30, 20), QSize(3, 2), QSize(2, 1)}) {
        view.resize(size);
        const QImage shown = view.grab().toImage();
        EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::blue)) << size.width();
        // The far corner comes from the grabbed image, not from size, since a grab may be scaled
        // by the device pixel ratio.
        EXPECT_EQ(shown.pixelColor(shown.width() - 1, shown.height() - 1), QColor(Qt::blue)) << size.width();
    }
}

} // namespace PreviewSmallViews_test
