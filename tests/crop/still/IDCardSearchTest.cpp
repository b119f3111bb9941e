// Identity-card and temporary-ID text search: the number line, the other
// side of two cards and the rectangle from field labels.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "cardfind/ScriptedKernel.h"
#include "crop/still/CloudGeneral.h"
#include "support/MeasuresDraw.h"

using libIPLayout::TextLineInfo;

namespace {

TextLineInfo Line(const std::vector<tagRECT>& boxes) {
    TextLineInfo l;
    l.m_vecBlocks = boxes;
    l.m_rcLine = boxes.front();
    for (const tagRECT& r : boxes) {
        l.m_rcLine.left = std::min(l.m_rcLine.left, r.left);
        l.m_rcLine.top = std::min(l.m_rcLine.top, r.top);
        l.m_rcLine.right = std::max(l.m_rcLine.right, r.right);
        l.m_rcLine.bottom = std::max(l.m_rcLine.bottom, r.bottom);
    }
    return l;
}

std::vector<tagRECT> Boxes(int n, int x, int y, int w, int h, int pitch) {
    std::vector<tagRECT> v;
    for (int i = 0; i < n; ++i) v.push_back(tagRECT{x + i * pitch, y, x + i * pitch + w, y + h});
    return v;
}

TEST(IDNumberLine, CharacterShapeDecides) {
    const struct {
        int n, w, h, pitch;
        bool taken;
    } cases[] = {
        {18, 10, 20, 14, true},
        {18, 20, 20, 24, false},  // ratio 1 above 0.7
        {18, 5, 20, 14, false},   // mean width under 6
        {23, 10, 20, 14, false},  // more than 22
        {10, 10, 20, 14, false},  // fewer than 11
        {18, 10, 20, 8, false},   // every neighbour overlaps
    };
    for (const auto& c : cases) {
        CCloudGeneral cloud;
        CRawImage bin;
        pxtest::MakeBinary(bin, 800, 200);
        std::vector<TextLineInfo> lines = {Line(Boxes(c.n, 20, 50, c.w, c.h, c.pitch))};
        cloud.GetIDRect(lines, bin);
        EXPECT_EQ(!cloud.m_vecKeyLineRects.empty(), c.taken) << c.n << " " << c.w << "x" << c.h;
        if (c.taken) {
            ASSERT_EQ(cloud.m_vecKeyLineRects.size(), static_cast<size_t>(c.n) + 1);
            EXPECT_EQ(cloud.m_vecKeyLineRects[0].left, 20);
        }
    }
}

TEST(IDNumberLine, FewLayoutBoxesCountedByTheirComponents) {
    // 12 layout boxes over a line whose pixels hold 18 separate digits.
    for (int digits : {18, 14}) {
        CRawImage bin;
        pxtest::MakeBinary(bin, 600, 120);
        for (int i = 0; i < digits; ++i) pxtest::FillBinaryRect(bin, 20 + 14 * i, 40, 28 + 14 * i, 60);
        CCloudGeneral cloud;
        std::vector<TextLineInfo> lines = {Line(Boxes(12, 20, 40, 12, 20, 21))};
        cloud.GetIDRect(lines, bin);
        EXPECT_EQ(cloud.m_vecKeyLineRects.size(), digits == 18 ? 13u : 0u) << digits;
    }
}

TEST(IDOtherSide, EstimatedFromTheLinesBesideTheFound) {
    CCloudGeneral cloud;
    cloud.m_nWorkWidth = 1000;
    cloud.m_nWorkHeight = 1200;
    const tagRECT front{100, 100, 500, 350};
    auto linesAt = [](int count, int cx, int cy) {
        std::vector<TextLineInfo> v;
        for (int i = 0; i < count; ++i) v.push_back(Line({tagRECT{cx - 50, cy - 10 + 20 * i, cx + 50, cy + 10 + 20 * i}}));
        return v;
    };
    const struct {
        int count, cx, cy;
        bool stacked, found;
        tagRECT expected;
    } cases[] = {
        {4, 300, 470, true, true, {100, 375, 500, 625}},   // mean centre 300, 500
        {3, 300, 470, true, false, {}},                    // only three lines
        {4, 300, 200, true, false, {}},                    // inside the front
        {4, 700, 200, false, true, {500, 100, 900, 350}},  // side by side, mean x 700
        {4, 300, 1140, true, false, {}},                   // clamped: area ratio too small
    };
    for (const auto& c : cases) {
        tagRECT e{0, 0, 0, 0};
        const auto lines = linesAt(c.count, c.cx, c.cy);
        EXPECT_EQ(cloud.EstimateOtherSide(lines, front, c.stacked, e), c.found) << c.count << " " << c.cy;
        if (c.found) {
            EXPECT_EQ(e.left, c.expected.left);
            EXPECT_EQ(e.top, c.expected.top);
            EXPECT_EQ(e.right, c.expected.right);
            EXPECT_EQ(e.bottom, c.expected.bottom);
        }
    }
}

// Recognition by box position; unknown boxes fail.
class LabelSearch : public cardfindtest::ScriptedKernelTest {
protected:
    void SetUp() override {
        cardfindtest::ScriptedKernelTest::SetUp();
        kernel.recog = [this](const OCR_REGION& region, OCR_RESULT& r) {
            auto it = codes.find(std::make_pair(region.rc.left, region.rc.top));
            if (it == codes.end()) return 1;
            cardfindtest::SetResult(r, it->second, 100, 200);
            return 0;
        };
        pxtest::MakeBinary(bin, 1600, 1200);
        pxtest::MakeGray(gray, 1600, 1200, 255);
        cloud.m_nWorkWidth = 1600;
        cloud.m_nWorkHeight = 1200;
    }
    // Square characters 20 wide, pitch 30.
    void Label(const wchar_t* text, int x, int y) {
        for (int i = 0; text[i]; ++i) {
            pxtest::FillBinaryRect(bin, x + 30 * i, y, x + 30 * i + 20, y + 20);
            codes[std::make_pair(x + 30 * i, y)] = static_cast<uint16_t>(text[i]);
        }
    }
    std::map<std::pair<int, int>, uint16_t> codes;
    CRawImage bin, gray;
    CCloudGeneral cloud;
};

TEST_F(LabelSearch, EdgesFromTheLastMatchedLabelOfEachOrder) {
    Label(L"\u59d3\u540d", 500, 200);                          // name
    Label(L"\u516c\u6c11\u8eab\u4efd\u53f7\u7801", 500, 700);  // citizen number
    std::vector<TextLineInfo> lines = {Line({tagRECT{0, 0, 10, 10}})};
    tagRECT r{0, 0, 0, 0};
    ASSERT_EQ(cloud.GetTemporaryIDFiledRect(lines, gray, bin, tagRECT{}, r), 1);
    // Name: mean left 515, top 200, 20 x 20; number: mean left 575, top 700.
    EXPECT_EQ(r.top, static_cast<int>(200 - 2.4 * 20));
    EXPECT_EQ(r.bottom, static_cast<int>(700 + 3.7 * 20));
    EXPECT_EQ(r.left, static_cast<int>(515 - 2.1 * 20));
    EXPECT_EQ(r.right, static_cast<int>(515 + 29.5 * 20));
    EXPECT_EQ(kernel.initSubs.back(), 7);
}

TEST_F(LabelSearch, EthnicityAloneGivesNoRectangle) {
    Label(L"\u6c11\u65cf", 500, 400);
    std::vector<TextLineInfo> lines = {Line({tagRECT{0, 0, 10, 10}})};
    tagRECT r{0, 0, 0, 0};
    EXPECT_EQ(cloud.GetTemporaryIDFiledRect(lines, gray, bin, tagRECT{}, r), 0);
    // Also with the label loaded as failing: the search goes on.
    kernel.loads = [](int) { return false; };
    Label(L"\u6027\u522b", 500, 600);  // sex: assigns every edge
    EXPECT_EQ(cloud.GetTemporaryIDFiledRect(lines, gray, bin, tagRECT{}, r), 1);
}

}  // namespace

