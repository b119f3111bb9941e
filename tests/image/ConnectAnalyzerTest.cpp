/*
 * Exercises component labelling, pixel filling, contour tracing and slope measurement on small
 * pictures whose right answers can be worked out by hand. Most tests paint a picture, run a
 * labelling over it and compare the resulting block list as plain Box values; a slow flood fill
 * supplies the expected list for random pictures. Labelling has to come before anything that takes
 * a block index, because the index refers to the list it fills. The analyzers work on the caller's
 * image through a pointer or its row table, so erasing or filling shows up in the picture, and
 * later checks in a test depend on the earlier calls.
 */
#include <algorithm>
#include <cmath>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/components/ConnectAnalyzer.h"
#include "image/core/RawImage.h"
#include "support/CompsPaint.h"
#include "support/Paint.h"

using pxtest::BinaryFromArt;
using pxtest::BlackAt;

namespace {

// The part of a block record that the tests compare. Left and top are inclusive, right is
// exclusive, and bottom is exclusive except where the labelling caps it. List order matters as
// well, since whole vectors of Box are compared element by element.
struct Box {
    int left, top, right, bottom, count, seedX, seedY;
    bool operator==(const Box& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom && count == o.count &&
               seedX == o.seedX && seedY == o.seedY;
    }
};

// Lets GoogleTest print readable boxes when a comparison fails, instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "(" << b.left << "," << b.top << "," << b.right << "," << b.bottom << " n=" << b.count << " seed "
              << b.seedX << "," << b.seedY << ")";
}

// Copies the records out, so the result stays usable after the analyzer and its list are gone, as
// Analysed needs.
std::vector<Box> Boxes(const CConnectAnalyzer& a) {
    std::vector<Box> out;
    for (int i = 0; i < a.m_BlockList.m_nCount; ++i) {
        const CBlockConnect& b = a.m_BlockList.m_pData[i];
        out.push_back(Box{b.left, b.top, b.right, b.bottom, b.nCount, b.nSeedX, b.nSeedY});
    }
    return out;
}

std::vector<Box> Analysed(CRawImage& image) {
    CConnectAnalyzer a(&image);
    // EXPECT is used here because the ASSERT macros return without a value and so do not compile
    // in a function that returns a vector. Each fresh record is expected to carry state 6.
    EXPECT_EQ(1, a.Analyse(nullptr));
    for (int i = 0; i < a.m_BlockList.m_nCount; ++i) EXPECT_EQ(6, a.m_BlockList.m_pData[i].nState);
    return Boxes(a);
}

// Flood fill over all pixels: components ordered by their first pixel in
// raster order, which is the first pixel of the run that starts them.
std::vector<Box> Reference(const CRawImage& image) {
    const int w = image.m_nWidth, h = image.m_nHeight;
    std::vector<char> seen(static_cast<size_t>(w) * h, 0);
    std::vector<Box> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A black pixel not yet seen is the raster-first pixel of a new component, so it
            // doubles as the seed. Its row is also the top: a higher pixel of the same component
            // would have been met earlier, which is why the loop below never updates top.
            if (seen[static_cast<size_t>(y) * w + x] || !BlackAt(image, x, y)) continue;
            Box b{x, y, x + 1, y, 0, x, y};
            int lastRow = y;
            std::queue<std::pair<int, int>> q;
            q.push({x, y});
            // Pixels are marked when they are queued, not when they are popped. Otherwise several
            // neighbours could queue the same pixel and it would be counted more than once.
            seen[static_cast<size_t>(y) * w + x] = 1;
            while (!q.empty()) {
                auto [cx, cy] = q.front();
                q.pop();
                ++b.count;
                b.left = std::min(b.left, cx);
                b.right = std::max(b.right, cx + 1);
                lastRow = std::max(lastRow, cy);
                // Covers the eight neighbours. The centre, dx = dy = 0, is visited too but is
                // already marked, so it is skipped.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = cx + dx, ny = cy + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                        if (seen[static_cast<size_t>(ny) * w + nx] || !BlackAt(image, nx, ny)) continue;
                        seen[static_cast<size_t>(ny) * w + nx] = 1;
                        q.push({nx, ny});
                    }
            }
            // Mirrors the cap in the labelling. With h = 100, a last row of 49 gives 50, while a
            // last row of 99 gives 99 instead of 100.
            b.bottom = std::min(lastRow + 1, h - 1);
            out.push_back(b);
        }
    return out;
}

}  // namespace

