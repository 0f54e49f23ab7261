// The development settings panel over the main controller, the real conversion library and the
// simulated camera: both panes in their split, the rows of the file in the camera, the profile
// writes on the lent preview executor, and a teardown with the panel's jobs still queued.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

// Before any Qt header: the core's headers use names that Qt defines as macros.
#include "MainControllerTestSupport.h"

#include "Common/Localizer.h"
#include "Controller/PreviewExecutor.h"
#include "Controller/ProcessingStatus.h"
#include "FakeDialogService.h"
#include "FileController.h"
#include "MainControllerRef.h"
#include "ManualDispatcher.h"
#include "PLRFileInfo.h"
#include "RawSettingFakes.h"
#include "UiTestApp.h"
#include "Views/RawSettingPain/MainControllerRawSettingCore.h"
#include "Views/RawSettingPain/RawProfileCore.h"
#include "Views/RawSettingPain/RawProfileViewWidget.h"
#include "Views/RawSettingPain/RawSettingPainView.h"
#include "Views/RawSettingPain/RawSettingViewWidget.h"
#include "PreferenceController.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace RawSettingPainView_test {

using namespace maincontrollertest;
using namespace rawsettingtest;

namespace {

// Counts what reaches the main window; the redisplay arrives from a worker.
class PaneRecorder : public RawSettingPainViewDelegate {
public:
    std::atomic<int> redisplay{0};
    std::atomic<int> redisplayOnMain{0};
    // Holds the selection as it was at the moment of the redisplay, which lets a test check that
    // the pane switched the profile before it sent the message and not after.
    std::atomic<int32_t> profileValueAtRedisplay{0};
    std::atomic<int> thumbnail{0};
    // Taken when the fixture is built, which happens on the thread that runs the test, so it names
    // the main thread for the comparison below.
    std::thread::id mainThread = std::this_thread::get_id();

    void delegateRawSettingPainKeyDown(RawSettingPainView*, int, Qt::KeyboardModifiers) override {}
    void delegateRawSettingPainKeyUp(RawSettingPainView*, int) override {}
    void delegateRawSettingPainRedisplay(RawSettingPainView* pane) override {
        profileValueAtRedisplay = pane->profileView().selectProfileValue();
        // Tells apart redisplays that came on the main thread; the plain counter below goes up for
        // both kinds.
        if (std::this_thread::get_id() == mainThread)
            ++redisplayOnMain;
        ++redisplay;
    }
    void delegateRawSettingPainRedisplay(RawSettingPainView*, bool, bool) override {}
    void delegateRawSettingPainHoverChangeRawSetting(RawSettingPainView*) override {}
    void delegateRawSettingPainUpdateThumbnail(RawSettingPainView*) override { ++thumbnail; }
    bool delegateRawSettingPainIsORW(RawSettingPainView*) override { return true; }
    void delegateRawSettingPainPushShootingCondition(RawSettingPainView*) override {}
    void delegateRawSettingPainPushUserProfile(RawSettingPainView*) override {}
    void delegateRawSettingPainApplyUserProfile(RawSettingPainView*, const std::string&, const std::string&,
                                                int64_t, ApplyStep) override {}
    void delegateRawSettingPainSetFolderMonitoring(RawSettingPainView*, bool) override {}
    void delegateRawSettingPainPushCameraProfile(RawSettingPainView*, int64_t) override {}
    void delegateRawSettingPainApplyCameraProfile(RawSettingPainView*, int64_t, int64_t) override {}
    void delegateRawSettingPainRCNVError(RawSettingPainView*, int64_t) override {}
};

// Writes down every message with the pane it names and its arguments.
class MessageLog : public RawSettingPainViewDelegate {
public:
    std::vector<std::string> messages;
    // Has to be set before messages are compared: until then every message from a real pane
    // carries the "OTHER PANE" prefix.
    RawSettingPainView* expectedPane = nullptr;
    bool isORW = true;

