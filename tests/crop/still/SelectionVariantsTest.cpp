// The crop object's older selection variants, each by direct calls and
// against its live twin where it has one.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "crop/still/CloudGeneral.h"
#include "lines/card/PXLineDetector.h"
#include "support/MeasuresDraw.h"

using libIPLayout::TextLineInfo;

namespace {

// The angle is whatever the caller passes, 0 by default, and isn't derived from the end points, so
// a vertical line made without one carries angle 0.
LIINE_INFO Line(int x1, int y1, int x2, int y2, int angle = 0) {
    LIINE_INFO l{};
    l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2, l.angle = angle;
    // Lines may span the int range: the length in double, held within it.
    l.length = static_cast<int>(std::min<double>(INT_MAX, std::hypot(static_cast<double>(x2) - x1,
                                                                     static_cast<double>(y2) - y1)));
    return l;
}

// Index order is left 0, right 1, top 2, bottom 3; the tests below read candidates back by these
// same indices.
FOUR_LIINES Quad(const LIINE_INFO& left, const LIINE_INFO& right, const LIINE_INFO& top, const LIINE_INFO& bottom) {
    FOUR_LIINES q{};
    q.lines[0] = left, q.lines[1] = right, q.lines[2] = top, q.lines[3] = bottom;
    return q;
}

// Corners come in the order left-top, right-top, left-bottom, right-bottom. The sides run
// downwards and the top and bottom lines run rightwards, so neighbouring lines share an end point
// exactly and have no gap at a corner.
FOUR_LIINES QuadOf(tagPOINT lt, tagPOINT rt, tagPOINT lb, tagPOINT rb) {
    return Quad(Line(lt.x, lt.y, lb.x, lb.y), Line(rt.x, rt.y, rb.x, rb.y), Line(lt.x, lt.y, rt.x, rt.y),
                Line(lb.x, lb.y, rb.x, rb.y));
}

// Sets only the working size and leaves the image and the target ratio as constructed. A test that
// needs either must add it to the returned object.
CCloudGeneral Working(int width, int height) {
    CCloudGeneral cg;
    cg.m_nWorkWidth = width;
    cg.m_nWorkHeight = height;
    return cg;
}

// ---- Four-line tests ----

TEST(SelectionVariants, FourLineTestsAgainstTheSlantTest) {
    // Each row holds the answers of two checks on one quad: strict is for Check4LinesValid, slant
    // for SlantCheck4LinesValid. Rows come in pairs around a limit. A side ratio of 1.20 passes
    // the strict check and 1.21 fails it; for the slant check the same step lies between 1.40 and
    // 1.41.
    struct Case {
        const char* what;
        FOUR_LIINES quad;
        float ratio;  // 0: no target ratio
        bool strict, slant;
    };
    // Left side 100, right side 120, 121, 140 or 141 (the live twin's shape).
    const auto sides = [](int right) { return QuadOf({100, 120}, {300, 100}, {100, 220}, {300, 100 + right}); };
    // 300 / 200 gives a ratio of 1.5. A target of 1.2 is then 0.30 away, 1.19 is 0.31 away and
    // 1.09 is 0.41 away, which are the deviations named in the rows below.
    const FOUR_LIINES wide = QuadOf({50, 50}, {350, 50}, {50, 250}, {350, 250});  // dW 300, dH 200
    const Case cases[] = {
        {"sides 120", sides(120), 0, true, true},
        {"sides 121", sides(121), 0, false, true},
        {"sides 140", sides(140), 0, false, true},
        {"sides 141", sides(141), 0, false, false},
        {"deviation 0.30", wide, 1.2f, true, true},
        {"deviation 0.31", wide, 1.19f, false, true},
        {"deviation 0.41", wide, 1.09f, false, false},
        {"higher than wide", QuadOf({100, 20}, {280, 20}, {100, 280}, {280, 280}), 0, false, true},
        // Top and bottom on one row: a zero side divides nothing.
        {"flat", Quad(Line(100, 50, 100, 250), Line(300, 50, 300, 250), Line(50, 100, 350, 100),
                      Line(50, 100, 350, 100)),
         1.5f, false, false},
    };
    for (const Case& c : cases) {
        CCloudGeneral cg = Working(400, 300);
        // The flag and the value go together: a row with ratio 0 switches the target ratio off, so
        // just the shape of the quad is judged.
        cg.m_bDstRatio = c.ratio > 0;
        cg.m_fDstRatio = c.ratio;
        // Each check gets its own copy, so anything one of them does to its argument can't reach
        // the other.
        FOUR_LIINES a = c.quad, b = c.quad;
        EXPECT_EQ(cg.Check4LinesValid(a), c.strict) << c.what;
        EXPECT_EQ(cg.SlantCheck4LinesValid(b), c.slant) << c.what;
    }
}

TEST(SelectionVariants, ClosedRectWithCornersNearTheEnds) {
    // Corners (100, 100), (300, 100), (100, 400), (300, 400); one line stops
    // `gap` short of the left-top corner, along its own axis.
    struct Case {
        // True shortens the left line, false the top line. Both are tried because the corner must
        // lie near the ends of each of the two lines that form it.
        bool leftShort;
        int gap;
        bool slant;
    };
    // The limit is inclusive at 20 pixels, whichever of the two lines is short.
    const Case cases[] = {{true, 20, true}, {true, 21, false}, {false, 20, true}, {false, 21, false}};
    const CCloudGeneral cg = Working(500, 500);
    for (const Case& c : cases) {
        // The line that isn't short overshoots the corner by 10, to 90. With leftShort and gap 21
        // the left line starts at (100, 121), which is 21 pixels from the corner at (100, 100),
        // while the top line starts at (90, 100).
        const int ly = c.leftShort ? 100 + c.gap : 90, tx = c.leftShort ? 90 : 100 + c.gap;
        const FOUR_LIINES q = Quad(Line(100, ly, 100, 410), Line(300, 90, 300, 410), Line(tx, 100, 310, 100),
                                   Line(90, 400, 310, 400));
        FOUR_POINTS pts{};
        EXPECT_EQ(cg.SlantCheckClosedRect(q, pts), c.slant) << c.leftShort << " " << c.gap;
        // Point 3 is the right-bottom corner. After a refusal it still holds the zero from the
        // initialiser, so a caller must not read the points without checking the result.
        EXPECT_EQ(pts.points[3].x, c.slant ? 300 : 0);
        FOUR_POINTS live{};
        // The live check accepts all four cases, so the gap limit is what sets the slant version
        // apart.
        EXPECT_TRUE(cg.CheckClosedRect(q, live));
    }
    // Nearly parallel left and top lines cross beyond the int range.
    const FOUR_LIINES far = Quad(Line(-16000, -16000, 16000, 15999), Line(300, 90, 300, 410),
                                 Line(-16000, -15990, 15999, 16008), Line(90, 400, 310, 400));
    // The two slopes differ by 1 / (32000 x 31999) and the lines start 10 apart, so they meet near
    // x = 10,000,000,000, far above the int limit of about 2,147,000,000. The check has to refuse
    // this instead of converting such a coordinate to int.
    FOUR_POINTS pts{};
    EXPECT_FALSE(cg.SlantCheckClosedRect(far, pts));
}

// ---- Line lists ----

TEST(SelectionVariants, BorderLinesLengthFilterAndLineRect) {
    // The borders expected below follow from this size: the last column is 639 and the last row
    // 479.
    const CCloudGeneral cg = Working(640, 480);
    std::vector<LIINE_INFO> V = {Line(100, 50, 100, 400)};
    std::vector<LIINE_INFO> H = {Line(50, 60, 600, 60), Line(50, 420, 600, 420)};
    // V holds one line and H two. The short list gets both image borders appended after its own
    // line, and the list that already has two stays as it is.
    cg.AddLines(V, H);
    ASSERT_EQ(V.size(), 3u);
    EXPECT_EQ(H.size(), 2u);
    const LIINE_INFO want[2] = {Line(0, 0, 0, 479, 90), Line(639, 0, 639, 479, 90)};
    for (int i = 0; i < 2; ++i) {
        const LIINE_INFO& l = V[static_cast<size_t>(1 + i)];
        EXPECT_EQ(l.x1, want[i].x1);
        EXPECT_EQ(l.y1, want[i].y1);
        EXPECT_EQ(l.x2, want[i].x2);
        EXPECT_EQ(l.y2, want[i].y2);
        EXPECT_EQ(l.angle, 90);
        // The length counts pixels, so it is 480 although the end points 0 and 479 are only 479
        // apart. Line() above would give 479 for the same ends.
        EXPECT_EQ(l.length, 480);
    }
    // Now the roles are swapped: two vertical lines and no horizontal one, so the top and bottom
    // borders are added, with angle 0.
    std::vector<LIINE_INFO> two = {V[0], V[1]}, none;
    cg.AddLines(two, none);
    ASSERT_EQ(none.size(), 2u);
    EXPECT_EQ(two.size(), 2u);
    EXPECT_EQ(none[1].y1, 479);
    EXPECT_EQ(none[1].x2, 639);
    EXPECT_EQ(none[1].angle, 0);
    EXPECT_EQ(none[1].length, 640);

    // min(640, 480) >> 4 = 30.
    std::vector<LIINE_INFO> v = {Line(0, 0, 0, 30), Line(0, 0, 0, 29)}, h = {Line(0, 0, 29, 0), Line(0, 0, 30, 0)};
    // A length equal to the limit stays and 29 goes. The short line is last in v and first in h,
    // so its position in the list can't decide the outcome.
    cg.FilterLinesByLength(v, h);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].length, 30);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].length, 30);

    // The odd start values show that a call with no lines returns 0 and leaves the rectangle
    // alone.
    tagRECT rc{1, 2, 3, 4};
    EXPECT_EQ(cg.CalcAllLineRect({}, {}, rc), 0);
    EXPECT_EQ(rc.left, 1);
    // The first line runs from x 100 back to 90, so both ends of a line must enter the minimum and
    // maximum. Here (639, 479) is the last pixel and still counts as inside.
    EXPECT_EQ(cg.CalcAllLineRect({Line(100, 50, 90, 400)}, {Line(50, 60, 639, 479)}, rc), 1);
    EXPECT_EQ(rc.left, 50);
    EXPECT_EQ(rc.top, 50);
    EXPECT_EQ(rc.right, 639);
    EXPECT_EQ(rc.bottom, 479);
    // x = 640 is one past the last column, which makes the whole result 0; the rectangle isn't
    // clamped to the image.
    EXPECT_EQ(cg.CalcAllLineRect({Line(100, 50, 90, 400)}, {Line(50, 60, 640, 60)}, rc), 0);
    // Extreme coordinates must also end in a plain refusal.
    EXPECT_EQ(cg.CalcAllLineRect({Line(INT_MIN, INT_MIN, INT_MAX, INT_MAX)}, {}, rc), 0);
}

