// The three Canny edge detectors of src/lines: CCanyEdge (Gaussian in double
// precision), CCanny (box mean) and CDetectEdge (the edge finder of the
// frame-line search and its unused pipeline).
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/core/RawImage.h"
#include "lines/edges/Canny.h"
#include "lines/edges/CannyEdge.h"
#include "lines/edges/DetectEdge.h"
#include "support/MeasuresDraw.h"

using libPelvarodinex::CCanyEdge;
using pxtest::Px;

namespace {

// A straight step between dark and light, rendered with 4 x 4 supersampling:
// light where x > x0 + slope * y (or, transposed, y > x0 + slope * x).
void DrawStep(CRawImage& image, int width, int height, double x0, double slope, bool transposed, int dark,
              int light) {
    image.Init(width, height, 8, 300);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int lit = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
                    const double along = transposed ? px : py, across = transposed ? py : px;
                    if (across > x0 + slope * along) ++lit;
                }
            Px(image, x, y) = static_cast<unsigned char>(dark + (light - dark) * lit / 16);
        }
}

cv::Mat AsMat(CRawImage& image) {
    return cv::Mat(image.m_nHeight, image.m_nWidth, CV_8UC1, image.m_lpBits, static_cast<size_t>(image.m_nLineBytes));
}

int CountValue(const CRawImage& image, int value) {
    int n = 0;
    for (int y = 0; y < image.m_nHeight; ++y)
        for (int x = 0; x < image.m_nWidth; ++x) n += image.m_lpRows[y][x] == value;
    return n;
}

bool BorderIsWhite(const CRawImage& image) {
    for (int y = 0; y < image.m_nHeight; ++y)
        for (int x = 0; x < image.m_nWidth; ++x) {
            const bool rim = x == 0 || y == 0 || x == image.m_nWidth - 1 || y == image.m_nHeight - 1;
            if (rim && image.m_lpRows[y][x] != 255) return false;
        }
    return true;
}

// The gray buffer of an 8-bit image, rows without padding.
std::vector<unsigned char> Buffer(const CRawImage& image) {
    std::vector<unsigned char> b(static_cast<size_t>(image.m_nWidth) * image.m_nHeight);
    for (int y = 0; y < image.m_nHeight; ++y)
        std::memcpy(&b[static_cast<size_t>(y) * image.m_nWidth], image.m_lpRows[y], static_cast<size_t>(image.m_nWidth));
    return b;
}

// The recursive edge following, as a reference for the iterative one.
void TraceRecursive(int y, int x, int low, unsigned char* map, const int* mag, int width, int height) {
    static const int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static const int kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    for (int k = 0; k < 8; ++k) {
        const int nx = x + kDx[k], ny = y + kDy[k];
        if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
        const int i = ny * width + nx;
        if (map[i] == 128 && mag[i] >= low) {
            map[i] = 255;
            TraceRecursive(ny, nx, low, map, mag, width, height);
        }
    }
}

}  // namespace

// ---- CCanyEdge ----

TEST(CannyEdgeTest, ColourAndBinarySourcesBecomeGray) {
    CRawImage gray;
    pxtest::DrawCard(gray, 160, 100, 3);
    CRawImage colour;
    gray.GrayToTrueColor(&colour);
    for (int y = 0; y < colour.m_nHeight; ++y)  // a tint, so that the gray formula shows
        for (int x = 0; x < colour.m_nWidth; ++x) colour.m_lpRows[y][3 * x] = static_cast<unsigned char>(x);
    CRawImage binary;
    pxtest::MakeBinary(binary, 160, 100);
    pxtest::FillBinaryRect(binary, 30, 20, 120, 70);

    CCanyEdge canny;
    CRawImage src = colour, edges;
    EXPECT_EQ(canny.CannyFilter(src, edges, 1.0, 0.5, 0.8), 1);
    ASSERT_EQ(src.m_nBitCount, 8);
    for (int y = 0; y < 100; y += 7)
        for (int x = 0; x < 160; x += 5) {
            const unsigned char* p = colour.m_lpRows[y] + 3 * x;
            ASSERT_EQ(Px(src, x, y), (150 * p[1] + 77 * p[2] + 29 * p[0]) >> 8) << x << "," << y;
        }
    EXPECT_EQ(edges.m_nBitCount, 8);
    EXPECT_EQ(edges.m_nWidth, 160);

    src = binary;
    canny.CannyFilter(src, edges, 1.0, 0.5, 0.8);
    ASSERT_EQ(src.m_nBitCount, 8);
    EXPECT_EQ(Px(src, 50, 40), 0);
    EXPECT_EQ(Px(src, 10, 10), 255);
    // The black rectangle's outline is found, one pixel off at most.
    EXPECT_EQ(*std::min_element(edges.m_lpRows[45] + 27, edges.m_lpRows[45] + 33), 0);
    EXPECT_EQ(*std::min_element(edges.m_lpRows[45] + 117, edges.m_lpRows[45] + 123), 0);
}

