/*
 * Checks the small text, number and path helpers and the move to the Trash, largely through tables
 * of inputs and expected results. The cases concentrate on edges: cut copies, missing fields,
 * paths without a slash or a point, null text. Where it matters which bytes a call writes, the
 * buffer is filled with '#' first, so untouched bytes differ from written zeros. The tests share
 * no objects, but the last one changes the process environment.
 */
#include "CToolString.h"
#include "RCNVClass.h"
#include "RCNVTestSupport.h"
#include "UtilForMac.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace tools_test {

using namespace rcnvtest;

TEST(GetField, FieldsBetweenSeparators) {
    // A length of 0 is ambiguous: the empty field 1 of "a,,c" and the missing field 3 of "a,b,c"
    // both return it. Only the destination tells them apart, an empty string for the first and no
    // write for the second.
    struct Case {
        const char* text;
        uint32_t number;
        uint32_t length;
        const char* field; // null: the destination stays untouched
    };
    const Case cases[] = {
        {"a,b,c", 0, 1, "a"}, {"a,b,c", 1, 1, "b"}, {"a,b,c", 2, 1, "c"},      {"a,b,c", 3, 0, nullptr},
        {"a,,c", 1, 0, ""},   {"abc", 0, 3, "abc"}, {"abc", 1, 0, nullptr},    {"", 0, 0, ""},
        {",lead", 0, 0, ""},  {"trail,", 1, 0, ""}, {"trail,", 2, 0, nullptr}, {"one,two", 1, 3, "two"},
    };
    CToolString tool;
    for (const Case& c : cases) {
        char destination[16];
        memset(destination, '#', sizeof destination);
        EXPECT_EQ(tool.GetField(c.text, ',', c.number, destination), c.length) << c.text << " #" << c.number;
        if (c.field != nullptr)
            EXPECT_STREQ(destination, c.field) << c.text << " #" << c.number;
        else
            EXPECT_EQ(destination[0], '#') << c.text << " #" << c.number;
    }
}

TEST(CToolString, CopiesAreCutAtTheCapacityAndTerminated) {
    CToolString tool;
    // Four bytes hold three characters and the terminator, so "abcdef" is cut to "abc", and after
    // "ab" there is room for just the "x" of "xyz".
    char small[4];
    tool.StrCopy(small, sizeof small, "abcdef");
    EXPECT_STREQ(small, "abc");
    tool.StrCopy(small, sizeof small, "ab");
    tool.AppendStr(small, sizeof small, "xyz");
    EXPECT_STREQ(small, "abx");
    tool.StrWithFormat(small, sizeof small, "%d", 123456);
    EXPECT_STREQ(small, "123");

    char padded[6];
    memset(padded, '#', sizeof padded);
    // With a length argument the copy writes exactly that many bytes: "ab" with 4 gives two
    // letters and two zeros, and the last two '#' stay. A source of at least that length leaves no
    // room for a terminator, so the caller must add one.
    tool.StrCopy(padded, sizeof padded, "ab", 4);
    EXPECT_EQ(std::string(padded, 6), std::string("ab\0\0##", 6)) << "zero-padded up to the length";
    tool.StrCopy(padded, sizeof padded, "abcdefgh", 3);
    EXPECT_EQ(std::string(padded, 3), "abc") << "not terminated when the source is as long";
}

TEST(CToolString, NumbersAndComparisons) {
    CToolString tool;
    // Twelve bytes suffice for 32-bit numbers: the longest, -2147483648, has 11 characters and a
    // terminator.
    char text[12];
    tool.IntToStr(-5, text);
    EXPECT_STREQ(text, "-5");
    tool.UIntToStr(4294967295u, text);
    EXPECT_STREQ(text, "4294967295");
    EXPECT_EQ(tool.StrToInt("42abc"), 42);
    EXPECT_EQ(tool.StrToInt("-17"), -17);
    // Text without leading digits gives 0, so a caller cannot tell it from a real "0".
    EXPECT_EQ(tool.StrToInt("x1"), 0);
    EXPECT_EQ(tool.StrToUInt("4294967295"), 4294967295ul);
    EXPECT_EQ(tool.StrToUInt("none"), 0ul);
    EXPECT_LT(tool.StrCmp("a", "b"), 0);
    EXPECT_EQ(tool.StrCmp("same", "same"), 0);
    EXPECT_EQ(tool.StrLen("four"), 4u);
    const char* haystack = "find the needle";
    EXPECT_EQ(tool.StrFind(haystack, "needle"), haystack + 9);
    EXPECT_EQ(tool.StrFind(haystack, "pin"), nullptr);
}

