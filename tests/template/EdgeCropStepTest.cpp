// The edge finder that crops a card from its background: run smearing and
// small-run removal, the binary side search, the gray fallback.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/Paint.h"
#include "template/steps/EdgeCropStep.h"
#include "template/steps/ProcessImage.h"
#include "TemplateXml.h"

namespace {

using namespace libPelvarodinex;

// A row of pixels drawn from text, '#' black.
CRawImage Row(const char* text) {
    const int n = static_cast<int>(std::char_traits<char>::length(text));
    return pxtest::BinaryImage(n, 1, [text](int x, int) { return text[x] == '#'; });
}

std::string Text(const CRawImage& image, bool column = false) {
    std::string s;
    const int n = column ? image.m_nHeight : image.m_nWidth;
    for (int i = 0; i < n; ++i) s += pxtest::BlackAt(image, column ? 0 : i, column ? i : 0) ? '#' : '.';
    return s;
}

CRawImage Transposed(const CRawImage& row) {
    return pxtest::BinaryImage(1, row.m_nWidth, [&row](int, int y) { return pxtest::BlackAt(row, y, 0); });
}

TEST(EdgeCrop, SmearingAndSmallRunsByHand) {
    const struct {
        const char* in;
        int n;
        const char* smeared;
    } cases[] = {
        {"..#..#....#..", 3, "..####....#.."},
        {"..#..#....#..", 5, "..#########.."},
        {"#.#", 2, "###"},
        {"....", 3, "...."},
        {".#.", 9, ".#."},
    };
    CAutoCropImage step;
    for (const auto& c : cases) {
        CRawImage row = Row(c.in);
        step.binSmearingHorz(row, tagRECT{0, 0, row.m_nWidth, 1}, c.n);
        EXPECT_EQ(Text(row), c.smeared) << c.in << " " << c.n;
        CRawImage column = Transposed(Row(c.in));
        step.binSmearingVert(column, tagRECT{0, 0, 1, column.m_nHeight}, c.n);
        EXPECT_EQ(Text(column, true), c.smeared) << c.in << " " << c.n;
    }
    // Only inside the rectangle: the gap reaching past its right is kept.
    CRawImage row = Row("#..#..#");
    step.binSmearingHorz(row, tagRECT{0, 0, 5, 1}, 3);
    EXPECT_EQ(Text(row), "####..#");
    // Runs shorter than 3 followed by white go; a run at the end stays.
    CRawImage runs = Row("##.###.#.##");
    step.binRemoveSmallRun(runs, tagRECT{0, 0, runs.m_nWidth, 1}, 3);
    EXPECT_EQ(Text(runs), "...###...##");
    // A gray image is made binary first.
    CRawImage gray = pxtest::GrayImage(40, 8, [](int x, int) { return static_cast<uint8_t>(x % 10 < 5 ? 0 : 255); });
    step.binSmearingHorz(gray, tagRECT{0, 0, 40, 8}, 6);
    EXPECT_EQ(gray.m_nBitCount, 1);
}

TEST(EdgeCrop, WordWiseSmearingAgreesWithThePlainOne) {
    CAutoCropImage step;
    uint32_t s = 7;
    auto next = [&s](uint32_t n) {
        s = s * 1103515245u + 12345u;
        return (s >> 8) % n;
    };
    for (int trial = 0; trial < 60; ++trial) {
        const int w = 1 + static_cast<int>(next(300)), h = 1 + static_cast<int>(next(120));
        const uint32_t density = 2 + next(30);
        uint32_t seed = s;
        const CRawImage image = pxtest::BinaryImage(w, h, [&seed, density](int, int) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 10) % density == 0;
        });
        const int left = static_cast<int>(next(static_cast<uint32_t>(w + 10))) - 5;
        const int top = static_cast<int>(next(static_cast<uint32_t>(h + 10))) - 5;
        const tagRECT rect = {left, top, left + static_cast<int>(next(static_cast<uint32_t>(w + 20))),
                              top + static_cast<int>(next(static_cast<uint32_t>(h + 20)))};
        const int n = 2 + static_cast<int>(next(45));
        CRawImage fast = image, plain = image;
        step.binSmearingHorz(fast, rect, n);
        SmearHorzPlain(plain, rect, n);
        ASSERT_TRUE(pxtest::SamePixels(fast, plain)) << "horz " << trial << " " << pxtest::FirstDifference(fast, plain);
        fast = image;
        plain = image;
        step.binSmearingVert(fast, rect, n);
        SmearVertPlain(plain, rect, n);
        ASSERT_TRUE(pxtest::SamePixels(fast, plain)) << "vert " << trial << " " << pxtest::FirstDifference(fast, plain);
    }
}

