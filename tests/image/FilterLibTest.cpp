/*
 * Checks the matrix type and the small filters of the filter library against hand-computed values,
 * kernels from Fspecial and OpenCV. Tests build gray images, run a filter that answers 1 or 0, and
 * compare pixels one by one. What happens at the image edge is the recurring theme: BorderHandle
 * pads, imFilterBorder overwrites the outer ring from the pixels inside it, the derivatives
 * replicate the border, and the blurs differ in what they leave on the ring. Sums are truncated,
 * not rounded, so expected values repeat the filter's own arithmetic and precision.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

#include "image/filters/FilterLib.h"
#include "image/core/MatData.h"
#include "image/core/RawImage.h"
#include "support/MeasuresDraw.h"

using pxtest::MakeGray;
using pxtest::Px;

namespace {

cv::Mat AsMat(CRawImage& image) {
    // Wraps the pixels without copying them, so the image must outlive the matrix and keep its
    // buffer. The step is passed because lines are padded: 37 gray pixels occupy 40 bytes.
    return cv::Mat(image.m_nHeight, image.m_nWidth, CV_8UC1, image.m_lpBits, static_cast<size_t>(image.m_nLineBytes));
}

// Pixel (x, y) with coordinates clamped into the image.
int Clamped(CRawImage& image, int x, int y) {
    x = std::max(0, std::min(image.m_nWidth - 1, x));
    y = std::max(0, std::min(image.m_nHeight - 1, y));
    return Px(image, x, y);
}

}  // namespace

TEST(MatDataTest, InitClearsReusesAndRefusesEmptySizes) {
    MatData<double> m;
    EXPECT_EQ(m.init(0, 5), 0);
    EXPECT_EQ(m.init(3, -1), 0);
    EXPECT_TRUE(m.empty());
    ASSERT_EQ(m.init(2, 3), 1);
    EXPECT_EQ(m.rows, 2);
    EXPECT_EQ(m.cols, 3);
    // The step counts elements, not bytes: 3 for three doubles.
    EXPECT_EQ(m.step, 3);
    m.data[1][2] = 7.5;
    double* before = m.buf;
    ASSERT_EQ(m.init(2, 3), 1);  // same size: cleared in place
    EXPECT_EQ(m.buf, before);
    EXPECT_EQ(m.data[1][2], 0.0);
    ASSERT_EQ(m.init(4, 1), 1);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(m.data[r][0], 0.0);
    m.clear();
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(m.rows, 0);
    EXPECT_EQ(m.cols, 0);
    EXPECT_EQ(m.step, 0);

    MatData<int> ints(3, 2);
    EXPECT_EQ(ints.data[2][1], 0);
    // Rows are contiguous, two ints each, so row 2 begins four elements after row 0.
    EXPECT_EQ(ints.data[2] - ints.data[0], 4);
}

TEST(FilterLibTest, BorderHandleReplicatesOrFills) {
    CRawImage image;
    MakeGray(image, 3, 2, 0);
    const int v[2][3] = {{1, 2, 3}, {4, 5, 6}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) Px(image, x, y) = static_cast<unsigned char>(v[y][x]);

    MatData<unsigned char> out;
    // Mode 0 replicates the nearest pixel. A border of 2 on each side turns 2 x 3 into 6 x 7;
    // output (0, 0) maps to image position (-2, -2), which clamps to the pixel holding 1.
    ASSERT_EQ(BorderHandle(out, &image, 2, 0, 0), 1);
    ASSERT_EQ(out.rows, 6);
    ASSERT_EQ(out.cols, 7);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 7; ++c)
            EXPECT_EQ(out.data[r][c], Clamped(image, c - 2, r - 2)) << r << "," << c;

    // Mode 1 fills the border with the last argument, here 9. The output matrix is reused and must
    // shrink from 6 x 7 to 4 x 5.
    ASSERT_EQ(BorderHandle(out, &image, 1, 1, 9), 1);
    ASSERT_EQ(out.rows, 4);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 5; ++c) {
            const bool inside = r >= 1 && r <= 2 && c >= 1 && c <= 3;
            EXPECT_EQ(out.data[r][c], inside ? v[r - 1][c - 1] : 9) << r << "," << c;
        }
    }

    EXPECT_EQ(BorderHandle(out, &image, 1, 2, 0), 0);
    EXPECT_EQ(BorderHandle(out, nullptr, 1, 0, 0), 0);
    EXPECT_EQ(BorderHandle(out, &image, -1, 0, 0), 0);
    CRawImage color;
    pxtest::MakeColor(color, 3, 2, 1, 2, 3);
    EXPECT_EQ(BorderHandle(out, &color, 1, 0, 0), 0);
    CRawImage empty;
    EXPECT_EQ(BorderHandle(out, &empty, 1, 0, 0), 0);
}

TEST(FilterLibTest, ImFilterBorderCopiesTheInnerRing) {
    CRawImage image;
    pxtest::RandomGray(image, 6, 5, 3);
    CRawImage orig(image);
    // Coordinates are clamped into the inner area, columns 1 to 4 and rows 1 to 3. The corner (0,
    // 0) thus takes the value of (1, 1), and (5, 4) that of (4, 3).
    ASSERT_EQ(imFilterBorder(&image, 3), 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(Px(image, x, y), Px(orig, std::max(1, std::min(4, x)), std::max(1, std::min(3, y))));

    // Images without inner pixels to copy from stay readable and unchanged.
    CRawImage thin;
    pxtest::RandomGray(thin, 1, 1, 4);
    CRawImage thinOrig(thin);
    EXPECT_EQ(imFilterBorder(&thin, 3), 1);
    EXPECT_EQ(Px(thin, 0, 0), Px(thinOrig, 0, 0));
    EXPECT_EQ(imFilterBorder(nullptr, 3), 0);
}

TEST(FilterLibTest, SobelAndScharrMatchOpenCvWithReplicatedBorders) {
    CRawImage image;
    pxtest::RandomGray(image, 37, 23, 11);
    cv::Mat src = AsMat(image);
    struct Case {
        int (*fn)(MatData<int>&, MatData<int>&, CRawImage*);
        bool scharr;
    } cases[] = {{Sobel, false}, {Scharr, true}};
    for (const Case& c : cases) {
        MatData<int> dx(23, 37), dy(23, 37);
        ASSERT_EQ(c.fn(dx, dy, &image), 1);
        // OpenCV derives 8-bit images into 16 bits at most; the values fit.
        cv::Mat ex, ey;
        if (c.scharr) {
            // Scharr weights sum to 16 on one side, so results stay within 16 * 255 = 4080; Sobel
            // reaches 4 * 255 = 1020.
            cv::Scharr(src, ex, CV_16S, 1, 0, 1, 0, cv::BORDER_REPLICATE);
            cv::Scharr(src, ey, CV_16S, 0, 1, 1, 0, cv::BORDER_REPLICATE);
        } else {
            cv::Sobel(src, ex, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
            cv::Sobel(src, ey, CV_16S, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
        }
        for (int y = 0; y < 23; ++y) {
            for (int x = 0; x < 37; ++x) {
                ASSERT_EQ(dx.data[y][x], ex.at<short>(y, x)) << c.scharr << " " << x << "," << y;
                ASSERT_EQ(dy.data[y][x], ey.at<short>(y, x)) << c.scharr << " " << x << "," << y;
            }
        }
    }
    // The caller sizes the matrices; other sizes are refused.
    MatData<int> dx(23, 36), dy(23, 37);
    EXPECT_EQ(Sobel(dx, dy, &image), 0);
    MatData<int> none;
    EXPECT_EQ(Scharr(none, dy, &image), 0);
}

TEST(FilterLibTest, FspecialBuildsBoxAndGaussianKernels) {
    MatData<double> k;
    ASSERT_EQ(Fspecial(k, 3, 4, 1.0), 1);  // even size: 3 x 3
    EXPECT_EQ(k.rows, 3);
    EXPECT_EQ(k.cols, 3);
    MatData<double> k0;
    ASSERT_EQ(Fspecial(k0, 3, 3, 0.0), 1);  // sigma 0 means 1
    double sum = 0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(k0.data[r][c], k.data[r][c]);
            sum += k.data[r][c];
        }
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
    // With sigma 1 a Gaussian weight falls as exp(-d * d / 2). The squared distance is 0 at the
    // centre, 1 beside it and 2 in the corner, so each step divides by exp(0.5). Normalising
    // cancels out in the ratio.
    EXPECT_NEAR(k.data[1][1] / k.data[0][1], std::exp(0.5), 1e-12);
    EXPECT_NEAR(k.data[0][1] / k.data[0][0], std::exp(0.5), 1e-12);

    ASSERT_EQ(Fspecial(k, 1, 5, 0.0), 1);
    EXPECT_EQ(k.rows, 5);
    // The weight is a single-precision quotient widened to double; comparing with 1.0 / 25.0 would
    // fail because the rounding differs.
    EXPECT_EQ(k.data[4][4], static_cast<double>(1.0f / 25.0f));
    // A negative size falls back to 3 instead of being refused.
    ASSERT_EQ(Fspecial(k, 1, -7, 0.0), 1);
    EXPECT_EQ(k.rows, 3);

    // Far entries below 1e-10 of the centre become exactly 0.
    ASSERT_EQ(Fspecial(k, 3, 15, 0.8), 1);
    EXPECT_EQ(k.data[0][0], 0.0);
    EXPECT_GT(k.data[7][7], 0.0);

    EXPECT_EQ(Fspecial(k, 2, 3, 1.0), 0);
}

TEST(FilterLibTest, MeanBlurExInPlaceKeepsUniformAndMatchesTheSinglePrecisionMean) {
    CRawImage image;
    MakeGray(image, 9, 7, 200);
    image.m_nXDpi = image.m_nYDpi = 150;
    // Source and target are the same image. The float 0.11111111f lies slightly above 1/9, so 9 *
    // 200 still gives 200 after truncation and not 199.
    ASSERT_EQ(MeanBlurEX(&image, &image, 3, 0, 0), 1);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) ASSERT_EQ(Px(image, x, y), 200) << x << "," << y;

    CRawImage src;
    pxtest::RandomGray(src, 41, 19, 5);
    CRawImage dst;
    ASSERT_EQ(MeanBlurEX(&dst, &src, 3, 0, 0), 1);
    ASSERT_EQ(dst.m_nBitCount, 8);
    EXPECT_EQ(dst.m_nXDpi, 300);
    auto inner = [&](int x, int y) {
        int s = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) s += Px(src, x + dx, y + dy);
        return static_cast<int>(static_cast<float>(s) * 0.11111111f);
    };
    for (int y = 0; y < 19; ++y) {
        for (int x = 0; x < 41; ++x) {
            // Pixels on the ring are expected to equal their nearest inner neighbour, since the
            // blur's own edge values are replaced.
            const int ix = std::max(1, std::min(39, x));
            const int iy = std::max(1, std::min(17, y));
            ASSERT_EQ(Px(dst, x, y), inner(ix, iy)) << x << "," << y;
        }
    }
}

TEST(FilterLibTest, BlursRefuseOtherSizesAndDepths) {
    CRawImage src;
    MakeGray(src, 8, 8, 100);
    CRawImage dst;
    MakeGray(dst, 4, 4, 77);
    // The unsupported kernel size is refused only after the target has been set up: the old 4 x 4
    // image of 77s is gone, and an 8 x 8 black one stands in its place. A caller cannot count on
    // the target surviving a failure.
    EXPECT_EQ(MeanBlurEX(&dst, &src, 5, 0, 0), 0);
    ASSERT_EQ(dst.m_nWidth, 8);  // initialised, all zero
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(Px(dst, x, y), 0);
    EXPECT_EQ(MeanBlur(&dst, &src, 4, 0, 0), 0);
    EXPECT_EQ(GaussianBlur(&dst, &src, 5, 1.0, 0, 0), 0);

    CRawImage color;
    pxtest::MakeColor(color, 8, 8, 10, 20, 30);
    EXPECT_EQ(MeanBlurEX(&dst, &color, 3, 0, 0), 0);
    EXPECT_EQ(GaussianBlur(&dst, &color, 3, 1.0, 0, 0), 0);
    EXPECT_EQ(MeanBlur(&dst, &color, 3, 0, 0), 0);
    CRawImage empty;
    EXPECT_EQ(MeanBlurEX(&dst, &empty, 3, 0, 0), 0);
    EXPECT_EQ(MeanBlurEX(nullptr, &src, 3, 0, 0), 0);
}

TEST(FilterLibTest, GaussianBlurOfUniformShowsZeroPadding) {
    CRawImage image;
    MakeGray(image, 6, 5, 200);
    CRawImage dst;
    ASSERT_EQ(GaussianBlur(&dst, &image, 3, 1.0, 0, 0), 1);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool edgeX = x == 0 || x == 5;
            const bool edgeY = y == 0 || y == 4;
            // The ring is not replaced here, so neighbours outside count as zero. With sigma 1
            // weights of about 0.204, 0.124 and 0.075, a corner keeps 0.527 of 200, or 105, and an
            // edge 0.726, or 145. Inside, the weights sum to slightly less than 1, and truncation
            // gives 199.
            const int expected = edgeX && edgeY ? 105 : (edgeX || edgeY ? 145 : 199);
            EXPECT_EQ(Px(dst, x, y), expected) << x << "," << y;
        }
    }
    // Other sigmas take the Gaussian of Fspecial, whose weights sum to 1.
    ASSERT_EQ(GaussianBlur(&dst, &image, 3, 2.0, 0, 0), 1);
    MatData<double> k;
    ASSERT_EQ(Fspecial(k, 3, 3, 2.0), 1);
    // Added in kernel order like this because rounding may leave the total just under 200, where
    // truncation yields 199; a literal 200 would be too strict.
    double s = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) s += k.data[r][c] * 200;
    EXPECT_EQ(Px(dst, 2, 2), static_cast<int>(s));
    ASSERT_EQ(GaussianBlur(&image, &image, 3, 0.5, 0, 0), 1);
    EXPECT_EQ(Px(image, 2, 2), 199);  // 0.9997 of 200
}

TEST(FilterLibTest, MeanBlurUsesTheBoxKernelAndReplacesTheRing) {
    CRawImage image;
    MakeGray(image, 7, 6, 200);
    CRawImage dst;
    ASSERT_EQ(MeanBlur(&dst, &image, 3, 0, 0), 1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(Px(dst, x, y), 200);

    CRawImage src;
    pxtest::RandomGray(src, 12, 10, 8);
    MatData<double> k;
    ASSERT_EQ(Fspecial(k, 1, 3, 0), 1);
    ASSERT_EQ(MeanBlur(&dst, &src, 3, 0, 0), 1);
    double s = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) s += k.data[dy + 1][dx + 1] * Px(src, 4 + dx, 3 + dy);
    EXPECT_EQ(Px(dst, 4, 3), static_cast<int>(s));
    // The corner is taken from the inner pixel (1, 1), as with MeanBlurEX and unlike GaussianBlur.
    EXPECT_EQ(Px(dst, 0, 0), Px(dst, 1, 1));
}

TEST(FilterLibTest, DegenerateImagesAreRefusedOrFilteredInsideTheirPixels) {
    // Init(0, h) and Init(w, 0) leave a row table but no pixels: refused.
    // Thin images have no inner ring to copy from and keep their filtered ring.
    const struct {
        int w, h;
    } sizes[] = {{0, 5}, {5, 0}, {1, 1}, {1, 9}, {9, 1}, {2, 2}};
    for (const auto& s : sizes) {
        CRawImage image;
        ASSERT_EQ(image.Init(s.w, s.h, 8, 300), 1);
        // Values vary in both directions so that a swap of x and y shows. The cast wraps: the last
        // pixel of the 1 x 9 image is 280 - 256 = 24.
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) Px(image, x, y) = static_cast<unsigned char>(40 + 20 * x + 30 * y);
        const int ok = s.w > 0 && s.h > 0 ? 1 : 0;
        MatData<unsigned char> pad;
        EXPECT_EQ(BorderHandle(pad, &image, 2, 0, 0), ok) << s.w << "x" << s.h;
        EXPECT_EQ(BorderHandle(pad, &image, 2, 1, 9), ok);
        if (ok) {
            for (int r = 0; r < pad.rows; ++r)
                for (int c = 0; c < pad.cols; ++c) {
                    const bool inside = r >= 2 && r < 2 + s.h && c >= 2 && c < 2 + s.w;
                    ASSERT_EQ(pad.data[r][c], inside ? Px(image, c - 2, r - 2) : 9);
                }
        }
        // Runs before the blurs but leaves the pixels as they are, since none of these sizes has
        // an inner pixel.
        EXPECT_EQ(imFilterBorder(&image, 5), ok);
        MatData<int> dx(s.h, s.w), dy(s.h, s.w);
        EXPECT_EQ(Sobel(dx, dy, &image), ok);
        EXPECT_EQ(Scharr(dx, dy, &image), ok);
        CRawImage a, b, c;
        EXPECT_EQ(MeanBlurEX(&a, &image, 3, 0, 0), ok);
        EXPECT_EQ(MeanBlur(&b, &image, 3, 0, 0), ok);
        EXPECT_EQ(GaussianBlur(&c, &image, 3, 1.0, 0, 0), ok);
        if (ok && s.w == 1 && s.h == 1) {
            // Eight of the nine neighbours are zero, so the box mean gives 4.44, cut to 4; the
            // Gaussian centre weight on the next line gives 8.168, cut to 8.
            EXPECT_EQ(Px(a, 0, 0), static_cast<int>(40.0f * 0.11111111f));  // zero padding, no ring to copy
            EXPECT_EQ(Px(c, 0, 0), static_cast<int>(40 * 0.2042));
        }
        // Blurring a copy in place must give the same pixels as blurring into a separate target; a
        // filter that read pixels it had already overwritten would differ on the sizes with more
        // than one pixel.
        CRawImage self(image);
        EXPECT_EQ(MeanBlurEX(&self, &self, 3, 0, 0), ok);
        if (ok) {
            for (int y = 0; y < s.h; ++y)
                for (int x = 0; x < s.w; ++x) EXPECT_EQ(Px(self, x, y), Px(a, x, y));
        }
    }
}
