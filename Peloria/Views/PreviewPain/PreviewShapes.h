// Plain value types of the preview's geometry: rectangles (origin bottom-left, y up, unless a
// field says otherwise), colours and vector paths. The panes convert them at the widget edge.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "QuadGeometry.h"

struct PreviewSize {
    double width = 0.0;
    double height = 0.0;
    bool operator==(const PreviewSize&) const = default;
};

struct PreviewRect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    double minX() const { return std::min(x, x + width); }
    double maxX() const { return std::max(x, x + width); }
    double minY() const { return std::min(y, y + height); }
    double maxY() const { return std::max(y, y + height); }
    double midX() const { return x + width / 2.0; }
    double midY() const { return y + height / 2.0; }
    QuadPoint origin() const { return {x, y}; }
    QuadPoint center() const { return {midX(), midY()}; }
    PreviewSize size() const { return {width, height}; }
    bool isZero() const { return x == 0.0 && y == 0.0 && width == 0.0 && height == 0.0; }
    bool isFinite() const {
        return std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height);
    }
    bool operator==(const PreviewRect&) const = default;
};

// Corners of a rectangle: top-left, top-right, bottom-right, bottom-left (clockwise, y up).
QuadVertices RectCorners(const PreviewRect& r);

// Bounding box of four points.
PreviewRect BoundingRect(const QuadVertices& quad);

// Carries a rectangle placed on one frame to the same relative place on another; the
// rectangle stays as it is when the old frame has no area.
PreviewRect CarryRectBetweenFrames(const PreviewRect& r, const PreviewRect& from, const PreviewRect& to);

struct PreviewColor {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 0.0;
    bool operator==(const PreviewColor&) const = default;
};

// A vector path of moves, lines, cubic curves and closes.
class PreviewPath {
public:
    enum class ElementKind { Move, Line, Curve, Close };
    struct Element {
        ElementKind kind;
        // Move and line: points[0]; curve: two control points and the end point.
        QuadPoint points[3];
        bool operator==(const Element&) const = default;
    };

    void moveTo(QuadPoint p) { elements_.push_back({ElementKind::Move, {p, {}, {}}}); }
    void lineTo(QuadPoint p) { elements_.push_back({ElementKind::Line, {p, {}, {}}}); }
    void curveTo(QuadPoint c1, QuadPoint c2, QuadPoint end) {
        elements_.push_back({ElementKind::Curve, {c1, c2, end}});
    }
    void close() { elements_.push_back({ElementKind::Close, {}}); }
    // Move to the origin, lines round the rectangle, close.
    void appendRect(const PreviewRect& r);

    bool isEmpty() const { return elements_.empty(); }
    const std::vector<Element>& elements() const { return elements_; }
    bool operator==(const PreviewPath&) const = default;

private:
    std::vector<Element> elements_;
};
