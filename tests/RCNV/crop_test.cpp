// Crop of a generated JPEG at 0, 30 and 90 degrees, its checks and thumbnails, the export's file
// handling with a camera-like Exif source, and the turned uncompressed preview with its buffer.
#include "RCNVLibraryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "JpegSegments.h"
#include "RCNVClass.h"
#include "elib_test_util.h"

namespace crop_test {

using namespace rcnvtest;

namespace {

// OpenCV keeps its channels in the order blue, green, red, so red is (0, 0, 255).
const cv::Vec3b kRed(0, 0, 255);
const cv::Vec3b kBlue(255, 0, 0);
const cv::Vec3b kGrey(128, 128, 128);
const cv::Vec3b kBlack(0, 0, 0);

// 200 x 100: the left half red, the right half blue.
cv::Mat TwoHalves() {
    cv::Mat image(100, 200, CV_8UC3, cv::Scalar(0, 0, 255));
    // The rectangle is a view of the same pixels and not a copy, so setTo() paints the right half
    // of image itself.
    image(cv::Rect(100, 0, 100, 100)).setTo(cv::Scalar(255, 0, 0));
    return image;
}

// Quality 100 keeps the flat colours close to their values. What the coding still changes is
// covered by the tolerance in Near(), and the tests sample away from the line between the colours.
std::vector<unsigned char> Jpeg(const cv::Mat& image) {
    std::vector<unsigned char> bytes;
    cv::imencode(".jpg", image, bytes, {cv::IMWRITE_JPEG_QUALITY, 100});
    return bytes;
}

cv::Mat Decode(const std::vector<unsigned char>& bytes) {
    return cv::imdecode(bytes, cv::IMREAD_COLOR);
}

// Colours after JPEG coding: each channel within a tolerance.
::testing::AssertionResult Near(const cv::Mat& image, int x, int y, const cv::Vec3b& expected,
                                int tolerance = 24) {
    // at() takes the row first, so x and y change places. The channels are unsigned bytes but are
    // subtracted as int, so a difference below zero is not wrapped before abs().
    const cv::Vec3b actual = image.at<cv::Vec3b>(y, x);
    for (int i = 0; i < 3; ++i)
        if (std::abs(actual[i] - expected[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "at (" << x << ", " << y << "): " << actual << " expected " << expected;
    return ::testing::AssertionSuccess();
}

// The default width and height are the true size of TwoHalves(). Other values let a test claim a
// size that the decoded picture does not have.
RCNVResultCode Encode(const _RCNV_CropArea& area, double angle, RCNVClass::CropJpegs& out, long width = 200,
                      long height = 100) {
    return RCNVClass::EncodeCrop(Jpeg(TwoHalves()), width, height, area, angle, out);
}

} // namespace

TEST(CropEncode, NoAngleCutsTheRectangleAsItIs) {
    RCNVClass::CropJpegs out;
    ASSERT_EQ(Encode({0, 0, 200, 100}, 0.0, out), RCNV_OK);
    const cv::Mat crop = Decode(out.crop);
    ASSERT_EQ(crop.cols, 200);
    ASSERT_EQ(crop.rows, 100);
    EXPECT_EQ(out.width, 200);
    EXPECT_EQ(out.height, 100);
    EXPECT_TRUE(Near(crop, 50, 50, kRed));
    EXPECT_TRUE(Near(crop, 150, 50, kBlue));

    // The cut covers the source columns 90 to 109 and the colours meet at column 100, so the line
    // falls at column 10 of the crop: column 2 is red and column 17 blue.
    ASSERT_EQ(Encode({90, 10, 20, 30}, 0.0, out), RCNV_OK);
    const cv::Mat part = Decode(out.crop);
    ASSERT_EQ(part.cols, 20);
    ASSERT_EQ(part.rows, 30);
    EXPECT_TRUE(Near(part, 2, 15, kRed));
    EXPECT_TRUE(Near(part, 17, 15, kBlue));
}

TEST(CropEncode, ThumbnailsAreLetterboxedOnBlack) {
    RCNVClass::CropJpegs out;
    ASSERT_EQ(Encode({0, 0, 200, 100}, 0.0, out), RCNV_OK);
    // 200 x 100 scales by 1.25 to 160 x 80 in the thumbnail and by 0.625 to 320 x 160 in the preview.
    const cv::Mat thumbnail = Decode(out.thumbnail);
    // The picture takes 80 of the 120 rows, which leaves bars of 20 rows, 0 to 19 and 100 to 119.
    // The samples at rows 5 and 114 lie inside them.
    ASSERT_EQ(thumbnail.cols, 160);
    ASSERT_EQ(thumbnail.rows, 120);
    EXPECT_TRUE(Near(thumbnail, 80, 5, kBlack));
    EXPECT_TRUE(Near(thumbnail, 80, 114, kBlack));
    EXPECT_TRUE(Near(thumbnail, 40, 60, kRed));
    EXPECT_TRUE(Near(thumbnail, 120, 60, kBlue));
    const cv::Mat preview = Decode(out.preview);
    ASSERT_EQ(preview.cols, 320);
    ASSERT_EQ(preview.rows, 240);
    // Here 160 of 240 rows are picture and each bar is 40 rows high, so row 30 is still black.
    EXPECT_TRUE(Near(preview, 160, 30, kBlack));
    EXPECT_TRUE(Near(preview, 80, 120, kRed));
    EXPECT_TRUE(Near(preview, 240, 120, kBlue));

    // A tall crop is letterboxed at the sides.
    ASSERT_EQ(Encode({0, 0, 50, 100}, 0.0, out), RCNV_OK);
    // The 50 x 100 crop becomes 60 x 120, which leaves 50 black columns on each side. Column 10 is
    // in the left bar and column 80 in the middle of the picture.
    const cv::Mat tall = Decode(out.thumbnail);
    EXPECT_TRUE(Near(tall, 10, 60, kBlack));
    EXPECT_TRUE(Near(tall, 80, 60, kRed));
}

TEST(CropEncode, QuarterTurnSwapsTheSidesClockwise) {
    RCNVClass::CropJpegs out;
    // The area is given in coordinates of the turned picture, which is 100 wide and 200 high here.
    // In the unturned picture a height of 200 would reach past the bottom.
    ASSERT_EQ(Encode({0, 0, 100, 200}, 90.0, out), RCNV_OK);
    const cv::Mat crop = Decode(out.crop);
    ASSERT_EQ(crop.cols, 100);
    ASSERT_EQ(crop.rows, 200);
    // Clockwise, the left half comes on top.
    EXPECT_TRUE(Near(crop, 50, 50, kRed));
    EXPECT_TRUE(Near(crop, 50, 150, kBlue));

    ASSERT_EQ(Encode({0, 0, 100, 200}, -90.0, out), RCNV_OK);
    const cv::Mat back = Decode(out.crop);
    EXPECT_TRUE(Near(back, 50, 50, kBlue));
    EXPECT_TRUE(Near(back, 50, 150, kRed));
}

TEST(CropEncode, ThirtyDegreesWidensTheCanvasAndReportsARectangleCrossingTheEdge) {
    RCNVClass::CropJpegs out;
    // The turned canvas is round(200 cos 30 + 100 sin 30) x round(200 sin 30 + 100 cos 30) = 223 x 187.
    ASSERT_EQ(Encode({0, 0, 1000, 1000}, 30.0, out), RCNV_ERR_CROP_EDGE);
    // RCNV_ERR_CROP_EDGE is a remark and not a failure: the crop, thumbnail and preview are filled
    // all the same. The area of 1000 x 1000 was cut down to the canvas.
    const cv::Mat whole = Decode(out.crop);
    ASSERT_EQ(whole.cols, 223);
    ASSERT_EQ(whole.rows, 187);
    EXPECT_TRUE(Near(whole, 2, 2, kGrey));
    EXPECT_TRUE(Near(whole, 220, 184, kGrey));
    // (50, 50) and (150, 50) of the source, turned about (100, 50) and moved by (11, 43).
    EXPECT_TRUE(Near(whole, 68, 68, kRed));
    EXPECT_TRUE(Near(whole, 154, 118, kBlue));
    EXPECT_FALSE(out.thumbnail.empty());
    EXPECT_FALSE(out.preview.empty());

    // Shrunk inside the turned picture, the same crop passes.
    ASSERT_EQ(Encode({91, 73, 40, 40}, 30.0, out), RCNV_OK);
    const cv::Mat inside = Decode(out.crop);
    EXPECT_EQ(inside.cols, 40);
    EXPECT_EQ(inside.rows, 40);
    for (int y = 0; y < 40; y += 13)
        for (int x = 0; x < 40; x += 13) {
            // The steps of 13 reach 0, 13, 26 and 39, so the four corners are sampled too. Blue
            // and green are both tested: where red and blue blend, blue may come near 128, but
            // green stays near 0, so a blend is not taken for the grey fill.
            const cv::Vec3b pixel = inside.at<cv::Vec3b>(y, x);
            EXPECT_FALSE(std::abs(pixel[0] - 128) < 20 && std::abs(pixel[1] - 128) < 20) << x << ", " << y;
        }
}

TEST(CropEncode, AreasAndAnglesOutsideTheirRangesAreRefused) {
    struct Case {
        _RCNV_CropArea area;
        double angle;
        long width;
        long height;
        RCNVResultCode expected;
    };
    // Both limits of the angle belong to the range: 180.0 passes and 180.0001 does not. A start
    // beyond the width or height is refused, while an area that starts inside and reaches too far
    // is clipped.
    const Case cases[] = {
        {{-1, 0, 10, 10}, 0.0, 200, 100, RCNV_ERR_CROP_AREA},
        {{0, -1, 10, 10}, 0.0, 200, 100, RCNV_ERR_CROP_AREA},
        {{201, 0, 10, 10}, 0.0, 200, 100, RCNV_ERR_CROP_AREA},
        {{0, 101, 10, 10}, 0.0, 200, 100, RCNV_ERR_CROP_AREA},
        {{10, 10, 0, 0}, 0.0, 200, 100, RCNV_ERR_CROP_AREA},
        {{200, 100, 10, 10}, 0.0, 200, 100, RCNV_ERR_CROP_AREA}, // on the corner: nothing left
        {{10, 10, -5, -5}, 0.0, 200, 100, RCNV_ERR_CROP_AREA},
        {{0, 0, 10, 10}, 0.0, 201, 100, RCNV_ERR_CROP_AREA}, // decoded size differs
        {{0, 0, 10, 10}, 0.0, 200, 99, RCNV_ERR_CROP_AREA},
        {{0, 0, 10, 10}, 180.0001, 200, 100, RCNV_ERR_PARAM},
        {{0, 0, 10, 10}, -180.0001, 200, 100, RCNV_ERR_PARAM},
        {{0, 0, 200, 100}, 180.0, 200, 100, RCNV_OK},
        {{0, 0, 200, 100}, -180.0, 200, 100, RCNV_OK},
        {{150, 50, 100, 100}, 0.0, 200, 100, RCNV_OK}, // clipped to 50 x 50
    };
    for (const Case& c : cases) {
        // A new result for each case, so nothing is carried over from a case that succeeded
        // before.
        RCNVClass::CropJpegs out;
        EXPECT_EQ(Encode(c.area, c.angle, out, c.width, c.height), c.expected)
            << c.area.lX << ", " << c.area.lY << ", " << c.area.lLlength_H << ", " << c.area.lLength_V
            << " at " << c.angle;
    }
    // The reported size is that of the clipped crop: from (150, 50) there are 50 columns and 50
    // rows left of the 100 asked for.
    RCNVClass::CropJpegs clipped;
    ASSERT_EQ(Encode({150, 50, 100, 100}, 0.0, clipped), RCNV_OK);
    EXPECT_EQ(clipped.width, 50);
    EXPECT_EQ(clipped.height, 50);
}

TEST(CropEncode, LengthsThatLeaveOneSideEmptyOrFarTooThinFail) {
    RCNVClass::CropJpegs out;
    // A negative width beyond 32 bits must not turn into a positive one.
    EXPECT_ANY_THROW(Encode({10, 10, -4294967295L, 20}, 0.0, out));
    // One empty side throws, whereas the area with both sides 0 in the table above is refused with
    // a result code. Through the export, a throw ends as RCNV_ERR_UNKNOWN.
    EXPECT_ANY_THROW(Encode({10, 10, 0, 20}, 0.0, out));
    // 200 x 1 scales to a thumbnail of height 0.
    EXPECT_ANY_THROW(Encode({0, 0, 200, 1}, 0.0, out));
}

TEST(CalcIntersection, ClosedSegmentsMeetParallelOnesNever) {
    using P = RCNVClass::Point;
    // The two diagonals cross at (5, 5), inside both segments.
    EXPECT_TRUE(RCNVClass::CalcIntersection(P{0, 0}, P{10, 10}, P{0, 10}, P{10, 0}));
    EXPECT_TRUE(RCNVClass::CalcIntersection(P{0, 0}, P{10, 0}, P{10, 0}, P{10, 10})); // shared end
    EXPECT_FALSE(RCNVClass::CalcIntersection(P{0, 0}, P{10, 0}, P{0, 1}, P{10, 1}));
    EXPECT_FALSE(RCNVClass::CalcIntersection(P{0, 0}, P{10, 0}, P{5, 0}, P{15, 0})); // collinear overlap
    // The lines through these segments would meet at (2.5, 2.5), but that point lies beyond the
    // end of both, so the segments themselves do not cross.
    EXPECT_FALSE(RCNVClass::CalcIntersection(P{0, 0}, P{1, 1}, P{5, 0}, P{4, 1}));
}

// The exports through RCNV_Init.
class CropExports : public ::testing::Test {
protected:
    LibraryFolder folder;
    TempDir work;

    // The camera and its capabilities are put into the folder first, then the library is
    // initialised with the settings of that folder. TearDown() calls RCNV_Exit(), so each test
    // starts with an initialisation of its own.
    void SetUp() override {
        folder.AddCamera();
        folder.AddCapabilities();
        RCNV_LibrarySettings settings = folder.Settings();
        ASSERT_EQ(RCNV_Init(&settings), RCNV_OK);
    }
    void TearDown() override { RCNV_Exit(); }

    std::string WriteSource(const std::string& name) {
        const fs::path path = work.path / name;
        const std::vector<unsigned char> bytes = Jpeg(TwoHalves());
        WriteText(path, std::string(bytes.begin(), bytes.end()));
        return path.string();
    }
    // Claims 200 x 100 as the size of the source, so the source has to be made from TwoHalves().
    // The area is taken by value, which lets callers write it in braces although the export wants
    // a pointer.
    RCNVResultCode Crop(const std::string& source, const std::string& output, _RCNV_CropArea area,
                        double angle = 0.0) {
        return RCNV_CropImage(const_cast<char*>(source.c_str()), const_cast<char*>(output.c_str()), 200, 100,
                              &area, angle);
    }
    // Finds temporary files left behind by the export. It knows a single name, so it suits tests
    // that write their output over source.jpg.
    bool NothingBesideSource() const {
        for (const auto& entry : fs::directory_iterator(work.path))
            if (entry.path().filename() != "source.jpg")
                return false;
        return true;
    }
};

TEST_F(CropExports, ArgumentsAndSourcesAreCheckedBeforeAnythingIsWritten) {
    const std::string source = WriteSource("source.jpg");
    const std::string output = (work.path / "out.jpg").string();
    _RCNV_CropArea area{0, 0, 10, 10};
    // Each call leaves out one pointer while the other arguments are valid, so the answer can be
    // traced to that pointer.
    EXPECT_EQ(RCNV_CropImage(nullptr, const_cast<char*>(output.c_str()), 200, 100, &area, 0.0),
              RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_CropImage(const_cast<char*>(source.c_str()), nullptr, 200, 100, &area, 0.0),
              RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_CropImage(const_cast<char*>(source.c_str()), const_cast<char*>(output.c_str()), 200, 100,
                             nullptr, 0.0),
              RCNV_ERR_PARAM);
    EXPECT_EQ(Crop(source, output, {-1, 0, 10, 10}), RCNV_ERR_CROP_AREA);
    // The same area makes EncodeCrop throw. The export has to catch that and turn it into a result
    // code, since no exception may reach its caller.
    EXPECT_EQ(Crop(source, output, {0, 0, 200, 1}), RCNV_ERR_UNKNOWN); // thumbnail height 0
    EXPECT_EQ(Crop(source, output, {0, 0, 10, 10}, 181.0), RCNV_ERR_PARAM);

    // The content is no picture in any format, so the answer shows that the extension is judged
    // before the file is decoded: .png is unsupported, while the same kind of rubbish in a .jpeg
    // fails later with RCNV_ERR_UNKNOWN.
    WriteText(work.path / "picture.png", "x");
    EXPECT_EQ(Crop((work.path / "picture.png").string(), output, {0, 0, 10, 10}), RCNV_ERR_UNSUPPORTED);
    WriteText(work.path / "noextension", "x");
    EXPECT_EQ(Crop((work.path / "noextension").string(), output, {0, 0, 10, 10}), RCNV_ERR_UNKNOWN);
    WriteText(work.path / "empty.jpg", "");
    EXPECT_EQ(Crop((work.path / "empty.jpg").string(), output, {0, 0, 10, 10}), RCNV_ERR_FILE_READ);
    EXPECT_EQ(Crop((work.path / "missing.jpg").string(), output, {0, 0, 10, 10}), RCNV_ERR_UNKNOWN);
    WriteText(work.path / "garbage.jpeg", "not a picture");
    EXPECT_EQ(Crop((work.path / "garbage.jpeg").string(), output, {0, 0, 10, 10}), RCNV_ERR_UNKNOWN);
    // One check for all the calls above, since they share this output path: none of them created
    // the file.
    EXPECT_FALSE(fs::exists(output));
    EXPECT_TRUE(folder.Logged("CropImage-->,Is not Coordinate, result=00091005h, pArea->lX=-1, pArea->lY=0"));
}

TEST_F(CropExports, ACropMayReplaceItsSourceAndAFailedRebuildLeavesIt) {
    // A source whose Exif names its first directory past its end cannot be rebuilt.
    const std::vector<unsigned char> broken = rawgen::SpliceAfterSoi(
        Jpeg(TwoHalves()), {rawgen::ExifSegment({'I', 'I', 42, 0, 0xF0, 0xFF, 0, 0, 0, 0})}, false);
    // The directory offset in the Exif header is the little-endian F0 FF 00 00, which is 65520,
    // far beyond the ten bytes the block holds.
    WriteText(work.path / "source.jpg", std::string(broken.begin(), broken.end()));
    const std::string source = (work.path / "source.jpg").string();
    // The same area and angle give RCNV_ERR_CROP_EDGE for the intact source below, so the error of
    // the rebuild takes precedence over the remark about the edge.
    EXPECT_EQ(Crop(source, source, {0, 0, 1000, 1000}, 30.0), RCNV_ERR_FILE_READ);
    EXPECT_TRUE(folder.Logged("JfifToExif-->,Jpeg 0thIFD Data Seze error, result=00091002h, "));
    EXPECT_EQ(ReadText(source), std::string(broken.begin(), broken.end()));
    EXPECT_TRUE(NothingBesideSource());

    WriteSource("source.jpg");
    // The code reports the grey corners, yet the file has been replaced, as the size of 223 x 187
    // read back from it shows.
    EXPECT_EQ(Crop(source, source, {0, 0, 1000, 1000}, 30.0), RCNV_ERR_CROP_EDGE);
    const cv::Mat written = cv::imread(source, cv::IMREAD_COLOR);
    EXPECT_EQ(written.cols, 223);
    EXPECT_EQ(written.rows, 187);
    EXPECT_TRUE(NothingBesideSource());
}

TEST_F(CropExports, ANewOutputTakesItsModeFromTheUmaskAReplacedOneKeepsItsOwn) {
    const std::string source = WriteSource("source.jpg");
    const fs::path output = work.path / "crop.jpg";
    // Expected is 0666 without the bits of the mask: 022 gives 0644, 077 gives 0600 and 002 gives
    // 0664.
    const struct {
        mode_t umask;
        fs::perms expected;
    } cases[] = {
        {022,
         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read},
        {077, fs::perms::owner_read | fs::perms::owner_write},
        {002, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::group_write | fs::perms::others_read},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.umask);
        // The output has to be gone before each round, because an existing file would keep its
        // mode and the mask would have no effect.
        fs::remove(output);
        const mode_t previous = umask(c.umask);
        const RCNVResultCode result = Crop(source, output.string(), {0, 0, 100, 50});
        // The mask belongs to the whole process, so it is put back right after the call, before
        // any check or later test creates a file under it.
        umask(previous);
        EXPECT_EQ(result, RCNV_OK);
        EXPECT_EQ(fs::status(output).permissions() & fs::perms::all, c.expected);
    }
    // Mode 0620 lets the group write but not read, which the masks used above do not produce, so
    // finding it afterwards shows that it was carried over from the replaced file.
    fs::permissions(output, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write);
    EXPECT_EQ(Crop(source, output.string(), {0, 0, 100, 50}), RCNV_OK);
    EXPECT_EQ(fs::status(output).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write);
}

namespace {

// The picture as a camera writes it: JFIF, then Exif with the picture's size, a software name, a
// date and a small thumbnail.
std::vector<unsigned char> CameraJpeg(const cv::Mat& picture) {
    rawgen::Ifd exif;
    exif.Ascii(0x9003, "2024:05:01 10:20:30")
        .Short(0xA002, {static_cast<uint16_t>(picture.cols)})
        .Short(0xA003, {static_cast<uint16_t>(picture.rows)});
    cv::Mat small;
    // The thumbnail is 40 x 20 on purpose. The crops have to carry one of 160 x 120, so an old
    // thumbnail that was merely copied would be noticed.
    cv::resize(picture, small, cv::Size(40, 20));
    rawgen::Ifd ifd1;
    ifd1.Short(0x0103, {6}).Ascii(0x0131, "OV-1 Ver.1.0").JpegThumbnail(Jpeg(small));
    rawgen::Ifd ifd0;
    ifd0.Ascii(0x010F, "ORVANTIS").Ascii(0x0110, "OV-1").Short(0x0112, {1}).Ascii(0x0131, "OV-1 Ver.1.0");
    // Sub() hangs the Exif directory under its pointer tag 0x8769, and Next() links the directory
    // of the thumbnail behind the main one.
    ifd0.Ascii(0x0132, "2024:05:01 10:20:30").Sub(0x8769, exif).Next(ifd1);
    const rawgen::Bytes jfif = rawgen::Segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    return rawgen::SpliceAfterSoi(Jpeg(picture),
                                  {jfif, rawgen::ExifSegment(rawgen::BuildTiff(ifd0, false).bytes)}, true);
}

cv::Mat Exiv2Thumbnail(const Exiv2::ExifData& exif) {
    // copy() returns a buffer that belongs to data, and the bytes are copied once more into a
    // vector for Decode(), so the picture does not depend on exif afterwards.
    const Exiv2::DataBuf data = Exiv2::ExifThumbC(exif).copy();
    return Decode(std::vector<unsigned char>(data.pData_, data.pData_ + data.size_));
}

} // namespace

TEST_F(CropExports, CropsOfACameraJpegCarryItsExifRebuilt) {
    const std::vector<unsigned char> camera = CameraJpeg(TwoHalves());
    WriteText(work.path / "source.jpg", std::string(camera.begin(), camera.end()));
    const std::string source = (work.path / "source.jpg").string();
    struct Point {
        int x;
        int y;
        cv::Vec3b colour;
    };
    // Areas are in coordinates of the turned canvas, points in those of the crop. For 30 degrees,
    // the point (7, 13) is (98, 86) on the canvas. Turned back about the centre (111.5, 93.5) it
    // lies about 15 pixels left of the dividing line, hence red.
    struct Case {
        double angle;
        _RCNV_CropArea area;
        RCNVResultCode result;
        int width;
        int height;
        std::vector<Point> points;
    } cases[] = {
        {0.0, {50, 0, 100, 100}, RCNV_OK, 100, 100, {{25, 50, kRed}, {75, 50, kBlue}}},
        // Clockwise: the left half comes on top.
        {90.0, {0, 0, 100, 200}, RCNV_OK, 100, 200, {{50, 50, kRed}, {50, 150, kBlue}}},
        // Around the centre of the 223 x 187 canvas, the dividing line turned by 30 degrees.
        {30.0, {91, 73, 40, 40}, RCNV_OK, 40, 40, {{7, 13, kRed}, {33, 27, kBlue}}},
        // The whole canvas takes in its grey corners.
        {30.0, {0, 0, 223, 187}, RCNV_ERR_CROP_EDGE, 223, 187, {{2, 2, kGrey}, {111, 60, kRed}}},
        // Past the right and bottom edges the rectangle is clipped.
        {0.0, {150, 50, 100, 100}, RCNV_OK, 50, 50, {{25, 25, kBlue}}},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Each case writes to a path of its own, so a crop that failed to write cannot pass with
        // the file of an earlier case.
        const std::string output = (work.path / ("crop" + std::to_string(index++) + ".jpg")).string();
        ASSERT_EQ(Crop(source, output, c.area, c.angle), c.result) << c.angle;
        const cv::Mat written = cv::imread(output, cv::IMREAD_COLOR);
        ASSERT_EQ(written.cols, c.width) << c.angle;
        ASSERT_EQ(written.rows, c.height) << c.angle;
        for (const Point& p : c.points)
            EXPECT_TRUE(Near(written, p.x, p.y, p.colour)) << c.angle;

        std::ifstream in(output, std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                               std::istreambuf_iterator<char>());
        // The messages collect across reads, so they are emptied first and what is found below
        // belongs to this file alone.
        elibtest::Exiv2Messages().clear();
        const Exiv2::ExifData exif = elibtest::Exiv2Read(bytes);
        // front() would be invalid on an empty list, but the streamed part of an expectation is
        // evaluated after a failure only, and then the list has an entry.
        EXPECT_TRUE(elibtest::Exiv2Messages().empty()) << elibtest::Exiv2Messages().front();
        // The pixel dimensions in the Exif have to be those of the crop, while the source says 200
        // x 100. The checks below tell the fields that are rewritten, such as the software name,
        // from those carried over, such as the make and the date.
        EXPECT_EQ(elibtest::Exiv2Long(exif, "Exif.Photo.PixelXDimension"), c.width);
        EXPECT_EQ(elibtest::Exiv2Long(exif, "Exif.Photo.PixelYDimension"), c.height);
        EXPECT_EQ(elibtest::Exiv2Long(exif, "Exif.Image.Orientation"), 1);
        EXPECT_EQ(elibtest::Exiv2String(exif, "Exif.Image.Software"), "Peloria 1.0");
        EXPECT_EQ(elibtest::Exiv2String(exif, "Exif.Image.Make"), "ORVANTIS");
        EXPECT_EQ(elibtest::Exiv2String(exif, "Exif.Photo.DateTimeOriginal"), "2024:05:01 10:20:30");
        const cv::Mat thumbnail = Exiv2Thumbnail(exif);
        EXPECT_EQ(thumbnail.cols, 160);
        EXPECT_EQ(thumbnail.rows, 120);
    }

    // Areas outside the turned picture write nothing.
    for (const _RCNV_CropArea& area : {_RCNV_CropArea{224, 0, 10, 10}, _RCNV_CropArea{0, 188, 10, 10},
                                       _RCNV_CropArea{223, 187, 10, 10}, _RCNV_CropArea{0, 0, 0, 0}}) {
        // Measured against the canvas of 223 x 187: 224 and 188 lie past its sides, (223, 187) is
        // its outer corner with nothing left to cut, and the last area has no size.
        const std::string output = (work.path / "refused.jpg").string();
        EXPECT_EQ(Crop(source, output, area, 30.0), RCNV_ERR_CROP_AREA) << area.lX << ", " << area.lY;
        EXPECT_FALSE(fs::exists(output));
    }
    // A source one pixel wider than the caller knows it.
    const std::string output = (work.path / "wrongsize.jpg").string();
    _RCNV_CropArea area{0, 0, 10, 10};
    EXPECT_EQ(RCNV_CropImage(const_cast<char*>(source.c_str()), const_cast<char*>(output.c_str()), 201, 100,
                             &area, 0.0),
              RCNV_ERR_CROP_AREA);
    EXPECT_FALSE(fs::exists(output));

    // An output that cannot be created.
    EXPECT_EQ(Crop(source, (work.path / "missing" / "crop.jpg").string(), area), RCNV_ERR_WRITE);
}

TEST_F(CropExports, UpperCaseExtensionsAreAccepted) {
    const std::string source = WriteSource("SOURCE.JPG");
    const RCNVResultCode result = Crop(source, (work.path / "out.jpg").string(), {0, 0, 10, 10});
    // Both codes are excluded because they are the answers to a wrong extension and to a name
    // without one in the test above.
    EXPECT_NE(result, RCNV_ERR_UNSUPPORTED);
    EXPECT_NE(result, RCNV_ERR_UNKNOWN);
}

TEST_F(CropExports, PreviewBufferSizesCoverEveryAngle) {
    struct Case {
        long width;
        long height;
        unsigned long size;
    };
    for (const Case& c : {Case{100, 50, 1098986}, Case{1600, 1200, 12826160}}) {
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        ASSERT_EQ(RCNV_AllocPreviewBuffer(c.width, c.height, &buffer, &size), RCNV_OK);
        EXPECT_EQ(size, c.size);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(RCNV_DeletePreviewBuffer(buffer), RCNV_OK);
    }
    // Starts as null, so the check after the refused calls shows that none of them handed out
    // memory.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(RCNV_AllocPreviewBuffer(100, 50, nullptr, &size), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_AllocPreviewBuffer(100, 50, &buffer, nullptr), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_AllocPreviewBuffer(0, 50, &buffer, &size), RCNV_ERR_PARAM);
    EXPECT_EQ(RCNV_AllocPreviewBuffer(100, -1, &buffer, &size), RCNV_ERR_PARAM);
    // Past 32 bits the sizes are refused, not wrapped.
    EXPECT_EQ(RCNV_AllocPreviewBuffer(100000, 100000, &buffer, &size), RCNV_ERR_PARAM);
    // The product of the two sides is 2 to the power of 80, which does not even fit 64 bits. A
    // check made after multiplying would be too late here, whereas the sizes before it still fit a
    // 64-bit product.
    EXPECT_EQ(RCNV_AllocPreviewBuffer(1L << 40, 1L << 40, &buffer, &size), RCNV_ERR_PARAM);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(RCNV_DeletePreviewBuffer(nullptr), RCNV_ERR_PARAM);
}

namespace {

// A 24-bit BMP image of the picture, bottom-up or top-down.
std::vector<unsigned char> Bmp(const cv::Mat& picture, bool topDown) {
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in 16,
    // and 3 pixels take 9 and are stored in 12.
    const int stride = (picture.cols * 3 + 3) / 4 * 4;
    // The header takes 54 bytes, 14 for the file and 40 for the picture. Filling with zeros also
    // gives the row padding a fixed value, which the comparison byte for byte relies on.
    std::vector<unsigned char> bmp(54 + static_cast<size_t>(stride) * picture.rows, 0);
    // Writes the lowest byte first, as BMP wants it, whatever the byte order of the machine.
    auto put32 = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = static_cast<unsigned char>(value >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<uint32_t>(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(picture.cols));
    // A negative height marks rows stored from the top. The cast turns it into the two's
    // complement pattern that put32() then splits into bytes.
    put32(22, static_cast<uint32_t>(topDown ? -picture.rows : picture.rows));
    bmp[26] = 1;
    bmp[28] = 24;
    for (int row = 0; row < picture.rows; ++row) {
        // Bottom-up, row 0 of a picture of 3 rows is stored as the third row and row 2 as the
        // first. The pixels need no conversion, because BMP and OpenCV share the order blue,
        // green, red.
        const int stored = topDown ? row : picture.rows - 1 - row;
        std::memcpy(&bmp[54 + static_cast<size_t>(stored) * stride], picture.ptr(row),
                    static_cast<size_t>(picture.cols) * 3);
    }
    return bmp;
}

// 5 x 3 with a distinct colour in every pixel.
cv::Mat SmallPicture() {
    // Blue counts the columns in steps of 10 and green the rows in steps of 50, so a pixel that
    // ends up in the wrong place is recognised by its value.
    cv::Mat picture(3, 5, CV_8UC3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            picture.at<cv::Vec3b>(y, x) =
                cv::Vec3b(static_cast<unsigned char>(10 * x), static_cast<unsigned char>(50 * y), 200);
    return picture;
}

} // namespace

TEST_F(CropExports, PreviewsTurnIntoTheCallersBuffer) {
    const cv::Mat picture = SmallPicture();
    std::vector<unsigned char> bottomUp = Bmp(picture, false);
    std::vector<unsigned char> topDown = Bmp(picture, true);
    unsigned char* buffer = nullptr;
    unsigned long capacity = 0;
    // One buffer serves all the turns below. It is sized for any angle, so the upright result of
    // the quarter turn fits as well.
    ASSERT_EQ(RCNV_AllocPreviewBuffer(5, 3, &buffer, &capacity), RCNV_OK);

    RCNV_PreviewImage_Info source{bottomUp.data(), static_cast<long>(bottomUp.size()), 5, 3};
    RCNV_PreviewImage_Info turned{buffer, static_cast<long>(capacity), 0, 0};
    ASSERT_EQ(RCNV_PreviewCroppedImage(&source, 0.0, 1, 2, 3, &turned), RCNV_OK);
    EXPECT_EQ(turned.lWidth, 5);
    EXPECT_EQ(turned.lHeight, 3);
    EXPECT_EQ(turned.lSize, static_cast<long>(bottomUp.size()));
    // No turn gives the image back byte for byte, header included.
    EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + turned.lSize), bottomUp);

    RCNV_PreviewImage_Info fromTopDown{topDown.data(), static_cast<long>(topDown.size()), 5, 3};
    RCNV_PreviewImage_Info second{buffer, static_cast<long>(capacity), 0, 0};
    ASSERT_EQ(RCNV_PreviewCroppedImage(&fromTopDown, 0.0, 1, 2, 3, &second), RCNV_OK);
    // The result is stored bottom-up whichever way the source was, so the top-down source gives
    // the same bytes as the other one.
    EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + second.lSize), bottomUp);

