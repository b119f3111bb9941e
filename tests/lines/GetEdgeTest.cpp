/*
 * Checks the edge functions of CGetEdge on small painted images whose correct result can be worked
 * out by hand. Each test builds a source, runs the detector and compares the map, counts or
 * rectangle with values derived from the painted shapes. The functions treat their source
 * differently: the Sobel test needs it unchanged, while the Susan and density tests expect it to
 * be converted in place. In the last test order matters, because the row and column counts from
 * CalculateEdge are the input of EraseEdge.
 */
#include <gtest/gtest.h>

#include <vector>

#include "lines/edges/GetEdge.h"
#include "support/Paint.h"

using pxtest::FillGray;
using pxtest::GrayAt;
using pxtest::GrayImage;

TEST(GetEdgeSusan, ThinLinesAreBlackFlatAreasAndEdgesWhite) {
    // A one-pixel line 26 or 25 grey levels off the ground, and a lone dot.
    struct Case {
        int line;
        bool black;
    };
    // The ground is 125, so 99 differs by 26 and counts as unlike, while 100 differs by 25 and
    // still counts as alike. The two cases pin the limit from both sides.
    for (const Case c : {Case{99, true}, Case{100, false}, Case{0, true}}) {
        CRawImage image = GrayImage(30, 20, uint8_t{125});
        // Right and bottom are exclusive in FillGray: 10 to 11 paints row 10 alone.
        FillGray(image, 0, 10, 30, 11, static_cast<uint8_t>(c.line));
        // The dot has no neighbour of its own level, yet the loop below expects white there, so an
        // isolated speck must not be marked.
        pxtest::SetGray(image, 5, 4, 0);
        FillGray(image, 20, 0, 30, 6, 250);  // straight edges (8 of 12 alike) and a corner
        CGetEdge edge;
        CRawImage map;
        EXPECT_EQ(edge.SusanEdge(image, map), 1);
        ASSERT_EQ(map.m_nBitCount, 8);
        // Size mismatches stop the test, because the loops below index the map by these
        // dimensions.
        ASSERT_EQ(map.m_nWidth, 30);
        ASSERT_EQ(map.m_nHeight, 20);
        EXPECT_EQ(map.m_nXDpi, 300);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                // The line spans the full width, but its two outermost pixels at either end are
                // expected white, hence x from 2 to 27.
                const bool onLine = y == 10 && x >= 2 && x < 28 && c.black;
                const bool corner = x == 20 && y == 5;  // 5 of 12 alike
                EXPECT_EQ(GrayAt(map, x, y), onLine || corner ? 0 : 255) << c.line << " at " << x << "," << y;
            }
    }
}

// SusanEdge converts the caller's own colour image to 8 bits, so a caller who still needs the
// colours must keep a copy.
TEST(GetEdgeSusan, ColourSourceIsTurnedGrayInPlace) {
    CRawImage colour = pxtest::ColorImage(20, 12, pxtest::BGR{200, 200, 200});
    CGetEdge edge;
    CRawImage map;
    EXPECT_EQ(edge.SusanEdge(colour, map), 1);
    EXPECT_EQ(colour.m_nBitCount, 8);
    EXPECT_EQ(map.m_nBitCount, 8);
}

TEST(GetEdgeSobel, EdgesOfTheBinarisedSourceAndSourceKept) {
    CRawImage image = GrayImage(40, 40, uint8_t{230});
    FillGray(image, 10, 10, 30, 30, 15);
    // Taken before the call, since it is the reference that shows SobelEdge left the source alone.
    const CRawImage before(image);
    CGetEdge edge;
    CRawImage map;
    EXPECT_EQ(edge.SobelEdge(image, map), 1);
    EXPECT_TRUE(pxtest::SamePixels(image, before));
    ASSERT_EQ(map.m_nBitCount, 8);
    ASSERT_EQ(map.m_nWidth, 40);
    // On either side of the square's border |g| = 4 x 255; at the corner
    // pixel outside it max(|gx|, |gy|) = 255; inside and outside flat.
    struct Case {
        int x, y, value;
    };
    // The map is dark on edges: a gradient of 255 or more gives 0 and a flat area 255. The dark
    // band is two pixels wide, columns 9 and 10 at the left border, with column 8 already white.
    for (const Case c : {Case{9, 20, 0}, Case{10, 20, 0}, Case{20, 9, 0}, Case{29, 20, 0}, Case{9, 9, 0},
                         Case{20, 20, 255}, Case{3, 3, 255}, Case{8, 20, 255}, Case{0, 20, 255}})
        EXPECT_EQ(GrayAt(map, c.x, c.y), c.value) << c.x << "," << c.y;
}

