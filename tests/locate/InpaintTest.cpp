// Form-line removal and inpainting of line images drawn in code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "locate/Inpaint.h"
#include "support/Paint.h"

namespace {

using libPelvarodinex::CInpaint_;
using libPelvarodinex::CPriorityQueueFloat_;

// Init takes its capacity from the nonzero pixels of the map: the 2 x 2 map set to 1 gives four
// places, so the fifth Push is refused although its key is the smallest.
TEST(FastMarchingQueue, AscendingKeysAndFirstInFirstOutOnTies) {
    CImgDataIDCard<unsigned char> map;
    ASSERT_EQ(map.Create(2, 2), 1);
    CPriorityQueueFloat_ q;
    EXPECT_EQ(q.Init(map), 0);  // nothing nonzero
    map.setValue(1, nullptr);
    ASSERT_EQ(q.Init(map), 1);
    // The row only serves to tell the elements apart. Keys 3, 1, 2, 1 go in as rows 0 to 3; the
    // two keys of 1 come out in push order, giving 1, 3, 2, 0.
    EXPECT_EQ(q.Push(0, 0, 3.0f), 1);
    EXPECT_EQ(q.Push(1, 0, 1.0f), 1);
    EXPECT_EQ(q.Push(2, 0, 2.0f), 1);
    EXPECT_EQ(q.Push(3, 0, 1.0f), 1);
    EXPECT_EQ(q.Push(4, 0, 0.0f), 0);  // full
    int row = -1, col = -1;
    std::vector<int> order;
    while (q.Pop(&row, &col)) order.push_back(row);
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 0}));
    // Popped elements are free again.
    EXPECT_EQ(q.Push(7, 0, 5.0f), 1);
    // The loop above drained the queue, so these two compete alone, and 4.0 pops before the 5.0
    // that was pushed first.
    EXPECT_EQ(q.Push(8, 0, 4.0f), 1);
    ASSERT_EQ(q.Pop(&row, &col), 1);
    EXPECT_EQ(row, 8);
}

// A grey image of one value with a painted mask square at (x, y).
struct MaskedImage {
    CImgDataIDCard<unsigned char> src, mask, out;
    // The mask is not written here; the tests count on Create leaving it zero, so that only
    // painted rectangles are masked.
    MaskedImage(int w, int h, unsigned char value) {
        src.Create(w, h);
        mask.Create(w, h);
        out.Create(w, h);
        src.setValue(value, nullptr);
        out.setValue(value, nullptr);
    }
    // Right and bottom are exclusive. Clearing out under the mask lets a test tell a filled pixel
    // from one that was left alone, while src keeps the original value everywhere.
    void Mask(int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                mask.m_ppRows[y][x] = 255;
                out.m_ppRows[y][x] = 0;
            }
    }
};

TEST(InpaintProcess, FillsFromAroundButNeverTheFirstRowOrColumn) {
    // In a flat neighbourhood the gradients vanish: value = I + 0.5, then
    // rounded once more; the normalised gradient term then moves filled
    // pixels by at most about 1.4 either way.
    MaskedImage m(30, 20, 200);
    m.Mask(10, 8, 14, 11);
    // These two strips are masked like the square inside, yet they are expected to keep the 0 that
    // Mask wrote, which shows that process skips them.
    m.Mask(0, 0, 30, 1);  // first row
    m.Mask(0, 0, 1, 20);  // first column
    CInpaint_ inpaint;
    ASSERT_EQ(inpaint.process(m.src, m.mask, m.out, 3), 1);
    // The pixels are whole numbers, so a tolerance of 2 around 200.5 accepts 199 to 202.
    for (int y = 8; y < 11; ++y)
        for (int x = 10; x < 14; ++x) EXPECT_NEAR(m.out.m_ppRows[y][x], 200.5, 2) << x << "," << y;
    for (int x = 0; x < 30; ++x) EXPECT_EQ(m.out.m_ppRows[0][x], 0) << x;
    for (int y = 0; y < 20; ++y) EXPECT_EQ(m.out.m_ppRows[y][0], 0) << y;
}

