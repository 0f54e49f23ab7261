// The arithmetic colour converters of both directions (this process never builds the colour tables, so
// every factory gives the arithmetic variant): exact values, chroma siting, and bands against whole.
#include "MAKETBL.h"
#include "RGB2YCC.h"
#include "YCC2RGB.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// The members are int rather than unsigned char so that failure messages print numbers instead of
// characters.
struct YCC3 {
    int y, cb, cr;
    bool operator==(const YCC3&) const = default;
};
struct RGB3 {
    int r, g, b;
    bool operator==(const RGB3&) const = default;
};

// GoogleTest finds this through the argument's namespace and uses it to print both sides of a
// failed comparison.
std::ostream& operator<<(std::ostream& os, const YCC3& v) {
    return os << v.y << "," << v.cb << "," << v.cr;
}
std::ostream& operator<<(std::ostream& os, const RGB3& v) {
    return os << v.r << "," << v.g << "," << v.b;
}

// Sends one colour through a 1x1 picture without chroma subsampling, so neither neighbours nor
// padding affect the result. Other tests use it as the reference for a lone pixel. The checks are
// EXPECT because ASSERT cannot be used in a function that returns a value.
YCC3 encodeOne(RGB3 in) {
    Image_RGB rgb;
    EXPECT_EQ(rgb.create(1, 1, Image_RGB::RGB), 0);
    rgb.pixels[0] = static_cast<unsigned char>(in.r);
    rgb.pixels[1] = static_cast<unsigned char>(in.g);
    rgb.pixels[2] = static_cast<unsigned char>(in.b);
    Image_YCC ycc(1, 1);
    EXPECT_EQ(ycc.create(1, 1), 0);
    EXPECT_EQ(ycc.copyFromRGB(&rgb), 0);
    return {ycc.lumaPlane[0], ycc.cbPlane[0], ycc.crPlane[0]};
}

// The decoding counterpart of encodeOne. The interpolation tests work out a chroma value by hand
// and let this turn it into the colour they expect, which leaves siting as the only thing they
// test.
RGB3 decodeOne(YCC3 in) {
    Image_YCC ycc(1, 1);
    EXPECT_EQ(ycc.create(1, 1), 0);
    ycc.lumaPlane[0] = static_cast<unsigned char>(in.y);
    ycc.cbPlane[0] = static_cast<unsigned char>(in.cb);
    ycc.crPlane[0] = static_cast<unsigned char>(in.cr);
    std::unique_ptr<Image_RGB> rgb(ycc.asRGB());
    EXPECT_NE(rgb, nullptr);
    return {rgb->pixels[0], rgb->pixels[1], rgb->pixels[2]};
}

// The decoding arithmetic written out with a true division, for comparison with the converter's.
RGB3 decodeByDivision(int y, int cb, int cr, int red, int green, int blue) {
    // Rounds a 16.16 number to a byte, ties to even, by adding its lowest whole bit and 32767: 2.5
    // (0x28000) becomes 0x2FFFF and gives 2, while 3.5 (0x38000) becomes 0x40000 and gives 4.
    // Anything above 0xFEFFFF, that is from 255.0 on, is held at 255.
    auto round = [](int v) { return v < 0 ? 0 : v > 0xFEFFFF ? 255 : (v + ((v >> 16) & 1) + 32767) >> 16; };
    const int ys = y * 65536;
    // 131072 is 2.0 in 16.16, so the factor is 2 - 2 * red: a weight of 0.299 is 19595 and gives
    // 91882, about 1.402.
    const int r = round(ys + (131072 - 2 * red) * (cr - 128));
    const int b = round(ys + (131072 - 2 * blue) * (cb - 128));
    // Solves the luma equation for green with the red and blue already rounded and clamped, so it
    // must come after them. Half the divisor is added to round to nearest. For Y 100, Cb 150, Cr
    // 90 red is 47 and blue 139, and (100 - 14.05 - 15.85) / 0.587 is about 119.4, which gives
    // 119. The green weight must not be zero.
    int g = (ys + (green >> 1) - r * red - b * blue) / green;
    g = g <= 0 ? 0 : g > 255 ? 255 : g;
    return {r, g, b};
}

// The generator's sequence is fixed by the standard, so a seed gives the same bytes in every run
// and a failure can be repeated.
std::vector<unsigned char> randomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<unsigned char> bytes(n);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(gen());
    return bytes;
}

} // namespace

