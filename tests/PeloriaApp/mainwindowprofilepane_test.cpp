// The profile pane of the main window over the real core and the simulated camera: a right click on
// a list opens the row's menu and applies nothing, and the menus' dialogs as they are shown.
#include "PhotographerWindowTest.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLayout>
#include <QLineEdit>

#include <cstring>
#include <map>
#include <set>

#include "Controller/CustomTableView.h"
#include "Controller/MainWindowSplitZoom.h"
#include "Dialogs/PLRAlertWindowController.h"
#include "Dialogs/ProfileNameCore.h"
#include "Dialogs/QtDialogService.h"
#include "FakeDialogService.h"
#include "Views/CameraProfile/CopyProfileCore.h"
#include "ImageController.h"
#include "PLRImageInfo.h"
#include "Unwritable.h"
#include "Views/RawSettingPain/RawProfileViewWidget.h"

namespace mainwindowprofilepane_test {

namespace {

namespace fs = std::filesystem;

// The dialog's shown button of the tag; null when it has none.
QPushButton* TaggedButton(QWidget& dialog, int tag) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->isVisible() && DialogWindow::buttonTag(button) == tag)
            return button;
    return nullptr;
}

class ProfilePaneWindowTest : public apptest::PhotographerWindowTest {
protected:
    CustomTableView& CameraList() { return *Profiles().cameraProfileView(); }

    bool ShowsValue(const QString& value) {
        for (const std::string& row : Rows())
            if (row.ends_with(": " + value.toStdString()))
                return true;
        return false;
    }
    // A right click on the row as the desktop delivers it: the press, the context menu, the release.
    // The entry of that text is chosen in the menu, or none with an empty text; Esc then closes it.
    bool RightClickRow(CustomTableView& table, int row, const QString& entry) {
        const QPoint at = RowCenter(table, row);
        QTest::mousePress(table.viewport(), Qt::RightButton, {}, at);
        bool chosen = entry.isEmpty();
        const bool opened = openwithtest::WhileContextMenuOpen(*table.viewport(), at, [&](QMenu& menu) {
            for (QAction* action : menu.actions())
                if (!entry.isEmpty() && action->text() == entry) {
                    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
                    chosen = true;
                }
        });
        QTest::mouseRelease(table.viewport(), Qt::RightButton, {}, at);
        return opened && chosen;
    }
    // Runs the request in the application's own dialog; the step sees the dialog while it is shown and
    // closes it.
    DialogAnswer ShowForReal(const DialogRequest& request, const std::function<void(QWidget&)>& step) {
        QtDialogService real;
        real.setDispatcher(&dispatcher);
        MainControllerProfileNameCore names(controller);
        real.setProfileNameCore(&names);
        bool seen = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* shown = QApplication::activeModalWidget();
            if (shown == nullptr || !shown->isVisible() || seen)
                return;
            seen = true;
            step(*shown);
        });
        poll.start();
        const DialogAnswer answer = real.runDialog(request);
        EXPECT_TRUE(seen) << request.kind << " was not shown";
        return answer;
    }
    static QPushButton* Button(QWidget& dialog, const char* key) {
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == Localizer::text(key))
                return button;
        return nullptr;
    }
    // Counted over every call seen so far, each known by its stamp (time and thread): the log drops
    // its oldest backup as it grows, and a count of what is left could go down.
    size_t LibraryCalls(const std::string& name) {
        std::set<std::string>& seen = m_seenCalls[name];
        for (;;) {
            const std::vector<std::pair<fs::path, ino_t>> files = LibraryLogFiles();
            std::vector<std::string> stamps;
            for (const auto& file : files)
                for (const std::string& line : rcnvtest::ReadLines(file.first)) {
                    rcnvtest::Stamped stamped;
                    if (rcnvtest::ParseStamped(line, stamped) &&
                        stamped.message.find("--> " + name + "(") != std::string::npos)
                        stamps.push_back(line.substr(0, line.size() - stamped.message.size()));
                }
            if (LibraryLogFiles() == files) {
                seen.insert(stamps.begin(), stamps.end());
                return seen.size();
            }
        }
    }
    std::map<std::string, std::set<std::string>> m_seenCalls;

    // The registered profile's file, found under the profile folder.
    fs::path UserProfileFile(const std::string& name) {
        for (const auto& entry : fs::recursive_directory_iterator(ProfileLogic().saveProfilePath()))
            if (entry.path().filename() == name + ".VQ1")
                return entry.path();
        return {};
    }
    // How the list shows a profile that cannot be read.
    static std::string Unreadable(const std::string& name) {
        return name + " " + Localizer::text("RawProfile_UNREADABLE_MARK").toStdString();
    }
    // What the user list shows, row by row.
    std::vector<std::string> UserRows() {
        std::vector<std::string> rows;
        for (int row = 0; row < UserList().model()->rowCount(); ++row)
            rows.push_back(UserList().model()->index(row, 1).data().toString().toStdString());
        return rows;
    }
    // The user profile "Whole" saved and beside it "Cut", the same cut short by its last 10 bytes,
    // listed as one that cannot be read; the folder that holds them and Cut's bytes.
    void AddCutProfile(fs::path& folder, std::string& cut) {
        ASSERT_NO_FATAL_FAILURE(AddUserProfile("Whole"));
        folder = UserProfileFile("Whole").parent_path();
        ASSERT_FALSE(folder.empty());
        const std::string whole = rcnvtest::ReadText(folder / "Whole.VQ1");
        cut = whole.substr(0, whole.size() - 10);
        rcnvtest::WriteText(folder / "Cut.VQ1", cut);
        ProfileLogic().reloadData();
        ASSERT_TRUE(WaitUntil([&] { return UserRow(Unreadable("Cut")) != -1 && Settled(); }));
    }
    // Save Profile clicked, the name typed into the application's own name dialog and OK pressed;
    // a question that comes up over it is answered Yes, and its title kept in `asked`.
    void SaveProfileAnsweringYes(const char* typed, std::string& asked) {
        dialogs.duringRun = [this, typed, &asked](const DialogRequest& request) {
            if (request.kind != "ProfileNameInputWindowController")
                return;
            QTimer question;
            question.setInterval(20);
            QObject::connect(&question, &QTimer::timeout, [&] {
                QWidget* shown = QApplication::activeModalWidget();
                if (shown == nullptr || !shown->isVisible() || shown->findChild<QLineEdit*>() != nullptr ||
                    !asked.empty())
                    return;
                asked = shown->windowTitle().toStdString();
                QPushButton* yes = Button(*shown, "BUTTON_OK");
                ASSERT_NE(yes, nullptr);
                QTest::mouseClick(yes, Qt::LeftButton);
            });
            question.start();
            dialogs.answers.push_back(ShowForReal(request, [&](QWidget& dialog) {
                QLineEdit* name = dialog.findChild<QLineEdit*>();
                ASSERT_NE(name, nullptr);
                name->selectAll();
                QTest::keyClicks(name, typed);
                QPushButton* ok = Button(dialog, "BUTTON_OK");
                ASSERT_NE(ok, nullptr);
                QTest::mouseClick(ok, Qt::LeftButton);
            }));
        };
        Click(window->rawSettingPainView()->saveCustomProfileBtn());
    }
    // The profile files a test puts into the folder the process's tests share go with its end.
    struct RemovedAtEnd {
        std::vector<fs::path> paths;
        ~RemovedAtEnd() {
            for (const fs::path& path : paths)
                fs::remove_all(path);
        }
    };
};

// A right click on a user profile opens its menu; closed with Esc, or left through a rename or a
// deletion that is cancelled, it applies nothing: the shown file keeps its settings, its check mark
// and its lack of a profile. A left click then applies the profile, and the table shows it.
TEST_F(ProfilePaneWindowTest, ARightClickOnAProfileAppliesNothing) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    // A profile of warm light, unlike the second shot's own.
    ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_INCANDESCENT"));
    ASSERT_TRUE(WaitUntil([&] { return RecordOf(files[0]).attachedProfile == 1 && Settled(); }));
    // The window at its first size shows the value whole in its button.
    const QString incandescent = Localizer::text("RawSetting_WhiteBalance_INCANDESCENT");
    ASSERT_TRUE(WaitUntil(
        [&] { return apptest::SettingValue(*window, RawSettingKindWhiteBalance) == incandescent; }));
    EXPECT_LE(QFontMetrics(Table().tableView()->font()).horizontalAdvance(incandescent),
              Table().valueLabelRect(RowOf(RawSettingKindWhiteBalance)).width())
        << "the white balance's value is cut at the window's first size " << window->width() << " x "
        << window->height();
    ASSERT_NO_FATAL_FAILURE(AddUserProfile("Warm"));
    const int profiles = UserList().model()->rowCount();
    ThumbnailItemContentView* cell = Cell(files[1]);
    ASSERT_NE(cell, nullptr);
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center() - QPoint(0, 10));
    ASSERT_TRUE(WaitUntil([&] { return Developed(files[1]) && Settled(); }));
    const QString warm = Localizer::text("RawSetting_WhiteBalance_INCANDESCENT");
    // The table follows the second shot a moment after its development: the sample waits for its
    // reload.
    ASSERT_TRUE(PanelSettled(files[1])) << testing::PrintToString(Rows());
    ASSERT_FALSE(ShowsValue(warm));
    const std::vector<std::string> rows = Rows();
    const int row = UserRow("Warm");
    const int32_t mark = ProfileLogic().selectProfileValue();
    ASSERT_EQ(mark, RawProfileView::kSelectShootingCondition);
    const fs::path profile = images.path / "P1010002.VQ2";
    ASSERT_FALSE(fs::exists(profile));
    const size_t applies = LibraryCalls("ApplyRegisteredProfile");

    for (const char* entry : {"", "RawProfile_RENAME_PROFILE", "RawProfile_DELETE_PROFILE"}) {
        SCOPED_TRACE(*entry != 0 ? entry : "Esc");
        ASSERT_TRUE(RightClickRow(UserList(), row, *entry != 0 ? Localizer::text(entry) : QString()));
        ASSERT_TRUE(Settled());
        EXPECT_FALSE(fs::exists(profile));
        EXPECT_EQ(LibraryCalls("ApplyRegisteredProfile"), applies);
        EXPECT_EQ(ProfileLogic().selectProfileValue(), mark);
        EXPECT_EQ(Rows(), rows);
        EXPECT_EQ(UserList().selectedRow(), -1);
        EXPECT_EQ(UserList().model()->rowCount(), profiles) << "the cancelled deletion kept the profile";
    }

    QTest::mouseClick(UserList().viewport(), Qt::LeftButton, {}, RowCenter(UserList(), row));
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(profile) && Settled(); }));
    EXPECT_EQ(ProfileLogic().selectProfileValue(), row);
    EXPECT_TRUE(WaitUntil([&] { return ShowsValue(warm); })) << "the table shows the applied profile";
}

