/*
 * Tests a store that remembers one active image per folder, newest first, and keeps the list in a
 * property list on disk. The fixture gives each test real image files in three folders, because
 * the store looks at the disk when it is asked for an image. Tests fill a store through
 * SetActiveImage or through a crafted file and Load, then compare the list in memory with the
 * numbered keys that Save wrote. Stores on the stack are independent of each other, while the one
 * made by Create is shared by the process and is destroyed after each fixture test.
 */
#include <gtest/gtest.h>

#include "ActiveImageRecollection.h"

#include "DebugLog.h"
#include "PathUtility.h"
#include "PlistTestSupport.h"
#include "PreferenceController.h"

#include <cinttypes>
#include <cstdio>

namespace activeimage_test {

using namespace plisttest;
namespace fs = std::filesystem;

namespace {

fs::path StoreFile() {
    return fs::path(GetAppSupportPath()) / "ActiveImageRecollection.plist";
}

void WriteStore(const Entries& entries) {
    // The folder has to exist first: the stream in WriteXml does not create it, and a failed open
    // would go unnoticed.
    fs::create_directories(GetAppSupportPath());
    WritePlist(StoreFile(), entries);
}

// Keeps the order of the list, so a comparison checks the newest-first order as well as the
// content.
std::vector<std::string> Paths(const ActiveImageRecollection& store) {
    std::vector<std::string> paths;
    for (ActiveImageInfo* info : store.GetList())
        paths.push_back(info->GetFullPath());
    return paths;
}

class ActiveImage : public UserFolders {
protected:
    void SetUp() override {
        UserFolders::SetUp();
        for (const char* folder : {"A", "B", "C"}) {
            fs::create_directories(Temp() / folder);
            // The files must exist, as a record whose file is gone is dropped on lookup. Their
            // content does not matter.
            for (const char* name : {"x.ORW", "y.ORW", "z.JPG"})
                std::ofstream(Temp() / folder / name) << "image";
        }
    }
    void TearDown() override {
        // Also runs after tests that made no shared store or destroyed it themselves, so Destroy
        // has to accept that there is none. It comes before the environment is restored.
        ActiveImageRecollection::Destroy();
        UserFolders::TearDown();
    }

