// Text blocks grown from a seed line, and the vehicle-plate form.
#include <gtest/gtest.h>

#include <string>

#include "locate/LineToRect.h"
#include "support/Paint.h"
#include "support/TestSupport.h"

using namespace libPelvarodinex;

namespace {

// A black block, columns 40 .. 159 and the given rows, on white.
CRawImage Block(int top, int bottom) {
    return pxtest::GrayImage(200, 150, [=](int x, int y) -> uint8_t {
        return x >= 40 && x < 160 && y >= top && y <= bottom ? 0 : 255;
    });
}

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

}  // namespace

TEST(TextBlock, GrowsToTheBlockWithTwoLightLinesAndPadding) {
    const CRawImage page = Block(50, 79);
    CLineToRect grow;
    int left = 140, top = 65, right = 60, bottom = 65;
    tagRECT block{};
    ASSERT_EQ(grow.GetRectPosFromLine(page, left, top, right, bottom, 0, block), 0);
    // The third light row or column outside the block, then 3 rows more.
    EXPECT_EQ(top, 47);
    EXPECT_EQ(bottom, 82);
    EXPECT_EQ(left, 37);
    EXPECT_EQ(right, 162);
    EXPECT_EQ(block.left, 37);
    EXPECT_EQ(block.top, 44);
    EXPECT_EQ(block.right, 162);
    EXPECT_EQ(block.bottom, 85);

    // The whole form saves the block, right and bottom exclusive.
    pxtest::TempDir dir;
    const std::string path = dir.file("block.jpg");
    left = 60, top = 65, right = 140, bottom = 65;
    ASSERT_EQ(grow.GetRectPos(page, left, top, right, bottom, 0, Wide(path).c_str()), 0);
    CRawImage saved;
    ASSERT_EQ(saved.Load(path.c_str()), 0);
    EXPECT_EQ(saved.m_nWidth, 162 - 37);
    EXPECT_EQ(saved.m_nHeight, 85 - 44);
}

TEST(TextBlock, DarkUpToTheTopGivesTopZero) {
    const CRawImage page = Block(0, 79);
    CLineToRect grow;
    int left = 60, top = 65, right = 140, bottom = 65;
    tagRECT block{};
    ASSERT_EQ(grow.GetRectPosFromLine(page, left, top, right, bottom, 0, block), 0);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(block.top, 0);
    EXPECT_EQ(bottom, 82);
}

TEST(TextBlock, RefusalsAndLowBlocks) {
    CLineToRect grow;
    tagRECT block{};
    const CRawImage page = Block(50, 79);
    int left = 60, top = 65, right = 200, bottom = 65;
    EXPECT_EQ(grow.GetRectPosFromLine(page, left, top, right, bottom, 0, block), 1);
    EXPECT_EQ(right, 200);
    CRawImage binary = pxtest::BinaryImage(50, 50, [](int, int) { return false; });
    left = 1, top = 1, right = 2, bottom = 2;
    EXPECT_EQ(grow.GetRectPosFromLine(binary, left, top, right, bottom, 0, block), 1);
    CRawImage empty;
    EXPECT_EQ(grow.GetRectPos(empty, left, top, right, bottom, 0, L"/nonexistent/x.jpg"), 1);
    EXPECT_EQ(grow.GetRectPosVehicleNum(empty, left, top, right, bottom, 0, L"/nonexistent/x.jpg"), 1);
    // One row of ink grows to rows 57 .. 63 and pads to 54 .. 66: 12 rows.
    const CRawImage thin = Block(60, 60);
    pxtest::TempDir dir;
    const std::string path = dir.file("thin.jpg");
    left = 60, top = 60, right = 140, bottom = 60;
    EXPECT_EQ(grow.GetRectPos(thin, left, top, right, bottom, 0, Wide(path).c_str()), 0);
    // Near the bottom edge a light row stops at once: rows 145 .. 149
    // padded to 142 .. 149 are 7 rows, too low to save.
    const CRawImage low = Block(148, 148);
    left = 60, top = 148, right = 140, bottom = 148;
    EXPECT_EQ(grow.GetRectPos(low, left, top, right, bottom, 0, Wide(dir.file("low.jpg")).c_str()), 1);
    EXPECT_TRUE(pxtest::ReadFileBytes(dir.file("low.jpg")).empty());
    left = 60, top = 148, right = 140, bottom = 148;
    tagRECT raw{};
    ASSERT_EQ(grow.GetRectPosFromLine(low, left, top, right, bottom, 0, raw), 0);
    EXPECT_EQ(raw.top, 142);
    EXPECT_EQ(raw.bottom, 149);
    EXPECT_EQ(grow.CalculateBlackPoint(thin, 40, 159, 60, true), 120);
    EXPECT_EQ(grow.CalculateBlackPoint(thin, 0, 149, 50, false), 1);
}

TEST(TextBlock, VehiclePlateTriesTheInvertedWindowFirst) {
    // White bars (characters) on a dark plate that fills the picture.
    auto plate = [](int first, int last) {
        return pxtest::GrayImage(300, 200, [=](int x, int y) -> uint8_t {
            const bool bar = y >= first && y <= last && x >= 100 && x < 200 && (x / 6) % 2 == 0;
            return bar ? 250 : 20;
        });
    };
    CLineToRect grow;
    pxtest::TempDir dir;
    const std::wstring path = Wide(dir.file("plate.jpg"));
    // Found on the inverted window: 20 rows of characters.
    int left = 110, top = 90, right = 190, bottom = 90;
    EXPECT_EQ(grow.GetRectPosVehicleNum(plate(80, 99), left, top, right, bottom, 0, path.c_str()), 0);
    // Window coordinates: the window starts at x 10, the first bar the
    // smoothing keeps at x 108.
    EXPECT_EQ(left, 95);
    EXPECT_GE(top, 70);
    EXPECT_LE(bottom, 110);
    // Characters at the top edge (the smoothing adds a row): the inverted
    // window gives exactly 10 rows (top 0, bottom 7 + 3): the search ends
    // with 1.
    left = 110, top = 2, right = 190, bottom = 2;
    EXPECT_EQ(grow.GetRectPosVehicleNum(plate(0, 4), left, top, right, bottom, 0, path.c_str()), 1);
    // 9 rows there: the plain window is searched, where the dark plate has
    // no light rows and the block reaches the window's last row.
    left = 110, top = 1, right = 190, bottom = 1;
    EXPECT_EQ(grow.GetRectPosVehicleNum(plate(0, 2), left, top, right, bottom, 0, path.c_str()), 0);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(bottom, 150);
}
