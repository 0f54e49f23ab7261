// Image buffers and the band walk of the colour-converter base.
#include "IMAGE.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace image_buffers_test {

namespace {

// A converter that records which line functions the band walk calls; each moves `row` as the real
// ones do.
class RecordingConverter : public Image_ColorConverter {
public:
    std::vector<std::string> calls;
    // Neither this nor cosited() moves `row`, so tests that check the row counter use centred
    // siting.
    void squareLinePad() override { calls.push_back("pad"); }
    void cosited(int lines) override { calls.push_back("cosited " + std::to_string(lines)); }
    void copyLine() override { line("copy", 1); }
    void centeredSingleLine() override { line("single", 1); }
    // The multi and square functions serve vertically subsampled bands and take two picture rows a
    // call; the other two take one.
    void centeredMultiLine() override { line("multi", 2); }
    void centeredSquareLine() override { line("square", 2); }

private:
    void line(const char* name, int rows) {
        calls.push_back(name);
        row += rows;
    }
};

// Google Test's ASSERT macros need a void function, so a failed create() is only recorded here and
// the image is returned all the same.
std::unique_ptr<Image_RGB> rgbImage(int w, int h, int type = Image_RGB::RGB) {
    auto image = std::make_unique<Image_RGB>();
    EXPECT_EQ(image->create(w, h, type), 0);
    return image;
}

// The row stride is width * 3, so this works only for the RGB layout, whose rows carry no padding;
// pixel() goes by rowBytes instead.
void setPixel(Image_RGB& image, int x, int y, unsigned char r, unsigned char g, unsigned char b) {
    unsigned char* p = image.pixels + size_t(y) * image.width * 3 + size_t(x) * 3;
    p[0] = r;
    p[1] = g;
    p[2] = b;
}

std::vector<unsigned char> pixel(const Image_RGB& image, int x, int y) {
    const unsigned char* p = image.pixels + size_t(y) * image.rowBytes + size_t(x) * 3;
    return {p[0], p[1], p[2]};
}

} // namespace

TEST(ImageRational, FixedPointAndEquality) {
    // fixed() gives 16.16 fixed point rounded to nearest: 0.299 * 65536 = 19595.26 becomes 19595
    // and 0.587 * 65536 = 38469.63 becomes 38470. With 7471 for 0.114 the three add up to exactly
    // 65536, so the luma weights sum to one.
    EXPECT_EQ((Image_Rational{299, 1000}).fixed(), 19595);
    EXPECT_EQ((Image_Rational{587, 1000}).fixed(), 38470);
    EXPECT_EQ((Image_Rational{114, 1000}).fixed(), 7471);
    // A zero denominator yields 0 instead of a division by zero.
    EXPECT_EQ((Image_Rational{7, 0}).fixed(), 0);
    EXPECT_TRUE((Image_Rational{2, 4}) == (Image_Rational{1, 2}));
    // Zeros over different denominators count as unequal, although their values agree.
    EXPECT_FALSE((Image_Rational{0, 5}) == (Image_Rational{0, 7}));
    EXPECT_TRUE((Image_Rational{598, 2000}) == (Image_Rational{299, 1000}));
    const Image_Rational reduced = Image_Rational{12, 18}.reduce();
    EXPECT_EQ(reduced.numerator, 2u);
    EXPECT_EQ(reduced.denominator, 3u);
}

TEST(ImageRational, HostileValuesStayDefined) {
    // A gcd by repeated subtraction would take billions of steps here.
    const Image_Rational huge{0xFFFFFFFFu, 1};
    EXPECT_EQ(huge.reduce().numerator, 0xFFFFFFFFu);
    EXPECT_TRUE(huge == (Image_Rational{0xFFFFFFFFu, 1}));
    // 4294967295 * 65536 does not fit a signed 32-bit result, so it is clamped to the largest one.
    EXPECT_EQ(huge.fixed(), 2147483647);
}

