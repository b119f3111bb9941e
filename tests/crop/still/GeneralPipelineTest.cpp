// General documents: the travel-permit rectangle from its title or number
// line, and the general and type-2051 pipelines' endings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cardfind/AutoLayout.h"
#include "cardfind/ScriptedKernel.h"
#include "crop/still/CloudGeneral.h"
#include "support/MeasuresDraw.h"

using libIPLayout::CAutoLayout;
using libIPLayout::TextLineInfo;

namespace {

const std::wstring kTitle14 = L"\u6e2f\u6fb3\u5c45\u6c11\u6765\u5f80\u5185\u5730\u901a\u884c\u8bc1";
const std::wstring kTitle25 = L"\u53f0\u6e7e\u5c45\u6c11\u6765\u5f80\u5927\u9646\u901a\u884c\u8bc1";

// One line of eleven dark character blocks on white; the recogniser reads the
// script in turn (code 0: a failed call).
class PermitSearch : public cardfindtest::ScriptedKernelTest {
protected:
    void SetUp() override {
        cardfindtest::ScriptedKernelTest::SetUp();
        pxtest::MakeGray(gray, 900, 600, 255);
        for (int i = 0; i < 11; ++i) pxtest::FillGrayRect(gray, 100 + 36 * i, 200, 130 + 36 * i, 230, 0);
        kernel.recog = [this](const OCR_REGION&, OCR_RESULT& r) {
            const wchar_t c = next < script.size() ? script[next] : L'x';
            ++next;
            if (c == 0) return 1;
            cardfindtest::SetResult(r, static_cast<uint16_t>(c), 100, 200);
            return 0;
        };
        cloud.m_nWorkWidth = 900;
        cloud.m_nWorkHeight = 600;
        // The line box as the layout analyser gives it.
        CRawImage bin;
        gray.GrayToBinary(&bin, 6);
        CAutoLayout layout;
        layout.SetLayoutAtttib(true, false);
        layout.Analyze(bin, tagRECT{1, 1, bin.m_nWidth - 1, bin.m_nHeight - 1}, 300);
        ASSERT_EQ(layout.m_vecTextLines.size(), 1u);
        line = layout.m_vecTextLines[0].m_rcLine;
    }
    int Search(const std::wstring& text, int type, tagRECT& r) {
        script = text;
        next = 0;
        kernel.recogRects.clear();
        return cloud.predCropPos(gray, gray, type, r);
    }
    CRawImage gray;
    CCloudGeneral cloud;
    std::wstring script;
    size_t next = 0;
    tagRECT line{};
};

TEST_F(PermitSearch, TitleNeedsMoreThanHalfItsCharacters) {
    const double w = line.right - line.left, h = line.bottom - line.top;
    const struct {
        int type, read;
        bool found;
    } cases[] = {{14, 6, true}, {14, 5, false}, {25, 6, true}, {25, 5, false}, {16, 11, false}};
    for (const auto& c : cases) {
        const std::wstring& title = c.type == 25 ? kTitle25 : kTitle14;
        const std::wstring text = title.substr(0, static_cast<size_t>(c.read)) + std::wstring(11 - c.read, L'x');
        tagRECT r{0, 0, 0, 0};
        EXPECT_EQ(Search(text, c.type, r), c.found ? 1 : 0) << c.type << " " << c.read;
        if (!c.found) continue;
        EXPECT_EQ(r.top, std::max(0, static_cast<int>(line.top - h)));
        if (c.type == 14) {
            EXPECT_EQ(r.left, std::max(0, static_cast<int>(line.left - w * 67 / 205)));
            EXPECT_EQ(r.right, std::min(899, static_cast<int>(line.left + w * 272 / 205)));
            EXPECT_EQ(r.bottom, std::min(599, static_cast<int>(line.bottom + h * 11.0)));
        } else {
            EXPECT_EQ(r.left, std::max(0, static_cast<int>(line.left - w * 84 / 307)));
            EXPECT_EQ(r.bottom, std::min(599, static_cast<int>(line.bottom + h * 532 / 47)));
        }
    }
}

TEST_F(PermitSearch, NumberLineOfTheHongKongMacaoPermit) {
    const double w = line.right - line.left, h = line.bottom - line.top;
    tagRECT r{0, 0, 0, 0};
    ASSERT_EQ(Search(L"H0123456789", 14, r), 1);
    EXPECT_EQ(r.left, std::max(0, static_cast<int>(line.left - w * 410 / 213)));
    EXPECT_EQ(r.top, std::max(0, static_cast<int>(line.top - h * 41 / 23)));
    EXPECT_EQ(r.right, std::min(899, static_cast<int>(line.left + w * 263 / 213)));
    EXPECT_EQ(r.bottom, std::min(599, static_cast<int>(line.bottom + h * 358 / 23)));
    EXPECT_EQ(kernel.recogRects.size(), 11u);
    // Not a permit type: no number line.
    EXPECT_EQ(Search(L"H0123456789", 25, r), 0);

    // Too few number characters: segmented again only after "H" or "M".
    const struct {
        std::wstring first, again;
        int found;
        size_t reads;
    } cases[] = {
        {L"Hxxxxxxxxxx", L"H0123456789", 1, 22},
        {L"Mxxxxxxxxxx", L"M012345678x", 1, 22},  // nine digits and M: ten
        {L"Mxxxxxxxxxx", L"M01234567xx", 0, 22},  // nine
        {L"Axxxxxxxxxx", L"H0123456789", 0, 11},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Search(c.first + c.again, 14, r), c.found) << std::string(c.again.begin(), c.again.end());
        EXPECT_EQ(kernel.recogRects.size(), c.reads);
    }
}

