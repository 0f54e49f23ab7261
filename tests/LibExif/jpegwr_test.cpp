/*
 * Exercises a JPEG writer from single bits and blocks up to complete streams, comparing its output
 * with bytes worked out by hand and with what libjpeg reads or produces. Synthetic YCC pictures go
 * through the header segments, the compressor, a flush and the end marker into a memory stream,
 * which is then decoded again. The expected coefficients come from the writer's own forward DCT
 * and quantiser, so those two are checked separately, against the exact transform and a table of
 * rounding cases. A whole stream depends on order: tables are registered before the compressor is
 * initialised, the headers precede the coded data, and the compressor is flushed before the writer
 * closes. Streams with a byte limit provoke write errors, which must come back as return codes.
 */
#include "IMAGE.h"
#include "IOSTREAM.h"
#include "JPEGWR.h"
#include "MEMOSTRM.h"
#include "RESULT.h"

#include "JpegOracle.h"
#include "writer_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace jpegwr_test {

using namespace LibExif;

namespace {

// Copies the bytes out, so the result stays valid after the stream is emptied or destroyed.
std::vector<unsigned char> contents(MemoStream& m) {
    return std::vector<unsigned char>(m.buffer(), m.buffer() + m.size());
}

// A stream that takes `limit` bytes and then refuses every write.
class LimitedStream : public IO_Stream {
public:
    // The base class receives the address of the static table, whose functions turn the IO_Stream
    // reference back into a LimitedStream.
    explicit LimitedStream(unsigned limit) : IO_Stream(&table), limit(limit) {}
    std::vector<unsigned char> bytes;
    unsigned limit;
    unsigned position = 0;

private:
    static LimitedStream& self(IO_Stream& s) { return static_cast<LimitedStream&>(s); }
    static short write(IO_Stream& s, unsigned count, const void* buffer) {
        auto& me = self(s);
        // The whole request is checked before anything is copied, so a refused write changes
        // neither the bytes nor the position. Reaching the limit exactly is still accepted: with
        // limit 100, a write of 10 at position 90 succeeds and one of 11 fails.
        if (me.position + count > me.limit)
            return kCapacityExhausted;
        auto p = static_cast<const unsigned char*>(buffer);
        // Grows the vector just when the write passes its end. After a move backwards, existing
        // bytes are overwritten in place and the size stays the same.
        if (me.bytes.size() < me.position + count)
            me.bytes.resize(me.position + count);
        std::memcpy(me.bytes.data() + me.position, p, count);
        me.position += count;
        return kOK;
    }
    static short read(IO_Stream& s, unsigned count, void* buffer) {
        auto& me = self(s);
        // A read past the end is refused as a whole; there are no short reads.
        if (me.position + count > me.bytes.size())
            return kInvalidRequest;
        std::memcpy(buffer, me.bytes.data() + me.position, count);
        me.position += count;
        return kOK;
    }
    static unsigned pos(IO_Stream& s) { return self(s).position; }
    // Any position is accepted, even one beyond the end. A later write there makes resize fill the
    // gap with zeros.
    static short move(IO_Stream& s, unsigned p) {
        self(s).position = p;
        return kOK;
    }
    static unsigned size(IO_Stream& s) { return unsigned(self(s).bytes.size()); }
    static short tail(IO_Stream& s) {
        self(s).position = unsigned(self(s).bytes.size());
        return kOK;
    }
    static const IO_ProcTable table;
};
// The entries are matched by position, so their order must follow the members of IO_ProcTable.
// Functions with equal signatures, such as pos and size, could be swapped without a compile error.
const IO_ProcTable LimitedStream::table = {&read, &write, &pos, &move, &size, &tail};

// A picture with smooth gradients, edges and some noise, so that every coefficient range is used.
unsigned char sample(int plane, int x, int y) {
    // Unsigned arithmetic wraps by definition, so the noise is the same on every platform with
    // 32-bit unsigned and the tests stay repeatable.
    unsigned noise =
        (static_cast<unsigned>(x) * 2654435761u) ^ (static_cast<unsigned>(y) * 40503u) ^ (plane * 97u);
    // Gives 0 to 22, which becomes -11 to 11 once 11 is subtracted below.
    noise = (noise >> 7) % 23;
    int value;
    switch (plane) {
    case 0:
        // The ramp gives 40 to 209 and the checkerboard of 5 by 7 cells adds 0 or 30. The jumps at
        // cell borders produce the high-frequency coefficients.
        value = 40 + (x * 5 + y * 3) % 170 + ((x / 5 + y / 7) % 2) * 30;
        break;
    case 1:
        value = 128 + static_cast<int>(60 * std::sin(x * 0.21) * std::cos(y * 0.13));
        break;
    default:
        value = 90 + (x * y) % 80;
        break;
    }
    value += static_cast<int>(noise) - 11;
    // With coordinates that are not negative, plane 0 stays within 29 to 250 and the others within
    // narrower ranges, so the clamp matters only if the formulas above are changed.
    return static_cast<unsigned char>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// Builds a picture whose content depends only on its size and sampling factors, so two calls with
// equal arguments give equal pictures. EXPECT is used because a fatal ASSERT cannot appear in a
// function that returns a value.
std::unique_ptr<Image_YCC> makeImage(int width, int height, short h, short v) {
    auto ycc = std::make_unique<Image_YCC>(h, v);
    EXPECT_EQ(ycc->create(width, height), kOK);
    // Chroma sizes round up so that an odd edge keeps its sample: width 13 with h = 2 gives 7
    // columns. The chroma loops use cw as their row stride.
    int cw = (width + h - 1) / h, ch = (height + v - 1) / v;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ycc->lumaPlane[y * width + x] = sample(0, x, y);
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            ycc->cbPlane[y * cw + x] = sample(1, x, y);
            ycc->crPlane[y * cw + x] = sample(2, x, y);
        }
    return ycc;
}

// A band of `rows` image rows (a multiple of v) starting at image row `first`.
std::unique_ptr<Image_YCC> bandOf(const Image_YCC& image, int first, int rows) {
    // The band has the full picture width and the same sampling factors, so luma and chroma rows
    // can be copied as single blocks without handling strides.
    auto band = std::make_unique<Image_YCC>(image.hFactor, image.vFactor);
    EXPECT_EQ(band->create(image.width, rows), kOK);
    std::memcpy(band->lumaPlane, image.lumaPlane + first * image.width, size_t(rows) * image.width);
    int cw = image.chromaWidth;
    // These divisions are exact only when first and rows are multiples of vFactor. With v = 2,
    // rows 16 to 31 of the picture are chroma rows 8 to 15.
    int chromaRows = rows / image.vFactor, chromaFirst = first / image.vFactor;
    std::memcpy(band->cbPlane, image.cbPlane + chromaFirst * cw, size_t(chromaRows) * cw);
    std::memcpy(band->crPlane, image.crPlane + chromaFirst * cw, size_t(chromaRows) * cw);
    return band;
}

using fixtures::registerDefaults;

// A whole stream: headers, then the image coded whole, band by band, or from coefficients.
enum class Feed { Whole, Bands, Coefficients };

// Produces a complete stream from start to end marker. The three feeds differ only in how the
// compressor gets the picture, so their outputs can be compared byte by byte. Failures are
// recorded with EXPECT and the function carries on, so a caller always gets a vector back.
std::vector<unsigned char> encode(const Image_YCC& image, unsigned short restart, Feed feed,
                                  const short* luma = JPEG_JIFWriter::defaultQuantizeTableForLuma,
                                  const short* chroma = JPEG_JIFWriter::defaultQuantizeTableForChroma) {
    MemoStream out;
    out.initialize(1 << 22);
    JPEG_JIFWriter writer(out);
    EXPECT_EQ(writer.open(), kOK);
    registerDefaults(writer);
    // Replaces the default tables under ids 0 and 1. The writer puts them in the header and also
    // hands them to the compressor, so a decoder dequantises with the tables that were used for
    // coding.
    writer.addQuantizeTable(0, luma);
    writer.addQuantizeTable(1, chroma);
    writer.setRestartInterval(restart);
    EXPECT_EQ(writer.writeQuantizeTable(), kOK);
    EXPECT_EQ(writer.writeHuffmanTable(), kOK);
    EXPECT_EQ(writer.writeInterval(), kOK);
    EXPECT_EQ(writer.writeFrame(&image), kOK);
    EXPECT_EQ(writer.writeScan(), kOK);
    JPEG_YCCInterleavedCompressor compressor(out);
    // The interval is given twice: the writer announces it in the header, the compressor places
    // the markers. The two values must agree, or a decoder would expect markers in other places.
    compressor.setRestartInterval(restart);
    EXPECT_EQ(writer.initializeCompressor(compressor), kOK);
    if (feed == Feed::Whole) {
        EXPECT_EQ(compressor.compress(&image), kOK);
    } else if (feed == Feed::Bands) {
        // One band is one row of MCUs, which is 8 x vFactor picture rows. The compressor keeps its
        // DC prediction and restart count from one call to the next, so bands must arrive from top
        // to bottom.
        int rows = 8 * image.vFactor;
        for (int first = 0; first < image.height; first += rows) {
            // The last band may be short: a height of 21 with v = 1 gives bands of 8, 8 and 5
            // rows.
            int n = std::min(rows, image.height - first);
            auto band = bandOf(image, first, n);
            EXPECT_EQ(compressor.compress(band.get()), kOK);
        }
    } else {
        // forwardDCT returns an array that the caller owns, hence unique_ptr<short[]>, which
        // releases it with delete[]. Its values are not yet quantised.
        std::unique_ptr<short[]> coefficients(JPEG_Encoder::forwardDCT(&image));
        EXPECT_NE(coefficients, nullptr);
        EXPECT_EQ(compressor.compress(&image, coefficients.get()), kOK);
    }
    // Coded bits may still wait in the compressor. They have to reach the stream before close
    // writes the end marker behind them.
    EXPECT_EQ(compressor.flush(), kOK);
    EXPECT_EQ(writer.close(), kOK);
    return contents(out);
}

// Restart markers in the entropy-coded data, in order.
std::vector<int> restartMarkers(const std::vector<unsigned char>& jpeg) {
    std::vector<int> markers;
    // Skips the two bytes of the start marker. The loop then hops from segment to segment up to
    // the start of scan: two marker bytes plus a big-endian length that counts its own two bytes.
    // A quantisation segment of length 197, for example, advances i by 199.
    size_t i = 2;
    while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF && jpeg[i + 1] != 0xDA)
        i += 2 + (size_t(jpeg[i + 2]) << 8 | jpeg[i + 3]);
    // The search starts at the length field of the scan header, which holds no 0xFF. In the coded
    // data a real 0xFF byte is followed by 0x00, so 0xFF with 0xD0 to 0xD7 can only be a restart
    // marker.
    for (i += 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xD0 && jpeg[i + 1] <= 0xD7)
            markers.push_back(jpeg[i + 1] - 0xD0);
    return markers;
}

