// The files the simulated camera delivers, read by the library's own Exif readers and rewriters and
// by independent readers (libjpeg-turbo, libtiff, libheif, exiv2), whose warnings fail the test.
#include "SimDevelopTestSupport.h"

#include <tiffio.h>

#include <libheif/heif.h>

#include <exiv2/exiv2.hpp>

#include <opencv2/imgproc.hpp>

#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "ImageClass.h"
#include "JpegFixture.h"
#include "SimEncode.h"
#include "SimHeif.h"
#include "TempDir.h"
#include "exif.h"
#include "exif_heif.h"

namespace simoutput_test {

using namespace simtest;

namespace {

using rawgen::Bytes;

// ---- Readers and their complaints -----------------------------------------------------------

std::vector<std::string>& Complaints() {
    // The libtiff and exiv2 callbacks carry no user pointer, so they and the fixture meet in this
    // one list. It is built on first use and lives for the whole process, which is why SetUp has
    // to empty it before each test.
    static std::vector<std::string> complaints;
    return complaints;
}

// Has the signature libtiff wants for both its warning and its error handler, so either kind of
// message lands in the same list. The module name may be null, and a message longer than 1023
// characters is cut rather than overrunning the buffer.
void Complain(const char* module, const char* format, va_list args) {
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    Complaints().push_back(std::string(module != nullptr ? module : "") + ": " + text);
}

// The library's Exif reader with a work area of its own.
class ExifRead {
public:
    // Eight-byte elements give the area the alignment the info structure is read with, and the
    // vector starts out zeroed. The readers are told ELIB_WORK_AREA_SIZE bytes, so that constant
    // must stay a multiple of 8 for the vector to cover them.
    ExifRead() : m_area(ELIB_WORK_AREA_SIZE / 8) {}
    void* Area() { return m_area.data(); }
    // The reader leaves its result at the start of the work area, so this is meaningful only after
    // one of the elibRdGetInfo calls has filled Area(). The reference is a view into this object
    // and must not outlive it.
    const _ELIB_RD_STIL_INFO& Info() const {
        return *reinterpret_cast<const _ELIB_RD_STIL_INFO*>(m_area.data());
    }

private:
    std::vector<uint64_t> m_area;
};

// What the conversion hands the rotators: the new orientation and the file's own texts.
ELIB_REWRITE_DATA Rewrite(int orientation) {
    // Value initialisation zeroes whatever is not set below. The copies use sizeof, so the
    // terminating null goes along: the date is 19 characters and takes 20 bytes.
    ELIB_REWRITE_DATA rewrite{};
    rewrite.orientation = orientation;
    static constexpr char kSoftware[] = "OV-1 Ver.1.0";
    static constexpr char kDate[] = "2024:05:01 10:20:30";
    static_assert(sizeof kDate <= sizeof rewrite.dateTime);
    std::memcpy(rewrite.software, kSoftware, sizeof kSoftware);
    std::memcpy(rewrite.dateTime, kDate, sizeof kDate);
    return rewrite;
}

// libtiff knows the embedded-JPEG tag of the 0th IFD, as a reader of these files does.
TIFFExtendProc gParentExtender = nullptr;
// Registers four LONGs with a fixed count, so TIFFGetField hands back just a pointer to the four
// values and no count. Without the entry libtiff would warn about an unknown tag, and a warning
// fails the test.
const TIFFFieldInfo kEmbeddedJpegField[] = {
    {0xC4FA, 4, 4, TIFF_LONG, FIELD_CUSTOM, 1, 0, const_cast<char*>("EmbeddedJpeg")},
};
// libtiff calls this whenever it sets up a default directory, so the tag is known for each file
// opened. An extender that was installed earlier is still called, so its tags are not lost.
void ExtendTags(TIFF* tiff) {
    TIFFMergeFieldInfo(tiff, kEmbeddedJpegField, 1);
    if (gParentExtender != nullptr)
        gParentExtender(tiff);
}

// Installs the message handlers once per suite and turns whatever they collect into a test
// failure. A test using this fixture therefore also checks that libtiff and exiv2 had nothing to
// complain about, even where it states no such expectation.
class DeliveredFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TIFFSetWarningHandler(Complain);
        TIFFSetErrorHandler(Complain);
        // This must run once per process, although the function runs for each suite that uses the
        // fixture, TiffFiles included. A second TIFFSetTagExtender would return ExtendTags as its
        // own parent, and ExtendTags would then call itself without end.
        static const bool extended = [] {
            gParentExtender = TIFFSetTagExtender(ExtendTags);
            return true;
        }();
        (void)extended;
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
        // The level is ignored here because the line above already lets through only warnings and
        // errors.
        Exiv2::LogMsg::setHandler([](int, const char* message) { Complaints().emplace_back(message); });
    }
    void SetUp() override { Complaints().clear(); }
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list. It shows the first complaint only; later ones are often consequences of
    // it.
    void TearDown() override { EXPECT_TRUE(Complaints().empty()) << Complaints().front(); }

    // exiv2's view of a JPEG's Exif.
    static Exiv2::ExifData ExifOfJpeg(const Bytes& jpeg) {
        // The image object ends with this function, so the tags are returned by value. Data that
        // exiv2 cannot recognise as an image makes open throw, which ends the test as a failure.
        auto image = Exiv2::ImageFactory::open(jpeg.data(), long(jpeg.size()));
        image->readMetadata();
        return image->exifData();
    }

    // A missing tag gives the text "(none)", so a comparison fails with a readable message instead
    // of dereferencing the end iterator.
    static std::string Value(const Exiv2::ExifData& exif, const char* key) {
        const auto found = exif.findKey(Exiv2::ExifKey(key));
        return found == exif.end() ? std::string("(none)") : found->toString();
    }
};

// In these tests file type 7 yields a JPEG, 9 an 8-bit TIFF, 11 a 16-bit TIFF and 18 a HEIF.
// Colour space 2 is used where Adobe RGB is expected, and the default of 1 elsewhere.
CAMKIT_RAWSettings Output(long fileType, long colourSpace = 1) {
    CAMKIT_RAWSettings settings = Settings();
    settings.lFileType = fileType;
    settings.lColorSpace = colourSpace;
    return settings;
}

