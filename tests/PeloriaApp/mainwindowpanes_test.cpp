// Two panes side by side over the real core and the simulated camera: the pane clicked is the file
// edited, a step's picture goes to the pane it was started for, and the settings panel waits, greyed,
// for the settings of the file the camera takes.
#include "PhotographerWindowTest.h"

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <set>
#include <thread>
#include <tuple>

#include <QApplication>
#include <QWindow>

#include "Controller/MainWindowJobs.h"
#include "Controller/MainWindowSplitZoom.h"
#include "Views/ThumbnailPain/ThumbnailDocumentView.h"
#include "Views/ThumbnailPain/ThumbnailScrollView.h"
#include "Views/RawSettingPain/PickerWindowWidget.h"
#include "Views/RawSettingPain/RawSettingExecutor.h"
#include "Views/LeftPain/FolderSelectPain/FolderViewWidget.h"

namespace mainwindowpanes_test {

namespace {

namespace fs = std::filesystem;
using rcnvtest::ElementText;

class PanesWindowTest : public apptest::PhotographerWindowTest {
protected:
    // Clicks the middle of the pane through the window, as a user does; whatever covers the pane
    // takes the click.
    void PressPane(int32_t index) {
        PreviewPaneWidget* pane = window->previewPainWidget()->paneWidget(index);
        ASSERT_NE(pane, nullptr);
        // Where the arrangement has placed the pane.
        ASSERT_TRUE(WaitUntil([&] { return !Container().isLayoutAnimating() && pane->isVisible(); }));
        apptest::ClickThroughWindow(pane, pane->rect().center());
    }
    // The same, and the pane is made active.
    void ClickPane(int32_t index) {
        ASSERT_NO_FATAL_FAILURE(PressPane(index));
        ASSERT_TRUE(WaitUntil([&] { return Container().activePreviewIndex() == index; }));
    }
    // Handed to the cell: in the small offscreen window the strip may keep it outside its visible
    // part, and the click stands for one after the cell was scrolled into view. No test makes it
    // while the busy overlay is up. With Ctrl held the cell joins the selection.
    void ClickCell(const std::string& fileID, Qt::KeyboardModifiers modifiers = {}) {
        ThumbnailItemContentView* cell = Cell(fileID);
        ASSERT_NE(cell, nullptr);
        ASSERT_FALSE(Covered());
        QTest::mouseClick(cell, Qt::LeftButton, modifiers, cell->rect().center() - QPoint(0, 10));
    }
    // Two panes side by side: the first shows the first file as opened, the second the second file,
    // which was edited and developed last.
    void OpenTwoPanes(int count) {
        ASSERT_NO_FATAL_FAILURE(OpenFolder(count, 1));
        window->splitZoom().setSplitMode(3);
        ASSERT_TRUE(Settled());
        ASSERT_NO_FATAL_FAILURE(ClickPane(1));
        ASSERT_NO_FATAL_FAILURE(ClickCell(files[1]));
        ASSERT_TRUE(WaitUntil([&] { return Shows(files[1], 1) && PanelSettled(files[1]); }));
        ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_SHADE"));
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(Profile(1)) && PanelSettled(files[1]); }));
        ASSERT_TRUE(Shows(files[0], 0));
        secondBefore = rcnvtest::ReadText(Profile(1));
    }
    fs::path Profile(size_t index) { return images.path / ("P101000" + std::to_string(index + 1) + ".VQ2"); }
    std::string ProfileText(size_t index) {
        return fs::exists(Profile(index)) ? rcnvtest::ReadText(Profile(index)) : std::string();
    }
    static bool Edited(const std::string& profile) {
        return !profile.empty() && profile.find("<WhiteBalance>Auto</WhiteBalance>") == std::string::npos;
    }
    bool TableGreyed() { return !Table().tableView()->isEnabled(); }
    // The panel is of the file, with no reload on its way, and the window settled.
    bool PanelOf(const std::string& fileID) {
        RawSettingPainView& panel = *window->rawSettingPainView();
        return Settled() && panel.currentFileID() == fileID && panel.settingView().viewRedrawExecNum() == 0;
    }

    // The names in the folder of the files.
    std::set<std::string> FolderNames() {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(images.path))
            names.insert(entry.path().filename().string());
        return names;
    }

    // The values cell of the setting's row clicked through the window, whatever the panel shows.
    void ClickSettingCell(int kind) {
        const int row = RowOf(kind);
        ASSERT_NE(row, -1) << testing::PrintToString(Rows());
        QTableView& table = *Table().tableView();
        const QModelIndex values = Table().model()->index(row, RawSettingTableModel::Values);
        table.scrollTo(values);
        const QRect cell = table.visualRect(values);
        ASSERT_TRUE(table.viewport()->rect().contains(cell.center()));
        apptest::ClickThroughWindow(table.viewport(), cell.center());
    }
    // The item of the title in the settings menu open now, clicked through the menu's window; false
    // when no menu is open or it lists no such item.
    bool ChooseInOpenMenu(const QString& title) {
        QMenu* menu = Table().openMenu();
        if (menu == nullptr || !menu->isVisible())
            return false;
        for (QAction* action : menu->actions())
            if (action->text() == title) {
                apptest::ClickThroughWindow(menu, menu->actionGeometry(action).center());
                return true;
            }
        return false;
    }
    bool Covered() { return !window->isProgressIndicatorViewHidden(); }
    CustomTableView& CameraList() { return *Profiles().cameraProfileView(); }
    // The camera's slots read, as when the camera connects, and their list open.
    void ShowCameraSlots() {
        ASSERT_EQ(controller.EnumCustomSettings(), 0);
        ProfileLogic().reloadData();
        if (!Profiles().disclosureCameraProfile()->isChecked())
            Click(Profiles().disclosureCameraProfile());
        ASSERT_TRUE(WaitUntil([&] {
            return CameraList().isVisible() && CameraList().isEnabled() && CameraList().model()->rowCount() >= 3 &&
                   Settled();
        }));
    }
    // Camera slot 1 to 7 clicked in the list through the window.
    void ClickCameraSlot(int slot) {
        ASSERT_TRUE(CameraList().viewport()->rect().contains(RowCenter(CameraList(), slot - 1)))
            << "the slots' list is " << CameraList().viewport()->height() << " high";
        apptest::ClickThroughWindow(CameraList().viewport(), RowCenter(CameraList(), slot - 1));
    }
    void ClickShootingSettings() {
        QPushButton* button = Profiles().reflectPhotographingConditionsBtn();
        apptest::ClickThroughWindow(button, button->rect().center());
    }
    // The first file given camera slot 2, which the list then ticks.
    void GiveTheFirstFileSlot2() {
        ASSERT_NO_FATAL_FAILURE(ShowCameraSlots());
        ASSERT_NO_FATAL_FAILURE(ClickCameraSlot(2));
        ASSERT_TRUE(WaitUntil([&] {
            return ProfileLogic().selectProfileValue() == RawProfileView::kSelectCameraSlotBase - 2 &&
                   fs::exists(Profile(0)) && PanelSettled(files[0]);
        })) << ProfileLogic().selectProfileValue();
    }
    // The rows the lists highlight.
    static std::vector<int> HighlightedRows(CustomTableView& list) {
        std::vector<int> rows;
        for (const QModelIndex& index : list.selectionModel()->selectedRows())
            rows.push_back(index.row());
        return rows;
    }
    // The pane's rating strip shows stars.
    bool StarsShown(int32_t index) {
        PreviewPaneWidget* paneWidget = window->previewPainWidget()->paneWidget(index);
        for (QWidget* strip : paneWidget->findChildren<QWidget*>())
            if (strip->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly).size() == 6)
                return strip->isVisible();
        return false;
    }
    // The profile files beside the shots, by name.
    std::map<std::string, std::string> ProfileFiles() {
        std::map<std::string, std::string> profiles;
        for (const auto& entry : fs::directory_iterator(images.path))
            if (entry.path().extension() == ".VQ2")
                profiles[entry.path().filename().string()] = rcnvtest::ReadText(entry.path());
        return profiles;
    }
    bool MenuOpen() { return Table().openMenu() != nullptr && Table().openMenu()->isVisible(); }

    std::string secondBefore;
};

// The same under the application's delegate, main menu and dialogs: the menus' keys reach the window.
using PanesMenuWindowTest = apptest::WithApplicationMenu<PanesWindowTest>;

class PaneClickChoice : public PanesWindowTest, public ::testing::WithParamInterface<bool> {};

// The other pane clicked: a menu choice, or one previewed first, lands in the clicked pane's file and
// nothing in the other's; the panel and the strip's selection show the clicked file.
TEST_P(PaneClickChoice, LandsInTheClickedPanesFile) {
    ASSERT_NO_FATAL_FAILURE(OpenTwoPanes(2));
    ASSERT_FALSE(Edited(ProfileText(0)));
    ASSERT_NO_FATAL_FAILURE(ClickPane(0));
    EXPECT_TRUE(WaitUntil([&] { return PanelSettled(files[0]); })) << testing::PrintToString(Rows());
    EXPECT_EQ(Strip().getSelectedFileIDList(), std::vector<std::string>{files[0]});
    EXPECT_EQ(controller.GetStoreFileID(), files[0]);
    ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_INCANDESCENT"),
                GetParam());
    EXPECT_TRUE(WaitUntil([&] { return Edited(ProfileText(0)) && Settled(); })) << ProfileText(0);
    EXPECT_EQ(ProfileText(1), secondBefore);
    EXPECT_TRUE(Shows(files[0], 0));
    EXPECT_TRUE(Shows(files[1], 1));
}

INSTANTIATE_TEST_SUITE_P(Choices, PaneClickChoice, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "PreviewedFirst" : "Chosen";
                         });

// The other pane clicked and its file edited: Undo takes the edit back in that file, and the other
// file keeps its own.
TEST_F(PanesWindowTest, UndoAfterAPaneClickActsOnThatPanesFile) {
    ASSERT_NO_FATAL_FAILURE(OpenTwoPanes(2));
    ASSERT_NO_FATAL_FAILURE(ClickPane(0));
    ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_INCANDESCENT"));
    ASSERT_TRUE(WaitUntil([&] { return Edited(ProfileText(0)) && PanelSettled(files[0]); }))
        << ProfileText(0);
    const std::string edited = ProfileText(0);

    // As the Edit menu's Undo does.
    window->jobs().doUnDoSetting();
    EXPECT_TRUE(WaitUntil([&] { return ProfileText(0) != edited && PanelSettled(files[0]); }))
        << ProfileText(0);
    EXPECT_FALSE(Edited(ProfileText(0))) << ProfileText(0);
    EXPECT_EQ(ProfileText(1), secondBefore);
}

// The other pane clicked, then a user profile clicked in the profile list: the profile lands in the
// clicked pane's file, the panel shows it, and the other file keeps its own.
TEST_F(PanesWindowTest, AUserProfileClickedAfterAPaneClickLandsInThatPanesFile) {
    ASSERT_NO_FATAL_FAILURE(OpenTwoPanes(2));
    // Monochrome, which neither file is.
    const std::string monochrome = kMonochromeTone;
    ASSERT_NO_FATAL_FAILURE(AddMonochromeUserProfile("Mono"));
    ASSERT_NO_FATAL_FAILURE(ClickPane(0));
    EXPECT_TRUE(WaitUntil([&] { return PanelSettled(files[0]); })) << testing::PrintToString(Rows());
    const std::string other = ProfileText(1);
    ASSERT_EQ(ProfileText(0).find(monochrome), std::string::npos);
    ASSERT_EQ(other.find(monochrome), std::string::npos);

    ASSERT_NO_FATAL_FAILURE(ClickUserProfile("Mono"));
    EXPECT_TRUE(WaitUntil([&] {
        return ProfileText(0).find(monochrome) != std::string::npos && PanelSettled(files[0]);
    })) << ProfileText(0);
    EXPECT_EQ(ProfileText(1), other);
    EXPECT_EQ(apptest::SettingValue(*window, RawSettingKindToneStyle).toStdString(),
              Localizer::text("RawSetting_TONESTYLE_MONOCHRO").toStdString());
    EXPECT_TRUE(Shows(files[0], 0));
    EXPECT_TRUE(Shows(files[1], 1));
}

// What is made at once after a press on the other pane.
enum class RightAfterThePress { UserProfile, MenuChoice, Paste, Undo };

class ActRightAfterAPaneClick : public PanesMenuWindowTest,
                                public ::testing::WithParamInterface<RightAfterThePress> {};

