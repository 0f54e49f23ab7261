/*
 * Checks the writers of uncompressed Exif TIFF files: chunky RGB, planar RGB and YCbCr. Each test
 * writes into a memory stream through TiffOut and hands the resulting bytes to libtiff for pixels
 * and tags, and often to Exiv2 for the Exif part. The usual order of calls is open(), then
 * writeSubfiles(), an optional writeThumbnail(), the image data, and close(); writeAll() stands in
 * for the separate steps. Pictures go in as RGB images, YCbCr images or bitmap blocks, and the
 * tests compare these routes with one another.
 */
#include "DIBPIX.h"
#include "EXIFRD.h"
#include "EXIFTAGS.h"
#include "EXIFUNWR.h"
#include "FILESTRM.h"
#include "IMAGE.h"
#include "MEMOSTRM.h"
#include "RESULT.h"

#include "exiv2_oracle.h"
#include "JpegOracle.h"
#include "tiff_oracle.h"
#include "writer_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace exifunwr_test {

using namespace LibExif;
using namespace fixtures;

namespace {

// The stream is declared first because the writer is constructed on it. It is initialized in the
// constructor body, after the writer exists, so the writer is not opened here; each test calls
// open() itself.
template <class Writer> struct TiffOut {
    MemoStream stream;
    Writer writer;
    explicit TiffOut(unsigned short order = 0, const TIFF_Entry* imageEntries = nullptr)
        : writer(stream, order, imageEntries, nullptr) {
        stream.initialize(1u << 22);
    }
    Bytes bytes() { return contents(stream); }
};

// Builds a bitmap block with a 40-byte header, rows stored bottom up, and samples in the order
// blue, green, red. Rows are padded to a multiple of 4 bytes: a width of 61 needs 183 bytes, and
// (183 + 3) & ~3 gives 184.
Bytes bitmapOf(const Image_RGB& rgb) {
    const int row = (rgb.width * 3 + 3) & ~3;
    Bytes dib(40 + size_t(row) * rgb.height, 0);
    DIB_writeHeader(dib.data(), rgb.width, rgb.height);
    for (int y = 0; y < rgb.height; ++y)
        for (int x = 0; x < rgb.width; ++x)
            for (int c = 0; c < 3; ++c)
                dib[40 + size_t(rgb.height - 1 - y) * row + 3 * x + (2 - c)] =
                    rgb.pixels[y * rgb.rowBytes + 3 * x + c];
    return dib;
}

// No test sets these three tags, so they must come from the writer. The numbers are ASCII codes:
// 48 50 51 48 is "0230" and 48 49 48 48 is "0100". Color space 1 is sRGB.
void expectExif(const Bytes& file) {
    auto exif = oracle::readWithExiv2(file);
    ASSERT_TRUE(exif.ok()) << exif.text();
    EXPECT_EQ(exif.string("Exif.Photo.ExifVersion"), "48 50 51 48");
    EXPECT_EQ(exif.string("Exif.Photo.FlashpixVersion"), "48 49 48 48");
    EXPECT_EQ(exif.number("Exif.Photo.ColorSpace"), 1);
}

} // namespace

