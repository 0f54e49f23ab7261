#include "HeifBoxInfo.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "DebugLog.h"

namespace Peloria::Heif {

namespace {

bool TypeIs(const char type[4], const char* name) {
    return std::memcmp(type, name, 4) == 0;
}

// Box types with a reader of their own; the others are stepped over.
bool IsReadType(const char type[4]) {
    static const char* const kTypes[] = {"ftyp", "meta", "iinf", "infe", "iref", "iloc", "iprp", "ipco",
                                         "irot", "ispe", "pixi", "pitm", "idat", "ipma", "hvcC", "auxC"};
    for (const char* name : kTypes) {
        if (TypeIs(type, name))
            return true;
    }
    return false;
}

// HEVC NAL unit types: below 32 a coded slice, then the video, sequence and picture parameter sets.
constexpr unsigned kParameterSetUnits = 32;
constexpr unsigned kSpsUnit = 33;
constexpr unsigned kPpsUnit = 34;
// The slices of an IDR picture, which names no reference picture: any other slice makes the
// decoder build every picture it names, at full size, before it decodes.
constexpr unsigned kIdrUnits[] = {19, 20};
// More than the fields up to the picture size take, emulation-prevention bytes included.
constexpr size_t kSpsBytesRead = 256;

// The bits of a NAL unit's payload, most significant first; reads past the end fail.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool Bits(unsigned count, uint32_t& value) {
        value = 0;
        if (count > 32 || count > m_size * 8 - m_bit)
            return false;
        for (unsigned i = 0; i < count; ++i, ++m_bit)
            value = (value << 1) | ((m_data[m_bit / 8] >> (7 - m_bit % 8)) & 1u);
        return true;
    }

    bool Skip(size_t count) {
        if (count > m_size * 8 - m_bit)
            return false;
        m_bit += count;
        return true;
    }

    // An unsigned Exp-Golomb number; at most 2^32 - 2.
    bool Golomb(uint64_t& value) {
        unsigned zeros = 0;
        uint32_t bit = 0;
        while (Bits(1, bit) && bit == 0) {
            if (++zeros > 31)
                return false;
        }
        uint32_t rest = 0;
        if (bit != 1 || !Bits(zeros, rest))
            return false;
        value = (uint64_t{1} << zeros) - 1 + rest;
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_bit = 0;
};

// The coded picture size of a sequence parameter set NAL unit (header included).
bool CodedSizeOfSps(const uint8_t* unit, size_t size, uint64_t& width, uint64_t& height) {
    // A 0x03 after two zero bytes only keeps the bytes from looking like a start code.
    uint8_t raw[kSpsBytesRead];
    size_t length = 0;
    unsigned zeros = 0;
    for (size_t i = 0; i < size && length < sizeof raw; ++i) {
        if (zeros >= 2 && unit[i] == 3) {
            zeros = 0;
            continue;
        }
        raw[length++] = unit[i];
        zeros = unit[i] == 0 ? zeros + 1 : 0;
    }
    BitReader bits(raw, length);
    uint32_t header = 0;
    uint32_t subLayers = 0;
    if (!bits.Bits(16, header) || ((header >> 9) & 0x3F) != kSpsUnit || !bits.Skip(4) ||
        !bits.Bits(3, subLayers) || !bits.Skip(1))
        return false;
    // profile_tier_level: the general profile (88 bits) and level (8), then which sub-layers carry
    // a profile or a level of their own, padded to eight entries, then those.
    constexpr size_t kProfileBits = 88;
    constexpr size_t kLevelBits = 8;
    if (!bits.Skip(kProfileBits + kLevelBits))
        return false;
    bool profilePresent[8] = {};
    bool levelPresent[8] = {};
    for (uint32_t i = 0; i < subLayers; ++i) {
        uint32_t profile = 0;
        uint32_t level = 0;
        if (!bits.Bits(1, profile) || !bits.Bits(1, level))
            return false;
        profilePresent[i] = profile != 0;
        levelPresent[i] = level != 0;
    }
    if (subLayers > 0 && !bits.Skip(2 * (8 - subLayers)))
        return false;
    for (uint32_t i = 0; i < subLayers; ++i) {
        if ((profilePresent[i] && !bits.Skip(kProfileBits)) || (levelPresent[i] && !bits.Skip(kLevelBits)))
            return false;
    }
    uint64_t parameterSet = 0;
    uint64_t chroma = 0;
    if (!bits.Golomb(parameterSet) || !bits.Golomb(chroma) || (chroma == 3 && !bits.Skip(1)))
        return false;
    return bits.Golomb(width) && bits.Golomb(height) && width != 0 && height != 0;
}

} // namespace

CHeifBoxInfo::CHeifBoxInfo() = default;

CHeifBoxInfo::~CHeifBoxInfo() {
    delete[] m_innerJpeg;
}

// ---------------------------------------------------------------------------------------------------------
// Primitives

uint64_t CHeifBoxInfo::Position() {
    if (m_stream == nullptr || !*m_stream)
        return UINT64_MAX;
    const std::streamoff position = m_stream->tellg();
    return position < 0 ? UINT64_MAX : static_cast<uint64_t>(position);
}