TEST(CToolString, UnicodeToCharZeroFillsAndConverts) {
    CToolString tool;
    char destination[8];
    memset(destination, '#', sizeof destination);
    // The last argument, not the buffer size, sets how many bytes are filled: three letters and
    // three zeros out of 6, with the seventh byte untouched. The return value counts converted
    // characters only.
    EXPECT_EQ(tool.UnicodeToChar(nullptr, destination, sizeof destination, L"abc", 6), 3);
    EXPECT_EQ(std::string(destination, 7), std::string("abc\0\0\0#", 7));
    memset(destination, '#', sizeof destination);
    EXPECT_EQ(tool.UnicodeToChar(nullptr, destination, sizeof destination, L"abcdef", 4), 4);
    EXPECT_EQ(std::string(destination, 5), "abcd#") << "full: not terminated";
}

TEST(Tstring, HoldsACopyAndTreatsNullAsEmpty) {
    std::string source = "path/to/file";
    tstring text(source.c_str());
    // Changing the source afterwards would show through if the object had kept only the pointer.
    source[0] = 'X';
    EXPECT_STREQ(text.c_str(), "path/to/file");
    EXPECT_STREQ(tstring(nullptr).c_str(), "");
}

TEST(SplitFilePath, AtTheLastSlash) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    const Case cases[] = {
        {"/home/u/pic.orw", "/home/u", "pic.orw"},
        {"/pic.orw", "", "pic.orw"},
        {"pic.orw", "pic.orw", "pic.orw"},
        {"/home/u/", "/home/u", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // Starting from "old" proves that both outputs are overwritten, even with an empty result.
        // Without a slash both receive the whole path, so folder equal to name does not mean that
        // a folder exists.
        std::string folder = "old", name = "old";
        RCNVClass::SplitFilePath(c.path, folder, name);
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
}

TEST(GetFileExtension, FromTheLastPointOfTheWholePathLowerCased) {
    EXPECT_EQ(RCNVClass::GetFileExtension("/x/Y.JPG"), ".jpg");
    // The search does not stop at a slash, so a point in a folder name counts when the file name
    // has none.
    EXPECT_EQ(RCNVClass::GetFileExtension("/a.b/c"), ".b/c");
    EXPECT_EQ(RCNVClass::GetFileExtension("/p/archive.tar.ORW"), ".orw");
    EXPECT_EQ(RCNVClass::GetFileExtension("/p/name."), ".");
    EXPECT_EQ(RCNVClass::GetFileExtension("/p/\xC3\x89T\xC3\x89.HEIC"), ".heic");
    // A path without any point throws instead of returning an empty string; callers that may meet
    // one have to catch it.
    EXPECT_THROW(RCNVClass::GetFileExtension("/no/point/here"), std::out_of_range);
    EXPECT_THROW(RCNVClass::GetFileExtension(""), std::out_of_range);
}

TEST(CoreTextOperations, CopyAppendCompare) {
    char text[8];
    RCNVClass::StrCopy(text, sizeof text, "abc");
    RCNVClass::AppendStr(text, sizeof text, "defghij");
    EXPECT_STREQ(text, "abcdefg");
    RCNVClass::WStrCopy(text, sizeof text, "xy");
    EXPECT_STREQ(text, "xy");
    EXPECT_EQ(RCNVClass::StrCmp("xy", text), 0);
}

TEST(UtilForMac, ResourcesFolderAndTrash) {
    TempDir dir;
    {
        ResourcesOverride resources(dir.path / "res");
        EXPECT_EQ(UtilForMac::GetURL(), (dir.path / "res").string());
    }
    // GIO reads XDG_DATA_HOME once, so this is the only test in this process that uses the Trash.
    fs::path dataHome = dir.path / "data";
    fs::create_directories(dataHome);
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    // The file and the data folder lie under the same temporary folder, hence normally on one file
    // system, where GIO uses the Trash under XDG_DATA_HOME and not one belonging to another
    // volume.
    fs::path victim = dir.path / "image.orw";
    WriteText(victim, "raw");
    EXPECT_TRUE(UtilForMac::MoveTrash(victim.c_str()));
    EXPECT_FALSE(fs::exists(victim));
    EXPECT_TRUE(fs::exists(dataHome / "Trash" / "files" / "image.orw"));
    EXPECT_TRUE(fs::exists(dataHome / "Trash" / "info" / "image.orw.trashinfo"));
    EXPECT_FALSE(UtilForMac::MoveTrash(victim.c_str())) << "already moved";
}

} // namespace tools_test
