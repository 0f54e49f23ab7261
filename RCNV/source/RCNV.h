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
/* A profile would be made over the current settings while they are no image's (cleared). */
#define RCNV_ERR_NO_IMAGE_SETTINGS 0x90005L
#define RCNV_ERR_FILE_OPEN 0x91001L
#define RCNV_ERR_FILE_READ 0x91002L
#define RCNV_ERR_FILE_DELETE 0x91003L
#define RCNV_ERR_FILE_RENAME 0x91004L
#define RCNV_ERR_CROP_AREA 0x91005L
#define RCNV_ERR_CROP_EDGE 0x91006L

/* Text fields of the records are zero-terminated within their width; every number is a signed 64-bit
   integer. */
#pragma pack(push, 1)

/* Handed to RCNV_Init. */
typedef struct RCNV_LibrarySettings {
    char strLogFolderPath[2048];    /* folder of the debug log; empty: the resources folder */
    char strSecondFolderPath[2048]; /* kept, not used */
    char strSoftwareName[256];      /* carried by developed and cropped images */
} RCNV_LibrarySettings;

/* The development settings of the image in the camera, with its identity and the values that the
   rejected-setting rules replaced (-1: none). The tail from lStructVer on is the camera's record. */
typedef struct RCNV_RAWSettings {
    char strRegProfileName[512];
    char strSerialNumber[256];
    char strTetherRAWConditonCode[256];
    char strTetherRAWCompatibilityCode[256];
    long lEditable;              /* 0 editable, 1 not */
    char strSourceFilename[512]; /* empty: no image sent */
    char strSourceFilePath[2048];
    long lFileerror;
    long lRejectedFileType;
    long lRejectedDynamicRange;
    long lRejectedOAQMode;
    long lRejectedWideDynamicRange;
    long lRejectedImageSize;
    long lRejectedImageQuality;
    long lRejectedColor;
    long lRejectedHighlightTone;
    long lRejectedShadowTone;
    long lRejectedBlackImageTone;
    long lRejectedClarity;
    long lRejectedColorSpace;
    long lRejectedHDR;
    long lRejectedDigitalTeleConv;
    long lRotationAngle; /* 1 0°, 2 90°, 3 180°, 4 270° */
    long lHDR;           /* 0 off, 1 to 4 the HDR levels */
    long lGrainEffectSize;
    long lStructVer; /* 0: not taken from the camera */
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
} RCNV_RAWSettings;

/* The connected camera as RCNV_Inquire describes it. */
typedef struct RCNV_DeviceInformation {
    char strProduct[256];
    char strFirmware[256];
    char strSerialNo[256];
    char strFramework[256];
    char strAPIVersion[256]; /* "1.10" */
    char strIOPCode[256];
    unsigned char bDeviceId;
    long lBatteryType;
    long lCustomSettingSupport; /* 1 the camera has custom-setting slots, 2 it has none */
    long lPreviewType;          /* always 1 */
    long lFileTypeKind;
    long lWhiteBalanceKind;
    long lNoiseReductionKind;
} RCNV_DeviceInformation;

/* Which settings of a loaded, pasted or applied profile were replaced: 1 replaced, 0 as stored. */
typedef struct RCNV_RejectedSettings {
    long lFileType;
    long lDynamicRange;
    long lOAQMode;
    long lWideDynamicRange;
    long lImageSize;
    long lImageQuality;
    long lColor;
    long lHighlightTone;
    long lShadowTone;
    long lBlackImageTone;
    long lClarity;
    long lColorSpace;
    long lHDR;
    long lDigitalTeleConv;
} RCNV_RejectedSettings;

#pragma pack(pop)

/* Life cycle. */
RCNV_EXPORT RCNVResultCode RCNV_Init(RCNV_LibrarySettings* pSettings);
RCNV_EXPORT RCNVResultCode RCNV_Exit(void);

/* Camera session. Status values: 1 busy, 2 idle. */
RCNV_EXPORT RCNVResultCode RCNV_OpenUSB(void);
RCNV_EXPORT RCNVResultCode RCNV_Close(void);
RCNV_EXPORT RCNVResultCode RCNV_Inquire(RCNV_DeviceInformation* pDevInfo);
RCNV_EXPORT RCNVResultCode RCNV_CheckBatteryInfo(long* plBodyBatteryInfo, long* plGripBatteryInfo,
                                                 long* plGripBattery2Info, long* plBodyBatteryRatio,
                                                 long* plGripBatteryRatio, long* plGripBattery2Ratio,
                                                 long* plBodyBattery2Info, long* plBodyBattery2Ratio);
/* Takes no lock: answers while another call is inside the library. */
RCNV_EXPORT RCNVResultCode RCNV_GetConversionStatus(long* plCommunication, long* plConversion);