TEST(ExifUncompRGBWriter, WritesATiffWithExif) {
    for (unsigned short order : {kTIFFLittleEndian, kTIFFBigEndian}) {
        auto rgb = makeRGB(160, 100);
        TiffOut<Exif_UncompRGBWriter> out(order);
        ASSERT_EQ(out.writer.open(), kOK);
        ASSERT_EQ(out.writer.writeSubfiles(rgb.get()), kOK);
        // Taken before any pixels are written: the header must already be complete after
        // writeSubfiles(), with the first directory at offset 8, right behind the 8 header bytes.
        Bytes head = out.bytes();
        EXPECT_EQ(head[0], order == kTIFFBigEndian ? 'M' : 'I');
        EXPECT_EQ(get16(head, 2, order == kTIFFBigEndian), 42u);
        EXPECT_EQ(get32(head, 4, order == kTIFFBigEndian), 8u);
        ASSERT_EQ(out.writer.writeRGB(rgb.get()), kOK);
        ASSERT_EQ(out.writer.close(), kOK);
        Bytes file = out.bytes();
        oracle::TiffFile tiff(file);
        ASSERT_NE(tiff.tif, nullptr) << oracle::tiffMessageText();
        EXPECT_EQ(tiff.rgb(), packedRGB(*rgb));
        EXPECT_EQ(tiff.u16(TIFFTAG_PHOTOMETRIC), 2u);
        uint64_t exifOffset = 0;
        ASSERT_TRUE(TIFFGetField(tiff.tif, TIFFTAG_EXIFIFD, &exifOffset));
        // This makes the Exif directory the current one of the libtiff handle, so the checks on
        // pixels and image tags have to come before it.
        ASSERT_TRUE(TIFFReadEXIFDirectory(tiff.tif, exifOffset));
        EXPECT_TRUE(oracle::tiffMessages().empty()) << oracle::tiffMessageText();
        expectExif(file);
    }
}

// Here writeAll() replaces the separate calls for directories and pixels. Planar configuration 2
// means one plane per sample, and the pixels must still read back exactly.
TEST(ExifUncompPlanarRGBWriter, WritesPlanes) {
    auto rgb = makeRGB(90, 70);
    TiffOut<Exif_UncompPlanarRGBWriter> out(kTIFFBigEndian);
    ASSERT_EQ(out.writer.open(), kOK);
    ASSERT_EQ(out.writer.writeAll(rgb.get(), nullptr), kOK);
    ASSERT_EQ(out.writer.close(), kOK);
    Bytes file = out.bytes();
    oracle::TiffFile tiff(file);
    ASSERT_NE(tiff.tif, nullptr) << oracle::tiffMessageText();
    EXPECT_EQ(tiff.u16(TIFFTAG_PLANARCONFIG), 2u);
    EXPECT_EQ(tiff.rgb(), packedRGB(*rgb));
    EXPECT_TRUE(oracle::tiffMessages().empty()) << oracle::tiffMessageText();
    expectExif(file);
}

// No parameters are set, so this fixes the defaults of the writer: 2 by 1 subsampling and
// positioning 2.
TEST(ExifUncompYCCWriter, DataUnitsFromRGB) {
    auto rgb = makeRGB(160, 120, false);
    TiffOut<Exif_UncompYCCWriter> out;
    ASSERT_EQ(out.writer.open(), kOK);
    ASSERT_EQ(out.writer.writeSubfiles(rgb.get()), kOK);
    ASSERT_EQ(out.writer.writeRGB(rgb.get()), kOK);
    ASSERT_EQ(out.writer.close(), kOK);
    Bytes file = out.bytes();
    oracle::TiffFile tiff(file);
    ASSERT_NE(tiff.tif, nullptr) << oracle::tiffMessageText();
    EXPECT_EQ(tiff.u16(TIFFTAG_PHOTOMETRIC), 6u);
    uint16_t h = 0, v = 0;
    ASSERT_TRUE(TIFFGetField(tiff.tif, TIFFTAG_YCBCRSUBSAMPLING, &h, &v));
    EXPECT_EQ(h, 2);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(tiff.u16(TIFFTAG_YCBCRPOSITIONING), 2u);
    // One unit row of 80 data units (Y00 Y01 Cb Cr) for each image row.
    auto data = tiff.stripData();
    EXPECT_EQ(data.size(), size_t(320) * 120);
    auto counts = tiff.strips(TIFFTAG_STRIPBYTECOUNTS);
    for (uint64_t c : counts)
        EXPECT_EQ(c % 320, 0u);
    std::vector<uint32_t> raster(160 * 120);
    // The orientation is given because libtiff otherwise delivers the raster with its origin at
    // the bottom left, while the source rows run from the top.
    ASSERT_TRUE(TIFFReadRGBAImageOriented(tiff.tif, 160, 120, raster.data(), ORIENTATION_TOPLEFT, 0));
    Bytes decoded;
    for (uint32_t p : raster) {
        decoded.push_back(static_cast<unsigned char>(TIFFGetR(p)));
        decoded.push_back(static_cast<unsigned char>(TIFFGetG(p)));
        decoded.push_back(static_cast<unsigned char>(TIFFGetB(p)));
    }
    Bytes source = packedRGB(*rgb);
    // Halved chroma and rounding make an exact match impossible, so closeness is measured by the
    // signal-to-noise ratio.
    EXPECT_GT(oracle::psnr(decoded.data(), source.data(), source.size()), 30.0);
    EXPECT_TRUE(oracle::tiffMessages().empty()) << oracle::tiffMessageText();
    expectExif(file);
}

