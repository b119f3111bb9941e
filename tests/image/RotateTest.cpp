/*
 * Checks three ways of rotating images: quarter and half turns by code, rotation by any angle, and
 * small-angle rotation by shifting strips. Expected pixels come from formulas written out in the
 * tests, from OpenCV, or from plain routines that the fast paths must match exactly. Code 1 is
 * clockwise, 2 a half turn and 3 counter-clockwise; other codes go by the angle. Return values
 * need care, as success is 1 for the image methods but the strip rotator's own member answers 0,
 * and in-place forms may report 1 where nothing could be done.
 */
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "image/core/RawImage.h"
#include "image/geometry/RotateTurns.h"
#include "image/geometry/Rotator.h"
#include "support/GeomSupport.h"
#include "support/Paint.h"

using namespace pxtest;

namespace {

// Any depth other than 1 or 8 gives a colour image.
CRawImage Noise(int bits, int w, int h, uint32_t seed = 5) {
    return bits == 1 ? NoiseBinary(w, h, seed) : bits == 8 ? NoiseGray(w, h, seed) : NoiseColor(w, h, seed);
}

// Where pixel (x, y) of a W x H image lands under each code.
void Turned(int code, int W, int H, int x, int y, int& nx, int& ny) {
    // Codes 1 and 3 swap the sides, so the new x is derived from y. In a 5 x 3 image pixel (0, 0)
    // goes to (2, 0) under code 1, to (4, 2) under code 2 and to (0, 4) under code 3. Other codes
    // are treated as 3.
    if (code == 1) { nx = H - 1 - y; ny = x; }
    else if (code == 2) { nx = W - 1 - x; ny = H - 1 - y; }
    else { nx = y; ny = W - 1 - x; }
}

// The depth of the first image decides how both are read, so both must have the same one.
bool SamePixel(const CRawImage& a, int ax, int ay, const CRawImage& b, int bx, int by) {
    if (a.m_nBitCount == 1) return BlackAt(a, ax, ay) == BlackAt(b, bx, by);
    if (a.m_nBitCount == 8) return GrayAt(a, ax, ay) == GrayAt(b, bx, by);
    return ColorAt(a, ax, ay) == ColorAt(b, bx, by);
}

}  // namespace

TEST(RotateTurn, ClockwiseFiveByThree) {
    // Each value 10 * y + x occurs once in the image, so a pixel in the wrong place cannot go
    // unnoticed.
    CRawImage src = GrayImage(5, 3, [](int x, int y) { return static_cast<uint8_t>(10 * y + x); });
    CRawImage dst;
    ASSERT_EQ(1, src.Rotate(&dst, 1, 0.0));
    ASSERT_EQ(3, dst.m_nWidth);
    ASSERT_EQ(5, dst.m_nHeight);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(10 * y + x, GrayAt(dst, 2 - y, x)) << x << "," << y;
    CRawImage back;
    // Code 3 undoes code 1, so the round trip must return the source exactly.
    ASSERT_EQ(1, dst.Rotate(&back, 3, 0.0));
    EXPECT_TRUE(SamePixels(src, back)) << FirstDifference(src, back);
}

TEST(RotateTurn, EveryCodeMapsEveryPixel) {
    // Widths on and off byte boundaries, for the 1-bit byte walk above all.
    for (int bits : {1, 8, 24})
        for (int w : {1, 7, 8, 13, 16, 33, 70})
            for (int code = 1; code <= 3; ++code) {
                SCOPED_TRACE(testing::Message() << bits << " bits, width " << w << ", code " << code);
                const int h = 11;
                CRawImage src = Noise(bits, w, h);
                CRawImage dst;
                ASSERT_EQ(1, src.Rotate(&dst, static_cast<unsigned long>(code), 0.0));
                int tw, th;
                Turned(code, w, h, w - 1, h - 1, tw, th);
                // Only the half turn keeps width and height in place.
                ASSERT_EQ(code == 2 ? w : h, dst.m_nWidth);
                ASSERT_EQ(code == 2 ? h : w, dst.m_nHeight);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        int nx, ny;
                        Turned(code, w, h, x, y, nx, ny);
                        ASSERT_TRUE(SamePixel(src, x, y, dst, nx, ny)) << x << "," << y;
                    }
                // The RotateEx turns are the same.
                CRawImage ex;
                // The keep-size flag is set, yet the result must equal the plain turn: for codes 1
                // and 3 the sides swap all the same.
                ASSERT_EQ(1, src.RotateEx(&ex, static_cast<unsigned long>(code), 0.0, 0, 1, 1));
                ASSERT_TRUE(SamePixels(dst, ex)) << FirstDifference(dst, ex);
            }
}

