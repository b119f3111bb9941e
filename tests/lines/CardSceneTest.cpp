#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/MeasuresDraw.h"

namespace {

// 5 x 5 box mean (truncated) of the interior, then the Sobel magnitude.
std::vector<int> SmoothedSobel(const CRawImage& img) {
    const int w = img.m_nWidth, h = img.m_nHeight;
    std::vector<int> s(static_cast<size_t>(w) * h, 0), g(static_cast<size_t>(w) * h, 0);
    for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < w - 2; ++x) {
            int sum = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) sum += img.m_lpRows[y + dy][x + dx];
            s[static_cast<size_t>(y) * w + x] = sum / 25;
        }
    auto at = [&](int x, int y) { return s[static_cast<size_t>(y) * w + x]; };
    for (int y = 3; y < h - 3; ++y)
        for (int x = 3; x < w - 3; ++x) {
            const int gx = (at(x + 1, y - 1) + 2 * at(x + 1, y) + at(x + 1, y + 1)) -
                           (at(x - 1, y - 1) + 2 * at(x - 1, y) + at(x - 1, y + 1));
            const int gy = (at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1)) -
                           (at(x - 1, y - 1) + 2 * at(x, y - 1) + at(x + 1, y - 1));
            g[static_cast<size_t>(y) * w + x] = static_cast<int>(std::sqrt(static_cast<double>(gx * gx + gy * gy)));
        }
    return g;
}

}  // namespace

// The scenes' blur must leave edges sharp enough for ridge-based edge
// detectors: along a card side many rows have a gradient peak at least 8
// above both neighbours across the edge.
TEST(CardScene, BlurredSidesKeepGradientRidges) {
    const pxtest::CardScene scene = pxtest::RotatedCardScene(7.0);
    CRawImage img;
    pxtest::DrawCardScene(img, scene);
    const std::vector<int> g = SmoothedSobel(img);
    double cx[4], cy[4];
    scene.Corners(cx, cy);
    int rows = 0, ridges = 0;
    // The left side runs from the top-left to the bottom-left corner.
    for (int y = static_cast<int>(cy[0]) + 20; y < static_cast<int>(cy[3]) - 20; ++y) {
        const double t = (y - cy[0]) / (cy[3] - cy[0]);
        const int ex = static_cast<int>(cx[0] + t * (cx[3] - cx[0]));
        int best = ex - 5;
        for (int x = ex - 5; x <= ex + 5; ++x)
            if (g[static_cast<size_t>(y) * scene.width + x] > g[static_cast<size_t>(y) * scene.width + best]) best = x;
        const int* row = &g[static_cast<size_t>(y) * scene.width];
        ++rows;
        if (row[best] - row[best - 1] >= 8 && row[best] - row[best + 1] >= 8) ++ridges;
    }
    ASSERT_GT(rows, 300);
    EXPECT_GT(ridges, rows / 4) << ridges << " of " << rows;
}

TEST(CardScene, CornersAndCoverage) {
    // Upright: the corners are the card's box; the card is light inside and
    // the ground dark outside; the round scene fills its corner less.
    pxtest::CardScene upright = pxtest::RotatedCardScene(0);
    upright.text = false;
    double x[4], y[4];
    upright.Corners(x, y);
    EXPECT_DOUBLE_EQ(x[0], 320);
    EXPECT_DOUBLE_EQ(y[0], 158);
    EXPECT_DOUBLE_EQ(x[2], 960);
    EXPECT_DOUBLE_EQ(y[2], 562);
    CRawImage img;
    pxtest::DrawCardScene(img, upright);
    EXPECT_NEAR(img.m_lpRows[360][640], 200, 3);
    EXPECT_LT(img.m_lpRows[100][100], 120);

    pxtest::CardScene round = pxtest::RoundedCardScene(40);
    round.text = false;
    CRawImage rounded;
    pxtest::DrawCardScene(rounded, round);
    EXPECT_GT(img.m_lpRows[165][327], 180);
    EXPECT_LT(rounded.m_lpRows[165][327], 130);

    // Cut: the card runs off the right edge.
    CRawImage cut;
    pxtest::CardScene c = pxtest::CutCardScene();
    c.text = false;
    pxtest::DrawCardScene(cut, c);
    EXPECT_NEAR(cut.m_lpRows[360][1279], 200, 3);
}
