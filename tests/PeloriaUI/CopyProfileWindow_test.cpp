// The copy-to-camera dialog's logic over a fake core and a scripted dialog service: the set-up of
// the slot rows, the destination word and slot name handed to the copy, the outcome alerts, the
// remembered choices and the camera lost while the nested dialogs run.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Common/Localizer.h"
#include "DialogTestSupport.h"
#include "Dialogs/DialogWindow.h"
#include "Dialogs/ProfileNameCore.h"
#include "Dialogs/QtDialogService.h"
#include "Dispatcher.h"
#include "FakeDialogService.h"
#include "UiTestApp.h"
#include "Views/CameraProfile/CopyProfileCore.h"
#include "Views/CameraProfile/CopyProfileWindowController.h"

namespace CopyProfileWindow_test {

namespace {

// One recorded copy request. Both copy methods of the fake fill this same record, so a test can
// compare an attached and a registered copy field by field. For "attached" the source is the file
// ID, for "registered" it is the folder and label joined by a slash.
struct CopyCall {
    std::string kind; // "attached" or "registered"
    std::string source;
    int64_t word = 0;
    std::string name;
};

// Scripted core: a test sets the fields first, drives the controller, then reads calls and saved.
// A copy is recorded but changes neither names nor toneStyles, so the slot rows do not reflect it
// afterwards.
class FakeCopyCore : public CopyProfileCore {
public:
    int64_t slotCount = 7;
    std::map<int64_t, std::string> names;
    std::map<int64_t, int64_t> toneStyles;
    std::map<std::string, std::string> files;
    // Returned by both copy methods. Zero takes the success path; a test that sets 0x1003 gets the
    // error alert instead.
    int64_t result = 0;
    // Handed out through adjustedOut by both copy methods, independently of result. With a zero
    // result it produces the warning alert.
    bool adjusted = false;
    // What LoadChoices returns. SaveChoices overwrites it, so a second controller on the same core
    // would start from the last saved choices, while saved keeps the whole sequence.
    CopyProfileChoices stored;
    std::vector<CopyCall> calls;
    std::vector<CopyProfileChoices> saved;

