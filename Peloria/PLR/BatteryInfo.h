// The battery state of the connected camera as it travels through the application: the main controller
// fills it from the library, the camera monitor compares successive readings, the main window shows it
// and the operation log turns it into text.
#pragma once

#include <cstdint>

struct tagBATTERY_INFO {
    tagBATTERY_INFO() = default;
    tagBATTERY_INFO(const tagBATTERY_INFO&) = default;
    tagBATTERY_INFO& operator=(const tagBATTERY_INFO&) = default;
    virtual ~tagBATTERY_INFO() = default;

    virtual void Copy(const tagBATTERY_INFO& other);
    // Goes through Copy, so a derived record decides what taking another one means.
    virtual void Set(const tagBATTERY_INFO& other);
    void Reset();

    bool operator==(const tagBATTERY_INFO& other) const;
    bool operator!=(const tagBATTERY_INFO& other) const { return !(*this == other); }

    // Status codes: 1 and 7 to 12 a charge level, 13 charging, 255 mains power, 0 no battery.
    int64_t bodyBatteryInfo = 0;
    int64_t bodyBattery2Info = 0;
    int64_t gripBatteryInfo = 0;
    int64_t gripBattery2Info = 0;
    // Remaining charge in percent.
    int64_t bodyBatteryRatio = 0;
    int64_t bodyBattery2Ratio = 0;
    int64_t gripBatteryRatio = 0;
    int64_t gripBattery2Ratio = 0;
};