    // A wrong pane does not stop the test here. It changes the text, so the comparison with the
    // expected list fails and shows which message named it.
    void Add(RawSettingPainView* pane, std::string message) {
        messages.push_back((pane == expectedPane ? "" : "OTHER PANE ") + std::move(message));
    }
    void delegateRawSettingPainKeyDown(RawSettingPainView* p, int key, Qt::KeyboardModifiers) override {
        Add(p, "KeyDown " + std::to_string(key));
    }
    void delegateRawSettingPainKeyUp(RawSettingPainView* p, int key) override {
        Add(p, "KeyUp " + std::to_string(key));
    }
    void delegateRawSettingPainRedisplay(RawSettingPainView* p) override { Add(p, "Redisplay"); }
    void delegateRawSettingPainRedisplay(RawSettingPainView* p, bool attach, bool preview) override {
        Add(p, std::string("Redisplay ") + (attach ? "Y" : "N") + (preview ? "Y" : "N"));
    }
    void delegateRawSettingPainHoverChangeRawSetting(RawSettingPainView* p) override { Add(p, "Hover"); }
    void delegateRawSettingPainUpdateThumbnail(RawSettingPainView* p) override { Add(p, "UpdateThumbnail"); }
    // The question is logged like a message, so a test sees how often it was asked as well as the
    // answer that came back.
    bool delegateRawSettingPainIsORW(RawSettingPainView* p) override {
        Add(p, "IsORW");
        return isORW;
    }
    void delegateRawSettingPainPushShootingCondition(RawSettingPainView* p) override {
        Add(p, "PushShootingCondition");
    }
    void delegateRawSettingPainPushUserProfile(RawSettingPainView* p) override { Add(p, "PushUserProfile"); }
    void delegateRawSettingPainApplyUserProfile(RawSettingPainView* p, const std::string& folder,
                                                const std::string& name, int64_t result, ApplyStep) override {
        Add(p, "ApplyUserProfile " + folder + " " + name + " " + std::to_string(result));
    }
    void delegateRawSettingPainSetFolderMonitoring(RawSettingPainView* p, bool monitoring) override {
        Add(p, std::string("SetFolderMonitoring ") + (monitoring ? "Y" : "N"));
    }
    void delegateRawSettingPainCopyToCustomSettings(RawSettingPainView* p, const std::string& folder,
                                                    const std::string& name) override {
        Add(p, "CopyToCustomSettings " + folder + " " + name);
    }
    void delegateRawSettingPainPushCameraProfile(RawSettingPainView* p, int64_t slot) override {
        Add(p, "PushCameraProfile " + std::to_string(slot));
    }
    void delegateRawSettingPainApplyCameraProfile(RawSettingPainView* p, int64_t slot,
                                                  int64_t result) override {
        Add(p, "ApplyCameraProfile " + std::to_string(slot) + " " + std::to_string(result));
    }
    void delegateRawSettingPainRCNVError(RawSettingPainView* p, int64_t errcode) override {
        Add(p, "RCNVError " + std::to_string(errcode));
    }
};

class PeloriaRawSettingPainTest : public ControllerTest {
protected:
    ProcessingStatus status;
    testsupport::ManualDispatcher dispatcher;
    ManualTimers timers;
    InlineExecutor settingsQueue;
    // Both executors are held by pointer so that a test or TearDown can end them at a chosen
    // moment. Resetting this one finishes the jobs it still has.
    std::unique_ptr<SerialRawSettingExecutor> jobs = std::make_unique<SerialRawSettingExecutor>();
    std::unique_ptr<PreviewExecutor> preview = std::make_unique<PreviewExecutor>();
    uitest::FakeDialogService dialogs;
    std::unique_ptr<MainControllerRawSettingCore> settingCore;
    std::unique_ptr<MainControllerRawProfileCore> profileCore;
    PaneRecorder recorder;
    std::string fileID;

