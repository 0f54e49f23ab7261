#include "Platform/Platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        char pattern[] = "/tmp/peloria-platform-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

} // namespace

TEST(MainThread, TheTestsMainThreadIsMainAndOthersAreNot) {
    EXPECT_TRUE(Platform::IsMainThread());
    bool other = true;
    std::thread([&] { other = Platform::IsMainThread(); }).join();
    EXPECT_FALSE(other);
}

TEST(RunLoop, PumpRunsOnlyOnTheMainThread) {
    std::atomic<int> pumped{0};
    Platform::SetRunLoopPump([&](double seconds) {
        EXPECT_DOUBLE_EQ(seconds, 0.005);
        ++pumped;
    });
    Platform::RunFor(0.005);
    EXPECT_EQ(pumped, 1);

    std::thread([] { Platform::RunFor(0.005); }).join();
    EXPECT_EQ(pumped, 1) << "a worker's slice must sleep, not pump the main loop";

    Platform::SetRunLoopPump(nullptr);
    auto start = std::chrono::steady_clock::now();
    Platform::RunFor(0.01);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(9));
    EXPECT_EQ(pumped, 1);
}

TEST(Resources, FoundBesideTheLibraryOrOverridden) {
    unsetenv("PELORIA_RESOURCES");
    fs::path folder = Platform::ResourcesFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.filename(), "peloria");
    EXPECT_EQ(folder.parent_path().filename(), "share");
    EXPECT_TRUE(fs::exists(folder.parent_path().parent_path() / "lib" / "libPlatform.so"));

    setenv("PELORIA_RESOURCES", "/some/where", 1);
    EXPECT_EQ(Platform::ResourcesFolder(), "/some/where");
    unsetenv("PELORIA_RESOURCES");
}

TEST(Trash, MovesAFileIntoTheTrashOfTheDataHome) {
    // GIO reads XDG_DATA_HOME once, so this is the only test in this process that uses the Trash.
    TempDir dir;
    fs::path dataHome = dir.path / "data";
    fs::create_directories(dataHome);
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    EXPECT_EQ(Platform::DataHome(), dataHome.string());

    fs::path victim = dir.path / "picture.jpg";
    std::ofstream(victim) << "pixels";
    ASSERT_TRUE(Platform::MoveToTrash(victim.string()));
    EXPECT_FALSE(fs::exists(victim));
    EXPECT_TRUE(fs::exists(dataHome / "Trash" / "files" / "picture.jpg"));
    EXPECT_TRUE(fs::exists(dataHome / "Trash" / "info" / "picture.jpg.trashinfo"));

    EXPECT_FALSE(Platform::MoveToTrash(victim.string())) << "already gone";
}

TEST(UserFolders, FallBackToTheHomeFolder) {
    TempDir dir;
    setenv("HOME", dir.path.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Platform::HomeFolder(), dir.path.string());
    EXPECT_EQ(Platform::DataHome(), (dir.path / ".local" / "share").string());
    setenv("XDG_DATA_HOME", "relative/path", 1);
    EXPECT_EQ(Platform::DataHome(), (dir.path / ".local" / "share").string()) << "relative values are ignored";
}
