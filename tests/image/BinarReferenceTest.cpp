// The window binarisers against plain, slow forms of their rules: every
// window summed pixel by pixel, no integral images, rings or vectorised
// passes.
#include <math.h>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "image/binarise/BlockBinary.h"
#include "image/binarise/ConThld.h"
#include "image/binarise/Niblack.h"
#include "image/binarise/Otsu.h"
#include "image/binarise/Sauvola.h"
#include "image/binarise/Willner.h"
#include "support/BinarImages.h"

using binartest::BitRows;
using binartest::GrayRows;

namespace {

// One quadrant of a symmetric 7x7 smoothing kernel, indexed by the absolute row and column
// offsets. The full kernel sums to 32893, just over 2^15; the cells whose offsets add to an even
// number sum to 16473, just over 2^14. Those two sums go with the two shifts in SlowBlock.
const int kKernel[4][4] = {
    {2113, 1807, 1056, 234},
    {1807, 1549, 915, 211},
    {1056, 915, 540, 117},
    {234, 211, 117, 23},
};

// Smooths the image, takes the darkest and brightest smoothed value of each 8x8 block, turns
// blocks with enough contrast into thresholds, spreads these to their neighbours, and finally
// compares a 3x3 weighted mean of the original pixels with the block's threshold. Returns one byte
// per pixel, 1 for ink.
std::vector<uint8_t> SlowBlock(const GrayRows& g) {
    const int W = g.width(), H = g.height();
    const int bw = (W + 7) / 8, bh = (H + 7) / 8;
    std::vector<int> lo(bw * bh, 0), hi(bw * bh, 0);
    // i is the top row of the 7-row kernel, whose centre is row i + 3, yet the value is booked
    // under block row i / 8. Rows 0 to 7 of block row 0 thus hold values centred on rows 3 to 10.
    // Below 7 rows the loop never runs, lo and hi stay 0 and the fallback threshold decides the
    // image.
    for (int i = 0; i < H - 6; ++i) {
        // Only block rows that a kernel position reaches get the 255/0 start for the minimum and
        // maximum. The others keep 0/0, which reads as no contrast further down.
        if (i % 8 == 0)
            for (int c = 0; c < bw; ++c) lo[(i / 8) * bw + c] = 255, hi[(i / 8) * bw + c] = 0;
        for (int x = 0; x < W; ++x) {
            const bool edge = x < 3 || x >= W - 3;
            int sum = 0;
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx) {
                    // Away from the left and right edges only the checkerboard half of the kernel
                    // counts, so the shift below is 14 instead of 15. In the three columns at
                    // either side the whole kernel is used, with columns clamped into the image.
                    if (!edge && (dy + dx) % 2 != 0) continue;
                    const int cx = std::min(std::max(x + dx, 0), W - 1);
                    sum += kKernel[std::abs(dy)][std::abs(dx)] * g.at(cx, i + 3 + dy);
                }
            // The clamp matters for the half kernel: a flat area of 255 gives 255 * 16473 >> 14 =
            // 256. The full kernel gives 255 * 32893 >> 15 = 255.
            const int v = std::min(edge ? sum >> 15 : sum >> 14, 255);
            int& l = lo[(i / 8) * bw + x / 8];
            int& h = hi[(i / 8) * bw + x / 8];
            l = std::min(l, v);
            h = std::max(h, v);
        }
    }
    std::vector<int> t(bw * bh);
    // 0 marks a block without a threshold. It can't be mistaken for a real one, since a contrast
    // above 40 puts the midpoint at 20 or more. For example, lo 60 and hi 200 give 130, while lo
    // 180 and hi 220 give 0.
    for (int b = 0; b < bw * bh; ++b) t[b] = hi[b] - lo[b] <= 40 ? 0 : (lo[b] + hi[b]) / 2;
    // Each pass reads t and writes next, so the order of the blocks has no influence. The first
    // two passes also average blocks that already have a threshold; from the third on only empty
    // blocks are filled, and the loop ends once a pass fills none.
    for (int pass = 1; pass <= 100; ++pass) {
        std::vector<int> next(t);
        bool changed = false;
        for (int r = 0; r < bh; ++r)
            for (int c = 0; c < bw; ++c) {
                if (t[r * bw + c] != 0 && pass > 2) continue;
                int sum = 0, n = 0;
                for (int rr = r - 1; rr <= r + 1; ++rr)
                    for (int cc = c - 1; cc <= c + 1; ++cc)
                        if (rr >= 0 && rr < bh && cc >= 0 && cc < bw && t[rr * bw + cc]) sum += t[rr * bw + cc], ++n;
                // At least two thresholds in the 3x3 neighbourhood, the block itself included, are
                // needed, so a lone threshold doesn't spread. The mean is rounded to nearest: 100
                // and 131 give (231 + 1) / 2 = 116.
                if (n >= 2) next[r * bw + c] = (sum + n / 2) / n, changed = true;
            }
        t = next;
        if (!changed) break;
    }
    std::vector<uint8_t> out(W * H, 0);
    // The first and last rows stay white because the 3x3 mean needs a row above and below; an
    // image of one or two rows comes out blank.
    for (int y = 1; y < H - 1; ++y)
        for (int x = 0; x < W; ++x) {
            const int thr = t[(y / 8) * bw + x / 8] ? t[(y / 8) * bw + x / 8] : 128;
            auto col = [&](int cx) { return g.at(cx, y - 1) + 2 * g.at(cx, y) + g.at(cx, y + 1); };
            // The weights 1-2-1 in both directions add up to 16, hence the comparison with 16 *
            // thr. The border forms keep that total: two columns of weight 4 are doubled, and a
            // single column is taken four times. Width 1 must be tested before x == 0, which would
            // read column 1.
            int s;
            if (x > 0 && x < W - 1)
                s = col(x - 1) + 2 * col(x) + col(x + 1);
            else if (W == 1)
                s = 4 * col(0);
            else
                s = x == 0 ? 2 * (col(0) + col(1)) : 2 * (col(W - 2) + col(W - 1));
            out[y * W + x] = s < 16 * thr;
        }
    return out;
}