/* RAW settings state and history. lRestore: 0 undo, 1 redo. */
RCNV_EXPORT RCNVResultCode RCNV_ClearRAWSettings(void);
RCNV_EXPORT RCNVResultCode RCNV_GetRAWSettings(RCNV_RAWSettings* pRAWSettings);
RCNV_EXPORT RCNVResultCode RCNV_SaveRAWSettings(void);
RCNV_EXPORT RCNVResultCode RCNV_LoadRAWSettings(void);
RCNV_EXPORT RCNVResultCode RCNV_RestoreHistory(long lRestore);
RCNV_EXPORT RCNVResultCode RCNV_GetHistoryNum(long* plMaxNum, long* plCurrentNum);
RCNV_EXPORT RCNVResultCode RCNV_PushHistory(void);
/* Lets the camera settle the current settings: they are sent to it and read back. */
RCNV_EXPORT RCNVResultCode RCNV_RenewRAWSettings(void);

/* Image send. The sent image is the RAW file the camera holds; its path is at most 2048 bytes with the
   terminator. RCNV_SetRating's second to fourth arguments are not used. */
RCNV_EXPORT RCNVResultCode RCNV_SendImage(char* pFilepath);
RCNV_EXPORT RCNVResultCode RCNV_GetSentImage(char* pFilepath);
RCNV_EXPORT RCNVResultCode RCNV_SetRating(char* pFilepath, long lReserved1, long lReserved2, long lReserved3,
                                          long lRating);

/* Conversion and preview of the sent image. pOutputFilePath is the output folder; pOutputFileName receives
   the written file's name and must hold 256 bytes (the name is cut to 255 bytes and terminated).
   lPreviewMode 0 is a normal preview, 1 gives image quality priority. A preview buffer belongs to the
   caller until it is given back with RCNV_DeletePreviewImage, also after RCNV_Close; the next preview
   frees it, so it is given back or no longer read before the next one is asked for. */
RCNV_EXPORT RCNVResultCode RCNV_ConvertImage(char* pOutputFilePath, char* pOutputFileName);
RCNV_EXPORT RCNVResultCode RCNV_PreviewImage(long lPreviewMode, unsigned char** ppPreview,
                                             unsigned long* pPreviewSize);
RCNV_EXPORT RCNVResultCode RCNV_DeletePreviewImage(unsigned char* pPreview);

/* Setting access. For every kind K of the table below there are three functions:
     RCNV_CapK(long* count, long* list)  the values the connected camera allows now; called first with a
                                          null list for the count, then with a list of that many elements;
     RCNV_SetK(long value)                stores the value in the current settings;
     RCNV_GetK(long* value)               the current value.
   The table gives each kind's word and the names its count, value and output carry in the debug log (no
   value name: the value is not logged). White balance and monochrome colour have shapes of their own. */
#define RCNV_SETTING_KINDS(X)                                                                                \
    X(ExposureBias, plNumExposureBias, lExposureBias, plExposureBias)                                        \
    X(DynamicRange, plNumDynamicRange, lDynamicRange, plDynamicRange)                                        \
    X(ToneStyle, plToneStyleNum, lToneStyle, plToneStyle)                                                    \
    X(FileType, plFileTypeNum, lFileType, plFileType)                                                        \
    X(ImageSize, plImageSizeNum, lImageSize, plImageSize)                                                    \
    X(ImageQuality, plImageQualityNum, lImageQuality, plImageQuality)                                        \
    X(ColorSpace, plColorSpaceNum, lColorSpace, plColorSpace)                                                \
    X(WideDRange, plWideDynamicRangeNum, lWideDynamicRange, plWideDynamicRange)                              \
    X(GrainEffect, plGrainEffectNum, lGrainEffect, plGrainEffect)                                            \
    X(LustreEffect, plLustreEffectNum, lLustreEffect, plLustreEffect)                                        \
    X(SmoothSkinEffect, plSmoothSkinEffectNum, lSmoothSkinEffect, plLustreEffect)                            \
    X(HighlightTone, plHighlightToneNum, lHighlightTone, plHighlightTone)                                    \
    X(ShadowTone, plShadowToneNum, lShadowTone, plShadowTone)                                                \
    X(Color, plColorModeNum, lColorMode, plColorMode)                                                        \
    X(Sharpness, plSharpnessNum, lSharpness, plSharpness)                                                    \
    X(NoiseReduction, plNoiseReductionNum, lNoiseReduction, plNoiseReduction)                                \
    X(OpticAcuity, plOpticAcuityNum, lOpticAcuity, plOpticAcuity)                                            \
    X(BlackImageTone, plBlackImageToneNum, lBlackImageTone, plBlackImageTone)                                \
    X(GrainEffectSize, plGrainEffectSizeNum, , plGrainEffectSize)                                            \
    X(ColorLustreBlue, plLustreBlueNum, , plLustreBlue)                                                      \
    X(Clarity, plClarityNum, , plClarity)                                                                    \
    X(HDR, plHDRNum, , plHDR)                                                                                \
    X(DigitalTeleConv, plDigitalTeleConvNum, lDigitalTeleConv, plDigitalTeleConv)                            \
    X(PortraitEnhancer, plPortraitEnhancerNum, lPortraitEnhancer, plPortraitEnhancer)
