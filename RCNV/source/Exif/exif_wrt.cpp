// The Exif writer: the all-information reader that fills the writer's record from a file, and the
// writers of a complete Exif block for JPEG (SOI and APP1), TIFF (the TIFF structure and the
// Exif head of the JPEG it embeds) and ORW (the ORW part before the embedded JPEG, then its Exif
// head). Rows are written afresh from the record's field blocks or read and modified from the
// held parse, by the write groups and read-modify columns of the tag tables.
#include <algorithm>
#include <deque>
#include <vector>

#include "exif_local.h"

using namespace elib;

namespace {

// Settings of the current write, shared by the Writer and the re-write functions at the end.
// elibWriteAllReset sets all the fields, but ResetWriteSettings replaces everything except
// byteOrderFlag from the record at the start of each write, so only byteOrderFlag lasts from one
// write to the next.
struct WriteIni {
    // From 0 to 3, since it indexes the four-entry bit tables below. Higher modes write less: the
    // maker note needs mode 0 or 1, the 1st IFD and thumbnail 0 to 2, and the multi-picture
    // segment 0.
    int mode;
    int byteOrderFlag; // 0: the APP1 length is written big-endian, 1: little-endian
    int sourceKind;
    int gps;
    bool bigEndian; // the byte order of the structure being written
};
WriteIni ltWriteIniData{};
// Positions counted from the start of the last write's output, kept so that a caller can patch
// offsets once the image data has been placed. A position of 0 means the value was not written.
// The next write clears them, so the patches for one write have to come before it.
ELIB_RWRITE_STILL_DATA ltRWriteStillData{};
uint64_t lpubMediaFilePathTagWriteAddr = 0;
uint8_t ltElibDebug = 0; // the IFD type being written

// One bit per write mode, tested against a row's writeGroup: in mode 2 the rows with 0x4 set are
// written.
constexpr uint64_t lhaElibTblWtMacro[4] = {0x1, 0x2, 0x4, 0x8};
// This table and the next two split a row's readModify flags, again with one bit per mode. In mode
// 1, 0x2 asks for the source file's value, 0x200 for the record's value, and 0x20000 for the
// record's value even when the source lacks the tag. elibWtReadModify combines them.
constexpr uint64_t lwaElibTblOriginMacro[4] = {0x1, 0x2, 0x4, 0x8};
constexpr uint64_t lwaElibTblNewMacro[4] = {0x100, 0x200, 0x400, 0x800};
constexpr uint64_t lwaElibTblIndispenMacro[4] = {0x10000, 0x20000, 0x40000, 0x80000};
// Lies outside the four mode bits, so a row of this group is selected in any mode once GPS is
// enabled.
constexpr uint16_t kWriterGpsGroup = 0x10;

// Colour matrices of the print-matching block, in units of 1/10000.
constexpr uint32_t kSrgbMatrix[9] = {4361, 3851, 1431, 2224, 7169, 606, 139, 971, 7141};
// Both matrices have the same row sums to within rounding: about 0.9643, 1.0 and 0.8251. Here the
// first row gives 6098 + 2053 + 1492 = 9643.
constexpr uint32_t kAdobeMatrix[9] = {6098, 2053, 1492, 3111, 6257, 632, 194, 609, 7448};

// Tiff is the TIFF's own structure, which carries the strip tags and the pointer to the embedded
// JPEG. Jpeg is any Exif APP1, including that of a JPEG embedded in a TIFF or ORW, and leaves
// those tags out.
enum class Container { Jpeg, Tiff };

// The growing output. Places to be filled in later are remembered as positions, never as pointers,
// because every append may move the vector's storage.
class Out {
public:
    std::vector<uint8_t> b;
    uint64_t Size() const { return b.size(); }
    void Bytes(const void* p, uint64_t n) {
        const auto* q = static_cast<const uint8_t*>(p);
        b.insert(b.end(), q, q + n);
    }
    void Zero(uint64_t n) { b.insert(b.end(), n, 0); }
    void U16(uint16_t v, bool be) {
        uint8_t t[2];
        Put16(t, v, be);
        Bytes(t, 2);
    }
    void U32(uint32_t v, bool be) {
        uint8_t t[4];
        Put32(t, v, be);
        Bytes(t, 4);
    }
    void Even() {
        if (b.size() % 2 != 0) {
            b.push_back(0);
        }
    }
    // The patch functions overwrite bytes that were already appended; they do not grow the output,
    // so pos must come from an earlier write into it.
    void Patch16(uint64_t pos, uint16_t v, bool be) { Put16(b.data() + pos, v, be); }
    void Patch32(uint64_t pos, uint32_t v, bool be) { Put32(b.data() + pos, v, be); }
};

// One entry to write: its value in host order (count elements of type), or zeros when null.
struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    // Borrowed, not copied: it points into the record, the held parse, the writer's scratch or a
    // literal, and must stay valid until WriteIfd has run.
    const uint8_t* value;
};

// Where WriteIfd put things. All positions count from the start of the output, not from the TIFF
// header, so a caller that turns one into a file offset has to subtract the base first.
struct WrittenIfd {
    uint64_t start = 0;
    uint64_t linkPos = 0;
    std::vector<uint64_t> entryPos; // of each entry
    std::vector<uint64_t> valuePos; // of each entry's value (in the entry or in the data area)
    uint64_t end = 0;

    // The index found here is also the index into entryPos and valuePos, provided the list passed
    // is the one the IFD was written from. An absent tag gives -1.
    int Find(const std::vector<Entry>& entries, uint16_t tag) const {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].tag == tag) {
                return int(i);
            }
        }
        return -1;
    }
};

// elibSetIFDRam / elibSetValueRam: one IFD at the next even position; value offsets count from
// base; each value of the data area begins at an even position.
WrittenIfd WriteIfd(Out& o, uint64_t base, bool be, const std::vector<Entry>& entries) {
    WrittenIfd w;
    o.Even();
    w.start = o.Size();
    o.U16(uint16_t(entries.size()), be);
    // The data area starts behind the entry count, the 12-byte entries and the 4-byte link. Two
    // entries in an IFD at position 8 put it at 8 + 2 + 24 + 4 = 38, which is even because start
    // is even.
    uint64_t data = w.start + 2 + 12 * entries.size() + 4;
    std::vector<uint64_t> dataAt(entries.size(), 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const uint64_t bytes = uint64_t(e.count) * elibGetTypeSize(e.type);
        w.entryPos.push_back(o.Size());
        o.U16(e.tag, be);
        o.U16(e.type, be);
        o.U32(e.count, be);
        // TIFF keeps a value of up to four bytes in the entry itself, at its left end with zeros
        // behind. Two SHORTs (4 bytes) stay here, three (6 bytes) go to the data area. The swap
        // works per element, so a single big-endian SHORT still occupies the first two bytes.
        if (bytes <= 4) {
            w.valuePos.push_back(o.Size());
            const uint64_t at = o.Size();
            o.Zero(4);
            if (e.value != nullptr) {
                std::memcpy(o.b.data() + at, e.value, bytes);
                if (be) {
                    SwapElements(o.b.data() + at, e.count, e.type);
                }
            }
        } else {
            dataAt[i] = data;
            w.valuePos.push_back(data);
            o.U32(uint32_t(data - base), be);
            // An odd size is rounded up by one: a 5-byte text at 38 takes 6 bytes, and the next
            // value starts at 44.
            data += bytes + bytes % 2;
        }
    }
    w.linkPos = o.Size();
    o.U32(0, be);
    // This second pass has to visit the entries in the same order and pad them the same way as the
    // first, because the offsets written above already promise where each value will be.
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const uint64_t bytes = uint64_t(e.count) * elibGetTypeSize(e.type);
        if (bytes <= 4) {
            continue;
        }
        const uint64_t at = o.Size();
        o.Zero(bytes + bytes % 2);
        if (e.value != nullptr) {
            std::memcpy(o.b.data() + at, e.value, bytes);
            if (be) {
                SwapElements(o.b.data() + at, e.count, e.type);
            }
        }
    }
    w.end = o.Size();
    return w;
}

