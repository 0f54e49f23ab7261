// The main controller's life cycle, file inspection and whole-list updates over the real library.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "MainControllerTestSupport.h"

namespace maincontroller_test {

using namespace maincontrollertest;

namespace {

using MainControllerLifeTest = ControllerTest;

// The fixture has already run Init, so the controllers exist on entry; the test goes through End,
// a second End and a new Init to show that the cycle can be repeated.
TEST_F(MainControllerLifeTest, LogLiesInTheDesktopDebugFolderAndEndExitsTheLibrary) {
    EXPECT_TRUE(fs::exists(home.ovdbg / "RCNVAPILog.txt"));
    EXPECT_NE(controller.GetFileController(), nullptr);
    EXPECT_NE(controller.GetImageController(), nullptr);
    EXPECT_NE(controller.GetThreadObserveCamera(), nullptr);
    EXPECT_TRUE(controller.IsAtShootingCond());
    EXPECT_EQ(controller.End(), 0);
    EXPECT_EQ(controller.GetFileController(), nullptr);
    long support = 0;
    // The null argument is answered with the state error, so a call after End is refused for the
    // library's state. The same RCNV_CheckCopiedProfile call that fails on the next line succeeds
    // once Init has run again.
    EXPECT_EQ(RCNV_GetSentImage(nullptr), RCNV_ERR_STATE);
    EXPECT_EQ(RCNV_CheckCopiedProfile(&support), RCNV_ERR_STATE);
    // A second End is ignored; Init starts a fresh cycle.
    EXPECT_EQ(controller.End(), 0);
    ASSERT_EQ(controller.Init(), 0);
    EXPECT_NE(controller.GetFileController(), nullptr);
    EXPECT_EQ(RCNV_CheckCopiedProfile(&support), RCNV_OK);
}

// The library is initialised directly, behind the controller's back. Init must accept that state
// and still build its own controllers instead of returning an error.
TEST_F(MainControllerLifeTest, InitOverAnInitialisedLibraryCreatesEverything) {
    controller.End();
    RCNV_LibrarySettings settings = folder.Settings();
    ASSERT_EQ(RCNV_Init(&settings), RCNV_OK);
    ASSERT_EQ(controller.Init(), 0);
    EXPECT_NE(controller.GetFileController(), nullptr);
    EXPECT_NE(controller.GetPreferenceController(), nullptr);
}

// A failed Init must leave nothing half built: no file controller, not initialised, and an End
// that still returns 0.
TEST_F(MainControllerLifeTest, MissingCameraBundleFailsInit) {
    controller.End();
    // The test's own handle would keep the module loaded under its path.
    camera.reset();
    folder.RemoveCamera();
    EXPECT_EQ(controller.Init(), RCNV_ERR_LOADLIB_FAIL);
    EXPECT_EQ(controller.GetFileController(), nullptr);
    EXPECT_FALSE(controller.IsInitialized());
    EXPECT_EQ(controller.End(), 0);
    // TearDown's End is ignored as well; the next test initialises again.
}

// The count is unsigned, so a decrement at zero would wrap to a huge value instead of going
// negative.
TEST_F(MainControllerLifeTest, CancelUpdateNeverTakesTheCountBelowZero) {
    controller.CancelUpdate();
    controller.CancelUpdate();
    EXPECT_EQ(controller.GetUpdateCount(), 0u);
}

using MainControllerInspectTest = ControllerTest;

TEST_F(MainControllerInspectTest, InspectRegistersImageFilesOnly) {
    rcnvtest::WriteText(images.path / "notes.txt", "text");
    EXPECT_EQ(controller.Inspect(images.path.string(), "notes.txt", 0), -1);
    EXPECT_FALSE(RecordOf(MakeFileID(images.path.string(), "notes.txt")).found);

    // Without a camera the RAW file is registered as not convertible.
    const std::string raw = AddRaw("P0000001.ORW");
    const Record record = RecordOf(raw);
    EXPECT_TRUE(record.found);
    // Code 1 is what a file has when the connected camera can convert it; here it only has to
    // differ.
    EXPECT_NE(record.supportCode, 1);

    controller.SetClosing();
    // The file exists and was registered a moment ago, so the -1 comes from SetClosing alone.
    EXPECT_EQ(controller.Inspect(images.path.string(), "P0000001.ORW", 0), -1);
}

TEST_F(MainControllerInspectTest, NothingIsRegisteredAfterEnd) {
    rcnvtest::WriteRaw(images.path / "P0000002.ORW", rcnvtest::Px10File());
    controller.End();
    // Inspect returns 0 here although nothing is registered, unlike the -1 given while closing, so
    // the result alone does not prove a registration.
    EXPECT_EQ(controller.Inspect(images.path.string(), "P0000002.ORW", 0), 0);
    EXPECT_EQ(controller.GetFileController(), nullptr);
}

TEST_F(MainControllerInspectTest, UpdateReportsProgressAndCancels) {
    for (int i = 0; i < 120; ++i)
        rcnvtest::WriteText(images.path / ("IMG" + std::to_string(1000 + i) + ".JPG"), "not a jpeg");
    for (int i = 0; i < 120; ++i)
        Register("IMG" + std::to_string(1000 + i) + ".JPG");
    EXPECT_EQ(controller.UpdateFileInfo(), 0);
    // A long list is not reported file by file: 120 files give 52 reports, while the five files of
    // the racing test below give five.
    EXPECT_EQ(notifications.Count(NOTIFY_UPDATE_PROGRESS), 52u);
    EXPECT_EQ(controller.GetUpdateCount(), 0u);

    // A cancel from the progress report stops the update after the current file.
    notifications.Clear();
    struct Canceller {
        static void Callback(NotifyCode code, void* user, intptr_t, intptr_t, intptr_t) {
            auto* count = static_cast<std::atomic<int>*>(user);
            // The code is tested first, so other notifications do not count. Comparing with
            // exactly 3 cancels once, on the third progress report.
            if (code == NOTIFY_UPDATE_PROGRESS && ++*count == 3)
                MainController::GetInstance().CancelUpdate();
        }
    };
    std::atomic<int> reports{0};
    controller.SetCallback(&Canceller::Callback, &reports);
    EXPECT_EQ(controller.UpdateFileInfo(), MC_ERR_UPDATE_CANCELLED);
    // Still three: no progress is reported after the cancel.
    EXPECT_EQ(reports.load(), 3);
    EXPECT_EQ(controller.GetUpdateCount(), 0u);

    // A second update while one runs returns at once and leaves the turn with the first.
    struct Nested {
        static void Callback(NotifyCode code, void* user, intptr_t, intptr_t, intptr_t) {
            auto* results = static_cast<std::vector<int64_t>*>(user);
            // Only the first report starts the nested update; later ones find the results filled.
            if (code == NOTIFY_UPDATE_PROGRESS && results->empty()) {
                results->push_back(MainController::GetInstance().UpdateFileInfo());
                results->push_back(MainController::GetInstance().GetUpdateCount());
            }
        }
    };
    std::vector<int64_t> nested;
    controller.SetCallback(&Nested::Callback, &nested);
    EXPECT_EQ(controller.UpdateFileInfo(), 0);
    // The nested call returned 0 at once, and the count read right after it was 1: the outer
    // update alone.
    EXPECT_EQ(nested, (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(controller.GetUpdateCount(), 0u);
}

TEST_F(MainControllerInspectTest, CancelsRacingUpdatesLeaveTheCountAtZero) {
    for (int i = 0; i < 5; ++i) {
        rcnvtest::WriteText(images.path / ("IMG" + std::to_string(2000 + i) + ".JPG"), "x");
        Register("IMG" + std::to_string(2000 + i) + ".JPG");
    }
    controller.SetCallback(nullptr, nullptr);
    std::atomic<bool> running{true};
    std::thread canceller([&] {
        while (running.load())
            controller.CancelUpdate();
    });
    // Results are not checked, since timing decides whether each update finishes or is cancelled.
    for (int i = 0; i < 200; ++i)
        controller.UpdateFileInfo();
    running.store(false);
    // The join must come before the checks below, or a late cancel could stop the final update.
    // That one must report all five files, which shows that no earlier cancel is left over.
    canceller.join();
    EXPECT_EQ(controller.GetUpdateCount(), 0u);
    controller.SetCallback(&Notifications::Callback, &notifications);
    EXPECT_EQ(controller.UpdateFileInfo(), 0);
    EXPECT_EQ(notifications.Count(NOTIFY_UPDATE_PROGRESS), 5u);
}

TEST_F(MainControllerInspectTest, RejectedFlagsAndChangedFileIDs) {
    // The comma operator writes the file first and then yields its name, so the file exists when
    // Register runs.
    const std::string jpeg = Register((rcnvtest::WriteText(images.path / "A.JPG", "x"), "A.JPG"));
    // Inspecting a registered file again with 1 as the last argument sets the rejected flag on its
    // existing record.
    EXPECT_EQ(controller.Inspect(images.path.string(), "A.JPG", 1), 0);
    EXPECT_EQ(RecordOf(jpeg).rejected, 1);
    controller.ClearAllRejectedFlags();
    EXPECT_EQ(RecordOf(jpeg).rejected, 0);
    controller.ClearRejectedFlag("unknown");

    EXPECT_EQ(controller.ChangeFileID("unknown", "other"), MC_ERR_UNKNOWN_FILEID);
    EXPECT_EQ(controller.ChangeFileID(jpeg, "A_JPG_renamed"), 0);
    // The record is still found under the ID it had before the change.
    EXPECT_TRUE(RecordOf(jpeg).found);
}

} // namespace

} // namespace maincontroller_test
