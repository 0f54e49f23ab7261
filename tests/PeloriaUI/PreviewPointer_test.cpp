// The preview pane's pointer rules driven by synthetic events in the pane's own coordinates (y up)
// with a clock driven by hand: click timing and areas of the content view, its cursor choice, the
// crop-frame zones, the level line, frame resizing with a fixed ratio, rotation snapping and the
// automatic scrolling.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "FileController.h"
#include "ImageController.h"
#include "PreferenceConfig.h"
#include "PreviewGeometryFakes.h"
#include "RawSettingFakes.h"
#include "Views/PreviewPain/PreviewView.h"
#include "Views/PreviewPain/PreviewViewContentView.h"

namespace PreviewPointer_test {

namespace {

using namespace std::chrono_literals;
using rawsettingtest::ManualTimers;

constexpr double kPi = 3.14159265358979323846;

// Sets only the place and the click count; deltas and key code keep the defaults of PreviewEvent,
// so a test that needs those fills in the event itself.
PreviewEvent At(double x, double y, int clickCount = 1) {
    PreviewEvent event;
    event.locationInWindow = {x, y};
    event.clickCount = clickCount;
    return event;
}

// Writes each reported pointer call into one list, so a test can compare both what was sent and in
// which order. A press carries its click count in the text, which lets the tests tell the first
// press of a double click ("down1") from the second ("down2").
struct RecordingContent : PreviewViewContentViewDelegate {
    std::vector<std::string> sent;
    // The answer given to the view's question whether a point lies on the image. It is a plain
    // switch and does not look at the point, so a test changes it by hand.
    bool onImage = true;
    void delegatePreviewViewContentViewMouseDown(const PreviewEvent& e) override {
        sent.push_back("down" + std::to_string(e.clickCount));
    }
    void delegatePreviewViewContentViewMouseUp(const PreviewEvent&) override { sent.push_back("up"); }
    void delegatePreviewViewContentViewMouseMoved(const PreviewEvent&) override { sent.push_back("moved"); }
    void delegatePreviewViewContentViewMouseDragged(const PreviewEvent&) override {
        sent.push_back("dragged");
    }
    // Leaves no entry, so layouts do not disturb the comparisons of the list.
    void delegatePreviewViewContentViewLayout() override {}
    void delegatePreviewViewContentSetMouseCursor(QuadPoint) override { sent.push_back("setCursor"); }
    bool delegatePreviewViewContentContainsImageArea(QuadPoint) override { return onImage; }
};

// A content view over a 400 x 400 pane showing a 4:3 image fitted: the image area is y 50 to 350.
struct ContentRig {
    // The fit scale is 400 / 4000 = 0.1, so the image is 3000 * 0.1 = 300 points high. The 100
    // points left over are split into bands of 50 below and above it, which gives the tests points
    // inside the pane but off the image.
    PreviewGeometryRig rig{{4000, 3000}, 400, 400};
    ManualTimers timers;
    RecordingContent delegate;
    // Declared last because it is built from the geometry and the timers above and is told of the
    // delegate; it is also destroyed first, while all three still exist.
    PreviewViewContentView view{rig.geometry, &timers};