// A user profile whose file went after the list was read: clicked, it is told as a profile that
// could not be opened, never as the shown image that could not be written; the shot keeps its
// settings, its check mark and its lack of a profile.
TEST_F(ProfilePaneWindowTest, AProfileWhoseFileWentIsToldAsUnreadNotAsUnwritten) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1));
    ASSERT_NO_FATAL_FAILURE(AddUserProfile("Gone"));
    size_t removed = 0;
    for (const auto& entry : fs::recursive_directory_iterator(ProfileLogic().saveProfilePath()))
        if (entry.path().filename() == "Gone.VQ1")
            removed += fs::remove(entry.path()) ? 1 : 0;
    ASSERT_EQ(removed, 1u);
    ASSERT_TRUE(PanelSettled(files[0])) << testing::PrintToString(Rows());
    const int32_t mark = ProfileLogic().selectProfileValue();
    const std::vector<std::string> rows = Rows();
    const size_t applies = LibraryCalls("ApplyRegisteredProfile");
    const size_t shown = dialogs.shown.size();

    ASSERT_NO_FATAL_FAILURE(ClickUserProfile("Gone"));
    ASSERT_TRUE(WaitUntil([&] {
        return LibraryCalls("ApplyRegisteredProfile") > applies && dialogs.shown.size() > shown && Settled();
    }));
    std::vector<std::string> alerts;
    for (size_t i = shown; i < dialogs.shown.size(); ++i)
        if (dialogs.shown[i].kind == "ErrorAlertWindowController")
            alerts.push_back(dialogs.shown[i].titleKey + " " + dialogs.shown[i].messageKey);
    EXPECT_EQ(alerts,
              std::vector<std::string>{
                  Localizer::text("ERROR_ALERT_MESSAGE_ERROR_FILE_OPEN_MSG").toStdString() + " Gone"});
    EXPECT_FALSE(fs::exists(images.path / fs::path(Name(1)).replace_extension(".VQ2")));
    EXPECT_EQ(ProfileLogic().selectProfileValue(), mark);
    EXPECT_EQ(Rows(), rows);
}

// "Delete Conversion Profile" asks with Cancel shown; Cancel keeps the profile.
TEST_F(ProfilePaneWindowTest, DeletingAProfileAsksWithCancel) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1));
    ASSERT_NO_FATAL_FAILURE(AddUserProfile("Mine"));
    const int profiles = UserList().model()->rowCount();
    bool cancelShown = false;
    dialogs.duringRun = [&](const DialogRequest& request) {
        if (request.windowTitleKey != "MENU_DELETE_CONVERSION_PROFILE")
            return;
        const DialogAnswer answer = ShowForReal(request, [&](QWidget& dialog) {
            QPushButton* cancel = Button(dialog, "BUTTON_CANCEL");
            cancelShown = cancel != nullptr && cancel->isVisible();
            QPushButton* close = cancelShown ? cancel : Button(dialog, "BUTTON_OK");
            ASSERT_NE(close, nullptr);
            QTest::mouseClick(close, Qt::LeftButton);
        });
        EXPECT_EQ(answer.result, cancelShown ? DialogResultCancel : DialogResultOK);
    };
    ASSERT_TRUE(RightClickRow(UserList(), UserRow("Mine"), Localizer::text("RawProfile_DELETE_PROFILE")));
    ASSERT_TRUE(WaitUntil([&] { return !dialogs.ran.empty() && Settled(); }));
    EXPECT_TRUE(cancelShown);
    EXPECT_EQ(UserList().model()->rowCount(), profiles);
    EXPECT_NE(UserRow("Mine"), -1);
}

// User profiles that cannot be read are listed after the whole ones, marked; a click on one applies
// nothing, writes nothing and says which profile it is.
TEST_F(ProfilePaneWindowTest, AUserProfileThatCannotBeReadIsListedMarkedAndNotApplied) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1));
    ASSERT_NO_FATAL_FAILURE(AddUserProfile("Whole"));
    const fs::path folder = UserProfileFile("Whole").parent_path();
    ASSERT_FALSE(folder.empty());
    const RemovedAtEnd removed{{folder / "Whole.VQ1", folder / "Cut.VQ1", folder / "Empty.VQ1",
                                folder / "Folder.VQ1", folder / "Link.VQ1"}};
    const std::string whole = rcnvtest::ReadText(folder / "Whole.VQ1");
    const std::string cut = whole.substr(0, whole.size() - 10);
    rcnvtest::WriteText(folder / "Cut.VQ1", cut);
    rcnvtest::WriteText(folder / "Empty.VQ1", "");
    fs::create_directory(folder / "Folder.VQ1");
    fs::create_symlink(folder / "gone", folder / "Link.VQ1");
    ProfileLogic().reloadData();
    ASSERT_TRUE(WaitUntil([&] { return UserRow(Unreadable("Link")) != -1 && Settled(); }));
    // After the whole ones, which other tests of the process may have added to.
    const std::vector<std::string> listed = UserRows();
    ASSERT_GE(listed.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(listed.end() - 4, listed.end()),
              (std::vector<std::string>{Unreadable("Cut"), Unreadable("Empty"), Unreadable("Folder"),
                                        Unreadable("Link")}));
    EXPECT_NE(std::find(listed.begin(), listed.end() - 4, "Whole"), listed.end() - 4);
    ASSERT_TRUE(PanelSettled(files[0]));
    const int32_t mark = ProfileLogic().selectProfileValue();
    const std::vector<std::string> rows = Rows();
    const size_t applies = LibraryCalls("ApplyRegisteredProfile");
    const size_t asked = dialogs.ran.size();

    ASSERT_NO_FATAL_FAILURE(ClickUserProfile(Unreadable("Cut")));
    ASSERT_TRUE(WaitUntil([&] { return dialogs.ran.size() > asked && Settled(); }));
    ASSERT_EQ(dialogs.ran.size(), asked + 1);
    EXPECT_EQ(dialogs.ran.back().messageKey, "ERROR_ALERT_MESSAGE_ERROR_USER_PROFILE_UNREADABLE_MSG");
    EXPECT_EQ(dialogs.ran.back().texts, std::vector<std::string>{"Cut"});
    EXPECT_EQ(LibraryCalls("ApplyRegisteredProfile"), applies);
    EXPECT_FALSE(fs::exists(images.path / fs::path(Name(1)).replace_extension(".VQ2")));
    EXPECT_EQ(rcnvtest::ReadText(folder / "Cut.VQ1"), cut);
    EXPECT_EQ(ProfileLogic().selectProfileValue(), mark);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(WindowDelegate().processingStatus().getProcessingStatus(), ProcessingStatusIdle);
}

// Rename and Copy to Camera of a user profile that cannot be read, from its row's menu: each is
// refused before a name or a slot is asked, with the alert that names the profile and says it cannot
// be read; the file, the folder and the camera's slots stay as they were.
TEST_F(ProfilePaneWindowTest, RenameAndCopyToCameraOfAProfileThatCannotBeReadAreRefused) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1));
    fs::path folder;
    std::string cut;
    ASSERT_NO_FATAL_FAILURE(AddCutProfile(folder, cut));
    const RemovedAtEnd removed{{folder / "Whole.VQ1", folder / "Cut.VQ1"}};
    const std::set<fs::path> files = Listing(folder);
    const std::vector<std::string> listed = UserRows();

    for (const char* entry : {"RawProfile_RENAME_PROFILE", "MENU_CAMERA_PROFILE_COPY_FROM_USER_PROFILE"}) {
        SCOPED_TRACE(entry);
        const size_t asked = dialogs.ran.size();
        const size_t copies = LibraryCalls("SetCustomSettingsByRegisteredProfile");
        ASSERT_TRUE(RightClickRow(UserList(), UserRow(Unreadable("Cut")), Localizer::text(entry)))
            << "no such entry in the row's menu";
        ASSERT_TRUE(WaitUntil([&] { return dialogs.ran.size() > asked && Settled(); }));
        std::vector<std::string> kinds;
        for (size_t i = asked; i < dialogs.ran.size(); ++i)
            kinds.push_back(dialogs.ran[i].kind + " " + dialogs.ran[i].messageKey);
        EXPECT_EQ(kinds,
                  std::vector<std::string>{
                      "PLRAlertWindowController ERROR_ALERT_MESSAGE_ERROR_USER_PROFILE_UNREADABLE_MSG"});
        EXPECT_EQ(dialogs.ran.back().texts, std::vector<std::string>{"Cut"});
        EXPECT_EQ(LibraryCalls("SetCustomSettingsByRegisteredProfile"), copies);
        EXPECT_EQ(rcnvtest::ReadText(folder / "Cut.VQ1"), cut);
        EXPECT_EQ(Listing(folder), files);
        EXPECT_EQ(UserRows(), listed);
        EXPECT_EQ(WindowDelegate().processingStatus().getProcessingStatus(), ProcessingStatusIdle);
    }
}

