// The compressed Exif reader over JPEG files that libjpeg-turbo wrote and exiv2 gave Exif (with JPEG
// and uncompressed thumbnails, and an ICC profile in APP2), and over hand-built Exif segments for the
// edge cases.
#include "DIBPIX.h"
#include "EXIFCMPR.h"
#include "JpegOracle.h"
#include "MAKETBL.h"
#include "YCC2RGB.h"

#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include <cstring>
#include <memory>
#include <string>

namespace exifcompreader_test {

using testsupport::Bytes;
using testsupport::StreamOver;
using testsupport::TempDir;
using testsupport::TiffBuilder;

namespace {

// Equal arguments must give equal bytes: ReadsWhatExiv2Wrote calls this a second time with the
// thumbnail's settings and expects the very bytes that withExiv2 embedded.
Bytes jpegOf(int w, int h, int hf, int vf, int components = 3, int quality = 85, bool optimize = false) {
    return oracle::sample(w, h, hf, vf, components, quality, optimize);
}

struct Exiv2Options {
    bool jpegThumbnail = false;
    bool rgbThumbnail = false;
    bool icc = false;
    // Has an effect only together with jpegThumbnail.
    bool optimizedThumbnail = false; // per-image Huffman tables
    // Deliberately not 1, the value the reader reports when the tag is absent, so a reader that
    // misses the tag cannot pass.
    unsigned short orientation = 6;
    unsigned short positioning = 1;
    unsigned pixelX = 0, pixelY = 0; // 0: not written
};

// A libjpeg-turbo JPEG given Exif by exiv2, read back as bytes.
Bytes withExiv2(const Bytes& jpeg, const Exiv2Options& o) {
    TempDir dir;
    const std::string path = dir.file("image.jpg");
    // exiv2 works on a path and writeMetadata changes that file in place, so the JPEG has to be on
    // disk first and is read back from there at the end.
    testsupport::writeFile(path, jpeg);
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Make"] = "Peloria Test";
    exif["Exif.Image.Model"] = "Oracle One";
    exif["Exif.Image.Orientation"] = uint16_t(o.orientation);
    exif["Exif.Image.XResolution"] = Exiv2::URational(72, 1);
    exif["Exif.Image.YResolution"] = Exiv2::URational(72, 1);
    exif["Exif.Image.ResolutionUnit"] = uint16_t(2);
    exif["Exif.Image.YCbCrPositioning"] = uint16_t(o.positioning);
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
    exif["Exif.Photo.FNumber"] = Exiv2::URational(56, 10);
    Exiv2::DataValue configuration(Exiv2::undefined);
    // The four component codes of the Exif standard: Y, Cb, Cr and nothing in the fourth place.
    configuration.read("1 2 3 0");
    exif.add(Exiv2::ExifKey("Exif.Photo.ComponentsConfiguration"), &configuration);
    if (o.pixelX)
        exif["Exif.Photo.PixelXDimension"] = uint32_t(o.pixelX);
    if (o.pixelY)
        exif["Exif.Photo.PixelYDimension"] = uint32_t(o.pixelY);
    if (o.jpegThumbnail) {
        // ReadsWhatExiv2Wrote repeats these arguments to rebuild the thumbnail for comparison, so
        // a change here has to be made there too.
        const Bytes thumb = jpegOf(16, 12, 2, 2, 3, 75, o.optimizedThumbnail);
        Exiv2::ExifThumb(exif).setJpegThumbnail(thumb.data(), long(thumb.size()));
    }
    if (o.rgbThumbnail) {
        // One strip of 3 rows with 5 RGB pixels each, 45 bytes. UncompressedThumbnailAndICCProfile
        // builds the same picture again to check the decoded pixels.
        const Bytes pixels = oracle::testPicture(5, 3, 3, 4);
        exif["Exif.Thumbnail.ImageWidth"] = uint32_t(5);
        exif["Exif.Thumbnail.ImageLength"] = uint32_t(3);
        Exiv2::UShortValue bits;
        bits.read("8 8 8");
        exif.add(Exiv2::ExifKey("Exif.Thumbnail.BitsPerSample"), &bits);
        exif["Exif.Thumbnail.Compression"] = uint16_t(1);
        exif["Exif.Thumbnail.PhotometricInterpretation"] = uint16_t(2);
        exif["Exif.Thumbnail.SamplesPerPixel"] = uint16_t(3);
        exif["Exif.Thumbnail.RowsPerStrip"] = uint32_t(3);
        exif["Exif.Thumbnail.StripByteCounts"] = uint32_t(pixels.size());
        exif["Exif.Thumbnail.XResolution"] = Exiv2::URational(72, 1);
        exif["Exif.Thumbnail.YResolution"] = Exiv2::URational(72, 1);
        exif["Exif.Thumbnail.ResolutionUnit"] = uint16_t(2);
        // A placeholder: exiv2 puts in the real offset when it writes the data area attached
        // below, which holds the pixels themselves.
        exif["Exif.Thumbnail.StripOffsets"] = uint32_t(0);
        exif.findKey(Exiv2::ExifKey("Exif.Thumbnail.StripOffsets"))
            ->setDataArea(pixels.data(), long(pixels.size()));
    }
    if (o.icc) {
        Exiv2::DataBuf profile(300);
        std::memset(profile.pData_, 0x5A, 300);
        // The profile's own size as a big-endian number: 1 * 256 + 44 = 300, the size of the
        // buffer. With the "acsp" signature at offset 36 this gives the filler bytes the look of
        // an ICC header.
        const unsigned char size[4] = {0, 0, 1, 44};
        std::memcpy(profile.pData_, size, 4);
        std::memcpy(profile.pData_ + 36, "acsp", 4);
        image->setIccProfile(profile);
    }
    image->writeMetadata();
    return testsupport::readFile(path);
}

// An APP1 segment holding "Exif\0\0" and the TIFF data of a builder.
oracle::Split::Segment exifSegment(const TiffBuilder& tiff) {
    // Offsets inside TIFF data count from the first byte of that data, so the builder's output can
    // be appended unchanged behind these six bytes.
    Bytes payload = {'E', 'x', 'i', 'f', 0, 0};
    const Bytes data = tiff.build();
    payload.insert(payload.end(), data.begin(), data.end());
    return oracle::Split::make(0xE1, payload);
}

// The Exif directories the reader needs for decoding; `patch` may change them before building.
struct HandExif {
    TiffBuilder tiff{false};
    // Positions in tiff.ifds rather than pointers, so they still hold after a test adds a further
    // directory such as the 1st IFD.
    int zeroth, exif;
    HandExif() {
        zeroth = tiff.addIfd();
        exif = tiff.addIfd();
        // Tags 282, 283 and 296 are the resolutions and their unit, 531 is the chroma positioning.
        // YCbCrParameters removes or spoils them one at a time and expects an error each time, so
        // none is optional here.
        tiff.rationals(zeroth, 282, {72, 1});
        tiff.rationals(zeroth, 283, {72, 1});
        tiff.shorts(zeroth, 296, {2});
        tiff.shorts(zeroth, 531, {1});
        // Has to remain the fifth entry of the 0th IFD: WhichAPP1Counts reaches this pointer as
        // entries[4] to break it.
        tiff.pointer(zeroth, 34665, exif);
        undefined(exif, 37121, {1, 2, 3, 0});
    }
    // UNDEFINED bytes, the count taken before the bytes move into the entry.
    void undefined(int ifd, unsigned short tag, const Bytes& bytes) {
        tiff.add(ifd, tag, 7, static_cast<unsigned>(bytes.size()), bytes);
    }
    // Gives null when the directory lacks the tag, and the edits in YCbCrParameters use the result
    // unchecked, so they may name only tags the constructor adds. The pointer goes into the entry
    // list; do not keep it across an add or a drop.
    TiffBuilder::Entry* find(int ifd, unsigned short tag) {
        for (auto& e : tiff.ifds[ifd].entries)
            if (e.tag == tag)
                return &e;
        return nullptr;
    }
    // Does nothing when the tag is absent. Call it before adding a tag again with another type or
    // count, otherwise the directory would hold the tag twice.
    void drop(int ifd, unsigned short tag) {
        std::erase_if(tiff.ifds[ifd].entries, [tag](const TiffBuilder::Entry& e) { return e.tag == tag; });
    }
    // The JPEG with this Exif in front of its other segments.
    Bytes into(const Bytes& jpeg) const {
        oracle::Split split(jpeg);
        split.head.insert(split.head.begin(), exifSegment(tiff));
        return split.join();
    }
};

// Uses EXPECT and not ASSERT because a googletest ASSERT can return only from a void function. The
// caller takes ownership of the picture.
std::unique_ptr<Image_RGB> rgbOfJIF(const Bytes& jpeg) {
    StreamOver in(jpeg);
    JPEG_JIFReader reader(in.stream);
    EXPECT_EQ(reader.analyze(), 0);
    Image_RGB* rgb = nullptr;
    EXPECT_EQ(reader.readRGB(rgb), 0);
    return std::unique_ptr<Image_RGB>(rgb);
}

std::string asciiTag(const TIFF_Subfile* ifd, unsigned short tag) {
    // The stored size includes the terminating NUL that TIFF ASCII values carry, so "Peloria Test"
    // takes 13 bytes. Returning through c_str() cuts the text at that NUL; the untrimmed string
    // would not equal the literal.
    std::string text(ifd->sizeAt(tag), '\0');
    EXPECT_EQ(ifd->valueAt(tag, text.data()), 0);
    return text.c_str();
}

} // namespace

TEST(ExifCompReader, ReadsWhatExiv2Wrote) {
    const Bytes jpeg = jpegOf(40, 24, 2, 1);
    Exiv2Options o;
    o.pixelX = 40;
    // Four rows fewer than the frame's 24, so the results below show whether a height came from
    // the Exif tag or from the frame header.
    o.pixelY = 20;
    o.jpegThumbnail = true;
    const Bytes file = withExiv2(jpeg, o);
    StreamOver in(file);
    Exif_CompReader reader(in.stream);
    ASSERT_EQ(reader.open(), 0);
    ASSERT_NE(reader.zerothIFD(), nullptr);
    ASSERT_NE(reader.exifIFD(), nullptr);
    ASSERT_NE(reader.firstIFD(), nullptr);
    EXPECT_EQ(asciiTag(reader.zerothIFD(), 271), "Peloria Test");
    EXPECT_EQ(asciiTag(reader.zerothIFD(), 272), "Oracle One");
    TIFF_Rational exposure;
    ASSERT_EQ(reader.exifIFD()->valueAt(33434, &exposure), 0);
    EXPECT_EQ(exposure.numerator, 1u);
    EXPECT_EQ(exposure.denominator, 250u);
    EXPECT_EQ(reader.imageOrientation(), 6);
    EXPECT_EQ(reader.GetSOFWidth(), 40);
    EXPECT_EQ(reader.GetSOFHeight(), 24);
    EXPECT_EQ(reader.GetPixelXDimension(), 40u);
    EXPECT_EQ(reader.GetPixelYDimension(), 20u);
    EXPECT_EQ(reader.imageWidth(), 40);
    EXPECT_EQ(reader.imageHeight(), 20);
    // Mode 1 takes the size from the frame header and ignores the Exif pixel dimensions, so the
    // height goes from 20 to 24. Mode 0 is put back for the checks that follow.
    reader.SetImageSizeMode(1);
    EXPECT_EQ(reader.GetImageSizeMode(), 1);
    EXPECT_EQ(reader.imageHeight(), 24);
    reader.SetImageSizeMode(0);

    // The thumbnail exiv2 placed is handed out byte for byte and decodes.
    EXPECT_EQ(reader.thumbnailWidth(), 16);
    EXPECT_EQ(reader.thumbnailHeight(), 12);
    // The orientation 6 was written to the 0th IFD alone; the thumbnail's directory has none, and
    // the default is 1.
    EXPECT_EQ(reader.thumbnailOrientation(), 1);
    const Bytes thumb = jpegOf(16, 12, 2, 2, 3, 75);
    Bytes copy(thumb.size());
    // One byte too few is refused with 1000; the exact size on the next line is accepted.
    EXPECT_EQ(reader.getCompThumbnail(copy.data(), unsigned(copy.size() - 1)), 1000);
    ASSERT_EQ(reader.getCompThumbnail(copy.data(), unsigned(copy.size())), 0);
    EXPECT_EQ(copy, thumb);
    Image_YCC* ycc = nullptr;
    ASSERT_EQ(reader.readCompThumbnail(ycc), 0);
    EXPECT_EQ(ycc->width, 16);
    delete ycc;
    Image_RGB* thumbRGB = nullptr;
    ASSERT_EQ(reader.readThumbnail(thumbRGB), 0);
    EXPECT_EQ(thumbRGB->width, 16);
    EXPECT_EQ(thumbRGB->height, 12);
    delete thumbRGB;
    Image_YCC* half = nullptr;
    // The thumbnail is stored with 2 x 2 chroma sampling, and the argument 1 asks for a picture
    // with a vertical factor of 1. A factor of 3 is refused further down.
    ASSERT_EQ(reader.readThumbnail(half, 1), 0);
    EXPECT_EQ(half->vFactor, 1);
    delete half;
    EXPECT_EQ(reader.readThumbnail(half, 3), 1000);
    // A 40-byte DIB header and 12 rows of 16 * 3 = 48 bytes. As 48 is a multiple of 4, the rows
    // need no padding.
    Bytes dib(40 + 12 * 48);
    EXPECT_EQ(reader.readThumbnail(dib.data(), unsigned(dib.size())), 0);
}

TEST(ExifCompReader, MainImageEqualsTheJPEGReadersAtTheDisplayedSize) {
    Exif_MakeTable().makeTables();
    for (auto [hf, vf] : {std::pair{2, 1}, {2, 2}, {1, 1}}) {
        SCOPED_TRACE(::testing::Message() << hf << "x" << vf);
        // The frame is 33 x 26 and the Exif size below 31 x 25, so the reader has to cut the
        // picture on both sides and ends up with odd dimensions, which bring out row padding and
        // shared chroma samples.
        const Bytes jpeg = jpegOf(33, 26, hf, vf);
        Exiv2Options o;
        o.pixelX = 31;
        o.pixelY = 25;
        const Bytes file = withExiv2(jpeg, o);
        const std::unique_ptr<Image_RGB> expected = rgbOfJIF(jpeg);
        StreamOver in(file);
        Exif_CompReader reader(in.stream);
        ASSERT_EQ(reader.open(), 0);
        Image_RGB* raw = nullptr;
        ASSERT_EQ(reader.readRGB(raw), 0);
        std::unique_ptr<Image_RGB> rgb(raw);
        ASSERT_EQ(rgb->width, 31);
        ASSERT_EQ(rgb->height, 25);
        // Compared row by row because the two pictures differ in width and so may differ in
        // rowBytes. Just the 31 * 3 = 93 bytes of real pixels count, not any padding.
        for (int y = 0; y < 25; ++y)
            ASSERT_EQ(std::memcmp(rgb->pixels + y * rgb->rowBytes, expected->pixels + y * expected->rowBytes,
                                  31 * 3),
                      0)
                << y;

        // DIB rows are rounded up to a multiple of 4 bytes: 93 becomes 96.
        const unsigned rowBytes = (31 * 3 + 3) & ~3u;
        Bytes dib(40 + 25 * rowBytes);
        EXPECT_EQ(reader.readImageDIB(dib.data(), unsigned(dib.size() - 1)), 1000);
        ASSERT_EQ(reader.readImageDIB(dib.data(), unsigned(dib.size())), 0);
        DIB_InfoHeader header;
        std::memcpy(&header, dib.data(), 40);
        EXPECT_EQ(header.width, 31);
        EXPECT_EQ(header.height, 25);
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 31; ++x) {
                // A DIB with a positive height is stored bottom row first, so picture row 0 is
                // found at 40 + 24 * 96 = 2344. Its pixels are in the order B, G, R, which is why
                // byte 0 is compared with byte 2 of the RGB picture.
                const unsigned char* d = dib.data() + 40 + (24 - y) * rowBytes + 3 * x;
                const unsigned char* p = rgb->pixels + y * rgb->rowBytes + 3 * x;
                ASSERT_EQ(d[0], p[2]);
                ASSERT_EQ(d[2], p[0]);
            }

        // Four bytes per pixel: 31 pixels take 124 of the 128 bytes in a row. The colour starts at
        // the second byte of each pixel, hence the + 1 in the comparison.
        Bytes pixels(128 * 25);
        PixMap record = oracle::directPixMap(pixels.data(), 128, 31, 25);
        ASSERT_EQ(reader.readImagePixMap(&record), 0);
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 31; ++x)
                ASSERT_EQ(std::memcmp(pixels.data() + y * 128 + 4 * x + 1,
                                      rgb->pixels + y * rgb->rowBytes + 3 * x, 3),
                          0);
        // The same record with another pixel depth is refused.
        record.pixelSize = 24;
        EXPECT_EQ(reader.readImagePixMap(&record), 1000);