    int64_t GetCustomSettingsNum() override { return slotCount; }
    // The map's index operator adds an empty string for a slot without an entry, so reading an
    // unknown slot yields "" and also grows the map.
    std::string CustomSettingName(int64_t slot) override { return names[slot]; }
    // A slot without an entry answers -1, which the dialog shows as a row without a caption, the
    // same as an explicit -1.
    int64_t CustomSettingToneStyle(int64_t slot) override {
        const auto found = toneStyles.find(slot);
        return found != toneStyles.end() ? found->second : -1;
    }
    // An ID missing from files gives no path. That is how a test plays a file that is no longer
    // known, which must end before a copy is recorded.
    std::optional<std::string> FilePath(const std::string& fileID) override {
        const auto found = files.find(fileID);
        return found != files.end() ? std::optional<std::string>(found->second) : std::nullopt;
    }
    int64_t SetCustomSettingsByAttachedProfile(const std::string& fileID, int64_t word,
                                               const std::string& name, bool& adjustedOut) override {
        calls.push_back({"attached", fileID, word, name});
        // Written whatever result holds, so a test can set the two independently.
        adjustedOut = adjusted;
        return result;
    }
    int64_t SetCustomSettingsByRegisteredProfile(const std::string& folder, const std::string& label,
                                                 int64_t word, const std::string& name,
                                                 bool& adjustedOut) override {
        // Folder "/profiles" and label "Mine" are recorded as "/profiles/Mine", which lets one
        // string check both arguments.
        calls.push_back({"registered", folder + "/" + label, word, name});
        adjustedOut = adjusted;
        return result;
    }
    CopyProfileChoices LoadChoices() override { return stored; }
    void SaveChoices(const CopyProfileChoices& choices) override {
        stored = choices;
        saved.push_back(choices);
    }
};

// Counts the calls and does nothing else. Since closeWindow leaves the controller alive, its
// results can still be read after the window has closed.
class FakeCopyView : public CopyProfileWindowController::View {
public:
    int refreshes = 0;
    int closes = 0;
    void refresh() override { ++refreshes; }
    void closeWindow() override { ++closes; }
};

// Short names for the controller's own dialog kinds, so the expectations follow the constants and
// not a second copy of the strings.
constexpr const char* kSlotName = CopyProfileWindowController::kSlotNameDialog;
constexpr const char* kAlert = CopyProfileWindowController::kAlertDialog;

class PeloriaCopyProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::App();
        Localizer::Install();
        core.files["file-1"] = "/pictures/P1.ORW";
        core.names = {{1, "one"}, {2, "two"}, {3, "three"}};
        // Set before a test calls initializeController, so that refreshes during the set-up are
        // counted too.
        dialog.setView(&view);
    }
    // Selects the attached route with an ID that SetUp has registered in core.files.
    void AttachedProfile() { dialog.currentFileID = "file-1"; }
    // The registered route needs the name and the folder together; currentFileID stays empty. A
    // name without a folder is refused with 0x1002.
    void RegisteredProfile() {
        dialog.profileName = "Mine";
        dialog.profileSavePath = "/profiles";
    }
    // The slot-name dialog's OK with the typed name: the copy runs inside it.
    void SlotNameOK(const std::string& name) {
        // Must be queued before didPushCopy, which runs the dialog and takes its answer within the
        // same call.
        dialogs.answers.push_back({DialogResultOK, {{"customName", name}}});
    }
    // The kinds in the order the dialogs were run, so one comparison checks both which dialogs
    // opened and their sequence.
    std::vector<std::string> Kinds() const {
        std::vector<std::string> kinds;
        for (const DialogRequest& request : dialogs.ran)
            kinds.push_back(request.kind);
        return kinds;
    }

    FakeCopyCore core;
    uitest::FakeDialogService dialogs;
    FakeCopyView view;
    // Declared last because it is built from core and dialogs and later gets a pointer to view.
    // Members are destroyed in reverse order, so the controller goes before the objects it uses.
    CopyProfileWindowController dialog{core, dialogs};
};

// The stored slot 6 does not exist on a camera with four slots, so the selection falls back to
// slot 1. The three rows left over are hidden and the reported height reduction is 63.
TEST_F(PeloriaCopyProfileTest, FourSlotsHideTheLastRowsAndForgetASelectionBeyondThem) {
    core.slotCount = 4;
    core.stored.selectedCustomSetting = 6;
    // One slot for each kind of code: 5 has a caption, while 0, -1 and 99 have none.
    core.toneStyles = {{1, 5}, {2, 0}, {3, -1}, {4, 99}};
    dialog.initializeController();
    EXPECT_EQ(dialog.lSelectedCustomSetting(), 1);
    EXPECT_EQ(dialog.heightReduction(), 63);
    // Rows count from 0 and slots from 1, so row 3 is slot 4, the last one visible here.
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ(dialog.rows()[row].visible, row < 4) << row;
    EXPECT_TRUE(dialog.rows()[0].checked);
    EXPECT_EQ(dialog.rows()[0].name, "one");
    EXPECT_EQ(dialog.rows()[0].toneStyleKey, "RawSetting_TONESTYLE_SALONSTD");
    // 0, -1 and codes outside the table show no caption.
    EXPECT_EQ(dialog.rows()[1].toneStyleKey, "");
    EXPECT_EQ(dialog.rows()[2].toneStyleKey, "");
    EXPECT_EQ(dialog.rows()[3].toneStyleKey, "");
    EXPECT_FALSE(dialog.rows()[0].buttonTitle.empty());
    // Checks that the set-up reached the view, without fixing how many refreshes it takes.
    EXPECT_GT(view.refreshes, 0);
}

