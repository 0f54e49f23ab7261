// The two name dialogs under the offscreen platform: the profile-name filter, length limit, OK
// state and duplicate alert; the slot-name proposal, checks, rename and camera loss; the Return
// and Escape rule of each.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <functional>
#include <latch>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Dialogs/CustomNameChangeWindowController.h"
#include "Dialogs/DialogWindow.h"
#include "Dialogs/ProfileNameCore.h"
#include "Dialogs/ProfileNameInputWindowController.h"
#include "Dialogs/QtDialogService.h"
#include "DialogTestSupport.h"
#include "Dispatcher.h"
#include "PumpedDispatcher.h"

namespace ProfileNameDialogs_test {

namespace {

using dialogtest::App;

// Takes unsigned char because std::tolower is undefined for negative values, which the bytes of
// non-ASCII UTF-8 text can be where char is signed. It works byte by byte, so "Profile-1" becomes
// "profile-1".
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Plays the core for both dialogs. A test fills registered, slotNames and setResult beforehand and
// reads renamed afterwards to learn whether a name got past the dialog's own checks.
class FakeNameCore : public ProfileNameCore {
public:
    std::vector<std::string> registered;
    std::map<int64_t, std::string> slotNames;
    // Returned by SetCustomName for every slot. The dialog takes 0 as success and the 0x9100 used
    // below as a rejection by the camera.
    int64_t setResult = 0;
    // Grows on every SetCustomName call, whatever setResult says, so an empty list means the
    // dialog refused the name before asking the core.
    std::vector<std::pair<int64_t, std::string>> renamed;

    // Ignores the path argument and compares without regard to case, so with "Profile-1"
    // registered the name "profile-1" counts as used.
    bool IsRegisteredProfileNameUsed(const std::string&, const std::string& name) override {
        return std::any_of(registered.begin(), registered.end(),
                           [&](const std::string& used) { return Lower(used) == Lower(name); });
    }
    // A slot without an entry gives an empty string, and the dialog then shows its prompt without
    // a name in parentheses.
    std::string CustomSettingName(int64_t slot) override {
        auto found = slotNames.find(slot);
        return found != slotNames.end() ? found->second : std::string();
    }
    int64_t SetCustomName(int64_t slot, const std::string& name) override {
        renamed.emplace_back(slot, name);
        return setResult;
    }
};

// Filled by AnswerAlert through a reference, so it has to live until the click that raises the
// alert has returned. If no alert is found, opened stays false and the other fields keep their
// defaults.
struct SeenAlert {
    bool opened = false;
    QString title;
    QString message;
    bool cancelHidden = false;
};

// Answers the next alert that opens with the button of the tag, noting what it showed; before
// answering, runs the hook (while the alert is open).
void AnswerAlert(SeenAlert& seen, int tag, std::function<void()> whileOpen = nullptr) {
    // A turn later than the alert's own queued set-up, which fills in its texts.
    QTimer::singleShot(0, [&seen, tag, whileOpen = std::move(whileOpen)]() mutable {
        // The second zero timer starts only once the first has fired, which puts the search behind
        // events queued in between. The timers must be armed before the click that raises the
        // alert, because that click returns only after the alert has been answered.
        QTimer::singleShot(0, [&seen, tag, whileOpen = std::move(whileOpen)] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                // The dialog under test is a top-level widget too, so the alert is picked out by
                // its object name, and only while it is visible.
                if (top->objectName() != "PLRAlertWindowController" || !top->isVisible())
                    continue;
                seen.opened = true;
                seen.title = top->windowTitle();
                // The last label that is neither hidden nor empty wins, so the alert is expected
                // to show one message.
                for (QLabel* label : top->findChildren<QLabel*>())
                    if (!label->isHidden() && !label->text().isEmpty())
                        seen.message = label->text();
                // Runs before the buttons are collected, so the alert's widgets must still exist
                // when the hook returns, even if the hook asked for the alert to be closed.
                if (whileOpen)
                    whileOpen();
                const auto buttons = top->findChildren<QPushButton*>();
                seen.cancelHidden = std::any_of(buttons.begin(), buttons.end(), [](QPushButton* b) {
                    return DialogWindow::buttonTag(b) == DialogResultCancel && b->isHidden();
                });
                // If no button carries the tag, nothing is clicked and the alert stays open.
                for (QPushButton* button : buttons) {
                    if (DialogWindow::buttonTag(button) == tag) {
                        button->click();
                        // Leaves both loops at once, since the click ends the alert and the
                        // collected widget pointers should not be used after that.
                        return;
                    }
                }
            }
        });
    });
}

