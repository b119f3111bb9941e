#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "image/core/RawImage.h"
#include "lines/edges/RnfaLines.h"
#include "support/MeasuresDraw.h"
#include "support/TestSupport.h"

namespace {

void BlurredCard(CRawImage& image, int width, int height) {
    pxtest::DrawCard(image, width, height, 5);
    cv::Mat m(height, width, CV_8UC1, image.m_lpBits, static_cast<size_t>(image.m_nLineBytes));
    cv::GaussianBlur(m, m, cv::Size(0, 0), 1.0);
}

// The callers' record shape: nine integers.
struct CallerLine {
    int x1, y1, x2, y2, angle, length, score, deviation, orientation;
};

MyLine Line(double sx, double sy, double ex, double ey, int type, float slope, int pixels) {
    MyLine l;
    l.startX = sx;
    l.startY = sy;
    l.endX = ex;
    l.endY = ey;
    l.equation = RNFALineEquation{type, slope, 0.0f};
    for (int i = 0; i < pixels; ++i) l.pixels.push_back(MyPoint{i, 0});
    return l;
}

// An edge detector set up by hand for the chain walk: all direction codes
// 0, the given minimum chain length.
void HandEdge(RNFAEdge& edge, int width, int height, int minChain) {
    edge.m_nWidth = width;
    edge.m_nHeight = height;
    edge.m_nMinChainLength = minChain;
    edge.m_nDirRows = height;
    edge.m_nDirCols = width;
    edge.m_dirCodes.assign(static_cast<size_t>(width) * height, 0);
    edge.m_dirRows.resize(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) edge.m_dirRows[static_cast<size_t>(y)] = edge.m_dirCodes.data() + y * width;
}

}  // namespace

TEST(RnfaLinesTest, DerivedLengths) {
    const struct {
        int w, h, chain, line;
    } cases[] = {{400, 300, 14, 11}, {10, 10, 6, 4}, {12, 9, 6, 5}, {1, 1, 0, 0}, {2000, 1500, 18, 14}};
    for (const auto& c : cases) {
        EXPECT_EQ(RNFAEdge::MinChainLength(c.w, c.h), c.chain) << c.w;
        EXPECT_EQ(RNFALines::MinLineLength(c.w, c.h), c.line) << c.w;
    }
}

TEST(RnfaLinesTest, LineTranOrientationsAndScale) {
    const struct {
        int type;
        float slope;
        int angle;
    } cases[] = {
        {1, 0.0f, 180}, {2, 0.0f, 90}, {1, -1.0f, 44}, {1, 1.0f, 136}, {2, 1e-7f, 90},
        {2, 1.0f, 134}, {2, -1.0f, 44}, {1, -0.2f, 11},
    };
    for (const auto& c : cases) {
        RnfaLineRecord r;
        ASSERT_EQ(RNFALines::LineTran(Line(10, 20, 30, 20, c.type, c.slope, 12), r, 1.0f), 1);
        EXPECT_EQ(r.angle, c.angle) << c.type << " " << c.slope;
    }
    // Scale 0.5 doubles the coordinates, truncated toward zero.
    RNFALines rn(120);
    rn.m_vecLines.push_back(Line(10.7, 20.2, 30.4, 20.9, 1, 0.0f, 12));
    rn.m_vecLines.push_back(Line(50.3, 5.0, 50.9, 80.0, 2, 0.0f, 12));
    rn.m_vecLines.push_back(Line(1, 1, 5, 5, 1, 0.0f, 0));  // no pixels: no record
    std::vector<CallerLine> lines(3, CallerLine{9, 9, 9, 9, 9, 9, 9, 9, 9});
    EXPECT_EQ(rn.GetLine(lines, 0.5f, 3), 1);
    ASSERT_EQ(lines.size(), 2u);
    const CallerLine& a = lines[0];
    EXPECT_TRUE(a.x1 == 21 && a.y1 == 40 && a.x2 == 60 && a.y2 == 41) << a.x1 << " " << a.y1 << " " << a.x2;
    EXPECT_EQ(a.length, static_cast<int>(std::sqrt(19.7 * 19.7 + 0.7 * 0.7) / 0.5));
    EXPECT_EQ(a.angle, 180);
    EXPECT_TRUE(a.score == 0 && a.deviation == 0 && a.orientation == 0);
    EXPECT_TRUE(lines[1].x1 == 100 && lines[1].x2 == 101 && lines[1].angle == 90);
    // Direction: 1 type 1 only, 2 type 2 only, anything else both.
    const struct {
        int direction;
        size_t count;
    } dirs[] = {{1, 1}, {2, 1}, {3, 2}, {0, 2}, {7, 2}, {-1, 2}};
    for (const auto& d : dirs) {
        rn.GetLine(lines, 1.0f, d.direction);
        EXPECT_EQ(lines.size(), d.count) << d.direction;
    }
    rn.GetLine(lines, 1.0f, 2);
    EXPECT_EQ(lines[0].angle, 90);
    // VsGetLine drops diagonal orientations and reports an empty list.
    rn.m_vecLines = {Line(0, 0, 10, 10, 1, -1.0f, 12)};
    EXPECT_EQ(rn.VsGetLine(lines, 1.0f, 3), 0);
    EXPECT_TRUE(lines.empty());
    rn.m_vecLines = {Line(0, 0, 10, 0, 1, 0.0f, 12)};
    EXPECT_EQ(rn.VsGetLine(lines, 1.0f, 3), 1);
}

