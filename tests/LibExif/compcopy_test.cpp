/*
 * Builds JPEG/Exif files in memory, copies them with a full and a reduced copyist, and checks the
 * results with exiv2 and a JPEG decoder as independent readers. Sources come either from
 * libjpeg-turbo plus exiv2 or from Exif_CompWriter, and the Copy fixture ties source stream,
 * reader, copyist and output together. A copy runs in a fixed order: open the reader, openOn, the
 * directory and thumbnail steps, copyImage, close. Scan data is expected to pass through byte for
 * byte, while the metadata is written anew. The closing test feeds mutated sources through both
 * copyists.
 */
#include "EXIFCMPR.h"
#include "EXIFCOPY.h"
#include "EXIFTAGS.h"
#include "EXIFWR.h"
#include "FILESTRM.h"
#include "MEMOSTRM.h"
#include "RESULT.h"

#include "TestSupport.h"
#include "exiv2_oracle.h"
#include "JpegOracle.h"
#include "writer_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace compcopy_test {

using namespace LibExif;
using namespace fixtures;

namespace {

// A baseline JPEG by libjpeg-turbo with its APP0 segment, to which exiv2 adds Exif and a JPEG
// thumbnail: the Exif APP1 follows the APP0, so the TIFF header does not lie at byte 12.
Bytes jpegWithExiv2Exif(bool withThumbnail) {
    auto rgb = makeRGB(96, 64, false);
    oracle::JpegEncodeSettings settings;
    settings.width = 96;
    settings.height = 64;
    settings.lumaTable = JPEG_JIFWriter::defaultQuantizeTableForLuma;
    settings.chromaTable = JPEG_JIFWriter::defaultQuantizeTableForChroma;
    settings.jfif = true;
    auto encoded = oracle::writeJpeg(settings, packedRGB(*rgb));
    EXPECT_TRUE(encoded.messages.ok()) << encoded.messages.text();
    // Exiv2 edits the image through a path here, so the encoded bytes go out to a file and are
    // read back after writeMetadata.
    testsupport::TempDir dir;
    std::string path = dir.file("source.jpg");
    testsupport::writeFile(path, encoded.bytes);
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Make"] = "Maker";
    exif["Exif.Image.Model"] = "Model Seven";
    // This entry is a probe: the copy test expects it to be absent from the output while its
    // neighbours survive.
    exif["Exif.Image.HostComputer"] = "not in the tables";
    exif["Exif.Image.XResolution"] = Exiv2::URational(300, 1);
    exif["Exif.Image.YResolution"] = Exiv2::URational(300, 1);
    exif["Exif.Image.ResolutionUnit"] = uint16_t(2);
    exif["Exif.Image.YCbCrPositioning"] = uint16_t(1);
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 60);
    exif["Exif.Photo.ExifVersion"] = "48 50 51 48";
    exif["Exif.Photo.ComponentsConfiguration"] = "1 2 3 0";
    exif["Exif.Photo.PixelXDimension"] = uint32_t(96);
    exif["Exif.Photo.PixelYDimension"] = uint32_t(64);
    exif["Exif.GPSInfo.GPSVersionID"] = "2 3 0 0";
    exif["Exif.Iop.InteroperabilityIndex"] = "R98";
    if (withThumbnail) {
        auto thumbnail = makeRGB(32, 24, false);
        oracle::JpegEncodeSettings t = settings;
        // The thumbnail keeps the main image's quantisation tables but carries no JFIF segment of
        // its own.
        t.jfif = false;
        t.width = 32;
        t.height = 24;
        auto jpeg = oracle::writeJpeg(t, packedRGB(*thumbnail));
        Exiv2::ExifThumb(exif).setJpegThumbnail(jpeg.bytes.data(), static_cast<long>(jpeg.bytes.size()));
    }
    image->setExifData(exif);
    image->writeMetadata();
    return testsupport::readFile(path);
}

