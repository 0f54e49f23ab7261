// The histogram pane: decoding into analyser layouts, the curve geometry, the pane's analysis and
// cursor read-out, and a picture of both information panes.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>
#include <QTableView>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <filesystem>
#include <thread>

#include "Common/ImageDecoder.h"
#include "Common/Localizer.h"
#include "Dispatcher.h"
#include "FileController.h"
#include "HeifGridFixture.h"
#include "JpegFixture.h"
#include "LargestAllocation.h"
#include "PLRFileInfo.h"
#include "PLRImageInfo.h"
#include "SerialExecutor.h"
#include "TiffBuilder.h"
#include "UiTestApp.h"
#include "Views/LeftPain/HIstogramPain/HIstogramPainView.h"
#include "Views/LeftPain/HIstogramPain/HIstogramPainViewWidget.h"
#include "Views/LeftPain/HIstogramPain/HistogramView.h"
#include "Views/LeftPain/HIstogramPain/HistogramViewWidget.h"
#include "Views/LeftPain/ImageInformationpain/ImageInformationpainWidget.h"

namespace HistogramPain_test {

namespace {

// A failed write is recorded as a test failure but does not stop the caller, which then goes on
// with whatever bytes there are. JPEG loses detail even at quality 95, so exact counts must be
// compared with the decoded picture, not with the source image.
std::vector<uint8_t> Encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(95);
    EXPECT_TRUE(writer.write(image));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Red grows to the right, green downwards and blue along the diagonal, where it wraps at 256. Red
// and green stop short of 255: at width 64 the last column has 63 * 255 / 64 = 251.
QImage Gradient(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x + y) % 256));
    return image;
}

// An uncompressed 16-bit TIFF of one strip with the samples given in host order.
std::vector<uint8_t> Tiff16(int width, int height, int samples, const std::vector<uint16_t>& values,
                            bool bigEndian) {
    // Makes the header and directory for samples that start at dataAt. It is called twice, so it
    // must give the same length whatever offset it is passed.
    const auto build = [&](uint32_t dataAt) {
        rawgen::Ifd ifd;
        // The entries are added in ascending tag order, which TIFF requires of a directory; a new
        // one belongs at its place in that order.
        ifd.Long(0x0100, {uint32_t(width)})
            .Long(0x0101, {uint32_t(height)})
            .Short(0x0102, std::vector<uint16_t>(samples, 16))
            .Short(0x0103, {1})
            .Short(0x0106, {uint16_t(samples == 3 ? 2 : 1)})
            .Long(0x0111, {dataAt})
            .Short(0x0115, {uint16_t(samples)})
            .Long(0x0116, {uint32_t(height)})
            .Long(0x0117, {uint32_t(values.size() * 2)});
        return rawgen::BuildTiff(ifd, bigEndian).bytes;
    };
    // The samples follow the directory, but their offset is stored inside it. The first build,
    // with offset 0, just measures the length; the second stores that length as the offset, which
    // changes a value and not the size.
    std::vector<uint8_t> file = build(0);
    file = build(uint32_t(file.size()));
    // Samples are written in the byte order the header states: 0x1234 becomes 12 34 in a
    // big-endian file and 34 12 in a little-endian one.
    for (uint16_t v : values) {
        if (bigEndian)
            file.insert(file.end(), {uint8_t(v >> 8), uint8_t(v & 0xFF)});
        else
            file.insert(file.end(), {uint8_t(v & 0xFF), uint8_t(v >> 8)});
    }
    return file;
}

// Copies the raw counters into std::array, so that == compares a whole channel of 256 counts
// instead of two pointers.
std::array<std::array<uint64_t, 256>, 5> Bins(const PLRCtrlHistogram& h) {
    std::array<std::array<uint64_t, 256>, 5> bins{};
    for (int c = 0; c < 5; ++c)
        std::memcpy(bins[c].data(), h.m_bins[c], sizeof(bins[c]));
    return bins;
}

// Takes the same way as the pane: decode, wrap for the analyser, count. If nothing can be wrapped,
// the failure is recorded and the histogram comes back as it was constructed.
PLRCtrlHistogram AnalyseBytes(const std::vector<uint8_t>& bytes) {
    PLRCtrlHistogram h;
    const auto bitmap = MakeHistogramBitmap(ImageDecoder::Decode(bytes.data(), bytes.size()));
    EXPECT_TRUE(bitmap);
    if (bitmap)
        h.AnalyzeHistogram(bitmap->data, nullptr, bitmap->width, bitmap->height, bitmap->bytesPerRow,
                           bitmap->layout);
    return h;
}