TEST(EncodingConverter, ExactValuesOfTheArithmeticVariant) {
    struct Case {
        RGB3 in;
        YCC3 out;
    } cases[] = {
        {{255, 255, 255}, {255, 128, 128}}, {{0, 0, 0}, {0, 128, 128}},    {{255, 0, 0}, {76, 85, 255}},
        {{0, 255, 0}, {150, 44, 22}},       {{0, 0, 255}, {29, 255, 108}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encodeOne(c.in), c.out) << c.in;
}

// The second argument of sample is the base-2 logarithm of N, so 0 stands for one pixel, 1 for two
// and 4 for sixteen.
TEST(EncodingConverter, ChromaSamplesRoundToEven) {
    // Twice the colour differences summed over N pixels: 128 + s / 2N, ties to even.
    EXPECT_EQ(Image_CalcEncodeMath::sample(2, 1), 128);
    // 6 / 4 = 1.5 gives 129.5, which goes up to the even 130, while the 128.5 of the case before
    // goes down to 128.
    EXPECT_EQ(Image_CalcEncodeMath::sample(6, 1), 130);
    // 128 + 127.5 = 255.5 would round to 256, so the result is held at 255.
    EXPECT_EQ(Image_CalcEncodeMath::sample(255, 0), 255);
    EXPECT_EQ(Image_CalcEncodeMath::sample(-86, 0), 85);
    // 128 - 500 is far below zero and is held at 0.
    EXPECT_EQ(Image_CalcEncodeMath::sample(-1000, 0), 0);
    EXPECT_EQ(Image_CalcEncodeMath::sample(48, 4), 130); // 48 / 32 = 1.5
    EXPECT_EQ(Image_CalcEncodeMath::sample(16, 4), 128); // 0.5
}

TEST(EncodingConverter, CentredOddRowKeepsTheLastPixelAlone) {
    Image_RGB rgb;
    ASSERT_EQ(rgb.create(5, 1, Image_RGB::RGB), 0);
    // The last pixel is strongly red beside its grey-blue neighbours, so any of their chroma
    // leaking into the last sample would change it.
    const RGB3 pixels[5] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}, {250, 10, 10}};
    for (int i = 0; i < 5; ++i) {
        rgb.pixels[3 * i] = static_cast<unsigned char>(pixels[i].r);
        rgb.pixels[3 * i + 1] = static_cast<unsigned char>(pixels[i].g);
        rgb.pixels[3 * i + 2] = static_cast<unsigned char>(pixels[i].b);
    }
    Image_YCC ycc(2, 1);
    // Selects centred siting, in which a chroma sample belongs to a pair of pixels: 0-1, 2-3, and
    // here pixel 4 with no partner.
    ycc.positioning = 1;
    ASSERT_EQ(ycc.create(6, 1), 0);
    ASSERT_EQ(ycc.copyFromRGB(&rgb), 0);
    const YCC3 last = encodeOne(pixels[4]);
    EXPECT_EQ(ycc.lumaPlane[4], last.y);
    // Column 5 exists only because the width was made even, and it takes pixel 4's luma.
    EXPECT_EQ(ycc.lumaPlane[5], last.y);
    EXPECT_EQ(ycc.cbPlane[2], last.cb);
    EXPECT_EQ(ycc.crPlane[2], last.cr);
    EXPECT_EQ(ycc.lumaPlane[0], encodeOne(pixels[0]).y);
}

TEST(EncodingConverter, CopyFromRGBCentresASmallerPicture) {
    Image_RGB rgb;
    ASSERT_EQ(rgb.create(10, 10, Image_RGB::RGB), 0);
    // 300 bytes are the 10 x 10 pixels of 3 bytes each; white encodes to luma 255, which stands
    // out against the 7 set below.
    std::memset(rgb.pixels, 255, 300);
    Image_YCC ycc(2, 2);
    ASSERT_EQ(ycc.create(16, 16), 0);
    // Marks the whole plane, so the loop can tell the samples the copy wrote from the margin it
    // has to leave alone.
    std::memset(ycc.lumaPlane, 7, 16 * 16);
    ASSERT_EQ(ycc.copyFromRGB(&rgb), 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The margin is (16 - 10) / 2 = 3, but the picture starts at 2: with chroma halved
            // both ways it has to begin on an even row and column. It therefore covers 2 to 11.
            const bool inside = x >= 2 && x < 12 && y >= 2 && y < 12;
            EXPECT_EQ(ycc.lumaPlane[y * 16 + x], inside ? 255 : 7) << x << "," << y;
        }
    // A target on which create was never called is refused with the same code as a null source.
    Image_YCC empty(1, 1);
    EXPECT_EQ(empty.copyFromRGB(&rgb), 1000);
    EXPECT_EQ(ycc.copyFromRGB(nullptr), 1000);
}

TEST(EncodingConverter, AsYCCRoundsTheSize) {
    Image_RGB rgb;
    ASSERT_EQ(rgb.create(3, 3, Image_RGB::RGB), 0);
    const auto bytes = randomBytes(27, 3);
    std::memcpy(rgb.pixels, bytes.data(), 27);
    std::unique_ptr<Image_YCC> ycc(rgb.asYCC(2, 2));
    ASSERT_NE(ycc, nullptr);
    // 3 is rounded up to 4 in both directions, so every 2x2 chroma block is complete.
    EXPECT_EQ(ycc->width, 4);
    EXPECT_EQ(ycc->height, 4);
    EXPECT_EQ(ycc->positioning, 1);
    // The padding row repeats the third row, the padding column each row's last pixel.
    EXPECT_EQ(std::memcmp(ycc->lumaPlane + 12, ycc->lumaPlane + 8, 4), 0);
    EXPECT_EQ(ycc->lumaPlane[3], ycc->lumaPlane[2]);
    Image_RGB dib;
    ASSERT_EQ(dib.create(3, 3, Image_RGB::DIB), 0);
    // A DIB of odd height is refused when chroma is halved vertically; the same picture is
    // accepted below with vertical sampling 1.
    EXPECT_EQ(dib.asYCCDIB(2, 2), nullptr);
    std::unique_ptr<Image_YCC> wide(dib.asYCCDIB(2, 1));
    EXPECT_NE(wide, nullptr);
    // A picture with no pixels gives a null result rather than an empty image.
    Image_RGB empty;
    EXPECT_EQ(empty.asYCC(2, 2), nullptr);
}

