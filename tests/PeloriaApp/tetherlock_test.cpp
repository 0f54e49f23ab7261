// The single-instance lock in a temporary root: its folders and file, the links and foreign folders
// it must not follow or change, and a second process that holds it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "AppTestSupport.h"
#include "Controller/TetherLock.h"
#include "TempDir.h"

namespace tetherlock_test {

namespace {

namespace fs = std::filesystem;

// Uses lstat, so a link reports its own mode and not its target's. The mask drops the file type
// bits but keeps the setuid, setgid and sticky bits, so a comparison with 0777 also fails on a
// sticky folder. A missing path leaves the zeroed struct and gives 0.
unsigned Mode(const fs::path& path) {
    struct stat status {};
    lstat(path.c_str(), &status);
    return status.st_mode & 07777;
}

// A trailing separator is reused, not doubled, and an empty parent still gets one, so "" with
// "lock" becomes "/lock".
TEST(TetherLockPath, AppendPathComponentAddsOneSeparator) {
    EXPECT_EQ(AppendPathComponent("/tmp", "ORVANTIS"), "/tmp/ORVANTIS");
    EXPECT_EQ(AppendPathComponent("/tmp/", "ORVANTIS"), "/tmp/ORVANTIS");
    EXPECT_EQ(AppendPathComponent("", "lock"), "/lock");
}

// The exact modes must hold whatever the umask is: under 022, plain creation would leave 0755 and
// 0644.
TEST(TetherLock, FreshRootGetsWorldWritableFoldersAndAnEmptyFile) {
    testsupport::TempDir root;
    const int descriptor = AcquireTetherLock(root.Path().string());
    ASSERT_GE(descriptor, 0);
    const fs::path file = root / "ORVANTIS/lock/OVTether.lock";
    EXPECT_EQ(Mode(root / "ORVANTIS"), 0777u);
    EXPECT_EQ(Mode(root / "ORVANTIS/lock"), 0777u);
    EXPECT_EQ(Mode(file), 0666u);
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(fs::file_size(file), 0u);
    // Taken by this process: another process cannot take it until it is released.
    const std::string lockFile = apptest::LockFilePath(root.Path().string());
    {
        apptest::LockHolder other(lockFile);
        EXPECT_FALSE(other.took);
    }
    // The second holder is tried before this test's own close, so the release alone must have
    // freed the lock.
    ReleaseTetherLock(descriptor);
    apptest::LockHolder after(lockFile);
    EXPECT_TRUE(after.took);
    close(descriptor);
}

// Entries that already exist with owner-only modes must end with the same modes as fresh ones:
// 0700 becomes 0777 and 0600 becomes 0666.
TEST(TetherLock, OurFoldersAndFileAreWidened) {
    testsupport::TempDir root;
    fs::create_directories(root / "ORVANTIS/lock");
    chmod((root / "ORVANTIS").c_str(), 0700);
    chmod((root / "ORVANTIS/lock").c_str(), 0700);
    std::ofstream(root / "ORVANTIS/lock/OVTether.lock").close();
    chmod((root / "ORVANTIS/lock/OVTether.lock").c_str(), 0600);
    const int descriptor = AcquireTetherLock(root.Path().string());
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(Mode(root / "ORVANTIS"), 0777u);
    EXPECT_EQ(Mode(root / "ORVANTIS/lock"), 0777u);
    EXPECT_EQ(Mode(root / "ORVANTIS/lock/OVTether.lock"), 0666u);
    close(descriptor);
}

// A planted link or a wrong kind of entry refuses the lock and changes nothing it points at.
TEST(TetherLock, LinksAndWrongKindsRefuse) {
    struct Case {
        const char* name;
        // Only the link cases create the victim; the others leave its path empty, which the exists
        // checks below rely on.
        void (*plant)(const fs::path& root, const fs::path& victim);
    };
    const Case cases[] = {
        {"linked top folder",
         [](const fs::path& root, const fs::path& victim) {
             fs::create_directories(victim);
             fs::create_directory_symlink(victim, root / "ORVANTIS");
         }},
        {"linked lock folder",
         [](const fs::path& root, const fs::path& victim) {
             // The top folder is real here, so the refusal has to come from the check of the
             // second level.
             fs::create_directories(victim);
             fs::create_directories(root / "ORVANTIS");
             fs::create_directory_symlink(victim, root / "ORVANTIS/lock");
         }},
        {"linked file",
         [](const fs::path& root, const fs::path& victim) {
             // The target is an ordinary file that would open normally, so only noticing the link
             // itself can lead to -1.
             std::ofstream(victim).close();
             fs::create_directories(root / "ORVANTIS/lock");
             fs::create_symlink(victim, root / "ORVANTIS/lock/OVTether.lock");
         }},
        {"top folder is a file",
         [](const fs::path& root, const fs::path&) { std::ofstream(root / "ORVANTIS").close(); }},
        {"lock file is a folder",
         [](const fs::path& root, const fs::path&) {
             fs::create_directories(root / "ORVANTIS/lock/OVTether.lock");
         }},
        {"lock file is a pipe",
         [](const fs::path& root, const fs::path&) {
             fs::create_directories(root / "ORVANTIS/lock");
             // Opening a pipe for one direction can block until the other end is opened; the call
             // has to return -1, not hang.
             mkfifo((root / "ORVANTIS/lock/OVTether.lock").c_str(), 0600);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets fresh folders, and the victim lies outside the lock's root.
        testsupport::TempDir root, elsewhere;
        const fs::path victim = elsewhere / "victim";
        c.plant(root.Path(), victim);
        if (fs::exists(victim))
            chmod(victim.c_str(), 0700);
        EXPECT_EQ(AcquireTetherLock(root.Path().string()), -1);
        // The victim was set to 0700, which differs from the 0777 and 0666 the lock applies, so a
        // change made through the link would show.
        if (fs::exists(victim)) {
            EXPECT_EQ(Mode(victim), 0700u);
        }
    }
}

TEST(TetherLock, AFolderOfAnotherUserKeepsItsMode) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    testsupport::TempDir root;
    fs::create_directories(root / "ORVANTIS/lock");
    const fs::path top = root / "ORVANTIS";
    // Only the top folder changes owner; the lock folder inside still belongs to this process's
    // user, and the lock is expected to succeed.
    ASSERT_EQ(chown(top.c_str(), 65534, 65534), 0);
    chmod(top.c_str(), 0755);
    const int descriptor = AcquireTetherLock(root.Path().string());
    EXPECT_GE(descriptor, 0);
    EXPECT_EQ(Mode(top), 0755u);
    struct stat status {};
    stat(top.c_str(), &status);
    EXPECT_EQ(status.st_uid, 65534u);
    // The check on the descriptor above does not stop the test, so it may be -1 here.
    if (descriptor >= 0)
        close(descriptor);
}

} // namespace

} // namespace tetherlock_test
