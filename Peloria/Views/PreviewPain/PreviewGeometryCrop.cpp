// The crop frame: its layers, its conversion between screen and image pixels, its validation
// against the turned image and its fitting for a fixed ratio.
#include "PreviewGeometry.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace {

constexpr int kAutoresizeRightBottomMargins = 12;

// The quad's vertices run clockwise with y up, so the outside lies to the left of an edge, and a
// direction turned counter-clockwise from the edge leaves the image. For the top edge (1, 0) and
// the direction (0, 1) the cross product is 1 and the dot product 0, so the angle is 90 degrees
// and the answer true. An angle of 0, growth along the edge itself, counts as outwards too.
bool IsOutwards(QuadPoint edge, QuadPoint direction) {
    return std::atan2(Cross(edge, direction), Dot(edge, direction)) >= 0.0;
}

} // namespace

// First half of building the crop layers; createCropFrame has to follow. The mask view takes the
// turned layer's bounding box as its frame, zero without a rotate view, and the shape layers copy
// it later, so the layer's place and rotation must be current before the call.
void PreviewGeometry::createCropModeMaskView(PreviewColor color) {
    PreviewRect frame = turnedLayerFrame();
    CropLayerState& layers = cropLayers;
    bool existed = layers.maskViewPresent;
    // On a rebuild the layers stay present and are only detached. layOutCropLayer attaches the
    // four shape layers again and the last line of createCropFrame the base layer.
    if (existed) {
        layers.baseLayerAttached = false;
        layers.maskBaseLayerInBase = false;
        layers.maskLayer.attached = false;
        layers.lineLayer.attached = false;
        layers.gridLayer1.attached = false;
        layers.gridLayer2.attached = false;
    }
    layers.maskViewPresent = true;
    layers.maskViewFrame = frame;
    layers.baseLayerPresent = true;
    layers.baseLayerBounds = frame;
    // Whole points only: a frame 101 wide gives 50, not 50.5.
    layers.baseLayerPosition = {std::floor(frame.width / 2.0), std::floor(frame.height / 2.0)};
    layers.maskBaseLayerPresent = true;
    layers.maskBaseColor = color;
    layers.maskBaseLayerInBase = true;
    if (existed) {
        layers.baseLayerAutoresizing = kAutoresizeRightBottomMargins;
        layers.maskBaseAutoresizing = kAutoresizeRightBottomMargins;
    } else {
        layers.baseLayerAttached = true;
    }
}

// Reads the frame that createCropModeMaskView stored, so that method must have run first. The
// bounds take the frame's origin as well as its size.
void PreviewGeometry::layOutCropLayer(CropShapeLayer& layer) const {
    layer.present = true;
    layer.attached = true;
    layer.bounds = cropLayers.maskViewFrame;
}

// Sets the style of the four shape layers but leaves their paths alone; setCropPath has to follow
// before they match a new frame.
void PreviewGeometry::createCropFrame(PreviewColor color) {
    const PreviewColor clear{0.0, 0.0, 0.0, 0.0};
    CropLayerState& layers = cropLayers;

    layOutCropLayer(layers.maskLayer);
    layers.maskLayer.fill = color;
    layers.maskLayer.evenOddFill = true;
    layers.maskLayer.position = {layers.maskViewFrame.minX(), layers.maskViewFrame.minY()};

    layOutCropLayer(layers.lineLayer);
    layers.lineLayer.lineWidth = 1.0;
    layers.lineLayer.fill = clear;
    layers.lineLayer.stroke = kCropFrameLineColor;
    // setCropPath rounds the frame to whole points. A line one point wide centred there would
    // cover half of two neighbouring points; the shift lets it fill one.
    layers.lineLayer.position = {0.5, 0.5};
    layers.lineLayer.autoresizingMask = kAutoresizeRightBottomMargins;

    // Two dash colours offset by one dash, so the grid shows on any image.
    const double dark = 30.0 / 255.0;
    layOutCropLayer(layers.gridLayer1);
    layers.gridLayer1.lineWidth = 0.5;
    layers.gridLayer1.dashPattern = {5.0, 5.0};
    layers.gridLayer1.dashPhase = 0.0;
    layers.gridLayer1.fill = clear;
    layers.gridLayer1.stroke = {dark, dark, dark, 1.0};
    layers.gridLayer1.opacity = 0.6;
    layers.gridLayer1.position = {0.0, 0.0};
    layers.gridLayer1.autoresizingMask = kAutoresizeRightBottomMargins;

    layOutCropLayer(layers.gridLayer2);
    layers.gridLayer2.lineWidth = 0.5;
    layers.gridLayer2.dashPattern = {5.0, 5.0};
    // Starting 5 into a pattern of 5 on and 5 off begins with the gap: gridLayer1 paints 0 to 5
    // and this layer 5 to 10 of the same line.
    layers.gridLayer2.dashPhase = 5.0;
    layers.gridLayer2.fill = clear;
    layers.gridLayer2.stroke = {1.0, 1.0, 1.0, 1.0};
    layers.gridLayer2.opacity = 1.0;
    layers.gridLayer2.position = {0.0, 0.0};
    layers.gridLayer2.autoresizingMask = kAutoresizeRightBottomMargins;

    layers.baseLayerAttached = layers.baseLayerPresent;
}

