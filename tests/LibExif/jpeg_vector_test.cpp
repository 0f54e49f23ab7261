// The vector kernels of the JPEG codec give the scalar code's bits on every instruction set this machine
// has (each forced alone) and on the scalar fallback: kernel by kernel on extreme inputs, and whole
// decodes over a table of generated images.
#include "JPEGDEC.h"
#include "JPEGRD.h"
#include "JPEGSIMD.h"
#include "JPEGWR.h"
#include "MEMOSTRM.h"
#include "JpegOracle.h"
#include "MAKETBL.h"
#include "RGB2YCC.h"
#include "TestSupport.h"
#include "writer_fixtures.h"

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
    // Highway lists the targets that are both compiled in and supported by this processor, so the
    // set differs from machine to machine. The emptiness check runs before any global state is
    // changed, so returning there leaves nothing to undo.
    const std::vector<int64_t> targets = hwy::SupportedAndGeneratedTargets();
    ASSERT_FALSE(targets.empty());
    for (int64_t target : targets) {
        SCOPED_TRACE(hwy::TargetName(target));
        // The target mask and the enable switch are process-wide, so checks must run one after
        // another. The mask is narrowed first and the vectors are then asked for under it.
        hwy::SetSupportedTargetsForTest(target);
        JPEGSIMD::setEnabled(true);
        // Asking for the vectors does not guarantee them: with the scalar or the emulated target
        // forced, enabled() must still answer false. The kernel tests rely on that answer to
        // return early.
        EXPECT_EQ(JPEGSIMD::enabled(), target != HWY_SCALAR && target != HWY_EMU128);
        // A fatal assertion inside check leaves just that call. The loop goes on to the next
        // target and the restoring lines below still run.
        check();
    }
    // Zero lifts the restriction to one target. Without it the tests that run later in this
    // process would stay on the last target of the loop.
    hwy::SetSupportedTargetsForTest(0);
    JPEGSIMD::setEnabled(true);
}

// Scope guard that turns the vectors off for its lifetime. The destructor turns them on outright
// instead of restoring an earlier state, so guards must not be nested and must end before
// onEveryTarget begins.
class ScalarReference {
public:
    ScalarReference() { JPEGSIMD::setEnabled(false); }
    ~ScalarReference() { JPEGSIMD::setEnabled(true); }
};

// What produce gives from the scalar code, given again on every target.
template <class Produce> void expectScalarResultOnEveryTarget(Produce produce) {
    // produce runs once for the reference and once more per target, so it has to build its result
    // from the same inputs on each call and carry no state over.
    Bytes expected;
    {
        // The inner scope ends the guard as soon as the reference is stored, leaving the switch to
        // onEveryTarget from then on.
        ScalarReference scalar;
        expected = produce();
    }
    // Comparing inside EXPECT_TRUE reports a mismatch without printing two whole byte vectors,
    // which can be many thousands of values long.
    onEveryTarget([&] { EXPECT_TRUE(produce() == expected); });
}

// Saturates to the range of a sample: -5 gives 0, 300 gives 255, and 0 to 255 pass unchanged.
unsigned char clamp(int v) {
    return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Blocks of coefficients that reach the limits of 16 bits as well as ordinary ones.
std::vector<std::vector<short>> coefficientBlocks() {
    std::vector<std::vector<short>> blocks;
    // Each of these values gives two blocks: one constant, and one checkerboard of v and -v - 1.
    // The second value is the bitwise complement, so -32768 is paired with 32767 and 1 with -2; it
    // is computed as an int and fits a short for all four.
    for (short v : {short(-32768), short(32767), short(1), short(-1)}) {
        blocks.emplace_back(64, v);
        std::vector<short> alternating(64);
        for (int i = 0; i < 64; ++i)
            alternating[i] = ((i / 8 + i % 8) & 1) ? v : static_cast<short>(-v - 1);
        blocks.push_back(alternating);
    }
    // The standard fixes the output of mt19937 for a given seed, so the same blocks are tested on
    // each machine and a failure can be repeated.
    std::mt19937 random(59);
    for (int n = 0; n < 2000; ++n) {
        std::vector<short> block(64, 0);
        // Blocks rotate through three spreads: -32768 to 32767, -1024 to 1023 and -32 to 31.
        const int range = n % 3 == 0 ? 65536 : n % 3 == 1 ? 2048 : 64;
        // This counts writes, not distinct positions. A position drawn twice is overwritten, so a
        // block may hold fewer non-zero values than filled, and the rest stay zero.
        const int filled = 1 + static_cast<int>(random() % 64);
        // The remainder becomes an int before half the range is subtracted, since an unsigned
        // subtraction would wrap for the lower half. The value is drawn before the position,
        // because C++17 evaluates the right side of an assignment first.
        for (int i = 0; i < filled; ++i)
            block[random() % 64] = static_cast<short>(static_cast<int>(random() % range) - range / 2);
        blocks.push_back(block);
    }
    return blocks;
}

// Result of one decode in comparable form: planes holds luma, Cb and Cr end to end, and rgb holds
// the pixel rows as they lie in memory.
struct Decoded {
    Bytes planes;
    Bytes rgb;
};

// Reads one stream both as planes and as RGB through a single reader. It returns a value, so it
// uses EXPECT, as the fatal ASSERT forms need a void function; a failed read leaves its part of
// the result empty.
Decoded decode(const Bytes& jpeg) {
    Decoded out;
    // Declared before the reader so that it is destroyed after it: the reader works on this
    // stream.
    StreamOver in(jpeg);
    JPEG_JIFReader reader(in.stream);
    EXPECT_EQ(reader.analyze(), 0);
    // The reader hands back a raw pointer that the unique_ptr below takes over and deletes.
    // Starting from null keeps that deletion harmless if the call sets nothing.
    Image_YCC* rawYCC = nullptr;
    EXPECT_EQ(reader.readYCC(rawYCC), 0);
    std::unique_ptr<Image_YCC> ycc(rawYCC);
    if (ycc) {
        // Widening to size_t before multiplying keeps the product out of int arithmetic. Chroma
        // has its own dimensions, which are smaller than the luma ones when the picture is
        // subsampled.
        const size_t luma = size_t(ycc->width) * ycc->height;
        const size_t chroma = size_t(ycc->chromaWidth) * ycc->chromaHeight();
        out.planes.insert(out.planes.end(), ycc->lumaPlane, ycc->lumaPlane + luma);
        out.planes.insert(out.planes.end(), ycc->cbPlane, ycc->cbPlane + chroma);
        out.planes.insert(out.planes.end(), ycc->crPlane, ycc->crPlane + chroma);
    }
    Image_RGB* rawRGB = nullptr;
    EXPECT_EQ(reader.readRGB(rawRGB), 0);
    std::unique_ptr<Image_RGB> rgb(rawRGB);
    // Whole rows of rowBytes are taken, so bytes a row may have beyond its last pixel are compared
    // as well.
    if (rgb)
        out.rgb.assign(rgb->pixels, rgb->pixels + size_t(rgb->rowBytes) * rgb->height);
    return out;
}

// Crosses five samplings, five sizes and four qualities into 100 encodings, while restart interval
// and Huffman optimisation vary with a running counter instead of multiplying the table further.
std::vector<oracle::Encoding> decoderTable() {
    struct Sampling {
        int components, h, v;
    };
    const Sampling samplings[] = {{3, 1, 1}, {3, 2, 1}, {3, 2, 2}, {3, 1, 2}, {1, 1, 1}};
    // Only 64x48 fills whole blocks in both directions at each of the samplings; the others end
    // inside a block, which exercises cropping at the right and bottom edges.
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
                // The interval steps through 0, 1 and 2. Because n also advances once per quality
                // and there are four of them, odd n falls on 75 and 100: those two are the
                // optimised ones, 50 and 92 are not.
                e.restartInterval = n % 3;
                e.optimize = n % 2 == 1;
                ++n;
                all.push_back(e);
            }
    return all;
}

