#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "image/core/RawImage.h"
#include "image/measures/SkewEstimation.h"
#include "support/MeasuresDraw.h"

using pxtest::FillBinaryRect;

namespace {

// A line of n characters w x h: the left edges step evenly from left0 over
// span pixels, the tops drop evenly by drop pixels from top0 (rounded).
void DrawLine(CRawImage& image, int n, int w, int h, int left0, int span, int top0, int drop) {
    for (int i = 0; i < n; ++i) {
        const int left = left0 + static_cast<int>(std::lround(span * i / double(n - 1)));
        const int top = top0 + static_cast<int>(std::lround(drop * i / double(n - 1)));
        FillBinaryRect(image, left, top, left + w, top + h);
    }
}

struct Measured {
    int estimation;
    double estimationAngle;
    int calculate;
    double calculateAngle;
};

Measured MeasureBoth(CRawImage& image) {
    Measured m{0, 123.0, 0, 123.0};
    CSkewEstimation e;
    m.estimation = e.CalculateSkew(image, m.estimationAngle);
    CSkewCalculate c;
    m.calculate = c.CalculateSkew(image, m.calculateAngle);
    return m;
}

}  // namespace

TEST(SkewTest, OneLineOfTwelveCharactersGivesItsCentreSlope) {
    // End centres 300 apart; middle rows 95 and 107.
    CRawImage image;
    pxtest::MakeBinary(image, 600, 200);
    DrawLine(image, 12, 20, 30, 50, 300, 80, 12);
    const Measured m = MeasureBoth(image);
    EXPECT_EQ(m.estimation, 1);
    EXPECT_EQ(m.calculate, 1);
    EXPECT_DOUBLE_EQ(m.estimationAngle, std::atan(-0.04));
    EXPECT_DOUBLE_EQ(m.calculateAngle, std::atan(-0.04));
    EXPECT_DOUBLE_EQ(image.CalculateSkew(), std::atan(-0.04));
    EXPECT_DOUBLE_EQ(image.CalculateSkewEx(1, 50, 40, 6, 6, -1, 10000), std::atan(-0.04));
}

TEST(SkewTest, ChainsShorterThanFiveMeasureNothing) {
    // Many lines, each of groups of four characters too far apart to chain.
    CRawImage image;
    pxtest::MakeBinary(image, 900, 600);
    for (int line = 0; line < 6; ++line)
        for (int group = 0; group < 4; ++group) DrawLine(image, 4, 20, 30, 40 + group * 200, 84, 40 + line * 90, 4);
    const Measured m = MeasureBoth(image);
    EXPECT_EQ(m.estimation, 0);
    EXPECT_EQ(m.calculate, 0);
    EXPECT_EQ(m.estimationAngle, 123.0);  // untouched
    EXPECT_EQ(m.calculateAngle, 123.0);
    EXPECT_EQ(image.CalculateSkew(), 0.0);
}

TEST(SkewTest, ThreeChainsUseBottomEdgesAndFewerUseMiddleRows) {
    // Eight characters with equal tops growing from 30 to 37 pixels: the
    // middle rows of the end characters differ by 3, the bottoms by 7.
    auto drawLine = [](CRawImage& image, int top) {
        for (int i = 0; i < 8; ++i) FillBinaryRect(image, 40 + 28 * i, top, 60 + 28 * i, top + 30 + i);
    };
    const double dx = (40 + 28 * 7 + 10) - 50;
    CRawImage one;
    pxtest::MakeBinary(one, 400, 300);
    drawLine(one, 100);
    Measured m = MeasureBoth(one);
    EXPECT_DOUBLE_EQ(m.estimationAngle, std::atan(-3 / dx));
    EXPECT_DOUBLE_EQ(m.calculateAngle, std::atan(-3 / dx));

    CRawImage three;
    pxtest::MakeBinary(three, 400, 400);
    for (int line = 0; line < 3; ++line) drawLine(three, 60 + 100 * line);
    m = MeasureBoth(three);
    EXPECT_EQ(m.estimation, 1);
    EXPECT_DOUBLE_EQ(m.estimationAngle, std::atan(-7 / dx));
    EXPECT_DOUBLE_EQ(m.calculateAngle, std::atan(-7 / dx));
}

