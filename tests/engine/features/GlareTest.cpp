/*
 * Tests the search for glare, from the single pixel up to the exported DetectLightspot. The
 * detector first collects glare points, from a 24-bit image or from an NV21 camera frame, then
 * GetSpotRegion decides whether they form one compact spot. DetectLightSpotIOS joins these steps
 * for an image and looks only inside the shrunk region. DetectLightspot works on what was loaded
 * into the global MainProcess and depends on its frame kind, region of interest and requested
 * kinds. The engine has to be started first, so a fixture does that for the tests that load
 * pictures.
 */
#include <cmath>
#include <cstring>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/CardRecog.h"
#include "engine/EngineTestSupport.h"
#include "engine/features/FeatureTestSupport.h"
#include "engine/features/LightSpotDetector.h"
#include "support/KernelDirWriter.h"

namespace {

using libPelvarodinex::CLightSpotDetector;
using libPelvarodinex::log_table;
using libPelvarodinex::MainProcess;
using pxtest::BGR;

// Entries 0 to 254 are 255 x ln(i + 1) / ln 256, rounded to the nearest integer: 253.35 gives 253
// for 246 and 253.54 gives 254 for 247. The formula would give 255 for the last entry, but the
// table holds 0, so the loop stops before it.
TEST(GlareTable, LogarithmicWithTheLastEntryZero) {
    for (auto [i, v] : {std::pair{0, 0}, {246, 253}, {247, 254}, {254, 255}, {255, 0}}) EXPECT_EQ(log_table[i], v) << i;
    for (int i = 0; i < 255; ++i)
        EXPECT_LE(std::fabs(log_table[i] - 255.0 * std::log(i + 1.0) / std::log(256.0)), 0.5) << i;
}

TEST(GlarePoints, ColourPixelsByLuminanceAndNearlySaturatedChannels) {
    struct Case {
        BGR pixel;
        bool glare;
    };
    const Case cases[] = {
        {{250, 200, 200}, true},   // one channel nearly saturated
        {{255, 200, 200}, false},  // 255 does not count as nearly saturated
        {{200, 200, 250}, false},  // a red pixel
        {{200, 230, 250}, true},   // red above green by 20 only
        {{250, 250, 250}, false},  // three channels nearly saturated, Y 250
        {{253, 253, 253}, true},   // Y 253
        {{255, 255, 255}, true},
        {{250, 100, 100}, false},  // Y 117
        {{160, 160, 160}, false},
    };
    CLightSpotDetector detector;
    for (const Case& c : cases) {
        // All six pixels are alike, but the region covers only the one at (1, 1), so the result is
        // one point or none.
        CRawImage image = pxtest::ColorImage(3, 2, c.pixel);
        std::vector<tagPOINT> points;
        detector.DetectLightPointIOS(image.m_lpRows, 3, 2, 24, tagRECT{1, 1, 2, 2}, points);
        EXPECT_EQ(points.size(), c.glare ? 1u : 0u) << int(c.pixel.b) << "," << int(c.pixel.g) << "," << int(c.pixel.r);
    }
    // White in an 8-bit image gives no point, though the same white in 24 bits does.
    CRawImage gray = pxtest::GrayImage(3, 2, uint8_t(255));
    std::vector<tagPOINT> points;
    detector.DetectLightPointIOS(gray.m_lpRows, 3, 2, 8, tagRECT{0, 0, 3, 2}, points);
    EXPECT_TRUE(points.empty());
}

// NV21 frame of width x height, exactly as many bytes as the frame holds.
std::vector<unsigned char> NoiseFrame(int width, int height, uint32_t seed) {
    // For odd sizes the halved count leaves fewer chroma bytes than there are column pairs to
    // serve: 5 x 3 has 15 + 7 bytes, and 1 x 1 is a single byte without chroma. A reader has to
    // watch the end of the frame here.
    const size_t luma = static_cast<size_t>(width) * height;
    std::vector<unsigned char> frame(luma + luma / 2);
    for (unsigned char& b : frame) {
        // The unsigned product wraps by definition, so a seed gives the same frame on every
        // platform. The top byte is taken because the low bits of such a generator repeat quickly.
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(seed >> 24);
    }
    // Most luminance in the judged range.
    for (size_t i = 0; i < luma; ++i) frame[i] = static_cast<unsigned char>(150 + frame[i] % 106);
    return frame;
}

// Both paths have to return the same points in the same order. The cases cover odd sizes, regions
// reaching past the frame up to the limits of int, and regions of zero width, both at the right
// edge and inside the frame.
TEST(GlarePoints, FramePathAgreesWithThePixelByPixelRuleAndStaysInTheFrame) {
    CLightSpotDetector detector;
    struct Case {
        int w, h;
        tagRECT region;
    };
    const Case cases[] = {{64, 48, {0, 0, 64, 48}},     {5, 3, {0, 0, 5, 3}},       {7, 5, {-100, -100, 100, 100}},
                          {33, 17, {3, 2, 31, 17}},     {1, 1, {0, 0, 1, 1}},       {2, 1, {0, 0, 2, 1}},
                          {9, 9, {INT32_MIN, 0, INT32_MAX, 9}}, {7, 80, {7, 5, 7, 39}},
                          {40, 20, {9, 0, 9, 20}}};
    size_t total = 0;
    for (const Case& c : cases) {
        const std::vector<unsigned char> frame = NoiseFrame(c.w, c.h, static_cast<uint32_t>(c.w * 31 + c.h));
        std::vector<tagPOINT> fast, plain;
        detector.DetectLightPointNV21(frame.data(), c.w, c.h, c.region, fast);
        detector.DetectLightPointNV21Plain(frame.data(), c.w, c.h, c.region, plain);
        ASSERT_EQ(fast.size(), plain.size()) << c.w << "x" << c.h;
        for (size_t i = 0; i < fast.size(); ++i) {
            EXPECT_EQ(fast[i].x, plain[i].x);
            EXPECT_EQ(fast[i].y, plain[i].y);
        }
        total += fast.size();
    }
    // Two empty lists would agree as well, so the total makes sure that points were compared at
    // all.
    EXPECT_GT(total, 100u);
}

TEST(GlarePoints, FrameColourFromTheChromaPairOfItsColumnPair) {
    // Y 200 everywhere; the pair of columns 0-1 gives a nearly saturated
    // blue, the pair 2-3 a neutral colour.
    const int w = 4, h = 2;
    // The frame has 8 luminance bytes and then 4 chroma bytes, with V before U in each pair. Index
    // 9 is therefore the U of columns 0 and 1, and indices 10 and 11 belong to columns 2 and 3.
    std::vector<unsigned char> frame(static_cast<size_t>(w * h * 3 / 2), 128);
    for (int i = 0; i < w * h; ++i) frame[static_cast<size_t>(i)] = 200;
    // ((200 - 16) x 1192 + 2066 x 17) >> 10 = 248 for U 17 above the
    // centre: B 248, G 207, R 214.
    frame[9] = 128 + 17;
    CLightSpotDetector detector;
    std::vector<tagPOINT> points;
    detector.DetectLightPointNV21Plain(frame.data(), w, h, tagRECT{0, 0, w, h}, points);
    // The pair serves two columns in both rows, which makes 4 points. Columns 2 and 3 come out as
    // 214 in each channel, which is not glare.
    ASSERT_EQ(points.size(), 4u);
    for (const tagPOINT& p : points) EXPECT_LT(p.x, 2);
}

// Points of a filled rectangle.
std::vector<tagPOINT> Block(int left, int top, int right, int bottom) {
    // Right and bottom are exclusive, as in the tagRECT that GetSpotRegion returns, so the same
    // four numbers can be compared.
    std::vector<tagPOINT> points;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) points.push_back(tagPOINT{x, y});
    return points;
}

