/*
 * Checks how CAutoCrop chains character blocks into lines, takes an angle from them, judges the
 * text direction, picks a number line as key line and bounds the text region. The input is plain
 * rectangles or 1-bit pages of black blocks, so expected values follow from the drawn coordinates.
 * The methods are called directly instead of through AutoCrop, so the tests first set the members
 * those methods work from: crop type, image size or line metrics. The direction judges report
 * through the boxes and the flag passed in and through members such as m_vecTextLine and
 * m_vecKeyLineRects. Line metrics survive from one call to the next on the same object.
 */
#include <math.h>

#include <gtest/gtest.h>

#include "AutoCropSupport.h"

using namespace autocroptest;

TEST(AutoCropText, NextCharacterNeedsSimilarHeightSmallGapAndSameRow) {
    CAutoCrop crop;
    // The cases sit in pairs on both sides of a limit. The tolerance t matches a quarter of the
    // smaller height, rounded down: 40 / 4 = 10 and 30 / 4 = 7. For vertical text the widths take
    // the place of the heights, so 14 / 4 gives 3.
    const tagRECT a = R(0, 0, 20, 40);  // height 40: t = 10, gap limit 48
    struct Case {
        tagRECT b;
        bool horizontal, follows;
    } cases[] = {
        {R(30, 2, 50, 38), true, true},    // heights 40 / 36, centres equal
        {R(67, 0, 87, 40), true, true},    // gap 47
        {R(68, 0, 88, 40), true, false},   // gap 48
        {R(30, 10, 50, 50), true, true},   // centre 10 lower
        {R(30, 11, 50, 51), true, false},  // centre 11 lower
        {R(30, 0, 50, 30), true, false},   // heights differ by 10, t = 7
        {R(0, 30, 20, 50), false, true},   // vertical: equal widths, overlapping along y
        {R(0, 30, 14, 50), false, false},  // vertical: widths 20 / 14 differ by t = 3 or more
    };
    for (const Case& c : cases) EXPECT_EQ(crop.IsValidNNC(a, c.b, c.horizontal), c.follows) << c.b.left << "," << c.b.top;
    // Vertical text with a real gap: widths 40 and 36 differ by 4, both centres lie at x = 20, and
    // the second block starts 8 pixels below the first.
    EXPECT_TRUE(crop.IsValidNNC(R(0, 0, 40, 20), R(2, 28, 38, 48), false));
}

TEST(AutoCropText, TextAngleFromTheLongestChain) {
    CAutoCrop crop;
    // Starts away from zero, so that the 0 expected for level text must have been written by the
    // call.
    float angle = 1.0f;
    EXPECT_EQ(crop.CalTextAngle(Blocks(4, 0, 100, 20, 40, 10), true, angle), 4);
    EXPECT_EQ(angle, 0.0f);

    // Seven blocks, each 2 pixels higher than the one before: from the second
    // block's centre (45, 118) to the last one's (195, 108): atan(10 / 150).
    std::vector<tagRECT> rising;
    // Tops fall by 2 while lefts grow by 30, so five steps, from the second block to the seventh,
    // make 10 up and 150 across. Text that rises to the right has a positive angle.
    for (int i = 0; i < 7; ++i) rising.push_back(R(i * 30, 100 - 2 * i, i * 30 + 20, 140 - 2 * i));
    // The same blocks out of order must give the same chain, so callers need not sort them first.
    std::vector<tagRECT> shuffled = {rising[3], rising[0], rising[6], rising[1], rising[5], rising[2], rising[4]};
    EXPECT_EQ(crop.CalTextAngle(shuffled, true, angle), 7);
    EXPECT_FLOAT_EQ(angle, atanf((118.0f - 108.0f) / 150.0f));

    // A far block breaks the chain; the longer later chain wins.
    std::vector<tagRECT> split = Blocks(3, 0, 100, 20, 40, 10);
    // The first group ends at x = 80 and this one starts at 500. The gap of 420 is far over the
    // limit of 48, which leaves chains of 3 and 5.
    Append(split, Blocks(5, 500, 100, 20, 40, 10));
    EXPECT_EQ(crop.CalTextAngle(split, true, angle), 5);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(crop.CalTextAngle({}, true, angle), 0);
}

