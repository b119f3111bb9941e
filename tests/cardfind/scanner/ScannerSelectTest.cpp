/*
 * Exercises the steps that turn line candidates and text lines into one card rectangle, each
 * called directly on a small hand-made input. Integral images come first, because the large-page
 * test and the side-band search read their sums through row pointers. Next come line clean-up, the
 * direction taken from long text lines, and the choice between typed and generic search. Results
 * come back partly through reference arguments and partly as flags on the crop object, so most
 * cases build a fresh crop to keep one answer from colouring the next.
 */
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <vector>

#include "cardfind/AutoLayout.h"
#include "cardfind/autocrop/AutoCrop.h"
#include "cardfind/scanner/ScannerSupport.h"
#include "support/MeasuresDraw.h"

namespace {

tagRECT R(int l, int t, int r, int b) { return tagRECT{l, t, r, b}; }

LIINE_INFO Line(int x1, int y1, int x2, int y2, int angle = 0) {
    LIINE_INFO l{};
    l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2, l.angle = angle;
    return l;
}

// Integral rows over an image of the gray's size.
struct Sums {
    // The rows point into data, which is sized once here and must not grow afterwards. A copied
    // Sums would still point into the storage of its source, so it is passed on only as row
    // pointers.
    explicit Sums(const CRawImage& gray)
        : data(static_cast<size_t>(gray.m_nWidth) * gray.m_nHeight), rows(gray.m_nHeight) {
        for (int y = 0; y < gray.m_nHeight; ++y) rows[y] = data.data() + static_cast<size_t>(y) * gray.m_nWidth;
    }
    std::vector<unsigned int> data;
    std::vector<unsigned int*> rows;
};

TEST(ScannerSelect, IntegralImageAgreesWithOpenCV) {
    const int sizes[][2] = {{1, 1}, {7, 3}, {333, 257}};
    for (const auto& s : sizes) {
        CRawImage gray;
        pxtest::RandomGray(gray, s[0], s[1], 17u + s[0]);
        Sums sums(gray);
        CAutoCrop().ProdGetIntegralImage(gray, sums.rows.data());
        cv::Mat src(s[1], s[0], CV_8UC1);
        for (int y = 0; y < s[1]; ++y)
            for (int x = 0; x < s[0]; ++x) src.at<unsigned char>(y, x) = gray.m_lpRows[y][x];
        cv::Mat ref;
        cv::integral(src, ref, CV_32S);
        int bad = 0;
        // OpenCV's integral has an extra row and column of zeros at the top and left, while the
        // sums here include the pixel itself. Pixel (x, y) is therefore compared with entry (x +
        // 1, y + 1).
        for (int y = 0; y < s[1]; ++y)
            for (int x = 0; x < s[0]; ++x)
                if (sums.rows[y][x] != static_cast<unsigned int>(ref.at<int>(y + 1, x + 1))) ++bad;
        EXPECT_EQ(bad, 0) << s[0] << " x " << s[1];
    }
}

TEST(ScannerSelect, VectorIntegralAgreesWithThePlainOne) {
    // Widths 15, 16 and 17 lie just below, on and just above a multiple of 16, where a loop
    // working in blocks has to hand the leftover columns to other code. The wider sizes repeat
    // this over many columns and rows.
    const int sizes[][2] = {{15, 4}, {16, 3}, {17, 5}, {33, 9}, {1920, 7}, {801, 600}};
    for (const auto& s : sizes) {
        // A fill of -1 selects random pixels, and 255 gives the largest sums an 8-bit image can
        // produce: 801 x 600 x 255 = 122,553,000 in the last entry.
        for (int fill : {-1, 255}) {
            CRawImage gray;
            if (fill < 0) pxtest::RandomGray(gray, s[0], s[1], 5u * s[0] + s[1]);
            else pxtest::MakeGray(gray, s[0], s[1], fill);
            Sums fast(gray), plain(gray);
            pxscanner::ComputeIntegral(gray, fast.rows.data());
            pxscanner::ComputeIntegralPlain(gray, plain.rows.data());
            EXPECT_EQ(fast.data, plain.data) << s[0] << " x " << s[1] << " fill " << fill;
        }
    }
}

TEST(ScannerSelect, LinesAreNormalisedToSignedDeviations) {
    struct Case {
        int angle, expect;
    };
    // Deviations are taken from the nearest multiple of 180. Small ones keep their sign, as 355 -
    // 360 = -5, but larger ones are expected as plain distances: 300 is 60 away from 360 and gives
    // 60, not -60.
    const Case horCases[] = {{5, 5}, {175, -5}, {190, 10}, {355, -5}, {30, 30}, {200, 20}, {300, 60}};
    // The same rule around 90 and 270: 265 gives -5, while 250 gives 20 and 0 gives 90 without a
    // sign.
    const Case verCases[] = {{85, -5}, {100, 10}, {265, -5}, {120, 30}, {250, 20}, {0, 90}};
    CAutoCrop crop;
    for (const Case& c : horCases) {
        // The ends are passed in reverse, right before left, so the checks on x1 and y2 fail
        // unless both coordinates of the ends are swapped together.
        std::vector<LIINE_INFO> hor = {Line(30, 4, 0, 0, c.angle)}, ver;
        crop.ProdReSetLines(hor, ver);
        EXPECT_EQ(hor[0].angle, c.expect) << c.angle;
        EXPECT_EQ(hor[0].x1, 0);  // ends left to right
        EXPECT_EQ(hor[0].y2, 4);
        EXPECT_EQ(hor[0].length, 30);  // 30.27 truncated
    }
    for (const Case& c : verCases) {
        std::vector<LIINE_INFO> hor, ver = {Line(3, 40, 0, 0, c.angle)};
        crop.ProdReSetLines(hor, ver);
        EXPECT_EQ(ver[0].angle, c.expect) << c.angle;
        EXPECT_EQ(ver[0].y1, 0);  // ends top to bottom
        EXPECT_EQ(ver[0].length, 40);
    }
}

TEST(ScannerSelect, DistancesAndDirections) {
    tagPOINT a{0, 0}, b{10, 0}, c{0, 10}, d{10, 10}, p{3, 7};
    // The first two points span the line and the third is measured against it: p = (3, 7) is 3
    // from the column x = 0 and 7 from the row y = 0.
    EXPECT_EQ(CAutoCrop::wtgetDistancePoint2Line(a, c, p), 3);
    EXPECT_EQ(CAutoCrop::wtgetDistancePoint2Line(a, b, p), 7);
    tagPOINT q{0, 10};
    EXPECT_EQ(CAutoCrop::wtgetDistancePoint2Line(a, d, q), 7);  // 10 / sqrt 2 = 7.07
    EXPECT_EQ(CAutoCrop::wtgetDistance(a, tagPOINT{3, 4}), 5);

    struct Case {
        int x2, y2, angle;
    } cases[] = {{10, 0, 0}, {0, -10, 90}, {-10, 0, 180}, {0, 10, 270}, {10, -10, 45}, {10, 1, 354}};
    CAutoCrop crop;
    for (const Case& k : cases) {
        // The angle starts at -1, a value no case expects, so the second check proves that
        // CalAngle stores its result as well as returning it.
        LIINE_INFO l = Line(0, 0, k.x2, k.y2, -1);
        EXPECT_EQ(crop.CalAngle(l), k.angle) << k.x2 << "," << k.y2;
        EXPECT_EQ(l.angle, k.angle);
    }
}

TEST(ScannerSelect, LargePageByItsCornerBlocks) {
    // Dark upper corners and a bright lower part: large and tentative.
    CRawImage gray;
    pxtest::MakeGray(gray, 1000, 800, 220);
    pxtest::FillGrayRect(gray, 0, 0, 1000, 400, 20);
    Sums sums(gray);
    CAutoCrop crop;
    crop.ProdGetIntegralImage(gray, sums.rows.data());
    bool large = false;
    crop.ProdCheckIsBigCard(gray, gray, sums.rows.data(), large);
    EXPECT_TRUE(large);
    EXPECT_FALSE(crop.m_bProdConfirmed);

    // Bright upper corners leave the flag as it was.
    CRawImage bright;
    pxtest::MakeGray(bright, 1000, 800, 220);
    Sums b(bright);
    crop.ProdGetIntegralImage(bright, b.rows.data());
    // Both starting values are needed: with one alone, a call that always wrote that value would
    // look the same as one that leaves the flag untouched.
    for (bool start : {true, false}) {
        CAutoCrop c2;
        bool flag = start;
        c2.ProdCheckIsBigCard(bright, bright, b.rows.data(), flag);
        EXPECT_EQ(flag, start);
        EXPECT_TRUE(c2.m_bProdConfirmed);
    }

    // A dark lower-left block: the other divisor is the one that is small.
    CRawImage half;
    pxtest::MakeGray(half, 1000, 800, 220);
    pxtest::FillGrayRect(half, 0, 0, 1000, 400, 20);
    pxtest::FillGrayRect(half, 0, 400, 500, 800, 2);
    Sums h(half);
    crop.ProdGetIntegralImage(half, h.rows.data());
    CAutoCrop c3;
    // Starts as true, so the expected false has to be written by the call; here the flag is not
    // merely left as it was.
    bool flag = true;
    c3.ProdCheckIsBigCard(half, half, h.rows.data(), flag);
    EXPECT_FALSE(flag);
    EXPECT_TRUE(c3.m_bProdConfirmed);
}

// A text line of n blocks w x h from (x, y).
libIPLayout::TextLineInfo TextLine(int n, int x, int y, int w, int h, int gap) {
    libIPLayout::TextLineInfo line;
    for (int i = 0; i < n; ++i) line.m_vecBlocks.push_back(R(x + i * (w + gap), y, x + i * (w + gap) + w, y + h));
    // The last block has no gap after it, so one gap is taken off the right edge: 25 blocks of 20
    // with gaps of 5 from x = 150 end at 150 + 625 - 5 = 770.
    line.m_rcLine = R(x, y, x + n * (w + gap) - gap, y + h);
    return line;
}

TEST(ScannerSelect, TwoMachineReadableLinesGiveTheDirection) {
    struct Case {
        tagRECT rect;
        int lineY;
        int direction;
    } cases[] = {
        {R(100, 100, 1300, 900), 800, 0},   // lines below the centre of a landscape card
        {R(100, 100, 1300, 900), 150, 2},   // above it
        {R(100, 100, 900, 1300), -1, 1},    // portrait, lines on the right
        {R(1100, 100, 1900, 1300), -1, 3},  // portrait, lines on the left
    };
    for (const Case& k : cases) {
        CAutoCrop crop;
        crop.m_vecTextLine = {TextLine(5, 200, 300, 20, 30, 5), TextLine(6, 200, 400, 20, 30, 5)};
        // A lineY of -1 marks the portrait cases. Their long lines span columns 950 to 1570,
        // centre 1260, which is right of the first card's centre at 500 and left of the second's
        // at 1500.
        if (k.lineY >= 0) {
            crop.m_vecTextLine.push_back(TextLine(25, 150, k.lineY, 20, 30, 5));
            crop.m_vecTextLine.push_back(TextLine(25, 150, k.lineY + 45, 20, 30, 5));
        } else {
            crop.m_vecTextLine.push_back(TextLine(25, 950, 200, 20, 30, 5));
            crop.m_vecTextLine.push_back(TextLine(25, 950, 245, 20, 30, 5));
        }
        tagRECT r = k.rect;
        ASSERT_EQ(crop.ProdCheck3MRZ(r), 1);
        EXPECT_EQ(crop.m_nProdDirect, k.direction);
        // Once the long lines have settled the direction, the flag asking for a separate judgement
        // is cleared; in the undecided case below it must still be set.
        EXPECT_FALSE(crop.m_bProdJudgeDirect);
    }
    // One line of the kind only: nothing decided.
    CAutoCrop crop;
    crop.m_vecTextLine = {TextLine(5, 0, 0, 9, 9, 1), TextLine(5, 0, 20, 9, 9, 1), TextLine(5, 0, 40, 9, 9, 1),
                          TextLine(22, 0, 60, 9, 9, 1)};
    tagRECT r = R(0, 0, 100, 50);
    EXPECT_EQ(crop.ProdCheck3MRZ(r), 0);
    EXPECT_TRUE(crop.m_bProdJudgeDirect);
}

TEST(ScannerSelect, ThreeLinesKeepTheCloseTwo) {
    struct Case {
        int y0, y1, y2;
        size_t kept;
        int firstTop;
    } cases[] = {{0, 40, 200, 2, 0}, {0, 160, 200, 2, 160}, {0, 40, 80, 3, 0}, {0, 160, 320, 3, 0}};
    for (const Case& k : cases) {
        // The lines go in with the lowest first, so the expected first top also shows that the
        // result starts with the uppermost line kept. With a height of 30, tops 0, 40 and 200
        // leave gaps of 10 and 130, and the close pair stays; equal gaps keep all three.
        std::vector<libIPLayout::TextLineInfo> lines = {TextLine(3, 0, k.y2, 9, 30, 1), TextLine(3, 0, k.y0, 9, 30, 1),
                                                        TextLine(3, 0, k.y1, 9, 30, 1)};
        CAutoCrop().ProdCheck3Valid(lines);
        ASSERT_EQ(lines.size(), k.kept) << k.y1 << " " << k.y2;
        EXPECT_EQ(lines[0].m_rcLine.top, k.firstTop);
    }
}

TEST(ScannerSelect, TextRegionLeavesOutUnevenThreeBoxLines) {
    // Five lines of even characters and, far to the right, three boxes of
    // very different sizes.
    CRawImage page;
    pxtest::MakeBinary(page, 1200, 900);
    for (int r = 0; r < 5; ++r)
        for (int k = 0; k < 12; ++k)
            pxtest::FillBinaryRect(page, 150 + k * 34, 200 + r * 70, 150 + k * 34 + 24, 200 + r * 70 + 30);
    pxtest::FillBinaryRect(page, 950, 300, 962, 312);
    pxtest::FillBinaryRect(page, 972, 290, 1010, 330);
    pxtest::FillBinaryRect(page, 1020, 302, 1032, 314);
    CAutoCrop crop;
    libIPLayout::CAutoLayout layout;
    tagRECT text{};
    bool horizontal = false;
    ASSERT_EQ(crop.ProdGetRect(page, layout, text, horizontal), 1);
    EXPECT_TRUE(horizontal);
    // The even characters end at column 150 + 11 x 34 + 24 = 548 and the three boxes begin at 950,
    // so a right edge below 700 means the boxes did not widen the region.
    EXPECT_LT(text.right, 700);
    EXPECT_EQ(crop.m_vecTextLine.size(), 5u);
    EXPECT_GT(crop.m_nTextLineWidth, 0);
}

TEST(ScannerSelect, ExpectedWidthOfFiftyRunsTheGenericSearch) {
    CRawImage gray;
    pxtest::MakeGray(gray, 900, 700, 200);
    CRawImage binary;
    gray.GrayToBinary(&binary, 6);
    CAutoCrop crop;
    // The search is entered directly here, so the test supplies the page sizes itself.
    crop.m_nImgWidth = 900;
    crop.m_nImgHeight = 700;
    crop.m_nProdPageWidth = 900;
    crop.SetProdCardType(1, 50, 400);
    std::vector<LIINE_INFO> hor = {Line(0, 10, 800, 10)}, ver;
    tagRECT r{};
    crop.ProdGetDstRect(gray, binary, hor, ver, r);
    EXPECT_TRUE(crop.m_bProdJudgeDirect);
    EXPECT_FALSE(crop.m_bProdTypedCard);
    // A real size: the typed search, without the direction judge.
    crop.SetProdCardType(1, 600, 400);
    // The same crop object runs again, so both flags must be set anew by each search: they swap
    // their values between the two runs.
    crop.ProdGetDstRect(gray, binary, hor, ver, r);
    EXPECT_FALSE(crop.m_bProdJudgeDirect);
    EXPECT_TRUE(crop.m_bProdTypedCard);
    // No line at all: nothing to select.
    std::vector<LIINE_INFO> none;
    EXPECT_EQ(crop.ProdGetDstRect(gray, binary, none, none, r), 0);
}

TEST(ScannerSelect, LinesInsideTheTextRegionAreRemoved) {
    CRawImage gray;
    CAutoCrop crop;
    // One line lies on each edge of the region and one at its middle. Two remain, the second being
    // the one at 200, so a line on the far edge does not count as inside.
    std::vector<LIINE_INFO> hor = {Line(0, 100, 50, 100), Line(0, 150, 50, 150), Line(0, 200, 50, 200)};
    std::vector<LIINE_INFO> ver = {Line(100, 0, 100, 50), Line(150, 0, 150, 50), Line(200, 0, 200, 50)};
    crop.RemoveLineInRC(gray, hor, ver, R(100, 100, 200, 200));
    ASSERT_EQ(hor.size(), 2u);
    EXPECT_EQ(hor[1].y1, 200);
    ASSERT_EQ(ver.size(), 2u);
    EXPECT_EQ(ver[1].x1, 200);
}

TEST(ScannerSelect, KindThreeCleanUpMergesCollinearPiecesAndDropsTextLines) {
    CRawImage gray;
    pxtest::MakeGray(gray, 1000, 800, 128);
    CAutoCrop crop;
    tagRECT text = R(300, 300, 700, 500);
    std::vector<LIINE_INFO> hor = {Line(100, 100, 400, 101), Line(450, 101, 900, 102),  // one line in two pieces
                                   Line(100, 305, 900, 305),                            // at the text top
                                   Line(100, 700, 900, 760)};                           // too steep
    // Line() leaves the length at 0, so it is filled in from the end points before the clean-up
    // gets the lines.
    for (LIINE_INFO& l : hor) l.length = CAutoCrop::wtgetDistance({l.x1, l.y1}, {l.x2, l.y2});
    std::vector<LIINE_INFO> ver = {Line(5, 100, 5, 600), Line(200, 100, 200, 600), Line(500, 100, 500, 600),
                                   Line(800, 100, 800, 600)};
    crop.RemoveAndMergeFR(gray, hor, ver, text);
    ASSERT_EQ(hor.size(), 1u);
    EXPECT_EQ(hor[0].x1, 100);
    // The two pieces are 50 columns apart and meet at row 101; joined they run from 100 to 900,
    // and the length is that of the whole line, not of one piece.
    EXPECT_EQ(hor[0].x2, 900);
    EXPECT_EQ(hor[0].length, 800);
    // The vertical line inside the text goes; the one at the page edge
    // stays while the left side would otherwise keep fewer than two.
    ASSERT_EQ(ver.size(), 2u);
    EXPECT_EQ(ver[0].x1, 200);
    EXPECT_EQ(ver[1].x1, 800);
}

TEST(ScannerSelect, SideBandsAtThePageEdgeAreClamped) {
    // A bright card on a dark page whose top edge lies 10 rows from the
    // page top: the band above is cut to those rows.
    CRawImage gray;
    pxtest::MakeGray(gray, 1000, 800, 30);
    pxtest::FillGrayRect(gray, 100, 10, 900, 700, 220);
    Sums sums(gray);
    CAutoCrop crop;
    crop.m_nImgWidth = 1000;
    crop.m_nImgHeight = 800;
    crop.ProdGetIntegralImage(gray, sums.rows.data());
    // The third line spans 999 columns against 800 for the true edges, so a choice by extent alone
    // would put the top at row 0.
    std::vector<LIINE_INFO> hor = {Line(100, 10, 900, 10), Line(100, 700, 900, 700), Line(0, 0, 999, 0)};
    std::vector<LIINE_INFO> ver = {Line(100, 10, 100, 700), Line(900, 10, 900, 700)};
    tagRECT r{};
    ASSERT_EQ(crop.GetRectAfterDropLines(gray, sums.rows.data(), hor, ver, r), 1);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 10);  // the line at row 0 has no band above and is not kept
    EXPECT_EQ(r.right, 900);
    EXPECT_EQ(r.bottom, 700);
}

}  // namespace
