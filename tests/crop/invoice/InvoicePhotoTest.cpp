// A kind-1 invoice painted to its upright layout template in a photo, found
// through the export.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <vector>

#include "crop/CropTesting.h"
#include "crop/IP.h"

namespace {

// Template page units: frame (200, 300)-(2200, 1250) on a 2390 x 1400 page,
// two inner rules, eight text lines of eight blobs clear of the rules.
bool Ink(double u, double v) {
    const double t = 3;
    const bool inFrameX = u >= 200 - t && u <= 2200 + t, inFrameY = v >= 300 - t && v <= 1250 + t;
    if (inFrameY && (std::fabs(u - 200) <= t || std::fabs(u - 2200) <= t)) return true;
    if (inFrameX && (std::fabs(v - 300) <= t || std::fabs(v - 1250) <= t)) return true;
    if (inFrameX && (std::fabs(v - 600) <= t || std::fabs(v - 900) <= t)) return true;
    static const int lineTops[8] = {340, 420, 500, 640, 720, 800, 960, 1060};
    for (int top : lineTops)
        if (v >= top && v < top + 55)
            for (int k = 0; k < 8; ++k) {
                const double left = 320 + 85 * k;
                if (u >= left && u < left + 60) return true;
            }
    return false;
}

void PaintPhoto(std::vector<unsigned char>& pixels, int W, int H, const cv::Point2f paper[4]) {
    const cv::Point2f page[4] = {{0, 0}, {2390, 0}, {2390, 1400}, {0, 1400}};
    const cv::Mat toPage = cv::getPerspectiveTransform(paper, page);
    const int line = (W + 3) / 4 * 4;
    pixels.assign(static_cast<size_t>(line) * H, 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double* m = toPage.ptr<double>(0);
            const double w = m[6] * x + m[7] * y + m[8];
            const double u = (m[0] * x + m[1] * y + m[2]) / w, v = (m[3] * x + m[4] * y + m[5]) / w;
            unsigned char value = static_cast<unsigned char>(70 + ((x * 7 + y * 13) % 23));  // table
            if (u >= 0 && u < 2390 && v >= 0 && v < 1400) value = Ink(u, v) ? 25 : 235;
            pixels[static_cast<size_t>(y) * line + x] = value;
        }
}

TEST(InvoicePhoto, PaperCornersOfAnUprightInvoice) {
    ImageProcessResetState();
    const int W = 1600, H = 1000;
    const cv::Point2f paper[4] = {{110, 95}, {1478, 108}, {1490, 902}, {98, 890}};  // LT, RT, RB, LB
    std::vector<unsigned char> pixels;
    PaintPhoto(pixels, W, H, paper);
    int v[8] = {};
    ASSERT_EQ(IPVATCloud(pixels.data(), W, H, 8, 1, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), 1);
    const cv::Point2f expected[4] = {paper[0], paper[1], paper[3], paper[2]};  // reading order
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(v[2 * i], expected[i].x, 6) << i;
        EXPECT_NEAR(v[2 * i + 1], expected[i].y, 6) << i;
    }
}

}  // namespace