// Covers both ends of the table: 1 and 20 still have a caption, -1 and 21 just outside give an
// empty key.
TEST_F(PeloriaCopyProfileTest, ToneStyleCaptionTable) {
    EXPECT_EQ(ToneStyleCaptionKey(1), "RawSetting_TONESTYLE_TERRANE");
    EXPECT_EQ(ToneStyleCaptionKey(13), "RawSetting_TONESTYLE_GRANITO_Y");
    EXPECT_EQ(ToneStyleCaptionKey(20), "RawSetting_TONESTYLE_VERIDA");
    EXPECT_EQ(ToneStyleCaptionKey(-1), "");
    EXPECT_EQ(ToneStyleCaptionKey(21), "");
}

TEST_F(PeloriaCopyProfileTest, BoxesEnableCopyAndTheSlotRows) {
    dialog.initializeController();
    // Copy is enabled when at least one box is on, whereas the slot rows follow the custom box
    // alone. With current only, Copy works although the rows are disabled.
    const struct {
        bool current, custom, copyEnabled;
    } cases[] = {{true, true, true}, {true, false, true}, {false, true, true}, {false, false, false}};
    // The cases run on one dialog in turn, so each call must also undo the state the previous case
    // left.
    for (const auto& c : cases) {
        dialog.didSelectCopyTo(c.current, c.custom);
        EXPECT_EQ(dialog.copyEnabled(), c.copyEnabled) << c.current << c.custom;
        EXPECT_EQ(dialog.customEnabled(), c.custom) << c.current << c.custom;
    }
    // The last case left the custom box off. The selection is still taken, so the controller does
    // not tie it to the rows being enabled.
    dialog.didSelectCustomSetting(5);
    EXPECT_EQ(dialog.lSelectedCustomSetting(), 5);
    EXPECT_TRUE(dialog.rows()[4].checked);
    EXPECT_FALSE(dialog.rows()[0].checked);
}

TEST_F(PeloriaCopyProfileTest, DestinationWordAndSlotName) {
    // The word combines the destinations: 0x8000 stands for the current settings and the low part
    // carries the slot, so slot 3 with current gives 0x8000 + 3 = 0x8003. Slot 3 is selected in
    // each case, yet with the custom box off the word stays 0x8000 and the name empty.
    const struct {
        const char* label;
        bool attached, current, custom;
        // No value means that no name was typed, and the slot then keeps the name the core
        // reports. The bytes C2 A5 are the yen sign in UTF-8. Their literal is split before "B"
        // because B is a hex digit and would otherwise be read as part of the escape.
        std::optional<std::string> typed;
        int64_t word;
        // The attached route turns the yen sign into a backslash, while the registered route
        // passes the typed bytes unchanged.
        std::string name;
    } cases[] = {
        {"current only", true, true, false, std::nullopt, 0x8000, ""},
        {"current only, registered", false, true, false, std::nullopt, 0x8000, ""},
        {"slot 3 and current", true, true, true,
         std::string("A\xC2\xA5"
                     "B"),
         0x8003, "A\\B"},
        {"slot 3, registered keeps the yen sign", false, true, true,
         std::string("A\xC2\xA5"
                     "B"),
         0x8003,
         "A\xC2\xA5"
         "B"},
        {"slot 3 without a name keeps the slot's", true, false, true, std::nullopt, 3, "three"},
    };
    for (const auto& c : cases) {
        // A new core for each case, so calls holds exactly the one copy of that case.
        FakeCopyCore local;
        local.files["file-1"] = "/pictures/P1.ORW";
        local.names[3] = "three";
        uitest::FakeDialogService noDialogs;
        CopyProfileWindowController copy(local, noDialogs);
        if (c.attached)
            copy.currentFileID = "file-1";
        else {
            copy.profileName = "Mine";
            copy.profileSavePath = "/profiles";
        }
        copy.initializeController();
        // The slot is chosen before the boxes are set, which shows that changing the boxes does
        // not reset it.
        copy.didSelectCustomSetting(3);
        copy.didSelectCopyTo(c.current, c.custom);
        // Called directly and not through didPushCopy, so the slot-name dialog does not run and
        // the typed name comes from the table.
        EXPECT_EQ(copy.doSetCustomSettings(c.typed), 0) << c.label;
        ASSERT_EQ(local.calls.size(), 1u) << c.label;
        EXPECT_EQ(local.calls[0].kind, c.attached ? "attached" : "registered") << c.label;
        EXPECT_EQ(local.calls[0].source, c.attached ? "file-1" : "/profiles/Mine") << c.label;
        EXPECT_EQ(local.calls[0].word, c.word) << c.label;
        EXPECT_EQ(local.calls[0].name, c.name) << c.label;
        EXPECT_TRUE(noDialogs.ran.empty()) << c.label;
    }
}

