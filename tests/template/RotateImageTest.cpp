// The rotation step: layout judgement, the upside-down vote by recognition
// on an OCR-B card drawn in code, and the stages it is built from.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "locate/LocateSupport.h"
#include "TemplateXml.h"
#include "support/Paint.h"
#include "template/steps/JudgeLayMode.h"
#include "template/steps/ProcessImage.h"
#include "template/steps/RotateImage.h"

namespace {

using libPelvarodinex::CJudgeLayMode;
using libPelvarodinex::CProcessImage;
using libPelvarodinex::CRawImagePlus;
using libPelvarodinex::CRotateImage;

// Lines of OCR-B characters, each drawn on its own at a fixed pitch so that
// every character is one component with room around it.
CRawImage Card(const std::vector<std::string>& lines, int width = 640, int height = 400, int size = 36) {
    CRawImage card = pxtest::GrayImage(width, height, 228);
    for (size_t j = 0; j < lines.size(); ++j)
        for (size_t i = 0; i < lines[j].size(); ++i)
            locatetest::PaintText(card, lines[j].substr(i, 1), size, 40 + static_cast<int>(i) * 34,
                                  50 + static_cast<int>(j) * 80);
    return card;
}

const std::vector<std::string> kLines = {"ABCFGKRVY", "Y2345RKBA", "GFCVRA234"};

CRawImage Turned(const CRawImage& image, int code) {
    CRawImage out;
    CRawImage(image).Rotate(&out, static_cast<unsigned long>(code), 0.0);
    return out;
}

OCR_RESULT Read(uint16_t code, uint16_t d0, uint16_t d1) {
    OCR_RESULT r;
    std::memset(&r, 0, sizeof r);
    r.wCode[0] = code;
    r.wScore[0] = d0;
    r.wScore[1] = d1;
    return r;
}

class Rotation : public locatetest::KernelTest {};

TEST_F(Rotation, UpsideDownCardIsTurnedBack) {
    const CRawImage upright = Card(kLines);
    CRawImage image = Turned(upright, 2);
    CRotateImage step;
    EXPECT_EQ(step.AutoRotate(image, 2), 2);
    EXPECT_TRUE(pxtest::SamePixels(image, upright)) << pxtest::FirstDifference(image, upright);
    EXPECT_GE(step.vecTextLines.size(), 3u);
    CRawImage same(upright);
    EXPECT_EQ(step.AutoRotate(same, 2), 0);
    EXPECT_TRUE(pxtest::SamePixels(same, upright));
    // Both judgements: an upright horizontal card stays.
    EXPECT_EQ(step.AutoRotate(same, 3), 0);
}

TEST_F(Rotation, VerticalTextGetsAQuarterTurnWithoutRecognition) {
    libPelvarodinex::ResetRecogStateForTesting();  // no kernel at all
    const CRawImage vertical = Turned(Card(kLines), 3);
    EXPECT_TRUE(CJudgeLayMode().JudgeLayMode(vertical));
    EXPECT_FALSE(CJudgeLayMode().JudgeLayMode(Card(kLines)));
    CRawImage image(vertical);
    EXPECT_EQ(CRotateImage().AutoRotate(image, 1), 1);
    EXPECT_TRUE(pxtest::SamePixels(image, Turned(vertical, 1)));
    CRawImage horizontal = Card(kLines);
    EXPECT_EQ(CRotateImage().AutoRotate(horizontal, 1), 0);
}

TEST_F(Rotation, QuarterAndHalfTurnTogether) {
    // Vertical and upside down: a quarter turn clockwise brings it upside
    // down, the half turn upright.
    const CRawImage upright = Card(kLines);
    CRawImage image = Turned(upright, 1);
    EXPECT_EQ(CRotateImage().AutoRotate(image, 3), 3);
    EXPECT_TRUE(pxtest::SamePixels(image, upright));
}

TEST_F(Rotation, FlagOffRecordsImagesUnchangedWhileProcessRotates) {
    const CRawImage down = Turned(Card(kLines), 2);
    std::vector<CRawImagePlus> images(2);
    images[0].imgSource = down;
    images[1].imgSource = down;
    CRotateImage step;
    EXPECT_EQ(step.ProcessImageALL(images, 0), 0);
    EXPECT_EQ(step.vecProcessed, (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(pxtest::SamePixels(images[0].imgWork, down));
    EXPECT_TRUE(pxtest::SamePixels(images[1].imgWork, down));
    EXPECT_EQ(step.ProcessImageALL(images, 2), 1);
    CRawImage image(down);
    EXPECT_EQ(step.Process(image), 2);
    // With the flag every image is turned, once.
    CRotateImage on;
    on.bRotate = true;
    images[1].imgWork.Unload();
    EXPECT_EQ(on.ProcessImageALL(images, 1), 0);
    EXPECT_TRUE(pxtest::SamePixels(images[1].imgWork, Card(kLines)));
}

TEST_F(Rotation, UnreadableCharactersLeaveTheVote) {
    const CRawImage card = Card(kLines);
    CRawImage gray(card), gray180;
    gray.Rotate(&gray180, 2, 0.0);
    CRotateImage step;
    std::vector<OCR_RESULT> up, down;
    // Outside the image, and without width: the kernel is never asked.
    step.RecognizeSingleLine(gray, gray180, {tagRECT{700, 10, 740, 50}, tagRECT{40, 50, 40, 90}}, up, down);
    EXPECT_TRUE(up.empty());
    EXPECT_TRUE(down.empty());
    // 24 bits: the gray kernel fails on every character.
    CRawImage color;
    gray.GrayToTrueColor(&color);
    const tagRECT a = locatetest::InkBox(card, tagRECT{36, 40, 70, 100});
    step.RecognizeSingleLine(color, color, {a}, up, down);
    EXPECT_TRUE(up.empty());
    step.RecognizeSingleLine(gray, gray180, {a}, up, down);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].wCode[0], 'A');
    EXPECT_EQ(down.size(), 1u);
}

TEST(RotationStages, CharacterSizedComponents) {
    // Boxes on a 200 x 200 page, exclusive: kept only inside the margins
    // and at character shapes.
    const struct {
        tagRECT box;
        bool kept;
    } cases[] = {
        {{20, 20, 30, 40}, true},     {{5, 60, 15, 80}, false},      // too near the left edge
        {{40, 20, 42, 22}, false},    {{60, 20, 120, 40}, false},    // area 4; w = 3h
        {{130, 20, 140, 80}, false},  {{150, 20, 159, 60}, true},    // 5w < h; 5w = 45 >= 40
        {{20, 100, 90, 130}, false},  {{100, 185, 110, 195}, false},  // W < 3w; bottom past H - 9
    };
    CRawImage bin = pxtest::BinaryImage(200, 200, [&](int x, int y) {
        for (const auto& c : cases)
            if (x >= c.box.left && x < c.box.right && y >= c.box.top && y < c.box.bottom) return true;
        return false;
    });
    std::vector<tagRECT> boxes;
    CRotateImage().CalculateCCN(bin, boxes);
    for (const auto& c : cases) {
        bool found = false;
        for (const tagRECT& b : boxes)
            found = found || (b.left == c.box.left && b.top == c.box.top && b.right == c.box.right &&
                              b.bottom == c.box.bottom);
        EXPECT_EQ(found, c.kept) << c.box.left << "," << c.box.top;
    }
    // A blank page: no components, the projections say horizontal.
    EXPECT_FALSE(CJudgeLayMode().JudgeLayMode(pxtest::GrayImage(640, 400, 230)));
}

TEST(RotationVotes, FourPairsNeverDecideFiveDo) {
    CRotateImage step;
    std::vector<OCR_RESULT> up, down;
    for (int i = 0; i < 4; ++i) {
        up.push_back(Read('A', 100, 1000));
        down.push_back(Read('K', 900, 1000));
    }
    bool upsideDown = true;
    EXPECT_EQ(step.EvaluateOrientationBySingleLine(up, down, upsideDown), 0);
    up.push_back(Read('B', 100, 1000));
    down.push_back(Read('R', 900, 1000));
    EXPECT_EQ(step.EvaluateOrientationBySingleLine(up, down, upsideDown), 1);
    EXPECT_FALSE(upsideDown);
    // The other way round.
    EXPECT_EQ(step.EvaluateOrientationBySingleLine(down, up, upsideDown), 1);
    EXPECT_TRUE(upsideDown);
}

TEST(RotationVotes, LookAlikesAndZeroSecondDistancesNeverVote) {
    CRotateImage step;
    for (wchar_t c : std::wstring(L"016789<>OoSsUuNnIiZzHXxLTPpDd{}()EWMwm\\/")) EXPECT_TRUE(CRotateImage::IsIgnoredChar(c));
    EXPECT_TRUE(CRotateImage::IsIgnoredChar(0));
    for (wchar_t c : std::wstring(L"2345ABCFGKRVYabcy\x4E2D")) EXPECT_FALSE(CRotateImage::IsIgnoredChar(c));
    std::vector<OCR_RESULT> up, down;
    for (uint16_t c : {'0', 'O', 'S', '8', '0', 'O'}) {
        up.push_back(Read(c, 100, 1000));
        down.push_back(Read('A', 900, 1000));
    }
    bool upsideDown = false;
    EXPECT_EQ(step.EvaluateOrientationBySingleLine(up, down, upsideDown), 0);
    // d1 = 0 gives confidence 0: no vote, no weight.
    EXPECT_EQ(CRotateImage::Confidence(Read('A', 10, 0)), 0.0);
    EXPECT_DOUBLE_EQ(CRotateImage::Confidence(Read('A', 250, 1000)), 0.75);
    up.assign(6, Read('A', 0, 0));
    down.assign(6, Read('B', 900, 1000));
    EXPECT_EQ(step.EvaluateOrientationBySingleLine(up, down, upsideDown), 0);
    int wu = 0, wt = 0;
    step.CaculateOrientationWeight(up, down, wu, wt);
    EXPECT_EQ(wu, 0);
    EXPECT_EQ(wt, 0);
}

TEST(RotationVotes, WeightsByDistanceAndKind) {
    CRotateImage step;
    // Upright nearer: weight 1 for a Latin letter, 2 otherwise; turned
    // nearer: the turned side; both distances huge: skipped.
    const std::vector<OCR_RESULT> up = {Read('A', 100, 1000), Read(0x4E2D, 100, 1000), Read('B', 800, 1000),
                                        Read('C', 30000, 40000)};
    const std::vector<OCR_RESULT> down = {Read('V', 500, 1000), Read('K', 500, 1000), Read('R', 100, 1000),
                                          Read('D', 30000, 40000)};
    int wu = 0, wt = 0;
    step.CaculateOrientationWeight(up, down, wu, wt);
    EXPECT_EQ(wu, 3);
    EXPECT_EQ(wt, 1);
}

TEST(RotationStages, MergeNeighboursAndLines) {
    CRotateImage step;
    std::vector<tagRECT> boxes = {{0, 0, 10, 10}, {9, 9, 20, 20}, {30, 0, 40, 10}, {5, 5, 5, 8}, {40, 10, 50, 20}};
    step.MergeCharVertical(boxes);
    ASSERT_EQ(boxes.size(), 3u);  // touching corners do not overlap
    EXPECT_EQ(boxes[0].right, 20);
    EXPECT_EQ(boxes[0].bottom, 20);
    const struct {
        tagRECT a, b;
        bool follows;
    } cases[] = {
        {{0, 0, 10, 50}, {20, 0, 30, 50}, true},
        {{0, 0, 10, 50}, {69, 0, 80, 50}, true},    // gap 59 < 60
        {{0, 0, 10, 50}, {70, 0, 80, 50}, false},   // gap 60
        {{0, 0, 10, 50}, {20, 0, 30, 60}, false},   // heights differ by 10
        {{0, 0, 10, 50}, {20, 0, 30, 59}, true},
        {{0, 0, 10, 50}, {20, 19, 30, 69}, false},  // centres 25 and 44
    };
    for (const auto& c : cases) EXPECT_EQ(CRotateImage::IsValidNNC(c.a, c.b), c.follows);
    // Profile bands: rows above 0.5 after the median, the last run open.
    // Integer parts 0 2 2 2 0 0 1 1 1 0 0 3 3, medians 0 2 2 2 0 0 1 1 1 0 0 3 3.
    double profile[] = {0, 2.5, 2.1, 2.9, 0.1, 0.4, 1.5, 1.2, 1.9, 0.3, 0.2, 3, 3};
    std::vector<tagRECT> bands;
    step.CalWordLinePos(profile, 13, 100, bands);
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].top, 1);
    EXPECT_EQ(bands[0].bottom, 4);
    EXPECT_EQ(bands[0].right, 99);
    EXPECT_EQ(bands[1].top, 6);
    EXPECT_EQ(bands[1].bottom, 9);
    // A lone row above 1 is smoothed away.
    double spike[] = {0, 0, 1.5, 0, 0};
    step.CalWordLinePos(spike, 5, 100, bands);
    EXPECT_TRUE(bands.empty());
}

