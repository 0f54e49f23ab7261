// The main window's background jobs over the real core and library, rawgen files and the simulated
// camera, with scripted dialogs: the rating steps and jobs, favourites, the paste's failure list, a
// camera pulled out in the middle of a camera job, and rapid connection events.
#include <gtest/gtest.h>

// Before any Qt header: Qt defines "slots" as a keyword.
#include "MainControllerTestSupport.h"
#include "WindowTestSupport.h"

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "Common/Localizer.h"
#include "Controller/MainWindowBatches.h"
#include "Controller/MainWindowController.h"
#include "Controller/MainWindowIndicators.h"
#include "Controller/MainWindowJobs.h"
#include "Controller/PlaceholderPanes.h"
#include "FakeDialogService.h"
#include "MainControllerRef.h"
#include "PLRFileInfo.h"
#include "PumpedDispatcher.h"
#include "ThreadObserveCamera.h"

namespace mainwindowjobs_test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using maincontrollertest::ProcessHome;

class RecordingJobsHost : public MainWindowJobsHost {
public:
    void updateThumbnailItem(const std::string& fileID) override {
        if (onUpdateThumbnailItem)
            onUpdateThumbnailItem(fileID);
    }
    void setPreviewRatingState(int32_t paneIndex, int64_t rating, int64_t ovRating) override {
        std::lock_guard lock(mutex);
        previewRatings.push_back({paneIndex, rating, ovRating});
    }
    void developActivePreview(int32_t undoRedo) override {
        std::lock_guard lock(mutex);
        developed.push_back(undoRedo);
    }
    void setProfileValue(int64_t value) override {
        std::lock_guard lock(mutex);
        profileValues.push_back(value);
    }
    void setFolderMonitoring(bool monitoring) override {
        std::lock_guard lock(mutex);
        monitoringCalls.push_back(monitoring);
    }
    std::vector<bool> MonitoringCalls() {
        std::lock_guard lock(mutex);
        return monitoringCalls;
    }
    void updateRawProfilePain() override { ++rawProfileUpdates; }
    std::atomic<int> rawProfileUpdates{0};
    std::function<void(const std::string&)> onUpdateThumbnailItem;
    std::mutex mutex;
    std::vector<std::array<int64_t, 3>> previewRatings;
    std::vector<int32_t> developed;
    std::vector<int64_t> profileValues;
    std::vector<bool> monitoringCalls;
};

class MainWindowJobsTest : public ::testing::Test {
protected:
    ProcessHome& home = ProcessHome::Get();
    rcnvtest::LibraryFolder library;
    rcnvtest::TempDir images;
    MainController& core = MainController::GetInstance();
    apptest::RecordingMainWindowDelegate delegate;
    apptest::FakeWindowView view;
    uitest::FakeDialogService dialogs;
    testsupport::PumpedDispatcher dispatcher;
    RecordingJobsHost host;
    std::unique_ptr<PlaceholderThumbnailPain> thumbnails;
    std::unique_ptr<PlaceholderPreviewPain> preview;
    std::unique_ptr<PlaceholderRawSettingPain> settings;
    std::unique_ptr<PlaceholderLeftPain> left;
    std::unique_ptr<MainWindowController> controller;
    MainWindowJobs* jobs = nullptr;
    std::unique_ptr<rcnvtest::CameraControls> camera;
    maincontrollertest::Notifications notifications;

    void SetUp() override {
        apptest::OffscreenApp();
        library.AddCamera();
        library.AddCapabilities();
        ASSERT_EQ(core.Init(), 0);
        camera = std::make_unique<rcnvtest::CameraControls>(library.resources.path);
        thumbnails = std::make_unique<PlaceholderThumbnailPain>();
        preview = std::make_unique<PlaceholderPreviewPain>();
        settings = std::make_unique<PlaceholderRawSettingPain>();
        left = std::make_unique<PlaceholderLeftPain>();
        controller = std::make_unique<MainWindowController>(
            delegate, view, MainWindowPanes{*thumbnails, *preview, *preview, *settings, *left, *left},
            dispatcher, dialogs);
        auto owned = std::make_unique<MainWindowJobs>(*controller, dialogs, host);
        jobs = owned.get();
        controller->setCameraCommands(std::move(owned));
        delegate.status.storeProcessingStatus(ProcessingStatusIdle);
    }
    void TearDown() override {
        if (ThreadObserveCamera* monitor = core.GetThreadObserveCamera()) {
            monitor->stop();
            monitor->setCallback(nullptr, nullptr);
        }
        controller.reset();
        core.End();
        camera.reset();
    }

