// The still, TIFF and HEIF readers: Exif written by exiv2 into libjpeg-turbo JPEGs and libtiff
// TIFFs, the IFD reader's rules on built fixtures, the conformance table and the held parse.
#include "elib_test_util.h"

#include <tiffio.h>

#include <cstring>

#include "JpegFixture.h"
#include "Mutator.h"
#include "TempDir.h"

namespace elib_reader_test {

using namespace elibtest;
using rawgen::Ifd;

namespace {

// The Exif segment goes first and the others follow in the order given. The picture around them is
// the encoder's default, 64 x 48 at 4:2:0, which later checks rely on.
Bytes JpegWithTiff(const Bytes& tiff, std::vector<Bytes> more = {}, bool keepApp0 = false) {
    std::vector<Bytes> segments = {rawgen::ExifSegment(tiff)};
    segments.insert(segments.end(), more.begin(), more.end());
    return testsupport::WithSegments(testsupport::EncodeJpeg(), segments, keepApp0);
}

Bytes JpegWithExif(const Ifd& ifd0, bool bigEndian = false) {
    return JpegWithTiff(rawgen::BuildTiff(ifd0, bigEndian).bytes);
}

// An Exif structure with every tag the conformance check asks of a JPEG.
Ifd ConformingIfd0(Ifd exif = {}) {
    // A version set by the caller is kept, which lets the conformance cases ask for 0100 or 0232;
    // the tags after it are added whatever the caller passed.
    if (!exif.Has(0x9000)) {
        exif.Undefined(0x9000, {'0', '2', '3', '0'});
    }
    exif.Undefined(0x9101, {1, 2, 3, 0})
        .Undefined(0xA000, {'0', '1', '0', '0'})
        .Short(0xA001, {1})
        .Long(0xA002, {64})
        .Long(0xA003, {48});
    Ifd ifd0;
    ifd0.Rational(0x011A, {{72, 1}}).Rational(0x011B, {{72, 1}}).Short(0x0128, {2}).Short(0x0213, {1});
    ifd0.Sub(0x8769, exif);
    return ifd0;
}

// A TIFF written by libtiff: an RGB image of the given depth in the given byte order.
Bytes LibtiffImage(bool bigEndian, int bits, int width = 16, int height = 8) {
    testsupport::TempDir dir;
    const std::string path = (dir / "image.tif").string();
    // In libtiff's mode string b and l choose big-endian and little-endian output; b does not mean
    // binary as it does for fopen.
    TIFF* t = TIFFOpen(path.c_str(), bigEndian ? "wb" : "wl");
    if (t == nullptr) {
        return {};
    }
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 4);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 72.0);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 72.0);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // One byte value throughout, so the row is right for 8 and 16 bits in either byte order. The
    // default width takes 16 x 3 x 1 = 48 bytes, or 96 at 16 bits.
    std::vector<uint8_t> row(size_t(width) * 3 * (bits / 8), 0x55);
    for (int y = 0; y < height; ++y) {
        TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
    }
    // Closing writes out the directory, so it must come before the file is read back.
    TIFFClose(t);
    return testsupport::ReadFile(path);
}

// Forms a pair with ExpectShootingData: a value changed here must be changed there. The C++ types
// matter, as they decide the TIFF type exiv2 writes, for instance SHORT for uint16_t.
void FillShootingData(Exiv2::ExifData& d) {
    d["Exif.Image.Make"] = "Maker Co";
    d["Exif.Image.Model"] = "Model 7";
    d["Exif.Image.Orientation"] = uint16_t(8);
    d["Exif.Image.Software"] = "Editor 2.1";
    d["Exif.Image.DateTime"] = "2023:05:01 11:00:00";
    d["Exif.Image.Artist"] = "A. Photographer";
    d["Exif.Image.Copyright"] = "Copyright Holder";
    d["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
    d["Exif.Photo.FNumber"] = Exiv2::URational(56, 10);
    d["Exif.Photo.ExposureProgram"] = uint16_t(3);
    d["Exif.Photo.ISOSpeedRatings"] = uint16_t(1600);
    // Built as UNDEFINED from decimal byte values: 48 50 51 48 is 0230, which the reader reports
    // as code 6.
    auto version = Exiv2::Value::create(Exiv2::undefined);
    version->read("48 50 51 48");
    d.add(Exiv2::ExifKey("Exif.Photo.ExifVersion"), version.get());
    auto flashpix = Exiv2::Value::create(Exiv2::undefined);
    flashpix->read("48 49 48 48");
    d.add(Exiv2::ExifKey("Exif.Photo.FlashpixVersion"), flashpix.get());
    d["Exif.Photo.DateTimeOriginal"] = "2023:05:01 10:20:30";
    d["Exif.Photo.SubSecTimeOriginal"] = "123";
    d["Exif.Photo.ExposureBiasValue"] = Exiv2::Rational(-7, 10);
    d["Exif.Photo.MeteringMode"] = uint16_t(5);
    d["Exif.Photo.Flash"] = uint16_t(0x19);
    d["Exif.Photo.FocalLength"] = Exiv2::URational(184, 10);
    d["Exif.Photo.ColorSpace"] = uint16_t(1);
    d["Exif.Photo.FocalLengthIn35mmFilm"] = uint16_t(28);
    d["Exif.Photo.BodySerialNumber"] = "SER123";
    d["Exif.Photo.LensModel"] = "Lens 18mm";
    // exiv2 turns the charset prefix into the eight-byte character code that opens the field, so
    // the text itself begins at byte 8.
    d["Exif.Photo.UserComment"] = "charset=Ascii A comment";
    d["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    Exiv2::URationalValue lat;
    lat.value_ = {{35, 1}, {40, 1}, {3015, 100}};
    d["Exif.GPSInfo.GPSLatitude"] = lat;
}

// Serves JPEG and TIFF alike, so the GPS position, which only the JPEG test checks, is left to
// that test. Rationals are compared as stored, not reduced: 184/10 keeps its numerator of 184,
// while the f-number 56/10 comes back as 56 tenths.
void ExpectShootingData(const _ELIB_RD_STIL_INFO& r) {
    EXPECT_EQ(Text(r.exif.make), "Maker Co");
    EXPECT_EQ(Text(r.exif.model), "Model 7");
    EXPECT_EQ(r.orientation, 8);
    EXPECT_EQ(Text(r.exif.software), "Editor 2.1");
    EXPECT_EQ(Text(r.exif.dateTime), "2023:05:01 11:00:00");
    EXPECT_EQ(Text(r.exif.artist), "A. Photographer");
    EXPECT_EQ(Text(r.exif.copyright), "Copyright Holder");
    EXPECT_EQ(r.exif.exposureTime.num, 1u);
    EXPECT_EQ(r.exif.exposureTime.den, 250u);
    EXPECT_EQ(r.exif.fNumberX10, 56);
    EXPECT_EQ(r.exif.exposureProgram, 3);
    EXPECT_EQ(r.exif.isoSpeedRatings, 1600);
    EXPECT_EQ(r.exifVersion, 6);
    EXPECT_EQ(Text(r.exif.dateTimeOriginal), "2023:05:01 10:20:30");
    EXPECT_EQ(Text(r.exif.subSecTimeOriginal), "123");
    EXPECT_EQ(r.exif.exposureBiasValue.num, -7);
    EXPECT_EQ(r.exif.exposureBiasValue.den, 10);
    EXPECT_EQ(r.exif.meteringMode, 5);
    EXPECT_EQ(r.exif.flash, 0x19);
    EXPECT_EQ(r.exif.focalLength.num, 184u);
    EXPECT_EQ(r.exif.colorSpace, 1);
    EXPECT_EQ(r.exif.focalLengthIn35mmFilm, 28);
    EXPECT_EQ(Text(r.exif.bodySerialNumber), "SER123");
    EXPECT_EQ(Text(r.exif.lensModel), "Lens 18mm");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.exif.userComment + 8), 9), "A comment");
    EXPECT_EQ(r.maker.mk1002, 0x8000) << "no maker note";
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Files written by the oracles.