TEST(CannyEdgeTest, DestinationIsAnEightBitMapAt300DpiOfZeroAndWhite) {
    CRawImage src;
    pxtest::DrawCard(src, 200, 130, 5);
    CRawImage edges;
    edges.Init(200, 130, 8, 150);  // the same geometry: Init alone would keep 150 dpi
    CCanyEdge().CannyFilter(src, edges, 0.2, 0.75, 0.92);
    EXPECT_EQ(edges.m_nXDpi, 300);
    EXPECT_EQ(edges.m_nYDpi, 300);
    const int black = CountValue(edges, 0);
    EXPECT_GT(black, 200);
    EXPECT_EQ(black + CountValue(edges, 255), 200 * 130);
}

TEST(CannyEdgeTest, KernelHasTheTapsAndShapeOfTheGaussian) {
    struct Case {
        double sigma;
        size_t taps;
    } cases[] = {{0.2, 3}, {1.0, 7}, {1.5, 11}, {0.0, 1}, {-2.0, 1}};
    for (const Case& c : cases) {
        std::vector<double> k;
        CCanyEdge().MakeGauss(c.sigma, k);
        ASSERT_EQ(k.size(), c.taps) << c.sigma;
        double sum = 0;
        for (double v : k) sum += v;
        EXPECT_NEAR(sum, 1.0, 1e-12);
        const int centre = static_cast<int>(k.size()) / 2;
        for (int d = 1; d <= centre; ++d) {
            EXPECT_DOUBLE_EQ(k[centre - d], k[centre + d]);
            EXPECT_NEAR(k[centre + d] / k[centre], std::exp(-d * d / (2 * c.sigma * c.sigma)), 1e-12);
        }
    }
}

TEST(CannyEdgeTest, SmoothingAgreesWithThePlainTapByTapSums) {
    const int sizes[][2] = {{1, 1}, {3, 2}, {6, 9}, {7, 7}, {8, 3}, {41, 29}};
    for (const auto& s : sizes)
        for (double sigma : {0.2, 1.0, 2.5}) {
            CRawImage img;
            pxtest::RandomGray(img, s[0], s[1], static_cast<uint32_t>(s[0] * 31 + s[1]));
            const std::vector<unsigned char> gray = Buffer(img);
            const size_t n = gray.size();
            std::vector<unsigned char> fast(n), plain(n);
            std::vector<double> rows(n);
            std::vector<double> kernel;
            CCanyEdge c;
            c.MakeGauss(sigma, kernel);
            c.GaussianSmooth(gray.data(), s[0], s[1], sigma, fast.data());
            CCanyEdge::SmoothRowsPlain(gray.data(), s[0], s[1], kernel, rows.data());
            CCanyEdge::SmoothColumnsPlain(rows.data(), s[0], s[1], kernel, plain.data());
            EXPECT_EQ(fast, plain) << s[0] << "x" << s[1] << " sigma " << sigma;
        }
}

TEST(CannyEdgeTest, SmoothingWeighsOnlyTheTapsInsideAndTruncates) {
    // A uniform image stays nearly uniform up to the border (taps outside
    // are left out of the weight); truncating the column sum and then the
    // quotient loses up to 2.
    CRawImage flat;
    pxtest::MakeGray(flat, 9, 5, 200);
    std::vector<unsigned char> out(45);
    CCanyEdge().GaussianSmooth(Buffer(flat).data(), 9, 5, 1.0, out.data());
    for (unsigned char v : out) EXPECT_TRUE(v >= 198 && v <= 200) << int(v);

    // One bright pixel in a row of zeros, sigma 0.2: the neighbours get
    // 255 * w1 / (w0 + 2 w1), truncated; the centre 255 * w0 / sum.
    const unsigned char row[5] = {0, 0, 255, 0, 0};
    unsigned char smoothed[5];
    CCanyEdge().GaussianSmooth(row, 5, 1, 0.2, smoothed);
    const double w1 = std::exp(-12.5);
    EXPECT_EQ(smoothed[1], static_cast<int>(255 * w1 / (1 + 2 * w1)));
    EXPECT_EQ(smoothed[2], static_cast<int>(255 / (1 + 2 * w1)));
    EXPECT_EQ(smoothed[0], 0);
}

