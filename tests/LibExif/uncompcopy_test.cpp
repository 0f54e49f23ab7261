/*
 * Checks that the uncompressed Exif copyist carries a TIFF file's directories, thumbnail and
 * strips into a new stream. Source files come either from libtiff and exiv2 together or from
 * Exif_UncompRGBWriter, and a Copy object joins the source bytes, the reader, the copyist and the
 * output. The reader must be opened first, then openOn, copySubfiles, copyThumbnail, copyImage and
 * close follow in that order. Results are read back with libtiff for strips and pixels and with
 * exiv2 for metadata. Further tests cover calls out of order and damaged input.
 */
#include "EXIFCOPY.h"
#include "EXIFTAGS.h"
#include "EXIFUNCP.h"
#include "EXIFUNWR.h"
#include "FILESTRM.h"
#include "MEMOSTRM.h"
#include "RESULT.h"

#include "TestSupport.h"
#include "exiv2_oracle.h"
#include "tiff_oracle.h"
#include "writer_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace uncompcopy_test {

using namespace LibExif;
using namespace fixtures;

namespace {

// An RGB TIFF in several strips written by libtiff, with Exif, GPS and Interoperability data that
// exiv2 adds.
Bytes tiffWithExif(bool bigEndian, int width, int height) {
    testsupport::TempDir dir;
    std::string path = dir.file("source.tif");
    auto rgb = makeRGB(width, height);
    // The mode letters b and l force big-endian or little-endian output whatever the host's own
    // order.
    TIFF* t = TIFFOpen(path.c_str(), bigEndian ? "wb" : "wl");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    // Seven rows a strip gives the 50 x 30 image five strips, four of 7 rows and one of 2, so the
    // copy has to deal with a short last strip.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 7);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 300.0);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // Present so that the copy test can show that a tag the copyist does not know is left out.
    TIFFSetField(t, TIFFTAG_HOSTCOMPUTER, "not in the tables");
    for (int y = 0; y < height; ++y)
        TIFFWriteScanline(t, rgb->pixels + y * rgb->rowBytes, static_cast<uint32_t>(y), 0);
    // Closing writes the directory to disk, which has to happen before exiv2 opens the same path.
    TIFFClose(t);
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    // A reference to the metadata just read, so the new keys are added to the tags libtiff wrote
    // and do not replace them.
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Make"] = "Maker";
    exif["Exif.Image.Model"] = "Model Seven";
    exif["Exif.Image.Orientation"] = uint16_t(6);
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
    exif["Exif.Photo.FNumber"] = Exiv2::URational(56, 10);
    exif["Exif.Photo.DateTimeOriginal"] = "2025:01:02 03:04:05";
    exif["Exif.Iop.InteroperabilityIndex"] = "R98";
    exif["Exif.GPSInfo.GPSVersionID"] = "2 3 0 0";
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "S";
    image->setExifData(exif);
    image->writeMetadata();
    return testsupport::readFile(path);
}

struct Copy {
    // The stream is opened on this buffer, so the buffer is declared first and outlives the stream
    // and the reader built on it.
    Bytes sourceBytes;
    FileStream sourceStream;
    Exif_UncompReader reader{sourceStream};
    MemoStream out;
    Exif_UncompCopyist copyist{out};
    explicit Copy(Bytes bytes, unsigned capacity = 1u << 22) : sourceBytes(std::move(bytes)) {
        unsigned length = unsigned(sourceBytes.size());
        // Only the stream is opened here. Tests call reader.open() themselves, which lets them
        // check the copyist against an unopened reader.
        sourceStream.open(sourceBytes.data(), &length, false);
        out.initialize(capacity);
    }
    Bytes bytes() { return contents(out); }
};

} // namespace

