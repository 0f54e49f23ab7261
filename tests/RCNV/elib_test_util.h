// Shared helpers of the Exif library tests: an aligned work area, reads of generated files, and
// exiv2 as an independent oracle (its warnings and errors fail the test).
#pragma once

#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <functional>
#include <string>
#include <vector>

#include "RawGen.h"
#include "TempDir.h"
#include "exif.h"

namespace elibtest {

using rawgen::Bytes;

// A work area of the size the readers require, 8-byte aligned. A held parse that points into it
// is released before it is freed.
class Work {
public:
    Work() : mem_(ELIB_WORK_AREA_SIZE / 8) {}
    ~Work() {
        for (int slot : {0, 1}) {
            _ELIB_HOLD_DATA hold{};
            elibAccessHoldData(&hold, slot, 0);
            if (static_cast<void*>(hold.stilInfo) == mem_.data()) {
                hold = {};
                elibAccessHoldData(&hold, slot, 1);
            }
        }
    }
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;
    void* Area() { return mem_.data(); }
    const _ELIB_RD_STIL_INFO& Stil() const {
        return *reinterpret_cast<const _ELIB_RD_STIL_INFO*>(mem_.data());
    }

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
inline Bytes Exiv2Write(const Bytes& image, const std::function<void(Exiv2::ExifData&)>& fill,
                        bool bigEndian) {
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

// libtiff's warnings while a file is open, but for the private tags it does not know.
inline std::vector<std::string>& LibtiffWarnings() {
    static std::vector<std::string> warnings;
    return warnings;
}

// A file opened by libtiff from bytes (through a temporary file).
class LibtiffFile {
public:
    explicit LibtiffFile(const Bytes& bytes) {
        LibtiffWarnings().clear();
        TIFFSetWarningHandler([](const char* module, const char* format, va_list args) {
            char text[512];
            std::vsnprintf(text, sizeof text, format, args);
            if (std::strstr(text, "Unknown field with tag") == nullptr) {
                LibtiffWarnings().push_back(std::string(module != nullptr ? module : "") + ": " + text);
            }
        });
        const std::string path = (dir_ / "file.tif").string();
        if (testsupport::WriteFile(path, bytes)) {
            tiff_ = TIFFOpen(path.c_str(), "r");
        }
    }
    ~LibtiffFile() {
        if (tiff_ != nullptr) {
            TIFFClose(tiff_);
        }
    }
    LibtiffFile(const LibtiffFile&) = delete;
    LibtiffFile& operator=(const LibtiffFile&) = delete;
    TIFF* operator->() const { return tiff_; }
    TIFF* Get() const { return tiff_; }

private:
    testsupport::TempDir dir_;
    TIFF* tiff_ = nullptr;
};

// A small ORW file of the generator with default settings.
inline rawgen::OrwFile SmallOrw(const std::function<void(rawgen::OrwRecipe&)>& adjust = {}) {
    rawgen::OrwRecipe recipe;
    if (adjust) {
        adjust(recipe);
    }
    return rawgen::GenerateOrw(recipe);
}

// The field of a built structure with this name (the first one).
inline rawgen::Field FieldNamed(const std::vector<rawgen::Field>& fields, const std::string& what) {
    for (const rawgen::Field& f : fields) {
        if (f.what == what) {
            return f;
        }
    }
    ADD_FAILURE() << "no field " << what;
    return {0, 0, false, what};
}

// Sets u32 number index of the out-of-line value whose offset lies in the field.
inline void SetOutOfLine(Bytes& bytes, const rawgen::Field& offset, size_t index, uint32_t value) {
    const uint32_t at = rawgen::ByteWriter::Get32(bytes.data() + offset.pos, offset.bigEndian);
    rawgen::ByteWriter::Put32(bytes.data() + at + 4 * index, value, offset.bigEndian);
}

// The preview JPEG of a generated file: an Exif JPEG as a camera writes it.
inline Bytes PreviewJpeg(uint16_t orientation = 1, bool bigEndian = false) {
    rawgen::OrwRecipe recipe;
    recipe.orientation = orientation;
    recipe.bigEndianExif = bigEndian;
    return rawgen::PreviewJpeg(recipe);
}

// A TIFF (0th and 1st IFD with Orientation) that embeds an Exif JPEG through tag C4FA, with the
// numbers a reader trusts in its TIFF structure.
inline rawgen::Built TiffWithJpegBuilt(bool bigEndian, bool orientation1st = true) {
    const Bytes inner = PreviewJpeg(1, bigEndian);
    rawgen::Ifd ifd1;
    ifd1.Short(0x0100, {8}).Short(0x0101, {8}).Short(0x0102, {8, 8, 8}).Short(0x0106, {2}).Short(0x0115, {3});
    ifd1.Long(0x0111, {8}).Long(0x0116, {8}).Long(0x0117, {192});
    if (orientation1st) {
        ifd1.Short(0x0112, {1});
    }
    rawgen::Ifd ifd0;
    ifd0.Short(0x0100, {4})
        .Short(0x0101, {4})
        .Short(0x0102, {8, 8, 8})
        .Short(0x0106, {2})
        .Short(0x0112, {1})
        .Short(0x0115, {3})
        .Long(0x0111, {8})
        .Long(0x0116, {4})
        .Long(0x0117, {48})
        .Ascii(0x0131, "Camera 1.0")
        .Ascii(0x0132, "2024:05:01 10:20:30")
        .Long(0xC4FA, {0, uint32_t(inner.size()), 0, 0})
        .Next(ifd1);
    rawgen::Built built = rawgen::BuildTiff(ifd0, bigEndian);
    const uint32_t at = uint32_t(built.bytes.size());
    built.bytes.insert(built.bytes.end(), inner.begin(), inner.end());
    SetOutOfLine(built.bytes, FieldNamed(built.fields, "0th IFD 0xC4FA offset"), 0, at);
    return built;
}

inline Bytes TiffWithJpeg(bool bigEndian, bool orientation1st = true) {
    return TiffWithJpegBuilt(bigEndian, orientation1st).bytes;
}

inline Bytes Slice(const Bytes& b, uint64_t offset, uint64_t length) {
    return Bytes(b.begin() + long(offset), b.begin() + long(offset + length));
}

} // namespace elibtest
