// The library's image-file service: the one owner of image files and image buffers, the sent-image
// path, the rating state of the image last inspected, the software name stamped into images, and the
// reader of an image file's shooting condition and formatted Exif.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "CAMKITAPI.h"
#include "RCNV.h"

struct _ELIB_RD_STIL_INFO;
struct ELIB_RD_PLAY_PARA;

// One row of a value table: maker or Exif values from lLow to lHigh (inclusive) show as lCode.
struct ExifCodeRow {
    long lLow;
    long lHigh;
    long lCode;
};

// A value table with the code it keeps as its default.
struct ExifCodeTable {
    long lDefault;
    std::span<const ExifCodeRow> rows;
};

// APEX time value and the conventional shutter denominator shown for it.
struct ShutterSpeedRow {
    double dTimeValue;
    double dDenominator;
};
// Time values 20.0 down to 0.0 in steps of 0.1.
extern const ShutterSpeedRow g_ShutterSpeedTbl[201];

// No lock of its own: every caller runs inside the API lock.
class ImageClass {
public:
    // The shooting condition of an image file (field order as the readers fill it). A new record is
    // empty: texts empty, numbers 0.
    struct Exif_ShootCond {
        std::string strTetherRawCondCode;       // maker tag 1447 without blanks, else "<model>_0100"
        std::string strTetherRawCompatibleCode; // maker tag 1448, same rule
        long lShotDynamicRange = 0;
        long lShotWideDRange = 0;  // 1 to 3, else 0
        long lShotOpticAcuity = 0; // 1 on, 2 off
        uint8_t ubTag100APresent = 0;
        long lTag100AValue1 = 0;
        long lTag100AValue2 = 0;
        long lShotCropMode = 0;
        uint16_t usImageSequenceNo = 0;
        long lBitsPerSample = 0; // 8, 16, or 0 when not recorded
        std::string strDateTimeOriginal;
        std::string strMake;
        std::string strModel; // without blanks
        std::string strSoftware;
        long lHDR = 0;
        long lMakerRating = 0;
        long lQuantizationTable[3] = {};
        long lHuffmanTable[3] = {};
        _RCNV_EXIF_INFO tExifInfo{};
        long lShotDigitalTeleConv = 0; // 1 on, 2 off
        float fShotDigitalTeleConvMagnification = 0.0f;
        long lMultiFrame1 = 0;
        long lMultiFrame2 = 0;
    };

    // Image files by their extension.
    enum class FileKind { Jpeg, Tiff, Orw, Heif, Other };

    static void CreateInstance();
    // The singleton, or null before CreateInstance and after DeleteInstance.
    static ImageClass* GetInstance();
    static void DeleteInstance();

    ImageClass(const ImageClass&) = delete;
    ImageClass& operator=(const ImageClass&) = delete;

    // Reads the file's shooting condition into the service's record and copies it (without the display
    // block) to out. A null or empty path copies the current record. 0, 0x1002 when the Exif cannot
    // be read, the file read's code (0x91001, 0x91002), 0x9100 on an unexpected failure.
    RCNVResultCode GetExifShootingCondition(Exif_ShootCond* out, const char* path);
    // The same pass, also formatting the display block; out receives the whole record.
    RCNVResultCode GetExifInformation(Exif_ShootCond* out, const char* path);

    // Reads at most maxSize bytes from the start of the file into a new array (*data, freed by the
    // caller with delete[]) and the file's XMP rating into the service.
    RCNVResultCode ReadExifFile(const char* path, unsigned char** data, unsigned long* size,
                                unsigned long maxSize, std::string extension);

    // "0.0" for a zero denominator, the integer when whole, else one decimal.
    static void FractionCalc(long numerator, long denominator, std::string& text);
    // Removes trailing white space in place.
    static void SpaceTrim(char* text);
    // Colour-management kind of a still image: 0 none, 1 sRGB, 2 Adobe RGB, 3 decided by the ICC profile.
    static long GetCmsType(const _ELIB_RD_STIL_INFO* info);
    // The code of a value: 0xFFFF stays 0xFFFF; a value not in the table gives the table's default
    // when flag is 0, else 0.
    static long ExifToCAMKIT(const ExifCodeTable& table, long value, long flag);
    // The denominator shown for an exact time value of g_ShutterSpeedTbl, else 0.
    static double getShutterSpeedValue(double timeValue);

    // Value tables of the display block.
    static const ExifCodeTable lImageQuality_tbl;
    static const ExifCodeTable lHeifImageQuality_tbl;
    static const ExifCodeTable lExposureProgram_tbl;
    static const ExifCodeTable lMeteringMode_tbl;
    static const ExifCodeTable lToneStyle2_tbl;
    static const ExifCodeTable lToneStyle1_tbl;
    static const ExifCodeTable lColorMode_tbl;
    static const ExifCodeTable lWhiteBalance_tbl;
    static const ExifCodeTable lShadowTone_tbl;
    static const ExifCodeTable lSharpness_tbl;
    static const ExifCodeTable lNoiseReduction_tbl;
    static const ExifCodeTable lPortraitEnhancer_tbl;
    static const ExifCodeTable lClarity_tbl;
    static const ExifCodeTable lBlackImageTone_tbl;
    static const ExifCodeTable lSmoothSkinEffect_tbl;
    static const ExifCodeTable lGrainEffect_tbl;
    static const ExifCodeTable lGrainEffectSize_tbl;
    static const ExifCodeTable lShutterType_tbl;
    static const ExifCodeTable lRegionOfInterestInfo_tbl;

