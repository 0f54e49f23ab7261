// Crop mode in the main window offscreen over the real core: a frame drawn with the pointer keeps
// its image area through a zoom from the magnification pop-up, the 90-degree command turns a free
// frame with the image, and the crop-size tooltip follows the pointer over the preview.
#include <gtest/gtest.h>

// Before any Qt header: Qt defines "slots" as a keyword.
#include "MainControllerTestSupport.h"
#include "WindowControllerTest.h"
#include "WindowTestSupport.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include "Common/Localizer.h"
#include "Controller/MainWindow.h"
#include "Controller/MainWindowCrop.h"
#include "Controller/MainWindowPreview.h"
#include "Controller/MainWindowToolbar.h"
#include "Dispatcher.h"
#include "FakeDialogService.h"
#include "JpegFixture.h"
#include "Views/PreviewPain/PreviewPainWidget.h"
#include "Views/PreviewPain/PreviewView.h"
#include "Views/PreviewPain/ToolbarViewWidget.h"

namespace mainwindowcropframe_test {

namespace {

using maincontrollertest::ControllerTest;

// Each test starts with a 600 x 400 JPEG shown in the first pane and crop mode already on, so the
// bodies only draw, zoom, turn or type. SetUp stops at its first failed ASSERT, which may leave
// the window unmade or crop mode off.
class MainWindowCropFrameTest : public apptest::WindowControllerTest {
protected:
    void SetUp() override {
        WindowControllerTest::SetUp();
        const testsupport::Bytes bytes = testsupport::EncodeJpeg({.width = 600, .height = 400});
        // The string is built from the byte range, not from a C string, so zero bytes inside the
        // JPEG do not cut it short.
        rcnvtest::WriteText(images.path / "P1.JPG", std::string(bytes.begin(), bytes.end()));
        fileID = Register("P1.JPG");
        delegate.status.setProcessingStatus(ProcessingStatusIdle);
        window = std::make_unique<MainWindow>(delegate, dispatcher, dialogs);
        window->showWindow();
        pane = window->previewPainWidget()->container().getPreviewAtIndex(0);
        ASSERT_NE(pane, nullptr);
        auto* commands = dynamic_cast<MainWindowPreviewCommands*>(&window->controller().previewCommands());
        ASSERT_NE(commands, nullptr);
        // The picture has to be in the pane before crop mode is switched on, because the tests
        // read the crop area in this image's pixels.
        ASSERT_TRUE(apptest::SelectAndShow(window->controller(), *commands, *pane, fileID));
        window->controller().crop().didChangePreviewPainCropMode();
        ASSERT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusCropMode);
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // The window is null when SetUp failed before making it. Otherwise it is hidden first, and
        // background work is settled while the window still exists; only then is it destroyed.
        if (window) {
            window->hide();
            apptest::SettleBackground(dispatcher);
            window.reset();
        }
        ControllerTest::TearDown();
    }

    // The widget point over an image pixel (top-left origin) at the pane's current zoom.
    QPoint WidgetPointOfPixel(QWidget*& target, double px, double py) const {
        // The geometry has y growing upwards and the widget has it growing downwards, so y is
        // flipped twice: from the image's top edge, then from the pane's height. With a frame of
        // 300 x 200 at the origin, no scroll and a pane 200 high, the scale is 0.5 and pixel (150,
        // 100) gives x = 75, yUp = 200 - 50 = 150, and a widget y of 200 - 150 = 50.
        const PreviewGeometry& g = pane->geometry();
        const PreviewRect frame = g.rotateView->frame;
        const double s = frame.width / g.imageSize.width;
        const double x = frame.x + px * s - g.clipBounds.x;
        const double yUp = frame.y + frame.height - py * s - g.clipBounds.y;
        QWidget* paneWidget = window->previewPainWidget()->paneWidget(0);
        const QPoint local(static_cast<int>(std::lround(x)),
                           static_cast<int>(std::lround(paneWidget->height() - yUp)));
        // The pixel must lie over a visible child of the pane, since childAt gives null elsewhere.
        // The point returned is in that child's own coordinates, so it goes only with this target.
        target = paneWidget->childAt(local);
        return target->mapFrom(paneWidget, local);
    }

