// A pane's side of the pointer: presses, releases and moves its content view reports, the cursor
// over the crop frame and the turned image, the level line's result and the two guide lines.
#include <cmath>
#include <vector>

#include "DebugLog.h"
#include "PreviewView.h"

namespace {

// Turns a pane's pointer events into zooming, cropping, levelling and a matching cursor. Window
// points are first converted to document coordinates and from there to the rotate view or the
// image. Moves choose the cursor type over the crop frame, and a later press reads that type to
// decide whether the gesture resizes, moves, turns or starts a crop. The press also saves the old
// crop, which the release restores if the gesture left an empty one. Y grows upwards throughout,
// so the top of a frame is its maxY.
constexpr double kPointerDegreesPerRadian = 57.29577951308232;
// Half the width of an edge or corner zone of the crop frame.
constexpr double kZoneInset = 10.0;
// Sent to the delegate instead of an image position when the pointer is off the image.
const QuadPoint kOffImage{-1.0, -1.0};

// Low edges inside, high edges outside.
bool PointerHolds(const PreviewRect& r, QuadPoint p) {
    // Two zones sharing an edge therefore never both claim a point on it, and a rect without width
    // or height holds nothing.
    return p.real() >= r.minX() && p.real() < r.maxX() && p.imag() >= r.minY() && p.imag() < r.maxY();
}

// With y upwards, a quarter turn takes (1, 0) to (0, -1).
QuadPoint TurnClockwise(QuadPoint u, double radians) {
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return {u.real() * c + u.imag() * s, -u.real() * s + u.imag() * c};
}

} // namespace

// Gives the signed angle in degrees, from -45 to 45, between the drawn line and the nearest
// horizontal or vertical. A line at 50 gives fmod(95, 90) - 45 = -40, being 40 short of upright.
// If both points coincide, atan2 yields 0 and so does the result.
double LevelLineDeviation(QuadPoint s, QuadPoint p) {
    double a = std::atan2(p.imag() - s.imag(), p.real() - s.real()) * kPointerDegreesPerRadian;
    a = std::fmod(a + 45.0, 90.0) - 45.0;
    // fmod keeps the sign of its first operand, so negative angles can land too low: -170 gives
    // -35 - 45 = -80, and adding 90 makes it 10.
    if (a < -45.0)
        a += 90.0;
    else if (a > 45.0)
        a -= 90.0;
    return a;
}

// --- Coordinates ------------------------------------------------------------------------------------

QuadPoint PreviewView::toDocument(QuadPoint pointInWindow) const {
    // Subtracting the scroll view's origin gives the place in the visible part; adding the clip
    // origin accounts for scrolling. Window (120, 90), scroll view at (20, 10) and clip origin
    // (300, 0) give (400, 80).
    return pointInWindow - geometry_.scrollViewFrame.origin() + geometry_.clipBounds.origin();
}

// Without a rotate view the result stays in document coordinates.
QuadPoint PreviewView::toRotateView(QuadPoint pointInWindow) const {
    const QuadPoint d = toDocument(pointInWindow);
    return geometry_.rotateView ? d - geometry_.rotateView->frame.origin() : d;
}

// The result is still in view units; fireMouseMoveEvent divides by the scale to reach image
// pixels.
QuadPoint PreviewView::toImageView(QuadPoint pointInWindow) const {
    return toDocument(pointInWindow) - geometry_.imageViewFrame.origin();
}

// --- Zoom about the pointer -----------------------------------------------------------------------------

void PreviewView::scaleZoomInWithCenter(const PreviewEvent& event) {
    const PreviewRect before = geometry_.clipBounds;
    const double r = geometry_.setStepScaleValue(-1);
    geometry_.setScrollDocument(r, toDocument(event.locationInWindow));
    notifyClipChange(before);
    if (delegate_ != nullptr)
        delegate_->delegatePreviewViewChangeScaleValue(this, currentScaleValue());
}

void PreviewView::scaleZoomOutWithCenter(const PreviewEvent& event) {
    const PreviewRect before = geometry_.clipBounds;
    const QuadPoint p = toDocument(event.locationInWindow);
    const double r = geometry_.setStepScaleValue(+1);
    geometry_.setScrollDocument(r, p);
    notifyClipChange(before);
    if (delegate_ != nullptr)
        delegate_->delegatePreviewViewChangeScaleValue(this, currentScaleValue());
}

