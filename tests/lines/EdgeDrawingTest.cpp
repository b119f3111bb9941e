#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <vector>

#include "image/core/RawImage.h"
#include "lines/edges/EdgeDrawing.h"
#include "support/MeasuresDraw.h"

namespace {

// Edge Drawing's box mean flattens hard steps: every scene here is blurred.
void Blur(CRawImage& image, double sigma) {
    cv::Mat m(image.m_nHeight, image.m_nWidth, CV_8UC1, image.m_lpBits, static_cast<size_t>(image.m_nLineBytes));
    cv::GaussianBlur(m, m, cv::Size(0, 0), sigma);
}

void BlurredCard(CRawImage& image, int width, int height) {
    pxtest::DrawCard(image, width, height, 5);
    Blur(image, 1.5);
}

// A record of the callers' shape: GetLine fills any record with these fields.
struct CallerLine {
    int x1, y1, x2, y2, angle, length, score;
};

bool Near(const EdgeDrawingLine& l, bool vertical, int at, int tolerance) {
    if (vertical) return std::abs(l.x1 - at) <= tolerance && std::abs(l.x2 - at) <= tolerance;
    return std::abs(l.y1 - at) <= tolerance && std::abs(l.y2 - at) <= tolerance;
}

bool HasLineNear(const std::vector<EdgeDrawingLine>& lines, bool vertical, int at, int tolerance, int minLength) {
    for (const EdgeDrawingLine& l : lines) {
        const int len = vertical ? std::abs(l.y2 - l.y1) : std::abs(l.x2 - l.x1);
        if (Near(l, vertical, at, tolerance) && len >= minLength) return true;
    }
    return false;
}

EdgeDrawingLine L(int x1, int y1, int x2, int y2, int angle) { return EdgeDrawingLine{x1, y1, x2, y2, angle}; }

}  // namespace

TEST(EdgeDrawingTest, ZeroZoomAndEmptyImages) {
    CRawImage card;
    BlurredCard(card, 400, 300);
    CEdgeDrawing ed;
    ASSERT_EQ(ed.EdgeDrawing(card, tagRECT{0, 0, 399, 299}, 0.5f, 15, 20), 0);
    const size_t hor = ed.HorLines().size(), ver = ed.VerLines().size();
    ASSERT_GT(hor, 0u);
    ASSERT_GT(ver, 0u);
    // A zoom within 1e-6 of 0 computes nothing and leaves the lists.
    EXPECT_EQ(ed.EdgeDrawing(card, tagRECT{0, 0, 399, 299}, 0.0f, 15, 20), 1);
    EXPECT_EQ(ed.EdgeDrawingEX(card, tagRECT{0, 0, 399, 299}, 5e-7f, 15, 20, true), 1);
    EXPECT_EQ(ed.HorLines().size(), hor);
    EXPECT_EQ(ed.VerLines().size(), ver);

    CRawImage empty;
    EXPECT_EQ(ed.EdgeDrawing(empty, tagRECT{0, 0, 10, 10}, 1.0f, 15, 20), -1);
    EXPECT_EQ(ed.EdgeDrawingEX(empty, tagRECT{0, 0, 10, 10}, 0.5f, 15, 20, false), -1);
}

TEST(EdgeDrawingTest, UniformImagesGiveNoLines) {
    const float zooms[] = {1.0f, 0.5f, 0.75f};
    const int bits[] = {8, 24, 1};
    for (int b : bits) {
        CRawImage image;
        if (b == 8) pxtest::MakeGray(image, 120, 90, 128);
        if (b == 24) pxtest::MakeColor(image, 120, 90, 10, 200, 90);
        if (b == 1) pxtest::MakeBinary(image, 120, 90);
        for (float z : zooms) {
            CEdgeDrawing ed;
            EXPECT_EQ(ed.EdgeDrawing(image, tagRECT{0, 0, 120, 90}, z, 15, 20), 0);
            EXPECT_TRUE(ed.HorLines().empty() && ed.VerLines().empty()) << b << " " << z;
            CEdgeDrawing ex;
            EXPECT_EQ(ex.EdgeDrawingEX(image, tagRECT{0, 0, 120, 90}, z, 15, 20, true), 0);
            EXPECT_TRUE(ex.HorLines().empty() && ex.VerLines().empty()) << b << " " << z;
        }
    }
}