// ---------------------------------------------------------------------------------------------
// The record's field blocks.

uint8_t* SlotOf(ELIB_ALL_EXIF_INFO* rec, uint32_t type, const _ELIB_TAG_TBL& row) {
    // A slot is a 4-byte element count followed by the values in host order from slot + 4. Its
    // place is the base of the IFD type's block plus the row's own position.
    return rec->fields + FieldBlockBase(type) + row.fieldPos;
}
const uint8_t* SlotOf(const ELIB_ALL_EXIF_INFO* rec, uint32_t type, const _ELIB_TAG_TBL& row) {
    return rec->fields + FieldBlockBase(type) + row.fieldPos;
}
// Elements, not bytes. A count of 0 means that the record has no value for the row, which is what
// elibJudgeIsWriteTagID tests.
uint32_t SlotCount(const uint8_t* slot) {
    uint32_t n;
    std::memcpy(&n, slot, 4);
    return n;
}

// The TIFF integer types: BYTE, SHORT, LONG and their signed forms. These may be converted into
// each other in FillSlot.
bool IsInteger(uint16_t t) {
    return t == 1 || t == 3 || t == 4 || t == 6 || t == 8 || t == 9;
}
// RATIONAL and SRATIONAL, pairs of 4-byte numbers that FillSlot copies only into another rational
// row.
bool IsRational(uint16_t t) {
    return t == 5 || t == 10;
}

// Stores a held value in a row's slot in the row's own type; false when the types do not convert.
bool FillSlot(uint8_t* slot, const _ELIB_TAG_TBL& row, const uint8_t* value, uint32_t count, uint16_t type) {
    const uint32_t dstSize = elibGetTypeSize(row.type);
    const uint32_t srcSize = elibGetTypeSize(type);
    if (dstSize == 0 || srcSize == 0) {
        return false;
    }
    // A value longer than the slot is cut to the whole elements that fit, measured in the row's
    // own type and not in the type it was read with.
    const uint32_t n = uint32_t(std::min<uint64_t>(count, FieldSlotCapacity(row) / dstSize));
    uint8_t* dst = slot + 4;
    // Equal sizes are copied as they are, for example LONG into SLONG or ASCII into UNDEFINED. The
    // rational test keeps an 8-byte value that is not a ratio out of a rational row, and the
    // reverse.
    if (srcSize == dstSize && IsRational(type) == IsRational(row.type)) {
        std::memcpy(dst, value, uint64_t(n) * dstSize);
    } else if (IsInteger(type) && IsInteger(row.type)) {
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t v = 0;
            if (srcSize == 1) {
                v = value[i];
            } else if (srcSize == 2) {
                uint16_t s;
                std::memcpy(&s, value + 2 * i, 2);
                v = s;
            } else {
                std::memcpy(&v, value + 4 * i, 4);
            }
            // Copies the low bytes of v, which relies on a little-endian host: a SHORT of 640 in a
            // LONG row becomes the bytes 80 02 00 00.
            std::memcpy(dst + uint64_t(i) * dstSize, &v, dstSize);
        }
    } else {
        return false;
    }
    // The count is stored last, so a value that cannot be converted leaves the slot exactly as it
    // was.
    std::memcpy(slot, &n, 4);
    return true;
}

void FillBlocks(ELIB_ALL_EXIF_INFO* rec, ELIB_WORK_DATA* w) {
    for (uint32_t type : {ELIB_IFD_0TH, ELIB_IFD_EXIF, ELIB_IFD_MAKER, ELIB_IFD_GPS, ELIB_IFD_1ST}) {
        const HeldIfd h = HeldOf(w, type);
        const _ELIB_TAG_TBL* rows = elibGetTagTbl(type);
        for (uint32_t i = 0; i < h.rows; ++i) {
            // Descriptions and table rows run in parallel, so index i names the same tag in both.
            // A row that is not present keeps its slot, so in a TIFF with an embedded JPEG the
            // second fill overlays the first instead of replacing it.
            if (h.desc[i].present) {
                FillSlot(SlotOf(rec, type, rows[i]), rows[i], h.pool + h.desc[i].position, h.desc[i].count,
                         h.desc[i].type);
            }
        }
    }
}

// A tag that cannot be read from the held maker note counts as 0 elements, so the callers need no
// separate check for absence.
uint32_t HeldCount(ELIB_WORK_DATA* w, uint16_t tag) {
    _ELIB_READ_HOLD_TAG t{};
    return ReadHoldTag(w, ELIB_IFD_MAKER, tag, &t) == ELIB_OK ? t.count : 0;
}

// Item counts are 16 bits wide; a larger number stays at 0xFFFF rather than wrapping to a small
// one.
uint16_t Items(uint32_t n) {
    return uint16_t(std::min<uint32_t>(n, 0xFFFF));
}

// Item counts of the variable maker groups, from the held maker note.
void SetItemCounts(ELIB_ALL_EXIF_INFO* rec, ELIB_WORK_DATA* w) {
    // Takes the longest array in a run of tags, so one tag of the group with data is enough to
    // mark the whole group as present. The loop counter is wider than the tag, so it cannot wrap
    // at 0xFFFF.
    const auto maxOf = [&](uint16_t first, uint16_t last) {
        uint32_t n = 0;
        for (uint32_t t = first; t <= last; ++t) {
            n = std::max(n, HeldCount(w, uint16_t(t)));
        }
        return n;
    };
    // Groups of three elements make one item: 13 held elements give 4 items, and elibGetTagCnt
    // later writes 3 * 4 = 12, dropping the incomplete group. The next two work the same way with
    // groups of two and four.
    rec->itemCount[ELIB_ITEMS_1027] = Items(HeldCount(w, 0x1027) / 3);
    rec->itemCount[ELIB_ITEMS_1428] = Items(HeldCount(w, 0x1428) / 2);
    rec->itemCount[ELIB_ITEMS_4009] = Items(HeldCount(w, 0x4009) / 4);
    rec->itemCount[ELIB_ITEMS_400A] = Items(maxOf(0x400A, 0x400B));
    // Only a present mark, 0 or 1, unlike the neighbouring groups, which keep the array length.
    rec->itemCount[ELIB_ITEMS_4000] = Items(maxOf(0x4000, 0x4008) != 0 ? 1 : 0);
    rec->itemCount[ELIB_ITEMS_4100] = Items(maxOf(0x4100, 0x4107));
    rec->itemCount[ELIB_ITEMS_4180] = Items(maxOf(0x4180, 0x4181));
    rec->itemCount[ELIB_ITEMS_4200] = Items(maxOf(0x4200, 0x4208));
    rec->itemCount[ELIB_ITEMS_4280] = Items(maxOf(0x4280, 0x4284));
}

// elibUpdatePIM: the colour matrix of the print-matching block by the record's colour space.
void elibUpdatePIM(ELIB_ALL_EXIF_INFO* rec) {
    // A colour space of 1 is sRGB in Exif. Every other value, also an uncalibrated or absent one,
    // gets the Adobe matrix, so colorSpace must be set before this call.
    const uint32_t* m = rec->colorSpace == 1 ? kSrgbMatrix : kAdobeMatrix;
    for (int i = 0; i < 9; ++i) {
        rec->pimMatrix[i] = {m[i], 10000};
    }
    rec->pimPresent = 1;
}