    // A RAW file in the image folder with the maker's rating tag (negative: none), registered.
    std::string AddRaw(const std::string& name, int32_t makerRating = -1) {
        rawgen::OrwRecipe recipe = rcnvtest::Px10File();
        // A sequence number: the connected camera develops the file.
        recipe.shooting.makerShorts[0x1438] = 17;
        recipe.rating = makerRating;
        rcnvtest::WriteRaw(images.path / name, recipe);
        EXPECT_EQ(core.Inspect(images.path.string(), name, 0), 0) << name;
        return MakeFileID(images.path.string(), name);
    }
    // The rating as the file holds it now, read afresh.
    std::pair<int64_t, int64_t> FileRating(const std::string& name) {
        EXPECT_EQ(core.Inspect(images.path.string(), name, 0), 0);
        HeldRef<PLRFileInfo> info(
            core.GetFileController()->GetFileInfo(MakeFileID(images.path.string(), name)));
        if (!info)
            return {-100, -100};
        return {static_cast<int64_t>(info->m_objectInfo.Rating),
                static_cast<int64_t>(info->m_objectInfo.OVRating)};
    }
    // A file whose rating the library wrote; its file ID afterwards.
    std::string RatedRaw(const std::string& name, int64_t rating) {
        AddRaw(name);
        EXPECT_EQ(core.SetRating((images.path / name).string(), 0, 1, rating), 0);
        EXPECT_EQ(core.Inspect(images.path.string(), name, 0), 0);
        return MakeFileID(images.path.string(), name);
    }
    std::string IDOf(const std::string& name) { return MakeFileID(images.path.string(), name); }
    // Neither a rating nor the maker's rating: the record says so.
    void ForgetRatings(const std::string& fileID) {
        HeldRef<PLRFileInfo> info(core.GetFileController()->GetFileInfo(fileID));
        ASSERT_TRUE(info);
        info->m_objectInfo.Rating = -1;
        info->m_objectInfo.OVRating = -1;
    }
    // Waits until the job started by a command has run its end steps.
    void WaitForJob() {
        ASSERT_TRUE(dispatcher.JoinBackground());
        ASSERT_TRUE(dispatcher.PumpUntil([&] { return !jobs->isJobRunning(); }));
        dispatcher.RunPending();
    }
    void Connect() {
        const fs::path ini = images.path / "camera.ini";
        rcnvtest::WriteText(ini, rcnvtest::Px10Camera());
        ASSERT_EQ(camera->Reset(ini), 0);
        PreferenceConfig* config = core.GetPreferenceController()->m_preferenceConfig;
        config->CameraConnectionMonitoringInterval = 20;
        config->CameraConnectedMonitoringInterval = 20;
        ThreadObserveCamera& monitor = *core.GetThreadObserveCamera();
        monitor.setPreferenceConfig(config);
        monitor.setCallback(&maincontrollertest::Notifications::Callback, &notifications);
        ASSERT_TRUE(monitor.start());
        ASSERT_TRUE(dispatcher.PumpUntil([&] { return monitor.isConnected(); }));
    }
};

TEST_F(MainWindowJobsTest, RatingStepStaysWithinZeroToFiveAndFollowsTheMakersRating) {
    struct Row {
        const char* name;
        int64_t rating; // written first; -1 leaves the file unrated
        int32_t maker;  // the maker's rating tag
        bool forget;    // the record has neither rating
        bool up;
        int64_t expected; // the file's rating afterwards
        int64_t result;
    };
    const Row rows[] = {
        {"a5up.ORW", 5, -1, false, true, 5, 0},      {"a0down.ORW", 0, -1, false, false, 0, 0},
        {"a2up.ORW", 2, -1, false, true, 3, 0},      {"a2down.ORW", 2, -1, false, false, 1, 0},
        {"ovup.ORW", -1, 3, false, true, 1, 0},      {"ovdown.ORW", -1, 3, false, false, -1, 0},
        {"noneup.ORW", -1, -1, true, true, -100, 0},
    };
    for (const Row& row : rows) {
        const std::string id = row.rating >= 0 ? RatedRaw(row.name, row.rating) : AddRaw(row.name, row.maker);
        if (row.forget)
            ForgetRatings(id);
        const auto before = fs::last_write_time(images.path / row.name);
        EXPECT_EQ(jobs->changeRating(id, row.up), row.result) << row.name;
        if (row.expected == -100) {
            // Nothing is written for a file without any rating.
            EXPECT_EQ(fs::last_write_time(images.path / row.name), before) << row.name;
            continue;
        }
        EXPECT_EQ(FileRating(row.name).first, row.expected) << row.name;
        if (row.expected == row.rating) {
            EXPECT_EQ(fs::last_write_time(images.path / row.name), before) << row.name;
        }
    }
    EXPECT_EQ(jobs->changeRating("unknown_ORW_1_20240101000000", true), 0x9100);
    // Each step gives the folder tree's monitoring back.
    EXPECT_EQ(jobs->monitoringOffCount(), 0);
}

