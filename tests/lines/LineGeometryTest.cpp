/*
 * Checks the geometry helpers of CPXLineDetector and the settings of a fresh detector against
 * hand-computed values. The static helpers are called directly on points or line records, without
 * an image or a detector object. Many cases sit on rounding, truncation, vertical or zero-length
 * input, where a rewritten formula would first give a different result. The settings test does use
 * an object, and its calls build on each other because the divisor set by one is read by the next.
 */
#include <gtest/gtest.h>

#include <stdint.h>

#include <vector>

#include "lines/card/PXLineDetector.h"

namespace {

// Reads the settings the detector keeps to itself.
struct OpenDetector : CPXLineDetector {
    // Compiles only while m_nHandleDivisor stays accessible to derived classes.
    int Divisor() const { return m_nHandleDivisor; }
};

tagPOINT Pt(int x, int y) { return tagPOINT{x, y}; }

}  // namespace

// Angles run counter-clockwise as seen on screen with y growing downward, so a line from (0, 10)
// up to (0, 0) is 90. End points that coincide also give 90.
TEST(LineGeometry, CheckLineAngleGivesTheScreenDirection) {
    const struct {
        int x1, y1, x2, y2, angle;
    } cases[] = {
        {0, 0, 10, 0, 0},   {10, 0, 0, 0, 180},  {0, 10, 0, 0, 90},  {0, 0, 0, 10, 270},
        {0, 10, 10, 0, 45}, {0, 0, 10, 10, 315}, {10, 10, 0, 0, 135}, {10, 0, 0, 10, 225},
        {0, 0, 0, 0, 90},
    };
    std::vector<LIINE_INFO> lines;
    for (const auto& c : cases) {
        LIINE_INFO l{};
        // -1 is not an expected angle, so a record that CheckLineAngle skipped would show up.
        l.x1 = c.x1, l.y1 = c.y1, l.x2 = c.x2, l.y2 = c.y2, l.angle = -1;
        lines.push_back(l);
    }
    CPXLineDetector::CheckLineAngle(lines);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].angle, cases[i].angle) << "case " << i;
}

TEST(LineGeometry, CalScaleByWidth) {
    // 799 and 800, and 2399 and 2400, sit on either side of a step. The scale is compared exactly,
    // as a float.
    const struct {
        int width;
        float scale;
    } cases[] = {{799, 1.0f}, {800, 0.4f}, {1200, 0.3f}, {1600, 0.25f}, {2399, 0.2f}, {2400, 0.1f}, {-800, 1.0f}};
    for (const auto& c : cases) EXPECT_EQ(CPXLineDetector::CalScale(100000, c.width), c.scale) << c.width;
}

TEST(LineGeometry, CrossPoints) {
    // Lines extend beyond their end points: (0, 0) to (2, 1) is met at x = 3. (-1, -1) means no
    // crossing, so a real crossing there could not be told apart.
    const struct {
        tagPOINT p1, p2, p3, p4, expected;
    } cases[] = {
        {Pt(0, 0), Pt(10, 0), Pt(0, 5), Pt(10, 5), Pt(-1, -1)},      // parallel
        {Pt(0, 0), Pt(10, 0), Pt(0, 0), Pt(10, 0), Pt(-1, -1)},      // identical
        {Pt(3, 3), Pt(3, 3), Pt(0, 0), Pt(10, 1), Pt(-1, -1)},       // a point is no line
        {Pt(5, 0), Pt(5, 10), Pt(0, 3), Pt(10, 7), Pt(5, 5)},        // vertical first line
        {Pt(0, 0), Pt(10, 10), Pt(0, 10), Pt(10, 0), Pt(5, 5)},
        {Pt(0, 0), Pt(2, 1), Pt(3, 0), Pt(3, 10), Pt(3, 2)},         // y = 1.5 rounds up
        // Plus 0.5, then toward zero: -50 becomes -49, -0.5 becomes 0.
        {Pt(0, 0), Pt(100, 1), Pt(-50, -50), Pt(-50, 50), Pt(-49, 0)},
    };
    for (const auto& c : cases) {
        const tagPOINT r = CPXLineDetector::pxgetCrossPoint(c.p1, c.p2, c.p3, c.p4);
        EXPECT_EQ(r.x, c.expected.x) << c.p1.x << "," << c.p1.y << " " << c.p3.x << "," << c.p3.y;
        EXPECT_EQ(r.y, c.expected.y) << c.p1.x << "," << c.p1.y << " " << c.p3.x << "," << c.p3.y;
    }
    // Nearly parallel lines meet far outside any image: the point saturates
    // instead of overflowing.
    const tagPOINT far = CPXLineDetector::pxgetCrossPoint(Pt(-16383, 0), Pt(16383, 1), Pt(-16382, 3), Pt(16383, 4));
    // The exact x is about -3.2e9, below the smallest 32-bit value.
    EXPECT_EQ(far.x, INT32_MIN);
}