TEST(CannyEdgeTest, GradientIsTheUnhalvedCentralDifferenceClampedAtTheBorder) {
    const unsigned char img[9] = {10, 20, 40,  //
                                  15, 35, 80,  //
                                  30, 60, 90};
    int gx[9], gy[9], mag[9];
    CCanyEdge c;
    c.DirGrad(img, 3, 3, gx, gy);
    c.GradMagnitude(gx, gy, 3, 3, mag);
    const int wantGx[9] = {10, 30, 20, 20, 65, 45, 30, 60, 30};
    const int wantGy[9] = {5, 15, 40, 20, 40, 50, 15, 25, 10};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(gx[i], wantGx[i]) << i;
        EXPECT_EQ(gy[i], wantGy[i]) << i;
        EXPECT_EQ(mag[i], static_cast<int>(std::sqrt(double(gx[i] * gx[i] + gy[i] * gy[i])) + 0.5)) << i;
    }
    EXPECT_EQ(mag[0], 11);  // sqrt(125) = 11.18
    EXPECT_EQ(mag[2], 45);  // sqrt(2000) = 44.72
}

TEST(CannyEdgeTest, SuppressionInterpolatesBetweenTheNeighboursAlongTheGradient) {
    // 3 x 3 magnitudes around a centre of 10; the two neighbour pairs that
    // the gradient direction names interpolate to t1 and t2 (w = 0.5 or 1),
    // every other neighbour is 100 so that a wrong pair shows.
    enum { AL, A, AR, L, C, R, BL, B, BR };
    struct Case {
        int gx, gy;
        int g1, g2, g3, g4;  // positions
        int v1, v2, v3, v4;
        bool candidate;
    } cases[] = {
        {1, 2, AL, A, BR, B, 12, 8, 4, 16, true},     // vertical, gx * gy > 0
        {1, 2, AL, A, BR, B, 13, 8, 4, 16, false},    // t1 = 10.5
        {-1, 2, AR, A, BL, B, 12, 8, 4, 16, true},    // vertical, gx * gy < 0
        {-1, 2, AR, A, BL, B, 12, 8, 5, 16, false},   // t2 = 10.5
        {2, 1, BR, R, AL, L, 12, 8, 4, 16, true},     // horizontal, gx * gy > 0
        {2, 1, BR, R, AL, L, 12, 9, 4, 16, false},
        {2, -1, AR, R, BL, L, 12, 8, 4, 16, true},    // horizontal, gx * gy < 0
        {-2, 1, AR, R, BL, L, 14, 6, 10, 10, true},
        {2, 2, BR, R, AL, L, 10, 100, 10, 100, true}, // |gx| = |gy|: w = 1
        {3, 0, AR, R, BL, L, 50, 10, 50, 10, true},   // gy = 0: w = 0, the product is not > 0
    };
    for (const Case& c : cases) {
        int mag[9], gx[9] = {}, gy[9] = {};
        for (int& m : mag) m = 100;
        mag[C] = 10;
        mag[c.g1] = c.v1;
        mag[c.g2] = c.v2;
        mag[c.g3] = c.v3;
        mag[c.g4] = c.v4;
        gx[C] = c.gx;
        gy[C] = c.gy;
        unsigned char map[9];
        std::memset(map, 77, 9);
        CCanyEdge().NonmaxSuppress(mag, gx, gy, 3, 3, map);
        EXPECT_EQ(map[C], c.candidate ? 128 : 0) << c.gx << "," << c.gy << " " << c.v1 << " " << c.v2;
        for (int i = 0; i < 9; ++i)
            if (i != C) {
                EXPECT_EQ(map[i], 0);  // the frame
            }
    }
}

TEST(CannyEdgeTest, ThresholdsComeFromTheCandidateHistogram) {
    struct Case {
        std::vector<int> mags;  // one candidate each
        double low, high;
        int wantHigh, wantLow;
    } cases[] = {
        {{5, 5, 6, 7, 9}, 0.5, 0.5, 6, 3},       // target trunc(2.5 + 0.5) = 3
        {{5, 5, 6, 7, 9}, 0.5, 1.0, 8, 4},       // top - 1
        {{5, 5, 6, 7, 9}, 0.75, 0.2, 5, 4},      // target 1: the first bin reached
        {{40}, 0.5, 1.0, 39, 20},                // the count stays below 1 up to top - 1
        {{40}, 0.5, 0.1, 1, 1},                  // target 0: reached at once
        {{1, 1, 1}, 0.5, 0.9, 1, 1},             // top 1: k stays 1
        {{}, 0.75, 0.9, 1, 1},                   // no candidates: 1, trunc(0.75 + 0.5)
        {{}, 0.4, 0.9, 1, 0},
        {{300, 361, 2, 2, 2, 2}, 0.6, 0.9, 300, 180},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.mags.size()) + 2;
        std::vector<int> mag(static_cast<size_t>(n), 500);  // non-candidates do not count
        std::vector<unsigned char> map(static_cast<size_t>(n), 0);
        for (size_t i = 0; i < c.mags.size(); ++i) {
            mag[i + 1] = c.mags[i];
            map[i + 1] = 128;
        }
        map[0] = 255;
        int high = -1, low = -1;
        CCanyEdge().EstimateThreshold(mag.data(), map.data(), n, 1, &high, &low, c.low, c.high);
        EXPECT_EQ(high, c.wantHigh) << c.mags.size() << " " << c.high;
        EXPECT_EQ(low, c.wantLow) << c.mags.size() << " " << c.high;
    }
}

