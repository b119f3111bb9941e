#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

#include "lines/hough/LineDetect.h"
#include "support/Paint.h"
#include "support/RuledForm.h"

using pxtest::GrayImage;
using pxtest::FillGray;

namespace {

const double kPi = 3.14159265358979323846;

// Frame-line records as the run-based detector hands them over.
struct HandFrameLine {
    int32_t x1, y1, x2, y2;
    double angle;
};

// An 8-bit white image with black strokes drawn one pixel wide along the
// given end points (x0, y0, x1, y1), every pixel the stroke passes.
CRawImage LinesImage(int width, int height, const std::vector<std::vector<int>>& segments) {
    CRawImage image = GrayImage(width, height, uint8_t{255});
    for (const auto& s : segments) {
        const int steps = std::max(std::abs(s[2] - s[0]), std::abs(s[3] - s[1]));
        for (int i = 0; i <= steps; ++i) {
            const int x = s[0] + static_cast<int>(std::lround(double(s[2] - s[0]) * i / steps));
            const int y = s[1] + static_cast<int>(std::lround(double(s[3] - s[1]) * i / steps));
            pxtest::SetGray(image, x, y, 0);
        }
    }
    return image;
}

}  // namespace

TEST(LineDetectCrossPoint, HandComputedCrossings) {
    struct Case {
        tagPOINT p1, p2, p3, p4, expected;
    };
    const Case cases[] = {
        // Vertical first line, second line running right to left.
        {{5, 0}, {5, 10}, {10, 0}, {0, 10}, {5, 5}},
        {{5, 0}, {5, 10}, {0, 0}, {10, 10}, {5, 5}},
        {{0, 0}, {10, 0}, {3, -5}, {3, 5}, {3, 0}},
        {{0, 0}, {10, 10}, {0, 5}, {5, 0}, {3, 3}},      // (2.5, 2.5) rounds up
        {{0, 0}, {10, 10}, {0, -5}, {-5, 0}, {-2, -2}},  // (-2.5, -2.5): + 0.5, truncated
        {{0, 0}, {10, 5}, {0, 3}, {20, 13}, {-1, -1}},   // parallel
        {{1, 0}, {1, 5}, {4, 0}, {4, 9}, {-1, -1}},      // both vertical
        {{2, 2}, {2, 2}, {0, 0}, {9, 4}, {-1, -1}},      // no first line
    };
    CLineDetect detect;
    for (const Case& c : cases) {
        const tagPOINT p = detect.GetCrossPoint(c.p1, c.p2, c.p3, c.p4);
        EXPECT_EQ(p.x, c.expected.x) << c.p1.x << "," << c.p1.y << " " << c.p3.x << "," << c.p3.y;
        EXPECT_EQ(p.y, c.expected.y) << c.p1.x << "," << c.p1.y << " " << c.p3.x << "," << c.p3.y;
    }
}

TEST(LineDetectFrameLines, LengthAndTiltFilters) {
    const int minLength = 80;
    const HandFrameLine horizontal[] = {
        {10, 20, 90, 20, 0.0},      // exactly the minimum: not taken
        {10, 30, 91, 30, 0.0},      // one longer: taken
        {10, 40, 300, 100, 0.22},   // tilted too much
        {10, 50, 300, 10, -0.21},   // at the limit: taken
        {300, 60, 10, 60, 0.0},     // backwards
    };
    const HandFrameLine vertical[] = {
        {20, 10, 20, 90, 1.57},     // exactly the minimum
        {30, 10, 30, 91, 1.57},     // taken
        {40, 10, 40, 300, -1.60},   // |angle| counts: taken
        {50, 10, 50, 300, 1.40},    // 0.17 off
        {60, 10, 60, 300, 1.72},    // 0.15 off: taken
    };
    std::vector<CLineInfo> h, v;
    CLineDetect::TakeFrameLines(horizontal, 5, true, minLength, h);
    CLineDetect::TakeFrameLines(vertical, 5, false, minLength, v);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].y1, 30);
    EXPECT_EQ(h[1].y1, 50);
    EXPECT_DOUBLE_EQ(h[1].angle, -0.21);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].x1, 30);
    EXPECT_EQ(v[1].x1, 40);
    EXPECT_EQ(v[2].x1, 60);
    EXPECT_EQ(v[2].y2, 300);
}