TEST_F(MainWindowJobsTest, RatingJobsWriteSupportedFilesPassOverOthersAndEndIdle) {
    const std::string a = RatedRaw("a.ORW", 2);
    const std::string b = AddRaw("b.ORW", 4);
    const std::string none = AddRaw("none.ORW");
    ForgetRatings(none);
    const auto untouched = fs::last_write_time(images.path / "none.ORW");

    jobs->doSetRating(std::vector<std::string>{a, none, b}, 5);
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusRating);
    WaitForJob();
    EXPECT_EQ(FileRating("a.ORW").first, 5);
    EXPECT_EQ(FileRating("b.ORW").first, 5);
    EXPECT_EQ(fs::last_write_time(images.path / "none.ORW"), untouched);
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
    EXPECT_EQ(jobs->monitoringOffCount(), 0);
    EXPECT_EQ(host.MonitoringCalls(), (std::vector<bool>{false, true}));
    EXPECT_EQ(jobs->progressMgr(), nullptr);

    // The change job reads the selection; raising at 5 writes nothing, the step below lowers.
    thumbnails->setSelectedFileIDList({IDOf("a.ORW"), IDOf("b.ORW")});
    jobs->doChangeRating(std::nullopt, false);
    WaitForJob();
    EXPECT_EQ(FileRating("a.ORW").first, 4);
    EXPECT_EQ(FileRating("b.ORW").first, 4);
    thumbnails->setSelectedFileIDList({IDOf("a.ORW"), IDOf("b.ORW")});
    EXPECT_EQ(jobs->getSelectedThumbnailRating(), 4);
    thumbnails->setSelectedFileIDList({IDOf("a.ORW"), IDOf("none.ORW")});
    EXPECT_EQ(jobs->getSelectedThumbnailRating(), -1);
    thumbnails->setSelectedFileIDList({});
    EXPECT_EQ(jobs->getSelectedThumbnailRating(), -1000);

    // While another activity runs nothing starts and the block is not called.
    delegate.status.storeProcessingStatus(ProcessingStatusConverting);
    bool called = false;
    jobs->doSetRating(std::vector<std::string>{IDOf("a.ORW")}, 1, [&](int64_t) { called = true; });
    EXPECT_FALSE(jobs->isJobRunning());
    EXPECT_EQ(FileRating("a.ORW").first, 4);
    EXPECT_FALSE(called);
}

TEST_F(MainWindowJobsTest, FavouritesAreAskedOnceAndOnlyOKConvertsThem) {
    const std::string f1 = AddRaw("f1.ORW", 3);
    const std::string f2 = AddRaw("f2.ORW", 2);
    const std::string plain = RatedRaw("plain.ORW", 1);
    const std::vector<std::string> list{f1, f2, plain};
    jobs->createFavoritesFileIDList(list);
    jobs->createFavoritesFileIDList(list);
    EXPECT_EQ(jobs->favoritesFileIDs(), (std::vector<std::string>{f1, f2}));

    // A question closed by the window manager (0) converts nothing, and is not asked again.
    dialogs.answers.push_back({DialogResultNone, {}});
    jobs->doConvertFavorites();
    jobs->doConvertFavorites();
    ASSERT_EQ(dialogs.ran.size(), 1u);
    EXPECT_EQ(dialogs.ran[0].messageKey, "MESSAGE_CONFIRM_CONVERT_FAVORITE");
    EXPECT_TRUE(jobs->favoritesFileIDs().empty());
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
    EXPECT_EQ(jobs->monitoringOffCount(), 0);
    EXPECT_EQ(FileRating("f1.ORW").first, -1);

    jobs->createFavoritesFileIDList(list);
    dialogs.answers.push_back({DialogResultOK, {}});
    jobs->doConvertFavorites();
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusConvertingFavorites);
    WaitForJob();
    EXPECT_EQ(dialogs.ran.size(), 2u);
    EXPECT_EQ(FileRating("f1.ORW").first, 3);
    EXPECT_EQ(FileRating("f2.ORW").first, 2);
    EXPECT_TRUE(jobs->favoritesFileIDs().empty());
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
    EXPECT_EQ(jobs->monitoringOffCount(), 0);
}

