// Shared helpers of the Exif library tests: an aligned work area, reads of generated files, and
// exiv2 as an independent oracle (its warnings and errors fail the test).
#pragma once

#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include <functional>
#include <string>
#include <vector>

#include "RawGen.h"
#include "exif.h"

namespace elibtest {

using rawgen::Bytes;

// A work area of the size the readers require, 8-byte aligned.
class Work {
public:
    Work() : mem_(ELIB_WORK_AREA_SIZE / 8) {}
    void* Area() { return mem_.data(); }
    const _ELIB_RD_STIL_INFO& Stil() const { return *reinterpret_cast<const _ELIB_RD_STIL_INFO*>(mem_.data()); }

private:
    std::vector<uint64_t> mem_;
};

inline int ReadStill(Work& w, const Bytes& b, int keep = 0) {
    return elibRdGetInfoStill(b.data(), w.Area(), b.size(), ELIB_WORK_AREA_SIZE, keep);
}
inline int ReadTiff(Work& w, const Bytes& b, int keep = 0) {
    return elibRdGetInfoTiff(b.data(), w.Area(), b.size(), ELIB_WORK_AREA_SIZE, keep);
}
inline int ReadOrw(Work& w, const Bytes& b, int keep = 0) {
    return elibRdGetInfoOrw(b.data(), w.Area(), b.size(), ELIB_WORK_AREA_SIZE, keep);
}

inline std::string Text(const char* field) {
    return std::string(field);
}

// exiv2's messages at warning level and above, collected while a test runs.
inline std::vector<std::string>& Exiv2Messages() {
    static std::vector<std::string> messages;
    return messages;
}

inline void InstallExiv2Handler() {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
    Exiv2::LogMsg::setHandler([](int, const char* msg) { Exiv2Messages().emplace_back(msg); });
}

inline Bytes FromIo(Exiv2::BasicIo& io) {
    io.seek(0, Exiv2::BasicIo::beg);
    Exiv2::DataBuf buf = io.read(long(io.size()));
    return Bytes(buf.pData_, buf.pData_ + buf.size_);
}

// Writes Exif into an image (JPEG or TIFF) with exiv2.
inline Bytes Exiv2Write(const Bytes& image, const std::function<void(Exiv2::ExifData&)>& fill, bool bigEndian) {
    InstallExiv2Handler();
    auto img = Exiv2::ImageFactory::open(image.data(), long(image.size()));
    img->readMetadata();
    fill(img->exifData());
    img->setByteOrder(bigEndian ? Exiv2::bigEndian : Exiv2::littleEndian);
    img->writeMetadata();
    return FromIo(img->io());
}

// The Exif exiv2 reads from an image; messages of exiv2 are checked by the caller.
inline Exiv2::ExifData Exiv2Read(const Bytes& image) {
    InstallExiv2Handler();
    auto img = Exiv2::ImageFactory::open(image.data(), long(image.size()));
    img->readMetadata();
    return img->exifData();
}

inline long Exiv2Long(const Exiv2::ExifData& d, const char* key) {
    auto it = d.findKey(Exiv2::ExifKey(key));
    return it == d.end() ? -1 : it->toLong();
}

inline std::string Exiv2String(const Exiv2::ExifData& d, const char* key) {
    auto it = d.findKey(Exiv2::ExifKey(key));
    return it == d.end() ? std::string("<absent>") : it->toString();
}

// A small ORW file of the generator with default settings.
inline rawgen::OrwFile SmallOrw(const std::function<void(rawgen::OrwSpec&)>& adjust = {}) {
    rawgen::OrwSpec spec;
    if (adjust) {
        adjust(spec);
    }
    return rawgen::GenerateOrw(spec);
}

inline Bytes Slice(const Bytes& b, uint64_t offset, uint64_t length) {
    return Bytes(b.begin() + long(offset), b.begin() + long(offset + length));
}

} // namespace elibtest
