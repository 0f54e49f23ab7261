// The current image's roads over the real library and the simulated camera: loading, sending,
// previewing, converting, and the pending settings change written when the image is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "ImageController.h"
#include "MainControllerTestSupport.h"
#include "PLRImageInfo.h"

namespace maincontrollerroad_test {

using namespace maincontrollertest;

namespace {

class MainControllerRoadTest : public ControllerTest {
protected:
    // The image in the slot: width, height and preview mode; all 0 when empty.
    struct SlotImage {
        bool present = false;
        uint32_t width = 0, height = 0;
        uint8_t previewMode = 0;
    };
    SlotImage Slot(int slot) {
        SlotImage result;
        if (PLRImageInfo* image = controller.GetImageController()->GetSlotImage(slot)) {
            result = {true, image->m_width, image->m_height, image->m_previewMode};
            image->Release();
        }
        return result;
    }
    fs::path ProfileOf(const std::string& name) {
        return images.path / (fs::path(name).stem().string() + ".VQ2");
    }
    long Sends() { return camera->CallCount("CAMKIT_SendRAWFromPC"); }
    // A file to be shown and another whose own profile holds `othersOwn`, both registered.
    struct ShownAndOther {
        std::string name, otherName, shown, other;
    };
    void AddShownAndOther(int& number, int64_t othersOwn, ShownAndOther& files) {
        files.name = "P10000" + std::to_string(number++) + ".ORW";
        files.otherName = "P10000" + std::to_string(number++) + ".ORW";
        files.shown = AddRaw(files.name);
        files.other = AddRaw(files.otherName);
        ASSERT_EQ(controller.UpdateFileInfo(), 0);
        ASSERT_EQ(controller.PreSendImage(files.other), 0);
        ASSERT_EQ(controller.SetSharpness(othersOwn), 0);
        ASSERT_EQ(controller.AttachProfile(files.other), 0);
    }
    // The camera's sharpness values but the current image's own.
    std::vector<int64_t> OtherSharpnesses() {
        int64_t own = 0;
        EXPECT_EQ(controller.GetSharpness(own), 0);
        std::vector<int64_t> caps, values;
        EXPECT_EQ(controller.CapSharpness(caps), 0);
        for (int64_t value : caps)
            if (value != own)
                values.push_back(value);
        return values;
    }
};

TEST_F(MainControllerRoadTest, LoadImageEdgeCases) {
    const std::string raw = AddRaw("P1000001.ORW");
    bool changed = false;
    EXPECT_EQ(controller.LoadImage("", 0, &changed, 0), MC_ERR_EMPTY_FILEID);
    EXPECT_EQ(controller.LoadImage("unknown", 0, &changed, 0), MC_ERR_NOT_REGISTERED);
    EXPECT_EQ(controller.LoadImage(raw, 0, &changed, 0), 0);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(Slot(0).present);
    EXPECT_EQ(controller.GetSentFileID(), raw);
    // The current image again: nothing is touched.
    controller.GetImageController()->SetImageInfo(0, nullptr);
    EXPECT_EQ(controller.LoadImage(raw, 0, &changed, 0), 0);
    EXPECT_FALSE(Slot(0).present);

    // A HEIF without boxes is refused by the loader.
    rcnvtest::WriteText(images.path / "broken.HEIC", std::string(200, '\0'));
    const std::string heif = Register("broken.HEIC");
    EXPECT_EQ(controller.LoadImage(heif, 1, &changed, 1), MC_ERR_IMAGE_LOAD);
    EXPECT_EQ(controller.GetSentFileID(), heif);
    EXPECT_EQ(RecordOf(heif).heifLoaded, 0);
}

TEST_F(MainControllerRoadTest, SendWithoutCameraGives83AndAnNgEntry) {
    const std::string raw = AddRaw("P1000002.ORW");
    bool changed = false;
    EXPECT_EQ(controller.PreviewImage(raw, 0, 0, &changed, false), MC_ERR_NO_CAMERA);
    EXPECT_EQ(controller.SendImagePreConv(raw), MC_ERR_NO_CAMERA);
    EXPECT_EQ(controller.PreviewImage("unknown", 0, 0, &changed, false), MC_ERR_NOT_REGISTERED);
    const std::vector<std::string> log = OperationLog();
    EXPECT_TRUE(AnyContains(log, "CONVERSION_PREVIEW", "NG"));
    EXPECT_TRUE(AnyContains(log, "CONVERSION_IMAGE", "NG"));
}

TEST_F(MainControllerRoadTest, PreviewSendsOnceAndDevelopsInTheTablesMode) {
    Connect();
    const std::string raw = AddRaw("P1000003.ORW");
    PreferenceConfig* config = controller.GetPreferenceController()->m_preferenceConfig;
    struct Case {
        int32_t mode;
        int32_t developmentMode;
        uint8_t expected;
    };
    const Case cases[] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 0}, {1, 1, 0},
                          {2, 0, 1}, {2, 1, 1}, {5, 0, 0}, {5, 1, 0}};
    const long sendsBefore = Sends();
    for (const Case& c : cases) {
        config->DevelopmentMode = c.developmentMode;
        bool changed = false;
        ASSERT_EQ(controller.PreviewImage(raw, 0, c.mode, &changed, false), 0) << c.mode;
        EXPECT_EQ(Slot(0).previewMode, c.expected) << c.mode << " " << c.developmentMode;
        EXPECT_GT(Slot(0).width, 0u);
    }
    // Sent once; later previews of the held file develop without sending.
    EXPECT_EQ(Sends(), sendsBefore + 1);
    EXPECT_EQ(controller.GetSentFileID(), raw);
    EXPECT_TRUE(AnyContains(OperationLog(), "CONVERSION_PREVIEW", "OK"));

