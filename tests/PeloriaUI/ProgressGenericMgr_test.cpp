// The batch-job runner with a real job thread: the window from three files on, its lines and bar,
// and the cancel handshake (declined, then confirmed) while the job waits at its pause point.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <QLabel>
#include <QPushButton>

#include "DialogTestSupport.h"
#include "Dialogs/ProgressGenericMgr.h"
#include "Dialogs/ProgressGenericWindowWidget.h"
#include "Dialogs/QtDialogService.h"
#include "FakeDialogService.h"
#include "PumpedDispatcher.h"

namespace ProgressGenericMgr_test {

namespace {

using namespace std::chrono_literals;

// Keeps only the two titles and counts closings. The counter lives outside the view because the
// window controller owns the view and destroys it, while the tests read the count after the window
// is gone.
class RecordingGenericView : public IProgressGenericWindowView {
public:
    explicit RecordingGenericView(std::atomic<int>& closes) : m_closes(closes) {}
    void setWindowTitle(const std::string& text) override { title = text; }
    void setCancelButtonTitle(const std::string& text) override { cancelTitle = text; }
    void setItemsCountText(const std::string&) override {}
    void setCurrentItemText(const std::string&) override {}
    void setExclusionsText(const std::string&) override {}
    void setExclusionsHidden(bool) override {}
    void setProgressRange(double, double) override {}
    void setProgressValue(double) override {}
    void setCancelEnabled(bool) override {}
    void closeWindow() override { ++m_closes; }
    std::string title, cancelTitle;

private:
    std::atomic<int>& m_closes;
};

// Answers the cancel question from the script after running the hook, which sees the job waiting.
class GenericDialogs : public uitest::FakeDialogService {
public:
    // Ownership goes to the caller and lastView is only a look at the view. It may be used while
    // the window is open but not after the job has finished.
    std::unique_ptr<IProgressGenericWindowView>
    openProgressGeneric(ProgressGenericWindowController&) override {
        ++opened;
        auto view = std::make_unique<RecordingGenericView>(closes);
        lastView = view.get();
        return view;
    }
    // The hook runs before the scripted answer is taken, which is the moment when the user would
    // have the question on screen.
    DialogAnswer runDialog(const DialogRequest& request) override {
        if (whileAsking)
            whileAsking();
        return FakeDialogService::runDialog(request);
    }
    std::function<void()> whileAsking;
    std::atomic<int> opened{0};
    std::atomic<int> closes{0};
    RecordingGenericView* lastView = nullptr;
};

// The job runs on a thread of its own while the test thread pumps the dispatcher, so the state
// both sides touch is atomic. The allowed counter is the gate that lets a test stop the job after
// a chosen file and look at the window in peace.
class ProgressGenericMgrTest : public ::testing::Test {
protected:
    void SetUp() override { dialogtest::App(); }

    // A job over the files that, after each file, waits until the test lets it go on.
    std::shared_ptr<ProgressGenericMgr> Runner(size_t files) {
        ProgressGenericParam param;
        for (size_t i = 0; i < files; ++i)
            param.fileIDList.push_back("file" + std::to_string(i));
        param.UIKeys = ProgressGenericUIKeys("MESSAGE_PROGRESS_COUNT_RATING");
        ProgressGenericMgr::Services services{&dialogs, &dispatcher, [] { return true; }};
        auto runner = std::make_shared<ProgressGenericMgr>(
            param,
            [this](const ProgressGenericParam& job) {
                for (size_t i = 0; i < job.fileIDList.size(); ++i) {
                    // Asked before each file, so a confirmed cancel leaves the current index
                    // untouched and canceledAt equals the number of files already done.
                    if (runnerOf->checkCancelConfirm()) {
                        canceledAt = static_cast<int>(i);
                        break;
                    }
                    runnerOf->updateProgressStatus(static_cast<int32_t>(i), job.fileIDList[i], 0);
                    ++processed;
                    // Holds the job after file i until allowed exceeds i + 1. With allowed at 1 it
                    // waits after the first file (1 >= 1). With 2 it passes the first (1 >= 2 is
                    // false) and waits after the second. At 1000 it does not wait for these short
                    // lists.
                    while (static_cast<int>(i) + 1 >= allowed.load())
                        std::this_thread::sleep_for(1ms);
                }
                // Called after a cancel as well. The finished flag is set only afterwards, so a
                // test that sees it knows that finishProgress has returned.
                runnerOf->finishProgress();
                finished = true;
            },
            services);
        // A plain pointer, because the job is stored in the runner and a shared pointer captured
        // there would keep the runner alive forever. It must be set before Start, since the job
        // uses it at once.
        runnerOf = runner.get();
        return runner;
    }
    // The thread is detached and holds its own shared pointer, so the runner lives at least until
    // execute returns. The limit of three files is applied here by the caller, and showProgress
    // comes before the titles because they belong to the window it opens.
    void Start(const std::shared_ptr<ProgressGenericMgr>& runner) {
        std::thread([runner] {
            if (runner->userParam().fileIDList.size() >= 3) {
                runner->showProgress();
                runner->setProgressWindowTitle("title");
                runner->setProgressCancelButtonTitle("cancel");
            }
            runner->execute();
        }).detach();
    }

