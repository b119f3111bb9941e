// End to end through the dispatcher: a card photographed in perspective on
// a textured table comes out upright at the target size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "cardfind/ScriptedKernel.h"
#include "crop/CropTesting.h"
#include "crop/IP.h"
#include "crop/ImageProcess.h"
#include "support/MeasuresDraw.h"
#include "crop/still/CloudGeneral.h"

namespace {

class StillCropPhoto : public cardfindtest::ScriptedKernelTest {
protected:
    void SetUp() override {
        // The facade's reset resets the recognition bridge too: first.
        ImageProcessResetState();
        cardfindtest::ScriptedKernelTest::SetUp();
        // A painted character is read with confidence where it stands in
        // the working image; anything else (the turned reading among them)
        // barely at all.
        kernel.recog = [this](const OCR_REGION& region, OCR_RESULT& r) {
            bool onBlob = false;
            for (const tagRECT& b : blobs) {
                const int64_t w = std::min(b.right, region.rc.right) - std::max(b.left, region.rc.left);
                const int64_t h = std::min(b.bottom, region.rc.bottom) - std::max(b.top, region.rc.top);
                if (w > 0 && h > 0 && 2 * w * h > static_cast<int64_t>(b.right - b.left) * (b.bottom - b.top))
                    onBlob = true;
            }
            if (onBlob) cardfindtest::SetResult(r, 'A', 100, 4000);
            else cardfindtest::SetResult(r, 'A', 25000, 26000);
            return 0;
        };
    }
    std::vector<tagRECT> blobs;
};

// The scene's card corners scaled from a 1600 x 1200 layout.
pxtest::CardQuadScene Photo(int width, int height) {
    pxtest::CardQuadScene s;
    s.width = width;
    s.height = height;
    const double k = width / 1600.0;
    const double x[4] = {330, 1290, 280, 1330}, y[4] = {260, 300, 930, 900};
    for (int i = 0; i < 4; ++i) s.x[i] = x[i] * k, s.y[i] = y[i] * k;
    s.ground = 90;
    s.card = 215;
    s.texture = 25;
    s.blur = 1.2 * k;
    s.rows = pxtest::StandardBlobRows();
    return s;
}

double MeanDifference(const CRawImage& a, const CRawImage& b, int margin) {
    double sum = 0;
    int64_t n = 0;
    for (int y = margin; y < a.m_nHeight - margin; ++y)
        for (int x = margin; x < a.m_nWidth - margin; ++x) {
            sum += std::abs(static_cast<int>(a.m_lpRows[y][x]) - static_cast<int>(b.m_lpRows[y][x]));
            ++n;
        }
    return n ? sum / static_cast<double>(n) : 255.0;
}

TEST_F(StillCropPhoto, CardInPerspectiveComesOutUpright) {
    // The card painted upright at the target size, with the same contents.
    pxtest::CardQuadScene upright = Photo(1600, 1200);
    upright.width = 896;
    upright.height = 569;
    const double ux[4] = {0, 896, 0, 896}, uy[4] = {0, 0, 569, 569};
    for (int i = 0; i < 4; ++i) upright.x[i] = ux[i], upright.y[i] = uy[i];
    upright.blur = 1.0;
    CRawImage expected;
    pxtest::DrawCardQuadScene(expected, upright);

    for (int width : {1600, 4000}) {
        CRawImage photo;
        std::vector<pxtest::PaintedBlob> painted;
        pxtest::DrawCardQuadScene(photo, Photo(width, width * 3 / 4), &painted);
        // In the working image's pixels (pre-scaled by the pixel-count rule).
        const float s = CCloudGeneral::PreScaleFor(static_cast<int64_t>(photo.m_nWidth) * photo.m_nHeight);
        blobs.clear();
        for (const pxtest::PaintedBlob& b : painted)
            blobs.push_back(tagRECT{static_cast<int>(b.left * s), static_cast<int>(b.top * s),
                                    static_cast<int>(b.right * s), static_cast<int>(b.bottom * s)});
        std::vector<CRawImage> crops;
        ASSERT_EQ(IPPTFindFourCorners(crops, &photo, 99, 896, 569), 1) << width;
        ASSERT_EQ(crops.size(), 1u);
        const CRawImage& crop = crops[0];
        ASSERT_EQ(crop.m_nWidth, 896);
        ASSERT_EQ(crop.m_nHeight, 569);
        ASSERT_EQ(crop.m_nBitCount, 8);
        // Upright, not turned; on the large photo (worked on at a quarter of
        // its size) the chosen top side runs some 20 working pixels off the
        // card's right-top corner, so it is held to a looser bound.
        CRawImage turned(expected);
        turned.Rotate(nullptr, 2, 0.0);
        const double d = MeanDifference(crop, expected, 20);
        EXPECT_LT(d, width == 1600 ? 8.0 : 20.0) << width;
        EXPECT_LT(d, MeanDifference(crop, turned, 20)) << width;
    }
}

}  // namespace