    // Force resend sends again.
    bool changed = false;
    ASSERT_EQ(controller.PreviewImage(raw, 0, 1, &changed, true), 0);
    EXPECT_EQ(Sends(), sendsBefore + 2);
    EXPECT_FALSE(changed);
}

TEST_F(MainControllerRoadTest, RefusedSendsMapToTheApplicationsCode) {
    Connect();
    const std::string raw = AddRaw("P1000004.ORW");
    struct Case {
        long sdkError;
        int64_t expected;
    };
    for (const Case& c : {Case{0x2003, MC_ERR_SEND_REFUSED}, Case{0x1009, MC_ERR_SEND_REFUSED}}) {
        ASSERT_EQ(camera->SetFailure("CAMKIT_SendRAWFromPC", c.sdkError), 0);
        EXPECT_EQ(controller.PreSendImage(raw), c.expected) << std::hex << c.sdkError;
    }
    ASSERT_EQ(camera->SetFailure("CAMKIT_SendRAWFromPC", 0), 0);
    EXPECT_EQ(RecordOf(raw).firstError, 0x2003);
    EXPECT_EQ(controller.PreSendImage(raw), 0);
}

TEST_F(MainControllerRoadTest, PendingEditIsWrittenWhenTheImageIsLeft) {
    Connect();
    const std::string first = AddRaw("P1000005.ORW");
    const std::string second = AddRaw("P1000006.ORW");
    ASSERT_EQ(controller.UpdateFileInfo(), 0);
    ASSERT_EQ(RecordOf(first).supportCode, 1);
    ASSERT_EQ(controller.PreSendImage(first), 0);
    ASSERT_EQ(controller.SetSharpness(1), 0);
    EXPECT_TRUE(controller.IsSettingsChanged());
    EXPECT_FALSE(fs::exists(ProfileOf("P1000005.ORW")));
    ASSERT_EQ(controller.LoadAttachedProfile(second, false), 0);
    EXPECT_TRUE(fs::exists(ProfileOf("P1000005.ORW")));
    EXPECT_EQ(RecordOf(first).attachedProfile, 1);

    // Back at the shooting conditions, leaving the image deletes its profile.
    ASSERT_EQ(controller.PreSendImage(first), 0);
    ASSERT_EQ(controller.ReflectShootingCond(), 0);
    ASSERT_EQ(controller.PreSendImage(second), 0);
    EXPECT_FALSE(fs::exists(ProfileOf("P1000005.ORW")));
    EXPECT_EQ(RecordOf(first).attachedProfile, 0);

    // Stashed settings attach nothing.
    ASSERT_EQ(controller.SetSharpness(1), 0);
    ASSERT_EQ(controller.SaveRawSettings(), 0);
    ASSERT_EQ(controller.PreSendImage(first), 0);
    EXPECT_FALSE(fs::exists(ProfileOf("P1000006.ORW")));
}

TEST_F(MainControllerRoadTest, UnwritableProfileRaisesTheAttachError) {
    Connect();
    const std::string first = AddRaw("P1000007.ORW");
    const std::string second = AddRaw("P1000008.ORW");
    ASSERT_EQ(controller.UpdateFileInfo(), 0);
    ASSERT_EQ(controller.PreSendImage(first), 0);
    ASSERT_EQ(controller.SetSharpness(1), 0);
    fs::create_directory(ProfileOf("P1000007.ORW"));
    // The failure is told, naming the profile and why, and the next file is loaded all the same.
    EXPECT_EQ(controller.LoadAttachedProfile(second, false), 0);
    ASSERT_EQ(notifications.Count(NOTIFY_ATTACHED_PROFILE_ERROR), 1u);
    for (const Notification& entry : notifications.Entries())
        if (entry.code == NOTIFY_ATTACHED_PROFILE_ERROR) {
            EXPECT_EQ(entry.text, ProfileOf("P1000007.ORW").string());
            EXPECT_EQ(entry.value, MC_ERR_WRITE_NOT_A_FILE);
        }
    // The record keeps what lies on disk, and the refused change is not pending any more: it is
    // neither told again nor written into the next file's profile.
    EXPECT_EQ(RecordOf(first).attachedProfile, 0);
    EXPECT_EQ(RecordOf(first).firstError, 0);
    EXPECT_FALSE(controller.IsSettingsChanged());
    ASSERT_EQ(controller.PreSendImage(second), 0);
    EXPECT_EQ(notifications.Count(NOTIFY_ATTACHED_PROFILE_ERROR), 1u);
    EXPECT_FALSE(fs::exists(ProfileOf("P1000008.ORW")));
    EXPECT_EQ(RecordOf(second).attachedProfile, 0);
}