bool CHeifBoxInfo::ReadBytes(void* destination, uint64_t count) {
    const uint64_t position = Position();
    if (position > m_end || count > m_end - position)
        return false;
    if (count == 0)
        return true;
    m_stream->read(static_cast<char*>(destination), static_cast<std::streamsize>(count));
    return static_cast<uint64_t>(m_stream->gcount()) == count;
}

bool CHeifBoxInfo::ReadNumber(uint64_t& value, unsigned bytes) {
    value = 0;
    uint8_t raw[8];
    if (bytes > sizeof raw || !ReadBytes(raw, bytes))
        return false;
    for (unsigned i = 0; i < bytes; ++i)
        value = (value << 8) | raw[i];
    return true;
}

bool CHeifBoxInfo::Read8(uint8_t& value) {
    return ReadBytes(&value, 1);
}

bool CHeifBoxInfo::Read16(uint16_t& value) {
    uint64_t wide = 0;
    const bool ok = ReadNumber(wide, 2);
    value = static_cast<uint16_t>(wide);
    return ok;
}

bool CHeifBoxInfo::Read32(uint32_t& value) {
    uint64_t wide = 0;
    const bool ok = ReadNumber(wide, 4);
    value = static_cast<uint32_t>(wide);
    return ok;
}

bool CHeifBoxInfo::SeekTo(uint64_t position) {
    if (m_stream == nullptr || !*m_stream || position > m_sourceSize)
        return false;
    m_stream->seekg(static_cast<std::streamoff>(position));
    return static_cast<bool>(*m_stream);
}

bool CHeifBoxInfo::Skip(uint64_t count) {
    const uint64_t position = Position();
    if (position > m_end || count > m_end - position)
        return false;
    return SeekTo(position + count);
}

bool CHeifBoxInfo::ReadFullBoxHeader(uint8_t& version, uint32_t& flags) {
    uint64_t wide = 0;
    if (!Read8(version) || !ReadNumber(wide, 3))
        return false;
    flags = static_cast<uint32_t>(wide);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Boxes

int CHeifBoxInfo::readBoxHeader(BoxHeader& header) {
    uint32_t size = 0;
    if (!Read32(size) || !ReadBytes(header.type, 4))
        return -2;
    if (size == 1) {
        uint64_t large = 0;
        if (!ReadNumber(large, 8) || large < 16)
            return -2;
        header.size = large;
        header.payload = large - 16;
    } else if (size == 0) {
        header.size = 0;
        header.payload = 0;
    } else if (size < 8) {
        return -2;
    } else {
        header.size = size;
        header.payload = size - 8;
    }
    return 0;
}

int CHeifBoxInfo::readBox(int depth, uint64_t& boxSize) {
    boxSize = 0;
    if (depth > kMaxDepth)
        return -2;
    const uint64_t start = Position();
    BoxHeader header;
    if (readBoxHeader(header) != 0)
        return -2;
    PLR_TRACE_LOG("\t[HEIF]BoxType=\"%c%c%c%c\"", header.type[0], header.type[1], header.type[2],
                  header.type[3]);
    boxSize = header.size;
    if (header.size == 0)
        return 0;
    if (header.size > m_end - start) {
        // A box stepped over at the top level may reach past the end of a cut file: the walk ends.
        if (depth == 0 && !IsReadType(header.type)) {
            m_reachedEnd = true;
            return 0;
        }
        return -2;
    }
    const uint64_t end = start + header.size;
    const uint64_t parentEnd = m_end;
    m_end = end;
    int result = 0;
    const uint64_t payload = header.payload;
    if (TypeIs(header.type, "ftyp"))
        result = readFileTypeBox(payload);
    else if (TypeIs(header.type, "meta"))
        result = readMetaBox(payload, depth);
    else if (TypeIs(header.type, "iinf"))
        result = readItemInfoBox(payload, depth);
    else if (TypeIs(header.type, "infe"))
        result = readItemInfoEntryBox(payload);
    else if (TypeIs(header.type, "iref"))
        result = readItemReferenceBox(payload);
    else if (TypeIs(header.type, "iloc"))
        result = readItemLocationBox(payload);
    else if (TypeIs(header.type, "iprp"))
        result = readItemPropertyBox(payload, depth);
    else if (TypeIs(header.type, "ipco"))
        result = readItemPropertyCollectionBox(payload, depth);
    else if (TypeIs(header.type, "irot"))
        result = readItemRotationBox(payload);
    else if (TypeIs(header.type, "ispe"))
        result = readItemSpaceBox(payload);
    else if (TypeIs(header.type, "pixi"))
        result = readPixiBox(payload);
    else if (TypeIs(header.type, "pitm"))
        result = readPrimaryItemBox(payload);
    else if (TypeIs(header.type, "idat"))
        result = readItemDataBox(payload);
    else if (TypeIs(header.type, "ipma"))
        result = readItemPropertyAssociationBox(payload);
    else if (TypeIs(header.type, "hvcC"))
        result = readHevcConfigurationBox(payload);
    else if (TypeIs(header.type, "auxC"))
        result = readAuxiliaryTypeBox(payload);
    m_end = parentEnd;
    if (result != 0)
        return -2;
    // What a reader left unread is stepped over.
    return SeekTo(end) ? 0 : -2;
}

int CHeifBoxInfo::ReadChildren(int depth) {
    while (Position() < m_end) {
        uint64_t size = 0;
        if (readBox(depth + 1, size) != 0)
            return -2;
        if (size == 0)
            break;
    }
    return *m_stream ? 0 : -2;
}

int CHeifBoxInfo::readFileTypeBox(uint64_t payload) {
    PLR_TRACE();
    char major[4];
    uint32_t minor = 0;
    if (payload < 8 || (payload - 8) % 4 != 0 || !ReadBytes(major, 4) || !Read32(minor))
        return -2;
    PLR_TRACE_LOG("\t[HEIF]FileTypeBox major_brand =\"%c%c%c%c\"", major[0], major[1], major[2], major[3]);
    bool heic = TypeIs(major, "heic") || TypeIs(major, "heix");
    for (uint64_t left = payload - 8; left >= 4; left -= 4) {
        char brand[4];
        if (!ReadBytes(brand, 4))
            return -2;
        heic = heic || TypeIs(brand, "heic") || TypeIs(brand, "heix");
    }
    return heic ? 0 : -2;
}

int CHeifBoxInfo::readMetaBox(uint64_t /*payload*/, int depth) {
    PLR_TRACE();
    uint8_t version = 0;
    uint32_t flags = 0;
    if (!ReadFullBoxHeader(version, flags))
        return -2;
    return ReadChildren(depth);
}

int CHeifBoxInfo::readItemInfoBox(uint64_t /*payload*/, int depth) {
    PLR_TRACE();
    uint8_t version = 0;
    uint32_t flags = 0;
    uint64_t count = 0;
    if (!ReadFullBoxHeader(version, flags) || !ReadNumber(count, version == 0 ? 2 : 4))
        return -2;
    // Every entry is a box of at least a header inside this one, so the count is bounded by the data.
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t size = 0;
        if (readBox(depth + 1, size) != 0)
            return -2;
        if (size == 0)
            break;
    }
    return 0;
}