TEST(CannyEdgeTest, HighRatioOneStillLeavesTheStrongestPixels) {
    CRawImage src;
    pxtest::DrawCard(src, 240, 150, 11);
    pxtest::AddNoise(src, 6, 4);
    const int w = 240, h = 150;
    const std::vector<unsigned char> gray = Buffer(src);
    const size_t n = gray.size();
    std::vector<unsigned char> smoothed(n), map(n);
    std::vector<int> gx(n), gy(n), mag(n);
    CCanyEdge c;
    c.GaussianSmooth(gray.data(), w, h, 1.0, smoothed.data());
    c.DirGrad(smoothed.data(), w, h, gx.data(), gy.data());
    c.GradMagnitude(gx.data(), gy.data(), w, h, mag.data());
    c.NonmaxSuppress(mag.data(), gx.data(), gy.data(), w, h, map.data());
    int top = 0, atTop = 0;
    for (size_t i = 0; i < n; ++i)
        if (map[i] == 128 && mag[i] > top) top = mag[i];
    for (size_t i = 0; i < n; ++i) atTop += map[i] == 128 && mag[i] >= top - 1;
    ASSERT_GT(top, 2);
    int high = 0, low = 0;
    c.EstimateThreshold(mag.data(), map.data(), w, h, &high, &low, 0.5, 1.0);
    EXPECT_EQ(high, top - 1);

    CRawImage edges;
    c.CannyFilter(src, edges, 1.0, 0.5, 1.0);
    const int found = CountValue(edges, 0);
    EXPECT_GE(found, atTop);
    EXPECT_GT(found, 0);
    for (size_t i = 0; i < n; ++i)
        if (map[i] == 128 && mag[i] >= top - 1) {
            EXPECT_EQ(edges.m_lpRows[i / w][i % w], 0) << i;
        }
}

TEST(CannyEdgeTest, HysteresisFollowsOnePathAndLeavesBranchesBehind) {
    // A strong pixel in the middle of a weak edge running right and left of
    // it, with a weak branch downwards from the left part: the path goes
    // right only (the first qualifying neighbour), so the left part and its
    // branch are lost; a second strong pixel at the branch's end brings the
    // branch back, walking up it and on along the left part.
    const int w = 11, h = 7;
    std::vector<int> mag(static_cast<size_t>(w * h), 0);
    std::vector<unsigned char> map(static_cast<size_t>(w * h), 0);
    auto put = [&](int x, int y, int m) {
        mag[static_cast<size_t>(y * w + x)] = m;
        map[static_cast<size_t>(y * w + x)] = 128;
    };
    for (int x = 1; x <= 9; ++x) put(x, 2, 10);
    put(5, 2, 100);
    put(2, 3, 10);
    put(2, 4, 10);
    put(2, 5, 3);  // below the low threshold: the branch's weak tip
    // With high ratio 1.0 the high threshold is top - 1 = 99, low 10.
    struct Case {
        bool secondStrong;
        std::vector<int> lit;  // x + 100 * y of the accepted pixels
    } cases[] = {
        {false, {205, 206, 207, 208, 209}},
        {true, {101 + 100, 102 + 100, 103 + 100, 104 + 100, 205, 206, 207, 208, 209, 302, 402}},
    };
    for (const Case& c : cases) {
        std::vector<int> m = mag;
        std::vector<unsigned char> mp = map;
        if (c.secondStrong) {
            m[static_cast<size_t>(4 * w + 2)] = 100;
        }
        CCanyEdge().Hysteresis(m.data(), w, h, 0.1, 1.0, mp.data());
        std::vector<int> lit;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned char v = mp[static_cast<size_t>(y * w + x)];
                EXPECT_TRUE(v == 0 || v == 255);
                if (v == 255) lit.push_back(x + 100 * y);
            }
        std::vector<int> want = c.lit;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(lit, want) << c.secondStrong;

        // CDetectEdge follows the same single path on an image map.
        CRawImage imageMap;
        imageMap.Init(w, h, 8, 300);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) imageMap.m_lpRows[y][x] = map[static_cast<size_t>(y * w + x)];
        CDetectEdge().Hysteresis(m.data(), 0.1, 1.0, imageMap);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(imageMap.m_lpRows[y][x], mp[static_cast<size_t>(y * w + x)]) << x << "," << y;
    }
}