// Samples with gradients, edges, saturated patches and noise.
std::unique_ptr<Image_YCC> encoderImage(int width, int height, short h, short v, unsigned seed) {
    // The image is built from the seed alone, so the stored stream hashes depend on each formula,
    // constant and random draw in this function.
    auto ycc = std::make_unique<Image_YCC>(h, v);
    EXPECT_EQ(ycc->create(width, height), 0);
    std::mt19937 random(seed);
    // Fills one plane stored without gaps between rows; kind 0, 1 or 2 gives each plane a
    // different slope and different patches. The generator is captured by reference, so one random
    // sequence runs on through all three planes.
    auto fill = [&](unsigned char* plane, int w, int ht, int kind) {
        for (int y = 0; y < ht; ++y)
            for (int x = 0; x < w; ++x) {
                // A diagonal ramp that jumps from 255 back to 0: luma rises by 3 per column and 5
                // per row, Cb by 4 and 4, Cr by 5 and 3.
                int value = (x * (3 + kind) + y * (5 - kind)) % 256;
                // The plane is divided into patches of 6 by 5 samples, and one in five along a row
                // of patches becomes a one-pixel checkerboard of 0 and 255. Their edges do not
                // line up with the 8x8 blocks.
                if ((x / 6 + y / 5) % 5 == kind)
                    value = (x + y) % 2 ? 255 : 0;
                // Noise of -20 to 20 takes the value as far as -20 or 275, so it has to be clamped
                // before it is stored as a byte.
                value += static_cast<int>(random() % 41) - 20;
                plane[size_t(y) * w + x] = clamp(value);
            }
    };
    // The order of these three calls matters: swapping them would hand different random draws to
    // each plane and change the expected hashes.
    fill(ycc->lumaPlane, width, height, 0);
    fill(ycc->cbPlane, ycc->chromaWidth, ycc->chromaHeight(), 1);
    fill(ycc->crPlane, ycc->chromaWidth, ycc->chromaHeight(), 2);
    return ycc;
}

// A default table scaled to a quality, as JPEG encoders commonly scale it; 0 and 1 give all 255 and all
// 1.
std::vector<short> scaledTable(const short* base, int quality) {
    std::vector<short> table(64);
    // Gives a percentage: 100 at quality 50, 50 at 75, 16 at 92 and 0 at 100. The max keeps
    // quality 0 from dividing by zero, although that quality and quality 1 ignore the scale below.
    const int scale = quality < 50 ? 5000 / std::max(quality, 1) : 200 - 2 * quality;
    for (int k = 0; k < 64; ++k) {
        // Adding 50 rounds to the nearest: a base entry of 16 at quality 92 gives (256 + 50) / 100
        // = 3. At quality 100 the result is 0 and the clamp lifts it to 1, as a divisor may not be
        // zero.
        const int q = quality == 0 ? 255 : quality == 1 ? 1 : (base[k] * scale + 50) / 100;
        table[k] = static_cast<short>(std::clamp(q, 1, 255));
    }
    return table;
}

// Selects what the compressor is given: the image, or the image together with coefficients
// transformed beforehand. Both ways must end in the same stream.
enum class Feed { Samples, Coefficients };

// Writes a complete stream in the order the format needs: tables and restart interval, then frame
// and scan headers, then the entropy-coded data, then the end. The quantization tables are locals
// that live until the return.
Bytes encodeStream(const Image_YCC& image, int quality, unsigned short restart, Feed feed) {
    const auto luma = scaledTable(JPEG_JIFWriter::defaultQuantizeTableForLuma, quality);
    const auto chroma = scaledTable(JPEG_JIFWriter::defaultQuantizeTableForChroma, quality);
    MemoStream out;
    out.initialize(1 << 20);
    JPEG_JIFWriter writer(out);
    EXPECT_EQ(writer.open(), 0);
    fixtures::registerDefaults(writer);
    writer.addQuantizeTable(0, luma.data());
    writer.addQuantizeTable(1, chroma.data());
    // The same interval goes to the writer here and to the compressor below. If they differed, the
    // interval announced in the headers would not match the restart markers in the scan.
    writer.setRestartInterval(restart);
    EXPECT_EQ(writer.writeQuantizeTable(), 0);
    EXPECT_EQ(writer.writeHuffmanTable(), 0);
    EXPECT_EQ(writer.writeInterval(), 0);
    EXPECT_EQ(writer.writeFrame(&image), 0);
    EXPECT_EQ(writer.writeScan(), 0);
    JPEG_YCCInterleavedCompressor compressor(out);
    compressor.setRestartInterval(restart);
    // Comes after the tables have been registered with the writer and before the first compress
    // call, so the compressor is set up from the same writer that wrote the headers.
    EXPECT_EQ(writer.initializeCompressor(compressor), 0);
    if (feed == Feed::Samples) {
        EXPECT_EQ(compressor.compress(&image), 0);
    } else {
        // forwardDCT returns an array the caller owns, hence the array form of unique_ptr. It runs
        // under whatever vector setting is in force, so this path tests the transform separately
        // from compression.
        std::unique_ptr<short[]> coefficients(JPEG_Encoder::forwardDCT(&image));
        EXPECT_EQ(compressor.compress(&image, coefficients.get()), 0);
    }
    // The compressor and the writer share one output stream, so the compressor's pending bits have
    // to go out before close finishes the file.
    EXPECT_EQ(compressor.flush(), 0);
    EXPECT_EQ(writer.close(), 0);
    // The bytes are copied out because the memory stream ends with this function.
    return Bytes(out.buffer(), out.buffer() + out.size());
}

