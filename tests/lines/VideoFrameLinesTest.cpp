#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "image/core/RawImage.h"
#include "lines/card/PXLineDetector.h"
#include "lines/card/PXVideoFallback.h"
#include "support/MeasuresDraw.h"

namespace {

using namespace pxtest;

// The standard scene's card is 640 x 404 centred in a 1280 x 720 frame; the
// guide region lies on it.
const tagRECT kGuide = {320, 158, 960, 562};
const double kCardRatio = 640.0 / 404.0;

struct Frame {
    CRawImage image;
    CardScene scene;
    explicit Frame(const CardScene& s) : scene(s) { DrawCardScene(image, scene); }
};

// Result of one call of a frame-line entry with sentinel-filled outputs.
struct Outcome {
    int result = -9;
    int flags[4] = {-9, -9, -9, -9};
    LIINE_INFO lines[4];
    int corners[4][2];
    float angles[4] = {0, 0, 0, 0};
    Outcome() {
        std::memset(lines, 0x5A, sizeof lines);
        for (auto& c : corners) c[0] = c[1] = -7;
    }
};

typedef int (CPXLineDetector::*Entry)(unsigned char**, int, int, tagRECT, double, int, int*, LIINE_INFO*,
                                      int (*)[2]);

Outcome RunEntry(Entry entry, CRawImage& image, tagRECT guide = kGuide, int n = 8) {
    CPXLineDetector d;
    d.pxsetMinRegionInfo(400, 250, kCardRatio);
    Outcome o;
    o.result = (d.*entry)(image.m_lpRows, image.m_nWidth, image.m_nHeight, guide, 0.4, n, o.flags, o.lines,
                          o.corners);
    d.pxgetLineAngle(o.angles[0], o.angles[1], o.angles[2], o.angles[3]);
    return o;
}

bool Untouched(const LIINE_INFO& l) {
    LIINE_INFO s;
    std::memset(&s, 0x5A, sizeof s);
    return std::memcmp(&l, &s, sizeof s) == 0;
}

// Corners and the side slots against the scene's card.
void ExpectCard(const Outcome& o, const CardScene& scene, double tolerance) {
    double x[4], y[4];
    scene.Corners(x, y);
    ASSERT_EQ(o.result, 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(o.flags[i], 1);
        EXPECT_NEAR(o.corners[i][0], x[i], tolerance) << "corner " << i;
        EXPECT_NEAR(o.corners[i][1], y[i], tolerance) << "corner " << i;
        EXPECT_EQ(o.lines[i].length,
                  CPXLineDetector::pxgetDistance({o.lines[i].x1, o.lines[i].y1}, {o.lines[i].x2, o.lines[i].y2}));
    }
    // Sides left, top, right, bottom, in full-frame pixels.
    EXPECT_NEAR((o.lines[0].x1 + o.lines[0].x2) / 2.0, (x[0] + x[3]) / 2, tolerance);
    EXPECT_NEAR((o.lines[1].y1 + o.lines[1].y2) / 2.0, (y[0] + y[1]) / 2, tolerance);
    EXPECT_NEAR((o.lines[2].x1 + o.lines[2].x2) / 2.0, (x[1] + x[2]) / 2, tolerance);
    EXPECT_NEAR((o.lines[3].y1 + o.lines[3].y2) / 2.0, (y[2] + y[3]) / 2, tolerance);
}

}  // namespace

TEST(VideoFrameLines, UprightCardByEachEntry) {
    Frame f(RotatedCardScene(0));
    const struct {
        const char* name;
        Entry entry;
    } entries[] = {{"identity card", &CPXLineDetector::pxdetectFrameLine3},
                   {"driving licence", &CPXLineDetector::pxdetectFrameLineDrivingLicense},
                   {"business card", &CPXLineDetector::pxdetectFrameLineBusinessCard}};
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        ExpectCard(RunEntry(e.entry, f.image), f.scene, 5);
    }
}

