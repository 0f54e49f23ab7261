/*
 * Appends integers and raw bytes to a growing buffer in the byte order fixed at construction.
 * Multi-byte values go through Put16 and Put32, which the patch methods also use on bytes appended
 * earlier. The static put and get helpers hold no state and work on the caller's memory.
 */
#include "ByteWriter.h"

#include <cstring>

namespace rawgen {

ByteWriter& ByteWriter::U8(uint8_t v) {
    b_.push_back(v);
    return *this;
}

ByteWriter& ByteWriter::U16(uint16_t v) {
    uint8_t t[2];
    Put16(t, v, be_);
    return Append(t, 2);
}

ByteWriter& ByteWriter::U32(uint32_t v) {
    uint8_t t[4];
    Put32(t, v, be_);
    return Append(t, 4);
}

ByteWriter& ByteWriter::Append(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    b_.insert(b_.end(), p, p + n);
    return *this;
}

ByteWriter& ByteWriter::Zeros(size_t n) {
    b_.insert(b_.end(), n, 0);
    return *this;
}

// n must not be zero. With n = 4, a size of 6 grows to 8 and a size of 8 stays.
ByteWriter& ByteWriter::Align(size_t n) {
    while (b_.size() % n != 0) {
        b_.push_back(0);
    }
    return *this;
}

// The two bytes at pos must have been written already; patching does not grow the buffer.
void ByteWriter::Patch16(size_t pos, uint16_t v) {
    Put16(b_.data() + pos, v, be_);
}

void ByteWriter::Patch32(size_t pos, uint32_t v) {
    Put32(b_.data() + pos, v, be_);
}

void ByteWriter::Put16(uint8_t* p, uint16_t v, bool bigEndian) {
    if (bigEndian) {
        p[0] = uint8_t(v >> 8), p[1] = uint8_t(v);
    } else {
        p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
    }
}

void ByteWriter::Put32(uint8_t* p, uint32_t v, bool bigEndian) {
    for (int i = 0; i < 4; ++i) {
        // For 0x11223344 the first byte is 0x11 in big-endian order (shift 24) and 0x44 in
        // little-endian order (shift 0).
        p[i] = uint8_t(v >> (bigEndian ? 24 - 8 * i : 8 * i));
    }
}

uint16_t ByteWriter::Get16(const uint8_t* p, bool bigEndian) {
    return bigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

uint32_t ByteWriter::Get32(const uint8_t* p, bool bigEndian) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        v |= uint32_t(p[i]) << (bigEndian ? 24 - 8 * i : 8 * i);
    }
    return v;
}

} // namespace rawgen
