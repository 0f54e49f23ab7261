// Internals of the Exif library shared by its source units: the work data inside the caller's
// work area, the process-wide state, bounded byte access and the steps the units call.
#pragma once

#include <cstring>

#include "exif.h"

// Row counts of the tag tables.
enum : uint32_t {
    ELIB_ROWS_0TH = 31,
    ELIB_ROWS_EXIF = 53,
    ELIB_ROWS_MAKER = 187,
    ELIB_ROWS_ROI = 9,
    ELIB_ROWS_INTEROP = 2,
    ELIB_ROWS_GPS = 18,
    ELIB_ROWS_1ST = 18,
    ELIB_ROWS_MPIDX = 3,
    ELIB_ROWS_MPINF = 5,
};

// Value-pool capacities of the IFDs whose tags are kept generically.
enum : uint32_t {
    ELIB_POOL_0TH = 4208,
    ELIB_POOL_EXIF = 6176,
    ELIB_POOL_MAKER = 31152,
    ELIB_POOL_GPS = 912,
    ELIB_POOL_1ST = 1024,
};

// IFD starts a walk may visit; more are refused.
enum : uint32_t { ELIB_MAX_IFDS = 8 };

// One IFD kept generically: a descriptor per table row and the value pool.
template <uint32_t Rows, uint32_t Pool> struct ELIB_HELD_IFD {
    ELIB_IFD_DATA desc[Rows];
    uint32_t used; // bytes of the pool in use
    uint8_t pool[Pool];
};

// Where a value array of the file lies (used for the strip arrays).
struct ELIB_VALUE_REF {
    uint64_t position; // from the start of the buffer
    uint32_t count;
    uint16_t type;
};

// The work data: everything a read needs besides the still-information record.
struct ELIB_WORK_DATA {
    // The buffer of the read.
    const uint8_t* data;
    uint64_t length;
    uint8_t keep;
    uint8_t rewrite; // the read is for a rewrite: the 0th IFD is read even at offset 0
    uint8_t markers; // bit 0 APP0 JFIF, bit 1 APP1 Exif
    uint8_t thumbIsJpeg;
    uint8_t tiffJpegSeen; // the 0th IFD names an embedded JPEG (tag C4FA)
    uint32_t app0Length;
    uint32_t app1Length;
    uint64_t app1Pos; // position of the Exif APP1 marker

    // Offsets from the TIFF header.
    uint32_t exifOffset, gpsOffset, interopOffset, ifd1Offset;
    uint32_t makerOffset, makerLength;
    uint64_t ifd0LinkPos; // position of the 0th IFD's next link, from the start of the buffer
    uint32_t visited[ELIB_MAX_IFDS];
    uint32_t visitedCount;

    // Strips of the 0th and 1st IFD.
    ELIB_VALUE_REF stripOffsets, stripCounts;
    ELIB_VALUE_REF thumbStripOffsets, thumbStripCounts;
    uint16_t compression1st;
    uint8_t photometricKind1st;
    uint8_t thumbSofFound;
    uint8_t thumbPrecision, thumbComponents, thumbSampling;
    uint16_t thumbHeight, thumbWidth;

    uint64_t presence[9]; // per IFD type
    uint32_t mk1428Count; // values of tag 1428 in the file (at most the table count)

    // Decoded fields, copied into the still information by the field map.
    _ELIB_RD_STIL_INFO res;

    // The generic copies.
    ELIB_HELD_IFD<ELIB_ROWS_0TH, ELIB_POOL_0TH> ifd0;
    ELIB_HELD_IFD<ELIB_ROWS_EXIF, ELIB_POOL_EXIF> exif;
    ELIB_HELD_IFD<ELIB_ROWS_MAKER, ELIB_POOL_MAKER> maker;
    ELIB_HELD_IFD<ELIB_ROWS_GPS, ELIB_POOL_GPS> gps;
    ELIB_HELD_IFD<ELIB_ROWS_1ST, ELIB_POOL_1ST> ifd1;
};
static_assert(sizeof(ELIB_WORK_DATA) <= ELIB_WORK_DATA_SIZE);

struct ELIB_WORK_AREA {
    _ELIB_RD_STIL_INFO stil;
    ELIB_WORK_DATA work;
};
static_assert(offsetof(ELIB_WORK_AREA, work) == ELIB_STIL_INFO_SIZE);

// ---------------------------------------------------------------------------------------------
// Process-wide state (exif_cmn.cpp)

extern ELIB_EEPROM_DATA ltEepromData;
extern unsigned char baCompatibilityCode[8];
extern _ELIB_RD_STIL_INFO* ptRdStlInfoHold;
extern ELIB_WORK_DATA* ptWkDataHold;
extern _ELIB_RD_STIL_INFO* ptRdStlInfoHoldSR;
extern ELIB_WORK_DATA* ptWkDataHoldSR;

// ---------------------------------------------------------------------------------------------
// Bounded byte access: every read checks that it lies inside [0, size).

