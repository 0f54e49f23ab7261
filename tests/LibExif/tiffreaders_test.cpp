/*
 * Checks the RGB and YCbCr strip readers, and the thumbnail reading built on TIFF directories,
 * against files whose samples come from small formulas. Those files are either built in memory
 * entry by entry, which lets a test spoil a single field, or written by libtiff as an independent
 * source. A file's bytes pass through a stream, a storage and its first directory to a reader,
 * which must accept them in analyze before it hands out rows. The expected value of a sample is
 * recomputed from its position, so no reference images are stored. Images that a reader returns
 * belong to the caller, and the tests delete them.
 */
#include "TIFFRD.h"

#include "EXIFRD.h"
#include "EXIFTAGS.h"
#include "IMAGE.h"
#include "RESULT.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <memory>
#include <string>

namespace tiffreaders_test {

using namespace LibExif;
using namespace testsupport;

namespace {

// The cast keeps the sum modulo 256, so large images are fine. The three factors differ so that
// swapped axes or channels show up, and the product term breaks the plain linear pattern. For x 1,
// y 2, c 1 the sum is 37 + 22 + 83 + 2 = 144.
unsigned char pixelValue(unsigned x, unsigned y, unsigned c) {
    return static_cast<unsigned char>(x * 37 + y * 11 + c * 83 + (x * y) % 7);
}

// Storage and 0th IFD over a file's bytes.
struct Ifd0 {
    // Members are initialised in the order of declaration, and each of the next two is constructed
    // from the one before it. Reordering them would hand a constructor an object that does not
    // exist yet.
    StreamOver over;
    TIFF_Storage storage;
    TIFF_Subfile ifd;
    // Holds the code of open if that fails, otherwise the code of reading the directory. Tests
    // look at it before they trust ifd.
    short result;
    explicit Ifd0(Bytes bytes) : over(std::move(bytes)), storage(over.stream), ifd(storage) {
        result = storage.open();
        if (result == kOK) {
            result = ifd.read(storage.firstIFDOffset());
        }
    }
};

// An RGB image in strips, described by hand so that any field can be broken.
struct RGBShape {
    bool big = false;
    unsigned width = 7, height = 5;
    unsigned rowsPerStrip = 2; // 0: tag absent
    unsigned planar = 1;
    unsigned photometric = 2;
    unsigned compression = 1;
    unsigned samples = 3;
    unsigned bits = 8;
    // Number of strips taken off the end of both the offset and the count lists, to make a file
    // that describes too few strips.
    int dropStrips = 0;
    // Index of the strip that loses its last byte, counted through all planes; -1 matches no
    // strip.
    int shortenStrip = -1;
};

// Fills directory d and returns d, so a call can be nested in a declaration. The tags repeat the
// shape as given, while the data stay 8-bit with three channels. A shape with 16 bits or four
// samples therefore differs from a plain one in its tags and not in its strips.
int addRGBImage(TiffBuilder& b, int d, const RGBShape& s) {
    b.longs(d, 256, {s.width});
    b.shorts(d, 257, {s.height});
    // The entry starts empty and the loop appends one value per sample, so that its count and its
    // bytes agree for any number of samples.
    b.add(d, 258, 3, s.samples, {});
    for (unsigned i = 0; i < s.samples; ++i) {
        Bytes v = b.u16({s.bits});
        b.ifds[d].entries.back().value.insert(b.ifds[d].entries.back().value.end(), v.begin(), v.end());
    }
    b.shorts(d, 259, {s.compression});
    b.shorts(d, 262, {s.photometric});
    // Without the tag the data are still laid out, as one strip of the whole height.
    unsigned rps = s.rowsPerStrip == 0 ? s.height : s.rowsPerStrip;
    // Rounds up so that a partial last strip is counted: 5 rows by 2 give (5 + 1) / 2 = 3 strips,
    // and 100 rows by 16 give 115 / 16 = 7.
    unsigned perPlane = (s.height + rps - 1) / rps;
    std::vector<int> refs;
    std::vector<unsigned> counts;
    // Planar data hold all strips of plane 0, then those of plane 1, then those of plane 2. Any
    // other planar value, including the invalid 3, gets chunky data.
    for (unsigned plane = 0; plane < (s.planar == 2 ? 3u : 1u); ++plane) {
        for (unsigned strip = 0; strip < perPlane; ++strip) {
            Bytes data;
            // The last strip may be shorter: with 5 rows by 2 the third strip starts at row 4 and
            // has min(2, 1) = 1 row.
            unsigned rows = std::min(rps, s.height - strip * rps);
            for (unsigned y = strip * rps; y < strip * rps + rows; ++y) {
                for (unsigned x = 0; x < s.width; ++x) {
                    if (s.planar == 2) {
                        data.push_back(pixelValue(x, y, plane));
                    } else {
                        for (unsigned c = 0; c < 3; ++c) {
                            data.push_back(pixelValue(x, y, c));
                        }
                    }
                }
            }
            // This runs before the strip is added to refs, so refs.size() is the index of the
            // current strip. The byte count is taken afterwards and matches the shortened data;
            // what disagrees is the size that the width and the rows call for.
            if (int(refs.size()) == s.shortenStrip) {
                data.pop_back();
            }
            counts.push_back(unsigned(data.size()));
            refs.push_back(b.addBlob(data));
        }
    }
    // Both lists are cut alike, so offsets and byte counts still pair up and the number of strips
    // is the one thing wrong.
    refs.resize(refs.size() - s.dropStrips);
    counts.resize(counts.size() - s.dropStrips);
    b.blobOffsets(d, 273, refs);
    b.shorts(d, 277, {s.samples});
    if (s.rowsPerStrip != 0) {
        b.longs(d, 278, {s.rowsPerStrip});
    }
    Bytes countBytes;
    for (unsigned c : counts) {
        Bytes v = b.u32({c});
        countBytes.insert(countBytes.end(), v.begin(), v.end());
    }
    b.add(d, 279, 4, unsigned(counts.size()), countBytes);
    b.rationals(d, 282, {72, 1});
    b.rationals(d, 283, {72, 1});
    b.shorts(d, 284, {s.planar});
    b.shorts(d, 296, {2});
    return d;
}

Bytes rgbFile(const RGBShape& s) {
    TiffBuilder b(s.big);
    addRGBImage(b, b.addIfd(), s);
    return b.build();
}

// firstRow is the image row that the piece's row 0 stands for, so pieces of a larger image can be
// checked as well as whole ones. A failed ASSERT leaves this helper but not the test that called
// it.
void expectPixels(const Image_RGB& image, unsigned firstRow) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            for (unsigned c = 0; c < 3; ++c) {
                // Rows are stepped by rowBytes and not by 3 * width, so padding at the end of a
                // row would do no harm.
                ASSERT_EQ(image.pixels[y * image.rowBytes + 3 * x + c], pixelValue(x, firstRow + y, c))
                    << "x " << x << " y " << firstRow + y << " c " << c;
            }
        }
    }
}