// Our own quantised coefficient of block k (natural order) in a component's padded block grid.
struct Expected {
    // columns and rows count MCUs, not blocks; multiply by h or v to get luma blocks.
    int h, v, columns, rows;
    std::unique_ptr<short[]> dct;
    // Maps a block position in one component to its place in the MCU-ordered DCT array, then
    // quantises the coefficient with the writer's own function. k is in natural order while table
    // is in zigzag order.
    short at(int component, int blockRow, int blockColumn, int k, const short* table) const {
        int mcuRow, mcuColumn, offset;
        if (component == 0) {
            // Luma blocks lie row by row inside their MCU. With h = v = 2, block row 3 and column
            // 2 fall in MCU row 1, column 1, as its third block, at offset 128.
            mcuRow = blockRow / v;
            mcuColumn = blockColumn / h;
            offset = ((blockRow % v) * h + blockColumn % h) * 64;
        } else {
            mcuRow = blockRow;
            mcuColumn = blockColumn;
            // The single Cb block follows the h x v luma blocks and Cr follows Cb. For 2x1
            // sampling that is offset 128 for Cb and 192 for Cr.
            offset = (h * v + component - 1) * 64;
        }
        size_t mcu = size_t(mcuRow) * columns + mcuColumn;
        // An MCU takes h x v x 64 luma values plus 128 chroma values, so 256 shorts for 2x1
        // sampling.
        const short* block = dct.get() + mcu * (h * v * 64 + 128) + offset;
        int zz = 0;
        // Finds the zigzag position of natural index k. The search ends for k from 0 to 63 because
        // zigZag contains each of these values once.
        while (JPEG_Encoder::zigZag[zz] != k)
            ++zz;
        // The chroma blocks are coded without zigzag positions 62 and 63, so a decoder finds zeros
        // there whatever the transform gave.
        if (component != 0 && zz >= 62)
            return 0;
        return static_cast<short>(JPEG_Encoder::quantize(block[k], table[zz]));
    }
};

Expected expectedOf(const Image_YCC& image) {
    // MCU counts round up, so a partly covered MCU counts in full: width 24 with h = 2 gives (24 +
    // 15) / 16 = 2 columns. The values are assigned in the order in which the struct declares its
    // members.
    Expected e{image.hFactor, image.vFactor, (image.width + 8 * image.hFactor - 1) / (8 * image.hFactor),
               (image.height + 8 * image.vFactor - 1) / (8 * image.vFactor), nullptr};
    e.dct.reset(JPEG_Encoder::forwardDCT(&image));
    return e;
}

// libjpeg-turbo reads the stream without a warning and finds exactly our quantised coefficients.
void expectCoefficientsMatch(const std::vector<unsigned char>& jpeg, const Image_YCC& image,
                             const short* luma = JPEG_JIFWriter::defaultQuantizeTableForLuma,
                             const short* chroma = JPEG_JIFWriter::defaultQuantizeTableForChroma) {
    // An ASSERT in this helper leaves only the helper, not the test that called it. The size
    // checks come first because the comparison below indexes both sides with the decoded
    // dimensions.
    auto decoded = oracle::readCoefficients(jpeg);
    ASSERT_TRUE(decoded.messages.ok()) << decoded.messages.text();
    ASSERT_EQ(decoded.width, image.width);
    ASSERT_EQ(decoded.height, image.height);
    ASSERT_EQ(decoded.components.size(), 3u);
    Expected e = expectedOf(image);
    // The decoded grid includes the padding blocks. A picture 24 pixels wide with h = 2 has 4 luma
    // block columns, although 3 would cover it.
    ASSERT_EQ(decoded.components[0].widthInBlocks, e.columns * e.h);
    ASSERT_EQ(decoded.components[0].heightInBlocks, e.rows * e.v);
    int mismatches = 0;
    for (int c = 0; c < 3; ++c) {
        const auto& comp = decoded.components[c];
        const short* table = c == 0 ? luma : chroma;
        for (int r = 0; r < comp.heightInBlocks; ++r)
            for (int col = 0; col < comp.widthInBlocks; ++col)
                for (int k = 0; k < 64; ++k)
                    if (comp.at(r, col, k) != e.at(c, r, col, k, table) && ++mismatches < 5)
                        ADD_FAILURE() << "component " << c << " block " << r << "," << col << " k " << k
                                      << ": " << comp.at(r, col, k) << " != " << e.at(c, r, col, k, table);
    }
    EXPECT_EQ(mismatches, 0);
}

