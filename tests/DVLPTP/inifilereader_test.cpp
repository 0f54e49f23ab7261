// The property-list settings reader over XML and binary files written with libplist: look-ups by
// section and key, values of every kind, buffers that are too small, writes that keep the rest of the
// file, and writes that fail and leave the old file as it was.
#include <gtest/gtest.h>

#include <plist/plist.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include "IniFileReader.h"
#include "Mutator.h"
#include "TempDir.h"

namespace inifilereader_test {

using namespace dvlptp;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// The settings used throughout: two sections with values of every kind.
plist_t Settings() {
    // Each plist_dict_set_item hands its item over to the dictionary, so the caller owns only the
    // root, and freeing that frees the whole tree.
    plist_t root = plist_new_dict();
    plist_t network = plist_new_dict();
    plist_dict_set_item(network, "Port", plist_new_string("42"));
    plist_dict_set_item(network, "Retries", plist_new_uint(42));
    // libplist takes an unsigned number here, so -1 is stored as the largest 64-bit value; the
    // tests expect it back as -1.
    plist_dict_set_item(network, "Offset", plist_new_uint(static_cast<uint64_t>(-1)));
    plist_dict_set_item(network, "Scale", plist_new_real(3.9));
    plist_dict_set_item(network, "Drift", plist_new_real(-2.5));
    plist_dict_set_item(network, "Half", plist_new_real(1.5));
    plist_dict_set_item(network, "Enabled", plist_new_bool(1));
    plist_dict_set_item(network, "Signed", plist_new_string(" -17 apples"));
    plist_dict_set_item(network, "Word", plist_new_string("abc"));
    plist_dict_set_item(network, "Huge", plist_new_string("99999999999"));
    plist_dict_set_item(network, "Name", plist_new_string("studio"));
    plist_dict_set_item(network, "List", plist_new_array());
    plist_dict_set_item(network, "Nested", plist_new_dict());
    plist_dict_set_item(network, "Stamp", plist_new_date(100, 0));
    plist_dict_set_item(network, "Blob", plist_new_data("xy", 2));
    plist_dict_set_item(root, "Network", network);
    plist_t other = plist_new_dict();
    plist_dict_set_item(other, "Keep", plist_new_string("me"));
    plist_dict_set_item(root, "Other", other);
    // A string stands where a section would be, so that look-ups and writes meet a name that
    // exists but is no dictionary.
    plist_dict_set_item(root, "Flat", plist_new_string("not a section"));
    return root;
}

enum class Format { Xml, Binary };

// Takes over root and frees it, so callers must not use the tree afterwards. The path comes back
// as a string because the functions under test want a C string.
std::string WritePlist(const std::filesystem::path& path, plist_t root, Format format) {
    char* bytes = nullptr;
    uint32_t length = 0;
    if (format == Format::Xml) {
        plist_to_xml(root, &bytes, &length);
    } else {
        plist_to_bin(root, &bytes, &length);
    }
    WriteFile(path, std::vector<uint8_t>(bytes, bytes + length));
    // libplist allocates the output, and the bytes have been copied into a vector by now.
    free(bytes);
    plist_free(root);
    return path.string();
}

std::string String(const std::string& path, const char* section, const char* key, size_t size = 64,
                   const char* defaultValue = "dflt") {
    // The buffer is one byte longer than the size passed on. That last byte is a guard, and a
    // write past the stated size would change it.
    std::vector<char> buffer(size + 1, '#');
    GetPrivateProfileString(section, key, buffer.data(), size, defaultValue, path.c_str());
    EXPECT_EQ(buffer[size], '#'); // nothing past the size given
    // With a size of 0 nothing is written, not even a terminator, so only the first byte is
    // returned: an untouched '#' proves it.
    return size == 0 ? std::string(buffer.data(), 1) : std::string(buffer.data());
}

// Parses the file with libplist itself, so that written files are judged independently of the
// reader under test. The caller frees the result, which stays null if the file can't be parsed.
plist_t Read(const std::string& path) {
    const auto bytes = ReadFile(path);
    plist_t root = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                      &root);
    return root;
}

