/*
 * Checks the steps that turn pieces of a text row into whole lines: block averages, the merge of
 * neighbouring pieces, and the bounds and blocks of chosen lines. Lines are built from evenly
 * spaced blocks, so each expected number can be worked out by hand. A last concern is the
 * back-side rectangle, which must stay as it was when there is no text or no image.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "cardfind/autocrop/AutoCrop.h"
#include "support/MeasuresDraw.h"

namespace {

tagRECT R(int l, int t, int r, int b) { return tagRECT{l, t, r, b}; }

// Builds a line whose rectangle fits its blocks tightly. The final gap is taken off again: five
// blocks of 20 with gaps of 12 from x = 0 end at 5 * 32 - 12 = 148.
libIPLayout::TextLineInfo TextLine(int n, int x, int y, int w, int h, int gap) {
    libIPLayout::TextLineInfo line;
    for (int i = 0; i < n; ++i) line.m_vecBlocks.push_back(R(x + i * (w + gap), y, x + i * (w + gap) + w, y + h));
    line.m_rcLine = R(x, y, x + n * (w + gap) - gap, y + h);
    return line;
}

TEST(RowMerge, BackSideRegionNeedsTextBoxes) {
    CRawImage gray;
    pxtest::MakeGray(gray, 400, 300, 200);
    CAutoCrop crop;
    std::vector<tagRECT> none;
    tagRECT rect = R(7, 8, 9, 10);
    EXPECT_EQ(crop.AutoCalVLCardBackRect(gray, none, rect), 0);
    EXPECT_EQ(rect.left, 7);
    EXPECT_EQ(rect.bottom, 10);
    CRawImage empty;
    std::vector<tagRECT> one = {R(10, 10, 50, 30)};
    EXPECT_EQ(crop.AutoCalVLCardBackRect(empty, one, rect), 0);
    EXPECT_EQ(rect.left, 7);
    // One box is enough for success, even on an evenly gray image that offers no edges to find.
    EXPECT_EQ(crop.AutoCalVLCardBackRect(gray, one, rect), 1);
}

TEST(RowMerge, BlockStatistics) {
    CAutoCrop crop;
    libIPLayout::TextLineInfo two;
    // The right block comes first on purpose. The space is 14 - 10 = 4 only when the blocks are
    // taken from left to right; in the given order it would be 0 - 24.
    two.m_vecBlocks = {R(14, 0, 24, 10), R(0, 0, 10, 10)};
    EXPECT_DOUBLE_EQ(crop.CalLineAllBlockAverSpace(two), 4.0);
    libIPLayout::TextLineInfo mixed;
    mixed.m_vecBlocks = {R(0, 0, 10, 20), R(20, 0, 25, 9)};
    // Means keep their fraction: (10 + 5) / 2 = 7.5 and (20 + 9) / 2 = 14.5.
    EXPECT_DOUBLE_EQ(crop.CalLineAllBlockAverWidth(mixed), 7.5);
    EXPECT_DOUBLE_EQ(crop.CalLineAllBlockAverHeight(mixed), 14.5);
    libIPLayout::TextLineInfo empty;
    EXPECT_EQ(crop.CalLineAllBlockAverWidth(empty), 0.0);
    // A single block has no neighbour, so its mean space is 0.
    EXPECT_EQ(crop.CalLineAllBlockAverSpace(TextLine(1, 0, 0, 5, 5, 0)), 0.0);
    // Both predicates sort upwards: height 5 goes before 6, and width 5 before 10.
    EXPECT_TRUE(CAutoCrop::sort_text_line_height(TextLine(1, 0, 0, 5, 5, 0), TextLine(1, 0, 0, 5, 6, 0)));
    EXPECT_TRUE(CAutoCrop::sort_text_line_width(TextLine(1, 0, 0, 5, 5, 0), TextLine(2, 0, 0, 5, 5, 0)));
}

TEST(RowMerge, PiecesOfOneRowBecomeOneLine) {
    CAutoCrop crop;
    // Two pieces of one row 10 apart (under their mean space 12), a row
    // below, and a piece on the row whose characters are much taller.
    std::vector<libIPLayout::TextLineInfo> lines = {TextLine(4, 158, 103, 20, 30, 12), TextLine(5, 0, 100, 20, 30, 12),
                                                    TextLine(6, 0, 300, 20, 30, 12), TextLine(3, 500, 95, 20, 45, 12)};
    // The right piece stands first in the list, so input order must not matter. The pieces span 0
    // to 148 and 158 to 274, and tops of 100 and 103 still count as one row.
    ASSERT_EQ(crop.MergeHorLine(lines), 1);
    ASSERT_EQ(lines.size(), 3u);
    // Sorted by top: the tall piece first, then the merged line.
    EXPECT_EQ(lines[0].m_rcLine.top, 95);
    const libIPLayout::TextLineInfo& merged = lines[1];
    EXPECT_EQ(merged.m_vecBlocks.size(), 9u);
    EXPECT_EQ(merged.m_rcLine.left, 0);
    EXPECT_EQ(merged.m_rcLine.top, 100);
    EXPECT_EQ(merged.m_rcLine.right, 274);
    EXPECT_EQ(merged.m_rcLine.bottom, 133);
    std::vector<libIPLayout::TextLineInfo> none;
    EXPECT_EQ(crop.MergeHorLine(none), 0);
}

TEST(RowMerge, AppointedBoundsAndBlocks) {
    CAutoCrop crop;
    std::vector<libIPLayout::TextLineInfo> lines = {TextLine(2, 0, 0, 5, 5, 1), TextLine(3, 50, 10, 5, 5, 1)};
    int l = 0, r = 0, t = 0, b = 0;
    // The results come back as left, right, top, bottom, unlike the order in tagRECT. The second
    // line ends at 50 + 3 * 6 - 1 = 67.
    crop.GetAppointLineInfo(lines, std::set<int>{0, 1}, l, r, t, b);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 67);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(b, 15);
    // A set with one index has nothing to join, so the line keeps its three blocks.
    crop.MergeLineAllBlock(lines, std::set<int>{1});
    EXPECT_EQ(lines[1].m_vecBlocks.size(), 3u);
    crop.MergeLineAllBlock(lines, std::set<int>{0, 1});
    // The blocks gather in the line with the lowest index of the set: 2 + 3 = 5.
    EXPECT_EQ(lines[0].m_vecBlocks.size(), 5u);
}

}  // namespace
