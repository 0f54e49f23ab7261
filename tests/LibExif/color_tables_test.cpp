// The colour lookup tables and the table variants of the converters.
#include "MAKETBL.h"
#include "RGB2YCC.h"
#include "YCC2RGB.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// The offset counts bytes while the index counts two-byte entries, so entry 255 starts 510 bytes
// past the offset. memcpy reads the value in host byte order without requiring the table address
// to be aligned for a short.
unsigned short lumaTerm(int offset, int index) {
    unsigned short v;
    std::memcpy(&v, TRGB_YCC_TABLE + offset + 2 * index, 2);
    return v;
}

// With 1x1 subsampling the single pixel gives one sample per plane, so no averaging hides what the
// tables return. Failures use EXPECT because ASSERT cannot return from a function that has a
// result.
std::vector<int> encodeOne(int r, int g, int b) {
    Image_RGB rgb;
    EXPECT_EQ(rgb.create(1, 1, Image_RGB::RGB), 0);
    rgb.pixels[0] = static_cast<unsigned char>(r);
    rgb.pixels[1] = static_cast<unsigned char>(g);
    rgb.pixels[2] = static_cast<unsigned char>(b);
    Image_YCC ycc(1, 1);
    EXPECT_EQ(ycc.create(1, 1), 0);
    EXPECT_EQ(ycc.copyFromRGB(&rgb), 0);
    return {ycc.lumaPlane[0], ycc.cbPlane[0], ycc.crPlane[0]};
}

// One row of every (Cb, Cr) for a luma value through a converter.
void decodeAll(Image_ColorConverter& converter, int y, Image_RGB& rgb, Image_YCC& ycc) {
    // The low byte of i is Cb and the high byte is Cr, so a pair's pixel lies at Cr * 256 + Cb.
    // The tests below index the output by the same formula.
    for (int i = 0; i < 256 * 256; ++i) {
        ycc.lumaPlane[i] = static_cast<unsigned char>(y);
        ycc.cbPlane[i] = static_cast<unsigned char>(i & 255);
        ycc.crPlane[i] = static_cast<unsigned char>(i >> 8);
    }
    // A failing ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(converter.initialize(&rgb, 0, 0, 256 * 256, 1), 0);
    ASSERT_EQ(converter.copy(&ycc, 0, 0), 0);
}

} // namespace

// Runs first: the tables do not exist until makeTables.
TEST(ColorTables, FactoriesSwitchOnceTheTablesExist) {
    // Googletest runs the tests of a suite in the order of definition unless told to shuffle, and
    // the tables are globals that later tests find already built. A makeTables call earlier in the
    // same process would break the checks up to the next call.
    EXPECT_EQ(TRGB_YCC_TABLE, nullptr);
    EXPECT_EQ(Image_TableYCC2DIB::isAvail(Image_DefaultCoefficients), 0);
    std::unique_ptr<Image_ColorConverter> before(Image_ColorConverter::ycc2dib(Image_DefaultCoefficients));
    EXPECT_NE(dynamic_cast<Image_CalcYCC2DIB*>(before.get()), nullptr);

    Exif_MakeTable().makeTables();
    ASSERT_NE(TRGB_YCC_TABLE, nullptr);
    std::unique_ptr<Image_ColorConverter> after(Image_ColorConverter::ycc2dib(Image_DefaultCoefficients));
    EXPECT_NE(dynamic_cast<Image_TableYCC2DIB*>(after.get()), nullptr);
    std::unique_ptr<Image_ColorConverter> encoder(Image_ColorConverter::rgb2ycc(Image_DefaultCoefficients));
    EXPECT_NE(dynamic_cast<Image_TableRGB2YCC*>(encoder.get()), nullptr);

    const Image_Rational other[3] = {{300, 1000}, {587, 1000}, {114, 1000}};
    // 598/2000 is 0.299 and 57/500 is 0.114, so these match the default weights in value but not
    // in their terms. The set above differs in red, 0.3 against 0.299, and must fall back to
    // arithmetic.
    const Image_Rational scaled[3] = {{598, 2000}, {587, 1000}, {57, 500}};
    EXPECT_EQ(Image_TableRGB2YCC::isAvail(other), 0);
    EXPECT_EQ(Image_TableRGB2YCC::isAvail(scaled), 1);
    EXPECT_EQ(Image_TableYCC2Pix::isAvail(scaled), 1);
    EXPECT_EQ(Image_TableYCC2Pix::isAvail(nullptr), 0);
    std::unique_ptr<Image_ColorConverter> calc(Image_ColorConverter::ycc2rgb(other));
    EXPECT_NE(dynamic_cast<Image_CalcYCC2RGB*>(calc.get()), nullptr);
}

