// Profiles, setting access, camera slots and file operations of the main controller over the real
// library and the simulated camera.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <map>

#include "MainControllerRef.h"
#include "MainControllerTestSupport.h"
#include "Unwritable.h"

namespace maincontrollerops_test {

using namespace maincontrollertest;
using rcnvtest::ElementText;

namespace {

TEST(MainControllerNamesTest, FindNameIgnoreCase) {
    struct Case {
        std::string name;
        std::vector<std::string> names;
        bool found;
    };
    const Case cases[] = {
        {"abc", {"ABC"}, true}, {"ab", {"ABC"}, false}, {"abc", {}, false},
        {"", {"a"}, false},     {"", {""}, true},       {"Profile3", {"profile1", "PROFILE3"}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindNameIgnoreCase(c.name, c.names), c.found) << c.name;
}

using MainControllerOpsTest = ControllerTest;

TEST_F(MainControllerOpsTest, RegisteredProfileNames) {
    Connect();
    const std::string raw = AddRaw("P2000001.ORW");
    ASSERT_EQ(controller.UpdateFileInfo(), 0);
    ASSERT_EQ(controller.PreSendImage(raw), 0);
    TempDir profiles;
    const std::string folderPath = profiles.path.string();
    ASSERT_EQ(controller.RegisterProfile(folderPath, "profile1"), 0);
    ASSERT_EQ(controller.RegisterProfile(folderPath, "PROFILE2"), 0);
    EXPECT_EQ(controller.MakeUniqueProfileName(folderPath, "Profile", 1), "Profile3");
    EXPECT_TRUE(controller.IsRegisteredProfileNameUsed(folderPath, "Profile1"));
    EXPECT_FALSE(controller.IsRegisteredProfileNameUsed(folderPath, "Profile"));
    std::vector<std::string> labels{"kept1", "kept2"};
    ASSERT_EQ(controller.EnumRegisteredProfile(folderPath, labels), 0);
    EXPECT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0], "kept1");
    ASSERT_EQ(controller.RenameRegisteredProfile(folderPath, "profile1", "renamed"), 0);
    ASSERT_EQ(controller.DeleteRegisteredProfile(folderPath, "PROFILE2"), 0);
    labels.clear();
    ASSERT_EQ(controller.EnumRegisteredProfile(folderPath, labels), 0);
    EXPECT_EQ(labels, std::vector<std::string>{"renamed"});

