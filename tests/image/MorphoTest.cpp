/*
 * The tests check binary erosion, dilation, opening, closing and vertical line removal, both
 * through CMorphoProcessor and through the bin methods of CRawImage. Random pictures go through
 * RunOp and are compared with Reference, which applies each definition directly; the compound
 * operations are checked against pictures worked out by hand. The operations change the image they
 * are given, so a test that needs the input afterwards copies it first.
 */
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "image/filters/MorphoProcessor.h"
#include "image/core/RawImage.h"
#include "support/CompsPaint.h"
#include "support/Paint.h"

using pxtest::BlackAt;

namespace {

enum Op { ErodeH, DilateH, ErodeV, DilateV };

// The operations by their definitions, pixel by pixel.
CRawImage Reference(const CRawImage& in, Op op, int n) {
    CRawImage out = pxtest::Binary(in.m_nWidth, in.m_nHeight);
    for (int y = 0; y < in.m_nHeight; ++y)
        for (int x = 0; x < in.m_nWidth; ++x) {
            // Erosion starts black and one white sample clears it; dilation starts white and one
            // black sample sets it.
            bool black = op == ErodeH || op == ErodeV;
            for (int k = 0; k < n; ++k) {
                // The window holds n pixels and includes the current one. Horizontal erosion looks
                // left and horizontal dilation looks right, so their shifts cancel when combined.
                // Both vertical operations look up, which is why vertical results move down.
                int sx = x, sy = y;
                if (op == ErodeH) sx = x - k;
                if (op == DilateH) sx = x + k;
                if (op == ErodeV || op == DilateV) sy = y - k;
                // Samples outside the image have no effect, so they act as black for erosion and
                // as white for dilation. No test against the height is needed because sy never
                // exceeds y.
                const bool inside = sx >= 0 && sy >= 0 && sx < in.m_nWidth;
                if (op == ErodeH || op == ErodeV) {
                    if (inside && !BlackAt(in, sx, sy)) black = false;
                } else if (inside && BlackAt(in, sx, sy)) {
                    black = true;
                }
            }
            // With n of 0 or less the loop never runs and erosion would leave everything black, so
            // short lengths copy the input pixel.
            if (n <= 1) black = BlackAt(in, x, y);
            if (black) pxtest::SetBlack(out, x, y, true);
        }
    return out;
}

int RunOp(CRawImage& image, Op op, int n) {
    CMorphoProcessor m(&image);
    switch (op) {
    case ErodeH: return m.binErodeHorz(n);
    case DilateH: return m.binDilateHorz(n);
    case ErodeV: return m.binErodeVert(n);
    case DilateV: return m.binDilateVert(n);
    }
    return -1;
}

}  // namespace

TEST(Morpho, PrimitivesMatchTheirDefinitions) {
    std::mt19937 rng(3);
    const int widths[] = {1, 7, 9, 64, 65, 131};
    // The lengths cover the no-op values 0 and 1, sit on both sides of 64, and end with 200, which
    // is larger than every width and than the 23 rows.
    const int lengths[] = {0, 1, 2, 3, 5, 8, 13, 64, 65, 70, 200};
    for (int width : widths)
        for (double density : {0.2, 0.8}) {
            CRawImage image = pxtest::Binary(width, 23);
            std::bernoulli_distribution black(density);
            for (int y = 0; y < 23; ++y)
                for (int x = 0; x < width; ++x)
                    if (black(rng)) pxtest::SetBlack(image, x, y, true);
            for (Op op : {ErodeH, DilateH, ErodeV, DilateV})
                for (int n : lengths) {
                    CRawImage work = image;
                    ASSERT_EQ(1, RunOp(work, op, n));
                    const CRawImage expected = Reference(image, op, n);
                    EXPECT_TRUE(pxtest::SamePixels(expected, work))
                        << "op " << op << " n " << n << " width " << width << "\n"
                        << pxtest::FirstDifference(expected, work);
                }
        }
}

TEST(Morpho, HorizontalClosingFillsGapsBelowTheLengthInPlace) {
    // Gaps of 1 to 5 between runs.
    CRawImage image = pxtest::BinaryFromArt({"......###.####..##...###....###.....##..."});
    // With length 5 the gaps of 1 to 4 close and the gap of 5 stays. The outer ends do not move,
    // since erosion takes back on the left what dilation added there.
    CRawImage expected = pxtest::BinaryFromArt({"......#########################.....##..."});
    EXPECT_EQ(1, image.binClose(nullptr, 2, 5));
    EXPECT_EQ(pxtest::BinArt(expected), pxtest::BinArt(image));
}

