#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "image/core/RawImage.h"
#include "image/geometry/ShapeCorrect.h"
#include "support/GeomSupport.h"
#include "support/Paint.h"

using namespace pxtest;

namespace {

tagPOINT P(int x, int y) { return tagPOINT{x, y}; }
tagDPOINT D(double x, double y) { return tagDPOINT{x, y}; }

const int kCellsX = 8, kCellsY = 6, kCell = 40;

bool CellBlack(int a, int b) { return ((a + b) & 1) == 0; }

struct Quad { tagPOINT tl, tr, bl, br; };

// The board drawn through a true perspective onto a gray canvas, its
// corners landing on the quad's.
CRawImage Warped(const Quad& q, int size) {
    CRawImage board = Checkerboard(kCellsX * kCell, kCellsY * kCell, kCell);
    const float bw = float(kCellsX * kCell), bh = float(kCellsY * kCell);
    const cv::Point2f from[4] = {{0, 0}, {bw, 0}, {0, bh}, {bw, bh}};
    const cv::Point2f to[4] = {{float(q.tl.x), float(q.tl.y)}, {float(q.tr.x), float(q.tr.y)},
                               {float(q.bl.x), float(q.bl.y)}, {float(q.br.x), float(q.br.y)}};
    const cv::Mat m = cv::getPerspectiveTransform(from, to);
    CRawImage canvas = GrayImage(size, size, 128);
    cv::Mat view = MatView(canvas);
    cv::warpPerspective(MatView(board), view, m, view.size(), cv::INTER_NEAREST, cv::BORDER_TRANSPARENT);
    return canvas;
}

// Share of 3 x 3 samples inside each cell (at a quarter to three quarters of
// the cell) that hold the cell's colour.
double CellsRight(const CRawImage& out) {
    int right = 0, total = 0;
    for (int b = 0; b < kCellsY; ++b)
        for (int a = 0; a < kCellsX; ++a)
            for (int sy = 1; sy <= 3; ++sy)
                for (int sx = 1; sx <= 3; ++sx) {
                    const int x = static_cast<int>((a + sx / 4.0) / kCellsX * out.m_nWidth);
                    const int y = static_cast<int>((b + sy / 4.0) / kCellsY * out.m_nHeight);
                    right += (GrayAt(out, x, y) == (CellBlack(a, b) ? 0 : 255));
                    ++total;
                }
    return static_cast<double>(right) / total;
}

}  // namespace

TEST(ShapeCorrect, UprightCornersGiveThePlainCrop) {
    for (int bits : {8, 24}) {
        CRawImage src = bits == 8 ? NoiseGray(160, 90) : NoiseColor(160, 90);
        CRawImage out, crop;
        ASSERT_EQ(1, src.ShapeCorrect(&out, 0, P(10, 10), P(110, 10), P(10, 60), P(110, 60)));
        EXPECT_EQ(100, out.m_nWidth);
        EXPECT_EQ(50, out.m_nHeight);
        src.Crop(&crop, tagRECT{10, 10, 110, 60});
        EXPECT_TRUE(SamePixels(crop, out)) << FirstDifference(crop, out);
    }
}

TEST(ShapeCorrect, RejectedInputEmptiesTheDestination) {
    CRawImage gray = NoiseGray(100, 100);
    CRawImage out = GrayImage(5, 5, 1);
    // Bottom pair swapped (the order top-left, top-right, bottom-right, bottom-left).
    EXPECT_EQ(0, gray.ShapeCorrect(&out, 0, P(10, 10), P(90, 10), P(90, 80), P(10, 80)));
    EXPECT_TRUE(out.IsEmpty());
    CRawImage bin = NoiseBinary(100, 100);
    out = GrayImage(5, 5, 1);
    EXPECT_EQ(0, bin.ShapeCorrect(&out, 0, P(10, 10), P(90, 10), P(10, 80), P(90, 80)));
    EXPECT_TRUE(out.IsEmpty());
    // In place: reported as 1, and the image itself is emptied.
    EXPECT_EQ(1, gray.ShapeCorrect(nullptr, 0, P(10, 10), P(90, 10), P(90, 80), P(10, 80)));
    EXPECT_TRUE(gray.IsEmpty());
}

