// The decoding layer's TIFF path: uncompressed RGB and YCbCr strips read by the container
// library, whole or shrunk into bounds band by band, and hostile strip tables that give nothing;
// the stored size a bounded decode reports; HEIFs held to the allocation limit by the sizes they
// decode to, whatever they state; JPEGs decoded through libjpeg, whose own hooks count their cost.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Common/ImageDecoder.h"
#include "FILESTRM.h"
#include "HeifBoxBuilder.h"
#include "HeifBoxInfo.h"
#include "HeifDecodeForms.h"
#include "HeifGridFixture.h"
#include "HeifLibheif.h"
#include "IMAGE.h"
#include "JpegDecodeProbes.h"
#include "JpegFixture.h"
#include "JpegScanForms.h"
#include "LargestAllocation.h"
#include "RawGen.h"
#include "SimHeif.h"
#include "TIFF.h"
#include "TIFFRD.h"
#include "TiffBuilder.h"

namespace ImageDecoder_test {

namespace {

using rawgen::Bytes;
using rawgen::Ifd;
using testsupport::DecodedBytes;
using testsupport::ProgressProbe;
using testsupport::QtReaderDecode;

struct StripTiff {
    uint32_t width = 6;
    uint32_t height = 4;
    uint16_t photometric = 2; // 2 RGB, 6 YCbCr
    // YCbCr only: the chroma subsampling and position (1 centred, 2 co-sited).
    uint16_t hFactor = 1;
    uint16_t vFactor = 1;
    uint16_t positioning = 1;
    uint16_t bits = 8;
    bool bigEndian = false;
    // Bytes of the one strip; by default the whole image.
    std::function<Bytes(const StripTiff&)> pixels;
    // Added to the strip's offset and byte count as written.
    uint32_t offsetShift = 0;
    uint32_t countShift = 0;
    // When set, a second height entry with this value, after the directory's other entries.
    uint32_t repeatedHeight = 0;
};

uint8_t Value(uint32_t x, uint32_t y, uint32_t c) {
    return static_cast<uint8_t>(x * 40 + y * 9 + c * 70);
}

Bytes Gradient(const StripTiff& t) {
    Bytes out;
    for (uint32_t y = 0; y < t.height; ++y)
        for (uint32_t x = 0; x < t.width; ++x)
            for (uint32_t c = 0; c < 3; ++c)
                out.push_back(Value(x, y, c));
    return out;
}

// One strip of pixels placed right after the directory the builder writes.
Bytes BuildStripTiff(const StripTiff& t) {
    const Bytes pixels = t.pixels ? t.pixels(t) : Gradient(t);
    auto build = [&](uint32_t offset) {
        Ifd ifd;
        ifd.Long(256, {t.width})
            .Long(257, {t.height})
            .Short(258, {t.bits, t.bits, t.bits})
            .Short(259, {1})
            .Short(262, {t.photometric})
            .Long(273, {offset + t.offsetShift})
            .Short(277, {3})
            .Long(278, {t.height})
            .Long(279, {static_cast<uint32_t>(pixels.size()) + t.countShift})
            .Rational(282, {{72, 1}})
            .Rational(283, {{72, 1}});
        if (t.photometric == 6)
            ifd.Short(530, {t.hFactor, t.vFactor})
                .Short(531, {t.positioning})
                .Rational(532, {{0, 1}, {255, 1}, {128, 1}, {255, 1}, {128, 1}, {255, 1}});
        // The builder keeps one entry a tag: the repeat is written under a stand-in tag that
        // sorts last, then renamed to 0x0101 (the same bytes in either order).
        if (t.repeatedHeight != 0)
            ifd.RawEntry(0xFFF0, rawgen::kLong, 1, t.repeatedHeight);
        rawgen::Built built = rawgen::BuildTiff(ifd, t.bigEndian);
        for (const rawgen::Field& field : built.fields) {
            if (field.what == "0th IFD 0xFFF0 type")
                built.bytes[field.pos - 2] = built.bytes[field.pos - 1] = 0x01;
        }
        return built.bytes;
    };
    Bytes file = build(0);
    file = build(static_cast<uint32_t>(file.size()));
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

QImage Decode(const Bytes& bytes, QSize bounds = {}) {
    return ImageDecoder::Decode(bytes.data(), bytes.size(), ImageDecoder::Options{bounds, true});
}

TEST(ImageDecoderTiff, RgbStripsDecodePixelExactInEitherByteOrder) {
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian);
        StripTiff t;
        t.bigEndian = bigEndian;
        const QImage image = Decode(BuildStripTiff(t));
        ASSERT_EQ(image.size(), QSize(6, 4));
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 6; ++x) {
                const QRgb pixel = image.pixel(x, y);
                EXPECT_EQ(qRed(pixel), Value(x, y, 0));
                EXPECT_EQ(qGreen(pixel), Value(x, y, 1));
                EXPECT_EQ(qBlue(pixel), Value(x, y, 2));
            }
        }
    }
}