// Reflects with the edge pixel repeated: for n = 30, -1 gives 0, -3 gives 2 and 31 gives 28. It
// folds once only, so i must lie between -n and 2n - 1; a window reaching further would still give
// an index outside the image.
int Mirror(int i, int n) { return i < 0 ? -i - 1 : (i >= n ? 2 * n - i - 1 : i); }

// Compares each pixel with the means of a wide and a narrow window around it, under one of two
// rules picked by layout. The window sizes come from the caller; both must be at least 1, as they
// form the divisors.
std::vector<uint8_t> SlowTwoWindows(const GrayRows& g, NiblackWindows w, bool layout) {
    const int W = g.width(), H = g.height(), R = w.big, c = w.small;
    auto e = [&](int x, int y) { return g.at(Mirror(x, W), Mirror(y, H)); };
    std::vector<uint8_t> out(W * H, 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int big = 0, small = 0, n9 = 0;
            // The wide window is centred, 2R - 1 pixels a side. The narrow one below has an even
            // side of 2c, running from -c + 1 to c, so it reaches one pixel further right and down
            // than left and up.
            for (int dy = -R + 1; dy <= R - 1; ++dy)
                for (int dx = -R + 1; dx <= R - 1; ++dx) big += e(x + dx, y + dy);
            for (int dy = -c + 1; dy <= c; ++dy)
                for (int dx = -c + 1; dx <= c; ++dx) small += e(x + dx, y + dy);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) n9 += e(x + dx, y + dy);
            const int B = big / ((2 * R - 1) * (2 * R - 1)), S = small / (4 * c * c), p = g.at(x, y);
            // The wide limit wraps as a byte: a mean of 4 gives (4 - 10) & 255 = 250, so in very
            // dark surroundings that test lets nearly everything through and the narrow mean
            // decides. In (3 * p + n9) / 12 the centre pixel counts four times, once of them
            // inside n9. The layout rule compares strictly, the other one includes equality.
            out[y * W + x] = layout ? (p < ((B - 10) & 255) && p < S - 6 && (3 * p + n9) / 12 < S - 6)
                                    : (p <= ((B - 5) & 255) && p <= S + 4);
        }
    return out;
}

