// The binarisers on bare row tables (exact-length rows, so a read past a
// row end is caught under AddressSanitizer).
#include <gtest/gtest.h>

#include "image/binarise/AutoBright.h"
#include "image/binarise/BlockBinary.h"
#include "image/binarise/ConThld.h"
#include "image/binarise/FuzzBinary.h"
#include "image/binarise/Niblack.h"
#include "image/binarise/Otsu.h"
#include "image/binarise/Sauvola.h"
#include "image/binarise/StrokeBinary.h"
#include "image/binarise/Willner.h"
#include "support/BinarImages.h"

using binartest::BitRows;
using binartest::GrayRows;

namespace {

template <typename B>
BitRows RunOn(B& b, GrayRows& g, int* result = nullptr) {
    BitRows out(g.width(), g.height());
    b.SetGrayImgBuf(g.width(), g.height(), g.rows());
    b.SetBzImgBuf(g.width(), g.height(), out.rows());
    const int r = b.Binarize();
    if (result) *result = r;
    return out;
}

// The same after the background flattening step.
template <typename B>
BitRows RunFlattened(B& b, GrayRows& g) {
    BitRows out(g.width(), g.height());
    b.SetGrayImgBuf(g.width(), g.height(), g.rows());
    b.SetBzImgBuf(g.width(), g.height(), out.rows());
    EXPECT_EQ(1, b.SetThreshold());
    EXPECT_EQ(1, b.Binarize());
    return out;
}

BitRows RunBlock(GrayRows& g) {
    CBlockBinary b;
    return RunOn(b, g);
}

// Every pixel black exactly where expect says so.
template <typename F>
void ExpectPattern(const BitRows& out, F expect, const char* what) {
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            ASSERT_EQ(static_cast<bool>(expect(x, y)), out.black(x, y)) << what << " at " << x << "," << y;
}

}  // namespace

// ---- block contrast (method 6) ----

TEST(BinarBlock, BlocksWithoutContrastUseThreshold128) {
    struct Case {
        int width, height, value;
        bool black;  // rows 1 to height - 2
    } cases[] = {
        {20, 20, 127, true}, {20, 20, 128, false}, {9, 5, 127, true}, {9, 5, 128, false},
        {1, 12, 127, true},  {1, 12, 128, false},  {13, 2, 0, false}, {1, 1, 0, false},
    };
    for (const Case& c : cases) {
        GrayRows g(c.width, c.height, static_cast<uint8_t>(c.value));
        const BitRows out = RunBlock(g);
        ExpectPattern(out, [&](int, int y) { return c.black && y > 0 && y < c.height - 1; }, "uniform");
    }
}

TEST(BinarBlock, FewerThanSevenRowsGatherNoStatistics) {
    // Strong contrast, yet every block ends at 128: the 3 x 3 sum decides.
    GrayRows g = GrayRows::Painted(16, 6, [](int x, int) { return x < 8 ? 100 : 140; });
    const BitRows out = RunBlock(g);
    // Column 7's sum is 4 x 100 + 8 x 100 + 4 x 140 = 1760 < 2048; column 8's is 2080.
    ExpectPattern(out, [](int x, int y) { return y > 0 && y < 5 && x < 8; }, "six rows");
}

TEST(BinarBlock, OnePixelWideImageUsesItsOnlyColumn) {
    // Column 0 stands for both columns of the border rule: 4 up + 8 centre + 4 down.
    GrayRows g = GrayRows::Painted(1, 3, [](int, int y) { return y == 1 ? 120 : 100; });
    const BitRows out = RunBlock(g);  // 4 * 100 + 8 * 120 + 4 * 100 = 1760 < 2048
    EXPECT_TRUE(out.black(0, 1));
    EXPECT_FALSE(out.black(0, 0));
    EXPECT_FALSE(out.black(0, 2));

    // Taller, so the smoothing runs too (its columns clamp to column 0).
    GrayRows tall = GrayRows::Painted(1, 40, [](int, int y) { return y % 10 < 5 ? 20 : 230; });
    const BitRows t = RunBlock(tall);
    EXPECT_FALSE(t.black(0, 0));
    EXPECT_FALSE(t.black(0, 39));
    EXPECT_TRUE(t.black(0, 12));
    EXPECT_FALSE(t.black(0, 17));
}