// Fills the record from a read held in the work area (slot 0) whose Exif APP1 ends at
// jpegHeaderLength bytes from the JPEG's start.
void TakeRead(ELIB_ALL_EXIF_INFO* rec, ELIB_WORK_AREA* area) {
    ELIB_WORK_DATA* w = &area->work;
    const _ELIB_RD_STIL_INFO& r = area->stil;
    FillBlocks(rec, w);
    SetItemCounts(rec, w);
    rec->byteOrder = r.byteOrder;
    rec->exifVersion = r.exifVersion;
    rec->colorSpace = r.exif.colorSpace;
    // Marker (2 bytes) plus segment length, which counts its own two bytes: an APP1 at position 2
    // with length 996 ends at 1000. The ORW writer uses this as the size of the head it replaces.
    rec->jpegHeaderLength = uint32_t(w->app1Pos + 2 + w->app1Length);
    // The thumbnail is not copied: the record points into the data that was read, which must
    // outlive the record's use. A thumbnail that is no JPEG or reaches past the end is left out,
    // and then no 1st IFD is written.
    if (w->thumbIsJpeg && Fits(r.tiffBase + r.thumbOffset, r.thumbLength, w->length)) {
        rec->thumbnail = w->data + r.tiffBase + r.thumbOffset;
        rec->thumbnailLength = r.thumbLength;
    }
    bool mp = false;
    for (uint16_t t : {0xB101, 0xB204, 0xB205, 0xB206, 0xB211, 0xB212, 0xB213, 0xB214}) {
        mp = mp || HeldCount(w, t) != 0;
    }
    rec->multiPicture = r.exifVersion > 1 && r.fileKind == ELIB_KIND_EXIF && mp;
    elibUpdatePIM(rec);
}

// Clears the record but the caller's settings, and the work area.
void ResetRecord(ELIB_ALL_EXIF_INFO* rec) {
    // The copy holds the caller's choices across the memset. filled becomes 0 here and is set
    // again only at the end of a successful read, so a read that fails halfway leaves a record
    // that Usable rejects.
    const ELIB_ALL_EXIF_INFO keep = *rec;
    std::memset(static_cast<void*>(rec), 0, sizeof *rec);
    rec->fileKind = keep.fileKind;
    rec->writeMode = keep.writeMode;
    rec->sourceKind = keep.sourceKind;
    rec->gpsEnabled = keep.gpsEnabled;
    rec->profileKind = keep.profileKind;
    rec->eepromInterop = keep.eepromInterop;
}

// ---------------------------------------------------------------------------------------------
// Writing.

bool MakerGroupPresent(uint16_t tag, const ELIB_ALL_EXIF_INFO* rec) {
    // Tags of one group stand or fall together by the group's item count. Tags outside the listed
    // groups are not held back here and pass as present.
    const auto items = [&](int group) { return rec->itemCount[group] != 0; };
    if (tag == 0x1027) {
        return items(ELIB_ITEMS_1027);
    }
    if (tag == 0x1428) {
        return items(ELIB_ITEMS_1428);
    }
    if (tag >= 0x4000 && tag <= 0x4008) {
        return items(ELIB_ITEMS_4000);
    }
    if (tag == 0x4009) {
        return items(ELIB_ITEMS_4009);
    }
    if (tag == 0x400A || tag == 0x400B) {
        return items(ELIB_ITEMS_400A);
    }
    if (tag >= 0x4100 && tag <= 0x4107) {
        return items(ELIB_ITEMS_4100);
    }
    if (tag == 0x4180 || tag == 0x4181) {
        return items(ELIB_ITEMS_4180);
    }
    if (tag >= 0x4200 && tag <= 0x4208) {
        return items(ELIB_ITEMS_4200);
    }
    if (tag >= 0x4280 && tag <= 0x4284) {
        return items(ELIB_ITEMS_4280);
    }
    return true;
}

// elibJudgeIsWriteTagID: the record holds a value for the row (a stored count) and, for the
// maker's tag groups, marks their data as present.
bool elibJudgeIsWriteTagID(uint32_t type, const _ELIB_TAG_TBL& row, const ELIB_ALL_EXIF_INFO* rec) {
    // The stored count decides before anything else, so even the make, model and software texts
    // from ltEepromData replace a value only where the record already holds one for the row.
    if (SlotCount(SlotOf(rec, type, row)) == 0) {
        return false;
    }
    return type != ELIB_IFD_MAKER || MakerGroupPresent(row.tag, rec);
}

// Unlike elibJudgeIsWriteTagID, this ignores the stored count, because in a read-modify write the
// value may come from the source file instead of the record. Collect asks it for source kind 1
// only.
bool elibJudgeIsReadModifyMakerNoreTagID(const _ELIB_TAG_TBL& row, const ELIB_ALL_EXIF_INFO* rec) {
    return MakerGroupPresent(row.tag, rec);
}

// Bounded by size, so a text that fills its field without a final NUL is not read past its end.
size_t TextLength(const char* text, size_t size) {
    return strnlen(text, size);
}

// elibGetTagCnt: the count to write for a row whose value comes from the record.
uint32_t elibGetTagCnt(uint32_t type, const _ELIB_TAG_TBL& row, const ELIB_ALL_EXIF_INFO* rec) {
    const uint32_t stored = SlotCount(SlotOf(rec, type, row));
    // The lowest of the wanted count, the table's count and the stored count, so a row never
    // claims more elements than were stored.
    const auto capped = [&](uint64_t n) { return uint32_t(std::min<uint64_t>({n, row.count, stored})); };
    if (type == ELIB_IFD_0TH) {
        // The device's own text counts with its final NUL: "ABC" gives 4. The condition must match
        // the one in RecordEntry, which copies count - 1 characters and relies on this length.
        if (row.tag == 0x010F && ltEepromData.make[0] != 0) {
            return uint32_t(TextLength(ltEepromData.make, sizeof ltEepromData.make - 1) + 1);
        }
        if (row.tag == 0x0110 && ltEepromData.model[0] != 0) {
            return uint32_t(TextLength(ltEepromData.model, sizeof ltEepromData.model - 1) + 1);
        }
        if (row.tag == 0x0131 && ltEepromData.software[0] != 0) {
            return uint32_t(TextLength(ltEepromData.software, sizeof ltEepromData.software - 1) + 1);
        }
        if (row.tag == 0x8773) {
            return capped(rec->profileKind == 1 ? 560 : 3144);
        }
    }
    if (type == ELIB_IFD_MAKER) {
        const uint16_t t = row.tag;
        const auto& items = rec->itemCount;
        if (t == 0x1027) {
            return capped(3 * uint64_t(items[ELIB_ITEMS_1027]));
        }
        if (t == 0x1428) {
            return capped(2 * uint64_t(items[ELIB_ITEMS_1428]));
        }
        if (t == 0x4009) {
            return capped(4 * uint64_t(items[ELIB_ITEMS_4009]));
        }
        if (t == 0x400A || t == 0x400B) {
            return capped(items[ELIB_ITEMS_400A]);
        }
        if (t == 0x4282) {
            return capped(8);
        }
        if (IsVariableMakerTag(t)) {
            return capped(stored);
        }
    }
    // Cuts these GPS texts at their first NUL and keeps one NUL. Five stored characters without
    // any NUL would give 6, and the cap brings that back to 5.
    if (type == ELIB_IFD_GPS && (row.tag == 0x0008 || row.tag == 0x0012)) {
        const auto* text = reinterpret_cast<const char*>(SlotOf(rec, type, row) + 4);
        return capped(TextLength(text, stored) + 1);
    }
    // Texts keep the count they were read with (no run of padding NULs); other values the table
    // count, or a longer stored value whole where the row's maximum allows it.
    if (row.type == 2) {
        return stored;
    }
    // With a table count of 4, two stored elements are written as 4 and six as 6. RecordEntry then
    // limits the result to what the slot can hold.
    return std::max<uint32_t>(row.count, stored);
}