TEST(InpaintProcess, WhiteStaysAtMost255AndAnEmptyMaskDoesNothing) {
    MaskedImage white(20, 20, 255);
    white.Mask(5, 5, 15, 8);
    CInpaint_ inpaint;
    ASSERT_EQ(inpaint.process(white.src, white.mask, white.out, 3), 1);
    // Row 6 is the middle of the masked rows 5 to 7. White is the critical value: 255 + 0.5
    // rounded up would be 256, which wraps to 0 in an unsigned char, so the result has to be
    // limited before it is stored.
    for (int x = 5; x < 15; ++x) EXPECT_EQ(white.out.m_ppRows[6][x], 255);
    MaskedImage none(20, 20, 90);
    EXPECT_EQ(inpaint.process(none.src, none.mask, none.out, 0), 0);
    EXPECT_EQ(none.out.m_ppRows[10][10], 90);
}

// Characters (bars 26 high, 12 wide) on white with a dark rule below or
// through them; the 1-bit image is the grey one below 128.
struct Line {
    CRawImage grey, binary;
    // The grey image must be complete before the binary one is made, because the lambda reads it
    // pixel by pixel. Background 220 becomes white and ink 30 black, so both images describe the
    // same shapes.
    Line(int w, int h, const std::vector<tagRECT>& dark) {
        grey = pxtest::GrayImage(w, h, 220);
        for (const tagRECT& r : dark) pxtest::FillGray(grey, r.left, r.top, r.right, r.bottom, 30);
        binary = pxtest::BinaryImage(w, h, [&](int x, int y) { return pxtest::GrayAt(grey, x, y) < 128; });
    }
};

// Bar i covers columns 30 + 30i to 41 + 30i, leaving gaps of 18 columns. With eight bars the last
// one ends at column 251.
std::vector<tagRECT> Bars(int n, int top, int bottom) {
    std::vector<tagRECT> bars;
    for (int i = 0; i < n; ++i) bars.push_back(tagRECT{30 + 30 * i, top, 42 + 30 * i, bottom});
    return bars;
}

TEST(InpaintGrayImage, RuleUnderTheTextIsErasedAndFilled) {
    std::vector<tagRECT> dark = Bars(8, 8, 34);
    dark.push_back(tagRECT{20, 44, 290, 46});  // 2 thick, 270 long
    Line line(310, 60, dark);
    CRawImage outGrey, outBinary;
    CInpaint_ inpaint;
    ASSERT_EQ(inpaint.inpaintGrayImage(line.grey, line.binary, outGrey, outBinary, false), 1);
    // Counting the black pixels over the 540 pixels of the rule gives one failure with a total
    // instead of one for every pixel.
    int left = 0;
    for (int y = 44; y < 46; ++y)
        for (int x = 20; x < 290; ++x) {
            left += pxtest::BlackAt(outBinary, x, y);
            EXPECT_NEAR(pxtest::GrayAt(outGrey, x, y), 220, 3) << x << "," << y;
        }
    EXPECT_EQ(left, 0);
    for (const tagRECT& bar : Bars(8, 8, 34)) EXPECT_TRUE(pxtest::BlackAt(outBinary, bar.left + 5, 20));
    // Only the binary image changes through the other entry.
    CRawImage g2, b2;
    EXPECT_EQ(inpaint.eraseLines(line.grey, line.binary, g2, b2, 1, false), 1);
    EXPECT_TRUE(pxtest::SamePixels(g2, line.grey));
    EXPECT_FALSE(pxtest::BlackAt(b2, 100, 44));
}

TEST(InpaintGrayImage, RuleJoinedToCharactersIsErased) {
    // A rule through the bars makes one component with them.
    std::vector<tagRECT> dark = Bars(8, 8, 34);
    // The rule takes rows 20 and 21 and the bars rows 8 to 33, so the two cannot be separated by
    // their connected components.
    dark.push_back(tagRECT{20, 20, 290, 22});
    Line line(310, 50, dark);
    CRawImage outGrey, outBinary;
    CInpaint_ inpaint;
    ASSERT_EQ(inpaint.inpaintGrayImage(line.grey, line.binary, outGrey, outBinary, false), 1);
    // Column 50 lies in the gap 42 to 59 between the first two bars, so ink here could only belong
    // to the rule.
    EXPECT_FALSE(pxtest::BlackAt(outBinary, 50, 20));  // between two bars
    EXPECT_NEAR(pxtest::GrayAt(outGrey, 50, 21), 220, 3);
}