TEST(ImageDecoderTiff, BoundedDecodeShrinksBandByBandAndKeepsTheShape) {
    // 1200 x 800, more rows than one band: RGB red over blue, or YCbCr light over dark grey.
    struct Case {
        uint16_t photometric;
        std::vector<uint8_t> top, bottom; // one pixel as stored
        QRgb topShown, bottomShown;
    };
    const Case cases[] = {{2, {250, 0, 0}, {0, 0, 250}, qRgb(250, 0, 0), qRgb(0, 0, 250)},
                          {6, {200, 128, 128}, {40, 128, 128}, qRgb(200, 200, 200), qRgb(40, 40, 40)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.photometric);
        StripTiff t;
        t.photometric = c.photometric;
        t.width = 1200;
        t.height = 800;
        t.pixels = [&c](const StripTiff& s) {
            Bytes out;
            for (uint32_t y = 0; y < s.height; ++y)
                for (uint32_t x = 0; x < s.width; ++x) {
                    const std::vector<uint8_t>& pixel = y < s.height / 2 ? c.top : c.bottom;
                    out.insert(out.end(), pixel.begin(), pixel.end());
                }
            return out;
        };
        const QImage image = Decode(BuildStripTiff(t), QSize(512, 512));
        ASSERT_EQ(image.size(), QSize(512, 341));
        EXPECT_EQ(image.pixel(10, 10), c.topShown);
        EXPECT_EQ(image.pixel(500, 330), c.bottomShown);
    }
    // A smaller image than the bounds is not enlarged.
    EXPECT_EQ(Decode(BuildStripTiff(StripTiff{}), QSize(512, 512)).size(), QSize(6, 4));
}

TEST(ImageDecoderTiff, YCbCrStripsComeOutAsRgb) {
    StripTiff t;
    t.photometric = 6;
    t.pixels = [](const StripTiff& s) {
        // Neutral chroma: every pixel is the grey of its luma.
        Bytes out;
        for (uint32_t i = 0; i < s.width * s.height; ++i)
            out.insert(out.end(), {uint8_t(100), uint8_t(128), uint8_t(128)});
        return out;
    };
    const QImage image = Decode(BuildStripTiff(t));
    ASSERT_EQ(image.size(), QSize(6, 4));
    const QRgb pixel = image.pixel(3, 2);
    EXPECT_NEAR(qRed(pixel), 100, 1);
    EXPECT_NEAR(qGreen(pixel), 100, 1);
    EXPECT_NEAR(qBlue(pixel), 100, 1);
}

