/*
 * Compares what Exif_UncompReader reads with TIFF files made by libtiff and exiv2, so the expected
 * results do not come from the reader itself. oracleTiff turns a TiffRecipe into file bytes,
 * Opened puts a reader over them, and the tests call open() or openTiff() before they ask for
 * sizes, whole images or strips. For RGB files the writing loop and expectPixels both call
 * pixelValue, so no reference picture is stored. One test builds its directory entry by entry with
 * TiffBuilder, and the last one feeds in mutated files and looks only for survival.
 */
#include "EXIFUNCP.h"

#include "IMAGE.h"
#include "RESULT.h"
#include "TestSupport.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <memory>
#include <string>

namespace uncompreader_test {

using namespace LibExif;
using namespace testsupport;

namespace {

// The sum wraps modulo 256: x 8, y 24, c 2 gives 232 + 408 + 142 + 16 = 798, which is stored as
// 30. The channels of one pixel lie 71 apart, so swapped channels or planes show up as a mismatch.
unsigned char pixelValue(unsigned x, unsigned y, unsigned c) {
    return static_cast<unsigned char>(x * 29 + y * 17 + c * 71 + (x ^ y));
}

struct TiffRecipe {
    bool big = false;
    // With 4 rows per strip, 25 rows make six full strips and a last one of a single row. Both
    // sizes are odd, so a recipe with YCbCr subsampling has to replace them.
    unsigned width = 9, height = 25;
    unsigned photometric = PHOTOMETRIC_RGB;
    unsigned planar = PLANARCONFIG_CONTIG;
    unsigned rowsPerStrip = 4;
    unsigned h = 2, v = 2; // YCbCr only
    bool exif = true;
    bool orientation = true;
};

// Written by libtiff (pixels and strips) and given Exif by exiv2.
Bytes oracleTiff(const TempDir& dir, const TiffRecipe& s) {
    std::string path = dir.file("image.tif");
    // "wb" makes libtiff write big-endian and "wl" little-endian, whatever the byte order of the
    // host.
    TIFF* t = TIFFOpen(path.c_str(), s.big ? "wb" : "wl");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, s.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, s.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    unsigned samples = s.photometric == PHOTOMETRIC_MINISBLACK ? 1 : 3;
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, s.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, s.planar);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, s.rowsPerStrip);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 72.0);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 72.0);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (s.orientation) {
        TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_BOTRIGHT);
    }
    if (s.photometric == PHOTOMETRIC_YCBCR) {
        TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, s.h, s.v);
        TIFFSetField(t, TIFFTAG_YCBCRPOSITIONING, YCBCRPOSITION_CENTERED);
        float reference[6] = {0, 255, 128, 255, 128, 255};
        TIFFSetField(t, TIFFTAG_REFERENCEBLACKWHITE, reference);
        unsigned strip = 0;
        for (unsigned row = 0; row < s.height; row += s.rowsPerStrip, ++strip) {
            Bytes data;
            unsigned rows = std::min(s.rowsPerStrip, s.height - row);
            // A strip is a run of units, each holding h * v luma bytes, then one Cb and one Cr.
            // For 10 columns, 4 rows and 2x2 sampling that is 2 * 5 units of 6 bytes, 60 in all.
            // The divisions drop remainders, so width, height and rowsPerStrip must be multiples
            // of the factors. g starts from 0 in each strip, so each strip begins with luma 100,
            // 101.
            for (unsigned g = 0; g < rows / s.v; ++g) {
                for (unsigned u = 0; u < s.width / s.h; ++u) {
                    for (unsigned k = 0; k < s.h * s.v; ++k) {
                        data.push_back(static_cast<unsigned char>(100 + (u + g + k) % 50));
                    }
                    data.push_back(128);
                    data.push_back(128);
                }
            }
            TIFFWriteEncodedStrip(t, strip, data.data(), tmsize_t(data.size()));
        }
    } else {
        std::vector<unsigned char> row(s.width * samples);
        // Separate planes are written one after the other, all rows of plane 0 first, and only the
        // first s.width bytes of the row buffer are then used. Contiguous data takes a single pass
        // with the samples interleaved.
        for (unsigned plane = 0; plane < (s.planar == PLANARCONFIG_SEPARATE ? 3u : 1u); ++plane) {
            for (unsigned y = 0; y < s.height; ++y) {
                for (unsigned x = 0; x < s.width; ++x) {
                    if (s.planar == PLANARCONFIG_SEPARATE) {
                        row[x] = pixelValue(x, y, plane);
                    } else {
                        for (unsigned c = 0; c < samples; ++c) {
                            row[samples * x + c] = pixelValue(x, y, c);
                        }
                    }
                }
                TIFFWriteScanline(t, row.data(), y, uint16_t(plane));
            }
        }
    }
    // Closing writes the TIFF directory to disk, so it has to come before exiv2 opens the same
    // path.
    TIFFClose(t);
    if (s.exif) {
        auto image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        exif["Exif.Photo.DateTimeOriginal"] = "2024:02:29 12:00:00";
        exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 60);
        image->writeMetadata();
    }
    return readFile(path);
}

