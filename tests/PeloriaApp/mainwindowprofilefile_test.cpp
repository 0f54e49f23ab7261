// The main window over shots whose profile place holds something other than a whole profile: a
// profile that cannot be read is marked in the strip and told when its shot is shown, and the first
// edit moves it to the Trash and says so; a link there is never written through, and the refusal
// names the profile.
#include <gtest/gtest.h>

#include "PhotographerWindowTest.h"

#include "OpenWithTestSupport.h"

#include <sys/stat.h>

namespace mainwindowprofilefile_test {

namespace {

namespace fs = std::filesystem;

using apptest::PhotographerWindowTest;

constexpr const char* kCutProfile = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ConversionProfile applic";

class ProfileFileWindowTest : public PhotographerWindowTest {
protected:
    rcnvtest::TempDir outside;

    fs::path ProfileOf(int number) const {
        return fs::path(images.path / Name(number)).replace_extension(".VQ2");
    }
    fs::path Trashed(const std::string& name) const {
        return home.home.path / "data" / "Trash" / "files" / name;
    }

    std::string Alert(const char* key, int number) {
        return Localizer::text(key).toStdString() + " " + ProfileOf(number).string();
    }
    void Select(const std::string& fileID) {
        ThumbnailItemContentView* cell = Cell(fileID);
        ASSERT_NE(cell, nullptr);
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center() - QPoint(0, 10));
        ASSERT_TRUE(WaitUntil([&] { return Developed(fileID) && Settled(); })) << "the shot is not shown";
    }
    // The alerts a white-balance change of the shown file brings, once the panel settled.
    std::vector<std::string> AlertsOfAnEdit(const std::string& fileID) {
        const size_t edited = dialogs.shown.size();
        ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_INCANDESCENT"));
        EXPECT_TRUE(WaitUntil([&] { return !AlertsSince(edited).empty(); }));
        EXPECT_TRUE(PanelSettled(fileID));
        return AlertsSince(edited);
    }
    std::string Icon(const std::string& fileID) {
        ThumbnailItemContentView* cell = Cell(fileID);
        return cell != nullptr ? cell->state().profileIcon : "no cell";
    }
};

} // namespace

TEST_F(ProfileFileWindowTest, AnUnreadableProfileIsMarkedToldAndTrashedByTheFirstEdit) {
    rcnvtest::WriteText(ProfileOf(2), kCutProfile);
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    ASSERT_TRUE(WaitUntil([&] { return Icon(files[1]) == "PROFILE_UNREADABLE"; })) << Icon(files[1]);
    EXPECT_EQ(Icon(files[0]), "");

    const size_t shown = dialogs.shown.size();
    ASSERT_NO_FATAL_FAILURE(Select(files[1]));
    ASSERT_TRUE(WaitUntil([&] { return !AlertsSince(shown).empty(); }));
    EXPECT_EQ(AlertsSince(shown),
              std::vector<std::string>{Alert("ERROR_ALERT_MESSAGE_ERROR_PROFILE_UNREADABLE_MSG", 2)});
    EXPECT_EQ(rcnvtest::ReadText(ProfileOf(2)), kCutProfile) << "showing writes nothing";
    Owner().indicators().closeAttentionDialog();

    EXPECT_EQ(AlertsOfAnEdit(files[1]),
              std::vector<std::string>{Alert("ERROR_ALERT_MESSAGE_ERROR_PROFILE_TRASHED_MSG", 2)});
    ASSERT_TRUE(fs::exists(Trashed("P1010002.VQ2")));
    EXPECT_EQ(rcnvtest::ReadText(Trashed("P1010002.VQ2")), kCutProfile);
    EXPECT_NE(rcnvtest::ReadText(ProfileOf(2)), kCutProfile);
    ASSERT_TRUE(WaitUntil([&] { return Icon(files[1]) == "PROFILE_N"; })) << Icon(files[1]);
    Owner().indicators().closeAttentionDialog();

    // Shown again, it is a shot like any other.
    const size_t again = dialogs.shown.size();
    ASSERT_NO_FATAL_FAILURE(Select(files[0]));
    ASSERT_NO_FATAL_FAILURE(Select(files[1]));
    EXPECT_EQ(AlertsSince(again), std::vector<std::string>{});
}

TEST_F(ProfileFileWindowTest, AnEditIsNotWrittenThroughALinkAndTheRefusalNamesTheProfile) {
    rcnvtest::WriteText(outside.path / "outside.txt", "notes\n");
    fs::create_symlink(outside.path / "outside.txt", ProfileOf(2));
    const size_t opened = dialogs.shown.size();
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 2));
    // What the link names is no profile: the shot is shown without settings, and told so.
    ASSERT_TRUE(WaitUntil([&] { return !AlertsSince(opened).empty(); }));
    EXPECT_EQ(AlertsSince(opened),
              std::vector<std::string>{Alert("ERROR_ALERT_MESSAGE_ERROR_PROFILE_UNREADABLE_MSG", 2)});
    Owner().indicators().closeAttentionDialog();
    EXPECT_EQ(AlertsOfAnEdit(files[1]),
              std::vector<std::string>{Alert("ERROR_ALERT_MESSAGE_ERROR_PROFILE_LINK_MSG", 2)});
    EXPECT_EQ(rcnvtest::ReadText(outside.path / "outside.txt"), "notes\n");
    EXPECT_TRUE(fs::is_symlink(ProfileOf(2)));
    EXPECT_EQ(fs::read_symlink(ProfileOf(2)), outside.path / "outside.txt");
}