// With no slot to write there is no name to ask for, so the copy runs without a nested dialog.
// Slot 2 is still remembered, though nothing was copied to it.
TEST_F(PeloriaCopyProfileTest, CopyToCurrentOnlyRemembersTheChoicesAndCloses) {
    AttachedProfile();
    dialog.initializeController();
    dialog.didSelectCopyTo(true, false);
    dialog.didSelectCustomSetting(2);
    dialog.didPushCopy(1);
    EXPECT_TRUE(dialogs.ran.empty());
    ASSERT_EQ(core.saved.size(), 1u);
    EXPECT_TRUE(core.saved[0].copyToCurrent);
    EXPECT_FALSE(core.saved[0].copyToCustom);
    EXPECT_EQ(core.saved[0].selectedCustomSetting, 2);
    EXPECT_EQ(view.closes, 1);
    EXPECT_EQ(dialog.resultBtnTag(), 1);
}

// A failure ends in an alert with its Cancel button hidden. The choices are not saved and the
// window stays open, so the user can try again.
TEST_F(PeloriaCopyProfileTest, FailedCopyShowsTheErrorAlertAndKeepsTheDialog) {
    AttachedProfile();
    core.result = 0x1003;
    dialog.initializeController();
    dialog.didSelectCopyTo(true, false);
    dialog.didPushCopy(1);
    ASSERT_EQ(Kinds(), (std::vector<std::string>{kAlert}));
    EXPECT_EQ(dialogs.ran[0].windowTitleKey, "ERROR_TITLE_MSG");
    EXPECT_EQ(dialogs.ran[0].messageKey, "ERROR_ALERT_MESSAGE_ERROR_CAMERA_PROFILE_COPY_FAILED");
    EXPECT_EQ(dialogs.ran[0].values.at("hideCancel"), "1");
    EXPECT_EQ(dialog.iSettingResult(), -1);
    EXPECT_TRUE(core.saved.empty());
    EXPECT_EQ(view.closes, 0);
}

// The core succeeds but reports adjusted values, which makes the setting result 1: neither a clean
// 0 nor the -1 of a failure. The choices are saved and the window closes as after a plain success.
TEST_F(PeloriaCopyProfileTest, AdjustedSettingsWarnButTheCopyCounts) {
    RegisteredProfile();
    core.adjusted = true;
    dialog.initializeController();
    SlotNameOK("new");
    dialog.didPushCopy(1);
    // No box was touched, so the slot-name dialog appears because default choices have the custom
    // box on. The alert comes second, since the copy runs inside that dialog.
    ASSERT_EQ(Kinds(), (std::vector<std::string>{kSlotName, kAlert}));
    EXPECT_EQ(dialogs.ran[0].values.at("lCustomNo"), "1");
    EXPECT_EQ(dialogs.ran[0].values.at("profileName"), "Mine");
    EXPECT_EQ(dialogs.ran[1].windowTitleKey, "WARN_TITLE_MSG");
    EXPECT_EQ(dialogs.ran[1].messageKey, "ERROR_ALERT_MESSAGE_WARN_CAMERA_PROFILE_REJECT");
    // The query made from the slot-name dialog was answered with 0, so the adjustment is not
    // passed on to it as a failure.
    EXPECT_EQ(dialogs.queryResults, (std::vector<int64_t>{0}));
    EXPECT_EQ(dialog.iSettingResult(), 1);
    EXPECT_EQ(core.saved.size(), 1u);
    EXPECT_EQ(view.closes, 1);
}

