// The folder observer that the main controller creates, over the conversion library and the simulated
// camera, watching a real folder at a short interval while the test creates, touches, renames and
// deletes generated RAW and JPEG files.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "JpegFixture.h"
#include "MainControllerTestSupport.h"
#include "ObserveFileTestSupport.h"
#include "RawGen.h"
#include "ThreadObserveFile.h"

namespace threadobservefile_rcnv_test {

using namespace maincontrollertest;
using observetest::Recorder;

namespace {

void WriteBytes(const fs::path& path, const rawgen::Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class ObserverControllerTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        SortOrder = NAME_UP;
        FilterCondition = 0x408003;
    }
    void TearDown() override {
        // End stops the observer.
        ControllerTest::TearDown();
        EXPECT_EQ(controller.GetThreadObserveFile(), nullptr);
    }

    ThreadObserveFile& Observer() { return *controller.GetThreadObserveFile(); }
    std::string Folder() const { return images.path.string(); }

    void StartWatching(int64_t interval) {
        Observer().SetObserveInterval(interval);
        Observer().SetObserveCallback(Recorder::Callback, &recorder);
        Observer().setFolderPath(Folder());
        ASSERT_TRUE(Observer().StartObserveThread(controller.GetFileController()));
        ASSERT_TRUE(recorder.WaitFor(NOTIFY_FOLDER_SEARCH_FINISHED, 1));
    }

    // The shown entries: name and whether it stands alone.
    std::vector<std::pair<std::string, int>> Shown() {
        std::vector<std::pair<std::string, int>> shown;
        PLRFileInfoArray* found = controller.GetFileController()->SearchFileInfo(NAME_UP, 0x408003);
        for (int i = 0; i < found->count(); ++i)
            shown.emplace_back(found->getAt(i)->m_fileName, found->getAt(i)->m_standAlone);
        found->Release();
        return shown;
    }

    Recorder recorder;
};

rawgen::OrwRecipe Shot(int sequence) {
    rawgen::OrwRecipe recipe = rcnvtest::Px10File();
    recipe.shooting.makerShorts[0x1438] = static_cast<uint16_t>(sequence);
    return recipe;
}

} // namespace

TEST_F(ObserverControllerTest, InitCreatesTheObserverAndEndStopsIt) {
    ASSERT_NE(controller.GetThreadObserveFile(), nullptr);
    StartWatching(5);
    // TearDown ends the controller while passes run.
}

