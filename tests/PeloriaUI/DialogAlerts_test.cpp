// The attention dialog and the stop confirmation of the batches under the offscreen platform.
#include <gtest/gtest.h>

#include <QLabel>
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>

#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "Dialogs/ConfirmAlertWindowController.h"
#include "Dialogs/DialogWindow.h"
#include "Dialogs/ErrorAlertWindowController.h"
#include "Dialogs/QtDialogService.h"

namespace DialogAlerts_test {

namespace {

using dialogtest::App;

// Notes the delegate calls by name in order of arrival. Tests compare the whole list, so a
// missing, repeated or misrouted answer fails alike.
class RecordingDelegate : public AlertWindowControllerDelegate {
public:
    std::vector<std::string> messages;
    // Stays -1 until a close is reported, which keeps "never called" apart from the status a test
    // sets.
    int64_t closeStatus = -1;
    // Closes the dialog on an answer, as the progress windows do.
    bool closeOnAnswer = true;

    // Shared by the stop and continue answers. The name is stored before the dialog is closed, and
    // the close runs inside the dialog's own callback, so a further answer caused by closing would
    // show up as a second entry.
    void record(const char* message, BaseAlertWindowController* sender) {
        messages.emplace_back(message);
        if (closeOnAnswer)
            sender->close();
    }
    // Only records the status and leaves the dialog open, so a test can see that the OK click
    // alone does not close it.
    void delegateAlertWindowControllerClose(BaseAlertWindowController* sender, int64_t status) override {
        closeStatus = status;
        messages.emplace_back("Close");
        (void)sender;
    }
    void delegateAlertWindowControllerSetPreviewMode(BaseAlertWindowController*, int32_t) override {
        messages.emplace_back("SetPreviewMode");
    }
    void delegateAlertWindowControllerConfirmStopConvert(BaseAlertWindowController*) override {
        messages.emplace_back("ConfirmStopConvert");
    }
    void delegateAlertWindowControllerConfirmStopCopyImage(BaseAlertWindowController*) override {
        messages.emplace_back("ConfirmStopCopyImage");
    }
    void delegateAlertWindowControllerConfirmStopDeleteImage(BaseAlertWindowController*) override {
        messages.emplace_back("ConfirmStopDeleteImage");
    }
    // Leaves no entry in the list, unlike the other callbacks, so a call here goes unnoticed by
    // the comparisons.
    bool delegateAlertWindowControllerConfirmConvertCancel() override { return false; }
    void delegateAlertWindowControllerStopConvert(BaseAlertWindowController* s) override {
        record("StopConvert", s);
    }
    void delegateAlertWindowControllerStopCopyImage(BaseAlertWindowController* s) override {
        record("StopCopyImage", s);
    }
    void delegateAlertWindowControllerStopDeleteImage(BaseAlertWindowController* s) override {
        record("StopDeleteImage", s);
    }
    void delegateAlertWindowControllerContinueConvert(BaseAlertWindowController* s) override {
        record("ContinueConvert", s);
    }
    void delegateAlertWindowControllerContinueCopyImage(BaseAlertWindowController* s) override {
        record("ContinueCopyImage", s);
    }
    void delegateAlertWindowControllerContinueDeleteImage(BaseAlertWindowController* s) override {
        record("ContinueDeleteImage", s);
    }
};

TEST(DialogAttention, ThreeWarningLinesShowThreeRowsInPlaceOfTheMessageAndASecondListReplacesThem) {
    App();
    ErrorAlertWindowController dialog;
    dialog.window();
    dialog.setAlertMessageTextValue("message");
    dialog.setWarningList({"one", "two", "three"});
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.btnOKErrorAlert()->text(), "OK");
    // isHidden reads the widget's own hidden state, so these checks do not depend on the window
    // being on screen.
    EXPECT_TRUE(dialog.titleText()->isHidden());
    EXPECT_FALSE(dialog.warnListView()->isHidden());
    EXPECT_TRUE(dialog.alertMessageText()->isHidden());
    ASSERT_EQ(dialog.warnListView()->rowCount(), 3);
    EXPECT_EQ(dialog.warnListView()->item(2, 0)->text(), "three");
    EXPECT_EQ(dialog.objectValueForTableColumn("TITLE", 1), "two");
    // An unknown column gives an empty text, and so does row 3, one past the last of the three
    // rows.
    EXPECT_EQ(dialog.objectValueForTableColumn("OTHER", 1), "");
    EXPECT_EQ(dialog.objectValueForTableColumn("TITLE", 3), "");