// stepId names the zoom step itself, unlike the relative -1 and +1 of the two methods above.
void PreviewView::scaleDoubleClickScaleValueWithCenter(int32_t stepId, const PreviewEvent& event) {
    const PreviewRect before = geometry_.clipBounds;
    const QuadPoint p = toDocument(event.locationInWindow);
    const double r = geometry_.setScaleValue(stepId);
    geometry_.setScrollDocument(r, p);
    notifyClipChange(before);
    if (delegate_ != nullptr)
        delegate_->delegatePreviewViewChangeScaleValue(this, currentScaleValue());
}

// --- Presses and releases --------------------------------------------------------------------------------

bool PreviewView::isCropFrameCursor() const {
    // Relies on the edge and corner types being contiguous in the enumeration, with Left first and
    // BottomRight last; isRotateCursor relies on the same for its four types.
    return content_.cropCursorType >= kCropCursorLeft && content_.cropCursorType <= kCropCursorBottomRight;
}

bool PreviewView::isRotateCursor() const {
    return content_.cropCursorType >= kCropCursorRotateLU && content_.cropCursorType <= kCropCursorRotateRD;
}

// Picks the corner that stays put while the opposite edge or corner is dragged. For a frame from x
// 100 to 300 and y 50 to 200, dragging the top left gives (300, 50), the bottom right. The cursor
// type is read from content_, not from the argument.
QuadPoint PreviewView::getStartPoint(int64_t) const {
    const PreviewRect& r = geometry_.cropScreenRect;
    switch (content_.cropCursorType) {
    case kCropCursorLeft:
    case kCropCursorTopLeft:
        return {r.maxX(), r.minY()};
    case kCropCursorRight:
    case kCropCursorTop:
    case kCropCursorTopRight:
        return {r.minX(), r.minY()};
    case kCropCursorBottom:
    case kCropCursorBottomRight:
        return {r.minX(), r.maxY()};
    case kCropCursorBottomLeft:
        return {r.maxX(), r.maxY()};
    default:
        return {0.0, 0.0};
    }
}

void PreviewView::delegatePreviewViewContentViewMouseDown(const PreviewEvent& event) {
    isDragEnable = true;
    // A press on a pane without focus only asks to be selected; it starts no gesture and zooms
    // nothing.
    if (!isFocus_) {
        if (delegate_ != nullptr)
            delegate_->delegatePreviewViewSelected(this, previewIndex);
        return;
    }
    const PreviewActionMode mode = actionMode();
    // Comes before the mode's own action, so the second press of a double click neither steps the
    // zoom nor starts a crop.
    if (event.clickCount == 2) {
        const bool zoom = mode == kPreviewActionZoomOut || mode == kPreviewActionZoomIn;
        scaleDoubleClickScaleValueWithCenter(zoom ? 4 : kZoomStepFit, event);
        return;
    }
    switch (mode) {
    case kPreviewActionZoomOut:
        scaleZoomOutWithCenter(event);
        break;
    case kPreviewActionZoomIn:
        scaleZoomInWithCenter(event);
        break;
    case kPreviewActionCropInitial:
    case kPreviewActionCropAdjusted:
        cropEnter(event);
        break;
    case kPreviewActionLevelWaiting:
        isStartAdjust = true;
        // Kept in rotate-view coordinates because doAngleAdjust compares it with a release point
        // converted the same way.
        startPoint = toRotateView(event.locationInWindow);
        break;
    default:
        break;
    }
    if (redisplay_)
        redisplay_();
}

void PreviewView::cropEnter(const PreviewEvent& event) {
    PreviewGeometry& g = geometry_;
    if (g.isRotCompleteWait)
        return;
    // Has to precede the copies below, so that they hold the crop after any ratio update.
    if (delegate_ != nullptr && delegate_->delegatePreviewViewIsUpdatingCropRatio(this))
        g.updateCropFrame();
    scrollViewCropMode = true;
    // This path and prevCropFrame are what the release falls back on if the gesture ends with an
    // empty crop.
    g.previusCropPath = g.cropPath;
    g.isStartRotate = true;
    g.dStartRotateValue = g.dAngle;
    g.prevCropFrame = g.cropScreenRect;
    const int64_t t = content_.cropCursorType;
    if (isCropFrameCursor()) {
        startPoint = getStartPoint(t);
    } else if (isRotateCursor()) {
        startPoint = toRotateView(event.locationInWindow);
    } else if (t == kCropCursorMove) {
        isCropFrameMoving = true;
        const PreviewRect layer = g.turnedLayerFrame();
        // Stores the pointer's offset from the crop frame's origin, not a position, so a move can
        // keep the frame under the pointer where it was grabbed.
        reservedPoint = toRotateView(event.locationInWindow) + layer.origin() - g.cropScreenRect.origin();
    } else if (t == kCropCursorStart) {
        // A new frame starts in document coordinates, whereas the turning branch above stores a
        // rotate-view point.
        startPoint = toDocument(event.locationInWindow);
    } else {
        PLR_TRACE_LOG("actionMode[%d] cursorType[%ld]", actionMode(), static_cast<long>(t));
    }
}