TEST(AutoCropText, AngleMeanIsPlain) {
    CAutoCrop crop;
    EXPECT_EQ(crop.CalAngle({}, {}), 0.0f);
    // A length without a matching angle gives 0 instead of a division by an empty count.
    EXPECT_EQ(crop.CalAngle({5}, {}), 0.0f);
    // The first list does not weight the mean: (0.02 + 0.04) / 2 is 0.03, while weights of 5 and 9
    // would give about 0.0329.
    EXPECT_FLOAT_EQ(crop.CalAngle({5, 9}, {0.02f, 0.04f}), 0.03f);
}

TEST(AutoCropText, IdJudgeStopsWithThreeLines) {
    std::vector<tagRECT> blocks;
    for (int row = 0; row < 3; ++row) Append(blocks, Blocks(8, 100, 100 + row * 60, 20, 28, 12));
    CRawImage page = BlockPage(600, 400, blocks);
    CAutoCrop crop;
    crop.m_nImgWidth = 600;
    crop.m_nImgHeight = 400;
    bool horizontal = false;
    // The stale box shows that the list is emptied even when the judgement stops early; the
    // direction flag keeps the value it came in with.
    std::vector<tagRECT> boxes = {R(0, 0, 1, 1)};
    crop.JudgeTextDirection_IDCard(page, boxes, horizontal, true);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(horizontal);

    // A fourth line lets it judge: horizontal, the four lines kept.
    Append(blocks, Blocks(8, 100, 280, 20, 28, 12));
    CRawImage four = BlockPage(600, 400, blocks);
    CAutoCrop again;
    again.m_nImgWidth = 600;
    again.m_nImgHeight = 400;
    // The flag still holds false from the first call, so true here is a result of this call.
    again.JudgeTextDirection_IDCard(four, boxes, horizontal, true);
    EXPECT_TRUE(horizontal);
    EXPECT_EQ(boxes.size(), 4u);
    EXPECT_EQ(again.m_vecTextLine.size(), 4u);
}

TEST(AutoCropText, JudgeWithoutKeptLinesKeepsTheMetrics) {
    CRawImage blank = BlockPage(400, 300, {});
    CAutoCrop crop;
    // Nonzero metrics stand for an earlier page. A page without lines must neither clear them nor
    // average over a count of zero, yet the direction is still set to horizontal.
    crop.m_nCropType = 3;
    crop.m_nTextLineHeight = 50;
    crop.m_nTextLineWidth = 70;
    std::vector<tagRECT> boxes;
    bool horizontal = false;
    crop.JudgeTextDirection(blank, boxes, horizontal, false);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(horizontal);
    EXPECT_EQ(crop.m_nTextLineHeight, 50);
    EXPECT_EQ(crop.m_nTextLineWidth, 70);
}

TEST(AutoCropText, MetricsAccumulateFromTheCurrentValues) {
    std::vector<tagRECT> blocks;
    for (int row = 0; row < 4; ++row) Append(blocks, Blocks(10, 50, 60 + row * 60, 20, 28, 12));
    CRawImage page = BlockPage(500, 340, blocks);
    CAutoCrop crop;
    crop.m_nCropType = 3;
    crop.m_nImgWidth = 500;
    crop.m_nImgHeight = 340;
    std::vector<tagRECT> boxes;
    bool horizontal = true;
    crop.JudgeTextDirection(page, boxes, horizontal, false);
    ASSERT_EQ(boxes.size(), 4u);
    // The expected size is read from a returned box, not from the drawn blocks. The four rows are
    // alike, so one box stands for each of them.
    const int h = boxes[0].bottom - boxes[0].top, w = boxes[0].right - boxes[0].left;
    EXPECT_EQ(crop.m_nTextLineHeight, h);
    EXPECT_EQ(crop.m_nTextLineWidth, w);
    // A second run adds the four lines to the first run's means.
    crop.JudgeTextDirection(page, boxes, horizontal, false);
    // The old mean enters the sum but not the divisor, so repeated runs increase the metrics: a
    // height of 28 would become (28 + 112) / 4 = 35. On the first run the start value of 0 adds
    // nothing.
    EXPECT_EQ(crop.m_nTextLineHeight, (h + 4 * h) / 4);
    EXPECT_EQ(crop.m_nTextLineWidth, (w + 4 * w) / 4);
}

