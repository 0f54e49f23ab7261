// The JPEG stream reader and decoder against libjpeg-turbo: coefficients, planes and RGB over a corpus
// of samplings, sizes, qualities and restart intervals; strips; header parsing and its refusals.
#include "JPEGRD.h"
#include "JpegOracle.h"
#include "MAKETBL.h"
#include "YCC2RGB.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using testsupport::Bytes;
using testsupport::StreamOver;

namespace {

struct Sampling {
    const char* name;
    int components, h, v;
};

const Sampling samplings[] = {
    {"444", 3, 1, 1}, {"422", 3, 2, 1}, {"420", 3, 2, 2}, {"440", 3, 1, 2}, {"grey", 1, 1, 1}};
const std::pair<int, int> sizes[] = {{1, 1}, {7, 9}, {17, 33}, {1000, 1}, {40, 24}};

std::string describe(const oracle::Encoding& e) {
    return std::to_string(e.width) + "x" + std::to_string(e.height) + " c" + std::to_string(e.components) +
           " " + std::to_string(e.hFactor) + "x" + std::to_string(e.vFactor) + " q" +
           std::to_string(e.quality) + " dri" + std::to_string(e.restartInterval) +
           (e.optimize ? " optimized" : "");
}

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
                    e.optimize = (n++ % 2) == 1;
                    all.push_back(e);
                }
    return all;
}

class TablesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Exif_MakeTable().makeTables(); }
};
const auto* const tablesEnvironment = ::testing::AddGlobalTestEnvironment(new TablesEnvironment);

// Our dequantised coefficients of every block, laid out like the oracle's: per component, raster order.
std::vector<std::vector<short>> ourCoefficients(const Bytes& jpeg, const std::vector<int>& blocksWide,
                                                const std::vector<std::vector<short>>& shape) {
    StreamOver in(jpeg);
    JPEG_JIFReader reader(in.stream);
    EXPECT_EQ(reader.analyze(), 0);
    EXPECT_EQ(reader.initialDecompressor(), 0);
    std::vector<std::vector<short>> result(shape.size());
    for (size_t c = 0; c < shape.size(); ++c)
        result[c].assign(shape[c].size(), 0);
    const int n = reader.frameCount;
    const int h = n == 1 ? 1 : reader.maxHFactor, v = n == 1 ? 1 : reader.maxVFactor;
    const int mcusWide = (reader.width + 8 * h - 1) / (8 * h);
    const int mcusHigh = (reader.height + 8 * v - 1) / (8 * v);
    JPEG_YCCInterleavedDecompressor& d = *reader.decompressor;
    short block[64];
    for (int my = 0; my < mcusHigh; ++my)
        for (int mx = 0; mx < mcusWide; ++mx) {
            EXPECT_EQ(d.checkInterval(d.bits()), 0);
            for (int c = 0; c < n; ++c) {
                const JPEG_JIFReader::FrameComponent& fc = reader.frameComponents[c];
                const int bh = n == 1 ? 1 : fc.hFactor, bv = n == 1 ? 1 : fc.vFactor;
                for (int i = 0; i < bv; ++i)
                    for (int j = 0; j < bh; ++j) {
                        if (d.decoder(c).dehuffman(d.bits(), block) != 0)
                            return {};
                        const int bx = mx * bh + j, by = my * bv + i;
                        const size_t at = (size_t(by) * blocksWide[c] + bx) * 64;
                        if (bx < blocksWide[c] && at < result[c].size())
                            std::memcpy(&result[c][at], block, sizeof block);
                    }
            }
        }
    return result;
}

int maxDifference(const unsigned char* a, const unsigned char* b, size_t n) {
    int worst = 0;
    for (size_t i = 0; i < n; ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

} // namespace

TEST(JpegCorpus, CoefficientsEqualTheOracles) {
    for (const oracle::Encoding& e : corpus()) {
        SCOPED_TRACE(describe(e));
        const Bytes jpeg = oracle::encode(oracle::testPicture(e.width, e.height, e.components), e);
        std::vector<int> blocksWide;
        const auto expected = oracle::decodeCoefficients(jpeg, &blocksWide);
        ASSERT_EQ(ourCoefficients(jpeg, blocksWide, expected), expected);
    }
}

TEST(JpegCorpus, PlanesWithinOneOfTheOracles) {
    for (const oracle::Encoding& e : corpus()) {
        SCOPED_TRACE(describe(e));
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
        const int strides[3] = {ycc->width, ycc->chromaWidth, ycc->chromaWidth};
        for (int c = 0; c < e.components; ++c) {
            for (int y = 0; y < expected.height[c]; ++y)
                ASSERT_LE(maxDifference(planes[c] + size_t(y) * strides[c],
                                        expected.plane[c].data() + size_t(y) * expected.width[c],
                                        expected.width[c]),
                          1)
                    << "component " << c << " row " << y;
        }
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
        SCOPED_TRACE(describe(e));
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
        Image_YCC* rawYCC = nullptr;
        ASSERT_EQ(reader.readYCC(rawYCC), 0);
        std::unique_ptr<Image_YCC> ycc(rawYCC);
        int agreeing = 0;
        for (int y = 0; y < e.height; ++y)
            for (int x = 0; x < e.width; ++x) {
                bool same = ycc->lumaPlane[size_t(y) * ycc->width + x] ==
                            planes.plane[0][size_t(y) * planes.width[0] + x];
                if (e.components == 3) {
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
        EXPECT_GT(agreeing, e.width * e.height * 3 / 4);
    }
}

TEST(JpegCorpus, StripsEqualTheWholeImage) {
    for (const oracle::Encoding& e : corpus()) {
        if (e.quality != 92)
            continue;
        SCOPED_TRACE(describe(e));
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
            ASSERT_EQ(reader.readYCCLines(strip, 20), 0);
            std::unique_ptr<Image_YCC> owned(strip);
            const int mcu = reader.mcuHeight();
            const int visible = std::min(strip->height, e.height - row);
            EXPECT_TRUE(visible == e.height - row || visible % mcu == 0);
            for (int y = 0; y < visible; ++y)
                ASSERT_EQ(std::memcmp(strip->lumaPlane + size_t(y) * strip->width,
                                      whole->lumaPlane + size_t(row + y) * whole->width, e.width),
                          0);
            row += visible;
            if (!reader.decompressor)
                break;
        }
        EXPECT_EQ(row, e.height);
    }
}