TEST(RotationStages, EraseBlackRectKeepsNeighbours) {
    // An L-shaped component whose box holds a separate dot, and a bar on the
    // last row (its box is capped by the analyser).
    CRawImage bin = pxtest::BinaryImage(30, 20, [](int x, int y) {
        return (x == 2 && y >= 2 && y < 12) || (y == 11 && x >= 2 && x < 12) || (x == 8 && y == 4) ||
               (y == 19 && x >= 20 && x < 28);
    });
    CRotateImage step;
    step.EraseBlackRect(bin, tagRECT{2, 2, 12, 12});
    EXPECT_FALSE(pxtest::BlackAt(bin, 2, 5));
    EXPECT_FALSE(pxtest::BlackAt(bin, 10, 11));
    EXPECT_TRUE(pxtest::BlackAt(bin, 8, 4));
    step.EraseBlackRect(bin, tagRECT{20, 19, 28, 19});
    EXPECT_FALSE(pxtest::BlackAt(bin, 24, 19));
    // The dot is character-like; a long bar is not and is erased.
    pxtest::FillBinary(bin, 0, 15, 30, 16, true);
    std::vector<tagRECT> boxes;
    tagRECT bounds{29, 19, 0, 0};
    step.CalculateCCNEx(bin, boxes, bounds);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].left, 8);
    EXPECT_EQ(bounds.left, 8);
    EXPECT_EQ(bounds.bottom, 5);
    EXPECT_FALSE(pxtest::BlackAt(bin, 15, 15));
}

