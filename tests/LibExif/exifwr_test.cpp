/*
 * Drives the JPEG/Exif writer against streams in memory and checks the files it leaves there with
 * separate JPEG and Exif decoders as well as with the library's own reader. The usual order of
 * calls is padding, scale factors and APP2 blocks first, then open, writeSubfiles for the
 * directories, tag values and thumbnail, the main image, and close. Several errors surface only at
 * the main image, because APP1 gets its final length and the APP2 blocks are written there. Tests
 * share no writer or stream; what they have in common is the helpers that build, reopen and
 * compare files.
 */
#include "EXIFRD.h"
#include "EXIFTAGS.h"
#include "EXIFWR.h"
#include "DIBPIX.h"
#include "FILESTRM.h"
#include "IMAGE.h"
#include "JPEGWR.h"
#include "MEMOSTRM.h"
#include "RESULT.h"
#include "TIFF.h"

#include "exiv2_oracle.h"
#include "JpegOracle.h"
#include "writer_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace exifwr_test {

using namespace LibExif;
using namespace fixtures;

namespace {

// A JPEG/Exif file written into memory.
struct JpegOut {
    // The stream must be declared before the writer, since members are constructed in declaration
    // order and the writer is given the stream. The stream gets its memory in the constructor
    // body, before any test can call open.
    MemoStream stream;
    Exif_CompWriter writer;
    explicit JpegOut(unsigned short order = 0, const TIFF_Entry* imageEntries = nullptr,
                     const TIFF_Entry* exifEntries = nullptr, unsigned capacity = 1u << 22)
        : writer(stream, order, imageEntries, exifEntries) {
        stream.initialize(capacity);
    }
    Bytes bytes() { return contents(stream); }
};

// The TIFF structure inside a written JPEG/Exif file, read back with the library's reader.
struct ExifInside {
    // The members form a chain in which each is built on the one before: bytes, stream, view,
    // storage, reader. Reordering them would hand a later member something not yet constructed.
    Bytes data;
    FileStream stream;
    IO_Substream view;
    TIFF_Storage storage;
    Exif_Reader reader;
    short result;
    // The default origin of 12 is where the TIFF header starts: 2 bytes SOI, 2 bytes APP1 marker,
    // 2 bytes length and 6 bytes of "Exif\0\0". Offsets inside the directories count from there,
    // so the view hides those 12 bytes from the reader.
    explicit ExifInside(Bytes bytes, unsigned origin = 12)
        : data(std::move(bytes)), view(stream, origin), storage(view), reader(view) {
        unsigned length = unsigned(data.size());
        // The stream is opened on this object's own copy of the bytes, which lives as long as the
        // reader does. Opening has to come before initializeSubfiles, the first call that reads.
        stream.open(data.data(), &length, false);
        result = reader.initializeSubfiles(storage, false);
    }
    // Gives 0xFFFFFFFF when the directory is null or lacks the tag, so callers can tell a missing
    // entry from a stored 0.
    unsigned u32(TIFF_Subfile* ifd, unsigned short tag) {
        unsigned v = 0xFFFFFFFF;
        if (ifd != nullptr && ifd->search(tag) != nullptr)
            ifd->intValueAt(tag, &v);
        return v;
    }
};

// The JPEG thumbnail bytes a file carries, found through its own first directory.
Bytes jpegThumbnail(const Bytes& file, unsigned origin = 12) {
    // An unreadable file, a file without a first directory and a thumbnail that would run past the
    // end all give an empty result, which then differs from any real thumbnail it is compared
    // with.
    ExifInside inside(file, origin);
    if (inside.result != kOK || inside.reader.firstIFD() == nullptr)
        return {};
    unsigned offset = inside.u32(inside.reader.firstIFD(), ExifTag::JPEGInterchangeFormat);
    unsigned length = inside.u32(inside.reader.firstIFD(), ExifTag::JPEGInterchangeFormatLength);
    // The sum is made in size_t so that large 32-bit values do not wrap. With a 64-bit size_t a
    // missing length, read as 0xFFFFFFFF, therefore fails the bound as well.
    if (offset == 0xFFFFFFFF || size_t(origin) + offset + length > file.size())
        return {};
    return Bytes(file.begin() + origin + offset, file.begin() + origin + offset + length);
}

// A size mismatch gives 0 dB, which is below every threshold used here, so wrong dimensions fail
// the quality check instead of reading past a buffer.
double rgbPSNR(const oracle::JpegPixels& decoded, const Image_RGB& source) {
    Bytes a = packedRGB(source);
    if (decoded.pixels.size() != a.size())
        return 0;
    return oracle::psnr(decoded.pixels.data(), a.data(), a.size());
}

// An APP2 block in the form of one ICC profile chunk.
Bytes iccChunk(const Bytes& profile, int sequence, int count, size_t from, size_t length) {
    // The header takes 14 bytes: the 12-byte signature with its NUL, the sequence number counted
    // from 1, and the number of chunks. A piece of 1000 profile bytes thus becomes a block of
    // 1014.
    Bytes chunk = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
    chunk.push_back(static_cast<unsigned char>(sequence));
    chunk.push_back(static_cast<unsigned char>(count));
    chunk.insert(chunk.end(), profile.begin() + from, profile.begin() + from + length);
    return chunk;
}

// Builds just enough of a profile to be recognised: the big-endian total size in bytes 0-3 and the
// signature "acsp" at byte 36. The size must be at least 40. For 3000 (0x0BB8) the first four
// bytes are 0, 0, 0x0B and 0xB8; the others follow a pattern that would show swapped or lost
// chunks.
Bytes iccProfile(unsigned size) {
    Bytes p(size);
    for (unsigned i = 0; i < size; ++i)
        p[i] = static_cast<unsigned char>(i * 7);
    p[0] = static_cast<unsigned char>(size >> 24);
    p[1] = static_cast<unsigned char>(size >> 16);
    p[2] = static_cast<unsigned char>(size >> 8);
    p[3] = static_cast<unsigned char>(size);
    std::memcpy(&p[36], "acsp", 4);
    return p;
}

} // namespace

// --- the main image ----------------------------------------------------------------------------

