/*
 * Checks the tables that turn setting names into stored numbers and back, and those that turn a
 * level word such as "Std1" into the list of values it offers. The tests first walk the two table
 * lists in their fixed order, then check single entries and the rules that generated rows follow,
 * and then names or words that must not match. The last test ties both halves together: a value
 * offered by a level table must have a name in the matching setting table. The tests only read the
 * tables, so they can run in any order.
 */
#include "RCNVMapping.h"

#include <gtest/gtest.h>

#include <set>

namespace mapping_test {

using namespace RCNVMapping;

namespace {

// Finds a table by its exact name. It returns a reference and so has no value for "not found"; a
// wrong name throws, which GoogleTest reports as a failure of the calling test.
const SettingTableInfo& Setting(std::string_view name) {
    // The returned reference points into the storage behind this list, so that storage must
    // outlive the call.
    for (const SettingTableInfo& table : SettingTables())
        if (table.tableName == name)
            return table;
    throw std::runtime_error("no table " + std::string(name));
}

// The counterpart for level tables, with the same exact match and the same exception for an
// unknown name.
const LevelTableInfo& Level(std::string_view name) {
    for (const LevelTableInfo& table : LevelTables())
        if (table.tableName == name)
            return table;
    throw std::runtime_error("no level table " + std::string(name));
}

// Lists the values from one end to the other with both ends included, so Range(180, -180, -10) has
// 37 entries. The step must not be 0, or the loop would not end when the start is at or above the
// end.
std::vector<std::int64_t> Range(std::int64_t from, std::int64_t to, std::int64_t step) {
    std::vector<std::int64_t> values;
    // The sign of the step picks the comparison: a rising range runs while v <= to, a falling one
    // while v >= to. A step that points away from the end gives an empty list.
    for (std::int64_t v = from; step > 0 ? v <= to : v >= to; v += step)
        values.push_back(v);
    return values;
}

} // namespace

// ---- Setting-name tables -------------------------------------------------------------------

TEST(SettingTables, EveryTableHasItsRowsInOrderAndElement) {
    struct Expected {
        std::string_view table;
        std::size_t rows;
        std::string_view element;
    };
    // Compared position by position, so a new table needs its entry at the same place here. The
    // element name cannot be derived from the table name: WideDynamicRangeTable belongs to
    // "WideDRange" and OAQModeTable to "OpticAcuityOpt". The counts of regular tables follow from
    // their ranges: -150 to 150 in tens makes 31 rows, and -180 to 180 makes 37.
    const Expected expected[] = {
        {"EditableTable", 2, "Editable"},
        {"RotationAngleTable", 4, "RotationAngle"},
        {"FileerrorTable", 2, "Fileerror"},
        {"ShootingCondTable", 2, "ShootingCondition"},
        {"FileTypeTable", 4, "FileType"},
        {"ImageQualityTable", 3, "ImageQuality"},
        {"ImageSizeTable", 30, "ImageSize"},
        {"ExposureBiasTable", 31, "ExposureBias"},
        {"DynamicRangeTable", 3, "DynamicRange"},
        {"WideDynamicRangeTable", 4, "WideDRange"},
        {"ToneStyleTable", 20, "ToneStyle"},
        {"GrainEffectTable", 3, "GrainEffect"},
        {"GrainEffectSizeTable", 2, "GrainEffectSize"},
        {"ColorLustreBlueTable", 3, "ColorLustreBlue"},
        {"ColorLustreEffectTable", 3, "LustreEffect"},
        {"WBShootCondTable", 2, "WBShootCond"},
        {"WhiteBalanceTable", 15, "WhiteBalance"},
        {"WBColorTempTable", 32, "WBColorTemp"},
        {"SmoothSkinEffectTable", 3, "SmoothSkinEffect"},
        {"HighLightToneTable", 13, "HighlightTone"},
        {"ShadowToneTable", 13, "ShadowTone"},
        {"ColorTable", 9, "Color"},
        {"SharpnessTable", 9, "Sharpness"},
        {"NoiseReductionTable", 9, "NoisReduction"},
        {"OAQModeTable", 2, "OpticAcuityOpt"},
        {"ColorSpaceTable", 2, "ColorSpace"},
        {"BlackImageToneTable", 37, "BlackImageTone"},
        {"MonochromaticColorRGTable", 37, "MonochromaticColor_RG"},
        {"ClarityTable", 11, "Clarity"},
        {"HDRTable", 4, "HDR"},
        {"DigitalTeleConvTable", 2, "DigitalTeleConv"},
        {"PortraitEnhancerTable", 4, "PortraitEnhancer"},
    };
    auto tables = SettingTables();
    // Must stop the test on a mismatch, because the loop indexes the expected array by the size of
    // the table list and would run past its end.
    ASSERT_EQ(tables.size(), std::size(expected));
    for (std::size_t i = 0; i < tables.size(); ++i) {
        SCOPED_TRACE(expected[i].table);
        EXPECT_EQ(tables[i].tableName, expected[i].table);
        EXPECT_EQ(tables[i].profileElement, expected[i].element);
        EXPECT_EQ(tables[i].rows.size(), expected[i].rows);
    }
}

TEST(SettingTables, EveryRowLooksUpBothWays) {
    for (const SettingTableInfo& table : SettingTables()) {
        SCOPED_TRACE(table.tableName);
        // Names and values are distinct, so both maps hold every row.
        EXPECT_EQ(table.map.size(), table.rows.size());
        // The reverse map is one to one, so two rows sharing a value would leave it smaller than
        // the row list. Each value within a table must therefore be unique, as each name must be.
        EXPECT_EQ(table.reverseMap.size(), table.rows.size());
        for (const NameRow& row : table.rows) {
            EXPECT_EQ(ValueOfName(table.map, row.name), row.value) << row.name;
            // The lookup returns an optional. Compared with a plain string, an empty one counts as
            // unequal, so a missing value fails here without a separate check.
            EXPECT_EQ(NameOfValue(table.reverseMap, row.value), std::string(row.name)) << row.value;
            // The bimap's own name side agrees with the map.
            auto left = table.reverseMap.left.find(std::string(row.name));
            // Has to stop the test on a miss, since the next line dereferences the iterator.
            ASSERT_NE(left, table.reverseMap.left.end());
            EXPECT_EQ(left->second, row.value);
        }
    }
}

TEST(SettingTables, SpotValues) {
    struct Spot {
        std::string_view table;
        std::string_view name;
        std::int64_t value;
    };
    // Picks rows whose value cannot be read off the name. Exposure bias counts 30 per full step,
    // so "P5P00" is 150, "M0P33" is -10 and "P1P67" is 50. Tone, colour and sharpness hold ten
    // times their name, so "-0.5" is -5. Noise reduction follows no such rule: "2" is 0, "0" is
    // 8192 and "-4" is 0x8000.
    const Spot spots[] = {
        {"EditableTable", "TRUE", 0},
        {"EditableTable", "FALSE", 1},
        {"RotationAngleTable", "270", 4},
        {"FileerrorTable", "NONE", 0},
        {"ShootingCondTable", "OFF", 2},
        {"FileTypeTable", "HIF", 18},
        {"FileTypeTable", "TIF_16BIT", 11},
        {"ImageQualityTable", "SuperFine", 6},
        {"ImageSizeTable", "L4x3", 14},
        {"ImageSizeTable", "S3x2", 1},
        {"ImageSizeTable", "M17x6", 25},
        {"ImageSizeTable", "PRINTO_WIDE", 30},
        {"ExposureBiasTable", "0", 0},
        {"ExposureBiasTable", "M5P00", -150},
        {"ExposureBiasTable", "M0P33", -10},
        {"ExposureBiasTable", "P1P67", 50},
        {"ExposureBiasTable", "P5P00", 150},
        {"DynamicRangeTable", "400", 400},
        {"WideDynamicRangeTable", "P3", 3},
        {"ToneStyleTable", "Patina", 11},
        {"ToneStyleTable", "Sepia", 10},
        {"ToneStyleTable", "Verida", 20},
        {"GrainEffectSizeTable", "LARGE", 2},
        {"ColorLustreEffectTable", "STRONG", 3},
        {"WhiteBalanceTable", "Auto_White", 0x8020},
        {"WhiteBalanceTable", "Custom3", 0x800A},
        {"WhiteBalanceTable", "UWater", 8},
        {"WhiteBalanceTable", "INVALID", 0},
        {"WBColorTempTable", "10000K", 10000},
        {"WBColorTempTable", "2950K", 2950},
        {"WBColorTempTable", "INVALID", 0},
        {"HighLightToneTable", "-0.5", -5},
        {"HighLightToneTable", "3.5", 35},
        {"ShadowToneTable", "-2", -20},
        {"ColorTable", "-4", -40},
        {"SharpnessTable", "3", 30},
        {"NoiseReductionTable", "2", 0},
        {"NoiseReductionTable", "0", 8192},
        {"NoiseReductionTable", "-4", 0x8000},
        {"OAQModeTable", "ON", 1},
        {"ColorSpaceTable", "AdobeRGB", 2},
        {"BlackImageToneTable", "1", 10},
        {"BlackImageToneTable", "10", 100},
        {"BlackImageToneTable", "-18", -180},
        {"MonochromaticColorRGTable", "1", 10},
        {"MonochromaticColorRGTable", "10", 100},
        {"ClarityTable", "-5", -50},
        {"HDRTable", "200", 1},
        {"HDRTable", "800PLUS", 4},
        {"DigitalTeleConvTable", "OFF", 2},
        {"PortraitEnhancerTable", "HARD", 4},
    };
    for (const Spot& spot : spots) {
        // Names the table and the row in any failure, since the same name, such as "OFF" or
        // "INVALID", occurs in several tables.
        SCOPED_TRACE(std::string(spot.table) + " " + std::string(spot.name));
        const SettingTableInfo& table = Setting(spot.table);
        EXPECT_EQ(ValueOfName(table.map, spot.name), spot.value);
        EXPECT_EQ(NameOfValue(table.reverseMap, spot.value), std::string(spot.name));
    }
    // The same name stands for different values in different tables.
    EXPECT_EQ(ValueOfName(DynamicRangeMap, "200"), 200);
    // A caller must therefore pick the map by setting: "200" is 200 as a dynamic range but 1 as an
    // HDR mode.
    EXPECT_EQ(ValueOfName(HDRMap, "200"), 1);
    // The value 0 of the noise reduction is named "2".
    EXPECT_EQ(NameOfValue(NoiseReductionReverseMap, 0), "2");
}

TEST(SettingTables, UnknownNamesAndValuesHaveNoAnswer) {
    struct Miss {
        std::string_view table;
        std::string_view name;
    };
    // Names are compared exactly: no case folding, no sign or number forms.
    const Miss names[] = {
        {"GrainEffectTable", "off"},  {"ColorTable", "+1"},           {"HighLightToneTable", "1.0"},
        {"HighLightToneTable", "+1"}, {"ExposureBiasTable", "P0P00"}, {"ExposureBiasTable", "M0P00"},
        {"FileTypeTable", "jpg"},     {"ToneStyleTable", ""},         {"WBColorTempTable", "5250K"},
        {"ColorTable", " 1"},         {"ColorTable", "1 "},
    };
    // A miss gives an empty optional, not 0, which matters because 0 is a real value in several
    // tables. "P0P00" and "M0P00" miss because the zero of the exposure bias is named "0".
    for (const Miss& miss : names)
        EXPECT_EQ(ValueOfName(Setting(miss.table).map, miss.name), std::nullopt)
            << miss.table << " [" << miss.name << "]";

    struct MissValue {
        std::string_view table;
        std::int64_t value;
    };
    // Each value lies just outside its table or between two rows. Tone styles end at 20, so 21
    // misses; HDR values start at 1, so 0 misses; the bias moves in tens, so 5 misses. File type
    // 1, which inspection gives an ORW file, has no name in the setting table.
    const MissValue values[] = {
        {"ColorTable", 5}, {"FileTypeTable", 1},   {"DynamicRangeTable", 4000}, {"WBColorTempTable", 5250},
        {"HDRTable", 0},   {"ToneStyleTable", 21}, {"ExposureBiasTable", 5},    {"NoiseReductionTable", 10}};
    for (const MissValue& miss : values)
        EXPECT_EQ(NameOfValue(Setting(miss.table).reverseMap, miss.value), std::nullopt)
            << miss.table << " " << miss.value;
}

TEST(SettingTables, GeneratedRowsFollowTheirRules) {
    // Exposure bias ascends from -150 to 150 in steps of 10.
    std::vector<std::int64_t> bias;
    for (const NameRow& row : ExposureBiasTable)
        bias.push_back(row.value);
    // Comparing the whole list checks both ends, the order and the absence of gaps in one step: 31
    // values.
    EXPECT_EQ(bias, Range(-150, 150, 10));

    // The monochrome tables name -180..180 in steps of 10, each ten times its name, from the top.
    for (auto table : {BlackImageToneTable, MonochromaticColorRGTable}) {
        std::vector<std::int64_t> values;
        for (const NameRow& row : table) {
            values.push_back(row.value);
            // Dividing by ten gives back the name: 100 becomes "10" and -180 becomes "-18". The
            // division drops a remainder, so a value such as 105 would pass here; the range
            // comparison below is what rules it out.
            EXPECT_EQ(std::to_string(row.value / 10), row.name);
        }
        EXPECT_EQ(values, Range(180, -180, -10));
    }

    // Colour temperatures descend, each named by its number and "K", then "INVALID".
    ASSERT_EQ(WBColorTempTable.size(), 32u);
    // Stops before the last row. That row is "INVALID" with the value 0, which does not fit the
    // rule of number plus "K" and is checked by itself after the loop.
    for (std::size_t i = 0; i + 1 < WBColorTempTable.size(); ++i) {
        EXPECT_EQ(WBColorTempTable[i].name, std::to_string(WBColorTempTable[i].value) + "K");
        // The first row has no predecessor to compare with; without this test the index would wrap
        // below zero.
        if (i > 0) {
            EXPECT_LT(WBColorTempTable[i].value, WBColorTempTable[i - 1].value);
        }
    }
    EXPECT_EQ(WBColorTempTable.back().name, "INVALID");

    // The tables said to share their rows do.
    auto same = [](std::span<const NameRow> a, std::span<const NameRow> b) {
        // The sizes are compared first because the loop indexes both lists by the length of the
        // first.
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].name != b[i].name || a[i].value != b[i].value)
                return false;
        // True means equal names and values row by row; whether the tables also share storage is
        // not tested.
        return true;
    };
    EXPECT_TRUE(same(HighLightToneTable, ShadowToneTable));
    EXPECT_TRUE(same(ColorTable, SharpnessTable));
    EXPECT_TRUE(same(BlackImageToneTable, MonochromaticColorRGTable));
}

