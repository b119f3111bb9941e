// Crops to the target size from card estimates and quadrilaterals, the
// skew re-check of crops, ruling-line skew and the gray/binary pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crop/still/CloudGeneral.h"
#include "support/MeasuresDraw.h"

namespace {

// Working image 1000 x 700 at scale 1 unless a test says otherwise.
CCloudGeneral Plain(int value = 200) {
    CCloudGeneral cg;
    pxtest::MakeGray(cg.m_imgSrc, 1000, 700, value);
    cg.m_imgWork = cg.m_imgSrc;
    cg.m_nWorkWidth = 1000;
    cg.m_nWorkHeight = 700;
    cg.m_nDstWidth = 428;
    cg.m_nDstHeight = 270;
    return cg;
}

bool SamePixels(const CRawImage& a, const CRawImage& b) {
    if (a.m_nWidth != b.m_nWidth || a.m_nHeight != b.m_nHeight || a.m_nBitCount != b.m_nBitCount) return false;
    const int bytes = (a.m_nWidth * a.m_nBitCount + 7) / 8;
    for (int y = 0; y < a.m_nHeight; ++y)
        for (int x = 0; x < bytes; ++x)
            if (a.m_lpRows[y][x] != b.m_lpRows[y][x]) return false;
    return true;
}

TEST(TargetCrops, CoverageLimits) {
    // 1000 x 630 of 1000 x 700 covers 90 %.
    const std::vector<tagRECT> one = {tagRECT{0, 0, 1000, 630}};
    CCloudGeneral id = Plain();
    std::vector<CRawImage> crops;
    CRawImage gray = id.m_imgWork;
    EXPECT_EQ(id.GetIDCardDstRcFast(crops, gray, one, 2), 2);
    ASSERT_EQ(crops.size(), 1u);
    EXPECT_EQ(crops[0].m_nHeight, 630);  // the estimate, no side found

    CCloudGeneral temporary = Plain();
    crops.clear();
    EXPECT_EQ(temporary.GetTemporaryIDCardDstRcFast(crops, gray, one, 4), 4);
    ASSERT_EQ(crops.size(), 1u);
    EXPECT_EQ(crops[0].m_nHeight, 700);  // handed out whole

    CCloudGeneral licence = Plain();
    crops.clear();
    EXPECT_EQ(licence.GetDVCardDstRcFast(crops, gray, {tagRECT{0, 0, 1000, 665}}, 5), 5);
    EXPECT_EQ(crops[0].m_nHeight, 700);  // 95 %

    EXPECT_EQ(id.GetIDCardDstRcFast(crops, gray, {}, 2), -5);
    CRawImage empty;
    crops.clear();
    EXPECT_EQ(id.GetIDCardDstRcFast(crops, empty, {tagRECT{10, 10, 500, 300}}, 2), -5);
    EXPECT_EQ(id.GetDstImgIDCard(crops, empty, const_cast<std::vector<tagRECT>&>(one), 2), -1);
}

TEST(TargetCrops, TwoCardsWithoutKeyLine) {
    // Source twice the working size: the first crop is cut unwarped from
    // the working image, the other two from the source.
    CCloudGeneral cg = Plain(120);
    pxtest::MakeGray(cg.m_imgSrc, 2000, 1400, 200);
    cg.m_fScale = 0.5f;
    CRawImage gray = cg.m_imgWork;  // no sides to find
    pxtest::FillGrayRect(cg.m_imgWork, 50, 50, 450, 300, 77);
    std::vector<tagRECT> estimates = {tagRECT{50, 50, 450, 300}, tagRECT{500, 50, 950, 300}};
    std::vector<CRawImage> crops;
    EXPECT_EQ(cg.GetIDCardDstRcFast(crops, gray, estimates, 0), 0);
    ASSERT_EQ(crops.size(), 3u);
    EXPECT_EQ(crops[0].m_nWidth, 400);
    EXPECT_EQ(crops[0].m_nHeight, 250);
    EXPECT_EQ(crops[0].m_lpRows[100][100], 77);
    EXPECT_EQ(crops[1].m_nWidth, 800);
    EXPECT_EQ(crops[2].m_nWidth, 900);
    EXPECT_EQ(crops[2].m_lpRows[10][10], 200);

    // With a key line there is no unwarped crop; a temporary ID never has one.
    crops.clear();
    cg.m_vecKeyLineRects = {tagRECT{100, 200, 400, 230}, tagRECT{100, 200, 130, 230}, tagRECT{370, 200, 400, 230}};
    EXPECT_EQ(cg.GetIDCardDstRcFast(crops, gray, estimates, 0), 0);
    EXPECT_EQ(crops.size(), 2u);
    cg.m_vecKeyLineRects.clear();
    EXPECT_EQ(cg.GetTemporaryIDCardDstRcFast(crops, gray, estimates, 4), 4);
    EXPECT_EQ(crops.size(), 2u);
}

FOUR_POINTS Quad(int l, int t, int r, int b) {
    FOUR_POINTS q{};
    q.points[0] = tagPOINT{l, t};
    q.points[1] = tagPOINT{r, t};
    q.points[2] = tagPOINT{l, b};
    q.points[3] = tagPOINT{r, b};
    q.flag = 1;
    return q;
}

TEST(TargetCrops, WarpOfTheFirstQuadrilateral) {
    CCloudGeneral cg = Plain();
    CRawImage image;
    pxtest::MakeGray(image, 1000, 700, 200);
    pxtest::FillGrayRect(image, 0, 0, 500, 700, 50);
    // The first reaches beyond the image on its outer sides and is clamped.
    std::vector<FOUR_POINTS> quads = {Quad(-40, -30, 400, 600), Quad(600, 100, 950, 600)};
    std::vector<CRawImage> crops(2);
    EXPECT_EQ(cg.PtProcess(crops, image, quads, 1.0f), 0);
    ASSERT_EQ(crops.size(), 1u);
    EXPECT_TRUE(cg.m_bWarped);
    EXPECT_EQ(crops[0].m_nWidth, 428);
    EXPECT_EQ(crops[0].m_nHeight, 270);
    EXPECT_NEAR(crops[0].m_lpRows[135][214], 50, 2);
    EXPECT_NEAR(crops[0].m_lpRows[2][2], 50, 2);  // clamped: no white margin

    for (float scale : {0.0f, -1e-6f, 5e-7f}) {
        CCloudGeneral other = Plain();
        std::vector<CRawImage> kept(2);
        EXPECT_EQ(other.PtProcess(kept, image, quads, scale), -5) << scale;
        EXPECT_EQ(kept.size(), 2u);
        EXPECT_FALSE(other.m_bWarped);
    }
    std::vector<FOUR_POINTS> none;
    EXPECT_EQ(cg.PtProcess(crops, image, none, 1.0f), -5);

    // Passport page: clamped against the image itself, no scaling.
    crops.clear();
    EXPECT_EQ(cg.PtPassPort(crops, image, quads), 13);
    ASSERT_EQ(crops.size(), 1u);
    EXPECT_NEAR(crops[0].m_lpRows[2][2], 50, 2);
    EXPECT_EQ(cg.PtPassPort(crops, CRawImage(), quads), -5);
}

// Rows of eight squares rising by `rise` pixels per square.
void PaintRows(CRawImage& bin, int top, int rows, int rise) {
    for (int r = 0; r < rows; ++r)
        for (int i = 0; i < 8; ++i) {
            const int x = 40 + 36 * i, y = top + 50 * r - rise * i;
            pxtest::FillBinaryRect(bin, x, y, x + 24, y + 28);
        }
}

TEST(TargetCrops, ReCheckTurnsByTheLowerBand) {
    // Text only above the lower 30 %: unturned.
    CRawImage page;
    pxtest::MakeBinary(page, 400, 500);
    PaintRows(page, 60, 3, 3);
    CRawImage gray;
    page.BinToGray(&gray);
    std::vector<CRawImage> crops = {gray, gray};
    CCloudGeneral cg;
    cg.ReCheckImg(crops);
    ASSERT_EQ(crops.size(), 2u);
    EXPECT_TRUE(SamePixels(crops[0], gray));
    EXPECT_TRUE(SamePixels(crops[1], gray));
    EXPECT_EQ(cg.m_fAngle, 0.0f);

    // Rising text in the lower band: turned.
    CRawImage low;
    pxtest::MakeBinary(low, 400, 500);
    PaintRows(low, 400, 1, 3);
    CRawImage lowGray;
    low.BinToGray(&lowGray);
    crops = {lowGray};
    cg.ReCheckImg(crops);
    EXPECT_GT(cg.m_fAngle, 0.0f);
    EXPECT_FALSE(SamePixels(crops[0], lowGray));
}

TEST(TargetCrops, RulingLineSkewByTheBusierDirection) {
    // A ruling line each way, 40 squares beside each: the tie goes to the
    // horizontal lines (angle 0, not 90 degrees).
    CRawImage gray, bin;
    pxtest::MakeGray(gray, 1000, 1000, 230);
    pxtest::FillGrayRect(gray, 100, 99, 900, 102, 20);
    pxtest::FillGrayRect(gray, 99, 150, 102, 950, 20);
    pxtest::MakeBinary(bin, 1000, 1000);
    for (int i = 0; i < 40; ++i) {
        pxtest::FillBinaryRect(bin, 110 + 20 * i, 104, 124 + 20 * i, 118);
        pxtest::FillBinaryRect(bin, 104, 160 + 20 * i, 118, 174 + 20 * i);
    }
    CCloudGeneral cg;
    float angle = 1.0f;
    ASSERT_EQ(cg.GetJapDriveAngle(gray, bin, angle), 0);
    EXPECT_LT(std::fabs(angle), 0.02f);

    // Squares beside the vertical line only: 90 degrees.
    CRawImage side;
    pxtest::MakeBinary(side, 1000, 1000);
    for (int i = 0; i < 40; ++i) pxtest::FillBinaryRect(side, 104, 160 + 20 * i, 118, 174 + 20 * i);
    ASSERT_EQ(cg.GetJapDriveAngle(gray, side, angle), 0);
    EXPECT_NEAR(angle, 3.14159265f / 2, 0.02f);

    CRawImage blank, none;
    pxtest::MakeGray(blank, 300, 300, 230);
    pxtest::MakeBinary(none, 300, 300);
    EXPECT_EQ(cg.GetJapDriveAngle(blank, none, angle), 1);
    EXPECT_EQ(cg.GetJapDriveAngle(gray, none, angle), 2);
}

TEST(TargetCrops, GrayAndBinaryPairs) {
    // Colour: gray by its own conversion, the binary not eroded.
    CCloudGeneral colour;
    pxtest::MakeColor(colour.m_imgWork, 200, 100, 230, 230, 230);
    for (int y = 20; y < 80; ++y)
        for (int x = 50; x < 53; ++x)
            for (int c = 0; c < 3; ++c) colour.m_imgWork.m_lpRows[y][3 * x + c] = 10;
    CRawImage gray, bin, grayT, binT;
    colour.GetGrayBinImg(gray, bin);
    colour.GetGrayBinImgTemporaryID(grayT, binT);
    EXPECT_EQ(gray.m_nBitCount, 8);
    EXPECT_EQ(bin.m_nBitCount, 1);
    EXPECT_TRUE(pxtest::IsBlack(bin, 51, 50));
    EXPECT_TRUE(SamePixels(gray, grayT));
    EXPECT_TRUE(SamePixels(bin, binT));
}

TEST(TargetCrops, GrayAndBinaryOfOneBit) {
    // 1-bit: the binary is the image, the gray its expansion.
    CCloudGeneral cg;
    pxtest::MakeBinary(cg.m_imgWork, 64, 32);
    pxtest::FillBinaryRect(cg.m_imgWork, 10, 10, 20, 20);
    CRawImage gray, bin;
    cg.GetGrayBinImg(gray, bin);
    EXPECT_TRUE(SamePixels(bin, cg.m_imgWork));
    EXPECT_EQ(gray.m_lpRows[15][15], 0);
    EXPECT_EQ(gray.m_lpRows[5][5], 255);
}

}  // namespace