TEST(ColorTables, TellingValues) {
    Exif_MakeTable().makeTables();
    // Each entry is weight * index * 256 rounded on its own: 0.299 * 256 = 76.5 gives 77, and
    // 0.299 * 255 * 256 = 19518.7 gives 19519 rather than 255 * 77. The three entries for 255 add
    // up to 65280 = 255 * 256, so white reaches exactly 255.
    EXPECT_EQ(lumaTerm(TRGB_YCC_RedOffset, 1), 77);
    EXPECT_EQ(lumaTerm(TRGB_YCC_RedOffset, 255), 19519);
    EXPECT_EQ(lumaTerm(TRGB_YCC_GreenOffset, 255), 38319);
    EXPECT_EQ(lumaTerm(TRGB_YCC_BlueOffset, 255), 7442);
    // The index is a signed difference plus 255: -255 maps to 0, no difference to the neutral 128,
    // and +255 to 255.
    for (int offset : {TRGB_YCC_CbOffset, TRGB_YCC_CrOffset}) {
        EXPECT_EQ(TRGB_YCC_TABLE[offset + 0], 0);
        EXPECT_EQ(TRGB_YCC_TABLE[offset + 255], 128);
        EXPECT_EQ(TRGB_YCC_TABLE[offset + 510], 255);
    }
    // Green takes two look-ups. This table turns a chroma pair into a row of TG_RGB_TABLE, whose
    // column is luma: neutral chroma gives row 135, which leaves 100 unchanged, while rows 0 and
    // 269 push luma up or down until it clips.
    EXPECT_EQ(TRB_RGB_TABLE[128 * 256 + 128], 135);
    EXPECT_EQ(TRB_RGB_TABLE[0], 0);
    EXPECT_EQ(TRB_RGB_TABLE[255 * 256 + 255], 269);
    EXPECT_EQ(TG_RGB_TABLE[135 * 256 + 100], 100);
    EXPECT_EQ(TG_RGB_TABLE[0 * 256 + 200], 255);
    EXPECT_EQ(TG_RGB_TABLE[269 * 256 + 100], 0);
    // Red and blue are indexed the other way round from green: luma selects the row and chroma the
    // column.
    EXPECT_EQ(TR_RGB_TABLE[100 * 256 + 128], 100);
    EXPECT_EQ(TB_RGB_TABLE[0 * 256 + 0], 0);
    EXPECT_EQ(TB_RGB_TABLE[255 * 256 + 255], 255);
}

TEST(ColorTables, EncodingThroughTheTables) {
    Exif_MakeTable().makeTables();
    EXPECT_EQ(encodeOne(255, 255, 255), (std::vector<int>{255, 128, 128}));
    EXPECT_EQ(encodeOne(255, 0, 0), (std::vector<int>{76, 85, 255}));
    // Luma drops its fraction: 38319 / 256 = 149.7 gives 149, not 150.
    EXPECT_EQ(encodeOne(0, 255, 0), (std::vector<int>{149, 44, 22}));
    EXPECT_EQ(encodeOne(0, 0, 255), (std::vector<int>{29, 255, 107}));
    // The second argument is a shift, so sample(40, 4) is 40 / 16. Ties go to the even neighbour.
    EXPECT_EQ(Image_TableEncodeMath::sample(3, 1), 2);  // 1.5 -> 2
    EXPECT_EQ(Image_TableEncodeMath::sample(5, 1), 2);  // 2.5 -> 2
    EXPECT_EQ(Image_TableEncodeMath::sample(6, 2), 2);  // 1.5 -> 2
    EXPECT_EQ(Image_TableEncodeMath::sample(40, 4), 2); // 2.5 -> 2
    EXPECT_EQ(Image_TableEncodeMath::sample(56, 4), 4); // 3.5 -> 4
}