// Subsampled YCbCr strips, read a band of rows at a time, come out as the container library
// converts the whole image: co-sited chroma between two bands is interpolated as anywhere else, and
// a short last band is converted to its end.
TEST(ImageDecoderTiff, SubsampledYCbCrBandsEqualTheWholeConversion) {
    struct Case {
        uint16_t hFactor, vFactor, positioning;
        uint32_t width, height;
    };
    const Case cases[] = {{2, 2, 2, 10, 46}, {2, 2, 1, 10, 46}, {2, 2, 2, 6, 18}, {2, 2, 1, 6, 18},
                          {2, 2, 2, 8, 32},  {2, 1, 2, 10, 35}, {2, 1, 1, 10, 35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hFactor << " x " << c.vFactor << ", positioning "
                                        << c.positioning << ", " << c.width << " x " << c.height);
        StripTiff t;
        t.photometric = 6;
        t.hFactor = c.hFactor;
        t.vFactor = c.vFactor;
        t.positioning = c.positioning;
        t.width = c.width;
        t.height = c.height;
        // Data units of noise: neighbouring chroma rows differ widely.
        t.pixels = [](const StripTiff& s) {
            std::mt19937 noise(s.width * 1000 + s.height);
            const size_t units = size_t(s.width / s.hFactor) * (s.height / s.vFactor);
            Bytes out(units * (s.hFactor * s.vFactor + 2));
            for (uint8_t& byte : out)
                byte = static_cast<uint8_t>(noise());
            return out;
        };
        const Bytes file = BuildStripTiff(t);

        unsigned length = static_cast<unsigned>(file.size());
        FileStream stream;
        ASSERT_EQ(stream.open(const_cast<uint8_t*>(file.data()), &length, false), LibExif::kOK);
        TIFF_Storage storage(stream);
        TIFF_Subfile directory(storage);
        ASSERT_EQ(storage.open(), LibExif::kOK);
        ASSERT_EQ(directory.read(storage.firstIFDOffset()), LibExif::kOK);
        TIFF_YCCReader reader(directory);
        static const unsigned short kRequired[] = {256, 257, 262, 273, 279, 0};
        ASSERT_EQ(reader.analyze(kRequired, TIFF_YCCReader::theYCCEntries), LibExif::kOK);
        Image_RGB* converted = nullptr;
        ASSERT_EQ(reader.readRGB(converted), LibExif::kOK);
        const std::unique_ptr<Image_RGB> whole(converted);

        const QImage image = Decode(file);
        ASSERT_EQ(image.size(), QSize(int(c.width), int(c.height)));
        ASSERT_EQ(image.format(), QImage::Format_RGB888);
        for (int y = 0; y < image.height(); ++y)
            EXPECT_EQ(std::memcmp(image.constScanLine(y), whole->pixels + ptrdiff_t(y) * whole->rowBytes,
                                  size_t(c.width) * 3),
                      0)
                << "row " << y;
    }
}

// A bounded decode rounds to whole pixels; it reports the size the picture has undecoded, turned
// upright as the picture is.
TEST(ImageDecoderSize, ABoundedDecodeReportsTheWholeSizeTurnedAsThePicture) {
    StripTiff wide;
    wide.width = 1200;
    wide.height = 800;
    std::vector<std::pair<std::string, Bytes>> files{{"TIFF", BuildStripTiff(wide)}};
    for (uint16_t orientation : {1, 6, 8}) {
        rawgen::OrwRecipe recipe;
        recipe.width = 1536;
        recipe.height = 1024;
        recipe.orientation = orientation;
        files.emplace_back("JPEG " + std::to_string(orientation), rawgen::PreviewJpeg(recipe));
    }
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const QSize whole = Decode(bytes).size();
        ASSERT_GT(whole.width() + whole.height(), 1024);
        QSize stored;
        const QImage image = ImageDecoder::Decode(bytes.data(), bytes.size(),
                                                  ImageDecoder::Options{QSize(512, 512), true}, &stored);
        EXPECT_EQ(image.size(), ImageDecoder::FitWithin(whole, QSize(512, 512)));
        EXPECT_EQ(stored, whole);
    }
    QSize stored(1, 1);
    const Bytes broken(16, 0xFF);
    EXPECT_TRUE(ImageDecoder::Decode(broken.data(), broken.size(), {}, &stored).isNull());
    EXPECT_FALSE(stored.isValid());
}

// Both strip readers take a tag's first entry and read it once, however often a directory
// repeats it.
TEST(ImageDecoderTiff, ARepeatedTagCountsAsItsFirstEntry) {
    for (uint16_t bits : {8, 16}) {
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, big-endian " << bigEndian);
            StripTiff t;
            t.bits = bits;
            t.bigEndian = bigEndian;
            t.pixels = [](const StripTiff& s) { return Bytes(s.width * s.height * 3 * s.bits / 8, 90); };
            t.repeatedHeight = 60000;
            EXPECT_EQ(Decode(BuildStripTiff(t)).size(), QSize(6, 4));
        }
    }
}