    // Going from three rows to one shows that the old rows are dropped and not merely overwritten
    // from the top.
    dialog.setWarningList({"only"});
    QCoreApplication::processEvents();
    ASSERT_EQ(dialog.warnListView()->rowCount(), 1);
    EXPECT_EQ(dialog.warnListView()->item(0, 0)->text(), "only");
}

TEST(DialogAttention, WithoutAListTheMessageShowsAndTheListIsHidden) {
    App();
    ErrorAlertWindowController dialog;
    dialog.window();
    dialog.setAlertMessageTextValue("message");
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.warnListView()->isHidden());
    EXPECT_FALSE(dialog.alertMessageText()->isHidden());
    EXPECT_EQ(dialog.alertMessageText()->text(), "message");
}

TEST(DialogAttention, OkReportsTheErrorStatusAndLeavesClosingToTheDelegate) {
    App();
    RecordingDelegate delegate;
    ErrorAlertWindowController dialog;
    dialog.setDelegate(&delegate);
    dialog.setErrorStatus(4);
    dialog.showWindow();
    dialog.btnOKErrorAlert()->click();
    EXPECT_EQ(delegate.closeStatus, 4);
    // The delegate only recorded the close, so the window is still up and the test has to close it
    // itself.
    EXPECT_TRUE(dialog.window()->isVisible());
    dialog.close();
}

// Three hundred failed files scroll in the list: the dialog stays on the screen and its OK can be
// clicked.
TEST(DialogAttention, AListOfThreeHundredLinesScrollsAndKeepsOkOnTheScreen) {
    App();
    QtDialogService service;
    std::vector<int32_t> closed;
    service.setAttentionClosedHandler([&closed](int32_t status) { closed.push_back(status); });
    DialogRequest request;
    request.kind = "ErrorAlertWindowController";
    request.windowTitleKey = "WARN_TITLE_MSG";
    request.titleKey = "ERROR_ALERT_MESSAGE_ERROR_FILE_WRITE_MSG";
    // The names run from P1010000.ORW to P1010299.ORW; starting at 10000 keeps them all the same
    // length.
    for (int i = 0; i < 300; ++i)
        request.texts.push_back("/pictures/shoot/P10" + std::to_string(10000 + i) + ".ORW");
    // isList asks for the list form of the dialog, and the errorStatus of 2 is the number the
    // closed handler must receive below.
    request.values = {{"errorStatus", "2"}, {"isList", "1"}};
    service.showDialog(request);
    QCoreApplication::processEvents();
    // Handling the first round of events can post more of them, such as layout requests, so a
    // second round runs before sizes are measured.
    QCoreApplication::processEvents();

    QWidget* window = nullptr;
    // The service hands back no widget, so the dialog is looked up among the top-level windows by
    // its object name, which equals the request's kind. Hidden windows are passed over.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "ErrorAlertWindowController" && top->isVisible())
            window = top;
    ASSERT_NE(window, nullptr);
    auto* list = window->findChild<QTableWidget*>();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isHidden());
    EXPECT_EQ(list->rowCount(), 300);
    // A scroll bar's maximum rises above 0 only when the rows do not fit into the visible part of
    // the list.
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0) << "the list scrolls";
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_LE(window->frameGeometry().height(), screen.height());
    QPushButton* ok = nullptr;
    // Keeps the last visible push button found. That it is the OK is borne out by the status its
    // click reports.
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->isVisible())
            ok = button;
    ASSERT_NE(ok, nullptr);
    // A button's own position is relative to its parent, so it is mapped to global coordinates
    // before it is compared with the screen.
    const QRect okOnScreen(ok->mapToGlobal(QPoint(0, 0)), ok->size());
    EXPECT_TRUE(screen.contains(okOnScreen)) << okOnScreen.y() << " of " << screen.height();
    ok->click();
    EXPECT_EQ(closed, std::vector<int32_t>{2});
    // The handler above only notes the status, so the dialog is still the test's to close.
    service.closeDialog("ErrorAlertWindowController");
    QCoreApplication::processEvents();
}

