// The last selector: one line per side outside the text box, and the
// rectangles inferred from the found sides and the target ratio.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crop/still/CloudGeneral.h"
#include "support/MeasuresDraw.h"

namespace {

LIINE_INFO Line(int x1, int y1, int x2, int y2) {
    LIINE_INFO l{};
    l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2;
    return l;
}

class SideInference : public ::testing::Test {
protected:
    void SetUp() override {
        cg.m_nWorkWidth = 1000;
        cg.m_nWorkHeight = 800;
        pxtest::MakeGray(cg.m_imgSrc, 1000, 800, 200);
        cg.m_bDstRatio = true;
        cg.m_fDstRatio = 1.5f;
    }
    CCloudGeneral cg;
    std::vector<FOUR_POINTS> out;
};

TEST_F(SideInference, ScoresOfOneSearch) {
    // Only lines right of the box: the right search is the last one over V
    // and leaves its scores; u = 200.
    const tagRECT rc{300, 250, 700, 550};
    std::vector<LIINE_INFO> V = {Line(750, 260, 750, 400), Line(700, 260, 700, 540), Line(901, 260, 901, 300),
                                 Line(650, 260, 650, 540)};
    std::vector<LIINE_INFO> H;
    cg.m_bDstRatio = false;
    EXPECT_EQ(cg.SelectLinesEx(rc, V, H, out), 0);
    ASSERT_EQ(V.size(), 4u);
    EXPECT_EQ(V[0].x1, 700);
    EXPECT_EQ(V[0].score, 280);                            // offset 0
    EXPECT_EQ(V[1].x1, 750);
    EXPECT_EQ(V[1].score, static_cast<int>(140 - 1.5 * 50));
    EXPECT_EQ(V[2].score, -10000);                         // 201 out
    EXPECT_EQ(V[3].score, -10000);                         // inside
    EXPECT_TRUE(out.empty());
}

TEST_F(SideInference, FourSides) {
    const tagRECT rc{300, 250, 700, 550};
    // Landscape: the corners.
    std::vector<LIINE_INFO> V = {Line(200, 150, 202, 650), Line(800, 150, 798, 650)};
    std::vector<LIINE_INFO> H = {Line(200, 150, 800, 152), Line(200, 650, 800, 648)};
    EXPECT_EQ(cg.SelectLinesEx(rc, V, H, out), 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].points[0].x, 200);
    EXPECT_EQ(out[0].points[0].y, 150);
    EXPECT_EQ(out[0].points[3].x, 798);
    EXPECT_EQ(out[0].points[3].y, 648);

    // Portrait: nothing, and the source stays.
    const tagRECT tall{420, 200, 580, 600};
    V = {Line(350, 100, 350, 700), Line(650, 100, 650, 700)};
    H = {Line(350, 100, 650, 100), Line(350, 700, 650, 700)};
    EXPECT_EQ(cg.SelectLinesEx(tall, V, H, out), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(cg.m_imgSrc.m_nWidth, 1000);
    EXPECT_EQ(cg.m_imgSrc.m_nHeight, 800);

    // A corner outside the image: the lines' extent, cut when big enough.
    V = {Line(-20, 100, 220, 700), Line(800, 100, 800, 700)};
    H = {Line(150, 100, 800, 100), Line(150, 700, 800, 700)};
    EXPECT_EQ(cg.SelectLinesEx(tagRECT{300, 150, 700, 650}, V, H, out), 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].points[0].x, -20);
    EXPECT_EQ(out[0].points[3].y, 700);
    EXPECT_EQ(cg.m_imgSrc.m_nWidth, 800);  // the crop clamps -20 to 0
    EXPECT_EQ(cg.m_imgSrc.m_nHeight, 600);
}