// Tags whose values the writer computes (offsets and sizes of what it writes).
enum class Pointer {
    None,
    Exif,
    Gps,
    Maker,
    Interop,
    Thumb,
    ThumbLength,
    TiffJpeg,
    MainStrips,
    MainStripCounts
};

// Offsets copied from the source would be wrong in the new layout, so Collect asks this first and
// never takes such a row from the record or the held parse. Here c matters only for the three 0th
// IFD tags that a TIFF alone carries.
Pointer PointerOf(uint32_t type, uint16_t tag, Container c) {
    if (type == ELIB_IFD_0TH) {
        switch (tag) {
        case 0x8769:
            return Pointer::Exif;
        case 0x8825:
            return Pointer::Gps;
        case 0xC4FA:
            return c == Container::Tiff ? Pointer::TiffJpeg : Pointer::None;
        case 0x0111:
            return c == Container::Tiff ? Pointer::MainStrips : Pointer::None;
        case 0x0117:
            return c == Container::Tiff ? Pointer::MainStripCounts : Pointer::None;
        default:
            return Pointer::None;
        }
    }
    if (type == ELIB_IFD_EXIF) {
        return tag == 0x927C ? Pointer::Maker : tag == 0xA005 ? Pointer::Interop : Pointer::None;
    }
    if (type == ELIB_IFD_1ST) {
        return tag == 0x0201 ? Pointer::Thumb : tag == 0x0202 ? Pointer::ThumbLength : Pointer::None;
    }
    return Pointer::None;
}

// Image-structure tags of a TIFF's 0th IFD that an Exif APP1 does not carry.
bool TiffOnly(uint32_t type, uint16_t tag) {
    if (type != ELIB_IFD_0TH) {
        return false;
    }
    switch (tag) {
    case 0x0100:
    case 0x0101:
    case 0x0102:
    case 0x0103:
    case 0x0106:
    case 0x0111:
    case 0x0115:
    case 0x0116:
    case 0x0117:
    case 0x011C:
    case 0xC4FA:
        return true;
    default:
        return false;
    }
}

// One write of an Exif structure.
struct Writer {
    // Takes the mode from ltWriteIniData, so ResetWriteSettings must have run before a Writer is
    // made; Guarded sees to that.
    Writer(const ELIB_ALL_EXIF_INFO* record, Container c, bool bigEndian, Out& out)
        : rec(record), container(c), mode(ltWriteIniData.mode), be(bigEndian), o(out) {}

    const ELIB_ALL_EXIF_INFO* rec;
    Container container;
    int mode;
    bool be;
    Out& o;
    std::deque<std::vector<uint8_t>> scratch; // values built for this write

    bool writeGps = false, writeMaker = false, write1st = false;
    // The entries to write, by IFD type. Collect only appends, so each structure needs its own
    // Writer; a second write with the same one would repeat the entries.
    std::vector<Entry> lists[9];

    // The returned pointer stays good as long as the Writer lives: adding to a deque does not move
    // the vectors already in it, and none is changed after it has been stored.
    const uint8_t* Keep(std::vector<uint8_t> v) {
        scratch.push_back(std::move(v));
        return scratch.back().data();
    }

    bool Selected(const _ELIB_TAG_TBL& row) const {
        return (row.writeGroup & lhaElibTblWtMacro[mode]) != 0 ||
               ((row.writeGroup & kWriterGpsGroup) != 0 && ltWriteIniData.gps != 0);
    }

    // Whether the target of a pointer will be written. Without its target the whole entry is
    // dropped, rather than left with an offset of zero.
    bool Wanted(Pointer p) const {
        switch (p) {
        case Pointer::Gps:
            return writeGps;
        case Pointer::Maker:
            return writeMaker;
        case Pointer::Thumb:
        case Pointer::ThumbLength:
            return write1st;
        case Pointer::TiffJpeg:
            return rec->jpegLength != 0;
        default:
            return true;
        }
    }

    // The placeholder of a computed value.
    Entry PointerEntry(Pointer p, const _ELIB_TAG_TBL& row, uint32_t type) {
        switch (p) {
        case Pointer::Maker:
            // The size of the maker note is not known yet. With a count of 0, WriteIfd keeps four
            // zero bytes in the entry, and WriteTiffBody later patches both the count and the
            // offset.
            return {row.tag, 7, 0, nullptr};
        case Pointer::TiffJpeg: {
            std::vector<uint8_t> v(16, 0);
            const uint8_t* slot = SlotOf(rec, type, row);
            // Four LONGs, of which the first two are the offset and size of the embedded JPEG and
            // stay zero until they are patched. The last two are carried over from the record, if
            // it holds all four.
            if (SlotCount(slot) >= 4) {
                std::memcpy(v.data() + 8, slot + 4 + 8, 8);
            }
            return {row.tag, 4, 4, Keep(std::move(v))};
        }
        case Pointer::MainStrips:
        case Pointer::MainStripCounts: {
            // At least one strip is written even when the record counts none. Strip offsets stay
            // zero for elibReWriteMainOffsetAddr to fill in, while every strip is given the same
            // byte count, stripSize.
            const uint32_t n = std::max<uint32_t>(1, rec->stripCount);
            std::vector<uint8_t> v(4 * uint64_t(n), 0);
            if (p == Pointer::MainStripCounts) {
                for (uint32_t i = 0; i < n; ++i) {
                    std::memcpy(v.data() + 4 * uint64_t(i), &rec->stripSize, 4);
                }
            }
            return {row.tag, 4, n, Keep(std::move(v))};
        }
        default:
            return {row.tag, 4, 1, nullptr};
        }
    }

    // The record's value of a row.
    Entry RecordEntry(uint32_t type, const _ELIB_TAG_TBL& row) {
        const uint8_t* slot = SlotOf(rec, type, row);
        const uint32_t count = elibGetTagCnt(type, row, rec);
        const uint32_t capacity = uint32_t(FieldSlotCapacity(row) / elibGetTypeSize(row.type));
        if (type == ELIB_IFD_0TH && (row.tag == 0x010F || row.tag == 0x0110 || row.tag == 0x0131)) {
            const char* text = row.tag == 0x010F   ? ltEepromData.make
                               : row.tag == 0x0110 ? ltEepromData.model
                                                   : ltEepromData.software;
            // The vector starts as zeros and count includes the NUL, so copying count - 1
            // characters leaves the text terminated.
            if (text[0] != 0) {
                std::vector<uint8_t> v(count, 0);
                std::memcpy(v.data(), text, count - 1);
                return {row.tag, row.type, count, Keep(std::move(v))};
            }
        }
        if (type == ELIB_IFD_0TH && row.tag == 0xC4A5) {
            return elibShotRecPIM(row, slot);
        }
        return {row.tag, row.type, std::min(count, capacity), slot + 4};
    }

