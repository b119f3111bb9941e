/*
 * Checks the edge maps of CannyDetector, in which an edge pixel is 255 and any other pixel 0. The
 * stored thresholds and aperture are checked right after construction, then Process is run on
 * whole gray images and CannyProcess on gradients filled in by hand. For drawn scenes and tiny
 * noise images OpenCV's Canny gives the expected map; AsMat lends it the same pixel memory the
 * detector reads. Scenes are compared inside a border of one pixel, tiny images in full. Input
 * that is refused makes the call return 0.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <utility>

#include "image/filters/CannyDetector.h"
#include "image/filters/FilterLib.h"
#include "image/core/RawImage.h"
#include "support/MeasuresDraw.h"

using pxtest::MakeGray;
using pxtest::Px;

namespace {

cv::Mat AsMat(CRawImage& image) {
    // The matrix only points at the image's pixels and does not own them, so the image must
    // outlive it and keep its buffer. The line length is passed as the step because rows may carry
    // padding after the last pixel.
    return cv::Mat(image.m_nHeight, image.m_nWidth, CV_8UC1, image.m_lpBits, static_cast<size_t>(image.m_nLineBytes));
}

bool SameEdges(CRawImage& a, CRawImage& b) {
    // Sizes are compared first, so the loops below never read outside the smaller image.
    if (a.m_nWidth != b.m_nWidth || a.m_nHeight != b.m_nHeight) return false;
    for (int y = 0; y < a.m_nHeight; ++y)
        for (int x = 0; x < a.m_nWidth; ++x)
            if (Px(a, x, y) != Px(b, x, y)) return false;
    return true;
}

}  // namespace

TEST(CannyTest, ConstructionSwapsSquaresAndNormalisesTheAperture) {
    // With the L2 norm positive thresholds are stored squared, after a cap at 32767: 40000 becomes
    // 32767 * 32767 = 1073676289, which still fits an int, while -4 stays -4. Without it they are
    // cut to whole numbers, 11.9 to 11. A low value above the high one is swapped with it, and the
    // apertures 4 and 9 are replaced by 3 while 5 and 7 are kept.
    struct Case {
        double low, high;
        int aperture;
        bool l2;
        int storedLow, storedHigh, storedAperture;
    } cases[] = {
        {11, 30, 3, false, 11, 30, 3},
        {30, 11, 3, false, 11, 30, 3},
        {11, 30, 3, true, 121, 900, 3},
        {11, 40000, 5, true, 121, 32767 * 32767, 5},
        {40000, 50000, 7, true, 1073676289, 32767 * 32767, 7},
        {-4, 30, 4, true, -4, 900, 3},
        {11.9, 30.7, 9, false, 11, 30, 3},
    };
    for (const Case& c : cases) {
        CannyDetector d(c.low, c.high, c.aperture, c.l2);
        EXPECT_EQ(d.m_nLowThresh, c.storedLow) << c.low << " " << c.high;
        EXPECT_EQ(d.m_nHighThresh, c.storedHigh) << c.low << " " << c.high;
        EXPECT_EQ(d.m_nApertureSize, c.storedAperture);
        EXPECT_EQ(d.m_bL2Gradient, c.l2);
    }
}

TEST(CannyTest, SwappedThresholdsAndOddAperturesGiveTheSameEdges) {
    CRawImage image;
    pxtest::DrawTextPage(image, 160, 90, 7);
    CRawImage ref, other;
    CannyDetector base(11, 30, 3, false);
    ASSERT_EQ(base.Process(&image, ref), 1);
    EXPECT_EQ(ref.m_nXDpi, 300);
    EXPECT_EQ(base.m_nWidth, 160);
    EXPECT_EQ(base.m_nHeight, 90);
    // The detector holds the address of its source, not a copy of it.
    EXPECT_EQ(base.m_pSrc, &image);
    // The last variant has aperture 7, which the constructor keeps, yet the edges must equal those
    // of aperture 3: the stored aperture has no effect on the result.
    const struct {
        double low, high;
        int aperture;
    } variants[] = {{30, 11, 3}, {11, 30, 4}, {11, 30, 9}, {30, 11, 7}};
    for (const auto& v : variants) {
        CannyDetector d(v.low, v.high, v.aperture, false);
        ASSERT_EQ(d.Process(&image, other), 1);
        EXPECT_TRUE(SameEdges(ref, other)) << v.low << " " << v.high << " " << v.aperture;
    }
}

TEST(CannyTest, StepEdgeGivesOnePixelLine) {
    CRawImage image;
    MakeGray(image, 20, 12, 0);
    pxtest::FillGrayRect(image, 10, 0, 20, 12, 255);
    for (bool l2 : {false, true}) {
        CRawImage edges;
        CannyDetector d(11, 30, 3, l2);
        ASSERT_EQ(d.Process(&image, edges), 1);
        // Columns 9 and 10 see the step equally strongly: with 3x3 Sobel weights both have a
        // horizontal gradient of 4 * 255 = 1020. The tie has to go to the left one, or the line
        // would be two pixels wide or vanish. Rows 0 and 11 carry the line too.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x) ASSERT_EQ(Px(edges, x, y), x == 9 ? 255 : 0) << l2 << " " << x << "," << y;
    }
}

TEST(CannyTest, WeakEdgesSurviveOnlyWhenConnectedToStrongOnes) {
    // Derivatives given directly: rows of vertical gradient 20 (between the
    // thresholds 11 and 30) with zero rows around them, strong pixels of 40.
    const int w = 20, h = 20;
    // MatData takes rows before columns, and its data is indexed the same way, row first.
    MatData<int> dx(h, w), dy(h, w);
    for (int x = 0; x < w; ++x) {
        dy.data[5][x] = 20;
        dy.data[10][x] = x == 10 ? 0 : 20;
        dy.data[15][x] = 20;
    }
    dy.data[5][3] = 40;
    dy.data[10][2] = 40;
    CRawImage edges;
    // The 7 is neither 0 nor 255, so a pixel that CannyProcess failed to write would show up in
    // the comparison.
    MakeGray(edges, w, h, 7);
    CannyDetector d(11, 30, 3, false);
    ASSERT_EQ(d.CannyProcess(edges, dx, dy), 1);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Row 5 is kept whole, as its strong pixel at column 3 reaches the rest through
            // neighbours. In row 10 the zero at column 10 cuts the chain, so only columns 0 to 9
            // hang on the strong pixel at column 2. Row 15 has no strong pixel and is dropped.
            const bool edge = y == 5 || (y == 10 && x < 10);
            ASSERT_EQ(Px(edges, x, y), edge ? 255 : 0) << x << "," << y;
        }
    }
}

TEST(CannyTest, RefusesMissingOrNonGrayInput) {
    CRawImage dst;
    CannyDetector d(11, 30, 3, false);
    EXPECT_EQ(d.Process(nullptr, dst), 0);
    CRawImage empty;
    EXPECT_EQ(d.Process(&empty, dst), 0);
    CRawImage color;
    pxtest::MakeColor(color, 8, 8, 0, 0, 0);
    EXPECT_EQ(d.Process(&color, dst), 0);
    CRawImage bin;
    pxtest::MakeBinary(bin, 8, 8);
    EXPECT_EQ(d.Process(&bin, dst), 0);

    MatData<int> dx(4, 5), dy(4, 6);
    MakeGray(dst, 5, 4, 0);
    // CannyProcess does not size its destination: gradients of 4 rows and 5 columns need an image
    // 5 wide and 4 high. One matrix may serve as both derivatives, but derivatives of unequal
    // width or an image 6 wide are refused.
    EXPECT_EQ(d.CannyProcess(dst, dx, dx), 1);
    EXPECT_EQ(d.CannyProcess(dst, dx, dy), 0);
    CRawImage wrong;
    MakeGray(wrong, 6, 4, 0);
    EXPECT_EQ(d.CannyProcess(wrong, dx, dx), 0);
}

TEST(CannyTest, MatchesOpenCvOnDrawnTextAndCards) {
    struct Scene {
        const char* name;
        int width, height;
        bool card;
        uint32_t seed;
    } scenes[] = {
        {"text page", 600, 300, false, 1},
        {"card", 640, 400, true, 2},
        {"small card", 331, 207, true, 3},
    };
    for (const Scene& s : scenes) {
        CRawImage image;
        if (s.card)
            pxtest::DrawCard(image, s.width, s.height, s.seed);
        else
            pxtest::DrawTextPage(image, s.width, s.height, s.seed);
        for (bool l2 : {false, true}) {
            CRawImage edges;
            CannyDetector d(11, 30, 3, l2);
            ASSERT_EQ(d.Process(&image, edges), 1);
            cv::Mat expected;
            // OpenCV gets the plain thresholds 11 and 30 for both norms; the squaring is internal
            // to the detector.
            cv::Canny(AsMat(image), expected, 11, 30, 3, l2);
            int differing = 0, edgePixels = 0;
            for (int y = 1; y < s.height - 1; ++y) {
                for (int x = 1; x < s.width - 1; ++x) {
                    const int mine = Px(edges, x, y);
                    const int theirs = expected.at<unsigned char>(y, x);
                    edgePixels += theirs == 255;
                    // The increment runs for each differing pixel, but only the first one is
                    // reported in detail; the total is checked after the loops.
                    if (mine != theirs && differing++ == 0)
                        ADD_FAILURE() << s.name << (l2 ? " L2" : " L1") << ": first difference at x " << x << ", y "
                                      << y << ": ours " << mine << ", OpenCV " << theirs;
                }
            }
            EXPECT_EQ(differing, 0) << s.name;
            EXPECT_GT(edgePixels, s.width * s.height / 100) << s.name;  // the scene has edges to compare
        }
    }
}

TEST(CannyTest, DegenerateShapesMatchOpenCvOrAreRefused) {
    CRawImage edges;
    CannyDetector d(11, 30, 3, false);
    for (const auto& s : {std::make_pair(0, 6), std::make_pair(6, 0)}) {
        CRawImage image;
        // Init accepts a width or height of 0, so it is Process that has to turn such an image
        // down.
        ASSERT_EQ(image.Init(s.first, s.second, 8, 300), 1);
        EXPECT_EQ(d.Process(&image, edges), 0);
    }
    // Every pixel, the border included, as OpenCV finds it.
    for (const auto& s : {std::make_pair(1, 1), std::make_pair(1, 17), std::make_pair(17, 1), std::make_pair(2, 2),
                          std::make_pair(2, 17), std::make_pair(17, 2)}) {
        CRawImage image;
        pxtest::RandomGray(image, s.first, s.second, 21);
        for (bool l2 : {false, true}) {
            CannyDetector c(11, 30, 3, l2);
            // The same destination serves images of changing size, so Process must give it the new
            // geometry on each call.
            ASSERT_EQ(c.Process(&image, edges), 1);
            ASSERT_EQ(edges.m_nWidth, s.first);
            ASSERT_EQ(edges.m_nHeight, s.second);
            cv::Mat expected;
            cv::Canny(AsMat(image), expected, 11, 30, 3, l2);
            for (int y = 0; y < s.second; ++y)
                for (int x = 0; x < s.first; ++x)
                    EXPECT_EQ(Px(edges, x, y), expected.at<unsigned char>(y, x)) << s.first << "x" << s.second;
        }
    }
}