    testsupport::PumpedDispatcher dispatcher;
    GenericDialogs dialogs;
    ProgressGenericMgr* runnerOf = nullptr;
    std::atomic<int> processed{0};
    std::atomic<int> allowed{1000};
    std::atomic<int> canceledAt{-1};
    std::atomic<bool> finished{false};
};

// Without a window there is no controller and hence no cancel button to push, so the checks in the
// job let both files through.
TEST_F(ProgressGenericMgrTest, TwoFilesRunWithoutWindowAndCannotBeCancelled) {
    auto runner = Runner(2);
    Start(runner);
    ASSERT_TRUE(dispatcher.PumpUntil([&] { return finished.load(); }));
    EXPECT_EQ(dialogs.opened.load(), 0);
    EXPECT_EQ(processed.load(), 2);
    EXPECT_EQ(canceledAt.load(), -1);
    EXPECT_EQ(runner->windowController(), nullptr);
}

TEST_F(ProgressGenericMgrTest, ThreeFilesShowTheWindowWithCountLineAndBar) {
    allowed = 1;
    auto runner = Runner(3);
    Start(runner);
    // The controller appears while the job is running, so it is tested for null before its value
    // is read. A value of 1 means that the update for the first file has arrived.
    ASSERT_TRUE(dispatcher.PumpUntil([&] {
        return runner->windowController() != nullptr && runner->windowController()->progressValue() == 1;
    }));
    ProgressGenericWindowController& window = *runner->windowController();
    EXPECT_EQ(dialogs.opened.load(), 1);
    EXPECT_EQ(window.progressMaximum(), 3);
    // The job reports the index 0, and the line counts from 1.
    EXPECT_EQ(window.itemsCountText(), "Rating image 1 of 3");
    EXPECT_EQ(window.currentItemText(), "File: file0");
    EXPECT_TRUE(window.exclusionsHidden());
    EXPECT_EQ(dialogs.lastView->title, "title");
    EXPECT_EQ(dialogs.lastView->cancelTitle, "cancel");
    // Opens the gate. The window reference and lastView must not be used from here on, as
    // finishing the job removes the window.
    allowed = 1000;
    ASSERT_TRUE(dispatcher.PumpUntil([&] { return finished.load(); }));
    EXPECT_EQ(runner->windowController(), nullptr);
    EXPECT_EQ(dialogs.closes.load(), 1);
}

// Drives the controller directly without a job. The rows share one window and their order matters:
// the line is hidden at 0, appears at 1 and stays visible when the count returns to 0. Only 1
// takes the singular text.
TEST_F(ProgressGenericMgrTest, ExclusionLineShowsFromTheFirstExclusionSingleThenPlural) {
    testsupport::PumpedDispatcher main;
    ProgressGenericWindowController window(dialogs, main);
    window.setTotalNum(5);
    window.setLocalizedStringKeys(ProgressGenericUIKeys("MESSAGE_PROGRESS_COUNT_RATING"));
    window.showWindow();
    struct Row {
        int32_t errors;
        bool hidden;
        std::string text;
    };
    for (const Row& row :
         {Row{0, true, "0 files could not be processed"}, Row{1, false, "1 file could not be processed"},
          Row{2, false, "2 files could not be processed"}, Row{0, false, "0 files could not be processed"}}) {
        window.setProgressStatus(1, "x", row.errors);
        // A status update is queued on the dispatcher, so the getters show it only after the queue
        // has run.
        main.RunPending();
        EXPECT_EQ(window.exclusionsHidden(), row.hidden) << row.errors;
        EXPECT_EQ(window.exclusionsText(), row.text) << row.errors;
    }
    // Without keys the lines are empty.
    ProgressGenericWindowController bare(dialogs, main);
    bare.setProgressStatus(0, "x", 1);
    main.RunPending();
    EXPECT_EQ(bare.itemsCountText(), "");
    EXPECT_EQ(bare.exclusionsText(), "");
}

TEST_F(ProgressGenericMgrTest, CancelDeclinedGoesOnThenConfirmedStopsBeforeTheNextFile) {
    allowed = 1;
    auto runner = Runner(6);
    Start(runner);
    ASSERT_TRUE(
        dispatcher.PumpUntil([&] { return runner->windowController() != nullptr && processed == 1; }));
    ProgressGenericWindowController& window = *runner->windowController();

    // While the question is open the job, let go, waits at its next check.
    int duringQuestion = -1;
    // Starts as true, so a false value afterwards proves both that the hook ran and that the
    // button was disabled during the question.
    bool buttonDuringQuestion = true;
    // Opening the gate lets the job leave its wait, and the pause gives it time to reach
    // checkCancelConfirm for the second file. The count must still be 1 then, because that check
    // blocks until the question is answered.
    dialogs.whileAsking = [&] {
        buttonDuringQuestion = window.cancelEnabled();
        allowed = 1000;
        std::this_thread::sleep_for(100ms);
        duringQuestion = processed.load();
    };
    // The answer must be in place before didPushCancel, which returns only when the question has
    // been answered.
    dialogs.answers.push_back({DialogResultCancel, {}});
    window.didPushCancel();
    EXPECT_FALSE(buttonDuringQuestion);
    EXPECT_EQ(duringQuestion, 1);
    EXPECT_TRUE(window.cancelEnabled());
    ASSERT_EQ(dialogs.ran.size(), 1u);
    EXPECT_EQ(dialogs.ran[0].windowTitleKey, "BUTTON_CANCEL");
    EXPECT_EQ(dialogs.ran[0].messageKey, "ERROR_ALERT_MESSAGE_CONFIRM_CANCEL");
    // After a declined cancel the blocked check lets the job go on, so all six files are done and
    // canceledAt keeps its -1.
    ASSERT_TRUE(dispatcher.PumpUntil([&] { return finished.load(); }));
    EXPECT_EQ(processed.load(), 6);
    EXPECT_EQ(canceledAt.load(), -1);
}

TEST_F(ProgressGenericMgrTest, CancelConfirmedEndsTheJobAtItsNextCheck) {
    allowed = 2;
    auto runner = Runner(6);
    Start(runner);
    ASSERT_TRUE(
        dispatcher.PumpUntil([&] { return runner->windowController() != nullptr && processed == 2; }));
    ProgressGenericWindowController& window = *runner->windowController();
    // The gate opens only while the question is on screen. Two files are done by then, so the
    // job's next check is the one for index 2; it waits for the confirmation and stops there,
    // leaving both canceledAt and processed at 2.
    dialogs.whileAsking = [&] { allowed = 1000; };
    dialogs.answers.push_back({DialogResultOK, {}});
    window.didPushCancel();
    ASSERT_TRUE(dispatcher.PumpUntil([&] { return finished.load(); }));
    EXPECT_EQ(canceledAt.load(), 2);
    EXPECT_EQ(processed.load(), 2);
    EXPECT_TRUE(runner->isProcessCanceled());
    EXPECT_EQ(runner->windowController(), nullptr);
    EXPECT_EQ(dialogs.closes.load(), 1);
}

// Uses the real dialog service to check that the controller's texts reach actual labels.
TEST_F(ProgressGenericMgrTest, WindowShowsTheLinesAndHidesExclusionsUntilTheFirst) {
    QtDialogService service;
    testsupport::PumpedDispatcher main;
    ProgressGenericWindowController window(service, main);
    window.setTotalNum(4);
    window.setLocalizedStringKeys(ProgressGenericUIKeys("MESSAGE_PROGRESS_COUNT_RATING"));
    window.showWindow();
    window.setWindowTitle("Rating");
    window.setCancelButtonTitle("Cancel");
    window.setProgressStatus(1, "P1.ORW", 0);
    main.RunPending();
    QWidget* shown = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "ProgressGenericWindowController" && top->isVisible())
            shown = top;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), "Rating");
    QStringList texts;
    // isVisibleTo leaves out labels that are hidden within the window, which is how the exclusion
    // line is shown to be absent although its label exists.
    for (QLabel* label : shown->findChildren<QLabel*>())
        if (label->isVisibleTo(shown))
            texts << label->text();
    EXPECT_TRUE(texts.contains("Rating image 2 of 4"));
    EXPECT_TRUE(texts.contains("File: P1.ORW"));
    EXPECT_FALSE(texts.contains("0 files could not be processed"));
    window.setProgressStatus(2, "P2.ORW", 1);
    main.RunPending();
    // Without clearing, lines from the first status would still be in the list and could be
    // mistaken for present ones.
    texts.clear();
    for (QLabel* label : shown->findChildren<QLabel*>())
        if (label->isVisibleTo(shown))
            texts << label->text();
    EXPECT_TRUE(texts.contains("1 file could not be processed"));
    window.closeWindow();
    // Carries out pending deleteLater calls by hand, since no event loop runs here to do it.
    // Otherwise a closed window could outlive the service and the dispatcher declared above.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

} // namespace ProgressGenericMgr_test
