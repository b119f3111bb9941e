// Vehicle brand and model: the brand mark, lost dashes, list matching and
// the split of merged glyphs.
#include <gtest/gtest.h>

#include "image/core/BitPixels.h"
#include "locate/LocateSupport.h"
#include "postproc/PostprocFields.h"
#include "postproc/WordListMatchers.h"
#include "support/DictWriter.h"
#include "support/TestSupport.h"

using namespace libPelvarodinex;
using posttest::FieldOf;
using posttest::UnitText;

namespace {

CRawImage BinaryImage(int width, int height) {
    CRawImage image;
    image.Init(width, height, 1, 300);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pxbits::SetWhite(image.m_lpRows[y], x);
    return image;
}

void FillBlack(CRawImage& image, tagRECT r) {
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) pxbits::SetBlack(image.m_lpRows[y], x);
}

const CStdStr<wchar_t> kNoList = L"/nonexistent/BrandModel.txt";

class BrandModel : public pxtest::TempDirTest {
protected:
    void SetUp() override { CBrandModel::Free(); }
    void TearDown() override { CBrandModel::Free(); }
};

TEST_F(BrandModel, BrandMark) {
    struct Case {
        std::vector<std::wstring> units;
        const wchar_t* seconds;
        std::wstring expect;
    };
    const Case cases[] = {
        {{L"啤解放"}, L"", L"牌解放"},
        {{L"解碑牌"}, L"", L"解碑牌"},        // 牌 already there
        {{L"A解甲"}, L"  脾", L"A解牌"},     // third candidate; 解 has none
        {{L"A1"}, L"啤啤", L"A1"},            // not CJK
    };
    for (const Case& c : cases) {
        COutPutResult field = FieldOf(std::vector<std::vector<OCR_RESULT>>{
            pxtest::BuildChars(c.units[0], pxtest::CharLayout(), {}, L"")});
        // Candidates two and three carry the listed marks.
        std::wstring seconds = c.seconds;
        for (size_t i = 0; i < seconds.size(); ++i)
            field.vecRecogUnit[0].recogInfo.vecResult[i].wCode[2] = static_cast<uint16_t>(seconds[i]);
        CBrandModel model;
        EXPECT_EQ(model.CheckModel(field, kNoList), 0);
        EXPECT_EQ(UnitText(field), c.expect) << c.units[0];
    }
}

TEST_F(BrandModel, DashInAWideGap) {
    // Six characters 20 x 30, one gap of 30 after the third holding a flat bar.
    std::vector<OCR_RESULT> chars;
    std::vector<tagRECT> rects;
    const int lefts[6] = {0, 24, 48, 98, 122, 146};
    for (int i = 0; i < 6; ++i) {
        OCR_RESULT c{};
        c.wCode[0] = static_cast<uint16_t>(L"CA10K1"[i]);
        c.wScore[0] = 50;
        rects.push_back({lefts[i], 5, lefts[i] + 20, 35});
        c.rc = {lefts[i] + 7, 5 + 9, lefts[i] + 27, 35 + 9};
        chars.push_back(c);
    }
    COutPutResult field = FieldOf(std::vector<std::vector<OCR_RESULT>>{chars});
    CRecogInfo& record = field.vecRecogUnit[0].recogInfo;
    record.locateInfo.vecLocateRect = rects;
    record.rcPosition = {7, 9, 207, 49};
    KERNALINDEX first;
    first.nKernalIndex = 3;
    record.vecKernalIndex = std::vector<KERNALINDEX>(6);
    record.vecKernalIndex[0] = first;
    record.imgBinary = BinaryImage(200, 40);
    FillBlack(record.imgBinary, {75, 18, 89, 21});  // 14 wide (> 30 / 3), 3 high
    CBrandModel model;
    model.CheckModel(field, kNoList);
    ASSERT_EQ(UnitText(field), L"CA1-0K1");
    const OCR_RESULT& dash = record.vecResult[3];
    EXPECT_EQ(dash.wScore[0], 100);
    EXPECT_EQ(dash.wCode[1], 0);
    EXPECT_EQ((std::vector<int>{dash.rc.left, dash.rc.top, dash.rc.right, dash.rc.bottom}),
              (std::vector<int>{75 + 7, 18 + 9, 89 + 7, 21 + 9}));
    const tagRECT box = record.locateInfo.vecLocateRect[3];
    EXPECT_EQ((std::vector<int>{box.left, box.top, box.right, box.bottom}), (std::vector<int>{75, 18, 89, 21}));
    ASSERT_EQ(record.vecKernalIndex.size(), 7u);
    EXPECT_EQ(record.vecKernalIndex[3].nKernalIndex, 3);

    // A dot-sized mark is no dash; nor is a gap in a unit of four.
    COutPutResult dotted = FieldOf(std::vector<std::vector<OCR_RESULT>>{chars});
    CRecogInfo& r2 = dotted.vecRecogUnit[0].recogInfo;
    r2.locateInfo.vecLocateRect = rects;
    r2.imgBinary = BinaryImage(200, 40);
    FillBlack(r2.imgBinary, {80, 18, 84, 21});
    model.CheckModel(dotted, kNoList);
    EXPECT_EQ(UnitText(dotted), L"CA10K1");
}

