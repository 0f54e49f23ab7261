// libtiff as an independent oracle for the TIFF files our writers produce: it reads them from memory,
// and every warning or error it reports is a failure.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <tiffio.h>

namespace oracle {

// A static inside an inline function is one object for the whole program, so each source file that
// includes this header shares one log. The libtiff handlers are plain functions without a context
// argument and need such a global place.
inline std::vector<std::string>& tiffMessages() {
    static std::vector<std::string> messages;
    return messages;
}

// The module may be null and becomes an empty prefix. Text beyond 1023 characters is cut by
// vsnprintf rather than overrunning the buffer.
inline void tiffHandler(const char* module, const char* format, va_list args) {
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    tiffMessages().push_back(std::string(module ? module : "") + ": " + buffer);
}

// Installs the handlers; every message from then on is recorded.
inline void captureTiffMessages() {
    // These handlers are process-wide and replace whatever was installed before. Clearing the log
    // belongs to the same step, so opening another TiffFile discards the messages of the previous
    // one.
    TIFFSetWarningHandler(tiffHandler);
    TIFFSetErrorHandler(tiffHandler);
    tiffMessages().clear();
}

// Gives an empty string when nothing was reported, so a test can compare with "" and see the
// messages on failure.
inline std::string tiffMessageText() {
    std::string s;
    for (const auto& m : tiffMessages())
        s += m + "\n";
    return s;
}

// A TIFF open over bytes in memory, strips as written (no chopping of single strips).
class TiffFile {
public:
    explicit TiffFile(std::vector<unsigned char> bytes) : data(std::move(bytes)) {
        captureTiffMessages();
        // In the mode, m turns off memory mapping and c turns off strip chopping. libtiff calls
        // the procs during the open, so data and position must be set by then. A failed open
        // leaves tif null.
        tif = TIFFClientOpen("memory", "rmc", this, &readProc, &writeProc, &seekProc, &closeProc, &sizeProc,
                             &mapProc, &unmapProc);
    }
    ~TiffFile() {
        if (tif != nullptr)
            TIFFClose(tif);
    }
    // libtiff holds this object's address as its handle, and a copy would close the same TIFF
    // twice.
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    TIFF* tif = nullptr;

    // The variable's width must match what libtiff stores for the tag. An absent tag gives
    // 0xFFFFFFFF, which a 32-bit field could also hold.
    unsigned u32(ttag_t tag) {
        uint32_t v = 0;
        return TIFFGetField(tif, tag, &v) ? v : 0xFFFFFFFFu;
    }
    unsigned u16(ttag_t tag) {
        uint16_t v = 0;
        return TIFFGetField(tif, tag, &v) ? v : 0xFFFFFFFFu;
    }
    // libtiff owns the array it returns, so the values are copied out.
    std::vector<uint64_t> strips(ttag_t tag) {
        uint64_t* values = nullptr;
        if (!TIFFGetField(tif, tag, &values) || values == nullptr)
            return {};
        return std::vector<uint64_t>(values, values + TIFFNumberOfStrips(tif));
    }
    // Every scanline of a chunky or planar 8-bit RGB image as interleaved R, G, B.
    std::vector<unsigned char> rgb() {
        unsigned width = u32(TIFFTAG_IMAGEWIDTH), height = u32(TIFFTAG_IMAGELENGTH);
        unsigned planar = u16(TIFFTAG_PLANARCONFIG);
        std::vector<unsigned char> out(size_t(width) * height * 3);
        std::vector<unsigned char> line(TIFFScanlineSize(tif));
        for (unsigned plane = 0; plane < (planar == PLANARCONFIG_SEPARATE ? 3u : 1u); ++plane)
            for (unsigned y = 0; y < height; ++y) {
                if (TIFFReadScanline(tif, line.data(), y, static_cast<uint16_t>(plane)) < 0)
                    return {};
                // A separate plane's line holds one sample per pixel. With width 4, plane 1, row 2
                // and x 3 go to (2 * 4 + 3) * 3 + 1 = 34.
                if (planar == PLANARCONFIG_SEPARATE)
                    for (unsigned x = 0; x < width; ++x)
                        out[(size_t(y) * width + x) * 3 + plane] = line[x];
                else
                    std::memcpy(out.data() + size_t(y) * width * 3, line.data(), size_t(width) * 3);
            }
        return out;
    }
    // The decoded bytes of every strip, one after another.
    std::vector<unsigned char> stripData() {
        std::vector<unsigned char> out;
        std::vector<unsigned char> strip(TIFFStripSize(tif));
        for (tstrip_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
            tmsize_t n = TIFFReadEncodedStrip(tif, s, strip.data(), static_cast<tmsize_t>(strip.size()));
            if (n < 0)
                return {};
            // The last strip may be short, so only the n decoded bytes are taken.
            out.insert(out.end(), strip.begin(), strip.begin() + n);
        }
        return out;
    }

private:
    std::vector<unsigned char> data;
    toff_t position = 0;

    static TiffFile& self(thandle_t h) { return *static_cast<TiffFile*>(h); }
    static tmsize_t readProc(thandle_t h, void* buffer, tmsize_t size) {
        TiffFile& f = self(h);
        // Seeks may leave the position past the end. Testing first keeps the unsigned subtraction
        // below from wrapping.
        if (f.position >= f.data.size())
            return 0;
        tmsize_t n = std::min<tmsize_t>(size, static_cast<tmsize_t>(f.data.size() - f.position));
        std::memcpy(buffer, f.data.data() + f.position, static_cast<size_t>(n));
        f.position += static_cast<toff_t>(n);
        return n;
    }
    static tmsize_t writeProc(thandle_t, void*, tmsize_t) { return -1; }
    // toff_t is unsigned, so a backward offset arrives as a huge number and the addition wraps to
    // the right position.
    static toff_t seekProc(thandle_t h, toff_t offset, int whence) {
        TiffFile& f = self(h);
        if (whence == SEEK_SET)
            f.position = offset;
        else if (whence == SEEK_CUR)
            f.position += offset;
        else
            f.position = f.data.size() + offset;
        return f.position;
    }
    static int closeProc(thandle_t) { return 0; }
    static toff_t sizeProc(thandle_t h) { return self(h).data.size(); }
    // Returning 0 means no mapping, so libtiff falls back to readProc.
    static int mapProc(thandle_t, void**, toff_t*) { return 0; }
    static void unmapProc(thandle_t, void*, toff_t) {}
};

} // namespace oracle