TEST(HistogramBitmapTest, ColourJpegCountsEqualADirectCount) {
    uitest::App();
    const auto jpeg = Encode(Gradient(64, 48), "jpeg");
    const PLRCtrlHistogram h = AnalyseBytes(jpeg);
    // Decoding the same bytes again gives the reference pixels, so the losses of the JPEG are on
    // both sides of the comparison.
    const QImage decoded = ImageDecoder::Decode(jpeg.data(), jpeg.size());
    std::array<uint64_t, 256> red{}, lum{};
    for (int y = 0; y < decoded.height(); ++y)
        for (int x = 0; x < decoded.width(); ++x) {
            const QRgb p = decoded.pixel(x, y);
            ++red[qRed(p)];
            // The expected luminance uses the shared HistogramLuminance function. The test thus
            // checks that pixels are counted in the right bin, not the formula itself.
            ++lum[HistogramLuminance(qRed(p), qGreen(p), qBlue(p))];
        }
    EXPECT_EQ(Bins(h)[HISTOGRAM_RED], red);
    EXPECT_EQ(Bins(h)[HISTOGRAM_LUMINANCE], lum);
    EXPECT_EQ(h.m_pixelTotal, 64U * 48U);
}

TEST(HistogramBitmapTest, GreyJpegSpreadsToThreeEqualChannels) {
    uitest::App();
    // A width of 33 is no multiple of 4, so QImage pads its rows. Counting the padding as pixels
    // would push the total above 33 * 17 = 561. The largest value drawn is 32 * 7 + 16 = 240, so
    // no sample wraps.
    QImage grey(33, 17, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            grey.scanLine(y)[x] = uint8_t(x * 7 + y);
    const auto jpeg = Encode(grey, "jpeg");
    const auto bitmap = MakeHistogramBitmap(ImageDecoder::Decode(jpeg.data(), jpeg.size()));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->layout, 1U);
    const PLRCtrlHistogram h = AnalyseBytes(jpeg);
    const auto bins = Bins(h);
    EXPECT_EQ(bins[HISTOGRAM_RED], bins[HISTOGRAM_GREEN]);
    EXPECT_EQ(bins[HISTOGRAM_RED], bins[HISTOGRAM_BLUE]);
    EXPECT_EQ(bins[HISTOGRAM_RED], bins[HISTOGRAM_LUMINANCE]);
    EXPECT_EQ(h.m_pixelTotal, 33U * 17U);
}

// The parameter is the byte order of the file: true for big-endian.
class HistogramTiff16Test : public ::testing::TestWithParam<bool> {};

TEST_P(HistogramTiff16Test, SixteenBitTiffsCountTheirHighBytes) {
    uitest::App();
    const bool bigEndian = GetParam();
    // Two pixels, whose high bytes are 12, 00, F0 and FF, 80, 00. A sample such as 0x00A0 tells
    // the byte orders apart: read correctly it counts in bin 0, read the wrong way round in bin
    // 0xA0.
    const auto rgb = Tiff16(2, 1, 3, {0x1234, 0x00A0, 0xF0E1, 0xFFFF, 0x8000, 0x0001}, bigEndian);
    const auto bitmap = MakeHistogramBitmap(ImageDecoder::Decode(rgb.data(), rgb.size()));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->layout, 9U);
    // Three samples of 16 bits make 48 bits a pixel: the picture reaches the analyser at its full
    // depth, and the reduction to high bytes happens in the counting.
    EXPECT_EQ(bitmap->bitsPerPixel, 48U);
    auto bins = Bins(AnalyseBytes(rgb));
    EXPECT_EQ(bins[HISTOGRAM_RED][0x12], 1U);
    EXPECT_EQ(bins[HISTOGRAM_RED][0xFF], 1U);
    EXPECT_EQ(bins[HISTOGRAM_GREEN][0x00], 1U);
    EXPECT_EQ(bins[HISTOGRAM_GREEN][0x80], 1U);
    EXPECT_EQ(bins[HISTOGRAM_BLUE][0xF0], 1U);
    EXPECT_EQ(bins[HISTOGRAM_BLUE][0x00], 1U);

    // 0x7FFF must count as 0x7F: the low byte is dropped, not rounded up to 0x80. With one sample
    // per pixel, the same bins must fill in the colour channels and in luminance.
    const auto grey = Tiff16(3, 1, 1, {0x0100, 0x7FFF, 0xFF00}, bigEndian);
    bins = Bins(AnalyseBytes(grey));
    for (uint32_t high : {0x01U, 0x7FU, 0xFFU}) {
        EXPECT_EQ(bins[HISTOGRAM_RED][high], 1U);
        EXPECT_EQ(bins[HISTOGRAM_BLUE][high], 1U);
        EXPECT_EQ(bins[HISTOGRAM_LUMINANCE][high], 1U);
    }
}

// Bool() supplies false and true, so the test runs once for either byte order.
INSTANTIATE_TEST_SUITE_P(ByteOrders, HistogramTiff16Test, ::testing::Bool());

TEST(HistogramBitmapTest, TruncatedSixteenBitTiffDecodesToNothing) {
    uitest::App();
    auto tiff = Tiff16(4, 4, 3, std::vector<uint16_t>(48, 0x4000), false);
    // The 48 samples take 96 bytes at the end of the file, so cutting 10 bytes leaves the strip
    // shorter than its directory states. The result must be a null image, not a partly filled one.
    const std::vector<uint8_t> shortened(tiff.begin(), tiff.begin() + static_cast<long>(tiff.size()) - 10);
    EXPECT_TRUE(ImageDecoder::Decode(shortened.data(), shortened.size()).isNull());
    // Hostile strip offsets and counts.
    for (size_t cut = 8; cut < tiff.size(); cut += 7) {
        // Cuts at 8, 15, 22 and so on end inside the directory, its values or the samples. Each
        // part gets a vector of its own, so the bytes cut off do not lie behind it; the decoder
        // merely has to return.
        std::vector<uint8_t> part(tiff.begin(), tiff.begin() + static_cast<long>(cut));
        (void)ImageDecoder::Decode(part.data(), part.size());
    }
}