TEST(EdgeDrawingTest, CardSidesFoundInImageCoordinates) {
    // Card plate of DrawCard at 400 x 300: x 32..368, y 32..268.
    CRawImage card;
    BlurredCard(card, 400, 300);
    const float zooms[] = {1.0f, 0.5f};
    for (float z : zooms) {
        CEdgeDrawing ed;
        ASSERT_EQ(ed.EdgeDrawing(card, tagRECT{0, 0, 399, 299}, z, 15, 20), 0);
        EXPECT_TRUE(HasLineNear(ed.VerLines(), true, 32, 3, 150)) << z;
        EXPECT_TRUE(HasLineNear(ed.VerLines(), true, 368, 3, 150)) << z;
        EXPECT_TRUE(HasLineNear(ed.HorLines(), false, 32, 3, 200)) << z;
        EXPECT_TRUE(HasLineNear(ed.HorLines(), false, 268, 3, 200)) << z;
        for (const auto* list : {&ed.HorLines(), &ed.VerLines()})
            for (const EdgeDrawingLine& l : *list) {
                EXPECT_TRUE(l.x1 >= 0 && l.x1 <= 400 && l.x2 >= 0 && l.x2 <= 400);
                EXPECT_TRUE(l.y1 >= 0 && l.y1 <= 300 && l.y2 >= 0 && l.y2 <= 300);
            }
        for (const EdgeDrawingLine& l : ed.HorLines()) EXPECT_LE(l.x1, l.x2);
        for (const EdgeDrawingLine& l : ed.VerLines()) EXPECT_LE(l.y1, l.y2);
    }
    // A band along the left side, cut from the image: lines come back in
    // the image's coordinates; a band reaching outside the image maps from
    // where the crop really starts.
    const tagRECT bands[] = {{0, 0, 100, 300}, {-40, -30, 100, 300}, {10, 20, 100, 290}};
    for (const tagRECT& band : bands) {
        CEdgeDrawing ex;
        ASSERT_EQ(ex.EdgeDrawingEX(card, band, 0.5f, 15, 20, false), 0);
        EXPECT_TRUE(HasLineNear(ex.VerLines(), true, 32, 3, 150)) << band.left;
        std::vector<CallerLine> hor, ver;
        hor.push_back(CallerLine{1, 1, 1, 1, 1, 1, 1});
        ex.GetLine(hor, ver);
        EXPECT_EQ(hor.size(), ex.HorLines().size());
        ASSERT_EQ(ver.size(), ex.VerLines().size());
        for (size_t i = 0; i < ver.size(); ++i) {
            EXPECT_EQ(ver[i].x1, ex.VerLines()[i].x1);
            EXPECT_EQ(ver[i].angle, ex.VerLines()[i].angle);
            EXPECT_EQ(ver[i].length, 0);
            EXPECT_EQ(ver[i].score, 0);
        }
    }
}

TEST(EdgeDrawingTest, StrongEdgesKeepTheirRidge) {
    // Sobel magnitudes of a step of 220 reach 308 on the ridge and 284 beside
    // it: a byte map would flatten both to 255 and lose the anchor. The step
    // sits at x = 80.5 so that the ridge is centred on a pixel.
    const int contrasts[] = {120, 180, 220, 235};
    for (int c : contrasts) {
        pxtest::GrayScene scene(160, 120);
        scene.Rect(80.5, -10, 200, 200);
        CRawImage image;
        scene.Render(image, 20 + c, 20);
        Blur(image, 1.5);
        CEdgeDrawing ed;
        ASSERT_EQ(ed.EdgeDrawing(image, tagRECT{0, 0, 160, 120}, 1.0f, 15, 20), 0);
        EXPECT_TRUE(HasLineNear(ed.VerLines(), true, 80, 1, 100)) << c;
        EXPECT_TRUE(ed.HorLines().empty()) << c;
    }
}