// A JPEG/Exif file of our own writer with a thumbnail of the given type and, when asked, APP2 blocks.
Bytes ourJpeg(unsigned short thumbnailType, const std::vector<Bytes>& app2 = {}, int width = 64,
              int height = 48) {
    auto rgb = makeRGB(width, height, false);
    // Five eighths of the default 64x48 is 40x30, which as RGB takes 40 * 30 * 3 = 3600 bytes;
    // DropsAThumbnailThatNoLongerFits counts on that size.
    auto thumbnail = makeRGB(width * 5 / 8, height * 5 / 8, false);
    MemoStream out;
    out.initialize(1u << 20);
    // The APP2 blocks are handed over before open, then come directories, thumbnail, image and
    // close. Type 0 skips the thumbnail step.
    Exif_CompWriter writer(out, 0, nullptr, nullptr);
    for (const Bytes& b : app2) {
        EXPECT_EQ(writer.setAPP2(const_cast<unsigned char*>(b.data()), unsigned(b.size())), kOK);
    }
    EXPECT_EQ(writer.open(), kOK);
    EXPECT_EQ(writer.writeSubfiles(), kOK);
    if (thumbnailType != 0) {
        EXPECT_EQ(writer.writeThumbnail(thumbnail.get(), thumbnailType), kOK);
    }
    EXPECT_EQ(writer.writeRGB(rgb.get()), kOK);
    EXPECT_EQ(writer.close(), kOK);
    return contents(out);
}

// Everything from the start of scan to the end of the file.
Bytes scanOf(const Bytes& jpeg) {
    // The segment list is expected to end with the start-of-scan marker 0xDA. A file without one
    // gives an empty result instead of a partial scan.
    auto segs = segments(jpeg);
    if (segs.empty() || segs.back().marker != 0xDA)
        return {};
    return Bytes(jpeg.begin() + std::ptrdiff_t(segs.back().offset), jpeg.end());
}

// Member order matters, since members are built from top to bottom: the reader takes sourceStream
// and the copyist takes out, so each stream has to be declared first. sourceBytes owns the buffer
// the stream is opened on and must outlive it. The reader is constructed before that stream is
// opened, and the tests still have to call reader.open themselves.
template <class Copyist> struct Copy {
    Bytes sourceBytes;
    FileStream sourceStream;
    Exif_CompReader reader{sourceStream};
    MemoStream out;
    Copyist copyist{out};
    // The default capacity of 1u << 22 gives the output 4 MiB.
    explicit Copy(Bytes bytes, unsigned capacity = 1u << 22) : sourceBytes(std::move(bytes)) {
        unsigned length = unsigned(sourceBytes.size());
        sourceStream.open(sourceBytes.data(), &length, false);
        out.initialize(capacity);
    }
    Bytes bytes() { return contents(out); }
};

// A copy of a file whose 1st directory entry `tag` holds `value` in place of what was written.
Bytes withFirstIFDValue(Bytes file, unsigned short tag, unsigned value) {
    FileStream stream;
    unsigned length = unsigned(file.size());
    stream.open(file.data(), &length, false);
    Exif_CompReader reader(stream);
    EXPECT_EQ(reader.open(), kOK);
    const TIFF_Subfile* first = reader.firstIFD();
    // Directory entries are visited until indexAt returns null. If the tag is not there, the file
    // comes back unchanged.
    for (unsigned i = 0; first != nullptr && first->indexAt(i) != nullptr; ++i) {
        if (first->indexAt(i)->tag == tag) {
            // The TIFF header lies at byte 12: 2 for SOI, 4 for the APP1 marker and length, 6 for
            // the Exif identifier. The directory begins with a 2-byte entry count, entries take 12
            // bytes, and the value field starts 8 bytes into its entry. This fits only sources
            // whose APP1 directly follows SOI, so not those of jpegWithExiv2Exif.
            size_t at = 12 + first->directoryOffset() + 2 + 12 * i + 8;
            // The low byte goes first, so the file must be little-endian: 70000 is stored as 70 11
            // 01 00 in hex.
            for (int k = 0; k < 4; ++k)
                file[at + k] = static_cast<unsigned char>(value >> (8 * k));
        }
    }
    return file;
}

} // namespace