TEST(SelectionVariants, BorderStripFilterOnTwoLists) {
    CRawImage white;
    pxtest::MakeGray(white, 200, 200, 247);
    const CCloudGeneral cg = Working(200, 200);
    // Two lines of each list run 10 to 12 pixels from an image edge and the third runs through the
    // middle. On an evenly bright image the edge lines go and the middle one stays.
    const std::vector<LIINE_INFO> H = {Line(20, 10, 180, 12), Line(20, 100, 180, 100), Line(20, 190, 180, 188)};
    const std::vector<LIINE_INFO> V = {Line(10, 20, 12, 180), Line(190, 20, 188, 180), Line(100, 20, 102, 180)};
    std::vector<LIINE_INFO> h = H, v = V;
    cg.FiltRoteLineTY(white, h, v);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].y1, 100);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].x1, 100);
    // Either list empty: nothing happens to the other.
    for (int emptied = 0; emptied < 2; ++emptied) {
        // The remaining list still has its two edge lines, which the call above removed. A total
        // of 3 therefore means that the filter did nothing at all.
        h = emptied ? H : std::vector<LIINE_INFO>();
        v = emptied ? std::vector<LIINE_INFO>() : V;
        cg.FiltRoteLineTY(white, h, v);
        EXPECT_EQ(h.size() + v.size(), 3u);
    }
}