TEST(SettingTables, CreateReverseMapHoldsEveryPair) {
    // A small map made here keeps the check independent of the real tables, and the negative value
    // shows that the sign survives the reversal.
    NameMap map{{"a", 1}, {"b", 2}, {"c", -3}};
    ReverseMap reverse = CreateReverseMap(map);
    ASSERT_EQ(reverse.size(), 3u);
    EXPECT_EQ(NameOfValue(reverse, -3), "c");
    // Uses the name side of the reverse map directly; at() throws if the name is missing.
    EXPECT_EQ(reverse.left.at("b"), 2);
    // An empty map is valid input and gives an empty reverse map.
    EXPECT_TRUE(CreateReverseMap({}).empty());
}

// ---- Level tables --------------------------------------------------------------------------

TEST(LevelTables, EveryTableHasItsRows) {
    struct Expected {
        std::string_view table;
        std::size_t rows;
    };
    // The counts are rows, not distinct values, since a value is repeated for each word that
    // offers it. FileTypeParamTable has 10 rows: 2 for "Std1", 3 for "Ext1", 4 for "Ext2" and 1
    // for "false".
    const Expected expected[] = {
        {"FileTypeParamTable", 10},
        {"ImageSizeParamTable", 107},
        {"ImageQualityParamTable", 5},
        {"ExposureBiasParamTable", 47},
        {"DynamicRangeParamTable", 3},
        {"WideDRangeParamTable", 3},
        {"ToneStyleParamTable", 105},
        {"GrainEffectParamTable", 3},
        {"GrainEffectSizeParamTable", 2},
        {"LustreEffectParamTable", 3},
        {"WhiteBalanceParamTable", 26},
        {"WBColorTempParamTable", 31},
        {"smoothSkinEffectParamTable", 3},
        {"HighlightToneParamTable", 20},
        {"ShadowToneParamTable", 20},
        {"ColorParamTable", 9},
        {"SharpnessParamTable", 9},
        {"NoiseReductionParamTable", 18},
        {"OAQModeParamTable", 2},
        {"ColorSpaceParamTable", 2},
        {"BlackImageToneParamTable", 19},
        {"MonochromaticColorWCParamTable", 37},
        {"MonochromaticColorRGParamTable", 37},
        {"ColorLustreBlueParamTable", 3},
        {"ClarityParamTable", 11},
        {"RatingParamTable", 2},
        {"BatteryTypeParamTable", 2},
        {"CustomSettingParamTable", 2},
        {"HDRParamTable", 4},
        {"DigitalTeleConvParamTable", 2},
        {"PortraitEnhancerParamTable", 4},
    };
    auto tables = LevelTables();
    // Stops the test on a different count, as the loop uses one index for both lists.
    ASSERT_EQ(tables.size(), std::size(expected));
    for (std::size_t i = 0; i < tables.size(); ++i) {
        SCOPED_TRACE(expected[i].table);
        EXPECT_EQ(tables[i].tableName, expected[i].table);
        EXPECT_EQ(tables[i].rows.size(), expected[i].rows);
        // The lookup must keep repeated words. A map with unique keys would hold one entry per
        // word and come out smaller than the row list.
        EXPECT_EQ(tables[i].param.size(), expected[i].rows);
    }
}

