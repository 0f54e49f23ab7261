// The Exif library: readers of JPEG, TIFF, HEIF and ORW metadata, in-place rewriters of the
// orientation and a complete Exif writer. It works on memory buffers that its callers fill and
// keeps no allocations of its own.
//
// Results are one-byte codes in a 32-bit integer: 0 success, 255 failure; the readers add the
// flags ELIB_RD_THUMB_BEYOND (1), ELIB_RD_IFD_CUT (2) and ELIB_RD_NO_EXIF (8). Compare the low byte.
//
// Not thread-safe: the held parses, the rewrite state and the write settings are process-wide.
#pragma once

#include <cstddef>
#include <cstdint>

#include "RCNV.h"

// ---------------------------------------------------------------------------------------------
// Sizes, results, kinds

enum : uint32_t {
    ELIB_WORK_AREA_SIZE = 124424, // caller-owned per read: still information + work data
    ELIB_STIL_INFO_SIZE = 6392,
    ELIB_WORK_DATA_SIZE = ELIB_WORK_AREA_SIZE - ELIB_STIL_INFO_SIZE,
    ELIB_ALL_INFO_SIZE = 65664, // the writer's all-information record
    ELIB_EEPROM_SIZE = 178,     // initialisation data
    ELIB_ORW_HEADER_SIZE = 212, // header image of the ORW header writer
};

enum : int {
    ELIB_OK = 0,
    ELIB_RD_THUMB_BEYOND = 1, // the thumbnail or strips end beyond the bytes read
    ELIB_RD_IFD_CUT = 2,      // an IFD's entries reach beyond the bytes read (not read)
    ELIB_RD_NO_EXIF = 8,      // no Exif segment before the image data
    ELIB_NG = 255,
};

// IFD types (_ELIB_IFD_TYPE).
enum _ELIB_IFD_TYPE : uint8_t {
    ELIB_IFD_0TH = 0,
    ELIB_IFD_EXIF = 1,
    ELIB_IFD_MAKER = 2,
    ELIB_IFD_ROI = 3, // region-of-interest detail directory inside the maker note
    ELIB_IFD_INTEROP = 4,
    ELIB_IFD_GPS = 5,
    ELIB_IFD_1ST = 6,
    ELIB_IFD_MPIDX = 7,
    ELIB_IFD_MPINF = 8,
};

// File kinds of a read (_ELIB_RD_STIL_INFO::fileKind).
enum : uint8_t {
    ELIB_KIND_NONE = 0,
    ELIB_KIND_TIFF = 1,
    ELIB_KIND_EXIF = 2, // JPEG with a conforming Exif APP1
    ELIB_KIND_JFIF = 3, // JFIF only, or Exif that does not conform
    ELIB_KIND_ORW = 4,
    ELIB_KIND_HEIF = 5,
};

// File types of elibRdGetFileType.
enum : int {
    ELIB_FILE_UNKNOWN = -1,
    ELIB_FILE_JPEG = 0,
    ELIB_FILE_TIFF = 1,
    ELIB_FILE_ORW = 2,
    ELIB_FILE_HEIF = 3,
};

// ---------------------------------------------------------------------------------------------
// Records

// A rational as stored by the readers: numerator and denominator widened to 64 bits. Absent
// values hold 0xFFFFFFFF in both; signed rationals are sign-extended.
struct ELIB_RATIONAL {
    uint64_t num;
    uint64_t den;
};
struct ELIB_SRATIONAL {
    int64_t num;
    int64_t den;
};

// Initialisation data (ltEepromData).
struct ELIB_EEPROM_DATA {
    char make[32];
    char model[32];
    char software[64];
    char interopIndex[4]; // the expected InteroperabilityIndex text, such as "R98"
    uint8_t camera[46];
};
static_assert(sizeof(ELIB_EEPROM_DATA) == ELIB_EEPROM_SIZE && offsetof(ELIB_EEPROM_DATA, model) == 32 &&
              offsetof(ELIB_EEPROM_DATA, software) == 64 && offsetof(ELIB_EEPROM_DATA, interopIndex) == 128 &&
              offsetof(ELIB_EEPROM_DATA, camera) == 132);