TEST(EdgeDrawingTest, ChainsShorterThanTenPointsGiveNoLine) {
    // A ridge along row 5 traced from its left end (the column before it
    // taken), with a minimum of 5: the floor of 10 points holds.
    for (int length : {9, 10, 11}) {
        CEdgeDrawing ed;
        ed.m_nWidth = 40;
        ed.m_nHeight = 12;
        CEdgeDrawing::Maps maps;
        maps.Reset(40, 12);
        for (int x = 5; x < 5 + length; ++x) {
            maps.gradient[5 * 40 + x] = 100;
            maps.direction[5 * 40 + x] = 1;
        }
        for (int y = 0; y < 12; ++y) maps.available[static_cast<size_t>(y) * 40 + 4] = 0;
        std::vector<CEdgeDrawing::Chain> chains;
        ed.TraceEdge(maps, 5, 5, 5, chains);
        ASSERT_EQ(chains.size(), length >= 10 ? 1u : 0u) << length;
        ed.FitChains(chains);
        EXPECT_EQ(ed.HorLines().size(), length >= 10 ? 1u : 0u);
        if (length >= 10) {
            EXPECT_EQ(chains[0].size(), static_cast<size_t>(length));
            const EdgeDrawingLine& l = ed.HorLines()[0];
            EXPECT_EQ(l.x1, 5);
            EXPECT_EQ(l.x2, 4 + length);
            EXPECT_EQ(l.y1, 5);
            EXPECT_EQ(l.angle, 0);
        }
    }
}

TEST(EdgeDrawingTest, TraceSplitsWhereTheDirectionChanges) {
    // Ten horizontal-edge pixels, then ten vertical-edge ones straight on:
    // the trace emits the first part (holding the pixel that changed) and
    // goes on with a new chain.
    CEdgeDrawing ed;
    ed.m_nWidth = 40;
    ed.m_nHeight = 12;
    CEdgeDrawing::Maps maps;
    maps.Reset(40, 12);
    for (int x = 5; x < 27; ++x) {
        maps.gradient[5 * 40 + x] = 100;
        maps.direction[5 * 40 + x] = 1;
    }
    maps.direction[5 * 40 + 16] = 2;  // one pixel of the other kind
    for (int y = 0; y < 12; ++y) maps.available[static_cast<size_t>(y) * 40 + 4] = 0;
    std::vector<CEdgeDrawing::Chain> chains;
    ed.TraceEdge(maps, 5, 5, 10, chains);
    // 5..15 (11 points), then 16 ends the first chain; a vertical pixel walks
    // down first, finds no gradient and ends the trace.
    ASSERT_EQ(chains.size(), 1u);
    EXPECT_EQ(chains[0].size(), 12u);
    EXPECT_EQ(chains[0].back().x, 16);
}

TEST(EdgeDrawingTest, CurvedChainsAreRejected) {
    CEdgeDrawing ed;
    ed.m_nWidth = 200;
    ed.m_nHeight = 200;
    // A straight chain rising at 1/2, a steep one, and a bent one.
    CEdgeDrawing::Chain straight, steep, bent;
    for (int i = 0; i < 30; ++i) {
        straight.push_back(tagPOINT{20 + 2 * i, 100 - i});
        steep.push_back(tagPOINT{20 + i, 100 - i});
        bent.push_back(tagPOINT{20 + i, i < 15 ? 100 - i : 72 + i});
    }
    EdgeDrawingLine line;
    bool horizontal = false;
    ASSERT_EQ(ed.LineFit(straight, line, horizontal), 1);
    EXPECT_TRUE(horizontal);
    // x kept, y from the fitted line and truncated (a hair below a whole
    // value truncates one lower).
    EXPECT_TRUE(line.x1 == 20 && line.x2 == 78);
    EXPECT_NEAR(line.y1, 100, 1);
    EXPECT_NEAR(line.y2, 71, 1);
    EXPECT_EQ(line.angle, CEdgeDrawing::LineAngle(line.x1, line.y1, line.x2, line.y2));
    // |A / B| = 1 is not horizontal: ordered top first.
    ASSERT_EQ(ed.LineFit(steep, line, horizontal), 1);
    EXPECT_FALSE(horizontal);
    EXPECT_TRUE(line.x1 == 49 && line.y1 == 71 && line.x2 == 20 && line.y2 == 100);
    EXPECT_EQ(line.angle, 225);
    EXPECT_EQ(ed.LineFit(bent, line, horizontal), 0);
    EXPECT_EQ(ed.LineFit(CEdgeDrawing::Chain{tagPOINT{3, 3}}, line, horizontal), 0);
}