TEST(ImageRGB, RowBytesPerLayout) {
    struct Case {
        int type;
        short result;
        int rowBytes;
    } cases[] = {{Image_RGB::RGB, 0, 15}, {Image_RGB::DIB, 0, 16}, {Image_RGB::PixMap, 0, 24}, {3, 1001, 0}};
    // Five 3-byte pixels take 15 bytes, which DIB rounds up to a multiple of four, 16. The unknown
    // type 3 must leave the image without pixels and with rowBytes at 0.
    for (const Case& c : cases) {
        Image_RGB image;
        EXPECT_EQ(image.create(5, 2, c.type), c.result) << c.type;
        EXPECT_EQ(image.rowBytes, c.rowBytes) << c.type;
        EXPECT_EQ(image.pixels != nullptr, c.result == 0);
    }
    Image_RGB image;
    // Bad dimensions give 1000, distinct from the 1001 of an unknown layout.
    EXPECT_EQ(image.create(0, 2, Image_RGB::RGB), 1000);
    EXPECT_EQ(image.create(2, -1, Image_RGB::RGB), 1000);
}

TEST(ImageRGB, CreateOnAttachedAndAttachOnHeld) {
    unsigned char memory[64];
    Image_RGB image;
    ASSERT_EQ(image.attach(memory, 4, 2, Image_RGB::DIB), 0);
    EXPECT_EQ(image.rowBytes, 12);
    EXPECT_EQ(image.attached, 1);
    // The sizes and layouts of these two calls are valid in themselves; 1001 comes from the buffer
    // the image already holds. detach() has to let go of it before another attach() succeeds.
    EXPECT_EQ(image.create(2, 2, Image_RGB::RGB), 1001);
    EXPECT_EQ(image.attach(memory, 2, 2, Image_RGB::RGB), 1001);
    image.detach();
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.width, 0);
    // The caller's memory is not freed by the destructor (a sanitizer would report it).
    ASSERT_EQ(image.attach(memory, 2, 2, Image_RGB::RGB), 0);
}

TEST(ImageRGB, HugeRequestsAreRefusedNotAllocated) {
    Image_RGB image;
    // 65535 * 65535 * 3 is about 12.9 billion bytes, more than 32-bit arithmetic can hold, so the
    // product must not be allowed to wrap to a small allocation.
    EXPECT_EQ(image.create(65535, 65535, Image_RGB::RGB), 1002);
    EXPECT_EQ(image.pixels, nullptr);
    // Here a single row is already too long for an int. create() reports that as 1002, attach() as
    // 1000.
    EXPECT_EQ(image.create(0x7FFFFFFF, 1, Image_RGB::PixMap), 1002);
    unsigned char memory[4];
    EXPECT_EQ(image.attach(memory, 0x7FFFFFFF, 1, Image_RGB::PixMap), 1000);
}

TEST(ImageRGB, PixMapRowBytesAndPadding) {
    Image_RGB pix;
    ASSERT_EQ(pix.create(5, 2, Image_RGB::PixMap), 0);
    // In a QuickDraw PixMap the top bit of the row bytes is a flag and not part of the length, so
    // 0x8020 sets 0x20 = 32.
    pix.setPixMapRowBytes(0x8020);
    EXPECT_EQ(pix.rowBytes, 32);
    Image_RGB dib;
    ASSERT_EQ(dib.create(5, 2, Image_RGB::DIB), 0);
    dib.setPixMapRowBytes(0x8020);
    // Other layouts ignore the call: the DIB keeps its own 16.
    EXPECT_EQ(dib.rowBytes, 16);
    // The fill makes every byte nonzero, so a zero afterwards can only come from padding(). Five
    // pixels cover bytes 0 to 14, which leaves byte 15 as the row's one padding byte; byte 14 is
    // colour and must survive.
    std::memset(dib.pixels, 0xAA, size_t(dib.rowBytes) * dib.height);
    EXPECT_EQ(dib.padding(), 0);
    EXPECT_EQ(dib.pixels[15], 0);
    EXPECT_EQ(dib.pixels[14], 0xAA);
    Image_RGB rgb;
    ASSERT_EQ(rgb.create(5, 2, Image_RGB::RGB), 0);
    // RGB rows have nothing to pad, and an image without pixels gets the same code.
    EXPECT_EQ(rgb.padding(), 1001);
    Image_RGB empty;
    EXPECT_EQ(empty.padding(), 1001);
}