        // YCbCr at the displayed size, padded to whole chroma samples, equal to the JPEG reader's planes.
        StreamOver plainIn(jpeg);
        JPEG_JIFReader plain(plainIn.stream);
        ASSERT_EQ(plain.analyze(), 0);
        Image_YCC* whole = nullptr;
        ASSERT_EQ(plain.readYCC(whole), 0);
        std::unique_ptr<Image_YCC> reference(whole);
        Image_YCC* ycc = nullptr;
        ASSERT_EQ(reader.readYCC(ycc), 0);
        std::unique_ptr<Image_YCC> ours(ycc);
        // The width goes from 31 to 32 for all three samplings, even 1 x 1, where no chroma sample
        // is shared. The height is rounded up only when vf is 2, from 25 to 26.
        EXPECT_EQ(ours->width, 32);
        EXPECT_EQ(ours->height, vf == 2 ? 26 : 25);
        EXPECT_EQ(ours->positioning, 1);
        for (int y = 0; y < 25; ++y) {
            // Each plane is stepped by its own row length: 32 bytes here, the reference's width
            // there. Only the 31 displayed columns are compared.
            ASSERT_EQ(std::memcmp(ours->lumaPlane + y * 32, reference->lumaPlane + y * reference->width, 31),
                      0);
            // Padding repeats the last real sample, so column 31 equals column 30; the added row
            // 25 below equals row 24 in the same way.
            EXPECT_EQ(ours->lumaPlane[y * 32 + 31], ours->lumaPlane[y * 32 + 30]);
        }
        if (vf == 2) {
            EXPECT_EQ(std::memcmp(ours->lumaPlane + 25 * 32, ours->lumaPlane + 24 * 32, 32), 0);
        }
        // Stops before a chroma sample that also covers padding. With hf 2 that is 31 / 2 = 15
        // samples, columns 0 to 14; sample 15 spans the real column 30 and the padded column 31.
        // With hf 1 all 31 real samples are compared.
        for (int y = 0; y < ours->chromaHeight(); ++y)
            for (int x = 0; x < 31 / hf; ++x)
                ASSERT_EQ(ours->cbPlane[y * ours->chromaWidth + x],
                          reference->cbPlane[y * reference->chromaWidth + x]);