// A YCbCr image packed in data units, with plane values that are easy to predict.
struct YCCShape {
    bool big = false;
    unsigned width = 8, height = 6;
    // A data unit covers h by v pixels and holds h * v luma bytes, then one Cb and one Cr. At 2 by
    // 2 that is 6 bytes for 4 pixels. Width, height and rowsPerStrip are expected to fit whole
    // units, except that rowsPerStrip may exceed the height.
    unsigned h = 2, v = 2;
    unsigned rowsPerStrip = 2;
    unsigned positioning = 1;
    bool withReference = true;
};

// Kept inside the RGB gamut: the converters derive green from the clipped red and blue, which
// differs from other decoders only for colours outside it.
unsigned char lumaAt(unsigned x, unsigned y) {
    // Luma stays within 80 to 175 and both chroma formulas within 110 to 145. With the
    // coefficients 0.299, 0.587 and 0.114 and full-range reference values, red then lies between
    // about 55 and 199 and blue between about 48 and 205, clear of clipping.
    return static_cast<unsigned char>(80 + (x * 13 + y * 29) % 96);
}
// u and g count chroma samples, not pixels. At 2 by 2 the pixel at x 5, y 3 belongs to u 2, g 1.
unsigned char cbAt(unsigned u, unsigned g) {
    return static_cast<unsigned char>(110 + (u * 7 + g * 5) % 36);
}
// The factors differ from those of cbAt so that exchanged chroma planes are noticed: at u 1, g 0
// this gives 113 where cbAt gives 117.
unsigned char crAt(unsigned u, unsigned g) {
    return static_cast<unsigned char>(110 + (u * 3 + g * 11) % 36);
}

// Packs the given rows unit by unit, with no padding. firstRow and rows must be multiples of v, as
// the divisions drop any remainder. For the default shape, rows 2 and 3 give g 1 alone: 4 units of
// 6 bytes, 24 in all.
Bytes yccStrip(const YCCShape& s, unsigned firstRow, unsigned rows) {
    Bytes data;
    for (unsigned g = firstRow / s.v; g < (firstRow + rows) / s.v; ++g) {
        for (unsigned u = 0; u < s.width / s.h; ++u) {
            for (unsigned dy = 0; dy < s.v; ++dy) {
                for (unsigned dx = 0; dx < s.h; ++dx) {
                    // Luma goes row by row inside the unit, and the unit's single Cb and Cr follow
                    // it.
                    data.push_back(lumaAt(u * s.h + dx, g * s.v + dy));
                }
            }
            data.push_back(cbAt(u, g));
            data.push_back(crAt(u, g));
        }
    }
    return data;
}

Bytes yccFile(const YCCShape& s) {
    TiffBuilder b(s.big);
    int d = b.addIfd();
    b.shorts(d, 256, {s.width});
    b.shorts(d, 257, {s.height});
    b.shorts(d, 258, {8, 8, 8});
    b.shorts(d, 259, {1});
    b.shorts(d, 262, {6});
    std::vector<int> refs;
    Bytes counts;
    for (unsigned row = 0; row < s.height; row += s.rowsPerStrip) {
        // The minimum trims the last strip, and covers a rowsPerStrip larger than the image, where
        // the loop runs once.
        Bytes strip = yccStrip(s, row, std::min(s.rowsPerStrip, s.height - row));
        Bytes c = b.u32({unsigned(strip.size())});
        counts.insert(counts.end(), c.begin(), c.end());
        refs.push_back(b.addBlob(strip));
    }
    b.blobOffsets(d, 273, refs);
    b.shorts(d, 277, {3});
    b.longs(d, 278, {s.rowsPerStrip});
    b.add(d, 279, 4, unsigned(refs.size()), counts);
    b.rationals(d, 282, {72, 1});
    b.rationals(d, 283, {72, 1});
    b.shorts(d, 296, {2});
    b.rationals(d, 529, {299, 1000, 587, 1000, 114, 1000});
    b.shorts(d, 530, {s.h, s.v});
    b.shorts(d, 531, {s.positioning});
    // Six fractions, each a numerator and a denominator: black and white for luma, then for Cb,
    // then for Cr. Leaving them out lets a test see which defaults the reader was given.
    if (s.withReference) {
        b.rationals(d, 532, {0, 1, 255, 1, 128, 1, 255, 1, 128, 1, 255, 1});
    }
    return b.build();
}

