/*
 * Checks how Exif_UncompReader delivers thumbnails and the main image as Image_RGB, Image_YCC, a
 * bitmap in a caller's buffer and a PixMap. Each test composes a TIFF in memory with Layout and
 * addStrips or addJPEG, builds it, opens it through Opened and compares the output with the pixel
 * formula or with an independent JPEG decoder. The zeroth directory carries the main image and the
 * first directory, when there is one, the thumbnail. Images returned through a pointer belong to
 * the caller, who must delete them before reusing the pointer. The last test feeds mutated files
 * through the same calls.
 */
#include "EXIFUNCP.h"

#include "DIBPIX.h"
#include "IMAGE.h"
#include "JpegOracle.h"
#include "RESULT.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace thumbnails_test {

using namespace LibExif;
using namespace testsupport;

namespace {

// Gives neighbouring pixels and channels different values, so swapped channels or shifted rows
// show up. Only the low 8 bits are kept: x 4, y 2, c 2 gives 164 + 38 + 134 = 336, stored as 80.
unsigned char pixelValue(unsigned x, unsigned y, unsigned c) {
    return static_cast<unsigned char>(x * 41 + y * 19 + c * 67);
}

// The strips of an 8-bit RGB image (chunky) or a YCbCr image (data units) in directory d.
void addStrips(TiffBuilder& b, int d, unsigned width, unsigned height, unsigned photometric, unsigned h = 2,
               unsigned v = 1) {
    // All rows go into one strip, so one offset and one byte count describe the data. The
    // arguments h and v matter only for YCbCr.
    b.shorts(d, 256, {width});
    b.shorts(d, 257, {height});
    b.shorts(d, 258, {8, 8, 8});
    b.shorts(d, 259, {1});
    b.shorts(d, 262, {photometric});
    Bytes data;
    if (photometric == 2) {
        for (unsigned y = 0; y < height; ++y) {
            for (unsigned x = 0; x < width; ++x) {
                for (unsigned c = 0; c < 3; ++c) {
                    data.push_back(pixelValue(x, y, c));
                }
            }
        }
    } else {
        // A data unit is h * v luma bytes followed by two chroma bytes. With h 2 and v 1, unit u 1
        // in row g 0 is 70, 71, 128, 128. The divisions truncate, so width and height should be
        // multiples of h and v or the edge pixels get no data.
        for (unsigned g = 0; g < height / v; ++g) {
            for (unsigned u = 0; u < width / h; ++u) {
                for (unsigned k = 0; k < h * v; ++k) {
                    data.push_back(static_cast<unsigned char>(60 + 10 * u + 20 * g + k));
                }
                // 128 is the neutral chroma value, so the decoded colour is grey and equals the
                // luma.
                data.push_back(128);
                data.push_back(128);
            }
        }
    }
    b.longs(d, 279, {unsigned(data.size())});
    b.blobOffsets(d, 273, {b.addBlob(data)});
    b.shorts(d, 277, {3});
    b.longs(d, 278, {height});
    b.rationals(d, 282, {72, 1});
    b.rationals(d, 283, {72, 1});
    b.shorts(d, 296, {2});
    if (photometric == 6) {
        b.shorts(d, 530, {h, v});
        b.shorts(d, 531, {1});
    }
}

struct Layout {
    TiffBuilder b;
    int zeroth, exif, first;
    // Links the directories but adds no image, so a test must still call addStrips for the zeroth
    // one. Without a first directory, first is -1 and must not be used as an index.
    explicit Layout(bool big, bool withFirst = true) : b(big) {
        zeroth = b.addIfd();
        exif = b.addIfd();
        first = withFirst ? b.addIfd() : -1;
        b.pointer(zeroth, 34665, exif);
        b.shorts(exif, 37383, {2});
        if (withFirst) {
            b.ifds[zeroth].next = first;
        }
    }
};

struct Opened {
    // The reader works on over.stream, so over has to be declared first: members are constructed
    // in this order and destroyed in reverse.
    StreamOver over;
    Exif_UncompReader reader;
    explicit Opened(Bytes bytes) : over(std::move(bytes)), reader(over.stream) {
        EXPECT_EQ(reader.open(), kOK);
    }
};

// A smooth picture inside the RGB gamut, so that decoders differ by rounding only.
Bytes jpegThumbnail(int width, int height, int hFactor, int vFactor) {
    oracle::Encoding e;
    e.width = width;
    e.height = height;
    e.hFactor = hFactor;
    e.vFactor = vFactor;
    Bytes pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // The largest value, for the 20 by 12 picture, is 70 + 57 + 22 + 50 = 199, so no
                // channel is clipped.
                pixels.push_back(static_cast<unsigned char>(70 + 3 * x + 2 * y + 25 * c));
            }
        }
    }
    return oracle::encode(pixels, e);
}