        Image_YCC* strip = nullptr;
        ASSERT_EQ(reader.readYCCLines(strip, 16), 0);
        EXPECT_EQ(strip->positioning, 1);
        // Compared as one block of 16 rows, so the strip's rows must be as long as the
        // reference's: strips are not cut to the displayed width as readYCC's result is.
        EXPECT_EQ(std::memcmp(strip->lumaPlane, reference->lumaPlane, size_t(strip->width) * 16), 0);
        delete strip;
    }
}

TEST(ExifCompReader, UncompressedThumbnailAndICCProfile) {
    Exiv2Options o;
    o.rgbThumbnail = true;
    o.icc = true;
    const Bytes file = withExiv2(jpegOf(16, 16, 2, 2), o);
    StreamOver in(file);
    Exif_CompReader reader(in.stream);
    ASSERT_EQ(reader.open(), 0);
    EXPECT_EQ(reader.thumbnailWidth(), 5);
    EXPECT_EQ(reader.thumbnailHeight(), 3);
    Image_RGB* raw = nullptr;
    ASSERT_EQ(reader.readThumbnail(raw), 0);
    std::unique_ptr<Image_RGB> thumb(raw);
    const Bytes expected = oracle::testPicture(5, 3, 3, 4);
    ASSERT_EQ(thumb->width, 5);
    // One comparison over all three rows, which also demands that the 15-byte rows follow each
    // other without padding.
    EXPECT_EQ(std::memcmp(thumb->pixels, expected.data(), expected.size()), 0);
    // The same code that YCbCrParameters gets for a missing tag. It comes back even with a null
    // buffer of size 0, so the kind of thumbnail is settled before the buffer is looked at.
    EXPECT_EQ(reader.getCompThumbnail(nullptr, 0), 1203);

    ASSERT_EQ(reader.app2Count(), 1);
    const unsigned short length = reader.app2Block(0).length;
    EXPECT_EQ(length, 14 + 300); // "ICC_PROFILE\0", sequence number, count, then the profile
    Bytes payload(length);
    // Reading a block must leave the stream where it was, so it can happen between other reads.
    const unsigned before = in.stream.position();
    ASSERT_EQ(reader.readAPP2(0, payload.data(), length), 0);
    EXPECT_EQ(in.stream.position(), before);
    EXPECT_EQ(std::memcmp(payload.data(), "ICC_PROFILE", 12), 0);
    // 14 bytes of ICC segment header come before the profile, so its signature lies at 14 + 36 =
    // 50.
    EXPECT_EQ(std::memcmp(payload.data() + 14 + 36, "acsp", 4), 0);
}

