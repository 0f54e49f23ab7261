// The vector kernels of the JPEG codec give the scalar code's bits on every instruction set this machine
// has (each forced alone) and on the scalar fallback: kernel by kernel on extreme inputs, and whole
// decodes over a table of generated images.
#include "JPEGDEC.h"
#include "JPEGRD.h"
#include "JPEGSIMD.h"
#include "JpegOracle.h"
#include "MAKETBL.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace jpeg_vector_test {

using testsupport::Bytes;
using testsupport::StreamOver;

namespace {

// Runs check with each target Highway built and this processor runs forced alone (the scalar one
// turns the vectors off), then restores the normal choice.
template <class Check> void onEveryTarget(Check check) {
    const std::vector<int64_t> targets = hwy::SupportedAndGeneratedTargets();
    ASSERT_FALSE(targets.empty());
    for (int64_t target : targets) {
        SCOPED_TRACE(hwy::TargetName(target));
        hwy::SetSupportedTargetsForTest(target);
        JPEGSIMD::setEnabled(true);
        EXPECT_EQ(JPEGSIMD::enabled(), target != HWY_SCALAR && target != HWY_EMU128);
        check();
    }
    hwy::SetSupportedTargetsForTest(0);
    JPEGSIMD::setEnabled(true);
}

class ScalarReference {
public:
    ScalarReference() { JPEGSIMD::setEnabled(false); }
    ~ScalarReference() { JPEGSIMD::setEnabled(true); }
};

unsigned char clamp(int v) {
    return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Blocks of coefficients that reach the limits of 16 bits as well as ordinary ones.
std::vector<std::vector<short>> coefficientBlocks() {
    std::vector<std::vector<short>> blocks;
    for (short v : {short(-32768), short(32767), short(1), short(-1)}) {
        blocks.emplace_back(64, v);
        std::vector<short> alternating(64);
        for (int i = 0; i < 64; ++i)
            alternating[i] = ((i / 8 + i % 8) & 1) ? v : static_cast<short>(-v - 1);
        blocks.push_back(alternating);
    }
    std::mt19937 random(59);
    for (int n = 0; n < 2000; ++n) {
        std::vector<short> block(64, 0);
        const int range = n % 3 == 0 ? 65536 : n % 3 == 1 ? 2048 : 64;
        const int filled = 1 + static_cast<int>(random() % 64);
        for (int i = 0; i < filled; ++i)
            block[random() % 64] = static_cast<short>(static_cast<int>(random() % range) - range / 2);
        blocks.push_back(block);
    }
    return blocks;
}

struct Decoded {
    Bytes planes;
    Bytes rgb;
};

Decoded decode(const Bytes& jpeg) {
    Decoded out;
    StreamOver in(jpeg);
    JPEG_JIFReader reader(in.stream);
    EXPECT_EQ(reader.analyze(), 0);
    Image_YCC* rawYCC = nullptr;
    EXPECT_EQ(reader.readYCC(rawYCC), 0);
    std::unique_ptr<Image_YCC> ycc(rawYCC);
    if (ycc) {
        const size_t luma = size_t(ycc->width) * ycc->height;
        const size_t chroma = size_t(ycc->chromaWidth) * ycc->chromaHeight();
        out.planes.insert(out.planes.end(), ycc->lumaPlane, ycc->lumaPlane + luma);
        out.planes.insert(out.planes.end(), ycc->cbPlane, ycc->cbPlane + chroma);
        out.planes.insert(out.planes.end(), ycc->crPlane, ycc->crPlane + chroma);
    }
    Image_RGB* rawRGB = nullptr;
    EXPECT_EQ(reader.readRGB(rawRGB), 0);
    std::unique_ptr<Image_RGB> rgb(rawRGB);
    if (rgb)
        out.rgb.assign(rgb->pixels, rgb->pixels + size_t(rgb->rowBytes) * rgb->height);
    return out;
}

std::vector<oracle::Encoding> decoderTable() {
    struct Sampling {
        int components, h, v;
    };
    const Sampling samplings[] = {{3, 1, 1}, {3, 2, 1}, {3, 2, 2}, {3, 1, 2}, {1, 1, 1}};
    const std::pair<int, int> sizes[] = {{1, 1}, {13, 7}, {33, 17}, {64, 48}, {75, 41}};
    std::vector<oracle::Encoding> all;
    int n = 0;
    for (const Sampling& s : samplings)
        for (auto [w, h] : sizes)
            for (int q : {50, 75, 92, 100}) {
                oracle::Encoding e;
                e.width = w;
                e.height = h;
                e.components = s.components;
                e.hFactor = s.h;
                e.vFactor = s.v;
                e.quality = q;
                e.restartInterval = n % 3;
                e.optimize = n % 2 == 1;
                ++n;
                all.push_back(e);
            }
    return all;
}

std::string describe(const oracle::Encoding& e) {
    return std::to_string(e.width) + "x" + std::to_string(e.height) + " c" + std::to_string(e.components) +
           " " + std::to_string(e.hFactor) + "x" + std::to_string(e.vFactor) + " q" +
           std::to_string(e.quality) + " dri" + std::to_string(e.restartInterval);
}

} // namespace

TEST(VectorInverseDCT, EqualsTheScalarTransformClamped) {
    const auto blocks = coefficientBlocks();
    onEveryTarget([&] {
        if (!JPEGSIMD::enabled())
            return;
        for (const auto& block : blocks) {
            short scalar[64];
            std::memcpy(scalar, block.data(), sizeof scalar);
            JPEGinverseDCT(scalar);
            // Rows stored apart, as in a plane.
            unsigned char samples[8 * 11];
            JPEGSIMD::inverseDCT(block.data(), samples, 11);
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(samples[11 * (i / 8) + i % 8], clamp(scalar[i])) << "sample " << i;
        }
    });
}

TEST(VectorDecoding, PixelsEqualTheScalarDecoder) {
    Exif_MakeTable().makeTables();
    for (const oracle::Encoding& e : decoderTable()) {
        SCOPED_TRACE(describe(e));
        const Bytes jpeg = oracle::encode(oracle::testPicture(e.width, e.height, e.components), e);
        Decoded expected;
        {
            ScalarReference scalar;
            expected = decode(jpeg);
        }
        ASSERT_FALSE(expected.planes.empty());
        onEveryTarget([&] {
            const Decoded got = decode(jpeg);
            EXPECT_TRUE(got.planes == expected.planes);
            EXPECT_TRUE(got.rgb == expected.rgb);
        });
    }
}

} // namespace jpeg_vector_test