TEST_F(ObserverControllerTest, LiveFolderFollowsCreationTouchRenameAndDeletion) {
    StartWatching(20);

    // An ORW and its same-shot JPEG added together end as one linked entry.
    const rawgen::OrwRecipe shot = Shot(17);
    Observer().PauseObserve();
    WriteBytes(images.path / "P5010001.JPG", rawgen::PreviewJpeg(shot));
    WriteBytes(images.path / "P5010001.ORW", rawgen::GenerateOrw(shot).bytes);
    Observer().ResumeObserve();
    ASSERT_TRUE(recorder.WaitFor(NOTIFY_FILES_CHANGED, 1));
    {
        const auto events = recorder.Events();
        const auto changed = std::find_if(events.begin(), events.end(),
                                          [](const auto& e) { return e.code == NOTIFY_FILES_CHANGED; });
        EXPECT_EQ(changed->added, 2u);
        EXPECT_EQ(changed->removed, 0u);
    }
    EXPECT_EQ(Shown(), (std::vector<std::pair<std::string, int>>{{"P5010001.ORW", 0}, {"P5010001.JPG", 0}}));

    // A JPEG of libjpeg-turbo, touched to a new modification time.
    WriteBytes(images.path / "plain.jpg", testsupport::EncodeJpeg());
    ASSERT_TRUE(recorder.WaitFor(NOTIFY_FILES_CHANGED, 2));
    const std::string before = MakeFileID(Folder(), "plain.jpg");
    fs::last_write_time(images.path / "plain.jpg",
                        fs::last_write_time(images.path / "plain.jpg") - std::chrono::hours(1));
    const std::string after = MakeFileID(Folder(), "plain.jpg");
    ASSERT_NE(before, after);
    ASSERT_TRUE(recorder.WaitFor(NOTIFY_FILE_UPDATED, 1));
    {
        const auto events = recorder.Events();
        const auto updated = std::find_if(events.begin(), events.end(),
                                          [](const auto& e) { return e.code == NOTIFY_FILE_UPDATED; });
        EXPECT_EQ(updated->first, before);
        EXPECT_EQ(updated->second, after);
        EXPECT_EQ(recorder.Count(NOTIFY_FILES_CHANGED), 2u) << "an update alone changes no file count";
    }

    // Renamed: one removal and one addition in one pass.
    fs::rename(images.path / "plain.jpg", images.path / "renamed.jpg");
    ASSERT_TRUE(recorder.WaitFor(NOTIFY_FILES_CHANGED, 3));
    {
        const auto events = recorder.Events();
        const auto& last = *std::find_if(events.rbegin(), events.rend(),
                                         [](const auto& e) { return e.code == NOTIFY_FILES_CHANGED; });
        EXPECT_EQ(last.added, 1u);
        EXPECT_EQ(last.removed, 1u);
    }

    // Deleted: removed with a thumbnail change.
    const size_t thumbnails = recorder.Count(NOTIFY_THUMBNAILS_CHANGED);
    fs::remove(images.path / "renamed.jpg");
    ASSERT_TRUE(recorder.WaitFor(NOTIFY_FILES_CHANGED, 4));
    EXPECT_EQ(recorder.Count(NOTIFY_THUMBNAILS_CHANGED), thumbnails + 1);
    const auto events = recorder.Events();
    EXPECT_EQ(events.back().code, NOTIFY_FILES_CHANGED);
    EXPECT_EQ(events.back().added, 0u);
    EXPECT_EQ(events.back().removed, 1u);
    EXPECT_EQ(Shown().size(), 2u);
}

// A file renamed, moved or deleted outside: its profile leaves the folder for the Trash of the data
// home (on the test folder's volume), where the user can take the edits back. A second one of the
// same name keeps the first; a Trash that cannot be used leaves the profile where it is, told.
TEST_F(ObserverControllerTest, VanishedFilesProfileGoesToTheTrash) {
    Connect();
    const fs::path trash = home.home.path / "data" / "Trash";
    fs::remove_all(trash);
    auto edited = [&](const std::string& name, int sequence) {
        const std::string fileID = AddRaw(name, Shot(sequence));
        ASSERT_EQ(RecordOf(fileID).supportCode, 1);
        ASSERT_EQ(controller.PreSendImage(fileID), 0);
        ASSERT_EQ(controller.AttachProfile(fileID), 0);
    };
    ASSERT_NO_FATAL_FAILURE(edited("A.ORW", 17));
    const std::string first = rcnvtest::ReadText(images.path / "A.VQ2");
    ASSERT_FALSE(first.empty());
    StartWatching(20);
    ASSERT_EQ(RecordOf(MakeFileID(Folder(), "A.ORW")).attachedProfile, 1);

    // Renamed outside: the new name shows, the old name's profile is in the Trash, whole.
    fs::rename(images.path / "A.ORW", images.path / "A-renamed.ORW");
    ASSERT_TRUE(recorder.WaitFor(NOTIFY_FILES_CHANGED, 1));
    EXPECT_FALSE(fs::exists(images.path / "A.VQ2"));
    EXPECT_EQ(rcnvtest::ReadText(trash / "files" / "A.VQ2"), first);
    EXPECT_TRUE(fs::exists(trash / "info" / "A.VQ2.trashinfo"));
    EXPECT_EQ(recorder.Count(NOTIFY_PROFILE_DELETE_FAILED), 0u);

    // A second file of that name, edited and deleted outside: both profiles are kept.
    Observer().PauseObserve();
    ASSERT_NO_FATAL_FAILURE(edited("A.ORW", 18));
    Observer().ResumeObserve();
    ASSERT_TRUE(fs::exists(images.path / "A.VQ2"));
    fs::remove(images.path / "A.ORW");
    ASSERT_TRUE(recorder.WaitFor(NOTIFY_FILES_CHANGED, 2));
    EXPECT_FALSE(fs::exists(images.path / "A.VQ2"));
    size_t kept = 0;
    for (const auto& entry : fs::directory_iterator(trash / "files"))
        kept += entry.path().extension() == ".VQ2";
    EXPECT_EQ(kept, 2u);
    EXPECT_EQ(rcnvtest::ReadText(trash / "files" / "A.VQ2"), first);
    EXPECT_EQ(recorder.Count(NOTIFY_PROFILE_DELETE_FAILED), 0u);

    // No Trash can be made: the profile stays beside where its file was, and the failure is told.
    fs::remove_all(trash);
    rcnvtest::WriteText(trash, "not a folder");
    Observer().PauseObserve();
    ASSERT_NO_FATAL_FAILURE(edited("B.ORW", 19));
    Observer().ResumeObserve();
    const std::string keptText = rcnvtest::ReadText(images.path / "B.VQ2");
    fs::remove(images.path / "B.ORW");
    ASSERT_TRUE(recorder.WaitFor(NOTIFY_PROFILE_DELETE_FAILED, 1));
    EXPECT_EQ(rcnvtest::ReadText(images.path / "B.VQ2"), keptText);
    fs::remove(trash);
}