// A folder searched while the window is busy is asked about once it turns idle, unless it was
// left meanwhile.
TEST_F(MainWindowJobsTest, FavouritesFoundWhileBusyAreAskedOnceIdle) {
    const std::string f1 = AddRaw("f1.ORW", 3);
    const std::string f2 = AddRaw("f2.ORW", 2);
    delegate.status.storeProcessingStatus(ProcessingStatusUpdatingPreview);
    jobs->createFavoritesFileIDList({f1});
    jobs->doConvertFavorites();
    dispatcher.RunPending();
    EXPECT_TRUE(dialogs.ran.empty()) << "no question while a preview develops";
    EXPECT_EQ(jobs->favoritesFileIDs(), std::vector<std::string>{f1});

    dialogs.answers.push_back({DialogResultOK, {}});
    delegate.status.setProcessingStatus(ProcessingStatusIdle);
    ASSERT_TRUE(dispatcher.PumpUntil([&] { return !dialogs.ran.empty(); }));
    WaitForJob();
    EXPECT_EQ(dialogs.ran.size(), 1u);
    EXPECT_EQ(FileRating("f1.ORW").first, 3);

    delegate.status.storeProcessingStatus(ProcessingStatusConverting);
    jobs->createFavoritesFileIDList({f2});
    jobs->doConvertFavorites();
    controller->didChangeFolderInTree(home.home.path.string());
    delegate.status.setProcessingStatus(ProcessingStatusConvertStopped);
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
    dispatcher.RunPending();
    EXPECT_EQ(dialogs.ran.size(), 1u) << "the folder left is not asked about";
    EXPECT_EQ(FileRating("f2.ORW").first, -1);
}

TEST_F(MainWindowJobsTest, PasteWithoutCopiedProfileListsTheFailuresOnce) {
    Connect();
    const std::string a = AddRaw("pa.ORW");
    const std::string b = AddRaw("pb.ORW");
    thumbnails->setSelectedFileIDList({a, b});
    jobs->doProfilePaste(std::nullopt);
    WaitForJob();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].titleKey, "ERROR_ALERT_MESSAGE_ERROR_FAILED_PASTE_PROFILE_MSG");
    EXPECT_EQ(dialogs.shown[0].texts, (std::vector<std::string>{"pa.ORW", "pb.ORW"}));
    EXPECT_EQ(dialogs.shown[0].values.at("errorStatus"), "1");
    EXPECT_EQ(jobs->monitoringOffCount(), 0);

    // The preview pane's paste is one-shot: the next paste uses the selection again.
    jobs->delegatePreviewPainProfilePaste(a);
    EXPECT_TRUE(controller->procFileIDListMember.empty());
    WaitForJob();
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].texts, (std::vector<std::string>{"pa.ORW"}));

    // The empty text pastes onto nothing: a job over no files, the window stays enabled.
    jobs->doProfilePaste(std::string());
    WaitForJob();
    EXPECT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(host.MonitoringCalls().size(), 4u);
}

// A paste with warnings and failures shows the warnings first; closing them shows the failures.
TEST_F(MainWindowJobsTest, PasteWarningsComeFirstAndTheirCloseShowsTheFailures) {
    MainWindowIndicators& indicators = controller->indicators();
    indicators.warningList() = {"w.ORW"};
    indicators.errorList() = {"e.ORW"};
    indicators.showAttentionDialog("", "WARN_ALERT_TITLE_PROFILE_PASTE_MSG", true, 1);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].titleKey, "WARN_ALERT_TITLE_PROFILE_PASTE_MSG");
    EXPECT_EQ(dialogs.shown[0].texts, std::vector<std::string>{"w.ORW"});
    controller->batches().delegateAlertWindowControllerClose(1);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].titleKey, "ERROR_ALERT_MESSAGE_ERROR_FAILED_PASTE_PROFILE_MSG");
    EXPECT_EQ(dialogs.shown[1].texts, std::vector<std::string>{"e.ORW"});
    EXPECT_EQ(dialogs.shown[1].values.at("errorStatus"), "1");
    // Nothing is left to show.
    controller->batches().delegateAlertWindowControllerClose(1);
    EXPECT_EQ(dialogs.shown.size(), 2u);
}

TEST_F(MainWindowJobsTest, PasteTargetsFollowTheArgumentAndTheSelection) {
    Connect();
    const std::string a = AddRaw("ta.ORW");
    const std::string b = AddRaw("tb.ORW");
    const std::string c = AddRaw("tc.ORW");
    thumbnails->setSelectedFileIDList({a, b});
    struct Row {
        std::optional<std::string> argument;
        std::vector<std::string> failed;
    };
    // Without a copied profile every target fails, so the failure list names the targets.
    for (const Row& row :
         {Row{a, {"ta.ORW", "tb.ORW"}}, Row{c, {"tc.ORW"}}, Row{std::nullopt, {"ta.ORW", "tb.ORW"}}}) {
        dialogs.shown.clear();
        jobs->doProfilePaste(row.argument);
        WaitForJob();
        ASSERT_EQ(dialogs.shown.size(), 1u) << row.argument.value_or("none");
        EXPECT_EQ(dialogs.shown[0].texts, row.failed) << row.argument.value_or("none");
    }
}

