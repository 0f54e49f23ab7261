/*
 * Checks what Exif_Information reports after opening a file held in memory. Two helpers write a
 * small TIFF with libtiff or a JPEG with the oracle encoder, let Exiv2 put a fixed set of tags
 * into it, and return the bytes. Info wraps those bytes in a stream and opens them, and the tests
 * then compare image kind, size, sampling, thumbnail and tag values with what was written. Files
 * assembled by hand with TiffBuilder cover wrong types, counts, buffer sizes and classifications.
 * Mutated files are run last, where the concern is that opening and reading them returns at all.
 */
#include "EXIFINFO.h"

#include "JpegOracle.h"
#include "RESULT.h"
#include "TestSupport.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <string>

namespace exifinfo_test {

using namespace LibExif;
using namespace testsupport;

namespace {

// The members are built in declaration order, so the stream in over exists before info is bound to
// it, and it outlives info on destruction. Keep that order. A failed open() does not stop the
// constructor; its code stays in result, for the test to check before it relies on the accessors.
struct Info {
    StreamOver over;
    Exif_Information info;
    short result;
    explicit Info(Bytes bytes) : over(std::move(bytes)), info(over.stream) { result = info.open(); }
};

// These values are the expected results of expectTags, so a change here needs the matching change
// there.
void writeTags(Exiv2::ExifData& exif) {
    exif["Exif.Image.Make"] = "MakerX";
    exif["Exif.Image.Model"] = "Model 2";
    exif["Exif.Image.Orientation"] = uint16_t(6);
    // Exiv2 parses this text as a list of byte values: 48 50 51 48 are the ASCII codes of "0230",
    // which is what expectTags compares.
    exif["Exif.Photo.ExifVersion"] = "48 50 51 48";
    exif["Exif.Photo.DateTimeOriginal"] = "2023:05:06 07:08:09";
    exif["Exif.Photo.DateTimeDigitized"] = "2023:05:06 07:08:10";
    exif["Exif.Photo.ComponentsConfiguration"] = "1 2 3 0";
    exif["Exif.Photo.CompressedBitsPerPixel"] = Exiv2::URational(4, 1);
    // Shutter speed, brightness and exposure bias are signed rationals. Negative numerators show
    // that the sign survives the trip through the file and the reader.
    exif["Exif.Photo.ShutterSpeedValue"] = Exiv2::Rational(-7, 3);
    exif["Exif.Photo.ApertureValue"] = Exiv2::URational(297, 100);
    exif["Exif.Photo.BrightnessValue"] = Exiv2::Rational(-150, 100);
    exif["Exif.Photo.ExposureBiasValue"] = Exiv2::Rational(-1, 3);
    exif["Exif.Photo.MaxApertureValue"] = Exiv2::URational(2, 1);
    exif["Exif.Photo.SubjectDistance"] = Exiv2::URational(350, 100);
    exif["Exif.Photo.MeteringMode"] = uint16_t(5);
    exif["Exif.Photo.LightSource"] = uint16_t(4);
    exif["Exif.Photo.Flash"] = uint16_t(0x19);
    exif["Exif.Photo.FocalLength"] = Exiv2::URational(50, 1);
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 200);
    exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
}

// The ASSERT macros return from this helper alone, so after a fatal failure here the calling test
// still carries on with its next statement.
void expectTags(const Exif_Information& info) {
    short orientation = 0;
    ASSERT_EQ(info.imageOrientation(orientation), kOK);
    EXPECT_EQ(orientation, 6);
    int count = 0;
    ASSERT_EQ(info.getImageMakeCount(count), kOK);
    // The count includes the terminating NUL: six characters of "MakerX" and one more make 7.
    EXPECT_EQ(count, 7);
    unsigned char text[32] = {};
    ASSERT_EQ(info.imageMake(text, sizeof text), kOK);
    EXPECT_STREQ(reinterpret_cast<char*>(text), "MakerX");
    ASSERT_EQ(info.getImageModelCount(count), kOK);
    EXPECT_EQ(count, 8);
    // A size of 8 is exactly the count just read, seven characters and the NUL, so this also shows
    // that a buffer with no spare byte is accepted.
    ASSERT_EQ(info.imageModel(text, 8), kOK);
    EXPECT_STREQ(reinterpret_cast<char*>(text), "Model 2");
    ASSERT_EQ(info.imageExifVersion(text, 4), kOK);
    // ExifVersion is four bytes without a terminator, and text still holds the tail of the model
    // string, so the bytes are compared by length and not as a C string.
    EXPECT_EQ(0, std::memcmp(text, "0230", 4));
    ASSERT_EQ(info.imageDateTimeOriginal(text, 20), kOK);
    EXPECT_STREQ(reinterpret_cast<char*>(text), "2023:05:06 07:08:09");
    ASSERT_EQ(info.imageDateTimeDigitized(text, 20), kOK);
    EXPECT_STREQ(reinterpret_cast<char*>(text), "2023:05:06 07:08:10");
    ASSERT_EQ(info.imageComponentsConfiguration(text, 4), kOK);
    EXPECT_EQ(text[2], 3);
    // Pairs each accessor with its expected numerator and denominator through a pointer to member.
    // The aperture cannot join the table, because its accessor takes unsigned* where these take
    // int*.
    struct Rational {
        const char* what;
        short (Exif_Information::*get)(int*) const;
        int numerator, denominator;
    } rationals[] = {
        {"CompressedBitsPerPixel", &Exif_Information::imageCompressedBitsPerPixel, 4, 1},
        {"ShutterSpeedValue", &Exif_Information::imageShutterSpeedValue, -7, 3},
        {"BrightnessValue", &Exif_Information::imageBrightnessValue, -150, 100},
        {"ExposureBiasValue", &Exif_Information::imageExposureBiasValue, -1, 3},
        {"MaxApertureValue", &Exif_Information::imageMaxApertureValue, 2, 1},
        {"SubjectDistance", &Exif_Information::imageSubjectDistance, 350, 100},
        {"FocalLength", &Exif_Information::imageFocalLength, 50, 1},
        {"ExposureTime", &Exif_Information::imageExposureTime, 1, 200},
        {"FNumber", &Exif_Information::imageFNumber, 28, 10},
    };
    for (const Rational& r : rationals) {
        int value[2] = {};
        ASSERT_EQ((info.*r.get)(value), kOK) << r.what;
        // Fractions must come back unreduced: 350/100 is expected as 350 and 100, not as 7 and 2.
        EXPECT_EQ(value[0], r.numerator) << r.what;
        EXPECT_EQ(value[1], r.denominator) << r.what;
    }
    unsigned aperture[2] = {};
    ASSERT_EQ(info.imageApertureValue(aperture), kOK);
    EXPECT_EQ(aperture[0], 297u);
    short value = 0;
    ASSERT_EQ(info.imageMeteringMode(value), kOK);
    EXPECT_EQ(value, 5);
    ASSERT_EQ(info.imageLightSource(value), kOK);
    EXPECT_EQ(value, 4);
    ASSERT_EQ(info.imageFlash(value), kOK);
    EXPECT_EQ(value, 0x19);
}

// Returns the bytes of an 8 by 4 TIFF with the given layout, tagged by Exiv2 unless exif is false.
// The path is the same on each call with one TempDir, so a later call overwrites the earlier file;
// callers keep the returned bytes, not the path.
Bytes exivTiff(const TempDir& dir, unsigned photometric, unsigned planar, bool exif = true) {
    std::string path = dir.file("info.tif");
    // In libtiff the "b" in the mode asks for big-endian output; it is not the binary flag of
    // fopen.
    TIFF* t = TIFFOpen(path.c_str(), "wb");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 8);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 4);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, planar);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 4);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 72.0);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 72.0);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (photometric == PHOTOMETRIC_YCBCR) {
        TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, 2, 1);
        // With 2 by 1 subsampling two pixels share one Cb and one Cr, so they take 4 bytes, or 2
        // per pixel: 8 * 4 * 2 = 64 bytes for the image.
        Bytes strip(8 * 4 * 2, 128);
        TIFFWriteEncodedStrip(t, 0, strip.data(), tmsize_t(strip.size()));
    } else {
        Bytes strip(8 * 4 * 3, 90);
        // One strip holds all 4 rows. Separate planes therefore need three strips of 8 * 4 = 32
        // bytes, one per sample, while chunky data fits in one strip of 96 bytes.
        for (unsigned s = 0; s < (planar == 2 ? 3u : 1u); ++s) {
            TIFFWriteEncodedStrip(t, s, strip.data(), tmsize_t(planar == 2 ? 32 : 96));
        }
    }
    // Closing writes the directory to disk, so it has to happen before Exiv2 opens the same path.
    TIFFClose(t);
    if (exif) {
        auto image = Exiv2::ImageFactory::open(path);
        // The existing metadata is loaded before tags are added, so that writeMetadata() writes
        // the additions together with the tags the image already has.
        image->readMetadata();
        writeTags(image->exifData());
        image->writeMetadata();
    }
    return readFile(path);
}