// The ORW header as read: offsets and lengths from the start of the file; values[] are the twelve
// u32 values of bytes 100-147 after the +-2048 adjustments.
struct ELIB_RD_ORW_INFO {
    int64_t jpegOffset;
    int64_t jpegLength;
    int64_t playOffset;
    int64_t playLength;
    int64_t values[12];
};
static_assert(sizeof(ELIB_RD_ORW_INFO) == 128 && offsetof(ELIB_RD_ORW_INFO, playOffset) == 16 &&
              offsetof(ELIB_RD_ORW_INFO, values) == 32);

// The primary image of a HEIF file, filled by the HEIF facade (GetHeifImageInfo).
struct __attribute__((packed)) _ELIB_RD_HEIF_INFO {
    uint64_t width;
    uint64_t height;
    uint8_t bits[3]; // bits per channel of channels 1-3
    uint8_t channels;
    uint16_t rotation; // quarter turns anticlockwise
};
static_assert(sizeof(_ELIB_RD_HEIF_INFO) == 22);
static_assert(offsetof(_ELIB_RD_HEIF_INFO, height) == 8 && offsetof(_ELIB_RD_HEIF_INFO, bits) == 16);
static_assert(offsetof(_ELIB_RD_HEIF_INFO, channels) == 19 && offsetof(_ELIB_RD_HEIF_INFO, rotation) == 20);

// The playback-parameter record (26 bytes): the values of the RAW playback tags.
struct ELIB_RD_PLAY_PARA {
    uint16_t tag100[2];
    uint16_t tag110[2];
    uint16_t tag111[2]; // RAW image size: [0] height, [1] width
    uint16_t tag113[2];
    uint16_t tag117; // second u16 of tag 0x117 (0xFFFF when absent)
    uint16_t tag119[2];
    uint16_t tag141[2]; // [0] bit depth of the RAW data (14 or 16); 12, 36 when absent
};
static_assert(sizeof(ELIB_RD_PLAY_PARA) == 26 && offsetof(ELIB_RD_PLAY_PARA, tag111) == 8 &&
              offsetof(ELIB_RD_PLAY_PARA, tag117) == 16 && offsetof(ELIB_RD_PLAY_PARA, tag119) == 18 &&
              offsetof(ELIB_RD_PLAY_PARA, tag141) == 22);

// Source record of the ORW header writer (elibWtOrwHeader).
struct ELIB_WT_ORW_HEADER_SRC {
    uint8_t bytes8[8];        // header bytes 8-15 ("CCD-RAW" and a zero)
    uint8_t bytes16[4];       // 16-19
    uint8_t compatibility[8]; // 20-27
    uint8_t bytes60[4];       // 60-63
    uint8_t bytes64[16];      // 64-79
    uint8_t bytes80[4];       // 80-83
    uint32_t values[16];      // written big-endian at 84, 88, ... 144 as the file holds them
};

// RAW attachment description (elibWtRawDataAttachmentInfo): identifiers, sizes and a counted list
// of 20-byte entries. Written big-endian: the seven u32 values, then the entries as they are.
enum : uint32_t { ELIB_RAW_ATTACH_ENTRIES = 16 };
struct ELIB_RAW_ATTACHMENT {
    uint32_t identifier;
    uint32_t version;
    uint32_t dataOffset;
    uint32_t dataSize;
    uint32_t width;
    uint32_t height;
    uint32_t entryCount; // at most ELIB_RAW_ATTACH_ENTRIES
    uint8_t entries[ELIB_RAW_ATTACH_ENTRIES][20];
};

// Counted array of a large maker tag: its values are reached in the held value pool of the read
// (valid while the caller's work area lives), in host byte order.
struct ELIB_MAKER_ARRAY {
    uint32_t count;
    uint16_t type;
    const uint8_t* values;
};

