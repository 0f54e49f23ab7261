// Reading the XMP rating of an image file: the packet of a JPEG (also the one embedded in an ORW
// file), of a TIFF file's XMLPacket field, or of a HEIF file's XMP item.
#include "ImageClass.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "CDebugLogMac.h"
#include "exif.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Extracts the XMP packet from an image stream and turns its rating into a number from 0 to 5.
// GetRating calls ReadXmp, which chooses a search by file kind: the APPn segments of a JPEG (for
// ORW after following a header offset), the 0th IFD of a TIFF, or the item a HEIF parser locates.
// The searches read through ReadAt, which checks each range against the size FileSize measured
// beforehand. An empty packet with RCNV_OK means none was found, while an error code stands for a
// bad TIFF header or an exception.
constexpr uint64_t kOrwJpegOffset = 84;
// Just this much of a HEIF file goes to the parser. The item it names may lie further on, since
// the item is read from the stream afterwards.
constexpr uint64_t kHeifHeadSize = 102400;
constexpr uint16_t kTagXmlPacket = 700;
constexpr std::string_view kPacketBegin = "<?xpacket begin";

// The file's bytes at a position; false when they do not all lie in the file.
bool ReadAt(std::istream& stream, uint64_t fileSize, uint64_t position, uint64_t count, Bytes& out) {
    // Written as a subtraction so that a huge position or count taken from the file cannot wrap:
    // in a 100-byte file at position 90, count may be at most 10.
    if (position > fileSize || count > fileSize - position)
        return false;
    out.resize(count);
    // An earlier read may have left the fail bit set, and seekg does nothing on a failed stream.
    stream.clear();
    stream.seekg(static_cast<std::streamoff>(position));
    stream.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(count));
    return stream.good() && static_cast<uint64_t>(stream.gcount()) == count;
}

uint64_t FileSize(std::istream& stream) {
    stream.clear();
    stream.seekg(0, std::ios::end);
    const std::streamoff end = stream.tellg();
    stream.seekg(0, std::ios::beg);
    // A failed tellg gives -1, which becomes 0 here. The stream stays failed, so callers test
    // stream.fail() to tell this from an empty file.
    return end > 0 ? static_cast<uint64_t>(end) : 0;
}

// The packet of the first APP1 segment that holds one, from the marker at start on.
bool FindJpegPacket(std::istream& stream, uint64_t fileSize, uint64_t start, Bytes& packet) {
    static const char* const kName = "ReadXmp";
    Bytes marker, segment;
    uint64_t position = start + 2; // behind the start-of-image marker
    // The walk ends at the first marker outside APP0 to APP15, so image data is never searched.
    while (ReadAt(stream, fileSize, position, 2, marker) && marker[0] == 0xFF && marker[1] >= 0xE0 &&
           marker[1] <= 0xEF) {
        const uint64_t lengthField = position + 2;
        Bytes length;
        if (!ReadAt(stream, fileSize, lengthField, 2, length))
            return false;
        // The length counts its own two bytes but not the marker. A segment at 2 with length 16
        // has its length field at 4, and the next marker is at 4 + 16 = 20.
        const uint64_t size = ImageClass::ValueAt(length, 0, 2, 1);
        // A length below 2 would not move on; a segment cut by the end of the file is not read.
        if (size < 2 || lengthField + size > fileSize)
            return false;
        // The Exif segment holds no packet: only its name is read.
        const bool candidate =
            marker[1] == 0xE1 && (size < 6 || !ReadAt(stream, fileSize, lengthField, 6, segment) ||
                                  !ImageClass::VecWordCheack(segment, 2, "Exif"));
        if (candidate && !ReadAt(stream, fileSize, lengthField, size, segment))
            return false;
        if (candidate) {
            // The segment was read from its length field on, so it holds exactly size bytes. The
            // packet returned runs to the end of the segment, padding included.
            for (uint64_t i = 0; i + kPacketBegin.size() <= size; ++i) {
                if (ImageClass::VecWordCheack(segment, i, kPacketBegin)) {
                    packet.assign(segment.begin() + static_cast<std::ptrdiff_t>(i), segment.end());
                    return true;
                }
            }
        }
        position = lengthField + size;
        DEBUG_LOG("%s-->,ifs->seekg(NEXT MARKER)", kName);
    }
    return false;
}

} // namespace

