// The invoice finder's older frame search: sides by the line ends touching
// them, on a painted upright frame, and the page warped from its crossings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "crop/invoice/CloudVAT.h"
#include "support/MeasuresDraw.h"

namespace {

// A 1400 x 750 frame at (300, 250) with two inner rules each way, ruled
// 3 pixels wide on a light 2000 x 1170 page.
void PaintFrame(CRawImage& gray) {
    pxtest::MakeGray(gray, 2000, 1170, 230);
    for (int y : {250, 500, 750, 1000}) pxtest::FillGrayRect(gray, 299, y - 1, 1702, y + 2, 20);
    for (int x : {300, 800, 1200, 1700}) pxtest::FillGrayRect(gray, x - 1, 249, x + 2, 1002, 20);
}

TEST(InvoiceFrameSearch, UprightFrameIsWarpedToThePage) {
    for (int direct : {0, 2}) {
        CloudVAT vat;
        PaintFrame(vat.m_imgWork);
        vat.m_nWorkWidth = 2000;
        vat.m_nWorkHeight = 1170;
        vat.m_nDirect = direct;
        std::vector<LIINE_INFO> H, V;
        CRawImage copy = vat.m_imgWork;
        ASSERT_EQ(vat.DetectLines(copy, H, V), 0);
        int out[8];
        CRawImage page;
        ASSERT_EQ(vat.SelectLinesEx(H, V, out, page), 1) << direct;
        const int expected[8] = {300, 250, 1700, 250, 300, 1000, 1700, 1000};
        // The detector's lines run along the rules' edges.
        for (int i = 0; i < 8; ++i) EXPECT_LE(std::abs(out[i] - expected[i]), 6) << direct << " " << i;
        if (direct == 0) {
            EXPECT_EQ(page.m_nWidth, 1280);
            EXPECT_EQ(page.m_nHeight, 720);
        } else {
            EXPECT_TRUE(page.IsEmpty());
        }
    }
}

TEST(InvoiceFrameSearch, MissingSideGivesNothing) {
    // No horizontal line has vertical lines ending on it from above: left,
    // right and top only.
    CloudVAT vat;
    vat.m_nWorkWidth = 2000;
    vat.m_nWorkHeight = 1170;
    auto seg = [](int x1, int y1, int x2, int y2) {
        LIINE_INFO l{};
        l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2;
        return l;
    };
    std::vector<LIINE_INFO> H{seg(300, 250, 1700, 250), seg(300, 500, 1700, 500)};
    std::vector<LIINE_INFO> V{seg(300, 250, 300, 1000), seg(800, 250, 800, 700), seg(1700, 250, 1700, 1000)};
    int out[8];
    CRawImage page;
    EXPECT_EQ(vat.SelectLinesEx(H, V, out, page), 0);
    for (int v : out) EXPECT_EQ(v, 0);
}

TEST(InvoiceFrameSearch, ScoreOrders) {
    std::vector<LIINE_INFO> lines(3);
    lines[0].score = 2, lines[1].score = 9, lines[2].score = 5;
    std::sort(lines.begin(), lines.end(), CloudVAT::sort_LineScore);
    EXPECT_EQ(lines[0].score, 9);
    EXPECT_EQ(lines[2].score, 2);
    std::vector<PARALLEL_2LINES> pairs(3);
    pairs[0].score = 1, pairs[1].score = 4, pairs[2].score = 3;
    std::sort(pairs.begin(), pairs.end(), CloudVAT::sort_Para_Score);
    EXPECT_EQ(pairs[0].score, 4);
    EXPECT_EQ(pairs[2].score, 1);
}

}  // namespace