TEST(CannyEdgeTest, FullTraceReachesEveryBranchInTheOrderOfTheRecursion) {
    // Random candidate maps against the recursive form.
    pxtest::Lcg rng(17);
    for (int round = 0; round < 40; ++round) {
        const int w = rng.Range(3, 14), h = rng.Range(3, 14);
        std::vector<int> mag(static_cast<size_t>(w * h));
        std::vector<unsigned char> map(static_cast<size_t>(w * h));
        for (size_t i = 0; i < map.size(); ++i) {
            map[i] = rng.Range(0, 9) < 6 ? 128 : 0;
            mag[i] = rng.Range(0, 20);
        }
        std::vector<unsigned char> ref = map;
        const int sx = rng.Range(0, w - 1), sy = rng.Range(0, h - 1);
        CCanyEdge().TraceEdge(sy, sx, 6, map.data(), mag.data(), w, h);
        TraceRecursive(sy, sx, 6, ref.data(), mag.data(), w, h);
        ASSERT_EQ(map, ref) << round;
    }

    // A serpentine edge of half a million pixels: deeper than any thread's
    // stack would take as recursion.
    const int w = 1001, h = 1001;
    std::vector<int> mag(static_cast<size_t>(w) * h, 50);
    std::vector<unsigned char> map(static_cast<size_t>(w) * h, 0);
    int candidates = 0;
    for (int y = 1; y < h - 1; y += 2) {
        for (int x = 1; x < w - 1; ++x) map[static_cast<size_t>(y) * w + x] = 128;
        candidates += w - 2;
        if (y + 2 < h - 1) {
            const int x = (y / 2) % 2 == 0 ? w - 2 : 1;
            map[static_cast<size_t>(y + 1) * w + x] = 128;
            ++candidates;
        }
    }
    map[static_cast<size_t>(w) + 1] = 255;
    CCanyEdge().TraceEdge(1, 1, 10, map.data(), mag.data(), w, h);
    int lit = 0;
    for (unsigned char v : map) lit += v == 255;
    EXPECT_EQ(lit, candidates);
    EXPECT_EQ(std::count(map.begin(), map.end(), 128), 0);
}

// ---- all three detectors ----

TEST(CannyEdgeTest, BorderPixelsAreNeverEdges) {
    // Noise everywhere, a card scene, and ratios that keep nearly every
    // candidate: the frame still stays white.
    CRawImage scene;
    pxtest::DrawCard(scene, 120, 80, 9);
    pxtest::AddNoise(scene, 40, 2);
    CRawImage noise;
    pxtest::RandomGray(noise, 64, 40, 5);
    for (CRawImage* src : {&scene, &noise}) {
        CRawImage copy = *src, a, b, c;
        CCanyEdge().CannyFilter(copy, a, 1.0, 0.1, 0.1);
        CCanyEdge().CannyFilter(copy, b, 0.2, 0.1, 0.1);
        CDetectEdge().GetCannyResult(*src, 0.1, 0.1, c);
        CRawImage d;
        EXPECT_EQ(CDetectEdge().GetEdgeBase(*src, *src, 0.1, 0.1, d), 0);
        for (CRawImage* e : {&a, &b, &c, &d}) {
            ASSERT_EQ(e->m_nWidth, src->m_nWidth);
            EXPECT_TRUE(BorderIsWhite(*e));
            EXPECT_GT(CountValue(*e, 0), 100);
        }
    }
}