// 64-bit FNV-1a: xor in a byte, then multiply, with unsigned wrap-around being part of the
// definition. Byte order affects the result, and an empty input returns the starting constant.
uint64_t fnv1a(const Bytes& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

// One encoder run and its expected result. The table below fills the members by position, so their
// order must not change without it.
struct EncoderCase {
    int width, height;
    short h, v;
    int quality;
    unsigned short restart;
    Feed feed;
    // The stream's hash as the encoder wrote it with a byte-wise bit writer and scalar arithmetic.
    uint64_t hash;
};

// Rows come in pairs that differ only in the feed and share one hash. The sizes cover a single 8x8
// block, which fills just a quarter of a 2x2 sampled unit, 22x38 with partial blocks at both
// edges, and larger pictures. A change to the picture generator, the table scaling or the default
// Huffman tables invalidates the hashes.
const EncoderCase encoderCases[] = {
    {8, 8, 1, 1, 0, 2, Feed::Samples, 0x85433977b4d32158ull},
    {8, 8, 1, 1, 0, 2, Feed::Coefficients, 0x85433977b4d32158ull},
    {8, 8, 1, 1, 1, 0, Feed::Samples, 0x9e0ca8b2e4576f43ull},
    {8, 8, 1, 1, 1, 0, Feed::Coefficients, 0x9e0ca8b2e4576f43ull},
    {8, 8, 1, 1, 50, 1, Feed::Samples, 0xcb9698ac31e4b2b5ull},
    {8, 8, 1, 1, 50, 1, Feed::Coefficients, 0xcb9698ac31e4b2b5ull},
    {8, 8, 1, 1, 75, 2, Feed::Samples, 0x1c39299fd91c2fb5ull},
    {8, 8, 1, 1, 75, 2, Feed::Coefficients, 0x1c39299fd91c2fb5ull},
    {8, 8, 1, 1, 92, 1, Feed::Samples, 0xca4480311a57b323ull},
    {8, 8, 1, 1, 92, 1, Feed::Coefficients, 0xca4480311a57b323ull},
    {8, 8, 1, 1, 100, 0, Feed::Samples, 0x92e655f3a6a9422dull},
    {8, 8, 1, 1, 100, 0, Feed::Coefficients, 0x92e655f3a6a9422dull},
    {8, 8, 2, 1, 0, 2, Feed::Samples, 0x4f29158749a6cbebull},
    {8, 8, 2, 1, 0, 2, Feed::Coefficients, 0x4f29158749a6cbebull},
    {8, 8, 2, 1, 1, 0, Feed::Samples, 0x55376dd77258905bull},
    {8, 8, 2, 1, 1, 0, Feed::Coefficients, 0x55376dd77258905bull},
    {8, 8, 2, 1, 50, 1, Feed::Samples, 0xc4096e0263184338ull},
    {8, 8, 2, 1, 50, 1, Feed::Coefficients, 0xc4096e0263184338ull},
    {8, 8, 2, 1, 75, 2, Feed::Samples, 0x1bacde123a1e4cbaull},
    {8, 8, 2, 1, 75, 2, Feed::Coefficients, 0x1bacde123a1e4cbaull},
    {8, 8, 2, 1, 92, 1, Feed::Samples, 0x55f6df3eb6801df6ull},
    {8, 8, 2, 1, 92, 1, Feed::Coefficients, 0x55f6df3eb6801df6ull},
    {8, 8, 2, 1, 100, 0, Feed::Samples, 0xb10b598c6f013e08ull},
    {8, 8, 2, 1, 100, 0, Feed::Coefficients, 0xb10b598c6f013e08ull},
    {8, 8, 2, 2, 0, 2, Feed::Samples, 0x1a9593ddefd6a351ull},
    {8, 8, 2, 2, 0, 2, Feed::Coefficients, 0x1a9593ddefd6a351ull},
    {8, 8, 2, 2, 1, 0, Feed::Samples, 0x7767f37775daf4fcull},
    {8, 8, 2, 2, 1, 0, Feed::Coefficients, 0x7767f37775daf4fcull},
    {8, 8, 2, 2, 50, 1, Feed::Samples, 0xd011d838ccc257dcull},
    {8, 8, 2, 2, 50, 1, Feed::Coefficients, 0xd011d838ccc257dcull},
    {8, 8, 2, 2, 75, 2, Feed::Samples, 0xc4450ea9bf4b9068ull},
    {8, 8, 2, 2, 75, 2, Feed::Coefficients, 0xc4450ea9bf4b9068ull},
    {8, 8, 2, 2, 92, 1, Feed::Samples, 0x5ae2230d941c7029ull},
    {8, 8, 2, 2, 92, 1, Feed::Coefficients, 0x5ae2230d941c7029ull},
    {8, 8, 2, 2, 100, 0, Feed::Samples, 0x8efcd97e82ebbe00ull},
    {8, 8, 2, 2, 100, 0, Feed::Coefficients, 0x8efcd97e82ebbe00ull},
    {22, 38, 1, 1, 0, 1, Feed::Samples, 0xbdb95c8194b88e8aull},
    {22, 38, 1, 1, 0, 1, Feed::Coefficients, 0xbdb95c8194b88e8aull},
    {22, 38, 1, 1, 1, 2, Feed::Samples, 0x7a6cae20faa12a2eull},
    {22, 38, 1, 1, 1, 2, Feed::Coefficients, 0x7a6cae20faa12a2eull},
    {22, 38, 1, 1, 50, 0, Feed::Samples, 0x7cbd2b0d97ed8aa3ull},
    {22, 38, 1, 1, 50, 0, Feed::Coefficients, 0x7cbd2b0d97ed8aa3ull},
    {22, 38, 1, 1, 75, 1, Feed::Samples, 0x7dd9eac35c70e62eull},
    {22, 38, 1, 1, 75, 1, Feed::Coefficients, 0x7dd9eac35c70e62eull},
    {22, 38, 1, 1, 92, 0, Feed::Samples, 0xbf6353c6c7c5fb2bull},
    {22, 38, 1, 1, 92, 0, Feed::Coefficients, 0xbf6353c6c7c5fb2bull},
    {22, 38, 1, 1, 100, 2, Feed::Samples, 0xc84b16b495823757ull},
    {22, 38, 1, 1, 100, 2, Feed::Coefficients, 0xc84b16b495823757ull},
    {22, 38, 2, 1, 0, 1, Feed::Samples, 0x509733d242386db6ull},
    {22, 38, 2, 1, 0, 1, Feed::Coefficients, 0x509733d242386db6ull},
    {22, 38, 2, 1, 1, 2, Feed::Samples, 0x0f1ccd2788ba5137ull},
    {22, 38, 2, 1, 1, 2, Feed::Coefficients, 0x0f1ccd2788ba5137ull},
    {22, 38, 2, 1, 50, 0, Feed::Samples, 0xcc08bce603683268ull},
    {22, 38, 2, 1, 50, 0, Feed::Coefficients, 0xcc08bce603683268ull},
    {22, 38, 2, 1, 75, 1, Feed::Samples, 0x803eb74e80468d39ull},
    {22, 38, 2, 1, 75, 1, Feed::Coefficients, 0x803eb74e80468d39ull},
    {22, 38, 2, 1, 92, 0, Feed::Samples, 0x4ba4c0abdd701459ull},
    {22, 38, 2, 1, 92, 0, Feed::Coefficients, 0x4ba4c0abdd701459ull},
    {22, 38, 2, 1, 100, 2, Feed::Samples, 0xba70b8f1ae568e80ull},
    {22, 38, 2, 1, 100, 2, Feed::Coefficients, 0xba70b8f1ae568e80ull},
    {22, 38, 2, 2, 0, 1, Feed::Samples, 0x729e8b39942a17a0ull},
    {22, 38, 2, 2, 0, 1, Feed::Coefficients, 0x729e8b39942a17a0ull},
    {22, 38, 2, 2, 1, 2, Feed::Samples, 0x957886d39e06bed1ull},
    {22, 38, 2, 2, 1, 2, Feed::Coefficients, 0x957886d39e06bed1ull},
    {22, 38, 2, 2, 50, 0, Feed::Samples, 0xa7b91b1ed4ab5138ull},
    {22, 38, 2, 2, 50, 0, Feed::Coefficients, 0xa7b91b1ed4ab5138ull},
    {22, 38, 2, 2, 75, 1, Feed::Samples, 0x23cffa2f35532689ull},
    {22, 38, 2, 2, 75, 1, Feed::Coefficients, 0x23cffa2f35532689ull},
    {22, 38, 2, 2, 92, 0, Feed::Samples, 0x9b71f59e1451490dull},
    {22, 38, 2, 2, 92, 0, Feed::Coefficients, 0x9b71f59e1451490dull},
    {22, 38, 2, 2, 100, 2, Feed::Samples, 0x9b6457fee861b55bull},
    {22, 38, 2, 2, 100, 2, Feed::Coefficients, 0x9b6457fee861b55bull},
    {64, 64, 1, 1, 0, 1, Feed::Samples, 0x600b3210c382079aull},
    {64, 64, 1, 1, 0, 1, Feed::Coefficients, 0x600b3210c382079aull},
    {64, 64, 1, 1, 1, 2, Feed::Samples, 0xd3feab0228520ec8ull},
    {64, 64, 1, 1, 1, 2, Feed::Coefficients, 0xd3feab0228520ec8ull},
    {64, 64, 1, 1, 50, 0, Feed::Samples, 0xcde4f9aa6c22cc3eull},
    {64, 64, 1, 1, 50, 0, Feed::Coefficients, 0xcde4f9aa6c22cc3eull},
    {64, 64, 1, 1, 75, 1, Feed::Samples, 0x66458afa1ca05968ull},
    {64, 64, 1, 1, 75, 1, Feed::Coefficients, 0x66458afa1ca05968ull},
    {64, 64, 1, 1, 92, 0, Feed::Samples, 0xf827571ea84cefbcull},
    {64, 64, 1, 1, 92, 0, Feed::Coefficients, 0xf827571ea84cefbcull},
    {64, 64, 1, 1, 100, 2, Feed::Samples, 0x2d31d8e4b5c18039ull},
    {64, 64, 1, 1, 100, 2, Feed::Coefficients, 0x2d31d8e4b5c18039ull},
    {64, 64, 2, 1, 0, 1, Feed::Samples, 0xdf28899ed8143be5ull},
    {64, 64, 2, 1, 0, 1, Feed::Coefficients, 0xdf28899ed8143be5ull},
    {64, 64, 2, 1, 1, 2, Feed::Samples, 0x9e73c67894d1060dull},
    {64, 64, 2, 1, 1, 2, Feed::Coefficients, 0x9e73c67894d1060dull},
    {64, 64, 2, 1, 50, 0, Feed::Samples, 0x7bc664b49508b26aull},
    {64, 64, 2, 1, 50, 0, Feed::Coefficients, 0x7bc664b49508b26aull},
    {64, 64, 2, 1, 75, 1, Feed::Samples, 0x75512810f98cd040ull},
    {64, 64, 2, 1, 75, 1, Feed::Coefficients, 0x75512810f98cd040ull},
    {64, 64, 2, 1, 92, 0, Feed::Samples, 0xc3c0d02d371fa37eull},
    {64, 64, 2, 1, 92, 0, Feed::Coefficients, 0xc3c0d02d371fa37eull},
    {64, 64, 2, 1, 100, 2, Feed::Samples, 0x0a81b8d471f1013dull},
    {64, 64, 2, 1, 100, 2, Feed::Coefficients, 0x0a81b8d471f1013dull},
    {64, 64, 2, 2, 0, 1, Feed::Samples, 0x3f0c48cb264191e6ull},
    {64, 64, 2, 2, 0, 1, Feed::Coefficients, 0x3f0c48cb264191e6ull},
    {64, 64, 2, 2, 1, 2, Feed::Samples, 0x2f730b728150ae4cull},
    {64, 64, 2, 2, 1, 2, Feed::Coefficients, 0x2f730b728150ae4cull},
    {64, 64, 2, 2, 50, 0, Feed::Samples, 0x98a05703187f56efull},
    {64, 64, 2, 2, 50, 0, Feed::Coefficients, 0x98a05703187f56efull},
    {64, 64, 2, 2, 75, 1, Feed::Samples, 0x18df18cb9e584154ull},
    {64, 64, 2, 2, 75, 1, Feed::Coefficients, 0x18df18cb9e584154ull},
    {64, 64, 2, 2, 92, 0, Feed::Samples, 0xac3539b4a0b87c36ull},
    {64, 64, 2, 2, 92, 0, Feed::Coefficients, 0xac3539b4a0b87c36ull},
    {64, 64, 2, 2, 100, 2, Feed::Samples, 0x58608b9a47960cc9ull},
    {64, 64, 2, 2, 100, 2, Feed::Coefficients, 0x58608b9a47960cc9ull},
    {256, 200, 1, 1, 1, 2, Feed::Samples, 0xb27349f16b45abfeull},
    {256, 200, 1, 1, 1, 2, Feed::Coefficients, 0xb27349f16b45abfeull},
    {256, 200, 1, 1, 92, 0, Feed::Samples, 0x44352ad73e36923cull},
    {256, 200, 1, 1, 92, 0, Feed::Coefficients, 0x44352ad73e36923cull},
    {256, 200, 2, 1, 1, 2, Feed::Samples, 0x5352963c91f85b45ull},
    {256, 200, 2, 1, 1, 2, Feed::Coefficients, 0x5352963c91f85b45ull},
    {256, 200, 2, 1, 92, 0, Feed::Samples, 0xf57609cfb41d21ccull},
    {256, 200, 2, 1, 92, 0, Feed::Coefficients, 0xf57609cfb41d21ccull},
    {256, 200, 2, 2, 1, 2, Feed::Samples, 0xf2c8dbe5825a3bbbull},
    {256, 200, 2, 2, 1, 2, Feed::Coefficients, 0xf2c8dbe5825a3bbbull},
    {256, 200, 2, 2, 92, 0, Feed::Samples, 0x002967fa58766f14ull},
    {256, 200, 2, 2, 92, 0, Feed::Coefficients, 0x002967fa58766f14ull},
};

} // namespace

