// TIFF structures inside image buffers as the rating writer and the crop edit them: reading every
// IFD and stored offset with bounds, and moving the offsets for bytes about to be inserted.
#include "ImageClass.h"

#include <algorithm>
#include <set>

namespace {

// Standard TIFF tag numbers. Most name fields that hold file offsets; 279 and 514 hold lengths,
// which are not moved but show how far the data at the matching offset reaches.
constexpr uint16_t kTagStripOffsets = 273;
constexpr uint16_t kTagStripByteCounts = 279;
constexpr uint16_t kTagFreeOffsets = 288;
constexpr uint16_t kTagTileOffsets = 324;
constexpr uint16_t kTagSubIFDs = 330;
// The tables of an old-style JPEG: arrays of offsets.
constexpr uint16_t kTagJpegQTables = 519;
constexpr uint16_t kTagJpegDCTables = 520;
constexpr uint16_t kTagJpegACTables = 521;
constexpr uint16_t kTiffTagJpegOffset = 513;
constexpr uint16_t kTiffTagJpegLength = 514;
constexpr uint16_t kTagExifIfd = 34665;
constexpr uint16_t kTagGpsIfd = 34853;
constexpr uint16_t kTagInteropIfd = 40965;
constexpr uint16_t kTiffTagMakerNote = 37500;
constexpr uint16_t kTagEmbeddedJpeg = 50426;

constexpr uint16_t kTiffTypeShort = 3;
constexpr uint16_t kTiffTypeLong = 4;

// Bytes per value of a TIFF field type. A type not listed counts as one byte per value, which is
// right for bytes, ASCII and undefined data and also gives unknown types a size to check.
uint64_t TiffTypeSize(uint16_t type) {
    switch (type) {
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
    case 11:
        return 4;
    case 5:
    case 10:
    case 12:
        return 8;
    default:
        return 1;
    }
}

// The maker note form whose offsets count from its own start: "ORVANTIS", the little-endian 12
// that names its IFD, then that IFD, always little-endian. A note of any other form may hold
// offsets counted from elsewhere.
constexpr std::string_view kTiffMakerSignature = "ORVANTIS";
// The length is given explicitly because the text contains zero bytes; without it the view would
// end after the first character.
constexpr std::string_view kMakerIfdMark{"\x0C\0\0\0", 4};
// Eight bytes of signature and four of mark put the IFD at byte 12 of the note.
constexpr uint64_t kMakerIfd = 12;

} // namespace

// Reads an unsigned number of 1 to 8 bytes; order 1 is big-endian, any other is little-endian. The
// bytes 12 34 (hex) give 0x1234 with order 1 and 0x3412 with order 0. When the range does not fit,
// value is left untouched.
bool ImageClass::BufGetValue(const std::vector<unsigned char>& bytes, uint64_t position, int width, int order,
                             uint64_t& value) {
    const int count = std::clamp(width, 1, 8);
    if (!ImageClass::Fits(position, static_cast<uint64_t>(count), bytes.size()))
        return false;
    uint64_t result = 0;
    for (int i = 0; i < count; ++i) {
        // The most significant byte is taken first in either order, so little-endian data is
        // walked from its last byte back.
        const uint64_t byte = bytes[position + static_cast<uint64_t>(order == 1 ? i : count - 1 - i)];
        result = (result << 8) | byte;
    }
    value = result;
    return true;
}

// The counterpart of BufGetValue, with the same width limits. Bits of value above the width are
// dropped silently, so a caller has to test for overflow first, as OffSetChangeAll does.
bool ImageClass::BufSetValue(std::vector<unsigned char>& bytes, uint64_t value, uint64_t position, int width,
                             int order) {
    const int count = std::clamp(width, 1, 8);
    if (!ImageClass::Fits(position, static_cast<uint64_t>(count), bytes.size()))
        return false;
    for (int i = 0; i < count; ++i) {
        // For four bytes the shifts run 24, 16, 8, 0 in big-endian order and 0, 8, 16, 24 in
        // little-endian order.
        const int shift = 8 * (order == 1 ? count - 1 - i : i);
        bytes[position + static_cast<uint64_t>(i)] = static_cast<unsigned char>(value >> shift);
    }
    return true;
}