TEST_F(MainWindowJobsTest, ApplyCameraSlotJobVisitsTheSupportedSelectionAndRestoresEverything) {
    Connect();
    std::vector<std::string> files;
    for (const char* name : {"c1.ORW", "c2.ORW", "c3.ORW"})
        files.push_back(AddRaw(name));
    thumbnails->setSelectedFileIDList(files);
    // A slot is made over the settings of the file the store holds.
    ASSERT_EQ(core.PreSendImage(files[0]), 0);
    std::atomic<int> refreshed{0};
    host.onUpdateThumbnailItem = [&](const std::string&) { ++refreshed; };
    // The panel asks from its own queue; the set-up waits for the main thread.
    std::atomic<bool> asked{false};
    std::thread panel([&] {
        jobs->delegateRawSettingPainApplyCameraProfile(1, 0);
        asked = true;
    });
    ASSERT_TRUE(dispatcher.PumpUntil([&] { return asked.load(); }));
    panel.join();
    WaitForJob();
    // Each applied file's thumbnail is redrawn; nothing stays paused or off.
    EXPECT_EQ(refreshed.load(), 3);
    EXPECT_EQ(jobs->monitoringOffCount(), 0);
    EXPECT_EQ(jobs->progressMgr(), nullptr);
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
}

TEST_F(MainWindowJobsTest, CopyToCameraRunsTheDialogOnlyWithACameraAndRestoresEverything) {
    jobs->doCopyToCustomSettings("file-1", std::nullopt, std::nullopt);
    EXPECT_TRUE(dialogs.ran.empty());
    jobs->closeCopyProfileWindow();
    EXPECT_TRUE(dialogs.closed.empty());

    Connect();
    struct During {
        int32_t status = 0;
        int monitoringOff = 0;
    } during;
    dialogs.duringRun = [&](const DialogRequest&) {
        during = {delegate.status.getProcessingStatus(), jobs->monitoringOffCount()};
        // The camera goes away while the dialog is open.
        jobs->closeCopyProfileWindow();
    };
    dialogs.answers.push_back({DialogResultOK, {}});
    jobs->doCopyToCustomSettings("", std::string("Mine"), std::string("/profiles"));
    ASSERT_EQ(dialogs.ran.size(), 1u);
    EXPECT_EQ(dialogs.ran[0].kind, "CopyProfileWindowController");
    EXPECT_EQ(dialogs.ran[0].values.at("currentFileID"), "");
    EXPECT_EQ(dialogs.ran[0].values.at("profileName"), "Mine");
    EXPECT_EQ(dialogs.ran[0].values.at("profileSavePath"), "/profiles");
    EXPECT_EQ(dialogs.closed, (std::vector<std::string>{"CopyProfileWindowController"}));
    EXPECT_EQ(during.status, ProcessingStatusCopyToCustomSettings);
    EXPECT_EQ(during.monitoringOff, 1);
    EXPECT_EQ(jobs->monitoringOffCount(), 0);
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
    // A completed copy lists the slots again and reloads the profile pane.
    ASSERT_TRUE(dispatcher.JoinBackground());
    ASSERT_TRUE(dispatcher.PumpUntil([&] { return host.rawProfileUpdates.load() == 1; }));

    // The attached profile of a file: no name, no folder.
    dialogs.duringRun = {};
    dialogs.answers.push_back({DialogResultCancel, {}});
    jobs->doCopyToCustomSettings("file-1", std::nullopt, std::nullopt);
    ASSERT_EQ(dialogs.ran.size(), 2u);
    EXPECT_EQ(dialogs.ran[1].values.at("currentFileID"), "file-1");
    EXPECT_EQ(dialogs.ran[1].values.count("profileName"), 0u);
    ASSERT_TRUE(dispatcher.JoinBackground());
    dispatcher.RunPending();
    EXPECT_EQ(host.rawProfileUpdates.load(), 1);
}

// Undo and redo are the preview's: it takes the step for the shown file on the executor and
// develops it. An undo back to a profile redraws the file's cell.
TEST_F(MainWindowJobsTest, UndoAndRedoGoToThePreviewAndAnUndoToAProfileRedrawsTheCell) {
    struct RecordingPreview : PreviewCommands {
        std::vector<int64_t> directions;
        std::function<void(const std::string&)> undoneToAttached;
        void restoreHistory(int64_t direction, std::function<void(const std::string&)> attached) override {
            directions.push_back(direction);
            if (direction == 0)
                undoneToAttached = std::move(attached);
        }
    };
    auto owned = std::make_unique<RecordingPreview>();
    RecordingPreview& preview = *owned;
    controller->setPreviewCommands(std::move(owned));
    jobs->doUnDoSetting();
    jobs->doReDoSetting();
    EXPECT_EQ(preview.directions, (std::vector<int64_t>{0, 1}));
    std::vector<std::string> redrawn;
    host.onUpdateThumbnailItem = [&](const std::string& fileID) { redrawn.push_back(fileID); };
    ASSERT_TRUE(preview.undoneToAttached);
    preview.undoneToAttached("file-1");
    EXPECT_EQ(redrawn, std::vector<std::string>{"file-1"});
}