std::string StringIn(plist_t root, const char* section, const char* key) {
    plist_t node = plist_dict_get_item(plist_dict_get_item(root, section), key);
    char* text = nullptr;
    if (node != nullptr) {
        plist_get_string_val(node, &text);
    }
    // The marker keeps a missing key apart from an empty string.
    std::string value = text != nullptr ? text : "<none>";
    free(text);
    return value;
}

class DvlIniFileReader : public testing::TestWithParam<Format> {
protected:
    // The folder is declared before the path because members are initialised in that order and the
    // path is made inside it. Each test gets a fresh file, so a write in one can't affect another.
    TempDir dir;
    std::string path = WritePlist(dir / "DVLPTP.plist", Settings(), GetParam());
};

} // namespace

TEST(DvlIniFilePath, IsTheExecutableFoldersParent) {
    char buffer[64];
    // Two parts are taken off, the program's name and its folder: /opt/host/bin/app leads to
    // /opt/host.
    ASSERT_TRUE(GetPlistFilePathFor("/opt/host/bin/app", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "/opt/host/DVLPTP.plist");
    // Here the parent is the root, and the result must have one slash, not two.
    ASSERT_TRUE(GetPlistFilePathFor("/bin/app", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "/DVLPTP.plist");

    // The path has 22 characters, so 23 bytes are just enough with the terminator. One byte less
    // must fail as a whole, not give a shortened path that names another file.
    const size_t fits = std::strlen("/opt/host/DVLPTP.plist") + 1;
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_TRUE(GetPlistFilePathFor("/opt/host/bin/app", buffer, fits));
    EXPECT_EQ(buffer[fits], '#');
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_FALSE(GetPlistFilePathFor("/opt/host/bin/app", buffer, fits - 1));
    EXPECT_EQ(buffer[0], '#'); // nothing written when the path does not fit
    EXPECT_FALSE(GetPlistFilePathFor(nullptr, buffer, sizeof buffer));

    char own[4096];
    ASSERT_TRUE(GetPlistFilePath(own, sizeof own));
    // The expected path is worked out from the running test program, through a link that Linux
    // provides.
    const auto executable = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(std::string(own), executable.parent_path().parent_path().string() + "/DVLPTP.plist");
}

TEST_P(DvlIniFileReader, IntegersOfEveryKind) {
    struct Case {
        const char* section;
        const char* key;
        bool found;
        int value;
    };
    // Real numbers lose their fraction towards zero, so 3.9 gives 3 and -2.5 gives -2. Text is
    // read up to the first character that doesn't fit: " -17 apples" gives -17, and "abc" gives 0
    // but still counts as found. A number too large stops at INT_MAX. Lists, dictionaries, dates
    // and data give the default, as do missing names; names are compared with their case.
    const Case cases[] = {
        {"Network", "Port", true, 42},      {"Network", "Retries", true, 42},
        {"Network", "Offset", true, -1},    {"Network", "Scale", true, 3},
        {"Network", "Drift", true, -2},     {"Network", "Enabled", true, 1},
        {"Network", "Signed", true, -17},   {"Network", "Word", true, 0},
        {"Network", "Huge", true, INT_MAX}, {"Network", "List", false, -5},
        {"Network", "Nested", false, -5},   {"Network", "Stamp", false, -5},
        {"Network", "Blob", false, -5},     {"Network", "Missing", false, -5},
        {"network", "Port", false, -5},     {"Network", "port", false, -5},
        {"Absent", "Port", false, -5},      {"Flat", "Port", false, -5},
    };
    for (const Case& c : cases) {
        // 123 is neither the default nor an expected value, so an output left unset would show.
        int value = 123;
        EXPECT_EQ(GetPrivateProfileInt(c.section, c.key, &value, -5, path.c_str()), c.found) << c.key;
        EXPECT_EQ(value, c.value) << c.section << "/" << c.key;
    }
}

// Numbers are turned into text, but a boolean gives the default here although the integer look-up
// reads it as 1. The size includes the terminator, so 4 keeps "stu" of "studio".
TEST_P(DvlIniFileReader, StringsCutToTheBufferAndTerminated) {
    EXPECT_EQ(String(path, "Network", "Name"), "studio");
    EXPECT_EQ(String(path, "Network", "Port"), "42");
    EXPECT_EQ(String(path, "Network", "Retries"), "42");
    EXPECT_EQ(String(path, "Network", "Offset"), "-1");
    EXPECT_EQ(String(path, "Network", "Half"), "1.5");
    EXPECT_EQ(String(path, "Network", "Enabled"), "dflt");
    EXPECT_EQ(String(path, "Network", "List"), "dflt");
    EXPECT_EQ(String(path, "Absent", "Name"), "dflt");
    EXPECT_EQ(String(path, "Network", "Absent"), "dflt");
    EXPECT_EQ(String(path, "Network", "Name", 4), "stu");
    // The default is cut by the same rule as a stored value.
    EXPECT_EQ(String(path, "Absent", "Name", 3), "df");
    EXPECT_EQ(String(path, "Network", "Name", 1), "");
    EXPECT_EQ(String(path, "Network", "Name", 0), "#");
    // Without a default the buffer still gets an empty string, so the caller can use it after a
    // failed look-up.
    EXPECT_EQ(String(path, "Absent", "Name", 8, nullptr), "");
}

TEST_P(DvlIniFileReader, WriteKeepsEveryOtherSectionAndKey) {
    char value[] = "51552";
    ASSERT_TRUE(WritePrivateProfileString("Network", "Port", value, path.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("Network", "Host", "camera", path.c_str()));
    EXPECT_EQ(String(path, "Network", "Port"), "51552");

    // A write saves the file as XML whatever it was before, so this must hold for the binary
    // variant too.
    const auto bytes = ReadFile(path);
    ASSERT_GT(bytes.size(), 5u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "<?xml");
    plist_t root = Read(path);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(StringIn(root, "Network", "Port"), "51552");
    EXPECT_EQ(StringIn(root, "Network", "Host"), "camera");
    EXPECT_EQ(StringIn(root, "Network", "Name"), "studio");
    EXPECT_EQ(StringIn(root, "Other", "Keep"), "me");
    uint64_t retries = 0;
    // Retries must still be a number, not its text form: values that were not written keep their
    // kind.
    plist_get_uint_val(plist_dict_get_item(plist_dict_get_item(root, "Network"), "Retries"), &retries);
    EXPECT_EQ(retries, 42u);
    // Settings puts 15 keys into this section. Host is added and Port replaced, which makes 16.
    EXPECT_EQ(plist_dict_get_size(plist_dict_get_item(root, "Network")), 16u);
    EXPECT_EQ(plist_dict_get_size(root), 3u);
    plist_free(root);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1); // no temporary left
}

TEST_P(DvlIniFileReader, WriteToAMissingSectionOrFileChangesNothing) {
    const auto before = ReadFile(path);
    // A write adds keys only to a section that exists as a dictionary; it neither creates a
    // section nor replaces the string under Flat. The files are compared byte for byte, so even
    // rewriting the same content in another form would fail.
    EXPECT_FALSE(WritePrivateProfileString("Absent", "Port", "1", path.c_str()));
    EXPECT_FALSE(WritePrivateProfileString("Flat", "Port", "1", path.c_str()));
    EXPECT_EQ(ReadFile(path), before);
    const std::string missing = (dir / "none.plist").string();
    // A missing file is not created either.
    EXPECT_FALSE(WritePrivateProfileString("Network", "Port", "1", missing.c_str()));
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_P(DvlIniFileReader, FailedWritesLeaveTheOldFile) {
    const auto before = ReadFile(path);
    // A file without write permission is refused, even for a process that could override it.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    EXPECT_FALSE(WritePrivateProfileString("Network", "Port", "1", path.c_str()));
    // Write permission has to come back, or the second half would fail for this reason and not
    // because of the size limit.
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(ReadFile(path), before);

    // The temporary file cannot be written whole: the file-size limit stops it.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // A write beyond the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write returns an error that the code can handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, since an ordinary process can't raise its hard limit again.
    // 64 bytes are far fewer than the settings need.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, so that limit and handler are restored first and a
    // failure message isn't itself cut off by the limit.
    const bool written = WritePrivateProfileString("Network", "Port", "1", path.c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFile(path), before);
    // The single entry is the old file: the unfinished temporary one has been removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    EXPECT_EQ(String(path, "Network", "Port"), "42");
}

// Each DvlIniFileReader test runs once per format, and the function below gives the runs readable
// names instead of numbers.
INSTANTIATE_TEST_SUITE_P(Formats, DvlIniFileReader, testing::Values(Format::Xml, Format::Binary),
                         [](const testing::TestParamInfo<Format>& info) {
                             return info.param == Format::Xml ? std::string("Xml") : std::string("Binary");
                         });

TEST(DvlIniFileHostile, UnreadableFilesGiveTheDefaults) {
    TempDir dir;
    // A well-formed property list whose root is an array, so parsing works but there are no
    // sections to look in.
    plist_t array = plist_new_array();
    plist_array_append_item(array, plist_new_string("x"));
    const std::string notDict = WritePlist(dir / "array.plist", array, Format::Xml);
    const std::string empty = (dir / "empty.plist").string();
    WriteFile(empty, {});
    const std::string text = (dir / "text.plist").string();
    WriteFile(text, {'[', 'N', ']', '\n'});
    const std::string folder = dir.Path().string();
    // The folder can be opened but not read as a file, and the last path doesn't exist. All five
    // must act alike: the default for reads, a refusal for writes.
    for (const std::string& path : {notDict, empty, text, folder, (dir / "missing").string()}) {
        int value = 0;
        EXPECT_FALSE(GetPrivateProfileInt("Network", "Port", &value, 7, path.c_str())) << path;
        EXPECT_EQ(value, 7);
        EXPECT_EQ(String(path, "Network", "Port"), "dflt");
        EXPECT_FALSE(WritePrivateProfileString("Network", "Port", "1", path.c_str()));
    }
    int value = 0;
    EXPECT_FALSE(GetPrivateProfileInt("Network", "Port", &value, 7, nullptr));
    // With no section, key or output pointer the call must return false without writing through
    // the null pointer.
    EXPECT_FALSE(GetPrivateProfileInt(nullptr, nullptr, nullptr, 7, notDict.c_str()));
}

TEST(DvlIniFileHostile, DamagedFilesAreReadWithoutHarm) {
    TempDir dir;
    for (Format format : {Format::Xml, Format::Binary}) {
        const std::string original = WritePlist(dir / "source.plist", Settings(), format);
        const auto bytes = ReadFile(original);
        std::vector<testsupport::Mutant> variants =
            testsupport::Mutants(bytes, {}, format == Format::Xml ? 7 : 1);
        for (auto& m : testsupport::RandomFlips(bytes, 200, 4, 29)) {
            variants.push_back(std::move(m));
        }
        const std::string path = (dir / "damaged.plist").string();
        for (const auto& v : variants) {
            WriteFile(path, v.bytes);
            int value = 0;
            // The result is ignored because a damaged file may still hold a valid value or give
            // the default. What counts is that the call returns.
            GetPrivateProfileInt("Network", "Port", &value, 7, path.c_str());
            char buffer[8];
            GetPrivateProfileString("Network", "Name", buffer, sizeof buffer, "d", path.c_str());
            // Whether the name, a damaged form of it or the default was found, the text has to end
            // inside the eight bytes.
            EXPECT_LT(std::strlen(buffer), sizeof buffer);
        }
    }
}

} // namespace inifilereader_test