// Runs a few bit operations on a fresh stream and returns the resulting bytes, including the
// padding added by flushBits. It takes a plain function pointer, so the lambdas passed in cannot
// capture anything.
std::vector<unsigned char> bitsOf(void (*write)(JPEG_WriteBitStream&)) {
    MemoStream out;
    out.initialize(1 << 16);
    {
        JPEG_WriteBitStream bits(out);
        write(bits);
        EXPECT_EQ(bits.flushBits(), kOK);
    }
    return contents(out);
}

// PSNR of the visible part of plane c of a decoded stream against the source image.
double psnrOf(const oracle::JpegPlanes& decoded, int c, const Image_YCC& image) {
    // Width and height are those of the visible plane, with chroma rounded up, so padding added by
    // the coder does not enter the PSNR.
    int w = c == 0 ? image.width : image.chromaWidth;
    int h = c == 0 ? image.height : (image.height + image.vFactor - 1) / image.vFactor;
    const unsigned char* src = c == 0 ? image.lumaPlane : c == 1 ? image.cbPlane : image.crPlane;
    std::vector<unsigned char> a, b;
    for (int y = 0; y < h; ++y) {
        // Rows are copied one at a time because the decoded stride may be wider than the visible
        // width. The source planes are packed, with w as their stride.
        a.insert(a.end(), decoded.planes[c].begin() + size_t(y) * decoded.strides[c],
                 decoded.planes[c].begin() + size_t(y) * decoded.strides[c] + w);
        b.insert(b.end(), src + size_t(y) * w, src + size_t(y) * w + w);
    }
    return oracle::psnr(a.data(), b.data(), a.size());
}

} // namespace

// --- tables -----------------------------------------------------------------------------------

TEST(JPEGEncoderTables, DefaultTablesAreThoseOfLibjpegAtQuality50) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager must be in place before jpeg_create_compress, which may already report
    // through it.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    // jpeg_set_defaults chooses its settings by the input colour space, so this has to be set
    // first. No destination is needed, since nothing is compressed here.
    cinfo.in_color_space = JCS_RGB;
    cinfo.input_components = 3;
    jpeg_set_defaults(&cinfo);
    // Quality 50 is libjpeg's scale factor of 100 percent, which leaves its basic tables
    // unchanged.
    jpeg_set_quality(&cinfo, 50, TRUE);
    for (int k = 0; k < 64; ++k) {
        // The writer's tables are in zigzag order and libjpeg's quantval is in natural order, so
        // entry k is compared with entry zigZag[k].
        int natural = JPEG_Encoder::zigZag[k];
        EXPECT_EQ(JPEG_JIFWriter::defaultQuantizeTableForLuma[k], cinfo.quant_tbl_ptrs[0]->quantval[natural])
            << k;
        EXPECT_EQ(JPEG_JIFWriter::defaultQuantizeTableForChroma[k],
                  cinfo.quant_tbl_ptrs[1]->quantval[natural])
            << k;
        EXPECT_EQ(natural, oracle::kNaturalOrder[k]);
    }
    // On both sides a Huffman table is 16 counts, one per code length, and then the symbols in
    // code order. The writer keeps them in one array, with the symbols starting at index 16.
    struct {
        const unsigned char* ours;
        JHUFF_TBL* theirs;
    } huffman[] = {{JPEG_JIFWriter::defaultHuffmanTableForLumaDC, cinfo.dc_huff_tbl_ptrs[0]},
                   {JPEG_JIFWriter::defaultHuffmanTableForLumaAC, cinfo.ac_huff_tbl_ptrs[0]},
                   {JPEG_JIFWriter::defaultHuffmanTableForChromaDC, cinfo.dc_huff_tbl_ptrs[1]},
                   {JPEG_JIFWriter::defaultHuffmanTableForChromaAC, cinfo.ac_huff_tbl_ptrs[1]}};
    for (const auto& t : huffman) {
        int n = 0;
        for (int i = 0; i < 16; ++i) {
            // libjpeg leaves bits[0] unused, so its count for length i + 1 matches entry i here.
            EXPECT_EQ(t.ours[i], t.theirs->bits[i + 1]);
            n += t.ours[i];
        }
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(t.ours[16 + i], t.theirs->huffval[i]);
    }
    jpeg_destroy_compress(&cinfo);
}

TEST(JPEGEncoderTables, BitLengthIsTheMagnitudeCategory) {
    for (unsigned m = 0; m < 256; ++m) {
        unsigned expected = 0;
        // Finds the smallest n with 2^n > m: 0 gives 0, 5 gives 3 and 255 gives 8. That is the
        // number of value bits a JPEG coefficient of this magnitude needs.
        while ((1u << expected) <= m)
            ++expected;
        EXPECT_EQ(JPEG_Encoder::bitLength[m], expected) << m;
    }
    // maskTable[n] has the low n bits set, up to 0xFFFF for 16 bits.
    for (int n = 0; n <= 16; ++n)
        EXPECT_EQ(JPEG_WriteBitStream::maskTable[n], (1u << n) - 1);
}

TEST(HuffmanEncodeTable, AssignsCanonicalCodes) {
    JPEG_Encoder::HuffmanEncodeTable table;
    ASSERT_EQ(table.initialize(JPEG_JIFWriter::defaultHuffmanTableForLumaDC), kOK);
    EXPECT_EQ(table.count(), 12u);
    // The table has one code of 2 bits, five of 3 bits and then one per length up to 9. Codes
    // count upwards within a length and are shifted left at the next: 00 is followed by (0 + 1) <<
    // 1 = 010, and 110 by (6 + 1) << 1 = 1110.
    struct {
        unsigned symbol;
        unsigned short code, length;
    } cases[] = {{0, 0b00, 2},   {1, 0b010, 3},   {5, 0b110, 3},
                 {6, 0b1110, 4}, {7, 0b11110, 5}, {11, 0b111111110, 9}};
    for (const auto& c : cases) {
        unsigned short code = 0, length = 0;
        ASSERT_TRUE(table.lookup(c.symbol, code, length)) << c.symbol;
        EXPECT_EQ(code, c.code) << c.symbol;
        EXPECT_EQ(length, c.length) << c.symbol;
    }
    unsigned short code, length;
    // Symbol 12 lies just past the highest one, 11. The outputs are not examined after a failed
    // lookup.
    EXPECT_FALSE(table.lookup(12, code, length));

    ASSERT_EQ(table.initialize(JPEG_JIFWriter::defaultHuffmanTableForLumaAC), kOK);
    // count is one more than the highest symbol, 0xFA, and not the number of codes, which is 162.
    // Unused symbols in between exist as entries without a code.
    EXPECT_EQ(table.count(), 0xFBu);
    ASSERT_TRUE(table.lookup(0x00, code, length));
    EXPECT_EQ(code, 0b1010);
    EXPECT_EQ(length, 4);
    ASSERT_TRUE(table.lookup(0xF0, code, length));
    EXPECT_EQ(code, 0b11111111001);
    EXPECT_EQ(length, 11);
    // Run/size 0x0B is not a symbol of the table.
    EXPECT_FALSE(table.lookup(0x0B, code, length));
}