TEST(BinarBlock, TextBlocksTakeTheirMidpointAndPaperBlocksTheirNeighbours) {
    // A dark bar on paper: the bar's blocks get the midpoint of their smoothed
    // extremes; the far paper blocks are filled from them, so the paper stays
    // white even though it is darker than 128.
    GrayRows g = GrayRows::Painted(64, 64, [](int x, int y) { return (x >= 20 && x < 24 && y >= 8 && y < 56) ? 0 : 110; });
    const BitRows out = RunBlock(g);
    ExpectPattern(out, [](int x, int y) { return x >= 20 && x < 24 && y >= 8 && y < 56; }, "bar");
}

// ---- Otsu with background flattening (method 7) ----

TEST(BinarOtsu, FlatteningOnDarkBandClampsTheBandStart) {
    // 60 % level 0, 10 % level 128, 30 % level 255: the half-N band closes
    // only at level 0. Background 89, ceiling 128: the 255s become 89.
    GrayRows g = GrayRows::Painted(100, 100, [](int x, int) { return x < 60 ? 0 : (x < 70 ? 128 : 255); });
    EXPECT_EQ(128, FlattenBackground(g.rows(), 100, 100));
    EXPECT_EQ(0, g.at(0, 0));
    EXPECT_EQ(128, g.at(65, 5));
    EXPECT_EQ(89, g.at(99, 99));

    GrayRows again = GrayRows::Painted(100, 100, [](int x, int) { return x < 60 ? 0 : (x < 70 ? 128 : 255); });
    COtsu otsu;
    const BitRows out = RunFlattened(otsu, again);
    // The flattened levels are 0, 89, 128; Otsu's best split is at level 0,
    // and nothing lies below 0.
    EXPECT_EQ(0, out.CountBlack());
    EXPECT_EQ(128, again.at(65, 5));  // the caller's pixels are not touched

    // The Niblack form flattens its copy the same way.
    CNiblackBinary niblack;
    RunFlattened(niblack, again);
}

TEST(BinarOtsu, BrightPaperIsFlattenedBeforeTheThreshold) {
    // Paper 195 to 205 with 40 % highlights at 250 and 2 % ink at 40.
    auto paint = [](int x, int y) { return x < 2 ? 40 : ((x + y) % 5 < 2 ? 250 : 195 + (7 * x + 3 * y) % 11); };
    GrayRows g = GrayRows::Painted(100, 80, paint);
    COtsu otsu;
    const BitRows out = RunFlattened(otsu, g);
    ExpectPattern(out, [](int x, int) { return x < 2; }, "ink only");

    // Unflattened, Otsu separates paper from highlights instead: the
    // threshold is the top paper level 205, and ink and paper below it turn
    // black.
    COtsu raw;
    const BitRows rawOut = RunOn(raw, g);
    ExpectPattern(rawOut, [&](int x, int y) { return paint(x, y) < 205; }, "unflattened");
}

TEST(BinarOtsu, MaxMinPrefersLevel128OnTies) {
    double flat[256];
    for (double& v : flat) v = 1.0;
    EXPECT_EQ(128, COtsu::MaxMin(flat, 1));
    flat[7] = 3.0;
    flat[200] = 3.0;
    EXPECT_EQ(7, COtsu::MaxMin(flat, 1));
    flat[30] = -1.0;
    EXPECT_EQ(30, COtsu::MaxMin(flat, 0));
}

TEST(BinarOtsu, SetThresholdNeedsBothBuffers) {
    COtsu otsu;
    EXPECT_EQ(0, otsu.SetThreshold());
}

// ---- histogram walk (method 0) ----

TEST(BinarAutoBright, WalkStopsAtTheLimitOfTheInnerArea) {
    struct Case {
        int width, height;
        int threshold;  // pixels below it are black
    } cases[] = {
        {150, 150, 19},   // empty inner area: peak 0, the walk descends from 255 to 19
        {150, 400, 255},  // negative limit: the walk stops at once
    };
    for (const Case& c : cases) {
        GrayRows g = GrayRows::Painted(c.width, c.height, [](int x, int y) { return (x + 7 * y) % 256; });
        CAutoBright b;
        BitRows out(c.width, c.height);
        b.SetGrayImgBuf(c.width, c.height, g.rows());
        b.SetBzImgBuf(c.width, c.height, out.rows());
        ASSERT_EQ(1, b.Binarize1());
        ExpectPattern(out, [&](int x, int y) { return (x + 7 * y) % 256 < c.threshold; }, "walk");
    }
}

