// A crop from start to end with the test standing in for the main window: the configured ratio's
// frame, a corner drag through the content view's events, a turn there and back, and Return; and
// a picture of the toolbar over the preview in crop mode.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

#include "Common/UIUtility.h"
#include "FileController.h"
#include "ImageController.h"
#include "JpegFixture.h"
#include "PLRFileInfo.h"
#include "PLRImageInfo.h"
#include "PreferenceConfig.h"
#include "RawSettingFakes.h"
#include "Views/PreviewPain/PreviewPainView.h"
#include "Views/PreviewPain/PreviewPainWidget.h"
#include "Views/PreviewPain/PreviewView.h"
#include "Views/PreviewPain/ToolbarView.h"
#include "Views/PreviewPain/ToolbarViewWidget.h"
#include "WidgetTestSupport.h"

namespace PreviewCropFlow_test {

namespace {

using rawsettingtest::ManualTimers;

// Notes the messages in the order they arrive, so the test can check that Return is announced
// before the crop is confirmed.
struct CropFlowMessages : PreviewPainViewDelegate {
    std::vector<std::string> sent;
    PreviewRect confirmed;
    void delegatePreviewPainConfirmCropArea(PreviewPainView*, const PreviewRect& area) override {
        sent.push_back("confirm");
        confirmed = area;
    }
    void delegatePreviewViewPushEnter(PreviewPainView*) override { sent.push_back("enter"); }
};

// The services hold plain pointers to the members of this rig, so it must outlive each view built
// on it; the tests declare it first. Style 1 with 16 and 9 asks for a frame of fixed ratio.
struct CropRig {
    FileController files;
    ImageController images;
    PreferenceConfig config;
    PreviewCoreServices services;
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();

