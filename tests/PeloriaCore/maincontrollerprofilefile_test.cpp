// What lies at a file's attached-profile path, over the real library and the simulated camera: a
// profile that cannot be read marks its file, keeps it out of a conversion and goes to the Trash
// before the first write over it; a refused write says why and names the profile.
#include <gtest/gtest.h>

#include <functional>

#include "MainControllerRef.h"
#include "MainControllerTestSupport.h"
#include "PLRFileInfo.h"
#include "Unwritable.h"

namespace maincontrollerprofilefile_test {

using namespace maincontrollertest;

namespace {

class ProfileFileTest : public ControllerTest {
protected:
    TempDir outside;

    fs::path ProfileOf(const std::string& name) const {
        return images.path / (fs::path(name).stem().string() + ".VQ2");
    }
    fs::path Trashed(const std::string& name) const {
        return home.home.path / "data" / "Trash" / "files" / name;
    }

    bool Unreadable(const std::string& fileID) {
        HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(fileID));
        return info && info->m_unreadableProfile != 0;
    }

    // A whole profile of the camera's, written by the controller for a file of its own.
    std::string WholeProfile() {
        const std::string source = AddRaw("S0000001.ORW");
        EXPECT_EQ(controller.PreSendImage(source), 0);
        EXPECT_EQ(controller.SetSharpness(1), 0);
        EXPECT_EQ(controller.AttachProfile(source), 0);
        return rcnvtest::ReadText(ProfileOf("S0000001.ORW"));
    }

    // A registered RAW file with the text as its profile.
    std::string WithProfile(const std::string& name, const std::string& text) {
        rcnvtest::WriteRaw(images.path / name, Convertible());
        rcnvtest::WriteText(ProfileOf(name), text);
        return Register(name);
    }

    // The codes and texts of the profile alerts told so far.
    std::vector<std::pair<int64_t, std::string>> ProfileAlerts() const {
        std::vector<std::pair<int64_t, std::string>> alerts;
        for (const Notification& entry : notifications.Entries())
            if (entry.code == NOTIFY_ATTACHED_PROFILE_ERROR)
                alerts.emplace_back(entry.value, entry.text);
        return alerts;
    }

    // Takes the file into the camera and changes a setting, as an edit on the panel does.
    void Edit(const std::string& fileID) {
        ASSERT_EQ(controller.PreSendImage(fileID), 0);
        ASSERT_EQ(controller.SetSharpness(2), 0);
    }
};

} // namespace

TEST_F(ProfileFileTest, AnUnreadableProfileMarksItsFileAndKeepsItOutOfAConversion) {
    Connect();
    const std::string whole = WholeProfile();
    const std::string cut = whole.substr(0, whole.size() - 10);
    const std::string damaged = WithProfile("A0000002.ORW", cut);
    EXPECT_TRUE(Unreadable(damaged));
    EXPECT_EQ(RecordOf(damaged).attachedProfile, 0);
    EXPECT_EQ(RecordOf(damaged).supportCode, 1) << "the file is still one the camera develops";

    TempDir output;
    std::string newFileID;
    EXPECT_EQ(controller.SendAndConvertImage(damaged, output.path.string(), &newFileID),
              MC_ERR_PROFILE_UNREADABLE);
    EXPECT_TRUE(fs::is_empty(output.path));
    EXPECT_EQ(rcnvtest::ReadText(ProfileOf("A0000002.ORW")), cut);

    // Asked afresh at the send: a profile cut after the file was registered is found too.
    const std::string later = WithProfile("A0000003.ORW", whole);
    EXPECT_FALSE(Unreadable(later));
    rcnvtest::WriteText(ProfileOf("A0000003.ORW"), cut);
    EXPECT_EQ(controller.SendAndConvertImage(later, output.path.string(), &newFileID),
              MC_ERR_PROFILE_UNREADABLE);
    EXPECT_TRUE(Unreadable(later));
    EXPECT_TRUE(fs::is_empty(output.path));

    // Whole again, it converts.
    rcnvtest::WriteText(ProfileOf("A0000003.ORW"), whole);
    EXPECT_EQ(controller.SendAndConvertImage(later, output.path.string(), &newFileID), 0);
    EXPECT_FALSE(fs::is_empty(output.path));
    EXPECT_FALSE(Unreadable(later));
}

