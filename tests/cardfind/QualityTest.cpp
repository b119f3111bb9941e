/*
 * Drives two separate image checks with painted pages: a search for glare spots and a judgement of
 * how cleanly a page binarises. Both are run whole and also through their inner steps, which pins
 * limits that a full run would hide. Their results read in opposite ways: 1 from the glare search
 * means a spot was found, while 1 from the binarisation check means the page passes.
 */
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "cardfind/DetectLightspot.h"
#include "cardfind/EvaluateBinary.h"
#include "image/core/RawImage.h"
#include "support/KernalTextRender.h"
#include "support/Paint.h"

namespace {

// ---- glare ----

CRawImage DarkWithSpot(int width, int height, int spotW, int spotH, int scattered) {
    // The background of 100 lies under the lowest brightness threshold, 170, so just the pixels
    // painted 255 can count as bright.
    CRawImage img = pxtest::GrayImage(width, height, 100);
    pxtest::FillGray(img, 60, 70, 60 + spotW, 70 + spotH, 255);
    // Isolated bright pixels, one per column and row, far from the spot.
    for (int i = 0; i < scattered; ++i) pxtest::SetGray(img, 20 + 5 * i, 20 + 4 * i, 255);
    return img;
}

// A card that is white all over must not pass for one huge spot. At 400 x 300 its sides are well
// within three to one, so the shape rule alone would not reject it.
TEST(Lightspot, WhiteCardHasNoGlare) {
    for (int bits : {8, 24}) {
        CRawImage img = bits == 8 ? pxtest::GrayImage(400, 300, 255) : pxtest::ColorImage(400, 300, {255, 255, 255});
        CDetectLightspot d;
        tagRECT spot{};
        EXPECT_EQ(d.DetectLightspot(img, tagRECT{0, 0, 400, 300}, spot), 0) << bits;
    }
}

TEST(Lightspot, SpotsByShareSizeAndShape) {
    // The first two rows bracket the share a small spot needs: 361 / 420 is 0.860 and is found,
    // 361 / 430 is 0.840 and is not. The last two show that the width limit is exclusive: 90 is
    // exactly 3 x 30 and fails, 89 passes.
    struct Case {
        const char* name;
        int w, h, scattered, found;
    } cases[] = {
        // 19 x 19 = 361 pixels lie strictly inside a 20 x 20 spot.
        {"small spot, 361 of 420 bright pixels", 20, 20, 20, 1},
        {"small spot, 361 of 430 bright pixels", 20, 20, 30, 0},
        {"large spot needs no share", 40, 40, 30, 1},
        {"three times as wide as high", 90, 30, 0, 0},
        {"just under three times", 89, 30, 0, 1},
    };
    for (const Case& c : cases) {
        CRawImage img = DarkWithSpot(300, 300, c.w, c.h, c.scattered);
        CDetectLightspot d;
        tagRECT spot{};
        ASSERT_EQ(d.DetectLightspot(img, tagRECT{0, 0, 300, 300}, spot), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(spot.left, 60) << c.name;
            EXPECT_EQ(spot.top, 70) << c.name;
            EXPECT_EQ(spot.right, 60 + c.w) << c.name;
            EXPECT_EQ(spot.bottom, 70 + c.h) << c.name;
        }
    }
}

TEST(Lightspot, BinaryImagesAndSparsePointsGiveNothing) {
    CRawImage bin = pxtest::BinaryImage(200, 200, [](int, int) { return false; });
    CDetectLightspot d;
    tagRECT spot{};
    EXPECT_EQ(d.DetectLightspot(bin, tagRECT{0, 0, 200, 200}, spot), 0);
    // No column holds more than 3 points.
    CRawImage img = pxtest::GrayImage(50, 50, 0);
    std::list<tagPOINT> points;
    // Every point has its own column and, as 7 and 50 share no factor, its own row too: points 0,
    // 1 and 8 fall on rows 0, 7 and 6.
    for (int i = 0; i < 40; ++i) points.push_back(tagPOINT{i, (i * 7) % 50});
    EXPECT_EQ(d.SearchLightSpotRegion(img, points, spot), 0);
    points.clear();
    EXPECT_EQ(d.SearchLightSpotRegion(img, points, spot), 0);
}

TEST(Lightspot, ThresholdFromTheClampedRectangle) {
    // 7,000 pixels at 200 and the rest dark.
    CRawImage img = pxtest::GrayImage(100, 100, [](int x, int y) { return y * 100 + x < 7000 ? 200 : 50; });
    CRawImage white = pxtest::GrayImage(100, 100, 255);
    CDetectLightspot d;
    // In the second row the 5,000 bright pixels fill the whole rectangle and still give the floor,
    // so it is their number that counts, not their share. A rectangle outside the image or with
    // its edges reversed also gives 170 instead of failing.
    struct Case {
        CRawImage* image;
        tagRECT rect;
        int threshold;
    } cases[] = {
        {&img, {0, 0, 100, 100}, 200},
        {&img, {0, 0, 100, 50}, 170},  // 5,000 bright pixels: the floor
        {&white, {-100, -100, 1000, 1000}, 255},
        {&white, {200, 200, 300, 300}, 170},  // nothing inside the image
        {&white, {60, 60, 10, 10}, 170},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d.CalculateBrightTH(*c.image, c.rect), c.threshold)
            << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;
    tagRECT spot{};
    EXPECT_EQ(d.DetectLightspot(white, tagRECT{200, 200, 300, 300}, spot), 0);
}

// ---- binarisation quality ----

TEST(EvaluateBinary, SpeckCountsOfTheNoisiestLines) {
    // Entry i of both lists describes the same line, so ranking by specks must move the pairs
    // together: in the last row 3 drops out with its verdict 1, leaving 0, 0, 1 for 15, 14, 13.
    // With two lines, each one of 11 or 12 specks needs its own verdict of 1, while the line of 5
    // does not. A single line of 12 fails even with verdict 1.
    struct Case {
        std::vector<int> specks, verdicts;
        int result;
    } cases[] = {
        {{}, {}, 0},
        {{5, 3, 9}, {0, 0, 0}, 1},
        {{12, 5, 3}, {0, 1, 1}, 1},
        {{12, 5, 3}, {1, 0, 0}, 1},
        {{12, 11}, {1, 1}, 1},
        {{12, 11}, {1, 0}, 0},
        {{12, 11}, {0, 1}, 0},
        {{12, 5}, {1, 0}, 1},
        {{12, 5}, {0, 1}, 0},
        {{12}, {1}, 0},
        // Only the three noisiest counts take part.
        {{3, 15, 14, 13}, {1, 0, 0, 1}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CEvaluateBinary::CombineLines(c.specks, c.verdicts), c.result);
}

TEST(EvaluateBinary, MergesBoxesWhoseColumnsOverlap) {
    // Rows play no part: the first and third boxes join although one ends at row 10 and the other
    // starts at 12. A shared edge column is enough (15 and 15), but a step of one (40 to 41) keeps
    // boxes apart.
    const std::vector<tagRECT> boxes = {{0, 0, 10, 10}, {30, 0, 40, 10}, {8, 12, 15, 20}, {41, 0, 50, 9}, {15, 0, 20, 5}};
    const std::vector<tagRECT> merged = CEvaluateBinary::MergeRegion(boxes);
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0].right, 20);  // 0..10 takes 8..15, then 15..20
    EXPECT_EQ(merged[0].bottom, 20);
    EXPECT_EQ(merged[1].left, 30);
    EXPECT_EQ(merged[1].right, 40);
    EXPECT_EQ(merged[2].left, 41);
}