// Sizes around the tile and vector widths of the fast paths.
const int kOddSizes[][2] = {{1, 1}, {1, 37}, {37, 1}, {2, 3}, {7, 9}, {31, 33}, {33, 31}, {65, 17}, {17, 70}, {100, 3}};

// Of the tall sizes, 1030 rows cross one band edge and leave 6 rows over, while 2051 cross two and
// leave 3, so short last bands are covered as well.
TEST(RotateTurn, FastTurnsEqualThePlainOnes) {
    // Columns taller than the colour turn's bands of 1024 source rows too.
    std::vector<std::array<int, 2>> sizes = {{6, 1030}, {19, 2051}};
    for (const auto& size : kOddSizes) sizes.push_back({size[0], size[1]});
    for (int bits : {1, 8, 24})
        for (const auto& size : sizes)
            for (int code = 1; code <= 3; ++code) {
                SCOPED_TRACE(testing::Message() << bits << " bits, " << size[0] << " x " << size[1] << ", code " << code);
                const CRawImage src = Noise(bits, size[0], size[1], 9);
                CRawImage fast, plain;
                // A reused destination of the turn's geometry with stale pixels.
                fast.Init(code == 2 ? size[0] : size[1], code == 2 ? size[1] : size[0], bits, 300);
                // Every byte is filled beforehand so that a pixel the fast turn skips, or merely
                // ORs into, shows up as a difference. A fresh image might hide that.
                std::memset(fast.m_lpBits, 0xA5, static_cast<size_t>(fast.m_nLineBytes) * fast.m_nHeight);
                ASSERT_EQ(1, pxgeom::QuarterTurn(src, fast, code));
                // The plain version starts from an empty image and sizes it itself.
                ASSERT_EQ(1, pxgeom::QuarterTurnPlain(src, plain, code));
                EXPECT_TRUE(SamePixels(plain, fast)) << FirstDifference(plain, fast);
            }
}

TEST(RotateTurn, HalfTurnOfThirteenBitColumns) {
    // Source columns 8, 9, 11 and 12 are black. Column x moves to 12 - x, giving 4, 3, 1 and 0, so
    // the gap at 10 lands on 2. With 13 columns the last byte is only partly used, and reversing
    // whole bytes alone would be off by three bits.
    CRawImage src = BinaryImage(13, 2, [](int x, int) { return x >= 8 && x != 10; });
    CRawImage dst;
    src.Rotate(&dst, 2, 0.0);
    for (int x = 0; x < 13; ++x) EXPECT_EQ(x < 5 && x != 2, BlackAt(dst, x, 0)) << x;
}

TEST(RotateTurn, EqualsOpenCvRotate) {
    // Listed in the order of the turn codes, so code - 1 is the index.
    const int codes[] = {cv::ROTATE_90_CLOCKWISE, cv::ROTATE_180, cv::ROTATE_90_COUNTERCLOCKWISE};
    for (int bits : {8, 24})
        for (int code = 1; code <= 3; ++code) {
            CRawImage src = Noise(bits, 101, 67, 9);
            CRawImage dst;
            src.Rotate(&dst, static_cast<unsigned long>(code), 0.0);
            cv::Mat want;
            cv::rotate(MatView(src), want, codes[code - 1]);
            EXPECT_TRUE(SameAsMat(dst, want)) << bits << " bits, code " << code;
        }
}

TEST(RotateTurn, DestinationTakesHorizontalDpiKeepsLightType) {
    CRawImage src = NoiseGray(9, 4);
    // The two resolutions differ so that the test can tell which one is taken: the horizontal
    // value ends up in both fields. The light type stays that of the destination, not of the
    // source.
    src.m_nXDpi = 200;
    src.m_nYDpi = 100;
    src.m_nLightType = LIGHT_ULTRAVIOLET;
    CRawImage dst;
    dst.m_nLightType = LIGHT_INFRARED;
    ASSERT_EQ(1, src.Rotate(&dst, 3, 0.0));
    EXPECT_EQ(200, dst.m_nXDpi);
    EXPECT_EQ(200, dst.m_nYDpi);
    EXPECT_EQ(LIGHT_INFRARED, dst.m_nLightType);
}

