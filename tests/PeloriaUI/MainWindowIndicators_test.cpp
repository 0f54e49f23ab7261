// The main window's busy indicators, progress windows and attention dialog, over a fake window and
// the scripted dialog service.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Controller/MainWindowIndicators.h"
#include "Controller/ProcessingStatus.h"
#include "DialogTestSupport.h"
#include "FakeDialogService.h"
#include "FileController.h"
#include "MainController.h"

namespace MainWindowIndicators_test {

namespace {

// Stands in for the main window. Setters either record their calls in order or keep the latest
// state, and getters return plain fields that a test sets before calling the indicators. Nothing
// here touches a real window or thread, so a test controls when posted work runs.
class FakeHost : public IMainWindowIndicatorHost {
public:
    // Tests set this to false to act as a worker thread; runPosted sets it back to true and leaves
    // it there.
    bool mainThread = true;
    std::deque<std::function<void()>> posted;
    int32_t splitMode = 0;
    int32_t activePane = 0;
    // Spinner calls in order: "<pane> hide|show".
    std::vector<std::string> spinners;
    bool overlayHidden = true;
    // Keeps the whole history, while settingHidden keeps the latest value. A hide followed by a
    // show leaves settingHidden false, so the history is needed to see that the hide happened.
    std::vector<bool> hideSettingCalls;
    bool settingHidden = false;
    int reloads = 0;
    std::vector<std::string> selected;
    std::vector<std::string> proc;
    FileController registry;
    int32_t status = ProcessingStatusIdle;
    std::vector<bool> enabledCalls;
    int copies = 0;

    bool isMainThread() const override { return mainThread; }
    void postToMain(std::function<void()> block) override { posted.push_back(std::move(block)); }
    // Drains the queue as the main thread would. The flag is set first so that a block asking
    // isMainThread gets true instead of posting itself again. Each block is taken off the queue
    // before it runs, so a block may post more work, which the same loop then picks up.
    void runPosted() {
        mainThread = true;
        while (!posted.empty()) {
            auto block = std::move(posted.front());
            posted.pop_front();
            block();
        }
    }
    int32_t previewSplitMode() const override { return splitMode; }
    int32_t activePreviewIndex() const override { return activePane; }
    // The format is relied on by a test that splits the string: one digit for the pane, a space,
    // then the word. A pane number above 9 would break that split.
    void setPreviewIndicatorHidden(int32_t pane, bool hidden) override {
        spinners.push_back(std::to_string(pane) + (hidden ? " hide" : " show"));
    }
    // Reads back what the setter stored, so code that compares the overlay's current state with
    // the wanted one sees its own earlier changes.
    bool isProgressIndicatorViewHidden() const override { return overlayHidden; }
    void setProgressIndicatorViewHidden(bool hidden) override { overlayHidden = hidden; }
    void setHideSetting(bool hide) override {
        hideSettingCalls.push_back(hide);
        settingHidden = hide;
    }
    void reloadData() override { ++reloads; }
    std::vector<std::string> getSelectedFileIDList() const override { return selected; }
    std::vector<std::string> procFileIDList() const override { return proc; }
    FileController& fileRegistry() override { return registry; }
    int32_t processingStatus() const override { return status; }
    void setEnabledMainWindow(bool enabled) override { enabledCalls.push_back(enabled); }
    void saveCopyImage() override { ++copies; }
    std::string copyFolderPath() const override { return "/copies"; }
    int32_t previewDisplayMode() const override { return 1; }
    // The placement test depends on these numbers: the centre is 100 + 800 / 2 = 500 across and
    // 200 + 600 / 2 = 500 up.
    ScreenRect mainWindowFrame() const override { return {100, 200, 800, 600}; }