// firstRow must be a multiple of v, since the chroma row is found from firstRow / v. A piece that
// starts at image row 4 of a 2 by 2 file has its first chroma row at g 2.
void expectPlanes(const Image_YCC& image, const YCCShape& s, unsigned firstRow) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // The planes are packed without padding: the stride is width for luma and chromaWidth
            // for both chroma planes.
            ASSERT_EQ(image.lumaPlane[y * image.width + x], lumaAt(x, firstRow + y)) << x << " " << y;
        }
    }
    for (int g = 0; g < image.height / int(s.v); ++g) {
        for (int u = 0; u < image.chromaWidth; ++u) {
            ASSERT_EQ(image.cbPlane[g * image.chromaWidth + u], cbAt(u, firstRow / s.v + g));
            ASSERT_EQ(image.crPlane[g * image.chromaWidth + u], crAt(u, firstRow / s.v + g));
        }
    }
}

// libtiff writes the file; the pixel data are ours to know.
std::string libtiffRGB(const TempDir& dir, bool big, unsigned planar, unsigned rowsPerStrip, unsigned width,
                       unsigned height) {
    // The name is the same on each call, so a file lasts until the next call with the same
    // directory. The caller has to read it before that.
    std::string path = dir.file("rgb.tif");
    // In libtiff's mode string the letter after w picks the byte order: b is big-endian and l is
    // little-endian.
    TIFF* t = TIFFOpen(path.c_str(), big ? "wb" : "wl");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, planar);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 72.0);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 72.0);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // Sized for a chunky row. A planar row fills its first width bytes and libtiff takes no more
    // than those.
    std::vector<unsigned char> row(width * 3);
    for (unsigned plane = 0; plane < (planar == 2 ? 3u : 1u); ++plane) {
        for (unsigned y = 0; y < height; ++y) {
            for (unsigned x = 0; x < width; ++x) {
                if (planar == 2) {
                    row[x] = pixelValue(x, y, plane);
                } else {
                    for (unsigned c = 0; c < 3; ++c) {
                        row[3 * x + c] = pixelValue(x, y, c);
                    }
                }
            }
            // The last argument selects the plane and has no effect for chunky data. Success is 1.
            EXPECT_EQ(TIFFWriteScanline(t, row.data(), y, uint16_t(plane)), 1);
        }
    }
    // Closing writes the directory, so the file is complete only after this call.
    TIFFClose(t);
    return path;
}

std::string libtiffYCC(const TempDir& dir, const YCCShape& s) {
    std::string path = dir.file("ycc.tif");
    TIFF* t = TIFFOpen(path.c_str(), s.big ? "wb" : "wl");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, s.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, s.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, s.h, s.v);
    TIFFSetField(t, TIFFTAG_YCBCRPOSITIONING, s.positioning);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, s.rowsPerStrip);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 72.0);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 72.0);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // libtiff takes this tag as a pointer to six floats, not as separate arguments.
    float reference[6] = {0, 255, 128, 255, 128, 255};
    TIFFSetField(t, TIFFTAG_REFERENCEBLACKWHITE, reference);
    unsigned strip = 0;
    for (unsigned row = 0; row < s.height; row += s.rowsPerStrip, ++strip) {
        // For subsampled YCbCr libtiff expects the strip already packed in data units, the same
        // form yccStrip makes for the in-memory files. The true size is passed, so a shorter last
        // strip is written at its own length.
        Bytes data = yccStrip(s, row, std::min(s.rowsPerStrip, s.height - row));
        // The return value is the number of bytes written, or -1 on failure.
        EXPECT_GE(TIFFWriteEncodedStrip(t, strip, data.data(), tmsize_t(data.size())), 0);
    }
    TIFFClose(t);
    return path;
}

} // namespace

