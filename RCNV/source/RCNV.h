/* RCNV: the conversion library's exported C interface. Every function returns a result code. */
#ifndef RCNV_H
#define RCNV_H

#ifdef __cplusplus
extern "C" {
#endif

#define RCNV_EXPORT __attribute__((visibility("default")))

/* Result codes. Values not listed are the camera SDK's own error numbers, passed through. */
typedef long RCNVResultCode;
#define RCNV_OK 0L
#define RCNV_ERR_STATE 0x1001L
#define RCNV_ERR_PARAM 0x1002L
#define RCNV_ERR_UNAVAILABLE 0x1003L
#define RCNV_ERR_LOADLIB_FAIL 0x1004L
#define RCNV_ERR_UNSUPPORTED 0x1005L
#define RCNV_ERR_BUSY 0x1006L
#define RCNV_ERR_INVALID_CAMERAMODE 0x1015L
#define RCNV_ERR_NO_CAMERA 0x2001L
#define RCNV_ERR_TIMEOUT 0x2002L
#define RCNV_ERR_COMBINATION 0x2003L
#define RCNV_ERR_WRITE 0x2004L
#define RCNV_ERR_UNKNOWN 0x9100L
#define RCNV_ERR_SETTINGFILES 0x90001L
#define RCNV_ERR_PROFILE 0x90002L
#define RCNV_ERR_CAPABILITY 0x90003L
#define RCNV_ERR_CAPABILITY_NOT_EXIST 0x90004L
#define RCNV_ERR_FILE_OPEN 0x91001L
#define RCNV_ERR_FILE_READ 0x91002L
#define RCNV_ERR_FILE_DELETE 0x91003L
#define RCNV_ERR_FILE_RENAME 0x91004L
#define RCNV_ERR_CROP_AREA 0x91005L
#define RCNV_ERR_CROP_EDGE 0x91006L

#pragma pack(push, 1)
/* The formatted Exif of an image file for the image-information pane (RCNV_GetImageFileInfo).
 * Texts are NUL-terminated within their field; every long is a signed 64-bit code or value, 65535
 * where the file records nothing. */
typedef struct _RCNV_EXIF_INFO {
    char strImageSize[20]; /* width " x " height (height first for a picture on its side) */
    char strCamera[256];   /* Make, a blank, Model */
    char strBodySerialNumber[256];
    char strLens[256];
    char strLensSerialNumber[256];
    char strFocalLength[20];
    char strSoftware[256];
    long lImageQuality;
    long lOrwHeaderValue; /* ORW header u32 at byte 108 */
    long lBitDepth;       /* 1 = 8 bits, 2 = 14 bits, 3 = 16 bits, 4 = 10 bits */
    long lRawFrame;
    long lColorManagement; /* 1 sRGB, 2 Adobe RGB */
    long lExposureProgram;
    long lMeteringMode;
    char strShutterSpeed[20];
    char strAperture[20];
    long lISOSensitivity;
    char strExposureBias[20];
    long lDynamicRange;
    long lToneStyle;
    long lBlackImageTone1;
    long lBlackImageTone2;
    long lWhiteBalance;
    long lMakerTag1005;
    long lMakerTag100A1;
    long lMakerTag100A2;
    long lToneTag1041;
    long lToneTag1040;
    long lColor;
    long lSharpness;
    long lNoiseReduction;
    long lClarity;
    long lPortraitEnhancer;
    long lMakerTag1045;
    long lGrainEffect;
    long lMakerTag104E;
    long lMakerTag1047;
    long lGrainSize;
    long lMakerTag104A;
    long lMakerTag102DKind;
    long lMakerTag102BValue;
    long lMakerTag1023Value1;
    long lMakerTag1023Value2;
    long lShutterType;
    long lCompositeImage;
    long lDynamicRangeKind;
    long lMakerTag1037;
    long lFocusAreaCount;
    long lFocusArea[10];
    long lMakerListCount;
    long lMakerList[16];
    long lMakerTag144E;
    long lMakerTag144F;
    long lExifTag9405x10;
    long lMakerTag144Dx10;
    char strCopyrightPhotographer[512];
    char strCopyrightEditor[512];
    char strArtist[512];
    char strUserComment[512];
} _RCNV_EXIF_INFO;
#pragma pack(pop)

#ifdef __cplusplus
}

#include <cstddef>