TEST(EvaluateBinary, ComponentBoxesOnTheLastRowAreOneRowShort) {
    // The component analyser caps a box that reaches the last row at
    // height - 1: a 6-row component there measures 5 and is a speck.
    for (int top : {34, 33}) {
        CRawImage bin = pxtest::BinaryImage(40, 40, [top](int x, int y) { return x >= 10 && x < 20 && y >= top; });
        CEvaluateBinary e;
        std::vector<tagRECT> chars, specks;
        e.CalConnectedComponents(bin, chars, specks);
        ASSERT_EQ(chars.size() + specks.size(), 1u);
        EXPECT_EQ((chars.empty() ? specks : chars)[0].bottom, 39);
        // From row 33 the capped box measures 39 - 33 = 6, just enough for a character.
        EXPECT_EQ(chars.size(), top == 33 ? 1u : 0u) << top;
    }
}

// Lines of rendered text on a gray page, characters about `size` high.
CRawImage TextPage(int width, int height, int size, uint32_t noise) {
    CRawImage page = pxtest::GrayImage(width, height, 255);
    const char* words[] = {"Document scanning works well", "Seven oak trees stand near"};
    int y = 40;
    for (int k = 0; y + 2 * size < height; ++k) {
        const pxtest::GrayLine line = pxtest::RenderLine(std::string(words[k % 2]), size);
        for (int r = 0; r < line.height && y + r < height; ++r)
            for (int x = 0; x < line.width && 40 + x < width; ++x) {
                const uint8_t v = line.pixels[static_cast<size_t>(r) * line.width + x];
                // Keeps the darker value, so a line's white margin cannot erase ink already on the
                // page.
                if (v < pxtest::GrayAt(page, 40 + x, y + r)) pxtest::SetGray(page, 40 + x, y + r, v);
            }
        y += line.height + size;
    }
    uint32_t s = noise;
    // A noise of 0 leaves the page clean; any other value is the seed, so the specks repeat
    // exactly on each run. A 600 x 400 page gets 6,000 draws, some of which may coincide.
    // Positions come from the higher bits because the low bits of such a generator repeat quickly.
    for (uint32_t i = 0; noise && i < static_cast<uint32_t>(width) * height / 40; ++i) {
        s = s * 1664525u + 1013904223u;
        pxtest::SetGray(page, static_cast<int>((s >> 8) % static_cast<uint32_t>(width)),
                        static_cast<int>((s >> 20) % static_cast<uint32_t>(height)), 0);
    }
    return page;
}