TEST(ShapeCorrect, PerspectiveBoardComesBackInEveryOrientation) {
    // Top edge slope +0.3, bottom -0.3 (crossing to the right); the sides
    // meet above. The mirrors move the crossings left and below.
    const int size = 600;
    const Quad base = {P(100, 50), P(500, 170), P(80, 550), P(510, 421)};
    auto mirrorX = [&](tagPOINT p) { return P(size - 1 - p.x, p.y); };
    auto mirrorY = [&](tagPOINT p) { return P(p.x, size - 1 - p.y); };
    const Quad quads[4] = {
        base,
        {mirrorX(base.tr), mirrorX(base.tl), mirrorX(base.br), mirrorX(base.bl)},
        {mirrorY(base.bl), mirrorY(base.br), mirrorY(base.tl), mirrorY(base.tr)},
        {mirrorY(mirrorX(base.br)), mirrorY(mirrorX(base.bl)), mirrorY(mirrorX(base.tr)), mirrorY(mirrorX(base.tl))},
    };
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const Quad& q = quads[k];
        // Both vanishing points exist.
        tagDPOINT h, v;
        ASSERT_EQ(1, CShapeCorrect::IntersectionD(h, D(q.tl.x, q.tl.y), D(q.tr.x, q.tr.y), D(q.br.x, q.br.y),
                                                  D(q.bl.x, q.bl.y), 0));
        ASSERT_EQ(1, CShapeCorrect::IntersectionD(v, D(q.tl.x, q.tl.y), D(q.bl.x, q.bl.y), D(q.tr.x, q.tr.y),
                                                  D(q.br.x, q.br.y), 0));
        CRawImage warped = Warped(q, size);
        CRawImage out;
        ASSERT_EQ(1, warped.ShapeCorrect(&out, 0, q.tl, q.tr, q.bl, q.br));
        EXPECT_EQ(430, out.m_nWidth);
        EXPECT_EQ(500, out.m_nHeight);
        EXPECT_EQ(300, out.m_nXDpi);
        EXPECT_GE(CellsRight(out), 0.95) << CellsRight(out);
    }
}

TEST(ShapeCorrect, ZeroSidedSourceIsRejected) {
    // A zero-width crop still has a row table; there is nothing to sample.
    for (int bits : {8, 24}) {
        CRawImage src = bits == 8 ? NoiseGray(100, 100) : NoiseColor(100, 100);
        CRawImage thin;
        ASSERT_EQ(1, src.Crop(&thin, tagRECT{40, 0, 40, 100}));
        ASSERT_FALSE(thin.IsEmpty());
        CRawImage out = GrayImage(5, 5, 1);
        EXPECT_EQ(0, thin.ShapeCorrect(&out, 0, P(10, 10), P(90, 30), P(5, 80), P(95, 70)));
        EXPECT_TRUE(out.IsEmpty());
    }
}

TEST(ShapeCorrect, DestinationThatCannotBeMadeFails) {
    // The sides meet below; the output would be 100000 x 100000 pixels.
    CRawImage src = NoiseGray(50, 50);
    CRawImage out;
    EXPECT_EQ(0, src.ShapeCorrect(&out, 0, P(0, 0), P(100000, 0), P(0, 100000), P(90000, 100000)));
    EXPECT_TRUE(out.IsEmpty());
}

TEST(ShapeCorrect, LineCrossings) {
    tagDPOINT r{0, 0};
    ASSERT_EQ(1, CShapeCorrect::IntersectionD(r, D(0, 0), D(10, 10), D(0, 10), D(10, 0), 0));
    EXPECT_DOUBLE_EQ(5, r.x);
    EXPECT_DOUBLE_EQ(5, r.y);
    // Directions less than a degree apart; slopes 0.5 or less apart.
    EXPECT_EQ(0, CShapeCorrect::IntersectionD(r, D(0, 0), D(100, 0), D(0, 10), D(100, 11.5), 0));
    EXPECT_EQ(0, CShapeCorrect::IntersectionD(r, D(0, 0), D(10, 2), D(0, 10), D(10, 7), 0));
    // Both vertical, both horizontal within the tolerance.
    EXPECT_EQ(0, CShapeCorrect::IntersectionD(r, D(0, 0), D(0, 10), D(5, 0), D(7, 10), 2));
    EXPECT_EQ(0, CShapeCorrect::IntersectionD(r, D(0, 0), D(10, 1), D(0, 5), D(10, 3), 2));
    // A vertical line meets a steep one but not one of slope 0.5 or less.
    ASSERT_EQ(1, CShapeCorrect::IntersectionD(r, D(3, 0), D(3, 10), D(0, 0), D(10, 20), 0));
    EXPECT_DOUBLE_EQ(3, r.x);
    EXPECT_DOUBLE_EQ(6, r.y);
    EXPECT_EQ(0, CShapeCorrect::IntersectionD(r, D(3, 0), D(3, 10), D(0, 0), D(10, 5), 0));
    EXPECT_EQ(0, CShapeCorrect::IntersectionD(r, D(0, 0), D(10, 5), D(3, 0), D(3, 10), 0));
    // Crossings too far away.
    EXPECT_EQ(0, CShapeCorrect::IntersectionD(r, D(0, 0), D(1, 1e9), D(1, 0), D(2, 1e9 + 5e8), 0));
}