TEST(ElibReadOracle, ExifWrittenByExiv2IntoALibjpegJpeg) {
    // exiv2 and libjpeg-turbo make these files, so a mistake shared by rawgen's builder and the
    // reader cannot hide here.
    for (bool be : {false, true}) {
        const Bytes jpeg = Exiv2Write(testsupport::EncodeJpeg(), FillShootingData, be);
        // The text after << is evaluated only when the check fails, so front() is not called on an
        // empty list.
        ASSERT_TRUE(Exiv2Messages().empty()) << Exiv2Messages().front();
        Work w;
        const int result = ReadStill(w, jpeg, 1);
        EXPECT_EQ(result, ELIB_OK) << "big-endian " << be;
        const _ELIB_RD_STIL_INFO& r = w.Stil();
        EXPECT_EQ(r.byteOrder, be ? 1 : 0);
        ExpectShootingData(r);
        EXPECT_EQ(Text(r.gps.latitudeRef), "N");
        EXPECT_EQ(r.gps.latitude[2].num, 3015u);
        EXPECT_EQ(r.sofWidth, 64);
        EXPECT_EQ(r.sofHeight, 48);
        EXPECT_EQ(r.sofSampling, 3) << "4:2:0";
    }
}

// Crosses byte order with sample depth. bitsPerSampleKind is a code, not the depth: 1 for 8 bits
// and 2 for 16; mixed or incomplete sets give 255 in the tests further down.
TEST(ElibReadOracle, ExifWrittenByExiv2IntoALibtiffTiff) {
    for (bool be : {false, true}) {
        for (int bits : {8, 16}) {
            const Bytes image = LibtiffImage(be, bits);
            ASSERT_FALSE(image.empty());
            const Bytes tiff = Exiv2Write(image, FillShootingData, be);
            ASSERT_TRUE(Exiv2Messages().empty()) << Exiv2Messages().front();
            Work w;
            EXPECT_EQ(ReadTiff(w, tiff), ELIB_OK) << "big-endian " << be << " bits " << bits;
            const _ELIB_RD_STIL_INFO& r = w.Stil();
            EXPECT_EQ(r.fileKind, ELIB_KIND_TIFF);
            EXPECT_EQ(r.byteOrder, be ? 1 : 0);
            EXPECT_EQ(r.imageWidth, 16u);
            EXPECT_EQ(r.imageLength, 8u);
            EXPECT_EQ(r.bitsPerSampleKind, bits == 8 ? 1 : 2);
            EXPECT_EQ(r.photometricKind, 2);
            EXPECT_EQ(r.samplesPerPixel, 3);
            EXPECT_EQ(r.exif.compression, 1);
            ExpectShootingData(r);
        }
    }
}

TEST(ElibReadOracle, ALibtiffTiffWhoseStripsEndBeyondTheBytesReadGivesFlag1) {
    // The IFDs of a libtiff file follow its strips: exiv2 moves them to the front.
    const Bytes tiff = Exiv2Write(LibtiffImage(false, 8, 64, 64), FillShootingData, false);
    Work w;
    ASSERT_EQ(ReadTiff(w, tiff), ELIB_OK);
    // The strips end at 4000 + 1000 = 5000 and 5000 + 1000 = 6000. Padded to 200 bytes, the file
    // holds all the tags but neither strip, which gives the flag; at 6000 the last strip ends
    // exactly with the file and the read succeeds.
    Bytes strips = rawgen::BuildTiff(Ifd()
                                         .Short(0x0100, {64})
                                         .Short(0x0101, {64})
                                         .Long(0x0111, {4000, 5000})
                                         .Long(0x0117, {1000, 1000})
                                         .Ascii(0x010F, "Cut"),
                                     false)
                       .bytes;
    strips.resize(200, 0);
    EXPECT_EQ(ReadTiff(w, strips), ELIB_RD_THUMB_BEYOND);
    EXPECT_EQ(Text(w.Stil().exif.make), "Cut") << "the metadata is complete";
    strips.resize(6000, 0);
    EXPECT_EQ(ReadTiff(w, strips), ELIB_OK);
}

// ---------------------------------------------------------------------------------------------
// JPEG marker walk.

TEST(ElibReadJpeg, OnlyJfifGivesNoExif) {
    // The walk goes on to the scan, as sosSeen shows, and the absence of Exif is a result of its
    // own, not ELIB_NG. Version code 1 is also what unknown versions get.
    Work w;
    EXPECT_EQ(ReadStill(w, testsupport::EncodeJpeg()), ELIB_RD_NO_EXIF);
    EXPECT_EQ(w.Stil().fileKind, ELIB_KIND_JFIF);
    EXPECT_EQ(w.Stil().exifVersion, 1);
    EXPECT_TRUE(w.Stil().sosSeen);
}

