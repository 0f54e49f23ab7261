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
    // The dialogs shown: the scripted ones, or those of the application's service.
    virtual std::vector<DialogRequest>& Shown() { return dialogs.shown; }
    std::vector<std::string> Alerts(size_t first) {
        std::vector<std::string> titles;
        for (size_t i = first; i < Shown().size(); ++i)
            if (Shown()[i].kind == "ErrorAlertWindowController")
                titles.push_back(Shown()[i].titleKey + " " + Shown()[i].messageKey);
        return titles;
    }
    // The alerts a white-balance change of the shown file brings, once the panel settled.
    std::vector<std::string> AlertsOfAnEdit(const std::string& fileID) {
        const size_t edited = Shown().size();
        ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_INCANDESCENT"));
        EXPECT_TRUE(WaitUntil([&] { return !Alerts(edited).empty(); }));
        EXPECT_TRUE(PanelSettled(fileID));
        return Alerts(edited);
    }
    std::string Icon(const std::string& fileID) {
        ThumbnailItemContentView* cell = Cell(fileID);
        return cell != nullptr ? cell->state().profileIcon : "no cell";
    }
    // Written as a file manager copies: truncated and written in place.
    static void ReplaceOutside(const fs::path& path, const std::string& text) {
        rcnvtest::WriteText(path, text);
    }
    bool PanelShows(const QString& balance) {
        return apptest::SettingValue(*window, RawSettingKindWhiteBalance) == balance;
    }
    bool PanelShows(const char* balance) { return PanelShows(Localizer::text(balance)); }
    // The numbered file's profile written by an edit of its own, shown: incandescent white balance.
    std::string IncandescentProfile(int number) {
        Select(files[static_cast<size_t>(number - 1)]);
        ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_INCANDESCENT"));
        EXPECT_TRUE(WaitUntil([&] {
            return fs::exists(ProfileOf(number)) &&
                   Icon(files[static_cast<size_t>(number - 1)]) == "PROFILE_N" &&
                   PanelSettled(files[static_cast<size_t>(number - 1)]);
        }));
        const std::string text = rcnvtest::ReadText(ProfileOf(number));
        EXPECT_NE(text.find(kIncandescent), std::string::npos) << text;
        return text;
    }
    // The texts of the lists shown since the first'th dialog.
    std::vector<std::vector<std::string>> ListsSince(size_t first) {
        std::vector<std::vector<std::string>> lists;
        for (size_t i = first; i < Shown().size(); ++i)
            if (!Shown()[i].texts.empty())
                lists.push_back(Shown()[i].texts);
        return lists;
    }
    static constexpr const char* kIncandescent = "<WhiteBalance>Incand</WhiteBalance>";
};

// The application's dialogs, each shown one kept for the test to read.
class RecordingAppDialogs : public QtDialogService {
public:
    void showDialog(const DialogRequest& request) override {
        shown.push_back(request);
        QtDialogService::showDialog(request);
    }
    std::vector<DialogRequest> shown;
};