TEST(AutoCropText, ThinLinesNeedTheThinFlag) {
    std::vector<tagRECT> blocks;
    // These blocks are 8 pixels high, against 28 in the other direction tests.
    for (int row = 0; row < 4; ++row) Append(blocks, Blocks(12, 60, 60 + row * 50, 14, 8, 6));
    CRawImage page = BlockPage(500, 300, blocks);
    for (bool thin : {false, true}) {
        // A new object for each pass keeps metrics and lists of the first pass out of the second.
        CAutoCrop crop;
        crop.m_nCropType = 3;
        crop.m_nImgWidth = 500;
        crop.m_nImgHeight = 300;
        std::vector<tagRECT> boxes;
        bool horizontal = true;
        crop.JudgeTextDirection(page, boxes, horizontal, thin);
        if (thin) {
            EXPECT_FALSE(boxes.empty());
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
}

TEST(AutoCropText, TaiwanNumberScoresTen) {
    // Ten single-character blocks score 10; nine and one double-width block
    // score 11.
    for (bool wide : {false, true}) {
        std::vector<tagRECT> blocks;
        // The ordinary rows have twelve blocks, so they must not be taken for a ten-character
        // number; the wide pass, which expects no key line at all, covers this too.
        for (int row = 0; row < 3; ++row) Append(blocks, Blocks(12, 60, 60 + row * 60, 20, 28, 12));
        std::vector<tagRECT> number = Blocks(10, 60, 300, 20, 28, 12);
        // The last block grows from 20 to 40 pixels, the width of two characters, while the number
        // of blocks stays at ten. The score therefore depends on widths and not just on the count.
        if (wide) number.back().right += 20;
        Append(blocks, number);
        CRawImage page = BlockPage(700, 400, blocks);
        CAutoCrop crop;
        crop.m_nCropType = 1;
        crop.m_nImgWidth = 700;
        crop.m_nImgHeight = 400;
        std::vector<tagRECT> boxes;
        bool horizontal = true;
        crop.JudgeTextDirection(page, boxes, horizontal, true);
        if (wide) {
            EXPECT_TRUE(crop.m_vecKeyLineRects.empty());
        } else {
            // One rectangle more than the ten blocks of the number. The top of 300 tells this row
            // from the text rows at 60, 120 and 180.
            ASSERT_EQ(crop.m_vecKeyLineRects.size(), 11u);
            EXPECT_EQ(crop.m_vecKeyLineRects[0].top, 300);
        }
    }
}

TEST(AutoCropText, IdNumberLineBecomesTheKeyLine) {
    std::vector<tagRECT> blocks;
    for (int row = 0; row < 4; ++row) Append(blocks, Blocks(8, 80, 60 + row * 60, 20, 28, 12));
    // Eighteen blocks from x = 80 to 540, smaller and closer together than the text above, in a
    // row of their own at y = 340.
    Append(blocks, Blocks(18, 80, 340, 18, 24, 8));
    CRawImage page = BlockPage(700, 450, blocks);
    CAutoCrop crop;
    crop.m_nCropType = 0;
    crop.m_nImgWidth = 700;
    crop.m_nImgHeight = 450;
    std::vector<tagRECT> boxes;
    bool horizontal = false;
    crop.JudgeTextDirection_IDCard(page, boxes, horizontal, true);
    // Again one rectangle more than there are blocks: 18 + 1.
    ASSERT_EQ(crop.m_vecKeyLineRects.size(), 19u);
    EXPECT_EQ(crop.m_vecKeyLineRects[0].top, 340);
    EXPECT_TRUE(horizontal);
}

TEST(AutoCropText, TextRegionAndItsSide) {
    CAutoCrop crop;
    crop.m_nTextLineHeight = 30;
    crop.m_nTextLineWidth = 200;
    // The side comes from where boxes start within the region found. With a width of 1000 the
    // borders lie at 400 and 600: starts at 0 give side 0, at 450 side 1 and at 650 side 2.
    struct Case {
        std::vector<tagRECT> boxes;
        tagRECT region;
        int side;
    } cases[] = {
        // Starts in the first two fifths of a wide region.
        {{R(0, 0, 300, 30), R(0, 50, 300, 80), R(700, 100, 1000, 130)}, R(0, 0, 1000, 130), 0},
        // Most text starts in the last two fifths.
        {{R(0, 0, 200, 30), R(650, 50, 1000, 80), R(650, 100, 1000, 130)}, R(0, 0, 1000, 130), 2},
        // Most text starts in the middle fifth.
        {{R(0, 0, 200, 30), R(450, 50, 1000, 80), R(450, 100, 1000, 130)}, R(0, 0, 1000, 130), 1},
    };
    for (const Case& c : cases) {
        std::vector<tagRECT> boxes = c.boxes;
        // Larger than any expected region, so the result must replace the old rectangle and not be
        // joined with it.
        tagRECT region = R(0, 0, 2000, 2000);
        // Not a valid side, so a result of 0 cannot come from a leftover value.
        crop.m_nTextSide = -1;
        crop.CalTextLineRegion(boxes, region, true, false);
        EXPECT_TRUE(Same(region, c.region));
        EXPECT_EQ(crop.m_nTextSide, c.side);
    }
    // Boxes lower than 8 pixels are skipped; with none kept nothing changes.
    std::vector<tagRECT> low = {R(0, 0, 300, 6)};
    tagRECT region = R(1, 2, 3, 4);
    crop.m_nTextSide = 5;
    crop.CalTextLineRegion(low, region, true, true);
    EXPECT_TRUE(Same(region, R(1, 2, 3, 4)));
    EXPECT_EQ(crop.m_nTextSide, 5);
    // An isolated small box is dropped with the flag.
    std::vector<tagRECT> isolated = {R(0, 0, 300, 30), R(0, 40, 300, 70), R(600, 200, 700, 230)};
    // The third box lies 130 pixels below and 300 to the right of the others. Had it been kept,
    // the region would reach to 700 and 230.
    crop.CalTextLineRegion(isolated, region, true, true);
    EXPECT_TRUE(Same(region, R(0, 0, 300, 70)));
}

TEST(AutoCropText, RegionPositionOfTheTextInAWindow) {
    CAutoCrop crop;
    crop.m_nImgWidth = 1000;
    crop.m_nImgHeight = 800;
    crop.m_nTextLineHeight = 30;
    // The third box lies right of the first window. The last one is only 5 pixels high and must
    // not count, or the bottom would be 305 instead of 230.
    std::vector<tagRECT> boxes = {R(100, 100, 300, 130), R(120, 200, 400, 230), R(600, 100, 900, 130),
                                  R(100, 300, 200, 305)};
    tagRECT out = R(0, 0, 0, 0);
    crop.CalRegionPos(boxes, R(0, 0, 500, 800), true, out);
    EXPECT_TRUE(Same(out, R(100, 100, 400, 230)));
    // Clipped to the window.
    crop.CalRegionPos(boxes, R(0, 0, 350, 800), true, out);
    // The second box runs from 120 to 400 across the window's edge at 350. It still counts, but
    // only up to that edge.
    EXPECT_TRUE(Same(out, R(100, 100, 350, 230)));
    // Nothing inside: unchanged.
    out = R(1, 2, 3, 4);
    crop.CalRegionPos(boxes, R(0, 500, 1000, 800), true, out);
    EXPECT_TRUE(Same(out, R(1, 2, 3, 4)));
}
