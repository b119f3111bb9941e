// Text lines, chains of character boxes, skew measures and one-line
// reading of the crop object.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cardfind/IPRecogTesting.h"
#include "crop/still/CloudGeneral.h"
#include "support/MeasuresDraw.h"

using libIPLayout::TextLineInfo;

namespace {

TextLineInfo LineAt(int left, int top, int right, int bottom) {
    TextLineInfo l;
    l.m_rcLine = tagRECT{left, top, right, bottom};
    return l;
}

// Boxes 20 wide and h high, pitch 30 from x = 100, with the given tops.
std::vector<tagRECT> Row(const std::vector<int>& tops, int h = 40) {
    std::vector<tagRECT> v;
    for (size_t i = 0; i < tops.size(); ++i) {
        const int x = 100 + 30 * static_cast<int>(i);
        v.push_back(tagRECT{x, tops[i], x + 20, tops[i] + h});
    }
    return v;
}

TextLineInfo TextLine(const std::vector<tagRECT>& boxes) {
    TextLineInfo l;
    l.m_vecBlocks = boxes;
    return l;
}

double Degrees(float radians) { return radians * 180.0 / 3.141592653589793; }

TEST(StillTextLines, SingleOrTwoCards) {
    const tagRECT tall{0, 0, 100, 200};
    std::vector<TextLineInfo> lines;
    for (int i = 0; i < 5; ++i) lines.push_back(LineAt(10, 10 + 15 * i, 90, 20 + 15 * i));   // mid-y <= 100
    for (int i = 0; i < 5; ++i) lines.push_back(LineAt(10, 120 + 15 * i, 90, 130 + 15 * i));  // below
    bool stacked = false;
    EXPECT_EQ(CCloudGeneral::CheckIsSingle(tall, lines, stacked), 0);
    EXPECT_TRUE(stacked);

    stacked = false;
    std::vector<TextLineInfo> nine(lines.begin(), lines.begin() + 9);
    EXPECT_EQ(CCloudGeneral::CheckIsSingle(tall, nine, stacked), 1);
    EXPECT_FALSE(stacked);

    // 3 above and 7 below: one card.
    std::vector<TextLineInfo> uneven(lines);
    uneven[3] = uneven[4] = LineAt(10, 150, 90, 160);
    EXPECT_EQ(CCloudGeneral::CheckIsSingle(tall, uneven, stacked), 1);

    // Side by side on a wide rectangle: 4 left of mid-x 150, 6 right.
    const tagRECT wide{0, 0, 300, 100};
    std::vector<TextLineInfo> side;
    for (int i = 0; i < 4; ++i) side.push_back(LineAt(10, 10 + 15 * i, 100, 20 + 15 * i));
    for (int i = 0; i < 6; ++i) side.push_back(LineAt(200, 10 + 15 * i, 290, 20 + 15 * i));
    stacked = true;
    EXPECT_EQ(CCloudGeneral::CheckIsSingle(wide, side, stacked), 0);
    EXPECT_FALSE(stacked);
    // Neither tall nor wide enough: one card whatever the split.
    stacked = true;
    EXPECT_EQ(CCloudGeneral::CheckIsSingle(tagRECT{0, 0, 150, 100}, side, stacked), 1);
    EXPECT_TRUE(stacked);
}

TEST(StillTextLines, ContinuationTests) {
    // Heights 40 and 36: tol = 9; gap under 48; mid-y within 9.
    const tagRECT a{0, 0, 20, 40};
    EXPECT_TRUE(CCloudGeneral::IsValidNNC(a, tagRECT{67, 2, 87, 38}, true));   // gap 47
    EXPECT_FALSE(CCloudGeneral::IsValidNNC(a, tagRECT{68, 2, 88, 38}, true));  // gap 48
    EXPECT_FALSE(CCloudGeneral::IsValidNNC(a, tagRECT{30, 11, 50, 51}, true));  // mid-y 31 vs 20 > tol 10
    EXPECT_FALSE(CCloudGeneral::IsValidNNC(a, tagRECT{30, 0, 50, 30}, true));  // heights differ by 10 >= 7
    EXPECT_TRUE(CCloudGeneral::IsValidNNC(tagRECT{0, 0, 40, 20}, tagRECT{2, 67, 38, 87}, false));

    // The stricter test: gap under (int)(0.6 * 40) = 24, ratios up to 1.8.
    EXPECT_TRUE(CCloudGeneral::JudgeIsValidNNC(a, tagRECT{43, 0, 63, 40}, true));
    EXPECT_FALSE(CCloudGeneral::JudgeIsValidNNC(a, tagRECT{44, 0, 64, 40}, true));
    EXPECT_FALSE(CCloudGeneral::JudgeIsValidNNC(a, tagRECT{30, 0, 67, 40}, true));  // widths 37 / 20 > 1.8
    EXPECT_TRUE(CCloudGeneral::JudgeIsValidNNC(a, tagRECT{30, 0, 66, 40}, true));   // 36 / 20 = 1.8
    EXPECT_FALSE(CCloudGeneral::JudgeIsValidNNC(tagRECT{0, 0, 0, 0}, tagRECT{5, 5, 5, 5}, true));
    EXPECT_FALSE(CCloudGeneral::JudgeIsValidNNC(a, tagRECT{30, 0, 30, 40}, true));  // one zero width
}

TEST(StillTextLines, ChainAngles) {
    float angle = 1.0f;
    std::vector<tagRECT> four = Row({103, 102, 101, 100});
    EXPECT_EQ(CCloudGeneral::CalTextAngle(four, true, angle), 4);
    EXPECT_EQ(angle, 0.0f);

    // Five boxes, sorted by left first; the angle runs from the second box
    // (mid (140, 122)) to the last (mid (230, 119)).
    std::vector<tagRECT> five = Row({103, 102, 101, 100, 99});
    std::swap(five[0], five[4]);
    EXPECT_EQ(CCloudGeneral::CalTextAngle(five, true, angle), 5);
    EXPECT_FLOAT_EQ(angle, static_cast<float>(std::atan(3.0 / 90.0)));

    // A broken chain: the longest run is kept.
    std::vector<tagRECT> broken = Row({100, 100, 160, 100, 100, 100, 100, 100});
    EXPECT_EQ(CCloudGeneral::CalTextAngle(broken, true, angle), 5);

    std::vector<int> lengths;
    std::vector<float> angles;
    EXPECT_EQ(CCloudGeneral::CalAngle(lengths, angles), 0.0f);
    angles = {0.1f, 0.2f};
    EXPECT_EQ(CCloudGeneral::CalAngle(lengths, angles), 2147483648.0f);
    lengths = {5, 6};
    EXPECT_FLOAT_EQ(CCloudGeneral::CalAngle(lengths, angles), (0.1f + 0.2f) / 2.0f);
}

TEST(StillTextLines, SkewNeedsCorrecting) {
    // Second box to last: dx 84 at pitch 28, or 90 at pitch 30.
    auto rowAt = [](int pitch, const std::vector<int>& tops, int h) {
        std::vector<tagRECT> v;
        for (size_t i = 0; i < tops.size(); ++i) {
            const int x = 100 + pitch * static_cast<int>(i);
            v.push_back(tagRECT{x, tops[i], x + 20, tops[i] + h});
        }
        return v;
    };
    struct Case {
        std::vector<tagRECT> boxes;
        double degrees;
        int result;
        bool big;
    } cases[] = {
        {rowAt(28, {104, 103, 102, 101, 100}, 40), std::atan(1.0 / 28) * 180 / 3.141592653589793, 1, false},
        {rowAt(30, {104, 103, 102, 101, 100}, 40), std::atan(3.0 / 90) * 180 / 3.141592653589793, 0, false},
        {rowAt(30, {150, 139, 128, 116, 105}, 60), std::atan(34.0 / 90) * 180 / 3.141592653589793, 0, true},
    };
    for (const Case& c : cases) {
        CCloudGeneral cg;
        std::vector<TextLineInfo> lines = {TextLine(c.boxes), TextLine(Row({100, 100, 100, 100}))};
        EXPECT_EQ(cg.GetAngleIDCardProcess(lines), c.result) << c.degrees;
        EXPECT_NEAR(Degrees(cg.m_fAngle), c.degrees, 1e-4);
        EXPECT_EQ(cg.m_bBigAngle, c.big) << c.degrees;

        CCloudGeneral other;
        EXPECT_EQ(other.GetAngleProcess(lines), c.big ? 0 : 1);
        EXPECT_FALSE(other.m_bBigAngle);
    }
    // No line of five boxes: too skewed to select by lines, angle unset.
    CCloudGeneral cg;
    cg.m_fAngle = 0.25f;
    std::vector<TextLineInfo> shortLines = {TextLine(Row({100, 100, 100, 100}))};
    EXPECT_EQ(cg.GetAngleIDCardProcess(shortLines), 0);
    EXPECT_TRUE(cg.m_bBigAngle);
    EXPECT_EQ(cg.m_fAngle, 0.25f);
}

TEST(StillTextLines, HorizontalChainsAndMedianAngle) {
    // Two rows of five and one pair; the pair is dropped, rows longest first.
    std::vector<tagRECT> boxes = Row({100, 100, 100, 100});
    for (const tagRECT& r : Row({300, 300, 300, 300, 300})) boxes.push_back(r);
    boxes.push_back(tagRECT{600, 500, 620, 540});
    boxes.push_back(tagRECT{630, 500, 650, 540});
    CRawImage unused;
    std::vector<std::vector<tagRECT>> lines;
    CCloudGeneral::GetValidHorTextLine(unused, boxes, lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 5u);
    EXPECT_EQ(lines[0][0].top, 300);
    EXPECT_EQ(lines[1].size(), 4u);

    // Median of three: first to last box per line.
    float angle = 0.0f;
    std::vector<std::vector<tagRECT>> three = {Row({110, 100}), Row({100, 100}), Row({100, 130})};
    EXPECT_TRUE(CCloudGeneral::CalDVCardAngle(three, true, angle));
    EXPECT_EQ(angle, 0.0f);
    three[1] = Row({103, 100});
    EXPECT_TRUE(CCloudGeneral::CalDVCardAngle(three, true, angle));
    EXPECT_FLOAT_EQ(angle, std::atan(3.0f / 30.0f));
}

TEST(StillTextLines, TextBoxFromCharacters) {
    CCloudGeneral cg;
    pxtest::MakeBinary(cg.m_imgWork, 400, 300);
    cg.m_nWorkWidth = 400;
    cg.m_nWorkHeight = 300;
    // Every box wider than 1.5 x its height: no character, nothing changes.
    std::vector<tagRECT> upright = {tagRECT{10, 10, 50, 30}, tagRECT{60, 10, 100, 30}};
    std::vector<tagRECT> turned = upright;
    std::vector<tagRECT> chars = {tagRECT{1, 1, 2, 2}};
    tagRECT box{1, 2, 3, 4};
    cg.GetProximateRect(box, chars, upright, turned);
    EXPECT_EQ(box.left | box.top | box.right | box.bottom, 0);
    EXPECT_TRUE(chars.empty());
    EXPECT_EQ(upright.size(), 2u);
    EXPECT_EQ(turned.size(), 2u);

    // Two painted rows of characters: the box is their union and both
    // source lists are spent.
    upright.clear();
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 6; ++i) {
            const tagRECT r{60 + 30 * i, 80 + 60 * row, 80 + 30 * i, 110 + 60 * row};
            pxtest::FillBinaryRect(cg.m_imgWork, r.left, r.top, r.right, r.bottom);
            upright.push_back(r);
        }
    turned = {tagRECT{0, 0, 1, 1}};
    cg.GetProximateRect(box, chars, upright, turned);
    EXPECT_EQ(chars.size(), 12u);
    EXPECT_EQ(box.left, 60);
    EXPECT_EQ(box.top, 80);
    EXPECT_EQ(box.right, 230);
    EXPECT_EQ(box.bottom, 170);
    EXPECT_TRUE(upright.empty());
    EXPECT_TRUE(turned.empty());
}

