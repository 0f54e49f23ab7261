/*
 * Checks the TIFF strip writers for RGB, planar RGB and YCbCr, and the strip copyist, by handing
 * their output to libtiff. A test builds an image from a fixture, writes it into an in-memory
 * TiffOut, then opens the bytes with oracle::TiffFile and compares tags, strip sizes and samples.
 * The usual order is writeInformation, which fills the directory, then place(), which makes the
 * file header point at it, then writeRGB or writeYCC, which adds the strips. Copyist tests start
 * from a finished ThreeStrips file or from strip entries added by hand. Tests that open a result
 * in libtiff also require that it reported no message.
 */
#include "IMAGE.h"
#include "MEMOSTRM.h"
#include "RESULT.h"
#include "TIFF.h"
#include "TIFFWR.h"

#include "tiff_oracle.h"
#include "writer_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace tiffwr_test {

using namespace LibExif;
using namespace fixtures;

namespace {

// The data units of a whole YCbCr image, built independently of the writer.
Bytes dataUnits(const Image_YCC& ycc) {
    Bytes out;
    const int h = ycc.hFactor, v = ycc.vFactor;
    // A data unit is v rows of h luma samples, then one Cb and one Cr. With 2 x 2 sampling and a
    // width of 16, the unit at x = 2, y = 0 takes luma samples 2, 3, 18 and 19 and chroma sample
    // 1. The inner loops do not clip at the edges, so width and height must be multiples of h and
    // v.
    for (int y = 0; y < ycc.height; y += v)
        for (int x = 0; x < ycc.width; x += h) {
            for (int j = 0; j < v; ++j)
                for (int i = 0; i < h; ++i)
                    out.push_back(ycc.lumaPlane[(y + j) * ycc.width + x + i]);
            out.push_back(ycc.cbPlane[(y / v) * ycc.chromaWidth + x / h]);
            out.push_back(ycc.crPlane[(y / v) * ycc.chromaWidth + x / h]);
        }
    return out;
}

// A TIFF file of one directory written by one of the writers.
struct TiffOut {
    // Declaration order matters: the storage is built on the stream and the directory on the
    // storage, so members are constructed in this order and destroyed in reverse.
    MemoStream stream;
    TIFF_Storage storage{stream};
    TIFF_Subfile ifd{storage};
    explicit TiffOut(unsigned short order = 0) {
        stream.initialize(1 << 22);
        // gtest's fatal ASSERT macros cannot be used in a constructor, so a failure here is
        // recorded and the test carries on.
        EXPECT_EQ(storage.createAs(order), kOK);
    }
    // Makes the file header point at this directory; without it a reader would not find the
    // directory. The tests call it once the directory has its entries.
    short place() { return storage.setFirstIFDOffset(ifd.directoryOffset()); }
    Bytes bytes() { return contents(stream); }
};

} // namespace

TEST(TIFFRGBWriter, StripsOfAbout8KiB) {
    for (unsigned short order : {kTIFFLittleEndian, kTIFFBigEndian}) {
        auto rgb = makeRGB(160, 100);
        TiffOut out(order);
        TIFF_RGBWriter writer(out.ifd);
        ASSERT_EQ(writer.writeInformation(rgb.get()), kOK);
        EXPECT_EQ(out.ifd.countAt(273), 6u); // 18 rows a strip computed, ceil(100 / 18) strips
        ASSERT_EQ(out.place(), kOK);
        ASSERT_EQ(writer.writeRGB(rgb.get()), kOK);

        oracle::TiffFile tiff(out.bytes());
        ASSERT_NE(tiff.tif, nullptr) << oracle::tiffMessageText();
        EXPECT_EQ(tiff.u32(TIFFTAG_IMAGEWIDTH), 160u);
        EXPECT_EQ(tiff.u32(TIFFTAG_IMAGELENGTH), 100u);
        // The 100 rows are shared out again over the six strips, ceil(100 / 6) = 17, so this
        // differs from the 18 that gave the strip count. A row takes 160 * 3 = 480 bytes, so five
        // strips hold 17 * 480 = 8160 bytes and the last 15 rows make 7200.
        EXPECT_EQ(tiff.u32(TIFFTAG_ROWSPERSTRIP), 17u);
        EXPECT_EQ(tiff.u16(TIFFTAG_PHOTOMETRIC), 2u);
        EXPECT_EQ(tiff.u16(TIFFTAG_SAMPLESPERPIXEL), 3u);
        EXPECT_EQ(tiff.u16(TIFFTAG_COMPRESSION), 1u);
        EXPECT_EQ(tiff.u16(TIFFTAG_RESOLUTIONUNIT), 2u);
        // TIFFGetField returns values through untyped variable arguments, so the compiler cannot
        // check the pointer; libtiff stores a resolution as a float.
        float xres = 0;
        ASSERT_TRUE(TIFFGetField(tiff.tif, TIFFTAG_XRESOLUTION, &xres));
        EXPECT_FLOAT_EQ(xres, 72.0f);
        EXPECT_EQ(tiff.strips(TIFFTAG_STRIPBYTECOUNTS),
                  (std::vector<uint64_t>{8160, 8160, 8160, 8160, 8160, 7200}));
        EXPECT_EQ(tiff.rgb(), packedRGB(*rgb));
        EXPECT_TRUE(oracle::tiffMessages().empty()) << oracle::tiffMessageText();
    }
}

