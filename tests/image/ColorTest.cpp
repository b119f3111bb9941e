/*
 * Checks the colour and gray operations of CRawImage and the processor classes: changes of depth,
 * contrast and gamma, 3x3 means, edge differences, red and black layers and text colours. Small
 * images with values worked out by hand pin single rules, while wide, odd-sized and dense images
 * are compared with rules written out in the tests, such as ReferenceGray for the gray modes. Mode
 * 4 depends on the pixels before it, so ReferenceGray has to be called row by row from the top
 * with one running maximum per image. Where an operation changes the image itself, a copy taken
 * beforehand serves as the reference.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "image/ops/ColorConvert.h"
#include "image/core/RawImage.h"
#include "support/Paint.h"

using namespace pxtest;

namespace {

// Sends one pixel through the conversion. The arguments come as red, green, blue, but BGR is
// filled blue first. Since the image has no other pixel, mode 4 would see no earlier maximum.
int GrayOf(int mode, int r, int g, int b) {
    CRawImage c = ColorImage(1, 1, BGR{uint8_t(b), uint8_t(g), uint8_t(r)});
    CRawImage d;
    c.TrueColorToGray(&d, mode);
    return GrayAt(d, 0, 0);
}

}  // namespace

TEST(ColorToGray, EveryModeAtItsEdges) {
    // Many cases sit on a limit. In mode 0, (40, 0, 20) has R - B = 20, which is not above 20, so
    // the weighted sum applies and its negative result becomes 0; (10, 20, 30) gives 6920 >> 8 =
    // 27. In mode 12, (0, 254, 3) gives 2549 / 10 = 254. In mode 13, (91, 60, 70) is white only
    // because R is over 90, and (0, 0, 110) because its deviation is about 52, over 45.
    struct Case { int mode, r, g, b, gray; } cases[] = {
        {0, 200, 100, 50, 200},  {0, 10, 20, 30, 27},    {0, 40, 0, 20, 0},      {0, 0, 255, 255, 255},
        {1, 200, 100, 50, 200},  {2, 200, 100, 50, 100}, {3, 200, 100, 50, 50},
        {5, 200, 100, 50, 255},  {5, 10, 20, 30, 0},     {5, 100, 90, 80, 91},   {6, 100, 90, 80, 91},
        {7, 100, 90, 80, 91},    {7, 0, 0, 200, 255},    {8, 50, 100, 100, 245}, {8, 100, 80, 100, 88},
        {8, 0, 0, 200, 255},     {9, 200, 100, 50, 255}, {9, 100, 90, 80, 91},   {9, 10, 30, 10, 0},
        {10, 255, 255, 255, 245}, {10, 200, 100, 50, 124}, {11, 200, 100, 50, 50},
        {12, 200, 100, 50, 75},  {12, 6, 0, 1, 0},       {12, 2, 0, 1, 0},       {12, 5, 0, 0, 0},
        {12, 0, 254, 3, 254},    {12, 0, 255, 3, 255},   {12, 0, 255, 4, 255},
        {13, 50, 60, 70, 58},    {13, 91, 60, 70, 255},  {13, 0, 0, 110, 255},   {13, 30, 100, 100, 79},
        {13, 0, 100, 100, 255},  {13, 255, 255, 255, 255},
        {14, 10, 20, 100, 10},   {14, 0, 255, 2, 255},   {14, 0, 254, 3, 254},   {14, 6, 0, 1, 0},
        {14, 5, 0, 0, 0},        {15, 200, 100, 50, 96}, {16, 200, 100, 50, 124},
        {-1, 200, 100, 50, 124}, {17, 200, 100, 50, 124}, {-5, 255, 255, 255, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.gray, GrayOf(c.mode, c.r, c.g, c.b)) << "mode " << c.mode << " rgb " << c.r << "," << c.g << "," << c.b;
}

TEST(ColorToGray, ModeZeroOverAGridOfColours) {
    // Every third level of each channel, in one image.
    const int n = 86;
    // Blue changes fastest, then green along the row, and red from row to row: 86 levels from 0 to
    // 255 per channel, 7396 x 86 pixels in all.
    CRawImage c = ColorImage(n * n, n, [](int x, int y) {
        return BGR{uint8_t(3 * (x % n)), uint8_t(3 * (x / n)), uint8_t(3 * y)};
    });
    CRawImage d;
    c.TrueColorToGray(&d, 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n * n; ++x) {
            const int b = 3 * (x % n), g = 3 * (x / n), r = 3 * y;
            int v = (256 * g + 77 * b - 51 * r) >> 8;
            v = v < 0 ? 0 : (v > 255 ? 255 : v);
            // The red rule comes last because it replaces the clamped value: a clearly red pixel
            // keeps its red level whatever the weighted sum was.
            if (r - b > 20 && r - g > 20) v = r;
            ASSERT_EQ(v, GrayAt(d, x, y)) << r << "," << g << "," << b;
        }
}

TEST(ColorToGray, ModeFourCarriesTheBrightestMaximumAcrossTheImage) {
    const BGR px[4] = {{255, 255, 255}, {30, 20, 10}, {50, 100, 200}, {90, 80, 70}};
    CRawImage c = ColorImage(2, 2, [&px](int x, int y) { return px[2 * y + x]; });
    CRawImage d;
    c.TrueColorToGray(&d, 4);
    EXPECT_EQ(255, GrayAt(d, 0, 0));
    EXPECT_EQ(255, GrayAt(d, 1, 0));  // not reddish: the maximum so far
    EXPECT_EQ(50, GrayAt(d, 0, 1));   // reddish: min(G, B)
    EXPECT_EQ(255, GrayAt(d, 1, 1));
    // Without the white pixel the running maximum starts low.
    CRawImage c2 = ColorImage(2, 1, [&px](int x, int) { return px[x + 1]; });
    // The maximum starts anew with each call. The first pixel has R 10 below max(G, B) = 30 and
    // takes the maximum so far, 30; the second has R 200 and gives min(100, 50) = 50.
    c2.TrueColorToGray(&d, 4);
    EXPECT_EQ(30, GrayAt(d, 0, 0));
    EXPECT_EQ(50, GrayAt(d, 1, 0));
}

TEST(ColorToGray, DestinationGeometryAndRefusals) {
    CRawImage c = NoiseColor(13, 5);
    c.m_nXDpi = 200;
    c.m_nYDpi = 600;
    c.m_nLightType = 2;
    CRawImage d;
    d.m_nLightType = 4;
    EXPECT_EQ(1, c.TrueColorToGray(&d, 0));
    EXPECT_EQ(8, d.m_nBitCount);
    EXPECT_EQ(13, d.m_nWidth);
    EXPECT_EQ(200, d.m_nXDpi);
    // The horizontal resolution is used for both axes, so the source's 600 is lost. The light type
    // is not copied either: the destination keeps its own 4.
    EXPECT_EQ(200, d.m_nYDpi);
    EXPECT_EQ(4, d.m_nLightType);
    // A gray source leaves the destination untouched and still reports 1.
    CRawImage g = GrayImage(3, 3, 9);
    const CRawImage before = d;
    EXPECT_EQ(1, g.TrueColorToGray(&d, 0));
    EXPECT_TRUE(SamePixels(before, d));
    EXPECT_EQ(1, g.TrueColorToGray(nullptr, 0));
    EXPECT_EQ(8, g.m_nBitCount);
    // In place and into itself.
    CRawImage inPlace = c;
    // A null destination converts the image itself, which changes depth but keeps its light type
    // of 2.
    inPlace.TrueColorToGray(nullptr, -1);
    CRawImage expected;
    c.TrueColorToGray(&expected, -1);
    EXPECT_EQ("", FirstDifference(expected, inPlace));
    EXPECT_EQ(2, inPlace.m_nLightType);
    CRawImage self = c;
    // Passing the image as its own destination must give the same pixels as a separate one,
    // although the result replaces the rows it is computed from.
    self.TrueColorToGray(&self, -1);
    EXPECT_EQ("", FirstDifference(expected, self));
}

TEST(BitDepth, BinaryToGrayAndColourAndGrayToColour) {
    // A width of 21 leaves the last byte of each row partly used. The two resolutions differ on
    // purpose: unlike TrueColorToGray, this conversion carries both over.
    CRawImage bin = BinaryImage(21, 3, [](int x, int y) { return (x + y) % 3 == 0; }, 200);
    bin.m_nYDpi = 100;
    CRawImage gray, colour;
    ASSERT_EQ(1, bin.BinToGray(&gray));
    ASSERT_EQ(1, bin.BinToTrueColor(&colour));
    EXPECT_EQ(200, gray.m_nXDpi);
    EXPECT_EQ(100, gray.m_nYDpi);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 21; ++x) {
            const uint8_t v = BlackAt(bin, x, y) ? 0 : 255;
            ASSERT_EQ(v, GrayAt(gray, x, y));
            ASSERT_EQ((BGR{v, v, v}), ColorAt(colour, x, y));
        }
    CRawImage back;
    // Going through gray must end in the same image as going from binary to colour directly.
    ASSERT_EQ(1, gray.GrayToTrueColor(&back));
    EXPECT_EQ("", FirstDifference(colour, back));

    // A gray image: in place 1 and no change; with a destination 0 and the
    // destination untouched.
    CRawImage g = NoiseGray(5, 5);
    const CRawImage before = g;
    EXPECT_EQ(1, g.BinToGray(nullptr));
    EXPECT_TRUE(SamePixels(before, g));
    CRawImage dst = GrayImage(2, 2, 77);
    const CRawImage dstBefore = dst;
    EXPECT_EQ(0, g.BinToGray(&dst));
    EXPECT_EQ(0, g.BinToTrueColor(&dst));
    // A binary image is no valid source for GrayToTrueColor; it has to pass through BinToGray
    // first.
    EXPECT_EQ(0, bin.GrayToTrueColor(&dst));
    EXPECT_TRUE(SamePixels(dstBefore, dst));
    EXPECT_EQ(1, bin.BinToGray(nullptr));
    EXPECT_EQ(8, bin.m_nBitCount);
    EXPECT_EQ("", FirstDifference(gray, bin));
}

TEST(AdjustColor, AutoContrastStretchesBetweenTheCutOffs) {
    CRawImage g = GrayImage(10, 10, [](int x, int) { return static_cast<uint8_t>(x < 5 ? 50 : 200); });
    CRawImage d;
    CColorAdjuster op(&g);
    // Mode 0 is the automatic contrast. The two levels present, 50 and 200, become the ends of the
    // range, 0 and 255.
    EXPECT_EQ(1, op.AdjustColor(&d, 0, 0, nullptr, 0));
    EXPECT_EQ(0, GrayAt(d, 0, 0));
    EXPECT_EQ(255, GrayAt(d, 9, 0));
    // 0 and 255 take no part in the sums: 0 and 200 fail, the destination
    // stays initialised to black and the image is unchanged.
    CRawImage g2 = GrayImage(10, 10, [](int x, int) { return static_cast<uint8_t>(x < 5 ? 0 : 200); });
    const CRawImage before = g2;
    CColorAdjuster op2(&g2);
    EXPECT_EQ(0, op2.AdjustColor(&d, 0, 0, nullptr, 0));
    EXPECT_EQ(0, GrayAt(d, 9, 9));
    // The image's own method reports 1 even here, where the adjuster returns 0, so its result does
    // not tell whether anything was changed.
    EXPECT_EQ(1, g2.AdjustColor(nullptr, 0, 0, nullptr, 0));
    EXPECT_TRUE(SamePixels(before, g2));
    CRawImage bin = BinaryImage(8, 8, [](int, int) { return true; });
    CColorAdjuster op3(&bin);
    EXPECT_EQ(0, op3.autoContrast(nullptr));
}

TEST(AdjustColor, BrightnessContrastAndTables) {
    CRawImage g = GrayImage(256, 1, [](int x, int) { return static_cast<uint8_t>(x); });
    CRawImage d;
    // In mode 2 the value 100 cuts 50 levels off each end and stretches 50 to 205 over the full
    // range: 204 gives 154 * 255 / 155 = 253, and levels from 50 down give 0.
    EXPECT_EQ(1, g.AdjustColor(&d, 2, 100, nullptr, 0));
    EXPECT_EQ(0, GrayAt(d, 50));
    EXPECT_EQ(0, GrayAt(d, 20));
    EXPECT_EQ(128, GrayAt(d, 128));  // 78 * 255 / 155
    EXPECT_EQ(255, GrayAt(d, 205));
    EXPECT_EQ(253, GrayAt(d, 204));
    EXPECT_EQ(1, g.AdjustColor(&d, 2, 300, nullptr, 0));  // clamped to 100
    EXPECT_EQ(255, GrayAt(d, 205));
    // Mode 1 adds half the value, 61 / 2 = 30, and limits the sum to a byte: 240 + 30 ends at 255,
    // and further down 2 - 3 ends at 0.
    EXPECT_EQ(1, g.AdjustColor(&d, 1, 61, nullptr, 0));  // +30
    EXPECT_EQ(30, GrayAt(d, 0));
    EXPECT_EQ(255, GrayAt(d, 240));
    EXPECT_EQ(1, g.AdjustColor(&d, 1, -7, nullptr, 0));  // -3, toward zero
    EXPECT_EQ(0, GrayAt(d, 2));
    EXPECT_EQ(7, GrayAt(d, 10));

    unsigned char table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(255 - i);
    CRawImage c = ColorImage(2, 1, BGR{10, 20, 30});
    CColorAdjuster op(&c);
    // The last argument selects the channel. A separate destination gets only that channel, 255 -
    // 30 = 225 for red, whereas in place the other channels keep their values.
    EXPECT_EQ(1, op.AdjustColor(&d, 3, 0, table, 1));  // red only; the rest stays 0
    EXPECT_EQ((BGR{0, 0, 225}), ColorAt(d, 1, 0));
    EXPECT_EQ(1, op.AdjustColor(nullptr, 3, 0, table, 3));  // blue in place
    EXPECT_EQ((BGR{245, 20, 30}), ColorAt(c, 0, 0));
    // A selector that names no channel changes nothing but still returns 1.
    EXPECT_EQ(1, op.AdjustColor(nullptr, 3, 0, table, 9));
    EXPECT_EQ((BGR{245, 20, 30}), ColorAt(c, 0, 0));
    CColorAdjuster opGray(&g);
    // For a gray image the selector 2 is refused; 0 applies the table to the gray values, turning
    // 0 into 255.
    EXPECT_EQ(0, opGray.AdjustColor(nullptr, 3, 0, table, 2));
    EXPECT_EQ(1, opGray.AdjustColor(nullptr, 3, 0, table, 0));
    EXPECT_EQ(255, GrayAt(g, 0));
    EXPECT_EQ(1, opGray.AdjustColor(nullptr, 9, 0, nullptr, 0));
}

TEST(Smoothing, CornerMeanMovesTheBlockUpAndLeft) {
    CRawImage flat = GrayImage(20, 20, 90);
    const CRawImage before = flat;
    EXPECT_EQ(1, flat.coBlurAverage_c(nullptr, 2));
    EXPECT_TRUE(SamePixels(before, flat));

    CRawImage img = GrayImage(20, 20, 180);
    SetGray(img, 10, 10, 0);
    CRawImage ignored = GrayImage(2, 2, 5);
    EXPECT_EQ(1, img.coBlurAverage_c(&ignored, 0));
    EXPECT_EQ(5, GrayAt(ignored, 0, 0));  // the destination is never written
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // Each block's mean is written to its upper left pixel, so the black pixel at (10, 10)
            // affects the results at 8 to 10 both ways. Such a block gives 8 * 180 / 9 = 160.
            const int expected = (x >= 8 && x <= 10 && y >= 8 && y <= 10) ? 160 : 180;
            ASSERT_EQ(expected, GrayAt(img, x, y)) << x << "," << y;
        }
    // The last three rows and columns keep their values.
    CRawImage edge = NoiseGray(9, 9);
    const CRawImage edgeBefore = edge;
    edge.coBlurAverage_c(nullptr, 0);
    // On a side of 9 the last written index is 5, as a block has to start at least 4 before the
    // end; 6 to 8 are checked both as columns and as rows.
    for (int i = 0; i < 9; ++i)
        for (int k = 6; k < 9; ++k) {
            EXPECT_EQ(GrayAt(edgeBefore, k, i), GrayAt(edge, k, i));
            EXPECT_EQ(GrayAt(edgeBefore, i, k), GrayAt(edge, i, k));
        }
    // c and d differing by exactly 1: the centre wins.
    CRawImage near = GrayImage(4, 4, 100);
    SetGray(near, 1, 1, 109);  // d = 901 / 9 = 100, c = 109
    SetGray(near, 2, 2, 101);
    near.coBlurAverage_c(nullptr, 0);
    EXPECT_EQ(101, GrayAt(near, 0, 0));  // block (0,0): d = 910/9 = 101, c = 109 -> 101
}

TEST(Smoothing, CentredMeanOnALargeImageEqualsTheDirectMean) {
    const int w = 5000, h = 5000;
    CRawImage img = NoiseGray(w, h, 7);
    // The image is smoothed in place, so the original values are saved first; a mean taken from
    // the changed image would mix in neighbours already smoothed.
    std::vector<unsigned char> orig(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) orig[static_cast<size_t>(y) * w + x] = GrayAt(img, x, y);
    ASSERT_EQ(1, img.coBlurAverage_c(nullptr, 1));
    auto at = [&](int x, int y) { return orig[static_cast<size_t>(y) * w + x]; };
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int expected = at(x, y);
            // The outer two rows and columns keep their values, although a 3x3 block would already
            // fit one pixel from the edge.
            if (x >= 2 && x <= w - 3 && y >= 2 && y <= h - 3) {
                int s = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) s += at(x + dx, y + dy);
                expected = s / 9;
            }
            // Mismatches are counted and checked once at the end, which keeps 25 million pixels
            // from each raising its own message.
            wrong += GrayAt(img, x, y) != expected;
        }
    EXPECT_EQ(0, wrong);
}

TEST(Smoothing, OtherDepthsAreRefused) {
    CRawImage c = NoiseColor(8, 8);
    const CRawImage before = c;
    CGrayProcessor op(&c);
    // The processor refuses a colour image with 0, while the image's methods for the same
    // operations return 1; in both cases the pixels stay as they were.
    EXPECT_EQ(0, op.coBlurAverage_c(nullptr, 1));
    EXPECT_EQ(0, op.EdgeExtract(nullptr, 0));
    EXPECT_EQ(1, c.coBlurAverage_c(nullptr, 1));
    EXPECT_EQ(1, c.GrayEdgeExtract(nullptr, 2));
    EXPECT_TRUE(SamePixels(before, c));
}

TEST(Edges, ColumnAndRowDifferencesInsideAThreePixelBorder) {
    // The largest value is 110 + 33 = 143, so the slope never wraps in a byte and the differences
    // are the same everywhere.
    CRawImage img = GrayImage(12, 12, [](int x, int y) { return static_cast<uint8_t>(x * 10 + y * 3); });
    CRawImage d;
    CGrayProcessor op(&img);
    ASSERT_EQ(1, op.EdgeExtract(&d, 0));
    EXPECT_EQ(60, GrayAt(d, 5, 5));  // 3 rows x 20
    EXPECT_EQ(0, GrayAt(d, 2, 5));
    EXPECT_EQ(0, GrayAt(d, 9, 5));
    EXPECT_EQ(60, GrayAt(d, 8, 8));
    EXPECT_EQ(0, GrayAt(d, 5, 9));
    ASSERT_EQ(1, op.EdgeExtract(&d, 1));
    // Mode 1 takes the differences between rows: 3 columns x 6 = 18. Mode 2 adds both directions,
    // 60 + 18 = 78, and mode 7, which selects neither, leaves 0.
    EXPECT_EQ(18, GrayAt(d, 5, 5));
    ASSERT_EQ(1, op.EdgeExtract(&d, 2));
    EXPECT_EQ(78, GrayAt(d, 5, 5));
    ASSERT_EQ(1, op.EdgeExtract(&d, 7));
    EXPECT_EQ(0, GrayAt(d, 5, 5));
    // The operation always runs mode 0 in place.
    img.GrayEdgeExtract(&d, 2);
    EXPECT_EQ(60, GrayAt(img, 5, 5));
}

TEST(Gamma, TableFollowsThePowerAndClamps) {
    CRawImage g = GrayImage(256, 1, [](int x, int) { return static_cast<uint8_t>(x); });
    CRawImage d;
    EXPECT_EQ(1, g.GammaCorrection(&d, 1.0f));
    EXPECT_TRUE(SamePixels(g, d));
    // The values fit a power taken over 256, not 255: 128 * 128 / 256 = 64 and 255 * 255 / 256 =
    // 254, so full white loses one level.
    g.GammaCorrection(&d, 2.0f);
    EXPECT_EQ(0, GrayAt(d, 0));
    EXPECT_EQ(64, GrayAt(d, 128));
    EXPECT_EQ(254, GrayAt(d, 255));
    // A negative exponent turns the curve round: 200 would give about 327 and 0 has no finite
    // value, and both must end at 255.
    g.GammaCorrection(&d, -1.0f);
    EXPECT_EQ(255, GrayAt(d, 0));
    EXPECT_EQ(255, GrayAt(d, 200));
    CRawImage bin = BinaryImage(8, 8, [](int, int) { return true; });
    CGammaCorrection op(&bin);
    EXPECT_EQ(0, op.ProcessTo(&d));
    CRawImage c = ColorImage(1, 1, BGR{128, 0, 255});
    c.GammaCorrection(nullptr, 2.0f);
    EXPECT_EQ((BGR{64, 0, 254}), ColorAt(c, 0, 0));
}

TEST(Layers, RedAndDarkPixelsAreSeparated) {
    // Dark columns win where they cross a red row. Red is confined to columns below 60, so with 10
    // red rows of 54 pixels each the expected count is 540.
    auto kind = [](int x, int y) { return (x % 10 == 3) ? 1 : ((y % 9 == 4 && x < 60) ? 2 : 0); };
    CRawImage c = ColorImage(100, 90, [&kind](int x, int y) {
        switch (kind(x, y)) {
        case 1: return BGR{30, 30, 30};    // dark text
        case 2: return BGR{30, 30, 220};   // red
        default: return BGR{200, 200, 200};
        }
    });
    CRawImage red, black;
    int reds = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 100; ++x) reds += kind(x, y) == 2;
    // The return value is the number of red pixels, not a success flag of 1.
    EXPECT_EQ(reds, c.LayerRedBlack(&red, &black));
    ASSERT_EQ(1, red.m_nBitCount);
    EXPECT_EQ(300, black.m_nXDpi);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 100; ++x) {
            ASSERT_EQ(kind(x, y) == 2, BlackAt(red, x, y)) << x << "," << y;
            ASSERT_EQ(kind(x, y) == 1, BlackAt(black, x, y)) << x << "," << y;
        }
    CRawImage g = GrayImage(4, 4, 0);
    EXPECT_EQ(0, g.LayerRedBlack(&red, &black));
}

TEST(TextColor, MeansOfTheTextAndTheBackground) {
    // Thin dark strokes on a light background inside the rectangle.
    const BGR paper{160, 180, 200}, ink{60, 40, 20};
    // The horizontal strokes are two pixels thick and the vertical ones a single pixel, so paper
    // clearly outweighs ink within the rectangle.
    auto stroke = [](int x, int y) {
        return (x >= 20 && x < 100 && (y % 16 == 8 || y % 16 == 9)) || (x % 20 == 10 && y >= 20 && y < 60);
    };
    CRawImage c = ColorImage(120, 80, [&](int x, int y) { return stroke(x, y) ? ink : paper; });
    unsigned long background = 1, text = 2;
    EXPECT_EQ(1, c.ExtractTextColor(tagRECT{10, 10, 110, 70}, background, text));
    // The colour is packed with red in the low byte, green above it and blue in bits 16 to 23. The
    // background must match exactly, while the text colour gets a tolerance.
    EXPECT_EQ((160ul << 16) | (180ul << 8) | 200ul, background);
    // The binariser may take a rim of paper with the strokes: the text
    // colour stays near the ink.
    const int b = static_cast<int>((text >> 16) & 0xFF), g = static_cast<int>((text >> 8) & 0xFF),
              r = static_cast<int>(text & 0xFF);
    EXPECT_NEAR(60, b, 25);
    EXPECT_NEAR(40, g, 25);
    EXPECT_NEAR(20, r, 25);

    // A channel summing to 0 leaves that colour as it was: here blue is 0
    // everywhere, so neither colour is written.
    CRawImage noBlue = ColorImage(120, 80, [&](int x, int y) { return stroke(x, y) ? BGR{0, 40, 20} : BGR{0, 180, 200}; });
    // The start values 5 and 7 are markers: finding them again after the call proves that neither
    // colour was written.
    background = 5;
    text = 7;
    EXPECT_EQ(1, noBlue.ExtractTextColor(tagRECT{0, 0, 120, 80}, background, text));
    EXPECT_EQ(5ul, background);
    EXPECT_EQ(7ul, text);
    CRawImage gray = GrayImage(10, 10, 3);
    EXPECT_EQ(0, gray.ExtractTextColor(tagRECT{0, 0, 5, 5}, background, text));
}

namespace {

// The gray value of one pixel by the table of modes, written plainly.
int ReferenceGray(int mode, int r, int g, int b, int& runningMax) {
    // Each product is divided by 100 on its own, so up to three fractions are lost: (100, 90, 80)
    // gives 30 + 53 + 8 = 91.
    const int lum = r * 30 / 100 + g * 59 / 100 + b * 11 / 100;
    // The lean towards one channel decides first: above 160 is white, below 1 is black, and only
    // between them is the luminance used.
    auto lean = [lum](int f) { return f > 160 ? 255 : (f < 1 ? 0 : lum); };
    // Values from -9 to -1 divide to 0 anyway, as division cuts toward zero. The upper limits 2549
    // and 2559 give the same results, because 2550 to 2559 divide to 255 too.
    auto tenth = [](int v, int top) { return v < -9 ? 0 : (v > top ? 255 : v / 10); };
    switch (mode) {
    case 0: {
        if (r - b > 20 && r - g > 20) return r;
        const int v = (256 * g + 77 * b - 51 * r) >> 8;
        return v < 0 ? 0 : (v > 255 ? 255 : v);
    }
    case 1: return r;
    case 2: return g;
    case 3: return b;
    case 4: {
        const int hi = std::max(g, b);
        // The maximum is raised before it is used, so a pixel that is not reddish can never get
        // less than its own max(G, B).
        runningMax = std::max(runningMax, hi);
        return r < hi ? runningMax : std::min(g, b);
    }
    case 5: return lean(3 * r - g - b);
    case 6: return lean(3 * g - r - b);
    case 7: return lean(3 * b - r - g);
    case 8: {
        const int f = 3 * b - r - g;
        if (f > 160) return 255;
        if (f < 1) return 0;
        // The green test comes after both limits, so 245 is given only for a lean of 1 to 160:
        // (50, 100, 100) has a lean of 150 and 150 < 195.
        return b + r >= 2 * g - 5 ? lum : 245;
    }
    case 9: return lean(b >= r ? 3 * b - g - r : 3 * r - b - g);
    case 10:
        // Pure white is caught before the weights are applied and gives 245, which makes it darker
        // than some slightly gray colours.
        if (r == 255 && g == 255 && b == 255) return 245;
        return static_cast<int>(0.587 * g + 0.299 * r + 0.114 * b);
    case 11: return std::min(r, std::min(g, b));
    case 12: return tenth(10 * g + 3 * b - 2 * r, 2559);
    case 13: {
        // The deviation is computed in float but the weighted sum below in double; changing either
        // type could move a colour across a limit or a whole number.
        const float mean = static_cast<float>(r + g + b) / 3.0f;
        const float dr = r - mean, dg = g - mean, db = b - mean;
        const float sd = std::sqrt((dr * dr + dg * dg + db * db) / 3.0f);
        if (sd > 45.0f || r > 90 || g > 110 || b > 110) return 255;
        return static_cast<int>(0.587 * g + 0.299 * r + 0.114 * b);
    }
    case 14:
        if (b - g > 20 && b - r > 20) return r;
        return tenth(10 * g + 3 * b - 2 * r, 2549);
    // The weights add up to the power of two that is shifted out, 128 here, 16384 in mode 16 and
    // 256 in the default, so white stays 255 in each.
    case 15: return (75 * g + 15 * r + 38 * b) >> 7;
    case 16: return (9617 * g + 4899 * r + 1868 * b) >> 14;
    default: return (150 * g + 77 * r + 29 * b) >> 8;
    }
}

}  // namespace

TEST(ColorToGray, WideRowsOfEveryModeMatchThePixelRule) {
    // Rows of 1000 pixels run the blocked (vectorised) loop and its tail;
    // the colours step through every channel with odd strides.
    const int w = 1000, h = 131;
    CRawImage c = ColorImage(w, h, [](int x, int y) {
        return BGR{uint8_t((x * 7 + y * 3) & 255), uint8_t((x * 13 + y * 5) & 255), uint8_t((x * 3 + y * 11) & 255)};
    });
    for (int mode = -1; mode <= 17; ++mode) {
        CRawImage d;
        ASSERT_EQ(1, c.TrueColorToGray(&d, mode));
        // A fresh maximum for each mode, declared outside the row loop because mode 4 carries it
        // from one row to the next.
        int runningMax = 0, wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const BGR p = ColorAt(c, x, y);
                wrong += GrayAt(d, x, y) != ReferenceGray(mode, p.r, p.g, p.b, runningMax);
            }
        EXPECT_EQ(0, wrong) << "mode " << mode;
    }
}

TEST(ColorToGray, OddSizesOfEveryModeMatchThePixelRuleAndClearThePadding) {
    // Single rows and columns and widths off every vector length; the
    // destination is reused with stale pixels, which must all be rewritten,
    // and the bytes past each row's pixels stay 0.
    const int sizes[][2] = {{1, 1}, {1, 9}, {9, 1}, {7, 3}, {31, 2}, {33, 3}, {65, 2}, {97, 1}, {130, 2}};
    for (const auto& s : sizes) {
        CRawImage c = ColorImage(s[0], s[1], [](int x, int y) {
            return BGR{uint8_t((x * 37 + y * 101) & 255), uint8_t((x * 59 + y * 7) & 255),
                       uint8_t((x * 11 + y * 83 + 40) & 255)};
        });
        for (int mode = -1; mode <= 17; ++mode) {
            CRawImage d;
            d.Init(s[0], s[1], 8, 300);
            std::memset(d.m_lpBits, 0xA5, static_cast<size_t>(d.m_nLineBytes) * s[1]);
            ASSERT_EQ(1, c.TrueColorToGray(&d, mode));
            int runningMax = 0;
            for (int y = 0; y < s[1]; ++y) {
                for (int x = 0; x < s[0]; ++x) {
                    const BGR p = ColorAt(c, x, y);
                    ASSERT_EQ(ReferenceGray(mode, p.r, p.g, p.b, runningMax), GrayAt(d, x, y))
                        << s[0] << "x" << s[1] << " mode " << mode << " at " << x << "," << y;
                }
                // The padding was filled with 0xA5 as well, so a 0 here shows that the conversion
                // cleared it.
                for (int x = s[0]; x < d.m_nLineBytes; ++x) ASSERT_EQ(0, d.m_lpRows[y][x]) << "padding " << x;
            }
        }
    }
}

TEST(Smoothing, CornerMeanOfOddSizesEqualsTheBlockRule) {
    // Widths off every vector length, single rows and columns (unchanged),
    // and noise dense in pairs whose mean and centre differ by 1.
    const int sizes[][2] = {{1, 7}, {7, 1}, {3, 9}, {4, 4}, {5, 31}, {33, 6}, {37, 5}, {70, 9}, {131, 4}};
    for (const auto& s : sizes)
        for (int seed : {3, 11}) {
            const int w = s[0], h = s[1];
            CRawImage img = NoiseGray(w, h, seed);
            // Keeping two bits of the noise leaves only the levels 100 to 103, so a centre one
            // away from its mean turns up often; in full-range noise it would be rare.
            if (seed == 11)
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) SetGray(img, x, y, 100 + (GrayAt(img, x, y) & 3));
            const CRawImage orig = img;
            img.coBlurAverage_c(nullptr, 0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    int expected = GrayAt(orig, x, y);
                    // A side below 4 leaves no pixel to write, so sizes such as 3x9 must come back
                    // unchanged; 4x4 has exactly one, at (0, 0).
                    if (y <= h - 4 && x <= w - 4) {
                        int sum = 0;
                        for (int dy = 0; dy < 3; ++dy)
                            for (int dx = 0; dx < 3; ++dx) sum += GrayAt(orig, x + dx, y + dy);
                        const int d = sum / 9, c = GrayAt(orig, x + 1, y + 1);
                        // A centre of 101 with a mean of 100 stays 101, while a centre of 109 with
                        // a mean of 101 becomes 101.
                        expected = std::abs(c - d) == 1 ? c : d;
                    }
                    ASSERT_EQ(expected, GrayAt(img, x, y)) << w << "x" << h << " at " << x << "," << y;
                }
        }
}

TEST(ColorToGray, DoublePrecisionModesOnEveryCriticalColour) {
    // Mode 10's double weights land on a whole number exactly where
    // 587 G + 299 R + 114 B is a multiple of 1000 (white included), and mode
    // 13's deviation test decides only for R <= 90, G, B <= 110: every such
    // colour, a row width off the vector lengths.
    std::vector<BGR> colours;
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b)
                if ((587 * g + 299 * r + 114 * b) % 1000 == 0 || (r <= 91 && g <= 111 && b <= 111))
                    colours.push_back(BGR{uint8_t(b), uint8_t(g), uint8_t(r)});
    // The height is rounded up so that the last colours get a row of their own; the rest of that
    // row is filled with white.
    const int w = 1000, h = static_cast<int>((colours.size() + w - 1) / w);
    CRawImage c = ColorImage(w, h, [&](int x, int y) {
        const size_t i = static_cast<size_t>(y) * w + x;
        return i < colours.size() ? colours[i] : BGR{255, 255, 255};
    });
    for (int mode : {10, 13}) {
        CRawImage d;
        ASSERT_EQ(1, c.TrueColorToGray(&d, mode));
        int wrong = 0, runningMax = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const BGR p = ColorAt(c, x, y);
                wrong += GrayAt(d, x, y) != ReferenceGray(mode, p.r, p.g, p.b, runningMax);
            }
        EXPECT_EQ(0, wrong) << "mode " << mode;
    }
}

TEST(ColorToGray, IntegerWeightModesOverEveryGreenAndRed) {
    // Every green and red beside the darkest, a middle and the brightest
    // blue: the largest weighted sums, where 16-bit partial sums would
    // overflow or saturate first.
    for (int b : {0, 131, 255}) {
        // Red runs along the row and green down the image, which is why x and y are passed below
        // as red and green.
        CRawImage c = ColorImage(256, 256, [b](int x, int y) { return BGR{uint8_t(b), uint8_t(y), uint8_t(x)}; });
        // For white the weighted sums are 65280 in the default mode, 32640 in mode 15 and 4177920
        // in mode 16: the first is too large for a signed 16-bit value, the last for any 16-bit
        // value.
        for (int mode : {-1, 15, 16}) {
            CRawImage d;
            ASSERT_EQ(1, c.TrueColorToGray(&d, mode));
            int wrong = 0, runningMax = 0;
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x) wrong += GrayAt(d, x, y) != ReferenceGray(mode, x, y, b, runningMax);
            EXPECT_EQ(0, wrong) << "mode " << mode << " blue " << b;
        }
    }
}