TEST(ImageDecoderTiff, BrokenStripTablesGiveNothing) {
    const auto changed = [](const std::function<void(StripTiff&)>& change) {
        StripTiff t;
        change(t);
        return BuildStripTiff(t);
    };
    const std::pair<const char*, Bytes> cases[] = {
        {"strip past the end", changed([](StripTiff& t) { t.offsetShift = 1000; })},
        {"strip count larger than the data", changed([](StripTiff& t) { t.countShift = 5000; })},
        {"gigapixel claim", changed([](StripTiff& t) {
             t.width = 60000;
             t.height = 60000;
             t.pixels = [](const StripTiff&) { return Bytes(300, 7); };
         })},
        {"16-bit claim of 65535 x 65535 with one 16-byte strip", changed([](StripTiff& t) {
             t.width = 65535;
             t.height = 65535;
             t.bits = 16;
             t.pixels = [](const StripTiff&) { return Bytes(16, 7); };
         })},
        {"short strip", changed([](StripTiff& t) {
             t.pixels = [](const StripTiff& s) { return Bytes(s.width * s.height * 3 - 5, 7); };
         })},
        {"unknown photometric", changed([](StripTiff& t) { t.photometric = 5; })},
        // Each strip lies inside the 41 KB file, but together they claim 32 MB of it.
        {"16-bit grey 4096 x 4096 whose 4096 strips all name one row", rawgen::AliasedStripTiff(4096, 4096)},
    };
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Decode(file).isNull());
        EXPECT_TRUE(Decode(file, QSize(512, 512)).isNull());
    }
    const Bytes whole = BuildStripTiff(StripTiff{});
    const Bytes truncated(whole.begin(), whole.begin() + 40);
    EXPECT_TRUE(Decode(truncated).isNull());
}

// A grid of a few kilobytes that claims more than the allocation limit gives nothing, with any
// caller's arguments, before anything is decoded: the strip's cells and drag images and the
// preview's shown image (512 x 512, turned), the preview, the preview sequence and the histogram
// (whole, turned) and the histogram's turn of a HEIF's JPEG (whole, as stored). So does a grid
// that states a small size for a huge canvas. A camera-sized grid still decodes.
TEST(ImageDecoderHeif, AGridLargerThanTheAllocationLimitGivesNothing) {
    // 6000 x 4000 x 4 bytes lies within Qt's default of 128 MB (256 MB from Qt 6.5 on).
    ASSERT_GE(QImageReader::allocationLimit(), 128);
    const cv::Mat tile(64, 64, CV_8UC3, cv::Scalar(40, 90, 160));
    const Bytes huge = testsupport::HugeHeifGrid();
    const Bytes understated = testsupport::HugeHeifGrid({64, 64});
    const camsim::Bytes camera = camsim::HeifGridFile(tile, 60, {6000, 4000}, {3, 2});
    const ImageDecoder::Options callers[] = {{QSize(512, 512), true}, {QSize(), true}, {QSize(), false}};
    for (const ImageDecoder::Options& options : callers) {
        SCOPED_TRACE(testing::Message() << "bounds " << options.bounds.width() << " x "
                                        << options.bounds.height() << ", turned " << options.applyOrientation);
        QSize stored(1, 1);
        EXPECT_TRUE(ImageDecoder::Decode(huge.data(), huge.size(), options, &stored).isNull());
        EXPECT_FALSE(stored.isValid());
        EXPECT_TRUE(ImageDecoder::Decode(understated.data(), understated.size(), options).isNull());
        const QImage image = ImageDecoder::Decode(camera.data(), camera.size(), options, &stored);
        EXPECT_EQ(stored, QSize(6000, 4000));
        EXPECT_EQ(image.size(), options.bounds.isValid() ? QSize(512, 341) : QSize(6000, 4000));
        // The coded picture fills the top-left corner of the first cell.
        ASSERT_FALSE(image.isNull());
        EXPECT_NEAR(qRed(image.pixel(0, 0)), 160, 8);
        EXPECT_NEAR(qBlue(image.pixel(0, 0)), 40, 8);
    }
}

// The allocation limit for one test, given back after it.
class AllocationLimit {
public:
    explicit AllocationLimit(int megabytes) : m_old(QImageReader::allocationLimit()) {
        QImageReader::setAllocationLimit(megabytes);
    }
    ~AllocationLimit() { QImageReader::setAllocationLimit(m_old); }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

private:
    int m_old;
};

