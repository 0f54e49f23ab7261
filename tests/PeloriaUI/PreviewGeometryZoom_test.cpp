/*
 * Exercises zooming, scrolling and the conversion between image and screen coordinates of a
 * preview pane. Each test builds a rig, sets a step or moves one step in or out, and then compares
 * the image point at the middle of the visible area, or the size of the shown image, before and
 * after. Step 0 is fit, and steps 1 to 13 are fixed factors from large to small. The later tests
 * add embedded previews, whose display factor must survive zooming, and crop frames, which must
 * stay on the same part of the image.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PreviewGeometryFakes.h"

namespace PreviewGeometryZoom_test {

namespace {

// Empty, single-pixel, extremely narrow and fractional sizes sit beside ordinary ones, because the
// scale divides by these numbers.
const PreviewSize kImageSizes[] = {{0, 0},       {1, 1},       {1, 4000},    {4000, 1},
                                   {6000, 4000}, {4000, 6000}, {1000.5, 600}};
const PreviewSize kViewSizes[] = {{0, 0}, {1, 1}, {800, 600}};

// Undoes the layout: the middle of the clip, less the image's origin, divided by the shown scale,
// gives image pixels that can be compared across zoom steps. The width's scale serves both axes.
// The image and its frame must have a width, or this divides by zero.
QuadPoint VisibleCentreInImage(const PreviewGeometry& g) {
    QuadPoint centre = g.clipBounds.center();
    double scale = g.imageViewFrame.width / g.imageSize.width;
    return {(centre.real() - g.imageViewFrame.x) / scale, (centre.imag() - g.imageViewFrame.y) / scale};
}

} // namespace

TEST(PreviewZoomTest, EveryStepOnEverySizeStaysFiniteAndFitCentresWithoutScrollers) {
    for (PreviewSize image : kImageSizes) {
        for (PreviewSize view : kViewSizes) {
            PreviewGeometryRig rig(image, view.width, view.height);
            PreviewGeometry& g = rig.geometry;
            // Step 14 is not in the table and stands for an unknown ID; it must lay out finite
            // values too.
            for (int32_t step = 0; step <= 14; ++step) {
                g.setScaleValue(step);
                SCOPED_TRACE(testing::Message() << image.width << "x" << image.height << " in " << view.width
                                                << "x" << view.height << " step " << step);
                EXPECT_TRUE(AllFinite(g));
                // With an empty document the saved position has no size to be relative to, so the
                // round trip must stay finite as well.
                g.backupScrollPosition();
                g.restoreScrollPosition();
                EXPECT_TRUE(AllFinite(g));
            }
            g.setScaleValue(0);
            EXPECT_FALSE(g.hasHorizontalScroller);
            EXPECT_FALSE(g.hasVerticalScroller);
            // In both size tables a zero width comes with a zero height, so testing the widths is
            // enough.
            if (image.width > 0 && view.width > 0) {
                EXPECT_NEAR(g.imageViewFrame.midX(), view.width / 2.0, 1e-9);
                EXPECT_NEAR(g.imageViewFrame.midY(), view.height / 2.0, 1e-9);
            }
        }
    }
}

TEST(PreviewZoomTest, ZoomKeepsTheVisibleCentreUnlessTheEdgesClampIt) {
    PreviewGeometryRig rig({6000, 4000}, 800, 600);
    PreviewGeometry& g = rig.geometry;
    g.setScaleValue(4);
    // Far enough from the document's edges that no clamping disturbs the centre in the steps that
    // follow.
    g.scrollPoint({2000, 1500});
    QuadPoint before = VisibleCentreInImage(g);
    double ratio = g.setScaleValue(3);
    // The return value is the new factor over the old: step 4 is 1.0 and step 3 is 2.0.
    EXPECT_DOUBLE_EQ(ratio, 2.0);
    QuadPoint after = VisibleCentreInImage(g);
    EXPECT_NEAR(after.real(), before.real(), 1e-6);
    EXPECT_NEAR(after.imag(), before.imag(), 1e-6);

    // 1 zooms in and 0 zooms out, so the pair goes one step in and back again.
    for (int32_t direction : {1, 0}) {
        QuadPoint start = VisibleCentreInImage(g);
        g.setStepScale(direction);
        QuadPoint moved = VisibleCentreInImage(g);
        EXPECT_NEAR(moved.real(), start.real(), 1e-6);
        EXPECT_NEAR(moved.imag(), start.imag(), 1e-6);
    }

    // Near the document's corner the scroll view clamps the position.
    g.scrollPoint({0, 0});
    // Keeping the centre while zooming out from the corner asks for a negative origin: the middle
    // at 400 moves to less than 400, and half the view width is then taken off. The origin stops
    // at 0 instead.
    g.setScaleValue(8);
    EXPECT_EQ(g.clipBounds.x, 0.0);
    EXPECT_EQ(g.clipBounds.y, 0.0);
}

TEST(PreviewZoomTest, StepZoomAtTheTableEndsChangesNothingButReportsTheStep) {
    PreviewGeometryRig rig({6000, 4000}, 800, 600);
    PreviewGeometry& g = rig.geometry;
    g.setScaleValue(1);
    PreviewRect frame = g.imageViewFrame;
    EXPECT_EQ(g.setStepScale(1), 1);
    EXPECT_EQ(g.imageViewFrame, frame);
    g.setScaleValue(13);
    // -1 zooms out here, as 0 does, so step 13 has nowhere to go. In adjustScaleValue and
    // StepFromFixedStep -1 leads the other way, towards larger factors.
    EXPECT_EQ(g.setStepScale(-1), 13);
}

TEST(PreviewZoomTest, StepFromFitFollowsTheFittedFactor) {
    // 6000 x 4000 in 1800 x 1200 fits at 0.3.
    PreviewGeometryRig rig({6000, 4000}, 1800, 1200);
    // The first step from fit is chosen by factor and not by table position: step 7 is the next
    // one above 0.3 and step 8 the next below.
    rig.geometry.setStepScale(1);
    EXPECT_EQ(rig.geometry.currentScaleValue, 7);
    // A second rig is needed because the first step has already replaced fit with a fixed step.
    PreviewGeometryRig out({6000, 4000}, 1800, 1200);
    out.geometry.setStepScale(0);
    EXPECT_EQ(out.geometry.currentScaleValue, 8);
}

// A picture with pixels for 7/8 of the image holds a fixed step, set or stepped to, at 2/3.
TEST(PreviewZoomTest, FixedStepsAreHeldToTheLargestZoomThePictureAllows) {
    PreviewGeometryRig rig({12000, 9000}, 800, 600);
    PreviewGeometry& g = rig.geometry;
    g.largestZoom = 0.875;
    g.setScaleValue(4);
    // Step 4 is 1.0, above the bound of 0.875, so step 5 at 0.667 is the largest allowed.
    // currentScaleValue holds the step really used, not the one asked for.
    EXPECT_EQ(g.currentScaleValue, 5);
    EXPECT_NEAR(g.imageViewFrame.width, 12000 * double(ZoomFactorOfStep(5)), 1e-6);
    // Zooming in at the bound returns the unchanged step, as it does at the end of the table.
    EXPECT_EQ(g.setStepScale(1), 5);
    g.setScaleValue(6);
    EXPECT_EQ(g.setStepScale(1), 5);
    g.setScaleValue(kZoomStepFit);
    // Fit is not subject to the bound and stays fit.
    EXPECT_EQ(g.currentScaleValue, kZoomStepFit);
}

TEST(PreviewZoomTest, RestoreAfterResizePutsTheSamePointBack) {
    PreviewGeometryRig rig({6000, 4000}, 800, 600);
    PreviewGeometry& g = rig.geometry;
    g.setScaleValue(4);
    g.scrollPoint({2500, 1700});
    QuadPoint before = VisibleCentreInImage(g);
    // The position must be saved while the old layout stands. Once the content size changes and
    // setViewSize has run, the point that was in the middle can no longer be read back.
    g.backupScrollPosition();
    g.setContentSize(1000, 700);
    g.setViewSize();
    g.restoreScrollPosition();
    QuadPoint after = VisibleCentreInImage(g);
    EXPECT_NEAR(after.real(), before.real(), 1e-6);
    EXPECT_NEAR(after.imag(), before.imag(), 1e-6);
}

// No image has been set, so there is nothing to measure. The earlier saved position must survive
// and not be replaced by zero or NaN.
TEST(PreviewZoomTest, BackupWithoutADocumentKeepsTheSavedPosition) {
    PreviewGeometry g(nullptr, nullptr);
    g.backupScrollPosX = 0.25;
    g.backupScrollPosY = 0.75;
    g.backupScrollPosition();
    EXPECT_EQ(g.backupScrollPosX, 0.25);
    EXPECT_EQ(g.backupScrollPosY, 0.75);
}

TEST(PreviewZoomTest, FitWithARotateViewTakesNinetyFivePercent) {
    PreviewGeometryRig rig({800, 600}, 800, 600);
    EXPECT_DOUBLE_EQ(rig.geometry.getScale(0), 1.0);
    rig.geometry.getRotateView();
    // This is 0.95 held in single precision and widened. The margin applies only to fit: step 4
    // stays at 1.0 with a rotate view, and so does the unknown step 14.
    EXPECT_DOUBLE_EQ(rig.geometry.getScale(0), 0.949999988079071);
    EXPECT_DOUBLE_EQ(rig.geometry.getScale(14), 1.0);
    EXPECT_DOUBLE_EQ(rig.geometry.getScale(4), 1.0);
}

TEST(PreviewZoomTest, DisplayFactorOfAnEmbeddedPreview) {
    FakePreviewFiles files;
    // The factor is the RAW's size over the preview's: 6000 / 1920 = 3.125, and the same for a
    // portrait preview of a landscape RAW. An unread size, another file type, an unknown ID or a
    // zero side gives 1.0.
    files.files["a"] = {kPreviewFileTypeORW, 6000, 4000};
    files.files["same"] = {kPreviewFileTypeORW, 1920, 1280};
    files.files["unread"] = {kPreviewFileTypeORW, -1, 4000};
    files.files["jpeg"] = {2, 6000, 4000};
    PreviewGeometry g(&files, nullptr);
    struct Case {
        double w, h;
        const char* id;
        double k;
    };
    const Case cases[] = {
        {1920, 1280, "a", 3.125},    {1280, 1920, "a", 3.125},  {1920, 1280, "same", 1.0},
        {1920, 1280, "unread", 1.0}, {1920, 1280, "jpeg", 1.0}, {1920, 1280, "missing", 1.0},
        {0, 1280, "a", 1.0},         {1920, 0, "a", 1.0},       {0, 0, "a", 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(g.getScaleRawInJpg(c.w, c.h, c.id), c.k) << c.w << "x" << c.h << " " << c.id;
}

TEST(PreviewZoomTest, EmbeddedPreviewKeepsItsFactorThroughStepZoomAndToolSwitch) {
    PreviewGeometryRig rig({1920, 1280}, 800, 600);
    rig.files.files["orw"] = {kPreviewFileTypeORW, 6000, 4000};
    PreviewGeometry& g = rig.geometry;
    g.currentfileID = "orw";
    g.setImage({1920, 1280}, g.getScaleRawInJpg(1920, 1280, "orw"));
    g.setScaleValue(4);
    // 1920 * 3.125 = 6000, so step 4 shows one screen pixel for each pixel of the RAW and not of
    // the embedded preview.
    EXPECT_DOUBLE_EQ(g.imageViewFrame.width, 6000.0);

    // Zoom in one step: 2.0 of the RAW's pixels.
    g.setStepScale(1);
    EXPECT_EQ(g.currentScaleValue, 3);
    EXPECT_DOUBLE_EQ(g.imageViewFrame.width, 12000.0);

    // Switching from the zoom-in tool to the hand tool resizes without a factor.
    g.setViewSize();
    EXPECT_DOUBLE_EQ(g.imageViewFrame.width, 12000.0);

    // A new image sets the factor again.
    g.setImage({1920, 1280}, 1.0);
    // Step 3 is still in force, so with the factor back at 1.0 the width is 1920 * 2.0 = 3840.
    EXPECT_DOUBLE_EQ(g.imageViewFrame.width, 3840.0);
}

TEST(PreviewZoomTest, ConvertScreenScaleFrameAndSaveCropFrameAreInverses) {
    EXPECT_EQ(PreviewGeometry(nullptr, nullptr).convertScreenScaleFrame(), PreviewRect{});
    for (PreviewSize image : kImageSizes) {
        for (int32_t step : {0, 4, 6, 2}) {
            PreviewGeometryRig rig(image, 800, 600);
            PreviewGeometry& g = rig.geometry;
            g.setScaleValue(step);
            g.getRotateView();
            g.setViewSize();
            g.cropPath = {image.width / 4, image.height / 4, image.width / 2, image.height / 2};
            // Half of a one-pixel or empty side is less than a pixel, so those images are skipped
            // and the round trip is checked on the larger ones.
            if (g.cropPath.width < 1.0 || g.cropPath.height < 1.0)
                continue;
            // saveCropFrame overwrites cropPath from the screen frame, so the original is kept
            // aside for the comparison.
            PreviewRect wanted = g.cropPath;
            g.cropScreenRect = g.convertScreenScaleFrame();
            g.saveCropFrame();
            SCOPED_TRACE(testing::Message() << image.width << "x" << image.height << " step " << step);
            EXPECT_NEAR(g.cropPath.x, wanted.x, 1e-6);
            EXPECT_NEAR(g.cropPath.y, wanted.y, 1e-6);
            EXPECT_NEAR(g.cropPath.width, wanted.width, 1e-6);
            EXPECT_NEAR(g.cropPath.height, wanted.height, 1e-6);
        }
    }
}

TEST(PreviewZoomTest, CropFrameOfAnEmbeddedPreviewMatchesTheShownImageAtAFixedStep) {
    PreviewGeometryRig rig({1920, 1280}, 800, 600);
    PreviewGeometry& g = rig.geometry;
    // The step is set directly, without a layout, so setViewSize(3.125) is the call that brings
    // the factor in.
    g.currentScaleValue = 4;
    g.getRotateView();
    g.setViewSize(3.125);
    g.cropPath = {0, 0, 1920, 1280};
    PreviewRect screen = g.convertScreenScaleFrame();
    // The crop covers the whole preview, so its screen size must equal the rotate view's. A
    // conversion that ignored 3.125 would give a frame too small by that factor.
    EXPECT_DOUBLE_EQ(screen.width, g.rotateView->frame.width);
    EXPECT_DOUBLE_EQ(screen.height, g.rotateView->frame.height);
}

TEST(PreviewZoomTest, ZoomingWithACropFrameKeepsTheFrameOnTheSameImageArea) {
    // Each row: go to a step (a step id) or zoom one step (in/out); the frame stays where it was drawn.
    struct Move {
        enum { Step, In, Out } kind;
        // Read only for Step moves; In and Out rows carry a 0 that nothing uses.
        int32_t stepId;
    };
    // The moves pass through fixed steps, into fit, out of it by stepping, and back to it by name,
    // since each way may place the frame by a different path.
    const Move moves[] = {{Move::Step, 4}, {Move::Step, 3}, {Move::Step, 0}, {Move::In, 0},
                          {Move::In, 0},   {Move::Out, 0},  {Move::Out, 0},  {Move::Step, 0}};
    const PreviewRect drawn{150, 100, 300, 200};
    for (int32_t mode : {0x1001, 0x1003}) {
        PreviewGeometryRig rig({600, 400}, 800, 600);
        PreviewGeometry& g = rig.geometry;
        g.actionMode = mode;
        g.getRotateView();
        g.setViewSize();
        g.updateRotatedCoordinate();
        g.cropPath = drawn;
        g.cropScreenRect = g.convertScreenScaleFrame();
        g.updateAnchorPoint();
        for (size_t i = 0; i < std::size(moves); ++i) {
            const Move& move = moves[i];
            if (move.kind == Move::Step)
                g.setScaleValue(move.stepId);
            else
                g.setStepScale(move.kind == Move::In ? 1 : 0);
            SCOPED_TRACE(testing::Message()
                         << "mode " << mode << " move " << i << " step " << g.currentScaleValue);
            ASSERT_TRUE(AllFinite(g));
            // cropPath is in image pixels, so any change of it during a zoom means the frame slid
            // over the picture. Checking after each move catches small errors before they add up.
            EXPECT_NEAR(g.cropPath.x, drawn.x, 1e-6);
            EXPECT_NEAR(g.cropPath.y, drawn.y, 1e-6);
            EXPECT_NEAR(g.cropPath.width, drawn.width, 1e-6);
            EXPECT_NEAR(g.cropPath.height, drawn.height, 1e-6);
            const PreviewRect turned = g.turnedLayerFrame();
            // The screen frame must also lie within the shown image, with 1e-6 left for rounding.
            EXPECT_GE(g.cropScreenRect.minX(), turned.minX() - 1e-6);
            EXPECT_GE(g.cropScreenRect.minY(), turned.minY() - 1e-6);
            EXPECT_LE(g.cropScreenRect.maxX(), turned.maxX() + 1e-6);
            EXPECT_LE(g.cropScreenRect.maxY(), turned.maxY() + 1e-6);
        }
    }
}

} // namespace PreviewGeometryZoom_test
