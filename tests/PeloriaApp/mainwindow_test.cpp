// The main window widget offscreen over the real core: it builds, restores its frame and divider
// positions from the layout record and stores them again at close.
#include <gtest/gtest.h>

// Before any Qt header: Qt defines "slots" as a keyword.
#include "MainControllerTestSupport.h"
#include "WindowTestSupport.h"

#include "Controller/CustomSplitView.h"
#include "Controller/MainWindow.h"
#include "Controller/TitlePainView.h"
#include "Dispatcher.h"
#include "FakeDialogService.h"
#include "Views/ThumbnailPain/ThumbnailSelectedPathView.h"
#include "Views/ThumbnailPain/ThumbnailSplitView.h"
#include "WidgetTestSupport.h"

namespace mainwindow_test {

namespace {

using maincontrollertest::ProcessHome;

TEST(MainWindowWidget, BuildsRestoresAndSavesItsLayout) {
    apptest::OffscreenApp();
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
    apptest::RecordingMainWindowDelegate delegate;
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

        // The panel buttons sit on the dividers.
        EXPECT_NEAR(mainSplit->btnOpenPanelLeft()->x(),
                    mainSplit->geometry().x() + mainSplit->sizes().value(0), 1);
        EXPECT_NEAR(mainSplit->btnOpenPanelRight()->x(),
                    mainSplit->geometry().x() + mainSplit->width() - mainSplit->sizes().value(2) -
                        mainSplit->dividerThickness(),
                    1);

        // The panel buttons close a side panel, remembering its size, and open it again at that size.
        for (const int pane : {0, 2}) {
            OpenPanelButton* button =
                pane == 0 ? mainSplit->btnOpenPanelLeft() : mainSplit->btnOpenPanelRight();
            ASSERT_NE(button, nullptr);
            const int open = mainSplit->sizes().value(pane);
            button->click();
            EXPECT_EQ(mainSplit->sizes().value(pane), 0) << pane;
            EXPECT_EQ(pane == 0 ? layout.OpenStateLeftPain.load() : layout.OpenStateRightPain.load(), 0);
            EXPECT_EQ(pane == 0 ? layout.SplitLeftPainPosition.load() : layout.SplitRightPainWidth.load(),
                      open);
            button->click();
            EXPECT_NEAR(mainSplit->sizes().value(pane), open, 1) << pane;
            EXPECT_EQ(pane == 0 ? layout.OpenStateLeftPain.load() : layout.OpenStateRightPain.load(), 1);
        }

        // The strip's button closes it down to a wide divider with the folder path beside the button,
        // remembering its height, and opens it again at that height.
        auto* strip = window.findChild<ThumbnailSplitView*>("ThumbnailSplitView");
        ASSERT_NE(strip, nullptr);
        OpenPanelButton* stripButton = strip->btnOpenPanelThumbnail();
        ASSERT_NE(stripButton, nullptr);
        const int stripOpen = strip->sizes().value(1);
        stripButton->click();
        QCoreApplication::processEvents();
        EXPECT_FALSE(strip->isExpandThumbnailPanel());
        EXPECT_EQ(strip->sizes().value(1), 0);
        EXPECT_DOUBLE_EQ(strip->dividerThickness(), 22);
        EXPECT_EQ(layout.OpenStateThumbnailPain.load(), 0);
        EXPECT_EQ(layout.SplitThumbnailHeight.load(), stripOpen);
        EXPECT_EQ(stripButton->y(), strip->height() - 22);
        EXPECT_FALSE(strip->viewSelectedPath()->isHidden());
        EXPECT_EQ(strip->viewSelectedPath()->folderPath(),
                  core.GetPreferenceController()->m_preferenceConfig->FolderPath.Get());
        uitest::SaveWidgetPicture(window, "mainwindow-strip-closed");
        stripButton->click();
        QCoreApplication::processEvents();
        EXPECT_TRUE(strip->isExpandThumbnailPanel());
        EXPECT_NEAR(strip->sizes().value(1), stripOpen, 6);
        EXPECT_DOUBLE_EQ(strip->dividerThickness(), 5);
        EXPECT_EQ(layout.OpenStateThumbnailPain.load(), 1);
        EXPECT_TRUE(strip->viewSelectedPath()->isHidden());

        // The user moves the left divider; the close stores it with the frame.
        mainSplit->setPosition(560, 0);
        const int left = mainSplit->sizes().value(0);
        window.resize(1300, 850);
        QCoreApplication::processEvents();
        window.closeMainWindow();
        EXPECT_EQ(delegate.closes.load(), 1);
        EXPECT_EQ(layout.WindowSizeWidth.load(), 1300);
        EXPECT_EQ(layout.WindowSizeHeight.load(), 850);
        EXPECT_EQ(layout.SplitLeftPainPosition.load(), mainSplit->sizes().value(0));
        EXPECT_GE(left, 303);
    }
    core.End();
}

} // namespace

} // namespace mainwindow_test