TEST(ExifCompReader, WhichAPP1Counts) {
    const Bytes jpeg = jpegOf(16, 8, 2, 1);
    HandExif exif;
    // The orientation marks the segment: 3 here and 8 in the second Exif segment, so the value
    // read tells which of the two was used.
    exif.tiff.shorts(exif.zeroth, 274, {3});
    {
        // XMP first, Exif second.
        oracle::Split split(exif.into(jpeg));
        const std::string xmp = "http://ns.adobe.com/xap/1.0/";
        Bytes payload(xmp.begin(), xmp.end());
        // The identifier ends with a NUL and 50 spaces follow, so the segment is skipped for its
        // identifier and not for being short.
        payload.push_back(0);
        payload.insert(payload.end(), 50, ' ');
        split.head.insert(split.head.begin(), oracle::Split::make(0xE1, payload));
        // And a second Exif APP1 that must be skipped.
        HandExif other;
        other.tiff.shorts(other.zeroth, 274, {8});
        split.head.push_back(exifSegment(other.tiff));
        StreamOver in(split.join());
        Exif_CompReader reader(in.stream);
        ASSERT_EQ(reader.open(), 0);
        EXPECT_EQ(reader.imageOrientation(), 3);
    }
    {
        oracle::Split split(jpeg);
        split.head.insert(split.head.begin(), oracle::Split::make(0xE1, {'E', 'x', 'i', 'f', 0, 0}));
        StreamOver in(split.join()); // too short to be Exif: skipped, and then none is left
        Exif_CompReader reader(in.stream);
        EXPECT_EQ(reader.open(), 1100);
        EXPECT_EQ(reader.zerothIFD(), nullptr);
    }
    StreamOver plain(jpeg);
    Exif_CompReader withoutExif(plain.stream);
    EXPECT_EQ(withoutExif.open(), 1100);
    // open insists on Exif, openView does not: the same stream gives 1100 with one and succeeds
    // with the other, still without directories.
    EXPECT_EQ(withoutExif.openView(), 0);
    EXPECT_EQ(withoutExif.zerothIFD(), nullptr);
    StreamOver tiff(TiffBuilder(false).build());
    Exif_CompReader notJPEG(tiff.stream);
    // TIFF data does not begin with the JPEG start marker, and this has its own code, distinct
    // from the 1100 for a JPEG without usable Exif.
    EXPECT_EQ(notJPEG.open(), 1300);
    // A broken directory set in the Exif segment: the reader holds nothing afterwards.
    HandExif broken;
    broken.tiff.ifds[broken.zeroth].entries[4].rawOffset = 0xFFFFFF00; // the Exif IFD pointer
    StreamOver bad(broken.into(jpeg));
    Exif_CompReader badReader(bad.stream);
    EXPECT_EQ(badReader.open(), 1100);
    EXPECT_EQ(badReader.zerothIFD(), nullptr);
    // The frame header of this JPEG is intact, yet after a failed open its size is not reported
    // either.
    EXPECT_EQ(badReader.GetSOFWidth(), 0);
}