// The cases cover both byte orders and both planar layouts, strips of one row, strips taller than
// the image, a partial last strip (40 rows by 16 give 16, 16 and 8) and images one pixel wide.
TEST(TIFF_RGBReader, LibtiffFilesReadPixelExactly) {
    TempDir dir;
    struct Case {
        bool big;
        unsigned planar, rowsPerStrip, width, height;
    } cases[] = {
        {false, 1, 1, 9, 7},   {true, 1, 1, 9, 7},  {false, 1, 3, 9, 7}, {true, 1, 16, 33, 40},
        {false, 1, 100, 5, 5}, {false, 2, 1, 9, 7}, {true, 2, 3, 9, 7},  {false, 2, 16, 33, 40},
        {true, 2, 64, 17, 3},  {false, 1, 8, 1, 1}, {true, 2, 5, 1, 11},
    };
    for (const Case& c : cases) {
        Ifd0 file(readFile(libtiffRGB(dir, c.big, c.planar, c.rowsPerStrip, c.width, c.height)));
        ASSERT_EQ(file.result, kOK);
        TIFF_RGBReader reader(file.ifd);
        ASSERT_EQ(reader.analyze(), kOK) << c.big << " " << c.planar << " " << c.rowsPerStrip;
        EXPECT_EQ(reader.planarConfiguration(), c.planar);
        Image_RGB* image = nullptr;
        ASSERT_EQ(reader.readRGB(image), kOK);
        // Takes ownership at once, so that a failing ASSERT further down does not leak the image.
        std::unique_ptr<Image_RGB> owned(image);
        ASSERT_EQ(image->width, int(c.width));
        ASSERT_EQ(image->height, int(c.height));
        expectPixels(*image, 0);
        EXPECT_TRUE(reader.isCompleted());
        // a second whole read starts again at row 0
        Image_RGB* again = nullptr;
        ASSERT_EQ(reader.readRGB(again), kOK);
        delete again;
    }
}

// Accepted shapes must give the right strip count and exact pixels. Refused ones must leave the
// reader in a state where nothing can be read.
TEST(TIFF_RGBReader, StripCountsAndShapes) {
    struct Case {
        const char* what;
        RGBShape image;
        // For planar files this is the total over the three planes, so 100 rows by 16 give 3 * 7 =
        // 21. It is not looked at when analyze is expected to fail.
        unsigned expectedStrips;
        short analyze;
    };
    // Starts from the default shape and applies one change, so that a case names just what sets it
    // apart.
    auto shape = [](auto change) {
        RGBShape s;
        change(s);
        return s;
    };
    Case cases[] = {
        {"100 rows of 16, chunky", shape([](RGBShape& s) { s.height = 100, s.rowsPerStrip = 16; }), 7, kOK},
        {"100 rows of 16, planar",
         shape([](RGBShape& s) { s.height = 100, s.rowsPerStrip = 16, s.planar = 2; }), 21, kOK},
        {"one strip short", shape([](RGBShape& s) { s.height = 100, s.rowsPerStrip = 16, s.dropStrips = 1; }),
         0, kBadParameter},
        {"planar, one strip short",
         shape([](RGBShape& s) { s.height = 100, s.rowsPerStrip = 16, s.planar = 2, s.dropStrips = 1; }), 0,
         kBadParameter},
        {"RowsPerStrip absent but required", shape([](RGBShape& s) { s.rowsPerStrip = 0; }), 0, kTagAbsent},
        {"RowsPerStrip beyond the height", shape([](RGBShape& s) { s.rowsPerStrip = 1000; }), 1, kOK},
        {"greyscale", shape([](RGBShape& s) { s.photometric = 1; }), 0, kWrongPhotometric},
        {"YCbCr", shape([](RGBShape& s) { s.photometric = 6; }), 0, kWrongPhotometric},
        {"compressed", shape([](RGBShape& s) { s.compression = 5; }), 0, kUnsupported},
        {"16 bits", shape([](RGBShape& s) { s.bits = 16; }), 0, kUnsupported},
        {"four samples", shape([](RGBShape& s) { s.samples = 4; }), 0, kUnsupported},
        {"planar 3", shape([](RGBShape& s) { s.planar = 3; }), 0, kBadParameter},
    };
    for (const Case& c : cases) {
        Ifd0 file(rgbFile(c.image));
        ASSERT_EQ(file.result, kOK) << c.what;
        TIFF_RGBReader reader(file.ifd);
        EXPECT_EQ(reader.analyze(), c.analyze) << c.what;
        if (c.analyze == kOK) {
            EXPECT_EQ(reader.stripCount(), c.expectedStrips) << c.what;
            Image_RGB* image = nullptr;
            ASSERT_EQ(reader.readRGB(image), kOK) << c.what;
            expectPixels(*image, 0);
            delete image;
        } else {
            // A refused analysis must not leave half its results behind: the width stays 0,
            // reading answers kWrongState and the image pointer stays null.
            EXPECT_EQ(reader.width(), 0u) << c.what;
            Image_RGB* image = nullptr;
            EXPECT_EQ(reader.readRGB(image), kWrongState) << c.what;
            EXPECT_EQ(image, nullptr);
        }
    }
}