    void SetUp() override {
        // Qt needs its application object before the first widget is made, so this comes ahead of
        // everything else.
        uitest::App();
        Localizer::Install();
        ControllerTest::SetUp();
        status.storeProcessingStatus(ProcessingStatusIdle);
        // The cores are built over the controller, so they come after the base fixture has set it
        // up.
        settingCore = std::make_unique<MainControllerRawSettingCore>(controller);
        profileCore = std::make_unique<MainControllerRawProfileCore>(controller);
        Connect();
        // The registry has to know the file before it can be sent to the camera. If one of these
        // steps fails, the ASSERT ends SetUp and the test body is not run.
        fileID = AddRaw("P5000001.ORW");
        ASSERT_EQ(controller.UpdateFileInfo(), 0);
        ASSERT_EQ(controller.PreSendImage(fileID), 0);
    }
    void TearDown() override {
        // The executors go before the base takes the controller down, so that no job is left to
        // run against it. A test may have reset jobs already; resetting an empty pointer does
        // nothing.
        jobs.reset();
        preview.reset();
        ControllerTest::TearDown();
    }
    // The panel's own queue and the lent preview executor: the fixture's unless a test lends others.
    std::unique_ptr<RawSettingPainView> MakePane(RawSettingExecutor* panelJobs = nullptr,
                                                 RawSettingExecutor* lent = nullptr) {
        // The pane gets plain pointers, so everything named here must outlive it. A core that a
        // test wants to replace must be exchanged before this call, because the pointer is taken
        // here.
        RawSettingPainView::Services services;
        services.settingCore = settingCore.get();
        services.profileCore = profileCore.get();
        services.settingsQueue = &settingsQueue;
        services.jobs = panelJobs != nullptr ? panelJobs : jobs.get();
        services.previewExecutor = lent != nullptr ? lent : preview.get();
        services.dispatcher = &dispatcher;
        services.timers = &timers;
        services.status = &status;
        services.dialogs = &dialogs;
        services.updateMenuState = [] {};
        auto pane = std::make_unique<RawSettingPainView>(std::move(services));
        // The delegate is set before the initialisation, and the dispatcher is run after it, so
        // the test gets a pane with no main-thread steps of its set-up still waiting.
        pane->setDelegate(&recorder);
        pane->initializePrpperty();
        dispatcher.RunAll();
        return pane;
    }
    // The library's loads of an attached profile from the named file.
    size_t ProfileLoadsOf(const std::string& name) const {
        // Only a line with both the call and the file name counts, so loads for other files are
        // left out. Tests compare counts taken at different moments to find when a load took
        // place.
        size_t count = 0;
        for (const std::string& line : LibraryLog())
            count += line.find("--> LoadAttachedProfile()") != std::string::npos &&
                     line.find(name) != std::string::npos;
        return count;
    }
    void MarkAttached(const std::string& id) {
        // The ASSERT returns from this helper only, not from the test that called it; the test
        // would go on with the file unmarked.
        HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(id));
        ASSERT_TRUE(info);
        // Written straight into the registry's record, so the file looks attached without the pane
        // having had any part in it.
        info->m_attachedProfile = 1;
    }
};

TEST_F(PeloriaRawSettingPainTest, ShowsTheProfilesAboveTheRowsOfTheFileInTheCamera) {
    std::unique_ptr<RawSettingPainView> pane = MakePane();
    CustomSplitView* split = pane->findChild<CustomSplitView*>("RawSettingSplitView");
    // Both checks are ASSERTs because the lines below use split and its two widgets.
    ASSERT_NE(split, nullptr);
    ASSERT_EQ(split->count(), 2);
    EXPECT_EQ(split->widget(0), pane->profileWidget());
    EXPECT_EQ(split->widget(1), pane->settingWidget());

    pane->setCurrentFileID(fileID);
    // Setting the file leaves steps for the main thread; they have to run before the rows are
    // counted.
    dispatcher.RunAll();
    // The exact number of rows is left open; more than five is enough to show that the table was
    // filled for this file.
    EXPECT_GT(pane->settingView().numberOfRowsInTableView(), 5);
    // The Qt model and the view logic must agree on the rows, or the widget would show too few or
    // ask for rows that do not exist.
    EXPECT_EQ(pane->settingWidget()->model()->rowCount(), pane->settingView().numberOfRowsInTableView());
    EXPECT_EQ(pane->profileView().currentFileID(), fileID);
    EXPECT_EQ(pane->currentFileID(), fileID);
    EXPECT_EQ(pane->profileView().numberOfRows(ProfileTable::Camera), controller.GetCustomSettingsNum());

    // The divider keeps 205 above and 105 below it.
    pane->resize(300, 700);
    EXPECT_EQ(pane->constrainMinCoordinate(*split, 10, 0), 205);
    EXPECT_EQ(pane->constrainMaxCoordinate(*split, 690, 0), 700 - 105);
}

// Asking the registry about a file may serve the event loop, where the preview empties: the panel
// stays without a file, and without the answers of the one asked about.
TEST_F(PeloriaRawSettingPainTest, AFileSetWhileTheRegistryIsAskedStaysThePanelsFile) {
    class ServingCore : public MainControllerRawProfileCore {
    public:
        using MainControllerRawProfileCore::MainControllerRawProfileCore;
        // The step runs inside the pane's own question and before the answer is given, as an event
        // served during the wait would. Exchanging served for null first makes it run once, even
        // if the step leads to a further question.
        RawProfileFileState fileState(const std::string& id) override {
            if (std::function<void()> step = std::exchange(served, nullptr))
                step();
            return MainControllerRawProfileCore::fileState(id);
        }
        std::function<void()> served;
    };
    auto serving = std::make_unique<ServingCore>(controller);
    // The reference is kept because ownership moves to profileCore on the next line, while the
    // test still has to set served later.
    ServingCore& core = *serving;
    profileCore = std::move(serving);
    std::unique_ptr<RawSettingPainView> pane = MakePane();
    // Armed only after the pane is made, so that a question asked during its set-up does not use
    // up the step.
    core.served = [&] { pane->setCurrentFileID(""); };
    // The inner call empties the pane while this one is still waiting for its answer. When this
    // call resumes, it must not put fileID back over the newer choice.
    pane->setCurrentFileID(fileID);
    dispatcher.RunAll();
    EXPECT_EQ(pane->currentFileID(), "");
    EXPECT_EQ(pane->profileView().currentFileID(), "");
    // The answer that came back belongs to the file asked about, so it must not show in a pane
    // that no longer has that file.
    EXPECT_FALSE(pane->profileView().isSupportOrw());
}