TEST(VideoFrameLines, TurnedCardGivesClockwiseCornersAndSideAngles) {
    Frame f(RotatedCardScene(3));
    const Outcome o = RunEntry(&CPXLineDetector::pxdetectFrameLine3, f.image);
    // The strip enhancement saturates the dark side of each edge, which moves
    // the found edges about 4 pixels into the ground; a corner then lands
    // up to 5.1 pixels from the drawn one.
    ExpectCard(o, f.scene, 5.5);
    EXPECT_NEAR(std::fabs(o.angles[1]), 3, 1);
    EXPECT_NEAR(std::fabs(o.angles[3]), 3, 1);
    EXPECT_NEAR(std::fabs(o.angles[0]), 87, 1);
    EXPECT_NEAR(std::fabs(o.angles[2]), 87, 1);
    // The licence entry (no enhancement) meets the drawn corners closely.
    ExpectCard(RunEntry(&CPXLineDetector::pxdetectFrameLineDrivingLicense, f.image), f.scene, 3);
}

TEST(VideoFrameLines, LeftSideTooSteepEndsTheSearch) {
    Frame f(RotatedCardScene(6));
    const Outcome o = RunEntry(&CPXLineDetector::pxdetectFrameLine3, f.image);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.flags[0], 1);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(o.flags[i], -1);
        EXPECT_TRUE(Untouched(o.lines[i])) << "slot " << i;
    }
    EXPECT_NEAR(std::fabs(CPXLineDetector::pxgetAngle({o.lines[0].x1, o.lines[0].y1}, {o.lines[0].x2, o.lines[0].y2})),
                84, 1);
    for (auto& c : o.corners) EXPECT_TRUE(c[0] == -7 && c[1] == -7);
}

TEST(VideoFrameLines, OnlyTheLeftSideVisible) {
    // A card far larger than the frame whose left edge lies on the guide's.
    CardScene s;
    s.cardWidth = 2000;
    s.cardHeight = 1400;
    s.cx = kGuide.left + 1000;
    s.text = false;
    Frame f(s);
    const Outcome o = RunEntry(&CPXLineDetector::pxdetectFrameLine3, f.image);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.flags[0], 1);
    EXPECT_EQ(o.flags[1], -1);
    EXPECT_EQ(o.flags[2], -1);
    EXPECT_EQ(o.flags[3], -1);
    EXPECT_NEAR((o.lines[0].x1 + o.lines[0].x2) / 2.0, kGuide.left, 4);
}

TEST(VideoFrameLines, BusinessCardTopMustReachTheSideLinesUpperEnds) {
    // A printed rule 45 pixels below the card's top edge, and the guide's
    // top on the rule: the rule is nearest the guide's top, but its middle
    // lies more than 30 pixels below the upper ends of the side lines.
    Frame f(RotatedCardScene(0));
    GrayScene rule(f.image.m_nWidth, f.image.m_nHeight);
    rule.Stroke(332, 203, 948, 203, 3);
    CRawImage cover;
    rule.Render(cover, 0, 255);
    for (int y = 0; y < f.image.m_nHeight; ++y)
        for (int x = 0; x < f.image.m_nWidth; ++x) {
            unsigned char& p = f.image.m_lpRows[y][x];
            p = static_cast<unsigned char>(p + (40 - p) * cover.m_lpRows[y][x] / 255);
        }
    const tagRECT guide = {320, 203, 960, 562};
    const Outcome o = RunEntry(&CPXLineDetector::pxdetectFrameLineBusinessCard, f.image, guide, 4);
    ASSERT_EQ(o.flags[1], 1);
    EXPECT_NEAR((o.lines[1].y1 + o.lines[1].y2) / 2.0, 158, 3);
    EXPECT_LT(o.lines[0].y1, 170);  // the left line's upper end: the card's corner
    EXPECT_EQ(o.result, 1);
    EXPECT_NEAR(o.corners[0][1], 158, 3);
}

TEST(VideoFrameLines, DivisorBelowOneAndReversedRegionsAreRefused) {
    Frame f(RotatedCardScene(0));
    const struct {
        tagRECT guide;
        int n;
    } cases[] = {{kGuide, 0}, {kGuide, -8}, {{960, 158, 320, 562}, 8}, {{320, 562, 960, 158}, 8},
                 {{320, 158, 320, 562}, 8}};
    for (const auto& c : cases) {
        CPXLineDetector d;
        d.pxsetMinRegionInfo(400, 250, kCardRatio);
        Outcome o;
        EXPECT_EQ(d.pxdetectFrameLine3(f.image.m_lpRows, f.image.m_nWidth, f.image.m_nHeight, c.guide, 0.4, c.n,
                                       o.flags, o.lines, o.corners),
                  0);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(o.flags[i], -1);
            EXPECT_TRUE(Untouched(o.lines[i]));
        }
        EXPECT_EQ(d.m_dZoom, 0.4);
        EXPECT_EQ(d.GetGuideRegion().left, c.guide.left);
        EXPECT_EQ(d.GetGuideRegion().bottom, c.guide.bottom);
    }
}