void PreviewView::delegatePreviewViewContentViewMouseUp(const PreviewEvent& event) {
    PreviewGeometry& g = geometry_;
    // While this wait lasts the release is dropped whole: the drag flags stay as they are and the
    // delegate hears nothing.
    if (g.isRotCompleteWait)
        return;
    isDragEnable = false;
    bool levelLine = false;
    switch (actionMode()) {
    case kPreviewActionCropInitial:
    case kPreviewActionCropDrag:
    case kPreviewActionCropAdjusted:
        isCropFrameMoving = false;
        scrollViewCropMode = false;
        removeRotateLineSegment();
        // No width or no height means the gesture drew no usable frame. With no earlier crop the
        // pane returns to its initial state without a mask; otherwise the crop saved by cropEnter
        // is put back.
        if (g.cropPath.width == 0.0 || g.cropPath.height == 0.0) {
            if (g.previusCropPath.isZero()) {
                setActionMode(kPreviewActionCropInitial);
                g.removeMaskViewAndLayers();
            } else {
                g.cropScreenRect = g.prevCropFrame;
                g.cropPath = g.previusCropPath;
                g.setCropPath(g.convertScreenScaleFrame(), false);
                g.updateAnchorPoint();
            }
        }
        // The saved path serves one gesture, so it is cleared only after the fallback above has
        // read it.
        g.previusCropPath = {};
        // The mode is read again because the fallback may just have set it to initial, which must
        // not turn into adjusted.
        if (actionMode() != kPreviewActionCropInitial) {
            g.setCropMaskColorAndOpacity(kCropMaskDarkColor);
            setActionMode(kPreviewActionCropAdjusted);
        }
        break;
    case kPreviewActionRotateDrag:
        scrollViewCropMode = false;
        removeRotateLineSegment();
        g.previusCropPath = {};
        g.setCropMaskColorAndOpacity(kCropMaskDarkColor);
        setActionMode(kPreviewActionCropAdjusted);
        break;
    case kPreviewActionLevelDrawing:
        // Applied before the delegate is called, so the cropPath reported below is read after the
        // turn.
        doAngleAdjust(event);
        levelLine = true;
        break;
    default:
        break;
    }
    if (delegate_ != nullptr) {
        delegate_->delegatePreviewViewContentViewMouseUp(this, event);
        if (levelLine)
            delegate_->delegatePreviewViewNotifyCropSize(this, event, g.cropPath);
    }
}

void PreviewView::doAngleAdjust(const PreviewEvent& event) {
    const double a = LevelLineDeviation(startPoint, toRotateView(event.locationInWindow));
    // Adds the line's deviation to the present angle and wraps the sum: 170 plus 15 is 185, which
    // becomes -175. One correction is enough as long as dAngle lies within 180 either way, since
    // the deviation is at most 45.
    double angle = a + geometry_.dAngle;
    if (angle > 180.0)
        angle -= 360.0;
    else if (angle < -180.0)
        angle += 360.0;
    geometry_.setRotate(angle, false, true);
    removeRotateLineSegment();
    geometry_.isChangedAngle = true;
}

// --- Moves -----------------------------------------------------------------------------------------------

void PreviewView::delegatePreviewViewContentViewMouseMoved(const PreviewEvent& event) {
    if (!isFocus_)
        return;
    fireMouseMoveEvent();
    if (geometry_.rotateView) {
        // The three calls expect different coordinates: the area test a document point,
        // setCursorForRotateView a window point and setRotateCursor a rotate-view point.
        if (delegatePreviewViewContentContainsImageArea(toDocument(event.locationInWindow)))
            setCursorForRotateView(event.locationInWindow);
        else
            setRotateCursor(toRotateView(event.locationInWindow));
    }
}

