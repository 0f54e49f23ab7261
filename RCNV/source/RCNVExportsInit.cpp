// RCNV_Init and RCNV_Exit: the library's singletons from creation to deletion.
#include <cstring>
#include <string>

#include "ImageClass.h"
#include "RCNVCallFrame.h"
#include "RCNVSettingsClass.h"

extern "C" {

RCNVResultCode RCNV_Init(RCNV_LibrarySettings* pSettings) {
    try {
        RCNVClass::CreateInstance();
        if (pSettings == nullptr)
            return RCNV_ERR_STATE;
        RCNVClass* core = RCNVClass::GetInstance();
        RCNVSettingsClass* settings = RCNVSettingsClass::GetInstance();
        if (core == nullptr || settings == nullptr)
            return RCNV_ERR_UNKNOWN;
        // Outside the API lock, and again on every call: the settings, the kept copy, the software
        // name and the log are renewed even when the library is already initialised.
        RCNVResultCode settingsResult = settings->ReadSettingsFile();
        core->InitialInitSetting(*pSettings);
        if (settingsResult != RCNV_OK)
            return settingsResult;
        RCNV_LibrarySettings kept = core->GetInitialInitSetting();
        ImageClass* images = ImageClass::GetInstance();
        if (images == nullptr)
            return RCNV_ERR_UNKNOWN;
        images->SetSoftwareName(kept.strSoftwareName);
        DEBUG_StartLog(nullptr, kept.strLogFolderPath);
    } catch (...) {
        return RCNV_ERR_UNKNOWN;
    }
    return RCNVCallFrame(
        [] { return RCNVFrameLine("--> Init()"); },
        [](RCNVClass& core) {
            if (core.GetInitialized()) {
                DEBUG_LOG("%s-->,Already initialized", "RCNV_Init");
                return RCNV_ERR_STATE;
            }
            return core.Init();
        },
        [](RCNVResultCode result) { return RCNVFrameLine("<-- Init(), result=%08lXh", result); });
}

RCNVResultCode RCNV_Exit(void) {
    // Without an instance there is nothing to end: the library was never started or has ended.
    if (RCNVClass::GetInstance() == nullptr)
        return RCNV_ERR_STATE;
    RCNVResultCode result = RCNVCallFrame(
        [] { return RCNVFrameLine("--> Exit()"); }, [](RCNVClass& core) { return core.Exit(); },
        [](RCNVResultCode result) { return RCNVFrameLine("<-- Exit(), result=%08lXh", result); });
    RCNVClass::DeleteSingletons();
    DEBUG_EndLog();
    return result;
}

} // extern "C"
