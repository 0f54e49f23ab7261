/*
 * Checks how the library keeps a development settings record: its defaults, copying and comparing,
 * the undo and redo history, the saved snapshot, the copied, paste and apply records, and the log
 * messages these calls write. The first group of tests creates RAWSettingsClass on its own and
 * calls it directly; the tests on the Store fixture start the whole library with a settings file
 * and a log, and mostly go through the RCNV_ exports. All of them share process-wide singletons,
 * so a test has to delete what it creates before the next one starts. Store tests usually change
 * the current record through `store`, call an export, then look at the record, the two history
 * counts or the tail of the log.
 */
#include "CDebugLogMac.h"
#include "RAWSettingsClass.h"
#include "RCNVClass.h"
#include "RCNVSettingsClass.h"
#include "RCNVSingletons.h"
#include "RCNVTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace rawsettings_test {

using namespace rcnvtest;

namespace {

// Clears the whole object, including text tails and any padding, so that records built on it can
// be compared byte by byte with SameBytes.
RCNV_RAWSettings Zeroed() {
    RCNV_RAWSettings record;
    memset(&record, 0, sizeof record);
    return record;
}

// Needs a live RAWSettingsClass instance. The record is zeroed first because the reset need not
// write each byte of a text field; without that, stack garbage could make two default records
// differ in SameBytes.
RCNV_RAWSettings Defaults() {
    RCNV_RAWSettings record = Zeroed();
    RAWSettingsClass::GetInstance()->ClearRAWSettings(&record);
    return record;
}

// Stricter than IsEqualRAWSettings: identity fields, rejected values and even bytes behind a
// text's terminator count here. Both sides should therefore come from Zeroed, Defaults or Current.
bool SameBytes(const RCNV_RAWSettings& first, const RCNV_RAWSettings& second) {
    return memcmp(&first, &second, sizeof first) == 0;
}

// A library instance with its trace switch on and its log in a folder of its own.
class Store : public ::testing::Test {
protected:
    TempDir resources;
    TempDir logs;
    // Built from resources.path, so it has to be declared after `resources`; members are destroyed
    // in reverse order, which also ends the override before the folder object goes.
    ResourcesOverride override{resources.path};

    // The file names no MAX_RESTORE, so tests that don't write their own settings run with the
    // default history depth.
    void SetUp() override { StartWith("[RCNV]\nRCNV_TRACE=1\n"); }
    // The settings file must be on disk before it is read, and both the settings and the log are
    // ready before the library instance is created. A failed ASSERT leaves only this function, but
    // a fatal failure during SetUp still keeps the test body from running.
    void StartWith(const std::string& ini) {
        WriteText(resources.path / "rcnv_settings.ini", ini);
        RCNVSettingsClass::CreateInstance();
        ASSERT_EQ(RCNVSettingsClass::GetInstance()->ReadSettingsFile(), RCNV_OK);
        DEBUG_StartLog(nullptr, logs.path.c_str());
        RCNVClass::CreateInstance();
        // The store is not created here by name; it has to exist once RCNVClass::CreateInstance
        // has run.
        store = RAWSettingsClass::GetInstance();
        ASSERT_NE(store, nullptr);
        // A new store holds zeros rather than defaults, so the reset gives each test the default
        // record and an empty history to start from.
        ASSERT_EQ(RCNV_ClearRAWSettings(), RCNV_OK);
    }
    // The singletons go while the log is still open, and the log is ended before the fixture's
    // folder members are destroyed.
    void TearDown() override {
        DeleteLibrarySingletons();
        DEBUG_EndLog();
    }
    std::vector<std::string> Messages() const { return LogMessages(logs.path / "RCNVAPILog.txt"); }
    // The messages written from the first one equal to `first` on.
    std::vector<std::string> MessagesFrom(const std::string& first) const {
        std::vector<std::string> all = Messages();
        // The search runs backwards, so the tail begins at the latest match: for the messages A,
        // B, A, C and the text A it gives A, C. This lets a test repeat a call and still see only
        // the lines of the last one. No match gives an empty list.
        auto at = std::find(all.rbegin(), all.rend(), first);
        if (at == all.rend())
            return {};
        // base() of a reverse iterator points one past the element found, so it is stepped back by
        // one to include the match itself.
        return std::vector<std::string>(std::prev(at.base()), all.end());
    }
    // Returns the total first and the current count second. The total covers undo and redo entries
    // together, the current count just the undo entries. Starting at -1 exposes a call that
    // reports success without writing its outputs.
    std::pair<long, long> HistoryNum() {
        long total = -1, current = -1;
        EXPECT_EQ(RCNV_GetHistoryNum(&total, &current), RCNV_OK);
        return {total, current};
    }
    // Zeroed first, so bytes that the copy leaves alone are the same in each record returned and
    // SameBytes stays meaningful.
    RCNV_RAWSettings Current() {
        RCNV_RAWSettings record = Zeroed();
        store->GetRAWSettings(&record);
        return record;
    }
    RAWSettingsClass* store = nullptr;
};

} // namespace