TEST(VectorInverseDCT, EqualsTheScalarTransformClamped) {
    const auto blocks = coefficientBlocks();
    onEveryTarget([&] {
        // With the vectors off there is no kernel to compare. The same early return opens the
        // other kernel tests.
        if (!JPEGSIMD::enabled())
            return;
        for (const auto& block : blocks) {
            // JPEGinverseDCT replaces its input with the output, so it gets a copy and the block
            // stays intact for the kernel and for the next target.
            short scalar[64];
            std::memcpy(scalar, block.data(), sizeof scalar);
            JPEGinverseDCT(scalar);
            // Rows stored apart, as in a plane.
            unsigned char samples[8 * 11];
            // The last argument is the distance between output rows: with 11, the sample at row 2,
            // column 3 lands at index 25. A kernel that assumed packed rows would fail here.
            JPEGSIMD::inverseDCT(block.data(), samples, 11);
            // The scalar transform leaves its results as shorts outside 0 to 255 where they
            // overshoot, while the kernel saturates, so the expected value is clamped before
            // comparing.
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(samples[11 * (i / 8) + i % 8], clamp(scalar[i])) << "sample " << i;
        }
    });
}

TEST(VectorDecoding, PixelsEqualTheScalarDecoder) {
    Exif_MakeTable().makeTables();
    for (const oracle::Encoding& e : decoderTable()) {
        SCOPED_TRACE(oracle::describe(e));
        const Bytes jpeg = oracle::encode(oracle::testPicture(e.width, e.height, e.components), e);
        Decoded expected;
        {
            // The reference is decoded once per stream and reused for all targets; the guard has
            // to be gone before they are forced.
            ScalarReference scalar;
            expected = decode(jpeg);
        }
        // Two empty results would compare equal, so the reference must contain samples before any
        // target is measured against it.
        ASSERT_FALSE(expected.planes.empty());
        onEveryTarget([&] {
            const Decoded got = decode(jpeg);
            // Planes and RGB are checked separately, which tells a fault in the inverse transform
            // from one in upsampling or colour conversion.
            EXPECT_TRUE(got.planes == expected.planes);
            EXPECT_TRUE(got.rgb == expected.rgb);
        });
    }
}