TEST(LineGeometry, DistancesAndAngles) {
    EXPECT_EQ(CPXLineDetector::pxgetDistance(Pt(0, 0), Pt(3, 4)), 5);
    EXPECT_EQ(CPXLineDetector::pxgetDistance(Pt(0, 0), Pt(1, 1)), 1);
    // Both differences are 32766; their squares add up to 2147221512, just within a signed 32-bit
    // int.
    EXPECT_EQ(CPXLineDetector::pxgetDistance(Pt(-16383, -16383), Pt(16383, 16383)), 46338);

    // Equal end points are treated as a vertical line, so only the x difference, 4 - (-3) = 7,
    // counts.
    EXPECT_EQ(CPXLineDetector::pxgetDistancePoint2Line(Pt(4, 4), Pt(4, 4), Pt(-3, 50)), 7);
    EXPECT_EQ(CPXLineDetector::pxgetDistancePoint2Line(Pt(0, 7), Pt(9, 7), Pt(3, 1)), 6);
    // |4 x 5 - 3 x 0| / 5 = 4.
    EXPECT_EQ(CPXLineDetector::pxgetDistancePoint2Line(Pt(0, 0), Pt(3, 4), Pt(5, 0)), 4);
    EXPECT_EQ(CPXLineDetector::pxgetDistancePoint2Line(Pt(0, 0), Pt(3, 4), Pt(6, 1)), 4);  // 4.2 truncated

    // A vertical line gives 90 in either direction, unlike CheckLineAngle. The sign jumps nearby:
    // a steep line falling to the right is close to -90.
    EXPECT_EQ(CPXLineDetector::pxgetAngle(Pt(5, 10), Pt(5, 0)), 90.0);
    EXPECT_EQ(CPXLineDetector::pxgetAngle(Pt(5, 0), Pt(5, 10)), 90.0);
    EXPECT_NEAR(CPXLineDetector::pxgetAngle(Pt(0, 0), Pt(10, -10)), 45.0, 1e-5);  // rising to the right
    EXPECT_NEAR(CPXLineDetector::pxgetAngle(Pt(0, 0), Pt(1, 100)), -89.427, 1e-3);
}

TEST(LineDetectorSettings, FreshStateAndDivisor) {
    OpenDetector d;
    // Starts at 1 so that the zeros written by pxgetLineAngle can be seen.
    float a[4] = {1, 1, 1, 1};
    EXPECT_EQ(d.pxgetLineAngle(a[0], a[1], a[2], a[3]), 0);
    for (float v : a) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(d.m_dZoom, 1.0);
    EXPECT_EQ(d.Divisor(), 8);
    // Zero and negative values are refused and leave the divisor at 8.
    EXPECT_EQ(d.setXY_offScale(0), 0);
    EXPECT_EQ(d.setXY_offScale(-4), 0);
    EXPECT_EQ(d.Divisor(), 8);
    EXPECT_EQ(d.setXY_offScale(16), 1);
    EXPECT_EQ(d.Divisor(), 16);

    // Filled beforehand to show that pxGetFrameLine empties both lists when nothing has been
    // detected yet.
    std::vector<LIINE_INFO> h(3), v(2);
    d.pxGetFrameLine(h, v);
    EXPECT_TRUE(h.empty());
    EXPECT_TRUE(v.empty());
}