// Turns the first directory into a JPEG thumbnail by giving the offset, the length and an
// orientation of 8, which the tests read back. The layout must have been made with a first
// directory.
void addJPEG(Layout& l, const Bytes& jpeg) {
    l.b.shorts(l.first, 259, {6});
    l.b.blobOffsets(l.first, 513, {l.b.addBlob(jpeg)});
    l.b.longs(l.first, 514, {unsigned(jpeg.size())});
    l.b.shorts(l.first, 274, {8});
}

// Describes a 32-bit pixel map over memory, which must outlive the result and must not be resized,
// since baseAddr points into it. The fill value reveals bytes that a reader did not write.
PixMap pixMapOver(std::vector<unsigned char>& memory, int width, int height) {
    PixMap p{};
    // Eight spare bytes per row make the stride differ from the pixel width, so code that ignores
    // rowBytes is caught.
    int rowBytes = width * 4 + 8;
    memory.assign(size_t(rowBytes) * height, 0xEE);
    p.baseAddr = memory.data();
    // The top bit is a flag, not part of the stride: 88 bytes are stored as 0x8058, and the tests
    // mask with 0x3FFF to get the 88 back.
    p.rowBytes = static_cast<int16_t>(rowBytes | 0x8000);
    p.boundsBottom = static_cast<int16_t>(height);
    p.boundsRight = static_cast<int16_t>(width);
    p.pixelType = 16;
    p.pixelSize = 32;
    p.cmpCount = 3;
    p.cmpSize = 8;
    return p;
}

unsigned dibSize(int width, int height) {
    // A 40-byte header plus rows rounded up to a multiple of four. For 5 by 3 the 15 bytes become
    // 16, giving 40 + 3 * 16 = 88.
    return 40 + unsigned(height) * ((3 * width + 3) & ~3);
}

} // namespace

TEST(Thumbnails, WithoutAFirstIFDThereIsNothing) {
    Layout l(false, false);
    addStrips(l.b, l.zeroth, 4, 2, 2);
    Opened o(l.b.build());
    EXPECT_EQ(o.reader.thumbnailWidth(), 0);
    EXPECT_EQ(o.reader.thumbnailHeight(), 0);
    EXPECT_EQ(o.reader.thumbnailOrientation(), 1);
    unsigned char buffer[64];
    // Fetching the compressed thumbnail is an error when there is none, whereas the decoding calls
    // below succeed with a null image. Callers of those must test the pointer as well as the code.
    EXPECT_EQ(o.reader.getCompThumbnail(buffer, sizeof buffer), kWrongState);
    Image_YCC* ycc = nullptr;
    EXPECT_EQ(o.reader.readCompThumbnail(ycc), kWrongState);
    Image_RGB* rgb = nullptr;
    EXPECT_EQ(o.reader.readThumbnail(rgb), kOK);
    EXPECT_EQ(rgb, nullptr);
    EXPECT_EQ(o.reader.readThumbnail(ycc, 2), kOK);
    EXPECT_EQ(ycc, nullptr);
    // An impossible vertical factor is refused even though there is no thumbnail to convert.
    EXPECT_EQ(o.reader.readThumbnail(ycc, 3), kInvalidRequest);
    EXPECT_EQ(o.reader.readThumbnail(buffer, sizeof buffer), kOK);
}

