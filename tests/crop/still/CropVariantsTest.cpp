// The crop object's variants no entry calls: the household-register and
// second licence-card choices, the one-or-two-cards test, the auto-crop cut,
// the text-direction judgement, the component tools and the title and
// date-label searches (painted squares read by a scripted recogniser).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "cardfind/ScriptedKernel.h"
#include "cardfind/autocrop/AutoCrop.h"
#include "crop/CloudPTIDCard.h"
#include "crop/ScanScale.h"
#include "crop/still/CloudGeneral.h"
#include "support/MeasuresDraw.h"

using libIPLayout::TextLineInfo;

namespace {

LIINE_INFO Hor(int x1, int x2, int y) {
    LIINE_INFO l{};
    l.x1 = x1, l.y1 = y, l.x2 = x2, l.y2 = y, l.angle = 0;
    l.length = x2 - x1;
    return l;
}

// Working image = source (scale 1), 1000 x 700, target 428 x 270.
CCloudGeneral Card() {
    CCloudGeneral cg;
    pxtest::MakeGray(cg.m_imgSrc, 1000, 700, 200);
    cg.m_imgWork = cg.m_imgSrc;
    cg.m_nWorkWidth = 1000;
    cg.m_nWorkHeight = 700;
    cg.m_nDstWidth = 428;
    cg.m_nDstHeight = 270;
    cg.m_fScale = 1.0f;
    return cg;
}

const tagRECT kEstimate{100, 100, 900, 600};  // cw 800, ch 500

TEST(CropVariants, LicenceCardChoicesAgainstTheLicenceTwin) {
    // Key line 300..700 x 450..480 with characters 30 high: a top line 300
    // pixels above it is within 10 heights (second licence card), not 2.
    struct Case {
        int kind;  // 0 licence, 1 second licence card, 2 household register
        int cropHeight;
    } cases[] = {{0, 500}, {1, 600 - 150}, {2, 500}};
    for (const Case& c : cases) {
        CCloudGeneral cg = Card();
        cg.m_fCharHeight = 30.0f;
        cg.m_vecKeyLineRects.push_back(tagRECT{300, 450, 700, 480});
        for (int i = 0; i < 10; ++i) cg.m_vecKeyLineRects.push_back(tagRECT{300 + 40 * i, 450, 330 + 40 * i, 480});
        std::vector<LIINE_INFO> left, right, top{Hor(200, 800, 150)}, bottom;
        std::vector<CRawImage> crops;
        const int r = c.kind == 0   ? cg.SelectLineDVCard(kEstimate, left, right, top, bottom, crops, true)
                      : c.kind == 1 ? cg.SelectLineJPDLCard(kEstimate, left, right, top, bottom, crops, true)
                                    : cg.SelectLineHKB(kEstimate, left, right, top, bottom, crops, true);
        ASSERT_EQ(r, 1) << c.kind;
        ASSERT_EQ(crops.size(), 1u);
        EXPECT_EQ(crops[0].m_nHeight, c.cropHeight) << c.kind;
    }
}

TEST(CropVariants, SecondLicenceCardBottomNeedsMostOfTheWidth) {
    // cw 800: a bottom line takes part only above 640 and up to 960.
    struct Case {
        int length, cropBottom;
    } cases[] = {{640, 600}, {641, 590}, {800, 590}};
    for (const Case& c : cases) {
        CCloudGeneral cg = Card();
        std::vector<LIINE_INFO> left, right, top, bottom{Hor(150, 150 + c.length, 590)};
        std::vector<CRawImage> crops;
        ASSERT_EQ(cg.SelectLineJPDLCard(kEstimate, left, right, top, bottom, crops, false), 1);
        EXPECT_EQ(crops[0].m_nHeight, c.cropBottom - 100) << c.length;
    }
}

TEST(CropVariants, EmptyFallbackCropsAreKeptByTheVariants) {
    CCloudGeneral cg = Card();
    cg.m_imgSrc.Unload();
    std::vector<CRawImage> crops;
    std::vector<LIINE_INFO> l, r, t, b;
    EXPECT_EQ(cg.SelectLineDVCard(kEstimate, l, r, t, b, crops, false), 0);
    EXPECT_EQ(cg.SelectLineHKB(kEstimate, l, r, t, b, crops, false), 1);
    EXPECT_EQ(cg.SelectLineJPDLCard(kEstimate, l, r, t, b, crops, false), 1);
    ASSERT_EQ(crops.size(), 2u);
    EXPECT_TRUE(crops[0].IsEmpty());
    // An empty crop list from an empty estimate list; an empty gray image.
    std::vector<tagRECT> none;
    CRawImage gray;
    pxtest::MakeGray(gray, 1000, 700, 200);
    EXPECT_EQ(cg.GetHKBDstRcFast(crops, gray, none, 7), -5);
    EXPECT_EQ(cg.GetJPDLCardDstRcFast(crops, gray, none, 7), -5);
    CRawImage empty;
    std::vector<tagRECT> one{kEstimate};
    EXPECT_EQ(cg.GetDstImgJPDLCard(crops, empty, one, 7), -1);
}

TEST(CropVariants, WholeImageCardLimits) {
    // An estimate covering 95.5 % of the image: the image for the household
    // register (limit 0.95), the line search for the second licence card
    // (0.96), which without a key line cuts nothing.
    CCloudGeneral cg = Card();
    CRawImage gray = cg.m_imgWork;
    std::vector<tagRECT> estimates{tagRECT{0, 0, 1000, 668}};
    std::vector<CRawImage> crops;
    EXPECT_EQ(cg.GetHKBDstRcFast(crops, gray, estimates, 7), 7);
    ASSERT_EQ(crops.size(), 1u);
    EXPECT_EQ(crops[0].m_nHeight, 700);
    crops.clear();
    EXPECT_EQ(cg.GetJPDLCardDstRcFast(crops, gray, estimates, 7), -5);
    EXPECT_TRUE(crops.empty());
}

// Rows of square blocks on a light 8-bit page.
void PaintRows(CRawImage& gray, int W, int H, const std::vector<int>& tops, int left, int count) {
    pxtest::MakeGray(gray, W, H, 235);
    for (int top : tops)
        for (int i = 0; i < count; ++i) pxtest::FillGrayRect(gray, left + 30 * i, top, left + 30 * i + 20, top + 20, 20);
}

TEST(CropVariants, OneCardOrTwo) {
    struct Case {
        const char* what;
        std::vector<int> tops;
        int answer;
    } cases[] = {
        {"no text", {}, 0},
        {"nine lines", {60, 120, 180, 240, 300, 360, 420, 480, 540}, 1},
        {"two stacked cards", {60, 110, 160, 210, 260, 700, 750, 800, 850, 900}, 0},
    };
    for (const Case& c : cases) {
        CCloudGeneral cg;
        PaintRows(cg.m_imgWork, 600, 1000, c.tops, 100, 8);
        cg.m_nWorkWidth = 600;
        cg.m_nWorkHeight = 1000;
        EXPECT_EQ(cg.CheckIsSingleEx(), c.answer) << c.what;
    }
}

TEST(CropVariants, TextDirectionRefusalsAndOtherModes) {
    std::vector<unsigned char> page(1000 * 1000, 255);
    struct Case {
        const char* what;
        unsigned char* pixels;
        int width, height, bitCount, mode, answer;
    } cases[] = {
        {"null", nullptr, 1000, 1000, 8, 1, 0},     {"no width", page.data(), 0, 1000, 8, 1, 0},
        {"16 bits", page.data(), 100, 100, 16, 1, 0}, {"mode 4", page.data(), 1000, 1000, 8, 4, 1},
        {"mode 0", page.data(), 1000, 1000, 8, 0, 1},
    };
    for (const Case& c : cases) {
        int direction = 7;
        EXPECT_EQ(CCloudGeneral::JudgeTextDirect(c.pixels, c.width, c.height, c.bitCount, c.mode, direction), c.answer)
            << c.what;
        EXPECT_EQ(direction, 0) << c.what;
    }
}

TEST(CropVariants, AutoCropCutRefusalsAndScale) {
    // The shared ladder: types 1 and 2 halve only; 0 and 3 to 6 step.
    struct Scale {
        int type;
        int64_t pixels;
        float factor;
    } scales[] = {{1, 8000000, 0.5f}, {3, 8000000, 0.4f}, {0, 700000, 1.5f}, {1, 700000, 1.0f}, {9, 8000000, 1.0f}};
    for (const Scale& s : scales) EXPECT_EQ(ScanPreScaleFactor(s.type, s.pixels), s.factor) << s.type;

    // A square blank page: the card auto-crop keeps no card-shaped region.
    CRawImage page;
    pxtest::MakeGray(page, 800, 800, 235);
    std::vector<unsigned char*> rows(800);
    for (int y = 0; y < 800; ++y) rows[static_cast<size_t>(y)] = page.m_lpRows[y];
    std::vector<CRawImage> crops;
    EXPECT_EQ(CCloudGeneral::CropVLCardByAutoCrop(rows.data(), 800, 800, 16, 0, crops), 0);
    EXPECT_EQ(CCloudGeneral::CropVLCardByAutoCrop(nullptr, 800, 800, 8, 0, crops), 0);
    rows[300] = nullptr;
    EXPECT_EQ(CCloudGeneral::CropVLCardByAutoCrop(rows.data(), 800, 800, 8, 0, crops), 0);
    rows[300] = page.m_lpRows[300];
    // A page without a card: nothing found, nothing cut.
    EXPECT_EQ(CCloudGeneral::CropVLCardByAutoCrop(rows.data(), 800, 800, 8, 0, crops), 0);
    EXPECT_TRUE(crops.empty());
}

TEST(CropVariants, GeneralCropRefusals) {
    CCloudGeneral cg;
    std::vector<CRawImage> crops;
    CRawImage small, oneBit, blank;
    pxtest::MakeGray(small, 49, 400, 200);
    pxtest::MakeBinary(oneBit, 400, 400);
    EXPECT_EQ(cg.ProcessEx(crops, small, 16, 270, 428), -1);
    EXPECT_EQ(cg.ProcessEx(crops, oneBit, 16, 270, 428), -1);
    EXPECT_EQ(cg.ProcessEx(crops, blank, 16, 270, 428), -1);
    // A plain page has no side line.
    pxtest::MakeGray(blank, 640, 480, 200);
    EXPECT_EQ(cg.ProcessEx(crops, blank, 16, 270, 428), -3);
}

TEST(CropVariants, FallbackCropSecondConstructor) {
    CloudPTIDCard none(nullptr);
    EXPECT_EQ(none.m_pSrcImg, nullptr);
    EXPECT_EQ(none.m_pAutoCrop, nullptr);
    EXPECT_EQ(none.m_nWidth, 0);
    // Nothing to search with: refused, not a crash.
    CRawImage page;
    pxtest::MakeGray(page, 800, 600, 200);
    EXPECT_FALSE(none.Process(2, page, 270, 428));

    CloudPTIDCard card(&page);
    EXPECT_EQ(card.m_pSrcImg, &page);
    EXPECT_EQ(card.m_nWidth, 800);
    EXPECT_EQ(card.m_nHeight, 600);
    EXPECT_EQ(card.m_fScale, 1.0f);
    EXPECT_NE(card.m_pAutoCrop, nullptr);
    EXPECT_EQ(card.m_nCardCount, 0);
    EXPECT_TRUE(CloudPTIDCard::RcIsEmpty(card.m_rcKeyLine));
}

TEST(CropVariants, LiveMendsHoldForTheVariants) {
    // An estimate the clamp leaves no strip of: nothing searched, and the
    // key-line choice falls back on a crop the clamp leaves empty.
    CCloudGeneral cg = Card();
    cg.m_vecKeyLineRects = {tagRECT{300, 450, 700, 480}, tagRECT{300, 450, 330, 480}, tagRECT{670, 450, 700, 480}};
    CRawImage gray = cg.m_imgWork;
    std::vector<tagRECT> outside{tagRECT{5000, 5000, 6000, 5600}};
    std::vector<CRawImage> crops;
    EXPECT_EQ(cg.GetDstImgJPDLCard(crops, gray, outside, 7), 7);
    ASSERT_EQ(crops.size(), 1u);
    EXPECT_TRUE(crops[0].IsEmpty());
    // No working size to divide by: the whole-image test is skipped.
    CCloudGeneral none = Card();
    none.m_nWorkWidth = none.m_nWorkHeight = 0;
    std::vector<tagRECT> whole{tagRECT{0, 0, 999, 699}};
    crops.clear();
    none.GetHKBDstRcFast(crops, gray, whole, 7);
    for (const CRawImage& c : crops) EXPECT_FALSE(c.m_nWidth == 1000 && c.m_nHeight == 700);
}

TEST(CropVariants, PipelineRefusals) {
    CRawImage small;
    pxtest::MakeGray(small, 50, 400, 200);
    std::vector<CRawImage> crops;
    CCloudGeneral cg;
    EXPECT_EQ(cg.ProcessHU_KOU_BEN(crops, &small, 7, 270, 428), -1);
    EXPECT_EQ(cg.ProcessHU_KOU_BEN(crops, nullptr, 7, 270, 428), -1);
    EXPECT_EQ(cg.ProcessJPDLCardFast(crops, &small, 7, 270, 428), -1);
    // A blank page: no text, no rectangle, no crop.
    CRawImage blank;
    pxtest::MakeGray(blank, 640, 480, 220);
    EXPECT_EQ(cg.ProcessHU_KOU_BEN(crops, &blank, 7, 270, 428), -5);
    EXPECT_EQ(cg.ProcessJPDLCardFast(crops, &blank, 7, 270, 428), -5);
}

TEST(CropVariants, LicenceTextRegion) {
    CCloudGeneral cg = Card();
    CRawImage gray = cg.m_imgWork;
    tagRECT region{1, 2, 3, 4};
    std::vector<tagRECT> none;
    EXPECT_EQ(cg.CalVLTextLineRegion(gray, none, region, false), 0);
    // Mean box 20 x 20: an isolated square takes no part, two overlapping
    // ones do, and a box under 8 long never does; a plain page has no side
    // lines to refine the region with.
    std::vector<tagRECT> boxes{{100, 100, 120, 120}, {300, 300, 320, 320}, {310, 305, 330, 325}, {400, 400, 406, 420}};
    ASSERT_EQ(cg.CalVLTextLineRegion(gray, boxes, region, false), 1);
    EXPECT_EQ(region.left, 300);
    EXPECT_EQ(region.top, 300);
    EXPECT_EQ(region.right, 330);
    EXPECT_EQ(region.bottom, 325);
}

// ---- Component tools ----

TEST(CropVariants, CharacterSizedComponents) {
    // Kept: height 10 with area 100, and area 2000. Dropped: height 9, area
    // 2001, and height / width 4.
    CRawImage gray;
    pxtest::MakeGray(gray, 400, 300, 235);
    const tagRECT kept[] = {{20, 20, 30, 30}, {100, 20, 140, 70}};
    const tagRECT dropped[] = {{200, 20, 230, 29}, {20, 150, 43, 237}, {300, 100, 310, 140}};
    for (const tagRECT& r : kept) pxtest::FillGrayRect(gray, r.left, r.top, r.right, r.bottom, 20);
    for (const tagRECT& r : dropped) pxtest::FillGrayRect(gray, r.left, r.top, r.right, r.bottom, 20);
    std::vector<tagRECT> rects;
    ASSERT_EQ(CCloudGeneral::AutoLayout(gray, rects), 1);
    EXPECT_EQ(gray.m_nBitCount, 1);  // made 1-bit in place
    ASSERT_EQ(rects.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const bool match = std::any_of(rects.begin(), rects.end(), [&](const tagRECT& r) {
            return r.left == kept[i].left && r.top == kept[i].top && r.right == kept[i].right &&
                   r.bottom == kept[i].bottom;
        });
        EXPECT_TRUE(match) << i;
    }
    CRawImage blank;
    pxtest::MakeGray(blank, 100, 100, 235);
    EXPECT_EQ(CCloudGeneral::AutoLayout(blank, rects), 0);
}

TEST(CropVariants, KeywordComponentCounts) {
    struct Case {
        int type, blocks;
        bool flag, valid;
    } cases[] = {
        {5, 11, false, true}, {5, 10, true, false}, {6, 11, true, true}, {6, 10, true, false},
        {6, 5, false, true},  {6, 4, false, false}, {7, 0, false, true},
    };
    for (const Case& c : cases) {
        CRawImage gray;
        pxtest::MakeGray(gray, 800, 100, 235);
        for (int i = 0; i < c.blocks; ++i) pxtest::FillGrayRect(gray, 20 + 40 * i, 30, 40 + 40 * i, 52, 20);
        // A box too flat to count (20 x 11 is within, 20 x 10 is not).
        pxtest::FillGrayRect(gray, 20, 70, 40, 80, 20);
        EXPECT_EQ(CCloudGeneral::JudgeKeyWordIsValid(gray, tagRECT{0, 0, 800, 100}, c.type, c.flag), c.valid)
            << c.type << " " << c.blocks << " " << c.flag;
    }
}

// ---- Title and date-label searches ----

const wchar_t kHKB[] = L"\u5e38\u4f4f\u4eba\u53e3\u767b\u8bb0\u5361";
const wchar_t kDates[] = L"\u5e74\u6708\u65e5\u6709";

class VariantSearch : public cardfindtest::ScriptedKernelTest {
protected:
    void SetUp() override {
        cardfindtest::ScriptedKernelTest::SetUp();
        kernel.recog = [this](const OCR_REGION& region, OCR_RESULT& r) {
            auto it = codes.find(std::make_pair(region.rc.left, region.rc.top));
            if (it == codes.end()) return 1;
            cardfindtest::SetResult(r, it->second, 100, 200);
            return 0;
        };
        pxtest::MakeBinary(bin, W, H);
        pxtest::MakeGray(gray, W, H, 255);
        cloud.m_nWorkWidth = W;
        cloud.m_nWorkHeight = H;
    }
    void Block(uint16_t code, tagRECT r) {
        pxtest::FillBinaryRect(bin, r.left, r.top, r.right, r.bottom);
        codes[std::make_pair(r.left, r.top)] = code;
    }
    static constexpr int W = 1200, H = 900;
    const tagRECT U{0, 0, W, H};
    std::map<std::pair<int, int>, uint16_t> codes;
    CRawImage bin, gray;
    CCloudGeneral cloud;
};

TEST_F(VariantSearch, HouseholdRegisterTitle) {
    // Seven characters 20 wide at a pitch of 25 from x 100, y 100.
    for (int i = 0; i < 7; ++i) Block(static_cast<uint16_t>(kHKB[i]), tagRECT{100 + 25 * i, 100, 120 + 25 * i, 120});
    std::vector<TextLineInfo> lines(1);
    tagRECT rc{0, 0, 0, 0};
    ASSERT_EQ(cloud.GetHKBCardNameRect(lines, gray, bin, U, rc), 1);
    ASSERT_EQ(cloud.m_vecKeyLineRects.size(), 8u);
    EXPECT_EQ(kernel.initSubs.back(), 7);
    // Pitch 26; the title L 100, R 270 + 6 x 26 = 426; 11 x (326 / 13) = 275.
    EXPECT_EQ(rc.left, 0);  // 100 - 275, held at the text box
    EXPECT_EQ(rc.right, 426 + 275);
    EXPECT_EQ(rc.top, 120 - 20);
    EXPECT_EQ(rc.bottom, 120 + 20 * 20);
    // Two characters only: the text box.
    codes.clear();
    pxtest::MakeBinary(bin, W, H);
    Block(static_cast<uint16_t>(kHKB[0]), tagRECT{100, 100, 120, 120});
    Block(static_cast<uint16_t>(kHKB[2]), tagRECT{150, 100, 170, 120});
    const tagRECT box{50, 40, 1100, 800};
    codes.clear();
    codes[std::make_pair(50, 60)] = static_cast<uint16_t>(kHKB[0]);
    codes[std::make_pair(100, 60)] = static_cast<uint16_t>(kHKB[2]);
    ASSERT_EQ(cloud.GetHKBCardNameRect(lines, gray, bin, box, rc), 1);
    EXPECT_EQ(rc.left, box.left);
    EXPECT_EQ(rc.top, box.top);
    EXPECT_EQ(rc.right, box.right);
    EXPECT_EQ(rc.bottom, box.bottom);
}

TEST_F(VariantSearch, HouseholdRegisterTextBoxMovesUp) {
    // Every candidate reads the title's first character: one entry, so the
    // rectangle is the text box, its top moved up by 30 but not below 0.
    kernel.recog = [](const OCR_REGION&, OCR_RESULT& r) {
        cardfindtest::SetResult(r, static_cast<uint16_t>(kHKB[0]), 100, 200);
        return 0;
    };
    for (int top : {100, 10}) {
        pxtest::MakeBinary(bin, W, H);
        for (int i = 0; i < 6; ++i) pxtest::FillBinaryRect(bin, 200 + 30 * i, top, 220 + 30 * i, top + 20);
        std::vector<tagRECT> rects;
        bool single = true;
        CCloudGeneral c;
        c.m_nWorkWidth = W;
        c.m_nWorkHeight = H;
        c.GetHKBRectFast(gray, bin, single, rects);
        ASSERT_EQ(rects.size(), 1u) << top;
        EXPECT_EQ(rects[0].top, std::max(0, top - 30)) << top;
        EXPECT_EQ(rects[0].left, 200) << top;
    }
}

TEST_F(VariantSearch, DateLabels) {
    // Year, month and day level with the month (the tallest, 22 high);
    // "valid" 30 pixels lower is matched but not used.
    Block(static_cast<uint16_t>(kDates[0]), tagRECT{300, 200, 320, 220});
    Block(static_cast<uint16_t>(kDates[1]), tagRECT{330, 200, 350, 222});
    Block(static_cast<uint16_t>(kDates[2]), tagRECT{360, 200, 380, 220});
    Block(static_cast<uint16_t>(kDates[3]), tagRECT{390, 230, 410, 250});
    tagRECT first{0, 0, 0, 0}, second{0, 0, 0, 0};
    ASSERT_EQ(cloud.GetJPDLCardNameRect(gray, bin, U, first, second, true), 1);
    EXPECT_EQ(kernel.initSubs.back(), 7);
    // Pitch 26; L = 300 - 4 x 26 = 196, R = 380 + 12 x 26 = 692; Bm 220, Hm 20.
    EXPECT_EQ(first.left, 196);
    EXPECT_EQ(first.right, 692);
    EXPECT_EQ(first.top, 220 - 110);
    EXPECT_EQ(first.bottom, 220 + 160);
    EXPECT_TRUE(second.left == 0 && second.right == 0);
    ASSERT_EQ(cloud.m_vecKeyLineRects.size(), 5u);
    EXPECT_EQ(cloud.m_vecKeyLineRects[0].left, 196);
    EXPECT_EQ(cloud.m_vecKeyLineRects[0].top, 200);
    EXPECT_EQ(cloud.m_vecKeyLineRects[0].right, 692);
    EXPECT_EQ(cloud.m_vecKeyLineRects[0].bottom, 220);
    // No label read: nothing.
    codes.clear();
    EXPECT_EQ(cloud.GetJPDLCardNameRect(gray, bin, U, first, second, true), 0);
}

TEST_F(VariantSearch, OlderBackSearchKeepsTheRegionWithoutALabel) {
    // Lines wider than high and under 100 high are handed to the auto-crop's
    // back region; nothing read keeps that region.
    std::vector<TextLineInfo> lines(3);
    lines[0].m_rcLine = tagRECT{100, 100, 400, 130};
    lines[1].m_rcLine = tagRECT{100, 200, 400, 230};
    lines[2].m_rcLine = tagRECT{100, 300, 130, 500};  // taller than wide
    codes.clear();
    std::vector<tagRECT> boxes{lines[0].m_rcLine, lines[1].m_rcLine};
    tagRECT region{0, 0, 0, 0};
    CRawImage g(gray);
    ASSERT_EQ(CAutoCrop().AutoCalVLCardBackRect(g, boxes, region), 1);
    tagRECT back{0, 0, 0, 0};
    EXPECT_EQ(cloud.GetVLCardBackRectFast(lines, gray, bin, back), 1);
    EXPECT_EQ(back.left, region.left);
    EXPECT_EQ(back.top, region.top);
    EXPECT_EQ(back.right, region.right);
    EXPECT_EQ(back.bottom, region.bottom);
}

TEST_F(VariantSearch, OlderBackSearchWithoutLines) {
    std::vector<TextLineInfo> lines;
    tagRECT back{1, 2, 3, 4};
    EXPECT_EQ(cloud.GetVLCardBackRectFast(lines, gray, bin, back), 0);
}

}  // namespace
