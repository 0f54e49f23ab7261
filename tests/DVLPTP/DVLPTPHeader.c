/* Compiled as C11 with warnings as errors: the public header needs no C++. */
#include "DVLPTP.h"

size_t dvlptpHeaderRecordSizes(void);

size_t dvlptpHeaderRecordSizes(void) {
    DVL_PTP_DEVICE_PROP_DESC_STR desc = {0};
    GET_DEVICE_PROP_DATA destination = {.pStr = desc.szCurrentValue};
    SET_DEVICE_PROP_DATA value = {.nValue = 5};
    DVL_PTP_EVENT_CALLBACK callback = NULL;
    (void)callback;
    return sizeof(DVL_USB_ENUM) + sizeof(DVL_DEVICEINFO) + sizeof(DVL_PTP_DEVICE_INFO) +
           sizeof(DVL_PTP_STORAGE_INFO) + sizeof(DVL_PTP_OBJECT_INFO) + sizeof(DVL_PTP_DEVICE_PROP_DESC_INT) +
           sizeof(desc) + (destination.pStr != NULL) + (size_t)value.nValue;
}