TEST(ElibReadJpeg, NoApplicationSegmentAtAllIsRefused) {
    const Bytes bare = testsupport::WithSegments(testsupport::EncodeJpeg(), {});
    Work w;
    EXPECT_EQ(ReadStill(w, bare), ELIB_NG);
    const Bytes p = {'P', '6', '\n'};
    EXPECT_EQ(ReadStill(w, p), ELIB_NG);
    EXPECT_EQ(w.Stil().fileKind, ELIB_KIND_NONE);
    // FF D9 is the end-of-image marker, where a JPEG has to open with FF D8.
    EXPECT_EQ(ReadStill(w, Bytes{0xFF, 0xD9, 0, 0, 0}), ELIB_NG);
}

TEST(ElibReadJpeg, AnApp1LongerThanTheBytesReadGivesNoExif) {
    const Bytes jpeg = JpegWithExif(ConformingIfd0());
    Work w;
    EXPECT_EQ(ReadStill(w, jpeg), ELIB_OK);
    // Forty bytes end inside the APP1 segment, whose length field promises more. That counts as
    // missing Exif, not as a failed read.
    const Bytes head(jpeg.begin(), jpeg.begin() + 40);
    EXPECT_EQ(ReadStill(w, head), ELIB_RD_NO_EXIF);
}

TEST(ElibReadJpeg, MarkersThatRunOutBeforeTheScanGiveFlag8AndAssumeThreeSamples) {
    const Bytes jpeg = JpegWithExif(ConformingIfd0().Ascii(0x010F, "Head"));
    // The APP1 marker takes bytes 2 and 3. Its length starts at 4 and counts itself but not the
    // marker, so a length of 200 would end the segment at 204. The head passed below keeps two
    // bytes more: the next marker without its length.
    const size_t app1End = 4 + rawgen::ByteWriter::Get16(jpeg.data() + 4, true);
    Work w;
    EXPECT_EQ(ReadStill(w, Bytes(jpeg.begin(), jpeg.begin() + long(app1End) + 2)), ELIB_RD_NO_EXIF);
    // The Exif fields are filled in although the result is ELIB_RD_NO_EXIF, so that result alone
    // does not mean that they are empty.
    EXPECT_EQ(Text(w.Stil().exif.make), "Head");
    EXPECT_EQ(w.Stil().samplesPerPixel, 3);
}

TEST(ElibReadJpeg, OtherApp1AndApp2SegmentsAreSkipped) {
    // XMP travels in APP1 too, so the marker alone does not identify Exif: the reader has to look
    // at how the segment opens and go on to the next one.
    const Bytes xmp = rawgen::XmpSegment("<x:xmpmeta/>");
    const Bytes app2 = rawgen::Segment(0xE2, Bytes(100, 7));
    const Bytes tiff = rawgen::BuildTiff(ConformingIfd0().Ascii(0x0110, "After XMP"), true).bytes;
    const Bytes jpeg =
        testsupport::WithSegments(testsupport::EncodeJpeg(), {xmp, app2, rawgen::ExifSegment(tiff)});
    Work w;
    EXPECT_EQ(ReadStill(w, jpeg), ELIB_OK);
    EXPECT_EQ(Text(w.Stil().exif.model), "After XMP");
    EXPECT_EQ(w.Stil().fileKind, ELIB_KIND_EXIF);
}

// Checks the copied SOF0 and SOS by byte position; both copies begin with the marker itself. The
// sampling codes are 1 for 4:4:4, 2 for 4:2:2 and 3 for 4:2:0.
TEST(ElibReadJpeg, KeepsTheFirstSofAndSosAndTheirTableSelectors) {
    struct Case {
        testsupport::Sampling sampling;
        uint8_t kind;
    } cases[] = {
        {testsupport::Sampling::S444, 1}, {testsupport::Sampling::S422, 2}, {testsupport::Sampling::S420, 3}};
    for (const Case& c : cases) {
        testsupport::JpegOptions o;
        o.sampling = c.sampling;
        o.restartInterval = 1;
        const Bytes jpeg = testsupport::WithSegments(
            testsupport::EncodeJpeg(o),
            {rawgen::ExifSegment(rawgen::BuildTiff(ConformingIfd0(), false).bytes)});
        Work w;
        ASSERT_EQ(ReadStill(w, jpeg), ELIB_OK);
        const _ELIB_RD_STIL_INFO& r = w.Stil();
        EXPECT_EQ(r.sofSampling, c.kind);
        EXPECT_EQ(r.sofPrecision, 8);
        EXPECT_EQ(r.sofComponents, 3);
        EXPECT_EQ(r.sof0[0], 0xFF);
        EXPECT_EQ(r.sof0[1], 0xC0);
        // Marker, length, precision, height, width and component count take ten bytes; then each
        // component has three: identifier, sampling, table. Byte 12 is thus the first component's
        // table and byte 15 the second's.
        EXPECT_EQ(r.sof0[12], 0) << "luma quantisation table";
        EXPECT_EQ(r.sof0[15], 1) << "chroma quantisation table";
        EXPECT_EQ(r.sos[1], 0xDA);
        // Components start at byte 5 of the scan header and take two bytes each, identifier and
        // tables. At byte 8, 0x11 selects DC table 1 and AC table 1 for the second component.
        EXPECT_EQ(r.sos[6], 0x00);
        EXPECT_EQ(r.sos[8], 0x11);
        // sofHeightPos is a position in the whole file, so reading there must give the picture's
        // height again.
        EXPECT_EQ(rawgen::ByteWriter::Get16(jpeg.data() + r.sofHeightPos, true), 48);
    }
    testsupport::JpegOptions progressive;
    progressive.progressive = true;
    Work w;
    // Reads a baseline file into the same work area first, so sof0Seen must be cleared by the next
    // read and is not false merely because nothing had set it.
    ASSERT_EQ(ReadStill(w, JpegWithTiff(rawgen::BuildTiff(ConformingIfd0(), false).bytes)), ELIB_OK);
    const Bytes p =
        testsupport::WithSegments(testsupport::EncodeJpeg(progressive),
                                  {rawgen::ExifSegment(rawgen::BuildTiff(ConformingIfd0(), false).bytes)});
    ASSERT_EQ(ReadStill(w, p), ELIB_OK);
    EXPECT_FALSE(w.Stil().sof0Seen) << "a progressive picture has no SOF0";
}

