// Return, keypad Enter and Escape typed into each dialog the way the application shows it, at
// once and after Tab moved the focus, with no modifier held: each dialog answers with the button
// its own rules give the key, or stays open where they give it none.
#include <gtest/gtest.h>

// Before any Qt header: Qt defines "slots" as a keyword.
#include "MainControllerTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "Dialogs/CropDialogs.h"
#include "Dialogs/DialogWindow.h"
#include "Dialogs/ImageDeleteORWConfirmWindowController.h"
#include "Dialogs/PreferenceWindowController.h"
#include "Dialogs/PreferenceWindowWidget.h"
#include "Dialogs/ProfileNameCore.h"
#include "Dialogs/ProgressStatusCore.h"
#include "Dialogs/QtDialogService.h"
#include "Dispatcher.h"
#include "PreferenceController.h"
#include "Views/RawSettingPain/PickerWindowController.h"

namespace DialogKeys_test {

namespace {

using dialogtest::App;

// Waits for the condition while the events flow; false when it never came.
bool PumpUntil(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

QWidget* ShownWindow(const char* name) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == name && top->isVisible())
            return top;
    return nullptr;
}

struct Typing {
    const char* name;
    int tabs;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Only the auto-repeats of a key held down since before the dialog came up.
    bool repeats = false;
};

// The six ways a key reaches a dialog, in the order of each row's answers.
const Typing kTypings[] = {
    {"Return", 0, Qt::Key_Return, Qt::NoModifier},
    {"keypad Enter", 0, Qt::Key_Enter, Qt::KeypadModifier},
    {"Escape", 0, Qt::Key_Escape, Qt::NoModifier},
    {"Tab, Return", 1, Qt::Key_Return, Qt::NoModifier},
    {"Tab, keypad Enter", 1, Qt::Key_Enter, Qt::KeypadModifier},
    {"Tab, Escape", 1, Qt::Key_Escape, Qt::NoModifier},
};

// Whether the last Escape press closed its window before the release.
bool g_closedAtEscapePress = false;

// Typed at the window as a keyboard types: to its focused widget, the release only while the
// window is still there.
void Type(QWidget* window, const Typing& typing) {
    QPointer<QWindow> handle(window->windowHandle());
    ASSERT_FALSE(handle.isNull());
    for (int i = 0; i < typing.tabs; ++i)
        QTest::keyClick(handle.data(), Qt::Key_Tab);
    const QPointer<QWidget> shown(window);
    if (typing.repeats) {
        // Each repeat comes as a release and a press, both marked as repeats.
        for (int repeat = 0; repeat < 2 && !handle.isNull(); ++repeat) {
            QTest::simulateEvent(handle.data(), false, typing.key, typing.modifiers, "\r", true);
            if (!handle.isNull())
                QTest::simulateEvent(handle.data(), true, typing.key, typing.modifiers, "\r", true);
        }
        return;
    }
    QTest::keyPress(handle.data(), typing.key, typing.modifiers);
    if (typing.key == Qt::Key_Escape)
        g_closedAtEscapePress = shown.isNull() || !shown->isVisible();
    if (!handle.isNull())
        QTest::keyRelease(handle.data(), typing.key, typing.modifiers);
}

// A dialog that another one opens while the keys act (a save panel, an overwrite question, the
// stop confirmation): noted by name and closed without an answer.
class NestedDialogs {
public:
    NestedDialogs() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (!top->isVisible() || top != QApplication::activeModalWidget() || top == m_outer)
                    continue;
                opened.push_back(qobject_cast<QFileDialog*>(top) != nullptr ? "save panel"
                                                                             : top->objectName().toStdString());
                top->close();
            }
        });
    }
    // Watches while the outer dialog is up.
    void watch(QWidget* outer) {
        m_outer = outer;
        m_timer.start(5);
    }
    std::vector<std::string> opened;

private:
    QTimer m_timer;
    QWidget* m_outer = nullptr;
};