TEST(GlareSpot, CompactBlockOfEnoughArea) {
    CLightSpotDetector detector;
    tagRECT spot{0, 0, 0, 0};
    ASSERT_TRUE(detector.GetSpotRegion(200, 200, Block(50, 50, 80, 80), spot));
    EXPECT_EQ((std::vector<int>{spot.left, spot.top, spot.right, spot.bottom}), (std::vector<int>{50, 50, 80, 80}));
    struct Case {
        const char* name;
        std::vector<tagPOINT> points;
    };
    // 130 of 200 pixels is 65 % in both directions and too much, while 130 x 40 at the end of the
    // test exceeds the limit in one direction only and passes. The small block of 15 x 15 has an
    // area of 225.
    const Case refused[] = {
        {"no points", {}},
        {"a thin line", Block(10, 10, 110, 13)},
        {"over 60 % both ways", Block(20, 20, 150, 150)},
        {"area below 400", Block(50, 50, 65, 65)},
    };
    for (const Case& c : refused) EXPECT_FALSE(detector.GetSpotRegion(200, 200, c.points, spot)) << c.name;
    // Over 60 % one way only is still a spot.
    EXPECT_TRUE(detector.GetSpotRegion(200, 200, Block(20, 20, 150, 60), spot));
}

CRawImage GlareImage(int w, int h, tagRECT bright) {
    CRawImage image = pxtest::ColorImage(w, h, BGR{90, 100, 110});
    pxtest::FillColor(image, bright.left, bright.top, bright.right, bright.bottom, BGR{255, 255, 255});
    return image;
}