bool ImageClass::Fits(uint64_t position, uint64_t length, uint64_t size) {
    // Written with a subtraction because position + length could wrap: 10 plus 2^64-1 would give 9
    // and seem to fit. The first test keeps the subtraction from going below zero. A zero length
    // fits even at the very end.
    return position <= size && length <= size - position;
}

// Gives 0 when the range lies outside the buffer, which cannot be told from a stored 0; use
// BufGetValue where that matters.
uint64_t ImageClass::ValueAt(const std::vector<unsigned char>& bytes, uint64_t position, int width,
                             int order) {
    uint64_t value = 0;
    BufGetValue(bytes, position, width, order, value);
    return value;
}

bool ImageClass::VecWordCheack(const std::vector<unsigned char>& bytes, uint64_t position,
                               std::string_view word) {
    // The bounds test must come first, since the comparison forms an iterator at position. The
    // cast in the lambda matters for bytes such as 0xFF, which a signed char would hold as -1.
    return ImageClass::Fits(position, word.size(), bytes.size()) &&
           std::equal(word.begin(), word.end(), bytes.begin() + static_cast<std::ptrdiff_t>(position),
                      [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
}

const ImageClass::TiffEntry* ImageClass::TiffIfd::Find(uint16_t tag) const {
    // The first entry wins when a tag is repeated. The pointer leads into entries and becomes
    // invalid when that vector changes.
    for (const TiffEntry& entry : entries)
        if (entry.tag == tag)
            return &entry;
    return nullptr;
}

namespace {

using Bytes = std::vector<unsigned char>;

// Reads the IFD at the offset; false when it or one of its out-of-line values lies outside.
bool ReadIfd(const Bytes& bytes, uint64_t base, int order, uint64_t offset, ImageClass::TiffIfd& ifd) {
    const uint64_t position = base + offset;
    uint64_t count = 0;
    // Offset 0 means no IFD, and a sum smaller than the offset means the addition wrapped. The
    // size covers the count, the 12-byte entries and the 4-byte link, so the reads of the entries
    // below cannot fail.
    if (offset == 0 || position < offset || !ImageClass::BufGetValue(bytes, position, 2, order, count) ||
        !ImageClass::Fits(position + 2, 12 * count + 4, bytes.size()))
        return false;
    ifd.position = position;
    // The link to the next IFD follows the last entry: with two entries at position 8 they fill
    // bytes 10 to 33 and the link is at 34.
    ifd.link = position + 2 + 12 * count;
    ifd.entries.clear();
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t at = position + 2 + 12 * i;
        uint64_t tag = 0, type = 0, number = 0;
        ImageClass::BufGetValue(bytes, at, 2, order, tag);
        ImageClass::BufGetValue(bytes, at + 2, 2, order, type);
        ImageClass::BufGetValue(bytes, at + 4, 4, order, number);
        ImageClass::TiffEntry entry;
        entry.tag = static_cast<uint16_t>(tag);
        entry.type = static_cast<uint16_t>(type);
        entry.count = static_cast<uint32_t>(number);
        entry.entry = at;
        entry.bytes = number * TiffTypeSize(entry.type);
        // TIFF keeps a value of up to four bytes in the entry itself: two SHORTs are inline, three
        // take six bytes and are stored elsewhere, with their offset in the entry.
        entry.inlined = entry.bytes <= 4;
        entry.value = at + 8;
        if (!entry.inlined) {
            uint64_t valueOffset = 0;
            ImageClass::BufGetValue(bytes, at + 8, 4, order, valueOffset);
            // Stored offsets count from the TIFF header, so the base is added to get a buffer
            // position. Every position in TiffEntry is a buffer position.
            entry.value = base + valueOffset;
            if (!ImageClass::Fits(entry.value, entry.bytes, bytes.size()))
                return false;
        }
        ifd.entries.push_back(entry);
    }
    return true;
}

// The offset held by a pointer entry (a LONG, or a SHORT, with one value).
bool PointerValue(const Bytes& bytes, const ImageClass::TiffEntry& entry, int order, uint64_t& value) {
    // One SHORT or LONG is at most four bytes, so entry.value lies inside the entry. Reading with
    // the type's own width matters in big-endian files, where a SHORT sits in the first two bytes.
    if (entry.count != 1 || (entry.type != kTiffTypeLong && entry.type != kTiffTypeShort))
        return false;
    return ImageClass::BufGetValue(bytes, entry.value, static_cast<int>(TiffTypeSize(entry.type)), order,
                                   value);
}

} // namespace

// Collects what OffSetChangeAll needs: the fields that hold offsets, the spans that must stay in
// one piece, and the pairs that must move together. False means the structure cannot be read;
// unrelocatable means it can be read but its offsets must not be moved.
bool ImageClass::ReadTiffLayout(const Bytes& bytes, uint64_t base, TiffLayout& layout) {
    layout = TiffLayout{};
    layout.base = base;
    if (VecWordCheack(bytes, base, std::string_view("II\x2A\0", 4)))
        layout.bigEndian = false;
    else if (VecWordCheack(bytes, base, std::string_view("MM\0\x2A", 4)))
        layout.bigEndian = true;
    else
        return false;
    const int order = layout.Order();
    uint64_t offset = 0;
    // The header's offset to IFD0 is not recorded for moving, so insertions have to lie after the
    // start of IFD0.
    if (!BufGetValue(bytes, base + 4, 4, order, offset) || !ReadIfd(bytes, base, order, offset, layout.ifd0))
        return false;

    std::set<uint64_t> seen = {layout.ifd0.position};
    // A sub-IFD named by a pointer entry; a second visit of any IFD is a loop.
    auto readSub = [&](const TiffIfd& parent, uint16_t tag, TiffIfd& sub) {
        // A missing pointer is no error: the sub-IFD stays empty and the call succeeds.
        const TiffEntry* entry = parent.Find(tag);
        if (entry == nullptr)
            return true;
        uint64_t target = 0;
        if (!PointerValue(bytes, *entry, order, target) || !ReadIfd(bytes, base, order, target, sub) ||
            !seen.insert(sub.position).second)
            return false;
        // The pointer's own width is kept, since one stored as a SHORT has just two bytes to write
        // back.
        layout.offsets.push_back({entry->value, static_cast<int>(TiffTypeSize(entry->type))});
        return true;
    };
    // The Exif IFD has to be read before the interoperability IFD, whose pointer is looked up in
    // it. Without an Exif IFD that search finds nothing and succeeds.
    if (!readSub(layout.ifd0, kTagExifIfd, layout.exif) || !readSub(layout.ifd0, kTagGpsIfd, layout.gps) ||
        !readSub(layout.exif, kTagInteropIfd, layout.interop))
        return false;
    uint64_t next = 0;
    BufGetValue(bytes, layout.ifd0.link, 4, order, next);
    if (next != 0) {
        if (!ReadIfd(bytes, base, order, next, layout.ifd1) || !seen.insert(layout.ifd1.position).second)
            return false;
        // The link field of IFD0 is itself an offset to be moved when IFD1 shifts.
        layout.offsets.push_back({layout.ifd0.link, 4});
        uint64_t further = 0;
        BufGetValue(bytes, layout.ifd1.link, 4, order, further);
        if (further != 0)
            layout.unrelocatable = "an IFD chain beyond the 1st IFD";
    }

    for (const TiffIfd* ifd : {&layout.ifd0, &layout.exif, &layout.gps, &layout.interop, &layout.ifd1}) {
        if (!ifd->Present())
            continue;
        // IFD0 gets no span, so an insertion may split its table, for instance to make room for a
        // further entry. The other tables must stay whole, with their four link bytes.
        if (ifd != &layout.ifd0)
            layout.spans.emplace_back(ifd->position, ifd->link + 4);
        for (const TiffEntry& entry : ifd->entries) {
            if (!entry.inlined) {
                // For a value outside its entry, the offset field is the entry's last four bytes
                // whatever the type. Its data becomes a span, so that nothing is inserted into the
                // middle of it.
                layout.offsets.push_back({entry.entry + 8, 4});
                layout.spans.emplace_back(entry.value, entry.value + entry.bytes);
            }
        }
    }

    for (const TiffIfd* ifd : {&layout.ifd0, &layout.ifd1}) {
        if (!ifd->Present())
            continue;
        // These tags name further data that is not followed here, so moving offsets would leave it
        // behind. When several reasons apply, the last one found is kept.
        for (uint16_t tag : {kTagTileOffsets, kTagSubIFDs, kTagFreeOffsets})
            if (ifd->Find(tag) != nullptr)
                layout.unrelocatable = "tiles, sub-IFDs or free lists";
        for (uint16_t tag : {kTagJpegQTables, kTagJpegDCTables, kTagJpegACTables})
            if (ifd->Find(tag) != nullptr)
                layout.unrelocatable = "old-style JPEG tables";

        if (const TiffEntry* jpeg = ifd->Find(kTiffTagJpegOffset)) {
            uint64_t at = 0;
            if (!PointerValue(bytes, *jpeg, order, at)) {
                layout.unrelocatable = "a JPEG offset of another form";
            } else {
                layout.offsets.push_back({jpeg->value, static_cast<int>(TiffTypeSize(jpeg->type))});
                uint64_t length = 0;
                const TiffEntry* lengthEntry = ifd->Find(kTiffTagJpegLength);
                // The offset is moved even without a usable length; the length just adds the span
                // that keeps the JPEG data in one piece.
                if (lengthEntry != nullptr && PointerValue(bytes, *lengthEntry, order, length))
                    layout.spans.emplace_back(base + at, base + at + length);
            }
        }

        if (const TiffEntry* strips = ifd->Find(kTagStripOffsets)) {
            if (strips->type != kTiffTypeShort && strips->type != kTiffTypeLong) {
                layout.unrelocatable = "strip offsets of another type";
            } else {
                const int width = static_cast<int>(TiffTypeSize(strips->type));
                const TiffEntry* counts = ifd->Find(kTagStripByteCounts);
                // Counts are used when there is one for each strip in a readable type. Otherwise
                // the strip offsets are still moved, but no spans protect the strips.
                const bool pairedCounts = counts != nullptr && counts->count == strips->count &&
                                          (counts->type == kTiffTypeShort || counts->type == kTiffTypeLong);
                for (uint64_t k = 0; k < strips->count; ++k) {
                    // Each element is an offset field of its own: two SHORT offsets at position
                    // 200 are recorded at 200 and 202, each two bytes wide.
                    const uint64_t at = strips->value + k * static_cast<uint64_t>(width);
                    layout.offsets.push_back({at, width});
                    uint64_t start = 0, length = 0;
                    BufGetValue(bytes, at, width, order, start);
                    if (pairedCounts &&
                        BufGetValue(bytes, counts->value + k * TiffTypeSize(counts->type),
                                    static_cast<int>(TiffTypeSize(counts->type)), order, length))
                        layout.spans.emplace_back(base + start, base + start + length);
                }
            }
        }

        // The JPEG embedded in a developed TIFF: its offset is the first of four values.
        if (const TiffEntry* embedded = ifd->Find(kTagEmbeddedJpeg)) {
            uint64_t at = 0, length = 0;
            // Eight bytes are needed for the offset and the length that follows it. The value is
            // treated as an offset when a JPEG start followed by an APP1 marker stands where it
            // points; otherwise the tag adds nothing here.
            if (!embedded->inlined && embedded->bytes >= 8 &&
                BufGetValue(bytes, embedded->value, 4, order, at) &&
                VecWordCheack(bytes, base + at, "\xFF\xD8\xFF\xE1")) {
                layout.offsets.push_back({embedded->value, 4});
                BufGetValue(bytes, embedded->value + 4, 4, order, length);
                layout.spans.emplace_back(base + at, base + at + length);
            }
        }
    }

    // The note's position and bytes are already recorded with the other Exif values; this part
    // deals with the offsets inside it. They are read with order 0, whatever the byte order of the
    // enclosing TIFF.
    if (const TiffEntry* maker = layout.exif.Present() ? layout.exif.Find(kTiffTagMakerNote) : nullptr) {
        if (!maker->inlined) {
            const uint64_t start = maker->value;
            const uint64_t end = start + maker->bytes;
            uint64_t count = 0;
            if (VecWordCheack(bytes, start, kTiffMakerSignature) &&
                VecWordCheack(bytes, start + kTiffMakerSignature.size(), kMakerIfdMark) &&
                BufGetValue(bytes, start + kMakerIfd, 2, 0, count) &&
                start + kMakerIfd + 2 + 12 * count <= end) {
                // Its offsets count from its own start: whatever they name must move with it.
                for (uint64_t i = 0; i < count; ++i) {
                    const uint64_t at = start + kMakerIfd + 2 + 12 * i;
                    uint64_t type = 0, number = 0, valueOffset = 0;
                    BufGetValue(bytes, at + 2, 2, 0, type);
                    BufGetValue(bytes, at + 4, 4, 0, number);
                    const uint64_t size = number * TiffTypeSize(static_cast<uint16_t>(type));
                    if (size <= 4)
                        continue;
                    BufGetValue(bytes, at + 8, 4, 0, valueOffset);
                    // The value may lie outside the note but has to lie inside the buffer.
                    if (!ImageClass::Fits(start + valueOffset, size, bytes.size()))
                        return false;
                    layout.sameShift.emplace_back(start, start + valueOffset);
                    // Shifts do not decrease with position, so equal shifts at the note's start
                    // and at a value's first and last bytes mean that no insertion separates them.
                    // Size is above 4 here, so the subtraction cannot wrap.
                    layout.sameShift.emplace_back(start, start + valueOffset + size - 1);
                }
            } else {
                // It is unknown what the offsets in such a note count from, so OffSetChangeAll
                // refuses any insertion that would move it.
                layout.opaqueMakerNote = {start, end};
            }
        }
    }
    return true;
}

// Rewrites the stored offsets but inserts no bytes itself; insertion positions are those of the
// buffer as it is now. All checks come before the first write, so a false result leaves the bytes
// unchanged.
bool ImageClass::OffSetChangeAll(Bytes& bytes, const TiffLayout& layout,
                                 const std::vector<Insertion>& insertions) {
    if (layout.unrelocatable != nullptr)
        return false;
    auto shift = [&](uint64_t position) {
        uint64_t delta = 0;
        // Adds up the insertions at or before the position. With 12 bytes at 100 and 8 at 300,
        // position 99 moves by 0, 100 by 12 and 300 by 20.
        for (const Insertion& insertion : insertions)
            if (position >= insertion.position)
                delta += insertion.delta;
        return delta;
    };
    // A span may move as a whole but not be split. For 200 to 300, an insertion at 250 is refused,
    // while one at 200 or at 300 is accepted, since the end is exclusive. Empty spans are skipped,
    // which also keeps end - 1 valid.
    for (const auto& [start, end] : layout.spans)
        if (end > start && shift(start) != shift(end - 1))
            return false;
    for (const auto& [first, second] : layout.sameShift)
        if (shift(first) != shift(second))
            return false;
    const auto& [makerStart, makerEnd] = layout.opaqueMakerNote;
    if (makerEnd > makerStart && (shift(makerStart) != 0 || shift(makerEnd - 1) != 0))
        return false;

    // Every new value is worked out from the old bytes before the first one is written.
    std::vector<std::pair<StoredOffset, uint64_t>> changes;
    std::set<uint64_t> positions;
    for (const StoredOffset& stored : layout.offsets) {
        // A field recorded twice means that two structures share it, and the change is refused.
        if (!positions.insert(stored.position).second)
            return false;
        uint64_t value = 0;
        if (!BufGetValue(bytes, stored.position, stored.width, layout.Order(), value))
            return false;
        // The base is added to find the target in the buffer, but the new value still counts from
        // the base: with base 12, a stored 400 is looked up as 412 and grows by that position's
        // shift.
        const uint64_t moved = value + shift(layout.base + value);
        // The new value must fit the field's width: a SHORT of 65530 moved by 12 gives 65542,
        // which has bits above the 16th and is refused.
        if (moved >> (8 * stored.width) != 0)
            return false;
        changes.emplace_back(stored, moved);
    }
    // The result of BufSetValue needs no check, because each of these ranges was read successfully
    // above and the buffer has not changed size.
    for (const auto& [stored, moved] : changes)
        BufSetValue(bytes, moved, stored.position, stored.width, layout.Order());
    return true;
}