// A black card [100, 700) x [80, 520) on white, 800 x 600.
CRawImage CardOnWhite(int bottom = 520) {
    return pxtest::GrayImage(800, 600, [bottom](int x, int y) {
        return static_cast<uint8_t>(x >= 100 && x < 700 && y >= 80 && y < bottom ? 0 : 255);
    });
}

TEST(EdgeCrop, BinarySearchFindsTheSidesOfASolidCard) {
    CAutoCropImage step;
    CRawImage gray = CardOnWhite();
    CRawImage half;
    ASSERT_EQ(step.ImageScaling(gray, half, 2), 1);
    ASSERT_EQ(half.m_nWidth, 400);
    tagRECT rect = {};
    ASSERT_EQ(step.binGetEdges(half, rect), 1);
    // In the half image the card covers [50, 350) x [40, 260): each side is
    // the first white line outside the card's run, the left and top one
    // before it.
    EXPECT_EQ(rect.left, 49);
    EXPECT_EQ(rect.top, 39);
    EXPECT_EQ(rect.right, 350);
    EXPECT_EQ(rect.bottom, 260);
    CRawImage image = CardOnWhite();
    EXPECT_EQ(step.Process(image), 1);
    EXPECT_EQ(image.m_nWidth, 700 - 98);
    EXPECT_EQ(image.m_nHeight, 520 - 78);
    EXPECT_EQ(pxtest::GrayAt(image, 0, 0), 255);
    EXPECT_EQ(pxtest::GrayAt(image, 2, 2), 0);
}

TEST(EdgeCrop, GraySearchGivesAllFourSidesWhenTheBinaryOneFails) {
    CAutoCropImage step;
    // Blank: nothing found anywhere, and the crop still happens: to the
    // start of the right and bottom strips.
    CRawImage blank = pxtest::GrayImage(800, 600, 255);
    EXPECT_EQ(step.Process(blank), 1);
    EXPECT_EQ(blank.m_nWidth, 4 * (400 / 3));
    EXPECT_EQ(blank.m_nHeight, 400);
    // A card reaching the bottom: the binary bottom fails, so no side of
    // the binary search is kept.
    CRawImage gray = CardOnWhite(600);
    CRawImage half;
    step.ImageScaling(gray, half, 2);
    tagRECT binary = {};
    EXPECT_EQ(step.binGetEdges(half, binary), 0);
    tagRECT fromGray = {};
    EXPECT_EQ(step.grayGetEdges(half, fromGray), 1);
    CRawImage image = CardOnWhite(600);
    step.Process(image);
    EXPECT_EQ(image.m_nWidth, 2 * (fromGray.right - fromGray.left));
    EXPECT_EQ(image.m_nHeight, 2 * (fromGray.bottom - fromGray.top));
    // Colour and 1-bit images are searched in gray and cropped in their
    // own depth.
    CRawImage colour = pxtest::ColorImage(800, 600, [](int x, int y) {
        const uint8_t v = x >= 100 && x < 700 && y >= 80 && y < 520 ? 0 : 255;
        return pxtest::BGR{v, v, v};
    });
    step.Process(colour);
    EXPECT_EQ(colour.m_nBitCount, 24);
    EXPECT_EQ(colour.m_nWidth, 602);
    // Another crop type does nothing.
    step.nCropType = 1;
    CRawImage other = CardOnWhite();
    EXPECT_EQ(step.Process(other), 0);
    EXPECT_EQ(other.m_nWidth, 800);
}

TEST(EdgeCrop, ProjectionsNeedFiveLinesAndAFiveWideBand) {
    CAutoCropImage step;
    CRawImage bits = pxtest::BinaryImage(20, 20, [](int x, int y) { return x < 3 || y == 7; });
    int max = 0, at = 0;
    std::vector<int> counts;
    EXPECT_EQ(step.HprojectCount(bits.m_lpRows, 0, 20, 0, 4, max, at, counts), 0);
    EXPECT_EQ(step.HprojectCount(bits.m_lpRows, 0, 4, 0, 20, max, at, counts), 0);
    EXPECT_EQ(step.HprojectCount(bits.m_lpRows, 0, 20, 0, 20, max, at, counts), 1);
    EXPECT_EQ(max, 20);
    EXPECT_EQ(at, 7);
    EXPECT_EQ(counts[0], 3);
    EXPECT_EQ(step.VprojectCount(bits.m_lpRows, 0, 20, 2, 10, max, at, counts), 1);
    EXPECT_EQ(max, 20);
    EXPECT_EQ(at, 0);
    EXPECT_EQ(counts[1], 1);
}

}  // namespace
