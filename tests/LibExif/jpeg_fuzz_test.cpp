// Damaged JPEG streams: every truncation and many overwritten bytes and words, through every way the
// reader decodes. Each must end in a result code; the sanitizers watch for anything else.
#include "JPEGRD.h"
#include "JpegOracle.h"
#include "MAKETBL.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using testsupport::Bytes;
using testsupport::StreamOver;

namespace {

// Runs every decoding road over the stream; the codes are not judged, only that they come back. (Most
// seeds carry per-image Huffman tables: their short codes keep the lookups small, and the run quick
// under the sanitizers.)
void decodeEveryWay(const Bytes& jpeg) {
    StreamOver in(jpeg);
    JPEG_JIFReader reader(in.stream);
    if (reader.analyze() != 0)
        return;
    // The whole image at once, and in strips through the colour converter.
    Image_YCC* ycc = nullptr;
    if (reader.readYCC(ycc) == 0) {
        EXPECT_NE(ycc, nullptr);
    }
    delete ycc;
    Image_RGB* rgb = nullptr;
    reader.readRGB(rgb);
    delete rgb;
}

std::vector<Bytes> seeds() {
    std::vector<Bytes> all;
    struct Seed {
        int w, h, components, hf, vf, restart;
        bool optimize;
    } list[] = {{17, 9, 3, 2, 2, 0, false},
                {9, 17, 3, 2, 1, 1, true},
                {16, 8, 1, 1, 1, 2, true},
                {12, 12, 3, 1, 2, 3, true}};
    for (const Seed& s : list) {
        oracle::Encoding e;
        e.width = s.w;
        e.height = s.h;
        e.components = s.components;
        e.hFactor = s.hf;
        e.vFactor = s.vf;
        e.restartInterval = s.restart;
        e.optimize = s.optimize;
        e.quality = 75;
        all.push_back(oracle::encode(oracle::testPicture(s.w, s.h, s.components, 3), e));
    }
    return all;
}

} // namespace

TEST(JpegFuzz, TruncationsAndExtremeWords) {
    Exif_MakeTable().makeTables();
    for (const Bytes& seed : seeds()) {
        SCOPED_TRACE(seed.size());
        testsupport::forEachMutation(seed, decodeEveryWay);
    }
}

TEST(JpegFuzz, OverwrittenBytes) {
    for (const Bytes& seed : seeds()) {
        SCOPED_TRACE(seed.size());
        for (size_t at = 0; at < seed.size(); ++at)
            for (int value : {0x00, 0xFF, 0xD0, ~seed[at] & 0xFF}) {
                Bytes m = seed;
                m[at] = static_cast<unsigned char>(value);
                decodeEveryWay(m);
            }
    }
}

TEST(JpegFuzz, RandomDamage) {
    std::mt19937 gen(77);
    for (const Bytes& seed : seeds())
        for (int round = 0; round < 300; ++round) {
            Bytes m = seed;
            const int hits = 1 + int(gen() % 8);
            for (int i = 0; i < hits; ++i)
                m[gen() % m.size()] = static_cast<unsigned char>(gen());
            decodeEveryWay(m);
        }
}
