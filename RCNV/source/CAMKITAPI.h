// The camera SDK's interface: the records exchanged with it and the types of its 21 functions.
// RCNV resolves the functions by name from the loaded SDK; the simulated camera implements them.
// Both sides are LP64 little-endian, so a "long" is a signed 64-bit little-endian integer.
#pragma once

#include <bit>
#include <cstddef>

// Where long has 32 bits, as on 64-bit Windows, the records below would shrink and every count,
// size and answer would cross the interface at the wrong width; the build stops here instead.
static_assert(sizeof(long) == 8, "the camera SDK's longs are 64-bit");
static_assert(sizeof(void*) == 8, "the camera SDK's handles are 64-bit");
// The records go to the SDK as raw memory and no code swaps their bytes, so the host's byte order
// has to be the camera's.
static_assert(std::endian::native == std::endian::little, "the camera SDK's records are little-endian");

// Size of every text buffer handed to the SDK (interface, device name, device string, IOP code, tether
// codes, serial number, model name, slot name).
constexpr std::size_t CAMKIT_TEXT_SIZE = 256;

// Opaque handle of an open camera, produced by CAMKIT_OpenEx.
typedef void* CAMKIT_HANDLE;

// The answer of every SDK function: -1 means failure (ask CAMKIT_GetErrorNumber), anything else success.
constexpr long CAMKIT_FAILURE = -1;

// CAMKIT_OpenEx's camera mode: this bit is set while the camera is in RAW-conversion mode.
constexpr long CAMKIT_CAMERAMODE_RAW_CONVERSION = 0x2;

// CAMKIT_ImageInformation::lFormat values.
constexpr long CAMKIT_FORMAT_NONE = 5; // no developed image waiting (yet)
// The absence of an image has a number of its own, 5, so a zero-filled record does not read as
// CAMKIT_FORMAT_NONE. Compare lFormat with these constants, never with zero.
constexpr long CAMKIT_FORMAT_JPEG = 7;
constexpr long CAMKIT_FORMAT_TIFF = 9;
constexpr long CAMKIT_FORMAT_HEIF = 18;

// The SDK's error numbers that the library reacts to; they share their values with its result codes.
constexpr long CAMKIT_ERROR_NOT_SUPPORTED = 0x1005;
// CAMKITClass::GetReturnStatus passes this number through unchanged and RetryWhileBusy compares it
// with RCNV_ERR_BUSY, so the two values have to stay equal or the retries stop happening.
constexpr long CAMKIT_ERROR_BUSY = 0x1006;
constexpr long CAMKIT_ERROR_COMBINATION = 0x2003;

#pragma pack(push, 1)

// Nothing promises a terminator in a text that fills its array, so read each one with its own size
// as the limit, as CAMKITClass::GetDeviceInfo does when it logs them.
struct CAMKIT_DeviceInformation {
    char strVendor[256];
    char strManufacturer[256];
    char strProduct[256];
    char strFirmware[256];
    char strDeviceType[256];
    char strSerialNo[256];
    char strFramework[256];
    unsigned char bDeviceId;
    // Only 32 bytes, unlike the 256 of its neighbours: bound it with sizeof the field, not with
    // CAMKIT_TEXT_SIZE.
    char strDeviceName[32];
    char strYNo[256];
};

// Packing moves no field here, as the 32-byte name already ends on a multiple of 8. It does lower
// the record's alignment to 1, so a long* or long& to one of its fields may be misaligned; copy
// the value out instead.
struct CAMKIT_ImageInformation {
    char strInternalName[32];
    long lFormat;
    long lDataSize;
    // Height comes before width. Both are longs, so exchanging them would keep the size of 80 and
    // only the offset checks below would notice.
    long lImagePixHeight;
    long lImagePixWidth;
    long lImageBitDepth;
    long lPreviewSize;
};

// The order of the fields is the interface: the SDK finds each value by its offset.
// CAMKIT_CustomSettingParameter shares many of the names but not the offsets, so values move
// between the two field by field, never as a block.
struct CAMKIT_RAWSettings {
    // CAMKITClass::SetRAWSettings hands the record on as it came, so whatever the caller left in
    // this field reaches the SDK.
    long lStructVer;
    char strIOPCode[256];
    long lShootCondition;
    long lFileType;
    long lImageSize;
    long lImageQuality;
    long lExposureBias;
    long lDynamicRange;
    long lWideDynamicRange;
    long lToneStyle;
    long lBlackImageTone;
    long lMonochromaticColor_RG;
    long lGrainEffect;
    long lColorLustreEffect;
    long lColorLustreBlue;
    long lSmoothSkinEffect;
    // This field has no counterpart in CAMKIT_CustomSettingParameter, where lWhiteBalance follows
    // lSmoothSkinEffect directly.
    long lWBShootCond;
    long lWhiteBalance;
    long lWBShift_R;
    long lWBShift_B;
    long lWBColorTemp;
    long lHighLightTone;
    long lShadowTone;
    long lColorMode;
    long lSharpness;
    long lNoiseReduction;
    long lClarity;
    long lOAQMode;
    long lColorSpace;
    long lDigitalTeleConv;
    long lPortraitEnhancer;
};

