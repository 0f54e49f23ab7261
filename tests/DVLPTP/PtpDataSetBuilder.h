// A small writer of PTP data sets for fixtures: little-endian integers, PTP strings and counted
// arrays. Each number a reader trusts (counts, string lengths) can be named, so that the mutator can
// set it to hostile values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ByteWriter.h"
#include "TiffBuilder.h"

// A packed record's field as a value: the test macros bind references, which a misaligned field cannot
// take.
#define PACKED(field) static_cast<std::remove_cvref_t<decltype(field)>>(field)

namespace dvlptptest {

using rawgen::Bytes;
using rawgen::Field;

class PtpDataSet {
public:
    PtpDataSet& U8(uint8_t v, std::string what = {}) {
        Note(1, std::move(what));
        w_.U8(v);
        return *this;
    }
    PtpDataSet& U16(uint16_t v, std::string what = {}) {
        Note(2, std::move(what));
        w_.U16(v);
        return *this;
    }
    PtpDataSet& U32(uint32_t v, std::string what = {}) {
        Note(4, std::move(what));
        w_.U32(v);
        return *this;
    }
    PtpDataSet& U64(uint64_t v) {
        w_.U32(uint32_t(v));
        w_.U32(uint32_t(v >> 32));
        return *this;
    }
    // A PTP string: N = characters + 1 (0 for the empty string), then N 16-bit units with the terminator.
    PtpDataSet& Str(std::string_view text, std::string what = {}) {
        if (text.empty()) {
            return U8(0, std::move(what));
        }
        U8(uint8_t(text.size() + 1), std::move(what));
        for (char c : text) {
            w_.U16(uint8_t(c));
        }
        w_.U16(0);
        return *this;
    }
    // A u32 count and 16-bit codes.
    PtpDataSet& Codes(const std::vector<uint16_t>& codes, std::string what = {}) {
        U32(uint32_t(codes.size()), std::move(what));
        for (uint16_t c : codes) {
            w_.U16(c);
        }
        return *this;
    }
    // A u32 count and 32-bit values.
    PtpDataSet& Values(const std::vector<uint32_t>& values, std::string what = {}) {
        U32(uint32_t(values.size()), std::move(what));
        for (uint32_t v : values) {
            w_.U32(v);
        }
        return *this;
    }
    PtpDataSet& Append(const Bytes& bytes) {
        w_.Append(bytes);
        return *this;
    }

    const Bytes& Data() const { return w_.Data(); }
    const std::vector<Field>& Fields() const { return fields_; }

private:
    void Note(int size, std::string what) {
        if (!what.empty()) {
            fields_.push_back({w_.Size(), size, false, std::move(what)});
        }
    }

    rawgen::ByteWriter w_;
    std::vector<Field> fields_;
};

// Codes 0x1000, 0x1001, ... as a camera lists its operations or properties.
inline std::vector<uint16_t> CodeRun(size_t n, uint16_t first = 0x1000) {
    std::vector<uint16_t> out(n);
    for (size_t i = 0; i < n; ++i) {
        out[i] = uint16_t(first + i);
    }
    return out;
}

struct DeviceInfoFixture {
    size_t operations = 3;
    size_t events = 2;
    size_t properties = 4;
    std::string description = "vendor ext";
    std::string manufacturer = "Maker";
    std::string model = "Model X";
    std::string version = "1.02";
    std::string serial = "SN-0042";
};

inline PtpDataSet DeviceInfo(const DeviceInfoFixture& f = {}) {
    PtpDataSet d;
    d.U16(100).U32(0x0E).U16(200).Str(f.description, "description length").U16(1);
    d.Codes(CodeRun(f.operations), "operation count");
    d.Codes(CodeRun(f.events, 0x4000), "event count");
    d.Codes(CodeRun(f.properties, 0x5000), "property count");
    d.Codes({0x3801}, "capture format count");
    d.Codes({0x3801, 0x3000}, "image format count");
    d.Str(f.manufacturer, "manufacturer length").Str(f.model, "model length");
    d.Str(f.version, "version length").Str(f.serial, "serial length");
    return d;
}

inline PtpDataSet StorageInfo(std::string_view description = "SD card", std::string_view label = "CARD1") {
    PtpDataSet d;
    d.U16(4).U16(2).U16(0).U64(32ull << 30).U64(20ull << 30).U32(1234);
    d.Str(description, "description length").Str(label, "label length");
    return d;
}

inline PtpDataSet ObjectInfo(std::string_view keywords = "holiday") {
    PtpDataSet d;
    d.U32(0x10001).U16(0x3801).U16(0).U32(5000000).U16(0x3808).U32(9000).U32(160).U32(120);
    d.U32(6000).U32(4000).U32(24).U32(0).U16(0).U32(0).U32(7);
    d.Str("DSCF0001.JPG", "file name length").Str("20240101T101010", "capture date length");
    d.Str("20240102T111111", "modification date length").Str(keywords, "keywords length");
    return d;
}

// A DevicePropDesc of an integer property; the values are cut to the type's size by the writer.
inline void IntValue(PtpDataSet& d, uint16_t type, uint32_t v) {
    switch (type) {
    case 1:
    case 2:
        d.U8(uint8_t(v));
        break;
    case 3:
    case 4:
        d.U16(uint16_t(v));
        break;
    default:
        d.U32(v);
    }
}

inline PtpDataSet PropDescInt(uint16_t type, uint32_t factory, uint32_t current, uint8_t form,
                              const std::vector<uint32_t>& formValues) {
    PtpDataSet d;
    d.U16(0x5005).U16(type, "data type").U8(1);
    IntValue(d, type, factory);
    IntValue(d, type, current);
    d.U8(form, "form flag");
    if (form == 2) {
        d.U16(uint16_t(formValues.size()), "value count");
    }
    for (uint32_t v : formValues) {
        IntValue(d, type, v);
    }
    return d;
}

inline PtpDataSet PropDescStr(std::string_view factory, std::string_view current, uint8_t form,
                              const std::vector<std::string>& formValues) {
    PtpDataSet d;
    d.U16(0xD001)
        .U16(0xFFFF, "data type")
        .U8(1)
        .Str(factory, "default length")
        .Str(current, "current length");
    d.U8(form, "form flag");
    if (form == 2) {
        d.U16(uint16_t(formValues.size()), "value count");
    }
    for (const std::string& v : formValues) {
        d.Str(v, "value length");
    }
    return d;
}

} // namespace dvlptptest