// firstRow is the row of the full picture that the image's row 0 holds, which lets strips be
// checked as well as whole images. A mismatch leaves only this function; the calling test goes on.
void expectPixels(const Image_RGB& image, unsigned firstRow) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            for (unsigned c = 0; c < 3; ++c) {
                ASSERT_EQ(image.pixels[y * image.rowBytes + 3 * x + c], pixelValue(x, firstRow + y, c))
                    << x << "," << firstRow + y;
            }
        }
    }
}

struct Opened {
    // Must stay declared before reader: members are built in declaration order and the reader is
    // constructed on over.stream. It also outlives the reader, as destruction runs the other way.
    StreamOver over;
    Exif_UncompReader reader;
    explicit Opened(Bytes b) : over(std::move(b)), reader(over.stream) {}
};

} // namespace

TEST(Exif_UncompReader, OpensExifAndPlainTiff) {
    TempDir dir;
    TiffRecipe plain;
    plain.exif = false;
    Opened p(oracleTiff(dir, plain));
    // A refused open() leaves the reader unopened, so there is no directory and the size calls
    // return a code instead of a size. The same reader can still be opened with openTiff().
    EXPECT_EQ(p.reader.open(), kNotExif);
    EXPECT_EQ(p.reader.zerothIFD(), nullptr);
    EXPECT_EQ(p.reader.imageWidth(), kWrongState);
    EXPECT_EQ(p.reader.imageOrientation(), kWrongState);
    ASSERT_EQ(p.reader.openTiff(), kOK);
    EXPECT_NE(p.reader.zerothIFD(), nullptr);
    EXPECT_EQ(p.reader.exifIFD(), nullptr);
    EXPECT_EQ(p.reader.imageWidth(), 9);
    EXPECT_EQ(p.reader.imageHeight(), 25);
    EXPECT_EQ(p.reader.imageOrientation(), 3);
    EXPECT_EQ(p.reader.hasRGB(), 1);
    EXPECT_EQ(p.reader.hasYCC(), 0);

    for (bool big : {false, true}) {
        TiffRecipe s;
        s.big = big;
        // Without the tag the reader has to report orientation 1, the TIFF default, where the
        // plain file above gives its stored 3.
        s.orientation = false;
        Opened e(oracleTiff(dir, s));
        ASSERT_EQ(e.reader.open(), kOK);
        ASSERT_NE(e.reader.exifIFD(), nullptr);
        // Room for the 19 characters of the date and the terminating null.
        char date[20] = {};
        ASSERT_EQ(e.reader.exifIFD()->valueAt(36867, date), kOK);
        EXPECT_STREQ(date, "2024:02:29 12:00:00");
        EXPECT_EQ(e.reader.imageOrientation(), 1);
        ASSERT_EQ(e.reader.close(), kOK);
        EXPECT_EQ(e.reader.zerothIFD(), nullptr);
        // reopening after close reads the file again
        ASSERT_EQ(e.reader.open(), kOK);
        EXPECT_NE(e.reader.exifIFD(), nullptr);
    }
}