TEST(RotateTurn, InPlaceAndOntoItself) {
    CRawImage src = NoiseColor(10, 6);
    CRawImage want;
    src.Rotate(&want, 1, 0.0);
    // Both copies are made before anything turns: a goes through the null destination, b through a
    // destination that is the source itself, where writing directly would overwrite pixels still
    // to be read.
    CRawImage a = src, b = src;
    EXPECT_EQ(1, a.Rotate(nullptr, 1, 0.0));
    EXPECT_TRUE(SamePixels(want, a)) << FirstDifference(want, a);
    EXPECT_EQ(1, b.RotateEx(&b, 1, 0.0, 0, 1, 1));
    EXPECT_TRUE(SamePixels(want, b)) << FirstDifference(want, b);
    // An empty image: the operator fails, the in-place form reports 1.
    CRawImage empty, dst;
    EXPECT_EQ(0, empty.Rotate(&dst, 1, 0.0));
    EXPECT_EQ(0, empty.RotateEx(&dst, 0, 0.5, 1, 0, 1));
    EXPECT_EQ(1, empty.Rotate(nullptr, 1, 0.0));
    EXPECT_EQ(1, empty.RotateEx(nullptr, 2, 0.0, 0, 1, 1));
}

TEST(RotateAngle, TinyAngleChangesNothing) {
    CRawImage src = NoiseGray(8, 8);
    const CRawImage before = src;
    CRawImage dst = GrayImage(2, 2, 9);
    const CRawImage dstBefore = dst;
    // An angle this small ends the call with 1 but does not copy the source: the destination keeps
    // its old content. A caller that passes one must be ready to go on with the source.
    EXPECT_EQ(1, src.RotateEx(&dst, 0, 5e-8, 1, 0, 1));
    // Code 7 names no turn, so the angle decides here too.
    EXPECT_EQ(1, src.Rotate(&dst, 7, -5e-8));
    EXPECT_TRUE(SamePixels(dstBefore, dst));
    EXPECT_EQ(1, src.RotateEx(nullptr, 0, 0.0, 1, 0, 1));
    EXPECT_TRUE(SamePixels(before, src));
}

TEST(RotateAngle, SizeAndBackground) {
    CRawImage src = GrayImage(60, 40, 100, 200);
    CRawImage grown, kept, black;
    // The last three arguments are interpolation (1 blends, 0 takes the nearest pixel), keep-size,
    // and a white rather than black background.
    ASSERT_EQ(1, src.RotateEx(&grown, 0, 0.1, 1, 0, 1));
    // (W-1) cos + (H-1) sin and (W-1) sin + (H-1) cos, rounded.
    EXPECT_EQ(static_cast<int>(59 * std::cos(0.1) + 39 * std::sin(0.1) + 0.5), grown.m_nWidth);
    // At 0.1 the 60 x 40 image grows to 63 x 45: 58.71 + 3.89 rounds to 63 and 5.89 + 38.81 to 45.
    EXPECT_EQ(static_cast<int>(59 * std::sin(0.1) + 39 * std::cos(0.1) + 0.5), grown.m_nHeight);
    EXPECT_GT(grown.m_nWidth, 60);
    EXPECT_GT(grown.m_nHeight, 40);
    EXPECT_EQ(300, grown.m_nXDpi);
    EXPECT_EQ(300, grown.m_nYDpi);
    // With the size kept, the turned image no longer reaches the corners, so they show the
    // background, while the centre still shows the source.
    ASSERT_EQ(1, src.RotateEx(&kept, 0, 0.1, 1, 1, 1));
    EXPECT_EQ(60, kept.m_nWidth);
    EXPECT_EQ(40, kept.m_nHeight);
    EXPECT_EQ(255, GrayAt(kept, 0, 0));
    EXPECT_EQ(255, GrayAt(kept, 59, 39));
    EXPECT_EQ(100, GrayAt(kept, 30, 20));
    ASSERT_EQ(1, src.RotateEx(&black, 0, 0.1, 0, 1, 0));
    EXPECT_EQ(0, GrayAt(black, 0, 0));
    EXPECT_EQ(100, GrayAt(black, 30, 20));
}

TEST(RotateAngle, BinaryCornersWhiteOrBlack) {
    CRawImage src = BinaryImage(50, 30, [](int, int) { return true; });
    for (int interpolation : {0, 1}) {
        CRawImage white, black;
        ASSERT_EQ(1, src.RotateEx(&white, 0, -0.2, interpolation, 1, 1));
        EXPECT_FALSE(BlackAt(white, 0, 0));
        EXPECT_FALSE(BlackAt(white, 49, 29));
        EXPECT_TRUE(BlackAt(white, 25, 15));
        // A white source on a black background: corners black, centre white.
        CRawImage whiteSrc = BinaryImage(50, 30, [](int, int) { return false; });
        ASSERT_EQ(1, whiteSrc.RotateEx(&black, 0, -0.2, interpolation, 1, 0));
        EXPECT_TRUE(BlackAt(black, 0, 0));
        EXPECT_FALSE(BlackAt(black, 25, 15));
    }
}

