// Files named at a launch, over the real core and the simulated camera: the window switches to the
// folder of a file that can be examined, named by a full or a relative path; with none it shows the
// watched folder as a launch without files does.
#include "PhotographerWindowTest.h"

#include <unistd.h>

#include "Views/LeftPain/FolderSelectPain/FolderView.h"

namespace mainwindowopenfiles_test {

namespace {

namespace fs = std::filesystem;

struct OpenCase {
    const char* name;
    const char* named;   // the argument: under the watched folder, or relative to the working folder
    bool full;           // named by its full path
    const char* workIn;  // the working folder under the watched folder
    bool othersFolder;   // the window ends on the other folder, else on the watched one
};

class OpenFilesAtLaunch : public apptest::PhotographerWindowTest,
                          public ::testing::WithParamInterface<OpenCase> {
protected:
    void TearDown() override {
        if (!m_workingFolder.empty()) {
            EXPECT_EQ(chdir(m_workingFolder.c_str()), 0);
        }
        PhotographerWindowTest::TearDown();
    }
    // The launch with the folder watched and the argument queued: the tree is set up on the watched
    // folder and the argument opened while it is still on its way there.
    void LaunchWith(const std::string& argument) {
        Connect();
        ThreadObserveFile& observer = *controller.GetThreadObserveFile();
        PreferenceController& preferences = *controller.GetPreferenceController();
        preferences.m_preferenceConfig->FolderPath.Set(images.path.string());
        preferences.saveConfig();
        ASSERT_NO_FATAL_FAILURE(ShowWindow());
        SearchesFinished() = 0;
        observer.SetObserveCallback(&CountingCallback, Owner().notifyHost());
        observer.SetObserveInterval(20);
        ASSERT_TRUE(observer.StartObserveThread(controller.GetFileController()));
        observer.PauseObserve();
        observer.setFolderPath(images.path.string());
        Owner().initFolderSelectPain();
        Owner().openFiles({argument});
    }
    void WorkIn(const fs::path& folder) {
        std::vector<char> buffer(4096);
        ASSERT_NE(getcwd(buffer.data(), buffer.size()), nullptr);
        m_workingFolder = buffer.data();
        ASSERT_EQ(chdir(folder.c_str()), 0);
    }
    std::optional<std::string> TreeSelection() {
        FolderView* tree = window->folderSelectOutLineView()->folderView();
        return tree != nullptr ? tree->selectPath() : std::nullopt;
    }

private:
    std::string m_workingFolder;
};

// Whatever the argument, the window ends on one folder: saved, watched, listed in the strip and
// selected in the tree; a file that was found is shown.
TEST_P(OpenFilesAtLaunch, TheWindowEndsOnOneFolder) {
    const OpenCase& c = GetParam();
    rcnvtest::WriteRaw(images.path / Name(1), Convertible());
    rcnvtest::WriteRaw(images.path / Name(2), Convertible());
    const fs::path other = images.path / "other";
    fs::create_directory(other);
    rcnvtest::WriteRaw(other / "P1020001.ORW", Convertible());
    ASSERT_NO_FATAL_FAILURE(WorkIn(images.path / c.workIn));
    const fs::path expected = c.othersFolder ? other : images.path;
    s_searchedFolder = expected.string();

    ASSERT_NO_FATAL_FAILURE(LaunchWith(c.full ? (images.path / c.named).string() : std::string(c.named)));
    ASSERT_TRUE(WaitUntil([&] { return SearchesFinished() >= 1 && Settled(); }))
        << "the folder watched is " << controller.GetThreadObserveFile()->FolderPath();
    EXPECT_EQ(controller.GetPreferenceController()->m_preferenceConfig->FolderPath.Get(), expected.string());
    EXPECT_EQ(controller.GetThreadObserveFile()->FolderPath(), expected.string());
    EXPECT_TRUE(WaitUntil([&] { return TreeSelection() == expected.string(); }))
        << "the tree selects " << TreeSelection().value_or("nothing");
    EXPECT_EQ(Strip().getFileIDList().size(), c.othersFolder ? 1u : 2u);
    if (c.othersFolder) {
        EXPECT_TRUE(WaitUntil([&] { return Shows(MakeFileID(other.string(), "P1020001.ORW")) && Settled(); }));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenFilesAtLaunch,
    ::testing::Values(OpenCase{"MissingFileInTheWatchedFolder", "missing.ORW", true, ".", false},
                      OpenCase{"MissingFileElsewhere", "other/missing.ORW", true, ".", false},
                      OpenCase{"RelativePath", "other/P1020001.ORW", false, ".", true},
                      OpenCase{"BareName", "P1020001.ORW", false, "other", true}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return info.param.name; });

} // namespace

} // namespace mainwindowopenfiles_test
