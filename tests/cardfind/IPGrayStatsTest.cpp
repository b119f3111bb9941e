// The exact gray sums (plain against each vector path) and the card
// tool's mean and deviation built on them.
#include <gtest/gtest.h>

#include <math.h>

#include <random>
#include <vector>

#include "cardfind/IPGrayStats.h"
#include "cardfind/IPImageTool.h"
#include "image/components/ImageTool.h"
#include "image/geometry/GeomSimd.h"
#include "support/Paint.h"

namespace {

using pxgray::GraySums;

// Every way of summing this build and processor offer, named.
struct Summer {
    const char* name;
    void (*add)(const unsigned char*, int, GraySums&);
};

std::vector<Summer> FastSummers() {
    std::vector<Summer> s = {{"dispatched", pxgray::AddGraySums}};
#if defined(__GNUC__) && defined(__x86_64__)
    s.push_back({"sse2", pxgray::AddGraySumsSse2});
    if (pxgeom::HasAvx2()) s.push_back({"avx2", pxgray::AddGraySumsAvx2});
#endif
    return s;
}

TEST(GraySums, VectorPathsMatchThePlainLoop) {
    std::mt19937 rng(31);
    std::vector<unsigned char> buf(5000);
    for (unsigned char& v : buf) v = static_cast<unsigned char>(rng());
    // Lengths around the vector widths and odd ones, at every alignment.
    const int lengths[] = {0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 97, 961, 4001};
    for (const Summer& s : FastSummers())
        for (int n : lengths)
            for (int offset = 0; offset < 33; ++offset) {
                GraySums plain{7, 9}, fast{7, 9};
                pxgray::AddGraySumsPlain(buf.data() + offset, n, plain);
                s.add(buf.data() + offset, n, fast);
                ASSERT_EQ(fast.sum, plain.sum) << s.name << " n " << n << " offset " << offset;
                ASSERT_EQ(fast.squares, plain.squares) << s.name << " n " << n << " offset " << offset;
            }
}

// Past the 32-bit lanes' flush interval and past 2^32 in the totals.
TEST(GraySums, LongBrightRunsStayExact) {
    const int n = 1100001;
    for (unsigned char value : {255, 254}) {
        const std::vector<unsigned char> run(n, value);
        const uint64_t want = static_cast<uint64_t>(n) * value * value;
        GraySums plain;
        pxgray::AddGraySumsPlain(run.data(), n, plain);
        EXPECT_EQ(plain.squares, want);
        for (const Summer& s : FastSummers()) {
            GraySums fast;
            s.add(run.data(), n, fast);
            EXPECT_EQ(fast.sum, static_cast<uint64_t>(n) * value) << s.name;
            EXPECT_EQ(fast.squares, want) << s.name;
        }
    }
}

TEST(IPImageToolGray, UniformBrightStripHasNoDeviation) {
    CRawImage img = pxtest::GrayImage(1000, 1000, 255);
    float mean = 0, dev = -1;
    CIPImageTool().HistogramAnalysis(img.m_lpRows, 0, 0, 1000, 1000, &mean, &dev);
    EXPECT_EQ(mean, 255.0f);
    EXPECT_EQ(dev, 0.0f);
    // The toolbox's float running sum of squares drifts there.
    float baseDev = 0;
    libPelvarodinex::CImageTool().HistogramAnalysis(img.m_lpRows, 0, 0, 1000, 1000, &mean, &baseDev);
    EXPECT_GT(baseDev, 1.0f);
}

// Half the columns 0, half 200: sum 10^8 and squares 2 x 10^10 are exact
// in float, so mean 100 and deviation sqrt(20000 - 10000) = 100 exactly.
TEST(IPImageToolGray, TwoValueStripIsExact) {
    CRawImage img = pxtest::GrayImage(1000, 1000, [](int x, int) { return static_cast<uint8_t>(x % 2 ? 200 : 0); });
    float mean = 0, dev = 0;
    CIPImageTool().HistogramAnalysis(img.m_lpRows, 0, 0, 1000, 1000, &mean, &dev);
    EXPECT_EQ(mean, 100.0f);
    EXPECT_EQ(dev, 100.0f);
}

// A checkerboard of 10 and 30 inside 255: mean 20, deviation 10, only when
// exactly the rectangle's columns and rows are read.
TEST(IPImageToolGray, ReadsExactlyTheRectangle) {
    struct Case {
        int x, y, w, h;
    };
    const Case cases[] = {{0, 0, 2, 1}, {3, 2, 41, 2}, {5, 1, 1, 6}, {40, 7, 1, 2}, {1, 3, 37, 4}, {0, 0, 44, 10}};
    for (const Case& c : cases) {
        CRawImage img = pxtest::GrayImage(44, 10, [&](int x, int y) {
            const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
            return static_cast<uint8_t>(!inside ? 255 : (x + y) % 2 ? 30 : 10);
        });
        float mean = 0, dev = 0;
        CIPImageTool().HistogramAnalysis(img.m_lpRows, c.x, c.y, c.w, c.h, &mean, &dev);
        EXPECT_EQ(mean, 20.0f) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        EXPECT_EQ(dev, 10.0f) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
}

TEST(IPImageToolGray, EmptyRectangleOrNoRowsWritesNothing) {
    CRawImage img = pxtest::GrayImage(8, 8, 50);
    CIPImageTool tool;
    for (int w : {0, -1, 4})
        for (int h : {0, -3, 4}) {
            if (w > 0 && h > 0) continue;
            float mean = -1, dev = -1;
            tool.HistogramAnalysis(img.m_lpRows, 1, 1, w, h, &mean, &dev);
            EXPECT_EQ(mean, -1.0f);
            EXPECT_EQ(dev, -1.0f);
        }
    float mean = -1, dev = -1;
    tool.HistogramAnalysis(nullptr, 0, 0, 4, 4, &mean, &dev);
    EXPECT_EQ(mean, -1.0f);
    // Either output may be left out.
    tool.HistogramAnalysis(img.m_lpRows, 0, 0, 4, 4, nullptr, &dev);
    EXPECT_EQ(dev, 0.0f);
    tool.HistogramAnalysis(img.m_lpRows, 0, 0, 4, 4, &mean, nullptr);
    EXPECT_EQ(mean, 50.0f);
}

}  // namespace