TEST(ImageRGB, RotatedByQuarterTurns) {
    auto source = rgbImage(3, 2);
    // Each pixel stores its own coordinates, so a misplaced one shows up in the comparison.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            setPixel(*source, x, y, static_cast<unsigned char>(x), static_cast<unsigned char>(y), 7);
    const int W = 3, H = 2;
    for (short turns = 0; turns < 4; ++turns) {
        std::unique_ptr<Image_RGB> out(source->rotatedBy(turns));
        ASSERT_NE(out, nullptr);
        // An odd number of quarter turns swaps width and height.
        EXPECT_EQ(out->width, turns % 2 ? H : W);
        EXPECT_EQ(out->height, turns % 2 ? W : H);
        for (int i = 0; i < H; ++i)
            for (int j = 0; j < W; ++j) {
                // Where the source pixel in row i, column j lands after 0, 1, 2 and 3 clockwise
                // quarter turns. One turn sends row 0, column 0 to row 0, column H - 1 = 1, the
                // top right corner.
                const int rows[4] = {i, j, H - 1 - i, W - 1 - j};
                const int cols[4] = {j, H - 1 - i, W - 1 - j, i};
                EXPECT_EQ(pixel(*out, cols[turns], rows[turns]), pixel(*source, j, i)) << turns;
            }
    }
    // Checks the direction with literal positions, independent of the formulas above.
    std::unique_ptr<Image_RGB> quarter(source->rotatedBy(1));
    EXPECT_EQ(pixel(*quarter, 1, 0), pixel(*source, 0, 0));
    EXPECT_EQ(source->rotatedBy(4), nullptr);
    EXPECT_EQ(source->rotatedBy(-1), nullptr);
}

TEST(ImageRGB, DecimatedWithFitsAndCentres) {
    auto source = rgbImage(100, 100);
    // Coordinates are stored plus one, so no source pixel is black and none can be mistaken for
    // the margin.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            setPixel(*source, x, y, static_cast<unsigned char>(x + 1), static_cast<unsigned char>(y + 1), 9);
    // The height forces a step of 2, which shrinks the picture to 50 x 50. Centred in 100 columns
    // it fills 25 to 74 and leaves 25 black columns on either side; column 74 holds sample 49,
    // taken from source column 98.
    std::unique_ptr<Image_RGB> out(source->decimatedWith(100, 50));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->width, 100);
    EXPECT_EQ(out->height, 50);
    for (int y = 0; y < 50; ++y) {
        EXPECT_EQ(pixel(*out, 0, y), (std::vector<unsigned char>{0, 0, 0}));
        EXPECT_EQ(pixel(*out, 24, y), (std::vector<unsigned char>{0, 0, 0}));
        EXPECT_EQ(pixel(*out, 75, y), (std::vector<unsigned char>{0, 0, 0}));
        EXPECT_EQ(pixel(*out, 99, y), (std::vector<unsigned char>{0, 0, 0}));
        EXPECT_EQ(pixel(*out, 25, y), pixel(*source, 0, 2 * y));
        EXPECT_EQ(pixel(*out, 74, y), pixel(*source, 98, 2 * y));
    }
}

TEST(ImageRGB, DecimatedBy) {
    auto source = rgbImage(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            setPixel(*source, x, y, static_cast<unsigned char>(10 * y + x), 0, 0);
    // Sizes round up: 5 / 2 gives 3 and 3 / 2 gives 2. Output pixel (2, 1) comes from source (4,
    // 2), whose red is 10 * 2 + 4 = 24.
    std::unique_ptr<Image_RGB> out(source->decimatedBy(2));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->width, 3);
    EXPECT_EQ(out->height, 2);
    EXPECT_EQ(pixel(*out, 2, 1)[0], 24);
    EXPECT_EQ(source->decimatedBy(0), nullptr);
    // A factor of 4 is larger than the height of 3.
    EXPECT_EQ(source->decimatedBy(4), nullptr);
}

