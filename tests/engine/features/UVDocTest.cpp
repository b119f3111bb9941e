/*
 * Checks the ultraviolet document test, which answers 1 when the ultraviolet image is dark or
 * coloured where the infrared image is blank. The fixture's tests put infrared images (light type
 * 2) and ultraviolet ones (type 4) into the global MainProcess list and call the exported
 * CheckUVDoc with a threshold. The last test passes one image's rows straight to the engine's own
 * overload, which takes no list.
 */
#include <gtest/gtest.h>

#include "engine/CardRecog.h"
#include "engine/features/FeatureTestSupport.h"

namespace {

using libPelvarodinex::CRawImagePlus;
using libPelvarodinex::MainProcess;
using pxtest::BGR;

// An infrared card, white with a black print block of side `print` in its
// inner area.
CRawImage Infrared(int w, int h, int print) {
    CRawImage ir = pxtest::ColorImage(w, h, BGR{245, 245, 245});
    // Adding the full side to the left edge keeps the block's size exact for odd sides too. A side
    // of 60 covers 70 to 129 of a 200-pixel card, 3,600 pixels.
    pxtest::FillColor(ir, w / 2 - print / 2, h / 2 - print / 2, w / 2 - print / 2 + print, h / 2 - print / 2 + print,
                      BGR{10, 10, 10});
    return ir;
}

class UltravioletDocument : public ::testing::Test {
protected:
    void TearDown() override { MainProcess.m_vecImages.clear(); }
    void Load(std::vector<CRawImagePlus> images) { MainProcess.m_vecImages = std::move(images); }
};

TEST_F(UltravioletDocument, ThresholdOutsideOneToNinetyNine) {
    MainProcess.m_vecImages.clear();
    EXPECT_EQ(CheckUVDoc(0), 0);
    EXPECT_EQ(CheckUVDoc(100), 0);
    EXPECT_EQ(CheckUVDoc(50), 0);
    // Not even a genuine pair passes them.
    Load({pxtest::Input(Infrared(200, 200, 60), 2), pxtest::Input(pxtest::ColorImage(200, 200, BGR{40, 40, 40}), 4)});
    // The same pair passes at 50, so the zeros that follow come from the threshold.
    EXPECT_EQ(CheckUVDoc(50), 1);
    EXPECT_EQ(CheckUVDoc(0), 0);
    EXPECT_EQ(CheckUVDoc(100), 0);
}

TEST_F(UltravioletDocument, DarkOrColouredWhereTheInfraredIsBlank) {
    struct Case {
        const char* name;
        CRawImage ir;
        CRawImage uv;
        int expected;
    };
    const Case cases[] = {
        {"dark", Infrared(200, 200, 60), pxtest::ColorImage(200, 200, BGR{40, 40, 40}), 1},
        {"coloured", Infrared(200, 200, 60), pxtest::ColorImage(200, 200, BGR{60, 60, 180}), 1},
        {"glowing", Infrared(200, 200, 60), pxtest::ColorImage(200, 200, BGR{235, 240, 240}), 0},
        // 1,600 printed pixels: too few.
        {"no print", Infrared(200, 200, 40), pxtest::ColorImage(200, 200, BGR{40, 40, 40}), 0},
        {"sizes differ", Infrared(200, 200, 60), pxtest::ColorImage(200, 201, BGR{40, 40, 40}), 0},
        {"gray ultraviolet", Infrared(200, 200, 60), pxtest::GrayImage(200, 200, uint8_t(40)), 1},
    };
    for (const Case& c : cases) {
        Load({pxtest::Input(c.ir, 2), pxtest::Input(c.uv, 4)});
        EXPECT_EQ(CheckUVDoc(50), c.expected) << c.name;
    }
    // Half dark, half glowing: a score of about 50.
    CRawImage half = pxtest::ColorImage(200, 200, [](int x, int) { return x < 100 ? BGR{40, 40, 40} : BGR{240, 240, 240}; });
    Load({pxtest::Input(Infrared(200, 200, 60), 2), pxtest::Input(half, 4)});
    EXPECT_EQ(CheckUVDoc(40), 1);
    EXPECT_EQ(CheckUVDoc(60), 0);
}

TEST_F(UltravioletDocument, BothLightsAreNeededAndTheLastOfEachCounts) {
    const CRawImage dark = pxtest::ColorImage(200, 200, BGR{40, 40, 40});
    const CRawImage glow = pxtest::ColorImage(200, 200, BGR{240, 240, 240});
    Load({pxtest::Input(Infrared(200, 200, 60), 2)});
    EXPECT_EQ(CheckUVDoc(50), 0);
    // A visible image (type 1) does not stand in for the missing infrared one.
    Load({pxtest::Input(dark, 4), pxtest::Input(dark, 1)});
    EXPECT_EQ(CheckUVDoc(50), 0);
    // This list and the next differ in the order of the ultraviolet images alone: glowing last
    // gives 0, dark last gives 1.
    Load({pxtest::Input(Infrared(200, 200, 60), 2), pxtest::Input(dark, 4), pxtest::Input(glow, 4)});
    EXPECT_EQ(CheckUVDoc(50), 0);
    Load({pxtest::Input(Infrared(200, 200, 60), 2), pxtest::Input(glow, 4), pxtest::Input(dark, 4)});
    EXPECT_EQ(CheckUVDoc(50), 1);
}

TEST(UltravioletSingleImage, SampledBlueAndAStepBelowOne) {
    // Blue below both other channels, mean blue 60: 1.
    CRawImage reddish = pxtest::ColorImage(40, 40, BGR{60, 90, 120});
    // Each of these two breaks one condition: here blue 70 lies above the others' 60, and in the
    // bright image blue is the lowest channel but its mean is 120.
    CRawImage blue = pxtest::ColorImage(40, 40, BGR{70, 60, 60});
    CRawImage bright = pxtest::ColorImage(40, 40, BGR{120, 150, 150});
    auto& engine = MainProcess;
    EXPECT_EQ(engine.CheckUVDoc(reddish.m_lpRows, 40, 40, 24, 4), 1);
    EXPECT_EQ(engine.CheckUVDoc(blue.m_lpRows, 40, 40, 24, 4), 0);
    EXPECT_EQ(engine.CheckUVDoc(bright.m_lpRows, 40, 40, 24, 4), 0);
    // 3 x 3 samples are too few; 4 x 4 enough.
    EXPECT_EQ(engine.CheckUVDoc(reddish.m_lpRows, 40, 40, 24, 14), 0);
    EXPECT_EQ(engine.CheckUVDoc(reddish.m_lpRows, 40, 40, 24, 10), 1);
    EXPECT_EQ(engine.CheckUVDoc(reddish.m_lpRows, 40, 40, 8, 4), 0);
    // A step of 0 would not move forward and a negative one would leave the image, so both must
    // answer 0. INT32_MIN is included because it cannot be negated within an int.
    for (int step : {0, -1, INT32_MIN}) EXPECT_EQ(engine.CheckUVDoc(reddish.m_lpRows, 40, 40, 24, step), 0) << step;
}

}  // namespace