TEST(ExifUncompCopyist, CopiesDirectoriesAndStrips) {
    for (bool big : {false, true}) {
        Copy c(tiffWithExif(big, 50, 30));
        ASSERT_EQ(c.reader.open(), kOK);
        ASSERT_EQ(c.copyist.openOn(c.reader), kOK);
        ASSERT_EQ(c.copyist.copySubfiles(), kOK);
        // This source has no thumbnail, and the step must still succeed, so callers can run the
        // same sequence for files with or without one.
        ASSERT_EQ(c.copyist.copyThumbnail(), kOK);
        ASSERT_EQ(c.copyist.copyImage(), kOK);
        ASSERT_EQ(c.copyist.close(), kOK);
        Bytes copy = c.bytes();
        // The copy takes over the byte order of its source: MM for big-endian, II for
        // little-endian.
        EXPECT_EQ(copy[0], big ? 'M' : 'I');

        oracle::TiffFile source(c.sourceBytes), target(copy);
        ASSERT_NE(target.tif, nullptr) << oracle::tiffMessageText();
        ASSERT_NE(source.tif, nullptr);
        EXPECT_EQ(target.rgb(), source.rgb());
        EXPECT_EQ(target.strips(TIFFTAG_STRIPBYTECOUNTS), source.strips(TIFFTAG_STRIPBYTECOUNTS));
        EXPECT_EQ(target.u32(TIFFTAG_ROWSPERSTRIP), 7u);
        char* host = nullptr;
        // TIFFGetField returns 0 for an absent tag, which shows that the unknown tag was dropped.
        EXPECT_FALSE(TIFFGetField(target.tif, TIFFTAG_HOSTCOMPUTER, &host));
        EXPECT_TRUE(oracle::tiffMessages().empty()) << oracle::tiffMessageText();

        auto exif = oracle::readWithExiv2(copy);
        ASSERT_TRUE(exif.ok()) << exif.text();
        EXPECT_EQ(exif.string("Exif.Image.Make"), "Maker");
        EXPECT_EQ(exif.string("Exif.Image.Model"), "Model Seven");
        EXPECT_EQ(exif.number("Exif.Image.Orientation"), 6);
        EXPECT_EQ(exif.string("Exif.Image.XResolution"), "300/1");
        EXPECT_EQ(exif.string("Exif.Photo.ExposureTime"), "1/250");
        EXPECT_EQ(exif.string("Exif.Photo.FNumber"), "56/10");
        EXPECT_EQ(exif.string("Exif.Photo.DateTimeOriginal"), "2025:01:02 03:04:05");
        EXPECT_EQ(exif.string("Exif.Iop.InteroperabilityIndex"), "R98");
        EXPECT_EQ(exif.string("Exif.GPSInfo.GPSVersionID"), "2 3 0 0");
        EXPECT_EQ(exif.string("Exif.GPSInfo.GPSLatitudeRef"), "S");
    }
}

TEST(ExifUncompCopyist, CopiesAStripThumbnail) {
    auto image = makeRGB(40, 30);
    auto thumbnail = makeRGB(16, 12);
    MemoStream sourceOut;
    sourceOut.initialize(1u << 20);
    {
        Exif_UncompRGBWriter writer(sourceOut, 0, nullptr, nullptr);
        ASSERT_EQ(writer.open(), kOK);
        // writeAll stores the thumbnail as uncompressed strips in a second directory, the form the
        // copyist can move.
        ASSERT_EQ(writer.writeAll(image.get(), thumbnail.get()), kOK);
        ASSERT_EQ(writer.close(), kOK);
    }
    Copy c(contents(sourceOut));
    ASSERT_EQ(c.reader.open(), kOK);
    ASSERT_EQ(c.copyist.openOn(c.reader), kOK);
    ASSERT_EQ(c.copyist.copySubfiles(), kOK);
    ASSERT_EQ(c.copyist.copyThumbnail(), kOK);
    ASSERT_EQ(c.copyist.copyImage(), kOK);
    ASSERT_EQ(c.copyist.close(), kOK);
    auto exif = oracle::readWithExiv2(c.bytes());
    ASSERT_TRUE(exif.ok()) << exif.text();
    EXPECT_EQ(exif.thumbnailType, "image/tiff");
    oracle::TiffFile tiff(c.bytes());
    ASSERT_NE(tiff.tif, nullptr);
    EXPECT_EQ(tiff.rgb(), packedRGB(*image));
    // Steps from the main image to the next directory, which holds the thumbnail, so the main
    // pixels are compared before this call.
    ASSERT_TRUE(TIFFReadDirectory(tiff.tif));
    EXPECT_EQ(tiff.rgb(), packedRGB(*thumbnail));
    EXPECT_TRUE(oracle::tiffMessages().empty()) << oracle::tiffMessageText();
}