TEST(ConnectAnalyzer, DiagonalNeighboursAreOneComponent) {
    CRawImage image = BinaryFromArt({
        "......",
        ".#....",
        "..#...",
        "...#..",
        "......",
    });
    const std::vector<Box> boxes = Analysed(image);
    ASSERT_EQ(1u, boxes.size());
    // The three pixels touch only at corners, so a single box shows that labelling is 8-connected.
    // Columns 1 to 3 give left 1 and right 4.
    EXPECT_EQ((Box{1, 1, 4, 4, 3, 1, 1}), boxes[0]);
}

TEST(ConnectAnalyzer, MergedArmsKeepTheOlderRecord) {
    // Each picture starts as two components that a later run joins: one
    // record remains, with the union box, the summed count and the seed of
    // the component found first.
    struct Case {
        std::vector<std::string> art;
        Box expected;
    } cases[] = {
        // A U: the left arm comes first.
        {{"..........", "..#....#..", "..#....#..", "..######..", "..........", ".........."},
         Box{2, 1, 8, 4, 10, 2, 1}},
        // The right arm starts a row higher, so it is the older one.
        {{"........", "......#.", ".#....#.", ".######.", "........"}, Box{1, 1, 7, 4, 9, 6, 1}},
    };
    // Counts by hand: the U has two rows of two pixels plus a run of six, 10 in all. The second
    // picture has 1 + 2 + 6 = 9, and its seed is (6,1) although the box starts at column 1.
    for (const Case& c : cases) {
        CRawImage image = BinaryFromArt(c.art);
        const std::vector<Box> boxes = Analysed(image);
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(c.expected, boxes[0]);
    }
}

TEST(ConnectAnalyzer, BottomIsOnePastTheLastRowButAtMostHeightMinusOne) {
    CRawImage image = pxtest::Binary(20, 100);
    pxtest::FillBinary(image, 2, 40, 5, 50, true);    // rows 40..49
    pxtest::FillBinary(image, 10, 95, 12, 100, true);  // reaches row 99
    const std::vector<Box> boxes = Analysed(image);
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ(50, boxes[0].bottom);
    EXPECT_EQ(99, boxes[1].bottom);
    EXPECT_EQ(95, boxes[1].top);
}

TEST(ConnectAnalyzer, MatchesAFloodFillOnRandomImages) {
    // The fixed seed repeats the same pictures on every run, so a failure can be reproduced.
    std::mt19937 rng(7);
    // Widths around byte and word boundaries, densities from sparse to dense.
    const int sizes[][2] = {{1, 1}, {7, 5}, {8, 9}, {63, 17}, {64, 31}, {65, 40}, {130, 70}};
    const double densities[] = {0.05, 0.3, 0.5, 0.7};
    for (const auto& size : sizes)
        for (double density : densities) {
            CRawImage image = pxtest::Binary(size[0], size[1]);
            std::bernoulli_distribution black(density);
            for (int y = 0; y < size[1]; ++y)
                for (int x = 0; x < size[0]; ++x)
                    if (black(rng)) pxtest::SetBlack(image, x, y, true);
            // Bits beyond the width must not count.
            image.m_lpRows[0][image.m_nLineBytes - 1] |= 0x01;
            // At width 64 the last bit of the row is a real pixel, column 63, not padding, so it
            // is cleared again. The expected list is computed after both edits, so both sides see
            // the same picture.
            if (size[0] % 32 == 0) image.m_lpRows[0][image.m_nLineBytes - 1] &= 0xFE;
            const std::vector<Box> expected = Reference(image);
            EXPECT_EQ(expected, Analysed(image)) << size[0] << "x" << size[1] << " density " << density;
        }
}

