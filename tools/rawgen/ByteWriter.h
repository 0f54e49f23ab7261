// A growable byte buffer with writers for 8-, 16- and 32-bit values in either byte order, and
// patching of values written earlier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace rawgen {

using Bytes = std::vector<uint8_t>;

class ByteWriter {
public:
    explicit ByteWriter(bool bigEndian = false) : be_(bigEndian) {}

    bool BigEndian() const { return be_; }
    size_t Size() const { return b_.size(); }
    const Bytes& Data() const { return b_; }
    Bytes Take() { return std::move(b_); }

    ByteWriter& U8(uint8_t v);
    ByteWriter& U16(uint16_t v);
    ByteWriter& U32(uint32_t v);
    ByteWriter& Append(const void* data, size_t n);
    ByteWriter& Append(const Bytes& data) { return Append(data.data(), data.size()); }
    ByteWriter& Text(std::string_view text) { return Append(text.data(), text.size()); }
    ByteWriter& Zeros(size_t n);
    // Pads with zero bytes to a multiple of n.
    ByteWriter& Align(size_t n);

    void Patch16(size_t pos, uint16_t v);
    void Patch32(size_t pos, uint32_t v);

    static void Put16(uint8_t* p, uint16_t v, bool bigEndian);
    static void Put32(uint8_t* p, uint32_t v, bool bigEndian);
    static uint16_t Get16(const uint8_t* p, bool bigEndian);
    static uint32_t Get32(const uint8_t* p, bool bigEndian);

private:
    bool be_;
    Bytes b_;
};

} // namespace rawgen