TEST(TIFF_RGBReader, RequiredTagsAndBasicParameters) {
    struct Case {
        const char* what;
        std::uint16_t drop;
        short expected;
    } cases[] = {
        {"no width", 256, kTagAbsent},        {"no BitsPerSample", 258, kTagAbsent},
        {"no Compression", 259, kTagAbsent},  {"no SamplesPerPixel", 277, kTagAbsent},
        {"no RowsPerStrip", 278, kTagAbsent}, {"no XResolution", 282, kTagAbsent},
        {"no StripOffsets", 273, kTagAbsent}, {"no ResolutionUnit", 296, kTagAbsent},
        {"no photometric", 262, kTagAbsent},
    };
    for (const Case& c : cases) {
        TiffBuilder b(false);
        int d = addRGBImage(b, b.addIfd(), RGBShape{});
        // The entry is removed after the directory is filled and before the bytes are built, so
        // the file is well formed and merely lacks one tag.
        std::erase_if(b.ifds[d].entries, [&](auto& e) { return e.tag == c.drop; });
        Ifd0 file(b.build());
        TIFF_RGBReader reader(file.ifd);
        EXPECT_EQ(reader.analyze(), c.expected) << c.what;
    }
    // With nothing required RowsPerStrip may be absent: the whole image is one strip
    RGBShape whole;
    whole.rowsPerStrip = 0;
    Ifd0 file(rgbFile(whole));
    TIFF_RGBReader reader(file.ifd);
    // A list holding just 0 names no tag, so the absence of RowsPerStrip is not an error by
    // itself.
    static const unsigned short nothing[] = {0};
    ASSERT_EQ(reader.analyze(nothing), kOK);
    EXPECT_EQ(reader.stripCount(), 1u);
    // The reader falls back to the height: all 5 rows in one strip.
    EXPECT_EQ(reader.rowsPerStrip(), whole.height);
    Image_RGB* image = nullptr;
    ASSERT_EQ(reader.readRGB(image), kOK);
    expectPixels(*image, 0);
    delete image;

    struct Value {
        const char* what;
        std::uint16_t tag;
        unsigned value;
        short expected;
    } values[] = {
        {"width 0", 256, 0, kBadParameter},
        {"ResolutionUnit 4", 296, 4, kBadParameter},
        {"RowsPerStrip 0", 278, 0, kBadParameter},
    };
    for (const Value& c : values) {
        TiffBuilder b2(false);
        int d2 = addRGBImage(b2, b2.addIfd(), RGBShape{});
        for (auto& e : b2.ifds[d2].entries) {
            if (e.tag == c.tag) {
                // The new value is encoded at the width of the entry's own type, because its type
                // and count stay as they were. Here 256 and 278 are longs, while 296 is a short.
                e.value = e.type == 3 ? b2.u16({c.value}) : b2.u32({c.value});
            }
        }
        Ifd0 f(b2.build());
        TIFF_RGBReader r(f.ifd);
        EXPECT_EQ(r.analyze(), c.expected) << c.what;
    }
}

// A strip's size is checked when its rows are wanted, not in analyze. Each strip needs 7 * 2 * 3 =
// 42 bytes and strip 1 has 41, so rows 0 and 1 come out intact and the next request fails.
TEST(TIFF_RGBReader, AShortStripIsRefusedAtItsFirstRow) {
    RGBShape s;
    s.height = 6;
    s.rowsPerStrip = 2;
    s.shortenStrip = 1;
    Ifd0 file(rgbFile(s));
    TIFF_RGBReader reader(file.ifd);
    ASSERT_EQ(reader.analyze(), kOK);
    Image_RGB* image = nullptr;
    ASSERT_EQ(reader.readRGBLines(image, 2), kOK);
    delete image;
    EXPECT_EQ(reader.readRGBLines(image, 1), kBadParameter);
    // The pointer still held the deleted image before the call, so the reader must reset it even
    // when it fails.
    EXPECT_EQ(image, nullptr);
    // A refused request delivers nothing and does not move the row position.
    EXPECT_EQ(reader.rowsDelivered(), 2u);
}

// The requests do not line up with the strips: with 4 rows per strip the first 10 rows end inside
// the third strip, and the second request has to go on from its middle. The last request for 10
// rows gets the 5 that are left.
TEST(TIFF_RGBReader, LinesAreDeliveredInPieces) {
    for (unsigned planar : {1u, 2u}) {
        RGBShape s;
        s.width = 4;
        s.height = 25;
        s.rowsPerStrip = 4;
        s.planar = planar;
        Ifd0 file(rgbFile(s));
        TIFF_RGBReader reader(file.ifd);
        Image_RGB* image = nullptr;
        EXPECT_EQ(reader.readRGBLines(image, 10), kWrongState); // not analysed
        ASSERT_EQ(reader.analyze(), kOK);
        EXPECT_EQ(reader.readRGBLines(image, 0), kInvalidRequest);
        unsigned row = 0;
        for (unsigned expected : {10u, 10u, 5u}) {
            ASSERT_EQ(reader.readRGBLines(image, 10), kOK);
            ASSERT_EQ(image->height, int(expected));
            expectPixels(*image, row);
            row += expected;
            delete image;
        }
        // Past the last row the answer is an error code and a null image, not an empty image with
        // kOK. Loops that read until failure depend on this to end.
        EXPECT_EQ(reader.readRGBLines(image, 10), kWrongState);
        EXPECT_EQ(image, nullptr);
    }
}