TEST(Thumbnails, JPEGThumbnailsInBothOrders) {
    for (bool big : {false, true}) {
        Layout l(big);
        addStrips(l.b, l.zeroth, 4, 2, 2);
        Bytes jpeg = jpegThumbnail(20, 12, 1, 1);
        addJPEG(l, jpeg);
        Opened o(l.b.build());
        EXPECT_EQ(o.reader.thumbnailWidth(), 20);
        EXPECT_EQ(o.reader.thumbnailHeight(), 12);
        EXPECT_EQ(o.reader.thumbnailOrientation(), 8);

        Bytes copy(jpeg.size());
        // A buffer one byte too small is refused; the exact size is enough.
        EXPECT_EQ(o.reader.getCompThumbnail(copy.data(), unsigned(copy.size()) - 1), kInvalidRequest);
        ASSERT_EQ(o.reader.getCompThumbnail(copy.data(), unsigned(copy.size())), kOK);
        EXPECT_EQ(copy, jpeg);

        Image_RGB* rgb = nullptr;
        ASSERT_EQ(o.reader.readThumbnail(rgb), kOK);
        std::unique_ptr<Image_RGB> owned(rgb);
        ASSERT_EQ(rgb->width, 20);
        ASSERT_EQ(rgb->height, 12);
        Bytes expected = oracle::decodeRGB(jpeg);
        // Two JPEG decoders may round differently, hence the tolerance of 2. The flat index relies
        // on the rows being 60 bytes apart in both buffers.
        for (int i = 0; i < 20 * 12 * 3; ++i) {
            ASSERT_NEAR(rgb->pixels[i], expected[i], 2) << i;
        }

        // the bitmap form: bottom-up rows of B, G, R behind the header
        Bytes dib(dibSize(20, 12));
        EXPECT_EQ(o.reader.readThumbnail(dib.data(), unsigned(dib.size()) - 1), kInvalidRequest);
        ASSERT_EQ(o.reader.readThumbnail(dib.data(), unsigned(dib.size())), kOK);
        DIB_InfoHeader header;
        std::memcpy(&header, dib.data(), 40);
        EXPECT_EQ(header.width, 20);
        EXPECT_EQ(header.height, 12);
        EXPECT_EQ(header.bitCount, 24);
        const unsigned char* bottomLeft = dib.data() + 40;
        // The first bitmap row in memory is the picture's last, y 11, so it is compared with
        // offset 11 * 60. Red is at index 2 and blue at index 0.
        EXPECT_NEAR(bottomLeft[2], expected[11 * 60 + 0], 3);
        EXPECT_NEAR(bottomLeft[0], expected[11 * 60 + 2], 3);

        std::vector<unsigned char> memory;
        PixMap p = pixMapOver(memory, 20, 12);
        ASSERT_EQ(o.reader.readThumbnail(&p), kOK);
        // A PixMap pixel is a zero byte followed by red, green and blue, and its rows run from the
        // top down.
        EXPECT_EQ(memory[0], 0);
        EXPECT_NEAR(memory[1], expected[0], 3);
        EXPECT_EQ(memory[20 * 4], 0xEE); // the row's spare bytes are left alone
    }
}

TEST(Thumbnails, JPEGThumbnailAsYCbCr) {
    Layout l(false);
    addStrips(l.b, l.zeroth, 4, 2, 2);
    addJPEG(l, jpegThumbnail(15, 9, 2, 1));
    Opened o(l.b.build());
    Image_YCC* ycc = nullptr;
    ASSERT_EQ(o.reader.readCompThumbnail(ycc), kOK);
    EXPECT_EQ(ycc->hFactor, 2);
    EXPECT_EQ(ycc->vFactor, 1);
    // 15 columns are rounded up to 16, because each chroma sample covers two columns.
    EXPECT_EQ(ycc->width, 16);
    delete ycc;
    // The second argument is the vertical chroma factor wanted: 1 keeps the thumbnail's own
    // sampling, while 2 below makes the reader convert it.
    ASSERT_EQ(o.reader.readThumbnail(ycc, 1), kOK);
    EXPECT_EQ(ycc->vFactor, 1);
    delete ycc;
    ASSERT_EQ(o.reader.readThumbnail(ycc, 2), kOK);
    EXPECT_EQ(ycc->vFactor, 2);
    // With a vertical factor of 2 the 9 rows are rounded up to 10.
    EXPECT_EQ(ycc->height, 10);
    delete ycc;
}

