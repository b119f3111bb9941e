// Corner confirmation with a white border, the identity-card fallback crop
// and the passport corner finder's steps, on hand-made lines, rectangles and
// small images; the border is compared with OpenCV.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cmath>
#include <utility>
#include <vector>

#include "../../cardfind/autocrop/ScanPage.h"
#include "cardfind/autocrop/AutoCrop.h"
#include "crop/CloudPTIDCard.h"
#include "crop/ConfirmIDCardCorners.h"
#include "crop/CornerPadding.h"
#include "crop/ScanScale.h"
#include "support/MeasuresDraw.h"
#include "support/Paint.h"

namespace {

LIINE_INFO Line(int x1, int y1, int x2, int y2, int angle = 0) {
    LIINE_INFO l{};
    l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2, l.angle = angle;
    l.length = static_cast<int>(std::hypot(x2 - x1, y2 - y1));
    return l;
}

// Crosses the line y = 10 at x = -2147483000.
LIINE_INFO FarLeft() { return Line(-2147483000, 10, 100, 11); }

cv::Mat AsMat(const CRawImage& img) {
    const int type = img.m_nBitCount == 24 ? CV_8UC3 : CV_8UC1;
    cv::Mat m(img.m_nHeight, img.m_nWidth, type);
    const size_t bytes = static_cast<size_t>(img.m_nWidth) * (img.m_nBitCount / 8);
    for (int y = 0; y < img.m_nHeight; ++y) memcpy(m.ptr(y), img.m_lpRows[y], bytes);
    return m;
}

TEST(CornerPadding, PadsFromOvershoots) {
    struct Case {
        tagPOINT c[4];
        int64_t left, top, right, bottom;
    } cases[] = {
        {{{10, 10}, {90, 10}, {10, 90}, {90, 90}}, 0, 0, 0, 0},
        {{{-5, 10}, {90, 10}, {10, 90}, {90, 90}}, 9, 0, 0, 0},    // 2 + 5 = 7, up to 9
        {{{-4, 10}, {90, 10}, {-1, 90}, {90, 90}}, 6, 0, 0, 0},    // 2 + 4
        {{{10, -3}, {100, -7}, {10, 90}, {104, 90}}, 0, 9, 7, 0},  // right: 104 - 100 + 3
        {{{10, 10}, {90, 10}, {10, 100}, {90, 99}}, 0, 0, 0, 3},   // at the height counts
        {{{INT32_MIN, 0}, {INT32_MAX, 0}, {0, 0}, {0, 0}}, 2147483652LL, 0, 2147483550LL, 0},
    };
    for (const Case& c : cases) {
        const CornerPads p = PadsForCorners(c.c, 100, 100);
        EXPECT_EQ(p.left, c.left);
        EXPECT_EQ(p.top, c.top);
        EXPECT_EQ(p.right, c.right);
        EXPECT_EQ(p.bottom, c.bottom);
    }
}

TEST(CornerPadding, WhiteBorderMatchesOpenCVAndOneBitCopiesBits) {
    CornerPads pads;
    pads.left = 9, pads.top = 6, pads.right = 3, pads.bottom = 3;
    for (int bits : {8, 24}) {
        CRawImage img;
        if (bits == 8) pxtest::RandomGray(img, 37, 21, 5);
        else pxtest::MakeColor(img, 37, 21, 10, 120, 230);
        const cv::Mat want = [&] {
            cv::Mat m;
            cv::copyMakeBorder(AsMat(img), m, 6, 3, 9, 3, cv::BORDER_CONSTANT, cv::Scalar::all(255));
            return m;
        }();
        ASSERT_TRUE(ExpandToWhite(img, img, pads));
        ASSERT_EQ(img.m_nWidth, 49);
        ASSERT_EQ(img.m_nHeight, 30);
        EXPECT_EQ(cv::norm(AsMat(img), want, cv::NORM_INF), 0.0) << bits;
    }
    CRawImage bin;
    pxtest::MakeBinary(bin, 13, 5);
    pxtest::PutBlack(bin, 0, 0);
    pxtest::PutBlack(bin, 12, 4);
    // Stray bits past the width must not come along.
    bin.m_lpRows[2][1] = 0xFF;
    ASSERT_TRUE(ExpandToWhite(bin, bin, pads));
    EXPECT_EQ(bin.m_nWidth, 25);
    int black = 0;
    for (int y = 0; y < bin.m_nHeight; ++y)
        for (int x = 0; x < bin.m_nWidth; ++x) black += pxtest::IsBlack(bin, x, y);
    EXPECT_TRUE(pxtest::IsBlack(bin, 9, 6));
    EXPECT_TRUE(pxtest::IsBlack(bin, 21, 10));
    EXPECT_EQ(black, 2 + 5);  // the 0xFF byte holds columns 8 to 12 only

    CornerPads far;
    far.right = INT32_MAX;
    CRawImage gray;
    pxtest::MakeGray(gray, 10, 10, 7);
    EXPECT_FALSE(ExpandToWhite(gray, gray, far));
    EXPECT_EQ(gray.m_nWidth, 10);
}

TEST(CloudPTIDCard, OtherTypesReturnAtOnce) {
    for (int type : {1, 4, 13}) {
        CRawImage img;
        pxtest::RandomGray(img, 120, 80, 3);
        const CRawImage before(img);
        CloudPTIDCard card;
        EXPECT_FALSE(card.Process(type, img, 540, 856));
        EXPECT_TRUE(pxtest::SamePixels(img, before));
        std::vector<CRawImage> out(1);
        EXPECT_EQ(card.GetPTResult(out), 0);
        EXPECT_TRUE(out.empty());
    }
}

TEST(CloudPTIDCard, PlainPictureIsNotAccepted) {
    // Landscape: the card auto-crop answers the whole picture; the side check
    // then refuses the crop. Portrait: the whole-picture guess lacks a card's
    // proportions, so the auto-crop succeeds with no rectangle at all and
    // nothing may be cut from it.
    for (const auto& size : {std::pair<int, int>{640, 480}, std::pair<int, int>{620, 877}}) {
        CRawImage img;
        pxtest::MakeGray(img, size.first, size.second, 170);
        CloudPTIDCard card;
        EXPECT_FALSE(card.Process(0, img, 540, 856)) << size.first;
        if (size.first < size.second) {
            std::vector<CRawImage> out(1);
            EXPECT_EQ(card.GetPTResult(out), 0);
            EXPECT_TRUE(out.empty());
            EXPECT_EQ(card.m_nCardCount, 0);
            EXPECT_FALSE(card.m_imgCard.HasPixels());
        }
    }
}

// Ink pixels in the band where a front carries its number line.
int NumberBandInk(const CRawImage& crop) {
    CRawImage gray(crop);
    if (gray.m_nBitCount == 24) gray.TrueColorToGray(nullptr, 0);
    const int w = gray.m_nWidth, h = gray.m_nHeight;
    int ink = 0;
    for (int y = h * 78 / 100; y < h * 92 / 100; ++y)
        for (int x = w * 45 / 100; x < w * 90 / 100; ++x) ink += gray.m_lpRows[y][x] < 100;
    return ink;
}

TEST(CloudPTIDCard, FrontAndBackGiveTwoCropsFrontFirst) {
    // A front above a back on a scan: two rectangles and a back region.
    autocroptest::ScanPageLayout layout;
    layout.width = 1100;
    layout.height = 1500;
    layout.cards[0] = {550, 1100, 0, false, true};
    layout.cards[1] = {550, 380, 0, true};
    CRawImage page;
    autocroptest::DrawScanPage(layout, page);
    CAutoCrop crop;
    crop.AutoCrop(page, 0);
    ASSERT_EQ(crop.m_vecCardRect.size(), 2u);
    ASSERT_TRUE(crop.m_bHasCardBack);
    CloudPTIDCard card;
    CRawImage copy(page);
    ASSERT_TRUE(card.Process(0, copy, 540, 856));
    std::vector<CRawImage> out;
    ASSERT_EQ(card.GetPTResult(out), 2);
    EXPECT_GT(NumberBandInk(out[0]), 500);
    EXPECT_LT(NumberBandInk(out[1]), NumberBandInk(out[0]) / 10);
}

TEST(CloudPTIDCard, ScaleLadderSharedWithThePassportFallback) {
    struct Case {
        int64_t pixels;
        float scale;
    } cases[] = {{800000, 1.0f}, {799999, 1.5f}, {2009999, 1.0f}, {2010000, 0.9f}, {3010000, 0.6f},
                 {5010000, 0.5f}, {7010000, 0.4f}, {10010000, 0.3f}, {15010000, 0.25f}};
    for (const Case& c : cases) {
        EXPECT_EQ(ScanPreScaleFactor(0, c.pixels), c.scale) << c.pixels;
        EXPECT_EQ(ScanPreScaleFactor(5, c.pixels), c.scale) << c.pixels;
    }
    CRawImage img;
    pxtest::MakeGray(img, 1000, 800, 200);
    CloudPTIDCard card;
    ASSERT_EQ(card.Init(&img), 1);
    CRawImage detection;
    ASSERT_EQ(card.ImageScale(detection), 1);
    EXPECT_EQ(detection.m_nWidth, 1000);
    pxtest::MakeGray(img, 1000, 799, 200);
    card.Init(&img);
    ASSERT_EQ(card.ImageScale(detection), 1);
    EXPECT_EQ(card.m_fScale, 1.5f);
    EXPECT_EQ(detection.m_nWidth, 1500);
}

TEST(CloudPTIDCard, SideFromTheAutoCrop) {
    struct Case {
        int count;
        bool back;
        int side;  // -1: refused
    } cases[] = {{1, false, 0}, {1, true, 1}, {2, false, 0}, {2, true, 2}, {0, true, -1}, {3, false, -1}};
    for (const Case& c : cases) {
        CloudPTIDCard card;
        card.m_nSide = 1;  // as type 3 asked
        card.m_nCardCount = c.count;
        card.m_bHasBack = c.back;
        EXPECT_EQ(card.GetCardSide(), c.side < 0 ? -5 : 0);
        if (c.side >= 0) {
            EXPECT_EQ(card.m_nSide, c.side);
        }
    }
}

TEST(CloudPTIDCard, DetectorZoom) {
    EXPECT_EQ(CloudPTIDCard::DetectZoom(1000, 1000), 0.8);
    EXPECT_EQ(CloudPTIDCard::DetectZoom(1050, 1000), 1.0);
    EXPECT_EQ(CloudPTIDCard::DetectZoom(1200, 1100), 0.8);
    EXPECT_EQ(CloudPTIDCard::DetectZoom(100000, 11), 0.1);
}

TEST(CloudPTIDCard, EdgeLinesByDistanceAndKeyLine) {
    IDCardInfo info{tagRECT{100, 100, 956, 640}, 0.0f, 0, true, 0};
    // W 856, H 540. Left candidates: near, farther, too far, too short.
    std::vector<LIINE_INFO> left = {Line(130, 100, 130, 640), Line(104, 100, 104, 640), Line(400, 100, 400, 640),
                                    Line(100, 300, 100, 380)};
    ASSERT_TRUE(CloudPTIDCard::SelectSingleLine(left, info, 1));
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].x1, 104);
    EXPECT_EQ(left[0].score, static_cast<int>(40.0 * 540 + 60.0 * (856 - 4) / 856));
    EXPECT_EQ(left[0].deviation, 0);
    std::vector<LIINE_INFO> none = {Line(100, 300, 100, 380)};
    EXPECT_FALSE(CloudPTIDCard::SelectSingleLine(none, info, 1));
    EXPECT_EQ(none.size(), 1u);
    info.nDirect = 4;
    EXPECT_FALSE(CloudPTIDCard::SelectSingleLine(left, info, 1));

    CloudPTIDCard card;
    card.m_cardInfo = IDCardInfo{tagRECT{100, 100, 956, 640}, 0.0f, 0, true, 0};
    const LIINE_INFO L = Line(100, 100, 100, 640), T = Line(100, 100, 956, 100);
    const LIINE_INFO R = Line(956, 100, 956, 640), B = Line(100, 640, 956, 640);
    EXPECT_TRUE(card.FilterSingleLine(L, T, R, B));  // no key line
    card.m_rcKeyLine = tagRECT{400, 560, 950, 600};
    EXPECT_TRUE(card.FilterSingleLine(L, T, R, B));
    card.m_rcKeyLine = tagRECT{400, 560, 960, 600};  // right line not outside
    EXPECT_FALSE(card.FilterSingleLine(L, T, R, B));
    card.m_cardInfo.nSide = 1;  // the back never filters
    EXPECT_TRUE(card.FilterSingleLine(L, T, R, B));
    card.m_cardInfo.nSide = 0;
    card.m_cardInfo.nDirect = 2;  // key line now judged at the left and top
    card.m_rcKeyLine = tagRECT{99, 101, 960, 600};
    EXPECT_FALSE(card.FilterSingleLine(L, T, R, B));
    card.m_rcKeyLine = tagRECT{110, 110, 960, 600};
    EXPECT_TRUE(card.FilterSingleLine(L, T, R, B));
}