TEST(CannyEdgeTest, StepEdgeLiesWhereOpenCVFindsIt) {
    struct Case {
        double x0, slope;
        bool transposed;
    } cases[] = {{40.3, 0.0, false}, {30.0, 0.35, false}, {50.0, -0.6, false}, {20.5, 0.2, true}, {45.0, -0.9, true}};
    for (const Case& c : cases) {
        const int w = 96, h = 72;
        CRawImage img;
        DrawStep(img, w, h, c.x0, c.slope, c.transposed, 60, 190);
        cv::Mat blurred, reference;
        cv::GaussianBlur(AsMat(img), blurred, cv::Size(7, 7), 1.0, 1.0, cv::BORDER_REPLICATE);
        cv::Canny(blurred, reference, 40, 120, 3, true);

        CRawImage src = img, ours, box;
        CCanyEdge().CannyFilter(src, ours, 1.0, 0.5, 0.8);
        ASSERT_EQ(CDetectEdge().GetCannyResult(img, 0.75, 0.9, box), 0);
        // Along the step (rows, or columns when transposed), away from the
        // image border. The Gaussian map lies within 1 of OpenCV's; the box
        // mean makes a ramp whose flat gradient leaves runs of maxima up to
        // 2 either side, centred on the step.
        for (CRawImage* e : {&ours, &box}) {
            const bool gauss = e == &ours;
            int lines = 0, matched = 0;
            for (int a = 8; a < (c.transposed ? w : h) - 8; ++a) {
                std::vector<int> mine, theirs;
                for (int b = 4; b < (c.transposed ? h : w) - 4; ++b) {
                    const int x = c.transposed ? a : b, y = c.transposed ? b : a;
                    if (Px(*e, x, y) == 0) mine.push_back(b);
                    if (reference.at<unsigned char>(y, x) == 255) theirs.push_back(b);
                }
                for (int m : mine) {
                    int nearest = 1000;
                    for (int t : theirs) nearest = std::min(nearest, std::abs(m - t));
                    EXPECT_LE(nearest, gauss ? 1 : 3) << "line " << a << " at " << m << " slope " << c.slope;
                }
                if (theirs.empty()) continue;
                ++lines;
                if (mine.empty()) continue;
                ++matched;
                double sumMine = 0, sumTheirs = 0;
                for (int m : mine) sumMine += m;
                for (int t : theirs) sumTheirs += t;
                EXPECT_NEAR(sumMine / mine.size(), sumTheirs / theirs.size(), 1.0) << "line " << a;
            }
            EXPECT_GT(lines, 30);
            EXPECT_GE(matched * 10, lines * 9) << "slope " << c.slope << (gauss ? " gauss" : " box");
        }
    }
}

// ---- CCanny and CDetectEdge ----

TEST(CannyEdgeTest, CannyLeavesTheDestinationOfSmallOrNonGrayImages) {
    struct Case {
        int width, height, bits;
        bool written;
    } cases[] = {{9, 40, 8, false}, {40, 9, 8, false}, {10, 10, 8, true}, {40, 30, 24, false}, {40, 30, 1, false}};
    for (const Case& c : cases) {
        CRawImage src;
        src.Init(c.width, c.height, c.bits, 200);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < src.m_nLineBytes; ++x) src.m_lpRows[y][x] = static_cast<unsigned char>(x < 5 ? 0 : 200);
        CRawImage dst;
        pxtest::MakeColor(dst, 5, 4, 1, 2, 3);
        CCanny().Canny(src, 1.0, 0.75, 0.9, dst);
        if (!c.written) {
            EXPECT_EQ(dst.m_nWidth, 5) << c.width << "x" << c.height;
            EXPECT_EQ(dst.m_nBitCount, 24);
            EXPECT_EQ(dst.m_lpRows[3][14], 3);
            continue;
        }
        EXPECT_EQ(dst.m_nWidth, c.width);
        EXPECT_EQ(dst.m_nBitCount, 8);
        EXPECT_EQ(dst.m_nXDpi, 300);
        EXPECT_TRUE(BorderIsWhite(dst));
        EXPECT_GT(CountValue(dst, 0), 0);
    }
}

TEST(CannyEdgeTest, CannySmoothsWithATruncatedSevenTapBox) {
    CRawImage src;
    pxtest::RandomGray(src, 13, 11, 8);
    std::vector<unsigned char> smoothed(13 * 11);
    CCanny().GaussianSmooth(src, smoothed.data());
    // Rows first, each truncated, then columns; taps inside the image only.
    std::vector<int> rows(13 * 11);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 13; ++x) {
            int s = 0, n = 0;
            for (int t = std::max(0, x - 3); t <= std::min(12, x + 3); ++t, ++n) s += Px(src, t, y);
            rows[y * 13 + x] = s / n;
        }
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 13; ++x) {
            int s = 0, n = 0;
            for (int t = std::max(0, y - 3); t <= std::min(10, y + 3); ++t, ++n) s += rows[t * 13 + x];
            ASSERT_EQ(smoothed[static_cast<size_t>(y * 13 + x)], s / n) << x << "," << y;
        }
}