TEST(ExifCompCopyist, CopiesAFileWithAPP0BeforeAPP1) {
    Bytes source = jpegWithExiv2Exif(true);
    auto sourceSegments = segments(source);
    ASSERT_GE(sourceSegments.size(), 2u);
    ASSERT_EQ(sourceSegments[0].marker, 0xE0);
    ASSERT_EQ(sourceSegments[1].marker, 0xE1);

    Copy<Exif_CompCopyist> c(source);
    ASSERT_EQ(c.reader.open(), kOK);
    ASSERT_EQ(c.copyist.openOn(c.reader), kOK);
    ASSERT_EQ(c.copyist.copySubfiles(), kOK);
    ASSERT_EQ(c.copyist.copyThumbnail(), kOK);
    ASSERT_EQ(c.copyist.copyImage(), kOK);
    ASSERT_EQ(c.copyist.close(), kOK);
    Bytes copy = c.bytes();

    // The APP0 segment and everything after APP1 are unchanged; the scan is byte-identical.
    auto copySegments = segments(copy);
    ASSERT_GE(copySegments.size(), 2u);
    // A segment's length counts its own two bytes, so SOI (2), the marker (2) and the length
    // together end exactly behind APP0.
    EXPECT_TRUE(std::equal(source.begin(), source.begin() + 4 + sourceSegments[0].length, copy.begin()));
    EXPECT_EQ(copySegments[1].marker, 0xE1);
    EXPECT_EQ(scanOf(copy), scanOf(source));
    EXPECT_EQ(oracle::readPixels(copy).pixels, oracle::readPixels(source).pixels);

    auto theirs = oracle::readWithExiv2(source);
    auto ours = oracle::readWithExiv2(copy);
    ASSERT_TRUE(ours.ok()) << ours.text();
    for (const char* key :
         {"Exif.Image.Make", "Exif.Image.Model", "Exif.Image.XResolution", "Exif.Photo.ExposureTime",
          "Exif.Photo.PixelXDimension", "Exif.GPSInfo.GPSVersionID", "Exif.Iop.InteroperabilityIndex"})
        EXPECT_EQ(ours.string(key), theirs.string(key)) << key;
    EXPECT_FALSE(ours.has("Exif.Image.HostComputer"));
    // The thumbnail lies at the real offset of the TIFF header in both files.
    ASSERT_FALSE(theirs.thumbnail.empty());
    // The assertion above keeps two empty thumbnails from passing as equal.
    EXPECT_EQ(ours.thumbnail, theirs.thumbnail);
    EXPECT_TRUE(oracle::readPixels(ours.thumbnail).messages.ok());
}

TEST(ExifCompCopyist, CopiesStripThumbnailsAndAPP2) {
    Bytes app2 = {'X', 'Y', 'Z', 0, 1, 2, 3, 4, 5, 6, 7, 8};
    for (unsigned short type : {1, 2, 3, 4, 5}) {
        Bytes source = ourJpeg(type, {app2});
        Copy<Exif_CompCopyist> c(source);
        ASSERT_EQ(c.reader.open(), kOK);
        ASSERT_EQ(c.copyist.openOn(c.reader), kOK);
        ASSERT_EQ(c.copyist.copySubfiles(), kOK);
        ASSERT_EQ(c.copyist.copyThumbnail(), kOK);
        ASSERT_EQ(c.copyist.copyImage(), kOK);
        ASSERT_EQ(c.copyist.close(), kOK);
        Bytes copy = c.bytes();
        EXPECT_EQ(scanOf(copy), scanOf(source));
        // The same markers in the same order show that the APP2 block was carried over.
        EXPECT_EQ(markersOf(copy), markersOf(source));
        auto theirs = oracle::readWithExiv2(source);
        auto ours = oracle::readWithExiv2(copy);
        ASSERT_TRUE(ours.ok()) << ours.text();
        EXPECT_EQ(ours.thumbnail, theirs.thumbnail) << type;
        EXPECT_EQ(ours.thumbnailType, theirs.thumbnailType);
        EXPECT_TRUE(oracle::readPixels(copy).messages.ok());
    }
}

