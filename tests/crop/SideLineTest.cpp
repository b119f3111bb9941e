// Side-line confirmation and the side check by the identity number: the
// digit-run rules of the check, the card rectangle it infers, and the
// entries on the current frame and on caller buffers.
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "cardfind/DetectRegionValid.h"
#include "crop/ConfirmSideByID.h"
#include "crop/CropTesting.h"
#include "crop/IP.h"
#include "crop/ImageProcess.h"
#include "support/MeasuresDraw.h"
#include "support/Paint.h"

namespace {

// n boxes w x h, left edges pitch apart from x, tops at y rising by rise
// pixels per box.
std::vector<tagRECT> DigitRun(int n, int x, int y, int w = 12, int h = 20, int pitch = 18, double rise = 0) {
    std::vector<tagRECT> boxes;
    for (int i = 0; i < n; ++i) {
        const int top = y - static_cast<int>(lround(i * rise));
        boxes.push_back(tagRECT{x + i * pitch, top, x + i * pitch + w, top + h});
    }
    return boxes;
}

std::vector<tagRECT> Concat(std::vector<tagRECT> a, const std::vector<tagRECT>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ConfirmSideByIDTest, DigitRunsOfSixteenToNineteenAreTaken) {
    CConfirmSideByID check;
    std::vector<tagRECT> line;
    for (int n : {15, 16, 19, 20}) {
        for (int direction : {0, 1}) {
            check.CalIDPos(DigitRun(n, 100, 300), line, direction);
            const size_t expected = (n >= 16 && n <= 19) ? static_cast<size_t>(n) : 0;
            EXPECT_EQ(line.size(), expected) << n << " dir " << direction;
        }
    }
    // Direction 1 reads from the right.
    check.CalIDPos(DigitRun(17, 100, 300), line, 1);
    ASSERT_EQ(line.size(), 17u);
    EXPECT_EQ(line[0].left, 100 + 16 * 18);
    // A wide gap (limit 3/5 of 20 = 12) after 17 digits ends the run; before
    // 16 it starts the run afresh.
    check.CalIDPos(Concat(DigitRun(17, 100, 300), DigitRun(5, 100 + 17 * 18 + 20, 300)), line, 0);
    EXPECT_EQ(line.size(), 17u);
    check.CalIDPos(Concat(DigitRun(5, 10, 300), DigitRun(16, 10 + 5 * 18 + 20, 300)), line, 0);
    ASSERT_EQ(line.size(), 16u);
    EXPECT_EQ(line[0].left, 10 + 5 * 18 + 20);
    // Gap 11 joins, 12 does not.
    check.CalIDPos(Concat(DigitRun(8, 0, 300), DigitRun(8, 8 * 18 - 6 + 11, 300)), line, 0);
    EXPECT_EQ(line.size(), 16u);
    check.CalIDPos(Concat(DigitRun(8, 0, 300), DigitRun(8, 8 * 18 - 6 + 12, 300)), line, 0);
    EXPECT_TRUE(line.empty());
}

TEST(ConfirmSideByIDTest, RunCarriesOverIntoTheNextRow) {
    // Each row: 12 close digits, a gap, 4 more. The first row leaves a run
    // of 4 that the second row's 12 extend to 16.
    const std::vector<tagRECT> row1 = Concat(DigitRun(12, 0, 100), DigitRun(4, 12 * 18 + 40, 100));
    const std::vector<tagRECT> row2 = Concat(DigitRun(12, 0, 200), DigitRun(4, 12 * 18 + 40, 200));
    CConfirmSideByID check;
    std::vector<tagRECT> line;
    check.CalIDPos(Concat(row1, row2), line, 0);
    ASSERT_EQ(line.size(), 16u);
    EXPECT_EQ(line[0].top, 100);
    EXPECT_EQ(line[4].top, 200);
    // A row starts only more than 5 pixels below the lowest bottom: 5 below
    // still joins the first row (32 boxes, no run of 16 to 19).
    check.CalIDPos(Concat(DigitRun(16, 0, 100), DigitRun(16, 0, 125)), line, 0);
    EXPECT_TRUE(line.empty());
    check.CalIDPos(Concat(DigitRun(16, 0, 100), DigitRun(16, 0, 126)), line, 0);
    EXPECT_EQ(line.size(), 16u);
}

TEST(ConfirmSideByIDTest, CardAroundTheNumberLine) {
    // Heights: nine of 20 then nine of 16 (largest 20, mean 18): card
    // 353 high (38 x 540 / 58) and 545 wide (353 x 85 / 55).
    std::vector<tagRECT> line;
    for (int i = 0; i < 18; ++i) line.push_back(tagRECT{500 + 20 * i, 600, 512 + 20 * i, 600 + (i < 9 ? 20 : 16)});
    CConfirmSideByID check;
    int maxH, maxW, meanW, meanH;
    EXPECT_EQ(check.CalIDRegionElem(line, maxH, maxW, meanW, meanH), 1);
    EXPECT_EQ(maxH, 20);
    EXPECT_EQ(meanH, 18);
    EXPECT_EQ(maxW, 12);
    EXPECT_EQ(meanW, 12);
    tagRECT card{};
    check.ResizeRegionByID(line, 2000, 2000, card, false);
    // top 288 above the middle digit's top, left 192 left of the first.
    EXPECT_EQ(card.top, 600 - 288);
    EXPECT_EQ(card.left, 500 - 192);
    EXPECT_EQ(card.bottom, 600 - 288 + 353);
    EXPECT_EQ(card.right, 500 - 192 + 545);
    // Rotated: from the middle digit's bottom (616) and the first's right.
    check.ResizeRegionByID(line, 2000, 2000, card, true);
    EXPECT_EQ(card.bottom, 616 + 288);
    EXPECT_EQ(card.right, 512 + 192);
    EXPECT_EQ(card.left, 512 + 192 - 545);
    EXPECT_EQ(card.top, 616 + 288 - 353);
    // Clamped to the image.
    check.ResizeRegionByID(line, 800, 600, card, false);
    EXPECT_EQ(card.right, 799);
    EXPECT_EQ(card.bottom, 599);
    std::vector<tagRECT> shifted = line;
    for (tagRECT& r : shifted) r.left -= 400, r.right -= 400, r.top -= 500, r.bottom -= 500;
    check.ResizeRegionByID(shifted, 2000, 2000, card, false);
    EXPECT_EQ(card.left, 1);
    EXPECT_EQ(card.top, 1);
    // An empty line leaves the card; one component gives four zeros.
    card = tagRECT{1, 2, 3, 4};
    check.ResizeRegionByID({}, 2000, 2000, card, false);
    EXPECT_EQ(card.right, 3);
    maxH = maxW = meanW = meanH = 7;
    EXPECT_EQ(check.CalIDRegionElem({line[0]}, maxH, maxW, meanW, meanH), 0);
    EXPECT_EQ(maxH + maxW + meanW + meanH, 0);
}

TEST(ConfirmSideByIDTest, AngleIsTheMedianSlopeOfNeighbouringCentres) {
    CConfirmSideByID check;
    float angle = 5;
    // Centres rise 2 pixels per 20: slope 0.1; one outlier pair does not move
    // the median.
    std::vector<tagRECT> line = DigitRun(17, 100, 400, 12, 20, 20, 2);
    line[16].top += 30, line[16].bottom += 30;
    EXPECT_EQ(check.CalAngle(line, angle), 1);
    EXPECT_FLOAT_EQ(angle, static_cast<float>(atan(0.1)));
    // Equal centre x counts as a steep slope (1.5707965) of each pair.
    std::vector<tagRECT> stacked(16, tagRECT{10, 10, 20, 20});
    EXPECT_EQ(check.CalAngle(stacked, angle), 1);
    EXPECT_FLOAT_EQ(angle, static_cast<float>(atan(1.5707965)));
    EXPECT_EQ(check.CalAngle(DigitRun(15, 0, 0), angle), 0);
    EXPECT_EQ(angle, 0.0f);
}

TEST(ConfirmSideByIDTest, DigitSizedComponentsOfTheHalvedStrip) {
    // Sizes at half scale (w x h): kept from area 50 to 500, height 5 and
    // height / width under 4.
    const struct {
        int w, h;
        bool kept;
    } cases[] = {{20, 25, true}, {21, 24, false}, {10, 5, true}, {7, 7, false}, {13, 4, false},
                 {6, 20, true},  {5, 20, false}};
    CRawImage gray = pxtest::GrayImage(1200, 200, 220);
    int x = 20;
    for (const auto& c : cases) {
        pxtest::FillGray(gray, x, 40, x + 2 * c.w, 40 + 2 * c.h, 20);
        x += 2 * c.w + 40;
    }
    std::vector<tagRECT> components;
    CConfirmSideByID::StripComponents(gray, tagRECT{0, 0, 1200, 200}, false, components);
    x = 20;
    size_t found = 0;
    for (const auto& c : cases) {
        bool seen = false;
        for (const tagRECT& r : components)
            if (r.left == x && r.top == 40 && r.right == x + 2 * c.w && r.bottom == 40 + 2 * c.h) seen = true;
        EXPECT_EQ(seen, c.kept) << c.w << " x " << c.h;
        found += c.kept ? 1 : 0;
        x += 2 * c.w + 40;
    }
    EXPECT_EQ(components.size(), found);
}

// ---- Entries ----

// Guide and number line of a card that fills it: 20-pixel digits put the
// card at 574 x 372, the first digit 202 right of its left, the tops 304
// below its top.
constexpr tagRECT kGuide{352, 174, 926, 546};
constexpr int kFirstLeft = 554, kDigitTop = 478;

// A plain light frame (no card edges) with 18 dark digits, rising by
// degrees.
CRawImage NumberFrame(double degrees = 0, int count = 18) {
    CRawImage frame = pxtest::GrayImage(1280, 720, 200);
    const double rise = 18 * tan(degrees * 3.14159265358979 / 180);
    for (const tagRECT& r : DigitRun(count, kFirstLeft, kDigitTop, 12, 20, 18, rise))
        pxtest::FillGray(frame, r.left, r.top, r.right, r.bottom, 30);
    return frame;
}

class SideLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ImageProcessResetState();
        IPSetROI(kGuide.left, kGuide.top, kGuide.right, kGuide.bottom);
    }
    void TearDown() override { ImageProcessResetState(); }
    static void Load(CRawImage& frame) {
        ASSERT_EQ(IPLoadImageData(frame.m_lpBits, frame.m_nWidth, frame.m_nHeight, frame.m_nBitCount), 1);
    }
    CImageProcess& facade = m_gImageProcess;
};