    // elibShotRecPIM: "PrintIM", version "0250", the source's entries, then the colour matrix.
    Entry elibShotRecPIM(const _ELIB_TAG_TBL& row, const uint8_t* slot) {
        const uint32_t stored = SlotCount(slot);
        const uint8_t* src = slot + 4;
        uint32_t entries = 0;
        // The source block has a 16-byte head with its entry count at 14, then 6 bytes per entry.
        // The count is limited to what was really stored: 28 bytes hold at most (28 - 16) / 6 = 2
        // entries. Without the "PrintIM" mark no entries are taken.
        if (stored >= 16 && std::memcmp(src, "PrintIM", 7) == 0) {
            entries = std::min<uint32_t>(Get16(src + 14, be), (stored - 16) / 6);
        }
        std::vector<uint8_t> v(16 + 6 * uint64_t(entries), 0);
        std::memcpy(v.data(), "PrintIM\0", 8);
        std::memcpy(v.data() + 8, "0250", 4);
        Put16(v.data() + 14, uint16_t(entries), be);
        std::memcpy(v.data() + 16, src + 16, 6 * uint64_t(entries));
        if (rec->pimPresent) {
            // Each of the nine ratios adds 16 bytes, with a zero word before the numerator and
            // before the denominator. Two source entries and the matrix thus make 16 + 12 + 144 =
            // 172 bytes.
            for (const ELIB_RATIONAL& r : rec->pimMatrix) {
                uint8_t t[16];
                Put32(t, 0, be);
                Put32(t + 4, uint32_t(r.num), be);
                Put32(t + 8, 0, be);
                Put32(t + 12, uint32_t(r.den), be);
                v.insert(v.end(), t, t + 16);
            }
        }
        // The block is built in the file's order already: written as bytes.
        return {row.tag, 7, uint32_t(v.size()), Keep(std::move(v))};
    }

    enum class Take { Skip, Source, Record };

    // elibWtReadModify: where a row's value comes from in a read-modify write, by the flag column
    // of the source kind and whether the source file has the tag.
    Take elibWtReadModify(const _ELIB_TAG_TBL& row, int column, bool source) const {
        const uint64_t flags = row.readModify[column];
        const bool origin = (flags & lwaElibTblOriginMacro[mode]) != 0;
        const bool fresh = (flags & lwaElibTblNewMacro[mode]) != 0;
        const bool indispensable = (flags & lwaElibTblIndispenMacro[mode]) != 0;
        if (origin && source) {
            return Take::Source;
        }
        // With the origin flag but no tag in the source, the record steps in only if the tag is
        // indispensable. Without the origin flag, the record's value needs the new flag, plus a
        // tag in the source to replace or the indispensable flag. In mode 1, 0x200 alone rewrites
        // an existing tag and never adds one.
        return (origin ? indispensable : fresh && (source || indispensable)) ? Take::Record : Take::Skip;
    }

    // The rows of one IFD: the values the writer computes, then each row afresh from the record
    // (elibShotRec, source kind 0) or read and modified from the held parse (source kinds 1, 2).
    void Collect(uint32_t type) {
        ltElibDebug = uint8_t(type);
        // Source kinds 1 and 2 use readModify columns 0 and 1. Any other kind gives -1, which
        // takes every row from the record.
        const int column = rec->sourceKind == 1 || rec->sourceKind == 2 ? rec->sourceKind - 1 : -1;
        ELIB_WORK_DATA* held = column >= 0 ? HeldParseOf(rec->source, rec->sourceLength) : nullptr;
        const HeldIfd h = held != nullptr ? HeldOf(held, type) : HeldIfd{};
        const _ELIB_TAG_TBL* rows = elibGetTagTbl(type);
        for (uint32_t i = 0; i < elibGetTotalTagCount(type); ++i) {
            const _ELIB_TAG_TBL& row = rows[i];
            if (!Selected(row) || (container == Container::Jpeg && TiffOnly(type, row.tag)) ||
                (column == 0 && type == ELIB_IFD_MAKER && !elibJudgeIsReadModifyMakerNoreTagID(row, rec))) {
                continue;
            }
            const Pointer p = PointerOf(type, row.tag, container);
            if (p != Pointer::None) {
                if (Wanted(p)) {
                    lists[type].push_back(PointerEntry(p, row, type));
                }
                continue;
            }
            // Without a held parse h is empty, so every tag counts as missing from the source and
            // only indispensable rows can still be written, from the record.
            const bool source = h.desc != nullptr && h.desc[i].present;
            const Take take = column >= 0 ? elibWtReadModify(row, column, source) : Take::Record;
            if (take == Take::Source) {
                lists[type].push_back(
                    {row.tag, h.desc[i].type, h.desc[i].count, h.pool + h.desc[i].position});
            } else if (take == Take::Record && elibJudgeIsWriteTagID(type, row, rec)) {
                lists[type].push_back(RecordEntry(type, row));
            }
        }
    }

    // The TIFF header and every IFD, from tiff (the position of the TIFF header in the output).
    bool WriteTiffBody(uint64_t tiff) {
        writeMaker = mode <= 1;
        writeGps = ltWriteIniData.gps != 0 && mode <= 3;
        write1st = mode <= 2 && rec->thumbnail != nullptr && rec->thumbnailLength != 0;
        // These three are collected before the 0th and Exif IFDs, because the pointers to the
        // maker note and GPS depend on whether their lists turn out empty. write1st must already
        // be set here, as Wanted reads it for the thumbnail rows of the 1st IFD.
        for (uint32_t type : {ELIB_IFD_MAKER, ELIB_IFD_GPS, ELIB_IFD_1ST}) {
            Collect(type);
        }
        writeMaker = writeMaker && !lists[ELIB_IFD_MAKER].empty();
        writeGps = writeGps && !lists[ELIB_IFD_GPS].empty();
        Collect(ELIB_IFD_0TH);
        Collect(ELIB_IFD_EXIF);

        // elibWriteTiffHeader
        ltRWriteStillData.tiffHeaderPos = tiff;
        o.Bytes(be ? "MM\0\x2A" : "II\x2A\0", 4);
        o.U32(8, be);

        // elibWrite0thIfd
        const WrittenIfd ifd0 = WriteIfd(o, tiff, be, lists[ELIB_IFD_0TH]);
        ltRWriteStillData.ifdPos[ELIB_IFD_0TH] = ifd0.start;
        // Fills in a pointer once its target has been written. If the entry was not selected, Find
        // gives -1 and nothing is patched.
        const auto patch = [&](const WrittenIfd& w, uint32_t type, uint16_t tag, uint64_t target) {
            const int i = w.Find(lists[type], tag);
            if (i >= 0) {
                o.Patch32(w.valuePos[i], uint32_t(target - tiff), be);
            }
        };
        // Answers 0 for an absent entry. That cannot be mistaken for a real position, since the
        // TIFF header always comes before any value.
        const auto at = [&](const WrittenIfd& w, uint32_t type, uint16_t tag) -> uint64_t {
            const int i = w.Find(lists[type], tag);
            return i >= 0 ? w.valuePos[i] : 0;
        };
        ltRWriteStillData.mainStripPos = at(ifd0, ELIB_IFD_0TH, 0x0111);
        ltRWriteStillData.tiffJpegPos = at(ifd0, ELIB_IFD_0TH, 0xC4FA);

        // elibWriteExifIfd
        const WrittenIfd exif = WriteIfd(o, tiff, be, lists[ELIB_IFD_EXIF]);
        ltRWriteStillData.ifdPos[ELIB_IFD_EXIF] = exif.start;
        patch(ifd0, ELIB_IFD_0TH, 0x8769, exif.start);

        // elibWriteMakerNote: the header, then the maker IFD (little-endian, offsets from the header).
        if (writeMaker) {
            o.Even();
            // The maker note has its own offset base: the 12-byte head starts at sig, its IFD
            // follows at sig + 12, and the values are addressed from sig. The note can therefore
            // be moved as a block without changing its inner offsets.
            const uint64_t sig = o.Size();
            elibWriteMakerNoteHead();
            const WrittenIfd maker = WriteIfd(o, sig, false, lists[ELIB_IFD_MAKER]);
            ltRWriteStillData.ifdPos[ELIB_IFD_MAKER] = maker.start;
            const int i = exif.Find(lists[ELIB_IFD_EXIF], 0x927C);
            if (i >= 0) {
                // In the entry the count lies behind the 2-byte tag and the 2-byte type. It
                // becomes the size in bytes of the whole note, from its head to the end of the
                // maker IFD's data area.
                o.Patch32(exif.entryPos[i] + 4, uint32_t(maker.end - sig), be);
                o.Patch32(exif.valuePos[i], uint32_t(sig - tiff), be);
            }
            lpubMediaFilePathTagWriteAddr = at(maker, ELIB_IFD_MAKER, 0x1439);
        }

        // elibWriteTbdIfd: the Interoperability IFD.
        const WrittenIfd interop = elibWriteTbdIfd(tiff);
        ltRWriteStillData.ifdPos[ELIB_IFD_INTEROP] = interop.start;
        patch(exif, ELIB_IFD_EXIF, 0xA005, interop.start);

        // elibWriteGpsIfd
        if (writeGps) {
            const WrittenIfd gps = WriteIfd(o, tiff, be, lists[ELIB_IFD_GPS]);
            ltRWriteStillData.ifdPos[ELIB_IFD_GPS] = gps.start;
            patch(ifd0, ELIB_IFD_0TH, 0x8825, gps.start);
        }

        // elibWrite1stIfd and the thumbnail.
        if (write1st) {
            const WrittenIfd ifd1 = WriteIfd(o, tiff, be, lists[ELIB_IFD_1ST]);
            ltRWriteStillData.ifdPos[ELIB_IFD_1ST] = ifd1.start;
            // The link at the end of the 0th IFD leads to the 1st IFD. It keeps the zero from
            // WriteIfd, meaning no further IFD, when there is no thumbnail to write.
            o.Patch32(ifd0.linkPos, uint32_t(ifd1.start - tiff), be);
            ltRWriteStillData.thumbOffsetPos = at(ifd1, ELIB_IFD_1ST, 0x0201);
            ltRWriteStillData.thumbLengthPos = at(ifd1, ELIB_IFD_1ST, 0x0202);
            ltRWriteStillData.thumbStripPos = at(ifd1, ELIB_IFD_1ST, 0x0111);
            o.Even();
            ltRWriteStillData.thumbDataPos = o.Size();
            o.Bytes(rec->thumbnail, rec->thumbnailLength);
            elibReWriteThumbAdd(tiff);
            elibReWriteThumbLength();
        }
        return true;
    }