// Works in two stages: a local threshold from mean and deviation splits paper from ink, then a
// paper surface is estimated under the ink and a pixel stays ink only if it is dark enough against
// that surface. The mix of float and double is part of the rule, since a different rounding can
// flip pixels. rootTable selects the deviation as a whole-number root.
std::vector<uint8_t> SlowSauvola(const GrayRows& g, bool rootTable) {
    const int W = g.width(), H = g.height(), r = 20;
    std::vector<uint8_t> bg(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // At most 41 * 41 pixels enter, so the sum of squares stays below 1681 * 65025, about
            // 109 million, and fits 32 bits.
            uint32_t s1 = 0, s2 = 0, n = 0;
            for (int yy = std::max(y - r, 0); yy <= std::min(y + r, H - 1); ++yy)
                for (int xx = std::max(x - r, 0); xx <= std::min(x + r, W - 1); ++xx)
                    s1 += g.at(xx, yy), s2 += g.at(xx, yy) * g.at(xx, yy), ++n;
            const float f1 = static_cast<float>(s1), f2 = static_cast<float>(s2), fn = static_cast<float>(n);
            const float mean = f1 / fn;
            // A single pixel would give 0 / 0 with the n - 1 divisor, so that case divides by 1.
            // Sums of squares above 2^24 are rounded in float, which can push a flat window's
            // variance slightly below 0; the maximum keeps the root defined.
            const float var = std::max((f2 - f1 * f1 / fn) / (n < 2 ? 1.0f : fn - 1.0f), 0.0f);
            // Truncates twice: a variance of 150.7 becomes 150 and its root 12.25 becomes 12,
            // where sqrtf would keep 12.28. From 16384 up the exact root is used in either mode.
            const float dev = (rootTable && var < 16384) ? static_cast<float>(static_cast<int>(sqrt(static_cast<int>(var))))
                                                         : sqrtf(var);
            // A flat window puts the threshold at 0.8 of its mean, a deviation of 128 at the mean
            // itself. With mean 150 and deviation 64 it is 135. A pixel equal to the threshold
            // counts as paper.
            const float t = static_cast<float>(mean * (1.0 + 0.2 * (dev / 128.0 - 1.0)));
            bg[y * W + x] = t <= g.at(x, y);
        }
    std::vector<int> surface(W * H);
    uint32_t distance = 0;
    uint32_t nb = 0, sb = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Row 0 and column 0 are left out of the paper count and sum, though their pixels are
            // still marked as paper and keep their own value as surface.
            if (bg[y * W + x] && x > 0 && y > 0) nb++, sb += g.at(x, y);
            if (bg[y * W + x]) {
                surface[y * W + x] = g.at(x, y);
                continue;
            }
            uint32_t n = 0, s = 0;
            // The lower bounds are exclusive, giving 40 x 40 pixels inside the image rather than
            // 41 x 41, and near the top and left the window skips row 0 and column 0. Without any
            // paper in it the surface is 0.
            for (int yy = std::max(y - 20, 0) + 1; yy <= std::min(y + 20, H - 1); ++yy)
                for (int xx = std::max(x - 20, 0) + 1; xx <= std::min(x + 20, W - 1); ++xx)
                    if (bg[yy * W + xx]) ++n, s += g.at(xx, yy);
            surface[y * W + x] = n ? static_cast<int>(s / n) : 0;
            // The sum is unsigned, so a surface 30 darker than the pixel is added modulo 2^32 and
            // takes 30 off a total that is at least that large.
            distance += static_cast<uint32_t>(surface[y * W + x] - g.at(x, y));
        }
    // The divisor can't be 0: pixel (0, 0) is never part of nb, so nb is less than W * H.
    const double delta = static_cast<double>(distance) / static_cast<double>(W * H - static_cast<int>(nb));
    double b = nb ? static_cast<double>(sb) / nb : static_cast<double>(sb);
    // b divides in the exponent below, so an image with no counted paper, or with wholly black
    // paper, uses 1.
    if (b < 1e-8) b = 1;
    std::vector<uint8_t> out(W * H);
    for (int i = 0; i < W * H; ++i) {
        const int L = surface[i];
        // Scales the required gap with the brightness of the surface, between 0.8 and 1 times 0.7
        // * delta. With L equal to b the exponent is -2 and the factor about 0.976, so a delta of
        // 40 gives d = 27.3 and ink needs a gap of at least 28.
        const float ex = static_cast<float>(-4.0 * L / (b * 0.5) + 2.0 * 1.5 / 0.5);
        const float d = static_cast<float>(delta * 0.7) * static_cast<float>(0.2 / (1.0 + exp(ex)) + 0.8);
        // For paper the surface is the pixel itself, so the gap is 0 and it stays white. This
        // stage can therefore only remove ink found by the first one, never add any.
        out[i] = surface[i] - g.at(i % W, i / W) > static_cast<int>(d);
    }
    return out;
}