TEST_F(BrandModel, ListMatch) {
    const std::string path = dir.file("BrandModel.txt");
    ASSERT_TRUE(pxtest::WriteUtf16Dict(path, {L"", L"解放牌", L"东风牌", L"解放牌CA10"}));
    const CStdStr<wchar_t> file(std::wstring(path.begin(), path.end()));
    CBrandModel model;
    // The longest full match wins: 解放牌CA10 over 解放牌.
    COutPutResult field = FieldOf(L"解放啤CA10");
    model.CheckModel(field, file);
    EXPECT_EQ(UnitText(field), L"解放牌CA10");
    EXPECT_EQ(model.m_nModelLength, 7);
    EXPECT_EQ(model.m_nShift, 0);
    // A misread second character: 东 X 牌 aligns 2 of 3 (66).
    field = FieldOf(L"东X牌");
    model.CheckModel(field, file);
    EXPECT_EQ(UnitText(field), L"东风牌");
    // Nothing above 49 leaves the text alone.
    field = FieldOf(L"QQQQ");
    model.CheckModel(field, file);
    EXPECT_EQ(UnitText(field), L"QQQQ");
}

TEST(BrandModelSplit, NarrowestColumnByHand) {
    // Two blocks joined by a one-pixel bridge on row 10, columns 16..21.
    CRawImage image = BinaryImage(40, 20);
    FillBlack(image, {2, 2, 16, 18});
    FillBlack(image, {22, 2, 38, 18});
    FillBlack(image, {16, 10, 22, 11});
    std::vector<tagRECT> rects = {{0, 0, 40, 20}};
    CBrandModel model;
    // Columns 11..27 are searched: 16 wins with span 0, 17..21 tie: six
    // empty columns.
    model.SplitCcW(image, rects, 0);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].left, 0);
    EXPECT_EQ(rects[0].right, 15);
    EXPECT_EQ(rects[1].left, 22);
    EXPECT_EQ(rects[1].right, 40);

    // Two columns, the first empty: the second piece would start at the
    // right edge, so the first ends one column before it.
    CRawImage blank = BinaryImage(10, 10);
    rects = {{4, 0, 6, 10}};
    model.SplitCcW(blank, rects, 0);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].right, 5);
    EXPECT_EQ(rects[1].left, 6);

    // Without located boxes nothing is split.
    CRecogInfo record;
    std::vector<tagRECT> pieces;
    EXPECT_EQ(model.NeedSplit(record, 0, pieces), 0);
}

class BrandModelResplit : public locatetest::KernelTest {};

TEST_F(BrandModelResplit, WideGlyphIsSplitAndReadAgain) {
    CRawImage page = pxtest::GrayImage(160, 60, 235);
    locatetest::PaintText(page, "A", 40, 10, 5);
    locatetest::PaintText(page, "HH", 40, 60, 5);
    const tagRECT a = locatetest::InkBox(page, {0, 0, 50, 60});
    const tagRECT hh = locatetest::InkBox(page, {50, 0, 160, 60});
    CRawImage binary = BinaryImage(160, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 160; ++x)
            if (pxtest::GrayAt(page, x, y) < 128) pxbits::SetBlack(binary.m_lpRows[y], x);
    CRecogUnit unit;
    CRecogInfo& record = unit.recogInfo;
    record.imgGray = page;
    record.locateInfo.imgWork = binary;
    record.locateInfo.nMinWidth = 1;
    record.rcPosition = {20, 30, 180, 90};
    CKernalInfo k;
    k.kernalMainType = 1;
    k.nKernalSubType = 23;
    k.nFilterType = 511;
    k.nRecogType = 1;
    k.nRecogImgeType = 0;
    CCharRatio any;
    any.charType = 0;
    any.nWHRatio = 60;
    k.vecCharRatio = {any};
    record.vecKernal = {k};
    record.vecKernalIndex = std::vector<KERNALINDEX>(2);
    for (const tagRECT& r : {a, hh}) {
        const tagRECT box = {r.left, r.top, r.right - 1, r.bottom - 1};
        record.locateInfo.vecLocateRect.push_back(box);
        OCR_RESULT c{};
        c.rc = {box.left + 20, box.top + 30, box.right + 20, box.bottom + 30};
        c.wCode[0] = record.vecResult.empty() ? L'A' : L'啊';
        c.wScore[0] = 100;
        record.vecResult.push_back(c);
    }
    COutPutResult field;
    field.vecRecogUnit.push_back(unit);
    CBrandModel model;
    model.CheckModel(field, kNoList);
    const CRecogInfo& out = field.vecRecogUnit[0].recogInfo;
    ASSERT_EQ(UnitText(field), L"AHH");
    ASSERT_EQ(out.locateInfo.vecLocateRect.size(), 3u);
    ASSERT_EQ(out.vecKernalIndex.size(), 3u);
    // The pieces lie inside the wide box, in order, and carry card coordinates.
    const tagRECT left = out.locateInfo.vecLocateRect[1], right = out.locateInfo.vecLocateRect[2];
    EXPECT_EQ(left.left, hh.left);
    EXPECT_LT(left.right, right.left);
    EXPECT_EQ(right.right, hh.right - 1);
    EXPECT_EQ(out.vecResult[1].rc.left, left.left + 20);
    EXPECT_EQ(out.vecResult[2].rc.top, right.top + 30);
}

}  // namespace