/* Every kind: those above, whose values the camera's capabilities decide, and rotation, whose four codes
   (1 for 0 degrees, 2 for 90, 3 for 180, 4 for 270) need only a sent image. */
#define RCNV_ALL_SETTING_KINDS(X)                                                                            \
    RCNV_SETTING_KINDS(X)                                                                                    \
    X(Rotation, plRotationAngleNum, lRotationAngle, plRotationAngle)

#define RCNV_DECLARE_SETTING_ACCESS(Kind, countName, valueName, outputName)                                  \
    RCNV_EXPORT RCNVResultCode RCNV_Cap##Kind(long* countName, long* plList);                                \
    RCNV_EXPORT RCNVResultCode RCNV_Set##Kind(long valueName);                                               \
    RCNV_EXPORT RCNVResultCode RCNV_Get##Kind(long* outputName);
RCNV_ALL_SETTING_KINDS(RCNV_DECLARE_SETTING_ACCESS)
#undef RCNV_DECLARE_SETTING_ACCESS

/* White balance: the modes (0x9001 stands for the white balance the image was shot with), the colour
   temperature as a list (unit 0) or a range (unit 10, no list), and the limits of the red and blue shift.
   Both lists may be null. */
#define RCNV_WB_AS_SHOT 0x9001L
RCNV_EXPORT RCNVResultCode RCNV_CapWhiteBalance(long* plNumWBMode, long* plWBModeList,
                                                long* plWBColorTempUnit, long* plNumWBColorTemp,
                                                long* plWBColorTempList, long* plWBColorTemp_Min,
                                                long* plWBColorTemp_Max, long* plTuneR_Min, long* plTuneR_Max,
                                                long* plTuneB_Min, long* plTuneB_Max);
RCNV_EXPORT RCNVResultCode RCNV_SetWhiteBalance(long lWBMode, long lWBColorTemp, long lTuneR, long lTuneB);
RCNV_EXPORT RCNVResultCode RCNV_GetWhiteBalance(long* plWBMode, long* plWBColorTemp, long* plTuneR,
                                                long* plTuneB);
/* Monochrome colour: a warm/cool axis (WC) and a red/green axis (RG). */
RCNV_EXPORT RCNVResultCode RCNV_CapMonochromaticColor(long* plMonochromaticColorWCNum,
                                                      long* plMonochromaticColorWCList,
                                                      long* plMonochromaticColorRGNum,
                                                      long* plMonochromaticColorRGList);
RCNV_EXPORT RCNVResultCode RCNV_SetMonochromaticColor(long lMonochromaticColorWC, long lMonochromaticColorRG);
RCNV_EXPORT RCNVResultCode RCNV_GetMonochromaticColor(long* plMonochromaticColorWC,
                                                      long* plMonochromaticColorRG);
/* Back to the shooting conditions of the sent image, 0 degrees, and every replaced value put back. */
RCNV_EXPORT RCNVResultCode RCNV_ReflectShootingCond(void);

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

/* ---- Profiles ---- */

#pragma pack(push, 1)
/* One registered profile of a listing: its label, NUL-terminated. */
typedef struct _RCNV_PROFILE_LIST {
    char strProfileName[256];
} _RCNV_PROFILE_LIST;
#pragma pack(pop)

/* The attached profile of an image lies beside it (".VQ2" ORW, ".VQ3" JPEG, ".VQ4" TIFF, ".VQ5"
   HEIF); registered profiles lie in {folder}/{device}/{device}_0100/{name}.VQ1. Profile names and
   device names that hold "/" or are ".." are refused with RCNV_ERR_PARAM. */
RCNV_EXPORT RCNVResultCode RCNV_AttachProfile(long lEditable, const char* pSaveFilePath);
RCNV_EXPORT RCNVResultCode RCNV_LoadAttachedProfile(const char* pLoadFilePath);
RCNV_EXPORT RCNVResultCode RCNV_CopyAttachedProfile(const char* pCopyFilePath);
RCNV_EXPORT RCNVResultCode RCNV_PasteAttachedProfile(const char* pPasteFilePath,
                                                     RCNV_RejectedSettings* pRejectedSettings);