// Returns the bytes of a 40 by 24 JPEG with 2 by 2 sampling factors. The thumbnail is stored as
// part of the Exif data, so asking for one has no effect when exif is false.
Bytes exivJPEG(const TempDir& dir, bool exif, bool thumbnail) {
    oracle::Encoding e;
    e.width = 40;
    e.height = 24;
    e.hFactor = 2;
    e.vFactor = 2;
    Bytes jpeg = oracle::encode(oracle::testPicture(40, 24, 3), e);
    std::string path = dir.file("info.jpg");
    writeFile(path, jpeg);
    if (exif) {
        auto image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        writeTags(image->exifData());
        if (thumbnail) {
            oracle::Encoding t;
            t.width = 16;
            t.height = 8;
            Bytes small = oracle::encode(oracle::testPicture(16, 8, 3), t);
            // The thumbnail object edits the Exif data of image in place, so it must be used
            // before writeMetadata() saves that data.
            Exiv2::ExifThumb thumb(image->exifData());
            thumb.setJpegThumbnail(small.data(), long(small.size()));
        }
        image->writeMetadata();
    }
    return readFile(path);
}

} // namespace

// Covers the three uncompressed layouts. The sampling accessors are expected to give 0 for RGB,
// where subsampling does not apply, and 2 by 1 for the YCbCr file, as exivTiff wrote it.
TEST(Exif_Information, TiffFilesWithExifWrittenByExiv2) {
    TempDir dir;
    struct Case {
        unsigned photometric, planar;
        unsigned char kind;
        int h, v;
    } cases[] = {
        {PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, Exif_Information::kRGBChunky, 0, 0},
        {PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE, Exif_Information::kRGBPlanar, 0, 0},
        {PHOTOMETRIC_YCBCR, PLANARCONFIG_CONTIG, Exif_Information::kYCbCr, 2, 1},
    };
    for (const Case& c : cases) {
        Info i(exivTiff(dir, c.photometric, c.planar));
        ASSERT_EQ(i.result, kOK) << int(c.kind);
        EXPECT_EQ(i.info.imageKind(), c.kind);
        EXPECT_EQ(i.info.imageWidth(), 8);
        EXPECT_EQ(i.info.imageHeight(), 4);
        EXPECT_EQ(i.info.horizontalSampling(), c.h);
        EXPECT_EQ(i.info.verticalSampling(), c.v);
        EXPECT_EQ(i.info.thumbnailKind(), Exif_Information::kNoThumbnail);
        expectTags(i.info);
    }
}

