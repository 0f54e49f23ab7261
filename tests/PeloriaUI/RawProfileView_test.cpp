// The profile pane's logic over a fake core: list reading and its publication on the main
// thread, selection following by name, check marks, the selection gate, the context menus, the
// disclosures and the layout functions.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>

#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Controller/ProcessingStatus.h"
#include "DialogTestSupport.h"
#include "FakeDialogService.h"
#include "ManualDispatcher.h"
#include "PauseCounter.h"
#include "RawSettingFakes.h"
#include "PreferenceLayout.h"
#include "Views/RawSettingPain/RawProfileLayout.h"
#include "Views/RawSettingPain/RawProfileView.h"
#include "Views/RawSettingPain/RawProfileViewWidget.h"

#include "Controller/CustomTableView.h"

#include <QLabel>
#include <QToolButton>

namespace RawProfileView_test {

namespace {

using testsupport::ManualDispatcher;

// Stands in for the library, the camera and the file registry at once. Tests set the public fields
// to choose what the calls return, and read `calls` to check which write and load commands ran and
// in what order. The queries, `SetCustomName` and `changeStoreOf` when it accepts are not logged,
// so an empty `calls` does not mean the core was never asked.
class FakeProfileCore : public RawProfileCore {
public:
    // The registered profiles as the next listing will return them. `RegisterProfile` appends here
    // on success, but rename, delete and saving from a slot leave it alone, so a test that needs
    // their effect sets the new list itself.
    std::vector<std::string> profiles;
    int64_t enumResult = 0;
    // Runs once inside the next listing, before the result is chosen and the names are copied, so
    // whatever it changes in `profiles` is already part of that same listing.
    std::function<void()> duringEnum;
    int enumCalls = 0;
    int64_t slotCount = 0;
    // Names keyed by slot number, which starts at 1, while table rows start at 0: row 0 shows
    // `slotNames[1]`.
    std::map<int64_t, std::string> slotNames;
    bool connected = false;
    bool customSupported = false;
    // File states by ID. In the initialisers used below, the second flag separates a file the
    // camera can develop from a JPEG, and the third, `attachedProfile`, tells whether the file
    // carries a profile.
    std::map<std::string, RawProfileFileState> files;

    bool IsRegisteredProfileNameUsed(const std::string&, const std::string&) override { return false; }
    int64_t RegisteredProfileWriteRefusal(const std::string&, const std::string&) override { return 0; }
    // Indexing a map with a missing key inserts an empty string, so a slot without a name reads as
    // "" rather than failing.
    std::string CustomSettingName(int64_t slot) override { return slotNames[slot]; }
    int64_t SetCustomName(int64_t, const std::string&) override { return 0; }
    int64_t EnumRegisteredProfile(const std::string&, std::vector<std::string>& names) override {
        ++enumCalls;
        if (duringEnum) {
            // The hook is moved out and cleared before it runs. A hook that asks for another
            // reading would otherwise be run again by that reading, and so on without end.
            auto hook = std::move(duringEnum);
            duringEnum = nullptr;
            hook();
        }
        // A failure returns before `names` is touched, so the caller sees an error code with
        // nothing added, even when `profiles` has entries.
        if (enumResult != 0)
            return enumResult;
        names.insert(names.end(), profiles.begin(), profiles.end());
        return 0;
    }
    std::vector<std::string> unreadable;
    int64_t EnumUnreadableRegisteredProfile(const std::string&, std::vector<std::string>& names) override {
        names.insert(names.end(), unreadable.begin(), unreadable.end());
        return 0;
    }
    int64_t GetCustomSettingsNum() override { return slotCount; }
    bool IsCustomSettingSupported() override { return customSupported; }
    bool isConnected() override { return connected; }
    int fileStateCalls = 0;
    RawProfileFileState fileState(const std::string& fileID) override {
        // Counted so that a test can prove the check marks are answered without coming here.
        ++fileStateCalls;
        auto found = files.find(fileID);
        // An unknown ID, the empty one included, gives a default state instead of an error.
        return found != files.end() ? found->second : RawProfileFileState{};
    }
    int64_t registerResult = 0;
    int64_t renameResult = 0;
    int64_t deleteResult = 0;
    std::vector<std::string> calls;
    int64_t RegisterProfile(const std::string&, const std::string& name) override {
        calls.push_back("register " + name);
        // The call is logged whatever the result, but the name joins the list only on success, so
        // a following reading shows exactly what was saved.
        if (registerResult == 0)
            profiles.push_back(name);
        return registerResult;
    }
    int64_t RegisterProfileByCustomSettings(const std::string&, const std::string& name,
                                            int64_t slot) override {
        calls.push_back("register slot " + std::to_string(slot) + " " + name);
        return registerResult;
    }
    int64_t RenameRegisteredProfile(const std::string&, const std::string& oldName,
                                    const std::string& newName) override {
        calls.push_back("rename " + oldName + " -> " + newName);
        return renameResult;
    }
    int64_t DeleteRegisteredProfile(const std::string&, const std::string& name) override {
        calls.push_back("delete " + name);
        return deleteResult;
    }
    std::string MakeUniqueProfileName(const std::string&, const std::string& base, uint32_t first) override {
        // The number differs from the one passed in, so a proposal can be recognised as the core's
        // answer: base "Profile-" with first 1 gives "Profile-3".
        return base + std::to_string(first + 2);
    }
    // Shared by applying a registered profile and by loading a camera slot.
    int64_t applyResult = 0;
    // The file whose settings the camera holds; empty takes any file's change.
    std::string storeFileID;
    // Runs the change before returning, on the calling thread. On a mismatch the change is not run
    // at all, and "refused" is logged in place of whatever the change would have logged.
    bool changeStoreOf(const std::string& fileID, const std::function<void()>& change) override {
        if (!storeFileID.empty() && fileID != storeFileID) {
            calls.emplace_back("refused " + fileID);
            return false;
        }
        change();
        return true;
    }
    int64_t PushHistory() override {
        calls.emplace_back("push");
        return 0;
    }
    int64_t ApplyRegisteredProfile(const std::string&, const std::string& name, const std::string& fileID,
                                   ApplyStep&) override {
        calls.push_back("apply " + name + " " + fileID);
        // A successful apply leaves the file with an attached profile, so a state read afterwards
        // agrees with what was just done. Indexing creates the entry if the test had not set one
        // up.
        if (applyResult == 0)
            files[fileID].attachedProfile = true;
        return applyResult;
    }
    int64_t LoadAttachedProfile(const std::string& fileID) override {
        calls.push_back("load " + fileID);
        return 0;
    }
    int64_t LoadCustomSettings(int64_t slot, const std::string& fileID) override {
        calls.push_back("slot " + std::to_string(slot) + " " + fileID);
        return applyResult;
    }
    int64_t ReflectShootingCond() override {
        calls.emplace_back("reflect");
        return 0;
    }
    int64_t EnumCustomSettings() override {
        calls.emplace_back("enum slots");
        return 0;
    }
    // Shared with the tests, which ask it whether the observer is paused at a given moment.
    PauseCounter observerPauses;
    PauseToken pauseFolderObserver() override { return observerPauses.Pause(); }
};

// Records what the view asks of its tables. `reloads` counts publications that reached the tables,
// and `deselected` keeps the order of the requests, so a test can tell which table was cleared
// first.
class CountingUi : public RawProfileViewUi {
public:
    int reloads = 0;
    std::vector<ProfileTable> deselected;
    void reloadTables() override { ++reloads; }
    void deselectRow(ProfileTable table) override { deselected.push_back(table); }
};

// Base of the tests without widgets. Background readings and main-thread publications wait in the
// dispatcher until a test calls `RunAll`, which lets a test look at the view between the request
// and its result.
class PeloriaRawProfileViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialogtest::App();
        // The gate turns selections and menus away in other states, so the fixture starts from
        // idle.
        status.storeProcessingStatus(RawProfileView::kIdleStatus);
        view.setUi(&ui);
        view.setLayoutRecord(&layout);
    }
    // Tasks still queued may refer to the view. They are run here, before the destruction of the
    // members begins, while the view and the objects it was given still exist.
    void TearDown() override { dispatcher.RunAll(); }

