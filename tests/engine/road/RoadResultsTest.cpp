/*
 * Checks the queries that answer after a recognition, mostly without running one: tests put
 * fields, units, texts or a head image into MainProcess by hand and then ask for them. One group
 * of queries reads the current template, the other reads lists with one record per card, found by
 * main ID. Return codes differ from query to query, so the same number can mean success in one and
 * nothing found in another. Outputs are filled with marks such as -9 or z beforehand to show which
 * refusals leave them untouched.
 */
#include <cstring>
#include <string>
#include <vector>

#include "engine/road/RoadFixture.h"
#include "template/steps/GeometrySteps.h"

namespace {

using libPelvarodinex::CEraseBlackBorderEx;
using libPelvarodinex::COutPutResult;
using libPelvarodinex::CRecogUnit;
using libPelvarodinex::CTiltCorrection;
using libPelvarodinex::MainProcess;
using libPelvarodinex::RECOGRESULT;
using libPelvarodinex::RECOGUNIT;
using libPelvarodinex::REGIONPOS;
using roadtest::RoadEngine;

// Content type 1 is the default because RegionPos4Cloud answers such a field with its rectangle.
COutPutResult Field(int index, tagRECT rect, int contentType = 1) {
    COutPutResult f;
    f.nIndex = index;
    f.rcPosition = rect;
    f.nContentType = contentType;
    return f;
}

// Builds a unit with one character result per rectangle; the text is independent of their number.
// The unit's own rectangle is fixed at 1, 2, 3, 4, apart from the character rectangles, so that a
// query returning the wrong one of the two is noticed.
CRecogUnit Unit(int field, const wchar_t* text, std::vector<tagRECT> chars) {
    CRecogUnit u;
    u.nIndex = field;
    u.strRecogResult = text;
    u.rcUnit = {1, 2, 3, 4};
    for (const tagRECT& rc : chars) {
        OCR_RESULT r = {};
        r.rc = rc;
        u.recogInfo.vecResult.push_back(r);
    }
    return u;
}

class RoadResults : public RoadEngine {
protected:
    // The erased area and the tilt angle are static members of the step classes and outlive a
    // test. Left set, they would shift the corners that later tests ask for.
    void TearDown() override {
        CEraseBlackBorderEx::nArea = {0, 0, 0, 0};
        CTiltCorrection::return_angle = 0;
        RoadEngine::TearDown();
    }
};

TEST_F(RoadResults, FieldCornersMoveByTheErasedAreaLessTheVerticalOffset) {
    // Fields are looked for near their own position in the list.
    MainProcess.m_CurTemplate.vecOutPutResult = {Field(0, {0, 0, 1, 1}), Field(1, {100, 50, 300, 90})};
    // The shift is 10 across and 20 - 5 = 15 down, so (100, 50) becomes (110, 65) and (300, 90)
    // becomes (310, 105). The corners come out as left top, right bottom, left bottom, right top.
    CEraseBlackBorderEx::nArea = {10, 20, 500, 400};
    CTiltCorrection::return_angle = 0;
    MainProcess.m_nVerticalOffset = 5;
    int c[8] = {};
    EXPECT_EQ(GetSrcRecogFieldPos(1, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]), 0);
    EXPECT_EQ(std::vector<int>(c, c + 8), (std::vector<int>{110, 65, 310, 105, 110, 105, 310, 65}));

    // Corners far out of range saturate instead of overflowing.
    MainProcess.m_CurTemplate.vecOutPutResult = {Field(0, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX})};
    CEraseBlackBorderEx::nArea = {INT32_MAX, INT32_MAX, 0, 0};
    CTiltCorrection::return_angle = 0.3;
    // The corner values are not checked here; what counts is that the call gets through the
    // extreme sums, with a tilt angle in play as well.
    GetSrcRecogFieldPos(0, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]);
}