int CHeifBoxInfo::readItemInfoEntryBox(uint64_t /*payload*/) {
    PLR_TRACE();
    uint8_t version = 0;
    uint32_t flags = 0;
    if (!ReadFullBoxHeader(version, flags))
        return -2;
    if (version < 2)
        return 0;
    uint64_t itemID = 0;
    char type[4];
    if (!ReadNumber(itemID, version == 2 ? 2 : 4) || !Skip(2) || !ReadBytes(type, 4))
        return -2;
    PLR_TRACE_LOG("\t[HEIF]ItemInfoEntryBox item_type =\"%c%c%c%c\"", type[0], type[1], type[2], type[3]);
    if (TypeIs(type, "jpeg") && m_innerJpegItemID == 0)
        m_innerJpegItemID = static_cast<uint32_t>(itemID);
    m_itemTypes.emplace(static_cast<uint32_t>(itemID), FourCC{type[0], type[1], type[2], type[3]});
    return 0;
}

int CHeifBoxInfo::readItemReferenceBox(uint64_t /*payload*/) {
    PLR_TRACE();
    uint8_t version = 0;
    uint32_t flags = 0;
    if (!ReadFullBoxHeader(version, flags))
        return -2;
    const unsigned idBytes = version == 0 ? 2 : 4;
    while (Position() < m_end) {
        const uint64_t start = Position();
        BoxHeader header;
        if (readBoxHeader(header) != 0)
            return -2;
        if (header.size == 0)
            break;
        if (header.size > m_end - start)
            return -2;
        const uint64_t end = start + header.size;
        const bool jpeg = TypeIs(header.type, "jpeg");
        const bool auxiliary = TypeIs(header.type, "auxl");
        if (jpeg || auxiliary || TypeIs(header.type, "dimg")) {
            const uint64_t parentEnd = m_end;
            m_end = end;
            uint64_t fromID = 0;
            uint16_t count = 0;
            bool ok = ReadNumber(fromID, idBytes) && Read16(count);
            // Every ID is read from this box, so the list is bounded by the data.
            std::vector<uint32_t>* listed =
                jpeg ? nullptr : &(auxiliary ? m_auxiliaryOf : m_derivedFrom)[static_cast<uint32_t>(fromID)];
            for (uint16_t i = 0; ok && i < count; ++i) {
                uint64_t toID = 0;
                ok = ReadNumber(toID, idBytes);
                if (ok && jpeg && i == 0 && m_innerJpegItemID == 0)
                    m_innerJpegItemID = static_cast<uint32_t>(toID);
                if (ok && listed != nullptr)
                    listed->push_back(static_cast<uint32_t>(toID));
            }
            m_end = parentEnd;
            if (!ok && jpeg)
                return -2;
            m_sizesUnknown = m_sizesUnknown || !ok;
        }
        if (!SeekTo(end))
            return -2;
    }
    return 0;
}

