#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cmath>
#include <vector>

#include "lines/lsd/LineDectorOnLSD.h"
#include "support/MeasuresDraw.h"

namespace {

// Reads through the row pointers, so the result has exactly width values per row, whatever the
// line length in the image's own memory. Pixel (x, y) lands at y * width + x.
std::vector<double> ToDoubles(const CRawImage& image) {
    std::vector<double> v(static_cast<size_t>(image.m_nWidth) * image.m_nHeight);
    for (int y = 0; y < image.m_nHeight; ++y)
        for (int x = 0; x < image.m_nWidth; ++x) v[static_cast<size_t>(y) * image.m_nWidth + x] = image.m_lpRows[y][x];
    return v;
}

struct LsdRun {
    int count = -7;
    std::vector<LSD_LINE> lines;
};

// A new detector for each call means that r.lines holds the segments of this run only. The true
// flag picks lsdEx, false lsdExBL.
LsdRun Detect(std::vector<double>& pixels, int w, int h, bool subsample) {
    CLineDectorOnLSD lsd;
    LsdRun r;
    // A refused call leaves the count alone, so starting at 0 makes a refusal look like an empty
    // result. The test of invalid arguments therefore starts from -3 and calls the detector
    // directly.
    r.count = 0;
    if (subsample)
        lsd.lsdEx(&r.count, pixels.data(), w, h);
    else
        lsd.lsdExBL(&r.count, pixels.data(), w, h);
    r.lines = lsd.m_vecLines;
    return r;
}

// Distance of (x, y) from the infinite line through a and b.
double LineDistance(double x, double y, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    // The cross product divided by the length of ab. For a = (0, 0), b = (10, 0) and the point (3,
    // 2) this is |3·0 - 2·10| / 10 = 2. The points a and b must differ, or the division is 0 / 0.
    return std::fabs((x - ax) * dy - (y - ay) * dx) / std::hypot(dx, dy);
}

}  // namespace

TEST(FastAtan2, AgreesWithOpenCVOnAGrid) {
    // The steps reach ±148 in y and ±116 in x, so the grid covers all four quadrants, both axes
    // and the origin.
    for (int iy = -40; iy <= 40; ++iy) {
        for (int ix = -40; ix <= 40; ++ix) {
            const float y = iy * 3.7f, x = ix * 2.9f;
            EXPECT_NEAR(cvFastAtan2(y, x), cv::fastAtan2(y, x), 1e-4) << x << "," << y;
        }
    }
    EXPECT_FLOAT_EQ(cvFastAtan2(0, 0), 0.0f);
    // Straight down is 270 and not -90: the angle is in degrees and counted upward from 0.
    EXPECT_NEAR(cvFastAtan2(-1, 0), 270.0f, 1e-4);
}

TEST(LineSegmentDetector, FlatAndThinImagesGiveNothing) {
    struct Case {
        int w, h;
        bool random;
    } cases[] = {{64, 48, false}, {300, 1, true}, {1, 200, true}, {1, 1, false}};
    for (const Case& c : cases) {
        CRawImage img;
        // Random pixels give the one-pixel-thick images strong contrast, so their empty result
        // comes from the shape and not from a flat content.
        if (c.random)
            pxtest::RandomGray(img, c.w, c.h, 3);
        else
            pxtest::MakeGray(img, c.w, c.h, 128);
        std::vector<double> px = ToDoubles(img);
        for (bool sub : {false, true}) {
            const LsdRun r = Detect(px, c.w, c.h, sub);
            EXPECT_EQ(r.count, 0) << c.w << "x" << c.h;
            EXPECT_TRUE(r.lines.empty());
        }
    }
}