// Under the application's menu and dialogs, whose progress window runs a conversion.
class ProfileFileAppWindowTest
    : public apptest::WithApplicationMenu<ProfileFileWindowTest, RecordingAppDialogs> {
protected:
    std::vector<DialogRequest>& Shown() override { return appDialogs.shown; }
    // Ctrl+R; true once `done` holds and the window settled.
    bool Convert(const std::function<bool()>& done) {
        window->activateWindow();
        if (!WaitUntil([&] { return window->isActiveWindow(); }))
            return false;
        QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
        return WaitUntil([&] { return done() && Settled(); });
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

// A shown file's profile that could not be read, replaced outside by a whole one while the folder is
// shown: the mark goes, the panel shows the profile's settings and the conversion is made with them;
// cut again, the file is marked and told again.
TEST_F(ProfileFileAppWindowTest, AnUnreadableProfileReplacedOutsideIsShownAndConvertedWithItsSettings) {
    rcnvtest::WriteText(ProfileOf(2), kCutProfile);
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    // What a file without settings of its own shows.
    const QString unset = apptest::SettingValue(*window, RawSettingKindWhiteBalance);
    const std::string whole = IncandescentProfile(1);
    ASSERT_TRUE(WaitUntil([&] { return Icon(files[1]) == "PROFILE_UNREADABLE"; })) << Icon(files[1]);
    const size_t shown = Shown().size();
    ASSERT_NO_FATAL_FAILURE(Select(files[1]));
    ASSERT_TRUE(WaitUntil([&] { return !Alerts(shown).empty(); }));
    EXPECT_EQ(Alerts(shown),
              std::vector<std::string>{Alert("ERROR_ALERT_MESSAGE_ERROR_PROFILE_UNREADABLE_MSG", 2)});
    Owner().indicators().closeAttentionDialog();
    ASSERT_TRUE(WaitUntil([&] { return PanelShows(unset) && PanelSettled(files[1]); }))
        << apptest::SettingValue(*window, RawSettingKindWhiteBalance).toStdString();

    const size_t replaced = Shown().size();
    ReplaceOutside(ProfileOf(2), whole);
    EXPECT_TRUE(WaitUntil([&] { return Icon(files[1]) == "PROFILE_N"; })) << Icon(files[1]);
    EXPECT_TRUE(WaitUntil([&] {
        return PanelShows("RawSetting_WhiteBalance_INCANDESCENT") && PanelSettled(files[1]);
    })) << apptest::SettingValue(*window, RawSettingKindWhiteBalance).toStdString();
    EXPECT_EQ(Alerts(replaced), std::vector<std::string>{});

    const fs::path output = images.path / "P1010002.VQ3";
    ASSERT_TRUE(Convert([&] { return fs::exists(images.path / "P1010002.jpg") && fs::exists(output); }));
    EXPECT_NE(rcnvtest::ReadText(output).find(kIncandescent), std::string::npos)
        << rcnvtest::ReadText(output);
    EXPECT_EQ(rcnvtest::ReadText(ProfileOf(2)), whole) << "the conversion leaves the profile as it was";

    // Damaged again: told again.
    const size_t again = Shown().size();
    ReplaceOutside(ProfileOf(2), kCutProfile);
    EXPECT_TRUE(WaitUntil([&] { return Icon(files[1]) == "PROFILE_UNREADABLE" && !Alerts(again).empty(); }))
        << Icon(files[1]);
    EXPECT_EQ(Alerts(again),
              std::vector<std::string>{Alert("ERROR_ALERT_MESSAGE_ERROR_PROFILE_UNREADABLE_MSG", 2)});
    EXPECT_TRUE(WaitUntil([&] { return PanelShows(unset) && PanelSettled(files[1]); }))
        << apptest::SettingValue(*window, RawSettingKindWhiteBalance).toStdString();
}

// A shown file's whole profile cut short outside while the folder is shown: the mark and the message
// come, a conversion leaves the file out with its reason, and the next edit moves the cut profile to
// the Trash and says so.
TEST_F(ProfileFileAppWindowTest, AProfileCutOutsideWhileShownIsMarkedToldLeftOutAndTrashedByAnEdit) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    const QString unset = apptest::SettingValue(*window, RawSettingKindWhiteBalance);
    IncandescentProfile(2);
    const size_t cut = Shown().size();
    ReplaceOutside(ProfileOf(2), kCutProfile);
    EXPECT_TRUE(WaitUntil([&] { return Icon(files[1]) == "PROFILE_UNREADABLE"; })) << Icon(files[1]);
    EXPECT_TRUE(WaitUntil([&] { return !Alerts(cut).empty() && Settled(); }));
    EXPECT_EQ(Alerts(cut),
              std::vector<std::string>{Alert("ERROR_ALERT_MESSAGE_ERROR_PROFILE_UNREADABLE_MSG", 2)});
    EXPECT_TRUE(WaitUntil([&] { return PanelShows(unset) && PanelSettled(files[1]); }))
        << apptest::SettingValue(*window, RawSettingKindWhiteBalance).toStdString();
    Owner().indicators().closeAttentionDialog();

    const size_t converted = Shown().size();
    ASSERT_TRUE(Convert([&] { return !ListsSince(converted).empty(); }));
    EXPECT_FALSE(fs::exists(images.path / "P1010002.jpg"));
    EXPECT_EQ(ListsSince(converted),
              std::vector<std::vector<std::string>>{
                  {"P1010002.ORW (" + Localizer::text("ERROR_LIST_PROFILE_UNREADABLE").toStdString() + ")"}});
    EXPECT_EQ(rcnvtest::ReadText(ProfileOf(2)), kCutProfile);
    Owner().indicators().closeAttentionDialog();

    ASSERT_TRUE(WaitUntil([&] { return PanelSettled(files[1]); }));
    EXPECT_EQ(AlertsOfAnEdit(files[1]),
              std::vector<std::string>{Alert("ERROR_ALERT_MESSAGE_ERROR_PROFILE_TRASHED_MSG", 2)});
    EXPECT_EQ(rcnvtest::ReadText(Trashed("P1010002.VQ2")), kCutProfile);
    EXPECT_NE(rcnvtest::ReadText(ProfileOf(2)), kCutProfile);
    EXPECT_TRUE(WaitUntil([&] { return Icon(files[1]) == "PROFILE_N"; })) << Icon(files[1]);
}

// The application's own writes of the shown file's profile are not taken for changes made outside:
// the observer's passes over them neither send the file again nor change what the panel shows.
TEST_F(ProfileFileAppWindowTest, TheApplicationsOwnEditsDoNotReloadThePanel) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    IncandescentProfile(1);
    ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_SHADE"));
    ASSERT_TRUE(WaitUntil([&] {
        return rcnvtest::ReadText(ProfileOf(1)).find("<WhiteBalance>Shade</WhiteBalance>") !=
                   std::string::npos &&
               PanelSettled(files[0]);
    })) << rcnvtest::ReadText(ProfileOf(1));
    const long sends = camera->CallCount("CAMKIT_SendRAWFromPC");
    const std::vector<std::string> rows = Rows();
    const size_t edited = Shown().size();

    // Two changes outside of the other file's profile, each seen: a whole pass over the folder has
    // come after the edits.
    ReplaceOutside(ProfileOf(2), kCutProfile);
    ASSERT_TRUE(WaitUntil([&] { return Icon(files[1]) == "PROFILE_UNREADABLE"; })) << Icon(files[1]);
    fs::remove(ProfileOf(2));
    ASSERT_TRUE(WaitUntil([&] { return Icon(files[1]) == "" && PanelSettled(files[0]); })) << Icon(files[1]);

    EXPECT_EQ(camera->CallCount("CAMKIT_SendRAWFromPC"), sends);
    EXPECT_EQ(Rows(), rows);
    EXPECT_TRUE(PanelShows("RawSetting_WhiteBalance_SHADE"));
    EXPECT_EQ(Alerts(edited), std::vector<std::string>{});
    EXPECT_EQ(Icon(files[0]), "PROFILE_N");
}

} // namespace mainwindowprofilefile_test