TEST(VectorForwardDCT, EqualsTheScalarTransform) {
    std::vector<std::vector<unsigned char>> blocks;
    // Each level gives a flat block and a checkerboard of v and 255 - v: full contrast in both
    // phases for 0 and 255, and the smallest step, 128 against 127, for the last.
    for (int v : {0, 255, 128}) {
        blocks.emplace_back(64, static_cast<unsigned char>(v));
        std::vector<unsigned char> checkers(64);
        for (int i = 0; i < 64; ++i)
            checkers[i] =
                ((i / 8 + i % 8) & 1) ? static_cast<unsigned char>(v) : static_cast<unsigned char>(255 - v);
        blocks.push_back(checkers);
    }
    // Rows at the corners of the sample range, each row one pattern or its complement: the column
    // sums reach the extremes of every output.
    for (int pattern = 0; pattern < 256; ++pattern)
        for (int rows = 0; rows < 256; ++rows) {
            // Bit x of pattern sets column x, and bit y of rows inverts row y. With pattern 0x0F
            // and rows 0x01, row 0 is 0 in its left half and 255 in its right, and the seven other
            // rows are the reverse. The two loops make 65536 such blocks.
            std::vector<unsigned char> block(64);
            for (int i = 0; i < 64; ++i)
                block[i] = ((pattern >> (i % 8)) & 1) != ((rows >> (i / 8)) & 1) ? 255 : 0;
            blocks.push_back(block);
        }
    // Random bytes add the ordinary inputs that the two-level blocks above leave out.
    std::mt19937 random(4140);
    for (int n = 0; n < 2000; ++n) {
        std::vector<unsigned char> block(64);
        for (auto& b : block)
            b = static_cast<unsigned char>(random());
        blocks.push_back(block);
    }
    onEveryTarget([&] {
        if (!JPEGSIMD::enabled())
            return;
        for (const auto& block : blocks) {
            short expected[64], got[64], inPlane[64];
            // Unlike the inverse, this transform writes to a separate array, so the source block
            // can be passed directly.
            JPEG_Encoder::JPEGforwardDCT(block.data(), expected);
            JPEGSIMD::forwardDCT(block.data(), 8, got);
            // A comparison of the raw memory demands identical bits in all 64 coefficients, with
            // no rounding tolerance.
            ASSERT_EQ(std::memcmp(expected, got, sizeof got), 0);
            // The same block read in place from a wider plane.
            std::vector<unsigned char> plane(8 * 27, 0xA5);
            // Row y goes to 27 * y + 11, leaving 11 filler bytes on its left and 8 on its right.
            // The odd offset and stride also put rows at unaligned addresses, and a kernel that
            // took in neighbouring bytes would give other coefficients.
            for (int y = 0; y < 8; ++y)
                std::memcpy(plane.data() + 27 * y + 11, block.data() + 8 * y, 8);
            JPEGSIMD::forwardDCT(plane.data() + 11, 27, inPlane);
            ASSERT_EQ(std::memcmp(expected, inPlane, sizeof inPlane), 0);
        }
    });
}