// Standard Exif and TIFF fields. Texts are NUL-terminated and cut to their size (Copyright and
// UserComment keep their raw bytes). Absent values: texts empty; u16 codes 0xFFFF; 32-bit values
// widened to 64 bits and rationals 0xFFFFFFFF; Flash 255.
struct ELIB_EXIF_FIELDS {
    char make[32];
    char model[128];
    char software[128];
    char dateTime[20];
    char artist[256];
    char copyright[512];
    uint8_t iccHeader[16]; // first 16 bytes of InterColorProfile; zero when absent
    uint16_t compression;
    ELIB_RATIONAL whitePoint[2];
    ELIB_RATIONAL primaryChromaticities[6];
    ELIB_RATIONAL yCbCrCoefficients[3];
    ELIB_RATIONAL exposureTime;
    uint16_t fNumberX10; // FNumber x 10, rounded
    ELIB_RATIONAL fNumber;
    uint16_t isoSpeedRatings;
    uint16_t sensitivityType;
    int64_t standardOutputSensitivity;
    int64_t recommendedExposureIndex;
    int64_t isoSpeed;
    char dateTimeOriginal[20];
    char dateTimeDigitized[20];
    char subSecTime[10];
    char subSecTimeOriginal[10];
    char subSecTimeDigitized[10];
    uint16_t shutterSpeedX10; // ShutterSpeedValue x 10, rounded (signed in 16 bits); 0x8000 absent
    ELIB_SRATIONAL shutterSpeedValue;
    ELIB_RATIONAL apertureValue;
    ELIB_SRATIONAL brightnessValue;
    ELIB_SRATIONAL exposureBiasValue;
    ELIB_RATIONAL maxApertureValue;
    uint16_t meteringMode;
    uint8_t flash; // low byte
    ELIB_RATIONAL focalLength;
    uint8_t userComment[256]; // with its 8-byte character-code prefix
    uint16_t focalLengthIn35mmFilm;
    char bodySerialNumber[12];
    ELIB_RATIONAL lensSpecification[4];
    char lensMake[14];
    char lensModel[64];
    char lensSerialNumber[12];
    uint16_t colorSpace;
    int64_t pixelXDimension;
    int64_t pixelYDimension;
    uint16_t exposureProgram;
    uint16_t compositeImage;
    ELIB_RATIONAL gamma;
    ELIB_SRATIONAL exif9405;
};

// GPS values kept for display.
struct ELIB_GPS_FIELDS {
    uint8_t versionId[4];
    char latitudeRef[2];
    ELIB_RATIONAL latitude[3];
    char longitudeRef[2];
    ELIB_RATIONAL longitude[3];
    uint8_t altitudeRef; // 255 absent
    ELIB_RATIONAL altitude;
    ELIB_RATIONAL timeStamp[3];
    char mapDatum[128];
    char dateStamp[11];
};