    std::string Folder(const char* name) const { return (Temp() / name).string(); }
    std::string File(const char* folder, const char* name) const { return (Temp() / folder / name).string(); }
};

TEST(ActiveImageInfoRecord, ConstructorsJoinAndCompare) {
    // The records are reference counted. Each new starts with a reference of ours, given back by
    // the Release calls further down. The paths need not exist, as nothing here looks at the disk.
    ActiveImageInfo* fromPath = new ActiveImageInfo(std::string("/shots/day/a.ORW"));
    EXPECT_EQ(fromPath->FolderPath(), "/shots/day");
    EXPECT_EQ(fromPath->FileName(), "a.ORW");
    EXPECT_EQ(fromPath->GetFullPath(), "/shots/day/a.ORW");

    ActiveImageInfo* fromParts = new ActiveImageInfo("/shots/day/", "a.ORW");
    EXPECT_EQ(fromParts->GetFullPath(), "/shots/day/a.ORW") << "no second slash";
    EXPECT_TRUE(*fromPath == *fromParts);

    ActiveImageInfo* copy = new ActiveImageInfo(*fromPath);
    EXPECT_TRUE(*copy == *fromPath);
    // Renaming the copy must leave the source alone; the check of list[0] at the end relies on
    // this too.
    copy->SetFileName("b.ORW");
    EXPECT_TRUE(*copy != *fromPath);
    // An empty folder and an empty name still get the joining slash.
    EXPECT_EQ(ActiveImageInfo().GetFullPath(), "/");

    ActiveImageInfoList list;
    list.Add(fromPath);
    list.Add(copy);
    {
        // Covers the list's copy constructor and its assignment. third holds fromParts first, so
        // the assignment has to drop that reference and take one on both records of second. Both
        // lists end with this block, and the counts must be balanced again.
        ActiveImageInfoList second(list);
        ActiveImageInfoList third;
        third.Add(fromParts);
        third = second;
        EXPECT_EQ(third.size(), 2u);
    }
    // The lists' references are gone; the records still live through ours.
    fromPath->Release();
    copy->Release();
    fromParts->Release();
    EXPECT_EQ(list[0]->FileName(), "a.ORW");
    EXPECT_EQ(list[1]->FileName(), "b.ORW");
}

TEST_F(ActiveImage, SingletonAndTraceLines) {
    const fs::path log = Temp() / "PLR.log";
    DebugLogOpen(log.c_str());
    ActiveImageRecollection* store = ActiveImageRecollection::Create(500);
    EXPECT_EQ(ActiveImageRecollection::GetInstance(), store);
    EXPECT_EQ(store->GetMaxNum(), 500);
    // A second store beside the shared one, built without a maximum, to get the other form of the
    // trace line.
    ActiveImageRecollection plain;
    // Closed before the file is read back, so that both lines are in it.
    DebugLogClose();
    ActiveImageRecollection::Destroy();
    EXPECT_EQ(ActiveImageRecollection::GetInstance(), nullptr);

    char expected[64];
    const std::string text = ReadText(log);
    // The trace line starts with the object's address as 16 upper-case hex digits: 0x7f12ab gives
    // "CS:00000000007F12ABh" and a tab. The store is destroyed by now, so its pointer serves as a
    // number and is not followed.
    snprintf(expected, sizeof expected, "CS:%016" PRIXPTR "h\t", reinterpret_cast<uintptr_t>(store));
    EXPECT_NE(text.find(std::string(expected) + "Active Image Recollection(500)"), std::string::npos) << text;
    snprintf(expected, sizeof expected, "CS:%016" PRIXPTR "h\t", reinterpret_cast<uintptr_t>(&plain));
    // The line end right after the name tells this line from the one with "(500)".
    EXPECT_NE(text.find(std::string(expected) + "Active Image Recollection\n"), std::string::npos) << text;
}

TEST_F(ActiveImage, RemembersPerFolderNewestFirst) {
    ActiveImageRecollection store(500);
    store.SetActiveImage(Folder("A"), "x.ORW");
    store.SetActiveImage(Folder("B"), "y.ORW");
    // The lookup itself counts as use. After the two sets the order is B, A; asking for A moves it
    // to the front, which the next check sees.
    EXPECT_EQ(store.GetActiveImage(Folder("A")), File("A", "x.ORW"));
    EXPECT_EQ(Paths(store), (std::vector<std::string>{File("A", "x.ORW"), File("B", "y.ORW")}));

    store.SetActiveImage(Folder("B"), "z.JPG");
    EXPECT_EQ(store.Count(), 2u) << "one record per folder";
    EXPECT_EQ(store.GetActiveImage(Folder("B")), File("B", "z.JPG"));
    // A folder without a record gives an empty string, and asking for it adds no record.
    EXPECT_EQ(store.GetActiveImage(Folder("C")), "");
    EXPECT_EQ(store.Count(), 2u);
}

TEST_F(ActiveImage, EmptyNameForgetsTheFolder) {
    ActiveImageRecollection store(500);
    store.SetActiveImage(Folder("A"), "x.ORW");
    store.SetActiveImage(Folder("B"), "y.ORW");
    // An empty name removes the folder's record, and no record is returned.
    EXPECT_EQ(store.SetActiveImage(Folder("A"), ""), nullptr);
    EXPECT_EQ(store.GetActiveImage(Folder("A")), "");
    EXPECT_EQ(Paths(store), std::vector<std::string>{File("B", "y.ORW")});
}

TEST_F(ActiveImage, EmptyFolderChangesNothing) {
    ActiveImageRecollection store(500);
    store.SetActiveImage(Folder("A"), "x.ORW");
    EXPECT_EQ(store.SetActiveImage("", "x.ORW"), nullptr);
    // An empty folder is refused before the empty name can mean "forget", so the record of A
    // stays.
    EXPECT_EQ(store.SetActiveImage("", ""), nullptr);
    EXPECT_EQ(Paths(store), std::vector<std::string>{File("A", "x.ORW")});
}

TEST_F(ActiveImage, DeletedFileIsForgottenAndLeavesTheNextSave) {
    ActiveImageRecollection store(500);
    store.SetActiveImage(Folder("A"), "x.ORW");
    store.SetActiveImage(Folder("B"), "y.ORW");
    fs::remove(File("A", "x.ORW"));
    // The lookup notices that the file is gone and drops the record, so the count falls to 1
    // without a separate clean-up.
    EXPECT_EQ(store.GetActiveImage(Folder("A")), "");
    EXPECT_EQ(store.Count(), 1u);
    store.Save();
    const Node file = ReadPlist(StoreFile());
    // The keys are numbered from 0 on each save. B had index 0 and A index 1 before, and now there
    // is no key "1".
    EXPECT_EQ(String(file.get(), "0"), File("B", "y.ORW"));
    EXPECT_FALSE(String(file.get(), "1"));
}

TEST_F(ActiveImage, MaximumKeepsTheNewestAndNeverTheCurrent) {
    ActiveImageRecollection two(2);
    two.SetActiveImage(Folder("A"), "x.ORW");
    two.SetActiveImage(Folder("B"), "x.ORW");
    // The third folder exceeds the maximum of 2, so the oldest record, A, is pushed out.
    two.SetActiveImage(Folder("C"), "x.ORW");
    EXPECT_EQ(Paths(two), (std::vector<std::string>{File("C", "x.ORW"), File("B", "x.ORW")}));

    // With a maximum of zero or less the record just set still stays, and setting B replaces A.
    // The current image is therefore remembered whatever the maximum is.
    for (int32_t maxNum : {0, -5}) {
        ActiveImageRecollection none(maxNum);
        none.SetActiveImage(Folder("A"), "x.ORW");
        none.SetActiveImage(Folder("B"), "y.ORW");
        EXPECT_EQ(Paths(none), std::vector<std::string>{File("B", "y.ORW")}) << maxNum;
        EXPECT_EQ(none.GetActiveImage(Folder("B")), File("B", "y.ORW"));
    }
}

TEST_F(ActiveImage, SaveAndLoadRoundTripWithoutRewritingUnchangedFiles) {
    {
        ActiveImageRecollection store(500);
        store.SetActiveImage(Folder("A"), "x.ORW");
        store.SetActiveImage(Folder("B"), "y.ORW");
        store.Save();
    }
    Node file = ReadPlist(StoreFile());
    EXPECT_EQ(Integer(file.get(), "MaxNum"), 500);
    // Index 0 is the newest record, so B, which was set last, comes first.
    EXPECT_EQ(String(file.get(), "0"), File("B", "y.ORW"));
    EXPECT_EQ(String(file.get(), "1"), File("A", "x.ORW"));

    ActiveImageRecollection loaded(500);
    loaded.Load();
    EXPECT_EQ(Paths(loaded), (std::vector<std::string>{File("B", "y.ORW"), File("A", "x.ORW")}));
    const auto written = fs::last_write_time(StoreFile());
    // Moved back by an hour, so that a rewrite shows even if the file system's clock is coarse.
    // The time is then read back because the file system may round what it stores.
    fs::last_write_time(StoreFile(), written - std::chrono::hours(1));
    const auto marked = fs::last_write_time(StoreFile());
    loaded.Save();
    EXPECT_EQ(fs::last_write_time(StoreFile()), marked) << "an unchanged store is not written";

    // A was at index 1. The new name makes it the newest record, so the two indices swap, and this
    // time the store has changed and is written.
    loaded.SetActiveImage(Folder("A"), "z.JPG");
    loaded.Save();
    file = ReadPlist(StoreFile());
    EXPECT_EQ(String(file.get(), "0"), File("A", "z.JPG"));
    EXPECT_EQ(String(file.get(), "1"), File("B", "y.ORW"));
}

// One crafted file with the maximum and the list expected after loading it. The expected paths are
// relative to the temporary folder and in list order.
struct LoadCase {
    const char* name;
    Entries file; // "@" in a value stands for the test's temporary folder
    int32_t maxNum;
    std::vector<std::string> paths;
};

class ActiveImageLoad : public ActiveImage, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(ActiveImageLoad, ReadsTheNumberedPaths) {
    // A copy, because the parameter is shared and constant, while the placeholders need the folder
    // of this run.
    Entries entries = GetParam().file;
    for (auto& [key, value] : entries) {
        // With /tmp/t as the folder, "@/A/x.ORW" becomes "/tmp/t/A/x.ORW". The table is built
        // before the folder exists, hence the placeholder.
        if (auto* text = std::get_if<std::string>(&value); text != nullptr && text->starts_with("@"))
            *text = Temp().string() + text->substr(1);
    }
    WriteStore(entries);
    ActiveImageRecollection store(500);
    // Set before the load to show that Load replaces the list: C/x.ORW may appear afterwards only
    // if the file names it.
    store.SetActiveImage(Folder("C"), "x.ORW");
    store.Load();
    EXPECT_EQ(store.GetMaxNum(), GetParam().maxNum);
    std::vector<std::string> expected;
    for (const std::string& path : GetParam().paths)
        expected.push_back(Temp().string() + path);
    EXPECT_EQ(Paths(store), expected);
}

// The typed literals pick the Value alternative. Paths are ordered by the number in the key, not
// by their place in the file. MaxNum 2 admits the keys 0 and 1, so "2" is skipped; 0 or a missing
// value falls back to 500, while -2 is kept and nothing loads. "00" and "-1" are not taken as
// indices, and an integer under "0" is no path. In the last case, trying each index up to MaxNum
// would take two billion steps for three paths.
const LoadCase kLoadCases[] = {
    {"Ordered",
     {{"MaxNum", int64_t{500}}, {"1", std::string("@/A/x.ORW")}, {"0", std::string("@/B/y.ORW")}},
     500,
     {"/B/y.ORW", "/A/x.ORW"}},
    {"MaxNum0Gives500", {{"MaxNum", int64_t{0}}, {"0", std::string("@/A/x.ORW")}}, 500, {"/A/x.ORW"}},
    {"MaxNumMissingGives500", {{"0", std::string("@/A/x.ORW")}}, 500, {"/A/x.ORW"}},
    {"NegativeMaxNumStopsTheLoad", {{"MaxNum", int64_t{-2}}, {"0", std::string("@/A/x.ORW")}}, -2, {}},
    {"KeysAtOrBeyondMaxNumIgnored",
     {{"MaxNum", int64_t{2}}, {"0", std::string("@/A/x.ORW")}, {"2", std::string("@/B/x.ORW")}},
     2,
     {"/A/x.ORW"}},
    {"OtherKeysAndTypesSkipped",
     {{"00", std::string("@/A/x.ORW")},
      {"-1", std::string("@/B/x.ORW")},
      {"0", int64_t{4}},
      {"1", std::string("@/C/z.JPG")}},
     500,
     {"/C/z.JPG"}},
    {"SameFolderTwiceKeepsTheLowerIndex",
     {{"0", std::string("@/A/x.ORW")}, {"1", std::string("@/A/y.ORW")}},
     500,
     {"/A/x.ORW"}},
    {"HugeMaxNumWithThreeEntries",
     {{"MaxNum", int64_t{2000000000}},
      {"0", std::string("@/A/x.ORW")},
      {"1", std::string("@/B/x.ORW")},
      {"1999999999", std::string("@/C/x.ORW")}},
     2000000000,
     {"/A/x.ORW", "/B/x.ORW", "/C/x.ORW"}},
};

// The case name becomes part of the test name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, ActiveImageLoad, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActiveImage, MissingFileIsCreatedAndSeededFromTheConfiguration) {
    const std::string active = File("B", "y.ORW");
    // The callback supplies the active file that the configuration would hold. Load uses it as the
    // first record when there is no store file.
    ActiveImageRecollection* store = ActiveImageRecollection::Create(500, [&] { return active; });
    store->Load();
    EXPECT_EQ(Paths(*store), std::vector<std::string>{active});
    Node file = ReadPlist(StoreFile());
    EXPECT_EQ(Keys(file.get()), std::vector<std::string>{"MaxNum"}) << "the seed is not written at load";
    EXPECT_EQ(store->GetActiveImage(Folder("B")), active);

