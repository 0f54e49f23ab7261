/*
 * Reads little-endian PTP values out of a bounded byte buffer and converts strings between 8-bit
 * text and 16-bit units. The integer reads all end in PtpReader::Bytes, which supplies zeros for
 * bytes that were not received, so the readers built on it need no length checks. Typed reads take
 * their width from getDataSize and their sign extension from changeEndian. The state carried
 * between calls is the reader's position, so fields must be read in the order they arrive.
 */
#include "helper.h"

#include <algorithm>
#include <cstring>

namespace dvlptp {

uint8_t PtpReader::U8() {
    uint8_t v;
    Bytes(&v, 1);
    return v;
}

uint16_t PtpReader::U16() {
    uint8_t b[2];
    Bytes(b, 2);
    return uint16_t(b[0] | b[1] << 8);
}

uint32_t PtpReader::U32() {
    uint8_t b[4];
    Bytes(b, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint64_t PtpReader::U64() {
    // Read in a statement of its own, since the operands of | have no fixed evaluation order and
    // the low half comes first.
    const uint64_t low = U32();
    return low | uint64_t(U32()) << 32;
}

void PtpReader::Bytes(void* destination, size_t n) {
    const size_t have = std::min(n, Left());
    // Skips the copy when nothing is left, as a reader over null data must not hand memcpy a null
    // pointer.
    if (have > 0) {
        std::memcpy(destination, data_ + pos_, have);
    }
    if (n > have) {
        std::memset(static_cast<uint8_t*>(destination) + have, 0, n - have);
    }
    pos_ += have;
}

void PtpReader::Skip(uint64_t n) {
    pos_ = n >= Left() ? size_ : pos_ + size_t(n);
}

size_t PtpReader::Elements(uint64_t claim, uint64_t capacity, size_t elementSize) const {
    // With 7 bytes left, 2-byte elements, a claim of 10 and a capacity of 8, whole is 3 and so is
    // the result.
    const uint64_t whole = elementSize == 0 ? 0 : Left() / elementSize;
    return size_t(std::min({claim, capacity, whole}));
}

void PtpReader::SkipElements(uint64_t count, size_t elementSize) {
    // Divides rather than multiplies, so a huge count cannot overflow.
    if (elementSize != 0 && count > Left() / elementSize) {
        pos_ = size_;
    } else {
        pos_ += size_t(count) * elementSize;
    }
}

uint32_t getDataSize(uint32_t type) {
    switch (type) {
    case DVL_PTP_DATA_TYPE_INT8:
    case DVL_PTP_DATA_TYPE_UINT8:
        return 1;
    case DVL_PTP_DATA_TYPE_INT16:
    case DVL_PTP_DATA_TYPE_UINT16:
        return 2;
    case DVL_PTP_DATA_TYPE_INT32:
    case DVL_PTP_DATA_TYPE_UINT32:
        return 4;
    default:
        return 0;
    }
}

uint32_t getIntData(PtpReader& reader, uint32_t type) {
    switch (getDataSize(type)) {
    case 1:
        return changeEndian(type, reader.U8());
    case 2:
        return changeEndian(type, reader.U16());
    case 4:
        return reader.U32();
    default:
        return 0;
    }
}

uint32_t changeEndian(uint32_t type, uint32_t value) {
    switch (type) {
    case DVL_PTP_DATA_TYPE_INT8:
        // 0xFF as INT8 is -1 and comes back as 0xFFFFFFFF; as UINT8 it stays 0xFF.
        return uint32_t(int32_t(int8_t(uint8_t(value))));
    case DVL_PTP_DATA_TYPE_UINT8:
        return uint8_t(value);
    case DVL_PTP_DATA_TYPE_INT16:
        return uint32_t(int32_t(int16_t(uint16_t(value))));
    case DVL_PTP_DATA_TYPE_UINT16:
        return uint16_t(value);
    case DVL_PTP_DATA_TYPE_INT32:
    case DVL_PTP_DATA_TYPE_UINT32:
        return value;
    default:
        return 0;
    }
}

size_t ptpBytesToUint8(uint8_t* destination, PtpReader& reader) {
    *destination = reader.U8();
    return reader.Position();
}

size_t ptpBytesToUint16AndChangeEndian(uint16_t* destination, PtpReader& reader) {
    *destination = reader.U16();
    return reader.Position();
}

size_t ptpBytesToUint32AndChangeEndian(uint32_t* destination, PtpReader& reader) {
    *destination = reader.U32();
    return reader.Position();
}

size_t ptpBytesToString(char* destination, PtpReader& reader) {
    const size_t units = reader.U8();
    if (units == 0) {
        destination[0] = '\0';
        return reader.Position();
    }
    bool ended = false;
    for (size_t i = 0; i < units; ++i) {
        const uint8_t low = uint8_t(reader.U16());
        // The last unit is forced to zero, so N = 3 with A, B, C gives AB. Units after the end are
        // still read, which leaves the position at the next field.
        ended = ended || low == 0 || i == units - 1;
        destination[i] = ended ? '\0' : char(low);
    }
    return reader.Position();
}

int wcstombs(char* destination, const uint16_t* source, size_t n) {
    if (destination == nullptr || source == nullptr) {
        return kHelperBadArgument;
    }
    if (n == 0) {
        return 0;
    }
    size_t i = 0;
    // The test looks at the low byte, so a unit of 0x0100 ends the text as well.
    for (; i + 1 < n && uint8_t(source[i]) != 0; ++i) {
        destination[i] = char(uint8_t(source[i]));
    }
    destination[i] = '\0';
    return 0;
}

int ascii2UnicodeAndChangeEndian(const char* source, uint16_t* destination, size_t capacityUnits,
                                 uint32_t* bytes, int /*flag*/) {
    if (source == nullptr || destination == nullptr || bytes == nullptr) {
        return kHelperBadArgument;
    }
    if (capacityUnits == 0) {
        *bytes = 0;
        return 0;
    }
    size_t i = 0;
    for (; i + 1 < capacityUnits && source[i] != '\0'; ++i) {
        destination[i] = uint8_t(source[i]);
    }
    // The terminator counts towards bytes: AB gives 2 * (2 + 1) = 6.
    destination[i] = 0;
    *bytes = uint32_t(2 * (i + 1));
    return 0;
}

} // namespace dvlptp