TEST(Thumbnails, JPEGThumbnailTagChecks) {
    struct Case {
        const char* what;
        void (*change)(Layout&);
        // The expected result of each of the four calls. The width and height calls return either
        // a dimension or an error code in the same short, so 0 and codes both appear in these
        // columns.
        short getComp, readComp, width, height;
    };
    // Each case damages one entry of a sound JPEG thumbnail. A kOK from getCompThumbnail does not
    // prove that a thumbnail exists: it is also expected for a length of 0 and for an offset that
    // is 0 or absent, where readCompThumbnail reports kUnsupported.
    Case cases[] = {
        {"over 65535 bytes", [](Layout& l) { l.b.ifds[l.first].entries.back().value = l.b.u32({70000}); },
         kThumbnailTooLarge, kThumbnailTooLarge, 0, kThumbnailTooLarge},
        {"length 0", [](Layout& l) { l.b.ifds[l.first].entries.back().value = l.b.u32({0}); }, kOK,
         kUnsupported, kNotJPEG, kNotJPEG},
        {"length absent", [](Layout& l) { l.b.ifds[l.first].entries.pop_back(); }, kTagAbsent, kUnsupported,
         0, 0},
        {"length SHORT",
         [](Layout& l) {
             auto& e = l.b.ifds[l.first].entries.back();
             // The type and the value bytes have to change together, since a SHORT takes two bytes
             // and a LONG four.
             e.type = 3;
             e.value = l.b.u16({100});
         },
         kBadParameter, kBadParameter, 0, 0},
        {"offset 0",
         [](Layout& l) {
             auto& e = l.b.ifds[l.first].entries[1];
             // The entry refers to a blob whose offset is filled in when the file is built.
             // Dropping that reference lets the literal value below stand.
             e.blobRefs.clear();
             e.value = l.b.u32({0});
         },
         kOK, kUnsupported, kNotJPEG, kNotJPEG},
        {"offset beyond the file",
         [](Layout& l) {
             auto& e = l.b.ifds[l.first].entries[1];
             e.blobRefs.clear();
             e.value = l.b.u32({0xFFFFFF00u});
         },
         kInvalidRequest, kInvalidRequest, kInvalidRequest, kInvalidRequest},
        {"offset absent",
         [](Layout& l) { l.b.ifds[l.first].entries.erase(l.b.ifds[l.first].entries.begin() + 1); }, kOK,
         kUnsupported, 0, 0},
    };
    for (const Case& c : cases) {
        Layout l(false);
        addStrips(l.b, l.zeroth, 4, 2, 2);
        Bytes jpeg = jpegThumbnail(16, 8, 2, 1);
        // Written out instead of calling addJPEG, whose extra orientation entry would upset the
        // positions the cases rely on: entries[1] is the offset and the last entry is the length.
        l.b.shorts(l.first, 259, {6});
        l.b.blobOffsets(l.first, 513, {l.b.addBlob(jpeg)});
        l.b.longs(l.first, 514, {unsigned(jpeg.size())});
        c.change(l);
        Opened o(l.b.build());
        // Larger than the 70000 bytes one case claims, so the error there comes from the length
        // itself and not from a short buffer.
        Bytes buffer(100000);
        EXPECT_EQ(o.reader.getCompThumbnail(buffer.data(), unsigned(buffer.size())), c.getComp) << c.what;
        Image_YCC* ycc = nullptr;
        EXPECT_EQ(o.reader.readCompThumbnail(ycc), c.readComp) << c.what;
        // Most cases fail and leave the pointer null, and deleting null does nothing.
        delete ycc;
        EXPECT_EQ(o.reader.thumbnailWidth(), c.width) << c.what;
        EXPECT_EQ(o.reader.thumbnailHeight(), c.height) << c.what;
    }
}

