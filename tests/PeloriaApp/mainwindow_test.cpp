// The main window widget offscreen over the real core: it builds, restores its frame and divider
// positions from the layout record and stores them again at close.
#include <gtest/gtest.h>

// Before any Qt header: Qt defines "slots" as a keyword.
#include "MainControllerTestSupport.h"

#include <QApplication>

#include "Controller/CustomSplitView.h"
#include "Controller/MainWindow.h"
#include "Controller/ProcessingStatus.h"
#include "Controller/TitlePainView.h"
#include "Dispatcher.h"
#include "FakeDialogService.h"

namespace {

using maincontrollertest::ProcessHome;

// An offscreen screen of a desktop's size: the panes' minimum widths need more than the default.
QApplication& App() {
    static rcnvtest::TempDir config;
    static const std::string file = (config.path / "screens.json").string();
    rcnvtest::WriteText(file, R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920,)"
                              R"( "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + file.c_str());
    static int argc = 1;
    static char name[] = "PeloriaApp_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

class RecordingDelegate : public mainWindowDelegate {
public:
    int closes = 0;
    ProcessingStatus status;
    void closeMainWindow() override { ++closes; }
    ProcessingStatus& processingStatus() override { return status; }
    void updateMenuState() override {}
    void setMenuRecentFolderHistory() override {}
};

TEST(MainWindowWidget, BuildsRestoresAndSavesItsLayout) {
    App();
    ProcessHome::Get();
    rcnvtest::LibraryFolder library;
    library.AddCamera();
    library.AddCapabilities();
    MainController& core = MainController::GetInstance();
    ASSERT_EQ(core.Init(), 0);
    PreferenceLayout& layout = *core.GetPreferenceController()->m_preferenceLayout;
    layout.WindowPositionX.store(40);
    layout.WindowPositionY.store(40);
    layout.WindowSizeWidth.store(1400);
    layout.WindowSizeHeight.store(900);
    layout.WindowZoomed.store(false);
    layout.WindowMaximized.store(false);
    layout.SplitLeftPainPosition.store(520);
    layout.SplitRightPainWidth.store(300);
    layout.SplitThumbnailHeight.store(200);

    InlineDispatcher dispatcher;
    uitest::FakeDialogService dialogs;
    RecordingDelegate delegate;
    {
        MainWindow window(delegate, dispatcher, dialogs);
        window.showWindow();
        QCoreApplication::processEvents();
        EXPECT_EQ(window.frame().width, 1400);
        EXPECT_EQ(window.frame().height, 900);
        auto* mainSplit = window.findChild<MainSplitView*>("MainSplitView");
        auto* thumbnailSplit = window.findChild<CustomSplitView*>("ThumbnailSplitView");
        ASSERT_NE(mainSplit, nullptr);
        ASSERT_NE(thumbnailSplit, nullptr);
        EXPECT_NEAR(mainSplit->sizes().value(0), 520, 1);
        EXPECT_NEAR(mainSplit->sizes().value(2), 300, 1);
        EXPECT_NEAR(thumbnailSplit->sizes().value(1), 200, 6);
        EXPECT_NE(window.titlePainView(), nullptr);

        // The user moves the left divider; the close stores it with the frame.
        mainSplit->setPosition(560, 0);
        const int left = mainSplit->sizes().value(0);
        window.resize(1300, 850);
        QCoreApplication::processEvents();
        window.closeMainWindow();
        EXPECT_EQ(delegate.closes, 1);
        EXPECT_EQ(layout.WindowSizeWidth.load(), 1300);
        EXPECT_EQ(layout.WindowSizeHeight.load(), 850);
        EXPECT_EQ(layout.SplitLeftPainPosition.load(), mainSplit->sizes().value(0));
        EXPECT_GE(left, 303);
    }
    core.End();
}

} // namespace
