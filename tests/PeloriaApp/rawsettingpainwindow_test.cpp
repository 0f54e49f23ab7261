// The development settings panel in the main window over the real core: it sits right of the
// preview column with the profile pane above the settings table, and the window goes cleanly while
// the panel's jobs are still queued.
#include <gtest/gtest.h>

// Before any Qt header: Qt defines "slots" as a keyword.
#include "MainControllerTestSupport.h"
#include "WindowTestSupport.h"

#include "Controller/CustomSplitView.h"
#include "Controller/MainWindow.h"
#include "Dispatcher.h"
#include "FakeDialogService.h"
#include "Views/RawSettingPain/RawProfileViewWidget.h"
#include "Views/RawSettingPain/RawSettingViewWidget.h"

namespace {

using maincontrollertest::ProcessHome;

TEST(MainWindowRawSettingPain, SitsInTheRightPaneAndGoesWithItsJobsQueued) {
    apptest::OffscreenApp();
    ProcessHome::Get();
    rcnvtest::LibraryFolder library;
    library.AddCamera();
    library.AddCapabilities();
    MainController& core = MainController::GetInstance();
    ASSERT_EQ(core.Init(), 0);

    QtDispatcher dispatcher;
    uitest::FakeDialogService dialogs;
    apptest::RecordingMainWindowDelegate delegate;
    {
        auto window = std::make_unique<MainWindow>(delegate, dispatcher, dialogs);
        window->showWindow();
        QCoreApplication::processEvents();
        auto* mainSplit = window->findChild<MainSplitView*>("MainSplitView");
        ASSERT_NE(mainSplit, nullptr);
        RawSettingPainView* pane = window->rawSettingPainView();
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(mainSplit->widget(2), pane);
        auto* split = pane->findChild<CustomSplitView*>("RawSettingSplitView");
        ASSERT_NE(split, nullptr);
        EXPECT_EQ(split->widget(0), pane->profileWidget());
        EXPECT_EQ(split->widget(1), pane->settingWidget());
        EXPECT_EQ(pane->delegate(), window.get());

        // Jobs that reach the panes and the window, queued just before it goes.
        for (int i = 0; i < 50; ++i) {
            pane->delegateRawSettingViewRedisplay(&pane->settingView());
            pane->delegateRawSettingViewUpdateCustomProfile(&pane->settingView());
        }
        window.reset();
        // What the jobs left for the main thread finds the panes gone.
        dispatcher.WaitForBackground();
        QCoreApplication::processEvents();
    }
    core.End();
}

} // namespace
