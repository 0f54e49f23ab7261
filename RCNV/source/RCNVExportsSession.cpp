// The camera-session exports: open, close, describe, batteries and the unlocked status poll.
#include "RCNVCallFrame.h"

extern "C" {

// A second open is turned away before the core's own OpenUSB is reached, so an existing connection
// is not opened again.
RCNVResultCode RCNV_OpenUSB(void) {
    return RCNVCallFrame(
        [] { return RCNVFrameLine("--> OpenUSB()"); },
        [](RCNVClass& core) {
            // The test stands inside the body, so the refusal leaves through the frame like any
            // other result and is not a separate early return.
            if (core.GetCameraConnected()) {
                DEBUG_LOG("%s-->,Already opened", "RCNV_OpenUSB");
                return RCNV_ERR_STATE;
            }
            return core.OpenUSB();
        },
        [](RCNVResultCode result) { return RCNVFrameLine("<-- OpenUSB(), result=%08lXh", result); });
}

RCNVResultCode RCNV_Close(void) {
    return RCNVCallFrame(
        [] { return RCNVFrameLine("--> Close()"); }, [](RCNVClass& core) { return core.Close(); },
        [](RCNVResultCode result) { return RCNVFrameLine("<-- Close(), result=%08lXh", result); });
}

// The device information is filled in by the core and is not logged here; the exit line gives the
// result alone.
RCNVResultCode RCNV_Inquire(RCNV_DeviceInformation* pDevInfo) {
    return RCNVCallFrame(
        [] { return RCNVFrameLine("--> Inquire()"); },
        [&](RCNVClass& core) { return core.Inquire(pDevInfo); },
        [](RCNVResultCode result) { return RCNVFrameLine("<-- Inquire(), result=%08lXh", result); });
}

// All eight outputs are long pointers, and the second body battery comes last, after the grip
// batteries. A swapped pair would compile, so check the order here, in the core call and in the
// exit line together.
RCNVResultCode RCNV_CheckBatteryInfo(long* plBodyBatteryInfo, long* plGripBatteryInfo,
                                     long* plGripBattery2Info, long* plBodyBatteryRatio,
                                     long* plGripBatteryRatio, long* plGripBattery2Ratio,
                                     long* plBodyBattery2Info, long* plBodyBattery2Ratio) {
    return RCNVCallFrame(
        [] { return RCNVFrameLine("--> CheckBatteryInfo()"); },
        [&](RCNVClass& core) {
            return core.CheckBatteryInfo(plBodyBatteryInfo, plGripBatteryInfo, plGripBattery2Info,
                                         plBodyBatteryRatio, plGripBatteryRatio, plGripBattery2Ratio,
                                         plBodyBattery2Info, plBodyBattery2Ratio);
        },
        [&](RCNVResultCode result) {
            // One null pointer among the eight is enough to drop all the numbers from the log,
            // because they share a single format. The core call has been made by then.
            if (plBodyBatteryInfo == nullptr || plGripBatteryInfo == nullptr ||
                plGripBattery2Info == nullptr || plBodyBatteryRatio == nullptr ||
                plGripBatteryRatio == nullptr || plGripBattery2Ratio == nullptr ||
                plBodyBattery2Info == nullptr || plBodyBattery2Ratio == nullptr)
                return RCNVFrameLine("<-- CheckBatteryInfo(), result=%08lXh", result);
            return RCNVFrameLine("<-- CheckBatteryInfo(), result=%08lXh, plBodyBatteryInfo=%ld, "
                                 "plGripBatteryInfo=%ld, plGripBattery2Info=%ld, plBodyBatteryRatio=%ld, "
                                 "plGripBatteryRatio=%ld, plGripBattery2Ratio=%ld, plBodyBattery2Info=%ld, "
                                 "plBodyBattery2Ratio=%ld",
                                 result, *plBodyBatteryInfo, *plGripBatteryInfo, *plGripBattery2Info,
                                 *plBodyBatteryRatio, *plGripBatteryRatio, *plGripBattery2Ratio,
                                 *plBodyBattery2Info, *plBodyBattery2Ratio);
        });
}

// Polls progress without the API lock, so that it can answer while another export is still at
// work.
RCNVResultCode RCNV_GetConversionStatus(long* plCommunication, long* plConversion) {
    // RCNVApiLock::None at the end is what makes this call different. With the lock, a poll could
    // wait for the very operation it asks about. In return the core method may run alongside
    // others on another thread, so it must not count on the lock for the state it reads.
    return RCNVCallFrame(
        [] { return RCNVFrameLine("--> GetConversionStatus()"); },
        [&](RCNVClass& core) { return core.GetConversionStatus(plCommunication, plConversion); },
        [&](RCNVResultCode result) {
            // Both numbers are printed or neither, as the format needs the two dereferences.
            if (plCommunication == nullptr || plConversion == nullptr)
                return RCNVFrameLine("<-- GetConversionStatus(), result=%08lXh", result);
            return RCNVFrameLine(
                "<-- GetConversionStatus(), result=%08lXh, plCommunication=%ld, plConversion=%ld", result,
                *plCommunication, *plConversion);
        },
        RCNVApiLock::None);
}

} // extern "C"