TEST_F(MainWindowJobsTest, FailedStarsFromThePreviewReturnToTheOldRating) {
    const std::string id = RatedRaw("gone.ORW", 2);
    fs::remove(images.path / "gone.ORW");
    jobs->delegatePreviewPainSetRating(id, 4);
    {
        HeldRef<PLRFileInfo> info(core.GetFileController()->GetFileInfo(id));
        ASSERT_TRUE(info);
        EXPECT_EQ(static_cast<int64_t>(info->m_objectInfo.Rating), 4);
    }
    WaitForJob();
    ASSERT_TRUE(dispatcher.PumpUntil([&] {
        std::lock_guard lock(host.mutex);
        return !host.previewRatings.empty();
    }));
    HeldRef<PLRFileInfo> info(core.GetFileController()->GetFileInfo(id));
    ASSERT_TRUE(info);
    EXPECT_EQ(static_cast<int64_t>(info->m_objectInfo.Rating), 2);
    EXPECT_EQ(host.previewRatings.back()[1], 2);
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
}

// A rating or apply job whose files cannot be written tells it once, with the write alert naming
// the first file, whatever the number of files that failed; a profile refused for a folder in its
// place is named itself, with that reason.
TEST_F(MainWindowJobsTest, JobsThatCannotWriteGiveOneWriteAlert) {
    Connect();
    struct Case {
        const char* name;
        // The job writes the file itself (else its profile beside it).
        bool writesFile;
        std::function<void(const std::vector<std::string>& ids)> run;
    };
    const Case cases[] = {
        {"set rating", true, [&](const std::vector<std::string>& ids) { jobs->doSetRating(ids, 4); }},
        {"change rating", true,
         [&](const std::vector<std::string>& ids) {
             thumbnails->setSelectedFileIDList(ids);
             jobs->doChangeRating(std::nullopt, true);
         }},
        {"favourites", true,
         [&](const std::vector<std::string>& ids) {
             jobs->createFavoritesFileIDList(ids);
             dialogs.answers.push_back({DialogResultOK, {}});
             jobs->doConvertFavorites();
         }},
        {"camera slot applied", false,
         [&](const std::vector<std::string>& ids) {
             thumbnails->setSelectedFileIDList(ids);
             EXPECT_EQ(core.PreSendImage(ids[0]), 0);
             // The panel asks from its own queue; the set-up waits for the main thread.
             std::atomic<bool> asked{false};
             std::thread panel([&] {
                 jobs->delegateRawSettingPainApplyCameraProfile(1, 0);
                 asked = true;
             });
             EXPECT_TRUE(dispatcher.PumpUntil([&] { return asked.load(); }));
             panel.join();
         }},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> ids;
        std::vector<fs::path> paths;
        for (int i = 0; i < 2; ++i) {
            const std::string name = "locked" + std::to_string(number++) + ".ORW";
            // The maker's rating only: a favourite, and one step up gives 1.
            ids.push_back(AddRaw(name, 3));
            paths.push_back(images.path / name);
            if (c.writesFile)
                fs::remove(paths.back());
            else
                ASSERT_TRUE(fs::create_directory(fs::path(paths.back()).replace_extension(".VQ2")));
        }
        controller->indicators().closeAttentionDialog();
        const size_t shown = dialogs.shown.size();
        c.run(ids);
        WaitForJob();
        ASSERT_EQ(dialogs.shown.size(), shown + 1);
        EXPECT_EQ(dialogs.shown.back().titleKey,
                  LocaleStringUtil::getResourceStr(c.writesFile
                                                       ? "ERROR_ALERT_MESSAGE_ERROR_WRITE_MSG"
                                                       : "ERROR_ALERT_MESSAGE_ERROR_WRITE_NOT_A_FILE_MSG"));
        EXPECT_EQ(dialogs.shown.back().messageKey,
                  c.writesFile ? paths.front().string()
                               : fs::path(paths.front()).replace_extension(".VQ2").string());
        EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
        for (const std::string& id : ids) {
            HeldRef<PLRFileInfo> info(core.GetFileController()->GetFileInfo(id));
            if (info) {
                EXPECT_EQ(info->m_attachedProfile, 0);
            }
        }
    }
}