TEST(BinarAutoBright, WalkFromTheDarkEndOnWhitePaper) {
    // Paper at 230; the inner 100 x 100 holds 200 pixels at 30 and 200 at 60.
    // The limit is 10000 / 33 = 303, passed at level 60.
    auto paint = [](int x, int y) {
        if (y == 150 && x >= 100 && x < 200) return 30;
        if (y == 151 && x >= 100 && x < 200) return 30;
        if (y == 152 && x >= 100 && x < 200) return 60;
        if (y == 153 && x >= 100 && x < 200) return 60;
        if (y == 10 && x == 10) return 59;  // margins are binarised too
        return 230;
    };
    GrayRows g = GrayRows::Painted(300, 300, paint);
    CAutoBright b;
    BitRows out(300, 300);
    b.SetGrayImgBuf(300, 300, g.rows());
    b.SetBzImgBuf(300, 300, out.rows());
    b.Binarize1();
    ExpectPattern(out, [&](int x, int y) { return paint(x, y) < 60; }, "ink");

    // Without ink the walk ends 19 levels before the peak: at 211.
    GrayRows plain = GrayRows::Painted(300, 300, [](int x, int) { return x == 5 ? 210 : (x == 6 ? 211 : 230); });
    BitRows out2(300, 300);
    CAutoBright b2;
    b2.SetGrayImgBuf(300, 300, plain.rows());
    b2.SetBzImgBuf(300, 300, out2.rows());
    b2.Binarize1();
    ExpectPattern(out2, [](int x, int) { return x == 5; }, "peak 230");
}

TEST(BinarAutoBright, BrightnessSelection) {
    // No tile with contrast: offset 0, and Binarize marks pixels up to 128.
    GrayRows flat = GrayRows::Painted(120, 80, [](int x, int) { return x < 3 ? 128 : 129; });
    AUTOBRIGHT info = {120, 80, flat.rows(), nullptr, 99};
    CAutoBright b;
    EXPECT_EQ(0, b.AutoSelectBright(&info));
    EXPECT_EQ(0, info.nBright);
    BitRows out(120, 80);
    b.SetGrayImgBuf(120, 80, flat.rows());
    b.SetBzImgBuf(120, 80, out.rows());
    EXPECT_EQ(1, b.Binarize());
    ExpectPattern(out, [](int x, int) { return x < 3; }, "flat");

    // Text tiles: the threshold lies between ink (40) and paper (220).
    GrayRows text = GrayRows::Painted(600, 120, [](int x, int y) { return (x % 10 < 3 && y % 40 < 30) ? 40 : 220; });
    tagRECT all = {0, 0, 600, 120};
    AUTOBRIGHT t = {600, 120, text.rows(), &all, 0};
    const int offset = b.AutoSelectBright(&t);
    EXPECT_GT(128 + offset, 40);
    EXPECT_LT(128 + offset, 220);
}

TEST(BinarAutoBright, FindContentSpansTheBrightPixelsInsideTheMargin) {
    GrayRows g = GrayRows::Painted(1000, 900, [](int x, int y) { return (x >= 400 && x < 700 && y >= 350 && y < 500) ? 250 : 50; });
    tagRECT r;
    ASSERT_EQ(1, FindContent(g.rows(), 1000, 900, &r));
    EXPECT_EQ(398, r.left);  // the second bright pixel met lies in column 400
    EXPECT_EQ(348, r.top);
    EXPECT_EQ(502, r.bottom);  // 499 + 3 (exclusive)
    EXPECT_EQ(700, r.right);   // 699 + 3, limited by the margin at 1000 - 300

    GrayRows dark(1000, 900, 10);
    EXPECT_EQ(0, FindContent(dark.rows(), 1000, 900, &r));
}

// ---- Niblack and the two-window forms (methods 3, 9, 10) ----

TEST(BinarNiblack, SmallImagesUseThreshold128Everywhere) {
    GrayRows g = GrayRows::Painted(7, 100, [](int x, int y) { return (x * 40 + y) % 256; });
    CNiblackBinary n;
    const BitRows out = RunOn(n, g);
    ExpectPattern(out, [](int x, int y) { return (x * 40 + y) % 256 < 128; }, "7 wide");
}