// A press on the other pane makes it active at once: a user profile, a menu choice, Paste or Undo
// made right after it, before a double click could have followed, acts on the clicked pane's file
// or is refused while the busy overlay shows; the file of the pane left keeps its own.
TEST_P(ActRightAfterAPaneClick, ActsOnTheClickedPanesFileOrIsRefused) {
    ASSERT_NO_FATAL_FAILURE(OpenTwoPanes(2));
    const QString incandescent = Localizer::text("RawSetting_WhiteBalance_INCANDESCENT");
    const RightAfterThePress act = GetParam();
    window->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow(); }));
    if (act == RightAfterThePress::UserProfile) {
        ASSERT_NO_FATAL_FAILURE(AddMonochromeUserProfile("Mono"));
    }
    if (act == RightAfterThePress::Paste) {
        // The shade of the second file copied, and the second file given another white balance, so
        // a paste into it would change it.
        QTest::keyClick(window->windowHandle(), Qt::Key_C, Qt::ControlModifier);
        ASSERT_TRUE(Settled());
        ChooseValue(RawSettingKindWhiteBalance, incandescent);
        ASSERT_TRUE(WaitUntil([&] { return ProfileText(1) != secondBefore && PanelSettled(files[1]); }));
        secondBefore = ProfileText(1);
        window->activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow(); }));
    }
    const std::string firstBefore = ProfileText(0);
    ASSERT_FALSE(Edited(firstBefore));

    ASSERT_NO_FATAL_FAILURE(PressPane(0));
    const bool covered = Covered();
    bool chosen = false;
    switch (act) {
    case RightAfterThePress::UserProfile:
        ASSERT_NO_FATAL_FAILURE(ClickUserProfile("Mono"));
        break;
    case RightAfterThePress::MenuChoice:
        ASSERT_NO_FATAL_FAILURE(ClickSettingCell(RawSettingKindWhiteBalance));
        // Uncovered, the menu opens on rows of the clicked pane's file, or is refused on rows of
        // the file left and the panel greys until it is read for the clicked one.
        if (!covered) {
            ASSERT_TRUE(WaitUntil(
                [&] { return MenuOpen() || TableGreyed() || apptest::PanelReadForShownFile(*window); }));
            if (MenuOpen())
                chosen = ChooseInOpenMenu(incandescent);
        }
        break;
    case RightAfterThePress::Paste:
        QTest::keyClick(window->windowHandle(), Qt::Key_V, Qt::ControlModifier);
        break;
    case RightAfterThePress::Undo:
        QTest::keyClick(window->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
        break;
    }
    EXPECT_TRUE(WaitUntil([&] { return PanelSettled(files[0]); })) << testing::PrintToString(Rows());
    EXPECT_EQ(Container().activePreviewIndex(), 0);
    EXPECT_EQ(controller.GetStoreFileID(), files[0]);
    EXPECT_EQ(ProfileText(1), secondBefore) << "landed in the file of the pane left";
    const std::string first = ProfileText(0);
    switch (act) {
    case RightAfterThePress::UserProfile:
        // Uncovered, the click is taken for the clicked pane's file.
        if (!covered) {
            EXPECT_NE(first.find(kMonochromeTone), std::string::npos) << first;
        }
        break;
    case RightAfterThePress::MenuChoice:
        if (chosen)
            EXPECT_TRUE(Edited(first)) << first;
        else
            EXPECT_EQ(first, firstBefore);
        break;
    case RightAfterThePress::Paste:
        // Pasted into the clicked pane's file, or refused while busy.
        EXPECT_TRUE(first == firstBefore || Edited(first)) << first;
        break;
    case RightAfterThePress::Undo:
        EXPECT_TRUE(first == firstBefore || !Edited(first)) << first;
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Acts, ActRightAfterAPaneClick,
                         ::testing::Values(RightAfterThePress::UserProfile, RightAfterThePress::MenuChoice,
                                           RightAfterThePress::Paste, RightAfterThePress::Undo),
                         [](const ::testing::TestParamInfo<RightAfterThePress>& info) {
                             switch (info.param) {
                             case RightAfterThePress::UserProfile:
                                 return "UserProfile";
                             case RightAfterThePress::MenuChoice:
                                 return "MenuChoice";
                             case RightAfterThePress::Paste:
                                 return "Paste";
                             case RightAfterThePress::Undo:
                                 return "Undo";
                             }
                             return "";
                         });

// The panel moved to the other pane's file while its rows and the camera's settings are still of
// the file left: a menu choice in those rows is refused and the panel greys; neither file is
// written. Once the camera holds the panel's file, the panel is read again and takes choices.
TEST_F(PanesWindowTest, AChoiceInRowsOfAnotherFileThanThePanelsIsRefused) {
    ASSERT_NO_FATAL_FAILURE(OpenTwoPanes(2));
    const std::string firstBefore = ProfileText(0);
    RawSettingPainView& panel = *window->rawSettingPainView();
    panel.setCurrentFileID(files[0]);
    ASSERT_TRUE(Settled());
    ASSERT_EQ(panel.currentFileID(), files[0]);
    ASSERT_EQ(panel.settingView().rowsFileID(), files[1]);
    ASSERT_EQ(controller.GetStoreFileID(), files[1]);
    ASSERT_FALSE(TableGreyed());

    ASSERT_NO_FATAL_FAILURE(ClickSettingCell(RawSettingKindWhiteBalance));
    // Refused, the menu closes at once and the panel greys; a menu that stays open takes the item.
    const auto menuStaysOpen = [&] {
        return Table().openMenu() != nullptr && Table().openMenu()->isVisible() && Settled() &&
               Table().openMenu() != nullptr;
    };
    ASSERT_TRUE(WaitUntil([&] { return TableGreyed() || menuStaysOpen(); }));
    if (!TableGreyed())
        ChooseInOpenMenu(Localizer::text("RawSetting_WhiteBalance_INCANDESCENT"));
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(TableGreyed()) << "the refusal is not shown";
    EXPECT_EQ(ProfileText(0), firstBefore);
    EXPECT_EQ(ProfileText(1), secondBefore);
    EXPECT_EQ(panel.settingView().rowsFileID(), files[1]);

    // The camera takes the panel's file as a click on its pane gives it.
    ASSERT_NO_FATAL_FAILURE(ClickPane(0));
    EXPECT_TRUE(WaitUntil([&] { return PanelSettled(files[0]) && !TableGreyed(); }))
        << testing::PrintToString(Rows());
    ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_INCANDESCENT"));
    EXPECT_TRUE(WaitUntil([&] { return Edited(ProfileText(0)) && Settled(); })) << ProfileText(0);
    EXPECT_EQ(ProfileText(1), secondBefore);
}

// A pane without a file made active leaves no file edited: the panel shows no values and takes no
// choice, the file left keeps what it had, and the strip's selection stays. A click back on the
// pane of that file shows its values and takes a choice.
TEST_F(PanesMenuWindowTest, AnEmptyPaneMadeActiveTakesNoChoice) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1));
    window->splitZoom().setSplitMode(3);
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(Shows(files[0], 0));
    ASSERT_EQ(Pane(1)->currentfileID(), std::string());
    ASSERT_NO_FATAL_FAILURE(AddMonochromeUserProfile("Mono"));
    ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_SHADE"));
    ASSERT_TRUE(WaitUntil([&] { return Edited(ProfileText(0)) && PanelSettled(files[0]); }));
    const std::string before = ProfileText(0);

    ASSERT_NO_FATAL_FAILURE(ClickPane(1));
    EXPECT_TRUE(WaitUntil([&] { return PanelOf(std::string()) && WrittenValues() == 0; }))
        << testing::PrintToString(Rows());
    EXPECT_EQ(controller.GetStoreFileID(), std::string());
    EXPECT_EQ(Strip().getSelectedFileIDList(), std::vector<std::string>{files[0]});
    // No row to choose in, a user profile refused, Undo with nothing to take back.
    if (RowOf(RawSettingKindWhiteBalance) != -1) {
        ASSERT_NO_FATAL_FAILURE(ClickSettingCell(RawSettingKindWhiteBalance));
        ASSERT_TRUE(Settled());
        EXPECT_EQ(Table().openMenu(), nullptr);
    }
    ASSERT_NO_FATAL_FAILURE(ClickUserProfile("Mono"));
    ASSERT_TRUE(Settled());
    window->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow(); }));
    QTest::keyClick(window->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(ProfileText(0), before);

    ASSERT_NO_FATAL_FAILURE(ClickPane(0));
    EXPECT_TRUE(WaitUntil([&] { return PanelSettled(files[0]); })) << testing::PrintToString(Rows());
    EXPECT_EQ(controller.GetStoreFileID(), files[0]);
    EXPECT_EQ(ProfileText(0), before);
    EXPECT_EQ(apptest::SettingValue(*window, RawSettingKindWhiteBalance).toStdString(),
              Localizer::text("RawSetting_WhiteBalance_SHADE").toStdString());
    ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_INCANDESCENT"));
    EXPECT_TRUE(WaitUntil([&] { return ProfileText(0) != before && Settled(); })) << ProfileText(0);
    EXPECT_EQ(ProfileText(0).find(kMonochromeTone), std::string::npos);
}

// The other pane clicked, then Ctrl+R: the clicked pane's file is converted, not the other's. At the
// conversion's end each pane shows its own file, the clicked one is still active, and the panel
// shows its file.
TEST_F(PanesMenuWindowTest, CtrlRAfterAPaneClickConvertsThatPanesFileAndKeepsThePane) {
    ASSERT_NO_FATAL_FAILURE(OpenTwoPanes(2));
    ASSERT_NO_FATAL_FAILURE(ClickPane(0));
    EXPECT_TRUE(WaitUntil([&] { return PanelSettled(files[0]); })) << testing::PrintToString(Rows());
    const std::set<std::string> before = FolderNames();
    const auto written = [&] {
        std::set<std::string> names;
        for (const std::string& name : FolderNames())
            if (!before.contains(name))
                names.insert(name);
        return names;
    };

    // The offscreen platform leaves no window active once the settings menu has closed; a desktop
    // gives the activation back to the window.
    window->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow(); }));
    QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return !written().empty() && Settled(); })) << "nothing converted";
    std::set<std::string> stems;
    for (const std::string& name : written())
        stems.insert(fs::path(name).stem().string());
    EXPECT_EQ(stems, std::set<std::string>{fs::path(Name(1)).stem().string()})
        << testing::PrintToString(written());

    EXPECT_TRUE(WaitUntil([&] { return PanelSettled(files[0]); })) << testing::PrintToString(Rows());
    EXPECT_TRUE(Shows(files[0], 0));
    EXPECT_TRUE(Shows(files[1], 1));
    EXPECT_EQ(Container().activePreviewIndex(), 0);
    EXPECT_EQ(controller.GetStoreFileID(), files[0]);
    EXPECT_EQ(Strip().getSelectedFileIDList(), std::vector<std::string>{files[0]});
}

// A click from a RAW pane to a JPEG pane: the panel shows what it shows for the JPEG chosen in the
// strip, the camera holds no file's settings, and the RAW file keeps its profile.
TEST_F(PanesWindowTest, AClickOnAJpegPaneLeavesTheRawFile) {
    rcnvtest::WriteBytes(images.path / "P1010002.JPG", rawgen::PreviewJpeg(Convertible()));
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1, {}, 1));
    const std::vector<std::string> strip = Strip().getFileIDList();
    ASSERT_EQ(strip.size(), 2u);
    const std::string jpeg = strip[0] == files[0] ? strip[1] : strip[0];
    window->splitZoom().setSplitMode(3);
    ASSERT_TRUE(Settled());
    ASSERT_NO_FATAL_FAILURE(ClickPane(1));
    ASSERT_NO_FATAL_FAILURE(ClickCell(jpeg));
    ASSERT_TRUE(WaitUntil([&] { return Shows(jpeg, 1) && PanelOf(jpeg); }));
    const std::vector<std::string> jpegRows = Rows();
    ASSERT_NO_FATAL_FAILURE(ClickPane(0));
    ASSERT_TRUE(WaitUntil([&] { return PanelSettled(files[0]); })) << testing::PrintToString(Rows());
    ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_SHADE"));
    ASSERT_TRUE(WaitUntil([&] { return Edited(ProfileText(0)) && PanelSettled(files[0]); }))
        << ProfileText(0);
    const std::string rawProfile = ProfileText(0);

    ASSERT_NO_FATAL_FAILURE(ClickPane(1));
    EXPECT_TRUE(WaitUntil([&] { return PanelOf(jpeg) && Rows() == jpegRows; }))
        << testing::PrintToString(Rows());
    EXPECT_EQ(controller.GetStoreFileID(), std::string());
    EXPECT_EQ(ProfileText(0), rawProfile);
    EXPECT_TRUE(Shows(files[0], 0));
    EXPECT_TRUE(Shows(jpeg, 1));
}

// The other pane clicked, then the camera unplugged and plugged in again: the clicked pane keeps its
// file, and the panel shows it.
TEST_F(PanesWindowTest, AfterTheCameraCameBackTheClickedPaneKeepsItsFile) {
    ASSERT_NO_FATAL_FAILURE(OpenTwoPanes(2));
    ASSERT_NO_FATAL_FAILURE(ClickPane(0));
    ASSERT_TRUE(WaitUntil([&] { return PanelSettled(files[0]); })) << testing::PrintToString(Rows());
    ASSERT_EQ(camera->PlugCamera(0), 0);
    ASSERT_TRUE(
        WaitUntil([&] { return !Owner().isConnected() && !Owner().isConnectUpdating() && Settled(); }));
    ASSERT_EQ(camera->PlugCamera(1), 0);
    EXPECT_TRUE(WaitUntil([&] {
        return Owner().isConnected() && !Owner().isConnectUpdating() && Shows(files[0], 0) &&
               PanelSettled(files[0]);
    })) << testing::PrintToString(Rows());
    EXPECT_EQ(Container().activePreviewIndex(), 0);
    EXPECT_EQ(controller.GetStoreFileID(), files[0]);
}