// The maker-note values, one field per tag (mkXXXX = maker tag 0xXXXX). Absent values: u16
// 0xFFFF, except mk1002, mk144E and mk144F (0x8000); i64 as noted; texts empty.
struct ELIB_MAKER_FIELDS {
    char mk0010[48]; // serial text
    uint16_t mk1001, mk1002, mk1003, mk1004, mk1005;
    int32_t mk100APresent;
    int64_t mk100A[2]; // 0xFFFFFFFF absent
    uint16_t mk100E;
    int64_t mk100F; // signed; 0xFFFF absent
    int64_t mk1450; // 0xFFFF absent
    uint16_t mk1022;
    uint16_t mk1023[2];
    uint16_t mk1026, mk1010, mk102B;
    int64_t mk102D; // 0xFFFFFFFF absent
    uint16_t mk1030, mk1031, mk1032, mk1033, mk1034, mk1037;
    int64_t mk1040, mk1041; // signed; 0xFFFF absent
    int64_t mk1044;         // 0xFFFFFFFF absent
    int64_t mk1045, mk1046; // 0xFFFF absent / 0xFFFFFFFF absent
    int64_t mk1047, mk1048; // 0xFFFF absent
    int64_t mk1049;         // 0xFFFFFFFF absent
    uint16_t mk104A;
    int64_t mk104B; // 0xFFFFFFFF absent
    uint16_t mk104C, mk104D, mk104E, mk1050;
    uint16_t mk1100, mk1101, mk1105;
    int64_t mk1150; // 0xFFFFFFFF absent
    uint16_t mk1152, mk1153, mk1154;
    int64_t mk1201; // 0xFFFFFFFF absent
    uint16_t mk1210, mk1401, mk1402, mk1403;
    ELIB_RATIONAL mk1404, mk1405, mk1406, mk1407; // focal-length range, apertures at its ends
    uint8_t mk1408[4], mk1409[4];
    uint16_t mk140A, mk140B;
    uint8_t mk140C[4];
    uint16_t mk1420;
    uint16_t mk1422[3];
    uint16_t mk1423;
    int32_t mk1425Present;
    uint16_t mk1425;
    uint16_t mk1427;     // number of mk1428 values
    uint16_t mk1428[32]; // the first mk1427 values of tag 1428 (at most as many as the file holds)
    uint8_t mk1430[129];
    int64_t mk1431; // maker rating as stored (signed); -1 absent
    uint16_t mk1432, mk1433;
    ELIB_RATIONAL mk1434;
    uint16_t mk1435, mk1436;
    int32_t mk1437Present;
    int64_t mk1437;
    uint16_t mk1438;
    char mk1439[48];
    uint16_t mk1443, mk1444, mk1445;
    char mk1447[256];        // tether RAW condition code
    char mk1448[256];        // tether RAW compatibility code
    uint16_t mk144E, mk144F; // signed 16-bit values; 0x8000 absent
    ELIB_SRATIONAL mk144D;
    uint8_t mk4001, mk4003, mk4005, mk4007;
    uint16_t mk4002, mk4004, mk4006, mk4008;
    uint16_t mk4510, mk4510Next; // the value of 4510 and the one stored after it
    uint8_t mk452A[8][16];       // the blocks of tags 452A-4531
    uint16_t mk4532;
    uint8_t mk4533;
    char mk4534[48];
    uint8_t mk4535;
    char mk4536[48];
    uint16_t mk4537;
    uint32_t mkB211, mkB212, mkB213, mkB214; // 0xFFFFFFFF absent
    // Large arrays: 4100-4106, 4180, 4181, 4200-4206, 4208, 4280-4284.
    ELIB_MAKER_ARRAY mk4100[7];
    ELIB_MAKER_ARRAY mk4180, mk4181; // 4180: focus-area list (u16)
    ELIB_MAKER_ARRAY mk4200[8];      // 4200-4206, 4208
    ELIB_MAKER_ARRAY mk4280[5];
};

// The caller-visible result of a read: the first 6392 bytes of the caller's work area.
struct _ELIB_RD_STIL_INFO {
    uint64_t tiffBase;      // position of the TIFF header from the start of the buffer read
    uint32_t ifd0Offset;    // from the TIFF header
    uint8_t byteOrder;      // 0 "II", 1 "MM"
    uint8_t fileKind;       // ELIB_KIND_*
    uint8_t interopVersion; // 1 when the Interoperability IFD names the expected version
    uint8_t exifVersion;    // 6 "0230", 5 "0220"/"0221", 4 "0210", 3 "0200", 2 "01xx", 1 other, 0 none
    uint32_t imageWidth;    // 0xFFFFFFFF absent
    uint32_t imageLength;
    uint8_t bitsPerSampleKind; // 1 8,8,8; 2 16,16,16; 255 other
    uint8_t photometricKind;   // 1 YCbCr, 2 RGB, 0 other
    uint16_t samplesPerPixel;  // 0xFFFF absent
    uint16_t orientation;      // 1-8, 0 out of range, 0xFFFF absent
    uint16_t orientation1st;   // the 1st IFD's Orientation, same coding
    uint8_t makerQuality; // maker 1000: 1 "Hi" 2 "FINE" 3 "NORMAL" 4 "BASIC" 5 "TINY" 6 "SP FINE" 0 other
    uint8_t sof0Seen;     // the first SOF0 segment of the image was seen
    uint8_t sosSeen;      // the first SOS segment was seen
    uint8_t reserved0;
    uint32_t tiffJpeg[4]; // 0th IFD tag C4FA: offset and length of the embedded JPEG, two more values
    uint32_t thumbOffset; // 1st IFD JPEG thumbnail, from the TIFF header; 0 absent
    uint32_t thumbLength;
    uint8_t sof0[19]; // the first 19 bytes of the SOF0 segment, from its marker
    uint8_t sos[14];  // the first 14 bytes of the SOS segment, from its marker
    uint8_t sofPrecision;
    uint8_t sofComponents;
    uint8_t sofSampling; // component 1 sampling: 2 for 0x21, 3 for 0x22, 1 other
    uint16_t sofHeight;
    uint16_t sofWidth;
    uint64_t sofHeightPos; // position of the height field from the start of the buffer
    char interopIndex[4];  // InteroperabilityIndex, such as "R98"
    ELIB_EXIF_FIELDS exif;
    ELIB_MAKER_FIELDS maker;
    ELIB_GPS_FIELDS gps;
    ELIB_RD_ORW_INFO orw;    // ORW reads
    _ELIB_RD_HEIF_INFO heif; // HEIF reads
    uint8_t reserved[1962];
};
static_assert(sizeof(_ELIB_RD_STIL_INFO) == ELIB_STIL_INFO_SIZE);
static_assert(offsetof(_ELIB_RD_STIL_INFO, ifd0Offset) == 8 &&
              offsetof(_ELIB_RD_STIL_INFO, byteOrder) == 12 && offsetof(_ELIB_RD_STIL_INFO, fileKind) == 13 &&
              offsetof(_ELIB_RD_STIL_INFO, exifVersion) == 15 &&
              offsetof(_ELIB_RD_STIL_INFO, imageWidth) == 16 &&
              offsetof(_ELIB_RD_STIL_INFO, orientation) == 28 &&
              offsetof(_ELIB_RD_STIL_INFO, orientation1st) == 30 &&
              offsetof(_ELIB_RD_STIL_INFO, tiffJpeg) == 36);

