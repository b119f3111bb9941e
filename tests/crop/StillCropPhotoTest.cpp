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

namespace {

// The side checks' reading: the back check's label column (256 wide) reads
// the two keys of its first label, every other strip reads digits.
class FrontAndBackPhoto : public cardfindtest::ScriptedKernelTest {
protected:
    void SetUp() override {
        ImageProcessResetState();
        cardfindtest::ScriptedKernelTest::SetUp();
        kernel.recog = [this](const OCR_REGION& region, OCR_RESULT& r) {
            const uint16_t code = region.nWidth == 256 ? (backCalls++ % 2 ? u'\u53d1' : u'\u7b7e') : u'3';
            cardfindtest::SetResult(r, code, 100, 1000);
            return 0;
        };
    }
    void TearDown() override {
        ImageProcessResetState();
        cardfindtest::ScriptedKernelTest::TearDown();
    }
    // Two cards 700 wide side by side on a dark table: the front carries
    // its 18-digit number line low on the card, the back a row of labels;
    // both carry five lines of text above.
    static void Paint(CRawImage& photo) {
        CRawImage sides[2];
        for (int side = 0; side < 2; ++side) {
            pxtest::CardQuadScene s;
            s.width = 1600, s.height = 600;
            const double left = side ? 860 : 40, w = 700, h = 700 * 540.0 / 856;
            const double x[4] = {left, left + w, left, left + w}, y[4] = {80, 80, 80 + h, 80 + h};
            for (int i = 0; i < 4; ++i) s.x[i] = x[i], s.y[i] = y[i];
            s.ground = 70, s.card = 215, s.ink = 20, s.texture = 10;
            for (int i = 0; i < 5; ++i) {
                pxtest::BlobRow row;
                row.x = 249, row.y = 60 + 60 * i, row.charHeight = 30, row.codes = "ABCDEFGHIJ";
                s.rows.push_back(row);
            }
            pxtest::BlobRow last;
            if (side == 0) {
                last.x = 260, last.y = 480, last.charWidth = 16, last.charHeight = 24, last.pitch = 29;
                last.codes = "111111111111111111";
            } else {
                last.x = 180, last.y = 400, last.charWidth = 20, last.charHeight = 24, last.pitch = 40;
                last.codes = "KLMNOP";
            }
            s.rows.push_back(last);
            pxtest::DrawCardQuadScene(sides[side], s);
        }
        photo = sides[0];
        for (int y = 0; y < photo.m_nHeight; ++y)
            for (int x = 800; x < photo.m_nWidth; ++x) photo.m_lpRows[y][x] = sides[1].m_lpRows[y][x];
    }
    size_t backCalls = 0;
};

TEST_F(FrontAndBackPhoto, BothSidesCroppedFrontFirst) {
    CRawImage photo;
    Paint(photo);
    {
        CCloudGeneral cloud;
        std::vector<CRawImage> crops;
        CRawImage copy(photo);
        EXPECT_EQ(cloud.ProcessAll(crops, &copy, 0, 540, 856), 0);
        EXPECT_EQ(crops.size(), 2u);
    }
    backCalls = 0;
    std::vector<CRawImage> crops;
    ASSERT_EQ(IPPTFindFourCorners(crops, &photo, 0, 856, 540), 2);
    ASSERT_EQ(crops.size(), 2u);
    // The front's number line is dark in its bottom band, the back's is not.
    auto bottomInk = [](const CRawImage& crop) {
        CRawImage gray(crop);
        if (gray.m_nBitCount == 24) gray.TrueColorToGray(nullptr, 0);
        int dark = 0;
        for (int y = gray.m_nHeight * 86 / 100; y < gray.m_nHeight * 95 / 100; ++y)
            for (int x = gray.m_nWidth * 32 / 100; x < gray.m_nWidth * 88 / 100; ++x) dark += gray.m_lpRows[y][x] < 100;
        return dark;
    };
    for (const CRawImage& crop : crops) {
        EXPECT_EQ(crop.m_nWidth, 856);
        EXPECT_EQ(crop.m_nHeight, 540);
    }
    EXPECT_GT(bottomInk(crops[0]), 1000);
    EXPECT_LT(bottomInk(crops[1]), 100);
}

}  // namespace
