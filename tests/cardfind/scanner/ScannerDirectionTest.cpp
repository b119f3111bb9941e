/*
 * Draws a card of T glyphs standing upright and then turned over, and runs the full border search
 * on each page. The search must come first, since the direction is then read from the same crop
 * object. The scripted kernel stands in for the recogniser and records the sub-type of each
 * request, so the test can check both the answer and the last question asked.
 */
#include <gtest/gtest.h>

#include "cardfind/OrientSupport.h"
#include "cardfind/autocrop/AutoCrop.h"
#include "support/MeasuresDraw.h"

namespace {

using cardfindtest::ReadsTs;

// A bright card on a dark scanner page with rows of T glyphs, upright or
// turned over (the bar at the foot).
void DrawTCard(CRawImage& page, bool upsideDown) {
    pxtest::MakeGray(page, 1920, 1440, 35);
    pxtest::FillGrayRect(page, 360, 340, 1560, 1100, 225);
    const int w = 30, h = 40;
    for (int row = 0; row < 5; ++row)
        for (int k = 0; k < 20; ++k) {
            const int x = 450 + k * (w + 14), y = 450 + row * 90;
            // Upside down, the bar starts 30 rows below y (40 - 10) and ends level with the stem's
            // foot.
            const int bar = upsideDown ? y + h - h / 4 : y;
            pxtest::FillGrayRect(page, x, bar, x + w, bar + h / 4, 0);
            pxtest::FillGrayRect(page, x + w / 3, y, x + 2 * w / 3, y + h, 0);
        }
}

class ScannerDirection : public cardfindtest::ScriptedKernelTest {};

TEST_F(ScannerDirection, JudgedOnTheCardWithRecogniserSubTypeSeven) {
    kernel.recog = ReadsTs();
    struct Case {
        bool upsideDown;
        int direction;
    } cases[] = {{false, 0}, {true, 2}};
    for (const Case& c : cases) {
        CRawImage page;
        DrawTCard(page, c.upsideDown);
        CAutoCrop crop;
        crop.SetProdCardType(0, 0, 0);
        bool quad = false, typed = false;
        int v[8];
        // Emptied for each case, so that back() below cannot be a request left over from the
        // previous page.
        kernel.paramSubs.clear();
        ASSERT_EQ(crop.ProdDetectCardBorder(page, quad, typed, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], false,
                                            1.0f, false),
                  1);
        int direction = -1;
        float angle = 1;
        crop.ProdGetDirectAngle(direction, angle);
        EXPECT_EQ(direction, c.direction) << c.upsideDown;
        ASSERT_FALSE(kernel.paramSubs.empty());
        EXPECT_EQ(kernel.paramSubs.back(), 7);
        EXPECT_TRUE(quad);
        EXPECT_NEAR(v[0], 360, 3);
        EXPECT_NEAR(v[1], 340, 3);
    }
}

}  // namespace