// Every road that writes the shown file's profile, on a file whose profile cannot be written: the
// failure is told once by the current image's road and by AttachProfile (the library's own commands
// report their result to the caller instead), only the shown file's settings stay pending, and the
// record is as on disk: no profile mark, no failure kept, its rejected-settings mark unchanged.
TEST_F(MainControllerRoadTest, WritesThatFailLeaveTheRecordAsItWas) {
    Connect();
    ASSERT_EQ(controller.EnumCustomSettings(), 0);
    TempDir profiles;
    const std::string folder = profiles.path.string();
    std::string label;
    struct Case {
        const char* name;
        // The write, with its result where it reports one itself.
        std::function<std::optional<int64_t>(const std::string& shown, const std::string& other)> write;
        // The write alerts raised.
        size_t told;
        // The shown file's settings are still to be written when the write returns.
        bool pending;
    };
    const Case cases[] = {
        {"an edit left for another file",
         [&](const std::string&, const std::string& other) -> std::optional<int64_t> {
             EXPECT_EQ(controller.SetSharpness(1), 0);
             EXPECT_EQ(controller.LoadAttachedProfile(other, false), 0);
             return std::nullopt;
         },
         1, false},
        {"an undo back to an edit",
         [&](const std::string&, const std::string& other) -> std::optional<int64_t> {
             EXPECT_EQ(controller.PushHistory(), 0);
             EXPECT_EQ(controller.SetSharpness(1), 0);
             EXPECT_EQ(controller.RestoreHistory(0), MC_ERR_UNDO_TO_ATTACHED);
             EXPECT_EQ(controller.LoadAttachedProfile(other, false), 0);
             return std::nullopt;
         },
         1, false},
        {"the settings saved as its profile",
         [&](const std::string& shown, const std::string&) -> std::optional<int64_t> {
             EXPECT_EQ(controller.SetSharpness(1), 0);
             return controller.AttachProfile(shown);
         },
         1, true},
        {"a camera slot loaded",
         [&](const std::string& shown, const std::string&) -> std::optional<int64_t> {
             return controller.LoadCustomSettings(1, shown);
         },
         // Told as not applied, the slot is not kept to be written later.
         1, false},
        {"its settings copied",
         [&](const std::string& shown, const std::string&) -> std::optional<int64_t> {
             bool storeFailed = false;
             const int64_t result = controller.CopyAttachedProfile(shown, &storeFailed);
             // Told by the caller as a write error, not as a file that could not be opened.
             EXPECT_TRUE(storeFailed && IsWriteFailure(result)) << std::hex << result;
             return result;
         },
         0, false},
        {"a pasted profile",
         [&](const std::string& shown, const std::string& other) -> std::optional<int64_t> {
             EXPECT_EQ(controller.CopyAttachedProfile(other), 0);
             return controller.PasteAttachedProfile(shown);
         },
         0, false},
        {"a registered profile applied",
         [&](const std::string& shown, const std::string&) -> std::optional<int64_t> {
             return controller.ApplyRegisteredProfile(folder, label, shown);
         },
         0, false},
    };
    int number = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "P10000" + std::to_string(number++) + ".ORW";
        const std::string shown = AddRaw(name);
        const std::string other = AddRaw("P10000" + std::to_string(number++) + ".ORW");
        ASSERT_EQ(controller.UpdateFileInfo(), 0);
        // The other file carries a profile to copy, and a registered one exists.
        ASSERT_EQ(controller.PreSendImage(other), 0);
        ASSERT_EQ(controller.SetSharpness(2), 0);
        label = "kept" + std::to_string(number);
        ASSERT_EQ(controller.RegisterProfile(folder, label), 0);
        ASSERT_EQ(controller.AttachProfile(other), 0);
        ASSERT_EQ(controller.PreSendImage(shown), 0);
        ASSERT_EQ(RecordOf(shown).attachedProfile, 0);
        ASSERT_TRUE(fs::create_directory(ProfileOf(name)));
        const size_t told = notifications.Count(NOTIFY_ATTACHED_PROFILE_ERROR);

        if (const std::optional<int64_t> result = c.write(shown, other)) {
            EXPECT_NE(*result, 0);
        }
        EXPECT_EQ(notifications.Count(NOTIFY_ATTACHED_PROFILE_ERROR), told + c.told);
        EXPECT_EQ(controller.IsSettingsChanged(), c.pending);
        const Record record = RecordOf(shown);
        EXPECT_EQ(record.attachedProfile, 0);
        EXPECT_EQ(record.firstError, 0);
        EXPECT_EQ(record.rejected, 0);
        // Leaving the file and coming back: the pending settings are tried once more without a
        // second alert and left behind, and no profile is looked for.
        ASSERT_EQ(controller.PreSendImage(other), 0);
        EXPECT_FALSE(controller.IsSettingsChanged());
        ASSERT_EQ(controller.PreSendImage(shown), 0);
        EXPECT_EQ(notifications.Count(NOTIFY_ATTACHED_PROFILE_ERROR), told + c.told);
        EXPECT_EQ(RecordOf(shown).firstError, 0);
        EXPECT_EQ(RecordOf(shown).attachedProfile, 0);
    }
}