RCNV_EXPORT RCNVResultCode RCNV_ClearCopiedProfile(void);
RCNV_EXPORT RCNVResultCode RCNV_CheckCopiedProfile(long* plCopiedProfile);
RCNV_EXPORT RCNVResultCode RCNV_DeleteAttachedProfile(const char* pDeleteFilePath);
RCNV_EXPORT RCNVResultCode RCNV_RegisterProfile(const char* pRegFolderpath, const char* pRegFileName);
RCNV_EXPORT RCNVResultCode RCNV_LoadRegisteredProfile(const char* pRegFolderpath, const char* pRegFileName,
                                                      RCNV_RejectedSettings* pRejectedSettings);
RCNV_EXPORT RCNVResultCode RCNV_DeleteRegisteredProfile(const char* pRegFolderpath, const char* pRegFileName);
RCNV_EXPORT RCNVResultCode RCNV_RenameRegisteredProfile(const char* pRegFolderpath, const char* pRegFileName,
                                                        const char* pRegOrgProfileName,
                                                        const char* pRegRenameProfileName);
/* With a null list only the count is written. With a list, *plRegProfileListNum is its capacity on
   entry (the count of a preceding counting call) and the number of labels written on return. */
RCNV_EXPORT RCNVResultCode RCNV_EnumRegisteredProfile(const char* pRegFolderpath, long* plRegProfileListNum,
                                                      _RCNV_PROFILE_LIST* pRegProfileList);
/* The same for the profiles in the connected model's folder that cannot be read (cut short, empty, of
   wrong values, too large, a folder, a dangling link, a file that may not be read): their file names
   without the extension, the name a profile saved in their place is written under. */
RCNV_EXPORT RCNVResultCode RCNV_EnumUnreadableRegisteredProfile(const char* pRegFolderpath,
                                                                long* plRegProfileListNum,
                                                                _RCNV_PROFILE_LIST* pRegProfileList);
RCNV_EXPORT RCNVResultCode RCNV_ApplyRegisteredProfile(const char* pRegFolderpath, const char* pRegFileName,
                                                       const char* pApplyFilePath,
                                                       RCNV_RejectedSettings* pRejectedSettings);

/* ---- Image inspection and files ---- */

#pragma pack(push, 1)
/* What the browser shows of one image file (RCNV_Inspect). */
typedef struct _RCNV_OBJECT_INFO {
    long SeqNo; /* 0 when the Exif records none */
    long size;  /* bytes */
    char FileName[256];
    char FilePath[2048];
    char CamVer[128];    /* model and firmware of the camera that shot it */
    char CapDate[23];    /* "YYYY/MM/DD HH:MM:SS", and ".cc" with sub-seconds */
    char ModDate[20];    /* "YYYY/MM/DD HH:MM:SS", local time */
    long Rating;         /* the XMP rating 0 to 5; -1: only the camera rated the shot */
    long OVRating;       /* the camera's own rating */
    long FileType;       /* 1 ORW, 7 JPEG, 9 TIFF, 11 16-bit TIFF, 18 HEIF, 0 other */
    long MultiFrameType; /* 0 single, 1 HDR ORW, 2 multi-frame group */
    long MultiFrameInfo1;
    long MultiFrameInfo2;
} _RCNV_OBJECT_INFO;
#pragma pack(pop)

/* plSupportCode: 1 the connected camera develops the file, 0 it does not, 2 no camera connected.
   plOrgFileName holds at least 512 bytes. RCNV_ERR_PROFILE: an attached profile lies beside the image but
   cannot be read; the outputs are filled all the same, plExistAttachedFile 0. */
RCNV_EXPORT RCNVResultCode RCNV_Inspect(const char* pFilepath, long* plSupportCode, long* plExistAttachedFile,
                                        char* plOrgFileName, long* plAngle, long* plFileerror,
                                        _RCNV_OBJECT_INFO* pObjectInfo, long* plReserved2, long* plReserved3);
RCNV_EXPORT RCNVResultCode RCNV_GetImageFileInfo(const char* pFilepath, _RCNV_EXIF_INFO* pExifInfo);
/* Copies the image (lFileType 1: with its attached profile) into the folder under a name whose image
   and profile are both free; pOutputFileName (1024 bytes) receives the copy's file name.
   RCNV_ERR_PROFILE: the image was copied, but its attached profile lies beside it unread and was not
   copied; pOutputFileName holds the copy's name all the same. */
RCNV_EXPORT RCNVResultCode RCNV_CopyImage(const char* pInputFilepath, const char* pOutputFilepath,
                                          long lFileType, char* pOutputFileName);
/* Moves the image, then its attached profile, to the Trash. lString must be 1. */
RCNV_EXPORT RCNVResultCode RCNV_DeleteImage(const char* pDeleteFilepath, long lIndex, long lFileType,
                                            long lString);

/* Crop and cropped preview. */
#pragma pack(push, 1)
/* The crop rectangle, in pixels of the turned picture. */
typedef struct _RCNV_CropArea {
    long lX;
    long lY;
    long lLlength_H;
    long lLength_V;
} _RCNV_CropArea;