TEST(RotateAngle, QuarterByAngleMatchesCodeOne) {
    // Positive angles turn clockwise on screen: pi/2 is code 1.
    for (int bits : {1, 8, 24}) {
        // An odd side has a centre pixel, here 7, so a quarter turn about it carries whole pixels
        // onto whole pixels. Nearest sampling can then match the coded turn exactly; blending
        // could not be relied on to do so.
        CRawImage src = Noise(bits, 15, 15);
        CRawImage byCode, byAngle;
        src.Rotate(&byCode, 1, 0.0);
        ASSERT_EQ(1, src.RotateEx(&byAngle, 0, M_PI / 2, 0, 1, 1));
        EXPECT_TRUE(SamePixels(byCode, byAngle)) << bits << " bits: " << FirstDifference(byCode, byAngle);
    }
}

TEST(RotateAngle, NearestAtAlmostZeroIsTheSource) {
    for (int bits : {1, 8, 24}) {
        CRawImage src = Noise(bits, 21, 13);
        CRawImage dst;
        // 1e-6 is large enough for the rotation to be carried out, unlike the 5e-8 above, yet
        // moves no pixel of this small image by more than about 0.00002, so nearest sampling must
        // reproduce the source.
        ASSERT_EQ(1, src.RotateEx(&dst, 0, 1e-6, 0, 1, 1));
        EXPECT_TRUE(SamePixels(src, dst)) << bits << " bits: " << FirstDifference(src, dst);
    }
}

TEST(RotateAngle, BilinearBlendOfTheFourNeighbours) {
    // The inverse map and blend written out for a grown colour image.
    const int W = 17, H = 13;
    CRawImage src = NoiseColor(W, H, 11);
    const double a = -0.3;
    CRawImage dst;
    ASSERT_EQ(1, src.RotateEx(&dst, 0, a, 1, 0, 0));
    const double c = std::cos(a), s = std::sin(a);
    const double cxd = (dst.m_nWidth - 1) * 0.5, cyd = (dst.m_nHeight - 1) * 0.5;
    int inside = 0;
    for (int y = 0; y < dst.m_nHeight; ++y)
        for (int x = 0; x < dst.m_nWidth; ++x) {
            // The inverse map turns the output position back about the centre to find its source.
            // Both source sides are odd, so the integer halves 8 and 6 are exact, and the added
            // 0.5 belongs to the sampling rule being tested.
            const double u = (x - cxd) * c + (y - cyd) * s + (W - 1) / 2 + 0.5;
            const double v = (y - cyd) * c - (x - cxd) * s + (H - 1) / 2 + 0.5;
            // The cast cuts towards zero, so u = -0.25 gives x0 = 0 and fx = -0.25: the left pixel
            // weighs 1.25 and the blend may leave the byte range.
            const int x0 = static_cast<int>(u), y0 = static_cast<int>(v);
            // Positions above -1 count as inside although they lie left of or above the image;
            // using x0 < 0 as the test would give the same answer only because of the cast.
            if (u <= -1 || v <= -1 || x0 >= W || y0 >= H) {
                ASSERT_EQ((BGR{0, 0, 0}), ColorAt(dst, x, y)) << x << "," << y;
                continue;
            }
            ++inside;
            // At the last column and row the neighbour is the pixel itself, which avoids reading
            // past the edge.
            const int x1 = x0 < W - 1 ? x0 + 1 : x0, y1 = y0 < H - 1 ? y0 + 1 : y0;
            const double fx = u - x0, fy = v - y0;
            const BGR p00 = ColorAt(src, x0, y0), p10 = ColorAt(src, x1, y0);
            const BGR p01 = ColorAt(src, x0, y1), p11 = ColorAt(src, x1, y1);
            auto blend = [&](uint8_t q00, uint8_t q10, uint8_t q01, uint8_t q11) {
                double val = fy * (fx * q11 + (1 - fx) * q01) + (1 - fy) * (fx * q10 + (1 - fx) * q00);
                // The value is limited before the cast, then cut rather than rounded; rounding
                // here would differ from the library by one level.
                val = val > 255 ? 255 : val < 0 ? 0 : val;
                return static_cast<uint8_t>(static_cast<int>(val));
            };
            const BGR want{blend(p00.b, p10.b, p01.b, p11.b), blend(p00.g, p10.g, p01.g, p11.g),
                           blend(p00.r, p10.r, p01.r, p11.r)};
            ASSERT_EQ(want, ColorAt(dst, x, y)) << x << "," << y;
        }
    // Guards against a loop that meets only background and so proves nothing about the blend.
    EXPECT_GT(inside, W * H / 2);
}

