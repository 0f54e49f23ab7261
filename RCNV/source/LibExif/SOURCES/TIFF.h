// The TIFF container layer: a TIFF file on a byte stream, its image file directories, and the
// static tag descriptions that drive bulk reading, adding and putting of values.
#pragma once

#include "IOSTREAM.h"

#include <cstddef>

// Field types 1..12; 0 is the pseudo-type of a TIFF_Entry for SHORT or LONG values delivered as
// unsigned 32-bit values.
namespace TIFFType {
constexpr unsigned short ShortOrLong = 0;
constexpr unsigned short Byte = 1;
constexpr unsigned short Ascii = 2;
constexpr unsigned short Short = 3;
constexpr unsigned short Long = 4;
constexpr unsigned short Rational = 5;
constexpr unsigned short SByte = 6;
constexpr unsigned short Undefined = 7;
constexpr unsigned short SShort = 8;
constexpr unsigned short SLong = 9;
constexpr unsigned short SRational = 10;
constexpr unsigned short Float = 11;
constexpr unsigned short Double = 12;
} // namespace TIFFType

// Bytes per value of each field type, indexed by type (index 0: the SHORT-or-LONG pseudo-type).
extern const unsigned short theTypeBytes[13];

constexpr unsigned short kTIFFLittleEndian = 0x4949; // "II"
constexpr unsigned short kTIFFBigEndian = 0x4D4D;    // "MM"
constexpr unsigned short kTIFFMagic = 42;
constexpr unsigned kTIFFMaxEntries = 2048;

struct TIFF_Rational {
    unsigned numerator;
    unsigned denominator;
};
static_assert(sizeof(TIFF_Rational) == 8);

// One 12-byte directory entry. In memory `value` holds a value of at most 4 bytes itself
// (SHORT/SSHORT as two host-order halves, LONG/SLONG as one host-order word, other types as the
// raw file bytes), or the host-order offset of a longer value (0 while no space is allocated).
struct TIFF_DirectoryEntry {
    unsigned short tag;
    unsigned short type;
    unsigned count;
    unsigned char value[4];

    unsigned offset() const;
    void setOffset(unsigned offset);
};
static_assert(sizeof(TIFF_DirectoryEntry) == 12);
static_assert(offsetof(TIFF_DirectoryEntry, tag) == 0);
static_assert(offsetof(TIFF_DirectoryEntry, type) == 2);
static_assert(offsetof(TIFF_DirectoryEntry, count) == 4);
static_assert(offsetof(TIFF_DirectoryEntry, value) == 8);

class TIFF_Storage {
public:
    explicit TIFF_Storage(IO_Stream& stream);
    ~TIFF_Storage() = default;
    TIFF_Storage(const TIFF_Storage&) = delete;
    TIFF_Storage& operator=(const TIFF_Storage&) = delete;

    // Reads and checks the 8-byte header and the first directory's extent.
    short open();
    // Starts a new file in `order` (0 = the machine's order) and writes the header at offset 0.
    short createAs(unsigned short order);

    short readShort(unsigned count, unsigned short* values);
    short readLong(unsigned count, unsigned* values);
    short readRational(unsigned count, TIFF_Rational* rationals);
    short readByte(unsigned count, void* bytes);
    short writeShort(unsigned count, const unsigned short* values);
    short writeLong(unsigned count, const unsigned* values);
    short writeRational(unsigned count, const TIFF_Rational* rationals);
    short writeByte(unsigned count, const void* bytes);

    // Appends `size` zero bytes at the end of the stream, starting on an even offset.
    short allocate(unsigned size, unsigned& offset);

    short tail() { return myStream.tail(); }
    unsigned position() { return myStream.position(); }
    short movePosition(unsigned offset) { return myStream.movePosition(offset); }
    unsigned size() { return myStream.size(); }

    short setFirstIFDOffset(unsigned offset);
    unsigned firstIFDOffset() const { return myFirstIFDOffset; }
    unsigned short fileByteOrder() const { return myFileByteOrder; }
    unsigned short machineOrder() const { return myMachineByteOrder; }
    IO_Stream& stream() { return myStream; }

    static unsigned short machineByteOrder();

private:
    bool swapping() const { return myFileByteOrder != myMachineByteOrder; }

