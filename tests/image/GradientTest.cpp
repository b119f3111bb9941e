/*
 * Checks the sharpness measures of CCalRegionGradient on synthetic images. Expected values come
 * from closed formulas for simple patterns, or from plain reference loops for noise and stripes.
 * GetRegionGradient is the main entry and picks a measure by type: 0 to 3 work on pixel
 * differences and 4 is the twice blur, also called directly. CheckPixClear is compared with it, as
 * it adds a minimum size and accepts colour. Results are truncated integers, so the expected
 * values have to truncate at the same steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "image/core/RawImage.h"
#include "image/measures/RegionGradient.h"
#include "support/MeasuresDraw.h"

using pxtest::MakeGray;
using pxtest::Px;

namespace {

// Twice blur written out plainly: a 7-tap mean along rows and then columns,
// each weighted 1/7 and divided by the weights used, in doubles, truncated.
int TwiceBlurReference(CRawImage& image, tagRECT r) {
    // The rectangle must lie inside the image and hold at least one pixel: it is not clamped here,
    // and its area is the divisor at the end.
    const int w = image.m_nWidth, h = image.m_nHeight;
    const double k = 1.0 / 7.0;
    // Rows are smoothed over the whole image, not just the rectangle, because the column pass
    // reads up to 3 rows above and below it.
    std::vector<double> horiz(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double s = 0, used = 0;
            for (int i = x - 3; i <= x + 3; ++i)
                if (i >= 0 && i < w) {
                    // The weight is applied to each term and summed again in used, as rounding
                    // matters here: a plain sum divided by the count could land on the other side
                    // of a whole number and truncate differently. At x = 0 only four taps fall
                    // inside, so the divisor is about 4/7.
                    s += Px(image, i, y) * k;
                    used += k;
                }
            horiz[static_cast<size_t>(y) * w + x] = s / used;
        }
    }
    int64_t sum = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            double s = 0, used = 0;
            for (int j = y - 3; j <= y + 3; ++j)
                if (j >= 0 && j < h) {
                    s += horiz[static_cast<size_t>(j) * w + x] * k;
                    used += k;
                }
            // The smoothed value is cut to an integer before the difference is taken, so 199.99
            // against a pixel of 200 counts as 1.
            sum += std::abs(Px(image, x, y) - static_cast<int>(s / used));
        }
    }
    // Ten times the mean difference, which keeps one decimal place: a sum of 25 over 10 pixels
    // gives 25, for a mean of 2.5.
    return static_cast<int>(10 * sum / ((r.right - r.left) * (r.bottom - r.top)));
}

}  // namespace

TEST(GradientTest, UniformImageMeasuresZeroAndTwiceBlurFollowsItsTruncation) {
    CRawImage image;
    MakeGray(image, 40, 30, 200);
    CCalRegionGradient g;
    const tagRECT r{3, 4, 35, 27};
    // Types 7 and -1 are outside the five measures and must also return 0 here.
    for (int type : {0, 1, 2, 3, 7, -1}) EXPECT_EQ(g.GetRegionGradient(image, r, type), 0) << type;
    // The mean of seven 200s over seven sevenths need not come back as
    // exactly 200, and is truncated.
    EXPECT_EQ(g.GetRegionGradient(image, r, 4), TwiceBlurReference(image, r));
}

TEST(GradientTest, VerticalStepAddsPerRowWhatEachMeasureCounts) {
    CRawImage image;
    MakeGray(image, 20, 10, 0);
    pxtest::FillGrayRect(image, 10, 0, 20, 10, 255);
    CCalRegionGradient g;
    const tagRECT r{0, 0, 20, 10};
    // Pixels in the last column and last row lack a right or lower neighbour, so a 20 x 10
    // rectangle counts 19 x 9 = 171 positions. Type 0 then gives 585225 / 171 = 3422 and type 1
    // gives 4590 / 171 = 26.
    const int64_t area = 19 * 9;
    // Nine rows take part; each crosses the edge once (255 squared), and both
    // Roberts diagonals cross it (255 each).
    EXPECT_EQ(g.GetRegionGradient(image, r, 0), static_cast<int>(9 * 255 * 255 / area));
    EXPECT_EQ(g.GetRegionGradient(image, r, 1), static_cast<int>(9 * 2 * 255 / area));
    // Laplacian: columns 9 and 10 of the eight inner rows give 255^2 each.
    EXPECT_EQ(g.GetRegionGradient(image, r, 2), static_cast<int>(8 * 2 * 255 * 255 / (18 * 8)));
    // Sobel: gx = 4 x 255 on both columns next to the edge.
    EXPECT_EQ(g.GetRegionGradient(image, r, 3), 8 * 2 * 1020 / (18 * 8));
}

TEST(GradientTest, SobelMagnitudeKeepsEveryUnitOfLargeSums) {
    // Slanted 0/255 stripes: large, varied magnitudes whose sum passes 2^28.
    CRawImage image;
    const int n = 1100;
    MakeGray(image, n, n, 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) Px(image, x, y) = ((x / 2 + y / 3) & 1) ? 255 : 0;
    int64_t sum = 0;
    for (int y = 1; y <= n - 2; ++y) {
        for (int x = 1; x <= n - 2; ++x) {
            auto p = [&](int dx, int dy) { return static_cast<int>(Px(image, x + dx, y + dy)); };
            const int gx = p(1, -1) + 2 * p(1, 0) + p(1, 1) - p(-1, -1) - 2 * p(-1, 0) - p(-1, 1);
            const int gy = p(-1, 1) + 2 * p(0, 1) + p(1, 1) - p(-1, -1) - 2 * p(0, -1) - p(1, -1);
            // Each magnitude is truncated before it is added, so the total is a whole number. The
            // squares sum to at most 2 * 1020 * 1020 = 2080800, which a float holds exactly.
            sum += static_cast<int>(std::sqrt(static_cast<float>(gx * gx + gy * gy)));
        }
    }
    // Guards the premise of the test. From 2^28 on, neighbouring floats are 32 apart, so a float
    // total would lose small amounts with each addition and the comparison below would show it.
    ASSERT_GT(sum, int64_t{1} << 28);  // far past what a float keeps to the unit
    CCalRegionGradient g;
    EXPECT_EQ(g.GetRegionGradient(image, tagRECT{0, 0, n, n}, 3), static_cast<int>(sum / ((n - 2) * (n - 2))));
}

TEST(GradientTest, TwiceBlurComparesEachPixelWithItsOwnSmoothedValue) {
    // 101 pixels wide: rows are 104 bytes apart in the image.
    CRawImage image;
    pxtest::RandomGray(image, 101, 37, 9);
    CCalRegionGradient g;
    // Whole image, an inner part, and the bottom right corner, where the 7-tap windows are cut
    // short. Mixing up the 101-pixel width with the 104-byte row step would shift the smoothed
    // values by 3 more pixels on every row.
    for (const tagRECT& r : {tagRECT{0, 0, 101, 37}, tagRECT{17, 5, 93, 30}, tagRECT{96, 30, 101, 37}}) {
        const int expected = TwiceBlurReference(image, r);
        // Rules out a match of two zeros.
        EXPECT_GT(expected, 0);
        EXPECT_EQ(g.GetRegionGradient(image, r, 4), expected) << r.left << "," << r.top;
        EXPECT_EQ(g.TwiceBlur(image, r), expected);
    }
}

TEST(GradientTest, RectanglesAreClampedAndEmptyOnesMeasureZero) {
    CRawImage image;
    pxtest::RandomGray(image, 50, 40, 4);
    CCalRegionGradient g;
    for (int type = 0; type <= 4; ++type) {
        EXPECT_EQ(g.GetRegionGradient(image, tagRECT{-20, -5, 80, 60}, type),
                  g.GetRegionGradient(image, tagRECT{0, 0, 50, 40}, type))
            << type;
        // The first rectangle starts beyond the 50-pixel width; the second has its right edge
        // before its left.
        EXPECT_EQ(g.GetRegionGradient(image, tagRECT{60, 0, 90, 40}, type), 0) << type;
        EXPECT_EQ(g.GetRegionGradient(image, tagRECT{30, 20, 10, 35}, type), 0) << type;
        if (type != 4) {  // differences need two pixels; twice blur does not
            EXPECT_EQ(g.GetRegionGradient(image, tagRECT{10, 10, 11, 11}, type), 0) << type;
        }
    }
    CRawImage empty;
    CRawImage binary;
    pxtest::MakeBinary(binary, 64, 64);
    pxtest::FillBinaryRect(binary, 10, 10, 30, 30);
    for (int type = 0; type <= 4; ++type) {
        EXPECT_EQ(g.GetRegionGradient(empty, tagRECT{0, 0, 20, 20}, type), 0);
        EXPECT_EQ(g.GetRegionGradient(binary, tagRECT{0, 0, 64, 64}, type), 0);
    }
    EXPECT_EQ(g.CalRegionHPACM(empty, tagRECT{0, 0, 20, 20}), 0);
    EXPECT_EQ(g.CalPointAcutance(binary, tagRECT{0, 0, 64, 64}), 0);
}

TEST(GradientTest, CheckPixClearNeedsElevenPixelsAndMeasuresColourAsGray) {
    CRawImage image;
    pxtest::RandomGray(image, 60, 40, 2);
    CCalRegionGradient g;
    // From 5 to 16 is 11 pixels, the smallest size accepted. One pixel less in either direction
    // gives 0 below, whatever the content.
    EXPECT_GT(g.CheckPixClear(image, tagRECT{5, 5, 16, 16}, 0), 0);
    EXPECT_EQ(g.CheckPixClear(image, tagRECT{5, 5, 16, 16}, 0), g.GetRegionGradient(image, tagRECT{5, 5, 16, 16}, 0));
    EXPECT_EQ(g.CheckPixClear(image, tagRECT{5, 5, 15, 16}, 0), 0);
    EXPECT_EQ(g.CheckPixClear(image, tagRECT{5, 5, 16, 15}, 3), 0);
    EXPECT_EQ(g.CheckPixClear(CRawImage(), tagRECT{0, 0, 20, 20}, 0), 0);
    CRawImage binary;
    pxtest::MakeBinary(binary, 40, 40);
    pxtest::FillBinaryRect(binary, 0, 0, 20, 40);
    EXPECT_EQ(g.CheckPixClear(binary, tagRECT{0, 0, 40, 40}, 0), 0);

    CRawImage color;
    color.Init(60, 40, 24, 300);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x) {
            unsigned char* p = color.m_lpRows[y] + 3 * x;
            p[0] = static_cast<unsigned char>(x * 4);
            p[1] = static_cast<unsigned char>(y * 6);
            p[2] = static_cast<unsigned char>((x * y) & 0xFF);
        }
    }
    // Saved so that the end of the test can show that measuring a colour image does not convert it
    // in place.
    CRawImage before(color);
    CRawImage gray;
    color.TrueColorToGray(&gray, -1);
    ASSERT_EQ(gray.m_nBitCount, 8);
    const tagRECT r{2, 3, 50, 35};
    for (int type = 0; type <= 4; ++type) {
        const int expected = g.GetRegionGradient(gray, r, type);
        EXPECT_GT(expected, 0) << type;
        EXPECT_EQ(g.CheckPixClear(color, r, type), expected) << type;
    }
    // Checked first because the comparison reads 60 * 3 = 180 bytes per row, which holds only
    // while the image still has 24 bits.
    ASSERT_EQ(color.m_nBitCount, 24);
    for (int y = 0; y < 40; ++y) ASSERT_EQ(0, std::memcmp(color.m_lpRows[y], before.m_lpRows[y], 180));
}

TEST(GradientTest, UnusedMeasuresFollowTheirFormulas) {
    // Columns alternate 0 and 100: every inner pixel differs from its left
    // neighbour by 100, half of them at 0 and half at 100.
    CRawImage image;
    MakeGray(image, 31, 31, 0);
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 31; ++x) Px(image, x, y) = (x & 1) ? 100 : 0;
    CCalRegionGradient g;
    EXPECT_EQ(g.CalRegionHPACM(image, tagRECT{0, 0, 31, 31}), 50);
    // Thirds of 30: every cell holds both levels evenly or nearly so.
    const tagRECT r{0, 0, 30, 30};
    const int c = g.CalRegionHPACM(image, tagRECT{10, 10, 20, 20});
    const int e = g.CalRegionHPACM(image, tagRECT{10, 0, 20, 10}) + g.CalRegionHPACM(image, tagRECT{0, 10, 10, 20}) +
                  g.CalRegionHPACM(image, tagRECT{20, 10, 30, 20}) + g.CalRegionHPACM(image, tagRECT{10, 20, 20, 30});
    // Only the middle cell and the four beside it count; the corner cells are left out. The
    // weights add up to 4 * 0.191 + 0.236 = 1, so five equal cells would give back their common
    // value.
    EXPECT_EQ(g.GetRegionHPACM(image, r), static_cast<int>(0.191 * e + 0.236 * c));
    EXPECT_GT(c, 0);

    CRawImage flat;
    MakeGray(flat, 20, 20, 90);
    EXPECT_EQ(g.CalRegionHPACM(flat, tagRECT{0, 0, 20, 20}), 0);
    EXPECT_EQ(g.CalPointAcutance(flat, tagRECT{0, 0, 20, 20}), 0);
    // One bright pixel: it differs by 100 from its eight neighbours, and each
    // neighbour differs by 100 from it once.
    Px(flat, 10, 10) = 190;
    // Straight neighbours count in full and diagonal ones by 0.7072136, so centre and ring each
    // come to about 682.9, or 1365.8 together.
    const float centre = 400.0f + 0.7072136f * 400.0f;
    const float ring = 4 * 100.0f + 4 * 0.7072136f * 100.0f;
    EXPECT_EQ(g.CalPointAcutance(flat, tagRECT{0, 0, 20, 20}), static_cast<int>((centre + ring) / (18.0f * 18.0f)));
    // The inner 3 x 3 of this rectangle is exactly the bright pixel and its ring. The sum stays
    // the same while the divisor falls from 324 to 9, raising the result from 4 to 151.
    EXPECT_EQ(g.CalPointAcutance(flat, tagRECT{8, 8, 13, 13}), static_cast<int>((centre + ring) / 9.0f));
}

TEST(GradientTest, DegenerateImagesMeasureInsideTheirPixels) {
    // Init(0, h) and Init(w, 0) leave a row table but no pixels; thin images
    // have no pixel pairs in one direction.
    const struct {
        int w, h;
    } sizes[] = {{0, 5}, {5, 0}, {1, 1}, {1, 13}, {13, 1}, {2, 40}, {40, 2}};
    CCalRegionGradient g;
    for (const auto& s : sizes) {
        for (int bits : {8, 24}) {
            CRawImage image;
            // Init must report success even for a width or height of 0, otherwise those cases
            // would never reach the measures.
            ASSERT_EQ(image.Init(s.w, s.h, bits, 300), 1);
            for (int y = 0; y < s.h; ++y)
                for (int b = 0; b < image.m_nLineBytes; ++b)
                    image.m_lpRows[y][b] = static_cast<unsigned char>(b * 91 + y * 37);
            const bool none = s.w == 0 || s.h == 0;
            const bool pairs = s.w > 1 && s.h > 1;
            for (const tagRECT& r : {tagRECT{0, 0, s.w, s.h}, tagRECT{-9, -9, 30, 50}}) {
                for (int type = 0; type <= 4; ++type) {
                    const int v = g.GetRegionGradient(image, r, type);
                    // Lists the cases whose result must be 0: no pixels, colour input, no pixel
                    // pairs, or no 3 x 3 neighbourhood for types 2 and 3. A gray 2 x 40 image is
                    // thus free to give a value for types 0 and 1, but not for 2 and 3.
                    if (none || bits == 24 || (type < 4 && !pairs) || ((type == 2 || type == 3) && (s.w < 3 || s.h < 3))) {
                        EXPECT_EQ(v, 0) << s.w << "x" << s.h << " type " << type;
                    }
                    // Each size is under 11 pixels one way; the wider rectangle is clamped.
                    const int clear = g.CheckPixClear(image, r, type);
                    if (none || r.left == 0) {
                        EXPECT_EQ(clear, 0) << s.w << "x" << s.h << " type " << type;
                    }
                }
                if (none) {
                    EXPECT_EQ(g.TwiceBlur(image, r), 0);
                    EXPECT_EQ(g.GetRegionHPACM(image, r), 0);
                    EXPECT_EQ(g.CalPointAcutance(image, r), 0);
                } else {
                    // The values are not checked here; the calls are made only to run the measures
                    // on thin images and on a rectangle reaching past them.
                    g.TwiceBlur(image, r);
                    g.GetRegionHPACM(image, r);
                    g.CalPointAcutance(image, r);
                }
            }
        }
    }
}
