// The application's main menu on a real main window offscreen: the seven menus with their localised
// titles, the start-up gate, and the commands that reach the delegate, the dialogs and the history.
#include <gtest/gtest.h>

// Before any Qt header: Qt defines "slots" as a keyword.
#include "MainControllerTestSupport.h"
#include "WindowTestSupport.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "AppTestSupport.h"
#include "Common/Localizer.h"
#include "Controller/AppDelegate.h"
#include "Controller/AppDelegateMenu.h"
#include "Controller/MainWindow.h"
#include "Dispatcher.h"
#include "FakeDialogService.h"
#include "PathHistory.h"
#include "Views/PreviewPain/PreviewPainWidget.h"
#include "Views/PreviewPain/PreviewView.h"

namespace appdelegatemenu_test {

namespace {

using maincontrollertest::ProcessHome;

QMenu* TopMenu(MainWindow& window, const char* titleKey) {
    for (QAction* action : window.menuBar()->actions())
        if (action->menu() != nullptr && action->menu()->objectName() == titleKey)
            return action->menu();
    return nullptr;
}

TEST(AppDelegateMenuWiring, ShowsTheMainMenuAndForwardsItsCommands) {
    apptest::OffscreenApp();
    ASSERT_TRUE(Localizer::Install());
    ProcessHome::Get();
    rcnvtest::LibraryFolder library;
    library.AddCamera();
    library.AddCapabilities();
    MainController& core = MainController::GetInstance();
    ASSERT_EQ(core.Init(), 0);

    InlineDispatcher dispatcher;
    uitest::FakeDialogService dialogs;
    apptest::FakeAppHost host;
    AppDelegate delegate(host, dispatcher, dialogs);
    {
        MainWindow window(delegate, dispatcher, dialogs);
        AppDelegateMenu menu(delegate, dispatcher, dialogs);
        menu.model().localizeAll();
        menu.attachWindow(window);
        // The window's controller sets up the history it keeps.
        PathHistory* history = PathHistory::GetInstance();
        ASSERT_NE(history, nullptr);
        history->AddPath("/nonexistent/peloria/shoot", "Missing > shoot");

        const char* const keys[] = {"MENU_TITLE", "MENU_CONVERSION", "MENU_VIEW", "MENU_THUMBNAIL",
                                    "MENU_HELP",  "MENU_FILE",       "MENU_IMAGE"};
        for (const char* key : keys) {
            QMenu* top = TopMenu(window, key);
            ASSERT_NE(top, nullptr) << key;
            // Less the mark of its Alt letter.
            EXPECT_EQ(top->title().remove(u'&'), Localizer::text(key)) << key;
            EXPECT_NE(top->title(), QString(key)) << key;
        }
        ASSERT_NE(menu.quitAction(), nullptr);
        EXPECT_EQ(menu.quitAction()->text(), Localizer::text("MENU_QUIT_APP"));

        // Disabled while the start-up runs, enabled once it allows.
        menu.model().setMenuEnabled(false);
        for (const char* key : keys)
            EXPECT_FALSE(TopMenu(window, key)->menuAction()->isEnabled()) << key;
        menu.model().setMenuEnabled(true);
        delegate.processingStatus().storeProcessingStatus(ProcessingStatusIdle);
        menu.model().updateMenuState();
        EXPECT_TRUE(TopMenu(window, "MENU_TITLE")->menuAction()->isEnabled());
        EXPECT_TRUE(menu.quitAction()->isEnabled());

        // About runs through the dialog service.
        TopMenu(window, "MENU_TITLE")->actions().at(0)->trigger();
        ASSERT_FALSE(dialogs.ran.empty());
        EXPECT_EQ(dialogs.ran.back().kind, "VersionInformationWindowController");

        // A recent folder that is gone brings the folder-not-found alert with its display path.
        menu.model().setMenuRecentFolderHistory();
        QMenu* recent = TopMenu(window, "MENU_FILE")->actions().at(2)->menu();
        ASSERT_NE(recent, nullptr);
        ASSERT_GE(recent->actions().size(), 3);
        EXPECT_EQ(recent->actions().at(0)->text(), "Missing > shoot");
        recent->actions().at(0)->trigger();
        ASSERT_FALSE(dialogs.ran.empty());
        EXPECT_EQ(dialogs.ran.back().kind, "PLRAlertWindowController");
        EXPECT_EQ(dialogs.ran.back().messageKey, "ERROR_ALERT_MESSAGE_NOT_EXIST_FOLDER");
        ASSERT_EQ(dialogs.ran.back().texts.size(), 1u);
        EXPECT_EQ(dialogs.ran.back().texts[0], "Missing > shoot");

        // Clearing the history empties the list behind the submenu.
        recent->actions().back()->trigger();
        EXPECT_EQ(history->Count(), 0u);

        // The Image menu's crop command toggles crop mode in the window's crop commands.
        menu.didChangePreviewPainCropMode();
        EXPECT_EQ(delegate.processingStatus().getProcessingStatus(), ProcessingStatusCropMode);
        EXPECT_FALSE(menu.isCropConfirming());
        menu.didChangePreviewPainCropMode();
        EXPECT_EQ(delegate.processingStatus().getProcessingStatus(), ProcessingStatusIdle);

        // The View menu's zoom, tool and split items go through the window's split and zoom commands.
        PreviewPainView& container = window.previewPainWidget()->container();
        menu.setScaleValue(4);
        EXPECT_EQ(container.scaleMode(), 4);
        ASSERT_NE(menu.model().zoomMenu(), nullptr);
        MenuModelItem* zoomItem = MenuModel::itemWithTag(*menu.model().zoomMenu(), 4);
        ASSERT_NE(zoomItem, nullptr);
        EXPECT_TRUE(zoomItem->marked);
        menu.setPreviewActionMode("zoomout");
        EXPECT_EQ(container.getPreviewAtIndex(0)->actionMode(), kPreviewActionZoomOut);
        menu.didSelectPreviewPainSplitMode(3);
        EXPECT_EQ(container.splitMode(), 3);

        menu.detachWindow();
    }
    PathHistory::DeleteInstance();
    core.End();
}

} // namespace

} // namespace appdelegatemenu_test
