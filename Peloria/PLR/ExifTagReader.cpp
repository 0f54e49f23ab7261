/*
 * Decodes the tags of a TIFF, a JPEG or a kKindOrw file into a map of owned values that can be
 * queried after the source is gone. Both factories wrap their source in a stream for Create, which
 * tells the kind, finds the TIFF header and reads the first directory and then the Exif directory
 * it points to. ReadDirectory has DecodeValue turn each new tag into a value. The base position,
 * the byte order and a shared byte budget govern these reads, so they must be set before the first
 * directory is read.
 */
#include "ExifTagReader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace Peloria::Exif;

namespace {

constexpr uint16_t kTagExifPointer = 34665;
constexpr uint16_t kTagThumbnail = 50426;
constexpr char kOrwMagic[] = "ORVANTISCCD-RA";

// The bytes are widened to unsigned before the shift; as int, a first byte of 0x80 or more would
// be shifted into the sign bit.
uint32_t BigEndian32(const uint8_t* bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

// The kind by the first 16 bytes, in the order the tests run.
uint32_t KindOf(const uint8_t head[16]) {
    if (head[0] == 'M')
        return head[1] == 'M' ? ExifTagReader::kKindTiff : ExifTagReader::kKindNone;
    if (head[0] == 'I')
        return head[1] == 'I' ? ExifTagReader::kKindTiff : ExifTagReader::kKindNone;
    if (head[0] == 0xFF && head[1] == 0xD8) {
        if (head[2] != 0xFF)
            return ExifTagReader::kKindNone;
        if (head[3] == 0xE0)
            return ExifTagReader::kKindJpegApp0;
        if (head[3] == 0xE1)
            return ExifTagReader::kKindJpegApp1;
        return ExifTagReader::kKindNone;
    }
    // The terminator is left out of the comparison: 14 characters, which fit the 16 bytes of the
    // head.
    if (std::memcmp(head, kOrwMagic, sizeof kOrwMagic - 1) == 0)
        return ExifTagReader::kKindOrw;
    return ExifTagReader::kKindNone;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// MemStreamBuf

MemStreamBuf::MemStreamBuf(const char* start, const char* end)
    : m_start(const_cast<char*>(start)), m_end(const_cast<char*>(end)) {
    // The buffer is only read: the get area may point into the caller's constant memory.
    setg(m_start, m_start, m_end);
}

// Also answers tellg, which arrives as an offset of 0 from the current position. Standing exactly
// at the end is allowed. A target outside the data returns -1 and leaves the position alone.
MemStreamBuf::pos_type MemStreamBuf::seekoff(off_type offset, std::ios_base::seekdir direction,
                                             std::ios_base::openmode /*which*/) {
    const int64_t length = m_end - m_start;
    int64_t target = 0;
    if (direction == std::ios_base::beg)
        target = offset;
    else if (direction == std::ios_base::cur)
        target = (gptr() - m_start) + static_cast<int32_t>(offset);
    else
        target = length + offset;
    if (target < 0 || target > length)
        return pos_type(off_type(-1));
    setg(m_start, m_start + target, m_end);
    return pos_type(target);
}

// Needed beside seekoff: seekg with an absolute position calls this one, and the base class
// version just fails.
MemStreamBuf::pos_type MemStreamBuf::seekpos(pos_type position, std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

// ---------------------------------------------------------------------------------------------------------
// ExifTagReader

ExifTagReader* ExifTagReader::CreateFromFile(const char* path) {
    if (path == nullptr)
        return nullptr;
    std::error_code error;
    // Symbolic links are followed: a link to a directory is no regular file either.
    if (!std::filesystem::is_regular_file(path, error))
        return nullptr;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size == 0)
        return nullptr;
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.is_open())
        return nullptr;
    // The stream ends with this function; Create detaches the reader from it before returning. The
    // reader comes from new, and the caller takes it over.
    ExifTagReader* reader = Create(file, size);
    file.close();
    return reader;
}

// The bytes are read in place while the reader is built, and the values are copies, so the caller
// may free the data after the call.
ExifTagReader* ExifTagReader::CreateFromMemory(const uint8_t* data, uint64_t length) {
    if (data == nullptr || length == 0)
        return nullptr;
    const char* start = reinterpret_cast<const char*>(data);
    MemStreamBuf buffer(start, start + length);
    std::istream stream(&buffer);
    return Create(stream, length);
}

ExifTagReader* ExifTagReader::Create(std::istream& stream, uint64_t sourceSize) {
    // A temporary reader with base 0, used for its bounded reads until the real base and byte
    // order are known. A source under 16 bytes leaves the head all zeros and so ends as kKindNone.
    ExifTagReader probe(stream, sourceSize, 0, false);
    uint8_t head[16];
    probe.ReadAt(0, head, sizeof head);
    const uint32_t kind = KindOf(head);
    uint64_t base = 0;
    uint32_t embeddedOffset = UINT32_MAX;
    uint32_t embeddedLength = UINT32_MAX;
    switch (kind) {
    case kKindOrw: {
        uint8_t location[8];
        // Two big-endian numbers at 84 and 88 give the embedded JPEG's offset and length. Its TIFF
        // header comes 12 bytes in, after SOI, marker, length and "Exif\0\0": an offset of 1000
        // gives a base of 1012.
        probe.ReadAt(84, location, sizeof location);
        embeddedOffset = BigEndian32(location);
        embeddedLength = BigEndian32(location + 4);
        base = uint64_t{embeddedOffset} + 12;
        break;
    }
    case kKindJpegApp0: {
        uint8_t start[20];
        probe.ReadAt(0, start, sizeof start);
        // The APP0 length counts its own two bytes, so the segment ends at 4 + length. The APP1
        // marker, length and "Exif\0\0" add 10 more. With a length of 16, APP1 starts at 20 and
        // the TIFF header at 30, which is 16 + 14.
        const uint32_t app0Length = (uint32_t{start[4]} << 8) | start[5];
        base = uint64_t{app0Length} + 14;
        break;
    }
    case kKindJpegApp1:
        base = 12;
        break;
    case kKindTiff:
        base = 0;
        break;
    default:
        return nullptr;
    }
    uint8_t header[8];
    probe.ReadAt(base, header, sizeof header);
    bool bigEndian = false;
    if (header[0] == 'M' && header[1] == 'M')
        bigEndian = true;
    else if (!(header[0] == 'I' && header[1] == 'I'))
        return nullptr;
    // The order has to be set before the next lines, because Order16 and Order32 depend on it.
    probe.m_bigEndian = bigEndian;
    if (probe.Order16(header + 2) != 42)
        return nullptr;
    const uint32_t ifd0 = probe.Order32(header + 4);
    auto* reader = new ExifTagReader(stream, sourceSize, base, bigEndian);
    reader->ReadDirectory(base + ifd0);
    const ExifTagEntry* exif = reader->GetTag(kTagExifPointer);
    // Only a type 4 value is followed. It keeps the four bytes in file order, hence Order32 here.
    // Offsets count from the TIFF header, so the base is added.
    if (exif != nullptr && exif->GetValue() != nullptr && exif->GetValue()->GetType() == 4)
        reader->ReadDirectory(base + reader->Order32(exif->GetValue()->GetData()));
    // The stream belongs to the caller and may end before the reader does; from here on ReadAt
    // refuses to read.
    reader->m_stream = nullptr;
    reader->m_fileKind = kind;
    if (kind == kKindOrw) {
        reader->m_embeddedOffset = embeddedOffset;
        reader->m_embeddedLength = embeddedLength;
    }
    return reader;
}

ExifTagReader::ExifTagReader(std::istream& stream, uint64_t sourceSize, uint64_t base, bool bigEndian)
    : m_base(base), m_bigEndian(bigEndian), m_stream(&stream), m_sourceSize(sourceSize),
      m_budget(sourceSize) {}

ExifTagReader::~ExifTagReader() = default;

// All or nothing: the destination holds the requested bytes or zeros, so callers that ignore the
// result still work on defined data. Subtracting after the position check keeps the range test
// from overflowing.
bool ExifTagReader::ReadAt(uint64_t position, void* destination, uint64_t count) {
    std::memset(destination, 0, count);
    if (m_stream == nullptr || position > m_sourceSize || count > m_sourceSize - position)
        return false;
    // A stream still marked as failed by an earlier read would refuse the seek.
    m_stream->clear();
    m_stream->seekg(static_cast<std::streamoff>(position));
    m_stream->read(static_cast<char*>(destination), static_cast<std::streamsize>(count));
    if (static_cast<uint64_t>(m_stream->gcount()) != count) {
        std::memset(destination, 0, count);
        m_stream->clear();
        return false;
    }
    return true;
}

uint16_t ExifTagReader::Order16(const uint8_t* bytes) const {
    return m_bigEndian ? static_cast<uint16_t>((bytes[0] << 8) | bytes[1])
                       : static_cast<uint16_t>((bytes[1] << 8) | bytes[0]);
}

uint32_t ExifTagReader::Order32(const uint8_t* bytes) const {
    if (m_bigEndian)
        return BigEndian32(bytes);
    return (uint32_t{bytes[3]} << 24) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[1]} << 8) | bytes[0];
}