TEST(HuffmanEncodeTable, RefusesMissingAndImpossibleTables) {
    JPEG_Encoder::HuffmanEncodeTable table;
    EXPECT_EQ(table.initialize(nullptr), kInvalidRequest);
    // Sixteen zero counts are a valid table without symbols, so nothing after the counts may be
    // read. Even here count is 1.
    unsigned char empty[16] = {};
    EXPECT_EQ(table.initialize(empty), kOK);
    EXPECT_EQ(table.count(), 1u);
    // Three codes of length 1 do not exist.
    unsigned char tooMany[16 + 3] = {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3};
    EXPECT_EQ(table.initialize(tooMany), kInvalidRequest);
    // A failed initialize also discards the table loaded before it, so count falls from 1 to 0.
    EXPECT_EQ(table.count(), 0u);

    JPEG_Encoder encoder;
    // Both tables are checked: here the DC table is null, and in the next call the AC table is
    // impossible.
    EXPECT_EQ(encoder.setHuffmanTables(nullptr, JPEG_JIFWriter::defaultHuffmanTableForLumaAC),
              kInvalidRequest);
    EXPECT_EQ(encoder.setHuffmanTables(JPEG_JIFWriter::defaultHuffmanTableForLumaDC, tooMany),
              kInvalidRequest);
}

// --- transform and quantisation -------------------------------------------------------------------

TEST(JPEGForwardDCT, AgreesWithTheExactTransform) {
    unsigned char samples[64];
    short coefficients[64];
    int worst = 0;
    for (int trial = 0; trial < 200; ++trial) {
        // The first two trials are flat blocks at the extremes of the sample range. The others
        // move 3 columns and 1 row per trial and cycle through the three planes.
        for (int i = 0; i < 64; ++i)
            samples[i] = trial == 0   ? 255
                         : trial == 1 ? 0
                                      : sample(trial % 3, i % 8 + trial * 3, i / 8 + trial);
        JPEG_Encoder::JPEGforwardDCT(samples, coefficients);
        for (int v = 0; v < 8; ++v)
            for (int u = 0; u < 8; ++u) {
                // Evaluates the defining double sum directly in floating point, with samples
                // shifted by 128 to be centred on zero.
                double sum = 0;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x)
                        sum += (samples[y * 8 + x] - 128.0) * std::cos((2 * x + 1) * u * M_PI / 16) *
                               std::cos((2 * y + 1) * v * M_PI / 16);
                // The factors for the zero frequencies make the transform orthonormal. They halve
                // the DC term, which then equals the sum divided by 8.
                double cu = u == 0 ? M_SQRT1_2 : 1.0, cv = v == 0 ? M_SQRT1_2 : 1.0;
                double exact = 0.25 * cu * cv * sum;
                int diff = std::abs(coefficients[v * 8 + u] - static_cast<int>(std::lround(exact)));
                worst = std::max(worst, diff);
            }
    }
    // One unit of difference from the rounded exact value is tolerated; the flat blocks below must
    // be exact.
    EXPECT_LE(worst, 1);
    std::memset(samples, 255, 64);
    JPEG_Encoder::JPEGforwardDCT(samples, coefficients);
    // (255 - 128) x 64 / 8 = 1016, the largest DC value that 8-bit samples can give.
    EXPECT_EQ(coefficients[0], 1016);
    std::memset(samples, 128, 64);
    JPEG_Encoder::JPEGforwardDCT(samples, coefficients);
    for (short c : coefficients)
        EXPECT_EQ(c, 0);
}