class GeneralPipeline : public cardfindtest::ScriptedKernelTest {};

TEST_F(GeneralPipeline, TurnedToTheTextExceptType2080) {
    // A page of level text turned a quarter: the direction check turns the
    // crop back, except for type 2080.
    CRawImage page;
    pxtest::DrawRotatedBlockPage(page, 600, 400, 0.0, 8);
    page.Rotate(nullptr, 1, 0.0);
    for (int type : {99, 2080}) {
        CCloudGeneral cloud;
        std::vector<CRawImage> crops;
        const int r = cloud.ProcessAll(crops, &page, type, 540, 856);
        if (type == 2080) {
            // Left upright its text reads as a column: too little for the
            // line selection, and the real-time finder finds no card.
            EXPECT_EQ(cloud.m_nDirect, 0);
            EXPECT_EQ(r, -5);
        } else {
            ASSERT_EQ(r, type);
            ASSERT_EQ(crops.size(), 1u);
            EXPECT_NE(cloud.m_nDirect % 2, 0);
            EXPECT_GT(crops[0].m_nWidth, crops[0].m_nHeight);
        }
    }
}

}  // namespace

namespace {

TEST_F(GeneralPipeline, SparseTextWithSidesGoesToTheRealTimeFinder) {
    // A card with its four sides in view: without text the big-angle
    // fallback is asked (and finds no card in a still), with rows of text
    // the line selection warps it.
    for (bool text : {false, true}) {
        pxtest::CardScene scene;
        scene.width = 800;
        scene.height = 600;
        scene.cx = 400;
        scene.cy = 300;
        scene.cardWidth = 560;
        scene.cardHeight = 354;
        scene.text = text;
        CRawImage photo;
        pxtest::DrawCardScene(photo, scene);
        CCloudGeneral cloud;
        std::vector<CRawImage> crops;
        const int r = cloud.ProcessAll(crops, &photo, 99, 540, 856);
        EXPECT_EQ(cloud.m_bWarped, text);
        if (text) {
            ASSERT_EQ(r, 99);
            ASSERT_EQ(crops.size(), 1u);
            EXPECT_EQ(crops[0].m_nWidth, 856);
            EXPECT_EQ(crops[0].m_nHeight, 540);
        } else {
            EXPECT_EQ(r, -5);
            EXPECT_TRUE(crops.empty());
        }
    }
}

}  // namespace

namespace {

TEST_F(GeneralPipeline, Type2051WarpedFromItsTextColumns) {
    // A light licence 100..1000 x 100..700 on a dark ground, ruled inside at
    // x = 150, y = 130 and y = 670, with a text column right of the first
    // rule and a row of text beside each of the others.
    CRawImage gray;
    pxtest::MakeGray(gray, 1200, 800, 60);
    pxtest::FillGrayRect(gray, 100, 100, 1000, 700, 220);
    pxtest::FillGrayRect(gray, 149, 150, 152, 650, 40);
    pxtest::FillGrayRect(gray, 200, 129, 950, 132, 40);
    pxtest::FillGrayRect(gray, 200, 669, 950, 672, 40);
    for (int i = 0; i < 8; ++i) pxtest::FillGrayRect(gray, 162, 200 + 50 * i, 182, 220 + 50 * i, 30);
    for (int i = 0; i < 14; ++i) pxtest::FillGrayRect(gray, 220 + 40 * i, 142, 240 + 40 * i, 162, 30);
    for (int i = 0; i < 12; ++i) pxtest::FillGrayRect(gray, 220 + 40 * i, 642, 240 + 40 * i, 662, 30);
    CCloudGeneral cloud;
    std::vector<CRawImage> crops;
    ASSERT_EQ(cloud.ProcessAll(crops, &gray, 2051, 540, 856), 2051);
    EXPECT_TRUE(cloud.m_bWarped);
    ASSERT_EQ(crops.size(), 1u);
    ASSERT_EQ(crops[0].m_nWidth, 856);
    ASSERT_EQ(crops[0].m_nHeight, 540);
    // The card's corners were used: the first block of the text column
    // (x 162..182, y 200..220) lands near (68, 99), the card's margin left
    // of the inner rule stays in the crop.
    EXPECT_LT(pxtest::Px(crops[0], 68, 99), 100);
    EXPECT_GT(pxtest::Px(crops[0], 25, 270), 180);
}

}  // namespace