int CHeifBoxInfo::readItemLocationBox(uint64_t /*payload*/) {
    PLR_TRACE();
    uint8_t version = 0;
    uint32_t flags = 0;
    uint16_t sizes = 0;
    if (!ReadFullBoxHeader(version, flags) || version > 2 || !Read16(sizes))
        return -2;
    const unsigned offsetSize = (sizes >> 12) & 0xF;
    const unsigned lengthSize = (sizes >> 8) & 0xF;
    const unsigned baseOffsetSize = (sizes >> 4) & 0xF;
    const unsigned indexSize = version >= 1 ? (sizes & 0xF) : 0;
    if (offsetSize > 8 || lengthSize > 8 || baseOffsetSize > 8 || indexSize > 2)
        return -2;
    uint64_t itemCount = 0;
    if (!ReadNumber(itemCount, version < 2 ? 2 : 4))
        return -2;
    const unsigned extentBytes = indexSize + offsetSize + lengthSize;
    // Every item takes at least six bytes of this box, so the count is bounded by the data.
    for (uint64_t item = 0; item < itemCount; ++item) {
        uint64_t itemID = 0;
        uint64_t baseOffset = 0;
        uint16_t construction = 0;
        uint16_t dataReference = 0;
        uint16_t extentCount = 0;
        if (!ReadNumber(itemID, version < 2 ? 2 : 4) || (version >= 1 && !Read16(construction)) ||
            !Read16(dataReference) || !ReadNumber(baseOffset, baseOffsetSize) || !Read16(extentCount))
            return -2;
        // Data in another file or in another item are not followed.
        construction &= 0xF;
        const uint16_t method =
            dataReference != 0 || construction > 1 ? kUnfollowedConstruction : construction;
        const auto [known, added] = m_itemConstruction.emplace(static_cast<uint32_t>(itemID), method);
        if (!added && known->second != method)
            known->second = kUnfollowedConstruction;
        std::vector<Extent>& extents = m_itemLocations[static_cast<uint32_t>(itemID)];
        if (extentBytes == 0) {
            // Extents without fields are all alike and take no bytes: one stands for them.
            if (extentCount != 0)
                extents.push_back({baseOffset, 0});
            continue;
        }
        for (uint16_t i = 0; i < extentCount; ++i) {
            uint64_t offset = 0;
            uint64_t length = 0;
            if (!Skip(indexSize) || !ReadNumber(offset, offsetSize) || !ReadNumber(length, lengthSize))
                return -2;
            // A sum past 64 bits lies beyond any data and is refused when the extent is read.
            const uint64_t start = offset > UINT64_MAX - baseOffset ? UINT64_MAX : baseOffset + offset;
            extents.push_back({start, length});
        }
    }
    return 0;
}

int CHeifBoxInfo::readItemPropertyBox(uint64_t /*payload*/, int depth) {
    PLR_TRACE();
    return ReadChildren(depth);
}

int CHeifBoxInfo::readItemPropertyCollectionBox(uint64_t /*payload*/, int depth) {
    PLR_TRACE();
    // The associations number the properties of one collection.
    m_sizesUnknown = m_sizesUnknown || m_collectionSeen;
    m_collectionSeen = true;
    // Every property is a box of at least a header, so the list is bounded by the data.
    while (Position() < m_end) {
        const uint64_t start = Position();
        BoxHeader header;
        if (readBoxHeader(header) != 0 || !SeekTo(start))
            return -2;
        Property property;
        std::memcpy(property.type.data(), header.type, 4);
        m_properties.push_back(property);
        m_property = m_properties.size() - 1;
        uint64_t size = 0;
        const int result = readBox(depth + 1, size);
        m_property = SIZE_MAX;
        if (result != 0)
            return -2;
        if (size == 0)
            break;
    }
    return *m_stream ? 0 : -2;
}

int CHeifBoxInfo::readItemRotationBox(uint64_t /*payload*/) {
    PLR_TRACE();
    uint8_t angle = 0;
    if (!Read8(angle))
        return -2;
    if (m_rotationFound == 0) {
        m_rotationFound = 1;
        m_rotation = angle;
    }
    return 0;
}

int CHeifBoxInfo::readPixiBox(uint64_t /*payload*/) {
    PLR_TRACE();
    m_pixiSeen = 1;
    return 0;
}

int CHeifBoxInfo::readItemSpaceBox(uint64_t /*payload*/) {
    PLR_TRACE();
    uint8_t version = 0;
    uint32_t flags = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    if (!ReadFullBoxHeader(version, flags) || !Read32(width) || !Read32(height))
        return -2;
    if (m_property < m_properties.size())
        m_properties[m_property] = {m_properties[m_property].type, true, {width, height}};
    if (m_pixiSeen && !m_imageSizeFound) {
        m_imageSizeFound = 1;
        m_imageWidth = width;
        m_imageHeight = height;
    }
    if (m_rotationFound && !m_innerJpegSizeFound) {
        m_innerJpegSizeFound = 1;
        m_innerJpegWidth = width;
        m_innerJpegHeight = height;
    }
    return 0;
}

// The boxes below serve the decode sizes only: a malformed one leaves those unknown and the rest
// of the walk as it was.

int CHeifBoxInfo::readPrimaryItemBox(uint64_t /*payload*/) {
    PLR_TRACE();
    uint8_t version = 0;
    uint32_t flags = 0;
    uint64_t itemID = 0;
    if (!ReadFullBoxHeader(version, flags) || !ReadNumber(itemID, version == 0 ? 2 : 4) ||
        m_primaryItemID != 0)
        m_sizesUnknown = true;
    else
        m_primaryItemID = static_cast<uint32_t>(itemID);
    return 0;
}