// Both buttons of the nested dialog finish this one and save the choices; only closing it without
// a button returns the user to the open window.
TEST_F(PeloriaCopyProfileTest, SlotNameDialogOutcomes) {
    const struct {
        const char* label;
        DialogAnswer answer;
        bool saved;
        int closes;
    } cases[] = {
        {"OK copies and closes", {DialogResultOK, {{"customName", "x"}}}, true, 1},
        {"its Cancel closes this one too", {DialogResultCancel, {}}, true, 1},
        {"closed without a button keeps this one open", {DialogResultNone, {}}, false, 0},
    };
    for (const auto& c : cases) {
        FakeCopyCore local;
        local.files["file-1"] = "/pictures/P1.ORW";
        uitest::FakeDialogService scripted;
        FakeCopyView shown;
        CopyProfileWindowController copy(local, scripted);
        copy.setView(&shown);
        copy.currentFileID = "file-1";
        copy.initializeController();
        scripted.answers.push_back(c.answer);
        copy.didPushCopy(1);
        EXPECT_EQ(!local.saved.empty(), c.saved) << c.label;
        EXPECT_EQ(shown.closes, c.closes) << c.label;
        // The tag stays 1 in the three cases: it holds the button pushed in this dialog, not how
        // the nested one ended.
        EXPECT_EQ(copy.resultBtnTag(), 1) << c.label;
    }
}

TEST_F(PeloriaCopyProfileTest, UnknownFileAndMissingProfileCopyNothing) {
    dialog.currentFileID = "gone";
    dialog.initializeController();
    // The unknown ID comes back as a return value alone; this method raises no alert for it.
    EXPECT_EQ(dialog.doSetCustomSettings(std::nullopt), 0x9100);
    EXPECT_TRUE(dialogs.ran.empty());

    // Neither a file nor a whole registered profile.
    dialog.currentFileID.clear();
    // The file ID is now empty and the folder was never set, so neither route is complete and the
    // code changes to 0x1002.
    dialog.profileName = "Mine";
    EXPECT_EQ(dialog.doSetCustomSettings(std::string("x")), 0x1002);
    EXPECT_TRUE(core.calls.empty());
}

TEST_F(PeloriaCopyProfileTest, CameraLostDuringTheSlotNameDialogEndsWithResultZero) {
    AttachedProfile();
    dialog.initializeController();
    // The hook runs while the nested dialog is up, so the loss arrives in the middle of
    // didPushCopy. The flag is set before closeWindow, as in the other tests of a lost camera.
    dialogs.duringRun = [this](const DialogRequest& request) {
        if (request.kind == kSlotName) {
            dialog.setDisconnected(true);
            dialog.closeWindow();
        }
    };
    // Stands for a slot-name dialog that ends without a button because the controller closed it.
    dialogs.answers.push_back({DialogResultNone, {}});
    dialog.didPushCopy(1);
    EXPECT_EQ(dialogs.closed, (std::vector<std::string>{kSlotName}));
    // Without a disconnection the same answer leaves the tag at 1 and the window open. The flag is
    // what turns it into tag 0 and a close.
    EXPECT_EQ(dialog.resultBtnTag(), 0);
    EXPECT_EQ(view.closes, 1);
    EXPECT_TRUE(core.saved.empty());
    EXPECT_TRUE(core.calls.empty());
}

