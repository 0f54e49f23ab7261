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

// Runs the decoding roads over a stream, the whole image at once and in strips through the colour
// converter; the codes are not judged, only that they come back. A seed with the standard Huffman
// tables builds large lookups for every decode, so its damaged copies take the two roads in turn to
// keep the run quick under the sanitizers.
struct DecodeEveryWay {
    bool alternate = false;
    unsigned count = 0;
    void operator()(const Bytes& jpeg) {
        StreamOver in(jpeg);
        JPEG_JIFReader reader(in.stream);
        if (reader.analyze() != 0)
            return;
        const unsigned turn = count++;
        if (!alternate || turn % 2 == 0) {
            Image_YCC* ycc = nullptr;
            if (reader.readYCC(ycc) == 0) {
                EXPECT_NE(ycc, nullptr);
            }
            delete ycc;
        }
        if (!alternate || turn % 2 == 1) {
            Image_RGB* rgb = nullptr;
            reader.readRGB(rgb);
            delete rgb;
        }
    }
};

struct Seed {
    Bytes jpeg;
    bool standardTables;
};

std::vector<Seed> seeds() {
    std::vector<Seed> all;
    struct Shape {
        int w, h, components, hf, vf, restart;
        bool optimize;
    } list[] = {{17, 9, 3, 2, 2, 0, false},
                {9, 17, 3, 2, 1, 1, true},
                {16, 8, 1, 1, 1, 2, true},
                {12, 12, 3, 1, 2, 3, true}};
    for (const Shape& s : list) {
        oracle::Encoding e;
        e.width = s.w;
        e.height = s.h;
        e.components = s.components;
        e.hFactor = s.hf;
        e.vFactor = s.vf;
        e.restartInterval = s.restart;
        e.optimize = s.optimize;
        e.quality = 75;
        all.push_back({oracle::encode(oracle::testPicture(s.w, s.h, s.components, 3), e), !s.optimize});
    }
    return all;
}

} // namespace

TEST(JpegFuzz, TruncationsAndExtremeWords) {
    Exif_MakeTable().makeTables();
    for (const Seed& seed : seeds()) {
        SCOPED_TRACE(seed.jpeg.size());
        testsupport::forEachMutation(seed.jpeg, DecodeEveryWay{seed.standardTables});
    }
}

TEST(JpegFuzz, OverwrittenBytes) {
    for (const Seed& seed : seeds()) {
        SCOPED_TRACE(seed.jpeg.size());
        DecodeEveryWay decode{seed.standardTables};
        for (size_t at = 0; at < seed.jpeg.size(); ++at)
            for (int value : {0x00, 0xFF, 0xD0, ~seed.jpeg[at] & 0xFF}) {
                Bytes m = seed.jpeg;
                m[at] = static_cast<unsigned char>(value);
                decode(m);
            }
    }
}

TEST(JpegFuzz, RandomDamage) {
    std::mt19937 gen(77);
    for (const Seed& seed : seeds()) {
        DecodeEveryWay decode;
        for (int round = 0; round < 300; ++round) {
            Bytes m = seed.jpeg;
            const int hits = 1 + int(gen() % 8);
            for (int i = 0; i < hits; ++i)
                m[gen() % m.size()] = static_cast<unsigned char>(gen());
            decode(m);
        }
    }
}
