// Builds TIFF structures (a TIFF header and its IFDs) in either byte order: the Exif blocks of the
// generated files and the fixtures of the tests. Every number a reader trusts (entry counts,
// types, value counts, offsets, links) is reported with its position, so tests can mutate it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ByteWriter.h"

namespace rawgen {

enum TiffType : uint16_t {
    kByte = 1,
    kAscii = 2,
    kShort = 3,
    kLong = 4,
    kRational = 5,
    kSByte = 6,
    kUndefined = 7,
    kSShort = 8,
    kSLong = 9,
    kSRational = 10,
};

// A number inside a built file that a reader trusts.
struct Field {
    size_t pos;
    int size; // 1, 2 or 4 bytes
    bool bigEndian;
    std::string what; // such as "0th IFD entry count" or "Exif IFD 0x927C offset"
};

class Ifd {
public:
    Ifd& Byte(uint16_t tag, std::vector<uint8_t> values);
    Ifd& Ascii(uint16_t tag, std::string_view text);                  // count includes the terminating NUL
    Ifd& AsciiN(uint16_t tag, std::string_view text, uint32_t count); // cut or NUL-padded to count
    Ifd& Short(uint16_t tag, std::vector<uint16_t> values);
    Ifd& SShort(uint16_t tag, std::vector<int16_t> values);
    Ifd& Long(uint16_t tag, std::vector<uint32_t> values);
    Ifd& SLong(uint16_t tag, std::vector<int32_t> values);
    Ifd& Rational(uint16_t tag, std::vector<std::pair<uint32_t, uint32_t>> values);
    Ifd& SRational(uint16_t tag, std::vector<std::pair<int32_t, int32_t>> values);
    Ifd& Undefined(uint16_t tag, Bytes bytes);
    // An entry exactly as given: its type, count and 4-byte value field (written in the file's
    // byte order), whatever they claim.
    Ifd& RawEntry(uint16_t tag, uint16_t type, uint32_t count, uint32_t valueField);
    // A LONG entry holding the offset of a sub-IFD (Exif 0x8769, GPS 0x8825, Interoperability 0xA005).
    Ifd& Sub(uint16_t tag, Ifd sub);
    // Tag 0x927C: "ORVANTIS", the u32 12 (little-endian), then the maker IFD, always little-endian,
    // its value offsets counted from the signature.
    Ifd& MakerNote(Ifd maker);
    // Tag 0x927C with any bytes.
    Ifd& MakerNoteBytes(Bytes bytes);
    // The IFD linked after this one.
    Ifd& Next(Ifd next);
    // Tags 0x0201 and 0x0202 naming these bytes, placed after the IFD.
    Ifd& JpegThumbnail(Bytes jpeg);
    Ifd& Remove(uint16_t tag);
    bool Has(uint16_t tag) const;

private:
    enum class Kind { Value, Raw, Sub, Maker, ThumbOffset, ThumbLength };
    struct Entry {
        uint16_t tag;
        uint16_t type;
        uint32_t count;
        Kind kind;
        Bytes value;  // host-order elements
        uint32_t raw; // Kind::Raw
        std::shared_ptr<Ifd> sub;
    };
    Ifd& Add(Entry e);
    template <typename T> Ifd& Numbers(uint16_t tag, uint16_t type, const std::vector<T>& values);

    std::vector<Entry> entries_;
    std::shared_ptr<Ifd> next_;
    Bytes thumbnail_;

    friend class TiffWriter;
};

struct Built {
    Bytes bytes;
    std::vector<Field> fields;
};

// "II*\0" or "MM\0*", the 0th IFD at offset 8 and everything it names.
Built BuildTiff(const Ifd& ifd0, bool bigEndian);

// The maker-note bytes (signature, offset 12, little-endian IFD) of a maker IFD.
Built BuildMakerNote(const Ifd& maker);

// An uncompressed 16-bit grey image of one-row strips that all name the same row of bytes, placed
// after the directory: every strip lies inside the file, yet the image claims height rows of it.
Bytes AliasedStripTiff(uint32_t width, uint32_t height);

// Shifts the positions of fields by an offset (when a block is placed inside a larger file).
void ShiftFields(std::vector<Field>& fields, size_t offset, const std::string& prefix = {});

} // namespace rawgen