void ExifTagReader::ReadDirectory(uint64_t position) {
    uint8_t countBytes[2];
    ReadAt(position, countBytes, sizeof countBytes);
    const uint16_t count = Order16(countBytes);
    for (uint32_t i = 0; i < count; ++i) {
        // Tag and type of 2 bytes each, then the count and the value field of 4 each. The entries
        // follow the 2-byte count, so the third starts at position + 26.
        uint8_t raw[12];
        if (!ReadAt(position + 2 + 12 * uint64_t{i}, raw, sizeof raw)) {
            // Past the data every entry reads as zeros: tag 0 without a value, whose first
            // occurrence wins, so the rest of the declared count would change nothing.
            m_tags.emplace(0, std::make_unique<ExifTagEntry>(0, nullptr));
            return;
        }
        // Both directories fill the same map, so a tag of the first directory hides the same tag
        // of the Exif directory.
        const uint16_t tag = Order16(raw);
        // The first occurrence wins; a later one is not even decoded.
        if (m_tags.count(tag) != 0)
            continue;
        // A value that cannot be decoded is stored as null. The tag still counts as present and
        // blocks later occurrences, so users of an entry must test its value.
        auto value = DecodeValue(tag, Order16(raw + 2), Order32(raw + 4), raw + 8);
        m_tags.emplace(tag, std::make_unique<ExifTagEntry>(tag, std::move(value)));
    }
}