TEST(RnfaLinesTest, LeastSquaresByHand) {
    // y = 2x + 1 and x = -0.5y + 3: exact fits, type from the first and fifth points.
    std::vector<MyPoint> rising, steep;
    for (int i = 0; i < 8; ++i) {
        rising.push_back(MyPoint{i, 2 * i + 1});
        steep.push_back(MyPoint{3 - i, 2 * i});
    }
    RNFALineEquation e = {0, 0.0f, 0.0f};
    double err = 0.0;
    RNFALines::LeastSquaresLineFit(rising.data(), 8, e, err);
    EXPECT_EQ(e.type, 2);  // |dx| 4 < |dy| 8
    EXPECT_FLOAT_EQ(e.slope, 0.5f);
    EXPECT_FLOAT_EQ(e.intercept, -0.5f);
    EXPECT_LE(err, 1e-5);
    std::vector<MyPoint> flat;
    for (int i = 0; i < 6; ++i) flat.push_back(MyPoint{3 * i, i % 2});
    RNFALines::LeastSquaresLineFit(flat.data(), 6, e, err);
    EXPECT_EQ(e.type, 1);
    // Least squares of (0,0) (3,1) (6,0) (9,1) (12,0) (15,1): slope 1/35,
    // intercept 2/7, largest residual 22/35.
    EXPECT_NEAR(e.slope, 1.0 / 35.0, 1e-6);
    EXPECT_NEAR(e.intercept, 2.0 / 7.0, 1e-6);
    EXPECT_NEAR(err, 22.0 / 35.0, 1e-6);
    // Four points or fewer: no fit, the largest error.
    const RNFALineEquation before = e;
    RNFALines::LeastSquaresLineFit(flat.data(), 4, e, err);
    EXPECT_EQ(err, static_cast<double>(FLT_MAX));
    EXPECT_EQ(e.slope, before.slope);
}

TEST(RnfaLinesTest, BinomialTail) {
    // Against the sum of the terms formed directly.
    const struct {
        int n, k;
    } cases[] = {{3, 1}, {20, 5}, {40, 40}, {60, 0}, {100, 30}};
    for (const auto& c : cases) {
        double expect = 0.0;
        for (int m = c.k; m <= c.n; ++m)
            expect += std::exp(std::lgamma(c.n + 1.0) - std::lgamma(m + 1.0) - std::lgamma(c.n - m + 1.0) +
                               m * std::log(0.125) + (c.n - m) * std::log(0.875));
        EXPECT_NEAR(RNFALines::BinProbability(c.n, c.k, 0.125) / expect, 1.0, 1e-9) << c.n << " " << c.k;
    }
    EXPECT_DOUBLE_EQ(RNFALines::BinProbability(3, 1, 0.5), 0.875);
}