TEST(EdgeDrawingTest, LineAnglesFollowTheScreenConvention) {
    const struct {
        int x1, y1, x2, y2, angle;
    } cases[] = {
        {0, 0, 10, 0, 0}, {10, 0, 0, 0, 180}, {0, 10, 0, 0, 90}, {0, 0, 0, 10, 270},
        {0, 10, 10, 0, 45}, {0, 0, 10, 10, 315}, {10, 10, 0, 0, 135}, {10, 0, 0, 10, 225},
        {0, 0, 0, 0, 90},
    };
    for (const auto& c : cases) EXPECT_EQ(CEdgeDrawing::LineAngle(c.x1, c.y1, c.x2, c.y2), c.angle);
}

TEST(EdgeDrawingTest, ChainingMergeJoinsGapsUpTo29) {
    const struct {
        std::vector<EdgeDrawingLine> in;
        std::vector<EdgeDrawingLine> out;
    } cases[] = {
        // Gap 29 joins (end row 100, start row 101), gap 30 does not.
        {{L(0, 100, 60, 100, 0), L(89, 101, 160, 101, 359)}, {L(0, 100, 160, 101, 0)}},
        {{L(0, 100, 60, 100, 0), L(90, 101, 160, 101, 0)}, {L(0, 100, 60, 100, 0), L(90, 101, 160, 101, 0)}},
        // Found backward from a later seed.
        {{L(89, 101, 160, 101, 2), L(0, 100, 60, 100, 0)}, {L(0, 100, 160, 101, 2)}},
        // Rows 3 apart or angles 15 apart stay apart.
        {{L(0, 100, 60, 100, 0), L(70, 103, 160, 103, 0)}, {L(0, 100, 60, 100, 0), L(70, 103, 160, 103, 0)}},
        {{L(0, 100, 60, 100, 0), L(70, 100, 160, 100, 15)}, {L(0, 100, 60, 100, 0), L(70, 100, 160, 100, 15)}},
        // Overlap down to -20 joins; the nearest candidate wins.
        {{L(0, 100, 60, 100, 0), L(40, 100, 120, 100, 0)}, {L(0, 100, 120, 100, 0)}},
        {{L(0, 100, 60, 100, 0), L(39, 100, 120, 100, 0)}, {L(0, 100, 60, 100, 0), L(39, 100, 120, 100, 0)}},
        // Joined pieces of 50 or less are dropped; 51 is kept.
        {{L(0, 100, 20, 100, 0), L(30, 100, 50, 100, 0)}, {}},
        {{L(0, 100, 20, 100, 0), L(30, 100, 51, 100, 0)}, {L(0, 100, 51, 100, 0)}},
        // Angles normalised first: 181 and 358 become 1 and -2.
        {{L(0, 100, 60, 100, 181), L(70, 100, 160, 100, 358)}, {L(0, 100, 160, 100, 1)}},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        std::vector<EdgeDrawingLine> lines = cases[i].in;
        CEdgeDrawing::pxmergeHorLineBase(lines);
        ASSERT_EQ(lines.size(), cases[i].out.size()) << i;
        for (size_t k = 0; k < lines.size(); ++k) {
            const EdgeDrawingLine& a = lines[k];
            const EdgeDrawingLine& b = cases[i].out[k];
            EXPECT_TRUE(a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.angle == b.angle)
                << i << ": " << a.x1 << "," << a.y1 << " " << a.x2 << "," << a.y2 << " " << a.angle;
        }
    }
    // The vertical twin: columns within 2, gaps along y; 181..359 minus 180.
    std::vector<EdgeDrawingLine> ver = {L(50, 0, 50, 60, 270), L(52, 89, 52, 160, 90)};
    CEdgeDrawing::pxmergeVerLineBase(ver);
    ASSERT_EQ(ver.size(), 1u);
    EXPECT_TRUE(ver[0].x1 == 50 && ver[0].y1 == 0 && ver[0].x2 == 52 && ver[0].y2 == 160 && ver[0].angle == 90);
    ver = {L(50, 0, 50, 60, 90), L(50, 90, 50, 160, 90)};
    CEdgeDrawing::pxmergeVerLineBase(ver);
    EXPECT_EQ(ver.size(), 2u);
}