TEST(RAWSettingsRecord, DefaultsOfTheReset) {
    RAWSettingsClass::CreateInstance();
    RCNV_RAWSettings record;
    // The fill differs from all the expected defaults, so a field the reset forgets shows up as a
    // mismatch instead of passing by chance.
    memset(&record, 0x5A, sizeof record);
    EXPECT_EQ(RAWSettingsClass::GetInstance()->ClearRAWSettings(&record), RCNV_OK);
    for (const char* text : {record.strRegProfileName, record.strSerialNumber,
                             record.strTetherRAWConditonCode, record.strTetherRAWCompatibilityCode,
                             record.strSourceFilename, record.strSourceFilePath, record.strIOPCode})
        EXPECT_STREQ(text, "");
    // Matched to the field table by name, so the order of the rows does not matter. A new number
    // in the record needs a row here as well.
    struct Expected {
        const char* name;
        long value;
    };
    const Expected expected[] = {
        {"lEditable", 0},
        {"lFileerror", 0},
        {"lRejectedFileType", -1},
        {"lRejectedDynamicRange", -1},
        {"lRejectedOAQMode", -1},
        {"lRejectedWideDynamicRange", -1},
        {"lRejectedImageSize", -1},
        {"lRejectedImageQuality", -1},
        {"lRejectedColor", -1},
        {"lRejectedHighlightTone", -1},
        {"lRejectedShadowTone", -1},
        {"lRejectedBlackImageTone", -1},
        {"lRejectedClarity", -1},
        {"lRejectedColorSpace", -1},
        {"lRejectedHDR", -1},
        {"lRejectedDigitalTeleConv", -1},
        {"lRotationAngle", 1},
        {"lHDR", 0},
        {"lGrainEffectSize", 1},
        {"lStructVer", 0},
        {"lShootCondition", 2},
        {"lFileType", 7},
        {"lImageSize", 7},
        {"lImageQuality", 2},
        {"lExposureBias", 0},
        {"lDynamicRange", 100},
        {"lWideDynamicRange", 0},
        {"lToneStyle", 1},
        {"lBlackImageTone", 0},
        {"lMonochromaticColor_RG", 0},
        {"lGrainEffect", 1},
        {"lColorLustreEffect", 1},
        {"lColorLustreBlue", 1},
        {"lSmoothSkinEffect", 1},
        {"lWBShootCond", 1},
        {"lWhiteBalance", 2},
        {"lWBShift_R", 0},
        {"lWBShift_B", 0},
        {"lWBColorTemp", 10000},
        {"lHighLightTone", 0},
        {"lShadowTone", 0},
        {"lColorMode", 0},
        {"lSharpness", 0},
        {"lNoiseReduction", 8192},
        {"lClarity", 0},
        {"lOAQMode", 2},
        {"lColorSpace", 1},
        {"lDigitalTeleConv", 2},
        {"lPortraitEnhancer", 1},
    };
    // Counts the numeric fields visited. Each of them must find a row above, and the final count
    // must equal the number of rows, so a row without a matching field fails too.
    size_t numbers = 0;
    for (size_t i = 0; i < kRAWSettingsFieldCount; ++i) {
        const RAWSettingsField& field = kRAWSettingsFields[i];
        // A width other than zero marks a text field; those were checked for being empty above.
        if (field.textWidth != 0)
            continue;
        ++numbers;
        auto match = std::find_if(std::begin(expected), std::end(expected),
                                  [&](const Expected& e) { return strcmp(e.name, field.name) == 0; });
        // Has to be a fatal check, because `match` is dereferenced below.
        ASSERT_NE(match, std::end(expected)) << field.name;
        long value = 0;
        // The numbers are all of type long, so the value can be fetched by its byte offset; memcpy
        // does this without reading through a pointer of the wrong type.
        memcpy(&value, reinterpret_cast<const char*>(&record) + field.offset, sizeof value);
        EXPECT_EQ(value, match->value) << field.name;
    }
    EXPECT_EQ(numbers, std::size(expected)) << "every number of the record has a default";
    RAWSettingsClass::DeleteInstance();
}

TEST(RAWSettingsRecord, TheStoreStartsZeroedAndAccessorsReachTheirFields) {
    RAWSettingsClass::CreateInstance();
    RAWSettingsClass& s = *RAWSettingsClass::GetInstance();
    RCNV_RAWSettings current = Zeroed();
    // Any value but zero will do: it proves that GetRAWSettings overwrites the caller's record.
    current.lFileType = 33;
    s.GetRAWSettings(&current);
    EXPECT_TRUE(SameBytes(current, Zeroed())) << "created zeroed, not reset to the defaults";
    // The apply record is there from the start, unlike the copied and paste records, which are
    // null until they are created.
    EXPECT_TRUE(SameBytes(*s.GetTargetRAWSettings(kTargetApply), Zeroed()));

    s.SetMonochromaticColor_WC(-3);
    EXPECT_EQ(s.GetBlackImageTone(), -3) << "the warm-cool axis and the monochrome tone share a field";
    s.SetBlackImageTone(4);
    EXPECT_EQ(s.GetMonochromaticColor_WC(), 4);
    // Both getters read the same value, so there is one rotation field behind the two names.
    s.SetRotation(3);
    EXPECT_EQ(s.GetRotation(), 3);
    EXPECT_EQ(s.GetRotationAngle(), 3);
    // The setter names differ from the field names, so the whole record is read back below to see
    // where each value lands. SetOpticAcuity, for example, has to reach lOAQMode, and
    // SetWideDRange has to reach lWideDynamicRange.
    s.SetLustreEffect(2);
    s.SetHighlightTone(-15);
    s.SetWideDRange(2);
    s.SetOpticAcuity(1);
    s.SetColor(20);
    s.SetShootCond(1);
    s.GetRAWSettings(&current);
    EXPECT_EQ(current.lColorLustreEffect, 2);
    EXPECT_EQ(current.lHighLightTone, -15);
    EXPECT_EQ(current.lWideDynamicRange, 2);
    EXPECT_EQ(current.lOAQMode, 1);
    EXPECT_EQ(current.lColorMode, 20);
    EXPECT_EQ(current.lShootCondition, 1);
    EXPECT_EQ(s.GetOrgFileName(), "");
    RAWSettingsClass::DeleteInstance();
}