// An apply says which of its steps failed: the library answers a profile that does not open and a
// place that cannot be written with the same code, and only the second reads as "not written".
TEST_F(MainControllerRoadTest, AnApplySaysWhetherItsSourceOrItsTargetFailed) {
    Connect();
    ASSERT_EQ(controller.EnumCustomSettings(), 0);
    TempDir profiles;
    const std::string folder = profiles.path.string();
    struct Case {
        const char* name;
        // Makes the apply fail, or not.
        std::function<void(const std::string& label, const std::string& target)> prepare;
        bool slot;
        ApplyStep step;
        bool isWrite;
    };
    const auto removeProfile = [&](const std::string& label, const std::string&) {
        size_t removed = 0;
        for (const auto& entry : fs::recursive_directory_iterator(profiles.path))
            if (entry.path().filename() == label + ".VQ1")
                removed += fs::remove(entry.path()) ? 1 : 0;
        ASSERT_EQ(removed, 1u);
    };
    const auto blockTarget = [&](const std::string&, const std::string& target) {
        ASSERT_TRUE(fs::create_directory(ProfileOf(target)));
    };
    const auto nothing = [](const std::string&, const std::string&) {};
    const Case cases[] = {
        {"a user profile whose file is gone", removeProfile, false, ApplyStep::SourceRead, false},
        {"a user profile into a blocked place", blockTarget, false, ApplyStep::TargetWrite, true},
        {"a camera slot into a blocked place", blockTarget, true, ApplyStep::TargetWrite, true},
        {"a user profile applied", nothing, false, ApplyStep::None, false},
        {"a camera slot applied", nothing, true, ApplyStep::None, false},
    };
    int number = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "P10000" + std::to_string(number++) + ".ORW";
        const std::string target = AddRaw(name);
        const std::string label = "profile" + std::to_string(number);
        ASSERT_EQ(controller.PreSendImage(target), 0);
        ASSERT_EQ(controller.SetSharpness(2), 0);
        ASSERT_EQ(controller.RegisterProfile(folder, label), 0);
        c.prepare(label, name);
        const size_t told = notifications.Count(NOTIFY_ATTACHED_PROFILE_ERROR);
        ApplyStep step = ApplyStep::TargetRead;
        const int64_t result = c.slot ? controller.ApplyCustomSettings(1, target, &step)
                                      : controller.ApplyRegisteredProfile(folder, label, target, &step);
        EXPECT_EQ(result != 0, c.step != ApplyStep::None) << std::hex << result;
        EXPECT_EQ(step, c.step) << std::hex << result;
        EXPECT_EQ(step == ApplyStep::TargetWrite && IsWriteFailure(result), c.isWrite) << std::hex << result;
        // The library's commands report to their caller alone.
        EXPECT_EQ(notifications.Count(NOTIFY_ATTACHED_PROFILE_ERROR), told);
        EXPECT_EQ(RecordOf(target).attachedProfile, c.step == ApplyStep::None ? 1 : 0);
    }
}

// A change whose profile cannot be written (the disk full for a moment) stays pending while its file
// is current: told once per change, tried again by every road through changeImage, and stored by the
// first one after the place is free. Left while the place is still blocked, it goes: the next file
// keeps its own profile and its own settings.
TEST_F(MainControllerRoadTest, ARefusedChangeIsKeptForItsFileAndToldOncePerChange) {
    Connect();
    struct Case {
        const char* name;
        // The road that tries again, the shown file current.
        std::function<int64_t(const std::string& shown, const std::string& other)> retry;
    };
    bool changed = false;
    const Case cases[] = {
        {"the next preview",
         [&](const std::string& shown, const std::string&) {
             return controller.PreviewImage(shown, 0, 0, &changed, false);
         }},
        {"the next send",
         [&](const std::string& shown, const std::string&) { return controller.PreSendImage(shown); }},
        {"a conversion's send of another file",
         [&](const std::string&, const std::string& other) { return controller.SendImagePreConv(other); }},
        {"leaving the file",
         [&](const std::string&, const std::string& other) {
             return controller.LoadAttachedProfile(other, false);
         }},
    };
    // Four values of the camera's, none the shots' own.
    std::vector<int64_t> values;
    {
        const std::string probe = AddRaw("P1000039.ORW");
        ASSERT_EQ(controller.UpdateFileInfo(), 0);
        ASSERT_EQ(controller.PreSendImage(probe), 0);
        values = OtherSharpnesses();
        ASSERT_GE(values.size(), 4u);
    }
    const int64_t othersOwn = values[0], refused = values[1], stored = values[2], dropped = values[3];
    int number = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownAndOther files;
        ASSERT_NO_FATAL_FAILURE(AddShownAndOther(number, othersOwn, files));
        const std::string &name = files.name, &otherName = files.otherName, &shown = files.shown,
                          &other = files.other;
        const std::string otherProfile = rcnvtest::ReadText(ProfileOf(otherName));
        ASSERT_EQ(controller.PreSendImage(shown), 0);
        ASSERT_TRUE(fs::create_directory(ProfileOf(name)));
        const size_t told = notifications.Count(NOTIFY_ATTACHED_PROFILE_ERROR);

        // Refused at the next send and told; every further try is silent.
        ASSERT_EQ(controller.SetSharpness(refused), 0);
        ASSERT_EQ(controller.PreSendImage(shown), 0);
        EXPECT_EQ(notifications.Count(NOTIFY_ATTACHED_PROFILE_ERROR), told + 1);
        EXPECT_TRUE(controller.IsSettingsChanged());
        ASSERT_EQ(controller.PreviewImage(shown, 0, 0, &changed, false), 0);
        EXPECT_NE(controller.changeImage(), 0);
        EXPECT_EQ(notifications.Count(NOTIFY_ATTACHED_PROFILE_ERROR), told + 1);
        EXPECT_TRUE(controller.IsSettingsChanged());
        // A new edit is a new change, told again when it is refused.
        ASSERT_EQ(controller.SetSharpness(stored), 0);
        ASSERT_EQ(controller.PreSendImage(shown), 0);
        EXPECT_EQ(notifications.Count(NOTIFY_ATTACHED_PROFILE_ERROR), told + 2);
        EXPECT_EQ(RecordOf(shown).attachedProfile, 0);

        // The place is free again: the road stores the last edit in the shown file's profile.
        fs::remove(ProfileOf(name));
        EXPECT_EQ(c.retry(shown, other), 0);
        EXPECT_TRUE(fs::is_regular_file(ProfileOf(name)));
        EXPECT_EQ(RecordOf(shown).attachedProfile, 1);
        EXPECT_EQ(notifications.Count(NOTIFY_ATTACHED_PROFILE_ERROR), told + 2);
        EXPECT_EQ(rcnvtest::ReadText(ProfileOf(otherName)), otherProfile);
        ASSERT_EQ(controller.PreSendImage(other), 0);
        ASSERT_EQ(controller.PreSendImage(shown), 0);
        int64_t sharpness = 0;
        ASSERT_EQ(controller.GetSharpness(sharpness), 0);
        EXPECT_EQ(sharpness, stored);

        // Refused again and the file left with the place still blocked: the change goes with it.
        fs::remove(ProfileOf(name));
        ASSERT_TRUE(fs::create_directory(ProfileOf(name)));
        ASSERT_EQ(controller.SetSharpness(dropped), 0);
        ASSERT_EQ(controller.PreSendImage(shown), 0);
        EXPECT_EQ(notifications.Count(NOTIFY_ATTACHED_PROFILE_ERROR), told + 3);
        EXPECT_EQ(controller.LoadAttachedProfile(other, false), 0);
        EXPECT_EQ(notifications.Count(NOTIFY_ATTACHED_PROFILE_ERROR), told + 3);
        EXPECT_FALSE(controller.IsSettingsChanged());
        ASSERT_EQ(controller.PreSendImage(other), 0);
        ASSERT_EQ(controller.GetSharpness(sharpness), 0);
        EXPECT_EQ(sharpness, othersOwn);
        EXPECT_EQ(controller.changeImage(), 0);
        EXPECT_EQ(rcnvtest::ReadText(ProfileOf(otherName)), otherProfile);
        fs::remove(ProfileOf(name));
    }
}