// The values of one custom-setting slot; a second record of this type carries one status per value.
struct CAMKIT_CustomSettingParameter {
    long lImageSize;
    long lImageQuality;
    // In CAMKIT_RAWSettings lExposureBias stands before this field. A block copy from lImageSize
    // there (offset 280) would put the value at 280 + 16 = 296, the exposure bias, into this
    // place.
    long lDynamicRange;
    long lWideDynamicRange;
    long lToneStyle;
    long lBlackImageTone;
    long lMonochromaticColor_RG;
    long lGrainEffect;
    long lColorLustreEffect;
    long lColorLustreBlue;
    long lSmoothSkinEffect;
    long lWhiteBalance;
    long lWBShift_R;
    long lWBShift_B;
    long lWBColorTemp;
    long lHighLightTone;
    long lShadowTone;
    long lColorMode;
    long lSharpness;
    long lNoiseReduction;
    long lClarity;
    long lOAQMode;
    long lColorSpace;
};

#pragma pack(pop)

// Seven texts of 256 bytes, the one-byte id, the 32-byte name and a last text: 1792 + 1 + 32 + 256
// = 2081. The odd total shows that no padding was added at the end.
static_assert(sizeof(CAMKIT_DeviceInformation) == 2081);
static_assert(offsetof(CAMKIT_DeviceInformation, strVendor) == 0);
static_assert(offsetof(CAMKIT_DeviceInformation, strManufacturer) == 256);
static_assert(offsetof(CAMKIT_DeviceInformation, strProduct) == 512);
static_assert(offsetof(CAMKIT_DeviceInformation, strFirmware) == 768);
static_assert(offsetof(CAMKIT_DeviceInformation, strDeviceType) == 1024);
static_assert(offsetof(CAMKIT_DeviceInformation, strSerialNo) == 1280);
static_assert(offsetof(CAMKIT_DeviceInformation, strFramework) == 1536);
static_assert(offsetof(CAMKIT_DeviceInformation, bDeviceId) == 1792);
static_assert(offsetof(CAMKIT_DeviceInformation, strDeviceName) == 1793);
static_assert(offsetof(CAMKIT_DeviceInformation, strYNo) == 1825);

// The 32-byte name and six longs: 32 + 6 * 8 = 80.
static_assert(sizeof(CAMKIT_ImageInformation) == 80);
static_assert(offsetof(CAMKIT_ImageInformation, strInternalName) == 0);
static_assert(offsetof(CAMKIT_ImageInformation, lFormat) == 32);
static_assert(offsetof(CAMKIT_ImageInformation, lDataSize) == 40);
static_assert(offsetof(CAMKIT_ImageInformation, lImagePixHeight) == 48);
static_assert(offsetof(CAMKIT_ImageInformation, lImagePixWidth) == 56);
static_assert(offsetof(CAMKIT_ImageInformation, lImageBitDepth) == 64);
static_assert(offsetof(CAMKIT_ImageInformation, lPreviewSize) == 72);

