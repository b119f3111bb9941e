#include <climits>
#include <cstdlib>

#include <gtest/gtest.h>

#include "image/ops/Cropper.h"
#include "image/core/RawImage.h"
#include "support/Paint.h"

using namespace pxtest;

namespace {

bool InDisc(int x, int y, int cx, int cy, int r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }

// A 600 x 800 page: a punched hole (solid disc) in the left margin, a ring
// of the same size in the right margin, a small dot, and a text bar in the
// middle.
bool PagePixel(int x, int y) {
    if (InDisc(x, y, 60, 400, 30)) return true;
    if (InDisc(x, y, 540, 400, 30) && !InDisc(x, y, 540, 400, 24)) return true;
    if (InDisc(x, y, 60, 100, 8)) return true;
    return x >= 200 && x < 400 && y >= 390 && y < 410;
}

}  // namespace

TEST(EraseBlackHole, SolidDiscsInTheMarginsGo) {
    CRawImage page = BinaryImage(600, 800, PagePixel);
    EXPECT_EQ(1, page.EraseBlackHole(nullptr, 0, 0, 0));  // in place: the fixed sizes
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 600; ++x) {
            const bool expected = PagePixel(x, y) && !InDisc(x, y, 60, 400, 30);
            ASSERT_EQ(expected, BlackAt(page, x, y)) << x << "," << y;
        }

    // With a destination both images lose the hole (the erasure fills the
    // source and copies it).
    CRawImage src = BinaryImage(600, 800, PagePixel), dst;
    EXPECT_EQ(1, src.EraseBlackHole(&dst, 40, 160, 10));
    EXPECT_FALSE(BlackAt(src, 60, 400));
    EXPECT_FALSE(BlackAt(dst, 60, 400));
    EXPECT_TRUE(BlackAt(dst, 540, 370));
    EXPECT_TRUE(BlackAt(dst, 300, 400));

    // A huge maximum size is no limit at all.
    CRawImage open = BinaryImage(600, 800, PagePixel);
    EXPECT_EQ(1, open.EraseBlackHole(&dst, 40, INT_MAX, 10));
    EXPECT_FALSE(BlackAt(open, 60, 400));
    EXPECT_TRUE(BlackAt(open, 540, 370));

    // At 600 dpi the same disc is too small for the scaled limits.
    CRawImage hi = BinaryImage(600, 800, PagePixel, 600);
    hi.EraseBlackHole(nullptr, 0, 0, 0);
    EXPECT_TRUE(BlackAt(hi, 60, 400));
}

TEST(EraseBlackHole, GrayPagesAreMeasuredButNotChanged) {
    CRawImage gray = GrayImage(600, 800, [](int x, int y) { return static_cast<uint8_t>(PagePixel(x, y) ? 10 : 240); });
    const CRawImage before = gray;
    CRawImage dst = GrayImage(2, 2, 7);
    EXPECT_EQ(1, gray.EraseBlackHole(&dst, 40, 160, 10));
    EXPECT_TRUE(SamePixels(before, gray));
    EXPECT_EQ(2, dst.m_nWidth);
    CRawImage empty;
    EXPECT_EQ(0, empty.EraseBlackHole(&dst, 40, 160, 10));
}

namespace {

// A page of 12 x 12 squares, one per 16 x 16 cell at a random offset of up
// to 2 (so that squares never touch), and a solid band at rows (or columns)
// 1900..1909. Shifted by one pixel either way, about 8 % of the pixels
// differ, so no wrong offset can pass the sampled test.
CRawImage StitchPage(int width, int height, bool bandAcross) {
    unsigned s = 12345;
    auto next = [&s]() {
        s = s * 1103515245u + 12345u;
        return (s >> 16) & 0x7FFF;
    };
    CRawImage page = BinaryImage(width, height, [](int, int) { return false; });
    for (int cy = 0; cy + 16 <= height; cy += 16)
        for (int cx = 0; cx + 16 <= width; cx += 16) {
            const int ox = next() % 3, oy = next() % 3;
            FillBinary(page, cx + ox, cy + oy, cx + ox + 12, cy + oy + 12, true);
        }
    if (bandAcross)
        FillBinary(page, 0, 1900, width, 1910, true);
    else
        FillBinary(page, 1900, 0, 1910, height, true);
    return page;
}

}  // namespace