TEST(ExifCompWriter, WritesAJpegWithExif) {
    // Both byte orders run through the same checks, as only the TIFF structure inside APP1 depends
    // on the order; JPEG's own marker lengths are big-endian either way.
    for (unsigned short order : {kTIFFLittleEndian, kTIFFBigEndian}) {
        auto rgb = makeRGB(100, 60, false);
        JpegOut out(order);
        ASSERT_EQ(out.writer.open(), kOK);
        ASSERT_EQ(out.writer.writeSubfiles(), kOK);
        ASSERT_EQ(out.writer.writeRGB(rgb.get()), kOK);
        ASSERT_EQ(out.writer.close(), kOK);
        Bytes file = out.bytes();

        ASSERT_GT(file.size(), 20u);
        EXPECT_EQ(file[0], 0xFF);
        EXPECT_EQ(file[1], 0xD8);
        // The explicit length of 6 keeps the two NUL bytes, which a plain C string would drop from
        // the comparison.
        EXPECT_EQ(std::string(file.begin() + 6, file.begin() + 12), std::string("Exif\0\0", 6));
        EXPECT_EQ(file[12], order == kTIFFBigEndian ? 'M' : 'I');
        // Bytes 12-15 hold the byte order mark and the TIFF magic number, so the offset of the
        // zeroth directory is at 16. Its value 8 puts that directory straight after the 8-byte
        // TIFF header.
        EXPECT_EQ(get32(file, 16, order == kTIFFBigEndian), 8u);
        // In order: APP1, DQT, DHT, SOF0, SOS. No APP0 or DRI may appear, and APP1 has to come
        // directly after SOI.
        EXPECT_EQ(markersOf(file), (std::vector<unsigned char>{0xE1, 0xDB, 0xC4, 0xC0, 0xDA}));
        EXPECT_EQ(file[file.size() - 2], 0xFF);
        EXPECT_EQ(file[file.size() - 1], 0xD9);

        auto pixels = oracle::readPixels(file);
        ASSERT_TRUE(pixels.messages.ok()) << pixels.messages.text();
        EXPECT_EQ(pixels.width, 100);
        EXPECT_EQ(pixels.height, 60);
        EXPECT_GT(rgbPSNR(pixels, *rgb), 30.0);
        // Coded width 112: 7 MCUs of 16 columns; coded height 64.
        auto coefficients = oracle::readCoefficients(file);
        // Luma sampled 2 x 1 against chroma is 4:2:2, the writer's choice when no image is passed
        // to writeSubfiles.
        EXPECT_EQ(coefficients.components[0].h, 2);
        EXPECT_EQ(coefficients.components[0].v, 1);
        EXPECT_EQ(coefficients.restartInterval, 0);

        auto exif = oracle::readWithExiv2(file);
        ASSERT_TRUE(exif.ok()) << exif.text();
        EXPECT_EQ(exif.number("Exif.Photo.PixelXDimension"), 100);
        EXPECT_EQ(exif.number("Exif.Photo.PixelYDimension"), 60);
        // exiv2 prints undefined bytes as decimal numbers: 48 50 51 48 is the ASCII text "0230",
        // and 48 49 48 48 below is "0100".
        EXPECT_EQ(exif.string("Exif.Photo.ExifVersion"), "48 50 51 48");
        EXPECT_EQ(exif.string("Exif.Photo.FlashpixVersion"), "48 49 48 48");
        EXPECT_EQ(exif.string("Exif.Photo.ComponentsConfiguration"), "1 2 3 0");
        EXPECT_EQ(exif.number("Exif.Photo.ColorSpace"), 1);
        EXPECT_EQ(exif.number("Exif.Image.YCbCrPositioning"), 2);
        // The rational 720000/10000 is 72, and unit 2 means inches, so the default is 72 dots per
        // inch.
        EXPECT_EQ(exif.string("Exif.Image.XResolution"), "720000/10000");
        EXPECT_EQ(exif.number("Exif.Image.ResolutionUnit"), 2);
        EXPECT_TRUE(exif.thumbnail.empty());
    }
}

// Type 2 fills each row up to a multiple of 4 MCUs, or 64 columns, and sets a restart interval of
// 4. Width 100 needs 7 MCUs, so it grows to 8 and the frame header says 128. Width 120 already
// needs 8 MCUs, so nothing is added and the frame stays 120. Types 0 and 1 keep the true width
// without restarts.
TEST(ExifCompWriter, PaddingTypes) {
    struct Case {
        int width;
        short padding;
        int frameWidth;
        int restart;
        int lumaBlocks; // coded luma blocks per row
    } cases[] = {{100, 1, 100, 0, 14},
                 {100, 2, 128, 4, 16},
                 {120, 2, 120, 4, 16},
                 {128, 2, 128, 4, 16},
                 {100, 0, 100, 0, 14}};
    for (const Case& c : cases) {
        auto rgb = makeRGB(c.width, 60, false);
        JpegOut out;
        ASSERT_EQ(out.writer.setPaddingType(c.padding), kOK);
        ASSERT_EQ(out.writer.open(), kOK);
        ASSERT_EQ(out.writer.writeSubfiles(), kOK);
        ASSERT_EQ(out.writer.writeRGB(rgb.get()), kOK);
        ASSERT_EQ(out.writer.close(), kOK);
        Bytes file = out.bytes();
        auto decoded = oracle::readCoefficients(file);
        ASSERT_TRUE(decoded.messages.ok()) << c.width << "/" << c.padding << ": " << decoded.messages.text();
        EXPECT_EQ(decoded.width, c.frameWidth) << c.width << "/" << c.padding;
        EXPECT_EQ(decoded.height, 60);
        EXPECT_EQ(decoded.restartInterval, c.restart);
        EXPECT_EQ(decoded.components[0].widthInBlocks, c.lumaBlocks);
        auto pixels = oracle::readPixels(file);
        ASSERT_TRUE(pixels.messages.ok()) << pixels.messages.text();
        auto exif = oracle::readWithExiv2(file);
        // The Exif dimension stays the picture's real width even when the frame header carries the
        // padded one, which is how a reader can crop the padding away.
        EXPECT_EQ(exif.number("Exif.Photo.PixelXDimension"), c.width);
    }
}

