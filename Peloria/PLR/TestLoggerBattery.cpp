// The battery text of the operation log's camera events.
#include "TestLogger.h"

// Statuses 1 and 7 to 12 print the ratio as given, without a range check: 8 with 75 gives "75%". A
// status not listed gives an empty text.
std::string BatteryLevelText(int64_t status, int64_t ratio) {
    switch (status) {
    case 1:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
        return std::to_string(ratio) + "%";
    case 13:
        return "Charging";
    case 255:
        return "AC";
    default:
        return "";
    }
}

std::string TestLogger::MakeBatteryText(const tagBatteryInfo& battery) {
    const tagBATTERY_INFO& info = battery.m_info;
    const struct {
        int64_t status;
        int64_t ratio;
        const char* label;
    } batteries[] = {
        {info.bodyBatteryInfo, info.bodyBatteryRatio, TESTLOG_LABEL_BODYBATTERY},
        {info.bodyBattery2Info, info.bodyBattery2Ratio, TESTLOG_LABEL_BODYBATTERY2},
        {info.gripBatteryInfo, info.gripBatteryRatio, TESTLOG_LABEL_GRIPBATTERY},
        {info.gripBattery2Info, info.gripBattery2Ratio, TESTLOG_LABEL_GRIPBATTERY2},
    };
    std::string text;
    // Stays empty until a battery has been written, so skipped ones leave no stray separator.
    const char* separator = "";
    for (const auto& item : batteries) {
        // Status 0 drops the battery, while an unlisted status such as 2 keeps its bare label.
        // Statuses 8 (ratio 75), 0, 13 and 0 give "ボディ1:75%&グリップ1:Charging".
        if (item.status == 0)
            continue;
        text.append(separator).append(item.label).append(BatteryLevelText(item.status, item.ratio));
        separator = TESTLOG_SEPARATOR;
    }
    return text;
}