TEST_F(SideLineTest, StripDivisorsBySelectorAndBitCount) {
    const struct {
        int key, method, frame, buffer;
    } cases[] = {{1, 0, 16, 8}, {1, 3, 8, 8}, {0, 0, 8, 8}, {2, 1, 8, 8}, {24, 0, 8, 16}, {24, 3, 8, 8},
                 {24, 5, 8, 16}, {8, 0, 8, 8}};
    for (const auto& c : cases) {
        EXPECT_EQ(CImageProcess::FrameStripDivisor(c.key, c.method), c.frame) << c.key << " " << c.method;
        EXPECT_EQ(CImageProcess::BufferStripDivisor(c.key, c.method), c.buffer) << c.key << " " << c.method;
    }
}

TEST_F(SideLineTest, UnusableInputIsRefused) {
    float a[4] = {1, 2, 3, 4};
    unsigned char one = 0;
    const struct {
        unsigned char* buffer;
        int width, height, bits;
    } cases[] = {{nullptr, 64, 64, 8}, {&one, 0, 64, 8}, {&one, 64, -1, 24}, {&one, 64, 64, 1}, {&one, 64, 64, 32}};
    for (const auto& c : cases) {
        a[3] = 4;
        EXPECT_EQ(IPConfirmSideLine(c.buffer, c.width, c.height, c.bits, a[0], a[1], a[2], a[3]), 0);
        EXPECT_EQ(a[3], 0.0f);
        EXPECT_EQ(a[0], 1.0f);
        EXPECT_EQ(IPConfirmSideByID(c.buffer, c.width, c.height, c.bits, a[0]), 0);
        EXPECT_EQ(a[0], 1.0f);
    }
    // No current frame.
    EXPECT_EQ(IPConfirmSideLineEx(1, a[0]), 0);
    int v[16];
    for (int& x : v) x = 5;
    EXPECT_EQ(IPGetSideLine(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13],
                            v[14], v[15]),
              0);
    for (int x : v) EXPECT_EQ(x, -1);
    EXPECT_EQ(CImageProcess::m_nCount, 0);
}