// Rename, Delete and Save Profile in the folder of the user profiles, which refuses writes: each
// alert names the profile and says there is no permission to write it or its folder; the profiles
// stay as they were.
TEST_F(ProfilePaneWindowTest, RenameDeleteAndSaveInAProfileFolderThatRefusesWritesSayWhy) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1));
    ASSERT_NO_FATAL_FAILURE(AddUserProfile("Mine"));
    const fs::path profile = UserProfileFile("Mine");
    ASSERT_FALSE(profile.empty());
    const RemovedAtEnd removed{
        {profile, profile.parent_path() / "Renamed.VQ1", profile.parent_path() / "Fresh.VQ1"}};
    const std::string bytes = rcnvtest::ReadText(profile);
    const std::vector<std::string> listed = UserRows();
    const std::set<fs::path> files = Listing(profile.parent_path());
    const auto fromMenu = [&](const char* entry) {
        return [this, entry] {
            ASSERT_TRUE(RightClickRow(UserList(), UserRow("Mine"), Localizer::text(entry)));
        };
    };
    struct Case {
        const char* name;
        std::function<void()> start;
        DialogAnswer answer;
        const char* named;
    };
    const Case cases[] = {
        {"Rename",
         fromMenu("RawProfile_RENAME_PROFILE"),
         {DialogResultOK, {{"profileName", "Renamed"}}},
         "Renamed"},
        {"Delete", fromMenu("RawProfile_DELETE_PROFILE"), {DialogResultOK, {}}, "Mine"},
        {"Save Profile",
         [this] { Click(window->rawSettingPainView()->saveCustomProfileBtn()); },
         {DialogResultOK, {{"profileName", "Fresh"}}},
         "Fresh"},
    };
    const testsupport::Unwritable locked(profile.parent_path());
    if (locked.Writable())
        GTEST_SKIP() << "no way to make the profile folder refuse writes here";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t asked = dialogs.ran.size();
        const size_t shown = dialogs.shown.size();
        dialogs.answers.push_back(c.answer);
        ASSERT_NO_FATAL_FAILURE(c.start());
        ASSERT_TRUE(WaitUntil([&] { return dialogs.ran.size() > asked + 1 && Settled(); }))
            << "nothing told; shown " << dialogs.shown.size() - shown;
        EXPECT_EQ(dialogs.ran.back().kind, "PLRAlertWindowController");
        EXPECT_EQ(dialogs.ran.back().messageKey, "ERROR_ALERT_MESSAGE_ERROR_WRITE_NO_PERMISSION_MSG");
        EXPECT_EQ(dialogs.ran.back().texts, std::vector<std::string>{c.named});
        EXPECT_EQ(AlertsSince(shown), std::vector<std::string>{});
        EXPECT_EQ(rcnvtest::ReadText(profile), bytes);
        EXPECT_EQ(Listing(profile.parent_path()), files);
        EXPECT_EQ(UserRows(), listed);
    }
}

// Save Profile under the name of a profile that cannot be read asks "Replace it?" as for a whole one;
// Yes writes the new profile in its place.
TEST_F(ProfilePaneWindowTest, SavingUnderTheNameOfAProfileThatCannotBeReadAsksToReplaceIt) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1));
    fs::path folder;
    std::string cut;
    ASSERT_NO_FATAL_FAILURE(AddCutProfile(folder, cut));
    const RemovedAtEnd removed{{folder / "Whole.VQ1", folder / "Cut.VQ1"}};

    std::string asked;
    SaveProfileAnsweringYes("Cut", asked);
    ASSERT_TRUE(WaitUntil([&] { return UserRow("Cut") != -1 && Settled(); }))
        << testing::PrintToString(UserRows());
    EXPECT_EQ(asked, Localizer::text("ERROR_ALERT_MESSAGE_ERROR_DUPLICATE_PROFILE_NAME_TITLE").toStdString());
    const std::vector<std::string> listed = UserRows();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), Unreadable("Cut")), 0);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "Cut"), 1);
    EXPECT_NE(rcnvtest::ReadText(folder / "Cut.VQ1").find("label=\"Cut\""), std::string::npos);
}

// A user profile is known by its file name: Save Profile under the name of a file that only bears it
// (a copy of another profile, labelled as that one) asks "Replace it?" too, and the file then holds
// its own name.
TEST_F(ProfilePaneWindowTest, SavingUnderTheNameOfACopiedProfileAsksToReplaceIt) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1));
    ASSERT_NO_FATAL_FAILURE(AddUserProfile("Whole"));
    const fs::path folder = UserProfileFile("Whole").parent_path();
    ASSERT_FALSE(folder.empty());
    const RemovedAtEnd removed{{folder / "Whole.VQ1", folder / "Keep.VQ1"}};
    fs::copy_file(folder / "Whole.VQ1", folder / "Keep.VQ1");
    ProfileLogic().reloadData();
    ASSERT_TRUE(WaitUntil([&] { return UserRow("Keep") != -1 && Settled(); }))
        << testing::PrintToString(UserRows());

    std::string asked;
    SaveProfileAnsweringYes("Keep", asked);
    ASSERT_TRUE(WaitUntil([&] {
        return rcnvtest::ReadText(folder / "Keep.VQ1").find("label=\"Keep\"") != std::string::npos &&
               Settled();
    }));
    EXPECT_EQ(asked, Localizer::text("ERROR_ALERT_MESSAGE_ERROR_DUPLICATE_PROFILE_NAME_TITLE").toStdString());
    const std::vector<std::string> listed = UserRows();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "Keep"), 1);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "Whole"), 1);
}

// Save Profile over a user profile that is a link to a file of the user's elsewhere is refused: the
// alert names the profile and says it is a link, and the file it links to is as it was.
TEST_F(ProfilePaneWindowTest, SavingOverAUserProfileThatIsALinkIsRefusedWithTheReason) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1));
    ASSERT_NO_FATAL_FAILURE(AddUserProfile("Whole"));
    const fs::path folder = UserProfileFile("Whole").parent_path();
    ASSERT_FALSE(folder.empty());
    const RemovedAtEnd removed{{folder / "Whole.VQ1", folder / "Linked.VQ1"}};
    rcnvtest::TempDir elsewhere;
    const fs::path outside = elsewhere.path / "notes.txt";
    rcnvtest::WriteText(outside, "the user's own notes");
    fs::create_symlink(outside, folder / "Linked.VQ1");
    ProfileLogic().reloadData();
    ASSERT_TRUE(WaitUntil([&] { return UserRow(Unreadable("Linked")) != -1 && Settled(); }))
        << testing::PrintToString(UserRows());

    const size_t ran = dialogs.ran.size();
    std::string asked;
    SaveProfileAnsweringYes("Linked", asked);
    ASSERT_TRUE(WaitUntil([&] { return dialogs.ran.size() > ran + 1 && Settled(); }));
    EXPECT_EQ(asked, Localizer::text("ERROR_ALERT_MESSAGE_ERROR_DUPLICATE_PROFILE_NAME_TITLE").toStdString());
    EXPECT_EQ(dialogs.ran.back().kind, "PLRAlertWindowController");
    EXPECT_EQ(dialogs.ran.back().messageKey, "ERROR_ALERT_MESSAGE_ERROR_USER_PROFILE_LINK_MSG");
    EXPECT_EQ(dialogs.ran.back().texts, std::vector<std::string>{"Linked"});
    EXPECT_EQ(rcnvtest::ReadText(outside), "the user's own notes");
    EXPECT_TRUE(fs::is_symlink(folder / "Linked.VQ1"));
}

// "Rename Custom Setting" of a camera slot states the rule for the name, not the alert for a name that
// breaks it. A name that breaks it gets that alert: laid out with its text, half as wide again as that
// and with room for more lines of its message, centred on the dialog.
TEST_F(ProfilePaneWindowTest, RenamingACameraSlotStatesTheRuleAndAlertsOnABrokenName) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1));
    // The camera's slots, as the window reads them when the camera connects.
    ASSERT_EQ(controller.EnumCustomSettings(), 0);
    ProfileLogic().reloadData();
    // The user list closed leaves the pane's height to the camera's slots.
    if (Profiles().disclosureUserProfile()->isChecked())
        Click(Profiles().disclosureUserProfile());
    if (!Profiles().disclosureCameraProfile()->isChecked())
        Click(Profiles().disclosureCameraProfile());
    ASSERT_TRUE(WaitUntil([&] {
        return CameraList().isVisible() && CameraList().isEnabled() && CameraList().model()->rowCount() > 0;
    }));
    ASSERT_TRUE(CameraList().viewport()->rect().contains(RowCenter(CameraList(), 0)))
        << "the slots' list is " << CameraList().viewport()->height() << " high";
    const QString rule = Localizer::text("CUSTOM_PROFILE_NAME_VALUE_NOTIFY");
    // The same alert laid out with its text and nothing more.
    PLRAlertWindowController plain;
    QWidget* laidOut = plain.window();
    plain.alertMessageText()->setText(rule);
    plain.btnCancelConfirm()->hide();
    laidOut->adjustSize();
    laidOut->layout()->setGeometry(laidOut->rect());
    const int plainMessageHeight = plain.alertMessageText()->height();

    std::vector<QString> texts;
    QRect dialogFrame;
    QRect alertFrame;
    QSize alertSize;
    int messageHeight = 0;
    QString message;
    dialogs.duringRun = [&](const DialogRequest& request) {
        if (request.kind != "CustomNameChangeWindowController")
            return;
        ShowForReal(request, [&](QWidget& dialog) {
            for (QLabel* label : dialog.findChildren<QLabel*>())
                if (label->isVisible() && !label->text().isEmpty())
                    texts.push_back(label->text());
            auto* field = dialog.findChild<QLineEdit*>();
            ASSERT_NE(field, nullptr);
            field->setFocus();
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, QStringLiteral("Caf "));
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_Udiaeresis, QStringLiteral("\u00fc"),
                                Qt::NoModifier);
            ASSERT_EQ(field->text(), QStringLiteral("Caf \u00fc"));
            dialogFrame = dialog.frameGeometry();
            // The alert runs inside the click on OK; it is read once it is shown and active, then closed.
            QTimer poll;
            poll.setInterval(20);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                QWidget* alert = QApplication::activeModalWidget();
                if (alert == nullptr || alert == &dialog || !alert->isVisible() || !alert->isActiveWindow())
                    return;
                poll.stop();
                QCoreApplication::processEvents();
                alertFrame = alert->frameGeometry();
                alertSize = alert->size();
                for (QLabel* label : alert->findChildren<QLabel*>())
                    if (label->isVisible() && label->text() == rule) {
                        message = label->text();
                        messageHeight = label->height();
                    }
                QPushButton* ok = Button(*alert, "BUTTON_OK");
                ASSERT_NE(ok, nullptr);
                QTest::mouseClick(ok, Qt::LeftButton);
            });
            poll.start();
            QPushButton* ok = Button(dialog, "BUTTON_OK");
            ASSERT_NE(ok, nullptr);
            QTest::mouseClick(ok, Qt::LeftButton);
            poll.stop();
            QPushButton* cancel = Button(dialog, "BUTTON_CANCEL");
            ASSERT_NE(cancel, nullptr);
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
    };
    ASSERT_TRUE(RightClickRow(CameraList(), 0, Localizer::text("MENU_CAMERA_PROFILE_NAME_CHANGE")));
    ASSERT_TRUE(WaitUntil([&] { return !dialogs.ran.empty() && Settled(); }));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(std::count(texts.begin(), texts.end(), rule), 0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), Localizer::text("CUSTOM_PROFILE_NAME_CHANGE_RULE")), 1);

    ASSERT_TRUE(alertSize.isValid()) << "no alert for the broken name";
    EXPECT_EQ(message, rule);
    EXPECT_NEAR(alertSize.width(), laidOut->width() * 1.5, 1.0);
    EXPECT_NEAR(messageHeight, plainMessageHeight * 1.8, 1.0);
    // No more height than the taller message needs.
    EXPECT_NEAR(alertSize.height(), laidOut->height() + messageHeight - plainMessageHeight, 2.0);
    EXPECT_NEAR(alertFrame.center().x(), dialogFrame.center().x(), 1.0);
    EXPECT_NEAR(alertFrame.center().y(), dialogFrame.center().y(), 1.0);
}