RCNVResultCode ImageClass::ReadXmp(std::istream& stream, Bytes& packet, const std::string& extension) {
    static const char* const kName = "ReadXmp";
    packet.clear();
    try {
        const FileKind kind = KindOf(extension);
        if (kind == FileKind::Jpeg || kind == FileKind::Orw) {
            const uint64_t fileSize = FileSize(stream);
            DEBUG_LOG("%s-->,ifs End", kName);
            if (stream.fail())
                return RCNV_OK;
            uint64_t start = 0;
            if (kind == FileKind::Orw) {
                Bytes offset;
                if (!ReadAt(stream, fileSize, kOrwJpegOffset, 4, offset))
                    return RCNV_OK;
                start = ImageClass::ValueAt(offset, 0, 4, 1);
                DEBUG_LOG("%s-->,ifs->seekg(ORW JPEG OFFSET)", kName);
            }
            if (FindJpegPacket(stream, fileSize, start, packet))
                DEBUG_LOG("%s-->,new *data=%08Xh", kName, AddressBits(packet.data()));
            return RCNV_OK;
        }

        if (kind == FileKind::Tiff) {
            const uint64_t fileSize = FileSize(stream);
            DEBUG_LOG("%s-->,ifs End", kName);
            if (stream.fail())
                return RCNV_OK;
            Bytes header;
            if (!ReadAt(stream, fileSize, 0, 8, header))
                return RCNV_ERR_FILE_READ;
            // Byte order as ValueAt takes it: 0 for little-endian (II), 1 for big-endian (MM).
            int order = 0;
            if (VecWordCheack(header, 0, std::string_view("II\x2A\0", 4)))
                order = 0;
            else if (VecWordCheack(header, 0, std::string_view("MM\0\x2A", 4)))
                order = 1;
            else
                return RCNV_ERR_FILE_READ;
            // The field is found through the IFD's entries, never by searching the bytes.
            const uint64_t ifd0 = ImageClass::ValueAt(header, 4, 4, order);
            Bytes count;
            if (!ReadAt(stream, fileSize, ifd0, 2, count))
                return RCNV_OK;
            DEBUG_LOG("%s-->,ifs->seekg(TIFF 0th IFD)", kName);
            // A damaged count is capped to the 12-byte entries that fit: an IFD at 900 in a
            // 1000-byte file leaves 98 bytes, so 8 entries. The read of the count proved that ifd0
            // + 2 lies within the file, so the subtraction cannot wrap.
            const uint64_t entries =
                std::min<uint64_t>(ImageClass::ValueAt(count, 0, 2, order), (fileSize - ifd0 - 2) / 12);
            Bytes table;
            if (!ReadAt(stream, fileSize, ifd0 + 2, 12 * entries, table))
                return RCNV_OK;
            for (uint64_t i = 0; i < entries; ++i) {
                const uint64_t at = 12 * i;
                if (ImageClass::ValueAt(table, at, 2, order) != kTagXmlPacket)
                    continue;
                const uint64_t size = ImageClass::ValueAt(table, at + 4, 4, order);
                // A value of up to four bytes sits in the entry itself, at its byte 8. For a
                // longer one those four bytes are its offset in the file.
                if (size <= 4) {
                    packet.assign(table.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                  table.begin() + static_cast<std::ptrdiff_t>(at + 8 + size));
                } else if (!ReadAt(stream, fileSize, ImageClass::ValueAt(table, at + 8, 4, order), size,
                                   packet)) {
                    // A field that runs past the end of the file holds no packet.
                    packet.clear();
                    return RCNV_OK;
                }
                DEBUG_LOG("%s-->,new *data=%08Xh", kName, AddressBits(packet.data()));
                return RCNV_OK;
            }
            return RCNV_OK;
        }

        if (kind == FileKind::Heif) {
            const uint64_t fileSize = FileSize(stream);
            DEBUG_LOG("%s-->,ifs.end End", kName);
            Bytes head;
            DEBUG_LOG("%s-->,ifs.beg End", kName);
            if (!ReadAt(stream, fileSize, 0, std::min(fileSize, kHeifHeadSize), head))
                return RCNV_OK;
            DEBUG_LOG("%s-->,ifs.read End", kName);
            uint64_t offset = 0, size = 0;
            // Success is judged by the low byte of the result alone. A file without an XMP item is
            // no error and leaves the packet empty.
            if ((elibRdGetHeifXmpOffsetSize(head.data(), head.size(), &offset, &size) & 0xFF) != 0 ||
                size == 0)
                return RCNV_OK;
            if (!ReadAt(stream, fileSize, offset, size, packet))
                packet.clear();
            else
                DEBUG_LOG("%s-->,new *data=%08Xh", kName, AddressBits(packet.data()));
            return RCNV_OK;
        }
        return RCNV_OK;
    } catch (const std::bad_alloc& error) {
        DEBUG_LOG("%s-->,Failed to allocate memory exceptions:%s", kName, error.what());
    } catch (...) {
    }
    // Reached after an exception, when the packet may be half filled.
    packet.clear();
    return RCNV_ERR_FILE_READ;
}

// Stores 0 when the read fails or no rating is found; rating may be null. m_lComXMPFlg tells
// whether a packet was found, even one without a rating.
RCNVResultCode ImageClass::GetRating(long* rating, std::istream& stream, const std::string& extension) {
    long found = 0;
    Bytes packet;
    const RCNVResultCode result = ReadXmp(stream, packet, extension);
    if (result != RCNV_OK) {
        m_lComXMPFlg = 0;
        found = 0;
    } else if (!packet.empty()) {
        m_lComXMPFlg = 1;
        // The first element or attribute wins; the value is its first byte.
        static constexpr std::string_view kElement = "<xmp:Rating>";
        static constexpr std::string_view kAttribute = "xmp:Rating=\"";
        // Both words are 12 characters long, so one index reaches the value of either. The strict
        // bound guarantees a byte behind the word.
        for (uint64_t i = 0; i + kElement.size() < packet.size(); ++i) {
            if (VecWordCheack(packet, i, kElement) || VecWordCheack(packet, i, kAttribute)) {
                const unsigned char c = packet[i + kElement.size()];
                // Clamps to 0 to 5: '3' gives 3, '7' gives 5, and "-1" gives 0 because '-' sorts
                // below '0'.
                found = c < '0' ? 0 : c > '5' ? 5 : c - '0';
                break;
            }
        }
    } else {
        m_lComXMPFlg = 0;
    }
    if (rating != nullptr)
        *rating = found;
    // Reading may have left the stream failed; the caller gets it back usable.
    stream.clear();
    return result == RCNV_OK ? RCNV_OK : RCNV_ERR_FILE_READ;
}