// Hold record: pointers into the caller's work area of a read.
struct _ELIB_HOLD_DATA {
    struct ELIB_ALL_EXIF_INFO* allInfo;
    _ELIB_RD_STIL_INFO* stilInfo;
    struct ELIB_WORK_DATA* workData;
};

// One held tag (elibReadHoldTag): the value in host byte order inside the held value pool.
struct _ELIB_READ_HOLD_TAG {
    uint32_t count;
    uint16_t type;
    const uint8_t* value;
};

// The generic descriptor of one table row of an IFD (elibGetHoldIfdData).
struct ELIB_IFD_DATA {
    uint32_t count;    // elements stored in the value pool; 0 when the tag was not in the file
    uint16_t type;     // the file's TIFF type
    uint16_t present;  // 1 when the tag was read
    uint32_t position; // of the value in the IFD's value pool
};

// Region-of-interest detail directory of the maker note (tag 4282).
struct ELIB_ROI_INFO {
    uint32_t t0100;
    uint16_t t1000;
    uint8_t t1001[32];
    uint32_t t1020;
    uint8_t t1021[8];
    uint16_t t1100;
    uint8_t t1110[256];
    uint8_t t1111[256];
    uint8_t t1112[256];
};

// Orientation rewrite: the caller's input, and its output list of changed byte ranges (ended by
// a pair of zeros; a rotator adds at most four pairs, elibReWriteExifTag one per request).
struct ELIB_REWRITE_DATA {
    int32_t orientation; // 1-8; its low 16 bits are written
    char software[128];
    char dateTime[20];
};
static_assert(sizeof(ELIB_REWRITE_DATA) == 152 && offsetof(ELIB_REWRITE_DATA, software) == 4 &&
              offsetof(ELIB_REWRITE_DATA, dateTime) == 132);
struct ELIB_REWRITE_INFO {
    uint64_t position; // from the start of the buffer
    uint64_t length;
};
static_assert(sizeof(ELIB_REWRITE_INFO) == 16);
// A request of elibReWriteExifTag; ifdType -1 ends the list.
struct ELIB_REWRITE_TAG {
    int32_t ifdType; // 0, 1, 2 or 6
    uint16_t tag;
    uint16_t reserved;
    const void* value; // the new value: count elements of the tag's type, in host order
};
static_assert(sizeof(ELIB_REWRITE_TAG) == 16 && offsetof(ELIB_REWRITE_TAG, tag) == 4 &&
              offsetof(ELIB_REWRITE_TAG, value) == 8);