TEST(GetEdgeUncalled, DensityCountsAndBounds) {
    // Cells of 10 x 10, the last ones cut to 5 columns and 2 rows; the
    // expected values follow from the binarised image's black counts.
    CRawImage image = GrayImage(45, 12, uint8_t{240});
    for (int x = 0; x < 10; x += 2) FillGray(image, x, 0, x + 1, 12, 10);  // stripes: half
    FillGray(image, 12, 3, 18, 7, 10);                                      // a small block
    FillGray(image, 20, 0, 21, 10, 10);                                     // a tenth
    FillGray(image, 40, 0, 45, 12, 10);
    CRawImage binary;
    // Binarised separately with the same source, so the black counts below do not depend on the
    // function under test.
    image.GrayToBinary(&binary, 6);
    ASSERT_EQ(binary.m_nBitCount, 1);
    CGetEdge edge;
    CRawImage density;
    ASSERT_EQ(edge.CalculateEdgeDensity(image, density, 10, 10), 1);
    // The source itself has become the 1-bit image, which is why the repeated call further down
    // returns 0.
    EXPECT_TRUE(pxtest::SamePixels(image, binary));
    ASSERT_EQ(density.m_nWidth, 5);
    ASSERT_EQ(density.m_nHeight, 2);
    for (int cy = 0; cy < 2; ++cy)
        for (int cx = 0; cx < 5; ++cx) {
            int black = 0;
            // Partial cells are divided by their real area: the bottom right one has 5 x 2 = 10
            // pixels, not 100.
            const int w = cx == 4 ? 5 : 10, h = cy == 1 ? 2 : 10;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) black += pxtest::BlackAt(binary, 10 * cx + x, 10 * cy + y);
            const double share = static_cast<double>(black) / (w * h);
            // A share of 0.5 gives 255 - 127 = 128 and a full cell gives 0. Shares under 0.3 are
            // written as plain white.
            const int expected = share < 0.3 ? 255 : 255 - static_cast<int>(share * 255);
            EXPECT_EQ(GrayAt(density, cx, cy), expected) << cx << "," << cy << " black " << black;
        }
    EXPECT_EQ(edge.CalculateEdgeDensity(image, density, 10, 10), 0);  // now 1-bit
    // This source is 8-bit, but a cell width of 0 is refused.
    EXPECT_EQ(edge.CalculateEdgeDensity(density, density, 0, 10), 0);

    // A bright 10 x 8 block on black; threshold 30 counts values above 10.
    CRawImage page = GrayImage(20, 16, uint8_t{0});
    FillGray(page, 5, 4, 15, 12, 200);
    // 11 is the lowest level that counts, so this pixel adds 1 to row 2 and to column 2.
    pxtest::SetGray(page, 2, 2, 11);
    std::vector<int> rows, columns;
    ASSERT_EQ(edge.CalculateEdge(page, rows, columns, 30), 1);
    // The counts hold one entry fewer than the page has rows and columns: 15 for 16, 19 for 20.
    ASSERT_EQ(rows.size(), 15u);
    ASSERT_EQ(columns.size(), 19u);
    EXPECT_EQ(rows[0], 0);
    EXPECT_EQ(rows[2], 1);
    EXPECT_EQ(rows[4], 10);
    EXPECT_EQ(rows[12], 0);
    EXPECT_EQ(columns[5], 8);
    EXPECT_EQ(columns[2], 1);
    tagRECT rect{};
    ASSERT_EQ(edge.EraseEdge(page, rows, columns, rect, 15, 12), 1);  // levels 10 and 8
    // Right and bottom are exclusive: the block's last pixel is (14, 11). The single pixel at (2,
    // 2) does not widen the rectangle.
    EXPECT_EQ(rect.left, 5);
    EXPECT_EQ(rect.top, 4);
    EXPECT_EQ(rect.right, 15);
    EXPECT_EQ(rect.bottom, 12);
    // With the higher limits the result is the whole page, not an empty rectangle.
    ASSERT_EQ(edge.EraseEdge(page, rows, columns, rect, 30, 30), 1);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 20);
    EXPECT_EQ(rect.bottom, 16);
    EXPECT_EQ(edge.CalculateEdge(density, rows, columns, 30), 1);
    CRawImage oneBit = pxtest::BinaryImage(8, 8, [](int, int) { return true; });
    EXPECT_EQ(edge.CalculateEdge(oneBit, rows, columns, 30), 0);
    EXPECT_EQ(edge.EraseEdge(oneBit, rows, columns, rect, 3, 3), 0);
}