// Records the callbacks in order, so comparing calls with a single-element list also proves that
// no second callback came.
class NameDelegate : public ProfileNameInputWindowControllerDelegate {
public:
    std::vector<std::string> calls;
    QString acceptedName;
    void profileNameInputWindowOnOK(ProfileNameInputWindowController* sender) override {
        calls.push_back("OK");
        // Reads the dialog's profileName property and not the text field, which checks that the
        // dialog stored the accepted name before calling its delegate.
        acceptedName = sender->profileName;
    }
    void profileNameInputWindowOnCancel(ProfileNameInputWindowController*) override {
        calls.push_back("Cancel");
    }
};

// Core and delegate are declared before the dialog, so they are destroyed after it and the
// pointers it holds stay valid for its whole life.
class PeloriaProfileNameInputTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }

    // Replaces any earlier dialog with a fresh one and sets its properties before showWindow,
    // which puts them on screen. The delegate is shared by all dialogs of a test, so its calls add
    // up across openings unless the test clears them.
    ProfileNameInputWindowController& open(const QString& proposal) {
        dialog = std::make_unique<ProfileNameInputWindowController>(core);
        dialog->profileName = proposal;
        dialog->windowTitle = "title";
        dialog->saveProfilePath = "/profiles";
        dialog->setDelegate(&delegate);
        dialog->showWindow();
        return *dialog;
    }

    FakeNameCore core;
    NameDelegate delegate;
    std::unique_ptr<ProfileNameInputWindowController> dialog;
};

// Ten characters are dropped wherever they stand: slash, backslash, yen sign, colon, asterisk,
// question mark, double quote, both angle brackets and the bar. The rest keeps its order,
// including spaces, hyphens and umlauts, and a name made only of forbidden characters becomes
// empty.
TEST(PeloriaProfileNameFilter, DropsForbiddenCharacters) {
    const std::pair<QString, QString> cases[] = {
        {"a/b", "ab"},
        {"Name01", "Name01"},
        {QString::fromUtf8("a\\b¥c:d*e?f\"g<h>i|j"), "abcdefghij"},
        {"/", ""},
        {"//::", ""},
        {"", ""},
        {QString::fromUtf8("Bild ä-1"), QString::fromUtf8("Bild ä-1")},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(ProfileNameInputWindowController::checkInputInhibitCharacter(input), expected)
            << input.toStdString();
}

TEST_F(PeloriaProfileNameInputTest, SetsUpTextsAndOkState) {
    open("Profile-3");
    EXPECT_EQ(dialog->window()->windowTitle(), "title");
    EXPECT_EQ(dialog->alertTitleTextValue()->text(), Localizer::text("RawProfile_SAVE_PROFILE_MSG"));
    EXPECT_EQ(dialog->txtProfileName()->text(), "Profile-3");
    EXPECT_TRUE(dialog->btnOKConfirm()->isEnabled());

    // An empty proposal leaves OK disabled from the start, and the state then follows each change
    // of the field in both directions.
    open("");
    EXPECT_FALSE(dialog->btnOKConfirm()->isEnabled());
    dialog->txtProfileName()->insert("x");
    EXPECT_TRUE(dialog->btnOKConfirm()->isEnabled());
    dialog->txtProfileName()->clear();
    EXPECT_FALSE(dialog->btnOKConfirm()->isEnabled());
}

// The limit is 40 characters: of 50 inserted the first 40 remain. Forbidden characters are removed
// as the field changes, even when the text is set from code.
TEST_F(PeloriaProfileNameInputTest, CutsPastedTextAndFiltersTyping) {
    open("");
    dialog->txtProfileName()->insert(QString(50, QChar('n')));
    EXPECT_EQ(dialog->txtProfileName()->text(), QString(40, QChar('n')));

    dialog->txtProfileName()->setText("a/b");
    EXPECT_EQ(dialog->txtProfileName()->text(), "ab");

    // The OK state must follow the filtered text. A lone slash is not empty when it arrives but
    // leaves nothing behind, so OK has to be off.
    dialog->txtProfileName()->setText("/");
    EXPECT_EQ(dialog->txtProfileName()->text(), "");
    EXPECT_FALSE(dialog->btnOKConfirm()->isEnabled());
}

// The registered name differs in more than case, so no alert is expected and none is prepared. One
// click informs the delegate and closes the dialog.
TEST_F(PeloriaProfileNameInputTest, OkWithoutDuplicateAcceptsTheName) {
    core.registered = {"Profile-1"};
    open("Profile-2");
    dialog->btnOKConfirm()->click();
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"OK"});
    EXPECT_EQ(delegate.acceptedName, "Profile-2");
    EXPECT_EQ(dialog->resultBtnTag(), DialogResultOK);
    EXPECT_FALSE(dialog->window()->isVisible());
}

