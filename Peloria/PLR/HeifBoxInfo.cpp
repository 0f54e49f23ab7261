#include "HeifBoxInfo.h"

#include <cstring>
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
    static const char* const kTypes[] = {"ftyp", "meta", "iinf", "infe", "iref", "iloc",
                                         "iprp", "ipco", "irot", "ispe", "pixi"};
    for (const char* name : kTypes) {
        if (TypeIs(type, name))
            return true;
    }
    return false;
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
        if (TypeIs(header.type, "jpeg")) {
            const uint64_t parentEnd = m_end;
            m_end = end;
            uint16_t count = 0;
            bool ok = Skip(idBytes) && Read16(count);
            for (uint16_t i = 0; ok && i < count; ++i) {
                uint64_t toID = 0;
                ok = ReadNumber(toID, idBytes);
                if (ok && i == 0 && m_innerJpegItemID == 0)
                    m_innerJpegItemID = static_cast<uint32_t>(toID);
            }
            m_end = parentEnd;
            if (!ok)
                return -2;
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
        uint16_t extentCount = 0;
        if (!ReadNumber(itemID, version < 2 ? 2 : 4) || (version >= 1 && !Skip(2)) || !Skip(2) ||
            !ReadNumber(baseOffset, baseOffsetSize) || !Read16(extentCount))
            return -2;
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
    return ReadChildren(depth);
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

int CHeifBoxInfo::Analyze(const uint8_t* buffer, uint64_t size) {
    m_memoryMode = 1;
    if (buffer == nullptr && size != 0)
        return -1;
    try {
        m_memoryStream.str(size == 0 ? std::string()
                                     : std::string(reinterpret_cast<const char*>(buffer), size));
    } catch (const std::exception&) {
        return -1;
    }
    m_sourceSize = size;
    m_stream = &m_memoryStream;
    m_stream->clear();
    m_stream->seekg(0);
    if (!*m_stream)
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

} // namespace Peloria::Heif