TEST(EdgeDrawingTest, RefittingMergeFollowsTheGradient) {
    const int w = 200, h = 120;
    // Gradient mask: one row and one column set, and a slanted run.
    std::vector<unsigned char> mask(static_cast<size_t>(w) * h, 0);
    for (int x = 0; x < w; ++x) mask[static_cast<size_t>(50) * w + x] = 1;
    for (int y = 0; y < h; ++y) mask[static_cast<size_t>(y) * w + 120] = 1;
    CEdgeDrawing ed;
    const struct {
        EdgeDrawingLine a, b;
        bool merges;
        EdgeDrawingLine result;
    } cases[] = {
        // Same row over the set row: merged onto the longer line's row.
        {L(10, 50, 60, 50, 0), L(80, 50, 150, 50, 0), true, L(10, 50, 150, 50, 0)},
        {L(10, 50, 60, 50, 0), L(80, 51, 150, 51, 0), true, L(10, 51, 150, 51, 0)},
        // A gap over an empty row does not merge.
        {L(10, 20, 60, 20, 0), L(80, 20, 150, 20, 0), false, L(0, 0, 0, 0, 0)},
        // Two lines of one column over the set column always merge.
        {L(120, 10, 120, 40, 90), L(120, 70, 120, 110, 90), true, L(120, 10, 120, 110, 90)},
        {L(120, 70, 120, 110, 90), L(120, 10, 120, 40, 90), true, L(120, 10, 120, 110, 90)},
        // Angles 4 degrees apart do not.
        {L(10, 50, 60, 50, 0), L(80, 50, 150, 55, 0), false, L(0, 0, 0, 0, 0)},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        EdgeDrawingLine r = L(0, 0, 0, 0, 0);
        ASSERT_EQ(ed.MergeLine(r, cases[i].a, cases[i].b, mask.data(), w, h) != 0, cases[i].merges) << i;
        if (!cases[i].merges) continue;
        const EdgeDrawingLine& e = cases[i].result;
        EXPECT_TRUE(r.x1 == e.x1 && r.y1 == e.y1 && r.x2 == e.x2 && r.y2 == e.y2 && r.angle == e.angle)
            << i << ": " << r.x1 << "," << r.y1 << " " << r.x2 << "," << r.y2;
    }
    // The whole list: pieces merge until no pair does, merged lines last.
    std::vector<EdgeDrawingLine> lines = {L(10, 50, 40, 50, 0), L(120, 10, 120, 40, 90), L(60, 50, 90, 50, 0),
                                          L(110, 50, 160, 50, 0)};
    EXPECT_EQ(ed.MergeHorOrVerLine(lines, mask.data(), w, h), 1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].x1, 120);
    EXPECT_TRUE(lines[1].x1 == 10 && lines[1].x2 == 160 && lines[1].y1 == 50);
    EXPECT_EQ(ed.Merge(nullptr, w, h, true), 0);
    EXPECT_EQ(ed.Merge(mask.data(), 0, h, true), 0);
}