// A factor of 1024 means unchanged. An entry becomes q x factor / 1024, rounded half up and held
// within 1 to 255: 11 x 512 / 1024 = 5.5 gives 6, 16 x 10 / 1024 = 0.16 is raised to 1, and 200 x
// 1400 / 1024 = 273 is cut to 255. A baseline 8-bit table can hold neither 0 nor anything above
// 255.
TEST(ExifCompWriter, ScaledQuantisationTables) {
    struct {
        short q;
        int factor;
        short expected;
    } cases[] = {{16, 1024, 16},   {16, 512, 8},     {11, 512, 6},     {16, 10, 1}, {99, 2048, 198},
                 {121, 2048, 242}, {255, 1030, 255}, {200, 1400, 255}, {1, 511, 1}, {1, 512, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(Exif_Writer::scaledEntry(c.q, c.factor), c.expected) << c.q << " x " << c.factor;

    auto rgb = makeRGB(32, 16, false);
    JpegOut out;
    // The refused factor must leave the writer usable, since the same object goes on to write the
    // file.
    EXPECT_EQ(out.writer.setImageScaleFactor(0), kInvalidRequest);
    ASSERT_EQ(out.writer.setImageScaleFactor(512), kOK);
    ASSERT_EQ(out.writer.open(), kOK);
    ASSERT_EQ(out.writer.writeSubfiles(), kOK);
    ASSERT_EQ(out.writer.writeRGB(rgb.get()), kOK);
    ASSERT_EQ(out.writer.close(), kOK);
    auto decoded = oracle::readCoefficients(out.bytes());
    ASSERT_TRUE(decoded.messages.ok()) << decoded.messages.text();
    // The first two luma entries, 16 and 11, are halved to 8 and 5.5, the latter rounding up to 6.
    // This shows that the factor reaches the file through the same rounding as scaledEntry.
    EXPECT_EQ(decoded.components[0].quant[0], 8);
    EXPECT_EQ(decoded.components[0].quant[1], 6);
    EXPECT_EQ(decoded.components[1].quant[0], 9);   // chroma 17 halved, half up
    EXPECT_EQ(decoded.components[2].quantTable, 2); // each chroma component has a table of its own
}

// The sizes cover whole MCUs as well as pictures that end inside one, such as 50 x 38 with 16 x 16
// MCUs, where the right and bottom edges have to be filled.
TEST(ExifCompWriter, YCbCrImagesWholeAndInBands) {
    struct Case {
        int width, height;
        short h, v;
    } cases[] = {{64, 48, 2, 2}, {64, 48, 2, 1}, {100, 60, 2, 1}, {50, 38, 2, 2}, {40, 24, 1, 1}};
    for (const Case& c : cases) {
        auto ycc = makeYCC(c.width, c.height, c.h, c.v, false);
        JpegOut out;
        ASSERT_EQ(out.writer.open(), kOK);
        // Passing the image here makes the writer take over its sampling and positioning, without
        // which writeYCC refuses anything but the default sampling.
        ASSERT_EQ(out.writer.writeSubfiles(ycc.get()), kOK);
        ASSERT_EQ(out.writer.writeYCC(ycc.get()), kOK);
        ASSERT_EQ(out.writer.close(), kOK);
        auto planes = oracle::readPlanes(out.bytes());
        ASSERT_TRUE(planes.messages.ok()) << planes.messages.text();
        ASSERT_EQ(planes.width, c.width);
        ASSERT_EQ(planes.height, c.height);
        for (int p = 0; p < 3; ++p) {
            int w = p == 0 ? c.width : ycc->chromaWidth, h = p == 0 ? c.height : ycc->chromaHeight();
            const unsigned char* src = p == 0 ? ycc->lumaPlane : p == 1 ? ycc->cbPlane : ycc->crPlane;
            Bytes a, b;
            for (int y = 0; y < h; ++y) {
                // Decoded rows lie a stride apart and may be wider than the picture, while the
                // source planes are packed at w bytes per row. Copying w samples from each row
                // keeps padding out of the comparison.
                a.insert(a.end(), planes.planes[p].begin() + size_t(y) * planes.strides[p],
                         planes.planes[p].begin() + size_t(y) * planes.strides[p] + w);
                b.insert(b.end(), src + size_t(y) * w, src + size_t(y) * w + w);
            }
            EXPECT_GT(oracle::psnr(a.data(), b.data(), a.size()), 30.0)
                << c.width << "x" << c.height << " p" << p;
        }
        auto exif = oracle::readWithExiv2(out.bytes());
        EXPECT_EQ(exif.number("Exif.Image.YCbCrPositioning"), ycc->positioning);
    }
}

// The directories are written without an image, so the sampling is already fixed when the 2 x 2
// picture arrives. It must be refused, not coded with sampling factors that disagree with its
// planes.
TEST(ExifCompWriter, YCbCrImageMustHaveTheWritersSampling) {
    auto ycc = makeYCC(32, 32, 2, 2);
    JpegOut out;
    ASSERT_EQ(out.writer.open(), kOK);
    ASSERT_EQ(out.writer.writeSubfiles(), kOK); // 4:2:2
    EXPECT_EQ(out.writer.writeYCC(ycc.get()), kInvalidRequest);
    EXPECT_EQ(out.writer.writeYCC(nullptr), kInvalidRequest);
}

TEST(ExifCompWriter, PrecomputedCoefficients) {
    auto ycc = makeYCC(64, 32, 2, 1, false);
    // The coefficient array belongs to the caller and is released as an array, hence short[] in
    // the pointer type.
    std::unique_ptr<short[]> dct(JPEG_Encoder::forwardDCT(ycc.get()));
    JpegOut out;
    ASSERT_EQ(out.writer.open(), kOK);
    // The coefficient path writes no DRI, so a restart interval set before must not give markers.
    out.writer.jifWriter().setRestartInterval(4);
    ASSERT_EQ(out.writer.writeSubfiles(ycc.get()), kOK);
    // Refusing the null coefficients must not use up the image step, because the real call follows
    // on the same writer.
    EXPECT_EQ(out.writer.writeYCCWithDCT(ycc.get(), nullptr, nullptr), kInvalidRequest);
    unsigned sizes[4] = {};
    ASSERT_EQ(out.writer.writeYCCWithDCT(ycc.get(), dct.get(), sizes), kOK);
    ASSERT_EQ(out.writer.close(), kOK);
    Bytes file = out.bytes();
    auto segs = segments(file);
    ASSERT_EQ(segs[0].marker, 0xE1);
    // The reported size covers the whole APP1 segment. The length field counts itself but not the
    // 2-byte marker, which explains the 2 added here.
    EXPECT_EQ(sizes[3], segs[0].length + 2);
    EXPECT_GT(sizes[0], sizes[1]);
    EXPECT_GT(sizes[1], 0u);
    auto planes = oracle::readPlanes(file);
    ASSERT_TRUE(planes.messages.ok()) << planes.messages.text();

    // The same picture through the band path codes the same scan.
    JpegOut again;
    ASSERT_EQ(again.writer.open(), kOK);
    ASSERT_EQ(again.writer.writeSubfiles(ycc.get()), kOK);
    ASSERT_EQ(again.writer.writeYCC(ycc.get()), kOK);
    ASSERT_EQ(again.writer.close(), kOK);
    Bytes other = again.bytes();
    // SOS is the last entry that segments returns, so the comparison runs from there through the
    // entropy-coded data to EOI and ignores differences in the headers before it.
    size_t scan = segments(file).back().offset, otherScan = segments(other).back().offset;
    // With both end iterators given, scans of different length compare unequal instead of being
    // read past the shorter one.
    EXPECT_TRUE(std::equal(file.begin() + scan, file.end(), other.begin() + otherScan, other.end()));
}

// Each input form is built from the same pixels, so the finished files can be compared byte for
// byte, with no tolerance for coding loss. The width 37 makes row padding necessary in the bitmap,
// and both sizes end inside an MCU.
TEST(ExifCompWriter, BitmapsAndPixelMapsCodeLikeRGB) {
    auto rgb = makeRGB(37, 21, false);
    JpegOut reference;
    ASSERT_EQ(reference.writer.open(), kOK);
    ASSERT_EQ(reference.writer.writeSubfiles(rgb.get()), kOK);
    ASSERT_EQ(reference.writer.writeRGB(rgb.get()), kOK);
    ASSERT_EQ(reference.writer.close(), kOK);

    // A bitmap: header, then bottom-up B, G, R rows padded to 4 bytes.
    const int dibRow = (37 * 3 + 3) & ~3;
    // A row has 37 x 3 = 111 bytes, rounded up to 112, so the block is 40 + 112 x 21 = 2392 bytes.
    // Picture row y goes to stored row 20 - y, and 2 - c turns R, G, B into B, G, R.
    Bytes dib(40 + size_t(dibRow) * 21, 0);
    DIB_writeHeader(dib.data(), 37, 21);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 37; ++x)
            for (int c = 0; c < 3; ++c)
                dib[40 + size_t(20 - y) * dibRow + 3 * x + (2 - c)] =
                    rgb->pixels[y * rgb->rowBytes + 3 * x + c];
    // A pixel map: a filler byte before R, G, B, rows of 160 bytes.
    Bytes pixels(size_t(160) * 21, 0);
    // A row uses 37 x 4 = 148 of its 160 bytes. The 12 spare ones make code that takes the width
    // for the row length produce a skewed picture.
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 37; ++x)
            std::memcpy(&pixels[size_t(y) * 160 + 4 * x + 1], rgb->pixels + y * rgb->rowBytes + 3 * x, 3);
    PixMap record = {};
    record.baseAddr = pixels.data();
    // The high bit marks the record as a pixel map and is not part of the row length, so it has to
    // be masked off to get 160.
    record.rowBytes = static_cast<int16_t>(0x8000 | 160);
    // The bounds start away from zero on purpose: the height is 26 - 5 = 21 and the width 40 - 3 =
    // 37, so only the differences give the right size.
    record.boundsTop = 5;
    record.boundsLeft = 3;
    record.boundsBottom = 26;
    record.boundsRight = 40;
    record.pixelType = 16;
    record.pixelSize = 32;
    record.cmpCount = 3;
    record.cmpSize = 8;

    // Both blocks go through the same untyped overloads, which have to tell a bitmap header from a
    // pixel map record by content alone.
    for (void* block : {static_cast<void*>(dib.data()), static_cast<void*>(&record)}) {
        JpegOut out;
        ASSERT_EQ(out.writer.open(), kOK);
        ASSERT_EQ(out.writer.writeSubfiles(block), kOK);
        ASSERT_EQ(out.writer.writeImage(block), kOK);
        ASSERT_EQ(out.writer.close(), kOK);
        EXPECT_EQ(out.bytes(), reference.bytes());
    }
    JpegOut out;
    ASSERT_EQ(out.writer.open(), kOK);
    // Bytes that form neither a bitmap header nor a pixel map record have to be refused, just like
    // a null pointer.
    Bytes junk(64, 0x5A);
    EXPECT_EQ(out.writer.writeImage(junk.data()), kInvalidRequest);
    EXPECT_EQ(out.writer.writeImage(nullptr), kInvalidRequest);
}