// Strips outside the file and sizes that would wrap 32 bits are refused before anything is read.
TEST(TIFF_RGBReader, HostileSizesAndOffsets) {
    struct Case {
        const char* what;
        void (*change)(TiffBuilder&, int);
    } cases[] = {
        {"strip offset beyond the file",
         [](TiffBuilder& b, int d) {
             for (auto& e : b.ifds[d].entries) {
                 if (e.tag == 273) {
                     e.blobRefs.clear();
                     // Three offsets, one for each strip of the 6-row image. The blob references
                     // are cleared so that these numbers stand in their place.
                     e.value = b.u32({0xFFFFFF00u, 8, 8});
                 }
             }
         }},
        {"width x rows x 3 wraps 32 bits",
         [](TiffBuilder& b, int d) {
             for (auto& e : b.ifds[d].entries) {
                 if (e.tag == 256) {
                     // 0x55555556 * 3 is 0x100000002, which is 2 in 32 bits; with 2 rows per strip
                     // the product would come out as 4. A check done in 32 bits would take the
                     // small strips for large enough.
                     e.value = b.u32({0x55555556u});
                 }
             }
         }},
        {"a huge image over a small file",
         [](TiffBuilder& b, int d) {
             for (auto& e : b.ifds[d].entries) {
                 if (e.tag == 256) {
                     e.value = b.u32({60000});
                 }
                 if (e.tag == 257) {
                     e.value = b.u16({60000});
                 }
                 if (e.tag == 278) {
                     // 60000 rows by 20000 make 3 strips, the number the file has, so the strip
                     // count gives no reason to refuse. One strip would need 60000 * 20000 * 3 =
                     // 3,600,000,000 bytes, which still fits 32 bits without wrapping, so the size
                     // must be compared with the data.
                     e.value = b.u32({20000});
                 }
             }
         }},
    };
    for (const Case& c : cases) {
        TiffBuilder b(false);
        RGBShape s;
        s.height = 6;
        int d = addRGBImage(b, b.addIfd(), s);
        c.change(b, d);
        Ifd0 file(b.build());
        ASSERT_EQ(file.result, kOK) << c.what;
        TIFF_RGBReader reader(file.ifd);
        EXPECT_EQ(reader.analyze(), kBadParameter) << c.what;
    }
}

// Planes are compared exactly with the formulas. The RGB conversion is compared with libtiff's,
// since rounding may differ between two decoders.
TEST(TIFF_YCCReader, LibtiffFilesReadPlaneExactly) {
    TempDir dir;
    struct Case {
        bool big;
        unsigned h, v, width, height, rowsPerStrip;
    } cases[] = {
        {false, 2, 1, 8, 5, 1},  {true, 2, 1, 10, 7, 3}, {false, 2, 2, 8, 6, 2},
        {true, 2, 2, 12, 10, 4}, {false, 1, 1, 5, 3, 2}, {true, 2, 2, 2, 2, 16},
    };
    for (const Case& c : cases) {
        YCCShape s;
        s.big = c.big;
        s.h = c.h;
        s.v = c.v;
        s.width = c.width;
        s.height = c.height;
        s.rowsPerStrip = c.rowsPerStrip;
        Ifd0 file(readFile(libtiffYCC(dir, s)));
        ASSERT_EQ(file.result, kOK);
        TIFF_YCCReader reader(file.ifd);
        ASSERT_EQ(reader.analyze(), kOK) << c.h << "x" << c.v << " " << c.width << "x" << c.height;
        EXPECT_EQ(reader.horizontalFactor(), c.h);
        EXPECT_EQ(reader.verticalFactor(), c.v);
        Image_YCC* ycc = nullptr;
        ASSERT_EQ(reader.readYCC(ycc), kOK);
        std::unique_ptr<Image_YCC> owned(ycc);
        EXPECT_EQ(ycc->positioning, 1);
        expectPlanes(*ycc, s, 0);

        // RGB conversion against libtiff's own reading of the same file (centred chroma is
        // replicated by both), within rounding
        Image_RGB* rgb = nullptr;
        ASSERT_EQ(reader.readRGB(rgb), kOK);
        std::unique_ptr<Image_RGB> ownedRGB(rgb);
        // Opens the file that libtiffYCC wrote for this case; the next case overwrites it under
        // the same name.
        TIFF* t = TIFFOpen(dir.file("ycc.tif").c_str(), "r");
        std::vector<uint32_t> raster(c.width * c.height);
        // The top-left orientation puts image row 0 first in the raster. libtiff's plain call
        // would start with the bottom row, and y would not match the reader's rows.
        ASSERT_EQ(TIFFReadRGBAImageOriented(t, c.width, c.height, raster.data(), ORIENTATION_TOPLEFT, 0), 1);
        TIFFClose(t);
        for (unsigned y = 0; y < c.height; ++y) {
            for (unsigned x = 0; x < c.width; ++x) {
                uint32_t p = raster[y * c.width + x];
                const unsigned char* ours = rgb->pixels + y * rgb->rowBytes + 3 * x;
                EXPECT_NEAR(ours[0], TIFFGetR(p), 2) << x << "," << y;
                EXPECT_NEAR(ours[1], TIFFGetG(p), 2) << x << "," << y;
                EXPECT_NEAR(ours[2], TIFFGetB(p), 2) << x << "," << y;
            }
        }
    }
}

