/*
 * Draws ruled forms with known geometry, runs CFrameLine on the rendered image and compares the
 * detected lines, the skew and the black pixels left after erasing with values worked out by hand.
 * DetectFrame takes the image's address and fills m_HorLine and m_VerLine; EraseLine takes only a
 * type and changes that same image, so detection comes first and the image has to outlive the
 * erasing. The last two tests draw no form: they check the crossing-point geometry and the pixel
 * counters on hand-made input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "image/core/BitPixels.h"
#include "image/core/RawImage.h"
#include "lines/ruling/FrameLine.h"
#include "support/RuledForm.h"

namespace {

using pxtest::RuledForm;

// Right and bottom name the last column and row, not one past them: a 1240 x 1754 form gives 0, 0,
// 1239, 1753.
tagRECT Whole(const CRawImage& image) { return tagRECT{0, 0, image.m_nWidth - 1, image.m_nHeight - 1}; }

// One text line per detected line. It is streamed into assertions, and gtest evaluates that part
// only when the assertion fails, so passing runs do not pay for it.
std::string Describe(const CDirLine& d) {
    std::string s;
    for (int i = 0; i < d.m_nLines; ++i) {
        const FormLineStruct& l = d.m_Lines[static_cast<size_t>(i)];
        s += "(" + std::to_string(l.x1) + "," + std::to_string(l.y1) + ")-(" + std::to_string(l.x2) + "," +
             std::to_string(l.y2) + ") a=" + std::to_string(l.dAngle) + " q=" + std::to_string(l.dQuality) +
             " slant=" + std::to_string(l.nSlant) + "\n";
    }
    return s;
}

bool Black(const CRawImage& image, int x, int y) { return pxbits::Black(image.m_lpRows[y], x); }

// Right and bottom are exclusive here, unlike in Whole: a rule 3 thick drawn at y = 800 fills rows
// 800 to 802 and is covered by top 800, bottom 803.
int BlackIn(const CRawImage& image, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) n += Black(image, x, y);
    return n;
}

TEST(FrameLine, SkewFromTheRulesAndSlantMarks) {
    struct Case {
        const char* name;
        std::function<void(RuledForm&)> draw;
        double skew;
        int slanted;  // horizontal lines with the slant mark
    };
    // Rules rising 1.5 degrees to the right: dy = -tan(1.5 deg) * dx.
    const double rise = std::tan(1.5 * 3.14159265358979 / 180);
    // The lambdas that use rise capture by reference, so rise has to stay alive until the loop
    // below has drawn the last case.
    const std::vector<Case> cases = {
        {"level rules", [](RuledForm& f) { for (int y = 200; y < 1400; y += 300) f.HRule(100, 1100, y, 3); }, 0, 0},
        {"rules rising 1.5 degrees",
         [&](RuledForm& f) {
             // Four rules, at y = 300, 600, 900 and 1200. Over 1000 columns each climbs about 26
             // pixels; y grows downward, so climbing means subtracting, and the expected skew is
             // positive: 1.5 degrees = 0.0262 radians.
             for (int y = 300; y < 1500; y += 300) f.Rule(100, y, 1100, y - 1000 * rise, 3);
         },
         0.0262, 0},
        {"rising rules with one 15 degrees off",
         [&](RuledForm& f) {
             for (int y = 300; y < 1300; y += 300) f.Rule(100, y, 1100, y - 1000 * rise, 3);
             // The odd rule is 15 degrees off the tilted rules, hence 16.5 from level. It climbs
             // about 178 pixels, from y = 1600 to 1422, and so stays clear of the lowest parallel
             // rule at 1200.
             const double steep = std::tan((15 + 1.5) * 3.14159265358979 / 180);
             f.Rule(200, 1600, 800, 1600 - 600 * steep, 3);
         },
         0.0262, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuledForm form(1240, 1754);
        c.draw(form);
        CRawImage image = form.Image(1);
        CFrameLine frame;
        ASSERT_EQ(frame.DetectFrame(&image, Whole(image)), 0);
        EXPECT_EQ(frame.m_VerLine.m_nLines, 0) << Describe(frame.m_VerLine);
        // The tolerance of 0.003 radians is about 0.17 degrees. In the third case a plain mean of
        // the five angles would be (4 * 1.5 + 16.5) / 5 = 4.5 degrees, so the check holds only if
        // the slanted rule does not pull the skew along.
        EXPECT_NEAR(frame.m_dSkew, c.skew, 0.003) << Describe(frame.m_HorLine);
        int slanted = 0;
        // Summing works as a count because the mark is expected to be 0 or 1.
        for (int i = 0; i < frame.m_HorLine.m_nLines; ++i) slanted += frame.m_HorLine.m_Lines[i].nSlant;
        EXPECT_EQ(slanted, c.slanted) << Describe(frame.m_HorLine);
    }
}


TEST(FrameLine, PiecesAreJoinedUnlessLinesCrossTheGap) {
    struct Case {
        const char* name;
        std::function<void(RuledForm&)> draw;
        int lines;  // horizontal lines after DetectFrame
        int verticals;
    };
    // Leaves columns 600 to 629 of the rule empty. Each vertical is 2 wide and runs from y = 800
    // to 1000, so one placed in those columns passes through the gap at row 900 without filling
    // it.
    auto pieces = [](RuledForm& f, std::vector<int> verticals) {
        f.HRule(100, 600, 900, 3).HRule(630, 1100, 900, 3);
        for (int x : verticals) f.VRule(x, 800, 1000, 2);
    };
    // The gaps of 30 and 45 lie on either side of the fallback character width of 40 checked
    // below. The two cases with verticals share the same gap and differ only in how many lines
    // cross it: two still let the pieces join, three keep them apart.
    const std::vector<Case> cases = {
        {"rule broken by 5 pixels", [](RuledForm& f) { f.HRule(100, 600, 900, 2).HRule(605, 1100, 900, 2); }, 1, 0},
        {"gap of 30 crossed by two lines", [&](RuledForm& f) { pieces(f, {607, 619}); }, 1, 2},
        {"gap of 30 crossed by three lines", [&](RuledForm& f) { pieces(f, {604, 613, 622}); }, 2, 3},
        {"gap of 45", [](RuledForm& f) { f.HRule(100, 600, 900, 3).HRule(645, 1100, 900, 3); }, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuledForm form(1240, 1754);
        c.draw(form);
        CRawImage image = form.Image(1);
        CFrameLine frame;
        ASSERT_EQ(frame.DetectFrame(&image, Whole(image)), 0);
        // No text: the character size falls back to 40 x 20.
        EXPECT_EQ(frame.m_HorLine.m_nCharWidth, 40);
        // Has to be an ASSERT: c.lines - 1 is used as an index below, and a shorter list would be
        // read past its last line.
        ASSERT_EQ(frame.m_HorLine.m_nLines, c.lines) << Describe(frame.m_HorLine);
        EXPECT_EQ(frame.m_VerLine.m_nLines, c.verticals) << Describe(frame.m_VerLine);
        // Lines are expected from left to right. When the pieces were joined, entry 0 is also the
        // last entry and must span the whole rule, 100 to 1099; otherwise the two checks look at
        // the outer ends of two pieces.
        EXPECT_EQ(frame.m_HorLine.m_Lines[0].x1, 100);
        EXPECT_EQ(frame.m_HorLine.m_Lines[static_cast<size_t>(c.lines - 1)].x2, 1099);
    }
}

// A rule H across a rule V; V carries an erase mark, H either none (and
// too low a quality for the eraser's threshold) or mark 5.
TEST(FrameLine, MarkFiveSparesTheLineAndStopsTheCrossingSegment) {
    RuledForm form(1240, 1754);
    form.HRule(100, 1100, 800, 3).VRule(600, 400, 1200, 3);
    for (int hMark : {0, 5}) {
        SCOPED_TRACE(hMark);
        CRawImage image = form.Image(1);
        CFrameLine frame;
        ASSERT_EQ(frame.DetectFrame(&image, Whole(image)), 0);
        ASSERT_EQ(frame.m_HorLine.m_nLines, 1) << Describe(frame.m_HorLine);
        ASSERT_EQ(frame.m_VerLine.m_nLines, 1) << Describe(frame.m_VerLine);
        frame.m_HorLine.m_Lines[0].nErase = hMark;
        frame.m_VerLine.m_Lines[0].nErase = 1;
        frame.SetEraseLineParams(1.1f, 80);
        ASSERT_EQ(frame.EraseLine(3), 0);
        // Two lines, each cut into two pieces, each piece stored once per direction: 2 * 2 * 2 =
        // 8. Entries 0 to 3 belong to H and 4 to 7 to V.
        ASSERT_EQ(frame.m_nSegs, 2 * 4);  // H and V each cut in two
        // Steps by pairs: the even entry runs forward, and the odd one after it is the same piece
        // with its end points swapped and its angle turned by pi.
        for (int k = 0; k < frame.m_nSegs; k += 2) {
            const FrameLineSegStruct& f = frame.m_Segs[static_cast<size_t>(k)];
            const FrameLineSegStruct& r = frame.m_Segs[static_cast<size_t>(k + 1)];
            EXPECT_EQ(f.nLine, k < 4 ? 0 : 1);
            EXPECT_EQ(r.x1, f.x2);
            EXPECT_EQ(r.y2, f.y1);
            // H runs at 0 (reversed: -pi), V at -pi/2 (reversed: pi/2).
            EXPECT_NEAR(f.dAngle, k < 4 ? 0 : -1.5708, 1e-3);
            EXPECT_NEAR(r.dAngle, k < 4 ? -3.14159 : 1.5708, 1e-3);
        }
        // V fills columns 600 to 602. The two windows stop about 10 rows above and below H,
        // because what remains at the crossing depends on hMark and is checked separately.
        EXPECT_EQ(BlackIn(image, 590, 400, 612, 790), 0);
        EXPECT_EQ(BlackIn(image, 590, 812, 612, 1200), 0);
        // Away from V the rule H is whole.
        EXPECT_EQ(BlackIn(image, 100, 800, 590, 803), 3 * 490);
        EXPECT_EQ(BlackIn(image, 612, 800, 1100, 803), 3 * 488);
        // Unmarked, H lets V's segment run on across it; mark 5 stops it
        // there, and V's end patches at the crossing cut through H.
        EXPECT_EQ(BlackIn(image, 599, 800, 604, 803), hMark == 0 ? 15 : 0);

        // A second type-3 erasure changes nothing.
        form.PaintInto(image);
        // The form is painted back into the same object because the frame still works on the image
        // whose address DetectFrame received. With the rules black again, an unchanged count shows
        // that the repeated call returns 0 without erasing.
        CRawImage before = image;
        EXPECT_EQ(frame.EraseLine(3), 0);
        EXPECT_EQ(BlackIn(image, 0, 0, 1240, 1754), BlackIn(before, 0, 0, 1240, 1754));
    }
}

TEST(FrameLine, EraseTypes) {
    RuledForm form(1240, 1754);
    form.HRule(100, 1100, 800, 3).VRule(600, 400, 1200, 3);
    struct Case {
        int type, rc;
        bool erased;
    };
    // rc and erased are separate because type 0 succeeds without touching a pixel. Types 1 to 3
    // erase, and the values just outside, -1 and 4, are refused with the image left as it was.
    for (const Case& c : {Case{0, 0, false}, Case{1, 0, true}, Case{2, 0, true}, Case{3, 0, true}, Case{4, -1, false},
                          Case{-1, -1, false}}) {
        SCOPED_TRACE(c.type);
        CRawImage image = form.Image(1);
        CFrameLine frame;
        // Erasing without a detection detects first; without an image it fails.
        EXPECT_EQ(frame.EraseLine(c.type), -1);
        // The refused calls come before the valid one on the same frame, so this also checks that
        // a failed detection does not spoil the next.
        CRawImage empty;
        EXPECT_EQ(frame.DetectFrame(&empty, Whole(image)), -1);
        EXPECT_EQ(frame.DetectFrame(nullptr, Whole(image)), -1);
        ASSERT_EQ(frame.DetectFrame(&image, Whole(image)), 0);
        EXPECT_EQ(frame.EraseLine(c.type), c.rc);
        // Both windows end 40 pixels short of the other rule, so leftovers at the crossing cannot
        // affect the result.
        EXPECT_EQ(BlackIn(image, 100, 790, 560, 810) == 0, c.erased);
        EXPECT_EQ(BlackIn(image, 590, 400, 612, 760) == 0, c.erased);
    }
}

TEST(FrameLine, CrossPoints) {
    struct Case {
        tagPOINT a1, a2, b1, b2, p;
    };
    const std::vector<Case> cases = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, {5, 5}},
        {{0, 0}, {10, 10}, {10, 0}, {0, 10}, {5, 5}},      // second line right to left
        {{0, 0}, {30, 10}, {10, 0}, {10, 50}, {10, 3}},     // y = 3.33 rounds down
        {{0, 0}, {20, 10}, {15, 0}, {15, 50}, {15, 8}},     // y = 7.5 rounds up
        {{0, 0}, {10, 0}, {0, 5}, {10, 5}, {-1, -1}},       // parallel
        {{100, 300}, {500, 320}, {700, -50}, {690, 900}, {0, 0}},
    };
    for (size_t i = 0; i + 1 < cases.size(); ++i) {
        const Case& c = cases[i];
        // This overload takes four points and returns the crossing, with (-1, -1) for parallel
        // lines. The one used further down takes two lines, returns a status and hands the point
        // back through its argument.
        const tagPOINT p = CFrameLine::GetCrossPoint(c.a1, c.a2, c.b1, c.b2);
        EXPECT_EQ(p.x, c.p.x) << i;
        EXPECT_EQ(p.y, c.p.y) << i;
    }
    // Lines: near-parallel ones do not cross, a crossing far off a segment
    // is -2, one within the tolerance is 0.
    auto line = [](int x1, int y1, int x2, int y2) {
        FormLineStruct l = {};
        l.x1 = x1;
        l.y1 = y1;
        l.x2 = x2;
        l.y2 = y2;
        l.dAngle = CDirLine::GetAngle(tagPOINT{x1, y1}, tagPOINT{x2, y2});
        return l;
    };
    CFrameLine frame;
    tagPOINT p = {0, 0};
    // These lines do meet on paper, at x = 91 where 90 + 0.11 * x reaches 100, but only about 6
    // degrees separate them, which counts as parallel. The next call reverses the second line, and
    // the answer must not depend on its direction.
    EXPECT_EQ(frame.GetCrossPoint(line(0, 100, 1000, 100), line(0, 90, 1000, 200), p, 5), -1);
    EXPECT_EQ(frame.GetCrossPoint(line(0, 100, 1000, 100), line(1000, 200, 0, 90), p, 5), -1);
    // The crossing (520, 100) lies 20 beyond the end of the first line at 500. A tolerance of 5
    // rejects it and exactly 20 accepts it, so the limit is inclusive.
    EXPECT_EQ(frame.GetCrossPoint(line(0, 100, 500, 100), line(520, 0, 520, 400), p, 5), -2);
    EXPECT_EQ(frame.GetCrossPoint(line(0, 100, 500, 100), line(520, 0, 520, 400), p, 20), 0);
    EXPECT_EQ(p.x, 520);
    EXPECT_EQ(p.y, 100);
}

TEST(FrameLine, PixelCountersAlongDigitalLines) {
    CRawImage image;
    ASSERT_TRUE(image.Init(100, 20, 1, 300));
    // Row 10 gets 60 black pixels, row 11 gets 10 and column 90 gets 10, in rows 3 to 12. The
    // accepted horizontal cases stop at column 85 or before, so that the vertical stroke never
    // adds to their counts.
    for (int x = 20; x < 80; ++x) pxbits::SetBlack(image.m_lpRows[10], x);
    for (int x = 30; x < 40; ++x) pxbits::SetBlack(image.m_lpRows[11], x);
    for (int y = 3; y < 13; ++y) pxbits::SetBlack(image.m_lpRows[y], 90);
    struct Case {
        bool vertical;
        int x1, y1, x2, y2, single, count;
    };
    // With single = 1 only pixels on the path count; with 0 a black neighbour across the path is
    // enough, so column 91 sees the stroke in column 90. In the case two rows down, 85 / 2 = 42
    // columns stay on row 10, of which 20 to 41 are black, giving 22; the next 42 run on row 11
    // past its black part.
    const std::vector<Case> cases = {
        {false, 0, 10, 85, 10, 1, 60},
        {false, 85, 10, 0, 10, 1, 60},   // end points in either order
        {false, 0, 11, 85, 11, 1, 10},
        {false, 0, 12, 85, 12, 0, 10},   // row 11 through the three-row test
        {false, 0, 13, 85, 13, 0, 0},
        {false, 0, 10, 79, 10, 1, 59},   // the right end column is not counted
        {false, 0, 10, 85, 12, 1, 22},   // two rows down: 42 columns per row
        {false, 0, 1, 85, 1, 1, -1},     // rows 1 and height - 2 are refused
        {false, 0, 18, 85, 18, 1, -1},
        {false, 0, 10, 100, 10, 1, -1},  // beyond the width
        {false, 0, 10, 40, 19, 1, -1},   // too steep
        {true, 90, 0, 90, 19, 1, 10},
        {true, 91, 0, 91, 19, 1, 0},
        {true, 91, 0, 91, 19, 0, 10},
        {true, 90, 5, 90, 12, 1, 8},     // both end rows counted
        {true, 1, 0, 1, 19, 1, -1},
        {true, 97, 0, 97, 19, 1, -1},
        {true, 90, 0, 95, 19, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + " " + std::to_string(c.x2) + "," +
                     std::to_string(c.y2));
        const int n = c.vertical ? CFrameLine::ExVerLine(image, c.x1, c.y1, c.x2, c.y2, c.single)
                                 : CFrameLine::ExHorLine(image, c.x1, c.y1, c.x2, c.y2, c.single);
        EXPECT_EQ(n, c.count);
    }
    // Row 10 and columns 0 to 99 lie inside this image, so the -1 here is for the depth: the
    // counters accept 1-bit images and refuse 8-bit ones.
    CRawImage gray;
    ASSERT_TRUE(gray.Init(100, 20, 8, 300));
    EXPECT_EQ(CFrameLine::ExHorLine(gray, 0, 10, 99, 10, 1), -1);
}

}  // namespace