// Rounds the rectangle for drawing only; cropScreenRect and cropPath keep their exact values, so
// repeated calls add up no rounding error. A layer that is not present is skipped.
void PreviewGeometry::setCropPath(const PreviewRect& r, bool grid) {
    // The size is rounded up by itself, not from the far edge: x 10.6 and width 20.2, ending at
    // 30.8, become 10 and 21, ending at 31.
    PreviewRect frame{std::floor(r.x), std::floor(r.y), std::ceil(r.width), std::ceil(r.height)};
    PreviewPath framePath;
    framePath.appendRect(frame);

    PreviewPath gridPath;
    if (grid) {
        // Five lines cut the frame into six equal parts: from x 0 with width 600 they stand at
        // 100, 200, 300, 400 and 500.
        for (int i = 1; i <= 5; ++i) {
            double x = frame.x + i * frame.width / 6.0;
            gridPath.moveTo({x, frame.y});
            gridPath.lineTo({x, frame.y + frame.height});
        }
        for (int i = 1; i <= 5; ++i) {
            double y = frame.y + i * frame.height / 6.0;
            gridPath.moveTo({frame.x, y});
            gridPath.lineTo({frame.x + frame.width, y});
        }
        // Starts a subpath of a single point, so that close() acts on it and not on the last grid
        // line.
        gridPath.moveTo({0.0, 0.0});
        gridPath.close();
    }
    // With `grid` false the path is empty, and storing it wipes a grid drawn earlier.
    if (cropLayers.gridLayer1.present)
        cropLayers.gridLayer1.path = gridPath;
    if (cropLayers.gridLayer2.present)
        cropLayers.gridLayer2.path = gridPath;
    if (cropLayers.lineLayer.present)
        cropLayers.lineLayer.path = framePath;
    // Even-odd filling leaves out what lies in both rectangles, which is the crop frame. The outer
    // one is the turned layer's bounding box, so the mask also covers the box's corners beyond the
    // turned image.
    if (cropLayers.maskLayer.present) {
        PreviewPath maskPath = framePath;
        maskPath.appendRect(turnedLayerFrame());
        cropLayers.maskLayer.path = maskPath;
    }
}

// The opacity travels as the colour's alpha; the layers' own opacity fields are not touched.
// Without layers the call does nothing.
void PreviewGeometry::setCropMaskColorAndOpacity(PreviewColor color) {
    if (cropLayers.maskBaseLayerPresent)
        cropLayers.maskBaseColor = color;
    if (cropLayers.maskLayer.present)
        cropLayers.maskLayer.fill = color;
    if (cropLayers.lineLayer.present)
        cropLayers.lineLayer.stroke = kCropFrameLineColor;
}

// The reset also clears maskViewPresent, so the next createCropModeMaskView takes its
// first-creation branch and attaches the base layer itself. cropScreenRect and cropPath are kept.
void PreviewGeometry::removeMaskViewAndLayers() {
    cropLayers = CropLayerState{};
}