TEST_F(PeloriaRawSettingPainTest, FinishesQueuedJobsBeforeItGoesAndDropsLaterSteps) {
    std::unique_ptr<RawSettingPainView> pane = MakePane();
    pane->setCurrentFileID(fileID);
    dispatcher.RunAll();
    // Gives the selection a known start, so that the custom value found at the redisplay must come
    // from the change itself.
    pane->setProfileValue(0);

    // A change the preview did not show, then one to the file's own settings.
    pane->delegateRawSettingViewRedisplay(&pane->settingView());
    // This queues a write on the lent executor, while the redisplay above it goes to the panel's
    // own jobs. The two queues therefore have to be finished separately.
    pane->delegateRawSettingViewUpdateCustomProfile(&pane->settingView());
    // The owner drains both queues first, as the main window does at close.
    preview->drain();
    // Ending the executor runs what is still queued on it, so the counters are final when they are
    // read on the next lines.
    jobs.reset();
    // One change gives exactly one redisplay, and it comes from the worker thread.
    EXPECT_EQ(recorder.redisplay.load(), 1);
    EXPECT_EQ(recorder.redisplayOnMain.load(), 0);
    // The selection was 0 before the change, so the pane had already switched to the custom
    // profile when it sent the redisplay.
    EXPECT_EQ(recorder.profileValueAtRedisplay.load(), RawProfileView::kSelectCustom);
    EXPECT_EQ(RecordOf(fileID).attachedProfile, 1);

    // The update's main-thread step comes after the panel is gone: it is dropped.
    pane.reset();
    // The step was posted while the pane existed and runs only now. It has to notice that its pane
    // is gone and do nothing; using the pane here would reach into freed memory.
    dispatcher.RunAll();
    // The next test does the same update with the pane still alive and gets one thumbnail, so the
    // 0 here comes from the dropped step.
    EXPECT_EQ(recorder.thumbnail.load(), 0);
}

TEST_F(PeloriaRawSettingPainTest, UpdatesTheThumbnailAfterTheCustomProfileIsStored) {
    std::unique_ptr<RawSettingPainView> pane = MakePane();
    pane->setCurrentFileID(fileID);
    dispatcher.RunAll();
    pane->delegateRawSettingViewUpdateCustomProfile(&pane->settingView());
    // The order of these two matters: the write on the worker posts the main-thread step, so
    // running the dispatcher first would find nothing to do and the thumbnail would not come.
    preview->drain();
    dispatcher.RunAll();
    EXPECT_EQ(recorder.thumbnail.load(), 1);
    EXPECT_EQ(pane->profileView().selectProfileValue(), RawProfileView::kSelectCustom);
    // The reload after the write must fill the table again and not leave it empty.
    EXPECT_GT(pane->settingView().numberOfRowsInTableView(), 5);
}