// Marks a pixel as ink when it is below 82% of the mean around it. The half window is 9 below 288
// rows and H / 32 from there on; the width has no say in it.
std::vector<uint8_t> SlowWillner(const GrayRows& g) {
    const int W = g.width(), H = g.height(), a = H < 288 ? 9 : H / 32;
    std::vector<uint8_t> out(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int y0 = std::max(y - a, 0), y1 = std::min(y + a, H - 1);
            const int x0 = std::max(x - a, 0), x1 = std::min(x + a, W - 1);
            int64_t s = 0;
            for (int yy = y0 + 1; yy <= y1; ++yy)
                for (int xx = x0 + 1; xx <= x1; ++xx) s += g.at(xx, yy);
            // Both sides are multiplied by the area to avoid dividing. The area matches the
            // window's exclusive lower bounds: 18 * 18 = 324 away from the edges. A mean of 200
            // gives 64800 * 82 / 100 = 53136, so 163 is ink and 164 is not. With a single row or
            // column the area and sum are 0 and everything is white.
            out[y * W + x] = static_cast<int64_t>(y1 - y0) * (x1 - x0) * g.at(x, y) < s * 82 / 100;
        }
    return out;
}

// Runs a binariser through the call order shared by the classes tested here: gray rows, output
// rows, then Binarize. The snapshot has the layout of the slow forms' results, one value per
// pixel, row by row, so the vectors compare directly.
template <typename B>
std::vector<uint8_t> Fast(B& b, GrayRows& g) {
    BitRows out(g.width(), g.height());
    b.SetGrayImgBuf(g.width(), g.height(), g.rows());
    b.SetBzImgBuf(g.width(), g.height(), out.rows());
    b.Binarize();
    return out.Snapshot();
}

// Values run from lo to lo + span - 1. The generator state carries on from pixel to pixel and
// starts at a fixed seed, so a failure can be repeated.
GrayRows Noise(int w, int h, uint32_t seed, int lo, int span) {
    uint32_t s = seed;
    return GrayRows::Painted(w, h, [&](int, int) { return lo + static_cast<int>(binartest::NextRandom(s) % span); });
}

GrayRows TextCrop(int w, int h) {
    const binartest::TextPage page = binartest::DrawTextPage(w, h, 3);
    return GrayRows::Painted(w, h, [&](int x, int y) { return page.gray[y * w + x]; });
}

}  // namespace