// The profile lists by keyboard and after a click, with three user profiles and the camera's slots.
class ProfileListKeysWindowTest : public ProfilePaneWindowTest {
protected:
    void ShowBothLists() {
        for (const char* name : {"Bright", "Dark", "Neutral"})
            ASSERT_EQ(controller.RegisterProfile(ProfileLogic().saveProfilePath(), name), 0);
        ASSERT_EQ(controller.EnumCustomSettings(), 0);
        ProfileLogic().reloadData();
        ASSERT_TRUE(WaitUntil([&] {
            return UserRow("Bright") != -1 && UserRow("Dark") != -1 && UserRow("Neutral") != -1 && Settled();
        }));
        for (QToolButton* disclosure :
             {Profiles().disclosureUserProfile(), Profiles().disclosureCameraProfile()})
            if (!disclosure->isChecked())
                Click(disclosure);
        ASSERT_TRUE(WaitUntil([&] {
            return UserList().isVisible() && UserList().isEnabled() && CameraList().isVisible() &&
                   CameraList().isEnabled() && CameraList().model()->rowCount() >= 3;
        }));
    }
    CustomTableView& List(bool camera) { return camera ? CameraList() : UserList(); }
    // The selection value of the list's row applied.
    static int32_t Mark(bool camera, int row) {
        return camera ? RawProfileView::kSelectCameraSlotBase - 1 - row : row;
    }
    // A key typed into the widget that has the focus, as the desktop delivers it.
    static void Type(Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "nothing has the focus";
        QTest::keyClick(focus, key);
    }
    void TabTo(QWidget& target) {
        for (int step = 0; step < 200 && QApplication::focusWidget() != &target; ++step) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus != nullptr ? focus : window.get(), Qt::Key_Tab);
        }
        ASSERT_EQ(QApplication::focusWidget(), &target);
    }
    size_t Applies() { return LibraryCalls("ApplyRegisteredProfile") + LibraryCalls("LoadCustomSettings"); }
    // What applying writes: the library's apply calls and the profile files beside the shots.
    struct Written {
        size_t applies = 0;
        std::map<std::string, std::string> profiles;
        bool operator==(const Written&) const = default;
    };
    Written Now() {
        Written now;
        now.applies = Applies();
        for (const auto& entry : fs::directory_iterator(images.path))
            if (entry.path().extension() == ".VQ2") {
                std::ifstream in(entry.path());
                std::stringstream text;
                text << in.rdbuf();
                now.profiles[entry.path().filename().string()] = text.str();
            }
        return now;
    }
    // A JPEG beside the numbered RAW files, both lists open, shown by a click on its cell.
    void ShowJpegBeside(int rawFiles, std::string& jpeg) {
        rcnvtest::WriteBytes(images.path / "P1010002A.JPG", rawgen::PreviewJpeg(Convertible()));
        ASSERT_NO_FATAL_FAILURE(OpenFolder(rawFiles, 1, {}, 1));
        ASSERT_NO_FATAL_FAILURE(ShowBothLists());
        HeldRef<PLRFileInfo> jpegInfo(
            controller.GetFileController()->GetFileInfoByPath((images.path / "P1010002A.JPG").string()));
        ASSERT_TRUE(jpegInfo);
        jpeg = jpegInfo->m_fileID;
        ThumbnailItemContentView* jpegCell = Cell(jpeg);
        ASSERT_NE(jpegCell, nullptr);
        QTest::mouseClick(jpegCell, Qt::LeftButton, {}, jpegCell->imageRect().center());
        ASSERT_TRUE(WaitUntil([&] { return Shows(jpeg) && Settled(); })) << "the JPEG is not shown";
    }
    bool ListsGreyed() { return !CameraList().isEnabled() && !UserList().isEnabled(); }
    // What a click on a greyed list leaves as it is: the files written and the rows highlighted.
    struct Untouched {
        Written written;
        QModelIndexList slotRows, userRows;
    };
    Untouched Sample() {
        return {Now(), CameraList().selectionModel()->selectedRows(),
                UserList().selectionModel()->selectedRows()};
    }
    // The lists are greyed, and a click on a slot and on a user profile highlights and writes nothing.
    void ClickBothGreyedLists(const Untouched& before, const char* after) {
        SCOPED_TRACE(after);
        EXPECT_TRUE(ListsGreyed());
        QTest::mouseClick(CameraList().viewport(), Qt::LeftButton, {}, RowCenter(CameraList(), 2));
        QTest::mouseClick(UserList().viewport(), Qt::LeftButton, {}, RowCenter(UserList(), UserRow("Dark")));
        ASSERT_TRUE(WaitUntil([&] { return Settled(); }));
        EXPECT_EQ(CameraList().selectionModel()->selectedRows(), before.slotRows);
        EXPECT_EQ(UserList().selectionModel()->selectedRows(), before.userRows);
        EXPECT_EQ(Now(), before.written);
    }
    // The window counts as settled only outside crop mode.
    bool CropMode(bool on) {
        return WaitUntil([&] {
            return on ? Owner().getProcessingStatus() == ProcessingStatusCropMode
                      : Owner().getProcessingStatus() == ProcessingStatusIdle && Settled();
        });
    }
    static std::string FocusName() {
        QWidget* focus = QApplication::focusWidget();
        return focus == nullptr ? "nothing" : focus->metaObject()->className();
    }
};

// After a click on a user profile, and after one on a camera slot, Left and Right typed where the focus
// is step the strip through the shots one by one, as elsewhere in the window, and apply nothing to the
// shots they reach: no profile file is written beside them. The click's apply leaves the focus in the
// list.
TEST_F(ProfileListKeysWindowTest, LeftAndRightAfterAClickInAProfileListStepTheStripAndApplyNothing) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(3, 3));
    ASSERT_NO_FATAL_FAILURE(ShowBothLists());
    for (const bool camera : {false, true}) {
        SCOPED_TRACE(camera ? "after camera slot 1" : "after the user profile Dark");
        CustomTableView& list = List(camera);
        const int row = camera ? 0 : UserRow("Dark");
        ASSERT_TRUE(Developed(files[2]));
        const size_t applies = Applies();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCenter(list, row));
        ASSERT_TRUE(WaitUntil([&] { return Applies() > applies && Settled(); }))
            << "the click applied nothing";
        ASSERT_EQ(ProfileLogic().selectProfileValue(), Mark(camera, row));
        ASSERT_TRUE(fs::exists(images.path / "P1010003.VQ2"));
        EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == &list; }))
            << "the focus is in " << FocusName();
        const Written applied = Now();
        // To the first shot and once past it, then back to the last and once past it.
        int at = 3;
        for (const Qt::Key key :
             {Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}) {
            at = std::clamp(at + (key == Qt::Key_Left ? -1 : 1), 1, 3);
            SCOPED_TRACE(testing::Message() << (key == Qt::Key_Left ? "Left" : "Right") << " to shot " << at
                                            << " from the focus in " << FocusName());
            ASSERT_NO_FATAL_FAILURE(Type(key));
            EXPECT_TRUE(WaitUntil([&] { return Developed(files[static_cast<size_t>(at - 1)]) && Settled(); }))
                << "the strip did not step";
            EXPECT_TRUE(Now() == applied)
                << "a profile was applied to " << Strip().getSelectedFileIDList().front();
        }
        EXPECT_FALSE(fs::exists(images.path / "P1010001.VQ2"));
        EXPECT_FALSE(fs::exists(images.path / "P1010002.VQ2"));
    }
}

// A camera slot chosen on a shot whose profile cannot be written: one write alert, and the shot stays
// as it is: its check mark, the settings table and the preview show its shooting settings throughout,
// and left once the place is free, nothing is written beside it.
TEST_F(ProfileListKeysWindowTest, ACameraSlotThatCannotBeWrittenLeavesTheShotAsItIs) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    ASSERT_NO_FATAL_FAILURE(ShowBothLists());
    ASSERT_TRUE(PanelSettled(files[0]));
    const fs::path profile = images.path / "P1010001.VQ2";
    ASSERT_TRUE(fs::create_directory(profile));
    const int32_t shooting = RawProfileView::kSelectShootingCondition;
    ASSERT_EQ(ProfileLogic().selectProfileValue(), shooting);
    const std::vector<std::string> table = Rows();
    auto previewBytes = [&] {
        HeldRef<PLRImageInfo> image(controller.GetImageController()->GetSlotImage(0));
        return image ? std::string(reinterpret_cast<const char*>(image->GetImageBuffer()),
                                   static_cast<size_t>(image->GetImageBufferSize()))
                     : std::string();
    };
    const std::string preview = previewBytes();
    ASSERT_FALSE(preview.empty());
    // What the mark and the table show, sampled at every turn of the event loop while the slot is
    // applied.
    std::set<int32_t> marks;
    std::set<std::vector<std::string>> tables;
    QTimer sample;
    sample.setInterval(0);
    QObject::connect(&sample, &QTimer::timeout, [&] {
        marks.insert(ProfileLogic().selectProfileValue());
        tables.insert(Rows());
    });
    sample.start();
    const size_t alerts = dialogs.shown.size();
    const size_t applies = Applies();
    QTest::mouseClick(CameraList().viewport(), Qt::LeftButton, {}, RowCenter(CameraList(), 2));
    ASSERT_TRUE(WaitUntil([&] { return Applies() > applies && dialogs.shown.size() > alerts && Settled(); }))
        << "the slot was not tried";
    ASSERT_TRUE(PanelSettled(files[0]));
    sample.stop();
    ASSERT_EQ(dialogs.shown.size(), alerts + 1);
    EXPECT_EQ(dialogs.shown[alerts].titleKey,
              Localizer::text("ERROR_ALERT_MESSAGE_ERROR_WRITE_NOT_A_FILE_MSG").toStdString());
    EXPECT_EQ(marks, std::set<int32_t>{shooting});
    EXPECT_EQ(tables, std::set<std::vector<std::string>>{table});
    EXPECT_TRUE(Developed(files[0]));
    EXPECT_EQ(previewBytes(), preview) << "the preview shows other settings than the shot's";

    Owner().indicators().closeAttentionDialog();
    fs::remove(profile);
    ThumbnailItemContentView* cell = Cell(files[1]);
    ASSERT_NE(cell, nullptr);
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center() - QPoint(0, 10));
    ASSERT_TRUE(WaitUntil([&] { return Developed(files[1]) && Settled(); }));
    EXPECT_FALSE(fs::exists(profile)) << "the slot told as not applied was written";
    EXPECT_EQ(dialogs.shown.size(), alerts + 1);
}