TEST(ElibReadJpeg, AThumbnailBeyondTheBytesReadOrWithoutSof0GivesFlag1) {
    const Bytes thumb = testsupport::EncodeJpeg({16, 12, 70, testsupport::Sampling::S420, 0, false});
    const auto withThumbnail = [](const Bytes& t) {
        Ifd ifd0 = ConformingIfd0();
        ifd0.Next(Ifd().Short(0x0103, {6}).Short(0x0106, {6}).JpegThumbnail(t));
        return rawgen::BuildTiff(ifd0, false);
    };
    Work w;
    ASSERT_EQ(ReadStill(w, JpegWithTiff(withThumbnail(thumb).bytes), 1), ELIB_OK);
    EXPECT_NE(w.Stil().thumbOffset, 0u);
    EXPECT_EQ(w.Stil().thumbLength, thumb.size());
    EXPECT_EQ(ReadStill(w, JpegWithTiff(withThumbnail(thumb).bytes), 0), ELIB_OK)
        << "without keep the 1st IFD is not read";

    rawgen::Built longer = withThumbnail(thumb);
    // The thumbnail's length: the value field of 0x0202.
    longer.bytes =
        testsupport::WithField(longer.bytes, FieldNamed(longer.fields, "1st IFD 0x0202 offset"), 100000);
    EXPECT_EQ(ReadStill(w, JpegWithTiff(longer.bytes), 1), ELIB_RD_THUMB_BEYOND);

    // A progressive JPEG has an SOF2 header in place of SOF0. This thumbnail lies wholly inside
    // the file and still gets the flag, so ELIB_RD_THUMB_BEYOND does not always mean that bytes
    // are missing.
    testsupport::JpegOptions progressive;
    progressive.progressive = true;
    EXPECT_EQ(ReadStill(w, JpegWithTiff(withThumbnail(testsupport::EncodeJpeg(progressive)).bytes), 1),
              ELIB_RD_THUMB_BEYOND);
}

// ---------------------------------------------------------------------------------------------
// The IFD reader's rules.

TEST(ElibReadIfd, ExifVersionCodes) {
    // Versions 0220 and 0221 share code 5, and 0100 and 0110 share code 2. Code 1 is the answer
    // for the rest: 0232, 1230 and a value of only two bytes.
    const std::pair<const char*, int> cases[] = {{"0230", 6}, {"0221", 5}, {"0220", 5}, {"0210", 4},
                                                 {"0200", 3}, {"0110", 2}, {"0100", 2}, {"0232", 1},
                                                 {"1230", 1}, {"02", 1}};
    for (const auto& [text, code] : cases) {
        Ifd exif;
        exif.Undefined(0x9000, Bytes(text, text + std::strlen(text)));
        Ifd ifd0;
        ifd0.Sub(0x8769, exif);
        Work w;
        ReadStill(w, JpegWithExif(ifd0));
        EXPECT_EQ(w.Stil().exifVersion, code) << text;
    }
}

TEST(ElibReadIfd, ValuesOfBothByteOrdersAndTheirLimits) {
    for (bool be : {false, true}) {
        Ifd ifd0;
        // The width is a SHORT and the length a LONG, and both types must work. A big-endian SHORT
        // fills the first two bytes of the four-byte value field, so reading it as a LONG would
        // give 1234 x 65536 = 80871424.
        ifd0.Short(0x0100, {1234})
            .Long(0x0101, {70000})
            .Short(0x0102, {8, 8, 8})
            .Short(0x0112, {9})
            .Ascii(0x010F, std::string(40, 'M'))
            .Short(0x0106, {6})
            .Rational(0x013E, {{3127, 10000}, {3290, 10000}});
        Work w;
        ASSERT_EQ(ReadTiff(w, rawgen::BuildTiff(ifd0, be).bytes), ELIB_OK);
        const _ELIB_RD_STIL_INFO& r = w.Stil();
        EXPECT_EQ(r.imageWidth, 1234u) << "a SHORT of a big-endian file: " << be;
        EXPECT_EQ(r.imageLength, 70000u);
        EXPECT_EQ(r.bitsPerSampleKind, 1);
        EXPECT_EQ(r.orientation, 0) << "9 is out of range";
        // 31 characters and a terminator fill a field of 32 bytes.
        EXPECT_EQ(Text(r.exif.make), std::string(31, 'M')) << "cut to its field";
        EXPECT_EQ(r.photometricKind, 1);
        EXPECT_EQ(r.exif.whitePoint[1].num, 3290u);
        EXPECT_EQ(r.orientation1st, 0xFFFF);
    }
    Work w;
    // Depths that differ from each other have no code of their own and give 255. An absent
    // orientation reads 0xFFFF, whereas the 9 above gave 0, so the two cases stay distinct.
    ASSERT_EQ(ReadTiff(w, rawgen::BuildTiff(Ifd().Short(0x0102, {8, 16, 8}), false).bytes), ELIB_OK);
    EXPECT_EQ(w.Stil().bitsPerSampleKind, 255);
    EXPECT_EQ(w.Stil().orientation, 0xFFFF) << "absent";
}

TEST(ElibReadIfd, AnEntryCountReachingTheEndReadsNothingOfThatIfd) {
    Ifd gps;
    gps.Ascii(0x0001, "S");
    Ifd ifd0 = ConformingIfd0();
    ifd0.Ascii(0x010F, "Before").Sub(0x8825, gps);
    rawgen::Built built = rawgen::BuildTiff(ifd0, false);
    // Claims 4096 entries of 12 bytes, 49152 in all, in a file padded to 40000. Even the one good
    // entry of the GPS IFD must then stay unread, while the 0th IFD keeps its values.
    built.bytes =
        testsupport::WithField(built.bytes, FieldNamed(built.fields, "GPS IFD entry count"), 0x1000);
    built.bytes.resize(40000, 0);
    Work w;
    EXPECT_EQ(ReadTiff(w, built.bytes, 1), ELIB_RD_IFD_CUT);
    EXPECT_EQ(Text(w.Stil().exif.make), "Before");
    EXPECT_EQ(Text(w.Stil().gps.latitudeRef), "");
}