TEST(ImageYCC, FactorsAndCreate) {
    // Factors of 0 are raised to 1, and positioning starts as 2, the Exif value for co-sited
    // chroma.
    Image_YCC plain(0, 0);
    EXPECT_EQ(plain.hFactor, 1);
    EXPECT_EQ(plain.vFactor, 1);
    EXPECT_EQ(plain.positioning, 2);
    Image_YCC quarter(2, 2);
    // A width of 7 cannot be split into pairs for a horizontal factor of 2.
    EXPECT_EQ(quarter.create(7, 4), 1000);
    ASSERT_EQ(quarter.create(8, 4), 0);
    EXPECT_EQ(quarter.chromaWidth, 4);
    // The three planes follow each other without gaps: 8 * 4 = 32 luma bytes, then 4 * 2 = 8 for
    // each chroma plane.
    EXPECT_EQ(quarter.cbPlane, quarter.lumaPlane + 32);
    EXPECT_EQ(quarter.crPlane, quarter.cbPlane + 8);
    Image_YCC three(3, 1);
    // An unsupported factor is reported by create(), since the constructor has no result to
    // return.
    EXPECT_EQ(three.create(6, 4), 1003);
    Image_YCC huge(1, 1);
    EXPECT_EQ(huge.create(65535, 65535), 1002);
}

// Coefficients are taken in order, and the first bad one ends the call: those before it stay
// replaced, while it and the later ones keep their old values. Conversion divides by green and by
// one minus red or blue, so green must not be 0, even after rounding (1 / 1000000 * 65536 is below
// one half), and red and blue must not be 1.
TEST(ImageYCC, SetCoefficientsStopsAtTheFirstUnusable) {
    struct Case {
        const char* what;
        Image_Rational values[3];
        short result;
        int replaced; // how many were copied
    } cases[] = {
        {"defaults", {{299, 1000}, {587, 1000}, {114, 1000}}, 0, 3},
        {"zero denominator second", {{300, 1000}, {1, 0}, {1, 1000}}, 1004, 1},
        {"zero denominator first", {{3, 0}, {587, 1000}, {114, 1000}}, 1004, 0},
        {"luma green 0", {{300, 1000}, {0, 1}, {100, 1000}}, 1004, 1},
        {"luma green rounding to 0", {{300, 1000}, {1, 1000000}, {100, 1000}}, 1004, 1},
        {"luma red 1", {{1, 1}, {587, 1000}, {114, 1000}}, 1004, 0},
        {"luma blue 1", {{299, 1000}, {587, 1000}, {7, 7}}, 1004, 2},
        {"above 1", {{299, 1000}, {3, 2}, {114, 1000}}, 1004, 1},
        {"green 1 is a divisor, not a complement", {{0, 1}, {1, 1}, {0, 1}}, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image_YCC ycc(1, 1);
        // Taken before the call, because the coefficients it does not reach must still equal
        // these.
        const Image_Rational before[3] = {ycc.coefficients[0], ycc.coefficients[1], ycc.coefficients[2]};
        EXPECT_EQ(ycc.setCoefficients(c.values), c.result);
        for (int i = 0; i < 3; ++i) {
            const Image_Rational& expected = i < c.replaced ? c.values[i] : before[i];
            // Operator == also accepts the same value in other terms, so both parts are compared
            // to prove an exact copy.
            EXPECT_EQ(ycc.coefficients[i].numerator, expected.numerator) << i;
            EXPECT_EQ(ycc.coefficients[i].denominator, expected.denominator) << i;
        }
    }
}

TEST(ImageYCC, SubsamplingCopies) {
    Image_YCC quarter(2, 2);
    ASSERT_EQ(quarter.create(4, 2), 0);
    quarter.cbPlane[0] = quarter.crPlane[0] = 10;
    quarter.cbPlane[1] = quarter.crPlane[1] = 30;
    for (int i = 0; i < 8; ++i)
        quarter.lumaPlane[i] = static_cast<unsigned char>(i);
    // One chroma row has to serve two output rows, hence the repeated pair. The second sample
    // moves a quarter of the way towards its left neighbour, (10 + 3 * 30) / 4 = 25; the first has
    // no left neighbour and stays 10.
    std::unique_ptr<Image_YCC> half(quarter.copy(2, 1));
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->hFactor, 2);
    EXPECT_EQ(half->vFactor, 1);
    EXPECT_EQ(half->positioning, 2);
    EXPECT_EQ(std::memcmp(half->lumaPlane, quarter.lumaPlane, 8), 0);
    for (const unsigned char* plane : {half->cbPlane, half->crPlane}) {
        EXPECT_EQ(plane[0], 10);
        EXPECT_EQ(plane[1], 25);
        EXPECT_EQ(plane[2], 10);
        EXPECT_EQ(plane[3], 25);
    }

    Image_YCC wide(2, 1);
    ASSERT_EQ(wide.create(2, 3), 0);
    const unsigned char rows[3] = {10, 31, 77};
    for (int r = 0; r < 3; ++r)
        wide.cbPlane[r] = wide.crPlane[r] = rows[r];
    // Halving the chroma rows averages them in pairs, (10 + 31) / 2 = 20 rounded down, and changes
    // the positioning to centred. The height of 3 grows to 4 so that it is even.
    std::unique_ptr<Image_YCC> square(wide.copy(2, 2));
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->positioning, 1);
    EXPECT_EQ(square->height, 4);
    EXPECT_EQ(square->cbPlane[0], 20);
    EXPECT_EQ(square->crPlane[1], 77); // odd height: the last row as it is

    Image_YCC full(1, 1);
    ASSERT_EQ(full.create(2, 2), 0);
    // A source without subsampling fits neither conversion, so both return null.
    EXPECT_EQ(full.copy422to420(), nullptr);
    EXPECT_EQ(full.copy420to422(), nullptr);
}