    // Loading one marks the current image's settings as a pending edit.
    ASSERT_EQ(controller.LoadRegisteredProfile(folderPath, "renamed"), 0);
    EXPECT_TRUE(controller.IsSettingsChanged());
    EXPECT_FALSE(controller.IsAtShootingCond());
}

// A registered profile that cannot be read is listed apart; its name is in use, so a profile saved
// under it is asked about as for a whole one, and no free name proposed is it.
TEST_F(MainControllerOpsTest, ARegisteredProfileThatCannotBeReadKeepsItsNameInUse) {
    Connect();
    const std::string raw = AddRaw("P2000004.ORW");
    ASSERT_EQ(controller.UpdateFileInfo(), 0);
    ASSERT_EQ(controller.PreSendImage(raw), 0);
    TempDir profiles;
    const std::string folderPath = profiles.path.string();
    ASSERT_EQ(controller.RegisterProfile(folderPath, "Profile1"), 0);
    fs::path whole;
    for (const auto& entry : fs::recursive_directory_iterator(profiles.path))
        if (entry.path().filename() == "Profile1.VQ1")
            whole = entry.path();
    ASSERT_FALSE(whole.empty());
    const std::string text = rcnvtest::ReadText(whole);
    rcnvtest::WriteText(whole.parent_path() / "Profile2.VQ1", text.substr(0, text.size() - 10));

    std::vector<std::string> labels;
    ASSERT_EQ(controller.EnumRegisteredProfile(folderPath, labels), 0);
    EXPECT_EQ(labels, std::vector<std::string>{"Profile1"});
    std::vector<std::string> unreadable{"kept"};
    ASSERT_EQ(controller.EnumUnreadableRegisteredProfile(folderPath, unreadable), 0);
    EXPECT_EQ(unreadable, (std::vector<std::string>{"kept", "Profile2"}));
    EXPECT_TRUE(controller.IsRegisteredProfileNameUsed(folderPath, "profile2"));
    EXPECT_EQ(controller.MakeUniqueProfileName(folderPath, "Profile", 1), "Profile3");

    // Saved under its name, it is replaced as a whole one is.
    ASSERT_EQ(controller.RegisterProfile(folderPath, "Profile2"), 0);
    unreadable.clear();
    labels.clear();
    ASSERT_EQ(controller.EnumUnreadableRegisteredProfile(folderPath, unreadable), 0);
    EXPECT_TRUE(unreadable.empty());
    ASSERT_EQ(controller.EnumRegisteredProfile(folderPath, labels), 0);
    EXPECT_EQ(labels, (std::vector<std::string>{"Profile1", "Profile2"}));
}

TEST_F(MainControllerOpsTest, AttachedProfilesCopyAndPaste) {
    Connect();
    const std::string first = AddRaw("P2000002.ORW");
    const std::string second = AddRaw("P2000003.ORW");
    rcnvtest::WriteText(images.path / "plain.JPG", "x");
    const std::string jpeg = Register("plain.JPG");
    ASSERT_EQ(controller.UpdateFileInfo(), 0);
    EXPECT_EQ(controller.AttachProfile("unknown"), MC_ERR_NOT_REGISTERED);
    EXPECT_EQ(controller.CopyAttachedProfile("unknown"), MC_ERR_NOT_REGISTERED);
    EXPECT_EQ(controller.CopyAttachedProfile(jpeg), MC_ERR_NO_ATTACHED_PROFILE);
    EXPECT_EQ(controller.DeleteAttachedProfile(jpeg), 0);

    ASSERT_EQ(controller.PreSendImage(first), 0);
    ASSERT_EQ(controller.SetSharpness(1), 0);
    // Copying the current ORW stores its pending change first.
    ASSERT_EQ(controller.CopyAttachedProfile(""), 0);
    const Record attached = RecordOf(first);
    EXPECT_EQ(attached.attachedProfile, 1);
    // The profile's source name and angle are kept with the record.
    EXPECT_EQ(attached.orgFileName, "P2000002.ORW");
    EXPECT_EQ(attached.angle, 1);
    EXPECT_EQ(RecordOf(second).orgFileName, "");
    EXPECT_FALSE(controller.IsSettingsChanged());
    EXPECT_TRUE(controller.CheckCopiedProfile());
    ASSERT_EQ(controller.PasteAttachedProfile(second), 0);
    EXPECT_EQ(RecordOf(second).attachedProfile, 1);
    EXPECT_EQ(controller.PasteAttachedProfile("unknown"), MC_ERR_NOT_REGISTERED);

    ASSERT_EQ(controller.DeleteAttachedProfile(second), 0);
    EXPECT_EQ(RecordOf(second).attachedProfile, 0);
    EXPECT_FALSE(fs::exists(images.path / "P2000003.VQ2"));
}

// The menus ask on the main thread whether a profile is copied: the answer does not wait for a
// development the camera holds, and follows a copy, a failed copy and the camera's close.
TEST_F(MainControllerOpsTest, TheCopiedProfileIsToldWhileADevelopmentRuns) {
    Connect();
    const std::string first = AddRaw("P2000004.ORW");
    const std::string second = AddRaw("P2000005.ORW");
    ASSERT_EQ(controller.UpdateFileInfo(), 0);
    ASSERT_EQ(controller.PreSendImage(first), 0);
    ASSERT_EQ(controller.AttachProfile(first), 0);
    EXPECT_FALSE(controller.CheckCopiedProfile());
    ASSERT_EQ(controller.CopyAttachedProfile(first), 0);
    EXPECT_TRUE(controller.CheckCopiedProfile());

    ASSERT_EQ(camera->HoldNextCall("CAMKIT_ConvertRAWImage"), 0);
    std::future<int64_t> developed = std::async(std::launch::async, [&] {
        bool sizeChanged = false;
        return controller.PreviewImage(first, 0, 0, &sizeChanged, false);
    });
    ASSERT_EQ(camera->WaitUntilHeld("CAMKIT_ConvertRAWImage", 10000), 0);
    std::future<bool> asked = std::async(std::launch::async, [&] { return controller.CheckCopiedProfile(); });
    const bool answered = asked.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    camera->ReleaseCall("CAMKIT_ConvertRAWImage");
    EXPECT_TRUE(answered) << "the question waited for the development";
    EXPECT_TRUE(asked.get());
    EXPECT_EQ(developed.get(), 0);

    // A file without a profile copies nothing, and what was copied before is gone.
    EXPECT_EQ(controller.CopyAttachedProfile(second), MC_ERR_NO_ATTACHED_PROFILE);
    EXPECT_FALSE(controller.CheckCopiedProfile());
    ASSERT_EQ(controller.CopyAttachedProfile(first), 0);
    ASSERT_EQ(controller.Close(), 0);
    long copied = 1;
    ASSERT_EQ(RCNV_CheckCopiedProfile(&copied), RCNV_OK);
    EXPECT_EQ(copied, 0);
    EXPECT_FALSE(controller.CheckCopiedProfile()) << "a copy is told after the camera closed it";
}

// Copying settings fails with the library's own answer, whichever of its steps failed: storing the
// shown file's pending change or copying a profile. The caller tells each as what it is.
TEST_F(MainControllerOpsTest, ACopyThatFailsReturnsTheLibrarysAnswer) {
    Connect();
    const auto profileOf = [&](const std::string& name) {
        return images.path / (fs::path(name).stem().string() + ".VQ2");
    };
    struct Case {
        const char* name;
        // Makes the copy fail; true to copy the shown file, false the other one.
        std::function<bool(const std::string& shown, const std::string& other)> fail;
        int64_t result;
    };
    const Case cases[] = {
        {"the shown file's profile cannot be written",
         [&](const std::string& shown, const std::string&) {
             EXPECT_TRUE(fs::create_directory(profileOf(shown)));
             return true;
         },
         RCNV_ERR_FILE_OPEN},
        {"another file's profile went since it was read",
         [&](const std::string&, const std::string& other) {
             EXPECT_TRUE(fs::remove(profileOf(other)));
             return false;
         },
         RCNV_ERR_FILE_OPEN},
        // Last: the camera stays away. Its close stored the shown file's change, and the settings of
        // a closed camera are no file's: the copy takes the profile as it lies on disk, with no
        // second write.
        {"the camera went after the shown file's change was stored",
         [&](const std::string&, const std::string&) {
             EXPECT_EQ(camera->PlugCamera(0), 0);
             EXPECT_TRUE(notifications.WaitFor(NOTIFY_CAMERA_DISCONNECTED));
             return true;
         },
         RCNV_OK},
    };
    int number = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shownName = "P20000" + std::to_string(number++) + ".ORW";
        const std::string otherName = "P20000" + std::to_string(number++) + ".ORW";
        const std::string shown = AddRaw(shownName);
        const std::string other = AddRaw(otherName);
        ASSERT_EQ(controller.UpdateFileInfo(), 0);
        ASSERT_EQ(controller.PreSendImage(other), 0);
        ASSERT_EQ(controller.AttachProfile(other), 0);
        ASSERT_EQ(RecordOf(other).attachedProfile, 1);
        ASSERT_EQ(controller.PreSendImage(shown), 0);
        ASSERT_EQ(controller.SetSharpness(1), 0);
        const bool copyShown = c.fail(shownName, otherName);
        EXPECT_EQ(controller.CopyAttachedProfile(copyShown ? shown : other), c.result);
    }
}

