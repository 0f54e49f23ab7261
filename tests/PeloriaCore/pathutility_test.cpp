/*
 * Checks the version text and the application, support and desktop paths, changing the working
 * directory and the environment to show what each path depends on.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "PathUtility.h"
#include "TempDir.h"

namespace pathutility_test {

TEST(PlrPathUtility, VersionText) {
    EXPECT_EQ(PathUtility::formatAppVerString("N", "1.2", "3"), "N Ver1.2.3");
    std::string text = GetAppVerString();
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("Peloria Ver", 0), 0u) << text;
}

TEST(PlrPathUtility, ApplicationFolderIsTheExecutables) {
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    testsupport::TempDir elsewhere;
    std::filesystem::path saved = std::filesystem::current_path();
    // Running from an unrelated folder shows that the path does not follow the working directory,
    // which is put back for later tests.
    std::filesystem::current_path(elsewhere.Path());
    EXPECT_EQ(GetAppFolderPath(), exe.parent_path().string());
    std::filesystem::current_path(saved);
}

TEST(PlrPathUtility, SupportAndDesktopFollowTheEnvironment) {
    // The first look-up of the desktop in this process; the platform caches it afterwards.
    testsupport::TempDir home;
    setenv("HOME", home.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    EXPECT_EQ(GetAppSupportPath(), (home / "data").string() + "/org.peloria/PELORIA");
    EXPECT_FALSE(std::filesystem::exists(home / "data"));
    EXPECT_EQ(GetDesktopPath(), (home / "Desktop").string());
    EXPECT_EQ(PathUtility::getDesktopPath(), GetDesktopPath());
}

} // namespace pathutility_test
