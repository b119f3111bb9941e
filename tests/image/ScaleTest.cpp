/*
 * Checks the picture scalers by driving CImageScale and ReSizeImage through their public calls and
 * comparing the results with a slow reference blend, with plain pxgeom routines or with pixels
 * worked out by hand. ReferenceResize is the model for the fixed-point resizes, so a change to
 * their rounding or edge handling has to be made there too. The Scale tests cover output sizes,
 * refusals, edges and sampling. The Resize tests cover how ReSizeImage turns a target size into a
 * whole-number ratio: SetReSizeParams comes before Process, and the ratio is read afterwards. Each
 * test builds its own pictures, so no state passes between them.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "image/geometry/ImageScale.h"
#include "image/core/RawImage.h"
#include "image/geometry/Resize.h"
#include "support/Paint.h"

using namespace pxtest;

namespace {

// The four-weight fixed-point blend written out per pixel.
CRawImage ReferenceResize(const CRawImage& src, int W2, int H2, double factor, int ratio) {
    // Bytes per pixel, so the blend expects 8- or 24-bit sources; a 1-bit picture would give 0
    // here and copy nothing.
    const int B = src.m_nBitCount / 8;
    CRawImage out;
    out.Init(W2, H2, src.m_nBitCount, 300);
    // Maps output index i to two source indices a and b and the weight w of b, in 1/2048 steps.
    // With factor 2 and i = 3, t is 1.5, so a = 1, b = 2 and w = 1024.
    auto tap = [&](int i, int length, int& a, int& b, int& w) {
        double t;
        int x0;
        // A positive ratio selects whole-number enlargement and factor is then ignored. Integer
        // division gives x0 exactly, without depending on how a floating-point quotient happens to
        // round.
        if (ratio > 0) {
            x0 = i / ratio;
            t = static_cast<double>(i) / ratio;
        } else {
            t = i / factor;
            x0 = static_cast<int>(t);
        }
        // The cast drops the fraction, so w runs from 0 to 2047. At ratio 3 and i = 1 the share
        // 1/3 gives 682, not 683; rounding here would change output bytes.
        w = static_cast<int>((t - x0) * 2048);
        // Both taps are held at the last source pixel. With 11 source pixels and ratio 3, output
        // 32 has x0 = 10 and b would be 11; clamped, both taps read pixel 10 and the weights no
        // longer matter.
        a = x0 > length - 1 ? length - 1 : x0;
        b = x0 + 1 > length - 1 ? length - 1 : x0 + 1;
    };
    for (int y = 0; y < H2; ++y) {
        int y0, y1, fy;
        tap(y, src.m_nHeight, y0, y1, fy);
        for (int x = 0; x < W2; ++x) {
            int x0, x1, wR;
            tap(x, src.m_nWidth, x0, x1, wR);
            const int wL = 2048 - wR;
            for (int c = 0; c < B; ++c) {
                // Each axis has weights summing to 2048, so the four products sum to 2048 x 2048 =
                // 2^22 and the shift by 22 brings the sum back to a byte value. The shift
                // truncates: an exact 254.5 comes out as 254.
                const int64_t v = (int64_t(wL) * (2048 - fy) * src.m_lpRows[y0][x0 * B + c] +
                                   int64_t(wR) * (2048 - fy) * src.m_lpRows[y0][x1 * B + c] +
                                   int64_t(wL) * fy * src.m_lpRows[y1][x0 * B + c] +
                                   int64_t(wR) * fy * src.m_lpRows[y1][x1 * B + c]) >> 22;
                out.m_lpRows[y][x * B + c] = static_cast<unsigned char>(v > 255 ? 255 : v);
            }
        }
    }
    return out;
}

}  // namespace

// The two entry points size their output differently. 101 x 0.5 = 50.5 is cut to 50 by ImageScale,
// while ResizeImage adds 0.5 first and gets 51. Both set the resolution to 300 whatever the source
// had, and ResizeImage also resets the light type to visible.
TEST(Scale, TruncatedAndRoundedSizes) {
    CRawImage src = NoiseGray(101, 101);
    src.m_nXDpi = 200;
    src.m_nYDpi = 200;
    CRawImage half;
    ASSERT_EQ(1, CImageScale::ImageScale(&src, &half, 0.5, 0.5, false));
    EXPECT_EQ(50, half.m_nWidth);
    EXPECT_EQ(50, half.m_nHeight);
    EXPECT_EQ(300, half.m_nXDpi);
    EXPECT_EQ(300, half.m_nYDpi);
    CRawImage img = src;
    img.m_nLightType = LIGHT_INFRARED;
    ASSERT_EQ(1, CImageScale::ResizeImage(&img, 0.5));
    EXPECT_EQ(51, img.m_nWidth);
    EXPECT_EQ(51, img.m_nHeight);
    EXPECT_EQ(300, img.m_nXDpi);
    EXPECT_EQ(300, img.m_nYDpi);
    EXPECT_EQ(LIGHT_VISIBLE, img.m_nLightType);
    // Factor 1 is no change at all.
    CRawImage same = src;
    // A light type and resolution that a real resize would overwrite, so that their survival shows
    // the early return at factor 1.
    same.m_nLightType = LIGHT_ULTRAVIOLET;
    ASSERT_EQ(1, CImageScale::ResizeImage(&same, 1.0));
    EXPECT_TRUE(SamePixels(src, same));
    EXPECT_EQ(200, same.m_nXDpi);
    EXPECT_EQ(LIGHT_ULTRAVIOLET, same.m_nLightType);
}

TEST(Scale, FixedPointResizeMatchesTheFourWeightBlend) {
    for (int bits : {8, 24})
        for (double factor : {0.37, 0.5, 1.7, 2.0, 3.3}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, factor " << factor);
            CRawImage src = bits == 8 ? NoiseGray(37, 23, 4) : NoiseColor(37, 23, 4);
            CRawImage img = src;
            ASSERT_EQ(1, CImageScale::ResizeImage(&img, factor));
            // Must follow the rounding in ResizeImage, or the sizes differ before any pixel is
            // compared. At factor 0.37, 37 x 23 gives 13.69 and 8.51, hence 14 x 9 here and 13 x 8
            // for the truncated form below.
            const int W2 = static_cast<int>(0.5 + 37 * factor), H2 = static_cast<int>(0.5 + 23 * factor);
            const CRawImage want = ReferenceResize(src, W2, H2, factor, 0);
            EXPECT_TRUE(SamePixels(want, img)) << FirstDifference(want, img);
            // The raw-row form truncates its size.
            const int W3 = static_cast<int>(37 * factor), H3 = static_cast<int>(23 * factor);
            CRawImage rows;
            // ResizeImageEx writes into rows supplied by the caller, so they have to be allocated
            // at the truncated size before the call.
            rows.Init(W3, H3, bits, 300);
            ASSERT_EQ(1, CImageScale::ResizeImageEx(src.m_lpRows, 37, 23, bits, rows.m_lpRows, factor));
            const CRawImage want3 = ReferenceResize(src, W3, H3, factor, 0);
            EXPECT_TRUE(SamePixels(want3, rows)) << FirstDifference(want3, rows);
        }
}

TEST(Scale, ResizeOfOddSizesMatchesTheFourWeightBlend) {
    // Single rows and columns make both taps of an axis fall on the same pixel. A side of 1 at
    // factor 0.37 rounds 0.87 down to 0, so some cases compare pictures without pixels.
    const int sizes[][2] = {{1, 1}, {1, 41}, {41, 1}, {2, 5}, {33, 17}, {70, 3}, {3, 70}, {101, 29}};
    for (int bits : {8, 24})
        for (const auto& size : sizes)
            for (double factor : {0.6, 0.37, 0.9, 1.7}) {
                SCOPED_TRACE(testing::Message() << bits << " bits, " << size[0] << " x " << size[1] << ", factor "
                                                << factor);
                const int w = size[0], h = size[1];
                CRawImage src = bits == 8 ? NoiseGray(w, h, 8) : NoiseColor(w, h, 8);
                CRawImage img = src;
                ASSERT_EQ(1, CImageScale::ResizeImage(&img, factor));
                const CRawImage want = ReferenceResize(src, static_cast<int>(0.5 + w * factor),
                                                       static_cast<int>(0.5 + h * factor), factor, 0);
                EXPECT_TRUE(SamePixels(want, img)) << FirstDifference(want, img);
            }
}

TEST(Scale, FastResizeEqualsThePlainBlend) {
    // Widths around the four-pixel groups and the 16- and 32-byte steps;
    // factors on both sides of 1, with gray reductions strong enough that
    // four pixels span more than sixteen source bytes.
    const int widths[] = {1, 2, 5, 15, 16, 17, 31, 33, 63, 100, 257};
    const int heights[] = {1, 3, 20};
    const double factors[] = {0.2, 0.37, 0.5, 0.6667, 0.9, 1.3, 2.0, 3.7};
    for (int bits : {8, 24})
        for (int w : widths)
            for (int h : heights)
                for (double factor : factors) {
                    SCOPED_TRACE(testing::Message() << bits << " bits, " << w << " x " << h << ", factor " << factor);
                    const CRawImage src = bits == 8 ? NoiseGray(w, h, 5) : NoiseColor(w, h, 5);
                    CRawImage img = src;
                    ASSERT_EQ(1, CImageScale::ResizeImage(&img, factor));
                    const int W2 = img.m_nWidth, H2 = img.m_nHeight;
                    // A side of 1 at factor 0.2 gives 0.7, which truncates to 0. ResizeImage still
                    // returns 1 for it, but there are no taps or rows left to compare.
                    if (W2 == 0 || H2 == 0) continue;
                    // One tap per output column and one per output row. They are computed once
                    // from the output count, source length and factor, then shared by the plain
                    // and the fast blend, so a mismatch between those two lies in the blending and
                    // not in the positions.
                    std::vector<pxgeom::ScaleTap> cols(static_cast<size_t>(W2)), rows(static_cast<size_t>(H2));
                    pxgeom::FactorTaps(cols.data(), W2, w, factor);
                    pxgeom::FactorTaps(rows.data(), H2, h, factor);
                    CRawImage want, rowsOut;
                    want.Init(W2, H2, bits, 300);
                    rowsOut.Init(W2, H2, bits, 300);
                    pxgeom::FixedBilinearPlain(src.m_lpRows, bits / 8, want.m_lpRows, cols.data(), W2, rows.data(), H2);
                    EXPECT_TRUE(SamePixels(want, img)) << FirstDifference(want, img);
                    // Reductions write over their own rows: the padding past
                    // each row's pixels is cleared all the same.
                    const int used = W2 * bits / 8;
                    // Rows are padded to a multiple of 4 bytes. Five 24-bit pixels use 15 bytes,
                    // so the row takes 16 and one padding byte has to be 0.
                    ASSERT_EQ((used + 3) / 4 * 4, img.m_nLineBytes);
                    for (int y = 0; y < H2; ++y)
                        for (int k = used; k < img.m_nLineBytes; ++k) ASSERT_EQ(0, img.m_lpRows[y][k]) << y << "," << k;
                    // The same blend into rows the caller owns.
                    pxgeom::FixedBilinear(src.m_lpRows, bits / 8, rowsOut.m_lpRows, cols.data(), W2, rows.data(), H2);
                    EXPECT_TRUE(SamePixels(want, rowsOut)) << FirstDifference(want, rowsOut);
                }
}

TEST(Scale, FastColourNearestEqualsThePlainOne) {
    const int sizes[][2] = {{1, 1}, {1, 41}, {41, 1}, {33, 17}, {70, 3}, {101, 29}};
    // The scales are varied separately per axis, including 1.0 across with a change down, so that
    // a mix-up of the two factors shows in the size or the pixels.
    for (const auto& size : sizes)
        for (double xs : {0.6, 0.37, 1.0, 1.7, 2.5})
            for (double ys : {0.6, 1.3}) {
                SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1] << ", scales " << xs << ", " << ys);
                CRawImage src = NoiseColor(size[0], size[1], 12);
                CRawImage fast, plain;
                ASSERT_EQ(1, CImageScale::ImageScale(&src, &fast, xs, ys, false));
                ASSERT_EQ(1, pxgeom::TrueColorScalePlain(&src, &plain, xs, ys, false));
                EXPECT_TRUE(SamePixels(plain, fast)) << FirstDifference(plain, fast);
            }
}

TEST(Scale, ResizeRefusals) {
    CRawImage bin = NoiseBinary(10, 10);
    const CRawImage before = bin;
    // One-bit pictures are refused by both resize forms, and the picture handed in stays as it
    // was.
    EXPECT_EQ(0, CImageScale::ResizeImage(&bin, 2.0));
    EXPECT_TRUE(SamePixels(before, bin));
    unsigned char row[64] = {};
    unsigned char* rows[1] = {row};
    EXPECT_EQ(0, CImageScale::ResizeImageEx(bin.m_lpRows, 10, 1, 1, rows, 2.0));
    // The factor is tested before the row pointers are used, which is why null rows are accepted
    // here.
    EXPECT_EQ(1, CImageScale::ResizeImageEx(nullptr, 10, 1, 8, nullptr, 1.0));  // factor 1 writes nothing
    CRawImage gray = NoiseGray(10, 10);
    EXPECT_EQ(0, CImageScale::ResizeImage(&gray, -1.0));
    // Comparisons with NaN are false, so a plain test for factor <= 0 would let it through; the
    // refusal has to cover it separately.
    EXPECT_EQ(0, CImageScale::ResizeImage(&gray, std::nan("")));
    EXPECT_EQ(10, gray.m_nWidth);
}

// The last source column is 8. Doubled to 18 columns, outputs 16 and 17 map to 8 and 8.5, and the
// right-hand tap of 8.5 would be column 9; held at 8, both outputs keep the edge colour. Tripled
// to 27, columns 25 and 26 behave the same way.
TEST(Scale, EnlargedRightEdgeKeepsItsColour) {
    const BGR edge{10, 200, 30};
    CRawImage src = ColorImage(9, 5, [&](int x, int) { return x == 8 ? edge : BGR{250, 5, 120}; });
    CRawImage a = src;
    ASSERT_EQ(1, CImageScale::ResizeImage(&a, 2.0));
    CRawImage b = src;
    ReSizeImage resize;
    ASSERT_EQ(1, resize.ResizeImage(&b, 3.0f));
    CRawImage c;
    ASSERT_EQ(1, CImageScale::ImageScale(&src, &c, 2.0, 2.0, true));
    for (const CRawImage* img : {&a, &b, &c})
        for (int y = 0; y < img->m_nHeight; ++y) {
            EXPECT_EQ(edge, ColorAt(*img, img->m_nWidth - 1, y));
            EXPECT_EQ(edge, ColorAt(*img, img->m_nWidth - 2, y));
        }
}

TEST(Scale, BinaryBilinearThickens) {
    CRawImage src = BinaryImage(10, 10, [](int x, int y) { return x == 5 && y == 5; });
    CRawImage nearest, bilinear;
    ASSERT_EQ(1, CImageScale::ImageScale(&src, &nearest, 2.0, 2.0, false));
    ASSERT_EQ(1, CImageScale::ImageScale(&src, &bilinear, 2.0, 2.0, true));
    ASSERT_EQ(20, bilinear.m_nWidth);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // Nearest sampling truncates the source position: columns 10 and 11 map to 5 and 5.5
            // and both take pixel 5, so the dot becomes 2 x 2.
            EXPECT_EQ(x >= 10 && x < 12 && y >= 10 && y < 12, BlackAt(nearest, x, y)) << x << "," << y;
            // Shares 0.5 x 0.5 = 0.25 exceed 0.2.
            EXPECT_EQ(x >= 9 && x < 12 && y >= 9 && y < 12, BlackAt(bilinear, x, y)) << x << "," << y;
        }
}

TEST(Scale, GrayAndColourSampling) {
    // Bilinear gray: 254.5 becomes 255, 0.5 becomes 0.
    CRawImage g = GrayImage(2, 1, [](int x, int) { return static_cast<uint8_t>(x ? 255 : 254); });
    CRawImage d;
    ASSERT_EQ(1, CImageScale::ImageScale(&g, &d, 2.0, 1.0, true));
    EXPECT_EQ(254, GrayAt(d, 0, 0));
    // Output 1 maps to 0.5, halfway between 254 and 255. This path rounds the 254.5 up, unlike the
    // shift in ReferenceResize, which would give 254.
    EXPECT_EQ(255, GrayAt(d, 1, 0));
    CRawImage n = NoiseGray(30, 20);
    // The destination still holds the previous result; ImageScale gives it the new size. Output x
    // then reads source 3x and output y reads 2y, with no averaging.
    ASSERT_EQ(1, CImageScale::ImageScale(&n, &d, 1.0 / 3, 0.5, false));
    ASSERT_EQ(10, d.m_nWidth);
    ASSERT_EQ(10, d.m_nHeight);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(GrayAt(n, 3 * x, 2 * y), GrayAt(d, x, y));
    // The two 24-bit versions agree.
    CRawImage col = NoiseColor(23, 17);
    for (bool bilinear : {false, true})
        for (double f : {0.6, 1.9}) {
            CRawImage e1, e2;
            // The vertical factor is 1.1 times the horizontal one, so swapped axes would not go
            // unnoticed.
            ASSERT_EQ(1, CImageScale::TrueColorImgScaleEx(&col, &e1, f, f * 1.1, bilinear));
            ASSERT_EQ(1, CImageScale::TrueColorImgScale(&col, &e2, f, f * 1.1, bilinear));
            EXPECT_TRUE(SamePixels(e1, e2)) << FirstDifference(e1, e2);
        }
    // Scaling onto the source itself works through a copy.
    CRawImage self = NoiseGray(8, 8);
    ASSERT_EQ(1, CImageScale::ImageScale(&self, &self, 2.0, 2.0, true));
    EXPECT_EQ(16, self.m_nWidth);
}

TEST(Scale, UnsupportedBitCountLeavesDestination) {
    CRawImage yuy2;
    ASSERT_EQ(1, yuy2.InitYUY2(4, 4, 16));
    CRawImage dst = GrayImage(3, 3, 9);
    // A 16-bit picture is refused before the destination is touched, so its old size and pixels
    // survive.
    EXPECT_EQ(0, CImageScale::ImageScale(&yuy2, &dst, 2.0, 2.0, false));
    EXPECT_EQ(3, dst.m_nWidth);
    EXPECT_EQ(9, GrayAt(dst, 1, 1));
    CRawImage src = NoiseGray(100, 10);
    // 100 x 0.001 truncates to a width of 0, and this counts as success. A return of 1 therefore
    // does not promise any pixels.
    EXPECT_EQ(1, CImageScale::ImageScale(&src, &dst, 0.001, 1.0, false));
    EXPECT_EQ(0, dst.m_nWidth);
}

TEST(Scale, BoxAveragingOfPackedPixels) {
    const std::vector<uint32_t> row = {0x11000010u, 0x22000030u, 0x33204050u, 0x44FF0070u};
    std::vector<uint32_t> out(2, 0);
    // Each output pixel averages a span of two inputs, byte by byte for the lower three bytes:
    // 0x10 and 0x30 give 0x20, and 0x20 and 0xFF give 143.5, stored as 0x90 (144). The top byte is
    // not averaged but taken from the last pixel of the span, hence 0x22 and 0x44.
    CImageScale::hscale(row.data(), out.data(), 4, 1, 0.5);
    EXPECT_EQ(0x22000020u, out[0]);
    EXPECT_EQ(0x44902060u, out[1]);
    // The same pixels as a column; a factor of 0.75 splits the middle pixels.
    std::vector<uint32_t> col(3, 0);
    CImageScale::vscale(row.data(), col.data(), 1, 4, 0.75);
    // Spans of 4/3: blue (16 + 48 / 3) / (4 / 3) = 24; alpha of pixel 1.
    EXPECT_EQ(0x22000018u, col[0]);
}

TEST(Resize, TowardsTheDefaultTarget) {
    // Here m is the larger of 1280 / w and 960 / h; for 800 x 600 both are 1.6, which rounds to 2.
    // The expected ratio is positive for enlarging, negative for a reduction by that divisor, and
    // 0 when Process leaves the picture alone. Reduced sides truncate: 2500 / 3 = 833.
    struct Case { int w, h; int ew, eh; float ratio; } cases[] = {
        {1000, 700, 1000, 700, 0},     // m = 1.37: unchanged
        {800, 600, 1600, 1200, 2},     // m = 1.6: doubled
        {3000, 2500, 1000, 833, -3},   // m = 0.43: reduced by 3
        {883, 700, 883, 700, 1},       // m = 1.45 rounds to 1
        {1700, 1250, 1700, 1250, -1},  // reduction factor 1: nothing to reduce
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        CRawImage img = GrayImage(c.w, c.h, 90);
        ReSizeImage resize;
        EXPECT_EQ(1, resize.Process(&img));
        EXPECT_EQ(c.ew, img.m_nWidth);
        EXPECT_EQ(c.eh, img.m_nHeight);
        EXPECT_EQ(c.ratio, resize.GetResizeRatio());
        // The source is a flat 90, so the bottom right pixel shows that the output is filled to
        // its far corner.
        EXPECT_EQ(90, GrayAt(img, img.m_nWidth - 1, img.m_nHeight - 1));
    }
}

// A flat picture reduced toward a 1 x 1 target: the factor (300) is past
// its height, so reducing would leave a picture of no rows; it stays whole
// (the passport fallback crop reported success with such a picture).
TEST(Resize, ReductionPastASideKeepsThePicture) {
    CRawImage img = NoiseColor(300, 2, 5);
    const CRawImage before = img;
    ReSizeImage resize;
    resize.SetReSizeParams(1, 1);
    // Process reports success although nothing was resized, so callers have to read the size from
    // the picture.
    EXPECT_EQ(1, resize.Process(&img));
    EXPECT_TRUE(SamePixels(before, img)) << FirstDifference(before, img);
}

TEST(Resize, RatioEnlargementMatchesTheBlend) {
    CRawImage src = NoiseColor(11, 7, 2);
    CRawImage img = src;
    ReSizeImage resize;
    ASSERT_EQ(1, resize.ResizeImage(&img, 2.6f));
    // The ratio 2.6 is rounded to 3 before use, giving 33 x 21 from 11 x 7. The factor argument is
    // 0 because the positive ratio makes ReferenceResize skip the division by it.
    const CRawImage want = ReferenceResize(src, 33, 21, 0, 3);
    EXPECT_TRUE(SamePixels(want, img)) << FirstDifference(want, img);
    EXPECT_EQ(3.0f, resize.GetResizeRatio());
    EXPECT_EQ(LIGHT_VISIBLE, img.m_nLightType);
    EXPECT_EQ(0, resize.ResizeImage(&img, 0.0f));
    EXPECT_EQ(0, resize.ResizeImage(nullptr, 2.0f));
    CRawImage bin = NoiseBinary(5, 5);
    EXPECT_EQ(0, resize.ResizeImage(&bin, 2.0f));
}

TEST(Resize, TargetsOfZero) {
    ReSizeImage resize;
    // No picture has been through Process yet, so there is no size to work from and the call
    // returns 0.
    EXPECT_EQ(0, resize.CalReSizeRatio());
    // A reduction towards a target of 0 would divide by it.
    resize.SetReSizeParams(0, 0);
    CRawImage img = GrayImage(300, 200, 7);
    EXPECT_EQ(0, resize.Process(&img));
    EXPECT_EQ(300, img.m_nWidth);
    // One zero side: the other decides, as before.
    resize.SetReSizeParams(0, 960);
    CRawImage small = GrayImage(400, 300, 7);
    EXPECT_EQ(1, resize.Process(&small));
    EXPECT_EQ(1200, small.m_nWidth);
    CRawImage empty;
    EXPECT_EQ(0, resize.Process(&empty));
}

TEST(Resize, UnusedRatioHelpers) {
    ReSizeImage resize;
    resize.SetReSizeRatio(2.9f);
    // SetReSizeRatio truncates, 2.9 to 2, whereas ResizeImage rounds its ratio.
    EXPECT_EQ(2.0f, resize.GetResizeRatio());
    CRawImage img = GrayImage(1000, 700, 1);
    // Supplies the picture size that CalReSizeRatio works from; the same call on a fresh object
    // returns 0.
    resize.Process(&img);
    EXPECT_EQ(1, resize.CalReSizeRatio());
    EXPECT_EQ(1.0f, resize.GetResizeRatio());  // trunc(max(1.28, 1.37))
}