TEST(ConnectAnalyzer, AnalyseAppendsAndRefusesOtherImages) {
    CRawImage image = BinaryFromArt({"#..#"});
    CConnectAnalyzer a(&image);
    ASSERT_EQ(1, a.Analyse(nullptr));
    ASSERT_EQ(1, a.Analyse(nullptr));
    // Analyse does not empty the list first: two components labelled twice give four records. Call
    // Destroy between runs to start afresh.
    EXPECT_EQ(4, a.m_BlockList.m_nCount);
    a.Destroy();
    EXPECT_EQ(0, a.m_BlockList.m_nCount);

    // A picture that is not 1-bit, an empty one and a null pointer are each refused with 0.
    CRawImage gray = pxtest::GrayImage(4, 4, static_cast<uint8_t>(0));
    CConnectAnalyzer g(&gray);
    EXPECT_EQ(0, g.Analyse(nullptr));
    CRawImage empty;
    CConnectAnalyzer e(&empty);
    EXPECT_EQ(0, e.Analyse(nullptr));
    CConnectAnalyzer none(nullptr);
    EXPECT_EQ(0, none.Analyse(nullptr));
}

TEST(ConnectAnalyzer, WindowLimitsTheLabellingAndIsCutToTheImage) {
    CRawImage image = BinaryFromArt({
        "##..##",
        "##..##",
        "......",
        "##..##",
    });
    CConnectAnalyzer a(&image);
    // Columns 3 to 5 and rows 0 to 1 take in just the upper right block. Its box and seed stay in
    // image coordinates, so left is 4, not 1.
    a.m_nLeft = 3;
    a.m_nTop = 0;
    a.m_nRight = 6;
    a.m_nBottom = 2;
    ASSERT_EQ(1, a.Analyse(nullptr));
    std::vector<Box> boxes = Boxes(a);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ((Box{4, 0, 6, 1, 4, 4, 0}), boxes[0]);  // bottom capped at window bottom - 1

    CConnectAnalyzer wide(&image);
    // Bounds far outside the picture are accepted and cut to it, so the four blocks are found as
    // with no window.
    wide.m_nLeft = -50;
    wide.m_nTop = -3;
    wide.m_nRight = 1000;
    wide.m_nBottom = 1000;
    ASSERT_EQ(1, wide.Analyse(nullptr));
    EXPECT_EQ(4, wide.m_BlockList.m_nCount);
}

TEST(ConnectAnalyzer, RemoveBlockKeepsTheOrderOfTheRest) {
    CRawImage image = BinaryFromArt({"#.#.#.#"});
    CConnectAnalyzer a(&image);
    ASSERT_EQ(1, a.Analyse(nullptr));
    // Removal goes by state, not by index: records with the given state are dropped and the others
    // close up. The blocks start at columns 0, 2, 4 and 6, and marking the second and fourth
    // leaves 0 and 4.
    a.m_BlockList.m_pData[1].nState = 3;
    a.m_BlockList.m_pData[3].nState = 3;
    a.RemoveBlock(a.m_BlockList, 3);
    std::vector<Box> boxes = Boxes(a);
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ(0, boxes[0].left);
    EXPECT_EQ(4, boxes[1].left);
}

TEST(ConnectAnalyzer, EraseBlockWhitensTheComponentOnce) {
    CRawImage image = BinaryFromArt({
        "#......#",
        "##....##",
        ".######.",
        "........",
        "...##...",
    });
    CConnectAnalyzer a(&image);
    ASSERT_EQ(1, a.Analyse(nullptr));
    ASSERT_EQ(2, a.m_BlockList.m_nCount);
    EXPECT_EQ(1, a.EraseBlock(0));
    // The V-shaped component has 2 + 4 + 6 = 12 pixels; the two left belong to the bar below.
    // Erasing keeps the record in the list, so index 0 still means the same component on the
    // second call.
    EXPECT_EQ(2, pxtest::BinCount(image));
    // The seed is white now: nothing more happens.
    EXPECT_EQ(1, a.EraseBlock(0));
    EXPECT_EQ(2, pxtest::BinCount(image));
}