// The quotient (|v| + q / 2) / q with the sign of v for every 16-bit v and every divisor, and where the
// quotients are not zero.
TEST(VectorQuantize, EveryValueWithEveryDivisor) {
    onEveryTarget([&] {
        if (!JPEGSIMD::enabled())
            return;
        // An identity order, so that position i in values, quantized and coded and bit i of the
        // mask all refer to the same coefficient.
        unsigned char natural[64];
        for (int k = 0; k < 64; ++k)
            natural[k] = static_cast<unsigned char>(k);
        // Zero is left out because it cannot divide; 255 is the largest entry an 8-bit
        // quantization table holds.
        for (int q = 1; q <= 255; ++q) {
            SCOPED_TRACE(q);
            const std::vector<short> entries(64, static_cast<short>(q));
            JPEGSIMD::QuantizeTable table;
            table.set(entries.data(), natural);
            // Steps through all 65536 values in 1024 blocks. The counter is an int because it must
            // reach 32768 to end the loop, which a short cannot hold; the last block runs from
            // 32704 to 32767.
            for (int first = -32768; first < 32768; first += 64) {
                short values[64], quantized[64];
                uint32_t coded[64];
                for (int i = 0; i < 64; ++i)
                    values[i] = static_cast<short>(first + i);
                const uint64_t nonzero = JPEGSIMD::quantize(values, table, quantized, coded);
                for (int i = 0; i < 64; ++i) {
                    // Widened to int so that negating -32768 gives 32768 instead of overflowing a
                    // short.
                    const int v = values[i];
                    // Halves round away from zero: -7 by 2 gives (7 + 1) / 2 = 4, and the sign put
                    // back makes it -4. A magnitude below half the divisor gives 0, whose mask bit
                    // must then be clear.
                    const int m = ((v < 0 ? -v : v) + q / 2) / q;
                    // One combined test covers the quotient, its mask bit and its packed code.
                    // With 16,711,680 values per target, a separate assertion for each would cost
                    // far more, so FAIL is reached only on a mismatch and leaves this target at
                    // once.
                    if (quantized[i] != (v < 0 ? -m : m) || ((nonzero >> i) & 1) != uint64_t(m != 0) ||
                        coded[i] != JPEGSIMD::codedValue(v < 0 ? -m : m))
                        FAIL() << v << " / " << q << " gave " << quantized[i] << " coded " << coded[i];
                }
            }
        }
    });
}

TEST(VectorEncoding, StreamsKeepTheirBytes) {
    for (const EncoderCase& c : encoderCases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + std::to_string(c.h) +
                     "x" + std::to_string(c.v) + " q" + std::to_string(c.quality) + " dri" +
                     std::to_string(c.restart) + (c.feed == Feed::Samples ? " samples" : " coefficients"));
        // The seed comes from width and quality, so both feeds of a pair compress the same
        // picture. The image is built once and shared by the scalar run and all targets.
        auto image = encoderImage(c.width, c.height, c.h, c.v, unsigned(c.width * 7 + c.quality));
        {
            // The scalar path is held to the stored hash too. A change in shared code therefore
            // fails here as well, while a fault in one kernel shows up only under its target
            // below.
            ScalarReference scalar;
            EXPECT_EQ(fnv1a(encodeStream(*image, c.quality, c.restart, c.feed)), c.hash);
        }
        // There is no early return this time: a whole stream can be written without vectors, so
        // the scalar fallback is checked along with the rest.
        onEveryTarget([&] { EXPECT_EQ(fnv1a(encodeStream(*image, c.quality, c.restart, c.feed)), c.hash); });
    }
}

// Every colour through the row kernel against the scalar pixel with the default factors; for the other
// factor sets, up to the extremes the kernel takes (a complement of 1 gives the largest quotients), every
// 17th red level.
TEST(VectorColourConversion, EveryColourEqualsTheScalarPixel) {
    // Each set adds up to 65536. The extreme ones give red or blue 65535 and leave a complement of
    // 1, the smallest divisor.
    const int factorSets[][3] = {{19595, 38470, 7471}, {13933, 46871, 4732}, {65535, 1, 0}, {0, 1, 65535}};
    // One row holds all 65536 pairs of green and blue for a fixed red. Declarators are initialised
    // from left to right, so luma already has its size when expectedLuma asks for it.
    std::vector<unsigned char> rgb(size_t(3) << 16), luma(size_t(1) << 16), expectedLuma(luma.size());
    std::vector<short> cb(luma.size()), cr(luma.size()), expectedCb(luma.size()), expectedCr(luma.size());
    for (const auto& set : factorSets) {
        SCOPED_TRACE(std::to_string(set[0]) + " " + std::to_string(set[1]) + " " + std::to_string(set[2]));
        Image_CalcEncodeMath math;
        // The scalar fields and the kernel's factor set receive the same numbers; otherwise the
        // two sides would be converting with different weights.
        math.redFactor = set[0];
        math.greenFactor = set[1];
        math.blueFactor = set[2];
        math.factors.set(set[0], set[1], set[2]);
        // Stops if set() does not mark these factors as usable, since the comparison below is
        // meant for sets the kernel accepts.
        ASSERT_TRUE(math.factors.usable);
        // The loop variable is a reference, so its address identifies the first set. A step of 17
        // visits 16 red levels and still includes both 0 and 255.
        const int redStep = &set == &factorSets[0] ? 1 : 17;
        for (int r = 0; r < 256; r += redStep) {
            // The index itself is the colour: its high byte is green and its low byte blue, so
            // 0x1234 means green 18 and blue 52.
            for (int i = 0; i < (1 << 16); ++i) {
                rgb[3 * i] = static_cast<unsigned char>(r);
                rgb[3 * i + 1] = static_cast<unsigned char>(i >> 8);
                rgb[3 * i + 2] = static_cast<unsigned char>(i);
                int cbValue, crValue;
                // The luma is returned and the two colour differences come back through the last
                // arguments. They are kept as shorts because they are signed and are not yet
                // samples.
                expectedLuma[i] = math.pixel(r, i >> 8, i & 255, cbValue, crValue);
                expectedCb[i] = static_cast<short>(cbValue);
                expectedCr[i] = static_cast<short>(crValue);
            }
            onEveryTarget([&] {
                if (!JPEGSIMD::enabled())
                    return;
                const int n = 1 << 16;
                // The kernel reports how many pixels it converted. The row length is a power of
                // two, so the whole row must be done and no remainder may be left to scalar code.
                ASSERT_EQ(
                    JPEGSIMD::rgbToYccRow(rgb.data(), n, math.factors, luma.data(), cb.data(), cr.data()), n);
                ASSERT_TRUE(luma == expectedLuma) << "red " << r;
                ASSERT_TRUE(cb == expectedCb) << "red " << r;
                ASSERT_TRUE(cr == expectedCr) << "red " << r;
            });
        }
    }
}