TEST(GlareSpot, ColourImageNeedsAnIdentityCardKindAndASmallEnoughSpot) {
    CLightSpotDetector detector;
    tagRECT spot{0, 0, 0, 0};
    // The square starts at 80. A region from 0 to 90 loses an eighth, 11 pixels, on each side and
    // ends at 79, so it just misses the square.
    CRawImage image = GlareImage(200, 200, {80, 80, 120, 120});
    const tagRECT whole{0, 0, 200, 200};
    // The last argument is the kind of card: 1 is never searched, 2 and 3 are. A missing image
    // gives 0 like an image without a spot.
    EXPECT_EQ(detector.DetectLightSpotIOS(image.m_lpRows, 200, 200, 24, whole, spot, 1), 0);
    EXPECT_EQ(detector.DetectLightSpotIOS(image.m_lpRows, 200, 200, 24, whole, spot, 2), 1);
    EXPECT_EQ(detector.DetectLightSpotIOS(image.m_lpRows, 200, 200, 24, whole, spot, 3), 1);
    EXPECT_EQ(detector.DetectLightSpotIOS(nullptr, 200, 200, 24, whole, spot, 2), 0);
    // The spot lies outside the shrunk region.
    EXPECT_EQ(detector.DetectLightSpotIOS(image.m_lpRows, 200, 200, 24, tagRECT{0, 0, 90, 90}, spot, 2), 0);
    // 200 x 200 of a 400 x 400 frame: more than 0.4 x 300 squared.
    CRawImage large = GlareImage(400, 400, {100, 100, 300, 300});
    EXPECT_EQ(detector.DetectLightSpotIOS(large.m_lpRows, 400, 400, 24, tagRECT{0, 0, 400, 400}, spot, 2), 0);
    // The shrunk region is 300 x 300, so the limit is 36000 pixels: 200 x 200 = 40000 is above it,
    // 180 x 180 = 32400 below.
    CRawImage smaller = GlareImage(400, 400, {100, 100, 280, 280});
    EXPECT_EQ(detector.DetectLightSpotIOS(smaller.m_lpRows, 400, 400, 24, tagRECT{0, 0, 400, 400}, spot, 2), 1);
}

TEST(GlareSpot, RegionsOutsideTheImageAreClipped) {
    struct Case {
        tagRECT region;
        tagRECT shrunk;
    };
    // Each side moves inwards by an eighth of the size, then all four are clipped to 100 x 50: 80
    // x 40 loses 10 and 5. Right and bottom never end up before left and top, so the reversed
    // region becomes the empty one at (55, 28). The size of the region spanning the whole int
    // range doesn't fit into an int.
    const Case cases[] = {
        {{0, 0, 80, 40}, {10, 5, 70, 35}},
        {{500, 600, 900, 800}, {100, 50, 100, 50}},
        {{-900, -800, -500, -600}, {0, 0, 0, 0}},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, 0, 100, 50}},
        {{60, 30, 20, 10}, {55, 28, 55, 28}},
    };
    for (const Case& c : cases) {
        const tagRECT r = CLightSpotDetector::ShrinkRegion(c.region, 100, 50);
        EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<int>{c.shrunk.left, c.shrunk.top, c.shrunk.right, c.shrunk.bottom}))
            << c.region.left << "," << c.region.top;
    }
}

// NV21 frame: luminance 120 with a saturated square.
std::vector<unsigned char> GlareFrame(int w, int h, tagRECT bright) {
    const size_t luma = static_cast<size_t>(w) * h;
    // Chroma of 128 is neutral, so luminance alone decides which pixels are glare.
    std::vector<unsigned char> frame(luma + luma / 2, 128);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool in = x >= bright.left && x < bright.right && y >= bright.top && y < bright.bottom;
            frame[static_cast<size_t>(y) * w + x] = in ? 255 : 120;
        }
    return frame;
}