TEST(EvaluateBinary, CleanTextPassesAndSpeckledTextFails) {
    CEvaluateBinary e;
    CRawImage clean = TextPage(600, 400, 24, 0);
    CRawImage noisy = TextPage(600, 400, 24, 7);
    EXPECT_EQ(e.Evaluelate(clean, 2), 1);
    EXPECT_EQ(e.Evaluelate(noisy, 2), 0);
    // The same clean page gets 0 when the second argument is 12 or -1, so a 0 does not always mean
    // a noisy page.
    EXPECT_EQ(e.Evaluelate(clean, 12), 0);
    EXPECT_EQ(e.Evaluelate(clean, -1), 0);
    CRawImage colour;
    ASSERT_TRUE(clean.GrayToTrueColor(&colour));
    EXPECT_EQ(e.Evaluelate(colour, 2), 1);
}

TEST(EvaluateBinary, LargePagesAreHalvedFirst) {
    // Characters too tall at full size, of character height when halved.
    CEvaluateBinary e;
    // One row separates the pages: 1,009,000 pixels are judged at full size, 1,010,000 are halved
    // first, bringing characters of about 80 down to about 40.
    CRawImage kept = TextPage(1000, 1009, 80, 0);
    CRawImage halved = TextPage(1000, 1010, 80, 0);
    EXPECT_EQ(e.Evaluelate(kept, 2), 0);
    EXPECT_EQ(e.Evaluelate(halved, 2), 1);
}

}  // namespace