TEST(Assemble, StitchesTwoOverlappingScans) {
    const CRawImage page = StitchPage(1330, 2200, true);
    CRawImage p = page;
    CRawImage top, bottom;
    p.Crop(&top, tagRECT{0, 0, 1300, 2000});
    p.Crop(&bottom, tagRECT{30, 1200, 1330, 2200});
    CRawImage result = GrayImage(3, 3, 1);
    CAssemble stitch(&result);
    EXPECT_EQ(1, stitch.ProcessImg(&result, &top, &bottom, 1));
    EXPECT_EQ(30, stitch.m_pMatch->nFirstX - stitch.m_pMatch->nSecondX);
    EXPECT_EQ(1200, stitch.m_pMatch->nFirstY - stitch.m_pMatch->nSecondY);
    EXPECT_EQ(0, stitch.m_pMatch->nMismatch);
    EXPECT_EQ(1900, stitch.m_nSeam);  // the first all-black row
    ASSERT_EQ(1, result.m_nBitCount);
    ASSERT_EQ(1330, result.m_nWidth);
    ASSERT_EQ(2200, result.m_nHeight);
    EXPECT_EQ(300, result.m_nXDpi);
    // Above the seam the first scan, from it on the second; what neither
    // covers there is white.
    int wrong = 0;
    for (int y = 0; y < 2200; ++y)
        for (int x = 0; x < 1330; ++x) {
            const bool covered = y < 1900 ? x < 1300 : x >= 30;
            wrong += BlackAt(result, x, y) != (covered && BlackAt(page, x, y));
        }
    EXPECT_EQ(0, wrong);

    // Colour scans give a colour page, stitched the same way.
    CRawImage colourPage;
    p.BinToTrueColor(&colourPage);
    CRawImage ctop, cbottom;
    colourPage.Crop(&ctop, tagRECT{0, 0, 1300, 2000});
    colourPage.Crop(&cbottom, tagRECT{30, 1200, 1330, 2200});
    CRawImage colourResult;
    CAssemble colourStitch(&colourResult);
    EXPECT_EQ(1, colourStitch.ProcessImg(&colourResult, &ctop, &cbottom, 1));
    ASSERT_EQ(24, colourResult.m_nBitCount);
    EXPECT_EQ(1200, colourStitch.m_pMatch->nFirstY - colourStitch.m_pMatch->nSecondY);
    EXPECT_EQ((BGR{0, 0, 0}), ColorAt(colourResult, 700, 1905));
    EXPECT_EQ(ColorAt(colourPage, 1320, 2100), ColorAt(colourResult, 1320, 2100));

    // Depths differ: 0 through the operator, the result stays.
    CRawImage gray = GrayImage(1300, 1000, 255);
    const CRawImage kept = result;
    CAssemble op(&result);
    EXPECT_EQ(0, op.ProcessImg(&result, &top, &gray, 1));
    EXPECT_TRUE(SamePixels(kept, result));
    // Too small for the random block: nothing happens, still 1.
    CRawImage small1 = BinaryImage(300, 300, [](int x, int) { return x % 7 == 0; });
    CRawImage small2 = small1;
    EXPECT_EQ(1, result.Assemble(&small1, &small2, 0));
    EXPECT_TRUE(SamePixels(kept, result));
}

TEST(Assemble, StitchesSideBySide) {
    const CRawImage page = StitchPage(2200, 1330, false);
    CRawImage p = page;
    CRawImage left, right;
    p.Crop(&left, tagRECT{0, 0, 2000, 1300});
    p.Crop(&right, tagRECT{1200, 30, 2200, 1330});
    CRawImage result;
    CAssemble stitch(&result);
    EXPECT_EQ(1, stitch.ProcessImg(&result, &left, &right, 0));
    EXPECT_EQ(1200, stitch.m_pMatch->nFirstX - stitch.m_pMatch->nSecondX);
    EXPECT_EQ(30, stitch.m_pMatch->nFirstY - stitch.m_pMatch->nSecondY) << stitch.m_pMatch->nMismatch << " at " << stitch.m_pMatch->nSecondX << "," << stitch.m_pMatch->nSecondY;
    EXPECT_EQ(1900, stitch.m_nSeam);
    ASSERT_EQ(2200, result.m_nWidth);
    ASSERT_EQ(1330, result.m_nHeight);
    int wrong = 0;
    for (int y = 0; y < 1330; ++y)
        for (int x = 0; x < 2200; ++x) {
            const bool covered = x < 1900 ? y < 1300 : y >= 30;
            wrong += BlackAt(result, x, y) != (covered && BlackAt(page, x, y));
        }
    EXPECT_EQ(0, wrong);
}