// Copy Settings tells each failure as the library answered it: only a profile that cannot be
// written reads as the write alert.
TEST_F(MainWindowJobsTest, CopySettingsAlertsAWriteOnlyForAProfileThatCannotBeWritten) {
    Connect();
    const auto profileOf = [&](const std::string& name) {
        return images.path / (fs::path(name).stem().string() + ".VQ2");
    };
    struct Case {
        const char* name;
        // Makes the copy fail; true to copy the shown file, false the other one.
        std::function<bool(const std::string& shown, const std::string& other)> fail;
        // The alert's title key; none when empty.
        std::string alert;
        // The alert names the profile, not the image.
        bool namesProfile = false;
    };
    const Case cases[] = {
        {"the shown file's profile cannot be written",
         [&](const std::string& shown, const std::string&) {
             EXPECT_TRUE(fs::create_directory(profileOf(shown)));
             return true;
         },
         "ERROR_ALERT_MESSAGE_ERROR_WRITE_NOT_A_FILE_MSG", true},
        {"another file's profile went since it was read",
         [&](const std::string&, const std::string& other) {
             EXPECT_TRUE(fs::remove(profileOf(other)));
             return false;
         },
         "ERROR_ALERT_MESSAGE_ERROR_FILE_OPEN_MSG"},
        // Last: the camera stays away.
        {"the camera went before the shown file's change was stored",
         [&](const std::string&, const std::string&) {
             EXPECT_EQ(camera->PlugCamera(0), 0);
             EXPECT_TRUE(dispatcher.PumpUntil([&] { return !core.GetThreadObserveCamera()->isConnected(); }));
             return true;
         },
         ""},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shownName = "copied" + std::to_string(number++) + ".ORW";
        const std::string otherName = "copied" + std::to_string(number++) + ".ORW";
        const std::string shown = AddRaw(shownName);
        const std::string other = AddRaw(otherName);
        ASSERT_EQ(core.PreSendImage(other), 0);
        ASSERT_EQ(core.AttachProfile(other), 0);
        ASSERT_EQ(core.PreSendImage(shown), 0);
        ASSERT_EQ(core.SetSharpness(1), 0);
        const bool copyShown = c.fail(shownName, otherName);
        controller->indicators().closeAttentionDialog();
        const size_t before = dialogs.shown.size();
        jobs->doProfileCopy(copyShown ? shown : other);
        dispatcher.RunPending();
        if (c.alert.empty()) {
            EXPECT_EQ(dialogs.shown.size(), before);
            continue;
        }
        ASSERT_EQ(dialogs.shown.size(), before + 1);
        EXPECT_EQ(dialogs.shown.back().titleKey, LocaleStringUtil::getResourceStr(c.alert));
        const std::string named = copyShown ? shownName : otherName;
        EXPECT_EQ(dialogs.shown.back().messageKey,
                  c.namesProfile ? profileOf(named).string() : (images.path / named).string());
    }
}

// An apply job that cannot write one file's profile and replaced settings of another's: its
// warnings list shows first, and closing the list shows the write alert.
TEST_F(MainWindowJobsTest, AnApplyJobShowsItsWarningsAndThenItsWriteAlert) {
    Connect();
    // A registered profile with OpticAcuity on: a shot taken without it gets the setting replaced.
    rcnvtest::TempDir profiles;
    ASSERT_EQ(core.PreSendImage(AddRaw("source.ORW")), 0);
    ASSERT_EQ(core.RegisterProfile(profiles.path.string(), "Sharp"), 0);
    for (const auto& entry : fs::recursive_directory_iterator(profiles.path)) {
        if (entry.path().extension() != ".VQ1")
            continue;
        std::string text = rcnvtest::ReadText(entry.path());
        const std::string off = "<OpticAcuityOpt>OFF</OpticAcuityOpt>";
        const size_t at = text.find(off);
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, off.size(), "<OpticAcuityOpt>ON</OpticAcuityOpt>");
        rcnvtest::WriteText(entry.path(), text);
    }
    const std::string replaced = AddRaw("replaced.ORW");
    const std::string locked = AddRaw("locked.ORW");
    ASSERT_TRUE(fs::create_directory(images.path / "locked.VQ2"));
    thumbnails->setSelectedFileIDList({replaced, locked});
    std::atomic<bool> asked{false};
    std::thread panel([&] {
        jobs->delegateRawSettingPainApplyUserProfile(profiles.path.string(), "Sharp", 0, ApplyStep::None);
        asked = true;
    });
    EXPECT_TRUE(dispatcher.PumpUntil([&] { return asked.load(); }));
    panel.join();
    WaitForJob();
    dispatcher.RunPending();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].titleKey, "WARN_ALERT_TITLE_PROFILE_PASTE_MSG");
    EXPECT_EQ(dialogs.shown[0].texts, std::vector<std::string>{"replaced.ORW"});
    EXPECT_EQ(dialogs.shown[0].values.at("errorStatus"), "2");

    controller->batches().delegateAlertWindowControllerClose(2);
    dispatcher.RunPending();
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].titleKey,
              LocaleStringUtil::getResourceStr("ERROR_ALERT_MESSAGE_ERROR_WRITE_NOT_A_FILE_MSG"));
    EXPECT_EQ(dialogs.shown[1].messageKey, (images.path / "locked.VQ2").string());
    // Told once.
    controller->batches().delegateAlertWindowControllerClose(3);
    controller->batches().delegateAlertWindowControllerClose(2);
    dispatcher.RunPending();
    EXPECT_EQ(dialogs.shown.size(), 2u);
}