TEST(EdgeDrawingTest, GapSamplesFollowTheSegmentAndStayInside) {
    const int w = 100, h = 60;
    std::vector<unsigned char> mask(static_cast<size_t>(w) * h, 0);
    // The segment (40, 20)-(60, 30) drawn as y = x / 2: sampled along its
    // own slope 0.5 every sample lies on it.
    for (int x = 0; x < w; ++x) mask[static_cast<size_t>(x / 2) * w + x] = 1;
    CEdgeDrawing ed;
    EXPECT_TRUE(ed.LineIsGradientSubSet(L(40, 20, 60, 30, 0), mask.data(), w, h));
    std::vector<tagPOINT> points;
    ed.RandSelectLinePoints(points, L(40, 20, 100, 50, 0), 20, w, h);
    EXPECT_EQ(points.size(), 20u);
    for (const tagPOINT& p : points) EXPECT_EQ(p.y, p.x / 2);
    // End points clamped to the width and height lie outside the map:
    // they are misses, never read.
    std::vector<unsigned char> last(static_cast<size_t>(w) * h, 0);
    for (int x = 0; x < w; ++x) last[static_cast<size_t>(h - 1) * w + x] = 1;
    EXPECT_TRUE(ed.LineIsGradientSubSet(L(90, h - 1, 100, h - 1, 0), last.data(), w, h));
    ed.RandSelectLinePoints(points, L(20, h - 1, 100, h - 1, 0), 20, w, h);
    for (const tagPOINT& p : points) EXPECT_LT(p.x, w);
    ed.RandSelectLinePoints(points, L(w, 0, w, h, 90), 20, w, h);
    EXPECT_TRUE(points.empty());
    ed.RandSelectLinePoints(points, L(3, 0, 3, h, 90), 20, w, h);
    EXPECT_EQ(points.size(), 20u);
    for (const tagPOINT& p : points) EXPECT_TRUE(p.x == 3 && p.y >= 0 && p.y < h);
}

TEST(EdgeDrawingTest, SmoothingAndResamplingByHand) {
    // Box mean over the taps inside: a row [0 0 0 0 250] ends in 250 / 3.
    unsigned char row[5] = {0, 0, 0, 0, 250};
    unsigned char out[5];
    CEdgeDrawing::GaussianSmooth(row, out, 5, 1, 1.0);
    const int expect[5] = {0, 0, 50, 62, 83};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], expect[i]) << i;

    // Gaussian sigma 1 of an impulse of 255: 255 times the normalised
    // weights 0.20418, 0.12384, 0.07511, truncated.
    unsigned char pixels[25] = {0};
    pixels[12] = 255;
    unsigned char* rows[5];
    for (int i = 0; i < 5; ++i) rows[i] = pixels + 5 * i;
    unsigned char blurred[25];
    ASSERT_EQ(CEdgeDrawing::GaussianBlur(blurred, rows, 5, 5, 3, 1.0), 1);
    EXPECT_EQ(blurred[12], 52);
    EXPECT_EQ(blurred[7], 31);
    EXPECT_EQ(blurred[6], 19);
    EXPECT_EQ(blurred[0], 0);
    unsigned char untouched[25];
    for (unsigned char& v : untouched) v = 7;
    EXPECT_EQ(CEdgeDrawing::GaussianBlur(untouched, rows, 5, 5, 4, 1.0), 0);
    EXPECT_EQ(untouched[12], 7);

    // Bilinear 11-bit resampling of [0 100 200 255]: zoom 0.75 reads 1.333
    // (weight 682) and 2.667 (weight 1365).
    unsigned char src[4] = {0, 100, 200, 255};
    unsigned char* srcRows[1] = {src};
    unsigned char zoomed[3];
    CEdgeDrawing::ZoomGrayImgEx(srcRows, 4, 1, zoomed, 3, 1, 0.75f);
    EXPECT_EQ(zoomed[0], 0);
    EXPECT_EQ(zoomed[1], ((1366 * 100 + 682 * 200) * 2048) >> 22);
    EXPECT_EQ(zoomed[2], ((683 * 200 + 1365 * 255) * 2048) >> 22);
    unsigned char half[2];
    CEdgeDrawing::ZoomGrayImgEx(srcRows, 4, 1, half, 2, 1, 0.5f);
    EXPECT_EQ(half[0], 0);
    EXPECT_EQ(half[1], 200);
}