TEST_F(PeloriaRawSettingPainTest, ProfileWritesWaitOnTheLentExecutorAndReadTheFileWhenTheyRun) {
    const std::string other = AddRaw("P5000002.ORW");
    ASSERT_EQ(controller.UpdateFileInfo(), 0);
    // Declared before the pane, so they are destroyed after it and the pointers lent to it stay
    // valid to the end.
    DrainedExecutor panelJobs;
    DrainedExecutor lent;
    std::unique_ptr<RawSettingPainView> pane = MakePane(&panelJobs, &lent);
    pane->setCurrentFileID(fileID);
    dispatcher.RunAll();

    // A development queued before the update: when it runs, the update has not.
    size_t loadsWhenDevelopmentRan = 99;
    // It stands first in the queue and notes the loads at its turn. The start value 99 would
    // remain if it never ran, which keeps that case apart from a true 0.
    lent.Submit([&] { loadsWhenDevelopmentRan = ProfileLoadsOf("P5000002.ORW"); });
    pane->delegateRawSettingViewUpdateCustomProfile(&pane->settingView());
    EXPECT_EQ(RecordOf(fileID).attachedProfile, 1) << "the registry flag is set at once";
    // The two are the development above and the update. The panel's own queue stays empty, so the
    // update cannot overtake the development on another thread.
    EXPECT_EQ(lent.Pending(), 2u);
    EXPECT_EQ(panelJobs.Pending(), 0u);

    // Another file with an attached profile becomes current before the update runs.
    MarkAttached(other);
    // The file changes while the update still waits, so the update shows whether it reads the
    // current file when it is queued or when it runs.
    pane->setCurrentFileID(other);
    dispatcher.RunAll();
    // Switching to a file with an attached profile does not load it yet; the load counted below
    // therefore comes from the drained jobs.
    EXPECT_EQ(ProfileLoadsOf("P5000002.ORW"), 0u);
    lent.Drain();
    // The development ran before the update, so it saw no load. With the order reversed it would
    // have noted 1.
    EXPECT_EQ(loadsWhenDevelopmentRan, 0u);
    EXPECT_EQ(ProfileLoadsOf("P5000002.ORW"), 1u) << "the file current when the update ran";
    EXPECT_EQ(recorder.thumbnail.load(), 0) << "the reload and the thumbnail follow on the main thread";
    dispatcher.RunAll();
    EXPECT_EQ(recorder.thumbnail.load(), 1);

    // The profile pane's applies change the same settings: they wait there too.
    pane->setCurrentFileID(fileID);
    dispatcher.RunAll();
    // The two lambdas have different types, so each is wrapped in std::function to let them share
    // one list.
    for (const auto& apply :
         {std::function<void()>([&] { pane->profileView().onPushPhotographingCondition(); }),
          std::function<void()>([&] { pane->profileView().didSelectCameraProfile(0); })}) {
        // Each apply starts from an idle status, whatever the one before it has left behind.
        status.storeProcessingStatus(ProcessingStatusIdle);
        apply();
        EXPECT_EQ(lent.Pending(), 1u);
        EXPECT_EQ(panelJobs.Pending(), 0u);
        // Both halves are finished before the next round, the job first and then its main-thread
        // steps, so the count of one pending job holds for the second apply as well.
        lent.Drain();
        dispatcher.RunAll();
    }
    status.storeProcessingStatus(ProcessingStatusIdle);
}

TEST_F(PeloriaRawSettingPainTest, PassesEveryMessageOnOnceWithThePaneFirst) {
    std::unique_ptr<RawSettingPainView> pane = MakePane();
    MessageLog log;
    // Without this every message would be logged as coming from another pane and the long
    // comparison below would fail.
    log.expectedPane = pane.get();
    pane->setDelegate(&log);
    RawSettingView* table = &pane->settingView();
    RawProfileView* profiles = &pane->profileView();
    pane->delegateRawSettingViewKeyDown(table, 65, {});
    pane->delegateRawSettingViewKeyUp(table, 66);
    // Asked twice with different answers, so a pane that always said yes, or remembered the first
    // answer, would be found out. Both questions appear in the log.
    EXPECT_TRUE(pane->delegateRawSettingViewIsORW(table));
    log.isORW = false;
    EXPECT_FALSE(pane->delegateRawSettingViewIsORW(table)) << "the answer comes back unchanged";
    pane->delegateRawSettingViewRedisplay(table, true, false);
    pane->delegateRawSettingViewRedisplay(table, false, true);
    pane->delegateRawSettingViewHoverChangeRawSetting(table);
    pane->delegateRawSettingViewUpdateThumbnail(table);
    // The log writes the code in decimal: 0x2003 is 2 * 4096 + 3 = 8195.
    pane->delegateRawProfileRCNVError(profiles, 0x2003);
    pane->delegateRawProfilePushUserProfile(profiles);
    // The result 7 and the -1 of the camera profile below have to arrive unchanged. The ApplyStep
    // is not written to the log, so it is not checked here.
    pane->delegateRawProfileApplyUserProfile(profiles, "/profiles", "Soft", 7, ApplyStep::None);
    pane->delegateRawProfilePushCustomSettings(profiles, 3);
    pane->delegateRawProfileApplyCameraProfile(profiles, 5, -1);
    pane->delegateRawProfileSetFolderMonitoring(profiles, false);
    pane->delegateRawProfileSetFolderMonitoring(profiles, true);
    pane->delegateRawProfilePushShootingCondition(profiles);
    pane->delegateRawProfileCopyToCustomSettings(profiles, "/profiles", "Warm");
    // Comparing the whole list checks order, arguments and number at once: a message sent twice,
    // lost or carrying another pane makes it fail.
    EXPECT_EQ(log.messages,
              (std::vector<std::string>{
                  "KeyDown 65", "KeyUp 66", "IsORW", "IsORW", "Redisplay YN", "Redisplay NY", "Hover",
                  "UpdateThumbnail", "RCNVError 8195", "PushUserProfile", "ApplyUserProfile /profiles Soft 7",
                  "PushCameraProfile 3", "ApplyCameraProfile 5 -1", "SetFolderMonitoring N",
                  "SetFolderMonitoring Y", "PushShootingCondition", "CopyToCustomSettings /profiles Warm"}));
    // The setting redisplay leaves on a worker.
    log.messages.clear();
    pane->delegateRawSettingViewRedisplay(table);
    // The log has no lock, so it is read only after the worker has finished. Ending the executor
    // sees to that.
    jobs.reset();
    EXPECT_EQ(log.messages, std::vector<std::string>{"Redisplay"});
    // log was declared after pane and is destroyed before it, so the pane has to let go of it
    // here.
    pane->setDelegate(nullptr);
}