TEST_F(MainWindowJobsTest, CameraPulledOutDuringACameraJobStopsItWithOneAlert) {
    Connect();
    std::vector<std::string> files;
    for (const char* name : {"r1.ORW", "r2.ORW", "r3.ORW", "r4.ORW"}) {
        files.push_back(AddRaw(name));
        ASSERT_EQ(core.PreSendImage(files.back()), 0);
        ASSERT_EQ(core.AttachProfile(files.back()), 0);
    }
    thumbnails->setSelectedFileIDList(files);
    std::atomic<int> steps{0};
    host.onUpdateThumbnailItem = [&](const std::string&) {
        // The first file's profile is gone: the camera goes, and the job sees it at its next file.
        if (steps++ == 0) {
            ASSERT_EQ(camera->PlugCamera(0), 0);
            for (int i = 0; i < 500 && core.GetThreadObserveCamera()->isConnected(); ++i)
                std::this_thread::sleep_for(10ms);
        }
    };
    jobs->delegateRawSettingPainPushShootingCondition();
    WaitForJob();
    EXPECT_EQ(steps.load(), 1);
    EXPECT_FALSE(fs::exists(images.path / "r1.VQ2"));
    EXPECT_TRUE(fs::exists(images.path / "r2.VQ2"));
    size_t alerts = 0;
    for (const DialogRequest& request : dialogs.ran)
        alerts += request.messageKey == "ERROR_ALERT_MESSAGE_ERROR_NO_CAMERA" ? 1 : 0;
    EXPECT_EQ(alerts, 1u);
    EXPECT_EQ(jobs->monitoringOffCount(), 0);
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
}

TEST_F(MainWindowJobsTest, RapidConnectAndLossInterruptsTheFirstRunAndNeverDrivesTheCounterBelowZero) {
    for (int i = 0; i < 60; ++i)
        AddRaw("u" + std::to_string(i) + ".ORW");
    std::atomic<int64_t> first{-1}, second{-1};
    // The loss arrives while the connection's run inspects: from the run's first progress report, so
    // it lands inside the run however fast the run is.
    struct Loss {
        static void Callback(NotifyCode code, void*, intptr_t, intptr_t, intptr_t) {
            if (code == NOTIFY_UPDATE_PROGRESS)
                MainController::GetInstance().CancelUpdate();
        }
    };
    core.SetCallback(&Loss::Callback, nullptr);
    std::thread a([&] { jobs->updateFileInfo(false, [&](int64_t result) { first = result; }); });
    const bool firstEnded = dispatcher.PumpUntil([&] { return first.load() != -1; });
    core.SetCallback(nullptr, nullptr);
    ASSERT_TRUE(firstEnded);
    std::thread b([&] { jobs->updateFileInfo(true, [&](int64_t result) { second = result; }); });
    ASSERT_TRUE(dispatcher.PumpUntil([&] { return first.load() != -1 && second.load() != -1; }));
    a.join();
    b.join();
    EXPECT_EQ(first.load(), 84);
    EXPECT_NE(second.load(), 84);
    EXPECT_EQ(core.GetUpdateCount(), 0u);

    // Events faster than the runs: the counter stays 0 or 1 and ends at 0.
    std::atomic<bool> sampling{true};
    std::atomic<uint32_t> highest{0};
    std::thread sampler([&] {
        while (sampling)
            highest = std::max(highest.load(), core.GetUpdateCount());
    });
    std::vector<std::thread> events;
    for (int i = 0; i < 6; ++i)
        events.emplace_back([&, i] { jobs->doCameraConnectedProcess(i % 2 == 0); });
    for (std::thread& event : events)
        while (event.joinable()) {
            dispatcher.RunPending();
            event.join();
        }
    ASSERT_TRUE(dispatcher.PumpUntil([&] { return !controller->isConnectUpdating(); }));
    sampling = false;
    sampler.join();
    EXPECT_LE(highest.load(), 1u);
    EXPECT_EQ(core.GetUpdateCount(), 0u);
}

} // namespace

} // namespace mainwindowjobs_test
