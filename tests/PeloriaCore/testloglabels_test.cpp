// The operation log's labels and value maps, and the settings summary built from a record.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TestLogger.h"

namespace testloglabels_test {

namespace {

using Rows = std::vector<std::pair<long, std::string>>;

// Sets only the slots named in the list; the others keep no value, which is different from holding
// an empty text. The order of the pairs does not matter, since each one carries its slot number.
TestLogger::tagSettingsInfo Record(const std::vector<std::pair<std::size_t, std::string>>& texts) {
    TestLogger::tagSettingsInfo record;
    for (const auto& [slot, text] : texts)
        record.texts[slot] = text;
    return record;
}

} // namespace

// The first entry is the separator, the next 28 are the labels of the settings slots, and the last
// four belong to the battery text. The label of slot n is therefore entry n + 1: slot 0 has "形:"
// and slot 27 has "回:". Inserting or moving an entry shifts the labels of the slots behind it.
// Several labels are equal on purpose of position, such as "モ:" for slots 7 and 8, so a label
// alone does not identify its slot.
TEST(TestLogLabels, ThirtyThreeLabelsInOrder) {
    const std::vector<std::string> expected = {
        "&",
        "形:",
        "サ:",
        "質:",
        "増:",
        "ダ:",
        "ワ:",
        "フ:",
        "モ:",
        "モ:",
        "グ:",
        "粒:",
        "カ:",
        "ブ:",
        "ス:",
        "ホ:",
        "\xEF\xBC\xB7:", // full-width W
        "ハ:",
        "シ:",
        "カ:",
        "シ:",
        "ノ:",
        "美:",
        "明:",
        "点:",
        "\xEF\xBC\xA8:", // full-width H
        "デ:",
        "色:",
        "回:",
        "ボディ1:",
        "ボディ2:",
        "グリップ1:",
        "グリップ2:",
    };
    // Must stop the test on a mismatch, because the loop indexes both lists with the same n.
    ASSERT_EQ(std::size(TESTLOG_LABELS), expected.size());
    for (std::size_t n = 0; n < expected.size(); ++n)
        EXPECT_EQ(TESTLOG_LABELS[n], expected[n]) << n;
}

// The values are the camera library's numbers and follow no common rule. Exposure bias counts ten
// per third of a stop, so -40 is "-1 1/3 EV", while tone values count ten per whole step, so -15
// is "-1.5". Noise reduction is not in numeric order: 0 is "+2" and 0x2000 is "0". White balance
// shifts carry no plus sign, unlike the tone maps. For the grain effect 1 means "OFF", but for the
// digital teleconverter 1 means "ON".
TEST(TestLogLabels, EveryRowOfEveryMap) {
    const struct {
        const char* name;
        // A pointer to member, so one loop can pick each map out of the same LabelMaps object. The
        // colour temperature map is left to the next test, which computes its rows.
        TestLogger::LabelMap TestLogger::LabelMaps::*map;
        // A list of pairs instead of a map, so the rows do not pass through the type under test.
        Rows rows;
    } maps[] = {
        {"fileType",
         &TestLogger::LabelMaps::fileType,
         {{7, "JPEG"}, {9, "TIFF"}, {11, "TIFF16"}, {18, "HEIF"}}},
        {"imageSize",
         &TestLogger::LabelMaps::imageSize,
         {{1, "S 3:2"},    {2, "S 16:9"},  {3, "S 1:1"},        {4, "M 3:2"},          {5, "M 16:9"},
          {6, "M 1:1"},    {7, "L 3:2"},   {8, "L 16:9"},       {9, "L 1:1"},          {10, "S 4:3"},
          {11, "S 65:24"}, {12, "S 5:4"},  {13, "S 7:6"},       {14, "L 4:3"},         {15, "L 65:24"},
          {16, "L 5:4"},   {17, "L 7:6"},  {18, "M 4:3"},       {19, "M 65:24"},       {20, "M 5:4"},
          {21, "M 7:6"},   {22, "L 3:4"},  {23, "L 17:6"},      {24, "M 3:4"},         {25, "M 17:6"},
          {26, "S 3:4"},   {27, "S 17:6"}, {28, "printo mini"}, {29, "printo SQUARE"}, {30, "printo WIDE"}}},
        {"imageQuality",
         &TestLogger::LabelMaps::imageQuality,
         {{2, "FINE"},
          {3, "NORMAL"},
          {6, "SUPER FINE"},
          {20, "HEIF"},
          {21, "HEIF SUPER FINE"},
          {22, "HEIF FINE"},
          {23, "HEIF NORMAL"}}},
        {"exposureBias",
         &TestLogger::LabelMaps::exposureBias,
         {{-150, "-5 EV"},     {-140, "-4 2/3 EV"}, {-130, "-4 1/3 EV"}, {-120, "-4 EV"},
          {-110, "-3 2/3 EV"}, {-100, "-3 1/3 EV"}, {-90, "-3 EV"},      {-80, "-2 2/3 EV"},
          {-70, "-2 1/3 EV"},  {-60, "-2 EV"},      {-50, "-1 2/3 EV"},  {-40, "-1 1/3 EV"},
          {-30, "-1 EV"},      {-20, "-2/3 EV"},    {-10, "-1/3 EV"},    {0, "0 EV"},
          {10, "+1/3 EV"},     {20, "+2/3 EV"},     {30, "+1 EV"},       {40, "+1 1/3 EV"},
          {50, "+1 2/3 EV"},   {60, "+2 EV"},       {70, "+2 1/3 EV"},   {80, "+2 2/3 EV"},
          {90, "+3 EV"},       {100, "+3 1/3 EV"},  {110, "+3 2/3 EV"},  {120, "+4 EV"},
          {130, "+4 1/3 EV"},  {140, "+4 2/3 EV"},  {150, "+5 EV"}}},
        {"dynamicRange",
         &TestLogger::LabelMaps::dynamicRange,
         {{100, "DR100"}, {200, "DR200"}, {400, "DR400"}, {800, "DR800"}}},
        {"wideDRange", &TestLogger::LabelMaps::wideDRange, {{0, "OFF"}, {1, "弱"}, {2, "強"}, {3, "強強"}}},
        {"toneStyle",
         &TestLogger::LabelMaps::toneStyle,
         {{1, "TERRANE/スタンダード"},
          {2, "Brilla/ビビッド"},
          {3, "MOLLINA/ソフト"},
          {4, "SALON Hi"},
          {5, "SALON Std"},
          {6, "モノクロ"},
          {7, "モノクロ+Yeフィルター"},
          {8, "モノクロ+Rフィルター"},
          {9, "モノクロ+Gフィルター"},
          {10, "セピア"},
          {11, "PATINA"},
          {12, "GRANITO"},
          {13, "GRANITO+Yeフィルター"},
          {14, "GRANITO+Rフィルター"},
          {15, "GRANITO+Gフィルター"},
          {16, "CINEVA/シネマ"},
          {17, "ARCHIVA"},
          {18, "Silver Leaf"},
          {19, "MEMORIA"},
          {20, "VERIDA"}}},
        {"blackImageTone",
         &TestLogger::LabelMaps::blackImageTone,
         {{-90, "-9"},
          {-80, "-8"},
          {-70, "-7"},
          {-60, "-6"},
          {-50, "-5"},
          {-40, "-4"},
          {-30, "-3"},
          {-20, "-2"},
          {-10, "-1"},
          {0, "0"},
          {10, "+1"},
          {20, "+2"},
          {30, "+3"},
          {40, "+4"},
          {50, "+5"},
          {60, "+6"},
          {70, "+7"},
          {80, "+8"},
          {90, "+9"}}},
        {"monochromaticColor",
         &TestLogger::LabelMaps::monochromaticColor,
         {{-180, "-18"}, {-170, "-17"}, {-160, "-16"}, {-150, "-15"}, {-140, "-14"}, {-130, "-13"},
          {-120, "-12"}, {-110, "-11"}, {-100, "-10"}, {-90, "-9"},   {-80, "-8"},   {-70, "-7"},
          {-60, "-6"},   {-50, "-5"},   {-40, "-4"},   {-30, "-3"},   {-20, "-2"},   {-10, "-1"},
          {0, "0"},      {10, "+1"},    {20, "+2"},    {30, "+3"},    {40, "+4"},    {50, "+5"},
          {60, "+6"},    {70, "+7"},    {80, "+8"},    {90, "+9"},    {100, "+10"},  {110, "+11"},
          {120, "+12"},  {130, "+13"},  {140, "+14"},  {150, "+15"},  {160, "+16"},  {170, "+17"},
          {180, "+18"}}},
        {"grainEffect", &TestLogger::LabelMaps::grainEffect, {{1, "OFF"}, {2, "弱"}, {3, "強"}}},
        {"lustreEffect", &TestLogger::LabelMaps::lustreEffect, {{1, "OFF"}, {2, "弱"}, {3, "強"}}},
        {"colorLustreBlue", &TestLogger::LabelMaps::colorLustreBlue, {{1, "OFF"}, {2, "弱"}, {3, "強"}}},
        {"smoothSkinEffect", &TestLogger::LabelMaps::smoothSkinEffect, {{1, "OFF"}, {2, "弱"}, {3, "強"}}},
        {"grainEffectSize", &TestLogger::LabelMaps::grainEffectSize, {{0, "OFF"}, {1, "小"}, {2, "大"}}},
        {"whiteBalanceMode",
         &TestLogger::LabelMaps::whiteBalanceMode,
         {{2, "AUTO"},
          {4, "晴れ"},
          {6, "電球"},
          {8, "水中"},
          {0x8001, "蛍光灯1"},
          {0x8002, "蛍光灯2"},
          {0x8003, "蛍光灯3"},
          {0x8006, "日陰"},
          {0x8007, "色温度設定"},
          {0x8008, "カスタム1"},
          {0x8009, "カスタム2"},
          {0x800A, "カスタム3"},
          {0x8020, "AUTO 強"},
          {0x8021, "AUTO 弱"},
          {0x9001, "撮影時WB"}}},
        {"whiteBalanceShift",
         &TestLogger::LabelMaps::whiteBalanceShift,
         {{-9, "-9"},
          {-8, "-8"},
          {-7, "-7"},
          {-6, "-6"},
          {-5, "-5"},
          {-4, "-4"},
          {-3, "-3"},
          {-2, "-2"},
          {-1, "-1"},
          {0, "0"},
          {1, "1"},
          {2, "2"},
          {3, "3"},
          {4, "4"},
          {5, "5"},
          {6, "6"},
          {7, "7"},
          {8, "8"},
          {9, "9"}}},
        {"highlightTone",
         &TestLogger::LabelMaps::highlightTone,
         {{-20, "-2"},
          {-15, "-1.5"},
          {-10, "-1"},
          {-5, "-0.5"},
          {0, "0"},
          {5, "+0.5"},
          {10, "+1"},
          {15, "+1.5"},
          {20, "+2"},
          {25, "+2.5"},
          {30, "+3"},
          {35, "+3.5"},
          {40, "+4"}}},
        {"shadowTone",
         &TestLogger::LabelMaps::shadowTone,
         {{-20, "-2"},
          {-15, "-1.5"},
          {-10, "-1"},
          {-5, "-0.5"},
          {0, "0"},
          {5, "+0.5"},
          {10, "+1"},
          {15, "+1.5"},
          {20, "+2"},
          {25, "+2.5"},
          {30, "+3"},
          {35, "+3.5"},
          {40, "+4"}}},
        {"color",
         &TestLogger::LabelMaps::color,
         {{-40, "-4"},
          {-30, "-3"},
          {-20, "-2"},
          {-10, "-1"},
          {0, "0"},
          {10, "+1"},
          {20, "+2"},
          {30, "+3"},
          {40, "+4"}}},
        {"sharpness",
         &TestLogger::LabelMaps::sharpness,
         {{-40, "-4"},
          {-30, "-3"},
          {-20, "-2"},
          {-10, "-1"},
          {0, "0"},
          {10, "+1"},
          {20, "+2"},
          {30, "+3"},
          {40, "+4"}}},
        {"noiseReduction",
         &TestLogger::LabelMaps::noiseReduction,
         {{0x5000, "+4"},
          {0x6000, "+3"},
          {0, "+2"},
          {0x1000, "+1"},
          {0x2000, "0"},
          {0x3000, "-1"},
          {0x4000, "-2"},
          {0x7000, "-3"},
          {0x8000, "-4"}}},
        {"portraitEnhancer",
         &TestLogger::LabelMaps::portraitEnhancer,
         {{1, "OFF"}, {2, "弱"}, {3, "中"}, {4, "強"}}},
        {"clarity",
         &TestLogger::LabelMaps::clarity,
         {{-50, "-5"},
          {-40, "-4"},
          {-30, "-3"},
          {-20, "-2"},
          {-10, "-1"},
          {0, "0"},
          {10, "+1"},
          {20, "+2"},
          {30, "+3"},
          {40, "+4"},
          {50, "+5"}}},
        {"opticAcuity", &TestLogger::LabelMaps::opticAcuity, {{1, "ON"}, {2, "OFF"}}},
        {"digitalTeleConv", &TestLogger::LabelMaps::digitalTeleConv, {{1, "ON"}, {2, "OFF"}}},
        {"hdr",
         &TestLogger::LabelMaps::hdr,
         {{0, "OFF"}, {1, "200"}, {2, "400"}, {3, "800"}, {4, "800PLUS"}}},
        {"colorSpace", &TestLogger::LabelMaps::colorSpace, {{1, "sRGB"}, {2, "Adobe RGB"}}},
        {"rotation",
         &TestLogger::LabelMaps::rotation,
         {{1, "初期状態"}, {2, "右90度回転"}, {3, "180度回転"}, {4, "左90度回転"}}},
    };
    const TestLogger::LabelMaps& labels = TestLogger::GetLabelMaps();
    for (const auto& m : maps) {
        const TestLogger::LabelMap& map = labels.*m.map;
        // Equal size together with every row being found means that the map holds these rows and
        // no others. A row added to a map must be added here as well.
        EXPECT_EQ(map.size(), m.rows.size()) << m.name;
        for (const auto& [value, text] : m.rows) {
            const auto found = map.find(value);
            // Stops before found is dereferenced, since an unknown value gives end().
            ASSERT_NE(found, map.end()) << m.name << " " << value;
            EXPECT_EQ(found->second, text) << m.name << " " << value;
        }
    }
}

TEST(TestLogLabels, ColourTemperatureFrom2500To10000InTens) {
    const TestLogger::LabelMap& map = TestLogger::GetLabelMaps().whiteBalanceColorTemp;
    // (10000 - 2500) / 10 + 1 = 751 temperatures, and one more entry for 0.
    EXPECT_EQ(map.size(), 752u);
    // 0 has an entry with an empty text. That makes it a known value, so a white balance mode set
    // without a temperature can still be shown.
    EXPECT_EQ(map.at(0), "");
    for (long kelvin = 2500; kelvin <= 10000; kelvin += 10)
        EXPECT_EQ(map.at(kelvin), std::to_string(kelvin) + "K");
    // One step below and one above the range, a value between two steps, a negative one, and 5,
    // which lies between the entry for 0 and the first temperature.
    for (long missing : {2490L, 2505L, 10010L, -10L, 5L})
        EXPECT_EQ(map.count(missing), 0u) << missing;
    // The two ends once more as literal texts, independent of the std::to_string used in the loop.
    EXPECT_EQ(map.at(2500), "2500K");
    EXPECT_EQ(map.at(10000), "10000K");
}

// Items are joined with "&", with none at the start or end. A slot without a value is left out
// together with its label, whereas a slot with an empty text keeps its label, as in "ホ:&". Texts
// are copied as they stand, so the colons inside "R:3 B:-2" stay. Slots 20, 0 and 15 given in that
// order come out as 0, 15, 20.
TEST(TestLogLabels, SummaryPutsEachTextBehindItsLabelInSlotOrder) {
    const struct {
        const char* name;
        TestLogger::tagSettingsInfo record;
        std::string summary;
    } cases[] = {
        {"empty record", Record({}), ""},
        {"one slot", Record({{0, "JPEG"}}), "形:JPEG"},
        {"last slot", Record({{27, "初期状態"}}), "回:初期状態"},
        {"slot order, not insertion order", Record({{20, "+2"}, {0, "JPEG"}, {15, "R:3 B:-2"}}),
         "形:JPEG&\xEF\xBC\xB7:R:3 B:-2&ノ:+2"},
        {"repeated labels each in place",
         Record({{7, "+1"}, {8, "WC:0 MG:0"}, {11, "弱"}, {17, "0"}, {18, "+1"}, {19, "-1"}}),
         "モ:+1&モ:WC:0 MG:0&カ:弱&シ:0&カ:+1&シ:-1"},
        {"an empty text still has its label", Record({{14, ""}, {24, "OFF"}}), "ホ:&\xEF\xBC\xA8:OFF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TestLogger::MakeSettingsSummary(c.record), c.summary) << c.name;
}

// Filling all the slots first means that one missed by ClearSettings keeps its "x" and shows up.
TEST(TestLogLabels, ClearingEmptiesEverySlot) {
    TestLogger::tagSettingsInfo record;
    for (std::size_t slot = 0; slot < TestLogger::tagSettingsInfo::kSlotCount; ++slot)
        record.texts[slot] = "x";
    TestLogger::ClearSettings(record);
    // No value is required, not an empty text: an empty text would still put its label into the
    // summary.
    for (const auto& slot : record.texts)
        EXPECT_FALSE(slot.has_value());
    EXPECT_EQ(TestLogger::MakeSettingsSummary(record), "");
}

// The two slots are decided separately, so an unknown mode still leaves a valid shift text. Slot
// 14 needs both the mode and the temperature in their maps: 0x8007 with 5500 gives "色温度設定 "
// followed by "5500K", and with 0 the text ends at the space. A temperature missing from its map,
// such as 5505, empties the slot even for mode 4, which does not print a temperature. Slot 15
// needs both shifts within -9 to 9; one outside drops the other too.
TEST(TestLogLabels, WhiteBalanceTexts) {
    const struct {
        const char* name;
        long mode, temperature, shiftR, shiftB;
        // std::nullopt means the slot must end up without a value, not merely with an empty text.
        std::optional<std::string> balance, shift;
    } cases[] = {
        {"temperature mode", 0x8007, 5500, 0, 0, "色温度設定 5500K", "R:0 B:0"},
        {"temperature off its steps", 0x8007, 5505, 0, 0, std::nullopt, "R:0 B:0"},
        {"off its steps hides another mode too", 4, 5505, 0, 0, std::nullopt, "R:0 B:0"},
        {"temperature 0 with another mode", 0x8006, 0, 0, 0, "日陰", "R:0 B:0"},
        {"temperature 0 with the temperature mode", 0x8007, 0, 0, 0, "色温度設定 ", "R:0 B:0"},
        {"another mode ignores a valid temperature", 0x9001, 10000, 0, 0, "撮影時WB", "R:0 B:0"},
        {"unknown mode", 3, 5500, 0, 0, std::nullopt, "R:0 B:0"},
        {"shifts without a plus sign", 2, 0, 3, -2, "AUTO", "R:3 B:-2"},
        {"extreme shifts", 2, 0, -9, 9, "AUTO", "R:-9 B:9"},
        {"red shift outside its map", 2, 0, 10, 0, "AUTO", std::nullopt},
        {"blue shift outside its map", 2, 0, 0, -10, "AUTO", std::nullopt},
    };
    for (const auto& c : cases) {
        // Both slots start with a text from an earlier reading. A formatter that only returned on
        // an unknown value would leave "old" behind and fail.
        TestLogger::tagSettingsInfo record = Record({{14, "old"}, {15, "old"}});
        TestLogger::FormatWhiteBalance(record, c.mode, c.temperature, c.shiftR, c.shiftB);
        EXPECT_EQ(record.texts[14], c.balance) << c.name;
        EXPECT_EQ(record.texts[15], c.shift) << c.name;
    }
}

// Both numbers use the map with ten per step and a plus sign: 30 and -120 become "WC:+3 MG:-12".
// If either is missing from it, the whole text goes: 190 is past the last entry of 180, and 5 lies
// between 0 and 10.
TEST(TestLogLabels, MonochromeColourTexts) {
    const struct {
        long warmCool, magentaGreen;
        std::optional<std::string> text;
    } cases[] = {
        {0, 0, "WC:0 MG:0"},    {30, -120, "WC:+3 MG:-12"}, {-180, 180, "WC:-18 MG:+18"},
        {190, 0, std::nullopt}, {0, 5, std::nullopt},
    };
    for (const auto& c : cases) {
        // The old text makes sure that a rejected pair clears slot 8 instead of leaving it alone.
        TestLogger::tagSettingsInfo record = Record({{8, "old"}});
        TestLogger::FormatMonochromaticColor(record, c.warmCool, c.magentaGreen);
        EXPECT_EQ(record.texts[8], c.text) << c.warmCool << " " << c.magentaGreen;
    }
}

} // namespace testloglabels_test
