// Quadrilateral geometry of the crop object and its three four-line tests.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "crop/still/CloudGeneral.h"

namespace {

LIINE_INFO Line(int x1, int y1, int x2, int y2) {
    LIINE_INFO l{};
    l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2;
    l.length = static_cast<int>(std::hypot(x2 - x1, y2 - y1));
    return l;
}

FOUR_LIINES Quad(const LIINE_INFO& left, const LIINE_INFO& right, const LIINE_INFO& top, const LIINE_INFO& bottom) {
    FOUR_LIINES q{};
    q.lines[0] = left, q.lines[1] = right, q.lines[2] = top, q.lines[3] = bottom;
    return q;
}

// The four sides of the quadrilateral with corners lt, rt, lb, rb.
FOUR_LIINES QuadOf(tagPOINT lt, tagPOINT rt, tagPOINT lb, tagPOINT rb) {
    return Quad(Line(lt.x, lt.y, lb.x, lb.y), Line(rt.x, rt.y, rb.x, rb.y), Line(lt.x, lt.y, rt.x, rt.y),
                Line(lb.x, lb.y, rb.x, rb.y));
}

FOUR_POINTS Points(tagPOINT lt, tagPOINT rt, tagPOINT lb, tagPOINT rb) {
    FOUR_POINTS p{};
    p.points[0] = lt, p.points[1] = rt, p.points[2] = lb, p.points[3] = rb;
    return p;
}

CCloudGeneral Working(int width, int height) {
    CCloudGeneral cg;
    cg.m_nWorkWidth = width;
    cg.m_nWorkHeight = height;
    return cg;
}

TEST(StillGeometry, CrossPoints) {
    const struct {
        tagPOINT a, b, c, d, expected;
    } cases[] = {
        {{0, 0}, {10, 0}, {0, 5}, {10, 5}, {-1, -1}},  // parallel
        {{5, 0}, {5, 100}, {0, 0}, {10, 3}, {5, 1}},   // vertical first line: integer division
        // Products beyond 32 bits, crossing at the origin.
        {{-16000, -16000}, {16000, 16000}, {-16000, 16000}, {16000, -16000}, {0, 0}},
        // (245.90, -1245.90) by exact rationals; + 0.5 then truncated.
        {{-15000, -16000}, {16000, 14000}, {-16000, 15000}, {15000, -16000}, {246, -1245}},
        // Nearly parallel: the crossing lies near x = 1.02e10, beyond int.
        {{-16000, -16000}, {16000, 15999}, {-16000, -15990}, {15999, 16008}, {-1, -1}},
    };
    for (const auto& c : cases) {
        const tagPOINT p = CCloudGeneral::GetCrossPoint(c.a, c.b, c.c, c.d);
        EXPECT_EQ(p.x, c.expected.x) << c.a.x << "," << c.a.y;
        EXPECT_EQ(p.y, c.expected.y) << c.a.x << "," << c.a.y;
    }
}

TEST(StillGeometry, ClosedRectUsesTheWorkingSize) {
    const CCloudGeneral cg = Working(200, 100);
    const LIINE_INFO left = Line(10, 0, 10, 99), top = Line(0, 5, 199, 5), bottom = Line(0, 90, 199, 90);
    FOUR_POINTS pts = Points({1, 1}, {1, 1}, {1, 1}, {1, 1});
    EXPECT_TRUE(cg.CheckClosedRect(Quad(left, Line(199, 0, 199, 99), top, bottom), pts));
    EXPECT_EQ(pts.points[1].x, 199);
    EXPECT_EQ(pts.points[3].y, 90);
    FOUR_POINTS untouched = Points({1, 1}, {1, 1}, {1, 1}, {1, 1});
    EXPECT_FALSE(cg.CheckClosedRect(Quad(left, Line(200, 0, 200, 99), top, bottom), untouched));
    for (const tagPOINT& p : untouched.points) EXPECT_EQ(p.x, 1);
    // Parallel sides give (-1, -1), which is outside.
    EXPECT_FALSE(cg.CheckClosedRect(Quad(left, Line(0, 50, 199, 50), top, bottom), untouched));

    tagPOINT p{200, -1};
    EXPECT_FALSE(cg.CheckPointValid(p));
    EXPECT_EQ(p.x, 199);
    EXPECT_EQ(p.y, 0);
    p = tagPOINT{199, 99};
    EXPECT_TRUE(cg.CheckPointValid(p));
}

TEST(StillGeometry, CornerAnglesFrom60To120) {
    // A parallelogram whose left side leans by dx over 100 rows: all four
    // direction angles are the same, from the truncated side lengths.
    const struct {
        int dx;
        int angle;
        bool pass;
    } cases[] = {{58, 120, true}, {60, 121, false}, {-57, 60, true}, {-58, 59, false}, {0, 90, true}};
    for (const auto& c : cases) {
        const FOUR_POINTS p = Points({100 + c.dx, 100}, {300 + c.dx, 100}, {100, 200}, {300, 200});
        const int side = static_cast<int>(std::sqrt(c.dx * c.dx + 100.0 * 100.0));
        const double expected = std::acos(-200.0 * c.dx / 200 / side) * 180 / M_PI;
        ASSERT_EQ(static_cast<int>(expected), c.angle);
        EXPECT_EQ(CCloudGeneral::GetLine2LineAngle(p.points[0], p.points[1], p.points[0], p.points[2]), c.angle);
        EXPECT_EQ(CCloudGeneral::CheckAngle(p), c.pass) << c.dx;
    }
}

TEST(StillGeometry, FifteenPercentIsSmall) {
    const CCloudGeneral cg = Working(1000, 1000);
    // 300 x 500 is exactly 15 %: small in single precision (0.15f is a
    // little above 0.15, so against a double it would not be).
    EXPECT_TRUE(cg.IsImgRectSmall(Points({100, 100}, {400, 100}, {100, 600}, {400, 600})));
    EXPECT_FALSE(cg.IsImgRectSmall(Points({100, 100}, {401, 100}, {100, 600}, {401, 600})));
    EXPECT_TRUE(Working(0, 0).IsImgRectSmall(Points({0, 0}, {1, 0}, {0, 1}, {1, 1})));
}

TEST(StillGeometry, OppositeSidesWithinOnePointFour) {
    const CCloudGeneral cg = Working(400, 300);
    // Left side 100, right side 140 or 141; top and bottom about 201.
    for (int right : {140, 141}) {
        FOUR_LIINES q = QuadOf({100, 120}, {300, 100}, {100, 220}, {300, 100 + right});
        EXPECT_EQ(cg.SlantCheck4LinesValid(q), right == 140) << right;
        FOUR_LIINES mirrored = QuadOf({100, 100}, {300, 120}, {100, 100 + right}, {300, 220});
        EXPECT_EQ(cg.SlantCheck4LinesValid(mirrored), right == 140) << right;
    }
}

TEST(StillGeometry, MeasuresAndClippedSupport) {
    CCloudGeneral cg = Working(400, 300);
    cg.m_bDstRatio = true;
    cg.m_fDstRatio = 1.4f;
    // The top line reaches past both image borders.
    FOUR_LIINES q = Quad(Line(50, 20, 50, 280), Line(350, 20, 350, 280), Line(-100, 40, 600, 40),
                         Line(50, 258, 350, 262));
    ASSERT_TRUE(cg.SlantCheck4LinesValid(q));
    const tagPOINT want[4] = {{50, 40}, {350, 40}, {50, 258}, {350, 262}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q.corners.points[i].x, want[i].x) << i;
        EXPECT_EQ(q.corners.points[i].y, want[i].y) << i;
    }
    // Clipped: top 300, bottom 300, left 218, right 222.
    EXPECT_EQ(q.lengthSum, 1040);
    EXPECT_EQ(q.perimeter, 218 + 222 + 300 + 300);
    // The bottom is the smaller y of the two lower corners.
    EXPECT_EQ(q.bounds.left, 50);
    EXPECT_EQ(q.bounds.top, 40);
    EXPECT_EQ(q.bounds.right, 350);
    EXPECT_EQ(q.bounds.bottom, 258);
    // dW 300 (right midpoint from the left line), dH 220 (bottom midpoint
    // from the top line: the top is not the shorter).
    EXPECT_EQ(q.corners.flag, 1);
    EXPECT_FLOAT_EQ(q.ratioDeviation, std::fabs(1.4f - 300.0f / 220.0f));