TEST(TIFFRGBWriter, OneStripWhenTheDirectoryAsksForOne) {
    auto rgb = makeRGB(80, 60);
    TiffOut out;
    // A strip offsets entry (273) that exists before writeInformation fixes the strip count. The
    // single strip is 60 rows of 240 bytes, 14400 in all, well over 8 KiB, which shows that the
    // request overrides the computed size.
    ASSERT_EQ(out.ifd.add(273, TIFFType::Long, 1), kOK);
    TIFF_RGBWriter writer(out.ifd);
    ASSERT_EQ(writer.writeInformation(rgb.get()), kOK);
    ASSERT_EQ(out.place(), kOK);
    ASSERT_EQ(writer.writeRGB(rgb.get()), kOK);
    oracle::TiffFile tiff(out.bytes());
    ASSERT_NE(tiff.tif, nullptr) << oracle::tiffMessageText();
    EXPECT_EQ(tiff.u32(TIFFTAG_ROWSPERSTRIP), 60u);
    EXPECT_EQ(tiff.strips(TIFFTAG_STRIPBYTECOUNTS), (std::vector<uint64_t>{14400}));
    EXPECT_EQ(tiff.rgb(), packedRGB(*rgb));
    EXPECT_TRUE(oracle::tiffMessages().empty()) << oracle::tiffMessageText();
}

TEST(TIFFRGBWriter, RefusesWhatItCannotWrite) {
    TiffOut out;
    TIFF_RGBWriter writer(out.ifd);
    EXPECT_EQ(writer.writeInformation(nullptr), kInvalidRequest);
    EXPECT_EQ(writer.writeInformation(0, 5), kInvalidRequest);
    EXPECT_EQ(writer.writeRGB(nullptr), kInvalidRequest);
    Image_RGB dib;
    ASSERT_EQ(dib.create(4, 4, 1), kOK);
    EXPECT_EQ(writer.writeRGB(&dib), kInvalidRequest);
    auto rgb = makeRGB(4, 4);
    EXPECT_EQ(writer.writeRGB(rgb.get()), kTagAbsent); // not described yet
    TiffOut shortStrips;
    // The Short entry passes writeInformation; its type is refused only when the pixels are to be
    // written. The copyist differs here, as it accepts Short entries when the values fit.
    ASSERT_EQ(shortStrips.ifd.add(273, TIFFType::Short, 1), kOK);
    TIFF_RGBWriter w2(shortStrips.ifd);
    ASSERT_EQ(w2.writeInformation(rgb.get()), kOK);
    EXPECT_EQ(w2.writeRGB(rgb.get()), kWrongType);
}

