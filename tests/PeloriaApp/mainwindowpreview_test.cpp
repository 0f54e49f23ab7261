// The main window's preview pane offscreen over the real core: the active thumbnail's image is
// loaded off the main thread and reaches the pane, the camera develops an ORW while it is connected,
// and only the newest of quick selections is shown.
#include <gtest/gtest.h>

// Before any Qt header: Qt defines "slots" as a keyword.
#include "MainControllerTestSupport.h"
#include "WindowTestSupport.h"

#include <QElapsedTimer>

#include "Controller/MainWindow.h"
#include "Controller/MainWindowPreview.h"
#include "Dispatcher.h"
#include "FakeDialogService.h"
#include "ImageController.h"
#include "JpegFixture.h"
#include "PLRImageInfo.h"
#include "RawGen.h"
#include "Views/LeftPain/HIstogramPain/HIstogramPainView.h"
#include "Views/LeftPain/ImageInformationpain/ImageInformationpain.h"
#include "Views/LeftPain/LeftPainOutlineWidgets.h"
#include "Views/PreviewPain/PreviewPainWidget.h"
#include "Views/PreviewPain/PreviewView.h"

namespace {

using maincontrollertest::ControllerTest;

class MainWindowPreviewTest : public ControllerTest {
protected:
    void SetUp() override {
        apptest::OffscreenApp();
        ControllerTest::SetUp();
    }

    std::string AddJpeg(const std::string& name, int width, int height) {
        const testsupport::Bytes bytes = testsupport::EncodeJpeg({.width = width, .height = height});
        rcnvtest::WriteText(images.path / name, std::string(bytes.begin(), bytes.end()));
        return Register(name);
    }

    // Pumps the main thread until the pane shows the file's image.
    static bool WaitForShown(PreviewView& pane, const std::string& fileID) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (pane.currentfileID() == fileID && pane.isShowEnableImage())
                return true;
        }
        return false;
    }

    QtDispatcher dispatcher{2};
    uitest::FakeDialogService dialogs;
    apptest::RecordingMainWindowDelegate delegate;
};

TEST_F(MainWindowPreviewTest, ActiveThumbnailsImageReachesThePane) {
    const std::string first = AddJpeg("P1000001.JPG", 320, 240);
    const std::string second = AddJpeg("P1000002.JPG", 240, 320);
    MainWindow window(delegate, dispatcher, dialogs);
    window.showWindow();
    PreviewPainWidget* widget = window.previewPainWidget();
    ASSERT_NE(widget, nullptr);
    ASSERT_EQ(widget->container().splitMode(), 0);
    PreviewView* pane = widget->container().getPreviewAtIndex(0);
    ASSERT_NE(pane, nullptr);
    auto* commands = dynamic_cast<MainWindowPreviewCommands*>(&window.controller().previewCommands());
    ASSERT_NE(commands, nullptr);

    commands->delegateThumbnailPainActiveThumbnail(nullptr, first);
    ASSERT_TRUE(WaitForShown(*pane, first));
    EXPECT_EQ(pane->shownImage().size(), QSize(320, 240));
    EXPECT_EQ(controller.GetSentFileID(), first);
    // The histogram and the information pane follow the shown image.
    PhotoInfoOutLineView& info = window.photoInfoOutLineView()->list();
    ASSERT_TRUE(info.histogramPainView() && info.imageInformationPain());
    QElapsedTimer panes;
    panes.start();
    while ((info.histogramPainView()->histogramView().imageWidth != 320 ||
            info.imageInformationPain()->tableValueList().empty()) &&
           panes.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(info.histogramPainView()->histogramView().imageWidth, 320);
    EXPECT_EQ(info.histogramPainView()->histogramView().imageHeight, 240);
    EXPECT_FALSE(info.imageInformationPain()->tableValueList().empty());

    // Quick selections: the last one is what stays.
    commands->delegateThumbnailPainActiveThumbnail(nullptr, second);
    commands->delegateThumbnailPainActiveThumbnail(nullptr, first);
    commands->delegateThumbnailPainActiveThumbnail(nullptr, second);
    ASSERT_TRUE(WaitForShown(*pane, second));
    EXPECT_EQ(pane->shownImage().size(), QSize(240, 320));
    dispatcher.WaitForBackground(5000);
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->currentfileID(), second);

    // An unreadable HEIF is shown as unsupported, not as an error.
    rcnvtest::WriteText(images.path / "broken.HEIC", std::string(200, '\0'));
    const std::string heif = Register("broken.HEIC");
    commands->delegateThumbnailPainActiveThumbnail(nullptr, heif);
    QElapsedTimer timer;
    timer.start();
    while (pane->overlays().unsupportWarningHidden && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(pane->overlays().unsupportWarningHidden);
    EXPECT_EQ(pane->currentfileID(), heif);
    EXPECT_TRUE(pane->shownImage().isNull());

    // No selection clears the pane.
    commands->delegateThumbnailPainActiveThumbnail(nullptr, "");
    EXPECT_FALSE(pane->isShowEnableImage());
    EXPECT_TRUE(pane->shownImage().isNull());

    // After the list was built again the pane follows the thumbnail pane's selection.
    window.controller().thumbnailPainView().setSelectedFileIDList({first, second});
    commands->updatePreviewImage();
    ASSERT_TRUE(WaitForShown(*pane, first));
    EXPECT_EQ(pane->shownImage().size(), QSize(320, 240));
    EXPECT_TRUE(pane->overlays().unsupportWarningHidden);
}

TEST_F(MainWindowPreviewTest, ConnectedCameraDevelopsTheOrw) {
    Connect();
    const std::string raw = AddRaw("P1000003.ORW");
    const long sendsBefore = camera->CallCount("CAMKIT_SendRAWFromPC");
    controller.GetImageController()->SetImageInfo(0, nullptr);
    MainWindow window(delegate, dispatcher, dialogs);
    window.showWindow();
    PreviewView* pane = window.previewPainWidget()->container().getPreviewAtIndex(0);
    ASSERT_NE(pane, nullptr);
    auto* commands = dynamic_cast<MainWindowPreviewCommands*>(&window.controller().previewCommands());
    ASSERT_NE(commands, nullptr);

    commands->delegateThumbnailPainActiveThumbnail(nullptr, raw);
    // The embedded JPEG comes first, then the camera's development takes the slot and the pane.
    const rawgen::Bytes embedded = rawgen::PreviewJpeg(Convertible());
    const QSize embeddedSize = QImage::fromData(embedded.data(), static_cast<int>(embedded.size())).size();
    ASSERT_FALSE(embeddedSize.isEmpty());
    QElapsedTimer timer;
    timer.start();
    QSize developedSize;
    while (developedSize.isEmpty() && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (PLRImageInfo* slot = controller.GetImageController()->GetSlotImage(0)) {
            const QSize size =
                QImage::fromData(slot->GetImageBuffer(), static_cast<int>(slot->GetImageBufferSize())).size();
            if (!size.isEmpty() && size != embeddedSize)
                developedSize = size;
            slot->Release();
        }
    }
    ASSERT_FALSE(developedSize.isEmpty());
    // The display follows once the core has finished the development call.
    while (pane->shownImage().size() != developedSize && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(pane->currentfileID(), raw);
    EXPECT_EQ(camera->CallCount("CAMKIT_SendRAWFromPC"), sendsBefore + 1);
    EXPECT_EQ(pane->shownImage().size(), developedSize);
}

} // namespace