// The arithmetic encoding converter (coefficients other than the tables' select it) over every sampling
// and chroma siting, odd widths included; coefficients summing beyond 1 keep to the scalar rows.
TEST(VectorColourConversion, PlanesEqualTheScalarConverter) {
    // Three fractions for red, green and blue. The first set adds up to exactly 1, the second to
    // 2.4.
    const Image_Rational bt709[3] = {{2126, 10000}, {7152, 10000}, {722, 10000}};
    const Image_Rational heavy[3] = {{900, 1000}, {800, 1000}, {700, 1000}};
    const Image_Rational* coefficientSets[] = {bt709, heavy};
    const std::pair<int, int> sampling[] = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
    const std::pair<int, int> sizes[] = {{1, 1}, {17, 9}, {33, 20}, {70, 35}};
    // The loops give 64 conversions. A positioning of 1 is centred chroma in Exif and 2 is
    // co-sited, which changes the source pixels that contribute to a chroma sample.
    for (const Image_Rational* coefficients : coefficientSets)
        for (auto [h, v] : sampling)
            for (short positioning : {short(1), short(2)})
                for (auto [width, height] : sizes) {
                    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " " +
                                 std::to_string(h) + "x" + std::to_string(v) + " siting " +
                                 std::to_string(positioning) + " red " +
                                 std::to_string(coefficients[0].numerator));
                    const Bytes pixels = oracle::testPicture(width, height, 3, unsigned(width + h + v));
                    Image_RGB rgb;
                    ASSERT_EQ(rgb.create(width, height, Image_RGB::RGB), 0);
                    // Copied row by row because the source is packed while the image advances by
                    // rowBytes, which may be larger than width * 3.
                    for (int y = 0; y < height; ++y)
                        std::memcpy(rgb.pixels + size_t(y) * rgb.rowBytes,
                                    pixels.data() + size_t(y) * width * 3, size_t(width) * 3);
                    // The bindings by copy: clang 14 cannot capture structured bindings.
                    auto convert = [&, h = h, v = v, width = width, height = height] {
                        // A new image for each call, so that one target's output cannot stand in
                        // for samples the next one fails to write.
                        Image_YCC ycc(static_cast<short>(h), static_cast<short>(v));
                        // Rounds up to whole chroma samples: a width of 17 with h = 2 gives 18.
                        // The RGB picture keeps its own size, so the extra column or row has to be
                        // filled by the converter and is compared too.
                        EXPECT_EQ(ycc.create((width + h - 1) / h * h, (height + v - 1) / v * v), 0);
                        // Siting and coefficients must be in place before copyFromRGB, which does
                        // the conversion.
                        ycc.positioning = positioning;
                        EXPECT_EQ(ycc.setCoefficients(coefficients), 0);
                        EXPECT_EQ(ycc.copyFromRGB(&rgb), 0);
                        const size_t luma = size_t(ycc.width) * ycc.height;
                        const size_t chroma = size_t(ycc.chromaWidth) * ycc.chromaHeight();
                        // Takes luma and both chroma planes as one run starting at lumaPlane,
                        // which requires the three to lie one after another without gaps.
                        Bytes planes(ycc.lumaPlane, ycc.lumaPlane + luma + 2 * chroma);
                        return planes;
                    };
                    expectScalarResultOnEveryTarget(convert);
                }
}

} // namespace jpeg_vector_test