TEST(TIFFPlanarRGBWriter, ThreePlanesOfStrips) {
    auto rgb = makeRGB(160, 100);
    TiffOut out(kTIFFBigEndian);
    TIFF_PlanarRGBWriter writer(out.ifd);
    ASSERT_EQ(writer.writeInformation(rgb.get()), kOK);
    EXPECT_EQ(out.ifd.countAt(273), 6u); // 52 rows a strip, two strips a plane
    ASSERT_EQ(out.place(), kOK);
    ASSERT_EQ(writer.writeRGB(rgb.get()), kOK);
    oracle::TiffFile tiff(out.bytes());
    ASSERT_NE(tiff.tif, nullptr) << oracle::tiffMessageText();
    EXPECT_EQ(tiff.u16(TIFFTAG_PLANARCONFIG), 2u);
    // As with packed RGB, the rows are divided again once the strip count is known: 100 rows over
    // two strips is 50, and 50 rows of 160 one-byte samples is 8000 bytes. Three planes of two
    // strips give the six equal counts below.
    EXPECT_EQ(tiff.u32(TIFFTAG_ROWSPERSTRIP), 50u);
    EXPECT_EQ(tiff.strips(TIFFTAG_STRIPBYTECOUNTS), (std::vector<uint64_t>(6, 8000)));
    EXPECT_EQ(tiff.rgb(), packedRGB(*rgb));
    EXPECT_TRUE(oracle::tiffMessages().empty()) << oracle::tiffMessageText();
}

TEST(TIFFPlanarRGBWriter, StripCountMustSplitIntoPlanes) {
    auto rgb = makeRGB(16, 16);
    TiffOut out;
    // Four strips cannot be divided evenly among three planes. writeInformation accepts the count,
    // so the error appears only in writeRGB.
    ASSERT_EQ(out.ifd.add(273, TIFFType::Long, 4), kOK);
    TIFF_PlanarRGBWriter writer(out.ifd);
    ASSERT_EQ(writer.writeInformation(rgb.get()), kOK);
    EXPECT_EQ(writer.writeRGB(rgb.get()), kWrongCount);
}

TEST(TIFFYCCWriter, DataUnitsOf420) {
    // 16 x 2 pixels at 2 x 2 sampling give a single row of 8 units, and each unit has 4 luma and 2
    // chroma bytes, hence the 48 bytes expected below.
    auto ycc = makeYCC(16, 2, 2, 2);
    TiffOut out;
    TIFF_YCCWriter writer(out.ifd);
    ASSERT_EQ(writer.writeInformation(ycc.get()), kOK);
    ASSERT_EQ(out.place(), kOK);
    ASSERT_EQ(writer.writeYCC(ycc.get()), kOK);
    oracle::TiffFile tiff(out.bytes());
    ASSERT_NE(tiff.tif, nullptr) << oracle::tiffMessageText();
    auto data = tiff.stripData();
    ASSERT_EQ(data.size(), 48u);
    // Unit u covers columns 2u and 2u + 1 of both rows, and 16 is the distance between the rows in
    // the luma plane. For u = 3, bytes 18 to 23 hold luma samples 6, 7, 22 and 23, then Cb 3 and
    // Cr 3.
    for (int u = 0; u < 8; ++u) {
        EXPECT_EQ(data[6 * u + 0], ycc->lumaPlane[2 * u]);
        EXPECT_EQ(data[6 * u + 1], ycc->lumaPlane[2 * u + 1]);
        EXPECT_EQ(data[6 * u + 2], ycc->lumaPlane[16 + 2 * u]);
        EXPECT_EQ(data[6 * u + 3], ycc->lumaPlane[16 + 2 * u + 1]);
        EXPECT_EQ(data[6 * u + 4], ycc->cbPlane[u]);
        EXPECT_EQ(data[6 * u + 5], ycc->crPlane[u]);
    }
    EXPECT_TRUE(oracle::tiffMessages().empty()) << oracle::tiffMessageText();
}

// One image shape for the parameterised test. Width must be a multiple of h and height a multiple
// of v, because dataUnits() reads whole units only.
struct YCCCase {
    int width, height;
    short h, v, positioning;
    unsigned short order;
};

class TIFFYCCWriterCases : public ::testing::TestWithParam<YCCCase> {};