// --- segments and directories --------------------------------------------------------------------

TEST(ExifCompWriter, APP2SegmentsCarryAnICCProfile) {
    // The profile is split unevenly, 1000 and 2000 bytes, so that neither the order nor the
    // lengths of the chunks can be mixed up unnoticed.
    Bytes profile = iccProfile(3000);
    Bytes first = iccChunk(profile, 1, 2, 0, 1000), second = iccChunk(profile, 2, 2, 1000, 2000);
    auto rgb = makeRGB(32, 32, false);
    JpegOut out;
    // An empty block is refused, and so is one of 65534 bytes: the 16-bit segment length includes
    // its own 2 bytes, which leaves at most 65533 for data.
    EXPECT_EQ(out.writer.setAPP2(first.data(), 0), kInvalidRequest);
    EXPECT_EQ(out.writer.setAPP2(first.data(), 65534), kInvalidRequest);
    ASSERT_EQ(out.writer.setAPP2(first.data(), unsigned(first.size())), kOK);
    ASSERT_EQ(out.writer.setAPP2(second.data(), unsigned(second.size())), kOK);
    ASSERT_EQ(out.writer.open(), kOK);
    ASSERT_EQ(out.writer.writeSubfiles(), kOK);
    ASSERT_EQ(out.writer.writeRGB(rgb.get()), kOK);
    ASSERT_EQ(out.writer.close(), kOK);
    Bytes file = out.bytes();
    auto segs = segments(file);
    ASSERT_GE(segs.size(), 3u);
    EXPECT_EQ(segs[1].marker, 0xE2);
    // The first block is 14 + 1000 = 1014 bytes and its segment length 1016; the second gives 2014
    // and 2016. The segments follow APP1 in the order of the setAPP2 calls.
    EXPECT_EQ(segs[1].length, first.size() + 2);
    EXPECT_EQ(segs[2].marker, 0xE2);
    EXPECT_EQ(segs[2].length, second.size() + 2);
    auto exif = oracle::readWithExiv2(file);
    ASSERT_TRUE(exif.ok()) << exif.text();
    EXPECT_EQ(exif.icc, profile);
    auto pixels = oracle::readPixels(file);
    EXPECT_TRUE(pixels.messages.ok()) << pixels.messages.text();
}

