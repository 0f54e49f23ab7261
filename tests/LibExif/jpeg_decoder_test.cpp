// The pieces of the entropy decoder: Huffman lookups, the bit reader, block decoding, the inverse DCT
// and restart handling, on hand-made bit streams.
#include "JPEGDEC.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace jpeg_decoder_test {

using testsupport::Bytes;
using testsupport::StreamOver;

namespace {

// A DHT table: 16 counts, then the values.
Bytes table(std::vector<int> counts, Bytes values) {
    Bytes dht(16, 0);
    for (size_t i = 0; i < counts.size(); ++i)
        dht[i] = static_cast<unsigned char>(counts[i]);
    dht.insert(dht.end(), values.begin(), values.end());
    return dht;
}

// The accurate inverse DCT in double precision, level-shifted and rounded, for comparison.
void referenceIDCT(const short* in, double* out) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            double sum = 0;
            for (int v = 0; v < 8; ++v)
                for (int u = 0; u < 8; ++u) {
                    const double cu = u == 0 ? std::sqrt(0.5) : 1, cv = v == 0 ? std::sqrt(0.5) : 1;
                    sum += cu * cv * in[8 * v + u] * std::cos((2 * x + 1) * u * M_PI / 16) *
                           std::cos((2 * y + 1) * v * M_PI / 16);
                }
            out[8 * y + x] = sum / 4 + 128;
        }
}

} // namespace

