/*
 * Checks the crop arithmetic of the preview geometry without a window: each test places a
 * rectangle or a mode straight into its fields, runs a step and reads the result back. Two systems
 * meet here: the crop path is in image pixels with y counted from the top, while the screen
 * rectangle lies in the frame of the turned layer with y counted from the bottom. Saving a frame
 * goes from screen to image, and the update fits the stored path to the ratio settings. The mask
 * view and the frame layers are created before a test looks at drawn paths.
 */
#include <gtest/gtest.h>

#include "PreviewGeometryFakes.h"

namespace PreviewGeometryCrop_test {

namespace {

// A pane at step 1.0 with a rotate view over an unturned image and its quad.
struct CropRig : PreviewGeometryRig {
    // One number gives a square pane. With an 800 x 800 image in the default pane one image pixel
    // is one screen point, so results compare without scaling. The image quad is updated last,
    // once the scale and the view size are set.
    CropRig(PreviewSize image, double view = 800) : PreviewGeometryRig(image, view, view) {
        geometry.setScaleValue(4);
        geometry.getRotateView();
        geometry.setViewSize();
        geometry.updateRotatedCoordinate();
    }
};

} // namespace

TEST(PreviewCropTest, FrameIsRoundedOutwardsWithGridAndEvenOddMask) {
    CropRig rig({100, 100}, 100);
    PreviewGeometry& g = rig.geometry;
    g.createCropModeMaskView();
    g.createCropFrame();
    // The origin is rounded down and the size up: 10.7 becomes 10, 99.1 becomes 100, and the whole
    // 50 stays. Passing false leaves the grid empty.
    g.setCropPath({10.7, 20.2, 99.1, 50.0}, false);
    PreviewPath frame;
    frame.appendRect({10, 20, 100, 50});
    EXPECT_EQ(g.cropLayers.lineLayer.path, frame);
    EXPECT_TRUE(g.cropLayers.gridLayer1.path.isEmpty());
    PreviewPath mask = frame;
    // The mask holds the frame and the whole layer as two rectangles. Under the even-odd rule the
    // area inside both is not filled, which leaves the crop area clear.
    mask.appendRect(g.turnedLayerFrame());
    EXPECT_EQ(g.cropLayers.maskLayer.path, mask);
    EXPECT_TRUE(g.cropLayers.maskLayer.evenOddFill);
    EXPECT_EQ(g.cropLayers.lineLayer.position, QuadPoint(0.5, 0.5));
    EXPECT_EQ(g.cropLayers.gridLayer1.dashPattern, (std::vector<double>{5, 5}));
    EXPECT_EQ(g.cropLayers.gridLayer1.dashPhase, 0.0);
    // Both grid layers use dashes of 5 with gaps of 5. Shifting one by 5 puts its dashes into the
    // gaps of the other.
    EXPECT_EQ(g.cropLayers.gridLayer2.dashPhase, 5.0);
    EXPECT_EQ(g.cropLayers.gridLayer1.opacity, 0.6);
    EXPECT_EQ(g.cropLayers.maskLayer.fill, kCropMaskLightColor);

    g.setCropPath({0, 0, 60, 30}, true);
    const auto& grid = g.cropLayers.gridLayer2.path.elements();
    // Five lines each way cut the frame into sixths, at 10 to 50 across and 5 to 25 down. Each
    // line takes two elements, which makes 20, and a closing pair brings it to 22. Asserted
    // because the checks below index into the list.
    ASSERT_EQ(grid.size(), 22u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(grid[2 * i].points[0], QuadPoint(10.0 * (i + 1), 0));
        EXPECT_EQ(grid[10 + 2 * i].points[0], QuadPoint(0, 5.0 * (i + 1)));
    }
    EXPECT_EQ(grid[20].kind, PreviewPath::ElementKind::Move);
    EXPECT_EQ(grid[20].points[0], QuadPoint(0, 0));
    EXPECT_EQ(grid[21].kind, PreviewPath::ElementKind::Close);

    // Only the mask takes the new colour; the frame line keeps its own.
    g.setCropMaskColorAndOpacity(kCropMaskDarkColor);
    EXPECT_EQ(g.cropLayers.maskBaseColor, kCropMaskDarkColor);
    EXPECT_EQ(g.cropLayers.lineLayer.stroke, kCropFrameLineColor);
    g.removeMaskViewAndLayers();
    EXPECT_FALSE(g.cropLayers.maskViewPresent);
    // Removing again when nothing is left must do no harm.
    g.removeMaskViewAndLayers();
}

TEST(PreviewCropTest, GridOnlyWhileWaitingForALevelLine) {
    // Built without its two collaborators: the answer depends on the action mode alone.
    PreviewGeometry g(nullptr, nullptr);
    for (PreviewActionMode mode : {0x1001, 0x1002, 0x1003, 0x1004, 0x1006, 4})
        EXPECT_FALSE((g.actionMode = mode, g.isNeedDisplayGrid()));
    g.actionMode = 0x1005;
    EXPECT_TRUE(g.isNeedDisplayGrid());
}

TEST(PreviewCropTest, SaveCropFrameDropsSubPixelSidesAndFlipsNegativeSizes) {
    CropRig rig({800, 800});
    PreviewGeometry& g = rig.geometry;
    PreviewRect f = g.turnedLayerFrame();
    // A width of 0.6 is less than a pixel and is saved as 0.
    g.cropScreenRect = {f.x + 10, f.y + 10, 0.6, 50};
    g.saveCropFrame();
    EXPECT_EQ(g.cropPath.width, 0.0);
    // Drawn backwards, from (110, 60) to (10, 10) relative to the layer. The saved frame starts at
    // x 10 with size 100 x 50, and its top lies 60 above the bottom, so y from the top is the
    // height less 60.
    g.cropScreenRect = {f.x + 110, f.y + 60, -100, -50};
    g.saveCropFrame();
    EXPECT_NEAR(g.cropPath.x, 10, 1e-9);
    EXPECT_NEAR(g.cropPath.width, 100, 1e-9);
    EXPECT_NEAR(g.cropPath.height, 50, 1e-9);
    EXPECT_NEAR(g.cropPath.y, f.height - 60, 1e-9);
}

TEST(PreviewCropTest, ValidationAgainstTheImageQuad) {
    CropRig rig({800, 800});
    PreviewGeometry& g = rig.geometry;
    PreviewRect f = g.turnedLayerFrame();
    // A frame lying exactly on the image edge counts as inside; one hundredth beyond it, as in the
    // checks below, does not.
    EXPECT_TRUE(g.validateCropFrame(f));
    EXPECT_TRUE(g.validateCropFrame({f.x + 10, f.y + 10, 100, 100}));
    EXPECT_FALSE(g.validateCropFrame({f.x + 10, f.y + 10, f.width, 100 + 0.01}));
    EXPECT_FALSE(g.validateCropFrame({f.maxX() - 100, f.y + 10, 100.01, 100}));
    // Wholly outside, so it crosses no edge of the image and must still fail.
    EXPECT_FALSE(g.validateCropFrame({f.maxX() + 100, f.y + 10, 50, 50}));
}

TEST(PreviewCropTest, SegmentIntersectionCases) {
    QuadPoint p{-1, -1};
    EXPECT_TRUE(PreviewGeometry::calcIntersection_ls(&p, {0, 0}, {1, 1}, {0, 0}, {2, 0}));
    EXPECT_EQ(p, QuadPoint(0, 0));
    // A segment of no length is a point, and it meets the other segment when it lies on it.
    EXPECT_TRUE(PreviewGeometry::calcIntersection_ls(&p, {1, 0}, {1, 0}, {0, 0}, {2, 0}));
    EXPECT_EQ(p, QuadPoint(1, 0));
    // Reset to a mark, so the next check can tell that parallel segments leave the output
    // untouched.
    p = {-1, -1};
    EXPECT_FALSE(PreviewGeometry::calcIntersection_ls(&p, {0, 0}, {2, 0}, {0, 1}, {2, 1}));
    EXPECT_EQ(p, QuadPoint(-1, -1));
    EXPECT_TRUE(PreviewGeometry::calcIntersection_ls(&p, {0, 0}, {2, 2}, {0, 2}, {2, 0}));
    EXPECT_NEAR(p.real(), 1, 1e-12);
    EXPECT_TRUE(PreviewGeometry::calcIntersection_ls(&p, {3, 3}, {3, 3}, {3, 3}, {3, 3}));
}

TEST(PreviewCropTest, MaxCropRectStopsAtTheImageEdge) {
    CropRig rig({400, 400}, 400);
    PreviewGeometry& g = rig.geometry;
    PreviewRect f = g.turnedLayerFrame();
    // Top edge dragged 50 past the image's top, anchored at the bottom.
    PreviewRect proposed{f.x + 100, f.y + 100, 100, f.height - 100 + 50};
    PreviewRect out{};
    // The point passed is the middle of the fixed bottom side, and 2 goes with the dragged top
    // edge. The top is cut back to the image while the bottom keeps its place.
    ASSERT_TRUE(g.getMaxCropRect(&out, {f.x + 150, f.y + 100}, proposed, 2));
    EXPECT_NEAR(out.maxY(), f.maxY(), 1e-9);
    EXPECT_NEAR(out.minY(), f.y + 100, 1e-9);
    // The fixed side on the image's top edge, the proposal beyond: height 0 and YES.
    PreviewRect beyond{f.x + 100, f.maxY(), 100, 40};
    ASSERT_TRUE(g.getMaxCropRect(&out, {f.x + 150, f.maxY()}, beyond, 2));
    EXPECT_EQ(out.height, 0.0);
    // A corner dragged past the top-right corner stops on the image.
    PreviewRect corner{f.x + 100, f.y + 100, f.width, f.height};
    // Anchored at the bottom-left corner, the frame overshoots by 100 both right and up. Image and
    // proposal are both square, so it stops on both edges at once.
    ASSERT_TRUE(g.getMaxCropRect(&out, {f.x + 100, f.y + 100}, corner, 4));
    EXPECT_TRUE(g.validateCropFrame(out));
    EXPECT_NEAR(out.maxX(), f.maxX(), 1e-9);
    EXPECT_NEAR(out.maxY(), f.maxY(), 1e-9);
}

TEST(PreviewCropTest, FixedRatioFrameOnAPortraitImage) {
    CropRig rig({4000, 6000}, 800);
    rig.crop.style = 1;
    rig.crop.ratioWidth = 3;
    rig.crop.ratioHeight = 2;
    PreviewGeometry& g = rig.geometry;
    g.actionMode = 0x1001;
    g.cropPath = {0, 0, 4000, 6000};
    g.updateCropFrame();
    EXPECT_NEAR(g.cropPath.width, 4000, 1e-6);
    // The full width of 4000 at 3:2 gives 4000 * 2 / 3, about 2666.67. The ratio is not turned
    // round for a portrait image, and the rest of the 6000 rows is split evenly above and below.
    EXPECT_NEAR(g.cropPath.height, 8000.0 / 3.0, 1e-6);
    EXPECT_NEAR(g.cropPath.y, (6000 - 8000.0 / 3.0) / 2, 1e-6);
}

TEST(PreviewCropTest, FreeFrameOutsideTheInitialModeKeepsItsSize) {
    CropRig rig({800, 600});
    PreviewGeometry& g = rig.geometry;
    g.actionMode = 0x1003;
    g.cropPath = {100, 100, 200, 100};
    g.cropScreenRect = g.convertScreenScaleFrame();
    // A start value that the update must replace with the centre of the frame as a share of the
    // image: (100 + 200 / 2) / 800 = 0.25 across.
    g.mAnchorPoint = {0, 0};
    g.createCropModeMaskView();
    g.createCropFrame();
    g.updateCropFrame();
    EXPECT_EQ(g.cropPath, (PreviewRect{100, 100, 200, 100}));
    EXPECT_NEAR(g.mAnchorPoint.real(), 200.0 / 800.0, 1e-9);
    EXPECT_FALSE(g.cropLayers.lineLayer.path.isEmpty());
}

TEST(PreviewCropTest, RatiosOutsideTheirRangeCountAsOne) {
    // Zero, a negative number and one past the highest accepted 99999 each count as 1. The ratio
    // is then 1:1, and the largest square in 4000 x 3000 has sides of 3000.
    for (int64_t stored : {0, -3, 100000}) {
        CropRig rig({4000, 3000}, 800);
        rig.crop.style = 1;
        rig.crop.ratioWidth = stored;
        rig.crop.ratioHeight = 1;
        PreviewGeometry& g = rig.geometry;
        g.actionMode = 0x1001;
        g.cropPath = {0, 0, 4000, 3000};
        g.updateCropFrame();
        EXPECT_TRUE(AllFinite(g));
        EXPECT_NEAR(g.cropPath.width, 3000, 1e-6) << stored;
        EXPECT_NEAR(g.cropPath.height, 3000, 1e-6) << stored;
    }
    // Both ends of the accepted range are kept as they are.
    EXPECT_EQ(CropRatioPart(99999), 99999.0);
    EXPECT_EQ(CropRatioPart(1), 1.0);
}

} // namespace PreviewGeometryCrop_test