TEST(BinarNiblack, DarkWindowWithSpecksTurnsBlackBelowTheCeiling) {
    // Mean below k times the deviation: the threshold wraps to 254 (limited
    // by the ceiling, 255 without flattening).
    auto paint = [](int x, int y) { return (x % 8 == 0 && y % 8 == 0) ? 255 : 0; };
    GrayRows g = GrayRows::Painted(40, 40, paint);
    CNiblackBinary n;
    const BitRows out = RunOn(n, g);
    // The last row and column take part in nothing and stay white.
    ExpectPattern(out, [&](int x, int y) { return x < 39 && y < 39 && paint(x, y) != 255; }, "specks");

    // Just 8 x 8: the half window is 2, so one threshold for the whole image,
    // the sums over 7 x 7 pixels divided by 8 x 8: mean 22, threshold 11.
    auto specks = [](int x, int y) { return (x % 4 == 0 && y % 4 == 0) ? 255 : 10; };
    GrayRows small = GrayRows::Painted(8, 8, specks);
    CNiblackBinary n2;
    const BitRows s = RunOn(n2, small);
    ExpectPattern(s, [&](int x, int y) { return x < 7 && y < 7 && specks(x, y) != 255; }, "8 x 8");
}

TEST(BinarNiblack, WindowSizesOfTheTwoWindowForms) {
    struct Case {
        bool layout;
        int width, height, big, small;
    } cases[] = {
        {false, 400, 40, 15, 3}, {false, 400, 20, 7, 2},   {false, 400, 4, 1, 2},
        {true, 1200, 800, 20, 8}, {true, 640, 480, 10, 4}, {true, 300, 30, 14, 5},
        // Narrow and tall: the layout form halves the small window after the
        // width rule too; the lab form keeps it (and then refuses).
        {false, 12, 900, 5, 109}, {true, 12, 900, 5, 2},
    };
    for (const Case& c : cases) {
        const NiblackWindows w = c.layout ? CNiblackBinaryLayout::Windows(c.width, c.height)
                                          : CNiblackBinaryLab::Windows(c.width, c.height);
        EXPECT_EQ(c.big, w.big) << c.layout << " " << c.width << "x" << c.height;
        EXPECT_EQ(c.small, w.small) << c.layout << " " << c.width << "x" << c.height;
    }
}

TEST(BinarNiblack, TwoWindowResultsAndSmallImages) {
    // 4 rows high: R = 1 below c = 2, refused and white.
    GrayRows four = GrayRows::Painted(50, 4, [](int x, int) { return x * 5; });
    CNiblackBinaryLab lab;
    int r = -1;
    BitRows out = RunOn(lab, four, &r);
    EXPECT_EQ(2, r);
    EXPECT_EQ(0, out.CountBlack());

    // Narrow images whose large window the width rule shrinks below the
    // small one: refused and white as well.
    const int narrowSizes[][2] = {{12, 900}, {20, 100}};
    for (const auto& n : narrowSizes) {
        GrayRows narrow = GrayRows::Painted(n[0], n[1], [](int x, int y) { return (x * 37 + y * 11) % 256; });
        CNiblackBinaryLab l;
        out = RunOn(l, narrow, &r);
        EXPECT_EQ(2, r) << n[0];
        EXPECT_EQ(0, out.CountBlack()) << n[0];
    }

    // 5 to 8 rows: the whole-image mean (here 122) decides.
    for (int h = 5; h <= 8; ++h) {
        GrayRows g = GrayRows::Painted(50, h, [](int x, int) { return x * 5; });
        CNiblackBinaryLab l;
        out = RunOn(l, g, &r);
        EXPECT_EQ(0, r);
        ExpectPattern(out, [](int x, int) { return x * 5 < 122; }, "mean");
    }

    GrayRows empty(0, 10);
    CNiblackBinaryLayout layout;
    RunOn(layout, empty, &r);
    EXPECT_EQ(2, r);
}