TEST(CloudPTIDCard, CrossingsParallelOnlyWhenExact) {
    const tagPOINT p = CloudPTIDCard::GetCrossPoint({0, 0}, {10, 0}, {5, -5}, {5, 5});
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 0);
    const tagPOINT q = CloudPTIDCard::GetCrossPoint({0, 0}, {10, 0}, {0, 3}, {20, 3});
    EXPECT_EQ(q.x, -1);
    EXPECT_EQ(q.y, -1);
    // Nearly parallel: a crossing beyond the int range.
    const tagPOINT r = CloudPTIDCard::GetCrossPoint({0, 0}, {2000000000, 1}, {0, 1}, {1999999999, 2});
    EXPECT_EQ(r.x, -1);
    EXPECT_EQ(r.y, -1);
    const tagPOINT s = CloudPTIDCard::GetCrossPoint({0, 0}, {3, 1}, {0, 1}, {3, 1});  // (3, 1)
    EXPECT_EQ(s.x, 3);
    EXPECT_EQ(s.y, 1);
}

TEST(CloudPTIDCard, CornersPaddedAndOrderedByDirection) {
    CRawImage img;
    pxtest::MakeGray(img, 200, 150, 90);
    CloudPTIDCard card;
    // The card's left corners lie 5 pixels left of the image: -6 + 0.5
    // truncates to -5.
    const LIINE_INFO L = Line(-6, 10, -6, 140), T = Line(-6, 10, 190, 10);
    const LIINE_INFO R = Line(190, 10, 190, 140), B = Line(-6, 140, 190, 140);
    struct Case {
        int direct;
        int order[4];
    } cases[] = {{0, {0, 1, 2, 3}}, {1, {1, 3, 0, 2}}, {2, {3, 2, 1, 0}}, {3, {2, 0, 3, 1}}};
    const tagPOINT P[4] = {{-5 + 9, 10}, {190 + 9, 10}, {-5 + 9, 140}, {190 + 9, 140}};
    for (const Case& c : cases) {
        card.m_cardInfo.nDirect = c.direct;
        CRawImage padded;
        bool expanded = false;
        tagPOINT out[4];
        ASSERT_TRUE(card.ConfirmCorners(img, padded, expanded, L, T, R, B, out));
        EXPECT_TRUE(expanded);
        EXPECT_EQ(padded.m_nWidth, 209);
        EXPECT_EQ(padded.m_nHeight, 150);
        EXPECT_EQ(pxtest::Px(padded, 8, 20), 255);
        EXPECT_EQ(pxtest::Px(padded, 9, 20), 90);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(out[i].x, P[c.order[i]].x) << c.direct << " " << i;
            EXPECT_EQ(out[i].y, P[c.order[i]].y) << c.direct << " " << i;
        }
    }
    EXPECT_EQ(img.m_nWidth, 200);  // the source stays for the fallback

    // A left side nearly parallel to the top meets it far away: the canvas
    // would pass the int range, and the confirmation fails before anything
    // is allocated.
    CRawImage padded;
    bool expanded = false;
    tagPOINT out[4];
    EXPECT_FALSE(card.ConfirmCorners(img, padded, expanded, FarLeft(), Line(0, 10, 100, 10), R, B, out));
    EXPECT_FALSE(padded.HasPixels());
}