// ---- JPEG -------------------------------------------------------------------------------------

TEST_F(DeliveredFiles, TheJpegStartsWithItsExifAndDecodesCleanly) {
    const rawgen::OrwFile file = Generated(192, 128);
    const DevelopedImage image = DevelopFile(file, Output(7));
    const Bytes jpeg = BytesOf(image);
    // The two comparisons that follow read the first 16 bytes, so the size has to be settled
    // first, with an assertion that stops the test.
    ASSERT_GT(jpeg.size(), 20u);
    // Start of image followed directly by APP1, so no JFIF segment comes before the Exif.
    EXPECT_EQ(std::memcmp(jpeg.data(), "\xFF\xD8\xFF\xE1", 4), 0);
    // Offset 6 skips the two markers and the two-byte segment length. The Exif signature must be
    // followed by a little-endian TIFF header: "II", then 42 as the bytes "*\0".
    EXPECT_EQ(std::memcmp(jpeg.data() + 6, "Exif\0\0II*\0", 10), 0);
    EXPECT_EQ(image.format, CAMKIT_FORMAT_JPEG);
    EXPECT_EQ(image.bitDepth, 8);
    int width = 0, height = 0;
    EXPECT_TRUE(testsupport::DecodesCleanly(jpeg, &width, &height));
    EXPECT_EQ(cv::Size(width, height), cv::Size(192, 128));

    const Exiv2::ExifData exif = ExifOfJpeg(jpeg);
    EXPECT_EQ(Value(exif, "Exif.Image.Make"), "ORVANTIS");
    EXPECT_EQ(Value(exif, "Exif.Image.Model"), "OV-1");
    EXPECT_EQ(Value(exif, "Exif.Image.Software"), "OV-1 Ver.1.0");
    EXPECT_EQ(Value(exif, "Exif.Image.DateTime"), "2024:05:01 10:20:30");
    EXPECT_EQ(Value(exif, "Exif.Photo.DateTimeOriginal"), "2024:05:01 10:20:30");
    EXPECT_EQ(Value(exif, "Exif.Image.Orientation"), "1");
    EXPECT_EQ(Value(exif, "Exif.Photo.PixelXDimension"), "192");
    EXPECT_EQ(Value(exif, "Exif.Photo.PixelYDimension"), "128");
    EXPECT_EQ(Value(exif, "Exif.Photo.ColorSpace"), "1");
    EXPECT_EQ(Value(exif, "Exif.Iop.InteroperabilityIndex"), "R98");
    // Compression 6 marks the thumbnail in the 1st IFD as a JPEG, so it can be taken out and
    // decoded on its own.
    EXPECT_EQ(Value(exif, "Exif.Thumbnail.Compression"), "6");
    const Exiv2::DataBuf thumbnail = Exiv2::ExifThumbC(exif).copy();
    int thumbWidth = 0, thumbHeight = 0;
    EXPECT_TRUE(testsupport::DecodesCleanly(Bytes(thumbnail.pData_, thumbnail.pData_ + thumbnail.size_),
                                            &thumbWidth, &thumbHeight));
    // The thumbnail keeps the picture's proportions at 160 wide: 128 * 160 / 192 = 106.67, rounded
    // to 107.
    EXPECT_EQ(cv::Size(thumbWidth, thumbHeight), cv::Size(160, 107));

    ExifRead read;
    EXPECT_EQ(elibRdGetInfoStill(jpeg.data(), read.Area(), jpeg.size(), ELIB_WORK_AREA_SIZE, 0), ELIB_OK);
    EXPECT_EQ(read.Info().fileKind, ELIB_KIND_EXIF) << "a conforming Exif";
    EXPECT_EQ(read.Info().orientation, 1);
    EXPECT_EQ(read.Info().exifVersion, 6);
    EXPECT_EQ(read.Info().sofWidth, 192);
    EXPECT_EQ(read.Info().sofHeight, 128);
    // Exactly three characters are taken, so the check does not depend on a terminator after them.
    EXPECT_EQ(std::string(read.Info().interopIndex, 3), "R98");
}

TEST_F(DeliveredFiles, AdobeRGBIsAnnouncedAsDcfAdobeRGB) {
    const DevelopedImage image = DevelopFile(Generated(96, 64), Output(7, 2));
    const Exiv2::ExifData exif = ExifOfJpeg(BytesOf(image));
    // 65535 is Exif's "uncalibrated". Exif has no value of its own for Adobe RGB, so DCF readers
    // recognise it by this value together with the index "R03".
    EXPECT_EQ(Value(exif, "Exif.Photo.ColorSpace"), "65535");
    EXPECT_EQ(Value(exif, "Exif.Iop.InteroperabilityIndex"), "R03");
}

TEST_F(DeliveredFiles, TheOrientationComesFromTheFile) {
    // Shot orientation to delivered orientation. The four pure rotations pass through unchanged,
    // while the mirrored ones tried here, 2 and 5, are delivered as 1.
    const std::map<uint16_t, uint16_t> expected = {{1, 1}, {3, 3}, {6, 6}, {8, 8}, {2, 1}, {5, 1}};
    for (const auto& [shot, delivered] : expected) {
        const rawgen::OrwFile file = Generated(96, 64, rawgen::Scene::Chart, shot);
        const Bytes jpeg = BytesOf(DevelopFile(file, Output(7)));
        EXPECT_EQ(Value(ExifOfJpeg(jpeg), "Exif.Image.Orientation"), std::to_string(delivered))
            << "shot " << shot;
        // The thumbnail's IFD has an orientation of its own and must agree with the main one, or a
        // viewer would turn the two differently.
        EXPECT_EQ(Value(ExifOfJpeg(jpeg), "Exif.Thumbnail.Orientation"), std::to_string(delivered));
        ExifRead read;
        ASSERT_EQ(elibRdGetInfoStill(jpeg.data(), read.Area(), jpeg.size(), ELIB_WORK_AREA_SIZE, 0), ELIB_OK);
        EXPECT_EQ(read.Info().orientation, delivered) << "shot " << shot;
    }
}