TEST_F(MainControllerOpsTest, SettingAccessAndHistory) {
    std::vector<int64_t> list;
    int64_t value = 0;
    EXPECT_EQ(controller.SetSharpness(1), RCNV_ERR_UNAVAILABLE);
    EXPECT_FALSE(controller.IsSettingsChanged());
    EXPECT_TRUE(controller.IsAtShootingCond());
    EXPECT_EQ(controller.GetSharpness(value), RCNV_ERR_UNAVAILABLE);

    Connect();
    const std::string raw = AddRaw("P2000004.ORW");
    ASSERT_EQ(controller.UpdateFileInfo(), 0);
    ASSERT_EQ(controller.PreSendImage(raw), 0);
    ASSERT_EQ(controller.CapSharpness(list), 0);
    ASSERT_FALSE(list.empty());
    const size_t count = list.size();
    ASSERT_EQ(controller.CapSharpness(list), 0);
    EXPECT_EQ(list.size(), 2 * count) << "lists are appended to";
    ASSERT_EQ(controller.PushHistory(), 0);
    ASSERT_EQ(controller.SetSharpness(list.back()), 0);
    ASSERT_EQ(controller.GetSharpness(value), 0);
    EXPECT_EQ(value, list.back());
    EXPECT_TRUE(controller.IsSettingsChanged());

    // The colour temperatures of the PX 10 come as a range, listed from the maximum down.
    std::vector<int64_t> modes, temps;
    int64_t rMin = 0, rMax = 0, bMin = 0, bMax = 0;
    ASSERT_EQ(controller.CapWhiteBalance(modes, temps, rMin, rMax, bMin, bMax), 0);
    EXPECT_FALSE(modes.empty());
    ASSERT_GE(temps.size(), 2u);
    EXPECT_GT(temps.front(), temps.back());
    EXPECT_LT(rMin, rMax);

    int64_t maxNum = 0, current = 0;
    ASSERT_EQ(controller.GetHistoryNum(maxNum, current), 0);
    EXPECT_GE(current, 1);
    // Undo of an ORW without a profile turns it into one with a profile.
    EXPECT_EQ(controller.RestoreHistory(0), MC_ERR_UNDO_TO_ATTACHED);
    EXPECT_EQ(RecordOf(raw).attachedProfile, 1);
    EXPECT_EQ(controller.RestoreHistory(7), RCNV_ERR_PARAM);

    ASSERT_EQ(controller.SaveRawSettings(), 0);
    EXPECT_TRUE(controller.IsSettingsSaved());
    EXPECT_EQ(controller.LoadRawSettings(), 0);
    EXPECT_FALSE(controller.IsSettingsSaved());
}