FormLineStruct Segment(int x1, int y1, int x2, int y2) {
    // Zero initialisation matters: nErase starts at 0, so a 5 found later was written by the call
    // under test.
    FormLineStruct s{};
    s.x1 = x1;
    s.y1 = y1;
    s.x2 = x2;
    s.y2 = y2;
    return s;
}

// Puts segments straight into the detector without running detection. The count is stored apart
// from the vector, so both must be set together.
void SetLines(CFrameLine& detector, const std::vector<FormLineStruct>& lines) {
    detector.m_HorLine.m_Lines = lines;
    detector.m_HorLine.m_nLines = static_cast<int>(lines.size());
}

// An nErase of 5 marks a segment as kept. With a single segment, the return value tells whether it
// is still to be erased, hence the opposite of kept.
TEST(SetEraseLine, TextBarsThroughMostCharactersAreKept) {
    CInpaint_ inpaint;
    std::vector<tagRECT> lines = {{0, 10, 299, 36}};
    // Eight characters 12 wide; the first two are taller.
    std::vector<tagRECT> group;
    // The tops differ so that the height of the segment decides how many characters it crosses:
    // row 12 meets only the two that start at row 10, row 28 meets all eight.
    for (int i = 0; i < 8; ++i) group.push_back(tagRECT{20 + 30 * i, i < 2 ? 10 : 20, 32 + 30 * i, 36});
    struct Case {
        int y;
        int x2;
        bool kept;
    } cases[] = {
        {28, 260, true},   // through the middle of every character
        {12, 260, false},  // through two of eight
        {28, 20, false},   // one column long: no slope, left for erasing
    };
    for (const Case& c : cases) {
        CFrameLine detector;
        SetLines(detector, {Segment(20, c.y, c.x2, c.y)});
        std::vector<std::vector<tagRECT>> groups = {group};
        const bool left = inpaint.setEraseLine(detector, lines, groups);
        EXPECT_EQ(detector.m_HorLine.m_Lines[0].nErase == 5, c.kept) << c.y << " " << c.x2;
        EXPECT_EQ(left, !c.kept);
    }
    // Characters wider than 1.25 x the line height: a rule, not text.
    CFrameLine detector;
    SetLines(detector, {Segment(20, 28, 260, 28)});
    // The text line is 26 high, so the limit is 32.5. These characters are 40 wide, and the
    // segment stays marked for erasing although it crosses all three.
    std::vector<std::vector<tagRECT>> wide = {{{20, 20, 60, 36}, {70, 20, 110, 36}, {120, 20, 160, 36}}};
    EXPECT_TRUE(inpaint.setEraseLine(detector, lines, wide));
}

// The distance between segments adds the column and row steps: from (50, 20) to (55, 21) is 5 + 1
// = 6, from (100, 21) to (103, 20) is 3 + 1 = 4. The chain spans columns 10 to 150 and beats the
// lone segment at row 60, which gets the 5.
TEST(SetEraseLineForDPName, LongestChainIsLeftForErasing) {
    CInpaint_ inpaint;
    CFrameLine detector;
    // Joins 6 then 4 apart: each nearer than the one before.
    SetLines(detector, {Segment(10, 20, 50, 20), Segment(55, 21, 100, 21), Segment(10, 60, 40, 60),
                        Segment(103, 20, 150, 22)});
    EXPECT_EQ(inpaint.setEraseLineForDPName(detector, tagRECT{0, 0, 0, 0}, 20), 1);
    const auto& l = detector.m_HorLine.m_Lines;
    EXPECT_NE(l[0].nErase, 5);
    EXPECT_NE(l[1].nErase, 5);
    EXPECT_EQ(l[2].nErase, 5);
    EXPECT_NE(l[3].nErase, 5);
    // 4 then 5 apart: the third segment is not joined and is kept.
    CFrameLine farther;
    SetLines(farther, {Segment(10, 20, 50, 20), Segment(53, 21, 100, 21), Segment(104, 20, 120, 22)});
    EXPECT_EQ(inpaint.setEraseLineForDPName(farther, tagRECT{0, 0, 0, 0}, 20), 1);
    EXPECT_NE(farther.m_HorLine.m_Lines[1].nErase, 5);
    EXPECT_EQ(farther.m_HorLine.m_Lines[2].nErase, 5);
    CFrameLine shortOnes;
    // A lone segment 15 long is not enough for a chain, and the result is 0.
    SetLines(shortOnes, {Segment(10, 20, 25, 20)});
    EXPECT_EQ(inpaint.setEraseLineForDPName(shortOnes, tagRECT{0, 0, 0, 0}, 20), 0);
}