TEST(ElibReadIfd, ShortFileCountsAreNotReadPastTheirValue) {
    // The 0th IFD's BitsPerSample holds one value in place of three, and the value after it in
    // the file is another tag's: only what the entry holds is taken.
    Ifd ifd0;
    ifd0.Short(0x0102, {16}).Short(0x0103, {16}).Short(0x0106, {16});
    Work w;
    ASSERT_EQ(ReadTiff(w, rawgen::BuildTiff(ifd0, false).bytes), ELIB_OK);
    EXPECT_EQ(w.Stil().bitsPerSampleKind, 255);
}

TEST(ElibReadIfd, StripArraysOfAnotherTypeNameNoData) {
    // Four BYTEs fit the entry; read as LONGs they would run past the end of the file.
    rawgen::Ifd ifd0;
    // As a little-endian LONG the four bytes would be 0x04030201, or 67305985, far past the file.
    // ELIB_OK in place of the beyond flag shows that strip arrays of type BYTE are not followed.
    ifd0.Byte(0x0111, {1, 2, 3, 4}).Byte(0x0117, {1, 2, 3, 4});
    const Bytes tiff = rawgen::BuildTiff(ifd0, false).bytes;
    Work w;
    EXPECT_EQ(ReadTiff(w, tiff), ELIB_OK);
}

TEST(ElibReadIfd, AValueOffsetPastTheEndFailsTheWalk) {
    Ifd ifd0;
    // Thirty characters do not fit in the entry, so the last number is an offset, and it lies far
    // past the file. Unlike a strip beyond the end, this fails the whole read.
    ifd0.RawEntry(0x0131, rawgen::kAscii, 30, 0x7FFFFFF0);
    Work w;
    EXPECT_EQ(ReadTiff(w, rawgen::BuildTiff(ifd0, false).bytes), ELIB_NG);
    Ifd wrap;
    // 0x20000000 rationals of 8 bytes come to 0x100000000, which is 0 in 32 bits: a 32-bit length
    // check would let the entry through.
    wrap.RawEntry(0x013E, rawgen::kRational, 0x20000000, 8);
    EXPECT_EQ(ReadTiff(w, rawgen::BuildTiff(wrap, true).bytes), ELIB_NG) << "count x size beyond 32 bits";
}

// The walk has to notice a pointer back to an IFD it has already entered, or it would not end.
// Offset 8 is where the 0th IFD starts, right after the TIFF header.
TEST(ElibReadIfd, IfdsThatPointAtEachOtherAreRefused) {
    const rawgen::OrwFile loop = SmallOrw([](rawgen::OrwRecipe& s) { s.faults.exifLoop = true; });
    Work w;
    EXPECT_EQ(ReadOrw(w, loop.bytes), ELIB_NG);
    Ifd ifd0;
    ifd0.RawEntry(0x8769, rawgen::kLong, 1, 8); // the Exif IFD is the 0th IFD
    EXPECT_EQ(ReadStill(w, JpegWithExif(ifd0)), ELIB_NG);
    Ifd self;
    self.RawEntry(0x8825, rawgen::kLong, 1, 8).Ascii(0x010F, "x");
    EXPECT_EQ(ReadTiff(w, rawgen::BuildTiff(self, false).bytes, 1), ELIB_NG);
    Ifd minus;
    // Adding the two bytes of the entry count to 0xFFFFFFFF wraps to 1 in 32 bits, so a 32-bit sum
    // cannot serve as the bounds check.
    minus.RawEntry(0x8769, rawgen::kLong, 1, 0xFFFFFFFF);
    EXPECT_EQ(ReadTiff(w, rawgen::BuildTiff(minus, false).bytes), ELIB_NG);
}

// Reads one maker note twice, the second time with byte 8, right after the signature, changed to
// 13. The note is then passed over as a whole while the rest of the file still reads.
TEST(ElibReadMaker, TheSignatureMustBeFollowedBy12) {
    Ifd maker;
    maker.AsciiN(0x1000, "NORMAL ", 8).Short(0x1001, {4});
    rawgen::Built note = rawgen::BuildMakerNote(maker);
    Ifd exif;
    exif.MakerNoteBytes(note.bytes);
    Work w;
    ASSERT_EQ(ReadStill(w, JpegWithExif(ConformingIfd0(exif).Ascii(0x010F, "Make"))), ELIB_OK);
    EXPECT_EQ(w.Stil().makerQuality, 3);
    EXPECT_EQ(w.Stil().maker.mk1001, 4);
    note.bytes[8] = 13;
    Ifd exif13;
    exif13.MakerNoteBytes(note.bytes);
    ASSERT_EQ(ReadStill(w, JpegWithExif(ConformingIfd0(exif13).Ascii(0x010F, "Make"), true), 1), ELIB_OK);
    EXPECT_EQ(w.Stil().maker.mk1001, 0xFFFF) << "the maker IFD is skipped";
    EXPECT_EQ(Text(w.Stil().exif.make), "Make") << "the other IFDs are read";
    // The lookup works on the parse kept by the read above, which is why that read passes 1 for
    // keep.
    _ELIB_READ_HOLD_TAG t{};
    EXPECT_EQ(elibReadHoldTag(ELIB_IFD_EXIF, 0x927C, &t), ELIB_NG) << "the maker-note tag is cleared";
}

// The texts are compared with their padding to seven characters: the word FINE gives 2 with three
// blanks after it and 0 without them. Zero is also the code for an unknown text.
TEST(ElibReadMaker, QualityTextsNeedTheirBlanks) {
    const std::pair<const char*, uint8_t> cases[] = {{"Hi     ", 1}, {"FINE   ", 2}, {"NORMAL ", 3},
                                                     {"BASIC  ", 4}, {"TINY   ", 5}, {"SP FINE", 6},
                                                     {"FINE", 0},    {"OTHER  ", 0}};
    for (const auto& [text, code] : cases) {
        // The binding by copy: clang 14 cannot capture structured bindings.
        const rawgen::OrwFile f = SmallOrw([text = text](rawgen::OrwRecipe& s) { s.quality = text; });
        Work w;
        ASSERT_EQ(ReadOrw(w, f.bytes), ELIB_OK);
        EXPECT_EQ(w.Stil().makerQuality, code) << text;
    }
}