TEST(LineDetectConnList, OnlyOneBitImagesAfterConversionAreSearched) {
    CLineDetect detect;
    std::vector<CLineInfo> h{{1, 2, 3, 4, 0.0}}, v{{1, 2, 3, 4, 1.5}};
    CRawImage yuy2;
    ASSERT_EQ(yuy2.InitYUY2(40, 30, 16), 1);
    EXPECT_EQ(detect.DetectLineByConnList(yuy2, true, h, true, v, 80, 80), 1);
    detect.DetectLine(yuy2, true, h, true, v, 1, 80, 80);
    EXPECT_TRUE(h.empty());
    EXPECT_TRUE(v.empty());

    CRawImage gray = GrayImage(60, 40, uint8_t{255});
    CRawImage colour = pxtest::ColorImage(60, 40, pxtest::BGR{200, 200, 200});
    CRawImage binary = pxtest::BinaryImage(60, 40, [](int, int) { return false; });
    for (CRawImage* image : {&gray, &colour, &binary})
        EXPECT_EQ(detect.DetectLineByConnList(*image, true, h, true, v, 80, 80), 0) << image->m_nBitCount;
}

// The strongest lines agree with OpenCV's standard transform on the
// inverted image (OpenCV votes with non-zero pixels and keeps negative
// rho; a width that is a multiple of 4 makes the two rho ranges equal).
TEST(LineDetectHough, StrongestPeaksAgreeWithOpenCV) {
    const int width = 200, height = 160;
    CRawImage image = LinesImage(width, height,
                                 {{10, 40, 190, 40},      // horizontal, rho 40
                                  {150, 5, 150, 150},     // vertical, rho 150
                                  {50, 0, 199, 149},      // x - y = 50: negative rho in OpenCV
                                  {0, 130, 120, 10}});    // x + y = 130
    ASSERT_EQ(image.m_nLineBytes, width);
    CLineDetect detect;
    std::vector<CLinePolar> ours;
    const int threshold = 80;
    detect.HoughLine(image, 1.0f, static_cast<float>(kPi / 180), threshold, 0.0f, static_cast<float>(kPi), ours);

    cv::Mat inverted(height, width, CV_8UC1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) inverted.at<uint8_t>(y, x) = 255 - image.m_lpRows[y][x];
    std::vector<cv::Vec3f> cvLines;
    cv::HoughLines(inverted, cvLines, 1, CV_PI / 180, threshold);
    std::vector<CLinePolar> theirs;
    for (const cv::Vec3f& l : cvLines) {
        float rho = l[0], theta = l[1];
        if (rho < 0) {
            rho = -rho;
            theta = static_cast<float>(theta - kPi);
        }
        if (rho != 0) theirs.push_back({rho, theta, static_cast<int>(l[2])});
    }
    ASSERT_GE(ours.size(), 4u);
    ASSERT_GE(theirs.size(), 4u);
    const double bin = kPi / 180 + 1e-6;
    for (size_t i = 0; i < 4; ++i) {
        bool matched = false;
        for (size_t j = 0; j < 4 && !matched; ++j)
            matched = std::fabs(ours[i].rho - theirs[j].rho) <= 1.0f && std::fabs(ours[i].theta - theirs[j].theta) <= bin;
        EXPECT_TRUE(matched) << "rho " << ours[i].rho << " theta " << ours[i].theta << " votes " << ours[i].votes;
    }
    // The four drawn lines, strongest first.
    for (size_t i = 1; i < ours.size(); ++i) EXPECT_GE(ours[i - 1].votes, ours[i].votes);
    // x - y = 50 lies at rho 35.4 (34: negative distances round upward).
    bool negativeNormalised = false;
    for (size_t i = 0; i < 4; ++i)
        if (std::fabs(ours[i].theta + kPi / 4) <= bin && std::fabs(ours[i].rho - 50 / std::sqrt(2.0)) <= 1.5)
            negativeNormalised = true;
    EXPECT_TRUE(negativeNormalised);
}