    FakeProfileCore core;
    ManualDispatcher dispatcher;
    ProcessingStatus status;
    CountingUi ui;
    PreferenceLayout layout;
    // Declared last because it holds on to the members above: they are built before it and
    // destroyed after it.
    RawProfileView view{core, dispatcher, status};
};

// Two rounds show that a second initialisation starts from the same state as the first. The value
// 3 set beforehand must be replaced by `kSelectCustom` at once, while the list waits for the
// queue.
TEST_F(PeloriaRawProfileViewTest, InitialisationIsRepeatableAndPublishesOnTheMainTurn) {
    core.profiles = {"Profile-1", "profile-2"};
    for (int round = 0; round < 2; ++round) {
        view.setSelectProfileValue(3);
        view.initializeProperty();
        EXPECT_EQ(view.selectProfileValue(), RawProfileView::kSelectCustom);
        EXPECT_EQ(view.currentFileID(), "");
        EXPECT_FALSE(view.saveProfilePath().empty());
        dispatcher.RunAll();
    }
    EXPECT_EQ(view.rawProfileValueInfo(), core.profiles);
    // One reload for each of the two rounds, and no redraw left pending once both have been
    // published.
    EXPECT_EQ(ui.reloads, 2);
    EXPECT_EQ(view.viewRedrawExecNum(), 0);
    // No file edited: no mark at all, the custom one neither.
    EXPECT_TRUE(view.customProfileChkHidden());
    EXPECT_TRUE(view.shootingProfileChkHidden());
    core.files["jpeg"] = {true, false, false};
    // Choosing a file is enough to show the mark, with no new reading: the value has been
    // `kSelectCustom` since initialisation, and the missing file was what kept it hidden.
    view.setCurrentFileID("jpeg");
    EXPECT_FALSE(view.customProfileChkHidden());
}

// The core does hold "A", but the error code must win, so the published list is empty. The value
// stays 0 although row 0 no longer exists, and asking for that row's mark has to answer None.
TEST_F(PeloriaRawProfileViewTest, FailedListingGivesAnEmptyListAndKeepsTheValue) {
    core.profiles = {"A"};
    core.enumResult = 0x2001;
    view.setSelectProfileValue(0);
    view.reloadData();
    dispatcher.RunAll();
    EXPECT_TRUE(view.rawProfileValueInfo().empty());
    EXPECT_EQ(view.selectProfileValue(), 0);
    EXPECT_EQ(view.userProfileCheck(0), ProfileCheckMark::None);
}

TEST_F(PeloriaRawProfileViewTest, ListIsSwappedOnlyWhenTheReadingPublishes) {
    core.profiles = {"A", "B"};
    view.reloadData();
    dispatcher.RunAll();
    core.profiles = {"A", "B", "C"};
    // From here until `RunAll` the view holds two names while the core holds three. Row numbers
    // used by the tables in between must still fit the old list.
    view.reloadData();
    // The reading is queued: the tables still read the old list.
    EXPECT_EQ(view.rawProfileValueInfo().size(), 2U);
    dispatcher.RunAll();
    EXPECT_EQ(view.rawProfileValueInfo().size(), 3U);
}

// The hook adds its profile before the names are copied, so the first reading already returns
// both. The proof of the second reading is therefore `enumCalls`, not the list.
TEST_F(PeloriaRawProfileViewTest, RequestDuringAReadingReadsOnceMore) {
    core.profiles = {"Profile-1"};
    // A save lands while the library is being asked; its refresh comes in meanwhile.
    core.duringEnum = [this] {
        core.profiles.push_back("Profile-2");
        view.reloadData();
    };
    view.reloadData();
    dispatcher.RunAll();
    EXPECT_EQ(core.enumCalls, 2);
    EXPECT_EQ(view.rawProfileValueInfo(), (std::vector<std::string>{"Profile-1", "Profile-2"}));
    // Two readings but one reload: the tables are not refreshed for the first result once a newer
    // request is known, and the redraw counter still comes back to 0.
    EXPECT_EQ(ui.reloads, 1);
    EXPECT_EQ(view.viewRedrawExecNum(), 0);
}

// The selection is kept as a row number, so a new order would move the check to another profile
// unless the view looks the name up again. Row 2 of b, c, d is "d", which is row 0 of d, b, c.
TEST_F(PeloriaRawProfileViewTest, SelectionFollowsTheNameIntoTheNewList) {
    core.files["jpeg"] = {true, false, false};
    view.setCurrentFileID("jpeg");
    core.profiles = {"b", "c", "d"};
    view.reloadData();
    dispatcher.RunAll();
    view.setSelectProfileValue(2);
    core.profiles = {"d", "b", "c"};
    view.reloadData();
    dispatcher.RunAll();
    EXPECT_EQ(view.selectProfileValue(), 0);

    // A rename replaces the entry first; the next reading finds it where it sorts now.
    view.replaceProfileName(0, "a-renamed");
    core.profiles = {"a-renamed", "b", "c"};
    view.reloadData();
    dispatcher.RunAll();
    EXPECT_EQ(view.selectProfileValue(), 0);
    EXPECT_EQ(view.userProfileCheck(0), ProfileCheckMark::CheckWhite);
    EXPECT_EQ(view.userProfileCheck(1), ProfileCheckMark::None);
    // Row 7 is past the end of three entries and must answer None instead of reading outside the
    // list.
    EXPECT_EQ(view.userProfileCheck(7), ProfileCheckMark::None);
}

// Each case sets a value, reads the list again and compares the value that comes out. The file's
// state may override a value: a RAW file without an attached profile cannot stay on custom and
// moves to the shooting conditions.
TEST_F(PeloriaRawProfileViewTest, CheckMarksBySupportAndAttachedProfile) {
    core.files["raw"] = {true, true, false};
    core.files["attached"] = {true, true, true};
    core.files["jpeg"] = {true, false, false};
    struct Case {
        const char* fileID;
        int32_t before;
        int32_t after;
        bool white;
    };
    // The values expected here are tied to the file: "raw" and "attached" differ in the attached
    // flag alone, "jpeg" keeps its camera slot, and "unknown" has no entry in the core, so it gets
    // the default state and white marks.
    const Case cases[] = {
        {"raw", RawProfileView::kSelectCustom, RawProfileView::kSelectShootingCondition, false},
        {"attached", RawProfileView::kSelectCustom, RawProfileView::kSelectCustom, false},
        {"jpeg", -303, -303, true},
        {"unknown", RawProfileView::kSelectCustom, RawProfileView::kSelectCustom, true},
    };
    for (const Case& c : cases) {
        view.setCurrentFileID(c.fileID);
        view.setSelectProfileValue(c.before);
        view.reloadData();
        dispatcher.RunAll();
        EXPECT_EQ(view.selectProfileValue(), c.after) << c.fileID;
        EXPECT_EQ(view.checkMarksWhite(), c.white) << c.fileID;
        EXPECT_EQ(view.shootingProfileChkHidden(), c.after != RawProfileView::kSelectShootingCondition);
        EXPECT_EQ(view.customProfileChkHidden(), c.after != RawProfileView::kSelectCustom);
    }
    view.setCurrentFileID("jpeg");
    view.setSelectProfileValue(-303);
    // The value -303 stands for camera row 2, which is slot 3. Row 1 is checked as well to show
    // that the mark does not spread to a neighbour.
    EXPECT_EQ(view.cameraProfileCheck(2), ProfileCheckMark::CheckWhite);
    EXPECT_EQ(view.cameraProfileCheck(1), ProfileCheckMark::None);
    view.setCurrentFileID("raw");
    EXPECT_EQ(view.cameraProfileCheck(2), ProfileCheckMark::Check);
    // The marks are painted without asking the file registry, which a paint must not wait for.
    const int asked = core.fileStateCalls;
    for (int64_t row = 0; row < 4; ++row) {
        view.cameraProfileCheck(row);
        view.userProfileCheck(row);
    }
    EXPECT_EQ(core.fileStateCalls, asked);
    // A change of the file's support since it was chosen shows once the list is read again.
    core.files["jpeg"] = {true, true, false};
    view.setCurrentFileID("jpeg");
    core.files["jpeg"] = {true, false, false};
    view.setSelectProfileValue(-303);
    view.reloadData();
    dispatcher.RunAll();
    EXPECT_EQ(view.cameraProfileCheck(2), ProfileCheckMark::CheckWhite);
}