TEST(JPEGQuantize, RoundsHalfAwayFromZero) {
    // Even divisors have a true half: 8/16 becomes 1, -8/16 becomes -1 and 24/16 = 1.5 becomes 2.
    // Odd divisors test both sides of the half: 2/3 rounds up, while 1/3 and 127/255 fall to 0.
    struct {
        int value, q, expected;
    } cases[] = {{0, 16, 0},  {7, 16, 0},      {8, 16, 1},    {-7, 16, 0},  {-8, 16, -1}, {24, 16, 2},
                 {23, 16, 1}, {1, 1, 1},       {-1, 1, -1},   {1, 2, 1},    {2, 3, 1},    {1, 3, 0},
                 {-2, 3, -1}, {1016, 1, 1016}, {300, 255, 1}, {127, 255, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(JPEG_Encoder::quantize(c.value, c.q), c.expected) << c.value << "/" << c.q;
}

// --- bit output -----------------------------------------------------------------------------------

TEST(JPEGWriteBitStream, StuffsAndPadsBytes) {
    // 0xFF in the data is followed by 0x00.
    EXPECT_EQ(bitsOf([](JPEG_WriteBitStream& b) { b.writeBits(8, 0xFF); }),
              (std::vector<unsigned char>{0xFF, 0x00}));
    // A partial byte is padded with ones.
    EXPECT_EQ(bitsOf([](JPEG_WriteBitStream& b) { b.writeBits(3, 0b101); }),
              (std::vector<unsigned char>{0xBF}));
    // Padding that makes 0xFF is stuffed as well.
    EXPECT_EQ(bitsOf([](JPEG_WriteBitStream& b) { b.writeBits(4, 0xF); }),
              (std::vector<unsigned char>{0xFF, 0x00}));
    // Only the low `count` bits count; 16 bits at once.
    EXPECT_EQ(bitsOf([](JPEG_WriteBitStream& b) {
                  // The low four bits give 1, then come 2345 and nothing for count 0. The last
                  // digit 5 is left as half a byte and padded with ones: 12 34 5F.
                  b.writeBits(4, 0xFFF1);
                  b.writeBits(16, 0x2345);
                  b.writeBits(0, 0xFFFF);
              }),
              (std::vector<unsigned char>{0x12, 0x34, 0x5F}));
    // skipToBoundary only pads pending bits.
    EXPECT_EQ(bitsOf([](JPEG_WriteBitStream& b) {
                  // Nothing is pending at this point, so no byte appears. The later call pads the
                  // bits 00 to 00111111, which is 0x3F, and the next byte starts aligned.
                  b.skipToBoundary();
                  b.writeBits(2, 0);
                  b.skipToBoundary();
                  b.writeBits(8, 0x12);
              }),
              (std::vector<unsigned char>{0x3F, 0x12}));
    // A marker is written unstuffed after padding.
    EXPECT_EQ(bitsOf([](JPEG_WriteBitStream& b) {
                  // The single 0 is padded to 0x7F. No 0x00 follows the marker's 0xFF, or a
                  // decoder would take it for data.
                  b.writeBits(1, 0);
                  b.writeMarker(0xD3);
              }),
              (std::vector<unsigned char>{0x7F, 0xFF, 0xD3}));
}

TEST(JPEGWriteBitStream, HandsFullBuffersToTheStreamAndReportsItsErrors) {
    MemoStream out;
    out.initialize(50000);
    {
        JPEG_WriteBitStream bits(out);
        for (int i = 0; i < 20000; ++i)
            ASSERT_EQ(bits.writeBits(16, static_cast<unsigned short>(i * 7919)), kOK);
        // The bit stream passes on full buffers only. Of the 40000 data bytes and their stuffing,
        // 32768 have arrived so far and the rest waits for flushBits.
        EXPECT_EQ(out.size(), 32768u);
        EXPECT_EQ(bits.flushBits(), kOK);
    }
    auto data = contents(out);
    size_t k = 0;
    for (int i = 0; i < 20000; ++i) {
        unsigned short value = static_cast<unsigned short>(i * 7919);
        // The high byte of a 16-bit value is written first.
        for (int half = 1; half >= 0; --half) {
            unsigned char byte = static_cast<unsigned char>(value >> (8 * half));
            ASSERT_LT(k, data.size());
            ASSERT_EQ(data[k++], byte) << i;
            if (byte == 0xFF) {
                ASSERT_EQ(data[k++], 0) << i;
            }
        }
    }
    // The data ends on a byte boundary, so there must be no padding byte left over.
    EXPECT_EQ(k, data.size());

    // The limit of 100 bytes is not noticed until a full buffer is handed over, so the loop runs
    // until an error appears. Its 9000 writes make up to 18000 bytes.
    LimitedStream full(100);
    JPEG_WriteBitStream bits(full);
    short rc = kOK;
    for (int i = 0; i < 9000 && rc == kOK; ++i)
        rc = bits.writeBits(16, 0x1234);
    EXPECT_EQ(rc, kCapacityExhausted);
    LimitedStream none(0);
    JPEG_WriteBitStream small(none);
    // Five bits fit in the buffer, so the stream is not touched until flushBits, and that is where
    // the error must show.
    small.writeBits(5, 3);
    EXPECT_EQ(small.flushBits(), kCapacityExhausted);
}

// --- block coding ---------------------------------------------------------------------------------

namespace {
// Dividing by 1 leaves coefficients unchanged, so the block tests can state the exact values that
// get coded.
const short kOnes[64] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                         1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                         1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// Bundles an encoder with luma Huffman tables, a memory stream and a bit stream, so a test can
// code blocks and read back the bytes. The encoder starts with a DC prediction of 0.
struct BlockCoder {
    JPEG_Encoder encoder;
    MemoStream out;
    JPEG_WriteBitStream* bits = nullptr;
    explicit BlockCoder(const short* table = kOnes) {
        out.initialize(4096);
        encoder.setQuantizeTable(table);
        EXPECT_EQ(encoder.setHuffmanTables(JPEG_JIFWriter::defaultHuffmanTableForLumaDC,
                                           JPEG_JIFWriter::defaultHuffmanTableForLumaAC),
                  kOK);
        bits = new JPEG_WriteBitStream(out);
    }
    // The body of the destructor runs before the members are destroyed, so bits is deleted while
    // the stream it refers to still exists.
    ~BlockCoder() { delete bits; }
    // Call this once, after the last block: the flush pads the open byte with ones, and later
    // codes would start behind that padding.
    std::vector<unsigned char> finish() {
        EXPECT_EQ(bits->flushBits(), kOK);
        return contents(out);
    }
};
} // namespace

TEST(JPEGEncoderBlocks, FlatGreyIsDCZeroAndEndOfBlock) {
    BlockCoder coder(JPEG_JIFWriter::defaultQuantizeTableForLuma);
    unsigned char grey[64];
    std::memset(grey, 128, 64);
    // The overload for unsigned char takes samples and transforms them first. The overload for
    // short, used in the tests below, takes coefficients in natural order.
    ASSERT_EQ(coder.encoder.encodeTo(grey, *coder.bits), kOK);
    // DC symbol 0 "00", EOB "1010", padding "11".
    EXPECT_EQ(coder.finish(), (std::vector<unsigned char>{0x2B}));
    EXPECT_EQ(coder.encoder.bitCount(), 0); // sample entry points do not count
}

TEST(JPEGEncoderBlocks, LastCoefficientAndEncode62) {
    short block[64] = {};
    block[63] = 1; // zigzag 63 is natural 63
    {
        BlockCoder coder;
        ASSERT_EQ(coder.encoder.encodeTo(block, *coder.bits), kOK);
        // DC "00"; a run of 62 is three ZRL codes of 11 bits and symbol 0xE1 (16 bits) with the value
        // bit: 52 bits and no EOB.
        coder.finish();
        // 62 zeros are 3 x 16 + 14, hence the symbol for run 14, size 1. The count is 2 + 3 x 11 +
        // 16 + 1, and the padding added by finish is not part of it.
        EXPECT_EQ(coder.encoder.bitCount(), 52);
    }
    {
        BlockCoder coder;
        ASSERT_EQ(coder.encoder.encode62To(block, *coder.bits), kOK);
        // positions 62 and 63 ignored: DC "00" then EOB "1010".
        EXPECT_EQ(coder.finish(), (std::vector<unsigned char>{0x2B}));
        EXPECT_EQ(coder.encoder.bitCount(), 6);
    }
    {
        // A non-zero at zigzag 61 is followed by EOB either way; one at 62 only under encodeTo.
        short b61[64] = {}, b62[64] = {};
        b61[JPEG_Encoder::zigZag[61]] = 1;
        b62[JPEG_Encoder::zigZag[62]] = 1;
        BlockCoder a, b, c, d;
        ASSERT_EQ(a.encoder.encode62To(b61, *a.bits), kOK);
        ASSERT_EQ(b.encoder.encodeTo(b61, *b.bits), kOK);
        // Position 61 is the last one encode62To looks at, so both functions code the same run,
        // value and end of block.
        EXPECT_EQ(a.encoder.bitCount(), b.encoder.bitCount());
        ASSERT_EQ(c.encoder.encode62To(b62, *c.bits), kOK);
        ASSERT_EQ(d.encoder.encodeTo(b62, *d.bits), kOK);
        // The value at 62 is ignored: 2 bits for DC and 4 for end of block.
        EXPECT_EQ(c.encoder.bitCount(), 6);
        // DC and three ZRL codes already take 2 + 33 bits. The symbol for the remaining 13 zeros,
        // its value bit and an end of block for position 63 come on top.
        EXPECT_GT(d.encoder.bitCount(), 40);
    }
}

TEST(JPEGEncoderBlocks, ZeroRunsAndNegativeValues) {
    short block[64] = {};
    // Zigzag 0 is the DC term, so positions 1 to 17 are the zeros. One ZRL takes 16 of them and
    // leaves a run of 1.
    block[JPEG_Encoder::zigZag[18]] = -1; // 17 zeros before it
    BlockCoder coder;
    ASSERT_EQ(coder.encoder.encodeTo(block, *coder.bits), kOK);
    // DC "00", ZRL "11111111001", run 1 size 1 (0x11) "1100", value -1 -> "0", EOB "1010":
    // 00111111 11001110 001010(11)
    EXPECT_EQ(coder.finish(), (std::vector<unsigned char>{0x3F, 0xCE, 0x2B}));
    EXPECT_EQ(coder.encoder.bitCount(), 2 + 11 + 4 + 1 + 4);
}

TEST(JPEGEncoderBlocks, NegativeDCDifference) {
    BlockCoder coder;
    short block[64] = {};
    block[0] = 5;
    // The first block is predicted from 0, so its difference is 5: size 3 with the value bits 101.
    ASSERT_EQ(coder.encoder.encodeTo(block, *coder.bits), kOK); // diff 5: "100" "101", EOB
    block[0] = 2;
    // The DC value is coded as the difference from the block before: 2 - 5 = -3. A negative
    // difference of size n is sent as the difference plus 2^n - 1, here -3 + 3 = 0 in two bits.
    ASSERT_EQ(coder.encoder.encodeTo(block, *coder.bits), kOK); // diff -3: "011" "00", EOB
    EXPECT_EQ(coder.encoder.previousDC(), 2);
    // 100 101 1010 | 011 00 1010 -> 10010110 10011001 010(11111)
    EXPECT_EQ(coder.finish(), (std::vector<unsigned char>{0x96, 0x99, 0x5F}));
}

TEST(JPEGEncoderBlocks, MissingTablesAndCodesAreReported) {
    MemoStream out;
    out.initialize(64);
    JPEG_WriteBitStream bits(out);
    short block[64] = {};
    JPEG_Encoder bare;
    // Without tables the encoder reports a wrong state, as distinct from the invalid request given
    // for a symbol that has no code.
    EXPECT_EQ(bare.encodeTo(block, bits), kWrongState);
    // A custom AC table without ZRL cannot code a long zero run.
    unsigned char noZRL[16 + 2] = {0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01};
    JPEG_Encoder custom;
    custom.setQuantizeTable(kOnes);
    ASSERT_EQ(custom.setHuffmanTables(JPEG_JIFWriter::defaultHuffmanTableForLumaDC, noZRL), kOK);
    // Position 20 follows 19 zeros. Those need a ZRL before the run of 3, and the lookup of 0xF0
    // fails in this table.
    block[JPEG_Encoder::zigZag[20]] = 1;
    EXPECT_EQ(custom.encodeTo(block, bits), kInvalidRequest);
}

// --- marker segments ------------------------------------------------------------------------------

TEST(JPEGJIFWriter, SegmentLengthsAndLayouts) {
    MemoStream out;
    out.initialize(4096);
    JPEG_JIFWriter writer(out);
    // Without registered tables these two calls fail and must not leave half a segment in the
    // stream.
    EXPECT_EQ(writer.writeQuantizeTable(), kWrongState);
    EXPECT_EQ(writer.writeHuffmanTable(), kWrongState);
    EXPECT_EQ(out.size(), 0u);
    EXPECT_EQ(writer.writeInterval(), kOK); // interval 0 writes nothing
    EXPECT_EQ(out.size(), 0u);
    registerDefaults(writer);
    writer.addQuantizeTable(6, JPEG_JIFWriter::defaultQuantizeTableForChroma); // id 6 & 3 = 2
    // The very pointer that was registered comes back, so the writer refers to the caller's table.
    // The table must live as long as the writer uses it.
    EXPECT_EQ(writer.quantizeTable(2), JPEG_JIFWriter::defaultQuantizeTableForChroma);
    // Surplus bits are dropped here as well: 0x31 reaches the entry of 0x11, class AC with id 1.
    EXPECT_EQ(writer.huffmanTable(0x31), JPEG_JIFWriter::defaultHuffmanTableForChromaAC);

    ASSERT_EQ(writer.writeQuantizeTable(), kOK);
    auto data = contents(out);
    // The length is 2 + 3 x 65 = 197, as each table is an id byte and 64 entries. The two marker
    // bytes are not included in it.
    ASSERT_EQ(data.size(), 2u + 197u);
    EXPECT_EQ(data[0], 0xFF);
    EXPECT_EQ(data[1], 0xDB);
    EXPECT_EQ(data[2] << 8 | data[3], 197);
    // The high half of this byte is the precision, 0 for 8-bit entries, and the low half is the
    // table id. The next ids follow at steps of 65.
    EXPECT_EQ(data[4], 0);
    EXPECT_EQ(data[5], 16);
    EXPECT_EQ(data[4 + 65], 1);
    EXPECT_EQ(data[4 + 130], 2);

    // Emptying the stream puts the next segment at index 0, so the offsets below count from its
    // marker.
    out.empty();
    ASSERT_EQ(writer.writeHuffmanTable(), kOK);
    data = contents(out);
    // A DC table takes 1 + 16 + 12 = 29 bytes and an AC table 1 + 16 + 162 = 179, so the length is
    // 2 + 2 x (29 + 179) = 418. The order is luma DC, luma AC, chroma DC, chroma AC.
    ASSERT_EQ(data.size(), 2u + 418u);
    EXPECT_EQ(data[2] << 8 | data[3], 418);
    EXPECT_EQ(data[4], 0x00);
    EXPECT_EQ(data[4 + 29], 0x10);
    EXPECT_EQ(data[4 + 29 + 179], 0x01);
    EXPECT_EQ(data[4 + 29 + 179 + 29], 0x11);

    out.empty();
    writer.setRestartInterval(0x1234);
    ASSERT_EQ(writer.writeInterval(), kOK);
    EXPECT_EQ(contents(out), (std::vector<unsigned char>{0xFF, 0xDD, 0, 4, 0x12, 0x34}));

    out.empty();
    // Zero width, a sampling factor outside the accepted values and a null image are refused
    // before the first byte is written.
    EXPECT_EQ(writer.writeFrame(0, 8, 1, 1), kInvalidRequest);
    EXPECT_EQ(writer.writeFrame(8, 8, 3, 1), kInvalidRequest);
    EXPECT_EQ(writer.writeFrame(8, 8, 2, 0), kInvalidRequest);
    EXPECT_EQ(writer.writeFrame(nullptr), kInvalidRequest);
    EXPECT_EQ(out.size(), 0u);
    // Height comes before width, both big-endian: 300 is 1 x 256 + 44. Each component has its id,
    // its factors (0x21 is h = 2, v = 1) and its quantisation table. The length is 8 + 3 x 3 = 17.
    ASSERT_EQ(writer.writeFrame(300, 200, 2, 1), kOK);
    EXPECT_EQ(contents(out), (std::vector<unsigned char>{0xFF, 0xC0, 0, 17, 8, 0, 200, 1, 44, 3, 1, 0x21, 0,
                                                         2, 0x11, 1, 3, 0x11, 1}));
    out.empty();
    // Each component id is followed by its DC and AC table numbers, one in each half of a byte.
    // The last three bytes select coefficients 0 to 63 without successive approximation.
    ASSERT_EQ(writer.writeScan(), kOK);
    EXPECT_EQ(contents(out),
              (std::vector<unsigned char>{0xFF, 0xDA, 0, 12, 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));

    // Drops the tables and the interval but leaves the writer usable. writeScan needs no
    // registered table, and byte 6 is the table selector of the first component.
    writer.cleanup();
    EXPECT_EQ(writer.restartInterval(), 0);
    EXPECT_EQ(writer.quantizeTable(0), nullptr);
    EXPECT_EQ(writer.huffmanTable(0x10), nullptr);
    out.empty();
    ASSERT_EQ(writer.writeScan(), kOK);
    EXPECT_EQ(contents(out)[6], 0x00);
}

TEST(JPEGJIFWriter, CompressorNeedsEveryTable) {
    MemoStream out;
    out.initialize(64);
    JPEG_JIFWriter writer(out);
    JPEG_YCCInterleavedCompressor compressor(out);
    EXPECT_EQ(writer.initializeCompressor(compressor), kWrongState);
    registerDefaults(writer);
    // Gives the third component table 2. A selection without a registered table leaves
    // initializeCompressor in the wrong state, just like having no tables at all.
    writer.selectQuantizeTable(0, 1, 2); // table 2 not registered
    EXPECT_EQ(writer.initializeCompressor(compressor), kWrongState);
    short zero[64] = {};
    writer.addQuantizeTable(2, zero); // the coder cannot divide by 0
    EXPECT_EQ(writer.initializeCompressor(compressor), kInvalidRequest);
    writer.addQuantizeTable(2, JPEG_JIFWriter::defaultQuantizeTableForChroma);
    EXPECT_EQ(writer.initializeCompressor(compressor), kOK);
    EXPECT_EQ(compressor.encoderCount(), 3);
    // The index wraps around at the number of encoders: 4 modulo 3 is 1.
    EXPECT_EQ(compressor.encoder(4), compressor.encoder(1));
    EXPECT_EQ(compressor.initialize(0), kInvalidRequest);

    // A compressor that has never been initialised has no encoders, so the wrapping index must not
    // be applied to a count of 0.
    JPEG_InterleavedCompressor none(out);
    EXPECT_EQ(none.encoder(0), nullptr);
}

// --- whole streams against libjpeg-turbo -------------------------------------------------------------

struct StreamCase {
    // The size is in pixels, h and v are the luma sampling factors and restart is the interval in
    // MCUs, with 0 for no restarts.
    int width, height;
    short h, v;
    unsigned short restart;
    Feed feed;
};

class JPEGStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(JPEGStreams, LibjpegReadsOurCoefficientsWithoutWarning) {
    const StreamCase& c = GetParam();
    auto image = makeImage(c.width, c.height, c.h, c.v);
    auto jpeg = encode(*image, c.restart, c.feed);
    // Guards the reads from the end of the vector below.
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);
    expectCoefficientsMatch(jpeg, *image);

    // Restart markers follow every `restart` MCUs of the whole scan, numbered 0-7 in turn; a marker
    // after the last MCU gives way to EOI.
    int mcus = ((c.width + 8 * c.h - 1) / (8 * c.h)) * ((c.height + 8 * c.v - 1) / (8 * c.v));
    auto markers = restartMarkers(jpeg);
    // The -1 leaves out a marker that would follow the last MCU. 64x48 with 2x1 sampling has 24
    // MCUs, so an interval of 3 gives 23 / 3 = 7 markers, not 8.
    int expected = c.restart == 0 ? 0 : (mcus - 1) / c.restart;
    ASSERT_EQ(int(markers.size()), expected);
    for (int i = 0; i < expected; ++i)
        EXPECT_EQ(markers[i], i & 7);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JPEGStreams,
    ::testing::Values(StreamCase{16, 16, 2, 2, 0, Feed::Whole}, StreamCase{64, 48, 1, 1, 0, Feed::Whole},
                      StreamCase{64, 48, 2, 1, 3, Feed::Whole}, // the interval does not divide a row
                      StreamCase{64, 48, 2, 1, 3, Feed::Bands}, // nor a band
                      StreamCase{48, 32, 2, 2, 5, Feed::Bands},
                      StreamCase{64, 32, 2, 1, 2, Feed::Bands}, // 4 MCUs a row: markers 0,1 then 2,3...
                      StreamCase{8, 8, 1, 1, 1, Feed::Whole},
                      StreamCase{24, 24, 2, 2, 0, Feed::Whole}, // width and height not whole MCUs
                      StreamCase{40, 24, 2, 1, 7, Feed::Bands},
                      StreamCase{22, 14, 2, 2, 0, Feed::Whole}, // sizes not multiples of 8
                      StreamCase{13, 21, 1, 1, 4, Feed::Bands},
                      StreamCase{48, 40, 2, 2, 0, Feed::Coefficients},
                      StreamCase{40, 24, 2, 1, 3, Feed::Coefficients}, // restarts from coefficients too
                      StreamCase{136, 72, 2, 1, 9, Feed::Bands}));

TEST(JPEGStreams, BandsCoefficientsAndWholeImagesGiveTheSameStream) {
    auto image = makeImage(48, 32, 2, 1);
    EXPECT_EQ(encode(*image, 0, Feed::Whole), encode(*image, 0, Feed::Bands));
    EXPECT_EQ(encode(*image, 0, Feed::Whole), encode(*image, 0, Feed::Coefficients));
    // With an interval of 5 and 3 MCUs a row, restarts fall inside the bands, so the streams are
    // equal only if the count carries over between calls to compress.
    EXPECT_EQ(encode(*image, 5, Feed::Whole), encode(*image, 5, Feed::Bands));
}

TEST(JPEGStreams, RestartsOfTwoWithFourMCUsARow) {
    auto image = makeImage(64, 16, 2, 1); // 4 MCUs a row, 2 rows
    auto jpeg = encode(*image, 2, Feed::Bands);
    EXPECT_EQ(restartMarkers(jpeg), (std::vector<int>{0, 1, 2}));
    // EOI took the place of the fourth marker.
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);
    // If the dropped marker left its 0xFF behind, it would stand right before the end marker.
    EXPECT_NE(jpeg[jpeg.size() - 3], 0xFF);
}

TEST(JPEGStreams, PartialMCUsAreCodedPadded) {
    // 24 wide with 4:2:0 is one and a half MCUs: the right half MCU must be in the stream.
    auto image = makeImage(24, 24, 2, 2);
    auto jpeg = encode(*image, 0, Feed::Whole);
    auto planes = oracle::readPlanes(jpeg);
    ASSERT_TRUE(planes.messages.ok()) << planes.messages.text();
    ASSERT_EQ(planes.width, 24);
    // The block beyond the picture's right edge holds the padding luma 165: DC (165 - 128) x 8 / 16.
    auto coefficients = oracle::readCoefficients(jpeg);
    ASSERT_EQ(coefficients.components[0].widthInBlocks, 4);
    // 37 x 8 = 296, and 296 / 16 = 18.5 rounds away from zero to 19. Block column 3 covers pixels
    // 24 to 31, wholly outside the picture, so its AC values are 0.
    EXPECT_EQ(coefficients.components[0].at(0, 3, 0), 19);
    for (int k = 1; k < 64; ++k)
        EXPECT_EQ(coefficients.components[0].at(1, 3, k), 0);
    EXPECT_GT(psnrOf(planes, 0, *image), 25.0);
    EXPECT_GT(psnrOf(planes, 1, *image), 25.0);
}

TEST(JPEGStreams, WholeImageWriterChecksSizes) {
    MemoStream out;
    out.initialize(1 << 16);
    JPEG_JIFWriter writer(out);
    registerDefaults(writer);
    auto odd = makeImage(20, 16, 2, 1);
    // writeYCCImage takes whole MCUs only: 20 is not a multiple of 16, although the compressor
    // accepts such widths elsewhere in these tests. A refusal leaves the stream empty.
    EXPECT_EQ(writer.writeYCCImage(odd.get()), kInvalidRequest);
    EXPECT_EQ(writer.writeYCCImage(nullptr), kInvalidRequest);
    auto image = makeImage(16, 16, 2, 1);
    EXPECT_EQ(writer.writeYCCImageWithDCT(image.get(), nullptr), kInvalidRequest);
    EXPECT_EQ(out.size(), 0u);
}

TEST(JPEGStreams, CoefficientPathCountsCodedBytes) {
    auto image = makeImage(64, 32, 2, 1);
    MemoStream out;
    out.initialize(1 << 18);
    JPEG_JIFWriter writer(out);
    registerDefaults(writer);
    ASSERT_EQ(writer.open(), kOK);
    ASSERT_EQ(writer.writeQuantizeTable(), kOK);
    ASSERT_EQ(writer.writeHuffmanTable(), kOK);
    ASSERT_EQ(writer.writeFrame(image.get()), kOK);
    ASSERT_EQ(writer.writeScan(), kOK);
    // Taken after the headers, so the difference below covers the coded data alone. No separate
    // flush is needed before the position is read again.
    unsigned start = out.position();
    std::unique_ptr<short[]> dct(JPEG_Encoder::forwardDCT(image.get()));
    ASSERT_EQ(writer.writeYCCImageWithDCT(image.get(), dct.get()), kOK);
    unsigned coded = out.position() - start;
    unsigned sum = writer.codedBytes(0) + writer.codedBytes(1) + writer.codedBytes(2);
    EXPECT_GT(writer.codedBytes(0), writer.codedBytes(1));
    EXPECT_GT(writer.codedBytes(1), 0u);
    // Stuffed bytes and the rounding of each component are the only difference.
    EXPECT_LE(sum, coded + 3);
    // The stream may exceed the sum of the components by its stuffed zero bytes, for which two
    // percent is allowed, and by one byte of final padding.
    EXPECT_LE(coded, sum + coded / 50 + 1);
    ASSERT_EQ(writer.close(), kOK);
    expectCoefficientsMatch(contents(out), *image);
}

TEST(JPEGStreams, ScaledTablesStillMatch) {
    short fine[64], coarse[64];
    for (int k = 0; k < 64; ++k) {
        // A table of ones keeps the largest values and longest codes, while 255 turns most
        // coefficients into zeros and long runs. Swapping the tables tries both extremes on luma
        // and on chroma.
        fine[k] = 1;
        coarse[k] = 255;
    }
    auto image = makeImage(32, 16, 1, 1);
    expectCoefficientsMatch(encode(*image, 0, Feed::Whole, fine, coarse), *image, fine, coarse);
    expectCoefficientsMatch(encode(*image, 0, Feed::Whole, coarse, fine), *image, coarse, fine);
}

TEST(JPEGStreams, EveryTableEntryQuantisesAsLibjpegReadsIt) {
    // Tables with every entry from 1 to 255 somewhere, over pictures with large coefficients.
    for (int shift = 0; shift < 255; shift += 37) {
        short luma[64], chroma[64];
        for (int k = 0; k < 64; ++k) {
            // The remainder plus 1 stays within 1 to 255, so no entry is 0. For k = 63 and shift =
            // 37 it is 1 + 289 % 255 = 35.
            luma[k] = static_cast<short>(1 + (k * 4 + shift) % 255);
            chroma[k] = static_cast<short>(1 + (k * 4 + 2 + shift) % 255);
        }
        auto image = makeImage(48, 32, 2, 1);
        expectCoefficientsMatch(encode(*image, 0, Feed::Whole, luma, chroma), *image, luma, chroma);
    }
}

TEST(JPEGStreams, QualityMatchesLibjpegAtTheSameTables) {
    for (short v : {1, 2}) {
        // 128x96 is a whole number of MCUs for both values of v, so edge padding cannot favour
        // either encoder.
        auto image = makeImage(128, 96, 2, v);
        auto ours = encode(*image, 0, Feed::Whole);
        oracle::RawPlanes raw;
        int cw = image->chromaWidth, ch = image->height / v;
        int sizes[3][2] = {{image->width, image->height}, {cw, ch}, {cw, ch}};
        const unsigned char* planes[3] = {image->lumaPlane, image->cbPlane, image->crPlane};
        for (int c = 0; c < 3; ++c) {
            // The planes are packed, so the stride passed to libjpeg equals the plane width.
            raw.strides[c] = sizes[c][0];
            raw.rows[c] = sizes[c][1];
            raw.planes[c].assign(planes[c], planes[c] + size_t(sizes[c][0]) * sizes[c][1]);
        }
        oracle::JpegEncodeSettings settings;
        settings.width = image->width;
        settings.height = image->height;
        settings.h = 2;
        settings.v = v;
        settings.lumaTable = JPEG_JIFWriter::defaultQuantizeTableForLuma;
        settings.chromaTable = JPEG_JIFWriter::defaultQuantizeTableForChroma;
        auto theirs = oracle::writeJpeg(settings, raw);
        ASSERT_TRUE(theirs.messages.ok()) << theirs.messages.text();
        auto a = oracle::readPlanes(ours), b = oracle::readPlanes(theirs.bytes);
        ASSERT_TRUE(a.messages.ok()) << a.messages.text();
        ASSERT_TRUE(b.messages.ok()) << b.messages.text();
        for (int c = 0; c < 3; ++c) {
            // Both streams use the same quantisation tables, so the quality can differ only
            // through the transform and rounding. A loss of 0.3 dB is accepted.
            EXPECT_GT(psnrOf(a, c, *image), psnrOf(b, c, *image) - 0.3) << "plane " << c << " v " << v;
        }
        // Our chroma blocks drop zigzag 62 and 63, which costs nothing measurable in size.
        EXPECT_LT(double(ours.size()), 1.02 * double(theirs.bytes.size()));
    }
}

// --- errors of the stream -------------------------------------------------------------------------------

TEST(JPEGStreams, WriteErrorsAreReported) {
    auto image = makeImage(256, 256, 1, 1);
    // The headers take 2 + 134 + 420 + 19 + 14 = 589 bytes and fit within the limit. The picture's
    // coded data does not fit in the remaining 411, so the error comes from writeYCCImage.
    LimitedStream tight(1000);
    JPEG_JIFWriter writer(tight);
    registerDefaults(writer);
    ASSERT_EQ(writer.open(), kOK);
    ASSERT_EQ(writer.writeQuantizeTable(), kOK);
    ASSERT_EQ(writer.writeHuffmanTable(), kOK);
    ASSERT_EQ(writer.writeFrame(image.get()), kOK);
    ASSERT_EQ(writer.writeScan(), kOK);
    EXPECT_EQ(writer.writeYCCImage(image.get()), kCapacityExhausted);

    LimitedStream none(0);
    JPEG_JIFWriter failing(none);
    EXPECT_EQ(failing.open(), kCapacityExhausted);
    registerDefaults(failing);
    // An interval of 0 would write nothing and succeed, so a value is set to make writeInterval
    // reach the stream.
    failing.setRestartInterval(4);
    EXPECT_EQ(failing.writeInterval(), kCapacityExhausted);
    EXPECT_EQ(failing.writeQuantizeTable(), kCapacityExhausted);
    EXPECT_EQ(failing.writeHuffmanTable(), kCapacityExhausted);
    EXPECT_EQ(failing.writeFrame(16, 16, 1, 1), kCapacityExhausted);
    EXPECT_EQ(failing.writeScan(), kCapacityExhausted);
    EXPECT_EQ(failing.close(), kCapacityExhausted);
}

TEST(JPEGStreams, AFailingRestartMarkerIsReported) {
    // Grey MCUs of 4 bytes each (2 data bytes, then the marker) after a first MCU of 5 bytes: the
    // buffer runs full exactly on the code byte of the last MCU's marker.
    const int mcus = 4096;
    auto image = makeImage(8 * mcus, 8, 1, 1);
    std::memset(image->lumaPlane, 128, size_t(8) * mcus * 8);
    std::memset(image->cbPlane, 128, size_t(8) * mcus * 8);
    std::memset(image->crPlane, 128, size_t(8) * mcus * 8);
    // Luma 136 in the first block gives DC 8 x 8 / 16 = 4, which costs 6 bits in place of 2. That
    // MCU has 18 bits and takes 3 bytes, while the others have 14 bits and take 2.
    for (int y = 0; y < 8; ++y)
        std::memset(image->lumaPlane + y * 8 * mcus, 136, 8);
    LimitedStream none(0);
    // This writer only supplies the tables, for both compressors; it writes no headers here.
    JPEG_JIFWriter writer(none);
    registerDefaults(writer);
    JPEG_YCCInterleavedCompressor compressor(none);
    // A restart after every MCU also resets the DC prediction. Without that, the second MCU would
    // have to code the step from 4 back to 0 and would be longer than the rest.
    compressor.setRestartInterval(1);
    ASSERT_EQ(writer.initializeCompressor(compressor), kOK);
    EXPECT_EQ(compressor.compress(image.get()), kCapacityExhausted);

    // The same with room for everything succeeds and has a marker after each MCU.
    MemoStream out;
    out.initialize(1 << 16);
    JPEG_YCCInterleavedCompressor good(out);
    good.setRestartInterval(1);
    ASSERT_EQ(writer.initializeCompressor(good), kOK);
    ASSERT_EQ(good.compress(image.get()), kOK);
    ASSERT_EQ(good.flush(), kOK);
    // 5 + 4 x 4095 = 16385 bytes, including the marker after the last MCU, because no end marker
    // has been written to take its place.
    EXPECT_EQ(out.size(), 5u + 4u * (mcus - 1));
}

} // namespace jpegwr_test