// A one-line message, as "running already" at start-up: the dialog is no taller than its text and
// OK need, with no band left for the hidden list.
TEST(DialogAttention, AOneLineMessageGivesADialogFittingIt) {
    App();
    QtDialogService service;
    DialogRequest request;
    request.kind = "ErrorAlertWindowController";
    request.windowTitleKey = "ERROR_TITLE_MSG";
    request.messageKey = "ERROR_ALERT_MESSAGE_LAUNCH_FAILED_MSG";
    request.values = {{"errorStatus", "4"}};
    service.showDialog(request);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QWidget* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "ErrorAlertWindowController" && top->isVisible())
            window = top;
    ASSERT_NE(window, nullptr);
    // The list widget exists in the message form too; it must be hidden and take no room in the
    // height checked next.
    EXPECT_TRUE(window->findChild<QTableWidget*>()->isHidden());
    EXPECT_LT(window->height(), 160);
    service.closeDialog("ErrorAlertWindowController");
    QCoreApplication::processEvents();
}

// One kind of batch, chosen by the copy and remove flags: neither means conversion, and copy wins
// when both are set. The stop and goOn texts must match the names RecordingDelegate stores, letter
// for letter.
struct BatchCase {
    const char* name;
    bool copy;
    bool remove;
    const char* messageKey;
    const char* titleKey;
    const char* stop;
    const char* goOn;
};

const BatchCase kBatches[] = {
    {"conversion", false, false, "CONFIRM_ALERT_TITLE_MSG", "CONFIRM_STOP_TITLE_CONVERT", "StopConvert",
     "ContinueConvert"},
    {"copy", true, false, "IMAGE_COPY_CANCEL", "CONFIRM_STOP_TITLE_COPY", "StopCopyImage",
     "ContinueCopyImage"},
    {"delete", false, true, "ERROR_ALERT_MESSAGE_CONFIRM_CANCEL", "CONFIRM_STOP_TITLE_DELETE",
     "StopDeleteImage", "ContinueDeleteImage"},
    {"copy wins over delete", true, true, "IMAGE_COPY_CANCEL", "CONFIRM_STOP_TITLE_COPY", "StopCopyImage",
     "ContinueCopyImage"},
};

enum class Way { OK, Cancel, ReturnOnOK, ReturnOnCancel, ReturnOnNothing, Escape, WindowClose };

struct WayCase {
    const char* name;
    Way way;
    // True only where the answer comes from OK, by click or by Return while OK has the focus.
    // Every other way must let the batch go on.
    bool stops;
};

const WayCase kWays[] = {
    {"OK", Way::OK, true},
    {"Cancel", Way::Cancel, false},
    {"Return with OK focused", Way::ReturnOnOK, true},
    {"Return with Cancel focused", Way::ReturnOnCancel, false},
    {"Return with nothing focused", Way::ReturnOnNothing, false},
    {"Escape", Way::Escape, false},
    {"window close", Way::WindowClose, false},
};

// Plays one way of answering on a dialog that is already shown. The cases cover every value of
// Way, so a new value needs a case here as well as a row in kWays.
void Answer(ConfirmAlertWindowController& dialog, Way way) {
    switch (way) {
    case Way::OK:
        dialog.btnOKConfirm()->click();
        break;
    case Way::Cancel:
        dialog.btnCancelConfirm()->click();
        break;
    case Way::ReturnOnOK:
        dialog.btnOKConfirm()->setFocus();
        dialogtest::TypeKey(dialog.window(), Qt::Key_Return);
        break;
    // Sets no focus first: the case counts on Cancel holding it when the dialog opens.
    case Way::ReturnOnCancel:
        dialogtest::TypeKey(dialog.window(), Qt::Key_Return);
        break;
    case Way::ReturnOnNothing:
        // Takes the focus off Cancel and gives it to the window itself, so Return reaches no
        // button directly. It must still count as going on.
        dialog.btnCancelConfirm()->clearFocus();
        dialog.window()->setFocus();
        dialogtest::TypeKey(dialog.window(), Qt::Key_Return);
        break;
    case Way::Escape:
        dialogtest::TypeKey(dialog.window(), Qt::Key_Escape);
        break;
    case Way::WindowClose:
        dialog.window()->close();
        break;
    }
}

