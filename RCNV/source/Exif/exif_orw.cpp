// The ORW header and its playback-parameter block: readers, writers, the ORW Exif reader and the
// orientation rewrite of an ORW file's embedded JPEG.
#include <algorithm>

#include "exif_local.h"

using namespace elib;

namespace {

constexpr uint64_t kHeaderBytes = 148; // the header fields the reader takes end at byte 148

// A width 2 row is copied two bytes at a time, so its length must be even.
struct PlayParaRow {
    uint16_t tag;
    uint16_t length; // bytes of data
    uint16_t width;  // 1 bytes as they are, 2 16-bit values written big-endian
    uint16_t unit;
    uint32_t source; // position of the value in the writer's source record
};

// The sources are packed without gaps: 0x131 starts at 28 and takes 36 bytes, so 0x141 starts at
// 64. The last row ends at 72 + 22240, so the source record must hold 22312 bytes when tag 0xC000
// is requested.
const PlayParaRow ltaElibOrwPlayParaTbl[] = {
    {0x100, 4, 2, 1, 0},  {0x110, 4, 2, 1, 4},   {0x111, 4, 2, 1, 8},       {0x112, 4, 2, 1, 12},
    {0x113, 4, 2, 1, 16}, {0x115, 4, 2, 1, 20},  {0x130, 4, 1, 1, 24},      {0x131, 36, 1, 1, 28},
    {0x141, 4, 2, 1, 64}, {0x9650, 4, 2, 1, 68}, {0xC000, 22240, 1, 1, 72},
};

} // namespace

namespace elib {

// Parses the ORW header first, since only its offset tells where the JPEG starts, then runs the
// JPEG reader on the embedded image and returns that reader's result.
int elibRdGetInfoOrwLocal(const uint8_t* buffer, void* workArea, uint64_t length, uint64_t workSize, int keep,
                          int slot) {
    ELIB_WORK_AREA* area = WorkArea(workArea, workSize);
    if (buffer == nullptr || area == nullptr) {
        return ELIB_NG;
    }
    _ELIB_HOLD_DATA hold{};
    elibRdWorkClear(area, &hold);
    elibExifInfoClear(&area->work.res);
    elibExifInfoClear(&area->stil);
    ELIB_WORK_DATA& w = area->work;
    w.keep = keep == 1;
    if (_elibAnalysOrwHeader(buffer, length, &w.res.orw) != ELIB_OK) {
        // _elibAnalysOrwHeader leaves a refused header zeroed, so stil receives an empty one here.
        area->stil.orw = w.res.orw;
        return ELIB_NG;
    }
    // The embedded JPEG is read from its offset to the end of the bytes that exist.
    const uint64_t offset = uint64_t(w.res.orw.jpegOffset);
    w.data = buffer + offset;
    // The header check guarantees offset <= length, so this cannot wrap; an offset equal to length
    // gives the reader zero bytes.
    w.length = length - offset;
    const int result = elibRdStill(w.data, w.length, &hold);
    if (keep == 1 && (slot == 0 || slot == 1)) {
        elibAccessHoldData(&hold, slot, 1);
    }
    // Set after the JPEG read, so the ORW kind stands whatever that read stored there, even when
    // it failed.
    area->stil.fileKind = w.res.fileKind = ELIB_KIND_ORW;
    return result;
}

} // namespace elib