int CHeifBoxInfo::readItemDataBox(uint64_t payload) {
    PLR_TRACE();
    if (m_itemDataFound)
        m_sizesUnknown = true;
    m_itemDataFound = true;
    m_itemData = {Position(), payload};
    return 0;
}

int CHeifBoxInfo::readItemPropertyAssociationBox(uint64_t /*payload*/) {
    PLR_TRACE();
    uint8_t version = 0;
    uint32_t flags = 0;
    uint32_t count = 0;
    if (!ReadFullBoxHeader(version, flags) || !Read32(count)) {
        m_sizesUnknown = true;
        return 0;
    }
    const bool wide = (flags & 1) != 0;
    // Every entry takes three bytes or more of this box, so the count is bounded by the data.
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t itemID = 0;
        uint8_t associations = 0;
        if (!ReadNumber(itemID, version == 0 ? 2 : 4) || !Read8(associations)) {
            m_sizesUnknown = true;
            return 0;
        }
        std::vector<uint16_t>& indexes = m_associations[static_cast<uint32_t>(itemID)];
        for (uint8_t k = 0; k < associations; ++k) {
            uint64_t index = 0;
            if (!ReadNumber(index, wide ? 2 : 1)) {
                m_sizesUnknown = true;
                return 0;
            }
            // Without the essential bit.
            indexes.push_back(static_cast<uint16_t>(index & (wide ? 0x7FFF : 0x7F)));
        }
    }
    return 0;
}

int CHeifBoxInfo::readHevcConfigurationBox(uint64_t /*payload*/) {
    PLR_TRACE();
    // The decoder takes a NAL unit for what its own header says, whatever its array claims, and the
    // units of the item's data each after a length of 4 bytes.
    constexpr uint64_t kFieldsBeforeLengthSize = 21;
    uint8_t lengthSize = 0;
    uint8_t arrays = 0;
    if (!Skip(kFieldsBeforeLengthSize) || !Read8(lengthSize) || (lengthSize & 3) != 3 || !Read8(arrays))
        return 0;
    ImageSize largest;
    for (uint8_t array = 0; array < arrays; ++array) {
        uint8_t kind = 0;
        uint16_t units = 0;
        if (!Read8(kind) || !Read16(units))
            return 0;
        for (uint16_t unit = 0; unit < units; ++unit) {
            uint16_t length = 0;
            uint8_t bytes[kSpsBytesRead];
            if (!Read16(length))
                return 0;
            const uint64_t read = std::min<uint64_t>(length, sizeof bytes);
            if (!ReadBytes(bytes, read))
                return 0;
            // A picture comes from the item's data only.
            if (read >= 1 && ((bytes[0] >> 1) & 0x3F) < kParameterSetUnits)
                return 0;
            if (read >= 1 && ((bytes[0] >> 1) & 0x3F) == kSpsUnit) {
                uint64_t width = 0;
                uint64_t height = 0;
                // An SPS whose size cannot be read leaves the coded size unknown.
                if (!CodedSizeOfSps(bytes, read, width, height))
                    return 0;
                largest = {std::max(largest.width, width), std::max(largest.height, height)};
            }
            if (!Skip(length - read))
                return 0;
        }
    }
    if (largest.width != 0 && m_property < m_properties.size())
        m_properties[m_property] = {m_properties[m_property].type, true, largest};
    return 0;
}