TEST(RotationStages, ProjectionMeans) {
    PROJINFO list[] = {{3, 0, 0}, {0, 0, 0}, {9, 0, 0}, {5, 0, 0}, {1, 0, 0}};
    CJudgeLayMode judge;
    EXPECT_EQ(judge.GetSortResult(list, 0, 4, 0, 4), 4);  // (9 + 5 + 3 + 1) / 4
    EXPECT_EQ(judge.GetSortResult(list, 0, 4, 0, 1), 7);
    EXPECT_EQ(judge.GetSortResult(list, 1, 1, 0, 0), 0);
    EXPECT_TRUE(CJudgeLayMode::CompareProjInfo({5, 0, 0}, {3, 9, 9}));
}

TEST(RotationStep, FactoryReadAndCopy) {
    CMarkup xml;
    pxtest::XmlElement rotate("CRotateImage");
    rotate.Attr("bRotate", "2");
    rotate.Child(pxtest::XmlRect(10, 20, 30, 40));
    pxtest::XmlElement holder("CProcessImage");
    holder.Attr("processType", "16");
    holder.Child(rotate);
    pxtest::OpenElements(xml, {holder});
    CProcessImage step;
    ASSERT_TRUE(step.Read(xml));
    auto* read = dynamic_cast<CRotateImage*>(step.pProcess);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->bRotate);
    CProcessImage copy(step);
    auto* copied = dynamic_cast<CRotateImage*>(copy.pProcess);
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->bRotate);
    EXPECT_EQ(copied->rcProcess.right, read->rcProcess.right);
}

TEST(RotationStep, DegenerateImagesOfEveryDepth) {
    CRotateImage step;
    CRawImage empty;
    EXPECT_EQ(step.AutoRotate(empty, 3), -1);
    const int sizes[][2] = {{1, 1}, {1, 37}, {37, 1}, {2, 300}, {300, 2}};
    for (int bits : {1, 8, 24})
        for (const auto& s : sizes) {
            CRawImage image;
            ASSERT_EQ(image.Init(s[0], s[1], bits, 300), 1);
            for (int mode : {1, 2, 3}) {
                CRawImage copy(image);
                EXPECT_GE(step.AutoRotate(copy, mode), 0) << bits << " " << s[0] << "x" << s[1];
            }
            CJudgeLayMode().JudgeLayMode(image);
        }
}

}  // namespace