// WindowText is the palette role in which a QLabel draws its text, and blinking shows as a change
// of this colour.
QColor LabelColor(const RawSettingPainView& pane) {
    return pane.lblCameraName()->palette().color(QPalette::WindowText);
}

TEST(PeloriaRawSettingPainLayoutTest, SplitKeepsTheUpperHeightWithinItsLimits) {
    // In each case upper, divider and lower add up to the height. For 700 with a divider of 1 and
    // an upper height of 300, the lower gets 700 - 1 - 300 = 399. For 250 and 205 only 44 would be
    // left, so the lower is held at 105 and the upper becomes 250 - 1 - 105 = 144.
    struct Case {
        double height, divider, upper;
        double expectUpper, expectLower;
    };
    const Case cases[] = {
        {700, 1, 300, 300, 399}, // the lower pane takes the change
        {700, 1, 100, 205, 494}, // the upper pane never below 205
        {250, 1, 205, 144, 105}, // too small: the upper pane gives way, the lower keeps 105
        {400, 9, 350, 286, 105}, // a thick divider counts
        {311, 1, 205, 205, 105}, // exactly 205 + 105 + divider
    };
    for (const Case& c : cases) {
        const RawSettingPainLayout::SplitHeights got =
            RawSettingPainLayout::resizeSplit(c.height, c.divider, c.upper);
        // The height and the old upper height are added to the message, so a failure tells which
        // row of the table it belongs to.
        EXPECT_DOUBLE_EQ(got.upper, c.expectUpper) << c.height << " " << c.upper;
        EXPECT_DOUBLE_EQ(got.lower, c.expectLower) << c.height << " " << c.upper;
    }
    // Half of the room left over: (300 - 180) / 2 = 60. An odd remainder keeps its half here,
    // 60.5, and is not rounded.
    EXPECT_DOUBLE_EQ(RawSettingPainLayout::centeredX(300, 180), 60);
    EXPECT_DOUBLE_EQ(RawSettingPainLayout::centeredX(301, 180), 60.5);
    using std::chrono::milliseconds;
    // The preference is cut down to whole seconds: 1999 gives 1000 and 2000 stays 2000. Below one
    // second nothing would be left, so 999 gives 1 ms instead of 0.
    EXPECT_EQ(RawSettingPainLayout::blinkInterval(1999), milliseconds(1000));
    EXPECT_EQ(RawSettingPainLayout::blinkInterval(2000), milliseconds(2000));
    EXPECT_EQ(RawSettingPainLayout::blinkInterval(999), milliseconds(1)) << "the timers' smallest interval";
    const QColor grey = RawSettingPainLayout::cameraNameColor();
    EXPECT_EQ(grey, QColor::fromRgbF(45 / 255.0F, 45 / 255.0F, 45 / 255.0F));
    // Grey turns white and any other colour turns grey. The red case shows that the blinking finds
    // its way back to grey from a colour it did not set itself.
    EXPECT_EQ(RawSettingPainLayout::blinkColorAfter(grey), QColor(Qt::white));
    EXPECT_EQ(RawSettingPainLayout::blinkColorAfter(QColor(Qt::white)), grey);
    EXPECT_EQ(RawSettingPainLayout::blinkColorAfter(QColor(Qt::red)), grey);
}