TEST_P(TIFFYCCWriterCases, LibtiffReadsTheDataUnitsAndTags) {
    const YCCCase& c = GetParam();
    auto ycc = makeYCC(c.width, c.height, c.h, c.v);
    // Positioning is set on the image before writeInformation, which takes it from there into the
    // directory along with the sampling factors.
    ycc->positioning = c.positioning;
    TiffOut out(c.order);
    TIFF_YCCWriter writer(out.ifd);
    ASSERT_EQ(writer.writeInformation(ycc.get()), kOK);
    ASSERT_EQ(out.place(), kOK);
    ASSERT_EQ(writer.writeYCC(ycc.get()), kOK);
    oracle::TiffFile tiff(out.bytes());
    ASSERT_NE(tiff.tif, nullptr) << oracle::tiffMessageText();
    EXPECT_EQ(tiff.u16(TIFFTAG_PHOTOMETRIC), 6u);
    // This tag yields two values through two pointers, and libtiff writes 16 bits to each, so the
    // variables must be uint16_t.
    uint16_t sh = 0, sv = 0;
    ASSERT_TRUE(TIFFGetField(tiff.tif, TIFFTAG_YCBCRSUBSAMPLING, &sh, &sv));
    EXPECT_EQ(sh, c.h);
    EXPECT_EQ(sv, c.v);
    EXPECT_EQ(tiff.u16(TIFFTAG_YCBCRPOSITIONING), unsigned(c.positioning));
    float* coefficients = nullptr;
    ASSERT_TRUE(TIFFGetField(tiff.tif, TIFFTAG_YCBCRCOEFFICIENTS, &coefficients));
    // The coefficients are in the order red, green, blue, so index 1 is the green weight.
    EXPECT_FLOAT_EQ(coefficients[1], 0.587f);
    float* reference = nullptr;
    ASSERT_TRUE(TIFFGetField(tiff.tif, TIFFTAG_REFERENCEBLACKWHITE, &reference));
    // The tag holds black and white pairs for Y, Cb and Cr, so index 2 is the Cb black level; 128
    // is the value of a colourless sample.
    EXPECT_FLOAT_EQ(reference[2], 128.0f);
    // A strip has to hold whole data units, otherwise the v rows of one unit would be split
    // between two strips.
    EXPECT_EQ(tiff.u32(TIFFTAG_ROWSPERSTRIP) % unsigned(c.v), 0u);
    EXPECT_EQ(tiff.stripData(), dataUnits(*ycc));
    // libtiff's own conversion runs through the whole image too.
    std::vector<uint32_t> raster(size_t(c.width) * c.height);
    // The last argument, 0, tells libtiff not to stop at the first error, so the message check
    // below is needed to notice a strip it could not decode.
    EXPECT_TRUE(TIFFReadRGBAImage(tiff.tif, c.width, c.height, raster.data(), 0));
    EXPECT_TRUE(oracle::tiffMessages().empty()) << oracle::tiffMessageText();
}

// Both byte orders and three samplings are covered. In the last case a row is 2048 units of 4
// bytes, so one row alone fills 8 KiB.
INSTANTIATE_TEST_SUITE_P(Cases, TIFFYCCWriterCases,
                         ::testing::Values(YCCCase{160, 120, 2, 1, 2, kTIFFLittleEndian},
                                           YCCCase{100, 76, 2, 2, 1, kTIFFBigEndian},
                                           YCCCase{33, 17, 1, 1, 2, kTIFFLittleEndian},
                                           YCCCase{2000, 30, 2, 2, 1, kTIFFLittleEndian}, // odd strip heights
                                           YCCCase{4096, 9, 2, 1, 2, kTIFFBigEndian}));