// The version, the 256-byte code and 29 longs: 8 + 256 + 29 * 8 = 496. The size alone would not
// reveal two exchanged longs, so each offset is checked as well.
static_assert(sizeof(CAMKIT_RAWSettings) == 496);
static_assert(offsetof(CAMKIT_RAWSettings, lStructVer) == 0);
static_assert(offsetof(CAMKIT_RAWSettings, strIOPCode) == 8);
static_assert(offsetof(CAMKIT_RAWSettings, lShootCondition) == 264);
static_assert(offsetof(CAMKIT_RAWSettings, lFileType) == 272);
static_assert(offsetof(CAMKIT_RAWSettings, lImageSize) == 280);
static_assert(offsetof(CAMKIT_RAWSettings, lImageQuality) == 288);
static_assert(offsetof(CAMKIT_RAWSettings, lExposureBias) == 296);
static_assert(offsetof(CAMKIT_RAWSettings, lDynamicRange) == 304);
static_assert(offsetof(CAMKIT_RAWSettings, lWideDynamicRange) == 312);
static_assert(offsetof(CAMKIT_RAWSettings, lToneStyle) == 320);
static_assert(offsetof(CAMKIT_RAWSettings, lBlackImageTone) == 328);
static_assert(offsetof(CAMKIT_RAWSettings, lMonochromaticColor_RG) == 336);
static_assert(offsetof(CAMKIT_RAWSettings, lGrainEffect) == 344);
static_assert(offsetof(CAMKIT_RAWSettings, lColorLustreEffect) == 352);
static_assert(offsetof(CAMKIT_RAWSettings, lColorLustreBlue) == 360);
static_assert(offsetof(CAMKIT_RAWSettings, lSmoothSkinEffect) == 368);
static_assert(offsetof(CAMKIT_RAWSettings, lWBShootCond) == 376);
static_assert(offsetof(CAMKIT_RAWSettings, lWhiteBalance) == 384);
static_assert(offsetof(CAMKIT_RAWSettings, lWBShift_R) == 392);
static_assert(offsetof(CAMKIT_RAWSettings, lWBShift_B) == 400);
static_assert(offsetof(CAMKIT_RAWSettings, lWBColorTemp) == 408);
static_assert(offsetof(CAMKIT_RAWSettings, lHighLightTone) == 416);
static_assert(offsetof(CAMKIT_RAWSettings, lShadowTone) == 424);
static_assert(offsetof(CAMKIT_RAWSettings, lColorMode) == 432);
static_assert(offsetof(CAMKIT_RAWSettings, lSharpness) == 440);
static_assert(offsetof(CAMKIT_RAWSettings, lNoiseReduction) == 448);
static_assert(offsetof(CAMKIT_RAWSettings, lClarity) == 456);
static_assert(offsetof(CAMKIT_RAWSettings, lOAQMode) == 464);
static_assert(offsetof(CAMKIT_RAWSettings, lColorSpace) == 472);
static_assert(offsetof(CAMKIT_RAWSettings, lDigitalTeleConv) == 480);
static_assert(offsetof(CAMKIT_RAWSettings, lPortraitEnhancer) == 488);

// 23 longs and no text: 23 * 8 = 184. A status therefore lies at the same offset as its value, for
// instance 32 for lToneStyle in both records.
static_assert(sizeof(CAMKIT_CustomSettingParameter) == 184);
static_assert(offsetof(CAMKIT_CustomSettingParameter, lImageSize) == 0);
static_assert(offsetof(CAMKIT_CustomSettingParameter, lImageQuality) == 8);
static_assert(offsetof(CAMKIT_CustomSettingParameter, lDynamicRange) == 16);
static_assert(offsetof(CAMKIT_CustomSettingParameter, lWideDynamicRange) == 24);
static_assert(offsetof(CAMKIT_CustomSettingParameter, lToneStyle) == 32);
static_assert(offsetof(CAMKIT_CustomSettingParameter, lBlackImageTone) == 40);
static_assert(offsetof(CAMKIT_CustomSettingParameter, lMonochromaticColor_RG) == 48);
static_assert(offsetof(CAMKIT_CustomSettingParameter, lGrainEffect) == 56);
static_assert(offsetof(CAMKIT_CustomSettingParameter, lColorLustreEffect) == 64);
static_assert(offsetof(CAMKIT_CustomSettingParameter, lColorLustreBlue) == 72);
static_assert(offsetof(CAMKIT_CustomSettingParameter, lSmoothSkinEffect) == 80);
static_assert(offsetof(CAMKIT_CustomSettingParameter, lWhiteBalance) == 88);
static_assert(offsetof(CAMKIT_CustomSettingParameter, lWBShift_R) == 96);
static_assert(offsetof(CAMKIT_CustomSettingParameter, lWBShift_B) == 104);
static_assert(offsetof(CAMKIT_CustomSettingParameter, lWBColorTemp) == 112);
static_assert(offsetof(CAMKIT_CustomSettingParameter, lHighLightTone) == 120);
static_assert(offsetof(CAMKIT_CustomSettingParameter, lShadowTone) == 128);
static_assert(offsetof(CAMKIT_CustomSettingParameter, lColorMode) == 136);
static_assert(offsetof(CAMKIT_CustomSettingParameter, lSharpness) == 144);
static_assert(offsetof(CAMKIT_CustomSettingParameter, lNoiseReduction) == 152);
static_assert(offsetof(CAMKIT_CustomSettingParameter, lClarity) == 160);
static_assert(offsetof(CAMKIT_CustomSettingParameter, lOAQMode) == 168);
static_assert(offsetof(CAMKIT_CustomSettingParameter, lColorSpace) == 176);