TEST(ColorTables, DecodingThroughTheTablesAndBesideTheArithmetic) {
    Exif_MakeTable().makeTables();
    Image_YCC ycc(1, 1);
    ASSERT_EQ(ycc.create(256 * 256, 1), 0);
    Image_RGB table, calc;
    ASSERT_EQ(table.create(256 * 256, 1, Image_RGB::RGB), 0);
    ASSERT_EQ(calc.create(256 * 256, 1, Image_RGB::RGB), 0);
    Image_TableYCC2RGB tableConverter;
    Image_CalcYCC2RGB calcConverter;

    decodeAll(tableConverter, 128, table, ycc);
    const unsigned char* grey = table.pixels + 3 * (128 * 256 + 128);
    EXPECT_EQ(grey[0], 128);
    EXPECT_EQ(grey[1], 128);
    EXPECT_EQ(grey[2], 128);
    decodeAll(tableConverter, 100, table, ycc);
    // Cr is 90 and Cb 150, so red is 100 - 1.402 * 38 = 46.7 and blue 100 + 1.772 * 22 = 139.0,
    // rounded to 47 and 139.
    const unsigned char* p = table.pixels + 3 * (90 * 256 + 150);
    EXPECT_EQ(p[0], 47);
    EXPECT_EQ(p[1], 120);
    EXPECT_EQ(p[2], 139);

    // While neither red nor blue clips, the variants differ by at most one.
    for (int y = 0; y < 256; ++y) {
        decodeAll(tableConverter, y, table, ycc);
        decodeAll(calcConverter, y, calc, ycc);
        for (int i = 0; i < 256 * 256; ++i) {
            const int cb = i & 255, cr = i >> 8;
            const double r = y + 1.402 * (cr - 128), b = y + 1.772 * (cb - 128);
            if (r < 1 || r > 254 || b < 1 || b > 254)
                continue;
            for (int k = 0; k < 3; ++k)
                ASSERT_LE(std::abs(table.pixels[3 * i + k] - calc.pixels[3 * i + k]), 1)
                    << "Y " << y << " Cb " << cb << " Cr " << cr << " component " << k;
        }
    }
}

TEST(ColorTables, TableVariantsOfEveryLayout) {
    Exif_MakeTable().makeTables();
    Image_YCC ycc(2, 2);
    ASSERT_EQ(ycc.create(4, 4), 0);
    for (int i = 0; i < 16; ++i)
        ycc.lumaPlane[i] = static_cast<unsigned char>(40 + 10 * i);
    for (int i = 0; i < 4; ++i) {
        ycc.cbPlane[i] = static_cast<unsigned char>(100 + 10 * i);
        ycc.crPlane[i] = static_cast<unsigned char>(150 - 10 * i);
    }
    for (short positioning : {1, 2}) {
        ycc.positioning = positioning;
        // The caller owns each converted image, hence the smart pointers.
        std::unique_ptr<Image_RGB> rgb(ycc.asRGB()), dib(ycc.asDIB()), pix(ycc.asPix());
        ASSERT_NE(rgb, nullptr);
        ASSERT_NE(dib, nullptr);
        ASSERT_NE(pix, nullptr);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const unsigned char* a = rgb->pixels + y * rgb->rowBytes + 3 * x;
                // DIB rows run bottom-up with blue first, so image row 0 is stored row 3. Pix
                // pixels take four bytes, a zero and then red, green, blue.
                const unsigned char* d = dib->pixels + (3 - y) * dib->rowBytes + 3 * x;
                const unsigned char* m = pix->pixels + y * pix->rowBytes + 4 * x;
                EXPECT_EQ(a[0], d[2]);
                EXPECT_EQ(a[1], d[1]);
                EXPECT_EQ(a[2], d[0]);
                EXPECT_EQ(m[0], 0);
                EXPECT_EQ(a[0], m[1]);
                EXPECT_EQ(a[1], m[2]);
                EXPECT_EQ(a[2], m[3]);
            }
        // And back: the encoders of the three layouts agree.
        std::unique_ptr<Image_YCC> fromRGB(rgb->asYCC(2, 2)), fromDIB(dib->asYCCDIB(2, 2)),
            fromPix(pix->asYCCPix(2, 2));
        ASSERT_NE(fromRGB, nullptr);
        ASSERT_NE(fromDIB, nullptr);
        ASSERT_NE(fromPix, nullptr);
        // 24 bytes are 16 luma samples plus 4 Cb and 4 Cr, so one comparison from lumaPlane relies
        // on the three planes lying back to back.
        EXPECT_EQ(std::memcmp(fromRGB->lumaPlane, fromDIB->lumaPlane, 24), 0);
        EXPECT_EQ(std::memcmp(fromRGB->lumaPlane, fromPix->lumaPlane, 24), 0);
    }
}
