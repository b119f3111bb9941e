// Driving-licence name and class fields.
#include <gtest/gtest.h>

#include "locate/LocateSupport.h"
#include "postproc/DrivingLicenseName.h"
#include "postproc/PostprocFields.h"
#include "support/Paint.h"

using namespace libPelvarodinex;
using posttest::FieldOf;
using posttest::UnitText;

namespace {

// A letter goes together with its digit when the two name no class: A4B2 loses A4 whole and keeps
// B2, and a lone B3 leaves nothing. The seconds column gives second candidates by position, which
// may replace a character that fits no class.
TEST(DrivingLicence, ClassCodes) {
    struct Case {
        const wchar_t* text;
        const wchar_t* seconds;
        const wchar_t* expect;
    };
    const Case cases[] = {
        {L"B3", L"", L""},       {L"A1A2", L"", L"A1A2"}, {L"C1D", L"", L"C1D"},
        {L"A4B2", L"", L"B2"},   {L"8Z1", L"BX", L"B1"},  // 8 is read as its B; Z has none
        {L"8X2", L"B", L"B2"},   {L"EF", L"", L"EF"},     {L"C6", L"", L""},
    };
    for (const Case& c : cases) {
        std::vector<COutPutResult> fields = {FieldOf(std::vector<std::vector<OCR_RESULT>>{
            pxtest::BuildChars(c.text, pxtest::CharLayout(), {}, c.seconds)})};
        CIDCardTemplate card;
        CDrivingLicenseProcessor().ProcessClass(card, fields, 0);
        EXPECT_EQ(UnitText(fields[0]), c.expect) << c.text;
    }
    // No units, or a position outside the list: nothing happens.
    std::vector<COutPutResult> fields(1);
    CIDCardTemplate card;
    CDrivingLicenseProcessor().ProcessClass(card, fields, 0);
    CDrivingLicenseProcessor().ProcessClass(card, fields, 3);
    EXPECT_TRUE(fields[0].vecRecogUnit.empty());
}

// A flat 一 counts as a character when it lies at the height of the line's middle, which is 30 for
// boxes from 10 to 50; one from 12 to 16 ends well above it.
TEST(DrivingLicence, StrokesOffTheMiddleGo) {
    // Wide, well separated characters: nothing merges.
    pxtest::CharLayout layout;
    layout.width = 40;
    layout.height = 40;
    layout.gap = 10;
    std::vector<OCR_RESULT> line = pxtest::BuildChars(L"王一一明一", layout);
    line[1].rc.top = 28;  // at the middle of 王 (10..50): kept
    line[1].rc.bottom = 32;
    line[2].rc.top = 12;  // high: dropped
    line[2].rc.bottom = 16;
    line[4].rc.top = 10;  // taller than the kept ones: dropped
    line[4].rc.bottom = 60;
    std::vector<COutPutResult> fields = {FieldOf(std::vector<std::vector<OCR_RESULT>>{line})};
    CIDCardTemplate card;
    CDrivingLicenseProcessor().mergeOversegment(card, fields, 0);
    EXPECT_EQ(UnitText(fields[0]), L"王一明");
    // The located boxes must shrink with the results, because both lists are matched by index.
    EXPECT_EQ(fields[0].vecRecogUnit[0].recogInfo.locateInfo.vecLocateRect.size(), 3u);

    // Two characters: nothing changes at all.
    std::vector<OCR_RESULT> two = pxtest::BuildChars(L"一一");
    two[1].rc.top = 0;
    fields = {FieldOf(std::vector<std::vector<OCR_RESULT>>{two})};
    CDrivingLicenseProcessor().mergeOversegment(card, fields, 0);
    EXPECT_EQ(UnitText(fields[0]), L"一一");
}

// A card line of gray boxes: dark textured boxes and, at `pale`, a light
// flat one.
COutPutResult GrayLine(int count, int pale, uint16_t paleThirdDistance) {
    CRawImage gray = pxtest::GrayImage(20 * count, 20, [&](int x, int y) -> uint8_t {
        const int box = x / 20;
        if (box == pale) return 200;
        // Neighbouring pixels alternate between 40 and 120, a mean of 80 with strong contrast,
        // whereas the pale cell is 200 throughout.
        return static_cast<uint8_t>(((x + y) % 2) ? 40 : 120);
    });
    // Character i spans 20i + 2 to 20i + 18, so its box stays inside its own 20-pixel cell and
    // takes in no pixels of a neighbour.
    pxtest::CharLayout layout;
    layout.left = 2;
    layout.top = 2;
    layout.width = 16;
    layout.height = 16;
    layout.gap = 4;
    std::vector<OCR_RESULT> chars = pxtest::BuildChars(std::wstring(static_cast<size_t>(count), L'王'), layout);
    for (OCR_RESULT& c : chars) c.wScore[2] = 400;
    if (pale >= 0) chars[static_cast<size_t>(pale)].wScore[2] = paleThirdDistance;
    COutPutResult field = FieldOf(std::vector<std::vector<OCR_RESULT>>{chars});
    field.vecRecogUnit[0].recogInfo.imgGray = gray;
    return field;
}

// A box goes when it is pale and flat, reads unclearly and does not stand at the start of the
// line. A d2 of 400 gives (1 - 100/400) x 100 = 75, a clear reading, so the blob stays. At
// position 0 or 1 it stays even with 105, and so does one whose d2 is 0.
TEST(DrivingLicence, PaleBlobsDropped) {
    CIDCardTemplate card;
    struct Case {
        int pale;
        uint16_t d2;
        size_t kept;
    };
    // d0 100 against d2 105: (1 - 100/105) x 100 = 4, no clear reading.
    const Case cases[] = {{3, 105, 4}, {3, 400, 5}, {1, 105, 5}, {0, 105, 5}, {3, 0, 5}};
    for (const Case& c : cases) {
        std::vector<COutPutResult> fields = {GrayLine(5, c.pale, c.d2)};
        CDrivingLicenseProcessor().postprocessName(card, fields, 0);
        const CRecogInfo& r = fields[0].vecRecogUnit[0].recogInfo;
        EXPECT_EQ(r.vecResult.size(), c.kept) << c.pale << " " << c.d2;
        EXPECT_EQ(r.locateInfo.vecLocateRect.size(), c.kept);
    }
    // An empty box takes no part and stays; so does a line of two.
    std::vector<COutPutResult> fields = {GrayLine(5, 3, 105)};
    // Left equals right, so the blob that was dropped in the first row now has no width to
    // measure.
    fields[0].vecRecogUnit[0].recogInfo.locateInfo.vecLocateRect[3] = {30, 5, 30, 9};
    CDrivingLicenseProcessor().postprocessName(card, fields, 0);
    EXPECT_EQ(fields[0].vecRecogUnit[0].recogInfo.vecResult.size(), 5u);
    // All flat (V = 0) or all black (M = 0): nothing is dropped.
    for (uint8_t value : {90, 0}) {
        fields = {GrayLine(5, 3, 105)};
        // The image keeps the 100 x 20 size of a five-character line, so the boxes still lie
        // inside it. The weak d2 of 105 stays in place and must not be enough by itself.
        fields[0].vecRecogUnit[0].recogInfo.imgGray = pxtest::GrayImage(100, 20, value);
        CDrivingLicenseProcessor().postprocessName(card, fields, 0);
        EXPECT_EQ(fields[0].vecRecogUnit[0].recogInfo.vecResult.size(), 5u);
    }
}

TEST(DrivingLicence, NameRunsTheNameRepairFirst) {
    std::vector<COutPutResult> fields = {FieldOf(L"主明华国"), FieldOf(L"丑X")};
    CIDCardTemplate card;
    // The position picks the one field to work on: the first keeps its 主 until the call with 0
    // turns it into 王.
    CDrivingLicenseProcessor().ProcessName(card, fields, 1);
    EXPECT_EQ(UnitText(fields[0]), L"主明华国");
    EXPECT_EQ(UnitText(fields[1]), L"");  // refused, and one character is no name
    CDrivingLicenseProcessor().ProcessName(card, fields, 0);
    EXPECT_EQ(UnitText(fields[0]), L"王明华国");
}

CKernalInfo OcrB(std::vector<CCharRatio> ratios) {
    CKernalInfo k;
    k.kernalMainType = 1;
    k.nKernalSubType = 23;
    k.nFilterType = 511;
    k.nRecogType = 1;
    k.nRecogImgeType = 0;
    k.vecCharRatio = ratios;
    return k;
}

class DrivingLicenceMerge : public locatetest::KernelTest {};

// Two uncertain halves are joined and read as one glyph: the six characters MMIIMM over six boxes
// become MMMMM over five.
TEST_F(DrivingLicenceMerge, GlyphCutInTwoIsReadAgain) {
    CRawImage page = pxtest::GrayImage(240, 80, 235);
    const char* text = "MMMMM";
    std::vector<tagRECT> ink;
    for (int i = 0; i < 5; ++i) {
        locatetest::PaintText(page, std::string(1, text[i]), 40, 10 + 44 * i, 10);
        // The search windows are 44 wide and meet without overlapping: letter 2 is painted at 98
        // and searched from 93 to 137, so its box picks up no ink from a neighbour's window.
        ink.push_back(locatetest::InkBox(page, tagRECT{44 * i + 5, 0, 44 * i + 49, 80}));
    }
    // Located boxes are inclusive; the middle M is cut in two halves.
    std::vector<tagRECT> located;
    for (int i = 0; i < 5; ++i) {
        const tagRECT b = {ink[i].left, ink[i].top, ink[i].right - 1, ink[i].bottom - 1};
        if (i != 2) {
            located.push_back(b);
            continue;
        }
        // The right half starts one column after mid, so the inclusive halves neither share nor
        // lose a column: 100 to 131 would give 100 to 115 and 116 to 131.
        const int mid = (b.left + b.right) / 2;
        located.push_back({b.left, b.top, mid, b.bottom});
        located.push_back({mid + 1, b.top, b.right, b.bottom});
    }
    const tagRECT origin = {100, 50, 340, 130};
    CRecogUnit unit;
    CRecogInfo& record = unit.recogInfo;
    record.rcPosition = origin;
    record.imgGray = page;
    CCharRatio any;
    any.charType = 0;
    any.nWHRatio = 80;
    record.vecKernal = {OcrB({any})};
    record.locateInfo.vecLocateRect = located;
    const wchar_t codes[] = L"MMIIMM";
    for (size_t i = 0; i < located.size(); ++i) {
        OCR_RESULT c{};
        // Result boxes are in card coordinates, while located boxes are relative to the record;
        // origin is the difference, 100 across and 50 down.
        c.rc = {located[i].left + origin.left, located[i].top + origin.top, located[i].right + origin.left,
                located[i].bottom + origin.top};
        c.wCode[0] = static_cast<uint16_t>(codes[i]);
        c.wCode[1] = L'X';
        c.wScore[0] = 100;
        // Both halves have a second distance of 110 close to their first of 100, an uncertain
        // reading; 400 marks the whole letters as clear.
        c.wScore[1] = i == 2 || i == 3 ? 110 : 400;
        record.vecResult.push_back(c);
    }
    std::vector<COutPutResult> fields(1);
    fields[0].vecRecogUnit.push_back(unit);
    CIDCardTemplate card;
    CDrivingLicenseProcessor().mergeOversegment(card, fields, 0);
    const CRecogInfo& out = fields[0].vecRecogUnit[0].recogInfo;
    ASSERT_EQ(UnitText(fields[0]), L"MMMMM");
    const tagRECT whole = {located[2].left, located[2].top, located[3].right, located[3].bottom};
    const tagRECT m = out.vecResult[2].rc;
    EXPECT_EQ((std::vector<int>{m.left, m.top, m.right, m.bottom}),
              (std::vector<int>{whole.left + 100, whole.top + 50, whole.right + 100, whole.bottom + 50}));
    ASSERT_EQ(out.locateInfo.vecLocateRect.size(), 5u);
    const tagRECT lm = out.locateInfo.vecLocateRect[2];
    EXPECT_EQ((std::vector<int>{lm.left, lm.top, lm.right, lm.bottom}),
              (std::vector<int>{whole.left, whole.top, whole.right, whole.bottom}));

    // Without a kernel the merge is refused and the halves stay.
    fields[0].vecRecogUnit[0] = unit;
    // The six characters are back from unit, of which fields held just a copy, so the missing
    // kernel is the one difference from the first run.
    fields[0].vecRecogUnit[0].recogInfo.vecKernal.clear();
    CDrivingLicenseProcessor().mergeOversegment(card, fields, 0);
    EXPECT_EQ(UnitText(fields[0]), L"MMIIMM");
}

// The first box is 4294967295 wide, more than an int32_t holds, and the second and third lie at
// opposite ends of the range, so plain 32-bit differences would overflow. Which characters remain
// is left open; their number must not grow.
TEST(DrivingLicence, BoxesAtTheIntLimitsMergeWithoutOverflow) {
    const int32_t big = INT32_MAX, low = INT32_MIN;
    std::vector<OCR_RESULT> line = pxtest::BuildChars(L"ABCD", pxtest::CharLayout());
    line[0].rc = {low, low, big, big};
    line[1].rc = {big - 5, 0, big, 40};
    line[2].rc = {low, 0, low + 3, 40};
    line[3].rc = {big - 9, low, big, big};
    std::vector<COutPutResult> fields = {FieldOf(std::vector<std::vector<OCR_RESULT>>{line})};
    CIDCardTemplate card;
    CDrivingLicenseProcessor().mergeOversegment(card, fields, 0);
    EXPECT_LE(fields[0].vecRecogUnit[0].recogInfo.vecResult.size(), 4u);
}

}  // namespace
