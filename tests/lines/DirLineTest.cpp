/*
 * Tests the detection of straight rules on synthetic pages whose rule positions are known. The
 * local Detect helper sets the frame parameters, runs one direction over the whole image and
 * copies the line list, which the tests compare with what was drawn. Horizontal and vertical rules
 * need separate runs, so tests of both use a detector for each. Further tests work on the results
 * of a run, merging lines or dropping slanted ones, or call the geometry and profile helpers
 * directly with values computed by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "image/core/RawImage.h"
#include "lines/ruling/DirLine.h"
#include "support/RuledForm.h"

namespace {

using pxtest::RuledForm;

const int kWidth = 1240;
const int kHeight = 1754;

// The far edges are inclusive: a 200 x 100 image gives 0, 0, 199, 99.
tagRECT Whole(const CRawImage& image) { return tagRECT{0, 0, image.m_nWidth - 1, image.m_nHeight - 1}; }

// Detects with the frame detector's parameter set.
std::vector<FormLineStruct> Detect(CDirLine& d, CRawImage& image, int direction, int* rc = nullptr) {
    ParameterStruct p = FrameDetectParams();
    d.SetDetectParams(direction, p);
    const int r = d.Detect(image, Whole(image));
    if (rc) *rc = r;
    // m_nLines tells how many entries of m_Lines count. The copy stays as it is when the detector
    // later merges or deletes lines.
    return std::vector<FormLineStruct>(d.m_Lines.begin(), d.m_Lines.begin() + d.m_nLines);
}

std::string Describe(const std::vector<FormLineStruct>& lines) {
    std::string s;
    for (const FormLineStruct& l : lines)
        s += "(" + std::to_string(l.x1) + "," + std::to_string(l.y1) + ")-(" + std::to_string(l.x2) + "," +
             std::to_string(l.y2) + ") t=" + std::to_string(l.dThickness) + " q=" + std::to_string(l.dQuality) + "\n";
    return s;
}

struct FormCase {
    const char* name;
    std::function<void(RuledForm&)> draw;
    // Expected horizontal lines: y of the first end point, x extent, thickness.
    struct Line {
        // x2 is the last black column, while the drawing calls take an exclusive end: HRule(100,
        // 1100, ...) is expected as 100 to 1099.
        int y, x1, x2;
        double thickness;
    };
    std::vector<Line> lines;
};

TEST(DirLine, FindsRulesOfARuledForm) {
    // The expected y is the middle row, the upper one of two: rows 600 to 603 give 601. Missing
    // columns 600 to 603 are bridged, one more splits the rule in two. Rows 397 to 402 lie across
    // row 400, and the rule has to come out once with its full thickness of 6. A bar 20 pixels
    // thick gives no line.
    const std::vector<FormCase> cases = {
        {"two-pixel rule", [](RuledForm& f) { f.HRule(100, 1100, 300, 2); }, {{300, 100, 1099, 2}}},
        {"four-pixel rule", [](RuledForm& f) { f.HRule(100, 1100, 600, 4); }, {{601, 100, 1099, 4}}},
        {"twenty-pixel bar", [](RuledForm& f) { f.HRule(100, 1100, 600, 20); }, {}},
        {"rule broken by 4 pixels", [](RuledForm& f) { f.HRule(100, 600, 900, 2).HRule(604, 1100, 900, 2); },
         {{900, 100, 1099, 2}}},
        {"rule broken by 5 pixels", [](RuledForm& f) { f.HRule(100, 600, 900, 2).HRule(605, 1100, 900, 2); },
         {{900, 100, 599, 2}, {900, 605, 1099, 2}}},
        {"rule across the band seam", [](RuledForm& f) { f.HRule(100, 1100, 397, 6); }, {{399, 100, 1099, 6}}},
        {"rule in the band overlap", [](RuledForm& f) { f.HRule(100, 1100, 408, 3); }, {{409, 100, 1099, 3}}},
        {"rules in every band", [](RuledForm& f) { for (int y = 150; y < kHeight; y += 400) f.HRule(50, 1200, y, 3); },
         {{151, 50, 1199, 3}, {551, 50, 1199, 3}, {951, 50, 1199, 3}, {1351, 50, 1199, 3}, {1751, 50, 1199, 3}}},
        {"short rule at row 3 crossed by strokes",
         [](RuledForm& f) {
             // The rule covers rows 3 and 4, close to the top edge, and strokes of 26 rows cross
             // it every 20 columns; neither may cost it a piece.
             f.HRule(200, 310, 3, 2);
             for (int x = 220; x <= 300; x += 20) f.Fill(x, 0, x + 3, 26);
         },
         {{3, 200, 309, 2}}},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.name);
        RuledForm form(kWidth, kHeight);
        c.draw(form);
        CRawImage image = form.Image(1);
        CDirLine d;
        int rc = 1;
        const std::vector<FormLineStruct> lines = Detect(d, image, 1, &rc);
        EXPECT_EQ(rc, 0);
        // Stops on a wrong count, since the loop below pairs the two lists by index. The pairing
        // also makes the order of the lines part of the test.
        ASSERT_EQ(lines.size(), c.lines.size()) << Describe(lines);
        for (size_t i = 0; i < lines.size(); ++i) {
            // Positions may be off by one row; the ends along the rule are compared exactly.
            EXPECT_NEAR(lines[i].y1, c.lines[i].y, 1) << Describe(lines);
            EXPECT_NEAR(lines[i].y2, c.lines[i].y, 1) << Describe(lines);
            EXPECT_EQ(lines[i].x1, c.lines[i].x1) << Describe(lines);
            EXPECT_EQ(lines[i].x2, c.lines[i].x2) << Describe(lines);
            EXPECT_NEAR(lines[i].dThickness, c.lines[i].thickness, 0.25);
            EXPECT_GT(lines[i].dQuality, 0.8);
            EXPECT_NEAR(lines[i].dAngle, 0, 0.01);
            EXPECT_EQ(lines[i].nType, 0);
            // A detected line refers to a merged line; -1, as set by hand in the Geometry test,
            // means there is none.
            EXPECT_GE(lines[i].nIndex, 0);
        }
    }
}

TEST(DirLine, FindsEveryRuleOfAFormPage) {
    // Tables with text in their cells, underlined fields and a title bar.
    const RuledForm form = RuledForm::Page(kWidth, kHeight);
    CRawImage image = form.Image(1);
    CDirLine h, v;
    const std::vector<FormLineStruct> rows = Detect(h, image, 1);
    const std::vector<FormLineStruct> cols = Detect(v, image, 0);
    size_t horizontalRules = 0, verticalRules = 0;
    for (const pxtest::DrawnRule& r : form.Rules()) {
        const bool across = r.Horizontal();
        (across ? horizontalRules : verticalRules)++;
        const std::vector<FormLineStruct>& found = across ? rows : cols;
        int matches = 0;
        for (const FormLineStruct& l : found) {
            // Swaps the axes so that one comparison serves both directions: pos lies across the
            // rule, s and e are its ends along it.
            const double pos = across ? l.y1 : l.x1, want = across ? r.y0 : r.x0;
            const double s = across ? l.x1 : l.y1, e = across ? l.x2 : l.y2;
            const double ws = across ? r.x0 : r.y0, we = across ? r.x1 : r.y1;
            // If a rule is found in two pieces, each piece misses an end and the rule scores 0;
            // found twice, it scores 2.
            if (std::fabs(pos - want) <= 1 && std::fabs(s - ws) <= 3 && std::fabs(e - we) <= 3) ++matches;
        }
        EXPECT_EQ(matches, 1) << (across ? "row " : "column ") << (across ? r.y0 : r.x0) << "\n"
                              << Describe(found);
    }
    // The loop above cannot notice extra lines, such as one made from text; the totals do.
    EXPECT_EQ(rows.size(), horizontalRules) << Describe(rows);
    EXPECT_EQ(cols.size(), verticalRules) << Describe(cols);
}

TEST(DirLine, VerticalRulesAndGrayImages) {
    RuledForm form(kWidth, kHeight);
    form.VRule(500, 100, 1500, 3).VRule(900, 300, 1300, 2).HRule(100, 1100, 1600, 3);
    // The same form has to give the same lines at each bit depth.
    for (int bits : {1, 8, 24}) {
        SCOPED_TRACE(bits);
        CRawImage image = form.Image(bits);
        CDirLine vertical;
        const std::vector<FormLineStruct> v = Detect(vertical, image, 0);
        ASSERT_EQ(v.size(), 2u) << Describe(v);
        // Columns 500 to 502 have their middle at 501. The list is ordered by column, so the rule
        // at 900 comes second.
        EXPECT_NEAR(v[0].x1, 501, 1);
        EXPECT_EQ(v[0].y1, 100);
        EXPECT_EQ(v[0].y2, 1499);
        EXPECT_NEAR(v[0].dThickness, 3, 0.25);
        // A vertical line runs from top to bottom and y grows downward, so its angle is minus a
        // quarter turn.
        EXPECT_NEAR(v[0].dAngle, -1.5708, 0.01);
        EXPECT_NEAR(v[1].x1, 900, 1);
        EXPECT_EQ(v[1].y1, 300);
        CDirLine horizontal;
        const std::vector<FormLineStruct> h = Detect(horizontal, image, 1);
        ASSERT_EQ(h.size(), 1u) << Describe(h);
        EXPECT_NEAR(h[0].y1, 1601, 1);
    }
}

TEST(DirLine, SlantedRulesGoByTheSkew) {
    RuledForm form(kWidth, kHeight);
    const double t8 = std::tan(8 * M_PI / 180), t6 = std::tan(6 * M_PI / 180);
    // Rising to the right means a falling y: at 8 degrees, 800 columns lift the end by about 112
    // rows, and the angle counts as positive.
    form.Rule(100, 350, 900, 350 - 800 * t8, 3);
    form.Rule(100, 1150, 900, 1150 - 800 * t6, 3);
    CRawImage image = form.Image(1);
    CDirLine d;
    const std::vector<FormLineStruct> lines = Detect(d, image, 1);
    ASSERT_EQ(lines.size(), 2u) << Describe(lines);
    EXPECT_NEAR(lines[0].dAngle, 8 * M_PI / 180, 0.005);
    EXPECT_NEAR(lines[1].dAngle, 6 * M_PI / 180, 0.005);
    // With a skew of 0 the line at 8 degrees is dropped and the one at 6 stays, so the limit lies
    // between them.
    EXPECT_EQ(d.DeleteSlantLine(0), 0);
    ASSERT_EQ(d.m_nLines, 1);
    EXPECT_NEAR(d.m_Lines[0].dAngle, 6 * M_PI / 180, 0.005);
}

TEST(DirLine, RectanglesWithoutBandsAreRefused) {
    RuledForm form(200, 100);
    form.HRule(10, 190, 50, 2).VRule(100, 5, 95, 2);
    CRawImage image = form.Image(1);
    struct Case {
        int direction;
        tagRECT rect;
        int rc;
    };
    // Edges are inclusive, so with 200 columns a right edge of 200 is one too far. Equal edges
    // leave a single row or column across the scan, which is refused; three rows or four columns
    // are enough.
    const Case cases[] = {
        {1, {0, 50, 199, 50}, -1},   // one row
        {0, {100, 0, 100, 99}, -1},  // one column
        {1, {0, 60, 199, 40}, -1},   // reversed
        {1, {0, -5, 199, 99}, -1},   // above the image
        {0, {0, 0, 200, 99}, -1},    // beyond the right edge
        {1, {0, 49, 199, 51}, 0},
        {0, {99, 0, 102, 99}, 0},
    };
    for (const Case& c : cases) {
        CDirLine d;
        ParameterStruct p = FrameDetectParams();
        d.SetDetectParams(c.direction, p);
        EXPECT_EQ(d.Detect(image, c.rect), c.rc) << c.rect.left << "," << c.rect.top << "," << c.rect.right << ","
                                                 << c.rect.bottom;
    }
    CDirLine d;
    EXPECT_EQ(d.BuildConnTree(image, tagRECT{0, 0, 199, 99}), 0) << "defaults without parameters";
    CRawImage odd;
    odd.Init(16, 16, 8, 300);
    // Just the depth field changes, the buffer stays that of a 16 x 16 gray image; the answer to
    // this depth is -2.
    odd.m_nBitCount = 32;
    EXPECT_EQ(d.BuildConnTree(odd, tagRECT{0, 0, 3, 3}), -2);
    odd.m_nBitCount = 8;
    // The image is 200 wide, so a right edge of 200 lies outside. BuildConnTree reports this as
    // -3, where Detect says -1.
    EXPECT_EQ(d.BuildConnTree(image, tagRECT{0, 0, 200, 99}), -3);
}

TEST(DirLine, ShortChainsAreNoLines) {
    for (int length : {29, 30}) {
        RuledForm form(300, 200);
        form.HRule(100, 100 + length, 100, 2);
        CRawImage image = form.Image(1);
        CDirLine d;
        Detect(d, image, 1);
        // 30 columns are enough for a merged line and 29 are not; either way the rule is too short
        // for the final list.
        EXPECT_EQ(d.m_nMergedLines, length >= 30 ? 1 : 0) << length;
        EXPECT_EQ(d.m_nLines, 0) << "shorter than the least length";
    }
}

TEST(DirLine, CharacterSize) {
    {
        RuledForm form(kWidth, kHeight);
        form.HRule(100, 1100, 300, 2).Text(100, 700, 10, 24, 36, 4, 10, 3);
        CRawImage image = form.Image(1);
        CDirLine d;
        Detect(d, image, 1);
        // Ten glyphs are not enough to measure, so the sizes fall back to 40 x 20.
        EXPECT_EQ(d.m_nCharWidth, 40) << "too few components";
        EXPECT_EQ(d.m_nCharHeight, 20);
    }
    {
        // Rows of 24 x 36 glyphs over the whole page: a component spans
        // 23 columns and 35 rows.
        RuledForm form(kWidth, kHeight);
        // 24 rows of 30 glyphs make 720 components, enough to measure.
        for (int y = 60; y + 36 < kHeight; y += 70) form.Text(40, y, 30, 24, 36, 4, 14, static_cast<uint32_t>(y));
        CRawImage image = form.Image(1);
        CDirLine d;
        Detect(d, image, 1);
        // The size is the last coordinate minus the first, so 24 x 36 pixels yield 23 and 35.
        EXPECT_EQ(d.m_nCharWidth, 23);
        EXPECT_EQ(d.m_nCharHeight, 35);
        EXPECT_EQ(d.m_nLines, 0) << Describe(std::vector<FormLineStruct>(d.m_Lines.begin(), d.m_Lines.end()));
    }
    {
        // Fixed sizes win.
        RuledForm form(300, 300);
        CRawImage image = form.Image(1);
        CDirLine d;
        ParameterStruct p = FrameDetectParams();
        // Non-zero sizes are taken over as they are; this blank page has no glyphs to measure.
        p.nCharWidth = 33;
        p.nCharHeight = 44;
        d.SetDetectParams(1, p);
        EXPECT_EQ(d.Detect(image, Whole(image)), 0);
        EXPECT_EQ(d.m_nCharWidth, 33);
        EXPECT_EQ(d.m_nCharHeight, 44);
    }
}

TEST(DirLine, TallRectanglesGetEnoughBands) {
    // More than 100 bands of 400 rows.
    RuledForm form(64, 41000);
    // Row 40,500 lies past the first 100 bands, which cover 40,000 rows, so the rule would be lost
    // if the bands stopped there.
    form.HRule(2, 62, 40500, 2);
    CRawImage image = form.Image(1);
    CDirLine d;
    int rc = 1;
    Detect(d, image, 1, &rc);
    EXPECT_EQ(rc, 0);
    // 41,000 / 400 = 102.5, rounded up.
    EXPECT_EQ(d.m_nBands, 103);
    EXPECT_EQ(d.m_nLines, 1);
}

TEST(DirLine, RunSmoothingPaintsColumnGaps) {
    // A rule with one-pixel holes across it: the column scan closes them.
    RuledForm form(400, 100);
    form.HRule(50, 350, 40, 5);
    // Clears single pixels in row 42, the middle of rows 40 to 44; left open, each would split its
    // column into two runs of two pixels.
    for (int x = 60; x < 340; x += 10) form.Fill(x, 42, x + 1, 43, false);
    CRawImage image = form.Image(1);
    CDirLine d;
    const std::vector<FormLineStruct> lines = Detect(d, image, 1);
    ASSERT_EQ(lines.size(), 1u) << Describe(lines);
    EXPECT_NEAR(lines[0].dThickness, 5, 0.01);
    // Detect writes into the image it is given, so a caller who needs the original pixels has to
    // keep a copy. Pixel 60 is in byte 7 under the mask 0x80 >> 4 = 0x08, as the leftmost pixel is
    // the highest bit.
    EXPECT_TRUE(image.m_lpRows[42][60 >> 3] & (0x80 >> (60 & 7))) << "the gap is painted black";
}

TEST(DirLine, MergeLineJoinsPieces) {
    RuledForm form(kWidth, 300);
    form.HRule(100, 600, 100, 2).HRule(640, 1100, 100, 2).HRule(100, 1100, 200, 2);
    CRawImage image = form.Image(1);
    CDirLine d;
    ASSERT_EQ(Detect(d, image, 1).size(), 3u);
    // An index past the list and a line merged with itself are both refused.
    EXPECT_EQ(d.MergeLine(0, 5, 1), -1);
    EXPECT_EQ(d.MergeLine(0, 0, 1), -1);
    ASSERT_EQ(d.MergeLine(0, 1, 1), 0);
    ASSERT_EQ(d.m_nLines, 2);
    EXPECT_EQ(d.m_Lines[0].x1, 100);
    EXPECT_EQ(d.m_Lines[0].x2, 1099);
    // Column 620 lies in the former gap; rows 100 and 101 average to 100.5.
    EXPECT_NEAR(d.fYofLine(d.m_Lines[0], 620), 100.5, 0.01);
    // A line inside another gives way to the outer one.
    d.m_Lines[1].x1 = 300;
    ASSERT_EQ(d.MergeLine(1, 0, 0), 0);
    EXPECT_EQ(d.m_Lines[1].x1, 100);
    EXPECT_EQ(d.m_Lines[1].y1, 100);
    EXPECT_EQ(d.m_nLines, 2);
}

TEST(DirLine, Geometry) {
    struct Case {
        tagPOINT a, b;
        double angle;
    };
    // y grows downward, so going from (0, 10) to (10, 0) is +45 degrees. For pairs that run
    // leftward atan alone gives the opposite direction, so pi is added or taken off: 45 - 180 =
    // -135. The shortened pi matters, because EXPECT_DOUBLE_EQ allows a difference of just a few
    // units in the last place.
    const Case cases[] = {
        {{0, 0}, {10, 0}, 0},
        {{0, 10}, {10, 0}, std::atan(1.0)},
        {{10, 0}, {0, 10}, std::atan(1.0) - 3.1415926535},
        {{10, 10}, {0, 0}, std::atan(-1.0) + 3.1415926535},
        {{5, 5}, {5, 0}, 1.57079632675},
        {{5, 5}, {5, 9}, -1.57079632675},
        {{5, 5}, {5, 5}, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CDirLine::GetAngle(c.a, c.b), c.angle) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;

    CDirLine d;
    ChainStruct chain = ChainStruct();
    // y = 2x + 1 through (0, 1), (1, 3), (2, 5).
    chain.n = 3;
    // Least squares by hand: slope (3 * 13 - 3 * 9) / (3 * 5 - 3 * 3) = 2, offset (9 - 2 * 3) / 3
    // = 1, so at 4 the value is 9.
    chain.dSumX = 3;
    chain.dSumY = 9;
    chain.dSumXX = 5;
    chain.dSumXY = 13;
    EXPECT_DOUBLE_EQ(d.fYofChain(chain, 4), 9);
    chain.n = 1;
    // The slope's divisor is now 1 * 4 - 2 * 2 = 0, so no line can be fitted.
    chain.dSumX = 2;
    chain.dSumXX = 4;
    chain.dSumY = 7;
    EXPECT_DOUBLE_EQ(d.fYofChain(chain, 4), 7) << "one point: its position";
    // With no points at all the sum of 7 comes back, so n = 0 does not end up as a divisor.
    chain.n = 0;
    chain.dSumX = chain.dSumXX = 0;
    EXPECT_DOUBLE_EQ(d.fYofChain(chain, 4), 7);
    FormLineStruct l = FormLineStruct();
    // No merged line is attached, so the value comes from the end points: 10 + 10 * 50 / 100 = 15.
    l.nIndex = -1;
    l.x1 = 0;
    l.y1 = 10;
    l.x2 = 100;
    l.y2 = 20;
    EXPECT_DOUBLE_EQ(d.fYofLine(l, 50), 15);
    // Both ends now share x = 0; the first y is returned where the slope would divide by zero.
    l.x2 = 0;
    EXPECT_DOUBLE_EQ(d.fYofLine(l, 50), 10);
    int a[2] = {0, 0}, b[2] = {3, 5};
    // The square root of 3 * 3 + 5 * 5 = 34 is about 5.83, rounded to 6.
    EXPECT_EQ(CDirLine::do_sqrt(a, b), 6);
}

TEST(DirLine, ValleysOfGrayProfiles) {
    struct Case {
        std::vector<uint8_t> profile;
        std::vector<LineValleyStruct> valleys;  // coordinate unused
    };
    // In the first profile the levels of 100 sit at 2 and 3, and the wider pair 1 to 5 reaches
    // into the bright pixels around them. The second falls by just 20, short of the 30 passed
    // below.
    const Case cases[] = {
        {{200, 200, 100, 100, 200, 200}, {{0, 1, 5, 2, 3, 200, 100}}},
        {{200, 190, 180, 190, 200}, {}},  // shallower than the depth
        // Two valleys: the second fall starts from high up.
        {{220, 60, 220, 220, 50, 220}, {{0, 0, 3, 1, 1, 220, 60}, {0, 3, 5, 4, 4, 220, 50}}},
    };
    for (const Case& c : cases) {
        std::vector<LineValleyStruct> out(c.profile.size() + 1);
        // The profile's first value stands for position 10, so the results are absolute positions;
        // the loop adds 10 to the expected ones.
        const int n = CDirLine::ValleyDetect(c.profile.data(), 10, 10 + static_cast<int>(c.profile.size()) - 1,
                                             out.data(), 30, 14);
        ASSERT_EQ(n, static_cast<int>(c.valleys.size()));
        for (int i = 0; i < n; ++i) {
            const LineValleyStruct& e = c.valleys[static_cast<size_t>(i)];
            EXPECT_EQ(out[i].nOuterStart, e.nOuterStart + 10);
            EXPECT_EQ(out[i].nOuterEnd, e.nOuterEnd + 10);
            EXPECT_EQ(out[i].nCoreStart, e.nCoreStart + 10);
            EXPECT_EQ(out[i].nCoreEnd, e.nCoreEnd + 10);
            EXPECT_EQ(out[i].nMaxLevel, e.nMaxLevel);
            EXPECT_EQ(out[i].nMinLevel, e.nMinLevel);
        }
    }
}

}  // namespace

namespace {

TEST(DirLine, SkewFromALongRuleAndOtherEntries) {
    RuledForm form(kWidth, kHeight);
    const double slope = std::tan(1.0 * M_PI / 180);
    form.Rule(100, 900, 1100, 900 - 1000 * slope, 2).HRule(100, 400, 300, 2);
    form.Text(100, 1200, 8, 24, 36, 4, 10, 9);
    CRawImage image = form.Image(1);
    CDirLine d;
    ParameterStruct p = FrameDetectParams();
    d.SetDetectParams(1, p);
    // The long rule climbs about 17 rows over 1,000 columns; the level one of 300 columns would
    // pull the result to 0 if it took part.
    EXPECT_NEAR(d.GetSkewAngle(image), 1.0 * M_PI / 180, 0.002) << "the longest rule; the short one is too short";
    FormLineStruct top = FormLineStruct();
    EXPECT_NEAR(d.GetFirstLongLine(image, Whole(image), top, 1), 1.0 * M_PI / 180, 0.002);
    RuledForm blank(kWidth, kHeight);
    CRawImage none = blank.Image(1);
    // -100 says that no rule was found; 0 could not, being a valid skew.
    EXPECT_EQ(d.GetSkewAngle(none), -100);

    // Three equal bands find what the 400-row bands find.
    d.SetDetectParams(1, p);
    ASSERT_EQ(d.Detect(image, Whole(image), 3), 0);
    ASSERT_EQ(d.m_nLines, 2);
    EXPECT_NEAR(d.m_Lines[0].y1, 300, 1);
    // A band count passed in is refused at 101 and at 0, although the default bands of 400 rows
    // may number more than 100.
    EXPECT_EQ(d.Detect(image, Whole(image), 101), -1);
    EXPECT_EQ(d.Detect(image, Whole(image), 0), -1);

    // The components of one tree over the rectangle: eight glyphs.
    CConnTree* tree = d.GetAllConnComps(image, tagRECT{90, 1190, 400, 1250});
    // Rows 1190 to 1250 keep both rules out of the tree: the slanted one starts at row 900 and
    // rises from there, the other is at 300.
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->ComponentCount(), 8);
}

}  // namespace