TEST(ImageYCC, CopyFromYCCCutsBandsAndPads) {
    Image_YCC source(2, 1);
    ASSERT_EQ(source.create(4, 3), 0);
    for (int i = 0; i < 12; ++i)
        source.lumaPlane[i] = static_cast<unsigned char>(i + 1);
    for (int i = 0; i < 6; ++i) {
        source.cbPlane[i] = static_cast<unsigned char>(50 + i);
        source.crPlane[i] = static_cast<unsigned char>(60 + i);
    }
    Image_YCC band(2, 1);
    ASSERT_EQ(band.create(6, 2), 0);
    // Starting at row 2 of 3 leaves one source row for a band of two. Its four luma samples, 9 to
    // 12, are followed by two columns of fill, and the second row is all fill: 165 for luma and
    // 128, the neutral value, for chroma.
    ASSERT_EQ(band.copyFromYCC(&source, 2), 0);
    const unsigned char luma[12] = {9, 10, 11, 12, 165, 165, 165, 165, 165, 165, 165, 165};
    EXPECT_EQ(std::memcmp(band.lumaPlane, luma, 12), 0);
    const unsigned char cb[6] = {54, 55, 128, 128, 128, 128};
    EXPECT_EQ(std::memcmp(band.cbPlane, cb, 6), 0);
    EXPECT_EQ(band.crPlane[1], 65);
    EXPECT_EQ(band.crPlane[2], 128);

    Image_YCC narrow(2, 1);
    ASSERT_EQ(narrow.create(2, 2), 0);
    EXPECT_EQ(narrow.copyFromYCC(&source, 0), 0); // narrower: nothing copied
    // Row 3 equals the source height, so there is nothing to start from.
    EXPECT_EQ(band.copyFromYCC(&source, 3), 1000);
}