    void elibWriteMakerNoteHead() {
        o.Bytes("ORVANTIS", 8);
        o.U32(12, false);
    }

    WrittenIfd elibWriteTbdIfd(uint64_t tiff) {
        char index[4] = {'R', '0', '3', 0};
        // The index text from ltEepromData replaces "R03" on request. The last byte is forced to
        // NUL, so the four bytes always form a terminated text.
        if (rec->eepromInterop) {
            std::memcpy(index, ltEepromData.interopIndex, 4);
            index[3] = 0;
        }
        const std::vector<Entry> entries = {
            {0x0001, 2, 4, reinterpret_cast<const uint8_t*>(Keep(std::vector<uint8_t>(index, index + 4)))},
            {0x0002, 7, 4, reinterpret_cast<const uint8_t*>("0100")},
        };
        return WriteIfd(o, tiff, be, entries);
    }

    void elibReWriteThumbAdd(uint64_t tiff) {
        if (ltRWriteStillData.thumbOffsetPos != 0) {
            o.Patch32(ltRWriteStillData.thumbOffsetPos, uint32_t(ltRWriteStillData.thumbDataPos - tiff), be);
        }
    }

    void elibReWriteThumbLength() {
        if (ltRWriteStillData.thumbLengthPos != 0) {
            o.Patch32(ltRWriteStillData.thumbLengthPos, rec->thumbnailLength, be);
        }
    }

    // elibWriteMpIdxIfd and elibWriteMpInfIfd: an APP2 "MPF" segment with the index IFD, whose
    // link the attribute IFD of the first image patches.
    bool WriteMpSegment() {
        std::vector<Entry> idx, inf;
        for (uint32_t type : {ELIB_IFD_MPIDX, ELIB_IFD_MPINF}) {
            const _ELIB_TAG_TBL* rows = elibGetTagTbl(type);
            for (uint32_t i = 0; i < elibGetTotalTagCount(type); ++i) {
                // These rows come from the record's slots alone; the read-modify flags play no
                // part in this segment.
                if (Selected(rows[i]) && elibJudgeIsWriteTagID(type, rows[i], rec)) {
                    (type == ELIB_IFD_MPIDX ? idx : inf).push_back(RecordEntry(type, rows[i]));
                }
            }
        }
        // The attribute IFD is reached only through the index IFD's link, so without index rows
        // neither is written, and this still counts as success.
        if (idx.empty()) {
            return true;
        }
        const uint64_t app2 = o.Size();
        o.U16(0xFFE2, true);
        o.U16(0, true);
        o.Bytes("MPF\0", 4);
        const uint64_t tiff = o.Size();
        o.Bytes(be ? "MM\0\x2A" : "II\x2A\0", 4);
        o.U32(8, be);
        const WrittenIfd index = WriteIfd(o, tiff, be, idx);
        ltRWriteStillData.ifdPos[ELIB_IFD_MPIDX] = index.start;
        if (!inf.empty()) {
            const WrittenIfd attr = WriteIfd(o, tiff, be, inf);
            ltRWriteStillData.ifdPos[ELIB_IFD_MPINF] = attr.start;
            o.Patch32(index.linkPos, uint32_t(attr.start - tiff), be);
        }
        const uint64_t length = o.Size() - app2 - 2;
        // A JPEG segment length is 16 bits and counts itself but not the marker, hence the 2 taken
        // off. A longer segment cannot be expressed, so the whole write fails.
        if (length > 0xFFFF) {
            return false;
        }
        o.Patch16(app2 + 2, uint16_t(length), true);
        return true;
    }

    // SOI, the Exif APP1 and, in mode 0, the multi-picture APP2.
    bool WriteJpegHead() {
        const uint64_t start = o.Size();
        o.U16(0xFFD8, true); // elibWriteSOI
        // elibWriteApp1Header
        ltRWriteStillData.app1LengthPos = o.Size() + 2;
        o.U16(0xFFE1, true);
        o.U16(0, true);
        o.Bytes("Exif\0\0", 6);
        if (!WriteTiffBody(o.Size())) {
            return false;
        }
        // elibReWriteApp1Length: the length of the APP1 actually written.
        const uint64_t app1 = o.Size() - (start + 4);
        // The length runs from its own field, at start + 4, to the end of the TIFF data. With
        // start 0 the TIFF header is at 12, and data ending at 1000 gives 996. The thumbnail is
        // included, so a large one can push the segment past the limit and fail the write.
        if (app1 > 0xFFFF) {
            return false;
        }
        o.Patch16(ltRWriteStillData.app1LengthPos, uint16_t(app1), ltWriteIniData.byteOrderFlag == 0);
        if (mode == 0 && rec->multiPicture && !WriteMpSegment()) {
            return false;
        }
        return true;
    }
};

