// Geometric repair and merge confirmation of located boxes: unit cases on
// drawn boxes, and OCR-B lines read with the gray kernel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "locate/LocateChar.h"
#include "locate/LocateSupport.h"
#include "support/Paint.h"

namespace {

using libPelvarodinex::CCharRatio;
using libPelvarodinex::CKernalInfo;
using libPelvarodinex::CLocateChar;
using libPelvarodinex::CLocateInfo;
using libPelvarodinex::CRecogInfo;
using libPelvarodinex::KERNALINDEX;

// Checks the geometric repair of character boxes, first step by step and then as a whole chain.
// The unit cases put hand-made boxes into vecLocateRect, call one merge, split or scoring method
// of CLocateChar and read the boxes or tables back, since these methods change them in place. The
// rendered cases paint OCR-B text into a gray image, threshold it at 128 into a 1-bit twin, find
// and repair boxes on the 1-bit image, then recognise each box on the gray one. Both images must
// therefore show the same ink at the same coordinates.
CRawImage White(int w, int h) { return pxtest::BinaryImage(w, h, [](int, int) { return false; }); }

// Baseline limits that each test narrows or widens for its own case. Several tests depend on the
// numbers left alone here, such as the largest gap of 5, so a change here can alter what they
// prove.
CLocateInfo Limits() {
    CLocateInfo L;
    L.nMinElementNum = 1;
    L.nMaxElementNum = 10;
    L.nMinWidth = 8;
    L.nMaxWidth = 30;
    L.nMinHeight = 10;
    L.nMaxHeight = 40;
    L.nMinSpace = 0;
    L.nMaxSpace = 5;
    L.nMinWHRatio = 10;
    L.nMaxWHRatio = 200;
    return L;
}

// A limit of 0 or 1 elements both count as a one-character field, where distance no longer keeps
// pieces apart. The union, 22 wide and 20 high, fits the width range 8 to 30 and the height range
// 10 to 40, so the gap of 17 - 5 = 12 is the deciding obstacle.
TEST(MergeConfirmChar, OneCharacterFieldMergesFarPieces) {
    for (int maxNum : {0, 1, 5}) {
        CLocateInfo L = Limits();
        L.nMaxElementNum = maxNum;
        L.bWidth = true;
        // Two pieces 5 wide, 12 apart (beyond nMaxSpace 5): 22 wide together.
        L.vecLocateRect = {{0, 0, 5, 20}, {17, 0, 22, 20}};
        CLocateChar locate;
        locate.MergeConfirmChar(L);
        if (maxNum < 2) {
            ASSERT_EQ(L.vecLocateRect.size(), 1u) << maxNum;
            EXPECT_EQ(L.vecLocateRect[0].right, 22);
            // The relaxed spacing is written back into the caller's limits: 5 becomes 1000 and 0
            // becomes -1. This is why the loop starts from fresh limits on each round.
            EXPECT_EQ(L.nMaxSpace, 1000);
            EXPECT_EQ(L.nMinSpace, -1);
        } else {
            EXPECT_EQ(L.vecLocateRect.size(), 2u);
        }
    }
}

// Containment overrides the size limits: the second box lies wholly within the first, so their
// union is still 30 wide and 40 high although the maximum is 5. The third box is 60 - 40 = 20 away
// and overlaps nothing, so it has to survive as the second entry.
TEST(MergeCharVertical, ABoxInsideAnotherIsAlwaysMerged) {
    CLocateInfo L = Limits();
    L.nMaxWidth = 5;  // the union breaks every other limit
    L.nMaxHeight = 5;
    L.vecLocateRect = {{10, 0, 40, 40}, {20, 10, 25, 15}, {60, 0, 90, 40}};
    CLocateChar locate;
    locate.MergeCharVertical(L);
    ASSERT_EQ(L.vecLocateRect.size(), 2u);
    EXPECT_EQ(L.vecLocateRect[0].right, 40);
    EXPECT_EQ(L.vecLocateRect[1].left, 60);
}

TEST(MergeChar, BadIndexesChangeNothing) {
    CLocateInfo L = Limits();
    L.vecLocateRect = {{0, 0, 5, 5}, {6, 0, 9, 5}};
    CLocateChar locate;
    // The first index must be lower than the second and both must lie in the list. The three
    // refused calls are a reversed pair, a negative index and an index equal to the size.
    EXPECT_EQ(locate.MergeChar(L, 1, 0), 0);
    EXPECT_EQ(locate.MergeChar(L, -1, 1), 0);
    EXPECT_EQ(locate.MergeChar(L, 0, 2), 0);
    EXPECT_EQ(L.vecLocateRect.size(), 2u);
    EXPECT_EQ(locate.MergeChar(L, 0, 1), 1);
    EXPECT_EQ(L.vecLocateRect[0].right, 9);
}

// Ink bounds of the 1-bit image inside an inclusive box.
tagRECT Ink(const CRawImage& image, const tagRECT& box) {
    // Starts inside out, so the first black pixel sets all four edges through min and max. Box {2,
    // 2, 70, 38} starts as {71, 39, 1, 1}; without any ink it stays that way, with left greater
    // than right.
    tagRECT ink{box.right + 1, box.bottom + 1, box.left - 1, box.top - 1};
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = box.left; x <= box.right; ++x)
            if (pxtest::BlackAt(image, x, y)) {
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

// Each half is shrunk to its own ink and then widened by one line on every side. FillBinary
// excludes its right and bottom ends, so the first blob covers columns 10 to 29 and rows 8 to 29,
// and its box becomes {9, 7, 30, 30}.
TEST(SplitCcW, HalvesKeepOneBlankLineAroundTheirInk) {
    // Two blobs apart in one box with margins.
    CRawImage image = White(80, 40);
    pxtest::FillBinary(image, 10, 8, 30, 30, true);
    pxtest::FillBinary(image, 40, 12, 62, 34, true);
    std::vector<tagRECT> boxes = {{2, 2, 70, 38}};
    CLocateChar locate;
    ASSERT_EQ(locate.SplitCcW(image, boxes, 0), 1);
    ASSERT_EQ(boxes.size(), 2u);
    for (const tagRECT& b : boxes) {
        const tagRECT ink = Ink(image, b);
        // Exactly 1 is required on each side: 0 would mean that ink touches the edge or was cut by
        // it, and more would mean that the old margin was kept.
        EXPECT_EQ(ink.left - b.left, 1);
        EXPECT_EQ(ink.top - b.top, 1);
        EXPECT_EQ(b.right - ink.right, 1);
        EXPECT_EQ(b.bottom - ink.bottom, 1);
    }
    // The margin checks look only inside each box, so this also makes sure that neither half
    // reaches into the other blob.
    EXPECT_LT(boxes[0].right, 40);
    EXPECT_GT(boxes[1].left, 30);
}

// Columns 3 and 5 are blank, so there are gaps a cut could use, yet a box from column 2 to 6 has
// too few columns to be scanned. The method must return 0 and leave the list as it was.
TEST(SplitCcWPossbile, TooNarrowToScanChangesNothing) {
    CRawImage image = pxtest::BinaryImage(20, 20, [](int x, int) { return x % 2 == 0; });
    std::vector<tagRECT> boxes = {{2, 2, 6, 15}};
    CLocateChar locate;
    EXPECT_EQ(locate.SplitCcWPossbile(image, boxes, 0), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].right, 6);
}

TEST(SplitCcH, TallBoxIsCutAtItsNarrowestRow) {
    CRawImage image = White(40, 60);
    pxtest::FillBinary(image, 5, 2, 30, 25, true);
    pxtest::FillBinary(image, 17, 25, 18, 30, true);  // a neck one column wide
    pxtest::FillBinary(image, 5, 30, 30, 55, true);
    std::vector<tagRECT> boxes = {{5, 2, 29, 54}};
    CLocateChar locate;
    ASSERT_EQ(locate.SplitCcH(image, boxes, 0), 1);
    ASSERT_EQ(boxes.size(), 2u);
    // Rows 25..29 tie at span 0: the later row (29 = top + 27) wins.
    EXPECT_EQ(boxes[0].bottom, 2 + 27 - 1);
    EXPECT_EQ(boxes[1].top, 2 + 27);
}

TEST(AnalyMergeInfo, ConfidentSingleIsNeverMerged) {
    // Entries already examined are not recognised again: the table alone
    // decides. Box 0 reads 96 alone and at most 85 with a neighbour.
    CRecogInfo record;
    record.locateInfo = Limits();
    record.locateInfo.vecLocateRect = {{0, 0, 10, 20}, {12, 0, 22, 20}, {24, 0, 34, 20}};
    // The diagonal holds the score of a box on its own, and s[i][j] the score of boxes i to j read
    // as one character. The table is symmetric, so ruling out a group has to clear both mirrored
    // entries.
    int s[3][3] = {{96, 85, 0}, {85, 50, 80}, {0, 80, 50}};
    std::vector<int*> rows = {s[0], s[1], s[2]};
    int** S = rows.data();
    int** K = nullptr;
    std::vector<OCR_RESULT> rm(9);
    std::vector<OCR_RESULT*> rmRows = {&rm[0], &rm[3], &rm[6]};
    OCR_RESULT** Rm = rmRows.data();
    CLocateChar locate;
    ASSERT_EQ(locate.AnalyMergeInfo(record, S, K, Rm), 1);
    EXPECT_EQ(s[0][1], 0);
    EXPECT_EQ(s[1][0], 0);
    EXPECT_EQ(s[1][2], 80);
    // Best path: 96 + 2 x 80 (boxes 1 and 2 together) beats 96 + 50 + 50.
    std::vector<CMatch> P(4, CMatch{-1, 0});
    // P[n] describes the best grouping of the first n boxes, and nIndex is the number of boxes
    // before its last group. The call starts at 1, so P[0] and P[1] must be filled in beforehand.
    P[1] = CMatch{0, s[0][0]};
    locate.CalcCharMaxMatch(1, 3, S, P);
    // A group's score counts once per box in it, which lets a merged pair compete fairly with two
    // single boxes: 96 + 2 x 80 = 256 against 96 + 50 + 50 = 196.
    EXPECT_EQ(P[3].nIndex, 1);
    EXPECT_EQ(P[3].nScore, 96 + 160);
    EXPECT_EQ(P[2].nIndex, 1);  // 96 + 50 alone, the group with box 0 is 0
}

TEST(CalcCharMaxMatch, GroupsBeforeTheFirstBoxScoreNothing) {
    int s[2][2] = {{-5, -5}, {-5, -5}};
    std::vector<int*> rows = {s[0], s[1]};
    int** S = rows.data();
    std::vector<CMatch> P(3, CMatch{-1, 0});
    P[1] = CMatch{0, s[0][0]};
    CLocateChar locate;
    locate.CalcCharMaxMatch(1, 2, S, P);
    // Alone -10, pair -10, reaching before box 0: 0 with predecessor -1.
    EXPECT_EQ(P[2].nScore, 0);
    // Code that walks the path back through nIndex has to stop at a negative value, as it is no
    // valid position in P.
    EXPECT_LT(P[2].nIndex, 0);
}

// With a single kernel there is nothing to choose, so the stored entry must come through
// untouched. Index 7 lies outside the one-element vecKernal, so a recomputed entry would be
// noticed.
TEST(ConfirmMergeResult, OneKernelKeepsItsIndexes) {
    CRecogInfo record;
    record.locateInfo = Limits();
    record.locateInfo.nMinElementNum = 0;
    record.locateInfo.vecLocateRect = {{0, 0, 10, 20}, {12, 0, 22, 20}};
    record.vecKernal.resize(1);
    record.vecKernalIndex = {KERNALINDEX{7, 3, 55}};
    CLocateChar locate;
    CRawImage unused;
    EXPECT_EQ(locate.ConfirmMergeResult(unused, record), 0);
    ASSERT_EQ(record.vecKernalIndex.size(), 1u);
    EXPECT_EQ(record.vecKernalIndex[0].nKernalIndex, 7);
    EXPECT_EQ(record.vecKernalIndex[0].nConfidence, 55);
}

// Sub type 23 is one of the two that the KernelTest folder provides, so this description is of use
// only in tests built on that fixture.
CKernalInfo OcrBKernel() {
    CKernalInfo k;
    k.kernalMainType = 1;
    k.nKernalSubType = 23;
    k.nFilterType = 511;
    k.nRecogType = 1;
    k.nRecogImgeType = 0;
    CCharRatio any;
    any.charType = 0;
    any.nWHRatio = 70;
    k.vecCharRatio = {any};
    return k;
}

class OcrBRepair : public locatetest::KernelTest {};

// Damages a clean line in two ways and expects the repair to undo both. Joining B and D removes
// one component and cutting E adds one, so there are five boxes before and after the repair; only
// the text read at the end shows that they are the right five.
TEST_F(OcrBRepair, JoinedPairIsSplitAndBrokenCharacterMerged) {
    CRawImage grey = pxtest::GrayImage(260, 60, 235);
    locatetest::PaintText(grey, "BDE3H", 40, 10, 8);
    // Bridge K and X at mid-height, and cut E across one row.
    const tagRECT all = locatetest::InkBox(grey);
    CRawImage binary = pxtest::BinaryImage(grey.m_nWidth, grey.m_nHeight,
                                           [&](int x, int y) { return pxtest::GrayAt(grey, x, y) < 128; });
    CLocateInfo probe;
    libPelvarodinex::CImageTool tool;
    tool.GetConnectedComponent(probe, binary, tagRECT{0, 0, binary.m_nWidth, binary.m_nHeight}, false, 2);
    ASSERT_EQ(probe.vecLocateRect.size(), 5u);
    std::vector<tagRECT> ink;
    // Subtracting one from all four edges turns component boxes into zero-based pixel coordinates
    // with inclusive ends, which the drawing loops below rely on.
    for (tagRECT b : probe.vecLocateRect) ink.push_back(tagRECT{b.left - 1, b.top - 1, b.right - 1, b.bottom - 1});
    const int mid = (all.top + all.bottom) / 2;
    // The bridge runs from the centre of one box to the centre of the next, so it passes the
    // facing edges of both letters.
    for (int x = (ink[0].left + ink[0].right) / 2; x <= (ink[1].left + ink[1].right) / 2; ++x) {
        pxtest::SetGray(grey, x, mid, 0);
        pxtest::SetBlack(binary, x, mid, true);
    }
    // One blank row across the whole box is enough, because no pixel above it touches one below,
    // even diagonally. For a box from row 10 to 40 the cut falls on row 20.
    const int cut = ink[2].top + (ink[2].bottom - ink[2].top) / 3;
    for (int x = ink[2].left; x <= ink[2].right; ++x) {
        pxtest::SetGray(grey, x, cut, 235);
        pxtest::SetBlack(binary, x, cut, false);
    }
    CRecogInfo record;
    CLocateInfo& L = record.locateInfo;
    L = Limits();
    L.nMinElementNum = 5;
    L.nMaxElementNum = 5;
    L.nMinWidth = 4;
    // Leaves room for a single letter but not for the joined pair; the assertion on the first box
    // below confirms this before the repair runs.
    L.nMaxWidth = (ink[0].right - ink[0].left) + 8;
    L.nMaxSpace = 12;
    L.nMaxWHRatio = 150;
    L.imgWork = binary;
    record.imgBinary = binary;
    record.imgGray = grey;
    record.vecKernal = {OcrBKernel()};
    tool.GetConnectedComponent(L, binary, tagRECT{0, 0, binary.m_nWidth, binary.m_nHeight}, false, 1);
    for (tagRECT& b : L.vecLocateRect) b = tagRECT{b.left - 1, b.top - 1, b.right - 1, b.bottom - 1};
    ASSERT_EQ(L.vecLocateRect.size(), 5u);  // KX joined, E in two
    ASSERT_GT(L.vecLocateRect[0].right - L.vecLocateRect[0].left, L.nMaxWidth);
    CLocateChar locate;
    ASSERT_EQ(locate.MergeAndSpliteChar(L.imgWork, record), 1);
    ASSERT_EQ(L.vecLocateRect.size(), 5u);
    std::string text;
    for (int i = 0; i < 5; ++i) {
        KERNALINDEX choice;
        OCR_RESULT r;
        std::memset(&r, 0, sizeof r);
        // Here 0 means success, while MergeAndSpliteChar reports 1. Boxes are read in list order,
        // so the comparison also checks that the repair kept them from left to right.
        ASSERT_EQ(locate.GetCharKernal(record, i, choice, r), 0);
        text += static_cast<char>(r.wCode[0]);
    }
    EXPECT_EQ(text, "BDE3H");
}


}  // namespace