// Fills the list to its limit and then goes one further. The refused block must not disturb the
// 512 accepted ones, which all have to appear in the file in order.
TEST(ExifCompWriter, AtMost512APP2Blocks) {
    JpegOut out;
    unsigned char data[4] = {1, 2, 3, 4};
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(out.writer.setAPP2(data, 1 + i % 4), kOK);
    EXPECT_EQ(out.writer.setAPP2(data, 1), kInvalidRequest);
    auto rgb = makeRGB(16, 8, false);
    ASSERT_EQ(out.writer.open(), kOK);
    ASSERT_EQ(out.writer.writeSubfiles(), kOK);
    ASSERT_EQ(out.writer.writeRGB(rgb.get()), kOK);
    ASSERT_EQ(out.writer.close(), kOK);
    auto segs = segments(out.bytes());
    // One APP1, the 512 APP2 segments, and then DQT, DHT, SOF0 and SOS.
    ASSERT_EQ(segs.size(), 1u + 512u + 4u);
    for (int i = 0; i < 512; ++i) {
        EXPECT_EQ(segs[1 + i].marker, 0xE2);
        // Block i has 1 + i % 4 bytes and the length field adds 2: for i = 5 that is 2 bytes of
        // data and a length of 4.
        EXPECT_EQ(segs[1 + i].length, unsigned(3 + i % 4));
    }
}

// The 3000-byte block cannot fit into a 2000-byte stream, yet every call up to writeSubfiles
// succeeds. The blocks are written with the main image, so that call has to pass the stream's
// error on.
TEST(ExifCompWriter, WriteErrorsOfAPP2AreReported) {
    Bytes block(3000, 0x11);
    auto rgb = makeRGB(16, 8, false);
    JpegOut out(0, nullptr, nullptr, 2000);
    ASSERT_EQ(out.writer.setAPP2(block.data(), unsigned(block.size())), kOK);
    ASSERT_EQ(out.writer.open(), kOK);
    ASSERT_EQ(out.writer.writeSubfiles(), kOK);
    EXPECT_EQ(out.writer.writeRGB(rgb.get()), kCapacityExhausted);
}

// A tag is handled in two steps. add reserves an entry with its type and count before
// writeSubfiles lays out the directories, and atPut fills in the value afterwards, before the main
// image is written. The big-endian order is chosen here.
TEST(ExifCompWriter, GPSAndInteroperabilityDirectories) {
    static const unsigned char version[4] = {2, 3, 0, 0};
    static const char north[2] = "N";
    static const char index[4] = "R98";
    auto rgb = makeRGB(16, 16, false);
    JpegOut out(kTIFFBigEndian);
    ASSERT_EQ(out.writer.open(), kOK);
    ASSERT_EQ(out.writer.gpsIFD()->add(0, TIFFType::Byte, 4), kOK);
    // An ASCII count includes the closing NUL, so "N" needs 2 and "R98" needs 4.
    ASSERT_EQ(out.writer.gpsIFD()->add(1, TIFFType::Ascii, 2), kOK);
    ASSERT_EQ(out.writer.interoperabilityIFD()->add(1, TIFFType::Ascii, 4), kOK);
    ASSERT_EQ(out.writer.writeSubfiles(), kOK);
    ASSERT_EQ(out.writer.gpsIFD()->atPut(0, version), kOK);
    ASSERT_EQ(out.writer.gpsIFD()->atPut(1, north), kOK);
    ASSERT_EQ(out.writer.interoperabilityIFD()->atPut(1, index), kOK);
    ASSERT_EQ(out.writer.writeRGB(rgb.get()), kOK);
    ASSERT_EQ(out.writer.close(), kOK);
    auto exif = oracle::readWithExiv2(out.bytes());
    ASSERT_TRUE(exif.ok()) << exif.text();
    EXPECT_EQ(exif.string("Exif.GPSInfo.GPSVersionID"), "2 3 0 0");
    EXPECT_EQ(exif.string("Exif.GPSInfo.GPSLatitudeRef"), "N");
    EXPECT_EQ(exif.string("Exif.Iop.InteroperabilityIndex"), "R98");
    ExifInside inside(out.bytes());
    ASSERT_EQ(inside.result, kOK);
    EXPECT_NE(inside.reader.gpsIFD(), nullptr);
    EXPECT_NE(inside.reader.interoperabilityIFD(), nullptr);
}