TEST_F(DeliveredFiles, TheLibraryTurnsTheDeliveredJpeg) {
    Bytes jpeg = BytesOf(DevelopFile(Generated(96, 64), Output(7)));
    ExifRead read;
    // The last argument is 1 wherever a rotation of the same buffer follows, and 0 for reads that
    // only look at the file. The order matters: the read comes first, then the rotator on the same
    // bytes.
    ASSERT_EQ(elibRdGetInfoStill(jpeg.data(), read.Area(), jpeg.size(), ELIB_WORK_AREA_SIZE, 1), ELIB_OK);
    const ELIB_REWRITE_DATA rewrite = Rewrite(6);
    ELIB_REWRITE_INFO changed[8] = {};
    // The turn is written into the buffer itself and the size is passed by value, so the file
    // keeps its length. The shot had orientation 1, which makes a 6 afterwards proof that the tag
    // was rewritten.
    ASSERT_EQ(elibRotateStill(jpeg.data(), changed, jpeg.size(), &rewrite), ELIB_OK);
    const Exiv2::ExifData exif = ExifOfJpeg(jpeg);
    EXPECT_EQ(Value(exif, "Exif.Image.Orientation"), "6");
    EXPECT_EQ(Value(exif, "Exif.Thumbnail.Orientation"), "6");
    EXPECT_TRUE(testsupport::DecodesCleanly(jpeg));
}

// ---- TIFF -------------------------------------------------------------------------------------

struct TiffImage {
    // TIFFGetField is variadic and writes through these addresses unchecked, so each width must be
    // the one libtiff uses for that tag: 32 bits for dimensions and subfile type, 16 bits for the
    // rest. A tag that is absent leaves the zero in place, and the caller's expectation then
    // fails.
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, samples = 0, photometric = 0, compression = 0, orientation = 0, planar = 0;
    std::vector<uint32_t> embedded; // tag 0xC4FA
    cv::Mat pixels;                 // BGR
    uint32_t thumbWidth = 0, thumbHeight = 0;
    uint16_t thumbOrientation = 0;
    uint32_t thumbKind = 0;
    uint32_t exifWidth = 0;
    uint16_t exifColourSpace = 0;
};

// Visits the directories in file order: tags and pixels of the 0th IFD, then the Exif IFD, then
// the thumbnail's IFD. Each step moves libtiff's current directory, so whatever is needed from one
// must be fetched before the next. Problems are reported as non-fatal failures, because gtest's
// fatal assertions work only in functions returning void.
TiffImage ReadTiff(const Bytes& bytes) {
    // Declared before the TIFF handle, so it is destroyed after it and the file is closed before
    // its folder goes away.
    testsupport::TempDir folder;
    const auto path = folder / "image.tif";
    EXPECT_TRUE(testsupport::WriteFile(path, bytes));
    TiffImage out;
    std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
    if (!tiff) {
        ADD_FAILURE() << "libtiff cannot open it";
        return out;
    }
    TIFF* t = tiff.get();
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &out.width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &out.height);
    TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &out.bits);
    TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &out.samples);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &out.photometric);
    TIFFGetField(t, TIFFTAG_COMPRESSION, &out.compression);
    TIFFGetField(t, TIFFTAG_ORIENTATION, &out.orientation);
    TIFFGetField(t, TIFFTAG_PLANARCONFIG, &out.planar);
    // The pointer refers to memory owned by the current directory, so the four values are copied
    // at once. If the tag is missing, the vector stays empty, which is why callers assert a size
    // of 4 before indexing it.
    uint32_t* embedded = nullptr;
    if (TIFFGetField(t, 0xC4FA, &embedded) == 1 && embedded != nullptr)
        out.embedded.assign(embedded, embedded + 4);

    const int type = out.bits == 16 ? CV_16UC3 : CV_8UC3;
    cv::Mat rgb(int(out.height), int(out.width), type);
    const tmsize_t rowBytes = TIFFScanlineSize(t);
    // A packed RGB row must match a row of the matrix, or the copying below would be wrong: 192
    // pixels take 576 bytes at 8 bits and 1152 at 16.
    EXPECT_EQ(rowBytes, tmsize_t(rgb.cols * rgb.elemSize()));
    // The row number runs on from strip to strip, so strips of any height fit together. Copying
    // goes by the bytes actually decoded: a short last strip gives fewer rows, a failed strip (-1)
    // gives none, and surplus rows are dropped at the image height.
    for (uint32_t strip = 0, row = 0; strip < TIFFNumberOfStrips(t); ++strip) {
        std::vector<unsigned char> data(TIFFStripSize(t));
        const tmsize_t got = TIFFReadEncodedStrip(t, strip, data.data(), tmsize_t(data.size()));
        EXPECT_GT(got, 0);
        for (tmsize_t at = 0; at + rowBytes <= got && row < out.height; at += rowBytes, ++row)
            std::memcpy(rgb.ptr(int(row)), data.data() + at, std::size_t(rowBytes));
    }
    // libtiff delivers RGB, whereas OpenCV pictures, such as the one the caller compares with, are
    // in BGR order.
    cv::cvtColor(rgb, out.pixels, cv::COLOR_RGB2BGR);

    toff_t exifAt = 0;
    if (TIFFGetField(t, TIFFTAG_EXIFIFD, &exifAt) == 1) {
        EXPECT_EQ(TIFFReadEXIFDirectory(t, exifAt), 1);
        TIFFGetField(t, EXIFTAG_PIXELXDIMENSION, &out.exifWidth);
        TIFFGetField(t, EXIFTAG_COLORSPACE, &out.exifColourSpace);
        // Reading the Exif IFD made it the current directory. Going back to the 0th lets
        // TIFFReadDirectory below continue along the main chain to the thumbnail.
        TIFFSetDirectory(t, 0);
    }
    // The next directory in the chain is the thumbnail. If there is none, the call does not return
    // 1 and the thumbnail fields stay zero.
    if (TIFFReadDirectory(t) == 1) {
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &out.thumbWidth);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &out.thumbHeight);
        TIFFGetField(t, TIFFTAG_ORIENTATION, &out.thumbOrientation);
        TIFFGetField(t, TIFFTAG_SUBFILETYPE, &out.thumbKind);
        // One packed 32-bit RGBA value per pixel. The values are not examined; the point is that
        // libtiff can decode the thumbnail.
        std::vector<uint32_t> thumb(std::size_t(out.thumbWidth) * out.thumbHeight);
        EXPECT_EQ(TIFFReadRGBAImage(t, out.thumbWidth, out.thumbHeight, thumb.data(), 0), 1);
    }
    return out;
}