TEST_F(RoadResults, CharacterPositionsTreatNegativeIndexesAsPastTheEnd) {
    CRecogUnit unit = Unit(2, L"AB", {{5, 6, 7, 8}, {9, 10, 11, 12}});
    MainProcess.m_CurTemplate.vecOutPutResult = {Field(0, {0, 0, 1, 1}), Field(1, {0, 0, 1, 1}),
                                                  Field(2, {0, 0, 1, 1})};
    MainProcess.m_CurTemplate.vecRegion.resize(1);
    MainProcess.m_CurTemplate.vecRegion[0].vecLine.resize(1);
    MainProcess.m_CurTemplate.vecRegion[0].vecLine[0].vecRecogUnit = {unit};
    // The unit stands both in the region tree and in this flat list, on which the
    // GetFieldRecogUnit calls depend. The unit of field 7 in front shows that unit indexes count
    // within a field: unit 0 of field 2 is the second entry.
    MainProcess.m_CurTemplate.vecRecogUnit = {Unit(7, L"x", {}), unit};

    int c[8] = {-9, -9, -9, -9, -9, -9, -9, -9};
    // With two characters, -1 and 2 are both out of range and answer 3 without touching the
    // outputs.
    EXPECT_EQ(GetSrcRecogResultPos(2, -1, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]), 3);
    EXPECT_EQ(GetSrcRecogResultPos(2, 2, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]), 3);
    EXPECT_EQ(c[0], -9);
    EXPECT_EQ(GetSrcRecogResultPos(2, 1, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]), 0);
    EXPECT_EQ(std::vector<int>(c, c + 8), (std::vector<int>{9, 10, 11, 12, 9, 12, 11, 10}));
    // No field with that index: zeros.
    EXPECT_EQ(GetSrcRecogResultPos(-4, 0, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]), 0);
    EXPECT_EQ(std::vector<int>(c, c + 8), std::vector<int>(8, 0));

    int l = -9, t = -9, r = -9, b = -9;
    EXPECT_EQ(GetRecogResultPos(2, 0, &l, &t, &r, &b), 1);
    EXPECT_EQ(l, -9);
    EXPECT_EQ(GetFieldRecogUnitsNum(2), 1);
    EXPECT_EQ(GetFieldRecogUnitsNum(3), 0);
    EXPECT_EQ(GetFieldRecogUnitCharsPos(2, 0, -1, &l, &t, &r, &b), -3);
    EXPECT_EQ(GetFieldRecogUnitCharsPos(2, 0, 2, &l, &t, &r, &b), -3);
    EXPECT_EQ(GetFieldRecogUnitCharsPos(2, 1, 0, &l, &t, &r, &b), -3);
    // Unlike the character query, this one answers 0 even when the field has no such unit. The
    // outputs then keep their old values, so a caller has to preset them to notice.
    EXPECT_EQ(GetFieldRecogUnitPos(2, -1, &l, &t, &r, &b), 0);
    EXPECT_EQ(GetFieldRecogUnitPos(2, 1, &l, &t, &r, &b), 0);
    EXPECT_EQ(l, -9);
    EXPECT_EQ(GetFieldRecogUnitCharsPos(2, 0, 1, &l, &t, &r, &b), 0);
    EXPECT_EQ(std::vector<int>({l, t, r, b}), (std::vector<int>{9, 10, 11, 12}));
    EXPECT_EQ(GetFieldRecogUnitPos(2, 0, &l, &t, &r, &b), 0);
    EXPECT_EQ(std::vector<int>({l, t, r, b}), (std::vector<int>{1, 2, 3, 4}));
    wchar_t text[8] = L"zzz";
    EXPECT_EQ(GetFieldRecogUnitResult(2, 0, text), 0);
    EXPECT_EQ(std::wstring(text), L"AB");

    // An empty list answers -1, which sets it apart from the 0 given above for field 3, a field
    // without units in a filled list.
    MainProcess.m_CurTemplate.vecRecogUnit.clear();
    EXPECT_EQ(GetFieldRecogUnitsNum(2), -1);
    EXPECT_EQ(GetFieldRecogUnitPos(2, 0, &l, &t, &r, &b), -1);
    EXPECT_EQ(GetFieldRecogUnitResult(2, 0, text), -1);
    EXPECT_EQ(GetFieldRecogUnitCharsPos(2, 0, 0, &l, &t, &r, &b), -1);
}