// The source holds both awkward kinds of text: one with data behind its terminator and one with no
// terminator at all.
TEST(RAWSettingsRecord, CopyStopsAtTheTerminatorAndNeverPassesTheWidth) {
    RAWSettingsClass::CreateInstance();
    RAWSettingsClass& s = *RAWSettingsClass::GetInstance();
    RCNV_RAWSettings source = Defaults();
    strcpy(source.strSerialNumber, "BHX1234");
    source.strSerialNumber[10] = 'x';                         // after the terminator
    memset(source.strIOPCode, 'I', sizeof source.strIOPCode); // not terminated
    source.lExposureBias = -70;
    source.lRejectedColor = 5;

    RCNV_RAWSettings destination;
    // The fill makes untouched bytes recognisable. It is below 0x80, so comparing a char with it
    // works whether char is signed or not.
    memset(&destination, 0x7E, sizeof destination);
    EXPECT_EQ(s.CopyRAWSettings(&destination, source), RCNV_OK);
    EXPECT_STREQ(destination.strSerialNumber, "BHX1234");
    EXPECT_EQ(destination.strSerialNumber[10], 0x7E) << "bytes after the terminator are not copied";
    // A length of one less than the width means the last byte holds the terminator, so an
    // unterminated source is cut by one character. strnlen keeps the check itself inside the field
    // if the terminator is missing.
    EXPECT_EQ(strnlen(destination.strIOPCode, sizeof destination.strIOPCode),
              sizeof destination.strIOPCode - 1);
    EXPECT_EQ(destination.lExposureBias, -70);
    EXPECT_EQ(destination.lRejectedColor, 5);
    EXPECT_EQ(destination.lNoiseReduction, 8192);
    EXPECT_EQ(s.CopyRAWSettings(nullptr, source), RCNV_ERR_PARAM);

    // Four bytes leave room for three characters and the terminator, hence "lon".
    char small[4];
    RAWSettingsClass::StrCopy(small, sizeof small, "longer than four");
    EXPECT_STREQ(small, "lon");
    RAWSettingsClass::DeleteInstance();
}

// Each case changes one thing in a record that otherwise holds the defaults. Identity, source and
// rejected fields must not count, while rotation, HDR, grain size, structure version, IOP code and
// the development values must. The first and last fields of the rejected and value ranges are
// tried to catch a range that starts late or ends early. The IOP code is a text, so byte 200
// behind its terminator is ignored although the field itself is compared.
TEST(RAWSettingsRecord, EqualityLooksAtTheDevelopmentValuesOnly) {
    RAWSettingsClass::CreateInstance();
    RAWSettingsClass& s = *RAWSettingsClass::GetInstance();
    struct Case {
        const char* what;
        // Lambdas without captures convert to this plain function pointer.
        void (*change)(RCNV_RAWSettings&);
        bool equal;
    };
    const Case cases[] = {
        {"nothing", [](RCNV_RAWSettings&) {}, true},
        {"profile label", [](RCNV_RAWSettings& r) { strcpy(r.strRegProfileName, "Mine"); }, true},
        {"serial number", [](RCNV_RAWSettings& r) { strcpy(r.strSerialNumber, "S1"); }, true},
        {"condition code", [](RCNV_RAWSettings& r) { strcpy(r.strTetherRAWConditonCode, "C"); }, true},
        {"compatibility code", [](RCNV_RAWSettings& r) { strcpy(r.strTetherRAWCompatibilityCode, "C"); },
         true},
        {"editable", [](RCNV_RAWSettings& r) { r.lEditable = 1; }, true},
        {"source name", [](RCNV_RAWSettings& r) { strcpy(r.strSourceFilename, "P1.ORW"); }, true},
        {"source folder", [](RCNV_RAWSettings& r) { strcpy(r.strSourceFilePath, "/tmp"); }, true},
        {"file error", [](RCNV_RAWSettings& r) { r.lFileerror = 1; }, true},
        {"first rejected", [](RCNV_RAWSettings& r) { r.lRejectedFileType = 9; }, true},
        {"last rejected", [](RCNV_RAWSettings& r) { r.lRejectedDigitalTeleConv = 1; }, true},
        {"bytes after the IOP code", [](RCNV_RAWSettings& r) { r.strIOPCode[200] = 'z'; }, true},
        {"rotation", [](RCNV_RAWSettings& r) { r.lRotationAngle = 2; }, false},
        {"HDR", [](RCNV_RAWSettings& r) { r.lHDR = 1; }, false},
        {"grain size", [](RCNV_RAWSettings& r) { r.lGrainEffectSize = 2; }, false},
        {"structure version", [](RCNV_RAWSettings& r) { r.lStructVer = 3; }, false},
        {"IOP code", [](RCNV_RAWSettings& r) { strcpy(r.strIOPCode, "T1"); }, false},
        {"first value", [](RCNV_RAWSettings& r) { r.lShootCondition = 1; }, false},
        {"a middle value", [](RCNV_RAWSettings& r) { r.lWBColorTemp = 5300; }, false},
        {"last value", [](RCNV_RAWSettings& r) { r.lPortraitEnhancer = 3; }, false},
    };
    for (const Case& c : cases) {
        // Both records are rebuilt for each case so that changes don't add up.
        RCNV_RAWSettings first = Defaults();
        RCNV_RAWSettings second = Defaults();
        c.change(second);
        EXPECT_EQ(s.IsEqualRAWSettings(first, second), c.equal) << c.what;
    }
    RAWSettingsClass::DeleteInstance();
}