TEST(ExifCompWriter, APP1SegmentTooLong) {
    // A description of 70000 bytes pushes the APP1 segment beyond 65535 bytes.
    std::string description(70000, 'd');
    // The last character becomes the NUL that an ASCII value must end with, still inside the count
    // of 70000.
    description.back() = 0;
    {
        auto rgb = makeRGB(16, 16, false);
        JpegOut out;
        ASSERT_EQ(out.writer.open(), kOK);
        ASSERT_EQ(out.writer.zerothIFD()->add(270, TIFFType::Ascii, 70000), kOK);
        ASSERT_EQ(out.writer.writeSubfiles(), kOK);
        ASSERT_EQ(out.writer.zerothIFD()->atPut(270, description.data()), kOK);
        // The directories and the value are accepted as they come; the segment length is judged
        // only when the main image is about to follow. With no thumbnail to give up, the writer
        // can only fail.
        EXPECT_EQ(out.writer.writeRGB(rgb.get()), kNotExif);
    }
    {
        // With a thumbnail the thumbnail is dropped and reported.
        auto rgb = makeRGB(16, 16, false);
        // Uncompressed RGB of 200 x 120 takes 72000 bytes, more than an APP1 segment can hold.
        auto thumbnail = makeRGB(200, 120);
        JpegOut out;
        ASSERT_EQ(out.writer.open(), kOK);
        ASSERT_EQ(out.writer.writeSubfiles(), kOK);
        ASSERT_EQ(out.writer.writeThumbnail(thumbnail.get(), 1), kOK);
        // A non-zero link shows that the thumbnail's directory was attached, which gives the check
        // for 0 after writeRGB its meaning.
        EXPECT_NE(out.writer.zerothIFD()->nextIFDOffset(), 0u);
        EXPECT_EQ(out.writer.writeRGB(rgb.get()), kThumbnailTooLarge);
        EXPECT_EQ(out.writer.zerothIFD()->nextIFDOffset(), 0u);
        EXPECT_EQ(out.writer.firstIFD(), nullptr);
    }
}

// Before open each step reports kWrongState. Once the writer is open, bad arguments give
// kInvalidRequest without closing it, so the later calls still work on the same object.
TEST(ExifCompWriter, StateAndArgumentErrors) {
    auto rgb = makeRGB(16, 16);
    JpegOut out;
    EXPECT_EQ(out.writer.writeSubfiles(), kWrongState);
    EXPECT_EQ(out.writer.writeRGB(rgb.get()), kWrongState);
    EXPECT_EQ(out.writer.closeAPP1(), kWrongState);
    EXPECT_EQ(out.writer.close(), kWrongState);
    EXPECT_EQ(out.writer.writeThumbnail(static_cast<const Image_RGB*>(rgb.get())), kWrongState);
    EXPECT_EQ(out.writer.flushSubfiles(), kWrongState);
    ASSERT_EQ(out.writer.open(), kOK);
    EXPECT_EQ(out.writer.open(), kWrongState);
    EXPECT_EQ(out.writer.writeRGB(nullptr), kInvalidRequest);
    // The cast picks the overload; a bare nullptr would fit several pointer types.
    EXPECT_EQ(out.writer.writeSubfiles(static_cast<const Image_YCC*>(nullptr)), kInvalidRequest);
    EXPECT_EQ(out.writer.setYCCParams(1, 2, 1, nullptr), kInvalidRequest);
    EXPECT_EQ(out.writer.setYCCParams(2, 2, 0, nullptr), kInvalidRequest);
    // The pixel dimensions need the directories.
    EXPECT_EQ(out.writer.writeRGB(rgb.get()), kTagAbsent);
    ASSERT_EQ(out.writer.close(), kOK);
    // A closed writer opens again for a new file.
    out.stream.empty();
    // The stream was emptied first so that the pixel check at the end sees the second file alone.
    // A writer that has been closed needs no new construction.
    ASSERT_EQ(out.writer.open(), kOK);
    ASSERT_EQ(out.writer.writeSubfiles(), kOK);
    ASSERT_EQ(out.writer.writeRGB(rgb.get()), kOK);
    ASSERT_EQ(out.writer.close(), kOK);
    EXPECT_TRUE(oracle::readPixels(out.bytes()).messages.ok());
}

// writeAll covers the directories, the thumbnail and the main image, so only open and close remain
// for the caller. The two forms pass an RGB and a 4:2:0 main image.
TEST(ExifCompWriter, WriteAllShortcuts) {
    auto image = makeRGB(48, 32, false);
    auto thumbnail = makeRGB(16, 12);
    auto ycc = makeYCC(48, 32, 2, 2, false);
    for (int form = 0; form < 2; ++form) {
        JpegOut out;
        ASSERT_EQ(out.writer.open(), kOK);
        ASSERT_EQ(form == 0 ? out.writer.writeAll(image.get(), thumbnail.get())
                            : out.writer.writeAll(ycc.get(), thumbnail.get()),
                  kOK);
        ASSERT_EQ(out.writer.close(), kOK);
        auto exif = oracle::readWithExiv2(out.bytes());
        ASSERT_TRUE(exif.ok()) << exif.text();
        // With no type given the thumbnail is stored uncompressed, which exiv2 reports as TIFF.
        EXPECT_EQ(exif.thumbnailType, "image/tiff");
        EXPECT_TRUE(oracle::readPixels(out.bytes()).messages.ok());
    }
}

// --- thumbnails --------------------------------------------------------------------------------

namespace {
// A main image of 64 x 48 with a thumbnail written by `write`.
template <class Write> Bytes withThumbnail(Write write, short* result = nullptr, int scale = 1024) {
    auto rgb = makeRGB(64, 48, false);
    JpegOut out;
    // EXPECT is used throughout because the ASSERT macros return without a value and cannot be
    // used in a function that returns Bytes.
    EXPECT_EQ(out.writer.setThumbnailScaleFactor(scale), kOK);
    EXPECT_EQ(out.writer.open(), kOK);
    EXPECT_EQ(out.writer.writeSubfiles(), kOK);
    short rc = write(out.writer);
    // A caller that passes result judges the code itself; otherwise anything but kOK fails the
    // test. The main image is written in either case, so a refused or skipped thumbnail still
    // yields a complete file.
    if (result != nullptr)
        *result = rc;
    else
        EXPECT_EQ(rc, kOK);
    EXPECT_EQ(out.writer.writeRGB(rgb.get()), kOK);
    EXPECT_EQ(out.writer.close(), kOK);
    return out.bytes();
}
} // namespace