// Turns cropScreenRect into cropPath: relative to the turned layer's bounding box, flipped to y
// down and divided by the display scale. With a box at (50, 20) of 400 x 300, a frame (150, 120,
// 200, 100) and scale 0.5, x is 100 and y is 300 - 100 - 100 = 100, so cropPath is (200, 200, 400,
// 200). Without a rotate view the result is a zero rectangle.
void PreviewGeometry::saveCropFrame() {
    PreviewRect frame = turnedLayerFrame();
    double s = cropDisplayScale();
    // Without a display scale there are no image pixels to measure in.
    if (s == 0.0 || !std::isfinite(s))
        return;
    PreviewRect r = rotateView ? cropScreenRect : PreviewRect{};
    double x = r.x - frame.x;
    double y = frame.height - (r.y - frame.y) - r.height;
    PreviewRect path;
    // A negative width runs left from x: x 100 and width -40 cover 60 to 100, so the path starts
    // at 60 with width 40, before the division. The height below is treated the same way, so
    // cropPath never gets a negative size.
    if (r.width < 0.0) {
        path.x = (x + r.width) / s;
        path.width = -r.width / s;
    } else {
        path.x = x / s;
        path.width = r.width / s;
    }
    if (r.height < 0.0) {
        path.y = (y + r.height) / s;
        path.height = -r.height / s;
    } else {
        path.y = y / s;
        path.height = r.height / s;
    }
    // Less than one image pixel counts as no extent; the position is kept.
    if (path.width < 1.0)
        path.width = 0.0;
    if (path.height < 1.0)
        path.height = 0.0;
    cropPath = path;
}

// Checks the rectangle against m_rotImgVertex, which must match the present layout. Two tests are
// needed: the first finds corners that leave the image on the way from the centre, the second
// finds a rectangle whose centre is itself outside, where the lines to its corners may cross no
// edge at all.
bool PreviewGeometry::validateCropFrame(const PreviewRect& r) const {
    const QuadVertices& v = m_rotImgVertex;
    QuadPoint c = r.center();
    QuadVertices corners = RectCorners(r);
    QuadPoint imageCenter = SegmentCrossPoint(v[0], v[2], v[1], v[3]);
    // For k = 3 the edge ends at v[4], so this relies on the quad's index wrapping round to v[0],
    // as do the other loops over its edges.
    for (int k = 0; k < 4; ++k) {
        QuadPoint d = v[k + 1] - v[k];
        for (int j = 0; j < 4; ++j) {
            // A corner lying on an edge is accepted, so a frame may touch the image's border.
            if (!SegmentsIntersect(c, corners[j], v[k], v[k + 1]) ||
                IsPointOnSegmentByDistance(v[k], v[k + 1], corners[j]))
                continue;
            QuadPoint e = corners[j] - v[k];
            // A positive angle puts the corner to the left of a clockwise edge, thus outside. For
            // the right edge from (400, 300) to (400, 0) and a corner (430, 200), the cross
            // product of (0, -300) and (30, -100) is 9000, and the frame is refused.
            if (std::atan2(Cross(d, e), Dot(d, e)) > 0.0)
                return false;
        }
    }
    for (int k = 0; k < 4; ++k) {
        if (SegmentsIntersect(c, imageCenter, v[k], v[k + 1]))
            return false;
    }
    return true;
}

// Crossing of two segments, with the special cases first: segments shrunk to a point, then shared
// end points, then a true crossing. `out` may be null and is written only when the answer is true.
// Parallel lines have no single crossing, so getMaxCropRect skips them before it calls this.
bool PreviewGeometry::calcIntersection_ls(QuadPoint* out, QuadPoint a1, QuadPoint a2, QuadPoint b1,
                                          QuadPoint b2) {
    auto answer = [out](QuadPoint p) {
        if (out != nullptr)
            *out = p;
        return true;
    };
    bool aIsPoint = Distance(a1, a2) < GeometryTolerance;
    bool bIsPoint = Distance(b1, b2) < GeometryTolerance;
    if (aIsPoint && bIsPoint)
        return Distance(a1, b1) < GeometryTolerance ? answer(a1) : false;
    if (aIsPoint)
        return IsPointOnSegment(b1, b2, a1) ? answer(a1) : false;
    if (bIsPoint)
        return IsPointOnSegment(a1, a2, b1) ? answer(b1) : false;
    // The start of the first segment is tested before its end. getMaxCropRect passes the fixed
    // point as a1 and recognises this case by a distance near zero.
    if (Distance(a1, b1) < GeometryTolerance || Distance(a1, b2) < GeometryTolerance)
        return answer(a1);
    if (Distance(a2, b1) < GeometryTolerance || Distance(a2, b2) < GeometryTolerance)
        return answer(a2);
    if (SegmentsIntersect(a1, a2, b1, b2))
        return answer(SegmentCrossPoint(a1, a2, b1, b2));
    return false;
}

