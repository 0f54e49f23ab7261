// The preview container on screen over the real core: the simulated camera develops two generated
// ORW files into image slots 0 and 1, split mode 3 shows both side by side with their area numbers,
// the active bar and the file names, and mode 1 then shows one image twice as before and after.
// Under xvfb-run the application runs on an X server; otherwise on the offscreen platform.
#include <gtest/gtest.h>

// Before any Qt header: Qt defines "slots" as a keyword.
#include "MainControllerTestSupport.h"
#include "WindowTestSupport.h"

#include <QDir>

#include <cstdlib>
#include <string>

#include "Common/Localizer.h"
#include "Platform/Platform.h"
#include "Dispatcher.h"
#include "ImageController.h"
#include "PLRImageInfo.h"
#include "RawGen.h"
#include "Views/PreviewPain/PreviewCoreServices.h"
#include "Views/PreviewPain/PreviewPainWidget.h"
#include "Views/PreviewPain/PreviewView.h"

namespace previewsplit_test {

namespace {

using maincontrollertest::ControllerTest;

QApplication& ScreenApp() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || std::string(platform) != "xcb" || std::getenv("DISPLAY") == nullptr)
        return apptest::OffscreenApp();
    static int argc = 1;
    static char name[] = "PeloriaApp_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    // A busy main-thread lock serves the event loop, as in the application.
    static const bool pumped = (InstallQtRunLoopPump(), true);
    (void)pumped;
    return app;
}

class PreviewSplitScreenshot : public ControllerTest {
protected:
    void SetUp() override {
        ScreenApp();
        // The texts and pictures come from the build's resources, not from the core's test folder.
        const char* resources = std::getenv("PELORIA_RESOURCES");
        const std::string kept = resources != nullptr ? resources : "";
        unsetenv("PELORIA_RESOURCES");
        built = Platform::ResourcesFolder();
        static const bool texts = Localizer::Install();
        if (resources != nullptr)
            setenv("PELORIA_RESOURCES", kept.c_str(), 1);
        EXPECT_TRUE(texts);
        ControllerTest::SetUp();
        std::error_code ec;
        std::filesystem::copy(
            std::filesystem::path(built) / "images",
            std::filesystem::path(Platform::ResourcesFolder()) / "images",
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing, ec);
    }
    // The camera's development of the file in the slot; its decode for the comparison.
    QImage Develop(const std::string& fileID, int32_t slot) {
        bool sizeChanged = false;
        EXPECT_EQ(controller.PreviewImage(fileID, slot, 0, &sizeChanged, false), 0) << fileID;
        PLRImageInfo* image = controller.GetImageController()->GetSlotImage(slot);
        if (image == nullptr)
            return {};
        QImage decoded =
            QImage::fromData(image->GetImageBuffer(), static_cast<int>(image->GetImageBufferSize()));
        image->Release();
        return decoded;
    }
    void Show(PreviewPainView& container, int32_t slot, const std::string& fileID) {
        PLRImageInfo* image = controller.GetImageController()->GetSlotImage(slot);
        ASSERT_NE(image, nullptr);
        container.setImageDataAtIndex(image, slot, fileID,
                                      DecodePreviewPicture(container.services(), image, fileID, slot));
        image->Release();
    }

    QtDispatcher dispatcher{2};
    std::string built;
};

// A point inside a patch of the image (not the exact centre, which lies on a patch edge) shows the
// decoded image's colour there.
void ExpectShows(const QImage& shot, PreviewPaneWidget& paneWidget, const QImage& decoded) {
    const PreviewGeometry& g = paneWidget.pane().geometry();
    const QRect image = FlippedRect(g.imageViewFrame, g.documentFrame.height).translated(paneWidget.pos());
    constexpr double kAt = 0.42;
    const QColor shown = shot.pixelColor(image.x() + static_cast<int>(kAt * image.width()),
                                         image.y() + static_cast<int>(kAt * image.height()));
    const QColor expected =
        decoded.pixelColor(static_cast<int>(kAt * decoded.width()), static_cast<int>(kAt * decoded.height()));
    EXPECT_NEAR(shown.red(), expected.red(), 24);
    EXPECT_NEAR(shown.green(), expected.green(), 24);
    EXPECT_NEAR(shown.blue(), expected.blue(), 24);
}

TEST_F(PreviewSplitScreenshot, TwoDevelopedFilesThenBeforeAndAfter) {
    Connect();
    rawgen::OrwRecipe second = Convertible();
    second.shooting.makerShorts[0x1438] = 18;
    const std::string a = AddRaw("P2000001.ORW");
    const std::string b = AddRaw("P2000002.ORW", second);
    const QImage developedA = Develop(a, 0);
    const QImage developedB = Develop(b, 1);
    ASSERT_FALSE(developedA.isNull());
    ASSERT_FALSE(developedB.isNull());

    PreviewCoreServices services = PreviewCoreServicesOf(controller, &dispatcher);
    PreviewPainWidget widget(services);
    widget.resize(800, 400);
    PreviewPainView& container = widget.container();
    container.setSplitMode(3);
    container.setActivePreviewIndex(0);
    Show(container, 0, a);
    Show(container, 1, b);
    widget.refreshPanes();
    QCoreApplication::processEvents();

    const QImage split = widget.grab().toImage();
    const char* buildDir = std::getenv("PELORIA_BUILD_DIR");
    const QString folder = QString::fromUtf8(buildDir != nullptr ? buildDir : ".") + "/screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(split.save(folder + "/preview_split_developed.png"));
    const QImage* developed[] = {&developedA, &developedB};
    const std::string files[] = {"P2000001.ORW", "P2000002.ORW"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        PreviewView* pane = container.getPreviewAtIndex(i);
        ASSERT_NE(pane, nullptr);
        ExpectShows(split, *widget.paneWidget(i), *developed[i]);
        EXPECT_FALSE(pane->overlays().areaNumberHidden);
        EXPECT_EQ(pane->overlays().areaNumberImageName, "PREVIEW_AREA" + std::to_string(i + 1));
        EXPECT_FALSE(pane->overlays().areaNumberImage.isNull());
        EXPECT_EQ(pane->overlays().fileName, files[i]);
        EXPECT_EQ(pane->overlays().activeBarHidden, i != 0);
    }

    container.setSplitMode(1);
    widget.refreshPanes();
    QCoreApplication::processEvents();
    const QImage beforeAfter = widget.grab().toImage();
    EXPECT_TRUE(beforeAfter.save(folder + "/preview_before_after.png"));
    PreviewView* before = container.getPreviewAtIndex(0);
    PreviewView* after = container.getPreviewAtIndex(1);
    EXPECT_EQ(before->currentfileID(), after->currentfileID());
    EXPECT_FALSE(before->overlays().beforeMarkHidden);
    EXPECT_FALSE(after->overlays().afterMarkHidden);
    EXPECT_EQ(Localizer::text("PREVIEW_MARK_BEFORE"), "Before");
    const QImage& shownImage = before->shownImage();
    ExpectShows(beforeAfter, *widget.paneWidget(0), shownImage);
    ExpectShows(beforeAfter, *widget.paneWidget(1), shownImage);
}

} // namespace

} // namespace previewsplit_test
