#include <gtest/gtest.h>

#include <vector>

#include "lines/card/PXLineDetector.h"

namespace {

LIINE_INFO Line(int x1, int y1, int x2, int y2, int angle = 0) {
    LIINE_INFO l{};
    l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2, l.angle = angle;
    l.length = CPXLineDetector::pxgetDistance(tagPOINT{x1, y1}, tagPOINT{x2, y2});
    return l;
}

void ExpectEnds(const LIINE_INFO& l, int x1, int y1, int x2, int y2) {
    EXPECT_EQ(l.x1, x1);
    EXPECT_EQ(l.y1, y1);
    EXPECT_EQ(l.x2, x2);
    EXPECT_EQ(l.y2, y2);
}

}  // namespace

TEST(ChainMerge, HorizontalSegmentsJoinAcrossAGap) {
    CPXLineDetector d;
    std::vector<LIINE_INFO> lines = {Line(0, 100, 40, 100), Line(60, 101, 120, 101)};
    EXPECT_EQ(d.pxmergeHorLineXY(lines), 1);
    ASSERT_EQ(lines.size(), 1u);
    ExpectEnds(lines[0], 0, 100, 120, 101);
    EXPECT_EQ(lines[0].angle, 0);

    // The same join 80 long is not above the minimum length.
    lines = {Line(0, 100, 30, 100), Line(50, 101, 80, 101)};
    d.pxmergeHorLineXY(lines);
    EXPECT_TRUE(lines.empty());

    // Found backward too: the later line in the list starts the chain.
    lines = {Line(60, 101, 120, 101), Line(0, 100, 40, 100)};
    d.pxmergeHorLineXY(lines);
    ASSERT_EQ(lines.size(), 1u);
    ExpectEnds(lines[0], 0, 100, 120, 101);
}

TEST(ChainMerge, OverlapsUpToFivePixelsAndTheLimits) {
    const struct {
        int secondStart;
        int secondY;
        int secondAngle;
        size_t chains;
    } cases[] = {
        {95, 100, 0, 1},   // gap -5
        {94, 100, 0, 2},   // gap -6
        {149, 100, 0, 1},  // gap 49 below trunc(50 * zoom)
        {150, 100, 0, 2},  // gap 50
        {120, 102, 0, 1},  // 2 across
        {120, 103, 0, 2},  // 3 across
        {120, 100, 5, 1},  // angles differ by 5
        {120, 100, 6, 2},  // by 6
        {120, 100, 185, 1},  // 185 folds to 5
    };
    for (const auto& c : cases) {
        CPXLineDetector d;
        std::vector<LIINE_INFO> lines = {Line(0, 100, 100, 100), Line(c.secondStart, c.secondY, c.secondStart + 120, c.secondY, c.secondAngle)};
        d.pxmergeHorLineXY(lines);
        EXPECT_EQ(lines.size(), c.chains) << c.secondStart << " " << c.secondY << " " << c.secondAngle;
    }
    // The zoom scales the gap limit: trunc(0.5 * 50) = 25.
    CPXLineDetector d;
    d.m_dZoom = 0.5;
    std::vector<LIINE_INFO> lines = {Line(0, 100, 100, 100), Line(125, 100, 245, 100)};
    d.pxmergeHorLineXY(lines);
    EXPECT_EQ(lines.size(), 2u);
}

TEST(ChainMerge, VerticalAndLinkedChains) {
    CPXLineDetector d;
    std::vector<LIINE_INFO> v = {Line(50, 0, 50, 40, 270), Line(51, 60, 51, 100, 270)};
    d.pxmergeVerLineXY(v);
    ASSERT_EQ(v.size(), 1u);
    ExpectEnds(v[0], 50, 0, 51, 100);

    // Links accept gaps up to 29 and set the length.
    std::vector<LIINE_INFO> h = {Line(0, 10, 100, 10, 0), Line(129, 12, 229, 12, 180)};
    d.LinkHorLine(h);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].length, 229);
    h = {Line(0, 10, 100, 10, 0), Line(130, 12, 230, 12, 0)};
    d.LinkHorLine(h);
    EXPECT_TRUE(h.empty());  // two chains, each only 100 long
}

