/*
 * Tests the menu bar built from the menu model, with a fake controller and a fake dialog service
 * as the ends that commands reach. The fixture localises the model first and then builds the bar
 * on a real QMainWindow, so titles, order and submenus can be read from the QActions. Tests
 * trigger actions and look at the recorded calls, or emit a menu's aboutToShow and aboutToHide by
 * hand to apply its state without opening it on screen. Lists known at run time, such as recent
 * folders and applications, are filled from the fake and read back from the submenus.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <functional>

#include "Common/Localizer.h"
#include "Controller/MainMenuBar.h"
#include "Controller/ProcessingStatus.h"
#include "Dispatcher.h"
#include "FakeDialogService.h"
#include "MenuFakes.h"
#include "UiTestApp.h"

namespace MainMenuBar_test {

namespace {

class MainMenuBarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        uitest::App();
        // The table must be installed before any SetUp runs, since localizeAll() takes its texts
        // from it.
        ASSERT_TRUE(Localizer::Install());
    }
    void SetUp() override {
        status.storeProcessingStatus(ProcessingStatusIdle);
        model.localizeAll();
        // Built last, because the bar takes over the texts the model has at this point.
        bar = std::make_unique<MainMenuBar>(model, *window.menuBar(), &window);
    }
    // Every action that sends a command, the submenus' included; the shortcut-only one from the window.
    void forEachCommandAction(QMenu& menu, const std::function<void(QAction&)>& fn) {
        // Walks submenus depth first. An action that opens a submenu is not passed to fn itself;
        // its children are.
        for (QAction* action : menu.actions()) {
            // The hidden placeholder of the shortcut-only item sends nothing.
            if (action->isSeparator() || action->text().isEmpty())
                continue;
            if (action->menu())
                forEachCommandAction(*action->menu(), fn);
            else
                fn(*action);
        }
    }

    // Declaration order matters: the model is constructed with references to the fakes above it,
    // and the bar with the model and the window. Members are destroyed in reverse, so the bar goes
    // first.
    menutest::FakeMenuController fake;
    ProcessingStatus status;
    uitest::FakeDialogService dialogs;
    InlineDispatcher dispatcher;
    MenuModel model{fake, fake, status, dialogs, dispatcher};
    QMainWindow window;
    std::unique_ptr<MainMenuBar> bar;
};

TEST_F(MainMenuBarTest, BuildsLocalisedMenus) {
    const QList<QAction*> tops = window.menuBar()->actions();
    ASSERT_EQ(tops.size(), 7);
    // Each title marks its Alt letter.
    EXPECT_EQ(tops[0]->text(), "&" + Localizer::text("MENU_TITLE"));
    // The Alt mark is taken out before comparing, since its place within the title depends on the
    // letter chosen for that menu.
    for (auto [tag, key] : {std::pair{MainMenuFile, "MENU_FILE"}, std::pair{MainMenuHelp, "MENU_HELP"},
                            std::pair{MainMenuView, "MENU_VIEW"}, std::pair{MainMenuImage, "MENU_IMAGE"}})
        EXPECT_EQ(bar->topMenu(tag)->title().remove(u'&'), Localizer::text(key));

    QMenu& view = *bar->topMenu(MainMenuView);
    // The menu has one action for each item of the model, so the positions used below are
    // positions in the model's list too.
    EXPECT_EQ(view.actions().size(), static_cast<qsizetype>(model.menu(MainMenuView)->items.size()));
    EXPECT_EQ(view.actions()[8]->objectName(), "SingleScreen");
    for (QAction* action : view.actions())
        EXPECT_NE(action->text(), "Update") << "item 9 is removed";
    EXPECT_EQ(view.actions()[5]->objectName(), "ActualPixel");
    EXPECT_EQ(view.actions()[0]->text(), Localizer::text("MENU_ZOOM_IN"));
}

TEST_F(MainMenuBarTest, EveryActionSendsItsCommand) {
    fake.redo = true;
    size_t actions = 0;
    // Tags 0 to 6 are the seven top menus counted in the test above.
    for (int tag = 0; tag <= 6; ++tag) {
        forEachCommandAction(*bar->topMenu(tag), [&](QAction& action) {
            ++actions;
            const size_t before = fake.calls.size() + dialogs.ran.size();
            action.trigger();
            // Exactly one call or one dialog per trigger: an unconnected action adds none, a
            // doubly connected one adds two.
            EXPECT_EQ(fake.calls.size() + dialogs.ran.size(), before + 1) << action.text().toStdString();
        });
    }
    // Actions held by the window are in no menu, so the walk above does not reach them. They have
    // no check of their own and are covered by the total below.
    for (QAction* hosted : window.actions()) {
        ++actions;
        hosted->trigger();
    }
    // About and Preferences go to the dialog service; the rest reach the controller.
    EXPECT_EQ(fake.calls.size() + dialogs.ran.size(), actions);
    EXPECT_EQ(dialogs.ran.size(), 2u);
    const std::vector<std::string> expected = {"willTerminate",
                                               "minimizeMainWindow",
                                               "doProfilePaste",
                                               "doUnDoSetting",
                                               "setPreviewActionMode zoomout",
                                               "setScaleValue 13",
                                               "didSelectPreviewPainSplitMode 2",
                                               "onStepOut",
                                               "changeInformationDisplay",
                                               "doFilteringByRating 327680",
                                               "doFilteringByRatingUpDown 4194304",
                                               "doSort 7",
                                               "doSetRating 0",
                                               "doChangeRating down",
                                               "startDeleteImage",
                                               "doRefreshThumbnail",
                                               "openHelpPage",
                                               "openFolder",
                                               "didChangePreviewPainRotateArbitaryMode",
                                               "setScaleValue 4"};
    // Looks for presence and not for order, so moving a menu item does not break the list.
    for (const auto& call : expected)
        EXPECT_NE(std::find(fake.calls.begin(), fake.calls.end(), call), fake.calls.end()) << call;
}

TEST_F(MainMenuBarTest, OpeningAMenuAppliesItsState) {
    status.storeProcessingStatus(ProcessingStatusConverting);
    QMenu& thumbnail = *bar->topMenu(MainMenuThumbnail);
    // The state is applied on aboutToShow, so changing the status alone would leave the actions as
    // they were.
    emit thumbnail.aboutToShow();
    // A disabled submenu item closes its submenu too.
    for (QAction* action : thumbnail.actions())
        EXPECT_TRUE(action->isSeparator() || !action->isEnabled()) << action->text().toStdString();

    status.storeProcessingStatus(ProcessingStatusIdle);
    fake.selectedSupport = false;
    QMenu& conversion = *bar->topMenu(MainMenuConversion);
    emit conversion.aboutToShow();
    EXPECT_FALSE(conversion.actions()[1]->isEnabled());
    emit conversion.aboutToHide();
    // selectedSupport is still false here, yet hiding the menu enables the item again. Qt does not
    // fire the shortcut of a disabled action, so a state kept from the last opening would go on
    // blocking the key.
    EXPECT_TRUE(conversion.actions()[1]->isEnabled());
}

TEST_F(MainMenuBarTest, RebuildsRuntimeSubmenus) {
    const QString longView = QString(70, 'x');
    fake.history = {{"/a", longView.toStdString()}};
    model.setMenuRecentFolderHistory();
    QMenu* recent = bar->topMenu(MainMenuFile)->actions()[2]->menu();
    ASSERT_NE(recent, nullptr);
    ASSERT_EQ(recent->actions().size(), 3);
    // The tooltip and the command both carry the full 70 characters, whatever the entry's text
    // shows.
    EXPECT_EQ(recent->actions()[0]->toolTip(), longView);
    recent->actions()[0]->trigger();
    EXPECT_EQ(fake.calls.back(), "changeSelectFolder /a " + longView.toStdString());

    fake.apps = {{"app.desktop", "App", "", {}}};
    // The application list is read when the File menu is about to show, whereas the folder history
    // above needed its own call on the model.
    emit bar->topMenu(MainMenuFile)->aboutToShow();
    QMenu* open = bar->topMenu(MainMenuFile)->actions()[3]->menu();
    ASSERT_EQ(open->actions().size(), 1);
    EXPECT_EQ(open->actions()[0]->text(), "App");
    open->actions()[0]->trigger();
    EXPECT_EQ(fake.calls.back(), "selectApplication app.desktop");
}

// A folder's or an application's name is shown as it is: an ampersand in it marks no key.
TEST_F(MainMenuBarTest, AnAmpersandInANameIsShownAsItIs) {
    fake.history = {{"/photos/Tom & Jerry", "Tom & Jerry"}};
    model.setMenuRecentFolderHistory();
    QMenu* recent = bar->topMenu(MainMenuFile)->actions()[2]->menu();
    ASSERT_NE(recent, nullptr);
    // Qt derives iconText from the text by dropping the key marks, and a doubled ampersand becomes
    // a single one. A name passed on unescaped would lose its ampersand here.
    EXPECT_EQ(recent->actions()[0]->iconText(), "Tom & Jerry");
    EXPECT_EQ(recent->actions()[0]->toolTip(), "Tom & Jerry");

    fake.apps = {{"ab.desktop", "A & B", "", {}}};
    emit bar->topMenu(MainMenuFile)->aboutToShow();
    QMenu* open = bar->topMenu(MainMenuFile)->actions()[3]->menu();
    ASSERT_EQ(open->actions().size(), 1);
    EXPECT_EQ(open->actions()[0]->iconText(), "A & B");
}

} // namespace

} // namespace MainMenuBar_test
