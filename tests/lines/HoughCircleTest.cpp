#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "lines/hough/HoughCircle.h"
#include "support/MeasuresDraw.h"
#include "support/Paint.h"

namespace {

// The anti-aliased scene cut at mid-gray: 0 ink, 255 ground.
CRawImage DarkRing(int width, int height, double cx, double cy, double radius) {
    pxtest::GrayScene scene(width, height);
    scene.Ring(cx, cy, radius, 2.0);
    CRawImage image;
    scene.Render(image, 255, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.m_lpRows[y][x] = image.m_lpRows[y][x] < 128 ? 0 : 255;
    return image;
}

struct Circle {
    int result = -1;
    tagPOINT centre{-9, -9};
    int radius = -9;
    int votes = -9;
};

Circle Detect(CRawImage& image, int r1, int r2, int steps) {
    Circle c;
    CHoughCircle hough;
    c.result = hough.detect(image.m_lpRows, image.m_nWidth, image.m_nHeight, r1, r2, steps, c.centre, c.radius, c.votes);
    return c;
}

}  // namespace

TEST(HoughCircle, FindsADarkRingAndSwappedRadiiSearchTheSameRadii) {
    // Pixel (85, 67) has its centre at (85.5, 67.5).
    CRawImage image = DarkRing(170, 135, 85.5, 67.5, 50);
    const Circle found = Detect(image, 40, 60, 360);
    ASSERT_EQ(found.result, 1);
    EXPECT_LE(std::abs(found.centre.x - 85), 1);
    EXPECT_LE(std::abs(found.centre.y - 67), 1);
    EXPECT_LE(std::abs(found.radius - 50), 1);
    EXPECT_GT(found.votes, 100);

    const Circle swapped = Detect(image, 60, 40, 360);
    EXPECT_EQ(swapped.result, 1);
    EXPECT_EQ(swapped.centre.x, found.centre.x);
    EXPECT_EQ(swapped.centre.y, found.centre.y);
    EXPECT_EQ(swapped.radius, found.radius);
    EXPECT_EQ(swapped.votes, found.votes);

    // The larger radius is excluded.
    const Circle below = Detect(image, 30, 45, 360);
    ASSERT_EQ(below.result, 1);
    EXPECT_LT(below.radius, 45);
}

// One dark pixel, one angle step: the two table entries (angle 0 and
// 6.2831852) vote for different cells once truncated toward zero, and the
// first maximum in the order radius, row, column wins.
TEST(HoughCircle, FirstMaximumAndTruncationTowardZero) {
    struct Case {
        int x, y, r1, r2;
        int cx, cy, radius;
    };
    const Case cases[] = {
        // (11, 10) from angle 0; (10.99.., 9.99..) truncates to (10, 9), a row earlier.
        {10, 10, 1, 3, 10, 9, 1},
        {10, 10, 3, 1, 10, 9, 1},
        // At the corner the second entry's y is -1e-7: truncated to row 0, in
        // the image, and column 0 comes before (1, 0).
        {0, 0, 1, 2, 0, 0, 1},
    };
    for (const Case& c : cases) {
        CRawImage image = pxtest::GrayImage(30, 30, uint8_t{255});
        pxtest::SetGray(image, c.x, c.y, 0);
        const Circle found = Detect(image, c.r1, c.r2, 1);
        ASSERT_EQ(found.result, 1) << c.x;
        EXPECT_EQ(found.centre.x, c.cx) << c.x << " " << c.r1;
        EXPECT_EQ(found.centre.y, c.cy) << c.x << " " << c.r1;
        EXPECT_EQ(found.radius, c.radius) << c.x << " " << c.r1;
        EXPECT_EQ(found.votes, 1);
    }
}

TEST(HoughCircle, NothingFoundOrRefused) {
    CRawImage blank = pxtest::GrayImage(60, 50, uint8_t{255});
    EXPECT_EQ(Detect(blank, 5, 20, 360).result, 0);

    CRawImage ring = DarkRing(60, 50, 30, 25, 10);
    struct Case {
        int r1, r2, steps;
    };
    for (const Case& c : {Case{-1, 20, 360}, Case{5, -3, 360}, Case{5, 20, 0}, Case{5, 20, -4}, Case{10, 10, 360}})
        EXPECT_EQ(Detect(ring, c.r1, c.r2, c.steps).result, 0) << c.r1 << " " << c.r2 << " " << c.steps;

    CHoughCircle hough;
    tagPOINT centre{};
    int radius = 0, votes = 0;
    EXPECT_EQ(hough.detect(nullptr, 60, 50, 5, 20, 360, centre, radius, votes), 0);
    // Counters for this size cannot be had: 0 before any pixel is read.
    std::vector<unsigned char*> rows(4, ring.m_lpRows[0]);
    EXPECT_EQ(hough.detect(rows.data(), INT_MAX, INT_MAX, 5, 20, 360, centre, radius, votes), 0);
}