TEST(BinarReference, BlockContrastMatchesTheSlowForm) {
    // Heights below 7 leave no room for the kernel and height 7 leaves one position. Widths up to
    // 6 use the full kernel throughout; at width 7 only column 3 uses the half kernel.
    const int sizes[][2] = {{1, 1}, {1, 20}, {2, 9}, {3, 7}, {5, 5}, {6, 7}, {7, 7}, {8, 8}, {13, 17}, {64, 33}, {131, 70}};
    for (const auto& s : sizes) {
        for (int pattern = 0; pattern < 3; ++pattern) {
            // The second pattern stays within 100 to 159, so smoothing can leave blocks at a
            // contrast of 40 or less, which brings in the neighbour filling and the fallback of
            // 128.
            GrayRows g = pattern == 0   ? Noise(s[0], s[1], 11 + s[0], 0, 256)
                         : pattern == 1 ? Noise(s[0], s[1], 5 + s[1], 100, 60)
                                        : TextCrop(s[0], s[1]);
            CBlockBinary b;
            ASSERT_EQ(SlowBlock(g), Fast(b, g)) << s[0] << "x" << s[1] << " pattern " << pattern;
        }
    }
    GrayRows page = TextCrop(400, 240);
    CBlockBinary b;
    EXPECT_EQ(SlowBlock(page), Fast(b, page));
}

TEST(BinarReference, TwoWindowFormsMatchTheSlowForm) {
    struct Case {
        bool layout;
        int width, height;
    } cases[] = {{false, 60, 50}, {false, 30, 40}, {false, 45, 30}, {true, 60, 30}, {true, 12, 900}, {true, 33, 25}};
    for (const Case& c : cases) {
        for (int pattern = 0; pattern < 2; ++pattern) {
            GrayRows g = pattern ? TextCrop(c.width, c.height) : Noise(c.width, c.height, 9, 0, 256);
            // The slow form takes its sizes from the class itself, so this test checks the pixel
            // rule, not the choice of windows. A change to that choice shows here only if big
            // drops below 5.
            const NiblackWindows w = c.layout ? CNiblackBinaryLayout::Windows(c.width, c.height)
                                              : CNiblackBinaryLab::Windows(c.width, c.height);
            ASSERT_GE(w.big, 5);
            std::vector<uint8_t> fast;
            if (c.layout) {
                CNiblackBinaryLayout b;
                fast = Fast(b, g);
            } else {
                CNiblackBinaryLab b;
                fast = Fast(b, g);
            }
            ASSERT_EQ(SlowTwoWindows(g, w, c.layout), fast) << c.layout << " " << c.width << "x" << c.height;
        }
    }
}

TEST(BinarReference, SauvolaRootTableOnlyAbove300Rows) {
    // Faint text over textured paper (so that small changes of the
    // deviation move pixels across the final decision); the rows from 280
    // on are plain.
    auto paint = [](int x, int y) {
        if (y >= 280) return 180;
        // The seed depends on x and y alone, so both images have the same first 300 rows and
        // differ just in having one more row.
        uint32_t s = static_cast<uint32_t>(x * 7919 + y * 104729 + 310);
        const int paper = 120 + static_cast<int>(binartest::NextRandom(s) % 80);
        return (x % 9 < 2 && y % 14 < 10) ? paper - 60 : paper;
    };
    GrayRows rows300 = GrayRows::Painted(40, 300, paint);
    GrayRows rows301 = GrayRows::Painted(40, 301, paint);
    CSauvolaBinary a, b;
    const std::vector<uint8_t> fast300 = Fast(a, rows300), fast301 = Fast(b, rows301);
    EXPECT_EQ(SlowSauvola(rows300, false), fast300);
    EXPECT_EQ(SlowSauvola(rows301, true), fast301);
    // The table changes this image's result.
    EXPECT_NE(SlowSauvola(rows301, false), fast301);
}