// Rebuilds the list for each word by a plain scan of the rows and compares it with the lookup.
// That covers the order as well as the content, because the scan keeps the row order.
TEST(LevelTables, EachWordYieldsItsRowsInRowOrder) {
    for (const LevelTableInfo& table : LevelTables()) {
        SCOPED_TRACE(table.tableName);
        // The set reduces the rows to their distinct words, so each list is compared once. It
        // holds views into the table's own text and copies nothing.
        std::set<std::string_view> words;
        for (const LevelRow& row : table.rows)
            words.insert(row.word);
        std::size_t total = 0;
        for (std::string_view word : words) {
            std::vector<std::int64_t> expected;
            for (const LevelRow& row : table.rows)
                if (row.word == word)
                    expected.push_back(row.value);
            EXPECT_EQ(LevelValues(table.param, word), expected) << word;
            // The same word twice gives the same list.
            EXPECT_EQ(LevelValues(table.param, word), LevelValues(table.param, word));
            // Each row belongs to exactly one word, so the lists together must account for every
            // row of the table.
            total += expected.size();
        }
        EXPECT_EQ(total, table.rows.size());
    }
}

TEST(LevelTables, SpotLists) {
    using V = std::vector<std::int64_t>;
    // The lists keep the order of the rows and are not sorted, as "Ext2" below shows with 7, 18,
    // 9, 11. Reordering the rows of a table therefore changes what these calls return.
    EXPECT_EQ(LevelValues(FileTypeParam, "Std1"), (V{7, 9}));
    EXPECT_EQ(LevelValues(FileTypeParam, "Ext1"), (V{7, 9, 11}));
    EXPECT_EQ(LevelValues(FileTypeParam, "Ext2"), (V{7, 18, 9, 11}));
    EXPECT_EQ(LevelValues(FileTypeParam, "false"), (V{7}));
    EXPECT_EQ(LevelValues(ImageSizeParam, "Std4"), (V{7, 8, 9, 4, 5, 6, 1, 2, 3, 28, 29, 30}));
    EXPECT_EQ(LevelValues(ImageSizeParam, "Ext3").size(), 27u);
    EXPECT_EQ(LevelValues(ImageQualityParam, "Ext1"), (V{6, 2, 3}));
    EXPECT_EQ(LevelValues(ExposureBiasParam, "M5P5"), Range(150, -150, -10));
    // The bounds follow from 30 per full step: minus 2 is -60 and plus 3 is 90, which gives 16
    // values. With the 31 values of "M5P5" that makes the 47 rows of the table.
    EXPECT_EQ(LevelValues(ExposureBiasParam, "M2P3"), Range(90, -60, -10));
    EXPECT_EQ(LevelValues(WideDRangeParam, "true"), (V{2, 1, 0}));

    V std6 = LevelValues(ToneStyleParam, "Std6");
    ASSERT_EQ(std6.size(), 20u);
    // The value 20 stands fifth rather than last, so the position in the list does not follow the
    // size of the number.
    EXPECT_EQ(std6[4], 20);
    V std1 = LevelValues(ToneStyleParam, "Std1");
    EXPECT_EQ(std1.size(), 15u);
    // "Std1" offers 15 styles with no value above 15, while "Std6" offers all 20.
    for (std::int64_t v : std1)
        EXPECT_LE(v, 15);

    EXPECT_EQ(LevelValues(WhiteBalanceParam, "Std1").size(), 12u);
    // These 14 values and the 12 of "Std1" make up the 26 rows of the table.
    EXPECT_EQ(LevelValues(WhiteBalanceParam, "Std2"), (V{0x8020, 2, 0x8021, 0x8008, 0x8009, 0x800A, 0x8007, 4,
                                                         0x8006, 0x8001, 0x8002, 0x8003, 6, 8}));
    EXPECT_EQ(LevelValues(WBColorTempParam, "Std1").front(), 10000);
    EXPECT_EQ(LevelValues(WBColorTempParam, "Std1").back(), 2500);
    // "Std1" offers whole steps only, 7 values. The 13 values of "Std2", checked for the shadows
    // below, bring the total to the 20 rows of the table.
    EXPECT_EQ(LevelValues(HighlightToneParam, "Std1"), (V{40, 30, 20, 10, 0, -10, -20}));
    EXPECT_EQ(LevelValues(ShadowToneParam, "Std2").size(), 13u);
    EXPECT_EQ(LevelValues(NoiseReductionParam, "Std1"), LevelValues(NoiseReductionParam, "Std2"));
    // From 90 down to -90 is 19 values, half the range of the setting table, which names values up
    // to 180. The monochrome tables below use the full range.
    EXPECT_EQ(LevelValues(BlackImageToneParam, "true"), Range(90, -90, -10));
    EXPECT_EQ(LevelValues(MonochromaticColorWCParam, "true"), Range(180, -180, -10));
    EXPECT_EQ(LevelValues(ClarityParam, "true"), Range(50, -50, -10));
    // The word "false" still has a row here, so it yields a list holding 0 and not an empty list.
    EXPECT_EQ(LevelValues(RatingParam, "false"), (V{0}));
    EXPECT_EQ(LevelValues(BatteryTypeParam, "Type2"), (V{2}));
    EXPECT_EQ(LevelValues(GrainEffectSizeParam, "Std2"), (V{2, 1}));
    EXPECT_EQ(LevelValues(PortraitEnhancerParam, "true"), (V{4, 3, 2, 1}));
}