// The budget starts at the source size and is shared by all values, so entries that point at the
// same bytes cannot add up to more memory than the source itself. In a source of 1000 bytes, a
// value of 900 leaves 100, and a second one of 900 is refused. Range and budget are checked before
// anything is allocated.
bool ExifTagReader::ReadValueBytes(uint64_t offset, uint64_t count, std::vector<uint8_t>& out) {
    const uint64_t position = m_base + offset;
    if (position > m_sourceSize || count > m_sourceSize - position || count > m_budget)
        return false;
    out.assign(count, 0);
    if (count != 0 && !ReadAt(position, out.data(), count))
        return false;
    m_budget -= count;
    return true;
}

std::unique_ptr<IValue> ExifTagReader::DecodeValue(uint16_t tag, uint16_t type, uint32_t count,
                                                   const uint8_t field[4]) {
    // Has a meaning only where the value does not fit into the four bytes of the field.
    const uint32_t offset = Order32(field);
    switch (type) {
    case 1:
        return std::make_unique<ValBYTE>(1, 1, std::vector<uint8_t>{field[0]});
    // Up to four characters lie in the field itself. A terminator is always added and counted, so
    // a count of 5 gives a size of 6; the 64-bit sum keeps the largest count from wrapping to 0.
    case 2: {
        std::vector<uint8_t> text;
        if (count <= 4)
            text.assign(field, field + count);
        else if (!ReadValueBytes(offset, count, text))
            return nullptr;
        text.push_back(0);
        return std::make_unique<ValASCII>(uint64_t{count} + 1, 1, std::move(text));
    }
    case 3: {
        // Converted to host order, and the first value alone is kept even when the count is
        // higher.
        const uint16_t value = Order16(field);
        std::vector<uint8_t> bytes(2);
        std::memcpy(bytes.data(), &value, 2);
        return std::make_unique<ValUINT16>(2, 1, std::move(bytes));
    }
    case 4:
        if (tag == kTagThumbnail)
            return ReadThumbnail(offset);
        // Kept in file order, unlike the short and the rationals; Create runs the Exif pointer
        // through Order32 for this reason.
        return std::make_unique<ValUINT32>(4, 1, std::vector<uint8_t>(field, field + 4));
    case 5:
    case 10: {
        // A count of 0 is read as one rational. Eight bytes never fit into the field, so these
        // values are always fetched through the offset.
        const uint64_t n = count == 0 ? 1 : count;
        std::vector<uint8_t> bytes;
        if (!ReadValueBytes(offset, 8 * n, bytes))
            return nullptr;
        // Numerators and denominators are put into host order one by one; memcpy avoids any demand
        // on the alignment of the byte buffer.
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
            const uint32_t half = Order32(bytes.data() + i);
            std::memcpy(bytes.data() + i, &half, 4);
        }
        if (type == 5)
            return std::make_unique<ValURATIONAL>(8, n, std::move(bytes));
        return std::make_unique<ValSRATIONAL>(8, n, std::move(bytes));
    }
    case 7: {
        std::vector<uint8_t> bytes;
        if (count > 4) {
            if (!ReadValueBytes(offset, count, bytes))
                return nullptr;
        } else {
            bytes.assign(field, field + count);
            // The extra zero is not part of the count passed on. It also keeps the buffer from
            // being empty when the count is 0.
            bytes.push_back(0);
        }
        return std::make_unique<ValBINARY>(count, 1, std::move(bytes));
    }
    case 9:
        return std::make_unique<ValINT32>(4, 1, std::vector<uint8_t>(field, field + 4));
    default:
        return nullptr;
    }
}

