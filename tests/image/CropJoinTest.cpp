#include <gtest/gtest.h>

#include "image/ops/Cropper.h"
#include "image/core/RawImage.h"
#include "support/Paint.h"

using namespace pxtest;

TEST(Combinate, StacksOrJoinsSideBySide) {
    CRawImage a = GrayImage(4, 3, 10, 200), b = GrayImage(4, 2, 20), c = GrayImage(5, 3, 30);
    CRawImage r;
    EXPECT_EQ(1, a.Combinate(&b, &r, 0));
    ASSERT_EQ(4, r.m_nWidth);
    ASSERT_EQ(5, r.m_nHeight);
    EXPECT_EQ(200, r.m_nXDpi);
    EXPECT_EQ(10, GrayAt(r, 3, 2));
    EXPECT_EQ(20, GrayAt(r, 0, 3));
    EXPECT_EQ(1, a.Combinate(&c, &r, 1));
    ASSERT_EQ(9, r.m_nWidth);
    EXPECT_EQ(10, GrayAt(r, 3, 2));
    EXPECT_EQ(30, GrayAt(r, 4, 0));

    // Mismatched sides or depths: 0 and the result untouched.
    const CRawImage kept = r;
    EXPECT_EQ(0, a.Combinate(&b, &r, 1));
    EXPECT_EQ(0, a.Combinate(&c, &r, 0));
    CRawImage bin = BinaryImage(4, 3, [](int, int) { return true; });
    EXPECT_EQ(0, a.Combinate(&bin, &r, 0));
    EXPECT_EQ(0, a.Combinate(nullptr, &r, 0));
    EXPECT_TRUE(SamePixels(kept, r));
    EXPECT_EQ(1, a.Combinate(&b, &r, 7));
    EXPECT_TRUE(SamePixels(kept, r));

    // 1-bit joins and a result that is one of the inputs.
    CRawImage b1 = BinaryImage(3, 2, [](int x, int) { return x == 1; });
    CRawImage b2 = BinaryImage(5, 2, [](int x, int) { return x == 4; });
    EXPECT_EQ(1, b1.Combinate(&b2, &b1, 1));
    ASSERT_EQ(8, b1.m_nWidth);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(x == 1 || x == 7, BlackAt(b1, x, 1)) << x;
}

TEST(Thumbnail, BlockMeansThenAutoContrast) {
    // Left half 60, right half 180; by 4 each block is uniform, and the
    // stretch maps the two levels to 0 and 255.
    CRawImage g = GrayImage(40, 20, [](int x, int) { return static_cast<uint8_t>(x < 20 ? 60 : 180); }, 150);
    CRawImage t;
    EXPECT_EQ(1, g.CreatThumbImage(&t, tagSIZE{10, 100}));
    ASSERT_EQ(10, t.m_nWidth);
    ASSERT_EQ(5, t.m_nHeight);
    EXPECT_EQ(8, t.m_nBitCount);
    EXPECT_EQ(150, t.m_nXDpi);
    EXPECT_EQ(0, GrayAt(t, 0, 0));
    EXPECT_EQ(255, GrayAt(t, 9, 4));

    // A uniform image cannot be stretched: the means stay and it reports 1.
    CRawImage flat = ColorImage(30, 30, BGR{90, 120, 150});
    EXPECT_EQ(1, flat.CreatThumbImage(&t, tagSIZE{10, 10}));
    ASSERT_EQ(24, t.m_nBitCount);
    EXPECT_EQ((BGR{90, 120, 150}), ColorAt(t, 5, 5));

    // A 1-bit source is read as gray without changing the caller's image.
    CRawImage bin = BinaryImage(16, 16, [](int x, int) { return x < 8; });
    EXPECT_EQ(1, bin.CreatThumbImage(&t, tagSIZE{4, 4}));
    EXPECT_EQ(1, bin.m_nBitCount);
    EXPECT_EQ(8, t.m_nBitCount);
    EXPECT_EQ(0, GrayAt(t, 0, 0));
    EXPECT_EQ(255, GrayAt(t, 3, 0));

    // Bad sizes and enlargements are refused.
    const CRawImage kept = t;
    EXPECT_EQ(0, g.CreatThumbImage(&t, tagSIZE{0, 10}));
    EXPECT_EQ(0, g.CreatThumbImage(&t, tagSIZE{10, -1}));
    EXPECT_EQ(0, g.CreatThumbImage(&t, tagSIZE{80, 80}));
    EXPECT_TRUE(SamePixels(kept, t));
    EXPECT_EQ(1, g.CreatThumbImage(nullptr, tagSIZE{10, 100}));
    EXPECT_EQ(10, g.m_nWidth);
}

