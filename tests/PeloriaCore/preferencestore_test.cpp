/*
 * Checks how PreferenceController keeps its config and layout records in two property-list files
 * under the application support folder. A typical test puts a file or raw bytes in place, runs a
 * load or save, then looks at the store's fields and at the file, often through a second store.
 * Case tables cover the per-key rules for defaults, ranges and wrong types; later tests cover
 * damaged files, the running mark, the save notification, failed writes and concurrent readers.
 * The running mark hangs on one object for the whole process, so a test that checks it must also
 * clear it.
 */
#include <gtest/gtest.h>

#include "PreferenceController.h"

#include "PathUtility.h"
#include "PlistTestSupport.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <set>
#include <thread>

namespace preferencestore_test {

using namespace plisttest;
namespace fs = std::filesystem;

namespace {

// The nineteen keys that a config file holds after a first load. ApplicationRunning is left out
// because it comes from the save or the crash check, and blinkInterval and previewTimerInterval
// are fields without a key. A new persisted config field needs its key here, or the key-set
// comparisons fail.
const char* const kConfigKeys[] = {
    "DevelopmentMode",
    "HistogramViewMode",
    "OverExposedWarning",
    "UnderExposedWarning",
    "FolderPath",
    "CameraConnectionMonitoringInterval",
    "CameraConnectedMonitoringInterval",
    "FolderMonitoringInterval",
    "MonitoringIntervalShowStatus",
    "PreviewDisplayMode",
    "CopyImageFolderPath",
    "InformationDisplayMode",
    "ProfileCopyToCurrent",
    "ProfileCopyToCustom",
    "SelectedCustomSetting",
    "CropStyle",
    "CropRatioWidth",
    "CropRatioHeight",
    "ActiveFilePath",
};

// The path is built anew on each call, so it follows whatever support folder is in force for the
// running test. A static constant would be fixed before the fixture is set up.
fs::path ConfigFile() {
    return fs::path(GetAppSupportPath()) / "configsettings.plist";
}

fs::path LayoutFile() {
    return fs::path(GetAppSupportPath()) / "layoutsettings.plist";
}

// Creates the folder first, so a test that starts from this helper never exercises the case of a
// missing folder.
void WriteConfig(const Entries& entries) {
    fs::create_directories(GetAppSupportPath());
    WritePlist(ConfigFile(), entries);
}

void WriteLayout(const Entries& entries) {
    fs::create_directories(GetAppSupportPath());
    WritePlist(LayoutFile(), entries);
}

// A set makes the comparison independent of the order in which the keys come from the file. It
// also folds duplicates, so tests that care about the number of keys compare Keys().size()
// instead.
std::set<std::string> Sorted(const std::vector<std::string>& keys) {
    return {keys.begin(), keys.end()};
}

std::set<std::string> ConfigKeySet() {
    return {std::begin(kConfigKeys), std::end(kConfigKeys)};
}

// Gives the plain tests their own suite name on top of the shared fixture. The record test below
// uses the name PrefStoreRecords because GoogleTest does not allow TEST and TEST_F in one suite.
class PrefStore : public UserFolders {};

// Works on the bare records without a store or a file, so these are the constructor's values. They
// differ in places from what a load puts in for a missing key: ActiveFilePath is empty here but
// "~/Pictures" after loading a file without it, and SplitThumbnailHeight is 0 here but -1 there.
TEST(PrefStoreRecords, ConstructionDefaultsAndCopies) {
    PreferenceConfig config;
    EXPECT_EQ(config.DevelopmentMode, 0);
    EXPECT_EQ(config.OverExposedWarning, 250);
    EXPECT_EQ(config.UnderExposedWarning, 5);
    EXPECT_EQ(config.FolderPath.Get(), "~/Pictures");
    EXPECT_EQ(config.CopyImageFolderPath.Get(), "~/Pictures");
    EXPECT_EQ(config.CameraConnectionMonitoringInterval, 1000);
    EXPECT_EQ(config.CameraConnectedMonitoringInterval, 3000);
    EXPECT_EQ(config.FolderMonitoringInterval, 3000);
    EXPECT_EQ(config.PreviewDisplayMode, 1);
    EXPECT_EQ(config.blinkInterval, 1000);
    EXPECT_EQ(config.previewTimerInterval, 500);
    EXPECT_TRUE(config.ProfileCopyToCurrent);
    EXPECT_TRUE(config.ProfileCopyToCustom);
    EXPECT_EQ(config.SelectedCustomSetting, 1);
    EXPECT_EQ(config.CropRatioWidth, 1);
    EXPECT_EQ(config.CropRatioHeight, 1);
    EXPECT_EQ(config.ActiveFilePath.Get(), "");

    config.FolderPath = "/photos";
    config.ActiveFilePath = "/photos/a.ORW";
    config.blinkInterval = 7;
    config.ProfileCopyToCustom = false;
    // The largest unsigned 32-bit value, which a signed 32-bit field could not hold; it shows that
    // neither the assignment nor the copy narrows it.
    config.InformationDisplayMode = 4294967295;
    PreferenceConfig copy(config);
    EXPECT_EQ(copy.FolderPath.Get(), "/photos");
    EXPECT_EQ(copy.ActiveFilePath.Get(), "/photos/a.ORW");
    EXPECT_EQ(copy.blinkInterval, 7);
    EXPECT_FALSE(copy.ProfileCopyToCustom);
    EXPECT_EQ(copy.InformationDisplayMode, 4294967295);
    config.FolderPath = "/elsewhere";
    EXPECT_EQ(copy.FolderPath.Get(), "/photos") << "a copy owns its texts";

    PreferenceLayout layout;
    EXPECT_EQ(layout.WindowSizeWidth, 1012);
    EXPECT_EQ(layout.WindowSizeHeight, 741);
    EXPECT_EQ(layout.UserFrameWindowWidth, 1012);
    EXPECT_EQ(layout.UserFrameWindowHeight, 741);
    EXPECT_EQ(layout.SplitThumbnailHeight, 0);
    EXPECT_EQ(layout.SortCondition, 1);
    EXPECT_EQ(layout.FilteringCondition, 0x408003u);
    EXPECT_EQ(layout.OpenStateThumbnailPain, 1);
}

// The order of the two loads matters. loadLayout runs while the folder is still missing and writes
// nothing, then loadConfig creates the folder together with its file. Swapped, loadLayout would
// find the folder and write a layout file, as the next test shows.
TEST_F(PrefStore, FirstStartWithoutFolderOrFiles) {
    ASSERT_FALSE(fs::exists(GetAppSupportPath()));
    PreferenceController store;
    EXPECT_FALSE(fs::exists(ConfigFile())) << "construction touches no file";
    EXPECT_EQ(store.loadLayout(), 0);
    EXPECT_EQ(store.loadConfig(), 0);

    EXPECT_FALSE(fs::exists(LayoutFile()));
    const Node config = ReadPlist(ConfigFile());
    ASSERT_TRUE(config);
    EXPECT_EQ(Sorted(Keys(config.get())), ConfigKeySet());
    // The file keeps the short form with the tilde, while the record in memory holds the expanded
    // path, as the end of this test checks. Only a later save puts the expanded path into the
    // file.
    EXPECT_EQ(String(config.get(), "FolderPath"), "~/Pictures");
    EXPECT_EQ(String(config.get(), "CopyImageFolderPath"), "~/Pictures");
    EXPECT_EQ(String(config.get(), "ActiveFilePath"), "");
    EXPECT_EQ(Integer(config.get(), "CameraConnectionMonitoringInterval"), 1000);
    EXPECT_EQ(Integer(config.get(), "PreviewDisplayMode"), 1);
    EXPECT_EQ(Boolean(config.get(), "ProfileCopyToCurrent"), true);

    const PreferenceLayout& layout = *store.m_preferenceLayout;
    EXPECT_EQ(layout.WindowSizeWidth, 1012);
    EXPECT_EQ(layout.WindowSizeHeight, 741);
    // Without a folder the layout takes the values for missing keys, not the constructor's. The
    // height becomes -1, the mark that adjustSplitThumbnailHeight waits for, and the right width
    // is derived: 1012 - 0 - 18 = 994.
    EXPECT_EQ(layout.SplitThumbnailHeight, -1);
    EXPECT_EQ(layout.SplitRightPainWidth, 994);

    const std::string pictures = (Home() / "Pictures").string();
    EXPECT_EQ(store.m_preferenceConfig->FolderPath.Get(), pictures);
    EXPECT_EQ(store.m_preferenceConfig->CopyImageFolderPath.Get(), pictures);
    EXPECT_EQ(store.m_preferenceConfig->ActiveFilePath.Get(), "");
}

// With the folder present but no file, the load writes the constructor's record and leaves it as
// it is in memory. That is why height and right width stay 0 here, whereas the test before gets -1
// and 994.
TEST_F(PrefStore, MissingLayoutFileIsWrittenWhenTheFolderExists) {
    fs::create_directories(GetAppSupportPath());
    PreferenceController store;
    store.loadLayout();
    const Node layout = ReadPlist(LayoutFile());
    ASSERT_TRUE(layout);
    EXPECT_EQ(Keys(layout.get()).size(), 28u);
    // The word goes out with bit 0x400000 still set. saveLayout removes that bit, so the same
    // condition would be stored as 0x8003 by a save.
    EXPECT_EQ(Integer(layout.get(), "FilteringCondition"), 0x408003) << "written unchanged at load";
    EXPECT_EQ(Boolean(layout.get(), "WindowMaximized"), false);
    EXPECT_EQ(store.m_preferenceLayout->SplitThumbnailHeight, 0);
    EXPECT_EQ(store.m_preferenceLayout->SplitRightPainWidth, 0);
}

// One row of the config table: the entries to put in the file, how to pick the field, and the text
// expected from it. Reading as text lets one table cover numbers, booleans and paths.
struct ConfigCase {
    const char* name;
    Entries file;
    std::function<std::string(const PreferenceConfig&)> read;
    std::string expected;
};

// Booleans pass through here too and come out as "0" or "1", which is what the rows for
// ProfileCopyToCurrent and ProfileCopyToCustom expect.
std::string Num(int64_t value) {
    return std::to_string(value);
}

// The fixture base already supplies the test class, so the parameter comes in through
// WithParamInterface rather than TestWithParam, which would bring a second one.
class PrefStoreConfigLoad : public UserFolders, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(PrefStoreConfigLoad, ReadsWithTheRulesOfEachKey) {
    WriteConfig(GetParam().file);
    PreferenceController store;
    store.loadConfig();
    std::string expected = GetParam().expected;
    // The home folder is known only while the test runs, so the static table writes HOME for it.
    // For example "HOME/shots" loses its first four characters and becomes the home path followed
    // by "/shots". An expected text that really began with HOME could not be used in the table.
    if (expected.starts_with("HOME"))
        expected = Home().string() + expected.substr(4);
    EXPECT_EQ(GetParam().read(*store.m_preferenceConfig), expected);
}

// The rows sit on both sides of each limit. A connection interval of 999 gives 1000 and 1001
// stays; the other two intervals give 3000 when below it; a custom setting outside 1 to 7 gives 1.
// Numbers are stored as 64 bits and narrowed to the field, so 0x100000001 reads as 1 and -1 reads
// as 4294967295 for InformationDisplayMode. A leading tilde is expanded for the two folder paths
// but not for ActiveFilePath, and a tilde inside a path is left alone.
const ConfigCase kConfigCases[] = {
    {"ConnectionInterval999",
     {{"CameraConnectionMonitoringInterval", int64_t{999}}},
     [](auto& c) { return Num(c.CameraConnectionMonitoringInterval); },
     "1000"},
    {"ConnectionInterval1000",
     {{"CameraConnectionMonitoringInterval", int64_t{1000}}},
     [](auto& c) { return Num(c.CameraConnectionMonitoringInterval); },
     "1000"},
    {"ConnectionInterval1001",
     {{"CameraConnectionMonitoringInterval", int64_t{1001}}},
     [](auto& c) { return Num(c.CameraConnectionMonitoringInterval); },
     "1001"},
    {"ConnectedInterval2999",
     {{"CameraConnectedMonitoringInterval", int64_t{2999}}},
     [](auto& c) { return Num(c.CameraConnectedMonitoringInterval); },
     "3000"},
    {"FolderInterval0",
     {{"FolderMonitoringInterval", int64_t{0}}},
     [](auto& c) { return Num(c.FolderMonitoringInterval); },
     "3000"},
    {"FolderInterval5000",
     {{"FolderMonitoringInterval", int64_t{5000}}},
     [](auto& c) { return Num(c.FolderMonitoringInterval); },
     "5000"},
    {"CustomSetting0",
     {{"SelectedCustomSetting", int64_t{0}}},
     [](auto& c) { return Num(c.SelectedCustomSetting); },
     "1"},
    {"CustomSetting8",
     {{"SelectedCustomSetting", int64_t{8}}},
     [](auto& c) { return Num(c.SelectedCustomSetting); },
     "1"},
    {"CustomSetting7",
     {{"SelectedCustomSetting", int64_t{7}}},
     [](auto& c) { return Num(c.SelectedCustomSetting); },
     "7"},
    {"InformationDisplayModeMinus1",
     {{"InformationDisplayMode", int64_t{-1}}},
     [](auto& c) { return Num(c.InformationDisplayMode); },
     "4294967295"},
    {"DevelopmentModeKeepsLow32Bits",
     {{"DevelopmentMode", int64_t{0x100000001}}},
     [](auto& c) { return Num(c.DevelopmentMode); },
     "1"},
    {"WarningLevel",
     {{"OverExposedWarning", int64_t{-7}}},
     [](auto& c) { return Num(c.OverExposedWarning); },
     "-7"},
    {"ActiveFilePathMissing", {}, [](auto& c) { return c.ActiveFilePath.Get(); }, "~/Pictures"},
    {"ActiveFilePathNotExpanded",
     {{"ActiveFilePath", std::string("~/a/b.ORW")}},
     [](auto& c) { return c.ActiveFilePath.Get(); },
     "~/a/b.ORW"},
    {"FolderPathExpanded",
     {{"FolderPath", std::string("~/shots")}},
     [](auto& c) { return c.FolderPath.Get(); },
     "HOME/shots"},
    {"FolderPathTildeAlone",
     {{"FolderPath", std::string("~")}},
     [](auto& c) { return c.FolderPath.Get(); },
     "HOME"},
    {"FolderPathTildeInside",
     {{"FolderPath", std::string("/a/~/b")}},
     [](auto& c) { return c.FolderPath.Get(); },
     "/a/~/b"},
    {"CopyFolderExpanded",
     {{"CopyImageFolderPath", std::string("~/out")}},
     [](auto& c) { return c.CopyImageFolderPath.Get(); },
     "HOME/out"},
    {"ProfileCopyFalse",
     {{"ProfileCopyToCurrent", false}},
     [](auto& c) { return Num(c.ProfileCopyToCurrent); },
     "0"},
    // A value of another property-list type counts as missing.
    {"IntervalAsString",
     {{"FolderMonitoringInterval", std::string("5000")}},
     [](auto& c) { return Num(c.FolderMonitoringInterval); },
     "3000"},
    {"WarningAsReal",
     {{"OverExposedWarning", 12.5}},
     [](auto& c) { return Num(c.OverExposedWarning); },
     "250"},
    {"BooleanAsInteger",
     {{"ProfileCopyToCustom", int64_t{0}}},
     [](auto& c) { return Num(c.ProfileCopyToCustom); },
     "1"},
    {"FolderPathAsInteger",
     {{"FolderPath", int64_t{5}}},
     [](auto& c) { return c.FolderPath.Get(); },
     "HOME/Pictures"},
    {"ActiveFilePathAsBoolean",
     {{"ActiveFilePath", true}},
     [](auto& c) { return c.ActiveFilePath.Get(); },
     "~/Pictures"},
};

// The row name becomes part of the test name. GoogleTest wants such names unique and made of
// letters, digits and underscores, so a new row must not use spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Cases, PrefStoreConfigLoad, ::testing::ValuesIn(kConfigCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The counterpart for the layout. Every field read here fits in int64_t, including the filter word
// and the booleans, so no text form is needed.
struct LayoutCase {
    const char* name;
    Entries file;
    std::function<int64_t(const PreferenceLayout&)> read;
    int64_t expected;
};

class PrefStoreLayoutLoad : public UserFolders, public ::testing::WithParamInterface<LayoutCase> {};

// Each row goes through a real file and a new store, so a value left over from an earlier row
// cannot satisfy the check.
TEST_P(PrefStoreLayoutLoad, ReadsWithTheRulesOfEachKey) {
    WriteLayout(GetParam().file);
    PreferenceController store;
    store.loadLayout();
    EXPECT_EQ(GetParam().read(*store.m_preferenceLayout), GetParam().expected);
}

// A split state outside 0 to 2 gives 0. A missing right width is window width less position less
// 18: 1200 - 100 - 18 = 1082. With INT64_MAX and INT64_MIN that difference does not fit in 64
// bits, and the result has to stop at INT64_MAX instead of wrapping. A filter word with none of
// its criterion bits gets 0x400000, so 0x8003 becomes 0x408003, while 0x128003 already carries
// 0x100000 and is kept. A boolean given as an integer counts as missing.
const LayoutCase kLayoutCases[] = {
    {"SplitState3",
     {{"PreviewSplitState", int64_t{3}}},
     [](auto& l) { return int64_t(l.PreviewSplitState); },
     0},
    {"SplitStateMinus1",
     {{"PreviewSplitState", int64_t{-1}}},
     [](auto& l) { return int64_t(l.PreviewSplitState); },
     0},
    {"SplitState2",
     {{"PreviewSplitState", int64_t{2}}},
     [](auto& l) { return int64_t(l.PreviewSplitState); },
     2},
    {"ThumbnailHeightMissing", {}, [](auto& l) { return int64_t(l.SplitThumbnailHeight); }, -1},
    {"RightWidthDerived",
     {{"WindowSizeWidth", int64_t{1200}}, {"SplitRightPainPosition", int64_t{100}}},
     [](auto& l) { return int64_t(l.SplitRightPainWidth); },
     1082},
    {"RightWidthStored",
     {{"SplitRightPainWidth", int64_t{300}}},
     [](auto& l) { return int64_t(l.SplitRightPainWidth); },
     300},
    {"RightWidthFromExtremeValues",
     {{"WindowSizeWidth", int64_t{INT64_MAX}}, {"SplitRightPainPosition", int64_t{INT64_MIN}}},
     [](auto& l) { return int64_t(l.SplitRightPainWidth); },
     INT64_MAX},
    {"FilterWithoutCriterionGetsAtLeast",
     {{"FilteringCondition", int64_t{0x8003}}},
     [](auto& l) { return int64_t(l.FilteringCondition); },
     0x408003},
    {"FilterAtMostKept",
     {{"FilteringCondition", int64_t{0x128003}}},
     [](auto& l) { return int64_t(l.FilteringCondition); },
     0x128003},
    {"FilterMissing", {}, [](auto& l) { return int64_t(l.FilteringCondition); }, 0x408003},
    {"MaximizedAsInteger",
     {{"WindowMaximized", int64_t{1}}},
     [](auto& l) { return int64_t(l.WindowMaximized); },
     0},
    {"Zoomed", {{"WindowZoomed", true}}, [](auto& l) { return int64_t(l.WindowZoomed); }, 1},
    {"SortCondition", {{"SortCondition", int64_t{4}}}, [](auto& l) { return int64_t(l.SortCondition); }, 4},
};

INSTANTIATE_TEST_SUITE_P(Cases, PrefStoreLayoutLoad, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Three views of one filter word: the value in memory before the save, the integer in the file,
// and the value another store gets back. The first and the last must agree for the round trip to
// lose nothing.
struct FilterCase {
    const char* name;
    uint32_t value;
    int64_t stored;
    uint32_t loaded;
};

class PrefStoreFilterWord : public UserFolders, public ::testing::WithParamInterface<FilterCase> {};

// Saving clears bit 0x400000 and loading sets it again if no other criterion bit is there.
// ThreeStars goes 0x438003, 0x38003, 0x438003. AtMost and Exactly carry 0x100000 and 0x200000
// instead, so their words pass unchanged both ways; a load that set the bit regardless would
// corrupt them.
TEST_P(PrefStoreFilterWord, IsStoredWithoutTheAtLeastBitAndRestored) {
    fs::create_directories(GetAppSupportPath());
    {
        PreferenceController store;
        store.m_preferenceLayout->FilteringCondition = GetParam().value;
        store.saveLayout();
    }
    const Node layout = ReadPlist(LayoutFile());
    EXPECT_EQ(Integer(layout.get(), "FilteringCondition"), GetParam().stored);
    // A store that has never seen the value, so what it holds after the load can only come from
    // the file.
    PreferenceController again;
    again.loadLayout();
    EXPECT_EQ(again.m_preferenceLayout->FilteringCondition, GetParam().loaded);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefStoreFilterWord,
                         ::testing::Values(FilterCase{"Default", 0x408003, 0x8003, 0x408003},
                                           FilterCase{"ThreeStars", 0x438003, 0x38003, 0x438003},
                                           FilterCase{"AtMost", 0x128003, 0x128003, 0x128003},
                                           FilterCase{"Exactly", 0x228003, 0x228003, 0x228003}),
                         [](const auto& info) { return std::string(info.param.name); });

// The values are picked so that a fallback would show. The stored right width of 280 must win over
// the derived 1600 - 0 - 18 = 1582, the height of 210 must not turn into -1, and the negative
// window position must keep its sign.
TEST_F(PrefStore, SavedLayoutLoadsBackEveryField) {
    fs::create_directories(GetAppSupportPath());
    PreferenceLayout layout;
    layout.WindowSizeWidth = 1600;
    layout.WindowPositionY = -20;
    layout.WindowMaximized = true;
    layout.SplitThumbnailHeight = 210;
    layout.SplitRightPainWidth = 280;
    layout.SplitRawInfoPosition = 77;
    layout.PreviewSplitState = 2;
    layout.OpenStateCameraProfile = 0;
    {
        PreferenceController store;
        // setLayout replaces the whole record of the store, so the fields not assigned above are
        // saved with their constructor values.
        store.setLayout(layout);
        store.saveLayout();
    }
    const Node file = ReadPlist(LayoutFile());
    EXPECT_EQ(Keys(file.get()).size(), 28u);
    EXPECT_EQ(Integer(file.get(), "WindowPositionY"), -20);
    EXPECT_EQ(Boolean(file.get(), "WindowMaximized"), true);
    PreferenceController again;
    again.loadLayout();
    const PreferenceLayout& loaded = *again.m_preferenceLayout;
    EXPECT_EQ(loaded.WindowSizeWidth, 1600);
    EXPECT_EQ(loaded.WindowPositionY, -20);
    EXPECT_TRUE(loaded.WindowMaximized);
    EXPECT_EQ(loaded.SplitThumbnailHeight, 210);
    EXPECT_EQ(loaded.SplitRightPainWidth, 280);
    EXPECT_EQ(loaded.SplitRawInfoPosition, 77);
    EXPECT_EQ(loaded.PreviewSplitState, 2);
    EXPECT_EQ(loaded.OpenStateCameraProfile, 0);
}

// saveConfig builds the file from the record and does not merge with what is on disk. The key
// Unknown therefore disappears, and blinkInterval, changed below, leaves no trace because it has
// no key. The running mark is written as 1 even though no crash check took place.
TEST_F(PrefStore, SaveConfigWritesNineteenKeysAndTheRunningMark) {
    fs::create_directories(GetAppSupportPath());
    WriteConfig({{"Unknown", int64_t{5}}, {"DevelopmentMode", int64_t{1}}});
    PreferenceController store;
    store.loadConfig();
    store.m_preferenceConfig->FolderMonitoringInterval = 4500;
    store.m_preferenceConfig->ActiveFilePath = "/shots/a.ORW";
    store.m_preferenceConfig->InformationDisplayMode = 4294967295;
    store.m_preferenceConfig->blinkInterval = 9;
    store.saveConfig();

    const Node config = ReadPlist(ConfigFile());
    std::set<std::string> expected = ConfigKeySet();
    expected.insert("ApplicationRunning");
    EXPECT_EQ(Sorted(Keys(config.get())), expected) << "other keys are dropped";
    EXPECT_EQ(Integer(config.get(), "ApplicationRunning"), 1);
    EXPECT_EQ(Integer(config.get(), "DevelopmentMode"), 1);
    EXPECT_EQ(Integer(config.get(), "FolderMonitoringInterval"), 4500);
    EXPECT_EQ(Integer(config.get(), "InformationDisplayMode"), 4294967295);
    EXPECT_EQ(String(config.get(), "ActiveFilePath"), "/shots/a.ORW");
    // The file on disk had no FolderPath, so the load filled in the default and expanded it. The
    // save then writes the expanded path, not the form with the tilde.
    EXPECT_EQ(String(config.get(), "FolderPath"), (Home() / "Pictures").string());
}

// Four kinds of content that give no usable dictionary: plain text, a valid list whose root is an
// array, a long run of opening brackets, and an empty file. All passes share one folder, so each
// finds the names kept by the passes before it already taken.
TEST_F(PrefStore, UnreadableFileGivesEveryDefaultAndIsKeptBesideUnderAFreeName) {
    const std::vector<std::string> contents = {std::string("not a property list"),
                                               std::string("<?xml version=\"1.0\"?><plist><array/></plist>"),
                                               std::string(10000, '<'), std::string()};
    // Indexed like contents: the first kept file has no number and the second starts at 2. Pass i
    // must therefore end with exactly i + 1 kept files for each of the two settings files.
    const std::vector<std::string> keptNames = {".damaged", ".damaged-2", ".damaged-3", ".damaged-4"};
    for (std::size_t i = 0; i < contents.size(); ++i) {
        const std::string& content = contents[i];
        fs::create_directories(GetAppSupportPath());
        {
            std::ofstream(ConfigFile(), std::ios::trunc) << content;
            std::ofstream(LayoutFile(), std::ios::trunc) << content;
        }
        PreferenceController store;
        // Changing the fields before the load shows that a failed load resets the record to
        // defaults instead of leaving the old values in place.
        store.m_preferenceConfig->FolderMonitoringInterval = 9000;
        store.m_preferenceLayout->SplitThumbnailHeight = 55;
        store.loadLayout();
        store.loadConfig();
        EXPECT_EQ(store.m_preferenceConfig->FolderMonitoringInterval, 3000);
        // These are the values for missing keys, the same as from an empty dictionary. The
        // constructor would give an empty ActiveFilePath and a height of 0.
        EXPECT_EQ(store.m_preferenceConfig->ActiveFilePath.Get(), "~/Pictures");
        EXPECT_EQ(store.m_preferenceConfig->FolderPath.Get(), (Home() / "Pictures").string());
        EXPECT_EQ(store.m_preferenceLayout->SplitThumbnailHeight, -1);
        EXPECT_EQ(store.m_preferenceLayout->SplitRightPainWidth, 994);
        EXPECT_FALSE(fs::exists(ConfigFile())) << "moved aside, the defaults come with the next save";
        EXPECT_FALSE(fs::exists(LayoutFile()));
        // Every earlier kept file stays as it was.
        for (std::size_t k = 0; k <= i; ++k) {
            EXPECT_EQ(ReadText(ConfigFile().string() + keptNames[k]), contents[k]) << i << " " << k;
            EXPECT_EQ(ReadText(LayoutFile().string() + keptNames[k]), contents[k]) << i << " " << k;
        }
        // The next free name must still be unused, so one load keeps one copy. In the first pass
        // this looks for ".damaged-2", in the last for ".damaged-5".
        EXPECT_FALSE(fs::exists(ConfigFile().string() + ".damaged-" + std::to_string(i + 2)));
    }
}

// Follows a truncated file through the usual load and save. The save writes defaults over the
// config path, so the cut bytes survive only because the load moved them aside first. The 4500 in
// the cut file is not salvaged; the new file says 3000.
TEST_F(PrefStore, DamagedFileIsKeptBeforeTheSaveWritesTheDefaults) {
    WriteConfig({{"FolderMonitoringInterval", int64_t{4500}}, {"DevelopmentMode", int64_t{1}}});
    const std::string whole = ReadText(ConfigFile());
    const std::string cut = whole.substr(0, whole.size() / 2);
    std::ofstream(ConfigFile(), std::ios::trunc) << cut;
    PreferenceController store;
    store.loadConfig();
    store.saveConfig();
    EXPECT_EQ(ReadText(ConfigFile().string() + ".damaged"), cut);
    const Node saved = ReadPlist(ConfigFile());
    ASSERT_TRUE(saved);
    EXPECT_EQ(Integer(saved.get(), "FolderMonitoringInterval"), 3000);
}

// Both halves use one folder on purpose: the directory takes the name ".damaged", so the
// unreadable file has to move on to ".damaged-2".
TEST_F(PrefStore, WhatCannotBeOpenedIsKeptBeside) {
    // A folder in the file's place.
    fs::create_directories(ConfigFile() / "inside");
    PreferenceController store;
    store.loadConfig();
    // The directory is moved as a whole, with its content, not emptied or deleted.
    EXPECT_TRUE(fs::is_directory(ConfigFile().string() + ".damaged/inside"));
    EXPECT_FALSE(fs::exists(ConfigFile()));

    // A file of mode 000, which root opens all the same.
    WriteConfig({{"FolderMonitoringInterval", int64_t{4500}}});
    const std::string whole = ReadText(ConfigFile());
    fs::permissions(ConfigFile(), fs::perms::none);
    PreferenceController again;
    again.loadConfig();
    // For root the load succeeds and gives the stored 4500. Nothing is moved aside then, so the
    // checks on the kept file below would not apply.
    if (geteuid() == 0) {
        EXPECT_EQ(again.m_preferenceConfig->FolderMonitoringInterval, 4500);
        return;
    }
    EXPECT_EQ(again.m_preferenceConfig->FolderMonitoringInterval, 3000);
    // Moving the file keeps its mode of 000. The test has to grant itself read access before it
    // can compare the bytes.
    fs::permissions(ConfigFile().string() + ".damaged-2", fs::perms::owner_read);
    EXPECT_EQ(ReadText(ConfigFile().string() + ".damaged-2"), whole);
}

// 300000 arrays are opened and none is closed. A parser that makes a nested call for each level
// would run out of stack, which ends the whole test process, so reaching the last check is itself
// part of the result.
TEST_F(PrefStore, DeeplyNestedFileIsRefusedWithoutCrashing) {
    std::string deep = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>";
    for (int i = 0; i < 300000; ++i)
        deep += "<array>";
    deep += "</plist>";
    fs::create_directories(GetAppSupportPath());
    std::ofstream(ConfigFile(), std::ios::trunc) << deep;
    PreferenceController store;
    store.loadConfig();
    EXPECT_EQ(store.m_preferenceConfig->CameraConnectionMonitoringInterval, 1000);
}

// Only -1 means that the height is still to be worked out. The first call turns it into 741 - 100
// - 5 = 636, with 741 being the default window height. The second call finds 636 and changes
// nothing, and a height of 0 is a real value that stays.
TEST_F(PrefStore, AdjustSplitThumbnailHeightOnlyFromMinusOne) {
    PreferenceController store;
    store.m_preferenceLayout->SplitThumbnailHeight = -1;
    store.adjustSplitThumbnailHeight(100);
    EXPECT_EQ(store.m_preferenceLayout->SplitThumbnailHeight, 636);
    store.adjustSplitThumbnailHeight(10);
    EXPECT_EQ(store.m_preferenceLayout->SplitThumbnailHeight, 636);

    store.m_preferenceLayout->SplitThumbnailHeight = 0;
    store.adjustSplitThumbnailHeight(100);
    EXPECT_EQ(store.m_preferenceLayout->SplitThumbnailHeight, 0);
}

// Crash flag: one process-wide object, created by the first check and dropped by the clearing.
struct CrashCase {
    // Also the test name, with the same limits on characters as in the tables above.
    const char* name;
    std::optional<Value> running; // no value: no such key
    // Only the integer 1 counts as a crash. 0, 2, the text "1" and a missing key do not.
    bool crashed;
};

class PrefStorePreviousRun : public UserFolders, public ::testing::WithParamInterface<CrashCase> {};

// The check reads the old mark and then writes 1 into the file, so a run that ends without
// clearing is seen by the next one. Clearing writes 0. Both change this one key and keep the
// others, even Extra, which saveConfig would drop.
TEST_P(PrefStorePreviousRun, ReadsAndMarksTheRunningFlag) {
    Entries entries = {{"FolderPath", std::string("/keep")}, {"Extra", int64_t{42}}};
    if (GetParam().running)
        entries.emplace_back("ApplicationRunning", *GetParam().running);
    WriteConfig(entries);
    PreferenceController store;
    PreviousRunFlag* flag = store.checkPreviousCrashed();
    EXPECT_EQ(PreferenceController::isPreviousCrashed(flag), GetParam().crashed);
    // The file already says 1 at this point. Reading it a second time would report a crash for the
    // current run, so the second call must return the flag from the first.
    EXPECT_EQ(store.checkPreviousCrashed(), flag) << "checked once per process";

    Node config = ReadPlist(ConfigFile());
    EXPECT_EQ(Integer(config.get(), "ApplicationRunning"), 1);
    EXPECT_EQ(String(config.get(), "FolderPath"), "/keep");
    EXPECT_EQ(Integer(config.get(), "Extra"), 42);

    // Needed for the tests that follow as well: it drops the process-wide flag, so the next check
    // in this process reads its own file.
    store.clearApplicationRunning();
    config = ReadPlist(ConfigFile());
    EXPECT_EQ(Integer(config.get(), "ApplicationRunning"), 0);
    EXPECT_EQ(String(config.get(), "FolderPath"), "/keep");
    EXPECT_EQ(Integer(config.get(), "Extra"), 42);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefStorePreviousRun,
                         ::testing::Values(CrashCase{"Running1", Value(int64_t{1}), true},
                                           CrashCase{"Running0", Value(int64_t{0}), false},
                                           CrashCase{"Running2", Value(int64_t{2}), false},
                                           CrashCase{"RunningAsString", Value(std::string("1")), false},
                                           CrashCase{"NoKey", std::nullopt, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Neither the check nor the clearing creates a config file. A file holding nothing but the mark
// would make the next load treat the other keys as missing instead of writing the first-start
// defaults.
TEST_F(PrefStore, PreviousRunWithoutFileCreatesNone) {
    PreferenceController store;
    EXPECT_FALSE(PreferenceController::isPreviousCrashed(store.checkPreviousCrashed()));
    EXPECT_FALSE(fs::exists(ConfigFile()));
    store.clearApplicationRunning();
    EXPECT_FALSE(fs::exists(ConfigFile()));
}

// Unlike loadConfig, the check and the clearing leave unparsable content where it is, under its
// own name. Setting it aside is left to the load.
TEST_F(PrefStore, UnparsableFileIsNeitherCrashedNorRewritten) {
    fs::create_directories(GetAppSupportPath());
    std::ofstream(ConfigFile()) << "garbage";
    PreferenceController store;
    EXPECT_FALSE(PreferenceController::isPreviousCrashed(store.checkPreviousCrashed()));
    store.clearApplicationRunning();
    EXPECT_EQ(ReadText(ConfigFile()), "garbage");
}

// The mark stays 1 because clearing acts only after a check in the same process. This relies on
// earlier tests having dropped the flag; one left behind would let the clearing write 0 here.
TEST_F(PrefStore, ClearingWithoutACheckDoesNothing) {
    WriteConfig({{"ApplicationRunning", int64_t{1}}});
    PreferenceController store;
    store.clearApplicationRunning();
    EXPECT_EQ(Integer(ReadPlist(ConfigFile()).get(), "ApplicationRunning"), 1);
}

// Runs the calls in the order of a whole session: load, check, save, clear. The save rewrites the
// entire file, so it has to put the mark back as 1, and the clearing must then change the mark
// alone. The count of 20 is the nineteen config keys plus the mark.
TEST_F(PrefStore, SaveThenClearLeavesEveryOtherKey) {
    PreferenceController store;
    store.loadConfig();
    store.checkPreviousCrashed();
    store.m_preferenceConfig->CropStyle = 3;
    store.saveConfig();
    EXPECT_EQ(Integer(ReadPlist(ConfigFile()).get(), "ApplicationRunning"), 1);
    store.clearApplicationRunning();
    const Node config = ReadPlist(ConfigFile());
    EXPECT_EQ(Integer(config.get(), "ApplicationRunning"), 0);
    EXPECT_EQ(Integer(config.get(), "CropStyle"), 3);
    EXPECT_EQ(Keys(config.get()).size(), 20u);
}

// Notification 0x3004.
struct Received {
    // Atomic because the callback runs on whichever thread saves, while the test reads the values
    // from its own thread.
    std::atomic<int> count{0};
    std::atomic<std::thread::id> thread;
    // When set, the callback loads this store again from inside the notification. It is not owned
    // and must outlive the save that triggers the callback.
    PreferenceController* reloadFrom = nullptr;
};

// Receives the Received object through userParam, as registered with setCallback. The code and the
// three zero arguments are checked on each call, so every test that registers it covers them too.
void OnNotify(NotifyCode code, void* userParam, intptr_t a1, intptr_t a2, intptr_t a3) {
    auto* received = static_cast<Received*>(userParam);
    EXPECT_EQ(code, 0x3004u);
    EXPECT_EQ(a1, 0);
    EXPECT_EQ(a2, 0);
    EXPECT_EQ(a3, 0);
    received->thread = std::this_thread::get_id();
    ++received->count;
    if (received->reloadFrom != nullptr)
        received->reloadFrom->loadConfig();
}

// The save runs on a thread of its own so that a notification posted to another thread would show
// up as a different id. Joining at once makes both saver and the count ready to read.
TEST_F(PrefStore, SaveReportsOnceOnTheSavingThread) {
    PreferenceController store;
    store.loadConfig();
    Received received;
    store.setCallback(OnNotify, &received);
    std::thread::id saver;
    std::thread([&] {
        saver = std::this_thread::get_id();
        store.saveConfig();
    }).join();
    EXPECT_EQ(received.count, 1);
    EXPECT_EQ(received.thread.load(), saver);
    store.saveLayout();
    EXPECT_EQ(received.count, 1) << "the layout reports nothing";

    // A null callback switches the notification off even though a user pointer is still passed.
    // The save itself must go on as usual.
    store.setCallback(nullptr, &received);
    store.saveConfig();
    EXPECT_EQ(received.count, 1);
    EXPECT_TRUE(fs::exists(ConfigFile()));
}

// The callback runs inside saveConfig on the same thread, so holding a non-recursive lock across
// the call would block the reload forever. The path is set as "~/later" and comes back expanded,
// which shows that the new file was already complete when the callback ran. The count of 1 shows
// that loading does not notify.
TEST_F(PrefStore, CallbackMayReloadTheStore) {
    PreferenceController store;
    store.loadConfig();
    Received received;
    received.reloadFrom = &store;
    store.setCallback(OnNotify, &received);
    store.m_preferenceConfig->FolderPath = "~/later";
    store.saveConfig();
    EXPECT_EQ(received.count, 1);
    EXPECT_EQ(store.m_preferenceConfig->FolderPath.Get(), (Home() / "later").string());
}

// Two stores meet only through the file. A change in one is invisible to the other after the field
// write, and still after the save, until the other loads again.
TEST_F(PrefStore, SecondStoreSharesNothingAndSeesSavesAfterLoading) {
    PreferenceController main;
    main.loadConfig();
    PreferenceController histogram;
    histogram.loadConfig();
    main.m_preferenceConfig->HistogramViewMode = 1;
    EXPECT_EQ(histogram.m_preferenceConfig->HistogramViewMode, 0);
    main.saveConfig();
    EXPECT_EQ(histogram.m_preferenceConfig->HistogramViewMode, 0);
    histogram.loadConfig();
    EXPECT_EQ(histogram.m_preferenceConfig->HistogramViewMode, 1);
}

// A write that cannot finish keeps the previous file, byte for byte, and leaves no temporary file.
TEST_F(PrefStore, FailedSaveKeepsThePreviousFile) {
    PreferenceController store;
    store.loadConfig();
    store.saveConfig();
    fs::create_directories(GetAppSupportPath());
    store.saveLayout();
    const std::string config = ReadText(ConfigFile());
    const std::string layout = ReadText(LayoutFile());

    // Both records are changed so that a save that got through would alter the files. The long
    // path also pushes the config far beyond the size limit set below.
    store.m_preferenceConfig->FolderPath = std::string(4000, 'x');
    store.m_preferenceLayout->WindowSizeWidth = 5;
    // As root a read-only folder stops nothing; a file-size limit stops the write in any case.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write return an error that the store has to handle.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without special rights.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    store.saveConfig();
    store.saveLayout();
    // The limit holds for the whole process, so it is lifted before the checks; otherwise the test
    // program's own output to a file could fail as well.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(ReadText(ConfigFile()), config);
    EXPECT_EQ(ReadText(LayoutFile()), layout);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(GetAppSupportPath()))
        names.push_back(entry.path().filename().string());
    // The exact set rules out a leftover temporary file as well as a copy set aside under a
    // ".damaged" name.
    EXPECT_EQ(Sorted(names), (std::set<std::string>{"configsettings.plist", "layoutsettings.plist"}));
}

TEST_F(PrefStore, ReadOnlyFolderKeepsThePreviousFile) {
    if (geteuid() == 0)
        GTEST_SKIP() << "a read-only folder does not stop root";
    PreferenceController store;
    store.loadConfig();
    const std::string before = ReadText(ConfigFile());
    // Read and execute still allow the existing file to be opened, but without write permission no
    // file can be created, renamed or removed in the folder.
    fs::permissions(GetAppSupportPath(), fs::perms::owner_read | fs::perms::owner_exec);
    store.m_preferenceConfig->CropStyle = 2;
    store.saveConfig();
    // Given back before the check, so the folder can be changed again whatever the check finds.
    fs::permissions(GetAppSupportPath(), fs::perms::owner_all);
    EXPECT_EQ(ReadText(ConfigFile()), before);
}

// Readers on other threads while loads, saves and field writes run: every text read is one that
// was written, and the sanitizers see no fault.
TEST_F(PrefStore, ConcurrentReadersSeeWholeValues) {
    PreferenceController store;
    // Must come before the readers start. It replaces the constructor's "~/Pictures" with the
    // expanded path, and only the expanded one is in the set of allowed texts.
    store.loadConfig();
    const std::string home = Home().string();
    // The texts differ in both length and letter, so a mix of two of them, or one with the wrong
    // length, matches none. Since "~/Pictures" is missing from the set, a load that briefly
    // published the unexpanded path would be counted as bad.
    const std::set<std::string> written = {home + "/Pictures", home + "/" + std::string(300, 'a'),
                                           home + "/" + std::string(700, 'b')};
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int reader = 0; reader < 3; ++reader) {
        threads.emplace_back([&] {
            while (!stop) {
                const PreferenceConfig& config = *store.m_preferenceConfig;
                if (!written.contains(config.FolderPath.Get()))
                    ++bad;
                // The writer thread stores 3000 and up and loads enforce the same minimum, so a
                // smaller number could only be an intermediate state that readers must not see.
                if (config.CameraConnectionMonitoringInterval < 1000 ||
                    config.FolderMonitoringInterval < 3000)
                    ++bad;
                (void)config.CopyImageFolderPath.Get();
                (void)config.ActiveFilePath.Get();
                (void)config.DevelopmentMode.load();
                (void)config.ProfileCopyToCurrent.load();
            }
        });
    }
    // Thread 3, after the readers 0 to 2. It loads and saves while the next thread changes the
    // same fields, so the file can hold any one of the allowed paths.
    threads.emplace_back([&] {
        for (int i = 0; i < 60; ++i) {
            store.loadConfig();
            store.saveConfig();
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < 3000; ++i) {
            // Even rounds write 700 times 'b' and odd rounds 300 times 'a', so every write changes
            // the length of the text.
            store.m_preferenceConfig->FolderPath =
                home + "/" + std::string(i % 2 ? 300 : 700, i % 2 ? 'a' : 'b');
            store.m_preferenceConfig->FolderMonitoringInterval = 3000 + i;
        }
    });
    // The writers have to finish first, as the readers loop until stop is set. Setting it earlier
    // would end the reading while writes are still going on.
    threads[4].join();
    threads[3].join();
    stop = true;
    for (int i = 0; i < 3; ++i)
        threads[i].join();
    EXPECT_EQ(bad, 0);
}

} // namespace

} // namespace preferencestore_test