void PreviewView::fireMouseMoveEvent() {
    if (delegate_ == nullptr)
        return;
    const PreviewGeometry& g = geometry_;
    // Read from the content view, not from an event, so the position can be reported without one
    // at hand.
    const QuadPoint pointer = content_.pointer();
    const double scale = g.getScale(g.currentScaleValue);
    if (!g.rotateView) {
        const QuadPoint q = toImageView(pointer);
        const PreviewRect bounds{0.0, 0.0, g.imageViewFrame.width, g.imageViewFrame.height};
        // Written as a negated comparison so that a NaN scale is rejected along with zero and
        // negative ones before the division.
        if (!PointerHolds(bounds, q) || !(scale > 0.0)) {
            delegate_->delegatePreviewViewContentViewMouseMoved(this, kOffImage);
            return;
        }
        // At scale 0.5 the view point (200, 100) becomes (400, 200); an m_orwScale of 0.5 then
        // makes it (800, 400).
        QuadPoint v = q / scale;
        if (m_orwScale != 1.0)
            v /= m_orwScale;
        delegate_->delegatePreviewViewContentViewMouseMoved(this, v);
        return;
    }
    const QuadPoint d = toDocument(pointer);
    const double turnedScale = scale * g.dRotateScale;
    if (!delegatePreviewViewContentContainsImageArea(d) || !(turnedScale > 0.0)) {
        delegate_->delegatePreviewViewContentViewMouseMoved(this, kOffImage);
        return;
    }
    // Into the turned layer: undo its turn about the anchor.
    const TurnedLayer& layer = g.rotateView->layer;
    // The anchor point is a fraction of the layer's size: (0.5, 0.5) of 400 by 200 is (200, 100).
    const QuadPoint anchor{layer.anchorPoint.real() * layer.bounds.width,
                           layer.anchorPoint.imag() * layer.bounds.height};
    // layer.position is where the anchor lies in the document. With a quarter turn and that
    // anchor, a point 10 above the position turns back to (10, 0) and ends at (210, 100) in the
    // layer.
    const QuadPoint l = TurnClockwise(d - layer.position, layer.rotation) + anchor;
    delegate_->delegatePreviewViewContentViewMouseMoved(this, l / turnedScale);
}

bool PreviewView::delegatePreviewViewContentContainsImageArea(QuadPoint pointInDocument) {
    const PreviewGeometry& g = geometry_;
    // A point is inside when the line from the centre to it crosses none of the four edges. The
    // loop reads quad[4], so the vertex list must repeat its first corner there to close the
    // outline.
    const QuadPoint c = g.turnedLayerFrame().center();
    const QuadVertices& quad = g.m_rotImgVertex;
    for (int k = 0; k < 4; ++k)
        if (SegmentsIntersect(quad[k], quad[k + 1], c, pointInDocument))
            return false;
    return true;
}

// --- Cursors over the crop frame --------------------------------------------------------------------------

namespace {

// The crop frame in rotate-view coordinates.
PreviewRect CropFrameInRotateView(const PreviewGeometry& g) {
    // Without a rotate view nothing is subtracted, just as in toRotateView, so the frame and
    // pointer stay comparable.
    PreviewRect r = g.convertScreenScaleFrame();
    if (g.rotateView) {
        r.x -= g.rotateView->frame.x;
        r.y -= g.rotateView->frame.y;
    }
    return r;
}

} // namespace

void PreviewView::setCropCursor(QuadPoint pointInWindow) {
    const QuadPoint q = toRotateView(pointInWindow);
    // Without a rotate view the bounds are empty and hold no point, so the pointer is then treated
    // as outside.
    const PreviewRect bounds = geometry_.rotateView ? PreviewRect{0.0, 0.0, geometry_.rotateView->frame.width,
                                                                  geometry_.rotateView->frame.height}
                                                    : PreviewRect{};
    if (!PointerHolds(bounds, q)) {
        setRotateCursor(q);
        if (delegate_ != nullptr)
            delegate_->delegatePreviewViewContentViewMouseMoved(this, kOffImage);
        return;
    }
    setCursorForRotateView(pointInWindow);
}