// Depths of 0, -1 and the smallest 64-bit value must all act like a depth of 1. The last one would
// overflow if the code negated it or subtracted from it.
TEST(RAWSettingsRecord, ADepthBelowOneKeepsTheNewestEntryOnly) {
    RAWSettingsClass::CreateInstance();
    RAWSettingsClass& s = *RAWSettingsClass::GetInstance();
    for (int64_t depth : {int64_t{0}, int64_t{-1}, std::numeric_limits<int64_t>::min()}) {
        // The undo at the end of the previous round leaves a redo entry behind, so each depth
        // starts from an emptied history.
        s.ClearRAWSettingsHistory();
        for (long value : {10L, 20L, 30L}) {
            s.SetExposureBias(value);
            EXPECT_EQ(s.PushRAWSettingsHistory(depth), RCNV_OK) << depth;
        }
        long total = 0, current = 0;
        s.GetRAWSettingsHistoryNum(&total, &current);
        EXPECT_EQ(current, 1) << depth;
        // Moves the current value away from 30, so that finding 30 after the undo proves it came
        // from the history.
        s.SetExposureBias(0);
        EXPECT_EQ(s.UndoRAWSettingsHistory(), RCNV_OK);
        EXPECT_EQ(s.GetExposureBias(), 30) << "the newest entry is the one kept";
    }
    RAWSettingsClass::DeleteInstance();
    RCNVSettingsClass::DeleteInstance();
}

// Follows the records in order: nothing held, copied record created, paste filled from it, paste
// overwritten from the apply record, then copied and paste dropped together.
TEST(RAWSettingsRecord, CopiedPasteAndApplyRecords) {
    RAWSettingsClass::CreateInstance();
    RAWSettingsClass& s = *RAWSettingsClass::GetInstance();
    // Starts at -1 so that the 0 read afterwards must have been written by the call.
    long held = -1;
    EXPECT_EQ(s.CheckCopiedProfile(&held), RCNV_OK);
    EXPECT_EQ(held, 0);
    EXPECT_FALSE(s.ExistTempRAWSettings());
    EXPECT_EQ(s.GetTargetRAWSettings(kTargetCopied), nullptr);
    EXPECT_EQ(s.GetTargetRAWSettings(kTargetPaste), nullptr);
    EXPECT_EQ(s.CopyClipboardRAWSettings(), RCNV_ERR_STATE);
    EXPECT_EQ(s.GetTargetRAWSettings(kTargetPaste), nullptr) << "nothing created by a failed paste copy";
    EXPECT_EQ(s.CheckCopiedProfile(nullptr), RCNV_ERR_PARAM);

    RCNV_RAWSettings* copied = s.CreateTempRAWSettings();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(SameBytes(*copied, Zeroed()));
    EXPECT_EQ(s.CreateTempRAWSettings(), copied) << "created once";
    // The pointer refers to the store's own record, so this write is what the paste copy below
    // picks up.
    copied->lToneStyle = 9;
    EXPECT_EQ(s.CopyClipboardRAWSettings(), RCNV_OK);
    ASSERT_NE(s.GetTargetRAWSettings(kTargetPaste), nullptr);
    EXPECT_EQ(s.GetTargetRAWSettings(kTargetPaste)->lToneStyle, 9);

    RCNV_RAWSettings apply = Defaults();
    apply.lToneStyle = 4;
    EXPECT_EQ(s.SetApplyRAWSettings(apply), RCNV_OK);
    // Overwrites the paste record, whose tone style goes from 9 to 4, and leaves the copied record
    // at 9.
    EXPECT_EQ(s.CopyApplyRAWSettings(), RCNV_OK);
    EXPECT_EQ(s.GetTargetRAWSettings(kTargetPaste)->lToneStyle, 4);
    EXPECT_EQ(s.GetTargetRAWSettings(kTargetApply)->lToneStyle, 4);
    EXPECT_EQ(s.GetTargetRAWSettings(kTargetCopied)->lToneStyle, 9);
    // Numbers that name no special target fall back to the current record instead of giving null.
    for (long other : {0L, 1L, 5L, -1L})
        EXPECT_EQ(s.GetTargetRAWSettings(other), s.GetTargetRAWSettings(kTargetCurrent)) << other;

    EXPECT_EQ(s.ClearCopiedRAWSettings(), RCNV_OK);
    EXPECT_FALSE(s.ExistTempRAWSettings());
    EXPECT_EQ(s.GetTargetRAWSettings(kTargetPaste), nullptr);
    EXPECT_EQ(s.GetTargetRAWSettings(kTargetApply)->lToneStyle, 4) << "the apply record stays";
    RAWSettingsClass::DeleteInstance();
}

// Depends on no library instance being alive, so a singleton left over from an earlier test would
// change the answers.
TEST(RAWSettingsRecord, ExportsWithoutALibraryAnswerStateError) {
    ExpectSettingsExportsAnswer(RCNV_ERR_STATE);
}