TEST(Exif_UncompReader, SizesAreSigned16BitValues) {
    TiffBuilder b(false);
    int d = b.addIfd();
    b.longs(d, 256, {40000});
    b.add(d, 257, 4, 2, b.u32({7, 8})); // LONG x2: not a size
    Opened o(b.build());
    ASSERT_EQ(o.reader.openTiff(), kOK);
    // 40000 does not fit a signed 16-bit value and comes back as -25536, so a negative result is
    // not necessarily a code.
    EXPECT_EQ(o.reader.imageWidth(), short(40000 - 65536));
    EXPECT_EQ(o.reader.imageHeight(), 0);
    EXPECT_EQ(o.reader.hasRGB(), 0);
    EXPECT_EQ(o.reader.hasYCC(), 0);
    Image_RGB* image = nullptr;
    EXPECT_EQ(o.reader.readRGB(image), kUnsupported);
}

TEST(Exif_UncompReader, MainImagesReadPixelExactly) {
    TempDir dir;
    // 1 is contiguous and 2 is separate planes, the values of libtiff's PLANARCONFIG constants.
    for (unsigned planar : {1u, 2u}) {
        for (bool big : {false, true}) {
            TiffRecipe s;
            s.big = big;
            s.planar = planar;
            Opened o(oracleTiff(dir, s));
            ASSERT_EQ(o.reader.open(), kOK);
            Image_RGB* image = nullptr;
            ASSERT_EQ(o.reader.readRGB(image), kOK) << planar << big;
            std::unique_ptr<Image_RGB> owned(image);
            expectPixels(*image, 0);
            Image_YCC* ycc = nullptr;
            EXPECT_EQ(o.reader.readYCC(ycc), kWrongPhotometric);
        }
    }
    // A one-sample grey file still opens; only the pixel read is refused, and it leaves the
    // caller's pointer null.
    TiffRecipe grey;
    grey.photometric = PHOTOMETRIC_MINISBLACK;
    Opened g(oracleTiff(dir, grey));
    ASSERT_EQ(g.reader.open(), kOK);
    Image_RGB* image = nullptr;
    EXPECT_EQ(g.reader.readRGB(image), kUnsupported);
    EXPECT_EQ(image, nullptr);
}

TEST(Exif_UncompReader, YCbCrMainImages) {
    TempDir dir;
    for (unsigned v : {1u, 2u}) {
        TiffRecipe s;
        s.photometric = PHOTOMETRIC_YCBCR;
        s.width = 10;
        s.height = 8;
        s.v = v;
        Opened o(oracleTiff(dir, s));
        ASSERT_EQ(o.reader.open(), kOK);
        EXPECT_EQ(o.reader.hasYCC(), 1);
        Image_YCC* ycc = nullptr;
        ASSERT_EQ(o.reader.readYCC(ycc), kOK) << v;
        std::unique_ptr<Image_YCC> owned(ycc);
        EXPECT_EQ(ycc->hFactor, 2);
        EXPECT_EQ(ycc->vFactor, short(v));
        EXPECT_EQ(ycc->lumaPlane[0], 100);
        EXPECT_EQ(ycc->lumaPlane[1], 101);
        Image_RGB* rgb = nullptr;
        // readRGB also accepts a YCbCr file and converts it, whereas readYCC refuses an RGB one.
        ASSERT_EQ(o.reader.readRGB(rgb), kOK);
        std::unique_ptr<Image_RGB> ownedRGB(rgb);
        // neutral chroma: grey pixels equal to their luma
        EXPECT_EQ(rgb->pixels[0], 100);
        EXPECT_EQ(rgb->pixels[1], 100);
        EXPECT_EQ(rgb->pixels[2], 100);
        unsigned rows = 0;
        Image_YCC* strip = nullptr;
        // strips of 4 until the image is complete; the reader then starts again
        for (int call = 0; call < 2; ++call) {
            ASSERT_EQ(o.reader.readYCCLines(strip, 4), kOK);
            rows += unsigned(strip->height);
            delete strip;
        }
        EXPECT_EQ(rows, 8u);
        ASSERT_EQ(o.reader.readYCCLines(strip, 4), kOK);
        EXPECT_EQ(strip->lumaPlane[0], 100);
        delete strip;
    }
}

