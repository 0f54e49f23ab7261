// The profile pane over the main controller, the real conversion library and the simulated
// camera: the listed profiles, save, rename and delete, and the save failure.
#include <gtest/gtest.h>

#include <filesystem>

// Before any Qt header: the core's headers use names that Qt defines as macros.
#include "MainControllerTestSupport.h"

#include "Common/Localizer.h"
#include "Controller/ProcessingStatus.h"
#include "FakeDialogService.h"
#include "ManualDispatcher.h"
#include "RawSettingFakes.h"
#include "UiTestApp.h"
#include "Unwritable.h"
#include "Views/RawSettingPain/RawProfileCore.h"
#include "Views/RawSettingPain/RawProfileView.h"

namespace RawProfileViewCamera_test {

using namespace maincontrollertest;
using Strings = std::vector<std::string>;

namespace {

class CodeDelegate : public RawProfileDelegate {
public:
    std::vector<int64_t> codes;
    void delegateRawProfileRCNVError(RawProfileView*, int64_t errcode) override { codes.push_back(errcode); }
};

class PeloriaRawProfileCameraTest : public ControllerTest {
protected:
    void SetUp() override {
        uitest::App();
        Localizer::Install();
        ControllerTest::SetUp();
        status.storeProcessingStatus(ProcessingStatusIdle);
        view.setDelegate(&delegate);
        view.setDialogs(&dialogs, [] {});
    }
    // The camera connected, a RAW file it develops sent to it and edited, and the pane over a
    // profile folder of the test's own.
    void Ready() {
        Connect();
        fileID = AddRaw("P4000001.ORW");
        ASSERT_EQ(controller.UpdateFileInfo(), 0);
        ASSERT_EQ(controller.PreSendImage(fileID), 0);
        view.initializeProperty();
        view.setSaveProfilePath(profiles.path.string());
        view.setCurrentFileID(fileID);
        Refresh();
    }
    void Refresh() {
        view.reloadData();
        dispatcher.RunAll();
    }
    static DialogAnswer Accept(std::map<std::string, std::string> values = {}) {
        return {DialogResultOK, std::move(values)};
    }
    // Saves under the proposed name; the proposal.
    std::string SaveProposed() {
        dialogs.ran.clear();
        dialogs.answers.push_back(Accept());
        // The fake answers the name the dialog was given.
        dialogs.answers.back().values["profileName"] =
            controller.MakeUniqueProfileName(profiles.path.string(), "Profile-", 1);
        view.onPushSaveCustomProfile();
        dispatcher.RunAll();
        return dialogs.ran.empty() ? std::string() : dialogs.ran[0].values.at("profileName");
    }
    void SaveAs(const std::string& name) {
        dialogs.answers.push_back(Accept({{"profileName", name}}));
        view.onPushSaveCustomProfile();
        dispatcher.RunAll();
    }
    int RowOf(const std::string& name) {
        const Strings& names = view.rawProfileValueInfo();
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return static_cast<int>(i);
        return -1;
    }