// In each profile list the keys that move through it move the focus frame and nothing else: no profile
// is applied, the marks stay. Return, Enter and Space apply the row with the frame, and the focus is in
// the list again once the apply has finished.
TEST_F(ProfileListKeysWindowTest, KeysMoveTheFrameInAProfileListAndReturnEnterOrSpaceApplyItsRow) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1));
    ASSERT_NO_FATAL_FAILURE(ShowBothLists());
    // Where the frame goes from the row it is on; -1: wherever the page or the typed letter takes it.
    struct Move {
        const char* name;
        Qt::Key key;
        std::function<int(int from, int last)> frame;
    };
    const std::vector<Move> moves = {
        {"Down", Qt::Key_Down, [](int from, int last) { return std::min(from + 1, last); }},
        {"Down", Qt::Key_Down, [](int from, int last) { return std::min(from + 1, last); }},
        {"Up", Qt::Key_Up, [](int from, int) { return std::max(from - 1, 0); }},
        {"End", Qt::Key_End, [](int, int last) { return last; }},
        {"Home", Qt::Key_Home, [](int, int) { return 0; }},
        {"Page Down", Qt::Key_PageDown, [](int, int) { return -1; }},
        {"Page Up", Qt::Key_PageUp, [](int, int) { return -1; }},
        {"N", Qt::Key_N, [](int, int) { return -1; }},
        {"Down", Qt::Key_Down, [](int from, int last) { return std::min(from + 1, last); }},
    };
    // Each moves the frame, then applies.
    const std::vector<std::pair<Qt::Key, Qt::Key>> applies = {
        {Qt::Key_Home, Qt::Key_Return}, {Qt::Key_Down, Qt::Key_Space}, {Qt::Key_End, Qt::Key_Enter}};
    for (const bool camera : {false, true}) {
        SCOPED_TRACE(camera ? "camera slots" : "user profiles");
        CustomTableView& list = List(camera);
        const int last = list.model()->rowCount() - 1;
        ASSERT_NO_FATAL_FAILURE(TabTo(list));
        ASSERT_TRUE(WaitUntil([&] { return Settled(); }));
        const Written before = Now();
        const int32_t mark = ProfileLogic().selectProfileValue();
        for (const Move& move : moves) {
            SCOPED_TRACE(move.name);
            const int from = list.currentIndex().row();
            ASSERT_NO_FATAL_FAILURE(Type(move.key));
            ASSERT_TRUE(WaitUntil([&] { return Settled(); }));
            EXPECT_EQ(QApplication::focusWidget(), &list) << "the focus is in " << FocusName();
            if (const int frame = move.frame(std::max(from, 0), last); frame != -1) {
                EXPECT_EQ(list.currentIndex().row(), frame);
            }
            EXPECT_EQ(list.selectedRow(), -1);
            EXPECT_TRUE(Now() == before) << "the key applied a profile";
            EXPECT_EQ(ProfileLogic().selectProfileValue(), mark);
        }
        for (const auto& [frameKey, applyKey] : applies) {
            SCOPED_TRACE(testing::Message() << "apply key " << applyKey);
            ASSERT_NO_FATAL_FAILURE(Type(frameKey));
            const int row = list.currentIndex().row();
            ASSERT_GE(row, 0);
            ASSERT_NE(Mark(camera, row), ProfileLogic().selectProfileValue()) << "the row is applied already";
            const size_t applied = Applies();
            ASSERT_NO_FATAL_FAILURE(Type(applyKey));
            EXPECT_TRUE(WaitUntil([&] {
                return Applies() > applied && ProfileLogic().selectProfileValue() == Mark(camera, row) &&
                       Settled();
            })) << "the key applied nothing";
            EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == &list; }))
                << "the focus is in " << FocusName();
            EXPECT_EQ(list.currentIndex().row(), row) << "the frame left the applied row";
        }
    }
}

// Return, Enter or Space held down in a profile list apply the row with the frame once: the
// auto-repeats that come after the apply has ended apply nothing more, and the files are written
// once.
TEST_F(ProfileListKeysWindowTest, AHeldReturnEnterOrSpaceAppliesItsRowOnce) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1));
    ASSERT_NO_FATAL_FAILURE(ShowBothLists());
    struct Held {
        Qt::Key frameKey;
        Qt::Key key;
        QString text;
    };
    const std::vector<Held> helds = {{Qt::Key_Home, Qt::Key_Return, "\r"},
                                     {Qt::Key_Down, Qt::Key_Enter, "\r"},
                                     {Qt::Key_End, Qt::Key_Space, " "}};
    for (const bool camera : {false, true}) {
        SCOPED_TRACE(camera ? "camera slots" : "user profiles");
        CustomTableView& list = List(camera);
        ASSERT_NO_FATAL_FAILURE(TabTo(list));
        for (const Held& held : helds) {
            SCOPED_TRACE(testing::Message() << "held key " << held.key);
            ASSERT_NO_FATAL_FAILURE(Type(held.frameKey));
            const int row = list.currentIndex().row();
            ASSERT_GE(row, 0);
            ASSERT_NE(Mark(camera, row), ProfileLogic().selectProfileValue()) << "the row is applied already";
            const size_t applied = Applies();
            // The press, then the desktop's auto-repeats, each a release and a press marked as a
            // repeat, once the first apply has ended; the real release last.
            QTest::simulateEvent(&list, true, held.key, {}, held.text, false);
            ASSERT_TRUE(WaitUntil([&] {
                return Applies() > applied && ProfileLogic().selectProfileValue() == Mark(camera, row) &&
                       Settled();
            })) << "the press applied nothing";
            const Written once = Now();
            for (int repeat = 0; repeat < 2; ++repeat) {
                QWidget* focus = QApplication::focusWidget();
                ASSERT_NE(focus, nullptr);
                QTest::simulateEvent(focus, false, held.key, {}, held.text, true);
                QTest::simulateEvent(focus, true, held.key, {}, held.text, true);
                EXPECT_TRUE(WaitUntil([&] { return Settled(); }));
            }
            QTest::simulateEvent(QApplication::focusWidget(), false, held.key, {}, held.text, false);
            EXPECT_TRUE(WaitUntil([&] { return Settled(); }));
            EXPECT_TRUE(Now() == once) << "a repeat applied again: " << Now().applies - applied << " applies";
            EXPECT_EQ(QApplication::focusWidget(), &list) << "the focus is in " << FocusName();
        }
    }
}

// A step from a profile list onto a JPEG disables the lists: the focus goes to the strip, not on to
// the panel's next control, and the next Right steps the strip again.
TEST_F(ProfileListKeysWindowTest, AfterAStepOntoAJpegFromAProfileListRightStepsAgain) {
    rcnvtest::WriteBytes(images.path / "P1010002A.JPG", rawgen::PreviewJpeg(Convertible()));
    ASSERT_NO_FATAL_FAILURE(OpenFolder(3, 1, {}, 1));
    ASSERT_NO_FATAL_FAILURE(ShowBothLists());
    // By name: an ID may change as the files are worked on.
    const auto nameOf = [&](const std::string& fileID) {
        HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(fileID));
        return info ? info->m_fileName : std::string();
    };
    const auto idOf = [&](const std::string& name) {
        HeldRef<PLRFileInfo> info(
            controller.GetFileController()->GetFileInfoByPath((images.path / name).string()));
        return info ? info->m_fileID : std::string();
    };
    std::vector<std::string> listed;
    for (const std::string& fileID : Strip().getFileIDList())
        listed.push_back(nameOf(fileID));
    const auto jpeg = std::find(listed.begin(), listed.end(), "P1010002A.JPG");
    ASSERT_NE(jpeg, listed.end()) << testing::PrintToString(listed);
    ASSERT_NE(jpeg, listed.begin());
    ASSERT_NE(jpeg + 1, listed.end());
    const std::string before = *(jpeg - 1);
    const std::string after = *(jpeg + 1);
    QWidget* strip = window->findChild<QWidget*>("thumbnailScrollView");
    ASSERT_NE(strip, nullptr);
    for (const bool camera : {false, true}) {
        SCOPED_TRACE(camera ? "from the camera slots" : "from the user profiles");
        if (!camera) {
            ThumbnailItemContentView* cell = Cell(idOf(before));
            ASSERT_NE(cell, nullptr) << before;
            QTest::mouseClick(cell, Qt::LeftButton, {}, cell->imageRect().center());
        } else {
            // Back over the JPEG from the strip, which has the focus.
            for (const std::string& to : {*jpeg, before}) {
                ASSERT_NO_FATAL_FAILURE(Type(Qt::Key_Left));
                const auto reached = [&] {
                    return Strip().getSelectedFileIDList() == std::vector<std::string>{idOf(to)} && Settled();
                };
                ASSERT_TRUE(WaitUntil(reached)) << "Left did not step back to " << to;
            }
        }
        ASSERT_TRUE(PanelSettled(idOf(before)));
        CustomTableView& list = List(camera);
        ASSERT_TRUE(WaitUntil([&] { return list.isEnabled(); }));
        ASSERT_NO_FATAL_FAILURE(TabTo(list));
        const Written unapplied = Now();
        ASSERT_NO_FATAL_FAILURE(Type(Qt::Key_Right));
        ASSERT_TRUE(WaitUntil([&] {
            return Strip().getSelectedFileIDList() == std::vector<std::string>{idOf(*jpeg)} &&
                   !list.isEnabled() && Settled();
        })) << "the strip did not step onto the JPEG";
        EXPECT_EQ(QApplication::focusWidget(), strip) << "the focus is in " << FocusName();
        ASSERT_NO_FATAL_FAILURE(Type(Qt::Key_Right));
        EXPECT_TRUE(WaitUntil([&] { return Developed(idOf(after)) && Settled(); }))
            << "Right did not step the strip on; the focus is in " << FocusName();
        const Written now = Now();
        EXPECT_TRUE(now == unapplied)
            << "a step applied a profile: " << unapplied.applies << " -> " << now.applies << "; "
            << testing::PrintToString(unapplied.profiles) << " -> " << testing::PrintToString(now.profiles);
    }
}

