/*
 * Exercises a bounded list of folders, newest first, and the plist file that stores it. Some tests
 * write a file with WriteHistory, load it into a PathHistory and compare the order through Paths;
 * others build the list with AddPath and read back what Save wrote. The file that HistoryFile
 * names is shared by the helpers and the class under test, so it has to be in place before Load is
 * called. The parameterised suite fixes which keys of the file count as entries and which maximum
 * applies.
 */
#include <gtest/gtest.h>

#include "PathHistory.h"

#include "PathUtility.h"
#include "PlistTestSupport.h"

namespace pathhistory_test {

using namespace plisttest;
namespace fs = std::filesystem;

namespace {

fs::path HistoryFile() {
    return fs::path(GetAppSupportPath()) / "PathHistory.plist";
}

// Keeps the list order, front first, so one comparison checks content, order and length together.
std::vector<std::string> Paths(const PathHistory& history) {
    std::vector<std::string> paths;
    for (const PathHistoryEntry& entry : history.GetList())
        paths.push_back(entry.FullPath);
    return paths;
}

// Builds one well-formed entry; cases that need a malformed one call Dict directly.
std::shared_ptr<Node> Entry(const std::string& fullPath, const std::string& viewString) {
    return Dict({{"FullPath", fullPath}, {"ViewString", viewString}});
}

// GetAppSupportPath only names the folder and does not create it, so the folder has to be made
// before the file can be written.
void WriteHistory(const Entries& entries) {
    fs::create_directories(GetAppSupportPath());
    WritePlist(HistoryFile(), entries);
}

class PathHist : public UserFolders {
protected:
    // The instance is static and would outlive its test, while SingletonIsReplacedAndDeleted
    // starts by expecting none. This also runs after tests that never created one, so
    // DeleteInstance has to accept that.
    void TearDown() override {
        PathHistory::DeleteInstance();
        UserFolders::TearDown();
    }
};

TEST_F(PathHist, SingletonIsReplacedAndDeleted) {
    EXPECT_EQ(PathHistory::GetInstance(), nullptr);
    PathHistory* first = PathHistory::CreateInstance(-1);
    EXPECT_EQ(PathHistory::GetInstance(), first);
    EXPECT_EQ(first->GetMaxNum(), -1);
    PathHistory* second = PathHistory::CreateInstance(4);
    EXPECT_EQ(PathHistory::GetInstance(), second);
    EXPECT_EQ(second->GetMaxNum(), 4);
    EXPECT_EQ(second->Count(), 0u);
    PathHistory::DeleteInstance();
    EXPECT_EQ(PathHistory::GetInstance(), nullptr);
    // The default maximum is 10, the same value Load settles on when neither the creator nor the
    // file gives a usable one.
    EXPECT_EQ(PathHistory().GetMaxNum(), 10);
}

TEST_F(PathHist, AddingMovesToTheFrontAndTrims) {
    PathHistory history(10);
    history.AddPath("/a", "A");
    history.AddPath("/b", "B");
    // /a is already listed, so it moves from the back to the front and takes the new view string;
    // the list still has two entries.
    history.AddPath("/a", "A again");
    EXPECT_EQ(Paths(history), (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(history.GetList().front().ViewString, "A again");
    // Paths are compared with their case, so /A becomes a third entry beside /a and /b.
    history.AddPath("/A", "case differs");
    EXPECT_EQ(history.Count(), 3u);

    PathHistory full(10);
    for (int i = 0; i < 11; ++i)
        full.AddPath("/f" + std::to_string(i), "");
    EXPECT_EQ(full.Count(), 10u);
    EXPECT_EQ(Paths(full).front(), "/f10");
    EXPECT_EQ(Paths(full).back(), "/f1") << "the oldest is dropped";
}

TEST_F(PathHist, MissingFileIsCreatedWithMaxNum10) {
    // A maximum of -1 leaves the choice to Load. With no file to read it becomes 10, and Load
    // writes a file at once that holds MaxNum and no entries.
    PathHistory history(-1);
    EXPECT_TRUE(history.Load());
    EXPECT_EQ(history.GetMaxNum(), 10);
    EXPECT_EQ(history.Count(), 0u);
    const Node file = ReadPlist(HistoryFile());
    ASSERT_TRUE(file);
    EXPECT_EQ(Keys(file.get()), std::vector<std::string>{"MaxNum"});
    EXPECT_EQ(Integer(file.get(), "MaxNum"), 10);
}

TEST_F(PathHist, DamagedFileIsKeptBesideAndReplacedByTheNextSave) {
    WriteHistory({{"MaxNum", int64_t{10}}, {"000", Entry("/shots", "Shots")}});
    const std::string whole = ReadText(HistoryFile());
    const std::string cut = whole.substr(0, whole.size() - 20);
    // An earlier kept file is never replaced.
    std::ofstream(HistoryFile().string() + ".damaged") << "kept before";
    std::ofstream(HistoryFile(), std::ios::trunc) << cut;

    PathHistory history(-1);
    // Load returns true for an unreadable file as well, so its result does not tell a caller that
    // the old entries were lost from the list.
    EXPECT_TRUE(history.Load());
    EXPECT_EQ(history.Count(), 0u);
    EXPECT_EQ(ReadText(HistoryFile().string() + ".damaged"), "kept before");
    // The name ending in .damaged is taken, so the cut bytes go unchanged under the next one,
    // .damaged-2.
    EXPECT_EQ(ReadText(HistoryFile().string() + ".damaged-2"), cut);
    history.AddPath("/new", "New");
    history.Save();
    EXPECT_EQ(String(Item(ReadPlist(HistoryFile()).get(), "000"), "FullPath"), "/new");
    EXPECT_EQ(ReadText(HistoryFile().string() + ".damaged-2"), cut);
}

// A file with a MaxNum and no entries also loads as an empty list, so emptiness alone must not
// count as damage.
TEST_F(PathHist, WholeFileIsNotKeptBeside) {
    WriteHistory({{"MaxNum", int64_t{10}}});
    PathHistory history(-1);
    history.Load();
    EXPECT_FALSE(fs::exists(HistoryFile().string() + ".damaged"));
}

struct LoadCase {
    const char* name;
    Entries file;
    // With -1 the MaxNum of the file decides; the case created with 5 keeps 5 although its file
    // says 1.
    int32_t createdWith;
    int32_t maxNum;
    std::vector<std::string> paths;
};

class PathHistLoad : public UserFolders, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(PathHistLoad, LoadsTheNumberedEntriesBelowTheMaximum) {
    WriteHistory(GetParam().file);
    PathHistory history(GetParam().createdWith);
    history.Load();
    EXPECT_EQ(history.GetMaxNum(), GetParam().maxNum);
    EXPECT_EQ(Paths(history), GetParam().paths);
}

// A key counts when it is a number padded to three digits and lies below the maximum: with MaxNum
// 3, 000 to 002 load and 003 to 005 do not. Entries come out in numeric order, whatever their
// order in the file. The case with a maximum of 2000000000 needs Load to go by the keys present,
// because trying each number up to it would be very slow.
const LoadCase kLoadCases[] = {
    {"MaxNum3Keys000To005",
     {{"MaxNum", int64_t{3}},
      {"005", Entry("/5", "5")},
      {"004", Entry("/4", "4")},
      {"003", Entry("/3", "3")},
      {"002", Entry("/2", "2")},
      {"001", Entry("/1", "1")},
      {"000", Entry("/0", "0")}},
     -1,
     3,
     {"/0", "/1", "/2"}},
    {"MaxNum0", {{"MaxNum", int64_t{0}}, {"000", Entry("/0", "0")}}, -1, 0, {}},
    {"NegativeMaxNum", {{"MaxNum", int64_t{-4}}, {"000", Entry("/0", "0")}}, -1, -4, {}},
    {"MaxNumMissing", {{"000", Entry("/0", "0")}}, -1, 10, {"/0"}},
    {"MaxNumOfAnotherType", {{"MaxNum", std::string("3")}, {"000", Entry("/0", "0")}}, -1, 10, {"/0"}},
    {"CreatorMaximumWins",
     {{"MaxNum", int64_t{1}}, {"000", Entry("/0", "0")}, {"001", Entry("/1", "1")}},
     5,
     5,
     {"/0", "/1"}},
    {"GapsSkipped",
     {{"000", Entry("/0", "")}, {"002", Entry("/2", "")}, {"007", Entry("/7", "")}},
     -1,
     10,
     {"/0", "/2", "/7"}},
    {"OtherKeyFormsIgnored",
     {{"0", Entry("/short", "")},
      {"0001", Entry("/long", "")},
      {"+01", Entry("/sign", "")},
      {"001", Entry("/1", "")}},
     -1,
     10,
     {"/1"}},
    {"BadEntriesSkipped",
     {{"000", std::string("/not-a-dict")},
      {"001", Dict({{"ViewString", std::string("no path")}})},
      {"002", Dict({{"FullPath", int64_t{3}}})},
      {"003", Entry("/3", "3")}},
     -1,
     10,
     {"/3"}},
    {"DuplicateFoldersKeepTheFirst",
     {{"000", Entry("/a", "")}, {"001", Entry("/b", "")}, {"002", Entry("/a", "")}},
     -1,
     10,
     {"/a", "/b"}},
    {"HugeMaxNumWithThreeEntries",
     {{"MaxNum", int64_t{2000000000}},
      {"000", Entry("/0", "")},
      {"001", Entry("/1", "")},
      {"1999999999", Entry("/last", "")}},
     -1,
     2000000000,
     {"/0", "/1", "/last"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PathHistLoad, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PathHist, EntryWithoutViewStringShowsItsPath) {
    // The path stands in both when the view string is absent, as in 000, and when it has another
    // type, as in 001.
    WriteHistory({{"000", Dict({{"FullPath", std::string("/x")}})},
                  {"001", Dict({{"FullPath", std::string("/y")}, {"ViewString", int64_t{1}}})}});
    PathHistory history(-1);
    history.Load();
    const auto list = history.GetList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].ViewString, "/x");
    EXPECT_EQ(list[1].ViewString, "/y");
}

TEST_F(PathHist, LoadMergesIntoTheList) {
    WriteHistory({{"MaxNum", int64_t{10}}, {"000", Entry("/a", "A")}, {"001", Entry("/b", "B")}});
    PathHistory history(10);
    history.AddPath("/b", "old");
    history.AddPath("/c", "C");
    history.Load();
    // Before Load the list is /c, /b. The entries of the file go in front, /b appears once at its
    // place in the file, and /c, known only in memory, ends up last.
    EXPECT_EQ(Paths(history), (std::vector<std::string>{"/a", "/b", "/c"}));
}

TEST_F(PathHist, ZeroOrNegativeMaximumKeepsNothing) {
    // A maximum of -3 acts like 0 and does not mean unlimited: the added path is gone as soon as
    // AddPath returns.
    for (int32_t maxNum : {0, -3}) {
        PathHistory history(maxNum);
        history.AddPath("/a", "A");
        EXPECT_EQ(history.Count(), 0u) << maxNum;
    }
}

TEST_F(PathHist, SaveWritesNumberedEntriesAndLoadsBack) {
    fs::create_directories(GetAppSupportPath());
    PathHistory history(10);
    history.AddPath("/old", "Old");
    history.AddPath("/new", "New > folder");
    EXPECT_TRUE(history.Save());
    const Node file = ReadPlist(HistoryFile());
    EXPECT_EQ(Integer(file.get(), "MaxNum"), 10);
    // Numbering follows the list from its front, so 000 is the path added last. Load relies on
    // this to restore the order.
    const plist_t first = Item(file.get(), "000");
    EXPECT_EQ(String(first, "FullPath"), "/new");
    EXPECT_EQ(String(first, "ViewString"), "New > folder");
    EXPECT_EQ(String(Item(file.get(), "001"), "FullPath"), "/old");

    PathHistory again(-1);
    again.Load();
    EXPECT_EQ(Paths(again), (std::vector<std::string>{"/new", "/old"}));

    history.Clear();
    // Saving must drop the old numbered keys too; if 000 and 001 stayed in the file, the cleared
    // entries would return with the next Load.
    history.Save();
    EXPECT_EQ(Keys(ReadPlist(HistoryFile()).get()), std::vector<std::string>{"MaxNum"});
}

} // namespace

} // namespace pathhistory_test
