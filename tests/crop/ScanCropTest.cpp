// The scan auto-crop and the photo confirmation of the image-processing
// interface: the pre-scale ladder, refusals, and the rectangles mapped back
// to the caller's page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "../cardfind/autocrop/ScanPage.h"
#include "cardfind/autocrop/AutoCrop.h"
#include "crop/CropTesting.h"
#include "crop/IP.h"
#include "crop/ImageProcess.h"
#include "crop/ScanScale.h"
#include "image/geometry/ImageScale.h"
#include "support/MeasuresDraw.h"

namespace {

// The entries work on the one global m_gImageProcess, which keeps its lists and settings between
// calls. Without the reset a method set in one test would steer the next.
class ScanCrop : public ::testing::Test {
protected:
    void SetUp() override { ImageProcessResetState(); }
    void TearDown() override { ImageProcessResetState(); }
};

// The pointers lead into the image and own nothing, so the image must outlive them. The vector
// itself is a copy, which lets a test blank out one row without harming the image.
std::vector<unsigned char*> Rows(CRawImage& image) {
    return std::vector<unsigned char*>(image.m_lpRows, image.m_lpRows + image.m_nHeight);
}

TEST(ScanPreScale, LadderByKindAndPixelCount) {
    struct Case {
        int kind;
        int64_t pixels;
        float factor;
    } cases[] = {
        {1, 5009999, 1.0f},   {1, 5010000, 0.5f},   {2, 100, 1.0f},       {2, 20000000, 0.5f},
        {0, 15010000, 0.25f}, {0, 15009999, 0.3f},  {3, 10010000, 0.3f},  {4, 10009999, 0.4f},
        {5, 7010000, 0.4f},   {6, 7009999, 0.5f},   {0, 5010000, 0.5f},   {0, 5009999, 0.6f},
        {3, 3010000, 0.6f},   {3, 3009999, 0.9f},   {0, 2010000, 0.9f},   {0, 2009999, 1.0f},
        {0, 800000, 1.0f},    {0, 799999, 1.5f},    {3, 700000, 1.5f},    {7, 20000000, 1.0f},
        {-1, 100, 1.0f},      {9, 799999, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanPreScaleFactor(c.kind, c.pixels), c.factor) << c.kind << " " << c.pixels;
}

TEST_F(ScanCrop, RefusedInputLeavesListsAndCount) {
    // Two dummy rectangles here and the count of 77 below serve as markers: a refused call must
    // return before it clears or writes anything.
    m_gImageProcess.m_vecCropRect.assign(2, tagRECT{1, 2, 3, 4});
    CRawImage page;
    page.Init(200, 100, 8, 300);
    std::vector<unsigned char*> rows = Rows(page);
    int count = 77;
    bool horizontal = true;
    EXPECT_EQ(IPAutoCropImage(rows.data(), 0, 100, 8, 0, count, horizontal), 0);
    EXPECT_EQ(IPAutoCropImage(nullptr, 200, 100, 8, 0, count, horizontal), 0);
    EXPECT_EQ(IPAutoCropImage(rows.data(), 200, 100, 16, 0, count, horizontal), 0);
    // A single missing row in the middle is enough for a refusal, so the rows are checked before
    // the earlier results are dropped.
    rows[50] = nullptr;
    EXPECT_EQ(IPAutoCropImage(rows.data(), 200, 100, 8, 0, count, horizontal), 0);
    EXPECT_EQ(count, 77);
    EXPECT_EQ(m_gImageProcess.m_vecCropRect.size(), 2u);
    // A kind outside 0..6 runs and finds nothing.
    rows = Rows(page);
    // The return value is 0 as for a refusal, but this call did run: the count is set to 0 and the
    // old lists are emptied. Only the count tells the two cases apart.
    EXPECT_EQ(IPAutoCropImage(rows.data(), 200, 100, 8, 9, count, horizontal), 0);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(m_gImageProcess.m_vecCropRect.empty());
    EXPECT_TRUE(m_gImageProcess.m_vecCropKind.empty());
}

TEST_F(ScanCrop, LargePageIsCroppedScaledAndMappedBack) {
    // The two-card scan enlarged 2.5 times: 4800 x 3000 pixels, worked at 0.3.
    autocroptest::ScanPageLayout layout;
    CRawImage small, page;
    autocroptest::DrawScanPage(layout, small);
    ASSERT_TRUE(CImageScale::ImageScale(&small, &page, 2.5, 2.5, true));
    ASSERT_EQ(page.m_nWidth, 4800);
    std::vector<unsigned char*> rows = Rows(page);
    int count = -1;
    bool horizontal = false;
    const int result = IPAutoCropImage(rows.data(), page.m_nWidth, page.m_nHeight, 8, 0, count, horizontal);

    // The same steps by hand: scale by 0.3, crop, divide and clamp.
    CRawImage worked;
    // 4800 x 3000 is 14.4 million pixels, which the ladder puts at 0.3 for kind 0. The factor has
    // to be the same float as in the ladder, or the scaled page and its rectangles could differ
    // slightly.
    ASSERT_TRUE(CImageScale::ImageScale(&page, &worked, 0.3f, 0.3f, true));
    CAutoCrop reference;
    EXPECT_EQ(result, reference.AutoCrop(worked, 0));
    EXPECT_EQ(horizontal, reference.m_bHorizontal);
    ASSERT_EQ(count, static_cast<int>(reference.m_vecCardRect.size()));
    ASSERT_GE(count, 1);
    for (int i = 0; i < count; ++i) {
        const tagRECT& r = reference.m_vecCardRect[i];
        // Dividing maps back to the caller's page and cuts the fraction: 100 becomes int(100 /
        // 0.3) = 333. The clamp keeps the rectangle between 1 and the last pixel, so a left edge
        // of 0 comes back as 1.
        const tagRECT want{std::max(1, static_cast<int>(r.left / 0.3f)), std::max(1, static_cast<int>(r.top / 0.3f)),
                           std::min(page.m_nWidth - 1, static_cast<int>(r.right / 0.3f)),
                           std::min(page.m_nHeight - 1, static_cast<int>(r.bottom / 0.3f))};
        int left, top, right, bottom, kind;
        float angle;
        ASSERT_EQ(IPGetCropRegion(i, left, top, right, bottom, kind, angle), 0);
        EXPECT_EQ(left, want.left);
        EXPECT_EQ(top, want.top);
        EXPECT_EQ(right, want.right);
        EXPECT_EQ(bottom, want.bottom);
        EXPECT_EQ(kind, reference.m_vecCardKind[i]);
    }
    // And the found cards lie where they were drawn, on the caller's page.
    bool nearOne = false;
    for (int c = 0; c < 2; ++c) {
        const tagRECT e = layout.Extent(c);
        const tagRECT& got = m_gImageProcess.m_vecCropRect[0];
        nearOne = nearOne || (std::abs(got.left - e.left * 2.5) < 40 && std::abs(got.top - e.top * 2.5) < 40 &&
                              std::abs(got.right - e.right * 2.5) < 40 && std::abs(got.bottom - e.bottom * 2.5) < 40);
    }
    EXPECT_TRUE(nearOne);
}

TEST_F(ScanCrop, PhotoConfirmationByMethod) {
    // Too small: one rectangle of the whole photo.
    std::vector<unsigned char> tiny(92 * 400, 128);
    EXPECT_EQ(IPConfirmPhotoSide(tiny.data(), 90, 400, 8), -2);
    int l, t, r, b, kind;
    float angle;
    // The refusal with -2 still leaves a usable rectangle. Its right and bottom are the full width
    // and height, not the last pixel as in the clamped results further down. Success is 1 here,
    // whereas IPGetCropRegion reports it as 0.
    ASSERT_EQ(IPGetConfirmPhotoInfo(l, t, r, b, kind, angle), 1);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(r, 90);
    EXPECT_EQ(b, 400);
    EXPECT_EQ(IPConfirmPhotoSide(nullptr, 400, 400, 8), -1);
    EXPECT_EQ(IPConfirmPhotoSide(tiny.data(), 90, 0, 8), -1);

    // A business-card photo of 2000 x 1600 (over 3,009,999 pixels).
    pxtest::CardScene scene;
    scene.width = 2000, scene.height = 1600, scene.cx = 1000, scene.cy = 800;
    scene.cardWidth = 1300, scene.cardHeight = 780;
    CRawImage photo;
    pxtest::DrawCardScene(photo, scene);
    ASSERT_EQ(photo.m_nBitCount, 8);
    std::vector<unsigned char> buffer;
    // The entry takes one continuous buffer, so the rows are joined from the top with their
    // padding included.
    for (int y = 0; y < photo.m_nHeight; ++y)
        buffer.insert(buffer.end(), photo.m_lpRows[y], photo.m_lpRows[y] + photo.m_nLineBytes);

    // Method 0 confirms nothing.
    m_gImageProcess.m_rcConfirm = tagRECT{5, 5, 5, 5};
    EXPECT_EQ(IPConfirmPhotoSide(buffer.data(), 2000, 1600, 8), 0);
    EXPECT_TRUE(m_gImageProcess.m_vecCropRect.empty());
    EXPECT_EQ(m_gImageProcess.m_rcConfirm.left, 0);
    EXPECT_EQ(m_gImageProcess.m_rcConfirm.bottom, 0);

    // Method 3 works at half size and doubles the rectangles back.
    IPSetDetectSideLineMethod(3);
    const int result = IPConfirmPhotoSide(buffer.data(), 2000, 1600, 8);
    CRawImage half;
    photo.ReduceImage(&half, 2);
    CAutoCrop reference;
    EXPECT_EQ(result, reference.AutoPhotoCrop(half, 0));
    ASSERT_EQ(m_gImageProcess.m_vecCropRect.size(), reference.m_vecCardRect.size());
    ASSERT_FALSE(reference.m_vecCardRect.empty());
    for (size_t i = 0; i < reference.m_vecCardRect.size(); ++i) {
        const tagRECT& want = reference.m_vecCardRect[i];
        const tagRECT& got = m_gImageProcess.m_vecCropRect[i];
        // An edge at x = 350 in the half-size photo becomes 700. The clamp to 1 and 1999 matters
        // for a card that touches the border.
        EXPECT_EQ(got.left, std::max(1, want.left * 2));
        EXPECT_EQ(got.top, std::max(1, want.top * 2));
        EXPECT_EQ(got.right, std::min(1999, want.right * 2));
        EXPECT_EQ(got.bottom, std::min(1599, want.bottom * 2));
    }
    EXPECT_EQ(m_gImageProcess.m_vecCropKind[0], reference.m_bHorizontal ? 0 : 1);
    // The confirmed rectangle follows the last entry of the list, while the position check below
    // uses the first.
    EXPECT_EQ(m_gImageProcess.m_rcConfirm.right, m_gImageProcess.m_vecCropRect.back().right);
    // The card lies where it was painted.
    double x[4], y[4];
    scene.Corners(x, y);
    const tagRECT& got = m_gImageProcess.m_vecCropRect[0];
    // Corners runs round the outline, so index 2 is the corner opposite index 0, unlike the row by
    // row order of FOUR_POINTS. The 20 pixels allowed are 10 at the working size.
    EXPECT_NEAR(got.left, x[0], 20);
    EXPECT_NEAR(got.top, y[0], 20);
    EXPECT_NEAR(got.right, x[2], 20);
    EXPECT_NEAR(got.bottom, y[2], 20);
}

}  // namespace