TEST(ExifCompReader, DisplayedSize) {
    // A frame of 4000 x 3008 (only the header is read here).
    oracle::Split split(jpegOf(16, 8, 2, 1));
    // The segment bytes begin with the marker: two bytes of marker, two of length, one of
    // precision, then height and width, both big-endian. So bytes 5 and 6 take 3008 as 0x0B 0xC0,
    // and 7 and 8 take 4000 as 0x0F 0xA0.
    Bytes& frame = split.find(0xC0)->bytes;
    frame[5] = 3008 >> 8;
    frame[6] = 3008 & 0xFF;
    frame[7] = 4000 >> 8;
    frame[8] = 4000 & 0xFF;
    const Bytes big = split.join();
    // The Exif size counts in mode 0 and when both sides fit into the frame. It is taken or
    // dropped as a pair: 4100 x 3000 gives 4000 x 3008, although 3000 alone would have fitted. An
    // x of 0 means that neither tag is written.
    struct Case {
        unsigned x, y;
        short mode;
        short width, height;
    } cases[] = {{4000, 3000, 0, 4000, 3000},
                 {4000, 3000, 1, 4000, 3008},
                 {4100, 3000, 0, 4000, 3008},
                 {4000, 3100, 0, 4000, 3008},
                 {0, 0, 0, 4000, 3008}};
    for (const Case& c : cases) {
        HandExif exif;
        if (c.x) {
            // One dimension is written as LONG and the other as SHORT; the reader has to accept
            // both types.
            exif.tiff.longs(exif.exif, 40962, {c.x});
            exif.tiff.shorts(exif.exif, 40963, {c.y});
        }
        StreamOver in(exif.into(big));
        Exif_CompReader reader(in.stream);
        ASSERT_EQ(reader.open(), 0);
        reader.SetImageSizeMode(c.mode);
        EXPECT_EQ(reader.imageWidth(), c.width) << c.x << "x" << c.y << " mode " << c.mode;
        EXPECT_EQ(reader.imageHeight(), c.height) << c.x << "x" << c.y << " mode " << c.mode;
        EXPECT_EQ(reader.imageOrientation(), 1);
        // An absent dimension is reported as 0xFFFFFFFF, not as 0.
        EXPECT_EQ(reader.GetPixelXDimension(), c.x ? c.x : 0xFFFFFFFFu);
        // Opening resets the size mode.
        reader.close();
        EXPECT_EQ(reader.GetImageSizeMode(), 0);
        // With the directories gone, the error code 1001 comes back in place of the size and the
        // orientation.
        EXPECT_EQ(reader.imageWidth(), 1001);
        EXPECT_EQ(reader.imageOrientation(), 1001);
    }
}