TEST_F(MainControllerOpsTest, OlderCameraListsItsColourTemperatures) {
    Connect(rcnvtest::Px5Camera());
    rawgen::OrwRecipe recipe = rcnvtest::Px5File();
    recipe.shooting.makerShorts[0x1438] = 17;
    const std::string raw = AddRaw("P2000005.ORW", recipe);
    ASSERT_EQ(controller.UpdateFileInfo(), 0);
    ASSERT_EQ(RecordOf(raw).supportCode, 1);
    ASSERT_EQ(controller.PreSendImage(raw), 0);
    std::vector<int64_t> modes, temps;
    int64_t rMin = 0, rMax = 0, bMin = 0, bMax = 0;
    ASSERT_EQ(controller.CapWhiteBalance(modes, temps, rMin, rMax, bMin, bMax), 0);
    EXPECT_FALSE(temps.empty());
}

TEST_F(MainControllerOpsTest, InquiryAndCustomSlots) {
    // The shipped configuration.
    ASSERT_EQ(camera->Reset(""), 0);
    ASSERT_EQ(controller.OpenUSB(), 0);
    std::string name = "before";
    ASSERT_EQ(controller.Inquire(name), 0);
    EXPECT_EQ(name, "ORVANTIS PX 10    V1.20");
    EXPECT_TRUE(controller.IsCustomSettingSupported());
    EXPECT_FALSE(controller.IsPreviewType2());
    ASSERT_EQ(controller.EnumCustomSettings(), 0);
    EXPECT_EQ(controller.GetCustomSettingsNum(), 7);
    EXPECT_STREQ(controller.GetCustomSettings()[1].strName, "Monochrome Grain");
    tagBATTERY_INFO battery;
    ASSERT_EQ(controller.CheckBatteryInfo(battery), 0);
    EXPECT_EQ(battery.bodyBatteryRatio, 80);
    EXPECT_EQ(controller.LoadCustomSettings(1, "unknown"), 0);
    EXPECT_EQ(controller.ApplyCustomSettings(1, "unknown"), MC_ERR_UNKNOWN_FILEID);
    controller.ClearCustomSettings();
    EXPECT_FALSE(controller.IsCustomSettingSupported());
    EXPECT_EQ(controller.GetCustomSettingsNum(), 0);

    // A failed inquiry leaves the name as it was.
    ASSERT_EQ(camera->SetFailure("CAMKIT_GetDeviceInfo", 0x2002), 0);
    EXPECT_NE(controller.Inquire(name), 0);
    EXPECT_EQ(name, "ORVANTIS PX 10    V1.20");
    ASSERT_EQ(camera->SetFailure("CAMKIT_GetDeviceInfo", 0), 0);
    EXPECT_EQ(controller.Close(), 0);
}