// An alert is not closed from outside: closeWindow only notes the request, and the window closes
// once the alert has ended.
TEST_F(PeloriaCopyProfileTest, CameraLostDuringTheOutcomeAlertClosesWhenItEnds) {
    AttachedProfile();
    core.result = 0x1003;
    dialog.initializeController();
    dialog.didSelectCopyTo(true, false);
    dialogs.duringRun = [this](const DialogRequest& request) {
        if (request.kind == kAlert) {
            dialog.setDisconnected(true);
            dialog.closeWindow();
            // The alert stays until it ends.
            EXPECT_EQ(view.closes, 0);
        }
    };
    dialog.didPushCopy(1);
    EXPECT_TRUE(dialogs.closed.empty());
    EXPECT_EQ(view.closes, 1);

    // Without anything nested the window closes at once.
    FakeCopyView other;
    // This controller has no dialog running, so there is nothing to wait for and closeWindow
    // reaches the view directly.
    CopyProfileWindowController idle(core, dialogs);
    idle.setView(&other);
    idle.setDisconnected(true);
    idle.closeWindow();
    EXPECT_EQ(other.closes, 1);
}

// Two levels are open here: the slot-name dialog and, from the copy inside it, the alert. The
// alert ends first, then the slot-name dialog is closed, then the window. Its queued OK no longer
// counts: the tag is 0 and nothing is saved.
TEST_F(PeloriaCopyProfileTest, CameraLostDuringTheAlertOfASlotCopyEndsBothAfterIt) {
    AttachedProfile();
    core.result = 0x1003;
    dialog.initializeController();
    dialogs.duringRun = [this](const DialogRequest& request) {
        if (request.kind == kAlert) {
            dialog.setDisconnected(true);
            dialog.closeWindow();
            // Checked inside the hook, because only there is it visible that the slot-name dialog
            // is left alone while the alert is up.
            EXPECT_TRUE(dialogs.closed.empty());
        }
    };
    SlotNameOK("x");
    dialog.didPushCopy(1);
    EXPECT_EQ(Kinds(), (std::vector<std::string>{kSlotName, kAlert}));
    EXPECT_EQ(dialogs.closed, (std::vector<std::string>{kSlotName}));
    EXPECT_EQ(dialog.resultBtnTag(), 0);
    EXPECT_EQ(view.closes, 1);
    EXPECT_TRUE(core.saved.empty());
}

TEST(PeloriaCopyProfilePlacement, SlotNameDialogBesideTheCancelButtonInsideTheScreen) {
    const ScreenRect visible{0, 0, 1000, 800};
    const ScreenRect cancel{300, 20, 80, 30};
    const ScreenRect slotName{0, 0, 400, 150};
    // With y growing upwards, the slot-name dialog takes the left and top edges of the Cancel
    // button: x = 100 + 300 = 400 and y = 300 + 20 + 30 - 150 = 200. Results below 0 become 0. The
    // expected upper limits, 500 and 400, equal the screen size less the copy dialog's own 500 by
    // 400.
    const struct {
        const char* label;
        ScreenRect dialog;
        ScreenPoint origin;
    } cases[] = {
        {"inside", {100, 300, 500, 400}, {400, 200}},
        {"past the right edge", {700, 300, 500, 400}, {500, 200}},
        {"below the bottom", {100, 50, 500, 400}, {400, 0}},
        {"above the top", {100, 600, 500, 400}, {400, 400}},
        {"left of the left edge", {-400, 300, 500, 400}, {0, 200}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SlotNameDialogOrigin(c.dialog, cancel, slotName, visible), c.origin) << c.label;
}

// The window through the application's dialog service.
class NoNames : public ProfileNameCore {
public:
    // Reports each name as free, so a typed name is not refused as a duplicate.
    bool IsRegisteredProfileNameUsed(const std::string&, const std::string&) override { return false; }
    std::string CustomSettingName(int64_t) override { return {}; }
    int64_t SetCustomName(int64_t, const std::string&) override { return 0; }
};

// Searches nested children too and returns the first match. The callers use the pointer unchecked,
// so a tag that is not in the window would crash the test.
QPushButton* ButtonOf(QWidget* window, int tag) {
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (DialogWindow::buttonTag(button) == tag)
            return button;
    return nullptr;
}

class PeloriaCopyProfileServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialogtest::App();
        core.files["file-1"] = "/pictures/P1.ORW";
        core.slotCount = 4;
        service.setProfileNameCore(&names);
        service.setDispatcher(&dispatcher);
        service.setCopyProfileCore(&core);
        // The kind is also the name under which the tests hook the window and close it, so these
        // strings must agree.
        request.kind = "CopyProfileWindowController";
        request.values["currentFileID"] = "file-1";
    }

    FakeCopyCore core;
    NoNames names;
    InlineDispatcher dispatcher;
    // Declared after the fakes it gets pointers to, so it is destroyed before them.
    QtDialogService service;
    DialogRequest request;
};

