/*
 * Does the vector arithmetic for points and quads: products, distances, segment tests, crossings,
 * and the move that brings one quad back inside another. With y up, a positive Cross(u, v) means
 * that v points to the left of u, and the outside test for clockwise quads rests on that sign.
 * ContainmentOffset chains the larger steps: AlignedBoundingRect boxes the quad, then
 * OutsideVertexOffset measures how far the box sticks out. No state is kept between calls.
 */
#include "QuadGeometry.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

double Length(QuadPoint u) {
    return std::hypot(u.real(), u.imag());
}

// Turns u counter-clockwise by the angle in radians.
QuadPoint Turn(QuadPoint u, double radians) {
    double c = std::cos(radians);
    double s = std::sin(radians);
    return {u.real() * c - u.imag() * s, u.real() * s + u.imag() * c};
}

} // namespace

double Dot(QuadPoint u, QuadPoint v) {
    return u.real() * v.real() + u.imag() * v.imag();
}

double Cross(QuadPoint u, QuadPoint v) {
    return u.real() * v.imag() - u.imag() * v.real();
}

double Distance(QuadPoint a, QuadPoint b) {
    return std::sqrt((a.real() - b.real()) * (a.real() - b.real()) +
                     (a.imag() - b.imag()) * (a.imag() - b.imag()));
}

// When p projects before a or beyond b, that end is the nearest point. For a == b the first test
// already returns, which keeps the zero length out of the final division.
double DistanceToSegment(QuadPoint a, QuadPoint b, QuadPoint p) {
    if (Dot(b - a, p - a) < GeometryTolerance)
        return Length(p - a);
    if (Dot(a - b, p - b) < GeometryTolerance)
        return Length(p - b);
    return std::abs(Cross(b - a, p - a)) / Length(b - a);
}

bool IsParallel(QuadPoint a, QuadPoint b, QuadPoint c, QuadPoint d) {
    return std::abs(Cross(a - b, c - d)) < GeometryTolerance;
}

bool IsPointOnSegment(QuadPoint a, QuadPoint b, QuadPoint p) {
    return std::abs(Cross(b - a, p - a)) < GeometryTolerance && Dot(b - a, p - a) > -GeometryTolerance &&
           Dot(a - b, p - b) > -GeometryTolerance;
}

bool IsPointOnSegmentByDistance(QuadPoint a, QuadPoint b, QuadPoint p) {
    return Length(a - p) + Length(p - b) < Length(a - b) + GeometryTolerance;
}

bool SegmentsIntersect(QuadPoint a, QuadPoint b, QuadPoint c, QuadPoint d) {
    return Cross(b - a, c - a) * Cross(b - a, d - a) < GeometryTolerance &&
           Cross(d - c, a - c) * Cross(d - c, b - c) < GeometryTolerance;
}

// da and db are proportional to the distances of a and b from the line c-d. For a (0,0), b (4,0),
// c (1,-1), d (1,1) they are 2 and 6, so the point lies 2/8 along a-b, at (1,0). The signs are
// dropped, so a and b must not lie on the same side.
QuadPoint SegmentCrossPoint(QuadPoint a, QuadPoint b, QuadPoint c, QuadPoint d) {
    double da = std::abs(Cross(d - c, a - c));
    double db = std::abs(Cross(d - c, b - c));
    if (da + db == 0.0)
        return a;
    return a + (da / (da + db)) * (b - a);
}

QuadPoint LineIntersection(QuadPoint a, QuadPoint b, QuadPoint c, QuadPoint d) {
    double denominator = Cross(b - a, d - c);
    if (denominator == 0.0)
        return a;
    return a + (Cross(c - a, d - c) / denominator) * (b - a);
}

QuadPoint DiagonalCenter(const QuadVertices& quad) {
    return SegmentCrossPoint(quad[0], quad[2], quad[1], quad[3]);
}

// Turns the points about the diagonal centre until the wanted sides are axis-parallel, takes the
// extremes there and turns the corners back.
QuadVertices AlignedBoundingRect(const QuadVertices& quad, double angleDegrees) {
    QuadPoint c = DiagonalCenter(quad);
    double radians = angleDegrees * std::numbers::pi / 180.0;
    double minX = std::numeric_limits<double>::max();
    double minY = std::numeric_limits<double>::max();
    double maxX = -std::numeric_limits<double>::max();
    double maxY = -std::numeric_limits<double>::max();
    for (const QuadPoint& p : quad.p) {
        QuadPoint r = Turn(p - c, radians);
        minX = std::min(minX, r.real());
        maxX = std::max(maxX, r.real());
        minY = std::min(minY, r.imag());
        maxY = std::max(maxY, r.imag());
    }
    // Corner k + 1 is the one that first leaves edge k of an image quad turned by the angle.
    std::array<QuadPoint, 4> corners;
    // The four orders all run clockwise and differ only in their first corner; -180 itself falls
    // to the last case.
    if (angleDegrees > -180.0 && angleDegrees <= -90.0)
        corners = {{{maxX, maxY}, {maxX, minY}, {minX, minY}, {minX, maxY}}};
    else if (angleDegrees > -90.0 && angleDegrees <= 0.0)
        corners = {{{minX, maxY}, {maxX, maxY}, {maxX, minY}, {minX, minY}}};
    else if (angleDegrees > 0.0 && angleDegrees <= 90.0)
        corners = {{{minX, minY}, {minX, maxY}, {maxX, maxY}, {maxX, minY}}};
    else
        corners = {{{maxX, minY}, {minX, minY}, {minX, maxY}, {maxX, maxY}}};
    QuadVertices result;
    for (int i = 0; i < 4; ++i)
        result[i] = Turn(corners[static_cast<size_t>(i)], -radians) + c;
    return result;
}

QuadPoint OutsideVertexOffset(const QuadVertices& r, const QuadVertices& p) {
    QuadPoint offset{0.0, 0.0};
    for (int k = 0; k < 4; ++k) {
        QuadPoint d = p[k + 1] - p[k];
        QuadPoint e = r[k + 1] - p[k];
        if (std::atan2(Cross(d, e), Dot(d, e)) <= 0.0)
            continue;
        QuadPoint f = r[k + 2] - r[k + 1];
        double denominator = Cross(f, d);
        if (denominator == 0.0)
            continue;
        // Solves p[k] + t * d = r[k + 1] + s * f, so the vertex slides along its own edge of r.
        // With p[k] (0,10), d (10,0), vertex (8,12) and f (0,-9), t is 72/90 = 0.8 and the move is
        // (0,-2).
        double t = Cross(f, e) / denominator;
        offset += (p[k] + t * d) - r[k + 1];
    }
    return offset;
}

QuadPoint ContainmentOffset(const QuadVertices& q, const QuadVertices& p, double angleDegrees) {
    return OutsideVertexOffset(AlignedBoundingRect(q, angleDegrees), p);
}
