/*
 * Draws synthetic cards and checks where the Thai feature search places the emblem, the barcode
 * strip and the chip, whose centres come back in that order in slots 0 to 2. Some tests run the
 * finder whole, others call its barcode, chip and profile steps singly on one object, which
 * carries rectangles and flags between steps until resetVar. The last tests use the exported
 * functions, which read the global MainProcess image list, so that list is emptied around each of
 * them.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/CardRecog.h"
#include "engine/EngineTestSupport.h"
#include "engine/features/FeatureTestSupport.h"
#include "engine/features/ThaiFeature.h"

namespace {

using libPelvarodinex::MainProcess;
using pxtest::BGR;

constexpr int kW = 856, kH = 540;

// A white card with, as asked, the round emblem (centre 70, 67, radius 45),
// the barcode strip (columns 40..75, rows 180..470) and the chip outline
// (90..200, 200..310).
CRawImage ThaiCard(bool emblem, bool barcode, bool chip) {
    CRawImage card = pxtest::ColorImage(kW, kH, [&](int x, int y) {
        if (emblem) {
            const double d = std::hypot(x - 70.0, y - 67.0);
            if (d >= 43.5 && d <= 46.5) return BGR{20, 20, 20};
        }
        // Three dark rows in every seven make horizontal bars. The 290 rows hold 41 full periods
        // and three rows more, so the last bar ends at row 469 and the strip's lower edge is dark.
        if (barcode && x >= 40 && x < 75 && y >= 180 && y < 470 && (y - 180) % 7 < 3) return BGR{15, 15, 15};
        if (chip && x >= 90 && x < 200 && y >= 200 && y < 310) {
            const bool border = x < 95 || x >= 195 || y < 205 || y >= 305;
            const bool contact = (x - 90) % 37 < 3 || (y - 200) % 37 < 3;
            if (border || contact) return BGR{30, 40, 50};
        }
        return BGR{250, 250, 250};
    });
    return card;
}

struct Positions {
    int x[6];
    int y[6];
};

// The arrays in p start uninitialised, so the finder must fill all twelve values even when it
// reports failure; the empty card relies on this. The check is an EXPECT because ASSERT cannot be
// used in a function that returns a value.
Positions Extract(CRawImage image, int expected = 0) {
    Positions p;
    CThaiFeature finder;
    EXPECT_EQ(finder.extractFeature(image, p.x, p.y), expected);
    return p;
}

TEST(ThaiFeatures, EmptyAndBlankCards) {
    const Positions empty = Extract(CRawImage(), 1);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(empty.x[i], -1);
        EXPECT_EQ(empty.y[i], -1);
    }
    // The emblem's edge map frames even a blank window, so only the later
    // features are sure to be missing.
    const Positions blank = Extract(pxtest::ColorImage(kW, kH, BGR{250, 250, 250}));
    for (int i = 1; i < 6; ++i) {
        EXPECT_EQ(blank.x[i], -1) << i;
        EXPECT_EQ(blank.y[i], -1) << i;
    }
}

TEST(ThaiFeatures, EmblemBarcodeAndChipOfADrawnCard) {
    const Positions p = Extract(ThaiCard(true, true, true));
    EXPECT_NEAR(p.x[0], 70, 3);
    EXPECT_NEAR(p.y[0], 67, 3);
    EXPECT_NEAR(p.x[1], 57, 4);
    EXPECT_NEAR(p.y[1], 324, 4);
    EXPECT_NEAR(p.x[2], 145, 3);
    EXPECT_NEAR(p.y[2], 255, 3);
}

TEST(ThaiFeatures, WithoutEarlierFeaturesTheFixedWindowsServe) {
    CRawImage card = ThaiCard(false, true, true);
    CThaiFeature finder;
    ASSERT_TRUE(finder.calcuBarcodePos(card));
    EXPECT_NEAR((finder.m_rcBarcode.left + finder.m_rcBarcode.right) / 2, 57, 4);
    EXPECT_NEAR(finder.m_rcBarcode.top, 180, 3);
    EXPECT_NEAR(finder.m_rcBarcode.bottom, 470, 3);
    // Without the barcode the chip comes from its own fixed window.
    CRawImage chipOnly = ThaiCard(true, false, true);
    // The same finder goes on to another card, so what the first one left in it has to be cleared.
    finder.resetVar();
    EXPECT_FALSE(finder.calcuBarcodePos(chipOnly));
    ASSERT_TRUE(finder.calcuChipPos(chipOnly));
    EXPECT_NEAR(finder.m_rcChip.left, 90, 2);
    EXPECT_NEAR(finder.m_rcChip.bottom, 310, 2);
    // A circle found moves the barcode window: one placed right of the strip
    // misses it.
    finder.resetVar();
    // The flag and rectangle set by hand stand in for a circle search. The rectangle starts at
    // column 100, while the strip ends at 74.
    finder.m_bCircle = true;
    finder.m_rcCircle = tagRECT{100, 20, 190, 110};
    EXPECT_FALSE(finder.calcuBarcodePos(card));
}

TEST(ThaiFeatures, ProfilesWeightBoxesTowardsTheirCentre) {
    CThaiFeature finder;
    tagRECT boxes[] = {{2, 1, 6, 4}, {4, 0, 6, 2}};
    std::vector<float> columns, rows;
    // The third argument picks the direction: 1 gives columns, 0 rows. The profile reaches up to
    // the largest right or bottom edge, here 6 columns and 4 rows.
    EXPECT_EQ(finder.getProj(boxes, 2, 1, columns), 1);
    // Box 1 (width 4, height 3) adds (1 - |8 - 2x| / 4) x 3 at x = 2..5; box
    // 2 (width 2, height 2) (1 - |10 - 2x| / 2) x 2 at x = 4, 5.
    const std::vector<float> expectedColumns = {0, 0, 0, 1.5f, 3, 1.5f + 2};
    ASSERT_EQ(columns.size(), expectedColumns.size());
    for (size_t i = 0; i < columns.size(); ++i) EXPECT_FLOAT_EQ(columns[i], expectedColumns[i]) << i;
    finder.getProj(boxes, 2, 0, rows);
    // Rows weighted by the box widths 4 and 2.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_FLOAT_EQ(rows[0], 0.0f);
    EXPECT_FLOAT_EQ(rows[1], 2.0f);
    // Box 1 spans rows 1 to 3, and row 2 weighs 1 - |5 - 4| / 3 = 2/3 of the width 4. Its row 1
    // weighs 0, which leaves rows[1] to box 2.
    EXPECT_FLOAT_EQ(rows[2], 4 * (1.0f - 1.0f / 3.0f));
    EXPECT_FLOAT_EQ(rows[3], 4 * (1.0f - 1.0f / 3.0f));
}

class ThaiEngine : public ::testing::Test {
protected:
    pxtest::TempDir out;
    void TearDown() override { MainProcess.m_vecImages.clear(); }
};

TEST_F(ThaiEngine, PositionsComeFromACopyOfTheFirstWorkingImage) {
    MainProcess.m_vecImages.clear();
    int x[6] = {7, 7, 7, 7, 7, 7}, y[6] = {7, 7, 7, 7, 7, 7};
    EXPECT_EQ(GetThaiFeaturePos(x, y), 1);
    EXPECT_EQ(x[0], -1);
    libPelvarodinex::CRawImagePlus plus = pxtest::Input(pxtest::ColorImage(kW, kH, BGR{250, 250, 250}), 1);
    // The entry is made from a blank card and its working image alone gets the drawing, so the
    // positions found must come from imgWork.
    plus.imgWork = ThaiCard(true, true, true);
    MainProcess.m_vecImages.push_back(plus);
    EXPECT_EQ(GetThaiFeaturePos(x, y), 0);
    EXPECT_NEAR(x[0], 70, 3);
    EXPECT_NEAR(x[2], 145, 3);
    EXPECT_TRUE(pxtest::SamePixels(MainProcess.m_vecImages[0].imgWork, ThaiCard(true, true, true)));
}

TEST_F(ThaiEngine, BarcodeStripIsSavedTurnedUpright) {
    MainProcess.m_vecImages.clear();
    std::wstring path = pxtest::Wide(out.file("strip.jpg"));
    EXPECT_EQ(SaveThaiIDBarCodeImage(&path[0]), 1);
    const int w = 640, h = 450;
    MainProcess.m_vecImages.push_back(pxtest::Input(pxtest::NoiseColor(w, h), 1));
    EXPECT_EQ(SaveThaiIDBarCodeImage(&path[0]), 0);
    CRawImage saved;
    ASSERT_EQ(saved.Load(path.c_str()), 0);
    // The strip is 640 / 10 - 640 / 64 = 54 columns by 450 x 14 / 15 - 450 / 5 = 330 rows. Turning
    // it swaps the sides.
    EXPECT_EQ(saved.m_nWidth, h * 14 / 15 - h / 5);
    EXPECT_EQ(saved.m_nHeight, w / 10 - w / 64);
    // Too small for a strip.
    MainProcess.m_vecImages.clear();
    // With a width of 5 both 5 / 10 and 5 / 64 are 0 in integers, so the strip has no columns.
    MainProcess.m_vecImages.push_back(pxtest::Input(pxtest::NoiseColor(5, 3), 1));
    EXPECT_EQ(SaveThaiIDBarCodeImage(&path[0]), 1);
}

}  // namespace