// Files of a few kilobytes that state no size, or far less than their data decode to, give
// nothing with any caller's arguments (the strip's cells, turned or not, its drag images, the
// preview and the histogram), and nothing is allocated beyond the limit on the way; nor does the
// inner JPEG item of a HEIF when it holds such a file.
TEST(ImageDecoderHeif, FilesDecodingLargerThanTheyStateGiveNothing) {
    const AllocationLimit limit(128);
    const ImageDecoder::Options callers[] = {
        {QSize(512, 512), true}, {QSize(512, 512), false}, {QSize(), true}, {QSize(), false}};
    for (const testsupport::NamedHeif& file : testsupport::LyingHeifFiles()) {
        SCOPED_TRACE(file.name);
        Bytes decoded = file.bytes;
        if (file.name == testsupport::kInnerGrid) {
            Peloria::Heif::CHeifBoxInfo boxes;
            ASSERT_EQ(boxes.Analyze(file.bytes.data(), file.bytes.size()), 0);
            decoded.assign(boxes.m_innerJpeg, boxes.m_innerJpeg + boxes.m_innerJpegLength);
            // The file's own picture is as small as it states.
            EXPECT_EQ(ImageDecoder::Decode(file.bytes.data(), file.bytes.size()).size(), QSize(64, 64));
        }
        for (const ImageDecoder::Options& options : callers) {
            SCOPED_TRACE(testing::Message()
                         << "bounds " << options.bounds.width() << " x " << options.bounds.height()
                         << ", turned " << options.applyOrientation);
            const bool watched = testsupport::LargestAllocation::Reset();
            QSize stored(1, 1);
            EXPECT_TRUE(ImageDecoder::Decode(decoded.data(), decoded.size(), options, &stored).isNull());
            EXPECT_FALSE(stored.isValid());
            if (watched) {
                EXPECT_LE(testsupport::LargestAllocation::Bytes(), size_t{128} << 20);
            }
        }
    }
}

// No picture with any of the callers' arguments, and no allocation past `limit` bytes on the way.
// A JPEG's limits on scans, work and memory refuse it before libjpeg reads a row of its scans or as
// a scan begins; only the CPU time is looked at within a scan.
void ExpectNothingDecoded(const Bytes& bytes, std::initializer_list<ImageDecoder::Options> callers,
                          size_t limit) {
    for (const ImageDecoder::Options& options : callers) {
        SCOPED_TRACE(testing::Message()
                     << "bounds " << options.bounds.width() << " x " << options.bounds.height() << ", turned "
                     << options.applyOrientation);
        const bool watched = testsupport::LargestAllocation::Reset();
        const ProgressProbe probe(bytes);
        QSize stored(1, 1);
        EXPECT_TRUE(ImageDecoder::Decode(bytes.data(), bytes.size(), options, &stored).isNull());
        EXPECT_FALSE(stored.isValid());
        EXPECT_LE(probe.callsInLastScan(), 1);
        if (watched) {
            EXPECT_LE(testsupport::LargestAllocation::Bytes(), limit);
        }
    }
}

// The picture libheif decodes on its own, with its own limits.
QImage LibheifDecode(const camsim::Bytes& file) {
    const heiftest::LibheifReader reader(file);
    heif_image* raw = nullptr;
    heiftest::CheckHeif(
        heif_decode_image(reader.Primary(), &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr),
        "decode");
    const heiftest::LibheifPtr<heif_image> image(raw);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    return QImage(plane, heif_image_get_width(image.get(), heif_channel_interleaved),
                  heif_image_get_height(image.get(), heif_channel_interleaved), stride, QImage::Format_RGBA8888)
        .copy();
}