TEST(ExifCompReader, APP2List) {
    oracle::Split split(jpegOf(16, 8, 2, 1));
    HandExif exif;
    split.head.insert(split.head.begin(), exifSegment(exif.tiff));
    for (int length : {100, 200, 300}) {
        // The length field of a segment counts its own two bytes, so lengths of 100, 200 and 300
        // leave payloads of 98, 198 and 298. The first payload byte is the length modulo 256,
        // which makes each block recognizable.
        Bytes payload(size_t(length - 2));
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<unsigned char>(length + i);
        split.head.push_back(oracle::Split::make(0xE2, payload));
    }
    const Bytes file = split.join();
    StreamOver in(file);
    Exif_CompReader reader(in.stream);
    ASSERT_EQ(reader.open(), 0);
    ASSERT_EQ(reader.app2Count(), 3);
    EXPECT_EQ(reader.app2Block(0).length, 98);
    EXPECT_EQ(reader.app2Block(1).length, 198);
    EXPECT_EQ(reader.app2Block(2).length, 298);
    Bytes buffer(400);
    EXPECT_EQ(reader.readAPP2(1, buffer.data(), 197), 1000);
    ASSERT_EQ(reader.readAPP2(1, buffer.data(), 198), 0);
    EXPECT_EQ(buffer[0], static_cast<unsigned char>(200));
    // The pattern wraps at 256: 200 + 197 = 397 is stored as 141.
    EXPECT_EQ(buffer[197], static_cast<unsigned char>(200 + 197));
    // Valid indexes run from 0 to app2Count() - 1, so with three blocks both 3 and -1 are refused.
    EXPECT_EQ(reader.readAPP2(3, buffer.data(), 400), 1000);
    EXPECT_EQ(reader.readAPP2(-1, buffer.data(), 400), 1000);

    // A length of 0 or 1 would wrap the payload length: refused. (The marker walk before it stumbles on
    // such a segment too, so the segment parser is called on its own here.)
    for (unsigned char bad : {0, 1}) {
        // The stream starts at the length field, which is where the segment parser expects to
        // stand once the marker has been read.
        StreamOver lengthOnly({0x00, bad, 0xFF, 0xD9});
        Exif_CompReader r(lengthOnly.stream);
        EXPECT_EQ(r.readAPP2(), 1000) << int(bad);
        EXPECT_EQ(r.app2Count(), 0);
    }
    // A length of 2 is the smallest valid one. The block is listed with 0 bytes, and its offset
    // points just behind the length field.
    StreamOver empty({0x00, 0x02, 0xFF, 0xD9});
    Exif_CompReader emptyReader(empty.stream);
    ASSERT_EQ(emptyReader.readAPP2(), 0);
    ASSERT_EQ(emptyReader.app2Count(), 1);
    EXPECT_EQ(emptyReader.app2Block(0).length, 0);
    EXPECT_EQ(emptyReader.app2Block(0).offset, 2u);
    // At most 512 blocks.
    oracle::Split many(file);
    // Together with the three blocks already in the file this makes 513, one over the limit, and
    // the whole open fails.
    for (int i = 0; i < 510; ++i)
        many.head.push_back(oracle::Split::make(0xE2, {1, 2}));
    StreamOver tooMany(many.join());
    Exif_CompReader r(tooMany.stream);
    EXPECT_EQ(r.open(), 1000);
}

// Each case changes one thing in a complete set of directories. open still succeeds every time:
// the parameters are checked when they are needed, and readYCC has to pass on the very code that
// readParams gives.
TEST(ExifCompReader, YCbCrParameters) {
    const Bytes jpeg = jpegOf(16, 16, 2, 2);
    struct Case {
        const char* what;
        void (*edit)(HandExif&);
        short result;
    } cases[] = {
        {"complete", [](HandExif&) {}, 0},
        {"no positioning", [](HandExif& e) { e.drop(e.zeroth, 531); }, 1203},
        {"positioning 3", [](HandExif& e) { e.find(e.zeroth, 531)->value = e.tiff.u16({3}); }, 1202},
        {"resolution unit 4", [](HandExif& e) { e.find(e.zeroth, 296)->value = e.tiff.u16({4}); }, 1202},
        {"resolution as SHORT",
         [](HandExif& e) {
             // Removed first, so that the tag is present once, with the wrong type.
             e.drop(e.zeroth, 282);
             e.tiff.shorts(e.zeroth, 282, {72});
         },
         1205},
        {"coefficient denominator 0",
         [](HandExif& e) {
             // The middle coefficient is 587/0; the others are valid, so every denominator has to
             // be checked and not just the first.
             e.tiff.rationals(e.zeroth, 529, {299, 1000, 587, 0, 114, 1000});
         },
         1202},
        {"black and white denominator 0",
         [](HandExif& e) {
             // Six rationals, a black and white pair for each component. The zero denominator is
             // in the fourth, the white value of the second pair.
             e.tiff.rationals(e.zeroth, 532, {0, 1, 255, 1, 128, 1, 255, 0, 128, 1, 255, 1});
         },
         1202},
        {"no components configuration", [](HandExif& e) { e.drop(e.exif, 37121); }, 1203},
        {"configuration twice Y",
         [](HandExif& e) {
             // Y is named twice and Cb not at all, so no full set of planes can be assigned.
             e.find(e.exif, 37121)->value = {1, 1, 3, 0};
         },
         1003},
        {"configuration fourth not 0",
         [](HandExif& e) {
             e.find(e.exif, 37121)->value = {1, 2, 0, 3};
         },
         1003},
        {"configuration of 3 bytes",
         [](HandExif& e) {
             // Removed and added again because assigning to value, as the cases above do, would
             // leave the entry's count at 4.
             e.drop(e.exif, 37121);
             e.undefined(e.exif, 37121, {1, 2, 3});
         },
         1206},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandExif exif;
        c.edit(exif);
        StreamOver in(exif.into(jpeg));
        Exif_CompReader reader(in.stream);
        ASSERT_EQ(reader.open(), 0);
        unsigned char planes[4];
        TIFF_Rational coefficients[3];
        unsigned short positioning = 0;
        EXPECT_EQ(reader.readParams(planes, coefficients, &positioning), c.result);
        Image_YCC* ycc = nullptr;
        EXPECT_EQ(reader.readYCC(ycc), c.result);
        delete ycc;
        if (c.result == 0) {
            // The component codes 1, 2, 3, 0 become plane numbers: 0 for Y, 2 for Cr and 255 for
            // the unused fourth place.
            EXPECT_EQ(planes[0], 0);
            EXPECT_EQ(planes[2], 2);
            EXPECT_EQ(planes[3], 255);
            EXPECT_EQ(positioning, 1);
            // No coefficients are written in the complete case, so 587 is the default that
            // readParams fills in.
            EXPECT_EQ(coefficients[1].numerator, 587u);
        }
    }
}