TEST(Exif_Information, JpegFilesWithExifWrittenByExiv2) {
    TempDir dir;
    Info i(exivJPEG(dir, true, true));
    ASSERT_EQ(i.result, kOK);
    EXPECT_EQ(i.info.imageKind(), Exif_Information::kJPEG);
    EXPECT_EQ(i.info.imageWidth(), 40);
    EXPECT_EQ(i.info.imageHeight(), 24);
    EXPECT_EQ(i.info.horizontalSampling(), 2);
    EXPECT_EQ(i.info.verticalSampling(), 2);
    EXPECT_EQ(i.info.thumbnailKind(), Exif_Information::kThumbnailJPEG);
    EXPECT_GT(i.info.jpegThumbnailLength(), 100u);
    // The size comes from the thumbnail, 16 by 8, and not from the 40 by 24 main image.
    EXPECT_EQ(i.info.thumbnailWidth(), 16);
    EXPECT_EQ(i.info.thumbnailHeight(), 8);
    expectTags(i.info);
    i.info.close();
    short orientation = 0;
    // Closing drops the tags: the accessor that succeeded inside expectTags now answers kNotExif
    // instead of a stale value.
    EXPECT_EQ(i.info.imageOrientation(orientation), kNotExif);
}

// A readable image without Exif gets a code that names its format, while bytes that are neither
// JPEG nor TIFF, including none at all, give kUnsupported.
TEST(Exif_Information, FilesWithoutExif) {
    TempDir dir;
    Info jpeg(exivJPEG(dir, false, false));
    EXPECT_EQ(jpeg.result, kJPEGWithoutExif);
    Info tiff(exivTiff(dir, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, false));
    EXPECT_EQ(tiff.result, kTIFFWithoutExif);
    Info other(Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 0});
    EXPECT_EQ(other.result, kUnsupported);
    Info empty(Bytes{});
    EXPECT_EQ(empty.result, kUnsupported);
}

