// Text lines from connected components.
#include <gtest/gtest.h>

#include <vector>

#include "locate/lines/LocateLineProcess.h"
#include "locate/lines/TextLineExtractor.h"
#include "support/Paint.h"

using namespace libPelvarodinex;

namespace {

struct Row {
    int top, count;
};

// Rows of 12 x 16 boxes, 6 pixels apart, starting at x = 10.
CRawImage BoxRows(int width, int height, std::vector<Row> rows) {
    return pxtest::BinaryImage(width, height, [rows](int x, int y) {
        for (const Row& r : rows) {
            // Columns left of 10 have to be refused before the division. At x = 9 the quotient is
            // 0 and the remainder -1, which would pass the tests below and paint a stripe beside
            // the first box.
            if (y < r.top || y >= r.top + 16 || x < 10) continue;
            const int k = (x - 10) / 18;
            if (k < r.count && (x - 10) % 18 < 12) return true;
        }
        return false;
    });
}

// minBoxes is the least number of boxes that a candidate needs before this line takes it;
// endOffset makes the line count candidates from the bottom.
CLine TemplateLine(int minBoxes, bool endOffset) {
    CLine line;
    line.bEndOffset = endOffset;
    line.recogInfo.locateInfo.nMinElementNum = minBoxes;
    line.recogInfo.locateInfo.nMaxElementNum = 100;
    line.recogInfo.locateInfo.nMinWidth = 4;
    return line;
}

CRegion CcRegion(const CRawImage& binary, std::vector<CLine> lines) {
    CRegion region;
    // The region starts at (100, 50) and not at the origin, so a result left in region coordinates
    // differs from one in card coordinates.
    region.rcRegion = tagRECT{100, 50, 100 + binary.m_nWidth, 50 + binary.m_nHeight};
    CLocateInfo& I = region.locateLine.locateInfo;
    I.imgWork = binary;
    I.nMinElementNum = 1;
    // -1 sets no upper limit on the number of lines.
    I.nMaxElementNum = -1;
    I.nMinHeight = 10;
    I.nMaxHeight = 30;
    I.nMinWidth = 10;
    I.nMaxWidth = 10000;
    region.vecLine = lines;
    return region;
}

}  // namespace

TEST(ComponentLines, ProfileBandsAndTheLineFit) {
    CTextLineExtractor ex;
    // A band still open at the last row is not appended.
    std::vector<double> open{0, 1, 1, 0, 0, 1, 1};
    std::vector<tagRECT> bands;
    ex.calTextLinePos(open.data(), 7, 30, bands);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].top, 1);
    // The bottom is the first row without ink, one past the band, while the right edge is the last
    // column, 30 - 1.
    EXPECT_EQ(bands[0].bottom, 3);
    EXPECT_EQ(bands[0].right, 29);

    EXPECT_EQ(CTextLineExtractor::mid3(5, 1, 3), 3);
    std::vector<tagRECT> two{{0, 0, 2, 2}, {4, 0, 6, 2}};
    float kind = -1, a = 0, b = 0;
    // Two boxes are too few for a fit; the call reports 0.
    EXPECT_EQ(ex.makeLine(two, 0, kind, a, b), 0);
    // Centres (1, 1), (11, 6), (21, 11) by centre rows; bottoms 2, 12, 22.
    std::vector<tagRECT> slant{{0, 0, 2, 2}, {10, 0, 12, 12}, {20, 0, 22, 22}};
    // With 1 the fit runs through the bottoms 2, 12 and 22 at x = 1, 11 and 21, which is y = x +
    // 1. With 0, further down, it runs through the centre rows 1, 6 and 11, so the slope halves. A
    // kind of 1 means y as a function of x.
    ASSERT_EQ(ex.makeLine(slant, 1, kind, a, b), 1);
    EXPECT_FLOAT_EQ(kind, 1);
    EXPECT_FLOAT_EQ(b, 1.0f);
    EXPECT_FLOAT_EQ(a, 1.0f);
    ASSERT_EQ(ex.makeLine(slant, 0, kind, a, b), 1);
    EXPECT_FLOAT_EQ(b, 0.5f);
    // Centres on one vertical: x as a function of y.
    std::vector<tagRECT> column{{0, 0, 2, 2}, {0, 10, 2, 12}, {0, 20, 2, 22}};
    ASSERT_EQ(ex.makeLine(column, 1, kind, a, b), 1);
    EXPECT_FLOAT_EQ(kind, 0);
    // Coordinates whose squares overflow 32 bits: bottoms 5 + x / 1000.
    std::vector<tagRECT> far{{99990, 0, 100010, 105}, {199990, 0, 200010, 205}, {299990, 0, 300010, 305}};
    ASSERT_EQ(ex.makeLine(far, 1, kind, a, b), 1);
    EXPECT_NEAR(b, 0.001f, 1e-6);
    // The intercept is the mean row minus slope times mean column. With a mean column of 200000, a
    // slope error of 1e-6 already moves it by 0.2, hence the wide tolerance.
    EXPECT_NEAR(a, 5.0f, 0.5f);
    // Three boxes are enough in number, but they share one centre and give no direction, so
    // neither form of the line can be fitted.
    std::vector<tagRECT> point{{0, 0, 2, 2}, {0, 0, 2, 2}, {0, 0, 2, 2}};
    EXPECT_EQ(ex.makeLine(point, 1, kind, a, b), 0);
}

