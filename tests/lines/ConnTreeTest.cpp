/*
 * Exercises a tree that stores the black runs of an image column by column and links runs that
 * overlap in neighbouring columns. The helper struct feeds hand-written runs through Initialize
 * and then AddNewCol from left to right, and notes the node index of each, so that a test can name
 * a run by column and position. The first test pins the return codes of calls made too early or
 * out of range. The others read the links, search for connections between runs, and collect
 * components with their sizes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "lines/ruling/ConnTree.h"

namespace {

// Outer and core bounds are set to the same values. Both ends are inclusive, so 2, 5 covers four
// positions.
LineValleyStruct MakeRun(int coord, int start, int end) {
    return LineValleyStruct{coord, start, end, start, end, 255, 0};
}

// A direction-1 tree over columns 0 .. columns - 1 and positions 0 ..
// height - 1; column c holds the runs art[c] (start, end pairs).
struct Tree {
    CConnTree tree;
    std::vector<std::vector<int>> nodes;  // node index of every run, by column

    Tree(const std::vector<std::vector<std::pair<int, int>>>& art, int height = 20000) {
        tree.m_nDirection = 1;
        // The rectangle's right and bottom are inclusive, hence the - 1. A constructor cannot use
        // ASSERT_EQ, which returns from the function, so a failure here is reported and building
        // goes on.
        EXPECT_EQ(tree.Initialize(tagRECT{0, 0, static_cast<int32_t>(art.size()) - 1, height - 1}), 1);
        int next = 0;
        for (size_t c = 0; c < art.size(); ++c) {
            std::vector<LineValleyStruct> runs;
            nodes.emplace_back();
            for (const auto& r : art[c]) {
                runs.push_back(MakeRun(static_cast<int>(c), r.first, r.second));
                // Counts on the tree numbering its nodes from 0 in the order they are added,
                // across columns; an empty column uses up no number.
                nodes.back().push_back(next++);
            }
            EXPECT_EQ(tree.AddNewCol(runs.data(), static_cast<int>(runs.size()), static_cast<int>(c)), 0);
        }
    }
    int N(int column, int k) const { return nodes[static_cast<size_t>(column)][static_cast<size_t>(k)]; }
};

TEST(ConnTree, RejectsBadBandsAndColumns) {
    CConnTree tree;
    EXPECT_EQ(tree.Initialize(tagRECT{0, 0, 9, 9}), 0) << "direction not set yet";
    tree.m_nDirection = 1;
    EXPECT_EQ(tree.Initialize(tagRECT{5, 0, 4, 9}), 0);
    EXPECT_EQ(tree.Initialize(tagRECT{0, 9, 4, 8}), 0);
    ASSERT_EQ(tree.Initialize(tagRECT{10, 0, 14, 9}), 1);
    LineValleyStruct r = MakeRun(9, 2, 3);
    EXPECT_EQ(tree.AddNewCol(&r, 1, 9), -1);
    EXPECT_EQ(tree.AddNewCol(&r, 1, 15), -1);
    // MakeLeftConn counts columns from the band's start, so 5 is past the last of 10..14 and 2
    // means column 12. AddNewCol and Head take the absolute coordinate.
    EXPECT_EQ(tree.MakeLeftConn(5), -1);
    EXPECT_EQ(tree.MakeLeftConn(2), -2) << "column 12 not built yet";
    EXPECT_EQ(tree.CopyValley(&r, 0), -1);
    // -2 is a column not built yet; a built column without runs gives -1 below.
    EXPECT_EQ(tree.Head(10), -2);
    EXPECT_EQ(tree.AddNewCol(nullptr, 0, 10), 0);
    EXPECT_EQ(tree.Head(10), -1) << "an empty column";
    // With no run stored the answer is this large sentinel, not 10: an empty column does not count
    // as leftmost.
    EXPECT_EQ(tree.GetLeftMostX(), 0x1fffffff);
    r = MakeRun(11, 2, 3);
    EXPECT_EQ(tree.AddNewCol(&r, 1, 11), 0);
    EXPECT_EQ(tree.GetLeftMostX(), 11);
    // Direction 0 counts rows.
    CConnTree rows;
    rows.m_nDirection = 0;
    ASSERT_EQ(rows.Initialize(tagRECT{0, 3, 100, 7}), 1);
    EXPECT_EQ(rows.Columns(), 5);
    EXPECT_EQ(rows.FirstCoord(), 3);
}

TEST(ConnTree, OverlapLinksAreFirstAndCountPairs) {
    // Column 1's wide run meets both runs of column 0 and of column 2;
    // cores that only touch (end = other's start) overlap too.
    Tree t({{{0, 2}, {5, 7}}, {{2, 5}}, {{0, 1}, {6, 9}, {12, 14}}});
    const ConnTreeNode& mid = t.tree.Node(t.N(1, 0));
    EXPECT_EQ(mid.nLeftCount, 2);
    // [0,2] shares position 2 and [5,7] position 5 with [2,5], so the links start at node 0 and
    // cover two nodes.
    EXPECT_EQ(mid.nLeftFirst, t.N(0, 0));
    EXPECT_EQ(mid.nRightCount, 0) << "[2,5] meets neither [0,1] nor [6,9]";
    EXPECT_EQ(t.tree.Node(t.N(0, 1)).nRightCount, 1);
    EXPECT_EQ(t.tree.Node(t.N(0, 0)).nLeftCount, 0);
    EXPECT_EQ(t.tree.Node(t.N(0, 0)).nLeftFirst, -1);
    EXPECT_EQ(t.tree.Node(t.N(2, 2)).nRightCount, 0);
}

TEST(ConnTree, SameColumnIsNeverConnected) {
    Tree t({{{0, 2}, {4, 6}}, {{0, 6}}});
    int extent = 0, gap = 0;
    // Both runs touch [0,6] in column 1, so a path through the neighbour exists; two runs of one
    // column are still answered with 0.
    EXPECT_EQ(t.tree.IsConnected(t.N(0, 0), t.N(0, 1)), 0);
    EXPECT_EQ(t.tree.IsConnected2(t.N(0, 0), t.N(0, 1), extent, gap), 0);
    EXPECT_EQ(t.tree.IsConnected(t.N(0, 0), t.N(1, 0)), 1);
    EXPECT_EQ(t.tree.IsConnected(t.N(1, 0), t.N(0, 1)), 1) << "either order";
    EXPECT_EQ(t.tree.IsRightConnected(t.N(1, 0), t.N(0, 0)), 0) << "target on the wrong side";
    EXPECT_EQ(t.tree.IsRightConnected2(t.N(1, 0), t.N(0, 0), extent, gap), 0);
    EXPECT_EQ(extent, 1);
    EXPECT_EQ(gap, 0);
}

TEST(ConnTree, EmptyColumnsBreakConnectionAndGiveTheGap) {
    // Runs 10..12 in columns 0-2 and 5-7, nothing in 3 and 4; a thicker
    // run (8..15) in column 1.
    const std::vector<std::pair<int, int>> thin = {{10, 12}};
    Tree t({thin, {{8, 15}}, thin, {}, {}, thin, thin, thin});
    EXPECT_EQ(t.tree.Head(3), -1);
    int extent = 0, gap = 0;
    EXPECT_EQ(t.tree.IsConnected(t.N(0, 0), t.N(7, 0)), 0);
    EXPECT_EQ(t.tree.IsConnected2(t.N(0, 0), t.N(7, 0), extent, gap), 0);
    // From the left the search gets to column 2, from the right to column 5: 5 - 2 - 1 = 2 columns
    // between.
    EXPECT_EQ(gap, 2) << "columns 3 and 4 are reached from neither side";
    EXPECT_EQ(extent, 8) << "the thickest frontier: 8..15";
    EXPECT_EQ(t.tree.IsConnected2(t.N(7, 0), t.N(0, 0), extent, gap), 0);
    EXPECT_EQ(gap, 2);
    EXPECT_EQ(t.tree.IsConnected2(t.N(0, 0), t.N(2, 0), extent, gap), 1);
    EXPECT_EQ(t.tree.IsConnected2(t.N(5, 0), t.N(7, 0), extent, gap), 1);
    // These columns hold just 10..12, so the extent is 12 - 10 + 1 = 3; the 8 of the earlier calls
    // does not carry over.
    EXPECT_EQ(extent, 3);
}

TEST(ConnTree, ComponentsCountRunsButTheSeed) {
    Tree t({{{10, 12}, {40, 40}}, {{11, 15}}, {{14, 14}}, {}, {{30, 31}}});
    ASSERT_EQ(t.tree.GetAllConnComps(), 0);
    ASSERT_EQ(t.tree.ComponentCount(), 3);
    const ConnComponentStruct& big = t.tree.Components()[0];
    EXPECT_EQ(big.nSeed, t.N(0, 0));
    EXPECT_EQ(big.nTotal, 5 + 1) << "runs 11..15 and 14..14; the seed is not counted";
    EXPECT_EQ(big.nMinCoord, 0);
    EXPECT_EQ(big.nMaxCoord, 2);
    EXPECT_EQ(big.nMinCoreStart, 10);
    EXPECT_EQ(big.nMaxCoreEnd, 15);
    const ConnComponentStruct& single = t.tree.Components()[1];
    EXPECT_EQ(single.nSeed, t.N(0, 1));
    EXPECT_EQ(single.nTotal, 0);
    EXPECT_EQ(t.tree.Components()[2].nTotal, 0);

    // Starting from the middle run changes which run goes uncounted: [10,12] and [14,14] give 4,
    // where the search from node 0 gave 6.
    ConnComponentStruct c = {t.N(1, 0), 0, 0, 0, 0, 0};
    EXPECT_EQ(t.tree.GetConnComp(c, t.N(1, 0)), 0);
    EXPECT_EQ(c.nTotal, 3 + 1);
    int count = 0;
    // This overload hands back an array that the caller has to free with delete[]; its count of 3
    // includes the seed, unlike nTotal.
    std::unique_ptr<int[]> members(t.tree.GetConnComp(c, &count));
    ASSERT_EQ(count, 3);
    EXPECT_EQ(members[0], t.N(1, 0)) << "seed first";

    CConnTree empty;
    EXPECT_EQ(empty.GetAllConnComps(), -1);
}

TEST(ConnTree, WideFrontiersStayInBounds) {
    // 5,000 single-pixel runs between two long runs: every search walks a
    // frontier of 5,000 runs, and the node pool grows past its first 5,000.
    std::vector<std::pair<int, int>> many;
    for (int k = 0; k < 5000; ++k) many.push_back({2 * k, 2 * k});
    Tree t({{{0, 9999}}, many, {{0, 9999}}, many, {{0, 9999}}});
    // Three long runs and twice 5,000 short ones.
    EXPECT_EQ(t.tree.UsedNodes(), 10003);
    EXPECT_EQ(t.tree.Node(t.N(0, 0)).nRightCount, 5000);
    EXPECT_EQ(t.tree.IsConnected(t.N(0, 0), t.N(4, 0)), 1);
    EXPECT_EQ(t.tree.IsConnected(t.N(4, 0), t.N(1, 4999)), 1);
    int extent = 0, gap = 0;
    EXPECT_EQ(t.tree.IsConnected2(t.N(0, 0), t.N(4, 0), extent, gap), 1);
    EXPECT_EQ(extent, 10000);
    ASSERT_EQ(t.tree.GetAllConnComps(), 0);
    EXPECT_EQ(t.tree.ComponentCount(), 1);
    // The seed is the first long run; the two other long ones and 2 x 5,000 single pixels make
    // 30,000.
    EXPECT_EQ(t.tree.Components()[0].nTotal, 2 * 10000 + 2 * 5000);
}

}  // namespace
