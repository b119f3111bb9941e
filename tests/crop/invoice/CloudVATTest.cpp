// The invoice corner finder: its entry checks, pre-scale, frame search on
// hand-made line lists and the template mapping.
#include <gtest/gtest.h>

#include <vector>

#include "crop/CropTesting.h"
#include "crop/IP.h"
#include "crop/invoice/CloudVAT.h"
#include "support/MeasuresDraw.h"

namespace {

LIINE_INFO Seg(int x1, int y1, int x2, int y2) {
    LIINE_INFO l{};
    l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2;
    return l;
}

TEST(InvoiceEntry, RefusedInputs) {
    ImageProcessResetState();
    int v[8] = {};
    std::vector<unsigned char> buffer(static_cast<size_t>(2000) * 2000 * 3, 255);
    EXPECT_EQ(IPVATCloud(buffer.data(), 399, 2000, 8, 1, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), -140);
    EXPECT_EQ(IPVATCloud(buffer.data(), 2000, 399, 8, 1, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), -140);
    EXPECT_EQ(IPVATCloud(nullptr, 800, 800, 8, 1, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), -1);
    EXPECT_EQ(IPVATCloud(buffer.data(), 800, 800, 16, 1, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), -2);
    // A blank page has no text.
    EXPECT_EQ(IPVATCloud(buffer.data(), 800, 800, 8, 1, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), -3);
    for (int x : v) EXPECT_EQ(x, 0);
    CloudVAT vat;
    CRawImage empty, small;
    EXPECT_EQ(vat.Process(empty, 1, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), -1);
    pxtest::MakeGray(small, 400, 300, 255);
    EXPECT_EQ(vat.Process(small, 1, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), -1);
}

TEST(InvoiceEntry, PreScaleToALongSideOfAbout2000) {
    struct Case {
        int w, h;
        bool scaled;
        int workW;
    } cases[] = {{1000, 700, true, 2000}, {2100, 1500, false, 2100}, {1819, 1000, false, 1819}, {1818, 1000, true, 2000}, {4000, 3000, true, 2000}};
    for (const Case& c : cases) {
        CloudVAT vat;
        pxtest::MakeColor(vat.m_imgWork, c.w, c.h, 10, 20, 30);
        bool scaled = false;
        float factor = 0;
        ASSERT_EQ(vat.PreScale(scaled, factor), 0);
        EXPECT_EQ(scaled, c.scaled) << c.w;
        EXPECT_FLOAT_EQ(factor, 2000.0f / c.w);
        EXPECT_EQ(vat.m_nWorkWidth, c.workW) << c.w;
        EXPECT_EQ(vat.m_imgWork.m_nBitCount, c.scaled ? 8 : 24) << c.w;
    }
}

TEST(InvoiceFrame, CrossPoints) {
    EXPECT_EQ(CloudVAT::GetCrossPoint({0, 0}, {10, 0}, {0, 5}, {10, 5}).x, -1);  // parallel
    EXPECT_EQ(CloudVAT::GetCrossPoint({0, 0}, {10, 0}, {0, 5}, {10, 5}).y, -1);
    const tagPOINT p = CloudVAT::GetCrossPoint({0, 0}, {10, 10}, {0, 3}, {10, 3});
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 3);
    // 1/3 rounds down, 2/3 up: (0, 0)-(3, 1) meets x = 1 at y 1/3, x = 2 at 2/3.
    EXPECT_EQ(CloudVAT::GetCrossPoint({0, 0}, {3, 1}, {1, -5}, {1, 5}).y, 0);
    EXPECT_EQ(CloudVAT::GetCrossPoint({0, 0}, {3, 1}, {2, -5}, {2, 5}).y, 1);
}

// A kind-1 frame 1600 x 750 on a 2000 x 1400 working page, two inner rules.
struct FrameLines {
    std::vector<LIINE_INFO> H{Seg(1800, 300, 200, 300), Seg(200, 500, 1800, 500), Seg(200, 800, 1800, 800),
                              Seg(200, 1050, 1800, 1050)};
    std::vector<LIINE_INFO> V{Seg(200, 300, 200, 1050), Seg(1800, 1050, 1800, 300)};
};

CloudVAT Page(int kind, int direct) {
    CloudVAT vat;
    vat.m_nWorkWidth = 2000;
    vat.m_nWorkHeight = 1400;
    vat.m_nKind = kind;
    vat.m_nDirect = direct;
    return vat;
}

// Expected by hand: the template frame maps onto the found frame with x
// scale 1600 / 2000 and y scale 750 / 950; the page corners follow.
TEST(InvoiceFrame, PaperCornersInReadingOrder) {
    struct Case {
        int direct;
        int out[8];
    } cases[] = {
        {0, {40, 63, 1952, 63, 40, 1168, 1952, 1168}},
        {2, {1952, 1286, 40, 1286, 1952, 181, 40, 181}},  // C3 first: the upright paper's upper-left
    };
    for (const Case& c : cases) {
        FrameLines f;
        CloudVAT vat = Page(1, c.direct);
        int out[8];
        ASSERT_EQ(vat.SelectProcess({}, f.H, f.V, tagRECT{300, 350, 1700, 1000}, out), 1);
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[i], c.out[i], 1) << c.direct << " " << i;
    }
}

TEST(InvoiceFrame, MissingFrameGivesNothing) {
    int out[8];
    {
        FrameLines f;  // kind 2 has no frame ratio
        CloudVAT vat = Page(2, 0);
        EXPECT_EQ(vat.SelectProcess({}, f.H, f.V, tagRECT{300, 350, 1700, 1000}, out), 0);
    }
    {
        FrameLines f;  // one side line and no cross-running text
        f.V.erase(f.V.begin());
        CloudVAT vat = Page(1, 0);
        EXPECT_EQ(vat.SelectProcess({}, f.H, f.V, tagRECT{300, 350, 1700, 1000}, out), 0);
        for (int v : out) EXPECT_EQ(v, 0);
    }
    {
        // A cross-running text line near the text's left edge brings the
        // left side back from the vertical line beside it.
        FrameLines f;
        f.V.erase(f.V.begin());
        f.V.push_back(Seg(230, 700, 232, 760));
        libIPLayout::TextLineInfo cross;
        cross.m_rcLine = tagRECT{240, 400, 270, 600};
        cross.m_vecBlocks.resize(3);
        CloudVAT vat = Page(1, 0);
        std::vector<libIPLayout::TextLineInfo> lines{cross};
        // The recovered side is a short line: its crossing with the frame
        // lines is still at x 230.
        ASSERT_EQ(vat.SelectProcess(lines, f.H, f.V, tagRECT{250, 350, 1700, 1000}, out), 1);
    }
}

}  // namespace
