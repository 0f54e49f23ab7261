// A pane's drags: scrolling by hand, drawing, resizing and moving the crop frame inside the turned
// image, turning the image around the frame with snapping, the level line, and scrolling by itself
// while a frame is dragged near the pane's edge.
#include <algorithm>
#include <cmath>

#include "PreviewView.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
// The angles lie 45 degrees apart and the window is half a degree, so an angle can match one of
// them at most.
constexpr double kSnapAngles[] = {-180.0, -135.0, -90.0, -45.0, 0.0, 45.0, 90.0, 135.0, 180.0};
constexpr double kSnapWindow = 0.5;
// The furthest one tick scrolls along an axis.
constexpr double kAutoScrollStep = 30.0;

// One process-wide guard: a tick that starts while another runs returns at once.
bool autoScrollTickRunning = false;

// Both axes must be more than 1 away from the start: an offset of (2, -2) counts, one of (5, 0)
// does not.
bool Moved(QuadPoint p, QuadPoint start) {
    return std::abs(p.real() - start.real()) > 1.0 && std::abs(p.imag() - start.imag()) > 1.0;
}

// A rectangle with a negative side made positive by moving its origin back.
PreviewRect Standardized(PreviewRect r) {
    // For example x = 50 with width -20 becomes x = 30 with width 20, which covers the same span.
    if (r.width < 0.0) {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0.0) {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

} // namespace

// Chooses the drag by mode and grabbed zone. Rotation, level-line and hand drags return from their
// cases; crop drags go on to the tail, which scales the frame, reports its size and may start the
// auto scroll.
void PreviewView::delegatePreviewViewContentViewMouseDragged(const PreviewEvent& event) {
    PreviewGeometry& g = geometry_;
    if (g.isRotCompleteWait) {
        if (delegate_ != nullptr)
            delegate_->delegatePreviewViewNotifyCropSize(this, event, g.cropPath);
        return;
    }
    const PreviewActionMode mode = actionMode();
    if (!isDragEnable && (mode == kPreviewActionCropInitial || mode == kPreviewActionCropAdjusted))
        return;
    const QuadPoint p = toRotateView(event.locationInWindow);
    const bool moved = Moved(p, startPoint);
    switch (mode) {
    case kPreviewActionCropInitial:
        if (moved) {
            g.setCropMaskColorAndOpacity(kCropMaskLightColor);
            if (isRotateCursor()) {
                setActionMode(kPreviewActionRotateDrag);
                mouseDraggedForRotation(event);
                fireMouseMoveEvent();
            } else {
                setActionMode(kPreviewActionCropDrag);
            }
        }
        break;
    case kPreviewActionCropDrag:
        break;
    case kPreviewActionCropAdjusted:
        if (isCropMoveCursor()) {
            g.setCropMaskColorAndOpacity(kCropMaskLightColor);
            // While the auto scroll runs, its ticks move the frame, so the drag leaves it alone.
            // Moving has no starting threshold, unlike resizing and turning.
            if (timerAutoScroll == 0)
                cropMoving(p, reservedPoint);
        } else if (isCropFrameCursor()) {
            if (moved) {
                g.setCropMaskColorAndOpacity(kCropMaskLightColor);
                // The frame is not scaled here: the tail reads the mode again and does so for this
                // same event.
                setActionMode(kPreviewActionCropDrag);
            }
        } else if (isRotateCursor()) {
            if (moved) {
                setActionMode(kPreviewActionRotateDrag);
                mouseDraggedForRotation(event);
                fireMouseMoveEvent();
            }
            return;
        }
        break;
    case kPreviewActionRotateDrag:
        mouseDraggedForRotation(event);
        fireMouseMoveEvent();
        return;
    case kPreviewActionLevelWaiting:
        if (isStartAdjust) {
            if (moved) {
                isStartAdjust = false;
                setActionMode(kPreviewActionLevelDrawing);
                mouseDraggedForAngleAdjust(event);
                fireMouseMoveEvent();
            }
        } else if (delegate_ != nullptr) {
            delegate_->delegatePreviewViewUpdateAngle(this, 0.0);
        }
        return;
    case kPreviewActionLevelDrawing:
        mouseDraggedForAngleAdjust(event);
        fireMouseMoveEvent();
        return;
    case kPreviewActionMove: {
        const QuadPoint o = g.clipBounds.origin();
        // The clip moves against the pointer, so that the image follows the hand. deltaY counts
        // downwards while y points up, hence the plus: from (100, 200), a move of 10 right and 5
        // down scrolls to (90, 205).
        scrollClipTo({o.real() - event.deltaX, o.imag() + event.deltaY});
        return;
    }
    default:
        break;
    }

    // The tail.
    fireMouseMoveEvent();
    if (!isDragging())
        return;
    // Asks for the mode again instead of using the copy from above, because the switch may just
    // have started a crop drag.
    if (actionMode() == kPreviewActionCropDrag)
        mouseDraggedForCropScaling(event);
    if (delegate_ != nullptr)
        delegate_->delegatePreviewViewContentViewMouseDragged(this, event, g.cropPath.size());
    if (!g.hasHorizontalScroller && !g.hasVerticalScroller)
        return;
    const QuadPoint q = content_.pointer();
    const double w = g.contentFrame.width;
    const double h = g.contentFrame.height;
    const double band = kAutoScrollBand;
    // The comparisons are strict, so a pointer on or beyond the pane's edge does not start the
    // timer. Once started, the ticks go on with the pointer outside.
    const bool inBand = (q.real() > 0.0 && q.real() < band) || (q.real() > w - band && q.real() < w) ||
                        (q.imag() > 0.0 && q.imag() < band) || (q.imag() > h - band && q.imag() < h);
    if (inBand && timerAutoScroll == 0 && services_.timers != nullptr)
        timerAutoScroll =
            services_.timers->ScheduleRepeating(kAutoScrollInterval, [this] { fireScrollEvent(); });
}

void PreviewView::stopAutoScroll() {
    if (timerAutoScroll != 0 && services_.timers != nullptr)
        services_.timers->Cancel(timerAutoScroll);
    // Zero means that no timer runs, and the next drag in the band may start one. Calling this
    // with none running does nothing.
    timerAutoScroll = 0;
}

// One tick: works out the step for both axes, limits it to the document, fits the crop frame to
// the pointer and scrolls.
void PreviewView::fireScrollEvent() {
    if (autoScrollTickRunning)
        return;
    // A return added below must clear this flag first, or later ticks in all panes would end at
    // the guard.
    autoScrollTickRunning = true;
    PreviewGeometry& g = geometry_;
    const QuadPoint m = content_.pointer();
    const double w = g.contentFrame.width;
    const double h = g.contentFrame.height;
    // The step grows with the depth in the band, up to 30 either way, and is zero between the
    // bands. Rounding goes upwards: a depth of 12.3 gives 13 at the high edge and -12 at the low
    // one.
    const auto step = [](double q, double size) {
        double s = 0.0;
        if (q > size - kAutoScrollBand)
            s = std::min(q - (size - kAutoScrollBand), kAutoScrollStep);
        else if (q < kAutoScrollBand)
            s = std::max(q - kAutoScrollBand, -kAutoScrollStep);
        return std::ceil(s);
    };
    const double s[2] = {step(m.real(), w), step(m.imag(), h)};
    const double o[2] = {g.clipBounds.x, g.clipBounds.y};
    const double limit[2] = {g.documentFrame.width - g.clipBounds.width,
                             g.documentFrame.height - g.clipBounds.height};
    double target[2];
    double effective[2];
    for (int axis = 0; axis < 2; ++axis) {
        const double n = o[axis] + s[axis];
        target[axis] = std::min(limit[axis], n);
        // The part of the step that can really be taken. With limit 1000, origin 990 and step 30,
        // the target is 1000 and 10 remains.
        effective[axis] = n > limit[axis] ? limit[axis] - o[axis] : s[axis];
        // Comes after the upper limit, so that zero wins when the document is smaller than the
        // clip. A document of 300 in a clip of 500 has limit -200, and the target goes back to 0.
        if (target[axis] < 0.0) {
            target[axis] = 0.0;
            effective[axis] = -o[axis];
        }
    }
    // The pointer has left the bands or the document is at its end, so the timer stops. A later
    // drag in the band starts it again.
    if (effective[0] == 0.0 && effective[1] == 0.0) {
        stopAutoScroll();
        autoScrollTickRunning = false;
        return;
    }
    if (content_.cropCursorType == kCropCursorMove)
        cropMoving(toRotateView(m), reservedPoint);
    else
        cropScaling(startPoint, toDocument(m));
    scrollClipTo({target[0], target[1]});
    autoScrollTickRunning = false;
    if (redisplay_)
        redisplay_();
}

// --- The crop frame --------------------------------------------------------------------------------------

void PreviewView::mouseDraggedForCropScaling(const PreviewEvent& event) {
    // The ticks scale the frame while the auto scroll runs.
    if (timerAutoScroll != 0)
        return;
    geometry_.createCropFrame();
    cropScaling(startPoint, toDocument(event.locationInWindow));
}

// Stretches the frame from the fixed point s to the pointer e, cuts it to the turned layer, and
// accepts it, replaces it with the largest allowed one or goes back to the old frame.
void PreviewView::cropScaling(QuadPoint s, QuadPoint e) {
    PreviewGeometry& g = geometry_;
    const int64_t t = content_.cropCursorType;
    const PreviewRect F = g.convertScreenScaleFrame();
    const PreviewRect before = g.cropScreenRect;
    const QuadPoint O = before.origin();
    const bool fixed = sources_.CropStyle() != 0;
    const double rw = sources_.CropRatioWidth();
    const double rh = sources_.CropRatioHeight();
    const bool horizontalEdge = t == kCropCursorTop || t == kCropCursorBottom;
    const bool verticalEdge = t == kCropCursorLeft || t == kCropCursorRight;

    const double dx = e.real() - s.real();
    const double dy = e.imag() - s.imag();
    // Dragging the top or bottom edge must not change the width, nor a side edge the height, so
    // that side comes from the existing frame and not from the pointer.
    double w = horizontalEdge ? F.width : std::abs(dx);
    double h = verticalEdge ? F.height : std::abs(dy);
    // The longer side of the ratio leads and the other follows. At 3:2 a width of 150 gives 150 /
    // 3 * 2 = 100, whatever height was dragged.
    if (fixed) {
        if (rh > rw)
            w = h / rh * rw;
        else
            h = w / rw * rh;
    }
    // Keeps the corner at s in place whichever way the drag goes. With s at 200 and the pointer at
    // 150, a width of 50 starts at 150; cut to 40, it starts at 160.
    const auto originX = [&](double width) {
        return horizontalEdge ? O.real() : dx < 0.0 ? s.real() - width : s.real();
    };
    const auto originY = [&](double height) {
        return verticalEdge ? O.imag() : dy < 0.0 ? s.imag() - height : s.imag();
    };
    const double x = originX(w);
    const double y = originY(h);
    w = std::abs(w);
    h = std::abs(h);

    const PreviewRect L = g.turnedLayerFrame();
    double w2 = std::min(x + w, L.maxX()) - std::max(x, L.minX());
    double h2 = std::min(y + h, L.maxY()) - std::max(y, L.minY());
    // Cutting may have broken the ratio, so the following side is worked out again. At 3:2, 150 x
    // 100 cut to 120 x 100 becomes 120 x 80.
    if (fixed) {
        if (h > w)
            w2 = h2 / rh * rw;
        else
            h2 = w2 / rw * rh;
    }
    g.cropScreenRect = {originX(w2), originY(h2), w2, h2};
    // The cut sides are negative if the dragged rectangle misses the layer, so the check gets a
    // copy with positive sides.
    const PreviewRect candidate = Standardized(g.cropScreenRect);
    PreviewRect largest;
    if (g.validateCropFrame(candidate)) {
        g.setCropPath(g.cropScreenRect, false);
    } else if (g.getMaxCropRect(&largest, s, candidate, static_cast<int>(t))) {
        g.cropScreenRect = largest;
        g.setCropPath(largest, false);
    } else {
        // cropScreenRect was already overwritten above, so the frame from before the drag step has
        // to be put back.
        g.cropScreenRect = before;
    }
    g.saveCropFrame();
    g.updateAnchorPoint();
}

void PreviewView::cropMoving(QuadPoint p, QuadPoint grabbed) {
    PreviewGeometry& g = geometry_;
    const PreviewRect L = g.turnedLayerFrame();
    // Taking off the grabbed offset keeps the frame under the same spot of the pointer. With p.x =
    // 130, layer origin 20 and grabbed.x = 30, the frame starts at 120.
    QuadPoint o = p + L.origin() - grabbed;
    const PreviewSize size = g.cropScreenRect.size();
    const QuadVertices A{{QuadPoint{o.real(), o.imag() + size.height},
                          QuadPoint{o.real() + size.width, o.imag() + size.height},
                          QuadPoint{o.real() + size.width, o.imag()}, o}};
    // The frame's corners are compared with those of the turned image, and the offset shifts the
    // frame without changing its size.
    o += ContainmentOffset(A, g.m_rotImgVertex, g.dAngle);
    const PreviewRect moved{o.real(), o.imag(), size.width, size.height};
    // If the shifted frame still fails the check, the old one stays and the path is set from it
    // again.
    if (g.validateCropFrame(moved))
        g.cropScreenRect = moved;
    g.updateAnchorPoint();
    g.setCropPath(g.cropScreenRect, false);
    g.saveCropFrame();
}

// --- Rotation and the level line ----------------------------------------------------------------------

void PreviewView::mouseDraggedForRotation(const PreviewEvent& event) {
    PreviewGeometry& g = geometry_;
    const QuadPoint p = toRotateView(event.locationInWindow);
    setRotateCursor(p);
    displayRotateLineSegment(p);
    const QuadPoint origin = g.rotateView ? g.rotateView->frame.origin() : QuadPoint{};
    // The centre is brought into the rotate view's coordinates, which p already uses.
    const QuadPoint c = g.cropScreenRect.center() - origin;
    const QuadPoint s = startPoint;
    // Adds the pointer's turn around the frame's centre since the last event. With the centre at
    // (0, 0) and a move from (10, 0) to (0, 10), this is 180 - (-90) = 270, which the next lines
    // bring to -90.
    double theta = (std::atan2(c.imag() - s.imag(), c.real() - s.real()) -
                    std::atan2(c.imag() - p.imag(), c.real() - p.real())) *
                       kDegreesPerRadian +
                   m_fRotAngle;
    if (theta > 180.0)
        theta -= 360.0;
    else if (theta < -180.0)
        theta += 360.0;
    // Keeps the angle before snapping, so that steps too small to leave a snap still add up.
    // startPoint moves along below, so that the next event measures its own step.
    m_fRotAngle = theta;
    const bool positive = theta - g.dAngle >= 0.0;
    startPoint = p;

    // Holds a snap against a small turn back. Snapped at 45 while rising, 44.7 stays at 45, while
    // 44.4 or 45.2 goes on to the loop and turns freely.
    if (m_bPrevRotSnapped) {
        const double v = m_fPrevRotSnapAngle;
        if ((m_bSnapDirPosi && v - kSnapWindow < theta && theta < v) ||
            (!m_bSnapDirPosi && v < theta && theta < v + kSnapWindow))
            return;
    }
    m_bPrevRotSnapped = false;
    m_fPrevRotSnapAngle = 0.0;
    m_bSnapDirPosi = true;
    double a = theta;
    for (double v : kSnapAngles) {
        // Snaps on the approach and not after passing: rising, 44.6 becomes 45 but 45.1 stays;
        // falling, 45.4 becomes 45 but 44.9 stays.
        const bool snaps = positive ? (v - kSnapWindow < a && a <= v) : (v <= a && a < v + kSnapWindow);
        if (snaps) {
            m_bPrevRotSnapped = true;
            m_fPrevRotSnapAngle = v;
            m_bSnapDirPosi = positive;
            a = v;
        }
    }
    g.setRotateOnly(a, true, true);
    g.isChangedAngle = true;
    if (delegate_ != nullptr)
        delegate_->delegatePreviewViewContentViewMouseDragged(this, event, g.cropPath.size());
}

// startPoint stays where the line began, unlike in rotation, so the angle is that of the whole
// line and not of the last step.
void PreviewView::mouseDraggedForAngleAdjust(const PreviewEvent& event) {
    const QuadPoint p = toRotateView(event.locationInWindow);
    displayAngleAdjustLineSegment(p);
    if (delegate_ != nullptr)
        delegate_->delegatePreviewViewUpdateAngle(this, LevelLineDeviation(startPoint, p));
}