    // A registered file of the type and support code.
    void addFile(const std::string& id, int32_t type, int64_t support) {
        auto* info = new PLRFileInfo;
        info->m_fileID = id;
        info->m_fileType = type;
        info->m_supportCode = support;
        registry.AddFileInfo(info);
        // Gives up the reference that came with new, after the registry has been handed the
        // record. The pointer must not be used past this line.
        info->Release();
    }
};

// The scripted service, also recording closed dialogs and answering a progress window's index.
class Dialogs : public uitest::FakeDialogService {
public:
    std::vector<std::string> closed;
    // Read when a window is opened, not when its index is asked for. Changing it affects the next
    // window opened, while one already open keeps its old index.
    int32_t progressIndex = 0;
    // Settings-list state when each progress window opened.
    std::vector<bool> settingHiddenAtOpen;
    FakeHost* host = nullptr;

    void closeDialog(const std::string& kind) override { closed.push_back(kind); }
    // Takes the settings-list state first, since the caller may show the list again as soon as the
    // window is open. The base call is made for what it records, and the window it returns is
    // dropped at once. The caller gets an IndexedProgress instead, writing to the same
    // progressLog.
    std::unique_ptr<IProgressWindow> openProgress(const ProgressRequest& request) override {
        if (host != nullptr)
            settingHiddenAtOpen.push_back(host->settingHidden);
        uitest::FakeDialogService::openProgress(request);
        return std::make_unique<IndexedProgress>(progressLog, progressIndex);
    }

private:
    // Holds its index by value but its log by reference, so the Dialogs object must outlive the
    // windows it hands out.
    class IndexedProgress : public uitest::FakeProgressWindow {
    public:
        IndexedProgress(std::vector<std::string>& log, int32_t index)
            : FakeProgressWindow(log), m_index(index) {}
        int32_t currentIndex() const override { return m_index; }