TEST_F(PeloriaRawSettingPainTest, ButtonsLabelAndBlinking) {
    // Just under two seconds, to show on the running timer that the interval is cut down and not
    // rounded up.
    controller.GetPreferenceController()->m_preferenceConfig->blinkInterval = 1999;
    std::unique_ptr<RawSettingPainView> pane = MakePane();
    // The main window sends it again after it became the delegate: nothing doubles.
    pane->initializePrpperty();
    pane->setViewColor();
    EXPECT_EQ(pane->convertImageButton()->text(), Localizer::text("RawSetting_ConvertImageTitle"));
    EXPECT_EQ(pane->saveCustomProfileBtn()->text(), Localizer::text("RawProfile_SAVE_PROFILE"));
    // The two smallest heights together, 205 above and 105 below, without the divider.
    EXPECT_EQ(pane->minSplitPosition(), 310.0);
    EXPECT_EQ(LabelColor(*pane), RawSettingPainLayout::cameraNameColor());
    pane->setCameraName("PX 10");
    EXPECT_EQ(pane->lblCameraName()->text(), "PX 10");
    // The lists' disclosure as the layout preferences give it.
    for (const auto& [user, camera] :
         {std::pair{false, true}, std::pair{true, false}, std::pair{true, true}}) {
        // The pane's state and the disclosure buttons are set from one call, and both are checked
        // so that a list cannot be open while its button shows it closed.
        pane->setProfileSectionsOpen(user, camera);
        EXPECT_EQ(pane->profileView().disclosureUserProfile(), user);
        EXPECT_EQ(pane->profileView().disclosureCameraProfile(), camera);
        EXPECT_EQ(pane->profileWidget()->disclosureUserProfile()->isChecked(), user);
        EXPECT_EQ(pane->profileWidget()->disclosureCameraProfile()->isChecked(), camera);
    }

    // Stopping without a timer only sets the colour.
    pane->stopBlinkCameraName();
    // Stopping must not start or leave behind a timer when there was no blinking.
    EXPECT_EQ(timers.Pending(), 0U);
    EXPECT_EQ(LabelColor(*pane), RawSettingPainLayout::cameraNameColor());

    pane->stopBlinkCameraName();
    // Starting does not change the colour yet; the first change comes with the first run of the
    // timer.
    pane->startBlinkCameraName();
    EXPECT_TRUE(pane->isBlinking());
    // The timer falls due at 1000 ms, so the label is still grey at 999 and turns white with the
    // next millisecond. From then on it changes every 1000 ms: grey, then white again.
    timers.Advance(std::chrono::milliseconds(999));
    EXPECT_EQ(LabelColor(*pane), RawSettingPainLayout::cameraNameColor()) << "1999 ms blink once a second";
    timers.Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(LabelColor(*pane), QColor(Qt::white));
    timers.Advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(LabelColor(*pane), RawSettingPainLayout::cameraNameColor());
    timers.Advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(LabelColor(*pane), QColor(Qt::white));
    // Stopped while the label is white, so the grey found below shows that stopping restores the
    // colour and does not only end the timer.
    pane->stopBlinkCameraName();
    EXPECT_FALSE(pane->isBlinking());
    EXPECT_EQ(timers.Pending(), 0U);
    EXPECT_EQ(LabelColor(*pane), RawSettingPainLayout::cameraNameColor());

    // The save button asks for a profile name through the profile pane.
    pane->setCurrentFileID(fileID);
    dispatcher.RunAll();
    // Qt ignores click() on a disabled button, so the controls have to be enabled first.
    pane->setControlsEnabled(true);
    // The count is taken before the click, so dialogs run earlier in the test do not matter.
    const size_t ran = dialogs.ran.size();
    pane->saveCustomProfileBtn()->click();
    ASSERT_EQ(dialogs.ran.size(), ran + 1);
    EXPECT_EQ(dialogs.ran.back().kind, "ProfileNameInputWindowController");
    // Locks the buttons and the camera list in one call; the checks below cover controls of the
    // pane itself and of the profile widget.
    pane->setControlsEnabled(false);
    EXPECT_FALSE(pane->convertImageButton()->isEnabled());
    EXPECT_FALSE(pane->saveCustomProfileBtn()->isEnabled());
    RawProfileViewWidget& profiles = *pane->profileWidget();
    EXPECT_FALSE(profiles.reflectPhotographingConditionsBtn()->isEnabled());
    EXPECT_FALSE(profiles.cameraProfileView()->isEnabled());
    // A selection with a supported RAW file enables its controls afterwards: they take effect,
    // and the pane's captions and disclosure buttons never went grey.
    pane->setButtonStates(false, true);
    // setButtonStates must be able to enable these although setControlsEnabled(false) came before
    // it. The copy button at the end stays grey.
    EXPECT_TRUE(pane->convertImageButton()->isEnabled());
    EXPECT_TRUE(profiles.reflectPhotographingConditionsBtn()->isEnabled());
    EXPECT_TRUE(profiles.userProfileView()->isEnabled());
    EXPECT_TRUE(profiles.cameraProfileView()->isEnabled());
    EXPECT_TRUE(profiles.disclosureCameraProfile()->isEnabled());
    EXPECT_FALSE(profiles.customSettingsCopyBtn()->isEnabled());
    // The window's lock greys the lists and the settings table, and its end gives them back.
    pane->setSettingListsEnabled(false);
    // This lock covers the lists and the settings table only; the button checked two lines below
    // stays usable.
    EXPECT_FALSE(profiles.cameraProfileView()->isEnabled());
    EXPECT_FALSE(pane->settingWidget()->isEnabled());
    EXPECT_TRUE(profiles.reflectPhotographingConditionsBtn()->isEnabled());
    pane->setSettingListsEnabled(true);
    EXPECT_TRUE(profiles.cameraProfileView()->isEnabled());
    // The lists take a click only when both the shown file and the window allow it: a file shown
    // under the lock enables nothing, and the lock's end keeps what the file greys.
    pane->setSettingListsEnabled(false);
    // Under the lock this call would enable the lists on its own. It has to be remembered and not
    // applied yet.
    pane->setButtonStates(false, true);
    EXPECT_FALSE(profiles.userProfileView()->isEnabled());
    EXPECT_FALSE(profiles.cameraProfileView()->isEnabled());
    // The file shown now greys its lists, so the end of the lock on the next line must leave them
    // grey. If it simply enabled them, a click could reach a list that the file does not allow.
    pane->setButtonStates(false, false);
    pane->setSettingListsEnabled(true);
    EXPECT_FALSE(profiles.userProfileView()->isEnabled());
    EXPECT_FALSE(profiles.cameraProfileView()->isEnabled());
    // With the lock gone the file alone decides, and the lists come back at once.
    pane->setButtonStates(false, true);
    EXPECT_TRUE(profiles.userProfileView()->isEnabled());
    EXPECT_TRUE(profiles.cameraProfileView()->isEnabled());
    pane->setControlsEnabled(false);

    // Centred in the pane's width.
    pane->resize(320, 700);
    // The pane is never shown in this test, and Qt holds back the resize event of a hidden widget,
    // so the centring is asked for directly.
    pane->centerConvertImageButton();
    const QRect button = pane->convertImageButton()->geometry();
    // A widget's position is in whole pixels, so the half is cut off: a button 121 wide in 320
    // gives 99.5 and stands at 99.
    EXPECT_EQ(button.x(), static_cast<int>(RawSettingPainLayout::centeredX(320, button.width())));
    const QRect label = pane->lblCameraName()->geometry();
    EXPECT_EQ(label.x(), static_cast<int>(RawSettingPainLayout::centeredX(320, label.width())));
    controller.GetPreferenceController()->m_preferenceConfig->blinkInterval = 1000;
}