// Inheriting the fixture keeps its message handlers and its check for complaints in force for both
// bit depths.
class TiffFiles : public DeliveredFiles, public ::testing::WithParamInterface<long> {};

TEST_P(TiffFiles, AreReadByLibtiffAndByTheLibrary) {
    const long fileType = GetParam();
    const int bits = fileType == 11 ? 16 : 8;
    // Orientation 8 differs from the default of 1, so a tag that was left out or not carried over
    // shows up. The stored picture is still expected to be 192 x 128, since the turn is carried in
    // the tag and not in the pixels.
    const rawgen::OrwFile file = Generated(192, 128, rawgen::Scene::Chart, 8);
    const CAMKIT_RAWSettings settings = Output(fileType);
    const DevelopedImage image = DevelopFile(file, settings);
    EXPECT_EQ(image.format, CAMKIT_FORMAT_TIFF) << "a 16-bit TIFF is announced as a TIFF";
    EXPECT_EQ(image.bitDepth, bits);
    const Bytes tiff = BytesOf(image);

    const TiffImage read = ReadTiff(tiff);
    EXPECT_EQ(read.width, 192u);
    EXPECT_EQ(read.height, 128u);
    EXPECT_EQ(read.bits, bits);
    EXPECT_EQ(read.samples, 3);
    EXPECT_EQ(read.photometric, PHOTOMETRIC_RGB);
    EXPECT_EQ(read.compression, COMPRESSION_NONE);
    EXPECT_EQ(read.planar, PLANARCONFIG_CONTIG);
    EXPECT_EQ(read.orientation, 8);
    EXPECT_EQ(read.exifWidth, 192u);
    EXPECT_EQ(read.exifColourSpace, 1);
    EXPECT_EQ(read.thumbKind, uint32_t(FILETYPE_REDUCEDIMAGE));
    EXPECT_EQ(read.thumbWidth, 160u);
    EXPECT_EQ(read.thumbOrientation, 8);
    // The pixels are the developed picture itself.
    const cv::Mat picture =
        camsim::DevelopPicture(camsim::ReadSentFile(file.bytes.data(), file.bytes.size()).picture,
                               camsim::EffectsOf(settings, false), {}, bits == 16 ? CV_16U : CV_8U);
    // cv::norm throws when the sizes differ, so this has to hold first. An infinity norm of 0 then
    // means that no sample of any channel differs, which can be demanded because the TIFF is
    // uncompressed.
    ASSERT_EQ(read.pixels.size(), picture.size());
    EXPECT_EQ(cv::norm(read.pixels, picture, cv::NORM_INF), 0);

    // The embedded JPEG.
    ASSERT_EQ(read.embedded.size(), 4u);
    EXPECT_EQ(read.embedded[2], 0u);
    EXPECT_EQ(read.embedded[3], 0u);
    // The first two values are the JPEG's offset in the file and its length. The sum is formed in
    // 64 bits so that it cannot wrap, and it is checked before the iterators below are built from
    // it.
    ASSERT_LE(uint64_t(read.embedded[0]) + read.embedded[1], tiff.size());
    const Bytes embedded(tiff.begin() + read.embedded[0], tiff.begin() + read.embedded[0] + read.embedded[1]);
    int width = 0, height = 0;
    EXPECT_TRUE(testsupport::DecodesCleanly(embedded, &width, &height));
    EXPECT_EQ(cv::Size(width, height), cv::Size(192, 128));
    EXPECT_EQ(Value(ExifOfJpeg(embedded), "Exif.Image.Orientation"), "8");

    // The library: the TIFF alone, then with the JPEG it embeds, held for turning both.
    ExifRead alone;
    ASSERT_EQ(elibRdGetInfoTiff(tiff.data(), alone.Area(), tiff.size(), ELIB_WORK_AREA_SIZE, 0), ELIB_OK);
    EXPECT_EQ(alone.Info().fileKind, ELIB_KIND_TIFF);
    EXPECT_EQ(alone.Info().bitsPerSampleKind, bits == 16 ? 2 : 1);
    EXPECT_EQ(alone.Info().photometricKind, 2);
    EXPECT_EQ(alone.Info().orientation, 8);
    EXPECT_EQ(alone.Info().exifVersion, 6) << "a conforming Exif";
    EXPECT_EQ(alone.Info().tiffJpeg[0], read.embedded[0]);
    EXPECT_EQ(alone.Info().tiffJpeg[1], read.embedded[1]);
    // A copy is turned, so the original stays as it was. The offsets in read remain usable because
    // the rotators work in place and the length does not change.
    Bytes turned = tiff;
    ExifRead library;
    ASSERT_EQ(elibRdGetInfoTiff(turned.data(), library.Area(), turned.size(), ELIB_WORK_AREA_SIZE, 1),
              ELIB_OK);
    EXPECT_EQ(library.Info().orientation, 8);
    const ELIB_REWRITE_DATA rewrite = Rewrite(3);
    ELIB_REWRITE_INFO changed[8] = {};
    ASSERT_EQ(elibRotateTiff(turned.data(), changed, turned.size(), &rewrite), ELIB_OK);
    // The embedded JPEG is a complete file with its own Exif, so it is turned by the JPEG rotator
    // with its own start and length. Its orientation is then checked separately from the TIFF's
    // two tags.
    ASSERT_EQ(elibRotateStill(turned.data() + read.embedded[0], changed, read.embedded[1], &rewrite),
              ELIB_OK);
    const TiffImage again = ReadTiff(turned);
    EXPECT_EQ(again.orientation, 3);
    EXPECT_EQ(again.thumbOrientation, 3);
    const Bytes embeddedAgain(turned.begin() + read.embedded[0],
                              turned.begin() + read.embedded[0] + read.embedded[1]);
    EXPECT_EQ(Value(ExifOfJpeg(embeddedAgain), "Exif.Image.Orientation"), "3");
}