TEST(CannyEdgeTest, EdgeResultCropsACopyAndRefusesNonGrayImages) {
    CRawImage src;
    pxtest::DrawCard(src, 200, 140, 4);
    const CRawImage before = src;
    CDetectEdge detect;
    const tagRECT rect = {20, 30, 150, 100};
    CRawImage edges, expected, crop;
    EXPECT_EQ(detect.GetEdgeResult(src, rect, 0.75, 0.9, edges), 0);
    src.Crop(&crop, rect);
    EXPECT_EQ(detect.GetCannyResult(crop, 0.75, 0.9, expected), 0);
    ASSERT_EQ(edges.m_nWidth, 130);
    ASSERT_EQ(edges.m_nHeight, 70);
    for (int y = 0; y < 70; ++y) ASSERT_EQ(std::memcmp(edges.m_lpRows[y], expected.m_lpRows[y], 130), 0);
    for (int y = 0; y < 140; ++y) ASSERT_EQ(std::memcmp(src.m_lpRows[y], before.m_lpRows[y], 200), 0);

    // Other depths: 1, the destination untouched; GetEdgeResult still 0.
    CRawImage colour;
    src.GrayToTrueColor(&colour);
    CRawImage dst;
    pxtest::MakeGray(dst, 3, 3, 9);
    EXPECT_EQ(detect.GetCannyResult(colour, 0.75, 0.9, dst), 1);
    EXPECT_EQ(detect.GetEdgeResult(colour, rect, 0.75, 0.9, dst), 0);
    EXPECT_EQ(dst.m_nWidth, 3);
    EXPECT_EQ(Px(dst, 1, 1), 9);
}

TEST(CannyEdgeTest, ImagesWithoutCandidatesGiveWhiteMaps) {
    // The box means of a uniform image are exact; the Gaussian's truncated
    // double sums are exact only for black.
    for (int value : {0, 128}) {
        CRawImage flat;
        pxtest::MakeGray(flat, 30, 20, value);
        CRawImage b, c;
        CDetectEdge().GetCannyResult(flat, 0.75, 0.9, b);
        CDetectEdge().GetEdgeBase(flat, flat, 0.75, 0.9, c);
        EXPECT_EQ(CountValue(b, 255), 600) << value;
        EXPECT_EQ(CountValue(c, 255), 600) << value;
    }
    CRawImage black, a;
    pxtest::MakeGray(black, 30, 20, 0);
    CCanyEdge().CannyFilter(black, a, 1.0, 0.5, 0.8);
    EXPECT_EQ(CountValue(a, 255), 600);
}