// A click on the other pane while a strip click's development is held in the camera falls on the
// busy overlay: the development is shown in the pane it was made for, and then the click is taken,
// which makes the other pane active with its own file. A click once the window is idle is taken.
TEST_F(PanesWindowTest, AClickDuringALoadFallsOnTheOverlayAndIsTakenAfterIt) {
    ASSERT_NO_FATAL_FAILURE(OpenTwoPanes(3));
    ASSERT_EQ(camera->HoldNextCall("CAMKIT_ConvertRAWImage"), 0);
    ASSERT_NO_FATAL_FAILURE(ClickCell(files[2]));
    ASSERT_TRUE(WaitUntil([&] { return camera->WaitUntilHeld("CAMKIT_ConvertRAWImage", 1) == 0; }));
    ASSERT_TRUE(WaitUntil([&] { return Shows(files[2], 1); }));
    ASSERT_FALSE(window->isProgressIndicatorViewHidden());
    const uint64_t loaded = Pane(1)->contentChanges();
    ASSERT_NO_FATAL_FAILURE(PressPane(0));
    EXPECT_EQ(Container().activePreviewIndex(), 1);
    ASSERT_EQ(camera->ReleaseCall("CAMKIT_ConvertRAWImage"), 0);
    EXPECT_TRUE(WaitUntil([&] { return Container().activePreviewIndex() == 0 && PanelSettled(files[0]); }))
        << testing::PrintToString(Rows());
    EXPECT_TRUE(Shows(files[0], 0));
    EXPECT_TRUE(Shows(files[2], 1));
    EXPECT_GT(Pane(1)->contentChanges(), loaded) << "the load's development went elsewhere";
    EXPECT_EQ(controller.GetStoreFileID(), files[0]);
    EXPECT_EQ(Strip().getSelectedFileIDList(), std::vector<std::string>{files[0]});

    ASSERT_NO_FATAL_FAILURE(ClickPane(1));
    EXPECT_TRUE(WaitUntil([&] { return PanelSettled(files[2]); })) << testing::PrintToString(Rows());
    EXPECT_EQ(controller.GetStoreFileID(), files[2]);
    EXPECT_EQ(Strip().getSelectedFileIDList(), std::vector<std::string>{files[2]});
}

// A step whose development is held in the camera: the panel, still of the file left, greys while it
// waits for the next file's settings, and shows them, enabled, once the development has ended. A
// choice made in the rows of the file left after the camera took the next file goes to neither.
TEST_F(PanesWindowTest, ThePanelWaitsGreyedForTheNextFilesSettings) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    ASSERT_TRUE(PanelSettled(files[0]));
    ASSERT_FALSE(TableGreyed());
    ASSERT_EQ(camera->HoldNextCall("CAMKIT_ConvertRAWImage"), 0);
    ASSERT_NO_FATAL_FAILURE(ClickCell(files[1]));
    ASSERT_TRUE(WaitUntil([&] { return camera->WaitUntilHeld("CAMKIT_ConvertRAWImage", 1) == 0; }));
    ASSERT_TRUE(WaitUntil([&] { return controller.GetStoreFileID() == files[1]; }));
    RawSettingView& table = window->rawSettingPainView()->settingView();
    // The rows of the file left, or of none when they were read while the camera was between files.
    ASSERT_NE(table.rowsFileID(), files[1]);
    // The overlay takes the pointer while the step runs, and the table greys a moment after the
    // camera took the next file: the choice is handed to the table as its menu hands an item
    // chosen, which models a menu opened on the file left just before and a key made meanwhile.
    constexpr int64_t incandescent = 6;
    table.perform(RawSettingAction::WhiteBalance, RawSettingKindWhiteBalance, incandescent);
    EXPECT_TRUE(WaitUntil([&] { return TableGreyed(); }, 5000)) << "the panel of the file left stays open";
    ASSERT_EQ(camera->ReleaseCall("CAMKIT_ConvertRAWImage"), 0);
    EXPECT_TRUE(WaitUntil([&] { return PanelSettled(files[1]) && !TableGreyed(); }));
    EXPECT_EQ(table.rowsFileID(), files[1]);
    // Leaving the file writes its pending change, if one was taken.
    ASSERT_NO_FATAL_FAILURE(ClickCell(files[0]));
    EXPECT_TRUE(WaitUntil([&] { return PanelSettled(files[0]); }));
    EXPECT_FALSE(Edited(ProfileText(0))) << ProfileText(0);
    EXPECT_FALSE(Edited(ProfileText(1))) << ProfileText(1);
}

// The camera's slots and a monochrome user profile listed, both lists open.
class StepWindowTest : public PanesMenuWindowTest {
protected:
    void ShowSlotsAndProfile() {
        ASSERT_NO_FATAL_FAILURE(AddMonochromeUserProfile("Mono"));
        ASSERT_NO_FATAL_FAILURE(ShowCameraSlots());
        ASSERT_TRUE(WaitUntil([&] { return UserList().isVisible() && CameraList().model()->rowCount() >= 4; }));
    }
    // What takes a press at the middle of the pane.
    QWidget* UnderPane(int32_t index) {
        PreviewPaneWidget* pane = window->previewPainWidget()->paneWidget(index);
        return window->childAt(pane->mapTo(window.get(), pane->rect().center()));
    }
    bool Idle() { return WindowDelegate().processingStatus().getProcessingStatus() == ProcessingStatusIdle; }
};

// The presses on the panes made while a step's development is held, and the pane the last one was on.
struct PressesDuringAStep {
    const char* name;
    std::vector<int32_t> panes;
    int32_t last;
};

class PressesPutOff : public StepWindowTest, public ::testing::WithParamInterface<PressesDuringAStep> {};