void ResetWriteSettings(const ELIB_ALL_EXIF_INFO* rec) {
    // The cut to 3 keeps the mode inside the bit tables. byteOrderFlag is left alone on purpose of
    // the call order: it comes from an earlier elibWriteAllReset, or is 0 if there was none.
    ltWriteIniData.mode = std::min<int>(rec->writeMode, 3);
    ltWriteIniData.sourceKind = rec->sourceKind;
    ltWriteIniData.gps = rec->gpsEnabled;
    ltWriteIniData.bigEndian = rec->byteOrder == 1;
    ltRWriteStillData = {};
    lpubMediaFilePathTagWriteAddr = 0;
}

// Hands the written bytes out when they fit the caller's room.
int Deliver(const Out& o, unsigned char* out, uint64_t* length) {
    // On entry length holds the caller's room, on success the size written. If the bytes do not
    // fit, neither out nor length is changed.
    if (o.Size() > *length) {
        return ELIB_NG;
    }
    std::memcpy(out, o.b.data(), o.Size());
    *length = o.Size();
    ltRWriteStillData.written = o.Size();
    return ELIB_OK;
}

bool Usable(const ELIB_ALL_EXIF_INFO* rec, unsigned char* out, uint64_t* length) {
    return rec != nullptr && out != nullptr && length != nullptr && rec->filled == 1;
}

// One write: the settings reset from the record, the bytes built by write and handed out when
// they fit; any failure (allocation included) answers 255 with nothing written.
template <typename F>
int Guarded(unsigned char* out, uint64_t* length, const ELIB_ALL_EXIF_INFO* rec, F&& write) {
    if (!Usable(rec, out, length)) {
        return ELIB_NG;
    }
    // Everything is built in a local buffer, and exceptions end here, so none crosses the extern
    // "C" functions that call this.
    try {
        ResetWriteSettings(rec);
        Out o;
        return write(o) ? Deliver(o, out, length) : ELIB_NG;
    } catch (...) {
        return ELIB_NG;
    }
}

int ReadStill(const uint8_t* buffer, uint64_t length, void* workArea) {
    const int r = elibRdGetInfoStillLocal(buffer, workArea, length, ELIB_WORK_AREA_SIZE, 1, 0);
    // Three results besides ELIB_OK also count as a successful read, so an image whose read ended
    // with one of them can still fill the record.
    return r == ELIB_OK || r == ELIB_RD_THUMB_BEYOND || r == ELIB_RD_IFD_CUT || r == 3 ? ELIB_OK : ELIB_NG;
}

} // namespace