// The library's table gives each tag a size. A shorter value in the file is filled up with zeros
// to that size, so bytes of the neighbouring value do not get into the field.
TEST(ElibReadMaker, ShortTagsArePaddedToTheirTableSizeWithoutReadingFurther) {
    Ifd maker;
    maker.Short(0x1023, {77}).AsciiN(0x0010, "SHORT", 6).SShort(0x1040, {-24}).SShort(0x144E, {-3});
    Ifd exif;
    exif.MakerNote(maker);
    Work w;
    ASSERT_EQ(ReadStill(w, JpegWithExif(ConformingIfd0(exif)), 1), ELIB_OK);
    const ELIB_MAKER_FIELDS& m = w.Stil().maker;
    EXPECT_EQ(m.mk1023[0], 77);
    EXPECT_EQ(m.mk1023[1], 0) << "the table's second value, absent from the file";
    EXPECT_EQ(Text(m.mk0010), "SHORT");
    EXPECT_EQ(m.mk1040, -24);
    // The cast brings back the sign of the stored 16 bits: 0xFFFD is -3.
    EXPECT_EQ(int16_t(m.mk144E), -3);
    _ELIB_READ_HOLD_TAG t{};
    ASSERT_EQ(elibReadHoldTag(ELIB_IFD_MAKER, 0x0010, &t), ELIB_OK);
    EXPECT_EQ(t.count, 48u) << "kept at the table's size";
    EXPECT_EQ(t.value[5], 0);
    EXPECT_EQ(t.value[47], 0);
    ASSERT_EQ(elibReadHoldTag(ELIB_IFD_MAKER, 0x1023, &t), ELIB_OK);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(t.value) % 2, 0u) << "SHORT values start at even positions";
}

// Copies the smaller of the number in tag 1427 and the number the file holds, and leaves the rest
// zero: 2 with three values gives 5, 6, 0, while 5 gives 5, 6, 7, 0, 0. With 0xFFFF in tag 1427
// nothing is copied.
TEST(ElibReadMaker, Tag1428IsCopiedOnlyAsFarAsTheFileHoldsIt) {
    struct Case {
        uint16_t count1427;
        std::vector<uint16_t> values;
        std::vector<uint16_t> expected;
    } cases[] = {
        {2, {5, 6, 7}, {5, 6, 0}},
        {5, {5, 6, 7}, {5, 6, 7, 0, 0}},
        {0xFFFF, {5, 6}, {0, 0}},
    };
    for (const Case& c : cases) {
        Ifd maker;
        maker.Short(0x1427, {c.count1427}).Short(0x1428, c.values);
        Ifd exif;
        exif.MakerNote(maker);
        Work w;
        ASSERT_EQ(ReadStill(w, JpegWithExif(ConformingIfd0(exif))), ELIB_OK);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(w.Stil().maker.mk1428[i], c.expected[i]) << "1427 = " << c.count1427 << " value " << i;
        }
    }
}

// Both values decide: the pair 3, 0 becomes 1, but a 3 followed by 2 stays 3 and a 2 followed by 0
// stays 2.
TEST(ElibReadMaker, Tag4510Of3WithAZeroAfterItBecomes1) {
    const std::pair<std::vector<uint16_t>, uint16_t> cases[] = {{{3, 0}, 1}, {{3, 2}, 3}, {{2, 0}, 2}};
    for (const auto& [values, expected] : cases) {
        Ifd maker;
        maker.Short(0x4510, values);
        Ifd exif;
        exif.MakerNote(maker);
        Work w;
        ASSERT_EQ(ReadStill(w, JpegWithExif(ConformingIfd0(exif))), ELIB_OK);
        EXPECT_EQ(w.Stil().maker.mk4510, expected);
    }
}

TEST(ElibReadMaker, RegionOfInterestDirectoryIsReadThroughTag4282) {
    // The maker note ends with the directory; tag 4282 holds its offset from the signature and
    // its length.
    Ifd maker;
    // Room for two LONGs. Eight bytes do not fit in the entry itself, so they are stored outside
    // it, where SetOutOfLine fills them in once the directory's place is known.
    maker.Short(0x1001, {1}).Undefined(0x4282, Bytes(8, 0));
    rawgen::Built note = rawgen::BuildMakerNote(maker);
    // The directory goes at the end of the note, so its offset is the note's present size, which
    // must be taken before the insert.
    const uint32_t at = uint32_t(note.bytes.size());
    rawgen::ByteWriter dir(false);
    // An entry count, two entries and a zero link: 2 + 12 + 12 + 4 = 30 bytes, the length later
    // stored in the tag's second LONG.
    dir.U16(2)
        .U16(0x0100)
        .U16(rawgen::kLong)
        .U32(1)
        .U32(7)
        .U16(0x1000)
        .U16(rawgen::kShort)
        .U32(1)
        .U32(3)
        .U32(0);
    note.bytes.insert(note.bytes.end(), dir.Data().begin(), dir.Data().end());
    const rawgen::Field tag4282 = FieldNamed(note.fields, "maker IFD 0x4282 offset");
    SetOutOfLine(note.bytes, tag4282, 0, at);
    SetOutOfLine(note.bytes, tag4282, 1, uint32_t(dir.Size()));
    Ifd exif;
    exif.MakerNoteBytes(note.bytes);
    const Bytes jpeg = JpegWithExif(ConformingIfd0(exif));
    Work work;
    ASSERT_EQ(ReadStill(work, jpeg, 1), ELIB_OK);
    ELIB_ROI_INFO info{};
    ASSERT_EQ(elibReadRoiInfoMoreDetailsTag(&info), ELIB_OK);
    EXPECT_EQ(info.t0100, 7u);
    EXPECT_EQ(info.t1000, 3);
    Work other;
    ASSERT_EQ(SR_elibRdGetInfoStill(jpeg.data(), other.Area(), jpeg.size(), ELIB_WORK_AREA_SIZE, 1), ELIB_OK);
    EXPECT_EQ(SR_elibReadRoiInfoMoreDetailsTag(&info), ELIB_OK);
    // A kept read of a file without a maker note replaces the earlier parse, so the lookup fails
    // and does not answer from the old directory.
    ASSERT_EQ(ReadStill(work, JpegWithExif(ConformingIfd0()), 1), ELIB_OK);
    EXPECT_EQ(elibReadRoiInfoMoreDetailsTag(&info), ELIB_NG) << "no maker note";
}

// ---------------------------------------------------------------------------------------------
// Conformance.

// A 1st IFD with the JPEG-thumbnail set of tags.
Ifd Thumbnail1st(const Bytes& thumb) {
    // Sets no 0x0106; a case that needs the tag adds it to the result.
    return Ifd()
        .Short(0x0103, {6})
        .Rational(0x011A, {{72, 1}})
        .Rational(0x011B, {{72, 1}})
        .Short(0x0128, {2})
        .JpegThumbnail(thumb);
}