// A camera slot clicked for the active pane's file, its development held in the camera: from the
// click until the development is shown the window is busy, the overlay over it with the busy pointer
// and the status not idle, also after the slot's job has ended. Presses on the panes meanwhile leave
// no trace, and a user profile and Paste write nothing. The last press is put off: the step's end
// makes its pane active before the window takes any click or key (a press back on the active pane
// leaves it so), and a user profile clicked then goes into that pane's file; the other file keeps
// its profile byte for byte.
TEST_P(PressesPutOff, AStepIsBusyUntilItsDevelopmentIsShownThenTakesTheLastPanePressed) {
    const PressesDuringAStep& c = GetParam();
    const int32_t other = c.last == 0 ? 1 : 0;
    ASSERT_NO_FATAL_FAILURE(OpenTwoPanes(2));
    ASSERT_NO_FATAL_FAILURE(ShowSlotsAndProfile());
    window->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow(); }));
    QTest::keyClick(window->windowHandle(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(Settled());
    ASSERT_EQ(Container().activePreviewIndex(), 1);
    const std::string firstBefore = ProfileText(0);

    ASSERT_EQ(camera->HoldNextCall("CAMKIT_ConvertRAWImage"), 0);
    ASSERT_NO_FATAL_FAILURE(ClickCameraSlot(2));
    EXPECT_TRUE(Covered()) << "the click shows no busy state";
    ASSERT_TRUE(WaitUntil([&] { return camera->WaitUntilHeld("CAMKIT_ConvertRAWImage", 1) == 0; }));
    // The slot's job has ended and set its status.
    ASSERT_TRUE(WaitUntil([&] {
        return !window->jobs().isJobRunning() &&
               WindowDelegate().processingStatus().getProcessingStatus() != ProcessingStatusProfileJob;
    }));
    const std::string slotWritten = ProfileText(1);
    const uint64_t loaded = Pane(1)->contentChanges();
    const uint64_t firstShown = Pane(0)->contentChanges();
    EXPECT_TRUE(Covered());
    EXPECT_FALSE(Idle()) << "the slot's job ended the step before its development";

    QWidget* pressed = UnderPane(0);
    ASSERT_NE(pressed, nullptr);
    EXPECT_FALSE(window->previewPainWidget()->paneWidget(0)->isAncestorOf(pressed));
    EXPECT_EQ(pressed->cursor().shape(), Qt::BusyCursor);
    for (const int32_t pane : c.panes)
        ASSERT_NO_FATAL_FAILURE(PressPane(pane));
    ASSERT_NO_FATAL_FAILURE(ClickUserProfile("Mono"));
    QTest::keyClick(window->windowHandle(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(Covered());
    EXPECT_FALSE(Idle());
    EXPECT_EQ(Container().activePreviewIndex(), 1);
    EXPECT_EQ(Pane(0)->contentChanges(), firstShown);
    EXPECT_EQ(ProfileText(0), firstBefore) << "written while the step ran";
    EXPECT_EQ(ProfileText(1), slotWritten) << "written while the step ran";

    // Sampled at every turn of the event loop until the last pressed pane's file is the panel's:
    // the window takes clicks and keys (uncovered and idle) only with that pane active.
    bool freedEarly = false;
    bool freedOnAnotherPane = false;
    ASSERT_EQ(camera->ReleaseCall("CAMKIT_ConvertRAWImage"), 0);
    EXPECT_TRUE(WaitUntil([&] {
        if (Pane(1)->contentChanges() == loaded && (!Covered() || Idle()))
            freedEarly = true;
        if (!Covered() && Idle() && Container().activePreviewIndex() != c.last)
            freedOnAnotherPane = true;
        return PanelSettled(files[c.last], 0);
    })) << testing::PrintToString(Rows());
    EXPECT_FALSE(freedEarly) << "the window was free before the step's development was shown";
    EXPECT_FALSE(freedOnAnotherPane) << "the window took picks before the press put off";
    EXPECT_GT(Pane(1)->contentChanges(), loaded);
    EXPECT_TRUE(Shows(files[1], 1));
    EXPECT_EQ(Container().activePreviewIndex(), c.last) << "the last press put off was not taken";
    EXPECT_EQ(controller.GetStoreFileID(), files[c.last]);
    EXPECT_EQ(Strip().getSelectedFileIDList(), std::vector<std::string>{files[c.last]});
    EXPECT_EQ(ProfileText(0), firstBefore) << "a profile or a paste made during the step was taken";
    EXPECT_EQ(ProfileText(1), slotWritten) << "a profile or a paste made during the step was taken";

    const std::string otherBefore = ProfileText(other);
    ASSERT_NO_FATAL_FAILURE(ClickUserProfile("Mono"));
    EXPECT_TRUE(WaitUntil([&] {
        return ProfileText(c.last).find(kMonochromeTone) != std::string::npos &&
               PanelSettled(files[c.last], 0);
    })) << ProfileText(c.last);
    EXPECT_EQ(ProfileText(other), otherBefore) << "the profile landed in the file of the other pane";
    EXPECT_EQ(Container().activePreviewIndex(), c.last);
}

INSTANTIATE_TEST_SUITE_P(Presses, PressesPutOff,
                         ::testing::Values(PressesDuringAStep{"OnTheOtherPane", {0}, 0},
                                           PressesDuringAStep{"OnTheOtherPaneAndBack", {0, 1}, 1}),
                         [](const ::testing::TestParamInfo<PressesDuringAStep>& info) {
                             return std::string(info.param.name);
                         });

// What starts a step: a camera slot clicked, a value chosen in the table, a white-balance shift
// chosen in its picker (OK clicked or Return typed), or Undo. A value chosen is held either before its
// development is asked for (the settings queue applying it) or in it, a shift before it; a slot
// either after its job or while its job greys the window.
enum class StepStart {
    CameraSlot,
    CameraSlotJob,
    TableValue,
    TableValueApplying,
    PickerOK,
    PickerReturn,
    Undo
};

bool IsPicker(StepStart step) {
    return step == StepStart::PickerOK || step == StepStart::PickerReturn;
}

std::string StepName(StepStart step) {
    switch (step) {
    case StepStart::CameraSlot:
        return "CameraSlot";
    case StepStart::CameraSlotJob:
        return "CameraSlotJob";
    case StepStart::TableValue:
        return "TableValue";
    case StepStart::TableValueApplying:
        return "TableValueApplying";
    case StepStart::PickerOK:
        return "PickerOK";
    case StepStart::PickerReturn:
        return "PickerReturn";
    case StepStart::Undo:
        return "Undo";
    }
    return "Step";
}

// Steps of the second file, shown in the active second pane, whose development the camera holds.
class HeldStepWindowTest : public StepWindowTest {
protected:
    // Three files, two panes: the first pane shows the first file, the second pane (active) the
    // second, edited; the camera's slots listed and the strip focused.
    void OpenForSteps() {
        ASSERT_NO_FATAL_FAILURE(OpenTwoPanes(3));
        ASSERT_NO_FATAL_FAILURE(ShowCameraSlots());
        ASSERT_NO_FATAL_FAILURE(ClickCell(files[1]));
        ASSERT_TRUE(PanelSettled(files[1]));
        window->activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow(); }));
        ASSERT_EQ(Container().activePreviewIndex(), 1);
    }
    void TearDown() override {
        OpenSettingsQueue();
        StepWindowTest::TearDown();
    }
    // The step started through the window, its development held in the camera and, for a slot,
    // its job over; a value chosen and held in the settings queue, before its development: the
    // window is busy.
    // A slot's job greying the window: `inputs` are made on the turn after the greying handed the
    // clicked list's focus on to the next control, before the job's end can be shown.
    void StartHeldStep(
        StepStart step, const std::function<void()>& sample = [] {},
        const std::function<void()>& inputs = {}) {
        // The picker's own previews are developed before its choice is held.
        if (!IsPicker(step)) {
            ASSERT_EQ(camera->HoldNextCall("CAMKIT_ConvertRAWImage"), 0);
        }
        bool made = false;
        bool greyed = false;
        QMetaObject::Connection watch;
        if (step == StepStart::CameraSlotJob)
            watch = QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget* old, QWidget*) {
                if (old != &CameraList() || CameraList().isEnabled())
                    return;
                QObject::disconnect(watch);
                // Queued at the greying, ahead of the job's end.
                QMetaObject::invokeMethod(
                    window.get(),
                    [&] {
                        greyed = !CameraList().isEnabled() && window->focusWidget() != &CameraList();
                        inputs();
                        made = true;
                    },
                    Qt::QueuedConnection);
            });
        switch (step) {
        case StepStart::CameraSlot:
        case StepStart::CameraSlotJob:
            ASSERT_NO_FATAL_FAILURE(ClickCameraSlot(2));
            break;
        case StepStart::TableValue:
        case StepStart::TableValueApplying:
            if (step == StepStart::TableValueApplying)
                SerialRawSettingExecutor::Process().Submit([opened = m_queueOpened] { opened.wait(); });
            ASSERT_NO_FATAL_FAILURE(ChooseValue(RawSettingKindWhiteBalance,
                                                Localizer::text("RawSetting_WhiteBalance_INCANDESCENT")));
            break;
        case StepStart::PickerOK:
        case StepStart::PickerReturn:
            ASSERT_NO_FATAL_FAILURE(ChooseShiftInPicker(step == StepStart::PickerReturn));
            break;
        case StepStart::Undo:
            QTest::keyClick(window->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
            break;
        }
        if (step == StepStart::TableValueApplying || IsPicker(step)) {
            // The choice reaches the panel queued behind the menu's close; a mark queued now, after it.
            bool reached = false;
            QMetaObject::invokeMethod(
                window.get(), [&reached] { reached = true; }, Qt::QueuedConnection);
            ASSERT_TRUE(WaitUntil([&] {
                sample();
                return reached;
            }));
            EXPECT_TRUE(Covered()) << "the window is free between the choice and its development";
            return;
        }
        if (step == StepStart::CameraSlotJob) {
            const bool done = WaitUntil([&] {
                sample();
                return made;
            });
            QObject::disconnect(watch);
            ASSERT_TRUE(done) << "the slot's job never greyed the window";
            ASSERT_TRUE(greyed) << "the inputs were made after the job's end";
            return;
        }
        ASSERT_TRUE(WaitUntil([&] {
            sample();
            return camera->WaitUntilHeld("CAMKIT_ConvertRAWImage", 1) == 0;
        }));
        ASSERT_TRUE(WaitUntil([&] {
            sample();
            return !window->jobs().isJobRunning();
        }));
        // The development posts the overlay before it calls the camera: seen held, the post may
        // still wait in the queue.
        QCoreApplication::processEvents();
        ASSERT_TRUE(Covered());
    }
    // The held step goes on: a value's application, then its development, sampled meanwhile.
    void ReleaseHeldStep(const std::function<void()>& sample) {
        if (OpenSettingsQueue()) {
            ASSERT_TRUE(WaitUntil([&] {
                sample();
                return camera->WaitUntilHeld("CAMKIT_ConvertRAWImage", 1) == 0;
            }));
        }
        ASSERT_EQ(camera->ReleaseCall("CAMKIT_ConvertRAWImage"), 0);
    }
    // The white-balance shift's picker opened from its row, another shift clicked in it and previewed,
    // then, with the development held and the settings queue holding the choice, OK clicked or Return
    // typed in its window. The picker runs modally: it is worked from inside its own loop.
    void ChooseShiftInPicker(bool byReturn) {
        bool chosen = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* picker = dynamic_cast<PickerWindowWidget*>(QApplication::activeModalWidget());
            if (picker == nullptr || std::exchange(chosen, true))
                return;
            poll.stop();
            QPushButton* ok = nullptr;
            for (QPushButton* button : picker->findChildren<QPushButton*>())
                if (button->text() == Localizer::text("WBShift_OK"))
                    ok = button;
            PickerViewWidget* grid = picker->pickerView();
            if (ok != nullptr)
                apptest::ClickThroughWindow(grid, QPoint(grid->width() / 4, grid->height() / 4));
            // The picker keeps the status busy while it is open.
            const auto previewed = [&] {
                return ok->isEnabled() && apptest::SettleWindow(Owner(), *commands, dispatcher);
            };
            if (ok == nullptr || !WaitUntil(previewed)) {
                ADD_FAILURE() << "the picker's preview did not settle";
                QTest::keyClick(picker->windowHandle(), Qt::Key_Escape);
                return;
            }
            ASSERT_EQ(camera->HoldNextCall("CAMKIT_ConvertRAWImage"), 0);
            SerialRawSettingExecutor::Process().Submit([opened = m_queueOpened] { opened.wait(); });
            if (byReturn)
                QTest::keyClick(picker->windowHandle(), Qt::Key_Return);
            else
                apptest::ClickThroughWindow(ok, ok->rect().center());
        });
        poll.start(10);
        ASSERT_NO_FATAL_FAILURE(ClickSettingCell(RawSettingKindWhiteBalanceShift));
        poll.stop();
        ASSERT_TRUE(chosen) << "no picker opened";
        ASSERT_EQ(QApplication::activeModalWidget(), nullptr) << "the picker stayed open";
    }
    // Whether the settings queue was held.
    bool OpenSettingsQueue() {
        if (std::exchange(m_queueOpen, true))
            return false;
        m_openQueue.set_value();
        return true;
    }
    // Camera slot 3 clicked is ticked for the file, whose profile holds it, and no other file's
    // profile changes. The slots of the simulated camera hold the same values: a file that had one
    // keeps its text.
    void ExpectASlotLandsIn(const std::string& fileID, size_t index) {
        ASSERT_TRUE(WaitUntil([&] { return !TableGreyed() && CameraList().isEnabled(); }))
            << "the panel takes no click";
        std::map<std::string, std::string> expected = ProfileFiles();
        ASSERT_NO_FATAL_FAILURE(ClickCameraSlot(3));
        EXPECT_TRUE(WaitUntil([&] {
            return ProfileLogic().selectProfileValue() == RawProfileView::kSelectCameraSlotBase - 3 &&
                   PanelSettled(fileID);
        })) << ProfileLogic().selectProfileValue();
        EXPECT_EQ(window->rawSettingPainView()->currentFileID(), fileID);
        const std::string written = Profile(index).filename().string();
        std::map<std::string, std::string> now = ProfileFiles();
        EXPECT_NE(now[written].find("<WhiteBalance>Auto</WhiteBalance>"), std::string::npos)
            << "the slot did not land in " << written << ": " << now[written];
        now.erase(written);
        expected.erase(written);
        EXPECT_EQ(now, expected) << "the slot landed in another file";
    }

private:
    std::promise<void> m_openQueue;
    std::shared_future<void> m_queueOpened = m_openQueue.get_future().share();
    bool m_queueOpen = false;
};

// An arrow and a press on the first pane made during a step, in either order.
struct InputsDuringAStep {
    StepStart step;
    bool keyFirst;
    Qt::Key key;
    // The files the first and the second pane show at the end, when the first pane is active.
    size_t first;
    size_t second;
    const char* name;
};

class InputsPutOff : public HeldStepWindowTest, public ::testing::WithParamInterface<InputsDuringAStep> {};

// An arrow on the strip and a press on the other pane during a step change nothing until the step's
// development is shown; then they are carried out in the order made, as they would have been without
// the step: an arrow's file is shown in the active pane before the press makes the other pane
// active. The panel shows the active pane's file and takes a click, which lands in that file alone.
TEST_P(InputsPutOff, AreCarriedOutInTheOrderMadeOnceTheStepIsShown) {
    const InputsDuringAStep& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenForSteps());
    uint64_t firstShown = 0;
    uint64_t secondShown = 0;
    const auto inputs = [&] {
        firstShown = Pane(0)->contentChanges();
        secondShown = Pane(1)->contentChanges();
        const auto arrow = [&] { QTest::keyClick(window->windowHandle(), c.key); };
        if (c.keyFirst)
            arrow();
        ASSERT_NO_FATAL_FAILURE(PressPane(0));
        if (!c.keyFirst)
            arrow();
    };
    ASSERT_NO_FATAL_FAILURE(StartHeldStep(
        c.step, [] {}, inputs));
    if (c.step != StepStart::CameraSlotJob)
        inputs();
    EXPECT_TRUE(Covered());
    EXPECT_EQ(Strip().getSelectedFileIDList(), std::vector<std::string>{files[1]}) << "the arrow was taken";
    EXPECT_EQ(Container().activePreviewIndex(), 1) << "the press was taken";
    EXPECT_EQ(Pane(0)->contentChanges(), firstShown);
    EXPECT_EQ(Pane(1)->contentChanges(), secondShown);
    EXPECT_EQ(Owner().currentProcessingFileID, std::string()) << "a load started during the step";

    ASSERT_NO_FATAL_FAILURE(ReleaseHeldStep([] {}));
    EXPECT_TRUE(WaitUntil([&] {
        return Container().activePreviewIndex() == 0 && Shows(files[c.first], 0) &&
               Shows(files[c.second], 1) && PanelSettled(files[c.first], 0);
    })) << testing::PrintToString(Rows());
    EXPECT_EQ(Container().activePreviewIndex(), 0);
    EXPECT_TRUE(Shows(files[c.first], 0));
    EXPECT_TRUE(Shows(files[c.second], 1));
    EXPECT_EQ(window->rawSettingPainView()->currentFileID(), files[c.first]);
    EXPECT_EQ(controller.GetStoreFileID(), files[c.first]);
    EXPECT_EQ(Strip().getSelectedFileIDList(), std::vector<std::string>{files[c.first]});
    ASSERT_NO_FATAL_FAILURE(ExpectASlotLandsIn(files[c.first], c.first));
}

std::vector<InputsDuringAStep> InputsDuringSteps() {
    std::vector<InputsDuringAStep> cases;
    for (const StepStart step : {StepStart::CameraSlot, StepStart::CameraSlotJob, StepStart::TableValue,
                                 StepStart::TableValueApplying, StepStart::Undo}) {
        // Left to the file the other pane shows, then a press there.
        cases.push_back({step, true, Qt::Key_Left, 0, 0, "LeftThenPress"});
        // The press, then Right from the pressed pane's file to the one the second pane shows.
        cases.push_back({step, false, Qt::Key_Right, 1, 1, "PressThenRight"});
    }
    // A shift chosen in its picker, OK clicked or Return typed.
    for (const StepStart step : {StepStart::PickerOK, StepStart::PickerReturn})
        cases.push_back({step, true, Qt::Key_Left, 0, 0, "LeftThenPress"});
    // Right to a file no pane shows: it is shown in the second pane before the press is taken.
    for (const StepStart step : {StepStart::CameraSlot, StepStart::CameraSlotJob})
        cases.push_back({step, true, Qt::Key_Right, 0, 2, "RightToAnotherFileThenPress"});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Inputs, InputsPutOff, ::testing::ValuesIn(InputsDuringSteps()),
                         [](const ::testing::TestParamInfo<InputsDuringAStep>& info) {
                             return StepName(info.param.step) + info.param.name;
                         });

// An input made through the window: a press on a pane (0 the other pane, 1 the pane active at the
// start), or an arrow when no pane is named.
struct MadeInput {
    int32_t pane;
    Qt::Key key;
};
constexpr MadeInput kPressOther{0, Qt::Key_unknown};
constexpr MadeInput kPressBack{1, Qt::Key_unknown};
constexpr MadeInput kRight{-1, Qt::Key_Right};
constexpr MadeInput kLeft{-1, Qt::Key_Left};

// The inputs, and the files (by index) the first and the second pane show and the active pane when
// the same inputs are made one by one at rest: the strip selects the active pane's file, the panel
// shows it.
struct SequenceDuringAStep {
    const char* name;
    StepStart step;
    std::vector<MadeInput> inputs;
    size_t first;
    size_t second;
    int32_t active;
};

