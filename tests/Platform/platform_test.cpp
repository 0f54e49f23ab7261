/*
 * Checks the Platform functions against the real process: its threads, a forked child, environment
 * variables and files on disk. Tests that touch files work in a temporary folder that is deleted
 * when the test's scope ends. The run loop pump and the environment belong to the whole process,
 * so a value set in one test stays for the next unless it is cleared or set again.
 */
#include "Platform/Platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "../support/Unwritable.h"

namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp writes the chosen name over the six X characters, so the pattern must be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/peloria-platform-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() {
        // With an error code remove_all reports a failed deletion without throwing, which would
        // end the process from a destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

} // namespace

TEST(MainThread, TheTestsMainThreadIsMainAndOthersAreNot) {
    EXPECT_TRUE(Platform::IsMainThread());
    // Starts as true, so the check below passes only if the thread really ran and stored false.
    bool other = true;
    std::thread([&] { other = Platform::IsMainThread(); }).join();
    EXPECT_FALSE(other);
}

// A worker that forks is the main thread of its child, though it asked before the fork.
TEST(MainThread, AWorkerThatForksIsTheChildsMainThread) {
    // An ASSERT inside the lambda leaves only the lambda. With -1 still in place WIFEXITED is
    // false, since the low seven bits are not zero, so the outer ASSERT fails too.
    int status = -1;
    std::thread([&] {
        ASSERT_FALSE(Platform::IsMainThread());
        const pid_t child = fork();
        // The child answers through its exit code, 0 for main, and _exit keeps it from running the
        // parent's exit handlers or the remaining tests.
        if (child == 0)
            _exit(Platform::IsMainThread() ? 0 : 1);
        ASSERT_GT(child, 0);
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_FALSE(Platform::IsMainThread());
    }).join();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(Platform::IsMainThread());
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

    // The pump holds a reference to the local counter, so it must be removed before the test
    // returns. Without a pump the main thread has to wait out the time itself; 9 ms of the 10
    // leaves room for rounding.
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
    // Two levels up from prefix/share/peloria is the prefix, which must also hold
    // lib/libPlatform.so.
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
    // The unnamed stream is closed at the end of this statement, so the content is on disk before
    // the move.
    std::ofstream(victim) << "pixels";
    ASSERT_TRUE(Platform::MoveToTrash(victim.string()));
    EXPECT_FALSE(fs::exists(victim));
    EXPECT_TRUE(fs::exists(dataHome / "Trash" / "files" / "picture.jpg"));
    EXPECT_TRUE(fs::exists(dataHome / "Trash" / "info" / "picture.jpg.trashinfo"));

    EXPECT_FALSE(Platform::MoveToTrash(victim.string())) << "already gone";

    // Out of a folder that refuses the file's removal nothing is moved, and no trash record is left.
    const fs::path shut = dir.path / "shut";
    fs::create_directories(shut);
    const fs::path kept = shut / "kept.jpg";
    std::ofstream(kept) << "pixels";
    // Declared after dir, so it is destroyed before dir's destructor deletes the tree.
    const testsupport::Unwritable locked(shut);
    if (locked.Writable())
        GTEST_SKIP() << "no way to make a folder refuse writes here";
    EXPECT_FALSE(Platform::MoveToTrash(kept.string()));
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_FALSE(fs::exists(dataHome / "Trash" / "info" / "kept.jpg.trashinfo"));
}

TEST(UserFolders, FallBackToTheHomeFolder) {
    TempDir dir;
    setenv("HOME", dir.path.c_str(), 1);
    // The Trash test leaves this variable set when both run in one process.
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Platform::HomeFolder(), dir.path.string());
    EXPECT_EQ(Platform::DataHome(), (dir.path / ".local" / "share").string());
    setenv("XDG_DATA_HOME", "relative/path", 1);
    EXPECT_EQ(Platform::DataHome(), (dir.path / ".local" / "share").string())
        << "relative values are ignored";
}