TEST(ExifCompReader, UnusableCoefficientsAreRefused) {
    // A LumaGreen of 0 would divide by zero in the colour conversion.
    HandExif exif;
    // Green is 0/1: the denominator is valid, so this gets past the check that answers 1202 and is
    // refused for its value, with 1004.
    exif.tiff.rationals(exif.zeroth, 529, {299, 1000, 0, 1, 114, 1000});
    StreamOver in(exif.into(jpegOf(16, 16, 2, 1)));
    Exif_CompReader reader(in.stream);
    ASSERT_EQ(reader.open(), 0);
    Image_YCC* ycc = nullptr;
    EXPECT_EQ(reader.readYCC(ycc), 1004);
    EXPECT_EQ(ycc, nullptr);
    Image_RGB* rgb = nullptr;
    EXPECT_EQ(reader.readRGB(rgb), 1004);
    EXPECT_EQ(rgb, nullptr);
    EXPECT_EQ(reader.readYCCLines(ycc, 16), 1004);
    // A refused strip read must not leave a decompressor behind.
    EXPECT_EQ(reader.decompressor, nullptr);
}

TEST(ExifCompReader, ComponentsConfigurationAssignsThePlanes) {
    // Without subsampling each chroma plane has 16 * 16 = 256 samples, the size compared below.
    const Bytes jpeg = jpegOf(16, 16, 1, 1);
    HandExif plain, swapped;
    // The second component is now declared Cr and the third Cb. The coded data is the same in both
    // files, so the two planes must simply change places.
    swapped.find(swapped.exif, 37121)->value = {1, 3, 2, 0};
    StreamOver a(plain.into(jpeg)), b(swapped.into(jpeg));
    Exif_CompReader ra(a.stream), rb(b.stream);
    ASSERT_EQ(ra.open(), 0);
    ASSERT_EQ(rb.open(), 0);
    Image_YCC *ya = nullptr, *yb = nullptr;
    ASSERT_EQ(ra.readYCC(ya), 0);
    ASSERT_EQ(rb.readYCC(yb), 0);
    EXPECT_EQ(std::memcmp(ya->cbPlane, yb->crPlane, 256), 0);
    EXPECT_EQ(std::memcmp(ya->crPlane, yb->cbPlane, 256), 0);
    delete ya;
    delete yb;
}

TEST(ExifCompReader, GreyMainImage) {
    const Bytes jpeg = jpegOf(15, 9, 1, 1, 1);
    HandExif exif;
    StreamOver in(exif.into(jpeg));
    Exif_CompReader reader(in.stream);
    ASSERT_EQ(reader.open(), 0);
    Image_YCC* raw = nullptr;
    ASSERT_EQ(reader.readYCC(raw), 0);
    std::unique_ptr<Image_YCC> ycc(raw);
    // The padding to an even width, from 15 to 16, applies to a picture with one component too.
    EXPECT_EQ(ycc->width, 16);
    // The missing chroma planes are filled with 128, the neutral value, so the conversion to RGB
    // returns the luma unchanged.
    EXPECT_EQ(ycc->cbPlane[0], 128);
    Image_RGB* rgb = nullptr;
    ASSERT_EQ(reader.readRGB(rgb), 0);
    EXPECT_EQ(rgb->pixels[0], ycc->lumaPlane[0]);
    delete rgb;
}

