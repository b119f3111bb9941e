#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "LayoutSupport.h"
#include "cardfind/DetectRegionValid.h"
#include "support/Paint.h"

using cardfindtest::SameRect;

namespace {

std::vector<tagRECT> Row(int n, int x, int y, int w, int h, int gap) {
    std::vector<tagRECT> v;
    for (int i = 0; i < n; ++i) v.push_back(tagRECT{x + i * (w + gap), y, x + i * (w + gap) + w, y + h});
    return v;
}

std::vector<tagRECT> Join(std::vector<tagRECT> a, const std::vector<tagRECT>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(RegionValid, OtherModesAnswerAtOnce) {
    CDetectRegionValid valid;
    CRawImage empty;
    for (int mode : {1, 3, -1, 9}) {
        float angle = 5;
        bool upside = true;
        EXPECT_EQ(valid.DetectValid(empty, tagRECT{0, 0, 0, 0}, mode, angle, upside), 1);
        EXPECT_EQ(angle, 0.0f);
    }
}

TEST(RegionValid, BackLabelsMustLineUp) {
    // Two rows of 8 boxes 10 x 14; each row's label is its first four
    // boxes (gaps 2, below half the height), then a gap of 20.
    auto labelRow = [](int x, int y) {
        return Join(Row(4, x, y, 10, 14, 2), Row(4, x + 4 * 12 + 20, y, 10, 14, 2));
    };
    struct Case {
        int secondLeft;
        bool expected;
    } cases[] = {{30, true}, {39, true}, {40, false}, {42, false}, {21, true}, {18, false}};
    for (const Case& c : cases) {
        CDetectRegionValid valid;
        float angle = 1;
        EXPECT_EQ(valid.IsIDCardBack(Join(labelRow(30, 10), labelRow(c.secondLeft, 40)), angle, 0), c.expected)
            << c.secondLeft;
    }
    // Three rows are not a back, nor one.
    CDetectRegionValid valid;
    float angle = 0;
    EXPECT_FALSE(valid.IsIDCardBack(Join(Join(labelRow(30, 10), labelRow(30, 40)), labelRow(30, 70)), angle, 0));
    EXPECT_FALSE(valid.IsIDCardBack(labelRow(30, 10), angle, 0));
    // Right-aligned labels for the turned pass.
    auto rightRow = [](int right, int y) {
        return Join(Row(4, right - 4 * 12 - 20 - 46, y, 10, 14, 2), Row(4, right - 46, y, 10, 14, 2));
    };
    EXPECT_TRUE(valid.IsIDCardBack(Join(rightRow(300, 10), rightRow(305, 40)), angle, 1));
    EXPECT_FALSE(valid.IsIDCardBack(Join(rightRow(300, 10), rightRow(312, 40)), angle, 1));
}

TEST(RegionValid, LabelAngle) {
    // Centres climbing one row per 12 columns: slope 1/12.
    std::vector<tagRECT> label;
    for (int i = 0; i < 5; ++i) label.push_back(tagRECT{12 * i, 20 - i, 12 * i + 10, 34 - i});
    EXPECT_NEAR(CDetectRegionValid::CalAngle(label), std::atan(1.0 / 12) * 180 / 3.141593, 1e-5);
    EXPECT_EQ(CDetectRegionValid::CalAngle(std::vector<tagRECT>(label.begin(), label.begin() + 1)), 0.0f);
}

TEST(RegionValid, ZoneChainOf40To50) {
    struct Case {
        int n;
        bool expected;
    } cases[] = {{39, false}, {40, true}, {44, true}, {50, true}, {51, false}};
    for (const Case& c : cases) {
        CDetectRegionValid valid;
        EXPECT_EQ(valid.IsHaveJiduma(Row(c.n, 5, 10, 8, 12, 3)), c.expected) << c.n;
    }
    // A gap as wide as a box height breaks the chain: 30 + 30 boxes.
    CDetectRegionValid valid;
    EXPECT_FALSE(valid.IsHaveJiduma(Join(Row(30, 5, 10, 8, 12, 3), Row(30, 5 + 30 * 11 + 12, 10, 8, 12, 3))));
    // A first chain of 44, then more: the walk ends with the 44.
    EXPECT_TRUE(valid.IsHaveJiduma(Join(Row(44, 5, 10, 8, 12, 3), Row(10, 5 + 44 * 11 + 20, 10, 8, 12, 3))));
}

TEST(RegionValid, NumberLineOf16To20) {
    struct Case {
        int n;
        bool expected;
    } cases[] = {{15, false}, {16, true}, {18, true}, {20, true}, {21, false}};
    for (const Case& c : cases) {
        CDetectRegionValid valid;
        EXPECT_EQ(valid.IsHaveID(Row(c.n, 5, 10, 8, 12, 7)), c.expected) << c.n;
    }
    // A gap of 2 h / 3 = 8 breaks it.
    CDetectRegionValid valid;
    EXPECT_FALSE(valid.IsHaveID(Row(18, 5, 10, 8, 12, 8)));
    EXPECT_TRUE(CDetectRegionValid::CompareT(tagRECT{0, 1, 0, 0}, tagRECT{0, 2, 0, 0}));
}

// Two label rows drawn at twice the size the check sees after reducing.
CRawImage BackPage(int secondShift) {
    CRawImage page = pxtest::GrayImage(600, 300, 255);
    for (int r = 0; r < 2; ++r) {
        const int x0 = 60 + (r ? secondShift : 0), y = 215 + r * 40;
        for (int i = 0; i < 8; ++i) {
            const int x = x0 + i * 24 + (i >= 4 ? 40 : 0);
            pxtest::FillGray(page, x, y, x + 20, y + 28, 0);
        }
    }
    return page;
}

TEST(RegionValid, DetectValidFindsABackInTheLowerThird) {
    const tagRECT rect{0, 0, 600, 300};
    CDetectRegionValid valid;
    float angle = 1;
    bool upside = true;
    CRawImage page = BackPage(0);
    EXPECT_EQ(valid.DetectValid(page, rect, 0, angle, upside), 1);
    EXPECT_FALSE(upside);
    EXPECT_NEAR(angle, 0.0f, 1e-6);
    // Rows starting 24 pixels apart (12 after reducing) are not a back.
    CRawImage shifted = BackPage(24);
    EXPECT_EQ(valid.DetectValid(shifted, rect, 0, angle, upside), 0);
    // Turned by 180 degrees: found in the upper third when asked to look.
    CRawImage turned;
    page.Rotate(&turned, 2, 0.0);
    EXPECT_EQ(valid.DetectValid(turned, rect, 0, angle, upside), 0);
    valid.m_bCheckUpsideDown = true;
    EXPECT_EQ(valid.DetectValid(turned, rect, 0, angle, upside), 1);
    EXPECT_TRUE(upside);
}

// Lines of n boxes 12 x 20, 4 apart, from (40, y).
CRawImage CodePage(const std::vector<int>& counts) {
    CRawImage page = pxtest::GrayImage(800, 60 + 50 * static_cast<int>(counts.size()), 255);
    for (size_t l = 0; l < counts.size(); ++l)
        for (int i = 0; i < counts[l]; ++i) {
            const int x = 40 + i * 16, y = 40 + 50 * static_cast<int>(l);
            pxtest::FillGray(page, x, y, x + 12, y + 20, 0);
        }
    return page;
}

TEST(MRCode, ZoneCodes) {
    struct Case {
        std::vector<int> counts;
        int expected;
    } cases[] = {
        {{44, 44}, 1034}, {{44, 43}, 1034}, {{44, 42}, 0}, {{36, 36}, 1036}, {{40, 40}, 0},
        {{30, 30, 30}, 1033}, {{31, 30, 30}, 1033}, {{31, 30, 29}, 0}, {{30, 30, 28}, 0}, {{32, 31, 31}, 0}, {{44}, 0},
        {{28, 28}, 0},  // chains under 29 are no lines
    };
    for (const Case& c : cases) {
        CRawImage page = CodePage(c.counts);
        const tagRECT rect{20, 20, 780, page.m_nHeight - 20};
        tagRECT code;
        float angle = 1;
        EXPECT_EQ(CDetectMRCode().DetectCode(page, rect, code, angle), c.expected) << c.counts.size();
        EXPECT_NEAR(angle, 0.0f, 1e-6);
    }
}

TEST(MRCode, CodeRectangleIsMappedBackOnlyWhenSet) {
    CRawImage page = CodePage({44, 44});
    tagRECT code;
    float angle;
    EXPECT_EQ(CDetectMRCode().DetectCode(page, tagRECT{20, 20, 780, 140}, code, angle), 1034);
    // Crop (0, 0)-(800, 160): lines at x 40..744, rows 40..60 and 90..110.
    EXPECT_TRUE(SameRect(code, tagRECT{0, 20, 800, 130}));
    // Inside the image the crop is (80, 10)-(920, 180); in it the lines span
    // columns 80..780 and rows 50..120, so the rectangle is (40, 30)-(820,
    // 140) there, and the left edge loses another 20 on the way back.
    CRawImage wide = pxtest::GrayImage(1000, 200, 255);
    for (int l = 0; l < 2; ++l)
        for (int i = 0; i < 44; ++i) pxtest::FillGray(wide, 160 + i * 16, 60 + 50 * l, 172 + i * 16, 80 + 50 * l, 0);
    EXPECT_EQ(CDetectMRCode().DetectCode(wide, tagRECT{100, 30, 900, 160}, code, angle), 1034);
    EXPECT_TRUE(SameRect(code, tagRECT{80 + 40 - 20, 10 + 30, 80 + 820 + 20, 10 + 140}));
    // Fewer than two lines: the rectangle stays what the caller gave.
    const tagRECT given{30, 20, 700, 100};
    CRawImage one = CodePage({44});
    EXPECT_EQ(CDetectMRCode().DetectCode(one, given, code, angle), 0);
    EXPECT_TRUE(SameRect(code, given));
    CRawImage blank = pxtest::GrayImage(50, 50, 255);
    EXPECT_EQ(CDetectMRCode().DetectCode(blank, tagRECT{0, 0, 50, 50}, code, angle), 0);
    EXPECT_TRUE(SameRect(code, tagRECT{0, 0, 50, 50}));
}

TEST(MRCode, SkewOfTheLines) {
    // Each line falls one row per 8 boxes: slope -(bottom difference) /
    // centre distance.
    CRawImage page = pxtest::GrayImage(800, 200, 255);
    for (int l = 0; l < 2; ++l)
        for (int i = 0; i < 44; ++i) {
            const int x = 40 + i * 16, y = 40 + 60 * l + i / 8;
            pxtest::FillGray(page, x, y, x + 12, y + 20, 0);
        }
    tagRECT code;
    float angle;
    EXPECT_EQ(CDetectMRCode().DetectCode(page, tagRECT{20, 20, 780, 180}, code, angle), 1034);
    EXPECT_NEAR(angle, std::atan(-5.0 / (43 * 16)), 1e-6);
}

}  // namespace