TEST(GrayEnhance, AddsTheCentreToTheSobelDerivative) {
    // Rows 10, 20, 30 (brightening downward), then the same upside down.
    unsigned char a[3][4] = {{10, 10, 10, 10}, {20, 20, 20, 20}, {30, 30, 30, 30}};
    unsigned char b[3][4] = {{30, 30, 30, 30}, {20, 20, 20, 20}, {10, 10, 10, 10}};
    // Columns 0, 100, 200, 250 (brightening rightward).
    unsigned char c[3][4] = {{0, 100, 200, 250}, {0, 100, 200, 250}, {0, 100, 200, 250}};
    const struct {
        unsigned char (*pixels)[4];
        int mode;
        int inner[2];  // new values of (1, 1) and (2, 1)
    } cases[] = {
        {a, 0, {20 + 80, 20 + 80}},   // 20 + 4 * 30 - 4 * 10
        {b, 0, {0, 0}},               // 20 - 80 saturates
        {a, 1, {20, 20}},             // no horizontal change
        {c, 1, {255, 255}},           // 100 + 4 * 200 - 0, 200 + 4 * 150
        {c, 0, {100, 200}},
        {a, 2, {20, 20}},             // unknown mode: unchanged
    };
    for (const auto& k : cases) {
        unsigned char copy[3][4];
        std::memcpy(copy, k.pixels, sizeof copy);
        unsigned char* rows[3] = {copy[0], copy[1], copy[2]};
        CPXLineDetector::pxGrayEnhance(rows, 4, 3, k.mode);
        EXPECT_EQ(copy[1][1], k.inner[0]) << "mode " << k.mode;
        EXPECT_EQ(copy[1][2], k.inner[1]) << "mode " << k.mode;
        // The outermost rows and columns keep their values.
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(copy[0][x], k.pixels[0][x]);
            EXPECT_EQ(copy[2][x], k.pixels[2][x]);
        }
        EXPECT_EQ(copy[1][0], k.pixels[1][0]);
        EXPECT_EQ(copy[1][3], k.pixels[1][3]);
    }
    unsigned char line[5] = {0, 255, 0, 255, 0};
    unsigned char* one[1] = {line};
    CPXLineDetector::pxGrayEnhance(one, 5, 1, 0);
    CPXLineDetector::pxGrayEnhance(one, 5, 1, 1);
    EXPECT_EQ(line[1], 255);
    EXPECT_EQ(line[2], 0);
}

TEST(GrayEnhance, WideRowsAgreeWithThePlainSum) {
    // Rows long enough for the blocked loop, checked against the sum
    // written out pixel by pixel.
    const int w = 75, h = 6;
    std::vector<unsigned char> src(w * h);
    uint32_t seed = 12345;
    for (unsigned char& p : src) {
        seed = seed * 1103515245u + 12345u;
        p = static_cast<unsigned char>(seed >> 24);
    }
    for (int mode = 0; mode < 2; ++mode) {
        std::vector<unsigned char> img = src;
        std::vector<unsigned char*> rows;
        for (int y = 0; y < h; ++y) rows.push_back(&img[y * w]);
        CPXLineDetector::pxGrayEnhance(rows.data(), w, h, mode);
        auto at = [&](int x, int y) { return static_cast<int>(src[y * w + x]); };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int expected = at(x, y);
                if (x > 0 && y > 0 && x < w - 1 && y < h - 1) {
                    const int d = mode == 0 ? (at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1)) -
                                                  (at(x - 1, y - 1) + 2 * at(x, y - 1) + at(x + 1, y - 1))
                                            : (at(x + 1, y - 1) + 2 * at(x + 1, y) + at(x + 1, y + 1)) -
                                                  (at(x - 1, y - 1) + 2 * at(x - 1, y) + at(x - 1, y + 1));
                    expected = std::max(0, std::min(255, expected + d));
                }
                ASSERT_EQ(img[y * w + x], expected) << "mode " << mode << " at " << x << ", " << y;
            }
    }
}