// Files that state their size truly keep decoding, with the limit switched off too, pixel for
// pixel as libheif decodes them: a coded picture, turned or not, a grid whose cells' coded
// picture is smaller than the cells, and an overlay.
TEST(ImageDecoderHeif, FilesThatStateTheirSizeDecode) {
    cv::Mat tile(64, 64, CV_8UC3);
    for (int y = 0; y < tile.rows; ++y) {
        for (int x = 0; x < tile.cols; ++x)
            tile.at<cv::Vec3b>(y, x) = cv::Vec3b(40, static_cast<uchar>(x * 4), static_cast<uchar>(160 + y));
    }
    camsim::ImageMetadata turned;
    turned.shot.orientation = 6;
    struct Case {
        const char* name;
        camsim::Bytes file;
        QSize size;
    };
    const Case cases[] = {
        {"coded", camsim::HeifCodedFile(cv::Mat(96, 128, CV_8UC3, cv::Scalar(40, 90, 160)), 60),
         QSize(128, 96)},
        {"camera, turned",
         camsim::HeifFile(cv::Mat(96, 128, CV_8UC3, cv::Scalar(40, 90, 160)), 60, turned,
                          camsim::PlainJpeg(tile, 80), {64, 64}),
         QSize(96, 128)},
        {"grid", camsim::HeifGridFile(tile, 60, {1000, 600}, {2, 2}), QSize(1000, 600)},
        {"overlay", camsim::HeifOverlayFile(tile, 60, {300, 200}), QSize(300, 200)},
    };
    for (int megabytes : {128, 0}) {
        const AllocationLimit limit(megabytes);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", limit " << megabytes);
            const QImage image = ImageDecoder::Decode(c.file.data(), c.file.size());
            ASSERT_EQ(image.size(), c.size);
            EXPECT_NEAR(qRed(image.pixel(0, 0)), 160, 8);
            EXPECT_NEAR(qBlue(image.pixel(0, 0)), 40, 8);
            EXPECT_EQ(image.convertToFormat(QImage::Format_RGBA8888), LibheifDecode(c.file));
        }
    }
}

// The forms whose decode only the file's own boxes and data count: the hostile ones give nothing,
// with the preview's and the strip's arguments, before anything of a picture's size is allocated;
// the honest ones decode pixel for pixel as libheif decodes them. Hostile: parameter sets in a coded
// item's data, alone, in a tile named twice or in a HEIF's inner JPEG item; a tile named 16 times
// coding more than it states; a tile named so often that its coded pixels pass four pictures of
// the limit; an alpha image coding more than it states; an item holding four pictures; a picture
// that states no size; a picture, a tile or an alpha image that is no IDR picture and names 16
// reference pictures. Honest, IDR pictures as the simulated camera and libheif code them: a tile
// named 64 times, a 2 x 2 grid, an alpha image of the picture's size, a 4:4:4 10-bit picture.
TEST(ImageDecoderHeif, FormsDecodeOnlyWhenEveryPictureIsCounted) {
    const AllocationLimit limit(testsupport::kHeifFormsLimitMegabytes);
    for (const testsupport::HeifForm& form : testsupport::HeifDecodeForms()) {
        SCOPED_TRACE(form.name);
        const Bytes bytes = DecodedBytes(form.bytes, form.inner);
        if (!form.hostile) {
            const QImage image = Decode(bytes);
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.convertToFormat(QImage::Format_RGBA8888), LibheifDecode(bytes));
            continue;
        }
        ExpectNothingDecoded(bytes, {{QSize(512, 512), true}, {QSize(), false}},
                             size_t{testsupport::kHeifFormsLimitMegabytes} << 20);
    }
}

// JPEGs whose decode costs more than their size tells give nothing with the strip's, the drag
// image's and the preview's arguments, before anything past the limit is allocated: scans repeated
// or past 64, valid ones too, and a frame whose coefficients exceed the memory limit decoded with
// bounds, refused before libjpeg reads a row of its scans; as files of their own and as a HEIF's
// inner JPEG item. The count does not rest on
// libjpeg-turbo's warnings. Honest forms decode at their size: a progression of 64 scans, and a baseline
// picture whose further pictures after its EOI hold many scans.
TEST(ImageDecoderJpeg, ScansAndCoefficientsAreCountedBeforeTheDecode) {
    ASSERT_GE(QImageReader::allocationLimit(), 128);
    const size_t limit = size_t(QImageReader::allocationLimit()) << 20;
    for (const testsupport::JpegForm& form : testsupport::JpegScanForms()) {
        SCOPED_TRACE(form.name);
        const Bytes bytes = DecodedBytes(form.bytes, form.inner);
        int width = 0;
        int height = 0;
        if (form.quiet) {
            EXPECT_TRUE(testsupport::DecodesCleanly(bytes, &width, &height));
        }
        if (!form.hostile) {
            EXPECT_EQ(Decode(bytes).size(), QSize(width, height));
            EXPECT_EQ(Decode(bytes, QSize(160, 120)).size(), QSize(120, 120));
            continue;
        }
        ExpectNothingDecoded(
            bytes, {{QSize(512, 512), true}, {QSize(160, 120), false}, {QSize(), true}, {QSize(), false}},
            limit);
        if (form.unread) {
            const ProgressProbe probe(bytes);
            for (const QSize bounds : {QSize(512, 512), QSize()})
                EXPECT_TRUE(Decode(bytes, bounds).isNull());
            EXPECT_EQ(probe.calls(), 0);
        }
    }
}

