#include <gtest/gtest.h>

#include <cstdlib>

#include "AutoCropSupport.h"
#include "ScanPage.h"
#include "support/MeasuresDraw.h"

using namespace autocroptest;

namespace {
bool Near(const tagRECT& a, const tagRECT& b, int tolerance) {
    return std::abs(a.left - b.left) <= tolerance && std::abs(a.top - b.top) <= tolerance &&
           std::abs(a.right - b.right) <= tolerance && std::abs(a.bottom - b.bottom) <= tolerance;
}
}  // namespace

TEST(AutoCropScan, TwoCardsSideBySideAreBothFound) {
    ScanPageLayout layout;
    CRawImage page;
    DrawScanPage(layout, page);
    CAutoCrop crop;
    ASSERT_EQ(crop.AutoCrop(page, 0), 1);
    ASSERT_EQ(crop.m_vecCardRect.size(), 2u);
    ASSERT_TRUE(ListsAgree(crop));
    EXPECT_TRUE(crop.m_bHorizontal);
    // The card found from its number line comes first: the turned card,
    // upright (kind 1), snapped to its edges by the key-line crop.
    const tagRECT& turned = crop.m_vecCardRect[0];
    EXPECT_EQ(crop.m_vecCardKind[0], 1);
    EXPECT_TRUE(Near(turned, layout.Extent(1), 8))
        << turned.left << " " << turned.top << " " << turned.right << " " << turned.bottom;
    // The upright card by its lines and the text between them.
    const tagRECT& upright = crop.m_vecCardRect[1];
    EXPECT_EQ(crop.m_vecCardKind[1], 0);
    EXPECT_TRUE(Near(upright, layout.Extent(0), 8))
        << upright.left << " " << upright.top << " " << upright.right << " " << upright.bottom;
    EXPECT_GE(crop.m_vecKeyLineRects.size(), 17u);
    EXPECT_FALSE(crop.m_bHasCardBack);
}

TEST(AutoCropScan, SecondCallOnTheSameObjectAgrees) {
    // The line metrics carry over between calls; the crop of the same page
    // stays the same.
    ScanPageLayout layout;
    CRawImage page;
    DrawScanPage(layout, page);
    CAutoCrop crop;
    crop.AutoCrop(page, 0);
    const std::vector<tagRECT> first = crop.m_vecCardRect;
    crop.AutoCrop(page, 0);
    ASSERT_EQ(crop.m_vecCardRect.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) EXPECT_TRUE(Near(crop.m_vecCardRect[i], first[i], 8));
}

TEST(AutoCropScan, BusinessCardPhotoIsCutAtItsEdges) {
    // A light card on a textured darker ground, blurred like a photo.
    pxtest::CardScene scene;
    CRawImage photo;
    pxtest::DrawCardScene(photo, scene);
    double x[4], y[4];
    scene.Corners(x, y);
    const tagRECT card{static_cast<int>(x[0]), static_cast<int>(y[0]), static_cast<int>(x[2]), static_cast<int>(y[2])};
    CAutoCrop crop;
    ASSERT_EQ(crop.AutoPhotoCrop(photo, 0), 1);
    ASSERT_EQ(crop.m_vecCardRect.size(), 1u);
    EXPECT_EQ(crop.m_vecCardKind[0], 0);
    const tagRECT& r = crop.m_vecCardRect[0];
    EXPECT_TRUE(Near(r, card, 8)) << r.left << " " << r.top << " " << r.right << " " << r.bottom;
}