TEST_F(SideLineTest, TenthFrameWithoutLinesChecksTheNumberInTheGuide) {
    CRawImage frame = NumberFrame();
    Load(frame);
    float angle = 0;
    for (int i = 1; i <= 9; ++i) {
        EXPECT_EQ(IPConfirmSideLineEx(0, angle), 0) << i;
        EXPECT_EQ(CImageProcess::m_nCount, i);
    }
    EXPECT_EQ(IPConfirmSideLineEx(0, angle), 1);
    EXPECT_EQ(CImageProcess::m_nCount, 0);
    int l, t, r, b;
    IPGetConfirmRegion(l, t, r, b);
    EXPECT_EQ(l, kGuide.left);
    EXPECT_EQ(t, kGuide.top);
    EXPECT_EQ(r, kGuide.left + 574);
    EXPECT_EQ(b, kGuide.top + 372);
    bool rotated = true;
    IPIsRotateConfirmRegion(&rotated);
    EXPECT_FALSE(rotated);

    // The count runs across both entries; other methods leave it.
    for (int i = 0; i < 9; ++i) IPConfirmSideLineEx(0, angle);
    float a[4];
    CRawImage plain = pxtest::GrayImage(1280, 720, 200);
    EXPECT_EQ(IPConfirmSideLine(plain.m_lpBits, 1280, 720, 8, a[0], a[1], a[2], a[3]), 0);
    EXPECT_EQ(CImageProcess::m_nCount, 0);
    IPSetDetectSideLineMethod(1);
    IPConfirmSideLineEx(0, angle);
    EXPECT_EQ(CImageProcess::m_nCount, 0);
}

