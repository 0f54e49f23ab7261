/*
 * Checks the main menu's model without a real window: a fixture joins a MenuModel to a fake
 * controller, a processing status, a fake dialog service and a dispatcher. A typical test sets the
 * fake's fields or the status, calls updateMenuState or menuWillOpen, and reads the enabled,
 * marked and hidden flags of the items. Others perform an item and compare the lines the fake
 * recorded. Titles are compared with the Localizer's own texts, which must therefore be installed
 * before the first test. The last test stands apart and checks that the help page exists on disk.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>

#include "Common/HelpPage.h"
#include "Common/Localizer.h"
#include "Controller/MenuModel.h"
#include "Controller/ProcessingStatus.h"
#include "Dispatcher.h"
#include "FakeDialogService.h"
#include "MenuFakes.h"
#include "UiTestApp.h"

namespace MenuModel_test {

namespace {

// Gives each test a fresh model that is already localised and idle, with helpers to reach its
// items. Some tests address items by index, which holds only after localizeAll, because that call
// removes an item from the View menu.
class MenuModelTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The application object comes first, and the
    // assertion reports a failed installation of the texts here instead of as many title
    // mismatches later.
    static void SetUpTestSuite() {
        uitest::App();
        ASSERT_TRUE(Localizer::Install());
    }
    void SetUp() override {
        status.storeProcessingStatus(ProcessingStatusIdle);
        model.localizeAll();
    }
    // The tag must belong to a menu of the model, since the pointer is dereferenced unchecked.
    MenuModelMenu& menu(int tag) { return *model.menu(tag); }
    // Separators are left out, so positions in the result do not match positions in the menu's
    // items.
    std::vector<bool> enabled(int tag) {
        std::vector<bool> states;
        for (const auto& item : menu(tag).items)
            if (!item.separator)
                states.push_back(item.enabled);
        return states;
    }
    // Compares with the given state, so passing false asks whether everything is disabled. A menu
    // without any items other than separators passes for either state.
    bool allEnabled(int tag, bool state) {
        for (bool e : enabled(tag))
            if (e != state)
                return false;
        return true;
    }
    // Returns the first item with the command, which matters where several items share one, as the
    // Sort items do. The reference points into the menu and lasts only as long as the item is not
    // replaced. Throwing makes the test fail at once when the command is absent.
    MenuModelItem& item(int tag, MenuCommand command) {
        for (auto& it : menu(tag).items)
            if (it.command == command)
                return it;
        throw std::runtime_error("no item");
    }
    // Both the item and its submenu must exist, as neither pointer is checked.
    MenuModelMenu& submenu(int tag, int itemTag) {
        return *MenuModel::itemWithTag(menu(tag), itemTag)->submenu;
    }

    menutest::FakeMenuController fake;
    ProcessingStatus status;
    uitest::FakeDialogService dialogs;
    InlineDispatcher dispatcher;
    // Declared last because it is built from the members above; being destroyed first, it never
    // outlives them. The fake is passed twice, once as the source of state and once as the target
    // of commands.
    MenuModel model{fake, fake, status, dialogs, dispatcher};
};

TEST_F(MenuModelTest, LocalisesTitlesAndRemovesViewItemNine) {
    EXPECT_EQ(model.topItems().front().tag, MainMenuApplication);
    EXPECT_EQ(menu(MainMenuApplication).title, Localizer::text("MENU_TITLE"));
    EXPECT_EQ(menu(MainMenuThumbnail).title, Localizer::text("MENU_THUMBNAIL"));
    EXPECT_EQ(menu(MainMenuConversion).items[10].title,
              Localizer::text("UPDATE_PREVIEW_IMAGE_BUTTON_CAPTION"));
    // Localisation counted the removed item; after it, item 9 is the step zoom in.
    EXPECT_EQ(menu(MainMenuView).items[8].identifier, "SingleScreen");
    EXPECT_EQ(menu(MainMenuView).items[9].command, MenuCommand::StepZoomIn);
    EXPECT_EQ(menu(MainMenuView).items[11].title, Localizer::text("MENU_SHOW_FILENAME"));
    // Tag 0 has a key of its own, while the others are numbered by tag: tag 4 takes its title from
    // MENU_SCALE_VALUE_4.
    for (const auto& zoom : model.zoomMenu()->items) {
        const std::string key =
            zoom.tag == 0 ? "MENU_SCALE_FULLVIEW" : "MENU_SCALE_VALUE_" + std::to_string(zoom.tag);
        EXPECT_EQ(zoom.title, Localizer::text(key.c_str()));
    }
    MenuModelMenu& filter = submenu(MainMenuThumbnail, MenuTagRatingFilter);
    // Filter tags carry the stars shifted to bit 16, from five down to none: index 0 is 0x50000,
    // index 2 is 0x30000 and index 5 is 0. The set-rating submenu below uses the plain number
    // instead, so its first tag is 5.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(filter.items[i].tag, (5 - i) << 16);
    MenuModelMenu& rate = submenu(MainMenuThumbnail, MenuTagSetRating);
    EXPECT_EQ(rate.items[0].tag, 5);
    EXPECT_EQ(rate.items[7].title, Localizer::text("MENU_DECREASE_RATING"));
    EXPECT_TRUE(menu(MainMenuFile).items[3].submenu && menu(MainMenuFile).items[3].submenu->items.empty());
}

// Quit must stay available during a conversion, so the application menu is checked item by item
// and the other six menus as a whole.
TEST_F(MenuModelTest, BusyStatusDisablesEverythingButQuit) {
    status.storeProcessingStatus(ProcessingStatusConverting);
    model.updateMenuState();
    for (const auto& it : menu(MainMenuApplication).items) {
        if (!it.separator) {
            EXPECT_EQ(it.enabled, it.command == MenuCommand::Quit) << it.title.toStdString();
        }
    }
    for (int tag = 1; tag <= 6; ++tag)
        EXPECT_TRUE(allEnabled(tag, false)) << tag;
}

// In crop mode the View menu asks isEnableItem item by item, while Quit stays enabled and four
// other menus are disabled entirely. The first image item is marked, and items 2 and 3, of which
// item 2 is hidden outside this mode, are shown.
TEST_F(MenuModelTest, CropModeLimitsTheMenus) {
    status.storeProcessingStatus(ProcessingStatusCropMode);
    fake.enabledIndexes = {18, 21}; // the zoom items and single screen, not the information display
    model.updateMenuState();
    for (const auto& it : menu(MainMenuApplication).items) {
        if (!it.separator) {
            EXPECT_EQ(it.enabled, it.command == MenuCommand::Quit);
        }
    }
    for (int tag : {MainMenuConversion, MainMenuThumbnail, MainMenuHelp, MainMenuFile})
        EXPECT_TRUE(allEnabled(tag, false)) << tag;
    auto& image = menu(MainMenuImage).items;
    EXPECT_TRUE(image[0].marked);
    EXPECT_FALSE(image[2].hidden);
    EXPECT_FALSE(image[3].hidden);
    EXPECT_TRUE(item(MainMenuView, MenuCommand::SetScaleValue).enabled);
    EXPECT_TRUE(item(MainMenuView, MenuCommand::StepZoomOut).enabled);
    EXPECT_TRUE(MenuModel::itemWithIdentifier(menu(MainMenuView), "SingleScreen")->enabled);
    EXPECT_FALSE(item(MainMenuView, MenuCommand::ChangeInformationDisplay).enabled);
    // This item stays disabled even though index 18 allows the other zoom items checked here.
    EXPECT_FALSE(MenuModel::itemWithIdentifier(menu(MainMenuView), "zoomin")->enabled);
    EXPECT_TRUE(MenuModel::itemWithTag(menu(MainMenuView), MenuTagZoomSubmenu)->enabled);

    // Dropping 18 while keeping 21 shows that the zoom items follow an index separate from the
    // single screen's.
    fake.enabledIndexes = {21}; // rotating: no zoom
    model.updateMenuState();
    EXPECT_FALSE(MenuModel::itemWithIdentifier(menu(MainMenuView), "ActualPixel")->enabled);
}

TEST_F(MenuModelTest, PreferencesLeaveApplicationAndHelp) {
    dialogs.answers.push_back({});
    bool checked = false;
    // The state while the modal run lasts, seen from the dialog service.
    struct Probe : uitest::FakeDialogService {
        std::function<void()> during;
        DialogAnswer runDialog(const DialogRequest& request) override {
            if (during)
                during();
            return uitest::FakeDialogService::runDialog(request);
        }
    } probe;
    // A second model is needed since the fixture's one is bound to the plain dialog service. SetUp
    // localises only that one, hence the call on the next line.
    MenuModel prefs{fake, fake, status, probe, dispatcher};
    prefs.localizeAll();
    // Set only now because the callback reads prefs, which must exist first. The checked flag
    // proves that it ran; without it, the expectations inside could be skipped unnoticed.
    probe.during = [&] {
        checked = true;
        EXPECT_TRUE(prefs.isPreferenceWindowOpen());
        for (int tag = 0; tag <= 6; ++tag) {
            const bool expected = tag == MainMenuApplication || tag == MainMenuHelp;
            for (const auto& it : prefs.menu(tag)->items) {
                if (!it.separator) {
                    EXPECT_EQ(it.enabled, expected) << tag;
                }
            }
        }
    };
    prefs.doMenuShowPreferenceWindow();
    EXPECT_TRUE(checked);
    ASSERT_EQ(probe.ran.size(), 1u);
    EXPECT_EQ(probe.ran[0].kind, "PreferenceWindowController");
    EXPECT_FALSE(prefs.isPreferenceWindowOpen());
    // The menus come back without this test calling updateMenuState, so the model itself has to
    // refresh them once the dialog ends.
    EXPECT_TRUE(prefs.menu(MainMenuThumbnail)->items[0].enabled);
}

// Uses the idle status, so only the controller's answer disables the image menu. Once the
// confirmation is over, the items return to their look outside crop mode: the first one unmarked
// and item 2 hidden.
TEST_F(MenuModelTest, CropConfirmationDisablesImageMenu) {
    fake.cropConfirming = true;
    model.updateMenuState();
    EXPECT_TRUE(allEnabled(MainMenuImage, false));
    fake.cropConfirming = false;
    model.updateMenuState();
    EXPECT_TRUE(menu(MainMenuImage).items[0].enabled);
    EXPECT_FALSE(menu(MainMenuImage).items[0].marked);
    EXPECT_TRUE(menu(MainMenuImage).items[2].hidden);
}

// Pasting needs both a supported selection and a copied profile. Opening the menu shows that in
// the item, but closing it enables the item regardless. An enabled item is then no proof that
// pasting is allowed, so perform has to check the conditions again: with support true and copied
// false, it must record no call.
TEST_F(MenuModelTest, PasteFollowsSelectionWhileOpenAndIsEnabledWhenClosed) {
    struct Case {
        bool support, copied, expected;
    };
    for (const Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        fake.selectedSupport = c.support;
        fake.copiedProfile = c.copied;
        model.menuWillOpen(MainMenuConversion);
        EXPECT_EQ(MenuModel::itemWithTag(menu(MainMenuConversion), MenuTagPasteProfile)->enabled, c.expected);
        model.menuDidClose(MainMenuConversion);
        EXPECT_TRUE(MenuModel::itemWithTag(menu(MainMenuConversion), MenuTagPasteProfile)->enabled);
        fake.calls.clear();
        model.perform(*MenuModel::itemWithTag(menu(MainMenuConversion), MenuTagPasteProfile));
        EXPECT_EQ(fake.calls.size(), c.expected ? 1u : 0u);
    }
}

// Undo and redo follow the controller's own answers, but undo also needs a supported active image:
// the second half changes only activeSupported, and undo becomes disabled although the fake still
// reports it as possible.
TEST_F(MenuModelTest, ConversionRules) {
    fake.undo = true;
    fake.redo = false;
    fake.connected = false;
    fake.multiOrLarge = false;
    model.updateMenuState();
    EXPECT_TRUE(item(MainMenuConversion, MenuCommand::Undo).enabled);
    EXPECT_FALSE(item(MainMenuConversion, MenuCommand::Redo).enabled);
    EXPECT_FALSE(item(MainMenuConversion, MenuCommand::ConvertImage).enabled);
    EXPECT_TRUE(item(MainMenuConversion, MenuCommand::UpdatePreviewImage).hidden);
    fake.activeSupported = false;
    model.updateMenuState();
    EXPECT_FALSE(item(MainMenuConversion, MenuCommand::Undo).enabled);
}

// The criterion bits decide both the label in the title and the mark in the submenu. For 0x400000
// the filter is 0x430000, giving the greater-than label and a mark at index 1. With no criterion
// bit, the title falls back to the equal-to label, yet nothing is marked. The stars are read
// separately, so 0x30000 marks index 2 in each case.
TEST_F(MenuModelTest, CriterionTitleCarriesTheLabel) {
    struct Case {
        uint32_t condition;
        const char* label;
        int marked; // criterion submenu index, -1 none
    };
    for (const Case c :
         {Case{0x400000, "MENU_RATING_GREATER_THAN", 1}, Case{0x100000, "MENU_RATING_LESS_THAN", 2},
          Case{0x200000, "MENU_RATING_EQUAL_TO", 0}, Case{0x0, "MENU_RATING_EQUAL_TO", -1}}) {
        fake.filter = c.condition | 0x30000;
        model.updateMenuState();
        MenuModelMenu& filter = submenu(MainMenuThumbnail, MenuTagRatingFilter);
        MenuModelItem* criterion = MenuModel::itemWithTag(filter, MenuTagRatingCriterion);
        EXPECT_EQ(criterion->title,
                  Localizer::format(LocFormat::MENU_RATING_CRITERIA, Localizer::text(c.label)));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(criterion->submenu->items[i].marked, i == c.marked) << c.condition;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(filter.items[i].marked, i == 2) << "three stars";
    }
}

// Star items run from five down to zero, so rating 3 marks index 2 and rating 0 marks index 5. The
// values -1000 and -1 match no item, which keeps them distinct from zero stars. Item 7 lowers the
// rating and is no state, so it stays unmarked.
TEST_F(MenuModelTest, RatingMarksFollowSelection) {
    for (int rating : {-1000, -1, 0, 3, 5}) {
        fake.rating = rating;
        model.updateMenuState();
        const auto& items = submenu(MainMenuThumbnail, MenuTagSetRating).items;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(items[i].marked, 5 - i == rating) << rating;
        EXPECT_FALSE(items[7].marked);
    }
}

// Several inputs change at once because each expectation looks at a different item. Sort items
// behave as a group in which only the one whose tag equals the sort condition, here 3, is marked.
TEST_F(MenuModelTest, ThumbnailRules) {
    fake.connected = false;
    fake.sort = 3;
    fake.filter = 0x8000;
    fake.selected = false;
    model.updateMenuState();
    EXPECT_FALSE(MenuModel::itemWithTag(menu(MainMenuThumbnail), MenuTagTargetOnly)->enabled);
    EXPECT_TRUE(MenuModel::itemWithTag(menu(MainMenuThumbnail), MenuTagLinkOriginalRaw)->marked);
    EXPECT_FALSE(item(MainMenuThumbnail, MenuCommand::Delete).enabled);
    for (const auto& it : menu(MainMenuThumbnail).items) {
        if (it.command == MenuCommand::Sort) {
            EXPECT_EQ(it.marked, it.tag == 3);
        }
    }
}

// The value is compared with the tag, not with the position in the zoom menu, and the other zoom
// items must lose their mark.
TEST_F(MenuModelTest, ScaleMarks) {
    model.updateMenuScaleVal(4);
    for (const auto& it : model.zoomMenu()->items)
        EXPECT_EQ(it.marked, it.tag == 4);
}

TEST_F(MenuModelTest, RecentFolderTitles) {
    // Replacing 12 characters with 12 keeps the length at 70 and puts distinct text in exactly the
    // part to be cut: 29 are kept on each side and 12 are dropped. The shortened title is 29 + 5 +
    // 29 = 63 characters long, and the tooltip keeps the full path. The path of 60 characters
    // stays whole and gets no tooltip.
    const QString seventy = QString(70, 'a').replace(29, 12, "MIDDLE-MIDDL");
    const QString sixty(60, 'b');
    fake.history = {
        {"/full/one", seventy.toStdString()}, {"/full/two", sixty.toStdString()}, {"/full/three", ""}};
    model.setMenuRecentFolderHistory();
    const MenuModelMenu& recent = *menu(MainMenuFile).items[2].submenu;
    // Three folders, a separator and the delete entry. The assertion stops the test before a
    // shorter list would be indexed out of range.
    ASSERT_EQ(recent.items.size(), 5u);
    EXPECT_EQ(recent.items[0].title, seventy.left(29) + " ... " + seventy.right(29));
    EXPECT_EQ(recent.items[0].toolTip, seventy);
    EXPECT_EQ(recent.items[1].title, sixty);
    EXPECT_TRUE(recent.items[1].toolTip.isEmpty());
    EXPECT_EQ(recent.items[2].represented.at("viewpath"), "display:/full/three");
    EXPECT_EQ(recent.items[2].represented.at("fullpath"), "/full/three");
    EXPECT_TRUE(recent.items[3].separator);
    EXPECT_EQ(recent.items[4].title, Localizer::text("MENU_DELETE_RECENT_FOLDER"));

    model.perform(recent.items[4]);
    EXPECT_EQ(fake.calls.back(), "clearRecentFolderHistory");
    // After clearing, the separator and the delete entry must go too, so the submenu is looked up
    // again and expected to be empty.
    EXPECT_TRUE(menu(MainMenuFile).items[2].submenu->items.empty());
}

TEST_F(MenuModelTest, RecentFolderChoice) {
    fake.history = {{"/full/one", "view one"}};
    model.setMenuRecentFolderHistory();
    // Only the command and the represented paths are filled in, so the choice may depend on
    // nothing else in the item. Keeping it outside the menu also lets the same choice be performed
    // twice.
    const MenuModelItem chosen = [&] {
        MenuModelItem copy;
        copy.command = MenuCommand::SelectFolder;
        copy.represented = menu(MainMenuFile).items[2].submenu->items[0].represented;
        return copy;
    }();
    model.perform(chosen);
    // The folder is checked again when it is chosen. An invalid one leads to the alert, which
    // receives the view path only, and not to a folder change.
    fake.validFolder = false;
    model.perform(chosen);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"changeSelectFolder /full/one view one",
                                                    "alertFolderSelect view one"}));
}

// Refreshes run from main-thread steps, posted or direct; one posted meanwhile may run inside a
// direct one's read of the history. The submenu then holds the history once.
TEST_F(MenuModelTest, ARefreshServedWhileTheHistoryIsReadLeavesOneList) {
    fake.history = {{"/full/one", "view one"}};
    // A queued call is posted even from the same thread, so this refresh waits until events are
    // served, either inside the direct refresh below or by processEvents.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [this] { model.setMenuRecentFolderHistory(); }, Qt::QueuedConnection);
    model.setMenuRecentFolderHistory();
    QCoreApplication::processEvents();
    const MenuModelMenu& recent = *menu(MainMenuFile).items[2].submenu;
    // One folder, the separator and the delete entry, whichever refresh ran first. A refresh that
    // emptied the submenu before reading the history and appended afterwards could leave six
    // entries, three from the nested run and three of its own.
    ASSERT_EQ(recent.items.size(), 3u);
    EXPECT_EQ(recent.items[0].represented.at("fullpath"), "/full/one");
    EXPECT_TRUE(recent.items[1].separator);
    EXPECT_EQ(recent.items[2].command, MenuCommand::DeleteRecentFolderHistory);
    EXPECT_TRUE(menu(MainMenuFile).items[2].enabled);
}

// A recent folder or an application chosen in the File menu is handed on as a copy: the folder
// change refreshes the recent folders, and the lookup of the files to open may serve the refresh of
// the open-with entries; either replaces the item chosen while its choice is carried out.
TEST_F(MenuModelTest, AChoiceOutlivesTheRefreshOfItsSubmenu) {
    fake.history = {{"/full/one", "view one"}};
    model.setMenuRecentFolderHistory();
    fake.apps = {{"viewer.desktop", "Viewer", "viewer", {"7"}}};
    model.createApplicationsMenuItem();
    // Rebuilds both submenus in the middle of each choice, which is the moment at which the item
    // passed to perform is replaced.
    fake.whileChoosing = [this] {
        model.setMenuRecentFolderHistory();
        model.createApplicationsMenuItem();
    };
    // The items are passed straight from the submenus, not as copies made by the test, so perform
    // has to protect the strings itself. The recorded lines show that path, application and file
    // came through intact.
    model.perform(menu(MainMenuFile).items[2].submenu->items[0]);
    model.perform(menu(MainMenuFile).items[3].submenu->items[0]);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"changeSelectFolder /full/one view one",
                                                    "selectApplication viewer.desktop 7"}));
}

TEST_F(MenuModelTest, OpenWithItemsFillTheFileMenu) {
    // The middle entry comes out as a separator and keeps its place between the two applications.
    // The last field lists the files handed on with the choice, so b.desktop is recorded with 7
    // and viewer.desktop with none.
    fake.apps = {{"viewer.desktop", "Viewer (default)", "viewer", {}},
                 {"", "", "", {}},
                 {"b.desktop", "B", "", {"7"}}};
    model.menuWillOpen(MainMenuFile);
    const MenuModelMenu& open = *menu(MainMenuFile).items[3].submenu;
    ASSERT_EQ(open.items.size(), 3u);
    EXPECT_EQ(open.items[0].title, "Viewer (default)");
    EXPECT_TRUE(open.items[1].separator);
    model.perform(open.items[2]);
    model.perform(open.items[0]);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"selectApplication b.desktop 7",
                                                    "selectApplication viewer.desktop"}));

    // The applications are still there, but without a selection there is nothing to open, so the
    // parent item is disabled when the menu opens again.
    fake.selected = false;
    model.menuWillOpen(MainMenuFile);
    EXPECT_FALSE(menu(MainMenuFile).items[3].enabled);
}

// The keys are matched by the localised title of an item, and the result tells whether the key was
// accepted. The keypad flag is allowed for setting a rating but not for raising it, and control is
// refused for setting one. Without rating support a plain key is refused as well. The final list
// proves that refused keys did not reach the controller.
TEST_F(MenuModelTest, KeyboardRatingModifiers) {
    const QString three = Localizer::text("MENU_RATING_RATE3");
    const QString up = Localizer::text("MENU_INCREASE_RATING");
    model.updateMenuState();
    EXPECT_TRUE(model.doPressKeyBoradForSetRating(MenuKeyKeypad, three));
    EXPECT_FALSE(model.doPressKeyBoradForSetRating(0x40000, three)); // control
    EXPECT_TRUE(model.doPressKeyBoradForChangeRating(0, up));
    EXPECT_FALSE(model.doPressKeyBoradForChangeRating(MenuKeyKeypad, up));
    fake.ratingSupport = false;
    model.updateMenuState();
    EXPECT_FALSE(model.doPressKeyBoradForSetRating(0, three));
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"doSetRating 3", "doChangeRating up"}));
}

// The full view command carries out setScaleValue 4 only while the actual pixels item is enabled,
// although its own enabled flag is not touched here. The second perform must therefore add no
// line. The reference stays usable because only a flag of another item changes.
TEST_F(MenuModelTest, FullViewShortcutFollowsActualPixelsItem) {
    const MenuModelItem& full = item(MainMenuView, MenuCommand::SetFullViewVisible);
    model.perform(full);
    MenuModel::itemWithTag(menu(MainMenuView), MenuTagActualPixels)->enabled = false;
    model.perform(full);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"setScaleValue 4"}));
}

// The dialog's kind identifies the window, and the size is asserted first because the next line
// indexes the list.
TEST_F(MenuModelTest, AboutRunsTheVersionWindow) {
    model.doMenuAbout();
    ASSERT_EQ(dialogs.ran.size(), 1u);
    EXPECT_EQ(dialogs.ran[0].kind, "VersionInformationWindowController");
}

} // namespace

namespace {

// The URL must be local before its path means anything, since toLocalFile returns an empty string
// for other schemes. The path is printed on failure to show where the page was expected.
TEST(MenuHelpPage, IsShippedInTheResourcesFolder) {
    const QUrl url = HelpPageUrl();
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_TRUE(QFileInfo::exists(url.toLocalFile())) << url.toLocalFile().toStdString();
}

} // namespace

} // namespace MenuModel_test
