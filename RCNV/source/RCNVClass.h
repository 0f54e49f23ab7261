// The conversion core: the process-wide object behind every exported RCNV_* function.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/property_tree/ptree_fwd.hpp>

#include "CAMKITAPI.h"
#include "CToolCriticalSection.h"
#include "CapabilityClass.h"
#include "ImageClass.h"
#include "RCNV.h"
#include "RCNVMapping.h"

static_assert(sizeof(long) == 8, "the library's interface assumes a 64-bit long");

class RCNVClass {
public:
    static void CreateInstance();
    // The singleton, or null before CreateInstance and after DeleteInstance.
    static RCNVClass* GetInstance();
    static void DeleteInstance();
    // Deletes the library's singletons in the order RCNV_Exit ends them, this one last.
    static void DeleteSingletons();

    RCNVClass(const RCNVClass&) = delete;
    RCNVClass& operator=(const RCNVClass&) = delete;

    // The frame of every export: API_Start enters the API lock and writes the entry line, API_End
    // writes the exit line and leaves the lock. Lines are written only while DEBUG_CheckLog() holds.
    void API_Start(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void API_End(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void API_Start_No_Use_CriticalSection(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void API_End_No_Use_CriticalSection(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool EnterSection();
    bool LeaveSection();

    bool GetInitialized() const { return m_initialized.load(); }
    bool GetCameraConnected() const { return m_cameraConnected.load(); }

    // 1 while a conversion or preview runs, 2 otherwise; other values are ignored.
    int32_t GetRawDevelopingStatus() const { return m_rawDevelopingStatus.load(); }
    void SetRawDevelopingStatus(int32_t status);
    static constexpr int32_t kRawDeveloping = 1;
    static constexpr int32_t kRawIdle = 2;

    // Marks a conversion or preview as running for its lifetime.
    class RawDevelopingScope {
    public:
        explicit RawDevelopingScope(RCNVClass& core) : m_core(core) {
            m_core.SetRawDevelopingStatus(kRawDeveloping);
        }
        ~RawDevelopingScope() { m_core.SetRawDevelopingStatus(kRawIdle); }
        RawDevelopingScope(const RawDevelopingScope&) = delete;
        RawDevelopingScope& operator=(const RawDevelopingScope&) = delete;

    private:
        RCNVClass& m_core;
    };

    // Shooting-condition scopes. `which` 1 selects the first slot (the current settings), any other
    // value the second (a record a profile or custom-setting slot is pasted or applied to).
    void SetDynamicRangeScope(long value, long wideDynamicRange, long which);
    void SetWideDRangeScope(long value, long which) { Slot(which).wideDRange = value; }
    void SetOpticAcuityScope(long value, long which) { Slot(which).opticAcuity = value; }
    void SetCropModeScope(long value, long which) { Slot(which).cropMode = value; }
    void SetHDRScope(long hdrShot, long which);
    // The dynamic range a send scopes a shot by: a wide dynamic range sets it.
    static long ScopedDynamicRange(long value, long wideDynamicRange);
    // The HDR level a send gives a shot of that scope.
    static long HDRLevel(long hdrShot, long wideDRange, long dynamicRange);
    void SetDigitalTeleConvScope(long value, long which) { Slot(which).digitalTeleConv = value; }
    void SetDigitalTeleConvMagnificationScope(float magnification, long which) {
        Slot(which).digitalTeleConvMagnification = magnification;
    }
    long GetDynamicRangeScope(long which) const { return Slot(which).dynamicRange; }
    long GetWideDRangeScope(long which) const { return Slot(which).wideDRange; }
    long GetOpticAcuityScope(long which) const { return Slot(which).opticAcuity; }
    long GetCropModeScope(long which) const { return Slot(which).cropMode; }
    long GetHDRScope(long which) const { return Slot(which).hdr; }
    long GetDigitalTeleConvScope(long which) const { return Slot(which).digitalTeleConv; }
    float GetDigitalTeleConvMagnificationScope(long which) const {
        return Slot(which).digitalTeleConvMagnification;
    }
    // Records the scopes of a file's shooting condition into the slot, all seven in their order.
    void SetShootCondScopes(const ImageClass::Exif_ShootCond& condition, long which);
    // Puts the first slot into the state that restricts nothing (clearing the RAW settings does).
    void SetUnrestrictedScope();

    static constexpr long kHDRShot = 0x80;

    // Start-up and shutdown. Init loads and initialises the camera SDK, resets the RAW settings and
    // reads the capability file; a failed step undoes none before it. Exit ends and unloads the SDK.
    RCNVResultCode Init();
    RCNVResultCode Exit();
    // Keeps the texts of the record given to RCNV_Init, each cut to fit its field.
    void InitialInitSetting(RCNV_LibrarySettings settings);
    RCNV_LibrarySettings GetInitialInitSetting() const;

    // RAW settings state and history: the core of the settings-state exports.
    RCNVResultCode ClearRAWSettings();
    RCNVResultCode GetRAWSettings(RCNV_RAWSettings* pRAWSettings);
    RCNVResultCode SaveRAWSettings();
    RCNVResultCode LoadRAWSettings();
    RCNVResultCode RestoreHistory(long lRestore);
    RCNVResultCode GetHistoryNum(long* plMaxNum, long* plCurrentNum);
    RCNVResultCode PushHistory();
    // Resets the current record and empties the history (start-up, closing the camera, clearing).
    RCNVResultCode ClearAllRAWSettings();

    // Settings exchange with the camera. The camera's record is the library record's tail from
    // lStructVer on, except that the camera combines grain effect and size in one code and carries
    // the HDR level of an HDR shot in its dynamic range and wide dynamic range.
    RCNV_RAWSettings CreateRCNVRAWSettings(CAMKIT_RAWSettings cameraRecord, const char* filePath,
                                           const char* serialNumber, const char* tetherRAWConditionCode,
                                           const char* tetherRAWCompatibilityCode);
    static void ConvertRAWSettingsToCAMKIT(CAMKIT_RAWSettings* cameraRecord, RCNV_RAWSettings libraryRecord);
    // Overwrites the camera-side fields only: identity, bookkeeping and rotation stay.
    void ConvertRAWSettingsToRCNV(RCNV_RAWSettings* libraryRecord, CAMKIT_RAWSettings cameraRecord);
    // lHDR follows the first slot's HDR scope: 0 unless the sent file was shot in HDR.
    void SetDynamicRangeConvert_RCNV(const CAMKIT_RAWSettings& cameraRecord, RCNV_RAWSettings* libraryRecord);
    static void SetGrainEffectConvert_RCNV(const CAMKIT_RAWSettings& cameraRecord,
                                           RCNV_RAWSettings* libraryRecord);
    static void SetDynamicRangeConvert_CAMKIT(CAMKIT_RAWSettings* cameraRecord,
                                              const RCNV_RAWSettings& libraryRecord);
    static void SetWideDynamicRangeConvert_CAMKIT(CAMKIT_RAWSettings* cameraRecord,
                                                  const RCNV_RAWSettings& libraryRecord);
    static void SetGrainEffectConvert_CAMKIT(CAMKIT_RAWSettings* cameraRecord,
                                             const RCNV_RAWSettings& libraryRecord);
    static void OutputLogCAMKITRAWSettings(const CAMKIT_RAWSettings& cameraRecord);
    // Code conversions for the camera's custom-setting slots.
    static void SetImageQualityConvertToCAMKIT(long quality, long* out, long slotQuality);
    static void SetGrainEffectConvertToCAMKIT(long grainEffect, long grainEffectSize, long* out);
    static void SetImageQualityConvertToRCNV(long slotQuality, long* out);
    static void SetGrainEffectConvertToRCNV(long slotGrain, long* grainEffectOut, long* grainEffectSizeOut);
    // Gives `size` the size class (L, M or S) of `classSource`, keeping its aspect.
    static void SetImageSizeConvertToRCNV(long classSource, long* size);

    // Camera session: one camera in RAW-conversion mode, opened over USB.
    // The open camera's identity; every text is empty while no camera is open.
    struct CurrentDeviceInfo {
        char strDeviceName[CAMKIT_TEXT_SIZE]; // the product without blanks
        char strTetherRAWConditionCode[CAMKIT_TEXT_SIZE];
        char strTetherRawCompatibilityCode[CAMKIT_TEXT_SIZE];
        char strIOPCode[CAMKIT_TEXT_SIZE];
        char strSerialNo[CAMKIT_TEXT_SIZE];
    };
    RCNVResultCode OpenUSB();
    RCNVResultCode Close();
    RCNVResultCode Inquire(RCNV_DeviceInformation* pDevInfo);
    RCNVResultCode CheckBatteryInfo(long* plBodyBatteryInfo, long* plGripBatteryInfo,
                                    long* plGripBattery2Info, long* plBodyBatteryRatio,
                                    long* plGripBatteryRatio, long* plGripBattery2Ratio,
                                    long* plBodyBattery2Info, long* plBodyBattery2Ratio);
    // Reads two status values and nothing else, so it may run without the API lock.
    RCNVResultCode GetConversionStatus(long* plCommunication, long* plConversion);
    // The texts and the device id of the camera's record; Inquire fills the rest.
    static RCNV_DeviceInformation CovertToRCNVDeviceInfo(const CAMKIT_DeviceInformation& device);
    RCNVResultCode GetCurrentDeviceInfo(CurrentDeviceInfo* record) const;
    void SetCurrentDeviceName(const char* text);
    void SetCurrentTetherRAWConditonCode(const char* text);
    void SetCurrentTetherRawCompatibilityCode(const char* text);
    void SetCurrentIOPCode(const char* text);
    void SetCurrentSerialNo(const char* text);
    void SetCameraHandle(const CAMKIT_HANDLE* location) {
        m_hCamera = location != nullptr ? *location : nullptr;
    }
    CAMKIT_HANDLE GetCameraHandle() const { return m_hCamera; }
    // The handle of the open camera, or RCNV_ERR_UNAVAILABLE, logged with the caller's name, while
    // none is open: a closed camera's handle never reaches the SDK again.
    RCNVResultCode GetConnectedCameraHandle(const char* caller, CAMKIT_HANDLE* handle) const;
    // Images left in a camera that opening discards at most; a camera that reports more is refused.
    static constexpr int kMaxDrainedImages = 100;

    const char* GetCurrentTetherRAWConditonCode() const {
        return m_currentDeviceInfo.strTetherRAWConditionCode;
    }

    // Image send: the RAW file the camera holds and the settings it proposes for it.
    RCNVResultCode SendImage(const char* path);
    // Copies the sent-image path, at most kSentImageCapacity bytes with the terminator.
    RCNVResultCode GetSentImage(char* buffer);
    RCNVResultCode SetRating(const char* path, long, long, long, long rating);
    static constexpr uint32_t kSentImageCapacity = 2048;
    // Whether the connected camera develops a file with this shooting condition: the same line of
    // cameras in the compatibility codes, and a file version not above the camera's. Throws when a
    // code has no name or the version it needs.
    bool IsSupportFile(const ImageClass::Exif_ShootCond& condition) const;
    // For files without an image sequence number: the camera's device name is the file's model.
    bool IsSupportFile_NoExif(const ImageClass::Exif_ShootCond& condition) const;
    // The pieces between separators; an empty text has none and a separator at the end adds none.
    static std::vector<std::string> Split(const std::string& text, char separator);
    // Loads the capability entry of the code into the core and writes it to the debug log.
    RCNVResultCode OutputLogCapability(const char* tetherRAWConditionCode);

    // Conversion and preview of the sent image. The converted file's name is copied into
    // outputFileName, which holds kOutputFileNameCapacity bytes (a file name and its terminator).
    RCNVResultCode ConvertImage(const char* outputFolder, char* outputFileName);
    static constexpr uint32_t kOutputFileNameCapacity = 256;
    RCNVResultCode PreviewImage(long previewMode, unsigned char** preview, unsigned long* previewSize);
    RCNVResultCode DeletePreviewImage(unsigned char* preview);
    RCNVResultCode RenewRAWSettings();
    // Rebuilds the current record from the camera when the record was not taken from it.
    RCNVResultCode ConvertPreviewCommonPreProcessing(RCNV_RAWSettings* record);
    RCNVResultCode ConvertImagePostProcessing(RCNV_RAWSettings record);
    // Gives the camera the settings of a development; record receives the store's record as it
    // stood, changed whether a preview of image-quality priority altered what the camera got.
    RCNVResultCode PreviewImagePreProcessing(long previewMode, RCNV_RAWSettings* record, bool* changed);
    RCNVResultCode PreviewImageConvert(long previewMode, unsigned char** preview, unsigned long* previewSize,
                                       long rotation);
    RCNVResultCode PreviewImagePostProcessing(long previewMode, RCNV_RAWSettings record, bool changed);
    // The development modes of CAMKIT_ConvertRAWImage.
    static constexpr long kPreviewNormal = 0;
    static constexpr long kPreviewQualityPriority = 1;
    // A TIFF of this size or more gets its rating after it is written, so it is never held twice.
    static constexpr unsigned long kLargeTiffSize = 0x19000000;

    // Setting access: Cap, Set and Get of every setting kind (RCNV_ALL_SETTING_KINDS).
#define RCNV_DECLARE_SETTING_METHODS(Kind, countName, valueName, outputName)                                 \
    RCNVResultCode Cap##Kind(long* count, long* list);                                                       \
    RCNVResultCode Set##Kind(long value);                                                                    \
    RCNVResultCode Get##Kind(long* value);
    RCNV_ALL_SETTING_KINDS(RCNV_DECLARE_SETTING_METHODS)
#undef RCNV_DECLARE_SETTING_METHODS
    RCNVResultCode CapWhiteBalance(long* plNumWBMode, long* plWBModeList, long* plWBColorTempUnit,
                                   long* plNumWBColorTemp, long* plWBColorTempList, long* plWBColorTemp_Min,
                                   long* plWBColorTemp_Max, long* plTuneR_Min, long* plTuneR_Max,
                                   long* plTuneB_Min, long* plTuneB_Max);
    RCNVResultCode SetWhiteBalance(long lWBMode, long lWBColorTemp, long lTuneR, long lTuneB);
    RCNVResultCode GetWhiteBalance(long* plWBMode, long* plWBColorTemp, long* plTuneR, long* plTuneB);
    RCNVResultCode CapMonochromaticColor(long* warmCoolCount, long* warmCoolList, long* redGreenCount,
                                         long* redGreenList);
    RCNVResultCode SetMonochromaticColor(long warmCool, long redGreen);
    RCNVResultCode GetMonochromaticColor(long* warmCool, long* redGreen);
    RCNVResultCode ReflectShootingCond();

    // Text operations of the core.
    static void StrCopy(char* destination, uint32_t capacity, const char* source);
    static void WStrCopy(char* destination, uint32_t capacity, const char* source);
    static void AppendStr(char* destination, uint32_t capacity, const char* source);
    static int StrCmp(const char* first, const char* second);
    // Splits at the last "/": the folder before it, the name after it. Without "/" both are the
    // whole path.
    static void SplitFilePath(const std::string& path, std::string& folder, std::string& name);
    // From the last "." of the whole path to its end, lower-cased. Throws std::out_of_range when the
    // path has no "."; callers turn that into RCNV_ERR_UNKNOWN.
    static std::string GetFileExtension(const std::string& path);

    // XML texts of the capability and profile files.
    // The error of a required value that is missing (its text names the path).
    class XmlValueError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    // The text at the path below the node ("." between names, "<xmlattr>" for attributes), exactly
    // as stored. A missing path gives the default; with an empty default it throws XmlValueError.
    static std::string GetXmlStringValue(const boost::property_tree::ptree& node, const std::string& path,
                                         const std::string& defaultValue);
    // The profile file's values. A default of kXmlRequired makes the value required: where the
    // default would be taken, XmlValueError is thrown instead.
    static constexpr long kXmlRequired = 16777215;
    // The text as a signed decimal number (blanks around it allowed); missing or not a number: the default.
    static long GetXmlLongValue(const boost::property_tree::ptree& node, const std::string& path,
                                long defaultValue);
    // The value the table gives the text (compared exactly); missing or not a name: the default.
    static long GetXmlParamValue(const boost::property_tree::ptree& node, const std::string& path,
                                 const RCNVMapping::NameMap& map, long defaultValue);
    // A name of the table, else a number followed by "K" or "k" (any number in the 32-bit range).
    static long GetXmlColorTempValue(const boost::property_tree::ptree& node, const std::string& path,
                                     const RCNVMapping::NameMap& map, long defaultValue);
    // The name of the value in the table, or the fallback when it has none.
    static std::string GetXmlValueFromParam(long value, const RCNVMapping::ReverseMap& map,
                                            const std::string& fallback);
    static std::string GetXmlColorTempFromParam(long value);

    // The scrambled capability file: checks the magic, then descrambles the file into the stream.
    // RCNV_ERR_FILE_OPEN when it does not open, RCNV_ERR_FILE_READ without the magic.
    static RCNVResultCode FileScramble_Com(const std::string& path, std::ostream& stream);
    // Descrambles without the first check; a cut header or an oversized file is RCNV_ERR_FILE_READ.
    static RCNVResultCode FileDecode(const std::string& path, std::ostream& stream);
    // One of the four byte permutations of a block (selector taken modulo 4).
    static uint64_t ByteSwap(uint64_t value, unsigned selector);

    // ---- Profiles: the profile exports' core ----
    RCNVResultCode AttachProfile(long lEditable, const char* pSaveFilePath);
    RCNVResultCode LoadAttachedProfile(const char* pLoadFilePath);
    RCNVResultCode CopyAttachedProfile(const char* pCopyFilePath);
    RCNVResultCode PasteAttachedProfile(const char* pPasteFilePath, RCNV_RejectedSettings* pRejectedSettings);
    RCNVResultCode ClearCopiedProfile();
    RCNVResultCode CheckCopiedProfile(long* plCopiedProfile);
    RCNVResultCode DeleteAttachedProfile(const char* pDeleteFilePath);
    RCNVResultCode RegisterProfile(const char* pRegFolderpath, const char* pRegFileName);
    RCNVResultCode LoadRegisteredProfile(const char* pRegFolderpath, const char* pRegFileName,
                                         RCNV_RejectedSettings* pRejectedSettings);
    RCNVResultCode DeleteRegisteredProfile(const char* pRegFolderpath, const char* pRegFileName);
    RCNVResultCode RenameRegisteredProfile(const char* pRegFolderpath, const char* pRegFileName,
                                           const char* pRegOrgProfileName, const char* pRegRenameProfileName);
    // With a list, *plRegProfileListNum is its capacity on entry and the number written on return.
    RCNVResultCode EnumRegisteredProfile(const char* pRegFolderpath, long* plRegProfileListNum,
                                         _RCNV_PROFILE_LIST* pRegProfileList);
    // The same listing of the names of the profiles in the model's folder that cannot be read.
    RCNVResultCode EnumUnreadableRegisteredProfile(const char* pRegFolderpath, long* plRegProfileListNum,
                                                   _RCNV_PROFILE_LIST* pRegProfileList);
    RCNVResultCode ApplyRegisteredProfile(const char* pRegFolderpath, const char* pRegFileName,
                                          const char* pApplyFilePath,
                                          RCNV_RejectedSettings* pRejectedSettings);

    // ---- Image inspection and files ----
    RCNVResultCode Inspect(const char* pFilepath, long* plSupportCode, long* plExistAttachedFile,
                           char* plOrgFileName, long* plAngle, long* plFileerror,
                           _RCNV_OBJECT_INFO* pObjectInfo, long* plReserved2, long* plReserved3);
    RCNVResultCode GetImageFileInfo(const char* pFilepath, _RCNV_EXIF_INFO* pExifInfo);
    RCNVResultCode CopyImage(const char* pInputFilepath, const char* pOutputFilepath, long lFileType,
                             char* pOutputFileName);
    RCNVResultCode DeleteImage(const char* pDeleteFilepath, long lIndex, long lFileType, long lString);
    // The record of an inspected file: Exif values, file-system values and the rating to show.
    void GetImageInspect(const ImageClass::Exif_ShootCond& condition, const std::string& path,
                         _RCNV_OBJECT_INFO& record);
    // Model and firmware from the software text of the maker's cameras, else empty.
    static std::string GetImageInfo(const ImageClass::Exif_ShootCond& condition);
    // Capture date, size, modification date and file name.
    static void GetImageInspect_File(const ImageClass::Exif_ShootCond& condition, const std::string& path,
                                     _RCNV_OBJECT_INFO& record);
    // Copies the file into a new file (never over an existing one); false, with nothing left behind,
    // when the source is empty or unreadable or the copy cannot be written.
    static bool ImageCopyFile(const std::string& source, const std::string& destination);
    // The buffer of the copy's file name that callers of CopyImage pass.
    static constexpr uint32_t kCopyNameCapacity = 1024;
    // The buffer of the source name that callers of Inspect pass, at least.
    static constexpr uint32_t kOrgFileNameCapacity = 512;

    // Crop and cropped preview.
    RCNVResultCode CropImage(const char* pFilepath, const char* pCropFilepath, long lImageSize_H,
                             long lImageSize_V, const _RCNV_CropArea* pArea, double dAngle);
    // The three JPEGs of a crop: the cut rectangle, its 160 x 120 thumbnail and 320 x 240 preview.
    struct CropJpegs {
        std::vector<unsigned char> crop;
        std::vector<unsigned char> thumbnail;
        std::vector<unsigned char> preview;
        int32_t width = 0;
        int32_t height = 0;
    };
    // Decodes, turns, checks and cuts the source JPEG bytes; RCNV_OK or RCNV_ERR_CROP_EDGE fill out.
    static RCNVResultCode EncodeCrop(const std::vector<unsigned char>& source, long lImageSize_H,
                                     long lImageSize_V, const _RCNV_CropArea& area, double dAngle,
                                     CropJpegs& out);
    RCNVResultCode PreviewCroppedImage(const RCNV_PreviewImage_Info* pSrcInfo, double dAngle, long lBlue,
                                       long lGreen, long lRed, RCNV_PreviewImage_Info* pDstInfo);
    RCNVResultCode AllocPreviewBuffer(long lWidth, long lHeight, unsigned char** ppPreview,
                                      unsigned long* plSize);
    RCNVResultCode DeletePreviewBuffer(unsigned char* pPreview);
    struct Point {
        double x;
        double y;
    };
    // Whether the closed segments p1-p2 and p3-p4 meet; parallel ones never do.
    static bool CalcIntersection(Point p1, Point p2, Point p3, Point p4);

    // Camera custom-setting slots.
    // One slot as the SDK hands it over.
    struct CustomSlot {
        char name[CAMKIT_TEXT_SIZE];
        CAMKIT_CustomSettingParameter values;
        CAMKIT_CustomSettingParameter status;
    };
    RCNVResultCode EnumCustomSettings(long* plNum, RCNV_CustomSetting* pCustomSettings);
    RCNVResultCode SetCustomName(long lNum, const char* pName);
    // A slot's name and values into a listing element; the name is cut to the field and terminated.
    static void CustomCopyCAMKITCustom(RCNV_CustomSetting& element, const char* name,
                                       const CAMKIT_CustomSettingParameter& values);
    RCNVResultCode SetCustomSettingsByAttachedProfile(const char* pFilePath, long lNum, const char* pName,
                                                      RCNV_CustomSettingResult* pResult);
    RCNVResultCode SetCustomSettingsByRegisteredProfile(const char* pFolderpath, const char* pFileName,
                                                        long lNum, const char* pName,
                                                        RCNV_CustomSettingResult* pResult);
    RCNVResultCode LoadCustomSettings(long lNum, RCNV_RejectedSettings* pRejected);
    RCNVResultCode ApplyCustomSettings(long lNum, const char* pApplyFilePath,
                                       RCNV_RejectedSettings* pRejected);
    RCNVResultCode RegisterProfileByCustomSettings(const char* pFolderpath, const char* pFileName, long lNum,
                                                   RCNV_CustomSettingResult* pResult);
    // Overlays a slot onto a record: a field whose status is not 0 takes its default.
    static void RawSettingCopyCAMKITCustom(const CAMKIT_CustomSettingParameter& values,
                                           RCNV_RAWSettings* record,
                                           const CAMKIT_CustomSettingParameter& status);
    // A record's values in a slot's codes; the image quality's code follows the slot's present quality.
    static void CAMKITCustomCopyRawSetting(const RCNV_RAWSettings& record, long slotQuality,
                                           CAMKIT_CustomSettingParameter* values);
    // The camera's statuses for the caller: 44 is dropped, and 62 where the values written make the
    // remarked setting meaningless; every other status is passed on.
    static void ResultCopyCAMKITResult(RCNV_CustomSettingResult* result,
                                       const CAMKIT_CustomSettingParameter& status,
                                       const CAMKIT_CustomSettingParameter& values);
    static long CheckCustomSetting(long status);
    static long CheckCS_FilmChkColor(long status, const CAMKIT_CustomSettingParameter& values);
    static long CheckCS_FilmChkTone(long status, const CAMKIT_CustomSettingParameter& values);
    static long CheckCS_WhiteBalance(long status, const CAMKIT_CustomSettingParameter& values);
    static long CheckCS_WBColorTemp(long status, const CAMKIT_CustomSettingParameter& values);
    static long CheckCS_DrengChkTone(long status, const CAMKIT_CustomSettingParameter& values);
    // Whether the image's type carries an attached profile (".jpg" to ".heic"). Throws for a path
    // without an extension.
    static bool HasAttachedProfileType(const char* path);

private:
    RCNVResultCode ListRegisteredProfiles(const char* name, const char* pRegFolderpath,
                                          long* plRegProfileListNum, _RCNV_PROFILE_LIST* pRegProfileList,
                                          bool unreadable);
    RCNVClass();
    ~RCNVClass();

    // The camera's settings for the sent file become the current record, and the rules of the
    // file's shooting condition and of the settings are applied to it. Failures are logged with
    // the method's name.
    RCNVResultCode TakeCameraRAWSettings(const char* method, CAMKIT_HANDLE handle, const char* path,
                                         const ImageClass::Exif_ShootCond& condition);
    RCNVResultCode ApplyExclusiveRules(const char* method);
    // The camera's settings after a development, merged into the record, as the current record.
    RCNVResultCode StoreCameraRAWSettings(const char* method, RCNV_RAWSettings record,
                                          const CAMKIT_RAWSettings& cameraRecord);
    // The checks every slot operation starts with: a connected camera that offers slots.
    RCNVResultCode CustomSettingPrologue(const char* name);
    // The start of a method on one slot: its arguments given, the checks above, then the slot read.
    RCNVResultCode BeginSlotMethod(const char* name, bool argumentsGiven, long slot, CustomSlot& read);
    // The current record with its kept values put back and the slot laid over it.
    static RCNV_RAWSettings SlotOverCurrentRecord(const CustomSlot& read);
    // The record with its kept values put back and the slot laid over it.
    static RCNV_RAWSettings SlotOverRecord(const CustomSlot& read, RCNV_RAWSettings working);
    // The settings a file other than the sent one has of its own: its readable attached profile,
    // else what a first load of it gives. Neither the current record nor the camera is touched.
    static RCNV_RAWSettings OwnRecord(const char* path, const ImageClass::Exif_ShootCond& condition);
    // The HDR level a send gives a file of the shot.
    static long ShotHDRLevel(const ImageClass::Exif_ShootCond& condition);
    // RCNV_ERR_NO_IMAGE_SETTINGS, logged with the method's name, while the current record is no
    // image's: a profile made over it would carry no condition code, IOP code or structure version.
    static RCNVResultCode RequireImageRecord(const char* name);
    // Writes the record into the slot under the name and reports the camera's remarks.
    RCNVResultCode WriteSlotFromRecord(const char* name, const RCNV_RAWSettings& record, long slot,
                                       const char* slotName, RCNV_CustomSettingResult* result);
    // The apply record, fitted to the ORW image in the second slot, as the image's attached profile;
    // the settings it had to replace are reported.
    RCNVResultCode ApplyRecordToImage(const char* name, const char* pApplyFilePath,
                                      RCNV_RejectedSettings* pRejected);
    RCNVResultCode ApplyRecordToImage(const char* name, const char* pApplyFilePath,
                                      const ImageClass::Exif_ShootCond& condition,
                                      RCNV_RejectedSettings* pRejected);
    // The ORW image's shooting condition, when the connected camera develops it.
    RCNVResultCode ReadApplyTarget(const char* name, const char* pApplyFilePath,
                                   ImageClass::Exif_ShootCond& condition) const;

    struct ShootingConditionScope {
        long dynamicRange;
        long wideDRange;
        long opticAcuity;
        long cropMode;
        long hdr;
        long digitalTeleConv;
        float digitalTeleConvMagnification;
    };
    static ShootingConditionScope Unrestricted();
    ShootingConditionScope& Slot(long which) {
        return which == 1 ? m_scope[0] : m_scope[1];
    }
    const ShootingConditionScope& Slot(long which) const {
        return which == 1 ? m_scope[0] : m_scope[1];
    }

    std::atomic<bool> m_initialized{false};
    std::atomic<bool> m_cameraConnected{false};
    std::atomic<int32_t> m_rawDevelopingStatus{kRawIdle};
    std::unique_ptr<CToolCriticalSection> m_criticalSection;
    CAMKIT_HANDLE m_hCamera = nullptr;
    CurrentDeviceInfo m_currentDeviceInfo{};
    ShootingConditionScope m_scope[2];
    // The capability entry of the sent file, for the debug log alone.
    CapabilityClass::Capability m_capability;
    // The kept library settings.
    std::string m_logFolderPath;
    std::string m_secondFolderPath;
    std::string m_softwareName;
};