TEST(LineSegmentDetector, InvalidArgumentsLeaveCountAndListAlone) {
    std::vector<double> px(100, 0.0);
    CLineDectorOnLSD lsd;
    int count = -3;
    lsd.lsdEx(&count, nullptr, 10, 10);
    lsd.lsdEx(&count, px.data(), 0, 10);
    lsd.lsdExBL(&count, px.data(), 10, -1);
    // These three calls share the values 1.0, 0.6, 2.0, 22.5, 0.0, 0.7, 1024 except for one each:
    // 180.0 in the fourth place, 1.5 in the sixth, 0 in the seventh. Each refusal can thus be put
    // down to a single argument.
    lsd.LineSegmentDetection(&count, px.data(), 10, 10, 1.0, 0.6, 2.0, 180.0, 0.0, 0.7, 1024, nullptr, nullptr, nullptr);
    lsd.LineSegmentDetection(&count, px.data(), 10, 10, 1.0, 0.6, 2.0, 22.5, 0.0, 1.5, 1024, nullptr, nullptr, nullptr);
    lsd.LineSegmentDetection(&count, px.data(), 10, 10, 1.0, 0.6, 2.0, 22.5, 0.0, 0.7, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(count, -3);
    EXPECT_TRUE(lsd.m_vecLines.empty());
    lsd.lsd(&count);  // no buffer: nothing happens
    EXPECT_EQ(count, -3);
}

TEST(LineSegmentDetector, AxisSegmentsGetAnglesZeroAndNinety) {
    // A dark bar on light ground: its long edges are horizontal (or, turned,
    // vertical) segments.
    for (bool vertical : {false, true}) {
        CRawImage img;
        pxtest::MakeGray(img, 200, 160, 220);
        if (vertical)
            pxtest::FillGrayRect(img, 90, 20, 110, 140, 40);
        else
            pxtest::FillGrayRect(img, 30, 70, 170, 90, 40);
        std::vector<double> px = ToDoubles(img);
        const LsdRun r = Detect(px, 200, 160, false);
        int axis = 0;
        for (const LSD_LINE& l : r.lines) {
            EXPECT_GE(l.angle, 0.0f);
            EXPECT_LE(l.angle, 90.0f);
            // The bar is 20 pixels thick and at least 120 long, so 80 separates its long edges
            // from its ends.
            const bool along = vertical ? std::abs(l.y1 - l.y2) > 80 : std::abs(l.x1 - l.x2) > 80;
            if (!along) continue;
            ++axis;
            EXPECT_EQ(l.angle, vertical ? 90.0f : 0.0f);
            EXPECT_EQ(vertical ? l.x1 - l.x2 : l.y1 - l.y2, 0);
        }
        EXPECT_EQ(axis, 2) << (vertical ? "vertical" : "horizontal");
    }
}

TEST(LineSegmentDetector, EndPointsAreClampedIntoTheImage) {
    // A turned card cut by the frame: its slanted sides end at the border,
    // where the ends of their rectangles fall outside the image.
    pxtest::CardScene scene = pxtest::CutCardScene();
    scene.angle = 20;
    scene.cy = 500;
    CRawImage img;
    pxtest::DrawCardScene(img, scene);
    std::vector<double> px = ToDoubles(img);
    for (bool sub : {false, true}) {
        const LsdRun r = Detect(px, scene.width, scene.height, sub);
        ASSERT_GT(r.count, 0);
        int onBorder = 0;
        for (const LSD_LINE& l : r.lines) {
            for (int x : {l.x1, l.x2}) {
                EXPECT_GE(x, 0);
                EXPECT_LT(x, scene.width);
                // Counts coordinates, not segments: an end in an image corner adds two.
                onBorder += x == 0 || x == scene.width - 1;
            }
            for (int y : {l.y1, l.y2}) {
                EXPECT_GE(y, 0);
                EXPECT_LT(y, scene.height);
                onBorder += y == 0 || y == scene.height - 1;
            }
        }
        // Without a segment that touches the border, the range checks above would pass without
        // testing the clamping.
        EXPECT_GT(onBorder, 0) << (sub ? "lsdEx" : "lsdExBL");
    }
}

TEST(LineSegmentDetector, SecondRunAppendsAndCountsItsOwn) {
    CRawImage a, b;
    pxtest::MakeGray(a, 120, 100, 220);
    pxtest::FillGrayRect(a, 20, 40, 100, 60, 40);
    pxtest::MakeGray(b, 120, 100, 220);
    pxtest::FillGrayRect(b, 50, 10, 70, 90, 40);
    std::vector<double> pa = ToDoubles(a), pb = ToDoubles(b);
    CLineDectorOnLSD lsd;
    int first = 0, second = 0;
    lsd.lsdExBL(&first, pa.data(), 120, 100);
    // Copied before the second run, because that run appends to the same vector.
    const std::vector<LSD_LINE> kept = lsd.m_vecLines;
    lsd.lsdExBL(&second, pb.data(), 120, 100);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    ASSERT_EQ(lsd.m_vecLines.size(), static_cast<size_t>(first + second));
    for (int i = 0; i < first; ++i) EXPECT_EQ(lsd.m_vecLines[static_cast<size_t>(i)].x1, kept[static_cast<size_t>(i)].x1);
    // The second run's segments are vertical ones of the second image.
    for (size_t i = static_cast<size_t>(first); i < lsd.m_vecLines.size(); ++i) {
        // The second bar is 80 high and 20 wide, so only its long sides pass 40.
        if (std::abs(lsd.m_vecLines[i].y1 - lsd.m_vecLines[i].y2) > 40) {
            EXPECT_EQ(lsd.m_vecLines[i].angle, 90.0f);
        }
    }
}

TEST(LineSegmentDetector, RegionImageLabelsTheSegments) {
    CRawImage img;
    pxtest::MakeGray(img, 80, 60, 220);
    pxtest::FillGrayRect(img, 10, 20, 70, 40, 30);
    std::vector<double> px = ToDoubles(img);
    CLineDectorOnLSD lsd;
    int count = 0, rx = 0, ry = 0;
    int* region = nullptr;
    lsd.lsd_scale_region(&count, px.data(), 80, 60, 1.0, &region, &rx, &ry);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(rx, 80);
    EXPECT_EQ(ry, 60);
    int most = 0;
    for (int i = 0; i < rx * ry; ++i) most = std::max(most, region[i]);
    // The highest label equals the number of segments. The array comes from the detector and
    // belongs to the caller, who frees it with delete[].
    EXPECT_EQ(most, count);
    delete[] region;
}

// The four sides of a turned card, by both entries; lsdEx works on a 0.8
// copy but reports pixels of the image it was given.
TEST(LineSegmentDetector, FindsTheSidesOfATurnedCard) {
    const pxtest::CardScene scene = pxtest::RotatedCardScene(7.0);
    CRawImage img;
    pxtest::DrawCardScene(img, scene);
    double cx[4], cy[4];
    scene.Corners(cx, cy);
    std::vector<double> px = ToDoubles(img);
    for (bool sub : {false, true}) {
        const LsdRun r = Detect(px, scene.width, scene.height, sub);
        ASSERT_GT(r.count, 3);
        for (int side = 0; side < 4; ++side) {
            // The modulo closes the outline: side 3 runs from corner 3 back to corner 0.
            const int a = side, b = (side + 1) % 4;
            const double sideLength = std::hypot(cx[b] - cx[a], cy[b] - cy[a]);
            double best = 0;
            for (const LSD_LINE& l : r.lines) {
                // End points are truncated: compare the middle of their pixels.
                const double d1 = LineDistance(l.x1 + 0.5, l.y1 + 0.5, cx[a], cy[a], cx[b], cy[b]);
                const double d2 = LineDistance(l.x2 + 0.5, l.y2 + 0.5, cx[a], cy[a], cx[b], cy[b]);
                if (d1 <= 1.5 && d2 <= 1.5) best = std::max(best, std::hypot(l.x2 - l.x1, l.y2 - l.y1));
            }
            // A side may be found in several pieces, so the longest piece on it needs to cover
            // only a third.
            EXPECT_GT(best, sideLength / 3) << "side " << side << (sub ? " lsdEx" : " lsdExBL");
        }
    }
}