TEST(SelectionVariants, UnionOfRectanglesAndStoredPoints) {
    tagRECT rc{1, 2, 3, 4};
    CCloudGeneral::GetOutOfRect({}, rc);
    // 1 + 2 + 3 + 4 = 10: an empty list leaves the caller's rectangle unchanged.
    EXPECT_EQ(rc.left + rc.top + rc.right + rc.bottom, 10);
    // Each side of the union comes from a different place in the list, and the negative left edge
    // is kept, not cut at 0.
    CCloudGeneral::GetOutOfRect({tagRECT{10, 20, 30, 40}, tagRECT{-5, 25, 20, 90}, tagRECT{12, 22, 50, 30}}, rc);
    EXPECT_EQ(rc.left, -5);
    EXPECT_EQ(rc.top, 20);
    EXPECT_EQ(rc.right, 50);
    EXPECT_EQ(rc.bottom, 90);

    const CCloudGeneral cg;
    tagPOINT p[4] = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};
    // The points go in as (1, 1), so the zeros afterwards prove that a newly built object
    // overwrites them.
    cg.GetDLPoints(p[0], p[1], p[2], p[3]);
    for (const tagPOINT& q : p) EXPECT_EQ(q.x | q.y, 0);
}

TEST(SelectionVariants, ContinuationWithAThirdAndNineTenths) {
    // a: height 30, mid-y 15; b of height 24 or 21 with the same mid-y.
    const tagRECT a{0, 0, 20, 30};
    // variant is the answer of VsIsValidNNC, live that of IsValidNNC. With b 24 high a gap of 26
    // is accepted and 27 is not, 27 being nine tenths of a's height of 30. Asked for the other
    // direction, the same pair is refused.
    struct Case {
        int gap, top, bottom;
        bool horizontal, variant, live;
    };
    const Case cases[] = {
        {26, 3, 27, true, true, false},  // tolerance 8 here, 6 for the live test
        {27, 3, 27, true, false, false},
        {10, 5, 26, true, false, false},  // heights 30 and 21: 9 apart
        {26, 3, 27, false, false, false},
        {20, 1, 29, true, true, true},
    };
    for (const Case& c : cases) {
        // b starts gap pixels to the right of a, whose right edge is at 20.
        const tagRECT b{20 + c.gap, c.top, 40 + c.gap, c.bottom};
        EXPECT_EQ(CCloudGeneral::VsIsValidNNC(a, b, c.horizontal), c.variant) << c.gap << " " << c.top;
        // The live test is asked only about horizontal pairs, so the live column of the one
        // vertical row isn't checked.
        if (c.horizontal) {
            EXPECT_EQ(CCloudGeneral::IsValidNNC(a, b, true), c.live) << c.gap << " " << c.top;
        }
    }
}