static_assert(sizeof(long) == 8, "the library's records assume a 64-bit long");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the library's records are little-endian");
static_assert(sizeof(_RCNV_EXIF_INFO) == 3980);
static_assert(offsetof(_RCNV_EXIF_INFO, strImageSize) == 0);
static_assert(offsetof(_RCNV_EXIF_INFO, strCamera) == 20);
static_assert(offsetof(_RCNV_EXIF_INFO, strBodySerialNumber) == 276);
static_assert(offsetof(_RCNV_EXIF_INFO, strLens) == 532);
static_assert(offsetof(_RCNV_EXIF_INFO, strLensSerialNumber) == 788);
static_assert(offsetof(_RCNV_EXIF_INFO, strFocalLength) == 1044);
static_assert(offsetof(_RCNV_EXIF_INFO, strSoftware) == 1064);
static_assert(offsetof(_RCNV_EXIF_INFO, lImageQuality) == 1320);
static_assert(offsetof(_RCNV_EXIF_INFO, lOrwHeaderValue) == 1328);
static_assert(offsetof(_RCNV_EXIF_INFO, lBitDepth) == 1336);
static_assert(offsetof(_RCNV_EXIF_INFO, lRawFrame) == 1344);
static_assert(offsetof(_RCNV_EXIF_INFO, lColorManagement) == 1352);
static_assert(offsetof(_RCNV_EXIF_INFO, lExposureProgram) == 1360);
static_assert(offsetof(_RCNV_EXIF_INFO, lMeteringMode) == 1368);
static_assert(offsetof(_RCNV_EXIF_INFO, strShutterSpeed) == 1376);
static_assert(offsetof(_RCNV_EXIF_INFO, strAperture) == 1396);
static_assert(offsetof(_RCNV_EXIF_INFO, lISOSensitivity) == 1416);
static_assert(offsetof(_RCNV_EXIF_INFO, strExposureBias) == 1424);
static_assert(offsetof(_RCNV_EXIF_INFO, lDynamicRange) == 1444);
static_assert(offsetof(_RCNV_EXIF_INFO, lToneStyle) == 1452);
static_assert(offsetof(_RCNV_EXIF_INFO, lBlackImageTone1) == 1460);
static_assert(offsetof(_RCNV_EXIF_INFO, lBlackImageTone2) == 1468);
static_assert(offsetof(_RCNV_EXIF_INFO, lWhiteBalance) == 1476);
static_assert(offsetof(_RCNV_EXIF_INFO, lMakerTag1005) == 1484);
static_assert(offsetof(_RCNV_EXIF_INFO, lMakerTag100A1) == 1492);
static_assert(offsetof(_RCNV_EXIF_INFO, lMakerTag100A2) == 1500);
static_assert(offsetof(_RCNV_EXIF_INFO, lToneTag1041) == 1508);
static_assert(offsetof(_RCNV_EXIF_INFO, lToneTag1040) == 1516);
static_assert(offsetof(_RCNV_EXIF_INFO, lColor) == 1524);
static_assert(offsetof(_RCNV_EXIF_INFO, lSharpness) == 1532);
static_assert(offsetof(_RCNV_EXIF_INFO, lNoiseReduction) == 1540);
static_assert(offsetof(_RCNV_EXIF_INFO, lClarity) == 1548);
static_assert(offsetof(_RCNV_EXIF_INFO, lPortraitEnhancer) == 1556);
static_assert(offsetof(_RCNV_EXIF_INFO, lMakerTag1045) == 1564);
static_assert(offsetof(_RCNV_EXIF_INFO, lGrainEffect) == 1572);
static_assert(offsetof(_RCNV_EXIF_INFO, lMakerTag104E) == 1580);
static_assert(offsetof(_RCNV_EXIF_INFO, lMakerTag1047) == 1588);
static_assert(offsetof(_RCNV_EXIF_INFO, lGrainSize) == 1596);
static_assert(offsetof(_RCNV_EXIF_INFO, lMakerTag104A) == 1604);
static_assert(offsetof(_RCNV_EXIF_INFO, lMakerTag102DKind) == 1612);
static_assert(offsetof(_RCNV_EXIF_INFO, lMakerTag102BValue) == 1620);
static_assert(offsetof(_RCNV_EXIF_INFO, lMakerTag1023Value1) == 1628);
static_assert(offsetof(_RCNV_EXIF_INFO, lMakerTag1023Value2) == 1636);
static_assert(offsetof(_RCNV_EXIF_INFO, lShutterType) == 1644);
static_assert(offsetof(_RCNV_EXIF_INFO, lCompositeImage) == 1652);
static_assert(offsetof(_RCNV_EXIF_INFO, lDynamicRangeKind) == 1660);
static_assert(offsetof(_RCNV_EXIF_INFO, lMakerTag1037) == 1668);
static_assert(offsetof(_RCNV_EXIF_INFO, lFocusAreaCount) == 1676);
static_assert(offsetof(_RCNV_EXIF_INFO, lFocusArea) == 1684);
static_assert(offsetof(_RCNV_EXIF_INFO, lMakerListCount) == 1764);
static_assert(offsetof(_RCNV_EXIF_INFO, lMakerList) == 1772);
static_assert(offsetof(_RCNV_EXIF_INFO, lMakerTag144E) == 1900);
static_assert(offsetof(_RCNV_EXIF_INFO, lMakerTag144F) == 1908);
static_assert(offsetof(_RCNV_EXIF_INFO, lExifTag9405x10) == 1916);
static_assert(offsetof(_RCNV_EXIF_INFO, lMakerTag144Dx10) == 1924);
static_assert(offsetof(_RCNV_EXIF_INFO, strCopyrightPhotographer) == 1932);
static_assert(offsetof(_RCNV_EXIF_INFO, strCopyrightEditor) == 2444);
static_assert(offsetof(_RCNV_EXIF_INFO, strArtist) == 2956);
static_assert(offsetof(_RCNV_EXIF_INFO, strUserComment) == 3468);
#endif

#endif /* RCNV_H */