/* A preview in memory: a whole BMP file image (file header, information header, rows). As the
 * destination of RCNV_PreviewCroppedImage, lSize holds the capacity of pImage on entry. */
typedef struct RCNV_PreviewImage_Info {
    unsigned char* pImage;
    long lSize;
    long lWidth;
    long lHeight;
} RCNV_PreviewImage_Info;
#pragma pack(pop)

/* dAngle in degrees, -180 to 180; a positive angle turns clockwise. RCNV_ERR_CROP_EDGE: the
 * rectangle reaches outside the turned picture, and the file is written all the same. */
RCNV_EXPORT RCNVResultCode RCNV_CropImage(char* pFilepath, char* pCropFilepath, long lImageSize_H,
                                          long lImageSize_V, _RCNV_CropArea* pArea, double dAngle);
RCNV_EXPORT RCNVResultCode RCNV_PreviewCroppedImage(RCNV_PreviewImage_Info* pSrcInfo, double dAngle,
                                                    long lBlue, long lGreen, long lRed,
                                                    RCNV_PreviewImage_Info* pDstInfo);
/* A buffer large enough for a turned preview of the size at any angle; freed by
 * RCNV_DeletePreviewBuffer. */
RCNV_EXPORT RCNVResultCode RCNV_AllocPreviewBuffer(long lWidth, long lHeight, unsigned char** ppPreview,
                                                   unsigned long* plSize);
RCNV_EXPORT RCNVResultCode RCNV_DeletePreviewBuffer(unsigned char* pPreview);

/* Camera custom-setting slots 1 to 7. */
#pragma pack(push, 1)
/* The 23 values of a slot, in the camera's codes and order. */
#define RCNV_CUSTOM_SETTING_FIELDS                                                                           \
    long lImageSize;                                                                                         \
    long lImageQuality;                                                                                      \
    long lDynamicRange;                                                                                      \
    long lWideDynamicRange;                                                                                  \
    long lToneStyle;                                                                                         \
    long lBlackImageTone;                                                                                    \
    long lMonochromaticColor_RG;                                                                             \
    long lGrainEffect;                                                                                       \
    long lColorLustreEffect;                                                                                 \
    long lColorLustreBlue;                                                                                   \
    long lSmoothSkinEffect;                                                                                  \
    long lWhiteBalance;                                                                                      \
    long lWBShift_R;                                                                                         \
    long lWBShift_B;                                                                                         \
    long lWBColorTemp;                                                                                       \
    long lHighLightTone;                                                                                     \
    long lShadowTone;                                                                                        \
    long lColorMode;                                                                                         \
    long lSharpness;                                                                                         \
    long lNoiseReduction;                                                                                    \
    long lClarity;                                                                                           \
    long lOAQMode;                                                                                           \
    long lColorSpace;

/* One slot of the listing: its name (NUL-terminated, cut to 29 bytes) and its values. */
typedef struct RCNV_CustomSetting {
    char strName[30];
    RCNV_CUSTOM_SETTING_FIELDS
} RCNV_CustomSetting;

/* Per value 0, or the status the camera reported for it. */
typedef struct RCNV_CustomSettingResult {
    RCNV_CUSTOM_SETTING_FIELDS
} RCNV_CustomSettingResult;
#pragma pack(pop)

/* With a null array only the count is written; otherwise the array holds seven elements. */
RCNV_EXPORT RCNVResultCode RCNV_EnumCustomSettings(long* plNum, RCNV_CustomSetting* pCustomSettings);
RCNV_EXPORT RCNVResultCode RCNV_SetCustomName(long lNum, char* pName);
/* Writes the image's attached profile (of an ORW image without one: the current settings) into the
 * slot, named pName; pResult receives the camera's remarks on the values written. */
RCNV_EXPORT RCNVResultCode RCNV_SetCustomSettingsByAttachedProfile(char* pFilePath, long lNum, char* pName,
                                                                   RCNV_CustomSettingResult* pResult);
/* Writes the registered profile into the slot, named pName. */
RCNV_EXPORT RCNVResultCode RCNV_SetCustomSettingsByRegisteredProfile(char* pFolderpath, char* pFileName,
                                                                     long lNum, char* pName,
                                                                     RCNV_CustomSettingResult* pResult);
/* Loads the slot over the current settings; pRejected tells which loaded values were replaced. */
RCNV_EXPORT RCNVResultCode RCNV_LoadCustomSettings(long lNum, RCNV_RejectedSettings* pRejected);
/* Writes the slot over the current settings, fitted to the ORW image, as the image's attached profile. */
RCNV_EXPORT RCNVResultCode RCNV_ApplyCustomSettings(long lNum, char* pApplyFilePath,
                                                    RCNV_RejectedSettings* pRejected);
/* Saves the slot over the current settings as a registered profile; pResult receives the slot's
 * statuses as read. */
