/*
 * Checks plane geometry on segments and four-cornered shapes, with x in a point's real part and y,
 * pointing up, in its imaginary part. The cases build up from distances and crossings to bounding
 * a shape in a turned frame and finding the shift that brings it back inside another. Each test
 * stands alone and shares only the small builders and the point comparison. Expected values are
 * mostly whole numbers that can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Views/PreviewPain/QuadGeometry.h"

namespace QuadGeometry_test {

namespace {

QuadVertices Quad(QuadPoint a, QuadPoint b, QuadPoint c, QuadPoint d) {
    QuadVertices q;
    q[0] = a;
    q[1] = b;
    q[2] = c;
    q[3] = d;
    return q;
}

// A clockwise (y up) axis-aligned rectangle from its top-left corner.
QuadVertices Rect(double x, double y, double w, double h) {
    // Rect(0, 0, 2, 2) gives (0,2), (2,2), (2,0), (0,0). Tests that compare corner by corner rely
    // on this order.
    return Quad({x, y + h}, {x + w, y + h}, {x + w, y}, {x, y});
}

// Compares each axis within 1e-9, leaving room for rounding in the calculations.
void ExpectPoint(QuadPoint actual, QuadPoint expected) {
    EXPECT_NEAR(actual.real(), expected.real(), 1e-9);
    EXPECT_NEAR(actual.imag(), expected.imag(), 1e-9);
}

} // namespace

TEST(QuadGeometryTest, DistanceToSegmentMeasuresToTheNearestEnd) {
    // Beyond an end the distance runs to that end: from (-3,4) to (0,0) it is 5, not the height 4
    // above the line.
    EXPECT_DOUBLE_EQ(DistanceToSegment({0, 0}, {4, 0}, {-3, 4}), 5.0);
    EXPECT_DOUBLE_EQ(DistanceToSegment({0, 0}, {4, 0}, {7, 4}), 5.0);
    EXPECT_DOUBLE_EQ(DistanceToSegment({0, 0}, {4, 0}, {0, 3}), 3.0);
    EXPECT_DOUBLE_EQ(DistanceToSegment({0, 0}, {4, 0}, {2, -2}), 2.0);
    // A segment of no length is treated as a point, 3 across and 4 up from the third argument.
    EXPECT_DOUBLE_EQ(DistanceToSegment({1, 1}, {1, 1}, {4, 5}), 5.0);
}

TEST(QuadGeometryTest, PointOnSegmentTests) {
    EXPECT_TRUE(IsPointOnSegment({0, 0}, {1, 0}, {0, 0}));
    EXPECT_TRUE(IsPointOnSegment({0, 0}, {1, 0}, {1, 0}));
    EXPECT_TRUE(IsPointOnSegment({0, 0}, {1, 0}, {0.5, 0}));
    // This test rejects a miss of 1e-6, while the distance variant below accepts 1e-5, because a
    // small sideways step barely lengthens the way through the point.
    EXPECT_FALSE(IsPointOnSegment({0, 0}, {1, 0}, {1 + 1e-6, 0}));
    EXPECT_FALSE(IsPointOnSegment({0, 0}, {1, 0}, {0.5, 1e-6}));
    EXPECT_TRUE(IsPointOnSegmentByDistance({0, 0}, {1, 0}, {0.5, 0}));
    EXPECT_TRUE(IsPointOnSegmentByDistance({0, 0}, {1, 0}, {0.5, 1e-5}));  // detour 2e-10
    EXPECT_FALSE(IsPointOnSegmentByDistance({0, 0}, {1, 0}, {0.5, 1e-3})); // detour 2e-6
}

TEST(QuadGeometryTest, SegmentsIntersectCountsTouchingAndOverlap) {
    EXPECT_TRUE(SegmentsIntersect({0, 0}, {2, 2}, {0, 2}, {2, 0}));
    EXPECT_TRUE(SegmentsIntersect({0, 0}, {1, 0}, {1, 0}, {1, 5}));
    EXPECT_TRUE(SegmentsIntersect({0, 0}, {2, 0}, {1, 0}, {3, 0}));
    EXPECT_FALSE(SegmentsIntersect({0, 0}, {2, 0}, {0, 1}, {2, 1}));
    // The two lines would meet at (1.5,1.5), but that lies past the end of both segments.
    EXPECT_FALSE(SegmentsIntersect({0, 0}, {1, 1}, {3, 0}, {2, 1}));
    EXPECT_TRUE(IsParallel({0, 0}, {2, 0}, {0, 1}, {2, 1}));
    EXPECT_FALSE(IsParallel({0, 0}, {2, 0}, {0, 1}, {2, 2}));
}

TEST(QuadGeometryTest, CrossPointsAndCentres) {
    ExpectPoint(SegmentCrossPoint({0, 0}, {4, 0}, {0, 0}, {0, 5}), {0, 0});
    // The crossing falls exactly on the end of the first segment and still counts.
    ExpectPoint(SegmentCrossPoint({0, 0}, {4, 0}, {4, -1}, {4, 5}), {4, 0});
    ExpectPoint(SegmentCrossPoint({0, 0}, {4, 0}, {1, -1}, {1, 1}), {1, 0});
    ExpectPoint(LineIntersection({0, 0}, {4, 2}, {4, 0}, {0, 2}), {2, 1});
    ExpectPoint(DiagonalCenter(Quad({0, 0}, {4, 0}, {4, 2}, {0, 2})), {2, 1});
}

TEST(QuadGeometryTest, DegenerateInputGivesDocumentedFiniteValues) {
    // Both ends on the line, parallel lines, a quad of one point: the first point.
    ExpectPoint(SegmentCrossPoint({0, 0}, {4, 0}, {-1, 0}, {9, 0}), {0, 0});
    // Parallel lines have no crossing, so the result must not come from a division by zero.
    ExpectPoint(LineIntersection({0, 0}, {1, 0}, {0, 1}, {1, 1}), {0, 0});
    ExpectPoint(DiagonalCenter(Quad({3, 3}, {3, 3}, {3, 3}, {3, 3})), {3, 3});
    // An edge of R parallel to the violated edge adds no term.
    QuadPoint offset = OutsideVertexOffset(Quad({0, 0}, {0, 0}, {0, 0}, {0, 0}), Rect(1, 1, 2, 2));
    EXPECT_TRUE(std::isfinite(offset.real()) && std::isfinite(offset.imag()));
}

TEST(QuadGeometryTest, AlignedBoundingRectCornerOrderByAngle) {
    QuadVertices square = Rect(0, 0, 2, 2);
    // In an unturned frame a rectangle is its own bound, with the corners in the same order.
    QuadVertices same = AlignedBoundingRect(square, 0.0);
    for (int i = 0; i < 4; ++i)
        ExpectPoint(same[i], square[i]);
    // At the quarter angles each row's corner order, turned back, starts at the top-left corner
    // again and runs clockwise.
    for (double angle : {90.0, 180.0, -180.0, -90.0}) {
        QuadVertices turned = AlignedBoundingRect(square, angle);
        for (int i = 0; i < 4; ++i)
            ExpectPoint(turned[i], square[i]);
    }
    // A diamond bounded in a frame turned by 45 degrees is the diamond's square.
    QuadVertices diamond = Quad({0, 1}, {1, 2}, {2, 1}, {1, 0});
    // The diamond's sides already run at 45 degrees, so each corner of the bound must fall on one
    // of its vertices; which one comes first is left open.
    QuadVertices bounds = AlignedBoundingRect(diamond, 45.0);
    for (const QuadPoint& p : bounds.p) {
        bool isVertex = false;
        for (const QuadPoint& d : diamond.p)
            isVertex = isVertex || std::abs(p - d) < 1e-9;
        EXPECT_TRUE(isVertex);
    }
}

TEST(QuadGeometryTest, OutsideVertexOffsetMovesBackInside) {
    QuadVertices image = Rect(0, 0, 10, 10);
    ExpectPoint(OutsideVertexOffset(Rect(2, 2, 3, 3), image), {0, 0});
    // The right edge is at 8 + 5 = 13, 3 past the image's 10, so the shift is -3 in x.
    ExpectPoint(OutsideVertexOffset(Rect(8, 2, 5, 3), image), {-3, 0});
    // Two sides stick out at once: the left by 2 and the top, at 12, by 2, so both axes are
    // corrected together.
    ExpectPoint(OutsideVertexOffset(Rect(-2, 8, 4, 4), image), {2, -2});
    ExpectPoint(ContainmentOffset(Rect(8, 2, 5, 3), image, 0.0), {-3, 0});
}

} // namespace QuadGeometry_test