TEST_F(RoadResults, HeadImageDataNeedsRoomInEveryValue) {
    unsigned char buffer[64];
    int w = 8, h = 8, bits = 8, line = 8;
    // Without a head image the data query answers 1 and the position query 0. The codes run
    // opposite ways: 0 is success for the data, while 1 means a position was found.
    EXPECT_EQ(GetHeadImageData(buffer, &w, &h, &bits, &line), 1);
    int l = 0, t = 0, r = 0, b = 0;
    EXPECT_EQ(GetHeadImagePos(&l, &t, &r, &b), 0);

    CRawImage head;
    ASSERT_TRUE(head.Init(5, 3, 8, 300));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) head.m_lpRows[y][x] = static_cast<unsigned char>(y * 5 + x);
    MainProcess.SetHeadImage(head);
    const int lineBytes = head.m_nLineBytes;
    // Each of the first four cases is short by exactly one in a single value, and the last has
    // enough room but no buffer. All answer 2 and write nothing.
    const struct {
        int w, h, bits, line;
        bool buffer;
    } shortOnes[] = {{4, 3, 8, lineBytes, true}, {5, 2, 8, lineBytes, true}, {5, 3, 7, lineBytes, true},
                     {5, 3, 8, lineBytes - 1, true}, {5, 3, 8, lineBytes, false}};
    for (const auto& s : shortOnes) {
        std::memset(buffer, 0xEE, sizeof buffer);
        // The four values are passed by pointer, so each case sets them afresh.
        w = s.w, h = s.h, bits = s.bits, line = s.line;
        EXPECT_EQ(GetHeadImageData(s.buffer ? buffer : nullptr, &w, &h, &bits, &line), 2);
        EXPECT_EQ(buffer[0], 0xEE);
    }
    w = 5, h = 3, bits = 8, line = lineBytes;
    ASSERT_EQ(GetHeadImageData(buffer, &w, &h, &bits, &line), 0);
    // The last pixel, row 2 and column 4, holds 2 * 5 + 4 = 14. It lies two full line lengths
    // further on, since rows are copied with their padding.
    EXPECT_EQ(buffer[static_cast<size_t>(2 * lineBytes + 4)], 14);

    MainProcess.m_rcHead = {1, 2, 4, 3};
    EXPECT_EQ(GetHeadImagePos(&l, &t, &r, &b), 1);
    EXPECT_EQ(std::vector<int>({l, t, r, b}), (std::vector<int>{1, 2, 4, 3}));
}

TEST_F(RoadResults, PerCardTextsCopyOnlyWithRoomForTheTerminator) {
    wchar_t text[8] = L"zz";
    int length = 7;
    EXPECT_EQ(GetIDCardRecogResult(2, 0, text, &length), -1);

    RECOGRESULT card;
    card.nMainID = 2;
    card.vecResult = {L"ABC"};
    card.vecFieldName = {L"Name"};
    MainProcess.m_vecRecogResult = {card};
    // ABC needs four places with its terminator, so 3 is refused with 1 and 4 is enough. By the
    // same count Name does not fit into 4.
    length = 3;
    EXPECT_EQ(GetIDCardRecogResult(2, 0, text, &length), 1);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(text[0], L'z');
    length = 4;
    EXPECT_EQ(GetIDCardRecogResult(2, 0, text, &length), 0);
    EXPECT_EQ(std::wstring(text), L"ABC");
    length = 4;
    EXPECT_EQ(GetIDCardRecogFieldName(2, 0, text, &length), 1);
    length = 7;
    EXPECT_EQ(GetIDCardRecogFieldName(2, 0, text, &length), 0);
    EXPECT_EQ(std::wstring(text), L"Name");
    for (int field : {-1, 1}) EXPECT_EQ(GetIDCardRecogResult(2, field, text, &length), 3);
    EXPECT_EQ(GetIDCardRecogResult(3, 0, text, &length), 3);

    RECOGUNIT units;
    units.nMainID = 2;
    units.vecRecogUnit = {Unit(1, L"P", {{1, 1, 2, 2}}), Unit(1, L"Q", {{3, 3, 4, 4}})};
    // Two records for the same card are counted as one run of units: 2 + 2 = 4, and unit 3 is the
    // second unit of the second record, Q.
    MainProcess.m_vecRecogUnit = {units, units};
    EXPECT_EQ(GetIDcardFieldRecogUnitsNum(2, 1), 4);
    EXPECT_EQ(GetIDcardFieldRecogUnitsNum(5, 1), 0);
    EXPECT_EQ(GetIDcardFieldRecogUnitResult(2, 1, 3, text), 0);
    EXPECT_EQ(std::wstring(text), L"Q");
    int l = -9, t = -9, r = -9, b = -9;
    EXPECT_EQ(GetIDcardFieldRecogUnitCharsPos(2, 1, 1, -1, &l, &t, &r, &b), -3);
    EXPECT_EQ(GetIDcardFieldRecogUnitCharsPos(2, 1, 9, 0, &l, &t, &r, &b), -3);
    EXPECT_EQ(GetIDcardFieldRecogUnitCharsPos(2, 1, 1, 0, &l, &t, &r, &b), 0);
    EXPECT_EQ(std::vector<int>({l, t, r, b}), (std::vector<int>{3, 3, 4, 4}));
}