// Hiding empties the user list even though the core has a profile to offer. The camera rows are
// counted separately and still follow the slot count of 7.
TEST_F(PeloriaRawProfileViewTest, HiddenSettingsEmptyTheListAndHideBothChecks) {
    core.profiles = {"A"};
    core.slotCount = 7;
    view.setHideSetting(true);
    view.reloadData();
    dispatcher.RunAll();
    EXPECT_TRUE(view.rawProfileValueInfo().empty());
    EXPECT_TRUE(view.shootingProfileChkHidden());
    EXPECT_TRUE(view.customProfileChkHidden());
    EXPECT_EQ(view.numberOfRows(ProfileTable::Camera), 7);
}

TEST_F(PeloriaRawProfileViewTest, CameraRowsAndSection) {
    core.slotCount = 2;
    core.slotNames[1] = "Vivid";
    // The row title carries the slot number, so row 0 is formatted with 1, followed by four spaces
    // and the name. Row 1 has no name and keeps the four spaces.
    EXPECT_EQ(view.cameraProfileName(0),
              Localizer::format(LocFormat::CAMERA_PROFILE_CUSTOM_ROW_TITLE, 1LL) + "    Vivid");
    EXPECT_EQ(view.cameraProfileName(1),
              Localizer::format(LocFormat::CAMERA_PROFILE_CUSTOM_ROW_TITLE, 2LL) + "    ");

    const std::tuple<bool, bool, bool, bool, bool> cases[] = {
        // connected, supported, disclosure, title hidden, list hidden
        {false, false, true, true, true},
        {true, false, true, true, true},
        {true, true, true, false, false},
        {true, true, false, false, true},
    };
    // The title needs both a connection and custom setting support. The list needs these two and
    // an open disclosure as well, so the last case shows a title without a list.
    for (const auto& [connected, supported, open, titleHidden, listHidden] : cases) {
        core.connected = connected;
        core.customSupported = supported;
        // The first argument is the user list's disclosure, kept open throughout; the second is
        // the camera list's, which varies by case.
        view.setDisclosureStates(true, open);
        view.reloadData();
        dispatcher.RunAll();
        EXPECT_EQ(view.cameraProfileTitleHidden(), titleHidden);
        EXPECT_EQ(view.cameraProfileListHidden(), listHidden);
    }
}

// No file is chosen and no executor is set, so an accepted selection starts no job and the status
// stays idle for the next call. That isolates the gate's own answer.
TEST_F(PeloriaRawProfileViewTest, SelectionGateDeselectsWhileBusy) {
    EXPECT_TRUE(view.tableViewSelectionDidChange(ProfileTable::User, 0));
    EXPECT_TRUE(view.tableViewSelectionDidChange(ProfileTable::Camera, 2));
    EXPECT_TRUE(ui.deselected.empty());
    status.storeProcessingStatus(6);
    EXPECT_FALSE(view.tableViewSelectionDidChange(ProfileTable::User, 0));
    EXPECT_FALSE(view.tableViewSelectionDidChange(ProfileTable::Camera, 2));
    // The rows are deselected within the call itself: the dispatcher is never run here. A refused
    // click must not leave a highlight that suggests the profile was applied.
    EXPECT_EQ(ui.deselected, (std::vector<ProfileTable>{ProfileTable::User, ProfileTable::Camera}));
    status.storeProcessingStatus(RawProfileView::kIdleStatus);
    // Idle again, so this refusal comes from the table and not from the status.
    EXPECT_FALSE(view.tableViewSelectionDidChange(ProfileTable::Other, 0));
}

// Reduces a menu to its keys in display order, so a comparison checks both which items are present
// and how they are arranged.
std::vector<std::string> Keys(const std::vector<ProfileMenuItem>& items) {
    std::vector<std::string> keys;
    for (const ProfileMenuItem& item : items)
        keys.emplace_back(item.key);
    return keys;
}

// `menuForEvent` takes the camera row first and the user row second, with -1 for a table that was
// not hit. It also remembers both rows, which the commands started from the menu use later.
TEST_F(PeloriaRawProfileViewTest, ContextMenus) {
    const std::vector<std::string> userMenu = {"RawProfile_DELETE_PROFILE", "RawProfile_RENAME_PROFILE"};
    EXPECT_TRUE(view.menuForEvent(-1, -1).empty());
    // The profile list is empty in this test, yet row 2 gets a menu. The menu does not check the
    // row against the list, so each command has to do that before it uses the row.
    EXPECT_EQ(Keys(view.menuForEvent(-1, 2)), userMenu);
    EXPECT_EQ(view.currentRowIndex(), 2);
    EXPECT_EQ(view.currentCameraProfileRowIndex(), -1);

    // The item that copies to the camera appears once the core reports both a connection and
    // custom setting support.
    core.connected = true;
    core.customSupported = true;
    std::vector<std::string> withCopy = userMenu;
    withCopy.emplace_back("MENU_CAMERA_PROFILE_COPY_FROM_USER_PROFILE");
    EXPECT_EQ(Keys(view.menuForEvent(-1, 0)), withCopy);

    EXPECT_EQ(Keys(view.menuForEvent(3, -1)),
              (std::vector<std::string>{"MENU_CAMERA_PROFILE_SAVE_TO_USER_PROFILE",
                                        "MENU_CAMERA_PROFILE_NAME_CHANGE"}));
    // Opening a menu on one table clears the row remembered for the other, so a later command
    // cannot act on a row left over from an earlier menu.
    EXPECT_EQ(view.currentRowIndex(), -1);
    EXPECT_EQ(view.currentCameraProfileRowIndex(), 3);

    // With another status than idle no menu is offered on either table.
    status.storeProcessingStatus(ProcessingStatusCropMode);
    EXPECT_TRUE(view.menuForEvent(3, -1).empty());
    EXPECT_TRUE(view.menuForEvent(-1, 1).empty());
}

// Open is stored as 1 and closed as 0. The caption click toggles the present state, so after the
// closing push it opens the list again, while the disclosure handlers take the new state as their
// argument.
TEST_F(PeloriaRawProfileViewTest, DisclosuresWriteTheLayoutRecord) {
    view.onPushDisclosureUserProfile(false);
    EXPECT_EQ(layout.OpenStateUserProfile.load(), 0);
    EXPECT_TRUE(view.userProfileListHidden());
    view.onClickUserProfileLabel();
    EXPECT_EQ(layout.OpenStateUserProfile.load(), 1);
    EXPECT_FALSE(view.userProfileListHidden());
    view.onPushDisclosureCameraProfile(false);
    EXPECT_EQ(layout.OpenStateCameraProfile.load(), 0);
    view.onPushDisclosureCameraProfile(true);
    EXPECT_EQ(layout.OpenStateCameraProfile.load(), 1);
}