TEST(RotateAngle, FastRowsEqualThePlainOnes) {
    std::vector<std::array<int, 2>> sizes;
    for (const auto& size : kOddSizes) sizes.push_back({size[0], size[1]});
    sizes.push_back({97, 61});
    for (int bits : {1, 8, 24})
        for (const auto& size : sizes) {
            const CRawImage src = Noise(bits, size[0], size[1], 11);
            // The five angles cover all four sign pairs of sine and cosine, so source positions
            // run in both directions along x and y.
            for (double angle : {0.05, -0.3, 1.2, 3.0, -2.2})
                for (int keep : {0, 1})
                    for (int bilinear : {0, 1})
                        for (int white : {0, 1}) {
                            SCOPED_TRACE(testing::Message() << bits << " bits, " << size[0] << " x " << size[1]
                                                            << ", angle " << angle << ", keep " << keep
                                                            << ", bilinear " << bilinear << ", white " << white);
                            // RotateEx gets a copy, so src stays as it was for the plain routine
                            // and for the next round.
                            CRawImage source = src, fast, plain;
                            ASSERT_EQ(1, source.RotateEx(&fast, 0, angle, bilinear, keep, white));
                            // The plain routine takes its size from the fast result, so this
                            // compares pixels; the size rule itself is checked in
                            // SizeAndBackground.
                            ASSERT_EQ(1, pxgeom::RotateAngle(src, plain, fast.m_nWidth, fast.m_nHeight, angle,
                                                             bilinear != 0, white != 0, true));
                            ASSERT_TRUE(SamePixels(plain, fast)) << FirstDifference(plain, fast);
                            // Again into the same destination, now holding stale pixels.
                            std::memset(fast.m_lpBits, 0xA5,
                                        static_cast<size_t>(fast.m_nLineBytes) * fast.m_nHeight);
                            ASSERT_EQ(1, source.RotateEx(&fast, 0, angle, bilinear, keep, white));
                            ASSERT_TRUE(SamePixels(plain, fast)) << FirstDifference(plain, fast);
                        }
        }
}

// Row tables that do not step by the line size (as scaling may leave
// them): the rows of the buffer in reverse order.
TEST(RotateAngle, FastRowsFollowAnyRowTable) {
    for (int bits : {1, 8, 24}) {
        // Only the row pointers are reversed, not the bytes, so row 0 now starts at the last line
        // of the buffer. Code that steps on from row 0 by the line size would leave the buffer.
        CRawImage src = Noise(bits, 97, 61, 5);
        for (int y = 0; y < src.m_nHeight; ++y)
            src.m_lpRows[y] = src.m_lpBits + static_cast<size_t>(src.m_nHeight - 1 - y) * src.m_nLineBytes;
        for (double angle : {0.05, -2.2})
            for (int keep : {0, 1}) {
                SCOPED_TRACE(testing::Message() << bits << " bits, angle " << angle << ", keep " << keep);
                CRawImage fast, plain;
                ASSERT_EQ(1, src.RotateEx(&fast, 0, angle, 1, keep, 1));
                // The plain routine reads the same altered source, so both must see the picture
                // upside down.
                ASSERT_EQ(1, pxgeom::RotateAngle(src, plain, fast.m_nWidth, fast.m_nHeight, angle, true, true, true));
                ASSERT_TRUE(SamePixels(plain, fast)) << FirstDifference(plain, fast);
            }
    }
}

TEST(RotateAngle, BilinearLeftOfTheImageStaysInByteRange) {
    // Column 0 black, the rest white: where the source position lies in
    // (-1, 0) the left weight exceeds 1 and the blend goes below 0.
    const int W = 30, H = 30;
    // At u = -0.25 the blend is 0 * 1.25 - 255 * 0.25 = -63.75, which must end as 0. Cast to a
    // byte without a limit it would wrap round to a bright value.
    CRawImage src = GrayImage(W, H, [](int x, int) { return static_cast<uint8_t>(x == 0 ? 0 : 255); });
    const double a = 0.05;
    CRawImage dst;
    ASSERT_EQ(1, src.RotateEx(&dst, 0, a, 1, 1, 1));
    const double c = std::cos(a), s = std::sin(a);
    const double cxd = (W - 1) * 0.5, cyd = (H - 1) * 0.5;
    // Integer halves: 29 / 2 gives 14, and the 0.5 added below brings it to the true centre 14.5.
    const int cx = (W - 1) / 2, cy = (H - 1) / 2;
    int checked = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double u = (x - cxd) * c + (y - cyd) * s + cx + 0.5;
            const double v = (y - cyd) * c - (x - cxd) * s + cy + 0.5;
            // Only positions left of column 0 but within the rows matter here; column 0 is black
            // all the way down, so the vertical blend has no influence.
            if (u > -1 && u < 0 && v >= 0 && v < H) {
                EXPECT_EQ(0, GrayAt(dst, x, y)) << x << "," << y;
                ++checked;
            }
        }
    // Without this the test would pass even if no pixel fell into the strip.
    EXPECT_GT(checked, 0);
}

