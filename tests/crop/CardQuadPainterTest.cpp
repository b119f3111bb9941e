// The painter of cards given by four corners and its recognition script:
// blobs land where their boxes say, in turned copies too, and the bridge
// reads their codes through the script.
#include <gtest/gtest.h>

#include <vector>

#include "cardfind/IPRecog.h"
#include "cardfind/IPRecogTesting.h"
#include "support/MeasuresDraw.h"

namespace {

// Mean gray inside a box.
double Mean(const CRawImage& gray, const pxtest::PaintedBlob& b) {
    // The box is half-open: right and bottom lie one past the last pixel read. Its area must be
    // positive, as the mean divides by it.
    double sum = 0;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) sum += gray.m_lpRows[y][x];
    return sum / ((b.right - b.left) * (b.bottom - b.top));
}

// Works on its own copy, so the caller's list keeps the full boxes. Dropping a rim of 4 pixels
// keeps soft blob edges, mixed with the card's gray, out of the mean; a box must be more than 8
// pixels a side for that.
pxtest::PaintedBlob Shrunk(pxtest::PaintedBlob b, int by) {
    b.left += by, b.top += by, b.right -= by, b.bottom -= by;
    return b;
}

TEST(CardQuadPainterTest, BlobsAreWhereTheirBoxesSayAndReadByTheScript) {
    pxtest::CardQuadScene scene;
    scene.rows = pxtest::StandardBlobRows();
    // The corners come as left-top, right-top, left-bottom, right-bottom, not in a round along the
    // outline.
    const double x[4] = {300, 1000, 330, 980}, y[4] = {120, 160, 610, 580};
    for (int i = 0; i < 4; ++i) scene.x[i] = x[i], scene.y[i] = y[i];
    CRawImage gray;
    std::vector<pxtest::PaintedBlob> blobs;
    pxtest::DrawCardQuadScene(gray, scene, &blobs);
    ASSERT_EQ(blobs.size(), 38u);
    EXPECT_EQ(blobs[0].code, 'A');
    EXPECT_EQ(blobs[10].code, 'K');
    for (const pxtest::PaintedBlob& b : blobs) EXPECT_LT(Mean(gray, Shrunk(b, 4)), 90) << static_cast<char>(b.code);

    IPRecogResetState();
    pxtest::BlobRecogScript script;
    script.blobs = blobs;
    script.Install();
    CIPRecog recog;
    OCR_RESULT result{};
    const pxtest::PaintedBlob& m = blobs[11];
    // One pixel inside the painted box on each side, so the script must match by place and not by
    // equal coordinates.
    const tagRECT box{m.left + 1, m.top + 1, m.right - 1, m.bottom - 1};
    ASSERT_EQ(recog.RecogChar(&gray, result, box), 0);
    EXPECT_EQ(result.wCode[0], 'L');
    // Shows that the letter came through the script, with a single request.
    EXPECT_EQ(script.recognitions, 1);

    // A quarter turn clockwise, as the library turns images.
    CRawImage turned;
    ASSERT_NE(gray.Rotate(&turned, 1, 0.0), 0);
    // Needs the image size from before the turn. The list keeps its order, so index 3 is still D.
    script.blobs = pxtest::TurnBlobs(blobs, gray.m_nWidth, gray.m_nHeight, 1);
    for (const pxtest::PaintedBlob& b : script.blobs) EXPECT_LT(Mean(turned, Shrunk(b, 4)), 90);
    const pxtest::PaintedBlob& t = script.blobs[3];
    ASSERT_EQ(recog.RecogChar(&turned, result, tagRECT{t.left, t.top, t.right, t.bottom}), 0);
    EXPECT_EQ(result.wCode[0], 'D');
    IPRecogResetState();
}

TEST(CardQuadPainterTest, StillCutByTheFrameWithGlareInColour) {
    pxtest::CardQuadScene scene;
    scene.width = 4000;
    scene.height = 3000;
    // The left-top corner lies left of the 4000 x 3000 frame and the right-bottom one below it;
    // the loop holds the boxes to those two borders.
    const double x[4] = {-300, 3600, 200, 3900}, y[4] = {400, 300, 2900, 3400};
    for (int i = 0; i < 4; ++i) scene.x[i] = x[i], scene.y[i] = y[i];
    scene.rows = pxtest::StandardBlobRows();
    scene.radius = 40;
    scene.blur = 2.5;
    scene.glareX = 2000, scene.glareY = 1500, scene.glareSigma = 150;
    scene.colour = true;
    CRawImage image;
    std::vector<pxtest::PaintedBlob> blobs;
    pxtest::DrawCardQuadScene(image, scene, &blobs);
    ASSERT_EQ(image.m_nBitCount, 24);
    EXPECT_EQ(image.m_nWidth, 4000);
    for (const pxtest::PaintedBlob& b : blobs) {
        EXPECT_GE(b.left, 0);
        EXPECT_LE(b.bottom, 3000);
    }
    // The glare's centre is near white; a rounded corner leaves the ground.
    EXPECT_GT(image.m_lpRows[1500][3 * 2000 + 1], 240);
    // Without rounding this point would be inside: at x = 3595 the top side runs at about y =
    // 300.1, and at y = 305 the right side is at about x = 3600.5.
    EXPECT_FALSE(pxtest::InsideCardQuad(scene, 3600 - 5, 300 + 5));
    EXPECT_TRUE(pxtest::InsideCardQuad(scene, 2000, 1500));
}

}  // namespace
