#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "PathFunctions.h"
#include "Platform/Platform.h"
#include "TempDir.h"
#include "Unwritable.h"

namespace pathfunctions_test {

namespace {

struct JoinCase {
    const char* folder;
    const char* name;
    const char* joined;
};

} // namespace

TEST(PlrPathFunctions, JoinPath) {
    // Exactly one slash joins the parts. An empty folder counts as the root, so "" and "b" give
    // "/b".
    const JoinCase cases[] = {
        {"/a/", "b", "/a/b"},
        {"/a", "b", "/a/b"},
        {"", "b", "/b"},
        {"/", "b", "/b"},
    };
    for (const JoinCase& c : cases) {
        // Called with std::string and with C strings, which must agree.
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
    // The cut is at the last slash and nothing is trimmed first, so "/a/b/" has an empty name and
    // the parent "/a/b". For "/a" the parent is empty rather than "/", and JoinPath turns that
    // back into "/a".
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
    // The last dot divides the name and belongs to neither part: "a.b.JPG" gives "a.b" and "JPG",
    // with its case kept. A leading dot counts too, so ".hidden" has an empty stem.
    const SplitCase splits[] = {
        {"a.b.JPG", "a.b", "JPG"},
        {"noext", "noext", ""},
        {"trail.", "trail", ""},
        {".hidden", "", "hidden"},
    };
    for (const SplitCase& c : splits) {
        // Filled beforehand, so that an expected empty result proves the function overwrote the
        // old value.
        std::string stem = "x", extension = "y";
        SplitExtension(c.name, stem, extension);
        EXPECT_EQ(stem, c.stem) << c.name;
        EXPECT_EQ(extension, c.extension) << c.name;
    }
}

TEST(PlrPathFunctions, FileExistence) {
    testsupport::TempDir dir;
    EXPECT_FALSE(IsFileExist((dir / "none").string()));
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // next check.
    std::ofstream(dir / "file") << "x";
    EXPECT_TRUE(IsFileExist((dir / "file").string()));
    // A folder counts as existing too, so a true result does not prove a regular file.
    EXPECT_TRUE(IsFileExist(dir.Path().string()));
}

TEST(PlrPathFunctions, DebugFolderFromIniOrDefault) {
    struct Case {
        const char* name;
        bool iniExists;
        std::string ini;
        std::string expected;
    };
    // 401 characters with the slash, to show that a long value is returned whole and not cut at
    // 259.
    const std::string longFolder = "/" + std::string(400, 'l');
    // A missing file, a missing key and an empty value all fall back to the default folder. Quotes
    // are dropped even when the closing one is absent, and the result ends in a single slash
    // whether or not the value had one.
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
        // A new folder for each case, so no settings file is left over from the case before.
        testsupport::TempDir app;
        if (c.iniExists)
            std::ofstream(app / "PLR_SETTING.INI") << c.ini;
        EXPECT_EQ(GetDebugFolderPath(app.Path().string(), "/home/u/Desktop"), c.expected) << c.name;
    }
}

TEST(PlrPathFunctions, StandardizePath) {
    const std::string home = Platform::HomeFolder();
    // Above the root ".." is dropped, but a relative path keeps it: in "a/../.." the first cancels
    // "a" and the second remains. A tilde stands for the home folder only as a whole first
    // component, so "~x/y" is unchanged.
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
    // A plain prefix comparison would accept this, since "/a/bc" begins with "/a/b". The match has
    // to end at a slash or at the end of the path.
    EXPECT_FALSE(IsSameOrAncestorPath("/a/b", "/a/bc"));
    EXPECT_FALSE(IsSameOrAncestorPath("/media/CARD", "/media/CARD2/DCIM"));
    EXPECT_FALSE(IsSameOrAncestorPath("", "/a"));
}

namespace {

// Reports 2^40 bytes free whatever the path, so lack of space cannot be the reason found.
std::optional<uint64_t> PlentyFree(const std::string&) {
    return uint64_t{1} << 40;
}
// Zero here is a measured value, unlike an empty optional, so it counts as a full disk.
std::optional<uint64_t> NoneFree(const std::string&) {
    return uint64_t{0};
}

} // namespace

// Each reason a write is refused is found from the path alone, after the failure; a place that takes
// the write gives no reason, and a reason the writer saw itself is taken first.
TEST(PlrPathFunctions, AWriteRefusalIsFoundFromThePathThatCouldNotBeWritten) {
    testsupport::TempDir dir;
    const std::filesystem::path shut = dir.Path() / "shut";
    std::filesystem::create_directory(shut);
    std::ofstream(dir.Path() / "kept.VQ2") << "settings";
    std::filesystem::create_directory(dir.Path() / "folder.VQ2");
    // The target takes writes, so the link itself must be what is recognized. The dangling link
    // below has no target, and a check that follows links would take its place for empty.
    std::filesystem::create_symlink(dir.Path() / "kept.VQ2", dir.Path() / "link.VQ2");
    std::filesystem::create_symlink(dir.Path() / "nowhere", dir.Path() / "dangling.VQ2");
    std::ofstream(dir.Path() / "locked.VQ2") << "settings";
    // 304 characters, beyond the 255 that common file systems allow for one name.
    const std::string longName = std::string(300, 'a') + ".jpg";

    struct Case {
        const char* what;
        std::filesystem::path path;
        // The error the writer saw, or 0 when it saw none and the path alone must tell.
        int writeErrno;
        FreeBytesProbe free;
        WriteRefusal expected;
    };
    // An error such as ENOSPC or EACCES decides the result even where the path would take the
    // write. EIO names no reason, so the path is examined, and here that gives Unknown.
    const Case cases[] = {
        {"a new file in a folder that takes it", dir.Path() / "new.VQ2", 0, PlentyFree,
         WriteRefusal::Unknown},
        {"a file that takes the write", dir.Path() / "kept.VQ2", 0, PlentyFree, WriteRefusal::Unknown},
        {"a new file in a folder that refuses writes", shut / "new.VQ2", 0, PlentyFree,
         WriteRefusal::NoPermission},
        {"a file that refuses writes", dir.Path() / "locked.VQ2", 0, PlentyFree, WriteRefusal::NoPermission},
        {"a folder in the file's place", dir.Path() / "folder.VQ2", 0, PlentyFree, WriteRefusal::NotAFile},
        {"a link in the file's place", dir.Path() / "link.VQ2", 0, PlentyFree, WriteRefusal::Link},
        {"a dangling link in the file's place", dir.Path() / "dangling.VQ2", 0, PlentyFree,
         WriteRefusal::Link},
        {"a name longer than the folder takes", dir.Path() / longName, 0, PlentyFree,
         WriteRefusal::NameTooLong},
        {"a full disk", dir.Path() / "new.VQ2", 0, NoneFree, WriteRefusal::NoSpace},
        {"free space that cannot be asked", dir.Path() / "new.VQ2", 0, nullptr, WriteRefusal::Unknown},
        {"the writer's own no space", dir.Path() / "new.VQ2", ENOSPC, PlentyFree, WriteRefusal::NoSpace},
        {"the writer's own no permission", dir.Path() / "new.VQ2", EACCES, PlentyFree,
         WriteRefusal::NoPermission},
        {"the writer's own name too long", dir.Path() / "new.VQ2", ENAMETOOLONG, PlentyFree,
         WriteRefusal::NameTooLong},
        {"the writer's own read-only disk", dir.Path() / "new.VQ2", EROFS, PlentyFree,
         WriteRefusal::ReadOnly},
        {"a folder removed", dir.Path() / "gone" / "new.VQ2", 0, PlentyFree, WriteRefusal::FolderGone},
        {"a writer's error that tells nothing", dir.Path() / "new.VQ2", EIO, PlentyFree,
         WriteRefusal::Unknown},
    };
    // Made only after locked.VQ2 has been written, and declared after dir so that they are
    // destroyed before it.
    testsupport::Unwritable shutFolder(shut);
    testsupport::Unwritable lockedFile(dir.Path() / "locked.VQ2");
    // Permissions do not stop a privileged user. If writes still worked here, the two refusal
    // cases would fail for a reason unrelated to FindWriteRefusal, so the test stops first.
    ASSERT_FALSE(shutFolder.Writable());
    ASSERT_FALSE(lockedFile.Writable());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FindWriteRefusal(c.path.string(), c.writeErrno, c.free), c.expected);
    }
    // Many cases share this path. A file left by one would turn the later new-file cases into
    // cases of an existing file.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "new.VQ2")) << "the probe left a file";
    EXPECT_TRUE(std::filesystem::is_empty(shut));
    // The free space of the real disk is asked when no probe is given.
    EXPECT_EQ(FindWriteRefusal((shut / "new.VQ2").string()), WriteRefusal::NoPermission);
}

} // namespace pathfunctions_test