// Cuts a dragged rectangle back to the turned image while the side or corner nearest startPoint
// stays fixed. The cut follows the quad's edges and the result is then checked by
// validateCropFrame; on false `out` is left unwritten.
bool PreviewGeometry::getMaxCropRect(PreviewRect* out, QuadPoint startPoint, const PreviewRect& r,
                                     int cursorType) const {
    const QuadVertices& v = m_rotImgVertex;
    QuadPoint imageCenter = LineIntersection(v[0], v[2], v[1], v[3]);
    PreviewRect result;

    if (cursorType == 0 || cursorType == 1 || cursorType == 2 || cursorType == 3) {
        // One edge grabbed: the edge moves along one axis; `vertical` when it is the top or bottom.
        bool vertical = cursorType == 2 || cursorType == 3;
        auto along = [vertical](QuadPoint p) { return vertical ? p.imag() : p.real(); };
        auto at = [vertical](double side, double value) {
            return vertical ? QuadPoint{side, value} : QuadPoint{value, side};
        };
        // nearValue is the fixed edge and farValue the dragged one. The start values suit a
        // startPoint in the upper or right half; in the other half they are swapped.
        double nearValue = vertical ? r.maxY() : r.maxX();
        double farValue = vertical ? r.minY() : r.minX();
        if (vertical ? startPoint.imag() < r.midY() : startPoint.real() < r.midX())
            std::swap(nearValue, farValue);
        QuadPoint g = at(0.0, farValue - nearValue);
        double cand = farValue;
        const double sides[2] = {vertical ? r.minX() : r.minY(), vertical ? r.maxX() : r.maxY()};
        // Both sides that run along the movement are followed from the fixed edge, and `cand` is
        // carried from one to the next, so the shorter reach wins: fixed at 100, dragged to 500
        // and crossing at 430 and 460, the edge stops at 430.
        for (double side : sides) {
            QuadPoint s0 = at(side, nearValue);
            QuadPoint s1 = at(side, farValue);
            for (int k = 0; k < 4; ++k) {
                if (IsParallel(s0, s1, v[k], v[k + 1]))
                    continue;
                QuadPoint p;
                bool decided = false;
                if (calcIntersection_ls(&p, s0, s1, v[k], v[k + 1])) {
                    if (std::abs(along(p) - nearValue) >= GeometryTolerance) {
                        if (std::abs(along(p) - nearValue) < std::abs(cand - nearValue))
                            cand = along(p);
                        // Set even when this crossing is farther than `cand`: the side has met its
                        // limiting edge and needs no further ones.
                        decided = true;
                    } else if (IsOutwards(v[k + 1] - v[k], g)) {
                        // The side starts on the image's edge and would grow out of it, so nothing
                        // is left but a rectangle of zero extent.
                        cand = nearValue;
                        decided = true;
                    }
                } else if (SegmentsIntersect(s0, imageCenter, v[k], v[k + 1]) &&
                           IsOutwards(v[k + 1] - v[k], g)) {
                    // No crossing, but the line to the image centre shows the starting point
                    // already beyond this edge, and growth leads farther away.
                    cand = nearValue;
                    decided = true;
                }
                if (decided)
                    break;
            }
        }
        double low = std::min(nearValue, cand);
        double high = std::max(nearValue, cand);
        result = vertical ? PreviewRect{r.minX(), low, r.maxX() - r.minX(), high - low}
                          : PreviewRect{low, r.minY(), high - low, r.maxY() - r.minY()};
    } else {
        QuadPoint n{r.maxX(), r.maxY()};
        QuadPoint grabbed{r.minX(), r.minY()};
        // n is the corner on the anchor's side, `grabbed` the dragged one.
        if (startPoint.real() < r.midX()) {
            n.real(r.minX());
            grabbed.real(r.maxX());
        }
        if (startPoint.imag() < r.midY()) {
            n.imag(r.minY());
            grabbed.imag(r.maxY());
        }
        double fx = grabbed.real();
        double fy = grabbed.imag();
        // Follows the horizontal and the vertical side from n separately, each stopping where it
        // meets an edge of the quad. There is no break, as the two sides can be limited by
        // different edges.
        for (int k = 0; k < 4; ++k) {
            QuadPoint edge = v[k + 1] - v[k];
            QuadPoint p;
            QuadPoint rayX{grabbed.real(), n.imag()};
            if (!IsParallel(n, rayX, v[k], v[k + 1])) {
                bool met = calcIntersection_ls(&p, n, rayX, v[k], v[k + 1]);
                if (met && Distance(n, p) >= GeometryTolerance)
                    fx = p.real();
                else if ((met || SegmentsIntersect(n, imageCenter, v[k], v[k + 1])) &&
                         IsOutwards(edge, {grabbed.real() - n.real(), 0.0}))
                    fx = n.real();
            }
            QuadPoint rayY{n.real(), grabbed.imag()};
            if (!IsParallel(n, rayY, v[k], v[k + 1])) {
                bool met = calcIntersection_ls(&p, n, rayY, v[k], v[k + 1]);
                if (met && Distance(n, p) >= GeometryTolerance)
                    fy = p.imag();
                else if ((met || SegmentsIntersect(n, imageCenter, v[k], v[k + 1])) &&
                         IsOutwards(edge, {0.0, grabbed.imag() - n.imag()}))
                    fy = n.imag();
            }
        }
        // The larger part of the ratio leads and the other side follows from it, in the direction
        // of the drag: at 3:2 a reach of 300 across gives 200 up or down, at 2:3 a reach of 300 up
        // gives 200 across.
        if (cropSettings_ != nullptr && cropSettings_->CropStyle() != 0) {
            double rw = cropSettings_->CropRatioWidth();
            double rh = cropSettings_->CropRatioHeight();
            if (rh <= rw) {
                double dy = (rh / rw) * std::abs(fx - n.real());
                fy = fy - n.imag() >= 0.0 ? n.imag() + dy : n.imag() - dy;
            } else {
                double dx = (rw / rh) * std::abs(fy - n.imag());
                fx = fx - n.real() >= 0.0 ? n.real() + dx : n.real() - dx;
            }
        }
        QuadPoint reach{fx, fy};
        QuadPoint g = reach - n;
        // Both sides may fit while the corner between them still sticks out, so the diagonal is
        // cut too. Shortening along the diagonal keeps the ratio set above.
        for (int k = 0; k < 4; ++k) {
            if (IsParallel(n, reach, v[k], v[k + 1]))
                continue;
            QuadPoint p;
            bool met = calcIntersection_ls(&p, n, reach, v[k], v[k + 1]);
            if (met && Distance(n, p) >= GeometryTolerance) {
                reach = p;
                break;
            }
            if ((met || SegmentsIntersect(n, imageCenter, v[k], v[k + 1])) &&
                IsOutwards(v[k + 1] - v[k], g)) {
                reach = n;
                break;
            }
        }
        result = {std::min(n.real(), reach.real()), std::min(n.imag(), reach.imag()),
                  std::abs(reach.real() - n.real()), std::abs(reach.imag() - n.imag())};
    }

    // An empty rectangle is accepted without the check, so a drag that has no room left still
    // yields an answer.
    if (result.width == 0.0 || result.height == 0.0 || validateCropFrame(result)) {
        if (out != nullptr)
            *out = result;
        return true;
    }
    return false;
}