TEST(SelectionVariants, ResizeToTwelveEighty) {
    // The longer side becomes 1280 whether that shrinks or enlarges the image: 2000 x 1000 gives
    // 1280 x 640 and 500 x 1000 gives 640 x 1280. Colour comes out as 8-bit gray. A 1-bit image
    // and an empty one return 0 and keep their size.
    struct Case {
        int width, height, bits;
        int result, outWidth, outHeight, outBits;
    };
    const Case cases[] = {
        {2000, 1000, 24, 1, 1280, 640, 8},
        {500, 1000, 8, 1, 640, 1280, 8},
        {1280, 720, 8, 1, 1280, 720, 8},
        {300, 200, 1, 0, 300, 200, 1},
        {0, 0, 8, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CRawImage img;
        // Width 0 leaves the image as constructed, which is the empty input. Its bit depth isn't
        // compared further down.
        if (c.width > 0) {
            if (c.bits == 24) pxtest::MakeColor(img, c.width, c.height, 10, 20, 30);
            else if (c.bits == 8) pxtest::MakeGray(img, c.width, c.height, 90);
            else pxtest::MakeBinary(img, c.width, c.height);
        }
        EXPECT_EQ(CCloudGeneral::ResizeUseImg(img), c.result) << c.width;
        EXPECT_EQ(img.m_nWidth, c.outWidth) << c.width;
        EXPECT_EQ(img.m_nHeight, c.outHeight) << c.width;
        if (c.width > 0) {
            EXPECT_EQ(img.m_nBitCount, c.outBits) << c.width;
        }
    }
}

// ---- Candidates and selection ----

TEST(SelectionVariants, OnePairCompletedByTheProportion) {
    // The text box lies inside all the lines used below, so no candidate is lost for cutting
    // through the text.
    const tagRECT rc{300, 300, 600, 450};
    // Two lines of one direction and a single line of the other are completed by a fourth line,
    // placed by the ratio. Two full pairs, or no pair at all, give no candidate.
    struct Case {
        const char* what;
        std::vector<LIINE_INFO> V, H;
        float ratio;
        size_t count;
        int side;  // which line of the candidate is synthetic
        LIINE_INFO synthetic;
    };
    // The vertical pair is 500 apart. With ratio 1.6 the height is (int)312.5 = 312, so the
    // missing top line lies at 560 - 312 = 248. With ratio 0.5 the height would be 1000, and 250 +
    // 1000 is held at the last row, 799.
    const LIINE_INFO left = Line(200, 240, 200, 600), right = Line(700, 240, 700, 600);
    const LIINE_INFO top = Line(200, 250, 700, 250), bottom = Line(200, 560, 700, 560);
    const Case cases[] = {
        // Width 500: height (int)(500 / 1.585) = 315 below the top line.
        {"top line", {left, right}, {top}, 0, 1, 3, Line(200, 565, 700, 565)},
        {"bottom line, ratio 1.6", {left, right}, {bottom}, 1.6f, 1, 2, Line(200, 248, 700, 248)},
        // Height 310: width (int)(310 x 1.585) = 491, clamped at the image.
        {"left line", {Line(200, 250, 200, 560)}, {top, bottom}, 0, 1, 1, Line(691, 250, 691, 560)},
        {"right line, ratio 2", {Line(700, 250, 700, 560)}, {top, bottom}, 2.0f, 1, 0, Line(80, 250, 80, 560)},
        {"top line clamped", {left, right}, {top}, 0.5f, 1, 3, Line(200, 799, 700, 799)},
        {"far from the pair", {left, right}, {Line(200, 250, 590, 250)}, 0, 0, 0, {}},
        {"both kinds of pair", {left, right}, {top, bottom}, 0, 0, 0, {}},
        {"no pair", {left}, {top}, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        CCloudGeneral cg = Working(1000, 800);
        // Without the flag the proportion 1.585 applies, as the rows with ratio 0 expect.
        cg.m_bDstRatio = c.ratio > 0;
        cg.m_fDstRatio = c.ratio;
        std::vector<LIINE_INFO> V = c.V, H = c.H;
        std::vector<FOUR_LIINES> out;
        cg.SelectByOnePar(rc, V, H, out);
        ASSERT_EQ(out.size(), c.count) << c.what;
        // Rows without a candidate have no synthetic line to compare, and out[0] would not exist.
        if (c.count == 0) continue;
        const LIINE_INFO& s = out[0].lines[c.side];
        EXPECT_EQ(s.x1, c.synthetic.x1) << c.what;
        EXPECT_EQ(s.y1, c.synthetic.y1) << c.what;
        EXPECT_EQ(s.x2, c.synthetic.x2) << c.what;
        EXPECT_EQ(s.y2, c.synthetic.y2) << c.what;
    }
}

// What the selectors need from one photo: the image, the union of the painted blobs, the single
// blob boxes and the detected lines. V holds the vertical lines and H the horizontal ones.
struct PaintedStill {
    CRawImage image;
    tagRECT box{};
    std::vector<tagRECT> texts;
    std::vector<LIINE_INFO> V, H;
};

// The live selection's painted still: a card in a 1600 x 1200 photo.
PaintedStill Paint(const double x[4], const double y[4]) {
    pxtest::CardQuadScene s;
    s.width = 1600, s.height = 1200;
    for (int i = 0; i < 4; ++i) s.x[i] = x[i], s.y[i] = y[i];
    s.rows = pxtest::StandardBlobRows();
    PaintedStill still;
    std::vector<pxtest::PaintedBlob> blobs;
    pxtest::DrawCardQuadScene(still.image, s, &blobs);
    // The box starts inside out, so the first blob sets all four sides.
    still.box = tagRECT{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const pxtest::PaintedBlob& b : blobs) {
        still.texts.push_back(tagRECT{b.left, b.top, b.right, b.bottom});
        still.box.left = std::min(still.box.left, b.left);
        still.box.top = std::min(still.box.top, b.top);
        still.box.right = std::max(still.box.right, b.right);
        still.box.bottom = std::max(still.box.bottom, b.bottom);
    }
    CPXLineDetector detector;
    // The detector takes the horizontal list first and ResetLinePoint the vertical one. Both lists
    // have the same type, so a swap would compile without complaint.
    detector.pxlsdFrameLineForCG(still.image.m_lpRows, 1600, 1200, 1.0, still.H, still.V);
    CCloudGeneral::ResetLinePoint(still.V, still.H);
    return still;
}

TEST(SelectionVariants, SelectorsOnAPaintedStill) {
    // Left-top, right-top, left-bottom and right-bottom. No two sides are parallel, so the result
    // must follow the painted corners and can't come from an upright box.
    const double x[4] = {330, 1270, 360, 1240}, y[4] = {260, 290, 880, 850};
    const PaintedStill still = Paint(x, y);
    CCloudGeneral cg = Working(1600, 1200);
    cg.m_nDstWidth = 856, cg.m_nDstHeight = 540;
    // GetCGRatio takes no arguments, so any target size it uses must already be in the members
    // when it is called.
    cg.GetCGRatio();
    cg.m_imgSrc = still.image;
    enum Selector { kForDV, kSlant, kSlantBest };
    for (Selector sel : {kForDV, kSlant, kSlantBest}) {
        // The selectors take their lists by reference. New copies for each round keep one
        // selector's changes away from the next.
        std::vector<LIINE_INFO> V = still.V, H = still.H;
        std::vector<FOUR_POINTS> out;
        int result = 0;
        if (sel == kForDV) {
            result = cg.SelectLineProcessForDV(still.box, still.texts, V, H, out);
        } else if (sel == kSlant) {
            result = cg.SlantSelectLines(V, H, out);
        } else {
            std::vector<FOUR_LIINES> cands;
            // The ranking is called alone here, on candidates built from the parallel lines,
            // whereas SlantSelectLines above starts from the line lists.
            cg.SelectByParallelLinesEx(V, H, cands);
            result = cg.SlantSelectBestLines(cands, out);
        }
        ASSERT_EQ(result, 1) << sel;
        ASSERT_EQ(out.size(), 1u) << sel;
        for (int i = 0; i < 4; ++i) {
            // Output points have the same order as x and y. Three pixels are allowed for the
            // detector's error.
            EXPECT_NEAR(out[0].points[i].x, x[i], 3) << sel << " " << i;
            EXPECT_NEAR(out[0].points[i].y, y[i], 3) << sel << " " << i;
        }
    }
    // Too few lines: nothing selected, the result list untouched.
    std::vector<LIINE_INFO> one = {still.V[0]}, H = still.H;
    // The list starts with one entry, so a size of 1 afterwards shows that a failed selection
    // neither clears it nor adds to it.
    std::vector<FOUR_POINTS> out(1);
    EXPECT_EQ(cg.SlantSelectLines(one, H, out), 0);
    EXPECT_EQ(out.size(), 1u);
}

TEST(SelectionVariants, RankingWithoutTheTextTerm) {
    // Two closed candidates: the text lies inside the smaller one only, so
    // the live ranking takes it; without the text term the longer lines win.
    const CCloudGeneral cg = Working(600, 500);
    // The lines at 100 and 500 are 300 long, the one at 330 only 200. Either of the last two can
    // be the right side of a candidate that starts at 100.
    std::vector<LIINE_INFO> V = {Line(100, 100, 100, 400), Line(330, 150, 330, 350), Line(500, 100, 500, 400)};
    std::vector<LIINE_INFO> H = {Line(100, 100, 500, 100), Line(100, 400, 500, 400)};
    std::vector<FOUR_LIINES> cands;
    cg.SelectByParallelLinesEx(V, H, cands);
    // Both rankings take the candidates by reference, so the second one works on a copy made
    // before the first runs.
    std::vector<FOUR_LIINES> copy = cands;
    std::vector<tagRECT> texts;
    // The boxes span x 150 to 280, all to the left of the line at 330.
    for (int i = 0; i < 5; ++i) texts.push_back(tagRECT{150 + 30 * i, 240, 160 + 30 * i, 250});
    std::vector<FOUR_POINTS> live, slant;
    ASSERT_EQ(cg.SelectBestLines(cands, live, texts), 1);
    ASSERT_EQ(cg.SlantSelectBestLines(copy, slant), 1);
    // Point 1 is the right-top corner, so its x tells which line was taken as the right side.
    EXPECT_EQ(live[0].points[1].x, 330);
    EXPECT_EQ(slant[0].points[1].x, 500);
    std::vector<FOUR_LIINES> none;
    // With no candidates the result is 0 and the entry from the previous call stays in the list.
    EXPECT_EQ(cg.SlantSelectBestLines(none, slant), 0);
    EXPECT_EQ(slant.size(), 1u);
}

// ---- Text box and layout ----

TEST(SelectionVariants, TextBoxWithoutLineGrouping) {
    // First list: five boxes 20 x 20 centred at y 110, mean centre x 160:
    // the vertical line lies at 160 + 200 = 360, the horizontal at 110 + 160.
    std::vector<tagRECT> first;
    for (int i = 0; i < 5; ++i) first.push_back(tagRECT{90 + 30 * i, 100, 110 + 30 * i, 120});
    std::vector<tagRECT> second = {tagRECT{340, 200, 360, 230}, tagRECT{361, 200, 380, 230},
                                   tagRECT{340, 250, 360, 270}, tagRECT{350, 150, 370, 169}};
    const CCloudGeneral cg;
    tagRECT box{};
    std::vector<tagRECT> chars;
    cg.GetProximateRectForDV(box, chars, first, second);
    // The second list is filtered in place and keeps its order. The box starting at 361 lies right
    // of the vertical line and goes, as does the one whose bottom reaches 270. The box from 350 to
    // 370 straddles the vertical line and stays.
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].left, 340);
    EXPECT_EQ(second[1].top, 150);
    // The union mixes both lists: left 90 and top 100 come from the first, right 370 and bottom
    // 230 from the boxes kept in the second.
    EXPECT_EQ(box.left, 90);
    EXPECT_EQ(box.top, 100);
    EXPECT_EQ(box.right, 370);
    EXPECT_EQ(box.bottom, 230);
    // Five boxes from the first list and two from the second.
    EXPECT_EQ(chars.size(), 7u);

    std::vector<tagRECT> empty;
    // The non-zero box and the seven boxes still in chars show that an empty first list resets
    // both outputs, even though the second list isn't empty.
    box = tagRECT{1, 1, 1, 1};
    cg.GetProximateRectForDV(box, chars, empty, second);
    EXPECT_EQ(box.left | box.top | box.right | box.bottom, 0);
    EXPECT_TRUE(chars.empty());
}

