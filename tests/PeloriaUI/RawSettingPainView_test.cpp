// The development settings panel over the main controller, the real conversion library and the
// simulated camera: both panes in their split, the rows of the file in the camera, and a teardown
// with the panel's jobs still queued.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Before any Qt header: the core's headers use names that Qt defines as macros.
#include "MainControllerTestSupport.h"

#include "Common/Localizer.h"
#include "Controller/ProcessingStatus.h"
#include "FakeDialogService.h"
#include "ManualDispatcher.h"
#include "RawSettingFakes.h"
#include "UiTestApp.h"
#include "Views/RawSettingPain/MainControllerRawSettingCore.h"
#include "Views/RawSettingPain/RawProfileCore.h"
#include "Views/RawSettingPain/RawProfileViewWidget.h"
#include "Views/RawSettingPain/RawSettingPainView.h"
#include "Views/RawSettingPain/RawSettingViewWidget.h"

namespace RawSettingPainView_test {

using namespace maincontrollertest;
using namespace rawsettingtest;

namespace {

// Counts what reaches the main window; the redisplay arrives from a worker.
class PaneRecorder : public RawSettingPainViewDelegate {
public:
    std::atomic<int> redisplay{0};
    std::atomic<int> redisplayOnMain{0};
    std::atomic<int32_t> profileValueAtRedisplay{0};
    std::atomic<int> thumbnail{0};
    std::thread::id mainThread = std::this_thread::get_id();

    void delegateRawSettingPainKeyDown(RawSettingPainView*, int) override {}
    void delegateRawSettingPainKeyUp(RawSettingPainView*, int) override {}
    void delegateRawSettingPainRedisplay(RawSettingPainView* pane) override {
        profileValueAtRedisplay = pane->profileView().selectProfileValue();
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
                                                int64_t) override {}
    void delegateRawSettingPainSetFolderMonitoring(RawSettingPainView*, bool) override {}
    void delegateRawSettingPainPushCameraProfile(RawSettingPainView*, int64_t) override {}
    void delegateRawSettingPainApplyCameraProfile(RawSettingPainView*, int64_t, int64_t) override {}
    void delegateRawSettingPainRCNVError(RawSettingPainView*, int64_t) override {}
};

class PeloriaRawSettingPainTest : public ControllerTest {
protected:
    ProcessingStatus status;
    testsupport::ManualDispatcher dispatcher;
    ManualTimers timers;
    InlineExecutor settingsQueue;
    std::unique_ptr<SerialRawSettingExecutor> jobs = std::make_unique<SerialRawSettingExecutor>();
    uitest::FakeDialogService dialogs;
    std::unique_ptr<MainControllerRawSettingCore> settingCore;
    std::unique_ptr<MainControllerRawProfileCore> profileCore;
    PaneRecorder recorder;
    std::string fileID;

    void SetUp() override {
        uitest::App();
        Localizer::Install();
        ControllerTest::SetUp();
        status.storeProcessingStatus(ProcessingStatusIdle);
        settingCore = std::make_unique<MainControllerRawSettingCore>(controller);
        profileCore = std::make_unique<MainControllerRawProfileCore>(controller);
        Connect();
        fileID = AddRaw("P5000001.ORW");
        ASSERT_EQ(controller.UpdateFileInfo(), 0);
        ASSERT_EQ(controller.PreSendImage(fileID), 0);
    }
    void TearDown() override {
        jobs.reset();
        ControllerTest::TearDown();
    }
    std::unique_ptr<RawSettingPainView> MakePane() {
        RawSettingPainView::Services services;
        services.settingCore = settingCore.get();
        services.profileCore = profileCore.get();
        services.settingsQueue = &settingsQueue;
        services.jobs = jobs.get();
        services.dispatcher = &dispatcher;
        services.timers = &timers;
        services.status = &status;
        services.dialogs = &dialogs;
        services.updateMenuState = [] {};
        auto pane = std::make_unique<RawSettingPainView>(std::move(services));
        pane->setDelegate(&recorder);
        pane->initializePrpperty();
        dispatcher.RunAll();
        return pane;
    }
};

TEST_F(PeloriaRawSettingPainTest, ShowsTheProfilesAboveTheRowsOfTheFileInTheCamera) {
    std::unique_ptr<RawSettingPainView> pane = MakePane();
    CustomSplitView* split = pane->findChild<CustomSplitView*>("RawSettingSplitView");
    ASSERT_NE(split, nullptr);
    ASSERT_EQ(split->count(), 2);
    EXPECT_EQ(split->widget(0), pane->profileWidget());
    EXPECT_EQ(split->widget(1), pane->settingWidget());

    pane->setCurrentFileID(fileID);
    dispatcher.RunAll();
    EXPECT_GT(pane->settingView().numberOfRowsInTableView(), 5);
    EXPECT_EQ(pane->settingWidget()->model()->rowCount(), pane->settingView().numberOfRowsInTableView());
    EXPECT_EQ(pane->profileView().currentFileID(), fileID);
    EXPECT_EQ(pane->currentFileID(), fileID);
    EXPECT_EQ(pane->profileView().numberOfRows(ProfileTable::Camera), controller.GetCustomSettingsNum());

    // The divider keeps 205 above and 105 below it.
    pane->resize(300, 700);
    EXPECT_EQ(pane->constrainMinCoordinate(*split, 10, 0), 205);
    EXPECT_EQ(pane->constrainMaxCoordinate(*split, 690, 0), 700 - 105);
}

TEST_F(PeloriaRawSettingPainTest, FinishesQueuedJobsBeforeItGoesAndDropsLaterSteps) {
    std::unique_ptr<RawSettingPainView> pane = MakePane();
    pane->setCurrentFileID(fileID);
    dispatcher.RunAll();
    pane->setProfileValue(0);

    // A change the preview did not show, then one to the file's own settings.
    pane->delegateRawSettingViewRedisplay(&pane->settingView());
    pane->delegateRawSettingViewUpdateCustomProfile(&pane->settingView());
    // The owner drains the queue first, as the main window does at close.
    jobs.reset();
    EXPECT_EQ(recorder.redisplay.load(), 1);
    EXPECT_EQ(recorder.redisplayOnMain.load(), 0);
    EXPECT_EQ(recorder.profileValueAtRedisplay.load(), RawProfileView::kSelectCustom);
    EXPECT_EQ(RecordOf(fileID).attachedProfile, 1);

    // The update's main-thread step comes after the panel is gone: it is dropped.
    pane.reset();
    dispatcher.RunAll();
    EXPECT_EQ(recorder.thumbnail.load(), 0);
}

TEST_F(PeloriaRawSettingPainTest, UpdatesTheThumbnailAfterTheCustomProfileIsStored) {
    std::unique_ptr<RawSettingPainView> pane = MakePane();
    pane->setCurrentFileID(fileID);
    dispatcher.RunAll();
    pane->delegateRawSettingViewUpdateCustomProfile(&pane->settingView());
    jobs.reset();
    dispatcher.RunAll();
    EXPECT_EQ(recorder.thumbnail.load(), 1);
    EXPECT_EQ(pane->profileView().selectProfileValue(), RawProfileView::kSelectCustom);
    EXPECT_GT(pane->settingView().numberOfRowsInTableView(), 5);
}

} // namespace

} // namespace RawSettingPainView_test