// A JPEG shown and two RAW files chosen beside it by Ctrl+click in the strip: a camera slot clicked
// makes no profile over the settings the JPEG's load cleared, each RAW file's profile stays as it was
// and the job's alert names both; a user profile applied the same way writes complete profiles.
TEST_F(ProfileListKeysWindowTest, ASlotAppliedWhileAJpegIsShownWritesNothingAndNamesTheFiles) {
    std::string jpeg;
    ASSERT_NO_FATAL_FAILURE(ShowJpegBeside(3, jpeg));
    std::set<std::string> chosen{jpeg};
    for (const int number : {2, 3}) {
        const std::string& raw = files[static_cast<size_t>(number - 1)];
        ThumbnailItemContentView* cell = Cell(raw);
        ASSERT_NE(cell, nullptr);
        QTest::mouseClick(cell, Qt::LeftButton, Qt::ControlModifier, cell->imageRect().center());
        chosen.insert(raw);
        ASSERT_TRUE(WaitUntil([&] {
            const std::vector<std::string> list = Strip().getSelectedFileIDList();
            return std::set<std::string>(list.begin(), list.end()) == chosen && Settled();
        }));
    }
    ASSERT_TRUE(Shows(jpeg)) << "a Ctrl+click showed another file";
    ASSERT_TRUE(WaitUntil([&] { return CameraList().isEnabled() && UserList().isEnabled(); }));
    const std::map<std::string, std::string> before = Now().profiles;
    const size_t alerts = dialogs.shown.size();

    QTest::mouseClick(CameraList().viewport(), Qt::LeftButton, {}, RowCenter(CameraList(), 2));
    ASSERT_TRUE(WaitUntil([&] { return dialogs.shown.size() > alerts && Settled(); })) << "no alert";
    EXPECT_EQ(Now().profiles, before);
    const DialogRequest& alert = dialogs.shown.back();
    EXPECT_EQ(alert.titleKey, Localizer::text("ERROR_ALERT_MESSAGE_ERROR_NO_EDITED_FILE_MSG").toStdString());
    EXPECT_EQ(alert.messageKey, Name(2) + "\n" + Name(3));

    // The control: a user profile reads its own file, whatever settings the library holds.
    ASSERT_NO_FATAL_FAILURE(ClickUserProfile("Bright"));
    const auto written = [&] {
        const std::map<std::string, std::string> profiles = Now().profiles;
        return profiles.contains("P1010002.VQ2") && profiles.contains("P1010003.VQ2");
    };
    ASSERT_TRUE(WaitUntil([&] { return written() && Settled(); }));
    for (const char* name : {"P1010002.VQ2", "P1010003.VQ2"}) {
        SCOPED_TRACE(name);
        const std::string profile = Now().profiles.at(name);
        EXPECT_NE(profile.find("<TetherRAWConditonCode>PX10_0100</TetherRAWConditonCode>"),
                  std::string::npos);
        EXPECT_EQ(profile.find("<IOPCode/>"), std::string::npos);
        EXPECT_EQ(profile.find("<StructVer>0</StructVer>"), std::string::npos);
        EXPECT_NE(profile.find("<StructVer>"), std::string::npos);
    }
}

// With a JPEG shown the profile lists are greyed, and they stay greyed when crop mode ends (from
// the toolbar and by Escape) and when a job ends (a rating): a click on a slot or on a user profile
// highlights nothing and writes nothing.
TEST_F(ProfileListKeysWindowTest, ListsAJpegGreysStayGreyedAfterCropModeAndAJob) {
    std::string jpeg;
    ASSERT_NO_FATAL_FAILURE(ShowJpegBeside(2, jpeg));
    ASSERT_TRUE(WaitUntil([&] { return ListsGreyed() && Settled(); })) << "a JPEG shown leaves the lists on";
    const Untouched before = Sample();

    ASSERT_NO_FATAL_FAILURE(Click(ToolbarControl(&ToolbarControls::cropBtn)));
    ASSERT_TRUE(CropMode(true)) << "crop mode did not begin";
    ASSERT_NO_FATAL_FAILURE(Click(ToolbarControl(&ToolbarControls::cropBtn)));
    ASSERT_TRUE(CropMode(false)) << "crop mode did not end";
    ASSERT_NO_FATAL_FAILURE(ClickBothGreyedLists(before, "crop mode ended from the toolbar"));

    ASSERT_NO_FATAL_FAILURE(Click(ToolbarControl(&ToolbarControls::cropBtn)));
    ASSERT_TRUE(CropMode(true)) << "crop mode did not begin";
    QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window.get(),
                    Qt::Key_Escape);
    ASSERT_TRUE(CropMode(false)) << "Escape did not end crop mode";
    ASSERT_NO_FATAL_FAILURE(ClickBothGreyedLists(before, "crop mode ended by Escape"));

    const size_t ratings = RatingWrites();
    ASSERT_NO_FATAL_FAILURE(ClickPreviewStar(0, 3));
    ASSERT_TRUE(WaitUntil([&] { return RatingWrites() > ratings && Settled(); })) << "no rating written";
    ASSERT_NO_FATAL_FAILURE(ClickBothGreyedLists(before, "a rating's job ended"));
}

// The profile lists under the application's delegate, main menu and own dialogs, answered as a
// person answers them.
class SavedCropWindowTest : public apptest::WithApplicationMenu<ProfileListKeysWindowTest> {
protected:
    // The JPEG files in the image folder.
    std::set<std::string> Jpegs() {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(images.path))
            if (QString::fromStdString(entry.path().extension().string()).toLower() == ".jpg")
                names.insert(entry.path().filename().string());
        return names;
    }
};

// With a JPEG shown the lists stay greyed through a crop of it saved, by Save over the file and by
// Save As beside it, the confirmation answered in its window: at no turn of the event loop from the
// Return that confirms the frame to the JPEG shown again does a list take clicks, and a click after
// highlights and writes nothing.
TEST_F(SavedCropWindowTest, ListsAJpegGreysStayGreyedAfterASavedCrop) {
    std::string jpeg;
    ASSERT_NO_FATAL_FAILURE(ShowJpegBeside(2, jpeg));
    const fs::path source = images.path / "P1010002A.JPG";
    // By its path: the file written over may be registered again under another ID. Its record must
    // be of the file on disk now, or the folder's pass that takes the rewrite comes later and ends the
    // next round's crop mode.
    const auto jpegShown = [&] {
        HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfoByPath(source.string()));
        return info && info->m_fileID == MakeFileID(images.path.string(), source.filename().string()) &&
               Shows(info->m_fileID);
    };
    constexpr int kSave = 3, kSaveAs = 4;
    struct Case {
        const char* name;
        int button;
    };
    for (const Case& c : {Case{"Save", kSave}, Case{"Save As", kSaveAs}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WaitUntil([&] { return jpegShown() && ListsGreyed() && Settled(); }))
            << "a JPEG shown leaves the lists on";
        const Untouched before = Sample();
        const std::string sourceBytes = rcnvtest::ReadText(source);
        const std::set<std::string> jpegs = Jpegs();
        // The size question and the overwrite question go on by OK, the confirmation by the case's
        // button, the file chooser by its Save on the name it proposes.
        std::vector<std::string> asked;
        QPointer<QWidget> answered;
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget* shown = QApplication::activeModalWidget();
            if (shown == nullptr || !shown->isVisible() || shown == answered)
                return;
            answered = shown;
            asked.push_back(shown->objectName().isEmpty() ? shown->metaObject()->className()
                                                          : shown->objectName().toStdString());
            // From a call of its own: a click that opens the next window returns when that one closes.
            QMetaObject::invokeMethod(
                shown,
                [shown, button = c.button] {
                    if (qobject_cast<QFileDialog*>(shown) != nullptr) {
                        // Its accepting button, with the name it proposes.
                        if (auto* box = shown->findChild<QDialogButtonBox*>())
                            for (QAbstractButton* pressed : box->buttons())
                                if (box->buttonRole(pressed) == QDialogButtonBox::AcceptRole)
                                    QTest::mouseClick(pressed, Qt::LeftButton);
                        return;
                    }
                    const bool confirm = shown->objectName() == "CropConfirmWindowController";
                    if (QPushButton* pressed = TaggedButton(*shown, confirm ? button : DialogResultOK))
                        QTest::mouseClick(pressed, Qt::LeftButton);
                },
                Qt::QueuedConnection);
        });
        answer.start();
        bool enabled = false;
        QTimer sample;
        sample.setInterval(0);
        QObject::connect(&sample, &QTimer::timeout, [&] { enabled = enabled || !ListsGreyed(); });

        ASSERT_NO_FATAL_FAILURE(Click(ToolbarControl(&ToolbarControls::cropBtn)));
        ASSERT_TRUE(CropMode(true)) << "crop mode did not begin";
        sample.start();
        QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window.get(),
                        Qt::Key_Return);
        ASSERT_TRUE(CropMode(false)) << "the saved crop did not end crop mode; asked "
                                     << testing::PrintToString(asked);
        ASSERT_TRUE(WaitUntil([&] { return jpegShown() && Settled(); }))
            << "the JPEG is not shown again: " << Pane()->currentfileID() << " shown, "
            << Pane()->isShowEnableImage();
        sample.stop();
        answer.stop();
        if (c.button == kSave) {
            ASSERT_NE(rcnvtest::ReadText(source), sourceBytes) << "the crop was not saved";
        } else {
            ASSERT_EQ(Jpegs().size(), jpegs.size() + 1)
                << "the crop was not saved beside; asked " << testing::PrintToString(asked);
        }
        EXPECT_FALSE(enabled) << "a list took clicks for a while";
    }
}