TEST_F(SideLineTest, NumberRunsOfFifteenAndTwentyAreRefused) {
    const struct {
        int count, answer;
    } cases[] = {{15, 0}, {16, 1}, {19, 1}, {20, 0}};
    for (const auto& c : cases) {
        CRawImage frame = NumberFrame(0, c.count);
        float angle;
        EXPECT_EQ(IPConfirmSideByID(frame.m_lpBits, 1280, 720, 8, angle), c.answer) << c.count;
    }
}

TEST_F(SideLineTest, BufferCheckConfirmsTheCardByItsNumber) {
    CRawImage frame = NumberFrame();
    float angle = 5;
    EXPECT_EQ(IPConfirmSideByID(frame.m_lpBits, 1280, 720, 8, angle), 1);
    EXPECT_EQ(angle, 0.0f);
    int l, t, r, b;
    IPGetConfirmRegion(l, t, r, b);
    EXPECT_EQ(l, kGuide.left);
    EXPECT_EQ(t, kGuide.top);
    EXPECT_EQ(r, kGuide.left + 574);
    EXPECT_EQ(b, kGuide.top + 372);
    // 24-bit rows are turned to gray first.
    CRawImage colour;
    frame.GrayToTrueColor(&colour);
    EXPECT_EQ(IPConfirmSideByID(colour.m_lpBits, 1280, 720, 24, angle), 1);
    // Right and bottom stop 5 short of the frame.
    IPSetROI(kGuide.left, kGuide.top, kGuide.right, kGuide.bottom);
    CRawImage cut;
    frame.Crop(&cut, tagRECT{0, 0, 920, 540});
    EXPECT_EQ(IPConfirmSideByID(cut.m_lpBits, 920, 540, 8, angle), 1);
    IPGetConfirmRegion(l, t, r, b);
    EXPECT_EQ(r, 915);
    EXPECT_EQ(b, 535);
    // Tilted 4 degrees: refused.
    CRawImage tilted = NumberFrame(4);
    EXPECT_EQ(IPConfirmSideByID(tilted.m_lpBits, 1280, 720, 8, angle), 0);
    EXPECT_GT(angle * 180 / 3.14159265, 3.0);
}