TEST(ColorConverterBase, InitializeAndSetupChecks) {
    auto rgb = rgbImage(10, 10);
    RecordingConverter converter;
    Image_YCC band(2, 2);
    ASSERT_EQ(band.create(10, 6), 0);
    int lines = 0;
    // Calling setup() before a successful initialize() is an error of order, 1001, not of
    // arguments.
    EXPECT_EQ(converter.setup(&band, 0, 0, lines), 1001);
    EXPECT_EQ(converter.initialize(nullptr, 0, 0, 1, 1), 1000);
    EXPECT_EQ(converter.initialize(rgb.get(), -1, 0, 1, 1), 1000);
    EXPECT_EQ(converter.initialize(rgb.get(), 0, 0, 0, 1), 1000);
    // The rectangle must lie inside the image: 5 + 6 = 11 columns here and 2 + 9 = 11 rows below
    // both pass the limit of 10.
    EXPECT_EQ(converter.initialize(rgb.get(), 5, 0, 6, 1), 1000);
    EXPECT_EQ(converter.initialize(rgb.get(), 0, 2, 10, 9), 1000);
    ASSERT_EQ(converter.initialize(rgb.get(), 0, 0, 10, 10), 0);
    EXPECT_EQ(converter.setup(&band, 0, 1, lines), 1000); // odd row in 4:2:0
    EXPECT_EQ(converter.setup(&band, 1, 0, lines), 1000); // odd column
    EXPECT_EQ(converter.setup(nullptr, 0, 0, lines), 1000);
    // Starting at band row 2 leaves 6 - 2 = 4 rows to fill, so 6 of the 10 picture rows remain.
    // Luma begins two rows of 10 in, chroma one row of 5 in.
    ASSERT_EQ(converter.setup(&band, 0, 2, lines), 0);
    EXPECT_EQ(lines, 4);
    EXPECT_EQ(converter.rowsLeft, 6);
    EXPECT_EQ(converter.lumaPos, band.lumaPlane + 20);
    EXPECT_EQ(converter.cbPos, band.cbPlane + 5);
    // The shifts are the base-2 logarithms of the sampling factors, so a factor of 2 gives 1.
    EXPECT_EQ(converter.hShift, 1);
    EXPECT_EQ(converter.vShift, 1);
    Image_YCC tooNarrow(2, 2);
    ASSERT_EQ(tooNarrow.create(8, 6), 0);
    // A band 8 wide cannot take the 10 columns chosen in initialize().
    EXPECT_EQ(converter.setup(&tooNarrow, 0, 0, lines), 1000);
}

TEST(ColorConverterBase, CopyChoosesTheSiting) {
    auto rgb = rgbImage(4, 4);
    Image_YCC band(2, 2);
    ASSERT_EQ(band.create(4, 4), 0);
    // Only 1 selects the centred line functions. Any other value tried, including 3, which Exif
    // does not define, goes to cosited(), which gets all four lines in one call.
    for (short positioning : {1, 2, 3}) {
        RecordingConverter converter;
        ASSERT_EQ(converter.initialize(rgb.get(), 0, 0, 4, 4), 0);
        band.positioning = positioning;
        ASSERT_EQ(converter.copy(&band, 0, 0), 0);
        if (positioning == 1)
            EXPECT_EQ(converter.calls, (std::vector<std::string>{"square", "square"}));
        else
            EXPECT_EQ(converter.calls, (std::vector<std::string>{"cosited 4"}));
    }
}