TEST(Morpho, VerticalClosingFillsGapsAndMovesShapesDown) {
    CRawImage image = pxtest::Binary(3, 30);
    pxtest::FillBinary(image, 1, 2, 2, 6, true);    // rows 2..5
    pxtest::FillBinary(image, 1, 10, 2, 13, true);  // gap of 4 rows
    pxtest::FillBinary(image, 1, 18, 2, 20, true);  // gap of 5 rows
    EXPECT_EQ(1, image.binClose(nullptr, 1, 5));
    for (int y = 0; y < 30; ++y) {
        // Dilation turns rows 2..5 and 10..12 into 2..16, and erosion then drops the first 4 rows,
        // leaving 6..16. Rows 18..19 grow to 18..23 and shrink to 22..23, so row 17 still
        // separates the shapes.
        const bool expected = (y >= 6 && y <= 16) || (y >= 22 && y <= 23);
        EXPECT_EQ(expected, BlackAt(image, 1, y)) << y;
    }
    // Opening keeps runs of at least n, moved down likewise.
    CRawImage open = pxtest::Binary(3, 30);
    pxtest::FillBinary(open, 1, 2, 2, 8, true);     // 6 rows
    pxtest::FillBinary(open, 1, 15, 2, 19, true);   // 4 rows: removed
    EXPECT_EQ(1, open.binOpen(nullptr, 1, 5));
    // Erosion leaves rows 6..7 of the run 2..7, and dilation extends them to 6..11: still 6 rows,
    // but n - 1 = 4 lower.
    for (int y = 0; y < 30; ++y) EXPECT_EQ(y >= 6 && y <= 11, BlackAt(open, 1, y)) << y;
}

TEST(Morpho, LengthOneOrLessChangesNothing) {
    CRawImage image = pxtest::NoiseBinary(37, 11);
    const CRawImage before = image;
    for (int type = 1; type <= 3; ++type)
        for (int size : {1, 0, -4}) {
            EXPECT_EQ(1, image.binErode(nullptr, type, size));
            EXPECT_EQ(1, image.binDilate(nullptr, type, size));
        }
    EXPECT_TRUE(pxtest::SamePixels(before, image));
}

TEST(Morpho, VerticalLineRemovalKeepsRunsOfNAndRemovesLongerOnes) {
    CRawImage image = pxtest::Binary(12, 40);
    pxtest::FillBinary(image, 2, 0, 3, 24, true);    // 24 rows from the top
    pxtest::FillBinary(image, 5, 10, 6, 35, true);   // 25 rows
    pxtest::FillBinary(image, 9, 15, 10, 40, true);  // 25 rows to the bottom
    pxtest::FillBinary(image, 0, 30, 12, 31, true);  // a row across
    CMorphoProcessor m(&image);
    EXPECT_EQ(1, m.binVertLineRemoval(24));
    for (int y = 0; y < 40; ++y) {
        // Column 2 has a run of exactly 24 and keeps it, along with its pixel of the crossing row.
        // In columns 5 and 9 row 30 belongs to a run of 25, so the crossing row is cut there too.
        EXPECT_EQ(y < 24 || y == 30, BlackAt(image, 2, y)) << y;
        EXPECT_FALSE(BlackAt(image, 5, y)) << y;
        EXPECT_FALSE(BlackAt(image, 9, y)) << y;
    }
    EXPECT_TRUE(BlackAt(image, 0, 30));
    EXPECT_TRUE(BlackAt(image, 11, 30));
}

TEST(Morpho, OtherImagesAreRefused) {
    CRawImage gray = pxtest::GrayImage(16, 16, static_cast<uint8_t>(0));
    const CRawImage before = gray;
    // The return value depends on the operation and direction, not on whether pixels changed:
    // vertical dilation gives 0 here and horizontal dilation 1. The comparison with the copy is
    // what shows that the gray image stayed as it was.
    EXPECT_EQ(0, gray.binDilate(nullptr, 1, 5));
    EXPECT_EQ(1, gray.binDilate(nullptr, 2, 5));
    EXPECT_EQ(0, gray.binDilate(nullptr, 3, 5));
    EXPECT_EQ(0, gray.binErode(nullptr, 2, 5));
    EXPECT_EQ(0, gray.binClose(nullptr, 3, 5));
    EXPECT_EQ(1, gray.binOpen(nullptr, 7, 5));
    EXPECT_TRUE(pxtest::SamePixels(before, gray));
    CMorphoProcessor m(&gray);
    EXPECT_EQ(0, m.binCloseHorz(3));
    EXPECT_EQ(1, m.binCloseVert(3));
    EXPECT_EQ(0, m.binVertLineRemoval(3));
    EXPECT_EQ(0, m.ProcessTo(&gray));
    EXPECT_EQ(0, m.Process());

    CRawImage empty;
    EXPECT_EQ(0, empty.binErode(nullptr, 1, 5));
    CMorphoProcessor e(&empty);
    EXPECT_EQ(0, e.binDilateHorz(3));
    EXPECT_EQ(1, e.binOpenVert(3));
}

TEST(Morpho, TheDestinationIsIgnored) {
    CRawImage image = pxtest::BinaryFromArt({"#.........", "..........", ".........."});
    CRawImage destination = pxtest::GrayImage(4, 4, static_cast<uint8_t>(9));
    const CRawImage before = destination;
    EXPECT_EQ(1, image.binDilate(&destination, 1, 3));
    // Type 1 works vertically: length 3 carries the black pixel of row 0 down to row 2, in the
    // image itself.
    EXPECT_TRUE(BlackAt(image, 0, 2));
    EXPECT_TRUE(pxtest::SamePixels(before, destination));
}