// Declining the alert must leave everything as it was: no callback, the dialog open and the typed
// name kept. The same dialog is then used again to show that a second OK asks once more and that
// confirming passes the name on as typed, in lower case.
TEST_F(PeloriaProfileNameInputTest, CaseOnlyDuplicateAsksFirst) {
    core.registered = {"Profile-1"};
    open("profile-1");
    SeenAlert seen;
    AnswerAlert(seen, DialogResultCancel);
    dialog->btnOKConfirm()->click();
    EXPECT_TRUE(seen.opened);
    EXPECT_EQ(seen.title, "Replace Profile") << "a title of its own, not a button's";
    EXPECT_EQ(seen.message, Localizer::text("ERROR_ALERT_MESSAGE_ERROR_DUPLICATE_PROFILE_NAME_MSG"));
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_TRUE(dialog->window()->isVisible());
    EXPECT_EQ(dialog->txtProfileName()->text(), "profile-1");
    // The dialog must drop its pointer once the alert is answered, or later code would take the
    // alert for one still open.
    EXPECT_EQ(dialog->confirmAlertWindow(), nullptr);

    // A fresh record is needed, because opened is already true in the first one and would hide a
    // missing second alert.
    SeenAlert again;
    AnswerAlert(again, DialogResultOK);
    dialog->btnOKConfirm()->click();
    EXPECT_TRUE(again.opened);
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"OK"});
    EXPECT_EQ(delegate.acceptedName, "profile-1");
}

// Return presses the focused button and counts as OK from the text field, so with the focus on
// Cancel it cancels. Escape cancels wherever the focus is, even on OK.
TEST_F(PeloriaProfileNameInputTest, ReturnAndEscapeKeys) {
    open("Name");
    dialog->txtProfileName()->setFocus();
    dialogtest::TypeKey(dialog->window(), Qt::Key_Return);
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"OK"});

    // The delegate outlives the dialog that open replaces, so the earlier "OK" would otherwise
    // still be in the list.
    delegate.calls.clear();
    open("Name");
    dialog->btnCancelConfirm()->setFocus();
    dialogtest::TypeKey(dialog->window(), Qt::Key_Return);
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"Cancel"});

    for (bool fromField : {false, true}) {
        delegate.calls.clear();
        open("Name");
        if (fromField)
            dialog->txtProfileName()->setFocus();
        else
            dialog->btnOKConfirm()->setFocus();
        dialogtest::TypeKey(dialog->window(), Qt::Key_Escape);
        EXPECT_EQ(delegate.calls, std::vector<std::string>{"Cancel"});
        EXPECT_EQ(dialog->resultBtnTag(), DialogResultCancel);
    }
}

// With this delegate set, OK hands the name to the copy callback and the core's SetCustomName is
// not called.
class CopyDelegate : public CustomNameChangeWindowControllerDelegate {
public:
    // Result of the copy: 0 lets the dialog finish normally, any other value used here counts as a
    // failed copy.
    int64_t answer = 0;
    std::vector<QString> names;
    int placed = 0;
    // Runs inside the copy, before the answer is returned, so a test can change the dialog's state
    // while it is waiting for the result.
    std::function<void(CustomNameChangeWindowController*)> duringCopy;
    int64_t delegateCustomNameChangeCopyToCustomSettings(CustomNameChangeWindowController* sender,
                                                         const QString& customName) override {
        names.push_back(customName);
        if (duringCopy)
            duringCopy(sender);
        return answer;
    }
    void delegateCustomNameChangeSetWindowPos(CustomNameChangeWindowController*) override { ++placed; }
};

class PeloriaCustomNameChangeTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }

    // The slot and the proposal must be set before initializeController and showWindow, since the
    // prompt and the field text are made from them. A nullopt proposal falls back to the slot's
    // present name. Without a delegate, OK renames the slot through the core.
    CustomNameChangeWindowController& open(int64_t slot, std::optional<QString> proposal,
                                           CustomNameChangeWindowControllerDelegate* delegate = nullptr) {
        dialog = std::make_unique<CustomNameChangeWindowController>(core, dispatcher);
        dialog->window();
        dialog->setDelegate(delegate);
        dialog->lCustomNo = slot;
        dialog->profileName = std::move(proposal);
        dialog->initializeController();
        dialog->showWindow();
        return *dialog;
    }

    FakeNameCore core;
    // Work given to this dispatcher is done by the time click() returns, which is why the tests
    // can check core.renamed right after it. The threaded test uses PumpedDispatcher instead.
    InlineDispatcher dispatcher;
    std::unique_ptr<CustomNameChangeWindowController> dialog;
};

// An umlaut becomes two letters and only the first keeps the capital, so "Ü" gives "Ue" and not
// "UE". The second function keeps printable ASCII and the yen sign and puts one "#" for every
// other character, so the two characters of "日本" give "##" and a tab gives "#".
TEST(PeloriaCustomNameStrings, UmlautsAndCheckedCharacters) {
    const std::pair<const char*, const char*> umlauts[] = {
        {"ÜöBß", "UeoeBss"},
        {"ÄÖÜäöüß", "AeOeUeaeoeuess"},
        {"plain", "plain"},
    };
    for (const auto& [input, expected] : umlauts)
        EXPECT_EQ(CustomNameChangeWindowController::replaceUmlautString(QString::fromUtf8(input)),
                  QString::fromUtf8(expected));

    const std::pair<const char*, const char*> checked[] = {
        {"é", "#"},
        {"A¥B", "A¥B"},
        {" !\"#$%&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}~", " !\"#$%&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}~"},
        {"a\tb", "a#b"},
        {"日本", "##"},
    };
    for (const auto& [input, expected] : checked)
        EXPECT_EQ(CustomNameChangeWindowController::checkInputString(QString::fromUtf8(input)),
                  QString::fromUtf8(expected))
            << input;
}

TEST_F(PeloriaCustomNameChangeTest, PromptAndProposal) {
    const QString prompt = Localizer::text("CUSTOM_PROFILE_NAME_CHANGE_MESSAGE");
    open(2, std::nullopt);
    EXPECT_EQ(dialog->lblMessage()->text(), prompt);
    EXPECT_EQ(dialog->txtCustomName()->text(), "");
    EXPECT_EQ(dialog->window()->windowTitle(), Localizer::text("CUSTOM_PROFILE_NAME_CHANGE_TITLE"));
    EXPECT_EQ(dialog->lblLimitMessage()->text(), Localizer::text("CUSTOM_PROFILE_NAME_CHANGE_LIMIT_MESSAGE"));

    // A named slot shows its name twice: in parentheses after the prompt and as the initial text
    // of the field.
    core.slotNames[3] = "Portrait";
    open(3, std::nullopt);
    EXPECT_EQ(dialog->lblMessage()->text(), prompt + " (Portrait)");
    EXPECT_EQ(dialog->txtCustomName()->text(), "Portrait");

    CopyDelegate copy;
    // A given proposal wins over the slot's name "Portrait". Umlauts must be replaced before the
    // character check: "ÜöBß é" first becomes "UeoeBss é" and then "UeoeBss #". The other order
    // would turn the umlauts into "#" as well.
    open(3, QString::fromUtf8("ÜöBß é"), &copy);
    EXPECT_EQ(dialog->txtCustomName()->text(), "UeoeBss #");
    EXPECT_EQ(copy.placed, 1);
}