TEST(ShapeCorrect, IntegerCrossingAndHelpers) {
    const tagPOINT p = CShapeCorrect::Intersection(P(0, 0), P(10, 10), P(0, 11), P(11, 0), 0);
    EXPECT_EQ(6, p.x);  // 5.5 rounds away from zero
    EXPECT_EQ(6, p.y);
    // About 80 and 82 degrees: a crossing for the double form, parallel here.
    const tagPOINT q = CShapeCorrect::Intersection(P(0, 0), P(10, 57), P(20, 0), P(30, 71), 0);
    EXPECT_EQ(-1, q.x);
    EXPECT_EQ(-1, q.y);
    tagDPOINT r;
    EXPECT_EQ(1, CShapeCorrect::IntersectionD(r, D(0, 0), D(10, 57), D(20, 0), D(30, 71), 0));
    EXPECT_NEAR(45.0, CShapeCorrect::calculRotateAngD(D(0, 0), D(3, 3)), 1e-6);
    EXPECT_NEAR(-45.0f, CShapeCorrect::calculRotateAng(P(0, 0), P(3, -3)), 1e-5);

    ShapePointArray a = {nullptr, 0, 0, 2, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(1, CShapeCorrect::FillData(0, i, 10 * i, &a));
    EXPECT_EQ(6, a.nCount);
    EXPECT_EQ(8, a.nCapacity);  // 2, then 5, then 8
    EXPECT_EQ(5, a.pData[5].x);
    EXPECT_EQ(50, a.pData[5].y);
    std::free(a.pData);
    EXPECT_EQ(0, CShapeCorrect::FillData(0, 1, 1, nullptr));
}

TEST(ShapeCorrect, FastRowsEqualThePlainOnes) {
    // Quads whose sides meet on both axes, on one axis only (parallel top and
    // bottom, or parallel left and right sides), and reaching past the
    // source's edges; output widths off every vector width.
    const Quad quads[] = {{P(3, 2), P(40, 5), P(1, 30), P(44, 27)},
                          {P(3, 2), P(40, 2), P(0, 30), P(45, 30)},
                          {P(3, 2), P(40, 7), P(3, 29), P(40, 33)},
                          {P(-6, -3), P(50, 1), P(-2, 41), P(57, 36)},
                          {P(0, 0), P(1, 0), P(0, 37), P(2, 36)}};
    const int sizes[][2] = {{1, 40}, {40, 1}, {37, 29}, {45, 45}};
    for (int bits : {8, 24})
        for (const auto& size : sizes)
            for (const Quad& q : quads) {
                SCOPED_TRACE(testing::Message() << bits << " bits, " << size[0] << " x " << size[1] << ", quad from ("
                                                << q.tl.x << ", " << q.tl.y << ") to (" << q.br.x << ", " << q.br.y
                                                << ")");
                CRawImage src = bits == 8 ? NoiseGray(size[0], size[1], 3) : NoiseColor(size[0], size[1], 3);
                CShapeCorrect fastOp(&src), plainOp(&src);
                fastOp.SetParams(0, q.tl, q.tr, q.bl, q.br);
                plainOp.SetParams(0, q.tl, q.tr, q.bl, q.br);
                CRawImage fast, plain;
                const int a = fastOp.ProcessTo(fast), b = plainOp.ProcessToPlain(plain);
                ASSERT_EQ(b, a);
                ASSERT_TRUE(SamePixels(plain, fast)) << FirstDifference(plain, fast);
            }
}