// Refreshes from a real pool while the main thread keeps reading the list and renaming in it.
TEST(PeloriaRawProfileViewThreads, RefreshesInALoopDuringRenames) {
    dialogtest::App();
    // Lives outside the inner block so that it outlives the dispatcher and the view. Its
    // `profiles` are not changed after this setup, so the pool's threads can read them without a
    // lock.
    FakeProfileCore core;
    core.profiles = {"a", "b", "c", "d"};
    ProcessingStatus status;
    status.storeProcessingStatus(RawProfileView::kIdleStatus);
    {
        // The view is declared after the dispatcher and so is destroyed before it; both are gone
        // before the final destruction of the core and the status.
        QtDispatcher dispatcher(2);
        RawProfileView view(core, dispatcher, status);
        for (int round = 0; round < 200; ++round) {
            view.reloadData();
            // The list is empty until the first publication, and a modulo by its size would then
            // divide by zero. The modulo keeps the index inside whatever list is current.
            if (!view.rawProfileValueInfo().empty())
                view.replaceProfileName(static_cast<size_t>(round) % view.rawProfileValueInfo().size(), "x");
            for (int64_t row = 0; row < view.numberOfRows(ProfileTable::User); ++row)
                (void)view.userProfileName(row);
            // Lets finished readings publish between rounds. This is the point where the list may
            // be swapped, so the row loop above sees one list from start to end.
            QCoreApplication::processEvents();
        }
        // Waits for the pool first and then runs the events it left behind; in the other order the
        // last publication could arrive after the comparison. The last reading must replace the
        // "x" entries, which exist in the view alone.
        dispatcher.WaitForBackground();
        QCoreApplication::processEvents();
        EXPECT_EQ(view.rawProfileValueInfo(), core.profiles);
    }
}

// Records what the view reports. Error codes go to `codes` and the other notifications to
// `messages` as text, so one comparison checks both their order and their arguments.
class ErrorDelegate : public RawProfileDelegate {
public:
    std::vector<int64_t> codes;
    std::vector<std::string> messages;
    void delegateRawProfileRCNVError(RawProfileView*, int64_t errcode) override { codes.push_back(errcode); }
    void delegateRawProfilePushUserProfile(RawProfileView*) override { messages.emplace_back("push user"); }
    void delegateRawProfileApplyUserProfile(RawProfileView*, const std::string&, const std::string& name,
                                            int64_t result, ApplyStep) override {
        messages.push_back("apply user " + name + " " + std::to_string(result));
    }
    void delegateRawProfilePushCustomSettings(RawProfileView*, int64_t slot) override {
        messages.push_back("push slot " + std::to_string(slot));
    }
    void delegateRawProfileApplyCameraProfile(RawProfileView*, int64_t slot, int64_t result) override {
        messages.push_back("apply slot " + std::to_string(slot) + " " + std::to_string(result));
    }
    void delegateRawProfilePushShootingCondition(RawProfileView*) override {
        messages.emplace_back("reflect");
    }
    void delegateRawProfileCopyToCustomSettings(RawProfileView*, const std::string& folder,
                                                const std::string& name) override {
        // Folder and name are joined with a slash, so a copy request with both empty reads "copy
        // /".
        messages.push_back("copy " + folder + "/" + name);
    }
    std::function<void()> onMonitoring;
    void delegateRawProfileSetFolderMonitoring(RawProfileView*, bool monitoring) override {
        // Recorded before the hook runs, so the hook can look at other state at the very moment of
        // the notification.
        messages.push_back(monitoring ? "monitoring on" : "monitoring off");
        if (onMonitoring)
            onMonitoring();
    }
};

// Runs a hook while the dialog is up, as a refresh would arrive then.
class HookedDialogs : public uitest::FakeDialogService {
public:
    std::function<void()> whileOpen;
    DialogAnswer runDialog(const DialogRequest& request) override {
        if (whileOpen) {
            // Cleared before the call, so a second dialog opened by the same command, such as an
            // alert, does not run the hook again. The queued answer is taken afterwards, as if the
            // user confirmed after the refresh.
            auto hook = std::move(whileOpen);
            whileOpen = nullptr;
            hook();
        }
        return FakeDialogService::runDialog(request);
    }
};

// Adds scripted dialogs and a recording delegate. These members belong to the derived class and
// are destroyed before the view in the base, so queued work that could reach them must be finished
// in the inherited `TearDown`.
class PeloriaRawProfileCommandsTest : public PeloriaRawProfileViewTest {
protected:
    void SetUp() override {
        // Comes first because the dispatcher, status and UI have to be in place before the reading
        // below.
        PeloriaRawProfileViewTest::SetUp();
        // The commands on profiles need this: with no connection even renaming a user profile
        // opens no dialog.
        core.connected = true;
        core.profiles = {"a", "b", "c"};
        view.setDelegate(&errors);
        // The callback reads the status at the time it is called, so `statuses` becomes the
        // sequence of states a command passed through.
        view.setDialogs(&dialogs, [this] { statuses.push_back(status.getProcessingStatus()); });
        view.reloadData();
        dispatcher.RunAll();
    }
    // An answer that confirms the name dialog with the given text.
    static DialogAnswer Named(const std::string& name) { return {DialogResultOK, {{"profileName", name}}}; }
    // An edited RAW file gives the settings that Save Profile and Copy to Camera take.
    void EditRaw() {
        core.files["raw"] = {true, true, false};
        view.setCurrentFileID("raw");
    }

    // A refresh during the dialog that reorders the list.
    void reorderWhileOpen(std::vector<std::string> during, std::vector<std::string> after) {
        // `during` is published while the dialog is still open, so the rows move under the running
        // command. `after` is only placed in the core and is seen by the next reading; it plays
        // the list after the command, because the fake's rename and delete do not edit `profiles`.
        dialogs.whileOpen = [this, during = std::move(during), after = std::move(after)] {
            core.profiles = during;
            view.reloadData();
            dispatcher.RunAll();
            core.profiles = after;
        };
    }

    HookedDialogs dialogs;
    ErrorDelegate errors;
    std::vector<int32_t> statuses;
};

// The name shown comes from `MakeUniqueProfileName`, and the name registered comes from the
// answer. The status must cover the dialog and return to idle before the list is read again.
TEST_F(PeloriaRawProfileCommandsTest, SaveProposesAFreeNameAndListsTheProfile) {
    EditRaw();
    dialogs.answers.push_back(Named("Profile-3"));
    view.onPushSaveCustomProfile();
    ASSERT_EQ(dialogs.ran.size(), 1U);
    EXPECT_EQ(dialogs.ran[0].kind, "ProfileNameInputWindowController");
    EXPECT_EQ(dialogs.ran[0].values.at("profileName"), "Profile-3");
    EXPECT_EQ(dialogs.ran[0].windowTitleKey, "RawProfile_SAVE_PROFILE_TITLE");
    EXPECT_EQ(statuses, (std::vector<int32_t>{ProcessingStatusDialogOpen, ProcessingStatusIdle}));
    dispatcher.RunAll();
    EXPECT_EQ(view.rawProfileValueInfo().back(), "Profile-3");

    // Cancel registers nothing.
    view.onPushSaveCustomProfile();
    EXPECT_EQ(core.calls, std::vector<std::string>{"register Profile-3"});
}