// A thumbnail of an unusable kind must give the same code whichever form is asked for: RGB, YCbCr
// or bitmap.
TEST(Thumbnails, ThumbnailKinds) {
    struct Case {
        const char* what;
        void (*make)(Layout&);
        short expected;
    } cases[] = {
        {"greyscale strips",
         [](Layout& l) {
             addStrips(l.b, l.first, 4, 2, 2);
             for (auto& e : l.b.ifds[l.first].entries) {
                 if (e.tag == 262) {
                     // Only the photometric value changes; the strip data still has three samples
                     // per pixel, so the refusal rests on the tag alone.
                     e.value = l.b.u16({1});
                 }
             }
         },
         kUnsupported},
        {"photometric of type LONG",
         [](Layout& l) {
             addStrips(l.b, l.first, 4, 2, 2);
             for (auto& e : l.b.ifds[l.first].entries) {
                 if (e.tag == 262) {
                     // The value is still 2, the one for RGB, so it is the field type that is
                     // rejected.
                     e.type = 4;
                     e.value = l.b.u32({2});
                 }
             }
         },
         kWrongType},
        {"neither strips nor JPEG", [](Layout& l) { l.b.shorts(l.first, 274, {1}); }, kBadParameter},
    };
    for (const Case& c : cases) {
        Layout l(false);
        addStrips(l.b, l.zeroth, 4, 2, 2);
        c.make(l);
        Opened o(l.b.build());
        Image_RGB* rgb = nullptr;
        EXPECT_EQ(o.reader.readThumbnail(rgb), c.expected) << c.what;
        Image_YCC* ycc = nullptr;
        EXPECT_EQ(o.reader.readThumbnail(ycc, 1), c.expected) << c.what;
        // A 4 by 2 bitmap needs 40 + 2 * 12 = 64 bytes, so the buffer size cannot be the reason
        // for a failure.
        Bytes dib(4096);
        EXPECT_EQ(o.reader.readThumbnail(dib.data(), unsigned(dib.size())), c.expected) << c.what;
    }
}

TEST(Thumbnails, RGBStripThumbnailInEveryForm) {
    Layout l(true);
    addStrips(l.b, l.zeroth, 4, 2, 2);
    addStrips(l.b, l.first, 5, 3, 2);
    Opened o(l.b.build());
    EXPECT_EQ(o.reader.thumbnailWidth(), 5);
    EXPECT_EQ(o.reader.thumbnailHeight(), 3);
    Image_RGB* rgb = nullptr;
    ASSERT_EQ(o.reader.readThumbnail(rgb), kOK);
    for (unsigned y = 0; y < 3; ++y) {
        for (unsigned x = 0; x < 5; ++x) {
            for (unsigned c = 0; c < 3; ++c) {
                // Uncompressed strips must come back exactly, without the tolerance JPEG needs.
                // The row is found through rowBytes because it may be wider than the 15 bytes of
                // pixels.
                ASSERT_EQ(rgb->pixels[y * rgb->rowBytes + 3 * x + c], pixelValue(x, y, c));
            }
        }
    }
    delete rgb;

    Bytes dib(dibSize(5, 3), 0xEE);
    ASSERT_EQ(o.reader.readThumbnail(dib.data(), unsigned(dib.size())), kOK);
    const unsigned row = (15 + 3) & ~3u;
    for (unsigned y = 0; y < 3; ++y) {
        // Bitmap rows are stored bottom-up, so picture row 0 is found at row 2 in memory.
        const unsigned char* p = dib.data() + 40 + (2 - y) * row;
        for (unsigned x = 0; x < 5; ++x) {
            ASSERT_EQ(p[3 * x + 0], pixelValue(x, y, 2));
            ASSERT_EQ(p[3 * x + 2], pixelValue(x, y, 0));
        }
        // The buffer was filled with 0xEE, so a zero in byte 15 shows that the reader wrote the
        // padding.
        EXPECT_EQ(p[15], 0); // row padding cleared
    }

    std::vector<unsigned char> memory;
    PixMap p = pixMapOver(memory, 5, 3);
    ASSERT_EQ(o.reader.readThumbnail(&p), kOK);
    const int rowBytes = p.rowBytes & 0x3FFF;
    // The last pixel, x 4 and y 2, lies at 2 * 28 + 4 * 4 = 72. A wrong stride or a missing row
    // would show here first.
    EXPECT_EQ(memory[rowBytes * 2 + 4 * 4 + 0], 0);
    EXPECT_EQ(memory[rowBytes * 2 + 4 * 4 + 1], pixelValue(4, 2, 0));
    EXPECT_EQ(memory[rowBytes * 2 + 4 * 4 + 3], pixelValue(4, 2, 2));
    PixMap bad = p;
    // The bounds still match the thumbnail; a pixel size other than 32 is enough for a refusal.
    bad.pixelSize = 24;
    EXPECT_EQ(o.reader.readThumbnail(&bad), kInvalidRequest);

    for (short v : {1, 2}) {
        Image_YCC* ycc = nullptr;
        ASSERT_EQ(o.reader.readThumbnail(ycc, v), kOK);
        EXPECT_EQ(ycc->width, 6); // rounded up to even
        // Rows are rounded up only when chroma is halved vertically: 3 becomes 4 for a factor of 2
        // and stays 3 for a factor of 1.
        EXPECT_EQ(ycc->height, v == 2 ? 4 : 3);
        EXPECT_EQ(ycc->positioning, v == 2 ? 1 : 2);
        delete ycc;
    }
}