// The decoder reads JPEGs through libjpeg itself, which counts what each decode costs. Refused, with
// no allocation past the allocation limit (or, where the coefficients may be made first, the memory
// limit): a COM, APP0, APP1, APP14, APP15 or DNL segment of length 0 or 1 before repeated scans or
// before a frame stating 32768 x 32768; FF 02 at the start of a scan's data in a file of 301 scans
// and a restart interval; more than 1,000 COM, APP1 or APP2 segments; 63 arithmetic-coded AC
// refinement scans over 11584 x 11584; a Huffman-coded frame stating more blocks than its file has
// bits. Decoded pixel for pixel
// as Qt's reader decodes them, whole and bounded, with the stored size: 1,000 COM segments, restart
// markers after every MCU, 100,000 DHT or DQT segments, arithmetic coding (also of 64 scans), CMYK
// and YCCK, grey, no EOI, a second picture after the EOI, an Exif thumbnail, Exif orientations.
TEST(ImageDecoderJpeg, LibjpegCountsWhatEachDecodeCosts) {
    ASSERT_GE(QImageReader::allocationLimit(), 128);
    const size_t allocationLimit = size_t(QImageReader::allocationLimit()) << 20;
    for (const testsupport::JpegDecodeForm& form : testsupport::JpegDecodeForms()) {
        SCOPED_TRACE(form.name);
        if (form.refused) {
            const size_t bound = form.allocationBound == 0 ? allocationLimit
                                 : form.allocationBound == testsupport::kMemoryLimitBound
                                     ? size_t{ImageDecoder::kJpegMemoryLimit}
                                     : form.allocationBound;
            if (form.wholeOnly)
                ExpectNothingDecoded(form.bytes, {{QSize(), true}}, bound);
            else
                ExpectNothingDecoded(form.bytes, {{QSize(512, 512), true}, {QSize(), false}}, bound);
            continue;
        }
        for (const QSize bounds : {QSize(), QSize(160, 120)}) {
            SCOPED_TRACE(testing::Message() << "bounds " << bounds.width() << " x " << bounds.height());
            QSize expectedStored;
            const QImage expected = QtReaderDecode(form.bytes, bounds, expectedStored);
            ASSERT_FALSE(expected.isNull());
            QSize stored;
            const QImage image = ImageDecoder::Decode(form.bytes.data(), form.bytes.size(),
                                                      ImageDecoder::Options{bounds, true}, &stored);
            EXPECT_EQ(stored, expectedStored);
            EXPECT_EQ(image.convertToFormat(expected.format()), expected);
        }
    }
}

// The Exif orientation turns the picture and its stored size, also when bounded, and only when asked.
TEST(ImageDecoderJpeg, ExifOrientationTurnsThePictureAndItsStoredSize) {
    for (const testsupport::JpegDecodeForm& form : testsupport::JpegDecodeForms()) {
        const bool turned = form.name == "exif-orientation-6" || form.name == "exif-orientation-8";
        if (!turned && form.name != "exif-with-thumbnail")
            continue;
        SCOPED_TRACE(form.name);
        const QSize upright = turned ? QSize(120, 200) : QSize(200, 120);
        QSize stored;
        EXPECT_EQ(ImageDecoder::Decode(form.bytes.data(), form.bytes.size(), {}, &stored).size(), upright);
        EXPECT_EQ(stored, upright);
        const QImage bounded = ImageDecoder::Decode(form.bytes.data(), form.bytes.size(),
                                                    ImageDecoder::Options{QSize(100, 100), true}, &stored);
        EXPECT_EQ(bounded.size(), turned ? QSize(60, 100) : QSize(100, 60));
        EXPECT_EQ(stored, upright);
        EXPECT_EQ(ImageDecoder::Decode(form.bytes.data(), form.bytes.size(), ImageDecoder::Options{{}, false})
                      .size(),
                  QSize(200, 120));
    }
}