// First gives everything a value that differs from the reset state: history, snapshot, both scope
// slots and the copied record. After the clear it checks which of them were reset and which were
// kept.
TEST_F(Store, ClearGivesTheDefaultsAnEmptyHistoryAndAnUnrestrictedFirstSlot) {
    RCNVClass& core = *RCNVClass::GetInstance();
    store->SetExposureBias(30);
    ASSERT_EQ(RCNV_PushHistory(), RCNV_OK);
    ASSERT_EQ(RCNV_SaveRAWSettings(), RCNV_OK);
    core.SetCropModeScope(4, 1);
    core.SetDynamicRangeScope(400, 0, 1);
    // Comes after the dynamic range because the HDR level is derived from the first slot's ranges.
    core.SetHDRScope(RCNVClass::kHDRShot, 1);
    core.SetCropModeScope(4, 2);
    store->CreateTempRAWSettings()->lToneStyle = 7;

    EXPECT_EQ(RCNV_ClearRAWSettings(), RCNV_OK);
    RCNV_RAWSettings record = Zeroed();
    EXPECT_EQ(RCNV_GetRAWSettings(&record), RCNV_OK);
    EXPECT_TRUE(SameBytes(record, Defaults()));
    EXPECT_EQ(HistoryNum(), std::make_pair(0L, 0L));
    EXPECT_EQ(core.GetCropModeScope(1), std::numeric_limits<long>::max());
    EXPECT_EQ(core.GetDynamicRangeScope(1), std::numeric_limits<long>::max());
    EXPECT_EQ(core.GetHDRScope(1), 0);
    EXPECT_EQ(core.GetCropModeScope(2), 4) << "the second slot stays";
    ASSERT_TRUE(store->ExistTempRAWSettings()) << "the copied record stays";
    EXPECT_EQ(store->GetTargetRAWSettings(kTargetCopied)->lToneStyle, 7);

    // Loading without a snapshot succeeds and changes nothing, so the result code alone can't show
    // that the snapshot is gone. The -10 can: a surviving snapshot would bring back 30.
    store->SetExposureBias(-10);
    EXPECT_EQ(RCNV_LoadRAWSettings(), RCNV_OK);
    EXPECT_EQ(store->GetExposureBias(), -10) << "the snapshot went with the history";
}

namespace {

enum class Op { Set, Push, Undo, Redo };

// Exposure bias stands for the whole record here: it is one of the compared values, so a different
// bias makes a different history entry.
struct Step {
    Op op;
    long value;   // the exposure bias for Set; the expected result otherwise
    long current; // the current record's exposure bias afterwards
    long undo;    // entries afterwards
    long redo;
};

// The depth is written to the settings file as MAX_RESTORE before the steps run.
struct Scenario {
    const char* name;
    int64_t depth;
    std::vector<Step> steps;
};

// Short names of type long, to fit Step::value in the table.
constexpr long OK = RCNV_OK;
constexpr long STATE = RCNV_ERR_STATE;

// Push adds a copy of the current record to the undo list and empties the redo list, unless it
// equals the newest undo entry; then both lists stay as they are. Undo moves the current record to
// the redo list and takes the newest undo entry; redo does the reverse. In the first scenario 10
// and 20 are pushed and 30 is only set: undo gives 20 and keeps 30 for redo, the next undo gives
// 10. With a depth of 2, pushing 10, 20 and 30 keeps 20 and 30, so two undos from 40 end at 20.
const Scenario kScenarios[] = {
    {"undo and redo walk the history",
     100,
     {{Op::Set, 10, 10, 0, 0},
      {Op::Push, OK, 10, 1, 0},
      {Op::Set, 20, 20, 1, 0},
      {Op::Push, OK, 20, 2, 0},
      {Op::Set, 30, 30, 2, 0},
      {Op::Undo, OK, 20, 1, 1},
      {Op::Redo, OK, 30, 2, 0},
      {Op::Undo, OK, 20, 1, 1},
      {Op::Undo, OK, 10, 0, 2},
      {Op::Redo, OK, 20, 1, 1},
      {Op::Redo, OK, 30, 2, 0}}},
    {"undo past the oldest and redo past the newest",
     100,
     {{Op::Undo, STATE, 0, 0, 0},
      {Op::Redo, STATE, 0, 0, 0},
      {Op::Set, 10, 10, 0, 0},
      {Op::Push, OK, 10, 1, 0},
      {Op::Set, 20, 20, 1, 0},
      {Op::Undo, OK, 10, 0, 1},
      {Op::Undo, STATE, 10, 0, 1},
      {Op::Redo, OK, 20, 1, 0},
      {Op::Redo, STATE, 20, 1, 0}}},
    {"a push equal to the newest entry adds nothing",
     100,
     {{Op::Set, 10, 10, 0, 0},
      {Op::Push, OK, 10, 1, 0},
      {Op::Push, OK, 10, 1, 0},
      {Op::Set, 20, 20, 1, 0},
      {Op::Push, OK, 20, 2, 0},
      {Op::Set, 30, 30, 2, 0},
      {Op::Undo, OK, 20, 1, 1},
      // Back at the newest entry's values: nothing is pushed, and the redo list survives.
      {Op::Set, 10, 10, 1, 1},
      {Op::Push, OK, 10, 1, 1},
      {Op::Redo, OK, 30, 2, 0}}},
    {"a new push empties the redo list",
     100,
     {{Op::Set, 10, 10, 0, 0},
      {Op::Push, OK, 10, 1, 0},
      {Op::Set, 20, 20, 1, 0},
      {Op::Push, OK, 20, 2, 0},
      {Op::Set, 30, 30, 2, 0},
      {Op::Undo, OK, 20, 1, 1},
      {Op::Undo, OK, 10, 0, 2},
      {Op::Set, 40, 40, 0, 2},
      {Op::Push, OK, 40, 1, 0},
      {Op::Redo, STATE, 40, 1, 0}}},
    {"the depth drops the oldest entry",
     2,
     {{Op::Set, 10, 10, 0, 0},
      {Op::Push, OK, 10, 1, 0},
      {Op::Set, 20, 20, 1, 0},
      {Op::Push, OK, 20, 2, 0},
      {Op::Set, 30, 30, 2, 0},
      {Op::Push, OK, 30, 2, 0},
      {Op::Set, 40, 40, 2, 0},
      {Op::Undo, OK, 30, 1, 1},
      {Op::Undo, OK, 20, 0, 2},
      {Op::Undo, STATE, 20, 0, 2}}},
    {"a depth of one keeps the newest push",
     1,
     {{Op::Set, 10, 10, 0, 0},
      {Op::Push, OK, 10, 1, 0},
      {Op::Set, 20, 20, 1, 0},
      {Op::Push, OK, 20, 1, 0},
      {Op::Undo, OK, 20, 0, 1},
      {Op::Set, 30, 30, 0, 1},
      {Op::Push, OK, 30, 1, 0},
      {Op::Set, 40, 40, 1, 0},
      {Op::Undo, OK, 30, 0, 1},
      {Op::Redo, OK, 40, 1, 0}}},
};

} // namespace

