#include <gtest/gtest.h>

#include "image/core/RawImage.h"
#include "image/geometry/RectAdjuster.h"
#include "support/Paint.h"

using namespace pxtest;

namespace {

bool SameRect(const tagRECT& a, const tagRECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Show(const tagRECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

bool InBox(int x, int y) { return x >= 30 && x < 50 && y >= 20 && y < 40; }

}  // namespace

TEST(AdjustRect, WhiteImagesGiveZeroRectangles) {
    CRawImage images[] = {GrayImage(100, 80, 255), ColorImage(100, 80, BGR{255, 255, 255}),
                          BinaryImage(100, 80, [](int, int) { return false; })};
    for (CRawImage& img : images) {
        tagRECT r = {10, 10, 90, 70};
        EXPECT_EQ(1, img.AdjustRect(r)) << img.m_nBitCount;
        EXPECT_TRUE(SameRect(tagRECT{0, 0, 0, 0}, r)) << img.m_nBitCount << ": " << Show(r);
    }
    CRawImage empty;
    tagRECT r = {1, 2, 3, 4};
    EXPECT_EQ(0, empty.AdjustRect(r));
    EXPECT_TRUE(SameRect(tagRECT{1, 2, 3, 4}, r));
}

TEST(AdjustRect, ShrinksToTheContentAndAddsAMargin) {
    // Content rows 20..39 and columns 30..49: top and left move onto the
    // content, bottom and right onto its last row and column, then 4 more
    // on each side.
    CRawImage bin = BinaryImage(100, 80, InBox);
    CRawImage gray = GrayImage(100, 80, [](int x, int y) { return static_cast<uint8_t>(InBox(x, y) ? 0 : 255); });
    CRawImage colour = ColorImage(100, 80, [](int x, int y) { return InBox(x, y) ? BGR{0, 0, 0} : BGR{255, 255, 255}; });
    for (CRawImage* img : {&bin, &gray, &colour}) {
        tagRECT r = {10, 10, 90, 70};
        EXPECT_EQ(1, img->AdjustRect(r));
        EXPECT_TRUE(SameRect(tagRECT{26, 16, 53, 43}, r)) << img->m_nBitCount << ": " << Show(r);
    }
}

TEST(AdjustRect, MarginStopsAtTheImageEdges) {
    CRawImage bin = BinaryImage(60, 50, [](int x, int y) { return x >= 2 && x < 58 && y >= 3 && y < 48; });
    tagRECT r = {0, 0, 60, 50};
    EXPECT_EQ(1, bin.AdjustRect(r));
    // Top 3 and left 2 are below 5: 0. Bottom 47 and right 57 are not below
    // height - 4 and width - 4: the last row and column.
    EXPECT_TRUE(SameRect(tagRECT{0, 0, 59, 49}, r)) << Show(r);
}

TEST(AdjustRect, TooLittleContentGivesZeros) {
    // A 3 x 3 dot measures 2 x 2 after the scans: below 20 square pixels.
    CRawImage dot = BinaryImage(100, 80, [](int x, int y) { return x >= 40 && x < 43 && y >= 40 && y < 43; });
    tagRECT r = {10, 10, 90, 70};
    EXPECT_EQ(1, dot.AdjustRect(r));
    EXPECT_TRUE(SameRect(tagRECT{0, 0, 0, 0}, r)) << Show(r);
    // A single black pixel per row is below the density threshold of 2.
    CRawImage line = BinaryImage(100, 80, [](int x, int) { return x == 50; });
    r = tagRECT{10, 10, 90, 70};
    EXPECT_EQ(1, line.AdjustRect(r));
    EXPECT_TRUE(SameRect(tagRECT{0, 0, 0, 0}, r)) << Show(r);
}

TEST(AdjustRect, OperatorFormsDoNothing) {
    CRawImage img = GrayImage(10, 10, 0);
    CRectAdjuster adjuster(&img);
    CRawImage dst;
    EXPECT_EQ(0, adjuster.ProcessTo(&dst));
    EXPECT_EQ(0, adjuster.Process());
    EXPECT_TRUE(dst.IsEmpty());
}