// Rebuilds the crop frame for the current crop style. A free frame changes only in the initial
// crop mode, where it becomes the whole image. A fixed ratio is sized in image pixels, then shrunk
// on screen, first to the bounding box and then to the quad. That last step reads m_rotImgVertex,
// which must be current.
void PreviewGeometry::updateCropFrame() {
    bool turnedQuarter = dAngle == 90.0 || dAngle == -90.0;
    PreviewSize image = turnedQuarter ? PreviewSize{imageSize.height, imageSize.width} : imageSize;
    if (cropSettings_ == nullptr || cropSettings_->CropStyle() == 0) {
        if (actionMode == kPreviewActionCropInitial) {
            previusCropPath = {};
            cropPath = {0.0, 0.0, image.width, image.height};
            cropScreenRect = convertScreenScaleFrame();
        }
    } else {
        double rw = cropSettings_->CropRatioWidth();
        double rh = cropSettings_->CropRatioHeight();
        double w = 0.0;
        double h = 0.0;
        if (actionMode == kPreviewActionCropInitial) {
            // The largest rectangle of the ratio within the image: 6000 x 4000 at 1:1 first gives
            // 6000 x 6000, which is too high, so it becomes 4000 x 4000. At 16:9 the first try,
            // 6000 x 3375, fits and stays.
            if (image.width > image.height) {
                w = image.width;
                h = (rh / rw) * image.width;
                if (h > image.height) {
                    w = (rw / rh) * image.height;
                    h = image.height;
                }
            } else {
                w = (rw / rh) * image.height;
                h = image.height;
                if (w > image.width) {
                    h = (rh / rw) * image.width;
                    w = image.width;
                }
            }
        } else if (cropPath.width >= cropPath.height) {
            // An existing frame keeps its longer side: 300 x 200 at 1:1 becomes 300 x 300. It may
            // now stick out of the image, which the steps below correct.
            w = cropPath.width;
            h = (rh / rw) * cropPath.width;
        } else {
            h = cropPath.height;
            w = (rw / rh) * cropPath.height;
        }
        // The new size is laid about the old frame's centre.
        cropPath = {cropPath.x + (cropPath.width - w) / 2.0, cropPath.y + (cropPath.height - h) / 2.0, w, h};
        cropScreenRect = convertScreenScaleFrame();

        // Clamp to the turned image's bounding box about the frame's centre.
        PreviewRect bounds = turnedLayerFrame();
        PreviewRect& s = cropScreenRect;
        double cx = s.midX();
        double cy = s.midY();
        double w1 = s.width;
        double h1 = s.height;
        if (s.maxX() > bounds.maxX() || s.minX() < bounds.minX()) {
            // The centre stays, so the width is twice the distance to the border that was passed:
            // centre 420 and border 500 give 160, and the height follows by the ratio.
            if (s.maxX() > bounds.maxX())
                w1 = 2.0 * (bounds.maxX() - cx);
            if (s.minX() < bounds.minX())
                w1 = 2.0 * (cx - bounds.minX());
            h1 = (rh / rw) * w1;
        }
        double w2 = w1;
        double h2 = h1;
        if (s.maxY() > bounds.maxY() || s.minY() < bounds.minY()) {
            if (s.maxY() > bounds.maxY())
                h2 = 2.0 * (bounds.maxY() - cy);
            if (s.minY() < bounds.minY())
                h2 = 2.0 * (cy - bounds.minY());
            w2 = (rw / rh) * h2;
        }
        s = {cx - w2 / 2.0, cy - h2 / 2.0, w2, h2};

        // Fit into the image quad along the diagonals.
        QuadPoint c{cx, cy};
        QuadVertices corners = RectCorners(s);
        // The starting value is a corner, so when no diagonal meets the quad the full width comes
        // out again below. Otherwise the crossing nearest the centre sets half the width, which
        // brings the other corners in as well.
        QuadPoint best = corners[0];
        for (int j = 0; j < 4; ++j) {
            for (int k = 0; k < 4; ++k) {
                QuadPoint p;
                if (calcIntersection_ls(&p, c, corners[j], m_rotImgVertex[k], m_rotImgVertex[k + 1])) {
                    if (Distance(c, p) < Distance(c, best))
                        best = p;
                    break;
                }
            }
        }
        double fitWidth = 2.0 * std::abs(best.real() - cx);
        double fitHeight = (rh / rw) * fitWidth;
        s = {cx - fitWidth / 2.0, cy - fitHeight / 2.0, fitWidth, fitHeight};
        // The frame has shrunk on screen since cropPath was set, so cropPath is measured again.
        saveCropFrame();
    }
    updateAnchorPoint();
    setCropPath(cropScreenRect, false);
}