// An unknown word gives an empty list and no exception, so a caller has to treat "empty" as the
// miss. Words match exactly, including case and trailing blanks.
TEST(LevelTables, UnknownWordsYieldNothing) {
    EXPECT_TRUE(LevelValues(WhiteBalanceParam, "Std3").empty());
    // "Std1" exists in other tables but not in this one, which knows "Std2". A word valid for one
    // setting is not valid for another.
    EXPECT_TRUE(LevelValues(GrainEffectSizeParam, "Std1").empty());
    EXPECT_TRUE(LevelValues(NoiseReductionParam, "type1").empty());
    EXPECT_TRUE(LevelValues(FileTypeParam, "ext2").empty());
    EXPECT_TRUE(LevelValues(FileTypeParam, "Ext2 ").empty());
    EXPECT_TRUE(LevelValues(ColorParam, "TRUE").empty());
    EXPECT_TRUE(LevelValues(ColorParam, "").empty());
}

TEST(LevelTables, ValuesAreNamedByTheirSettingTable) {
    // Every level value except the rating, battery and custom-setting flags has a name.
    const std::pair<std::string_view, std::string_view> pairs[] = {
        {"FileTypeParamTable", "FileTypeTable"},
        {"ImageSizeParamTable", "ImageSizeTable"},
        {"ImageQualityParamTable", "ImageQualityTable"},
        {"ExposureBiasParamTable", "ExposureBiasTable"},
        {"DynamicRangeParamTable", "DynamicRangeTable"},
        {"WideDRangeParamTable", "WideDynamicRangeTable"},
        {"ToneStyleParamTable", "ToneStyleTable"},
        {"GrainEffectParamTable", "GrainEffectTable"},
        {"GrainEffectSizeParamTable", "GrainEffectSizeTable"},
        {"LustreEffectParamTable", "ColorLustreEffectTable"},
        {"WhiteBalanceParamTable", "WhiteBalanceTable"},
        {"WBColorTempParamTable", "WBColorTempTable"},
        {"smoothSkinEffectParamTable", "SmoothSkinEffectTable"},
        {"HighlightToneParamTable", "HighLightToneTable"},
        {"ShadowToneParamTable", "ShadowToneTable"},
        {"ColorParamTable", "ColorTable"},
        {"SharpnessParamTable", "SharpnessTable"},
        {"NoiseReductionParamTable", "NoiseReductionTable"},
        {"OAQModeParamTable", "OAQModeTable"},
        {"ColorSpaceParamTable", "ColorSpaceTable"},
        {"BlackImageToneParamTable", "BlackImageToneTable"},
        {"MonochromaticColorWCParamTable", "BlackImageToneTable"},
        {"MonochromaticColorRGParamTable", "MonochromaticColorRGTable"},
        {"ColorLustreBlueParamTable", "ColorLustreBlueTable"},
        {"ClarityParamTable", "ClarityTable"},
        {"HDRParamTable", "HDRTable"},
        {"DigitalTeleConvParamTable", "DigitalTeleConvTable"},
        {"PortraitEnhancerParamTable", "PortraitEnhancerTable"},
    };
    // The 28 pairs cover all level tables but the three flag tables. Pairs are spelled out because
    // the names do not always correspond: MonochromaticColorWCParamTable takes its names from
    // BlackImageToneTable. A renamed table makes Level or Setting throw instead of being skipped.
    for (const auto& [level, setting] : pairs) {
        SCOPED_TRACE(level);
        // A level value without a name could be offered but not written out by name, so a new
        // value in a level table needs a row in its setting table too.
        for (const LevelRow& row : Level(level).rows)
            EXPECT_TRUE(NameOfValue(Setting(setting).reverseMap, row.value).has_value()) << row.value;
    }
    // "P3" has a name but no camera offers it.
    for (const LevelRow& row : WideDRangeParamTable)
        EXPECT_NE(row.value, 3);
}

} // namespace mapping_test