TEST(ConnectAnalyzer, FillCallsBackOncePerPixelAndHonoursConnectivity) {
    // Pixels reached twice through different spans are reported once.
    CRawImage image = BinaryFromArt({
        "#.#.#",
        "#.#.#",
        "#####",
        "#...#",
        "#####",
        ".....",
        "......#",
    });
    CConnectAnalyzer a(&image);
    std::vector<std::pair<int, int>> seen;
    // The lambda captures nothing so that it can convert to a plain function pointer; the vector
    // travels through the user argument instead. The index must count up from 0 without gaps,
    // which the vector's size checks.
    auto collect = [](int index, int x, int y, void* user) {
        auto* v = static_cast<std::vector<std::pair<int, int>>*>(user);
        EXPECT_EQ(static_cast<int>(v->size()), index);
        v->push_back({x, y});
        return 0;
    };
    ASSERT_EQ(1, a.ForEachPtInConnectRgn(tagPOINT{0, 0}, 1, collect, &seen));
    // The connected rows hold 3 + 3 + 5 + 2 + 5 = 18 pixels. The blank row cuts off the last one,
    // which is the single black pixel remaining, since the fill whitens what it visits.
    EXPECT_EQ(18u, seen.size());
    // Sorting brings equal points together, so adjacent_find would expose a pixel reported twice.
    std::sort(seen.begin(), seen.end());
    EXPECT_TRUE(std::adjacent_find(seen.begin(), seen.end()) == seen.end());
    EXPECT_EQ(1, pxtest::BinCount(image));

    // 4-connected: the diagonal neighbour stays.
    CRawImage diag = BinaryFromArt({"#.", ".#"});
    CConnectAnalyzer d(&diag);
    // A second argument of 0 selects 4-connectivity and 1 selects 8-connectivity. The callback may
    // be null, in which case the fill just whitens.
    EXPECT_EQ(1, d.ForEachPtInConnectRgn(tagPOINT{0, 0}, 0, nullptr, nullptr));
    EXPECT_TRUE(BlackAt(diag, 1, 1));
    EXPECT_FALSE(BlackAt(diag, 0, 0));
    // White or outside seeds.
    EXPECT_EQ(0, d.ForEachPtInConnectRgn(tagPOINT{0, 0}, 1, nullptr, nullptr));
    EXPECT_EQ(0, d.ForEachPtInConnectRgn(tagPOINT{-1, 0}, 1, nullptr, nullptr));
    EXPECT_EQ(0, d.ForEachPtInConnectRgn(tagPOINT{0, 2}, 1, nullptr, nullptr));
}

TEST(ConnectAnalyzer, SetBin2LineColorClampsItsColumns) {
    CRawImage image = pxtest::Binary(20, 2);
    CConnectAnalyzer a(&image);
    // The columns form a half-open range: -5 to 13 becomes 0 to 13 and blackens columns 0 to 12.
    // The next call whitens 3 to 19, which leaves three black pixels for the count further down.
    EXPECT_EQ(1, a.SetBin2LineColor(0, -5, 13, 1));
    for (int x = 0; x < 20; ++x) EXPECT_EQ(x < 13, BlackAt(image, x, 0)) << x;
    EXPECT_EQ(1, a.SetBin2LineColor(0, 3, 100, 0));
    for (int x = 0; x < 20; ++x) EXPECT_EQ(x < 3, BlackAt(image, x, 0)) << x;
    EXPECT_EQ(1, a.SetBin2LineColor(1, 5, 6, 1));
    EXPECT_EQ(1, pxtest::BinCount(image) - 3);
    // Rows outside the picture, an empty range and a range wholly to the left are refused with 0.
    EXPECT_EQ(0, a.SetBin2LineColor(2, 0, 5, 1));
    EXPECT_EQ(0, a.SetBin2LineColor(-1, 0, 5, 1));
    EXPECT_EQ(0, a.SetBin2LineColor(0, 7, 7, 1));
    EXPECT_EQ(0, a.SetBin2LineColor(0, -9, -1, 1));
    EXPECT_EQ(1, a.SetBin2LineColor(0, 30, 40, 1));  // x0 clamps to 19, x1 to 20: one pixel
    EXPECT_TRUE(BlackAt(image, 19, 0));
    EXPECT_FALSE(BlackAt(image, 18, 0));
}