TEST_F(PeloriaRawProfileCommandsTest, SaveFromACameraSlotProposesItsName) {
    EditRaw();
    // A slash in a slot name becomes "#". An empty name, or one made of nothing but a slash, gives
    // no usable proposal and falls back to the free name from the core.
    const std::pair<const char*, const char*> cases[] = {
        {"Soft/Portrait", "Soft#Portrait"},
        {"", "Profile-3"},
        {"/", "Profile-3"},
    };
    for (const auto& [slotName, proposal] : cases) {
        core.calls.clear();
        dialogs.ran.clear();
        core.slotNames[2] = slotName;
        // Camera row 1 is slot 2, the slot named on the line above. The row is remembered for the
        // save that follows.
        view.menuForEvent(1, -1);
        dialogs.answers.push_back(Named("kept"));
        view.onSelectSaveUerProfile();
        ASSERT_EQ(dialogs.ran.size(), 1U);
        EXPECT_EQ(dialogs.ran[0].values.at("profileName"), proposal) << slotName;
        EXPECT_EQ(core.calls, std::vector<std::string>{"register slot 2 kept"});
    }
    // The save button after the slot menu saves the current settings.
    core.calls.clear();
    dialogs.answers.push_back(Named("current"));
    // The slot remembered from the last menu must not leak into this command: "register slot 2
    // current" would mean the wrong settings were saved.
    view.onPushSaveCustomProfile();
    EXPECT_EQ(core.calls, std::vector<std::string>{"register current"});
}

TEST_F(PeloriaRawProfileCommandsTest, CameraSlotRenamePausesTheObserverAndReadsTheSlotsAfterOk) {
    core.slotNames[4] = "Old";
    std::vector<bool> pausedAtMessage;
    // Samples the pause at the moment of each monitoring message. The list is not cleared between
    // the two rounds, so it ends with four entries.
    errors.onMonitoring = [&] { pausedAtMessage.push_back(core.observerPauses.IsPaused()); };
    for (int32_t result : {DialogResultCancel, DialogResultOK}) {
        core.calls.clear();
        errors.messages.clear();
        statuses.clear();
        // Row 3 is slot 4, and the dialog receives the slot number as the text "4".
        view.menuForEvent(3, -1);
        dialogs.answers.push_back(DialogAnswer{result, {}});
        view.onSelectChangeCustomName();
        dispatcher.RunAll();
        EXPECT_EQ(dialogs.ran.back().kind, "CustomNameChangeWindowController");
        EXPECT_EQ(dialogs.ran.back().values.at("lCustomNo"), "4");
        EXPECT_EQ(dialogs.ran.back().values.at("profileName"), "Old");
        EXPECT_EQ(errors.messages, (std::vector<std::string>{"monitoring off", "monitoring on"}));
        EXPECT_EQ(statuses,
                  (std::vector<int32_t>{ProcessingStatusCopyToCustomSettings, ProcessingStatusIdle}));
        // The slots are read again after OK; after a cancel nothing can have changed, so the core
        // is not asked.
        EXPECT_EQ(core.calls, result == DialogResultOK ? std::vector<std::string>{"enum slots"}
                                                       : std::vector<std::string>{});
        EXPECT_FALSE(core.observerPauses.IsPaused());
    }
    // Per round: paused when "monitoring off" is sent, no longer paused when "monitoring on" is
    // sent. The pause is therefore taken before the first message and released before the second,
    // after a cancel as well.
    EXPECT_EQ(pausedAtMessage, (std::vector<bool>{true, false, true, false}));
}

TEST_F(PeloriaRawProfileCommandsTest, SaveFailuresGoToTheAlertOrTheDelegate) {
    EditRaw();
    core.registerResult = RawProfileView::kProfileWriteError;
    // Two answers, since this command opens two dialogs: the name input and then the alert that
    // reports the write error.
    dialogs.answers = {Named("x"), DialogAnswer{DialogResultOK, {}}};
    view.onPushSaveCustomProfile();
    ASSERT_EQ(dialogs.ran.size(), 2U);
    EXPECT_EQ(dialogs.ran[1].kind, "PLRAlertWindowController");
    EXPECT_EQ(dialogs.ran[1].messageKey, "ERROR_ALERT_MESSAGE_ERROR_PROFILE_SAVE_FAILED");
    EXPECT_EQ(dialogs.ran[1].values.at("hideCancel"), "1");
    EXPECT_TRUE(errors.codes.empty());

    // Any code but the write error used above would need its own case; this one opens no alert and
    // goes to the delegate instead.
    core.registerResult = 0x1003;
    dialogs.answers = {Named("y")};
    view.onPushSaveCustomProfile();
    EXPECT_EQ(errors.codes, std::vector<int64_t>{0x1003});
}

// Without an edited RAW file (a JPEG shown, nothing shown, a RAW file the camera cannot develop)
// the commands that save or copy the edited settings are refused before any name is asked.
TEST_F(PeloriaRawProfileCommandsTest, SaveAndCopyAreRefusedBeforeANameWithoutAnEditedRawFile) {
    core.files["jpeg"] = {true, false, false};
    core.files["unsupported"] = {true, false, false};
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"save profile", [&] { view.onPushSaveCustomProfile(); }},
        {"save a slot as a user profile",
         [&] {
             view.menuForEvent(1, -1);
             view.onSelectSaveUerProfile();
         }},
        {"copy to camera", [&] { view.onPushCustomSettingsCopy(); }},
    };
    for (const char* shown : {"jpeg", "", "unsupported"}) {
        view.setCurrentFileID(shown);
        dispatcher.RunAll();
        for (const auto& [name, run] : commands) {
            SCOPED_TRACE(std::string(name) + " with '" + shown + "' shown");
            core.calls.clear();
            dialogs.ran.clear();
            errors.codes.clear();
            errors.messages.clear();
            // An answer is ready, so a command that did open the dialog would go on and register
            // "never". It stays unused when the refusal works and is cleared below, so that it
            // cannot serve the next command.
            dialogs.answers.push_back(Named("never"));
            run();
            EXPECT_TRUE(dialogs.ran.empty());
            // The refusal is reported through the error callback alone, exactly once, with no copy
            // message beside it.
            EXPECT_EQ(errors.codes, std::vector<int64_t>{RawProfileView::kNoEditedFile});
            EXPECT_TRUE(core.calls.empty());
            EXPECT_TRUE(errors.messages.empty());
            dialogs.answers.clear();
        }
    }
}

TEST_F(PeloriaRawProfileCommandsTest, RenameActsOnTheProfileTakenWhenItStarted) {
    view.setSelectProfileValue(1);
    // Row 1 is "b" now, but after the refresh during the dialog row 1 is "c". The command has to
    // keep the name from its start; going by the row afterwards would rename the wrong profile.
    view.menuForEvent(-1, 1); // "b"
    reorderWhileOpen({"b", "c", "a"}, {"a", "c", "z"});
    dialogs.answers.push_back(Named("z"));
    view.onSelectRenameUserProfile();
    EXPECT_EQ(core.calls, std::vector<std::string>{"rename b -> z"});
    EXPECT_EQ(dialogs.ran[0].values.at("profileName"), "b");
    dispatcher.RunAll();
    // The check mark followed the renamed profile.
    EXPECT_EQ(view.rawProfileValueInfo(), (std::vector<std::string>{"a", "c", "z"}));
    // The check began on row 1 with "b", moved to row 0 with the refresh, took the new name "z"
    // and was found again at row 2 of a, c, z.
    EXPECT_EQ(view.selectProfileValue(), 2);
}