    // A quarter turn swaps the sides: the first row's left pixel ends at the top right.
    RCNV_PreviewImage_Info quarter{buffer, static_cast<long>(capacity), 0, 0};
    ASSERT_EQ(RCNV_PreviewCroppedImage(&source, 90.0, 1, 2, 3, &quarter), RCNV_OK);
    EXPECT_EQ(quarter.lWidth, 3);
    EXPECT_EQ(quarter.lHeight, 5);
    // The turned picture has 5 rows of 3 pixels, each row padded to 12 bytes: 54 + 60 = 114.
    EXPECT_EQ(quarter.lSize, 54 + 5 * 12);
    // Skips the header, then the four rows stored below the top one, then two pixels of 3 bytes to
    // reach the last of the row.
    const unsigned char* topRight = buffer + 54 + 4 * 12 + 2 * 3; // the top row is stored last
    const cv::Vec3b first = picture.at<cv::Vec3b>(0, 0);
    EXPECT_EQ(cv::Vec3b(topRight[0], topRight[1], topRight[2]), first);
    RCNVResultCode deleted = RCNV_DeletePreviewBuffer(buffer);
    EXPECT_EQ(deleted, RCNV_OK);
}

TEST_F(CropExports, RefusedAnglesAreLoggedInWholeDegrees) {
    const cv::Mat picture = SmallPicture();
    std::vector<unsigned char> bmp = Bmp(picture, false);
    std::vector<unsigned char> out(4096);
    // The logged number is cut towards zero, so -200.9 gives -200 and not -201. Values beyond a
    // 32-bit integer, the infinities included, are held at its limits, and a NaN is logged as 0.
    const struct {
        double angle;
        const char* logged;
    } cases[] = {
        {180.5, "180"},
        {-200.9, "-200"},
        {2147483647.9, "2147483647"},
        {-2147483648.9, "-2147483648"},
        {1e300, "2147483647"},
        {-1e300, "-2147483648"},
        {std::numeric_limits<double>::infinity(), "2147483647"},
        {-std::numeric_limits<double>::infinity(), "-2147483648"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        RCNV_PreviewImage_Info source{bmp.data(), static_cast<long>(bmp.size()), 5, 3};
        RCNV_PreviewImage_Info destination{out.data(), 4096, 0, 0};
        // Several cases log the same text, 2147483647 for one. The search starts behind the
        // messages counted here, so an earlier case cannot satisfy a later one.
        const std::size_t before = folder.Messages().size();
        EXPECT_EQ(RCNV_PreviewCroppedImage(&source, c.angle, 0, 0, 0, &destination), RCNV_ERR_PARAM);
        // Fetched once into a variable, because the begin and end of the search have to belong to
        // the same vector.
        const std::vector<std::string> messages = folder.Messages();
        const std::string expected =
            std::string("PreviewCroppedImage-->,dAngle is invalid, result=00001002h, dAngle=") + c.logged;
        EXPECT_NE(std::find(messages.begin() + static_cast<std::ptrdiff_t>(before), messages.end(), expected),
                  messages.end());
    }
}

TEST_F(CropExports, PreviewRecordsThatDoNotHoldTheirRowsAreRefused) {
    const cv::Mat picture = SmallPicture();
    std::vector<unsigned char> bmp = Bmp(picture, false);
    std::vector<unsigned char> out(4096);
    // The source record comes by value and the destination is built anew for each call, so sizes
    // written back by one call do not reach the next.
    auto run = [&](RCNV_PreviewImage_Info source, long capacity, double angle = 0.0) {
        RCNV_PreviewImage_Info destination{out.data(), capacity, 0, 0};
        return RCNV_PreviewCroppedImage(&source, angle, 0, 0, 0, &destination);
    };
    // This is 54 + 3 * 16 = 102 bytes. The first call passes with it, so each refusal below goes
    // back to the one value that was changed.
    const long size = static_cast<long>(bmp.size());
    EXPECT_EQ(run({bmp.data(), size, 5, 3}, 4096), RCNV_OK);
    EXPECT_EQ(run({bmp.data(), size - 1, 5, 3}, 4096), RCNV_ERR_PARAM); // last row cut
    // Four rows of 16 bytes and the header would need 118 bytes, and the record holds 102.
    EXPECT_EQ(run({bmp.data(), size, 5, 4}, 4096), RCNV_ERR_PARAM);     // more rows than held
    EXPECT_EQ(run({bmp.data(), size, 0, 3}, 4096), RCNV_ERR_PARAM);
    EXPECT_EQ(run({bmp.data(), size, 5, 3}, size - 1), RCNV_ERR_PARAM); // destination too small
    EXPECT_EQ(run({bmp.data(), size, 5, 3}, 4096, 180.5), RCNV_ERR_PARAM);
    EXPECT_EQ(run({bmp.data(), 0, 5, 3}, 4096), RCNV_ERR_PARAM);
    EXPECT_EQ(run({nullptr, size, 5, 3}, 4096), RCNV_ERR_PARAM);
    // Byte 10 is the lowest byte of the offset to the rows. It changes from 54 to 240, beyond the
    // 102 bytes of the image.
    bmp[10] = 0xF0; // rows offset past the end
    EXPECT_EQ(run({bmp.data(), size, 5, 3}, 4096), RCNV_ERR_PARAM);
    bmp[0] = 'X';
    EXPECT_EQ(run({bmp.data(), size, 5, 3}, 4096), RCNV_ERR_PARAM);
    RCNV_PreviewImage_Info destination{out.data(), 4096, 0, 0};
    EXPECT_EQ(RCNV_PreviewCroppedImage(nullptr, 0.0, 0, 0, 0, &destination), RCNV_ERR_PARAM);
}

} // namespace crop_test