namespace jpeg_vector_test {

// Every way of halving chroma rows against the scalar sample, on colour differences over the whole short
// range (sums that wrap included) and at the limits the converter gives, for every row length up to a few
// vectors.
TEST(VectorChromaHalving, EqualsTheScalarSample) {
    // rows is the number of source rows blended into one output row; cosited selects the
    // horizontal weights 1, 2, 1 in place of the mean of two neighbours.
    struct Mode {
        int rows;
        bool cosited;
    };
    // All six combinations of one to three rows with both horizontal filters.
    const Mode modes[] = {{1, false}, {2, false}, {1, true}, {3, true}, {2, true}, {3, false}};
    std::mt19937 random(4122);
    onEveryTarget([&] {
        if (!JPEGSIMD::enabled())
            return;
        for (const Mode& mode : modes)
            for (int n = 0; n <= 140; ++n)
                for (int range : {65536, 511, 2}) {
                    SCOPED_TRACE(std::to_string(mode.rows) + (mode.cosited ? " co-sited n " : " centred n ") +
                                 std::to_string(n) + " range " + std::to_string(range));
                    // The middle entry is the row being halved; the first and last serve as its
                    // neighbours above and below when the mode uses them.
                    std::vector<short> rows[3];
                    for (auto& row : rows) {
                        // One element more than n, so that even a length of 0 has real storage
                        // behind the pointer passed to the kernel.
                        row.resize(size_t(n) + 1);
                        // The three ranges give all shorts, then -255 to 255, then just the two
                        // values -255 and 255, which push the sums to the ends of what the
                        // converter can produce.
                        for (auto& v : row)
                            v = static_cast<short>(range == 2
                                                       ? (random() & 1 ? 255 : -255)
                                                       : static_cast<int>(random() % range) - range / 2);
                    }
                    // The kernel learns the number of rows from the null pointers: both null means
                    // one row, only above null means two, neither means three.
                    const short* above = mode.rows == 3 ? rows[0].data() : nullptr;
                    const short* below = mode.rows >= 2 ? rows[2].data() : nullptr;
                    // Vertical sum for one column, weighted 1, 2, 1 over three rows, 1, 1 over
                    // two, or the single value. It is left undivided so that rounding happens
                    // once, at the end.
                    const auto column = [&](int j) {
                        return mode.rows == 3   ? rows[0][j] + 2 * rows[1][j] + rows[2][j]
                               : mode.rows == 2 ? rows[1][j] + rows[2][j]
                                                : int(rows[1][j]);
                    };
                    // The shift divides by the total of the weights. Three rows co-sited weigh 4 *
                    // 4 = 16, so the shift is 4; one row centred weighs 2, so it is 1.
                    const int shift = (mode.rows == 3 ? 2 : mode.rows - 1) + (mode.cosited ? 2 : 1);
                    // The filler byte reveals where the kernel has written. Two spare entries
                    // leave room to inspect the one just past the furthest position it may reach.
                    std::vector<unsigned char> out(size_t(n / 2) + 2, 0xA5);
                    // A co-sited sample 0 would need the column before the start of the row, so
                    // the kernel must begin at 1 and leave the first sample to its caller.
                    const int first = mode.cosited ? 1 : 0;
                    // The result is the index of the first output not produced. A kernel may stop
                    // before n / 2 when the rest does not fill a vector, so the test accepts any
                    // end within the bounds below and checks up to it.
                    const int left =
                        JPEGSIMD::halveChromaRow(above, rows[1].data(), below, n, mode.cosited, out.data());
                    ASSERT_GE(left, first);
                    ASSERT_LE(left, std::max(first, n / 2));
                    for (int k = 0; k < left; ++k) {
                        if (k < first) {
                            ASSERT_EQ(out[k], 0xA5) << k;
                            continue;
                        }
                        // Sample 3 takes columns 6 and 7 when centred, or columns 5, 6 and 7 with
                        // weights 1, 2, 1 when co-sited.
                        const int sum = mode.cosited
                                            ? column(2 * k - 1) + 2 * column(2 * k) + column(2 * k + 1)
                                            : column(2 * k) + column(2 * k + 1);
                        ASSERT_EQ(out[k], Image_CalcEncodeMath::sample(sum, shift)) << k;
                    }
                    // Output at the returned index must still be filler: the caller continues from
                    // there, and a kernel may not store past what it reports.
                    ASSERT_EQ(out[left], 0xA5);
                }
    });
}

// Band by band, as the Exif writer converts, with one converter used for two pictures in turn: each
// band's rows and the row above the first of them come from the picture being converted.
TEST(VectorColourConversion, BandsEqualTheScalarConverter) {
    const Image_Rational bt709[3] = {{2126, 10000}, {7152, 10000}, {722, 10000}};
    const std::pair<int, int> sampling[] = {{2, 1}, {2, 2}, {1, 2}};
    // Both dimensions are odd, so the last column and the last band are incomplete for the
    // subsampled directions.
    const int width = 75, height = 37;
    // Two pictures of equal size but different content, so rows left over from the first would
    // change the result of the second.
    Image_RGB pictures[2];
    for (int p = 0; p < 2; ++p) {
        const Bytes pixels = oracle::testPicture(width, height, 3, unsigned(7 + p));
        ASSERT_EQ(pictures[p].create(width, height, Image_RGB::RGB), 0);
        for (int y = 0; y < height; ++y)
            std::memcpy(pictures[p].pixels + size_t(y) * pictures[p].rowBytes,
                        pixels.data() + size_t(y) * width * 3, size_t(width) * 3);
    }
    for (auto [h, v] : sampling)
        for (short positioning : {short(1), short(2)}) {
            SCOPED_TRACE(std::to_string(h) + "x" + std::to_string(v) + " siting " +
                         std::to_string(positioning));
            // The bindings by copy: clang 14 cannot capture structured bindings.
            auto convert = [&, h = h, v = v] {
                // One band buffer serves all bands of both pictures, as deep as one row of coded
                // units: 8 luma rows for v = 1 and 16 for v = 2.
                Image_YCC band(static_cast<short>(h), static_cast<short>(v));
                EXPECT_EQ(band.create(width + 1, 8 * v), 0);
                band.positioning = positioning;
                EXPECT_EQ(band.setCoefficients(bt709), 0);
                // The factory returns an object the caller owns. It is created once per call of
                // convert and shared by both pictures, so state kept between bands is part of what
                // is tested.
                std::unique_ptr<Image_ColorConverter> converter(Image_ColorConverter::rgb2ycc(bt709));
                Bytes all;
                for (const Image_RGB& picture : pictures) {
                    // Starts the converter again at the top of the given picture; whatever it kept
                    // from the previous one must no longer count.
                    EXPECT_EQ(converter->initialize(&picture, 0, 0, width, height), 0);
                    // The counter only sets how many bands are asked for: 5 for v = 1 and 3 for v
                    // = 2 at 37 rows. copy is not told the row, so the converter keeps its own
                    // place and the calls must follow in order.
                    for (int row = 0; row < height; row += 8 * v) {
                        EXPECT_EQ(converter->copy(&band, 0, 0), 0);
                        // Only the columns the converter writes: the picture rounded up to the
                        // chroma sampling; the band's column beyond that is nobody's.
                        const int lumaWidth = (width + h - 1) / h * h;
                        // Each plane has its own stride and used width. With h = 2 the luma uses
                        // 76 columns and the chroma 38; with h = 1 both use 75 of the band's 76.
                        // Rows are taken to the full depth of the band, so those below the
                        // picture's end are compared too.
                        const unsigned char* planes[] = {band.lumaPlane, band.cbPlane, band.crPlane};
                        for (int plane = 0; plane < 3; ++plane) {
                            const int rows = plane == 0 ? band.height : band.chromaHeight();
                            const int stride = plane == 0 ? band.width : band.chromaWidth;
                            const int used = plane == 0 ? lumaWidth : lumaWidth / h;
                            for (int r = 0; r < rows; ++r)
                                all.insert(all.end(), planes[plane] + size_t(r) * stride,
                                           planes[plane] + size_t(r) * stride + used);
                        }
                    }
                }
                return all;
            };
            expectScalarResultOnEveryTarget(convert);
        }
}

} // namespace jpeg_vector_test

namespace jpeg_vector_test {

// The size category and the bits that follow a value's code, at the ends of each size.
TEST(CodedValue, SizeAndFollowingBits) {
    // size is the number of magnitude bits and bits is what follows the Huffman code in the
    // stream.
    struct Case {
        int value;
        unsigned size, bits;
    };
    // A positive value is written as it is. A negative one is written as the low size bits of
    // value - 1: -3 has size 2 and gives 0, and -256 has size 9 and gives 255. The last entries
    // lie outside the range of a short and need size 16.
    const Case cases[] = {{0, 0, 0},           {1, 1, 1},          {-1, 1, 0},         {2, 2, 2},
                          {-3, 2, 0},          {3, 2, 3},          {-2, 2, 1},         {255, 8, 255},
                          {-256, 9, 255},      {256, 9, 256},      {32767, 15, 32767}, {-32767, 15, 0},
                          {-32768, 16, 32767}, {32768, 16, 32768}, {-65535, 16, 0},    {65535, 16, 65535}};
    // Size and bits share one word, with the size in the low five bits, enough for 16. For -256
    // that is 255 * 32 + 9 = 8169.
    for (const Case& c : cases)
        EXPECT_EQ(JPEGSIMD::codedValue(c.value), (c.bits << 5) | c.size) << c.value;
}

} // namespace jpeg_vector_test
