// The custom-setting slot exports.
#include "RCNVCallFrame.h"

extern "C" {

RCNVResultCode RCNV_EnumCustomSettings(long* plNum, RCNV_CustomSetting* pCustomSettings) {
    return RCNVCallFrame([] { return RCNVFrameLine("--> EnumCustomSettings()"); },
                         [&](RCNVClass& core) { return core.EnumCustomSettings(plNum, pCustomSettings); },
                         [](RCNVResultCode result) {
                             return RCNVFrameLine("<-- EnumCustomSettings(), result=%08lXh", result);
                         });
}

RCNVResultCode RCNV_SetCustomName(long lNum, char* pName) {
    return RCNVCallFrame(
        [] { return RCNVFrameLine("--> SetCustomName()"); },
        [&](RCNVClass& core) { return core.SetCustomName(lNum, pName); },
        [](RCNVResultCode result) { return RCNVFrameLine("<-- SetCustomName(), result=%08lXh", result); });
}

RCNVResultCode RCNV_LoadCustomSettings(long lNum, RCNV_RejectedSettings* pRejected) {
    return RCNVCallFrame([] { return RCNVFrameLine("--> LoadCustomSettings()"); },
                         [&](RCNVClass& core) { return core.LoadCustomSettings(lNum, pRejected); },
                         [](RCNVResultCode result) {
                             return RCNVFrameLine("<-- LoadCustomSettings(), result=%08lXh", result);
                         });
}

} // extern "C"