// Tag table row (_ELIB_TAG_TBL).
struct _ELIB_TAG_TBL {
    uint16_t tag;
    uint16_t writeGroup; // bit m: written in write mode m; 0x10: GPS group
    uint16_t type;
    uint16_t count;
    uint64_t defaultRef;  // zero in every row
    int64_t maxCount;     // -1 unlimited
    uint64_t presenceBit; // mask; 0 not tracked
    uint64_t
        readModify[2]; // per read-modify source kind 1 and 2: origin bits 0-3, new 8-11, indispensable 16-19
    uint64_t fieldPos; // of the value's slot in the IFD's field block of the all-information record
};

// ---------------------------------------------------------------------------------------------
// The writer's all-information record (65664 bytes), filled by elibGetAllExifInfo.

enum : uint32_t { ELIB_ALL_FIELDS_SIZE = 64512 };

struct ELIB_ALL_EXIF_INFO {
    uint32_t filled;  // 1 once read
    uint8_t fileKind; // 1 TIFF, 2 JPEG, 4 ORW
    uint8_t byteOrder;
    uint8_t writeMode;  // 0 with multi-picture IFDs, 1 full, 2 without maker note, 3 also without 1st IFD
    uint8_t sourceKind; // 0 fresh write, 1 and 2 read-modify with the first or second flag column
    uint8_t gpsEnabled;
    uint8_t multiPicture;
    uint8_t profileKind;   // 0: ICC profile of 3144 bytes, 1: of 560 bytes
    uint8_t eepromInterop; // 1: the Interoperability index comes from the initialisation data
    uint8_t exifVersion;
    uint8_t pimPresent; // the print-matching colour matrix is set
    uint16_t colorSpace;
    uint32_t headerLength;     // bytes of the source before the image data that the written block replaces
    uint32_t jpegHeaderLength; // SOI + Exif APP1 of the (embedded) JPEG
    const uint8_t* source;     // the source buffer (valid while it lives)
    uint64_t sourceLength;
    uint64_t jpegOffset; // ORW/TIFF: position of the embedded JPEG in the source
    uint64_t jpegLength;
    const uint8_t* thumbnail;
    uint32_t thumbnailLength;
    uint32_t stripCount; // main-image strips of a TIFF, patched by elibReWriteMainOffsetAddr
    uint32_t stripSize;
    uint16_t itemCount[16]; // per variable maker group (ELIB_ITEMS_*)
    ELIB_RATIONAL pimMatrix[9];
    uint8_t reserved[896];
    uint8_t fields[ELIB_ALL_FIELDS_SIZE]; // field blocks of IFD types 0-8
};
static_assert(sizeof(ELIB_ALL_EXIF_INFO) == ELIB_ALL_INFO_SIZE);

// Item counts of the variable maker groups (ELIB_ALL_EXIF_INFO::itemCount).
enum : int {
    ELIB_ITEMS_1027,
    ELIB_ITEMS_1428,
    ELIB_ITEMS_4009,
    ELIB_ITEMS_400A,
    ELIB_ITEMS_4000,
    ELIB_ITEMS_4100,
    ELIB_ITEMS_4180,
    ELIB_ITEMS_4200,
    ELIB_ITEMS_4280,
};

// Still-write record (ltRWriteStillData, 160 bytes): positions in the output of the last write.
struct ELIB_RWRITE_STILL_DATA {
    uint64_t app1LengthPos;
    uint64_t tiffHeaderPos;
    uint64_t ifdPos[9];      // of each IFD type written, 0 when not written
    uint64_t thumbOffsetPos; // value of 0201 in the 1st IFD
    uint64_t thumbLengthPos; // value of 0202
    uint64_t thumbDataPos;   // the thumbnail bytes
    uint64_t mainStripPos;   // value of 0111 in the 0th IFD (or of its offset array)
    uint64_t thumbStripPos;  // value of 0111 in the 1st IFD
    uint64_t tiffJpegPos;    // value of C4FA in the 0th IFD
    uint64_t written;        // bytes written
    uint64_t reserved[2];
};
static_assert(sizeof(ELIB_RWRITE_STILL_DATA) == 160);

