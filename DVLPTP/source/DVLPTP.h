/* DVLPTP: the PTP transport library's exported records and types. Every record is byte-packed and
   little-endian; string fields are 8-bit and zero-terminated within their width unless said otherwise.
   The library runs on LP64 little-endian hosts only: two records carry an 8-byte pointer. */
#ifndef DVLPTP_H
#define DVLPTP_H

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
#define DVLPTP_STATIC_ASSERT(condition) static_assert(condition, #condition)
extern "C" {
#else
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#define DVLPTP_STATIC_ASSERT(condition) _Static_assert(condition, #condition)
#endif

/* PTP data type codes. Any other code has size 0 and reads as 0; 0 is refused where a type is needed. */
typedef uint32_t DVL_PTP_DATA_TYPE;
#define DVL_PTP_DATA_TYPE_INT8 0x0001u
#define DVL_PTP_DATA_TYPE_UINT8 0x0002u
#define DVL_PTP_DATA_TYPE_INT16 0x0003u
#define DVL_PTP_DATA_TYPE_UINT16 0x0004u
#define DVL_PTP_DATA_TYPE_INT32 0x0005u
#define DVL_PTP_DATA_TYPE_UINT32 0x0006u
#define DVL_PTP_DATA_TYPE_STR 0xFFFFu

/* Direction of a vendor operation's data phase; any other value means no data phase. */
typedef uint32_t DVL_PTP_DATA_DIR;
#define DVL_PTP_DATA_DIR_NONE 0u
#define DVL_PTP_DATA_DIR_IN 1u  /* from the camera */
#define DVL_PTP_DATA_DIR_OUT 2u /* to the camera */

/* Flags of the enumeration filter. */
#define DVL_USB_ENUM_MATCH_VENDOR 0x80000000u
#define DVL_USB_ENUM_MATCH_PRODUCT1 0x40000000u
#define DVL_USB_ENUM_MATCH_PRODUCT1_OR_2 0x20000000u /* only when MATCH_PRODUCT1 is clear */

/* The destination of DVL_PTP_GetDevicePropValue, one pointer wide. For the STR type the buffer is
   zero-filled over its length and receives at most that many bytes of the value: a value as long as
   the buffer (or longer) fills it without a terminator. For the integer types a 32-bit integer. */
typedef union GET_DEVICE_PROP_DATA {
    char* pStr;
    int32_t* pValue;
} GET_DEVICE_PROP_DATA;

/* The value of DVL_PTP_SetDevicePropValue, one pointer wide: a zero-terminated string of at most 254
   characters for the STR type, else the value itself (cut to the type's size). */
typedef union SET_DEVICE_PROP_DATA {
    const char* pStr;
    int32_t nValue;
} SET_DEVICE_PROP_DATA;

/* A PTP event of the camera: the device is always null; the result is ignored. */
typedef int32_t (*DVL_PTP_EVENT_CALLBACK)(const void* device, uint16_t eventCode, uint32_t* params,
                                          uint32_t paramCount, uint64_t userValue);

#pragma pack(push, 1)

/* The enumeration filter. */
typedef struct _DVL_USB_ENUM {
    uint32_t dwFlags;
    uint32_t dwVendorID;
    uint32_t dwProductID1;
    uint32_t dwProductID2;
} DVL_USB_ENUM;

/* A listed camera's names as strings of 16-bit units (one unit per byte, terminator included). */
typedef struct _DVL_DEVICEINFO {
    uint8_t reserved0[8];
    uint16_t wszManufacturer[128];
    uint16_t wszModelName[128];
    uint16_t wszDeviceVersion[128];
    uint16_t wszSerialNumber[128];
    uint8_t reserved1[3064];
} DVL_DEVICEINFO;

/* The PTP DeviceInfo data set. Each count is the number of codes stored in its list. */
typedef struct _DVL_PTP_DEVICE_INFO {
    uint16_t wStandardVersion;
    uint32_t dwVendorExtensionID;
    uint16_t wVendorExtensionVersion;
    char szVendorExtensionDesc[256];
    uint16_t wFunctionalMode;
    uint32_t dwOperationsSupportedCount;
    uint16_t wOperationsSupported[256];
    uint32_t dwEventsSupportedCount;
    uint16_t wEventsSupported[256];
    uint32_t dwDevicePropertiesSupportedCount;
    uint16_t wDevicePropertiesSupported[512];
    uint32_t dwCaptureFormatsCount;
    uint16_t wCaptureFormats[256];
    uint32_t dwImageFormatsCount;
    uint16_t wImageFormats[256];
    char szManufacturer[256];
    char szModel[256];
    char szDeviceVersion[256];
    char szSerialNumber[256];
} DVL_PTP_DEVICE_INFO;

/* The PTP StorageInfo data set. */
typedef struct _DVL_PTP_STORAGE_INFO {
    uint16_t wStorageType;
    uint16_t wFilesystemType;
    uint16_t wAccessCapability;
    uint64_t qwMaxCapacity;
    uint64_t qwFreeSpaceInBytes;
    uint32_t dwFreeSpaceInImages;
    char szStorageDescription[256];
    char szVolumeLabel[256];
} DVL_PTP_STORAGE_INFO;

/* The PTP ObjectInfo data set; the dates are as the camera sends them. */
typedef struct _DVL_PTP_OBJECT_INFO {
    uint32_t dwStorageID;
    uint16_t wObjectFormat;
    uint16_t wProtectionStatus;
    uint32_t dwObjectCompressedSize;
    uint16_t wThumbFormat;
    uint32_t dwThumbCompressedSize;
    uint32_t dwThumbPixWidth;
    uint32_t dwThumbPixHeight;
    uint32_t dwImagePixWidth;
    uint32_t dwImagePixHeight;
    uint32_t dwImageBitDepth;
    uint32_t dwParentObject;
    uint16_t wAssociationType;
    uint32_t dwAssociationDesc;
    uint32_t dwSequenceNumber;
    char szFilename[256];
    char szCaptureDate[256];
    char szModificationDate[256];
    char szKeywords[256];
} DVL_PTP_OBJECT_INFO;

/* The DevicePropDesc of an integer property. Values are 32-bit, signed types sign-extended.
   dwNumberOfValues: in, the capacity of pValues (low 16 bits); out, the number of values written. */
typedef struct _DVL_PTP_DEVICE_PROP_DESC_INT {
    uint16_t wDevicePropertyCode;
    uint32_t dwDataType;
    uint32_t dwGetSet;
    int32_t nFactoryDefaultValue;
    int32_t nCurrentValue;
    uint32_t dwFormFlag; /* 0 none, 1 range, 2 enumeration */
    int32_t nMinimumValue;
    int32_t nMaximumValue;
    int32_t nStepSize;
    uint32_t dwNumberOfValues;
    int32_t* pValues;
} DVL_PTP_DEVICE_PROP_DESC_INT;

/* The DevicePropDesc of a string property (data type 0xFFFF); pValues receives 256-byte entries. */
typedef struct _DVL_PTP_DEVICE_PROP_DESC_STR {
    uint16_t wDevicePropertyCode;
    uint32_t dwDataType;
    uint32_t dwGetSet;
    char szFactoryDefaultValue[256];
    char szCurrentValue[256];
    uint32_t dwFormFlag;
    char szMinimumValue[256];
    char szMaximumValue[256];
    char szStepSize[256];
    uint32_t dwNumberOfValues;
    char (*pValues)[256];
} DVL_PTP_DEVICE_PROP_DESC_STR;

#pragma pack(pop)

/* The exported functions. Results are 0, a count or a handle on success and all bits set (null for
   handles) on failure; DVL_GetLastError tells why. */
#define DVLPTP_API __attribute__((visibility("default")))

/* Life cycle and errors. */
DVLPTP_API uint32_t DVL_Init(void);
DVLPTP_API void DVL_Exit(void);
/* Null: the library's last error; an open session: that session's; anything else: 255. */
DVLPTP_API uint32_t DVL_GetLastError(const void* session);
DVLPTP_API uint32_t DVL_SetDeviceBusyRetryInfo(const void* ignored);

/* Enumeration and device information. Device handles stay valid until the next DVL_EnumDevice or
   DVL_Exit. */
DVLPTP_API uint32_t DVL_EnumDevice(const DVL_USB_ENUM* filter, const void* reserved, const void** handles,
                                   uint32_t capacity);
DVLPTP_API uint32_t DVL_AppendDevice(const DVL_USB_ENUM* filter, const void* reserved, const void** handles,
                                     bool* present, uint32_t capacity);
DVLPTP_API uint32_t DVL_GetDeviceInfo(const void* device, DVL_DEVICEINFO* record);

/* Open and close: the session handle. DVL_Close returns 0 in every case. */
DVLPTP_API void* DVL_Open(const void* device);
DVLPTP_API uint32_t DVL_Close(void* session);

/* PTP operations: 0 or all bits set; the session's last error tells why. */
DVLPTP_API uint32_t DVL_PTP_GetDeviceInfo(void* session, DVL_PTP_DEVICE_INFO* record);
DVLPTP_API uint32_t DVL_PTP_OpenSession(void* session);
DVLPTP_API uint32_t DVL_PTP_CloseSession(void* session);
DVLPTP_API uint32_t DVL_PTP_GetStorageIDs(void* session, uint32_t* ids, uint32_t* count);
DVLPTP_API uint32_t DVL_PTP_GetStorageInfo(void* session, uint32_t storageID, DVL_PTP_STORAGE_INFO* record);
DVLPTP_API uint32_t DVL_PTP_GetNumObjects(void* session, uint32_t storageID, uint32_t format,
                                          uint32_t* count);
DVLPTP_API uint32_t DVL_PTP_GetObjectHandles(void* session, uint32_t storageID, uint32_t format,
                                             uint32_t* handles, uint32_t* count);
DVLPTP_API uint32_t DVL_PTP_GetObjectInfo(void* session, uint32_t handle, DVL_PTP_OBJECT_INFO* record);
DVLPTP_API uint32_t DVL_PTP_GetObject(void* session, uint32_t handle, uint8_t* buffer, uint32_t* length);
DVLPTP_API uint32_t DVL_PTP_GetThumb(void* session, uint32_t handle, uint8_t* buffer, uint32_t* length);
DVLPTP_API uint32_t DVL_PTP_DeleteObject(void* session, uint32_t handle);
DVLPTP_API uint32_t DVL_PTP_InitiateCapture(void* session, uint32_t storageID, uint32_t format);
DVLPTP_API uint32_t DVL_PTP_GetDevicePropDesc_Int(void* session, uint16_t code,
                                                  DVL_PTP_DEVICE_PROP_DESC_INT* record);
DVLPTP_API uint32_t DVL_PTP_GetDevicePropDesc_Str(void* session, uint16_t code,
                                                  DVL_PTP_DEVICE_PROP_DESC_STR* record);
DVLPTP_API uint32_t DVL_PTP_GetDevicePropValue(void* session, uint16_t code, DVL_PTP_DATA_TYPE type,
                                               GET_DEVICE_PROP_DATA destination, uint32_t length);
DVLPTP_API uint32_t DVL_PTP_SetDevicePropValue(void* session, uint16_t code, DVL_PTP_DATA_TYPE type,
                                               SET_DEVICE_PROP_DATA value);
DVLPTP_API uint32_t DVL_PTP_ResetDevicePropValue(void* session);
DVLPTP_API uint32_t DVL_PTP_InitiateOpenCapture(void* session, uint32_t storageID, uint32_t format);
DVLPTP_API uint32_t DVL_PTP_TerminateOpenCapture(void* session);
/* Events of every camera reach the one callback, on a thread of the library, with no lock held. */
DVLPTP_API uint32_t DVL_PTP_SetPtpEventCallback(void* session, DVL_PTP_EVENT_CALLBACK callback,
                                                uint64_t userValue);
DVLPTP_API uint32_t DVL_PTP_ResetPtpEventCallback(void* session);
DVLPTP_API uint32_t DVL_PTP_VendorExtensionOperation(void* session, uint16_t code, DVL_PTP_DATA_DIR direction,
                                                     uint32_t* params, int32_t count, uint8_t* data,
                                                     int32_t* length, uint16_t* responseCode,
                                                     uint32_t* responseParams, int32_t* responseCount);

/* Kept for older clients: they do nothing and return 0. */
DVLPTP_API uint32_t DVL_PTP_GetObject_Command(void* session, uint32_t handle);
DVLPTP_API uint32_t DVL_PTP_GetObject_Data(void* session, uint8_t* buffer, uint32_t* length);
DVLPTP_API uint32_t DVL_PTP_GetObject_Response(void* session);
DVLPTP_API uint32_t DVL_PTP_CancelBulkIn(void* session);

#ifdef __cplusplus
}
#endif