TEST_F(Store, HistoryScenarios) {
    for (const Scenario& scenario : kScenarios) {
        SCOPED_TRACE(scenario.name);
        // Reading the file again is enough to change the depth; the library is not restarted
        // between scenarios.
        WriteText(resources.path / "rcnv_settings.ini",
                  "[RCNV]\nRCNV_TRACE=1\nMAX_RESTORE=" + std::to_string(scenario.depth) + "\n");
        ASSERT_EQ(RCNVSettingsClass::GetInstance()->ReadSettingsFile(), RCNV_OK);
        // Empties the history the previous scenario left, since all of them run on the same store.
        ASSERT_EQ(RCNV_ClearRAWSettings(), RCNV_OK);
        store->SetExposureBias(0);
        int index = 0;
        for (const Step& step : scenario.steps) {
            SCOPED_TRACE("step " + std::to_string(index++));
            switch (step.op) {
            case Op::Set:
                store->SetExposureBias(step.value);
                break;
            case Op::Push:
                EXPECT_EQ(RCNV_PushHistory(), step.value);
                break;
            case Op::Undo:
                // The argument picks the direction: 0 undoes and 1 redoes.
                EXPECT_EQ(RCNV_RestoreHistory(0), step.value);
                break;
            case Op::Redo:
                EXPECT_EQ(RCNV_RestoreHistory(1), step.value);
                break;
            }
            // Checked after failing steps too, which shows that a refused undo or redo leaves the
            // record and both lists alone.
            EXPECT_EQ(store->GetExposureBias(), step.current);
            EXPECT_EQ(HistoryNum(), std::make_pair(step.undo + step.redo, step.undo));
        }
    }
}

// After 101 pushes the entries are 2 to 101. The first undo gives 101 again, because the current
// record was pushed unchanged, and the hundredth gives 2; one more finds the list empty.
TEST_F(Store, TheDefaultDepthKeepsAHundredEntries) {
    for (long value = 1; value <= 101; ++value) {
        store->SetExposureBias(value);
        ASSERT_EQ(RCNV_PushHistory(), RCNV_OK);
    }
    EXPECT_EQ(HistoryNum(), std::make_pair(100L, 100L));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(RCNV_RestoreHistory(0), RCNV_OK);
    EXPECT_EQ(store->GetExposureBias(), 2) << "the first push was dropped";
    EXPECT_EQ(RCNV_RestoreHistory(0), RCNV_ERR_STATE);
}

// The changed fields are ones IsEqualRAWSettings ignores, so the second push succeeds but the
// count stays at 1.
TEST_F(Store, APushDifferingOnlyInIdentityOrRejectionsAddsNothing) {
    ASSERT_EQ(RCNV_PushHistory(), RCNV_OK);
    RCNV_RAWSettings changed = Current();
    strcpy(changed.strRegProfileName, "Evening");
    strcpy(changed.strSourceFilename, "P1010001.ORW");
    changed.lRejectedImageQuality = 6;
    store->SetRAWSettings(changed);
    EXPECT_EQ(RCNV_PushHistory(), RCNV_OK);
    EXPECT_EQ(HistoryNum(), std::make_pair(1L, 1L));
}

// Fields that don't count for equality must still travel with an entry. The second record is never
// pushed: undo itself has to keep it for the redo.
TEST_F(Store, UndoAndRedoCarryWholeRecords) {
    RCNV_RAWSettings first = Current();
    strcpy(first.strSourceFilename, "A.ORW");
    first.lRejectedColor = 3;
    store->SetRAWSettings(first);
    ASSERT_EQ(RCNV_PushHistory(), RCNV_OK);
    RCNV_RAWSettings second = first;
    // Same length as the name it replaces, so no leftover characters sit behind the terminator to
    // upset the byte comparison.
    strcpy(second.strSourceFilename, "B.ORW");
    second.lSharpness = 10;
    store->SetRAWSettings(second);
    ASSERT_EQ(RCNV_RestoreHistory(0), RCNV_OK);
    EXPECT_TRUE(SameBytes(Current(), first));
    ASSERT_EQ(RCNV_RestoreHistory(1), RCNV_OK);
    EXPECT_TRUE(SameBytes(Current(), second));
}