TEST(ExifCompCopyist, JpegThumbnailOfferingNoData) {
    // Type 4 writes the JPEGInterchangeFormat tags that are patched below; with a tag missing, the
    // patch would change nothing.
    Bytes source = ourJpeg(4);
    {
        // An offset of zero is reported as an unsupported thumbnail, not as one that is too large.
        Copy<Exif_CompCopyist> c(withFirstIFDValue(source, ExifTag::JPEGInterchangeFormat, 0));
        ASSERT_EQ(c.reader.open(), kOK);
        ASSERT_EQ(c.copyist.openOn(c.reader), kOK);
        ASSERT_EQ(c.copyist.copySubfiles(), kOK);
        EXPECT_EQ(c.copyist.copyThumbnail(), kUnsupported);
    }
    {
        // 70000 is more than the 65535 that a segment's 16-bit length can express, so no APP1
        // could hold such a thumbnail.
        Copy<Exif_CompCopyist> c(withFirstIFDValue(source, ExifTag::JPEGInterchangeFormatLength, 70000));
        ASSERT_EQ(c.reader.open(), kOK);
        ASSERT_EQ(c.copyist.openOn(c.reader), kOK);
        ASSERT_EQ(c.copyist.copySubfiles(), kOK);
        EXPECT_EQ(c.copyist.copyThumbnail(), kThumbnailTooLarge);
    }
}

TEST(ExifCompCopyist, DropsAThumbnailThatNoLongerFits) {
    Bytes source = ourJpeg(1);
    Copy<Exif_CompCopyist> c(source);
    ASSERT_EQ(c.reader.open(), kOK);
    ASSERT_EQ(c.copyist.openOn(c.reader), kOK);
    // The caller's own description makes the segment too long for the thumbnail of 3600 bytes.
    std::string description(64000, 'd');
    // The count of an ASCII tag includes the terminating null, so 64000 bytes hold 63999
    // characters, the size checked at the end.
    description.back() = 0;
    // The entry is added with its type and count before copySubfiles, and its value follows
    // through atPut once the directories are written. 64000 + 3600 bytes already exceed the 65535
    // a segment can hold.
    ASSERT_EQ(c.copyist.zerothIFD()->add(270, TIFFType::Ascii, 64000), kOK);
    ASSERT_EQ(c.copyist.copySubfiles(), kOK);
    ASSERT_EQ(c.copyist.zerothIFD()->atPut(270, description.data()), kOK);
    // Dropping the thumbnail is no error: the call still returns kOK, and the loss shows only when
    // the copy is read back.
    ASSERT_EQ(c.copyist.copyThumbnail(), kOK);
    ASSERT_EQ(c.copyist.copyImage(), kOK);
    // The copy ends where the image data ends; the dropped thumbnail's bytes beyond stay in the stream.
    const unsigned end = c.out.position();
    ASSERT_EQ(c.copyist.close(), kOK);
    Bytes copy = c.bytes();
    copy.resize(end);
    EXPECT_EQ(scanOf(copy), scanOf(source));
    auto exif = oracle::readWithExiv2(copy);
    ASSERT_TRUE(exif.ok()) << exif.text();
    EXPECT_TRUE(exif.thumbnail.empty());
    EXPECT_EQ(exif.string("Exif.Image.ImageDescription").size(), 63999u);
    EXPECT_TRUE(oracle::readPixels(copy).messages.ok());
}

// Until openOn succeeds, the copying steps and close are refused with kWrongState. A second openOn
// on a copyist already in use is refused too.
TEST(ExifCompCopyist, State) {
    Copy<Exif_CompCopyist> c(ourJpeg(0));
    EXPECT_EQ(c.copyist.copySubfiles(), kWrongState);
    EXPECT_EQ(c.copyist.copyThumbnail(), kWrongState);
    EXPECT_EQ(c.copyist.copyImage(), kWrongState);
    EXPECT_EQ(c.copyist.close(), kWrongState);
    ASSERT_EQ(c.reader.open(), kOK);
    ASSERT_EQ(c.copyist.openOn(c.reader), kOK);
    EXPECT_EQ(c.copyist.openOn(c.reader), kWrongState);
}

// --- the reduced copy ----------------------------------------------------------------------------