TEST_F(ProfileFileTest, TheFirstWriteOverAnUnreadableProfileTrashesItAndTellsTheUser) {
    Connect();
    const std::string whole = WholeProfile();
    const std::string cut = whole.substr(0, whole.size() - 10);
    const struct {
        const char* what;
        const char* name;
        std::function<int64_t(const std::string&)> write;
    } roads[] = {
        {"an edit", "E0000001.ORW",
         [this](const std::string& fileID) {
             Edit(fileID);
             return controller.AttachProfile(fileID);
         }},
        {"a paste", "P0000001.ORW",
         [this](const std::string& fileID) {
             EXPECT_EQ(controller.CopyAttachedProfile(MakeFileID(images.path.string(), "S0000001.ORW")), 0);
             return controller.PasteAttachedProfile(fileID);
         }},
        {"Copy Profile of the shown file", "C0000001.ORW",
         [this](const std::string& fileID) {
             Edit(fileID);
             return controller.CopyAttachedProfile(fileID);
         }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.what);
        const std::string fileID = WithProfile(road.name, cut);
        ASSERT_TRUE(Unreadable(fileID));
        notifications.Clear();
        ASSERT_EQ(road.write(fileID), 0);
        const std::string profile = ProfileOf(road.name).filename().string();
        ASSERT_TRUE(fs::exists(Trashed(profile)));
        EXPECT_EQ(rcnvtest::ReadText(Trashed(profile)), cut);
        EXPECT_NE(rcnvtest::ReadText(ProfileOf(road.name)), cut);
        EXPECT_EQ(ProfileAlerts(), (std::vector<std::pair<int64_t, std::string>>{
                                       {MC_ERR_PROFILE_TRASHED, ProfileOf(road.name).string()}}));
        EXPECT_FALSE(Unreadable(fileID));
        EXPECT_EQ(RecordOf(fileID).attachedProfile, 1);
    }
}

