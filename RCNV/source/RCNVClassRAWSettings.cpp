// The conversion core's side of the settings-state exports: it drives the RAW settings store.
#include "CDebugLogMac.h"
#include "RAWSettingsClass.h"
#include "RCNVClass.h"
#include "RCNVUnknownError.h"

namespace {

// The methods below call this inside their CatchUnknownError body, so whatever happens when the
// store cannot be had happens under that wrapper.
RAWSettingsClass& RawSettingsStore() {
    return RequireInstance(RAWSettingsClass::GetInstance());
}

// Passes a step's result on; a failure is written as "<method>-->,<step> error, result=...".
RCNVResultCode Checked(const char* method, const char* step, RCNVResultCode result) {
    // The code passes through unchanged whether or not it is logged, so callers can wrap a store
    // call and return or test the result directly.
    if (result != RCNV_OK)
        DEBUG_LOG("%s-->,%s error, result=%08lXh", method, step, result);
    return result;
}

RCNVResultCode NullPointer(const char* method) {
    DEBUG_LOG("%s-->,Parameter pointer is NULL, result=%08lXh", method, RCNV_ERR_PARAM);
    return RCNV_ERR_PARAM;
}

} // namespace

// Clears the current settings first and the history second. If the first step fails, the history
// is left as it was and the first error is returned. ClearRAWSettings and Close both build on this
// method.
RCNVResultCode RCNVClass::ClearAllRAWSettings() {
    return CatchUnknownError("ClearAllRAWSettings", [&] {
        RAWSettingsClass& store = RawSettingsStore();
        RCNVResultCode result = Checked("ClearAllRAWSettings", "RAWSettingsClass::ClearCurrentRAWSettings",
                                        store.ClearCurrentRAWSettings());
        if (result != RCNV_OK)
            return result;
        return Checked("ClearAllRAWSettings", "RAWSettingsClass::ClearRAWSettingsHistory",
                       store.ClearRAWSettingsHistory());
    });
}

RCNVResultCode RCNVClass::ClearRAWSettings() {
    return CatchUnknownError("ClearRAWSettings", [&] {
        // A failure inside ClearAllRAWSettings is logged there under the store step, and here once
        // more under this method's name.
        RCNVResultCode result =
            Checked("ClearRAWSettings", "RCNVClass:ClearAllRAWSettings", ClearAllRAWSettings());
        if (result != RCNV_OK)
            return result;
        // Reached only after both the settings and the history were cleared, so a failed clear
        // leaves the scope as it was.
        SetUnrestrictedScope();
        return RCNV_OK;
    });
}

RCNVResultCode RCNVClass::GetRAWSettings(RCNV_RAWSettings* pRAWSettings) {
    return CatchUnknownError("GetRAWSettings", [&] {
        // The pointer is tested before the store is fetched, so a null argument gives
        // RCNV_ERR_PARAM whatever state the store is in.
        if (pRAWSettings == nullptr)
            return NullPointer("GetRAWSettings");
        RAWSettingsClass& store = RawSettingsStore();
        RCNVResultCode result = store.GetRAWSettings(pRAWSettings);
        // Logged whatever the result was, whereas saving and loading log the store after success
        // alone.
        store.OutputLog();
        return result;
    });
}

RCNVResultCode RCNVClass::SaveRAWSettings() {
    return CatchUnknownError("SaveRAWSettings", [&] {
        RAWSettingsClass& store = RawSettingsStore();
        RCNVResultCode result =
            Checked("SaveRAWSettings", "RAWSettingsClass:SaveRAWSettings", store.SaveRAWSettings());
        // Saving logs through OutputLogTemp, while loading and reading use OutputLog. Keep the two
        // apart when changing the log.
        if (result == RCNV_OK)
            store.OutputLogTemp();
        return result;
    });
}

RCNVResultCode RCNVClass::LoadRAWSettings() {
    return CatchUnknownError("LoadRAWSettings", [&] {
        RAWSettingsClass& store = RawSettingsStore();
        RCNVResultCode result =
            Checked("LoadRAWSettings", "RAWSettingsClass:LoadRAWSettings", store.LoadRAWSettings());
        if (result == RCNV_OK)
            store.OutputLog();
        return result;
    });
}

// Takes 1 for redo and 0 for undo. Another value, such as 2 or -1, returns RCNV_ERR_PARAM and
// leaves the history alone.
RCNVResultCode RCNVClass::RestoreHistory(long lRestore) {
    return CatchUnknownError("RestoreHistory", [&] {
        RAWSettingsClass& store = RawSettingsStore();
        if (lRestore == 1)
            return Checked("RestoreHistory", "RAWSettingsClass::RedoRAWSettingsHistory",
                           store.RedoRAWSettingsHistory());
        if (lRestore == 0)
            return Checked("RestoreHistory", "RAWSettingsClass::UndoRAWSettingsHistory",
                           store.UndoRAWSettingsHistory());
        DEBUG_LOG("%s-->,Parameter error, result=%ld, lRestore=%ld", "RestoreHistory", RCNV_ERR_PARAM,
                  lRestore);
        return RCNV_ERR_PARAM;
    });
}

RCNVResultCode RCNVClass::GetHistoryNum(long* plMaxNum, long* plCurrentNum) {
    return CatchUnknownError("GetHistoryNum", [&] {
        // Both outputs are required: one null pointer refuses the call before the store is asked
        // for either number.
        if (plMaxNum == nullptr || plCurrentNum == nullptr)
            return NullPointer("GetHistoryNum");
        return RawSettingsStore().GetRAWSettingsHistoryNum(plMaxNum, plCurrentNum);
    });
}

RCNVResultCode RCNVClass::PushHistory() {
    return CatchUnknownError("PushHistory", [&] {
        return Checked("PushHistory", "RAWSettingsClass::PushRAWSettingsHistory",
                       RawSettingsStore().PushRAWSettingsHistory());
    });
}