// The item chosen from a context menu runs its command on the row the menu was opened on.
TEST_F(PeloriaRawProfileCommandsTest, MenuItemsRunTheirCommands) {
    using Action = ProfileMenuItem::Action;
    view.menuForEvent(-1, 1); // "b"
    dialogs.answers.push_back(Named("y"));
    view.performMenuAction(Action::RenameUserProfile);
    // The fake keeps its list as it was, so after the next reading the rows are a, b, c again and
    // row 0 below is "a".
    EXPECT_EQ(core.calls, std::vector<std::string>{"rename b -> y"});
    dispatcher.RunAll();

    view.menuForEvent(-1, 0); // "a"
    view.performMenuAction(Action::CopyToCustomSettings);
    ASSERT_FALSE(errors.messages.empty());
    // `rfind` with position 0 tests for a prefix. The folder between the prefix and the name
    // depends on the machine, so just the two ends are compared.
    EXPECT_EQ(errors.messages.back().rfind("copy ", 0), 0u);
    EXPECT_EQ(errors.messages.back().substr(errors.messages.back().size() - 2), "/a");

    // A click between rows leaves nothing to copy.
    errors.messages.clear();
    view.menuForEvent(-1, -1);
    // No file is shown in this test. Copying a named profile from the menu does not need one,
    // unlike the copy button, which takes the edited file's settings.
    view.performMenuAction(Action::CopyToCustomSettings);
    EXPECT_TRUE(errors.messages.empty());
}

// Three ways a rename ends without success: the core fails after the name was given, the row does
// not exist, and there is no connection. The last two must stop before the dialog, so the count of
// dialogs stays at 1.
TEST_F(PeloriaRawProfileCommandsTest, RenameFailureAndMissingRow) {
    core.renameResult = 0x2001;
    view.menuForEvent(-1, 0);
    dialogs.answers.push_back(Named("q"));
    view.onSelectRenameUserProfile();
    EXPECT_EQ(errors.codes, std::vector<int64_t>{0x2001});

    view.menuForEvent(-1, 9); // no such row
    view.onSelectRenameUserProfile();
    EXPECT_EQ(dialogs.ran.size(), 1U);

    core.connected = false;
    view.menuForEvent(-1, 0);
    view.onSelectRenameUserProfile();
    EXPECT_EQ(dialogs.ran.size(), 1U);
}

// The check starts on "a" and the deleted profile is "c", so the row remembered, the row checked
// and the rows after the refresh all differ. The dialog's text and the delete must both use "c".
TEST_F(PeloriaRawProfileCommandsTest, DeleteConfirmsTheCapturedNameAndMovesTheCheck) {
    core.files["raw"] = {true, true, false};
    core.files["attached"] = {true, true, true};
    // After a delete the check goes where the file's state puts it: the shooting conditions when
    // no profile is attached, custom when one is.
    const std::pair<const char*, int32_t> cases[] = {
        {"raw", RawProfileView::kSelectShootingCondition},
        {"attached", RawProfileView::kSelectCustom},
    };
    for (const auto& [fileID, expected] : cases) {
        core.calls.clear();
        dialogs.ran.clear();
        view.setCurrentFileID(fileID);
        view.setSelectProfileValue(0);
        view.menuForEvent(-1, 2); // "c"
        // During the dialog row 2 becomes "a". The second list still contains "c", which lets the
        // next case start from the same rows.
        reorderWhileOpen({"c", "b", "a"}, {"a", "b", "c"});
        dialogs.answers.push_back(DialogAnswer{DialogResultOK, {}});
        view.onSelectDeleteUserProfile();
        ASSERT_EQ(dialogs.ran.size(), 1U);
        EXPECT_EQ(dialogs.ran[0].windowTitleKey, "MENU_DELETE_CONVERSION_PROFILE");
        EXPECT_EQ(dialogs.ran[0].texts, std::vector<std::string>{"c"});
        EXPECT_EQ(core.calls, std::vector<std::string>{"delete c"});
        EXPECT_EQ(view.selectProfileValue(), expected) << fileID;
        // Publishes a, b, c again, so that row 2 is "c" for the next case.
        dispatcher.RunAll();
    }

    // Cancel deletes nothing and ends idle.
    core.calls.clear();
    statuses.clear();
    view.menuForEvent(-1, 0);
    view.onSelectDeleteUserProfile();
    EXPECT_TRUE(core.calls.empty());
    EXPECT_EQ(statuses, (std::vector<int32_t>{ProcessingStatusDialogOpen, ProcessingStatusIdle}));
}

// The pane on screen over a fake core listing two profiles.
class PeloriaRawProfileViewWidget : public ::testing::Test {
protected:
    // The view and the widget already exist when this body runs, so the two profiles show up only
    // after a test calls `reloadData`.
    PeloriaRawProfileViewWidget() {
        core.profiles = {"a", "b"};
        status.storeProcessingStatus(RawProfileView::kIdleStatus);
        widget.resize(240, 600);
    }

    // First among the members because Qt needs an application object before a widget is
    // constructed, and members are constructed in the order of declaration.
    QApplication& app = dialogtest::App();
    FakeProfileCore core;
    ManualDispatcher dispatcher;
    ProcessingStatus status;
    RawProfileView view{core, dispatcher, status};
    RawProfileViewWidget widget{view};
};

TEST_F(PeloriaRawProfileViewWidget, ShowsTheListsAndLaysThemOutTopDown) {
    core.slotCount = 3;
    core.connected = true;
    core.customSupported = true;
    core.files["jpeg"] = {true, false, false};
    view.setCurrentFileID("jpeg");
    view.setSelectProfileValue(1);
    view.reloadData();
    dispatcher.RunAll();
    QAbstractItemModel* users = widget.userProfileView()->model();
    EXPECT_EQ(users->rowCount(), 2);
    // Column 1 holds the name and column 0 the check mark as a decoration, so the selected row 1
    // has an image there and row 0 has none.
    EXPECT_EQ(users->index(1, 1).data().toString(), "b");
    EXPECT_FALSE(users->index(1, 0).data(Qt::DecorationRole).isNull());
    EXPECT_TRUE(users->index(0, 0).data(Qt::DecorationRole).isNull());
    EXPECT_EQ(widget.cameraProfileView()->model()->rowCount(), 3);
    EXPECT_FALSE(widget.cameraProfileTitleView()->isHidden());
    // The user title sits above its list, the camera list above the footer.
    EXPECT_LT(widget.userProfileTitleView()->geometry().bottom(), widget.userProfileView()->geometry().top());
    // Three slots at 23 pixels a row give 69; the list takes no more than its rows need while the
    // user list is open.
    EXPECT_EQ(widget.cameraProfileView()->geometry().height(), 69);

    EXPECT_EQ(widget.disclosureUserProfile()->arrowType(), Qt::DownArrow);
    widget.disclosureUserProfile()->setChecked(false);
    EXPECT_EQ(widget.disclosureUserProfile()->arrowType(), Qt::RightArrow);
    EXPECT_TRUE(widget.userProfileView()->isHidden());
    // `QRect::bottom()` is the last row of pixels inside the rectangle, so the widget that follows
    // directly begins at bottom plus 1. The closed list takes no space between the two titles.
    EXPECT_EQ(widget.cameraProfileTitleView()->geometry().top(),
              widget.userProfileTitleView()->geometry().bottom() + 1);

    // A click selects its row; a busy click is taken back at once.
    CustomTableView& cameraSlots = *widget.cameraProfileView();
    // A disabled widget discards mouse events, so the table is enabled before the clicks are sent.
    cameraSlots.setEnabled(true);
    widget.show();
    // Lets the pending show and layout events run, so that `visualRect` below returns the real
    // position of a row.
    QCoreApplication::processEvents();
    const auto click = [&cameraSlots](int row) {
        const QPointF at(cameraSlots.visualRect(cameraSlots.model()->index(row, 1)).center());
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // An item view receives its mouse events through the viewport, and `visualRect` is in
            // viewport coordinates. The release carries no pressed button in its state, as a real
            // release does.
            QMouseEvent event(type, at, cameraSlots.viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(cameraSlots.viewport(), &event);
        }
    };
    click(0);
    EXPECT_EQ(cameraSlots.selectedRow(), 0);
    status.storeProcessingStatus(6);
    click(1);
    // The busy click clears the whole selection, including row 0 from the earlier click, rather
    // than restoring that row.
    EXPECT_EQ(cameraSlots.selectionModel()->selectedRows().size(), 0);
}