// Exactly 25 characters pass and 26 are refused. Text entered in the field is not converted as a
// proposal is, so an "é" there is refused instead of becoming "#".
TEST_F(PeloriaCustomNameChangeTest, LengthAndCharacterChecksOnOk) {
    open(1, std::nullopt);
    dialog->txtCustomName()->setText(QString(25, QChar('a')));
    dialog->btnOKConfirm()->click();
    // ASSERT and not EXPECT, because the next line reads element 0 and would be out of range if
    // nothing had been renamed.
    ASSERT_EQ(core.renamed.size(), 1U);
    EXPECT_EQ(core.renamed[0].second, std::string(25, 'a'));
    EXPECT_EQ(dialog->resultBtnTag(), DialogResultOK);
    EXPECT_FALSE(dialog->window()->isVisible());

    const QString refused[] = {QString(26, QChar('a')), QString::fromUtf8("é")};
    for (const QString& name : refused) {
        core.renamed.clear();
        open(1, std::nullopt);
        dialog->txtCustomName()->setText(name);
        SeenAlert seen;
        AnswerAlert(seen, DialogResultOK);
        dialog->btnOKConfirm()->click();
        EXPECT_TRUE(seen.opened);
        EXPECT_EQ(seen.title, Localizer::text("ERROR_TITLE_MSG"));
        EXPECT_EQ(seen.message, Localizer::text("CUSTOM_PROFILE_NAME_VALUE_NOTIFY"));
        EXPECT_TRUE(seen.cancelHidden);
        // A refused name raises a notice with only OK to press, and the dialog then stays open
        // with the text untouched and both buttons enabled, so the user can correct it.
        EXPECT_EQ(dialog->iSettingResult(), CustomNameChangeWindowController::kSettingNameNotAllowed);
        EXPECT_TRUE(core.renamed.empty());
        EXPECT_TRUE(dialog->window()->isVisible());
        EXPECT_EQ(dialog->txtCustomName()->text(), name);
        EXPECT_TRUE(dialog->btnOKConfirm()->isEnabled());
        EXPECT_TRUE(dialog->btnCancelConfirm()->isEnabled());
    }

    // "#" is allowed, so a proposal with an accented letter is accepted as shown.
    core.renamed.clear();
    open(1, QString::fromUtf8("Café"));
    dialog->btnOKConfirm()->click();
    ASSERT_EQ(core.renamed.size(), 1U);
    EXPECT_EQ(core.renamed[0].second, "Caf#");
}

// The yen sign is accepted in the field but goes to the core as a backslash, so "A¥B" arrives as
// A, backslash, B.
TEST_F(PeloriaCustomNameChangeTest, RenameSendsBackslashForYenAndReportsRejection) {
    open(4, std::nullopt);
    dialog->txtCustomName()->setText(QString::fromUtf8("A¥B"));
    dialog->btnOKConfirm()->click();
    ASSERT_EQ(core.renamed.size(), 1U);
    EXPECT_EQ(core.renamed[0], std::make_pair(int64_t{4}, std::string("A\\B")));

    // The name itself is valid here, so the call does reach the core and its non-zero result
    // raises the alert. The dialog stays open for another try.
    core.setResult = 0x9100;
    open(4, std::nullopt);
    dialog->txtCustomName()->setText("Name");
    SeenAlert seen;
    AnswerAlert(seen, DialogResultOK);
    dialog->btnOKConfirm()->click();
    EXPECT_EQ(seen.message, Localizer::text("ERROR_ALERT_MESSAGE_ERROR_CAMERA_PROFILE_NAMECHANGE_FAILED"));
    EXPECT_EQ(dialog->iSettingResult(), CustomNameChangeWindowController::kSettingRejected);
    EXPECT_TRUE(dialog->window()->isVisible());
    EXPECT_TRUE(dialog->btnOKConfirm()->isEnabled());
}