// Scripted kernel: answers the codes in turn; code 0 fails the call.
struct LineScript {
    static std::vector<uint16_t>& Codes() {
        static std::vector<uint16_t> codes;
        return codes;
    }
    static int& Next() {
        static int next = 0;
        return next;
    }
    static int& SubType() {
        static int sub = 0;
        return sub;
    }
    static int Init(int, int sub, const char*) {
        SubType() = sub;
        return 0;
    }
    static int SetParameter(int, int, int filter, int fill) { return filter == 1 && fill == 1 ? 0 : 1; }
    static int Recog(const OCR_REGION*, OCR_RESULT* r) {
        const uint16_t code = Codes()[static_cast<size_t>(Next()++) % Codes().size()];
        if (code == 0) return 1;
        r->wCode[0] = code;
        return 0;
    }
};

TEST(StillTextLines, ReadsOneLine) {
    IPRecogResetState();
    IPRecogSetKernelCalls(IPRecogKernelCalls{LineScript::Init, LineScript::SetParameter, LineScript::Recog});
    LineScript::Codes() = {u'A', 0, u'C', u'D'};
    LineScript::Next() = 0;
    CRawImage gray;
    pxtest::MakeGray(gray, 200, 60, 255);
    const TextLineInfo line = TextLine(Row({10, 10, 10, 10}, 30));
    std::wstring text = L"x";
    EXPECT_EQ(CCloudGeneral::recogOneTextLine(gray, line, text), 3);
    EXPECT_EQ(text, L"xACD");
    EXPECT_EQ(LineScript::SubType(), 7);
    IPRecogResetState();
}

}  // namespace