TEST(ExifCompCopyistEx, RequiredTagsOwnAPP2AndTheJpegThumbnail) {
    Bytes sourceAPP2 = {'X', 'Y', 'Z', 0, 1, 2, 3};
    Bytes source = ourJpeg(5, {sourceAPP2});
    Bytes first = {'A', 1, 2, 3}, second = {'B', 4, 5, 6, 7, 8};
    Copy<Exif_CompCopyistEx> c(source);
    // Blocks are registered before openOn and come out in the order they were set. A block of
    // length zero is rejected, and the two already accepted are still written.
    ASSERT_EQ(c.copyist.setAPP2(first.data(), unsigned(first.size())), kOK);
    ASSERT_EQ(c.copyist.setAPP2(second.data(), unsigned(second.size())), kOK);
    EXPECT_EQ(c.copyist.setAPP2(first.data(), 0), kInvalidRequest);
    ASSERT_EQ(c.reader.open(), kOK);
    ASSERT_EQ(c.copyist.openOn(c.reader), kOK);
    // The reduced copyist goes straight from openOn to this call; no copySubfiles step comes
    // between.
    ASSERT_EQ(c.copyist.copyCompThumbnail(), kOK);
    ASSERT_EQ(c.copyist.copyImage(), kOK);
    ASSERT_EQ(c.copyist.close(), kOK);
    Bytes copy = c.bytes();

    auto segs = segments(copy);
    ASSERT_GE(segs.size(), 3u);
    EXPECT_EQ(segs[1].marker, 0xE2);
    EXPECT_EQ(segs[1].length, first.size() + 2);
    EXPECT_EQ(segs[2].marker, 0xE2);
    EXPECT_EQ(segs[2].length, second.size() + 2);
    EXPECT_EQ(segs[3].marker, 0xDB); // the source's own APP2 is gone; its other segments follow
    EXPECT_EQ(scanOf(copy), scanOf(source));

    auto theirs = oracle::readWithExiv2(source);
    auto ours = oracle::readWithExiv2(copy);
    ASSERT_TRUE(ours.ok()) << ours.text();
    EXPECT_EQ(ours.thumbnail, theirs.thumbnail);
    // Compression 6 is the TIFF code for JPEG.
    EXPECT_EQ(ours.number("Exif.Thumbnail.Compression"), 6);
    EXPECT_EQ(ours.string("Exif.Photo.ExifVersion"), "48 50 51 48");
    EXPECT_EQ(ours.string("Exif.Photo.ComponentsConfiguration"), "1 2 3 0");
    EXPECT_EQ(ours.number("Exif.Photo.PixelXDimension"), 64);
    EXPECT_EQ(ours.number("Exif.Photo.PixelYDimension"), 48);
    EXPECT_EQ(ours.number("Exif.Image.YCbCrPositioning"), 2);
    EXPECT_TRUE(oracle::readPixels(copy).messages.ok());
}

TEST(ExifCompCopyistEx, FallbacksForAbsentTagsAndAPP0Sources) {
    // exiv2's file has APP0 first and a thumbnail; its Exif IFD lacks FlashpixVersion and ColorSpace.
    Bytes source = jpegWithExiv2Exif(true);
    Copy<Exif_CompCopyistEx> c(source);
    ASSERT_EQ(c.reader.open(), kOK);
    ASSERT_EQ(c.copyist.openOn(c.reader), kOK);
    ASSERT_EQ(c.copyist.copyCompThumbnail(), kOK);
    ASSERT_EQ(c.copyist.copyImage(), kOK);
    ASSERT_EQ(c.copyist.close(), kOK);
    Bytes copy = c.bytes();
    EXPECT_EQ(scanOf(copy), scanOf(source));
    auto theirs = oracle::readWithExiv2(source);
    auto ours = oracle::readWithExiv2(copy);
    ASSERT_TRUE(ours.ok()) << ours.text();
    EXPECT_EQ(ours.thumbnail, theirs.thumbnail);
    // The source has neither this tag nor ColorSpace, so both values are supplied by the copyist.
    // ColorSpace 1 means sRGB.
    EXPECT_EQ(ours.string("Exif.Photo.FlashpixVersion"), "48 49 48 48");
    EXPECT_EQ(ours.number("Exif.Photo.ColorSpace"), 1);
    EXPECT_EQ(ours.string("Exif.Image.XResolution"), "300/1");
    // The source was given 1 here, so the value is taken over from it. The previous test ends with
    // 2 for the same tag.
    EXPECT_EQ(ours.number("Exif.Image.YCbCrPositioning"), 1);
    EXPECT_FALSE(ours.has("Exif.Image.Make")); // only the required tags
}