    // A ratio far off fails; the test for one given ratio ignores the flag.
    cg.m_fDstRatio = 0.9f;
    FOUR_LIINES off = q;
    EXPECT_FALSE(cg.SlantCheck4LinesValid(off));
    cg.m_bDstRatio = false;
    FOUR_LIINES dv = q;
    EXPECT_TRUE(cg.Check4LinesValidNewForDV(dv, true, 70, 1.4f));
    EXPECT_FALSE(cg.Check4LinesValidNewForDV(dv, true, 70, 2.0f));
}

TEST(StillGeometry, SupportAndTextShareOfTheNewTest) {
    const CCloudGeneral cg = Working(400, 300);
    const FOUR_LIINES quad = QuadOf({50, 40}, {350, 40}, {50, 260}, {350, 260});
    std::vector<tagPOINT> texts;
    for (int i = 0; i < 9; ++i) texts.push_back(tagPOINT{100 + 20 * i, 150});
    texts.push_back(tagPOINT{380, 150});  // outside
    FOUR_LIINES q = quad;
    EXPECT_TRUE(cg.Check4LinesValidNew(q, texts, true, 70, 90));
    EXPECT_EQ(q.insidePercent, 90);
    texts.push_back(tagPOINT{390, 150});
    q = quad;
    EXPECT_FALSE(cg.Check4LinesValidNew(q, texts, true, 70, 90));
    EXPECT_EQ(q.insidePercent, 81);
    q = quad;
    EXPECT_FALSE(cg.Check4LinesValidNew(q, {}, true, 70, 1));
    EXPECT_EQ(q.insidePercent, 0);
    EXPECT_TRUE(cg.Check4LinesValidNew(q, {}, true, 70, 0));

    // Short side lines: support 50 % of the perimeter.
    FOUR_LIINES shortLines = Quad(Line(50, 95, 50, 205), Line(350, 95, 350, 205), Line(125, 40, 275, 40),
                                  Line(125, 260, 275, 260));
    FOUR_LIINES s = shortLines;
    EXPECT_FALSE(cg.Check4LinesValidNew(s, {}, false, 70, 0));
    s = shortLines;
    EXPECT_TRUE(cg.Check4LinesValidNew(s, {}, false, 50, 0));
    // Strict: the containment test comes first and fails for a top line
    // whose middle lies left of the left line.
    FOUR_LIINES outside = Quad(Line(50, 20, 50, 280), Line(350, 20, 350, 280), Line(-200, 40, 280, 40),
                               Line(50, 260, 350, 260));
    FOUR_LIINES o = outside;
    EXPECT_FALSE(cg.Check4LinesValidNew(o, {}, true, 0, 0));
    o = outside;
    EXPECT_TRUE(cg.Check4LinesValidNew(o, {}, false, 0, 0));
}