TEST(BinarNiblack, UniformImagesStayWhiteExceptVeryDarkUnderLab) {
    struct Case {
        int value;
        bool labBlack;
    } cases[] = {{0, true}, {4, true}, {5, false}, {128, false}, {255, false}};
    for (const Case& c : cases) {
        GrayRows g(60, 50, static_cast<uint8_t>(c.value));
        CNiblackBinary n;
        CNiblackBinaryLab lab;
        CNiblackBinaryLayout layout;
        CWillnerBinary willner;
        EXPECT_EQ(0, RunOn(n, g).CountBlack()) << c.value;
        EXPECT_EQ(c.labBlack ? 60 * 50 : 0, RunOn(lab, g).CountBlack()) << c.value;
        EXPECT_EQ(0, RunOn(layout, g).CountBlack()) << c.value;
        EXPECT_EQ(0, RunOn(willner, g).CountBlack()) << c.value;
    }
}

// ---- integral mean (method 11) ----

TEST(BinarWillner, WindowReachesOneRowLessUpThanDown) {
    // A pixel of 81 on paper of 100 is black; a dark row inside its window
    // lowers the mean enough to make it white.
    struct Case {
        int height, offset;
        bool black;
    } cases[] = {
        {100, 9, false}, {100, 10, true}, {100, -8, false}, {100, -9, true},
        {640, 20, false}, {640, 21, true}, {640, -19, false}, {640, -20, true},
    };
    EXPECT_EQ(9, CWillnerBinary::HalfWindow(100));
    EXPECT_EQ(20, CWillnerBinary::HalfWindow(640));
    for (const Case& c : cases) {
        const int cy = c.height / 2, cx = 30;
        GrayRows g = GrayRows::Painted(60, c.height, [&](int x, int y) {
            if (x == cx && y == cy) return 81;
            return y == cy + c.offset ? 0 : 100;
        });
        CWillnerBinary w;
        const BitRows out = RunOn(w, g);
        EXPECT_EQ(c.black, out.black(cx, cy)) << c.height << " " << c.offset;
    }
}

TEST(BinarWillner, TallImageWindowSumsDoNotOverflow) {
    // a = 250: window sums reach 500 x 500 x 255, whose product with 82
    // exceeds 32 bits.
    GrayRows g = GrayRows::Painted(500, 8000, [](int x, int y) { return (x == 250 && y == 4000) ? 100 : 255; });
    CWillnerBinary w;
    int r = 0;
    const BitRows out = RunOn(w, g, &r);
    EXPECT_EQ(1, r);
    EXPECT_TRUE(out.black(250, 4000));
    EXPECT_EQ(1, out.CountBlack());
}

// ---- stroke test (method 2) ----

namespace {
BitRows RunStroke(GrayRows& g, CImgPro& p) {
    BitRows out(g.width(), g.height());
    p.SetGrayImgBuf(g.width(), g.height(), g.rows());
    p.SetBzImgBuf(g.width(), g.height(), out.rows());
    p.SetProMode(0);
    EXPECT_EQ(1, p.Binarize(4, 20.0f));
    return out;
}
}  // namespace

TEST(BinarStroke, ThinLinesTurnBlackWideAreasAndTheBorderStayWhite) {
    // Lines 3 pixels wide with contrast 60 every 16 pixels in both
    // directions, and a large dark square (whose corners pass both tests).
    auto line = [](int x, int y) { return x % 16 < 3 || y % 16 < 3; };
    auto square = [](int x, int y) { return x >= 100 && x < 160 && y >= 20 && y < 80; };
    GrayRows g = GrayRows::Painted(180, 100, [&](int x, int y) { return square(x, y) ? 60 : (line(x, y) && x < 90 ? 140 : 200); });
    CImgPro p;
    const BitRows out = RunStroke(g, p);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 180; ++x) {
            const bool inner = y >= 8 && y <= 91 && x >= 8 && x <= 171;
            if (!inner) {
                ASSERT_FALSE(out.black(x, y)) << x << "," << y;
            }
            const bool corner = (x < 108 || x >= 152) && (y < 28 || y >= 72);
            if (square(x, y) && !corner) {
                ASSERT_FALSE(out.black(x, y)) << "square " << x << "," << y;
            }
        }
    // Centre of a vertical line, away from crossings, and on the last row tested.
    EXPECT_TRUE(out.black(33, 25));
    EXPECT_TRUE(out.black(49, 40));
    GrayRows edge = GrayRows::Painted(40, 30, [](int x, int) { return x >= 19 && x < 22 ? 100 : 200; });
    CImgPro pe;
    const BitRows e = RunStroke(edge, pe);
    EXPECT_TRUE(e.black(20, 21));  // height - 2a - 1
    EXPECT_FALSE(e.black(20, 22));

    // A second call does nothing.
    const std::vector<uint8_t> before = out.Snapshot();
    g.at(33, 25) = 200;
    EXPECT_EQ(1, p.GetProMode());
    EXPECT_EQ(1, p.Binarize(4, 20.0f));
    EXPECT_EQ(before, out.Snapshot());
}