TEST_F(PeloriaCopyProfileServiceTest, WindowShowsTheSlotsAndCancels) {
    // Starts at a value the count cannot give, and the two flags below start as true, so the test
    // fails if the callback never runs.
    int visibleRadios = -1;
    bool copyEnabledWithoutBoxes = true, radiosEnabledWithoutCustom = true;
    dialogtest::OnDialog("CopyProfileWindowController", [&](QWidget* window) {
        visibleRadios = 0;
        for (QRadioButton* radio : window->findChildren<QRadioButton*>())
            visibleRadios += radio->isVisible() ? 1 : 0;
        // Clicking runs the same handlers as a user would; changing the check state behind them
        // would not test the enabling of Copy.
        for (QCheckBox* box : window->findChildren<QCheckBox*>())
            if (box->isChecked())
                box->click();
        copyEnabledWithoutBoxes = ButtonOf(window, DialogResultOK)->isEnabled();
        radiosEnabledWithoutCustom = window->findChildren<QRadioButton*>().front()->isEnabled();
        ButtonOf(window, DialogResultCancel)->click();
    });
    EXPECT_EQ(service.runDialog(request).result, DialogResultCancel);
    EXPECT_EQ(visibleRadios, 4);
    EXPECT_FALSE(copyEnabledWithoutBoxes);
    EXPECT_FALSE(radiosEnabledWithoutCustom);
    EXPECT_TRUE(core.saved.empty());
}

// With the custom box off no slot name is asked for, so a single key press completes the copy.
TEST_F(PeloriaCopyProfileServiceTest, ReturnCopiesToTheCurrentSettings) {
    core.stored.copyToCustom = false;
    dialogtest::OnDialog("CopyProfileWindowController", [](QWidget* window) {
        // The focus sits on a check box, so Return has to reach the default button by itself and
        // not through a focused button.
        window->findChildren<QCheckBox*>().front()->setFocus();
        dialogtest::TypeKey(window, Qt::Key_Return);
    });
    EXPECT_EQ(service.runDialog(request).result, DialogResultOK);
    ASSERT_EQ(core.calls.size(), 1u);
    EXPECT_EQ(core.calls[0].word, CopyProfileWindowController::kCopyToCurrent);
    EXPECT_EQ(core.saved.size(), 1u);
}

TEST_F(PeloriaCopyProfileServiceTest, CameraLostDuringTheSlotNameDialogClosesBoth) {
    bool slotNameShown = false;
    dialogtest::OnDialog("CopyProfileWindowController", [&](QWidget* window) {
        // Registered before the click below, because that click does not return until the
        // slot-name dialog has ended.
        dialogtest::OnDialog("CustomNameChangeWindowController", [&](QWidget*) {
            slotNameShown = true;
            // Names the outer dialog although the inner one is on top; both have to end for
            // runDialog to return, with no button as the result.
            service.closeDialog("CopyProfileWindowController");
        });
        ButtonOf(window, DialogResultOK)->click();
    });
    EXPECT_EQ(service.runDialog(request).result, DialogResultNone);
    EXPECT_TRUE(slotNameShown);
    EXPECT_TRUE(core.calls.empty());
    EXPECT_TRUE(core.saved.empty());
}

} // namespace

} // namespace CopyProfileWindow_test