// Pass null for boxes when a row is painted but not expected in the result.
void PaintRow(CRawImage& bin, int x, int y, int w, int h, int pitch, int n, std::vector<tagRECT>* boxes) {
    for (int i = 0; i < n; ++i) {
        pxtest::FillBinaryRect(bin, x + pitch * i, y, x + pitch * i + w, y + h);
        if (boxes) boxes->push_back(tagRECT{x + pitch * i, y, x + pitch * i + w, y + h});
    }
}

TEST(SelectionVariants, LayoutWithCharacterBoxesAndQuantiles) {
    CRawImage bin;
    pxtest::MakeBinary(bin, 600, 400);
    std::vector<tagRECT> painted;
    PaintRow(bin, 50, 60, 24, 30, 34, 6, &painted);
    PaintRow(bin, 80, 160, 30, 30, 40, 6, &painted);
    PaintRow(bin, 60, 300, 24, 30, 34, 3, nullptr);  // a line of three
    std::vector<TextLineInfo> lines;
    std::vector<tagRECT> chars;
    tagRECT q{};
    ASSERT_EQ(CCloudGeneral::AutoLayout(bin, lines, chars, q), 1);
    // The row of three blobs is missing from both outputs: two lines remain, with 6 + 6 = 12
    // character boxes.
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(chars.size(), painted.size());
    // 12 edges each: the 25 % and 75 % ones are the sorted edges 3 and 9.
    std::vector<int> l, t, r, b;
    for (const tagRECT& p : painted) l.push_back(p.left), t.push_back(p.top), r.push_back(p.right), b.push_back(p.bottom);
    // Each edge is sorted on its own, so the four quantiles may come from different characters.
    // Here they are left 118, top 60, right 244 and bottom 190.
    for (auto* v : {&l, &t, &r, &b}) std::sort(v->begin(), v->end());
    EXPECT_NEAR(q.left, l[3], 1);
    EXPECT_NEAR(q.top, t[3], 1);
    EXPECT_NEAR(q.right, r[9], 1);
    EXPECT_NEAR(q.bottom, b[9], 1);

    CRawImage gray;
    pxtest::MakeGray(gray, 100, 100, 255);
    // An 8-bit image is refused, and the lines of the previous call are cleared.
    EXPECT_EQ(CCloudGeneral::AutoLayout(gray, lines, chars, q), 0);
    EXPECT_TRUE(lines.empty());
}