TEST(SkewTest, BandsFollowTheProjectionAndDropARunIntoTheLastRow) {
    CRawImage image;
    pxtest::MakeBinary(image, 300, 100);
    std::vector<tagRECT> components;
    for (int i = 0; i < 6; ++i) components.push_back(tagRECT{10 + 30 * i, 20, 30 + 30 * i, 50});
    // Boxes whose projection is still 6 x 1/7 in the last row.
    for (int i = 0; i < 6; ++i) components.push_back(tagRECT{10 + 30 * i, 86, 30 + 30 * i, 100});
    std::vector<tagRECT> bands;
    CSkewEstimation e;
    ASSERT_EQ(e.CalWordLinePos(image, components, bands), 1);
    ASSERT_EQ(bands.size(), 1u);
    // Six triangles sum to at least 1 (after truncation) from row 23 to 46.
    EXPECT_EQ(bands[0].left, 0);
    EXPECT_EQ(bands[0].right, 299);
    EXPECT_GT(bands[0].top, 20);
    EXPECT_LT(bands[0].bottom, 50);
    int first = -1, last = -1;
    for (int y = 20; y < 50; ++y) {
        const float t = 1.0f - static_cast<float>(std::abs(70 - 2 * y)) / 30.0f;
        if (static_cast<int>(6.0 * t) >= 1) {
            if (first < 0) first = y;
            last = y;
        }
    }
    EXPECT_EQ(bands[0].top, first);
    EXPECT_EQ(bands[0].bottom, last + 1);

    CSkewCalculate c;
    bands.clear();
    EXPECT_EQ(c.CalWordLinePos(image, components, bands), 1);
    EXPECT_EQ(bands.size(), 1u);
}

TEST(SkewTest, WidthAndMiddleRowLimitsDifferBetweenTheEstimators) {
    // Characters 5 pixels wide: too narrow for CSkewEstimation only.
    CRawImage narrow;
    pxtest::MakeBinary(narrow, 600, 200);
    DrawLine(narrow, 12, 5, 30, 50, 300, 80, 12);
    Measured m = MeasureBoth(narrow);
    EXPECT_EQ(m.estimation, 0);
    EXPECT_EQ(m.calculate, 1);
    EXPECT_NEAR(m.calculateAngle, std::atan(-12 / 300.0), 0.005);

    // Middle rows stepping by exactly f = 30 / 5 = 6.
    CSkewEstimation e;
    CSkewCalculate c;
    const tagRECT a{0, 40, 20, 70}, b{25, 46, 45, 76}, d{25, 47, 45, 77};
    EXPECT_EQ(e.IsValidNNC(a, b), 0);
    EXPECT_EQ(c.IsValidNNC(a, b), 1);
    EXPECT_EQ(c.IsValidNNC(a, d), 0);
    EXPECT_EQ(e.IsValidNNC(a, tagRECT{25, 45, 45, 75}), 1);
    // Heights differing by f, or a gap of 1.2 heights, break the chain.
    EXPECT_EQ(c.IsValidNNC(a, tagRECT{25, 40, 45, 76}), 0);
    EXPECT_EQ(c.IsValidNNC(a, tagRECT{56, 40, 76, 70}), 0);
    EXPECT_EQ(c.IsValidNNC(a, tagRECT{55, 40, 75, 70}), 1);

    CRawImage steps;
    pxtest::MakeBinary(steps, 400, 300);
    for (int i = 0; i < 7; ++i) FillBinaryRect(steps, 40 + 26 * i, 60 + 6 * i, 60 + 26 * i, 90 + 6 * i);
    m = MeasureBoth(steps);
    EXPECT_EQ(m.estimation, 0);
    EXPECT_EQ(m.calculate, 1);
    EXPECT_DOUBLE_EQ(m.calculateAngle, std::atan(-36.0 / (26 * 6)));
}

TEST(SkewTest, OnlyOneBitImagesAreMeasured) {
    CRawImage gray;
    pxtest::MakeGray(gray, 200, 100, 0);
    EXPECT_EQ(gray.CalculateSkew(), 0.0);
    EXPECT_EQ(gray.CalculateSkewEx(2, 50, 40, 6, 6, -1, 10000), 0.0);
    double angle = 5.0;
    CSkewCalculate c;
    EXPECT_EQ(c.CalculateSkew(gray, angle), 0);
    EXPECT_EQ(angle, 5.0);
    CRawImage empty;
    EXPECT_EQ(empty.CalculateSkew(), 0.0);
}