// A JPEG shown with a RAW file chosen beside it: a slot's Save as User Profile is refused at once,
// told as no RAW file edited, without asking for a name, and registers nothing.
TEST_F(ProfileListKeysWindowTest, ASlotSavedAsAUserProfileWhileAJpegIsShownIsRefusedBeforeAName) {
    std::string jpeg;
    ASSERT_NO_FATAL_FAILURE(ShowJpegBeside(2, jpeg));
    ThumbnailItemContentView* cell = Cell(files[1]);
    ASSERT_NE(cell, nullptr);
    QTest::mouseClick(cell, Qt::LeftButton, Qt::ControlModifier, cell->imageRect().center());
    ASSERT_TRUE(WaitUntil([&] { return Strip().getSelectedFileIDList().size() == 2 && Settled(); }));
    ASSERT_TRUE(Shows(jpeg)) << "a Ctrl+click showed another file";
    ASSERT_TRUE(WaitUntil([&] { return CameraList().isEnabled() && Settled(); }));
    const int users = UserList().model()->rowCount();
    const size_t ran = dialogs.ran.size();
    const size_t shown = dialogs.shown.size();

    ASSERT_TRUE(RightClickRow(CameraList(), 1, Localizer::text("MENU_CAMERA_PROFILE_SAVE_TO_USER_PROFILE")));
    ASSERT_TRUE(WaitUntil([&] { return dialogs.shown.size() > shown && Settled(); })) << "no refusal";
    for (size_t i = ran; i < dialogs.ran.size(); ++i)
        EXPECT_NE(dialogs.ran[i].kind, "ProfileNameInputWindowController") << "a name was asked";
    EXPECT_EQ(dialogs.shown.back().titleKey,
              Localizer::text("ERROR_ALERT_MESSAGE_ERROR_NO_EDITED_FILE_MSG").toStdString());
    ProfileLogic().reloadData();
    ASSERT_TRUE(WaitUntil([&] { return Settled(); }));
    EXPECT_EQ(UserList().model()->rowCount(), users);
}

// The application's own dialog service for the Copy to Camera dialog; the alerts it shows from there
// are recorded as they go up.
class RecordingQtDialogs : public QtDialogService {
public:
    DialogAnswer runDialog(const DialogRequest& request) override {
        if (request.kind != "CopyProfileWindowController")
            alerts.push_back(request.messageKey);
        return QtDialogService::runDialog(request);
    }
    std::vector<std::string> alerts;
};

// Scripted dialogs, with the Copy to Camera dialog shown for real and answered as a person answers
// it: the destinations ticked, the slot chosen, Copy, then OK in the slot-name dialog and in any
// alert.
class CopyToCameraDialogs : public uitest::FakeDialogService {
public:
    CopyToCameraDialogs(MainController& controller, Dispatcher& dispatcher)
        : m_copyCore(controller), m_names(controller) {
        real.setDispatcher(&dispatcher);
        real.setCopyProfileCore(&m_copyCore);
        real.setProfileNameCore(&m_names);
    }
    struct Choice {
        bool toCurrent = false;
        bool toSlot = true;
        int slot = 1;
    };
    Choice choice;
    RecordingQtDialogs real;
    int copyDialogsShown = 0;
    // Slot-name dialogs still open after their first answer.
    int nameDialogsLeftOpen = 0;

    DialogAnswer runDialog(const DialogRequest& request) override {
        if (request.kind != "CopyProfileWindowController")
            return FakeDialogService::runDialog(request);
        ran.push_back(request);
        QPointer<QWidget> answered;
        // The copy dialog stays open after a refusal, for another try: shown again, it is cancelled,
        // and so is a slot-name dialog left open.
        int copyAnswers = 0, nameAnswers = 0;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* shown = QApplication::activeModalWidget();
            if (shown == nullptr || !shown->isVisible() || shown == answered)
                return;
            answered = shown;
            const bool copy = shown->objectName() == "CopyProfileWindowController";
            const bool name = shown->objectName() == "CustomNameChangeWindowController";
            const bool again = (copy && copyAnswers++ > 0) || (name && nameAnswers++ > 0);
            if (name && again)
                ++nameDialogsLeftOpen;
            // Answered from a call of its own: a click that opens the next dialog does not return
            // until that one closes, and the poll goes on meanwhile.
            QMetaObject::invokeMethod(
                shown,
                [this, shown, copy, again] {
                    if (copy && !again) {
                        ++copyDialogsShown;
                        Answer(*shown);
                    } else if (QPushButton* button =
                                   Button(*shown, again ? DialogResultCancel : DialogResultOK)) {
                        QTest::mouseClick(button, Qt::LeftButton);
                    }
                },
                Qt::QueuedConnection);
        });
        poll.start();
        return real.runDialog(request);
    }

private:
    static QPushButton* Button(QWidget& dialog, int tag) { return TaggedButton(dialog, tag); }
    void Answer(QWidget& dialog) {
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
            const bool wanted = box->text() == Localizer::text("CAMERA_PROFILE_DESTINATION_CURRENT")
                                    ? choice.toCurrent
                                    : choice.toSlot;
            if (box->isChecked() != wanted)
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        }
        if (choice.toSlot) {
            const QList<QRadioButton*> radios = dialog.findChildren<QRadioButton*>();
            if (choice.slot >= 1 && choice.slot <= radios.size())
                QTest::mouseClick(radios[choice.slot - 1], Qt::LeftButton, {}, QPoint(4, 4));
        }
        QPushButton* copy = Button(dialog, DialogResultOK);
        if (copy != nullptr)
            QTest::mouseClick(copy, Qt::LeftButton);
    }

    MainControllerCopyProfileCore m_copyCore;
    MainControllerProfileNameCore m_names;
};

// Copy to Camera through the window, the library and the simulated camera, its dialog answered in
// the application's own windows.
class CopyToCameraWindowTest : public ProfileListKeysWindowTest {
protected:
    IDialogService& WindowDialogs() override { return copyDialogs; }
    // The slot as the camera holds it now.
    RCNV_CustomSetting SlotRecord(int slot) {
        EXPECT_EQ(controller.EnumCustomSettings(), 0);
        RCNV_CustomSetting record;
        std::memcpy(&record, &controller.GetCustomSettings()[slot - 1], sizeof record);
        return record;
    }
    static bool Same(const RCNV_CustomSetting& a, const RCNV_CustomSetting& b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    }
    long SlotWrites() { return camera->CallCount("CAMKIT_SetCustomSettingParameter"); }
    // The last slot of the camera, into which the copies go.
    int LastSlot() { return static_cast<int>(controller.GetCustomSettingsNum()); }
    // The entry chosen from the menu of the file's strip cell.
    void CopyFromCell(const std::string& fileID) {
        ThumbnailItemContentView* cell = Cell(fileID);
        ASSERT_NE(cell, nullptr);
        ASSERT_NO_FATAL_FAILURE(CopyFromMenu(*cell, cell->imageRect().center()));
    }
    // The entry chosen from the menu a right click at the point opens.
    void CopyFromMenu(QWidget& widget, const QPoint& at) {
        bool chosen = false;
        ASSERT_TRUE(openwithtest::WhileContextMenuOpen(widget, at, [&](QMenu& menu) {
            for (QAction* action : menu.actions())
                if (action->text() == Localizer::text("MENU_CAMERA_PROFILE_ATTACHED_PROFILE_COPY") &&
                    action->isEnabled()) {
                    chosen = true;
                    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
                    return;
                }
        }));
        ASSERT_TRUE(chosen) << "the menu offers no Copy to Camera";
    }
    // Waits for the dialog's end; its alerts since `alerts`.
    std::vector<std::string> CopyEnded(int dialogsBefore, size_t alerts) {
        EXPECT_TRUE(WaitUntil([&] { return copyDialogs.copyDialogsShown > dialogsBefore && Settled(); }))
            << "the Copy to Camera dialog was not shown";
        return {copyDialogs.real.alerts.begin() + static_cast<std::ptrdiff_t>(alerts),
                copyDialogs.real.alerts.end()};
    }
    // Shown file gets the camera's second slot, as the user gives it.
    void GiveSecondSlot(const std::string& fileID, const fs::path& profile) {
        const size_t applies = Applies();
        QTest::mouseClick(CameraList().viewport(), Qt::LeftButton, {}, RowCenter(CameraList(), 1));
        ASSERT_TRUE(WaitUntil([&] { return Applies() > applies && fs::exists(profile) && Settled(); }))
            << "the slot was not applied";
        ASSERT_TRUE(PanelSettled(fileID));
    }

    CopyToCameraDialogs copyDialogs{controller, dispatcher};
};

// A file without a profile of its own is refused with that reason.
const std::vector<std::string> kNoOwnProfile = {"ERROR_ALERT_MESSAGE_ERROR_CAMERA_PROFILE_COPY_NO_PROFILE"};

// The shown file given a slot, then Copy to Camera on another RAW file without a profile from its
// cell's menu, into a slot and into the camera's current settings: refused with its reason,
// and nothing reaches the camera; the shown file's settings are not taken for the other file's.
TEST_F(CopyToCameraWindowTest, AFileWithoutItsOwnProfileIsRefusedWhileAnotherIsShown) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(3, 1));
    ASSERT_NO_FATAL_FAILURE(ShowBothLists());
    ASSERT_NO_FATAL_FAILURE(GiveSecondSlot(files[0], images.path / "P1010001.VQ2"));
    ASSERT_FALSE(fs::exists(images.path / "P1010003.VQ2"));
    const int target = LastSlot();
    ASSERT_GE(target, 3);
    struct Case {
        const char* name;
        CopyToCameraDialogs::Choice choice;
    };
    for (const Case& c : {Case{"into a slot", {false, true, target}},
                          Case{"into the current settings", {true, false, target}}}) {
        SCOPED_TRACE(c.name);
        copyDialogs.choice = c.choice;
        const RCNV_CustomSetting before = SlotRecord(target);
        const long writes = SlotWrites();
        const int shown = copyDialogs.copyDialogsShown;
        const size_t alerts = copyDialogs.real.alerts.size();
        const int leftOpen = copyDialogs.nameDialogsLeftOpen;
        ASSERT_NO_FATAL_FAILURE(CopyFromCell(files[2]));
        EXPECT_EQ(CopyEnded(shown, alerts), kNoOwnProfile);
        EXPECT_EQ(copyDialogs.nameDialogsLeftOpen, leftOpen) << "the slot's name was asked again";
        EXPECT_EQ(SlotWrites(), writes) << "the camera was written";
        EXPECT_TRUE(Same(SlotRecord(target), before));
        EXPECT_FALSE(fs::exists(images.path / "P1010003.VQ2"));
    }
}