DVLPTP_STATIC_ASSERT(sizeof(void*) == 8);
DVLPTP_STATIC_ASSERT(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
DVLPTP_STATIC_ASSERT(sizeof(GET_DEVICE_PROP_DATA) == sizeof(void*));
DVLPTP_STATIC_ASSERT(sizeof(SET_DEVICE_PROP_DATA) == sizeof(void*));

DVLPTP_STATIC_ASSERT(sizeof(DVL_USB_ENUM) == 16);
DVLPTP_STATIC_ASSERT(offsetof(DVL_USB_ENUM, dwFlags) == 0);
DVLPTP_STATIC_ASSERT(offsetof(DVL_USB_ENUM, dwVendorID) == 4);
DVLPTP_STATIC_ASSERT(offsetof(DVL_USB_ENUM, dwProductID1) == 8);
DVLPTP_STATIC_ASSERT(offsetof(DVL_USB_ENUM, dwProductID2) == 12);

DVLPTP_STATIC_ASSERT(sizeof(DVL_DEVICEINFO) == 4096);
DVLPTP_STATIC_ASSERT(offsetof(DVL_DEVICEINFO, wszManufacturer) == 8);
DVLPTP_STATIC_ASSERT(offsetof(DVL_DEVICEINFO, wszModelName) == 264);
DVLPTP_STATIC_ASSERT(offsetof(DVL_DEVICEINFO, wszDeviceVersion) == 520);
DVLPTP_STATIC_ASSERT(offsetof(DVL_DEVICEINFO, wszSerialNumber) == 776);

DVLPTP_STATIC_ASSERT(sizeof(DVL_PTP_DEVICE_INFO) == 4382);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_INFO, wStandardVersion) == 0);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_INFO, dwVendorExtensionID) == 2);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_INFO, wVendorExtensionVersion) == 6);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_INFO, szVendorExtensionDesc) == 8);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_INFO, wFunctionalMode) == 264);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_INFO, dwOperationsSupportedCount) == 266);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_INFO, wOperationsSupported) == 270);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_INFO, dwEventsSupportedCount) == 782);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_INFO, wEventsSupported) == 786);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_INFO, dwDevicePropertiesSupportedCount) == 1298);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_INFO, wDevicePropertiesSupported) == 1302);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_INFO, dwCaptureFormatsCount) == 2326);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_INFO, wCaptureFormats) == 2330);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_INFO, dwImageFormatsCount) == 2842);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_INFO, wImageFormats) == 2846);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_INFO, szManufacturer) == 3358);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_INFO, szModel) == 3614);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_INFO, szDeviceVersion) == 3870);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_INFO, szSerialNumber) == 4126);