// The first half shows that sampling and positioning are taken from the YCbCr image itself: it is
// 2 by 2 with positioning 1, unlike the defaults. The second half compares two routes into the
// same writer.
TEST(ExifUncompYCCWriter, YCbCrImagesAndBlocks) {
    auto ycc = makeYCC(64, 40, 2, 2, false);
    ycc->positioning = 1;
    TiffOut<Exif_UncompYCCWriter> out(kTIFFBigEndian);
    ASSERT_EQ(out.writer.open(), kOK);
    ASSERT_EQ(out.writer.writeAll(ycc.get(), nullptr), kOK);
    ASSERT_EQ(out.writer.close(), kOK);
    oracle::TiffFile tiff(out.bytes());
    ASSERT_NE(tiff.tif, nullptr) << oracle::tiffMessageText();
    uint16_t h = 0, v = 0;
    ASSERT_TRUE(TIFFGetField(tiff.tif, TIFFTAG_YCBCRSUBSAMPLING, &h, &v));
    EXPECT_EQ(v, 2);
    EXPECT_EQ(tiff.u16(TIFFTAG_YCBCRPOSITIONING), 1u);
    // A 2 by 2 unit has four Y, one Cb and one Cr, so 6 bytes cover 4 pixels: 64 * 40 * 6 / 4 =
    // 3840.
    EXPECT_EQ(tiff.stripData().size(), size_t(64 * 40 * 6 / 4));
    EXPECT_TRUE(oracle::tiffMessages().empty()) << oracle::tiffMessageText();

    // A bitmap block is converted whole and gives the data units that strip-wise conversion gives.
    auto rgb = makeRGB(61, 33, false);
    Bytes dib = bitmapOf(*rgb);
    Bytes strips[2];
    for (int form = 0; form < 2; ++form) {
        TiffOut<Exif_UncompYCCWriter> o;
        ASSERT_EQ(o.writer.open(), kOK);
        // Must come after open(), which it requires, and is set here before writeSubfiles() writes
        // the directories that describe the sampling.
        ASSERT_EQ(o.writer.setYCCParams(2, 2, 1, nullptr), kOK);
        ASSERT_EQ(form == 0 ? o.writer.writeSubfiles(rgb.get())
                            : o.writer.writeSubfiles(static_cast<void*>(dib.data())),
                  kOK);
        ASSERT_EQ(form == 0 ? o.writer.writeRGB(rgb.get()) : o.writer.writeImage(dib.data()), kOK);
        ASSERT_EQ(o.writer.close(), kOK);
        oracle::TiffFile t(o.bytes());
        ASSERT_NE(t.tif, nullptr) << oracle::tiffMessageText();
        // The width of 61 is rounded up to 62 so that it holds whole units of two columns.
        EXPECT_EQ(t.u32(TIFFTAG_IMAGEWIDTH), 62u);
        strips[form] = t.stripData();
        EXPECT_TRUE(oracle::tiffMessages().empty()) << oracle::tiffMessageText();
    }
    ASSERT_EQ(strips[0].size(), strips[1].size());
    // Whole rows of data units agree; the padding column and row may differ.
    const size_t unitRow = 31 * 6;
    // The 61 by 33 picture gives 31 units across and 17 down. Column 61 and row 33 are padding, so
    // the last unit of each row and the last unit row are left out, which leaves 30 by 16 to
    // compare.
    for (size_t r = 0; r < 16; ++r)
        for (size_t u = 0; u < 30; ++u)
            for (size_t k = 0; k < 6; ++k)
                ASSERT_EQ(strips[0][r * unitRow + u * 6 + k], strips[1][r * unitRow + u * 6 + k])
                    << r << "," << u;
}