INSTANTIATE_TEST_SUITE_P(EightAndSixteenBits, TiffFiles, ::testing::Values(9L, 11L));

TEST_F(DeliveredFiles, TheTiffEmbedsAJpegOfDisplaySize) {
    // Larger than the display size, so the embedded JPEG has to be reduced. The 192 x 128 picture
    // in the test above is embedded at its own size instead.
    const SentFile file = Mosaic(2100, 1400, Uniform({0.18, 0.18, 0.18}));
    const DevelopedImage image = camsim::DevelopSentFile(file, Output(9), camsim::kDevelopFull);
    ASSERT_EQ(image.width, 2100);
    const TiffImage read = ReadTiff(BytesOf(image));
    ASSERT_EQ(read.embedded.size(), 4u);
    const Bytes tiff = BytesOf(image);
    int width = 0, height = 0;
    EXPECT_TRUE(testsupport::DecodesCleanly(
        Bytes(tiff.begin() + read.embedded[0], tiff.begin() + read.embedded[0] + read.embedded[1]), &width,
        &height));
    // The 3:2 shape of 2100 x 1400 is kept, and at that shape a height of 1280 belongs to a width
    // of 1920.
    EXPECT_EQ(cv::Size(width, height), cv::Size(camsim::kDisplayLongSide, 1280));
}

// ---- HEIF -------------------------------------------------------------------------------------

// The boxes of a HEIF as a reader walks them; any box that runs past its parent fails the test.
struct Box {
    std::string type;
    std::size_t payload = 0, end = 0;
};

// Lists the boxes side by side in [from, to) without entering them; the caller descends by passing
// a box's payload and end. Offsets are absolute in the file: a box of size 24 at offset 0 has its
// payload at 8 and its end at 24. The range must lie within the file, since the header bytes are
// read unchecked.
std::vector<Box> BoxesIn(const Bytes& file, std::size_t from, std::size_t to) {
    std::vector<Box> boxes;
    while (from + 8 <= to) {
        const uint32_t size = uint32_t(file[from]) << 24 | uint32_t(file[from + 1]) << 16 |
                              uint32_t(file[from + 2]) << 8 | file[from + 3];
        // A size counts its own 8-byte header, so less than 8 is refused. That includes the
        // special values 0 (up to the end of the file) and 1 (a 64-bit size follows), which this
        // walker does not support. The subtraction cannot wrap because the loop condition
        // guarantees at least 8 bytes.
        if (size < 8 || size > to - from)
            throw std::runtime_error("box beyond its parent");
        boxes.push_back(
            {std::string(reinterpret_cast<const char*>(&file[from + 4]), 4), from + 8, from + size});
        from += size;
    }
    // The boxes must fill the parent exactly; one to seven bytes left over are too few for a
    // header and end up here.
    if (from != to)
        throw std::runtime_error("bytes after the last box");
    return boxes;
}

// Returns the single box of a type and throws when there is none or more than one. The reference
// points into the vector passed in, so callers keep that vector in a named variable and never pass
// a temporary.
const Box& Only(const std::vector<Box>& boxes, const char* type) {
    const Box* found = nullptr;
    for (const Box& box : boxes)
        if (box.type == type) {
            if (found != nullptr)
                throw std::runtime_error(std::string("two ") + type);
            found = &box;
        }
    if (found == nullptr)
        throw std::runtime_error(std::string("no ") + type);
    return *found;
}

// Big-endian, as HEIF stores its numbers: the bytes 12 34 give 0x1234. at() throws beyond the end,
// so a truncated file ends the test instead of reading stray memory.
uint32_t U16(const Bytes& b, std::size_t at) {
    return uint32_t(b.at(at)) << 8 | b.at(at + 1);
}
uint32_t U32(const Bytes& b, std::size_t at) {
    return U16(b, at) << 16 | U16(b, at + 2);
}

// What the application's reader takes from a HEIF: the first "jpeg" item and its bytes, the first
// irot, the first ispe after a pixi (the picture) and the first ispe after an irot (the JPEG).
struct ViewerFacts {
    std::string majorBrand;
    Bytes innerJpeg;
    // -1 means that no irot has been met yet, as 0 is a valid rotation. In the same way an empty
    // size means that no matching ispe has been found.
    int rotation = -1;
    cv::Size picture, inner;
    std::map<std::string, uint32_t> items; // item type -> ID
};