TEST(ColorConverterBase, CenteredWalksEverySampling) {
    // With v = 2 the walk takes rows in pairs: 5 rows make two two-row calls, then a one-row call
    // for the leftover, then the pad call that completes its pair. With v = 1 each row is one call
    // and nothing is padded.
    struct Case {
        short h, v;
        int lines;
        std::vector<std::string> calls;
    } cases[] = {
        {2, 2, 5, {"square", "square", "single", "pad"}},
        {1, 2, 5, {"multi", "multi", "copy", "pad"}},
        {2, 1, 3, {"single", "single", "single"}},
        {1, 1, 2, {"copy", "copy"}},
    };
    for (const Case& c : cases) {
        auto rgb = rgbImage(4, c.lines);
        Image_YCC band(c.h, c.v);
        // Vertical subsampling needs an even band height, so the 5 rows go into a band of 6.
        ASSERT_EQ(band.create(4, c.v == 2 ? 6 : c.lines), 0);
        band.positioning = 1;
        RecordingConverter converter;
        ASSERT_EQ(converter.initialize(rgb.get(), 0, 0, 4, c.lines), 0);
        ASSERT_EQ(converter.copy(&band, 0, 0), 0);
        EXPECT_EQ(converter.calls, c.calls) << c.h << "x" << c.v;
        EXPECT_EQ(converter.row, c.lines);
        // The recorder never touches the plane pointers, so the base walk moved them. They advance
        // by whole pairs only: for 5 rows, 2 pairs give 2 * 2 * 4 = 16 luma bytes, and the
        // leftover row does not count.
        const int pairs = c.v == 2 ? c.lines / 2 : c.lines;
        EXPECT_EQ(converter.lumaPos, band.lumaPlane + (c.v == 2 ? 2 * pairs : pairs) * 4);
        EXPECT_EQ(converter.cbPos, band.cbPlane + pairs * band.chromaWidth);
    }
}

TEST(ColorConverterBase, BandsCarryRowsAcross) {
    auto rgb = rgbImage(4, 10);
    Image_YCC band(2, 2);
    ASSERT_EQ(band.create(4, 4), 0);
    band.positioning = 1;
    RecordingConverter converter;
    ASSERT_EQ(converter.initialize(rgb.get(), 0, 0, 4, 10), 0);
    // Each copy() resumes at the row where the last one stopped. The third band finds only two
    // rows, and a fourth call with none left still returns 0 and moves nothing.
    for (int expectedRow : {4, 8, 10, 10}) {
        ASSERT_EQ(converter.copy(&band, 0, 0), 0);
        EXPECT_EQ(converter.row, expectedRow);
    }
    EXPECT_EQ(converter.rowsLeft, 0);
}

TEST(ColorConverterBase, PadImageFillsTheLastBand) {
    // A 30-row picture through 16-row bands: the last band converts 14 rows and blanks two.
    auto rgb = rgbImage(5, 30);
    Image_YCC band(2, 2);
    ASSERT_EQ(band.create(8, 16), 0);
    band.positioning = 1;
    RecordingConverter converter;
    ASSERT_EQ(converter.initialize(rgb.get(), 0, 0, 5, 30), 0);
    ASSERT_EQ(converter.copy(&band, 0, 0), 0);
    // padImage() works on the band just copied, so it is called after each copy() and before the
    // next.
    ASSERT_EQ(converter.padImage(&band), 0);
    ASSERT_EQ(converter.copy(&band, 0, 0), 0);
    EXPECT_EQ(converter.row, 30);
    // The recorder writes no samples, so the planes get a different marker each; whatever still
    // holds its marker afterwards was left alone by padImage().
    std::memset(band.lumaPlane, 1, 8 * 16);
    std::memset(band.cbPlane, 2, 4 * 8);
    std::memset(band.crPlane, 3, 4 * 8);
    ASSERT_EQ(converter.padImage(&band), 0);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 8; ++c) {
            // Converted rows keep columns 0..5 (5 rounded up to the sampling) and pad the rest.
            const bool kept = r < 14 && c < 6;
            EXPECT_EQ(band.lumaPlane[r * 8 + c], kept ? 1 : 165) << r << "," << c;
        }
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 4; ++c) {
            // Chroma limits are half the luma ones: 14 / 2 = 7 rows and 6 / 2 = 3 columns.
            const bool kept = r < 7 && c < 3;
            EXPECT_EQ(band.cbPlane[r * 4 + c], kept ? 2 : 128) << r << "," << c;
            EXPECT_EQ(band.crPlane[r * 4 + c], kept ? 3 : 128) << r << "," << c;
        }
    // Padding also carries the pointers over the blanked rows, to the end of each plane.
    EXPECT_EQ(converter.lumaPos, band.lumaPlane + 8 * 16);
    EXPECT_EQ(converter.cbPos, band.cbPlane + 4 * 8);
}

} // namespace image_buffers_test