TEST(BinarReference, IntegralMeanMatchesTheSlowForm) {
    // The 300-row image takes the H / 32 branch, but 300 / 32 is still 9. The window first grows
    // at 320 rows.
    const int sizes[][2] = {{1, 1}, {5, 3}, {19, 19}, {20, 40}, {70, 33}, {64, 300}};
    for (const auto& s : sizes) {
        GrayRows g = s[0] == 70 ? TextCrop(s[0], s[1]) : Noise(s[0], s[1], 21, 0, 256);
        CWillnerBinary w;
        ASSERT_EQ(SlowWillner(g), Fast(w, g)) << s[0] << "x" << s[1];
    }
}

TEST(BinarReference, RunLengthHistogramMatchesTheSlowForm) {
    // Runs continue across row ends; a bright pixel closes the run in front
    // of it, bright after bright counting in bin 0. Spans of 256 give short
    // runs, spans of 34 long ones across words and rows.
    const int widths[] = {1, 7, 63, 64, 65, 130, 200, 333};
    // At 0 and below every pixel is bright, so bin 0 gets w * 9; at 256 none is, so no run closes
    // and the histogram stays empty. With span 34, threshold 33 leaves just the value 33 bright,
    // about one pixel in 34.
    const int thresholds[] = {-5, 0, 1, 33, 100, 128, 255, 256};
    for (int w : widths) {
        for (int span : {256, 34}) {
            GrayRows g = Noise(w, 9, 31 + w, 0, span);
            for (int t : thresholds) {
                int32_t slow[256] = {0};
                int64_t run = 0;
                for (int y = 0; y < g.height(); ++y)
                    for (int x = 0; x < w; ++x) {
                        if (g.at(x, y) < t) {
                            ++run;
                        } else {
                            // The bin is the run's length: dark, dark, bright, bright adds one to
                            // bin 2 and one to bin 0. Runs of 256 or more are dropped, as is a run
                            // still open at the last pixel.
                            if (run < 256) ++slow[run];
                            run = 0;
                        }
                    }
                // These arrays are not cleared here, so the functions must set all 256 bins,
                // including those that stay at 0.
                int32_t fast[256], paired[2][256];
                RunLengthHistogram(g.rows(), w, g.height(), t, fast);
                // Two thresholds in one pass give each its own histogram.
                const int both[2] = {t, 100};
                int32_t* hists[2] = {paired[0], paired[1]};
                RunLengthHistograms(g.rows(), w, g.height(), both, 2, hists);
                int32_t second[256];
                RunLengthHistogram(g.rows(), w, g.height(), 100, second);
                for (int i = 0; i < 256; ++i) {
                    ASSERT_EQ(slow[i], fast[i]) << w << " " << span << " " << t << " bin " << i;
                    ASSERT_EQ(slow[i], paired[0][i]) << w << " " << span << " " << t << " bin " << i;
                    ASSERT_EQ(second[i], paired[1][i]) << w << " " << span << " " << t << " bin " << i;
                }
            }
        }
    }
}

namespace {

// Odd shapes: single rows and columns, widths off every vector length, and
// images just over the 300 rows where the root table starts.
const int kOddSizes[][2] = {{1, 1},  {1, 57},  {57, 1},  {2, 3},   {7, 9},   {31, 17},  {33, 45},
                            {65, 41}, {100, 37}, {129, 70}, {3, 310}, {67, 303}, {1, 320}, {300, 2}};

GrayRows OddImage(int w, int h, int pattern) {
    if (pattern == 0) return Noise(w, h, 3 + w * 31 + h, 0, 256);
    if (pattern == 1) return Noise(w, h, 7 + w + h * 17, 140, 50);
    return TextCrop(w, h);
}

}  // namespace

