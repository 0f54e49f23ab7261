// Points, segments and four-cornered polygons in the preview pane's coordinates (y up). The crop
// frame, the free rotation and the dragging keep the crop frame inside a freely turned image
// with these. Every function is a plain computation that never fails.
#pragma once

#include <array>
#include <complex>

// x is the real part, y the imaginary part.
using QuadPoint = std::complex<double>;

inline constexpr double GeometryTolerance = 1e-8;

// Four points; the image quad and crop frames run clockwise (y up), so the inside lies to the
// right of each edge pk -> pk+1.
struct QuadVertices {
    std::array<QuadPoint, 4> p{};

    QuadPoint& operator[](int i) { return p[static_cast<size_t>(i & 3)]; }
    const QuadPoint& operator[](int i) const { return p[static_cast<size_t>(i & 3)]; }
    bool operator==(const QuadVertices&) const = default;
};

double Dot(QuadPoint u, QuadPoint v);
double Cross(QuadPoint u, QuadPoint v);
double Distance(QuadPoint a, QuadPoint b);
// Degenerate segment (a == b): the distance to a.
double DistanceToSegment(QuadPoint a, QuadPoint b, QuadPoint p);
bool IsParallel(QuadPoint a, QuadPoint b, QuadPoint c, QuadPoint d);
bool IsPointOnSegment(QuadPoint a, QuadPoint b, QuadPoint p);
bool IsPointOnSegmentByDistance(QuadPoint a, QuadPoint b, QuadPoint p);
// Touching, shared end points and collinear overlap count as intersecting.
bool SegmentsIntersect(QuadPoint a, QuadPoint b, QuadPoint c, QuadPoint d);
// Where the line c-d crosses the segment a-b (callers test SegmentsIntersect first). When both
// ends of a-b lie on the line the result is a.
QuadPoint SegmentCrossPoint(QuadPoint a, QuadPoint b, QuadPoint c, QuadPoint d);
// Crossing of the infinite lines a-b and c-d; a for parallel lines.
QuadPoint LineIntersection(QuadPoint a, QuadPoint b, QuadPoint c, QuadPoint d);
// Crossing of the diagonals p0-p2 and p1-p3; p0 for a quad whose diagonals lie on one line.
QuadPoint DiagonalCenter(const QuadVertices& quad);
// Smallest rectangle holding the quad whose sides are turned clockwise by the angle (degrees).
QuadVertices AlignedBoundingRect(const QuadVertices& quad, double angleDegrees);
// Summed moves that bring the vertices of r lying outside p back onto p's edge lines; an edge of
// r parallel to the violated edge adds nothing.
QuadPoint OutsideVertexOffset(const QuadVertices& r, const QuadVertices& p);
QuadPoint ContainmentOffset(const QuadVertices& q, const QuadVertices& p, double angleDegrees);