// Runs the modal call; once the dialog of that name is up, types into it. A dialog the keys left
// open is closed and answers "open"; otherwise the answer is the run's own, named.
std::string RunModal(const char* name, const Typing& typing, const std::function<std::string()>& run,
                     std::vector<std::string>* nested = nullptr) {
    bool typed = false;
    bool leftOpen = false;
    NestedDialogs others;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* window = ShownWindow(name);
        // Typed once it is the active window, as a user types into it.
        if (window == nullptr || window != QApplication::activeModalWidget() || !window->isActiveWindow())
            return;
        poll.stop();
        typed = true;
        others.watch(window);
        Type(window, typing);
        if (window->isVisible()) {
            leftOpen = true;
            window->close();
        }
    });
    poll.start(5);
    // A run that never shows its window would hang: it is ended so the test fails instead.
    QTimer::singleShot(10000, &poll, [] {
        while (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    const std::string answer = run();
    EXPECT_TRUE(typed) << name << " never came up";
    if (nested != nullptr)
        *nested = others.opened;
    return leftOpen ? "open" : answer;
}

std::string ResultName(int32_t result) {
    switch (result) {
    case DialogResultOK:
        return "OK";
    case DialogResultCancel:
        return "Cancel";
    default:
        return "closed";
    }
}

class NoDuplicates : public ProfileNameCore {
public:
    bool IsRegisteredProfileNameUsed(const std::string&, const std::string&) override { return false; }
    std::string CustomSettingName(int64_t) override { return {}; }
    int64_t SetCustomName(int64_t, const std::string&) override { return 0; }
};

// The attention dialog as the main window shows it: the OK reports the status, and the owner
// closes the dialog.
std::string Attention(const Typing& typing, bool isList) {
    QtDialogService service;
    std::vector<int32_t> statuses;
    service.setAttentionClosedHandler([&](int32_t status) {
        statuses.push_back(status);
        service.closeDialog("ErrorAlertWindowController");
    });
    DialogRequest request;
    request.kind = "ErrorAlertWindowController";
    request.windowTitleKey = isList ? "WARN_TITLE_MSG" : "ERROR_TITLE_MSG";
    request.titleKey = isList ? "ERROR_ALERT_MESSAGE_ERROR_FAILED_PASTE_PROFILE_MSG" : "ERROR_ALERT_MESSAGE_ERROR_WRITE_MSG";
    request.texts = {"/pictures/P1010001.ORW", "/pictures/P1010002.ORW"};
    request.values = {{"errorStatus", isList ? "1" : "3"}, {"isList", isList ? "1" : "0"}};
    service.showDialog(request);
    QPointer<QWidget> window;
    EXPECT_TRUE(PumpUntil([&] {
        window = ShownWindow("ErrorAlertWindowController");
        return window != nullptr && window->isActiveWindow();
    }));
    if (window == nullptr)
        return "not shown";
    Type(window, typing);
    const int32_t expected = isList ? 1 : 3;
    const std::string answer = statuses.empty()                                             ? "open"
                               : statuses == std::vector<int32_t>{expected}                 ? "OK"
                                                                                            : "other status";
    service.closeDialog("ErrorAlertWindowController");
    // The closed dialog is deleted a turn later.
    EXPECT_TRUE(PumpUntil([&] { return window.isNull(); }));
    return answer;
}

// A dialog the service runs modally, answered by the result of the run.
std::string ServiceRun(const DialogRequest& request, const Typing& typing) {
    QtDialogService service;
    return RunModal(request.kind.c_str(), typing, [&] { return ResultName(service.runDialog(request).result); });
}

DialogRequest AlertRequest(bool cancelShown) {
    DialogRequest request;
    request.kind = "PLRAlertWindowController";
    request.windowTitleKey = "BUTTON_CANCEL";
    request.messageKey = "ERROR_ALERT_MESSAGE_CONFIRM_CANCEL";
    request.values = {{"hideCancel", cancelShown ? "0" : "1"}};
    return request;
}

DialogRequest ConfirmRequest() {
    DialogRequest request;
    request.kind = "PLRConfirmWindowController";
    request.messageKey = "ERROR_ALERT_MESSAGE_CONFIRM_CANCEL";
    return request;
}

DialogRequest FolderQuestionRequest() {
    DialogRequest request;
    request.kind = "FolderLodingAlertWindowController";
    request.windowTitleKey = "ERROR_TITLE_MSG";
    request.texts = {"/pictures"};
    request.buttonKeys = {"ERROR_ALERT_MESSAGE_FOLDER_LOAD_CRASH_CONTINUE",
                          "ERROR_ALERT_MESSAGE_FOLDER_LOAD_CRASH_CANCEL"};
    return request;
}

DialogRequest CropSizeRequest() {
    DialogRequest request;
    request.kind = "CropSizeAlertWindowController";
    request.windowTitleKey = "CROP_CONFIRM_TITLE";
    request.texts = {"P1010001.ORW", "100 x 100"};
    return request;
}

// The overwrite question as the crop confirmation's Save opens it: only its OK saves.
std::string OverwriteQuestion(const Typing& typing) {
    CropConfirmWindowController confirmation;
    confirmation.window();
    confirmation.setSourcePath("/nonexistent/P1010001.jpg");
    int saves = 0;
    confirmation.setSaveHandler([&saves](const std::string&) { ++saves; });
    return RunModal("CropAlertWindowController", typing, [&] {
        confirmation.onSave();
        return saves == 1 ? std::string("OK") : std::string("Cancel");
    });
}

// The crop confirmation answers by what it opened or sent; it stays open after Save and Save As
// until its owner closes it.
std::string CropConfirmation(const Typing& typing) {
    QtDialogService service;
    DialogRequest request;
    request.kind = "CropConfirmWindowController";
    request.windowTitleKey = "CROP_CONFIRM_TITLE";
    request.messageKey = "CROP_CONFIRM_MSG";
    request.texts = {"P1010001.jpg", "300 x 200"};
    request.buttonKeys = {"BUTTON_SAVE", "BUTTON_SAVE_AS", "BUTTON_CANCEL"};
    request.values = {{"fileID", "1"}, {"sourcePath", "/nonexistent/P1010001.jpg"}};
    std::vector<std::string> nested;
    int actions = 0;
    const std::string answer = RunModal(
        "CropConfirmWindowController", typing,
        [&] {
            service.runActionDialog(request, [&](const std::map<std::string, std::string>&) { ++actions; });
            return std::string("Cancel");
        },
        &nested);
    EXPECT_EQ(actions, 0) << typing.name;
    if (nested == std::vector<std::string>{"save panel"})
        return "Save As";
    if (nested == std::vector<std::string>{"CropAlertWindowController"})
        return "Save";
    EXPECT_TRUE(nested.empty()) << typing.name;
    return answer;
}

std::string StopConfirmation(const Typing& typing) {
    DialogRequest request;
    request.kind = kConfirmStopKind;
    return ServiceRun(request, typing);
}

// The question before a RAW file of a delete batch: its answer word, or the stop confirmation it
// opened (closed here, so the question waits).
std::string DeleteQuestion(const Typing& typing) {
    QtDialogService service;
    DialogRequest request;
    request.kind = kDeleteQuestionKind;
    request.texts = {"P1010001.ORW"};
    std::vector<std::string> nested;
    const std::string answer = RunModal(
        kDeleteQuestionKind, typing,
        [&] {
            const DialogAnswer answered = service.runDialog(request);
            const std::string flags = answered.values.count("flags") != 0 ? answered.values.at("flags") : "";
            return flags == "1" ? std::string("Delete") : flags == "2" ? std::string("Skip") : "flags " + flags;
        },
        &nested);
    if (nested == std::vector<std::string>{kConfirmStopKind})
        return answer == "open" ? "stop asked" : "stop asked, then " + answer;
    EXPECT_TRUE(nested.empty()) << typing.name;
    return answer;
}

std::string ProfileName(const Typing& typing) {
    NoDuplicates core;
    QtDialogService service;
    service.setProfileNameCore(&core);
    DialogRequest request;
    request.kind = "ProfileNameInputWindowController";
    request.windowTitleKey = "RawProfile_SAVE_PROFILE_TITLE";
    request.values = {{"profileName", "Profile-3"}, {"saveProfilePath", "/profiles"}};
    return RunModal(request.kind.c_str(), typing, [&] { return ResultName(service.runDialog(request).result); });
}

// The camera slot's name dialog of the profile pane.
std::string SlotName(const Typing& typing) {
    NoDuplicates core;
    InlineDispatcher dispatcher;
    QtDialogService service;
    service.setProfileNameCore(&core);
    service.setDispatcher(&dispatcher);
    DialogRequest request;
    request.kind = "CustomNameChangeWindowController";
    request.values = {{"lCustomNo", "2"}, {"profileName", "Landscape"}};
    return RunModal(request.kind.c_str(), typing, [&] { return ResultName(service.runDialog(request).result); });
}

std::string About(const Typing& typing) {
    QtDialogService service;
    DialogRequest request;
    request.kind = "VersionInformationWindowController";
    return RunModal("VersionInformationWindowController", typing, [&] {
        service.runDialog(request);
        return std::string("closed");
    });
}

// Shown as the service shows it, over a store in the test's home.
std::string Preferences(const Typing& typing) {
    maincontrollertest::ProcessHome::Get();
    PreferenceController store;
    store.loadConfig();
    PreferenceWindowController controller(store);
    PreferenceWindowWidget window(controller);
    return RunModal("PreferenceWindowController", typing,
                    [&] { return window.exec() ? std::string("OK") : std::string("Cancel"); });
}

// The settings table's side of the white-balance shift picker: takes every pair and closes the
// picker when told.
class PickerOwner : public WBShiftWindowDelegate {
public:
    std::optional<bool> closedWithOK;
    bool delegateWBShiftWindowSetWBTune(WhiteBalanceShiftWindowController*, int64_t, int64_t) override {
        return true;
    }
    void closeWBShiftWindow(WhiteBalanceShiftWindowController* picker, bool isButtonOK) override {
        closedWithOK = isButtonOK;
        picker->setDelegate(nullptr);
        picker->windowWillClose();
    }
};

// After one click in the grid, so that OK reports a change and Cancel none.
std::string Picker(const Typing& typing) {
    InlineDispatcher dispatcher;
    auto picker = std::make_shared<WhiteBalanceShiftWindowController>(dispatcher);
    picker->initializeProperty(0, 0);
    PickerOwner owner;
    picker->setDelegate(&owner);
    QtDialogService service;
    return RunModal("WhiteBalanceShiftWindowController", typing, [&] {
        picker->notifyMouseClicked(2, 3);
        service.runPicker(*picker, std::nullopt);
        if (!owner.closedWithOK)
            return std::string("closed");
        return std::string(*owner.closedWithOK ? "OK" : "Cancel");
    });
}

struct DialogRow {
    const char* name;
    std::function<std::string(const Typing&)> run;
    // One answer per typing of kTypings.
    std::vector<std::string> answers;
    // The cancel action acts at press; the Escape rule of the others at release.
    bool escapeAtPress = false;
};

// Return clicks the focused default button, Cancel until the focus moved; Escape clicks Cancel at
// release. The attention dialog's one OK answers all three keys; a dialog's own rules come first.
const std::vector<DialogRow>& Rows() {
    static const std::vector<DialogRow> rows = {
        {"attention dialog", [](const Typing& t) { return Attention(t, false); },
         {"OK", "OK", "OK", "OK", "OK", "OK"}},
        {"attention dialog with a list", [](const Typing& t) { return Attention(t, true); },
         {"OK", "OK", "OK", "OK", "OK", "OK"}},
        {"alert with Cancel", [](const Typing& t) { return ServiceRun(AlertRequest(true), t); },
         {"Cancel", "Cancel", "Cancel", "OK", "OK", "Cancel"}},
        // The hidden Cancel leaves the focus to OK; Escape still clicks the hidden Cancel.
        {"alert with OK only", [](const Typing& t) { return ServiceRun(AlertRequest(false), t); },
         {"OK", "OK", "Cancel", "OK", "OK", "Cancel"}},
        {"confirmation", [](const Typing& t) { return ServiceRun(ConfirmRequest(), t); },
         {"Cancel", "Cancel", "Cancel", "OK", "OK", "Cancel"}},
        {"folder-loading question", [](const Typing& t) { return ServiceRun(FolderQuestionRequest(), t); },
         {"Cancel", "Cancel", "Cancel", "OK", "OK", "Cancel"}},
        {"crop-size warning", [](const Typing& t) { return ServiceRun(CropSizeRequest(), t); },
         {"Cancel", "Cancel", "Cancel", "OK", "OK", "Cancel"}},
        {"overwrite question", OverwriteQuestion, {"Cancel", "Cancel", "Cancel", "OK", "OK", "Cancel"}},
        {"stop confirmation", StopConfirmation, {"Cancel", "Cancel", "Cancel", "OK", "OK", "Cancel"}},
        // Save As has the focus; the cancel action (Escape) cancels.
        {"crop confirmation", CropConfirmation, {"Save As", "Save As", "Cancel", "Save", "Save", "Cancel"}, true},
        // Skip has the focus; Return is Delete only from Delete; Escape asks before stopping.
        {"RAW delete question", DeleteQuestion,
         {"Skip", "Skip", "stop asked", "Skip", "Skip", "stop asked"}},
        // From the name field Return is OK; from Cancel it is Cancel.
        {"profile-name dialog", ProfileName, {"OK", "OK", "Cancel", "Cancel", "Cancel", "Cancel"}},
        {"slot-name dialog", SlotName, {"OK", "OK", "Cancel", "Cancel", "Cancel", "Cancel"}},
        // Return is Cancel only from Cancel, where Tab moves the focus from OK.
        {"white-balance shift picker", Picker, {"OK", "OK", "Cancel", "Cancel", "Cancel", "Cancel"}},
        // Return is OK and Escape closes, or cancels the preferences.
        {"About window", About, {"closed", "closed", "closed", "closed", "closed", "closed"}},
        {"preferences", Preferences, {"OK", "OK", "Cancel", "OK", "OK", "Cancel"}},
    };
    return rows;
}

TEST(DialogKeys, EachDialogAnswersReturnEnterAndEscapeByItsOwnRules) {
    App();
    for (const DialogRow& row : Rows()) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(row.answers.size(), std::size(kTypings));
        for (size_t i = 0; i < std::size(kTypings); ++i) {
            const Typing& typing = kTypings[i];
            g_closedAtEscapePress = false;
            EXPECT_EQ(row.run(typing), row.answers[i]) << row.name << ", " << typing.name;
            if (typing.key == Qt::Key_Escape) {
                EXPECT_EQ(g_closedAtEscapePress, row.escapeAtPress) << row.name << ", " << typing.name;
            }
        }
    }
}

// Return or keypad Enter held down before a dialog came up, as when it opens from the key's own
// first press: its repeats answer no dialog.
TEST(DialogKeys, TheRepeatsOfAHeldReturnOrEnterAnswerNoDialog) {
    App();
    const Typing held[] = {
        {"repeated Return", 0, Qt::Key_Return, Qt::NoModifier, true},
        {"repeated keypad Enter", 0, Qt::Key_Enter, Qt::KeypadModifier, true},
        {"Tab, repeated Return", 1, Qt::Key_Return, Qt::NoModifier, true},
    };
    for (const DialogRow& row : Rows())
        for (const Typing& typing : held)
            EXPECT_EQ(row.run(typing), "open") << row.name << ", " << typing.name;
}

} // namespace

} // namespace DialogKeys_test