// The camera renames on a thread of its own while the dialog is closed and freed: the job still
// reports back through the dispatcher and the answer finds no dialog.
TEST(PeloriaCustomNameChangeThreaded, DialogClosedMidRename) {
    App();
    // Two latches fix the order of events: entered tells the test that the rename has begun, and
    // release keeps it from ending until the dialog is gone. Without them the job could finish
    // before the dialog is freed, and the case would not be exercised.
    class HeldCore : public FakeNameCore {
    public:
        std::latch entered{1};
        std::latch release{1};
        int64_t SetCustomName(int64_t slot, const std::string& name) override {
            entered.count_down();
            release.wait();
            return FakeNameCore::SetCustomName(slot, name);
        }
    } core;
    // Declared after core, so it is destroyed first and the core is still there for whatever work
    // the dispatcher holds.
    testsupport::PumpedDispatcher dispatcher;
    auto dialog = std::make_unique<CustomNameChangeWindowController>(core, dispatcher);
    dialog->window();
    dialog->lCustomNo = 2;
    dialog->initializeController();
    dialog->showWindow();
    dialog->txtCustomName()->setText("Studio");
    dialog->btnOKConfirm()->click();
    // Blocks until the background job is inside SetCustomName, so the reset on the next line
    // surely happens in the middle of the rename.
    core.entered.wait();
    dialog.reset();
    core.release.count_down();
    // Joining first makes it safe to read core.renamed from this thread and ensures that the job's
    // answer has been queued before RunPending delivers it.
    ASSERT_TRUE(dispatcher.JoinBackground());
    dispatcher.RunPending();
    EXPECT_EQ(core.renamed, (std::vector<std::pair<int64_t, std::string>>{{2, "Studio"}}));
}

// Three outcomes of a copy, all of which close the dialog. They differ in the result tag: a
// refused copy ends as Cancel, while a copy that fails because the camera went away keeps the OK
// that was pressed.
TEST_F(PeloriaCustomNameChangeTest, CopyThroughTheDelegate) {
    CopyDelegate copy;
    open(3, QString("Soft"), &copy);
    dialog->btnOKConfirm()->click();
    EXPECT_EQ(copy.names, std::vector<QString>{"Soft"});
    EXPECT_TRUE(core.renamed.empty());
    EXPECT_FALSE(dialog->window()->isVisible());

    // A refused copy, told by the delegate, closes the dialog: no other name would change it.
    copy.answer = 0x9100;
    open(3, QString("Soft"), &copy);
    dialog->btnOKConfirm()->click();
    EXPECT_FALSE(dialog->window()->isVisible());
    EXPECT_EQ(dialog->resultBtnTag(), DialogResultCancel);

    // Unplugged while copying: the failed copy closes the dialog.
    open(3, QString("Soft"), &copy);
    // The answer is still 0x9100 from the case above. The hook marks the camera as lost before
    // that answer is returned, so the dialog already knows of the loss when it handles the
    // failure.
    copy.duringCopy = [](CustomNameChangeWindowController* sender) { sender->setDisconnected(true); };
    dialog->btnOKConfirm()->click();
    EXPECT_FALSE(dialog->window()->isVisible());
    EXPECT_EQ(dialog->resultBtnTag(), DialogResultOK);
}

TEST_F(PeloriaCustomNameChangeTest, CameraLostWithAndWithoutTheAlert) {
    // With no alert open, closeAlertWindow closes the dialog itself at once.
    open(1, std::nullopt);
    dialog->setDisconnected(true);
    dialog->closeAlertWindow();
    EXPECT_FALSE(dialog->window()->isVisible());

    open(1, std::nullopt);
    // One character over the limit of 25, which is the way to get an alert on screen.
    dialog->txtCustomName()->setText(QString(26, QChar('a')));
    SeenAlert seen;
    // Starts as false, so a true value afterwards also proves that the hook ran.
    bool visibleWhileAlert = false;
    // While the alert is open the dialog must not vanish beneath it. It is still visible right
    // after closeAlertWindow and closes only when the alert has ended and the OK handler goes on.
    AnswerAlert(seen, DialogResultOK, [&] {
        dialog->setDisconnected(true);
        dialog->closeAlertWindow();
        visibleWhileAlert = dialog->window()->isVisible();
    });
    dialog->btnOKConfirm()->click();
    EXPECT_TRUE(seen.opened);
    EXPECT_TRUE(visibleWhileAlert);
    EXPECT_FALSE(dialog->window()->isVisible());
    // OK was the last button pressed.
    EXPECT_EQ(dialog->resultBtnTag(), DialogResultOK);
}