// Records what a HistogramView draws.
class RecordingCanvas : public HistogramCanvas {
public:
    // A stroke keeps its colour because the tests tell the curves and the cursor lines apart by
    // it; the line width is dropped.
    struct Stroke {
        std::vector<HistogramPoint> points;
        HistogramColour colour;
    };
    void setBackground(const HistogramColour& colour) override { background = colour; }
    void fillPath(const std::vector<HistogramPoint>& closedPath, const HistogramColour&) override {
        fills.push_back(closedPath);
    }
    void strokePolyline(const std::vector<HistogramPoint>& points, const HistogramColour& colour,
                        double) override {
        strokes.push_back({points, colour});
    }
    void fillRect(double x, double y, double w, double h, const HistogramColour&) override {
        rects.push_back({x, y, w, h});
    }

    HistogramColour background;
    // The lists are in drawing order and the tests address them by position: the red, green and
    // blue curves first, then the cursor lines. They grow with every draw, so a test uses a new
    // canvas for each one.
    std::vector<std::vector<HistogramPoint>> fills;
    std::vector<Stroke> strokes;
    std::vector<std::array<double, 4>> rects;
};

TEST(HistogramViewTest, CurvesScaleByImageSizeAndMode) {
    HistogramView view;
    // Five channels of 256 counts lie one after the other, so channel c, level i is at c * 256 +
    // i. Channel 0 feeds the filled area and channel 1 the red curve.
    std::vector<uint64_t> bins(5 * 256, 0);
    bins[0 * 256 + 10] = 5000;
    bins[1 * 256 + 10] = 5000;
    bins[4 * 256 + 10] = 5000;
    bins[0 * 256 + 20] = 10000; // at the scale: top row
    bins[0 * 256 + 30] = 99999;
    // For an image of 1000 x 680 a count of 10000 reaches the top. At a height of 100, 5000 is
    // drawn at 50, and 99999 is held at 99 just as 10000 is.
    view.setHistogramData(bins.data(), 1000, 680);
    RecordingCanvas canvas;
    view.drawLayer(canvas, 258, 100);
    // The step per level comes from the width less 2: (258 - 2) / 256 = 1. The curves start at x =
    // 1, so level 10 lies at 11.
    EXPECT_DOUBLE_EQ(view.memoryWidth, 1.0);
    EXPECT_DOUBLE_EQ(canvas.background.r, 128.0 / 255);
    ASSERT_EQ(canvas.fills.size(), 1U);
    const auto& area = canvas.fills[0];
    // The closed path has 256 points for the levels plus one at either end on the base line, hence
    // 258; level i is found at index 1 + i.
    ASSERT_EQ(area.size(), 258U);
    EXPECT_DOUBLE_EQ(area[0].x, 1.0);
    EXPECT_DOUBLE_EQ(area[0].y, 0.0);
    EXPECT_DOUBLE_EQ(area[1 + 10].y, 50.0);
    EXPECT_DOUBLE_EQ(area[1 + 10].x, 11.0);
    EXPECT_DOUBLE_EQ(area[1 + 20].y, 99.0);
    EXPECT_DOUBLE_EQ(area[1 + 30].y, 99.0);
    EXPECT_DOUBLE_EQ(area.back().x, 257.0);
    ASSERT_EQ(canvas.strokes.size(), 3U); // red, green, blue; no cursor
    EXPECT_DOUBLE_EQ(canvas.strokes[0].colour.r, 1.0);
    EXPECT_DOUBLE_EQ(canvas.strokes[0].points[10].y, 50.0);
    EXPECT_TRUE(canvas.rects.empty());

    view.setHistogramDispMode(1);
    RecordingCanvas rgb;
    view.drawLayer(rgb, 516, 100); // a resize keeps the first step
    EXPECT_DOUBLE_EQ(view.memoryWidth, 1.0);
    // Mode 1 draws the same count a third as high: 5000 was at 50 and is now at 100 / 6, about
    // 16.7. The division is not exact in binary, so the values are compared with a tolerance.
    EXPECT_NEAR(rgb.fills[0][1 + 10].y, 100.0 / 6, 1e-9);
    EXPECT_NEAR(rgb.strokes[0].points[10].y, 100.0 / 6, 1e-9);
}

