// The copy-to-camera dialog over the main controller, the real conversion library and the
// simulated camera: the slot rows of a camera with four slots, and a copy into a slot whose new
// name the camera lists afterwards.
#include <gtest/gtest.h>

// Before any Qt header: the core's headers use names that Qt defines as macros.
#include "MainControllerTestSupport.h"

#include "Common/Localizer.h"
#include "Dialogs/ProfileNameCore.h"
#include "FakeDialogService.h"
#include "UiTestApp.h"
#include "Views/CameraProfile/CopyProfileCore.h"
#include "Views/CameraProfile/CopyProfileWindowController.h"

namespace CopyProfileWindowCamera_test {

using namespace maincontrollertest;

namespace {

class PeloriaCopyProfileCameraTest : public ControllerTest {
protected:
    void SetUp() override {
        uitest::App();
        Localizer::Install();
        ControllerTest::SetUp();
    }
    // A camera with four readable slots, listed, and an edited RAW file with its attached profile.
    void Ready(std::map<std::string, std::string> keys = {}) {
        keys.emplace("LastReadableSlot", "4");
        Connect(rcnvtest::Px10Camera(std::move(keys)));
        ASSERT_EQ(controller.EnumCustomSettings(), 0);
        fileID = AddRaw("P4000001.ORW");
        ASSERT_EQ(controller.UpdateFileInfo(), 0);
        ASSERT_EQ(controller.PreSendImage(fileID), 0);
        ASSERT_EQ(controller.AttachProfile(fileID), 0);
    }

    MainControllerCopyProfileCore core{controller};
    uitest::FakeDialogService dialogs;
    std::string fileID;
};

TEST_F(PeloriaCopyProfileCameraTest, CopyIntoSlotThreeNamesIt) {
    Ready();
    PreferenceConfig& config = *controller.GetPreferenceController()->m_preferenceConfig;
    config.SelectedCustomSetting = 6;
    CopyProfileWindowController dialog(core, dialogs);
    dialog.currentFileID = fileID;
    dialog.initializeController();
    EXPECT_EQ(dialog.lSelectedCustomSetting(), 1);
    EXPECT_EQ(dialog.heightReduction(), 63);
    EXPECT_TRUE(dialog.rows()[3].visible);
    EXPECT_FALSE(dialog.rows()[4].visible);

    dialog.didSelectCopyTo(true, true);
    dialog.didSelectCustomSetting(3);
    dialogs.answers.push_back({DialogResultOK, {{"customName", "Studio"}}});
    dialog.didPushCopy(1);
    EXPECT_EQ(dialogs.queryResults, (std::vector<int64_t>{0}));
    EXPECT_EQ(dialog.resultBtnTag(), 1);
    EXPECT_EQ(dialog.iSettingResult(), 0);
    // Only the slot-name dialog ran: no outcome alert.
    ASSERT_EQ(dialogs.ran.size(), 1u);

    ASSERT_EQ(controller.EnumCustomSettings(), 0);
    EXPECT_EQ(MainControllerProfileNameCore(controller).CustomSettingName(3), "Studio");
    EXPECT_EQ(config.SelectedCustomSetting.load(), 3);
}

// A slot write that the camera answers with a changed value warns but counts; a failing write
// shows the error and leaves the choices as they were.
TEST_F(PeloriaCopyProfileCameraTest, OutcomeAlertsOfTheSlotWrite) {
    std::string statuses;
    for (int field = 0; field < 23; ++field)
        statuses += std::string(field == 0 ? "" : ", ") + (field == 4 ? "62" : "0");
    Ready({{"Slot2WriteStatus", statuses}});
    PreferenceConfig& config = *controller.GetPreferenceController()->m_preferenceConfig;
    config.SelectedCustomSetting = 1;

    CopyProfileWindowController warned(core, dialogs);
    warned.currentFileID = fileID;
    warned.initializeController();
    warned.didSelectCopyTo(false, true);
    warned.didSelectCustomSetting(2);
    dialogs.answers.push_back({DialogResultOK, {{"customName", "Warm"}}});
    warned.didPushCopy(1);
    ASSERT_EQ(dialogs.ran.size(), 2u);
    EXPECT_EQ(dialogs.ran[1].windowTitleKey, "WARN_TITLE_MSG");
    EXPECT_EQ(warned.iSettingResult(), 1);
    EXPECT_EQ(config.SelectedCustomSetting.load(), 2);

    ASSERT_EQ(camera->SetFailure("CAMKIT_SetCustomSettingParameter", 0x1006), 0);
    dialogs.ran.clear();
    CopyProfileWindowController failed(core, dialogs);
    failed.currentFileID = fileID;
    failed.initializeController();
    failed.didSelectCopyTo(true, false);
    failed.didSelectCustomSetting(4);
    failed.didPushCopy(1);
    ASSERT_EQ(dialogs.ran.size(), 1u);
    EXPECT_EQ(dialogs.ran[0].windowTitleKey, "ERROR_TITLE_MSG");
    EXPECT_EQ(failed.iSettingResult(), -1);
    EXPECT_EQ(config.SelectedCustomSetting.load(), 2);
}

} // namespace

} // namespace CopyProfileWindowCamera_test
