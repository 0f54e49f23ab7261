// Writing the XMP rating into an image file or buffer: the rating values of an existing packet are
// changed in place (the packet keeps its length), or a packet of fixed size is inserted and every
// offset it displaces moves with the data.
#include "ImageClass.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "CDebugLogMac.h"
#include "RCNVClass.h"
#include "SafeFileWrite.h"
#include "exif.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Stores a rating of 0 to 5 in an image held in memory, then hands the result back as a new buffer
// or replaces the file. WriteXmp loads the bytes and picks WriteXmpHeif or WriteXmpImage by the
// path's extension. An existing packet is edited as a copy, with blanks of its padding traded
// against text so that its length stays the same and no offset in the image changes. Where a JPEG,
// ORW or TIFF has no packet, a block of kBlockSize is inserted, and the offsets it displaces are
// corrected before the insertion, while old positions still hold. A failure at any step discards
// the working image, leaving the file or the caller's buffer as it was.
constexpr const char* kXmpWriteName = "WriteXmp";

// The identifier of an XMP APP1 segment (the XMP basic namespace), followed by a zero byte.
constexpr std::string_view kXmpNamespace = "http://ns.adobe.com/xap/1.0/";
constexpr std::string_view kRdfNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
// Inserted size of a new packet and also the distance by which displaced offsets move, so
// NewPacketBlock must return exactly this many bytes.
constexpr uint64_t kBlockSize = 12288;
constexpr uint64_t kEntrySize = 12;
constexpr uint16_t kXmpWriteTagXmlPacket = 700;
constexpr uint16_t kTypeUndefined = 7;
constexpr uint16_t kXmpWriteTagExifIfd = 34665;
constexpr uint16_t kXmpWriteTagMakerNote = 37500;
constexpr uint64_t kXmpWriteOrwJpegOffset = 84;
// A value of the rating element or attribute is at most this long.
constexpr uint64_t kMaxValueLength = 10;
// The start tag of the description that declares the xmp namespace ends within this many bytes.
constexpr uint64_t kMaxDescriptionTag = 10000;

constexpr std::string_view kWrappedStart = "<?xpacket begin";
constexpr std::string_view kUnwrappedStart = "<x:xmpmeta xmlns:x";
constexpr std::string_view kTrailer = "<?xpacket end";
constexpr std::string_view kMetaEnd = "</x:xmpmeta>";
constexpr std::string_view kDescription = "<rdf:Description rdf:about=";
constexpr std::string_view kXmpDeclaration = "xmlns:xmp=";
constexpr std::string_view kDescriptionEnd = "</rdf:Description>";
constexpr std::string_view kRatingElement = "<xmp:Rating>";
constexpr std::string_view kRatingAttribute = "xmp:Rating=\"";
constexpr std::string_view kMicrosoftRating = "<MicrosoftPhoto:Rating>";
constexpr std::string_view kMicrosoftRatingAttribute = "MicrosoftPhoto:Rating=\"";