class GlareEngine : public ::testing::Test {
protected:
    pxtest::KernelDirWriter kernel{1};

    void SetUp() override {
        // The engine is one per process and may still run from another test, so it is stopped
        // before it starts with this fixture's kernel folder.
        FreeIDCard();
        std::wstring folder = pxtest::Wide(kernel.Write());
        ASSERT_EQ(InitIDCard(nullptr, 1, &folder[0]), 0);
        // These fields live in the global MainProcess and affect the answer, so each test begins
        // with known values.
        MainProcess.m_nRotateType = 0;
        MainProcess.m_vecRequestedKinds.clear();
        MainProcess.m_rcROI = {0, 0, 0, 0};
    }
    void TearDown() override {
        MainProcess.m_rcROI = {0, 0, 0, 0};
        MainProcess.m_nFrameKind = 0;
        FreeIDCard();
    }
};

// This test stays outside the fixture, because SetUp would start the engine.
TEST(GlareEngineUnstarted, AnswersNotStarted) {
    FreeIDCard();
    EXPECT_EQ(DetectLightspot(), -1);
}

// The answers are 0 for a spot, -2 for none and -3 as long as nothing is loaded. The frame must be
// kept and the region of interest set before a spot can be found. An empty region finds nothing
// and doesn't stand for the whole frame, while one far larger than the frame is clipped to it.
TEST_F(GlareEngine, CameraFrameInsideTheRegionOfInterest) {
    MainProcess.m_nFrameKind = 0;
    EXPECT_EQ(DetectLightspot(), -3);
    const int w = 160, h = 120;
    std::vector<unsigned char> frame = GlareFrame(w, h, {60, 40, 90, 70});
    LoadBufferImageEx(frame.data(), w, h, 24, 0);
    ASSERT_TRUE(MainProcess.m_bFrameKept);
    MainProcess.m_rcROI = {0, 0, w, h};
    EXPECT_EQ(DetectLightspot(), 0);
    struct Case {
        const char* name;
        tagRECT roi;
    };
    const Case none[] = {
        {"wholly right of and below the frame", {w + 10, h + 10, w + 400, h + 400}},
        {"wholly left of and above the frame", {-400, -400, -10, -10}},
        {"empty", {0, 0, 0, 0}},
        {"beside the spot", {0, 0, 60, h}},
    };
    for (const Case& c : none) {
        MainProcess.m_rcROI = c.roi;
        EXPECT_EQ(DetectLightspot(), -2) << c.name;
    }
    MainProcess.m_rcROI = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    EXPECT_EQ(DetectLightspot(), 0);
    // The frame is still kept, but a frame kind of 2 gives the answer for no spot.
    MainProcess.m_nFrameKind = 2;
    EXPECT_EQ(DetectLightspot(), -2);
}

TEST_F(GlareEngine, LoadedPictureUsesTheFirstRequestedKind) {
    const int w = 160, h = 120;
    CRawImage picture = GlareImage(w, h, {60, 40, 90, 70});
    std::vector<unsigned char> packed(static_cast<size_t>(w) * h * 3);
    // The rows are copied one at a time, because the buffer has no padding between them and a row
    // of the image may be longer than w x 3 bytes.
    for (int y = 0; y < h; ++y) std::memcpy(&packed[static_cast<size_t>(y) * w * 3], picture.m_lpRows[y], w * 3u);
    // The kind is set by hand here so that the -3 belongs to the picture path with an empty image
    // list; the load below has to set it itself.
    MainProcess.m_nFrameKind = 1;
    MainProcess.m_vecImages.clear();
    EXPECT_EQ(DetectLightspot(), -3);
    LoadBufferImageEx(packed.data(), w, h, 24, 1);
    ASSERT_EQ(MainProcess.m_nFrameKind, 1);
    MainProcess.m_rcROI = {0, 0, w, h};
    // No kind requested.
    EXPECT_EQ(DetectLightspot(), -2);
    int none[1] = {0};
    MainProcess.m_vecRequestedKinds = {libPelvarodinex::CID(2, none, 0)};
    EXPECT_EQ(DetectLightspot(), 0);
    // Kind 2 alone found the spot, but behind kind 13 it no longer helps: only the first entry
    // decides whether the picture is searched.
    MainProcess.m_vecRequestedKinds = {libPelvarodinex::CID(13, none, 0), libPelvarodinex::CID(2, none, 0)};
    EXPECT_EQ(DetectLightspot(), -2);
}

}  // namespace