// Every file below the folder with its contents, by its path relative to the folder.
std::map<std::string, std::string> FolderContents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        contents[fs::relative(entry.path(), folder).string()] =
            entry.is_regular_file() ? rcnvtest::ReadText(entry.path()) : std::string("<folder>");
    return contents;
}

// A profile made over the library's current settings (a slot applied to another file, a slot saved as
// a user profile, the current settings registered) is refused while the store holds no file's
// settings, after a JPEG's load or after the file was left, and nothing is written, though the
// camera still holds the RAW file; with a RAW file's settings held, the profile is complete.
TEST_F(MainControllerOpsTest, AProfileOverTheCurrentSettingsNeedsAFilesSettings) {
    Connect(rcnvtest::Px10Camera());
    const std::string raw = AddRaw("P2000010.ORW");
    const std::string target = AddRaw("P2000011.ORW");
    rcnvtest::WriteText(images.path / "plain.JPG", "x");
    const std::string jpeg = Register("plain.JPG");
    ASSERT_EQ(controller.UpdateFileInfo(), 0);
    ASSERT_EQ(controller.EnumCustomSettings(), 0);
    ASSERT_GE(controller.GetCustomSettingsNum(), 3);
    TempDir profiles;
    const std::string folderPath = profiles.path.string();
    constexpr int64_t kSlot = 3;

    struct Operation {
        const char* name;
        std::function<int64_t()> make;
        // The profile file it writes.
        std::function<fs::path()> written;
    };
    auto registered = [&](const std::string& label) {
        std::vector<fs::path> found;
        for (const auto& entry : fs::recursive_directory_iterator(profiles.path))
            if (entry.path().filename() == label + ".VQ1")
                found.push_back(entry.path());
        return found.size() == 1 ? found[0] : fs::path();
    };
    const Operation operations[] = {
        {"a slot applied to another file", [&] { return controller.ApplyCustomSettings(kSlot, target); },
         [&] { return images.path / "P2000011.VQ2"; }},
        {"a slot saved as a user profile",
         [&] {
             bool adjusted = false;
             return controller.RegisterProfileByCustomSettings(folderPath, "FromSlot", kSlot, adjusted);
         },
         [&] { return registered("FromSlot"); }},
        {"the current settings registered", [&] { return controller.RegisterProfile(folderPath, "Current"); },
         [&] { return registered("Current"); }},
    };
    struct EmptyStore {
        const char* name;
        std::function<void()> empty;
    };
    const EmptyStore states[] = {
        {"after a JPEG's load", [&] { ASSERT_EQ(controller.LoadAttachedProfile(jpeg, false), 0); }},
        {"after the file was left",
         [&] {
             HeldRef<PLRFileInfo> record(controller.GetFileController()->GetFileInfo(raw));
             ASSERT_EQ(controller.LeavePreviewedFile(record.get()), 0);
         }},
    };
    for (const EmptyStore& state : states) {
        for (const Operation& operation : operations) {
            SCOPED_TRACE(std::string(operation.name) + " " + state.name);
            ASSERT_EQ(controller.PreSendImage(raw), 0);
            ASSERT_NO_FATAL_FAILURE(state.empty());
            ASSERT_EQ(controller.GetStoreFileID(), "");
            const auto imagesBefore = FolderContents(images.path);
            const auto profilesBefore = FolderContents(profiles.path);
            EXPECT_EQ(operation.make(), MC_ERR_NOT_HELD);
            EXPECT_EQ(FolderContents(images.path), imagesBefore);
            EXPECT_EQ(FolderContents(profiles.path), profilesBefore);
        }
    }
    for (const Operation& operation : operations) {
        SCOPED_TRACE(std::string(operation.name) + " with a RAW file's settings held");
        ASSERT_EQ(controller.PreSendImage(raw), 0);
        ASSERT_EQ(controller.GetStoreFileID(), raw);
        ASSERT_EQ(operation.make(), 0);
        const fs::path written = operation.written();
        ASSERT_TRUE(fs::is_regular_file(written)) << written;
        const std::string profile = rcnvtest::ReadText(written);
        EXPECT_EQ(ElementText(profile, "TetherRAWConditonCode"), "PX10_0100") << profile;
        EXPECT_NE(ElementText(profile, "IOPCode"), "") << profile;
        EXPECT_NE(ElementText(profile, "StructVer"), "") << profile;
        EXPECT_NE(ElementText(profile, "StructVer"), "0") << profile;
    }
}

