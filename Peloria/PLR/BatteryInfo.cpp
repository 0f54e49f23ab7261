/*
 * Copies, resets and compares the battery fields of the record, with Set going through the virtual
 * Copy.
 */
#include "BatteryInfo.h"

void tagBATTERY_INFO::Copy(const tagBATTERY_INFO& other) {
    bodyBatteryInfo = other.bodyBatteryInfo;
    bodyBattery2Info = other.bodyBattery2Info;
    gripBatteryInfo = other.gripBatteryInfo;
    gripBattery2Info = other.gripBattery2Info;
    bodyBatteryRatio = other.bodyBatteryRatio;
    bodyBattery2Ratio = other.bodyBattery2Ratio;
    gripBatteryRatio = other.gripBatteryRatio;
    gripBattery2Ratio = other.gripBattery2Ratio;
}

void tagBATTERY_INFO::Set(const tagBATTERY_INFO& other) {
    Copy(other);
}

void tagBATTERY_INFO::Reset() {
    // The qualified call bypasses virtual dispatch, so an overriding Copy does not run and just
    // the eight fields here return to 0.
    tagBATTERY_INFO::Copy(tagBATTERY_INFO());
}

// Not virtual: fields added by a derived record take no part in the comparison.
bool tagBATTERY_INFO::operator==(const tagBATTERY_INFO& other) const {
    return bodyBatteryInfo == other.bodyBatteryInfo && bodyBattery2Info == other.bodyBattery2Info &&
           gripBatteryInfo == other.gripBatteryInfo && gripBattery2Info == other.gripBattery2Info &&
           bodyBatteryRatio == other.bodyBatteryRatio && bodyBattery2Ratio == other.bodyBattery2Ratio &&
           gripBatteryRatio == other.gripBatteryRatio && gripBattery2Ratio == other.gripBattery2Ratio;
}