// Every road that meets a change refused for the shown file (its profile's place blocked, the
// refusal told once): afterwards the file's profile holds the change or what it held before (here
// nothing), never settings the change was not made with; no other file's profile changes; and the
// user is told once for each thing that went.
TEST_F(MainControllerRoadTest, EveryRoadLeavesARefusedChangeInItsFileOrNowhere) {
    Connect();
    // A hook into the controller's notifications, to edit while a write is being tried.
    struct Hooked {
        Notifications* to = nullptr;
        std::function<void(NotifyCode)> hook;
        // The files whose refused change was dropped as another file was taken.
        std::vector<std::string> dropped;
        static void Callback(NotifyCode code, void* user, intptr_t arg1, intptr_t arg2, intptr_t arg3) {
            auto* self = static_cast<Hooked*>(user);
            self->to->Add(code, arg1, arg2, arg3);
            if (code == NOTIFY_REFUSED_CHANGE_DROPPED)
                self->dropped.push_back(*reinterpret_cast<const std::string*>(arg1));
            if (std::function<void(NotifyCode)> hook = std::exchange(self->hook, nullptr))
                hook(code);
        }
    } hooked{&notifications, nullptr, {}};
    controller.SetCallback(&Hooked::Callback, &hooked);

    std::vector<int64_t> values;
    int64_t own = 0;
    {
        const std::string probe = AddRaw("P1000069.ORW");
        ASSERT_EQ(controller.UpdateFileInfo(), 0);
        ASSERT_EQ(controller.PreSendImage(probe), 0);
        ASSERT_EQ(controller.GetSharpness(own), 0);
        std::vector<int64_t> caps;
        ASSERT_EQ(controller.CapSharpness(caps), 0);
        for (int64_t value : caps)
            if (value != own)
                values.push_back(value);
        ASSERT_GE(values.size(), 3u);
    }
    const int64_t othersOwn = values[0], refused = values[1], newer = values[2];
    bool changed = false;
    TempDir output;
    // A conversion as the window runs it: the batch's files sent and converted in turn, each output
    // shown (and so made current).
    // The sharpness each file is converted with.
    auto convert = [&](const std::vector<std::string>& batch) {
        std::map<std::string, int64_t> used;
        controller.StorePendingChangeBeforeConversion(batch);
        for (const std::string& fileID : batch) {
            EXPECT_EQ(controller.SendImagePreConv(fileID), 0);
            EXPECT_EQ(controller.GetSharpness(used[fileID]), 0);
            std::string written;
            EXPECT_EQ(controller.ConvertImage(fileID, output.path.string(), &written), 0);
            EXPECT_EQ(controller.LoadImage(written, 0, &changed, 0), 0);
        }
        return used;
    };
    auto reconnect = [&](long closeFailure) {
        const size_t disconnected = notifications.Count(NOTIFY_CAMERA_DISCONNECTED);
        ASSERT_EQ(camera->SetFailure("CAMKIT_Close", closeFailure), 0);
        ASSERT_EQ(camera->PlugCamera(0), 0);
        ASSERT_TRUE(notifications.WaitFor(NOTIFY_CAMERA_DISCONNECTED, disconnected + 1));
        ASSERT_EQ(camera->SetFailure("CAMKIT_Close", 0), 0);
    };
    auto plugBack = [&]() {
        const size_t connected = notifications.Count(NOTIFY_CAMERA_CONNECTED);
        ASSERT_EQ(camera->PlugCamera(1), 0);
        ASSERT_TRUE(notifications.WaitFor(NOTIFY_CAMERA_CONNECTED, connected + 1));
        // The window's follow-up of a connection stores the current image's change first.
        controller.changeImage();
    };
    enum Holds { kBefore, kRefused, kNewer };
    struct Case {
        const char* name;
        // The place is free again before the road runs.
        bool freedFirst;
        std::function<void(const std::string& shown, const std::string& other, const std::string& name)> road;
        Holds holds;
        // The notices given, the first refusal's included.
        size_t told;
        // Whether the road took another file while the change was refused and dropped it: the window
        // then looks for a pane that still shows the change.
        bool droppedForAnother;
    };
    const Case cases[] = {
        {"a step along the strip", false,
         [&](const std::string&, const std::string& other, const std::string&) {
             EXPECT_EQ(controller.LoadAttachedProfile(other, false), 0);
             EXPECT_EQ(controller.LoadImage(other, 0, &changed, 0), 0);
             EXPECT_EQ(controller.PreSendImage(other), 0);
         },
         kBefore, 1, true},
        {"a folder change", false,
         [&](const std::string&, const std::string&, const std::string&) {
             controller.changeImage();
             EXPECT_EQ(controller.ClearRAWSettings(), 0);
             controller.SetSentFileID("");
         },
         kBefore, 1, false},
        {"an empty selection, the place free", true,
         [&](const std::string&, const std::string&, const std::string&) {
             EXPECT_EQ(controller.changeImage(), 0);
             EXPECT_EQ(controller.ClearRAWSettings(), 0);
             controller.SetSentFileID("");
         },
         kRefused, 1, false},
        {"the shown file deleted", false,
         [&](const std::string& shown, const std::string&, const std::string& name) {
             fs::rename(images.path / name, output.path / name);
             controller.GetFileController()->RemoveFileInfo(shown);
             EXPECT_EQ(controller.changeImage(), MC_ERR_NOT_REGISTERED);
             EXPECT_EQ(controller.ClearRAWSettings(), 0);
             controller.SetSentFileID("");
             fs::rename(output.path / name, images.path / name);
         },
         kBefore, 1, false},
        {"a rating that renames the file", true,
         [&](const std::string& shown, const std::string& other, const std::string& name) {
             ASSERT_EQ(controller.SetRating((images.path / name).string(), 0, 0, 3), 0);
             const std::string renewed = Register(name);
             controller.ChangeFileID(shown, renewed);
             EXPECT_EQ(controller.LoadAttachedProfile(other, false), 0);
         },
         kRefused, 1, false},
        // The output is made with what the file's profile holds afterwards, wherever the file stands.
        {"a conversion of the file first in the batch, the place free", true,
         [&](const std::string& shown, const std::string& other, const std::string&) {
             EXPECT_EQ(convert({shown, other})[shown], refused);
         },
         kRefused, 1, false},
        {"a conversion of the file first in the batch, still refused", false,
         [&](const std::string& shown, const std::string& other, const std::string&) {
             EXPECT_EQ(convert({shown, other})[shown], own);
         },
         kBefore, 2, false},
        {"a conversion of the file second in the batch, still refused", false,
         [&](const std::string& shown, const std::string& other, const std::string&) {
             EXPECT_EQ(convert({other, shown})[shown], own);
         },
         kBefore, 2, false},
        {"a conversion of another file", false,
         [&](const std::string&, const std::string& other, const std::string&) {
             EXPECT_EQ(convert({other})[other], othersOwn);
         },
         kBefore, 1, true},
        {"the camera closed and opened again, the place freed meanwhile", false,
         [&](const std::string&, const std::string&, const std::string& name) {
             reconnect(0);
             fs::remove(ProfileOf(name));
             plugBack();
         },
         kBefore, 1, false},
        {"the camera closed with a failing close and opened again, the place freed meanwhile", false,
         [&](const std::string&, const std::string&, const std::string& name) {
             reconnect(0x2002);
             fs::remove(ProfileOf(name));
             plugBack();
         },
         kBefore, 1, false},
        {"another pane chosen and its file developed", false,
         [&](const std::string&, const std::string& other, const std::string&) {
             EXPECT_EQ(controller.PreviewImage(other, 1, 0, &changed, false), 0);
         },
         kBefore, 1, true},
        {"the file sent again by force", false,
         [&](const std::string& shown, const std::string&, const std::string&) {
             EXPECT_EQ(controller.PreviewImage(shown, 0, 0, &changed, true), 0);
             // Shown with its own settings again.
             EXPECT_FALSE(controller.IsSettingsChanged());
             int64_t sharpness = 0;
             EXPECT_EQ(controller.GetSharpness(sharpness), 0);
             EXPECT_EQ(sharpness, own);
         },
         kBefore, 2, false},
        {"a new edit while a retry fails", false,
         [&](const std::string&, const std::string&, const std::string&) {
             hooked.hook = [&](NotifyCode) { EXPECT_EQ(controller.SetSharpness(newer), 0); };
             EXPECT_NE(controller.changeImage(), 0);
             EXPECT_EQ(hooked.hook, nullptr);
             EXPECT_TRUE(controller.IsSettingsChanged());
             // The newer edit is a change of its own, refused and told.
             EXPECT_NE(controller.changeImage(), 0);
         },
         kNewer, 2, false},
        {"a camera slot that could not be applied", false,
         [&](const std::string& shown, const std::string&, const std::string&) {
             ASSERT_EQ(controller.EnumCustomSettings(), 0);
             EXPECT_NE(controller.LoadCustomSettings(1, shown), 0);
             // Nothing pending; the settings are the file's own again.
             EXPECT_FALSE(controller.IsSettingsChanged());
             EXPECT_TRUE(controller.IsAtShootingCond());
             int64_t sharpness = 0;
             EXPECT_EQ(controller.GetSharpness(sharpness), 0);
             EXPECT_EQ(sharpness, own);
         },
         kBefore, 2, false},
        {"Copy Settings whose store is refused", false,
         [&](const std::string& shown, const std::string&, const std::string&) {
             bool storeFailed = false;
             EXPECT_NE(controller.CopyAttachedProfile(shown, &storeFailed), 0);
             EXPECT_TRUE(storeFailed);
             EXPECT_TRUE(controller.IsSettingsChanged());
         },
         kRefused, 1, false},
    };
    auto profiles = [&](const std::string& except) {
        std::map<std::string, std::string> texts;
        for (const auto& entry : fs::directory_iterator(images.path))
            if (entry.path().extension() == ".VQ2" && entry.path().filename() != except &&
                entry.is_regular_file())
                texts[entry.path().filename().string()] = rcnvtest::ReadText(entry.path());
        return texts;
    };
    int number = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownAndOther files;
        ASSERT_NO_FATAL_FAILURE(AddShownAndOther(number, othersOwn, files));
        const std::string &name = files.name, &shown = files.shown, &other = files.other;
        ASSERT_EQ(controller.LoadAttachedProfile(shown, false), 0);
        ASSERT_EQ(controller.LoadImage(shown, 0, &changed, 0), 0);
        ASSERT_EQ(controller.PreSendImage(shown), 0);
        ASSERT_TRUE(fs::create_directory(ProfileOf(name)));
        notifications.Clear();
        hooked.dropped.clear();
        ASSERT_EQ(controller.SetSharpness(refused), 0);
        ASSERT_EQ(controller.PreSendImage(shown), 0);
        ASSERT_EQ(notifications.Count(NOTIFY_ATTACHED_PROFILE_ERROR), 1u);
        const std::map<std::string, std::string> othersBefore = profiles(ProfileOf(name).filename().string());
        if (c.freedFirst)
            fs::remove(ProfileOf(name));

        c.road(shown, other, name);
        EXPECT_EQ(hooked.dropped,
                  c.droppedForAnother ? std::vector<std::string>{shown} : std::vector<std::string>{});

        // Whatever is still pending meets a free place and the file left.
        if (fs::is_directory(ProfileOf(name)))
            fs::remove(ProfileOf(name));
        controller.changeImage();
        EXPECT_EQ(controller.LoadAttachedProfile(other, false), 0);
        EXPECT_EQ(controller.PreSendImage(other), 0);
        controller.changeImage();
        EXPECT_EQ(notifications.Count(NOTIFY_ATTACHED_PROFILE_ERROR), c.told);
        EXPECT_EQ(profiles(ProfileOf(name).filename().string()), othersBefore);
        if (c.holds == kBefore) {
            EXPECT_FALSE(fs::exists(ProfileOf(name)));
        } else if (fs::is_regular_file(ProfileOf(name))) {
            EXPECT_EQ(controller.PreSendImage(Register(name)), 0);
            int64_t sharpness = 0;
            EXPECT_EQ(controller.GetSharpness(sharpness), 0);
            EXPECT_EQ(sharpness, c.holds == kNewer ? newer : refused);
        } else {
            ADD_FAILURE() << "the change was not written";
        }
        fs::remove_all(ProfileOf(name));
        ASSERT_EQ(controller.PreSendImage(other), 0);
    }
}