    // The pointer is put at the centre before the layout runs, since the layout is what looks for
    // it. A test that skips this order starts with no area under the pointer.
    ContentRig(PreviewActionMode mode, bool focus) {
        view.setDelegate(&delegate);
        view.actionMode = mode;
        view.isFocus = focus;
        view.setPointer({200, 200});
        view.initializeProperty();
        // The first layout finds the pointer.
        view.layout();
        // Drops whatever the setup itself reported, so that a test's list starts empty.
        delegate.sent.clear();
    }
};

// Follows mouseInRect as the pointer passes between the image, the rest of the pane and the
// outside, then checks what silences the move reports and what narrows the image area.
TEST(PreviewContentView, ImageAreaAndPointerAreas) {
    {
        PreviewGeometryRig rig({4000, 3000}, 400, 400);
        PreviewViewContentView fresh(rig.geometry, nullptr);
        fresh.setPointer({200, 200});
        fresh.initializeProperty();
        // The pointer already stands inside, but no layout has run and no move has come, so no
        // area is known yet.
        EXPECT_EQ(fresh.mouseInRect, kTrackingAreaNone);
        // A move inside mends the missed enter.
        fresh.mouseMoved(At(200, 210));
        // The point (200, 210) is over the image as well, yet the first move of a view that was
        // never laid out yields the pane area only.
        EXPECT_EQ(fresh.mouseInRect, kTrackingAreaPain);
    }
    ContentRig c(kPreviewActionMove, true);
    EXPECT_EQ(c.view.imageArea(), (PreviewRect{0, 50, 400, 300}));
    EXPECT_EQ(c.view.mouseInRect, kTrackingAreaImage);
    // At y 20 the pointer is below the image, which starts at y 50, but still within the 400 x 400
    // pane.
    c.view.mouseMoved(At(200, 20));
    EXPECT_EQ(c.view.mouseInRect, kTrackingAreaPain);
    c.view.mouseMoved(At(500, 20));
    EXPECT_EQ(c.view.mouseInRect, kTrackingAreaNone);
    c.view.mouseMoved(At(200, 100));
    EXPECT_EQ(c.view.mouseInRect, kTrackingAreaImage);
    // Over the update-preview button moves are not reported.
    c.delegate.sent.clear();
    // The enter and exit calls bracket the silence: the move at x 210 falls between them and is
    // not sent, the one at x 220 comes after the exit and is.
    c.view.delegateUpdatePreviewButtonMouseEnter();
    c.view.mouseMoved(At(210, 100));
    EXPECT_TRUE(c.delegate.sent.empty());
    c.view.delegateUpdatePreviewButtonMouseExit();
    c.view.mouseMoved(At(220, 100));
    EXPECT_EQ(c.delegate.sent, (std::vector<std::string>{"moved"}));
    // Legacy scrollers take their band from the image area.
    c.rig.geometry.hasHorizontalScroller = true;
    c.view.legacyScrollers = true;
    // The flags alone are not enough for this test; the tracking areas are rebuilt before the
    // image area is read. The band is 15 points at the bottom, so y goes from 50 to 65 and the
    // height from 300 to 285, while the top edge stays at 350.
    c.view.updateTrackingAreas();
    EXPECT_EQ(c.view.imageArea(), (PreviewRect{0, 65, 400, 285}));
}

// With focus, a single press in these modes is held back for 300 ms to see whether a second one
// follows. The test stops 1 ms short of the limit and then crosses it, which pins the delay
// exactly.
TEST(PreviewContentView, SingleClickWaitsDoubleClickGoesAtOnce) {
    for (PreviewActionMode mode : {kPreviewActionZoomOut, kPreviewActionZoomIn, kPreviewActionMove}) {
        SCOPED_TRACE(mode);
        ContentRig c(mode, true);
        c.view.mouseDown(At(200, 200, 1));
        c.timers.Advance(299ms);
        EXPECT_TRUE(c.delegate.sent.empty());
        c.timers.Advance(1ms);
        EXPECT_EQ(c.delegate.sent, (std::vector<std::string>{"down1"}));

        c.delegate.sent.clear();
        c.view.mouseDown(At(200, 200, 1));
        c.timers.Advance(100ms);
        // The second press comes 100 ms into the wait. It is reported at once and takes the place
        // of the pending single press, so "down1" must not turn up later.
        c.view.mouseDown(At(200, 200, 2));
        EXPECT_EQ(c.delegate.sent, (std::vector<std::string>{"down2"}));
        // Runs well past the 300 ms of the first press; a timer left alive would add a second
        // entry here.
        c.timers.Advance(1s);
        EXPECT_EQ(c.delegate.sent.size(), 1u);
    }
}

// Without focus each press has its own 300 ms wait and a second press does not cancel the first.
// The presses at 0 and 100 ms are therefore reported at 300 and 400 ms, both of them and in order.
TEST(PreviewContentView, PressesWithoutFocusAllWait) {
    ContentRig c(kPreviewActionCropAdjusted, false);
    c.view.mouseDown(At(200, 200, 1));
    c.timers.Advance(100ms);
    c.view.mouseDown(At(200, 200, 2));
    EXPECT_TRUE(c.delegate.sent.empty());
    c.timers.Advance(200ms);
    EXPECT_EQ(c.delegate.sent, (std::vector<std::string>{"down1"}));
    c.timers.Advance(100ms);
    EXPECT_EQ(c.delegate.sent, (std::vector<std::string>{"down1", "down2"}));
}

// A pane a press makes active is told at once, and the second press of a double click meets the
// focus the first gave.
TEST(PreviewContentView, APressThatMakesThePaneActiveGoesAtOnce) {
    ContentRig c(kPreviewActionMove, false);
    // This flag makes the difference to the test above: the pane has no focus here either, but the
    // press is not held back.
    c.view.activatesAtPress = true;
    c.view.mouseDown(At(200, 200, 1));
    EXPECT_EQ(c.delegate.sent, (std::vector<std::string>{"down1"}));
    // The recording delegate gives no focus in answer to the press, so the test sets it by hand
    // before the second press.
    c.view.isFocus = true;
    c.view.mouseDown(At(200, 200, 2));
    EXPECT_EQ(c.delegate.sent, (std::vector<std::string>{"down1", "down2"}));
    // Lets every wait run out, to show that neither press is reported a second time by a timer.
    c.timers.Advance(1s);
    EXPECT_EQ(c.delegate.sent.size(), 2u);
}

TEST(PreviewContentView, CropPressesGoAtOnceAndPressesOffTheImageAreIgnored) {
    ContentRig crop(kPreviewActionCropInitial, true);
    // At y 10 the press is below the image, and crop mode reports it all the same, without
    // waiting. A frame can thus be started from outside the image.
    crop.view.mouseDown(At(200, 10, 1));
    EXPECT_EQ(crop.delegate.sent, (std::vector<std::string>{"down1"}));

    ContentRig level(kPreviewActionLevelWaiting, true);
    level.view.mouseDown(At(200, 200, 1));
    EXPECT_EQ(level.delegate.sent, (std::vector<std::string>{"down1"}));

    // Zooming and moving need a point on the image. Neither the single nor the double press at y
    // 10 is reported, even after the waits would have ended, and no hold begins.
    for (PreviewActionMode mode : {kPreviewActionZoomIn, kPreviewActionMove}) {
        ContentRig c(mode, true);
        c.view.mouseDown(At(200, 10, 1));
        c.view.mouseDown(At(200, 10, 2));
        c.timers.Advance(1s);
        EXPECT_TRUE(c.delegate.sent.empty()) << mode;
        EXPECT_FALSE(c.view.isDrag);
    }
    // Move mode holds the closed hand from the press to the release.
    ContentRig hand(kPreviewActionMove, true);
    hand.view.mouseDown(At(200, 200, 1));
    // The hold starts with the press itself and not with its report: the clock has not moved here,
    // so the delegate has not been told yet, but the hand is already closed.
    EXPECT_TRUE(hand.view.isDrag);
    EXPECT_EQ(hand.view.cursor().shape.kind, PreviewCursorShape::Kind::ClosedHand);
    hand.view.mouseUp(At(200, 200));
    EXPECT_FALSE(hand.view.isDrag);
    EXPECT_EQ(hand.view.cursor().shape.kind, PreviewCursorShape::Kind::OpenHand);
}

TEST(PreviewContentView, ReleaseOutsideIsNotReportedButEndsTheHold) {
    ContentRig c(kPreviewActionMove, true);
    c.view.mouseDown(At(200, 200, 1));
    // The drag also updates the area under the pointer. That is what the release then goes by when
    // it stays silent.
    c.view.mouseDragged(At(500, 500));
    EXPECT_EQ(c.view.mouseInRect, kTrackingAreaNone);
    c.delegate.sent.clear();
    c.view.mouseUp(At(500, 500));
    EXPECT_TRUE(c.delegate.sent.empty());
    // The hold has to end even though nobody is told of the release; otherwise the closed hand
    // would stay after a drag that ends outside the pane.
    EXPECT_FALSE(c.view.isDrag);
}

// Checks the cursor's shape, picture and use of a rectangle for each mode, then the cases where
// the cursor also depends on the image, the focus or the stored crop-cursor type.
TEST(PreviewContentView, CursorByMode) {
    // The field rect is compared with the cursor's hasRect. The field picture is empty for the
    // hand and the arrow, which carry no image name.
    struct Case {
        PreviewActionMode mode;
        PreviewCursorShape::Kind kind;
        const char* picture;
        bool rect;
    };
    const Case cases[] = {
        {kPreviewActionZoomOut, PreviewCursorShape::Kind::Picture, "CUR_ZOOM_16_M", true},
        {kPreviewActionZoomIn, PreviewCursorShape::Kind::Picture, "CUR_ZOOM_16_P", true},
        {kPreviewActionMove, PreviewCursorShape::Kind::OpenHand, "", false},
        {kPreviewActionCropInitial, PreviewCursorShape::Kind::Picture, "S_CUR_CROP_START", true},
        {kPreviewActionCropDrag, PreviewCursorShape::Kind::Picture, "S_CUR_CROP_START", true},
        {kPreviewActionLevelDrawing, PreviewCursorShape::Kind::Picture, "CUR_CROP_ROTATE_POINT", false},
        {1, PreviewCursorShape::Kind::Arrow, "", false},
    };
    for (const Case& k : cases) {
        ContentRig c(k.mode, true);
        c.view.setCursor();
        SCOPED_TRACE(k.mode);
        EXPECT_EQ(c.view.cursor().shape.kind, k.kind);
        EXPECT_EQ(c.view.cursor().shape.imageName, k.picture);
        EXPECT_EQ(c.view.cursor().hasRect, k.rect);
    }
    // The level-line cursor has its hot spot at the corner and shows only over the image.
    ContentRig level(kPreviewActionLevelWaiting, true);
    level.view.setCursor();
    EXPECT_EQ(level.view.cursor().shape.hotSpot, QuadPoint(0, 0));
    // The view is told to choose again after the switch, because its choice depends on what the
    // delegate answers at that moment.
    level.delegate.onImage = false;
    level.view.setCursor();
    EXPECT_EQ(level.view.cursor().shape.kind, PreviewCursorShape::Kind::Arrow);
    // A new crop-cursor type is kept without focus and shown once the focus comes.
    ContentRig unfocused(kPreviewActionCropAdjusted, false);
    unfocused.view.setCursor(kCropCursorMove);
    EXPECT_EQ(unfocused.view.cropCursorType, kCropCursorMove);
    unfocused.view.isFocus = true;
    // Called without a type, so the picture can only come from the type stored while the pane had
    // no focus.
    unfocused.view.setCursor();
    EXPECT_EQ(unfocused.view.cursor().shape.imageName, "S_CUR_CROP_SHIFT");
    EXPECT_EQ(unfocused.view.cursor().shape.hotSpot, QuadPoint(8, 8));
}

TEST(PreviewContentView, CursorRectLeavesOutShownScrollers) {
    ContentRig c(kPreviewActionCropAdjusted, true);
    c.rig.geometry.hasHorizontalScroller = true;
    c.rig.geometry.hasVerticalScroller = true;
    // Each shown scroller takes 15 points: the horizontal one at the bottom moves y to 15 and cuts
    // the height to 385, the vertical one at the right cuts the width to 385.
    EXPECT_EQ(c.view.getCursorRect(), (PreviewRect{0, 15, 385, 385}));
}

// The deviation is signed and measured from the nearest horizontal or vertical direction: 60
// degrees is 60 - 90 = -30, and -100 is -100 + 90 = -10. Halfway between two axes both answers
// would be possible; 135 and -45 show that -45 is the one chosen.
TEST(PreviewLevelLine, DeviationFromTheNearestAxis) {
    struct Case {
        double degrees;
        double deviation;
    };
    const Case cases[] = {{30, 30},   {60, -30},   {180, 0}, {135, -45},
                          {-45, -45}, {-100, -10}, {0, 0},   {90, 0}};
    for (const Case& k : cases) {
        const double r = k.degrees * kPi / 180.0;
        const QuadPoint start{50, 50};
        EXPECT_NEAR(LevelLineDeviation(start, start + std::polar(100.0, r)), k.deviation, 1e-9) << k.degrees;
    }
}

// A pane of 400 x 300 points with a 4000 x 3000 image, in crop mode.
struct PaneRig {
    FileController files;
    ImageController images;
    PreferenceConfig config;
    PreviewCoreServices services;
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    std::unique_ptr<PreviewView> pane;