TEST_F(SideLineTest, TiltedTextGivesSideCheckOneAndNoConfirmation) {
    CRawImage frame = NumberFrame(4);
    CRawImage gray(frame);
    bool rotated = false;
    float angle = 0;
    EXPECT_EQ(facade.ConfirmSideByID(gray, rotated, angle, 8, true), 1);
    EXPECT_NEAR(angle, 4 * 3.14159265 / 180, 0.012);
    Load(frame);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(IPConfirmSideLineEx(0, angle), 0);
    EXPECT_EQ(CImageProcess::m_nCount, 0);
    EXPECT_GT(angle, 0.05f);
}

TEST_F(SideLineTest, UpsideDownCardIsFoundByTheRetry) {
    CRawImage frame = NumberFrame();
    frame.Rotate(nullptr, 2, 0.0);
    CRawImage gray(frame);
    bool rotated = false;
    float angle = 0;
    EXPECT_EQ(facade.ConfirmSideByID(gray, rotated, angle, 8, true), 0);
    IPIsDetect180Rotate(true);
    EXPECT_EQ(facade.ConfirmSideByID(gray, rotated, angle, 8, true), 2);
    EXPECT_TRUE(rotated);

    facade.m_bRotated = false;
    Load(frame);
    CImageProcess::m_nCount = 9;
    EXPECT_EQ(IPConfirmSideLineEx(0, angle), 1);
    bool reported = false;
    IPIsRotateConfirmRegion(&reported);
    EXPECT_TRUE(reported);
}

TEST_F(SideLineTest, CodeLineMethodOnTheFrameRunsAsFourOnABuffer) {
    CRawImage frame = NumberFrame();
    Load(frame);
    IPSetDetectSideLineMethod(5);
    float angle = 0;
    CRawImage gray(frame);
    tagRECT code{};
    float codeAngle = 0;
    EXPECT_EQ(IPConfirmSideLineEx(0, angle), CDetectMRCode().DetectCode(gray, kGuide, code, codeAngle));
    EXPECT_EQ(CImageProcess::m_nCount, 0);
    float a[4], b[4];
    const int five = IPConfirmSideLine(frame.m_lpBits, 1280, 720, 8, a[0], a[1], a[2], a[3]);
    IPSetDetectSideLineMethod(4);
    EXPECT_EQ(IPConfirmSideLine(frame.m_lpBits, 1280, 720, 8, b[0], b[1], b[2], b[3]), five);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i], b[i]);
}