TEST_F(MainControllerRoadTest, RatingTheEditedFileKeepsTheEdit) {
    Connect();
    const std::string first = AddRaw("P1000009.ORW");
    const std::string second = AddRaw("P1000010.ORW");
    ASSERT_EQ(controller.UpdateFileInfo(), 0);
    ASSERT_EQ(controller.PreSendImage(first), 0);
    ASSERT_EQ(controller.SetSharpness(1), 0);
    const std::string path = (images.path / "P1000009.ORW").string();
    ASSERT_EQ(controller.SetRating(path, 0, 0, 3), 0);
    // The folder observer re-registers the changed file; the main window moves its ID.
    const std::string renewed = Register("P1000009.ORW");
    ASSERT_NE(renewed, first);
    controller.ChangeFileID(first, renewed);
    EXPECT_EQ(controller.GetSentFileID(), renewed);
    ASSERT_EQ(controller.LoadAttachedProfile(second, false), 0);
    EXPECT_TRUE(fs::exists(ProfileOf("P1000009.ORW")));
}

// A refused change follows its file to the new ID that a rating gives it, and is written there.
TEST_F(MainControllerRoadTest, ARefusedChangeFollowsItsFileToANewID) {
    Connect();
    const std::string first = AddRaw("P1000060.ORW");
    const std::string second = AddRaw("P1000061.ORW");
    ASSERT_EQ(controller.UpdateFileInfo(), 0);
    ASSERT_EQ(controller.PreSendImage(first), 0);
    ASSERT_TRUE(fs::create_directory(ProfileOf("P1000060.ORW")));
    ASSERT_EQ(controller.SetSharpness(1), 0);
    ASSERT_EQ(controller.PreSendImage(first), 0);
    ASSERT_EQ(notifications.Count(NOTIFY_ATTACHED_PROFILE_ERROR), 1u);
    fs::remove(ProfileOf("P1000060.ORW"));
    ASSERT_EQ(controller.SetRating((images.path / "P1000060.ORW").string(), 0, 0, 3), 0);
    const std::string renewed = Register("P1000060.ORW");
    ASSERT_NE(renewed, first);
    controller.ChangeFileID(first, renewed);
    ASSERT_EQ(controller.LoadAttachedProfile(second, false), 0);
    EXPECT_TRUE(fs::is_regular_file(ProfileOf("P1000060.ORW")));
    EXPECT_EQ(notifications.Count(NOTIFY_ATTACHED_PROFILE_ERROR), 1u);
}