    MainControllerRawProfileCore core{controller};
    testsupport::ManualDispatcher dispatcher;
    ProcessingStatus status;
    uitest::FakeDialogService dialogs;
    CodeDelegate delegate;
    TempDir profiles;
    std::string fileID;
    RawProfileView view{core, dispatcher, status};
};

TEST_F(PeloriaRawProfileCameraTest, SaveListsSortedAndProposesTheFirstFreeName) {
    Ready();
    // A supported RAW file without an attached profile shows the shooting conditions.
    EXPECT_EQ(view.selectProfileValue(), RawProfileView::kSelectShootingCondition);
    EXPECT_FALSE(view.checkMarksWhite());
    SaveAs("Profile-1");
    SaveAs("profile-2");
    SaveAs("b");
    EXPECT_EQ(SaveProposed(), "Profile-3");
    EXPECT_EQ(view.rawProfileValueInfo(), (Strings{"b", "Profile-1", "profile-2", "Profile-3"}));
    EXPECT_TRUE(delegate.codes.empty());
}

TEST_F(PeloriaRawProfileCameraTest, RenameKeepsTheCheckAndDeleteMovesIt) {
    Ready();
    SaveAs("alpha");
    SaveAs("beta");
    SaveAs("delta");

    // No attached profile: deleting moves the check to the shooting conditions.
    view.setSelectProfileValue(RowOf("delta"));
    view.menuForEvent(-1, RowOf("delta"));
    dialogs.answers.push_back(Accept());
    view.onSelectDeleteUserProfile();
    dispatcher.RunAll();
    EXPECT_EQ(view.rawProfileValueInfo(), (Strings{"alpha", "beta"}));
    EXPECT_EQ(view.selectProfileValue(), RawProfileView::kSelectShootingCondition);

    // With "alpha" attached to the file its check follows the rename.
    ASSERT_EQ(controller.ApplyRegisteredProfile(profiles.path.string(), "alpha", fileID), 0);
    ASSERT_EQ(RecordOf(fileID).attachedProfile, 1);
    view.setSelectProfileValue(RowOf("alpha"));
    view.menuForEvent(-1, RowOf("alpha"));
    dialogs.answers.push_back(Accept({{"profileName", "zeta"}}));
    view.onSelectRenameUserProfile();
    dispatcher.RunAll();
    EXPECT_EQ(view.rawProfileValueInfo(), (Strings{"beta", "zeta"}));
    EXPECT_EQ(view.selectProfileValue(), RowOf("zeta"));
    EXPECT_EQ(view.userProfileCheck(RowOf("zeta")), ProfileCheckMark::Check);

    // An attached profile: deleting moves the check to custom.
    view.menuForEvent(-1, RowOf("zeta"));
    dialogs.answers.push_back(Accept());
    view.onSelectDeleteUserProfile();
    dispatcher.RunAll();
    EXPECT_EQ(view.rawProfileValueInfo(), Strings{"beta"});
    EXPECT_EQ(view.selectProfileValue(), RawProfileView::kSelectCustom);
    EXPECT_TRUE(delegate.codes.empty());

    // Renaming a profile that is gone reaches the delegate with the library's code.
    view.menuForEvent(-1, 0);
    ASSERT_EQ(controller.DeleteRegisteredProfile(profiles.path.string(), "beta"), 0);
    dialogs.answers.push_back(Accept({{"profileName", "gamma"}}));
    view.onSelectRenameUserProfile();
    ASSERT_EQ(delegate.codes.size(), 1U);
    EXPECT_NE(delegate.codes[0], 0);
}

TEST_F(PeloriaRawProfileCameraTest, ApplyingAUserProfileAttachesItWithOneUndoStep) {
    Ready();
    rawsettingtest::InlineExecutor executor;
    view.setExecutor(&executor);
    SaveAs("first");
    SaveAs("second");
    int64_t maxNum = 0, before = 0, after = 0;
    ASSERT_EQ(controller.GetHistoryNum(maxNum, before), 0);
    ASSERT_TRUE(view.tableViewSelectionDidChange(ProfileTable::User, RowOf("second")));
    EXPECT_EQ(status.getProcessingStatus(), ProcessingStatusProfileJob);
    dispatcher.RunAll();
    ASSERT_EQ(controller.GetHistoryNum(maxNum, after), 0);
    EXPECT_EQ(after, before + 1);
    EXPECT_EQ(RecordOf(fileID).attachedProfile, 1);
    EXPECT_EQ(view.selectProfileValue(), RowOf("second"));
    EXPECT_EQ(view.userProfileCheck(RowOf("second")), ProfileCheckMark::Check);
}

// A profile folder that is a plain file is no folder there: the refusal says so.
TEST_F(PeloriaRawProfileCameraTest, UnwritableProfileFolderGivesTheFolderGoneAlert) {
    Ready();
    const std::filesystem::path plain = profiles.path / "plain";
    rcnvtest::WriteText(plain, "x");
    view.setSaveProfilePath(plain.string());
    dialogs.answers.push_back(Accept({{"profileName", "Profile-1"}}));
    dialogs.answers.push_back(Accept());
    view.onPushSaveCustomProfile();
    ASSERT_EQ(dialogs.ran.size(), 2U);
    EXPECT_EQ(dialogs.ran[1].messageKey, "ERROR_ALERT_MESSAGE_ERROR_WRITE_FOLDER_GONE_MSG");
    EXPECT_EQ(dialogs.ran[1].texts, std::vector<std::string>{"Profile-1"});
    EXPECT_EQ(dialogs.ran[1].values.at("hideCancel"), "1");
    EXPECT_TRUE(delegate.codes.empty());
}

// A profile folder that refuses writes, and a name too long for any folder: the alert names the
// profile and says why, and nothing is saved.
TEST_F(PeloriaRawProfileCameraTest, ARefusedSaveNamesTheProfileAndSaysWhy) {
    Ready();
    const std::filesystem::path shut = profiles.path / "shut";
    std::filesystem::create_directory(shut);
    struct Case {
        std::filesystem::path folder;
        std::string name;
        const char* reason;
    };
    const Case cases[] = {
        {shut, "Profile-1", "ERROR_ALERT_MESSAGE_ERROR_WRITE_NO_PERMISSION_MSG"},
        {profiles.path / "long", std::string(260, 'p'), "ERROR_ALERT_MESSAGE_ERROR_WRITE_NAME_TOO_LONG_MSG"},
    };
    const testsupport::Unwritable unwritable(shut);
    ASSERT_FALSE(unwritable.Writable());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::filesystem::create_directories(c.folder);
        view.setSaveProfilePath(c.folder.string());
        dialogs.ran.clear();
        dialogs.answers.push_back(Accept({{"profileName", c.name}}));
        dialogs.answers.push_back(Accept());
        view.onPushSaveCustomProfile();
        ASSERT_EQ(dialogs.ran.size(), 2U);
        EXPECT_EQ(dialogs.ran[1].kind, "PLRAlertWindowController");
        EXPECT_EQ(dialogs.ran[1].messageKey, c.reason);
        EXPECT_EQ(dialogs.ran[1].texts, std::vector<std::string>{c.name});
        EXPECT_TRUE(delegate.codes.empty());
    }
    EXPECT_TRUE(std::filesystem::is_empty(shut));
}

} // namespace

} // namespace RawProfileViewCamera_test