// Type 5 is a JPEG thumbnail with 2 x 2 luma sampling. The bytes found through the first directory
// must be the same ones exiv2 extracts, so that offset and length are confirmed twice.
TEST(ExifThumbnails, JpegThumbnail420) {
    auto thumbnail = makeRGB(160, 120, false);
    Bytes file = withThumbnail([&](Exif_CompWriter& w) { return w.writeThumbnail(thumbnail.get(), 5); });
    auto exif = oracle::readWithExiv2(file);
    ASSERT_TRUE(exif.ok()) << exif.text();
    EXPECT_EQ(exif.thumbnailType, "image/jpeg");
    EXPECT_EQ(exif.number("Exif.Thumbnail.Compression"), 6);
    EXPECT_EQ(exif.string("Exif.Thumbnail.XResolution"), "720000/10000");
    Bytes jpeg = jpegThumbnail(file);
    EXPECT_EQ(jpeg, exif.thumbnail);
    auto coefficients = oracle::readCoefficients(jpeg);
    ASSERT_TRUE(coefficients.messages.ok()) << coefficients.messages.text();
    EXPECT_EQ(coefficients.width, 160);
    EXPECT_EQ(coefficients.height, 120);
    EXPECT_EQ(coefficients.components[0].h, 2);
    EXPECT_EQ(coefficients.components[0].v, 2);
    auto pixels = oracle::readPixels(jpeg);
    ASSERT_TRUE(pixels.messages.ok());
    EXPECT_GT(rgbPSNR(pixels, *thumbnail), 28.0);
    // The thumbnail lies inside APP1, past the first directory and its values.
    ExifInside inside(file);
    ASSERT_EQ(inside.result, kOK);
    unsigned offset = inside.u32(inside.reader.firstIFD(), ExifTag::JPEGInterchangeFormat);
    // A directory takes 2 bytes for the entry count, 12 for each entry and 4 for the link.
    // Counting six entries gives a lower bound for where the thumbnail can start.
    EXPECT_GT(offset, inside.reader.firstIFD()->directoryOffset() + 2 + 12 * 6 + 4);
    // The length field sits at byte 4 and counts itself, so APP1 ends at 4 + length. The extra 1
    // lets the thumbnail end exactly there, but not beyond.
    EXPECT_LT(12 + offset + jpeg.size(), 4 + segments(file)[0].length + 1);
}

// Type 4 has MCUs of 16 x 8, so 100 x 75 is coded as 112 x 80 while the thumbnail's frame header
// keeps the true size.
TEST(ExifThumbnails, JpegThumbnailIsCodedFromAPaddedCopy) {
    auto thumbnail = makeRGB(100, 75, false);
    Bytes file = withThumbnail([&](Exif_CompWriter& w) { return w.writeThumbnail(thumbnail.get(), 4); });
    Bytes jpeg = jpegThumbnail(file);
    auto coefficients = oracle::readCoefficients(jpeg);
    ASSERT_TRUE(coefficients.messages.ok()) << coefficients.messages.text();
    EXPECT_EQ(coefficients.width, 100);
    EXPECT_EQ(coefficients.height, 75);
    const auto& luma = coefficients.components[0];
    // 112 / 8 = 14 block columns and 80 / 8 = 10 block rows. Column 12 still holds picture samples
    // (96-99), so column 13 is the only one made of padding alone.
    ASSERT_EQ(luma.widthInBlocks, 14);
    ASSERT_EQ(luma.heightInBlocks, 10);
    // Columns 104-111 are padding luma 165: DC (165 - 128) x 8 / 16 rounded, and nothing else.
    for (int row = 0; row < 10; ++row) {
        EXPECT_EQ(luma.at(row, 13, 0), 19) << row;
        for (int k = 1; k < 64; ++k)
            EXPECT_EQ(luma.at(row, 13, k), 0);
    }
}

TEST(ExifThumbnails, ScaleFactorScalesTheTables) {
    auto thumbnail = makeRGB(32, 16, false);
    for (int scale : {1024, 2048}) {
        Bytes file = withThumbnail([&](Exif_CompWriter& w) { return w.writeThumbnail(thumbnail.get(), 4); },
                                   nullptr, scale);
        auto coefficients = oracle::readCoefficients(jpegThumbnail(file));
        ASSERT_TRUE(coefficients.messages.ok()) << coefficients.messages.text();
        for (int k = 0; k < 64; ++k) {
            // The default tables are listed in zigzag order while the decoder returns natural
            // order, so entry k has to be looked up at zigZag[k].
            int natural = JPEG_Encoder::zigZag[k];
            // The plain integer division is exact for 1024 and 2048. Another scale would need the
            // half-up rounding and the lower limit of 1 that the writer applies.
            int luma = JPEG_JIFWriter::defaultQuantizeTableForLuma[k] * scale / 1024;
            int chroma = JPEG_JIFWriter::defaultQuantizeTableForChroma[k] * scale / 1024;
            EXPECT_EQ(coefficients.components[0].quant[natural], std::min(luma, 255)) << k;
            EXPECT_EQ(coefficients.components[1].quant[natural], std::min(chroma, 255)) << k;
        }
    }
    JpegOut out;
    EXPECT_EQ(out.writer.setThumbnailScaleFactor(0), kInvalidRequest);
}

// Nothing is lost in this form: 80 x 60 x 3 = 14400 bytes in a single strip of 60 rows, so the
// pixels must come back identical.
TEST(ExifThumbnails, UncompressedRGBThumbnail) {
    auto thumbnail = makeRGB(80, 60);
    Bytes file = withThumbnail([&](Exif_CompWriter& w) { return w.writeThumbnail(thumbnail.get(), 1); });
    auto exif = oracle::readWithExiv2(file);
    ASSERT_TRUE(exif.ok()) << exif.text();
    EXPECT_EQ(exif.thumbnailType, "image/tiff");
    EXPECT_EQ(exif.number("Exif.Thumbnail.StripByteCounts"), 14400);
    EXPECT_EQ(exif.number("Exif.Thumbnail.RowsPerStrip"), 60);
    EXPECT_EQ(exif.number("Exif.Thumbnail.PhotometricInterpretation"), 2);
    ExifInside inside(file);
    ASSERT_EQ(inside.result, kOK);
    Image_RGB* decoded = nullptr;
    ASSERT_EQ(inside.reader.readThumbnail(decoded), kOK);
    // readThumbnail hands over a new image that the caller has to delete.
    std::unique_ptr<Image_RGB> owned(decoded);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(packedRGB(*decoded), packedRGB(*thumbnail));
}