// The snapshot is separate from the history and holds a copy: later changes to the current record
// don't reach it, and loading does not use it up.
TEST_F(Store, SnapshotSaveAndLoad) {
    store->SetExposureBias(10);
    EXPECT_EQ(RCNV_LoadRAWSettings(), RCNV_OK) << "nothing saved yet";
    EXPECT_EQ(store->GetExposureBias(), 10);
    ASSERT_EQ(RCNV_SaveRAWSettings(), RCNV_OK);
    store->SetExposureBias(20);
    EXPECT_EQ(RCNV_LoadRAWSettings(), RCNV_OK);
    EXPECT_EQ(store->GetExposureBias(), 10);
    store->SetExposureBias(30);
    EXPECT_EQ(RCNV_LoadRAWSettings(), RCNV_OK) << "the snapshot stays for another load";
    EXPECT_EQ(store->GetExposureBias(), 10);
}

TEST_F(Store, ParameterErrors) {
    // Serves as the valid pointer in both calls, so that just one argument is null each time.
    long total = 0;
    EXPECT_EQ(RCNV_GetRAWSettings(nullptr), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_GetHistoryNum(nullptr, &total), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_GetHistoryNum(&total, nullptr), RCNV_ERR_PARAM);
    for (long restore : {2L, -1L, std::numeric_limits<long>::max()})
        EXPECT_EQ(RCNV_RestoreHistory(restore), RCNV_ERR_PARAM) << restore;
}