// Every tag of full conformance but the thumbnail, with this Interoperability index and version.
Ifd FullyConforming(const char* index, const char* version) {
    // e carries no version, so ConformingIfd0 adds 0230. The Interoperability IFD hangs from the
    // Exif IFD, not from the 0th, and four bytes are copied from version, so it must hold at least
    // four characters.
    Ifd e;
    e.Ascii(0x9003, "2024:01:01 00:00:00").Ascii(0x9004, "2024:01:01 00:00:00");
    e.Sub(0xA005, Ifd().Ascii(0x0001, index).Undefined(0x0002, Bytes(version, version + 4)));
    Ifd i0 = ConformingIfd0(e);
    i0.Ascii(0x010F, "M").Ascii(0x0110, "N");
    return i0;
}

TEST(ElibConformance, ClassifiesJpegsByTheirTags) {
    // The expected index is state of the library, not of a work area: it must be set before the
    // reads and is set back to empty at the end, or later tests would run with R98.
    ELIB_EEPROM_DATA init{};
    std::strcpy(init.interopIndex, "R98");
    elibInitialize(&init);
    const Bytes thumb = testsupport::EncodeJpeg({16, 12, 70, testsupport::Sampling::S420, 0, false});
    struct Case {
        const char* what;
        std::function<Ifd()> build;
        int keep;
        uint8_t kind;
        // Expected to be 1 only where the file's index equals the R98 set above and its
        // Interoperability version is 0100.
        uint8_t interop;
    } cases[] = {
        {"complete, no thumbnail", [] { return ConformingIfd0(); }, 0, ELIB_KIND_EXIF, 0},
        {"without YCbCrPositioning", [] { return ConformingIfd0().Remove(0x0213); }, 0, ELIB_KIND_JFIF, 0},
        {"without PixelYDimension",
         [] {
             Ifd e;
             e.Undefined(0x9000, {'0', '2', '2', '0'});
             Ifd i0 = ConformingIfd0(e);
             return i0;
         },
         0, ELIB_KIND_EXIF, 0},
        {"version 0100 with 9000 and 9101",
         [] {
             Ifd e;
             e.Undefined(0x9000, {'0', '1', '0', '0'});
             return ConformingIfd0(e);
         },
         0, ELIB_KIND_EXIF, 0},
        {"unknown version",
         [] {
             Ifd e;
             e.Undefined(0x9000, {'0', '2', '3', '2'});
             return ConformingIfd0(e);
         },
         0, ELIB_KIND_JFIF, 0},
        {"YCbCr JPEG thumbnail",
         [&] {
             Ifd i0 = ConformingIfd0();
             i0.Next(Thumbnail1st(thumb).Short(0x0106, {6}));
             return i0;
         },
         1, ELIB_KIND_EXIF, 0},
        {"thumbnail without its resolution",
         [&] {
             Ifd i0 = ConformingIfd0();
             // Leaves out the three resolution tags that Thumbnail1st sets; that difference from
             // the case before turns the kind from Exif to JFIF.
             i0.Next(Ifd().Short(0x0103, {6}).Short(0x0106, {6}).JpegThumbnail(thumb));
             return i0;
         },
         1, ELIB_KIND_JFIF, 0},
        {"fully conforming with the expected index",
         [&] { return FullyConforming("R98", "0100").Next(Thumbnail1st(thumb)); }, 1, ELIB_KIND_EXIF, 1},
        {"fully conforming but another index and no version", [&] { return FullyConforming("R03", "0200"); },
         1, ELIB_KIND_EXIF, 0},
    };
    for (const Case& c : cases) {
        Work w;
        const int r = ReadStill(w, JpegWithExif(c.build()), c.keep);
        EXPECT_TRUE(r == ELIB_OK) << c.what << " result " << r;
        EXPECT_EQ(w.Stil().fileKind, c.kind) << c.what;
        EXPECT_EQ(w.Stil().interopVersion, c.interop) << c.what;
    }
    const ELIB_EEPROM_DATA none{};
    elibInitialize(&none);
}

// With the complete RGB set, version 0230 gives code 6 and 0100 gives 2; without RowsPerStrip the
// code falls back to 1. The read itself succeeds each time.
TEST(ElibConformance, ATiffKeepsItsVersionOnlyWithTheRgbSet) {
    const auto rgbTiff = [](const char* version, bool complete) {
        Ifd exif;
        exif.Undefined(0x9000, Bytes(version, version + 4))
            .Undefined(0xA000, {'0', '1', '0', '0'})
            .Short(0xA001, {1});
        Ifd ifd0;
        ifd0.Short(0x0100, {4})
            .Short(0x0101, {4})
            .Short(0x0102, {8, 8, 8})
            .Short(0x0103, {1})
            .Short(0x0106, {2});
        // One strip of 4 x 4 pixels of 3 bytes, 48 bytes from offset 8, ends at 56 and so lies
        // inside the file.
        ifd0.Long(0x0111, {8}).Short(0x0115, {3}).Long(0x0116, {4}).Long(0x0117, {48});
        ifd0.Rational(0x011A, {{72, 1}}).Rational(0x011B, {{72, 1}}).Short(0x0128, {2}).Sub(0x8769, exif);
        if (!complete) {
            ifd0.Remove(0x0116);
        }
        Bytes b = rawgen::BuildTiff(ifd0, false).bytes;
        b.resize(b.size() + 64, 0);
        return b;
    };
    Work w;
    ASSERT_EQ(ReadTiff(w, rgbTiff("0230", true)), ELIB_OK);
    EXPECT_EQ(w.Stil().exifVersion, 6);
    ASSERT_EQ(ReadTiff(w, rgbTiff("0230", false)), ELIB_OK);
    EXPECT_EQ(w.Stil().exifVersion, 1) << "RowsPerStrip missing";
    ASSERT_EQ(ReadTiff(w, rgbTiff("0100", true)), ELIB_OK);
    EXPECT_EQ(w.Stil().exifVersion, 2);
    Bytes ycc = rgbTiff("0230", true);
    ASSERT_EQ(ReadTiff(w, ycc), ELIB_OK);
    EXPECT_EQ(w.Stil().fileKind, ELIB_KIND_TIFF);
}