ViewerFacts ViewerRead(const Bytes& file) {
    ViewerFacts facts;
    const auto top = BoxesIn(file, 0, file.size());
    const Box& ftyp = top.at(0);
    EXPECT_EQ(ftyp.type, "ftyp");
    facts.majorBrand.assign(reinterpret_cast<const char*>(&file[ftyp.payload]), 4);
    const Box& meta = Only(top, "meta");
    // meta is a full box, so four bytes of version and flags come before its children. iprp and
    // ipco further down are plain boxes and need no such skip.
    const auto children = BoxesIn(file, meta.payload + 4, meta.end);
    const Box& iinf = Only(children, "iinf");
    // Six bytes precede the entries: version and flags, then a 16-bit count. In a version 2 infe
    // the item ID is at payload + 4 and the four-character type at + 8, after a 16-bit protection
    // index. emplace keeps the first item of each type.
    for (const Box& infe : BoxesIn(file, iinf.payload + 6, iinf.end)) {
        EXPECT_EQ(file.at(infe.payload), 2) << "infe version";
        facts.items.emplace(std::string(reinterpret_cast<const char*>(&file.at(infe.payload + 8)), 4),
                            U16(file, infe.payload + 4));
    }
    // iloc version 0, 4-byte offsets and lengths, no base offset.
    const Box& iloc = Only(children, "iloc");
    EXPECT_EQ(file.at(iloc.payload), 0);
    // The two nibbles are the widths of offset and length, 4 bytes each, and the zero in the next
    // byte means no base offset. The fixed entry size used below holds only for this layout.
    EXPECT_EQ(file.at(iloc.payload + 4), 0x44);
    EXPECT_EQ(file.at(iloc.payload + 5), 0x00);
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> extents;
    const uint32_t count = U16(file, iloc.payload + 6);
    for (uint32_t i = 0; i < count; ++i) {
        // An entry is 14 bytes: ID, data reference index and extent count of 2 bytes each, then a
        // 4-byte offset and a 4-byte length. The second entry therefore starts at payload + 22.
        // With more than one extent the entries would no longer be evenly spaced.
        const std::size_t at = iloc.payload + 8 + 14 * std::size_t(i);
        EXPECT_EQ(U16(file, at + 4), 1u) << "one extent";
        extents[U16(file, at)] = {U32(file, at + 6), U32(file, at + 10)};
    }
    // Either lookup throws if there is no "jpeg" item or if iloc does not list it. An extent that
    // runs past the end of the file leaves innerJpeg empty.
    const auto jpeg = extents.at(facts.items.at("jpeg"));
    if (uint64_t(jpeg.first) + jpeg.second <= file.size())
        facts.innerJpeg.assign(file.begin() + jpeg.first, file.begin() + jpeg.first + jpeg.second);
    const Box& iprp = Only(children, "iprp");
    const auto properties = BoxesIn(file, iprp.payload, iprp.end);
    const Box& ipco = Only(properties, "ipco");
    // The order of the properties decides what an ispe describes. For pixi, ispe, irot, ispe, the
    // first size goes to the picture and the second to the JPEG. An ispe before any pixi or irot
    // is ignored, so reordering the properties in the file changes what this reader finds.
    bool pixi = false;
    for (const Box& property : BoxesIn(file, ipco.payload, ipco.end)) {
        if (property.type == "pixi")
            pixi = true;
        else if (property.type == "irot" && facts.rotation < 0)
            facts.rotation = file.at(property.payload) & 3;
        else if (property.type == "ispe") {
            // Four bytes of version and flags come first, then width and height as 32-bit numbers.
            const cv::Size size(int(U32(file, property.payload + 4)), int(U32(file, property.payload + 8)));
            if (pixi && facts.picture.empty())
                facts.picture = size;
            else if (facts.rotation >= 0 && facts.inner.empty())
                facts.inner = size;
        }
    }
    return facts;
}

TEST_F(DeliveredFiles, TheHeifIsOpenedByLibheifAndByTheApplicationsReader) {
    // irot counts quarter turns anticlockwise, while Exif orientation 6 asks for one clockwise
    // turn; that is three anticlockwise, so 6 maps to 3 and 8 maps to 1.
    const std::map<uint16_t, int> turns = {{1, 0}, {3, 2}, {6, 3}, {8, 1}};
    for (const auto& [orientation, quarterTurns] : turns) {
        const rawgen::OrwFile file = Generated(192, 128, rawgen::Scene::Chart, orientation);
        const DevelopedImage image = DevelopFile(file, Output(18));
        EXPECT_EQ(image.format, CAMKIT_FORMAT_HEIF);
        EXPECT_EQ(cv::Size(int(image.width), int(image.height)), cv::Size(192, 128));
        const Bytes heif = BytesOf(image);

        const ViewerFacts viewer = ViewerRead(heif);
        EXPECT_EQ(viewer.majorBrand, "heic");
        // The map is keyed by type, so this counts distinct types. The fourth, besides the three
        // named below, is "jpeg", which ViewerRead has already required.
        EXPECT_EQ(viewer.items.size(), 4u);
        EXPECT_EQ(viewer.items.count("hvc1"), 1u);
        EXPECT_EQ(viewer.items.count("Exif"), 1u);
        EXPECT_EQ(viewer.items.count("mime"), 1u) << "the XMP packet with the rating";
        EXPECT_EQ(viewer.rotation, quarterTurns) << "orientation " << orientation;
        EXPECT_EQ(viewer.picture, cv::Size(192, 128));
        int width = 0, height = 0;
        EXPECT_TRUE(testsupport::DecodesCleanly(viewer.innerJpeg, &width, &height));
        EXPECT_EQ(cv::Size(width, height), viewer.inner);

        // The context reads from the caller's bytes without copying them, so heif must outlive it.
        // It does, being declared earlier in the same scope.
        std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(),
                                                                       heif_context_free);
        ASSERT_EQ(
            heif_context_read_from_memory_without_copy(context.get(), heif.data(), heif.size(), nullptr).code,
            heif_error_Ok);
        EXPECT_EQ(heif_context_get_number_of_top_level_images(context.get()), 1);
        heif_image_handle* rawHandle = nullptr;
        ASSERT_EQ(heif_context_get_primary_image_handle(context.get(), &rawHandle).code, heif_error_Ok);
        std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(
            rawHandle, heif_image_handle_release);
        // libheif applies irot before reporting sizes, so an odd number of quarter turns swaps the
        // sides: 192 x 128 becomes 128 x 192. The stored ispe is still 192 x 128.
        const bool sideways = quarterTurns % 2 == 1;
        EXPECT_EQ(heif_image_handle_get_width(handle.get()), sideways ? 128 : 192) << "irot applied";
        EXPECT_EQ(heif_image_handle_get_height(handle.get()), sideways ? 192 : 128);

        heif_item_id exifId = 0;
        // There is room for one ID, and the call returns how many it wrote.
        ASSERT_EQ(heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), "Exif", &exifId, 1), 1);
        std::vector<uint8_t> exif(heif_image_handle_get_metadata_size(handle.get(), exifId));
        ASSERT_EQ(heif_image_handle_get_metadata(handle.get(), exifId, exif.data()).code, heif_error_Ok);
        // Ten bytes of prefix and the 8-byte TIFF header are the least that the comparison and the
        // decoding below can work with.
        ASSERT_GT(exif.size(), 10u + 8u);
        // The item starts with a big-endian 32-bit offset to the TIFF header, counted from just
        // after that field; 6 steps over "Exif\0\0". The literal is split because \x06 followed
        // directly by E would be read as a single hexadecimal escape.
        EXPECT_EQ(std::memcmp(exif.data(),
                              "\0\0\0\x06"
                              "Exif\0\0",
                              10),
                  0)
            << "TIFF header offset, then Exif";
        Exiv2::ExifData tags;
        Exiv2::ExifParser::decode(tags, exif.data() + 10, uint32_t(exif.size() - 10));
        // The Exif keeps the camera's orientation even though irot already expresses the turn, so
        // the two must agree.
        EXPECT_EQ(Value(tags, "Exif.Image.Orientation"), std::to_string(orientation));
        EXPECT_EQ(Value(tags, "Exif.Photo.PixelXDimension"), "192");

        heif_decoding_options* options = heif_decoding_options_alloc();
        options->strict_decoding = 1;
        heif_image* rawDecoded = nullptr;
        const heif_error decoded = heif_decode_image(handle.get(), &rawDecoded, heif_colorspace_RGB,
                                                     heif_chroma_interleaved_RGB, options);
        // Released before the assertion, which returns from the test when it fails.
        heif_decoding_options_free(options);
        ASSERT_EQ(decoded.code, heif_error_Ok) << decoded.message;
        std::unique_ptr<heif_image, void (*)(const heif_image*)> picture(rawDecoded, heif_image_release);
        // With no output buffer and zero entries the call just returns the number of warnings, so
        // damage that did not stop the decoding still fails the test.
        EXPECT_EQ(heif_image_get_decoding_warnings(picture.get(), 0, nullptr, 0), 0);
        EXPECT_EQ(heif_image_get_width(picture.get(), heif_channel_interleaved), sideways ? 128 : 192);
    }
}