TEST(EdgeDrawingTest, UncalledHelpers) {
    const struct {
        int value, mean, out;
    } cases[] = {{150, 150, 150}, {100, 100, 100}, {181, 181, 181}, {140, 140, 140}};
    for (const auto& c : cases) {
        CRawImage src, dst;
        pxtest::MakeGray(src, 8, 6, c.value);
        EXPECT_EQ(CEdgeDrawing::enhance_gray(src, dst), c.mean);
        EXPECT_EQ(dst.m_lpRows[3][3], c.out);
    }
    // Mean 150 of 100 and 200: 100 -> 66, 200 -> 255.
    CRawImage src, dst;
    pxtest::MakeGray(src, 8, 6, 100);
    pxtest::FillGrayRect(src, 4, 0, 8, 6, 200);
    EXPECT_EQ(CEdgeDrawing::enhance_gray(src, dst), 150);
    EXPECT_EQ(dst.m_lpRows[0][0], 66);
    EXPECT_EQ(dst.m_lpRows[0][7], 255);
    EXPECT_EQ(src.m_lpRows[0][0], 100);
    // No pixels: nothing to divide by.
    CRawImage empty, out;
    EXPECT_EQ(CEdgeDrawing::enhance_gray(empty, out), 0);
    EXPECT_TRUE(out.IsEmpty());
    empty.Init(0, 4, 8, 300);
    EXPECT_EQ(CEdgeDrawing::enhance_gray(empty, out), 0);
    EXPECT_EQ(CEdgeDrawing::enhance_grayEx(nullptr, 0, 0), 0);

    // Every second pixel of every second row at 0.5; nearest elsewhere.
    unsigned char pixels[16];
    for (int i = 0; i < 16; ++i) pixels[i] = static_cast<unsigned char>(i * 10);
    unsigned char* rows[4] = {pixels, pixels + 4, pixels + 8, pixels + 12};
    unsigned char d[4];
    unsigned char* drows[2] = {d, d + 2};
    CEdgeDrawing::ZoomGrayImg(rows, 4, 4, drows, 0.5, 0.5, true);
    EXPECT_TRUE(d[0] == 0 && d[1] == 20 && d[2] == 80 && d[3] == 100);
    unsigned char n[8];
    unsigned char* nrows[2] = {n, n + 4};
    CEdgeDrawing::ZoomGrayImg(rows, 4, 4, nrows, 1.0, 0.5, false);
    EXPECT_TRUE(n[0] == 0 && n[3] == 30 && n[4] == 80 && n[7] == 110);

    // The anchor map alone marks ridge pixels; tracing from it keeps nothing.
    CEdgeDrawing ed;
    ed.m_nWidth = 20;
    ed.m_nHeight = 9;
    CEdgeDrawing::Maps maps;
    maps.Reset(20, 9);
    for (int x = 2; x < 18; ++x) {
        maps.gradient[4 * 20 + x] = 50;
        maps.gradient[3 * 20 + x] = 42;
        maps.direction[4 * 20 + x] = 1;
        maps.direction[3 * 20 + x] = 1;
    }
    ed.MarkAchor(maps);
    EXPECT_EQ(maps.anchor[4 * 20 + 5], 1);
    EXPECT_EQ(maps.anchor[3 * 20 + 5], 0);
    ed.ConnectAchor(maps);
    EXPECT_EQ(maps.available[4 * 20 + 5], 0);
}