    IO_Stream& myStream;
    unsigned short myMachineByteOrder;
    unsigned short myFileByteOrder = 0;
    unsigned myFirstIFDOffset = 0;
};

struct TIFF_Entry;

// One image file directory. A directory read from or written to the file is "placed": sorted by
// ascending tag, and no more entries can be added.
class TIFF_Subfile {
public:
    explicit TIFF_Subfile(TIFF_Storage& storage);
    ~TIFF_Subfile();
    TIFF_Subfile(const TIFF_Subfile&) = delete;
    TIFF_Subfile& operator=(const TIFF_Subfile&) = delete;

    short read(unsigned offset);

    const TIFF_DirectoryEntry* search(unsigned short tag) const;
    const TIFF_DirectoryEntry* indexAt(unsigned i) const;
    unsigned short typeAt(unsigned short tag) const;
    unsigned countAt(unsigned short tag) const;
    // Type size x count for types 1..12; 0 when absent or of another type.
    unsigned sizeAt(unsigned short tag) const;

    // Copies sizeAt(tag) bytes, in host order, to destination.
    short valueAt(unsigned short tag, void* destination) const;
    // The values of a SHORT or LONG entry as countAt(tag) unsigned 32-bit values.
    short intValueAt(unsigned short tag, void* destination) const;

    short add(unsigned short tag, unsigned short type, unsigned count);
    short atPut(unsigned short tag, const void* value);
    short write();
    short setNextIFDOffset(unsigned offset);

    short addEntries(const TIFF_Subfile& other);
    short addEntries(const TIFF_Subfile& other, const TIFF_Entry* table);
    short copyFrom(const TIFF_Subfile& other);
    short copyEntries(const TIFF_Subfile& other, const TIFF_Entry* table);
    short addAll(const TIFF_Entry* table);
    short getAll(TIFF_Entry* request, const TIFF_Entry* defaults) const;
    short putAll(const TIFF_Entry* table);

    TIFF_Storage& storage() const { return myStorage; }
    unsigned directoryOffset() const { return myDirectoryOffset; }
    unsigned nextIFDOffset() const { return myNextIFDOffset; }
    unsigned entryCount() const { return myCount; }
    bool isPlaced() const { return myPlaced; }

private:
    TIFF_DirectoryEntry* find(unsigned short tag) const;
    short readValue(const TIFF_DirectoryEntry& entry, void* destination) const;
    void reset();

    TIFF_Storage& myStorage;
    unsigned myDirectoryOffset = 0;
    unsigned short myCount = 0;
    unsigned short myCapacity = 0;
    TIFF_DirectoryEntry* myEntries = nullptr;
    unsigned myNextIFDOffset = 0;
    bool myPlaced = false;
};

// A static description of a tag. Tables of them end with an entry whose count is 0.
constexpr unsigned short kTIFFVariableCount = 0x4000;
constexpr unsigned short kTIFFTypeMask = 0x3FFF;

struct TIFF_Entry {
    unsigned short tag;
    unsigned short type; // field type in bits 0-13, kTIFFVariableCount: count is a maximum
    unsigned count;
    const void* value; // default, source, or (in a request table) writable destination; null = none

    unsigned short fieldType() const { return type & kTIFFTypeMask; }
    bool variableCount() const { return (type & kTIFFVariableCount) != 0; }

    // Finds the entry of `tag` in the table that begins at this entry, or null.
    const TIFF_Entry* find(unsigned short tag) const;

    short add(TIFF_Subfile& subfile) const;
    short add(unsigned short tag, TIFF_Subfile& subfile) const;
    short get(void* destination, const TIFF_Subfile& subfile) const;
    short get(unsigned short tag, void* destination, const TIFF_Subfile& subfile) const;
    short get(void* destination, unsigned maxCount, const TIFF_Subfile& subfile) const;
    short get(unsigned short tag, void* destination, unsigned maxCount, const TIFF_Subfile& subfile) const;
    short put(const void* value, TIFF_Subfile& subfile) const;
    short put(unsigned short tag, const void* value, TIFF_Subfile& subfile) const;
};
static_assert(sizeof(TIFF_Entry) == 16);
static_assert(offsetof(TIFF_Entry, tag) == 0);
static_assert(offsetof(TIFF_Entry, type) == 2);
static_assert(offsetof(TIFF_Entry, count) == 4);
static_assert(offsetof(TIFF_Entry, value) == 8);