TEST_F(DeliveredFiles, AHeifPictureHasEvenSides) {
    CAMKIT_RAWSettings settings = Output(18);
    settings.lImageSize = 4; // M3x2 of 192 x 128: 136 x 91
    const DevelopedImage image = DevelopFile(Generated(192, 128), settings);
    // The odd height of 91 loses one row to become even; the width of 136 is even already.
    EXPECT_EQ(cv::Size(int(image.width), int(image.height)), cv::Size(136, 90));
    std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(), heif_context_free);
    ASSERT_EQ(heif_context_read_from_memory_without_copy(context.get(), image.data.data(), image.data.size(),
                                                         nullptr)
                  .code,
              heif_error_Ok);
    heif_image_handle* handle = nullptr;
    ASSERT_EQ(heif_context_get_primary_image_handle(context.get(), &handle).code, heif_error_Ok);
    EXPECT_EQ(heif_image_handle_get_width(handle), 136);
    EXPECT_EQ(heif_image_handle_get_height(handle), 90);
    heif_image_handle_release(handle);
    EXPECT_EQ(camsim::HeifSizeOf({1, 1}), cv::Size(64, 64)) << "the encoder's smallest frame";
    // Each side is treated on its own: 67 goes down to 66, while 130 is even and stays.
    EXPECT_EQ(camsim::HeifSizeOf({67, 130}), cv::Size(66, 130));
}

// JPEG and HEIF are both lossy in different ways, so their pixels cannot be expected to match. The
// mean of each channel can, and it would expose swapped channels or a wrong conversion between
// YCbCr and RGB.
TEST_F(DeliveredFiles, TheHeifColoursAreThePictures) {
    const rawgen::OrwFile file = Generated(192, 128);
    const DevelopedImage heif = DevelopFile(file, Output(18));
    const cv::Mat jpeg = Decoded(DevelopFile(file, Output(7)));
    std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(), heif_context_free);
    ASSERT_EQ(
        heif_context_read_from_memory_without_copy(context.get(), heif.data.data(), heif.data.size(), nullptr)
            .code,
        heif_error_Ok);
    heif_image_handle* handle = nullptr;
    ASSERT_EQ(heif_context_get_primary_image_handle(context.get(), &handle).code, heif_error_Ok);
    heif_image* decoded = nullptr;
    ASSERT_EQ(
        heif_decode_image(handle, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code,
        heif_error_Ok);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    // The matrix only wraps libheif's plane, and the stride is passed because its rows may be
    // padded. cvtColor therefore has to copy into bgr before the image is released below.
    cv::Mat rgb(128, 192, CV_8UC3, const_cast<uint8_t*>(plane), std::size_t(stride));
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    heif_image_release(decoded);
    heif_image_handle_release(handle);
    const cv::Vec3d a = MeanOf(bgr), b = MeanOf(jpeg);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(a[c], b[c], 0.02) << "channel " << c;
}

// ---- The library's own readers and rotators ---------------------------------------------------