namespace {

TEST(TargetCrops, LicenceBackPageBesideTheFront) {
    // Front 100..700 x 100..500: the window is 708..1516 x 33..567.
    CRawImage image;
    pxtest::MakeGray(image, 1600, 700, 40);
    pxtest::FillGrayRect(image, 100, 100, 700, 500, 210);
    pxtest::FillGrayRect(image, 800, 110, 1280, 490, 210);  // near square: the target ratio is 1
    CCloudGeneral cg;
    cg.m_nWorkWidth = 77;
    cg.m_nWorkHeight = 55;
    tagRECT back{};
    ASSERT_EQ(cg.GetDVCardBackRect(image, tagRECT{100, 100, 700, 500}, back), 1);
    EXPECT_NEAR(back.left, 800, 3);
    EXPECT_NEAR(back.top, 110, 3);
    EXPECT_NEAR(back.right, 1280, 3);
    EXPECT_NEAR(back.bottom, 490, 3);
    EXPECT_EQ(cg.m_nWorkWidth, 1600);
    EXPECT_EQ(cg.m_nWorkHeight, 700);

    // A front at the right border leaves no window: nothing is searched.
    back = tagRECT{1, 2, 3, 4};
    EXPECT_EQ(cg.GetDVCardBackRect(image, tagRECT{900, 100, 1599, 500}, back), 0);
    EXPECT_EQ(back.left, 1);
}

// Distance of p from the line through a and b.
double FromLine(double px, double py, double ax, double ay, double bx, double by) {
    return std::fabs((bx - ax) * (ay - py) - (ax - px) * (by - ay)) / std::hypot(bx - ax, by - ay);
}

TEST(TargetCrops, TurnedIdentityCardFront) {
    // An identity card 900 x 568 turned 3 degrees clockwise about the
    // middle of a 1600 x 1000 working image.
    pxtest::CardQuadScene scene;
    scene.width = 1600;
    scene.height = 1000;
    const double a = 3.0 * 3.141592653589793 / 180.0, hw = 450, hh = 284;
    const double cx[4] = {-hw, hw, -hw, hw}, cy[4] = {-hh, -hh, hh, hh};
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (int i = 0; i < 4; ++i) {
        scene.x[i] = 800 + cx[i] * std::cos(a) - cy[i] * std::sin(a);
        scene.y[i] = 500 + cx[i] * std::sin(a) + cy[i] * std::cos(a);
        minX = std::min(minX, scene.x[i]), maxX = std::max(maxX, scene.x[i]);
        minY = std::min(minY, scene.y[i]), maxY = std::max(maxY, scene.y[i]);
    }
    scene.rows = pxtest::StandardBlobRows();
    pxtest::BlobRow number;
    number.x = 280, number.y = 440, number.codes = "123456789012345678";
    scene.rows.push_back(number);
    CCloudGeneral cg;
    std::vector<pxtest::PaintedBlob> blobs;
    pxtest::DrawCardQuadScene(cg.m_imgWork, scene, &blobs);
    cg.m_imgSrc = cg.m_imgWork;
    cg.m_nWorkWidth = 1600;
    cg.m_nWorkHeight = 1000;
    cg.m_nDstWidth = 856;
    cg.m_nDstHeight = 540;
    // The key line: the number row's box, then its characters.
    tagRECT key{100000, 100000, -1, -1};
    std::vector<tagRECT> chars;
    double heights = 0;
    ASSERT_GE(blobs.size(), 18u);
    for (auto it = blobs.end() - 18; it != blobs.end(); ++it) {
        const pxtest::PaintedBlob& b = *it;
        chars.push_back(tagRECT{b.left, b.top, b.right, b.bottom});
        key.left = std::min(key.left, b.left), key.top = std::min(key.top, b.top);
        key.right = std::max(key.right, b.right), key.bottom = std::max(key.bottom, b.bottom);
        heights += b.bottom - b.top;
    }
    ASSERT_EQ(chars.size(), 18u);
    cg.m_fCharHeight = static_cast<float>(heights / 18);
    const tagRECT estimate{static_cast<int>(minX), static_cast<int>(minY), static_cast<int>(maxX),
                           static_cast<int>(maxY)};

    auto setKey = [&] {
        cg.m_vecKeyLineRects = {key};
        cg.m_vecKeyLineRects.insert(cg.m_vecKeyLineRects.end(), chars.begin(), chars.end());
    };
    setKey();
    std::vector<CRawImage> crops;
    CRawImage gray = cg.m_imgWork;
    EXPECT_EQ(cg.GetIDCardDstRcFast(crops, gray, {estimate}, 0), 0);
    ASSERT_EQ(crops.size(), 1u);
    EXPECT_EQ(crops[0].m_nWidth, 856);
    EXPECT_EQ(crops[0].m_nHeight, 540);

    // The sides it chose, against the painted edges.
    setKey();
    std::vector<LIINE_INFO> top, bottom, left, right;
    cg.DetectLineIDCard(estimate, gray, 0.5f, top, bottom, left, right);
    crops.clear();
    ASSERT_EQ(cg.SelectLineIDCard(estimate, left, right, top, bottom, crops, true), 1);
    const int edges[4][2] = {{0, 2}, {1, 3}, {0, 1}, {2, 3}};  // left, right, top, bottom
    const LIINE_INFO* chosen[4] = {&left[0], &right[0], &top[0], &bottom[0]};
    for (int s = 0; s < 4; ++s) {
        const int p = edges[s][0], q = edges[s][1];
        for (int end = 0; end < 2; ++end) {
            const double x = end ? chosen[s]->x2 : chosen[s]->x1, y = end ? chosen[s]->y2 : chosen[s]->y1;
            EXPECT_LE(FromLine(x, y, scene.x[p], scene.y[p], scene.x[q], scene.y[q]), 3.0) << "side " << s;
        }
    }
}

}  // namespace
