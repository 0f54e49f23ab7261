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

    // Quick selections: the last one is what stays.
    commands->delegateThumbnailPainActiveThumbnail(nullptr, second);
    commands->delegateThumbnailPainActiveThumbnail(nullptr, first);
    commands->delegateThumbnailPainActiveThumbnail(nullptr, second);
    ASSERT_TRUE(WaitForShown(*pane, second));
    EXPECT_EQ(pane->shownImage().size(), QSize(240, 320));
    dispatcher.WaitForBackground(5000);
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->currentfileID(), second);

    // No selection clears the pane.
    commands->delegateThumbnailPainActiveThumbnail(nullptr, "");
    EXPECT_FALSE(pane->isShowEnableImage());
    EXPECT_TRUE(pane->shownImage().isNull());

    // After the list was built again the pane follows the thumbnail pane's selection.
    window.controller().thumbnailPainView().setSelectedFileIDList({first, second});
    commands->updatePreviewImage();
    ASSERT_TRUE(WaitForShown(*pane, first));
    EXPECT_EQ(pane->shownImage().size(), QSize(320, 240));
}

TEST_F(MainWindowPreviewTest, ConnectedCameraDevelopsTheOrw) {
    Connect();
    const std::string raw = AddRaw("P1000003.ORW");
    const long sendsBefore = camera->CallCount("CAMKIT_SendRAWFromPC");
    MainWindow window(delegate, dispatcher, dialogs);
    window.showWindow();
    PreviewView* pane = window.previewPainWidget()->container().getPreviewAtIndex(0);
    ASSERT_NE(pane, nullptr);
    auto* commands = dynamic_cast<MainWindowPreviewCommands*>(&window.controller().previewCommands());
    ASSERT_NE(commands, nullptr);

    commands->delegateThumbnailPainActiveThumbnail(nullptr, raw);
    ASSERT_TRUE(WaitForShown(*pane, raw));
    EXPECT_EQ(camera->CallCount("CAMKIT_SendRAWFromPC"), sendsBefore + 1);
    EXPECT_FALSE(pane->shownImage().isNull());
    PLRImageInfo* slot = controller.GetImageController()->GetSlotImage(0);
    ASSERT_NE(slot, nullptr);
    // A development by the camera, not the file's embedded preview.
    EXPECT_EQ(slot->m_embeddedPreview, 0);
    slot->Release();
}

} // namespace