// Stores the crop frame's centre as unit coordinates of the unturned image, the point
// setRotateOnly turns about. With an image of 400 x 200 at angle 0 and a centre 100 from the left
// and 150 from the bottom, the anchor is (0.25, 0.75). The distances carry no sign, so the centre
// has to lie inside the image.
void PreviewGeometry::updateAnchorPoint() {
    if (!rotateView)
        return;
    double w = rotateView->layer.bounds.width;
    double h = rotateView->layer.bounds.height;
    // An image without extent has no place to anchor in.
    if (!(w > 0.0) || !(h > 0.0))
        return;
    PreviewRect frame = turnedLayerFrame();
    double r = std::sqrt((w / 2.0) * (w / 2.0) + (h / 2.0) * (h / 2.0));
    double radians = dAngle * std::numbers::pi / 180.0;
    QuadPoint middle{frame.width / 2.0, frame.height / 2.0};
    // These corners keep the image's own order and are not sorted by OrderImageQuad, so q[0] to
    // q[3] stays the image's left edge and q[3] to q[2] its bottom edge at any angle.
    QuadVertices local = RectCorners({-w / 2.0, -h / 2.0, w, h});
    QuadVertices q;
    for (int i = 0; i < 4; ++i)
        q[i] = rotatePoint(local[i], r, 1.0, radians) + middle;
    QuadPoint m{cropScreenRect.x - frame.x + cropScreenRect.width / 2.0,
                cropScreenRect.y - frame.y + cropScreenRect.height / 2.0};
    mAnchorPoint = {DistanceToSegment(q[0], q[3], m) / w, DistanceToSegment(q[3], q[2], m) / h};
}
