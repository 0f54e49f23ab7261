// Pictures, streams and JPEG segment walks shared by the tests of the writers and copyists.
#pragma once

#include "IMAGE.h"
#include "JPEGWR.h"
#include "MEMOSTRM.h"
#include "RESULT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace fixtures {

using Bytes = std::vector<unsigned char>;

// The standard tables (quality 50) on all three components: luma table 0, chroma table 1.
inline void registerDefaults(JPEG_JIFWriter& writer) {
    writer.addQuantizeTable(0, JPEG_JIFWriter::defaultQuantizeTableForLuma);
    writer.addQuantizeTable(1, JPEG_JIFWriter::defaultQuantizeTableForChroma);
    writer.selectQuantizeTable(0, 1, 1);
    // When a table is added, the high digit is the class (0 for DC, 1 for AC) and the low digit
    // the table number. When tables are selected for a component, the high digit is its DC table
    // and the low digit its AC table, so 0x11 there means table 1 for both.
    writer.addHuffmanTable(0x00, JPEG_JIFWriter::defaultHuffmanTableForLumaDC);
    writer.addHuffmanTable(0x10, JPEG_JIFWriter::defaultHuffmanTableForLumaAC);
    writer.addHuffmanTable(0x01, JPEG_JIFWriter::defaultHuffmanTableForChromaDC);
    writer.addHuffmanTable(0x11, JPEG_JIFWriter::defaultHuffmanTableForChromaAC);
    writer.selectHuffmanTable(0x00, 0x11, 0x11);
}

inline Bytes contents(MemoStream& m) {
    return Bytes(m.buffer(), m.buffer() + m.size());
}

// A busy pattern: every byte value occurs, neighbours differ.
inline unsigned char pattern(int channel, int x, int y) {
    return static_cast<unsigned char>((x * (3 + channel) + y * (7 - channel) + channel * 50 + (x ^ y)) &
                                      0xFF);
}

// A smooth picture that a JPEG codes well.
inline unsigned char smooth(int channel, int x, int y) {
    // The wave stays within 38 and 218, and the slope adds 0.2 for each step of x - y. The clamp
    // can matter only when x - y passes 185 or falls below -190; it is needed because converting
    // an out-of-range double to unsigned char is undefined.
    double v = 128 + 90 * std::sin(0.05 * x + channel) * std::cos(0.07 * y - channel) + 0.2 * (x - y);
    return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
}

inline std::unique_ptr<Image_RGB> makeRGB(int width, int height, bool busy = true) {
    auto rgb = std::make_unique<Image_RGB>();
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(rgb->create(width, height, Image_RGB::RGB), LibExif::kOK);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                rgb->pixels[y * rgb->rowBytes + 3 * x + c] = busy ? pattern(c, x, y) : smooth(c, x, y);
    return rgb;
}

inline std::unique_ptr<Image_YCC> makeYCC(int width, int height, short h, short v, bool busy = true) {
    auto ycc = std::make_unique<Image_YCC>(h, v);
    EXPECT_EQ(ycc->create(width, height), LibExif::kOK);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ycc->lumaPlane[y * width + x] = busy ? pattern(0, x, y) : smooth(0, x, y);
    // The chroma planes are filled in their own coordinates, so their values do not depend on how
    // they line up with the luma. Their sizes are read only after create().
    for (int y = 0; y < ycc->chromaHeight(); ++y)
        for (int x = 0; x < ycc->chromaWidth; ++x) {
            ycc->cbPlane[y * ycc->chromaWidth + x] = busy ? pattern(1, x, y) : smooth(1, x, y);
            ycc->crPlane[y * ycc->chromaWidth + x] = busy ? pattern(2, x, y) : smooth(2, x, y);
        }
    return ycc;
}

inline Bytes packedRGB(const Image_RGB& rgb) {
    Bytes out;
    // Copies 3 * width bytes of each row and leaves out any padding up to rowBytes, so pictures
    // with different strides compare equal.
    for (int y = 0; y < rgb.height; ++y)
        out.insert(out.end(), rgb.pixels + y * rgb.rowBytes, rgb.pixels + y * rgb.rowBytes + 3 * rgb.width);
    return out;
}

// One marker segment of a JPEG stream, up to and including SOS.
struct Segment {
    unsigned char marker;
    size_t offset; // of the 0xFF
    // Counts its own two bytes but not the marker, so the payload starts at offset + 4 and has
    // length - 2 bytes.
    unsigned length;
};

inline std::vector<Segment> segments(const Bytes& jpeg) {
    std::vector<Segment> out;
    // Skips the two bytes of SOI, which has no length field.
    size_t i = 2;
    while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
        unsigned length = unsigned(jpeg[i + 2]) << 8 | jpeg[i + 3];
        out.push_back({jpeg[i + 1], i, length});
        if (jpeg[i + 1] == 0xDA)
            break;
        // A quantization segment with one 8-bit table has length 67, so the next marker is 69
        // bytes on. The walk ends at SOS because coded data without lengths follows it, and also
        // at a byte other than 0xFF or near the end of the data.
        i += 2 + length;
    }
    return out;
}

inline std::vector<unsigned char> markersOf(const Bytes& jpeg) {
    std::vector<unsigned char> m;
    for (const Segment& s : segments(jpeg))
        m.push_back(s.marker);
    return m;
}

// The bytes 12 34 (hex) read as 0x1234 when big and 0x3412 otherwise. Nothing checks the range: at
// + 1 must lie inside b, and at + 3 for get32.
inline unsigned get16(const Bytes& b, size_t at, bool big) {
    return big ? unsigned(b[at]) << 8 | b[at + 1] : unsigned(b[at + 1]) << 8 | b[at];
}
inline unsigned get32(const Bytes& b, size_t at, bool big) {
    return big ? get16(b, at, true) << 16 | get16(b, at + 2, true)
               : get16(b, at + 2, false) << 16 | get16(b, at, false);
}

} // namespace fixtures