    // The seeded record counts as a change, so this save writes it although no image was set.
    store->Save();
    file = ReadPlist(StoreFile());
    EXPECT_EQ(String(file.get(), "0"), active);

    // Removed so that the second store takes the same path with an empty answer: no record is
    // made, but the file is still created.
    fs::remove(StoreFile());
    ActiveImageRecollection unseeded(500, [] { return std::string(); });
    unseeded.Load();
    EXPECT_EQ(unseeded.Count(), 0u);
    EXPECT_TRUE(fs::exists(StoreFile()));
}

// Saving must not depend on an earlier Load that created the file.
TEST_F(ActiveImage, SaveWithoutAFileWritesTheStore) {
    ActiveImageRecollection store(500);
    store.SetActiveImage(Folder("A"), "x.ORW");
    store.Save();
    const Node file = ReadPlist(StoreFile());
    EXPECT_EQ(String(file.get(), "0"), File("A", "x.ORW"));
}

TEST_F(ActiveImage, SetConfigHandsTheActiveFileToTheStore) {
    // Created before setConfig, which is not given a store; the path has to reach this shared one.
    ActiveImageRecollection* store = ActiveImageRecollection::Create(500);
    PreferenceController preferences;
    PreferenceConfig source;
    source.ActiveFilePath = File("C", "z.JPG");
    source.CropStyle = 2;
    source.InformationDisplayMode = 3;
    preferences.setConfig(source);
    EXPECT_EQ(preferences.m_preferenceConfig->CropStyle, 2);
    EXPECT_EQ(preferences.m_preferenceConfig->InformationDisplayMode, 0) << "not among the copied fields";
    // The path moves to the store and is not kept in the preferences as well, so there is a single
    // place that remembers it.
    EXPECT_EQ(preferences.m_preferenceConfig->ActiveFilePath.Get(), "");
    EXPECT_EQ(store->GetActiveImage(Folder("C")), File("C", "z.JPG"));
}

} // namespace

} // namespace activeimage_test
