// Passport-reader pictures: machine-readable rows in the upper or lower
// part, the crops and the brightness check.
#include <gtest/gtest.h>

#include "locate/PassportReaderAutoCrop.h"
#include "support/Paint.h"

using namespace libPelvarodinex;

namespace {

// A 600 x 400 1-bit picture with two rows of five character boxes whose
// first row starts at `top`.
CRawImage Picture(int top) {
    CRawImage image = pxtest::BinaryImage(600, 400, [](int, int) { return false; });
    if (top < 0) return image;
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < 5; ++i)
            pxtest::FillBinary(image, 100 + 30 * i, top + 40 * r, 112 + 30 * i, top + 20 + 40 * r, true);
    return image;
}

CLocateInfo Rows() {
    CLocateInfo L;
    L.nMinElementNum = 4;
    L.nMaxElementNum = 6;
    L.nMaxWidth = L.nMaxHeight = 40;
    L.vecLocateMethod.resize(1);
    L.vecLocateMethod[0].nLocateMethod = 1;
    return L;
}

}  // namespace

TEST(PassportReader, RowsOnlyInTheLowerPartSetTheRotateFlag) {
    CPassportReaderAutoCrop crop;
    CLocateInfo info = Rows();
    EXPECT_EQ(crop.ConfirmCardMainTypeByMRZ(Picture(260), info), 0);
    EXPECT_TRUE(crop.GetIsRotatePP());
    // The lower strip starts at 3H / 5 = 240 and reaches H - 1.
    EXPECT_EQ(info.rcPosition.right, 29 * 600 / 30 - 600 / 30);
    EXPECT_EQ(info.rcPosition.bottom, 399 - 240);

    CPassportReaderAutoCrop upper;
    info = Rows();
    EXPECT_EQ(upper.ConfirmCardMainTypeByMRZ(Picture(40), info), 0);
    EXPECT_FALSE(upper.GetIsRotatePP());

    CPassportReaderAutoCrop none;
    info = Rows();
    CRawImage out;
    tagRECT rect{1, 2, 3, 4};
    EXPECT_EQ(none.AutoCropImage(Picture(-1), out, info, rect), 1);
    EXPECT_EQ(rect.left, 1);
    EXPECT_FALSE(none.GetIsRotatePP());
    // 59 % of the width turned a quarter: 396 wide, 354 high, then the
    // part (79, 0, 396, 237).
    EXPECT_EQ(out.m_nWidth, 396 - 396 / 5);
    EXPECT_EQ(out.m_nHeight, 67 * 354 / 100);
}

TEST(PassportReader, PageCropTurnsUnlessTheFlagIsSet) {
    CRawImage page = pxtest::GrayImage(64, 32, [](int x, int y) -> uint8_t { return static_cast<uint8_t>(x + 3 * y); });
    CPassportReaderAutoCrop crop;
    CRawImage out;
    tagRECT rect{};
    EXPECT_EQ(crop.AutoCropPPSizeImage(page, out, rect), 0);
    EXPECT_EQ(rect.bottom, 30);
    ASSERT_EQ(out.m_nHeight, 30);
    EXPECT_EQ(pxtest::GrayAt(out, 0, 0), pxtest::GrayAt(page, 63, 29));
    crop.SetIsRotatePP(true);
    EXPECT_EQ(crop.AutoCropPPSizeImage(page, out, rect), 0);
    EXPECT_EQ(pxtest::GrayAt(out, 0, 0), pxtest::GrayAt(page, 0, 0));
}

TEST(PassportReader, BrightnessOfTheSideStrips) {
    CPassportReaderAutoCrop crop;
    const CRawImage even = pxtest::GrayImage(100, 50, 180);
    EXPECT_TRUE(crop.ConfirmCardMainTypeByGrayChange(even));
    const CRawImage darkRight = pxtest::GrayImage(100, 50, [](int x, int) -> uint8_t { return x >= 79 ? 60 : 180; });
    EXPECT_FALSE(crop.ConfirmCardMainTypeByGrayChange(darkRight));
    CRawImage empty;
    EXPECT_FALSE(crop.ConfirmCardMainTypeByProjection(empty));
}