TEST(TIFFYCCWriter, ConvertsRGBStripByStrip) {
    for (short v : {1, 2}) {
        auto rgb = makeRGB(101, 75); // odd width and height
        TiffOut out;
        TIFF_YCCWriter writer(out.ifd);
        ASSERT_EQ(writer.setYCCParams(2, v, v == 2 ? 1 : 2, nullptr), kOK);
        // The 101 x 75 source is declared at a size rounded up to whole units: 102 columns for
        // pairs of pixels, and 76 rows when v is 2.
        ASSERT_EQ(writer.writeInformation(102, v == 2 ? 76 : 75, TIFF_YCCWriter::tags), kOK);
        ASSERT_EQ(out.place(), kOK);
        ASSERT_EQ(writer.writeRGB(rgb.get()), kOK);
        oracle::TiffFile tiff(out.bytes());
        ASSERT_NE(tiff.tif, nullptr) << oracle::tiffMessageText();
        EXPECT_EQ(tiff.u32(TIFFTAG_IMAGEWIDTH), 102u);
        // After writeRGB the length is the real 75 rows, even where 76 were declared, while the
        // width stays at the padded 102.
        EXPECT_EQ(tiff.u32(TIFFTAG_IMAGELENGTH), 75u);
        EXPECT_EQ(tiff.u32(TIFFTAG_ROWSPERSTRIP) % unsigned(v), 0u);
        // The luma of every real pixel is the converter's.
        Image_YCC whole(2, v);
        // The reference converts the whole image in one go, so an error where two of the writer's
        // strips meet would show up as a difference.
        whole.positioning = v == 2 ? 1 : 2;
        ASSERT_EQ(whole.create(102, v == 2 ? 76 : 75), kOK);
        // The factory returns a raw pointer, and the unique_ptr takes over deleting it.
        std::unique_ptr<Image_ColorConverter> converter(Image_ColorConverter::rgb2ycc(whole.coefficients));
        ASSERT_EQ(converter->initialize(rgb.get(), 0, 0, 101, 75), kOK);
        ASSERT_EQ(converter->copy(&whole, 0, 0), kOK);
        auto data = tiff.stripData();
        // There are 51 units across. For v = 1 that is 51 * 75 * 4 = 15300 bytes; for v = 2 the 75
        // rows need 38 rows of units, so 51 * 38 * 6 = 11628.
        ASSERT_EQ(data.size(), size_t(102 / 2) * ((75 + v - 1) / v) * (2 * v + 2));
        const int unit = 2 * v + 2;
        for (int y = 0; y < 75; ++y)
            for (int x = 0; x < 101; ++x) {
                // Finds the unit, then the luma sample inside it. For v = 2, x = 3, y = 1 the unit
                // is 1, starting at byte 6, and the sample is 1 * 2 + 1 = 3 bytes further, at 9.
                // The loops stop at 101 x 75, so padding is not compared.
                size_t at = (size_t(y / v) * 51 + x / 2) * unit + (y % v) * 2 + x % 2;
                ASSERT_EQ(data[at], whole.lumaPlane[y * 102 + x]) << x << "," << y;
            }
        EXPECT_TRUE(oracle::tiffMessages().empty()) << oracle::tiffMessageText();
    }
}

TEST(TIFFYCCWriter, Parameters) {
    TiffOut out;
    TIFF_YCCWriter writer(out.ifd);
    short h, v, p;
    const Image_Rational* c = nullptr;
    EXPECT_EQ(writer.getYCCParams(h, v, p, c), kOK);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(p, 2);
    EXPECT_EQ(c[0].numerator, 299u);
    // Sampling 1 x 2 is refused before anything is stored, so v keeps its default of 1.
    EXPECT_EQ(writer.setYCCParams(1, 2, 1, nullptr), kInvalidRequest);
    writer.getYCCParams(h, v, p, c);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(writer.setYCCParams(2, 2, 3, nullptr), kInvalidRequest);
    writer.getYCCParams(h, v, p, c);
    EXPECT_EQ(v, 2); // the factors were stored
    EXPECT_EQ(p, 2);
    // The zero denominator makes the first fraction invalid; the other two are valid and show how
    // far the copying got.
    Image_Rational bad[3] = {{1, 0}, {2, 3}, {4, 5}};
    EXPECT_EQ(writer.setYCCParams(2, 1, 1, bad), kInvalidRequest);
    writer.getYCCParams(h, v, p, c);
    EXPECT_EQ(c[2].numerator, 4u); // copied from the third back to the bad first one
    EXPECT_EQ(c[1].numerator, 2u);
    EXPECT_EQ(c[0].numerator, 299u);
    EXPECT_EQ(writer.writeInformation(nullptr, TIFF_YCCWriter::tags), kInvalidRequest);
    EXPECT_EQ(writer.writeInformation(1, 7, TIFF_YCCWriter::tags), kInvalidRequest); // no whole unit
}

TEST(TIFFYCCWriter, ImageMustMatchTheDeclaredSampling) {
    auto ycc = makeYCC(16, 16, 2, 2);
    TiffOut out;
    TIFF_YCCWriter writer(out.ifd); // declares 2 x 1
    // This overload receives only a size, so a mismatch in sampling can come to light only when
    // writeYCC gets the image.
    ASSERT_EQ(writer.writeInformation(16, 16, TIFF_YCCWriter::tags), kOK);
    EXPECT_EQ(writer.writeYCC(ycc.get()), kInvalidRequest);
}