TEST(ComponentLines, BoxesFarFromTheFittedLineLeaveTheBandButNotItsExtent) {
    // Six boxes on a baseline and a short mark well above their centres,
    // still overlapping the band.
    CRawImage image = pxtest::BinaryImage(200, 80, [](int x, int y) {
        // The boxes fill rows 20 to 35 and the mark rows 14 to 21. Rows 20 and 21 hold both, so
        // the row profile never falls to zero between them and they form one band.
        if (y >= 20 && y < 36 && x >= 10 && (x - 10) % 18 < 12 && x < 10 + 6 * 18) return true;
        return x >= 150 && x < 160 && y >= 14 && y < 22;
    });
    CTextLineExtractor ex;
    std::vector<tagRECT> bands;
    std::vector<std::vector<tagRECT>> boxes;
    ASSERT_TRUE(ex.getTextLines(image, bands, boxes, 10, 30));
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(boxes[0].size(), 6u);
    // The mark is dropped from the box list, but the band keeps the extent it had with it: up to
    // the mark's row 14 and right to its column 159.
    EXPECT_LE(bands[0].top, 13);
    EXPECT_GE(bands[0].right, 160);
}

TEST(ComponentLines, TooManyComponentsGiveNoBands) {
    // 150 x 150 isolated pixels.
    CRawImage dots = pxtest::BinaryImage(300, 300, [](int x, int y) { return x % 2 == 0 && y % 2 == 0; });
    CRegion region = CcRegion(dots, {TemplateLine(1, false)});
    CLocateLineProcess stage;
    CRawImage grey;
    // 150 * 150 = 22500 components are refused as a whole. The 2 tells this apart from the 3
    // returned when too few lines are left.
    EXPECT_EQ(stage.LocateLineByCc(region, grey), 2);
}

TEST(ComponentLines, ForwardLinesSkipCandidatesWithTooFewBoxes) {
    CRawImage image = BoxRows(200, 200, {{10, 6}, {50, 3}, {90, 6}, {130, 6}});
    // The middle line needs five boxes, so it passes over the row of three at 50 and takes the one
    // at 90. The skipped row is not offered again, and the last line goes on to 130.
    CRegion region = CcRegion(image, {TemplateLine(1, false), TemplateLine(5, false), TemplateLine(1, false)});
    CLocateLineProcess stage;
    CRawImage grey = pxtest::GrayImage(200, 200, 100);
    ASSERT_EQ(stage.LocateLineByCc(region, grey), 0);
    ASSERT_EQ(region.vecLine.size(), 3u);
    const int tops[] = {9, 89, 129};
    for (size_t i = 0; i < 3; ++i) {
        const CLine& line = region.vecLine[i];
        // Bands start one row above their boxes, so the box row at 10 gives 9, and the region's
        // offset of 50 is added. The left edge further down follows the same pattern, 100 + 9.
        EXPECT_EQ(line.rcLine.top, 50 + tops[i]) << i;
        EXPECT_EQ(line.recogInfo.locateInfo.vecLocateRect.size(), 6u);
        // Boxes relative to the line, images cut from it.
        EXPECT_EQ(line.recogInfo.locateInfo.vecLocateRect[0].top, 0);
        EXPECT_EQ(line.recogInfo.imgBinary.m_nHeight, line.rcLine.bottom - line.rcLine.top);
        EXPECT_EQ(line.recogInfo.imgGray.m_nWidth, line.rcLine.right - line.rcLine.left);
    }
    EXPECT_EQ(region.vecLine[0].rcLine.left, 100 + 9);
    // Four rows were found; the record keeps the three that went to a line.
    EXPECT_EQ(region.locateLine.locateInfo.vecLocateRect.size(), 3u);
}

TEST(ComponentLines, BackwardLinesTakeCandidatesFromTheEnd) {
    CRawImage image = BoxRows(200, 120, {{10, 5}, {60, 4}});
    CRegion region = CcRegion(image, {TemplateLine(1, true), TemplateLine(1, true), TemplateLine(1, true)});
    region.vecLine[0].nIndex = 0;
    region.vecLine[1].nIndex = 1;
    region.vecLine[2].nIndex = 2;
    CLocateLineProcess stage;
    // Without a grey image the lines are still located, and their imgGray stays empty.
    CRawImage noGrey;
    ASSERT_EQ(stage.LocateLineByCc(region, noGrey), 0);
    ASSERT_EQ(region.vecLine.size(), 2u);
    EXPECT_EQ(region.vecLine[0].nIndex, 1);
    EXPECT_EQ(region.vecLine[0].recogInfo.locateInfo.vecLocateRect.size(), 5u);
    EXPECT_EQ(region.vecLine[1].recogInfo.locateInfo.vecLocateRect.size(), 4u);
    EXPECT_TRUE(region.vecLine[0].recogInfo.imgGray.IsEmpty());
    // Too many lines for the record's maximum would be cut; too few fail.
    CRegion strict = CcRegion(image, {TemplateLine(1, true)});
    // The image has two rows, but a single template line can take just one, so the minimum of two
    // is missed.
    strict.locateLine.locateInfo.nMinElementNum = 2;
    EXPECT_EQ(stage.LocateLineByCc(strict, noGrey), 3);
}