// Type 2 stores 2 x 1 and type 3 stores 2 x 2 subsampling. The odd size 81 x 61 is used because
// chroma pairs need an even width, so the stored width becomes 82.
TEST(ExifThumbnails, UncompressedYCbCrThumbnails) {
    auto thumbnail = makeRGB(81, 61, false);
    for (unsigned short type : {2, 3}) {
        Bytes file =
            withThumbnail([&](Exif_CompWriter& w) { return w.writeThumbnail(thumbnail.get(), type); });
        auto exif = oracle::readWithExiv2(file);
        ASSERT_TRUE(exif.ok()) << exif.text();
        EXPECT_EQ(exif.thumbnailType, "image/tiff");
        EXPECT_EQ(exif.number("Exif.Thumbnail.PhotometricInterpretation"), 6);
        EXPECT_EQ(exif.string("Exif.Thumbnail.YCbCrSubSampling"), type == 2 ? "2 1" : "2 2");
        EXPECT_EQ(exif.number("Exif.Thumbnail.ImageWidth"), 82);
        ExifInside inside(file);
        ASSERT_EQ(inside.result, kOK);
        Image_RGB* decoded = nullptr;
        ASSERT_EQ(inside.reader.readThumbnail(decoded), kOK);
        std::unique_ptr<Image_RGB> owned(decoded);
        ASSERT_NE(decoded, nullptr);
        ASSERT_EQ(decoded->width, 82);
        Bytes a, b;
        for (int y = 0; y < 61; ++y) {
            // Only the 81 columns and 61 rows of the source are compared; the added column has no
            // counterpart. Subsampling and colour conversion lose detail, hence a PSNR limit and
            // not equality.
            a.insert(a.end(), decoded->pixels + y * decoded->rowBytes,
                     decoded->pixels + y * decoded->rowBytes + 81 * 3);
            b.insert(b.end(), thumbnail->pixels + y * thumbnail->rowBytes,
                     thumbnail->pixels + y * thumbnail->rowBytes + 81 * 3);
        }
        EXPECT_GT(oracle::psnr(a.data(), b.data(), a.size()), 30.0) << type;
    }
}

// Types 1 to 3 are uncompressed and 4 and 5 are JPEG, whatever form the source has. The second
// half checks that a bitmap block gives the same file as the RGB image it was made from.
TEST(ExifThumbnails, FromYCbCrAndFromBlocks) {
    auto ycc = makeYCC(64, 48, 2, 2, false);
    for (unsigned short type : {1, 2, 3, 4, 5}) {
        Bytes file = withThumbnail([&](Exif_CompWriter& w) { return w.writeThumbnail(ycc.get(), type); });
        auto exif = oracle::readWithExiv2(file);
        ASSERT_TRUE(exif.ok()) << exif.text();
        EXPECT_EQ(exif.thumbnailType, type >= 4 ? "image/jpeg" : "image/tiff") << type;
    }
    auto rgb = makeRGB(20, 10, false);
    // Here 20 x 3 = 60 is already a multiple of 4, so the rows have no padding.
    const int dibRow = (20 * 3 + 3) & ~3;
    Bytes dib(40 + size_t(dibRow) * 10, 0);
    DIB_writeHeader(dib.data(), 20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            for (int c = 0; c < 3; ++c)
                dib[40 + size_t(9 - y) * dibRow + 3 * x + (2 - c)] =
                    rgb->pixels[y * rgb->rowBytes + 3 * x + c];
    Bytes viaRGB = withThumbnail([&](Exif_CompWriter& w) { return w.writeThumbnail(rgb.get(), 1); });
    Bytes viaDIB = withThumbnail(
        [&](Exif_CompWriter& w) { return w.writeThumbnail(static_cast<void*>(dib.data()), 1); });
    EXPECT_EQ(viaRGB, viaDIB);
    Bytes jpegViaRGB = withThumbnail([&](Exif_CompWriter& w) { return w.writeThumbnail(rgb.get(), 4); });
    Bytes jpegViaDIB = withThumbnail(
        [&](Exif_CompWriter& w) { return w.writeThumbnail(static_cast<void*>(dib.data()), 4); });
    EXPECT_EQ(jpegViaRGB, jpegViaDIB);
}

// The untyped overload takes type 0 as a request for no thumbnail and succeeds, while the typed
// overloads accept only 1 to 5.
TEST(ExifThumbnails, TypesOutsideTheRange) {
    auto rgb = makeRGB(16, 16);
    auto ycc = makeYCC(16, 16, 2, 1);
    Bytes noThumbnail = withThumbnail([](Exif_CompWriter&) { return kOK; });
    short rc = -1;
    // The cast to void* selects the untyped overload. The file must equal the one made without any
    // thumbnail call, so type 0 may leave no trace in the directories.
    Bytes file = withThumbnail(
        [&](Exif_CompWriter& w) { return w.writeThumbnail(static_cast<void*>(rgb.get()), 0); }, &rc);
    EXPECT_EQ(rc, kOK);
    EXPECT_EQ(file, noThumbnail);
    JpegOut out;
    ASSERT_EQ(out.writer.open(), kOK);
    ASSERT_EQ(out.writer.writeSubfiles(), kOK);
    EXPECT_EQ(out.writer.writeThumbnail(rgb.get(), 0), kInvalidRequest);
    EXPECT_EQ(out.writer.writeThumbnail(ycc.get(), 6), kInvalidRequest);
    Bytes junk(64, 0);
    EXPECT_EQ(out.writer.writeThumbnail(static_cast<void*>(junk.data()), 2), kInvalidRequest);
}

// A JPEG thumbnail is coded into memory of limited size first, so the overflow is reported by
// writeThumbnail itself. An oversized uncompressed one is noticed only when the main image is
// written.
TEST(ExifThumbnails, JpegThumbnailMustFitItsMemoryStream) {
    // Noise at scale factor 1 does not fit into 64 KiB of JPEG.
    auto noise = makeRGB(512, 512);
    for (int i = 0; i < 512 * 512 * 3; ++i)
        noise->pixels[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
    JpegOut out;
    // At factor 1 even an entry of 255 scales to 255 / 1024, which rounds to 0 and is raised to 1.
    // With all divisors at 1 the noise hardly compresses.
    ASSERT_EQ(out.writer.setThumbnailScaleFactor(1), kOK);
    ASSERT_EQ(out.writer.open(), kOK);
    ASSERT_EQ(out.writer.writeSubfiles(), kOK);
    EXPECT_EQ(out.writer.writeThumbnail(noise.get(), 4), kCapacityExhausted);
}

} // namespace exifwr_test
