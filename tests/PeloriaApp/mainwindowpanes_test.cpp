// Two panes side by side over the real core and the simulated camera: the pane clicked is the file
// edited, a step's picture goes to the pane it was started for, and the settings panel waits, greyed,
// for the settings of the file the camera takes.
#include "PhotographerWindowTest.h"

#include <set>

#include "Controller/MainWindowJobs.h"
#include "Controller/MainWindowSplitZoom.h"

namespace mainwindowpanes_test {

namespace {

namespace fs = std::filesystem;

class PanesWindowTest : public apptest::PhotographerWindowTest {
protected:
    // Clicks the middle of the pane.
    void ClickPane(int32_t index) {
        PreviewPaneWidget* pane = window->previewPainWidget()->paneWidget(index);
        ASSERT_NE(pane, nullptr);
        auto* scroller = pane->findChild<QAbstractScrollArea*>();
        ASSERT_NE(scroller, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return scroller->viewport()->isVisible(); }));
        QWidget* content = scroller->viewport();
        QTest::mouseClick(content, Qt::LeftButton, {}, content->rect().center());
        ASSERT_TRUE(WaitUntil([&] { return Container().activePreviewIndex() == index; }));
    }
    void ClickCell(const std::string& fileID) {
        ThumbnailItemContentView* cell = Cell(fileID);
        ASSERT_NE(cell, nullptr);
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center() - QPoint(0, 10));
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

// A click on the other pane while a step's development is held in the camera: the development is
// shown in the pane it was made for, each pane keeps its own file, and the panel shows the clicked
// one once the step has ended.
TEST_F(PanesWindowTest, AClickDuringAStepIsTakenAfterIt) {
    ASSERT_NO_FATAL_FAILURE(OpenTwoPanes(3));
    ASSERT_EQ(camera->HoldNextCall("CAMKIT_ConvertRAWImage"), 0);
    ASSERT_NO_FATAL_FAILURE(ClickCell(files[2]));
    ASSERT_TRUE(WaitUntil([&] { return camera->WaitUntilHeld("CAMKIT_ConvertRAWImage", 1) == 0; }));
    ASSERT_TRUE(WaitUntil([&] { return Shows(files[2], 1); }));
    const uint64_t loaded = Pane(1)->contentChanges();
    ASSERT_NO_FATAL_FAILURE(ClickPane(0));
    ASSERT_EQ(camera->ReleaseCall("CAMKIT_ConvertRAWImage"), 0);
    EXPECT_TRUE(WaitUntil([&] { return PanelSettled(files[0]); })) << testing::PrintToString(Rows());
    EXPECT_TRUE(Shows(files[0], 0));
    EXPECT_TRUE(Shows(files[2], 1));
    EXPECT_GT(Pane(1)->contentChanges(), loaded) << "the step's development went elsewhere";
    EXPECT_EQ(controller.GetStoreFileID(), files[0]);
    EXPECT_EQ(Strip().getSelectedFileIDList(), std::vector<std::string>{files[0]});
}

// A step whose development is held in the camera: the panel, still of the file left, greys while it
// waits for the next file's settings, and shows them, enabled, once the development has ended. No
// choice goes to either file meanwhile.
TEST_F(PanesWindowTest, ThePanelWaitsGreyedForTheNextFilesSettings) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    ASSERT_TRUE(PanelSettled(files[0]));
    ASSERT_FALSE(TableGreyed());
    ASSERT_EQ(camera->HoldNextCall("CAMKIT_ConvertRAWImage"), 0);
    ASSERT_NO_FATAL_FAILURE(ClickCell(files[1]));
    ASSERT_TRUE(WaitUntil([&] { return camera->WaitUntilHeld("CAMKIT_ConvertRAWImage", 1) == 0; }));
    ASSERT_TRUE(WaitUntil([&] { return controller.GetStoreFileID() == files[1]; }));
    EXPECT_TRUE(WaitUntil([&] { return TableGreyed(); }, 5000)) << "the panel of the file left stays open";
    ASSERT_EQ(camera->ReleaseCall("CAMKIT_ConvertRAWImage"), 0);
    EXPECT_TRUE(WaitUntil([&] { return PanelSettled(files[1]) && !TableGreyed(); }));
    EXPECT_EQ(window->rawSettingPainView()->settingView().rowsFileID(), files[1]);
    EXPECT_FALSE(Edited(ProfileText(0)));
    EXPECT_FALSE(Edited(ProfileText(1)));
}

} // namespace

} // namespace mainwindowpanes_test