TEST_F(PeloriaRawSettingPainTest, SplitResizeKeepsTheUpperPaneForItsOwnSplitOnly) {
    std::unique_ptr<RawSettingPainView> pane = MakePane();
    pane->resize(300, 800);
    // The split has to be shown for its layout to be carried out; in a hidden window the heights
    // read below would not follow the resizes.
    pane->show();
    CustomSplitView* split = pane->splitView();
    // The two lengths and the handle add up to the split's height, so the splitter has nothing to
    // share out and the upper pane gets exactly 300.
    split->setPaneLengths({300.0, static_cast<double>(split->height() - 300 - split->handleWidth())});
    // The rest of the test compares with this 300, so it ends here if the split did not take it.
    ASSERT_EQ(split->widget(0)->height(), 300);
    pane->resize(300, 900);
    // Lets Qt deliver the resize and layout events still waiting before the heights are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(split->widget(0)->height(), 300) << "the lower pane takes the change";
    // In less than 400, an upper pane of 300 would leave under 105 for the lower one. The lower is
    // therefore held at 105 and the upper gets what remains after it and the handle.
    pane->resize(300, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(split->widget(1)->height(), 105);
    EXPECT_EQ(split->widget(0)->height(), split->height() - 105 - split->handleWidth());

    // Another split view naming the pane its delegate keeps its own layout.
    CustomSplitView other(Qt::Vertical);
    other.setObjectName("OtherSplitView");
    // The pane recognises its own split and answers false for this one, which tells the caller
    // that the pane has not laid it out.
    EXPECT_FALSE(pane->resizeSubviews(other));
    pane->hide();
}

} // namespace

} // namespace RawSettingPainView_test