TEST(StripMerge, LineTenPixelsBelowNeitherMergesNorEndsTheScan) {
    CPXLineDetector d;
    std::vector<LIINE_INFO> v;
    // Second line: 10 below and longer; third: a slanted line whose top
    // reaches the first line.
    std::vector<LIINE_INFO> h = {Line(0, 100, 100, 100), Line(0, 110, 300, 110), Line(10, 110, 90, 100)};
    d.pxMergeLine(h, v, true);
    ASSERT_EQ(h.size(), 1u);
    // The third line was reached and merged (the cross coordinate becomes
    // the mean of the mids, 102), and once more when the scan starts from
    // it (103); the second was not, or the span would reach 300.
    ExpectEnds(h[0], 0, 103, 100, 103);

    // A line more than 10 away ends the scan: the third is never compared
    // with the first, and all three stay.
    h = {Line(0, 100, 100, 100), Line(0, 111, 300, 111), Line(10, 110, 90, 100)};
    d.pxMergeLine(h, v, true);
    EXPECT_EQ(h.size(), 3u);
}

TEST(StripMerge, BusinessCardGapsAndShortLines) {
    CPXLineDetector d;
    std::vector<LIINE_INFO> v;
    // A 40 gap joins with gap 50, not with gap 30.
    std::vector<LIINE_INFO> h = {Line(0, 50, 100, 50), Line(140, 54, 240, 54)};
    d.pxBusinessCardMergeLine(h, v, true, 50);
    ASSERT_EQ(h.size(), 1u);
    ExpectEnds(h[0], 0, 52, 240, 52);
    h = {Line(0, 50, 100, 50), Line(140, 54, 240, 54)};
    d.pxBusinessCardMergeLine(h, v, true, 30);
    EXPECT_EQ(h.size(), 2u);

    // Ex: lines shorter than the gap are dropped; the longer line's y wins.
    h = {Line(0, 50, 10, 50), Line(20, 50, 100, 50), Line(120, 54, 300, 54)};
    d.pxBusinessCardMergeLineEx(h, v, true, 30);
    ASSERT_EQ(h.size(), 1u);
    ExpectEnds(h[0], 20, 54, 300, 54);
    EXPECT_EQ(h[0].length, 280);
}

TEST(PairMerge, AngleFoldingAndSpans) {
    CPXLineDetector d;
    const struct {
        int angleA, angleB;
        bool merge;
    } cases[] = {{1, 179, true}, {0, 2, true}, {0, 3, false}, {1, 176, false}, {359, 1, true}, {359, 181, true}, {358, 181, false}};
    for (const auto& c : cases)
        EXPECT_EQ(d.pxIsMerge(Line(0, 100, 100, 100, c.angleA), Line(50, 101, 150, 101, c.angleB), true), c.merge)
            << c.angleA << " " << c.angleB;
    // Apart along the line: allowed up to the shorter length (horizontal).
    EXPECT_TRUE(d.pxIsMerge(Line(0, 100, 100, 100), Line(150, 100, 200, 100), true));
    EXPECT_FALSE(d.pxIsMerge(Line(0, 100, 100, 100), Line(151, 100, 200, 100), true));
    // More than 20 across: never.
    EXPECT_FALSE(d.pxIsMerge(Line(0, 100, 100, 100), Line(50, 121, 150, 121), true));
    // Vertical: up to the longer length.
    EXPECT_TRUE(d.pxIsMerge(Line(10, 0, 10, 100, 270), Line(10, 200, 10, 250, 270), false));
    EXPECT_FALSE(d.pxIsMerge(Line(10, 0, 10, 100, 270), Line(10, 201, 10, 250, 270), false));

    // The list is sorted by x1, the later line merged into the earlier.
    std::vector<LIINE_INFO> h = {Line(80, 102, 200, 102, 0), Line(0, 100, 100, 100, 0)}, v;
    d.pxMergeLineWithAngle(h, v, true);
    ASSERT_EQ(h.size(), 1u);
    // B (80..200) is longer than A: A takes B's second point and angle and
    // its start moves across by the mids' difference.
    ExpectEnds(h[0], 0, 100, 200, 102);
    EXPECT_EQ(h[0].length, 200);
}
