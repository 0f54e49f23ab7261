// The modal OK/Cancel dialogs under the offscreen platform: answers by button, key and close, the
// text setters from the main thread and from a worker, and placement at the first activation.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>
#include <thread>

#include "Dialogs/DialogWindow.h"
#include "Dialogs/FolderLodingAlertWindowController.h"
#include "Dialogs/PLRAlertWindowController.h"
#include "Dialogs/PLRConfirmWindowController.h"
#include "DialogTestSupport.h"

namespace DialogModal_test {

namespace {

using dialogtest::App;

// Stands in for the owner of an alert. It counts how often the alert calls back and can be told to
// hide Cancel or to claim the placement. The flags must be set before the alert builds its window,
// because set-up reads hideCancel just once.
class HidingDelegate : public PLRAlertWindowControllerDelegate {
public:
    bool hideCancel = false;
    int initialised = 0;
    int placed = 0;
    bool places = false;
    void didInitalized_AlertWindowController(PLRAlertWindowController* sender) override {
        ++initialised;
        sender->setAlertMessageTextValue("message");
        if (hideCancel)
            sender->btnCancelConfirm()->hide();
    }
    // The return value tells the alert whether the delegate has placed the window. Only calls
    // answered with true are counted, so placed stays 0 for a delegate that declines.
    bool setWindowPos_AlertWindowController(PLRAlertWindowController*) override {
        if (places)
            ++placed;
        return places;
    }
};

class FolderDelegate : public FolderLodingAlertWindowControllerDelegate {
public:
    bool hideCancel = false;
    void didInitalized_AlertWindowController(FolderLodingAlertWindowController* sender) override {
        if (hideCancel)
            sender->btnCancelConfirm()->hide();
    }
};

// One dialog of each modal class behind one face.
struct ModalUnderTest {
    std::unique_ptr<ModalDialogController> controller;
    // setDelegate takes a bare pointer, so the delegate has to be kept alive here beside its
    // controller. A shared_ptr<void> remembers the deleter of the concrete type, which lets
    // unrelated delegate classes share this one field.
    std::shared_ptr<void> delegate;
};

ModalUnderTest MakeAlert(bool hideCancel) {
    auto delegate = std::make_shared<HidingDelegate>();
    delegate->hideCancel = hideCancel;
    auto alert = std::make_unique<PLRAlertWindowController>();
    alert->setDelegate(delegate.get());
    return {std::move(alert), delegate};
}

// This maker has no delegate to hide the button during set-up, so it asks for the window first and
// hides Cancel afterwards. The delegate stays null.
ModalUnderTest MakeConfirm(bool hideCancel) {
    auto confirm = std::make_unique<PLRConfirmWindowController>();
    confirm->window();
    if (hideCancel)
        confirm->btnCancelConfirm()->hide();
    return {std::move(confirm), nullptr};
}

ModalUnderTest MakeFolder(bool hideCancel) {
    auto delegate = std::make_shared<FolderDelegate>();
    delegate->hideCancel = hideCancel;
    auto folder = std::make_unique<FolderLodingAlertWindowController>();
    folder->setDelegate(delegate.get());
    return {std::move(folder), delegate};
}

// The key is given to the window and not to a chosen button, so the answer depends on where the
// focus is: Return alone gives Cancel, Return after one Tab gives OK.
void KeyToFocus(ModalDialogController& dialog, Qt::Key key) {
    dialogtest::TypeKey(dialog.window(), key);
}

using dialogtest::SendKey;

// One way of ending a run. The maker receives hideCancel before the run, act is called from inside
// the modal loop, and expected is what doModal must return.
struct ModalCase {
    const char* name;
    bool hideCancel;
    std::function<void(ModalDialogController&)> act;
    int32_t expected;
};

// Closing the window answers None, which callers can tell apart from Cancel. Escape answers Cancel
// even when the Cancel button is hidden, whereas cancel() does nothing in that state.
const ModalCase kModalCases[] = {
    {"OK", false, [](ModalDialogController& d) { d.btnOKConfirm()->click(); }, DialogResultOK},
    {"Cancel", false, [](ModalDialogController& d) { d.btnCancelConfirm()->click(); }, DialogResultCancel},
    {"window close", false, [](ModalDialogController& d) { d.window()->close(); }, DialogResultNone},
    {"Return at once", false, [](ModalDialogController& d) { KeyToFocus(d, Qt::Key_Return); },
     DialogResultCancel},
    {"Tab to OK then Return", false,
     [](ModalDialogController& d) {
         // Focus starts on Cancel, so a single Tab reaches OK and Return then presses it.
         KeyToFocus(d, Qt::Key_Tab);
         KeyToFocus(d, Qt::Key_Return);
     },
     DialogResultOK},
    {"Escape, Cancel hidden", true, [](ModalDialogController& d) { KeyToFocus(d, Qt::Key_Escape); },
     DialogResultCancel},
    {"Escape press alone", false,
     [](ModalDialogController& d) {
         SendKey(d.window(), QEvent::KeyPress, Qt::Key_Escape);
         // Qt's reject on press is swallowed: the run goes on until the release.
         EXPECT_TRUE(d.window()->isVisible());
         // The release is what ends the run with Cancel. Without it the dialog would stay open
         // until the timeout in RunWith closed it and the answer would be None.
         SendKey(d.window(), QEvent::KeyRelease, Qt::Key_Escape);
     },
     DialogResultCancel},
    {"cancel: with Cancel hidden", true,
     [](ModalDialogController& d) {
         // With the button hidden the call is ignored and the dialog stays up. The explicit close
         // is therefore needed to end the run, and it is the reason the expected answer is None.
         d.cancel();
         EXPECT_TRUE(d.window()->isVisible());
         d.window()->close();
     },
     DialogResultNone},
    {"cancel: with Cancel shown", false, [](ModalDialogController& d) { d.cancel(); }, DialogResultCancel},
};

// Both timers are queued before doModal because that call blocks; they fire from its event loop.
// The long timer has the window as its context object, so Qt drops it if the window is destroyed
// first, and a quick case leaves no call to a dead dialog behind.
int32_t RunWith(ModalDialogController& dialog, const std::function<void(ModalDialogController&)>& act) {
    QTimer::singleShot(0, [&dialog, act] { act(dialog); });
    // A stuck run would hang the test; close it after a while so it fails instead.
    QTimer::singleShot(5000, dialog.window(), [&dialog] { dialog.window()->close(); });
    return dialog.doModal();
}

// The parameter is a maker function and not a finished dialog, since widgets may only be created
// once the application object exists. SetUp sees to that before a test body calls the maker.
class DialogModalAnswers : public ::testing::TestWithParam<std::function<ModalUnderTest(bool)>> {
protected:
    void SetUp() override { App(); }
};

TEST_P(DialogModalAnswers, EveryWayOfEndingTheRunAnswersItsTag) {
    for (const ModalCase& c : kModalCases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh dialog, so neither the focus moved by a Tab nor the result of the
        // case before can leak into the next one.
        ModalUnderTest made = GetParam()(c.hideCancel);
        EXPECT_EQ(RunWith(*made.controller, c.act), c.expected);
        EXPECT_FALSE(made.controller->window()->isVisible());
    }
}

// Runs the same dialog twice, first ending with OK and then with a plain close. If the stored
// result were not reset at the start of a run, the second call would still answer OK.
TEST_P(DialogModalAnswers, ASecondRunStartsFromNone) {
    ModalUnderTest made = GetParam()(false);
    EXPECT_EQ(RunWith(*made.controller, [](ModalDialogController& d) { d.btnOKConfirm()->click(); }),
              DialogResultOK);
    EXPECT_EQ(RunWith(*made.controller, [](ModalDialogController& d) { d.window()->close(); }),
              DialogResultNone);
}

// Three makers times two tests give six runs. The index at the end of a test name follows this
// order: 0 is the alert, 1 the confirmation, 2 the folder question.
INSTANTIATE_TEST_SUITE_P(Classes, DialogModalAnswers, ::testing::Values(MakeAlert, MakeConfirm, MakeFolder));

TEST(DialogModalSetUp, AlertButtonsDefaultsAndDelegateTexts) {
    App();
    HidingDelegate delegate;
    PLRAlertWindowController alert;
    alert.setDelegate(&delegate);
    alert.window();
    EXPECT_EQ(delegate.initialised, 1);
    EXPECT_EQ(alert.btnOKConfirm()->text(), "OK");
    EXPECT_EQ(alert.btnCancelConfirm()->text(), "Cancel");
    // Qt clicks a dialog's default button on Return. OK must not be one, or Return pressed
    // straight away would confirm instead of cancelling.
    EXPECT_FALSE(alert.btnOKConfirm()->isDefault());
    EXPECT_FALSE(alert.btnOKConfirm()->autoDefault());
    EXPECT_FALSE(alert.btnCancelConfirm()->autoDefault());
    // focusWidget() reports the child that last asked for focus, so this can be checked although
    // the window has never been shown.
    EXPECT_EQ(alert.window()->focusWidget(), alert.btnCancelConfirm());
    // isHidden() is used because isVisible() would be false for every child of a window not yet
    // shown, and so would prove nothing.
    EXPECT_TRUE(alert.titleText()->isHidden());
    EXPECT_TRUE(alert.window()->windowTitle().isEmpty());
    // The delegate set the message during set-up, but the alert only queues it; the label is
    // filled once events are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(alert.alertMessageText()->text(), "message");
}

TEST(DialogModalSetUp, FolderQuestionCaptionsAndCancelFocusAfterTheDelegate) {
    App();
    FolderDelegate delegate;
    FolderLodingAlertWindowController folder;
    folder.setDelegate(&delegate);
    folder.window();
    EXPECT_EQ(folder.btnOKConfirm()->text(),
              Localizer::text("ERROR_ALERT_MESSAGE_FOLDER_LOAD_CRASH_CONTINUE"));
    EXPECT_EQ(folder.btnCancelConfirm()->text(),
              Localizer::text("ERROR_ALERT_MESSAGE_FOLDER_LOAD_CRASH_CANCEL"));
    EXPECT_EQ(folder.window()->focusWidget(), folder.btnCancelConfirm());
    // Its alert texts are set at once on the main thread.
    folder.setAlertMessageTextValue("now");
    EXPECT_EQ(folder.alertMessageText()->text(), "now");
}

// The setters post their texts instead of writing them. Posted texts are applied in order, so
// "second" replaces "first", and the labels stay empty until the event loop turns.
TEST(DialogModalTexts, AlertMessageOnTheMainThreadTakesEffectOnTheNextTurn) {
    App();
    PLRAlertWindowController alert;
    alert.window();
    alert.setAlertMessageTextValue("first");
    alert.setAlertMessageTextValue("second");
    alert.setAlertTitleTextValue("title");
    EXPECT_TRUE(alert.alertMessageText()->text().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(alert.alertMessageText()->text(), "second");
    EXPECT_EQ(alert.alertTitleText()->text(), "title");

    PLRConfirmWindowController confirm;
    confirm.window();
    confirm.setMessageTextValue("confirm");
    EXPECT_TRUE(confirm.messageText()->text().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(confirm.messageText()->text(), "confirm");
}

TEST(DialogModalTexts, TitleFromAWorkerIsSetOnTheMainThread) {
    App();
    PLRAlertWindowController alert;
    alert.window();
    std::thread worker([&alert] { alert.setTitleTextValue("from worker"); });
    // After the join the setter has certainly returned, so a title that is still empty shows that
    // the worker only queued the change. Processing events here applies it on the main thread, to
    // both the window title and the label.
    worker.join();
    EXPECT_TRUE(alert.window()->windowTitle().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(alert.window()->windowTitle(), "from worker");
    EXPECT_EQ(alert.titleText()->text(), "from worker");
}

TEST(DialogModalTexts, PostedTextsOfADestroyedDialogAreDropped) {
    App();
    auto alert = std::make_unique<PLRAlertWindowController>();
    alert->window();
    alert->setAlertMessageTextValue("late");
    // The dialog goes away while its text is still queued. The test passes if processing events
    // afterwards does not touch the destroyed dialog.
    alert.reset();
    QCoreApplication::processEvents();
    SUCCEED();
}

// Sends the activation directly, so the tests need not wait for the platform to activate a window.
// sendEvent is synchronous and does not take ownership, which is why the event can live on the
// stack.
void Activate(ModalDialogController& dialog) {
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(dialog.window(), &activate);
}

TEST(DialogModalPlacement, ConfirmationCentresOnTheMainWindowOnlyAtTheFirstActivation) {
    App();
    QWidget mainWindow;
    // The centre of this rectangle is (499, 379) in Qt's integer arithmetic, so a frameless 300 by
    // 120 dialog belongs at about (350, 320). The tolerance of 2 pixels allows for rounding.
    mainWindow.setGeometry(100, 80, 800, 600);
    mainWindow.show();
    SetDialogMainWindow(&mainWindow);
    PLRConfirmWindowController confirm;
    confirm.window()->resize(300, 120);
    confirm.window()->move(0, 0);
    EXPECT_FALSE(confirm.bInitWindowPos());
    Activate(confirm);
    EXPECT_TRUE(confirm.bInitWindowPos());
    const QPoint centre = confirm.window()->frameGeometry().center();
    EXPECT_NEAR(centre.x(), mainWindow.frameGeometry().center().x(), 2);
    EXPECT_NEAR(centre.y(), mainWindow.frameGeometry().center().y(), 2);
    // Moves the dialog as a user might. The second activation must leave it there, because
    // bInitWindowPos is already set.
    confirm.window()->move(5, 5);
    Activate(confirm);
    EXPECT_EQ(confirm.window()->pos(), QPoint(5, 5));
    // The main window is a local, so the global pointer to it must be cleared before it goes out
    // of scope.
    SetDialogMainWindow(nullptr);
}

TEST(DialogModalPlacement, AlertAsksItsDelegateOnceAndStaysWithoutOne) {
    App();
    HidingDelegate placing;
    placing.places = true;
    PLRAlertWindowController alert;
    alert.setDelegate(&placing);
    Activate(alert);
    Activate(alert);
    // Two activations but one request: the alert does not ask again after the first.
    EXPECT_EQ(placing.placed, 1);

    HidingDelegate silent;
    PLRAlertWindowController unplaced;
    unplaced.setDelegate(&silent);
    // This delegate answers false to the placement request, so the alert must keep the position it
    // was given.
    unplaced.window()->move(33, 44);
    Activate(unplaced);
    EXPECT_EQ(unplaced.window()->pos(), QPoint(33, 44));
}

} // namespace

} // namespace DialogModal_test