// ---- Card back from two label lines ----

TEST(SelectionVariants, BackRectFromTwoLabelLines) {
    // The card at scale 1.2 from (100, 80): 1027 x 648 pixels. Two lines of
    // four blobs (23 x 26 units, pitch 86 / 3: 109 wide) at (209, 390) and
    // (209, 460) of the template frame.
    const double scale = 1.2, ox = 100, oy = 80;
    // Maps template units to pixels, rounded to the nearest: unit 209 becomes 100 + 250.8 = 350.8,
    // so pixel 351.
    const auto px = [&](double u) { return static_cast<int>(ox + scale * u + 0.5); };
    const auto py = [&](double u) { return static_cast<int>(oy + scale * u + 0.5); };
    for (int lineCount : {2, 1}) {
        CRawImage bin;
        pxtest::MakeBinary(bin, 1300, 900);
        for (int row = 0; row < lineCount; ++row)
            for (int i = 0; i < 4; ++i) {
                const double u = 209 + 86.0 / 3 * i, v = row == 0 ? 390 : 460;
                pxtest::FillBinaryRect(bin, px(u), py(v), px(u + 23), py(v + 26));
            }
        std::vector<TextLineInfo> lines;
        ASSERT_EQ(CCloudGeneral::GetTextLines(bin, lines), 1);
        CCloudGeneral cg;
        tagRECT rc{};
        const int result = cg.GetBackRect(lines, bin, rc);
        if (lineCount == 1) {
            // One line gives no vertical distance to measure, so no rectangle is found.
            EXPECT_EQ(result, 0);
            continue;
        }
        ASSERT_EQ(lines.size(), 2u);
        ASSERT_EQ(result, 1);
        const double w = 856 * scale, h = 540 * scale;
        // Three percent is about 31 pixels across and 19 down. The card is extrapolated from a
        // text line roughly an eighth as wide, so small errors in the text boxes grow.
        EXPECT_NEAR(rc.left, ox, 0.03 * w);
        EXPECT_NEAR(rc.right, ox + w, 0.03 * w);
        EXPECT_NEAR(rc.top, oy, 0.03 * h);
        EXPECT_NEAR(rc.bottom, oy + h, 0.03 * h);
        const int lineHeight = ((lines[0].m_rcLine.bottom - lines[0].m_rcLine.top) +
                                (lines[1].m_rcLine.bottom - lines[1].m_rcLine.top)) >> 1;
        EXPECT_NEAR(lineHeight, 26 * scale, 2);
        // The stored row is one mean line height above the bottom of the rectangle, not a position
        // measured in the image.
        EXPECT_EQ(cg.m_nBottomLineMinY, rc.bottom - lineHeight);
    }
}

