// The custom-setting slot exports.
#include "RCNVCallFrame.h"

extern "C" {

// Both pointers go to the core unread, and the exit line gives just the result, so logging never
// dereferences the count or the array.
RCNVResultCode RCNV_EnumCustomSettings(long* plNum, RCNV_CustomSetting* pCustomSettings) {
    return RCNVCallFrame([] { return RCNVFrameLine("--> EnumCustomSettings()"); },
                         [&](RCNVClass& core) { return core.EnumCustomSettings(plNum, pCustomSettings); },
                         [](RCNVResultCode result) {
                             return RCNVFrameLine("<-- EnumCustomSettings(), result=%08lXh", result);
                         });
}

// The name is left out of both log lines, so nothing here depends on it being terminated or
// non-null; the core receives it as passed.
RCNVResultCode RCNV_SetCustomName(long lNum, char* pName) {
    return RCNVCallFrame(
        [] { return RCNVFrameLine("--> SetCustomName()"); },
        [&](RCNVClass& core) { return core.SetCustomName(lNum, pName); },
        [](RCNVResultCode result) { return RCNVFrameLine("<-- SetCustomName(), result=%08lXh", result); });
}

// Takes the profile as one complete path, whereas the registered variant takes a folder and a file
// name. The slot number stands between the path and the name, which keeps the two text arguments
// apart.
RCNVResultCode RCNV_SetCustomSettingsByAttachedProfile(char* pFilePath, long lNum, char* pName,
                                                       RCNV_CustomSettingResult* pResult) {
    return RCNVCallFrame([] { return RCNVFrameLine("--> SetCustomSettingsByAttachedProfile()"); },
                         [&](RCNVClass& core) {
                             return core.SetCustomSettingsByAttachedProfile(pFilePath, lNum, pName, pResult);
                         },
                         [](RCNVResultCode result) {
                             // The log line carries only the overall code; details placed in
                             // pResult are for the caller and do not appear in the log.
                             return RCNVFrameLine("<-- SetCustomSettingsByAttachedProfile(), result=%08lXh",
                                                  result);
                         });
}

// Three of the arguments are char pointers, so the compiler cannot catch a mix-up: folder and file
// name come before the slot number, the custom name after it.
RCNVResultCode RCNV_SetCustomSettingsByRegisteredProfile(char* pFolderpath, char* pFileName, long lNum,
                                                         char* pName, RCNV_CustomSettingResult* pResult) {
    return RCNVCallFrame(
        [] { return RCNVFrameLine("--> SetCustomSettingsByRegisteredProfile()"); },
        [&](RCNVClass& core) {
            return core.SetCustomSettingsByRegisteredProfile(pFolderpath, pFileName, lNum, pName, pResult);
        },
        [](RCNVResultCode result) {
            return RCNVFrameLine("<-- SetCustomSettingsByRegisteredProfile(), result=%08lXh", result);
        });
}

// Takes a slot number and a pRejected structure but no file, which is the difference from
// ApplyCustomSettings. The structure is handed on as it is, without a null check or any clearing
// here.
RCNVResultCode RCNV_LoadCustomSettings(long lNum, RCNV_RejectedSettings* pRejected) {
    return RCNVCallFrame([] { return RCNVFrameLine("--> LoadCustomSettings()"); },
                         [&](RCNVClass& core) { return core.LoadCustomSettings(lNum, pRejected); },
                         [](RCNVResultCode result) {
                             return RCNVFrameLine("<-- LoadCustomSettings(), result=%08lXh", result);
                         });
}

// Same slot number and pRejected structure as LoadCustomSettings, with a file path in between. The
// path is not logged, so a log shows that the call took place but not which file it concerned.
RCNVResultCode RCNV_ApplyCustomSettings(long lNum, char* pApplyFilePath, RCNV_RejectedSettings* pRejected) {
    return RCNVCallFrame(
        [] { return RCNVFrameLine("--> ApplyCustomSettings()"); },
        [&](RCNVClass& core) { return core.ApplyCustomSettings(lNum, pApplyFilePath, pRejected); },
        [](RCNVResultCode result) {
            return RCNVFrameLine("<-- ApplyCustomSettings(), result=%08lXh", result);
        });
}

// Locates the profile by folder and file name, like SetCustomSettingsByRegisteredProfile, and
// shares its result structure, but has no custom name argument. A change to that structure
// therefore affects this export and both profile setters.
RCNVResultCode RCNV_RegisterProfileByCustomSettings(char* pFolderpath, char* pFileName, long lNum,
                                                    RCNV_CustomSettingResult* pResult) {
    return RCNVCallFrame(
        [] { return RCNVFrameLine("--> RegisterProfileByCustomSettings()"); },
        [&](RCNVClass& core) {
            return core.RegisterProfileByCustomSettings(pFolderpath, pFileName, lNum, pResult);
        },
        [](RCNVResultCode result) {
            return RCNVFrameLine("<-- RegisterProfileByCustomSettings(), result=%08lXh", result);
        });
}

} // extern "C"
