// The batches' progress windows and the ORW delete question: the remaining-time table, the count
// and status lines, the Cancel flow with its stop confirmation, and the answer words.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <string>
#include <vector>

#include "Common/UIUtility.h"
#include "DialogTestSupport.h"
#include "Dialogs/DialogWindow.h"
#include "Dialogs/ImageDeleteORWConfirmWindowController.h"
#include "Dialogs/ProgressStatusCore.h"
#include "Dialogs/ProgressStatusWindowConroller.h"
#include "Dispatcher.h"
#include "FakeDialogService.h"

namespace ProgressWindows_test {

namespace {

using dialogtest::App;

// Each row pairs a number of seconds with a text key and the numbers to put in it. Fractions are
// cut off, not rounded: 181.9 counts as 181, which is 3 minutes and 1 second. Exactly one second
// left over has a key of its own, so 121 passes only the minutes.
TEST(ProgressWindowsRemainingTime, RowsOfTheTable) {
    struct Case {
        double seconds;
        RemainingTimeText text;
    };
    // The one-minute keys cover 60 to 119 seconds and pass only the seconds: 119 gives 59, and 60
    // gives 0. At 120 the general key takes over, even with 0 seconds. The last row shows the
    // upper limit: 35791394 * 60 + 7 is 2147483647, the largest signed 32-bit value, so 1e12 is
    // held there and does not overflow.
    const Case cases[] = {
        {125, {"REMAINING_TIME", {2, 5}}},   {121, {"REMAINING_TIME_M_1S", {2}}},
        {3600, {"REMAINING_TIME", {60, 0}}}, {181.9, {"REMAINING_TIME_M_1S", {3}}},
        {120, {"REMAINING_TIME", {2, 0}}},   {119, {"REMAINING_TIME_1M", {59}}},
        {60, {"REMAINING_TIME_1M", {0}}},    {61, {"REMAINING_TIME_1M_1S", {1, 1}}},
        {59.9, {"REMAINING_TIME_S", {59}}},  {1, {"REMAINING_TIME_1S", {1}}},
        {1.7, {"REMAINING_TIME_1S", {1}}},   {0.5, {"REMAINING_TIME_S", {0}}},
        {0, {"REMAINING_TIME_S", {0}}},      {1e12, {"REMAINING_TIME", {35791394, 7}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemainingTimeFor(c.seconds), c.text) << c.seconds;
    // The rows above compare keys and numbers only. The line below needs localized text, so the
    // application is set up first.
    App();
    EXPECT_EQ(RemainingTimeLine(125), Localizer::substitute(Localizer::text("REMAINING_TIME"), {"2", "5"}));
}

// Records the delegate's messages.
class RecordingDelegate : public IProgressWindowDelegate {
public:
    // One log for all the calls, so that a single comparison checks both which messages came and
    // their order.
    std::vector<std::string> messages;
    // The reply to the question asked before a conversion is cancelled; true makes the core drop
    // the cancel.
    bool finishing = false;
    void delegateProgressStatusStart(ProgressBatch) override { messages.push_back("start"); }
    // Logged before the reply is given, so a cancel that goes no further still leaves its trace.
    bool delegateAlertWindowControllerConfirmConvertCancel() override {
        messages.push_back("askFinishing");
        return finishing;
    }
    void delegateAlertWindowControllerConfirmStop(ProgressBatch) override { messages.push_back("pause"); }
    void delegateAlertWindowControllerContinue(ProgressBatch) override { messages.push_back("continue"); }
    void delegateAlertWindowControllerStop(ProgressBatch) override { messages.push_back("stop"); }
    void delegateAlertWindowControllerSetPreviewMode(int32_t mode) override {
        messages.push_back("mode " + std::to_string(mode));
    }
};

// Keeps only the latest value of each setter. A test therefore reads the state after a call to the
// core, not the steps that led there.
class RecordingView : public IProgressStatusView {
public:
    void setWindowTitle(const QString& text) override { title = text; }
    void setStatusLine(const QString& text) override { status = text; }
    void setFileLine(const QString& text) override { file = text; }
    // The text is stored even when the line is hidden, so a test has to check the visible flag
    // separately.
    void setCountLine(const QString& text, bool visible) override {
        count = text;
        countVisible = visible;
    }
    void setRemainingLine(const QString& text, bool visible) override {
        remaining = text;
        remainingVisible = visible;
    }
    void setBar(int32_t value, int32_t maximum) override { bar = {value, maximum}; }
    void setCancelEnabled(bool enabled) override { cancelEnabled = enabled; }
    void setPreviewModeChoice(int32_t choice) override { radio = choice; }
    void setFolderLine(const QString&, const QString& text) override { folder = text; }
    void closeWindow() override { closed = true; }
    ScreenRect frame() const override { return {}; }
    QString title, status, file, count, remaining, folder;
    // The Cancel button starts enabled, so a later true means that the core left it enabled or
    // enabled it again.
    bool countVisible = false, remainingVisible = false, cancelEnabled = true, closed = false;
    // Values outside the range of a real bar or choice show that the core has not set them yet.
    std::pair<int32_t, int32_t> bar{-1, -1};
    int32_t radio = -1;
};

// A core with its fakes, ready for use once constructed. Members are destroyed in reverse order,
// so the core goes before the delegate, dialogs and dispatcher it was given.
struct Window {
    RecordingDelegate delegate;
    uitest::FakeDialogService dialogs;
    InlineDispatcher dispatcher;
    std::unique_ptr<ProgressStatusCore> core;
    // Not owned: the core owns the view after attachView, and this pointer only lets the test look
    // at it.
    RecordingView* view = nullptr;

    Window(ProgressBatch batch, int32_t total, std::map<std::string, std::string> values = {}) {
        App();
        ProgressRequest request;
        request.total = total;
        request.values = std::move(values);
        request.delegate = &delegate;
        core = std::make_unique<ProgressStatusCore>(batch, request, dialogs, dispatcher);
        auto shown = std::make_unique<RecordingView>();
        // Taken before the move below, which leaves the unique_ptr empty.
        view = shown.get();
        core->attachView(std::move(shown));
    }
};

TEST(ProgressWindowsLines, StatusAndCountLines) {
    // The error count of 0 keeps the count line hidden from the start, and the mode 5 matches no
    // choice.
    Window convert(ProgressBatch::Convert, 1, {{"previewMode", "5"}, {"errorCount", "0"}});
    // The batch is started while the window is being set up, without a further call from the test.
    EXPECT_EQ(convert.delegate.messages, std::vector<std::string>{"start"});
    EXPECT_EQ(convert.view->title, Localizer::text("MENU_CONVERSION"));
    EXPECT_EQ(convert.view->radio, 1) << "an unknown mode shows the middle choice";
    EXPECT_FALSE(convert.view->countVisible);
    // The status shows the number of the file being worked on, not of those done: with none done
    // it reads 1 of 1, and the bar stands at 1 as well.
    convert.core->setProgressStatus("P1.ORW");
    EXPECT_EQ(convert.view->status, Localizer::format(LocFormat::STATUS_ALERT_TITLE_MSG, 1, 1));
    EXPECT_EQ(convert.view->file, Localizer::format(LocFormat::STATUS_ALERT_MESSSAGE_MSG, "P1.ORW"));
    EXPECT_EQ(convert.view->bar, (std::pair<int32_t, int32_t>{1, 1}));
    // A count of 1 takes the singular text; the copy below uses 2 to reach the plural one.
    convert.core->updateErrorCount(1);
    EXPECT_TRUE(convert.view->countVisible);
    EXPECT_EQ(convert.view->count, Localizer::format(LocFormat::ERROR_COUNT_1, 1));
    convert.core->updateErrorCount(0);
    EXPECT_FALSE(convert.view->countVisible) << "the conversion hides its error line at 0";
    convert.core->setProgressRemainingTime(61);
    EXPECT_TRUE(convert.view->remainingVisible);
    EXPECT_EQ(convert.view->remaining, RemainingTimeLine(61));
    // Setting the status did not count the file as done; this call does, taking the count from 0
    // to 1.
    convert.core->updateDoneNum();
    EXPECT_EQ(convert.core->getDoneNum(), 1);

    Window copy(ProgressBatch::Copy, 1, {{"copyFolderPath", "/tmp/out"}});
    // The destination in the form the folder tree shows, not the raw path.
    EXPECT_EQ(copy.view->folder, QString::fromStdString(UIUtility::createDisplayPathString("/tmp/out")));
    EXPECT_TRUE(copy.view->folder.endsWith(" > out")) << copy.view->folder.toStdString();
    // With a single file the copy shows a fixed text without numbers, whereas the delete below,
    // with three files, shows 1 of 3.
    copy.core->setProgressStatus("A.JPG");
    EXPECT_EQ(copy.view->status, Localizer::text("STATUS_IMAGE_COPY_1"));
    copy.core->updateErrorCount(2);
    EXPECT_EQ(copy.view->count, Localizer::format(LocFormat::ERROR_COUNT, 2));
    // The same step from a shown count back to 0 as for the conversion, with the opposite result
    // for the line.
    copy.core->updateErrorCount(0);
    EXPECT_TRUE(copy.view->countVisible) << "the copy's error line stays once shown";

    Window erase(ProgressBatch::Delete, 3);
    EXPECT_EQ(erase.view->title, Localizer::text("TITLE_IMAGE_DELETE"));
    erase.core->setProgressStatus("A.ORW");
    EXPECT_EQ(erase.view->status, Localizer::format(LocFormat::STATUS_IMAGE_DELETE, 1, 3));
    erase.core->updateSkipCount(1);
    EXPECT_EQ(erase.view->count, Localizer::format(LocFormat::SKIP_COUNT_1, 1));
    EXPECT_TRUE(erase.view->countVisible);
}

TEST(ProgressWindowsCancel, DeclinedContinuesConfirmedStops) {
    Window convert(ProgressBatch::Convert, 4);
    // Drops the "start" logged during construction, so that the comparison below sees only the
    // cancel.
    convert.delegate.messages.clear();
    // The answer must be queued before the button is pressed, because the dialog is run and
    // answered inside didPushStop.
    convert.dialogs.answers.push_back({DialogResultCancel, {}});
    convert.core->didPushStop();
    // The batch is paused before the dialog opens and resumed once the user declines.
    EXPECT_EQ(convert.delegate.messages, (std::vector<std::string>{"askFinishing", "pause", "continue"}));
    // An assertion, because the next lines index the first dialog.
    ASSERT_EQ(convert.dialogs.ran.size(), 1u);
    EXPECT_EQ(convert.dialogs.ran[0].kind, kConfirmStopKind);
    EXPECT_EQ(convert.dialogs.ran[0].values.at("isCopyProcess"), "0");
    // Still enabled after a declined stop, so the user can press Cancel again, as the next step
    // does.
    EXPECT_TRUE(convert.view->cancelEnabled);

    convert.delegate.messages.clear();
    convert.dialogs.answers.push_back({DialogResultOK, {}});
    convert.core->didPushStop();
    EXPECT_EQ(convert.delegate.messages, (std::vector<std::string>{"askFinishing", "pause", "stop"}));
    // Once the stop of a conversion is confirmed, the button is disabled and cannot ask a second
    // time.
    EXPECT_FALSE(convert.view->cancelEnabled);

    // A conversion that is finishing ignores Cancel without a dialog.
    Window finishing(ProgressBatch::Convert, 4);
    // Set before the press, since the core asks the delegate at that moment.
    finishing.delegate.finishing = true;
    finishing.delegate.messages.clear();
    finishing.core->didPushStop();
    EXPECT_EQ(finishing.delegate.messages, std::vector<std::string>{"askFinishing"});
    EXPECT_TRUE(finishing.dialogs.ran.empty());

    // Copy and delete do not ask first, and keep their Cancel button.
    Window copy(ProgressBatch::Copy, 4);
    copy.delegate.messages.clear();
    copy.dialogs.answers.push_back({DialogResultOK, {}});
    copy.core->didPushStop();
    EXPECT_EQ(copy.delegate.messages, (std::vector<std::string>{"pause", "stop"}));
    EXPECT_EQ(copy.dialogs.ran[0].values.at("isCopyProcess"), "1");
    EXPECT_TRUE(copy.view->cancelEnabled);

    // A mode above the range is held at the highest one, so 7 becomes 2. This differs from an
    // unknown mode in the start values, which falls back to 1. The stop confirmed earlier does not
    // keep mode changes from the delegate.
    convert.core->onPreviewDisplayMode(0);
    convert.core->onPreviewDisplayMode(7);
    EXPECT_EQ(convert.delegate.messages.back(), "mode 2");
    EXPECT_EQ(convert.core->previewMode(), 2);
}

// The widget: a close by the window manager keeps the window and presses Cancel.
TEST(ProgressWindowsWidget, WindowManagerCloseActsAsCancel) {
    App();
    RecordingDelegate delegate;
    uitest::FakeDialogService dialogs;
    InlineDispatcher dispatcher;
    ProgressRequest request;
    request.total = 3;
    request.delegate = &delegate;
    ProgressStatusCore core(ProgressBatch::Convert, request, dialogs, dispatcher);
    auto view = std::make_unique<ProgressStatusWindowConroller>(core);
    // Kept for the checks below, since the core takes ownership of the view on the next line.
    ProgressStatusWindowConroller* widget = view.get();
    core.attachView(std::move(view));
    widget->showWindow();
    ASSERT_NE(widget->radio(1), nullptr);
    // No preview mode was passed in the request, and the middle choice is checked.
    EXPECT_TRUE(widget->radio(1)->isChecked());
    core.setProgressStatus("P1.ORW");
    EXPECT_EQ(widget->alertTitleText()->text(), Localizer::format(LocFormat::STATUS_ALERT_TITLE_MSG, 1, 3));

    delegate.messages.clear();
    // The close runs the same stop confirmation as the button, so it needs a queued answer too.
    dialogs.answers.push_back({DialogResultCancel, {}});
    widget->window()->close();
    // Lets events still waiting in the queue take effect before the window's state is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget->window()->isVisible());
    EXPECT_EQ(delegate.messages, (std::vector<std::string>{"askFinishing", "pause", "continue"}));

    // A close by the core does hide the window, unlike the close request above.
    core.close();
    EXPECT_FALSE(widget->window()->isVisible());
}

// The answer is a word of bits: 0x1 for delete, 0x2 for skip, 0x80000000 for cancel, with 0x10000
// added when the flag is true. Skip with the flag is thus 0x2 + 0x10000 = 0x10002.
TEST(ProgressWindowsDeleteQuestion, AnswerWords) {
    App();
    uitest::FakeDialogService dialogs;
    ImageDeleteORWConfirmCore core(dialogs);
    using Button = ImageDeleteORWConfirmCore::Button;
    EXPECT_EQ(core.answer(Button::Delete, false), 0x1u);
    EXPECT_EQ(core.answer(Button::Delete, true), 0x10001u);
    EXPECT_EQ(core.answer(Button::Skip, false), 0x2u);
    EXPECT_EQ(core.answer(Button::Skip, true), 0x10002u);
    // Cancel asks for confirmation first, so each Cancel needs its own queued answer. Delete and
    // Skip above are answered with none queued.
    dialogs.answers.push_back({DialogResultOK, {}});
    EXPECT_EQ(core.answer(Button::Cancel, false), 0x80000000u);
    dialogs.answers.push_back({DialogResultOK, {}});
    EXPECT_EQ(core.answer(Button::Cancel, true), 0x80010000u);
    // Declined: no answer, the question stays.
    dialogs.answers.push_back({DialogResultCancel, {}});
    // An empty optional keeps "not answered yet" apart from every answer word.
    EXPECT_EQ(core.answer(Button::Cancel, false), std::nullopt);
    EXPECT_EQ(dialogs.ran.back().values.at("isDeleteProcess"), "1");
}

TEST(ProgressWindowsDeleteQuestion, KeysAndClose) {
    App();
    uitest::FakeDialogService dialogs;
    {
        ImageDeleteORWConfirmWindowController question(dialogs, "P1.ORW");
        question.showWindow();
        EXPECT_EQ(question.textMessage()->text(), Localizer::format(LocFormat::RAW_DELETE_MSG, "P1.ORW"));
        // The file goes to the Trash, and its button says so.
        EXPECT_EQ(question.btnDelete()->text(), QStringLiteral("Move to Trash"));
        // Return presses the focused button, so the focus decides the answer here.
        question.btnSkip()->setFocus();
        dialogtest::TypeKey(question.window(), Qt::Key_Return);
        EXPECT_EQ(question.answer(), 0x2u) << "Return skips while Skip has the focus";
    }
    {
        ImageDeleteORWConfirmWindowController question(dialogs, "P1.ORW");
        question.showWindow();
        // The checkbox is the flag of the answer word. It stays set through the declined Escape
        // and shows up in the answer after the close.
        question.chkContinue()->setChecked(true);
        // Escape opens the stop confirmation; declined, the question waits.
        dialogs.answers.push_back({DialogResultCancel, {}});
        dialogtest::TypeKey(question.window(), Qt::Key_Escape);
        EXPECT_EQ(question.answer(), std::nullopt);
        EXPECT_EQ(dialogs.ran.back().kind, kConfirmStopKind);
        // No dialog answer is queued for this: a close ends the question directly, whereas Escape
        // takes the way of Cancel.
        question.window()->close();
        EXPECT_EQ(question.answer(), 0x10002u) << "a close counts as Skip";
    }
}

} // namespace

} // namespace ProgressWindows_test