TEST(Thumbnails, YCbCrStripThumbnails) {
    Layout l(false);
    addStrips(l.b, l.zeroth, 4, 2, 2);
    addStrips(l.b, l.first, 8, 4, 6, 2, 1);
    Opened o(l.b.build());
    Image_YCC* ycc = nullptr;
    ASSERT_EQ(o.reader.readThumbnail(ycc, 1), kOK);
    EXPECT_EQ(ycc->vFactor, 1);
    EXPECT_EQ(ycc->lumaPlane[0], 60);
    // Column 2 opens the second data unit, whose luma starts at 60 + 10 = 70. This shows that the
    // units are unpacked into a plane.
    EXPECT_EQ(ycc->lumaPlane[2], 70);
    delete ycc;
    ASSERT_EQ(o.reader.readThumbnail(ycc, 2), kOK); // 4:2:2 turned into 4:2:0
    EXPECT_EQ(ycc->vFactor, 2);
    delete ycc;
    Image_RGB* rgb = nullptr;
    ASSERT_EQ(o.reader.readThumbnail(rgb), kOK);
    EXPECT_EQ(rgb->pixels[0], 60); // neutral chroma
    delete rgb;
    Bytes dib(dibSize(8, 4));
    ASSERT_EQ(o.reader.readThumbnail(dib.data(), unsigned(dib.size())), kOK);
    EXPECT_EQ(dib[40 + 3 * ((24 + 3) & ~3)], 60); // top row is the last in memory
}

// Runs the same checks on an RGB and a YCbCr main image, and compares the bitmap and the pixel map
// with each other as well as with the source values.
TEST(MainImage, BitmapAndPixelMapForms) {
    for (unsigned photometric : {2u, 6u}) {
        Layout l(false, false);
        // The picture is 34 rows high, and the rows checked below are the first, one in the middle
        // and the last.
        addStrips(l.b, l.zeroth, 6, 34, photometric, 2, 2);
        Opened o(l.b.build());
        Bytes dib(dibSize(6, 34), 0xEE);
        EXPECT_EQ(o.reader.readImageDIB(dib.data(), unsigned(dib.size()) - 1), kInvalidRequest);
        ASSERT_EQ(o.reader.readImageDIB(dib.data(), unsigned(dib.size())), kOK) << photometric;
        DIB_InfoHeader header;
        std::memcpy(&header, dib.data(), 40);
        EXPECT_EQ(header.width, 6);
        EXPECT_EQ(header.height, 34);
        std::vector<unsigned char> memory;
        PixMap p = pixMapOver(memory, 6, 34);
        ASSERT_EQ(o.reader.readImagePixMap(&p), kOK);
        const int rowBytes = p.rowBytes & 0x3FFF;
        for (unsigned y : {0u, 17u, 33u}) {
            // Six pixels take 18 bytes, padded to 20 per bitmap row.
            const unsigned char* bgr = dib.data() + 40 + (33 - y) * 20;
            const unsigned char* xrgb = memory.data() + y * rowBytes;
            for (unsigned x = 0; x < 6; ++x) {
                // For YCbCr the value is taken from the pixel map, checked against the luma
                // formula and then used to check the bitmap. At x 5, y 33 the formula gives 60 +
                // 20 + 320 + 2 + 1 = 403, which wraps to 147 just as it did in addStrips.
                unsigned char r = photometric == 2 ? pixelValue(x, y, 0) : xrgb[4 * x + 1];
                if (photometric == 2) {
                    ASSERT_EQ(xrgb[4 * x + 1], r);
                    ASSERT_EQ(xrgb[4 * x + 3], pixelValue(x, y, 2));
                } else {
                    // neutral chroma: grey at the luma of the data unit
                    ASSERT_EQ(r, static_cast<unsigned char>(60 + 10 * (x / 2) + 20 * (y / 2) + (y % 2) * 2 +
                                                            x % 2));
                }
                ASSERT_EQ(xrgb[4 * x], 0);
                ASSERT_EQ(bgr[3 * x + 2], r);
            }
        }
        PixMap bad = p;
        // The image is 6 wide, so bounds of 5 do not match and the call is refused.
        bad.boundsRight = 5;
        EXPECT_EQ(o.reader.readImagePixMap(&bad), kInvalidRequest);
    }
}