TEST(BinarStroke, ImagesSmallerThanTheWindowStayWhite) {
    const int sizes[][2] = {{8, 50}, {50, 8}, {1, 1}, {9, 9}};
    for (const auto& s : sizes) {
        GrayRows g = GrayRows::Painted(s[0], s[1], [](int x, int y) { return (x + y) % 2 ? 0 : 255; });
        CImgPro p;
        const BitRows out = RunStroke(g, p);
        EXPECT_EQ(0, out.CountBlack()) << s[0] << "x" << s[1];
    }
}

// ---- run statistics (methods 1 and 5) ----

namespace {
// Paper 200; vertical strokes of level 60 (count nDark, width wDark) on the
// left and of level 150 (count nMid, width wMid) on the right.
GrayRows TwoLevelStrokes(int nDark, int wDark, int nMid, int wMid) {
    return GrayRows::Painted(240, 120, [=](int x, int y) {
        if (y < 20 || y >= 100) return 200;
        if (x >= 20 && x < 20 + 20 * nDark && (x - 20) % 20 < wDark) return 60;
        if (x >= 120 && x < 120 + 22 * nMid && (x - 120) % 22 < wMid) return 150;
        return 200;
    });
}

// The steps of CConThld up to the threshold choice.
int ChooseThreshold(CConThld& t, GrayRows& g, BitRows& out) {
    t.SetInImgBuf(g.width(), g.height(), g.rows());
    t.SetOutImgBuf(g.width(), g.height(), out.rows());
    t.GetRunHisto();
    t.GetSlideProfile();
    return t.GetThres();
}
}  // namespace

TEST(BinarConThld, PlateauChoiceByStrokeWidth) {
    // The run counts are flat between the levels, giving plateau thresholds
    // 140 and 190; the stroke widths at those thresholds decide.
    struct Case {
        int nDark, wDark, nMid, wMid, threshold;
    } cases[] = {
        {2, 3, 5, 8, 140},    // widths 3 and 8: the width-3 plateau
        {5, 3, 2, 8, 190},    // widths 3 and 3: the last
        {2, 12, 4, 12, 128},  // widths 12 and 12
    };
    for (const Case& c : cases) {
        GrayRows g = TwoLevelStrokes(c.nDark, c.wDark, c.nMid, c.wMid);
        CConThld t;
        BitRows out(g.width(), g.height());
        EXPECT_EQ(c.threshold, ChooseThreshold(t, g, out)) << c.wDark << "/" << c.wMid;
        ASSERT_EQ(2, t.ThresholdCount());
        EXPECT_EQ(140, t.Thresholds()[0]);
        EXPECT_EQ(190, t.Thresholds()[1]);

        CConThld run;
        run.SetInImgBuf(g.width(), g.height(), g.rows());
        run.SetOutImgBuf(g.width(), g.height(), out.rows());
        EXPECT_EQ(1, run.Binarize());
        ExpectPattern(out, [&](int x, int y) { return g.at(x, y) < c.threshold; }, "plateau");
    }
}

TEST(BinarConThld, RatiosOfTheThresholdRuns) {
    GrayRows g = TwoLevelStrokes(2, 3, 5, 8);
    CConThld t;
    BitRows out(g.width(), g.height());
    ChooseThreshold(t, g, out);
    // At 140 the runs are 80 rows x 2 strokes of 3; at 190 also 80 x 5 of 8.
    // No runs of length 1, none of 18 or more.
    EXPECT_FLOAT_EQ(0.0f, t.GetURN(0));
    EXPECT_FLOAT_EQ(0.0f, t.GetBC(0));
    EXPECT_FLOAT_EQ(400.0f / 160.0f, t.GetSPN(1));
    EXPECT_FLOAT_EQ(0.0f, t.GetLRN(1));
    EXPECT_FLOAT_EQ(0.0f, t.GetSPN(0));  // no threshold before the first
    EXPECT_FLOAT_EQ(0.0f, t.GetBC(5));
}