TEST(ExifCompCopyistEx, AMistypedSourceTagIsReported) {
    // A source whose ResolutionUnit is a LONG: the copy stops with the type error instead of leaving
    // the later required tags without values.
    static const unsigned unit = 2;
    static const TIFF_Rational resolution = {72, 1};
    // Each entry points at its value, so the values must stay alive until the writer has used
    // them. The all-zero entry ends the list.
    static const TIFF_Entry entries[] = {{ExifTag::XResolution, TIFFType::Rational, 1, &resolution},
                                         {ExifTag::YResolution, TIFFType::Rational, 1, &resolution},
                                         {ExifTag::ResolutionUnit, TIFFType::Long, 1, &unit},
                                         {0, 0, 0, nullptr}};
    auto rgb = makeRGB(32, 16, false);
    MemoStream out;
    out.initialize(1u << 20);
    Exif_CompWriter writer(out, 0, entries, nullptr);
    ASSERT_EQ(writer.open(), kOK);
    ASSERT_EQ(writer.writeSubfiles(), kOK);
    ASSERT_EQ(writer.writeRGB(rgb.get()), kOK);
    ASSERT_EQ(writer.close(), kOK);
    Copy<Exif_CompCopyistEx> c(contents(out));
    ASSERT_EQ(c.reader.open(), kOK);
    ASSERT_EQ(c.copyist.openOn(c.reader), kOK);
    // With no copyCompThumbnail call before it, copyImage is where the wrong type comes to light;
    // openOn still accepted the source.
    EXPECT_EQ(c.copyist.copyImage(), kWrongType);
}

// --- damaged sources -------------------------------------------------------------------------------

namespace {
// Opens the reader on a damaged file and, when it opens, runs a copyist over it; only failures are
// allowed, never a crash, a hang or a sanitizer report.
template <class Copyist, class Run> void copyDamaged(const Bytes& damaged, Run run) {
    // Mutated sources write into 64 KiB instead of the default 4 MiB.
    Copy<Copyist> c(damaged, 1u << 16);
    if (c.reader.open() != kOK)
        return;
    if (c.copyist.openOn(c.reader) != kOK)
        return;
    run(c.copyist);
    // close runs whatever the steps before it returned, so closing after a failed or half-finished
    // copy is exercised too. Its result is ignored because an error is a permitted outcome.
    c.copyist.close();
}
} // namespace

TEST(ExifCopyists, DamagedSourcesGiveErrorsNotCrashes) {
    // The image is only 16x16, with a 10x10 thumbnail, because each mutation of these bytes is run
    // through both copyists.
    Bytes source = ourJpeg(4, {Bytes{'X', 'Y', 'Z', 0, 1, 2}}, 16, 16);
    size_t opened = 0;
    testsupport::forEachMutation(source, [&](const Bytes& damaged) {
        copyDamaged<Exif_CompCopyist>(damaged, [&](Exif_CompCopyist& c) {
            // Counts the sources that got past both reader.open and openOn. If none did, the loop
            // would pass without running a single copying step, and the check at the end rules
            // that out.
            ++opened;
            // The && chain stops at the first failure, so a later step runs only on a state that
            // the earlier ones reported as good.
            if (c.copySubfiles() == kOK && c.copyThumbnail() == kOK)
                c.copyImage();
        });
        copyDamaged<Exif_CompCopyistEx>(damaged, [](Exif_CompCopyistEx& c) {
            if (c.copyCompThumbnail() == kOK)
                c.copyImage();
        });
    });
    EXPECT_GT(opened, 0u);
}

} // namespace compcopy_test