TEST(MainImage, BitmapNeedsExifAndAColourImage) {
    Layout plain(false, false);
    // Removes the pointer to the Exif directory that the Layout constructor added, leaving a plain
    // TIFF. This has to come before addStrips, or the image tags would go too.
    plain.b.ifds[plain.zeroth].entries.clear();
    addStrips(plain.b, plain.zeroth, 4, 2, 2);
    StreamOver over(plain.b.build());
    // Opened cannot be used here because it expects open to succeed. openTiff accepts the file
    // without Exif data, but the bitmap call then reports the wrong state.
    Exif_UncompReader reader(over.stream);
    ASSERT_EQ(reader.openTiff(), kOK);
    Bytes dib(dibSize(4, 2));
    EXPECT_EQ(reader.readImageDIB(dib.data(), unsigned(dib.size())), kWrongState);

    Layout grey(false, false);
    addStrips(grey.b, grey.zeroth, 4, 2, 2);
    for (auto& e : grey.b.ifds[grey.zeroth].entries) {
        if (e.tag == 262) {
            e.value = grey.b.u16({1});
        }
    }
    Opened o(grey.b.build());
    // The buffer already has the right size for 4 by 2, so the code reflects the greyscale image.
    EXPECT_EQ(o.reader.readImageDIB(dib.data(), unsigned(dib.size())), kUnsupported);
    std::vector<unsigned char> memory;
    PixMap p = pixMapOver(memory, 4, 2);
    EXPECT_EQ(o.reader.readImagePixMap(&p), kUnsupported);
}

// --- hostile input -------------------------------------------------------------------------------

TEST(Thumbnails, MutatedFilesGiveCodesNotCrashes) {
    // One file with a JPEG thumbnail and one with strips in the other byte order, so the mutations
    // reach both thumbnail paths. The results of the calls are ignored; the test only requires
    // that they return.
    Layout jpeg(false);
    addStrips(jpeg.b, jpeg.zeroth, 4, 2, 2);
    addJPEG(jpeg, jpegThumbnail(16, 8, 2, 1));
    Layout strips(true);
    addStrips(strips.b, strips.zeroth, 4, 2, 6, 2, 2);
    addStrips(strips.b, strips.first, 4, 2, 2);
    // The directories are mutated; the JPEG bytes themselves are the JPEG decoder's to survive.
    Bytes buffer(70000);
    std::vector<unsigned char> memory;
    PixMap p = pixMapOver(memory, 64, 64);
    for (const TiffBuilder* b : {&jpeg.b, &strips.b}) {
        // Mutation covers the range from offset 0 to the first blob, which leaves the image data
        // behind it unchanged.
        forEachMutation(
            b->build(),
            [&](const Bytes& m) {
                StreamOver over(m);
                Exif_UncompReader reader(over.stream);
                // Many mutations break the file so badly that it cannot be opened, and there is
                // then nothing further to call.
                if (reader.open() != kOK) {
                    return;
                }
                reader.thumbnailWidth();
                reader.thumbnailHeight();
                reader.getCompThumbnail(buffer.data(), unsigned(buffer.size()));
                Image_RGB* rgb = nullptr;
                // The image is deleted only after kOK, when the pointer is either null or owned by
                // the caller.
                if (reader.readThumbnail(rgb) == kOK) {
                    delete rgb;
                }
                Image_YCC* ycc = nullptr;
                if (reader.readThumbnail(ycc, 2) == kOK) {
                    delete ycc;
                }
                reader.readThumbnail(buffer.data(), unsigned(buffer.size()));
                reader.readImageDIB(buffer.data(), unsigned(buffer.size()));
                // The 64 by 64 pixel map stays the same for every mutation, whatever dimensions
                // the altered file claims.
                reader.readThumbnail(&p);
                reader.readImagePixMap(&p);
            },
            0, b->blobOffset(0));
    }
}

} // namespace thumbnails_test
