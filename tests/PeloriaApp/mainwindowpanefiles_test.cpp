// Two panes side by side over the real core and the simulated camera, each pane's file changed while
// the other pane is active: a file rated in the strip, deleted or renamed outside the application,
// given a pasted profile or a user profile. The pane that is not active follows its file, and a
// click on it takes the file as it now is. Every click goes through the window, as a user's.
#include "PhotographerWindowTest.h"

#include <sys/stat.h>

#include <ctime>

#include "Controller/MainWindowJobs.h"
#include "Controller/MainWindowSplitZoom.h"

namespace mainwindowpanefiles_test {

namespace {

namespace fs = std::filesystem;

class PaneFilesWindowTest : public apptest::PhotographerWindowTest {
protected:
    // A press and release at the widget's point, given to the window, where the busy overlay and
    // modal windows stand in the way as they do for a user.
    void ClickThroughWindow(QWidget* widget, const QPoint& point, Qt::KeyboardModifiers modifiers = {}) {
        ASSERT_NE(widget, nullptr);
        ASSERT_NE(window->windowHandle(), nullptr);
        const QPoint at = widget->mapTo(window.get(), point);
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, modifiers, at);
    }
    QWidget* PaneContent(int32_t index) {
        PreviewPaneWidget* pane = window->previewPainWidget()->paneWidget(index);
        auto* scroller = pane != nullptr ? pane->findChild<QAbstractScrollArea*>() : nullptr;
        return scroller != nullptr ? scroller->viewport() : nullptr;
    }
    // Clicks the middle of the pane; the pane is then the active one.
    void ClickPane(int32_t index) {
        QWidget* content = PaneContent(index);
        ASSERT_NE(content, nullptr);
        // Placed once the layout's animation has ended.
        ASSERT_TRUE(WaitUntil([&] {
            return content->isVisible() && !content->rect().isEmpty() && !Container().isLayoutAnimating() &&
                   Settled();
        })) << "the pane has no room";
        ASSERT_NO_FATAL_FAILURE(ClickThroughWindow(content, content->rect().center()));
        ASSERT_TRUE(WaitUntil([&] { return Container().activePreviewIndex() == index; }));
    }
    void ClickCell(const std::string& fileID, Qt::KeyboardModifiers modifiers = {}) {
        ThumbnailItemContentView* cell = Cell(fileID);
        ASSERT_NE(cell, nullptr);
        // The strip may show the cell in part.
        const QRect visible = cell->visibleRegion().boundingRect();
        ASSERT_FALSE(visible.isEmpty());
        ASSERT_NO_FATAL_FAILURE(ClickThroughWindow(cell, visible.center(), modifiers));
    }
    // Clicks the cell's star of the rating.
    void ClickStar(const std::string& fileID, int rating) {
        ThumbnailItemContentView* cell = Cell(fileID);
        ASSERT_NE(cell, nullptr);
        QRect star;
        for (int y = 0; y < cell->height(); ++y)
            for (int x = 0; x < cell->width(); ++x)
                if (cell->starAt({x, y}) == rating && cell->visibleRegion().contains({x, y}))
                    star |= QRect(x, y, 1, 1);
        ASSERT_FALSE(star.isEmpty()) << "the strip shows no star " << rating << " of the cell";
        ASSERT_NO_FATAL_FAILURE(ClickThroughWindow(cell, star.center()));
    }
    // Pane 0 shows the first file, pane 1, active, the second; both developed, the panel the second's.
    void OpenTwoPanes(int count = 2) {
        ASSERT_NO_FATAL_FAILURE(
            OpenFolder(count, 1, [](int, rawgen::OrwRecipe& recipe) { recipe.rating = 0; }));
        window->splitZoom().setSplitMode(3);
        ASSERT_TRUE(Settled());
        ASSERT_NO_FATAL_FAILURE(ClickPane(1));
        ASSERT_NO_FATAL_FAILURE(ClickCell(files[1]));
        ASSERT_TRUE(WaitUntil([&] { return Shows(files[1], 1) && PanelSettled(files[1]); }));
        ASSERT_TRUE(Shows(files[0], 0));
    }
    fs::path Path(size_t index) { return images.path / Name(static_cast<int>(index) + 1); }
    fs::path Profile(size_t index) { return images.path / ("P101000" + std::to_string(index + 1) + ".VQ2"); }
    std::string ProfileText(size_t index) {
        return fs::exists(Profile(index)) ? rcnvtest::ReadText(Profile(index)) : std::string();
    }
    // The ID the registry gives the file at the path now; empty when it knows none there.
    std::string RegisteredID(const fs::path& path) {
        HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfoByPath(path.string()));
        return info ? info->m_fileID : std::string();
    }
    bool Registered(const std::string& fileID) {
        HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(fileID));
        return static_cast<bool>(info);
    }
    std::string ToneStyle() { return apptest::SettingValue(*window, RawSettingKindToneStyle).toStdString(); }
};