TEST(HistogramViewTest, CursorLinesBandsAndNoData) {
    HistogramView view;
    std::vector<uint64_t> bins(5 * 256, 1);
    view.setHistogramData(bins.data(), 10, 10);
    // Five values are passed but four lines are drawn. The value 0 is a real level and gets its
    // line, unlike the marker for no data.
    const uint64_t values[5] = {128, 255, 0, 3, 258};
    view.setHistogramIndexVal(values);
    view.setExposedWarningLevel(10, 250);
    RecordingCanvas canvas;
    view.drawLayer(canvas, 514, 80);
    ASSERT_EQ(canvas.strokes.size(), 7U); // three curves and four cursor lines
    // At a width of 514 the step is (514 - 2) / 256 = 2, and a cursor line stands at its level
    // times the step: 128 gives 256 and 255 gives 510.
    EXPECT_DOUBLE_EQ(canvas.strokes[3].points[0].x, 256.0);
    EXPECT_DOUBLE_EQ(canvas.strokes[3].points[1].y, 80.0);
    EXPECT_DOUBLE_EQ(canvas.strokes[3].colour.r, 224.0 / 255);
    EXPECT_DOUBLE_EQ(canvas.strokes[4].points[0].x, 510.0);
    ASSERT_EQ(canvas.rects.size(), 2U);
    // The upper warning band covers the 255 - 250 = 5 levels above the limit, each 2 wide, and
    // starts at 514 - 10 - 1 = 503.
    EXPECT_DOUBLE_EQ(canvas.rects[1][0], 514 - 5 * 2.0 - 1);

    view.setHistogramIndexVal(nullptr);
    view.setExposedWarningLevel(5, 5); // disables both bands
    // Null data takes the view back to having nothing to draw: no area, no curves, no lines and no
    // bands, not even a flat curve.
    view.setHistogramData(nullptr, 0, 0);
    RecordingCanvas empty;
    view.drawLayer(empty, 514, 80);
    EXPECT_TRUE(empty.fills.empty());
    EXPECT_TRUE(empty.strokes.empty());
    EXPECT_TRUE(empty.rects.empty());
}

// The caller owns the reference that comes back and must give it up with Release(); the tests do
// so after handing the info to the pane.
PLRImageInfo* ImageOf(const std::vector<uint8_t>& bytes, uint32_t kind = 2, uint32_t orientation = 1) {
    auto* info = new PLRImageInfo;
    info->SetImageBuffer(const_cast<uint8_t*>(bytes.data()), bytes.size(), true);
    info->m_imageKind = kind;
    info->m_orientation = orientation;
    return info;
}

// Inline main-thread posts and analyses: everything happens in the call.
struct InlinePane {
    InlineDispatcher dispatcher;
    HIstogramPainView pane{HistogramPainServices{&dispatcher, [](std::function<void()> job) { job(); }}};
};

TEST(HistogramPaneTest, AnalysisShowsBinsAndCursorReadsPixels) {
    uitest::App();
    InlinePane p;
    // 4 x 2, black but for a red pixel at (1, 0) in the top row.
    std::vector<uint16_t> samples(4 * 2 * 3, 0);
    // With three samples a pixel, index 3 is the red of the second pixel, at (1, 0).
    samples[3] = 0xFFFF;
    const auto tiff = Tiff16(4, 2, 3, samples, false);
    PLRImageInfo* info = ImageOf(tiff, 3);
    p.pane.setHistogramImageInfo(info);
    info->Release();
    HistogramView& view = p.pane.histogramView();
    EXPECT_DOUBLE_EQ(view.imageWidth, 4);
    EXPECT_EQ(view.m_histogram[HISTOGRAM_RED][255], 1U);
    // Eight pixels in all: one is red at 255, and the other seven count in bin 0.
    EXPECT_EQ(view.m_histogram[HISTOGRAM_RED][0], 7U);

    // y counts from the bottom: y = 1 reads the top row.
    p.pane.setCursorPosition(1.7, 1.2);
    EXPECT_FALSE(p.pane.labels().hidden);
    EXPECT_EQ(p.pane.labels().values[0], "76");
    EXPECT_EQ(p.pane.labels().values[1], "255");
    EXPECT_EQ(view.m_IndexData[HISTOGRAM_RED], 255U);
    // y = 0 reads row 2, outside: the previous values stay.
    p.pane.setCursorPosition(0, 0);
    EXPECT_EQ(p.pane.labels().values[1], "255");
    // Off the image: lines and labels go.
    p.pane.setCursorPosition(-1, 3);
    EXPECT_TRUE(p.pane.labels().hidden);
    EXPECT_EQ(view.m_IndexData[0], HistogramView::kNoData);

    // A null info clears the pane: the size goes to 0 and the bins to kNoData, which tells an
    // empty view from an image whose counts are 0.
    p.pane.setHistogramImageInfo(nullptr);
    EXPECT_DOUBLE_EQ(view.imageWidth, 0);
    EXPECT_EQ(view.m_histogram[0][0], HistogramView::kNoData);

    // Undecodable bytes leave the view empty.
    const std::vector<uint8_t> junk(100, 0x42);
    info = ImageOf(junk);
    p.pane.setHistogramImageInfo(info);
    info->Release();
    EXPECT_DOUBLE_EQ(view.imageWidth, 0);
}

