// The machine-readable zone of a passport page: the zone line search, the
// one-line fallback, the page estimate, the zone box and line, the box-run
// filter and the choice of the page's sides, on hand-made layouts, boxes
// and lines.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cardfind/AutoLayout.h"
#include "crop/ConfirmIDCardCorners.h"
#include "crop/still/CloudGeneral.h"
#include "support/MeasuresDraw.h"

namespace {

using Rows = CCloudGeneral::ZoneRows;
using libIPLayout::TextLineInfo;

LIINE_INFO Line(int x1, int y1, int x2, int y2, int angle) {
    LIINE_INFO l{};
    l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2, l.angle = angle;
    l.length = static_cast<int>(std::hypot(x2 - x1, y2 - y1));
    return l;
}

TextLineInfo LayoutLine(tagRECT box, int blocks) {
    TextLineInfo t;
    t.m_rcLine = box;
    for (int i = 0; i < blocks; ++i) t.m_vecBlocks.push_back(tagRECT{box.left + i, box.top, box.left + i + 1, box.bottom});
    return t;
}

// count blobs of 12 x 20 at a pitch of 18 from (x, y); their union box.
tagRECT PaintBlobs(CRawImage& bin, int x, int y, int count) {
    for (int i = 0; i < count; ++i) pxtest::FillBinaryRect(bin, x + 18 * i, y, x + 18 * i + 12, y + 20);
    return tagRECT{x, y, x + 18 * (count - 1) + 12, y + 20};
}

// A zone row: its box, then count character boxes of 12 x 20.
std::vector<tagRECT> ZoneRow(int x, int y, int count) {
    std::vector<tagRECT> row(1, tagRECT{x, y, x + 18 * (count - 1) + 12, y + 20});
    for (int i = 0; i < count; ++i) row.push_back(tagRECT{x + 18 * i, y, x + 18 * i + 12, y + 20});
    return row;
}

TEST(PassportZone, LineSearchCountsComponentsAndFewestBoxesDiffer) {
    struct Case {
        int layoutBoxes, blobs;
        size_t cloud, corners;  // entries found by each class
    } cases[] = {
        {30, 44, 1, 0},  // 30 boxes: enough for the crop object only
        {31, 44, 1, 1},
        {30, 30, 0, 0},  // recount finds too few components
        {41, 10, 1, 1},  // 41 boxes are taken without a recount
        {55, 44, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layoutBoxes * 100 + c.blobs);
        CRawImage bin;
        pxtest::MakeBinary(bin, 1000, 300);
        const tagRECT box = PaintBlobs(bin, 20, 100, c.blobs);
        libIPLayout::CAutoLayout layout;
        layout.m_vecTextLines.push_back(LayoutLine(tagRECT{20, 100, std::max<int>(box.right, 812), 120}, c.layoutBoxes));
        Rows zone;
        CCloudGeneral cg;
        EXPECT_EQ(cg.GetPassportMRZ(zone, layout, bin), c.cloud ? 1 : 0);
        EXPECT_EQ(zone.size(), c.cloud);
        if (!zone.empty()) {
            EXPECT_EQ(zone[0].size(), static_cast<size_t>(c.layoutBoxes) + 1);
        }
        EXPECT_EQ(CConfirmIDCardCorners::GetPassportMRZ(zone, layout, bin), c.corners ? 1 : 0);
        EXPECT_EQ(zone.size(), c.corners);
    }
}

TEST(PassportZone, ThreeCandidatesDropTheOddRatio) {
    struct Case {
        int r[3];
        std::vector<int> kept;  // ratios left, in order
    } cases[] = {
        {{20, 25, 10}, {20, 25, 10}},
        {{10, 20, 25}, {20, 25}},
        {{25, 10, 20}, {25, 20}},
        {{10, 10, 25}, {10, 10, 25}},
        {{20, 10, 12}, {20, 10, 12}},  // another ratio at most 15
    };
    CRawImage bin;
    pxtest::MakeBinary(bin, 400, 200);
    for (const Case& c : cases) {
        libIPLayout::CAutoLayout layout;
        for (int i = 0; i < 3; ++i) layout.m_vecTextLines.push_back(LayoutLine(tagRECT{0, 40 * i, 10 * c.r[i], 40 * i + 10}, 41));
        Rows zone;
        CCloudGeneral cg;
        cg.GetPassportMRZ(zone, layout, bin);
        std::vector<int> ratios;
        for (const auto& e : zone) ratios.push_back((e[0].right - e[0].left) / (e[0].bottom - e[0].top));
        EXPECT_EQ(ratios, c.kept) << c.r[0] << "," << c.r[1] << "," << c.r[2];
    }
}

TEST(PassportZone, OneLineFallbackNeeds28To60FilteredComponents) {
    struct Case {
        int blobs;
        size_t entries;
    } cases[] = {{19, 0}, {25, 0}, {28, 1}, {60, 1}, {61, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blobs);
        CRawImage bin;
        pxtest::MakeBinary(bin, 1400, 300);
        const tagRECT row = PaintBlobs(bin, 100, 100, c.blobs);
        libIPLayout::CAutoLayout layout;
        // The layout saw the row in two pieces; the base line takes the other in.
        tagRECT a = row, b = row;
        a.right = 100 + 18 * 5 + 12;
        b.left = 100 + 18 * 6;
        layout.m_vecTextLines.push_back(LayoutLine(b, 8));
        layout.m_vecTextLines.push_back(LayoutLine(a, 6));
        Rows zone;
        CCloudGeneral cg;
        cg.GetMRZNEW(zone, layout, bin);
        ASSERT_EQ(zone.size(), c.entries);
        if (c.entries) {
            EXPECT_EQ(zone[0].size(), static_cast<size_t>(c.blobs) + 1);
            EXPECT_EQ(zone[0][0].left, row.left);
            EXPECT_EQ(zone[0][0].top, row.top);
        }
    }
}

TEST(PassportZone, PipelineWithoutZoneEndsWithMinusOne) {
    CRawImage gray;
    pxtest::MakeGray(gray, 700, 400, 255);
    for (int r = 0; r < 5; ++r)
        for (int i = 0; i < 20; ++i) pxtest::FillGrayRect(gray, 40 + 18 * i, 40 + 60 * r, 52 + 18 * i, 60 + 60 * r, 0);
    CCloudGeneral cg;
    std::vector<CRawImage> crops;
    EXPECT_EQ(cg.ProcessPassportEx(crops, &gray, 13, 88, 125), -1);
    EXPECT_TRUE(crops.empty());
    CRawImage small;
    pxtest::MakeGray(small, 49, 100, 255);
    EXPECT_EQ(cg.ProcessPassportEx(crops, &small, 13, 88, 125), -1);
}

TEST(PassportZone, ZoneBoxAndLine) {
    CCloudGeneral cg;
    cg.m_nWorkWidth = 560;
    cg.m_nWorkHeight = 800;
    tagRECT box;
    LIINE_INFO line;
    Rows three = {ZoneRow(100, 200, 5), ZoneRow(100, 230, 5), ZoneRow(100, 260, 5)};
    EXPECT_EQ(cg.GetMRZRectAndLine(box, line, three), 0);
    EXPECT_EQ(cg.GetMRZRectAndLine(box, line, Rows{}), 0);

    Rows one = {ZoneRow(100, 200, 23)};  // box 100..508 x 200..220
    ASSERT_EQ(cg.GetMRZRectAndLine(box, line, one), 1);
    EXPECT_EQ(box.top, 220);
    EXPECT_EQ(box.bottom, 240);
    cg.m_bMRZTop = true;
    ASSERT_EQ(cg.GetMRZRectAndLine(box, line, one), 1);
    EXPECT_EQ(box.top, 250);  // 1.5 row heights below the row
    EXPECT_EQ(box.bottom, 270);  // 2.5
    EXPECT_EQ(line.y1, 270);
    EXPECT_EQ(line.y2, 270);
    EXPECT_EQ(line.x1, 65);
    EXPECT_EQ(line.x2, 543);
    EXPECT_EQ(line.angle, 0);

    Rows two = {ZoneRow(110, 240, 20), ZoneRow(90, 200, 22)};
    cg.m_nWorkWidth = 500;
    ASSERT_EQ(cg.GetMRZRectAndLine(box, line, two), 1);
    EXPECT_EQ(box.left, 90);
    EXPECT_EQ(box.right, 90 + 18 * 21 + 12);
    EXPECT_EQ(box.top, 240);
    EXPECT_EQ(box.bottom, 270);
    EXPECT_EQ(line.x2, 499);  // clamped to the image
}

TEST(PassportZone, BoxRunsOfFourSurvive) {
    auto boxes = [](std::vector<int> lefts) {
        std::vector<tagRECT> v;
        for (int x : lefts) v.push_back(tagRECT{x, 0, x + 10, 10});
        return v;
    };
    struct Case {
        std::vector<int> lefts;
        std::vector<int> kept;
    } cases[] = {
        {{0, 25, 50, 75}, {0, 25, 50, 75}},                     // gaps of 15 <= 2 x 10
        {{0, 25, 50}, {}},
        {{75, 0, 50, 25, 200}, {0, 25, 50, 75}},                 // sorted; the far box alone
        {{0, 31, 62, 93}, {}},                                  // gaps of 21 break every run
        {{0, 25, 50, 200, 225, 250, 275}, {200, 225, 250, 275}},  // the last box joins its run
    };
    for (const Case& c : cases) {
        std::vector<tagRECT> v = boxes(c.lefts);
        CCloudGeneral::FiltCCNByValid(v);
        std::vector<int> lefts;
        for (const tagRECT& r : v) lefts.push_back(r.left);
        EXPECT_EQ(lefts, c.kept);
    }
}

TEST(PassportZone, PageEstimateReanchoredWhenCutAtTheTop) {
    libIPLayout::CAutoLayout layout;
    struct Case {
        int bottomRowTop, height;
        int result;
        bool upsideDown;
        tagRECT rc;
    } cases[] = {
        // P = 640, Q = 909; the lower row ends at 600: the page fits above.
        {580, 1200, 1, false, {1, 10, 1101 - 1, 650}},
        // Ends at 300: cut at the top, re-anchored 15/88 P above the zone top.
        {280, 1200, 1, true, {1, 170, 1100 - 1, 810}},
        // The same in a short image: still under 0.75 P.
        {280, 600, 0, true, {1, 170, 1100 - 1, 599}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bottomRowTop);
        CCloudGeneral cg;
        cg.m_nWorkWidth = 1100;
        cg.m_nWorkHeight = c.height;
        Rows rows = {ZoneRow(40, c.bottomRowTop - 30, 44), ZoneRow(40, c.bottomRowTop, 44)};
        tagRECT rc;
        EXPECT_EQ(cg.CalPassportRegionByMRZ(rc, rows, layout), c.result);
        EXPECT_EQ(cg.m_bPageUpsideDown, c.upsideDown);
        EXPECT_EQ(rc.top, c.rc.top);
        EXPECT_EQ(rc.bottom, c.rc.bottom);
        EXPECT_EQ(rc.left, 1);  // 40 - 43.6
        EXPECT_EQ(rc.right, 40 + 18 * 43 + 12 + 58);  // + 8/125 Q
    }
}

TEST(PassportZone, TopTestCountsCharactersAboveAndBelowAndNeverClears) {
    CCloudGeneral cg;
    cg.m_nWorkWidth = 1000;
    cg.m_nWorkHeight = 1000;
    const tagRECT box{100, 500, 900, 520};
    libIPLayout::CAutoLayout layout;
    layout.m_vecTextLines.push_back(LayoutLine(tagRECT{200, 450, 400, 470}, 6));  // above
    layout.m_vecTextLines.push_back(LayoutLine(tagRECT{200, 530, 400, 550}, 5));  // below
    bool top = false;
    EXPECT_EQ(cg.CheckIsTopMRZ(top, box, layout), 1);
    EXPECT_FALSE(top);
    layout.m_vecTextLines.push_back(LayoutLine(tagRECT{200, 555, 400, 570}, 1));
    EXPECT_EQ(cg.CheckIsTopMRZ(top, box, layout), 1);
    EXPECT_TRUE(top);
    layout.m_vecTextLines.push_back(LayoutLine(tagRECT{200, 430, 400, 445}, 9));
    cg.CheckIsTopMRZ(top, box, layout);
    EXPECT_TRUE(top);
}

TEST(PassportZone, HalfTurnMirrorsBoxes) {
    const tagRECT r = CCloudGeneral::HalfTurnBox(tagRECT{10, 20, 110, 40}, 1000, 800);
    EXPECT_EQ(r.left, 890);
    EXPECT_EQ(r.top, 760);
    EXPECT_EQ(r.right, 990);
    EXPECT_EQ(r.bottom, 780);
}

// A page rectangle 100..1100 x 100..bottom and one line on each side.
struct SidesCase {
    int bottom;
    bool found;
};

TEST(PassportSides, ProportionOfThePageDecidesTheTop) {
    // 1000 / 606 = 1.650: the top is dropped and the box is cut; 1000 / 704 =
    // 1.420: four crossings.
    for (const SidesCase c : {SidesCase{706, false}, SidesCase{804, true}}) {
        SCOPED_TRACE(c.bottom);
        CCloudGeneral cg;
        cg.m_nWorkWidth = 1200;
        cg.m_nWorkHeight = 900;
        pxtest::MakeGray(cg.m_imgSrc, 1200, 900, 200);
        std::vector<LIINE_INFO> L = {Line(100, 100, 100, c.bottom, 270)}, R = {Line(1100, 100, 1100, c.bottom, 270)};
        std::vector<LIINE_INFO> T = {Line(100, 100, 1100, 100, 0)}, B = {Line(100, c.bottom, 1100, c.bottom, 0)};
        std::vector<FOUR_POINTS> out;
        bool found = true;
        EXPECT_EQ(cg.SelectLinePassPort(tagRECT{100, 100, 1100, c.bottom}, Rows{}, L, R, T, B, out, found), 1);
        EXPECT_EQ(found, c.found);
        if (c.found) {
            ASSERT_EQ(out.size(), 1u);
            EXPECT_EQ(out[0].points[0].x, 100);
            EXPECT_EQ(out[0].points[0].y, 100);
            EXPECT_EQ(out[0].points[3].x, 1100);
            EXPECT_EQ(out[0].points[3].y, c.bottom);
            EXPECT_EQ(cg.m_imgSrc.m_nWidth, 1200);
        } else {
            EXPECT_TRUE(out.empty());
            // No top: the box keeps y0 = rc.top, as 1000 / 1.4 is no shorter.
            EXPECT_EQ(cg.m_imgSrc.m_nWidth, 1000);
            EXPECT_EQ(cg.m_imgSrc.m_nHeight, c.bottom - 100);
        }
    }
}

TEST(PassportSides, ThreeZoneRowsCountAsNoZone) {
    auto run = [](const Rows& rows, std::vector<FOUR_POINTS>& out, CRawImage& src) {
        CCloudGeneral cg;
        cg.m_nWorkWidth = 1200;
        cg.m_nWorkHeight = 900;
        pxtest::MakeGray(cg.m_imgSrc, 1200, 900, 200);
        // The bottom line is long but lies above the zone rows, which a
        // known zone would refuse.
        std::vector<LIINE_INFO> L = {Line(100, 100, 100, 800, 270)}, R = {Line(1100, 100, 1100, 800, 270)};
        std::vector<LIINE_INFO> T = {Line(100, 100, 1100, 100, 0)}, B = {Line(100, 803, 1100, 805, 0)};
        bool found = false;
        const int r = cg.SelectLinePassPort(tagRECT{100, 100, 1100, 802}, rows, L, R, T, B, out, found);
        src = cg.m_imgSrc;
        return r * 10 + (found ? 1 : 0);
    };
    Rows three = {ZoneRow(150, 810, 40), ZoneRow(150, 840, 40), ZoneRow(150, 870, 40)};
    std::vector<FOUR_POINTS> a, b;
    CRawImage ia, ib;
    EXPECT_EQ(run(three, a, ia), run(Rows{}, b, ib));
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(a[i].points[k].x, b[i].points[k].x);
            EXPECT_EQ(a[i].points[k].y, b[i].points[k].y);
        }
    EXPECT_EQ(ia.m_nWidth, ib.m_nWidth);
    EXPECT_EQ(ia.m_nHeight, ib.m_nHeight);
    // Two of those rows make a known zone, and the result changes.
    std::vector<FOUR_POINTS> c;
    CRawImage ic;
    Rows two = {three[0], three[1]};
    EXPECT_NE(run(two, c, ic), run(Rows{}, b, ib));
}

}  // namespace