TEST(TIFF_YCCReader, ParameterChecks) {
    struct Case {
        const char* what;
        void (*change)(TiffBuilder&, int);
        short expected;
    };
    // Replaces the value and the count of an entry that is already there, and does nothing if the
    // tag is absent. It suits entries of type short; the long and rational ones are patched by
    // hand in their cases.
    auto setShorts = [](TiffBuilder& b, int d, std::uint16_t tag, std::initializer_list<unsigned> v) {
        for (auto& e : b.ifds[d].entries) {
            if (e.tag == tag) {
                e.value = b.u16(v);
                e.count = unsigned(v.size());
            }
        }
    };
    // The lambdas in the table must capture nothing to convert to plain function pointers. A
    // static variable can be used without a capture, so they reach the helper through this
    // pointer.
    static decltype(setShorts)* set = &setShorts;
    Case cases[] = {
        {"intact", [](TiffBuilder&, int) {}, kOK},
        {"subsampling 1x2",
         [](TiffBuilder& b, int d) {
             (*set)(b, d, 530, {1, 2});
         },
         kBadParameter},
        {"subsampling 3x1",
         [](TiffBuilder& b, int d) {
             (*set)(b, d, 530, {3, 1});
         },
         kBadParameter},
        {"odd height for 2x2", [](TiffBuilder& b, int d) { (*set)(b, d, 257, {5}); }, kBadParameter},
        {"odd width for 2x2", [](TiffBuilder& b, int d) { (*set)(b, d, 256, {7}); }, kBadParameter},
        {"positioning 3", [](TiffBuilder& b, int d) { (*set)(b, d, 531, {3}); }, kBadParameter},
        {"planar", [](TiffBuilder& b, int d) { b.shorts(d, 284, {2}); }, kUnsupported},
        {"RGB", [](TiffBuilder& b, int d) { (*set)(b, d, 262, {2}); }, kWrongPhotometric},
        {"odd RowsPerStrip for 2x2",
         [](TiffBuilder& b, int d) {
             for (auto& e : b.ifds[d].entries) {
                 if (e.tag == 278) {
                     e.value = b.u32({3});
                 }
             }
         },
         kBadParameter},
        {"zero coefficient denominator",
         [](TiffBuilder& b, int d) {
             for (auto& e : b.ifds[d].entries) {
                 if (e.tag == 529) {
                     // The second fraction becomes 587/0, which would otherwise be a division by
                     // zero when the coefficients are worked out.
                     e.value = b.u32({299, 1000, 587, 0, 114, 1000});
                 }
             }
         },
         kBadParameter},
        {"zero reference denominator",
         [](TiffBuilder& b, int d) {
             for (auto& e : b.ifds[d].entries) {
                 if (e.tag == 532) {
                     // The third fraction, the black value of Cb, becomes 128/0.
                     e.value = b.u32({0, 1, 255, 1, 128, 0, 255, 1, 128, 1, 255, 1});
                 }
             }
         },
         kBadParameter},
    };
    for (const Case& c : cases) {
        YCCShape s;
        Bytes built;
        {
            // the layout of yccFile, with the change applied
            TiffBuilder t(false);
            int d = t.addIfd();
            t.shorts(d, 256, {s.width});
            t.shorts(d, 257, {s.height});
            t.shorts(d, 258, {8, 8, 8});
            t.shorts(d, 259, {1});
            t.shorts(d, 262, {6});
            std::vector<int> refs;
            Bytes counts;
            for (unsigned row = 0; row < s.height; row += s.rowsPerStrip) {
                // No trimming is needed here, as the default 6 rows divide evenly into strips of
                // 2.
                Bytes strip = yccStrip(s, row, s.rowsPerStrip);
                Bytes cnt = t.u32({unsigned(strip.size())});
                counts.insert(counts.end(), cnt.begin(), cnt.end());
                refs.push_back(t.addBlob(strip));
            }
            t.blobOffsets(d, 273, refs);
            t.shorts(d, 277, {3});
            t.longs(d, 278, {s.rowsPerStrip});
            t.add(d, 279, 4, unsigned(refs.size()), counts);
            t.rationals(d, 282, {72, 1});
            t.rationals(d, 283, {72, 1});
            t.shorts(d, 296, {2});
            t.rationals(d, 529, {299, 1000, 587, 1000, 114, 1000});
            t.shorts(d, 530, {2, 2});
            t.shorts(d, 531, {1});
            t.rationals(d, 532, {0, 1, 255, 1, 128, 1, 255, 1, 128, 1, 255, 1});
            // Runs once all entries exist, so there is something to patch, and before build turns
            // them into bytes.
            c.change(t, d);
            built = t.build();
        }
        Ifd0 file(built);
        // The directory itself must still read well, so that the code checked next comes from the
        // reader's own checks.
        ASSERT_EQ(file.result, kOK) << c.what;
        TIFF_YCCReader reader(file.ifd);
        EXPECT_EQ(reader.analyze(), c.expected) << c.what;
    }
}

TEST(TIFF_YCCReader, DefaultsAndLines) {
    YCCShape s;
    s.withReference = false;
    Ifd0 file(yccFile(s));
    {
        // the reader's own defaults have no ReferenceBlackWhite
        TIFF_YCCReader reader(file.ifd);
        EXPECT_EQ(reader.analyze(), kTagAbsent);
    }
    TIFF_YCCReader reader(file.ifd);
    // The same file passes once the caller supplies the required tags and the defaults for
    // thumbnails, which do not insist on ReferenceBlackWhite.
    ASSERT_EQ(reader.analyze(Exif_YCCThumbnailRequiredTags, Exif_UncompYCCEntries), kOK);
    Image_YCC* ycc = nullptr;
    // One row is less than a unit of two, so rounding down leaves nothing to deliver and the
    // request is refused.
    EXPECT_EQ(reader.readYCCLines(ycc, 1), kInvalidRequest);
    unsigned row = 0;
    // A request for 5 rows is rounded down to 4. The second one finds 2 rows left of the 6.
    for (unsigned expected : {4u, 2u}) {
        ASSERT_EQ(reader.readYCCLines(ycc, 5), kOK); // rounded down to whole units
        ASSERT_EQ(ycc->height, int(expected));
        expectPlanes(*ycc, s, row);
        row += expected;
        delete ycc;
    }
    EXPECT_EQ(reader.readYCCLines(ycc, 4), kWrongState);
}

