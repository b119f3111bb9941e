// The corner finder's shared steps: state, frame rectangles, gray copy,
// plane geometry, the projective transform and the layout direction steps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "crop/ConfirmIDCardCorners.h"
#include "crop/CropTesting.h"
#include "support/MeasuresDraw.h"

namespace {

using libIPLayout::CAutoLayout;
using libIPLayout::TextLineInfo;

// Gives each test a new finder. The reset on both sides matters because some steps read
// process-wide settings, such as the gray method that GrayCopy changes, and a leftover value would
// reach later tests.
class CornerStepsTest : public ::testing::Test {
protected:
    void SetUp() override { ImageProcessResetState(); }
    void TearDown() override { ImageProcessResetState(); }
    CConfirmIDCardCorners finder;
};

tagPOINT P(int x, int y) { return tagPOINT{x, y}; }

TEST_F(CornerStepsTest, FreshObject) {
    // Starts with a point in the list, so the failing call has something to clear.
    std::vector<tagPOINT> corners = {P(1, 1)};
    EXPECT_FALSE(finder.GetFourCorners(corners));
    EXPECT_TRUE(corners.empty());
    EXPECT_EQ(finder.m_nCardDirect, -1);
    EXPECT_EQ(finder.m_nXYOffScale, 8);
    EXPECT_TRUE(finder.m_bCheckRatio);
    EXPECT_FLOAT_EQ(finder.GetBusCardRatio(), 0.15f);
    // Two points are enough for success: the getter hands out what is stored and does not insist
    // on four.
    finder.m_vecCorners = {P(1, 2), P(3, 4)};
    EXPECT_TRUE(finder.GetFourCorners(corners));
    EXPECT_EQ(corners.size(), 2u);
}

TEST_F(CornerStepsTest, FrameRectangles) {
    CRawImage frame;
    frame.Init(1280, 720, 8, 300);
    finder.VsGetMaxMinRegions(frame, tagRECT{200, 100, 1080, 620});
    const tagRECT& outer = finder.m_rcMaxRegion;
    const tagRECT& inner = finder.m_rcMinRegion;
    // The guide's sides move by an eighth of the frame, 1280 / 8 = 160 across and 720 / 8 = 90
    // down. Outwards this gives 200 - 160 = 40 and 620 + 90 = 710, inwards 200 + 160 = 360 and 620
    // - 90 = 530.
    EXPECT_EQ((std::vector<int>{outer.left, outer.top, outer.right, outer.bottom}), (std::vector<int>{40, 10, 1240, 710}));
    EXPECT_EQ((std::vector<int>{inner.left, inner.top, inner.right, inner.bottom}), (std::vector<int>{360, 190, 920, 530}));
    // The image rectangle holds the last valid column and row, so it ends at width - 1 and height
    // - 1.
    EXPECT_EQ(finder.m_rcImage.right, 1279);
    EXPECT_EQ(finder.m_rcImage.bottom, 719);
    // A guide at the frame's edges is held inside it.
    finder.VsGetMaxMinRegions(frame, tagRECT{0, 0, 1279, 719});
    // The references still show the finder's own rectangle, so they see the second call. Here 0 -
    // 160 is held at 0 and 1279 + 160 at 1279.
    EXPECT_EQ((std::vector<int>{outer.left, outer.top, outer.right, outer.bottom}), (std::vector<int>{0, 0, 1279, 719}));
}

TEST_F(CornerStepsTest, GrayCopy) {
    CRawImage colour;
    // The channel values come in the order blue, green, red, as the weighted sum below shows.
    pxtest::MakeColor(colour, 8, 4, 50, 100, 200);
    CRawImage gray;
    finder.VsGetGrayImg(colour, gray, 1);
    ASSERT_EQ(gray.m_nBitCount, 8);
    // The weights add up to 256, so the shift by 8 brings the sum back to 0..255. Here 15400 +
    // 15000 + 1450 = 31850, which gives 124.
    EXPECT_EQ(gray.m_lpRows[2][3], (77 * 200 + 150 * 100 + 29 * 50) >> 8);
    // The conversion also records the image size in the finder, which the point clamping reads
    // later.
    EXPECT_EQ(finder.m_nImgWidth, 8);
    // Mode 9 follows the process-wide gray method.
    for (int method : {3, 1}) {
        // Two different methods are tried in turn, so a mode 9 that ignored the setting would have
        // to give the same gray for both to pass.
        g_nCornerGrayMethod = method;
        CRawImage expected;
        colour.TrueColorToGray(&expected, method);
        finder.VsGetGrayImg(colour, gray, 9);
        EXPECT_EQ(gray.m_lpRows[1][1], expected.m_lpRows[1][1]);
    }
    CRawImage binary;
    pxtest::MakeBinary(binary, 16, 3);
    pxtest::PutBlack(binary, 2, 1);
    // One-bit input is widened to a byte per pixel: a black pixel becomes 0 and its white
    // neighbour 255.
    finder.VsGetGrayImg(binary, gray, 0);
    ASSERT_EQ(gray.m_nBitCount, 8);
    EXPECT_EQ(gray.m_lpRows[1][2], 0);
    EXPECT_EQ(gray.m_lpRows[1][3], 255);
}

TEST_F(CornerStepsTest, CrossPoints) {
    // The pairs a-b and c-d stand for endless lines, not segments: in the fifth case the crossing
    // at x = 3 lies past the end of the first pair. The answer (-1, -1) means that there is no
    // usable crossing. In the last case the slopes differ by about 1e-10, which puts x near -1e10,
    // too far for an int.
    const struct {
        tagPOINT a, b, c, d, cross;
    } cases[] = {
        {P(0, 0), P(10, 0), P(0, 5), P(10, 5), P(-1, -1)},          // parallel
        {P(10, 0), P(10, 100), P(0, 5), P(20, 5), P(10, 5)},        // vertical first
        {P(0, 5), P(20, 5), P(10, 0), P(10, 100), P(10, 5)},        // vertical second
        {P(0, 0), P(10, 10), P(0, 10), P(10, 0), P(5, 5)},
        {P(0, 0), P(2, 1), P(3, 0), P(3, 10), P(3, 2)},             // y = 1.5 rounds up
        {P(0, 0), P(0, 10), P(0, 3), P(0, 8), P(-1, -1)},           // same line
        // Nearly parallel: the crossing lies beyond the int range.
        {P(0, 0), P(100000, 1), P(0, 1), P(99999, 2), P(-1, -1)},
    };
    for (const auto& c : cases) {
        const tagPOINT p = CConfirmIDCardCorners::GetCrossPoint(c.a, c.b, c.c, c.d);
        EXPECT_EQ(p.x, c.cross.x) << c.b.x << "," << c.b.y;
        EXPECT_EQ(p.y, c.cross.y) << c.b.x << "," << c.b.y;
    }
}

TEST_F(CornerStepsTest, PointsAreClampedIntoTheFrame) {
    finder.m_nImgWidth = 100;
    finder.m_nImgHeight = 100;
    // The check edits the point in place and returns whether it was inside beforehand. With a size
    // of 100 the last valid coordinate is 99, so (99, 99) passes and (100, 50) is moved to (99,
    // 50) and reported.
    const struct {
        tagPOINT in, out;
        bool valid;
    } cases[] = {{P(-3, 40), P(0, 40), false}, {P(99, 99), P(99, 99), true},   {P(100, 50), P(99, 50), false},
                 {P(5, -1), P(5, 0), false},   {P(0, 0), P(0, 0), true},       {P(300, 300), P(99, 99), false}};
    for (const auto& c : cases) {
        tagPOINT p = c.in;
        EXPECT_EQ(finder.CheckPointValid(p), c.valid) << c.in.x << "," << c.in.y;
        EXPECT_EQ(p.x, c.out.x);
        EXPECT_EQ(p.y, c.out.y);
    }
}

TEST_F(CornerStepsTest, DistancesAndAngles) {
    EXPECT_EQ(CConfirmIDCardCorners::pxgetDistance(P(0, 0), P(3, 4)), 5);
    // The square root of 2 is cut to 1, not rounded. The angle steps below inherit this loss for
    // short lines.
    EXPECT_EQ(CConfirmIDCardCorners::pxgetDistance(P(0, 0), P(1, 1)), 1);
    // A vertical line takes no slope, so this case and the flat one after it cover the axis
    // directions. The distance is to the endless line: y = 100 is far beyond the pair, yet the
    // answer is |-2 - 5| = 7.
    EXPECT_EQ(CConfirmIDCardCorners::pxgetDistancePoint2Line(P(5, 0), P(5, 9), P(-2, 100)), 7);
    EXPECT_EQ(CConfirmIDCardCorners::pxgetDistancePoint2Line(P(0, 5), P(9, 5), P(100, -2)), 7);
    // 100 / sqrt(200) = 7.07.
    EXPECT_EQ(CConfirmIDCardCorners::pxgetDistancePoint2Line(P(0, 0), P(10, 10), P(10, 0)), 7);
    EXPECT_EQ(CConfirmIDCardCorners::GetLine2LineAngle(P(0, 0), P(10, 0), P(0, 0), P(0, 10)), 90);
    // The direction of the pairs counts: the same line run backwards gives 180, not 0.
    EXPECT_EQ(CConfirmIDCardCorners::GetLine2LineAngle(P(0, 0), P(10, 0), P(10, 0), P(0, 0)), 180);
    // The lengths are truncated first: cos = 100 / 10 / 14, 44.4 degrees.
    EXPECT_EQ(CConfirmIDCardCorners::GetLine2LineAngle(P(0, 0), P(10, 0), P(0, 0), P(10, 10)), 44);
    // A pair of equal points has length 0 and would divide by zero in the cosine; the answer is 0
    // instead.
    EXPECT_EQ(CConfirmIDCardCorners::GetLine2LineAngle(P(0, 0), P(0, 0), P(0, 0), P(10, 10)), 0);
    // |cos| above 1 through the truncated lengths: (1,1)x(1,1) = 2 > 1 x 1.
    EXPECT_EQ(CConfirmIDCardCorners::GetLine2LineAngle(P(0, 0), P(1, 1), P(0, 0), P(1, 1)), 0);
}

TEST_F(CornerStepsTest, PointsInsideAQuadrilateral) {
    FOUR_LIINES quad{};
    quad.corners.points[0] = P(10, 10);  // left-top
    quad.corners.points[1] = P(90, 10);  // right-top
    quad.corners.points[2] = P(20, 60);  // left-bottom
    quad.corners.points[3] = P(80, 60);  // right-bottom
    const std::vector<tagRECT> boxes = {{40, 20, 61, 41}, {0, 20, 11, 41}, {88, 50, 99, 60}, {40, 62, 60, 80}};
    // Starts with a stray point; the size check then shows that the list is replaced and not
    // extended.
    std::vector<tagPOINT> centres = {P(1, 1)};
    CConfirmIDCardCorners::RECT2XYPoint(boxes, centres);
    ASSERT_EQ(centres.size(), 4u);
    // Integer halves are cut: (40 + 61) / 2 gives 50 and (20 + 41) / 2 gives 30.
    EXPECT_EQ(centres[0].x, 50);
    EXPECT_EQ(centres[0].y, 30);
    // The other centres are (5, 30), (93, 55) and (50, 71): left of the quadrilateral, right of it
    // and below it.
    EXPECT_EQ(CConfirmIDCardCorners::GetNumOfInRect(quad, centres), 1);
    EXPECT_EQ(CConfirmIDCardCorners::GetNumOfInRect(quad, {}), 0);
    centres.push_back(P(50, 59));
    // At y = 40 the left side has come in to x = 10 + 10 * 30 / 50 = 16, so 15 is outside although
    // the bounding box would take it.
    centres.push_back(P(15, 40));  // just left of the slanted left side
    EXPECT_EQ(CConfirmIDCardCorners::GetNumOfInRect(quad, centres), 2);
}

TEST_F(CornerStepsTest, GaussSolvesWithCompletePivoting) {
    // A zero first pivot needs the exchange.
    double r0[] = {0, 2, 1}, r1[] = {1, 1, 1}, r2[] = {2, 1, 3};
    // The matrix is passed as row pointers, and the solution replaces the right-hand side.
    // Complete pivoting may exchange columns too, which reorders the unknowns; the distinct values
    // 1, 2, 3 would reveal an order not put back.
    double* a[] = {r0, r1, r2};
    double b[] = {7, 6, 13};  // x = (1, 2, 3)
    ASSERT_EQ(CConfirmIDCardCorners::gauss(a, b, 3), 0);
    EXPECT_NEAR(b[0], 1, 1e-12);
    EXPECT_NEAR(b[1], 2, 1e-12);
    EXPECT_NEAR(b[2], 3, 1e-12);
    // The second equation is twice the first, right-hand side included. The system has endless
    // solutions, and is still refused.
    double s0[] = {1, 2}, s1[] = {2, 4};
    double* s[] = {s0, s1};
    double sb[] = {1, 2};
    EXPECT_EQ(CConfirmIDCardCorners::gauss(s, sb, 2), -1);
}

TEST_F(CornerStepsTest, PerspectiveTransformAgreesWithOpenCV) {
    // The corners run round the outline here, while the round-trip test below goes row by row.
    // Either order works as long as source and target use the same one.
    double src[4][2] = {{0, 0}, {856, 0}, {856, 540}, {0, 540}};
    double dst[4][2] = {{312.5, 140}, {1010, 188}, {955, 610}, {280, 560}};
    double M[3][3];
    ASSERT_EQ(CConfirmIDCardCorners::pxgetPerspectiveTransformEx(src, dst, M), 0);
    // OpenCV takes float points. The coordinates used here fit a float exactly, so the narrowing
    // adds no difference.
    cv::Point2f s[4], d[4];
    for (int i = 0; i < 4; ++i) {
        s[i] = cv::Point2f(static_cast<float>(src[i][0]), static_cast<float>(src[i][1]));
        d[i] = cv::Point2f(static_cast<float>(dst[i][0]), static_cast<float>(dst[i][1]));
    }
    const cv::Mat ref = cv::getPerspectiveTransform(s, d);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(M[r][c], ref.at<double>(r, c), 1e-9 * (1 + std::fabs(M[r][c])));
    // A projective matrix is fixed just up to a factor. With the last entry at 1 on both sides the
    // matrices can be compared entry by entry.
    EXPECT_EQ(M[2][2], 1.0);

    double collinear[4][2] = {{0, 0}, {10, 10}, {20, 20}, {30, 30}};
    // Filled with a marker value, so a failed call that wrote part of its result would be seen.
    double kept[3][3] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
    EXPECT_EQ(CConfirmIDCardCorners::pxgetPerspectiveTransformEx(collinear, dst, kept), -1);
    for (auto& row : kept)
        for (double v : row) EXPECT_EQ(v, 7.0);
}

TEST_F(CornerStepsTest, InverseMappingRoundTripsInsideAPaintedCard) {
    pxtest::CardQuadScene scene;
    const double x[4] = {300, 1010, 260, 960}, y[4] = {150, 120, 600, 650};
    for (int i = 0; i < 4; ++i) scene.x[i] = x[i], scene.y[i] = y[i];
    // The matrix maps the flat 856 x 540 card into the frame, so the inverse mapping comes first
    // in the loop and the forward one brings the point back.
    double src[4][2] = {{0, 0}, {856, 0}, {0, 540}, {856, 540}};
    double dst[4][2];
    for (int i = 0; i < 4; ++i) dst[i][0] = x[i], dst[i][1] = y[i];
    double M[3][3];
    ASSERT_EQ(CConfirmIDCardCorners::pxgetPerspectiveTransformEx(src, dst, M), 0);
    int checked = 0;
    for (int py = 0; py < scene.height; py += 37)
        for (int px = 0; px < scene.width; px += 41) {
            // Tests the pixel's centre, while the mapping below starts from its whole-number
            // corner.
            if (!pxtest::InsideCardQuad(scene, px + 0.5, py + 0.5)) continue;
            float u = 0, v = 0, bx = 0, by = 0;
            // The inverse cuts the fractions 0.7 and 0.9 off, so the forward mapping has to come
            // back to px and py themselves.
            ASSERT_TRUE(CConfirmIDCardCorners::RevetransformPoint(px + 0.7, py + 0.9, u, v, M));
            // The pixel's corner may lie slightly outside the card when its centre is inside,
            // hence one unit of room on both ends.
            EXPECT_GE(u, -1.0f);
            EXPECT_LE(u, 857.0f);
            ASSERT_TRUE(CConfirmIDCardCorners::transformPoint(u, v, bx, by, M));
            EXPECT_NEAR(bx, px, 0.01);
            EXPECT_NEAR(by, py, 0.01);
            ++checked;
        }
    // Guards against a scene in which too few grid points hit the card and the checks above hardly
    // run.
    EXPECT_GT(checked, 100);
}

TEST_F(CornerStepsTest, PointsOnTheVanishingLineAreRefused) {
    // With w = x, a point at x = 0 would divide by zero, and x = 1e-7 is close enough to be
    // refused as well.
    double M[3][3] = {{1, 0, 0}, {0, 1, 0}, {1, 0, 0}};  // w = x
    float u = 3, v = 4;
    EXPECT_FALSE(CConfirmIDCardCorners::transformPoint(0.0, 5.0, u, v, M));
    EXPECT_FALSE(CConfirmIDCardCorners::transformPoint(1e-7, 5.0, u, v, M));
    // The outputs keep their starting values after a refusal, so a caller can go on with the
    // previous point.
    EXPECT_EQ(u, 3.0f);
    EXPECT_EQ(v, 4.0f);
    // Beyond the float range.
    double far[3][3] = {{1e300, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    EXPECT_FALSE(CConfirmIDCardCorners::transformPoint(1e10, 1.0, u, v, far));
    EXPECT_EQ(u, 3.0f);
    double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    EXPECT_TRUE(CConfirmIDCardCorners::transformPoint(2.5, -1.5, u, v, identity));
    EXPECT_EQ(u, 2.5f);
    // The inverse truncates its input; a singular inverse leaves the output.
    EXPECT_TRUE(CConfirmIDCardCorners::RevetransformPoint(2.9, 7.99, u, v, identity));
    EXPECT_EQ(u, 2.0f);
    EXPECT_EQ(v, 7.0f);
    // The second row is twice the first, so the determinant is 0 and there is no inverse.
    double singular[3][3] = {{1, 2, 3}, {2, 4, 6}, {0, 0, 1}};
    EXPECT_FALSE(CConfirmIDCardCorners::RevetransformPoint(5, 5, u, v, singular));
    EXPECT_EQ(u, 2.0f);
}

// Builds a line with just what the orientation step is tested on: the size of its box and the
// number of its blocks. The blocks are identical fillers, since their places play no part here.
TextLineInfo Line(int w, int h, int blocks) {
    TextLineInfo line;
    line.m_rcLine = tagRECT{10, 10, 10 + w, 10 + h};
    line.m_vecBlocks.assign(static_cast<size_t>(blocks), tagRECT{0, 0, 1, 1});
    return line;
}

TEST_F(CornerStepsTest, CardOrientationFromTextLines) {
    CAutoLayout layout;
    std::vector<TextLineInfo> lines(2);
    // Without text lines the answer is 5, and the list passed in is emptied.
    EXPECT_EQ(finder.judgetCardHorOrVer(layout, lines), 5);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(finder.m_nTextLineWidth, 0);
    EXPECT_EQ(finder.m_nTextLineHeight, 0);

    // Two horizontal, one vertical (24 x 20 is not wider than 1.2 x 20), and
    // a two-block line that only counts in the means' divisor.
    layout.m_vecTextLines = {Line(100, 20, 3), Line(80, 20, 5), Line(24, 20, 4), Line(50, 10, 2)};
    EXPECT_EQ(finder.judgetCardHorOrVer(layout, lines), 4);
    // The line of two blocks is left out of the list handed back, yet it raises the divisor below
    // to 4: 204 / 4 = 51 for the width and 60 / 4 = 15 for the height.
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(finder.m_nTextLineWidth, (100 + 80 + 24) / 4);
    EXPECT_EQ(finder.m_nTextLineHeight, (20 + 20 + 20) / 4);

    CConfirmIDCardCorners other;
    layout.m_vecTextLines = {Line(100, 20, 3), Line(20, 90, 3)};
    // One line each way is a tie, and a tie gives 5; the answer 4 came from a majority of
    // horizontal lines.
    EXPECT_EQ(other.judgetCardHorOrVer(layout, lines), 5);

    CRawImage empty;
    EXPECT_EQ(finder.judgetCardDirectBc(empty, 4), -1);
    CRawImage gray;
    pxtest::MakeGray(gray, 20, 20, 200);
    // 7 is neither of the two orientations, 4 and 5, and comes back unchanged.
    EXPECT_EQ(finder.judgetCardDirectBc(gray, 7), 7);
}

TEST_F(CornerStepsTest, LayoutNeedsAOneBitImageWithRoom) {
    CAutoLayout layout;
    CRawImage gray;
    pxtest::MakeGray(gray, 50, 50, 255);
    // Eight bits per pixel are refused, and so is a one-bit image just 2 pixels wide below.
    EXPECT_EQ(finder.fullImage(gray, layout, tagRECT{0, 0, 0, 0}, false), 0);
    CRawImage binary;
    pxtest::MakeBinary(binary, 2, 40);
    EXPECT_EQ(finder.fullImage(binary, layout, tagRECT{0, 0, 0, 0}, false), 0);
    pxtest::MakeBinary(binary, 40, 40);
    // With the flag set the rectangle counts, and one of zero width is refused. Without the flag
    // an empty rectangle does no harm, as the last check shows.
    EXPECT_EQ(finder.fullImage(binary, layout, tagRECT{5, 5, 5, 30}, true), 0);
    EXPECT_EQ(finder.fullImage(binary, layout, tagRECT{5, 5, 30, 30}, true), 1);
    EXPECT_EQ(finder.fullImage(binary, layout, tagRECT{0, 0, 0, 0}, false), 1);
}

TEST_F(CornerStepsTest, LightPrintOnADarkCardIsInverted) {
    pxtest::CardQuadScene scene;
    scene.rows = pxtest::StandardBlobRows();
    scene.ground = 120;
    scene.card = 40;
    scene.ink = 220;
    CRawImage image;
    pxtest::DrawCardQuadScene(image, scene);
    // The step changes the image in place, so the old value of the centre pixel has to be kept
    // first.
    const int before = image.m_lpRows[360][640];
    EXPECT_TRUE(finder.IsBlackImageEx(image));
    EXPECT_EQ(image.m_lpRows[360][640], 255 - before);

    // Dark print on a light card stays.
    scene.card = 210;
    scene.ink = 30;
    pxtest::DrawCardQuadScene(image, scene);
    const int plain = image.m_lpRows[360][640];
    EXPECT_FALSE(finder.IsBlackImageEx(image));
    EXPECT_EQ(image.m_lpRows[360][640], plain);

    // Not 8-bit: nothing happens.
    scene.card = 40;
    scene.ink = 220;
    scene.colour = true;
    pxtest::DrawCardQuadScene(image, scene);
    const CRawImage copy(image);
    EXPECT_FALSE(finder.IsBlackImageEx(image));
    // Compares the full buffer, not one pixel, so a partial change would show.
    EXPECT_EQ(std::memcmp(image.m_lpBits, copy.m_lpBits, static_cast<size_t>(image.m_nLineBytes) * image.m_nHeight), 0);
}

// The direction of a painted card by its text lines and characters read
// through the recognition script.
TEST_F(CornerStepsTest, CardDirectionByText) {
    pxtest::CardQuadScene scene;
    scene.rows = pxtest::StandardBlobRows();
    scene.blur = 0.8;
    CRawImage upright;
    std::vector<pxtest::PaintedBlob> blobs;
    pxtest::DrawCardQuadScene(upright, scene, &blobs);
    pxtest::BlobRecogScript script;
    // The script gets the upright image and its boxes once. It serves the turned copy below too,
    // without a new list.
    script.SetReference(upright, blobs);
    script.Install();
    EXPECT_EQ(finder.VsBCNewDirectY(upright), 0);
    // Makes sure that characters were read on the way to the answer.
    EXPECT_GT(script.recognitions, 0);
    EXPECT_GT(finder.m_nTextLineHeight, 0);

    CRawImage turned;
    upright.Rotate(&turned, 2, 0.0);
    // A fresh finder, so no line sizes or direction from the upright run can help. The answer 2 is
    // the same code that made the half turn.
    CConfirmIDCardCorners other;
    EXPECT_EQ(other.VsBCNewDirectY(turned), 2);
}

}  // namespace