TEST(SelectionVariants, BackRectNeedsStackedSimilarLines) {
    const auto line = [](int left, int top, int right, int bottom, int boxes) {
        TextLineInfo l;
        l.m_rcLine = tagRECT{left, top, right, bottom};
        // All blocks of a line are the same box, so these cases vary only the number of blocks,
        // not their layout.
        l.m_vecBlocks.assign(static_cast<size_t>(boxes), tagRECT{left, top, left + 10, bottom});
        return l;
    };
    CRawImage img;
    pxtest::MakeBinary(img, 1000, 700);
    struct Case {
        const char* what;
        std::vector<TextLineInfo> lines;
        int result;
    };
    // The stacked pair is given with the lower line first, so input order doesn't matter. Heights
    // of 30 and 45 are still similar enough, 30 and 46 are not.
    const Case cases[] = {
        {"stacked", {line(300, 460, 409, 490, 4), line(300, 390, 409, 420, 4)}, 1},
        {"three boxes", {line(300, 390, 409, 420, 3), line(300, 460, 409, 490, 4)}, 0},
        {"side by side", {line(300, 390, 409, 420, 4), line(420, 460, 520, 490, 4)}, 0},
        {"heights 30 and 46", {line(300, 390, 409, 420, 4), line(300, 460, 409, 506, 4)}, 0},
        {"heights 30 and 45", {line(300, 390, 409, 420, 4), line(300, 460, 409, 505, 4)}, 1},
        // Far outside the image: the clamp leaves nothing to cut.
        {"outside", {line(5000, 390, 5109, 420, 4), line(5000, 460, 5109, 490, 4)}, 0},
        {"int ends", {line(INT_MAX - 100, INT_MIN, INT_MAX, INT_MIN + 30, 4),
                      line(INT_MAX - 100, INT_MAX - 30, INT_MAX, INT_MAX, 4)},
         0},
    };
    for (const Case& c : cases) {
        std::vector<TextLineInfo> lines = c.lines;
        CCloudGeneral cg;
        tagRECT rc{};
        EXPECT_EQ(cg.GetBackRect(lines, img, rc), c.result) << c.what;
    }
    // The stacked pair by hand: w 109, d 70.
    std::vector<TextLineInfo> lines = cases[0].lines;
    CCloudGeneral cg;
    tagRECT rc{};
    ASSERT_EQ(cg.GetBackRect(lines, img, rc), 1);
    // Coordinates are truncated: 91.91 becomes 91 and 944.09 becomes 944.
    EXPECT_EQ(rc.left, 91);    // 300 - 208.09
    EXPECT_EQ(rc.right, 944);  // 300 + 644.09
    EXPECT_EQ(rc.top, 0);  // 390 - 390
    EXPECT_EQ(rc.bottom, 540);
    // Both lines are 30 high, so the mean is 30 and the stored row is 510.
    EXPECT_EQ(cg.m_nBottomLineMinY, 540 - 30);
}

}  // namespace