// What the window shows: the panes' files, the active pane, the strip's selection and the panel's file.
struct ShownState {
    std::string first;
    std::string second;
    int32_t active = -1;
    std::vector<std::string> selected;
    std::string panel;
    bool operator==(const ShownState&) const = default;
};

void PrintTo(const ShownState& state, std::ostream* out) {
    *out << "panes " << state.first << " | " << state.second << ", active " << state.active << ", selected "
         << testing::PrintToString(state.selected) << ", panel " << state.panel;
}

class SequenceWindowTest : public HeldStepWindowTest {
protected:
    // The file's cell scrolled into the strip's view and clicked.
    void ClickCellInView(const std::string& fileID) {
        if (ThumbnailDocumentView* document = Strip().thumbnailScrollView().documentView())
            document->scrollToIndex(Strip().findThumbnailItemIndexWithFileIDStr(fileID));
        ASSERT_TRUE(WaitUntil([&] { return Cell(fileID) != nullptr; }));
        ASSERT_NO_FATAL_FAILURE(ClickCell(fileID));
    }
    // Four files: the first pane shows the second file, the second pane (active) the third.
    void ShowStart() {
        ASSERT_NO_FATAL_FAILURE(ClickPane(0));
        ASSERT_TRUE(PanelSettled(Pane(0)->currentfileID()));
        ASSERT_NO_FATAL_FAILURE(ClickCellInView(files[1]));
        ASSERT_TRUE(WaitUntil([&] { return Shows(files[1], 0) && PanelSettled(files[1]); }));
        ASSERT_NO_FATAL_FAILURE(ClickPane(1));
        ASSERT_TRUE(PanelSettled(Pane(1)->currentfileID()));
        ASSERT_NO_FATAL_FAILURE(ClickCellInView(files[2]));
        ASSERT_TRUE(WaitUntil([&] { return Shows(files[2], 1) && PanelSettled(files[2]); }));
        window->activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow(); }));
    }
    void Make(const MadeInput& input) {
        if (input.pane >= 0)
            ASSERT_NO_FATAL_FAILURE(PressPane(input.pane));
        else
            QTest::keyClick(window->windowHandle(), input.key);
    }
    ShownState Now() {
        return {Pane(0)->currentfileID(), Pane(1)->currentfileID(), Container().activePreviewIndex(),
                Strip().getSelectedFileIDList(), window->rawSettingPainView()->currentFileID()};
    }
    size_t IndexOf(const std::string& fileID) {
        return static_cast<size_t>(std::find(files.begin(), files.end(), fileID) - files.begin());
    }
};

class SequencesPutOff : public SequenceWindowTest,
                        public ::testing::WithParamInterface<SequenceDuringAStep> {};

// Presses and arrows made during a step change nothing until the step's development is shown; then
// they are carried out in the order made, and the window ends as the same inputs made one by one at
// rest leave it: the panes' files, the active pane, the strip's selection and the panel. A slot then
// lands in the active pane's file alone.
TEST_P(SequencesPutOff, EndAsTheSameInputsAtRest) {
    const SequenceDuringAStep& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenTwoPanes(4));
    ASSERT_NO_FATAL_FAILURE(ShowCameraSlots());
    ASSERT_NO_FATAL_FAILURE(ShowStart());
    const std::string& activeFile = files[c.active == 0 ? c.first : c.second];
    const ShownState atRest{files[c.first], files[c.second], c.active, {activeFile}, activeFile};
    if (c.step == StepStart::Undo) {
        // Something to undo in the active pane's file.
        ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_DAYLIGHT"));
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(Profile(2)) && PanelSettled(files[2]); }));
    }
    const ShownState start = Now();
    ASSERT_NO_FATAL_FAILURE(StartHeldStep(c.step));
    for (const MadeInput& input : c.inputs)
        ASSERT_NO_FATAL_FAILURE(Make(input));
    EXPECT_TRUE(Covered());
    EXPECT_EQ(Now(), start) << "an input was taken during the step";
    ASSERT_NO_FATAL_FAILURE(ReleaseHeldStep([] {}));
    EXPECT_TRUE(WaitUntil([&] { return Now() == atRest && PanelSettled(atRest.panel, 0) && !Covered(); }))
        << testing::PrintToString(Now()) << " at rest " << testing::PrintToString(atRest);
    EXPECT_EQ(Now(), atRest);
    EXPECT_EQ(controller.GetStoreFileID(), atRest.panel);
    ASSERT_NO_FATAL_FAILURE(ExpectASlotLandsIn(atRest.panel, IndexOf(atRest.panel)));
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, SequencesPutOff,
    ::testing::Values(
        SequenceDuringAStep{
            "PressOtherArrowPressBack", StepStart::CameraSlot, {kPressOther, kRight, kPressBack}, 2, 2, 1},
        SequenceDuringAStep{
            "UndoPressOtherArrowPressBack", StepStart::Undo, {kPressOther, kRight, kPressBack}, 2, 2, 1},
        SequenceDuringAStep{
            "PressOtherArrowPressOther", StepStart::CameraSlot, {kPressOther, kRight, kPressOther}, 2, 2, 0},
        SequenceDuringAStep{"PressOtherArrowPressBackArrow",
                            StepStart::CameraSlot,
                            {kPressOther, kRight, kPressBack, kRight},
                            2,
                            3,
                            1},
        SequenceDuringAStep{"PressOtherRightPressBackPressOther",
                            StepStart::CameraSlot,
                            {kPressOther, kRight, kPressBack, kPressOther},
                            2,
                            2,
                            0},
        // The road once seen to leave the strip on a file no pane showed.
        SequenceDuringAStep{"PressOtherLeftPressBackLeft",
                            StepStart::CameraSlot,
                            {kPressOther, kLeft, kPressBack, kLeft},
                            0,
                            1,
                            1}),
    [](const ::testing::TestParamInfo<SequenceDuringAStep>& info) { return std::string(info.param.name); });

// Press other, Left, press back, Left during a step, the last Left let go only while the first
// Left's file is developed after the step: the key-up ends the Left put off before it, whose file
// is then shown in the active pane, and the strip, the panes and the panel agree; a slot lands.
TEST_F(SequenceWindowTest, AKeyUpMadeWhileItsArrowWaitsEndsIt) {
    ASSERT_NO_FATAL_FAILURE(OpenTwoPanes(4));
    ASSERT_NO_FATAL_FAILURE(ShowCameraSlots());
    ASSERT_NO_FATAL_FAILURE(ShowStart());
    ASSERT_NO_FATAL_FAILURE(StartHeldStep(StepStart::CameraSlot));
    ASSERT_NO_FATAL_FAILURE(Make(kPressOther));
    ASSERT_NO_FATAL_FAILURE(Make(kLeft));
    ASSERT_NO_FATAL_FAILURE(Make(kPressBack));
    QTest::keyPress(window->windowHandle(), Qt::Key_Left);
    ASSERT_NO_FATAL_FAILURE(ReleaseHeldStep([] {}));
    // Nothing runs on the main thread between: the first Left's development is asked for after the
    // step's is shown.
    ASSERT_EQ(camera->HoldNextCall("CAMKIT_ConvertRAWImage"), 0);
    ASSERT_TRUE(WaitUntil([&] { return camera->WaitUntilHeld("CAMKIT_ConvertRAWImage", 1) == 0; }));
    QTest::keyRelease(window->windowHandle(), Qt::Key_Left);
    ASSERT_EQ(camera->ReleaseCall("CAMKIT_ConvertRAWImage"), 0);
    const ShownState expected{files[0], files[1], 1, {files[1]}, files[1]};
    EXPECT_TRUE(WaitUntil([&] { return Now() == expected && PanelSettled(files[1], 0) && !Covered(); }))
        << testing::PrintToString(Now());
    EXPECT_EQ(Now(), expected);
    EXPECT_FALSE(Strip().isKeyPress()) << "the arrow stays held";
    ASSERT_NO_FATAL_FAILURE(ExpectASlotLandsIn(files[1], 1));
}

// What keeps the preview busy at rest, held in the camera: an arrow's load, the shown file developed
// again for a zoom, a pane pressed whose file the camera does not hold yet (its file sent).
enum class BusyKind { ArrowLoad, ZoomDevelopment, PanePressSend };

class PressDuringABusyPreview : public StepWindowTest, public ::testing::WithParamInterface<BusyKind> {};

// A press on another pane made while the preview is busy is carried out once the file the camera
// held is shown: that pane is made active, and a user profile then goes into its file alone.
TEST_P(PressDuringABusyPreview, IsCarriedOutOnceTheHeldFileIsShown) {
    ASSERT_NO_FATAL_FAILURE(OpenTwoPanes(3));
    ASSERT_NO_FATAL_FAILURE(ShowSlotsAndProfile());
    window->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow() && Settled(); }));
    ASSERT_EQ(Container().activePreviewIndex(), 1);
    const char* call = "CAMKIT_ConvertRAWImage";
    int32_t target = 0;
    int32_t heldPane = 1;
    std::string held = files[1];
    switch (GetParam()) {
    case BusyKind::ArrowLoad:
        ASSERT_EQ(camera->HoldNextCall(call), 0);
        QTest::keyClick(window->windowHandle(), Qt::Key_Right);
        held = files[2];
        break;
    case BusyKind::ZoomDevelopment:
        ASSERT_EQ(Pane(1)->currentScaleValue(), 0);
        ASSERT_EQ(camera->HoldNextCall(call), 0);
        QTest::keyClick(window->windowHandle(), Qt::Key_Equal, Qt::ControlModifier);
        break;
    case BusyKind::PanePressSend:
        call = "CAMKIT_SendRAWFromPC";
        ASSERT_EQ(camera->HoldNextCall(call), 0);
        ASSERT_NO_FATAL_FAILURE(PressPane(0));
        target = 1;
        heldPane = 0;
        held = files[0];
        break;
    }
    ASSERT_TRUE(WaitUntil([&] { return camera->WaitUntilHeld(call, 1) == 0; }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(Covered());
    const int32_t activeHeld = Container().activePreviewIndex();
    ASSERT_NE(activeHeld, target);
    const uint64_t shownHeld = Pane(heldPane)->contentChanges();
    const std::map<std::string, std::string> before = ProfileFiles();
    ASSERT_NO_FATAL_FAILURE(PressPane(target));
    EXPECT_EQ(Container().activePreviewIndex(), activeHeld) << "the press went ahead of the held file";

    bool early = false;
    ASSERT_EQ(camera->ReleaseCall(call), 0);
    EXPECT_TRUE(WaitUntil([&] {
        if (Container().activePreviewIndex() == target &&
            (Owner().currentProcessingFileID == held ||
             (GetParam() != BusyKind::PanePressSend && Pane(heldPane)->contentChanges() == shownHeld)))
            early = true;
        return Container().activePreviewIndex() == target && PanelSettled(files[target == 0 ? 0 : 1], 0);
    })) << "the press was not carried out";
    EXPECT_FALSE(early) << "the press was carried out before the held file was shown";
    EXPECT_TRUE(Shows(held, heldPane));
    EXPECT_EQ(Strip().getSelectedFileIDList(), std::vector<std::string>{files[static_cast<size_t>(target)]});

    const std::string written = Profile(static_cast<size_t>(target)).filename().string();
    ASSERT_NO_FATAL_FAILURE(ClickUserProfile("Mono"));
    EXPECT_TRUE(WaitUntil([&] {
        return ProfileText(static_cast<size_t>(target)).find(kMonochromeTone) != std::string::npos &&
               PanelSettled(files[static_cast<size_t>(target)], 0);
    })) << ProfileText(static_cast<size_t>(target));
    std::map<std::string, std::string> now = ProfileFiles();
    std::map<std::string, std::string> others = before;
    now.erase(written);
    others.erase(written);
    EXPECT_EQ(now, others) << "the profile went into another file";
}

INSTANTIATE_TEST_SUITE_P(Kinds, PressDuringABusyPreview,
                         ::testing::Values(BusyKind::ArrowLoad, BusyKind::ZoomDevelopment,
                                           BusyKind::PanePressSend),
                         [](const ::testing::TestParamInfo<BusyKind>& info) {
                             switch (info.param) {
                             case BusyKind::ArrowLoad:
                                 return std::string("ArrowLoad");
                             case BusyKind::ZoomDevelopment:
                                 return std::string("ZoomDevelopment");
                             case BusyKind::PanePressSend:
                                 return std::string("PanePressSend");
                             }
                             return std::string("Kind");
                         });

// Arrows made while the first one's development is held step the selection at once; after the
// release one more development is asked for, of the last file, which is shown.
TEST_F(PanesWindowTest, ArrowsDuringAHeldLoadDevelopTheLastFileOnce) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(4, 1));
    window->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow() && Settled(); }));
    const char* call = "CAMKIT_ConvertRAWImage";
    ASSERT_EQ(camera->HoldNextCall(call), 0);
    QTest::keyClick(window->windowHandle(), Qt::Key_Right);
    ASSERT_TRUE(WaitUntil([&] { return camera->WaitUntilHeld(call, 1) == 0; }));
    const long developments = camera->CallCount(call);
    QTest::keyClick(window->windowHandle(), Qt::Key_Right);
    QTest::keyClick(window->windowHandle(), Qt::Key_Right);
    EXPECT_EQ(Strip().getSelectedFileIDList(), std::vector<std::string>{files[3]});
    ASSERT_EQ(camera->ReleaseCall(call), 0);
    EXPECT_TRUE(WaitUntil([&] { return Developed(files[3]) && PanelSettled(files[3]); }));
    EXPECT_EQ(camera->CallCount(call), developments + 1);
}