RCNV_EXPORT RCNVResultCode RCNV_RegisterProfileByCustomSettings(char* pFolderpath, char* pFileName, long lNum,
                                                                RCNV_CustomSettingResult* pResult);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <cstddef>
#define RCNV_STATIC_ASSERT(condition) static_assert(condition, #condition)
#else
#include <stddef.h>
#define RCNV_STATIC_ASSERT(condition) _Static_assert(condition, #condition)
#endif

RCNV_STATIC_ASSERT(sizeof(long) == 8);
RCNV_STATIC_ASSERT(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

RCNV_STATIC_ASSERT(sizeof(RCNV_LibrarySettings) == 4352);
RCNV_STATIC_ASSERT(offsetof(RCNV_LibrarySettings, strLogFolderPath) == 0);
RCNV_STATIC_ASSERT(offsetof(RCNV_LibrarySettings, strSecondFolderPath) == 2048);
RCNV_STATIC_ASSERT(offsetof(RCNV_LibrarySettings, strSoftwareName) == 4096);

RCNV_STATIC_ASSERT(sizeof(RCNV_RAWSettings) == 4488);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, strRegProfileName) == 0);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, strSerialNumber) == 512);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, strTetherRAWConditonCode) == 768);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, strTetherRAWCompatibilityCode) == 1024);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lEditable) == 1280);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, strSourceFilename) == 1288);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, strSourceFilePath) == 1800);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lFileerror) == 3848);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lRejectedFileType) == 3856);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lRejectedDynamicRange) == 3864);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lRejectedOAQMode) == 3872);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lRejectedWideDynamicRange) == 3880);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lRejectedImageSize) == 3888);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lRejectedImageQuality) == 3896);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lRejectedColor) == 3904);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lRejectedHighlightTone) == 3912);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lRejectedShadowTone) == 3920);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lRejectedBlackImageTone) == 3928);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lRejectedClarity) == 3936);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lRejectedColorSpace) == 3944);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lRejectedHDR) == 3952);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lRejectedDigitalTeleConv) == 3960);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lRotationAngle) == 3968);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lHDR) == 3976);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lGrainEffectSize) == 3984);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lStructVer) == 3992);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, strIOPCode) == 4000);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lShootCondition) == 4256);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lFileType) == 4264);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lImageSize) == 4272);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lImageQuality) == 4280);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lExposureBias) == 4288);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lDynamicRange) == 4296);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lWideDynamicRange) == 4304);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lToneStyle) == 4312);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lBlackImageTone) == 4320);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lMonochromaticColor_RG) == 4328);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lGrainEffect) == 4336);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lColorLustreEffect) == 4344);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lColorLustreBlue) == 4352);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lSmoothSkinEffect) == 4360);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lWBShootCond) == 4368);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lWhiteBalance) == 4376);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lWBShift_R) == 4384);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lWBShift_B) == 4392);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lWBColorTemp) == 4400);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lHighLightTone) == 4408);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lShadowTone) == 4416);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lColorMode) == 4424);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lSharpness) == 4432);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lNoiseReduction) == 4440);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lClarity) == 4448);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lOAQMode) == 4456);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lColorSpace) == 4464);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lDigitalTeleConv) == 4472);
RCNV_STATIC_ASSERT(offsetof(RCNV_RAWSettings, lPortraitEnhancer) == 4480);

RCNV_STATIC_ASSERT(sizeof(_RCNV_EXIF_INFO) == 3980);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, strImageSize) == 0);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, strCamera) == 20);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, strBodySerialNumber) == 276);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, strLens) == 532);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, strLensSerialNumber) == 788);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, strFocalLength) == 1044);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, strSoftware) == 1064);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lImageQuality) == 1320);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lOrwHeaderValue) == 1328);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lBitDepth) == 1336);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lRawFrame) == 1344);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lColorManagement) == 1352);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lExposureProgram) == 1360);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lMeteringMode) == 1368);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, strShutterSpeed) == 1376);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, strAperture) == 1396);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lISOSensitivity) == 1416);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, strExposureBias) == 1424);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lDynamicRange) == 1444);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lToneStyle) == 1452);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lBlackImageTone1) == 1460);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lBlackImageTone2) == 1468);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lWhiteBalance) == 1476);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lMakerTag1005) == 1484);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lMakerTag100A1) == 1492);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lMakerTag100A2) == 1500);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lToneTag1041) == 1508);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lToneTag1040) == 1516);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lColor) == 1524);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lSharpness) == 1532);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lNoiseReduction) == 1540);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lClarity) == 1548);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lPortraitEnhancer) == 1556);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lMakerTag1045) == 1564);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lGrainEffect) == 1572);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lMakerTag104E) == 1580);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lMakerTag1047) == 1588);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lGrainSize) == 1596);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lMakerTag104A) == 1604);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lMakerTag102DKind) == 1612);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lMakerTag102BValue) == 1620);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lMakerTag1023Value1) == 1628);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lMakerTag1023Value2) == 1636);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lShutterType) == 1644);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lCompositeImage) == 1652);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lDynamicRangeKind) == 1660);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lMakerTag1037) == 1668);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lFocusAreaCount) == 1676);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lFocusArea) == 1684);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lMakerListCount) == 1764);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lMakerList) == 1772);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lMakerTag144E) == 1900);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lMakerTag144F) == 1908);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lExifTag9405x10) == 1916);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, lMakerTag144Dx10) == 1924);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, strCopyrightPhotographer) == 1932);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, strCopyrightEditor) == 2444);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, strArtist) == 2956);
RCNV_STATIC_ASSERT(offsetof(_RCNV_EXIF_INFO, strUserComment) == 3468);