// ---- All candidates per side, with the edge-map search for one side ----

namespace {



struct ScriptedSearch {
    static int calls;
    static bool vertical;
    static int width, height, bitCount;
    static std::vector<pxvideo::StripSegment> answer;
    static void Source(const CRawImage& map, bool v, std::vector<pxvideo::StripSegment>& out) {
        ++calls;
        vertical = v;
        width = map.m_nWidth;
        height = map.m_nHeight;
        bitCount = map.m_nBitCount;
        out = answer;
    }
};
int ScriptedSearch::calls = 0;
bool ScriptedSearch::vertical = false;
int ScriptedSearch::width = 0, ScriptedSearch::height = 0, ScriptedSearch::bitCount = 0;
std::vector<pxvideo::StripSegment> ScriptedSearch::answer;

struct IdCardLines : ::testing::Test {
    CPXLineDetector d;
    std::vector<LIINE_INFO> lists[4];
    int flags[4] = {-9, -9, -9, -9};
    void SetUp() override {
        ScriptedSearch::calls = 0;
        ScriptedSearch::answer.clear();
        pxvideo::SetStripSegmentSourceForTesting(&ScriptedSearch::Source);
        d.pxsetMinRegionInfo(400, 250, kCardRatio);
    }
    void TearDown() override { pxvideo::SetStripSegmentSourceForTesting(nullptr); }
    int Run(CRawImage& image, tagRECT guide = kGuide) {
        for (auto& l : lists) l.assign(1, LIINE_INFO{});  // cleared by the entry
        return d.pxdetectIDCardLine(image.m_lpRows, image.m_nWidth, image.m_nHeight, guide, 0.4, lists[0], lists[1],
                                    lists[2], lists[3], flags);
    }
};

}  // namespace

TEST_F(IdCardLines, FourSidesGiveEveryLineAndLeaveTheZoom) {
    Frame f(RotatedCardScene(3));
    double x[4], y[4];
    f.scene.Corners(x, y);
    EXPECT_EQ(Run(f.image), 1);
    EXPECT_EQ(ScriptedSearch::calls, 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(flags[i], 0);
        ASSERT_FALSE(lists[i].empty()) << "side " << i;
    }
    // Each list holds the card's edge, in frame pixels, with its length.
    const double expected[4] = {(x[0] + x[3]) / 2, (y[0] + y[1]) / 2, (x[1] + x[2]) / 2, (y[2] + y[3]) / 2};
    for (int i = 0; i < 4; ++i) {
        bool found = false;
        for (const LIINE_INFO& l : lists[i]) {
            EXPECT_EQ(l.length, CPXLineDetector::pxgetDistance({l.x1, l.y1}, {l.x2, l.y2}));
            const double mid = i % 2 == 0 ? (l.x1 + l.x2) / 2.0 : (l.y1 + l.y2) / 2.0;
            if (std::fabs(mid - expected[i]) < 5 && l.length > 200) found = true;
        }
        EXPECT_TRUE(found) << "side " << i;
    }
    EXPECT_EQ(d.m_dZoom, 1.0);
}

TEST_F(IdCardLines, TwoEmptySidesEndWithoutTheEdgeMapSearch) {
    // The card runs out of the frame to the right and the bottom.
    CardScene s;
    s.cardWidth = 1600;
    s.cardHeight = 1000;
    s.cx = kGuide.left + 800;
    s.cy = kGuide.top + 500;
    s.text = false;
    Frame f(s);
    ScriptedSearch::answer = {{60, 10, 62, 300}};
    EXPECT_EQ(Run(f.image), 0);
    EXPECT_EQ(ScriptedSearch::calls, 0);
    for (int flag : flags) EXPECT_EQ(flag, 0);
    EXPECT_TRUE(lists[2].empty());
}