    private:
        int32_t m_index;
    };
};

// Member order matters. The indicators take references to host and dialogs, so those are declared
// first; they are then built before the indicators and destroyed after them.
struct Fixture {
    FakeHost host;
    Dialogs dialogs;
    MainWindowIndicators indicators{host, dialogs};
    Fixture() {
        dialogtest::App();
        dialogs.host = &host;
    }
};

// Looks the key up through the same Localizer, so expected titles follow the string table and need
// no fixed wording here.
std::string Text(const char* key) {
    return Localizer::text(key).toStdString();
}

TEST(MainIndicatorsCameraError, EveryRowGivesItsKeyAndStatus) {
    const std::map<int64_t, std::pair<const char*, int32_t>> rows = {
        {MC_ERR_CHANGE_NOT_STORED, {"ERROR_ALERT_MESSAGE_ERROR_CHANGE_NOT_STORED_MSG", 3}},
        {MC_ERR_CONVERTED_WITHOUT_CHANGE, {"ERROR_ALERT_MESSAGE_ERROR_CONVERTED_WITHOUT_CHANGE_MSG", 3}},
        {MC_ERR_NOT_HELD, {"ERROR_ALERT_MESSAGE_ERROR_NO_EDITED_FILE_MSG", 3}},
        {0x90005, {"ERROR_ALERT_MESSAGE_ERROR_NO_EDITED_FILE_MSG", 3}},
        {0x1004, {"ERROR_ALERT_MESSAGE_LOADLIB_FAIL_MSG", 4}},
        {0x1005, {"ERROR_ALERT_MESSAGE_UNSUPPORTED_MSG", 3}},
        {0x1015, {"ERROR_ALERT_MESSAGE_INVALID_CAMERAMODE_MSG", 3}},
        {0x2003, {"ERROR_ALERT_MESSAGE_ERROR_COMBINATION_MSG", 3}},
        {0x2004, {"ERROR_ALERT_MESSAGE_ERROR_WRITE_MSG", 3}},
        {0x90001, {"ERROR_ALERT_MESSAGE_ERROR_SETTINGFILES_MSG", 4}},
        {0x90003, {"ERROR_ALERT_MESSAGE_ERROR_SETTINGFILES_MSG", 4}},
        {0x90004, {"ERROR_ALERT_MESSAGE_ERROR_CAPABILITY_NOT_EXIST_MSG", 3}},
        {0x91001, {"ERROR_ALERT_MESSAGE_ERROR_FILE_OPEN_MSG", 3}},
        {0x91002, {"ERROR_ALERT_MESSAGE_ERROR_FILE_READ_MSG", 3}},
        {0x91003, {"ERROR_ALERT_MESSAGE_ERROR_FILE_DELETE_MSG", 3}},
        {0x91004, {"ERROR_ALERT_MESSAGE_ERROR_FILE_RENAME_MSG", 3}},
    };
    // A new fixture for each row keeps an open dialog from one code from affecting the next, and
    // lets the test expect exactly one dialog each time.
    for (const auto& [code, row] : rows) {
        SCOPED_TRACE(code);
        Fixture f;
        f.indicators.setCameraError(code, "/photos/P1.ORW");
        ASSERT_EQ(f.dialogs.shown.size(), 1U);
        const DialogRequest& shown = f.dialogs.shown[0];
        EXPECT_EQ(shown.kind, "ErrorAlertWindowController");
        EXPECT_EQ(shown.windowTitleKey, "ERROR_TITLE_MSG");
        EXPECT_EQ(shown.titleKey, Text(row.first));
        // A lookup that merely handed back its key would satisfy the comparison above, so this
        // check proves that the key has a real text.
        EXPECT_NE(shown.titleKey, row.first);
        EXPECT_EQ(shown.messageKey, "/photos/P1.ORW");
        // Dialog values travel as strings, so the numeric status is compared in its text form, 3
        // as "3".
        EXPECT_EQ(shown.values.at("errorStatus"), std::to_string(row.second));
        EXPECT_EQ(shown.values.at("isList"), "0");
    }
}

TEST(MainIndicatorsCameraError, CodesWithoutARowShowNothing) {
    // The list mixes zero, a negative code, gaps between known codes (0x90002 lies between 0x90001
    // and 0x90003) and a value too wide for 32 bits. Cut to 32 bits, that last one would turn into
    // -1.
    for (int64_t code : {int64_t{0}, int64_t{0x90002}, int64_t{0x1001}, int64_t{0x2002}, int64_t{-1},
                         int64_t{0x7fffffffffff}}) {
        SCOPED_TRACE(code);
        Fixture f;
        f.indicators.setCameraError(code, "message");
        EXPECT_TRUE(f.dialogs.shown.empty());
        EXPECT_FALSE(f.indicators.isAttentionDialogOpen());
    }
}

TEST(MainIndicatorsCameraError, FromAWorkerTheDialogOpensOnTheMainThread) {
    Fixture f;
    f.host.mainThread = false;
    f.indicators.setCameraError(0x91002, "");
    // Nothing may open while the caller is off the main thread; the dialog appears once the posted
    // block runs. The empty message also shows that a code with a row opens its dialog without any
    // message text.
    EXPECT_TRUE(f.dialogs.shown.empty());
    f.host.runPosted();
    ASSERT_EQ(f.dialogs.shown.size(), 1U);
    EXPECT_EQ(f.dialogs.shown[0].messageKey, "");
}

TEST(MainIndicatorsAttention, TheSamePlainErrorTwiceLeavesOneDialogAnotherReplacesIt) {
    Fixture f;
    f.indicators.setCameraError(0x91002, "/a.ORW");
    // Same code and same message as the dialog already open, so it is neither closed nor shown
    // again.
    f.indicators.setCameraError(0x91002, "/a.ORW");
    EXPECT_EQ(f.dialogs.shown.size(), 1U);
    EXPECT_TRUE(f.dialogs.closed.empty());
    // A different code gives a different title, so the open dialog is closed and a second one
    // shown, even though the message is unchanged.
    f.indicators.setCameraError(0x91001, "/a.ORW");
    EXPECT_EQ(f.dialogs.shown.size(), 2U);
    EXPECT_EQ(f.dialogs.closed, std::vector<std::string>{"ErrorAlertWindowController"});
    f.indicators.closeAttentionDialog();
    // The second close finds nothing open and must not reach the service: the count is 2, one from
    // the replacement and one from the first close.
    f.indicators.closeAttentionDialog();
    EXPECT_EQ(f.dialogs.closed.size(), 2U);
    EXPECT_FALSE(f.indicators.isAttentionDialogOpen());
}

TEST(MainIndicatorsAttention, AListShowsTheWarningsFirstAndKeepsTheErrors) {
    Fixture f;
    f.indicators.warningList() = {"w1", "w2"};
    f.indicators.errorList() = {"e1"};
    // With the list flag set, the second argument becomes the title and the texts come from a
    // stored list, not from the first argument. Status 2 picks the warnings and status 3, further
    // down, the errors. The list shown is emptied and the other is left alone.
    f.indicators.showAttentionDialog("unused", "Some files were skipped", true, 2);
    ASSERT_EQ(f.dialogs.shown.size(), 1U);
    EXPECT_EQ(f.dialogs.shown[0].windowTitleKey, "WARN_TITLE_MSG");
    EXPECT_EQ(f.dialogs.shown[0].titleKey, "Some files were skipped");
    EXPECT_EQ(f.dialogs.shown[0].texts, (std::vector<std::string>{"w1", "w2"}));
    EXPECT_TRUE(f.indicators.warningList().empty());
    EXPECT_EQ(f.indicators.errorList(), std::vector<std::string>{"e1"});

    // A list dialog is shown again even with the same texts; now the errors.
    f.indicators.showAttentionDialog("unused", "Some files were skipped", true, 3);
    ASSERT_EQ(f.dialogs.shown.size(), 2U);
    EXPECT_EQ(f.dialogs.shown[1].windowTitleKey, "ERROR_TITLE_MSG");
    EXPECT_EQ(f.dialogs.shown[1].texts, std::vector<std::string>{"e1"});
    EXPECT_TRUE(f.indicators.errorList().empty());
}

TEST(MainIndicatorsAttention, PlacedWithItsTopRightCornerOnTheMainWindowCentre) {
    Fixture f;
    f.indicators.setCameraError(0x2004, "");
    EXPECT_EQ(f.dialogs.shown[0].values.at("mainWindowCenterX"), "500");
    EXPECT_EQ(f.dialogs.shown[0].values.at("mainWindowCenterY"), "500");
    EXPECT_EQ(f.dialogs.shown[0].values.at("windowLevel"), "24");
    // The origin is the centre less the dialog's size: 500 - 300 = 200 and 500 - 120 = 380.
    // Subtracting the height puts the top edge at 380 + 120 = 500, which holds for a y axis that
    // grows upwards.
    EXPECT_EQ(AttentionDialogOrigin({100, 200, 800, 600}, 300, 120), (ScreenPoint{200, 380}));
}

// In split modes 1 and 2 the spinner goes on pane 1, and on pane 0 as well when the multiple flag
// is set. In modes 0 and 5 it goes on the active pane, and the flag adds nothing in mode 5.
TEST(MainIndicatorsSpinners, RulesBySplitMode) {
    struct Case {
        int32_t splitMode;
        bool multiple;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {1, false, {"1 show"}},          {1, true, {"1 show", "0 show"}}, {2, false, {"1 show"}},
        {2, true, {"1 show", "0 show"}}, {5, true, {"3 show"}},           {0, false, {"3 show"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.splitMode) + (c.multiple ? " multiple" : ""));
        Fixture f;
        f.host.splitMode = c.splitMode;
        // Pane 3 differs from the fixed panes 0 and 1, so the expected strings tell the two rules
        // apart.
        f.host.activePane = 3;
        f.indicators.setPreviewIndicatorHidden(false, c.multiple);
        EXPECT_EQ(f.host.spinners, c.expected);
    }
}

TEST(MainIndicatorsSpinners, OverlayChangesOnlyWhenItsStateChangesAndHidesEverySpinner) {
    Fixture f;
    f.host.splitMode = 1;
    // The argument means hidden, despite the method's name: false shows the overlay and true hides
    // it.
    f.indicators.setIndicatorVisibility(false);
    EXPECT_FALSE(f.host.overlayHidden);
    EXPECT_EQ(f.host.spinners, std::vector<std::string>{"1 show"});
    // The overlay is already visible, so the call is ignored as a whole; the second flag does not
    // add a spinner on pane 0.
    f.indicators.setIndicatorVisibility(false, true);
    EXPECT_EQ(f.host.spinners.size(), 1U);
    f.indicators.setIndicatorVisibility(true);
    EXPECT_TRUE(f.host.overlayHidden);
    // Hiding covers pane 0 too, although its spinner was never started here. The hiding side thus
    // needs no memory of which panes were shown.
    EXPECT_EQ(f.host.spinners, (std::vector<std::string>{"1 show", "1 hide", "0 hide"}));

    f.host.mainThread = false;
    f.indicators.setIndicatorVisibility(false, true);
    // Still hidden, because a call from a worker thread is queued and changes nothing until the
    // main thread runs it.
    EXPECT_TRUE(f.host.overlayHidden);
    f.host.runPosted();
    EXPECT_FALSE(f.host.overlayHidden);
}

TEST(MainIndicatorsProgress, ConversionTotalsAndTheSettingsList) {
    Fixture f;
    f.host.addFile("orw1", PLR_FILE_ORW, 1);
    f.host.addFile("orw2", PLR_FILE_ORW, 1);
    f.host.addFile("unsupported", PLR_FILE_ORW, 0);
    f.host.addFile("jpeg", PLR_FILE_JPEG, 1);

    // One of the four counts towards the total: "unsupported" has support code 0, "jpeg" is of
    // another type, and "missing" is not in the registry.
    f.host.selected = {"orw1", "unsupported", "jpeg", "missing"};
    f.indicators.setProgressIndicatorVisibility(false);
    ASSERT_EQ(f.dialogs.progressRequests.size(), 1U);
    EXPECT_EQ(f.dialogs.progressRequests[0].kind, "ProgressStatusWindowConroller");
    EXPECT_EQ(f.dialogs.progressRequests[0].total, 1);
    EXPECT_EQ(f.dialogs.progressRequests[0].values.at("previewMode"), "1");
    // With a single file to convert the settings list is left as it is; the two-file run below
    // does hide it.
    EXPECT_TRUE(f.host.hideSettingCalls.empty());
    f.indicators.setProgressIndicatorVisibility(true);

    f.host.selected = {"orw1", "orw2"};
    f.indicators.errorList() = {"e"};
    f.indicators.setProgressIndicatorVisibility(false);
    EXPECT_EQ(f.dialogs.progressRequests[1].total, 2);
    EXPECT_EQ(f.dialogs.progressRequests[1].values.at("errorCount"), "1");
    // The first window opened with the list visible, the second with it hidden. By the time the
    // second call returns the list is back, so the hiding lasts just while the window is being
    // opened.
    EXPECT_EQ(f.dialogs.settingHiddenAtOpen, (std::vector<bool>{false, true}));
    EXPECT_FALSE(f.host.settingHidden);
    EXPECT_EQ(f.host.hideSettingCalls, (std::vector<bool>{true, false}));

    // An open window goes on from its index without a second window.
    f.dialogs.progressIndex = 7;
    f.indicators.setProgressIndicatorVisibility(true);
    // A non-empty proc list takes the place of the selection: two files are still selected, but
    // the total becomes 1.
    f.host.proc = {"orw2"};
    f.indicators.setProgressIndicatorVisibility(false);
    EXPECT_EQ(f.dialogs.progressRequests[2].total, 1);
}

TEST(MainIndicatorsProgress, AfterAConversionNoSpinnerRuns) {
    Fixture f;
    f.host.splitMode = 2;
    f.host.addFile("orw1", PLR_FILE_ORW, 1);
    f.host.selected = {"orw1"};
    f.indicators.setProgressIndicatorVisibility(false);
    // Drops the calls made while opening, so that what follows judges the closing call alone.
    f.host.spinners.clear();
    f.indicators.setProgressIndicatorVisibility(true);
    EXPECT_TRUE(f.host.overlayHidden);
    // Without this check an empty log would let the loop below pass without testing anything.
    ASSERT_FALSE(f.host.spinners.empty());
    // The last word on each pane is "hide".
    std::map<std::string, std::string> last;
    // Later calls overwrite earlier ones for the same pane, so a "show" during closing is accepted
    // as long as a "hide" follows it.
    for (const std::string& call : f.host.spinners)
        last[call.substr(0, 1)] = call.substr(2);
    for (const auto& [pane, state] : last)
        EXPECT_EQ(state, "hide") << pane;
    EXPECT_EQ(f.dialogs.progressLog.back(), "close");
}

TEST(MainIndicatorsProgress, CopyOfFewFilesStartsDirectlyOnlyWhenTheFolderIsChosen) {
    struct Case {
        size_t files;
        bool proc;
        int32_t status;
        bool window;
        bool direct;
    };
    // Three files open a window. Two start copying at once if the folder is being selected, and do
    // nothing when idle. Five selected files with one in the proc list also start directly, since
    // the proc list decides the count.
    const Case cases[] = {
        {2, false, ProcessingStatusSelectingFolder, false, true},
        {2, false, ProcessingStatusIdle, false, false},
        {1, true, ProcessingStatusSelectingFolder, false, true},
        {5, true, ProcessingStatusSelectingFolder, false, true},
        {3, false, ProcessingStatusSelectingFolder, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.files) + (c.proc ? " proc " : " ") + std::to_string(c.status));
        Fixture f;
        for (size_t i = 0; i < c.files; ++i)
            f.host.selected.push_back("f" + std::to_string(i));
        if (c.proc)
            f.host.proc = {"f0"};
        f.host.status = c.status;
        f.indicators.setCopyImageProgressIndicatorVisibility(false);
        EXPECT_EQ(f.dialogs.progressRequests.size(), c.window ? 1U : 0U);
        EXPECT_EQ(f.host.copies, c.direct ? 1 : 0);
        // A direct copy disables the main window and does not enable it again within this call.
        // When a progress window opens, or nothing starts, the enabled state is not touched.
        EXPECT_EQ(f.host.enabledCalls, c.direct ? std::vector<bool>{false} : std::vector<bool>{});
        if (c.window) {
            EXPECT_EQ(f.dialogs.progressRequests[0].kind, "CopyProgressStatusWindowController");
            EXPECT_EQ(f.dialogs.progressRequests[0].total, 3);
            EXPECT_EQ(f.dialogs.progressRequests[0].values.at("copyFolderPath"), "/copies");
            EXPECT_FALSE(f.host.overlayHidden);
        }
    }
}

TEST(MainIndicatorsProgress, DeleteTotalsAndReopenedWindowsStartFromTheOpenIndex) {
    Fixture f;
    f.host.selected = {"a", "b", "c", "d"};
    f.indicators.setDeleteImageProgressIndicatorVisibility(false);
    EXPECT_EQ(f.dialogs.progressRequests[0].kind, "ImageDeleteProgressWindowController");
    EXPECT_EQ(f.dialogs.progressRequests[0].total, 4);
    EXPECT_EQ(f.dialogs.progressRequests[0].values.at("currentIndex"), "0");
    EXPECT_EQ(f.dialogs.progressRequests[0].values.at("skipCount"), "0");
    // The first window already holds index 0, so this value goes to the second one. The third
    // request then takes its currentIndex of 2 from that second window.
    f.dialogs.progressIndex = 2;
    f.indicators.setDeleteImageProgressIndicatorVisibility(false);
    f.host.proc = {"a"};
    f.indicators.setDeleteImageProgressIndicatorVisibility(false);
    // Four files are still selected, but the proc list now holds one and decides the total.
    EXPECT_EQ(f.dialogs.progressRequests[2].total, 1);
    EXPECT_EQ(f.dialogs.progressRequests[2].values.at("currentIndex"), "2");
    f.indicators.setDeleteImageProgressIndicatorVisibility(true);
    EXPECT_TRUE(f.host.overlayHidden);
    EXPECT_EQ(f.dialogs.progressLog.back(), "close");
}

} // namespace

} // namespace MainWindowIndicators_test