DVLPTP_STATIC_ASSERT(sizeof(DVL_PTP_STORAGE_INFO) == 538);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_STORAGE_INFO, wStorageType) == 0);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_STORAGE_INFO, wFilesystemType) == 2);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_STORAGE_INFO, wAccessCapability) == 4);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_STORAGE_INFO, qwMaxCapacity) == 6);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_STORAGE_INFO, qwFreeSpaceInBytes) == 14);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_STORAGE_INFO, dwFreeSpaceInImages) == 22);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_STORAGE_INFO, szStorageDescription) == 26);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_STORAGE_INFO, szVolumeLabel) == 282);

DVLPTP_STATIC_ASSERT(sizeof(DVL_PTP_OBJECT_INFO) == 1076);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_OBJECT_INFO, dwStorageID) == 0);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_OBJECT_INFO, wObjectFormat) == 4);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_OBJECT_INFO, wProtectionStatus) == 6);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_OBJECT_INFO, dwObjectCompressedSize) == 8);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_OBJECT_INFO, wThumbFormat) == 12);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_OBJECT_INFO, dwThumbCompressedSize) == 14);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_OBJECT_INFO, dwThumbPixWidth) == 18);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_OBJECT_INFO, dwThumbPixHeight) == 22);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_OBJECT_INFO, dwImagePixWidth) == 26);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_OBJECT_INFO, dwImagePixHeight) == 30);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_OBJECT_INFO, dwImageBitDepth) == 34);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_OBJECT_INFO, dwParentObject) == 38);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_OBJECT_INFO, wAssociationType) == 42);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_OBJECT_INFO, dwAssociationDesc) == 44);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_OBJECT_INFO, dwSequenceNumber) == 48);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_OBJECT_INFO, szFilename) == 52);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_OBJECT_INFO, szCaptureDate) == 308);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_OBJECT_INFO, szModificationDate) == 564);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_OBJECT_INFO, szKeywords) == 820);