// A picture decoded smaller than its image (a pane at fit) is analysed as it is; the cursor's points
// come in the image's pixels and read the picture's pixel under them.
TEST(HistogramPaneTest, ACursorOverAPictureDecodedSmallerReadsItsPixel) {
    uitest::App();
    InlinePane p;
    // 4 x 2 of an image of 40 x 20: black but for a red pixel at (1, 0) in the top row.
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(Qt::black);
    picture.setPixel(1, 0, qRgb(255, 0, 0));
    // The encoded image is entirely black while the picture has one red pixel, so a red count of 1
    // proves that the picture was analysed and the bytes were not.
    const auto tiff = Tiff16(4, 2, 3, std::vector<uint16_t>(4 * 2 * 3, 0), false);
    PLRImageInfo* info = ImageOf(tiff, 3);
    p.pane.setHistogramImageInfo(info, picture, QSize(40, 20));
    info->Release();
    HistogramView& view = p.pane.histogramView();
    EXPECT_DOUBLE_EQ(view.imageWidth, 4);
    EXPECT_EQ(view.m_histogram[HISTOGRAM_RED][255], 1U);
    // y counts from the bottom of the image: y = 12 lies in the picture's top row.
    p.pane.setCursorPosition(17, 12);
    EXPECT_EQ(p.pane.labels().values[1], "255");
    p.pane.setCursorPosition(25, 12);
    EXPECT_EQ(p.pane.labels().values[1], "0");
    // Eight from the bottom is 12 from the top, so this reads row 1 of the picture, which is
    // black.
    p.pane.setCursorPosition(17, 8);
    EXPECT_EQ(p.pane.labels().values[1], "0");
}

// A picture larger than a screen shows is analysed from a decode that fits the box a screen has,
// and the cursor still reads it in the image's pixels.
TEST(HistogramPaneTest, ALargeImageIsAnalysedDecodedSmaller) {
    uitest::App();
    InlinePane p;
    const auto jpeg = testsupport::EncodeJpeg({.width = 4096, .height = 3072});
    PLRImageInfo* info = ImageOf(jpeg, 3);
    p.pane.setHistogramImageInfo(info);
    info->Release();
    // 4096 x 3072 is halved to 2048 x 1536, with the proportions kept.
    EXPECT_DOUBLE_EQ(p.pane.histogramView().imageWidth, 2048);
    EXPECT_DOUBLE_EQ(p.pane.histogramView().imageHeight, 1536);
    // The point lies outside the decoded 2048 x 1536 but inside the image. Labels that stay
    // visible show that the limits are checked in the image's pixels.
    p.pane.setCursorPosition(4000, 3000);
    EXPECT_FALSE(p.pane.labels().hidden);
}

TEST(HistogramPaneTest, HeifKindImageIsTurnedUpright) {
    uitest::App();
    InlinePane p;
    const auto jpeg = Encode(Gradient(40, 20), "jpeg");
    // The bytes are an ordinary JPEG; the kind 4 and the orientation 6 make the pane turn it by a
    // quarter, so 40 x 20 is analysed as 20 x 40.
    PLRImageInfo* info = ImageOf(jpeg, 4, 6);
    p.pane.setHistogramImageInfo(info);
    info->Release();
    EXPECT_DOUBLE_EQ(p.pane.histogramView().imageWidth, 20);
    EXPECT_DOUBLE_EQ(p.pane.histogramView().imageHeight, 40);
}

// The sizes of the bytes the decoder was handed since the last clear.
std::vector<size_t>& DecodedSizes() {
    // The decode watch is a plain function that can carry no state, so the list is a static
    // reached through this accessor. It has no lock: the pane that fills it runs its analyses
    // inside the call.
    static std::vector<size_t> sizes;
    return sizes;
}

void CountDecode(const uint8_t*, size_t size) {
    DecodedSizes().push_back(size);
}

// A HEIF's histogram takes the preview's picture as a JPEG's does: its inner JPEG is not decoded, and
// nothing larger than the picture is allocated. Without a picture (the pane asks before the preview
// has one) the inner JPEG is decoded once, to fit the analysis's box, and turned at that size: no
// bytes encoded again are decoded, and the whole picture is never made.
TEST(HistogramPaneTest, AHeifsHistogramTakesThePreviewsPictureOrABoundedDecode) {
    uitest::App();
    InlinePane p;
    // Stored 4096 x 3072, turned a quarter by the file's rotation.
    const auto jpeg = testsupport::EncodeJpeg({.width = 4096, .height = 3072});
    // Already upright, 768 x 1024, so it must be analysed as it is; turning it again would swap
    // the expected width and height.
    QImage picture(768, 1024, QImage::Format_RGB32);
    picture.fill(qRgb(90, 120, 150));
    struct Row {
        const char* name;
        QImage picture;
        size_t decodes;
        QSize analysed;
        size_t largest;
    };
    // The limits for the largest allocation differ by row. The second, 2048 * 2048 * 4 = 16777216
    // bytes, leaves room for the bounded decode but not for the whole picture, which would need
    // 4096 * 3072 * 4 = 50331648.
    const Row rows[] = {
        {"the preview's picture", picture, 0, picture.size(), size_t(picture.sizeInBytes())},
        {"no picture", QImage(), 1, QSize(1536, 2048), size_t{2048} * 2048 * 4},
    };
    ImageDecoder::SetDecodeWatch(&CountDecode);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DecodedSizes().clear();
        PLRImageInfo* info = ImageOf(jpeg, 4, 6);
        // Reset directly before the call and read directly after it, so that encoding the JPEG and
        // making the picture are not measured. Where it returns false, the size check is skipped.
        const bool watched = testsupport::LargestAllocation::Reset();
        p.pane.setHistogramImageInfo(info, row.picture, row.picture.isNull() ? QSize() : QSize(3072, 4096));
        const size_t largest = testsupport::LargestAllocation::Bytes();
        info->Release();
        EXPECT_EQ(DecodedSizes().size(), row.decodes);
        // The inner JPEG is recognised by its length: a decode of any other length would mean that
        // the turned picture had been encoded and read again.
        for (const size_t size : DecodedSizes()) {
            EXPECT_EQ(size, jpeg.size()) << "a picture encoded again was decoded";
        }
        if (watched) {
            EXPECT_LE(largest, row.largest);
        }
        HistogramView& view = p.pane.histogramView();
        EXPECT_DOUBLE_EQ(view.imageWidth, row.analysed.width());
        EXPECT_DOUBLE_EQ(view.imageHeight, row.analysed.height());
        // The point fits the upright size of 3072 x 4096 but not the stored 4096 x 3072, so the
        // labels would vanish if the cursor were checked against the size before turning.
        p.pane.setCursorPosition(3000, 4000);
        EXPECT_FALSE(p.pane.labels().hidden);
    }
    // The watch is set for the whole decoder, not for this pane. Left in place, it would keep
    // adding to the list in the tests that follow.
    ImageDecoder::SetDecodeWatch(nullptr);
}

