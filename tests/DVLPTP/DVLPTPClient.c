/* A C11 client of libDVLPTP.so: every exported function, in the order a client calls them. Without a
   camera the list is empty and every session call fails cleanly. */
#include <stdio.h>

#include "DVLPTP.h"

static int32_t onEvent(const void* device, uint16_t code, uint32_t* params, uint32_t count, uint64_t user) {
    (void)device;
    (void)code;
    (void)params;
    (void)count;
    (void)user;
    return 0;
}

/* The exit code names the stage that failed: 1 for start-up, 2 for enumeration, 3 for a last error
   left at the end. Results of the session calls are ignored, so the run passes with or without a
   camera. */
int main(void) {
    /* The order matters: the last error must read 255 before DVL_Init has run, and || evaluates
       the left side first. */
    if (DVL_GetLastError(NULL) != 255 || DVL_Init() != 0) {
        return 1;
    }
    DVL_USB_ENUM filter = {0, 0, 0, 0};
    const void* handles[8] = {0};
    bool present[8] = {0};
    const uint32_t count = DVL_EnumDevice(&filter, NULL, handles, 8);
    const uint32_t appended = DVL_AppendDevice(&filter, NULL, handles, present, 8);
    /* All ones means the call failed; 0 is a valid answer that means an empty list. */
    if (count == 0xFFFFFFFFu || appended == 0xFFFFFFFFu) {
        return 2;
    }
    DVL_DEVICEINFO info;
    DVL_GetDeviceInfo(count > 0 ? handles[0] : NULL, &info);
    /* With an empty list session stays NULL, and each session call below is made with it. */
    void* session = count > 0 ? DVL_Open(handles[0]) : NULL;
    DVL_PTP_DEVICE_INFO deviceInfo;
    DVL_PTP_STORAGE_INFO storage;
    DVL_PTP_OBJECT_INFO object;
    DVL_PTP_DEVICE_PROP_DESC_INT descInt = {0};
    DVL_PTP_DEVICE_PROP_DESC_STR descStr = {0};
    /* ids starts zeroed, so ids[0] is a defined argument even when no storage ID was written; n
       enters as the array's capacity. */
    uint32_t ids[4] = {0}, n = 4, value = 0, params[4] = {0}, responseParams[5] = {0};
    uint8_t buffer[64];
    uint32_t length = sizeof buffer;
    int32_t dataLength = 0, responseCount = 0;
    uint16_t responseCode = 0;
    char text[32];
    /* The union carries only a pointer, so text must outlive the call, and its size travels
       separately as sizeof text. */
    GET_DEVICE_PROP_DATA destination = {.pStr = text};
    SET_DEVICE_PROP_DATA setValue = {.nValue = 1};
    DVL_PTP_OpenSession(session);
    DVL_PTP_GetDeviceInfo(session, &deviceInfo);
    DVL_PTP_GetStorageIDs(session, ids, &n);
    DVL_PTP_GetStorageInfo(session, ids[0], &storage);
    DVL_PTP_GetNumObjects(session, ids[0], 0, &value);
    DVL_PTP_GetObjectHandles(session, ids[0], 0, ids, &n);
    DVL_PTP_GetObjectInfo(session, 1, &object);
    DVL_PTP_GetObject(session, 1, buffer, &length);
    DVL_PTP_GetThumb(session, 1, buffer, &length);
    DVL_PTP_DeleteObject(session, 1);
    DVL_PTP_InitiateCapture(session, 0, 0);
    DVL_PTP_GetDevicePropDesc_Int(session, 0x5005, &descInt);
    DVL_PTP_GetDevicePropDesc_Str(session, 0xD001, &descStr);
    DVL_PTP_GetDevicePropValue(session, 0xD001, DVL_PTP_DATA_TYPE_STR, destination, sizeof text);
    DVL_PTP_SetDevicePropValue(session, 0x5005, DVL_PTP_DATA_TYPE_UINT16, setValue);
    DVL_PTP_ResetDevicePropValue(session);
    DVL_PTP_InitiateOpenCapture(session, 0, 0);
    DVL_PTP_TerminateOpenCapture(session);
    DVL_PTP_SetPtpEventCallback(session, onEvent, 7);
    DVL_PTP_ResetPtpEventCallback(session);
    DVL_PTP_VendorExtensionOperation(session, 0x9002, DVL_PTP_DATA_DIR_IN, params, 0, buffer, &dataLength,
                                     &responseCode, responseParams, &responseCount);
    /* The object transfer again, split into its three phases, which run in this order on one
       session. */
    DVL_PTP_GetObject_Command(session, 1);
    DVL_PTP_GetObject_Data(session, buffer, &length);
    DVL_PTP_GetObject_Response(session);
    DVL_PTP_CancelBulkIn(session);
    DVL_SetDeviceBusyRetryInfo(NULL);
    DVL_PTP_CloseSession(session);
    DVL_Close(session);
    DVL_Exit();
    printf("%u camera(s)\n", (unsigned)count);
    /* Here 0 is expected, unlike the 255 before DVL_Init. */
    return DVL_GetLastError(NULL) == 0 ? 0 : 3;
}