// A thumbnail lives in the directory that follows the 0th, and readThumbnail returns RGB for
// either kind of data. The last part shows that a file without that directory is not an error.
TEST(Exif_Reader, UncompressedThumbnails) {
    for (bool yccThumbnail : {false, true}) {
        TiffBuilder b(true);
        int zeroth = b.addIfd();
        int first = b.addIfd();
        // Links the two directories; the reader reaches the thumbnail's directory through this.
        b.ifds[zeroth].next = first;
        b.shorts(zeroth, 274, {1});
        if (yccThumbnail) {
            YCCShape s;
            s.big = true;
            // the thumbnail directory with the default subsampling taken from the Exif table
            b.shorts(first, 256, {s.width});
            b.shorts(first, 257, {s.height});
            b.shorts(first, 258, {8, 8, 8});
            b.shorts(first, 259, {1});
            b.shorts(first, 262, {6});
            b.blobOffsets(first, 273, {b.addBlob(yccStrip(s, 0, s.height))});
            b.shorts(first, 277, {3});
            b.longs(first, 278, {s.height});
            // The whole image is one strip: 4 by 3 units of 6 bytes, 72 in all.
            b.longs(first, 279, {unsigned(yccStrip(s, 0, s.height).size())});
            b.rationals(first, 282, {72, 1});
            b.rationals(first, 283, {72, 1});
            b.shorts(first, 296, {2});
        } else {
            RGBShape s;
            s.big = true;
            addRGBImage(b, first, s);
        }
        StreamOver over(b.build());
        TIFF_Storage storage(over.stream);
        Exif_Reader reader(over.stream);
        ASSERT_EQ(reader.initializeSubfiles(storage, true), kOK);
        Image_RGB* thumbnail = nullptr;
        ASSERT_EQ(reader.readThumbnail(thumbnail), kOK) << yccThumbnail;
        ASSERT_NE(thumbnail, nullptr);
        std::unique_ptr<Image_RGB> owned(thumbnail);
        // The YCbCr thumbnail is checked by its size alone, because its expected RGB values are
        // not computed here.
        if (yccThumbnail) {
            EXPECT_EQ(thumbnail->width, 8);
            EXPECT_EQ(thumbnail->height, 6);
        } else {
            expectPixels(*thumbnail, 0);
        }
    }
    // without a 1st IFD there is nothing to decode
    TiffBuilder b(false);
    addRGBImage(b, b.addIfd(), RGBShape{});
    StreamOver over(b.build());
    TIFF_Storage storage(over.stream);
    Exif_Reader reader(over.stream);
    ASSERT_EQ(reader.initializeSubfiles(storage, true), kOK);
    // Starts as a non-null pointer that is not dereferenced, so the null found afterwards must
    // have been written by readThumbnail. The kOK with a null image is how a missing thumbnail is
    // reported.
    Image_RGB* thumbnail = reinterpret_cast<Image_RGB*>(&storage);
    EXPECT_EQ(reader.readThumbnail(thumbnail), kOK);
    EXPECT_EQ(thumbnail, nullptr);
}

// --- hostile input -------------------------------------------------------------------------------

namespace {

// Drives both readers over arbitrary bytes as far as they will go. It checks no values: a mutated
// file may decode or be refused, and the test is that each path returns and that every image
// handed out can be deleted.
void decodeEverything(const Bytes& bytes) {
    Ifd0 file(bytes);
    if (file.result != kOK) {
        return;
    }
    {
        TIFF_RGBReader reader(file.ifd);
        if (reader.analyze() == kOK) {
            Image_RGB* image = nullptr;
            if (reader.readRGB(image) == kOK) {
                delete image;
            }
            // Ends because a finished or refused read gives a code other than kOK. It also runs
            // when the whole read failed, so that strips before a broken one can still be
            // delivered.
            while (reader.readRGBLines(image, 3) == kOK) {
                delete image;
            }
        }
    }
    {
        TIFF_YCCReader reader(file.ifd);
        // The thumbnail tables accept a file without ReferenceBlackWhite, so a mutation that hides
        // that tag does not stop the file from reaching the decoding code.
        if (reader.analyze(Exif_YCCThumbnailRequiredTags, Exif_UncompYCCEntries) == kOK) {
            Image_YCC* ycc = nullptr;
            if (reader.readYCC(ycc) == kOK) {
                delete ycc;
            }
            Image_RGB* rgb = nullptr;
            if (reader.readRGB(rgb) == kOK) {
                delete rgb;
            }
        }
    }
}

} // namespace

// The four originals cover chunky and planar RGB, both byte orders, and YCbCr at 2 by 2 and at 2
// by 1, so that mutations reach the different branches of the readers.
TEST(TIFF_ImageReaders, MutatedFilesGiveCodesNotCrashes) {
    RGBShape planar;
    planar.planar = 2;
    planar.big = true;
    YCCShape ycc;
    ycc.h = 2;
    ycc.v = 1;
    for (const Bytes& original : {rgbFile(RGBShape{}), rgbFile(planar), yccFile(YCCShape{}), yccFile(ycc)}) {
        // the strip data at the end are left alone: every directory byte is mutated
        forEachMutation(original, decodeEverything);
    }
}

} // namespace tiffreaders_test