RCNV_STATIC_ASSERT(sizeof(RCNV_DeviceInformation) == 1585);
RCNV_STATIC_ASSERT(offsetof(RCNV_DeviceInformation, strProduct) == 0);
RCNV_STATIC_ASSERT(offsetof(RCNV_DeviceInformation, strFirmware) == 256);
RCNV_STATIC_ASSERT(offsetof(RCNV_DeviceInformation, strSerialNo) == 512);
RCNV_STATIC_ASSERT(offsetof(RCNV_DeviceInformation, strFramework) == 768);
RCNV_STATIC_ASSERT(offsetof(RCNV_DeviceInformation, strAPIVersion) == 1024);
RCNV_STATIC_ASSERT(offsetof(RCNV_DeviceInformation, strIOPCode) == 1280);
RCNV_STATIC_ASSERT(offsetof(RCNV_DeviceInformation, bDeviceId) == 1536);
RCNV_STATIC_ASSERT(offsetof(RCNV_DeviceInformation, lBatteryType) == 1537);
RCNV_STATIC_ASSERT(offsetof(RCNV_DeviceInformation, lCustomSettingSupport) == 1545);
RCNV_STATIC_ASSERT(offsetof(RCNV_DeviceInformation, lPreviewType) == 1553);
RCNV_STATIC_ASSERT(offsetof(RCNV_DeviceInformation, lFileTypeKind) == 1561);
RCNV_STATIC_ASSERT(offsetof(RCNV_DeviceInformation, lWhiteBalanceKind) == 1569);
RCNV_STATIC_ASSERT(offsetof(RCNV_DeviceInformation, lNoiseReductionKind) == 1577);

RCNV_STATIC_ASSERT(sizeof(RCNV_RejectedSettings) == 112);
RCNV_STATIC_ASSERT(offsetof(RCNV_RejectedSettings, lFileType) == 0);
RCNV_STATIC_ASSERT(offsetof(RCNV_RejectedSettings, lDynamicRange) == 8);
RCNV_STATIC_ASSERT(offsetof(RCNV_RejectedSettings, lOAQMode) == 16);
RCNV_STATIC_ASSERT(offsetof(RCNV_RejectedSettings, lWideDynamicRange) == 24);
RCNV_STATIC_ASSERT(offsetof(RCNV_RejectedSettings, lImageSize) == 32);
RCNV_STATIC_ASSERT(offsetof(RCNV_RejectedSettings, lImageQuality) == 40);
RCNV_STATIC_ASSERT(offsetof(RCNV_RejectedSettings, lColor) == 48);
RCNV_STATIC_ASSERT(offsetof(RCNV_RejectedSettings, lHighlightTone) == 56);
RCNV_STATIC_ASSERT(offsetof(RCNV_RejectedSettings, lShadowTone) == 64);
RCNV_STATIC_ASSERT(offsetof(RCNV_RejectedSettings, lBlackImageTone) == 72);
RCNV_STATIC_ASSERT(offsetof(RCNV_RejectedSettings, lClarity) == 80);
RCNV_STATIC_ASSERT(offsetof(RCNV_RejectedSettings, lColorSpace) == 88);
RCNV_STATIC_ASSERT(offsetof(RCNV_RejectedSettings, lHDR) == 96);
RCNV_STATIC_ASSERT(offsetof(RCNV_RejectedSettings, lDigitalTeleConv) == 104);

RCNV_STATIC_ASSERT(sizeof(_RCNV_PROFILE_LIST) == 256);
RCNV_STATIC_ASSERT(offsetof(_RCNV_PROFILE_LIST, strProfileName) == 0);