    // The defaults give a free frame; style 1 with a width and height holds the frame to that
    // ratio. The configuration is filled in before the pane is built from it.
    explicit PaneRig(int64_t style = 0, int64_t rw = 1, int64_t rh = 1) {
        config.CropStyle = style;
        config.CropRatioWidth = rw;
        config.CropRatioHeight = rh;
        services.files = &files;
        services.images = &images;
        services.config = &config;
        services.timers = timers;
        pane = std::make_unique<PreviewView>(services, nullptr);
        pane->setContentFrame({0, 0, 400, 300});
        pane->geometry().setImage({4000, 3000}, 1.0);
        pane->setFocus(true);
    }
    PreviewGeometry& g() { return pane->geometry(); }
    // A point of the rotate view in the pane's own coordinates.
    QuadPoint window(QuadPoint inRotateView) {
        return inRotateView + g().rotateView->frame.origin() - g().clipBounds.origin();
    }
    // The crop frame in rotate-view coordinates.
    PreviewRect frame() {
        PreviewRect r = g().convertScreenScaleFrame();
        r.x -= g().rotateView->frame.x;
        r.y -= g().rotateView->frame.y;
        return r;
    }
    // Asks the pane which crop cursor belongs to a point. The stored type is set to -1 first, so
    // an answer left from an earlier call cannot pass for this one.
    int64_t cursorAt(QuadPoint inRotateView) {
        pane->content().cropCursorType = -1;
        pane->setCropCursor(window(inRotateView));
        return pane->content().cropCursorType;
    }
};

TEST(PreviewCropZones, FreeFrameZonesInTestOrder) {
    PaneRig rig;
    rig.pane->setActionMode(kPreviewActionCropInitial);
    rig.pane->setActionMode(kPreviewActionCropAdjusted);
    // The path is in image pixels, while frame() gives the same frame in points. The zones are
    // tested in points, so their reach does not depend on the zoom.
    rig.g().cropPath = {1000, 500, 2000, 2000};
    const PreviewRect R = rig.frame();
    struct Case {
        QuadPoint at;
        int64_t type;
    };
    const double x0 = R.minX(), x1 = R.maxX(), y0 = R.minY(), y1 = R.maxY();
    const double mx = R.midX(), my = R.midY();
    // With y up, the top edge is at y1. Two points to either side of an edge still count as that
    // edge, and a point near two edges belongs to the corner, not to one of them. Twenty points
    // outside, the frame is turned instead: below its middle this counts as the lower right, to
    // the left of its middle as the lower left.
    const Case cases[] = {
        {{x0 + 2, my}, kCropCursorLeft},
        {{x1 - 2, my}, kCropCursorRight},
        {{mx, y1 - 2}, kCropCursorTop},
        {{mx, y0 + 2}, kCropCursorBottom},
        {{x0 + 2, y0 + 2}, kCropCursorBottomLeft},
        {{x0 - 2, y1 + 2}, kCropCursorTopLeft},
        {{x1 + 2, y1 - 2}, kCropCursorTopRight},
        {{x1 - 2, y0 - 2}, kCropCursorBottomRight},
        {{mx, my}, kCropCursorMove},
        {{x0 - 20, y1 + 20}, kCropCursorRotateLU},
        {{x1 + 20, y1 + 20}, kCropCursorRotateRU},
        {{x0 - 20, y0 - 20}, kCropCursorRotateLD},
        {{x1 + 20, y0 - 20}, kCropCursorRotateRD},
        {{mx, y0 - 20}, kCropCursorRotateRD},
        {{x0 - 20, my}, kCropCursorRotateLD},
    };
    for (const Case& k : cases)
        EXPECT_EQ(rig.cursorAt(k.at), k.type) << k.at;
    // In the initial frame a press inside draws a new frame.
    rig.pane->setActionMode(kPreviewActionCropInitial);
    // Set again after the change of mode, so that the same frame is under test and only the mode
    // differs from the cases above.
    rig.g().cropPath = {1000, 500, 2000, 2000};
    EXPECT_EQ(rig.cursorAt({mx, my}), kCropCursorStart);
}

// With a fixed ratio the middle of an edge offers a rotation, while the corners still resize. A
// frame too small to hold separate zones offers no move at its centre.
TEST(PreviewCropZones, FixedRatioEdgesTurnAndSmallFramesHaveNoMoveZone) {
    PaneRig fixed(1, 3, 2);
    fixed.pane->setActionMode(kPreviewActionCropInitial);
    fixed.pane->setActionMode(kPreviewActionCropAdjusted);
    const PreviewRect R = fixed.frame();
    const int64_t nearLeft = fixed.cursorAt({R.minX() + 5, R.midY()});
    // The exact rotation type is left open; the two comparisons rely on the four rotation types
    // being numbered together, from LU up to RD.
    EXPECT_GE(nearLeft, kCropCursorRotateLU);
    EXPECT_LE(nearLeft, kCropCursorRotateRD);
    EXPECT_EQ(fixed.cursorAt({R.minX() + 2, R.minY() + 2}), kCropCursorBottomLeft);

    PaneRig small;
    small.pane->setActionMode(kPreviewActionCropInitial);
    small.pane->setActionMode(kPreviewActionCropAdjusted);
    // 20 points on screen: a tenth of the image's pixels at this zoom.
    const double perPoint = 4000.0 / small.g().turnedLayerFrame().width;
    small.g().cropPath = {1000, 1000, 20 * perPoint, 20 * perPoint};
    const PreviewRect S = small.frame();
    const int64_t centre = small.cursorAt(S.center());
    EXPECT_NE(centre, kCropCursorMove);
    EXPECT_LE(centre, kCropCursorRotateRD);
}

// The longer pull decides the size and the other side follows from the ratio. At 3:2 a pull of
// (90, 10) gives a width of 90 and a height of 90 * 2 / 3 = 60; at 2:3 a pull of (10, 90) gives a
// height of 90 and a width of 60.
TEST(PreviewCropScaling, FixedRatioCornerDrag) {
    struct Case {
        int64_t rw, rh;
        QuadPoint by;
        double width, height;
    };
    const Case cases[] = {{3, 2, {90, 10}, 90, 60}, {2, 3, {10, 90}, 60, 90}};
    for (const Case& k : cases) {
        PaneRig rig(1, k.rw, k.rh);
        rig.pane->setActionMode(kPreviewActionCropInitial);
        const PreviewRect L = rig.g().turnedLayerFrame();
        const QuadPoint anchor = L.origin() + QuadPoint(20, 20);
        // cropScaling works by the cursor type stored in the content view, so the type has to be
        // set before the call.
        rig.pane->content().setCursor(kCropCursorTopRight);
        rig.pane->cropScaling(anchor, anchor + k.by);
        const PreviewRect& r = rig.g().cropScreenRect;
        EXPECT_NEAR(r.width, k.width, 1e-9) << k.rw << ":" << k.rh;
        EXPECT_NEAR(r.height, k.height, 1e-9);
        // The corner opposite the dragged one must not move; for a top-right drag that is the
        // frame's origin.
        EXPECT_NEAR(r.x, anchor.real(), 1e-9);
        EXPECT_NEAR(r.y, anchor.imag(), 1e-9);
    }
}

TEST(PreviewCropScaling, EdgesKeepTheOtherSideAndTheImageClips) {
    PaneRig rig;
    rig.pane->setActionMode(kPreviewActionCropInitial);
    rig.pane->setActionMode(kPreviewActionCropAdjusted);
    rig.g().cropPath = {1000, 1000, 2000, 1000};
    // Writing the path does not touch the rectangle on screen, so the test brings the two into
    // agreement itself before it resizes.
    rig.g().cropScreenRect = rig.g().convertScreenScaleFrame();
    const PreviewRect before = rig.g().cropScreenRect;
    rig.pane->content().setCursor(kCropCursorLeft);
    // For an edge the fixed point comes from the pane, which derives it from the current frame and
    // the cursor type.
    const QuadPoint anchor = rig.pane->getStartPoint(kCropCursorLeft);
    // The pointer goes 15 points out to the left and also 40 up. A drag on the left edge takes
    // only the horizontal part, so y and height stay and the width grows by 15.
    rig.pane->cropScaling(anchor, {before.minX() - 15, before.midY() + 40});
    EXPECT_NEAR(rig.g().cropScreenRect.y, before.y, 1e-9);
    EXPECT_NEAR(rig.g().cropScreenRect.height, before.height, 1e-9);
    EXPECT_NEAR(rig.g().cropScreenRect.width, before.width + 15, 1e-9);

    // A new frame dragged beyond the image stops at its edge.
    const PreviewRect L = rig.g().turnedLayerFrame();
    rig.pane->content().setCursor(kCropCursorTopRight);
    const QuadPoint start = L.origin() + QuadPoint(50, 50);
    // The pull of 1000 points in both directions ends far outside the layer, so both upper limits
    // are hit at the same time.
    rig.pane->cropScaling(start, start + QuadPoint(1000, 1000));
    EXPECT_NEAR(rig.g().cropScreenRect.maxX(), L.maxX(), 1e-6);
    EXPECT_NEAR(rig.g().cropScreenRect.maxY(), L.maxY(), 1e-6);
}

TEST(PreviewCropMoving, StaysInsideTheImage) {
    PaneRig rig;
    rig.pane->setActionMode(kPreviewActionCropInitial);
    rig.pane->setActionMode(kPreviewActionCropAdjusted);
    rig.g().cropPath = {1000, 1000, 1000, 1000};
    rig.g().cropScreenRect = rig.g().convertScreenScaleFrame();
    const PreviewRect L = rig.g().turnedLayerFrame();
    // Grabbed at its centre and pulled far to the right and up.
    const QuadPoint grab(rig.g().cropScreenRect.width / 2, rig.g().cropScreenRect.height / 2);
    rig.pane->cropMoving({1000, 1000}, grab);
    const PreviewRect& r = rig.g().cropScreenRect;
    EXPECT_LE(r.maxX(), L.maxX() + 1e-6);
    EXPECT_LE(r.maxY(), L.maxY() + 1e-6);
    // The frame must be pushed back whole and not cut off at the edge. The tolerance of one pixel
    // leaves room for the way from points back to pixels.
    EXPECT_NEAR(rig.g().cropPath.width, 1000, 1.0);
}

// Rotation steps: the pointer goes round the frame's centre so that the unsnapped angle grows by
// the given amount.
struct RotationRig : PaneRig {
    QuadPoint centre;
    QuadPoint pointer;
    RotationRig() {
        pane->setActionMode(kPreviewActionCropInitial);
        const PreviewRect R = frame();
        centre = R.center();
        pointer = centre + QuadPoint(0, 100);
        // The first rotation step is measured from this point, 100 points straight above the
        // centre.
        pane->startPoint = pointer;
    }
    // Turns the pointer by the difference between the wanted angle and the pane's unsnapped one.
    // The sign is negative because, with y up, a clockwise turn lowers the mathematical angle but
    // raises the image's: from 44.0 to 44.4 the pointer goes 0.4 degrees clockwise. The pointer is
    // kept between calls, as each step goes on from where the last one ended.
    void turnTo(double unsnapped) {
        const double by = unsnapped - pane->m_fRotAngle;
        pointer = centre + (pointer - centre) * std::polar(1.0, -by * kPi / 180.0);
        PreviewEvent event;
        event.locationInWindow = window(pointer);
        pane->mouseDraggedForRotation(event);
    }
};

// Two angles are kept apart: m_fRotAngle follows the pointer exactly, dAngle is what the image
// shows. Snapping only the second lets a slow drag leave 45 again. The catch works on the approach
// and ends once 45 is passed, so 44.8 shows as 45.0 on the way up but as 44.8 on the way down.
TEST(PreviewRotationDrag, SnapsAtFortyFiveWithHysteresis) {
    RotationRig up;
    up.pane->m_fRotAngle = 44.0;
    // Brings the shown angle to the same start as the unsnapped one, so that the first step has a
    // definite direction.
    up.g().setRotateOnly(44.0, true, true);
    struct Step {
        double unsnapped;
        double shown;
    };
    const Step upwards[] = {{44.4, 44.4}, {44.6, 45.0}, {44.8, 45.0}, {45.0, 45.0}, {45.3, 45.3}};
    for (const Step& s : upwards) {
        up.turnTo(s.unsnapped);
        EXPECT_NEAR(up.pane->m_fRotAngle, s.unsnapped, 1e-6);
        EXPECT_NEAR(up.g().dAngle, s.shown, 1e-6) << s.unsnapped;
    }
    EXPECT_TRUE(up.g().isChangedAngle);
    EXPECT_TRUE(up.pane->isRotateLineShown());

    RotationRig down;
    down.pane->m_fRotAngle = 46.0;
    down.g().setRotateOnly(46.0, true, true);
    const Step downwards[] = {{45.6, 45.6}, {45.4, 45.0}, {45.2, 45.0}, {44.8, 44.8}};
    for (const Step& s : downwards) {
        down.turnTo(s.unsnapped);
        EXPECT_NEAR(down.g().dAngle, s.shown, 1e-6) << s.unsnapped;
    }
}

// Angles stay within half a turn either way: 179 + 2 = 181 becomes 181 - 360 = -179.
TEST(PreviewRotationDrag, UnsnappedAngleWrapsOnce) {
    RotationRig rig;
    rig.pane->m_fRotAngle = 179.0;
    rig.g().setRotateOnly(179.0, true, true);
    rig.turnTo(181.0);
    EXPECT_NEAR(rig.pane->m_fRotAngle, -179.0, 1e-6);
}

TEST(PreviewDrag, SmallMovesDoNotStartAndMoveModeScrolls) {
    RotationRig rig;
    rig.pane->content().setCursor(kCropCursorRotateLU);
    // Stands in for the press, which this test leaves out; the drag is then judged by its distance
    // from startPoint alone.
    rig.pane->isDragEnable = true;
    const QuadPoint start = rig.pane->startPoint;
    // Both directions have to move enough: 8 points along one axis do not start the drag, nor does
    // 5 with only 1 across. The step of (5, 5) below does, and the rotation cursor set above makes
    // it a rotation.
    for (QuadPoint by : {QuadPoint(1, 5), QuadPoint(5, 1), QuadPoint(8, 0), QuadPoint(0, 8)}) {
        PreviewEvent event;
        event.locationInWindow = rig.window(start + by);
        rig.pane->delegatePreviewViewContentViewMouseDragged(event);
        EXPECT_EQ(rig.pane->actionMode(), kPreviewActionCropInitial) << by;
    }
    PreviewEvent event;
    event.locationInWindow = rig.window(start + QuadPoint(5, 5));
    rig.pane->delegatePreviewViewContentViewMouseDragged(event);
    EXPECT_EQ(rig.pane->actionMode(), kPreviewActionRotateDrag);

    PaneRig hand;
    // Enlarges the document beyond the pane, so there is room to scroll to (500, 500) and on from
    // there.
    hand.pane->setScaleValue(4);
    hand.pane->scrollClipTo({500, 500});
    PreviewEvent drag;
    drag.deltaX = 10;
    drag.deltaY = 4;
    hand.pane->delegatePreviewViewContentViewMouseDragged(drag);
    // The image follows the hand. A drag of 10 to the right lowers the origin to 490; deltaY
    // counts downwards while the clip's y points up, so 4 down raises it to 504.
    EXPECT_EQ(hand.g().clipBounds.origin(), QuadPoint(490, 504));
}

TEST(PreviewAutoScroll, StepsCapAndStopAtTheEnd) {
    PaneRig rig;
    rig.pane->setActionMode(kPreviewActionCropInitial);
    rig.pane->setScaleValue(4);
    // Stops the test here if the zoom gave no scroller, since the steps below would then have
    // nothing to move.
    ASSERT_TRUE(rig.g().hasHorizontalScroller);
    rig.pane->scrollClipTo({100, 100});
    rig.pane->content().setCursor(kCropCursorTopRight);
    rig.pane->startPoint = rig.g().cropScreenRect.origin();

    rig.pane->content().setPointer({390, 150});
    // Called directly, this makes a single step. The expected values fit 30 less the distance to
    // the edge: 10 points from the right gives 20, and 5.5 from the bottom gives 24.5, taken as
    // 24. Beyond the edge, at x 450, the step stays at 30.
    rig.pane->fireScrollEvent();
    EXPECT_DOUBLE_EQ(rig.g().clipBounds.x, 120);
    rig.pane->content().setPointer({450, 150});
    rig.pane->fireScrollEvent();
    EXPECT_DOUBLE_EQ(rig.g().clipBounds.x, 150);
    rig.pane->content().setPointer({200, 5.5});
    rig.pane->fireScrollEvent();
    EXPECT_DOUBLE_EQ(rig.g().clipBounds.y, 100 - 24);

    // Started by a drag step in the band; it runs until the document ends.
    rig.pane->setActionMode(kPreviewActionCropDrag);
    rig.pane->isDragEnable = true;
    rig.pane->content().setPointer({395, 150});
    rig.pane->delegatePreviewViewContentViewMouseDragged(At(395, 150));
    ASSERT_TRUE(rig.pane->isAutoScrolling());
    // The furthest the clip view can go to the right: its own width has to fit into what is left
    // of the document.
    const double limit = rig.g().documentFrame.width - rig.g().clipBounds.width;
    // Far more time than the way needs. The scrolling must stop by itself at the limit, and not
    // merely stand still there with its timer running.
    rig.timers->Advance(30s);
    EXPECT_DOUBLE_EQ(rig.g().clipBounds.x, limit);
    EXPECT_FALSE(rig.pane->isAutoScrolling());

    // Without scrollers nothing starts.
    PaneRig fit;
    fit.pane->setActionMode(kPreviewActionCropInitial);
    fit.pane->setActionMode(kPreviewActionCropDrag);
    fit.pane->isDragEnable = true;
    fit.pane->content().setPointer({395, 150});
    fit.pane->delegatePreviewViewContentViewMouseDragged(At(395, 150));
    EXPECT_FALSE(fit.pane->isAutoScrolling());
}

// Keeps the pointer readouts apart from the other messages, so the moves do not get in among the
// ordered texts. Numbers are written into the text; the angle is rounded to whole degrees, so that
// a tiny error in the computed line still reads "angle30".
struct PointerMessages : PreviewViewDelegate {
    std::vector<QuadPoint> moves;
    std::vector<std::string> sent;
    void delegatePreviewViewContentViewMouseMoved(PreviewView*, QuadPoint p) override { moves.push_back(p); }
    void delegatePreviewViewSelected(PreviewView*, int32_t index) override {
        sent.push_back("selected" + std::to_string(index));
    }
    void delegatePreviewViewChangeScaleValue(PreviewView*, int32_t step) override {
        sent.push_back("scale" + std::to_string(step));
    }
    void delegatePreviewViewContentViewMouseUp(PreviewView*, const PreviewEvent&) override {
        sent.push_back("up");
    }
    void delegatePreviewViewNotifyCropSize(PreviewView*, const PreviewEvent&, const PreviewRect&) override {
        sent.push_back("cropSize");
    }
    void delegatePreviewViewUpdateAngle(PreviewView*, double a) override {
        sent.push_back("angle" + std::to_string(static_cast<int>(std::lround(a))));
    }
};

TEST(PreviewPanePointer, PressesByModeAndPointerReadout) {
    PointerMessages messages;
    FileController files;
    ImageController images;
    PreferenceConfig config;
    PreviewCoreServices services;
    services.files = &files;
    services.images = &images;
    services.config = &config;
    // The services carry no timers here. The presses are handed straight to the pane's delegate
    // methods and so do not pass through the click waiting of the content view.
    PreviewView pane(services, &messages);
    pane.setContentFrame({0, 0, 400, 300});
    pane.geometry().setImage({800, 600}, 1.0);
    pane.previewIndex = 2;

    // Without focus the press only asks for this pane to be selected, by its previewIndex, and
    // does nothing for the current mode.
    pane.delegatePreviewViewContentViewMouseDown(At(200, 150));
    EXPECT_EQ(messages.sent, (std::vector<std::string>{"selected2"}));
    pane.setFocus(true);
    messages.sent.clear();
    pane.setActionMode(kPreviewActionZoomIn);
    pane.delegatePreviewViewContentViewMouseDown(At(200, 150, 2));
    pane.setActionMode(kPreviewActionMove);
    pane.delegatePreviewViewContentViewMouseDown(At(200, 150, 2));
    // A double press sends a scale step that depends on the mode: 4 when zooming in, 0 when
    // moving.
    EXPECT_EQ(messages.sent, (std::vector<std::string>{"scale4", "scale0"}));

    // Fitted at a half: the pane's centre is pixel (400, 300); off the image reads (-1, -1).
    pane.content().mouseMoved(At(200, 150));
    ASSERT_FALSE(messages.moves.empty());
    EXPECT_EQ(messages.moves.back(), QuadPoint(400, 300));
    // The readout is divided by this scale as well: (100, 75) is pixel (200, 150) of the fitted
    // image, and 200 / 0.5 = 400 and 150 / 0.5 = 300.
    pane.m_orwScale = 0.5;
    pane.content().mouseMoved(At(100, 75));
    EXPECT_EQ(messages.moves.back(), QuadPoint(400, 300));
    pane.content().mouseMoved(At(500, 75));
    EXPECT_EQ(messages.moves.back(), QuadPoint(-1, -1));

    // A level line: press on the image, drag, release turns the image.
    pane.m_orwScale = 1.0;
    pane.setActionMode(kPreviewActionCropInitial);
    pane.setActionMode(kPreviewActionLevelWaiting);
    messages.sent.clear();
    const QuadPoint s(200, 150);
    pane.delegatePreviewViewContentViewMouseDown(At(s.real(), s.imag()));
    EXPECT_TRUE(pane.isStartAdjust);
    // A line of 100 points at 30 degrees, so the deviation from the horizontal is 30 and the image
    // must turn by just that.
    const QuadPoint e = s + std::polar(100.0, 30.0 * kPi / 180.0);
    pane.delegatePreviewViewContentViewMouseDragged(At(e.real(), e.imag()));
    EXPECT_EQ(pane.actionMode(), kPreviewActionLevelDrawing);
    EXPECT_TRUE(pane.isRotateLineShown());
    pane.delegatePreviewViewContentViewMouseUp(At(e.real(), e.imag()));
    // The order counts: the new angle is told first, then the release, then the crop size.
    EXPECT_EQ(messages.sent, (std::vector<std::string>{"angle30", "up", "cropSize"}));
    EXPECT_NEAR(pane.geometry().dAngle, 30.0, 1e-9);
    EXPECT_FALSE(pane.isRotateLineShown());
}

TEST(PreviewPanePointer, ReleaseRestoresACollapsedFrame) {
    PaneRig rig;
    rig.pane->setActionMode(kPreviewActionCropInitial);
    rig.pane->setActionMode(kPreviewActionCropAdjusted);
    rig.g().cropPath = {1000, 1000, 1000, 1000};
    rig.g().cropScreenRect = rig.g().convertScreenScaleFrame();
    rig.pane->content().setCursor(kCropCursorRight);
    // Saves the current path in previusCropPath, which the release falls back on.
    rig.pane->cropEnter(At(0, 0));
    // A copy is needed, because the release clears the saved path, as the last check of this block
    // shows.
    const PreviewRect path = rig.g().previusCropPath;
    // Leaves the frame without width, as a drag onto its opposite edge could, so the release has
    // nothing usable to keep.
    rig.g().cropPath.width = 0;
    rig.pane->setActionMode(kPreviewActionCropDrag);
    rig.pane->delegatePreviewViewContentViewMouseUp(At(0, 0));
    EXPECT_EQ(rig.g().cropPath, path);
    EXPECT_EQ(rig.pane->actionMode(), kPreviewActionCropAdjusted);
    EXPECT_TRUE(rig.g().previusCropPath.isZero());

    // A click without a drag in the initial mode with no frame at all removes the mask.
    PaneRig empty;
    empty.pane->setActionMode(kPreviewActionCropInitial);
    empty.g().cropPath = {};
    empty.pane->content().setCursor(kCropCursorStart);
    // Enter and release at the same point with no drag between them, so the path is still empty
    // when the release looks at it.
    empty.pane->cropEnter(At(100, 100));
    empty.pane->delegatePreviewViewContentViewMouseUp(At(100, 100));
    EXPECT_EQ(empty.pane->actionMode(), kPreviewActionCropInitial);
    EXPECT_FALSE(empty.g().cropLayers.maskViewPresent);
}

TEST(PreviewPanePointer, EscapeAndTheEndOfARotationSetTheCursorWhereThePointerStands) {
    // The pointer rests on the frame's right edge; afterwards the cursor is the one a move to the same
    // point chooses.
    const auto freshCursorAt = [](PaneRig& rig, QuadPoint at) {
        rig.pane->content().cropCursorType = -1;
        rig.pane->setCropCursor(at);
        return rig.pane->content().cropCursorType;
    };
    {
        PaneRig rig;
        rig.pane->setActionMode(kPreviewActionCropInitial);
        rig.pane->setActionMode(kPreviewActionCropAdjusted);
        rig.g().cropPath = {1000, 1000, 1000, 1000};
        rig.g().cropScreenRect = rig.g().convertScreenScaleFrame();
        const PreviewRect f = rig.frame();
        const QuadPoint at = rig.window({f.maxX(), f.midY()});
        rig.pane->content().setPointer(at);
        // Cleared so that a type found afterwards must have been set by the key handling itself.
        rig.pane->content().cropCursorType = -1;
        PreviewEvent escape;
        escape.keyCode = 53;
        EXPECT_FALSE(rig.pane->monitorKeyDown(escape));
        const int64_t shown = rig.pane->content().cropCursorType;
        EXPECT_NE(shown, -1);
        EXPECT_EQ(shown, freshCursorAt(rig, at));
    }
    {
        PaneRig rig;
        rig.pane->setActionMode(kPreviewActionCropInitial);
        rig.pane->setActionMode(kPreviewActionCropAdjusted);
        const PreviewRect f = rig.frame();
        // The centre is taken before the turn. The frame may lie differently afterwards, so the
        // test names no expected type and only asks for the one a fresh choice at this point
        // gives.
        const QuadPoint at = rig.window({f.midX(), f.midY()});
        rig.pane->content().setPointer(at);
        rig.pane->setRotate(10, true, true);
        rig.pane->content().cropCursorType = -1;
        // Ends the rotation; this call, and not the turn before it, has to choose the cursor,
        // since the type was cleared in between.
        rig.pane->didChangedRotateValue();
        const int64_t shown = rig.pane->content().cropCursorType;
        EXPECT_NE(shown, -1);
        EXPECT_EQ(shown, freshCursorAt(rig, at));
    }
}

} // namespace

} // namespace PreviewPointer_test
