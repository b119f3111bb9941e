/*
 * Checks how detected rules are whitened out of an image while the glyphs and strokes that cross
 * or touch them stay. A typical test draws a form, runs Detect to fill the detector's line list,
 * calls an erasing method on the same image and counts the black pixels left in chosen boxes.
 * Detection has to come first, since the erasing methods work from the lines and chains it leaves
 * in the detector; some tests change those entries in between to steer the outcome. The overlap
 * type, the threshold and the run painter are tested without detection.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/core/BitPixels.h"
#include "image/core/RawImage.h"
#include "lines/ruling/DirLine.h"
#include "support/RuledForm.h"

namespace {

using pxtest::RuledForm;

tagRECT Whole(const CRawImage& image) { return tagRECT{0, 0, image.m_nWidth - 1, image.m_nHeight - 1}; }

int Detect(CDirLine& d, CRawImage& image, int direction) {
    // SetDetectParams goes before Detect, as it fixes the direction: 1 looks for horizontal rules,
    // 0 for vertical ones.
    ParameterStruct p = FrameDetectParams();
    d.SetDetectParams(direction, p);
    return d.Detect(image, Whole(image));
}

// Gray and colour pixels below 128 count as black; in colour the first of the three bytes decides,
// which is enough for pure black and white.
bool IsBlack(const CRawImage& image, int x, int y) {
    switch (image.m_nBitCount) {
    case 1: return pxbits::Black(image.m_lpRows[y], x);
    case 8: return image.m_lpRows[y][x] < 128;
    default: return image.m_lpRows[y][3 * x] < 128;
    }
}

// right and bottom are exclusive here, unlike in tagRECT, so the box 600, 300, 603, 304 covers 3 x
// 4 pixels.
int BlackIn(const CRawImage& image, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) n += IsBlack(image, x, y);
    return n;
}

// Takes both images to be of one size and compares black against white, so a gray level that
// changes without crossing 128 goes unnoticed.
bool SamePixels(const CRawImage& a, const CRawImage& b) {
    for (int y = 0; y < a.m_nHeight; ++y)
        for (int x = 0; x < a.m_nWidth; ++x)
            if (IsBlack(a, x, y) != IsBlack(b, x, y)) return false;
    return true;
}

// A 4-pixel rule over rows 300..303, a glyph stroke crossing it in columns
// 600..602, and glyphs above it that do not touch it.
RuledForm StrokeForm() {
    RuledForm f(1240, 600);
    f.HRule(100, 1100, 300, 4).Fill(600, 250, 603, 350).Text(200, 220, 8, 20, 30, 3, 10, 7);
    return f;
}

TEST(DirLineErase, StrokeAcrossTheRule) {
    struct Case {
        const char* name;
        bool complete;
        int bits;
    };
    for (const Case& c : {Case{"EraseLine", false, 1}, Case{"EraseCompleteLine", true, 1}, Case{"EraseCompleteLine gray", true, 8},
                          Case{"EraseCompleteLine colour", true, 24}}) {
        SCOPED_TRACE(c.name);
        const RuledForm form = StrokeForm();
        CRawImage image = form.Image(c.bits);
        const CRawImage drawn = form.Image(c.bits);
        CDirLine d;
        ASSERT_EQ(Detect(d, image, 1), 0);
        ASSERT_EQ(d.m_nLines, 1);
        // An all-zero rectangle sets no limit: the rule at row 300 lies outside it and is still
        // erased.
        const tagRECT all = {0, 0, 0, 0};
        ASSERT_EQ(c.complete ? d.EraseCompleteLine(image, all) : d.EraseLine(image, all), 0);
        // The rule is gone on both sides of the stroke, ends included.
        EXPECT_EQ(BlackIn(image, 90, 295, 599, 310), 0);
        // Columns 599 and 603, right beside the stroke, are in neither box.
        EXPECT_EQ(BlackIn(image, 604, 295, 1110, 310), 0);
        // The stroke outside the band and the glyphs are untouched.
        EXPECT_EQ(BlackIn(image, 600, 250, 603, 296), 3 * 46);
        // Rows 308 to 349 give 42 stroke rows, as 250 to 295 gave 46 above; the four rows next to
        // the rule on either side are not checked.
        EXPECT_EQ(BlackIn(image, 600, 308, 603, 350), 3 * 42);
        EXPECT_EQ(BlackIn(image, 0, 0, 1240, 290), BlackIn(drawn, 0, 0, 1240, 290));
        // Inside the band the stroke keeps its whole run, unless the band
        // itself is whitened.
        EXPECT_EQ(BlackIn(image, 600, 300, 603, 304), c.complete ? 0 : 12);
    }
}

TEST(DirLineErase, OnlyEligibleLinesAreErased) {
    struct Case {
        const char* name;
        int length;
        double quality;  // < 0: as detected
        int mark;
        int type;
        bool erased;
    };
    // A line passes with a quality of at least 0.92 or with a non-zero mark, and its end points
    // must be at least 200 apart; type 3 keeps it even with a mark. The drawn length is exclusive:
    // 200 fills columns 100 to 299, whose ends are 199 apart, so that line stays, while 201 just
    // passes.
    const std::vector<Case> cases = {
        {"detected", 1000, -1, 0, 0, true},
        {"quality 0.91", 1000, 0.91, 0, 0, false},
        {"quality 0.92", 1000, 0.92, 0, 0, true},
        {"quality 0.91 with a mark", 1000, 0.91, 1, 0, true},
        {"marked 5", 1000, 0.5, 5, 0, true},
        {"type 3", 1000, -1, 1, 3, false},
        {"199 pixels", 200, -1, 0, 0, false},
        {"200 pixels", 201, -1, 0, 0, true},
    };
    for (const Case& c : cases) {
        for (bool complete : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (complete ? " complete" : ""));
            RuledForm form(1240, 600);
            form.HRule(100, 100 + c.length, 300, 3);
            CRawImage image = form.Image(1);
            CDirLine d;
            ASSERT_EQ(Detect(d, image, 1), 0);
            ASSERT_EQ(d.m_nLines, 1);
            FormLineStruct& l = d.m_Lines[0];
            // Makes sure that the cases which keep the detected quality are decided by their other
            // values.
            ASSERT_GE(l.dQuality, 0.92);
            // The reference edits the detector's own entry, which the erasing call below reads.
            if (c.quality >= 0) l.dQuality = c.quality;
            l.nErase = c.mark;
            l.nType = c.type;
            const CRawImage before = image;
            const tagRECT all = {0, 0, 0, 0};
            // The return value is 0 even when no line qualifies, so the pixels have to tell.
            EXPECT_EQ(complete ? d.EraseCompleteLine(image, all) : d.EraseLine(image, all), 0);
            EXPECT_EQ(BlackIn(image, 0, 290, 1240, 310) == 0, c.erased);
            if (!c.erased) {
                EXPECT_TRUE(SamePixels(image, before));
            }
        }
    }
}

TEST(DirLineErase, RectangleLimitsTheErasure) {
    RuledForm form(1240, 600);
    form.HRule(100, 1100, 300, 3).HRule(100, 1100, 500, 3);
    CRawImage image = form.Image(1);
    CDirLine d;
    ASSERT_EQ(Detect(d, image, 1), 0);
    ASSERT_EQ(d.m_nLines, 2);
    // Rows 450 to 599 take in the second rule but not the first, which keeps its 1,000 x 3 pixels.
    const tagRECT lower = {0, 450, 1239, 599};
    EXPECT_EQ(d.EraseCompleteLine(image, lower), 0);
    EXPECT_EQ(BlackIn(image, 100, 300, 1100, 303), 3000);
    EXPECT_EQ(BlackIn(image, 0, 490, 1240, 510), 0);
}

TEST(DirLineErase, CleanSegmentTakesRunsUpToThreeAboveTheThreshold) {
    // A 3-pixel rule (threshold 4) with a 6-pixel thick stretch.
    RuledForm form(1240, 600);
    // The stretch fills rows 300 to 305 in columns 500 to 509: a run of 6 is above the threshold
    // of 4 but within 4 + 3 = 7.
    form.HRule(100, 1100, 300, 3).Fill(500, 300, 510, 306);
    for (bool segment : {false, true}) {
        SCOPED_TRACE(segment ? "EraseLineSeg" : "EraseLine");
        CRawImage image = form.Image(1);
        CDirLine d;
        ASSERT_EQ(Detect(d, image, 1), 0);
        ASSERT_EQ(d.m_nLines, 1);
        const FormLineStruct& l = d.m_Lines[0];
        int before = 0, after = 0;
        // 3 is the type of a clean line; ten thick columns out of 1,000 do not change it.
        EXPECT_EQ(d.GetHorLineOverLapType(image, tagPOINT{l.x1, l.y1}, tagPOINT{l.x2, l.y2}, 3, before, after), 3);
        if (segment) {
            const LineSegStruct seg = {0, l.x1, l.y1, l.x2, l.y2, {0, 0, 0}};
            EXPECT_EQ(d.EraseLineSeg(image, seg, 0, 1), 0);
        } else {
            EXPECT_EQ(d.EraseLine(image, tagRECT{0, 0, 0, 0}), 0);
        }
        // EraseLine leaves the whole 10 x 6 stretch, rule rows included: a run that is too long is
        // kept entire, not trimmed to the rule.
        EXPECT_EQ(BlackIn(image, 500, 300, 510, 306), segment ? 0 : 60);
        EXPECT_EQ(BlackIn(image, 90, 295, 495, 310), 0);
    }
}

TEST(DirLineErase, OverlapTypeFollowsTheInkBesideTheLine) {
    struct Case {
        const char* name;
        bool above, below;
        int type;
    };
    // The code for a clean line is 3, so a result of 0 does not mean that nothing was found: it is
    // ink below.
    for (const Case& c : {Case{"clean", false, false, 3}, Case{"ink above", true, false, 2},
                          Case{"ink below", false, true, 0}, Case{"ink on both sides", true, true, 1}}) {
        SCOPED_TRACE(c.name);
        RuledForm form(800, 400);
        form.HRule(100, 700, 200, 3);
        // The blocks adjoin the rule without a gap: rows 170 to 199 above and 203 to 232 below
        // rows 200 to 202.
        if (c.above) form.Fill(100, 170, 700, 200);
        if (c.below) form.Fill(100, 203, 700, 233);
        CRawImage image = form.Image(1);
        CDirLine d;
        int before = -1, after = -1;
        EXPECT_EQ(d.GetHorLineOverLapType(image, tagPOINT{100, 201}, tagPOINT{699, 201}, 3, before, after), c.type)
            << before << " " << after;
    }
}

TEST(DirLineErase, ThresholdAndScanLinePainter) {
    const std::vector<std::pair<double, int>> thresholds = {{0, 2},   {0.9, 2}, {1, 3},  {2, 4},  {3.7, 4},
                                                            {4, 5},   {4.9, 5}, {5, 7},  {10, 13}, {14, 18}};
    // In this table 0.9 gets the 2 of 0 and 4.9 the 5 of 4, so the fraction makes no difference
    // there. Whole thicknesses get 1 to 4 pixels on top: 4 gives 5, 14 gives 18.
    for (const auto& t : thresholds) EXPECT_EQ(CDirLine::SetEraseThreshold(t.first), t.second) << t.first;

    struct Case {
        int bits, direction, scanLine, start, count, rc;
    };
    // 64 x 10 images: 1-bit rows hold 64 pixels, gray 64, colour 64.
    const std::vector<Case> cases = {
        {1, 0, 3, 60, 4, 0},   // a run ending on the row's last pixel
        {1, 0, 3, 60, 5, -1},
        {1, 0, 10, 0, 4, -1},
        {1, 0, 3, -1, 4, -1},
        {1, 1, 63, 6, 4, 0},   // a run ending on the column's last pixel
        {1, 1, 63, 6, 5, -1},
        {1, 1, 64, 0, 4, -1},
        {8, 0, 3, 60, 4, 0},
        {8, 1, 5, 0, 10, 0},
        {24, 0, 9, 0, 64, 0},
        {24, 0, 9, 1, 64, -1},
        {24, 1, 63, 0, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " " + std::to_string(c.direction) + " " + std::to_string(c.start) + "+" +
                     std::to_string(c.count));
        RuledForm form(64, 10);
        // All 640 pixels start black, so the white ones afterwards are those the painter wrote.
        form.Fill(0, 0, 64, 10);
        CRawImage image = form.Image(c.bits);
        // SetLine is given no width, so the limit along a row has to come from the row bytes and
        // the bit depth: 60 + 4 = 64 fits, 60 + 5 does not. The scan line is a row in direction 0
        // and a column in direction 1.
        EXPECT_EQ(CDirLine::SetLine(image.m_lpBits, image.m_nLineBytes, 10, c.scanLine, c.start, c.count, c.direction,
                                    c.bits, 255, 0),
                  c.rc);
        const int white = 640 - BlackIn(image, 0, 0, 64, 10);
        // A refused run leaves the image as it was; it is not cut short at the border.
        EXPECT_EQ(white, c.rc == 0 ? c.count : 0);
        if (c.rc == 0 && c.bits != 1) {
            const int x = c.direction == 0 ? c.start : c.scanLine, y = c.direction == 0 ? c.scanLine : c.start;
            const unsigned char* p = image.m_lpRows[y] + (c.bits == 24 ? 3 * x : x);
            EXPECT_EQ(p[0], 255);
            if (c.bits == 24) {
                EXPECT_EQ(p[2], 255);
            }
        }
    }
    CRawImage gray = RuledForm(64, 10).Image(8);
    EXPECT_EQ(CDirLine::SetLine(gray.m_lpBits, gray.m_nLineBytes, 10, 2, 0, 4, 0, 8, 77, 0), 0);
    // Column 3 is the last of the four written.
    EXPECT_EQ(gray.m_lpRows[2][3], 77);
    EXPECT_EQ(CDirLine::SetLine(gray.m_lpBits, gray.m_nLineBytes, 10, 2, 0, 4, 0, 16, 77, 0), -1);
    // Bottom-up addressing counts rows from the buffer's end.
    EXPECT_EQ(CDirLine::SetLine(gray.m_lpBits, gray.m_nLineBytes, 10, 0, 0, 1, 0, 8, 9, 1), 0);
    EXPECT_EQ(gray.m_lpRows[9][0], 9);
}

TEST(DirLineErase, CharacterBlockKeepsRunsBetweenTouchingStrokes) {
    // Strokes end on the rule from above at columns 590..594 and 610..614;
    // columns 585..620 are a character block.
    RuledForm form(1240, 600);
    form.HRule(100, 1100, 300, 3).Fill(590, 260, 595, 300).Fill(610, 260, 615, 300);
    CRawImage image = form.Image(1);
    CDirLine d;
    ASSERT_EQ(Detect(d, image, 1), 0);
    ASSERT_EQ(d.m_nLines, 1);
    // One flag per image column, indexed by x. The detector gets a bare pointer to it, so the
    // vector has to outlive its use there.
    std::vector<unsigned char> block(1240, 0);
    for (int x = 585; x <= 620; ++x) block[static_cast<size_t>(x)] = 1;
    d.m_pCharBlock = block.data();
    // nIndex leads from the final line to its merged line, whose chains are linked through nNext.
    const ChainsStruct& merged = d.m_MergedLines[static_cast<size_t>(d.m_Lines[0].nIndex)];
    // Ends at nLastChain explicitly, so the link stored in the last chain does not matter.
    for (int c = merged.nFirstChain; c >= 0; c = c == merged.nLastChain ? -1 : d.m_Chains[static_cast<size_t>(c)].nNext)
        EXPECT_EQ(d.EraseChain(image, c, 0, 0, 0), 0);
    d.m_pCharBlock = nullptr;
    EXPECT_EQ(d.EraseChain(image, -1, 0, 0, 0), 1);
    // Between the two strokes both borders find one: kept.
    EXPECT_EQ(BlackIn(image, 597, 300, 608, 303), 3 * 11);
    // Inside the block but with a free side, and outside it: erased.
    EXPECT_EQ(BlackIn(image, 586, 300, 589, 303), 0);
    EXPECT_EQ(BlackIn(image, 617, 300, 620, 303), 0);
    EXPECT_EQ(BlackIn(image, 120, 300, 580, 303), 0);
    // Stroke and rule form runs of 40 + 3 = 43 rows here, and the rule's rows stay along with the
    // stroke.
    EXPECT_EQ(BlackIn(image, 590, 260, 595, 303), 5 * 43);
}

}  // namespace