TEST(RnfaLinesTest, ValidityTestOnAlignment) {
    // 100 x 100 pixels, level-line angles all 0: a horizontal line is
    // aligned, a line at 60 degrees is not, and 8 M pixels pass untested.
    RNFALines rn(120);
    rn.m_nWidth = 100;
    rn.m_nHeight = 100;
    rn.m_nMinLineLength = 11;
    rn.m_dNfaFactor = 1e8;
    ASSERT_EQ(rn.m_matAngle.init(100, 100), 1);
    auto make = [](double sx, double sy, double ex, double ey, int n) {
        MyLine l = Line(sx, sy, ex, ey, 1, 0.0f, 0);
        for (int i = 0; i < n; ++i) l.pixels.push_back(MyPoint{i % 100, 5});
        return l;
    };
    rn.m_vecLines = {
        make(0, 5, 40, 5, 40),       // aligned: kept
        make(0, 0, 20, 34.64, 40),   // 60 degrees off: dropped
        make(0, 0, 20, 34.64, 88),   // 8 M: kept without a test
        make(0, 0, 20, 34.64, 87),   // one fewer: tested and dropped
        make(0, 5, 40, 5, 10),       // fewer than M: dropped
        make(40, 5, 0, 5, 40),       // opposite ends: still aligned
    };
    rn.CheckLineValidity();
    ASSERT_EQ(rn.m_vecLines.size(), 3u);
    EXPECT_EQ(rn.m_vecLines[0].pixels.size(), 40u);
    EXPECT_EQ(rn.m_vecLines[1].pixels.size(), 88u);
    EXPECT_EQ(rn.m_vecLines[2].startX, 40.0);
    // Angles pi away count as opposite and keep the line too.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) rn.m_matAngle.data[y][x] = 3.14159;
    rn.m_vecLines = {make(0, 5, 40, 5, 40)};
    rn.CheckLineValidity();
    EXPECT_EQ(rn.m_vecLines.size(), 1u);
}

TEST(RnfaLinesTest, ChainsOfTheMinimumLengthAreDropped) {
    for (int length : {14, 15}) {
        RNFAEdge edge(120);
        HandEdge(edge, 40, 10, 14);
        CRawImage map;
        pxtest::MakeGray(map, 40, 10, 0);
        std::vector<MyPoint> pixels;
        for (int x = 5; x < 5 + length; ++x) {
            map.m_lpRows[4][x] = 255;
            pixels.push_back(MyPoint{x, 4});
        }
        // Seeded in the middle: the forward walk goes right, the backward
        // one left, and the chain runs from the left end to the right end.
        std::swap(pixels[0], pixels[7]);
        std::vector<RnfaChain> chains;
        ASSERT_EQ(edge.ExtractEdgeChain(&map, pixels, chains), 1);
        ASSERT_EQ(chains.size(), length == 15 ? 1u : 0u) << length;
        if (length == 15) {
            EXPECT_EQ(chains[0].size(), 15u);
            EXPECT_EQ(chains[0].front().x, 19);
            EXPECT_EQ(chains[0][7].x, 12);
            EXPECT_EQ(chains[0].back().x, 5);
        }
    }
}

TEST(RnfaLinesTest, WalkTakesOneStepAgainstTheDirection) {
    RNFAEdge edge(120);
    HandEdge(edge, 10, 10, 2);
    ASSERT_EQ(edge.BuildEightNeighborhood(), 1);
    CRawImage map;
    pxtest::MakeGray(map, 10, 10, 0);
    // (4,4) code 0; right neighbour code 8 (incompatible), then its right
    // neighbour code 8 too.
    map.m_lpRows[4][5] = 255;
    map.m_lpRows[4][6] = 255;
    edge.m_dirRows[4][5] = 8;
    edge.m_dirRows[4][6] = 0;
    edge.m_dirRows[5][6] = 0;
    int x = 4, y = 4;
    bool flag = true;
    ASSERT_EQ(edge.Search(x, y, map.m_lpRows, flag), 1);
    EXPECT_TRUE(x == 5 && y == 4 && !flag);
    map.m_lpRows[4][5] = 0;
    // From code 8 the next pixel (code 0) is incompatible and the flag is
    // down: no second step against the direction.
    EXPECT_EQ(edge.Search(x, y, map.m_lpRows, flag), 0);
    EXPECT_TRUE(x == 5 && y == 4);
    // The border stops a walk without touching the flag.
    x = 0;
    flag = true;
    EXPECT_EQ(edge.Search(x, y, map.m_lpRows, flag), 0);
    EXPECT_TRUE(flag);
}