TEST(CloudPTIDCard, FallbackCutWidensAnUprightCard) {
    struct Case {
        int width, right, want;
    } cases[] = {{1400, 1100, 1115}, {1110, 1100, 1105}};
    for (const Case& c : cases) {
        CRawImage img;
        pxtest::RandomGray(img, c.width, 900, 4);
        CloudPTIDCard card;
        card.m_cardInfo = IDCardInfo{tagRECT{100, 100, c.right, 730}, 0.0f, 0, true, 0};
        ASSERT_TRUE(card.ImgCropAndRotate(img));
        EXPECT_EQ(img.m_nWidth, c.want - 100);  // near 1008 x 638: no resize
        EXPECT_EQ(img.m_nHeight, 630);
    }
    CRawImage img;
    pxtest::RandomGray(img, 1400, 900, 4);
    CloudPTIDCard card;
    card.m_cardInfo = IDCardInfo{tagRECT{100, 100, 740, 1100}, 0.0f, 1, true, 0};
    ASSERT_TRUE(card.ImgCropAndRotate(img));  // standing card turned
    EXPECT_EQ(img.m_nWidth, 800);
    EXPECT_EQ(img.m_nHeight, 640);
}

TEST(PassportCorners, OrderAndMarginsOfThePageCorners) {
    CConfirmIDCardCorners finder;
    CRawImage img;
    pxtest::MakeColor(img, 300, 200, 40, 40, 40);
    // Left-top 4 pixels left of the image (-5 + 0.5 truncates to -4),
    // right corners 4 and 1 beyond it.
    const LIINE_INFO L = Line(-5, 10, 6, 190), T = Line(-5, 10, 304, 10);
    const LIINE_INFO R = Line(304, 10, 301, 190), B = Line(6, 190, 301, 190);
    std::vector<tagPOINT> corners;
    bool expanded = false;
    ASSERT_EQ(finder.ConfirmPassportCorners(corners, img, expanded, L, T, R, B, 3), 0);
    EXPECT_TRUE(expanded);
    EXPECT_EQ(img.m_nWidth, 300 + 6 + 4 + 3);
    EXPECT_EQ(img.m_nHeight, 200);
    ASSERT_EQ(corners.size(), 4u);
    // RT, RB, LT, LB after the shift by 6.
    const int want[4][2] = {{310, 10}, {307, 190}, {2, 10}, {12, 190}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(corners[i].x, want[i][0]) << i;
        EXPECT_EQ(corners[i].y, want[i][1]) << i;
    }
    // Gray canvases are widened when the source rows would reach past them.
    CRawImage gray;
    pxtest::MakeGray(gray, 301, 200, 40);  // rows of 304 bytes
    ASSERT_EQ(finder.ConfirmPassportCorners(corners, gray, expanded, L, T, R, B, 0), 0);
    // d = 6 + 304 - 316 < 0: no widening.
    EXPECT_EQ(gray.m_nWidth, 301 + 6 + 6);
    pxtest::MakeGray(gray, 303, 200, 40);  // rows of 304 bytes, canvas 6 + 303 + 4 = 313 -> 316
    ASSERT_EQ(finder.ConfirmPassportCorners(corners, gray, expanded, L, T, R, B, 0), 0);
    EXPECT_EQ(gray.m_nWidth, 313);
    pxtest::MakeGray(gray, 297, 200, 40);
    const LIINE_INFO R2 = Line(296, 10, 296, 190), B2 = Line(6, 190, 296, 190), T2 = Line(-4, 10, 296, 10);
    ASSERT_EQ(finder.ConfirmPassportCorners(corners, gray, expanded, L, T2, R2, B2, 0), 0);
    // Left only: canvas 303 (304 bytes), d = 6 + 300 - 304 = 2: 3 more.
    EXPECT_EQ(gray.m_nWidth, 297 + 6 + 3);

    CRawImage small;
    pxtest::MakeGray(small, 200, 150, 40);
    EXPECT_EQ(finder.ConfirmPassportCorners(corners, small, expanded, FarLeft(), Line(0, 10, 100, 10),
                                            Line(190, 0, 190, 150), Line(0, 140, 200, 140), 0),
              -128);
    EXPECT_EQ(small.m_nWidth, 200);
}

