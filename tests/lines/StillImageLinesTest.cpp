/*
 * Checks a card line detector stage by stage: segments split into horizontal and vertical lists,
 * bands around the four card sides, sorting of lines by side and angle, gray preparation, and
 * whole detections by Edge Drawing, LSD and RNFA. Most detections run on the scene of SmallCard,
 * whose edges lie at known coordinates, and HasSide asks whether some line of a list lies on such
 * an edge. Outputs are often preset with a dummy line or with 9, which tells a cleared output from
 * an untouched one. Sides are numbered 1 left, 2 right, 3 top and 4 bottom; orientation 2 is
 * vertical and 1 horizontal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/core/RawImage.h"
#include "image/geometry/ImageScale.h"
#include "lines/card/PXLineDetector.h"
#include "support/MeasuresDraw.h"

namespace {

typedef std::vector<LIINE_INFO> Lines;

// The length stays 0 from the value initialisation, so a test that compares lengths has to set it
// afterwards.
LIINE_INFO Line(int x1, int y1, int x2, int y2, int angle = 0, int orientation = 0) {
    LIINE_INFO l{};
    l.x1 = x1;
    l.y1 = y1;
    l.x2 = x2;
    l.y2 = y2;
    l.angle = angle;
    l.orientation = orientation;
    return l;
}

// Compares end points, angle and length, and leaves out orientation and score. The order of the
// ends counts: the same line stored backward is not the same.
bool Same(const LIINE_INFO& a, const LIINE_INFO& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.angle == b.angle &&
           a.length == b.length;
}

// Truncated and taken in single precision, because tests compare it for equality with the stored
// length. From (0, 0) to (10, 5) it is trunc(11.18) = 11.
int Distance(const LIINE_INFO& l) {
    return static_cast<int>(std::sqrt(static_cast<float>((l.x2 - l.x1) * (l.x2 - l.x1) + (l.y2 - l.y1) * (l.y2 - l.y1))));
}

// Plain light card on a textured ground, axis-aligned, small enough for
// one shrink class: the card spans x 180..820, y 148..552.
pxtest::CardScene SmallCard(double radius) {
    // Only the frame size and the centre change. The card measures 640 x 404, so its left side is
    // at 500 - 320 = 180 and its top at 350 - 202 = 148. Tests rely on these numbers, so the size
    // and the centre must not change alone.
    pxtest::CardScene s = pxtest::RoundedCardScene(radius);
    s.width = 1000;
    s.height = 700;
    s.cx = 500;
    s.cy = 350;
    return s;
}

// The longest line of a list.
const LIINE_INFO* Longest(const Lines& lines) {
    // The result points into the given list and is good only while that list is unchanged. It is
    // null for an empty list, and the first of several equally long lines wins.
    const LIINE_INFO* best = nullptr;
    for (const LIINE_INFO& l : lines)
        if (!best || Distance(l) > Distance(*best)) best = &l;
    return best;
}

// Some line of the list lies along x = at (vertical) or y = at within
// tolerance at both ends and is at least minLength long.
bool HasSide(const Lines& lines, bool vertical, int at, int tolerance, int minLength) {
    for (const LIINE_INFO& l : lines) {
        // Both values are measured across the side: x for a vertical one, y for a horizontal one.
        // A single line must meet every condition; the lengths of short pieces are not added up.
        const int a = vertical ? l.x1 : l.y1, b = vertical ? l.x2 : l.y2;
        if (std::abs(a - at) <= tolerance && std::abs(b - at) <= tolerance && Distance(l) >= minLength) return true;
    }
    return false;
}

}  // namespace

// ---- LSD conversions ----

TEST(StillImageLines, LsdListsOrderedSortedWithLengths) {
    CRawImage card;
    pxtest::DrawCardScene(card, SmallCard(0));
    for (double zoom : {1.0, 0.5, 0.4}) {
        CPXLineDetector d;
        // These stale lines carry length 0 while their ends are trunc(1.41) = 1 apart. If one
        // survived the call, the length check below would fail.
        Lines hor{Line(1, 1, 2, 2)}, ver{Line(3, 3, 4, 4)};
        // Here 0 means success. The band, Edge Drawing and RNFA entries return 1 for it.
        EXPECT_EQ(d.pxlsdFrameLine(card.m_lpRows, card.m_nWidth, card.m_nHeight, zoom, hor, ver), 0);
        // The tolerance of 3 leaves room for the coarsest zoom, 0.4, where one pixel of the copy
        // covers 2.5 pixels of the image.
        EXPECT_TRUE(HasSide(ver, true, 180, 3, 300)) << zoom;
        EXPECT_TRUE(HasSide(ver, true, 820, 3, 300)) << zoom;
        EXPECT_TRUE(HasSide(hor, false, 148, 3, 400)) << zoom;
        EXPECT_TRUE(HasSide(hor, false, 552, 3, 400)) << zoom;
        for (const LIINE_INFO& l : hor) {
            EXPECT_LE(l.x1, l.x2);
            EXPECT_EQ(l.length, Distance(l));
            EXPECT_TRUE(l.x1 >= 0 && l.x2 < 1000 && l.y1 >= 0 && l.y2 < 700);
        }
        for (const LIINE_INFO& l : ver) {
            EXPECT_LE(l.y1, l.y2);
            EXPECT_EQ(l.length, Distance(l));
        }
        EXPECT_TRUE(std::is_sorted(hor.begin(), hor.end(), sort_hor_line));
        EXPECT_TRUE(std::is_sorted(ver.begin(), ver.end(), sort_ver_line));
    }
}

TEST(StillImageLines, VerticalSegmentsStoredTopDownKeepTheirDirection) {
    // A vertical step found with dark on either side: LSD reports one
    // bottom to top (90 degrees) and the other top to bottom (270).
    std::vector<int> angles;
    // The step stays at column 60 and only the dark and light halves change places, so the two
    // runs differ in nothing but the sign of the gradient.
    for (bool darkLeft : {true, false}) {
        CRawImage img;
        pxtest::MakeGray(img, 120, 100, darkLeft ? 220 : 40);
        pxtest::FillGrayRect(img, 0, 0, 60, 100, darkLeft ? 40 : 220);
        CPXLineDetector d;
        Lines hor, ver;
        d.pxdetectLineBasedLsd(img.m_lpRows, 120, 100, hor, ver);
        ASSERT_EQ(ver.size(), 1u) << darkLeft;
        // The ends are put in top-down order in both cases, which leaves the angle as the only
        // trace of the direction LSD reported.
        EXPECT_LT(ver[0].y1, ver[0].y2);
        EXPECT_NEAR(ver[0].x1, 60, 1);
        EXPECT_EQ(ver[0].x1, ver[0].x2);
        angles.push_back(ver[0].angle);
    }
    // Sorted first, so the test asks for one 90 and one 270 without fixing which polarity gives
    // which.
    std::sort(angles.begin(), angles.end());
    EXPECT_EQ(angles, (std::vector<int>{90, 270}));
}

TEST(StillImageLines, ZoomedLsdMapsBack) {
    // A step before column 22 is before column 11 of the half-size copy,
    // where LSD puts the segment at x = 10; it maps back to
    // trunc(10 / 0.5 + 1.5) = 21.
    CRawImage img;
    pxtest::MakeGray(img, 200, 160, 40);
    pxtest::FillGrayRect(img, 22, 0, 200, 160, 220);
    CPXLineDetector d;
    Lines hor, ver;
    d.pxlsdFrameLine(img.m_lpRows, 200, 160, 0.5, hor, ver);
    ASSERT_EQ(ver.size(), 1u);
    EXPECT_EQ(ver[0].x1, 21);
    EXPECT_EQ(ver[0].x2, 21);

    // Against the steps done by hand: zoom the rows, detect, map each
    // coordinate by trunc(c / zoom + 1.5) clamped into the image.
    CRawImage card;
    pxtest::DrawCardScene(card, SmallCard(20));
    const int w = card.m_nWidth, h = card.m_nHeight;
    for (double zoom : {0.5, 0.3}) {
        const int zw = static_cast<int>(w * zoom), zh = static_cast<int>(h * zoom);
        CRawImage small;
        small.Init(zw, zh, 8, 300);
        // The last argument is false for nearest-pixel zoom. The hand-made copy has to use the
        // same method as pxlsdFrameLine, or the two segment lists would differ.
        CPXLineDetector::pxzoomGrayImg(card.m_lpRows, w, h, small.m_lpRows, zoom, zoom, false);
        Lines eh, ev;
        d.pxdetectLineBasedLsd(small.m_lpRows, zw, zh, eh, ev);
        Lines gh, gv;
        d.pxlsdFrameLine(card.m_lpRows, w, h, zoom, gh, gv);
        // At least two lines in each list, so that the comparison below cannot pass on empty
        // lists.
        ASSERT_GE(gh.size(), 2u);
        ASSERT_GE(gv.size(), 2u);
        ASSERT_EQ(gh.size(), eh.size());
        ASSERT_EQ(gv.size(), ev.size());
        std::sort(eh.begin(), eh.end(), sort_hor_line);
        std::sort(ev.begin(), ev.end(), sort_ver_line);
        // For zoom 0.5 and c = 10 this gives trunc(20 + 1.5) = 21. The limit is the last valid
        // index, so the added 1.5 cannot push a point at the right or lower border out of the
        // image.
        auto back = [zoom](int c, int limit) { return std::min(static_cast<int>(c / zoom + 1.5), limit); };
        // The angle is carried over from the small copy, but the length is measured again between
        // the mapped and truncated ends. Scaling the old length instead could be off by a pixel or
        // more.
        auto mapped = [&](LIINE_INFO l) {
            l = Line(back(l.x1, w - 1), back(l.y1, h - 1), back(l.x2, w - 1), back(l.y2, h - 1), l.angle);
            l.length = Distance(l);
            return l;
        };
        // Same multiset of lines (the sort is not stable among equal keys).
        auto key = [](const LIINE_INFO& a, const LIINE_INFO& b) {
            return std::tie(a.y1, a.x1, a.x2, a.y2) < std::tie(b.y1, b.x1, b.x2, b.y2);
        };
        for (auto pair : {std::make_pair(&eh, &gh), std::make_pair(&ev, &gv)}) {
            Lines want;
            for (const LIINE_INFO& l : *pair.first) want.push_back(mapped(l));
            Lines got = *pair.second;
            std::sort(want.begin(), want.end(), key);
            std::sort(got.begin(), got.end(), key);
            // The sizes were compared above, so one index serves both lists.
            for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(Same(got[i], want[i])) << zoom << " " << i;
        }
    }
}

TEST(StillImageLines, CropGeneralSplitsAtFortyFiveDegrees) {
    // A card turned by 30 degrees: its sides are dropped by the 14-degree
    // split and kept by the 45-degree one, which maps back by trunc(c / zoom).
    CRawImage card;
    pxtest::CardScene s = SmallCard(0);
    s.angle = 30;
    pxtest::DrawCardScene(card, s);
    const int w = card.m_nWidth, h = card.m_nHeight;
    CPXLineDetector d;
    Lines hor, ver;
    d.pxlsdFrameLine(card.m_lpRows, w, h, 1.0, hor, ver);
    // Short pieces from the textured ground may remain, but nothing near the length of a card
    // side, 404 or 640.
    for (const LIINE_INFO& l : hor) EXPECT_LT(Distance(l), 200);
    for (const LIINE_INFO& l : ver) EXPECT_LT(Distance(l), 200);

    Lines gh, gv;
    EXPECT_EQ(d.pxlsdFrameLineForCG(card.m_lpRows, w, h, 1.0, gh, gv), 0);
    ASSERT_FALSE(gh.empty());
    ASSERT_FALSE(gv.empty());
    // After the turn by 30 degrees the 640 sides count as horizontal and the 404 sides, at right
    // angles to them, as vertical. That is why the two minimum lengths differ.
    EXPECT_GT(Distance(*Longest(gh)), 400);
    EXPECT_GT(Distance(*Longest(gv)), 250);
    for (const LIINE_INFO& l : gh) {
        EXPECT_TRUE(l.angle <= 45 || (l.angle >= 135 && l.angle <= 225) || l.angle >= 315) << l.angle;
        // The angle here matches the stored left-to-right ends. The lines from pxlsdFrameLine
        // instead keep the angle LSD reported, even when their ends were swapped.
        EXPECT_EQ(l.angle, CPXLineDetector::LineDirection(l.x1, l.y1, l.x2, l.y2));
        EXPECT_LE(l.x1, l.x2);
    }
    for (const LIINE_INFO& l : gv) EXPECT_LE(l.y1, l.y2);

    const double zoom = 0.5;
    const int zw = static_cast<int>(w * zoom), zh = static_cast<int>(h * zoom);
    CRawImage small;
    small.Init(zw, zh, 8, 300);
    // This path shrinks with CImageScale, not with pxzoomGrayImg, so the copy made by hand has to
    // do so as well.
    ASSERT_EQ(CImageScale::ResizeImageEx(card.m_lpRows, w, h, 8, small.m_lpRows, zoom), 1);
    Lines eh, ev;
    d.pxdetectLineBasedLsd4CG(small.m_lpRows, zw, zh, eh, ev);
    Lines zh2, zv2;
    d.pxlsdFrameLineForCG(card.m_lpRows, w, h, zoom, zh2, zv2);
    ASSERT_GE(zh2.size(), 2u);
    ASSERT_EQ(zh2.size(), eh.size());
    ASSERT_EQ(zv2.size(), ev.size());
    std::sort(eh.begin(), eh.end(), sort_hor_line);
    for (size_t i = 0; i < eh.size(); ++i) {
        // Equal keys may swap places in the sort: compare by key only.
        EXPECT_EQ(zh2[i].y1, static_cast<int>(eh[i].y1 / zoom));
    }
}

TEST(StillImageLines, NearestAndBilinearZoomByHand) {
    // 4 x 4 source, v = 10·row + col.
    CRawImage src;
    // Each value names its own pixel, so an expected 22 can be read as row 2, column 2.
    pxtest::MakeGray(src, 4, 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) pxtest::Px(src, x, y) = static_cast<unsigned char>(10 * y + x);
    // The target is larger than the 2 x 2 result and filled with 7, which shows whether the zoom
    // writes outside its own area.
    CRawImage dst;
    pxtest::MakeGray(dst, 3, 3, 7);
    // Half size, nearest: s = 2j + 0.5, every second pixel.
    CPXLineDetector::pxzoomGrayImg(src.m_lpRows, 4, 4, dst.m_lpRows, 0.5, 0.5, false);
    EXPECT_EQ(pxtest::Px(dst, 0, 0), 0);
    EXPECT_EQ(pxtest::Px(dst, 1, 0), 2);
    EXPECT_EQ(pxtest::Px(dst, 1, 1), 22);
    EXPECT_EQ(pxtest::Px(dst, 2, 2), 7);  // outside the 2 x 2 result: kept
    // Half size, bilinear: f = 0.5, weights 1024 and 1024 -> the mean of the
    // four pixels, truncated: (0 + 1 + 10 + 11) / 4 = 5.
    CPXLineDetector::pxzoomGrayImg(src.m_lpRows, 4, 4, dst.m_lpRows, 0.5, 0.5, true);
    EXPECT_EQ(pxtest::Px(dst, 0, 0), 5);
    EXPECT_EQ(pxtest::Px(dst, 1, 1), 27);  // (22 + 23 + 32 + 33) / 4
    // Zoom 0.75: s = (j + 0.5) / 0.75 - 0.5 = 1/6, 3/2, 17/6; weights
    // trunc(5/6·2048) = 1706 and trunc(1/6·2048) = 341 at j = 0.
    // (0, 0): row blend 0·1706 + 1·341 = 341 (upper), 10·1706 + 11·341 =
    // 20811 (lower); (341·1706 + 20811·341) >> 22 = 1.
    CPXLineDetector::pxzoomGrayImg(src.m_lpRows, 4, 4, dst.m_lpRows, 0.75, 0.75, true);
    EXPECT_EQ(pxtest::Px(dst, 0, 0), 1);
    // (2, 2): s = 17/6 -> column 2, f = 5/6, weights 341 and 1706; the
    // neighbours are columns and rows 3. Upper 22·341 + 23·1706 = 46740,
    // lower 32·341 + 33·1706 = 67210; (67210·1706 + 46740·341) >> 22 = 31.
    EXPECT_EQ(pxtest::Px(dst, 2, 2), 31);
    // Nearest at 0.75 takes columns 0, 1, 2.
    CPXLineDetector::pxzoomGrayImg(src.m_lpRows, 4, 4, dst.m_lpRows, 0.75, 0.75, false);
    // The source column 17/6 is cut to 2, not rounded to 3, and the row 3/2 to 1, so the pixel is
    // 10·1 + 2 = 12.
    EXPECT_EQ(pxtest::Px(dst, 2, 1), 12);
    EXPECT_EQ(CPXLineDetector::pxzoomGrayImg(nullptr, 4, 4, dst.m_lpRows, 0.5, 0.5, false), 1);
}

// ---- Bands ----

TEST(StillImageLines, EdgeBandsAndHandleRegions) {
    const tagRECT inner{100, 80, 500, 380}, outer{40, 20, 560, 440};
    // A band runs the whole length of the outer rectangle and is as deep as the gap to the inner
    // one. Band 1 takes x from 40 to 100 and y from 20 to 440, so neighbouring bands overlap in
    // the corners.
    const struct {
        int side;
        tagRECT band;
        int rc;
    } edges[] = {{1, {40, 20, 100, 440}, 1}, {2, {500, 20, 560, 440}, 1}, {3, {40, 20, 560, 80}, 1},
                 {4, {40, 380, 560, 440}, 1}, {0, {0, 0, 0, 0}, 0},      {5, {0, 0, 0, 0}, 0}};
    for (const auto& e : edges) {
        tagRECT b{9, 9, 9, 9};
        EXPECT_EQ(CPXLineDetector::GetEdgeSelectRegion(b, inner, outer, e.side), e.rc);
        EXPECT_TRUE(b.left == e.band.left && b.top == e.band.top && b.right == e.band.right &&
                    b.bottom == e.band.bottom)
            << e.side;
    }

    // 400 x 300 region, n = 8: out 50 and 37, in 400/6 = 66 and 300/6 = 50.
    // A region reaching the frame: out 77 and 58, in 103 and 78, clamped.
    const struct {
        // The depth outward is the size divided by n, the depth inward the size divided by n - 2.
        // For the first row, x runs from 100 - 50 = 50 to 100 + 66 = 166 and y from 80 - 37 = 43
        // to 380 + 37 = 417. With n = 3 the inward part is the whole width, 400, and the band ends
        // at 500.
        tagRECT region;
        int n, side;
        tagRECT band;
        int rc;
    } handles[] = {
        {{100, 80, 500, 380}, 8, 1, {50, 43, 166, 417}, 1},
        {{100, 80, 500, 380}, 8, 2, {434, 43, 550, 417}, 1},
        {{100, 80, 500, 380}, 8, 3, {50, 43, 550, 130}, 1},
        {{100, 80, 500, 380}, 8, 4, {50, 330, 550, 417}, 1},
        {{10, 5, 630, 475}, 8, 1, {0, 0, 113, 479}, 1},
        {{10, 5, 630, 475}, 8, 2, {527, 0, 639, 479}, 1},
        {{10, 5, 630, 475}, 8, 4, {0, 397, 639, 479}, 1},
        {{100, 80, 500, 380}, 3, 1, {0, 0, 500, 479}, 1},  // in: 400 / 1
        {{100, 80, 500, 380}, 8, 0, {0, 0, 0, 0}, 0},      // zeroed, refused
        // Refused, band untouched:
        {{0, 0, 641, 100}, 8, 1, {9, 9, 9, 9}, 0},   // wider than the image
        {{0, 0, 100, 481}, 8, 1, {9, 9, 9, 9}, 0},   // higher
        {{500, 80, 100, 380}, 8, 1, {9, 9, 9, 9}, 0},  // reversed
        {{100, 80, 100, 380}, 8, 1, {9, 9, 9, 9}, 0},  // empty
        {{100, 80, 500, 380}, 2, 1, {9, 9, 9, 9}, 0},  // n - 2 = 0
        {{100, 80, 500, 380}, 1, 1, {9, 9, 9, 9}, 0},
        {{100, 80, 500, 380}, 0, 1, {9, 9, 9, 9}, 0},
        {{INT_MIN, 0, INT_MAX, 100}, 8, 1, {9, 9, 9, 9}, 0},
    };
    // The last row spans INT_MIN to INT_MAX, a width that no int can hold. It has to be refused
    // like the others, with the band untouched.
    for (const auto& c : handles) {
        tagRECT b{9, 9, 9, 9};
        EXPECT_EQ(CPXLineDetector::pxSetHandleRegion(b, c.region, 640, 480, c.n, c.side), c.rc)
            << c.region.left << " " << c.n << " " << c.side;
        EXPECT_TRUE(b.left == c.band.left && b.top == c.band.top && b.right == c.band.right &&
                    b.bottom == c.band.bottom)
            << c.region.left << " " << c.n << " " << c.side << ": " << b.left << " " << b.top << " " << b.right
            << " " << b.bottom;
    }
    tagRECT b{9, 9, 9, 9};
    EXPECT_EQ(CPXLineDetector::pxSetHandleRegion(b, tagRECT{0, 0, 10, 10}, 0, 480, 8, 1), 0);
    // Far beyond the image: lower bounds only rise to 0, upper ones only fall.
    EXPECT_EQ(CPXLineDetector::pxSetHandleRegion(b, tagRECT{INT_MAX - 50, 0, INT_MAX, 10}, 640, 480, 8, 1), 1);
    // The region is 50 wide, so the band starts 50 / 8 = 6 further left, at INT_MAX - 50 - 6. Its
    // right end is cut to 639, which leaves left greater than right although the call returned 1.
    // That result alone does not promise a band with an area.
    EXPECT_EQ(b.left, INT_MAX - 56);
    EXPECT_EQ(b.right, 639);
}

// ---- Sorting RNFA lines into sides ----

TEST(StillImageLines, RegionTestsAndSideSelection) {
    const tagRECT r{100, 100, 200, 400};  // widened: 80..220, 80..420
    const struct {
        // A vertical line counts as inside when both its x values lie in the widened rectangle,
        // wherever its y values are; a horizontal one needs both y values. The side number only
        // picks the orientation that may match, so left and right differ by the rectangle passed
        // in.
        LIINE_INFO line;
        int side;
        bool in;
    } cases[] = {
        {Line(150, 120, 152, 380, 90, 2), 1, true},
        {Line(150, 120, 152, 380, 90, 2), 3, false},  // vertical line, top side
        {Line(150, 120, 152, 380, 90, 1), 1, false},  // orientation decides
        {Line(80, 120, 220, 380, 90, 2), 2, true},    // widened bounds inclusive
        {Line(79, 120, 150, 380, 90, 2), 1, false},   // x1 outside: x tests needed
        {Line(150, 10, 150, 380, 90, 2), 1, true},    // y1 outside, both x hold
        {Line(150, 10, 150, 500, 90, 2), 1, true},    // only the two x tests
        {Line(10, 150, 500, 150, 180, 1), 3, true},   // only the two y tests
        {Line(10, 150, 150, 500, 180, 1), 3, false},  // x2 and y1: two, not both y
        {Line(10, 10, 500, 150, 180, 1), 4, false},   // one test
        {Line(150, 150, 150, 300, 90, 2), 0, false},
        {Line(150, 150, 150, 300, 90, 2), 5, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPXLineDetector::isRegion2(c.line, r, c.side), c.in)
            << c.line.x1 << "," << c.line.y1 << " " << c.line.x2 << "," << c.line.y2 << " side " << c.side;

    const tagRECT left{0, 0, 100, 600}, right{700, 0, 800, 600}, top{0, 0, 800, 100}, bottom{0, 500, 800, 600};
    // One line for each strip and one in the middle. At y = 300 the last line is outside the top
    // strip, widened to 120, and the bottom strip, widened from 480, so it goes into no list.
    const Lines lines = {Line(50, 20, 50, 580, 90, 2),   Line(30, 50, 770, 50, 180, 1),
                         Line(750, 20, 750, 580, 90, 2), Line(30, 550, 770, 550, 180, 1),
                         Line(400, 300, 420, 300, 180, 1)};
    Lines l{Line(1, 1, 1, 1)}, t, rt, bt;
    EXPECT_EQ(CPXLineDetector::pxSelectCardLine(lines, l, t, rt, bt, left, top, right, bottom), 1);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].x1, 50);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].y1, 50);
    EXPECT_EQ(rt.size(), 1u);
    EXPECT_EQ(bt.size(), 1u);
    // The first matching side wins: with the left rectangle as the right
    // one too, the left line goes left only and no side is right: 0.
    EXPECT_EQ(CPXLineDetector::pxSelectCardLine(lines, l, t, rt, bt, left, top, left, bottom), 0);
    // A result of 0 still leaves the sides that were found in their lists.
    EXPECT_EQ(l.size(), 1u);
    EXPECT_TRUE(rt.empty());
    EXPECT_EQ(t.size(), 1u);
}

TEST(StillImageLines, AngleFilters) {
    // The limits are inclusive: 0 to 15 and 165 to 180 are horizontal, 75 to 105 vertical. Angles
    // below 0 or above 180 are not folded back but dropped, so 270 does not count as vertical.
    const struct {
        int angle;
        int orientation;  // FilterCardLineAngle, 0 dropped
    } cases[] = {{0, 1}, {15, 1}, {16, 0}, {74, 0}, {75, 2}, {90, 2}, {105, 2}, {106, 0},
                 {164, 0}, {165, 1}, {180, 1}, {181, 0}, {270, 0}, {-1, 0}};
    Lines in;
    for (const auto& c : cases) in.push_back(Line(0, 0, 1, 1, c.angle));
    Lines kept = in;
    EXPECT_EQ(CPXLineDetector::FilterCardLineAngle(kept), 1);
    // This index moves only past cases that should survive. The loop thus checks the order of the
    // kept lines as well, and the comparison after it shows that no extra line remains.
    size_t k = 0;
    for (const auto& c : cases) {
        if (!c.orientation) continue;
        ASSERT_LT(k, kept.size());
        EXPECT_EQ(kept[k].angle, c.angle);
        EXPECT_EQ(kept[k].orientation, c.orientation);
        ++k;
    }
    EXPECT_EQ(k, kept.size());
    Lines none = {Line(0, 0, 1, 1, 40)}, empty;
    EXPECT_EQ(CPXLineDetector::FilterCardLineAngle(none), 0);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(CPXLineDetector::FilterCardLineAngle(empty), 0);

    // Tolerance 45: 45..135 vertical, 0..45 and 135..180 horizontal, the
    // vertical test first (45 and 135 go vertical).
    Lines rt = {Line(0, 0, 1, 1, 45), Line(0, 0, 1, 1, 44),  Line(0, 0, 1, 1, 135), Line(0, 0, 1, 1, 136),
                Line(0, 0, 1, 1, 180), Line(0, 0, 1, 1, 181), Line(0, 0, 1, 1, 90)};
    Lines ver{Line(9, 9, 9, 9)}, hor;
    EXPECT_EQ(CPXLineDetector::RTFilterCardLineAngle(rt, 45, ver, hor), 1);
    // The input list is used up: lines that fit neither kind, such as the one at 181, are gone as
    // well.
    EXPECT_TRUE(rt.empty());
    ASSERT_EQ(ver.size(), 3u);
    EXPECT_EQ(ver[0].angle, 45);
    EXPECT_EQ(ver[1].angle, 135);
    for (const LIINE_INFO& l : ver) EXPECT_EQ(l.orientation, 2);
    ASSERT_EQ(hor.size(), 3u);
    EXPECT_EQ(hor[0].angle, 44);
    EXPECT_EQ(hor[2].angle, 180);
    for (const LIINE_INFO& l : hor) EXPECT_EQ(l.orientation, 1);
    // Only one kind: 0; an empty input leaves the outputs alone.
    Lines one = {Line(0, 0, 1, 1, 90)};
    EXPECT_EQ(CPXLineDetector::RTFilterCardLineAngle(one, 45, ver, hor), 0);
    // The result is 0 because one kind is missing, yet the outputs were rewritten: the three
    // earlier vertical lines gave way to this one and the horizontal list was cleared.
    EXPECT_EQ(ver.size(), 1u);
    EXPECT_TRUE(hor.empty());
    EXPECT_EQ(CPXLineDetector::RTFilterCardLineAngle(empty, 45, ver, hor), 0);
    EXPECT_EQ(ver.size(), 1u);
}

// ---- Gray preparation ----

TEST(StillImageLines, GrayPreparation) {
    // Mean 150 (half 120, half 180): v -> min(255, trunc(v·(v·(1/150)))) in
    // single precision: 120 -> 96, 180 -> 216.
    const struct {
        // The upper half is filled with low and the lower with high, so for an even height the
        // mean is (low + high) / 2. The rows with 401 and 301 show that width and height each have
        // their own limit, 400 and 300.
        int width, height, bits, low, high;
        int wantLow, wantHigh;
    } cases[] = {
        {400, 300, 8, 120, 180, 96, 216},
        {100, 50, 8, 140, 140, 140, 140},   // mean 140: 140·140/140
        {100, 50, 8, 130, 148, 130, 148},   // mean 139: untouched
        {401, 300, 8, 120, 180, 120, 180},  // too wide
        {400, 301, 8, 120, 180, 120, 180},  // too high
        {100, 50, 8, 200, 250, 177, 255},   // mean 225: 250² / 225 = 277 -> 255
    };
    for (const auto& c : cases) {
        CRawImage src, dst;
        pxtest::MakeGray(src, c.width, c.height, c.low);
        pxtest::FillGrayRect(src, 0, c.height / 2, c.width, c.height, c.high);
        CPXLineDetector::enhance_gray(src, dst);
        ASSERT_EQ(dst.m_nWidth, c.width);
        EXPECT_EQ(pxtest::Px(dst, 0, 0), c.wantLow) << c.width << " " << c.low;
        EXPECT_EQ(pxtest::Px(dst, 0, c.height - 1), c.wantHigh) << c.width << " " << c.high;
        // The result goes into the second image and the source keeps its values, unlike
        // enhance_grayEx below.
        EXPECT_EQ(pxtest::Px(src, 0, 0), c.low);
    }
    // Colour and empty images come back as copies.
    CRawImage colour, dst;
    pxtest::MakeColor(colour, 40, 30, 200, 200, 200);
    CPXLineDetector::enhance_gray(colour, dst);
    EXPECT_EQ(dst.m_nBitCount, 24);
    EXPECT_EQ(dst.m_lpRows[0][0], 200);
    CRawImage empty, out;
    CPXLineDetector::enhance_gray(empty, out);
    EXPECT_FALSE(out.HasPixels());

    // enhance_grayEx: in place, for means 140..180 only, at any size.
    const struct {
        // In the third row the mean is (100 + 180) / 2 = 140, so 100 becomes trunc(10000 / 140) =
        // 71 and 180 becomes trunc(32400 / 140) = 231. A mean of 181 is already too bright here,
        // while enhance_gray still changes an image with mean 225.
        int low, high, wantLow, wantHigh;
    } ex[] = {{100, 220, 62, 255},   // mean 160
              {110, 250, 67, 255},   // 180
              {100, 180, 71, 231},   // 140
              {112, 250, 112, 250},  // 181
              {100, 178, 100, 178}}; // 139
    for (const auto& c : ex) {
        CRawImage img;
        pxtest::MakeGray(img, 500, 400, c.low);
        pxtest::FillGrayRect(img, 0, 200, 500, 400, c.high);
        CPXLineDetector::enhance_grayEx(img.m_lpRows, 500, 400);
        EXPECT_EQ(pxtest::Px(img, 0, 0), c.wantLow) << c.low << " " << c.high;
        EXPECT_EQ(pxtest::Px(img, 0, 399), c.wantHigh) << c.low << " " << c.high;
    }
    // There is nothing to compare: null rows must simply let the call return.
    CPXLineDetector::enhance_grayEx(nullptr, 10, 10);

    // AddProcess: widths not a multiple of 4 are cut down and lose the
    // last row.
    const struct {
        // In these rows an 8-bit image is cut only when width and height are both above 10: 13 x
        // 11 becomes 12 x 10, but 13 x 10 and 10 x 20 stay. The colour image keeps its size even
        // with a width of 403.
        int width, height, bits, wantWidth, wantHeight;
    } adds[] = {{403, 20, 8, 400, 19}, {404, 20, 8, 404, 20}, {10, 20, 8, 10, 20},
                {13, 11, 8, 12, 10},   {13, 10, 8, 13, 10},   {403, 20, 24, 403, 20}};
    for (const auto& c : adds) {
        CRawImage src, out2;
        if (c.bits == 8) {
            pxtest::MakeGray(src, c.width, c.height, 10);
            // Marks the last column that survives the cut: 403 / 4 * 4 - 1 = 399. Finding 99 in
            // the same place afterwards shows that pixels are cropped on the right, not shifted or
            // rescaled.
            pxtest::Px(src, c.width / 4 * 4 - 1, 0) = 99;
        } else {
            pxtest::MakeColor(src, c.width, c.height, 1, 2, 3);
        }
        CPXLineDetector::AddProcess(src, out2);
        EXPECT_EQ(out2.m_nWidth, c.wantWidth) << c.width << " " << c.height;
        EXPECT_EQ(out2.m_nHeight, c.wantHeight) << c.width << " " << c.height;
        if (c.bits == 8) {
            EXPECT_EQ(pxtest::Px(out2, c.width / 4 * 4 - 1, 0), 99);
        }
    }
}

// ---- Edge Drawing entries ----

TEST(StillImageLines, EdgeDrawingWholeImage) {
    CRawImage card;
    pxtest::DrawCardScene(card, SmallCard(0));
    CPXLineDetector d;
    Lines hor{Line(1, 1, 1, 1)}, ver;
    ASSERT_EQ(d.pxDetectLinesBaseEDNew(card, 0.5, 15, 20, hor, ver), 1);
    EXPECT_TRUE(HasSide(ver, true, 180, 3, 300));
    EXPECT_TRUE(HasSide(ver, true, 820, 3, 300));
    EXPECT_TRUE(HasSide(hor, false, 148, 3, 400));
    EXPECT_TRUE(HasSide(hor, false, 552, 3, 400));
    for (const auto* list : {&hor, &ver})
        for (const LIINE_INFO& l : *list) {
            EXPECT_EQ(l.length, Distance(l));
            // The angle has to fit the ends as stored, so code that swaps or moves the ends must
            // work it out again.
            EXPECT_EQ(l.angle, CPXLineDetector::LineDirection(l.x1, l.y1, l.x2, l.y2));
            EXPECT_EQ(l.score, 0);
        }
    Lines h4, v4;
    ASSERT_EQ(d.pxDetectLinesBaseED4ID(card, 0.5, 15, 20, h4, v4), 1);
    EXPECT_EQ(h4.size(), hor.size());
    EXPECT_EQ(v4.size(), ver.size());

    // No lines: 0 from the first, 1 from the second; lists cleared.
    CRawImage flat;
    pxtest::MakeGray(flat, 300, 200, 128);
    hor.assign(1, Line(1, 1, 1, 1));
    EXPECT_EQ(d.pxDetectLinesBaseEDNew(flat, 0.5, 15, 20, hor, ver), 0);
    EXPECT_TRUE(hor.empty());
    // The call before cleared the list, so the dummy is put back to test the second entry on its
    // own.
    hor.assign(1, Line(1, 1, 1, 1));
    EXPECT_EQ(d.pxDetectLinesBaseED4ID(flat, 0.5, 15, 20, hor, ver), 1);
    EXPECT_TRUE(hor.empty() && ver.empty());
    CRawImage empty;
    EXPECT_EQ(d.pxDetectLinesBaseEDNew(empty, 0.5, 15, 20, hor, ver), 0);
    // For this entry 1 with empty lists means that the image was searched and had no lines, while
    // 0 means that it was refused. A caller has to look at the lists as well as the result.
    EXPECT_EQ(d.pxDetectLinesBaseED4ID(empty, 0.5, 15, 20, hor, ver), 0);
}

TEST(StillImageLines, EdgeDrawingFourBands) {
    CRawImage card;
    pxtest::DrawCardScene(card, SmallCard(0));
    // Every card side lies inside its band: the left one at 180 between 100 and 260, the right one
    // at 820 between 740 and 900, the top at 148 between 60 and 220, the bottom at 552 between 480
    // and 640.
    const tagRECT inner{260, 220, 740, 480}, outer{100, 60, 900, 640};
    CPXLineDetector d;
    Lines l, t, r, b;
    int flags[4] = {9, 9, 9, 9};
    ASSERT_EQ(d.pxDetectCardLineBaseED(card, tagRECT{0, 0, 0, 0}, inner, outer, 0.5, l, t, r, b, flags), 1);
    for (int f : flags) EXPECT_EQ(f, 1);
    EXPECT_TRUE(HasSide(l, true, 180, 3, 250));
    EXPECT_TRUE(HasSide(r, true, 820, 3, 250));
    EXPECT_TRUE(HasSide(t, false, 148, 3, 350));
    EXPECT_TRUE(HasSide(b, false, 552, 3, 350));

    // The gray-rows form takes the strips around the region of interest.
    Lines l2, t2, r2, b2;
    int flags2[4] = {9, 9, 9, 9};
    // The region given here is the card's own rectangle. Its sides are still found, because the
    // strips reach to both sides of each border.
    ASSERT_EQ(d.pxDetectCardLineBaseED(card.m_lpRows, card.m_nWidth, card.m_nHeight, tagRECT{180, 148, 820, 552},
                                       0.5, l2, t2, r2, b2, flags2),
              1);
    for (int f : flags2) EXPECT_EQ(f, 1);
    EXPECT_TRUE(HasSide(l2, true, 180, 3, 250));
    EXPECT_TRUE(HasSide(b2, false, 552, 3, 350));

    // Only the left side has an edge: the entry stops at the top with the
    // left flag set.
    CRawImage half;
    pxtest::MakeGray(half, 1000, 700, 80);
    // The step runs down the full height at column 180, so the left band holds the only straight
    // edge and the top band has no horizontal one.
    pxtest::FillGrayRect(half, 180, 0, 1000, 700, 200);
    pxtest::GaussianBlur(half, 1.6);
    EXPECT_EQ(d.pxDetectCardLineBaseED(half, tagRECT{0, 0, 0, 0}, inner, outer, 0.5, l, t, r, b, flags), 0);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 0);
    EXPECT_FALSE(l.empty());
    EXPECT_TRUE(t.empty());
    // Refused strips and colour images give 0.
    EXPECT_EQ(d.pxDetectCardLineBaseED(card.m_lpRows, 1000, 700, tagRECT{0, 0, 1001, 100}, 0.5, l2, t2, r2, b2,
                                       flags2),
              0);
    // The lists and flags were filled by the successful call above, so empty lists and zeros show
    // that a refused call clears them.
    EXPECT_TRUE(l2.empty());
    for (int f : flags2) EXPECT_EQ(f, 0);
    CRawImage colour;
    card.GrayToTrueColor(&colour);
    // This entry takes 8-bit gray only and does not convert. The RNFA entries accept colour and
    // turn the image gray themselves.
    EXPECT_EQ(d.pxDetectCardLineBaseED(colour, tagRECT{0, 0, 0, 0}, inner, outer, 0.5, l, t, r, b, flags), 0);
}

// ---- LSD in bands ----

TEST(StillImageLines, LsdBands) {
    CRawImage card;
    pxtest::DrawCardScene(card, SmallCard(0));
    const tagRECT inner{260, 220, 740, 480}, outer{100, 60, 900, 640};
    CPXLineDetector d;
    const struct {
        int side;
        bool vertical;
        int at;
    } sides[] = {{1, true, 180}, {2, true, 820}, {3, false, 148}, {4, false, 552}};
    for (const auto& s : sides) {
        Lines lines{Line(1, 1, 1, 1)};
        ASSERT_EQ(d.pxDetectCardLineBaseLSDSingleEdge(card, inner, outer, 0.8, lines, s.side), 1) << s.side;
        // The line has to come back in image coordinates. The left card side is 80 pixels into its
        // band, about 64 in the copy at 0.8, and 64 / 0.8 + 100 = 180. Leaving out either the zoom
        // or the band's origin would miss the tolerance of 2.
        EXPECT_TRUE(HasSide(lines, s.vertical, s.at, 2, 300)) << s.side;
        for (const LIINE_INFO& l : lines) EXPECT_EQ(l.length, Distance(l));
    }
    // A band reaching beyond the image maps from where the crop starts.
    Lines cut;
    // The band is cut to start at x = 0. Adding the unclipped -300 to the position in the crop
    // would put the side at 180 - 300 = -120.
    ASSERT_EQ(d.pxDetectCardLineBaseLSDSingleEdge(card, inner, tagRECT{-300, -200, 900, 640}, 0.8, cut, 1), 1);
    EXPECT_TRUE(HasSide(cut, true, 180, 2, 300));
    Lines lines;
    EXPECT_EQ(d.pxDetectCardLineBaseLSDSingleEdge(card, inner, outer, 0.8, lines, 0), 0);
    // The outer rectangle is reversed here, with left at 900 and right at 100, which leaves no
    // band to crop.
    EXPECT_EQ(d.pxDetectCardLineBaseLSDSingleEdge(card, inner, tagRECT{900, 60, 100, 640}, 0.8, lines, 1), 0);

    Lines l, t, r, b;
    int flags[4] = {9, 9, 9, 9};
    EXPECT_EQ(d.pxDetectCardLineBaseLSDFourEdge(card, tagRECT{}, inner, outer, 0.8, l, t, r, b, flags, true), 1);
    for (int f : flags) EXPECT_EQ(f, 1);
    EXPECT_TRUE(HasSide(t, false, 148, 2, 300));
    EXPECT_TRUE(HasSide(r, true, 820, 2, 300));

    // Nothing to find: strict gives 0, lenient 1; all flags 0 either way.
    CRawImage flat;
    pxtest::MakeGray(flat, 1000, 700, 128);
    for (bool strict : {true, false}) {
        int f4[4] = {9, 9, 9, 9};
        EXPECT_EQ(d.pxDetectCardLineBaseLSDFourEdge(flat, tagRECT{}, inner, outer, 0.8, l, t, r, b, f4, strict),
                  strict ? 0 : 1);
        // In lenient mode a result of 1 says nothing about what was found, so only the flags tell
        // a caller which sides are present.
        for (int f : f4) EXPECT_EQ(f, 0);
    }
    // Lenient with only the left side present.
    CRawImage half;
    pxtest::MakeGray(half, 1000, 700, 80);
    pxtest::FillGrayRect(half, 180, 0, 1000, 700, 200);
    int f4[4] = {9, 9, 9, 9};
    // The lenient call goes on past a missing side, where a strict one reports failure. The left
    // flag stays set and the other three remain 0.
    EXPECT_EQ(d.pxDetectCardLineBaseLSDFourEdge(half, tagRECT{}, inner, outer, 0.8, l, t, r, b, f4, false), 1);
    EXPECT_EQ(f4[0], 1);
    EXPECT_EQ(f4[1] + f4[2] + f4[3], 0);
    CRawImage colour;
    card.GrayToTrueColor(&colour);
    EXPECT_EQ(d.pxDetectCardLineBaseLSDFourEdge(colour, tagRECT{}, inner, outer, 0.8, l, t, r, b, f4, false), 0);

    // The whole-image form: one list by side kind.
    Lines v;
    // Side 2 stands for the vertical kind here, so one list holds both the left and the right card
    // side. Side 4 does the same for the horizontal kind.
    EXPECT_EQ(d.VspxDetectCardLineBaseLSDSingleEdge(card, v, 2), 1);
    EXPECT_TRUE(HasSide(v, true, 180, 2, 300));
    EXPECT_TRUE(HasSide(v, true, 820, 2, 300));
    Lines h;
    EXPECT_EQ(d.VspxDetectCardLineBaseLSDSingleEdge(card, h, 4), 1);
    EXPECT_TRUE(HasSide(h, false, 148, 2, 400));
    EXPECT_EQ(d.VspxDetectCardLineBaseLSDSingleEdge(card, h, 5), 0);
    EXPECT_EQ(d.VspxDetectCardLineBaseLSDSingleEdge(colour, h, 1), 0);
}

// ---- RNFA entries ----

TEST(StillImageLines, RnfaSidesOfARoundedCard) {
    CRawImage scene;
    pxtest::DrawCardScene(scene, SmallCard(40));
    // The card's exact outline. The search strips are derived from it, so the sides need not lie
    // inside this rectangle.
    const tagRECT roi{180, 148, 820, 552};
    for (int bits : {8, 24}) {
        CRawImage card;
        // A new copy for each run, because the detection may change the image it is given.
        if (bits == 8)
            card = scene;
        else
            scene.GrayToTrueColor(&card);
        CPXLineDetector d;
        Lines l, t, r, b;
        int flags[4] = {9, 9, 9, 9};
        ASSERT_EQ(d.pxDetectCardLineBaseRNFALines(card, roi, l, t, r, b, flags), 1) << bits;
        // A colour image is turned to gray in place. A caller who still needs the colours must
        // keep a copy.
        EXPECT_EQ(card.m_nBitCount, 8);
        for (int f : flags) EXPECT_EQ(f, 1);
        const struct {
            const Lines* list;
            bool vertical;
            int at;
        } sides[] = {{&l, true, 180}, {&r, true, 820}, {&t, false, 148}, {&b, false, 552}};
        for (const auto& s : sides) {
            // Short pieces, for example near the rounded corners, may also land in a side's list,
            // so only the longest line has to lie on the side.
            const LIINE_INFO* best = Longest(*s.list);
            ASSERT_NE(best, nullptr);
            const int a = s.vertical ? best->x1 : best->y1, e = s.vertical ? best->x2 : best->y2;
            EXPECT_LE(std::abs(a - s.at), 4) << s.at;
            EXPECT_LE(std::abs(e - s.at), 4) << s.at;
            EXPECT_GT(Distance(*best), 250) << s.at;
            for (const LIINE_INFO& line : *s.list) EXPECT_EQ(line.orientation, s.vertical ? 2 : 1);
        }
    }

    // Whole image, vertical list first.
    CRawImage card = scene;
    CPXLineDetector d;
    Lines ver, hor;
    // The vertical list comes first here, while pxlsdFrameLine and the Edge Drawing entries take
    // the horizontal one first. Both have the same type, so a swapped call would compile and
    // silently exchange the results.
    ASSERT_EQ(d.RTpxDetectCardLineBaseRNFALines(card, ver, hor), 1);
    EXPECT_TRUE(HasSide(ver, true, 180, 4, 250));
    EXPECT_TRUE(HasSide(ver, true, 820, 4, 250));
    EXPECT_TRUE(HasSide(hor, false, 148, 4, 350));
    for (const LIINE_INFO& line : ver) EXPECT_EQ(line.orientation, 2);
    for (const LIINE_INFO& line : hor) EXPECT_EQ(line.orientation, 1);
}

TEST(StillImageLines, RnfaFailuresKeepListsAndStillTurnGray) {
    CRawImage scene, colour;
    pxtest::DrawCardScene(scene, SmallCard(0));
    scene.GrayToTrueColor(&colour);
    CPXLineDetector d;
    // The five different values make it visible if a failed call changes, replaces or reorders
    // anything in the lists.
    const Lines old = {Line(1, 2, 3, 4, 5)};
    Lines l = old, t = old, r = old, b = old;
    int flags[4] = {9, 9, 9, 9};
    // A region of interest wider than the image: refused after detection.
    EXPECT_EQ(d.pxDetectCardLineBaseRNFALines(colour, tagRECT{0, 0, 1001, 500}, l, t, r, b, flags), 0);
    // The conversion to gray comes before the region is checked, so the caller's image changes
    // even though the call fails.
    EXPECT_EQ(colour.m_nBitCount, 8);
    // The flags are reset on failure but the lists are not. After a result of 0 the lists may
    // still hold lines of an earlier image and must not be read as results.
    for (int f : flags) EXPECT_EQ(f, 0);
    for (const Lines* list : {&l, &t, &r, &b}) {
        ASSERT_EQ(list->size(), 1u);
        EXPECT_TRUE(Same((*list)[0], old[0]));
    }
    // A flat image: nothing validated, lists kept.
    CRawImage flat;
    // One single gray value gives no edges, so the failure here comes from the detection and not
    // from the region, which fits the image.
    pxtest::MakeGray(flat, 600, 400, 150);
    EXPECT_EQ(d.pxDetectCardLineBaseRNFALines(flat, tagRECT{100, 100, 500, 300}, l, t, r, b, flags), 0);
    EXPECT_EQ(l.size(), 1u);
    Lines ver = old, hor = old;
    // The whole-image form follows the same rule and leaves both lists as they were.
    EXPECT_EQ(d.RTpxDetectCardLineBaseRNFALines(flat, ver, hor), 0);
    EXPECT_EQ(ver.size(), 1u);
    EXPECT_EQ(hor.size(), 1u);
    CRawImage empty;
    EXPECT_EQ(d.pxDetectCardLineBaseRNFALines(empty, tagRECT{100, 100, 500, 300}, l, t, r, b, flags), 0);
    EXPECT_EQ(d.RTpxDetectCardLineBaseRNFALines(empty, ver, hor), 0);
    // The handle divisor applies: below 3 the strips are refused.
    CRawImage card = scene;
    // With 2 the inward depth would be divided by 2 - 2 = 0, which pxSetHandleRegion refuses. The
    // image and region are ones that work with the default, so the setting alone causes the
    // failure. It stays with the detector object for later calls.
    d.setXY_offScale(2);
    EXPECT_EQ(d.pxDetectCardLineBaseRNFALines(card, tagRECT{180, 148, 820, 552}, l, t, r, b, flags), 0);
    EXPECT_EQ(l.size(), 1u);
}