TEST(ConnectAnalyzer, IsBlackTreatsTheOutermostPixelsAsWhite) {
    CRawImage image = pxtest::Binary(4, 4);
    pxtest::FillBinary(image, 0, 0, 4, 4, true);
    // In a 4 x 4 picture only coordinates 1 and 2 can be black. Coordinates outside the picture
    // are answered with false as well.
    EXPECT_TRUE(CConnectAnalyzer::ISBLACK(&image, 1, 1));
    EXPECT_TRUE(CConnectAnalyzer::ISBLACK(&image, 2, 2));
    EXPECT_FALSE(CConnectAnalyzer::ISBLACK(&image, 0, 1));
    EXPECT_FALSE(CConnectAnalyzer::ISBLACK(&image, 3, 1));
    EXPECT_FALSE(CConnectAnalyzer::ISBLACK(&image, 1, 3));
    EXPECT_FALSE(CConnectAnalyzer::ISBLACK(&image, 1, -7));
    EXPECT_FALSE(CConnectAnalyzer::ISBLACK(&image, 9, 1));
}

TEST(ConnectAnalyzer, ContourTraceVisitsTheOutlineAndStops) {
    CRawImage image = pxtest::Binary(12, 10);
    pxtest::FillBinary(image, 3, 2, 8, 6, true);  // 5 x 4 block
    CConnectAnalyzer a(&image);
    std::vector<std::pair<int, int>> points;
    auto collect = [](int, int x, int y, void* user) {
        static_cast<std::vector<std::pair<int, int>>*>(user)->push_back({x, y});
        return 0;
    };
    ASSERT_EQ(1, a.ForEachPtInConnectRgnEdge(tagPOINT{5, 4}, 0, collect, &points));
    ASSERT_FALSE(points.empty());
    // The seed may lie inside the component: from (5,4) the trace starts at the top of that
    // column, (5,2), and reports the same point again when it closes.
    EXPECT_EQ(std::make_pair(5, 2), points.front());
    EXPECT_EQ(points.front(), points.back());
    for (auto& p : points) {
        // The block covers columns 3 to 7 and rows 2 to 5, so an outline point lies on one of
        // those four lines.
        const bool onOutline = p.first == 3 || p.first == 7 || p.second == 2 || p.second == 5;
        EXPECT_TRUE(onOutline) << p.first << "," << p.second;
    }
    // Tracing leaves the picture as it was, unlike the fill: 5 x 4 = 20 pixels are still black.
    EXPECT_EQ(pxtest::BinCount(image), 20);

    // A lone pixel ends after the first point; white seeds give 0.
    CRawImage lone = pxtest::Binary(5, 5);
    pxtest::SetBlack(lone, 2, 2, true);
    CConnectAnalyzer l(&lone);
    points.clear();
    EXPECT_EQ(1, l.ForEachPtInConnectRgnEdge(tagPOINT{2, 2}, 0, collect, &points));
    EXPECT_EQ(1u, points.size());
    EXPECT_EQ(0, l.ForEachPtInConnectRgnEdge(tagPOINT{1, 1}, 0, collect, &points));
    EXPECT_EQ(0, l.ForEachPtInConnectRgnEdge(tagPOINT{7, 1}, 0, collect, &points));
}