DVLPTP_STATIC_ASSERT(sizeof(DVL_PTP_DEVICE_PROP_DESC_INT) == 46);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_PROP_DESC_INT, wDevicePropertyCode) == 0);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_PROP_DESC_INT, dwDataType) == 2);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_PROP_DESC_INT, dwGetSet) == 6);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_PROP_DESC_INT, nFactoryDefaultValue) == 10);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_PROP_DESC_INT, nCurrentValue) == 14);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_PROP_DESC_INT, dwFormFlag) == 18);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_PROP_DESC_INT, nMinimumValue) == 22);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_PROP_DESC_INT, nMaximumValue) == 26);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_PROP_DESC_INT, nStepSize) == 30);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_PROP_DESC_INT, dwNumberOfValues) == 34);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_PROP_DESC_INT, pValues) == 38);

DVLPTP_STATIC_ASSERT(sizeof(DVL_PTP_DEVICE_PROP_DESC_STR) == 1306);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_PROP_DESC_STR, wDevicePropertyCode) == 0);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_PROP_DESC_STR, dwDataType) == 2);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_PROP_DESC_STR, dwGetSet) == 6);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_PROP_DESC_STR, szFactoryDefaultValue) == 10);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_PROP_DESC_STR, szCurrentValue) == 266);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_PROP_DESC_STR, dwFormFlag) == 522);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_PROP_DESC_STR, szMinimumValue) == 526);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_PROP_DESC_STR, szMaximumValue) == 782);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_PROP_DESC_STR, szStepSize) == 1038);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_PROP_DESC_STR, dwNumberOfValues) == 1294);
DVLPTP_STATIC_ASSERT(offsetof(DVL_PTP_DEVICE_PROP_DESC_STR, pValues) == 1298);

#endif