TEST_F(PeloriaCustomNameChangeTest, ReturnAndEscapeKeys) {
    struct Case {
        int focus; // 0 field, 1 OK, 2 Cancel
        Qt::Key key;
        int32_t tag;
    };
    const Case cases[] = {
        {0, Qt::Key_Return, DialogResultOK},
        {1, Qt::Key_Return, DialogResultOK},
        {2, Qt::Key_Return, DialogResultCancel},
        {0, Qt::Key_Escape, DialogResultCancel},
    };
    for (const Case& c : cases) {
        open(1, QString("Name"));
        // The cast gives the conditional expression one common type, since a QLineEdit pointer and
        // a QPushButton pointer do not convert to each other.
        QWidget* focus = c.focus == 0   ? static_cast<QWidget*>(dialog->txtCustomName())
                         : c.focus == 1 ? dialog->btnOKConfirm()
                                        : dialog->btnCancelConfirm();
        focus->setFocus();
        dialogtest::TypeKey(dialog->window(), c.key);
        EXPECT_EQ(dialog->resultBtnTag(), c.tag) << c.focus << " " << c.key;
        EXPECT_FALSE(dialog->window()->isVisible());
    }
}

} // namespace

namespace {

using dialogtest::OnDialog;

// Values travel as strings under the names of the dialog's properties, and the window title is
// passed as a localization key, not as finished text.
DialogRequest NameRequest(const std::string& proposal) {
    DialogRequest request;
    request.kind = "ProfileNameInputWindowController";
    request.windowTitleKey = "RawProfile_SAVE_PROFILE_TITLE";
    request.values = {{"profileName", proposal}, {"saveProfilePath", "/profiles"}};
    return request;
}

TEST(PeloriaProfileNameService, RunsTheNameDialogAndClosesItOnRequest) {
    App();
    FakeNameCore core;
    QtDialogService service;
    EXPECT_EQ(service.runDialog(NameRequest("x")).result, DialogResultCancel); // no core to ask

    service.setProfileNameCore(&core);
    // Has to be registered before runDialog, which returns only when the dialog has closed. The
    // trailing slash shows that the field's filter works through the service too: "Profile-7/"
    // comes back as "Profile-7".
    OnDialog("ProfileNameInputWindowController", [](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), Localizer::text("RawProfile_SAVE_PROFILE_TITLE"));
        window->findChild<QLineEdit*>()->setText("Profile-7/");
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (DialogWindow::buttonTag(button) == DialogResultOK)
                button->click();
    });
    const DialogAnswer accepted = service.runDialog(NameRequest("Profile-3"));
    EXPECT_EQ(accepted.result, DialogResultOK);
    EXPECT_EQ(accepted.values.at("profileName"), "Profile-7");

    OnDialog("ProfileNameInputWindowController",
             [&service](QWidget*) { service.closeDialog("ProfileNameInputWindowController"); });
    // A dialog closed by the program answers None with no values, so the caller can tell it from a
    // user's Cancel.
    const DialogAnswer closed = service.runDialog(NameRequest("Profile-3"));
    EXPECT_EQ(closed.result, DialogResultNone);
    EXPECT_TRUE(closed.values.empty());
}

TEST(PeloriaProfileNameService, AlertKeepsCancelWhenAskedTo) {
    App();
    QtDialogService service;
    DialogRequest request;
    request.kind = "PLRAlertWindowController";
    request.messageKey = "WARN_ALERT_MESSAGE_PROFILE_DELETE_MSG";
    request.texts = {"Profile-1"};
    // The value "0" keeps the Cancel button. The separator stands between the localized message
    // and the extra text, so "Profile-1" appears on a line of its own.
    request.values = {{"hideCancel", "0"}, {"textSeparator", "\n"}};
    QString message;
    bool cancelShown = false;
    OnDialog("PLRAlertWindowController", [&](QWidget* window) {
        for (QLabel* label : window->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                message = label->text();
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (DialogWindow::buttonTag(button) == DialogResultCancel) {
                cancelShown = !button->isHidden();
                button->click();
            }
    });
    EXPECT_EQ(service.runDialog(request).result, DialogResultCancel);
    EXPECT_TRUE(cancelShown);
    EXPECT_EQ(message, Localizer::text("WARN_ALERT_MESSAGE_PROFILE_DELETE_MSG") + "\nProfile-1");
}

} // namespace

} // namespace ProfileNameDialogs_test
