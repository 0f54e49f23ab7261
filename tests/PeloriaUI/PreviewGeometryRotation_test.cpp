/*
 * Drives the preview geometry through turns of the image and checks that the crop frame stays
 * inside the turned image and keeps its centre. RotationRig puts a pane into crop mode with the
 * geometry's calls in a fixed order, and the tests then turn it in steps, in jumps or in quarter
 * turns. Expected corners are worked out apart from the geometry's own quad where possible, so the
 * two results check each other. The last tests cover the low-quality image shown during a turn,
 * with its row length and size.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <numbers>

#include "PreviewGeometryFakes.h"

namespace PreviewGeometryRotation_test {

namespace {

// A pane in crop mode at step 1.0: rotate view, unturned quad, a crop frame inside the image.
struct RotationRig : PreviewGeometryRig {
    // Step 4 shows the 600 x 400 image at factor 1.0 in an 800 x 800 view, so it fits in either
    // orientation. The rotate view must exist and be sized before the quad is computed, and the
    // screen frame needs both the view and cropPath. The anchor comes last because it depends on
    // the finished frame.
    RotationRig() : PreviewGeometryRig({600, 400}, 800, 800) {
        PreviewGeometry& g = geometry;
        g.setScaleValue(4);
        g.actionMode = 0x1003;
        g.getRotateView();
        g.setViewSize();
        g.updateRotatedCoordinate();
        // 300 x 200 at (150, 100) has its centre at (300, 200), the centre of the image, which
        // leaves equal room on opposite sides when the image turns.
        g.cropPath = {150, 100, 300, 200};
        g.cropScreenRect = g.convertScreenScaleFrame();
        g.prevCropFrame = {};
        g.updateAnchorPoint();
    }
};

// The turned image's corners straight from the layer.
PreviewRect TurnedImageBounds(const PreviewGeometry& g) {
    // Reads the layer instead of m_rotImgVertex, so comparing the two catches a layer that is
    // drawn differently from the quad the crop checks use.
    return BoundingRect(g.rotateView->layer.corners());
}

} // namespace

TEST(PreviewRotationTest, RotatePointTurnsClockwise) {
    // The second argument sets the distance from the origin and the point gives only the
    // direction: (1, 0) with length 2 lands on (0, -2), not on (0, -1).
    QuadPoint p = PreviewGeometry::rotatePoint({1, 0}, 2, 1, std::numbers::pi / 2);
    EXPECT_NEAR(p.real(), 0, 1e-12);
    EXPECT_NEAR(p.imag(), -2, 1e-12);
}

// 24 steps of 7.5 degrees end at a half turn in either direction. Any drift or shrinking that
// built up from step to step would show in the final return to 0.
TEST(PreviewRotationTest, SequencesKeepTheFrameInsideAndCentredAndComeBack) {
    for (double direction : {1.0, -1.0}) {
        RotationRig rig;
        PreviewGeometry& g = rig.geometry;
        QuadPoint centre = g.cropScreenRect.center();
        PreviewRect start = g.cropScreenRect;
        // The rig leaves prevCropFrame empty; here it holds the frame from which the turn starts.
        g.prevCropFrame = start;
        for (int step = 1; step <= 24; ++step) {
            double angle = direction * 7.5 * step;
            g.setRotateOnly(angle, true, true);
            SCOPED_TRACE(testing::Message() << "angle " << angle);
            // Stops at the first non-finite value, since the comparisons below would say nothing
            // useful about it.
            ASSERT_TRUE(AllFinite(g));
            EXPECT_TRUE(g.validateCropFrame(g.cropScreenRect));
            EXPECT_NEAR(g.cropScreenRect.midX(), centre.real(), 1e-6);
            EXPECT_NEAR(g.cropScreenRect.midY(), centre.imag(), 1e-6);
            PreviewRect turned = TurnedImageBounds(g);
            PreviewRect quadBounds = BoundingRect(g.m_rotImgVertex);
            EXPECT_NEAR(turned.x, quadBounds.x, 1e-6);
            EXPECT_NEAR(turned.y, quadBounds.y, 1e-6);
            EXPECT_NEAR(turned.width, quadBounds.width, 1e-6);
            EXPECT_NEAR(turned.height, quadBounds.height, 1e-6);
            EXPECT_EQ(g.turnedLayerFrame(), turned);
        }
        // Turning back must restore the frame's size as well as its position, so shrinking it to
        // fit at a steep angle may not be permanent.
        g.setRotateOnly(0, true, true);
        EXPECT_NEAR(g.cropScreenRect.x, start.x, 1e-6);
        EXPECT_NEAR(g.cropScreenRect.y, start.y, 1e-6);
        EXPECT_NEAR(g.cropScreenRect.width, start.width, 1e-6);
        EXPECT_NEAR(g.cropScreenRect.height, start.height, 1e-6);
    }
}

TEST(PreviewRotationTest, JumpsToQuarterAndHalfTurns) {
    for (double angle : {90.0, -90.0, 180.0, -180.0}) {
        // A fresh rig for each angle makes the turn a single jump from 0, with no smaller steps
        // before it to lead the frame along.
        RotationRig rig;
        PreviewGeometry& g = rig.geometry;
        QuadPoint centre = g.cropScreenRect.center();
        g.setRotate(angle);
        SCOPED_TRACE(testing::Message() << "angle " << angle);
        EXPECT_TRUE(AllFinite(g));
        EXPECT_TRUE(g.validateCropFrame(g.cropScreenRect));
        EXPECT_NEAR(g.cropScreenRect.midX(), centre.real(), 1e-6);
        EXPECT_NEAR(g.cropScreenRect.midY(), centre.imag(), 1e-6);
    }
}

TEST(PreviewRotationTest, VertexZeroRule) {
    const double w = 600;
    const double h = 400;
    // Turned corners (clockwise by the angle) of a w x h image: top-left, top-right, bottom-right,
    // bottom-left.
    auto turned = [&](double angle) {
        // Corners are taken about the image centre, and each keeps its own distance from it,
        // std::abs(p), so this is a pure turn without scaling.
        QuadVertices q = RectCorners({-w / 2, -h / 2, w, h});
        for (QuadPoint& p : q.p)
            p = PreviewGeometry::rotatePoint(p, std::abs(p), 1, angle * std::numbers::pi / 180);
        return q;
    };
    struct Case {
        double angle;
        int first;
    };
    // Which corner comes first depends on the sign of the angle as well as its size: 10 starts at
    // the bottom-left corner (3) but -10 at the top-left (0). At 180 the bottom-right corner (300,
    // 200) has moved to (-300, -200), where the top-left one sits at 0, so index 2 comes first.
    const Case cases[] = {{0, 0}, {90, 3}, {-90, 1}, {10, 3}, {-10, 0}, {180, 2}, {-180, 2}};
    for (const Case& c : cases) {
        QuadVertices corners = turned(c.angle);
        QuadVertices ordered = PreviewGeometry::OrderImageQuad(corners, c.angle);
        // Exact equality holds because ordering only picks among the given corners and computes no
        // new ones.
        EXPECT_EQ(ordered[0], corners[c.first]) << c.angle;
        EXPECT_EQ(ordered[1], corners[c.first + 1]) << c.angle;
    }
}

TEST(PreviewRotationTest, QuarterStepInTheInitialModeTakesTheWholeTurnedImage) {
    RotationRig rig;
    PreviewGeometry& g = rig.geometry;
    std::vector<std::string> lines;
    g.trace = [&](const std::string& line) { lines.push_back(line); };
    g.actionMode = 0x1001;
    g.isRotate90 = true;
    g.setRotate(90, true, true);
    // A quarter turn swaps the sides of the 600 x 400 image, and the crop covers the whole of the
    // result, not the rig's 300 x 200 frame.
    EXPECT_EQ(g.cropPath, (PreviewRect{0, 0, 400, 600}));
    EXPECT_TRUE(lines.empty());
    // 30 degrees is no quarter step, so the same mode now reports the mismatch through trace,
    // exactly once.
    g.setRotate(30, true, true);
    EXPECT_EQ(lines, std::vector<std::string>{"mismatch angle and actionMode"});
}

TEST(PreviewRotationTest, BackgroundAndShownImage) {
    RotationRig rig;
    PreviewGeometry& g = rig.geometry;
    g.setRotateOnly(0, true, true);
    EXPECT_FALSE(g.rotateView->showsLowQualityImage);
    g.setRotateOnly(15, true, true);
    EXPECT_TRUE(g.rotateView->showsLowQualityImage);
    ASSERT_TRUE(g.bgView);
    // The division is done in single precision and then widened. 100.0 / 255.0 in double precision
    // differs in the low bits and would fail this exact comparison.
    EXPECT_EQ(g.bgView->color.red, static_cast<double>(100.0f / 255.0f));
    EXPECT_EQ(g.bgView->opacity, 0.3);
    EXPECT_EQ(g.bgView->frame, g.turnedLayerFrame());
}

// The pane stays at fit here, unlike in RotationRig, so ending the turn has to choose a new scale
// for the turned image.
TEST(PreviewRotationTest, EndingARotationInFitShowsTheWholeTurnedImage) {
    PreviewGeometryRig rig({600, 400}, 800, 600);
    PreviewGeometry& g = rig.geometry;
    g.actionMode = 0x1003;
    g.getRotateView();
    g.setViewSize();
    g.updateRotatedCoordinate();
    g.cropPath = {150, 100, 300, 200};
    g.cropScreenRect = g.convertScreenScaleFrame();
    g.updateAnchorPoint();
    PreviewRect before = g.turnedLayerFrame();
    PreviewRect frameBefore = g.cropScreenRect;
    // At 20 degrees the 600 x 400 image spans about 701 x 581 at factor 1.0. The limits are 760 x
    // 570, so the height decides and the image must be shown below full size.
    g.setRotate(20);
    // Ends the turn: it clears isStartRotate and fits the turned image again. The checks below
    // read the layout only after this call.
    g.didChangedRotateValue();
    PreviewRect turned = g.turnedLayerFrame();
    EXPECT_FALSE(g.isStartRotate);
    EXPECT_TRUE(AllFinite(g));
    EXPECT_LE(turned.width, 800 * 0.95 + 1e-6);
    EXPECT_LE(turned.height, 600 * 0.95 + 1e-6);
    EXPECT_NEAR(turned.midX(), 400, 1e-6);
    EXPECT_NEAR(turned.midY(), 300, 1e-6);
    EXPECT_TRUE(g.validateCropFrame(g.cropScreenRect));
    EXPECT_NE(before, turned);
    EXPECT_TRUE(frameBefore.isFinite());
}

TEST(PreviewRotationTest, EmptyFramesNeverGiveInfiniteValues) {
    // A turned frame, a start frame and an image of zero size.
    PreviewGeometryRig rig({0, 0}, 800, 600);
    PreviewGeometry& g = rig.geometry;
    g.actionMode = 0x1003;
    g.getRotateView();
    g.cropScreenRect = {10, 10, 50, 50};
    // A start frame of zero width would be a zero divisor for anything scaled relative to it.
    g.prevCropFrame = {10, 10, 0, 50};
    g.setRotate(30, true, true, false);
    g.didChangedRotateValue();
    g.setScaleValue(4);
    g.setScaleValue(0);
    EXPECT_TRUE(AllFinite(g));
    // With nothing to measure against, the rotation scale has to rest at 1.0 and not at 0 or
    // infinity.
    EXPECT_DOUBLE_EQ(g.dRotateScale, 1.0);
}

// The low-quality image of a shown picture of one colour, for an image of imageSize.
QImage LowQualityImage(PreviewSize imageSize, QSize shownSize, Qt::GlobalColor colour) {
    // Neither files nor crop settings are needed to make this image, so both are null.
    PreviewGeometry g(nullptr, nullptr);
    g.imageSize = imageSize;
    QImage shown(shownSize, QImage::Format_RGB32);
    shown.fill(colour);
    g.createLowQualityImage(shown);
    return g.rotateImage;
}

TEST(PreviewRotationTest, LowQualityImageRowsArePaddedToSixteenBytes) {
    const QImage rotateImage = LowQualityImage({1000.5, 600}, {1000, 600}, Qt::red);
    ASSERT_FALSE(rotateImage.isNull());
    EXPECT_EQ(rotateImage.width(), 1000);
    EXPECT_EQ(rotateImage.height(), 600);
    // The row length follows the fractional image width: 1000.5 * 4 = 4002 bytes, rounded up to
    // 4016. A row of 1000 whole pixels would take 4000 bytes, already a multiple of 16, and would
    // show no padding.
    EXPECT_EQ(rotateImage.bytesPerLine(), 4016);
    EXPECT_EQ(rotateImage.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(QColor(rotateImage.pixel(500, 300)), QColor(Qt::red));
    EXPECT_EQ(AlignUp16(0), 0u);
    EXPECT_EQ(AlignUp16(4002), 4016u);
}

// A picture decoded smaller than the image (a large image at fit) is copied at its own size, not
// at the image's.
TEST(PreviewRotationTest, LowQualityImageOfAPictureDecodedSmallerIsOfItsSize) {
    // The picture is an eighth of the image in each direction: 11648 / 8 = 1456 and 8736 / 8 =
    // 1092.
    const QImage rotateImage = LowQualityImage({11648, 8736}, {1456, 1092}, Qt::blue);
    ASSERT_FALSE(rotateImage.isNull());
    EXPECT_EQ(rotateImage.size(), QSize(1456, 1092));
    EXPECT_EQ(QColor(rotateImage.pixel(700, 500)), QColor(Qt::blue));
}

} // namespace PreviewGeometryRotation_test