extern "C" {

// Reads the JPEG embedded in an ORW and keeps the ORW's own bounds beside it. The record goes on
// pointing to buffer, from which elibMakeAllExifInfoStillOrw copies the leading part, so buffer
// must remain valid until then.
int elibGetAllExifInfoStillOrw(const unsigned char* buffer, uint64_t length, ELIB_ALL_EXIF_INFO* rec,
                               void* workArea) {
    if (buffer == nullptr || rec == nullptr || WorkArea(workArea, ELIB_WORK_AREA_SIZE) == nullptr) {
        return ELIB_NG;
    }
    ResetRecord(rec);
    ELIB_RD_ORW_INFO info{};
    if (_elibAnalysOrwHeader(buffer, length, &info) != ELIB_OK) {
        return ELIB_NG;
    }
    const uint64_t offset = uint64_t(info.jpegOffset);
    if (ReadStill(buffer + offset, length - offset, workArea) != ELIB_OK) {
        return ELIB_NG;
    }
    auto* area = static_cast<ELIB_WORK_AREA*>(workArea);
    TakeRead(rec, area);
    rec->fileKind = ELIB_KIND_ORW;
    rec->source = buffer;
    rec->sourceLength = length;
    rec->jpegOffset = offset;
    // A length in the ORW header that reaches past the end is cut to the bytes the buffer really
    // holds.
    rec->jpegLength = std::min<uint64_t>(uint64_t(info.jpegLength), length - offset);
    rec->headerLength = uint32_t(offset + rec->jpegHeaderLength);
    rec->filled = 1;
    return ELIB_OK;
}

int elibGetAllExifInfo(const unsigned char* buffer, uint64_t length, ELIB_ALL_EXIF_INFO* rec, void*,
                       void* workArea) {
    if (rec == nullptr) {
        return ELIB_NG;
    }
    // A filled record is returned untouched, without looking at buffer or workArea. To read
    // another file into it, the caller must first clear filled; fileKind must be set beforehand,
    // as it selects the reader.
    if (rec->filled == 1) {
        return ELIB_OK;
    }
    if (buffer == nullptr || WorkArea(workArea, ELIB_WORK_AREA_SIZE) == nullptr) {
        return ELIB_NG;
    }
    auto* area = static_cast<ELIB_WORK_AREA*>(workArea);
    switch (rec->fileKind) {
    case ELIB_KIND_ORW:
        return elibGetAllExifInfoStillOrw(buffer, length, rec, workArea);
    case ELIB_KIND_EXIF:
        ResetRecord(rec);
        if (ReadStill(buffer, length, workArea) != ELIB_OK || area->stil.fileKind == ELIB_KIND_TIFF) {
            return ELIB_NG;
        }
        TakeRead(rec, area);
        rec->headerLength = rec->jpegHeaderLength;
        break;
    case ELIB_KIND_TIFF: {
        ResetRecord(rec);
        const int tiff = elibRdGetInfoStillLocal(buffer, workArea, length, ELIB_WORK_AREA_SIZE, 1, 0);
        if (tiff == ELIB_NG || area->stil.fileKind != ELIB_KIND_TIFF) {
            return ELIB_NG;
        }
        TakeRead(rec, area);
        const ELIB_WORK_DATA& w = area->work;
        // Only strips that have both an offset and a byte count are counted, with a minimum of
        // one. The strip values are taken now because reading the embedded JPEG reuses the work
        // area.
        rec->stripCount = std::max<uint32_t>(1, std::min(w.stripOffsets.count, w.stripCounts.count));
        if (w.stripCounts.count != 0) {
            const uint8_t* first = w.data + w.stripCounts.position;
            rec->stripSize = w.stripCounts.type == 3 ? Get16(first, rec->byteOrder == 1)
                                                     : Get32(first, rec->byteOrder == 1);
        }
        // Copied into locals before the next ReadStill, which overwrites the area they come from.
        // The second TakeRead then puts the embedded JPEG's values over those of the TIFF.
        const bool embedded = area->work.tiffJpegSeen;
        const uint64_t offset = area->stil.tiffBase + area->stil.tiffJpeg[0];
        const uint64_t size = area->stil.tiffJpeg[1];
        if (embedded) {
            if (size == 0 || !Fits(offset, size, length) ||
                ReadStill(buffer + offset, size, workArea) != ELIB_OK) {
                return ELIB_NG;
            }
            TakeRead(rec, area);
            rec->jpegOffset = offset;
            rec->jpegLength = size;
        }
        // The end of the Exif head counted from the start of the file: an embedded JPEG at 4000
        // with a 1000-byte head gives 5000.
        rec->headerLength = uint32_t(rec->jpegOffset + rec->jpegHeaderLength);
        break;
    }
    default:
        return ELIB_NG;
    }
    rec->source = buffer;
    rec->sourceLength = length;
    rec->filled = 1;
    return ELIB_OK;
}

void elibWriteAllReset(int mode, int byteOrderFlag, int sourceKind, const void* values, int gpsEnabled) {
    // Of these values only byteOrderFlag affects the elibMake functions, since each of them takes
    // mode, source kind and GPS from the record again.
    ltWriteIniData = {std::clamp(mode, 0, 3), byteOrderFlag, sourceKind, gpsEnabled, false};
    ltRWriteStillData = {};
    lpubMediaFilePathTagWriteAddr = 0;
    if (values != nullptr) {
        elibInitialize(values);
    }
}

int elibMakeAllExifInfoStillJpg(unsigned char* out, uint64_t* length, const ELIB_ALL_EXIF_INFO* rec) {
    return Guarded(out, length, rec, [&](Out& o) {
        return Writer(rec, Container::Jpeg, rec->byteOrder == 1, o).WriteJpegHead();
    });
}

int elibMakeAllExifInfoStillTiff(unsigned char* out, uint64_t* length, const ELIB_ALL_EXIF_INFO* rec) {
    return Guarded(out, length, rec, [&](Out& o) {
        const bool be = rec->byteOrder == 1;
        if (!Writer(rec, Container::Tiff, be, o).WriteTiffBody(0)) {
            return false;
        }
        if (rec->jpegLength == 0) {
            return true;
        }
        // The JPEG the TIFF embeds follows the TIFF structure.
        o.Even();
        const uint64_t jpeg = o.Size();
        // Writing the embedded JPEG's head goes through WriteTiffBody again, which sets both
        // positions to 0 because a Jpeg container has neither tag. They are saved here and put
        // back, so that the patch below and later re-write calls reach the outer TIFF.
        const uint64_t tiffJpegPos = ltRWriteStillData.tiffJpegPos;
        const uint64_t mainStripPos = ltRWriteStillData.mainStripPos;
        if (!Writer(rec, Container::Jpeg, be, o).WriteJpegHead()) {
            return false;
        }
        ltRWriteStillData.tiffJpegPos = tiffJpegPos;
        ltRWriteStillData.mainStripPos = mainStripPos;
        if (tiffJpegPos != 0) {
            // The outer TIFF header is at position 0, so the position in the output is already the
            // offset. The size covers only the new head, as no image data has been added;
            // elibReWriteTiffIncludeJpegAddrAndSize can set the final one.
            o.Patch32(tiffJpegPos, uint32_t(jpeg), be);
            o.Patch32(tiffJpegPos + 4, uint32_t(o.Size() - jpeg), be);
        }
        return true;
    });
}

int elibMakeAllExifInfoStillOrw(unsigned char* out, uint64_t* length, const ELIB_ALL_EXIF_INFO* rec) {
    // Checked before Guarded, whose own test does not cover these fields. An offset of at least
    // 148 makes sure that the header fields patched below, the last of them ending at 140, lie
    // within the copied bytes.
    if (rec == nullptr || rec->source == nullptr || rec->jpegOffset < 148 ||
        rec->jpegOffset > rec->sourceLength) {
        return ELIB_NG;
    }
    return Guarded(out, length, rec, [&](Out& o) {
        o.Bytes(rec->source, rec->jpegOffset);
        if (!Writer(rec, Container::Jpeg, rec->byteOrder == 1, o).WriteJpegHead()) {
            return false;
        }
        // The embedded JPEG keeps its image data after the new head: its length and the header's
        // offsets of what follows it (playback block, RAW sensor data) move by the difference.
        const int64_t delta = int64_t(o.Size() - rec->jpegOffset) - int64_t(rec->jpegHeaderLength);
        const int64_t jpegLength = int64_t(rec->jpegLength) + delta;
        if (jpegLength < 0 || jpegLength > 0xFFFFFFFF) {
            return false;
        }
        Put32(o.b.data() + 88, uint32_t(jpegLength), true);
        for (uint64_t field : {92, 136}) {
            const int64_t v = Get32(o.b.data() + field, true);
            // Only offsets behind the start of the JPEG move; a zero or an earlier position stays.
            // With a delta of 200, an offset of 9000 becomes 9200. These header fields are
            // big-endian whatever the byte order of the Exif data.
            if (v > int64_t(rec->jpegOffset)) {
                if (v + delta < 0 || v + delta > 0xFFFFFFFF) {
                    return false;
                }
                Put32(o.b.data() + field, uint32_t(v + delta), true);
            }
        }
        return true;
    });
}

int elibMakeAllExifInfo(unsigned char* out, uint64_t* length, const ELIB_ALL_EXIF_INFO* rec) {
    if (!Usable(rec, out, length)) {
        return ELIB_NG;
    }
    switch (rec->fileKind) {
    case ELIB_KIND_TIFF:
        return elibMakeAllExifInfoStillTiff(out, length, rec);
    case ELIB_KIND_EXIF:
        return elibMakeAllExifInfoStillJpg(out, length, rec);
    case ELIB_KIND_ORW:
        return elibMakeAllExifInfoStillOrw(out, length, rec);
    default:
        return ELIB_NG;
    }
}

// Describes the last write only. After a TIFF with an embedded JPEG, the IFD and thumbnail
// positions are those of the embedded JPEG's head, while the strip and JPEG pointer positions
// belong to the outer TIFF.
void elibGetRWriteInfo(ELIB_RWRITE_STILL_DATA* out) {
    if (out != nullptr) {
        *out = ltRWriteStillData;
    }
}

uint64_t elibGetMediaFilePathTagWriteAddr(void) {
    return lpubMediaFilePathTagWriteAddr;
}

int elibReWriteMainOffsetAddr(unsigned char* out, uint64_t length, const ELIB_ALL_EXIF_INFO* rec,
                              uint32_t first) {
    // Set only by a TIFF write that included the strip offsets, so after a JPEG or ORW write this
    // call is refused. out has to be the start of the bytes that write delivered.
    const uint64_t pos = ltRWriteStillData.mainStripPos;
    if (out == nullptr || rec == nullptr || pos == 0) {
        return ELIB_NG;
    }
    // Must be the same count that PointerEntry used, so the record may not change in between. The
    // strips are taken to lie back to back: first 1000, size 500 and three strips give 1000, 1500
    // and 2000.
    const uint32_t n = std::max<uint32_t>(1, rec->stripCount);
    if (!Fits(pos, 4 * uint64_t(n), length)) {
        return ELIB_NG;
    }
    for (uint32_t i = 0; i < n; ++i) {
        Put32(out + pos + 4 * uint64_t(i), uint32_t(first + uint64_t(i) * rec->stripSize),
              rec->byteOrder == 1);
    }
    return ELIB_OK;
}

int elibReWriteThumbStripOffsetAddr(unsigned char* out, uint64_t length, uint32_t offset) {
    // The value position of tag 0x0111 in the 1st IFD; 0 if the last write had no thumbnail or did
    // not include that tag.
    const uint64_t pos = ltRWriteStillData.thumbStripPos;
    if (out == nullptr || pos == 0 || !Fits(pos, 4, length)) {
        return ELIB_NG;
    }
    Put32(out + pos, offset, ltWriteIniData.bigEndian);
    return ELIB_OK;
}

int elibReWriteTiffIncludeJpegAddrAndSize(unsigned char* out, uint64_t length, uint32_t offset,
                                          uint32_t size) {
    // Replaces the first two of the four LONGs in the entry, the offset and the size, and leaves
    // the other two as written. Both go out in the byte order of the last write.
    const uint64_t pos = ltRWriteStillData.tiffJpegPos;
    if (out == nullptr || pos == 0 || !Fits(pos, 8, length)) {
        return ELIB_NG;
    }
    Put32(out + pos, offset, ltWriteIniData.bigEndian);
    Put32(out + pos + 4, size, ltWriteIniData.bigEndian);
    return ELIB_OK;
}

} // extern "C"