    // ---- Sent image, ratings and software name ----

    // The empty text means that no file is sent.
    RCNVResultCode SetImageFilePath(const char* path);
    // Copies the sent-image path, cut to the capacity and terminated.
    RCNVResultCode GetImageFilePath(char* buffer, uint32_t capacity = kPathCapacity);
    RCNVResultCode SetSoftwareName(std::string name);
    RCNVResultCode GetSoftwareName(std::string& name);
    // The rating and XMP flag of the file whose shooting condition was read last.
    RCNVResultCode GetComRating(long* rating);
    RCNVResultCode GetComXMPFlg(long* flag);
    RCNVResultCode SetComXMPFlg(long flag);
    // The kept rating of the sent image.
    RCNVResultCode SetOtherRating(long rating);
    RCNVResultCode GetOtherRating(long* rating);

    static constexpr uint32_t kPathCapacity = 2048;

    // ---- Files and image buffers ----

    // Frees the image buffer (a file read whole, or the developed image).
    RCNVResultCode DeleteImage();
    // True when the file can be opened for reading.
    bool CheckFileExistence(const char* path);

    // ---- Not built yet: each answers RCNV_ERR_UNAVAILABLE (false, or no name) and changes nothing ----

    RCNVResultCode ReadImageFile(const char* path, unsigned char** data, unsigned long* size);
    RCNVResultCode CreateImageFile(const char* path, const unsigned char* data, unsigned long size,
                                   char* writtenPath);
    // The profile path of the copy name, or null when no name was found.
    const char* GetImageCopyName(const char* path, std::string& copyPath, std::string& copyProfilePath);
    bool MoveToTrash(const char* path);
    RCNVResultCode WriteXmp(const char* path, long rating, unsigned char** data, unsigned long* size);
    RCNVResultCode ReadImage(CAMKIT_HANDLE camera, CAMKIT_ImageInformation* information, unsigned char** data,
                             unsigned long* size);
    RCNVResultCode ReadPreviewImage(CAMKIT_HANDLE camera, unsigned char** data, unsigned long* size,
                                    long* format);
    RCNVResultCode DeletePreviewImage(unsigned char* data);
    RCNVResultCode ChangeExifImageRotation(unsigned char** data, unsigned long* size, long rotation,
                                           long format, long overwrite);
    RCNVResultCode JfifToExif(const char* outputPath, const std::vector<unsigned char>& source,
                              const std::vector<unsigned char>& cropped,
                              const std::vector<unsigned char>& thumbnail,
                              const std::vector<unsigned char>& preview, int32_t width, int32_t height,
                              const std::string& softwareName);

private:
    ImageClass();
    ~ImageClass();

    // The pass and the copy behind both public reads; nothing escapes.
    RCNVResultCode ReadAndCopy(const char* name, Exif_ShootCond* out, const char* path, bool displayBlock);
    // One shooting-condition pass over the file (both read attempts), into the service's record.
    RCNVResultCode ReadShootingCondition(const char* name, const char* path, bool displayBlock);
    // The service's record into out; out's display block is kept unless withDisplayBlock.
    void CopyShootCond(Exif_ShootCond& out, bool withDisplayBlock) const;
    static void ResetShootCond(Exif_ShootCond& record);
    static void FillShootCond(Exif_ShootCond& record, const _ELIB_RD_STIL_INFO& info,
                              const ELIB_RD_PLAY_PARA* play, FileKind kind, long defaultDynamicRange);
    // The display block before a read: zero, every code 65535, both lists 65535.
    static void ResetExifInfo(_RCNV_EXIF_INFO& block);
    // The display block of a file read whole (play: the ORW playback parameters, when read).
    static void FillExifInfo(Exif_ShootCond& record, const _ELIB_RD_STIL_INFO& info,
                             const ELIB_RD_PLAY_PARA* play, FileKind kind);

    // XMP rating of the open file into the service (rating and XMP flag).
    RCNVResultCode GetRating(long* rating, std::ifstream& stream, const std::string& extension);

    // ---- Sent image and buffers ----
    std::string m_imageFilePath;
    std::unique_ptr<unsigned char[]> m_image; // a file read whole, or the developed image
    uint64_t m_imageSize = 0;
    // Handed to the application, which gives it back; not freed with the service.
    unsigned char* m_previewImage = nullptr;
    uint64_t m_previewImageSize = 0;

    // ---- Shooting condition of the image last inspected ----
    Exif_ShootCond m_tShootCond;

    // ---- Ratings and software name ----
    long m_lComRating = 0;   // from the XMP packet of the file last inspected
    long m_lOtherRating = 0; // kept for the sent image
    long m_lComXMPFlg = 0;
    std::string m_softwareName;
};