TEST(RnfaLinesTest, FlatImagesGiveNothing) {
    CRawImage gray, colour, binary, empty;
    pxtest::MakeGray(gray, 200, 150, 128);
    pxtest::MakeColor(colour, 200, 150, 30, 90, 200);
    pxtest::MakeBinary(binary, 200, 150);
    pxtest::FillBinaryRect(binary, 50, 50, 150, 100);
    for (CRawImage* image : {&gray, &colour, &binary, &empty}) {
        RNFALines rn(120);
        EXPECT_EQ(rn.Process(image), 0);
        std::vector<CallerLine> lines(1);
        EXPECT_EQ(rn.GetLine(lines, 1.0f, 3), 1);
        EXPECT_TRUE(lines.empty());
    }
    RNFALines rn(120);
    EXPECT_EQ(rn.Process(nullptr), 0);
    // Fewer than 108 pixels: a minimum line length of 4, no fit ever succeeds.
    CRawImage tiny;
    pxtest::MakeGray(tiny, 12, 8, 200);
    pxtest::FillGrayRect(tiny, 6, 0, 12, 8, 20);
    EXPECT_EQ(rn.Process(&tiny), 0);
}

TEST(RnfaLinesTest, CardSidesFound) {
    // Card plate of DrawCard at 400 x 300: x 32..368, y 32..268; gray and
    // colour input alike.
    CRawImage card, colour;
    BlurredCard(card, 400, 300);
    card.GrayToTrueColor(&colour);
    for (CRawImage* image : {&card, &colour}) {
        RNFALines rn(120);
        ASSERT_EQ(rn.Process(image), 1);
        EXPECT_EQ(rn.m_nMinLineLength, 11);
        EXPECT_EQ(rn.Edge().m_nMinChainLength, 14);
        std::vector<CallerLine> lines;
        rn.GetLine(lines, 1.0f, 3);
        const struct {
            bool vertical;
            int at;
        } sides[] = {{true, 32}, {true, 368}, {false, 32}, {false, 268}};
        for (const auto& s : sides) {
            bool found = false;
            for (const CallerLine& l : lines) {
                const int a = s.vertical ? l.x1 : l.y1;
                const int b = s.vertical ? l.x2 : l.y2;
                const int orientation = s.vertical ? 90 : 180;
                if (std::abs(a - s.at) <= 2 && std::abs(b - s.at) <= 2 && l.length > 150 && l.angle == orientation)
                    found = true;
            }
            EXPECT_TRUE(found) << s.vertical << " " << s.at;
        }
        for (const CallerLine& l : lines) {
            EXPECT_TRUE(l.x1 >= 0 && l.x1 < 400 && l.x2 >= 0 && l.x2 < 400);
            EXPECT_TRUE(l.y1 >= 0 && l.y1 < 300 && l.y2 >= 0 && l.y2 < 300);
            EXPECT_TRUE(l.angle >= 1 && l.angle <= 180);
        }
        // Every chain is longer than the minimum, every line piece at least M.
        for (const RnfaChain& c : rn.Chains()) EXPECT_GT(c.size(), 14u);
        for (const MyLine& l : rn.Lines()) EXPECT_GE(l.pixels.size(), 11u);
    }
    // A reference magnitude below zero reads the tail's first entry; one
    // past the largest magnitude its last.
    for (int reference : {-10, 5000}) {
        RNFALines rn(reference);
        EXPECT_EQ(rn.Process(&card), 1) << reference;
    }
}

TEST(RnfaLinesTest, DrawSavesOnlyToTheGivenPath) {
    CRawImage card;
    BlurredCard(card, 200, 150);
    RNFAEdge edge(120);
    std::vector<RnfaChain> chains;
    edge.Process(&card, chains);
    ASSERT_FALSE(chains.empty());
    pxtest::TempDir dir;
    const std::string path = dir.file("chains.jpg");
    CRawImage colour;
    card.GrayToTrueColor(&colour);
    std::vector<char> p(path.begin(), path.end());
    p.push_back(0);
    edge.DrawRNFAEdge(colour, p.data(), chains);
    CRawImage saved;
    EXPECT_EQ(saved.Load(path.c_str()), 0);
    EXPECT_EQ(saved.m_nWidth, 200);
    // The image is left as the chains alone, white on black.
    EXPECT_EQ(colour.m_nBitCount, 24);
    const MyPoint& q = chains[0][0];
    EXPECT_EQ(colour.m_lpRows[q.y][3 * q.x], 255);
    EXPECT_EQ(colour.m_lpRows[0][0], 0);
    FILE* f = std::fopen("d://0.jpg", "rb");
    EXPECT_EQ(f, nullptr);
    if (f) std::fclose(f);
}
