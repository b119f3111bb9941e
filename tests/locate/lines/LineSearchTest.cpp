// Grey-level and projection passes of the line search.
#include <gtest/gtest.h>

#include <vector>

#include "locate/lines/GrayBandMerge.h"
#include "locate/lines/LocateLineProcess.h"
#include "support/Paint.h"

using namespace libPelvarodinex;

namespace {

// Full-width black rows [top, bottom) of a 1-bit image.
CRawImage Rows(int width, int height, std::vector<std::pair<int, int>> runs) {
    // The run list is captured by value, so the pixel function owns its own copy and does not
    // depend on the parameter's lifetime. Runs are half-open: {10, 20} blackens rows 10 to 19, so
    // a found line ends at bottom 19.
    return pxtest::BinaryImage(width, height, [runs](int, int y) {
        for (const auto& r : runs)
            if (y >= r.first && y < r.second) return true;
        return false;
    });
}

// Builds a request over the whole image with the given line count and height limits. nMinSpace is
// not set here; tests whose result depends on the gap between lines assign it afterwards.
CLocateInfo Info(const CRawImage& image, int minLines, int hmin, int hmax) {
    CLocateInfo info;
    info.imgWork = image;
    info.rcPosition = tagRECT{0, 0, image.m_nWidth, image.m_nHeight};
    info.nMinElementNum = minLines;
    info.nMaxElementNum = -1;
    info.nMinHeight = hmin;
    info.nMaxHeight = hmax;
    info.nMinWidth = 0;
    info.nMaxWidth = 100000;
    return info;
}

bool Same(const tagRECT& a, const tagRECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

// The two refusals have different codes: 3 for the pixel format, 1 for a search area that leaves
// the image.
TEST(GreyPass, NeedsAnEightBitImageAndAnAreaInsideIt) {
    CLocateLineProcess stage;
    CLocateLine record;
    // The band of rows 10 to 19 fits the height limits of 3 to 30 and the area is valid, which
    // leaves the 1-bit format as the reason for the refusal.
    record.locateInfo = Info(Rows(40, 40, {{10, 20}}), 0, 3, 30);
    record.rcVertical = tagRECT{0, 0, 40, 40};
    EXPECT_EQ(stage.LocateLinebyGrayChange(record), 3);
    EXPECT_TRUE(record.locateInfo.vecLocateRect.empty());

    CLocateInfo grey = Info(pxtest::GrayImage(50, 50, 200), 0, 3, 30);
    // One column too many, then one row too many: a right or bottom of 51 is refused on an image
    // of 50.
    grey.rcPosition = tagRECT{0, 0, 51, 50};
    EXPECT_EQ(stage.LocateLineGrayVertical(grey), 1);
    grey.rcPosition = tagRECT{0, 0, 50, 51};
    EXPECT_EQ(stage.LocateLineGrayVertical(grey), 1);
}

// Each case starts from a single line and adds one band. The gap of 23 - 20 = 3 rows merges with
// minSpace 3 but not with 2. The overlap of rows 10 to 17 is 7 rows, which is 70 % of a band of 10
// and 41 % of one of 17. In the last pair the union is 37 rows: 1.2 x 31 = 37.2 admits it, 1.2 x
// 30 = 36 does not.
TEST(GreyPass, BandsMergeAppendOrReplaceByGapAndOverlap) {
    struct Case {
        tagRECT previous, band;
        int hmax, minSpace;
        std::vector<tagRECT> expected;
    } cases[] = {
        // 3 rows apart, union within hmax.
        {{0, 10, 50, 20}, {0, 23, 50, 33}, 30, 3, {{0, 10, 50, 33}}},
        {{0, 10, 50, 20}, {0, 23, 50, 33}, 30, 2, {{0, 10, 50, 20}, {0, 23, 50, 33}}},
        // Overlap 70 % of the new band, 41 % of the previous: replaced.
        {{0, 0, 50, 17}, {0, 10, 50, 20}, 15, 0, {{0, 10, 50, 20}}},
        // Overlap 41 % of the new band, 70 % of the previous: dropped.
        {{0, 0, 50, 10}, {0, 3, 50, 20}, 15, 0, {{0, 0, 50, 10}}},
        // Overlap of 30 %: a line of its own.
        {{0, 0, 50, 10}, {0, 7, 50, 17}, 15, 0, {{0, 0, 50, 10}, {0, 7, 50, 17}}},
        // Small overlap, union within 1.2 x hmax: merged.
        {{0, 0, 50, 20}, {0, 17, 50, 37}, 31, 0, {{0, 0, 50, 37}}},
        {{0, 0, 50, 20}, {0, 17, 50, 37}, 30, 0, {{0, 0, 50, 20}, {0, 17, 50, 37}}},
    };
    for (const Case& c : cases) {
        std::vector<tagRECT> lines{c.previous};
        // The list is edited in place, so its size afterwards tells a merge, drop or replacement
        // (one line) from an append (two).
        AddGrayBand(lines, c.band, c.hmax, c.minSpace);
        ASSERT_EQ(lines.size(), c.expected.size()) << c.band.top << " hmax " << c.hmax;
        for (size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(Same(lines[i], c.expected[i])) << c.band.top;
    }
}

TEST(GreyPass, FindsDarkTextRowsOnLightPaper) {
    // Two bands of dark, varied pixels on light grey.
    CRawImage page = pxtest::GrayImage(200, 100, [](int x, int y) -> uint8_t {
        const bool text = (y >= 20 && y < 34) || (y >= 60 && y < 74);
        // Stripes three columns wide alternate between 20 and 120. The text rows are therefore
        // both darker than the paper at 230 and uneven along their length.
        return text ? static_cast<uint8_t>((x / 3) % 2 ? 20 : 120) : 230;
    });
    CLocateLineProcess stage;
    CLocateLine record;
    record.locateInfo = Info(page, 2, 8, 30);
    // The bands lie 26 rows apart, far more than this gap, so they must stay two lines.
    record.locateInfo.nMinSpace = 2;
    record.rcVertical = tagRECT{0, 0, 200, 100};
    record.rcHorizontal = tagRECT{0, 0, 200, 100};
    EXPECT_EQ(stage.LocateLinebyGrayChange(record), 0);
    const std::vector<tagRECT>& lines = record.locateInfo.vecLocateRect;
    ASSERT_EQ(lines.size(), 2u);
    // Edges may be off by up to three rows. The second band is drawn with y < 74, which makes 73
    // its last row.
    EXPECT_LE(std::abs(lines[0].top - 20), 3);
    EXPECT_LE(std::abs(lines[1].bottom - 73), 3);
}

// The column passes take the lines already in vecLocateRect as input, narrow their left and right
// edges in place and remove lines that fail.
TEST(ColumnRuns, RunsOfTwoColumnsDoNotCountAndSparseLinesGo) {
    // Columns 5-6 and 20-22 black over the line's rows.
    CRawImage image = pxtest::BinaryImage(40, 20, [](int x, int y) {
        return y >= 5 && y < 15 && ((x >= 5 && x <= 6) || (x >= 20 && x <= 22));
    });
    CLocateLineProcess stage;
    CLocateInfo info = Info(image, 1, 3, 30);
    info.vecLocateRect = {tagRECT{0, 5, 40, 15}};
    stage.LocateLineProjectHorizontal(info);
    ASSERT_EQ(info.vecLocateRect.size(), 1u);
    // Had the two-column run counted, left would be 5. The right edge is inclusive: 22 is the last
    // black column.
    EXPECT_EQ(info.vecLocateRect[0].left, 20);
    EXPECT_EQ(info.vecLocateRect[0].right, 22);

    // One black column of twenty: too sparse.
    CRawImage sparse = pxtest::BinaryImage(20, 20, [](int x, int y) { return x == 8 && y >= 5 && y < 15; });
    CLocateInfo thin = Info(sparse, 1, 3, 30);
    thin.vecLocateRect = {tagRECT{0, 5, 20, 15}};
    stage.LocateLineProjectHorizontal(thin);
    EXPECT_TRUE(thin.vecLocateRect.empty());

    // The mean-count pass keeps the wider run too.
    CLocateInfo ex = Info(image, 1, 3, 30);
    ex.vecLocateRect = {tagRECT{0, 5, 40, 15}};
    stage.LocateLineGrayHorizontalEx(ex);
    ASSERT_EQ(ex.vecLocateRect.size(), 1u);
    EXPECT_EQ(ex.vecLocateRect[0].left, 20);
}

TEST(RowProjection, FailsOnFaintImagesAndAbsorbsSmallRunsByMode) {
    CLocateLineProcess stage;
    // One black pixel per row on average.
    CRawImage faint = pxtest::BinaryImage(40, 40, [](int x, int y) { return x == y; });
    CLocateInfo f = Info(faint, 0, 3, 30);
    // The diagonal has 40 black pixels over 40 rows, and the pass gives up with 1.
    EXPECT_EQ(stage.LocateLineProjectVertical(f, 2), 1);

    // A line of rows 10..29 and a small run 34..38, 5 rows below it.
    struct Case {
        int mode, hmax;
        int bottom;
    } cases[] = {{2, 25, 38}, {6, 25, 29}, {6, 30, 38}};
    // The small run has 5 rows, under the minimum height of 10, so it can only be absorbed or
    // lost. Absorbing it stretches the line from row 10 to row 38, a height of 28. Mode 2 does so
    // even with hmax 25; mode 6 refuses at 25 and accepts at 30.
    for (const Case& c : cases) {
        CLocateInfo info = Info(Rows(40, 60, {{10, 30}, {34, 39}}), 1, 10, c.hmax);
        ASSERT_EQ(stage.LocateLineProjectVertical(info, c.mode), 0) << c.mode;
        ASSERT_EQ(info.vecLocateRect.size(), 1u);
        EXPECT_EQ(info.vecLocateRect[0].top, 10);
        EXPECT_EQ(info.vecLocateRect[0].bottom, c.bottom) << "mode " << c.mode << " hmax " << c.hmax;
    }
}

TEST(RowProjection, TallLineSplitsAtItsEmptiestRowOnce) {
    // Rows 10..40 black, row 25 lighter: one run 30 rows high (3 x hmin).
    CRawImage image = pxtest::BinaryImage(40, 60, [](int x, int y) {
        // Row 25 keeps 30 of its 40 columns black, so it is the emptiest row of the run without
        // being a gap.
        if (y == 25) return x < 30;
        return y >= 10 && y <= 40;
    });
    CLocateLineProcess stage;
    CLocateInfo three = Info(image, 3, 10, 100);
    three.nMinSpace = 4;
    // A single split gives two lines. Three are required here, so the pass fails and leaves the
    // list empty instead of returning a partial result.
    EXPECT_EQ(stage.LocateLineProjectVertical(three, 2), 1);
    EXPECT_TRUE(three.vecLocateRect.empty());

    CLocateInfo two = Info(image, 2, 10, 100);
    two.nMinSpace = 4;
    ASSERT_EQ(stage.LocateLineProjectVertical(two, 2), 0);
    ASSERT_EQ(two.vecLocateRect.size(), 2u);
    EXPECT_EQ(two.vecLocateRect[0].top, 10);
    // Both halves keep the split row as an edge: 10 to 25 and 25 to 40, each 15 high and so above
    // the minimum of 10.
    EXPECT_EQ(two.vecLocateRect[0].bottom, 25);
    EXPECT_EQ(two.vecLocateRect[1].top, 25);
    EXPECT_EQ(two.vecLocateRect[1].bottom, 40);
}
