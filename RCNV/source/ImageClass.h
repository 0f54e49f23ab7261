// The library's image-file service: the one owner of image files and image buffers, the sent-image
// path, the rating state of the image last inspected, the software name stamped into images, and the
// reader of an image file's shooting condition and formatted Exif.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CAMKITAPI.h"
#include "PartialFile.h"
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

    // The camera as the image retrieval sees it: the camera SDK binding, the connection state and
    // the pause between polls. Tests put a fake in its place.
    class CameraAccess {
    public:
        virtual ~CameraAccess() = default;
        virtual bool IsConnected();
        virtual RCNVResultCode ReadImageInfo(CAMKIT_HANDLE camera, CAMKIT_ImageInformation* information);
        virtual RCNVResultCode ReadImage(CAMKIT_HANDLE camera, unsigned char* data, unsigned long size);
        virtual RCNVResultCode DeleteImage(CAMKIT_HANDLE camera);
        virtual void Sleep(int64_t milliseconds);
    };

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

    // Opens the file for a read of at most its first maxSize bytes (m_exifFile, which reads them as
    // the reader asks for them) and reads the file's XMP rating into the service.
    RCNVResultCode ReadExifFile(const char* path, unsigned long maxSize, const std::string& extension);
    // Runs the Exif reader of the file kind over the file's bytes, reading those it looks at, and for
    // an ORW file the playback parameters when it has them. The reader's result (low byte).
    static int ParseExif(PartialFile& file, FileKind kind, void* workArea, ELIB_RD_PLAY_PARA& play,
                         bool& hasPlay);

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
    // The whole sent-image path, for the library's own use.
    const std::string& ImageFilePath() const { return m_imageFilePath; }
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
    // The caller's buffer for the name CreateImageFile wrote.
    static constexpr uint32_t kCreatedPathCapacity = 2560;

    // ---- Files and image buffers ----

    // Reads the whole file into a new array that the caller frees with delete[]. On failure *data
    // is null and *size 0. 0x91001 when the file does not open, 0x91002 when it cannot be read.
    RCNVResultCode ReadBinaryFile(const char* path, unsigned char** data, unsigned long* size);
    // Reads the whole file into the image buffer and hands out the buffer (the service keeps it).
    RCNVResultCode ReadImageFile(const char* path, unsigned char** data, unsigned long* size);
    // Frees the image buffer (a file read whole, or the developed image).
    RCNVResultCode DeleteImage();
    // Writes the bytes to a new file under the first free name for the path, created exclusively,
    // and copies that name into writtenPath (kCreatedPathCapacity bytes). Frees the image buffer in
    // every case. 0x2004 when no name is free or writing fails (nothing is left behind), 0x91001
    // when the file cannot be created.
    RCNVResultCode CreateImageFile(const char* path, const unsigned char* data, unsigned long size,
                                   char* writtenPath);
    // The path itself when its name is free, else "stem(n).ext" for the first free n from 1 to 999
    // (the counter goes into the file name, never into a folder's); empty when all are taken. A
    // name is taken while a file of that name exists (also one that cannot be read), of that name
    // in another case, or while its attached-profile name is taken so. Throws
    // std::invalid_argument when the file name has no extension to put the counter before.
    std::string GetCreateImageFileName(const char* path);
    // The copy name (GetCreateImageFileName) and the attached-profile path of
    // the copy; the result is the profile path's text, or null after a failure.
    const char* GetImageCopyName(const char* path, std::string& copyPath, std::string& copyProfilePath);
    // True when the file can be opened for reading.
    bool CheckFileExistence(const char* path);
    bool MoveToTrash(const char* path);

    // ---- Developed and preview images from the camera ----

    // Waits for the developed image with the conversion timing and keeps it as the image buffer;
    // the buffer is handed out, the service keeps it.
    RCNVResultCode ReadImage(CAMKIT_HANDLE camera, CAMKIT_ImageInformation* information, unsigned char** data,
                             unsigned long* size);
    // Waits for the preview image with the preview timing and keeps it as the preview buffer, which
    // the application is lent until DeletePreviewImage. *format is the low byte of the image format.
    RCNVResultCode ReadPreviewImage(CAMKIT_HANDLE camera, unsigned char** data, unsigned long* size,
                                    long* format);
    // The waiting loop: polls every pollingMs until a JPEG, TIFF or HEIF image is ready and reads it
    // into a new array (*data, freed by the caller with delete[]). 0x2002 after timeoutMs of pauses
    // (an image that turns up then is deleted in the camera), 0x9100 for another image format.
    RCNVResultCode ReadConvertImage(CAMKIT_HANDLE camera, CAMKIT_ImageInformation* information,
                                    unsigned char** data, unsigned long* size, int64_t pollingMs,
                                    int64_t timeoutMs);
    // Frees the kept preview buffer when the application gives it back (null: frees it in any case);
    // nothing while no camera is connected. Another pointer is logged and freed nowhere.
    RCNVResultCode DeletePreviewImage(unsigned char* data);
    // Null puts the camera SDK back; the service does not own the access.
    void SetCameraAccess(CameraAccess* access);

    // ---- Exif orientation of developed images ----

    // Image format code of a 16-bit TIFF (the camera's 8-bit TIFF is CAMKIT_FORMAT_TIFF).
    static constexpr long kFormatTiff16 = 11;
    // Rewrites the orientation of the image in place: with overwrite 0 the image's orientation turned
    // by rotation (the added rotation 1 to 4), else rotation is the new orientation. format: 7 JPEG,
    // 9 or 11 TIFF (with its embedded JPEG), 18 HEIF. 0x9100 on any failure, the buffer unchanged.
    RCNVResultCode ChangeExifImageRotation(unsigned char** data, unsigned long* size, long rotation,
                                           long format, long overwrite);
    // The orientation (1, 3, 6 or 8) turned clockwise by the added rotation (1 = 0, 2 = 90, 3 = 180,
    // 4 = 270 degrees); 0 when either is invalid.
    static long CalcImageRotation(long orientation, long addDirection);

    // ---- XMP rating ----

    // The XMP packet of the open file, located by the file kind of the extension (lower case, with
    // its dot). A file without a packet leaves it empty and answers 0; 0x91002 for an unreadable
    // TIFF header or exhausted memory.
    RCNVResultCode ReadXmp(std::istream& stream, std::vector<unsigned char>& packet,
                           const std::string& extension);
    // *rating (0 to 5) and the XMP flag from the packet of the open file; 0x91002 (rating 0, flag 0)
    // when it cannot be read.
    RCNVResultCode GetRating(long* rating, std::istream& stream, const std::string& extension);
    // Writes the rating (0 to 5) as xmp:Rating, and as MicrosoftPhoto:Rating where the packet has
    // one, into the image whose kind the path's extension names: with a null buffer into the file at
    // the path (replaced through a temporary file, untouched unless the whole change succeeded), else
    // into a new array that replaces *data and *size (the caller frees both arrays). A packet is
    // inserted where there is none, except in HEIF files. 0x91002 when the image cannot be read,
    // changed safely or written; 0x1005 for a HEIF file without a rating to change.
    RCNVResultCode WriteXmp(const char* path, long rating, unsigned char** data, unsigned long* size);

    // ---- Exif of a cropped JPEG ----

    // Writes the cropped JPEG to the output path with the source's metadata segments, updated for the
    // crop: pixel dimensions, thumbnail, DateTime, Software, the preview stream and orientation 1. The
    // output replaces any file there only once it is complete. 0x91002 for Exif that cannot be
    // rebuilt, 0x2004 when the output cannot be written, the orientation rewrite's code.
    RCNVResultCode JfifToExif(const char* outputPath, const std::vector<unsigned char>& source,
                              const std::vector<unsigned char>& cropped,
                              const std::vector<unsigned char>& thumbnail,
                              const std::vector<unsigned char>& preview, int32_t width, int32_t height,
                              const std::string& softwareName);

    // ---- Byte helpers of the rating writer and the crop ----

    // order 1: big-endian, any other value: little-endian. width 1 to 8 (larger counts as 8).
    // False, with nothing read or written, when the bytes do not lie inside the vector.
    static bool BufGetValue(const std::vector<unsigned char>& bytes, uint64_t position, int width, int order,
                            uint64_t& value);
    static bool BufSetValue(std::vector<unsigned char>& bytes, uint64_t value, uint64_t position, int width,
                            int order);
    // True when the bytes at position are the word.
    static bool VecWordCheack(const std::vector<unsigned char>& bytes, uint64_t position,
                              std::string_view word);
    // True when length bytes from position lie inside size bytes, without overflow.
    static bool Fits(uint64_t position, uint64_t length, uint64_t size);
    // BufGetValue where a value outside the vector may read as 0 (positions checked beforehand, or
    // where 0 leads nowhere).
    static uint64_t ValueAt(const std::vector<unsigned char>& bytes, uint64_t position, int width, int order);

    // ---- TIFF structures as the rating writer and the crop move them ----

    struct TiffEntry {
        uint16_t tag = 0;
        uint16_t type = 0;
        uint32_t count = 0;
        uint64_t entry = 0; // position of the 12-byte entry
        uint64_t value = 0; // position of the value: the value field, or the data it names
        uint64_t bytes = 0; // size of the value
        bool inlined = true;
    };
    struct TiffIfd {
        uint64_t position = 0; // of the entry count; 0 when the IFD is absent
        std::vector<TiffEntry> entries;
        uint64_t link = 0; // position of the next-IFD link
        const TiffEntry* Find(uint16_t tag) const;
        bool Present() const { return position != 0; }
    };
    // A stored offset (counted from the TIFF header) and its width.
    struct StoredOffset {
        uint64_t position;
        int width;
    };
    struct TiffLayout {
        uint64_t base = 0; // position of the TIFF header
        bool bigEndian = false;
        TiffIfd ifd0, exif, gps, interop, ifd1;
        // Every offset that has to follow the data it names when bytes are inserted.
        std::vector<StoredOffset> offsets;
        // Data that moves as a whole: no insertion may split it. [start, end).
        std::vector<std::pair<uint64_t, uint64_t>> spans;
        // Pairs of positions that must move by the same amount (a maker note and the data its
        // relative offsets name).
        std::vector<std::pair<uint64_t, uint64_t>> sameShift;
        // A maker note of unknown form: its own offsets cannot be followed. [start, end).
        std::pair<uint64_t, uint64_t> opaqueMakerNote{0, 0};
        // Why inserting bytes would corrupt the structure; null when it can be moved.
        const char* unrelocatable = nullptr;
        int Order() const { return bigEndian ? 1 : 0; }
    };
    // One insertion of bytes: at position (everything from there on moves) delta bytes.
    struct Insertion {
        uint64_t position;
        uint64_t delta;
    };
    // Reads the TIFF structure whose header lies at base. False when the header is not a TIFF header
    // or an IFD or value lies outside the bytes.
    static bool ReadTiffLayout(const std::vector<unsigned char>& bytes, uint64_t base, TiffLayout& layout);
    // Moves every stored offset of the layout for the insertions (not yet made; the bytes are the
    // ones before them). False, with nothing changed, when the structure cannot follow: a split
    // span, an offset that would overflow its width, an unrelocatable structure, or a maker note of
    // unknown form that would move.
    static bool OffSetChangeAll(std::vector<unsigned char>& bytes, const TiffLayout& layout,
                                const std::vector<Insertion>& insertions);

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

    // The file kind of a lower-case extension with its dot.
    static FileKind KindOf(const std::string& extension);
    // The low 32 bits of an address, as log lines show new buffers.
    static unsigned int AddressBits(const void* pointer);

    // ---- XMP packet edits (the packet keeps its length) ----

    // Where the rating writer finds things in a packet, as positions in it; npos when absent.
    struct XmpIndex {
        size_t description = std::string::npos;    // "<rdf:Description rdf:about="
        size_t insertPoint = std::string::npos;    // behind the start tag of the xmp description
        size_t descriptionEnd = std::string::npos; // its "</rdf:Description>"
        size_t ratingElement = std::string::npos;
        size_t ratingAttribute = std::string::npos;
        size_t microsoftRating = std::string::npos;
        size_t microsoftAttribute = std::string::npos;
        size_t packetEnd = std::string::npos; // the trailer, or "</x:xmpmeta>" of an unwrapped packet
    };
    static XmpIndex IndexXmpPacket(const std::vector<unsigned char>& packet, bool wrapped);
    // Replaces the value behind the tag (up to the terminator, at most 10 bytes) by the text; the
    // padding gives or takes the difference. False when it cannot.
    static bool XMPTagValueChange(std::vector<unsigned char>& packet, bool wrapped, std::string_view tag,
                                  char terminator, const std::string& value);
    // Inserts the text behind the start tag of the description that declares the xmp namespace,
    // taking its length from the padding.
    static bool XMPTagValueAdd(std::vector<unsigned char>& packet, bool wrapped, const std::string& text);
    // The position of a padding blank of an unwrapped packet; npos when there is none.
    static size_t GetXMPSpace(const std::vector<unsigned char>& packet);
    static bool RemovePadding(std::vector<unsigned char>& packet, bool wrapped);
    static bool AddPadding(std::vector<unsigned char>& packet, bool wrapped);
    // The rating edits of an existing packet.
    static bool UpdateXmpPacket(std::vector<unsigned char>& packet, bool wrapped, long rating);
    // The rating of a HEIF file's XMP item; of a JPEG, an ORW's embedded JPEG or a TIFF.
    static RCNVResultCode WriteXmpHeif(std::vector<unsigned char>& image, long rating);
    static RCNVResultCode WriteXmpImage(std::vector<unsigned char>& image, FileKind kind, long rating);

    // RCNV_ERR_FILE_READ, with its line, when the 0th IFD of the Exif segment of a JPEG holding one
    // is missing or cannot be followed.
    static RCNVResultCode CheckFirstIfd(const std::vector<unsigned char>& jpeg);
    // The crop's changes to the Exif segment of a JPEG whose header segments carry one.
    static RCNVResultCode RebuildExif(std::vector<unsigned char>& jpeg,
                                      const std::vector<unsigned char>& thumbnail, int32_t width,
                                      int32_t height, const std::string& softwareName);

    // ---- Sent image and buffers ----
    std::string m_imageFilePath;
    std::unique_ptr<unsigned char[]> m_image; // a file read whole, or the developed image
    uint64_t m_imageSize = 0;
    // Lent to the application, which gives it back; freed with the service only when it was given
    // back while no camera was connected (until then the application may still read it).
    unsigned char* m_previewImage = nullptr;
    uint64_t m_previewImageSize = 0;
    bool m_previewGivenBack = false;

    // ---- Shooting condition of the image last inspected ----
    Exif_ShootCond m_tShootCond;
    // The file whose Exif is read and the reader's work area, both kept from file to file.
    PartialFile m_exifFile;
    std::unique_ptr<uint64_t[]> m_exifWorkArea;

    // ---- Ratings and software name ----
    long m_lComRating = 0;   // from the XMP packet of the file last inspected
    long m_lOtherRating = 0; // kept for the sent image
    long m_lComXMPFlg = 0;
    std::string m_softwareName;

    // ---- Camera ----
    CameraAccess m_cameraSDK;
    CameraAccess* m_camera = &m_cameraSDK;
};