// An odd width at full chroma width: the column the conversion adds repeats the picture's last one in
// luma and both chroma planes, the padding row's included, for every pixel layout.
TEST(EncodingConverter, AnOddWidthRepeatsTheLastColumnAtFullChromaWidth) {
    using Convert = Image_YCC* (Image_RGB::*)(short, short) const;
    // A pointer to member lets one loop run the three layouts' conversions, which share a
    // signature.
    const struct {
        const char* name;
        int type;
        Convert convert;
        short v;
        int height;
    } cases[] = {
        {"rgb 1x1", Image_RGB::RGB, &Image_RGB::asYCC, 1, 3},
        {"rgb 1x2", Image_RGB::RGB, &Image_RGB::asYCC, 2, 3},
        {"dib 1x1", Image_RGB::DIB, &Image_RGB::asYCCDIB, 1, 3},
        {"dib 1x2", Image_RGB::DIB, &Image_RGB::asYCCDIB, 2, 4},
        {"pix 1x1", Image_RGB::PixMap, &Image_RGB::asYCCPix, 1, 3},
        {"pix 1x2", Image_RGB::PixMap, &Image_RGB::asYCCPix, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image_RGB rgb;
        ASSERT_EQ(rgb.create(5, c.height, c.type), 0);
        // rowBytes rather than 3 * 5 sizes the data, because a DIB row is padded to a multiple of
        // 4 and a PixMap pixel takes 4 bytes.
        const auto bytes = randomBytes(size_t(rgb.rowBytes) * c.height, 11);
        std::memcpy(rgb.pixels, bytes.data(), bytes.size());
        std::unique_ptr<Image_YCC> ycc((rgb.*c.convert)(1, c.v));
        ASSERT_NE(ycc, nullptr);
        // The width goes from 5 to 6 even though chroma is not halved across, so there is an added
        // column to check.
        ASSERT_EQ(ycc->width, 6);
        // Rounds the height up to a multiple of v: 3 stays 3 for v = 1 and becomes (3 + 1) / 2 * 2
        // = 4 for v = 2.
        ASSERT_EQ(ycc->height, (c.height + c.v - 1) / c.v * c.v);
        for (int r = 0; r < ycc->height; ++r)
            EXPECT_EQ(ycc->lumaPlane[r * 6 + 5], ycc->lumaPlane[r * 6 + 4]) << "luma row " << r;
        // Chroma has the full width of 6 here, so the luma column offsets apply. With v = 2 the
        // last chroma row also covers the padding row.
        for (int r = 0; r < ycc->chromaHeight(); ++r) {
            EXPECT_EQ(ycc->cbPlane[r * 6 + 5], ycc->cbPlane[r * 6 + 4]) << "cb row " << r;
            EXPECT_EQ(ycc->crPlane[r * 6 + 5], ycc->crPlane[r * 6 + 4]) << "cr row " << r;
        }
    }
}

// A picture of odd height in a band halved vertically: the band's last luma row repeats the picture's
// last row, whether or not chroma is also halved across and whatever the siting.
TEST(EncodingConverter, AnOddLastRowRepeatsIntoThePadding) {
    Image_RGB rgb;
    ASSERT_EQ(rgb.create(3, 3, Image_RGB::RGB), 0);
    const auto bytes = randomBytes(27, 5);
    std::memcpy(rgb.pixels, bytes.data(), 27);
    for (short h : {short(1), short(2)})
        for (short positioning : {short(1), short(2)}) {
            SCOPED_TRACE(std::to_string(h) + "x2 siting " + std::to_string(positioning));
            Image_YCC ycc(h, 2);
            ycc.positioning = positioning;
            // Halving across needs an even width, so 3 becomes 4; at full chroma width the target
            // can stay 3 wide and has no padding column.
            const int width = h == 2 ? 4 : 3;
            ASSERT_EQ(ycc.create(width, 4), 0);
            // Fills the planes' luma with a marker, so that a padding row the converter failed to
            // write would not pass as a repeat of row 2.
            std::memset(ycc.lumaPlane, 0xEE, size_t(width) * 4);
            ASSERT_EQ(ycc.copyFromRGB(&rgb), 0);
            EXPECT_EQ(std::memcmp(ycc.lumaPlane + 3 * width, ycc.lumaPlane + 2 * width, size_t(width)), 0);
        }
}

TEST(EncodingConverter, CositedQuarterFiltersAcrossRows) {
    // 4:2:0 co-sited, one band of 6 rows: chroma row 0 from row 0, row 1 luma only, chroma row 1 from
    // rows 1-3 (1, 2, 1), chroma row 2 from rows 3-5.
    Image_RGB rgb;
    ASSERT_EQ(rgb.create(1, 6, Image_RGB::RGB), 0);
    const auto bytes = randomBytes(18, 11);
    std::memcpy(rgb.pixels, bytes.data(), 18);
    // Siting is left as the constructor set it; the sums expected below are those of co-sited
    // chroma.
    Image_YCC ycc(2, 2);
    ASSERT_EQ(ycc.create(2, 6), 0);
    ASSERT_EQ(ycc.copyFromRGB(&rgb), 0);
    // Supplies the luma and the doubled colour differences of each row before any rounding, so the
    // filter can be redone here by hand and rounded once, in sample.
    Image_CalcEncodeMath math;
    int cb[6], cr[6], y[6];
    for (int r = 0; r < 6; ++r)
        y[r] = math.pixel(bytes[3 * r], bytes[3 * r + 1], bytes[3 * r + 2], cb[r], cr[r]);
    EXPECT_EQ(ycc.cbPlane[0], Image_CalcEncodeMath::sample(cb[0], 0));
    // The weights 1 + 2 + 1 add up to 4, hence the shift of 2. Rounding each row before summing
    // could give a different sample.
    EXPECT_EQ(ycc.crPlane[1], Image_CalcEncodeMath::sample(cr[1] + 2 * cr[2] + cr[3], 2));
    EXPECT_EQ(ycc.cbPlane[2], Image_CalcEncodeMath::sample(cb[3] + 2 * cb[4] + cb[5], 2));
    // The luma plane is 2 wide for a picture 1 wide, so 2 * r is the real pixel of row r and the
    // byte after it is padding.
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(ycc.lumaPlane[2 * r], y[r]);
}

// Every family, sampling and siting: converting through a small band buffer gives what converting the
// whole picture at once gives.
TEST(EncodingConverter, BandsEqualWhole) {
    using Factory = Image_ColorConverter* (*)(const Image_Rational*);
    // Each factory is paired with the one layout its converter reads, so the two must be changed
    // together.
    const std::pair<Factory, int> families[] = {{&Image_ColorConverter::rgb2ycc, Image_RGB::RGB},
                                                {&Image_ColorConverter::dib2ycc, Image_RGB::DIB},
                                                {&Image_ColorConverter::pix2ycc, Image_RGB::PixMap}};
    const std::pair<int, int> samplings[] = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
    for (auto [factory, layout] : families)
        for (auto [h, v] : samplings)
            for (short positioning : {1, 2})
                for (int w : {7, 8})
                    for (int height : {11, 12}) {
                        SCOPED_TRACE(::testing::Message() << layout << " " << h << "x" << v << " pos"
                                                          << positioning << " " << w << "x" << height);
                        Image_RGB rgb;
                        ASSERT_EQ(rgb.create(w, height, layout), 0);
                        const auto bytes = randomBytes(size_t(rgb.rowBytes) * height, w * height + h);
                        std::memcpy(rgb.pixels, bytes.data(), bytes.size());
                        // Rounds up to even sizes, 7 to 8 and 11 to 12, which suits every sampling
                        // in the list.
                        const int W = (w + 1) & ~1, H = (height + 1) & ~1;
                        Image_YCC whole(static_cast<short>(h), static_cast<short>(v));
                        whole.positioning = positioning;
                        ASSERT_EQ(whole.create(W, H), 0);
                        std::unique_ptr<Image_ColorConverter> one(factory(whole.coefficients));
                        ASSERT_EQ(one->initialize(&rgb, 0, 0, w, height), 0);
                        ASSERT_EQ(one->copy(&whole, 0, 0), 0);

                        // A multiple of both vertical samplings, so no chroma row is split between
                        // two bands. Co-sited filtering still crosses the border: chroma row 2
                        // needs luma rows 3 to 5, and row 3 belongs to the band before.
                        const int bandRows = 4;
                        Image_YCC band(static_cast<short>(h), static_cast<short>(v));
                        band.positioning = positioning;
                        ASSERT_EQ(band.create(W, bandRows), 0);
                        std::unique_ptr<Image_ColorConverter> banded(factory(band.coefficients));
                        // Initialized once for the whole picture. Each copy then goes on from the
                        // row where the last one stopped, so calling this inside the loop would
                        // convert the top band again and again.
                        ASSERT_EQ(banded->initialize(&rgb, 0, 0, w, height), 0);
                        for (int top = 0; top < height; top += bandRows) {
                            ASSERT_EQ(banded->copy(&band, 0, 0), 0);
                            // For a height of 11 the last band starts at 8 and holds only 3
                            // picture rows; the rest of the band is not compared.
                            const int rows = std::min(bandRows, height - top);
                            for (int r = 0; r < rows; ++r)
                                ASSERT_EQ(
                                    std::memcmp(band.lumaPlane + r * W, whole.lumaPlane + (top + r) * W, w),
                                    0)
                                    << "luma row " << top + r;
                            const int cw = whole.chromaWidth;
                            // Rounded up, so 3 luma rows with v = 2 still check 2 chroma rows. The
                            // column count is rounded the same way: 7 pixels have 4 samples at h =
                            // 2.
                            for (int r = 0; r < (rows + v - 1) / v; ++r) {
                                const int wholeRow = top / v + r;
                                ASSERT_EQ(std::memcmp(band.cbPlane + r * cw, whole.cbPlane + wholeRow * cw,
                                                      (w + h - 1) / h),
                                          0)
                                    << "cb row " << wholeRow;
                                ASSERT_EQ(std::memcmp(band.crPlane + r * cw, whole.crPlane + wholeRow * cw,
                                                      (w + h - 1) / h),
                                          0)
                                    << "cr row " << wholeRow;
                            }
                        }
                    }
}

// The last case is the encoded pure red of the encoding test. It comes back as 254, since 76 +
// 1.402 * 127 is about 254.05, so a round trip may lose a step; its blue falls just below zero and
// is clamped.
TEST(DecodingConverter, ExactValuesOfTheArithmeticVariant) {
    struct Case {
        YCC3 in;
        RGB3 out;
    } cases[] = {
        {{128, 128, 128}, {128, 128, 128}}, {{0, 128, 128}, {0, 0, 0}},   {{255, 128, 128}, {255, 255, 255}},
        {{100, 150, 90}, {47, 119, 139}},   {{76, 85, 255}, {254, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeOne(c.in), c.out) << c.in;
}

TEST(DecodingConverter, ArithmeticMatchesTheDivisionEverywhere) {
    // The third set puts the whole weight on green. The fourth gives green 1/65536, a divisor of 1
    // in 16.16 and the smallest that is not zero, which pushes the quotient to its extremes.
    const Image_Rational sets[][3] = {
        {{299, 1000}, {587, 1000}, {114, 1000}},
        {{2126, 10000}, {7152, 10000}, {722, 10000}},
        {{0, 1}, {1, 1}, {0, 1}},
        {{9, 10}, {1, 65536}, {9, 10}},
    };
    std::vector<unsigned char> luma(256 * 256), cb(256 * 256), cr(256 * 256);
    for (const auto& coefficients : sets) {
        SCOPED_TRACE(::testing::Message() << coefficients[1].numerator << "/" << coefficients[1].denominator);
        Image_CalcYCC2RGB converter;
        Image_RGB rgb;
        ASSERT_EQ(rgb.create(256, 256, Image_RGB::RGB), 0);
        Image_YCC ycc(1, 1);
        ASSERT_EQ(ycc.setCoefficients(coefficients), 0);
        ASSERT_EQ(ycc.create(256, 256), 0);
        const int red = coefficients[0].fixed(), green = coefficients[1].fixed(),
                  blue = coefficients[2].fixed();
        for (int y = 0; y < 256; ++y) {
            // The 65536 pixels hold each pair of chroma values once, Cb in the low byte of the
            // index and Cr in the high byte: pixel 300 has Cb 44 and Cr 1. With the outer loop
            // every Y, Cb, Cr triple is covered.
            for (int i = 0; i < 256 * 256; ++i) {
                ycc.lumaPlane[i] = static_cast<unsigned char>(y);
                ycc.cbPlane[i] = static_cast<unsigned char>(i & 255);
                ycc.crPlane[i] = static_cast<unsigned char>(i >> 8);
            }
            // Starts again at the top row for each luma value, because a converter otherwise goes
            // on below the rows it has already written.
            ASSERT_EQ(converter.initialize(&rgb, 0, 0, 256, 256), 0);
            ASSERT_EQ(converter.copy(&ycc, 0, 0), 0);
            for (int i = 0; i < 256 * 256; ++i) {
                const RGB3 expected = decodeByDivision(y, i & 255, i >> 8, red, green, blue);
                const RGB3 got{rgb.pixels[3 * i], rgb.pixels[3 * i + 1], rgb.pixels[3 * i + 2]};
                ASSERT_EQ(got, expected) << "Y " << y << " Cb " << (i & 255) << " Cr " << (i >> 8);
            }
        }
    }
}

TEST(DecodingConverter, UnusableCoefficientsAreRefused) {
    // Assigned directly, past setCoefficients: the arithmetic converter still refuses to divide by zero.
    Image_YCC ycc(1, 1);
    ASSERT_EQ(ycc.create(2, 2), 0);
    // Green is the divisor when decoding, so a zero weight has to be caught before any pixel is
    // computed.
    ycc.coefficients[1] = {0, 1};
    Image_RGB rgb;
    ASSERT_EQ(rgb.create(2, 2, Image_RGB::RGB), 0);
    Image_CalcYCC2RGB decoder;
    ASSERT_EQ(decoder.initialize(&rgb, 0, 0, 2, 2), 0);
    EXPECT_EQ(decoder.copy(&ycc, 0, 0), 1004);
    // The convenience call reports the same refusal as a null image.
    EXPECT_EQ(ycc.asRGB(), nullptr);
    // Green is made usable again, which leaves the blue weight as the only ground for the
    // encoder's refusal.
    ycc.coefficients[1] = {587, 1000};
    // The blue difference is scaled by 1 - blue when encoding, and a weight of 1 makes that zero.
    ycc.coefficients[2] = {1, 1};
    Image_CalcRGB2YCC encoder;
    ASSERT_EQ(encoder.initialize(&rgb, 0, 0, 2, 2), 0);
    EXPECT_EQ(encoder.copy(&ycc, 0, 0), 1004);
}

TEST(DecodingConverter, CositedHalfInterpolates) {
    Image_YCC ycc(2, 1);
    ASSERT_EQ(ycc.create(4, 1), 0);
    std::memset(ycc.lumaPlane, 128, 4);
    ycc.cbPlane[0] = 10;
    ycc.cbPlane[1] = 21;
    // Neutral Cr keeps red out of play; blue depends on Y and Cb alone, so it is the one channel
    // compared below.
    ycc.crPlane[0] = ycc.crPlane[1] = 128;
    std::unique_ptr<Image_RGB> rgb(ycc.asRGB());
    ASSERT_NE(rgb, nullptr);
    // Even pixels take their own sample and odd ones the mean of both neighbours: (10 + 21) / 2 =
    // 15.5 goes to the even 16. The last pixel has no sample to its right and repeats 21.
    const int expectedCb[4] = {10, 16, 21, 21};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rgb->pixels[3 * i + 2], decodeOne({128, expectedCb[i], 128}).b) << i;
}

TEST(DecodingConverter, CositedQuarterInterpolatesBetweenRows) {
    // One band of 6 rows: rows 0, 2, 4 take chroma rows 0, 1, 2; rows 1 and 3 the means; row 5 row 2.
    Image_YCC ycc(2, 2);
    ASSERT_EQ(ycc.create(2, 6), 0);
    std::memset(ycc.lumaPlane, 128, 12);
    // Chosen so that both means end in a half, one rounding down to an even number and one up;
    // always rounding halves the same way would fail one of them.
    const int rows[3] = {20, 41, 90};
    for (int r = 0; r < 3; ++r) {
        ycc.cbPlane[r] = static_cast<unsigned char>(rows[r]);
        ycc.crPlane[r] = 128;
    }
    std::unique_ptr<Image_RGB> rgb(ycc.asRGB());
    ASSERT_NE(rgb, nullptr);
    const int expectedCb[6] = {20, 30, 41, 66, 90, 90}; // 61 / 2 = 30.5 -> 30; 131 / 2 = 65.5 -> 66
    // The picture is 2 pixels wide, so a row is 6 bytes and offset 2 is the blue of its first
    // pixel.
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(rgb->pixels[r * 6 + 2], decodeOne({128, expectedCb[r], 128}).b) << r;
}

TEST(DecodingConverter, CentredReplicates) {
    // Centred 4:2:0 of 3 x 5: two row pairs, then row 4 with chroma row 2; the odd column repeats.
    Image_YCC ycc(2, 2);
    ASSERT_EQ(ycc.create(4, 6), 0);
    ycc.positioning = 1;
    std::memset(ycc.lumaPlane, 100, 24);
    for (int i = 0; i < 6; ++i) {
        // Gives the 2 x 3 chroma samples distinct values from 60 to 160, so a pixel that takes the
        // wrong one shows.
        ycc.cbPlane[i] = static_cast<unsigned char>(60 + 20 * i);
        ycc.crPlane[i] = 128;
    }
    Image_RGB rgb;
    // The picture is smaller than the 4 x 6 planes, so the conversion has to stop inside a chroma
    // block both across and down.
    ASSERT_EQ(rgb.create(3, 5, Image_RGB::RGB), 0);
    std::unique_ptr<Image_ColorConverter> converter(Image_ColorConverter::ycc2rgb(ycc.coefficients));
    ASSERT_EQ(converter->initialize(&rgb, 0, 0, 3, 5), 0);
    ASSERT_EQ(converter->copy(&ycc, 0, 0), 0);
    // The sample index is the row pair times the chroma width of 2, plus the column pair: pixel 2
    // of row 3 uses sample 1 * 2 + 1 = 3, so Cb 120.
    for (int r = 0; r < 5; ++r)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(rgb.pixels[r * 9 + 3 * x + 2], decodeOne({100, 60 + 20 * ((r / 2) * 2 + x / 2), 128}).b)
                << x << "," << r;
}

TEST(DecodingConverter, AsDIBIsBottomUpAndPadded) {
    Image_YCC ycc(1, 1);
    ASSERT_EQ(ycc.create(3, 2), 0);
    const unsigned char luma[6] = {10, 20, 30, 40, 50, 60};
    std::memcpy(ycc.lumaPlane, luma, 6);
    // The Cr plane directly follows the Cb plane, so 12 bytes set both planes of 6. Neutral chroma
    // makes every pixel grey and equal to its luma.
    std::memset(ycc.cbPlane, 128, 12);
    std::unique_ptr<Image_RGB> dib(ycc.asDIB());
    ASSERT_NE(dib, nullptr);
    // Three pixels take 9 bytes and the row is padded to 12; the loop below expects zeros in the
    // three extra bytes.
    EXPECT_EQ(dib->rowBytes, 12);
    for (int row = 0; row < 2; ++row)
        for (int i = 9; i < 12; ++i)
            EXPECT_EQ(dib->pixels[row * 12 + i], 0);
    EXPECT_EQ(dib->pixels[12], 10); // the picture's top row is the second in memory
    EXPECT_EQ(dib->pixels[0], 40);
    std::unique_ptr<Image_RGB> pix(ycc.asPix());
    ASSERT_NE(pix, nullptr);
    // A PixMap pixel is 4 bytes with a zero first, so the first colour byte is at offset 1.
    EXPECT_EQ(pix->pixels[0], 0);
    EXPECT_EQ(pix->pixels[1], 10);
    EXPECT_EQ(pix->pixels[12], 0); // padding of the 16-byte row
    Image_YCC empty(1, 1);
    EXPECT_EQ(empty.asRGB(), nullptr);
}

TEST(DecodingConverter, BandsEqualWhole) {
    using Factory = Image_ColorConverter* (*)(const Image_Rational*);
    const std::pair<Factory, int> families[] = {{&Image_ColorConverter::ycc2rgb, Image_RGB::RGB},
                                                {&Image_ColorConverter::ycc2dib, Image_RGB::DIB},
                                                {&Image_ColorConverter::ycc2pix, Image_RGB::PixMap}};
    const std::pair<int, int> samplings[] = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
    for (auto [factory, layout] : families)
        for (auto [h, v] : samplings)
            for (short positioning : {1, 2})
                for (int w : {7, 8})
                    for (int height : {11, 12}) {
                        SCOPED_TRACE(::testing::Message() << layout << " " << h << "x" << v << " pos"
                                                          << positioning << " " << w << "x" << height);
                        const int W = (w + 1) & ~1, H = (height + 1) & ~1;
                        Image_YCC whole(static_cast<short>(h), static_cast<short>(v));
                        whole.positioning = positioning;
                        ASSERT_EQ(whole.create(W, H), 0);
                        // The three planes lie one after another, which lets a single copy
                        // starting at the luma plane fill them all.
                        const size_t total =
                            size_t(W) * H + 2 * size_t(whole.chromaWidth) * whole.chromaHeight();
                        const auto bytes = randomBytes(total, w * height + h * 3 + v);
                        std::memcpy(whole.lumaPlane, bytes.data(), total);
                        Image_RGB expected, got;
                        ASSERT_EQ(expected.create(w, height, layout), 0);
                        ASSERT_EQ(got.create(w, height, layout), 0);
                        // Both images are cleared because the comparison runs over whole rows,
                        // padding bytes included.
                        std::memset(expected.pixels, 0, size_t(expected.rowBytes) * height);
                        std::memset(got.pixels, 0, size_t(got.rowBytes) * height);
                        std::unique_ptr<Image_ColorConverter> one(factory(whole.coefficients));
                        ASSERT_EQ(one->initialize(&expected, 0, 0, w, height), 0);
                        ASSERT_EQ(one->copy(&whole, 0, 0), 0);

                        const int bandRows = 4;
                        // Cuts rows out of the whole picture into a band with planes of its own.
                        // The top must be a multiple of v, so that top / v is exactly the first
                        // chroma row.
                        auto bandAt = [&](int top) {
                            auto band =
                                std::make_unique<Image_YCC>(static_cast<short>(h), static_cast<short>(v));
                            band->positioning = positioning;
                            const int rows = std::min(bandRows, H - top);
                            EXPECT_EQ(band->create(W, rows), 0);
                            std::memcpy(band->lumaPlane, whole.lumaPlane + size_t(top) * W, size_t(rows) * W);
                            const size_t chromaBytes = size_t(rows / v) * whole.chromaWidth;
                            const size_t chromaAt = size_t(top / v) * whole.chromaWidth;
                            std::memcpy(band->cbPlane, whole.cbPlane + chromaAt, chromaBytes);
                            std::memcpy(band->crPlane, whole.crPlane + chromaAt, chromaBytes);
                            return band;
                        };
                        std::unique_ptr<Image_ColorConverter> banded(factory(whole.coefficients));
                        ASSERT_EQ(banded->initialize(&got, 0, 0, w, height), 0);
                        // Each band is destroyed as soon as its copy returns, so what the
                        // converter needs of a row it holds back must be kept in the converter
                        // itself.
                        for (int top = 0; top < H; top += bandRows)
                            ASSERT_EQ(banded->copy(bandAt(top).get(), 0, 0), 0);
                        ASSERT_EQ(std::memcmp(got.pixels, expected.pixels, size_t(got.rowBytes) * height), 0);

                        // Each band into an image of its own rows and the one held back before them.
                        auto rowOf = [layout](const Image_RGB& image, int r) {
                            // Finds a picture row wherever the layout stores it; a DIB is
                            // bottom-up, so the same row lies at different places in images of
                            // different height.
                            return layout == Image_RGB::DIB      ? Image_DIBLayout::row(image, r)
                                   : layout == Image_RGB::PixMap ? Image_PixLayout::row(image, r)
                                                                 : Image_RGBLayout::row(image, r);
                        };
                        // Counts pixel bytes only: part is not cleared, so its row padding cannot
                        // be compared.
                        const size_t rowBytes = size_t(w) * (layout == Image_RGB::PixMap ? 4 : 3);
                        std::unique_ptr<Image_ColorConverter> moving(factory(whole.coefficients));
                        // The size is announced without an image. Each band then needs moveTo to
                        // name its target before copy, and row tells afterwards how far the target
                        // was filled.
                        ASSERT_EQ(moving->initializeBands(w, height), 0);
                        int done = 0;
                        for (int top = 0; top < H; top += bandRows) {
                            const auto band = bandAt(top);
                            Image_RGB part;
                            // One row more than the band, for the row held back from the band
                            // before, which is written first.
                            ASSERT_EQ(part.create(w, band->height + 1, layout), 0);
                            ASSERT_EQ(moving->moveTo(&part, 0), 0);
                            ASSERT_EQ(moving->copy(band.get(), 0, 0), 0);
                            // Keeps the comparison below from reading past the last row of the
                            // expected image.
                            ASSERT_LE(done + moving->row, height);
                            for (int r = 0; r < moving->row; ++r)
                                ASSERT_EQ(std::memcmp(rowOf(part, r), rowOf(expected, done + r), rowBytes), 0)
                                    << "row " << done + r;
                            // Rows finished differ from band to band: co-sited 4:2:0 with a height
                            // of 12 gives 3, then 4, then 5.
                            done += moving->row;
                        }
                        EXPECT_EQ(done, height);
                    }
}

TEST(DecodingConverter, BandSizedImagesAreChecked) {
    Image_YCC band(2, 2);
    band.positioning = 2;
    ASSERT_EQ(band.create(4, 4), 0);
    // 24 bytes are the 16 luma samples and the two chroma planes of 4.
    std::memset(band.lumaPlane, 100, 24);
    Image_RGB part, narrow, empty;
    ASSERT_EQ(part.create(4, 5, Image_RGB::RGB), 0);
    ASSERT_EQ(narrow.create(3, 5, Image_RGB::RGB), 0);
    std::unique_ptr<Image_ColorConverter> converter(Image_ColorConverter::ycc2rgb(band.coefficients));
    // Naming an image is refused until initializeBands has given the picture's size.
    EXPECT_EQ(converter->moveTo(&part, 0), LibExif::kWrongState);
    EXPECT_EQ(converter->initializeBands(0, 8), LibExif::kInvalidRequest);
    ASSERT_EQ(converter->initializeBands(4, 8), 0);
    // No image named yet.
    EXPECT_EQ(converter->copy(&band, 0, 0), LibExif::kWrongState);
    EXPECT_EQ(converter->moveTo(&narrow, 0), LibExif::kInvalidRequest);
    EXPECT_EQ(converter->moveTo(&empty, 0), LibExif::kInvalidRequest);
    // The image has rows 0 to 4, so 5 is the first start row out of range.
    EXPECT_EQ(converter->moveTo(&part, 5), LibExif::kInvalidRequest);
    EXPECT_EQ(converter->moveTo(&part, -1), LibExif::kInvalidRequest);
    // Four rows from row 2 would run past the image's fifth.
    ASSERT_EQ(converter->moveTo(&part, 2), 0);
    EXPECT_EQ(converter->copy(&band, 0, 0), LibExif::kInvalidRequest);
    // The first band's last row waits for the second's chroma, then goes first.
    ASSERT_EQ(converter->initializeBands(4, 8), 0);
    // After the new initializeBands the image has to be named again, as it does before the second
    // band.
    ASSERT_EQ(converter->moveTo(&part, 0), 0);
    ASSERT_EQ(converter->copy(&band, 0, 0), 0);
    EXPECT_EQ(converter->row, 3);
    ASSERT_EQ(converter->moveTo(&part, 0), 0);
    ASSERT_EQ(converter->copy(&band, 0, 0), 0);
    // The held row 3 comes first and rows 4 to 7 follow. Row 7 is the picture's last, so it is not
    // held back for chroma that will never come.
    EXPECT_EQ(converter->row, 5);
}

TEST(DecodingConverter, ABandOfOtherSamplingFlushesTheHeldRow) {
    // A 4:2:0 co-sited band ending on an odd row holds it; a 4:2:2 band next converts it alone first.
    Image_RGB rgb;
    ASSERT_EQ(rgb.create(4, 4, Image_RGB::RGB), 0);
    std::memset(rgb.pixels, 0, 48);
    Image_YCC quarter(2, 2);
    ASSERT_EQ(quarter.create(4, 2), 0);
    std::memset(quarter.lumaPlane, 200, 8);
    // The chroma planes are 2 x 1 here and 2 x 2 in the second band, hence 4 bytes and then 8 for
    // both planes together.
    std::memset(quarter.cbPlane, 128, 4);
    Image_YCC half(2, 1);
    ASSERT_EQ(half.create(4, 2), 0);
    std::memset(half.lumaPlane, 50, 8);
    std::memset(half.cbPlane, 128, 8);
    std::unique_ptr<Image_ColorConverter> converter(Image_ColorConverter::ycc2rgb(quarter.coefficients));
    ASSERT_EQ(converter->initialize(&rgb, 0, 0, 4, 4), 0);
    ASSERT_EQ(converter->copy(&quarter, 0, 0), 0);
    // A row is 12 bytes, so this is the first byte of row 1, still zero from the memset above.
    EXPECT_EQ(rgb.pixels[12], 0); // row 1 held back
    ASSERT_EQ(converter->copy(&half, 0, 0), 0);
    // The held row keeps the luma of its own band, 200, although the copy that wrote it was given
    // the second band.
    EXPECT_EQ(rgb.pixels[12], 200);
    EXPECT_EQ(rgb.pixels[24], 50);
    EXPECT_EQ(rgb.pixels[36], 50);
}

TEST(Factories, ArithmeticWhileTheTablesAreMissing) {
    // A precondition for the whole test program: once something builds the tables, the factories
    // may choose other classes and the exact values above would no longer test the arithmetic
    // converters.
    ASSERT_EQ(TR_RGB_TABLE, nullptr);
    std::unique_ptr<Image_ColorConverter> decoder(Image_ColorConverter::ycc2rgb(Image_DefaultCoefficients));
    // The factory returns the base type, so the cast is what shows which variant was chosen.
    EXPECT_NE(dynamic_cast<Image_CalcYCC2RGB*>(decoder.get()), nullptr);
    std::unique_ptr<Image_ColorConverter> encoder(Image_ColorConverter::pix2ycc(Image_DefaultCoefficients));
    EXPECT_NE(dynamic_cast<Image_CalcPix2YCC*>(encoder.get()), nullptr);
    EXPECT_EQ(Image_TableYCC2RGB::isAvail(Image_DefaultCoefficients), 0);
    EXPECT_EQ(Image_TableRGB2YCC::isAvail(Image_DefaultCoefficients), 0);
}