class MenusDuringAStep : public HeldStepWindowTest, public ::testing::WithParamInterface<StepStart> {
protected:
    // The menu bar's item of the title, in a menu or one of its submenus.
    QAction* MenuItem(const char* key) {
        const QString title = Localizer::text(key);
        std::function<QAction*(QMenu&)> find = [&](QMenu& menu) -> QAction* {
            for (QAction* action : menu.actions()) {
                if (action->text() == title)
                    return action;
                if (action->menu() != nullptr)
                    if (QAction* inner = find(*action->menu()))
                        return inner;
            }
            return nullptr;
        };
        for (QAction* top : window->menuBar()->actions())
            if (top->menu() != nullptr)
                if (QAction* action = find(*top->menu()))
                    return action;
        return nullptr;
    }
};

// While a step's busy overlay is up, until its development is shown, Refresh, Select All, the sorts
// and Open Folder are refused, whatever the status says at each turn; F5 and a sort chosen in the
// Thumbnails menu then leave the strip's files, order and selection as they were, and no search
// of the folder starts, during the step or after it.
TEST_P(MenusDuringAStep, RefreshAndASortChangeNothing) {
    ASSERT_NO_FATAL_FAILURE(OpenForSteps());
    const int searches = SearchesFinished();
    const int32_t order = Owner().sortOrder.load();
    ASSERT_NE(order, NAME_DOWN);
    const std::vector<std::string> listed = Strip().getFileIDList();
    std::vector<QAction*> items;
    for (const char* key :
         {"MENU_REFRESH", "MENU_SELECT_ALL", "MENU_SORT_IN_FILE_NAME_DESC", "MENU_OPEN_FOLDER"}) {
        items.push_back(MenuItem(key));
        ASSERT_NE(items.back(), nullptr) << key;
        ASSERT_TRUE(items.back()->isEnabled()) << key << " is refused before the step";
    }
    std::set<std::string> offered;
    bool changed = false;
    const auto sample = [&] {
        for (QAction* item : items)
            if (Covered() && item->isEnabled())
                offered.insert(item->text().toStdString());
        if (Strip().getFileIDList() != listed || Owner().sortOrder.load() != order)
            changed = true;
    };
    const uint64_t shown = Pane(1)->contentChanges();
    ASSERT_NO_FATAL_FAILURE(StartHeldStep(GetParam(), sample));

    QTest::keyClick(window->windowHandle(), Qt::Key_F5);
    apptest::ChooseFromMenuBar(*window->menuBar(), "MENU_THUMBNAIL",
                               Localizer::text("MENU_SORT_IN_FILE_NAME_DESC"));
    sample();
    ASSERT_NO_FATAL_FAILURE(ReleaseHeldStep(sample));
    EXPECT_TRUE(WaitUntil([&] {
        if (Pane(1)->contentChanges() == shown)
            sample();
        return PanelSettled(files[1], 0);
    }));
    EXPECT_EQ(offered, std::set<std::string>{}) << "offered during the step";
    EXPECT_FALSE(changed) << "the strip was refilled or sorted";
    EXPECT_EQ(SearchesFinished(), searches) << "the folder was searched again";
    EXPECT_EQ(Owner().sortOrder.load(), order);
    EXPECT_EQ(Strip().getFileIDList(), listed);
    EXPECT_EQ(Strip().getSelectedFileIDList(), std::vector<std::string>{files[1]});
    for (QAction* item : items)
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString() << " is refused after the step";
}

INSTANTIATE_TEST_SUITE_P(Steps, MenusDuringAStep,
                         ::testing::Values(StepStart::CameraSlot, StepStart::TableValue,
                                           StepStart::TableValueApplying, StepStart::Undo),
                         [](const ::testing::TestParamInfo<StepStart>& info) {
                             return StepName(info.param);
                         });

// A slot clicked and Right pressed at once, before the panel has applied the slot (its read of the
// slot held in the camera): the slot's job acts on the selection of the click. The file shown gets
// the slot, no other file's profile is written, and no alert names a file; Right is carried out
// after the step.
TEST_F(HeldStepWindowTest, ASlotsJobActsOnTheSelectionAtTheClick) {
    ASSERT_NO_FATAL_FAILURE(OpenForSteps());
    std::map<std::string, std::string> expected = ProfileFiles();
    ASSERT_EQ(camera->HoldNextCall("CAMKIT_GetCustomSettingParameter"), 0);
    ASSERT_NO_FATAL_FAILURE(ClickCameraSlot(2));
    ASSERT_TRUE(WaitUntil([&] { return camera->WaitUntilHeld("CAMKIT_GetCustomSettingParameter", 1) == 0; }));
    QTest::keyClick(window->windowHandle(), Qt::Key_Right);
    ASSERT_EQ(camera->ReleaseCall("CAMKIT_GetCustomSettingParameter"), 0);
    EXPECT_TRUE(WaitUntil([&] { return Shows(files[2], 1) && PanelSettled(files[2]); }))
        << "Right was not carried out after the step";
    const std::string written = Profile(1).filename().string();
    std::map<std::string, std::string> now = ProfileFiles();
    EXPECT_NE(now[written], expected[written]) << "the slot did not land in the file shown";
    now.erase(written);
    expected.erase(written);
    EXPECT_EQ(now, expected) << "the slot landed in a file not selected at the click";
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->objectName() == "ErrorAlertWindowController" && top->isVisible())
            << "an alert was shown";
}

// Camera slot 2 clicked, its development held in the camera: Down and Return typed in the slots'
// list move no frame and apply nothing, as a click then falls on the busy overlay; after the step
// nothing of them is carried out, and Down moves the frame again.
TEST_F(HeldStepWindowTest, TheSlotsListRefusesItsKeysDuringAStep) {
    ASSERT_NO_FATAL_FAILURE(OpenForSteps());
    CustomTableView& list = CameraList();
    ASSERT_NO_FATAL_FAILURE(StartHeldStep(StepStart::CameraSlot));
    ASSERT_TRUE(WaitUntil([&] { return list.isEnabled() && QApplication::focusWidget() == &list; }))
        << "the slots' list has not the focus during the step";
    const int frame = list.currentIndex().row();
    const std::map<std::string, std::string> profiles = ProfileFiles();
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_Down ? "Down" : "Return");
        QTest::keyClick(window->windowHandle(), key);
        QCoreApplication::processEvents();
        EXPECT_TRUE(Covered()) << "no busy pointer over the list";
        EXPECT_EQ(list.currentIndex().row(), frame);
        EXPECT_EQ(HighlightedRows(list), std::vector<int>{});
    }
    ASSERT_NO_FATAL_FAILURE(ReleaseHeldStep([] {}));
    ASSERT_TRUE(WaitUntil([&] { return PanelSettled(files[1]) && list.isEnabled(); }));
    const std::string written = Profile(1).filename().string();
    std::map<std::string, std::string> now = ProfileFiles();
    EXPECT_EQ(now.erase(written), 1u);
    std::map<std::string, std::string> others = profiles;
    others.erase(written);
    EXPECT_EQ(now, others) << "a key during the step applied a slot";
    EXPECT_EQ(ProfileLogic().selectProfileValue(), RawProfileView::kSelectCameraSlotBase - 2)
        << "a key during the step applied another slot";
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == &list; }));
    QTest::keyClick(window->windowHandle(), Qt::Key_Down);
    EXPECT_NE(list.currentIndex().row(), frame) << "Down does not move the frame after the step";
}

// The window under the application's menu, whose Quit reaches the window as in the application.
class QuitWindowTest
    : public apptest::WithApplicationMenu<PanesWindowTest, QtDialogService, apptest::QuitMenu> {
protected:
    void WindowMade() override {
        WithApplicationMenu::WindowMade();
        menu->window = window.get();
    }
    void TearDown() override {
        if (controller.IsClosing()) {
            EndQuitWindow();
        }
        WithApplicationMenu::TearDown();
    }
};

enum class CloseBy { CtrlQ, CloseButton };

class CloseDuringAStep : public QuitWindowTest, public ::testing::WithParamInterface<CloseBy> {};

// A camera slot clicked, the step's development held in the camera: Ctrl+Q, as the window's close
// button, takes the window off the screen at once, and the application ends once the camera answers.
TEST_P(CloseDuringAStep, EndsTheApplicationOnceTheCameraAnswers) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    ASSERT_NO_FATAL_FAILURE(ShowCameraSlots());
    ASSERT_EQ(camera->HoldNextCall("CAMKIT_ConvertRAWImage"), 0);
    ASSERT_NO_FATAL_FAILURE(ClickCameraSlot(2));
    ASSERT_TRUE(
        WaitUntil([&] { return camera->WaitUntilHeld("CAMKIT_ConvertRAWImage", 1) == 0 && Covered(); }));
    // The close waits for the camera's answer: the call is let go once the window is closing.
    std::atomic<bool> made{false};
    std::thread answer([&] {
        while (!controller.IsClosing() && !made)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        camera->ReleaseCall("CAMKIT_ConvertRAWImage");
    });
    if (GetParam() == CloseBy::CtrlQ)
        QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    else
        window->close();
    made = true;
    answer.join();
    EXPECT_TRUE(controller.IsClosing()) << "the window was not closed";
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(WaitUntil([&] { return host.count("terminate") == 1; }, 60000))
        << "the application did not end";
}

INSTANTIATE_TEST_SUITE_P(Close, CloseDuringAStep, ::testing::Values(CloseBy::CtrlQ, CloseBy::CloseButton),
                         [](const ::testing::TestParamInfo<CloseBy>& info) {
                             return info.param == CloseBy::CtrlQ ? "CtrlQ" : "CloseButton";
                         });

// An arrow held down moves the strip's selection, whose file is loaded at the key-up; from the
// key-down until that file is shown the overlay covers the window with the busy pointer, so a camera
// slot clicked meanwhile is swallowed and writes nothing. Shift and the arrow select both files, and
// a slot then goes into both.
TEST_F(PanesWindowTest, ASlotClickedUnderAHeldArrowIsSwallowed) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(3, 1));
    ASSERT_NO_FATAL_FAILURE(ShowCameraSlots());
    ASSERT_NO_FATAL_FAILURE(ClickCell(files[0]));
    ASSERT_TRUE(PanelSettled(files[0]));
    window->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow(); }));
    const std::map<std::string, std::string> profiles = ProfileFiles();

    QTest::keyPress(window->windowHandle(), Qt::Key_Right);
    ASSERT_EQ(Strip().getSelectedFileIDList(), std::vector<std::string>{files[1]});
    ASSERT_EQ(window->rawSettingPainView()->currentFileID(), files[0]);
    EXPECT_TRUE(Covered()) << "the held arrow shows no busy state";
    QWidget* over = window->childAt(CameraList().viewport()->mapTo(window.get(), RowCenter(CameraList(), 1)));
    ASSERT_NE(over, nullptr);
    EXPECT_FALSE(CameraList().viewport()->isAncestorOf(over) || over == CameraList().viewport());
    EXPECT_EQ(over->cursor().shape(), Qt::BusyCursor);
    ASSERT_NO_FATAL_FAILURE(ClickCameraSlot(2));
    EXPECT_EQ(Owner().getProcessingStatus(), ProcessingStatusIdle) << "the click was taken";
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(Covered());
    EXPECT_EQ(ProfileFiles(), profiles) << "a slot was written under a held arrow";
    EXPECT_EQ(HighlightedRows(CameraList()), std::vector<int>{});

    QTest::keyRelease(window->windowHandle(), Qt::Key_Right);
    EXPECT_TRUE(WaitUntil(
        [&] { return Shows(files[1]) && PanelSettled(files[1]) && CameraList().isEnabled() && !Covered(); }));
    EXPECT_EQ(ProfileFiles(), profiles);

    QTest::keyClick(window->windowHandle(), Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_TRUE(WaitUntil([&] {
        return Strip().getSelectedFileIDList() == std::vector<std::string>{files[1], files[2]} &&
               PanelSettled(files[1]);
    })) << testing::PrintToString(Strip().getSelectedFileIDList());
    ASSERT_NO_FATAL_FAILURE(ClickCameraSlot(2));
    EXPECT_TRUE(WaitUntil([&] {
        return fs::exists(Profile(1)) && fs::exists(Profile(2)) && !window->jobs().isJobRunning() &&
               PanelSettled(files[1]);
    })) << testing::PrintToString(ProfileFiles());
    EXPECT_FALSE(fs::exists(Profile(0)));
}