int CHeifBoxInfo::readAuxiliaryTypeBox(uint64_t payload) {
    PLR_TRACE();
    // The types the decoder takes for an alpha plane, which it decodes with the image it belongs to.
    static const char* const kAlphaTypes[] = {"urn:mpeg:hevc:2015:auxid:1", "urn:mpeg:avc:2015:auxid:1",
                                              "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha"};
    constexpr uint64_t kLongestRead = 64;
    uint8_t version = 0;
    uint32_t flags = 0;
    char text[kLongestRead];
    const uint64_t read = std::min<uint64_t>(payload < 4 ? 0 : payload - 4, sizeof text);
    if (!ReadFullBoxHeader(version, flags) || !ReadBytes(text, read) || m_property >= m_properties.size())
        return 0;
    // The type ends at its terminating zero, or with the box.
    const std::string type(text, std::find(text, text + read, '\0'));
    if (type.size() == read && read < payload - 4)
        return 0;
    for (const char* alpha : kAlphaTypes)
        m_properties[m_property].alpha = m_properties[m_property].alpha || type == alpha;
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Decode sizes

namespace {

// A side of at most 32 bits rounded up to whole blocks of 64.
uint64_t RoundedTo64(uint64_t side) {
    return (side + 63) / 64 * 64;
}

uint64_t SaturatingSum(uint64_t a, uint64_t b) {
    return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

// Whether an "hvc1" item's data, NAL units each after a length of 4 bytes as the decoder takes them,
// hold one IDR picture and no parameter set: the first slice starts the picture, no later one
// starts another, and every one is an IDR slice.
bool HoldsOnePicture(const uint8_t* data, size_t size) {
    bool picture = false;
    size_t at = 0;
    while (at < size) {
        if (size - at < 4)
            return false;
        const uint64_t length = uint64_t{data[at]} << 24 | uint64_t{data[at + 1]} << 16 |
                                uint64_t{data[at + 2]} << 8 | uint64_t{data[at + 3]};
        at += 4;
        // Two header bytes without the forbidden bit and with a temporal layer: so the third byte
        // cannot be an emulation-prevention byte.
        if (length < 2 || length > size - at || (data[at] & 0x80) != 0 || (data[at + 1] & 7) == 0)
            return false;
        const unsigned type = (data[at] >> 1) & 0x3F;
        if (type >= kParameterSetUnits && type <= kPpsUnit)
            return false;
        if (type < kParameterSetUnits) {
            if (std::find(std::begin(kIdrUnits), std::end(kIdrUnits), type) == std::end(kIdrUnits))
                return false;
            // A slice's first bit says whether it starts a picture.
            if (length < 3 || ((data[at + 2] & 0x80) != 0) == picture)
                return false;
            picture = true;
        }
        at += length;
    }
    return picture;
}

} // namespace

const CHeifBoxInfo::Property* CHeifBoxInfo::ItemProperty(uint32_t itemID, const char* type) const {
    const auto associations = m_associations.find(itemID);
    if (associations == m_associations.end())
        return nullptr;
    for (uint16_t index : associations->second) {
        if (index == 0 || index > m_properties.size())
            continue;
        const Property& property = m_properties[index - 1];
        if (TypeIs(property.type.data(), type))
            return property.sized ? &property : nullptr;
    }
    return nullptr;
}

bool CHeifBoxInfo::HasProperty(uint32_t itemID, const char* type) const {
    const auto associations = m_associations.find(itemID);
    if (associations == m_associations.end())
        return false;
    return std::any_of(associations->second.begin(), associations->second.end(), [&](uint16_t index) {
        return index != 0 && index <= m_properties.size() &&
               TypeIs(m_properties[index - 1].type.data(), type);
    });
}

bool CHeifBoxInfo::ItemExtents(uint32_t itemID, std::vector<Extent>& extents) const {
    extents.clear();
    const auto location = m_itemLocations.find(itemID);
    const auto construction = m_itemConstruction.find(itemID);
    if (location == m_itemLocations.end() || construction == m_itemConstruction.end())
        return false;
    // Offsets count from the start of the file or of the "idat" box's data.
    uint64_t base = 0;
    uint64_t limit = m_sourceSize;
    if (construction->second == 1) {
        if (!m_itemDataFound)
            return false;
        base = m_itemData.offset;
        limit = m_itemData.length;
    } else if (construction->second != 0) {
        return false;
    }
    for (const Extent& extent : location->second) {
        if (extent.offset > limit)
            return false;
        // A length of 0 runs to the end of the data.
        const uint64_t length = extent.length == 0 ? limit - extent.offset : extent.length;
        if (length > limit - extent.offset)
            return false;
        extents.push_back({base + extent.offset, length});
    }
    return true;
}

bool CHeifBoxInfo::ReadItemData(uint32_t itemID, uint8_t* destination, uint64_t wanted, uint64_t& got) {
    got = 0;
    std::vector<Extent> extents;
    if (!ItemExtents(itemID, extents))
        return false;
    m_stream->clear();
    m_end = m_sourceSize;
    for (const Extent& extent : extents) {
        if (got == wanted)
            break;
        const uint64_t taken = std::min(extent.length, wanted - got);
        if (!SeekTo(extent.offset) || !ReadBytes(destination + got, taken))
            return false;
        got += taken;
    }
    return true;
}

bool CHeifBoxInfo::ReadWholeItemData(uint32_t itemID, std::vector<uint8_t>& data) {
    std::vector<Extent> extents;
    if (!ItemExtents(itemID, extents))
        return false;
    // Extents may name the same bytes many times: all the items read together take no more bytes
    // than the source holds, as their data do when each lies in bytes of its own.
    uint64_t length = 0;
    for (const Extent& extent : extents) {
        if (extent.length > m_sourceSize - m_itemBytesRead - length)
            return false;
        length += extent.length;
    }
    m_itemBytesRead += length;
    data.resize(length);
    uint64_t got = 0;
    return ReadItemData(itemID, data.data(), length, got) && got == length;
}

bool CHeifBoxInfo::CodedImageOf(uint32_t itemID, CodedImage& image) {
    const auto known = m_codedImages.find(itemID);
    if (known != m_codedImages.end()) {
        if (known->second)
            image = *known->second;
        return known->second.has_value();
    }
    std::optional<CodedImage>& checked = m_codedImages[itemID];
    const auto type = m_itemTypes.find(itemID);
    const Property* stated = ItemProperty(itemID, "ispe");
    const Property* coded = ItemProperty(itemID, "hvcC");
    if (type == m_itemTypes.end() || !TypeIs(type->second.data(), "hvc1") || stated == nullptr ||
        coded == nullptr)
        return false;
    // The coded picture is the stated one, filled up to whole blocks at its edges at the most.
    if (coded->size.width > RoundedTo64(stated->size.width) ||
        coded->size.height > RoundedTo64(stated->size.height))
        return false;
    std::vector<uint8_t> data;
    if (!ReadWholeItemData(itemID, data) || !HoldsOnePicture(data.data(), data.size()))
        return false;
    checked = CodedImage{
        {std::max(stated->size.width, coded->size.width), std::max(stated->size.height, coded->size.height)},
        coded->size};
    image = *checked;
    return true;
}

bool CHeifBoxInfo::DerivedCanvas(uint32_t itemID, bool grid, ImageSize& canvas, uint64_t& rows,
                                 uint64_t& columns) {
    // version, flags, (a grid's rows and columns | an overlay's four 16-bit fill values), then
    // the canvas's width and height of 16 bits, or of 32 with flag 1.
    uint8_t payload[18];
    uint64_t got = 0;
    const uint64_t sizeAt = grid ? 4 : 10;
    if (!ReadItemData(itemID, payload, sizeof payload, got) || got < 2 || payload[0] != 0)
        return false;
    const unsigned field = (payload[1] & 1) != 0 ? 4 : 2;
    if (got < sizeAt + 2 * field)
        return false;
    canvas = {};
    for (unsigned i = 0; i < field; ++i) {
        canvas.width = (canvas.width << 8) | payload[sizeAt + i];
        canvas.height = (canvas.height << 8) | payload[sizeAt + field + i];
    }
    rows = grid ? payload[2] + 1u : 1;
    columns = grid ? payload[3] + 1u : 1;
    return true;
}

bool CHeifBoxInfo::TilesLayOut(const std::vector<uint32_t>& tiles, ImageSize canvas, uint64_t rows,
                               uint64_t columns) {
    const Property* first = tiles.empty() ? nullptr : ItemProperty(tiles.front(), "ispe");
    if (first == nullptr || tiles.size() != rows * columns)
        return false;
    const ImageSize tile = first->size;
    // The decoder places each tile by its own stated size, turned or cropped by its own properties.
    for (uint32_t id : tiles) {
        const Property* stated = ItemProperty(id, "ispe");
        if (stated == nullptr || stated->size.width != tile.width || stated->size.height != tile.height ||
            HasProperty(id, "irot") || HasProperty(id, "clap"))
            return false;
    }
    return columns * tile.width >= canvas.width && rows * tile.height >= canvas.height &&
           (columns - 1) * tile.width < canvas.width && (rows - 1) * tile.height < canvas.height;
}

bool CHeifBoxInfo::PrimaryDecodeSize(DecodeSize& size) {
    size = {};
    const auto type = m_itemTypes.find(m_primaryItemID);
    const Property* stated = ItemProperty(m_primaryItemID, "ispe");
    if (m_sizesUnknown || type == m_itemTypes.end() || stated == nullptr)
        return false;
    const bool coded = TypeIs(type->second.data(), "hvc1");
    const bool grid = TypeIs(type->second.data(), "grid");
    // The coded images decoded, each as often as the decode names it.
    std::vector<uint32_t> decoded;
    ImageSize primary;
    if (coded) {
        CodedImage image;
        if (!CodedImageOf(m_primaryItemID, image))
            return false;
        primary = image.made;
        decoded.push_back(m_primaryItemID);
    } else {
        const auto derived = m_derivedFrom.find(m_primaryItemID);
        ImageSize canvas;
        uint64_t rows = 0;
        uint64_t columns = 0;
        if ((!grid && !TypeIs(type->second.data(), "iovl")) || derived == m_derivedFrom.end() ||
            derived->second.empty() || !DerivedCanvas(m_primaryItemID, grid, canvas, rows, columns) ||
            (grid && !TilesLayOut(derived->second, canvas, rows, columns)))
            return false;
        primary = {std::max(stated->size.width, canvas.width), std::max(stated->size.height, canvas.height)};
        decoded = derived->second;
    }

    const auto add = [](DecodeSize& total, const DecodeSize& part) {
        total.largestSide = std::max(total.largestSide, part.largestSide);
        total.largestPixels = std::max(total.largestPixels, part.largestPixels);
        total.codedPixels = SaturatingSum(total.codedPixels, part.codedPixels);
    };
    const auto addCoded = [&add](DecodeSize& total, const CodedImage& image) {
        DecodeSize part;
        part.largestSide = std::max(image.made.width, image.made.height);
        part.largestPixels = image.made.width * image.made.height;
        part.codedPixels = image.coded.width * image.coded.height;
        add(total, part);
    };
    // Alpha images are decoded with every decode of the image they belong to, and may have none of
    // their own.
    std::map<uint32_t, std::vector<uint32_t>> alphaOf;
    for (const auto& [auxiliary, masters] : m_auxiliaryOf) {
        const auto associations = m_associations.find(auxiliary);
        if (associations == m_associations.end() ||
            std::none_of(associations->second.begin(), associations->second.end(), [this](uint16_t index) {
                return index != 0 && index <= m_properties.size() && m_properties[index - 1].alpha;
            }))
            continue;
        for (uint32_t master : masters)
            alphaOf[master].push_back(auxiliary);
    }
    const auto addAlphas = [&](DecodeSize& total, uint32_t master) {
        const auto alphas = alphaOf.find(master);
        if (alphas == alphaOf.end())
            return true;
        for (uint32_t alpha : alphas->second) {
            CodedImage image;
            if (alphaOf.count(alpha) != 0 || !CodedImageOf(alpha, image))
                return false;
            addCoded(total, image);
        }
        return true;
    };

    size.width = primary.width;
    size.height = primary.height;
    size.largestSide = std::max(primary.width, primary.height);
    size.largestPixels = primary.width * primary.height;
    if (!coded && !addAlphas(size, m_primaryItemID))
        return false;
    // Each image is counted once, with its alpha images, and added as often as it is decoded.
    std::map<uint32_t, DecodeSize> once;
    for (uint32_t item : decoded) {
        auto counted = once.find(item);
        if (counted == once.end()) {
            DecodeSize one;
            CodedImage image;
            if (!CodedImageOf(item, image) || !addAlphas(one, item))
                return false;
            addCoded(one, image);
            counted = once.emplace(item, one).first;
        }
        add(size, counted->second);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Analysis

bool CHeifBoxInfo::OpenFile(const char* path) {
    if (path == nullptr)
        return false;
    m_fileStream.open(path, std::ios::in | std::ios::binary);
    if (!m_fileStream.is_open())
        return false;
    m_fileStream.seekg(0, std::ios::end);
    const std::streamoff size = m_fileStream.tellg();
    m_fileStream.seekg(0, std::ios::beg);
    if (size < 0 || !m_fileStream)
        return false;
    m_sourceSize = static_cast<uint64_t>(size);
    m_stream = &m_fileStream;
    return true;
}

int CHeifBoxInfo::WalkTopLevel() {
    m_end = m_sourceSize;
    m_reachedEnd = false;
    for (;;) {
        const uint64_t position = Position();
        if (position == UINT64_MAX)
            return -2;
        // The end of the data, or too little left there for a box header.
        if (position >= m_sourceSize || m_sourceSize - position < 8)
            return 0;
        uint64_t size = 0;
        if (readBox(0, size) != 0)
            return -2;
        if (size == 0 || m_reachedEnd)
            return 0;
    }
}

void CHeifBoxInfo::TraceMissing() const {
    if (!m_rotationFound)
        PLR_TRACE_LOG("[HEIF] Cannot be found Information of Rotation.");
    if (!m_imageSizeFound)
        PLR_TRACE_LOG("[HEIF] Cannot be found Information of Space.");
    if (!m_innerJpegSizeFound)
        PLR_TRACE_LOG("[HEIF] Cannot be found Information of Space For Inner JPEG.");
}

int CHeifBoxInfo::Analyze(const char* path) {
    if (!OpenFile(path))
        return -1;
    return AnalyzeSource();
}

int CHeifBoxInfo::AnalyzeSource() {
    WalkTopLevel();
    if (m_innerJpegItemID == 0) {
        PLR_TRACE_LOG("[HEIF] Cannot be found Information(item_ID) of inner JPG (jpeg).");
        return -4;
    }
    const auto location = m_itemLocations.find(m_innerJpegItemID);
    if (location == m_itemLocations.end() || location->second.empty()) {
        PLR_TRACE_LOG("[HEIF] Cannot be found Information(offset, length) of inner JPG(jpeg).");
        return -5;
    }
    const Extent extent = location->second.front();
    delete[] m_innerJpeg;
    m_innerJpeg = nullptr;
    m_innerJpegLength = 0;
    // The extent must lie within the data before anything is allocated for it.
    if (extent.offset > m_sourceSize || extent.length > m_sourceSize - extent.offset)
        return -5;
    int result = 0;
    m_innerJpeg = new (std::nothrow) uint8_t[extent.length == 0 ? 1 : extent.length];
    if (m_innerJpeg == nullptr) {
        result = -5;
    } else {
        m_innerJpegLength = extent.length;
        m_stream->clear();
        m_end = m_sourceSize;
        if (!SeekTo(extent.offset) || !ReadBytes(m_innerJpeg, extent.length)) {
            delete[] m_innerJpeg;
            m_innerJpeg = nullptr;
            m_innerJpegLength = 0;
            return -5;
        }
    }
    TraceMissing();
    return result;
}

bool CHeifBoxInfo::OpenBuffer(const uint8_t* buffer, uint64_t size) {
    m_memoryMode = 1;
    if (buffer == nullptr && size != 0)
        return false;
    try {
        m_memoryStream.str(size == 0 ? std::string()
                                     : std::string(reinterpret_cast<const char*>(buffer), size));
    } catch (const std::exception&) {
        return false;
    }
    m_sourceSize = size;
    m_stream = &m_memoryStream;
    m_stream->clear();
    m_stream->seekg(0);
    return static_cast<bool>(*m_stream);
}

int CHeifBoxInfo::Analyze(const uint8_t* buffer, uint64_t size) {
    if (!OpenBuffer(buffer, size))
        return -1;
    return AnalyzeSource();
}

int CHeifBoxInfo::AnalyzeOnlyProperty(const char* path) {
    if (!OpenFile(path))
        return -1;
    const int result = WalkTopLevel();
    TraceMissing();
    return result;
}

int CHeifBoxInfo::AnalyzeOnlyProperty(const uint8_t* buffer, uint64_t size) {
    if (!OpenBuffer(buffer, size))
        return -1;
    const int result = WalkTopLevel();
    TraceMissing();
    return result;
}

} // namespace Peloria::Heif