TEST(RotateAngle, ColourNeedsTwentyFourBits) {
    CRawImage yuy2;
    // This image has 16 bits per pixel. Rotation by angle refuses it with 0 and leaves the
    // destination empty, so no half-made result is handed back.
    ASSERT_EQ(1, yuy2.InitYUY2(4, 4, 16));
    CRawImage dst;
    EXPECT_EQ(0, yuy2.RotateEx(&dst, 0, 0.3, 1, 1, 1));
    EXPECT_TRUE(dst.IsEmpty());
}

TEST(RotateAngle, ZeroSidedSourceGivesBackgroundOnly) {
    // Init(0, h) and Init(w, 0) make images with a row table but no pixels:
    // source positions in (-1, 0) truncate to 0, which lies outside them.
    for (int bits : {8, 24})
        for (int w : {0, 7}) {
            CRawImage src;
            // Gives 0 x 7 and then 7 x 0, so each side is zero in turn.
            ASSERT_EQ(1, src.Init(w, w ? 0 : 7, bits, 300));
            for (int interpolation : {0, 1}) {
                CRawImage dst;
                ASSERT_EQ(1, src.RotateEx(&dst, 0, 0.3, interpolation, 0, 1));
                // The inner loop counts bytes, not pixels: for 24 bits it runs over three times
                // the width.
                for (int y = 0; y < dst.m_nHeight; ++y)
                    for (int x = 0; x < dst.m_nWidth * bits / 8; ++x) ASSERT_EQ(255, dst.m_lpRows[y][x]);
            }
        }
    // The slope shear of a zero-width gray image is all white.
    CRawImage thin;
    ASSERT_EQ(1, thin.Init(0, 5, 8, 300));
    for (double slope : {2.0, -2.0}) {
        CRawImage g;
        // The width grows by height times slope, 0 + 5 * 2 = 10, and the height by width times
        // slope, 5 + 0 = 5, whatever the sign of the slope.
        ASSERT_EQ(1, thin.Rotate(&g, 0, slope));
        EXPECT_EQ(10, g.m_nWidth);
        EXPECT_EQ(5, g.m_nHeight);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 10; ++x) ASSERT_EQ(255, GrayAt(g, x, y));
    }
}

TEST(RotateAngle, RotatorSlopePaths) {
    // Nothing in the library turns by angle through Rotate; the paths still
    // give images of the stated sizes. The colour path shears the source
    // itself and copies it.
    CRawImage gray = NoiseGray(40, 20);
    CRawImage g;
    ASSERT_EQ(1, gray.Rotate(&g, 0, 0.25));
    // The growth is 20 * 0.25 = 5 columns and 40 * 0.25 = 10 rows. Colour and 1-bit images keep
    // their size instead, as the checks below show.
    EXPECT_EQ(40 + 5, g.m_nWidth);
    EXPECT_EQ(20 + 10, g.m_nHeight);
    EXPECT_EQ(255, GrayAt(g, 44, 0));
    CRawImage colour = NoiseColor(30, 20);
    const CRawImage colourBefore = colour;
    CRawImage c;
    ASSERT_EQ(1, colour.Rotate(&c, 0, -0.1));
    EXPECT_EQ(30, c.m_nWidth);
    EXPECT_EQ(20, c.m_nHeight);
    // The source is altered along with the destination, so a caller that still needs the original
    // colour image must copy it first.
    EXPECT_TRUE(SamePixels(c, colour)) << FirstDifference(c, colour);
    EXPECT_FALSE(SamePixels(colourBefore, colour));
    // Row y moves by floor(-(y - 10) * a + 0.5), then column x by
    // floor((x - 15) * a + 0.5): the centre pixel (15, 10) stays put.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(colourBefore.m_lpRows[10][3 * 15 + k], c.m_lpRows[10][3 * 15 + k]);
    // A centred black square stays black at the centre.
    CRawImage bin = BinaryImage(40, 40, [](int x, int y) { return x >= 15 && x < 25 && y >= 15 && y < 25; });
    CRawImage b;
    ASSERT_EQ(1, bin.Rotate(&b, 0, 0.2));
    EXPECT_EQ(40, b.m_nWidth);
    EXPECT_TRUE(BlackAt(b, 20, 20));
    EXPECT_FALSE(BlackAt(b, 2, 2));
}