// A camera slot clicked with three files selected, the first shown: -1 EV and turned 90 degrees,
// +1 EV, and one without a profile. Each keeps its own exposure and rotation, the third those of a
// first load, and all three take the slot's white balance.
TEST_F(PanesWindowTest, ASlotAppliedToASelectionKeepsEachFilesExposureAndRotation) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(3, 1));
    // Values chosen in the panel for the file shown, each waited for in its profile.
    const auto choose = [&](size_t index, int kind, const QString& title, const char* element,
                            const char* value) {
        ASSERT_NO_FATAL_FAILURE(ChooseValue(kind, title));
        ASSERT_TRUE(WaitUntil([&] {
            return ElementText(ProfileText(index), element) == value && PanelSettled(files[index]);
        })) << ProfileText(index);
    };
    const QString incandescent = Localizer::text("RawSetting_WhiteBalance_INCANDESCENT");
    ASSERT_NO_FATAL_FAILURE(choose(0, RawSettingKindWhiteBalance, incandescent, "WhiteBalance", "Incand"));
    ASSERT_NO_FATAL_FAILURE(choose(0, RawSettingKindExposureBias, "-1 EV", "ExposureBias", "M1P00"));
    ASSERT_NO_FATAL_FAILURE(choose(0, RawSettingKindRotation, Localizer::text("RawSetting_ADD_DIRECTION_90"),
                                   "RotationAngle", "90"));
    ASSERT_NO_FATAL_FAILURE(ClickCell(files[1]));
    ASSERT_TRUE(WaitUntil([&] { return Developed(files[1]) && PanelSettled(files[1]); }));
    ASSERT_NO_FATAL_FAILURE(choose(1, RawSettingKindWhiteBalance, incandescent, "WhiteBalance", "Incand"));
    ASSERT_NO_FATAL_FAILURE(choose(1, RawSettingKindExposureBias, "+1 EV", "ExposureBias", "P1P00"));
    ASSERT_EQ(ElementText(ProfileText(1), "RotationAngle"), "0");
    ASSERT_FALSE(fs::exists(Profile(2)));

    ASSERT_NO_FATAL_FAILURE(ClickCell(files[0]));
    ASSERT_TRUE(WaitUntil([&] { return Developed(files[0]) && PanelSettled(files[0]); }));
    ASSERT_NO_FATAL_FAILURE(ClickCell(files[1], Qt::ControlModifier));
    ASSERT_NO_FATAL_FAILURE(ClickCell(files[2], Qt::ControlModifier));
    ASSERT_TRUE(WaitUntil([&] {
        return Strip().getSelectedFileIDList().size() == 3 && PanelSettled(files[0]);
    })) << testing::PrintToString(Strip().getSelectedFileIDList());
    ASSERT_NO_FATAL_FAILURE(ShowCameraSlots());
    ASSERT_NO_FATAL_FAILURE(ClickCameraSlot(3));
    const auto slotTaken = [&](size_t index) {
        return ElementText(ProfileText(index), "WhiteBalance") == "Auto";
    };
    EXPECT_TRUE(WaitUntil([&] {
        return slotTaken(0) && slotTaken(1) && slotTaken(2) && !window->jobs().isJobRunning() &&
               ProfileLogic().selectProfileValue() == RawProfileView::kSelectCameraSlotBase - 3 &&
               PanelSettled(files[0]);
    })) << testing::PrintToString(ProfileFiles());

    const struct {
        const char* exposure;
        const char* rotation;
    } kept[] = {{"M1P00", "90"}, {"P1P00", "0"}, {"0", "0"}};
    for (size_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(Profile(index).filename().string());
        const std::string profile = ProfileText(index);
        EXPECT_EQ(ElementText(profile, "ExposureBias"), kept[index].exposure);
        EXPECT_EQ(ElementText(profile, "RotationAngle"), kept[index].rotation);
        EXPECT_EQ(ElementText(profile, "WhiteBalance"), "Auto");
    }
    EXPECT_EQ(Strip().getSelectedFileIDList().size(), 3u);
    EXPECT_TRUE(Shows(files[0]));
}

// The warning that a profile's settings were replaced for the file (a user profile with OpticAcuity
// on, for a shot taken without it) floats above the main window, which owns it, also after a click
// on the window; its OK closes it and gives the window the focus back.
TEST_F(StepWindowTest, TheWarningOfReplacedSettingsFloatsAboveTheWindow) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    ASSERT_NO_FATAL_FAILURE(AddUserProfile("Sharp", [](std::string& text) {
        const std::string off = "<OpticAcuityOpt>OFF</OpticAcuityOpt>";
        const size_t at = text.find(off);
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, off.size(), "<OpticAcuityOpt>ON</OpticAcuityOpt>");
    }));
    const auto shown = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "ErrorAlertWindowController" && top->isVisible())
                return top;
        return static_cast<QWidget*>(nullptr);
    };
    ASSERT_NO_FATAL_FAILURE(ClickUserProfile("Sharp"));
    QWidget* warning = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (warning = shown()) != nullptr && Settled(); }));
    EXPECT_EQ(warning->windowType(), Qt::Tool);
    ASSERT_NE(warning->windowHandle(), nullptr);
    EXPECT_EQ(warning->windowHandle()->transientParent(), window->windowHandle());

    ASSERT_NO_FATAL_FAILURE(PressPane(0));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(shown(), warning);
    EXPECT_EQ(warning->windowHandle()->transientParent(), window->windowHandle());
    QPushButton* ok = warning->findChild<QPushButton*>();
    ASSERT_NE(ok, nullptr);
    warning->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return warning->isActiveWindow(); }));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return shown() == nullptr; }));
    EXPECT_TRUE(WaitUntil([&] { return window->isActiveWindow(); })) << "the focus went elsewhere";
}

// Keys typed where the keyboard goes: to the focused widget of the active window.
class PaneKeysWindowTest : public PanesWindowTest {
protected:
    void Type(Qt::Key key) {
        window->activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow(); }));
        QTest::keyClick(window->windowHandle(), key);
    }
    // The selection stepped to the file, which the pane shows developed.
    bool SteppedTo(const std::string& fileID, int32_t index) {
        return Strip().getSelectedFileIDList() == std::vector<std::string>{fileID} && Shows(fileID, index) &&
               PanelSettled(fileID);
    }
};

// A click on the picture leaves the keys to the window, which passes them on to the strip: Right or
// Left after a click on a pane shows the next or the previous file, in one pane and in two. The folder
// tree and the settings table keep their own arrow keys.
TEST_F(PaneKeysWindowTest, AnArrowAfterAClickOnAPaneStepsTheStrip) {
    // A folder inside, which the folder tree opens and closes with Right and Left.
    fs::create_directory(images.path / "Inner");
    ASSERT_NO_FATAL_FAILURE(OpenFolder(4, 1));
    // The strip has the focus, as after a click on a thumbnail.
    ASSERT_NO_FATAL_FAILURE(ClickCell(files[0]));
    ASSERT_TRUE(PanelSettled(files[0]));

    ASSERT_NO_FATAL_FAILURE(PressPane(0));
    ASSERT_TRUE(Settled());
    ASSERT_NO_FATAL_FAILURE(Type(Qt::Key_Right));
    EXPECT_TRUE(WaitUntil([&] { return SteppedTo(files[1], 0); })) << "one pane: Right did not step";

    // Two panes: the empty one clicked, then the one showing a file.
    window->splitZoom().setSplitMode(3);
    ASSERT_TRUE(Settled());
    ASSERT_NO_FATAL_FAILURE(ClickPane(1));
    ASSERT_TRUE(Settled());
    ASSERT_NO_FATAL_FAILURE(Type(Qt::Key_Right));
    EXPECT_TRUE(WaitUntil([&] { return SteppedTo(files[2], 1); })) << "two panes: Right did not step";
    ASSERT_NO_FATAL_FAILURE(ClickPane(0));
    ASSERT_TRUE(WaitUntil([&] { return PanelSettled(files[1]); }));
    ASSERT_NO_FATAL_FAILURE(Type(Qt::Key_Left));
    EXPECT_TRUE(WaitUntil([&] { return SteppedTo(files[0], 0); })) << "two panes: Left did not step";
    EXPECT_TRUE(Shows(files[2], 1));

    // The settings table moves its focus frame with Up and Down and leaves the strip where it is.
    QTableView& table = *Table().tableView();
    const QModelIndex title = Table().model()->index(0, RawSettingTableModel::Title);
    table.scrollTo(title);
    apptest::ClickThroughWindow(table.viewport(), table.visualRect(title).center());
    ASSERT_TRUE(Settled());
    ASSERT_EQ(QApplication::focusWidget(), &table);
    const int row = table.currentIndex().row();
    ASSERT_NO_FATAL_FAILURE(Type(Qt::Key_Down));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(table.currentIndex().row(), row + 1) << "Down left the table's focus frame";
    EXPECT_EQ(Strip().getSelectedFileIDList(), std::vector<std::string>{files[0]});

    // The folder tree opens and closes the folder with Right and Left: the strip stays.
    auto* tree = window->findChild<FolderViewWidget*>();
    ASSERT_NE(tree, nullptr);
    QTreeView& folders = *tree;
    // Persistent: other programs' folders come and go beside it, which moves its row.
    const QPersistentModelIndex shown = folders.currentIndex();
    ASSERT_TRUE(shown.isValid());
    folders.scrollTo(shown);
    apptest::ClickThroughWindow(folders.viewport(), folders.visualRect(shown).center());
    ASSERT_TRUE(Settled());
    ASSERT_EQ(QApplication::focusWidget(), &folders);
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Left}) {
        ASSERT_NO_FATAL_FAILURE(Type(key));
        ASSERT_TRUE(Settled());
        EXPECT_EQ(folders.isExpanded(shown), key == Qt::Key_Right);
        EXPECT_EQ(folders.currentIndex(), shown);
        EXPECT_EQ(Strip().getSelectedFileIDList(), std::vector<std::string>{files[0]});
    }
}

// The keyboard's focus walked by Tab from the folder tree onto the toolbar's single-pane button, then
// a click on the picture: Right steps the strip, not the focus along the toolbar, and the split mode
// stays. Tab then walks on from the strip.
TEST_F(PaneKeysWindowTest, AClickOnThePictureGivesTheArrowsToTheStripFromAToolbarButton) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(3, 1));
    auto* tree = window->findChild<FolderViewWidget*>();
    ASSERT_NE(tree, nullptr);
    const QPersistentModelIndex shown = tree->currentIndex();
    ASSERT_TRUE(shown.isValid());
    tree->scrollTo(shown);
    apptest::ClickThroughWindow(tree->viewport(), tree->visualRect(shown).center());
    ASSERT_TRUE(Settled());
    ASSERT_EQ(QApplication::focusWidget(), tree);
    QWidget* single = ToolbarControl(&ToolbarControls::singlePageBtn);
    ASSERT_NE(single, nullptr);
    for (int tab = 0; tab < 40 && QApplication::focusWidget() != single; ++tab) {
        ASSERT_NO_FATAL_FAILURE(Type(Qt::Key_Tab));
        ASSERT_TRUE(Settled());
    }
    ASSERT_EQ(QApplication::focusWidget(), single) << "Tab does not reach the toolbar's button";
    const int32_t mode = Container().splitMode();

    ASSERT_NO_FATAL_FAILURE(PressPane(0));
    ASSERT_TRUE(Settled());
    ASSERT_NO_FATAL_FAILURE(Type(Qt::Key_Right));
    EXPECT_TRUE(WaitUntil([&] { return SteppedTo(files[1], 0); })) << "Right did not step the strip";
    EXPECT_NE(QApplication::focusWidget(), single);
    ASSERT_NO_FATAL_FAILURE(Type(Qt::Key_Space));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Container().splitMode(), mode);

    QWidget* const before = QApplication::focusWidget();
    ASSERT_NO_FATAL_FAILURE(Type(Qt::Key_Tab));
    ASSERT_TRUE(Settled());
    EXPECT_NE(QApplication::focusWidget(), before) << "Tab did not move the focus";
}

// A double click through the window in the middle of the pane, its second press `pause` ms after
// the first, as a hand makes it: the window serves its events in between.
void DoubleClickThroughWindow(QWidget* target, int pause) {
    QWindow* handle = target->window()->windowHandle();
    const QPoint at = target->mapTo(target->window(), target->rect().center());
    const QPointF global = handle->mapToGlobal(QPointF(at));
    // Apart from any click before, and the two presses within the double-click interval.
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
    for (int press = 0; press < 2; ++press) {
        if (press == 1) {
            apptest::PumpUntil([] { return false; }, pause);
            QTest::lastMouseTimestamp += pause;
        }
        qt_handleMouseEvent(handle, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {},
                            ++QTest::lastMouseTimestamp);
        qt_handleMouseEvent(handle, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, {},
                            ++QTest::lastMouseTimestamp);
        QCoreApplication::processEvents();
    }
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
}

