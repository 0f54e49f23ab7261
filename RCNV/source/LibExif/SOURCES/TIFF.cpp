/*
 * Reads, builds and rewrites TIFF headers and tag directories on a byte stream. TIFF_Storage
 * converts between file and host byte order, so TIFF_Subfile keeps its entries and inline values
 * in host order, while the rows of TIFF_Entry tables describe expected tags, types, counts and
 * defaults. A new directory goes through add(), then write() to fix its place and reserve room for
 * long values, then atPut() for the values, then write() again to store inline values and offsets.
 * The single stream position is shared, so the value readers and writers move it before they
 * transfer data. Methods return a short code, and anything other than kOK stops the operation.
 */
#include "TIFF.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace LibExif;

static_assert(std::endian::native == std::endian::little, "the library assumes a little-endian host");

// Bytes per value, indexed by TIFF field type code. The 13 slots cover codes 0 to 12, so a type
// must be checked against Double before it is used as an index.
const unsigned short theTypeBytes[13] = {4, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

namespace {

// Held in 64 bits so that sums and products compared with it are not cut to 32 bits first.
constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;

// Excludes ShortOrLong and unknown codes from a file; the types that pass have a known value size.
bool validType(unsigned type) {
    return type >= TIFFType::Byte && type <= TIFFType::Double;
}

// Computed in 64 bits so that a hostile count cannot wrap the size.
std::uint64_t valueSize(unsigned type, unsigned count) {
    // Three shorts give 6 bytes; 4294967295 doubles give 34359738360, which 32 bits could not
    // hold. A type above Double yields 0, so callers that must tell it from an empty value check
    // validType() first.
    return type <= TIFFType::Double ? std::uint64_t(theTypeBytes[type]) * count : 0;
}

// The operands are promoted to int, so the cast is what drops the surplus high byte: 0x1234
// becomes 0x123412 and then 0x3412.
unsigned short swap16(unsigned short v) {
    return static_cast<unsigned short>((v >> 8) | (v << 8));
}

// Reverses the four bytes, so 0x11223344 becomes 0x44332211. Applying it twice restores the value,
// which is why reading and writing share it.
unsigned swap32(unsigned v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

} // namespace

// Meaningful for values longer than 4 bytes; shorter ones lie in these same four bytes themselves.
// The copy avoids reading a byte array through an unsigned pointer.
unsigned TIFF_DirectoryEntry::offset() const {
    unsigned v;
    std::memcpy(&v, value, 4);
    return v;
}

void TIFF_DirectoryEntry::setOffset(unsigned offset) {
    std::memcpy(value, &offset, 4);
}

// ---------------------------------------------------------------------------------------------
// TIFF_Storage

TIFF_Storage::TIFF_Storage(IO_Stream& stream) : myStream(stream), myMachineByteOrder(machineByteOrder()) {}

// A constant is enough because the static_assert above rejects other hosts at compile time.
unsigned short TIFF_Storage::machineByteOrder() {
    return kTIFFLittleEndian;
}

// Checks the header and the extent of the first directory without loading its entries. A nonzero
// myFileByteOrder marks the storage as open, so a second open() or createAs() is refused.
short TIFF_Storage::open() {
    if (myFileByteOrder != 0) {
        return kWrongState;
    }
    short rc = kOK;
    // Clears the open mark again, so that a rejected stream does not leave the reading and writing
    // methods enabled.
    auto refuse = [this](short code) {
        myFileByteOrder = 0;
        return code;
    };
    std::uint64_t size = myStream.size();
    if (size < 8) {
        return kNotTIFF;
    }
    // The mark can be read before the byte order is known because "II" and "MM" each repeat one
    // byte and look the same either way round.
    unsigned short mark = 0;
    if ((rc = myStream.movePosition(0)) || (rc = myStream.readByte(2, &mark))) {
        return rc;
    }
    if (mark != kTIFFLittleEndian && mark != kTIFFBigEndian) {
        return kNotTIFF;
    }
    // Has to be set before the next reads: readShort() and readLong() refuse to run while it is 0,
    // and the magic number already needs the file's order.
    myFileByteOrder = mark;
    unsigned short magic = 0;
    unsigned first = 0;
    if ((rc = readShort(1, &magic)) || (rc = readLong(1, &first))) {
        return refuse(rc);
    }
    if (magic != kTIFFMagic) {
        return refuse(kNotTIFF);
    }
    myFirstIFDOffset = first;
    // The directory cannot overlap the 8-byte header, and its 2-byte entry count must lie inside
    // the stream.
    if (first < 8 || size < std::uint64_t(first) + 2) {
        return refuse(kNotTIFF);
    }
    unsigned short count = 0;
    if ((rc = myStream.movePosition(first)) || (rc = readShort(1, &count))) {
        return refuse(rc);
    }
    // The 6 bytes are the entry count and the link to the next directory. A first directory at 8
    // with 3 entries needs 8 + 6 + 36 = 50 bytes.
    if (size < std::uint64_t(first) + 6 + 12 * std::uint64_t(count)) {
        return refuse(kNotTIFF);
    }
    return kOK;
}

// Writes the 8-byte header of a new file; order 0 selects the host's order. The directory offset
// in it can be replaced later through setFirstIFDOffset().
short TIFF_Storage::createAs(unsigned short order) {
    if (myFileByteOrder != 0) {
        return kWrongState;
    }
    if (order == 0) {
        order = myMachineByteOrder;
    }
    if (order != kTIFFLittleEndian && order != kTIFFBigEndian) {
        return kInvalidRequest;
    }
    // Set before the header is written because writeShort() and writeLong() depend on it; a failed
    // write clears it again, so the call can be repeated.
    myFileByteOrder = order;
    unsigned short magic = kTIFFMagic;
    short rc = kOK;
    if ((rc = myStream.movePosition(0)) || (rc = myStream.writeByte(2, &order)) ||
        (rc = writeShort(1, &magic)) || (rc = writeLong(1, &myFirstIFDOffset))) {
        myFileByteOrder = 0;
        return rc;
    }
    return kOK;
}

short TIFF_Storage::readShort(unsigned count, unsigned short* values) {
    if (myFileByteOrder == 0) {
        return kWrongState;
    }
    // Keeps count * 2 within 32 bits: the largest count accepted is 2147483647, which asks for
    // 4294967294 bytes.
    if (count > kMax32 / 2) {
        return kInvalidRequest;
    }
    if (short rc = myStream.readByte(count * 2, values)) {
        return rc;
    }
    // Swaps in place, after the whole block has arrived, so the caller's buffer holds host-order
    // values on success.
    if (swapping()) {
        for (unsigned i = 0; i < count; ++i) {
            values[i] = swap16(values[i]);
        }
    }
    return kOK;
}

short TIFF_Storage::readLong(unsigned count, unsigned* values) {
    if (myFileByteOrder == 0) {
        return kWrongState;
    }
    if (count > kMax32 / 4) {
        return kInvalidRequest;
    }
    if (short rc = myStream.readByte(count * 4, values)) {
        return rc;
    }
    if (swapping()) {
        for (unsigned i = 0; i < count; ++i) {
            values[i] = swap32(values[i]);
        }
    }
    return kOK;
}

// A rational is two 32-bit halves, swapped one by one. The limit of kMax32 / 8 keeps 2 * count
// from wrapping before readLong() makes its own check.
short TIFF_Storage::readRational(unsigned count, TIFF_Rational* rationals) {
    if (count > kMax32 / 8) {
        return kInvalidRequest;
    }
    return readLong(2 * count, reinterpret_cast<unsigned*>(rationals));
}

// Transfers bytes as they are, with no swapping.
short TIFF_Storage::readByte(unsigned count, void* bytes) {
    if (myFileByteOrder == 0) {
        return kWrongState;
    }
    return myStream.readByte(count, bytes);
}

short TIFF_Storage::writeShort(unsigned count, const unsigned short* values) {
    if (myFileByteOrder == 0) {
        return kWrongState;
    }
    if (count > kMax32 / 2) {
        return kInvalidRequest;
    }
    if (!swapping()) {
        return myStream.writeByte(count * 2, values);
    }
    // The source is const, so swapped values go through a small buffer. 300 shorts are written as
    // blocks of 128, 128 and 44; if a block fails, the earlier ones are already in the stream.
    unsigned short scratch[128];
    while (count != 0) {
        unsigned n = std::min(count, 128u);
        for (unsigned i = 0; i < n; ++i) {
            scratch[i] = swap16(values[i]);
        }
        if (short rc = myStream.writeByte(n * 2, scratch)) {
            return rc;
        }
        values += n;
        count -= n;
    }
    return kOK;
}

short TIFF_Storage::writeLong(unsigned count, const unsigned* values) {
    if (myFileByteOrder == 0) {
        return kWrongState;
    }
    if (count > kMax32 / 4) {
        return kInvalidRequest;
    }
    if (!swapping()) {
        return myStream.writeByte(count * 4, values);
    }
    // Holds 256 bytes, like the buffer of writeShort(), with half as many values per block.
    unsigned scratch[64];
    while (count != 0) {
        unsigned n = std::min(count, 64u);
        for (unsigned i = 0; i < n; ++i) {
            scratch[i] = swap32(values[i]);
        }
        if (short rc = myStream.writeByte(n * 4, scratch)) {
            return rc;
        }
        values += n;
        count -= n;
    }
    return kOK;
}

short TIFF_Storage::writeRational(unsigned count, const TIFF_Rational* rationals) {
    if (count > kMax32 / 8) {
        return kInvalidRequest;
    }
    return writeLong(2 * count, reinterpret_cast<const unsigned*>(rationals));
}

short TIFF_Storage::writeByte(unsigned count, const void* bytes) {
    if (myFileByteOrder == 0) {
        return kWrongState;
    }
    return myStream.writeByte(count, bytes);
}

// Appends zeroed room at the end of the stream and returns its even start, as TIFF requires of
// value and directory offsets. With the end at 101 and size 10, 11 zeros are written and offset
// becomes 102. Space is not reused, and offset is left untouched on failure.
short TIFF_Storage::allocate(unsigned size, unsigned& offset) {
    if (myFileByteOrder == 0) {
        return kWrongState;
    }
    if (short rc = myStream.tail()) {
        return rc;
    }
    unsigned p = myStream.position();
    unsigned pad = p & 1;
    std::uint64_t total = std::uint64_t(size) + pad;
    // Offsets are 32 bits wide in the file, so the stream may not grow past what they can address.
    if (p + total > kMax32) {
        return kCapacityExhausted;
    }
    if (total != 0) {
        unsigned char small[256] = {};
        std::unique_ptr<unsigned char[]> large;
        unsigned char* zeros = small;
        unsigned chunk = sizeof small;
        // Small requests are zeroed from the stack; larger ones reuse one 16384-byte heap block,
        // so memory use does not grow with the size asked for.
        if (total > sizeof small) {
            chunk = 16384;
            large = std::make_unique<unsigned char[]>(chunk);
            zeros = large.get();
        }
        while (total != 0) {
            unsigned n = static_cast<unsigned>(std::min<std::uint64_t>(total, chunk));
            if (short rc = myStream.writeByte(n, zeros)) {
                return rc;
            }
            total -= n;
        }
    }
    offset = p + pad;
    return kOK;
}

// Patches bytes 4 to 7 of the header. It leaves the stream position after the header, so code that
// follows must move before it transfers more data.
short TIFF_Storage::setFirstIFDOffset(unsigned offset) {
    if (myFileByteOrder == 0) {
        return kWrongState;
    }
    myFirstIFDOffset = offset;
    if (short rc = myStream.movePosition(4)) {
        return rc;
    }
    return writeLong(1, &myFirstIFDOffset);
}

// ---------------------------------------------------------------------------------------------
// TIFF_Subfile

TIFF_Subfile::TIFF_Subfile(TIFF_Storage& storage) : myStorage(storage) {}

// Frees the entries but writes nothing: changes held in memory are lost unless write() ran. The
// storage is held by reference and must outlive this object.
TIFF_Subfile::~TIFF_Subfile() {
    delete[] myEntries;
}

// Returns to the empty, unplaced state in which read() and add() are accepted. Entry pointers
// handed out earlier become invalid.
void TIFF_Subfile::reset() {
    delete[] myEntries;
    myEntries = nullptr;
    myDirectoryOffset = 0;
    myCount = 0;
    myCapacity = 0;
    myNextIFDOffset = 0;
    myPlaced = false;
}

// Loads a directory into an empty, unplaced subfile. Values of up to 4 bytes are taken in at once;
// for longer ones the offset alone is kept and readValue() fetches the data later.
short TIFF_Subfile::read(unsigned offset) {
    if (myCount != 0 || myPlaced) {
        return kWrongState;
    }
    if (myStorage.fileByteOrder() == 0) {
        return kWrongState;
    }
    const std::uint64_t streamSize = myStorage.size();
    // The header occupies bytes 0-7; no directory can start there, nor run past the end.
    if (offset < 8 || std::uint64_t(offset) + 2 > streamSize) {
        return kNotTIFF;
    }
    // A failed read leaves no partial directory behind, so the same object can be used for another
    // attempt.
    auto fail = [this](short code) {
        reset();
        return code;
    };
    myDirectoryOffset = offset;
    unsigned short count = 0;
    short rc = kOK;
    if ((rc = myStorage.movePosition(offset)) || (rc = myStorage.readShort(1, &count))) {
        return fail(rc);
    }
    if (count > kTIFFMaxEntries) {
        return fail(kNotTIFF);
    }
    // Checks the full extent before memory is reserved: 2 bytes of count, 12 per entry and 4 for
    // the link, so a directory at 8 with 3 entries needs 50 bytes.
    if (std::uint64_t(offset) + 2 + 12 * std::uint64_t(count) + 4 > streamSize) {
        return fail(kNotTIFF);
    }
    myEntries = new TIFF_DirectoryEntry[count == 0 ? 1 : count];
    myCapacity = count;
    unsigned short kept = 0;
    for (unsigned i = 0; i < count; ++i) {
        TIFF_DirectoryEntry e{};
        unsigned short tagType[2];
        if ((rc = myStorage.readShort(2, tagType)) || (rc = myStorage.readLong(1, &e.count))) {
            return fail(rc);
        }
        e.tag = tagType[0];
        e.type = tagType[1];
        if (!validType(e.type)) {
            // The last 4 bytes of a dropped entry must still be consumed, or the following 12-byte
            // entries would be read out of step.
            if ((rc = myStorage.readByte(4, e.value))) {
                return fail(rc);
            }
            continue;
        }
        std::uint64_t size = valueSize(e.type, e.count);
        if (size <= 4) {
            // Inline values are swapped by their own width. A big-endian short 5 is stored as 00
            // 05 00 00; swapping halves gives 05 00 00 00, which a 2-byte copy reads as 5, while
            // swapping it as one long would give 00 00 05 00 and read as 0.
            if (e.type == TIFFType::Short || e.type == TIFFType::SShort) {
                unsigned short halves[2];
                rc = myStorage.readShort(2, halves);
                std::memcpy(e.value, halves, 4);
            } else if (e.type == TIFFType::Long || e.type == TIFFType::SLong) {
                unsigned v;
                rc = myStorage.readLong(1, &v);
                std::memcpy(e.value, &v, 4);
            } else {
                rc = myStorage.readByte(4, e.value);
            }
            if (rc) {
                return fail(rc);
            }
        } else {
            unsigned valueOffset = 0;
            if ((rc = myStorage.readLong(1, &valueOffset))) {
                return fail(rc);
            }
            // A value that cannot lie inside the stream is unusable: the entry is dropped, so that no
            // caller sizes a buffer by a count the data cannot back.
            if (std::uint64_t(valueOffset) + size > streamSize) {
                continue;
            }
            e.setOffset(valueOffset);
        }
        myEntries[kept++] = e;
    }
    if ((rc = myStorage.readLong(1, &myNextIFDOffset))) {
        return fail(rc);
    }
    // Sorting comes before myPlaced is set because find() relies on tag order in a placed
    // directory. The sort is stable, so of two entries with the same tag the one first in the file
    // stays first and is the one find() returns.
    myCount = kept;
    std::stable_sort(
        myEntries, myEntries + myCount,
        [](const TIFF_DirectoryEntry& a, const TIFF_DirectoryEntry& b) { return a.tag < b.tag; });
    myPlaced = true;
    return kOK;
}

// Scans from the start; an unplaced directory is still in order of addition and has to be searched
// to its end. The pointer refers into myEntries, so growth in add(), the sort in write() or a
// reset() can make it stale or point at another tag.
TIFF_DirectoryEntry* TIFF_Subfile::find(unsigned short tag) const {
    for (unsigned i = 0; i < myCount; ++i) {
        if (myEntries[i].tag == tag) {
            return &myEntries[i];
        }
        // A placed directory is sorted, so the search can stop early.
        if (myPlaced && myEntries[i].tag > tag) {
            return nullptr;
        }
    }
    return nullptr;
}

const TIFF_DirectoryEntry* TIFF_Subfile::search(unsigned short tag) const {
    return find(tag);
}

const TIFF_DirectoryEntry* TIFF_Subfile::indexAt(unsigned i) const {
    return i < myCount ? &myEntries[i] : nullptr;
}

// The result 0 means the tag is absent, as it is not a valid field type.
unsigned short TIFF_Subfile::typeAt(unsigned short tag) const {
    const TIFF_DirectoryEntry* e = find(tag);
    return e ? e->type : 0;
}

unsigned TIFF_Subfile::countAt(unsigned short tag) const {
    const TIFF_DirectoryEntry* e = find(tag);
    return e ? e->count : 0;
}

// Size as stored, in bytes. Callers of intValueAt() need 4 bytes per value instead, since shorts
// are widened there.
unsigned TIFF_Subfile::sizeAt(unsigned short tag) const {
    const TIFF_DirectoryEntry* e = find(tag);
    if (!e || !validType(e->type)) {
        return 0;
    }
    std::uint64_t size = valueSize(e->type, e->count);
    // Entries are only admitted with sizes that fit; this guards the invariant.
    return size > kMax32 ? 0 : static_cast<unsigned>(size);
}

// The destination must have room for the entry's full size; no capacity is passed in. An empty
// value succeeds without touching it, so null is accepted then.
short TIFF_Subfile::readValue(const TIFF_DirectoryEntry& e, void* destination) const {
    if (!validType(e.type)) {
        return kWrongType;
    }
    std::uint64_t size = valueSize(e.type, e.count);
    if (size > kMax32 || (size != 0 && destination == nullptr)) {
        return kInvalidRequest;
    }
    if (size == 0) {
        return kOK;
    }
    // Inline bytes are already in host order, so a plain copy of the used part is right for the
    // types stored here.
    if (size <= 4) {
        std::memcpy(destination, e.value, size);
        return kOK;
    }
    if (short rc = myStorage.movePosition(e.offset())) {
        return rc;
    }
    switch (e.type) {
    case TIFFType::Short:
    case TIFFType::SShort:
        return myStorage.readShort(e.count, static_cast<unsigned short*>(destination));
    case TIFFType::Long:
    case TIFFType::SLong:
        return myStorage.readLong(e.count, static_cast<unsigned*>(destination));
    case TIFFType::Rational:
    case TIFFType::SRational:
        return myStorage.readRational(e.count, static_cast<TIFF_Rational*>(destination));
    default:
        return myStorage.readByte(static_cast<unsigned>(size), destination);
    }
}

short TIFF_Subfile::valueAt(unsigned short tag, void* destination) const {
    const TIFF_DirectoryEntry* e = find(tag);
    if (!e) {
        return kTagAbsent;
    }
    return readValue(*e, destination);
}

// Delivers Short or Long values as 32-bit numbers. The destination needs 4 * count bytes even for
// shorts, because they are first read packed and then spread out in the same buffer.
short TIFF_Subfile::intValueAt(unsigned short tag, void* destination) const {
    const TIFF_DirectoryEntry* e = find(tag);
    if (!e) {
        return kTagAbsent;
    }
    if (e->type == TIFFType::Long) {
        return readValue(*e, destination);
    }
    if (e->type != TIFFType::Short) {
        return kWrongType;
    }
    if (short rc = readValue(*e, destination)) {
        return rc;
    }
    // Widen in place from the last value down, so no value is overwritten before it is read.
    auto bytes = static_cast<unsigned char*>(destination);
    // With three shorts in bytes 0 to 5, value 2 moves from 4-5 to 8-11, value 1 from 2-3 to 4-7
    // and value 0 from 0-1 to 0-3. Testing before the decrement also ends the unsigned loop
    // correctly at 0.
    for (unsigned i = e->count; i-- > 0;) {
        unsigned short v16;
        std::memcpy(&v16, bytes + 2 * std::size_t(i), 2);
        unsigned v32 = v16;
        std::memcpy(bytes + 4 * std::size_t(i), &v32, 4);
    }
    return kOK;
}

// Describes a new entry without a value. It is refused once the directory is placed, because
// write() then reuses the same bytes in the stream and more entries would run into what follows.
short TIFF_Subfile::add(unsigned short tag, unsigned short type, unsigned count) {
    if (myPlaced) {
        return kWrongState;
    }
    if (find(tag)) {
        return kTagPresent;
    }
    if (!validType(type)) {
        return kWrongType;
    }
    if (count == 0 || valueSize(type, count) > kMax32) {
        return kWrongCount;
    }
    // Room grows by 64 entries at a time, and a step that would pass kTIFFMaxEntries is refused as
    // a whole. The old array is released after the copy, so pointers into it end here.
    if (myCount == myCapacity) {
        unsigned capacity = myCapacity + 64u;
        if (capacity > kTIFFMaxEntries) {
            return kCapacityExhausted;
        }
        auto* grown = new TIFF_DirectoryEntry[capacity];
        std::copy(myEntries, myEntries + myCount, grown);
        delete[] myEntries;
        myEntries = grown;
        myCapacity = static_cast<unsigned short>(capacity);
    }
    TIFF_DirectoryEntry& e = myEntries[myCount++];
    // Clears the value bytes as well: an offset of 0 tells atPut() and write() that a long value
    // has no room in the stream yet.
    e = TIFF_DirectoryEntry{};
    e.tag = tag;
    e.type = type;
    e.count = count;
    return kOK;
}

// Sets the value of an existing entry, reading as many values from the source as the entry's count
// says. A long value goes to the stream at once, an inline one stays in memory until the next
// write().
short TIFF_Subfile::atPut(unsigned short tag, const void* value) {
    TIFF_DirectoryEntry* e = find(tag);
    if (!e) {
        return kTagAbsent;
    }
    if (!validType(e->type)) {
        return kWrongType;
    }
    const unsigned size = sizeAt(tag);
    if (size != 0 && value == nullptr) {
        return kInvalidRequest;
    }
    if (size <= 4) {
        // Clears the four bytes first, so that a value shorter than 4 bytes is padded with zeros
        // and not with remains of the previous one.
        std::memset(e->value, 0, 4);
        if (size != 0) {
            std::memcpy(e->value, value, size);
        }
        return kOK;
    }
    // Room is reserved once; later calls overwrite it, which fits because an entry's type and
    // count stay fixed after add().
    if (e->offset() == 0) {
        unsigned offset = 0;
        if (short rc = myStorage.allocate(size, offset)) {
            return rc;
        }
        e->setOffset(offset);
    }
    if (short rc = myStorage.movePosition(e->offset())) {
        return rc;
    }
    switch (e->type) {
    case TIFFType::Short:
    case TIFFType::SShort:
        return myStorage.writeShort(e->count, static_cast<const unsigned short*>(value));
    case TIFFType::Long:
    case TIFFType::SLong:
        return myStorage.writeLong(e->count, static_cast<const unsigned*>(value));
    case TIFFType::Rational:
    case TIFFType::SRational:
        return myStorage.writeRational(e->count, static_cast<const TIFF_Rational*>(value));
    default:
        return myStorage.writeByte(size, value);
    }
}

// Stores the directory: the first call sorts it and picks a place at the end of the stream, later
// calls rewrite it there. If the first call fails before the link is written, the subfile stays
// unplaced.
short TIFF_Subfile::write() {
    short rc = kOK;
    unsigned place = myDirectoryOffset;
    if (!myPlaced) {
        std::stable_sort(
            myEntries, myEntries + myCount,
            [](const TIFF_DirectoryEntry& a, const TIFF_DirectoryEntry& b) { return a.tag < b.tag; });
        // Reserves the 2 bytes of the count to get an even start at the end of the stream; the
        // entries and the link then extend the stream from there. Nothing else may be allocated
        // until the link is written, or it would land inside the directory.
        if ((rc = myStorage.allocate(2, place))) {
            return rc;
        }
    }
    if ((rc = myStorage.movePosition(place)) || (rc = myStorage.writeShort(1, &myCount))) {
        return rc;
    }
    for (unsigned i = 0; i < myCount; ++i) {
        const TIFF_DirectoryEntry& e = myEntries[i];
        unsigned short tagType[2] = {e.tag, e.type};
        if ((rc = myStorage.writeShort(2, tagType)) || (rc = myStorage.writeLong(1, &e.count))) {
            return rc;
        }
        // Mirrors read(): inline values are swapped by the width of their type, longer ones are
        // represented by their offset, which is still 0 if no room has been reserved.
        if (valueSize(e.type, e.count) > 4) {
            unsigned offset = e.offset();
            rc = myStorage.writeLong(1, &offset);
        } else if (e.type == TIFFType::Short || e.type == TIFFType::SShort) {
            unsigned short halves[2];
            std::memcpy(halves, e.value, 4);
            rc = myStorage.writeShort(2, halves);
        } else if (e.type == TIFFType::Long || e.type == TIFFType::SLong) {
            unsigned v;
            std::memcpy(&v, e.value, 4);
            rc = myStorage.writeLong(1, &v);
        } else {
            rc = myStorage.writeByte(4, e.value);
        }
        if (rc) {
            return rc;
        }
    }
    if ((rc = myStorage.writeLong(1, &myNextIFDOffset))) {
        return rc;
    }
    myDirectoryOffset = place;
    myPlaced = true;
    // Long values get their room after the directory, since allocate() appends. The entries just
    // written still carry 0 for them, so these offsets reach the stream when write() runs again.
    for (unsigned i = 0; i < myCount; ++i) {
        TIFF_DirectoryEntry& e = myEntries[i];
        std::uint64_t size = valueSize(e.type, e.count);
        if (size > 4 && e.offset() == 0) {
            unsigned offset = 0;
            if ((rc = myStorage.allocate(static_cast<unsigned>(size), offset))) {
                return rc;
            }
            e.setOffset(offset);
        }
    }
    return kOK;
}

// Before placement the link is kept for write() to store. Afterwards it is patched in the stream:
// a directory written at 8 with 3 entries has its link at 8 + 2 + 36 = 46.
short TIFF_Subfile::setNextIFDOffset(unsigned offset) {
    myNextIFDOffset = offset;
    if (!myPlaced) {
        return kOK;
    }
    std::uint64_t at = std::uint64_t(myDirectoryOffset) + 2 + 12 * std::uint64_t(myCount);
    if (at > kMax32) {
        return kInvalidRequest;
    }
    if (short rc = myStorage.movePosition(static_cast<unsigned>(at))) {
        return rc;
    }
    return myStorage.writeLong(1, &myNextIFDOffset);
}

// Takes over tag, type and count but no values; copyFrom() brings those. Tags already here keep
// their own description, and additions made before a failure remain.
short TIFF_Subfile::addEntries(const TIFF_Subfile& other) {
    for (unsigned i = 0; i < other.myCount; ++i) {
        const TIFF_DirectoryEntry& e = other.myEntries[i];
        if (!find(e.tag)) {
            if (short rc = add(e.tag, e.type, e.count)) {
                return rc;
            }
        }
    }
    return kOK;
}

// Limits the merge to the tags of a table that ends at a row with count 0; tags the source lacks
// are skipped. The new entry takes the source's type and count, so a ShortOrLong row becomes Short
// or Long and a variable count gets its real length.
short TIFF_Subfile::addEntries(const TIFF_Subfile& other, const TIFF_Entry* table) {
    if (!table) {
        return addEntries(other);
    }
    for (const TIFF_Entry* t = table; t->count != 0; ++t) {
        if (find(t->tag)) {
            continue;
        }
        const TIFF_DirectoryEntry* o = other.find(t->tag);
        if (!o) {
            continue;
        }
        bool typeAgrees =
            t->fieldType() == o->type || (t->fieldType() == TIFFType::ShortOrLong &&
                                          (o->type == TIFFType::Short || o->type == TIFFType::Long));
        if (!typeAgrees) {
            return kWrongType;
        }
        if (o->count != t->count && !t->variableCount()) {
            return kWrongCount;
        }
        if (short rc = add(t->tag, o->type, o->count)) {
            return rc;
        }
    }
    return kOK;
}

// Fills entries of this directory from the source where tag, type and count agree; others are
// passed over without an error. The equal type and count are what let one scratch buffer serve
// both readValue() and atPut().
short TIFF_Subfile::copyFrom(const TIFF_Subfile& other) {
    std::vector<unsigned char> scratch;
    const std::uint64_t available = other.myStorage.size();
    for (unsigned i = 0; i < other.myCount; ++i) {
        const TIFF_DirectoryEntry& o = other.myEntries[i];
        if (!validType(o.type)) {
            continue;
        }
        const TIFF_DirectoryEntry* mine = find(o.tag);
        if (!mine || mine->type != o.type || mine->count != o.count) {
            continue;
        }
        // The scratch buffer grows only as far as the source can back a value with data.
        std::uint64_t size = valueSize(o.type, o.count);
        // The source's stream size bounds the buffer before it is resized. Inline values need no
        // such check, as they come from the entry.
        if (size > 4 && size > available) {
            return kBadParameter;
        }
        if (scratch.size() < size) {
            scratch.resize(static_cast<std::size_t>(size));
        }
        if (short rc = other.readValue(o, scratch.data())) {
            return rc;
        }
        if (short rc = atPut(o.tag, scratch.data())) {
            return rc;
        }
    }
    return kOK;
}

short TIFF_Subfile::copyEntries(const TIFF_Subfile& other, const TIFF_Entry* table) {
    short rc = kOK;
    // The order matters: add() is refused after write(), and write() reserves the room copyFrom()
    // fills. The stored directory predates the values, so a further write() is needed to save the
    // inline ones and the new offsets.
    if ((rc = addEntries(other, table)) || (rc = write()) || (rc = copyFrom(other))) {
        return rc;
    }
    return kOK;
}

short TIFF_Subfile::addAll(const TIFF_Entry* table) {
    for (const TIFF_Entry* t = table; t && t->count != 0; ++t) {
        if (!find(t->tag)) {
            if (short rc = add(t->tag, t->fieldType(), t->count)) {
                return rc;
            }
        }
    }
    return kOK;
}

// Fills the caller's buffers and updates the table. On entry a row's count is the exact count, or
// the capacity in values for a variable row; afterwards it is the number delivered. An error stops
// the walk with earlier rows already filled.
short TIFF_Subfile::getAll(TIFF_Entry* request, const TIFF_Entry* defaults) const {
    for (TIFF_Entry* r = request; r && r->count != 0; ++r) {
        if (r->value == nullptr) {
            continue;
        }
        if (r->fieldType() > TIFFType::Double) {
            return kInvalidRequest;
        }
        // A request table's value pointers are the caller's writable destinations.
        void* destination = const_cast<void*>(r->value);
        const TIFF_DirectoryEntry* e = find(r->tag);
        if (e) {
            short rc = r->variableCount() ? r->get(destination, r->count, *this) : r->get(destination, *this);
            if (rc) {
                return rc;
            }
            r->count = e->count;
            continue;
        }
        if (!defaults) {
            // Zero reports a missing tag. It is also the mark that ends a table, so a later walk
            // or find() over the same request stops at this row.
            r->count = 0;
            continue;
        }
        const TIFF_Entry* d = defaults->find(r->tag);
        if (!d || d->value == nullptr) {
            return kTagAbsent;
        }
        // The default is copied byte for byte without conversion, so its type has to be the same
        // as the requested one.
        if (d->fieldType() != r->fieldType()) {
            return kWrongType;
        }
        // A default may be shorter than a variable row's capacity: 2 values fit a capacity of 8
        // and set the count to 2. A fixed row needs exactly its own count.
        if (d->count > r->count || (!r->variableCount() && d->count != r->count)) {
            return kWrongCount;
        }
        unsigned bytesPerValue = theTypeBytes[d->fieldType()];
        std::memcpy(destination, d->value, std::size_t(bytesPerValue) * d->count);
        r->count = d->count;
    }
    return kOK;
}

// A tag missing from the directory is an error, whereas a row without a value is skipped, as is
// one whose type or count differs from the entry. The table can therefore hold defaults that do
// not match the entries actually present.
short TIFF_Subfile::putAll(const TIFF_Entry* table) {
    for (const TIFF_Entry* t = table; t && t->count != 0; ++t) {
        if (t->value == nullptr) {
            continue;
        }
        const TIFF_DirectoryEntry* e = find(t->tag);
        if (!e) {
            return kTagAbsent;
        }
        if (t->fieldType() == e->type && t->count == e->count) {
            if (short rc = atPut(t->tag, t->value)) {
                return rc;
            }
        }
    }
    return kOK;
}

// ---------------------------------------------------------------------------------------------
// TIFF_Entry

const TIFF_Entry* TIFF_Entry::find(unsigned short wanted) const {
    // Treats this object as the first row of an array that ends with count 0; on a later row it
    // searches from there on, and on a single row without that end mark it would run past it.
    for (const TIFF_Entry* t = this; t->count != 0; ++t) {
        if (t->tag == wanted) {
            return t;
        }
    }
    return nullptr;
}

// An entry already present counts as success, even if its type or count differs from this row.
short TIFF_Entry::add(TIFF_Subfile& subfile) const {
    if (subfile.search(tag)) {
        return kOK;
    }
    return subfile.add(tag, fieldType(), count);
}

// kInvalidRequest means that the table itself has no such row, as opposed to kTagAbsent for a tag
// missing from the directory. The other overloads that take a wanted tag follow the same rule.
short TIFF_Entry::add(unsigned short wanted, TIFF_Subfile& subfile) const {
    const TIFF_Entry* t = find(wanted);
    return t ? t->add(subfile) : kInvalidRequest;
}

namespace {

// Checks a present entry against a description and reads it (a null destination only checks).
short readDescribed(const TIFF_Entry& d, const TIFF_DirectoryEntry& e, void* destination,
                    const TIFF_Subfile& subfile) {
    // A ShortOrLong row accepts either width and delivers 32-bit values, so the caller's buffer
    // does not depend on which one the file used.
    if (d.fieldType() == TIFFType::ShortOrLong) {
        if (e.type != TIFFType::Short && e.type != TIFFType::Long) {
            return kWrongType;
        }
        return destination ? subfile.intValueAt(d.tag, destination) : kOK;
    }
    if (e.type != d.fieldType()) {
        return kWrongType;
    }
    return destination ? subfile.valueAt(d.tag, destination) : kOK;
}

// A row without a value has no default, which is reported as kTagAbsent even when the caller
// passes null to check only.
short copyDefault(const TIFF_Entry& d, void* destination) {
    if (d.value == nullptr) {
        return kTagAbsent;
    }
    if (destination) {
        std::memcpy(destination, d.value, std::size_t(theTypeBytes[d.fieldType()]) * d.count);
    }
    return kOK;
}

} // namespace

// Reads exactly the described count, or the row's default if the directory lacks the tag. A
// present entry of the wrong type or count is an error and does not fall back to the default.
short TIFF_Entry::get(void* destination, const TIFF_Subfile& subfile) const {
    if (fieldType() > TIFFType::Double) {
        return kInvalidRequest;
    }
    if (const TIFF_DirectoryEntry* e = subfile.search(tag)) {
        if (e->count != count) {
            return kWrongCount;
        }
        return readDescribed(*this, *e, destination, subfile);
    }
    return copyDefault(*this, destination);
}

short TIFF_Entry::get(unsigned short wanted, void* destination, const TIFF_Subfile& subfile) const {
    const TIFF_Entry* t = find(wanted);
    return t ? t->get(destination, subfile) : kInvalidRequest;
}

// Accepts up to maxCount values, counted in values and not bytes: with a limit of 3, an entry of 5
// is refused and not truncated. The number read is not returned, so callers that need it ask
// countAt().
short TIFF_Entry::get(void* destination, unsigned maxCount, const TIFF_Subfile& subfile) const {
    if (fieldType() > TIFFType::Double) {
        return kInvalidRequest;
    }
    if (const TIFF_DirectoryEntry* e = subfile.search(tag)) {
        if (e->count > maxCount) {
            return kWrongCount;
        }
        return readDescribed(*this, *e, destination, subfile);
    }
    // The default has to fit the same limit, because copyDefault() copies the row's full count
    // unchecked.
    if (count > maxCount) {
        return kWrongCount;
    }
    return copyDefault(*this, destination);
}

short TIFF_Entry::get(unsigned short wanted, void* destination, unsigned maxCount,
                      const TIFF_Subfile& subfile) const {
    const TIFF_Entry* t = find(wanted);
    return t ? t->get(destination, maxCount, subfile) : kInvalidRequest;
}

// Needs an entry that add() has already created, and its type must equal the row's without the
// ShortOrLong leniency of get(). For a variable row the source must hold the entry's count of
// values, which can differ from the row's.
short TIFF_Entry::put(const void* source, TIFF_Subfile& subfile) const {
    if (fieldType() > TIFFType::Double) {
        return kInvalidRequest;
    }
    const TIFF_DirectoryEntry* e = subfile.search(tag);
    if (!e) {
        return kTagAbsent;
    }
    if (e->type != fieldType()) {
        return kWrongType;
    }
    if (!variableCount() && e->count != count) {
        return kWrongCount;
    }
    return subfile.atPut(tag, source);
}

short TIFF_Entry::put(unsigned short wanted, const void* source, TIFF_Subfile& subfile) const {
    const TIFF_Entry* t = find(wanted);
    return t ? t->put(source, subfile) : kInvalidRequest;
}