// Copy to Camera writes the named file's own settings into the slot: its profile, or the store's
// when the store holds that file (a pending change written into an existing profile first); a file
// that has neither, whatever the registry's mark says, is refused and the slot keeps its values.
TEST_F(MainControllerOpsTest, CopyToCameraTakesTheFilesOwnSettingsOrNone) {
    Connect(rcnvtest::Px10Camera());
    const std::string withProfile = AddRaw("P2000020.ORW");
    const std::string deletedOutside = AddRaw("P2000021.ORW");
    const std::string other = AddRaw("P2000022.ORW");
    const std::string edited = AddRaw("P2000023.ORW");
    rcnvtest::WriteText(images.path / "plain.JPG", "x");
    const std::string jpeg = Register("plain.JPG");
    ASSERT_EQ(controller.UpdateFileInfo(), 0);
    constexpr int64_t kSlot = 3;
    auto slot = [&] {
        EXPECT_EQ(controller.EnumCustomSettings(), 0);
        return controller.GetCustomSettings()[kSlot - 1];
    };
    // Read by value: the record is packed.
    auto slotTone = [&] { return static_cast<int64_t>(slot().lToneStyle); };
    auto same = [](const RCNV_CustomSetting& a, const RCNV_CustomSetting& b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    };
    auto copy = [&](const std::string& fileID, const std::string& name) {
        bool adjusted = false;
        return controller.SetCustomSettingsByAttachedProfile(fileID, kSlot, name, adjusted);
    };
    // Tone styles the camera offers, other than the files' own and the slot's.
    ASSERT_EQ(controller.PreSendImage(withProfile), 0);
    int64_t shot = 0;
    ASSERT_EQ(controller.GetToneStyle(shot), 0);
    std::vector<int64_t> offered, tones;
    ASSERT_EQ(controller.CapToneStyle(offered), 0);
    for (int64_t tone : offered)
        if (tone != shot && tone != slotTone())
            tones.push_back(tone);
    ASSERT_GE(tones.size(), 3u);
    auto editAndAttach = [&](const std::string& fileID, int64_t tone) {
        ASSERT_EQ(controller.PreSendImage(fileID), 0);
        ASSERT_EQ(controller.SetToneStyle(tone), 0);
        ASSERT_EQ(controller.AttachProfile(fileID), 0);
    };
    ASSERT_NO_FATAL_FAILURE(editAndAttach(deletedOutside, tones[1]));
    ASSERT_NO_FATAL_FAILURE(editAndAttach(withProfile, tones[0]));
    ASSERT_TRUE(fs::remove(images.path / "P2000021.VQ2"));
    ASSERT_EQ(RecordOf(deletedOutside).attachedProfile, 1) << "the registry's mark is stale";

    // Nothing is held, a JPEG's cleared store, another file's settings held: refused.
    struct Refused {
        const char* state;
        std::function<void()> enter;
        std::vector<std::string> fileIDs;
    };
    const Refused refusals[] = {
        {"no file edited",
         [&] {
             HeldRef<PLRFileInfo> record(controller.GetFileController()->GetFileInfo(withProfile));
             ASSERT_EQ(controller.LeavePreviewedFile(record.get()), 0);
             ASSERT_EQ(controller.GetStoreFileID(), "");
         },
         {other, deletedOutside, edited, jpeg}},
        {"a JPEG shown",
         [&] { ASSERT_EQ(controller.LoadAttachedProfile(jpeg, false), 0); },
         {other, deletedOutside, jpeg}},
        {"the edited file held",
         [&] {
             ASSERT_EQ(controller.PreSendImage(edited), 0);
             ASSERT_EQ(controller.SetToneStyle(tones[2]), 0);
         },
         {other, deletedOutside}},
    };
    for (const Refused& refused : refusals) {
        ASSERT_NO_FATAL_FAILURE(refused.enter());
        for (const std::string& fileID : refused.fileIDs) {
            SCOPED_TRACE(std::string(refused.state) + " " + fileID);
            const RCNV_CustomSetting before = slot();
            const auto imagesBefore = FolderContents(images.path);
            EXPECT_EQ(copy(fileID, "Refused"), MC_ERR_NO_ATTACHED_PROFILE);
            EXPECT_TRUE(same(slot(), before));
            EXPECT_EQ(FolderContents(images.path), imagesBefore);
        }
    }

    // The store's own file without a profile, a change pending: the values shown, and no profile made.
    ASSERT_EQ(controller.GetStoreFileID(), edited);
    ASSERT_TRUE(controller.IsSettingsChanged());
    ASSERT_EQ(copy(edited, "Shown"), 0);
    EXPECT_EQ(slotTone(), tones[2]);
    EXPECT_STREQ(slot().strName, "Shown");
    EXPECT_FALSE(fs::exists(images.path / "P2000023.VQ2"));

    // A file with a profile while another is held: its profile.
    ASSERT_EQ(copy(withProfile, "Profile"), 0);
    EXPECT_EQ(slotTone(), tones[0]);

    // The store's own file with a profile and a change pending: the change goes into the profile
    // and the slot.
    ASSERT_EQ(controller.AttachProfile(edited), 0);
    ASSERT_EQ(controller.SetToneStyle(tones[1]), 0);
    ASSERT_TRUE(controller.IsSettingsChanged());
    ASSERT_EQ(copy(edited, "Written"), 0);
    EXPECT_EQ(slotTone(), tones[1]);
    EXPECT_FALSE(controller.IsSettingsChanged());
    ASSERT_EQ(copy(withProfile, "Profile"), 0);
    ASSERT_EQ(controller.PreSendImage(withProfile), 0);
    ASSERT_EQ(copy(edited, "FromDisk"), 0);
    EXPECT_EQ(slotTone(), tones[1]) << "the profile holds the change";

    // The same with the write refused: nothing is copied.
    ASSERT_EQ(controller.PreSendImage(edited), 0);
    ASSERT_EQ(controller.SetToneStyle(tones[2]), 0);
    {
        const testsupport::Unwritable locked(images.path);
        ASSERT_FALSE(locked.Writable());
        const RCNV_CustomSetting before = slot();
        EXPECT_NE(copy(edited, "Refused"), 0);
        EXPECT_TRUE(same(slot(), before));
        EXPECT_TRUE(controller.IsSettingsChanged());
    }
}

