// The settings-state exports: the current RAW settings, the snapshot and the undo history.
#include "RAWSettingsClass.h"
#include "RCNVCallFrame.h"

extern "C" {

// Nothing is captured, since the call has no arguments; all the state it touches is reached
// through core.
RCNVResultCode RCNV_ClearRAWSettings(void) {
    return RCNVCallFrame(
        [] { return RCNVFrameLine("--> ClearRAWSettings()"); },
        [](RCNVClass& core) { return core.ClearRAWSettings(); },
        [](RCNVResultCode result) { return RCNVFrameLine("<-- ClearRAWSettings(), result=%08lXh", result); });
}

RCNVResultCode RCNV_GetRAWSettings(RCNV_RAWSettings* pRAWSettings) {
    return RCNVCallFrame(
        [] { return RCNVFrameLine("--> GetRAWSettings()"); },
        [&](RCNVClass& core) {
            // The result is held back instead of returned at once, so that the store can write its
            // log before the body ends.
            RCNVResultCode result = core.GetRAWSettings(pRAWSettings);
            // Runs whatever the result was, so a failed read is followed by the store's output
            // too. The null test covers the case that the store's singleton does not exist; then
            // only this output is skipped.
            if (RAWSettingsClass* store = RAWSettingsClass::GetInstance())
                store->OutputLog();
            return result;
        },
        [](RCNVResultCode result) { return RCNVFrameLine("<-- GetRAWSettings(), result=%08lXh", result); });
}

// Takes no path or buffer, and neither does RCNV_LoadRAWSettings: where the settings are kept
// between the two calls is the core's concern.
RCNVResultCode RCNV_SaveRAWSettings(void) {
    return RCNVCallFrame(
        [] { return RCNVFrameLine("--> SaveRAWSettings()"); },
        [](RCNVClass& core) { return core.SaveRAWSettings(); },
        [](RCNVResultCode result) { return RCNVFrameLine("<-- SaveRAWSettings(), result=%08lXh", result); });
}

RCNVResultCode RCNV_LoadRAWSettings(void) {
    return RCNVCallFrame(
        [] { return RCNVFrameLine("--> LoadRAWSettings()"); },
        [](RCNVClass& core) { return core.LoadRAWSettings(); },
        [](RCNVResultCode result) { return RCNVFrameLine("<-- LoadRAWSettings(), result=%08lXh", result); });
}

RCNVResultCode RCNV_RenewRAWSettings(void) {
    return RCNVCallFrame(
        [] { return RCNVFrameLine("--> RenewRAWSettings()"); },
        [](RCNVClass& core) { return core.RenewRAWSettings(); },
        [](RCNVResultCode result) { return RCNVFrameLine("<-- RenewRAWSettings(), result=%08lXh", result); });
}

// lRestore is logged and passed on without a range check, so an out-of-range step is for the core
// to answer.
RCNVResultCode RCNV_RestoreHistory(long lRestore) {
    return RCNVCallFrame(
        [&] { return RCNVFrameLine("--> RestoreHistory(), lRestore=%ld", lRestore); },
        [&](RCNVClass& core) { return core.RestoreHistory(lRestore); },
        [](RCNVResultCode result) { return RCNVFrameLine("<-- RestoreHistory(), result=%08lXh", result); });
}

// Both pointers go to the core even when one is null; the test further down concerns the log only.
RCNVResultCode RCNV_GetHistoryNum(long* plMaxNum, long* plCurrentNum) {
    return RCNVCallFrame([] { return RCNVFrameLine("--> GetHistoryNum()"); },
                         [&](RCNVClass& core) { return core.GetHistoryNum(plMaxNum, plCurrentNum); },
                         [&](RCNVResultCode result) {
                             // One format prints both numbers, so both pointers must be valid. If
                             // plMaxNum is set and plCurrentNum is null, neither number is logged.
                             if (plMaxNum != nullptr && plCurrentNum != nullptr)
                                 return RCNVFrameLine("<-- GetHistoryNum(), result=%08lXh, plMaxNum=%ld, "
                                                      "plCurrentNum=%ld",
                                                      result, *plMaxNum, *plCurrentNum);
                             // Fallback with the result alone, which dereferences nothing.
                             return RCNVFrameLine("<-- GetHistoryNum(), result=%08lXh", result);
                         });
}

RCNVResultCode RCNV_PushHistory(void) {
    return RCNVCallFrame(
        [] { return RCNVFrameLine("--> PushHistory()"); }, [](RCNVClass& core) { return core.PushHistory(); },
        [](RCNVResultCode result) { return RCNVFrameLine("<-- PushHistory(), result=%08lXh", result); });
}

} // extern "C"
