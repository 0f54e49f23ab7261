// The shooting condition of generated ORW, JPEG, TIFF and HEIF files: every field against the values
// put into the file, the compatibility-code fallback, the aspect snapping, both read attempts and
// the failures.
#include "ImageClassTestUtil.h"

#include "../support/HeifBoxBuilder.h"
#include "../support/HeifLibheif.h"
#include "exif.h"

#include <tiffio.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

namespace shootcond_test {

using namespace imagetest;
using Cond = ImageClass::Exif_ShootCond;

namespace {

// An Exif IFD with the capture date.
Ifd ExifIfd(const std::string& date = "2023:05:01 10:20:30", const std::string& subSeconds = "123") {
    Ifd exif;
    exif.Undefined(0x9000, {'0', '2', '3', '0'}).Ascii(0x9003, date);
    // An empty text leaves the tag out altogether, whereas an empty date is still written as an
    // empty tag.
    if (!subSeconds.empty()) {
        exif.Ascii(0x9291, subSeconds);
    }
    return exif;
}

// A JPEG of camera "ORVANTIS" / model with a maker note.
Bytes MakerJpeg(const Ifd& maker, const std::string& model = "OV-1") {
    // The blocks are nested from the inside out: the maker note goes into the Exif IFD, and that
    // into the 0th IFD.
    Ifd exif = ExifIfd();
    exif.MakerNote(maker);
    return JpegWithExif(CameraIfd0("ORVANTIS", model, exif));
}

// A TIFF: 0th IFD with the camera texts, bits per sample and one strip of pixel data after it.
Bytes TiffFile(const std::vector<uint16_t>& bits, uint32_t stripOffset = 0) {
    // With offset 0 the file gets a real strip and a matching offset. Any other offset is written
    // as given and no pixel data follows, which lets a test point beyond the end of the file.
    Ifd ifd0 = CameraIfd0("ORVANTIS", "OV-1", ExifIfd());
    ifd0.Long(0x0100, {4}).Long(0x0101, {2}).Short(0x0106, {2}).Long(0x0116, {2});
    // An empty list leaves the tag out, so that a file without bit depths can be tested.
    if (!bits.empty()) {
        ifd0.Short(0x0102, bits);
    }
    // Four by two pixels with three samples of two bytes make 48 bytes. Files with 8 bits get the
    // same amount, which is more than they need.
    const uint32_t stripBytes = 4 * 2 * 3 * 2;
    ifd0.Long(0x0117, {stripBytes}).Long(0x0111, {stripOffset});
    Bytes file = rawgen::BuildTiff(ifd0, false).bytes;
    // The old entry is removed first, so the tag occurs once in the rebuilt IFD.
    if (stripOffset == 0) {
        // Place the strip after the structure: the offset does not change the structure's size.
        ifd0.Remove(0x0111).Long(0x0111, {static_cast<uint32_t>(file.size())});
        file = rawgen::BuildTiff(ifd0, false).bytes;
        file.resize(file.size() + stripBytes, 0x80);
    }
    return file;
}

class ShootingCondition : public ImageClassTest {
protected:
    // Reads a file written under name; the result and the record.
    RCNVResultCode Read(const std::string& name, const Bytes& bytes, Cond& out) {
        // The path returned by Write() lives until the end of this statement, long enough for the
        // call to use its characters.
        return Service().GetExifShootingCondition(&out, Write(name, bytes).c_str());
    }
    Cond ReadOk(const std::string& name, const Bytes& bytes) {
        Cond out;
        // Not fatal, since the function returns a value; after a failed read the caller gets the
        // record as the call left it, and the message names the file.
        EXPECT_EQ(Read(name, bytes, out), RCNV_OK) << name;
        return out;
    }
};

} // namespace

// Serves as the reference for a raw file. Besides the values put in, it fixes what absent tags
// give: crop mode 0, sequence number 0xFFFF and, for a raw file, bit depth 0.
TEST_F(ShootingCondition, GeneratedOrwThroughAnUpperCaseExtension) {
    rawgen::OrwRecipe recipe;
    recipe.rating = 3;
    recipe.conditionCode = "OV1_0200";
    recipe.compatibilityCode = "OV1_0100";
    const Cond c = ReadOk("P1010001.ORW", rawgen::GenerateOrw(recipe).bytes);
    EXPECT_EQ(c.strTetherRawCondCode, "OV1_0200");
    EXPECT_EQ(c.strTetherRawCompatibleCode, "OV1_0100");
    EXPECT_EQ(c.lShotDynamicRange, 200); // maker 1402 = 1, 1403 = 200
    EXPECT_EQ(c.lShotWideDRange, 1);     // maker 1443 = 1, 1444 = 1
    EXPECT_EQ(c.lShotOpticAcuity, 2);
    EXPECT_EQ(c.ubTag100APresent, 0);
    EXPECT_EQ(c.lShotCropMode, 0);
    EXPECT_EQ(c.usImageSequenceNo, 0xFFFF);
    EXPECT_EQ(c.lBitsPerSample, 0);
    EXPECT_EQ(c.strDateTimeOriginal, "2024:05:01 10:20:30.12");
    EXPECT_EQ(c.strMake, "ORVANTIS");
    EXPECT_EQ(c.strModel, "OV-1");
    EXPECT_EQ(c.strSoftware, "OV-1 Ver.1.0");
    EXPECT_EQ(c.lHDR, 0);
    EXPECT_EQ(c.lMakerRating, 3);
    // The preview's tables as a baseline encoder assigns them: luma 0, chroma 1.
    EXPECT_EQ(std::vector<long>(c.lQuantizationTable, c.lQuantizationTable + 3),
              (std::vector<long>{0, 1, 1}));
    // As in a JPEG scan header, the upper four bits number the DC table and the lower four the AC
    // table, so 0x11 means table 1 for both.
    EXPECT_EQ(std::vector<long>(c.lHuffmanTable, c.lHuffmanTable + 3), (std::vector<long>{0x00, 0x11, 0x11}));
    EXPECT_EQ(c.lShotDigitalTeleConv, 2); // playback 0x117 second value 0
    EXPECT_FLOAT_EQ(c.fShotDigitalTeleConvMagnification, 1.4f);
    EXPECT_EQ(c.lMultiFrame1, 0);
    EXPECT_EQ(c.lMultiFrame2, 0);
}

// Ratios near a step are pulled onto it: 64/48 is 1.33 and 60/40 is 1.5, and both give 1.4, while
// 84/40 is 2.1 and gives 2.0. The ratios 80/48, about 1.67, and 88/48, about 1.83, lie too far
// from either step and stay as they are.
TEST_F(ShootingCondition, AspectOfTheRawFrameSnapsToTheTeleConverterSteps) {
    struct Case {
        uint32_t width, height;
        float aspect;
    };
    // The generator's playback block gives width / height as the ratio of tags 0x111 and 0x119.
    const Case cases[] = {{64, 48, 1.4f}, {60, 40, 1.4f},       {96, 48, 2.0f},      {84, 40, 2.0f},
                          {64, 64, 1.0f}, {80, 48, 80.0f / 48}, {88, 48, 88.0f / 48}};
    for (const Case& c : cases) {
        rawgen::OrwRecipe recipe;
        recipe.width = c.width;
        recipe.height = c.height;
        const Cond cond = ReadOk("frame.orw", rawgen::GenerateOrw(recipe).bytes);
        EXPECT_FLOAT_EQ(cond.fShotDigitalTeleConvMagnification, c.aspect) << c.width << "x" << c.height;
    }
    // Without tag 0x119 the ratio is undefined: 1.0.
    rawgen::OrwRecipe recipe;
    // Leaves out the tag that the ratio needs, so the result has to be the neutral 1.0 and not a
    // division by a missing value.
    recipe.faults.omitPlayTags = {0x119};
    EXPECT_FLOAT_EQ(ReadOk("frame.orw", rawgen::GenerateOrw(recipe).bytes).fShotDigitalTeleConvMagnification,
                    1.0f);
}

// A code that is absent or empty is built from the model without its blanks plus _0100, so AB 12
// gives AB12_0100. The two codes are treated separately: in the second row the condition code
// falls back while the stored compatibility code is used. Stored codes lose their blanks too.
TEST_F(ShootingCondition, CompatibilityCodesFallBackToTheModel) {
    struct Case {
        const char* model;
        std::optional<std::string> condition, compatibility;
        const char* expectedCondition;
        const char* expectedCompatibility;
    };
    const Case cases[] = {
        {"AB 12", std::nullopt, std::nullopt, "AB12_0100", "AB12_0100"},
        {"AB 12", std::string(""), std::string("X Y_0300"), "AB12_0100", "XY_0300"},
        {"OV-1", std::string("OV 1_0101"), std::string(" OV1_0102 "), "OV1_0101", "OV1_0102"},
    };
    for (const Case& c : cases) {
        Ifd maker;
        // A tag that has nothing to do with the codes, so the maker note has an entry even in the
        // row without any code.
        maker.Short(0x1001, {3});
        // An unset value omits the tag and an empty one writes an empty text; the first two rows
        // need this difference.
        if (c.condition) {
            maker.Ascii(0x1447, *c.condition);
        }
        if (c.compatibility) {
            maker.Ascii(0x1448, *c.compatibility);
        }
        const Cond cond = ReadOk("codes.jpg", MakerJpeg(maker, c.model));
        EXPECT_EQ(cond.strTetherRawCondCode, c.expectedCondition) << c.model;
        EXPECT_EQ(cond.strTetherRawCompatibleCode, c.expectedCompatibility) << c.model;
        // The model in the record loses its blank as well, while the hyphen of OV-1 stays.
        EXPECT_EQ(cond.strModel, std::string(c.model) == "AB 12" ? "AB12" : c.model);
    }
}

// Each row writes a few maker tags and checks the fields that depend on them. Tag 1402 selects the
// source of the dynamic range: 1 takes 1403, 0 takes 140B, and 2 gives 100, as does the value
// 0xFFFF. Tag 1443 selects between 1444 and 1445 in the same way, and a mode of 4 becomes 0.
TEST_F(ShootingCondition, MakerValuesOfTheRecord) {
    struct Case {
        const char* name;
        std::function<void(Ifd&)> maker;
        std::function<void(const Cond&)> check;
    };
    const Case cases[] = {
        {"dynamic range from 1403",
         [](Ifd& m) { m.Short(0x1402, {1}).Short(0x1403, {400}).Short(0x140B, {800}); },
         [](const Cond& c) { EXPECT_EQ(c.lShotDynamicRange, 400); }},
        {"dynamic range from 140B",
         [](Ifd& m) { m.Short(0x1402, {0}).Short(0x1403, {400}).Short(0x140B, {800}); },
         [](const Cond& c) { EXPECT_EQ(c.lShotDynamicRange, 800); }},
        {"dynamic range 0xFFFF", [](Ifd& m) { m.Short(0x1402, {1}).Short(0x1403, {0xFFFF}); },
         [](const Cond& c) { EXPECT_EQ(c.lShotDynamicRange, 100); }},
        {"dynamic range of another selector", [](Ifd& m) { m.Short(0x1402, {2}).Short(0x1403, {400}); },
         [](const Cond& c) { EXPECT_EQ(c.lShotDynamicRange, 100); }},
        {"mode from 1444", [](Ifd& m) { m.Short(0x1443, {1}).Short(0x1444, {3}).Short(0x1445, {2}); },
         [](const Cond& c) { EXPECT_EQ(c.lShotWideDRange, 3); }},
        {"mode from 1445", [](Ifd& m) { m.Short(0x1443, {0}).Short(0x1444, {3}).Short(0x1445, {2}); },
         [](const Cond& c) { EXPECT_EQ(c.lShotWideDRange, 2); }},
        {"mode out of range", [](Ifd& m) { m.Short(0x1443, {1}).Short(0x1444, {4}); },
         [](const Cond& c) { EXPECT_EQ(c.lShotWideDRange, 0); }},
        {"tag 1046 on", [](Ifd& m) { m.Short(0x1046, {1}); },
         [](const Cond& c) { EXPECT_EQ(c.lShotOpticAcuity, 1); }},
        {"tag 1046 off", [](Ifd& m) { m.Short(0x1046, {0}); },
         [](const Cond& c) { EXPECT_EQ(c.lShotOpticAcuity, 2); }},
        {"tag 100A",
         [](Ifd& m) {
             m.Long(0x100A, {200, 439});
         },
         [](const Cond& c) {
             // The present mark tells a stored pair from an absent tag, which the raw file test
             // expects to leave at 0.
             EXPECT_EQ(c.ubTag100APresent, 1);
             // The pair 200 and 439 arrives as 10 and 21, which fits a division by 20 that drops
             // the remainder: 439 / 20 is 21.95.
             EXPECT_EQ(c.lTag100AValue1, 10);
             EXPECT_EQ(c.lTag100AValue2, 21);
         }},
        {"crop mode", [](Ifd& m) { m.Short(0x104D, {5}); },
         [](const Cond& c) { EXPECT_EQ(c.lShotCropMode, 5); }},
        {"crop mode 0xFFFF", [](Ifd& m) { m.Short(0x104D, {0xFFFF}); },
         [](const Cond& c) { EXPECT_EQ(c.lShotCropMode, 0); }},
        {"sequence number", [](Ifd& m) { m.Short(0x1438, {7}); },
         [](const Cond& c) { EXPECT_EQ(c.usImageSequenceNo, 7); }},
        {"HDR mark", [](Ifd& m) { m.Long(0x1150, {0x80}); }, [](const Cond& c) { EXPECT_EQ(c.lHDR, 0x80); }},
        {"maker rating", [](Ifd& m) { m.SLong(0x1431, {4}); },
         [](const Cond& c) { EXPECT_EQ(c.lMakerRating, 4); }},
        {"multi-frame group", [](Ifd& m) { m.Short(0x1100, {6}).Short(0x1101, {2}).Short(0x1105, {3}); },
         [](const Cond& c) {
             // The two values are taken over if tag 1100 holds 6.
             EXPECT_EQ(c.lMultiFrame1, 2);
             EXPECT_EQ(c.lMultiFrame2, 3);
         }},
        {"no multi-frame group", [](Ifd& m) { m.Short(0x1100, {5}).Short(0x1101, {2}).Short(0x1105, {3}); },
         [](const Cond& c) {
             // With 5 in tag 1100 the same two tags are ignored and both fields stay 0.
             EXPECT_EQ(c.lMultiFrame1, 0);
             EXPECT_EQ(c.lMultiFrame2, 0);
         }},
    };
    for (const Case& c : cases) {
        // The checks sit in the lambdas of the table, so their failure messages need the row's
        // name from here.
        SCOPED_TRACE(c.name);
        Ifd maker;
        // Each row starts from a new maker note with one neutral entry, so tags of earlier rows
        // cannot influence it.
        maker.Short(0x1001, {3});
        c.maker(maker);
        c.check(ReadOk("maker.jpg", MakerJpeg(maker)));
    }
}

// The fraction is cut to two digits, not rounded or padded: 123 gives .12 and 5 gives .5. A date
// made of blanks and colons counts as no date, and then the fraction is dropped as well.
TEST_F(ShootingCondition, CaptureDate) {
    struct Case {
        const char* date;
        const char* subSeconds;
        const char* expected;
    };
    const Case cases[] = {
        {"2023:05:01 10:20:30", "123", "2023:05:01 10:20:30.12"},
        {"2023:05:01 10:20:30", "5", "2023:05:01 10:20:30.5"},
        {"2023:05:01 10:20:30", "", "2023:05:01 10:20:30"},
        {"    :  :     :  :  ", "12", ""},
        {"", "12", ""},
    };
    for (const Case& c : cases) {
        Ifd exif = ExifIfd(c.date, c.subSeconds);
        const Cond cond = ReadOk("date.jpg", JpegWithExif(CameraIfd0("ORVANTIS", "OV-1", exif)));
        EXPECT_EQ(cond.strDateTimeOriginal, c.expected) << c.date << " / " << c.subSeconds;
    }
}

// For a TIFF the depth is reported if three samples have 8 bits or three have 16. A single sample,
// 12 bits or a missing tag gives 0, while the read itself still succeeds.
TEST_F(ShootingCondition, BitDepthOfTiffAndHeifFiles) {
    struct Case {
        std::vector<uint16_t> bits;
        long expected;
    };
    const Case cases[] = {{{8, 8, 8}, 8}, {{16, 16, 16}, 16}, {{8}, 0}, {{12, 12, 12}, 0}, {{}, 0}};
    for (const Case& c : cases) {
        const Cond cond = ReadOk("bits.tif", TiffFile(c.bits));
        EXPECT_EQ(cond.lBitsPerSample, c.expected) << c.bits.size();
        EXPECT_EQ(cond.strMake, "ORVANTIS");
    }
    for (int depth : {8, 10}) {
        heiftest::LibheifFile recipe;
        recipe.bitDepth = depth;
        Ifd exif = ExifIfd();
        // The model is written with a blank, so the checks below also cover its removal and the
        // code built from it, OV1_0100, for HEIF files.
        recipe.exif = HeifExifBlock(CameraIfd0("ORVANTIS", "OV 1", exif));
        const Cond cond = ReadOk("bits.HEIC", heiftest::WriteWithLibheif(recipe));
        EXPECT_EQ(cond.lBitsPerSample, depth);
        EXPECT_EQ(cond.strModel, "OV1");
        EXPECT_EQ(cond.strTetherRawCondCode, "OV1_0100");
        EXPECT_EQ(cond.strDateTimeOriginal, "2023:05:01 10:20:30.12");
    }
}

TEST_F(ShootingCondition, APartialReadResetsTheBitDepthWithTheRest) {
    // A full read comes first on the same service, so a depth of 16 left over from it would show
    // in the partial result.
    const Cond full = ReadOk("deep.tif", TiffFile({16, 16, 16}));
    ASSERT_EQ(full.lBitsPerSample, 16);
    // Strips beyond the end of the file: the metadata is read, the rest of the record stays reset.
    Cond partial;
    // A value that no read here would give, so the 0 expected below must have been written by the
    // call.
    partial.lBitsPerSample = 99;
    ASSERT_EQ(Read("cut.tif", TiffFile({16, 16, 16}, 100000), partial), RCNV_OK);
    EXPECT_EQ(partial.strMake, "ORVANTIS");
    EXPECT_EQ(partial.strDateTimeOriginal, "2023:05:01 10:20:30.12");
    EXPECT_EQ(partial.lBitsPerSample, 0);
    // The model could have supplied a code, yet the text stays empty: a partial read skips the
    // fallback to the model too.
    EXPECT_EQ(partial.strTetherRawCondCode, "");
    EXPECT_EQ(partial.lShotDynamicRange, 0);
    // The reset values are not all zero: the sequence number and the table numbers use 0xFFFF for
    // unknown, and the magnification is 1.0.
    EXPECT_EQ(partial.usImageSequenceNo, 0xFFFF);
    EXPECT_EQ(partial.lQuantizationTable[0], 0xFFFF);
    EXPECT_FLOAT_EQ(partial.fShotDigitalTeleConvMagnification, 1.0f);
}

TEST_F(ShootingCondition, ATiffWhoseDirectoryLiesBeyondTheFirstReadSucceedsOnTheSecond) {
    // libtiff writes the image data first and the directory after it.
    const std::string path = (files.path / "large.tif").string();
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    const uint32_t width = 300, height = 300;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // One strip holds the whole image, so a single write below is enough.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(tiff, TIFFTAG_MAKE, "ORVANTIS");
    TIFFSetField(tiff, TIFFTAG_MODEL, "OV 9");
    TIFFSetField(tiff, TIFFTAG_SOFTWARE, "Develop 2.0");
    // 300 times 300 pixels with three bytes each are 270000 bytes, which puts the directory behind
    // the 204800 bytes checked below.
    std::vector<uint8_t> pixels(width * height * 3, 0x40);
    ASSERT_GE(TIFFWriteEncodedStrip(tiff, 0, pixels.data(), static_cast<tmsize_t>(pixels.size())), 0);
    // Closing writes the directory, so the file must not be measured or read before this.
    TIFFClose(tiff);
    // Guards the premise of the test: with a smaller file the first read could already reach the
    // directory.
    ASSERT_GT(std::filesystem::file_size(path), 204800u);

    Cond cond;
    ASSERT_EQ(Service().GetExifShootingCondition(&cond, path.c_str()), RCNV_OK);
    EXPECT_EQ(cond.strMake, "ORVANTIS");
    EXPECT_EQ(cond.strModel, "OV9");
    EXPECT_EQ(cond.strSoftware, "Develop 2.0");
    EXPECT_EQ(cond.strTetherRawCondCode, "OV9_0100");
    EXPECT_EQ(cond.lBitsPerSample, 8);
    // The line is logged once per attempt, so two of them prove that the first attempt did not
    // suffice.
    EXPECT_EQ(CountLog("GetExifShootingCondition-->,ReadExifFile End"), 2u);
}

TEST_F(ShootingCondition, AHeifWhoseExifLiesBeyondTheFirstReadSucceedsOnTheSecond) {
    heiftest::HeifRecipe recipe;
    // The image item is filled with 150000 bytes so that the Exif item stored after it lies far
    // into the file.
    recipe.items = {{1, "hvc1", "", Bytes(150000, 0x11)}, {2, "Exif", "", {}}};
    const Bytes block = HeifExifBlock(CameraIfd0("ORVANTIS", "OV-2", ExifIfd()));
    // An Exif item in HEIF starts with a four-byte offset, high byte first, to the TIFF header in
    // the data after it; here that is 6.
    recipe.items[1].data = {0, 0, 0, 6};
    recipe.items[1].data.insert(recipe.items[1].data.end(), block.begin(), block.end());
    recipe.properties = {heiftest::Ispe(64, 48), heiftest::Pixi({10, 10, 10})};
    // Properties are numbered from 1 in their list, so the image item gets both the size and the
    // 10 bits that are checked below.
    recipe.associations = {{1, {1, 2}}};
    const Cond cond = ReadOk("far.hif", heiftest::BuildHeif(recipe));
    EXPECT_EQ(cond.strModel, "OV-2");
    EXPECT_EQ(cond.lBitsPerSample, 10);
    EXPECT_EQ(CountLog("GetExifShootingCondition-->,ReadExifFile End"), 2u);
}

// None of these files yields a record, whatever the cause. The first holds a valid JPEG with Exif
// data under the name of a PNG, so the extension alone leads to the refusal.
TEST_F(ShootingCondition, FilesWithoutReadableExifFailAfterBothAttempts) {
    struct Case {
        const char* name;
        Bytes bytes;
        RCNVResultCode result = RCNV_ERR_PARAM;
    };
    heiftest::LibheifFile noExif;
    const Case cases[] = {
        {"image.png", MakerJpeg(Ifd().Short(0x1001, {3}))},
        {"plain.jpg", testsupport::EncodeJpeg()},
        {"no-exif.heic", heiftest::WriteWithLibheif(noExif)},
        {"empty.orw", {}},
        // The XMP reader already refuses the header: the file counts as unreadable.
        {"text.tif", {'P', 'l', 'a', 'i', 'n'}, RCNV_ERR_FILE_READ},
    };
    for (const Case& c : cases) {
        Cond cond;
        // A failed read must leave the caller's record as it was, and this mark shows it.
        cond.strMake = "untouched";
        // The log keeps growing over the rows, so the difference is counted and not the total.
        const size_t before = CountLog("GetExifShootingCondition-->,ReadExifFile End");
        EXPECT_EQ(Read(c.name, c.bytes, cond), c.result) << c.name;
        EXPECT_EQ(cond.strMake, "untouched") << c.name;
        EXPECT_EQ(CountLog("GetExifShootingCondition-->,ReadExifFile End") - before, 2u) << c.name;
    }
    std::vector<std::string> errors;
    for (const std::string& line : Log()) {
        // Searching from position 0 and comparing with 0 accepts lines that begin with this text;
        // the path after it varies.
        if (line.rfind(
                "GetExifShootingCondition-->,Error loading EXIF information, result=FFFFFFFFh, filePath=",
                0) == 0) {
            errors.push_back(line);
        }
    }
    EXPECT_GE(errors.size(), 2u);
}

TEST_F(ShootingCondition, ReadFailuresAndPathsWithoutExtension) {
    Cond cond;
    cond.strMake = "untouched";
    const std::string missing = (files.path / "missing.jpg").string();
    EXPECT_EQ(Service().GetExifShootingCondition(&cond, missing.c_str()), RCNV_ERR_FILE_OPEN);
    // The open error is logged twice because the second attempt runs even when the file is
    // missing.
    EXPECT_EQ(CountLog("ReadExifFile-->,Binary file open error, fiePath=" + missing), 2u);
    const std::string folder = (files.path / "folder.jpg").string();
    std::filesystem::create_directory(folder);
    // A folder with the extension of an image must fail, but the test leaves open with which code.
    EXPECT_NE(Service().GetExifShootingCondition(&cond, folder.c_str()), RCNV_OK);
    // The bytes are those of a JPEG, so it is the missing extension that gives the unknown error.
    EXPECT_EQ(Service().GetExifShootingCondition(&cond, Write("noextension", MakerJpeg(Ifd())).c_str()),
              RCNV_ERR_UNKNOWN);
    EXPECT_EQ(CountLog("GetExifShootingCondition-->,Unknown error"), 1u);
    EXPECT_EQ(cond.strMake, "untouched");
    // The path is missing too, but the answer is the parameter error, so the null record is
    // detected before the file is opened.
    EXPECT_EQ(Service().GetExifShootingCondition(nullptr, missing.c_str()), RCNV_ERR_PARAM);
}

// The service keeps the record of its last read, and a null or empty path returns that instead of
// opening a file. A successful read has to come first.
TEST_F(ShootingCondition, AnEmptyPathCopiesTheRecordReadLast) {
    Ifd maker;
    // The sequence number 42 and the model OV-7 identify the record when it is copied out.
    maker.Short(0x1438, {42});
    ReadOk("last.jpg", MakerJpeg(maker, "OV-7"));
    // The cast gives both list elements the same type, without which the loop's list could not be
    // formed.
    for (const char* path : {static_cast<const char*>(nullptr), ""}) {
        Cond cond;
        ASSERT_EQ(Service().GetExifShootingCondition(&cond, path), RCNV_OK);
        EXPECT_EQ(cond.strModel, "OV-7");
        EXPECT_EQ(cond.usImageSequenceNo, 42);
    }
}

// Copying the result must leave out this block, which belongs to the caller. An assignment of the
// whole record would overwrite the pattern.
TEST_F(ShootingCondition, TheCallersDisplayBlockIsLeftAlone) {
    Cond cond;
    std::memset(&cond.tExifInfo, 0x5A, sizeof cond.tExifInfo);
    ASSERT_EQ(Read("block.jpg", MakerJpeg(Ifd().Short(0x1001, {3})), cond), RCNV_OK);
    for (size_t i = 0; i < sizeof cond.tExifInfo; ++i) {
        // Fatal, so the test stops at the first changed byte and prints its position.
        ASSERT_EQ(reinterpret_cast<const uint8_t*>(&cond.tExifInfo)[i], 0x5A) << i;
    }
}

} // namespace shootcond_test