// The mean difference of two pictures of one size, over their red, green and blue values.
double MeanError(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row);
            const QRgb q = y.pixel(column, row);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * x.width() * x.height());
}

// A JPEG decoded into bounds comes out at the size that fits them, upright, from libjpeg's reduced
// transform (no buffer of the whole picture is made), and shows what the whole decode shows.
TEST(ImageDecoderJpeg, ABoundedDecodeIsScaledByLibjpegToTheSizeAsked) {
    cv::Mat gradient(1000, 1600, CV_8UC3);
    for (int y = 0; y < gradient.rows; ++y) {
        for (int x = 0; x < gradient.cols; ++x)
            gradient.at<cv::Vec3b>(y, x) = cv::Vec3b(uint8_t(x / 7), uint8_t(y / 4), uint8_t((x + y) / 11));
    }
    camsim::ImageMetadata turned;
    turned.shot.orientation = 6;
    const camsim::LargeBytes exif = camsim::ExifJpeg(gradient, 90, turned);
    struct Case {
        std::string name;
        Bytes bytes;
        QSize upright;
    };
    const Case cases[] = {
        {"baseline 4:4:4",
         testsupport::EncodeJpeg({.width = 1600, .height = 1200, .sampling = testsupport::Sampling::S444}),
         {1600, 1200}},
        {"baseline 4:2:0", testsupport::EncodeJpeg({.width = 1600, .height = 1200}), {1600, 1200}},
        {"progressive",
         testsupport::EncodeJpeg({.width = 1600, .height = 1200, .progressive = true}),
         {1600, 1200}},
        {"orientation 6", Bytes(exif.begin(), exif.end()), {1000, 1600}},
    };
    // Exact eighths, between them, and wider or taller than the picture's shape.
    const QSize boxes[] = {{400, 400}, {300, 480}, {977, 1400}, {1500, 300}, {160, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSize stored;
        const QImage whole = ImageDecoder::Decode(c.bytes.data(), c.bytes.size(), {}, &stored);
        ASSERT_EQ(whole.size(), c.upright);
        for (const QSize box : boxes) {
            SCOPED_TRACE(testing::Message() << "bounds " << box.width() << " x " << box.height());
            const QSize asked = ImageDecoder::FitWithin(c.upright, box);
            ASSERT_TRUE(QRect(QPoint(), box).contains(QRect(QPoint(), asked)));
            const bool watched = testsupport::LargestAllocation::Reset();
            const QImage scaled = ImageDecoder::Decode(c.bytes.data(), c.bytes.size(),
                                                       ImageDecoder::Options{box, true}, &stored);
            const size_t largest = testsupport::LargestAllocation::Bytes();
            EXPECT_EQ(scaled.size(), asked);
            EXPECT_EQ(stored, c.upright);
            if (watched && c.name != "progressive") {
                EXPECT_LT(largest, size_t{1600} * 1200 * 4) << "the whole picture was decoded";
            }
            ASSERT_FALSE(scaled.isNull());
            EXPECT_LT(MeanError(scaled, whole.scaled(asked, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)),
                      3.0);
        }
    }
}

// Sides past int's range, read from a coded picture's parameter set, give nothing without the
// allocation limit too, and nothing overflows on the way.
TEST(ImageDecoderHeif, SidesPastTheRangeOfIntGiveNothingWithoutALimit) {
    const AllocationLimit limit(0);
    heiftest::HeifRecipe recipe;
    recipe.items = {{1, "hvc1", "", heiftest::NalUnits()}};
    recipe.properties = {heiftest::HvcC({heiftest::HevcSps(4294967294u, 1)}), heiftest::Ispe(4294967294u, 1)};
    recipe.associations = {{1, {0x81, 2}}};
    const Bytes file = heiftest::BuildHeif(recipe);
    EXPECT_TRUE(Decode(file).isNull());
    EXPECT_TRUE(Decode(file, QSize(512, 512)).isNull());
}

} // namespace

} // namespace ImageDecoder_test
