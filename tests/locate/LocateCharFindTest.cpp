// Line location through LocateChar and its helpers, on 1-bit line images
// drawn in code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "locate/LocateChar.h"
#include "support/Paint.h"

namespace {

using libPelvarodinex::CLocateChar;
using libPelvarodinex::CLocateInfo;
using libPelvarodinex::CLocateMethod;
using libPelvarodinex::CRecogInfo;

// The callback answers whether a pixel is ink, so false everywhere gives an empty page to draw on.
CRawImage White(int w, int h) { return pxtest::BinaryImage(w, h, [](int, int) { return false; }); }

// Wide limits: nothing is merged, split or deleted by size.
CRecogInfo Record(const CRawImage& image, std::vector<int> methods) {
    CRecogInfo info;
    CLocateInfo& L = info.locateInfo;
    // The search area is the whole image, so box coordinates can be compared directly with the
    // drawing coordinates.
    L.rcPosition = tagRECT{0, 0, image.m_nWidth, image.m_nHeight};
    L.nMinElementNum = 1;
    // -1 sets no upper limit on the number of boxes. Tests about surplus boxes replace it.
    L.nMaxElementNum = -1;
    L.nMinWidth = 0;
    L.nMaxWidth = 60;
    L.nMinHeight = 0;
    L.nMaxHeight = 60;
    L.nMinSpace = 0;
    L.nMaxSpace = 0;
    L.nMinWHRatio = 0;
    L.nMaxWHRatio = 1000;
    L.bPostProcess = false;
    // The order of the list matters: a later method gets its turn when an earlier one has not
    // produced an acceptable result.
    for (int m : methods) {
        CLocateMethod method;
        method.nLocateMethod = m;
        L.vecLocateMethod.push_back(method);
    }
    return info;
}

// k bars 6 wide and 20 high, 14 apart, from x = 10.
CRawImage Bars(int k, int width = 300) {
    // FillBinary leaves out its right and bottom limits, so bar 0 covers columns 10 to 15. The
    // default width holds 14 whole bars; a fifteenth would run from 290 to 306.
    CRawImage image = White(width, 40);
    for (int i = 0; i < k; ++i) pxtest::FillBinary(image, 10 + 20 * i, 10, 16 + 20 * i, 30, true);
    return image;
}

std::vector<int> Lefts(const CRecogInfo& info) {
    std::vector<int> lefts;
    for (const tagRECT& r : info.locateInfo.vecLocateRect) lefts.push_back(r.left);
    return lefts;
}

// m_vecImage keeps a pointer, not a copy, so the image must stay alive and in place until the
// search is over.
int Locate(CLocateChar& locate, CRecogInfo& info, const CRawImage& image, bool strict = false) {
    locate.m_vecImage = {&image};
    return locate.LocateChar(info, false, strict);
}

TEST(LocateChar, ComponentBoxesAreLineCropPixels) {
    CRawImage image = White(40, 20);
    pxtest::FillBinary(image, 5, 3, 7, 13, true);  // columns 5-6, rows 3-12
    CRecogInfo info = Record(image, {1});
    CLocateChar locate;
    ASSERT_EQ(Locate(locate, info, image), 0);
    ASSERT_EQ(info.locateInfo.vecLocateRect.size(), 1u);
    const tagRECT b = info.locateInfo.vecLocateRect[0];
    EXPECT_EQ(b.left, 5);
    EXPECT_EQ(b.top, 3);
    // Right and bottom name the last ink pixel, one less than the limits 7 and 13 given to
    // FillBinary. Width is therefore right - left + 1.
    EXPECT_EQ(b.right, 6);
    EXPECT_EQ(b.bottom, 12);
}

TEST(LocateChar, EmptyRectangleOrNoMethodFails) {
    CRawImage image = Bars(3);
    CRecogInfo info = Record(image, {1});
    // Left equals right, so there is nothing to search, even though the image holds three good
    // bars.
    info.locateInfo.rcPosition = tagRECT{5, 5, 5, 30};
    CLocateChar locate;
    EXPECT_EQ(Locate(locate, info, image), 3);
    CRecogInfo none = Record(image, {});
    // A rectangle left over from earlier must not pass for a result: with no method to run, the
    // list is emptied and the call still fails.
    none.locateInfo.vecLocateRect = {tagRECT{1, 1, 2, 2}};
    EXPECT_EQ(Locate(locate, none, image), 3);
    EXPECT_TRUE(none.locateInfo.vecLocateRect.empty());
}

// The limit is the larger of 40 and 140, and 150 + 3 components exceed it. If those boxes were
// handed on to method 2, the final count could not be 3.
TEST(LocateChar, TooManyComponentsReachTheNextMethodEmpty) {
    // 150 dots of 2 x 3 pixels along the top and three tall bars: method 1
    // finds 153 components (over max(4 x 10, 140)); the projection method
    // then sees only the bars.
    CRawImage image = White(620, 50);
    for (int i = 0; i < 150; ++i) pxtest::FillBinary(image, 4 * i + 2, 1, 4 * i + 4, 4, true);
    for (int i = 0; i < 3; ++i) pxtest::FillBinary(image, 100 + 60 * i, 12, 112 + 60 * i, 46, true);
    CRecogInfo info = Record(image, {1, 2});
    info.locateInfo.nMinElementNum = 3;
    info.locateInfo.nMaxElementNum = 10;
    CLocateChar locate;
    ASSERT_EQ(Locate(locate, info, image), 0);
    ASSERT_EQ(info.locateInfo.vecLocateRect.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The boxes need only lie within their bars, so the test does not tie the projection
        // method to exact edges.
        EXPECT_GE(info.locateInfo.vecLocateRect[static_cast<size_t>(i)].left, 100 + 60 * i);
        EXPECT_LE(info.locateInfo.vecLocateRect[static_cast<size_t>(i)].right, 112 + 60 * i);
    }
}

// With nNumType 1 the two limits are the only allowed counts, not the ends of a range: 3 and 5
// bars pass, while 4, which lies between them, fails just like 2.
TEST(LocateChar, ExactCountTypeAcceptsOnlyTheTwoLimits) {
    struct Case {
        int bars;
        int expected;
    } cases[] = {{3, 0}, {4, 3}, {5, 0}, {2, 3}};
    for (const Case& c : cases) {
        CRawImage image = Bars(c.bars);
        CRecogInfo info = Record(image, {1});
        info.locateInfo.nNumType = 1;
        info.locateInfo.nMinElementNum = 3;
        info.locateInfo.nMaxElementNum = 5;
        CLocateChar locate;
        EXPECT_EQ(Locate(locate, info, image), c.expected) << c.bars << " bars";
    }
}

// Six bars start at 10, 30, 50, 70, 90 and 110, and two are too many. Erasing from the start drops
// 10 and 30, otherwise 90 and 110 go.
TEST(LocateChar, SurplusBoxesAreCutFromTheChosenEnd) {
    for (bool eraseStart : {false, true}) {
        CRawImage image = Bars(6);
        CRecogInfo info = Record(image, {1});
        info.locateInfo.nMaxElementNum = 4;
        info.locateInfo.bEraseStart = eraseStart;
        CLocateChar locate;
        ASSERT_EQ(Locate(locate, info, image), 0);
        const std::vector<int> expected = eraseStart ? std::vector<int>{50, 70, 90, 110} : std::vector<int>{10, 30, 50, 70};
        EXPECT_EQ(Lefts(info), expected) << eraseStart;
    }
}

// Characters 20 high standing on a rule 2 thick (rows 30-31) that joins
// them into one component.
CRawImage CharsOnRule() {
    // The characters fill rows 10 to 29 and the rule begins at row 30, so there is no white row
    // between them.
    CRawImage image = White(200, 40);
    for (int i = 0; i < 5; ++i) pxtest::FillBinary(image, 20 + 30 * i, 10, 32 + 30 * i, 30, true);
    pxtest::FillBinary(image, 5, 30, 195, 32, true);
    return image;
}

TEST(DetectLinePos, RuleUnderTheTextAndASeparateThinRule) {
    CLocateChar locate;
    CRawImage onRule = CharsOnRule();
    const tagRECT line{0, 0, 200, 40};
    tagRECT out{};
    // The joined component ends below row 31: bottom = 32 - 6.
    EXPECT_EQ(locate.DetectLinePos(onRule, line, out, 6), 1);
    // The rule ends before row 32, and the margin of 6 passed in moves the cut to 26. The last row
    // kept is 25.
    EXPECT_EQ(out.bottom, 26);
    EXPECT_EQ(out.top, 0);
    CRawImage apart = White(200, 40);
    for (int i = 0; i < 5; ++i) pxtest::FillBinary(apart, 20 + 30 * i, 5, 32 + 30 * i, 25, true);
    pxtest::FillBinary(apart, 5, 33, 195, 35, true);  // lower than the mean height
    // Five heights of 20 and one of 2 average about 17, so the thin rule does not count as a
    // component joined to text and nothing is cut.
    EXPECT_EQ(locate.DetectLinePos(apart, line, out, 6), 0);
    // out still held 26 from the first call, so 40 shows that it is written even when no line is
    // found.
    EXPECT_EQ(out.bottom, 40);
}

// Without the cut, the rule would join all characters into one box. Searching only above it
// separates them into five.
TEST(LocateChar, UnderlinedTextIsSearchedAboveTheLineAndExtended) {
    CRawImage image = CharsOnRule();
    CRecogInfo info = Record(image, {1});
    info.bDetectLine = true;
    CLocateChar locate;
    ASSERT_EQ(Locate(locate, info, image), 0);
    ASSERT_EQ(info.locateInfo.vecLocateRect.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const tagRECT b = info.locateInfo.vecLocateRect[static_cast<size_t>(i)];
        EXPECT_EQ(b.left, 20 + 30 * i);
        EXPECT_EQ(b.right, 31 + 30 * i);
        EXPECT_EQ(b.top, 10);
        // The result, 29, is again the characters' true last row, which the cut had hidden.
        EXPECT_EQ(b.bottom, 25 + 4);  // cut at row 25, then 4 down
    }
}

// The fourth box is 80 wide against a limit of 40, so four boxes remain in every case. Strict mode
// with a minimum below 4 stops there. With a minimum of 4, or without strict mode, the boxes go on
// to be padded.
TEST(ProcessCharInfo, StrictBelowFourEndsAfterDeleting) {
    struct Case {
        bool strict;
        int minNum;
        bool padded;
    } cases[] = {{true, 2, false}, {true, 3, false}, {false, 2, true}, {true, 4, true}};
    for (const Case& c : cases) {
        CRecogInfo info;
        CLocateInfo& L = info.locateInfo;
        L.imgWork = White(200, 40);
        L.nMinElementNum = c.minNum;
        L.nMaxElementNum = -1;
        L.nMaxWidth = L.nMaxHeight = 40;
        L.nMaxWHRatio = 1000;
        L.nMaxSpace = 100;
        L.bPostProcess = true;
        // The fourth is too wide and goes.
        L.vecLocateRect = {{10, 10, 20, 30}, {30, 10, 40, 30}, {50, 10, 60, 30}, {70, 10, 150, 30}, {160, 10, 170, 30}};
        CLocateChar locate;
        locate.ProcessCharInfo(L.imgWork, info, c.strict);
        ASSERT_EQ(L.vecLocateRect.size(), 4u) << c.strict << " " << c.minNum;
        // Padding moves a box's left edge, so box 1 no longer starting at 30 is the sign that the
        // later steps ran.
        EXPECT_EQ(L.vecLocateRect[1].left != 30, c.padded) << c.strict << " " << c.minNum;
    }
}

TEST(DeleteChar, SpacesSurviveAndMissingGreyPassesTheContrastTest) {
    CRecogInfo info;
    CLocateInfo& L = info.locateInfo;
    L.nMinElementNum = 0;
    L.nMaxWidth = L.nMaxHeight = 30;
    L.nMaxWHRatio = 1000;
    L.vecLocateRect = {{0, 0, 10, 20}, {20, 0, 80, 20}, {90, 0, 150, 20}};
    // Results run parallel to the boxes: entry i is the reading of box i, and its code decides
    // whether the size limits apply to that box.
    info.vecResult.resize(3);
    std::memset(info.vecResult.data(), 0, 3 * sizeof(OCR_RESULT));
    info.vecResult[1].wCode[0] = 0x20;
    info.vecResult[2].wCode[0] = 'A';
    CLocateChar locate;
    locate.DeleteChar(info);
    // Boxes 1 and 2 are both 60 wide against a limit of 30. The one read as a space stays, the one
    // read as A goes.
    ASSERT_EQ(L.vecLocateRect.size(), 2u);
    EXPECT_EQ(L.vecLocateRect[1].left, 20);
    // With a flat grey image the plausible box fails the contrast test.
    info.imgGray = pxtest::GrayImage(200, 40, 128);
    locate.DeleteChar(info);
    EXPECT_EQ(L.vecLocateRect.size(), 1u);
    EXPECT_EQ(L.vecLocateRect[0].left, 20);
}

// Box coordinates are relative to the line's crop. When the crop's top moves up, each box top must
// grow by the same amount, so that the sum, its row on the card, stays as it was.
TEST(ProcessSmallAngle, FirstFourBoxesMoveOnlyWithTheLine) {
    CRawImage card = White(400, 100);
    CRecogInfo info;
    CLocateInfo& L = info.locateInfo;
    L.vecLocateMethod.resize(1);
    L.bAngleCorrection = true;
    L.nMinElementNum = 6;
    info.rcPosition = L.rcPosition = tagRECT{10, 20, 330, 70};
    // A rising line: tops and bottoms climb from box to box, and the last
    // two touch the line's top edge.
    const int tops[6] = {10, 8, 6, 4, 1, 0}, bottoms[6] = {38, 35, 32, 29, 26, 23};
    // Bottoms climb 3 pixels for every 50 across, a slope of about 0.06.
    for (int i = 0; i < 6; ++i) L.vecLocateRect.push_back(tagRECT{50 * i, tops[i], 50 * i + 20, bottoms[i]});
    // The call rewrites the boxes in place, so the old ones are kept for comparison.
    const std::vector<tagRECT> before = L.vecLocateRect;
    CLocateChar locate;
    ASSERT_EQ(locate.processSmallAngle(card, info, 0), 1);
    const tagRECT R = info.rcPosition;
    EXPECT_LT(R.top, 20);
    EXPECT_EQ(R.bottom, 70);
    // The work image must be cut again to the enlarged rectangle, or the moved boxes would point
    // at the wrong rows.
    EXPECT_EQ(L.imgWork.m_nHeight, R.bottom - R.top);
    for (int i = 0; i < 4; ++i) {
        const tagRECT& b = L.vecLocateRect[static_cast<size_t>(i)];
        EXPECT_EQ(b.top + R.top, before[static_cast<size_t>(i)].top + 20) << i;
        EXPECT_EQ(b.bottom + R.top, before[static_cast<size_t>(i)].bottom + 20) << i;
        EXPECT_EQ(b.left, before[static_cast<size_t>(i)].left);
    }
}

// Answer 0 needs two rows of boxes. A single row gives 3, and a first method that finds too few
// boxes gives 1.
TEST(LocateAndClusterChar, RowsDecideTheResult) {
    auto zone = [](int rows) {
        CRawImage image = White(200, 100);
        for (int r = 0; r < rows; ++r)
            for (int i = 0; i < 5; ++i) pxtest::FillBinary(image, 10 + 30 * i, 10 + 40 * r, 22 + 30 * i, 30 + 40 * r, true);
        return image;
    };
    auto info = [](const CRawImage& image, std::vector<int> methods) {
        CLocateInfo L;
        L.rcPosition = tagRECT{0, 0, image.m_nWidth, image.m_nHeight};
        L.nMinElementNum = 4;
        L.nMaxElementNum = 6;
        L.nMaxWidth = L.nMaxHeight = 40;
        for (int m : methods) {
            CLocateMethod method;
            method.nLocateMethod = m;
            L.vecLocateMethod.push_back(method);
        }
        return L;
    };
    CLocateChar locate;
    CRawImage two = zone(2), one = zone(1);
    locate.m_vecImage = {&two};
    CLocateInfo L = info(two, {1});
    EXPECT_EQ(locate.LocateAndClusterChar(L, false), 0);
    // Both rows are kept: ten boxes in all, although nMaxElementNum is 6.
    EXPECT_EQ(L.vecLocateRect.size(), 10u);
    locate.m_vecImage = {&one};
    L = info(one, {1});
    EXPECT_EQ(locate.LocateAndClusterChar(L, false), 3);
    // A lone stroke 1 pixel wide at column 5 is one box, left = right = 5.
    CRawImage stroke = White(40, 20);
    pxtest::FillBinary(stroke, 5, 3, 6, 13, true);
    locate.m_vecImage = {&stroke};
    L = info(stroke, {1});
    L.nMinElementNum = 1;
    // One box makes no second row, so the answer is 3, but the box itself stays in the list.
    EXPECT_EQ(locate.LocateAndClusterChar(L, false), 3);
    ASSERT_EQ(L.vecLocateRect.size(), 1u);
    EXPECT_EQ(L.vecLocateRect[0].left, 5);
    EXPECT_EQ(L.vecLocateRect[0].right, 5);
    // Rows 3 to 12 with both ends included: 12 - 3 = 9 for a stroke ten pixels high.
    EXPECT_EQ(L.vecLocateRect[0].bottom - L.vecLocateRect[0].top, 9);
    // The first method finding too few ends it, though the second would
    // find two rows.
    locate.m_vecImage = {&two};
    L = info(two, {2, 1});
    L.nMinElementNum = 12;
    EXPECT_EQ(locate.LocateAndClusterChar(L, false), 1);
}

// The x values sum to 88660, and the square of that is about 7.9 billion, well over what 32 bits
// hold.
TEST(MakeLine, LongLinesSumInSixtyFourBits) {
    // 44 boxes at x near 2000 with bottoms on y = 300 + 0.05 x.
    std::vector<tagRECT> boxes;
    for (int i = 0; i < 44; ++i) {
        const int x = 1800 + 10 * i;
        boxes.push_back(tagRECT{x - 4, 250, x + 4, static_cast<int>(std::lround(300 + 0.05 * x))});
    }
    CLocateChar locate;
    float isYOfX = 0, intercept = 0, slope = 0;
    ASSERT_EQ(locate.makeLine(boxes, 1, isYOfX, intercept, slope), 1);
    EXPECT_EQ(isYOfX, 1.0f);
    EXPECT_NEAR(slope, 0.05, 0.002);
    // Checked at x = 2000, inside the data, where 300 + 100 = 400. A slope error of 0.002 alone
    // could move the intercept by 4, so the intercept is not tested by itself.
    EXPECT_NEAR(intercept + slope * 2000, 400, 0.5);
    // Vertical: all centres in one column gives x as a function of y.
    std::vector<tagRECT> column = {{10, 0, 10, 5}, {10, 0, 10, 9}, {10, 0, 10, 20}};
    // The x values do not vary, so y cannot be written as a function of x. The flag drops to 0 to
    // say that the roles are exchanged.
    ASSERT_EQ(locate.makeLine(column, 1, isYOfX, intercept, slope), 1);
    EXPECT_EQ(isYOfX, 0.0f);
    std::vector<tagRECT> two = {{0, 0, 1, 1}, {5, 0, 6, 1}};
    // Two boxes are too few for a fit, and the answer is 0.
    EXPECT_EQ(locate.makeLine(two, 1, isYOfX, intercept, slope), 0);
}

TEST(FilterGauss, FiveTapsClampedAndTruncated) {
    // sigma 0.4: r = 1, taps at -2..2 with weights exp(-i^2 / 0.32).
    const double w1 = std::exp(-1 / 0.32), w2 = std::exp(-4 / 0.32), sum = 1 + 2 * w1 + 2 * w2;
    std::vector<int> in = {0, 0, 100, 0, 0, 7}, out;
    CLocateChar::FilterGauss(out, in, 0.4f);
    ASSERT_EQ(out.size(), in.size());
    // w1 is about 0.044 and the sum about 1.088, so 91.9 becomes 91. The neighbour gets 4.04, cut
    // to 4.
    EXPECT_EQ(out[2], static_cast<int>(100 / sum));
    EXPECT_EQ(out[1], static_cast<int>(100 * w1 / sum));
    // Both taps beyond the end read the last value, 7, again. The result is about 6.72 and is
    // truncated to 6, where rounding would give 7.
    EXPECT_EQ(out[5], static_cast<int>(7 * (1 + w1 + w2) / sum));
    std::vector<int> empty;
    // out still holds six values from the first call, so an empty input has to clear it.
    CLocateChar::FilterGauss(out, empty, 0.4f);
    EXPECT_TRUE(out.empty());
}

// The binary image is one row higher than the grey one, so the two cannot be used pixel for pixel.
// Both functions refuse with 0, and so does EraseLine for an image without pixels.
TEST(EraseLineBridges, UnfitImagesChangeNothing) {
    CLocateChar locate;
    CRawImage grey = pxtest::GrayImage(50, 20, 200), binary = White(50, 21);
    EXPECT_EQ(locate.EraseLine(grey, binary, false), 0);
    EXPECT_EQ(locate.EraseLineInBinImage(grey, binary, 1, true), 0);
    CRawImage empty;
    EXPECT_EQ(locate.EraseLine(empty, binary, false), 0);
}

// There are no expectations: the test passes by reaching its end. With one row or column, right -
// left or bottom - top is 0, which every division and neighbour access has to withstand.
TEST(LocateChar, TinyAndEmptyLinesRunClean) {
    for (auto size : {std::pair<int, int>{1, 30}, {30, 1}, {1, 1}}) {
        CRawImage image = pxtest::BinaryImage(size.first, size.second, [](int, int) { return true; });
        CRecogInfo info = Record(image, {1, 2, 4, 0});
        info.bDetectLine = true;
        info.locateInfo.bAngleCorrection = true;
        info.locateInfo.bPostProcess = true;
        info.locateInfo.bInpaintLine = 1;
        CLocateChar locate;
        Locate(locate, info, image, true);
        // The copy carries over whatever boxes LocateChar left, so clustering also starts from a
        // used record.
        CLocateInfo L = info.locateInfo;
        locate.LocateAndClusterChar(L, true);
    }
}

}  // namespace