// The field leads to a pair of 4-byte numbers, the thumbnail's offset from the base and its
// length. If the pair lies outside the source it reads as zeros, which gives a value of length 0,
// not null.
std::unique_ptr<IValue> ExifTagReader::ReadThumbnail(uint32_t offset) {
    uint8_t location[8];
    ReadAt(m_base + offset, location, sizeof location);
    const uint64_t position = m_base + Order32(location);
    const uint64_t length = Order32(location + 4);
    const uint64_t available = position <= m_sourceSize ? m_sourceSize - position : 0;
    if (length > available || length > m_budget)
        return nullptr;
    m_budget -= length;
    std::vector<uint8_t> thumbnail(length, 0);
    // The marker may stand up to length - 1 bytes in, and length bytes are taken from there.
    const uint64_t window = std::min(available, 2 * length);
    std::vector<uint8_t> bytes(window, 0);
    if (window != 0 && ReadAt(position, bytes.data(), window)) {
        // Copying starts at the first JPEG start marker. With a length of 100, 200 bytes available
        // and the marker at 3, bytes 3 to 102 are taken. With just 100 available, 97 are taken and
        // the last 3 stay zero. Without a marker the whole value stays zero.
        for (uint64_t i = 0; i < length && i + 1 < window; ++i) {
            if (bytes[i] == 0xFF && bytes[i + 1] == 0xD8) {
                const uint64_t take = std::min(length, window - i);
                std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i), take, thumbnail.begin());
                break;
            }
        }
    }
    return std::make_unique<ValBINARY>(length, 1, std::move(thumbnail));
}

// The entry remains the reader's own; the pointer ends with the reader or when Assign replaces the
// tags.
const ExifTagEntry* ExifTagReader::GetTag(uint16_t tag) const {
    const auto found = m_tags.find(tag);
    return found == m_tags.end() ? nullptr : found->second.get();
}

// The outputs are left untouched when the result is false.
bool ExifTagReader::GetEmbeddedJpeg(uint32_t& offset, uint32_t& length) const {
    if (m_fileKind != kKindOrw)
        return false;
    offset = m_embeddedOffset;
    length = m_embeddedLength;
    return true;
}

// 0 stands for a missing tag as well as for one whose value could not be decoded; GetThumbnailData
// gives null in both cases.
uint64_t ExifTagReader::GetThumbnailSize() const {
    const ExifTagEntry* entry = GetTag(kTagThumbnail);
    return entry != nullptr && entry->GetValue() != nullptr ? entry->GetValue()->GetSize() : 0;
}

const uint8_t* ExifTagReader::GetThumbnailData() const {
    const ExifTagEntry* entry = GetTag(kTagThumbnail);
    return entry != nullptr && entry->GetValue() != nullptr ? entry->GetValue()->GetData() : nullptr;
}

// Replaces the tags with deep copies, so the two readers share no values. File kind, embedded JPEG
// location, base and byte order are not taken over.
void ExifTagReader::Assign(const ExifTagReader& other) {
    // Without this test the clear below would empty the source before it is copied.
    if (&other == this)
        return;
    m_tags.clear();
    for (const auto& [tag, entry] : other.m_tags) {
        const IValue* value = entry->GetValue();
        m_tags.emplace(tag, std::make_unique<ExifTagEntry>(tag, value != nullptr ? value->Clone() : nullptr));
    }
}