TEST(HuffmanTable, StandardLuminanceDC) {
    const Bytes dht = table({0, 1, 5, 1, 1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    JPEG_Decoder::HuffmanDecodeTable t;
    ASSERT_EQ(t.initialize(dht.data()), 0);
    EXPECT_EQ(t.codeLength, 9);
    // The 2-bit code 00 takes the first 128 of 512 cells.
    for (int i = 0; i < 128; ++i) {
        EXPECT_EQ(t.lookup[i].value, 0);
        EXPECT_EQ(t.lookup[i].length, 2);
    }
    EXPECT_EQ(t.lookup[128].value, 1);
    EXPECT_EQ(t.lookup[128].length, 3);
    // 111111110 is the 9-bit code of value 11; 111111111 belongs to no code.
    EXPECT_EQ(t.lookup[510].value, 11);
    EXPECT_EQ(t.lookup[510].length, 9);
    EXPECT_EQ(t.lookup[511].length, 0);
}

TEST(HuffmanTable, RefusesTablesWithoutOrWithTooManyCodes) {
    JPEG_Decoder::HuffmanDecodeTable t;
    EXPECT_EQ(t.initialize(nullptr), 1000);
    EXPECT_EQ(t.initialize(table({}, {}).data()), 1303);
    EXPECT_EQ(t.initialize(table({3}, {1, 2, 3}).data()), 1303);
    EXPECT_EQ(t.initialize(table({1, 4}, {1, 2, 3, 4, 5}).data()), 1303);
    EXPECT_EQ(t.initialize(table({2}, {1, 2}).data()), 0);
    EXPECT_EQ(t.initialize(table({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, {7, 8}).data()), 0);
    EXPECT_EQ(t.codeLength, 16);

    // A DC size beyond 15 bits cannot be read: the DC table is refused.
    JPEG_Decoder decoder;
    const Bytes ac = table({1}, {0});
    EXPECT_EQ(decoder.setHuffmanTable(table({1}, {16}).data(), ac.data()), 1303);
    EXPECT_EQ(decoder.setHuffmanTable(table({1}, {15}).data(), ac.data()), 0);
}

TEST(BitStream, StuffedZeroAndTheEnd) {
    StreamOver in({0xFF, 0x00, 0x12, 0xFF, 0x00, 0xFF, 0x00});
    JPEG_ReadBitStream bits(in.stream);
    unsigned short v;
    ASSERT_EQ(bits.readBits(8, v), 0);
    EXPECT_EQ(v, 0xFF);
    ASSERT_EQ(bits.readBits(4, v), 0);
    EXPECT_EQ(v, 0x1);
    ASSERT_EQ(bits.peekBits(12, v), 0);
    EXPECT_EQ(v, 0x2FF);
    ASSERT_EQ(bits.readBits(12, v), 0);
    ASSERT_EQ(bits.readBits(8, v), 0);
    EXPECT_EQ(v, 0xFF);
    EXPECT_EQ(bits.readBits(1, v), 1305);
    ASSERT_EQ(bits.readBits(0, v), 0);
}

TEST(BitStream, WholeWordsAndBytesAgree) {
    // The same bytes read through the word-wise refill and bit by bit.
    Bytes data;
    std::mt19937 gen(5);
    for (int i = 0; i < 3000; ++i) {
        const unsigned char b = static_cast<unsigned char>(gen() % 7 == 0 ? 0xFF : gen());
        data.push_back(b);
        if (b == 0xFF)
            data.push_back(0);
    }
    StreamOver a(data), b(data);
    JPEG_ReadBitStream fast(a.stream), slow(b.stream);
    for (int i = 0; i < 20000; ++i) {
        const int n = 1 + int(gen() % 16);
        if (!fast.ensure(57))
            break;
        unsigned short expected;
        ASSERT_EQ(slow.readBits(n, expected), 0);
        fast.count -= n;
        ASSERT_EQ(unsigned((fast.bits >> fast.count) & theBitsMask[n]), expected) << i;
    }
}

TEST(Dehuffman, DCDifferenceAndDequantisation) {
    // DC: one 1-bit code "0" for size 3; AC: one 1-bit code "0" for end of block.
    // Two blocks, bits 0 010 0 each, padded with ones: 0010 0001 0011 1111.
    const Bytes dc = table({1}, {3}), ac = table({1}, {0});
    JPEG_Decoder decoder;
    ASSERT_EQ(decoder.setHuffmanTable(dc.data(), ac.data()), 0);
    short quant[64];
    for (int i = 0; i < 64; ++i)
        quant[i] = 1;
    quant[0] = 3;
    decoder.setQuantizeTable(quant);
    StreamOver in({0x21, 0x3F});
    JPEG_ReadBitStream bits(in.stream);
    short block[64];
    ASSERT_EQ(decoder.dehuffman(bits, block), 0);
    EXPECT_EQ(decoder.predictor, -5);
    EXPECT_EQ(block[0], -15);
    for (int i = 1; i < 64; ++i)
        EXPECT_EQ(block[i], 0);
    ASSERT_EQ(decoder.dehuffman(bits, block), 0);
    EXPECT_EQ(decoder.predictor, -10);
}

TEST(Dehuffman, ACRunsAndTheirLimits) {
    // DC "0" = size 0. AC codes: "0" = 0x11 (run 1, size 1), "10" = 0xF0 (sixteen zeros),
    // "110" = 0x00 (end of block), "111" = 0x01 (size 1).
    const Bytes dc = table({1}, {0}), ac = table({1, 1, 2}, {0x11, 0xF0, 0x00, 0x01});
    JPEG_Decoder decoder;
    ASSERT_EQ(decoder.setHuffmanTable(dc.data(), ac.data()), 0);
    short quant[64];
    for (int i = 0; i < 64; ++i)
        quant[i] = static_cast<short>(i + 1);
    decoder.setQuantizeTable(quant);
    short block[64];
    {
        // DC 0 | 0x11 with bit 1 (+1 at zigzag 2) | ZRL (to 19) | 0x01 with bit 0 (-1 at zigzag 19) | EOB
        // 0 01 10 1110 110 -> 0011 0111 0110 1111
        StreamOver in({0x37, 0x6F});
        JPEG_ReadBitStream bits(in.stream);
        ASSERT_EQ(decoder.dehuffman(bits, block), 0);
        EXPECT_EQ(block[zig[2]], 3);
        EXPECT_EQ(block[zig[19]], -20);
        int nonZero = 0;
        for (short c : block)
            nonZero += c != 0;
        EXPECT_EQ(nonZero, 2);
    }
    {
        // Four sixteen-zero runs pass index 63: corrupt.
        StreamOver in({0x55, 0x5F, 0xFF});
        JPEG_ReadBitStream bits(in.stream);
        EXPECT_EQ(decoder.dehuffman(bits, block), 1302);
    }
    {
        // The data ends inside the block.
        StreamOver in({0x37});
        JPEG_ReadBitStream bits(in.stream);
        EXPECT_EQ(decoder.dehuffman(bits, block), 1302);
    }
    {
        // A code that is in no table.
        const Bytes sparse = table({0, 1}, {0});
        JPEG_Decoder d;
        ASSERT_EQ(d.setHuffmanTable(dc.data(), sparse.data()), 0);
        d.setQuantizeTable(quant);
        StreamOver in({0x7F, 0xFF}); // DC "0", then "11": no code
        JPEG_ReadBitStream bits(in.stream);
        EXPECT_EQ(d.dehuffman(bits, block), 1302);
    }
}

TEST(InverseDCT, DCOnlyBlock) {
    short block[64] = {8};
    JPEGinverseDCT(block);
    for (short v : block)
        EXPECT_EQ(v, 129);
}

TEST(InverseDCT, CloseToTheExactTransform) {
    std::mt19937 gen(9);
    for (int round = 0; round < 200; ++round) {
        short block[64] = {};
        double exact[64];
        const int count = 1 + int(gen() % 20);
        for (int i = 0; i < count; ++i)
            block[gen() % 64] = static_cast<short>(int(gen() % 601) - 300);
        referenceIDCT(block, exact);
        JPEGinverseDCT(block);
        for (int i = 0; i < 64; ++i)
            ASSERT_LE(std::abs(block[i] - exact[i]), 1.0) << round << " " << i;
    }
}

TEST(InverseDCT, HostileCoefficientsStayDefined) {
    // Extreme 16-bit inputs would overflow 32-bit sums; the sanitizers watch this run.
    const short extremes[] = {32767, -32768, 32767, -32768, -32768, 32767, 1, -1};
    for (int pattern = 0; pattern < 64; ++pattern) {
        short block[64];
        for (int i = 0; i < 64; ++i)
            block[i] = extremes[(i * 7 + pattern + (i >> 3) * pattern) % 8];
        JPEGinverseDCT(block);
    }
    short all[64];
    for (short& v : all)
        v = -32768;
    JPEGinverseDCT(all);
}

namespace {

// A one-component stream of 5 blocks (40 x 8 samples) with a restart interval of 2: DC "0" = size 1
// and one bit "1" (+1), AC "0" = end of block; 3 bits per block.
struct RestartStream {
    Bytes dc = table({1}, {1});
    Bytes ac = table({1}, {0});
    short quant[64];
    RestartStream() {
        for (short& q : quant)
            q = 1;
        quant[0] = 8;
    }
    short decode(const Bytes& data, Image_YCC& ycc) {
        StreamOver in(data);
        JPEG_YCCInterleavedDecompressor d(in.stream, 2);
        EXPECT_EQ(d.initialize(1), 0);
        EXPECT_EQ(d.decoder(0)->setHuffmanTable(dc.data(), ac.data()), 0);
        d.decoder(0)->setQuantizeTable(quant);
        EXPECT_EQ(ycc.create(40, 8), 0);
        return d.decompress(&ycc, nullptr);
    }
};

} // namespace

TEST(Restart, MarkersBetweenIntervalsResetThePredictors) {
    RestartStream s;
    // Blocks: 010 010 | 11 pad, FFD0, 010 010 11, FFD1, 010 11111, then the end of image.
    Image_YCC ycc(2, 2);
    ASSERT_EQ(s.decode({0x4B, 0xFF, 0xD0, 0x4B, 0xFF, 0xD1, 0x5F, 0xFF, 0xD9}, ycc), 0);
    const int expected[5] = {129, 130, 129, 130, 129};
    for (int b = 0; b < 5; ++b)
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(ycc.lumaPlane[y * 40 + 8 * b], expected[b]) << b;
    EXPECT_EQ(ycc.cbPlane[0], 128);
    EXPECT_EQ(ycc.crPlane[79], 128);
}

TEST(Restart, WrongOrMissingMarkers) {
    RestartStream s;
    Image_YCC ycc(2, 2);
    EXPECT_EQ(s.decode({0x4B, 0xFF, 0xD0, 0x4B, 0xFF, 0xD2, 0x5F, 0xFF, 0xD9}, ycc), 1304);
    EXPECT_EQ(s.decode({0x4B, 0xFF, 0xD9, 0x4B, 0xFF, 0xD1, 0x5F}, ycc), 1304);
    // No marker at all before the data ends: the search runs out.
    EXPECT_EQ(s.decode({0x4B, 0x4B, 0x4B, 0x4B}, ycc), 1302);
    // Fill bytes before a marker are skipped, any number of them.
    EXPECT_EQ(s.decode({0x4B, 0xFF, 0xFF, 0xD0, 0x4B, 0xFF, 0xFF, 0xFF, 0xFF, 0xD1, 0x5F, 0xFF, 0xD9}, ycc),
              0);
    EXPECT_EQ(s.decode({0x4B, 0xFF, 0xFF, 0xD2, 0x4B, 0xFF, 0xD1, 0x5F, 0xFF, 0xD9}, ycc), 1304);
    EXPECT_EQ(s.decode({0x4B, 0xFF, 0xFF, 0xFF}, ycc), 1302) << "fill bytes up to the end";
    // Bytes before the marker are skipped.
    EXPECT_EQ(s.decode({0x4B, 0x12, 0x34, 0xFF, 0xD0, 0x4B, 0xFF, 0xD1, 0x5F, 0xFF, 0xD9}, ycc), 0);
}

TEST(Decompressor, Assignments) {
    StreamOver in({0});
    JPEG_YCCInterleavedDecompressor d(in.stream, 0);
    EXPECT_EQ(d.decoder(0), nullptr) << "no decoders yet";
    EXPECT_EQ(d.decompress(nullptr, nullptr), 1000);
    EXPECT_EQ(d.initialize(0), 1000);
    ASSERT_EQ(d.initialize(3), 0);
    const unsigned char ok[3] = {2, 0, 1}, repeated[3] = {0, 0, 1}, outside[3] = {0, 1, 3};
    EXPECT_EQ(d.setAssign(ok), 0);
    EXPECT_EQ(d.setAssign(repeated), 1000);
    EXPECT_EQ(d.setAssign(outside), 1000);
    EXPECT_EQ(d.decoder(4), d.decoder(1));
    EXPECT_EQ(d.decoder(-1), nullptr);
    d.setTotal(7);
    EXPECT_EQ(d.totalRows(), 7u);
    EXPECT_EQ(d.rowsDecoded(), 0u);
}

} // namespace jpeg_decoder_test