TEST(CalTextLinePos, RunReachingTheLastRowIsNoLine) {
    CInpaint_ inpaint;
    // Rows 1 and 2 form a run that ends as the profile falls to 0.2 at row 3, which becomes the
    // bottom. Rows 5 and 6 have no low row after them to close the run, so they give no entry. The
    // right edge is the width 50 less 1.
    double profile[] = {0, 1, 1, 0.2, 0, 1, 1};
    std::vector<tagRECT> lines;
    inpaint.calTextLinePos(profile, 7, 50, lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].top, 1);
    EXPECT_EQ(lines[0].bottom, 3);
    EXPECT_EQ(lines[0].right, 49);
}

TEST(EraseDotLine, NeedsThreeDotsOnOneLine) {
    for (int dots : {2, 10}) {
        CRawImage binary = pxtest::BinaryImage(320, 70, [](int, int) { return false; });
        for (int i = 0; i < 6; ++i) pxtest::FillBinary(binary, 20 + 45 * i, 10, 34 + 45 * i, 40, true);
        // The dots are 3 x 3 at rows 50 to 52, below the bars that end at row 39; (31, 51) is the
        // centre of the first one.
        for (int i = 0; i < dots; ++i) pxtest::FillBinary(binary, 30 + 24 * i, 50, 33 + 24 * i, 53, true);
        CInpaint_ inpaint;
        std::vector<tagRECT> boxes, lines;
        std::vector<std::vector<tagRECT>> groups;
        // The order is fixed: the components are needed to build the text lines, and EraseDotLine
        // takes both the boxes and the groups, then changes the binary image in place.
        inpaint.getComponent(binary, boxes);
        inpaint.getTextLines(binary, boxes, lines, groups, 25);
        ASSERT_EQ(lines.size(), 1u);
        const int r = inpaint.EraseDotLine(binary, boxes, groups, 15, 15);
        EXPECT_EQ(r, dots >= 3 ? 1 : 0) << dots;
        EXPECT_EQ(pxtest::BlackAt(binary, 31, 51), dots < 3) << dots;
        EXPECT_TRUE(pxtest::BlackAt(binary, 25, 20));
    }
}

TEST(InpaintMakeLine, CentresSumInSixtyFourBits) {
    std::vector<tagRECT> boxes;
    // The centres are (1800 + 10i, 110 + i), exactly on a line of slope 0.1. In a least-squares
    // fit the count times the sum of squared x is about 7.9 billion here, far beyond a 32-bit
    // integer.
    for (int i = 0; i < 44; ++i) boxes.push_back(tagRECT{1796 + 10 * i, 100 + i, 1804 + 10 * i, 120 + i});
    CInpaint_ inpaint;
    float regular = 0, intercept = 0, slope = 0;
    ASSERT_EQ(inpaint.makeLine(boxes, regular, intercept, slope), 1);
    EXPECT_EQ(regular, 1.0f);
    EXPECT_NEAR(slope, 0.1, 1e-3);
    // The fit is checked at the first centre because the intercept, about -70, lies 1800 columns
    // away, where a slope error of 0.001 already shifts it by 1.8.
    EXPECT_NEAR(intercept + slope * 1800, 110, 0.5);
    std::vector<tagRECT> none;
    EXPECT_EQ(inpaint.makeLine(none, regular, intercept, slope), 0);
}

TEST(InpaintEntries, EmptyAndThinImagesRunClean) {
    CInpaint_ inpaint;
    // These calls have no expected results; the loop only requires that they return on images with
    // hardly any interior.
    for (auto size : {std::pair<int, int>{1, 40}, {40, 1}, {1, 1}, {2, 2}}) {
        CRawImage grey = pxtest::GrayImage(size.first, size.second, [](int x, int y) { return (x + y) % 2 ? 0 : 255; });
        CRawImage binary = pxtest::BinaryImage(size.first, size.second, [](int x, int y) { return (x + y) % 2 == 1; });
        CRawImage g, b;
        for (int mode : {1, 2}) inpaint.eraseLines(grey, binary, g, b, mode, true);
        inpaint.inpaintGrayImage(grey, binary, g, b, true);
        inpaint.eraseNoiseInpaint(grey, binary, g, b);
        MaskedImage m(size.first, size.second, 100);
        // With the whole image masked there is no known pixel to fill from. The 100 passed to
        // process is larger than every width and height in the list.
        m.Mask(0, 0, size.first, size.second);
        inpaint.process(m.src, m.mask, m.out, 100);
    }
    CRawImage empty, g, b;
    EXPECT_EQ(inpaint.eraseLines(empty, empty, g, b, 1, true), 0);
    EXPECT_EQ(inpaint.inpaintGrayImage(empty, empty, g, b, true), 0);
}

}  // namespace