// Links three forms: the slow one checks BinarizePlain, which in turn checks Binarize. The slow
// form is limited to 70 rows, where the root table is off; for taller images only the plain and
// fast forms are compared.
TEST(BinarReference, SauvolaMatchesItsPlainForm) {
    for (const auto& s : kOddSizes)
        for (int pattern = 0; pattern < 3; ++pattern) {
            GrayRows g = OddImage(s[0], s[1], pattern);
            BitRows plain(g.width(), g.height());
            CSauvolaBinary a, b;
            a.SetGrayImgBuf(g.width(), g.height(), g.rows());
            a.SetBzImgBuf(g.width(), g.height(), plain.rows());
            ASSERT_EQ(1, a.BinarizePlain());
            ASSERT_EQ(plain.Snapshot(), Fast(b, g)) << s[0] << "x" << s[1] << " pattern " << pattern;
            if (s[1] <= 70) {
                ASSERT_EQ(SlowSauvola(g, false), plain.Snapshot()) << s[0] << "x" << s[1];
            }
        }
    // The root of a truncated variance, as the table holds it.
    for (int i = 0; i < 16384; ++i)
        ASSERT_EQ(static_cast<int>(sqrt(static_cast<double>(i))), static_cast<int>(sqrtf(static_cast<float>(i)))) << i;
}

TEST(BinarReference, IntegralMeanMatchesItsPlainForm) {
    std::vector<std::pair<int, int>> sizes;
    for (const auto& s : kOddSizes) sizes.push_back({s[0], s[1]});
    sizes.push_back({45, 700});  // a half window of 21
    sizes.push_back({701, 33});
    for (const auto& s : sizes)
        for (int pattern = 0; pattern < 3; ++pattern) {
            GrayRows g = OddImage(s.first, s.second, pattern);
            BitRows plain(g.width(), g.height());
            CWillnerBinary a, b;
            a.SetGrayImgBuf(g.width(), g.height(), g.rows());
            a.SetBzImgBuf(g.width(), g.height(), plain.rows());
            ASSERT_EQ(1, a.BinarizePlain());
            ASSERT_EQ(plain.Snapshot(), Fast(b, g)) << s.first << "x" << s.second << " pattern " << pattern;
        }
}

TEST(BinarReference, RowBitsAndHistogramsFollowThePixelRule) {
    // Widths off every vector length; noise, long equal runs and mixtures
    // of two levels (paper and ink) with a few others.
    const int widths[] = {1, 7, 8, 31, 32, 33, 63, 64, 65, 100, 130, 257};
    for (int w : widths)
        for (int pattern = 0; pattern < 3; ++pattern) {
            uint32_t seed = static_cast<uint32_t>(w * 7 + pattern);
            std::vector<unsigned char> px(static_cast<size_t>(w));
            for (int x = 0; x < w; ++x) {
                const uint32_t r = binartest::NextRandom(seed);
                px[x] = pattern == 0 ? static_cast<unsigned char>(r & 255)
                                     : pattern == 1 ? static_cast<unsigned char>(x < w / 2 ? 230 : 200)
                                                    : static_cast<unsigned char>(r % 5 == 0 ? 110 : (r % 17 == 0 ? r >> 24 : 230));
            }
            int64_t hist[256], expectHist[256] = {0};
            // The same row is passed twice, so each pixel must count 2.
            unsigned char* rows[2] = {px.data(), px.data()};
            binrows::Histogram(rows, w, 2, hist);
            for (int x = 0; x < w; ++x) expectHist[px[x]] += 2;
            for (int i = 0; i < 256; ++i) ASSERT_EQ(expectHist[i], hist[i]) << w << " " << pattern << " bin " << i;

            for (int t : {-1, 0, 1, 77, 128, 200, 230, 255, 256}) {
                // The buffers start with a mixed pattern so that bits a call fails to write show
                // up as wrong pixels.
                std::vector<unsigned char> bits((w + 7) / 8, 0xA5);
                std::vector<uint64_t> words((w + 63) / 64, 0x5A5A);
                binrows::BelowRow(px.data(), w, t, bits.data());
                binrows::DarkWords(px.data(), w, t, words.data());
                // Runs to the end of the last byte: at width 33 the bits 33 to 39 must be white
                // too. Bytes hold the leftmost pixel in the highest bit, words in the lowest; the
                // unused bits of the last word are not checked.
                for (int x = 0; x < (w + 7) / 8 * 8; ++x) {
                    const bool black = x < w && px[x] < t;
                    ASSERT_EQ(black, (bits[x >> 3] & (0x80 >> (x & 7))) != 0) << w << " " << pattern << " t " << t << " x " << x;
                }
                for (int x = 0; x < w; ++x) ASSERT_EQ(px[x] < t, ((words[x >> 6] >> (x & 63)) & 1) != 0) << w << " t " << t;
                for (int ceiling : {128, 200, 229, 254, 255}) {
                    std::vector<unsigned char> flat(px);
                    // Pixels strictly above the ceiling become 150 before the threshold is
                    // applied, so flattening can turn paper black: 230 with ceiling 200 and
                    // threshold 200 becomes 150 and is below it. A pixel equal to the ceiling is
                    // kept.
                    binrows::FlattenBelowRow(flat.data(), w, ceiling, 150, t, bits.data());
                    for (int x = 0; x < (w + 7) / 8 * 8; ++x) {
                        const int v = x < w ? (px[x] > ceiling ? 150 : px[x]) : 0;
                        if (x < w) {
                            ASSERT_EQ(v, flat[x]) << w << " ceiling " << ceiling << " x " << x;
                        }
                        ASSERT_EQ(x < w && v < t, (bits[x >> 3] & (0x80 >> (x & 7))) != 0)
                            << w << " " << pattern << " t " << t << " ceiling " << ceiling << " x " << x;
                    }
                }
            }
        }
}

