// Damaged JPEG streams: every truncation and many overwritten bytes and words, through every way the
// reader decodes. Each must end in a code of the result table with its outputs inside their buffers.
#include "JPEGRD.h"
#include "JpegOracle.h"
#include "MAKETBL.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>

namespace jpeg_fuzz_test {

using testsupport::Bytes;
using testsupport::StreamOver;

namespace {

// The codes a JPEG analysis or decode may answer: success, the general conditions and the JPEG
// structure errors of the library's result table.
bool IsJpegResult(short code) {
    static const std::set<short> kCodes = {0, 1000, 1001, 1002, 1003, 1300, 1301, 1302, 1303, 1304, 1305};
    return kCodes.count(code) == 1;
}

// Runs the decoding roads over a stream: the whole image at once, in strips through the colour
// converter, and into a caller's bitmap buffer fenced by guard bytes. Every answer must be a code of
// the result table and every output must stay inside its buffer, also where no sanitizer watches.
// A seed with the standard Huffman tables builds large lookups for every decode, so its damaged
// copies take the roads in turn to keep the run quick under the sanitizers.
struct DecodeEveryWay {
    bool alternate = false;
    unsigned count = 0;
    void operator()(const Bytes& jpeg) {
        StreamOver in(jpeg);
        JPEG_JIFReader reader(in.stream);
        const short analysed = reader.analyze();
        EXPECT_TRUE(IsJpegResult(analysed)) << analysed;
        if (analysed != 0)
            return;
        const unsigned turn = count++;
        if (!alternate || turn % 3 == 0) {
            Image_YCC* ycc = nullptr;
            const short result = reader.readYCC(ycc);
            EXPECT_TRUE(IsJpegResult(result)) << result;
            if (result == 0) {
                EXPECT_NE(ycc, nullptr);
                if (ycc != nullptr) {
                    EXPECT_GE(ycc->width, int(reader.width));
                    EXPECT_GE(ycc->height, int(reader.height));
                }
            }
            delete ycc;
        }
        if (!alternate || turn % 3 == 1) {
            Image_RGB* rgb = nullptr;
            const short result = reader.readRGB(rgb);
            EXPECT_TRUE(IsJpegResult(result)) << result;
            if (result == 0 && rgb != nullptr) {
                EXPECT_EQ(rgb->width, int(reader.width));
                EXPECT_EQ(rgb->height, int(reader.height));
            }
            delete rgb;
        }
        if (!alternate || turn % 3 == 2)
            DecodeIntoFencedBitmap(reader);
    }

    static void DecodeIntoFencedBitmap(JPEG_JIFReader& reader) {
        constexpr size_t kGuard = 64;
        const size_t need = 40 + ((size_t(reader.width) * 3 + 3) & ~size_t(3)) * reader.height;
        if (need > (4u << 20))
            return; // a damaged frame size: not worth the memory
        Bytes buffer(need + kGuard, 0xA5);
        const short result = reader.readDIB(buffer.data(), unsigned(need));
        EXPECT_TRUE(IsJpegResult(result)) << result;
        EXPECT_EQ(Bytes(buffer.begin() + long(need), buffer.end()), Bytes(kGuard, 0xA5))
            << "written past the bitmap";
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

} // namespace jpeg_fuzz_test