    CropRig() {
        config.CropStyle = 1;
        config.CropRatioWidth = 16;
        config.CropRatioHeight = 9;
        services.files = &files;
        services.images = &images;
        services.config = &config;
        services.timers = timers;
        services.image = [](const std::string& name) { return UIUtility::image(name); };
        auto* info = new PLRFileInfo;
        info->m_fileID = "F0";
        info->m_folder = "/nowhere";
        info->m_fileName = "P0000001.JPG";
        info->m_fileType = PLR_FILE_JPEG;
        files.AddFileInfo(info);
        // Gives back the reference that came with new. The rig does not touch the pointer
        // afterwards and reaches the file by its ID "F0".
        info->Release();
    }
};

PreviewEvent At(QuadPoint p, int clickCount = 1) {
    PreviewEvent event;
    event.locationInWindow = p;
    event.clickCount = clickCount;
    return event;
}

// Compares position and size separately, each within the same absolute tolerance, in the units of
// the rectangles passed in.
bool Near(const PreviewRect& a, const PreviewRect& b, double tolerance) {
    return std::abs(a.x - b.x) < tolerance && std::abs(a.y - b.y) < tolerance &&
           std::abs(a.width - b.width) < tolerance && std::abs(a.height - b.height) < tolerance;
}

TEST(PreviewCropFlow, RatioFrameCornerDragTurnAndReturn) {
    CropRig rig;
    PreviewPainView container(rig.services);
    CropFlowMessages messages;
    container.setDelegate(&messages);
    container.setBounds({0, 0, 400, 300});
    container.setSplitMode(0);
    PreviewView& pane = *container.getPreviewAtIndex(0);
    container.setActivePreviewIndex(0);
    // The image size is given by hand, before crop mode begins, because the first frame is worked
    // out from it.
    pane.geometry().setImage({4000, 3000}, 1.0);
    pane.setCurrentfileID("F0");

    container.setActionMode(kPreviewActionCropInitial);
    // A frame of the full width 4000 is 4000 * 9 / 16 = 2250 high. That leaves 750 of the 3000
    // rows, so it is centred with 375 above and below.
    EXPECT_TRUE(Near(pane.getCropArea(), {0, 375, 4000, 2250}, 1e-6));
    EXPECT_TRUE(pane.hasEventMonitors());

    // The pointer finds the frame's bottom-right corner, presses and pulls it inwards.
    PreviewGeometry& g = pane.geometry();
    // Laid out first, so the frame and the clip origin read next belong to the current layout.
    pane.content().layout();
    const PreviewRect frame = g.convertScreenScaleFrame();
    // Here y grows upwards, so minY is the bottom edge. Subtracting the clip origin turns the
    // point into a place within the visible part.
    const QuadPoint corner = QuadPoint(frame.maxX(), frame.minY()) - g.clipBounds.origin();
    // Two points left of the corner and two above it, so just inside the frame yet near enough to
    // take hold of the corner.
    pane.content().mouseMoved(At(corner + QuadPoint(-2, 2)));
    EXPECT_EQ(pane.content().cropCursorType, kCropCursorBottomRight);
    pane.content().mouseDown(At(corner + QuadPoint(-2, 2)));
    for (double step = 10; step <= 60; step += 10)
        pane.content().mouseDragged(At(corner + QuadPoint(-2 - step, 2 + step)));
    EXPECT_EQ(pane.actionMode(), kPreviewActionCropDrag);
    // Released where the last drag step ended, at (-62, 62) from the corner, so the release itself
    // adds no movement.
    pane.content().mouseUp(At(corner + QuadPoint(-62, 62)));
    EXPECT_EQ(pane.actionMode(), kPreviewActionCropAdjusted);
    const PreviewRect dragged = pane.getCropArea();
    EXPECT_LT(dragged.width, 4000);
    // The pointer moved equally far in both directions, which is not 16:9; the ratio must win over
    // the pointer. The left edge stays at 0 because the opposite corner is the fixed one.
    EXPECT_NEAR(dragged.width / dragged.height, 16.0 / 9.0, 0.01);
    EXPECT_NEAR(dragged.x, 0, 1.0);

    // A turn to 10 degrees keeps the frame inside the turned image; turning back keeps it too.
    container.setRotate(10.0);
    // Setting the angle and announcing the change are two calls; the checks on the geometry come
    // after both.
    container.didChangedRotateValue();
    EXPECT_NEAR(g.dAngle, 10.0, 1e-9);
    EXPECT_TRUE(g.validateCropFrame(g.convertScreenScaleFrame()));
    container.setRotate(0.0);
    container.didChangedRotateValue();
    EXPECT_TRUE(g.validateCropFrame(g.convertScreenScaleFrame()));
    // With the angle back at 0 the area can be compared with the plain image bounds; the small
    // margin only allows for rounding.
    const PreviewRect area = pane.getCropArea();
    EXPECT_GE(area.x, -1e-6);
    EXPECT_GE(area.y, -1e-6);
    EXPECT_LE(area.maxX(), 4000 + 1e-6);
    EXPECT_LE(area.maxY(), 3000 + 1e-6);

    // Return sends the crop area.
    PreviewEvent enter;
    enter.keyCode = 36;
    pane.monitorKeyDown(enter);
    EXPECT_EQ(messages.sent, (std::vector<std::string>{"enter", "confirm"}));
    // Compared exactly: the delegate must get the same area that the pane reports, with no
    // rounding on the way.
    EXPECT_EQ(messages.confirmed, area);
}

TEST(PreviewCropFlowWidget, MouseEventsOfTheWidgetResizeTheFrame) {
    uitest::WidgetApp();
    CropRig rig;
    PreviewPainWidget widget(rig.services);
    widget.resize(400, 300);
    // Sized and shown before the geometry is used, so the panes have their real size when the
    // frame is placed.
    widget.show();
    PreviewPainView& container = widget.container();
    container.setSplitMode(0);
    container.setActivePreviewIndex(0);
    PreviewView& pane = *container.getPreviewAtIndex(0);
    pane.geometry().setImage({4000, 3000}, 1.0);
    pane.setCurrentfileID("F0");
    container.setActionMode(kPreviewActionCropInitial);
    widget.refreshPanes();
    PreviewPaneWidget* paneWidget = widget.paneWidget(0);
    ASSERT_NE(paneWidget, nullptr);
    // Qt delivers the mouse events of a scroll area to its viewport, so the test sends them there
    // too.
    QWidget* viewport = paneWidget->findChild<QScrollArea*>()->viewport();
    PreviewGeometry& g = pane.geometry();
    const PreviewRect frame = g.convertScreenScaleFrame();
    // The frame's bottom-right corner, y turned down for Qt.
    const QPointF corner(frame.maxX() - 2 - g.clipBounds.x,
                         paneWidget->height() - (frame.minY() + 2 - g.clipBounds.y));
    // A move names no button of its own and tells only which ones are held, as Qt does. The
    // release passes no held buttons, since the left one is already up.
    const auto send = [viewport](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        // Sent directly and not posted, so the handler has finished when the next check runs.
        QCoreApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseMove, corner, Qt::NoButton);
    EXPECT_EQ(pane.content().cropCursorType, kCropCursorBottomRight);
    // The cursor is set on the parent of the scroll area, two levels above the viewport. A bitmap
    // shape means one of the custom pictures and not a system arrow.
    EXPECT_EQ(viewport->parentWidget()->parentWidget()->cursor().shape(), Qt::BitmapCursor);
    send(QEvent::MouseButtonPress, corner, Qt::LeftButton);
    for (int step = 10; step <= 60; step += 10)
        send(QEvent::MouseMove, corner + QPointF(-step, -step), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, corner + QPointF(-60, -60), Qt::NoButton);
    EXPECT_EQ(pane.actionMode(), kPreviewActionCropAdjusted);
    const PreviewRect area = pane.getCropArea();
    EXPECT_LT(area.width, 4000 - 100);
    EXPECT_NEAR(area.width / area.height, 16.0 / 9.0, 0.01);
    // Dragged up on screen: the frame's bottom edge rose, its top stayed.
    EXPECT_NEAR(area.y, 375, 1.0);
}

TEST(PreviewCropFlowPicture, ToolbarOverThePreviewInCropMode) {
    uitest::WidgetApp();
    CropRig rig;
    // The toolbar gets timers of its own by pointer; they are declared before it and so outlive
    // it.
    ManualTimers toolbarTimers;
    ToolbarView toolbar({&rig.config, {}, &toolbarTimers});
    QWidget window;
    window.resize(960, 540);
    // The layout hands both widgets to the window, which deletes them. The window is declared
    // after the toolbar and the rig, so the widgets go before what they show.
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new ToolbarViewWidget(toolbar);
    auto* preview = new PreviewPainWidget(rig.services);
    layout->addWidget(bar);
    layout->addWidget(preview, 1);
    toolbar.initializePrpperty();
    bar->setViewColor();
    window.show();

    PreviewPainView& container = preview->container();
    container.setSplitMode(0);
    testsupport::Bytes jpeg = testsupport::EncodeJpeg({.width = 640, .height = 480});
    auto* image = new PLRImageInfo;
    image->SetImageBuffer(jpeg.data(), jpeg.size(), true);
    image->m_width = 640;
    image->m_height = 480;
    rig.images.SetImageInfo(0, image);
    container.setImageDataAtIndex(image, 0, "F0", DecodePreviewPicture(rig.services, image, "F0", 0));
    container.setActionMode(kPreviewActionCropInitial);
    // Nothing connects the toolbar to the preview here, so the mode and the angle are given to
    // each of them separately.
    toolbar.setPreviewActionMode(kPreviewActionCropInitial);
    toolbar.setCropStyle(1);
    toolbar.setRotateValue(0.0);
    container.setRotate(4.0);
    toolbar.setRotateValue(4.0);
    // Both sides are refreshed after the last change, so the grabbed picture shows the 4 degree
    // turn.
    preview->refreshPanes();
    bar->refresh();

    EXPECT_FALSE(bar->control(toolbar.controls().rotateBackgroundView)->isHidden());
    EXPECT_FALSE(bar->control(toolbar.controls().cropRatioWValue)->isHidden());
    EXPECT_TRUE(bar->control(toolbar.controls().cropBtn)->isEnabled());
    const std::string path = uitest::SaveWidgetPicture(window, "toolbar_crop_mode");
    const QImage shot = window.grab().toImage();
    // The mask darkens the image outside the frame: the pane's top band is darker than its centre.
    const QRect paneRect = preview->geometry();
    const QColor centre = shot.pixelColor(paneRect.center());
    // Even unturned, a 16:9 frame 640 wide covers only 360 of the 480 rows, leaving 60 masked
    // above it. This sample is taken from the upper band, in the same column as the centre.
    const QColor masked = shot.pixelColor(paneRect.center().x(), paneRect.top() + 40);
    EXPECT_LT(masked.lightness(), centre.lightness()) << path;
    image->Release();
}

} // namespace

} // namespace PreviewCropFlow_test