extern "C" {

// Zeroes info first and fills it only after the last check, so a caller that gets ELIB_NG finds
// zeros rather than half a header.
int _elibAnalysOrwHeader(const unsigned char* buffer, uint64_t length, ELIB_RD_ORW_INFO* info) {
    if (info == nullptr) {
        return ELIB_NG;
    }
    *info = {};
    if (buffer == nullptr || length < kHeaderBytes) {
        return ELIB_NG;
    }
    Need(buffer, kHeaderBytes);
    // Only seven bytes of the second signature are compared; byte 15 may hold anything.
    if (std::memcmp(buffer, "ORVANTIS", 8) != 0 ||
        std::memcmp(buffer + 8, "CCD-RAW", 7) != 0) {
        return ELIB_NG;
    }
    // This shared copy is what elibGetCompatibilityCode returns. It is replaced once the
    // signatures match, so also when the offset check below refuses the header.
    std::memcpy(baCompatibilityCode, buffer + 20, sizeof baCompatibilityCode);
    const uint32_t jpegOffset = Get32(buffer + 84, true);
    // Only the offset is checked. jpegLength and the playback range are stored as read, which is
    // why elibRotateOrw tests the JPEG's range itself.
    if (jpegOffset > length) {
        return ELIB_NG;
    }
    info->jpegOffset = jpegOffset;
    info->jpegLength = Get32(buffer + 88, true);
    info->playOffset = Get32(buffer + 92, true);
    info->playLength = Get32(buffer + 96, true);
    for (int i = 0; i < 12; ++i) {
        const uint64_t at = 100 + 4 * uint64_t(i);
        int64_t v = Get32(buffer + at, true);
        // Values 0 and 7 are raised by 2048 and values 1 and 8 lowered by it, while a stored zero
        // stays zero. The signed 64-bit v lets the result go below zero: 100 at byte 104 becomes
        // -1948.
        if (v != 0 && (at == 100 || at == 128)) {
            v += 2048;
        } else if (v != 0 && (at == 104 || at == 132)) {
            v -= 2048;
        }
        info->values[i] = v;
    }
    return ELIB_OK;
}

// Uses hold slot 0, where SR_elibRdGetInfoOrw uses slot 1; otherwise the two are the same read.
int elibRdGetInfoOrw(const unsigned char* buffer, void* workArea, uint64_t length, uint64_t workSize,
                     int keep) {
    return elibRdGetInfoOrwLocal(buffer, workArea, length, workSize, keep, 0);
}

int SR_elibRdGetInfoOrw(const unsigned char* buffer, void* workArea, uint64_t length, uint64_t workSize,
                        int keep) {
    return elibRdGetInfoOrwLocal(buffer, workArea, length, workSize, keep, 1);
}

// Walks big-endian records of tag, length and data. ELIB_OK means the walk reached a tag above
// 0x140; otherwise the result is ELIB_NG, yet the fields read so far and the defaults are still in
// record.
int elibRdGetPlaybackParameter(const unsigned char* block, uint64_t length, ELIB_RD_PLAY_PARA* record) {
    if (record == nullptr) {
        return ELIB_NG;
    }
    *record = {};
    record->tag117 = 0xFFFF;
    int result = ELIB_NG;
    bool seen113 = false, seen130 = false, seen141 = false, bit3 = false;
    if (block != nullptr && length >= 4) {
        Need(block, 4);
        uint32_t count = Get32(block, true);
        uint64_t pos = 4;
        while (count > 0 && Fits(pos, 4, length)) {
            Need(block + pos, 4);
            const uint16_t tag = Get16(block + pos, true);
            const uint16_t len = Get16(block + pos + 2, true);
            const uint8_t* d = block + pos + 4;
            if (!Fits(pos + 4, len, length)) {
                break; // a record running past the block ends the walk
            }
            Need(d, len);
            // A value the record is too short for reads as 0: with len 2, value(0) is read and
            // value(1) is 0.
            const auto value = [&](int i) -> uint16_t {
                return len >= 2 * (i + 1) ? Get16(d + 2 * i, true) : 0;
            };
            switch (tag) {
            case 0x100:
                record->tag100[0] = value(0), record->tag100[1] = value(1);
                break;
            case 0x110:
                record->tag110[0] = value(0), record->tag110[1] = value(1);
                break;
            case 0x111:
                record->tag111[0] = value(0), record->tag111[1] = value(1);
                break;
            case 0x113:
                record->tag113[0] = value(0), record->tag113[1] = value(1);
                seen113 = true;
                break;
            case 0x117:
                // Takes the second value; a record under 4 bytes keeps the 0xFFFF set at the
                // start.
                record->tag117 = len >= 4 ? value(1) : record->tag117;
                break;
            case 0x119:
                record->tag119[0] = value(0), record->tag119[1] = value(1);
                break;
            case 0x130:
                seen130 = true;
                bit3 = len >= 1 && (d[0] & 0x08) != 0;
                break;
            case 0x141:
                record->tag141[0] = value(0), record->tag141[1] = value(1);
                seen141 = true;
                break;
            default:
                break;
            }
            // Tested after the switch, so 0x141 is stored before it ends the walk. Records behind
            // the first such tag are not visited, so the lower tags have to come before it.
            if (tag > 0x140) {
                result = ELIB_OK;
                break;
            }
            // Each step moves at least 4 bytes, so a huge count still ends at the block's end.
            pos += 4 + uint64_t(len);
            --count;
        }
    }
    // Decided after the walk because it depends on which tags were absent. With 0x130 present, its
    // bit 3 clear and no 0x113, 100 becomes 200; the cast keeps the low 16 bits.
    if (!seen113 && seen130 && !bit3) {
        record->tag111[0] = uint16_t(record->tag111[0] * 2);
    }
    if (!seen141) {
        record->tag141[0] = 12;
        record->tag141[1] = 36;
    }
    return result;
}

// Writes the records in the order of tags and returns the bytes used, or 0 on refusal. A refusal
// for lack of room can come after earlier records were written to outBlock.
uint32_t elibWtOrwPlayPara(const unsigned char* sourceRecord, unsigned char* outBlock, uint32_t outSize,
                           const uint16_t* tags, uint32_t count) {
    if (sourceRecord == nullptr || outBlock == nullptr || (tags == nullptr && count != 0) || outSize < 8 ||
        count > 0xFFFF) {
        return 0;
    }
    // The count fits 16 bits, so with two zero bytes in front it also reads as a 32-bit big-endian
    // number: 3 is stored as 00 00 00 03.
    outBlock[0] = outBlock[1] = 0;
    Put16(outBlock + 2, uint16_t(count), true);
    uint64_t pos = 8;
    for (uint32_t i = 0; i < count; ++i) {
        const PlayParaRow* row = nullptr;
        for (const PlayParaRow& r : ltaElibOrwPlayParaTbl) {
            if (r.tag == tags[i]) {
                row = &r;
            }
        }
        if (row == nullptr) {
            continue;
        }
        if (!Fits(pos, 4 + uint64_t(row->length), outSize)) {
            return 0;
        }
        Put16(outBlock + pos, row->tag, true);
        Put16(outBlock + pos + 2, row->length, true);
        const uint8_t* src = sourceRecord + row->source;
        uint8_t* dst = outBlock + pos + 4;
        if (row->width == 1) {
            std::memcpy(dst, src, row->length);
        } else {
            // Each 16-bit value is converted on its own, not the four bytes as one number: host
            // values 0x1234 and 0x5678 become 12 34 56 78. The memcpy allows an unaligned source.
            for (uint32_t k = 0; k < row->length; k += 2) {
                uint16_t v;
                std::memcpy(&v, src + k, 2);
                Put16(dst + k, v, true);
            }
        }
        pos += 4 + uint64_t(row->length);
    }
    return uint32_t(pos);
}

// out must have room for ELIB_ORW_HEADER_SIZE bytes. _elibAnalysOrwHeader accepts the result only
// if make is "ORVANTIS" and bytes8 begins with "CCD-RAW".
uint32_t elibWtOrwHeader(const ELIB_WT_ORW_HEADER_SRC* src, unsigned char* out) {
    if (src == nullptr || out == nullptr) {
        return 0;
    }
    std::memset(out, 0, ELIB_ORW_HEADER_SIZE);
    std::memcpy(out, ltEepromData.make, 8);
    std::memcpy(out + 8, src->bytes8, 8);
    std::memcpy(out + 16, src->bytes16, 4);
    std::memcpy(out + 20, src->compatibility, 8);
    const size_t model = strnlen(ltEepromData.model, sizeof ltEepromData.model - 1);
    std::memcpy(out + 28, ltEepromData.model, model);
    std::memcpy(out + 60, src->bytes60, 4);
    std::memcpy(out + 64, src->bytes64, 16);
    std::memcpy(out + 80, src->bytes80, 4);
    // values[0] to values[3] land where the reader takes the JPEG and playback ranges, and
    // values[4] at byte 100 where its twelve values start. They are written as given; the reader's
    // 2048 shifts are not undone here.
    for (int i = 0; i < 16; ++i) {
        Put32(out + 84 + 4 * i, src->values[i], true);
    }
    return ELIB_ORW_HEADER_SIZE;
}

uint32_t elibWtRawDataAttachmentInfo(const ELIB_RAW_ATTACHMENT* src, unsigned char* out, uint32_t outSize) {
    if (src == nullptr || out == nullptr || src->entryCount > ELIB_RAW_ATTACH_ENTRIES) {
        return 0;
    }
    // Seven 4-byte head fields and 20 bytes per entry: two entries need 68 bytes. The size is
    // checked before the first write.
    const uint64_t bytes = 28 + 20 * uint64_t(src->entryCount);
    if (bytes > outSize) {
        return 0;
    }
    const uint32_t head[7] = {src->identifier, src->version, src->dataOffset, src->dataSize,
                              src->width,      src->height,  src->entryCount};
    for (int i = 0; i < 7; ++i) {
        Put32(out + 4 * i, head[i], true);
    }
    // Unlike the head, the entries are copied byte for byte, so they must already be in the order
    // the file needs.
    std::memcpy(out + 28, src->entries, 20 * uint64_t(src->entryCount));
    return uint32_t(bytes);
}

void elibGetCompatibilityCode(unsigned char out[8]) {
    std::memcpy(out, baCompatibilityCode, sizeof baCompatibilityCode);
}

// Lets elibRotateStill rewrite the embedded JPEG in place. That makes up to four writes, so out
// needs room for five pairs, counting the zero pair that ends the list.
int elibRotateOrw(unsigned char* orw, ELIB_REWRITE_INFO* out, uint64_t length,
                  const ELIB_REWRITE_DATA* data) {
    if (out == nullptr) {
        return ELIB_NG;
    }
    out[0] = {};
    ELIB_RD_ORW_INFO info{};
    if (orw == nullptr || data == nullptr || _elibAnalysOrwHeader(orw, length, &info) != ELIB_OK) {
        return ELIB_NG;
    }
    const uint64_t offset = uint64_t(info.jpegOffset);
    const uint64_t size = uint64_t(info.jpegLength);
    if (!Fits(offset, size, length)) {
        return ELIB_NG;
    }
    const int result = elibRotateStill(orw + offset, out, size, data);
    // elibRotateStill counts positions from the JPEG's start; adding the offset makes them count
    // from the ORW's start, so position 30 in a JPEG at 160 becomes 190.
    for (ELIB_REWRITE_INFO* p = out; p->position != 0 || p->length != 0; ++p) {
        p->position += offset;
    }
    return result;
}

} // extern "C"