TEST_F(SideInference, InferredRectangles) {
    const tagRECT rc{300, 250, 700, 550};
    const LIINE_INFO L = Line(200, 240, 200, 560), R = Line(800, 230, 800, 570);
    const LIINE_INFO T = Line(250, 150, 750, 150), B = Line(240, 650, 760, 650);
    const struct {
        const char* name;
        std::vector<LIINE_INFO> V, H;
        tagRECT expected;
    } cases[] = {
        // right = max(750, 760, 800); left = 800 - 500 x 1.5
        {"left missing", {R}, {T, B}, {50, 150, 800, 650}},
        // left = min(750, 760, 200); right = 200 + 750
        {"right missing", {L}, {T, B}, {200, 150, 950, 650}},
        // top = 650 - 600 / 1.5
        {"top missing", {L, R}, {B}, {200, 250, 800, 650}},
        // 600 / 340 is 0.26 off: height 400 around the box centre 400
        {"left and right", {L, R}, {}, {200, 200, 800, 600}},
        // 520 / 500 is off: width 750 around the box centre 500
        {"top and bottom", {}, {T, B}, {125, 150, 875, 650}},
        // bottom mirrored to 650; centre (750 + 250) >> 1
        {"top only", {}, {T}, {125, 150, 875, 650}},
        // right mirrored to 800; centre (560 + 240) >> 1
        {"left only", {L}, {}, {200, 200, 800, 600}},
    };
    for (const auto& c : cases) {
        SetUp();
        std::vector<LIINE_INFO> V = c.V, H = c.H;
        EXPECT_EQ(cg.SelectLinesEx(rc, V, H, out), 0) << c.name;
        ASSERT_EQ(out.size(), 1u) << c.name;
        const tagRECT& e = c.expected;
        EXPECT_EQ(out[0].points[0].x, e.left) << c.name;
        EXPECT_EQ(out[0].points[0].y, e.top) << c.name;
        EXPECT_EQ(out[0].points[3].x, e.right) << c.name;
        EXPECT_EQ(out[0].points[3].y, e.bottom) << c.name;
        EXPECT_EQ(cg.m_imgSrc.m_nWidth, e.right - e.left) << c.name;
        EXPECT_EQ(cg.m_imgSrc.m_nHeight, e.bottom - e.top) << c.name;
    }
    // No side at all.
    SetUp();
    std::vector<LIINE_INFO> V, H;
    EXPECT_EQ(cg.SelectLinesEx(rc, V, H, out), 0);
    EXPECT_TRUE(out.empty());
}

TEST_F(SideInference, SizeScaleAndRatioGates) {
    EXPECT_FALSE(CCloudGeneral::checkCropSize(tagRECT{0, 0, 600, 399}));
    EXPECT_TRUE(CCloudGeneral::checkCropSize(tagRECT{0, 0, 500, 400}));
    EXPECT_TRUE(CCloudGeneral::checkCropSize(tagRECT{10, 10, 410, 510}));
    EXPECT_FALSE(CCloudGeneral::checkCropSize(tagRECT{0, 0, 499, 400}));

    // A left and a top line mirrored about the box: 600 x 399 is refused,
    // 500 x 400 cut.
    const LIINE_INFO left = Line(100, 120, 100, 300), top = Line(120, 100, 400, 100);
    struct Case {
        tagRECT rc;
        float ratio, scale;
        bool ratioSet;
        int width, height;  // 0: nothing inferred
    } cases[] = {
        {{150, 150, 650, 449}, 1.5f, 1.0f, true, 0, 0},      // 600 x 399
        {{150, 150, 550, 450}, 1.25f, 1.0f, true, 500, 400},
        {{150, 150, 550, 450}, 1.25f, 0.5f, true, 1000, 800},  // back to source pixels
        {{150, 150, 550, 450}, 1.25f, 0.1f, true, 0, 0},
        {{150, 150, 550, 450}, 1.25f, 0.05f, true, 0, 0},
        {{150, 150, 550, 450}, 1.7f, 1.0f, true, 0, 0},      // 0.45 off the ratio
        {{150, 150, 550, 450}, 0.0f, 1.0f, false, 0, 0},     // no target ratio
    };
    for (const Case& c : cases) {
        SetUp();
        pxtest::MakeGray(cg.m_imgSrc, 2000, 1600, 200);
        cg.m_fDstRatio = c.ratio;
        cg.m_bDstRatio = c.ratioSet;
        cg.m_fScale = c.scale;
        std::vector<LIINE_INFO> V = {left}, H = {top};
        EXPECT_EQ(cg.SelectLinesEx(c.rc, V, H, out), 0);
        if (c.width == 0) {
            EXPECT_TRUE(out.empty()) << c.scale << " " << c.ratio;
            EXPECT_EQ(cg.m_imgSrc.m_nWidth, 2000);
            continue;
        }
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(cg.m_imgSrc.m_nWidth, c.width);
        EXPECT_EQ(cg.m_imgSrc.m_nHeight, c.height);
        EXPECT_EQ(out[0].points[0].x, static_cast<int>(100 / c.scale));
    }
}

}  // namespace