TEST(PassportCorners, EdgeScoresAndTheTopFilter) {
    const tagRECT page{100, 100, 900, 660}, inner{150, 300, 850, 600};
    std::vector<LIINE_INFO> scored;
    const std::vector<LIINE_INFO> lines = {Line(90, 100, 90, 660, 270), Line(200, 100, 200, 660, 90)};
    ASSERT_EQ(CConfirmIDCardCorners::SelectEdgeLinePassport(scored, page, inner, lines, 1), 1);
    // Outside the inner band: 52 (50 - 10) + 48 x 560; inside it halved.
    EXPECT_EQ(scored[0].x1, 90);
    EXPECT_EQ(scored[0].score, 52 * (50 - 10) + 48 * 560);
    EXPECT_EQ(scored[1].score, (52 * (50 - 100) + 48 * 560) >> 1);
    EXPECT_EQ(scored[0].deviation, 0);

    CConfirmIDCardCorners finder;
    finder.m_nImgWidth = 1000;
    finder.m_nImgHeight = 800;
    std::vector<std::vector<tagRECT>> zone(1, std::vector<tagRECT>{tagRECT{150, 560, 850, 580}});
    for (int i = 0; i < 38; ++i) zone[0].push_back(tagRECT{150 + 18 * i, 560, 162 + 18 * i, 580});
    std::vector<libIPLayout::TextLineInfo> text;
    // Top lines shorter than a 5.5th of the page width are dropped.
    std::vector<LIINE_INFO> tops = {Line(300, 100, 440, 100, 0)};
    EXPECT_EQ(finder.FilterPassportEdgeLine(tops, zone, text, 0, 3, page), 0);
    tops = {Line(300, 100, 450, 100, 0)};
    EXPECT_EQ(finder.FilterPassportEdgeLine(tops, zone, text, 0, 3, page), 1);
    // With the zone above (direction 2) the bottom edge is text-tested, the
    // left edge kept only well left of the zone.
    std::vector<LIINE_INFO> lefts = {Line(140, 100, 140, 660, 270)};
    EXPECT_EQ(finder.FilterPassportEdgeLine(lefts, zone, text, 2, 1, page), 1);  // 133 <= 150 - 12
    lefts = {Line(146, 100, 146, 660, 270)};
    EXPECT_EQ(finder.FilterPassportEdgeLine(lefts, zone, text, 2, 1, page), 1);  // 138 <= 138
    lefts = {Line(147, 100, 147, 660, 270)};
    EXPECT_EQ(finder.FilterPassportEdgeLine(lefts, zone, text, 2, 1, page), 0);  // 139
}

}  // namespace