TEST(SkewTest, RandomSampleFitOnCollinearCentres) {
    // Twenty characters whose centres lie exactly on a rising line: every
    // pair fits the same line, whatever the generator draws.
    CRawImage image;
    pxtest::MakeBinary(image, 800, 200);
    for (int i = 0; i < 20; ++i) FillBinaryRect(image, 50 + 30 * i, 120 - 3 * i, 70 + 30 * i, 150 - 3 * i);
    srand48(7);
    EXPECT_NEAR(image.CalculateSkewEx(2, 50, 40, 6, 6, -1, 10000), std::atan(0.1), 1e-12);
    CSkewEstimation e;
    e.SetSkewMethod(2);
    double angle = 9.0;
    EXPECT_EQ(e.CalculateSkew(image, angle), 1);
    EXPECT_NEAR(angle, std::atan(0.1), 1e-12);

    // Outside 15 to 145 components nothing is fitted and the angle stays.
    CRawImage few;
    pxtest::MakeBinary(few, 800, 200);
    for (int i = 0; i < 14; ++i) FillBinaryRect(few, 50 + 30 * i, 120 - 3 * i, 70 + 30 * i, 150 - 3 * i);
    angle = 9.0;
    EXPECT_EQ(e.CalculateSkew(few, angle), 0);
    EXPECT_EQ(angle, 9.0);

    // Scattered centres: seeded, the fit is repeatable.
    CRawImage scattered;
    pxtest::MakeBinary(scattered, 800, 400);
    pxtest::Lcg rng(3);
    for (int i = 0; i < 30; ++i) {
        const int x = rng.Range(0, 760), y = rng.Range(0, 360);
        FillBinaryRect(scattered, x, y, x + 10, y + 10);
    }
    srand48(11);
    const double first = scattered.CalculateSkewEx(2, 50, 40, 6, 6, -1, 10000);
    srand48(11);
    EXPECT_EQ(scattered.CalculateSkewEx(2, 50, 40, 6, 6, -1, 10000), first);
}

TEST(SkewTest, PolyFitAndLeastSquaresFollowTheirFormulas) {
    CSkewEstimation e;
    const double ys[3] = {0, 1, 2}, xs[3] = {5, 7, 9};
    double k = 0, b = 0;
    ASSERT_EQ(e.polyFitNew(ys, xs, 3, k, b), 1);
    EXPECT_DOUBLE_EQ(k, 2.0);
    EXPECT_DOUBLE_EQ(b, 5.0);
    // Equal rows: the spread is held at 2^-23 instead of dividing by zero.
    const double flatY[2] = {4, 4}, flatX[2] = {0, 10};
    ASSERT_EQ(e.polyFitNew(flatY, flatX, 2, k, b), 1);
    EXPECT_EQ(k, 0.0);
    EXPECT_EQ(b, 5.0);
    const double nearY[2] = {4, 4 + 1.0 / 65536}, nearX[2] = {0, 1};
    ASSERT_EQ(e.polyFitNew(nearY, nearX, 2, k, b), 1);
    EXPECT_DOUBLE_EQ(k, (2 * (4 + 1.0 / 65536) - 1 * (8 + 1.0 / 65536)) * 8388608.0);

    std::vector<tagPOINT> points;
    for (int i = 0; i < 19; ++i) points.push_back(tagPOINT{i, 2 * i});
    double slope = -1;
    EXPECT_EQ(e.LeastSquare(points, slope), 0);
    EXPECT_EQ(slope, -1);
    points.push_back(tagPOINT{19, 38});
    EXPECT_EQ(e.LeastSquare(points, slope), 1);
    EXPECT_DOUBLE_EQ(slope, 2.0);
    std::vector<tagPOINT> column(25, tagPOINT{3, 4});
    slope = -1;
    EXPECT_EQ(e.LeastSquare(column, slope), 0);  // no spread in x
    EXPECT_EQ(e.mid(3, 9, 5), 5);
    EXPECT_EQ(e.mid(9, 3, 3), 3);
}