TEST(DialogStopConfirmation, TextsOfEachBatch) {
    App();
    for (const BatchCase& batch : kBatches) {
        SCOPED_TRACE(batch.name);
        ConfirmAlertWindowController dialog;
        // Both flags are set before the window is first asked for, and the texts are read only
        // after that.
        dialog.setIsCopyProcess(batch.copy);
        dialog.setIsDeleteProcess(batch.remove);
        dialog.window();
        // The title bar names the question, not one of its answers.
        EXPECT_EQ(dialog.window()->windowTitle(), Localizer::text(batch.titleKey));
        // Guards the comparison before it: if a lookup gave back the bare key for a missing text,
        // both sides would be equal and the check would pass without a real title.
        EXPECT_NE(dialog.window()->windowTitle(), QString::fromLatin1(batch.titleKey));
        EXPECT_EQ(dialog.titleText()->text(), Localizer::text(batch.titleKey));
        // The label holds the title but is hidden; the question is read from the title bar.
        EXPECT_TRUE(dialog.titleText()->isHidden());
        EXPECT_EQ(dialog.alertMessageText()->text(), Localizer::text(batch.messageKey));
        EXPECT_NE(dialog.alertMessageText()->text(), QString::fromLatin1(batch.messageKey));
        EXPECT_EQ(dialog.btnOKConfirm()->text(), "OK");
        EXPECT_EQ(dialog.btnCancelConfirm()->text(), "Cancel");
    }
}

// Runs all 28 pairs of four batches and seven ways, each with a fresh dialog and delegate so that
// no answer carries over.
TEST(DialogStopConfirmation, EveryWayOfAnsweringSendsOneMessageOfTheBatch) {
    App();
    for (const BatchCase& batch : kBatches) {
        for (const WayCase& way : kWays) {
            SCOPED_TRACE(std::string(batch.name) + ", " + way.name);
            RecordingDelegate delegate;
            ConfirmAlertWindowController dialog;
            dialog.setIsCopyProcess(batch.copy);
            dialog.setIsDeleteProcess(batch.remove);
            dialog.setDelegate(&delegate);
            dialog.showWindow();
            Answer(dialog, way.way);
            // The list must hold exactly one entry. Escape on the copy batch, for example, gives
            // ContinueCopyImage alone, even though the delegate closes the window while handling
            // it.
            EXPECT_EQ(delegate.messages, std::vector<std::string>{way.stops ? batch.stop : batch.goOn});
            EXPECT_FALSE(dialog.window()->isVisible());
        }
    }
}

// Sends the two halves of the keystroke apart: the press must neither answer nor close, and the
// release then answers. With no flag set the dialog speaks for a conversion, hence
// ContinueConvert.
TEST(DialogStopConfirmation, EscapeActsAtReleaseOnly) {
    App();
    RecordingDelegate delegate;
    ConfirmAlertWindowController dialog;
    dialog.setDelegate(&delegate);
    dialog.showWindow();
    dialogtest::SendKey(dialog.window(), QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_TRUE(delegate.messages.empty());
    EXPECT_TRUE(dialog.window()->isVisible());
    dialogtest::SendKey(dialog.window(), QEvent::KeyRelease, Qt::Key_Escape);
    EXPECT_EQ(delegate.messages, std::vector<std::string>{"ContinueConvert"});
}

TEST(DialogStopConfirmation, AnAnswerIsSentOnceEvenWhenTheDelegateLeavesTheWindowOpen) {
    App();
    RecordingDelegate delegate;
    delegate.closeOnAnswer = false;
    ConfirmAlertWindowController dialog;
    dialog.setDelegate(&delegate);
    dialog.showWindow();
    dialog.btnOKConfirm()->click();
    // Closing the window counts as going on when nothing was answered yet. After OK it must add
    // nothing, or a stopped batch would also be told to continue.
    dialog.window()->close();
    EXPECT_EQ(delegate.messages, std::vector<std::string>{"StopConvert"});
}

} // namespace

} // namespace DialogAlerts_test