TEST(ConnectAnalyzer, ObliquityOfThinStrokes) {
    // A stroke three pixels thick rising 1 row every 10 columns.
    CRawImage image = pxtest::Binary(200, 60);
    // Integer division lifts the stroke one row every 10 columns: x = 10 covers rows 40 to 42, x =
    // 20 rows 39 to 41. With three rows of thickness, neighbouring steps overlap and stay one
    // component.
    for (int x = 10; x < 170; ++x) pxtest::FillBinary(image, x, 40 - (x - 10) / 10, x + 1, 43 - (x - 10) / 10, true);
    CConnectAnalyzer a(&image);
    ASSERT_EQ(1, a.Analyse(nullptr));
    ASSERT_EQ(1, a.m_BlockList.m_nCount);
    double slope = 99;
    ASSERT_EQ(1, a.GetObliquity(0, slope, 0.01));
    // Rows count downwards, so a rising stroke has a negative slope. The tolerance allows for the
    // staircase not being a true line.
    EXPECT_NEAR(-0.1, slope, 0.005);

    // A square blob is too thick.
    CRawImage blob = pxtest::Binary(60, 60);
    pxtest::FillBinary(blob, 10, 10, 40, 40, true);
    CConnectAnalyzer b(&blob);
    ASSERT_EQ(1, b.Analyse(nullptr));
    // 99 serves as a marker: a refused measurement must leave the caller's value alone. Indexes 1
    // and -1 are outside the one-record list.
    slope = 99;
    EXPECT_EQ(0, b.GetObliquity(0, slope, 0.01));
    EXPECT_EQ(99, slope);
    EXPECT_EQ(0, b.GetObliquity(1, slope, 0.01));
    EXPECT_EQ(0, b.GetObliquity(-1, slope, 0.01));
}

TEST(ConnectAnalyzer, ObliquityWithAZeroInterceptMeasuresNothing) {
    // The diagonal y = x: the fitted intercept is exactly 0, so the ratio
    // residual / (n h) is undefined.
    CRawImage image = pxtest::Binary(60, 60);
    for (int i = 1; i < 51; ++i) pxtest::SetBlack(image, i, i, true);
    CConnectAnalyzer a(&image);
    ASSERT_EQ(1, a.Analyse(nullptr));
    ASSERT_EQ(1, a.m_BlockList.m_nCount);
    double slope = 99;
    EXPECT_EQ(0, a.GetObliquity(0, slope, 0.01));
    EXPECT_EQ(99, slope);
    // Moved down a row, the intercept is 1 and the fit is exact.
    CRawImage lower = pxtest::Binary(60, 60);
    for (int i = 1; i < 51; ++i) pxtest::SetBlack(lower, i, i + 1, true);
    CConnectAnalyzer b(&lower);
    ASSERT_EQ(1, b.Analyse(nullptr));
    ASSERT_EQ(1, b.GetObliquity(0, slope, 0.01));
    EXPECT_DOUBLE_EQ(1.0, slope);
}

