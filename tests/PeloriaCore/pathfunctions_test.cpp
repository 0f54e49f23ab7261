#include <gtest/gtest.h>

#include <fstream>

#include "PathFunctions.h"
#include "Platform/Platform.h"
#include "TempDir.h"

namespace pathfunctions_test {

namespace {

struct JoinCase {
    const char* folder;
    const char* name;
    const char* joined;
};

} // namespace

TEST(PlrPathFunctions, JoinPath) {
    const JoinCase cases[] = {
        {"/a/", "b", "/a/b"},
        {"/a", "b", "/a/b"},
        {"", "b", "/b"},
        {"/", "b", "/b"},
    };
    for (const JoinCase& c : cases) {
        EXPECT_EQ(JoinPath(std::string(c.folder), std::string(c.name)), c.joined) << c.folder;
        EXPECT_EQ(JoinPath(c.folder, c.name), c.joined) << c.folder;
    }
}

TEST(PlrPathFunctions, ParentFileNameAndExtension) {
    struct Case {
        const char* path;
        const char* parent;
        const char* name;
    };
    const Case cases[] = {
        {"/a/b/c.orw", "/a/b", "c.orw"},
        {"/a/b/", "/a/b", ""},
        {"/a", "", "a"},
        {"bare.jpg", "", "bare.jpg"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetParentPath(std::string(c.path)), c.parent) << c.path;
        EXPECT_EQ(GetParentPath(c.path), c.parent) << c.path;
        EXPECT_EQ(GetFileName(std::string(c.path)), c.name) << c.path;
        EXPECT_EQ(GetFileName(c.path), c.name) << c.path;
    }

    struct SplitCase {
        const char* name;
        const char* stem;
        const char* extension;
    };
    const SplitCase splits[] = {
        {"a.b.JPG", "a.b", "JPG"},
        {"noext", "noext", ""},
        {"trail.", "trail", ""},
        {".hidden", "", "hidden"},
    };
    for (const SplitCase& c : splits) {
        std::string stem = "x", extension = "y";
        SplitExtension(c.name, stem, extension);
        EXPECT_EQ(stem, c.stem) << c.name;
        EXPECT_EQ(extension, c.extension) << c.name;
    }
}

TEST(PlrPathFunctions, FileExistence) {
    testsupport::TempDir dir;
    EXPECT_FALSE(IsFileExist((dir / "none").string()));
    std::ofstream(dir / "file") << "x";
    EXPECT_TRUE(IsFileExist((dir / "file").string()));
    EXPECT_TRUE(IsFileExist(dir.Path().string()));
}

TEST(PlrPathFunctions, DebugFolderFromIniOrDefault) {
    struct Case {
        const char* name;
        bool iniExists;
        std::string ini;
        std::string expected;
    };
    const std::string longFolder = "/" + std::string(400, 'l');
    const Case cases[] = {
        {"no ini", false, "", "/home/u/Desktop/"},
        {"ini without key", true, "[DEBUG]\nOTHER=1\n", "/home/u/Desktop/"},
        {"plain", true, "[DEBUG]\nOVDBGPATH=/logs\n", "/logs/"},
        {"trailing slash", true, "[DEBUG]\nOVDBGPATH=/logs/\n", "/logs/"},
        {"quoted", true, "[DEBUG]\nOVDBGPATH=\"/my logs\"\n", "/my logs/"},
        {"opening quote only", true, "[DEBUG]\nOVDBGPATH=\"/my logs\n", "/my logs/"},
        {"empty value", true, "[DEBUG]\nOVDBGPATH=\n", "/home/u/Desktop/"},
        {"longer than 259 characters", true, "[DEBUG]\nOVDBGPATH=" + longFolder + "\n", longFolder + "/"},
    };
    for (const Case& c : cases) {
        testsupport::TempDir app;
        if (c.iniExists)
            std::ofstream(app / "PLR_SETTING.INI") << c.ini;
        EXPECT_EQ(GetDebugFolderPath(app.Path().string(), "/home/u/Desktop"), c.expected) << c.name;
    }
}

TEST(PlrPathFunctions, StandardizePath) {
    const std::string home = Platform::HomeFolder();
    const std::pair<std::string, std::string> cases[] = {
        {"/a/b/", "/a/b"},
        {"/a//b/./c", "/a/b/c"},
        {"/a/b/../c", "/a/c"},
        {"/../a", "/a"},
        {"/", "/"},
        {"//", "/"},
        {"a/../..", ".."},
        {"~", home},
        {"~/Pictures", home + "/Pictures"},
        {"~x/y", "~x/y"},
        {"", ""},
    };
    for (const auto& [path, standard] : cases)
        EXPECT_EQ(StandardizePath(path), standard) << path;
}

TEST(PlrPathFunctions, IsSameOrAncestorPathComparesWholeComponents) {
    EXPECT_TRUE(IsSameOrAncestorPath("/a/b", "/a/b"));
    EXPECT_TRUE(IsSameOrAncestorPath("/a/b", "/a/b/c"));
    EXPECT_TRUE(IsSameOrAncestorPath("/", "/a"));
    EXPECT_FALSE(IsSameOrAncestorPath("/a/b", "/a/bc"));
    EXPECT_FALSE(IsSameOrAncestorPath("/media/CARD", "/media/CARD2/DCIM"));
    EXPECT_FALSE(IsSameOrAncestorPath("", "/a"));
}

} // namespace pathfunctions_test