TEST(ExifCompReader, ThumbnailEdgeCases) {
    const Bytes jpeg = jpegOf(16, 8, 2, 1);
    {
        // A JPEG thumbnail claimed to be 70000 bytes long.
        HandExif exif;
        const int first = exif.tiff.addIfd();
        // The 1st IFD is found through the 0th IFD's link to the next directory, so without this
        // line the thumbnail would not be seen.
        exif.tiff.ifds[exif.zeroth].next = first;
        const int blob = exif.tiff.addBlob(jpegOf(8, 8, 1, 1));
        exif.tiff.blobOffsets(first, 513, {blob});
        // Tag 513 is the offset of the thumbnail and 514 its length. 70000 is more than a JPEG
        // segment can hold, and the 80000-byte buffer below is large enough, so the 1007 can only
        // concern the claimed length.
        exif.tiff.longs(first, 514, {70000});
        StreamOver in(exif.into(jpeg));
        Exif_CompReader reader(in.stream);
        ASSERT_EQ(reader.open(), 0);
        Bytes buffer(80000);
        EXPECT_EQ(reader.getCompThumbnail(buffer.data(), unsigned(buffer.size())), 1007);
        EXPECT_EQ(reader.thumbnailWidth(), 0);
        Image_YCC* ycc = nullptr;
        EXPECT_EQ(reader.readCompThumbnail(ycc), 1007);
    }
    {
        // No 1st IFD.
        HandExif exif;
        StreamOver in(exif.into(jpeg));
        Exif_CompReader reader(in.stream);
        ASSERT_EQ(reader.open(), 0);
        EXPECT_EQ(reader.thumbnailWidth(), 0);
        EXPECT_EQ(reader.thumbnailHeight(), 0);
        EXPECT_EQ(reader.thumbnailOrientation(), 1);
        Bytes buffer(100);
        EXPECT_EQ(reader.getCompThumbnail(buffer.data(), 100), 1001);
        Image_YCC* ycc = nullptr;
        EXPECT_EQ(reader.readCompThumbnail(ycc), 1001);
        Image_RGB* rgb = nullptr;
        // Having no thumbnail counts as success here and the pointer remains null, whereas the two
        // calls for compressed thumbnails answer 1001. A caller has to test the pointer as well as
        // the result.
        EXPECT_EQ(reader.readThumbnail(rgb), 0);
        EXPECT_EQ(rgb, nullptr);
        // The factor is checked before the thumbnail is looked for; otherwise this call would
        // succeed like the one above.
        EXPECT_EQ(reader.readThumbnail(ycc, 3), 1000);
    }
}

TEST(ExifCompReader, DecodingNeedsTheDirectories) {
    StreamOver in(jpegOf(16, 8, 2, 1));
    Exif_CompReader reader(in.stream);
    EXPECT_EQ(reader.open(), 1100);
    Image_YCC* ycc = nullptr;
    Image_RGB* rgb = nullptr;
    EXPECT_EQ(reader.readYCC(ycc), 1001);
    EXPECT_EQ(reader.readYCCLines(ycc, 16), 1001);
    EXPECT_EQ(reader.readRGB(rgb), 1001);
    unsigned char buffer[64];
    EXPECT_EQ(reader.readImageDIB(buffer, sizeof buffer), 1001);
    // Plain uninitialized bytes take the place of a pixel map record, so the missing directories
    // must be noticed before the record is read. The null pointers passed to readParams below rest
    // on the same order.
    EXPECT_EQ(reader.readImagePixMap(buffer), 1001);
    unsigned char planes[4];
    EXPECT_EQ(reader.readParams(planes, nullptr, nullptr), 1001);
    // The frame of a stream without Exif, as the application asks for it: close, then analyse.
    reader.close();
    // The qualified name selects the base class's analysis, which reads the JPEG structure and
    // does not ask for Exif.
    ASSERT_EQ(reader.JPEG_JIFReader::analyze(), 0);
    EXPECT_EQ(reader.GetSOFWidth(), 16);
    EXPECT_EQ(reader.GetSOFHeight(), 8);
}

TEST(ExifCompReader, DamagedFiles) {
    // Per-image Huffman tables keep the lookups small and the many decodes quick under the sanitizers.
    Exiv2Options o;
    o.jpegThumbnail = true;
    o.optimizedThumbnail = true;
    o.icc = true;
    const Bytes file = withExiv2(jpegOf(16, 8, 2, 1, 3, 85, true), o);
    // Runs the main entry points and ignores their results: with damaged input any code is
    // acceptable, as long as nothing crashes or trips a sanitizer. A picture is deleted even after
    // a failed call, so the reader must leave the pointer either null or owning a valid object.
    auto everything = [](const Bytes& bytes) {
        StreamOver in(bytes);
        Exif_CompReader reader(in.stream);
        if (reader.open() != 0)
            return;
        reader.imageWidth();
        reader.imageHeight();
        reader.imageOrientation();
        reader.thumbnailWidth();
        // Larger than the 65535 that is passed as the size to readAPP2 below, so the stated size
        // never exceeds the real one.
        Bytes buffer(70000);
        reader.getCompThumbnail(buffer.data(), unsigned(buffer.size()));
        Image_YCC* ycc = nullptr;
        reader.readThumbnail(ycc, 2);
        delete ycc;
        ycc = nullptr;
        reader.readYCC(ycc);
        delete ycc;
        Image_RGB* rgb = nullptr;
        reader.readRGB(rgb);
        delete rgb;
        for (int i = 0; i < reader.app2Count(); ++i)
            reader.readAPP2(short(i), buffer.data(), 65535);
    };
    // The Exif segment and the tables ahead of the scan.
    oracle::Split split(file);
    // Starts at 2 for the start-of-image marker, which is not among the segments of split.head.
    size_t headerBytes = 2;
    for (const auto& s : split.head)
        headerBytes += s.bytes.size();
    // Another 20 bytes take the mutations past the last header segment and into the beginning of
    // the scan.
    const Bytes header(file.begin(), file.begin() + long(headerBytes + 20));
    testsupport::forEachMutation(header, [&](const Bytes& damaged) {
        // A mutation that keeps the length gets the rest of the file back, so decoding can reach
        // the image data. One that changes the length is used as it is, which covers files that
        // end early.
        Bytes whole = damaged;
        if (damaged.size() == header.size())
            whole.insert(whole.end(), file.begin() + long(header.size()), file.end());
        everything(whole);
    });
}

} // namespace exifcompreader_test