TEST(ConnectRC, LabelsARowTableWithoutTheBottomLimit) {
    CRawImage image = BinaryFromArt({
        "#.....",
        "#..###",
        "......",
        "#.....",
    });
    ConnectRC rc;
    EXPECT_EQ(0, rc.CalcConnectComponent());  // nothing set yet
    // The row table is borrowed, so the image has to outlive its use here, and deletions made
    // through it change the image itself.
    rc.m_lpRows = image.m_lpRows;
    rc.m_nRight = image.m_nWidth;
    rc.m_nBottom = image.m_nHeight;
    ASSERT_EQ(1, rc.CalcConnectComponent());
    ASSERT_EQ(3, rc.m_BlockList.m_nCount);
    EXPECT_EQ(4, rc.m_BlockList.m_pData[2].bottom);  // no cap at height - 1
    // The widest component spans 3 columns: a limit of 2 reports a big block, a limit of 3 does
    // not. The first query leaves the list empty, so labelling must run again before the noise
    // removal.
    EXPECT_EQ(1, rc.IsHaveBigBlock(2));
    EXPECT_EQ(0, rc.m_BlockList.m_nCount);
    EXPECT_EQ(0, rc.IsHaveBigBlock(3));

    // Destroy keeps the row table and bounds, so labelling can be repeated without setting them
    // again.
    rc.Destroy();
    ASSERT_EQ(1, rc.CalcConnectComponent());
    EXPECT_EQ(1, rc.DeleteNoise(2, 0));  // the 1 x 1 block at the bottom goes
    EXPECT_EQ(2, rc.m_BlockList.m_nCount);
    EXPECT_FALSE(BlackAt(image, 0, 3));
    // The 3 x 1 run goes and the 1 x 2 column stays, although the run has more pixels: its height
    // of 1 is below the limit of 2, the column's is not.
    EXPECT_EQ(1, rc.DeleteNoise(2, 1));  // the 3-wide run goes
    EXPECT_EQ(1, rc.m_BlockList.m_nCount);
    EXPECT_FALSE(BlackAt(image, 4, 1));
    EXPECT_TRUE(BlackAt(image, 0, 1));
}

TEST(ConnectedComponentOperation, WritesBoxesOfLargeEnoughComponents) {
    CRawImage image = pxtest::Binary(40, 20);
    pxtest::FillBinary(image, 1, 1, 4, 4, true);      // 9 pixels
    pxtest::SetBlack(image, 10, 5, true);             // 1 pixel
    pxtest::FillBinary(image, 20, 10, 30, 20, true);  // 100 pixels, reaches the last row
    tagRECT rects[5];
    // The count goes in as the array's capacity and comes back as the number of boxes written.
    int count = 5;
    ASSERT_EQ(1, image.GetConnectedComponent(2, rects, count));
    ASSERT_EQ(2, count);
    EXPECT_EQ(1, rects[0].left);
    EXPECT_EQ(4, rects[0].right);
    EXPECT_EQ(4, rects[0].bottom);
    EXPECT_EQ(20, rects[1].left);
    EXPECT_EQ(19, rects[1].bottom);
    // The array starts uninitialised, so a zero here shows that unused entries are cleared by the
    // call.
    EXPECT_EQ(0, rects[2].right);  // cleared
    int largest = -1;
    EXPECT_EQ(100, image.GetMaxCon(largest));
    EXPECT_EQ(100, largest);
}

TEST(ConnectedComponentOperation, TooSmallAnArrayReportsTheNeededSize) {
    CRawImage image = pxtest::Binary(100, 10);
    // Three components are 4 x 4 with 16 pixels and nine are 1 x 4 with 4 pixels. Only three reach
    // the minimum of 10, yet the needed size is reported as 12: the array must have room for the
    // components before small ones are dropped.
    for (int i = 0; i < 12; ++i) pxtest::FillBinary(image, 8 * i, 2, 8 * i + (i < 3 ? 4 : 1), 6, true);
    tagRECT rects[10];
    int count = 10;
    EXPECT_EQ(0, image.GetConnectedComponent(10, rects, count));
    EXPECT_EQ(12, count);

    // Not 1-bit: 1 with nothing written; an empty image likewise.
    CRawImage gray = pxtest::GrayImage(8, 8, static_cast<uint8_t>(0));
    count = 10;
    EXPECT_EQ(1, gray.GetConnectedComponent(1, rects, count));
    EXPECT_EQ(0, count);
    CRawImage empty;
    count = 10;
    EXPECT_EQ(1, empty.GetConnectedComponent(1, rects, count));
    EXPECT_EQ(0, count);
    int largest = -1;
    EXPECT_EQ(0, empty.GetMaxCon(largest));
    EXPECT_EQ(0, largest);
    // No array at all.
    count = 3;
    // A null array still yields the needed size, so a caller can ask for it first and allocate
    // afterwards.
    EXPECT_EQ(0, image.GetConnectedComponent(1, nullptr, count));
    EXPECT_EQ(12, count);
}
