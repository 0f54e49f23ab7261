// The battery record and the operation log's battery text.
#include <gtest/gtest.h>

#include <string>

#include "TestLogger.h"

namespace testlogbattery_test {

namespace {

// Arguments come in pairs of status and ratio, in the order body, body 2, grip, grip 2. Batteries
// left out get status 0, which drops them from the text.
tagBATTERY_INFO Reading(int64_t body, int64_t bodyRatio, int64_t body2 = 0, int64_t body2Ratio = 0,
                        int64_t grip = 0, int64_t gripRatio = 0, int64_t grip2 = 0, int64_t grip2Ratio = 0) {
    tagBATTERY_INFO info;
    info.bodyBatteryInfo = body;
    info.bodyBatteryRatio = bodyRatio;
    info.bodyBattery2Info = body2;
    info.bodyBattery2Ratio = body2Ratio;
    info.gripBatteryInfo = grip;
    info.gripBatteryRatio = gripRatio;
    info.gripBattery2Info = grip2;
    info.gripBattery2Ratio = grip2Ratio;
    return info;
}

// Goes through SetInfo like a caller of the logger would, so the wrapper's copy is covered along
// with the text.
std::string Text(const tagBATTERY_INFO& info) {
    TestLogger::tagBatteryInfo battery;
    battery.SetInfo(info);
    return TestLogger::MakeBatteryText(battery);
}

// A record that counts how often it is copied into, to see Set go through the virtual Copy.
struct CountingRecord : tagBATTERY_INFO {
    // Lies outside the battery fields, so neither copying nor comparing the base part touches it.
    int copies = 0;
    void Copy(const tagBATTERY_INFO& other) override {
        ++copies;
        tagBATTERY_INFO::Copy(other);
    }
};

} // namespace

// Each battery with a status other than 0 adds its label, a colon and its level, and "&" joins the
// items. A status with no level text still keeps its label: 3 followed by 7 at 20 gives
// "ボディ1:&ボディ2:20%". The ratio is not limited, so -3 appears as "-3%".
TEST(TestLogBattery, TextOfEachCase) {
    const struct {
        const char* name;
        tagBATTERY_INFO info;
        std::string text;
    } cases[] = {
        {"all statuses 0", Reading(0, 50, 0, 60, 0, 70, 0, 80), ""},
        {"body level and grip charging", Reading(1, 80, 0, 0, 13, 40), "ボディ1:80%&グリップ1:Charging"},
        {"mains power whatever the ratio", Reading(255, 37), "ボディ1:AC"},
        {"status without text alone", Reading(3, 50), "ボディ1:"},
        {"status without text before the next", Reading(3, 50, 7, 20), "ボディ1:&ボディ2:20%"},
        {"status 14 gives an empty level", Reading(14, 50), "ボディ1:"},
        {"status -1 gives an empty level", Reading(-1, 50), "ボディ1:"},
        {"status 0 drops the item", Reading(0, 50, 12, 5), "ボディ2:5%"},
        {"all four in order", Reading(1, 100, 8, 0, 9, -3, 255, 0),
         "ボディ1:100%&ボディ2:0%&グリップ1:-3%&グリップ2:AC"},
        {"second grip battery alone", Reading(0, 0, 0, 0, 0, 0, 10, 55), "グリップ2:55%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(c.info), c.text) << c.name;
}

// Only 1 and 7 to 12 show the ratio; 13 and 255 have fixed words and ignore it. The neighbours 14,
// 254 and 256 guard the edges of these cases.
TEST(TestLogBattery, LevelTextOfEveryStatus) {
    for (int64_t status : {1, 7, 8, 9, 10, 11, 12})
        EXPECT_EQ(BatteryLevelText(status, 42), "42%") << status;
    EXPECT_EQ(BatteryLevelText(1, -7), "-7%");
    EXPECT_EQ(BatteryLevelText(1, INT64_MIN), "-9223372036854775808%");
    EXPECT_EQ(BatteryLevelText(13, 42), "Charging");
    EXPECT_EQ(BatteryLevelText(255, 42), "AC");
    // The element type is spelled out because INT64_MIN and the plain int values would not deduce
    // to one type.
    for (int64_t status : std::initializer_list<int64_t>{0, 2, 3, 4, 5, 6, 14, 254, 256, -1, INT64_MIN})
        EXPECT_EQ(BatteryLevelText(status, 42), "") << status;
}

TEST(TestLogBattery, RecordsCompareAllEightFields) {
    const tagBATTERY_INFO base = Reading(1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_TRUE(base == Reading(1, 2, 3, 4, 5, 6, 7, 8));
    EXPECT_FALSE(base != Reading(1, 2, 3, 4, 5, 6, 7, 8));
    // Each record changes one field to 9, a value the base does not contain, so leaving any field
    // out of the comparison fails one row.
    const tagBATTERY_INFO differing[] = {
        Reading(9, 2, 3, 4, 5, 6, 7, 8), Reading(1, 9, 3, 4, 5, 6, 7, 8), Reading(1, 2, 9, 4, 5, 6, 7, 8),
        Reading(1, 2, 3, 9, 5, 6, 7, 8), Reading(1, 2, 3, 4, 9, 6, 7, 8), Reading(1, 2, 3, 4, 5, 9, 7, 8),
        Reading(1, 2, 3, 4, 5, 6, 9, 8), Reading(1, 2, 3, 4, 5, 6, 7, 9),
    };
    for (const tagBATTERY_INFO& other : differing) {
        EXPECT_TRUE(base != other);
        EXPECT_FALSE(base == other);
    }
}

TEST(TestLogBattery, CopySetAndReset) {
    tagBATTERY_INFO fresh;
    EXPECT_EQ(fresh, Reading(0, 0));
    const tagBATTERY_INFO reading = Reading(1, 2, 3, 4, 5, 6, 7, 8);

    CountingRecord record;
    // Set must reach the overridden Copy exactly once; a direct assignment of the fields would
    // leave the count at 0.
    record.Set(reading);
    EXPECT_EQ(record.copies, 1);
    // The cast compares the battery fields as plain records, without the counter.
    EXPECT_EQ(static_cast<const tagBATTERY_INFO&>(record), reading);

    record.Reset();
    EXPECT_EQ(static_cast<const tagBATTERY_INFO&>(record), Reading(0, 0));

    TestLogger::tagBatteryInfo wrapper;
    EXPECT_EQ(wrapper.m_info, Reading(0, 0));
    wrapper.SetInfo(reading);
    EXPECT_EQ(wrapper.m_info, reading);
}

} // namespace testlogbattery_test