// The inactive pane's file rated with a star in the strip, which writes the file and gives it a new
// ID: the pane names the new ID, a click on it gives the panel of that file, and a choice lands in
// its profile.
TEST_F(PaneFilesWindowTest, ARatingInTheStripRenamesTheInactivePanesFile) {
    ASSERT_NO_FATAL_FAILURE(OpenTwoPanes());
    // Written within the second the file was made, the file would keep its ID.
    struct stat status {};
    ASSERT_EQ(stat(Path(0).c_str(), &status), 0);
    const std::time_t made = status.st_mtime;
    ASSERT_TRUE(WaitUntil([&] { return std::time(nullptr) > made; }));
    const std::string secondProfile = ProfileText(1);

    ASSERT_NO_FATAL_FAILURE(ClickStar(files[0], 3));
    ASSERT_TRUE(WaitUntil([&] {
        return !Registered(files[0]) && !RegisteredID(Path(0)).empty() && !window->jobs().isJobRunning() &&
               Settled();
    })) << "the rating gave the file no new ID";
    const std::string renamed = RegisteredID(Path(0));
    EXPECT_EQ(Pane(0)->currentfileID(), renamed);
    EXPECT_TRUE(Shows(files[1], 1));

    ASSERT_NO_FATAL_FAILURE(ClickPane(0));
    EXPECT_TRUE(WaitUntil([&] { return PanelSettled(renamed); })) << testing::PrintToString(Rows());
    EXPECT_EQ(Strip().getSelectedFileIDList(), std::vector<std::string>{renamed});
    EXPECT_EQ(controller.GetStoreFileID(), renamed);
    ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_INCANDESCENT"));
    EXPECT_TRUE(WaitUntil([&] {
        return ProfileText(0).find("<WhiteBalance>Auto</WhiteBalance>") == std::string::npos &&
               !ProfileText(0).empty() && Settled();
    })) << ProfileText(0);
    EXPECT_EQ(ProfileText(1), secondProfile);
}

// The inactive pane's file deleted, or renamed, outside the application: once the folder's change is
// seen the pane is empty, and a click on it takes no file the registry does not know.
class PaneFileGone : public PaneFilesWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PaneFileGone, EmptiesTheInactivePane) {
    const bool deleted = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenTwoPanes());
    if (deleted)
        fs::remove(Path(0));
    else
        fs::rename(Path(0), images.path / "P1010009.ORW");
    ASSERT_TRUE(WaitUntil([&] {
        return !Registered(files[0]) && Strip().getFileIDList().size() == (deleted ? 1u : 2u) && Settled();
    })) << "the folder's change was not seen";
    EXPECT_TRUE(WaitUntil([&] { return Pane(0)->currentfileID().empty(); }, 5000))
        << "the pane keeps " << Pane(0)->currentfileID();
    EXPECT_FALSE(Pane(0)->isShowEnableImage());
    EXPECT_TRUE(Shows(files[1], 1));

    ASSERT_NO_FATAL_FAILURE(ClickPane(0));
    ASSERT_TRUE(Settled());
    const std::vector<std::string> selected = Strip().getSelectedFileIDList();
    EXPECT_EQ(std::find(selected.begin(), selected.end(), files[0]), selected.end());
    EXPECT_NE(window->rawSettingPainView()->currentFileID(), files[0]);
    EXPECT_NE(controller.GetStoreFileID(), files[0]);
    EXPECT_TRUE(Pane(0)->currentfileID().empty());
}

INSTANTIATE_TEST_SUITE_P(Outside, PaneFileGone, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Deleted" : "Renamed";
                         });