// A click on the user-profile caption closes and opens the list as its button does, and the pane
// shows its greys.
TEST_F(PeloriaRawProfileViewWidget, CaptionClickTogglesTheUserListAndThePaneHasItsColours) {
    view.reloadData();
    dispatcher.RunAll();
    ASSERT_FALSE(widget.userProfileView()->isHidden());

    QLabel* caption = widget.userProfileLabel();
    const auto click = [caption] {
        const QPointF at(caption->rect().center());
        QMouseEvent press(QEvent::MouseButtonPress, at, caption->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(caption, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, caption->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(caption, &release);
    };
    click();
    EXPECT_TRUE(widget.userProfileView()->isHidden());
    // The button's checked state has to change together with the list, or its next click would
    // toggle from a stale state.
    EXPECT_FALSE(widget.disclosureUserProfile()->isChecked());
    click();
    EXPECT_FALSE(widget.userProfileView()->isHidden());
    EXPECT_TRUE(widget.disclosureUserProfile()->isChecked());

    // A child widget paints its `Window` colour just when `autoFillBackground` is on, so the tests
    // check both the colour and the flag.
    const auto background = [](QWidget* w) { return w->palette().color(QPalette::Window); };
    EXPECT_EQ(background(widget.rawProfileLabel()), QColor(120, 120, 120));
    EXPECT_TRUE(widget.rawProfileLabel()->autoFillBackground());
    for (QWidget* band :
         {widget.userProfileTitleView(), widget.cameraProfileTitleView(), widget.footerView()}) {
        EXPECT_EQ(background(band), QColor(90, 90, 90));
        EXPECT_TRUE(band->autoFillBackground());
    }
    // An item view fills its background with the `Base` role instead of `Window`.
    EXPECT_EQ(widget.userProfileView()->palette().color(QPalette::Base), QColor(110, 110, 110));
    EXPECT_EQ(widget.reflectPhotographingConditionsBtn()->font().pixelSize(), 14);
}

// Adds the executor that lets selections start jobs. It runs them within the call, so the core's
// log is complete as soon as the selection returns, while the deselection still waits for the
// dispatcher.
class PeloriaRawProfileApplyTest : public PeloriaRawProfileCommandsTest {
protected:
    void SetUp() override {
        PeloriaRawProfileCommandsTest::SetUp();
        core.files["raw"] = {true, true, false};
        core.files["jpeg"] = {true, false, false};
        view.setExecutor(&executor);
        // Drops anything logged by the inherited setup, so each test compares the log from its
        // first command.
        core.calls.clear();
    }
    rawsettingtest::InlineExecutor executor;
};

TEST_F(PeloriaRawProfileApplyTest, UserProfileOnASupportedRawFile) {
    view.setCurrentFileID("raw");
    EXPECT_TRUE(view.tableViewSelectionDidChange(ProfileTable::User, 1));
    EXPECT_EQ(status.getProcessingStatus(), ProcessingStatusProfileJob);
    // History is pushed before the settings are changed, and the attached profile is loaded after
    // the apply has put it there.
    EXPECT_EQ(core.calls, (std::vector<std::string>{"push", "apply b raw", "load raw"}));
    EXPECT_EQ(errors.messages, (std::vector<std::string>{"push user", "apply user b 0"}));
    dispatcher.RunAll();
    EXPECT_EQ(view.selectProfileValue(), 1);
    EXPECT_EQ(ui.deselected, std::vector<ProfileTable>{ProfileTable::User});
}

// A file the camera cannot develop takes the short way: a history push, then a result of 0 to the
// delegate. Nothing is applied or loaded, and "push user" is not sent.
TEST_F(PeloriaRawProfileApplyTest, JpegPushesHistoryAndKeepsTheMarks) {
    view.setCurrentFileID("jpeg");
    view.setSelectProfileValue(RawProfileView::kSelectCustom);
    view.tableViewSelectionDidChange(ProfileTable::User, 0);
    dispatcher.RunAll();
    EXPECT_EQ(core.calls, std::vector<std::string>{"push"});
    EXPECT_EQ(errors.messages, std::vector<std::string>{"apply user a 0"});
    EXPECT_EQ(view.selectProfileValue(), RawProfileView::kSelectCustom);
}

TEST_F(PeloriaRawProfileApplyTest, FailedApplyLeavesTheMarks) {
    core.applyResult = 0x9100;
    view.setCurrentFileID("raw");
    view.setSelectProfileValue(RawProfileView::kSelectCustom);
    view.tableViewSelectionDidChange(ProfileTable::User, 0);
    // The code reaches the delegate in decimal, 37120. There is no "push user" message, since that
    // one belongs to a successful apply.
    EXPECT_EQ(errors.messages, std::vector<std::string>{"apply user a " + std::to_string(0x9100)});
    EXPECT_EQ(view.selectProfileValue(), RawProfileView::kSelectCustom);
}

TEST_F(PeloriaRawProfileApplyTest, CameraSlot) {
    view.setCurrentFileID("raw");
    // Row 2 becomes slot 3 in the core calls and in the delegate messages, and -303 as the
    // selected value. The value is already set before the dispatcher runs; the row is deselected
    // afterwards.
    view.tableViewSelectionDidChange(ProfileTable::Camera, 2);
    EXPECT_EQ(core.calls, (std::vector<std::string>{"push", "slot 3 raw", "load raw"}));
    EXPECT_EQ(errors.messages, (std::vector<std::string>{"push slot 3", "apply slot 3 0"}));
    EXPECT_EQ(view.selectProfileValue(), -303);
    dispatcher.RunAll();
    EXPECT_EQ(ui.deselected, std::vector<ProfileTable>{ProfileTable::Camera});
}

TEST_F(PeloriaRawProfileApplyTest, ReflectPushesHistoryOnlyForASupportedRawFile) {
    view.setCurrentFileID("raw");
    view.setSelectProfileValue(0);
    view.onPushPhotographingCondition();
    dispatcher.RunAll();
    EXPECT_EQ(core.calls, (std::vector<std::string>{"push", "reflect"}));
    EXPECT_EQ(errors.messages, std::vector<std::string>{"reflect"});

    core.calls.clear();
    errors.messages.clear();
    // Returns the pane to idle by hand, so the second push starts from the same status as the
    // first and differs in the file alone.
    status.storeProcessingStatus(ProcessingStatusIdle);
    view.setCurrentFileID("jpeg");
    view.onPushPhotographingCondition();
    dispatcher.RunAll();
    EXPECT_TRUE(core.calls.empty());
    // The delegate is told about the button even for the JPEG, although the core is asked neither
    // to push nor to reflect.
    EXPECT_EQ(errors.messages, std::vector<std::string>{"reflect"});
}

// The pane's own buttons: the reflect button reflects the shooting conditions, the copy button asks
// for the edited file's attached profile to go to the camera (no name, no folder).
TEST_F(PeloriaRawProfileApplyTest, TheReflectAndCopyButtonsRunTheirCommands) {
    dialogtest::App();
    RawProfileViewWidget widget(view);
    view.setCurrentFileID("raw");
    // `click()` does nothing on a disabled button, so both are enabled here to test the commands
    // and not the enabling.
    widget.reflectPhotographingConditionsBtn()->setEnabled(true);
    widget.customSettingsCopyBtn()->setEnabled(true);
    widget.reflectPhotographingConditionsBtn()->click();
    dispatcher.RunAll();
    EXPECT_EQ(core.calls, (std::vector<std::string>{"push", "reflect"}));
    errors.messages.clear();
    widget.customSettingsCopyBtn()->click();
    EXPECT_EQ(errors.messages, std::vector<std::string>{"copy /"});
}

// A profile, a slot or the shooting conditions chosen for the file the pane showed, reaching the
// camera after it took another file's settings: nothing is applied, pushed or loaded, no job is asked
// for the selection either, and the pane is idle again.
TEST_F(PeloriaRawProfileApplyTest, AChoiceForAFileTheCameraLeftAppliesNothing) {
    struct Case {
        const char* name;
        std::function<void()> choose;
        ProfileTable table;
    };
    const Case cases[] = {
        {"a user profile", [&] { view.tableViewSelectionDidChange(ProfileTable::User, 1); }, ProfileTable::User},
        {"a camera slot", [&] { view.tableViewSelectionDidChange(ProfileTable::Camera, 2); },
         ProfileTable::Camera},
        {"the shooting conditions", [&] { view.onPushPhotographingCondition(); }, ProfileTable::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        status.storeProcessingStatus(ProcessingStatusIdle);
        core.calls.clear();
        errors.messages.clear();
        view.setCurrentFileID("raw");
        // Set after the file was chosen, so the pane still shows "raw" while the camera already
        // holds another file.
        core.storeFileID = "other";
        c.choose();
        dispatcher.RunAll();
        // The refusal stands alone in the log, which shows that the history push also lies inside
        // the guarded change and not ahead of it.
        EXPECT_EQ(core.calls, std::vector<std::string>{"refused raw"});
        EXPECT_EQ(errors.messages, std::vector<std::string>{});
        EXPECT_EQ(status.getProcessingStatus(), ProcessingStatusIdle);
        // The two tables clear their clicked row even though nothing was applied; the button has
        // no row to clear.
        EXPECT_EQ(ui.deselected.size(), c.table == ProfileTable::Other ? 0u : 1u);
        ui.deselected.clear();
    }
}

TEST_F(PeloriaRawProfileApplyTest, BusyStatusAppliesNothing) {
    view.setCurrentFileID("raw");
    status.storeProcessingStatus(ProcessingStatusConverting);
    EXPECT_FALSE(view.tableViewSelectionDidChange(ProfileTable::User, 0));
    EXPECT_FALSE(view.tableViewSelectionDidChange(ProfileTable::Camera, 0));
    view.onPushPhotographingCondition();
    dispatcher.RunAll();
    EXPECT_TRUE(core.calls.empty());
    EXPECT_TRUE(errors.messages.empty());
    // The refused commands must leave the status of the running work as it is. Setting it to idle
    // would open the gate while that work goes on.
    EXPECT_EQ(status.getProcessingStatus(), ProcessingStatusConverting);
}

using RawProfileLayout::Input;

// A pane whose fixed parts add up to 20 + 30 + 25 + 25 + 40 = 140, which leaves 460 of the 600 for
// the two lists.
Input PaneWithCamera(std::optional<int64_t> slotCount) {
    Input in;
    in.width = 240;
    in.height = 600;
    in.rawProfileLabelHeight = 20;
    in.reflectButtonHeight = 30;
    in.userTitleHeight = 25;
    in.cameraTitleHeight = 25;
    in.footerHeight = 40;
    in.shootingCheckWidth = 16;
    in.shootingCheckHeight = 16;
    in.cameraSlots = slotCount;
    return in;
}

TEST(PeloriaRawProfileLayout, ListHeights) {
    Input in = PaneWithCamera(7);
    EXPECT_DOUBLE_EQ(RawProfileLayout::GetProfileListHeight(in), 460);
    // Seven rows of 23. That is less than half of 460, so the camera list gets its full height and
    // the user list the remaining 299.
    EXPECT_DOUBLE_EQ(RawProfileLayout::getCameraProfileListMaxHeight(in), 161);
    EXPECT_DOUBLE_EQ(RawProfileLayout::GetCameraProfileListHeight(in), 161);
    EXPECT_DOUBLE_EQ(RawProfileLayout::GetUserProfileListHeight(in), 299);

    in.height = 300; // room 160: the camera list gets at most half
    EXPECT_DOUBLE_EQ(RawProfileLayout::GetCameraProfileListHeight(in), 80);
    EXPECT_DOUBLE_EQ(RawProfileLayout::GetUserProfileListHeight(in), 80);

    in.cameraSlots.reset();
    // An unknown slot count is laid out as if there were seven slots.
    EXPECT_DOUBLE_EQ(RawProfileLayout::getCameraProfileListMaxHeight(in), 161);

    in.height = 100; // less than the fixed parts: no room rather than a negative one
    EXPECT_DOUBLE_EQ(RawProfileLayout::GetProfileListHeight(in), 0);
    EXPECT_DOUBLE_EQ(RawProfileLayout::GetUserProfileListHeight(in), 0);
    EXPECT_DOUBLE_EQ(RawProfileLayout::GetCameraProfileListHeight(in), 0);

    Input noCamera = PaneWithCamera(0);
    noCamera.cameraListHidden = true;
    // With the camera list hidden the user list takes all 460. The camera title's height is still
    // deducted, as both titles keep their place.
    EXPECT_DOUBLE_EQ(RawProfileLayout::GetUserProfileListHeight(noCamera), 460);
    EXPECT_DOUBLE_EQ(RawProfileLayout::GetCameraProfileListHeight(noCamera), 0);

    Input userClosed = PaneWithCamera(3);
    userClosed.userListHidden = true;
    // Three slots need 69, but with the user list closed the camera list is stretched over the
    // whole room.
    EXPECT_DOUBLE_EQ(RawProfileLayout::GetCameraProfileListHeight(userClosed), 460);
}

// The y axis points up from the bottom edge, so each part's y is that of the part above minus its
// own height: 580, 550, 525, then 525 - 299 = 226, 201 and 40, which is exactly the top of the
// footer.
TEST(PeloriaRawProfileLayout, FramesStackDownFromTheReflectButton) {
    Input in = PaneWithCamera(7);
    const RawProfileLayout::Frames frames = RawProfileLayout::resizeSubviews(in);
    using Rect = RawProfileLayout::Rect;
    EXPECT_EQ(frames.rawProfileLabel, (Rect{0, 580, 240, 20}));
    EXPECT_EQ(frames.shootingProfileChk, (Rect{12, 550, 16, 16}));
    // The button begins where the check mark ends, 12 + 16 = 28, and takes the remaining 212 of
    // the width.
    EXPECT_EQ(frames.reflectButton, (Rect{28, 550, 212, 30}));
    EXPECT_EQ(frames.userProfileTitleView, (Rect{9, 525, 231, 25}));
    EXPECT_EQ(frames.userProfileScrollView, (Rect{0, 226, 240, 299}));
    EXPECT_EQ(frames.cameraProfileTitleView, (Rect{9, 201, 231, 25}));
    EXPECT_EQ(frames.cameraProfileScrollView, (Rect{0, 40, 240, 161}));
    EXPECT_EQ(frames.footerView, (Rect{0, 0, 240, 40}));

    in.userListHidden = true;
    in.cameraListHidden = true;
    const RawProfileLayout::Frames closed = RawProfileLayout::resizeSubviews(in);
    EXPECT_DOUBLE_EQ(closed.userProfileScrollView.height, 0);
    EXPECT_DOUBLE_EQ(closed.cameraProfileScrollView.height, 0);
    // In these coordinates y plus height is the upper edge, so the camera title touches the lower
    // edge of the user title when both lists are closed.
    EXPECT_DOUBLE_EQ(closed.cameraProfileTitleView.y + closed.cameraProfileTitleView.height,
                     closed.userProfileTitleView.y);
}

} // namespace

} // namespace RawProfileView_test