TEST(Exif_UncompReader, StripReadingRestartsAfterTheLastStrip) {
    TempDir dir;
    Opened o(oracleTiff(dir, TiffRecipe{}));
    ASSERT_EQ(o.reader.open(), kOK);
    for (int round = 0; round < 2; ++round) {
        unsigned row = 0;
        // 25 rows asked for in tens come as 10, 10 and 5. The file's strips hold 4 rows, so the
        // second request starts at row 10, in the middle of the third strip. The second round must
        // begin at row 0 again without reopening.
        for (unsigned expected : {10u, 10u, 5u}) {
            Image_RGB* image = nullptr;
            ASSERT_EQ(o.reader.readRGBLines(image, 10), kOK) << round;
            ASSERT_EQ(image->height, int(expected));
            expectPixels(*image, row);
            row += expected;
            delete image;
        }
    }
    Image_RGB* image = nullptr;
    EXPECT_EQ(o.reader.readRGBLines(image, 0), kInvalidRequest);
    // Leaves the strip reader at row 3, so the read after reopening can show that it starts from
    // row 0 and does not carry on.
    ASSERT_EQ(o.reader.readRGBLines(image, 3), kOK);
    delete image;
    // closing drops the half-read strip reader with the directories it reads
    o.reader.close();
    EXPECT_EQ(o.reader.readRGBLines(image, 3), kWrongState);
    ASSERT_EQ(o.reader.open(), kOK);
    ASSERT_EQ(o.reader.readRGBLines(image, 3), kOK);
    expectPixels(*image, 0);
    delete image;
}

// --- hostile input -------------------------------------------------------------------------------

TEST(Exif_UncompReader, MutatedFilesGiveCodesNotCrashes) {
    TempDir dir;
    TiffRecipe rgb;
    rgb.width = 4;
    rgb.height = 3;
    rgb.rowsPerStrip = 2;
    TiffRecipe ycc = rgb;
    ycc.photometric = PHOTOMETRIC_YCBCR;
    // Both sizes and the inherited 2 rows per strip are multiples of the 2x2 sampling, which the
    // height of 3 would not be.
    ycc.width = 4;
    ycc.height = 4;
    for (const TiffRecipe& s : {rgb, ycc}) {
        forEachMutation(oracleTiff(dir, s), [](const Bytes& m) {
            // open() refuses a file without Exif, so a mutation that destroys only the Exif part
            // gets to the pixel code through openTiff(). The values returned are ignored because a
            // damaged file may give a size or a code.
            for (bool tiffOnly : {false, true}) {
                Opened o(m);
                if ((tiffOnly ? o.reader.openTiff() : o.reader.open()) != kOK) {
                    continue;
                }
                o.reader.imageWidth();
                o.reader.imageOrientation();
                Image_RGB* image = nullptr;
                if (o.reader.readRGB(image) == kOK) {
                    delete image;
                }
                Image_YCC* y = nullptr;
                if (o.reader.readYCC(y) == kOK) {
                    delete y;
                }
                // a strip reader restarts after the last strip, so the calls are counted
                for (int call = 0; call < 3 && o.reader.readRGBLines(image, 2) == kOK; ++call) {
                    delete image;
                }
            }
        });
    }
}

} // namespace uncompreader_test