TEST(RotateSmall, StripShearSizes) {
    // 0.03125 is 1/32, so strips are 32 pixels wide. The 20 columns fit into one strip and cause
    // no vertical shift; the 400 rows make 13 strips, which add 13 columns when the image may
    // grow: 20 + 13 = 33.
    CRawImage src = GrayImage(20, 400, 200);
    src.m_nXDpi = 150;
    src.m_nLightType = LIGHT_INFRARED;
    CRawImage kept, grown;
    ASSERT_EQ(1, src.RotateSmallAngle(&kept, 0.03125, true));
    EXPECT_EQ(20, kept.m_nWidth);
    EXPECT_EQ(400, kept.m_nHeight);
    ASSERT_EQ(1, src.RotateSmallAngle(&grown, 0.03125, false));
    EXPECT_EQ(33, grown.m_nWidth);
    EXPECT_EQ(400, grown.m_nHeight);
    for (const CRawImage* img : {&kept, &grown}) {
        // Resolution and light type fall back to defaults; neither the 150 nor the infrared mark
        // of the source is carried over.
        EXPECT_EQ(300, img->m_nXDpi);
        EXPECT_EQ(300, img->m_nYDpi);
        EXPECT_EQ(LIGHT_VISIBLE, img->m_nLightType);
    }
    // 13 strips of 32 rows from the bottom; without keep-size strip j moves
    // right by 12 - j, and what it leaves is zero.
    for (int y = 0; y < 400; ++y) {
        // Strips count from the bottom: row 399 has j = 0 and moves by 12, row 0 has j = 12 and
        // does not move. The top strip is only 16 rows high.
        const int j = (399 - y) / 32;
        const int dx = 12 - j;
        for (int x = 0; x < 33; ++x)
            ASSERT_EQ(x >= dx && x < dx + 20 ? 200 : 0, GrayAt(grown, x, y)) << x << "," << y;
    }
}

TEST(RotateSmall, VerticalStripsShiftRows) {
    // 100 x 10 at 0.1: ten strips of ten columns, then no row pass.
    CRawImage src = NoiseGray(100, 10);
    for (double angle : {0.1, -0.1}) {
        CRawImage dst;
        ASSERT_EQ(1, src.RotateSmallAngle(&dst, angle, true));
        ASSERT_EQ(100, dst.m_nWidth);
        ASSERT_EQ(10, dst.m_nHeight);
        for (int x = 0; x < 100; ++x) {
            // For a positive angle strip 0 moves down by 4 rows and strip 9 up by 5; a negative
            // angle mirrors this, from -5 to 4. With ten strips there is no middle one, hence the
            // uneven range.
            const int i = x / 10;
            const int dy = angle > 0 ? 4 - i : i - 5;
            for (int y = 0; y < 10; ++y) {
                // The output row looks back to its source row; rows that come from outside the
                // image are zero, not white.
                const int sy = y - dy;
                ASSERT_EQ(sy >= 0 && sy < 10 ? GrayAt(src, x, sy) : 0, GrayAt(dst, x, y)) << x << "," << y;
            }
        }
    }
}

TEST(RotateSmall, NothingToDoAndLargeAngles) {
    CRawImage src = NoiseGray(30, 20);
    const CRawImage before = src;
    EXPECT_EQ(1, src.RotateSmallAngle(nullptr, 1e-7, true));
    // Neither 30 columns nor 20 rows fill one strip of 50, so nothing moves. The result is still
    // 1, as for an angle near zero.
    EXPECT_EQ(1, src.RotateSmallAngle(nullptr, 0.02, true));  // strips of 50
    EXPECT_TRUE(SamePixels(before, src));
    CRawImage empty, dst;
    EXPECT_EQ(0, empty.RotateSmallAngle(&dst, 0.1, true));
    // In place the operation's own result comes back.
    EXPECT_EQ(0, empty.RotateSmallAngle(nullptr, 0.1, true));
    CRawImage big = NoiseGray(20, 40);
    // The columns are shifted first, so the row pass works on the height already grown to 60. That
    // is why the width gains 60 and not 40.
    EXPECT_EQ(1, big.RotateSmallAngle(&dst, 2.0, false));
    // Strips one pixel wide: 20 columns add 20 rows, then 60 rows 60 columns.
    EXPECT_EQ(20 + 60, dst.m_nWidth);
    EXPECT_EQ(40 + 20, dst.m_nHeight);
    EXPECT_EQ(1, big.RotateSmallAngle(nullptr, -3.0, true));
    EXPECT_EQ(20, big.m_nWidth);
}

TEST(RotateSmall, InPlaceGivesDefaults) {
    CRawImage img = NoiseColor(40, 40);
    // Set to values other than the defaults, since the in-place form also resets them; a caller
    // that needs its resolution or light type must save them first.
    img.m_nXDpi = 600;
    img.m_nLightType = LIGHT_ULTRAVIOLET;
    EXPECT_EQ(1, img.RotateSmallAngle(nullptr, 0.1, true));
    EXPECT_EQ(300, img.m_nXDpi);
    EXPECT_EQ(LIGHT_VISIBLE, img.m_nLightType);
}