TEST(BinarConThld, FallbackOnImagesWithoutSteps) {
    for (int value : {0, 37, 255}) {
        GrayRows g(30, 30, static_cast<uint8_t>(value));
        CConThld t;
        BitRows out(30, 30);
        EXPECT_EQ(value == 255 ? 254 : value - 1, ChooseThreshold(t, g, out));
        EXPECT_EQ(1, t.Binarize());
        EXPECT_EQ(0, out.CountBlack());
    }

    // More than half pure white: Otsu over the other levels only. Steps
    // exist only in the margins, so the run histogram is empty.
    GrayRows page = GrayRows::Painted(100, 100, [](int x, int) { return x == 0 ? 20 : (x == 1 ? 90 : 255); });
    CConThld t;
    BitRows out(100, 100);
    t.SetInImgBuf(100, 100, page.rows());
    t.SetOutImgBuf(100, 100, out.rows());
    t.Binarize();
    ExpectPattern(out, [](int x, int) { return x == 0; }, "white page");
}

TEST(BinarFuzz, FirstThresholdZeroTakesTheSecondEqual) {
    GrayRows g = GrayRows::Painted(40, 40, [](int x, int y) { return (x + y) % 2; });
    CFuzz f;
    int r = 0;
    const BitRows out = RunOn(f, g, &r);
    EXPECT_EQ(1, r);
    EXPECT_EQ(0, f.Threshold(0));
    EXPECT_EQ(0, f.Threshold(1));
    EXPECT_EQ(0, out.CountBlack());
}

TEST(BinarFuzz, BimodalPageThresholds) {
    // Paper 200 to 220, ink strokes 3 pixels wide whose rows run through
    // the levels 20 to 60.
    GrayRows g = GrayRows::Painted(200, 100, [](int x, int y) {
        if (x % 12 < 3 && y % 20 < 15) return 20 + (y % 5) * 10;
        return 200 + (x + y) % 21;
    });
    CFuzz f;
    const BitRows out = RunOn(f, g);
    EXPECT_GT(f.Threshold(0), 60);
    EXPECT_LE(f.Threshold(0), 200);
    EXPECT_GT(f.Threshold(1), 20);
    EXPECT_LE(f.Threshold(1), 60);
    EXPECT_EQ(3, f.StrokeWidth(0));
    EXPECT_EQ(3, f.StrokeWidth(1));
    // Clean thin strokes at the second threshold: it is chosen.
    EXPECT_EQ(f.Threshold(1), f.Chosen());
    ExpectPattern(out, [&](int x, int y) { return g.at(x, y) < f.Chosen(); }, "fuzz");
}

// ---- background surface (method 8) ----

TEST(BinarSauvola, UniformImageHasNothingBlack) {
    for (int h : {40, 301}) {
        GrayRows g(50, h, 173);
        CSauvolaBinary s;
        int r = 0;
        EXPECT_EQ(0, RunOn(s, g, &r).CountBlack());
        EXPECT_EQ(1, r);
    }
    GrayRows empty(0, 5);
    CSauvolaBinary s;
    int r = 1;
    RunOn(s, empty, &r);
    EXPECT_EQ(0, r);
}

TEST(BinarSauvola, BoxIntegralBounds) {
    // Inclusive integral of a 3 x 4 image of ones.
    const uint32_t t[] = {1, 2, 3, 4, 2, 4, 6, 8, 3, 6, 9, 12};
    EXPECT_EQ(6u, CSauvolaBinary::BoxIntegral(t, 4, 3, 1, 1, 3, 4));  // rows 1-2, columns 1-3
    EXPECT_EQ(1u, CSauvolaBinary::BoxIntegral(t, 4, 3, 2, 3, 5, 5));
    EXPECT_EQ(0u, CSauvolaBinary::BoxIntegral(t, 4, 3, 0, 1, 3, 4));
    EXPECT_EQ(4u, CSauvolaBinary::BoxIntegralEx(t, 4, 3, 1, 1, 1, 1));  // rows 1-2, columns 1-2
    EXPECT_EQ(6u, CSauvolaBinary::BoxIntegralEx(t, 4, 3, 0, 0, 20, 20));
}