// A light card filling the guide on a textured darker ground, with the
// number line where the check expects it.
CRawImage CardFrame(bool number) {
    pxtest::CardScene scene;
    scene.cx = (kGuide.left + kGuide.right) / 2.0;
    scene.cy = (kGuide.top + kGuide.bottom) / 2.0;
    scene.cardWidth = kGuide.right - kGuide.left;
    scene.cardHeight = kGuide.bottom - kGuide.top;
    scene.text = false;
    CRawImage frame;
    pxtest::DrawCardScene(frame, scene);
    if (number)
        for (const tagRECT& r : DigitRun(18, kFirstLeft, kDigitTop))
            pxtest::FillGray(frame, r.left, r.top, r.right, r.bottom, 30);
    return frame;
}

TEST_F(SideLineTest, CardWithLinesAndNumberIsConfirmed) {
    CRawImage frame = CardFrame(true);
    Load(frame);
    IPSetMinRegionInfo(400, 250, 574.0 / 372);
    float angle = 9;
    EXPECT_EQ(IPConfirmSideLineEx(0, angle), 1);
    EXPECT_EQ(CImageProcess::m_nCount, 0);
    int l, t, r, b;
    IPGetConfirmRegion(l, t, r, b);
    EXPECT_NEAR(l, kGuide.left, 8);
    EXPECT_NEAR(t, kGuide.top, 8);
    EXPECT_NEAR(r, kGuide.right, 8);
    EXPECT_NEAR(b, kGuide.bottom, 8);
    // On a buffer the side check's 1 zeroes the first three angles.
    float a[4] = {7, 7, 7, 7};
    EXPECT_EQ(IPConfirmSideLine(frame.m_lpBits, 1280, 720, 8, a[0], a[1], a[2], a[3]), 1);
    EXPECT_EQ(a[0] + a[1] + a[2], 0.0f);
}

TEST_F(SideLineTest, RegionValiditySwitchAnswersTheValidityCheck) {
    // Lines but no number: the detector's 1, or with the switch the
    // identity-card back test of the confirmed rectangle (no labels: 0).
    CRawImage frame = CardFrame(false);
    Load(frame);
    IPSetMinRegionInfo(400, 250, 574.0 / 372);
    float angle = 0;
    EXPECT_EQ(IPConfirmSideLineEx(0, angle), 1);
    int l, t, r, b;
    IPGetConfirmRegion(l, t, r, b);
    CRawImage gray(frame);
    float validAngle = 0;
    bool upside = false;
    const int valid = CDetectRegionValid().DetectValid(gray, tagRECT{l, t, r, b}, 0, validAngle, upside);
    IPIsDetectRegionValid(true);
    EXPECT_EQ(IPConfirmSideLineEx(0, angle), valid);
    EXPECT_EQ(valid, 0);
}

TEST_F(SideLineTest, LongestLinesOnlyWhereTheFrameHasEdges) {
    // A card running out of the frame to the right and the bottom: edges
    // only along the left and the top of the guide. (The detector ends its
    // search at the second side without lines, so a frame cannot give the
    // bottom without the right.)
    pxtest::CardScene scene;
    scene.cardWidth = 1600;
    scene.cardHeight = 1000;
    scene.cx = kGuide.left + 800;
    scene.cy = kGuide.top + 500;
    scene.text = false;
    CRawImage frame;
    pxtest::DrawCardScene(frame, scene);
    Load(frame);
    int v[16];
    EXPECT_EQ(IPGetSideLine(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13],
                            v[14], v[15]),
              1);
    for (int i = 8; i < 16; ++i) EXPECT_EQ(v[i], -1) << i;
    // The longest line of each side: the card's edge, about the guide's
    // height or width long (the strip enhancement moves it a few pixels into
    // the ground).
    EXPECT_NEAR(v[0], kGuide.left, 6);
    EXPECT_NEAR(v[2], kGuide.left, 6);
    EXPECT_GT(v[3] - v[1], 300);
    EXPECT_NEAR(v[5], kGuide.top, 6);
    EXPECT_NEAR(v[7], kGuide.top, 6);
    EXPECT_GT(v[6] - v[4], 450);
}

}  // namespace