TEST_F(RoadResults, TearDownKeepsThePerCardTextsOnly) {
    RECOGRESULT texts;
    texts.nMainID = 2;
    texts.vecResult = {L"ABC"};
    REGIONPOS fields;
    fields.nMainID = 2;
    fields.vecOutPutResult = {Field(0, {1, 2, 3, 4})};
    RECOGUNIT units;
    units.nMainID = 2;
    units.vecRecogUnit = {Unit(0, L"P", {{1, 1, 2, 2}})};
    MainProcess.m_vecRecogResult = {texts};
    MainProcess.m_vecRegionPos = {fields};
    MainProcess.m_vecRecogUnit = {units};
    FreeIDCard();
    EXPECT_EQ(MainProcess.m_vecRecogResult.size(), 1u);
    EXPECT_TRUE(MainProcess.m_vecRegionPos.empty());
    EXPECT_TRUE(MainProcess.m_vecRecogUnit.empty());
    // FreeIDCard leaves these texts in the shared MainProcess, so they are cleared by hand to keep
    // them out of later tests.
    MainProcess.m_vecRecogResult.clear();
}

TEST_F(RoadResults, CloudRegionsAnswerByContentTypeAndRectangle) {
    REGIONPOS card;
    card.nMainID = 2;
    card.vecOutPutResult = {Field(0, {1, 2, 3, 4}), Field(1, {5, 5, 5, 9}), Field(2, {0, 0, 9, 9}, 2),
                            Field(3, {6, 7, 8, 9}, 3)};
    MainProcess.m_vecRegionPos = {card};
    // Types 1 and 3 answer 0 with the rectangle. Field 1 has no width (left and right are both 5),
    // so it answers 2 but still fills the outputs. Type 2 answers 1, and an unknown field or card
    // answers 3; both leave the -1 values alone.
    const struct {
        int mainId, field, result;
        std::vector<int> rect;
    } cases[] = {
        {2, 0, 0, {1, 2, 3, 4}}, {2, 1, 2, {5, 5, 5, 9}}, {2, 2, 1, {-1, -1, -1, -1}},
        {2, 3, 0, {6, 7, 8, 9}}, {2, 9, 3, {-1, -1, -1, -1}}, {2, -3, 3, {-1, -1, -1, -1}},
        {4, 0, 3, {-1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        int l = -1, t = -1, r = -1, b = -1;
        EXPECT_EQ(RegionPos4Cloud(c.mainId, c.field, &l, &t, &r, &b), c.result) << c.field;
        EXPECT_EQ(std::vector<int>({l, t, r, b}), c.rect) << c.field;
    }
}

TEST_F(RoadResults, CardInfoDescribesAListedTemplate) {
    wchar_t card[16] = L"-", region[16] = L"-";
    int mainId = -1, regionCode = -1, sizeType = -1;
    bool autoClass = false;
    size_t index = 0;
    // The place of 1015.xml in the template list is not assumed but searched for by file name.
    while (index < MainProcess.m_vecTemplatePath.size() &&
           MainProcess.m_vecTemplatePath[index].find(L"1015.xml") == std::wstring::npos)
        ++index;
    ASSERT_LT(index, MainProcess.m_vecTemplatePath.size());
    // Indexes just outside the list at either end are ignored, and mainId keeps its -1.
    GetCardInfo(-1, card, region, &mainId, &regionCode, &autoClass, &sizeType);
    GetCardInfo(static_cast<int>(MainProcess.m_vecTemplatePath.size()), card, region, &mainId, &regionCode,
                &autoClass, &sizeType);
    EXPECT_EQ(mainId, -1);
    // Picks an entry other than that of 1015: 1 if 1015 stands first, otherwise 0. It leaves
    // mainId at -1 as well.
    GetCardInfo(0 == index ? 1 : 0, card, region, &mainId, &regionCode, &autoClass, &sizeType);
    EXPECT_EQ(mainId, -1);
    GetCardInfo(static_cast<int>(index), card, region, &mainId, &regionCode, &autoClass, &sizeType);
    EXPECT_EQ(mainId, 1015);
    EXPECT_EQ(regionCode, 156);
    EXPECT_TRUE(autoClass);
    EXPECT_EQ(sizeType, 1);
    EXPECT_EQ(std::wstring(card), L"Card");
    EXPECT_EQ(std::wstring(region), L"Region");
}

}  // namespace
