/*
 * Checks CImageTool on small synthetic images against numbers worked out by hand: gray statistics,
 * projections, connected components, text lines, erasing and drawing. The edge conventions differ
 * between its methods, and many cases exist to pin them down. GetConnectedComponent gives boxes
 * counted from 1 at the corner of the search rectangle with both ends inside the blob, while the
 * list forms count from 0 in the image with right and bottom one past it. Several methods change
 * the image or the list passed in, so tests keep copies to compare with. The last tests set
 * EraseBlackRect against a slower procedure and pass extreme coordinates.
 */
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "image/components/ConnectAnalyzer.h"
#include "image/components/ImageTool.h"
#include "image/core/RawImage.h"
#include "support/CompsPaint.h"
#include "support/Paint.h"

using libPelvarodinex::CImageTool;
using libPelvarodinex::CLocateInfo;
using pxtest::BlackAt;

namespace {

bool Same(const tagRECT& a, const tagRECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// nEnd differs between the two projections. For a row it is one past the last black column, so
// black at 3 and 12 gives 3 and 13. For a column it is the last black row itself, so rows 22 to 25
// give 22 and 25.
bool SameProj(const PROJINFO& p, int count, int start, int end) {
    return p.nCount == count && p.nStart == start && p.nEnd == end;
}

}  // namespace

// The tables are static and indexed by byte value or bit count; the object is needed only because
// its constructor fills them.
TEST(ImageToolTables, AreBuiltOnFirstConstruction) {
    CImageTool tool;
    EXPECT_TRUE(CImageTool::bInitBits);
    // A byte without black pixels has 0 in both blank tables, not 8, so code that uses them has to
    // treat an empty byte separately.
    EXPECT_EQ(0, CImageTool::m_LeftBlank[0]);
    EXPECT_EQ(0, CImageTool::m_RightBlank[0]);
    // 0x20 is 0010 0000: two clear bits before the black one and five after it.
    EXPECT_EQ(2, CImageTool::m_LeftBlank[0x20]);
    EXPECT_EQ(5, CImageTool::m_RightBlank[0x20]);
    EXPECT_EQ(8, CImageTool::m_NumOfBlackDot[0xFF]);
    EXPECT_EQ(3, CImageTool::m_NumOfBlackDot[0x15]);
    // The two masks complement each other: m_rmask[3] keeps the first three pixels of a byte and
    // m_lmask[3] the other five.
    EXPECT_EQ(0xE0, CImageTool::m_rmask[3]);
    EXPECT_EQ(0x1F, CImageTool::m_lmask[3]);
}

TEST(ImageToolGray, MeansDeviationsAndLineVariance) {
    // Columns alternate 10 and 30 in rows 2..3; everything else 200.
    CRawImage image = pxtest::GrayImage(8, 6, [](int x, int y) {
        return static_cast<uint8_t>(y >= 2 && y < 4 ? (x % 2 ? 30 : 10) : 200);
    });
    CImageTool tool;
    float mean = -1, dev = -1;
    // The arguments are left, top, width and height. Columns 2 to 5 of rows 2 and 3 hold 10, 30,
    // 10, 30 in each row, so the mean is 20 and each value lies 10 away from it.
    tool.HistogramAnalysis(image.m_lpRows, 2, 2, 4, 2, &mean, &dev);
    EXPECT_FLOAT_EQ(20.0f, mean);
    EXPECT_FLOAT_EQ(10.0f, dev);
    mean = dev = -1;
    tool.HistogramAnalysisEx(image.m_lpBits, 2, 2, 4, 2, image.m_nLineBytes, &mean, &dev);
    EXPECT_FLOAT_EQ(20.0f, mean);
    EXPECT_FLOAT_EQ(10.0f, dev);
    tool.HistogramAnalysisAverage(image.m_lpRows, 0, 0, 8, 1, &mean);
    EXPECT_FLOAT_EQ(200.0f, mean);
    // The Ex forms take the flat buffer and its line size instead of the row pointers. Three
    // pixels of row 2 are 10, 30, 10, and 50 / 3 shows that the mean is not cut to an integer.
    tool.HistogramAnalysisAverageEx(image.m_lpBits, 0, 2, 3, 1, image.m_nLineBytes, &mean);
    EXPECT_FLOAT_EQ(50.0f / 3, mean);
    float variance = -1;
    // The line forms take a row, a first and a last column, and the last is included: columns 0 to
    // 3 average 20, whereas 0 to 2 would give 50 / 3. The second result is the variance, 10
    // squared, not the deviation.
    tool.LineAnalysis(image.m_lpRows, 2, 0, 3, &mean, &variance);
    EXPECT_FLOAT_EQ(20.0f, mean);
    EXPECT_FLOAT_EQ(100.0f, variance);
    tool.LineAnalysisAverageEx(image.m_lpBits, 3, 1, 2, image.m_nLineBytes, &mean);
    EXPECT_FLOAT_EQ(20.0f, mean);
    tool.LineAnalysisAverage(image.m_lpRows, 0, 0, 7, &mean);
    EXPECT_FLOAT_EQ(200.0f, mean);

    // Empty ranges write nothing.
    mean = dev = variance = -1;
    tool.HistogramAnalysis(image.m_lpRows, 0, 0, 0, 3, &mean, &dev);
    tool.HistogramAnalysisEx(image.m_lpBits, 0, 0, 3, -1, image.m_nLineBytes, &mean, &dev);
    // The last column normally counts, but a range from 4 to 4 is treated as empty, so a single
    // column cannot be measured this way.
    tool.LineAnalysis(image.m_lpRows, 1, 4, 4, &mean, &variance);
    tool.LineAnalysisAverage(image.m_lpRows, 1, 5, 2, &mean);
    EXPECT_EQ(-1, mean);
    EXPECT_EQ(-1, dev);
    EXPECT_EQ(-1, variance);
}

TEST(ImageToolProjection, RowProjectionCases) {
    CImageTool tool;
    // The 640 columns allow runs of part of a byte, a whole byte, 32 pixels and a full row, which
    // a bytewise or wordwise counter may handle along different paths.
    CRawImage image = pxtest::Binary(640, 6);
    pxtest::SetBlack(image, 3, 0, true);
    pxtest::SetBlack(image, 12, 0, true);
    pxtest::FillBinary(image, 0, 1, 8, 2, true);     // first byte black
    pxtest::FillBinary(image, 0, 2, 32, 3, true);    // 32 wide
    pxtest::FillBinary(image, 0, 3, 640, 4, true);   // the whole row
    pxtest::FillBinary(image, 630, 4, 640, 5, true);  // the last ten columns
    // row is relative to the rectangle's top, and count, start and end are what that entry must
    // hold. Without black pixels start and end both fall back to the rectangle's left edge, as in
    // the case with left 5. A rectangle of no width inside the image is accepted and gives the
    // same kind of result, 0, 7, 7.
    struct Case {
        tagRECT rect;
        int row, count, start, end;
    } cases[] = {
        {{0, 0, 17, 1}, 0, 2, 3, 13},     {{2, 1, 6, 2}, 0, 4, 2, 6},       {{0, 2, 32, 3}, 0, 32, 0, 32},
        {{0, 3, 640, 4}, 0, 640, 0, 640}, {{5, 5, 600, 6}, 0, 0, 5, 5},     {{7, 1, 7, 2}, 0, 0, 7, 7},
        {{0, 4, 640, 5}, 0, 10, 630, 640}, {{633, 4, 635, 5}, 0, 2, 633, 635}, {{1, 0, 4, 2}, 1, 3, 1, 4},
    };
    for (const Case& c : cases) {
        // The -1 entries make an entry that was never written stand out from a row without black
        // pixels.
        PROJINFO out[2] = {{-1, -1, -1}, {-1, -1, -1}};
        tagRECT rect = c.rect;
        tool.HGetProjInfo(image, out, &rect);
        EXPECT_TRUE(SameProj(out[c.row], c.count, c.start, c.end))
            << rect.left << ".." << rect.right << " row " << rect.top + c.row << ": " << out[c.row].nCount << " "
            << out[c.row].nStart << " " << out[c.row].nEnd;
    }
    // Outside the image: nothing written.
    const tagRECT outside[] = {{-1, 0, 5, 1}, {0, 0, 641, 1}, {641, 0, 641, 1}, {0, -1, 5, 1}, {0, 0, 5, 7}};
    for (tagRECT rect : outside) {
        // Eight entries leave room for the 7 rows of the tallest rectangle, so a method that
        // wrongly wrote results would fail the check and not overrun the array.
        PROJINFO out[8] = {};
        out[0].nCount = -7;
        tool.HGetProjInfo(image, out, &rect);
        EXPECT_EQ(-7, out[0].nCount);
    }
    CRawImage empty;
    PROJINFO one{-7, 0, 0};
    tagRECT none{0, 0, 0, 0};
    tool.HGetProjInfo(empty, &one, &none);
    EXPECT_EQ(-7, one.nCount);
}

TEST(ImageToolProjection, ColumnProjectionLooksOneRowBeyond) {
    CImageTool tool;
    CRawImage image = pxtest::Binary(10, 50);
    pxtest::SetBlack(image, 2, 19, true);  // just above the rectangle
    pxtest::FillBinary(image, 3, 22, 4, 26, true);
    pxtest::SetBlack(image, 4, 31, true);  // just below
    pxtest::SetBlack(image, 4, 32, true);  // two below: not counted
    PROJINFO out[4];
    // Rows 19 to 31 are examined, from one above top to one below bottom. Column 2 therefore finds
    // row 19 and column 4 finds row 31 but not 32. Column 5 has no black pixel and reports the
    // rectangle's top, 20, as both start and end.
    tagRECT rect{2, 20, 6, 30};  // top beyond the width: still examined
    tool.VGetProjInfo(image.m_lpRows, 10, 50, out, &rect);
    EXPECT_TRUE(SameProj(out[0], 1, 19, 19));
    EXPECT_TRUE(SameProj(out[1], 4, 22, 25));
    EXPECT_TRUE(SameProj(out[2], 1, 31, 31));
    EXPECT_TRUE(SameProj(out[3], 0, 20, 20));
    // Rows are clamped to the image.
    tagRECT edge{3, -5, 4, 60};
    PROJINFO e[1];
    // This rectangle covers all 50 rows, so the extra row on either side would be -1 and 50,
    // outside the image.
    tagRECT tall{3, 0, 4, 50};
    tool.VGetProjInfo(image.m_lpRows, 10, 50, e, &tall);
    EXPECT_TRUE(SameProj(e[0], 4, 22, 25));
    // Outside: nothing written, a negative left included.
    const tagRECT outside[] = {{-1, 0, 3, 10}, {11, 0, 11, 10}, {0, 0, 11, 10}, {0, 51, 3, 52}, edge};
    // A negative top by itself is accepted, as ExtremeRectanglesStayInRange shows. What refuses
    // edge is its bottom, 60 in an image of 50 rows.
    for (tagRECT r : outside) {
        PROJINFO o[16];
        o[0].nCount = -7;
        tool.VGetProjInfo(image.m_lpRows, 10, 50, o, &r);
        EXPECT_EQ(-7, o[0].nCount) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

TEST(ImageToolProjection, Averages) {
    CImageTool tool;
    // GetAverageProj divides by all entries with both ends included, 9 / 5 = 1.8, cut to 1.
    // GetAverageProjEx divides by the non-empty entries only, 9 / 2 = 4.5, cut to 4. With no such
    // entry, as in 4 to 4, it returns 0 and does not divide.
    PROJINFO p[5] = {{0, 0, 0}, {4, 0, 0}, {0, 0, 0}, {5, 0, 0}, {0, 0, 0}};
    EXPECT_EQ(1, tool.GetAverageProj(0, 4, p));
    EXPECT_EQ(4, tool.GetAverageProjEx(0, 4, p));
    EXPECT_EQ(0, tool.GetAverageProjEx(4, 4, p));
    EXPECT_EQ(0, tool.GetAverageProj(3, 1, p));
}

TEST(ImageToolBoxes, ComparisonsAndChainTest) {
    // Orders by left edge and then by right edge. Equal boxes compare false both ways, which
    // std::sort requires of a comparison.
    EXPECT_TRUE(CImageTool::CompareCcInfo({1, 9, 5, 9}, {2, 0, 3, 0}));
    EXPECT_TRUE(CImageTool::CompareCcInfo({1, 9, 4, 9}, {1, 0, 5, 0}));
    EXPECT_FALSE(CImageTool::CompareCcInfo({1, 0, 5, 0}, {1, 0, 5, 0}));
    // The order for several lines goes by top, then bottom, then left, as the three calls show one
    // key at a time.
    EXPECT_TRUE(CImageTool::CompareCcInfoMutilines({9, 1, 9, 5}, {0, 2, 0, 3}));
    EXPECT_TRUE(CImageTool::CompareCcInfoMutilines({9, 1, 9, 5}, {0, 1, 0, 6}));
    EXPECT_TRUE(CImageTool::CompareCcInfoMutilines({1, 1, 9, 5}, {2, 1, 0, 5}));
    EXPECT_TRUE(CImageTool::sort_x({1, 0, 0, 0}, {2, 0, 0, 0}));
    // Gap limit: 1.2 x the smaller height (10), truncated: 12.
    EXPECT_TRUE(CImageTool::IsValidNNC({0, 0, 10, 10}, {22, 0, 30, 20}));
    // The gap is measured from the first box's right edge to the second's left: 22 - 10 = 12 is
    // still allowed, 23 - 10 = 13 is not.
    EXPECT_FALSE(CImageTool::IsValidNNC({0, 0, 10, 10}, {23, 0, 30, 20}));
    // Returns the middle of three values, also when two are equal or some are negative.
    EXPECT_EQ(5, CImageTool::mid(9, 5, 1));
    EXPECT_EQ(5, CImageTool::mid(5, 5, 1));
    EXPECT_EQ(-2, CImageTool::mid(-2, -7, 3));
}

TEST(ImageToolComponents, BoxesAreRelativeToTheRectangleFromOne) {
    CImageTool tool;
    CRawImage image = pxtest::Binary(40, 30);
    // Three pixels in row 10 and two in row 11 make 5, just enough to be kept. Column 10 is the
    // rectangle's left edge and so counts as 1, which gives columns 1 to 3 and rows 1 to 2.
    pxtest::FillBinary(image, 10, 10, 13, 11, true);  // 5 pixels at the rectangle's corner
    pxtest::FillBinary(image, 10, 11, 12, 12, true);
    pxtest::FillBinary(image, 20, 20, 22, 22, true);  // 4 pixels: ignored
    CLocateInfo info;
    // A leftover entry, which must be gone after the call because this form replaces the list.
    info.vecLocateRect.push_back(tagRECT{7, 7, 7, 7});
    ASSERT_EQ(1, tool.GetConnectedComponent(info, image, tagRECT{10, 10, 40, 30}, false, 1));
    ASSERT_EQ(1u, info.vecLocateRect.size());
    EXPECT_TRUE(Same(tagRECT{1, 1, 3, 2}, info.vecLocateRect[0]));

    // Empty rectangles: 0 and the list as it was.
    EXPECT_EQ(0, tool.GetConnectedComponent(info, image, tagRECT{5, 5, 5, 9}, false, 1));
    EXPECT_EQ(0, tool.GetConnectedComponent(info, image, tagRECT{5, 9, 9, 2}, false, 1));
    EXPECT_EQ(1u, info.vecLocateRect.size());
}

TEST(ImageToolComponents, CornerContactCountsOnlyWithConnectivityTwo) {
    CImageTool tool;
    CRawImage image = pxtest::Binary(30, 30);
    pxtest::FillBinary(image, 5, 5, 8, 8, true);    // 3 x 3
    pxtest::FillBinary(image, 8, 8, 11, 11, true);  // touches at one corner
    CLocateInfo info;
    const tagRECT whole{0, 0, 30, 30};
    // The last argument is the connectivity: 1 joins pixels along edges only, 2 joins them at
    // corners as well. The squares meet only between (7, 7) and (8, 8), so they are two components
    // first and then one that spans both.
    ASSERT_EQ(1, tool.GetConnectedComponent(info, image, whole, false, 1));
    ASSERT_EQ(2u, info.vecLocateRect.size());
    EXPECT_TRUE(Same(tagRECT{6, 6, 8, 8}, info.vecLocateRect[0]));
    EXPECT_TRUE(Same(tagRECT{9, 9, 11, 11}, info.vecLocateRect[1]));
    ASSERT_EQ(1, tool.GetConnectedComponent(info, image, whole, false, 2));
    ASSERT_EQ(1u, info.vecLocateRect.size());
    EXPECT_TRUE(Same(tagRECT{6, 6, 11, 11}, info.vecLocateRect[0]));
}

TEST(ImageToolComponents, RectanglesFromTemplatesMayLeaveTheImage) {
    CImageTool tool;
    CRawImage image = pxtest::Binary(20, 20);
    pxtest::FillBinary(image, 0, 0, 3, 3, true);
    pxtest::FillBinary(image, 16, 10, 20, 12, true);
    CLocateInfo info;
    // Left and top outside: the corner blob is at columns and rows 6..8.
    ASSERT_EQ(1, tool.GetConnectedComponent(info, image, tagRECT{-5, -5, 40, 40}, false, 2));
    ASSERT_EQ(2u, info.vecLocateRect.size());
    // Positions count from the rectangle's own corner, even where that lies outside the image:
    // column 0 becomes 0 + 5 + 1 = 6 and column 19 becomes 25.
    EXPECT_TRUE(Same(tagRECT{6, 6, 8, 8}, info.vecLocateRect[0]));
    EXPECT_TRUE(Same(tagRECT{22, 16, 25, 17}, info.vecLocateRect[1]));
    // Wholly outside, and huge.
    ASSERT_EQ(1, tool.GetConnectedComponent(info, image, tagRECT{100, 100, 2000000000, 2000000000}, true, 1));
    // A rectangle that has a size but misses the image still returns 1 and empties the list. One
    // without a size returns 0 and leaves the list alone.
    EXPECT_TRUE(info.vecLocateRect.empty());
    ASSERT_EQ(1, tool.GetConnectedComponent(info, image, tagRECT{-2000000000, -5, -10, 30}, true, 1));
    EXPECT_TRUE(info.vecLocateRect.empty());
    CRawImage empty;
    EXPECT_EQ(1, tool.GetConnectedComponent(info, empty, tagRECT{0, 0, 10, 10}, true, 1));
}

TEST(ImageToolComponents, ListFormsAppendOrReplace) {
    CImageTool tool;
    CRawImage image = pxtest::Binary(40, 20);
    pxtest::FillBinary(image, 20, 2, 23, 5, true);  // 9 pixels
    pxtest::FillBinary(image, 2, 2, 5, 5, true);    // 9 pixels, further left
    pxtest::FillBinary(image, 30, 2, 32, 4, true);  // 4 pixels
    CLocateInfo info;
    // This entry shows which forms append. Each GetConnectedComponentEx call adds two boxes behind
    // it, for sizes of 3 and then 5, while GetConnectedComponentRawImage starts afresh with two.
    // The blob of 4 pixels is left out each time.
    info.vecLocateRect.push_back(tagRECT{-1, -1, -1, -1});
    // The names spell out the bare flag: false lets the new boxes be sorted, true keeps them in
    // labelling order. An all-zero rectangle stands for the whole image.
    const bool noSort = false;
    ASSERT_EQ(1, tool.GetConnectedComponentEx(info, image, tagRECT{}, noSort, 0));
    ASSERT_EQ(3u, info.vecLocateRect.size());
    EXPECT_EQ(-1, info.vecLocateRect[0].left);
    EXPECT_EQ(2, info.vecLocateRect[1].left);
    EXPECT_EQ(20, info.vecLocateRect[2].left);
    const bool keepOrder = true;
    ASSERT_EQ(1, tool.GetConnectedComponentEx(info, image, tagRECT{}, keepOrder, 0));
    EXPECT_EQ(5u, info.vecLocateRect.size());
    EXPECT_EQ(2, info.vecLocateRect[3].left);  // labelling order
    ASSERT_EQ(1, tool.GetConnectedComponentRawImage(info, image));
    ASSERT_EQ(2u, info.vecLocateRect.size());
    // The blob covers columns and rows 2 to 4, so right and bottom are one past it, unlike in the
    // boxes of GetConnectedComponent.
    EXPECT_TRUE(Same(tagRECT{2, 2, 5, 5}, info.vecLocateRect[0]));
}

TEST(ImageToolComponents, CharacterTestKeepsLeftTenAndErasesLeftNine) {
    CImageTool tool;
    CRawImage image = pxtest::Binary(300, 300);
    pxtest::FillBinary(image, 10, 100, 20, 120, true);  // left 10: a character
    pxtest::FillBinary(image, 9, 200, 19, 220, true);   // left 9: erased
    // 3 x 2 = 6 pixels of area. It is left out of the list because of its size and is erased from
    // the image as well.
    pxtest::FillBinary(image, 100, 100, 103, 102, true);  // passes the test, but an area of 6
    std::vector<tagRECT> boxes;
    // With 0 as the last argument the method filters: whatever it rejects is missing from boxes
    // and also whitened in image, so the caller's picture changes.
    ASSERT_EQ(1, tool.GetConnectedComponentEx(image, tagRECT{}, boxes, 0));
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(10, boxes[0].left);
    EXPECT_TRUE(BlackAt(image, 10, 100));
    EXPECT_FALSE(BlackAt(image, 9, 200));
    EXPECT_FALSE(BlackAt(image, 101, 101));  // area 6 is not above 9

    CRawImage again = pxtest::Binary(300, 300);
    pxtest::FillBinary(again, 9, 200, 19, 220, true);
    // With 1 nothing is filtered and the image stays as it was. boxes still holds one entry from
    // the call before, so a size of 1 also shows that the list is replaced.
    ASSERT_EQ(1, tool.GetConnectedComponentEx(again, tagRECT{}, boxes, 1));
    EXPECT_EQ(1u, boxes.size());
    EXPECT_TRUE(BlackAt(again, 9, 200));
    // Applies the character test afterwards to boxes already found, removing the failures from the
    // list and their pixels from the image.
    ASSERT_EQ(1, tool.GetAccurentVecPos(again, boxes));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(0, pxtest::BinCount(again));
}

TEST(ImageToolComponents, EraseBlackRectRemovesExactlyThatComponent) {
    CImageTool tool;
    CRawImage image = pxtest::Binary(30, 20);
    pxtest::FillBinary(image, 4, 4, 12, 12, true);   // a ring, the one to erase
    // The hole leaves a ring two pixels thick. The dot at (7, 7) has white on all sides, so it
    // belongs to another component although it lies inside the box to be erased.
    pxtest::FillBinary(image, 6, 6, 10, 10, false);
    pxtest::SetBlack(image, 7, 7, true);             // a dot inside it
    pxtest::FillBinary(image, 14, 4, 17, 8, true);   // a neighbour outside its box
    pxtest::FillBinary(image, 0, 19, 30, 20, true);  // the last row
    pxtest::FillBinary(image, 29, 0, 30, 20, true);  // the last column
    // The expected picture is made by whitening the entire box and putting the dot back. The
    // neighbour and the lines along the last row and column must stay untouched.
    CRawImage expected = image;
    pxtest::FillBinary(expected, 4, 4, 12, 12, false);
    pxtest::SetBlack(expected, 7, 7, true);  // the dot is another component
    tool.EraseBlackRect(image, tagRECT{4, 4, 12, 12});
    EXPECT_EQ(pxtest::BinArt(expected), pxtest::BinArt(image));
}

TEST(ImageToolComponents, EraseBlackRectLeavesComponentsReachingTheLastColumn) {
    CImageTool tool;
    CRawImage image = pxtest::Binary(30, 20);
    // The blob covers columns 25 to 29, the last of the 30, so the right edge of its box equals
    // the image width. Such a component is left alone even though its box matches exactly.
    pxtest::FillBinary(image, 25, 3, 30, 8, true);
    const CRawImage before = image;
    tool.EraseBlackRect(image, tagRECT{25, 3, 30, 8});
    EXPECT_TRUE(pxtest::SamePixels(before, image));
    // Boxes that match nothing, or lie outside, change nothing either.
    tool.EraseBlackRect(image, tagRECT{24, 3, 29, 8});
    tool.EraseBlackRect(image, tagRECT{-10, -10, 100, 100});
    // Right and bottom lie before left and top here, besides being outside the image.
    tool.EraseBlackRect(image, tagRECT{50, 50, 10, 10});
    EXPECT_TRUE(pxtest::SamePixels(before, image));
    CRawImage empty;
    tool.EraseBlackRect(empty, tagRECT{0, 0, 4, 4});
}

TEST(ImageToolLines, BandsFromRowValues) {
    CImageTool tool;
    // Rows 1 to 3 with 0.6, 0.5 and 0.7 form the first band and 0.2 in row 4 ends it, so bottom is
    // the first row below the band. Row 5 alone gives 5 to 6. The right edge is the width less
    // one, 99.
    double rows[] = {0, 0.6, 0.5, 0.7, 0.2, 1, 0, 0.9, 0.8};
    std::vector<tagRECT> lines;
    ASSERT_EQ(1, tool.CalWordLinePos(rows, 9, 100, lines));
    // The band from row 7 is still open at the last row: dropped.
    ASSERT_EQ(2u, lines.size());
    EXPECT_TRUE(Same(tagRECT{0, 1, 99, 4}, lines[0]));
    EXPECT_TRUE(Same(tagRECT{0, 5, 99, 6}, lines[1]));
}

TEST(ImageToolLines, BandsFromBoxes) {
    CImageTool tool;
    CRawImage image = pxtest::Binary(200, 60);
    // Two rows of boxes; the triangle weights overlap so the middle rows
    // reach at least 1.
    std::vector<tagRECT> boxes;
    for (int i = 0; i < 4; ++i) boxes.push_back(tagRECT{10 + 20 * i, 10, 20 + 20 * i, 22});
    for (int i = 0; i < 4; ++i) boxes.push_back(tagRECT{10 + 20 * i, 40, 20 + 20 * i, 52});
    // Boxes beyond the image rows are cut off.
    boxes.push_back(tagRECT{0, -30, 5, -10});
    // Starts inside the 60 rows and ends outside. Only its rows up to 59 can be weighted, and the
    // weight must not be enough for a third band.
    boxes.push_back(tagRECT{0, 55, 5, 90});
    std::vector<tagRECT> lines;
    ASSERT_EQ(1, tool.CalWordLinePos(image, boxes, lines));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(199, lines[0].right);
    // Weights are highest in the middle of a box and fall towards its edges, so each band is
    // narrower than the boxes that made it and begins and ends strictly inside them.
    EXPECT_GT(lines[0].top, 10);
    EXPECT_LT(lines[0].bottom, 22);
    EXPECT_GT(lines[1].top, 40);
    EXPECT_LT(lines[1].bottom, 52);
}

TEST(ImageToolLines, CurrentTextLine) {
    CImageTool tool;
    std::vector<std::vector<tagRECT>> groups;
    std::vector<tagRECT> boxes;
    tagRECT flat{0, 10, 100, 12};
    // Each call appends one group whether it returns true or false, which is why the size goes
    // from 1 to 4 over the four calls. A caller must expect empty groups in the list.
    EXPECT_FALSE(tool.CalCurTextLine(flat, boxes, groups));
    ASSERT_EQ(1u, groups.size());
    EXPECT_TRUE(groups.back().empty());

    // One overlapping box: true, an empty group and the line unchanged.
    tagRECT line{0, 10, 200, 30};
    boxes = {{5, 0, 9, 5}, {20, 12, 30, 28}, {50, 40, 60, 50}};
    EXPECT_TRUE(tool.CalCurTextLine(line, boxes, groups));
    ASSERT_EQ(2u, groups.size());
    EXPECT_TRUE(groups.back().empty());
    EXPECT_TRUE(Same(tagRECT{0, 10, 200, 30}, line));
    ASSERT_EQ(1u, boxes.size());  // above the line removed, the overlap taken
    EXPECT_EQ(50, boxes[0].left);

    // No overlap at all.
    EXPECT_FALSE(tool.CalCurTextLine(line, boxes, groups));
    EXPECT_EQ(3u, groups.size());
    EXPECT_TRUE(groups.back().empty());

    // Chains: gaps up to 1.2 x height; the longest chain wins.
    boxes = {{100, 12, 110, 22}, {0, 12, 10, 22}, {15, 12, 25, 22}, {60, 12, 70, 22}, {75, 13, 85, 22},
             {190, 12, 195, 22}, {80, 14, 96, 22}};
    // From left to right the boxes at 0 and 15 form a chain of two. The gap from 25 to 60 exceeds
    // the limit of 12 and breaks it. 60, 75, 80 and 100 follow closely or overlap and make four,
    // and 190 stands alone. The line shrinks to the union of the four, and the boxes of the losing
    // chains are used up as well.
    tagRECT line2{0, 10, 200, 30};
    EXPECT_TRUE(tool.CalCurTextLine(line2, boxes, groups));
    ASSERT_EQ(4u, groups.size());
    ASSERT_EQ(4u, groups.back().size());
    EXPECT_EQ(60, groups.back()[0].left);
    EXPECT_TRUE(Same(tagRECT{60, 12, 110, 22}, line2));
    EXPECT_TRUE(boxes.empty());
}

TEST(ImageToolDrawing, BordersAndLines) {
    CImageTool tool;
    const pxtest::BGR black{0, 0, 0};
    // Colours are passed with red in the lowest byte, so this value matches the BGR triple 0, 0,
    // 255 used for checking.
    const unsigned long red = 0x0000FF;
    CRawImage image = pxtest::ColorImage(20, 10, black);
    // Right and bottom are one past the border: it runs along columns 2 and 7 and rows 2 and 5, so
    // column 8 stays black.
    tool.DrawRegionBorder(image, tagRECT{2, 2, 8, 6}, red);
    const pxtest::BGR r{0, 0, 255};
    EXPECT_TRUE(pxtest::ColorAt(image, 2, 4) == r);
    EXPECT_TRUE(pxtest::ColorAt(image, 7, 4) == r);
    EXPECT_TRUE(pxtest::ColorAt(image, 5, 2) == r);
    EXPECT_TRUE(pxtest::ColorAt(image, 5, 5) == r);
    EXPECT_TRUE(pxtest::ColorAt(image, 5, 4) == black);
    EXPECT_TRUE(pxtest::ColorAt(image, 8, 4) == black);
    // Rectangles reaching outside are not drawn.
    CRawImage clean = pxtest::ColorImage(20, 10, black);
    tool.DrawRegionBorder(clean, tagRECT{-1, 2, 8, 6}, red);
    tool.DrawRegionBorder(clean, tagRECT{2, 2, 21, 6}, red);
    // Drawing needs a 24-bit image; on a gray one the call changes nothing.
    CRawImage gray = pxtest::GrayImage(20, 10, static_cast<uint8_t>(0));
    tool.DrawRegionBorder(gray, tagRECT{2, 2, 8, 6}, red);
    EXPECT_EQ(0, pxtest::GrayAt(gray, 2, 3));

    // Lines never touch row 0 or column 0, nor leave the image.
    tool.DrawLine(clean, tagPOINT{0, 0}, tagPOINT{19, 0}, red);
    tool.DrawLine(clean, tagPOINT{0, 0}, tagPOINT{0, 9}, red);
    // The ends lie 4,000,000,000 columns apart, more than a 32-bit int can hold, yet exactly
    // columns 1 to 19 of row 5 must be coloured.
    tool.DrawLine(clean, tagPOINT{-2000000000, 5}, tagPOINT{2000000000, 5}, red);
    for (int x = 0; x < 20; ++x) {
        EXPECT_TRUE(pxtest::ColorAt(clean, x, 0) == black);
        EXPECT_EQ(x > 0, pxtest::ColorAt(clean, x, 5) == r) << x;
    }
    tool.DrawLine(clean, tagPOINT{3, 1}, tagPOINT{3, 8}, red);  // vertical: rows 1..7
    EXPECT_TRUE(pxtest::ColorAt(clean, 3, 7) == r);
    EXPECT_TRUE(pxtest::ColorAt(clean, 3, 8) == black);
    // The line moves 8 rows for 2 columns, so it is stepped by row to leave no gaps: row 3 gives
    // 42 / 4 = 10 and row 7 gives 46 / 4 = 11.
    tool.DrawLine(clean, tagPOINT{10, 1}, tagPOINT{12, 9}, red);  // steep: x = (y + 39) / 4
    EXPECT_TRUE(pxtest::ColorAt(clean, 10, 3) == r);
    EXPECT_TRUE(pxtest::ColorAt(clean, 11, 7) == r);
    EXPECT_TRUE(pxtest::ColorAt(clean, 11, 3) == black);
    // The end point is never drawn, so a line that ends where it starts has no pixels.
    tool.DrawLine(clean, tagPOINT{4, 4}, tagPOINT{4, 4}, red);
    EXPECT_TRUE(pxtest::ColorAt(clean, 4, 4) == black);
}

TEST(ImageToolDrawing, PolygonNeedsTwoPoints) {
    CImageTool tool;
    const pxtest::BGR black{0, 0, 0};
    CRawImage image = pxtest::ColorImage(20, 20, black);
    const CRawImage before = image;
    tool.DrawRegionBorder(image, std::vector<tagPOINT>{}, 0xFFFFFF);
    tool.DrawRegionBorder(image, std::vector<tagPOINT>{{5, 5}}, 0xFFFFFF);
    EXPECT_TRUE(pxtest::SamePixels(before, image));
    // White is the same in either byte order, so this checks only which edges are drawn. (8, 2) is
    // on the first edge, (15, 8) on the second and (8, 8) on the one that closes the polygon.
    tool.DrawRegionBorder(image, std::vector<tagPOINT>{{2, 2}, {15, 2}, {15, 15}}, 0xFFFFFF);
    const pxtest::BGR white{255, 255, 255};
    EXPECT_TRUE(pxtest::ColorAt(image, 8, 2) == white);
    EXPECT_TRUE(pxtest::ColorAt(image, 15, 8) == white);
    EXPECT_TRUE(pxtest::ColorAt(image, 8, 8) == white);  // the diagonal back to the start
}

namespace {

// The erasure done the long way, on a copy of the whole image: keep only
// the box (without the image's last column and row), whiten every other
// component's inclusive box, invert, and keep the image black only where
// the copy is black.
void EraseBlackRectLongWay(CRawImage& image, tagRECT box) {
    CRawImage copy = image;
    // For a component that reaches the last column or row, the clipped box cuts off part of it.
    // Its box in the copy then no longer equals box, it is whitened like the others, and image
    // ends up unchanged.
    const tagRECT keep{box.left, box.top, std::min<int>(box.right, image.m_nWidth - 1),
                       std::min<int>(box.bottom, image.m_nHeight - 1)};
    // The last argument of EraseRect picks the side: 0 whitens everything outside the rectangle, 1
    // the rectangle itself.
    copy.EraseRect(nullptr, keep, 0, 0);
    CConnectAnalyzer analyzer(&copy);
    analyzer.Analyse(nullptr);
    // Whitening another component's whole box can also hit pixels of the wanted one. Those stay
    // black in image, and the direct method has to give that same result.
    for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
        const CBlockConnect& b = analyzer.m_BlockList.m_pData[i];
        if (b.left != box.left || b.top != box.top || b.right != box.right || b.bottom != box.bottom)
            copy.EraseRect(nullptr, tagRECT{b.left, b.top, b.right, b.bottom}, 0, 1);
    }
    // Before this only the wanted component is black in the copy. Inverted, it is the only white
    // part, so the loop below clears exactly those pixels and none where image was already white.
    copy.Invert(nullptr, tagRECT{0, 0, 0, 0});
    for (int y = 0; y < image.m_nHeight; ++y)
        for (int x = 0; x < image.m_nWidth; ++x)
            if (BlackAt(image, x, y) && !BlackAt(copy, x, y)) pxtest::SetBlack(image, x, y, false);
}

}  // namespace

TEST(ImageToolComponents, EraseBlackRectMatchesTheWholeImageProcedure) {
    // A fixed seed makes the rounds repeatable. With 30 percent black pixels the image breaks into
    // many small components, some reaching the edges and some with overlapping boxes.
    std::mt19937 rng(11);
    std::bernoulli_distribution black(0.3);
    int compared = 0;
    for (int round = 0; round < 6; ++round) {
        CRawImage image = pxtest::BinaryImage(61, 37, [&](int, int) { return black(rng); });
        CConnectAnalyzer analyzer(&image);
        analyzer.Analyse(nullptr);
        // Takes every second component to save time. Both methods start from fresh copies, so one
        // erasure cannot affect the next comparison.
        for (int i = 0; i < analyzer.m_BlockList.m_nCount; i += 2, ++compared) {
            const CBlockConnect& b = analyzer.m_BlockList.m_pData[i];
            const tagRECT box{b.left, b.top, b.right, b.bottom};
            CRawImage fast = image;
            CRawImage slow = image;
            CImageTool().EraseBlackRect(fast, box);
            EraseBlackRectLongWay(slow, box);
            ASSERT_TRUE(pxtest::SamePixels(slow, fast)) << "round " << round << " component " << i << "\n"
                                                        << pxtest::FirstDifference(slow, fast);
        }
    }
    // Guards against a test that passes because hardly any components were found.
    EXPECT_GT(compared, 200);
}

TEST(ImageToolComponents, EmptyAndGrayImagesRunClean) {
    CImageTool tool;
    CLocateInfo info;
    std::vector<tagRECT> boxes{{20, 20, 30, 30}};
    std::vector<tagRECT> lines;
    const bool noSort = false;
    CRawImage empty;
    CRawImage gray = pxtest::GrayImage(40, 40, static_cast<uint8_t>(0));
    // Both images lack 1-bit pixels: one has no bitmap, the other is all zero at 8 bits. The
    // component methods return 1 with an empty list for either.
    for (CRawImage* img : {&empty, &gray}) {
        EXPECT_EQ(1, tool.GetConnectedComponent(info, *img, tagRECT{-5, -5, 50, 50}, noSort, 2));
        EXPECT_TRUE(info.vecLocateRect.empty());
        EXPECT_EQ(1, tool.GetConnectedComponentRawImage(info, *img));
        EXPECT_EQ(1, tool.GetConnectedComponentEx(info, *img, tagRECT{}, noSort, 0));
        EXPECT_TRUE(info.vecLocateRect.empty());
        std::vector<tagRECT> found;
        EXPECT_EQ(1, tool.GetConnectedComponentEx(*img, tagRECT{}, found, 0));
        EXPECT_TRUE(found.empty());
        // A copy for each image, since GetAccurentVecPos may remove entries and boxes is needed
        // again below.
        std::vector<tagRECT> kept = boxes;
        EXPECT_EQ(1, tool.GetAccurentVecPos(*img, kept));
        tool.EraseBlackRect(*img, tagRECT{0, 0, 10, 10});
        EXPECT_EQ(1, tool.CalWordLinePos(*img, boxes, lines));
        tool.DrawLine(*img, tagPOINT{0, 0}, tagPOINT{30, 30}, 0xFF);
        tool.DrawRegionBorder(*img, tagRECT{0, 0, 5, 5}, 0xFF);
    }
    EXPECT_EQ(0, pxtest::GrayAt(gray, 4, 0));  // no border on a gray image
    EXPECT_TRUE(lines.empty());
}

TEST(ImageToolComponents, ExtremeRectanglesStayInRange) {
    // Coordinates from template files may be anything the guards let through.
    CImageTool tool;
    CRawImage image = pxtest::Binary(20, 60);
    pxtest::FillBinary(image, 0, 0, 3, 3, true);
    pxtest::SetBlack(image, 12, 1, true);

    PROJINFO row{-1, -1, -1};
    // Right lies far below left, so right - left would not fit an int. It counts as a row without
    // black pixels and reports left, 3, twice.
    tagRECT backwards{3, 0, INT32_MIN, 1};
    tool.HGetProjInfo(image, &row, &backwards);
    EXPECT_TRUE(SameProj(row, 0, 3, 3));

    PROJINFO columns[2];
    // One row above INT32_MIN cannot be expressed as an int, so top has to be limited before the
    // extra row is added. Column 13 has no black pixel and returns the top exactly as it was
    // passed.
    tagRECT tall{12, INT32_MIN, 14, 3};
    tool.VGetProjInfo(image.m_lpRows, 20, 60, columns, &tall);
    EXPECT_TRUE(SameProj(columns[0], 1, 1, 1));
    EXPECT_TRUE(SameProj(columns[1], 0, INT32_MIN, INT32_MIN));

    CLocateInfo info;
    // Columns counted from INT32_MIN exceed the int range, so only top and bottom are compared.
    // One box is found because the lone pixel at (12, 1) is below the size limit.
    ASSERT_EQ(1, tool.GetConnectedComponent(info, image, tagRECT{INT32_MIN, 0, 20, 20}, true, 1));
    ASSERT_EQ(1u, info.vecLocateRect.size());
    EXPECT_EQ(1, info.vecLocateRect[0].top);
    EXPECT_EQ(3, info.vecLocateRect[0].bottom);

    // A box over every row weighs just under 1 in each: only the first row,
    // which is not smoothed, makes a band.
    std::vector<tagRECT> boxes{{0, INT32_MIN, 5, INT32_MAX}};
    // The height of this box, INT32_MAX - INT32_MIN, does not fit an int either. The expected band
    // is row 0 alone, 0 to 1, across the width of 20 less one.
    std::vector<tagRECT> lines;
    ASSERT_EQ(1, tool.CalWordLinePos(image, boxes, lines));
    ASSERT_EQ(1u, lines.size());
    EXPECT_TRUE(Same(tagRECT{0, 0, 19, 1}, lines[0]));
}