bool IsBlank(unsigned char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The limit applies to where a match starts, not to where it ends. npos means not found.
size_t Find(const Bytes& bytes, std::string_view word, size_t from = 0, size_t until = std::string::npos) {
    const size_t end = std::min(until, bytes.size());
    for (size_t i = from; i < end; ++i)
        if (ImageClass::VecWordCheack(bytes, i, word))
            return i;
    return std::string::npos;
}

std::string Percent(long rating) {
    // Indexed directly, so the rating must be 0 to 5, which WriteXmp checks before anything else.
    // A rating of 3 gives "50".
    static const char* const kPercent[] = {"0", "1", "25", "50", "75", "99"};
    return kPercent[rating];
}

void Append(Bytes& bytes, std::string_view text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// The block of a new packet: for a JPEG a whole APP1 segment, for a TIFF the packet alone; either
// kBlockSize bytes, the packet padded with blanks up to its trailer.
Bytes NewPacketBlock(long rating, bool segment) {
    Bytes block;
    block.reserve(kBlockSize);
    if (segment) {
        // The segment length counts itself but not the two marker bytes: 12288 - 2 = 12286, or
        // 0x2FFE, stored as 0x2F and 0xFE.
        const unsigned char marker[] = {0xFF, 0xE1, static_cast<unsigned char>((kBlockSize - 2) >> 8),
                                        static_cast<unsigned char>((kBlockSize - 2) & 0xFF)};
        block.insert(block.end(), std::begin(marker), std::end(marker));
        Append(block, kXmpNamespace);
        block.push_back(0);
    }
    Append(block, "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>");
    Append(block, "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">");
    Append(block, "<rdf:RDF xmlns:rdf=\"");
    Append(block, kRdfNamespace);
    Append(block, "\">");
    Append(block, "<rdf:Description rdf:about=\"\" xmlns:xmp=\"");
    Append(block, kXmpNamespace);
    Append(block, "\">");
    Append(block, std::string(kRatingElement) + static_cast<char>('0' + rating) + "</xmp:Rating>");
    Append(block, "</rdf:Description></rdf:RDF></x:xmpmeta>");
    const std::string trailer = "<?xpacket end='w'?>";
    // The 19-byte trailer has to end exactly at kBlockSize, so blanks fill the block up to 12269.
    // This padding is what later edits by XMPTagValueChange and XMPTagValueAdd draw on.
    block.resize(kBlockSize - trailer.size(), ' ');
    Append(block, trailer);
    return block;
}

// Adds delta to the value when it is at least from; false when the result does not fit.
bool MoveIfBehind(Bytes& bytes, uint64_t position, int width, uint64_t from, uint64_t delta) {
    // Works on big-endian values and leaves one below from unchanged, which still counts as
    // success.
    uint64_t value = 0;
    if (!ImageClass::BufGetValue(bytes, position, width, 1, value))
        return false;
    if (value < from)
        return true;
    // A 4-byte 0xFFFFF000 plus 0x3000 is 0x100002000, which no longer fits and is refused. Width 8
    // is left out because shifting a 64-bit value by 64 bits is undefined.
    if (width < 8 && (value + delta) >> (8 * width) != 0)
        return false;
    return ImageClass::BufSetValue(bytes, value + delta, position, width, 1);
}

// The ORW header and its attachment table after kBlockSize bytes were inserted at w.
bool MoveOrwHeader(Bytes& image, uint64_t w) {
    // WriteXmpImage calls this before the bytes go in, so the table is still read at its old
    // position. The last header field touched ends at byte 140, within the 144 required here. An
    // error may leave some fields already moved, so the caller must then drop the image.
    const uint64_t size = image.size();
    if (size < 144)
        return false;
    const uint64_t table = ImageClass::ValueAt(image, 68, 8, 1);
    // An offset of 0 means there is no attachment table, and just the fixed header fields are
    // moved.
    if (table >= 1) {
        uint64_t records = 0, kind = 0;
        if (ImageClass::ValueAt(image, 64, 4, 1) == 0 ||
            !ImageClass::BufGetValue(image, table, 4, 1, records) ||
            !ImageClass::BufGetValue(image, table + 20, 4, 1, kind))
            return false;
        // The records start 68 bytes into the table and each begins with an 8-byte offset. The
        // value at table byte 20 decides how far apart they are, 36 or 80 bytes.
        const uint64_t recordSize = kind == 1 ? 36 : 80;
        if (table > size || !ImageClass::Fits(table + 68, records * recordSize, size))
            return false;
        for (uint64_t i = 0; i < records; ++i)
            if (!MoveIfBehind(image, table + 68 + i * recordSize, 8, w, kBlockSize))
                return false;
        if (!MoveIfBehind(image, 68, 8, w, kBlockSize))
            return false;
    }
    // The embedded JPEG grows; the offsets behind it move. Bytes 136-139 hold the offset of the RAW
    // sensor data, which lies behind the JPEG.
    if (!MoveIfBehind(image, 88, 4, 0, kBlockSize))
        return false;
    for (uint64_t position : {92, 100, 120, 128, 136})
        if (!MoveIfBehind(image, position, 4, w, kBlockSize))
            return false;
    return true;
}

} // namespace

// Collects the positions the editing methods need in one pass; npos marks what was not found. For
// the ratings the first match counts, while description and insertPoint follow the latest match.
// An edit makes the positions stale, so callers index again after changing the packet.
ImageClass::XmpIndex ImageClass::IndexXmpPacket(const Bytes& packet, bool wrapped) {
    XmpIndex index;
    bool xmpDeclared = false;
    for (size_t i = 0; i < packet.size(); ++i) {
        if (VecWordCheack(packet, i, kDescription)) {
            index.description = i;
            xmpDeclared = false;
        } else if (VecWordCheack(packet, i, kXmpDeclaration)) {
            // New text goes right behind the '>' that closes the start tag of the description
            // declaring the prefix. The '=' in the searched word keeps longer prefixes such as
            // xmpMM from matching.
            if (index.description != std::string::npos) {
                const size_t close =
                    Find(packet, ">", index.description, index.description + kMaxDescriptionTag);
                if (close != std::string::npos) {
                    index.insertPoint = close + 1;
                    xmpDeclared = true;
                }
            }
        } else if (VecWordCheack(packet, i, kDescriptionEnd)) {
            if (xmpDeclared && index.descriptionEnd == std::string::npos)
                index.descriptionEnd = i;
        } else if (VecWordCheack(packet, i, kRatingElement)) {
            if (index.ratingElement == std::string::npos)
                index.ratingElement = i;
        } else if (VecWordCheack(packet, i, kRatingAttribute)) {
            if (index.ratingAttribute == std::string::npos)
                index.ratingAttribute = i;
        } else if (VecWordCheack(packet, i, kMicrosoftRating)) {
            if (index.microsoftRating == std::string::npos)
                index.microsoftRating = i;
        } else if (VecWordCheack(packet, i, kMicrosoftRatingAttribute)) {
            if (index.microsoftAttribute == std::string::npos)
                index.microsoftAttribute = i;
        } else if (VecWordCheack(packet, i, kTrailer) || (!wrapped && VecWordCheack(packet, i, kMetaEnd))) {
            index.packetEnd = i;
            break;
        }
    }
    return index;
}

// Finds a blank that can be removed or doubled without altering content, searching backwards from
// the packet's end. The run of blanks must lie between a '>' or newline and a '<'. With '>' at 10,
// blanks at 11 to 13 and '<' at 14, the result is 13; blanks that follow text are skipped.
size_t ImageClass::GetXMPSpace(const Bytes& packet) {
    const size_t end = IndexXmpPacket(packet, false).packetEnd;
    if (end == std::string::npos)
        return std::string::npos;
    for (size_t q = end; q >= 2; --q) {
        if (packet[q] != '<' || packet[q - 1] != ' ')
            continue;
        size_t k = q - 1;
        while (k > 0 && packet[k - 1] == ' ')
            --k;
        if (k > 0 && (packet[k - 1] == '>' || packet[k - 1] == '\n'))
            return q - 1;
    }
    return std::string::npos;
}

// Shortens the packet by one blank and is the counterpart of AddPadding. It returns false when no
// spare blank is left, which is how an edit learns that the packet is too full.
bool ImageClass::RemovePadding(Bytes& packet, bool wrapped) {
    size_t at = std::string::npos;
    if (wrapped) {
        // The blank right before the trailer stays; the one before it goes.
        const size_t trailer = IndexXmpPacket(packet, true).packetEnd;
        if (trailer != std::string::npos && trailer >= 2 && IsBlank(packet[trailer - 2]))
            at = trailer - 2;
    } else {
        at = GetXMPSpace(packet);
    }
    if (at == std::string::npos)
        return false;
    packet.erase(packet.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

// Lengthens the padding by one blank, making up for a removed character. A wrapped packet takes it
// right before the trailer; an unwrapped one needs an existing blank between tags to extend.
bool ImageClass::AddPadding(Bytes& packet, bool wrapped) {
    const size_t at = wrapped ? IndexXmpPacket(packet, true).packetEnd : GetXMPSpace(packet);
    if (at == std::string::npos)
        return false;
    packet.insert(packet.begin() + static_cast<std::ptrdiff_t>(at), ' ');
    return true;
}

// Replaces the value behind the first occurrence of tag and keeps the packet's length by taking
// from or giving to the padding. On failure the packet may be partly edited, so callers pass a
// copy and discard it.
bool ImageClass::XMPTagValueChange(Bytes& packet, bool wrapped, std::string_view tag, char terminator,
                                   const std::string& value) {
    // Positions are looked up afresh before each step: every edit may move what follows it.
    auto locate = [&](size_t& start, size_t& length) {
        const size_t end = IndexXmpPacket(packet, wrapped).packetEnd;
        const size_t at = Find(packet, tag, 0, end);
        if (at == std::string::npos)
            return false;
        // The value reaches up to the terminator. When none follows within kMaxValueLength
        // characters, length becomes npos although the tag was found, so callers test both
        // results.
        start = at + tag.size();
        const size_t close =
            Find(packet, std::string_view(&terminator, 1), start, start + kMaxValueLength + 1);
        length = close == std::string::npos ? std::string::npos : close - start;
        return true;
    };
    // The caller found the tag; when it is not there any more (or lies behind the packet's end),
    // the change would silently not happen.
    size_t start = 0, length = 0;
    if (!locate(start, length) || length == std::string::npos)
        return false;
    if (value.size() > length) {
        // Room is made before the value grows. From "1" to "25" one blank leaves the padding and
        // one goes in before the old digit, giving two characters for the copy below to overwrite.
        // The padding may lie ahead of the tag, hence the second lookup.
        for (size_t k = length; k < value.size(); ++k)
            if (!RemovePadding(packet, wrapped))
                return false;
        if (!locate(start, length) || length == std::string::npos)
            return false;
        packet.insert(packet.begin() + static_cast<std::ptrdiff_t>(start), value.size() - length, ' ');
    } else if (value.size() < length) {
        // The surplus is cut from the front of the value and returned as padding. From "25" to "0"
        // the '2' goes, one blank is added, and the remaining '5' is overwritten.
        packet.erase(packet.begin() + static_cast<std::ptrdiff_t>(start),
                     packet.begin() + static_cast<std::ptrdiff_t>(start + length - value.size()));
        for (size_t k = value.size(); k < length; ++k)
            if (!AddPadding(packet, wrapped))
                return false;
        if (!locate(start, length) || length != value.size())
            return false;
    }
    std::copy(value.begin(), value.end(), packet.begin() + static_cast<std::ptrdiff_t>(start));
    return true;
}

// Pays for the text first, one blank per character, and then inserts it at insertPoint. The index
// is built after the removals because these can shift that point.
bool ImageClass::XMPTagValueAdd(Bytes& packet, bool wrapped, const std::string& text) {
    for (size_t k = 0; k < text.size(); ++k)
        if (!RemovePadding(packet, wrapped))
            return false;
    const XmpIndex index = IndexXmpPacket(packet, wrapped);
    if (index.insertPoint == std::string::npos || index.packetEnd == std::string::npos ||
        index.insertPoint > index.packetEnd)
        return false;
    packet.insert(packet.begin() + static_cast<std::ptrdiff_t>(index.insertPoint), text.begin(), text.end());
    return true;
}

// Sets the rating in whichever forms the packet has, or adds an element when it has neither. The
// Microsoft percentage is updated where present but not added. Success requires an unchanged
// length, which lets the caller copy the packet back over the old one.
bool ImageClass::UpdateXmpPacket(Bytes& packet, bool wrapped, long rating) {
    const size_t length = packet.size();
    XmpIndex index = IndexXmpPacket(packet, wrapped);
    if (index.packetEnd == std::string::npos || index.description == std::string::npos)
        return false;
    const std::string digit(1, static_cast<char>('0' + rating));
    const bool hadRating =
        index.ratingElement != std::string::npos || index.ratingAttribute != std::string::npos;
    if (index.ratingElement != std::string::npos &&
        !XMPTagValueChange(packet, wrapped, kRatingElement, '<', digit))
        return false;
    if (index.ratingAttribute != std::string::npos &&
        !XMPTagValueChange(packet, wrapped, kRatingAttribute, '"', digit))
        return false;
    if (!hadRating) {
        index = IndexXmpPacket(packet, wrapped);
        if (index.insertPoint == std::string::npos || index.insertPoint < 2)
            return false;
        std::string text = std::string(kRatingElement) + digit + "</xmp:Rating>";
        // insertPoint lies one past the '>', so two before it is the slash of an empty element.
        // Removing the slash frees one character, which goes to the padding.
        if (packet[index.insertPoint - 2] == '/') {
            // An empty-element description opens up to hold the rating, and is closed after it.
            packet.erase(packet.begin() + static_cast<std::ptrdiff_t>(index.insertPoint - 2));
            if (!AddPadding(packet, wrapped))
                return false;
            // The 26-character rating element and the 18-character end tag need 44 blanks. One of
            // them was just gained from the slash, so the padding shrinks by 43 in total.
            text += kDescriptionEnd;
        } else if (index.descriptionEnd == std::string::npos) {
            text += kDescriptionEnd;
        }
        if (!XMPTagValueAdd(packet, wrapped, text))
            return false;
    }
    // The percentage in either form: packets written by other tools hold it as an attribute.
    index = IndexXmpPacket(packet, wrapped);
    if (index.microsoftRating != std::string::npos &&
        !XMPTagValueChange(packet, wrapped, kMicrosoftRating, '<', Percent(rating)))
        return false;
    if (index.microsoftAttribute != std::string::npos &&
        !XMPTagValueChange(packet, wrapped, kMicrosoftRatingAttribute, '"', Percent(rating)))
        return false;
    return packet.size() == length;
}

// Changes just an existing rating element and inserts nothing. A missing item or element yields
// RCNV_ERR_UNSUPPORTED, whereas an element that cannot be rewritten yields RCNV_ERR_FILE_READ.
RCNVResultCode ImageClass::WriteXmpHeif(Bytes& image, long rating) {
    uint64_t offset = 0, size = 0;
    if ((elibRdGetHeifXmpOffsetSize(image.data(), image.size(), &offset, &size) & 0xFF) != 0 || offset == 0 ||
        size == 0 || !ImageClass::Fits(offset, size, image.size())) {
        DEBUG_LOG("%s-->,HEIF XMP item not found", kXmpWriteName);
        return RCNV_ERR_UNSUPPORTED;
    }
    Bytes item(image.begin() + static_cast<std::ptrdiff_t>(offset),
               image.begin() + static_cast<std::ptrdiff_t>(offset + size));
    size_t found = std::string::npos;
    for (size_t i = 0; i + kRatingElement.size() + 1 < item.size(); ++i) {
        if (VecWordCheack(item, i, kRatingElement)) {
            found = i;
            break;
        }
    }
    if (found == std::string::npos) {
        DEBUG_LOG("%s-->,HEIF XMP has no rating element", kXmpWriteName);
        return RCNV_ERR_UNSUPPORTED;
    }
    // The item cannot change its length; a longer or shorter value is evened out by the padding.
    const bool wrapped = Find(item, kTrailer) != std::string::npos;
    if (!XMPTagValueChange(item, wrapped, kRatingElement, '<',
                           std::string(1, static_cast<char>('0' + rating))) ||
        item.size() != size) {
        DEBUG_LOG("%s-->,XMP packet cannot be changed", kXmpWriteName);
        return RCNV_ERR_FILE_READ;
    }
    // The image is written to just here, after the edit has succeeded with the item's size
    // unchanged.
    std::copy(item.begin(), item.end(), image.begin() + static_cast<std::ptrdiff_t>(offset));
    return RCNV_OK;
}

RCNVResultCode ImageClass::WriteXmpImage(Bytes& image, FileKind kind, long rating) {
    const uint64_t size = image.size();
    const bool tiff = kind == FileKind::Tiff;

    // The Exif segment of the JPEG (for ORW the JPEG the header names).
    uint64_t cursor = 0, exifEnd = 0;
    if (kind == FileKind::Orw &&
        (!BufGetValue(image, kXmpWriteOrwJpegOffset, 4, 1, cursor) || cursor >= size)) {
        DEBUG_LOG("%s-->,ORW JPEG offset error", kXmpWriteName);
        return RCNV_ERR_FILE_READ;
    }
    if (!tiff) {
        // Searches byte by byte instead of following segment lengths. The ten bytes required cover
        // the marker, the length, the name and the two bytes after it.
        for (;; ++cursor) {
            if (!ImageClass::Fits(cursor, 10, size)) {
                DEBUG_LOG("%s-->,Exif segment not found", kXmpWriteName);
                return RCNV_ERR_FILE_READ;
            }
            if (image[cursor] == 0xFF && image[cursor + 1] == 0xE1 &&
                VecWordCheack(image, cursor + 4, "Exif"))
                break;
        }
        // The length includes its own two bytes, so just the marker is added: a segment at 2 with
        // length 4096 ends at 2 + 2 + 4096 = 4100. A new packet segment is inserted at this
        // position.
        exifEnd = cursor + 2 + ImageClass::ValueAt(image, cursor + 2, 2, 1);
        if (exifEnd > size) {
            DEBUG_LOG("%s-->,Exif segment error", kXmpWriteName);
            return RCNV_ERR_FILE_READ;
        }
    }

    // The TIFF header: the start of a TIFF file, inside the Exif segment of a JPEG.
    uint64_t base = std::string::npos;
    // For a TIFF the bound allows position 0 alone. In a JPEG the header usually follows the name
    // and its two zero bytes, ten bytes behind the marker. The offsets inside the TIFF structure
    // count from base, not from the start of the image.
    for (uint64_t at = cursor; at + 8 <= (tiff ? 8 : exifEnd); ++at) {
        if (VecWordCheack(image, at, std::string_view("II\x2A\0", 4)) ||
            VecWordCheack(image, at, std::string_view("MM\0\x2A", 4))) {
            base = at;
            break;
        }
    }
    if (base == std::string::npos) {
        DEBUG_LOG("%s-->,TIFF header not found", kXmpWriteName);
        return RCNV_ERR_FILE_READ;
    }
    const int order = image[base] == 'M' ? 1 : 0;

    // The packet: the XMLPacket field of a TIFF's 0th IFD; an XMP APP1 segment among the APPn
    // segments behind the Exif segment of a JPEG.
    uint64_t packetStart = std::string::npos, packetEnd = 0;
    if (tiff) {
        const uint64_t ifd0 = base + ImageClass::ValueAt(image, base + 4, 4, order);
        uint64_t count = 0;
        if (!BufGetValue(image, ifd0, 2, order, count) || !ImageClass::Fits(ifd0 + 2, 12 * count, size)) {
            DEBUG_LOG("%s-->,0th IFD error", kXmpWriteName);
            return RCNV_ERR_FILE_READ;
        }
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t at = ifd0 + 2 + 12 * i;
            if (ImageClass::ValueAt(image, at, 2, order) != kXmpWriteTagXmlPacket)
                continue;
            const uint64_t length = ImageClass::ValueAt(image, at + 4, 4, order);
            // A value of at most four bytes lies in the entry itself; otherwise the entry holds
            // its offset from base.
            packetStart = length <= 4 ? at + 8 : base + ImageClass::ValueAt(image, at + 8, 4, order);
            packetEnd = packetStart + length;
            if (!ImageClass::Fits(packetStart, length, size)) {
                DEBUG_LOG("%s-->,XMP field error", kXmpWriteName);
                return RCNV_ERR_FILE_READ;
            }
            break;
        }
    } else {
        for (uint64_t at = exifEnd; ImageClass::Fits(at, 4, size);) {
            const uint64_t marker = ImageClass::ValueAt(image, at, 2, 1);
            const uint64_t length = ImageClass::ValueAt(image, at + 2, 2, 1);
            if (marker < 0xFFE0 || marker > 0xFFEF || length < 2 || !ImageClass::Fits(at + 2, length, size))
                break;
            const uint64_t signature = at + 4;
            // The identifier and its zero byte must lie within this segment, not merely within the
            // image. They take 29 bytes after the four of marker and length, so the packet starts
            // at at + 33.
            if (marker == 0xFFE1 && VecWordCheack(image, signature, kXmpNamespace) &&
                ImageClass::Fits(signature, kXmpNamespace.size() + 1, at + 2 + length) &&
                image[signature + kXmpNamespace.size()] == 0) {
                packetStart = signature + kXmpNamespace.size() + 1;
                packetEnd = at + 2 + length;
                break;
            }
            at += 2 + length;
        }
    }

    if (packetStart != std::string::npos) {
        bool wrapped = true;
        if (VecWordCheack(image, packetStart, kUnwrappedStart)) {
            wrapped = false;
        } else if (!VecWordCheack(image, packetStart, kWrappedStart)) {
            DEBUG_LOG("%s-->,XMP packet start unknown", kXmpWriteName);
            return RCNV_ERR_FILE_READ;
        }
        // Edited as a copy, so a failed update leaves the image alone. The copy back fits because
        // UpdateXmpPacket succeeds just when the length is unchanged.
        Bytes packet(image.begin() + static_cast<std::ptrdiff_t>(packetStart),
                     image.begin() + static_cast<std::ptrdiff_t>(packetEnd));
        if (!UpdateXmpPacket(packet, wrapped, rating)) {
            DEBUG_LOG("%s-->,XMP packet cannot be changed", kXmpWriteName);
            return RCNV_ERR_FILE_READ;
        }
        std::copy(packet.begin(), packet.end(), image.begin() + static_cast<std::ptrdiff_t>(packetStart));
        return RCNV_OK;
    }

    if (!tiff) {
        // Behind the Exif segment nothing of the TIFF structure should lie; a maker note that does
        // moves with the new segment.
        const uint64_t ifd0 = base + ImageClass::ValueAt(image, base + 4, 4, order);
        uint64_t count = 0;
        if (!BufGetValue(image, ifd0, 2, order, count) || !ImageClass::Fits(ifd0 + 2, 12 * count, size)) {
            DEBUG_LOG("%s-->,0th IFD error", kXmpWriteName);
            return RCNV_ERR_FILE_READ;
        }
        uint64_t exifIfd = 0, exifCount = 0;
        for (uint64_t i = 0; i < count; ++i)
            if (ImageClass::ValueAt(image, ifd0 + 2 + 12 * i, 2, order) == kXmpWriteTagExifIfd)
                exifIfd = base + ImageClass::ValueAt(image, ifd0 + 2 + 12 * i + 8, 4, order);
        if (exifIfd != 0 && BufGetValue(image, exifIfd, 2, order, exifCount) &&
            ImageClass::Fits(exifIfd + 2, 12 * exifCount, size)) {
            for (uint64_t i = 0; i < exifCount; ++i) {
                const uint64_t at = exifIfd + 2 + 12 * i;
                if (ImageClass::ValueAt(image, at, 2, order) != kXmpWriteTagMakerNote ||
                    ImageClass::ValueAt(image, at + 4, 4, order) <= 4)
                    continue;
                const uint64_t offset = ImageClass::ValueAt(image, at + 8, 4, order);
                // The offset counts from base while exifEnd is a position in the image, so base is
                // added for the comparison. With base 12 and exifEnd 4100, an offset of 5000 means
                // position 5012 and becomes 5000 + 12288 = 17288.
                if (base + offset >= exifEnd) {
                    if (offset + kBlockSize > 0xFFFFFFFF)
                        return RCNV_ERR_FILE_READ;
                    BufSetValue(image, offset + kBlockSize, at + 8, 4, order);
                }
            }
        }
        // Must come before the insertion, as the header's offsets are compared with exifEnd in the
        // old layout.
        if (kind == FileKind::Orw && !MoveOrwHeader(image, exifEnd)) {
            DEBUG_LOG("%s-->,ORW header error", kXmpWriteName);
            return RCNV_ERR_FILE_READ;
        }
        const Bytes block = NewPacketBlock(rating, true);
        image.insert(image.begin() + static_cast<std::ptrdiff_t>(exifEnd), block.begin(), block.end());
        return RCNV_OK;
    }

    // A TIFF gains an entry in its 0th IFD and the packet block before its 1st IFD (or right behind
    // the 0th IFD); every offset behind either place moves.
    TiffLayout layout;
    if (!ReadTiffLayout(image, base, layout)) {
        DEBUG_LOG("%s-->,TIFF structure error", kXmpWriteName);
        return RCNV_ERR_FILE_READ;
    }
    const TiffIfd& ifd0 = layout.ifd0;
    // TIFF entries are sorted by tag, so the number of smaller tags is the slot for the new entry.
    const uint64_t index = static_cast<uint64_t>(
        std::count_if(ifd0.entries.begin(), ifd0.entries.end(),
                      [](const TiffEntry& entry) { return entry.tag < kXmpWriteTagXmlPacket; }));
    const uint64_t entryAt = ifd0.position + 2 + kEntrySize * index;
    const uint64_t blockAt = layout.ifd1.Present() ? layout.ifd1.position : ifd0.link + 4;
    // Where the block will lie once both insertions are done. For an IFD at 8 with 10 entries,
    // slot 6 and no 1st IFD, the entry goes to 82 and the block to 134; the 12 bytes of the entry
    // push the block to 146.
    const uint64_t blockOffset = blockAt + (entryAt <= blockAt ? kEntrySize : 0) - base;
    // The entry count is a 2-byte field, and a block position inside the 0th IFD would split its
    // table. OffSetChangeAll receives both places in the old layout, so it has to run before
    // either insertion.
    if (ifd0.entries.size() >= 0xFFFF || (blockAt > ifd0.position && blockAt < ifd0.link + 4) ||
        blockOffset > 0xFFFFFFFF ||
        !OffSetChangeAll(image, layout, {{entryAt, kEntrySize}, {blockAt, kBlockSize}})) {
        DEBUG_LOG("%s-->,TIFF structure cannot be moved, %s", kXmpWriteName,
                  layout.unrelocatable != nullptr ? layout.unrelocatable : "offsets");
        return RCNV_ERR_FILE_READ;
    }
    // The count sits at the start of the IFD, so it is updated while ifd0.position is still valid.
    BufSetValue(image, ifd0.entries.size() + 1, ifd0.position, 2, order);

    Bytes entry(kEntrySize, 0);
    BufSetValue(entry, kXmpWriteTagXmlPacket, 0, 2, order);
    // Elements of this type are one byte each, so the count written next is the block's size in
    // bytes.
    BufSetValue(entry, kTypeUndefined, 2, 2, order);
    BufSetValue(entry, kBlockSize, 4, 4, order);
    BufSetValue(entry, blockOffset, 8, 4, order);
    const Bytes block = NewPacketBlock(rating, false);
    // The later insertion first, so that the earlier position still holds.
    const auto at = [&](uint64_t position) { return image.begin() + static_cast<std::ptrdiff_t>(position); };
    // The comparison has to match the one in blockOffset. When both places coincide, the entry is
    // inserted second and ends up before the block, as the offset assumes.
    if (entryAt <= blockAt) {
        image.insert(at(blockAt), block.begin(), block.end());
        image.insert(at(entryAt), entry.begin(), entry.end());
    } else {
        image.insert(at(entryAt), entry.begin(), entry.end());
        image.insert(at(blockAt), block.begin(), block.end());
    }
    return RCNV_OK;
}

// Works on the buffer when data points to one, otherwise on the file at path. The path is needed
// in either case, because its extension selects the format.
RCNVResultCode ImageClass::WriteXmp(const char* path, long rating, unsigned char** data,
                                    unsigned long* size) {
    try {
        if (path == nullptr || rating < 0 || rating > 5) {
            DEBUG_LOG("%s-->,Rating parameter is invalid, rating=%ld", kXmpWriteName, rating);
            return RCNV_ERR_FILE_READ;
        }
        const bool bufferMode = data != nullptr && *data != nullptr;
        Bytes image;
        if (bufferMode) {
            if (size == nullptr || *size == 0)
                return RCNV_ERR_FILE_READ;
            // The caller's buffer is copied and not modified, so it is intact after a failure.
            image.assign(*data, *data + *size);
        } else {
            unsigned char* bytes = nullptr;
            unsigned long count = 0;
            const RCNVResultCode read = ReadBinaryFile(path, &bytes, &count);
            // Owns the array from here on, so it is released on the early return and also if the
            // copy below throws.
            const std::unique_ptr<unsigned char[]> owned(bytes);
            if (read != RCNV_OK || count == 0) {
                DEBUG_LOG("%s-->,Image file read error, filePath=%s", kXmpWriteName, path);
                return RCNV_ERR_FILE_READ;
            }
            image.assign(bytes, bytes + count);
        }

        const FileKind kind = KindOf(RCNVClass::GetFileExtension(path));
        RCNVResultCode result = RCNV_ERR_FILE_READ;
        if (kind == FileKind::Heif)
            result = WriteXmpHeif(image, rating);
        else if (kind != FileKind::Other)
            result = WriteXmpImage(image, kind, rating);
        else
            DEBUG_LOG("%s-->,Extension is not an image type, filePath=%s", kXmpWriteName, path);
        if (result != RCNV_OK)
            return result;

        if (bufferMode) {
            // The caller receives a new array to release with delete[]. The pointer to the input
            // is overwritten but that buffer is not freed here, so the caller must keep its own
            // pointer to it. Both outputs are set after the allocation, the step that can throw.
            auto changed = std::make_unique<unsigned char[]>(image.size());
            memcpy(changed.get(), image.data(), image.size());
            DEBUG_LOG("%s-->,new *data=%08Xh", kXmpWriteName, AddressBits(changed.get()));
            *size = image.size();
            *data = changed.release();
            return RCNV_OK;
        }
        // Reached after all edits have succeeded in memory, so a failed edit never touches the
        // file.
        if (ReplaceFileAtomically(path, image.data(), image.size()) != FileWriteResult::Ok) {
            DEBUG_LOG("%s-->,Image file write error, filePath=%s", kXmpWriteName, path);
            return RCNV_ERR_FILE_READ;
        }
        return RCNV_OK;
    } catch (const std::bad_alloc& error) {
        DEBUG_LOG("%s-->,Failed to allocate memory exceptions:%s", kXmpWriteName, error.what());
    } catch (...) {
        DEBUG_LOG("%s-->,Unknown error", kXmpWriteName);
    }
    return RCNV_ERR_FILE_READ;
}