TEST(Exif_Information, AccessorChecks) {
    TiffBuilder b(false);
    int zeroth = b.addIfd(), exif = b.addIfd();
    // Photometric 2 marks the image as RGB. Without it open() would fail with kBadParameter, as
    // the Classification test shows, and no accessor could be tried.
    b.shorts(zeroth, 262, {2});
    b.pointer(zeroth, 34665, exif);
    b.add(zeroth, 271, 2, 8, {'M', 'a', 'k', 'e', 'r', '1', '2', 0});
    b.add(zeroth, 272, 7, 4, {'A', 'B', 'C', 0}); // Model as UNDEFINED
    b.longs(zeroth, 274, {1});                    // Orientation as LONG
    b.add(exif, 33434, 10, 1, b.u32({1, 100}));   // ExposureTime as SRATIONAL
    b.rationals(exif, 33437, {28, 10, 1, 1});     // FNumber with two values
    b.add(exif, 36867, 2, 19, Bytes(19, 'x'));    // DateTimeOriginal one byte short
    Info i(b.build());
    ASSERT_EQ(i.result, kOK);
    unsigned char buffer[64];
    int value[2];
    short s = 0;
    int count = -1;
    // The stored string takes 8 bytes with its NUL, so a buffer of 7 is refused rather than filled
    // with a shortened string.
    EXPECT_EQ(i.info.imageMake(buffer, 7), kInvalidRequest);
    ASSERT_EQ(i.info.imageMake(buffer, 8), kOK);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "Maker12");
    // The count query succeeds although the tag has the wrong type; the type is refused when the
    // value itself is read two lines below.
    EXPECT_EQ(i.info.getImageModelCount(count), kOK);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(i.info.imageModel(buffer, 64), kWrongType);
    EXPECT_EQ(i.info.imageOrientation(s), kWrongType);
    EXPECT_EQ(i.info.imageExposureTime(value), kWrongType);
    EXPECT_EQ(i.info.imageFNumber(value), kWrongCount);
    EXPECT_EQ(i.info.imageDateTimeOriginal(buffer, 20), kWrongCount);
    EXPECT_EQ(i.info.imageDateTimeOriginal(buffer, 19), kInvalidRequest); // the size is checked first
    // This tag is not in the file, yet a short buffer is still reported as kInvalidRequest.
    // kTagAbsent appears once the size is large enough.
    EXPECT_EQ(i.info.imageDateTimeDigitized(buffer, 19), kInvalidRequest);
    EXPECT_EQ(i.info.imageDateTimeDigitized(buffer, 20), kTagAbsent);
    EXPECT_EQ(i.info.imageExifVersion(buffer, 3), kInvalidRequest);
    EXPECT_EQ(i.info.imageExifVersion(buffer, 4), kTagAbsent);
    EXPECT_EQ(i.info.imageFlash(s), kTagAbsent);
    EXPECT_EQ(i.info.imageFocalLength(value), kTagAbsent);
    // Resetting to -1 makes sure the 8 below was written by this call and is not left over from an
    // earlier one.
    count = -1;
    EXPECT_EQ(i.info.getImageMakeCount(count), kOK);
    EXPECT_EQ(count, 8);
}