// The control: the shown ORW, edited while its profile cannot be written (the change stays with the
// shown file and no profile holds it), copied to the camera from the panel's button and from its own
// cell's menu, puts the values shown into the slot, not those of the file given a slot before it.
TEST_F(CopyToCameraWindowTest, TheShownFileEditedWithoutAProfileGivesTheSlotItsOwnValues) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 2));
    ASSERT_NO_FATAL_FAILURE(ShowBothLists());
    ASSERT_NO_FATAL_FAILURE(GiveSecondSlot(files[1], images.path / "P1010002.VQ2"));
    ThumbnailItemContentView* cell = Cell(files[0]);
    ASSERT_NE(cell, nullptr);
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->imageRect().center());
    ASSERT_TRUE(WaitUntil([&] { return Developed(files[0]) && Settled(); }));
    ASSERT_TRUE(PanelSettled(files[0]));
    const fs::path profile = images.path / "P1010001.VQ2";
    const int target = LastSlot();
    const testsupport::Unwritable locked(images.path);
    ASSERT_FALSE(locked.Writable());
    struct Case {
        const char* name;
        const char* balance;
        bool fromCell;
    };
    for (const Case& c : {Case{"from the panel's button", "RawSetting_WhiteBalance_INCANDESCENT", false},
                          Case{"from its own cell's menu", "RawSetting_WhiteBalance_SHADE", true}}) {
        SCOPED_TRACE(c.name);
        const size_t shown = copyDialogs.shown.size();
        ChooseValue(RawSettingKindWhiteBalance, Localizer::text(c.balance));
        ASSERT_TRUE(WaitUntil([&] { return copyDialogs.shown.size() > shown; }))
            << "the write was not refused";
        ASSERT_TRUE(PanelSettled(files[0]));
        Owner().indicators().closeAttentionDialog();
        ASSERT_EQ(apptest::SettingValue(*window, RawSettingKindWhiteBalance), Localizer::text(c.balance));
        ASSERT_FALSE(fs::exists(profile));
        int64_t balance = 0, temperature = 0, shiftR = 0, shiftB = 0;
        ASSERT_EQ(controller.GetWhiteBalance(balance, temperature, shiftR, shiftB), 0);
        const RCNV_CustomSetting before = SlotRecord(target);
        ASSERT_NE(static_cast<int64_t>(before.lWhiteBalance), balance) << "the slot holds the value already";
        const RCNV_CustomSetting given = SlotRecord(2);
        ASSERT_NE(static_cast<int64_t>(given.lWhiteBalance), balance);

        copyDialogs.choice = {false, true, target};
        const int dialogsShown = copyDialogs.copyDialogsShown;
        const size_t alerts = copyDialogs.real.alerts.size();
        if (c.fromCell) {
            ASSERT_NO_FATAL_FAILURE(CopyFromCell(files[0]));
        } else {
            ASSERT_NO_FATAL_FAILURE(Click(Profiles().customSettingsCopyBtn()));
        }
        EXPECT_EQ(CopyEnded(dialogsShown, alerts), std::vector<std::string>{});
        const RCNV_CustomSetting after = SlotRecord(target);
        EXPECT_EQ(static_cast<int64_t>(after.lWhiteBalance), balance);
        EXPECT_FALSE(Same(after, given)) << "the slot holds the values of the file given the slot";
        EXPECT_FALSE(fs::exists(profile));
    }
}

// Two panes, the active one's file given a slot, the other showing a file without a profile of its
// own: Copy to Camera from the other pane's menu is refused with the failure alert, and the slot
// keeps its values; the active file's settings are not taken for the other's.
TEST_F(CopyToCameraWindowTest, AFileWithoutItsOwnProfileIsRefusedFromTheOtherPanesMenu) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    ASSERT_NO_FATAL_FAILURE(ShowBothLists());
    window->splitZoom().setSplitMode(3);
    ASSERT_TRUE(WaitUntil([&] {
        return Pane(1) != nullptr && Pane(1)->contentView != nullptr && Pane(1)->contentView->isVisible() &&
               !Pane(1)->contentView->rect().isEmpty() && !Container().isLayoutAnimating() && Settled();
    })) << "the second pane has no room";
    apptest::ClickThroughWindow(Pane(1)->contentView, Pane(1)->contentView->rect().center());
    ASSERT_TRUE(WaitUntil([&] { return Container().activePreviewIndex() == 1; }));
    ThumbnailItemContentView* cell = Cell(files[1]);
    ASSERT_NE(cell, nullptr);
    // The strip may show the cell in part.
    apptest::ClickThroughWindow(cell, cell->visibleRegion().boundingRect().center());
    ASSERT_TRUE(WaitUntil([&] { return Shows(files[1], 1) && PanelSettled(files[1]); }))
        << Pane(1)->currentfileID() << " " << window->rawSettingPainView()->currentFileID();
    ASSERT_TRUE(Shows(files[0], 0));
    ASSERT_NO_FATAL_FAILURE(GiveSecondSlot(files[1], images.path / "P1010002.VQ2"));
    const fs::path profile = images.path / "P1010001.VQ2";
    ASSERT_FALSE(fs::exists(profile));
    const int target = LastSlot();
    copyDialogs.choice = {false, true, target};
    const RCNV_CustomSetting before = SlotRecord(target);
    const long writes = SlotWrites();
    const size_t alerts = copyDialogs.real.alerts.size();
    QWidget& other = *Pane(0)->contentView;
    const QPoint at = other.rect().center();
    QTest::mousePress(&other, Qt::RightButton, {}, at);
    ASSERT_NO_FATAL_FAILURE(CopyFromMenu(other, at));
    QTest::mouseRelease(&other, Qt::RightButton, {}, at);
    EXPECT_EQ(CopyEnded(0, alerts), kNoOwnProfile);
    EXPECT_EQ(SlotWrites(), writes) << "the camera was written";
    EXPECT_TRUE(Same(SlotRecord(target), before));
    EXPECT_FALSE(fs::exists(profile));
}

// The shown folder removed outside: the window falls back to a folder without images and shows no
// file. Save Profile and Copy to Camera then take no click, or refuse at once as no RAW file
// edited, without asking for a name: no user profile is written and the camera's slots are not.
TEST_F(CopyToCameraWindowTest, SaveProfileAndCopyToCameraRefuseBeforeANameWhenTheShownFolderIsRemoved) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    ASSERT_NO_FATAL_FAILURE(ShowBothLists());
    const std::string profiles = ProfileLogic().saveProfilePath();
    const auto userProfiles = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(profiles))
            found.push_back(entry.path().string());
        return found;
    };
    const std::vector<std::string> before = userProfiles();
    fs::remove_all(images.path);
    ASSERT_TRUE(WaitUntil([&] {
        return Strip().getFileIDList().empty() && window->rawSettingPainView()->currentFileID().empty() &&
               Pane()->currentfileID().empty() && Settled();
    })) << "the window still shows the removed folder";
    const long writes = SlotWrites();
    auto* save = window->findChild<QPushButton*>("saveCustomProfileBtn");
    ASSERT_NE(save, nullptr);
    struct Case {
        const char* name;
        QPushButton* button;
    };
    for (const Case& c :
         {Case{"Save Profile", save}, Case{"Copy to Camera", Profiles().customSettingsCopyBtn()}}) {
        SCOPED_TRACE(c.name);
        const size_t ran = copyDialogs.ran.size();
        const size_t shown = copyDialogs.shown.size();
        ASSERT_TRUE(c.button->isVisible());
        const bool enabled = c.button->isEnabled();
        apptest::ClickThroughWindow(c.button, c.button->rect().center());
        ASSERT_TRUE(WaitUntil([&] { return Settled(); }));
        std::vector<std::string> asked;
        for (size_t i = ran; i < copyDialogs.ran.size(); ++i)
            asked.push_back(copyDialogs.ran[i].kind);
        EXPECT_EQ(asked, std::vector<std::string>{}) << "a name was asked";
        if (enabled) {
            ASSERT_EQ(copyDialogs.shown.size(), shown + 1) << "the click was taken and nothing told";
            EXPECT_EQ(copyDialogs.shown.back().titleKey,
                      Localizer::text("ERROR_ALERT_MESSAGE_ERROR_NO_EDITED_FILE_MSG").toStdString());
            Owner().indicators().closeAttentionDialog();
        }
        EXPECT_EQ(userProfiles(), before);
        EXPECT_EQ(SlotWrites(), writes) << "the camera was written";
    }
}

// Copy to Camera on a file whose profile cannot be read, from its cell's menu: refused with the
// reason before its window asks a slot or a name, as Copy is; the profile stays as it was.
TEST_F(CopyToCameraWindowTest, AFileWhoseProfileCannotBeReadIsRefusedBeforeItsWindow) {
    const fs::path profile = images.path / "P1010003.VQ2";
    const std::string cut = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ConversionProfile applic";
    rcnvtest::WriteText(profile, cut);
    ASSERT_NO_FATAL_FAILURE(OpenFolder(3, 1));
    ASSERT_NO_FATAL_FAILURE(ShowBothLists());
    copyDialogs.choice = {false, true, LastSlot()};
    const int windows = copyDialogs.copyDialogsShown;
    const size_t told = copyDialogs.shown.size();
    const long writes = SlotWrites();
    ASSERT_NO_FATAL_FAILURE(CopyFromCell(files[2]));
    ASSERT_TRUE(WaitUntil([&] { return copyDialogs.shown.size() > told && Settled(); }))
        << "nothing was said";
    EXPECT_EQ(copyDialogs.copyDialogsShown, windows) << "the window was opened";
    EXPECT_EQ(copyDialogs.shown.back().titleKey,
              Localizer::text("ERROR_ALERT_MESSAGE_ERROR_PROFILE_UNREADABLE_MSG").toStdString());
    EXPECT_EQ(copyDialogs.shown.back().messageKey, profile.string());
    EXPECT_EQ(SlotWrites(), writes) << "the camera was written";
    EXPECT_EQ(rcnvtest::ReadText(profile), cut);
}

// With a JPEG shown, Copy to Camera on a RAW file without a profile is refused the same way: the
// JPEG's cleared settings do not go into the slot.
TEST_F(CopyToCameraWindowTest, AFileWithoutItsOwnProfileIsRefusedWhileAJpegIsShown) {
    std::string jpeg;
    ASSERT_NO_FATAL_FAILURE(ShowJpegBeside(2, jpeg));
    const int target = LastSlot();
    copyDialogs.choice = {false, true, target};
    const RCNV_CustomSetting before = SlotRecord(target);
    const long writes = SlotWrites();
    const size_t alerts = copyDialogs.real.alerts.size();
    ASSERT_NO_FATAL_FAILURE(CopyFromCell(files[1]));
    EXPECT_EQ(CopyEnded(0, alerts), kNoOwnProfile);
    EXPECT_EQ(SlotWrites(), writes) << "the camera was written";
    EXPECT_TRUE(Same(SlotRecord(target), before));
}

} // namespace

} // namespace mainwindowprofilepane_test