// ---------------------------------------------------------------------------------------------
// TIFF with an embedded JPEG, HEIF, the held parse.

TEST(ElibReadTiff, KeepReadsTheEmbeddedJpegNamedByTagC4FA) {
    // The outer and inner files name different models, so the model tells which one was read. Kind
    // and byte order still describe the outer, big-endian TIFF, though the Exif in the JPEG is
    // little-endian.
    const Bytes inner = JpegWithExif(ConformingIfd0().Ascii(0x0110, "Inner").Short(0x0112, {3}));
    Ifd ifd0;
    ifd0.Short(0x0100, {4}).Ascii(0x0110, "Outer").Short(0x0112, {3});
    // Four LONGs, the JPEG's offset and length first. The offset stays 0 until the TIFF is built,
    // because the JPEG is appended at its end and the size is not known earlier.
    ifd0.Long(0xC4FA, {0, uint32_t(inner.size()), 11, 12});
    rawgen::Built built = rawgen::BuildTiff(ifd0, true);
    const uint32_t at = uint32_t(built.bytes.size());
    built.bytes.insert(built.bytes.end(), inner.begin(), inner.end());
    const rawgen::Field c4fa = FieldNamed(built.fields, "0th IFD 0xC4FA offset");
    SetOutOfLine(built.bytes, c4fa, 0, at);
    Work w;
    ASSERT_EQ(ReadTiff(w, built.bytes, 0), ELIB_OK);
    EXPECT_EQ(Text(w.Stil().exif.model), "Outer") << "without keep: the TIFF itself";
    ASSERT_EQ(ReadTiff(w, built.bytes, 1), ELIB_OK);
    const _ELIB_RD_STIL_INFO& r = w.Stil();
    EXPECT_EQ(Text(r.exif.model), "Inner");
    EXPECT_EQ(r.fileKind, ELIB_KIND_TIFF);
    EXPECT_EQ(r.byteOrder, 1);
    EXPECT_EQ(r.tiffJpeg[0], at);
    EXPECT_EQ(r.tiffJpeg[1], inner.size());
    EXPECT_EQ(r.tiffJpeg[3], 12u);
    EXPECT_EQ(r.tiffBase, 0u);

    // The first offset is the end of the file, with no bytes left for the JPEG. With the second,
    // offset plus length wraps in 32 bits and could pass for a small number.
    for (uint32_t bad : {uint32_t(built.bytes.size()), 0xFFFFFFF0u}) {
        Bytes broken = built.bytes;
        SetOutOfLine(broken, c4fa, 0, bad);
        EXPECT_EQ(ReadTiff(w, broken, 1), ELIB_NG) << "embedded JPEG at " << bad;
    }
}

// The bytes are a single ftyp box of 24 bytes, so the file names a HEIF brand but holds no items.
// A missing Exif item gives ELIB_RD_NO_EXIF, a null file ELIB_NG.
TEST(ElibReadHeif, AFileWithoutAnExifItemGivesTheFacadesNotFound) {
    const unsigned char heif[] = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c',
                                  0, 0, 0, 0,  'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'};
    Work w;
    EXPECT_EQ(elibRdGetInfoHeif(heif, w.Area(), sizeof heif, ELIB_WORK_AREA_SIZE, 0), ELIB_RD_NO_EXIF);
    EXPECT_EQ(elibRdGetInfoHeif(nullptr, w.Area(), sizeof heif, ELIB_WORK_AREA_SIZE, 0), ELIB_NG);
    uint64_t offset = 0, size = 0;
    EXPECT_NE(elibRdGetHeifXmpOffsetSize(heif, sizeof heif, &offset, &size), 0);
    EXPECT_EQ(SR_elibRdGetInfoAvi(heif, w.Area(), sizeof heif, ELIB_WORK_AREA_SIZE, 0), ELIB_OK);
}

// stilInfo points at the work area itself, not at a copy, so w must outlive each use of hold and
// each tag lookup made through it.
TEST(ElibHold, AccessStoresAndLoadsTheSlots) {
    const Bytes a = JpegWithExif(ConformingIfd0().Ascii(0x0110, "Held"));
    Work w;
    ASSERT_EQ(ReadStill(w, a, 1), ELIB_OK);
    _ELIB_HOLD_DATA hold{};
    ASSERT_EQ(elibAccessHoldData(&hold, 0, 0), ELIB_OK);
    EXPECT_EQ(static_cast<void*>(hold.stilInfo), w.Area());
    EXPECT_EQ(hold.allInfo, nullptr);
    // After this call the SR_ lookup finds the parse that the plain ReadStill made, so a held
    // parse can be handed from one family of calls to the other without reading the file again.
    ASSERT_EQ(elibAccessHoldData(&hold, 1, 1), ELIB_OK);
    _ELIB_READ_HOLD_TAG t{};
    ASSERT_EQ(SR_elibReadHoldTag(ELIB_IFD_0TH, 0x0110, &t), ELIB_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.value)), "Held");
    EXPECT_EQ(elibAccessHoldData(&hold, 2, 0), ELIB_NG);

    const ELIB_IFD_DATA* desc = elibGetHoldIfdData(ELIB_IFD_0TH, &hold);
    const uint8_t* pool = elibGetHoldValueData(ELIB_IFD_0TH, &hold);
    ASSERT_NE(desc, nullptr);
    ASSERT_NE(pool, nullptr);
    const _ELIB_TAG_TBL* rows = elibGetTagTbl(ELIB_IFD_0TH);
    bool found = false;
    // Descriptors run parallel to the rows of the tag table: entry i describes row i, and position
    // counts from the start of that IFD's value pool. present is tested first, so the position of
    // an absent tag is not used.
    for (uint32_t i = 0; i < elibGetTotalTagCount(ELIB_IFD_0TH); ++i) {
        if (rows[i].tag == 0x0110) {
            found = desc[i].present &&
                    std::string(reinterpret_cast<const char*>(pool + desc[i].position)) == "Held";
        }
    }
    EXPECT_TRUE(found);
    // The file has no Interoperability IFD, and the answer for it is null, as it is for a null
    // hold, so callers have to test the pointer.
    EXPECT_EQ(elibGetHoldIfdData(ELIB_IFD_INTEROP, &hold), nullptr);
    EXPECT_EQ(elibGetHoldValueData(ELIB_IFD_0TH, nullptr), nullptr);
}

} // namespace elib_reader_test