// Each case adds tags to the same skeleton and states the code, both kinds, and whether the 0th
// IFD is still there afterwards. In this table a missing required tag leaves no directory, while a
// tag with an unacceptable value or count fails with the directory still open. For YCbCr, no tag
// 530 gives open false and a tag 530 with one value gives open true.
TEST(Exif_Information, Classification) {
    struct Case {
        const char* what;
        void (*make)(TiffBuilder&, int zeroth, int first);
        short result;
        unsigned char imageKind, thumbnailKind;
        bool open;
    };
    Case cases[] = {
        {"no photometric", [](TiffBuilder&, int, int) {}, kBadParameter, 0, 0, false},
        {"grey", [](TiffBuilder& b, int z, int) { b.shorts(z, 262, {1}); }, kBadParameter, 0, 0, true},
        {"YCbCr without subsampling", [](TiffBuilder& b, int z, int) { b.shorts(z, 262, {6}); },
         kBadParameter, Exif_Information::kYCbCr, 0, false},
        {"YCbCr subsampling of one value",
         [](TiffBuilder& b, int z, int) {
             b.shorts(z, 262, {6});
             b.shorts(z, 530, {2});
         },
         kBadParameter, Exif_Information::kYCbCr, 0, true},
        {"planar 3",
         [](TiffBuilder& b, int z, int) {
             // Photometric 2 alone classifies as chunky RGB, and the invalid planar value 3 leaves
             // that kind in place although the result is kBadParameter.
             b.shorts(z, 262, {2});
             b.shorts(z, 284, {3});
         },
         kBadParameter, Exif_Information::kRGBChunky, 0, true},
        {"RGB thumbnail",
         [](TiffBuilder& b, int z, int f) {
             b.shorts(z, 262, {2});
             b.shorts(f, 262, {2});
         },
         kOK, Exif_Information::kRGBChunky, Exif_Information::kThumbnailRGBChunky, true},
        {"planar RGB thumbnail",
         [](TiffBuilder& b, int z, int f) {
             b.shorts(z, 262, {2});
             b.shorts(f, 262, {2});
             b.shorts(f, 284, {2});
         },
         kOK, Exif_Information::kRGBChunky, Exif_Information::kThumbnailRGBPlanar, true},
        {"YCbCr thumbnail",
         [](TiffBuilder& b, int z, int f) {
             b.shorts(z, 262, {2});
             b.shorts(f, 262, {6});
         },
         kOK, Exif_Information::kRGBChunky, Exif_Information::kThumbnailYCbCr, true},
        {"grey thumbnail",
         [](TiffBuilder& b, int z, int f) {
             // The main image is valid here, but a thumbnail that cannot be classified makes the
             // whole open() fail.
             b.shorts(z, 262, {2});
             b.shorts(f, 262, {1});
         },
         kBadParameter, Exif_Information::kRGBChunky, 0, true},
        {"JPEG thumbnail over 65535 bytes",
         [](TiffBuilder& b, int z, int f) {
             b.shorts(z, 262, {2});
             b.longs(f, 513, {8});
             // 70000 is above the limit of 65535. The kind is set to JPEG from tags 513 and 514
             // even though the size is then refused.
             b.longs(f, 514, {70000});
         },
         kThumbnailTooLarge, Exif_Information::kRGBChunky, Exif_Information::kThumbnailJPEG, true},
    };
    for (const Case& c : cases) {
        TiffBuilder b(true);
        int zeroth = b.addIfd(), exif = b.addIfd(), first = b.addIfd();
        b.pointer(zeroth, 34665, exif);
        // The Exif pointer lets open() get past the Exif check, and tag 274 gives the 1st IFD an
        // entry in cases that add none, so that the result depends on what make() adds.
        b.shorts(exif, 37383, {1});
        b.ifds[zeroth].next = first;
        b.shorts(first, 274, {1});
        c.make(b, zeroth, first);
        // The pointer with tag 34665 was added before make() put in lower tags such as 262. TIFF
        // wants the entries of a directory in ascending order of tag.
        std::sort(b.ifds[zeroth].entries.begin(), b.ifds[zeroth].entries.end(),
                  [](auto& x, auto& y) { return x.tag < y.tag; });
        Info i(b.build());
        EXPECT_EQ(i.result, c.result) << c.what;
        EXPECT_EQ(i.info.imageKind(), c.imageKind) << c.what;
        EXPECT_EQ(i.info.thumbnailKind(), c.thumbnailKind) << c.what;
        EXPECT_EQ(i.info.zerothIFD() != nullptr, c.open) << c.what;
    }
}

// No particular code is expected. A mutation that still opens has a few accessors of different
// kinds called on it, with their results ignored, since a damaged value may rightly be refused.
TEST(Exif_Information, MutatedFilesGiveCodesNotCrashes) {
    TempDir dir;
    for (const Bytes& original :
         {exivTiff(dir, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG), exivJPEG(dir, true, false)}) {
        forEachMutation(original, [](const Bytes& m) {
            Info i(m);
            if (i.result != kOK) {
                // Leaves the lambda for this mutation only; forEachMutation goes on with the next
                // one.
                return;
            }
            unsigned char buffer[64];
            int value[2];
            short s;
            i.info.imageMake(buffer, sizeof buffer);
            i.info.imageDateTimeOriginal(buffer, sizeof buffer);
            i.info.imageExposureTime(value);
            i.info.imageFlash(s);
        });
    }
}

} // namespace exifinfo_test