TEST_F(MainControllerOpsTest, FileOperations) {
    const std::string raw = AddRaw("P2000006.ORW");
    TempDir copies;
    std::string written = "untouched";
    EXPECT_NE(controller.CopyImage((images.path / "missing.ORW").string(), copies.path.string(), 1, written),
              0);
    EXPECT_EQ(written, "untouched");
    ASSERT_EQ(controller.CopyImage((images.path / "P2000006.ORW").string(), copies.path.string(), 1, written),
              0);
    EXPECT_TRUE(fs::exists(copies.path / written));

    EXPECT_EQ(controller.ConvertFavoritesToRating("unknown", 0, 0), MC_ERR_NOT_REGISTERED);
    EXPECT_EQ(controller.SetRating((copies.path / written).string(), 0, 0, 4), 0);

    ASSERT_EQ(controller.DeleteImage((copies.path / written).string(), 0, 0), 0);
    EXPECT_FALSE(fs::exists(copies.path / written));
    EXPECT_TRUE(fs::exists(home.home.path / "data" / "Trash" / "files" / written));
    EXPECT_NE(controller.DeleteImage((copies.path / written).string(), 0, 0), 0);

    _RCNV_CropArea area{0, 0, 0, 0};
    EXPECT_NE(controller.CropImage("/nonexistent.JPG", (copies.path / "out.JPG").string(), 10, 10, area, 0.0),
              0);
    (void)raw;
}

} // namespace

} // namespace maincontrollerops_test