TEST(CannyEdgeTest, DetectEdgeOperatorsOnHandMadeImages) {
    CDetectEdge d;
    // Kirsch: a step of 10 between columns 1 and 2 of a 6 x 5 image.
    CRawImage step;
    pxtest::MakeGray(step, 6, 5, 10);
    pxtest::FillGrayRect(step, 0, 0, 2, 5, 0);
    CRawImage out;
    ASSERT_EQ(d.GetKirschEdge(step, out), 0);
    EXPECT_EQ(Px(out, 1, 2), 255 - 150);  // 5 * 30
    EXPECT_EQ(Px(out, 2, 2), 255 - 90);   // 5 * 30 - 3 * 20
    EXPECT_EQ(Px(out, 4, 2), 255);
    EXPECT_EQ(Px(out, 0, 2), 255);        // the frame has no response
    CRawImage binary;
    pxtest::MakeBinary(binary, 8, 8);
    EXPECT_EQ(d.GetKirschEdge(binary, out), 1);

    // SUSAN: the one pixel 2 from every border of a 5 x 5 image, with k of
    // its neighbours near its own grey level.
    for (int k : {0, 1, 3, 4, 8}) {
        CRawImage img;
        pxtest::MakeGray(img, 5, 5, 200);
        Px(img, 2, 2) = 100;
        const int ring[8][2] = {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}};
        for (int i = 0; i < k; ++i) Px(img, ring[i][0], ring[i][1]) = static_cast<unsigned char>(i % 2 ? 90 : 110);
        ASSERT_EQ(d.GetSusanResult(img, out), 0);
        EXPECT_EQ(Px(out, 2, 2), k >= 1 && k <= 3 ? 0 : 255) << k;
        EXPECT_EQ(CountValue(out, 255), 24 + (k >= 1 && k <= 3 ? 0 : 1));
    }

    // Contrast stretch: 50..150 to 0..255; a range of 221 is copied, and so
    // is a single grey level.
    CRawImage img;
    pxtest::MakeGray(img, 3, 1, 50);
    Px(img, 1, 0) = 100;
    Px(img, 2, 0) = 150;
    ASSERT_EQ(d.ContrastStretch(img, out), 0);
    EXPECT_EQ(Px(out, 0, 0), 0);
    EXPECT_EQ(Px(out, 1, 0), 127);
    EXPECT_EQ(Px(out, 2, 0), 255);
    Px(img, 0, 0) = 20;
    Px(img, 2, 0) = 20 + 221;
    ASSERT_EQ(d.ContrastStretch(img, out), 0);
    EXPECT_EQ(Px(out, 1, 0), 100);
    pxtest::MakeGray(img, 3, 1, 77);
    ASSERT_EQ(d.ContrastStretch(img, out), 0);
    EXPECT_EQ(Px(out, 1, 0), 77);

    // Equalisation: cumulative share times 255, truncated.
    pxtest::MakeGray(img, 2, 2, 0);
    Px(img, 1, 0) = 0;
    Px(img, 0, 1) = 100;
    Px(img, 1, 1) = 200;
    ASSERT_EQ(d.GrayHistogram(img, out), 0);
    EXPECT_EQ(Px(out, 0, 0), 127);
    EXPECT_EQ(Px(out, 0, 1), 191);
    EXPECT_EQ(Px(out, 1, 1), 255);

    // Laplace: rows as long as the bytes per line.
    pxtest::MakeGray(img, 3, 3, 0);
    Px(img, 1, 1) = 10;
    Px(img, 2, 2) = 4;
    std::vector<std::vector<int>> lap;
    ASSERT_EQ(d.GetLaplaceEdge(img, lap), 0);
    ASSERT_EQ(lap.size(), 3u);
    EXPECT_EQ(lap[1].size(), 4u);
    EXPECT_EQ(lap[1][1], 76);
    EXPECT_EQ(lap[0][0], 0);

    // Colour gradient: Euclidean distances, truncated; gray input refused.
    CRawImage colour;
    pxtest::MakeColor(colour, 3, 3, 0, 0, 0);
    colour.m_lpRows[1][6] = 3;
    colour.m_lpRows[1][7] = 4;  // right neighbour of the centre: (3, 4, 0)
    colour.m_lpRows[2][3] = 1;
    colour.m_lpRows[2][4] = 1;
    colour.m_lpRows[2][5] = 1;  // below the centre: (1, 1, 1)
    int gx[9], gy[9], mag[9];
    ASSERT_EQ(d.GetColorEdgeBase(colour, gx, gy, mag), 0);
    EXPECT_EQ(gx[4], 5);
    EXPECT_EQ(gy[4], 1);  // sqrt(3) = 1.73
    EXPECT_EQ(mag[4], 5);
    EXPECT_EQ(d.GetColorEdgeBase(step, gx, gy, mag), 1);

    // Colour regions: similar neighbours join, others are boundary (2) and
    // start nothing; the next unvisited pixel starts a new region.
    pxtest::MakeColor(colour, 5, 1, 0, 0, 0);
    const int greys[5] = {0, 9, 30, 39, 39};
    for (int x = 0; x < 5; ++x)
        for (int ch = 0; ch < 3; ++ch) colour.m_lpRows[0][3 * x + ch] = static_cast<unsigned char>(greys[x]);
    ASSERT_EQ(d.GetColorEdge(colour, out), 0);
    const int want[5] = {255, 255, 2, 255, 255};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Px(out, x, 0), want[x]) << x;
}

TEST(CannyEdgeTest, EdgeBaseSmoothsWithABoxAndInverts) {
    CRawImage img;
    DrawStep(img, 60, 40, 30.2, 0.0, false, 50, 200);
    CRawImage bin;
    pxtest::MakeBinary(bin, 60, 40);
    CRawImage out;
    CDetectEdge d;
    EXPECT_EQ(d.GetEdgeBase(img, bin, 0.75, 0.9, out), 1);
    ASSERT_EQ(d.GetEdgeBase(bin, img, 0.75, 0.9, out), 0);
    ASSERT_EQ(out.m_nWidth, 60);
    // The box ramp leaves a run of maxima centred on the step.
    for (int y = 1; y < 39; ++y) {
        int n = 0, sum = 0;
        for (int x = 0; x < 60; ++x)
            if (Px(out, x, y) == 0) {
                ++n;
                sum += x;
                EXPECT_NEAR(x, 30, 3) << y;
            }
        ASSERT_GT(n, 0) << y;
        EXPECT_NEAR(static_cast<double>(sum) / n, 30, 1) << y;
    }
    // The box of sigma 1 has 7 taps: a single bright pixel spreads over a
    // 7 x 7 square.
    CRawImage dot;
    pxtest::MakeGray(dot, 15, 15, 0);
    Px(dot, 7, 7) = 245;
    ASSERT_EQ(d.GaussianSmooth(dot, 1.0, out), 0);
    EXPECT_EQ(Px(out, 7, 7), 245 / 7 / 7);
    EXPECT_EQ(Px(out, 4, 10), 245 / 7 / 7);
    EXPECT_EQ(Px(out, 3, 7), 0);
    EXPECT_EQ(CountValue(out, 245 / 7 / 7), 49);
}