TEST_F(ObserverControllerTest, NewFolderEndsARunningUpdateWithoutLeavingACount) {
    for (int i = 0; i < 60; ++i)
        WriteBytes(images.path / ("P" + std::to_string(100 + i) + ".JPG"), testsupport::EncodeJpeg());
    StartWatching(600000);
    Observer().PauseObserve();
    ASSERT_EQ(Shown().size(), 60u);

    // The main window's callback sets another folder while the whole-list update runs.
    struct Context {
        ThreadObserveFile* observer;
        std::string folder;
        std::atomic<int> progress{0};
    };
    TempDir other;
    Context context{&Observer(), other.path.string()};
    controller.SetCallback(
        [](NotifyCode code, void* user, intptr_t, intptr_t, intptr_t) {
            auto* ctx = static_cast<Context*>(user);
            if (code == NOTIFY_UPDATE_PROGRESS && ++ctx->progress == 3)
                ctx->observer->setFolderPath(ctx->folder);
        },
        &context);
    EXPECT_EQ(controller.UpdateFileInfo(), MC_ERR_UPDATE_CANCELLED);
    EXPECT_EQ(context.progress.load(), 3);
    EXPECT_EQ(controller.GetUpdateCount(), 0u);
    // Nothing is left to cancel: a later update runs to its end.
    controller.SetCallback(nullptr, nullptr);
    EXPECT_EQ(controller.UpdateFileInfo(), 0);
    EXPECT_EQ(controller.GetUpdateCount(), 0u);
}

TEST_F(ObserverControllerTest, FolderChoicesAreLogged) {
    const std::string missing = (images.path / "missing").string();
    Observer().setFolderPath(missing);
    Observer().setFolderPath(missing);
    Observer().setFolderPath(Folder());
    const auto lines = OperationLog();
    size_t ng = 0;
    for (const std::string& line : lines)
        ng += line.find("SELECT_FOLDER") != std::string::npos && line.find(missing) != std::string::npos ? 1
                                                                                                         : 0;
    EXPECT_EQ(ng, 2u);
    EXPECT_TRUE(AnyContains(lines, "SELECT_FOLDER", "NG"));
    EXPECT_TRUE(AnyContains(lines, "SELECT_FOLDER", "OK"));
}

} // namespace threadobservefile_rcnv_test