// ---------------------------------------------------------------------------------------------
// Functions

extern "C" {

// Frame and byte helpers.
RCNV_EXPORT void elibInitialize(const void* data);
RCNV_EXPORT void SR_elibInitialize(const void* data);
RCNV_EXPORT int elibRdGetFileType(const unsigned char* buffer, uint64_t length);
RCNV_EXPORT void elibRevShort(uint16_t* value);
RCNV_EXPORT uint32_t elibRevLong(uint32_t* value);
RCNV_EXPORT bool elibStrEqu(const void* data, const char* text);
RCNV_EXPORT uint32_t elibMemCpy(void* dst, const void* src, uint32_t n);
RCNV_EXPORT uint32_t elibCheckOdd(uint32_t n, unsigned char** cursor);
RCNV_EXPORT uint32_t elibGetTypeSize(uint32_t type);
RCNV_EXPORT const _ELIB_TAG_TBL* elibGetTagTbl(uint32_t type);
RCNV_EXPORT uint32_t elibGetTotalTagCount(uint32_t type);

// Readers. workArea: the caller's block of ELIB_WORK_AREA_SIZE bytes (8-byte aligned); keep = 1
// holds the parse (pointers into workArea) for the rewriters and held-tag reads.
RCNV_EXPORT int elibRdGetInfoStill(const unsigned char* buffer, void* workArea, uint64_t length,
                                   uint64_t workSize, int keep);
RCNV_EXPORT int SR_elibRdGetInfoStill(const unsigned char* buffer, void* workArea, uint64_t length,
                                      uint64_t workSize, int keep);
RCNV_EXPORT int elibRdGetInfoTiff(const unsigned char* buffer, void* workArea, uint64_t length,
                                  uint64_t workSize, int keep);
RCNV_EXPORT int elibRdGetInfoHeif(const unsigned char* buffer, void* workArea, uint64_t length,
                                  uint64_t workSize, int keep);
RCNV_EXPORT int elibRdGetInfoOrw(const unsigned char* buffer, void* workArea, uint64_t length,
                                 uint64_t workSize, int keep);
RCNV_EXPORT int SR_elibRdGetInfoOrw(const unsigned char* buffer, void* workArea, uint64_t length,
                                    uint64_t workSize, int keep);
RCNV_EXPORT int SR_elibRdGetInfoAvi(const unsigned char* buffer, void* workArea, uint64_t length,
                                    uint64_t workSize, int keep);
RCNV_EXPORT int elibRdGetHeifXmpOffsetSize(const unsigned char* buffer, uint64_t length, uint64_t* offset,
                                           uint64_t* size);

// Held parse.
RCNV_EXPORT int elibReadHoldTag(uint32_t ifdType, uint16_t tag, _ELIB_READ_HOLD_TAG* out);
RCNV_EXPORT int SR_elibReadHoldTag(uint32_t ifdType, uint16_t tag, _ELIB_READ_HOLD_TAG* out);
RCNV_EXPORT int elibAccessHoldData(_ELIB_HOLD_DATA* hold, int slot, int direction);
RCNV_EXPORT const ELIB_IFD_DATA* elibGetHoldIfdData(uint32_t type, const _ELIB_HOLD_DATA* hold);
RCNV_EXPORT const uint8_t* elibGetHoldValueData(uint32_t type, const _ELIB_HOLD_DATA* hold);
RCNV_EXPORT int elibReadRoiInfoMoreDetailsTag(ELIB_ROI_INFO* out);
RCNV_EXPORT int SR_elibReadRoiInfoMoreDetailsTag(ELIB_ROI_INFO* out);

// ORW header and playback parameters.
RCNV_EXPORT int _elibAnalysOrwHeader(const unsigned char* buffer, uint64_t length, ELIB_RD_ORW_INFO* info);
RCNV_EXPORT int elibRdGetPlaybackParameter(const unsigned char* block, uint64_t length,
                                           ELIB_RD_PLAY_PARA* record);
RCNV_EXPORT uint32_t elibWtOrwPlayPara(const unsigned char* sourceRecord, unsigned char* outBlock,
                                       uint32_t outSize, const uint16_t* tags, uint32_t count);
RCNV_EXPORT uint32_t elibWtOrwHeader(const ELIB_WT_ORW_HEADER_SRC* sourceRecord, unsigned char* outHeader);
RCNV_EXPORT uint32_t elibWtRawDataAttachmentInfo(const ELIB_RAW_ATTACHMENT* source, unsigned char* out,
                                                 uint32_t outSize);
RCNV_EXPORT void elibGetCompatibilityCode(unsigned char out[8]);

// Orientation rewrite in place.
RCNV_EXPORT int elibRotateStill(unsigned char* jpeg, ELIB_REWRITE_INFO* out, uint64_t length,
                                const ELIB_REWRITE_DATA* data);
RCNV_EXPORT int elibRotateTiff(unsigned char* tiff, ELIB_REWRITE_INFO* out, uint64_t length,
                               const ELIB_REWRITE_DATA* data);
RCNV_EXPORT int elibRotateHeif(unsigned char* heif, ELIB_REWRITE_INFO* out, uint64_t length,
                               const ELIB_REWRITE_DATA* data, int quarterTurns);
RCNV_EXPORT int elibRotateOrw(unsigned char* orw, ELIB_REWRITE_INFO* out, uint64_t length,
                              const ELIB_REWRITE_DATA* data);
RCNV_EXPORT int elibReWriteExifTag(unsigned char* data, uint64_t length, int byteOrder,
                                   ELIB_REWRITE_INFO* out, uint64_t tiffOffset, uint32_t ifd0Offset,
                                   const ELIB_REWRITE_TAG* list);

// All-information reader and Exif writer.
RCNV_EXPORT int elibGetAllExifInfo(const unsigned char* buffer, uint64_t length, ELIB_ALL_EXIF_INFO* allInfo,
                                   void* reserved, void* workArea);
RCNV_EXPORT int elibGetAllExifInfoStillOrw(const unsigned char* buffer, uint64_t length,
                                           ELIB_ALL_EXIF_INFO* allInfo, void* workArea);
RCNV_EXPORT void elibWriteAllReset(int mode, int byteOrderFlag, int sourceKind, const void* values,
                                   int gpsEnabled);
RCNV_EXPORT int elibMakeAllExifInfo(unsigned char* out, uint64_t* length, const ELIB_ALL_EXIF_INFO* allInfo);
RCNV_EXPORT int elibMakeAllExifInfoStillJpg(unsigned char* out, uint64_t* length,
                                            const ELIB_ALL_EXIF_INFO* allInfo);
RCNV_EXPORT int elibMakeAllExifInfoStillTiff(unsigned char* out, uint64_t* length,
                                             const ELIB_ALL_EXIF_INFO* allInfo);
RCNV_EXPORT int elibMakeAllExifInfoStillOrw(unsigned char* out, uint64_t* length,
                                            const ELIB_ALL_EXIF_INFO* allInfo);
RCNV_EXPORT void elibGetRWriteInfo(ELIB_RWRITE_STILL_DATA* out);
RCNV_EXPORT uint64_t elibGetMediaFilePathTagWriteAddr(void);
RCNV_EXPORT int elibReWriteMainOffsetAddr(unsigned char* out, uint64_t length,
                                          const ELIB_ALL_EXIF_INFO* allInfo, uint32_t first);
RCNV_EXPORT int elibReWriteThumbStripOffsetAddr(unsigned char* out, uint64_t length, uint32_t offset);
RCNV_EXPORT int elibReWriteTiffIncludeJpegAddrAndSize(unsigned char* out, uint64_t length, uint32_t offset,
                                                      uint32_t size);
}

// A caller whose buffer holds only some of the bytes it passes sets a byte source on its thread for
// its reads: the readers name every range before they look at it, and the source fills it. Ranges
// always lie inside the buffer passed. Null (the default): every buffer is complete.
class ElibByteSource {
public:
    virtual void Need(const unsigned char* at, uint64_t count) = 0;

protected:
    ~ElibByteSource() = default;
};
void elibSetByteSource(ElibByteSource* source);