TEST(RotateSmall, MemberRotatesInPlaceAndAnswersZero) {
    CRawImage other = NoiseGray(4, 4);
    // The image given to the constructor plays no part in this call: the argument is rotated and
    // other keeps its size.
    CSmallAngleRotator rotator(&other);
    CRawImage img = GrayImage(20, 400, 200);
    EXPECT_EQ(0, rotator.RotateSmallAngle(&img, 0.03125, false));
    EXPECT_EQ(33, img.m_nWidth);
    EXPECT_EQ(400, img.m_nHeight);
    // The answer is 0 here as well, so it does not tell whether the image was changed.
    EXPECT_EQ(0, rotator.RotateSmallAngle(&img, 1e-7, false));  // nothing to do
    EXPECT_EQ(33, img.m_nWidth);
    EXPECT_EQ(4, other.m_nWidth);
}

TEST(RotateSmall, ProcessorVariantFillsTheBackground) {
    CRawImage src = GrayImage(20, 400, 100);
    CRotateProcessor white(&src);
    CRawImage dst;
    // The angle is a float here, but 1/32 is exact in binary, so the strips stay 32 rows high and
    // the bottom one still moves by 12.
    ASSERT_EQ(1, white.RotateSmallAngle(&dst, 0.03125f, false));
    EXPECT_EQ(33, dst.m_nWidth);
    // Columns 0 to 11 of the bottom row are uncovered and take the default white; column 12 is the
    // first one of the source.
    EXPECT_EQ(255, GrayAt(dst, 0, 399));
    EXPECT_EQ(100, GrayAt(dst, 12, 399));
    // 1-bit on black: white source pixels replace the background.
    CRawImage bin = BinaryImage(20, 400, [](int x, int) { return x == 0; });
    CRotateProcessor black(&bin);
    black.SetBackGroundColor(0);
    ASSERT_EQ(1, black.RotateSmallAngle(&dst, 0.03125f, false));
    EXPECT_TRUE(BlackAt(dst, 0, 399));
    EXPECT_TRUE(BlackAt(dst, 12, 399));
    EXPECT_FALSE(BlackAt(dst, 13, 399));
    // Unlike the image's own method, this one answers 0 for an angle of zero, and it has no
    // in-place form for a null destination.
    EXPECT_EQ(0, black.RotateSmallAngle(&dst, 0.0f, false));
    EXPECT_EQ(0, black.RotateSmallAngle(nullptr, 0.1f, false));
}

TEST(RotateSmall, CopyRegionOrsBitsAndCopiesBytesClippedToTheTarget) {
    CRawImage other = GrayImage(4, 4, 0);
    CSmallAngleRotator rotator(&other);
    // 1-bit: the region's black pixels are OR-ed in, its white ones leave
    // the target's black ones; what falls right of the target is dropped.
    CRawImage source = BinaryImage(6, 3, [](int x, int y) { return x == y || x == 5; });
    CRawImage target = BinaryImage(5, 4, [](int x, int y) { return x == 4 && y == 1; });
    // Right and bottom of the rectangle are exclusive, so five columns are to be placed from x = 2
    // into a target five wide. Only source columns 1 to 3 fit, and the black column 5 must not
    // spill into the next row.
    rotator.CopyRegionFrom(source, target, tagRECT{1, 0, 6, 3}, 2, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            // Target (x, y) shows source (x - 1, y - 1) for x >= 2, 1 <= y <= 3.
            const int sx = x - 1, sy = y - 1;
            const bool fromSource = x >= 2 && y >= 1 && (sx == sy || sx == 5);
            // The target's own black pixel at (4, 1) meets a white source pixel, (3, 0), and has
            // to survive.
            EXPECT_EQ(fromSource || (x == 4 && y == 1), BlackAt(target, x, y)) << x << "," << y;
        }
    // 8-bit: bytes replace the target's; a corner above the target clips.
    CRawImage gray = GrayImage(3, 3, [](int x, int y) { return 10 * y + x; });
    CRawImage canvas = GrayImage(4, 4, 200);
    // Source row y lands on row y - 1, so row 0 is cut off. Target (1, 0) then shows source (0, 1)
    // = 10, (3, 1) shows (2, 2) = 22, and row 2 is not reached.
    rotator.CopyRegionFrom(gray, canvas, tagRECT{0, 0, 3, 3}, 1, -1);
    EXPECT_EQ(200, GrayAt(canvas, 0, 0));
    EXPECT_EQ(10, GrayAt(canvas, 1, 0));
    EXPECT_EQ(22, GrayAt(canvas, 3, 1));
    EXPECT_EQ(200, GrayAt(canvas, 1, 2));
}