TEST(SkewTest, EraseVerStrokeRemovesOnlyLongerRuns) {
    CRawImage image;
    pxtest::MakeBinary(image, 20, 40);
    FillBinaryRect(image, 2, 0, 3, 10);    // 10 rows: kept
    FillBinaryRect(image, 5, 3, 6, 14);    // 11 rows: erased
    FillBinaryRect(image, 9, 20, 10, 40);  // 20 rows to the bottom: erased
    FillBinaryRect(image, 12, 0, 18, 1);   // horizontal: kept
    CSkewEstimation e;
    ASSERT_EQ(e.EraseVerStroke(image, 10), 1);
    for (int y = 0; y < 40; ++y) {
        EXPECT_EQ(pxtest::IsBlack(image, 2, y), y < 10);
        EXPECT_FALSE(pxtest::IsBlack(image, 5, y));
        EXPECT_FALSE(pxtest::IsBlack(image, 9, y));
    }
    EXPECT_TRUE(pxtest::IsBlack(image, 15, 0));
    CRawImage gray;
    pxtest::MakeGray(gray, 4, 4, 0);
    EXPECT_EQ(e.EraseVerStroke(gray, 10), 0);
}

TEST(SkewTest, HorizontalRulesGiveTheirSlopeWhenTheLimitsLetThemIn) {
    // Three rules 600 pixels long falling 12 pixels, 3 thick, each crossed by
    // vertical strokes that the rule measurement erases first.
    CRawImage image;
    pxtest::MakeBinary(image, 800, 400);
    for (int rule = 0; rule < 3; ++rule) {
        const int y0 = 60 + 110 * rule;
        for (int x = 100; x < 700; ++x) {
            const int y = y0 + static_cast<int>(std::lround((x - 100) * 0.02));
            FillBinaryRect(image, x, y, x + 1, y + 3);
        }
        for (int x = 150; x < 700; x += 120) FillBinaryRect(image, x, y0 - 15, x + 2, y0 + 25);
    }
    const double expected = -std::atan(0.02);
    for (int method : {0, 1}) {
        const double angle = image.CalculateSkewEx(method, 100, 1000, 6, 6, -1, 10000);
        EXPECT_NEAR(angle, expected, 0.002) << method;
    }
    // With the default limits no component is a rule and no chain forms.
    EXPECT_EQ(image.CalculateSkew(), 0.0);
    // Two rules are not enough.
    CRawImage two;
    pxtest::MakeBinary(two, 800, 400);
    for (int rule = 0; rule < 2; ++rule) FillBinaryRect(two, 100, 60 + 110 * rule, 700, 63 + 110 * rule);
    CSkewEstimation e;
    e.SetCCThresholdEx(6, 2, 1000, 100, 10000, -1);
    double angle = 4.0;
    EXPECT_EQ(e.CalculateSkew(two, angle), 0);
    EXPECT_EQ(angle, 4.0);
}

TEST(SkewTest, DegenerateImagesMeasureNothing) {
    // Init(0, h) and Init(w, 0) leave a row table but no pixels.
    const struct {
        int w, h;
    } sizes[] = {{0, 5}, {5, 0}, {1, 1}, {1, 40}, {40, 1}, {2, 2}};
    for (const auto& s : sizes) {
        CRawImage image;
        ASSERT_EQ(image.Init(s.w, s.h, 1, 300), 1);
        for (int y = 0; y < s.h; ++y) std::fill(image.m_lpRows[y], image.m_lpRows[y] + image.m_nLineBytes, 0xFF);
        EXPECT_EQ(image.CalculateSkew(), 0.0) << s.w << "x" << s.h;
        for (int method = 0; method <= 2; ++method)
            EXPECT_EQ(image.CalculateSkewEx(method, 50, 40, 0, 0, -1, 10000), 0.0) << method;
        double angle = 3.0;
        CSkewCalculate c;
        EXPECT_EQ(c.CalculateSkew(image, angle), 0);
        EXPECT_EQ(angle, 3.0);
        CSkewEstimation e;
        // One point per column with black, clamped to the image: a flat row
        // of 40 gives slope 0; fewer than 20 points give none.
        double slope = 3.0;
        const int points = s.h > 0 ? s.w : 0;
        EXPECT_EQ(e.CalculateLineDirection(image, tagRECT{-5, -5, 50, 50}, slope), points >= 20 ? 1 : 0);
        EXPECT_EQ(slope, points >= 20 ? 0.0 : 3.0);
        EXPECT_EQ(e.EraseVerStroke(image, 0), s.w > 0 && s.h > 0 ? 1 : 0);
        std::vector<tagRECT> bands;
        EXPECT_EQ(e.CalWordLinePos(image, {tagRECT{-9, -9, 60, 60}}, bands), 0);
        EXPECT_TRUE(bands.empty());
    }
}