namespace {

TEST(InpaintDilate, FastPathsAgreeWithThePlainLoop) {
    CInpaint_ inpaint;
    // A fixed seed and unsigned arithmetic, which wraps by definition, repeat the same images on
    // every run.
    uint32_t seed = 7;
    auto next = [&seed]() { return seed = seed * 1103515245u + 12345u; };
    // The trial number picks the case: radius 1 to 4, shape 1 or 2, and on every third trial an
    // anchor one row above the centre, which catches a fast path that assumes a centred anchor.
    for (int trial = 0; trial < 12; ++trial) {
        // Widths run from 5 to 44 and heights from 3 to 22, so an element of up to 9 x 9 can be
        // larger than the image.
        const int w = 5 + static_cast<int>(next() % 40), h = 3 + static_cast<int>(next() % 20);
        CImgDataIDCard<unsigned char> src, fast, plain;
        src.Create(w, h);
        // One nonzero value (the fast paths), then two (the plain loop).
        for (int i = 0; i < src.m_nCount; ++i)
            src.m_pData[i] = next() % 9 == 0 ? (trial < 8 ? 2 : static_cast<unsigned char>(1 + next() % 2)) : 0;
        const int r = 1 + trial % 4;
        const int shape = trial % 2 ? 2 : 1;
        CImgDataIDCard<int> element;
        element.Create(2 * r + 1, 2 * r + 1);
        ASSERT_EQ(inpaint.setStructuringElement(element, r, r, shape), 1);
        inpaint.dilate(src, fast, element, tagPOINT{r, r - (trial % 3 == 0)});
        inpaint.DilatePlain(src, plain, element, tagPOINT{r, r - (trial % 3 == 0)});
        for (int i = 0; i < src.m_nCount; ++i) ASSERT_EQ(fast.m_pData[i], plain.m_pData[i]) << trial << " at " << i;
    }
    CImgDataIDCard<int> element;
    element.Create(3, 3);
    EXPECT_EQ(inpaint.setStructuringElement(element, 1, 1, 0), 0);
}

}  // namespace

namespace {

TEST(InpaintGrayImage, BarsOfTheCharactersThemselvesAreKept) {
    // Letters like 'H', 28 high and 14 wide, 4 apart: their crossbars line
    // up into one detected segment through the middle of every character.
    std::vector<tagRECT> dark;
    for (int i = 0; i < 14; ++i) {
        const int x = 20 + 18 * i;
        dark.push_back(tagRECT{x, 10, x + 3, 38});
        dark.push_back(tagRECT{x + 11, 10, x + 14, 38});
        dark.push_back(tagRECT{x, 23, x + 14, 25});
    }
    Line line(300, 50, dark);
    CFrameLine detector;
    CRawImage probe(line.binary);
    // This confirms that the crossbars really are detected as a segment. Without it, the 0
    // expected below could simply mean that no line was found.
    ASSERT_EQ(detector.DetectFrame(&probe, tagRECT{1, 1, 299, 49}), 0);
    ASSERT_GE(detector.m_HorLine.m_nLines, 1);
    CRawImage outGrey, outBinary;
    CInpaint_ inpaint;
    EXPECT_EQ(inpaint.inpaintGrayImage(line.grey, line.binary, outGrey, outBinary, false), 0);
    CRawImage g2, b2;
    inpaint.eraseLines(line.grey, line.binary, g2, b2, 1, false);
    // eraseLines may leave b2 empty, and then the input image is checked instead. Column 26 + 18i
    // on row 23 lies between the two stems, so only the crossbar can make it black.
    for (int i = 0; i < 14; ++i) EXPECT_TRUE(pxtest::BlackAt(b2.IsEmpty() ? line.binary : b2, 26 + 18 * i, 23)) << i;
}

}  // namespace