RCNV_STATIC_ASSERT(sizeof(_RCNV_OBJECT_INFO) == 2539);
RCNV_STATIC_ASSERT(offsetof(_RCNV_OBJECT_INFO, SeqNo) == 0);
RCNV_STATIC_ASSERT(offsetof(_RCNV_OBJECT_INFO, size) == 8);
RCNV_STATIC_ASSERT(offsetof(_RCNV_OBJECT_INFO, FileName) == 16);
RCNV_STATIC_ASSERT(offsetof(_RCNV_OBJECT_INFO, FilePath) == 272);
RCNV_STATIC_ASSERT(offsetof(_RCNV_OBJECT_INFO, CamVer) == 2320);
RCNV_STATIC_ASSERT(offsetof(_RCNV_OBJECT_INFO, CapDate) == 2448);
RCNV_STATIC_ASSERT(offsetof(_RCNV_OBJECT_INFO, ModDate) == 2471);
RCNV_STATIC_ASSERT(offsetof(_RCNV_OBJECT_INFO, Rating) == 2491);
RCNV_STATIC_ASSERT(offsetof(_RCNV_OBJECT_INFO, OVRating) == 2499);
RCNV_STATIC_ASSERT(offsetof(_RCNV_OBJECT_INFO, FileType) == 2507);
RCNV_STATIC_ASSERT(offsetof(_RCNV_OBJECT_INFO, MultiFrameType) == 2515);
RCNV_STATIC_ASSERT(offsetof(_RCNV_OBJECT_INFO, MultiFrameInfo1) == 2523);
RCNV_STATIC_ASSERT(offsetof(_RCNV_OBJECT_INFO, MultiFrameInfo2) == 2531);

RCNV_STATIC_ASSERT(sizeof(_RCNV_CropArea) == 32);
RCNV_STATIC_ASSERT(offsetof(_RCNV_CropArea, lX) == 0);
RCNV_STATIC_ASSERT(offsetof(_RCNV_CropArea, lY) == 8);
RCNV_STATIC_ASSERT(offsetof(_RCNV_CropArea, lLlength_H) == 16);
RCNV_STATIC_ASSERT(offsetof(_RCNV_CropArea, lLength_V) == 24);

RCNV_STATIC_ASSERT(sizeof(RCNV_PreviewImage_Info) == 32);
RCNV_STATIC_ASSERT(offsetof(RCNV_PreviewImage_Info, pImage) == 0);
RCNV_STATIC_ASSERT(offsetof(RCNV_PreviewImage_Info, lSize) == 8);
RCNV_STATIC_ASSERT(offsetof(RCNV_PreviewImage_Info, lWidth) == 16);
RCNV_STATIC_ASSERT(offsetof(RCNV_PreviewImage_Info, lHeight) == 24);

RCNV_STATIC_ASSERT(sizeof(RCNV_CustomSetting) == 214);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSetting, strName) == 0);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSetting, lImageSize) == 30);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSetting, lImageQuality) == 38);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSetting, lDynamicRange) == 46);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSetting, lWideDynamicRange) == 54);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSetting, lToneStyle) == 62);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSetting, lBlackImageTone) == 70);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSetting, lMonochromaticColor_RG) == 78);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSetting, lGrainEffect) == 86);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSetting, lColorLustreEffect) == 94);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSetting, lColorLustreBlue) == 102);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSetting, lSmoothSkinEffect) == 110);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSetting, lWhiteBalance) == 118);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSetting, lWBShift_R) == 126);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSetting, lWBShift_B) == 134);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSetting, lWBColorTemp) == 142);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSetting, lHighLightTone) == 150);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSetting, lShadowTone) == 158);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSetting, lColorMode) == 166);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSetting, lSharpness) == 174);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSetting, lNoiseReduction) == 182);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSetting, lClarity) == 190);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSetting, lOAQMode) == 198);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSetting, lColorSpace) == 206);

RCNV_STATIC_ASSERT(sizeof(RCNV_CustomSettingResult) == 184);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSettingResult, lImageSize) == 0);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSettingResult, lImageQuality) == 8);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSettingResult, lDynamicRange) == 16);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSettingResult, lWideDynamicRange) == 24);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSettingResult, lToneStyle) == 32);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSettingResult, lBlackImageTone) == 40);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSettingResult, lMonochromaticColor_RG) == 48);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSettingResult, lGrainEffect) == 56);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSettingResult, lColorLustreEffect) == 64);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSettingResult, lColorLustreBlue) == 72);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSettingResult, lSmoothSkinEffect) == 80);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSettingResult, lWhiteBalance) == 88);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSettingResult, lWBShift_R) == 96);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSettingResult, lWBShift_B) == 104);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSettingResult, lWBColorTemp) == 112);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSettingResult, lHighLightTone) == 120);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSettingResult, lShadowTone) == 128);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSettingResult, lColorMode) == 136);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSettingResult, lSharpness) == 144);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSettingResult, lNoiseReduction) == 152);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSettingResult, lClarity) == 160);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSettingResult, lOAQMode) == 168);
RCNV_STATIC_ASSERT(offsetof(RCNV_CustomSettingResult, lColorSpace) == 176);

#endif /* RCNV_H */