TEST_F(ProfileFileTest, ARefusedWriteNamesTheProfileAndSaysWhy) {
    Connect();
    const std::string whole = WholeProfile();
    rcnvtest::WriteText(outside.path / "outside.txt", "notes\n");

    // A link, to a file outside the folder.
    rcnvtest::WriteRaw(images.path / "L0000001.ORW", Convertible());
    fs::create_symlink(outside.path / "outside.txt", ProfileOf("L0000001.ORW"));
    const std::string linked = Register("L0000001.ORW");
    Edit(linked);
    notifications.Clear();
    EXPECT_EQ(controller.AttachProfile(linked), RCNV_ERR_FILE_OPEN);
    EXPECT_EQ(rcnvtest::ReadText(outside.path / "outside.txt"), "notes\n");
    EXPECT_TRUE(fs::is_symlink(ProfileOf("L0000001.ORW")));
    EXPECT_EQ(ProfileAlerts(), (std::vector<std::pair<int64_t, std::string>>{
                                   {MC_ERR_PROFILE_LINK, ProfileOf("L0000001.ORW").string()}}));

    // A profile that cannot be read, where the Trash cannot take it: kept, refused, and told why.
    const fs::path trash = home.home.path / "data" / "Trash";
    const fs::path kept = home.home.path / "data" / "Trash.kept";
    if (fs::exists(trash))
        fs::rename(trash, kept);
    rcnvtest::WriteText(trash, "in the Trash folder's place");
    const std::string cut = whole.substr(0, whole.size() - 10);
    const std::string damaged = WithProfile("T0000001.ORW", cut);
    Edit(damaged);
    notifications.Clear();
    EXPECT_EQ(controller.AttachProfile(damaged), RCNV_ERR_FILE_OPEN);
    EXPECT_EQ(rcnvtest::ReadText(ProfileOf("T0000001.ORW")), cut);
    EXPECT_EQ(ProfileAlerts(), (std::vector<std::pair<int64_t, std::string>>{
                                   {MC_ERR_PROFILE_NOT_REPLACED, ProfileOf("T0000001.ORW").string()}}));
    EXPECT_TRUE(Unreadable(damaged));
    fs::remove(trash);
    if (fs::exists(kept))
        fs::rename(kept, trash);

    // A folder where the profile would be holds no settings: no mark, and its refusal names the
    // profile and says that it is no file.
    rcnvtest::WriteRaw(images.path / "D0000001.ORW", Convertible());
    fs::create_directory(ProfileOf("D0000001.ORW"));
    const std::string folderInPlace = Register("D0000001.ORW");
    EXPECT_FALSE(Unreadable(folderInPlace));
    Edit(folderInPlace);
    notifications.Clear();
    EXPECT_EQ(controller.AttachProfile(folderInPlace), RCNV_ERR_FILE_OPEN);
    EXPECT_TRUE(fs::is_directory(ProfileOf("D0000001.ORW")));
    EXPECT_EQ(ProfileAlerts(), (std::vector<std::pair<int64_t, std::string>>{
                                   {MC_ERR_WRITE_NOT_A_FILE, ProfileOf("D0000001.ORW").string()}}));

    // A profile, and then its folder, that refuse writes: the profile named, and no permission.
    const std::string locked = WithProfile("R0000001.ORW", whole);
    {
        testsupport::Unwritable unwritable(ProfileOf("R0000001.ORW"));
        Edit(locked);
        notifications.Clear();
        EXPECT_EQ(controller.AttachProfile(locked), RCNV_ERR_FILE_OPEN);
        EXPECT_EQ(ProfileAlerts(), (std::vector<std::pair<int64_t, std::string>>{
                                       {MC_ERR_WRITE_NO_PERMISSION, ProfileOf("R0000001.ORW").string()}}));
    }
    EXPECT_EQ(rcnvtest::ReadText(ProfileOf("R0000001.ORW")), whole);
    rcnvtest::WriteRaw(images.path / "F0000001.ORW", Convertible());
    const std::string inShutFolder = Register("F0000001.ORW");
    {
        testsupport::Unwritable unwritable(images.path);
        Edit(inShutFolder);
        notifications.Clear();
        EXPECT_EQ(controller.AttachProfile(inShutFolder), RCNV_ERR_FILE_OPEN);
        EXPECT_EQ(ProfileAlerts(), (std::vector<std::pair<int64_t, std::string>>{
                                       {MC_ERR_WRITE_NO_PERMISSION, ProfileOf("F0000001.ORW").string()}}));
    }
    EXPECT_FALSE(fs::exists(ProfileOf("F0000001.ORW")));

    // A whole profile refused for another reason keeps the plain write alert with the image's name.
    EXPECT_EQ(AttachedProfilePath("/a/b.orw"), "/a/b.VQ2");
    EXPECT_EQ(AttachedProfilePath("/a/b.JPG"), "/a/b.VQ3");
    EXPECT_EQ(AttachedProfilePath("/a.b/c"), "");
    EXPECT_EQ(AttachedProfilePath("/a/b.png"), "");
    EXPECT_EQ(controller.ProfileWriteRefusal((images.path / "S0000001.ORW").string()), 0);
}

// A conversion whose output, or a copy that, cannot be written answers why: a folder that refuses
// writes, or a name that is too long once its counter is added.
TEST_F(ProfileFileTest, AnOutputOrACopyThatCannotBeWrittenAnswersWhy) {
    Connect();
    const std::string converted = AddRaw("A0000003.ORW");
    std::string newFileID;
    TempDir output;
    {
        testsupport::Unwritable unwritable(output.path);
        EXPECT_EQ(controller.SendAndConvertImage(converted, output.path.string(), &newFileID),
                  MC_ERR_WRITE_NO_PERMISSION);
    }
    EXPECT_TRUE(fs::is_empty(output.path));

    // The longest name the folder takes for the RAW file, whose output's name takes its place.
    const std::string stem(251, 'n');
    const std::string longName = AddRaw(stem + ".ORW");
    rcnvtest::WriteText(output.path / (stem + ".jpg"), "taken");
    EXPECT_EQ(controller.SendAndConvertImage(longName, output.path.string(), &newFileID),
              MC_ERR_WRITE_NAME_TOO_LONG);
    EXPECT_EQ(rcnvtest::ReadText(output.path / (stem + ".jpg")), "taken");

    TempDir copies;
    std::string written;
    {
        testsupport::Unwritable unwritable(copies.path);
        EXPECT_EQ(
            controller.CopyImage((images.path / "A0000003.ORW").string(), copies.path.string(), 1, written),
            MC_ERR_WRITE_NO_PERMISSION);
    }
    EXPECT_TRUE(fs::is_empty(copies.path));
    rcnvtest::WriteText(copies.path / (stem + ".ORW"), "taken");
    EXPECT_EQ(
        controller.CopyImage((images.path / (stem + ".ORW")).string(), copies.path.string(), 1, written),
        MC_ERR_WRITE_NAME_TOO_LONG);
    EXPECT_EQ(rcnvtest::ReadText(copies.path / (stem + ".ORW")), "taken");
}