    void DrawFrame(double x0, double y0, double x1, double y1) {
        QWidget* from = nullptr;
        QWidget* to = nullptr;
        const QPoint start = WidgetPointOfPixel(from, x0, y0);
        const QPoint end = WidgetPointOfPixel(to, x1, y1);
        // Every event of the drag goes to one widget, so both ends must be points in the same
        // coordinates.
        ASSERT_EQ(from, to);
        const auto send = [from](QEvent::Type type, QPoint at, Qt::MouseButton button,
                                 Qt::MouseButtons held) {
            // In Qt a move names no button of its own but lists the held ones, and a release names
            // its button but no longer lists it as held.
            QMouseEvent event(type, QPointF(at), QPointF(from->mapToGlobal(at)), button, held,
                              Qt::NoModifier);
            QApplication::sendEvent(from, &event);
        };
        send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        // Multiplying before dividing makes the eighth move land exactly on the end point, where
        // the release follows.
        for (int i = 1; i <= 8; ++i)
            send(QEvent::MouseMove, start + (end - start) * i / 8, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
        QCoreApplication::processEvents();
    }

    std::string fileID;
    // Members are destroyed in reverse order, so the dispatcher, the dialogs and the delegate
    // outlive the window made with them.
    QtDispatcher dispatcher{2};
    uitest::FakeDialogService dialogs;
    apptest::RecordingMainWindowDelegate delegate;
    std::unique_ptr<MainWindow> window;
    PreviewView* pane = nullptr;
};

TEST_F(MainWindowCropFrameTest, ZoomFromThePopUpKeepsTheDrawnAreaForTheConfirmation) {
    DrawFrame(150, 100, 450, 300);
    const PreviewRect drawn = pane->getCropArea();
    // The frame asked for is 300 x 200, but its ends are rounded to whole widget pixels, so the
    // limits are loose. The later checks compare with the area really drawn.
    ASSERT_GT(drawn.width, 250);
    ASSERT_GT(drawn.height, 150);

    QComboBox* magnification = nullptr;
    // The pop-up is recognised by its number of items, one for each zoom step.
    for (QComboBox* box : window->findChildren<QComboBox*>())
        if (box->count() == kZoomStepCount)
            magnification = box;
    ASSERT_NE(magnification, nullptr);
    for (int step : {4, 3}) {
        // Setting the index from code does not emit activated, which Qt keeps for a choice by the
        // user, so the signal is emitted by hand.
        magnification->setCurrentIndex(step);
        emit magnification->activated(step);
        QCoreApplication::processEvents();
        // Without this check the area would also seem kept if the zoom had never changed.
        ASSERT_EQ(pane->currentScaleValue(), step);
        EXPECT_NEAR(pane->getCropArea().x, drawn.x, 1e-6) << step;
        EXPECT_NEAR(pane->getCropArea().y, drawn.y, 1e-6) << step;
        EXPECT_NEAR(pane->getCropArea().width, drawn.width, 1e-6) << step;
        EXPECT_NEAR(pane->getCropArea().height, drawn.height, 1e-6) << step;
    }

    // The small frame's warning goes on with OK.
    dialogs.answers.push_back({DialogResultOK, {}});
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(window->previewPainWidget()->paneWidget(0), &press);
    // The warning is recorded in the same list, so the confirmation is found by its kind and not
    // by its position.
    const auto isConfirmation = [](const DialogRequest& r) { return r.kind == "CropConfirmWindowController"; };
    // The confirmation follows the warning through the main queue: on a busy core it takes a while.
    apptest::PumpUntil([&] { return std::any_of(dialogs.ran.begin(), dialogs.ran.end(), isConfirmation); });
    const auto confirm = std::find_if(dialogs.ran.begin(), dialogs.ran.end(), isConfirmation);
    std::string ran;
    for (const DialogRequest& request : dialogs.ran)
        ran += request.kind + " ";
    ASSERT_NE(confirm, dialogs.ran.end()) << "dialogs run: " << ran;
    EXPECT_NEAR(std::stod(confirm->values.at("cropX")), drawn.x, 1e-6);
    EXPECT_NEAR(std::stod(confirm->values.at("cropY")), drawn.y, 1e-6);
    // The size is expected as whole pixels, rounded to the nearest: a drawn width of 299.6 must
    // arrive as 300. The origin above keeps its fraction.
    EXPECT_EQ(std::stoll(confirm->values.at("cropWidth")), std::llround(drawn.width));
    EXPECT_EQ(std::stoll(confirm->values.at("cropHeight")), std::llround(drawn.height));
}

TEST_F(MainWindowCropFrameTest, NinetyDegreeCommandTurnsAFreeFrameWithTheImage) {
    // Entered on a free ratio the frame is the whole image.
    ASSERT_EQ(pane->actionMode(), kPreviewActionCropInitial);
    ASSERT_NEAR(pane->getCropArea().width, 600, 1e-6);
    window->controller().crop().onRotate90();
    QCoreApplication::processEvents();
    // A quarter turn makes the 600 x 400 image 400 x 600, and the frame that covered it all must
    // still do so, from the origin.
    const PreviewRect turned = pane->getCropArea();
    EXPECT_NEAR(turned.x, 0, 1e-6);
    EXPECT_NEAR(turned.y, 0, 1e-6);
    EXPECT_NEAR(turned.width, 400, 1e-6);
    EXPECT_NEAR(turned.height, 600, 1e-6);
}

TEST_F(MainWindowCropFrameTest, CropTooltipFollowsThePointerAndClosesWhenItLeavesThePreview) {
    MainWindowCrop& crop = window->controller().crop();
    EXPECT_FALSE(crop.isCropAreaTooltipVisible());
    QWidget* target = nullptr;
    const QPoint at = WidgetPointOfPixel(target, 300, 200);
    // No button is held, so this is a hover over the middle of the image and not the start of a
    // frame.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    EXPECT_TRUE(crop.isCropAreaTooltipVisible());
    QEvent leave(QEvent::Leave);
    // The leave goes to the whole preview widget, not to the child that got the move. sendEvent
    // returns after delivery, so the tooltip can be checked at once.
    QApplication::sendEvent(window->previewPainWidget(), &leave);
    EXPECT_FALSE(crop.isCropAreaTooltipVisible());
}

// Return typed into the straighten angle field turns the image by the typed angle and asks nothing:
// crop mode goes on. Return typed into the preview then asks to save the crop.
TEST_F(MainWindowCropFrameTest, ReturnInTheAngleFieldTurnsTheImageAndAsksNothing) {
    MainWindowToolbar& toolbar = window->toolbar();
    auto* field =
        qobject_cast<QLineEdit*>(toolbar.widget()->control(toolbar.toolbar().controls().AngleValueTxt));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isEnabled());
    QTest::mouseClick(field, Qt::LeftButton);
    // With the old text selected, the typed digit replaces it instead of being added to it.
    field->selectAll();
    QTest::keyClicks(field, "5");
    QTest::keyClick(field, Qt::Key_Return);
    // Background work and queued events are run out first, so that a dialog asked for late would
    // still be in the list checked below.
    apptest::SettleBackground(dispatcher);
    QCoreApplication::processEvents();
    const auto asked = [&] {
        std::string ran;
        // Each kind ends with a space, so comparing the whole string checks the kinds, their order
        // and their number together.
        for (const DialogRequest& request : dialogs.ran)
            ran += request.kind + " ";
        return ran;
    };
    EXPECT_EQ(asked(), "");
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusCropMode);
    EXPECT_NEAR(toolbar.toolbar().angleSliderValue(), 5.0, 1e-9);

    // Cancel answers the confirmation that the next Return brings up.
    dialogs.answers.push_back({DialogResultCancel, {}});
    // Another press than the field's: events made by the program carry no time of their own.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    press.setTimestamp(1);
    QApplication::sendEvent(window->previewPainWidget()->paneWidget(0), &press);
    apptest::PumpUntil([&] { return !dialogs.ran.empty(); });
    // The exact text means that one dialog ran, with no small-frame warning before it, unlike the
    // drawn frame in the zoom test.
    EXPECT_EQ(asked(), "CropConfirmWindowController ");
}

} // namespace

} // namespace mainwindowcropframe_test