TEST(Flip, MirrorsEveryDepth) {
    const CRawImage gray = NoiseGray(13, 7), colour = NoiseColor(13, 7), bin = NoiseBinary(13, 7);
    for (const CRawImage* src : {&gray, &colour, &bin}) {
        CRawImage s = *src, h, v;
        ASSERT_EQ(1, s.FlipHori(&h));
        ASSERT_EQ(1, s.FlipVert(&v));
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x) {
                switch (src->m_nBitCount) {
                case 1:
                    ASSERT_EQ(BlackAt(s, 12 - x, y), BlackAt(h, x, y));
                    ASSERT_EQ(BlackAt(s, x, 6 - y), BlackAt(v, x, y));
                    break;
                case 8:
                    ASSERT_EQ(GrayAt(s, 12 - x, y), GrayAt(h, x, y));
                    ASSERT_EQ(GrayAt(s, x, 6 - y), GrayAt(v, x, y));
                    break;
                default:
                    ASSERT_EQ(ColorAt(s, 12 - x, y), ColorAt(h, x, y));
                    ASSERT_EQ(ColorAt(s, x, 6 - y), ColorAt(v, x, y));
                }
            }
        CRawImage twice = s;
        EXPECT_EQ(1, twice.FlipHori(nullptr));
        EXPECT_EQ("", FirstDifference(h, twice));
        twice.FlipHori(&twice);
        EXPECT_EQ("", FirstDifference(s, twice));
    }
    CRawImage empty, d;
    EXPECT_EQ(0, empty.FlipHori(&d));
    EXPECT_EQ(0, empty.FlipVert(&d));
}

TEST(FloodFill, FillsTheConnectedRegionFourOrEightConnected) {
    // Walls: a column at x = 10 and a floor at y = 6.
    CRawImage img = BinaryImage(30, 12, [](int x, int y) { return x == 10 || y == 6; });
    CFillBin2BlockColor op(&img);
    EXPECT_EQ(1, op.FillBin2BlockColor(tagPOINT{2, 2}, 1, 0));
    EXPECT_TRUE(BlackAt(img, 9, 0));
    EXPECT_TRUE(BlackAt(img, 0, 5));
    EXPECT_FALSE(BlackAt(img, 11, 2));  // beyond the wall
    EXPECT_FALSE(BlackAt(img, 5, 8));   // below the floor

    // A one-pixel diagonal stops a 4-connected fill but not an 8-connected
    // one; a two-pixel band stops both.
    for (int band : {1, 2}) {
        CRawImage diag = BinaryImage(12, 12, [band](int x, int y) { return x == y || (band == 2 && x == y + 1); });
        CRawImage d4 = diag, d8 = diag;
        CFillBin2BlockColor q4(&d4), q8(&d8);
        EXPECT_EQ(1, q4.FillBin2BlockColor(tagPOINT{0, 5}, 1, 0));
        EXPECT_EQ(1, q8.FillBin2BlockColor(tagPOINT{0, 5}, 1, 1));
        EXPECT_TRUE(BlackAt(d4, 0, 11));
        EXPECT_FALSE(BlackAt(d4, 11, 0)) << band;
        EXPECT_EQ(band == 1, BlackAt(d8, 11, 0)) << band;
    }

    // Refusals: seed outside, seed already of the colour, wrong depth.
    EXPECT_EQ(0, op.FillBin2BlockColor(tagPOINT{-1, 0}, 1, 0));
    EXPECT_EQ(0, op.FillBin2BlockColor(tagPOINT{30, 0}, 1, 0));
    EXPECT_EQ(0, op.FillBin2BlockColor(tagPOINT{2, 2}, 1, 0));
    CRawImage gray = GrayImage(4, 4, 0);
    CFillBin2BlockColor g(&gray);
    EXPECT_EQ(0, g.FillBin2BlockColor(tagPOINT{0, 0}, 1, 0));
    EXPECT_EQ(1, gray.FillBin2BlockColor(tagPOINT{0, 0}, 1, 0));
    // Filling white: a black blob is cleared whole.
    CRawImage blob = BinaryImage(40, 5, [](int x, int y) { return x >= 3 && x < 37 && y >= 1 && y < 4; });
    EXPECT_EQ(1, blob.FillBin2BlockColor(tagPOINT{20, 2}, 0, 0));
    int black = 0, white = 0;
    blob.GetBlackCount(black, white);
    EXPECT_EQ(0, black);
}