// A HEIF of a few kilobytes that claims more pixels than the allocation limit allows, or decodes
// to more than it states, leaves the view empty, decoded as it is or turned upright first.
TEST(HistogramPaneTest, APictureLargerThanTheAllocationLimitLeavesTheViewEmpty) {
    uitest::App();
    InlinePane p;
    std::vector<testsupport::NamedHeif> files = {{"stated", testsupport::HugeHeifGrid()}};
    for (const testsupport::NamedHeif& file : testsupport::LyingHeifGrids()) {
        // The grid named kInnerGrid is left out of this test; the other files that decode to more
        // than they state join the one with the huge stated size.
        if (file.name != testsupport::kInnerGrid)
            files.push_back(file);
    }
    for (const testsupport::NamedHeif& file : files) {
        for (uint32_t kind : {2u, 4u}) {
            SCOPED_TRACE(testing::Message() << file.name << ", kind " << kind);
            PLRImageInfo* info = ImageOf(file.bytes, kind, 6);
            p.pane.setHistogramImageInfo(info);
            info->Release();
            EXPECT_DOUBLE_EQ(p.pane.histogramView().imageWidth, 0);
        }
    }
}

// Main-thread posts kept until the test runs them.
class QueuedDispatcher : public Dispatcher {
public:
    // Takes the lock because an analysis may post from its own thread while the test's thread uses
    // the queue.
    void PostToMain(DispatchJob job) override {
        std::lock_guard<std::mutex> guard(m_lock);
        m_jobs.push_back(std::move(job));
    }
    void SyncOnMain(DispatchJob job) override { job(); }
    void PostToBackground(DispatchJob job) override { job(); }
    // Runs the posted jobs in order, calling after() after each.
    void RunAll(const std::function<void()>& after = [] {}) {
        for (;;) {
            DispatchJob job;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                if (m_jobs.empty())
                    return;
                // The job is moved out under the lock but runs after the lock is released. A job
                // that posts another would otherwise wait for a mutex its own thread already
                // holds.
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
            after();
        }
    }

private:
    std::mutex m_lock;
    std::deque<DispatchJob> m_jobs;
};

TEST(HistogramPaneTest, NewImageDuringAnalysisClearsThenShows) {
    uitest::App();
    QueuedDispatcher dispatcher;
    // Analyses handed over by the pane wait here, so the test decides when and on which thread
    // each one runs.
    std::deque<std::function<void()>> calc;
    HIstogramPainView pane(
        HistogramPainServices{&dispatcher, [&](std::function<void()> job) { calc.push_back(job); }});
    // Large enough that its decoding is still going on when the second image arrives.
    const auto first = Encode(Gradient(1600, 1200), "jpeg");
    const auto second = Encode(Gradient(8, 6), "jpeg");
    PLRImageInfo* a = ImageOf(first);
    PLRImageInfo* b = ImageOf(second);
    pane.setHistogramImageInfo(a);
    ASSERT_EQ(calc.size(), 1U);
    // Taken off the queue before the thread starts: the second image appends its own analysis to
    // calc while the first is still running.
    std::function<void()> job = calc.front();
    calc.pop_front();
    std::atomic<bool> finished{false};
    std::thread analysis([&] {
        job();
        finished = true;
    });
    // Waits until the analysis is under way. The finished flag ends the wait if the whole job went
    // by between two looks at the pane.
    while (!pane.isAnalyzingHistogramData() && !finished)
        std::this_thread::yield();
    // Noted before the second image is set. If the first analysis had already ended, there was
    // nothing to cancel and the check for clearing is skipped.
    const bool caughtRunning = !finished;
    pane.setHistogramImageInfo(b);
    // Joined before the next assertion, because a fatal failure returns from the test, and
    // destroying a thread that is still joinable ends the program.
    analysis.join();
    ASSERT_EQ(calc.size(), 1U);
    calc.front()();
    std::vector<double> shown;
    // Notes the shown width after each posted job, so the list is the history of what the view
    // displayed; a cancelled first image gives a 0 right before the 8.
    dispatcher.RunAll([&] { shown.push_back(pane.histogramView().imageWidth); });
    ASSERT_FALSE(shown.empty());
    EXPECT_DOUBLE_EQ(shown.back(), 8);
    if (caughtRunning) {
        // Whichever cancellation point the first analysis reached, the histogram was cleared
        // before the second one showed.
        const auto firstShown = std::find(shown.begin(), shown.end(), 8.0);
        // The next line looks at the entry before the first 8, so there has to be one.
        ASSERT_NE(firstShown, shown.begin());
        EXPECT_DOUBLE_EQ(*(firstShown - 1), 0);
    }
    a->Release();
    b->Release();
}

