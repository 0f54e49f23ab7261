/*
 * Does the preview's rectangle arithmetic: corners, bounding boxes, carrying between frames and
 * rectangle paths, on plain values without shared state.
 */
#include "PreviewShapes.h"

#include <limits>

QuadVertices RectCorners(const PreviewRect& r) {
    QuadVertices q;
    q[0] = {r.minX(), r.maxY()};
    q[1] = {r.maxX(), r.maxY()};
    q[2] = {r.maxX(), r.minY()};
    q[3] = {r.minX(), r.minY()};
    return q;
}

PreviewRect BoundingRect(const QuadVertices& quad) {
    double minX = std::numeric_limits<double>::max();
    double minY = std::numeric_limits<double>::max();
    // The upper limits start at -max because min() of a double is its smallest positive value,
    // which would win over negative coordinates.
    double maxX = -std::numeric_limits<double>::max();
    double maxY = -std::numeric_limits<double>::max();
    for (const QuadPoint& p : quad.p) {
        minX = std::min(minX, p.real());
        maxX = std::max(maxX, p.real());
        minY = std::min(minY, p.imag());
        maxY = std::max(maxY, p.imag());
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

PreviewRect CarryRectBetweenFrames(const PreviewRect& r, const PreviewRect& from, const PreviewRect& to) {
    if (from.width == 0.0 || from.height == 0.0)
        return r;
    // Offset and size scale by the frames' ratio: x 10 and width 30 in a frame at 0, 100 wide,
    // carried to one at 50, 200 wide, give x 70 and width 60.
    return {to.x + to.width * (r.x - from.x) / from.width, to.y + to.height * (r.y - from.y) / from.height,
            r.width * to.width / from.width, r.height * to.height / from.height};
}

void PreviewPath::appendRect(const PreviewRect& r) {
    moveTo({r.x, r.y});
    lineTo({r.x + r.width, r.y});
    lineTo({r.x + r.width, r.y + r.height});
    lineTo({r.x, r.y + r.height});
    close();
}