// Compares the exact log lines of failing and successful calls. The history is still empty for the
// table, so undo and redo both fail.
TEST_F(Store, HistoryLines) {
    struct Case {
        long restore;
        RCNVResultCode result;
        std::vector<std::string> lines;
    };
    // The state error prints as 00001001h and the parameter error as 00001002h. The parameter
    // message itself prints the code in decimal, 4098, which is the same 0x1002.
    const Case cases[] = {
        {1,
         RCNV_ERR_STATE,
         {"--> RestoreHistory(), lRestore=1",
          "RedoRAWSettingsHistory-->,RAWSettingsHistory Redo Buffer is empty error, RedoBufferSize=0",
          "RestoreHistory-->,RAWSettingsClass::RedoRAWSettingsHistory error, result=00001001h",
          "<-- RestoreHistory(), result=00001001h"}},
        {0,
         RCNV_ERR_STATE,
         {"--> RestoreHistory(), lRestore=0",
          "UndoRAWSettingsHistory-->,RAWSettingsHistory Undo Buffer is empty error, UndoBufferSize=0",
          "RestoreHistory-->,RAWSettingsClass::UndoRAWSettingsHistory error, result=00001001h",
          "<-- RestoreHistory(), result=00001001h"}},
        {2,
         RCNV_ERR_PARAM,
         {"--> RestoreHistory(), lRestore=2", "RestoreHistory-->,Parameter error, result=4098, lRestore=2",
          "<-- RestoreHistory(), result=00001002h"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RCNV_RestoreHistory(c.restore), c.result);
        std::vector<std::string> expected = c.lines;
        // Each export logs that it has left the lock after its exit line, so this is the last
        // message of each call.
        expected.push_back("CToolCriticalSectionForMac::LeaveCriticalSection");
        // The whole tail is compared, so an extra line fails as well as a missing one.
        EXPECT_EQ(MessagesFrom(expected.front()), expected);
    }

    long total = 0, current = 0;
    ASSERT_EQ(RCNV_PushHistory(), RCNV_OK);
    ASSERT_EQ(RCNV_GetHistoryNum(&total, &current), RCNV_OK);
    // The last message is the one about the lock, so the exit line is the second from the end.
    EXPECT_EQ(Messages().rbegin()[1], "<-- GetHistoryNum(), result=00000000h, plMaxNum=1, plCurrentNum=1");
    ASSERT_EQ(RCNV_GetHistoryNum(nullptr, &current), RCNV_ERR_PARAM);
    // On this path the exit line carries the result only, without the two counts.
    std::vector<std::string> shortExit = {
        "--> GetHistoryNum()",
        "GetHistoryNum-->,Parameter pointer is NULL, result=00001002h",
        "<-- GetHistoryNum(), result=00001002h",
        "CToolCriticalSectionForMac::LeaveCriticalSection",
    };
    EXPECT_EQ(MessagesFrom(shortExit.front()), shortExit);
}

// Changes a text and two numbers from their defaults, so the dump must show the values of the
// record and not fixed ones.
TEST_F(Store, GetRAWSettingsDumpsTheRecordTwice) {
    RCNV_RAWSettings record = Current();
    strcpy(record.strSerialNumber, "BHX1234");
    record.lWBColorTemp = 5300;
    record.lSmoothSkinEffect = 3;
    store->SetRAWSettings(record);
    ASSERT_EQ(RCNV_GetRAWSettings(&record), RCNV_OK);

    std::vector<std::string> lines = MessagesFrom("--> GetRAWSettings()");
    // One entry line, two dumps of 58 lines each, then the exit and lock lines: 119 in all. A dump
    // is a start line, 56 fields (7 texts and 49 numbers) and an end line. A new field in the
    // record changes this count and the positions used below.
    ASSERT_EQ(lines.size(), 1 + 2 * (1 + 56 + 1) + 2u);
    // The spacing, including the tab after lRejectedFileType, is part of the expected text.
    const std::vector<std::string> head = {
        "OutputLog-->,Current RAWSettings Data Output START",
        "  ->strRegProfileName             = ",
        "  ->strSerialNumber               = BHX1234",
        "  ->strTetherRAWConditonCode      = ",
        "  ->strTetherRAWCompatibilityCode = ",
        "  ->lEditable                     = 0",
        "  ->strSourceFilename             = ",
        "  ->strSourceFilePath             = ",
        "  ->lFileerror                    = 0",
        "  ->lRejectedFileType\t         = -1",
        "  ->lRejectedDynamicRange         = -1",
    };
    // The dumps start at positions 1 and 59, so their end lines are at 58 and 116.
    for (size_t dump : {1u, 59u}) {
        EXPECT_EQ(std::vector<std::string>(lines.begin() + dump, lines.begin() + dump + head.size()), head);
        EXPECT_EQ(lines[dump + 57], "OutputLog-->,Current RAWSettings Data Output END");
    }
    std::vector<std::string> first(lines.begin() + 1, lines.begin() + 59);
    // Gives the position in the first dump. A missing line gives 58, the size of the list, and
    // that fails the neighbour checks below.
    auto at = [&](const std::string& line) {
        return std::find(first.begin(), first.end(), line) - first.begin();
    };
    // The dump has its own order: lSmoothSkinEffect stands between the colour temperature and the
    // highlight tone, not after lColorLustreBlue as in the table of defaults.
    EXPECT_EQ(at("  ->lWBColorTemp                  = 5300") + 1,
              at("  ->lSmoothSkinEffect             = 3"));
    EXPECT_EQ(at("  ->lSmoothSkinEffect             = 3") + 1, at("  ->lHighLightTone                = 0"));
    EXPECT_EQ(at("  ->lColorLustreBlue              = 1") + 1, at("  ->lWBShootCond                  = 1"));
    // Position 0 is the start line and 57 the end line, so 56 is the last field.
    EXPECT_EQ(first[56], "  ->lPortraitEnhancer             = 1");
    EXPECT_EQ(lines.back(), "CToolCriticalSectionForMac::LeaveCriticalSection");
    EXPECT_EQ(lines.rbegin()[1], "<-- GetRAWSettings(), result=00000000h");
}

// Saving logs the snapshot and loading logs the current record, once each. Without a snapshot the
// dump shrinks to three lines and still succeeds.
TEST_F(Store, SaveAndLoadDumpTheSnapshotAndTheCurrentRecord) {
    ASSERT_EQ(store->OutputLogTemp(), RCNV_OK);
    std::vector<std::string> empty = {
        "OutputLogTemp-->,Preserve RAWSettings Data Output START",
        "  -->,Preserve RAWSettings memory enpey",
        "OutputLogTemp-->,Preserve RAWSettings Data Output END",
    };
    EXPECT_EQ(MessagesFrom(empty.front()), empty);

    ASSERT_EQ(RCNV_SaveRAWSettings(), RCNV_OK);
    std::vector<std::string> saved = MessagesFrom("--> SaveRAWSettings()");
    // Entry line, one dump of 58 lines, then the exit and lock lines: 61.
    ASSERT_EQ(saved.size(), 1 + 58 + 2u);
    EXPECT_EQ(saved[1], "OutputLogTemp-->,Preserve RAWSettings Data Output START");
    EXPECT_EQ(saved[2], "  ->strRegProfileName             = ");
    EXPECT_EQ(saved[58], "OutputLogTemp-->,Preserve RAWSettings Data Output END");

    ASSERT_EQ(RCNV_LoadRAWSettings(), RCNV_OK);
    std::vector<std::string> loaded = MessagesFrom("--> LoadRAWSettings()");
    ASSERT_EQ(loaded.size(), 1 + 58 + 2u);
    EXPECT_EQ(loaded[1], "OutputLog-->,Current RAWSettings Data Output START");
}

// The store is called directly and not through an export, so no exit or lock line follows and the
// error is the last message.
TEST_F(Store, AClipboardCopyWithoutACopiedRecordIsLogged) {
    EXPECT_EQ(store->CopyClipboardRAWSettings(), RCNV_ERR_STATE);
    EXPECT_EQ(Messages().back(), "CopyClipboardRAWSettings-->,TempRAWSettings is null error");
}

TEST_F(Store, AMissingStoreEndsTheCallAsUnknown) {
    // Takes away only the store and leaves RCNVClass alive, which gives a different error from
    // having no library at all. `store` now points to a deleted object, so the rest of the test
    // uses exports only.
    RAWSettingsClass::DeleteInstance();
    long total = 0, current = 0;
    EXPECT_EQ(RCNV_PushHistory(), RCNV_ERR_UNKNOWN);
    EXPECT_EQ(RCNV_GetHistoryNum(&total, &current), RCNV_ERR_UNKNOWN);
    EXPECT_EQ(RCNV_ClearRAWSettings(), RCNV_ERR_UNKNOWN);
    std::vector<std::string> lines = MessagesFrom("--> ClearRAWSettings()");
    // Guards the fixed positions read below.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "ClearAllRAWSettings-->,Unknown error");
    EXPECT_EQ(lines[2], "ClearRAWSettings-->,RCNVClass:ClearAllRAWSettings error, result=00009100h");
    // Puts a store back before TearDown deletes the singletons.
    RAWSettingsClass::CreateInstance();
}

} // namespace rawsettings_test