namespace elib {

extern thread_local ElibByteSource* ptByteSource;

// Names bytes the reader is about to look at (see ElibByteSource).
inline void Need(const uint8_t* at, uint64_t count) {
    if (ptByteSource != nullptr && count != 0) {
        ptByteSource->Need(at, count);
    }
}

inline bool Fits(uint64_t pos, uint64_t len, uint64_t size) {
    return pos <= size && len <= size - pos;
}

inline uint16_t Get16(const uint8_t* p, bool bigEndian) {
    return bigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}
inline uint32_t Get32(const uint8_t* p, bool bigEndian) {
    return bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                     : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
inline void Put16(uint8_t* p, uint16_t v, bool bigEndian) {
    if (bigEndian) {
        p[0] = uint8_t(v >> 8), p[1] = uint8_t(v);
    } else {
        p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
    }
}
inline void Put32(uint8_t* p, uint32_t v, bool bigEndian) {
    if (bigEndian) {
        p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
    } else {
        p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
    }
}

// Converts count elements of a TIFF type between file and host order (the host is little-endian).
void SwapElements(uint8_t* p, uint32_t count, uint16_t type);

// Bounded text equality: data (of avail bytes) begins with all characters of text.
bool StrEquN(const uint8_t* data, uint64_t avail, const char* text);

// The work area of a read, or null when it is missing, too small or misaligned.
ELIB_WORK_AREA* WorkArea(void* workArea, uint64_t workSize);

// TIFF header at data (avail bytes): byte order (0 "II", 1 "MM") and the 0th IFD offset.
bool TiffHeader(const uint8_t* data, uint64_t avail, uint8_t* byteOrder, uint32_t* ifd0Offset);

// The first Exif item of a HEIF file, checked to lie inside the buffer: its position and size,
// and where its TIFF header begins in it. 0, or the facade's failure (8 no item, -1).
int HeifExif(const uint8_t* data, uint64_t length, uint64_t* at, uint16_t* tiffOffset, uint64_t* size);

// The held parse of slot 0 when it was read from bytes that overlap [data, data + length), else null.
ELIB_WORK_DATA* HeldParseOf(const uint8_t* data, uint64_t length);

// The tables (exif_tables.cpp).
const _ELIB_TAG_TBL* FindRow(uint32_t ifdType, uint16_t tag, uint16_t type, uint32_t* index);
bool IsVariableMakerTag(uint16_t tag);
uint64_t FieldBlockBase(uint32_t ifdType);
uint64_t FieldSlotCapacity(const _ELIB_TAG_TBL& row);

// Held IFD access (exif_ifd.cpp): descriptors, pool, pool capacity and row count of a held type.
struct HeldIfd {
    ELIB_IFD_DATA* desc;
    uint8_t* pool;
    uint32_t* used;
    uint32_t capacity;
    uint32_t rows;
};
HeldIfd HeldOf(ELIB_WORK_DATA* work, uint32_t ifdType);

// Reads (exif_ifd.cpp, exif.cpp).
void elibRdWorkClear(ELIB_WORK_AREA* area, _ELIB_HOLD_DATA* hold);
void elibExifInfoClear(_ELIB_RD_STIL_INFO* res);
int elibRdIFD(uint32_t type, const uint8_t* ifdStart, const uint8_t* tiffBase, _ELIB_HOLD_DATA* hold);
int elibRdGetIFD(const uint8_t* tiffHeader, _ELIB_HOLD_DATA* hold);
int elibRdSOF(const uint8_t* segment, uint64_t length, const uint8_t* fileStart, int index,
              _ELIB_HOLD_DATA* hold);
void elibExifVersionCheck(_ELIB_HOLD_DATA* hold);
void elibGetExifInfoStil(_ELIB_HOLD_DATA* hold);
void elibSetExifResult(_ELIB_RD_STIL_INFO* record, int mode, const ELIB_WORK_DATA* work);
int elibRdStill(const uint8_t* data, uint64_t length, _ELIB_HOLD_DATA* hold);
int elibRdGetInfoStillLocal(const uint8_t* buffer, void* workArea, uint64_t length, uint64_t workSize,
                            int keep, int slot);
int elibRdGetInfoOrwLocal(const uint8_t* buffer, void* workArea, uint64_t length, uint64_t workSize, int keep,
                          int slot);
int ReadHoldTag(ELIB_WORK_DATA* work, uint32_t ifdType, uint16_t tag, _ELIB_READ_HOLD_TAG* out);
int ReadRoiInfo(ELIB_WORK_DATA* work, ELIB_ROI_INFO* out);

// The HEIF facade as the Exif library uses it (exif_heif_bridge.cpp).
bool HeifIsHeif(const uint8_t* data, uint64_t length);
int HeifExifItem(const uint8_t* data, uint64_t length, const uint8_t** exif, uint16_t* tiffOffset,
                 uint64_t* size);
int HeifXmpItem(const uint8_t* data, uint64_t length, uint64_t* offset, uint64_t* size);
int HeifImageInfo(const uint8_t* data, uint64_t length, _ELIB_RD_HEIF_INFO* info);
int HeifSetAngle(uint8_t* data, uint64_t length, int angle);

} // namespace elib