// Save a Copy from the strip of a shot whose profile cannot be read, beside one whose profile is
// whole: both images are copied, the whole profile byte for byte; the other stays behind and the
// list names it with why.
TEST_F(ProfileFileWindowTest, SaveACopyOfAShotWhoseProfileCannotBeReadCopiesTheImageAndSaysSo) {
    rcnvtest::WriteText(ProfileOf(2), kCutProfile);
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_INCANDESCENT"));
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(ProfileOf(1)) && Settled(); }));
    const std::string whole = rcnvtest::ReadText(ProfileOf(1));
    ASSERT_TRUE(WaitUntil([&] { return Icon(files[1]) == "PROFILE_UNREADABLE"; })) << Icon(files[1]);

    ThumbnailItemContentView* second = Cell(files[1]);
    ASSERT_NE(second, nullptr);
    QTest::mouseClick(second, Qt::LeftButton, Qt::ControlModifier, second->rect().center() - QPoint(0, 10));
    ASSERT_TRUE(WaitUntil([&] { return Strip().getSelectedFileIDList().size() == 2 && Settled(); }));
    const fs::path copies = outside.path / "copies";
    fs::create_directories(copies);
    dialogs.paths.push_back(copies.string());
    const size_t before = dialogs.shown.size();
    ThumbnailItemContentView* cell = Cell(files[0]);
    ASSERT_NE(cell, nullptr);
    bool chosen = false;
    ASSERT_TRUE(openwithtest::WhileContextMenuOpen(*cell, cell->imageRect().center(), [&](QMenu& menu) {
        for (QAction* action : menu.actions())
            if (action->text() == Localizer::text("MENU_IMAGE_COPY") && action->isEnabled()) {
                chosen = true;
                QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
                return;
            }
    }));
    ASSERT_TRUE(chosen) << "the cell's menu offers no Save a Copy";
    ASSERT_TRUE(WaitUntil([&] { return !AlertsSince(before).empty() && Settled(); }));

    EXPECT_EQ(rcnvtest::ReadText(copies / Name(1)), rcnvtest::ReadText(images.path / Name(1)));
    EXPECT_EQ(rcnvtest::ReadText(copies / Name(2)), rcnvtest::ReadText(images.path / Name(2)));
    EXPECT_EQ(rcnvtest::ReadText(copies / "P1010001.VQ2"), whole);
    EXPECT_FALSE(fs::exists(copies / "P1010002.VQ2"));
    EXPECT_EQ(rcnvtest::ReadText(ProfileOf(2)), kCutProfile);
    const DialogRequest& list = dialogs.shown.back();
    EXPECT_EQ(list.titleKey, "IMAGE_COPY_ERROR_1");
    EXPECT_EQ(list.texts,
              std::vector<std::string>{"P1010002.VQ2 (" +
                                       Localizer::text("ERROR_LIST_PROFILE_NOT_COPIED").toStdString() + ")"});
}

// The shown file, edited, renamed outside while its folder is shown: the strip lists the new name and
// its profile is in the Trash of the data home, whole and with its .trashinfo, not deleted.
TEST_F(ProfileFileWindowTest, AFileRenamedOutsideLeavesItsProfileInTheTrash) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash";
    fs::remove_all(trash);
    const fs::path profile = images.path / "P1010001.VQ2";
    ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_INCANDESCENT"));
    ASSERT_TRUE(WaitUntil(
        [&] { return fs::exists(profile) && RecordOf(files[0]).attachedProfile == 1 && Settled(); }));
    const std::string edits = rcnvtest::ReadText(profile);
    ASSERT_FALSE(edits.empty());
    // The Trash is on the test folder's volume, where the move keeps the file.
    struct stat imagesPlace {};
    struct stat homePlace {};
    ASSERT_EQ(stat(images.path.c_str(), &imagesPlace), 0);
    ASSERT_EQ(stat(home.home.path.c_str(), &homePlace), 0);
    ASSERT_EQ(imagesPlace.st_dev, homePlace.st_dev);

    const fs::path renamed = images.path / "P1010001-renamed.ORW";
    fs::rename(images.path / Name(1), renamed);
    const auto listed = [&] {
        HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfoByPath(renamed.string()));
        return static_cast<bool>(info);
    };
    ASSERT_TRUE(WaitUntil([&] { return listed() && !fs::exists(profile) && Settled(); }))
        << "the new name is not listed or the profile stayed";
    EXPECT_EQ(rcnvtest::ReadText(trash / "files" / "P1010001.VQ2"), edits);
    EXPECT_TRUE(fs::exists(trash / "info" / "P1010001.VQ2.trashinfo"));
    fs::remove_all(trash);
}

} // namespace mainwindowprofilefile_test