namespace {

TEST(MergeAndSpliteChar, AStrokeOnePixelWideIsDeleted) {
    // Component boxes are inclusive: a one-pixel stroke has width 0.
    CRecogInfo record;
    record.locateInfo = Limits();
    // A minimum of 0 makes the width limit itself accept the stroke, since 5 - 5 = 0 is not below
    // it.
    record.locateInfo.nMinWidth = 0;
    record.locateInfo.imgWork = White(60, 30);
    record.locateInfo.vecLocateRect = {{5, 3, 5, 12}, {20, 3, 30, 22}};
    CLocateChar locate;
    ASSERT_EQ(locate.MergeAndSpliteChar(record.locateInfo.imgWork, record), 1);
    ASSERT_EQ(record.locateInfo.vecLocateRect.size(), 1u);
    EXPECT_EQ(record.locateInfo.vecLocateRect[0].left, 20);
}

}  // namespace

namespace {

TEST_F(OcrBRepair, MachineReadableLineIsLocatedAndRead) {
    const std::string text = "P<UTOERIKSSON<<ANNA";
    CRawImage grey = pxtest::GrayImage(560, 60, 235);
    locatetest::PaintText(grey, text, 32, 8, 6);
    CRawImage binary = pxtest::BinaryImage(grey.m_nWidth, grey.m_nHeight,
                                           [&](int x, int y) { return pxtest::GrayAt(grey, x, y) < 128; });
    CRecogInfo record;
    // The boxes are found on the 1-bit card and read on its grey twin.
    record.imgGray = grey;
    record.vecKernal = {OcrBKernel()};
    CLocateInfo& L = record.locateInfo;
    L = Limits();
    L.rcPosition = tagRECT{0, 0, binary.m_nWidth, binary.m_nHeight};
    L.nMinElementNum = 15;
    // The text has exactly 19 characters, so a box too many would exceed the limit, while up to
    // four could go missing before the minimum of 15 is broken. The later size check is the strict
    // one.
    L.nMaxElementNum = 19;
    L.nMinWidth = 2;
    L.nMaxWidth = 40;
    L.nMinHeight = 4;
    L.nMaxSpace = 20;
    L.nMinWHRatio = 5;
    L.nMaxWHRatio = 300;
    libPelvarodinex::CLocateMethod components;
    components.nLocateMethod = 1;
    L.vecLocateMethod = {components};
    CLocateChar locate;
    // Only the address is stored, so the 1-bit image has to outlive the LocateChar call.
    locate.m_vecImage = {&binary};
    ASSERT_EQ(locate.LocateChar(record, false, false), 0);
    ASSERT_EQ(L.vecLocateRect.size(), text.size());
    EXPECT_GT(locate.m_nGroupRecognitions, 0);  // the merge confirmation read groups
    std::string read;
    for (size_t i = 0; i < text.size(); ++i) {
        KERNALINDEX choice;
        OCR_RESULT r;
        std::memset(&r, 0, sizeof r);
        ASSERT_EQ(locate.GetCharKernal(record, static_cast<int>(i), choice, r), 0);
        read += static_cast<char>(r.wCode[0]);
    }
    EXPECT_EQ(read, text);
}

}  // namespace