TEST(BinarReference, OtsuMatchesItsPlainForm) {
    // The plain form: flatten a copy in its own pass, take its histogram,
    // then the threshold pixel by pixel. Pattern 3 is bright paper with
    // highlights above the ceiling.
    for (const auto& s : kOddSizes)
        for (int pattern = 0; pattern < 4; ++pattern) {
            GrayRows g = pattern < 3 ? OddImage(s[0], s[1], pattern) : GrayRows::Painted(s[0], s[1], [](int x, int y) {
                return x % 7 == 1 ? 40 : ((x + y) % 5 < 2 ? 250 : 195 + (7 * x + 3 * y) % 11);
            });
            for (bool flatten : {true, false}) {
                // Copied afresh for each mode before b sees g, so both sides start from the same
                // pixels. The plain form flattens only the copy, and the expected bits are read
                // from its flattened values.
                GrayRows copy = GrayRows::Painted(g.width(), g.height(), [&](int x, int y) { return g.at(x, y); });
                int64_t hist[256];
                if (flatten)
                    FlattenBackground(copy.rows(), g.width(), g.height(), hist);
                else
                    binrows::Histogram(copy.rows(), g.width(), g.height(), hist);
                COtsu plain;
                const int t = plain.Otsu(hist);
                BitRows out(g.width(), g.height());
                COtsu b;
                b.SetGrayImgBuf(g.width(), g.height(), g.rows());
                b.SetBzImgBuf(g.width(), g.height(), out.rows());
                // SetThreshold comes after the buffers are set and before Binarize. Without it,
                // Binarize must arrive at the threshold of the unflattened histogram by itself.
                if (flatten) {
                    ASSERT_EQ(1, b.SetThreshold());
                }
                ASSERT_EQ(1, b.Binarize());
                for (int y = 0; y < g.height(); ++y)
                    for (int x = 0; x < g.width(); ++x)
                        ASSERT_EQ(copy.at(x, y) < t, out.black(x, y))
                            << s[0] << "x" << s[1] << " pattern " << pattern << " flatten " << flatten << " at " << x << "," << y;
            }
        }
}