// Ratings that give files new IDs, each followed as the main window follows a written file, while
// another thread builds the display lists and reads the records, and the preview executor's thread
// writes edits of the shown file: no record's ID changes under its readers, the current image
// follows its file, and every edit is stored in the file's own profile.
TEST_F(MainControllerRoadTest, RatingRenamesWhileListsAreBuiltAndEditsAreWritten) {
    Connect();
    const std::vector<std::string> names = {"P1000090.ORW", "P1000091.ORW", "P1000092.ORW"};
    std::vector<std::string> ids;
    for (const std::string& name : names)
        ids.push_back(AddRaw(name));
    ASSERT_EQ(controller.UpdateFileInfo(), 0);
    ASSERT_EQ(controller.PreSendImage(ids[0]), 0);
    // Values of the camera's, none the shot's own: three for the edits, one for the last.
    const std::vector<int64_t> values = OtherSharpnesses();
    ASSERT_GE(values.size(), 4u);
    FileController& registry = *controller.GetFileController();
    const std::string folder = images.path.string();
    std::atomic<bool> renaming{true};
    std::thread lists([&] {
        while (renaming.load()) {
            std::vector<std::string> listed;
            registry.SearchFileInfo(SortOrder.load(), 0x8003, [&](PLRFileInfo& info) {
                listed.push_back(info.m_fileID);
                (void)info.getFilePath();
            });
            for (const std::string& id : listed)
                if (PLRFileInfo* info = registry.GetFileInfo(id)) {
                    const std::string copied = info->m_fileID;
                    EXPECT_FALSE(copied.empty());
                    info->Release();
                }
            if (PLRFileInfoArray* array = registry.SearchFileInfo(SortOrder.load(), 3)) {
                for (int i = 0; i < array->count(); ++i)
                    (void)std::string(array->getAt(i)->m_fileID);
                array->Release();
            }
            controller.ClearAllRejectedFlags();
        }
    });
    std::atomic<int> written{0};
    std::thread preview([&] {
        for (size_t edit = 0; renaming.load(); ++edit) {
            EXPECT_EQ(controller.SetSharpness(values[edit % 3]), 0);
            if (controller.changeImage() == 0 && !controller.IsSettingsChanged())
                ++written;
        }
    });
    // Each write lands on a second of its own, so the file's ID changes every time.
    const auto base = fs::last_write_time(images.path / names[0]);
    for (int round = 0; round < 12; ++round)
        for (size_t i = 0; i < names.size(); ++i) {
            const fs::path path = images.path / names[i];
            ASSERT_EQ(controller.SetRating(path.string(), 0, 0, round % 5 + 1), 0);
            fs::last_write_time(path, base + std::chrono::seconds(round * 3 + static_cast<int>(i) + 1));
            const std::string renewed = MakeFileID(folder, names[i]);
            ASSERT_NE(renewed, ids[i]);
            EXPECT_EQ(controller.ChangeFileID(ids[i], renewed), 0);
            ids[i] = renewed;
        }
    // At least one edit stored while the files were renamed.
    for (int wait = 0; wait < 1000 && written.load() == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    renaming.store(false);
    lists.join();
    preview.join();
    EXPECT_GT(written.load(), 0);

    // One record per file, under its last ID, also when an edit's re-inspection took the file's ID
    // while a rating was being written; the shown file is still the current image.
    std::vector<std::string> registered;
    registry.SearchFileInfo(SortOrder.load(), 3,
                            [&](PLRFileInfo& info) { registered.push_back(info.m_fileID); });
    std::sort(registered.begin(), registered.end());
    std::vector<std::string> expected = ids;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(registered, expected);
    EXPECT_EQ(controller.GetSentFileID(), ids[0]);
    // A last edit is stored in the shown file's profile when it is left.
    ASSERT_EQ(controller.SetSharpness(values[3]), 0);
    ASSERT_EQ(controller.LoadAttachedProfile(ids[1], false), 0);
    EXPECT_FALSE(controller.IsSettingsChanged());
    EXPECT_EQ(RecordOf(ids[0]).attachedProfile, 1);
    ASSERT_EQ(controller.PreSendImage(ids[1]), 0);
    ASSERT_EQ(controller.PreSendImage(ids[0]), 0);
    int64_t sharpness = 0;
    ASSERT_EQ(controller.GetSharpness(sharpness), 0);
    EXPECT_EQ(sharpness, values[3]);
}

TEST_F(MainControllerRoadTest, ConversionWritesRegistersAndLogs) {
    Connect();
    const std::string raw = AddRaw("P1000011.ORW");
    ASSERT_EQ(controller.SendImagePreConv(raw), 0);
    TempDir output;
    std::string written;
    ASSERT_EQ(controller.ConvertImage(raw, output.path.string(), &written), 0);
    ASSERT_FALSE(written.empty());
    std::string name;
    for (const auto& entry : fs::directory_iterator(output.path))
        if (entry.path().extension() == ".JPG" || entry.path().extension() == ".jpg")
            name = entry.path().filename().string();
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(written, MakeFileID(output.path.string(), name));
    EXPECT_TRUE(fs::exists(output.path / (fs::path(name).stem().string() + ".VQ3")));
    EXPECT_TRUE(AnyContains(OperationLog(), "CONVERSION_IMAGE", "OK"));
    EXPECT_TRUE(AnyContains(OperationLog(), "CONVERSION_IMAGE", name));

    // An injected conversion failure logs NG and registers nothing.
    ASSERT_EQ(camera->SetFailure("CAMKIT_ConvertRAWImage", 0x2002), 0);
    std::string failed;
    EXPECT_NE(controller.ConvertImage(raw, output.path.string(), &failed), 0);
    EXPECT_TRUE(failed.empty());
    EXPECT_TRUE(AnyContains(OperationLog(), "CONVERSION_IMAGE", "NG"));
}

} // namespace

} // namespace maincontrollerroad_test