TEST(LineDetectHough, ThresholdIsStrictAndRhoZeroIsDropped) {
    CLineDetect detect;
    const float degree = static_cast<float>(kPi / 180);
    auto lines = [&](const CRawImage& image, int threshold) {
        std::vector<CLinePolar> found;
        detect.HoughLine(image, 1.0f, degree, threshold, 0.0f, static_cast<float>(kPi), found);
        return found;
    };
    // A row of 50 dark pixels at y = 20: 50 votes at rho 20, theta 90 degrees.
    const CRawImage row = LinesImage(100, 60, {{10, 20, 59, 20}});
    const std::vector<CLinePolar> at49 = lines(row, 49);
    ASSERT_EQ(at49.size(), 1u);
    EXPECT_EQ(at49[0].votes, 50);
    EXPECT_FLOAT_EQ(at49[0].rho, 20.0f);
    EXPECT_NEAR(at49[0].theta, kPi / 2, 1e-6);
    EXPECT_TRUE(lines(row, 50).empty());
    // The dark first column: its 60 votes lie at rho 0, and no other cell
    // passes 50.
    const CRawImage column = LinesImage(100, 60, {{0, 0, 0, 59}});
    EXPECT_TRUE(lines(column, 50).empty());
}

TEST(LineDetectHough, LineResultSegmentsAcrossTheImage) {
    CRawImage image = GrayImage(200, 160, uint8_t{255});
    CLineDetect detect;
    const std::vector<CLinePolar> lines = {
        {30.0f, 0.0f, 9},                                      // vertical x = 30
        {20.0f, static_cast<float>(kPi / 2), 8},               // horizontal y = 20
        {100.0f, static_cast<float>(kPi / 3), 7},              // (0, 115) to (199, 1)
        {5000.0f, static_cast<float>(kPi / 3), 6},             // misses the image
    };
    std::vector<CLineInfo> h, v;
    detect.GetLineResult(image, lines, h, v);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].x1, 30);
    EXPECT_EQ(v[0].y1, 0);
    EXPECT_EQ(v[0].x2, 30);
    EXPECT_EQ(v[0].y2, 159);
    EXPECT_NEAR(v[0].angle, kPi / 2, 1e-9);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].x1, 0);
    EXPECT_EQ(h[0].y1, 20);
    EXPECT_EQ(h[0].x2, 199);
    EXPECT_EQ(h[0].y2, 20);
    EXPECT_EQ(h[1].x1, 0);
    EXPECT_EQ(h[1].y1, 115);
    EXPECT_EQ(h[1].x2, 199);
    EXPECT_EQ(h[1].y2, 1);
    EXPECT_NEAR(h[1].angle, kPi / 6, 1e-6);

    // Only the first 100 lines are turned into segments.
    const std::vector<CLinePolar> many(150, CLinePolar{20.0f, static_cast<float>(kPi / 2), 5});
    h.clear();
    v.clear();
    detect.GetLineResult(image, many, h, v);
    EXPECT_EQ(h.size(), 100u);
}