TEST(ExifUncompYCCWriter, AFailedConversionWritesNoStrips) {
    auto rgb = makeRGB(16, 16);
    Bytes dib = bitmapOf(*rgb);
    TiffOut<Exif_UncompYCCWriter> out;
    ASSERT_EQ(out.writer.open(), kOK);
    // A luma-green of 0 is a divisor of the converters: the image refuses it.
    const Image_Rational coefficients[3] = {{299, 1000}, {0, 1}, {114, 1000}};
    ASSERT_EQ(out.writer.setYCCParams(2, 1, 2, coefficients), kOK);
    ASSERT_EQ(out.writer.writeSubfiles(static_cast<void*>(dib.data())), kOK);
    // Measured after the directories are written, so that a change in size can be due only to the
    // image data.
    unsigned before = out.stream.size();
    // The bad coefficients were accepted by setYCCParams() and show up only in the conversion,
    // which has to fail before any strip goes out.
    EXPECT_EQ(out.writer.writeImage(dib.data()), kZeroDenominator);
    EXPECT_EQ(out.stream.size(), before);
}

// Calls made before open() and a second open() give kWrongState; a null image on an open writer
// gives kInvalidRequest.
TEST(ExifUncompWriters, StateAndArguments) {
    auto rgb = makeRGB(8, 8);
    TiffOut<Exif_UncompRGBWriter> out;
    EXPECT_EQ(out.writer.writeRGB(rgb.get()), kWrongState);
    EXPECT_EQ(out.writer.writeSubfiles(rgb.get()), kWrongState);
    EXPECT_EQ(out.writer.close(), kWrongState);
    ASSERT_EQ(out.writer.open(), kOK);
    EXPECT_EQ(out.writer.open(), kWrongState);
    // The cast picks the overload for RGB images; a bare nullptr would not say which of the
    // overloads is meant.
    EXPECT_EQ(out.writer.writeSubfiles(static_cast<const Image_RGB*>(nullptr)), kInvalidRequest);
    EXPECT_EQ(out.writer.writeImage(nullptr), kInvalidRequest);
    TiffOut<Exif_UncompYCCWriter> ycc;
    EXPECT_EQ(ycc.writer.setYCCParams(2, 2, 1, nullptr), kWrongState);
}

TEST(ExifUncompWriters, RGBWritersTakeYCbCrAndBlocks) {
    auto ycc = makeYCC(40, 30, 2, 1, false);
    // The caller owns the image that asRGB() returns, hence the unique_ptr.
    std::unique_ptr<Image_RGB> asRGB(ycc->asRGB());
    auto rgb = makeRGB(40, 30);
    Bytes dib = bitmapOf(*rgb);
    TiffOut<Exif_UncompRGBWriter> a, b;
    ASSERT_EQ(a.writer.open(), kOK);
    ASSERT_EQ(a.writer.writeSubfiles(ycc.get()), kOK);
    ASSERT_EQ(a.writer.writeYCC(ycc.get()), kOK);
    ASSERT_EQ(a.writer.close(), kOK);
    oracle::TiffFile ta(a.bytes());
    ASSERT_NE(ta.tif, nullptr);
    // The writer has to convert exactly as asRGB() does, so the comparison is for equality. The
    // bitmap below involves no color conversion and must match its source exactly as well.
    EXPECT_EQ(ta.rgb(), packedRGB(*asRGB));
    ASSERT_EQ(b.writer.open(), kOK);
    ASSERT_EQ(b.writer.writeSubfiles(static_cast<void*>(dib.data())), kOK);
    ASSERT_EQ(b.writer.writeImage(dib.data()), kOK);
    ASSERT_EQ(b.writer.close(), kOK);
    oracle::TiffFile tb(b.bytes());
    ASSERT_NE(tb.tif, nullptr);
    EXPECT_EQ(tb.rgb(), packedRGB(*rgb));
    EXPECT_TRUE(oracle::tiffMessages().empty()) << oracle::tiffMessageText();
}