TEST_F(IdCardLines, OneEmptySideIsFilledByTheEdgeMapSearch) {
    // The card's right edge lies beyond the frame.
    CardScene s;
    s.cardWidth = 1400;
    s.cx = kGuide.left + 700;
    s.text = false;
    Frame f(s);
    // Right strip: x 880..1040 (clamped to 1279), y 108..612: 160 wide.
    // Segments hugging either strip side are dropped.
    ScriptedSearch::answer = {{60, 10, 62, 300}, {5, 0, 7, 400}, {152, 0, 154, 400}, {80, 20, 82, 480}};
    EXPECT_EQ(Run(f.image), 1);
    EXPECT_EQ(ScriptedSearch::calls, 1);
    EXPECT_TRUE(ScriptedSearch::vertical);
    EXPECT_EQ(ScriptedSearch::width, 160);
    EXPECT_EQ(ScriptedSearch::height, 504);
    EXPECT_EQ(ScriptedSearch::bitCount, 1);
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(flags[1], 0);
    EXPECT_EQ(flags[2], 1);
    EXPECT_EQ(flags[3], 0);
    ASSERT_EQ(lists[2].size(), 2u);
    const LIINE_INFO& l = lists[2][0];
    EXPECT_EQ(l.x1, 880 + 60);
    EXPECT_EQ(l.y1, 108 + 10);
    EXPECT_EQ(l.x2, 880 + 62);
    EXPECT_EQ(l.y2, 108 + 300);
    EXPECT_EQ(l.angle, 90);
    EXPECT_EQ(l.length, CPXLineDetector::pxgetDistance({l.x1, l.y1}, {l.x2, l.y2}));
    EXPECT_EQ(l.score, 0);
    EXPECT_EQ(lists[2][1].x1, 880 + 80);
}

TEST_F(IdCardLines, EmptySideTheSearchCannotFill) {
    CardScene s;
    s.cardWidth = 1400;
    s.cx = kGuide.left + 700;
    s.text = false;
    Frame f(s);
    EXPECT_EQ(Run(f.image), 0);
    EXPECT_EQ(ScriptedSearch::calls, 2);  // the second edge map and binariser too
    for (int flag : flags) EXPECT_EQ(flag, 0);
}

TEST(VideoEdgeMapSearch, SegmentsOfTheWantedKindFromTheRunDetector) {
    // A 1-bit strip map with one vertical and one horizontal stroke.
    CRawImage map;
    MakeBinary(map, 160, 500);
    FillBinaryRect(map, 60, 20, 63, 480);
    FillBinaryRect(map, 20, 300, 140, 303);
    std::vector<pxvideo::StripSegment> found;
    pxvideo::DetectStripSegments(map, true, found);
    ASSERT_FALSE(found.empty());
    for (const pxvideo::StripSegment& s : found) {
        EXPECT_NEAR((s.x1 + s.x2) / 2.0, 61, 3);
        EXPECT_GE(s.y2 - s.y1, 80);
    }
    pxvideo::DetectStripSegments(map, false, found);
    ASSERT_FALSE(found.empty());
    for (const pxvideo::StripSegment& s : found) {
        EXPECT_NEAR((s.y1 + s.y2) / 2.0, 301, 3);
        EXPECT_GE(s.x2 - s.x1, 80);
    }
}

TEST(VideoEdgeMapSearch, FaintSideTheStripLinesMissIsFoundOnTheEdgeMap) {
    // A wide card on a plain ground whose gray rises by 3 at x = 960: the
    // enhanced strip's segments miss so faint a step under the noise, the
    // edge map and the run detector find it.
    CardScene s;
    s.texture = 0;
    s.text = false;
    s.cardWidth = 1400;
    s.cx = kGuide.left + 700;
    CRawImage image;
    DrawCardScene(image, s);
    for (int y = 0; y < image.m_nHeight; ++y)
        for (int x = 960; x < image.m_nWidth; ++x)
            if (image.m_lpRows[y][x] > 150) image.m_lpRows[y][x] += 3;
    AddNoise(image, 2, 5);
    CPXLineDetector d;
    std::vector<LIINE_INFO> lists[4];
    int flags[4];
    EXPECT_EQ(d.pxdetectIDCardLine(image.m_lpRows, image.m_nWidth, image.m_nHeight, kGuide, 0.4, lists[0], lists[1],
                                   lists[2], lists[3], flags),
              1);
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(flags[1], 0);
    EXPECT_EQ(flags[2], 1);
    EXPECT_EQ(flags[3], 0);
    ASSERT_FALSE(lists[2].empty());
    for (const LIINE_INFO& l : lists[2]) {
        EXPECT_EQ(l.angle, 90);
        EXPECT_NEAR((l.x1 + l.x2) / 2.0, 960, 3);
        EXPECT_GT(l.length, 80);
    }
}