// The profiles of both panes' files written while the first pane is active, by Paste or by a user
// profile applied to the strip's selection of both: a click on the other pane develops its file
// with the values written.
class BothPanesWritten : public PaneFilesWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BothPanesWritten, TheOtherPaneIsDevelopedWhenClicked) {
    const bool paste = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenTwoPanes());
    const std::string monochrome = kMonochromeTone;
    if (!paste) {
        ASSERT_NO_FATAL_FAILURE(AddMonochromeUserProfile("Mono"));
    }
    ASSERT_NO_FATAL_FAILURE(ClickPane(0));
    ASSERT_TRUE(WaitUntil([&] { return PanelSettled(files[0]); })) << testing::PrintToString(Rows());
    if (paste) {
        // The first file made monochrome, its profile copied.
        ChooseValue(RawSettingKindToneStyle, Localizer::text("RawSetting_TONESTYLE_MONOCHRO"));
        ASSERT_TRUE(WaitUntil([&] {
            return ProfileText(0).find(monochrome) != std::string::npos && PanelSettled(files[0]);
        })) << ProfileText(0);
        // As the Edit menu's Copy does.
        window->jobs().doProfileCopy(std::nullopt);
        ASSERT_TRUE(WaitUntil([&] { return Settled(); }));
    }
    ASSERT_NO_FATAL_FAILURE(ClickCell(files[1], Qt::ShiftModifier));
    ASSERT_TRUE(WaitUntil([&] { return Strip().getSelectedFileIDList().size() == 2u && Settled(); }));
    ASSERT_EQ(Strip().getSelectedFileIDList().front(), files[0]);
    ASSERT_EQ(ProfileText(1).find(monochrome), std::string::npos);

    if (paste) {
        // As the Edit menu's Paste does.
        window->jobs().doProfilePaste(std::nullopt);
    } else {
        ASSERT_NO_FATAL_FAILURE(ClickUserProfile("Mono"));
    }
    ASSERT_TRUE(WaitUntil([&] {
        return ProfileText(1).find(monochrome) != std::string::npos && !window->jobs().isJobRunning() &&
               PanelSettled(files[0]);
    })) << ProfileText(1);
    ASSERT_TRUE(Shows(files[1], 1));

    const long developments = camera->CallCount("CAMKIT_ConvertRAWImage");
    const uint64_t shown = Pane(1)->contentChanges();
    ASSERT_NO_FATAL_FAILURE(ClickPane(1));
    EXPECT_TRUE(WaitUntil([&] {
        return PanelSettled(files[1]) && camera->CallCount("CAMKIT_ConvertRAWImage") > developments &&
               Pane(1)->contentChanges() > shown && Settled();
    })) << "the pane keeps the picture developed before the profile was written";
    EXPECT_TRUE(Shows(files[1], 1));
    EXPECT_EQ(ToneStyle(), Localizer::text("RawSetting_TONESTYLE_MONOCHRO").toStdString());
    EXPECT_EQ(controller.GetStoreFileID(), files[1]);
}

INSTANTIATE_TEST_SUITE_P(Jobs, BothPanesWritten, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Paste" : "UserProfile";
                         });

// Copy on one file and Paste on another while a development of the window's own step is held in
// the camera: the paste's job waits until the development has ended, then writes the copied
// profile.
TEST_F(PaneFilesWindowTest, APasteAfterCopyWaitsForTheHeldDevelopment) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    ASSERT_TRUE(PanelSettled(files[0]));
    ASSERT_EQ(camera->HoldNextCall("CAMKIT_ConvertRAWImage"), 0);
    ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_INCANDESCENT"));
    ASSERT_TRUE(WaitUntil([&] { return camera->WaitUntilHeld("CAMKIT_ConvertRAWImage", 1) == 0; }));

    // As the preview pane's menu does, for the file of each.
    window->jobs().doProfileCopy(files[0]);
    window->jobs().doProfilePaste(files[1]);
    // What the main thread and the background have been given meanwhile is done.
    ASSERT_TRUE(apptest::SettleBackground(dispatcher));
    EXPECT_FALSE(window->jobs().isJobRunning()) << "the paste started before the held development";
    EXPECT_FALSE(fs::exists(Profile(1)));

    ASSERT_EQ(camera->ReleaseCall("CAMKIT_ConvertRAWImage"), 0);
    EXPECT_TRUE(WaitUntil([&] {
        return ProfileText(1).find("<WhiteBalance>Auto</WhiteBalance>") == std::string::npos &&
               !ProfileText(1).empty() && !window->jobs().isJobRunning() && Settled();
    })) << ProfileText(1);
    const auto whiteBalance = [](const std::string& text) {
        const size_t at = text.find("<WhiteBalance>");
        return at == std::string::npos ? std::string() : text.substr(at, text.find('<', at + 1) - at);
    };
    if (fs::exists(Profile(0))) {
        EXPECT_EQ(whiteBalance(ProfileText(1)), whiteBalance(ProfileText(0)));
    }
}

} // namespace

} // namespace mainwindowpanefiles_test