TEST(LineDetectHough, DetectLineFindsDarkRulesSorted) {
    CRawImage gray = GrayImage(240, 180, uint8_t{235});
    FillGray(gray, 20, 120, 220, 123, 20);  // horizontal rule at y 120..122
    FillGray(gray, 30, 60, 210, 62, 20);    // horizontal rule at y 60..61
    FillGray(gray, 180, 10, 183, 170, 20);  // vertical rule at x 180..182
    CRawImage colour;
    gray.GrayToTrueColor(&colour);
    CLineDetect detect;
    for (CRawImage* image : {&gray, &colour}) {
        std::vector<CLineInfo> h, v;
        detect.DetectLine(*image, true, h, true, v, 0, 150, 120);
        ASSERT_FALSE(h.empty()) << image->m_nBitCount;
        ASSERT_FALSE(v.empty()) << image->m_nBitCount;
        for (size_t i = 1; i < h.size(); ++i) EXPECT_LE(h[i - 1].y1, h[i].y1);
        for (size_t i = 1; i < v.size(); ++i) EXPECT_LE(v[i - 1].x1, v[i].x1);
        auto near = [](const std::vector<CLineInfo>& list, bool rows, int at) {
            for (const CLineInfo& l : list)
                if (std::abs((rows ? l.y1 : l.x1) - at) <= 2 && std::abs((rows ? l.y2 : l.x2) - at) <= 2) return true;
            return false;
        };
        EXPECT_TRUE(near(h, true, 121));
        EXPECT_TRUE(near(h, true, 60));
        EXPECT_TRUE(near(v, false, 181));
        for (const CLineInfo& l : h) EXPECT_LT(std::fabs(l.angle), 0.2);
    }
}

TEST(LineDetectUncalled, MaxlenLineAndDrawing) {
    CRawImage gray = GrayImage(200, 160, uint8_t{240});
    FillGray(gray, 10, 100, 190, 103, 10);  // horizontal
    FillGray(gray, 60, 10, 63, 150, 10);    // vertical
    CLineDetect detect;
    std::vector<CLineInfo> lines;
    const tagRECT rect = {5, 50, 195, 150};
    const int found = detect.DetectMaxlenLine(gray, rect, -10.0f, 10.0f, 100, lines, 1);
    ASSERT_EQ(found, 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].y1, 101, 2);  // offset by the rectangle's top
    EXPECT_NEAR(lines[0].y2, 101, 2);
    EXPECT_EQ(detect.DetectMaxlenLine(gray, rect, 0.0f, 200.0f, 100, lines, 5), 0);

    CRawImage colour = pxtest::ColorImage(50, 40, pxtest::BGR{255, 255, 255});
    EXPECT_EQ(detect.DrawSegment(colour, CLineInfo{-20, 10, 80, 10, 0.0}, 0x0000FFul), 0);
    for (int x = 0; x < 50; ++x) EXPECT_EQ(pxtest::ColorAt(colour, x, 10), (pxtest::BGR{0, 0, 255})) << x;
    EXPECT_EQ(pxtest::ColorAt(colour, 5, 11), (pxtest::BGR{255, 255, 255}));
    EXPECT_EQ(detect.DrawLine(colour, {}, {CLineInfo{7, 0, 7, 39, kPi / 2}}, 0xFF0000ul), 0);
    EXPECT_EQ(pxtest::ColorAt(colour, 7, 30), (pxtest::BGR{255, 0, 0}));
    EXPECT_EQ(detect.DrawSegment(gray, CLineInfo{0, 0, 5, 5, 0.0}, 0), 1);
}

// Method 1 end to end: the frame lines of a ruled form, filtered by length.
TEST(LineDetectConnList, RuledFormRulesBecomeSegments) {
    pxtest::RuledForm form(800, 600);
    form.HRule(100, 500, 200, 3).VRule(650, 100, 400, 3);
    const CRawImage image = form.Image(1);
    CLineDetect detect;
    std::vector<CLineInfo> h, v;
    detect.DetectLine(image, true, h, true, v, 1, 80, 80);
    ASSERT_EQ(h.size(), 1u);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_NEAR(h[0].x1, 100, 3);
    EXPECT_NEAR(h[0].x2, 500, 3);
    EXPECT_NEAR(h[0].y1, 201, 2);
    EXPECT_NEAR(v[0].x1, 651, 2);
    EXPECT_NEAR(v[0].y1, 100, 3);
    EXPECT_NEAR(v[0].y2, 400, 3);
    // Longer minimums than the rules: none taken; only the wanted list fills.
    detect.DetectLine(image, true, h, true, v, 1, 450, 350);
    EXPECT_TRUE(h.empty());
    EXPECT_TRUE(v.empty());
    detect.DetectLine(image, false, h, true, v, 1, 80, 80);
    EXPECT_TRUE(h.empty());
    EXPECT_EQ(v.size(), 1u);
}