// writeGPSInfo stands in for both writeInformation and place(): it is given the storage, and
// libtiff finds the directory without a separate call to place(). The pixels are written
// afterwards as usual.
TEST(TIFFWriters, StandAloneGPSForm) {
    static const unsigned char version[4] = {2, 2, 0, 0};
    static const char north[2] = "N";
    // The last entry ends the table. Its tag 0 is also the tag of the first, real entry, so the
    // tag alone does not mark the end. The Ascii count of 2 includes the terminating zero byte.
    static const TIFF_Entry gps[] = {
        {0, TIFFType::Byte, 4, version}, {1, TIFFType::Ascii, 2, north}, {0, 0, 0, nullptr}};
    auto rgb = makeRGB(40, 30);
    auto ycc = makeYCC(40, 30, 2, 1);
    for (int kind = 0; kind < 3; ++kind) {
        TiffOut out;
        short rc;
        if (kind == 0) {
            TIFF_RGBWriter w(out.ifd);
            // A missing GPS table is refused, and the same writer must still work in the next
            // call.
            ASSERT_EQ(w.writeGPSInfo(rgb.get(), nullptr, out.storage), kInvalidRequest);
            ASSERT_EQ(rc = w.writeGPSInfo(rgb.get(), gps, out.storage), kOK);
            ASSERT_EQ(w.writeRGB(rgb.get()), kOK);
        } else if (kind == 1) {
            TIFF_PlanarRGBWriter w(out.ifd);
            ASSERT_EQ(rc = w.writeGPSInfo(rgb.get(), gps, out.storage), kOK);
            ASSERT_EQ(w.writeRGB(rgb.get()), kOK);
        } else {
            TIFF_YCCWriter w(out.ifd);
            ASSERT_EQ(rc = w.writeGPSInfo(ycc.get(), gps, out.storage), kOK);
            ASSERT_EQ(w.writeYCC(ycc.get()), kOK);
        }
        oracle::TiffFile tiff(out.bytes());
        ASSERT_NE(tiff.tif, nullptr) << oracle::tiffMessageText();
        if (kind < 2)
            EXPECT_EQ(tiff.rgb(), packedRGB(*rgb));
        else
            EXPECT_EQ(tiff.stripData(), dataUnits(*ycc));
        uint64_t gpsOffset = 0;
        ASSERT_TRUE(TIFFGetField(tiff.tif, TIFFTAG_GPSIFD, &gpsOffset));
        // This makes the GPS directory libtiff's current one, so the pixels and the GPS offset
        // have to be read from the main directory first.
        ASSERT_TRUE(TIFFReadGPSDirectory(tiff.tif, gpsOffset));
        char* ref = nullptr;
        ASSERT_TRUE(TIFFGetField(tiff.tif, GPSTAG_LATITUDEREF, &ref));
        EXPECT_STREQ(ref, "N");
        EXPECT_TRUE(oracle::tiffMessages().empty()) << oracle::tiffMessageText();
    }
}

// --- the copyist ----------------------------------------------------------------------------------

namespace {
// A source file of three strips written by the RGB writer.
struct ThreeStrips {
    TiffOut out;
    std::unique_ptr<Image_RGB> rgb = makeRGB(12, 9);
    ThreeStrips() {
        // Three strips for 9 rows means 3 rows a strip, so a strip is 12 * 3 * 3 = 108 bytes. The
        // tests below rely on this count and size.
        EXPECT_EQ(out.ifd.add(273, TIFFType::Long, 3), kOK);
        TIFF_RGBWriter writer(out.ifd);
        EXPECT_EQ(writer.writeInformation(rgb.get()), kOK);
        EXPECT_EQ(out.place(), kOK);
        EXPECT_EQ(writer.writeRGB(rgb.get()), kOK);
    }
};
} // namespace

TEST(TIFFCopyist, MovesStripsAndRewritesOffsets) {
    ThreeStrips source;
    TiffOut copy(kTIFFBigEndian);
    ASSERT_EQ(copy.ifd.copyEntries(source.out.ifd, nullptr), kOK);
    ASSERT_EQ(copy.place(), kOK);
    ASSERT_EQ(TIFF_Copyist(source.out.ifd, copy.ifd).copy(), kOK);
    // The copyist changes the strip entries of the target directory, and this test then writes the
    // directory before libtiff reads the bytes.
    ASSERT_EQ(copy.ifd.write(), kOK);
    oracle::TiffFile tiff(copy.bytes());
    ASSERT_NE(tiff.tif, nullptr) << oracle::tiffMessageText();
    EXPECT_EQ(tiff.rgb(), packedRGB(*source.rgb));
    EXPECT_TRUE(oracle::tiffMessages().empty()) << oracle::tiffMessageText();
}

