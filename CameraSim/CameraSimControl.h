// Test controls of the simulated camera. RCNV never calls them; a test reaches them by opening the same
// module (dlopen of the same path) and resolving these names. Every control answers 0 on success and -1
// when its arguments are refused. Functions are named as the SDK exports them ("CAMKIT_SendRAWFromPC");
// CAMKIT_GetErrorNumber has a fault control of its own and takes no busy answer, failure or hold.
// The first CAMKIT_Init after a CAMKIT_Exit resets the camera as CAMSIM_Reset(null) does, as a fresh
// load of the module would: what a test set up for one session ends with it.
#pragma once

// The name of the camera's image-processor thread, which CAMKIT_Exit ends.
#define CAMSIM_PROCESSOR_THREAD_NAME "camsim-develop"

extern "C" {
// Replaces the attached cameras and every injected fault with the configuration in the INI file at the
// path (null or empty: $CAMSIM_CONFIG, else CAMLFAPI.ini beside the module). Open handles are forgotten
// and held calls released; whether CAMKIT_Init was called stays as it was. -1 when the file cannot be
// read or is invalid; the camera then has no cameras.
typedef long CAMSIM_ResetProc(const char* iniPath);
// Plugs (attached != 0) or unplugs a configured camera (index in configuration order). An unplugged
// camera disappears from CAMKIT_Detect and its open handle answers every call except CAMKIT_Close with
// error 0x2001.
typedef long CAMSIM_PlugCameraProc(long cameraIndex, long attached);
// Replaces the eight battery values a configured camera reports, in the order of
// CAMKIT_CheckBatteryInfo's arguments.
typedef long CAMSIM_SetBatteryProc(long cameraIndex, long bodyBatteryInfo, long gripBatteryInfo,
                                   long gripBattery2Info, long bodyBatteryRatio, long gripBatteryRatio,
                                   long gripBattery2Ratio, long bodyBattery2Info, long bodyBattery2Ratio);
// The next count calls of the function answer -1 with error number 0x1006 (busy).
typedef long CAMSIM_SetBusyProc(const char* function, long count);
// Every call of the function answers -1 with this error number until it is set to 0 again.
typedef long CAMSIM_SetFailureProc(const char* function, long errorNumber);
// While set, CAMKIT_GetErrorNumber itself answers -1.
typedef long CAMSIM_SetErrorQueryFailureProc(long fail);
// The next call of the function that gets past injected busy answers and failures waits inside the
// camera until CAMSIM_ReleaseCall; CAMSIM_WaitUntilHeld answers 0 once such a call waits (-1 on time-out).
typedef long CAMSIM_HoldNextCallProc(const char* function);
typedef long CAMSIM_WaitUntilHeldProc(const char* function, long timeoutMs);
typedef long CAMSIM_ReleaseCallProc(const char* function);
// Developed images that are already waiting in the camera, as if left from an earlier session.
typedef long CAMSIM_QueueImagesProc(long cameraIndex, long count);
// How many times the function was called since the last reset (every call counts, answered or not).
typedef long CAMSIM_GetCallCountProc(const char* function);
// The size of the RAW file the camera holds (-1 for an unknown camera, 0 when it holds none); with a
// buffer of at least that size the file is copied into it.
typedef long CAMSIM_GetSentRAWProc(long cameraIndex, unsigned char* buffer, unsigned long size);
}
