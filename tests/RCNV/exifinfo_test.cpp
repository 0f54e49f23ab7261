// The Exif display block of generated JPEG, TIFF, HEIF and ORW files: each field against the values
// put into the file, the value tables, the texts and the record's fixed layout.
#include "ImageClassTestUtil.h"

#include "../support/HeifLibheif.h"
#include "exif.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>

namespace exifinfo_test {

using namespace imagetest;
using Cond = ImageClass::Exif_ShootCond;

namespace {

// The elements of the block's lists (unaligned inside the packed record).
std::vector<long> List(const _RCNV_EXIF_INFO& block, size_t offset, size_t count) {
    std::vector<long> values(count);
    // offset is in bytes and count in elements, so the two together must stay within the record.
    std::memcpy(values.data(), reinterpret_cast<const char*>(&block) + offset, count * sizeof(long));
    return values;
}
std::vector<long> FocusAreas(const _RCNV_EXIF_INFO& block) {
    return List(block, offsetof(_RCNV_EXIF_INFO, lFocusArea), 10);
}
std::vector<long> MakerList(const _RCNV_EXIF_INFO& block) {
    return List(block, offsetof(_RCNV_EXIF_INFO, lMakerList), 16);
}

// Every code field of the block with its name, in layout order (copied: the record is packed).
std::vector<std::pair<const char*, long>> Codes(const _RCNV_EXIF_INFO& b) {
    // Each field is converted to a plain long first, because the pair would otherwise take a
    // reference to a member of a packed record, which may be misaligned.
    return {{"ImageQuality", long(b.lImageQuality)},
            {"OrwHeaderValue", long(b.lOrwHeaderValue)},
            {"BitDepth", long(b.lBitDepth)},
            {"RawFrame", long(b.lRawFrame)},
            {"ColorManagement", long(b.lColorManagement)},
            {"ExposureProgram", long(b.lExposureProgram)},
            {"MeteringMode", long(b.lMeteringMode)},
            {"DynamicRange", long(b.lDynamicRange)},
            {"ToneStyle", long(b.lToneStyle)},
            {"BlackImageTone1", long(b.lBlackImageTone1)},
            {"BlackImageTone2", long(b.lBlackImageTone2)},
            {"WhiteBalance", long(b.lWhiteBalance)},
            {"1005", long(b.lMakerTag1005)},
            {"100A1", long(b.lMakerTag100A1)},
            {"100A2", long(b.lMakerTag100A2)},
            {"1041", long(b.lToneTag1041)},
            {"1040", long(b.lToneTag1040)},
            {"Color", long(b.lColor)},
            {"Sharpness", long(b.lSharpness)},
            {"NoiseReduction", long(b.lNoiseReduction)},
            {"Clarity", long(b.lClarity)},
            {"PortraitEnhancer", long(b.lPortraitEnhancer)},
            {"1045", long(b.lMakerTag1045)},
            {"GrainEffect", long(b.lGrainEffect)},
            {"104E", long(b.lMakerTag104E)},
            {"1047", long(b.lMakerTag1047)},
            {"GrainSize", long(b.lGrainSize)},
            {"104A", long(b.lMakerTag104A)},
            {"102DKind", long(b.lMakerTag102DKind)},
            {"102BValue", long(b.lMakerTag102BValue)},
            {"1023Value1", long(b.lMakerTag1023Value1)},
            {"1023Value2", long(b.lMakerTag1023Value2)},
            {"ShutterType", long(b.lShutterType)},
            {"CompositeImage", long(b.lCompositeImage)},
            {"DynamicRangeKind", long(b.lDynamicRangeKind)},
            {"1037", long(b.lMakerTag1037)},
            {"144E", long(b.lMakerTag144E)},
            {"144F", long(b.lMakerTag144F)},
            {"9405x10", long(b.lExifTag9405x10)},
            {"144Dx10", long(b.lMakerTag144Dx10)}};
}

long Code(const _RCNV_EXIF_INFO& block, const std::string& name) {
    for (const auto& [field, value] : Codes(block)) {
        if (name == field) {
            return value;
        }
    }
    // A misspelt field name in a case table is reported here; the -1 only gives the function
    // something to return.
    ADD_FAILURE() << "no field " << name;
    return -1;
}

// An Exif IFD with the capture date and the Exif version.
Ifd BaseExif() {
    Ifd exif;
    exif.Undefined(0x9000, {'0', '2', '3', '0'}).Ascii(0x9003, "2023:05:01 10:20:30");
    return exif;
}

// The helpers all end in Info, which writes the bytes to a file and reads it through the service,
// so a test sees what a caller of the service would see.
class ExifInformation : public ImageClassTest {
protected:
    Cond Info(const std::string& name, const Bytes& bytes) {
        Cond out;
        // EXPECT is used because a function that returns a value cannot use ASSERT. After a
        // failure the test goes on with the record as it is.
        EXPECT_EQ(Service().GetExifInformation(&out, Write(name, bytes).c_str()), RCNV_OK) << name;
        return out;
    }
    _RCNV_EXIF_INFO Block(const std::string& name, const Bytes& bytes) { return Info(name, bytes).tExifInfo; }
    // A JPEG whose Exif IFD gets extra tags.
    _RCNV_EXIF_INFO WithExif(const std::function<void(Ifd&)>& fill) {
        Ifd exif = BaseExif();
        fill(exif);
        return Block("exif.jpg", JpegWithExif(CameraIfd0("ORVANTIS", "OV-1", exif)));
    }
    // A JPEG with a maker note.
    _RCNV_EXIF_INFO WithMaker(const std::function<void(Ifd&)>& fill) {
        Ifd maker;
        fill(maker);
        Ifd exif = BaseExif();
        exif.MakerNote(maker);
        return Block("maker.jpg", JpegWithExif(CameraIfd0("ORVANTIS", "OV-1", exif)));
    }
};

} // namespace

// The offsets stand for the start of the codes, a list further on and the user comment near the
// end. A field inserted, removed or resized before one of them moves its number. The comment
// starts at 3468, which leaves 3980 - 3468 = 512 bytes to the end.
TEST(ExifInfoRecord, LayoutCrossesTheLibraryBoundaryUnchanged) {
    EXPECT_EQ(sizeof(_RCNV_EXIF_INFO), 3980u);
    EXPECT_EQ(offsetof(_RCNV_EXIF_INFO, lImageQuality), 1320u);
    EXPECT_EQ(offsetof(_RCNV_EXIF_INFO, lFocusArea), 1684u);
    EXPECT_EQ(offsetof(_RCNV_EXIF_INFO, strUserComment), 3468u);
}

TEST_F(ExifInformation, AJpegWithoutMakerNoteKeepsEveryMakerCodeAtItsDefault) {
    Ifd exif = BaseExif();
    const Cond cond = Info("plain.jpg", JpegWithExif(CameraIfd0("ORVANTIS", "OV-1", exif)));
    const _RCNV_EXIF_INFO& b = cond.tExifInfo;
    // Going through Codes means that a field added there is checked here as well. 65535 is the
    // code for a value that the file does not give.
    for (const auto& [name, value] : Codes(b)) {
        // Bit depth is the exception, since it does not need the maker note: this JPEG gets 1
        // without one.
        if (std::string(name) == "BitDepth") {
            EXPECT_EQ(value, 1) << name;
        } else {
            EXPECT_EQ(value, 65535) << name;
        }
    }
    EXPECT_EQ(FocusAreas(b), std::vector<long>(10, 65535));
    EXPECT_EQ(MakerList(b), std::vector<long>(16, 65535));
    EXPECT_EQ(long(b.lFocusAreaCount), 0);
    EXPECT_EQ(long(b.lMakerListCount), 0);
    EXPECT_EQ(long(b.lISOSensitivity), 0);
    EXPECT_STREQ(b.strCamera, "ORVANTIS OV-1");
    EXPECT_STREQ(b.strSoftware, "Firmware 1.0");
    // The base IFD has neither 0xA002 nor 0xA003, and without them there is no size text.
    EXPECT_STREQ(b.strImageSize, "");
    // The shooting condition read in the same pass defaults its dynamic range to 65535 here.
    EXPECT_EQ(cond.lShotDynamicRange, 0xFFFF);
}

TEST_F(ExifInformation, ImageSizeStandsOnItsSideByOrientation) {
    struct Case {
        std::optional<uint16_t> orientation;
        const char* expected;
    };
    // Orientations 5, 6 and 8 turn the picture by a quarter, so width and height change places; 1,
    // 3 and a missing tag leave them as stored.
    const Case cases[] = {{1, "4000 x 3000"}, {3, "4000 x 3000"}, {5, "3000 x 4000"},
                          {6, "3000 x 4000"}, {8, "3000 x 4000"}, {std::nullopt, "4000 x 3000"}};
    for (const Case& c : cases) {
        Ifd exif = BaseExif();
        exif.Long(0xA002, {4000}).Long(0xA003, {3000});
        Ifd ifd0 = CameraIfd0("ORVANTIS", "OV-1", exif);
        if (c.orientation) {
            ifd0.Short(0x0112, {*c.orientation});
        }
        EXPECT_STREQ(Block("size.jpg", JpegWithExif(ifd0)).strImageSize, c.expected)
            << (c.orientation ? *c.orientation : 0);
    }
    // One dimension is not enough: the text shows both or stays empty.
    Ifd onlyWidth = BaseExif();
    onlyWidth.Long(0xA002, {4000});
    EXPECT_STREQ(Block("size.jpg", JpegWithExif(CameraIfd0("ORVANTIS", "OV-1", onlyWidth))).strImageSize, "");
}

TEST_F(ExifInformation, ExposureTexts) {
    struct Case {
        const char* name;
        std::function<void(Ifd&)> fill;
        const char* shutter;
        const char* aperture;
        const char* focal;
        const char* bias;
    };
    const Case cases[] = {
        {"typical",
         [](Ifd& e) {
             e.Rational(0x829A, {{1, 250}}).Rational(0x829D, {{28, 10}});
         },
         "1/250", "F2.8", "", ""},
        {"whole seconds, F2.0",
         [](Ifd& e) {
             e.Rational(0x829A, {{2, 1}}).Rational(0x829D, {{20, 10}});
         },
         "2", "F2.0", "", ""},
        {"fraction of seconds, F11",
         [](Ifd& e) {
             // A time above one second is shown as a decimal number, 3/2 as 1.5, and not as a
             // fraction. F11 has no decimal, whereas the smaller whole aperture above keeps one,
             // F2.0.
             e.Rational(0x829A, {{3, 2}}).Rational(0x829D, {{110, 10}});
         },
         "1.5", "F11", "", ""},
        {"reduced inverse, F below 0.1",
         [](Ifd& e) {
             // The inverse is computed, 1250 / 10 = 125, so the text is reduced. The aperture 1/20
             // = 0.05 is below 0.1 and gives no text.
             e.Rational(0x829A, {{10, 1250}}).Rational(0x829D, {{1, 20}});
         },
         "1/125", "", "", ""},
        {"inexact inverse, F9.5",
         [](Ifd& e) {
             e.Rational(0x829A, {{3, 1000}}).Rational(0x829D, {{95, 10}});
         },
         "1/333.3", "F9.5", "", ""},
        {"zero time, zero denominator",
         [](Ifd& e) {
             // A time of zero cannot be inverted and is shown as "0". The zero denominator leaves
             // the aperture text empty.
             e.Rational(0x829A, {{0, 1}}).Rational(0x829D, {{28, 0}});
         },
         "0", "", "", ""},
        {"APEX 7 and aperture value 6",
         [](Ifd& e) {
             // Without 0x829A and 0x829D the APEX values are used. Time value 7 has 125 in the
             // shutter table, and aperture value 6 means 2 to the power 6/2, which is 8.
             e.SRational(0x9201, {{7, 1}}).Rational(0x9202, {{6, 1}});
         },
         "1/125", "F8.0", "", ""},
        {"APEX -1",
         [](Ifd& e) {
             // A negative time value stands for more than a second. -1 gives 2 seconds, the number
             // that the shutter table has for 1.0, without the "1/".
             e.SRational(0x9201, {{-1, 1}});
         },
         "2", "", "", ""},
        {"APEX -0.5",
         [](Ifd& e) {
             // The exact time would be 2 to the power 0.5, about 1.41; the customary 1.5 is shown.
             e.SRational(0x9201, {{-1, 2}});
         },
         "1.5", "", "", ""},
        {"APEX 0",
         [](Ifd& e) {
             // The table's denominator for 0.0 is 1, and one second is shown as "1" and not as
             // "1/1".
             e.SRational(0x9201, {{0, 1}});
         },
         "1", "", "", ""},
        {"APEX beyond the table",
         [](Ifd& e) {
             // The table ends at 20.0 and has nothing for 25, which must lead to an empty text and
             // not to "1/0".
             e.SRational(0x9201, {{25, 1}});
         },
         "", "", "", ""},
        {"focal lengths",
         [](Ifd& e) {
             e.Rational(0x920A, {{230, 10}});
         },
         "", "", "23mm", ""},
        {"focal length with a decimal",
         [](Ifd& e) {
             e.Rational(0x920A, {{184, 10}});
         },
         "", "", "18.4mm", ""},
        {"focal length over zero",
         [](Ifd& e) {
             // Unlike the aperture, a focal length over zero is not left empty: it shows the same
             // 0.0 that FractionCalc gives for a zero denominator.
             e.Rational(0x920A, {{184, 0}});
         },
         "", "", "0.0mm", ""},
        {"negative bias",
         [](Ifd& e) {
             e.SRational(0x9204, {{-7, 10}});
         },
         "", "", "", "-0.7"},
        {"bias in thirds",
         [](Ifd& e) {
             e.SRational(0x9204, {{1, 3}});
         },
         "", "", "", "0.3"},
        {"bias over zero",
         [](Ifd& e) {
             e.SRational(0x9204, {{1, 0}});
         },
         "", "", "", "0.0"},
    };
    // Each case is compared on all four texts, so the empty expectations check that a tag does not
    // fill a text that belongs to another.
    for (const Case& c : cases) {
        const _RCNV_EXIF_INFO b = WithExif(c.fill);
        EXPECT_STREQ(b.strShutterSpeed, c.shutter) << c.name;
        EXPECT_STREQ(b.strAperture, c.aperture) << c.name;
        EXPECT_STREQ(b.strFocalLength, c.focal) << c.name;
        EXPECT_STREQ(b.strExposureBias, c.bias) << c.name;
    }
}

TEST_F(ExifInformation, ExifCodes) {
    struct Case {
        const char* name;
        std::function<void(Ifd&)> fill;
        const char* field;
        long expected;
    };
    // The block has its own numbering: Exif program 1 becomes 4 and program 4 becomes 3. A value
    // outside the table gives 0, as program 9 and metering 6 do, while metering 0 counts as not
    // given and gives 65535.
    const Case cases[] = {
        {"program 1", [](Ifd& e) { e.Short(0x8822, {1}); }, "ExposureProgram", 4},
        {"program 4", [](Ifd& e) { e.Short(0x8822, {4}); }, "ExposureProgram", 3},
        {"program unknown", [](Ifd& e) { e.Short(0x8822, {9}); }, "ExposureProgram", 0},
        {"metering 3", [](Ifd& e) { e.Short(0x9207, {3}); }, "MeteringMode", 4},
        {"metering 5", [](Ifd& e) { e.Short(0x9207, {5}); }, "MeteringMode", 3},
        {"metering 0", [](Ifd& e) { e.Short(0x9207, {0}); }, "MeteringMode", 0xFFFF},
        {"metering unknown", [](Ifd& e) { e.Short(0x9207, {6}); }, "MeteringMode", 0},
        {"composite", [](Ifd& e) { e.Short(0xA460, {2}); }, "CompositeImage", 2},
        {"tag 9405",
         [](Ifd& e) {
             // The field holds ten times the value as an integer, so 25/10 gives 25.
             e.SRational(0x9405, {{25, 10}});
         },
         "9405x10", 25},
        {"tag 9405 negative",
         [](Ifd& e) {
             e.SRational(0x9405, {{-31, 10}});
         },
         "9405x10", -31},
        {"tag 9405 over zero",
         [](Ifd& e) {
             // A zero denominator leaves no value to scale, so the code stays at its default of
             // 65535.
             e.SRational(0x9405, {{25, 0}});
         },
         "9405x10", 0xFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Code(WithExif(c.fill), c.field), c.expected) << c.name;
    }
}

TEST_F(ExifInformation, IsoSensitivity) {
    struct Case {
        const char* name;
        std::function<void(Ifd&)> fill;
        long expected;
    };
    // 0x8827 is a 16-bit value, so 0xFFFF sends the reader to another tag for larger numbers.
    // 0x8830 chooses it: 1 leads to 0x8831, 2 to 0x8832 and 3 to 0x8833, while 0 leads nowhere and
    // gives 0. A rating of 0 is not such a reference, so the 3200 beside it is ignored.
    const Case cases[] = {
        {"ratings", [](Ifd& e) { e.Short(0x8827, {200}); }, 200},
        {"zero", [](Ifd& e) { e.Short(0x8827, {0}).Short(0x8830, {1}).Long(0x8831, {3200}); }, 0},
        {"standard output",
         [](Ifd& e) { e.Short(0x8827, {0xFFFF}).Short(0x8830, {1}).Long(0x8831, {102400}); }, 102400},
        {"recommended index",
         [](Ifd& e) { e.Short(0x8827, {0xFFFF}).Short(0x8830, {2}).Long(0x8832, {80000}); }, 80000},
        {"ISO speed", [](Ifd& e) { e.Short(0x8827, {0xFFFF}).Short(0x8830, {3}).Long(0x8833, {70000}); },
         70000},
        {"other type", [](Ifd& e) { e.Short(0x8827, {0xFFFF}).Short(0x8830, {0}).Long(0x8831, {3200}); }, 0},
        {"absent", [](Ifd&) {}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(long(WithExif(c.fill).lISOSensitivity), c.expected) << c.name;
    }
}

TEST_F(ExifInformation, LensTexts) {
    struct Case {
        const char* name;
        std::function<void(Ifd& exif, Ifd& maker)> fill;
        const char* expected;
    };
    const Case cases[] = {
        {"lens model", [](Ifd& e, Ifd&) { e.Ascii(0xA433, "ORVANTIS").Ascii(0xA434, "OV 12-40mm"); },
         "ORVANTIS OV 12-40mm"},
        {"zoom from the maker's range",
         [](Ifd&, Ifd& m) {
             // The apertures at both ends are equal, 28/10, so F2.8 is shown once; the focal
             // lengths differ and are shown as a range.
             m.Rational(0x1404, {{12, 1}}).Rational(0x1405, {{40, 1}}).Rational(0x1406, {{28, 10}});
             m.Rational(0x1407, {{28, 10}});
         },
         "12-40mm F2.8"},
        {"prime from the maker's range",
         [](Ifd&, Ifd& m) {
             // The reverse of the case above: 45 twice is shown as a single length, and 1.8 and
             // 2.2 as an aperture range.
             m.Rational(0x1404, {{45, 1}}).Rational(0x1405, {{45, 1}}).Rational(0x1406, {{18, 10}});
             m.Rational(0x1407, {{22, 10}});
         },
         "45mm F1.8-2.2"},
        {"incomplete range",
         [](Ifd&, Ifd& m) {
             // 0x1407 is missing, and three of the four values give no text at all rather than a
             // partial one.
             m.Rational(0x1404, {{12, 1}}).Rational(0x1405, {{40, 1}}).Rational(0x1406, {{28, 10}});
         },
         ""},
    };
    for (const Case& c : cases) {
        Ifd exif = BaseExif();
        Ifd maker;
        c.fill(exif, maker);
        exif.MakerNote(maker);
        EXPECT_STREQ(Block("lens.jpg", JpegWithExif(CameraIfd0("ORVANTIS", "OV-1", exif))).strLens,
                     c.expected)
            << c.name;
    }
}

// Tone style and colour depend on each other. Saturation 0x301 or 0x310 decides the tone style, 8
// or 0xA, and leaves no colour. With saturation 0x100 the style comes from 0x1401, where 0x120
// gives 3, and the colour is 20. Without 0x1003 neither code is set, even though 0x1401 is there.
TEST_F(ExifInformation, MakerCodesThroughTheirTables) {
    struct Case {
        const char* name;
        std::function<void(Ifd&)> fill;
        std::vector<std::pair<const char*, long>> expected;
    };
    // Two kinds of odd values are kept apart. A value missing from a table gives that table's own
    // fallback: white balance 0x1234 gives 2 and noise reduction 0x123 gives 0x2000. Some values
    // count as nothing set and give 65535, as white balance 0x8000, shutter type 0xFFFE and -32768
    // in 0x144F do.
    const Case cases[] = {
        {"tone style from the saturation",
         [](Ifd& m) { m.Short(0x1003, {0x301}).Short(0x1401, {0x120}); },
         {{"ToneStyle", 8}, {"Color", 0xFFFF}}},
        {"tone style 0x310",
         [](Ifd& m) { m.Short(0x1003, {0x310}); },
         {{"ToneStyle", 0xA}, {"Color", 0xFFFF}}},
        {"tone style and colour",
         [](Ifd& m) { m.Short(0x1003, {0x100}).Short(0x1401, {0x120}); },
         {{"ToneStyle", 3}, {"Color", 20}}},
        {"unknown tone style and colour",
         [](Ifd& m) { m.Short(0x1003, {0x123}).Short(0x1401, {0x121}); },
         {{"ToneStyle", 1}, {"Color", 0}}},
        {"no saturation",
         [](Ifd& m) { m.Short(0x1401, {0x120}); },
         {{"ToneStyle", 0xFFFF}, {"Color", 0xFFFF}}},
        {"white balance", [](Ifd& m) { m.Short(0x1002, {0x300}); }, {{"WhiteBalance", 0x8001}}},
        {"white balance range", [](Ifd& m) { m.Short(0x1002, {0xF03}); }, {{"WhiteBalance", 0x800A}}},
        {"white balance unknown", [](Ifd& m) { m.Short(0x1002, {0x1234}); }, {{"WhiteBalance", 2}}},
        {"white balance 0x8000", [](Ifd& m) { m.Short(0x1002, {0x8000}); }, {{"WhiteBalance", 0xFFFF}}},
        {"shadow tones",
         [](Ifd& m) { m.SShort(0x1041, {-64}).SShort(0x1040, {48}); },
         {{"1041", 40}, {"1040", -20}}},
        {"shadow tones off the table",
         [](Ifd& m) { m.SShort(0x1041, {7}).SShort(0x1040, {-8}); },
         {{"1041", 0}, {"1040", 5}}},
        {"sharpness", [](Ifd& m) { m.Short(0x1001, {0x84}); }, {{"Sharpness", 10}}},
        {"noise reduction", [](Ifd& m) { m.Short(0x100E, {0x1E0}); }, {{"NoiseReduction", 0x5000}}},
        {"noise reduction unknown", [](Ifd& m) { m.Short(0x100E, {0x123}); }, {{"NoiseReduction", 0x2000}}},
        {"clarity", [](Ifd& m) { m.SShort(0x100F, {-3000}); }, {{"Clarity", -30}}},
        {"portrait enhancer", [](Ifd& m) { m.Short(0x1450, {0x30}); }, {{"PortraitEnhancer", 3}}},
        {"portrait enhancer unknown", [](Ifd& m) { m.Short(0x1450, {0x70}); }, {{"PortraitEnhancer", 1}}},
        {"tag 1045 off", [](Ifd& m) { m.Short(0x1045, {0}); }, {{"1045", 2}}},
        {"tag 1045 on", [](Ifd& m) { m.Short(0x1045, {1}); }, {{"1045", 1}}},
        {"tag 1045 other", [](Ifd& m) { m.Short(0x1045, {2}); }, {{"1045", 0xFFFF}}},
        {"grain",
         [](Ifd& m) { m.Short(0x1048, {0x10}).Short(0x1047, {0x40}).Short(0x104C, {0x20}); },
         {{"GrainEffect", 2}, {"1047", 3}, {"GrainSize", 2}}},
        {"smooth skin",
         [](Ifd& m) { m.Short(0x104E, {0x40}).Short(0x104A, {0x33}); },
         {{"104E", 3}, {"104A", 1}}},
        {"black tones",
         [](Ifd& m) { m.Short(0x1049, {0x12}).Short(0x104B, {0xEE}); },
         {{"BlackImageTone1", 180}, {"BlackImageTone2", -180}}},
        {"black tones off the table",
         [](Ifd& m) { m.Short(0x1049, {0x50}).Short(0x104B, {0xFFFF}); },
         {{"BlackImageTone1", 0}, {"BlackImageTone2", 0xFFFF}}},
        {"tag 1005 and 100A",
         [](Ifd& m) {
             // 0x100A has two values, each with a code of its own: 100 gives 5 and 41 gives 2.
             m.Short(0x1005, {7}).Long(0x100A, {100, 41});
         },
         {{"1005", 7}, {"100A1", 5}, {"100A2", 2}}},
        {"tag 102D kind 2, high nibble of 102B",
         [](Ifd& m) { m.Long(0x102D, {0x52}).Short(0x102B, {0x37}); },
         {{"102DKind", 0x8002}, {"102BValue", 3}}},
        {"tag 102D kind 1, low nibble of 102B",
         [](Ifd& m) { m.Long(0x102D, {0x01}).Short(0x102B, {0x37}); },
         {{"102DKind", 0x8001}, {"102BValue", 7}}},
        {"tag 102D kind 0, nibble 15",
         [](Ifd& m) { m.Long(0x102D, {0x00}).Short(0x102B, {0xF1}); },
         {{"102DKind", 1}, {"102BValue", 0xFFFF}}},
        {"tag 1023",
         [](Ifd& m) {
             // In the cases just above, the low digit of 0x102D picks the kind, and the kind picks
             // the half of 0x102B: from 0x37, kind 2 takes the high 3 and kind 1 the low 7, and a
             // half of 15 counts as no value. In tag 1023 a 0 counts as no value, while 9 is
             // passed on.
             m.Short(0x1023, {0, 9});
         },
         {{"1023Value1", 0xFFFF}, {"1023Value2", 9}}},
        {"shutter type", [](Ifd& m) { m.Short(0x1050, {0x10}); }, {{"ShutterType", 1}}},
        {"shutter type unknown", [](Ifd& m) { m.Short(0x1050, {5}); }, {{"ShutterType", 0}}},
        {"shutter type 0xFFFE", [](Ifd& m) { m.Short(0x1050, {0xFFFE}); }, {{"ShutterType", 0xFFFF}}},
        {"tag 1037", [](Ifd& m) { m.Short(0x1037, {12}); }, {{"1037", 12}}},
        {"tags 144E and 144F",
         [](Ifd& m) { m.SShort(0x144E, {-5}).SShort(0x144F, {-32768}); },
         {{"144E", -5}, {"144F", 0xFFFF}}},
        {"tag 144D",
         [](Ifd& m) {
             m.SRational(0x144D, {{-15, 10}});
         },
         {{"144Dx10", -15}}},
        {"dynamic range", [](Ifd& m) { m.Short(0x1402, {1}).Short(0x1403, {400}); }, {{"DynamicRange", 400}}},
        {"HDR at 400",
         [](Ifd& m) { m.Long(0x1150, {0x80}).Short(0x1402, {1}).Short(0x1403, {400}); },
         {{"DynamicRangeKind", 2}}},
        {"HDR at 800",
         [](Ifd& m) { m.Long(0x1150, {0x80}).Short(0x1402, {0}).Short(0x140B, {800}); },
         {{"DynamicRangeKind", 3}}},
        {"HDR at 200",
         [](Ifd& m) { m.Long(0x1150, {0x80}).Short(0x1402, {1}).Short(0x1403, {200}); },
         {{"DynamicRangeKind", 1}}},
        {"HDR in mode 3",
         [](Ifd& m) { m.Long(0x1150, {0x80}).Short(0x1443, {1}).Short(0x1444, {3}); },
         {{"DynamicRangeKind", 4}}},
        {"no HDR",
         [](Ifd& m) { m.Long(0x1150, {0x40}).Short(0x1443, {1}).Short(0x1444, {3}); },
         {{"DynamicRangeKind", 0xFFFF}}},
    };
    // The last cases above show how the HDR kind is found. With 0x40 in 0x1150 the code stays at
    // 65535. With 0x80 the dynamic range decides, 200, 400 and 800 giving 1, 2 and 3, or mode 3 in
    // 0x1444 gives 4. The range is taken from 0x1403 when 0x1402 is 1 and from 0x140B when it is
    // 0.
    for (const Case& c : cases) {
        const _RCNV_EXIF_INFO b = WithMaker(c.fill);
        for (const auto& [field, value] : c.expected) {
            EXPECT_EQ(Code(b, field), value) << c.name << ": " << field;
        }
    }
}

TEST_F(ExifInformation, FocusAreasAreListedOnce) {
    struct Case {
        std::vector<uint16_t> values;
        std::vector<long> codes;
    };
    // The codes keep the order in which the values first give them, and a repeated code is left
    // out: 11, 11 gives 5 once. 30 gives no code, so ten of them leave the list empty, and the 12
    // in eleventh place is not reached. 65535 can be a listed code too, as in the third case.
    const Case cases[] = {
        {{1, 11}, {1, 5}},
        {{11, 1}, {5, 1}},
        {{11, 11, 14, 30, 0xFFFF, 0x100, 99, 0x1000, 0x20, 0xFFFF}, {5, 1, 2, 0xFFFF}},
        {{2, 3, 26, 27, 23}, {1, 7, 6}},
        // Only the first ten values count.
        {{30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 12}, {}},
    };
    for (const Case& c : cases) {
        const _RCNV_EXIF_INFO b = WithMaker([&](Ifd& m) { m.Short(0x4180, c.values); });
        std::vector<long> expected = c.codes;
        // The size is taken before the resize below, which would make it 10. The count is what
        // separates a listed 65535 from the filler.
        EXPECT_EQ(long(b.lFocusAreaCount), static_cast<long>(expected.size()));
        expected.resize(10, 0xFFFF);
        EXPECT_EQ(FocusAreas(b), expected) << c.values.size();
    }
}

TEST_F(ExifInformation, MakerListOfTag1428) {
    // 0x1427 says how many values count: four are stored but it says 3, so the 8 is left out.
    _RCNV_EXIF_INFO b = WithMaker([](Ifd& m) { m.Short(0x1427, {3}).Short(0x1428, {5, 6, 7, 8}); });
    EXPECT_EQ(long(b.lMakerListCount), 3);
    std::vector<long> expected(16, 0xFFFF);
    expected[0] = 5, expected[1] = 6, expected[2] = 7;
    EXPECT_EQ(MakerList(b), expected);

    // Twenty values with a matching count are more than the list holds, so the count is cut to 16.
    // The values start at 100, so the last one kept, at index 15, is 115.
    std::vector<uint16_t> many(20);
    for (uint16_t i = 0; i < 20; ++i) {
        many[i] = static_cast<uint16_t>(100 + i);
    }
    b = WithMaker([&](Ifd& m) { m.Short(0x1427, {20}).Short(0x1428, many); });
    EXPECT_EQ(long(b.lMakerListCount), 16);
    EXPECT_EQ(MakerList(b)[15], 115);
}

TEST_F(ExifInformation, TextsLoseTheirTrailingWhiteSpace) {
    // The tag holds two halves, the photographer's from 0 and the editor's from 256. Each
    // replacement overwrites as many zeros as it has characters, so the size stays 512 and the
    // editor's half stays in place.
    std::string copyright(512, '\0');
    copyright.replace(0, 15, "Photographer \t ");
    copyright.replace(256, 8, "Editor  ");
    Ifd exif = BaseExif();
    // A user comment begins with an 8-byte character code, here ASCII padded with zeros. Only the
    // text after it is shown, without its trailing blanks.
    exif.Undefined(0x9286, rawgen::Bytes({'A', 'S', 'C', 'I', 'I', 0, 0, 0, 'N', 'i', 'c', 'e', ' ', ' '}));
    Ifd ifd0 = CameraIfd0("ORVANTIS", "OV-1", exif);
    ifd0.AsciiN(0x8298, copyright, 512).Ascii(0x013B, "A. Artist   ");
    _RCNV_EXIF_INFO b = Block("texts.jpg", JpegWithExif(ifd0));
    EXPECT_STREQ(b.strCopyrightPhotographer, "Photographer");
    EXPECT_STREQ(b.strCopyrightEditor, "Editor");
    EXPECT_STREQ(b.strArtist, "A. Artist");
    EXPECT_STREQ(b.strUserComment, "Nice");

    // Without the photographer's half neither half is shown; a comment of blanks shows nothing.
    std::string editorOnly(512, '\0');
    editorOnly.replace(256, 6, "Editor");
    Ifd blankExif = BaseExif();
    blankExif.Undefined(0x9286, rawgen::Bytes({'A', 'S', 'C', 'I', 'I', 0, 0, 0, ' ', ' ', ' '}));
    Ifd blank = CameraIfd0("ORVANTIS", "OV-1", blankExif);
    blank.AsciiN(0x8298, editorOnly, 512);
    b = Block("blank.jpg", JpegWithExif(blank));
    EXPECT_STREQ(b.strCopyrightPhotographer, "");
    EXPECT_STREQ(b.strCopyrightEditor, "");
    EXPECT_STREQ(b.strUserComment, "");
}

TEST_F(ExifInformation, ColourManagement) {
    // The tags set here are enough to pass as Adobe RGB once the gamma of 22/10 = 2.2 is added, so
    // the case without it stops at that one step.
    const auto uncalibrated = [](Ifd& ifd0, Ifd& exif, bool withGamma) {
        ifd0.Rational(0x013E, {{3127, 10000}, {3290, 10000}})
            .Rational(0x013F, {{64, 100}, {33, 100}, {21, 100}, {71, 100}, {15, 100}, {6, 100}})
            .Rational(0x0211, {{299, 1000}, {587, 1000}, {114, 1000}});
        exif.Short(0xA001, {0xFFFF});
        if (withGamma) {
            exif.Rational(0xA500, {{22, 10}});
        }
    };
    struct Case {
        const char* name;
        std::function<void(Ifd& ifd0, Ifd& exif)> fill;
        long expected;
        const char* logged;
    };
    const Case cases[] = {
        {"sRGB", [](Ifd&, Ifd& e) { e.Short(0xA001, {1}); }, 1, "\tsRGB"},
        {"R03", [](Ifd&, Ifd& e) { e.Short(0xA001, {0xFFFF}).Sub(0xA005, Ifd().Ascii(0x0001, "R03")); }, 2,
         "\tR03"},
        {"uncalibrated Adobe RGB", [&](Ifd& i, Ifd& e) { uncalibrated(i, e, true); }, 2,
         "\tAll Check Passed"},
        {"uncalibrated without gamma", [&](Ifd& i, Ifd& e) { uncalibrated(i, e, false); }, 0xFFFF,
         "\tGamma is not found"},
        {"uncalibrated without white point", [](Ifd&, Ifd& e) { e.Short(0xA001, {0xFFFF}); }, 0xFFFF,
         "\tWhitePoint is not found"},
        {"colour space 2", [](Ifd&, Ifd& e) { e.Short(0xA001, {2}); }, 0xFFFF, "\tColorScape != 0xFFFF"},
        {"colour space 0", [](Ifd&, Ifd& e) { e.Short(0xA001, {0}); }, 0xFFFF, "\tCMS None"},
    };
    for (const Case& c : cases) {
        Ifd exif = BaseExif();
        Ifd ifd0;
        c.fill(ifd0, exif);
        ifd0.Ascii(0x010F, "ORVANTIS").Ascii(0x0110, "OV-1").Sub(0x8769, exif);
        EXPECT_EQ(long(Block("cms.jpg", JpegWithExif(ifd0)).lColorManagement), c.expected) << c.name;
        // Four of the cases end with 65535, so the code alone does not show why. The log line
        // tells which step ended the decision.
        EXPECT_GE(CountLog(c.logged), 1u) << c.name;
    }
}

TEST_F(ExifInformation, TiffFilesByPhotometryBitsAndProfile) {
    const Bytes adobe = {0x00, 0x00, 0x02, 0x30, 0x41, 0x44, 0x42, 0x45,
                         0x02, 0x10, 0x00, 0x00, 0x6D, 0x6E, 0x74, 0x72};
    const Bytes srgb = {0x00, 0x00, 0x0C, 0x48, 0x4C, 0x69, 0x6E, 0x6F,
                        0x02, 0x10, 0x00, 0x00, 0x6D, 0x6E, 0x74, 0x72};
    struct Case {
        uint16_t photometric;
        uint16_t bits;
        Bytes profile;
        long quality, bitDepth, colour;
    };
    // The three codes come from separate tags. Photometry 2 gives quality 0x11 and 6 gives 0x12; 8
    // bits give depth 1 and 16 give 3. The last row has a photometry and a depth without a code
    // and no profile, so all three are 65535. The unknown profile in the third row affects only
    // the colour.
    const Case cases[] = {
        {2, 8, adobe, 0x11, 1, 2},
        {2, 16, srgb, 0x11, 3, 1},
        {6, 8, Bytes(16, 0x33), 0x12, 1, 0xFFFF},
        {1, 12, {}, 0xFFFF, 0xFFFF, 0xFFFF},
    };
    for (const Case& c : cases) {
        Ifd ifd0 = CameraIfd0("ORVANTIS", "OV-1", BaseExif());
        ifd0.Long(0x0100, {640})
            .Long(0x0101, {480})
            .Short(0x0102, {c.bits, c.bits, c.bits})
            .Short(0x0103, {1});
        ifd0.Short(0x0106, {c.photometric});
        if (!c.profile.empty()) {
            Bytes profile = c.profile;
            // An ICC profile starts with a 128-byte header, so the 16 given bytes are filled up
            // with zeros to that length.
            profile.resize(128, 0);
            ifd0.Undefined(0x8773, profile);
        }
        const _RCNV_EXIF_INFO b = Block("image.tiff", rawgen::BuildTiff(ifd0, true).bytes);
        EXPECT_EQ(long(b.lImageQuality), c.quality) << c.photometric;
        EXPECT_EQ(long(b.lBitDepth), c.bitDepth) << c.bits;
        EXPECT_EQ(long(b.lColorManagement), c.colour) << c.photometric;
        EXPECT_STREQ(b.strImageSize, "640 x 480");
    }
}

TEST_F(ExifInformation, JpegQualityFromTheMakerNote) {
    struct Case {
        const char* text;
        long expected;
    };
    // Each text is seven characters, padded with blanks, which with a terminating zero makes the 8
    // bytes of the field. "Hi" shares code 2 with "FINE", and an unknown text gives 65535.
    const Case cases[] = {
        {"FINE   ", 2}, {"SP FINE", 6}, {"Hi     ", 2}, {"BASIC  ", 3}, {"OTHER  ", 0xFFFF}};
    for (const Case& c : cases) {
        const _RCNV_EXIF_INFO b = WithMaker([&](Ifd& m) { m.AsciiN(0x1000, c.text, 8); });
        EXPECT_EQ(long(b.lImageQuality), c.expected) << c.text;
        EXPECT_EQ(long(b.lBitDepth), 1);
    }
}

TEST_F(ExifInformation, HeifFilesBySizeDepthAndRotation) {
    struct Case {
        int bitDepth;
        heif_orientation orientation;
        const char* size;
        long depth;
    };
    // 10 bits have a depth code of their own, 4. The quarter turn swaps the two sides, while the
    // half turn leaves them.
    const Case cases[] = {{8, heif_orientation_normal, "4000 x 3000", 1},
                          {10, heif_orientation_rotate_90_cw, "3000 x 4000", 4},
                          {8, heif_orientation_rotate_180, "4000 x 3000", 1}};
    for (const Case& c : cases) {
        Ifd exif = BaseExif();
        // The expected size is the one in these Exif tags, while the turn comes from the HEIF
        // container, as the case sets no orientation tag.
        exif.Long(0xA002, {4000}).Long(0xA003, {3000});
        heiftest::LibheifFile recipe;
        recipe.bitDepth = c.bitDepth;
        recipe.orientation = c.orientation;
        recipe.exif = HeifExifBlock(CameraIfd0("ORVANTIS", "OV-1", exif));
        const _RCNV_EXIF_INFO b = Block("image.heif", heiftest::WriteWithLibheif(recipe));
        EXPECT_STREQ(b.strImageSize, c.size) << c.orientation;
        EXPECT_EQ(long(b.lBitDepth), c.depth);
        EXPECT_EQ(long(b.lImageQuality), 0x14);
    }
}

TEST_F(ExifInformation, GeneratedOrw) {
    rawgen::OrwRecipe recipe;
    // 9 is above the range of ratings, so the read has to bring it down to 5.
    recipe.rating = 9;
    recipe.bitDepth = 16;
    rawgen::OrwFile file = rawgen::GenerateOrw(recipe);
    // Header bytes 108-111: a value the block shows as it is.
    file.bytes[108] = 0x01, file.bytes[109] = 0x02, file.bytes[110] = 0x03, file.bytes[111] = 0x04;
    const Cond cond = Info("raw.orw", file.bytes);
    const _RCNV_EXIF_INFO& b = cond.tExifInfo;
    EXPECT_STREQ(b.strImageSize, "64 x 48");
    EXPECT_EQ(long(b.lImageQuality), 0x13);
    // The four header bytes are taken with the highest first, whatever the machine's own order.
    EXPECT_EQ(long(b.lOrwHeaderValue), 0x01020304);
    EXPECT_EQ(long(b.lBitDepth), 3);
    EXPECT_EQ(long(b.lRawFrame), 2);
    EXPECT_EQ(long(b.lDynamicRange), 200);
    EXPECT_EQ(long(b.lExposureProgram), 1);
    EXPECT_EQ(long(b.lMeteringMode), 3);
    EXPECT_EQ(long(b.lColorManagement), 1);
    EXPECT_EQ(long(b.lISOSensitivity), 200);
    EXPECT_STREQ(b.strShutterSpeed, "1/250");
    EXPECT_STREQ(b.strAperture, "F2.8");
    EXPECT_STREQ(b.strFocalLength, "23mm");
    EXPECT_STREQ(b.strExposureBias, "0.0");
    EXPECT_STREQ(b.strCamera, "ORVANTIS OV-1");
    EXPECT_STREQ(b.strLens, "ORVANTIS OV 23mm F2");
    EXPECT_STREQ(b.strBodySerialNumber, "BX1234567");
    EXPECT_EQ(long(b.lFocusAreaCount), 2);
    EXPECT_EQ(FocusAreas(b)[1], 5);
    // The maker rating is kept within 0 to 5 by this reader.
    EXPECT_EQ(cond.lMakerRating, 5);
    EXPECT_FLOAT_EQ(cond.fShotDigitalTeleConvMagnification, 1.4f);

    // Only the depth changes from here on: 16 bits gave 3, 14 give 2, and 12 have no code and give
    // 65535.
    recipe.bitDepth = 14;
    EXPECT_EQ(long(Block("raw14.orw", rawgen::GenerateOrw(recipe).bytes).lBitDepth), 2);
    recipe.bitDepth = 12;
    EXPECT_EQ(long(Block("raw12.orw", rawgen::GenerateOrw(recipe).bytes).lBitDepth), 0xFFFF);
}

TEST_F(ExifInformation, FailuresLeaveTheCallersRecordAndEmptyPathsCopyTheLastOne) {
    const Cond read = Info("kept.jpg", JpegWithExif(CameraIfd0("ORVANTIS", "OV-3", BaseExif())));
    ASSERT_STREQ(read.tExifInfo.strCamera, "ORVANTIS OV-3");

    Cond out;
    // A fresh record may already hold the defaults that a read would store. Zeros show whether the
    // failed call wrote anything.
    std::memset(&out.tExifInfo, 0, sizeof out.tExifInfo);
    // The file can be opened but its three bytes do not make a whole JPEG, so this is a parameter
    // error; the missing file below gives the open error instead.
    EXPECT_EQ(Service().GetExifInformation(&out, Write("broken.jpg", {0xFF, 0xD8, 0xFF}).c_str()),
              RCNV_ERR_PARAM);
    EXPECT_STREQ(out.tExifInfo.strCamera, "");
    EXPECT_EQ(long(out.tExifInfo.lImageQuality), 0);
    EXPECT_EQ(CountLog("GetExifInformation-->,ReadExifFile End"), 3u);

    const std::string missing = (files.path / "missing.heic").string();
    EXPECT_EQ(Service().GetExifInformation(&out, missing.c_str()), RCNV_ERR_FILE_OPEN);

    ASSERT_EQ(Service().GetExifInformation(
                  &out, Write("again.jpg", JpegWithExif(CameraIfd0("A", "B", BaseExif()))).c_str()),
              RCNV_OK);
    Cond copy;
    // An empty path names no file: the record is filled from the last read, the one of again.jpg
    // and not of kept.jpg. The copy includes members outside the block, such as strModel.
    ASSERT_EQ(Service().GetExifInformation(&copy, ""), RCNV_OK);
    EXPECT_STREQ(copy.tExifInfo.strCamera, "A B");
    EXPECT_EQ(copy.strModel, "B");
}

} // namespace exifinfo_test