// The 21 SDK functions, in the order RCNV resolves them. Text outputs are CAMKIT_TEXT_SIZE-byte buffers.
extern "C" {
// These are function types, not pointer types, so an entry point is held as CAMKIT_InitProc* and
// the like. The symbols are looked up by name alone: a signature that differs from the SDK's still
// loads and goes wrong only when it is called.
typedef long CAMKIT_InitProc(void* hBundle);
typedef long CAMKIT_ExitProc(void);
typedef long CAMKIT_DetectProc(long lInterface, char* pInterface, char* pDeviceName, long* plCount);
// The handle comes back through phCamera, so a failed open leaves none to ask about;
// CAMKITClass::OpenEx fetches the error number with a null handle.
typedef long CAMKIT_OpenExProc(const char* pDevice, CAMKIT_HANDLE* phCamera, long* plCameraMode,
                               void* option);
typedef long CAMKIT_CloseProc(CAMKIT_HANDLE hCamera);
// Unlike the other calls its own failure cannot be looked up further; GetReturnStatus turns it
// into RCNV_ERR_UNKNOWN.
typedef long CAMKIT_GetErrorNumberProc(CAMKIT_HANDLE hCamera, long* plAPICode, long* plERRCode);
typedef long CAMKIT_GetDeviceInfoProc(CAMKIT_HANDLE hCamera, CAMKIT_DeviceInformation* pDevInfo);
typedef long CAMKIT_ReadImageInfoProc(CAMKIT_HANDLE hCamera, CAMKIT_ImageInformation* pImgInfo);
typedef long CAMKIT_ReadImageProc(CAMKIT_HANDLE hCamera, unsigned char* pData, unsigned long dataSize);
typedef long CAMKIT_DeleteImageProc(CAMKIT_HANDLE hCamera);
// All eight outputs are long*, so the compiler cannot notice two exchanged ones. Mind the order:
// three infos, their three ratios, and only then the info and ratio of the second body battery.
typedef long CAMKIT_CheckBatteryInfoProc(CAMKIT_HANDLE hCamera, long* pBodyBatteryInfo,
                                         long* pGripBatteryInfo, long* pGripBattery2Info,
                                         long* pBodyBatteryRatio, long* pGripBatteryRatio,
                                         long* pGripBattery2Ratio, long* pBodyBattery2Info,
                                         long* pBodyBattery2Ratio);
typedef long CAMKIT_SendRAWFromPCProc(CAMKIT_HANDLE hCamera, const unsigned char* pImageBuff,
                                      unsigned long ulBuffSize);
typedef long CAMKIT_ConvertRAWImageProc(CAMKIT_HANDLE hCamera, long lQuality);
// No length is passed, so a buffer shorter than CAMKIT_TEXT_SIZE cannot be announced to the SDK.
typedef long CAMKIT_GetIOPCodeProc(CAMKIT_HANDLE hCamera, char* pIOPCode);
typedef long CAMKIT_SetRAWSettingsProc(CAMKIT_HANDLE hCamera, const CAMKIT_RAWSettings* pRAWSettings);
typedef long CAMKIT_GetRAWSettingsProc(CAMKIT_HANDLE hCamera, CAMKIT_RAWSettings* pRAWSettings);
typedef long CAMKIT_GetTetherRAWConditionCodeProc(CAMKIT_HANDLE hCamera, char* pTetherRAWConditionCode);
typedef long CAMKIT_GetTetherRawCompatibilityCodeProc(CAMKIT_HANDLE hCamera,
                                                      char* pTetherRawCompatibilityCode);
// Takes a device index instead of a handle, so no camera has to be open in the caller's hands.
typedef long CAMKIT_GetSerialNoProc(long lDevIndex, char* pSerialNo, char* pModelName);
typedef long CAMKIT_SetCustomSettingParameterProc(CAMKIT_HANDLE hCamera, long lSlot, const char* pName,
                                                  const CAMKIT_CustomSettingParameter* pValues,
                                                  CAMKIT_CustomSettingParameter* pStatus);
// The arguments stand in the order of the setter above, but pName and pValues are outputs here.
typedef long CAMKIT_GetCustomSettingParameterProc(CAMKIT_HANDLE hCamera, long lSlot, char* pName,
                                                  CAMKIT_CustomSettingParameter* pValues,
                                                  CAMKIT_CustomSettingParameter* pStatus);
}