TEST(HistogramPaneTest, AnAnalysisLeftRunningPostsNothingOnceThePaneIsGone) {
    uitest::App();
    QueuedDispatcher dispatcher;
    std::vector<std::function<void()>> held;
    {
        HIstogramPainView pane(HistogramPainServices{
            &dispatcher, [&](std::function<void()> job) { held.push_back(std::move(job)); }});
        PLRImageInfo* info = ImageOf(Encode(Gradient(50, 300), "jpeg"));
        pane.setHistogramImageInfo(info);
        info->Release();
        // Runs what the pane posted while it was alive, so that anything counted further down
        // comes from the analysis alone.
        dispatcher.RunAll();
    }
    // The window's dispatcher may have gone with the pane: the analysis must not reach it.
    ASSERT_EQ(held.size(), 1u);
    // The pane has been destroyed at the end of the block, yet its job is still held here. The job
    // has to notice that by itself and return without touching pane or dispatcher.
    held.front()();
    int posted = 0;
    dispatcher.RunAll([&] { ++posted; });
    EXPECT_EQ(posted, 0);
}

TEST(HistogramPaneTest, ReadOutsFromThreadsDuringAnalyses) {
    uitest::App();
    QtDispatcher dispatcher(1);
    // Declared before the pane, so it is destroyed after it and the pane never has an executor
    // that is already gone.
    SerialExecutor executor;
    HIstogramPainView pane(
        HistogramPainServices{&dispatcher, [&](std::function<void()> job) { executor.Submit(job); }});
    const std::vector<std::vector<uint8_t>> images = {
        Tiff16(5, 4, 3, std::vector<uint16_t>(60, 0x8000), false), Encode(Gradient(50, 300), "jpeg"),
        Encode(Gradient(200, 150), "jpeg")};
    // Widths in the order of images. They differ, so the width shown tells which image the view
    // holds.
    const double widths[] = {5, 50, 200};
    // Submits a marker and waits for it. As the executor runs its jobs in turn, everything
    // submitted earlier has ended by then; the flag may live on the stack because the function
    // does not return before it is set.
    const auto idle = [&] {
        std::atomic<bool> done{false};
        executor.Submit([&] { done = true; });
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&, t] {
            // Both coordinates run from -10 to 309, so the read-outs fall inside and outside the
            // images and keep switching between showing and hiding the labels.
            for (int i = 0; !stop; ++i)
                pane.setCursorPosition((i * 7 + t) % 320 - 10, (i * 13) % 320 - 10);
        });
    for (int round = 0; round < 30; ++round) {
        PLRImageInfo* info = ImageOf(images[round % images.size()]);
        pane.setHistogramImageInfo(info);
        info->Release();
        // Every few rounds an analysis runs to its end, so each image is decoded on the worker
        // while the read-outs go on; the others are cancelled by the next image.
        if (round % 4 == 3) {
            // Reached in rounds 3, 7, 11 and so on, which are images 0, 1 and 2 in turn, so each
            // of the three is seen through to its end.
            idle();
            const double width = widths[round % images.size()];
            // The result is posted to this thread and shows up when events are processed. At most
            // 50 passes of up to 20 ms keep a missing result from hanging the test.
            for (int i = 0; i < 50 && pane.histogramView().imageWidth != width; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            EXPECT_DOUBLE_EQ(pane.histogramView().imageWidth, width) << "round " << round;
        }
        QCoreApplication::processEvents();
    }
    // Set before the joins, as the readers loop until they see it.
    stop = true;
    for (auto& reader : readers)
        reader.join();
    idle();
    // The read-outs posted many label updates; the last histogram comes after them.
    for (int i = 0; i < 50 && pane.histogramView().imageWidth != 200; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_DOUBLE_EQ(pane.histogramView().imageWidth, 200);
    // The last round, 29, uses image 29 % 3 = 2, the back of the list. Its bins must equal those
    // of an undisturbed analysis, which shows that the concurrent read-outs changed no count.
    const PLRCtrlHistogram direct = AnalyseBytes(images.back());
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(
            std::memcmp(pane.histogramView().m_histogram[c], direct.m_bins[c], sizeof(direct.m_bins[c])), 0)
            << "channel " << c;
}

TEST(HistogramPaneTest, ScreenshotOfBothPanes) {
    uitest::App();
    Localizer::Install();
    QWidget host;
    host.resize(300, 700);
    host.setAutoFillBackground(true);
    host.setPalette(QPalette(QColor(80, 80, 80)));
    InlineDispatcher dispatcher;
    // Created with new and without a delete, since the host is the Qt parent and deletes its child
    // widgets.
    auto* histogram = new HIstogramPainViewWidget(
        &host, HistogramPainServices{&dispatcher, [](std::function<void()> job) { job(); }});
    histogram->setGeometry(0, 0, 300, 200);
    FileController registry;
    auto* information = new ImageInformationpainWidget(
        &host, ImageInformationpainServices{&dispatcher, [&] { return &registry; },
                                            [](const char*, _RCNV_EXIF_INFO* exif) {
                                                // Stands in for the EXIF reader: it ignores the file
                                                // name and fills in four fields, so no file has to
                                                // exist at the path below.
                                                std::strcpy(exif->strCamera, "ORVANTIS OV-1");
                                                std::strcpy(exif->strShutterSpeed, "1/125");
                                                std::strcpy(exif->strAperture, "F2.8");
                                                exif->lISOSensitivity = 200;
                                                return RCNVResultCode(0);
                                            }});
    information->setGeometry(0, 200, 300, 500);
    histogram->pane().initializeProperty();
    information->pane().initializeProperty();
    auto* file = new PLRFileInfo;
    file->m_fileID = "ID-P5010001.ORW";
    file->m_folder = "/nowhere";
    file->m_fileName = "P5010001.ORW";
    file->m_objectInfo.FileName = "P5010001.ORW";
    file->m_objectInfo.size = 15 * 1048576;
    // The information pane looks the file up in this registry by its ID, so the file has to be
    // added before viewExifInfo is called with the same ID.
    registry.AddFileInfo(file);
    file->Release();
    information->pane().viewExifInfo("ID-P5010001.ORW", nullptr);
    const auto jpeg = Encode(Gradient(300, 200), "jpeg");
    PLRImageInfo* info = ImageOf(jpeg);
    histogram->pane().setHistogramImageInfo(info);
    info->Release();
    histogram->pane().setCursorPosition(150, 100);
    QCoreApplication::processEvents();
    const QImage shot = host.grab().toImage();
    // Without the variable, the picture goes to tests below the current directory. The null check
    // is needed because a path cannot be made from a null pointer.
    const char* buildDir = std::getenv("PELORIA_BUILD_DIR");
    const std::filesystem::path out =
        std::filesystem::path(buildDir != nullptr ? buildDir : ".") / "tests" / "information_panes.png";
    std::filesystem::create_directories(out.parent_path());
    ASSERT_TRUE(shot.save(QString::fromStdString(out.string())));
    // The curves: black area, red, green and blue pixels on grey 128.
    const QImage curves = histogram->histogramViewWidget()->grab().toImage();
    // The colour limits leave room for smoothed edges of the curves, while the background has to
    // be exactly 128. One matching pixel per colour is enough.
    bool black = false, red = false, green = false, blue = false, grey = false;
    for (int y = 0; y < curves.height(); ++y)
        for (int x = 0; x < curves.width(); ++x) {
            const QColor c = curves.pixelColor(x, y);
            black |= c.red() < 10 && c.green() < 10 && c.blue() < 10;
            red |= c.red() > 200 && c.green() < 60 && c.blue() < 60;
            green |= c.green() > 200 && c.red() < 60 && c.blue() < 60;
            blue |= c.blue() > 200 && c.red() < 60 && c.green() < 60;
            grey |= c.red() == 128 && c.green() == 128 && c.blue() == 128;
        }
    EXPECT_TRUE(black && red && green && blue && grey);
    EXPECT_EQ(information->pane().numberOfRowsInTableView(), 55U);
    // The table: grey 120 throughout, and text in the value column.
    QTableView* table = information->exifTable();
    const QImage cells = table->viewport()->grab().toImage();
    const int valueColumn = table->columnViewportPosition(1);
    // Makes sure that the value column is in view with more than 40 pixels to spare, so the loop
    // below starts at a valid x and has enough cells to count.
    ASSERT_GT(valueColumn, 0);
    ASSERT_LT(valueColumn, cells.width() - 40);
    int greyPixels = 0, textPixels = 0;
    for (int y = 0; y < cells.height(); ++y)
        for (int x = valueColumn; x < cells.width(); ++x) {
            const QColor c = cells.pixelColor(x, y);
            // A matching pixel adds 1, as the comparison converts to 0 or 1. More than half of the
            // value column must be exactly grey 120, and more than 50 light pixels stand for the
            // text.
            greyPixels += c.red() == 120 && c.green() == 120 && c.blue() == 120;
            textPixels += c.red() > 200 && c.green() > 200 && c.blue() > 200;
        }
    EXPECT_GT(greyPixels, (cells.width() - valueColumn) * cells.height() / 2);
    EXPECT_GT(textPixels, 50);
}

} // namespace

} // namespace HistogramPain_test
