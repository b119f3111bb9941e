// Licence plates: plate search, suffix plates, province from the owner's
// address, and the split of a wide glyph.
#include <gtest/gtest.h>

#include "image/core/BitPixels.h"
#include "postproc/PostprocFields.h"
#include "postproc/address/AddressTesting.h"
#include "postproc/vehicle/PlateNo.h"
#include "support/DictWriter.h"
#include "support/TestSupport.h"

using namespace libPelvarodinex;
using posttest::FieldOf;
using posttest::UnitText;

TEST(PlateNo, PlatesInTheCharacters) {
    struct Case {
        const wchar_t* text;
        const wchar_t* expect;
    };
    const Case cases[] = {
        {L"京A12345", L"京A12345"},
        {L"号京AD12345", L"京AD12345"},  // new energy: all eight
        {L"京A12345D", L"京A12345D"},
        {L"京A123456", L"京A12345"},     // eight, not new energy: seven
        {L"京A1234桂", L"京A1234挂"},    // suffix plate
        {L"京A1234警", L"京A1234警"},
        {L"京1A2345", L"京1A2345"},      // no plate letter after the province
    };
    ResetAddressTablesForTesting();
    for (const Case& c : cases) {
        std::vector<COutPutResult> fields = {FieldOf(c.text)};
        CPlateNo().CheckPlateNumber(fields, 0);
        EXPECT_EQ(UnitText(fields[0]), c.expect) << c.text;
    }
}

TEST(PlateNo, FirstCharacterFromItsCandidates) {
    CPlateNo plate;
    std::vector<OCR_RESULT> chars = pxtest::BuildChars(L"泉", pxtest::CharLayout(), {}, L"京");
    EXPECT_EQ(plate.CheckFirstChar(chars[0]), 0);
    EXPECT_EQ(chars[0].wCode[0], L'京');
    chars = pxtest::BuildChars(L"泉");
    EXPECT_EQ(plate.CheckFirstChar(chars[0]), -1);
}

class PlateFromAddress : public pxtest::TempDirTest {
protected:
    void SetUp() override { ResetAddressTablesForTesting(); }
    void TearDown() override { ResetAddressTablesForTesting(); }
};

TEST_F(PlateFromAddress, ProvinceOfTheOwner) {
    // Before any address: a Latin first character stays (boxes far apart:
    // no pair joins into a province glyph).
    pxtest::CharLayout apart;
    apart.gap = 12;
    std::vector<COutPutResult> fields = {FieldOf(L"BA12345", apart)};
    CPlateNo().CheckPlateNumber(fields, 0);
    EXPECT_EQ(UnitText(fields[0]), L"BA12345");

    const std::string prov = dir.file("ProvName.txt"), special = dir.file("Special.txt");
    ASSERT_TRUE(pxtest::WriteUtf16Dict(prov, {L"广东省:", L"深圳市", L"$粤", L"#广东", L"$"}));
    ASSERT_TRUE(pxtest::WriteUtf16Dict(special, {}));
    COutPutResult address = FieldOf(L"广东省深圳市南山区");
    ASSERT_EQ(CAddress().CheckAddress(address, CStdStr<wchar_t>(std::wstring(prov.begin(), prov.end())),
                                      CStdStr<wchar_t>(std::wstring(special.begin(), special.end()))),
              0);
    struct Case {
        const wchar_t* text;
        const wchar_t* expect;
    };
    const Case cases[] = {
        {L"BA12345", L"粤A12345"},   // seven: the first takes the province
        {L"A12345", L"粤A12345"},    // six: room made in front
    };
    for (const Case& c : cases) {
        fields = {FieldOf(c.text)};
        CPlateNo().CheckPlateNumber(fields, 0);
        EXPECT_EQ(UnitText(fields[0]), c.expect) << c.text;
    }
}

TEST(PlateNo, ProvinceBoxSearch) {
    CPlateNo plate;
    // A 4-wide box and a 10-wide one: ratios 20 and 50, joined into 16 x 20
    // (ratio 80); the joined box's lower edge is the smaller one.
    std::vector<OCR_RESULT> chars = pxtest::BuildChars(L"xyA12345");
    std::vector<tagRECT> boxes = {{0, 0, 4, 20}, {6, 2, 16, 22}};
    for (int i = 0; i < 6; ++i) boxes.push_back({20 + 14 * i, 0, 30 + 14 * i, 20});
    EXPECT_EQ(plate.FindProvinceBox(chars, boxes, L'粤', true), 0);
    ASSERT_EQ(boxes.size(), 7u);
    EXPECT_EQ(boxes[0].left, 0);
    EXPECT_EQ(boxes[0].right, 16);
    EXPECT_EQ(boxes[0].bottom, 20);
    EXPECT_EQ(pxtest::BestCodes(chars), L"粤A12345");
    // Too wide everywhere: none found.
    chars = pxtest::BuildChars(L"ABCDEFG");
    boxes.assign(7, tagRECT{0, 0, 40, 20});
    EXPECT_EQ(plate.FindProvinceBox(chars, boxes, 0, true), -1);
}

TEST(PlateNo, SplitOfAWideGlyph) {
    CRawImage image;
    image.Init(40, 30, 1, 300);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) pxbits::SetWhite(image.m_lpRows[y], x);
    auto fill = [&](int l, int t, int r, int b) {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) pxbits::SetBlack(image.m_lpRows[y], x);
    };
    fill(2, 5, 12, 25);   // left stroke
    fill(13, 10, 14, 11); // a dot in the middle range
    fill(16, 8, 26, 22);  // right stroke
    std::vector<tagRECT> boxes = {{0, 0, 28, 30}};
    CPlateNo().SplitCcW(image, boxes, 0);
    ASSERT_EQ(boxes.size(), 2u);
    // Columns 8 .. 19 (2/7 and 5/7 of 28); column 12 and 14 .. 15 are empty,
    // the first empty one wins.
    EXPECT_EQ(boxes[0].left, 0);
    EXPECT_EQ(boxes[0].right, 11);
    EXPECT_EQ(boxes[0].top, 5);
    EXPECT_EQ(boxes[0].bottom, 25);
    EXPECT_EQ(boxes[1].left, 12);
    EXPECT_EQ(boxes[1].top, 8);
    EXPECT_EQ(boxes[1].bottom, 22);
    // Out of the image: clamped, no crash.
    boxes = {{-50, -50, 500, 500}};
    CPlateNo().SplitCcW(image, boxes, 0);
    EXPECT_EQ(boxes.size(), 2u);
}
