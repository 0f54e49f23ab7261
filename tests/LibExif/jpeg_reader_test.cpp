// The JPEG stream reader and decoder against libjpeg-turbo: coefficients, planes and RGB over a corpus
// of samplings, sizes, qualities and restart intervals; strips; header parsing and its refusals.
#include "DIBPIX.h"
#include "JPEGRD.h"
#include "JpegOracle.h"
#include "MAKETBL.h"
#include "YCC2RGB.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace jpeg_reader_test {

using testsupport::Bytes;
using testsupport::StreamOver;

namespace {

// One way of sampling the planes. h and v become the encoder's hFactor and vFactor: one chroma
// sample serves h x v pixels, so {3, 2, 2} stores a quarter as many samples in each chroma plane
// as in luma.
struct Sampling {
    const char* name;
    int components, h, v;
};

const Sampling samplings[] = {
    {"444", 3, 1, 1}, {"422", 3, 2, 1}, {"420", 3, 2, 2}, {"440", 3, 1, 2}, {"grey", 1, 1, 1}};
// Sizes chosen around the MCU edges: a single pixel, less than one 16-pixel MCU, one sample past a
// multiple of 16 (17 and 33), a single long row, and multiples of 8 that are not multiples of 16,
// so that 4:2:0 ends in half-filled MCUs.
const std::pair<int, int> sizes[] = {{1, 1}, {7, 9}, {17, 33}, {1000, 1}, {40, 24}};

// The full product of 5 samplings, 5 sizes, 4 qualities and 3 restart intervals, 300 encodings in
// all. Every test that walks it encodes and decodes each one again, so one more value in a list
// multiplies the run time of all of them.
std::vector<oracle::Encoding> corpus() {
    std::vector<oracle::Encoding> all;
    const int qualities[] = {10, 50, 92, 100};
    int n = 0;
    for (const Sampling& s : samplings)
        for (auto [w, h] : sizes)
            for (int q : qualities)
                for (int restart : {0, 1, 3}) {
                    oracle::Encoding e;
                    e.width = w;
                    e.height = h;
                    e.components = s.components;
                    e.hFactor = s.h;
                    e.vFactor = s.v;
                    e.quality = q;
                    e.restartInterval = restart;
                    // Alternates standard and optimised Huffman tables. Three restart intervals
                    // are an odd number, so the parity shifts from one quality to the next:
                    // interval 0 gets standard tables at quality 10 (n = 0) and optimised ones at
                    // quality 50 (n = 3). An even number of intervals would tie each interval to
                    // one kind of table.
                    e.optimize = (n++ % 2) == 1;
                    all.push_back(e);
                }
    return all;
}

class TablesEnvironment : public ::testing::Environment {
public:
    // Builds the shared tables once, before the first test of the program runs, so the tests below
    // need not call makeTables() themselves.
    void SetUp() override { Exif_MakeTable().makeTables(); }
};
// The initialiser does the work: it registers the environment during static initialisation, before
// the tests start. GoogleTest takes ownership of the object and deletes it, so it must not be
// deleted here.
const auto* const tablesEnvironment = ::testing::AddGlobalTestEnvironment(new TablesEnvironment);

// Our dequantised coefficients of every block, laid out like the oracle's: per component, raster order.
std::vector<std::vector<short>> ourCoefficients(const Bytes& jpeg, const std::vector<int>& blocksWide,
                                                const std::vector<std::vector<short>>& shape) {
    StreamOver in(jpeg);
    JPEG_JIFReader reader(in.stream);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and do not compile
    // in a function that returns one.
    EXPECT_EQ(reader.analyze(), 0);
    EXPECT_EQ(reader.initialDecompressor(), 0);
    // The result takes the oracle's shape and starts as zeros, so a block that is never stored
    // shows up as a difference and not as a missing element.
    std::vector<std::vector<short>> result(shape.size());
    for (size_t c = 0; c < shape.size(); ++c)
        result[c].assign(shape[c].size(), 0);
    const int n = reader.frameCount;
    // A scan with a single component is not interleaved: its MCU is one 8 x 8 block whatever
    // sampling factors the frame declares. So a grey 17 x 33 image has 3 x 5 MCUs, while a 4:2:0
    // image of that size has 2 x 3 MCUs of 16 x 16.
    const int h = n == 1 ? 1 : reader.maxHFactor, v = n == 1 ? 1 : reader.maxVFactor;
    const int mcusWide = (reader.width + 8 * h - 1) / (8 * h);
    const int mcusHigh = (reader.height + 8 * v - 1) / (8 * v);
    JPEG_YCCInterleavedDecompressor& d = *reader.decompressor;
    short block[64];
    for (int my = 0; my < mcusHigh; ++my)
        for (int mx = 0; mx < mcusWide; ++mx) {
            // Asked once for each MCU and before its first block, because restart markers stand
            // between MCUs and never inside one.
            EXPECT_EQ(d.checkInterval(d.bits()), 0);
            for (int c = 0; c < n; ++c) {
                const JPEG_JIFReader::FrameComponent& fc = reader.frameComponents[c];
                const int bh = n == 1 ? 1 : fc.hFactor, bv = n == 1 ? 1 : fc.vFactor;
                // Blocks must be taken in stream order: component by component, and within a
                // component row by row. The Huffman codes carry no position, and each DC value is
                // coded as a difference from the previous block of the same component.
                for (int i = 0; i < bv; ++i)
                    for (int j = 0; j < bh; ++j) {
                        // A failed block ends the walk, since the position in the bit stream is
                        // then lost. The empty result cannot equal the oracle's coefficients, so
                        // the caller's comparison fails.
                        if (d.decoder(c)->dehuffman(d.bits(), block) != 0)
                            return {};
                        // For 4:2:0 luma (bh = bv = 2), the block i = 0, j = 1 of MCU mx = 1, my =
                        // 2 lies at bx = 3, by = 4.
                        const int bx = mx * bh + j, by = my * bv + i;
                        const size_t at = (size_t(by) * blocksWide[c] + bx) * 64;
                        // MCUs at the right and bottom edge may carry padding blocks that the
                        // oracle's arrays do not hold. They still have to be decoded to move the
                        // bit stream on, but are not stored. With rows of 3 blocks, bx = 3 would
                        // otherwise overwrite the first block of the next row.
                        if (bx < blocksWide[c] && at < result[c].size())
                            std::memcpy(&result[c][at], block, sizeof block);
                    }
            }
        }
    return result;
}

// The largest absolute difference between two runs of n samples, 0 when n is 0.
int maxDifference(const unsigned char* a, const unsigned char* b, size_t n) {
    int worst = 0;
    for (size_t i = 0; i < n; ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

} // namespace

// Demands exact equality: Huffman decoding and dequantisation are integer steps without rounding,
// so any difference is a decoding error. The tolerances of the tests below belong to the inverse
// DCT and the colour conversion alone.
TEST(JpegCorpus, CoefficientsEqualTheOracles) {
    for (const oracle::Encoding& e : corpus()) {
        SCOPED_TRACE(oracle::describe(e));
        const Bytes jpeg = oracle::encode(oracle::testPicture(e.width, e.height, e.components), e);
        std::vector<int> blocksWide;
        const auto expected = oracle::decodeCoefficients(jpeg, &blocksWide);
        ASSERT_EQ(ourCoefficients(jpeg, blocksWide, expected), expected);
    }
}

TEST(JpegCorpus, PlanesWithinOneOfTheOracles) {
    for (const oracle::Encoding& e : corpus()) {
        SCOPED_TRACE(oracle::describe(e));
        const Bytes jpeg = oracle::encode(oracle::testPicture(e.width, e.height, e.components), e);
        const oracle::Planes expected = oracle::decodePlanes(jpeg);
        StreamOver in(jpeg);
        JPEG_JIFReader reader(in.stream);
        ASSERT_EQ(reader.analyze(), 0);
        EXPECT_EQ(reader.width, e.width);
        EXPECT_EQ(reader.height, e.height);
        Image_YCC* raw = nullptr;
        ASSERT_EQ(reader.readYCC(raw), 0);
        std::unique_ptr<Image_YCC> ycc(raw);
        const unsigned char* planes[3] = {ycc->lumaPlane, ycc->cbPlane, ycc->crPlane};
        // The two decoders may pad rows differently, so each side is addressed with its own stride
        // and only the oracle's width is compared. Comparing whole planes in one go would drift
        // apart at the first padded row.
        const int strides[3] = {ycc->width, ycc->chromaWidth, ycc->chromaWidth};
        for (int c = 0; c < e.components; ++c) {
            for (int y = 0; y < expected.height[c]; ++y)
                ASSERT_LE(maxDifference(planes[c] + size_t(y) * strides[c],
                                        expected.plane[c].data() + size_t(y) * expected.width[c],
                                        expected.width[c]),
                          1)
                    << "component " << c << " row " << y;
        }
        // A grey image still comes with chroma planes. They are reported as sampled 2 x 2 and
        // filled with 128, the neutral chroma value; the first and the last sample are checked
        // here because the loop above covers luma alone.
        if (e.components == 1) {
            EXPECT_EQ(ycc->hFactor, 2);
            EXPECT_EQ(ycc->vFactor, 2);
            EXPECT_EQ(ycc->cbPlane[0], 128);
            EXPECT_EQ(ycc->crPlane[size_t(ycc->chromaWidth) * ycc->chromaHeight() - 1], 128);
        }
    }
}

// The rows-first inverse DCT rounds some samples one away from the oracle's columns-first one; through the
// colour conversion a chroma step of one moves blue by 1.772. So: within 2 where our planes agree with the
// oracle's, within 3 where they do not.
TEST(JpegCorpus, RGBWithinTwoOfTheOracles) {
    for (const oracle::Encoding& e : corpus()) {
        SCOPED_TRACE(oracle::describe(e));
        const Bytes jpeg = oracle::encode(oracle::testPicture(e.width, e.height, e.components), e);
        const Bytes expected = oracle::decodeRGB(jpeg);
        const oracle::Planes planes = oracle::decodePlanes(jpeg);
        StreamOver in(jpeg);
        JPEG_JIFReader reader(in.stream);
        ASSERT_EQ(reader.analyze(), 0);
        Image_RGB* raw = nullptr;
        ASSERT_EQ(reader.readRGB(raw), 0);
        std::unique_ptr<Image_RGB> rgb(raw);
        ASSERT_EQ(rgb->width, e.width);
        ASSERT_EQ(rgb->height, e.height);
        // A second decode from the same analysed reader. The planes behind the RGB image are
        // needed to choose the tolerance for each pixel.
        Image_YCC* rawYCC = nullptr;
        ASSERT_EQ(reader.readYCC(rawYCC), 0);
        std::unique_ptr<Image_YCC> ycc(rawYCC);
        int agreeing = 0;
        for (int y = 0; y < e.height; ++y)
            for (int x = 0; x < e.width; ++x) {
                bool same = ycc->lumaPlane[size_t(y) * ycc->width + x] ==
                            planes.plane[0][size_t(y) * planes.width[0] + x];
                if (e.components == 3) {
                    // The chroma sample that covers the pixel: with factors 2 x 2, pixel (5, 3)
                    // uses sample (2, 1). The row strides of the two decoders may differ, hence
                    // two indexes.
                    const size_t ours = size_t(y / e.vFactor) * ycc->chromaWidth + x / e.hFactor;
                    const size_t theirs = size_t(y / e.vFactor) * planes.width[1] + x / e.hFactor;
                    same = same && ycc->cbPlane[ours] == planes.plane[1][theirs] &&
                           ycc->crPlane[ours] == planes.plane[2][theirs];
                }
                agreeing += same;
                const size_t at = (size_t(y) * e.width + x) * 3;
                ASSERT_LE(maxDifference(rgb->pixels + at, expected.data() + at, 3), same ? 2 : 3)
                    << "pixel " << x << "," << y;
            }
        // Keeps the looser bound an exception: more than three quarters of the pixels must come
        // from identical samples. For 7 x 9 the limit is 63 * 3 / 4 = 47, so at least 48 must
        // agree; for 1 x 1 it is 0, so the one pixel must.
        EXPECT_GT(agreeing, e.width * e.height * 3 / 4);
    }
}

TEST(JpegCorpus, StripsEqualTheWholeImage) {
    for (const oracle::Encoding& e : corpus()) {
        // One quality is enough here, as strips and whole image come from the same decoder. It
        // leaves 75 encodings with every sampling, size and restart interval.
        if (e.quality != 92)
            continue;
        SCOPED_TRACE(oracle::describe(e));
        const Bytes jpeg = oracle::encode(oracle::testPicture(e.width, e.height, e.components), e);
        StreamOver in(jpeg);
        JPEG_JIFReader reader(in.stream);
        ASSERT_EQ(reader.analyze(), 0);
        Image_YCC* raw = nullptr;
        ASSERT_EQ(reader.readYCC(raw), 0);
        std::unique_ptr<Image_YCC> whole(raw);
        int row = 0;
        for (;;) {
            Image_YCC* strip = nullptr;
            // 20 is an upper limit and deliberately no multiple of an MCU height: the reader hands
            // out whole MCU rows that fit, 16 lines for 4:2:0. A 33-line image then arrives as 16,
            // 16 and 1 visible lines.
            ASSERT_EQ(reader.readYCCLines(strip, 20), 0);
            std::unique_ptr<Image_YCC> owned(strip);
            const int mcu = reader.mcuHeight();
            // The strip may be higher than what is left of the picture, so padding lines are not
            // compared or counted.
            const int visible = std::min(strip->height, e.height - row);
            // Only the strip that reaches the bottom may end inside an MCU row; any other must be
            // a whole number of them, or the next one could not start at an MCU boundary.
            EXPECT_TRUE(visible == e.height - row || visible % mcu == 0);
            for (int y = 0; y < visible; ++y)
                ASSERT_EQ(std::memcmp(strip->lumaPlane + size_t(y) * strip->width,
                                      whole->lumaPlane + size_t(row + y) * whole->width, e.width),
                          0);
            row += visible;
            // The reader holds its decompressor from one strip to the next and drops it after the
            // last, which is the sign to stop. Another call would begin the image again.
            if (!reader.decompressor)
                break;
        }
        EXPECT_EQ(row, e.height);
    }
}

namespace {

using oracle::sample;

short analyzed(const Bytes& jpeg) {
    StreamOver in(jpeg);
    JPEG_JIFReader reader(in.stream);
    return reader.analyze();
}

} // namespace

TEST(JpegHeader, NotABaselineJPEG) {
    StreamOver soiOnly({0xFF, 0xD8});
    JPEG_JIFReader reader(soiOnly.stream);
    EXPECT_EQ(reader.checkFormat(), 1300);
    EXPECT_EQ(analyzed({}), 1300);
    EXPECT_EQ(analyzed({'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0}), 1300);
    EXPECT_EQ(analyzed({0x89, 'P', 'N', 'G', 13, 10, 26, 10}), 1300);

    // Progressive and arithmetic-coded streams are well formed, yet they use frame types other
    // than baseline. They get 1300, the answer for foreign data, and not 1301, the answer for a
    // malformed header.
    oracle::Encoding e;
    e.width = 16;
    e.height = 16;
    e.progressive = true;
    const Bytes picture = oracle::testPicture(16, 16, 3);
    EXPECT_EQ(analyzed(oracle::encode(picture, e)), 1300);
    e.progressive = false;
    e.arithmetic = true;
    EXPECT_EQ(analyzed(oracle::encode(picture, e)), 1300);

    // 12-bit samples: an extended frame (SOF1) is not baseline; a baseline frame claiming 12 bits is
    // malformed.
    oracle::Split split(sample(16, 16, 2, 1));
    // The segment's bytes start with the marker itself: byte 1 is the frame type, bytes 2 and 3
    // are the length and byte 4 is the sample precision.
    Bytes& frame = split.find(0xC0)->bytes;
    frame[1] = 0xC1;
    frame[4] = 12;
    EXPECT_EQ(analyzed(split.join()), 1300);
    frame[1] = 0xC0;
    EXPECT_EQ(analyzed(split.join()), 1301);
}

TEST(JpegHeader, FourComponentsAreUnsupported) {
    // A CMYK frame: libjpeg-turbo writes four components.
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    // The error manager must be in place before jpeg_create_compress, which already reports its
    // own errors through it.
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the library allocates the output itself. The pointer and size
    // are final only after jpeg_finish_compress, and the memory belongs to the caller.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = 8;
    info.image_height = 8;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // Must follow in_color_space, from which it picks the colour space of the file; CMYK input
    // stays CMYK with four components.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    // One row of 8 pixels with 4 components each, written 8 times.
    Bytes row(32, 100);
    for (int y = 0; y < 8; ++y) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const Bytes cmyk(out, out + size);
    // jpeg_destroy_compress does not release the output buffer, so it is freed here, after the
    // copy into cmyk.
    free(out);
    EXPECT_EQ(analyzed(cmyk), 1003);
}

TEST(JpegHeader, RGBCodedFramesAreAnalysedButNotDecoded) {
    oracle::Encoding e;
    e.width = 24;
    e.height = 16;
    e.hFactor = e.vFactor = 1;
    e.rgbCoded = true;
    const Bytes written = oracle::encode(oracle::testPicture(e.width, e.height, 3), e);
    oracle::Split split(written);
    ASSERT_NE(split.find(0xEE), nullptr) << "libjpeg-turbo marks RGB with an APP14 segment";
    // Byte 15 of the APP14 segment is its transform, bytes 10, 13 and 16 of the frame and 5, 7 and 9
    // of the scan header the component IDs.
    auto variant = [&](bool app14, unsigned char transform, const char* ids) {
        // Works on a copy, so that the cases do not build on each other's edits. Without the APP14
        // segment the transform argument has no effect.
        oracle::Split s = split;
        if (app14)
            s.find(0xEE)->bytes[15] = transform;
        else
            s.remove(0xEE);
        Bytes& frame = s.find(0xC0)->bytes;
        frame[10] = static_cast<unsigned char>(ids[0]);
        frame[13] = static_cast<unsigned char>(ids[1]);
        frame[16] = static_cast<unsigned char>(ids[2]);
        for (int i = 0; i < 3; ++i) // the scan header names the components by the same IDs
            s.scan[5 + 2 * size_t(i)] = static_cast<unsigned char>(ids[i]);
        return s.join();
    };
    // Either mark alone, transform 0 or the IDs R, G, B, makes the decoder refuse with 1003. With
    // neither, the same samples are decoded as YCbCr: the reader goes by the marks and cannot tell
    // from the data.
    const struct {
        const char* what;
        Bytes jpeg;
        short decoded;
    } cases[] = {
        {"as libjpeg-turbo writes it", written, 1003},
        {"APP14 transform 0 alone", variant(true, 0, "\1\2\3"), 1003},
        {"component IDs alone", variant(false, 0, "RGB"), 1003},
        {"APP14 transform 1: YCbCr", variant(true, 1, "\1\2\3"), 0},
        {"neither", variant(false, 0, "\1\2\3"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StreamOver in(c.jpeg);
        JPEG_JIFReader reader(in.stream);
        ASSERT_EQ(reader.analyze(), 0);
        EXPECT_EQ(reader.width, 24);
        EXPECT_EQ(reader.height, 16);
        Image_YCC* ycc = nullptr;
        EXPECT_EQ(reader.readYCC(ycc), c.decoded);
        // A refused decode must leave the pointer null, and a successful one must set it.
        EXPECT_EQ(ycc != nullptr, c.decoded == 0);
        delete ycc;
        Image_RGB* rgb = nullptr;
        EXPECT_EQ(reader.readRGB(rgb), c.decoded);
        delete rgb;
    }
}

TEST(JpegReader, FillBytesBeforeRestartMarkersDecodeAsWithout) {
    oracle::Encoding e;
    e.width = 40;
    e.height = 24;
    // A restart after every MCU puts as many markers into the scan as possible.
    e.restartInterval = 1;
    const Bytes jpeg = oracle::encode(oracle::testPicture(e.width, e.height, 3), e);
    // In the entropy-coded data 0xFF is followed by a stuffed zero or a marker.
    auto withFill = [&](int fill) {
        oracle::Split split(jpeg);
        Bytes scan;
        for (size_t i = 0; i < split.scan.size(); ++i) {
            // The mask accepts 0xD0 to 0xD7, the eight restart markers, and leaves stuffed zeros
            // and other markers alone. The fill goes in front of the marker's own 0xFF: with fill
            // 2, FF D3 becomes FF FF FF D3.
            if (split.scan[i] == 0xFF && i + 1 < split.scan.size() && (split.scan[i + 1] & 0xF8) == 0xD0)
                scan.insert(scan.end(), size_t(fill), 0xFF);
            scan.push_back(split.scan[i]);
        }
        split.scan = scan;
        return split.join();
    };
    const Bytes expected = oracle::decodeRGB(jpeg);
    for (int fill : {1, 2, 7}) {
        SCOPED_TRACE(fill);
        const Bytes filled = withFill(fill);
        // Without this the test would pass on a stream that has no restart markers and was
        // therefore not changed.
        ASSERT_GT(filled.size(), jpeg.size()) << "the picture has restart markers";
        EXPECT_EQ(oracle::decodeRGB(filled), expected) << "libjpeg-turbo reads them alike";
        StreamOver in(filled);
        JPEG_JIFReader reader(in.stream);
        ASSERT_EQ(reader.analyze(), 0);
        Image_RGB* raw = nullptr;
        ASSERT_EQ(reader.readRGB(raw), 0);
        std::unique_ptr<Image_RGB> ours(raw);
        // The plain stream goes through our own reader too, so the images can be compared byte for
        // byte, without the tolerance a comparison with the oracle needs.
        StreamOver plainIn(jpeg);
        JPEG_JIFReader plainReader(plainIn.stream);
        ASSERT_EQ(plainReader.analyze(), 0);
        Image_RGB* plainRaw = nullptr;
        ASSERT_EQ(plainReader.readRGB(plainRaw), 0);
        std::unique_ptr<Image_RGB> plain(plainRaw);
        ASSERT_EQ(ours->width, plain->width);
        ASSERT_EQ(ours->height, plain->height);
        ASSERT_EQ(ours->rowBytes, plain->rowBytes);
        EXPECT_EQ(std::memcmp(ours->pixels, plain->pixels, size_t(plain->rowBytes) * plain->height), 0);
    }
}

TEST(JpegHeader, SegmentsAroundTheTables) {
    const Bytes jpeg = sample(17, 33, 2, 2);
    {
        // An APP1 segment is skipped; fill bytes before a marker are walked over.
        oracle::Split split(jpeg);
        // The new segment becomes head[0], so head[1] is the stream's former first segment. Three
        // extra 0xFF bytes in front of it give a run of four before its marker code.
        split.head.insert(split.head.begin(), oracle::Split::make(0xE1, Bytes(40, 'x')));
        split.head[1].bytes.insert(split.head[1].bytes.begin(), {0xFF, 0xFF, 0xFF});
        const Bytes edited = split.join();
        StreamOver in(edited);
        JPEG_JIFReader reader(in.stream);
        ASSERT_EQ(reader.analyze(), 0);
        EXPECT_EQ(reader.width, 17);
        EXPECT_EQ(reader.height, 33);
        EXPECT_EQ(reader.maxHFactor, 2);
        EXPECT_EQ(reader.maxVFactor, 2);
        Image_YCC* ycc = nullptr;
        ASSERT_EQ(reader.readYCC(ycc), 0);
        delete ycc;
    }
    {
        oracle::Split split(jpeg);
        split.remove(0xDB);
        EXPECT_EQ(analyzed(split.join()), 1301);
    }
    {
        oracle::Split split(jpeg);
        // The payload is a big-endian 16-bit count, here 8. The same count with a third byte
        // behind it is refused below: the segment's length has to fit exactly.
        split.head.push_back(oracle::Split::make(0xDD, {0, 8}));
        StreamOver in(split.join());
        JPEG_JIFReader reader(in.stream);
        ASSERT_EQ(reader.analyze(), 0);
        EXPECT_EQ(reader.restartInterval, 8);
        split.head.back() = oracle::Split::make(0xDD, {0, 8, 0});
        EXPECT_EQ(analyzed(split.join()), 1301);
    }
    {
        // Table classes and numbers out of range, 16-bit quantisation, a short DHT.
        oracle::Split split(jpeg);
        // The high half of the byte is the table class, 0 for DC or 1 for AC; class 2 does not
        // exist.
        split.head.push_back(oracle::Split::make(0xC4, {0x20}));
        EXPECT_EQ(analyzed(split.join()), 1301);
        // The high half of 0x10 announces 16-bit entries, and 1 + 64 * 2 = 129 bytes is the right
        // length for them. So the refusal is due to the precision and not to the size.
        split.head.back() = oracle::Split::make(0xDB, Bytes(129, 0x10));
        EXPECT_EQ(analyzed(split.join()), 1301);
        // Class 0, table 0, then 16 counts: none of length 1, one code of length 2, and zeros up
        // to byte 17.
        Bytes dht = {0x00, 0, 1};
        dht.resize(17, 0);
        dht.push_back(5);
        dht.push_back(6); // one value more than the counts claim: past the end
        // Cut back to 17 bytes, the segment ends right after the counts. They claim one value, and
        // reading it would run past the segment's end.
        split.head.back() = oracle::Split::make(0xC4, Bytes(dht.begin(), dht.end() - 2));
        EXPECT_EQ(analyzed(split.join()), 1301);
        split.head.back() = oracle::Split::make(0xFE, {});
        split.head.back().bytes[3] = 1; // a comment whose length is below 2 breaks the marker walk
        EXPECT_EQ(analyzed(split.join()), 1300);
    }
    {
        // SOI or EOI inside the header, where the walk sees a segment.
        oracle::Split split(jpeg);
        split.head.push_back(oracle::Split::make(0xD8, {0, 0}));
        EXPECT_EQ(analyzed(split.join()), 1301);
        split.head.back() = oracle::Split::make(0xD9, {0, 0});
        EXPECT_EQ(analyzed(split.join()), 1301);
    }
    {
        oracle::Split split(jpeg);
        split.find(0xC0)->bytes[12] = 0x53; // a component sampled 5 x 3
        EXPECT_EQ(analyzed(split.join()), 1301);
        split.find(0xC0)->bytes[12] = 0x22;
        split.find(0xC0)->bytes[13] = 4; // quantisation table 4
        EXPECT_EQ(analyzed(split.join()), 1301);
    }
}

// analyze() accepts both streams, whose changes lie in the scan header; the refusal comes from
// readYCC. It leaves ycc null, so the pointer can be used again for the second reader.
TEST(JpegHeader, ScanHeaderIsCheckedWhenDecoding) {
    const Bytes jpeg = sample(16, 16, 2, 1);
    oracle::Split split(jpeg);
    split.scan[6] = 0x77; // the first scan component refers to no frame component
    StreamOver in(split.join());
    JPEG_JIFReader reader(in.stream);
    ASSERT_EQ(reader.analyze(), 0);
    Image_YCC* ycc = nullptr;
    EXPECT_EQ(reader.readYCC(ycc), 1301);
    EXPECT_EQ(ycc, nullptr);
    oracle::Split tables(jpeg);
    tables.scan[7] = 0x22; // DC table 2
    StreamOver in2(tables.join());
    JPEG_JIFReader reader2(in2.stream);
    ASSERT_EQ(reader2.analyze(), 0);
    EXPECT_EQ(reader2.readYCC(ycc), 1301);
}

// The two families answer differently without a successful analyze(): the YCC calls give 1001,
// while the RGB, bitmap and pixel map calls give 1000.
TEST(JpegReader, DecodingBeforeAnalysis) {
    StreamOver in(sample(8, 8, 1, 1));
    JPEG_JIFReader reader(in.stream);
    Image_YCC* ycc = nullptr;
    Image_RGB* rgb = nullptr;
    EXPECT_EQ(reader.readYCC(ycc), 1001);
    EXPECT_EQ(reader.readYCCLines(ycc, 16), 1001);
    EXPECT_EQ(reader.readRGB(rgb), 1000);
    EXPECT_EQ(rgb, nullptr);
    // Large enough for the 8 x 8 bitmap, which takes 40 + 8 * 24 = 232 bytes, so the refusal below
    // is not about the buffer's size.
    unsigned char buffer[400];
    EXPECT_EQ(reader.readDIB(buffer, sizeof buffer), 1000);
    EXPECT_EQ(reader.readPixMap(buffer), 1000);
}

// The MCU rows of a 4:2:0 image are 16 lines high, so a request for 20 gives 16. Six strips cover
// 96 of the 100 lines, and the seventh holds the remaining 4.
TEST(JpegReader, StripsOfAQuarterSampledImage) {
    StreamOver in(sample(30, 100, 2, 2));
    JPEG_JIFReader reader(in.stream);
    ASSERT_EQ(reader.analyze(), 0);
    for (int i = 0; i < 6; ++i) {
        Image_YCC* strip = nullptr;
        ASSERT_EQ(reader.readYCCLines(strip, 20), 0);
        EXPECT_EQ(strip->height, 16);
        EXPECT_EQ(strip->width, 30);
        EXPECT_NE(reader.decompressor, nullptr);
        delete strip;
    }
    Image_YCC* last = nullptr;
    ASSERT_EQ(reader.readYCCLines(last, 20), 0);
    // The last strip is cut to the picture's height and not padded to a full MCU row.
    EXPECT_EQ(last->height, 4);
    EXPECT_EQ(reader.decompressor, nullptr);
    delete last;
    // A request too small for one MCU row is refused before a new decode is started, so the reader
    // stays without a decompressor.
    Image_YCC* none = nullptr;
    EXPECT_EQ(reader.readYCCLines(none, 8), 1000); // below one MCU row
    EXPECT_EQ(reader.decompressor, nullptr);
}

TEST(JpegReader, PaddingOfAnOddWidth) {
    StreamOver in(sample(15, 12, 2, 1));
    JPEG_JIFReader reader(in.stream);
    ASSERT_EQ(reader.analyze(), 0);
    Image_YCC* raw = nullptr;
    ASSERT_EQ(reader.readYCC(raw), 0);
    std::unique_ptr<Image_YCC> ycc(raw);
    // The width is rounded up to 16 so that each of the 8 chroma samples in a row covers two luma
    // samples. The added column 15 repeats column 14, the last one of the picture.
    EXPECT_EQ(ycc->width, 16);
    EXPECT_EQ(ycc->chromaWidth, 8);
    for (int y = 0; y < 12; ++y)
        EXPECT_EQ(ycc->lumaPlane[y * 16 + 15], ycc->lumaPlane[y * 16 + 14]);
    // And a twelve-square 4:2:0 image fills 12 x 12 luma and 6 x 6 chroma.
    StreamOver square(sample(12, 12, 2, 2));
    JPEG_JIFReader reader2(square.stream);
    ASSERT_EQ(reader2.analyze(), 0);
    ASSERT_EQ(reader2.readYCC(raw), 0);
    std::unique_ptr<Image_YCC> quarter(raw);
    // The single 16 x 16 MCU is cut to the image's own size: 12 is even already, so nothing is
    // added for the chroma.
    EXPECT_EQ(quarter->width, 12);
    EXPECT_EQ(quarter->height, 12);
    EXPECT_EQ(quarter->chromaWidth, 6);
    EXPECT_EQ(quarter->chromaHeight(), 6);
}

TEST(JpegReader, BitmapAndPixelMapTargets) {
    const Bytes jpeg = sample(13, 7, 2, 1);
    StreamOver in(jpeg);
    JPEG_JIFReader reader(in.stream);
    ASSERT_EQ(reader.analyze(), 0);
    Image_RGB* raw = nullptr;
    ASSERT_EQ(reader.readRGB(raw), 0);
    std::unique_ptr<Image_RGB> rgb(raw);

    // Bitmap rows are padded to a multiple of 4 bytes: 13 pixels take 39 bytes and the row 40.
    // Header and rows together need 40 + 7 * 40 = 320 bytes, and a buffer of 319 is refused.
    const unsigned rowBytes = (3 * 13 + 3) & ~3u;
    Bytes dib(40 + 7 * rowBytes);
    EXPECT_EQ(reader.readDIB(dib.data(), unsigned(dib.size() - 1)), 1000);
    ASSERT_EQ(reader.readDIB(dib.data(), unsigned(dib.size())), 0);
    DIB_InfoHeader header;
    std::memcpy(&header, dib.data(), 40);
    EXPECT_EQ(header.size, 40u);
    EXPECT_EQ(header.width, 13);
    EXPECT_EQ(header.height, 7);
    EXPECT_EQ(header.planes, 1);
    EXPECT_EQ(header.bitCount, 24);
    EXPECT_EQ(header.compression, 0u);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) {
            // Bitmap rows run from the bottom up and store blue first, so picture row 0 is bitmap
            // row 6 and the outer two channels change places. The rows of the RGB image are
            // unpadded, 39 bytes each.
            const unsigned char* d = dib.data() + 40 + (6 - y) * rowBytes + 3 * x;
            const unsigned char* p = rgb->pixels + y * 39 + 3 * x;
            ASSERT_EQ(d[0], p[2]);
            ASSERT_EQ(d[1], p[1]);
            ASSERT_EQ(d[2], p[0]);
        }

    // Rows of 64 bytes for 13 pixels of 4 bytes leave 12 spare bytes per row. The 0xEE filling
    // shows whether the decoder writes into them, and that the leading byte of each pixel really
    // is set to 0.
    Bytes pixels(64 * 7, 0xEE);
    PixMap record = oracle::directPixMap(pixels.data(), 64, 13, 7);
    ASSERT_EQ(reader.readPixMap(&record), 0);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) {
            const unsigned char* m = pixels.data() + y * 64 + 4 * x;
            const unsigned char* p = rgb->pixels + y * 39 + 3 * x;
            ASSERT_EQ(m[0], 0);
            ASSERT_EQ(m[1], p[0]);
            ASSERT_EQ(m[2], p[1]);
            ASSERT_EQ(m[3], p[2]);
        }
    EXPECT_EQ(pixels[13 * 4], 0xEE); // beyond the picture's row

    struct Bad {
        const char* what;
        void (*spoil)(PixMap&);
    } bads[] = {
        {"no base address", [](PixMap& r) { r.baseAddr = nullptr; }},
        {"packed", [](PixMap& r) { r.packType = 1; }},
        {"pack size", [](PixMap& r) { r.packSize = 4; }},
        {"indexed", [](PixMap& r) { r.pixelType = 0; }},
        {"24-bit", [](PixMap& r) { r.pixelSize = 24; }},
        {"four components", [](PixMap& r) { r.cmpCount = 4; }},
        {"16-bit components", [](PixMap& r) { r.cmpSize = 16; }},
        {"pixel format", [](PixMap& r) { r.pixelFormat = 0x20; }},
        {"rows too short", [](PixMap& r) { r.rowBytes = 48; }},
        {"bounds too small", [](PixMap& r) { r.boundsBottom = 6; }},
    };
    // Each case spoils one field in a fresh copy of the record that was just accepted, so the
    // refusal can only come from that field. A row of 48 bytes, for example, is short of the 52
    // that 13 pixels need.
    for (const Bad& bad : bads) {
        PixMap spoiled = record;
        bad.spoil(spoiled);
        EXPECT_EQ(reader.readPixMap(&spoiled), 1000) << bad.what;
    }
    EXPECT_EQ(reader.readPixMap(nullptr), 1000);
}

TEST(JpegReader, ComponentAssignment) {
    const Bytes jpeg = sample(16, 8, 1, 1);
    StreamOver in(jpeg);
    JPEG_JIFReader reader(in.stream);
    ASSERT_EQ(reader.analyze(), 0);
    Image_YCC* plain = nullptr;
    ASSERT_EQ(reader.readYCC(plain), 0);
    std::unique_ptr<Image_YCC> a(plain);
    // Entry i names the plane that receives component i; 0 is luma, 1 Cb and 2 Cr. This assignment
    // exchanges the two chroma planes.
    const unsigned char swap[3] = {0, 2, 1};
    reader.setComponentAssign(swap);
    Image_YCC* swapped = nullptr;
    ASSERT_EQ(reader.readYCC(swapped), 0);
    std::unique_ptr<Image_YCC> b(swapped);
    // Without subsampling each plane holds 16 * 8 = 128 samples, so all three can be compared with
    // the same length.
    EXPECT_EQ(std::memcmp(a->lumaPlane, b->lumaPlane, 128), 0);
    EXPECT_EQ(std::memcmp(a->cbPlane, b->crPlane, 128), 0);
    EXPECT_EQ(std::memcmp(a->crPlane, b->cbPlane, 128), 0);

    // Luma sampled 2 x 1 may not go to a chroma plane.
    StreamOver half(sample(16, 8, 2, 1));
    JPEG_JIFReader reader2(half.stream);
    ASSERT_EQ(reader2.analyze(), 0);
    // Sends component 0, with twice the horizontal resolution of the others, to the Cb plane. The
    // assignment is accepted as it is set and refused with 1003 at decoding.
    const unsigned char lumaAsChroma[3] = {1, 0, 2};
    reader2.setComponentAssign(lumaAsChroma);
    Image_YCC* refused = nullptr;
    EXPECT_EQ(reader2.readYCC(refused), 1003);
}

} // namespace jpeg_reader_test
