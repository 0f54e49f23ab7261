// Crop mode on an X server: the main window shows a JPEG in crop mode, the crop-size tooltip
// floats beside the pointer, and the screen is pictured into the build tree. Skipped offscreen;
// run it with
//   PELORIA_BUILD_DIR=<build> QT_QPA_PLATFORM=xcb xvfb-run -a PeloriaApp_tests
//       --gtest_filter='MainWindowCropScreen.*'
// (not registered with CTest: the in-process main window does not yet tear down cleanly on xcb).
#include <gtest/gtest.h>

// Before any Qt header: Qt defines "slots" as a keyword.
#include "MainControllerTestSupport.h"
#include "WindowTestSupport.h"

#include <QColor>
#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QInputDevice>
#include <QPixmap>
#include <QScreen>

#include <cstdlib>
#include <set>

#include "Common/Localizer.h"
#include "Controller/MainWindow.h"
#include "Controller/MainWindowCrop.h"
#include "Dialogs/QtDialogService.h"
#include "Dispatcher.h"
#include "JpegFixture.h"
#include "Views/PreviewPain/PreviewPainWidget.h"
#include "Views/PreviewPain/PreviewView.h"
#include "XvfbAppSupport.h"

namespace mainwindowcropscreen_test {

namespace {

namespace fs = std::filesystem;

bool OnXServer() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform != nullptr && std::string(platform) == "xcb" && std::getenv("DISPLAY") != nullptr;
}

QApplication& XApp() {
    QApplication& app = apptest::OffscreenApp();
    static const bool localised = Localizer::Install();
    (void)localised;
    return app;
}

void Pump(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class MainWindowCropScreen : public maincontrollertest::ControllerTest {
protected:
    // Before a fixture's test folders take the place of the resources folder.
    static void SetUpTestSuite() {
        if (OnXServer())
            XApp();
    }
    void SetUp() override {
        if (!OnXServer())
            GTEST_SKIP() << "needs an X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
        XApp();
        ControllerTest::SetUp();
    }
};

TEST_F(MainWindowCropScreen, CropModeWithAFrameAndTheSizeTooltip) {
    const testsupport::Bytes bytes = testsupport::EncodeJpeg({.width = 640, .height = 480});
    rcnvtest::WriteText(images.path / "P1.jpg", std::string(bytes.begin(), bytes.end()));
    const std::string fileID = Register("P1.jpg");
    QtDispatcher dispatcher{2};
    QtDialogService dialogs;
    apptest::RecordingMainWindowDelegate delegate;
    delegate.status.setProcessingStatus(ProcessingStatusIdle);
    MainWindow window(delegate, dispatcher, dialogs);
    window.showWindow();
    PreviewView* pane = window.previewPainWidget()->container().getPreviewAtIndex(0);
    ASSERT_NE(pane, nullptr);
    auto* commands = dynamic_cast<MainWindowPreviewCommands*>(&window.controller().previewCommands());
    ASSERT_NE(commands, nullptr);
    ASSERT_TRUE(apptest::SelectAndShow(window.controller(), *commands, *pane, fileID));

    MainWindowCrop& crop = window.controller().crop();
    crop.didChangePreviewPainCropMode();
    ASSERT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusCropMode);
    pane->geometry().setCropPath({100, 80, 400, 300}, false);
    pane->setActionMode(kActionModeCropFrame);
    if (pane->contentView != nullptr)
        pane->contentView->update();
    const QRect preview = window.previewPainWidget()->rect();
    QCursor::setPos(window.previewPainWidget()->mapToGlobal(preview.center()));
    crop.updateCropArea(400, 300);
    EXPECT_TRUE(crop.isCropAreaTooltipVisible());
    Pump(500);

    const QImage picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    ASSERT_FALSE(picture.isNull());
    const char* build = std::getenv("PELORIA_BUILD_DIR");
    const fs::path folder = fs::path(build != nullptr ? build : ".") / "screenshots";
    fs::create_directories(folder);
    EXPECT_TRUE(picture.save(QString::fromStdString((folder / "crop-mode.png").string())));
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height() && colours.size() < 3; y += 5)
        for (int x = 0; x < picture.width() && colours.size() < 3; x += 5)
            colours.insert(picture.pixel(x, y));
    EXPECT_GE(colours.size(), 3u) << "the screen is blank";
    // The tooltip's texts right of and below the pointer.
    const QPoint pointer = QCursor::pos();
    EXPECT_GT(xvfbapp::BrightPixels(picture, QRect(pointer + QPoint(12, 12), QSize(160, 80))), 20)
        << "no tooltip text beside the pointer";

    crop.didChangePreviewPainCropMode();
    EXPECT_FALSE(crop.isCropAreaTooltipVisible());
    window.hide();
    Pump(300);
}

} // namespace

} // namespace mainwindowcropscreen_test