// Two panes, each at 1:1 with the hand: a double click fits the pane, the active one at once and the
// other one once it is made active.
TEST_F(PanesWindowTest, ADoubleClickWithTheHandFitsThePane) {
    // Larger than a pane at 1:1.
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1, [](int, rawgen::OrwRecipe& recipe) {
        recipe.width = 2400;
        recipe.height = 1600;
    }));
    window->splitZoom().setSplitMode(3);
    ASSERT_TRUE(Settled());
    ASSERT_NO_FATAL_FAILURE(ClickPane(1));
    ASSERT_NO_FATAL_FAILURE(ClickCell(files[1]));
    ASSERT_TRUE(WaitUntil([&] { return Shows(files[1], 1) && PanelSettled(files[1]); }));
    Click(ToolbarControl(&ToolbarControls::moveBtn));
    ASSERT_TRUE(Settled());
    constexpr int32_t oneToOne = 4;
    for (const int32_t index : {0, 1}) {
        ASSERT_NO_FATAL_FAILURE(ClickPane(index));
        ASSERT_TRUE(Settled());
        Click(ToolbarControl(&ToolbarControls::dotByDotBtn));
        ASSERT_TRUE(WaitUntil([&] { return Pane(index)->currentScaleValue() == oneToOne && Settled(); }));
    }
    ASSERT_EQ(Container().activePreviewIndex(), 1);
    ASSERT_EQ(Pane(0)->currentScaleValue(), oneToOne);

    for (const int32_t index : {1, 0}) {
        SCOPED_TRACE(index == 1 ? "the active pane" : "the other pane");
        PreviewPaneWidget* pane = window->previewPainWidget()->paneWidget(index);
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return !Container().isLayoutAnimating() && pane->isVisible(); }));
        DoubleClickThroughWindow(pane, 100);
        EXPECT_TRUE(WaitUntil([&] {
            return Container().activePreviewIndex() == index && Pane(index)->currentScaleValue() == kZoomStepFit &&
                   Settled();
        })) << "scale " << Pane(index)->currentScaleValue() << ", active pane " << Container().activePreviewIndex();
        // Neither the fit nor the next step changes it again.
        ASSERT_TRUE(Settled());
        EXPECT_EQ(Pane(index)->currentScaleValue(), kZoomStepFit);
    }
    EXPECT_TRUE(Shows(files[0], 0));
    EXPECT_TRUE(Shows(files[1], 1));
}


// How the left file is rated, and what is clicked in the profile pane afterwards.
enum class RatingRoad { StripStar, CtrlBracket };
enum class ProfileClick { CameraSlot, UserProfile, ShootingSettings };

class ALeftFileRated : public PanesMenuWindowTest,
                       public ::testing::WithParamInterface<std::tuple<RatingRoad, ProfileClick>> {};

// A file given camera slot 2 in one pane, an empty pane clicked, the file rated, then a camera slot,
// a user profile or Shooting Settings clicked: the rating's new ID gives the panel no file back, the
// click writes nothing and deletes nothing, and the panel stays without values.
TEST_P(ALeftFileRated, TakesNoProfileClick) {
    const auto [road, click] = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1));
    window->splitZoom().setSplitMode(3);
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(Shows(files[0], 0));
    ASSERT_NO_FATAL_FAILURE(AddMonochromeUserProfile("Mono"));
    ASSERT_NO_FATAL_FAILURE(GiveTheFirstFileSlot2());
    const std::map<std::string, std::string> profiles = ProfileFiles();
    ASSERT_EQ(profiles.size(), 1u);

    ASSERT_NO_FATAL_FAILURE(ClickPane(1));
    ASSERT_TRUE(WaitUntil([&] { return PanelOf(std::string()) && WrittenValues() == 0; }))
        << testing::PrintToString(Rows());
    const int64_t rating = RegistryRatings(1).front();
    const size_t writes = RatingWrites();
    if (road == RatingRoad::StripStar) {
        ASSERT_NO_FATAL_FAILURE(ClickStripStar(files[0], 3));
    } else {
        window->activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow(); }));
        QTest::keyClick(window->windowHandle(), Qt::Key_BracketRight, Qt::ControlModifier);
    }
    ASSERT_TRUE(WaitUntil([&] { return RatingWrites() > writes && Settled(); })) << "not rated";
    ASSERT_NE(RegistryRatings(1).front(), rating);
    EXPECT_TRUE(PanelOf(std::string())) << "the rating gave the panel " << window->rawSettingPainView()->currentFileID();

    switch (click) {
    case ProfileClick::CameraSlot:
        ASSERT_NO_FATAL_FAILURE(ClickCameraSlot(3));
        break;
    case ProfileClick::UserProfile:
        ASSERT_NO_FATAL_FAILURE(ClickUserProfile("Mono"));
        break;
    case ProfileClick::ShootingSettings:
        ASSERT_NO_FATAL_FAILURE(ClickShootingSettings());
        break;
    }
    ASSERT_TRUE(Settled());
    EXPECT_EQ(ProfileFiles(), profiles);
    EXPECT_TRUE(PanelOf(std::string()));
    EXPECT_EQ(WrittenValues(), 0) << testing::PrintToString(Rows());
    EXPECT_EQ(controller.GetStoreFileID(), std::string());
}

INSTANTIATE_TEST_SUITE_P(
    RatingsAndClicks, ALeftFileRated,
    ::testing::Combine(::testing::Values(RatingRoad::StripStar, RatingRoad::CtrlBracket),
                       ::testing::Values(ProfileClick::CameraSlot, ProfileClick::UserProfile,
                                         ProfileClick::ShootingSettings)),
    [](const ::testing::TestParamInfo<std::tuple<RatingRoad, ProfileClick>>& info) {
        const char* road = std::get<0>(info.param) == RatingRoad::StripStar ? "StripStar" : "CtrlBracket";
        switch (std::get<1>(info.param)) {
        case ProfileClick::CameraSlot:
            return std::string(road) + "ThenCameraSlot";
        case ProfileClick::UserProfile:
            return std::string(road) + "ThenUserProfile";
        case ProfileClick::ShootingSettings:
            return std::string(road) + "ThenShootingSettings";
        }
        return std::string(road);
    });

// With no file edited the lists tick no profile of the file left, are greyed with the settings rows
// and Shooting Settings, and take no click; the empty pane shows no stars and rates nothing.
TEST_F(PanesWindowTest, WithNoFileEditedTheListsTickNothingAndTakeNoClick) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1));
    window->splitZoom().setSplitMode(3);
    ASSERT_TRUE(Settled());
    ASSERT_NO_FATAL_FAILURE(AddMonochromeUserProfile("Mono"));
    ASSERT_NO_FATAL_FAILURE(GiveTheFirstFileSlot2());
    const std::map<std::string, std::string> profiles = ProfileFiles();

    ASSERT_NO_FATAL_FAILURE(ClickPane(1));
    ASSERT_TRUE(WaitUntil([&] { return PanelOf(std::string()); }));
    for (int row = 0; row < CameraList().model()->rowCount(); ++row)
        EXPECT_EQ(ProfileLogic().cameraProfileCheck(row), ProfileCheckMark::None) << "slot " << row + 1;
    for (int row = 0; row < UserList().model()->rowCount(); ++row)
        EXPECT_EQ(ProfileLogic().userProfileCheck(row), ProfileCheckMark::None) << "profile " << row;
    EXPECT_TRUE(ProfileLogic().shootingProfileChkHidden());
    EXPECT_TRUE(ProfileLogic().customProfileChkHidden());
    EXPECT_FALSE(CameraList().isEnabled());
    EXPECT_FALSE(UserList().isEnabled());
    EXPECT_FALSE(Profiles().reflectPhotographingConditionsBtn()->isEnabled());
    EXPECT_TRUE(TableGreyed());
    EXPECT_FALSE(StarsShown(1)) << "the empty pane shows stars";

    const size_t writes = RatingWrites();
    const int64_t rating = RegistryRatings(1).front();
    ASSERT_NO_FATAL_FAILURE(ClickPreviewStar(1, 4));
    ASSERT_NO_FATAL_FAILURE(ClickCameraSlot(3));
    ASSERT_NO_FATAL_FAILURE(ClickUserProfile("Mono"));
    ASSERT_NO_FATAL_FAILURE(ClickShootingSettings());
    ASSERT_TRUE(Settled());
    EXPECT_EQ(RatingWrites(), writes);
    EXPECT_EQ(RegistryRatings(1).front(), rating);
    EXPECT_FALSE(StarsShown(1));
    EXPECT_EQ(ProfileFiles(), profiles);
    EXPECT_EQ(HighlightedRows(CameraList()), std::vector<int>{});
    EXPECT_EQ(HighlightedRows(UserList()), std::vector<int>{});
    EXPECT_TRUE(PanelOf(std::string()));
}

// A slot clicked in lists that are of another file than the one edited (the panel moved on while
// the camera holds the edited file): refused, nothing written to either file, no row left
// highlighted but the file's own, and the lists greyed until the edited file's values arrive.
TEST_F(PanesWindowTest, ARefusedSlotClickWritesNothingAndLeavesNoRowHighlighted) {
    ASSERT_NO_FATAL_FAILURE(OpenTwoPanes(2));
    ASSERT_NO_FATAL_FAILURE(ShowCameraSlots());
    const std::map<std::string, std::string> profiles = ProfileFiles();
    RawSettingPainView& panel = *window->rawSettingPainView();
    panel.setCurrentFileID(files[0]);
    ASSERT_TRUE(Settled());
    ASSERT_EQ(controller.GetStoreFileID(), files[1]);
    ASSERT_TRUE(CameraList().isEnabled());

    ASSERT_NO_FATAL_FAILURE(ClickCameraSlot(3));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(ProfileFiles(), profiles);
    EXPECT_EQ(HighlightedRows(CameraList()), std::vector<int>{});
    EXPECT_EQ(Owner().getProcessingStatus(), ProcessingStatusIdle);
    EXPECT_TRUE(WaitUntil([&] { return !CameraList().isEnabled(); }, 5000)) << "the refusal is not shown";

    ASSERT_NO_FATAL_FAILURE(ClickPane(0));
    EXPECT_TRUE(WaitUntil([&] { return PanelSettled(files[0]) && CameraList().isEnabled(); }));
}

// What chooses the strip's selected file again.
enum class ChooseAgain { Click, DoubleClick, Return };

class TheSelectedCellChosenAgain : public PanesWindowTest,
                                   public ::testing::WithParamInterface<ChooseAgain> {};

// An empty pane made active, then the strip's selected cell clicked, double-clicked or Returned: the
// file fills the empty pane, and the panel shows its values.
TEST_P(TheSelectedCellChosenAgain, FillsTheEmptyActivePane) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1));
    window->splitZoom().setSplitMode(3);
    ASSERT_TRUE(Settled());
    ASSERT_NO_FATAL_FAILURE(ClickPane(1));
    ASSERT_TRUE(WaitUntil([&] { return PanelOf(std::string()); }));
    ASSERT_EQ(Strip().getSelectedFileIDList(), std::vector<std::string>{files[0]});
    ThumbnailItemContentView* cell = Cell(files[0]);
    ASSERT_NE(cell, nullptr);
    const QPoint at = cell->rect().center() - QPoint(0, 10);
    switch (GetParam()) {
    case ChooseAgain::Click:
        QTest::mouseClick(cell, Qt::LeftButton, {}, at);
        break;
    case ChooseAgain::DoubleClick:
        // As the desktop delivers one: a click, then a press taken as a double click, a release.
        QTest::mouseClick(cell, Qt::LeftButton, {}, at);
        QTest::mouseDClick(cell, Qt::LeftButton, {}, at);
        QTest::mouseRelease(cell, Qt::LeftButton, {}, at);
        break;
    case ChooseAgain::Return: {
        Strip().setFocus();
        window->activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow() && Strip().hasFocus(); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        break;
    }
    }
    EXPECT_TRUE(WaitUntil([&] { return Shows(files[0], 1) && PanelSettled(files[0]); }))
        << testing::PrintToString(Rows());
    EXPECT_EQ(Container().activePreviewIndex(), 1);
    EXPECT_EQ(controller.GetStoreFileID(), files[0]);
    EXPECT_GT(WrittenValues(), 10);
}

INSTANTIATE_TEST_SUITE_P(Ways, TheSelectedCellChosenAgain,
                         ::testing::Values(ChooseAgain::Click, ChooseAgain::DoubleClick, ChooseAgain::Return),
                         [](const ::testing::TestParamInfo<ChooseAgain>& info) {
                             switch (info.param) {
                             case ChooseAgain::Click:
                                 return "Click";
                             case ChooseAgain::DoubleClick:
                                 return "DoubleClick";
                             case ChooseAgain::Return:
                                 return "Return";
                             }
                             return "";
                         });

} // namespace

} // namespace mainwindowpanes_test