void PreviewView::setCursorForRotateView(QuadPoint p) {
    const PreviewActionMode mode = actionMode();
    // In other modes, a running drag included, the cursor stays as it is.
    if (mode != kPreviewActionCropInitial && mode != kPreviewActionCropAdjusted)
        return;
    const PreviewGeometry& g = geometry_;
    // Over a shown scroller the arrow: vertical first, then horizontal.
    const PreviewRect& c = g.contentBounds;
    const double w = PreviewViewContentView::kLegacyScrollerWidth;
    const auto within = [](const PreviewRect& r, QuadPoint pt) {
        return pt.real() >= r.minX() && pt.real() <= r.maxX() && pt.imag() >= r.minY() &&
               pt.imag() <= r.maxY();
    };
    if ((g.hasVerticalScroller && within({c.maxX() - w, c.minY(), w, c.height}, p)) ||
        (g.hasHorizontalScroller && within({c.minX(), c.minY(), c.width, w}, p))) {
        content_.showArrow();
        return;
    }
    const QuadPoint q = toRotateView(p);
    const PreviewRect R = CropFrameInRotateView(g);
    const double d = kZoneInset;
    struct Zone {
        int64_t type;
        PreviewRect rect;
    };
    std::vector<Zone> zones;
    // Edges can be grabbed only with crop style 0; other styles offer just the corners. For a
    // frame from x 100 to 300 and y 50 to 150 the left zone covers x 90 to 110 and y 60 to 140,
    // leaving the ends to the corner zones.
    if (sources_.CropStyle() == 0) {
        zones.push_back({kCropCursorLeft, {R.minX() - d, R.minY() + d, 2 * d, R.height - 2 * d}});
        zones.push_back({kCropCursorRight, {R.maxX() - d, R.minY() + d, 2 * d, R.height - 2 * d}});
        zones.push_back({kCropCursorTop, {R.minX() + d, R.maxY() - d, R.width - 2 * d, 2 * d}});
        zones.push_back({kCropCursorBottom, {R.minX() + d, R.minY() - d, R.width - 2 * d, 2 * d}});
    }
    zones.push_back({kCropCursorBottomLeft, {R.minX() - d, R.minY() - d, 2 * d, 2 * d}});
    zones.push_back({kCropCursorTopLeft, {R.minX() - d, R.maxY() - d, 2 * d, 2 * d}});
    zones.push_back({kCropCursorTopRight, {R.maxX() - d, R.maxY() - d, 2 * d, 2 * d}});
    zones.push_back({kCropCursorBottomRight, {R.maxX() - d, R.minY() - d, 2 * d, 2 * d}});
    bool hit = false;
    // There is no break, so the last zone that holds the point wins. When a small frame makes
    // zones overlap, corners thereby beat edges, as they were added later.
    for (const Zone& zone : zones) {
        // A frame 15 wide gives its top and bottom zones a width of 15 - 20 = -5, and such zones
        // are skipped.
        if (zone.rect.width > 0.0 && zone.rect.height > 0.0 && PointerHolds(zone.rect, q)) {
            content_.setCursor(zone.type);
            hit = true;
        }
    }
    const PreviewRect inner{R.minX() + d, R.minY() + d, R.width - 2 * d, R.height - 2 * d};
    if (inner.width > 0.0 && inner.height > 0.0 && PointerHolds(inner, q)) {
        // Before a crop exists, a press inside starts a new frame; afterwards it moves the present
        // one.
        content_.setCursor(mode == kPreviewActionCropInitial ? kCropCursorStart : kCropCursorMove);
        return;
    }
    // Neither inside nor on a zone means turning; with corner-only styles that includes the
    // stretches along the edges.
    if (!hit)
        setRotateCursor(q);
}

// Picks one of four types by the quadrant around the crop frame's centre. A point level with the
// centre counts as lower, one straight above or below it as right.
void PreviewView::setRotateCursor(QuadPoint q) {
    const QuadPoint c = CropFrameInRotateView(geometry_).center();
    int64_t type = 0;
    if (q.real() < c.real())
        type = q.imag() > c.imag() ? kCropCursorRotateLU : kCropCursorRotateLD;
    else
        type = q.imag() > c.imag() ? kCropCursorRotateRU : kCropCursorRotateRD;
    content_.setCursor(type);
}

bool PreviewView::isDragging() const {
    switch (actionMode()) {
    case kPreviewActionCropDrag:
    case kPreviewActionRotateDrag:
        return true;
    // An adjusted crop counts as dragged only between a press that grabs the frame to move it and
    // the release, which clears the flag.
    case kPreviewActionCropAdjusted:
        return isCropFrameMoving;
    default:
        return false;
    }
}

// --- Guide lines ----------------------------------------------------------------------------------------

void PreviewView::displayRotateLineSegment(QuadPoint p) {
    const QuadPoint origin = geometry_.rotateView ? geometry_.rotateView->frame.origin() : QuadPoint{};
    const QuadPoint centre = CropFrameInRotateView(geometry_).center();
    // Both ends were in rotate-view coordinates, and adding the origin takes them back to the
    // document. The line runs from the crop frame's centre to the pointer.
    rotateLine_ = PreviewGuideLine{centre + origin, p + origin, 0.6, 0.5};
}

void PreviewView::displayAngleAdjustLineSegment(QuadPoint p) {
    const QuadPoint origin = geometry_.rotateView ? geometry_.rotateView->frame.origin() : QuadPoint{};
    // startPoint is the press point stored in rotate-view coordinates, hence the same shift. Both
    // guides share rotateLine_, so showing one replaces the other.
    rotateLine_ = PreviewGuideLine{startPoint + origin, p + origin, 1.0, 1.0};
}