TEST(TIFFCopyist, ShortEntriesTakeOnlyValuesThatFit) {
    ThreeStrips source;
    for (bool large : {false, true}) {
        TiffOut copy;
        ASSERT_EQ(copy.ifd.add(273, TIFFType::Short, 3), kOK);
        ASSERT_EQ(copy.ifd.add(279, TIFFType::Short, 3), kOK);
        ASSERT_EQ(copy.ifd.write(), kOK);
        if (large) {
            unsigned offset;
            // Pushes the end of the stream past 65535, so the offsets of strips appended after it
            // no longer fit in a Short.
            ASSERT_EQ(copy.storage.allocate(70000, offset), kOK);
        }
        // Strips are appended at the current end of the stream, so this size is the offset
        // expected for the first one. The third follows two strips of 108 bytes, at before + 216.
        unsigned before = copy.stream.size();
        short rc = TIFF_Copyist(source.out.ifd, copy.ifd).copy();
        unsigned values[3] = {};
        ASSERT_EQ(copy.ifd.intValueAt(273, values), kOK);
        // The strip bytes were appended either way.
        EXPECT_EQ(copy.stream.size(), before + 12u * 9u * 3u);
        if (large) {
            EXPECT_EQ(rc, kBadParameter);
            // On failure the offsets entry keeps its zero, although the strip bytes are already in
            // the stream.
            EXPECT_EQ(values[0], 0u);
        } else {
            EXPECT_EQ(rc, kOK);
            EXPECT_EQ(values[0], before);
            EXPECT_EQ(values[2], before + 2u * 12u * 9u);
        }
    }
}

TEST(TIFFCopyist, RefusesMismatchedStripEntries) {
    ThreeStrips source;
    {
        // The target has no strip entries at all, which counts as a wrong state; a missing entry
        // in the source gives kTagAbsent instead, as the last block shows.
        TiffOut copy;
        EXPECT_EQ(TIFF_Copyist(source.out.ifd, copy.ifd).copy(), kWrongState);
    }
    {
        TiffOut copy;
        // Two target strips against three in the source: the copyist moves strips one for one and
        // does not regroup them.
        ASSERT_EQ(copy.ifd.add(273, TIFFType::Long, 2), kOK);
        ASSERT_EQ(copy.ifd.add(279, TIFFType::Long, 2), kOK);
        EXPECT_EQ(TIFF_Copyist(source.out.ifd, copy.ifd).copy(), kWrongCount);
    }
    {
        TiffOut empty, copy;
        ASSERT_EQ(copy.ifd.add(273, TIFFType::Long, 1), kOK);
        ASSERT_EQ(copy.ifd.add(279, TIFFType::Long, 1), kOK);
        EXPECT_EQ(TIFF_Copyist(empty.ifd, copy.ifd).copy(), kTagAbsent);
    }
}

TEST(TIFFCopyist, StripsOutsideTheSourceAreAnError) {
    // A source whose strip lies past its end.
    TiffOut source;
    ASSERT_EQ(source.ifd.add(273, TIFFType::Long, 1), kOK);
    ASSERT_EQ(source.ifd.add(279, TIFFType::Long, 1), kOK);
    ASSERT_EQ(source.ifd.write(), kOK);
    // An offset of 1048576 is far beyond the few bytes written for this directory. The values are
    // put in after write(), so the entries already have their place.
    unsigned offset = 1u << 20, count = 100;
    ASSERT_EQ(source.ifd.atPut(273, &offset), kOK);
    ASSERT_EQ(source.ifd.atPut(279, &count), kOK);
    TiffOut copy;
    ASSERT_EQ(copy.ifd.add(273, TIFFType::Long, 1), kOK);
    ASSERT_EQ(copy.ifd.add(279, TIFFType::Long, 1), kOK);
    // Only failure is required; the particular error code is left open.
    EXPECT_NE(TIFF_Copyist(source.ifd, copy.ifd).copy(), kOK);
}

} // namespace tiffwr_test
