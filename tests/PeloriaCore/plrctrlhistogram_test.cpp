// The histogram analyser: layouts, statistics, single-pixel reads and the warning paint.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "PLRCtrlHistogram.h"

namespace plrctrlhistogram_test {

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// One row of pixels in the given layout, with the alpha byte where the layout has one.
std::vector<uint8_t> Encode(const std::vector<Rgb>& pixels, uint32_t layout, uint8_t alpha = 255) {
    std::vector<uint8_t> out;
    for (const Rgb& p : pixels) {
        // Layouts 2 and 7 have the same byte order, as do 5 and 8; the difference is that the
        // analyser divides the colours of 7 and 8 by alpha. The bytes are stored as given, without
        // multiplying, so a test can choose them freely. Layout 9 is not handled here, and its
        // tests build their own samples.
        switch (layout) {
        case 1:
            out.insert(out.end(), {p.r, p.g, p.b});
            break;
        case 2:
            out.insert(out.end(), {alpha, p.r, p.g, p.b});
            break;
        case 3:
            out.insert(out.end(), {p.r, p.g, p.b, alpha});
            break;
        case 4:
            out.insert(out.end(), {p.b, p.g, p.r});
            break;
        case 5:
            out.insert(out.end(), {p.b, p.g, p.r, alpha});
            break;
        case 6:
            out.insert(out.end(), {alpha, p.b, p.g, p.r});
            break;
        case 7:
            out.insert(out.end(), {alpha, p.r, p.g, p.b});
            break;
        case 8:
            out.insert(out.end(), {p.b, p.g, p.r, alpha});
            break;
        }
    }
    return out;
}

// The null destination means nothing is painted. The row length comes from the buffer, so the
// bytes must form equal rows and height must not be 0: six pixels of three bytes in two rows give
// 9 bytes per row.
std::unique_ptr<PLRCtrlHistogram> Analyse(const std::vector<uint8_t>& bytes, uint64_t width, uint64_t height,
                                          uint32_t layout) {
    auto h = std::make_unique<PLRCtrlHistogram>();
    h->AnalyzeHistogram(bytes.data(), nullptr, width, height, bytes.size() / height, layout);
    return h;
}

struct ColourCase {
    Rgb pixel;
    uint64_t luminance;
};

class HistogramLuminanceTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(HistogramLuminanceTest, EveryEightBitLayoutCountsThePixelInItsBins) {
    const ColourCase c = GetParam();
    // Layouts 7, 8 and 9 change the sample values before counting, so they are tested separately.
    for (uint32_t layout : {1U, 2U, 3U, 4U, 5U, 6U}) {
        SCOPED_TRACE(layout);
        auto h = Analyse(Encode({c.pixel}, layout), 1, 1, layout);
        EXPECT_EQ(h->m_bins[HISTOGRAM_LUMINANCE][c.luminance], 1U);
        EXPECT_EQ(h->m_bins[HISTOGRAM_RED][c.pixel.r], 1U);
        EXPECT_EQ(h->m_bins[HISTOGRAM_GREEN][c.pixel.g], 1U);
        EXPECT_EQ(h->m_bins[HISTOGRAM_BLUE][c.pixel.b], 1U);
        // One pixel's median is its own bin.
        EXPECT_EQ(h->m_median[HISTOGRAM_LUMINANCE], c.luminance);
        EXPECT_EQ(h->m_median[HISTOGRAM_RED], c.pixel.r);
        EXPECT_EQ(h->m_median[HISTOGRAM_BLUE], c.pixel.b);
    }
}

// The expected luminances match the usual weights 0.299, 0.587 and 0.114 with the fraction cut
// off: pure green gives 0.587 * 255 = 149.685, which lands in bin 149 and not 150.
INSTANTIATE_TEST_SUITE_P(Colours, HistogramLuminanceTest,
                         ::testing::Values(ColourCase{{255, 0, 0}, 76}, ColourCase{{0, 255, 0}, 149},
                                           ColourCase{{0, 0, 255}, 29}, ColourCase{{128, 128, 128}, 128},
                                           ColourCase{{255, 255, 255}, 255}, ColourCase{{0, 0, 0}, 0}));

TEST(HistogramAnalyser, WhiteImageFillsTheTopBins) {
    const auto bytes = Encode(std::vector<Rgb>(6, Rgb{255, 255, 255}), 1);
    auto h = Analyse(bytes, 3, 2, 1);
    for (uint32_t c = 0; c < 4; ++c) {
        EXPECT_EQ(h->m_bins[c][255], 6U);
        // The channel maximum leaves out the end bins, so it is 0 here although bin 255 holds all
        // six pixels.
        EXPECT_EQ(h->m_max[c], 0U);
        EXPECT_DOUBLE_EQ(h->m_mean[c], 255.0);
        EXPECT_DOUBLE_EQ(h->m_stdDev[c], 0.0);
        EXPECT_EQ(h->m_median[c], 255U);
    }
    // This channel counts the red, green and blue samples of each pixel together, so six pixels
    // give 18 counts.
    EXPECT_EQ(h->m_bins[HISTOGRAM_RGB_LEVEL][255], 18U);
    EXPECT_DOUBLE_EQ(h->m_mean[HISTOGRAM_RGB_LEVEL], 255.0);
    EXPECT_EQ(h->m_median[HISTOGRAM_RGB_LEVEL], 255U);
    // The overall maximum is 1 even though the four channel maxima checked above are 0.
    EXPECT_EQ(h->m_maxAll, 1U);
    EXPECT_EQ(h->m_pixelTotal, 6U);
    EXPECT_EQ(h->m_pixelCount, 6U);
}

TEST(HistogramAnalyser, StatisticsOfAMixedImage) {
    // Luminances 0, 0, 128, 255 (black, black, grey, white); red 0, 0, 128, 255.
    const auto bytes = Encode({{0, 0, 0}, {0, 0, 0}, {128, 128, 128}, {255, 255, 255}}, 1);
    auto h = Analyse(bytes, 2, 2, 1);
    EXPECT_DOUBLE_EQ(h->m_mean[HISTOGRAM_LUMINANCE], (128.0 + 255.0) / 4.0);
    // Bin 0 holds two pixels, but as an end bin it is left out; the largest count that remains is
    // the single pixel in bin 128.
    EXPECT_EQ(h->m_max[HISTOGRAM_LUMINANCE], 1U);
    // The weighted sum adds each value times its count. The three channels are equal here, so it
    // is 3 * 383 = 1149.
    EXPECT_EQ(h->m_weightedSum[HISTOGRAM_RGB_LEVEL], 3U * (128 + 255));
    // An even count keeps the lower middle: two of four pixels lie in bin 0.
    EXPECT_EQ(h->m_median[HISTOGRAM_LUMINANCE], 0U);
    // Three pixels: the middle one.
    auto odd = Analyse(Encode({{0, 0, 0}, {100, 100, 100}, {200, 200, 200}}, 1), 3, 1, 1);
    EXPECT_EQ(odd->m_median[HISTOGRAM_RED], 100U);
    // There are nine samples, three each of 0, 100 and 200, and the fifth in order is 100.
    EXPECT_EQ(odd->m_median[HISTOGRAM_RGB_LEVEL], 100U);
}

TEST(HistogramAnalyser, BgrAndRgbGiveTheSameResult) {
    const std::vector<Rgb> pixels = {{10, 200, 30}, {250, 1, 77}, {5, 5, 240}, {99, 98, 97}};
    auto rgb = Analyse(Encode(pixels, 1), 2, 2, 1);
    auto bgr = Analyse(Encode(pixels, 4), 2, 2, 4);
    EXPECT_EQ(std::memcmp(rgb->m_bins, bgr->m_bins, sizeof(rgb->m_bins)), 0);
    EXPECT_EQ(rgb->m_median[0], bgr->m_median[0]);
    EXPECT_DOUBLE_EQ(rgb->m_stdDev[4], bgr->m_stdDev[4]);
}

TEST(HistogramAnalyser, SixteenBitSamplesCountTheirHighBytes) {
    const uint16_t samples[3] = {0x1234, 0x00A0, 0xF0E1};
    std::vector<uint8_t> bytes(6);
    // Copying the samples keeps the byte order of the machine, so the analyser has to read whole
    // 16-bit values. The high bytes are 0x12 = 18, 0x00 = 0 and 0xF0 = 240.
    std::memcpy(bytes.data(), samples, 6);
    auto h = Analyse(bytes, 1, 1, 9);
    EXPECT_EQ(h->m_bins[HISTOGRAM_RED][18], 1U);
    EXPECT_EQ(h->m_bins[HISTOGRAM_GREEN][0], 1U);
    EXPECT_EQ(h->m_bins[HISTOGRAM_BLUE][240], 1U);
    EXPECT_EQ(h->m_bins[HISTOGRAM_LUMINANCE][HistogramLuminance(18, 0, 240)], 1U);
    h->GetPixelValue(bytes.data(), 1, 1, 6, 0, 0, 9);
    EXPECT_EQ(h->m_indexValue[HISTOGRAM_RED], 18U);
    EXPECT_EQ(h->m_indexValue[HISTOGRAM_BLUE], 240U);
    // For a single pixel this channel holds the sum of the three samples, 18 + 0 + 240 = 258, so
    // unlike the others it can exceed 255 and must not be used as a bin number.
    EXPECT_EQ(h->m_indexValue[HISTOGRAM_RGB_LEVEL], 258U);
}

// A grey pixel in a premultiplied layout: colour is the byte stored for all three channels, and
// bin is where it must land after the division by alpha.
struct PremultipliedCase {
    uint32_t layout;
    uint8_t alpha;
    uint8_t colour;
    uint32_t bin;
};

class HistogramPremultipliedTest : public ::testing::TestWithParam<PremultipliedCase> {};

// A stored colour larger than its alpha gives a quotient above 255, and keeping only the low eight
// bits holds it within the bins. Truncation matters too: 128 at alpha 128 falls just short of 255
// in float arithmetic and lands in bin 254. Alpha 0 gives 0 without a division.
TEST_P(HistogramPremultipliedTest, QuotientIsTruncatedAndFoldedIntoTheBins) {
    const PremultipliedCase c = GetParam();
    const auto bytes = Encode({{c.colour, c.colour, c.colour}}, c.layout, c.alpha);
    auto h = Analyse(bytes, 1, 1, c.layout);
    EXPECT_EQ(h->m_bins[HISTOGRAM_RED][c.bin], 1U);
    EXPECT_EQ(h->m_bins[HISTOGRAM_BLUE][c.bin], 1U);
    EXPECT_EQ(h->m_bins[HISTOGRAM_LUMINANCE][HistogramLuminance(c.bin, c.bin, c.bin)], 1U);
    h->GetPixelValue(bytes.data(), 1, 1, bytes.size(), 0, 0, c.layout);
    EXPECT_EQ(h->m_indexValue[HISTOGRAM_GREEN], c.bin);
    EXPECT_LE(h->m_indexValue[HISTOGRAM_LUMINANCE], 255U);
}

// 200 / (100 / 255) = 510, folded to 254; 100 / (64 / 255) = 398.4, folded to 142.
INSTANTIATE_TEST_SUITE_P(Layouts, HistogramPremultipliedTest,
                         ::testing::Values(PremultipliedCase{7, 0, 200, 0}, PremultipliedCase{8, 0, 200, 0},
                                           PremultipliedCase{7, 128, 128, 254},
                                           PremultipliedCase{8, 128, 128, 254},
                                           PremultipliedCase{7, 255, 77, 77},
                                           PremultipliedCase{7, 100, 200, 254},
                                           PremultipliedCase{8, 64, 100, 142}));

TEST(HistogramAnalyser, UnknownLayoutCountsNothing) {
    const auto bytes = Encode({{10, 20, 30}, {40, 50, 60}}, 3);
    // These are the numbers just outside the known layouts 1 to 9.
    for (uint32_t layout : {0U, 10U}) {
        auto h = Analyse(bytes, 2, 1, layout);
        for (uint32_t c = 0; c < HISTOGRAM_CHANNEL_COUNT; ++c)
            for (uint32_t i = 0; i < kHistogramBins; ++i)
                ASSERT_EQ(h->m_bins[c][i], 0U);
        EXPECT_EQ(h->m_pixelTotal, 0U);
        // The count is 1 although no pixel was counted, while m_pixelTotal keeps the true 0. A
        // division by m_pixelCount therefore stays defined, and the mean and median below are
        // plain zeros.
        EXPECT_EQ(h->m_pixelCount, 1U);
        EXPECT_EQ(h->m_maxAll, 1U);
        EXPECT_DOUBLE_EQ(h->m_mean[0], 0.0);
        EXPECT_EQ(h->m_median[0], 0U);
        h->GetPixelValue(bytes.data(), 2, 1, bytes.size(), 1, 0, layout);
        // The flag depends on the position being inside the image, not on the layout, so it is set
        // even though the values read are 0.
        EXPECT_TRUE(h->m_indexValid);
        EXPECT_EQ(h->m_indexValue[HISTOGRAM_RED], 0U);
    }
}

TEST(HistogramAnalyser, InvalidArgumentsKeepThePreviousResults) {
    const auto bytes = Encode({{10, 20, 30}, {40, 50, 60}}, 1);
    PLRCtrlHistogram h;
    h.AnalyzeHistogram(bytes.data(), nullptr, 2, 1, 6, 1);
    h.GetPixelValue(bytes.data(), 2, 1, 6, 1, 0, 1);
    // The snapshot is taken after one good analysis and one good pixel read, so a refused call
    // that cleared either result would show in the comparison.
    auto before = std::make_unique<PLRCtrlHistogram>(h);
    h.AnalyzeHistogram(nullptr, nullptr, 2, 1, 6, 1);
    h.AnalyzeHistogram(bytes.data(), nullptr, 0, 1, 6, 1);
    h.AnalyzeHistogram(bytes.data(), nullptr, 2, 0, 6, 1);
    h.AnalyzeHistogram(bytes.data(), nullptr, 2, 1, 0, 1);
    h.GetPixelValue(bytes.data(), 2, 1, 6, 2, 0, 1); // x == width
    h.GetPixelValue(bytes.data(), 2, 1, 6, 0, 1, 1); // y == height
    h.GetPixelValue(nullptr, 2, 1, 6, 0, 0, 1);
    // Comparing bytes works only while PLRCtrlHistogram holds plain data; a member that owned
    // memory would differ in the copy even if nothing had changed.
    EXPECT_EQ(std::memcmp(&h, before.get(), sizeof(h)), 0);

    PLRCtrlHistogram fresh;
    // Here no earlier read has set the flag, so a refused position leaves it false.
    fresh.GetPixelValue(bytes.data(), 2, 1, 6, 2, 0, 1);
    EXPECT_FALSE(fresh.m_indexValid);
}

TEST(HistogramAnalyser, ResultsDoNotAccumulateAndResetKeepsWarnings) {
    const auto white = Encode(std::vector<Rgb>(4, Rgb{255, 255, 255}), 1);
    PLRCtrlHistogram h;
    h.AnalyzeHistogram(white.data(), nullptr, 4, 1, 12, 1);
    h.AnalyzeHistogram(white.data(), nullptr, 4, 1, 12, 1);
    // The count is 4 and not 8 because each analysis starts from empty bins.
    EXPECT_EQ(h.m_bins[0][255], 4U);
    const uint8_t green[3] = {0, 255, 0};
    h.SetHighlightWarning(200, green);
    h.GetPixelValue(white.data(), 4, 1, 12, 0, 0, 1);
    // Reset clears the bins and the pixel values but leaves m_indexValid and the warning settings
    // alone. After it, a true flag no longer means that the values belong to a pixel.
    h.Reset();
    EXPECT_EQ(h.m_bins[0][255], 0U);
    EXPECT_EQ(h.m_indexValue[0], 0U);
    EXPECT_TRUE(h.m_indexValid);
    EXPECT_TRUE(h.m_highlightWarning.enabled);
    EXPECT_EQ(h.m_highlightWarning.threshold, 200U);
}

TEST(HistogramWarnings, InvalidSettingsAreIgnoredAndResetRestoresDefaults) {
    PLRCtrlHistogram h;
    const uint8_t colour[3] = {1, 2, 3};
    // The largest threshold is 255, so 256 is refused. A null colour refuses the whole call as
    // well: the threshold of 10 in the next line is not taken over alone, and the warning stays
    // off.
    h.SetHighlightWarning(256, colour);
    h.SetShadowWarning(10, nullptr);
    EXPECT_FALSE(h.m_highlightWarning.enabled);
    EXPECT_EQ(h.m_highlightWarning.threshold, 250U);
    EXPECT_FALSE(h.m_shadowWarning.enabled);
    EXPECT_EQ(h.m_shadowWarning.colour[2], 255);
    // 255 is the top of the accepted range, and a valid call also switches the warning on.
    h.SetShadowWarning(255, colour);
    EXPECT_TRUE(h.m_shadowWarning.enabled);
    EXPECT_EQ(h.m_shadowWarning.colour[0], 1);
    h.ResetShadowWarning();
    EXPECT_FALSE(h.m_shadowWarning.enabled);
    EXPECT_EQ(h.m_shadowWarning.threshold, 5U);
    EXPECT_EQ(h.m_shadowWarning.colour[0], 0);
}

struct PaintCase {
    uint32_t layout;
    std::vector<uint8_t> expected; // the painted pixel
};

class HistogramWarningPaintTest : public ::testing::TestWithParam<PaintCase> {};

TEST_P(HistogramWarningPaintTest, HighlightWinsAndColourGoesToItsPositions) {
    const PaintCase c = GetParam();
    // Luminance 128: both a highlight at 100 and a shadow at 200 match.
    const auto src = Encode({{128, 128, 128}}, c.layout, 255);
    // The filler 9 appears in none of the expected pixels, so a byte that was not painted shows
    // up.
    std::vector<uint8_t> dst(src.size(), 9);
    PLRCtrlHistogram h;
    const uint8_t high[3] = {10, 20, 30};
    const uint8_t low[3] = {40, 50, 60};
    h.SetHighlightWarning(100, high);
    h.SetShadowWarning(200, low);
    // The highlight is preferred when both warnings match, so 10, 20, 30 is written in the order
    // of the layout, which for layout 4 means 30, 20, 10. Where there is an alpha byte it is
    // written as 255, so no filler remains.
    h.AnalyzeHistogram(src.data(), dst.data(), 1, 1, src.size(), c.layout);
    EXPECT_EQ(dst, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, HistogramWarningPaintTest,
                         ::testing::Values(PaintCase{1, {10, 20, 30}}, PaintCase{2, {255, 10, 20, 30}},
                                           PaintCase{3, {10, 20, 30, 255}}, PaintCase{4, {30, 20, 10}},
                                           PaintCase{5, {30, 20, 10, 255}}, PaintCase{6, {255, 30, 20, 10}},
                                           PaintCase{7, {255, 10, 20, 30}}, PaintCase{8, {30, 20, 10, 255}}));

TEST(HistogramWarnings, ShadowPaintsDarkPixelsAndDisabledWarningsWriteNothing) {
    const auto src = Encode({{0, 0, 0}, {128, 128, 128}}, 1);
    std::vector<uint8_t> dst(src.size(), 9);
    PLRCtrlHistogram h;
    h.AnalyzeHistogram(src.data(), dst.data(), 2, 1, 6, 1);
    // The analyser does not copy the source into the destination; with both warnings off the
    // buffer keeps whatever the caller put there.
    EXPECT_EQ(dst, std::vector<uint8_t>(6, 9));
    const uint8_t blue[3] = {0, 0, 255};
    h.SetShadowWarning(5, blue);
    h.AnalyzeHistogram(src.data(), dst.data(), 2, 1, 6, 1);
    // Only the black pixel is at or below 5. The grey one keeps its filler, so a caller who wants
    // the image beneath the warnings must copy it in first.
    EXPECT_EQ(dst, (std::vector<uint8_t>{0, 0, 255, 9, 9, 9}));
    // A 16-bit bitmap is never painted.
    std::vector<uint8_t> deep(6, 0);
    std::vector<uint8_t> deepDst(6, 9);
    // The shadow warning is still on and the pixel is black, so it is the layout alone that
    // prevents the paint.
    h.AnalyzeHistogram(deep.data(), deepDst.data(), 1, 1, 6, 9);
    EXPECT_EQ(deepDst, std::vector<uint8_t>(6, 9));
}

TEST(HistogramAnalyser, RowPaddingIsSkipped) {
    // Two rows of one pixel, eight bytes apart; the padding holds bytes that must not count.
    std::vector<uint8_t> bytes = {255, 0, 0, 7, 7, 7, 7, 7, 0, 0, 255, 7, 7, 7, 7, 7};
    PLRCtrlHistogram h;
    // The row length of 8 steps over five padding bytes. Red in the first row gives luminance 76
    // and blue in the second gives 29; a count in red bin 7 would mean that padding was read as a
    // pixel.
    h.AnalyzeHistogram(bytes.data(), nullptr, 1, 2, 8, 1);
    EXPECT_EQ(h.m_bins[HISTOGRAM_LUMINANCE][76], 1U);
    EXPECT_EQ(h.m_bins[HISTOGRAM_LUMINANCE][29], 1U);
    EXPECT_EQ(h.m_bins[HISTOGRAM_RED][7], 0U);
    // Row 1 starts at byte 8, so its blue sample is byte 10.
    h.GetPixelValue(bytes.data(), 1, 2, 8, 0, 1, 1);
    EXPECT_EQ(h.m_indexValue[HISTOGRAM_BLUE], 255U);
}

// A plain per-pixel reading of each layout, written apart from the analyser's unrolled loop.
void ReferenceColour(const uint8_t* p, uint32_t layout, uint32_t& r, uint32_t& g, uint32_t& b) {
    auto unpremultiply = [](uint8_t colour, uint8_t alpha) -> uint32_t {
        if (alpha == 0)
            return 0;
        // The calculation has to stay in float: the result is truncated, so a difference in the
        // last bit of the quotient can move a sample to the next bin.
        return static_cast<uint32_t>(static_cast<float>(colour) / (static_cast<float>(alpha) / 255.0F)) &
               0xFFU;
    };
    switch (layout) {
    case 1:
    case 3:
        r = p[0], g = p[1], b = p[2];
        break;
    case 2:
        r = p[1], g = p[2], b = p[3];
        break;
    case 4:
    case 5:
        r = p[2], g = p[1], b = p[0];
        break;
    case 6:
        r = p[3], g = p[2], b = p[1];
        break;
    case 7:
        r = unpremultiply(p[1], p[0]), g = unpremultiply(p[2], p[0]), b = unpremultiply(p[3], p[0]);
        break;
    case 8:
        r = unpremultiply(p[2], p[3]), g = unpremultiply(p[1], p[3]), b = unpremultiply(p[0], p[3]);
        break;
    default: {
        uint16_t samples[3];
        // With padding of 5 the rows have an odd length, so p may not be aligned for 16-bit
        // access; copying avoids that.
        std::memcpy(samples, p, sizeof(samples));
        r = samples[0] >> 8u, g = samples[1] >> 8u, b = samples[2] >> 8u;
    }
    }
}

TEST(HistogramAnalyser, MatchesAPlainLoopOverOddWidthsAndPaddedRows) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    const uint8_t high[3] = {1, 2, 3};
    const uint8_t low[3] = {4, 5, 6};
    // The widths leave different remainders for a loop that takes several pixels at a time, from a
    // single pixel up to 257, and the odd padding shifts where later rows begin.
    for (uint32_t layout = 1; layout <= 9; ++layout)
        for (uint64_t width : {1U, 2U, 3U, 5U, 7U, 9U, 13U, 257U})
            for (uint64_t height : {1U, 3U})
                for (uint64_t padding : {0U, 5U}) {
                    SCOPED_TRACE(::testing::Message() << "layout " << layout << " width " << width
                                                      << " height " << height << " padding " << padding);
                    const uint32_t size = HistogramBytesPerPixel(layout);
                    const uint64_t bytesPerRow = width * size + padding;
                    std::vector<uint8_t> src(bytesPerRow * height);
                    for (uint8_t& byte : src)
                        byte = static_cast<uint8_t>(random());
                    // The expected picture starts as the source, just as painted does below, so
                    // pixels without a warning must come through unchanged.
                    std::vector<uint8_t> expectedPaint = src;
                    uint64_t expected[HISTOGRAM_CHANNEL_COUNT][kHistogramBins] = {};
                    for (uint64_t y = 0; y < height; ++y)
                        for (uint64_t x = 0; x < width; ++x) {
                            // With layout 3, width 2 and padding 5 a row has 2 * 4 + 5 = 13 bytes,
                            // so pixel (1, 1) is at 13 + 4 = 17.
                            const uint64_t at = y * bytesPerRow + x * size;
                            uint32_t r = 0, g = 0, b = 0;
                            ReferenceColour(&src[at], layout, r, g, b);
                            const uint32_t l = HistogramLuminance(r, g, b);
                            ++expected[HISTOGRAM_LUMINANCE][l];
                            ++expected[HISTOGRAM_RED][r];
                            ++expected[HISTOGRAM_GREEN][g];
                            ++expected[HISTOGRAM_BLUE][b];
                            ++expected[HISTOGRAM_RGB_LEVEL][r];
                            ++expected[HISTOGRAM_RGB_LEVEL][g];
                            ++expected[HISTOGRAM_RGB_LEVEL][b];
                            // Both limits belong to their warning: 200 is already a highlight and
                            // 40 still a shadow. The two ranges do not meet here, so precedence
                            // plays no part in this test.
                            const uint8_t* colour = l >= 200 ? high : l <= 40 ? low : nullptr;
                            // The pixel has been counted by this point; leaving early skips only
                            // the paint.
                            if (colour == nullptr || layout == HISTOGRAM_LAYOUT_RGB48)
                                continue;
                            // Where the reading above takes R, G and B from, and the alpha byte.
                            uint8_t rgbAt[3] = {0, 1, 2};
                            int alphaAt = -1;
                            if (layout == 2 || layout == 7)
                                rgbAt[0] = 1, rgbAt[1] = 2, rgbAt[2] = 3, alphaAt = 0;
                            else if (layout == 3)
                                alphaAt = 3;
                            else if (layout == 4 || layout == 5 || layout == 8)
                                rgbAt[0] = 2, rgbAt[1] = 1, rgbAt[2] = 0, alphaAt = layout == 4 ? -1 : 3;
                            else if (layout == 6)
                                rgbAt[0] = 3, rgbAt[1] = 2, rgbAt[2] = 1, alphaAt = 0;
                            for (int c = 0; c < 3; ++c)
                                expectedPaint[at + rgbAt[c]] = colour[c];
                            // A painted pixel becomes opaque, whatever alpha the source had.
                            if (alphaAt >= 0)
                                expectedPaint[at + static_cast<uint64_t>(alphaAt)] = 255;
                        }
                    PLRCtrlHistogram h;
                    h.AnalyzeHistogram(src.data(), nullptr, width, height, bytesPerRow, layout);
                    // This needs m_bins to have the same element type and dimensions as expected,
                    // since the size compared is that of expected.
                    EXPECT_EQ(std::memcmp(h.m_bins, expected, sizeof(expected)), 0);
                    h.SetHighlightWarning(200, high);
                    h.SetShadowWarning(40, low);
                    std::vector<uint8_t> painted = src;
                    h.AnalyzeHistogram(src.data(), painted.data(), width, height, bytesPerRow, layout);
                    // The same object has now analysed the image twice, the second time with
                    // painting. Equal bins show that painting does not disturb the counts and that
                    // the first run left nothing behind.
                    EXPECT_EQ(std::memcmp(h.m_bins, expected, sizeof(expected)), 0);
                    EXPECT_EQ(painted, expectedPaint);
                }
}

} // namespace

} // namespace plrctrlhistogram_test
