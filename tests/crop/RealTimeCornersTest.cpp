// The real-time corner finder: lines to candidates, ranking, the small-card
// and two-frame tests, and the checks by document mode; end to end through
// the exported entry on painted frames.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crop/ConfirmIDCardCorners.h"
#include "crop/CropTesting.h"
#include "crop/IP.h"
#include "crop/ImageProcess.h"
#include "support/MeasuresDraw.h"

namespace {

using pxtest::CardQuadScene;

class RealTimeTest : public ::testing::Test {
protected:
    void SetUp() override { ImageProcessResetState(); }
    void TearDown() override { ImageProcessResetState(); }
};

[[maybe_unused]] tagPOINT P(int x, int y) { return tagPOINT{x, y}; }

// A card in slight perspective on a textured table, its blobs inside.
CardQuadScene TiltedCard(int width, int height) {
    CardQuadScene s;
    s.width = width;
    s.height = height;
    const double k = width / 1280.0;
    const double x[4] = {330, 950, 345, 935}, y[4] = {160, 175, 575, 560};
    for (int i = 0; i < 4; ++i) s.x[i] = x[i] * k, s.y[i] = y[i] * k;
    s.rows = pxtest::StandardBlobRows();
    return s;
}

void Load(const CRawImage& image) {
    ASSERT_EQ(IPLoadImageData(image.m_lpBits, image.m_nWidth, image.m_nHeight, image.m_nBitCount), 1);
}

struct Out {
    int v[8] = {};
    int Call() { return IPGetFourCornersRT(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]); }
};

TEST_F(RealTimeTest, PaintedFramePairThroughTheEntry) {
    CRawImage frame;
    CardQuadScene scene = TiltedCard(1280, 720);
    pxtest::DrawCardQuadScene(frame, scene);
    Load(frame);
    IPSetVideoStreamDetectSideLineMethod(1);
    IPSetPixClear(0);
    Out a, b;
    EXPECT_EQ(a.Call(), -202);
    EXPECT_EQ(b.Call(), 13);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(b.v[2 * i], scene.x[i], 4) << i;
        EXPECT_NEAR(b.v[2 * i + 1], scene.y[i], 4) << i;
    }
}

}  // namespace