TEST_F(DeliveredFiles, TheLibraryFindsTheHeifItems) {
    const std::map<uint16_t, int> turns = {{1, 0}, {3, 2}, {6, 3}, {8, 1}};
    for (const auto& [orientation, quarterTurns] : turns) {
        const rawgen::OrwFile file = Generated(192, 128, rawgen::Scene::Chart, orientation);
        const Bytes heif = BytesOf(DevelopFile(file, Output(18)));
        // The library's HEIF functions do not share one result convention: this one answers 1 for
        // yes, the Get functions return 0 on success, and elibRdGetInfoHeif returns ELIB_OK.
        EXPECT_EQ(IsHeifFormat(heif.data(), heif.size()), 1);

        _ELIB_RD_HEIF_INFO info{};
        ASSERT_EQ(GetHeifImageInfo(heif.data(), heif.size(), &info), 0);
        EXPECT_EQ(info.width, 192u);
        EXPECT_EQ(info.height, 128u);
        EXPECT_EQ(info.channels, 3);
        for (uint8_t bits : info.bits)
            EXPECT_EQ(bits, 8);
        EXPECT_EQ(info.rotation, quarterTurns) << "orientation " << orientation;

        unsigned char* jpeg = nullptr;
        unsigned long jpegSize = 0;
        ASSERT_EQ(GetHeifIntensionsJepegOffsetSize(heif.data(), heif.size(), &jpeg, &jpegSize), 0);
        EXPECT_TRUE(testsupport::DecodesCleanly(Bytes(jpeg, jpeg + jpegSize)));

        unsigned char* exif = nullptr;
        unsigned short tiffHeaderOffset = 0;
        unsigned long exifSize = 0;
        ASSERT_EQ(GetHeifExifOffsetSize(heif.data(), heif.size(), &exif, &tiffHeaderOffset, &exifSize), 0);
        ASSERT_GE(exifSize, 6u);
        EXPECT_EQ(std::memcmp(exif, "Exif\0\0", 6), 0);
        // Here the pointer is at "Exif\0\0" itself, without the four offset bytes that libheif
        // includes in the item, so the TIFF header is 6 bytes on.
        EXPECT_EQ(tiffHeaderOffset, 6);

        ExifRead read;
        ASSERT_EQ(elibRdGetInfoHeif(heif.data(), read.Area(), heif.size(), ELIB_WORK_AREA_SIZE, 0), ELIB_OK);
        EXPECT_EQ(read.Info().fileKind, ELIB_KIND_HEIF);
        // Both statements of the turn are checked: the orientation from the Exif and, below, the
        // quarter turns from irot. At orientation 6 they are 6 and 3.
        EXPECT_EQ(read.Info().orientation, orientation);
        EXPECT_EQ(read.Info().exifVersion, 6) << "a conforming Exif";
        EXPECT_EQ(read.Info().heif.rotation, quarterTurns);
    }
}

// The conversion turns what the camera delivers by the user's rotation before it writes the file:
// a picture shot at orientation 6 and turned by another 90 degrees has orientation 3 everywhere.
TEST_F(DeliveredFiles, TheImageServiceTurnsEveryKindTheCameraDelivers) {
    ImageClass::CreateInstance();
    ImageClass& service = *ImageClass::GetInstance();
    const rawgen::OrwFile file = Generated(96, 64, rawgen::Scene::Chart, 6);
    for (long fileType : {7L, 9L, 11L, 18L}) {
        const DevelopedImage image = DevelopFile(file, Output(fileType));
        Bytes bytes = BytesOf(image);
        // The service takes the addresses of the pointer and the size, but the checks below look
        // at bytes. They pass only if the turn is made inside this buffer.
        unsigned char* data = bytes.data();
        unsigned long size = bytes.size();
        ASSERT_EQ(service.ChangeExifImageRotation(&data, &size, 2, image.format, 0), RCNV_OK)
            << "file type " << fileType;
        switch (image.format) {
        case CAMKIT_FORMAT_JPEG:
            EXPECT_EQ(Value(ExifOfJpeg(bytes), "Exif.Image.Orientation"), "3");
            EXPECT_EQ(Value(ExifOfJpeg(bytes), "Exif.Thumbnail.Orientation"), "3");
            EXPECT_TRUE(testsupport::DecodesCleanly(bytes));
            break;
        case CAMKIT_FORMAT_TIFF: {
            const TiffImage read = ReadTiff(bytes);
            EXPECT_EQ(read.orientation, 3) << "file type " << fileType;
            EXPECT_EQ(read.thumbOrientation, 3) << "file type " << fileType;
            ASSERT_EQ(read.embedded.size(), 4u);
            const Bytes embedded(bytes.begin() + read.embedded[0],
                                 bytes.begin() + read.embedded[0] + read.embedded[1]);
            EXPECT_EQ(Value(ExifOfJpeg(embedded), "Exif.Image.Orientation"), "3") << "file type " << fileType;
            break;
        }
        case CAMKIT_FORMAT_HEIF: {
            _ELIB_RD_HEIF_INFO info{};
            ASSERT_EQ(GetHeifImageInfo(bytes.data(), bytes.size(), &info), 0);
            // Orientation 6 is three anticlockwise quarter turns; another clockwise turn takes one
            // away and leaves two, which matches Exif orientation 3.
            EXPECT_EQ(info.rotation, 2);
            ExifRead read;
            ASSERT_EQ(elibRdGetInfoHeif(bytes.data(), read.Area(), bytes.size(), ELIB_WORK_AREA_SIZE, 0),
                      ELIB_OK);
            EXPECT_EQ(read.Info().orientation, 3);
            std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(),
                                                                           heif_context_free);
            // Shows that the box structure is still readable by libheif after the rewrite.
            EXPECT_EQ(
                heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr)
                    .code,
                heif_error_Ok);
            break;
        }
        default:
            // A format without checks of its own must not pass unnoticed.
            ADD_FAILURE() << "format " << image.format;
        }
    }
    ImageClass::DeleteInstance();
}

// ---- The same input gives the same bytes ------------------------------------------------------

TEST_F(DeliveredFiles, TheSameFileAndSettingsGiveIdenticalBytes) {
    const rawgen::OrwFile file = Generated(192, 128);
    // Covers each file type in both development modes, so a source of variation in any one encoder
    // or mode is caught.
    for (long fileType : {7L, 9L, 11L, 18L})
        for (long mode : {1L, 0L}) {
            CAMKIT_RAWSettings settings = Output(fileType);
            // Grain, clarity and automatic white balance are switched on so that the comparison
            // covers them too. Grain matters most: a random seed that differed from run to run
            // would change the bytes.
            settings.lGrainEffect = 5;
            settings.lClarity = 30;
            settings.lWBShootCond = 2; // automatic
            const DevelopedImage first = DevelopFile(file, settings, mode);
            const DevelopedImage second = DevelopFile(file, settings, mode);
            // Compared as a plain truth value, so a failure prints the file type and mode and not
            // the contents of two whole files.
            EXPECT_TRUE(first.data == second.data) << "file type " << fileType << ", mode " << mode;
        }
}

} // namespace

} // namespace simoutput_test