TEST(StillGeometry, LineAnglesAndParallelDistance) {
    const struct {
        LIINE_INFO line;
        int calc, quadrantless;
    } angles[] = {
        {Line(0, 0, 0, 10), 90, 270}, {Line(0, 10, 0, 0), 90, 90},   {Line(0, 0, 10, 0), 0, 0},
        {Line(10, 0, 0, 0), 0, 180},  {Line(0, 0, 10, 10), 135, 45}, {Line(0, 0, 10, -10), 45, 45},
        {Line(0, 0, 100, 58), 150, 30},
    };
    for (const auto& a : angles) {
        LIINE_INFO l = a.line;
        EXPECT_EQ(CCloudGeneral::CalcLineAngle(l), a.calc);
        EXPECT_EQ(l.angle, a.calc);
        CCloudGeneral::pxgetLineAngle(l);
        EXPECT_EQ(l.angle, a.quadrantless) << a.line.x2 << "," << a.line.y2;
    }
    LIINE_INFO level = Line(0, 100, 100, 100), tilted = Line(0, 100, 100, 42);  // 0 and 30 degrees
    EXPECT_EQ(CCloudGeneral::CalcParallelLinesDist(level, tilted, 20), INT_MAX);
    EXPECT_EQ(CCloudGeneral::CalcParallelLinesDist(level, tilted, 30), 0);
    LIINE_INFO upright = Line(10, 0, 10, 100), nearly = Line(40, 0, 42, 100);
    EXPECT_EQ(CCloudGeneral::CalcParallelLinesDist(upright, nearly, 20), 30);
    // y = x - 110 and y = x - 50 lie 60 / sqrt(2) apart; the normal through
    // (110, 0) meets the second at (80, 30).
    LIINE_INFO a = Line(110, 0, 210, 100), b = Line(100, 50, 200, 150);
    EXPECT_EQ(CCloudGeneral::CalcParallelLinesDist(a, b, 5), static_cast<int>(60 / std::sqrt(2.0)));
}

}  // namespace