namespace {

using FrontSearch = cardfindtest::ScriptedKernelTest;

// An 18-digit number line (10 x 20, pitch 24) at (500, 500) gives the front
// (212, 82, 1010, 561), 798 x 479; a word line above and one below it span
// the text box. Only the back search recognises here, so its calls show
// where it looked.
TEST_F(FrontSearch, TextBoxFarBeyondTheFrontIsNotSingle) {
    const struct {
        int left, right, bottom;  // of the text box, whose top is 40
        bool single;
    } cases[] = {
        {100, 1500, 860, false},  // 1400 x 820: 3.00 times the front
        {200, 1050, 700, true},   // 850 x 660: 1.47 times
    };
    for (const auto& c : cases) {
        kernel.recogRects.clear();
        CRawImage bin, gray;
        pxtest::MakeBinary(bin, 1600, 1000);
        pxtest::MakeGray(gray, 1600, 1000, 255);
        for (int i = 0; i < 18; ++i) pxtest::FillBinaryRect(bin, 500 + 24 * i, 500, 510 + 24 * i, 520);
        for (int i = 0; i < 6; ++i) pxtest::FillBinaryRect(bin, c.left + 30 * i, 40, c.left + 30 * i + 20, 60);
        for (int i = 0; i < 6; ++i)
            pxtest::FillBinaryRect(bin, c.right - 30 * i - 20, c.bottom - 20, c.right - 30 * i, c.bottom);
        CCloudGeneral cloud;
        cloud.m_nWorkWidth = 1600;
        cloud.m_nWorkHeight = 1000;
        bool single = true;
        std::vector<tagRECT> rects;
        cloud.GetIDCardRectFast(gray, bin, single, rects);
        ASSERT_FALSE(cloud.m_vecKeyLineRects.empty()) << c.single;
        ASSERT_FALSE(rects.empty());
        const tagRECT F = rects[0];
        EXPECT_EQ(F.left, 212);
        EXPECT_EQ(F.top, 82);
        EXPECT_EQ(F.right, 1010);
        EXPECT_EQ(F.bottom, 561);
        EXPECT_EQ(single, c.single);
        if (c.single) {
            EXPECT_EQ(rects.size(), 1u);
            EXPECT_TRUE(kernel.recogRects.empty());
            continue;
        }
        // The back search read the two word lines and nothing of the front.
        EXPECT_EQ(kernel.recogRects.size(), 12u);
        for (const tagRECT& r : kernel.recogRects) {
            const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
            EXPECT_TRUE(cx <= F.left || cx >= F.right || cy <= F.top || cy >= F.bottom) << cx << "," << cy;
        }
    }
}

}  // namespace
