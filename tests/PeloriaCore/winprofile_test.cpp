/*
 * Checks how single values are read from and written to ini files, using real files in temporary
 * folders. The table tests write each row's bytes to disk, make the call, then compare the
 * returned text or the whole file byte for byte. The other tests cover a missing file, a buffer
 * that is too small, file permissions and writes that must fail. Counting folder entries after a
 * write shows whether a temporary file stayed behind.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TempDir.h"
#include "WinHandle.h"

namespace winprofile_test {

namespace fs = std::filesystem;

namespace {

// Binary mode keeps carriage returns and byte 255 as given, and truncation lets rows reuse one
// file name. The stream closes on return, so the bytes are in the file before the profile call
// opens it.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Does not descend into subfolders. Dot files count too, so a hidden temporary file would be
// noticed.
size_t EntryCount(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

struct ReadCase {
    const char* name;
    std::string contents;
    const char* section;
    const char* key;
    std::string expected;
};

// With exists false, before is ignored and the call has to create the file.
struct WriteCase {
    const char* name;
    bool exists;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

} // namespace

// Both read functions must agree on every row. The rows pin exact matching rules: "k=a=b" gives
// "b", the text after the last equals sign, and "key" also finds "keyLonger=1".
TEST(PlrProfileRead, ValuesAndDefaults) {
    // Longer than the 511 in the row's name, yet below the 4096-byte buffer, so nothing is cut.
    const std::string longValue(2000, 'v');
    const ReadCase cases[] = {
        {"plain", "[DEBUG]\nOVDBGPATH=/x/y\n", "DEBUG", "OVDBGPATH", "/x/y"},
        {"value with =", "[S]\nk=a=b\n", "S", "k", "b"},
        {"longer key matches", "[S]\nkeyLonger=1\n", "S", "key", "1"},
        {"first match wins", "[S]\nk=1\nk=2\n", "S", "k", "1"},
        {"last line without line feed", "[S]\nk=1", "S", "k", "default"},
        {"header with carriage return", "[S]\r\nk=1\r\n", "S", "k", "1"},
        {"header with trailing blank", "[S] \nk=1\n", "S", "k", "default"},
        {"no section", "[T]\nk=1\n", "S", "k", "default"},
        {"key in the next section", "[S]\na=1\n[T]\nk=1\n", "S", "k", "default"},
        {"case-sensitive key", "[S]\nK=1\n", "S", "k", "default"},
        {"byte 255 ends the file", "[S]\n\xff\nk=1\n", "S", "k", "default"},
        {"empty key", "[S]\n=1\n", "S", "", "default"},
        {"key without =", "[S]\nk\n", "S", "k", ""},
        {"line longer than 511", "[S]\n" + std::string(600, 'x') + "\nk=" + longValue + "\n", "S", "k",
         longValue},
    };
    testsupport::TempDir dir;
    for (const ReadCase& c : cases) {
        fs::path ini = dir / "case.ini";
        WriteText(ini, c.contents);
        std::optional<std::string> text = GetPrivateProfileText(c.section, c.key, "default", ini.c_str());
        // Must be an assertion, because the next line dereferences the optional.
        ASSERT_TRUE(text.has_value()) << c.name;
        EXPECT_EQ(*text, c.expected) << c.name;
        char buffer[4096];
        // The return value is the length without the terminator, 4 for "/x/y".
        EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "default", buffer, sizeof buffer, ini.c_str()),
                  c.expected.size())
            << c.name;
        EXPECT_EQ(std::string(buffer), c.expected) << c.name;
    }
}

// An 8-byte buffer holds 7 characters and the terminator, so "0123456789" becomes "0123456" and 7
// is returned. With no file, 0 is returned and even the default is not copied.
TEST(PlrProfileRead, MissingFileLeavesBufferAndCutValueIsTerminated) {
    testsupport::TempDir dir;
    char buffer[8] = "keep";
    EXPECT_EQ(GetPrivateProfileString("S", "k", "default", buffer, sizeof buffer, (dir / "none.ini").c_str()),
              0u);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_FALSE(GetPrivateProfileText("S", "k", "default", (dir / "none.ini").c_str()).has_value());

    WriteText(dir / "a.ini", "[S]\nk=0123456789\n");
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", buffer, sizeof buffer, (dir / "a.ini").c_str()), 7u);
    EXPECT_STREQ(buffer, "0123456");
    // The default is cut by the same rule. The buffer still holds "0123456" here, so the
    // comparison also proves it was overwritten.
    EXPECT_EQ(
        GetPrivateProfileString("S", "x", "defaultLong", buffer, sizeof buffer, (dir / "a.ini").c_str()), 7u);
    EXPECT_STREQ(buffer, "default");
}

// Each row compares the whole file, so a change to a neighbouring line fails too. In the carriage
// return row the replaced line ends in a bare line feed while the others keep theirs.
TEST(PlrProfileWrite, RewritesOnlyTheKeyLine) {
    const WriteCase cases[] = {
        {"new file", false, "", "S", "k", "v", "[S]\nk=v\n"},
        {"new section", true, "[A]\nx=1\n", "S", "k", "v", "[A]\nx=1\n\n[S]\nk=v\n"},
        {"new section after last line without line feed", true, "[A]\nx=1", "S", "k", "v",
         "[A]\nx=1\n\n[S]\nk=v\n"},
        {"new key before empty line", true, "[S]\na=1\n\n[T]\nb=2\n", "S", "k", "v",
         "[S]\na=1\nk=v\n\n[T]\nb=2\n"},
        {"new key before next section", true, "[S]\na=1\n[T]\nk=2\n", "S", "k", "v",
         "[S]\na=1\nk=v\n[T]\nk=2\n"},
        {"new key at end of file", true, "[S]\na=1\n", "S", "k", "v", "[S]\na=1\nk=v\n"},
        {"header at end without line feed", true, "[S]", "S", "k", "v", "[S]\nk=v\n"},
        {"replaced key", true, "[S]\nk=old\nz=1\n", "S", "k", "v", "[S]\nk=v\nz=1\n"},
        {"replaced key, last line without line feed kept", true, "[S]\nk=old\n[T]\nlast=1", "S", "k", "v",
         "[S]\nk=v\n[T]\nlast=1"},
        {"replaced last key without line feed", true, "[S]\nk=old", "S", "k", "v", "[S]\nk=v\n"},
        {"carriage returns and byte 255 kept", true, "[S]\r\nk=old\r\nj=\xff\xfe\r\n[T]\r\nx=1\r\n", "S", "k",
         "v", "[S]\r\nk=v\nj=\xff\xfe\r\n[T]\r\nx=1\r\n"},
        {"byte 255 before the section kept", true, "[A]\nx=\xff\n[S]\nk=1\n", "S", "k", "v",
         "[A]\nx=\xff\n[S]\nk=v\n"},
    };
    testsupport::TempDir dir;
    for (const WriteCase& c : cases) {
        fs::path ini = dir / "case.ini";
        // Gives every row a fresh start; removing a file that does not exist is no error.
        fs::remove(ini);
        if (c.exists)
            WriteText(ini, c.before);
        EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, ini.c_str())) << c.name;
        EXPECT_EQ(ReadText(ini), c.after) << c.name;
        EXPECT_EQ(EntryCount(dir.Path()), 1u) << c.name << ": a temporary file was left";
    }
}

TEST(PlrProfileWrite, KeepsPermissionsAndNeverTouchesTheCurrentFolder) {
    testsupport::TempDir work;
    testsupport::TempDir target;
    fs::path saved = fs::current_path();
    // The current folder belongs to the whole process. The checks before it is restored are
    // EXPECTs, so a failed write cannot skip the restore.
    fs::current_path(work.Path());
    fs::path ini = target / "set.ini";
    WriteText(ini, "[S]\nk=1\n");
    chmod(ini.c_str(), 0640);
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "2", ini.c_str()));
    EXPECT_TRUE(WritePrivateProfileString("N", "k", "3", (target / "new.ini").c_str()));
    fs::current_path(saved);
    EXPECT_EQ(EntryCount(work.Path()), 0u);
    EXPECT_EQ(ReadText(ini), "[S]\nk=2\n");
    struct stat st {};
    ASSERT_EQ(stat(ini.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(PlrProfileWrite, FailedWriteKeepsTheOldFile) {
    testsupport::TempDir dir;
    fs::path ini = dir / "set.ini";
    const std::string before = "[S]\nk=" + std::string(4000, 'o') + "\n";
    WriteText(ini, before);
    // Root bypasses permission bits, so these two writes would not fail for it.
    if (geteuid() != 0) {
        // Without write permission on the folder, no file can be created in it or renamed over the
        // old one.
        chmod(dir.Path().c_str(), 0500);
        EXPECT_FALSE(WritePrivateProfileString("S", "k", "new", ini.c_str()));
        chmod(dir.Path().c_str(), 0700);
        // The folder is writable again, so now the read-only file alone must cause the refusal.
        chmod(ini.c_str(), 0444);
        EXPECT_FALSE(WritePrivateProfileString("S", "k", "new", ini.c_str()));
        chmod(ini.c_str(), 0644);
    }
    // A file-size limit below the new contents makes the write itself fail, also for root.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Lowering just the soft limit allows raising it again without privileges. The new contents
    // would take 207 bytes: 6 before the value, 200 of value and a line feed.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked after the limit is restored, so the limit cannot hit the
    // test's own output.
    bool written = WritePrivateProfileString("S", "k", std::string(200, 'n').c_str(), ini.c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadText(ini), before);
    EXPECT_EQ(EntryCount(dir.Path()), 1u);
}

} // namespace winprofile_test
