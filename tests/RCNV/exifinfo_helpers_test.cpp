// Text helpers, value lookup and the shutter table of the Exif display block.
#include "ImageClass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace exifinfo_helpers_test {

// A zero numerator over a non-zero denominator is whole and gives "0", but a zero denominator
// gives "0.0". 28/10 is not whole and keeps one decimal, "2.8".
TEST(FractionCalc, WholeOneDecimalOrZero) {
    struct Case {
        long numerator, denominator;
        const char* text;
    };
    const Case cases[] = {{230, 10, "23"}, {184, 10, "18.4"}, {1, 3, "0.3"}, {-5, 2, "-2.5"},
                          {5, 0, "0.0"},   {0, 0, "0.0"},     {0, 7, "0"},   {28, 10, "2.8"}};
    for (const Case& c : cases) {
        // Starting with a text shows that the result replaces it and is not appended.
        std::string text = "previous";
        ImageClass::FractionCalc(c.numerator, c.denominator, text);
        EXPECT_EQ(text, c.text) << c.numerator << "/" << c.denominator;
    }
}

TEST(SpaceTrim, RemovesTrailingWhiteSpaceOnly) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {{"abc  \t\n\r\v\f", "abc"}, {"   ", ""}, {"", ""}, {" a b ", " a b"}, {"x", "x"}};
    for (const Case& c : cases) {
        // SpaceTrim shortens the text in place, so it needs a writable copy rather than the
        // literal.
        char buffer[32];
        std::strcpy(buffer, c.in);
        ImageClass::SpaceTrim(buffer);
        EXPECT_STREQ(buffer, c.out) << '"' << c.in << '"';
    }
    // A null pointer must be accepted; the check is that the call returns.
    ImageClass::SpaceTrim(nullptr);
}

TEST(ExifToCAMKIT, LooksUpValuesAndRanges) {
    // 0xFFFF stays 0xFFFF; a value not in the table gives the table's default, or 0 with a flag.
    EXPECT_EQ(ImageClass::ExifToCAMKIT(ImageClass::lWhiteBalance_tbl, 0xFFFF, 0), 0xFFFF);
    EXPECT_EQ(ImageClass::ExifToCAMKIT(ImageClass::lWhiteBalance_tbl, 0x301, 0), 0x8002);
    // 0xF04 still gets a code of its own, while 0xF05 right after it is no longer in the table.
    EXPECT_EQ(ImageClass::ExifToCAMKIT(ImageClass::lWhiteBalance_tbl, 0xF04, 0), 0x800A);
    EXPECT_EQ(ImageClass::ExifToCAMKIT(ImageClass::lWhiteBalance_tbl, 0xF05, 0), 2);
    EXPECT_EQ(ImageClass::ExifToCAMKIT(ImageClass::lWhiteBalance_tbl, 0xF05, 1), 0);
    EXPECT_EQ(ImageClass::ExifToCAMKIT(ImageClass::lShadowTone_tbl, -56, 0), 35);
    EXPECT_EQ(ImageClass::ExifToCAMKIT(ImageClass::lShadowTone_tbl, 64, 0), -20);
    // 0xF5 read as a signed byte is -11, and the result is ten times that.
    EXPECT_EQ(ImageClass::ExifToCAMKIT(ImageClass::lBlackImageTone_tbl, 0xF5, 0), -110);
    EXPECT_EQ(ImageClass::ExifToCAMKIT(ImageClass::lNoiseReduction_tbl, 0x2E0, 0), 0x8000);
    EXPECT_EQ(ImageClass::ExifToCAMKIT(ImageClass::lRegionOfInterestInfo_tbl, 0x84, 0), 2);
    EXPECT_EQ(ImageClass::ExifToCAMKIT(ImageClass::lToneStyle1_tbl, 0x7000, 0), 0x10);
    EXPECT_EQ(ImageClass::ExifToCAMKIT(ImageClass::lHeifImageQuality_tbl, 6, 0), 0x15);
}

TEST(ShutterSpeedTable, ConventionalDenominatorsForTimeValues) {
    struct Case {
        double timeValue;
        double denominator;
    };
    // The table holds the customary number near 2 to the power of the time value: 2^10 is 1024 but
    // gives 1000, and 2^7 is 128 but gives 125.
    const Case cases[] = {{20.0, 1000000}, {10.0, 1000}, {7.0, 125}, {6.0, 60},  {5.0, 30},  {4.0, 15},
                          {1.0, 2},        {0.5, 1.5},   {0.0, 1},   {8.0, 250}, {9.0, 500}, {13.0, 8000}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ImageClass::getShutterSpeedValue(c.timeValue), c.denominator) << c.timeValue;
    }
    // 20.1 and -0.1 lie just outside the table and 7.05 lies between two rows. There is no
    // rounding to the nearest row, and 0 means not found.
    for (double other : {20.1, -0.1, 7.05, 1e300}) {
        EXPECT_EQ(ImageClass::getShutterSpeedValue(other), 0) << other;
    }
    // Rows run from 20.0 down in steps of 0.1, and longer times never get larger denominators.
    for (int i = 0; i < 201; ++i) {
        // The tolerance is needed because most tenths have no exact binary form. Row 130, for
        // example, stands for 7.0.
        EXPECT_NEAR(g_ShutterSpeedTbl[i].dTimeValue, 20.0 - i / 10.0, 1e-9);
        if (i > 0) {
            EXPECT_LE(g_ShutterSpeedTbl[i].dDenominator, g_ShutterSpeedTbl[i - 1].dDenominator);
        }
    }
}

} // namespace exifinfo_helpers_test