TEST(ExifUncompCopyist, AJpegThumbnailCannotMoveIntoStrips) {
    auto image = makeRGB(40, 30);
    auto thumbnail = makeRGB(16, 16);
    MemoStream sourceOut;
    sourceOut.initialize(1u << 20);
    {
        Exif_UncompRGBWriter writer(sourceOut, 0, nullptr, nullptr);
        ASSERT_EQ(writer.open(), kOK);
        ASSERT_EQ(writer.writeSubfiles(image.get()), kOK);
        // Writing the steps one by one allows this form of writeThumbnail, which stores a JPEG
        // stream in place of strips. The copyist moves strips only, so copyThumbnail reports
        // kWrongState below.
        ASSERT_EQ(writer.writeThumbnail(thumbnail.get(), 4), kOK);
        ASSERT_EQ(writer.writeRGB(image.get()), kOK);
        ASSERT_EQ(writer.close(), kOK);
    }
    Copy c(contents(sourceOut));
    ASSERT_EQ(c.reader.open(), kOK);
    ASSERT_EQ(c.copyist.openOn(c.reader), kOK);
    ASSERT_EQ(c.copyist.copySubfiles(), kOK);
    EXPECT_EQ(c.copyist.copyThumbnail(), kWrongState);
}

TEST(ExifUncompCopyist, State) {
    Copy c(tiffWithExif(false, 8, 8));
    // Before a successful openOn the copying steps and close are refused.
    EXPECT_EQ(c.copyist.copySubfiles(), kWrongState);
    EXPECT_EQ(c.copyist.copyImage(), kWrongState);
    EXPECT_EQ(c.copyist.close(), kWrongState);
    EXPECT_EQ(c.copyist.openOn(c.reader), kWrongState); // the reader is not open
    // The earlier refusal did no lasting harm: once the reader is open, the same copyist accepts
    // it. A second openOn is then refused because the copyist is already in use.
    ASSERT_EQ(c.reader.open(), kOK);
    ASSERT_EQ(c.copyist.openOn(c.reader), kOK);
    EXPECT_EQ(c.copyist.openOn(c.reader), kWrongState);
}

TEST(ExifUncompCopyist, DamagedSourcesGiveErrorsNotCrashes) {
    // Tiny images keep the source file short, since the whole copy is repeated for each damaged
    // variant.
    auto image = makeRGB(6, 4);
    auto thumbnail = makeRGB(3, 2);
    MemoStream sourceOut;
    sourceOut.initialize(1u << 20);
    {
        Exif_UncompRGBWriter writer(sourceOut, 0, nullptr, nullptr);
        ASSERT_EQ(writer.open(), kOK);
        ASSERT_EQ(writer.writeAll(image.get(), thumbnail.get()), kOK);
        ASSERT_EQ(writer.close(), kOK);
    }
    size_t opened = 0;
    testsupport::forEachMutation(contents(sourceOut), [&](const Bytes& damaged) {
        // A smaller output than the default is enough here and is set up anew for each variant.
        Copy c(damaged, 1u << 16);
        if (c.reader.open() != kOK || c.copyist.openOn(c.reader) != kOK)
            return;
        ++opened;
        // Results of the copy steps are not checked, since damage may or may not cause an error;
        // the test asks only that the calls return. close() runs even after a failed step.
        if (c.copyist.copySubfiles() == kOK && c.copyist.copyThumbnail() == kOK)
            c.copyist.copyImage();
        c.copyist.close();
    });
    // Guards against an empty test: if no variant got past opening, the copy steps above would not
    // have run at all.
    EXPECT_GT(opened, 0u);
}

} // namespace uncompcopy_test