TEST(ExifUncompWriters, Thumbnails) {
    auto rgb = makeRGB(64, 48, false);
    auto thumbnail = makeRGB(40, 30, false);
    // Types 1 to 3 must be seen by Exiv2 as TIFF thumbnails, 4 and 5 as JPEG ones. The thumbnail
    // is written between the directories and the main image.
    for (unsigned short type : {1, 2, 3, 4, 5}) {
        TiffOut<Exif_UncompRGBWriter> out;
        ASSERT_EQ(out.writer.open(), kOK);
        ASSERT_EQ(out.writer.writeSubfiles(rgb.get()), kOK);
        ASSERT_EQ(out.writer.writeThumbnail(thumbnail.get(), type), kOK);
        ASSERT_EQ(out.writer.writeRGB(rgb.get()), kOK);
        ASSERT_EQ(out.writer.close(), kOK);
        Bytes file = out.bytes();
        oracle::TiffFile tiff(file);
        ASSERT_NE(tiff.tif, nullptr) << oracle::tiffMessageText();
        // The main image must be unaffected by the thumbnail written ahead of it.
        EXPECT_EQ(tiff.rgb(), packedRGB(*rgb));
        EXPECT_TRUE(oracle::tiffMessages().empty()) << type << ": " << oracle::tiffMessageText();
        auto exif = oracle::readWithExiv2(file);
        ASSERT_TRUE(exif.ok()) << exif.text();
        EXPECT_EQ(exif.thumbnailType, type >= 4 ? "image/jpeg" : "image/tiff") << type;
        if (type >= 4) {
            // The JPEG's offset counts from the start of the file.
            long offset = exif.number("Exif.Thumbnail.JPEGInterchangeFormat");
            // An offset above 8 lies beyond the TIFF header, and the two bytes found there must be
            // FF D8, the marker that starts a JPEG.
            ASSERT_GT(offset, 8);
            EXPECT_EQ(file[size_t(offset)], 0xFF);
            EXPECT_EQ(file[size_t(offset) + 1], 0xD8);
            auto pixels = oracle::readPixels(exif.thumbnail);
            ASSERT_TRUE(pixels.messages.ok()) << pixels.messages.text();
            EXPECT_EQ(pixels.width, 40);
            EXPECT_EQ(pixels.height, 30);
        }
    }
}

// A file can start with the GPS directory alone: writeSubfiles() is not called, and the offset in
// the header must then lead to the GPS IFD.
TEST(ExifUncompWriters, GPSDirectoryAsTheFirst) {
    static const unsigned char version[4] = {2, 3, 0, 0};
    auto rgb = makeRGB(8, 8);
    TiffOut<Exif_UncompRGBWriter> out;
    ASSERT_EQ(out.writer.open(), kOK);
    // The tag is declared with its type and count before the directory is written, and its value
    // is supplied afterwards by atPut().
    ASSERT_EQ(out.writer.gpsIFD()->add(0, TIFFType::Byte, 4), kOK);
    ASSERT_EQ(out.writer.writeGPSSubfiles(), kOK);
    ASSERT_EQ(out.writer.gpsIFD()->atPut(0, version), kOK);
    Bytes file = out.bytes();
    EXPECT_EQ(get32(file, 4, false), out.writer.gpsIFD()->directoryOffset());
    // Excludes the case where the two offsets agree only because both are still 0.
    EXPECT_NE(out.writer.gpsIFD()->directoryOffset(), 0u);
}

} // namespace exifunwr_test