// Save a Copy copies the profile byte for byte, the name of the file it was written for too: the
// copy converts under its own name all the same.
TEST_F(ProfileFileTest, ACopySavedTwiceIntoOneFolderConvertsUnderItsOwnName) {
    Connect();
    const std::string edited = AddRaw("A0000002.ORW");
    Edit(edited);
    ASSERT_EQ(controller.AttachProfile(edited), 0);
    TempDir copies;
    std::string first, second;
    ASSERT_EQ(controller.CopyImage((images.path / "A0000002.ORW").string(), copies.path.string(), 1, first),
              0);
    ASSERT_EQ(controller.CopyImage((images.path / "A0000002.ORW").string(), copies.path.string(), 1, second),
              0);
    ASSERT_EQ(first, "A0000002.ORW");
    ASSERT_EQ(second, "A0000002(1).ORW");
    EXPECT_EQ(rcnvtest::ReadText(copies.path / "A0000002(1).VQ2"),
              rcnvtest::ReadText(ProfileOf("A0000002.ORW")));

    ASSERT_EQ(controller.Inspect(copies.path.string(), second, 0), 0);
    const std::string copyID = MakeFileID(copies.path.string(), second);
    EXPECT_EQ(RecordOf(copyID).attachedProfile, 1);
    TempDir output;
    std::string newFileID;
    ASSERT_EQ(controller.SendAndConvertImage(copyID, output.path.string(), &newFileID), 0);
    EXPECT_TRUE(fs::exists(output.path / "A0000002(1).jpg"));
    EXPECT_FALSE(fs::exists(output.path / "A0000002.jpg"));
    EXPECT_EQ(newFileID, MakeFileID(output.path.string(), "A0000002(1).jpg"));
}

// Save a Copy of a file whose profile cannot be read copies the image alone and answers so, with the
// copy's name; the profile stays as it was. A folder in the profile's place is no reason to fail.
TEST_F(ProfileFileTest, ACopyOfAFileWhoseProfileCannotBeReadLeavesTheProfileBehind) {
    Connect();
    const std::string whole = WholeProfile();
    const std::string cut = whole.substr(0, whole.size() - 10);
    WithProfile("A0000003.ORW", cut);
    rcnvtest::WriteRaw(images.path / "A0000004.ORW", Convertible());
    fs::create_directory(ProfileOf("A0000004.ORW"));
    TempDir copies;
    for (const char* name : {"A0000003.ORW", "A0000004.ORW"}) {
        SCOPED_TRACE(name);
        std::string written;
        EXPECT_EQ(controller.CopyImage((images.path / name).string(), copies.path.string(), 1, written),
                  RCNV_ERR_PROFILE);
        EXPECT_EQ(written, name);
        EXPECT_EQ(rcnvtest::ReadText(copies.path / name), rcnvtest::ReadText(images.path / name));
        EXPECT_FALSE(fs::exists(copies.path / (fs::path(name).stem().string() + ".VQ2")));
    }
    EXPECT_EQ(rcnvtest::ReadText(ProfileOf("A0000003.ORW")), cut);
    EXPECT_TRUE(fs::is_directory(ProfileOf("A0000004.ORW")));
}

} // namespace maincontrollerprofilefile_test
