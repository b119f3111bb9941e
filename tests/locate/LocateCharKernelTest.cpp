/*
 * Tests how a character box is matched to aspect-ratio entries, how confidence follows from
 * candidate distances and box shape, and how one kernel is chosen among several. The first tests
 * feed hand-made OCR_RESULT values, so no recognition runs and each number can be worked out on
 * paper. The KernelChoice tests draw an R, store its box in a CRecogInfo and let kernels read it,
 * with the ratio measured from the drawn ink. GetCharKernal makes the choice there, and
 * RecogAllChar is then checked for the stored choice and for boxes moved to card coordinates.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "locate/LocateChar.h"
#include "locate/LocateSupport.h"

namespace {

using libPelvarodinex::CCharRatio;
using libPelvarodinex::CKernalInfo;
using libPelvarodinex::CLocateChar;
using libPelvarodinex::CRecogInfo;
using libPelvarodinex::KERNALINDEX;

// Unset slots stay 0, and a code of 0 ends the list of valid candidates. Scores are distances, so
// smaller is better. The default box of 10 by 20 has an aspect of 10 * 100 / 20 = 50.
OCR_RESULT Candidates(std::vector<uint16_t> codes, std::vector<uint16_t> scores, int width = 10, int height = 20) {
    OCR_RESULT r;
    std::memset(&r, 0, sizeof r);
    r.rc = tagRECT{5, 5, 5 + width, 5 + height};
    for (size_t i = 0; i < codes.size(); ++i) r.wCode[i] = codes[i];
    for (size_t i = 0; i < scores.size(); ++i) r.wScore[i] = scores[i];
    return r;
}

// whRatio is width over height in percent. In these tests type 2 accepts digits, 3 upper-case
// letters and 10 the characters in chars.
CCharRatio Ratio(int type, int whRatio, const wchar_t* chars = L"") {
    CCharRatio r;
    r.charType = type;
    r.nWHRatio = whRatio;
    r.strChars = chars;
    return r;
}

// With a single entry there is nothing to choose. Index 0 is returned although the code, the
// aspect of 90000 and the range 4 to 9 would all be unfit, and the result is not changed by a
// single byte.
TEST(CharRatio, OneEntryAnswersZeroUnseen) {
    CLocateChar locate;
    OCR_RESULT r = Candidates({0xFFFF}, {7}, 900, 1);
    const OCR_RESULT before = r;
    int index = -5;
    locate.ConfirmCharRatio(r, {Ratio(1, 3)}, 4, 9, index);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
}

// O does not fit the digit entry but 0 does, and that entry matches the aspect of 50 exactly. The
// candidate moves to the front with its own distance, although 140 is worse than 100.
TEST(CharRatio, FittingSecondCandidateComesFirst) {
    CLocateChar locate;
    OCR_RESULT r = Candidates({'O', '0'}, {100, 140}, 10, 20);  // aspect 50
    int index = -1;
    locate.ConfirmCharRatio(r, {Ratio(2, 50), Ratio(1, 100)}, 0, 2, index);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(r.wCode[0], '0');
    EXPECT_EQ(r.wScore[0], 140);
    EXPECT_EQ(r.wScore[1], 100);
}

TEST(CharRatio, FarAspectGivesWayToTheNearEntry) {
    CLocateChar locate;
    // Upper-case fits at 150, but the one-character entry at 50 is far
    // nearer the box's aspect: it wins and names its character, which takes
    // the distance of the candidate that read it.
    OCR_RESULT r = Candidates({'I', 'l', '1'}, {90, 120, 130}, 10, 20);
    int index = -1;
    locate.ConfirmCharRatio(r, {Ratio(3, 150), Ratio(10, 50, L"1")}, 0, 2, index);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(r.wCode[0], '1');
    EXPECT_EQ(r.wScore[0], 130);
    EXPECT_EQ(r.wScore[2], 90);
}

TEST(CharConfidence, HandComputedValues) {
    CLocateChar locate;
    // sum 1000, best distance 100: s2 90; aspect equal: s1 100.
    OCR_RESULT r = Candidates({'A', 'B', 'C'}, {100, 300, 600}, 10, 20);
    // The distance part weighs nine times the aspect part: (9 * 90 + 100) / 10 = 91.
    EXPECT_EQ(locate.CalcConfidence(r, Ratio(10, 50, L"X")), 91);
    EXPECT_EQ(r.wCode[0], 'X');  // one character forces the best code
    // Second candidate fits: swapped; s2 80, aspect 40 against 50: s1 80.
    r = Candidates({'O', '0', 'Q'}, {100, 200, 700}, 8, 20);
    // s2 = 100 - 200 * 100 / 1000 = 80, taken from the candidate that fits and not from the nearer
    // O.
    EXPECT_EQ(locate.GetRecogedCharConfidence(r, Ratio(2, 50), 3), 80);
    EXPECT_EQ(r.wCode[0], '0');
    EXPECT_EQ(r.wCode[1], 'O');
    EXPECT_EQ(r.wScore[0], 200);
    // Only the leading valid candidates count: sum 100 + 300.
    r = Candidates({'A', 'B', 0, 'D'}, {100, 300, 500, 700}, 10, 20);
    // The 0 in slot 2 ends the list, so D is not counted: 100 - 100 * 100 / 400 = 75, and the
    // whole comes to 77.
    EXPECT_EQ(locate.CalcConfidence(r, Ratio(0, 50)), (9 * 75 + 100) / 10);
    // Wide and low: the aspect counts as the entry's.
    r = Candidates({'-', '_'}, {10, 30}, 60, 4);
    EXPECT_EQ(locate.CalcConfidence(r, Ratio(0, 300)), (9 * 75 + 100) / 10);
    r = Candidates({'A', 'B'}, {10, 30});
    EXPECT_EQ(locate.CalcConfidence(r, Ratio(2, 50)), 0);   // neither fits
    EXPECT_EQ(locate.CalcConfidence(r, Ratio(0, 0)), 0);    // no ratio
    r = Candidates({'A', 'B'}, {0, 0});
    // The distances sum to 0 and cannot serve as a divisor, so the confidence is 0.
    EXPECT_EQ(locate.CalcConfidence(r, Ratio(0, 50)), 0);   // no distances
    EXPECT_EQ(locate.CalcConfidence(r, Ratio(7, 50)), 0);
}

// The cases sit on the range borders: @ and [ enclose the capitals, and 0xFF3B and 0xFF1A follow
// the full-width Z and 9.
TEST(CharClasses, LatinLettersAndDigitsWithFullWidthForms) {
    const struct {
        unsigned short c;
        bool eng, num;
    } cases[] = {{'A', true, false}, {'z', true, false}, {'@', false, false}, {'[', false, false},
                 {0xFF21, true, false}, {0xFF3A, true, false}, {0xFF3B, false, false}, {0xFF41, true, false},
                 {0xFF5A, true, false}, {'0', false, true}, {'9', false, true}, {0xFF10, false, true},
                 {0xFF19, false, true}, {0xFF1A, false, false}, {0x4E00, false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(CLocateChar::IsEng(c.c), c.eng) << c.c;
        EXPECT_EQ(CLocateChar::IsNum(c.c), c.num) << c.c;
    }
}

// Kernels made here differ only in their ratio lists, so a different choice can come only from the
// ratios.
CKernalInfo OcrB(std::vector<CCharRatio> ratios) {
    CKernalInfo k;
    k.kernalMainType = 1;
    k.nKernalSubType = 23;
    k.nFilterType = 511;
    k.nRecogType = 1;
    k.nRecogImgeType = 0;
    k.vecCharRatio = ratios;
    return k;
}

class KernelChoice : public locatetest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        tagRECT ink;
        info.imgGray = locatetest::CharAtCorner("R", 40, &ink);
        // The ink rectangle excludes its right and bottom edges, while located boxes include
        // theirs, hence the - 1.
        box = tagRECT{ink.left, ink.top, ink.right - 1, ink.bottom - 1};
        info.locateInfo.vecLocateRect = {box};
        const int64_t aspect = (box.right - box.left) * 100 / (box.bottom - box.top);
        ratio = static_cast<int>(aspect);
    }
    CRecogInfo info;
    tagRECT box;
    int ratio = 0;
};

// Both kernels reach the same confidence. Only a higher one may replace the choice, so index 0
// stays.
TEST_F(KernelChoice, EqualConfidenceKeepsTheEarlierKernel) {
    info.vecKernal = {OcrB({Ratio(0, ratio)}), OcrB({Ratio(0, ratio)})};
    CLocateChar locate;
    KERNALINDEX choice;
    OCR_RESULT r;
    ASSERT_EQ(locate.GetCharKernal(info, 0, choice, r), 0);
    EXPECT_EQ(choice.nKernalIndex, 0);
    EXPECT_EQ(choice.nCharRatioIndex, 0);
    EXPECT_GT(choice.nConfidence, 0);
    EXPECT_EQ(r.wCode[0], 'R');
}

// The ratio entries of both kernels are compared together, and the best one belongs to kernel 1.
// Kernel 0 is therefore skipped, and the entry index is counted within kernel 1's own list: 0, not
// 1.
TEST_F(KernelChoice, RatioEntryOutsideItsKernelsSliceSkipsTheKernel) {
    info.vecKernal = {OcrB({Ratio(0, ratio + 200)}), OcrB({Ratio(0, ratio)})};
    CLocateChar locate;
    KERNALINDEX choice;
    OCR_RESULT r;
    ASSERT_EQ(locate.GetCharKernal(info, 0, choice, r), 0);
    EXPECT_EQ(choice.nKernalIndex, 1);
    EXPECT_EQ(choice.nCharRatioIndex, 0);
    // A preset kernel is the only one tried, against its own list.
    KERNALINDEX preset;
    preset.nKernalIndex = 0;
    ASSERT_EQ(locate.GetCharKernal(info, 0, preset, r), 0);
    EXPECT_EQ(preset.nKernalIndex, 0);
    EXPECT_EQ(preset.nCharRatioIndex, 0);
}

TEST_F(KernelChoice, FailingKernelIsSkippedAndBadArgumentsAnswer) {
    CKernalInfo svm = OcrB({Ratio(0, ratio)});
    svm.kernalMainType = 10;  // no model: every recognition fails
    info.vecKernal = {svm, OcrB({Ratio(0, ratio)})};
    CLocateChar locate;
    KERNALINDEX choice;
    OCR_RESULT r;
    EXPECT_EQ(libPelvarodinex::CRecog().RecogChar(info, 0, 0, r), 1);
    ASSERT_EQ(locate.GetCharKernal(info, 0, choice, r), 0);
    EXPECT_EQ(choice.nKernalIndex, 1);
    // Box index 1 is past the only box and gives 2. An empty kernel list gives 1.
    EXPECT_EQ(locate.GetCharKernal(info, 1, choice, r), 2);
    info.vecKernal.clear();
    EXPECT_EQ(locate.GetCharKernal(info, 0, choice, r), 1);
    // Nothing recognised: no kernel, confidence 0.
    info.vecKernal = {svm};
    KERNALINDEX none;
    // The call succeeds even when no kernel could read the box; callers must look for index -1.
    ASSERT_EQ(locate.GetCharKernal(info, 0, none, r), 0);
    EXPECT_EQ(none.nKernalIndex, -1);
    EXPECT_EQ(none.nConfidence, 0);
}

TEST_F(KernelChoice, RecogAllCharFillsResultsInCardCoordinates) {
    libPelvarodinex::CRecog recog;
    EXPECT_EQ(recog.RecogAllChar(info, true), 1);  // no kernel
    info.vecKernal = {OcrB({Ratio(0, ratio)})};
    info.rcPosition = tagRECT{300, 100, 400, 180};
    ASSERT_EQ(recog.RecogAllChar(info, true), 0);
    ASSERT_EQ(info.vecResult.size(), 1u);
    EXPECT_EQ(info.vecResult[0].wCode[0], 'R');
    // The box is relative to the line, so rcPosition's left of 300 and top of 100 are added.
    EXPECT_EQ(info.vecResult[0].rc.left, box.left + 300);
    EXPECT_EQ(info.vecResult[0].rc.bottom, box.bottom + 100);
    EXPECT_EQ(info.vecKernalIndex[0].nKernalIndex, 0);
    EXPECT_EQ(info.vecKernalIndex[0].nCharRatioIndex, 0);
    EXPECT_GT(info.vecKernalIndex[0].nConfidence, 0);
    // Without the choice nothing is recognised.
    info.vecResult.clear();
    // Both lists are emptied so that the values below can only come from the second call.
    info.vecKernalIndex.clear();
    ASSERT_EQ(recog.RecogAllChar(info, false), 0);
    EXPECT_EQ(info.vecResult[0].wCode[0], 0);
    EXPECT_EQ(info.vecKernalIndex[0].nKernalIndex, 0);
}

}  // namespace
