/*
 * Drives ExclusiveCard with painted pages and a scripted recogniser, so that verdicts follow from
 * box positions and codes chosen here. A test paints dark boxes, loads the answers with Script,
 * runs an entry point and compares the returned number; calls, seenWidth and seenHeight then tell
 * how often the recogniser ran and what size of image it was given. Some tests skip the images and
 * fill m_vecResults themselves to try Exclusive alone. The position in the script carries over
 * between runs, so Script is called again before a run that needs its codes from the start.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptedKernel.h"
#include "cardfind/ExclusiveCard.h"
#include "support/Paint.h"

using namespace cardfindtest;

namespace {

// The recogniser answers the codes in order, one per call ('?' after).
class CardSide : public ScriptedKernelTest {
protected:
    void Script(const std::u16string& codes) {
        script = codes;
        calls = 0;
        // The lambda captures this and reads script and calls at each recognition, so both must be
        // members that outlive this method.
        kernel.recog = [this](const OCR_REGION& region, OCR_RESULT& r) {
            seenWidth = region.nWidth;
            seenHeight = region.nHeight;
            // Past the end of the script the answer is '?', and calls still goes up, so surplus
            // recognitions show in the count.
            const uint16_t code = calls < script.size() ? static_cast<uint16_t>(script[calls]) : u'?';
            ++calls;
            SetResult(r, code, 100, 1000);
            return 0;
        };
    }
    std::u16string script;
    size_t calls = 0;
    int seenWidth = 0, seenHeight = 0;
};

// n boxes w x h from (x, y), step apart, on a white gray image.
CRawImage Boxes(int width, int height, int n, int x, int y, int w, int h, int step, int slope = 0) {
    // A slope lowers each box by that many rows against the one before: with slope 2, the last of
    // 18 boxes lies 34 rows below the first.
    CRawImage page = pxtest::GrayImage(width, height, 255);
    for (int i = 0; i < n; ++i) pxtest::FillGray(page, x + i * step, y + i * slope, x + i * step + w, y + i * slope + h, 0);
    return page;
}

std::u16string Repeat(char16_t c, int n) { return std::u16string(static_cast<size_t>(n), c); }

TEST_F(CardSide, FrontByProcess) {
    // The bottom quarter of an 856 x 540 card starts at row 404.
    const CRawImage card = Boxes(856, 540, 15, 30, 450, 16, 24, 30);
    // Each script has 15 codes, one per painted box. Thirteen digits without a key character fail,
    // twelve with an X and one key pass, and fourteen pass with no key at all.
    struct Case {
        std::u16string codes;
        int expected;
    } cases[] = {
        {Repeat(u'7', 13) + u"AB", 0},
        {Repeat(u'7', 12) + u"X公A", 1},
        {Repeat(u'3', 14) + u"A", 1},
        {Repeat(u'3', 15), 1},
    };
    for (const Case& c : cases) {
        Script(c.codes);
        ExclusiveCard check(nullptr);
        EXPECT_EQ(check.process(card, 4), c.expected);
        // All 15 boxes are recognised whatever the verdict.
        EXPECT_EQ(calls, 15u);
    }
    // Fewer retained components: 14 boxes, or boxes too thin to count.
    ExclusiveCard few(nullptr);
    EXPECT_EQ(few.process(Boxes(856, 540, 14, 30, 450, 16, 24, 30), 4), -4);
    EXPECT_EQ(few.process(Boxes(856, 540, 20, 30, 450, 5, 24, 30), 4), -4);
    // Portrait: refused before anything else.
    calls = 0;
    // calls was set to 0 just above, so the check after this one proves that no recognition took
    // place.
    EXPECT_EQ(few.process(Boxes(540, 856, 15, 30, 700, 16, 24, 30), 4), -1);
    EXPECT_EQ(calls, 0u);
    EXPECT_EQ(few.process(CRawImage(), 4), -1);
    // Other types: components anywhere, then no key set.
    Script(Repeat(u'3', 15));
    // The negative results tell where a run stopped: -1 for a refused image, -4 for too few boxes,
    // -5 when nothing was recognised and -6 when the type has no keys.
    EXPECT_EQ(few.process(card, 6), -6);
    // A recogniser that does not load: nothing recognised.
    kernel.loads = [](int) { return false; };
    EXPECT_EQ(few.process(card, 4), -5);
}

TEST_F(CardSide, BackVerdictsByMode) {
    // The lenient column is mode 1, the strict one modes 0 and 2. Distinct keys count, not
    // occurrences: three times the same key fails in both, while three different keys of one label
    // pass even the strict modes.
    struct Case {
        std::u16string codes;
        int lenient, strict;
    } cases[] = {
        {u"签发", 1, 0},     // two keys of the first label
        {u"签签签", 0, 0},   // one key, however often
        {u"签有", 1, 1},     // one of each label
        {u"签发机", 1, 1},   // more than two keys
        {u"AB", 0, 0},
    };
    for (const Case& c : cases) {
        ExclusiveCard check(nullptr);
        check.m_nType = 5;
        for (char16_t code : c.codes) {
            // The rectangle stays zero, so the verdict on the back rests on the codes alone here.
            OCR_RESULT r{};
            r.wCode[0] = static_cast<uint16_t>(code);
            check.m_vecResults.push_back(r);
        }
        EXPECT_EQ(check.Exclusive(1), c.lenient);
        EXPECT_EQ(check.Exclusive(0), c.strict);
        EXPECT_EQ(check.Exclusive(2), c.strict);
    }
    ExclusiveCard none(nullptr);
    none.m_nType = 5;
    EXPECT_EQ(none.Exclusive(1), -6);
}

TEST_F(CardSide, BackByProcessCropsTheLabelColumn) {
    // Label column of an 855 x 539 frame: columns 171..427, rows 323..539.
    const CRawImage card = Boxes(856, 540, 6, 180, 400, 20, 24, 40);
    Script(u"签发AAAA");
    ExclusiveCard check(nullptr);
    EXPECT_EQ(check.process(card, 5), 1);
    // The recogniser is given the whole cropped column rather than a single box, so the size it
    // sees, 256 x 216, is that of the crop.
    EXPECT_EQ(seenWidth, 427 - 171);
    EXPECT_EQ(seenHeight, 539 - 323);
    ExclusiveCard five(nullptr);
    // Five boxes are one too few for the back, where the front needs fifteen.
    EXPECT_EQ(five.process(Boxes(856, 540, 5, 180, 400, 20, 24, 40), 5), -4);
}

TEST_F(CardSide, StrictFrontPositions) {
    // Digits of 10 pixels on a strip 1,000 wide; two key characters.
    struct Case {
        int digits;
        int firstLeft, lastRight;
        int expected;
    } cases[] = {
        {14, 100, 960, 0},  // R > 0.95 with 14
        {17, 100, 960, 0},
        {18, 100, 960, 1},  // 18: R >= 0.82
        {15, 100, 900, 1},  // 16 or fewer otherwise pass
        {17, 450, 900, 0},  // right part (L > 0.42) and narrow (S < 0.48)
        {18, 200, 800, 1},  // S >= 0.48
        {18, 300, 750, 0},  // R < 0.82 and S < 0.48
        {13, 100, 900, 0},  // too few digits
    };
    for (const Case& c : cases) {
        CRawImage strip = pxtest::GrayImage(1000, 60, 255);
        ExclusiveCard check(nullptr);
        check.m_nType = 4;
        check.m_pImage = &strip;
        // The last box starts at lastRight - 10, so its right edge lands on lastRight. For 14
        // digits from 100 to 960 the step is 850 / 13, about 65.4, and the last box is 950 to 960.
        // A single digit would divide by zero, hence the test.
        const double step = c.digits > 1 ? (c.lastRight - 10 - c.firstLeft) / double(c.digits - 1) : 0;
        for (int i = 0; i < c.digits; ++i) {
            OCR_RESULT r{};
            // Every second entry is an X, so the digit counts in the table include X.
            r.wCode[0] = i % 2 ? 'X' : '5';
            const int left = c.firstLeft + static_cast<int>(i * step + 0.5);
            r.rc = tagRECT{left, 10, left + 10, 40};
            check.m_vecResults.push_back(r);
        }
        for (char16_t key : std::u16string(u"公民")) {
            OCR_RESULT r{};
            r.wCode[0] = static_cast<uint16_t>(key);
            // The keys sit at the left edge, before the first digit. Taken for digits they would
            // pull L down to 0 and widen S, and the case starting at 450 would no longer be
            // narrow.
            r.rc = tagRECT{0, 10, 10, 40};
            check.m_vecResults.push_back(r);
        }
        EXPECT_EQ(check.Exclusive(0), c.expected) << c.digits << " digits " << c.firstLeft << ".." << c.lastRight;
        EXPECT_EQ(check.Exclusive(2), c.expected);
        // An unknown mode answers 0 even for the strips that pass in modes 0 and 2.
        EXPECT_EQ(check.Exclusive(7), 0);
    }
}

TEST_F(CardSide, RealTimeChecks) {
    // Number strip (10, 430)-(840, 500) of the 856 x 540 frame.
    Script(Repeat(u'1', 16) + u"公民");
    ExclusiveCard front(nullptr);
    EXPECT_EQ(front.RTprocess(Boxes(856, 540, 18, 40, 450, 20, 30, 40), 4), 1);
    EXPECT_EQ(seenWidth, 830);
    EXPECT_EQ(seenHeight, 70);
    // Slanted by two rows a box: the centres stray too far.
    Script(Repeat(u'1', 16) + u"公民");
    ExclusiveCard slanted(nullptr);
    // The centres drift evenly and lie about 9 rows from their mean on average, far over the 1.8
    // that NumberSlantRule allows for 18 boxes. No recognition follows, as the call count shows.
    EXPECT_EQ(slanted.RTprocess(Boxes(856, 540, 18, 40, 438, 20, 30, 40, 2), 4), -9);
    EXPECT_EQ(calls, 0u);
    // The back is never tested for slant.
    Script(u"签有AAAA");
    ExclusiveCard back(nullptr);
    EXPECT_EQ(back.RTprocess(Boxes(856, 540, 6, 195, 380, 12, 20, 18, 2), 5), 1);
    ExclusiveCard other(nullptr);
    EXPECT_EQ(other.RTprocess(Boxes(856, 540, 18, 40, 450, 20, 30, 40), 3), -6);
    EXPECT_EQ(other.RTprocess(CRawImage(), 4), -1);
}

TEST_F(CardSide, NumberSlantRule) {
    ExclusiveCard check(nullptr);
    std::vector<tagRECT> level, smallBoxes, wobbly;
    // Level boxes have their centres at row 25 and a height of 30. The wobbly centres alternate
    // between 25 and 29, each 2 rows from the mean of 27.
    for (int i = 0; i < 18; ++i) {
        level.push_back(tagRECT{20 * i, 10, 20 * i + 15, 40});
        smallBoxes.push_back(tagRECT{20 * i, 10, 20 * i + 15, 30});  // mean height 20 < 24
        wobbly.push_back(tagRECT{20 * i, 10 + (i % 2) * 4, 20 * i + 15, 40 + (i % 2) * 4});  // dev 2
    }
    EXPECT_TRUE(check.RTCheckNumSlant(level));
    EXPECT_FALSE(check.RTCheckNumSlant(smallBoxes));
    EXPECT_FALSE(check.RTCheckNumSlant(wobbly));  // dev > 1.8 with 18 boxes
    std::vector<tagRECT> more(wobbly);
    for (int i = 18; i < 20; ++i) more.push_back(tagRECT{20 * i, 10 + (i % 2) * 4, 20 * i + 15, 40 + (i % 2) * 4});
    EXPECT_TRUE(check.RTCheckNumSlant(more));  // 20 boxes: dev 2 <= 3
    // Three boxes are refused although they are perfectly level: the number of boxes matters too.
    EXPECT_FALSE(check.RTCheckNumSlant(std::vector<tagRECT>(level.begin(), level.begin() + 3)));
}

TEST_F(CardSide, LicenceLabels) {
    // Title region (100, 10)-(800, 90), date region (500, 490)-(700, 600).
    CRawImage licence = pxtest::GrayImage(880, 600, 255);
    for (int i = 0; i < 5; ++i) pxtest::FillGray(licence, 150 + 40 * i, 30, 170 + 40 * i, 60, 0);
    for (int i = 0; i < 3; ++i) pxtest::FillGray(licence, 520 + 40 * i, 520, 540 + 40 * i, 550, 0);
    // The title holds five boxes and the date three, so 5 calls mean that the run ended after the
    // title and 8 that the date was read as well. Three distinct title characters lead on to the
    // date, which then needs one of its own, as in the third case.
    struct Case {
        std::u16string codes;
        int expected;
        size_t calls;
    } cases[] = {
        {u"中华AAA", 0, 5},       // two title characters: the date is not read
        {u"中华中华A", 0, 5},     // still two distinct ones
        {u"中华人AA发AA", 1, 8},
        {u"中华人AAAAA", 0, 8},
    };
    for (const Case& c : cases) {
        Script(c.codes);
        ExclusiveCard check(nullptr);
        EXPECT_EQ(check.RTDrivingProcess(licence), c.expected) << c.calls;
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(kernel.paramSubs.back(), 17);
    }
    ExclusiveCard check(nullptr);
    EXPECT_EQ(check.RTDrivingProcess(CRawImage()), 0);
}

TEST_F(CardSide, VideoStreamUsesTheCallersComponents) {
    CRawImage card = Boxes(856, 540, 16, 100, 450, 16, 24, 40);
    std::vector<tagRECT> comps;
    // The rectangles repeat the geometry painted above: 16 boxes of 16 x 24, 40 columns apart.
    for (int i = 0; i < 16; ++i) comps.push_back(tagRECT{100 + 40 * i, 450, 116 + 40 * i, 474});
    Script(Repeat(u'2', 14) + u"身份");
    ExclusiveCard check(nullptr);
    EXPECT_EQ(check.VsProcess(card, 4, comps), 1);
    EXPECT_EQ(card.m_nWidth, 856);  // no crop
    Script(Repeat(u'2', 15) + u"A");
    // FrontByProcess accepts fourteen digits and no key; here even fifteen are not enough without
    // the keys.
    EXPECT_EQ(check.VsProcess(card, 4, comps), 0);  // strict: two keys needed
    EXPECT_EQ(check.VsProcess(card, 4, {}), -5);
}

TEST_F(CardSide, CornerPointEntry) {
    CRawImage page = pxtest::GrayImage(1000, 800, 255);
    for (int i = 0; i < 16; ++i) pxtest::FillGray(page, 200 + 40 * i, 560, 216 + 40 * i, 584, 0);
    // The corners go top left, top right, bottom left, bottom right, not round the outline. They
    // frame a card of 856 x 540 at (100, 100).
    const std::vector<tagPOINT> corners = {{100, 100}, {956, 100}, {100, 640}, {956, 640}};
    const std::u16string codes = Repeat(u'2', 14) + u"公民";
    // Strip of the card: top + 4 x 540 / 5, left + 856 / 18.
    for (int rotation : {1, 3, 5}) {
        ExclusiveCard check(nullptr);
        // process takes a pointer it may write through, so each run gets its own copy of the page.
        CRawImage copy(page);
        EXPECT_EQ(check.process(&copy, rotation, corners, 4), -2);
    }
    tagRECT zero{0, 0, 0, 0};
    // A null region and an all-zero one must give the same default strip: left 100 + 47 = 147 and
    // top 100 + 432 = 532, up to the card's corner at (956, 640).
    for (tagRECT* region : {static_cast<tagRECT*>(nullptr), &zero}) {
        Script(codes);
        ExclusiveCard check(region);
        CRawImage copy(page);
        EXPECT_EQ(check.process(&copy, 0, corners, 4), 1);
        EXPECT_EQ(seenWidth, 956 - 147);
        EXPECT_EQ(seenHeight, 640 - 532);
    }
    // A number region is widened inside the card.
    tagRECT number{300, 560, 700, 600};
    Script(codes);
    ExclusiveCard withRegion(&number);
    CRawImage copy(page);
    withRegion.process(&copy, 0, corners, 4);
    // The 400 x 40 region grows to 728 x 66: 13 rows are added above and below, and the left edge
    // reaches the card's own at 100.
    EXPECT_EQ(seenWidth, 828 - 100);
    EXPECT_EQ(seenHeight, 613 - 547);
    // Turned by 180 degrees, the same strip is found.
    CRawImage turned;
    page.Rotate(&turned, 2, 0.0);
    // A half turn maps x to 1000 - x and y to 800 - y, so 956 becomes 44 and 640 becomes 160. The
    // list is again ordered as seen on the turned page.
    const std::vector<tagPOINT> turnedCorners = {{44, 160}, {900, 160}, {44, 700}, {900, 700}};
    Script(codes);
    ExclusiveCard upside(nullptr);
    EXPECT_EQ(upside.process(&turned, 2, turnedCorners, 4), 1);
    EXPECT_EQ(seenWidth, 956 - 147);
    ExclusiveCard check(nullptr);
    EXPECT_EQ(check.process(nullptr, 0, corners, 4), -1);
    CRawImage copy2(page);
    // Three corners do not describe a card and are refused with the same -1 as a null image.
    EXPECT_EQ(check.process(&copy2, 0, std::vector<tagPOINT>(corners.begin(), corners.begin() + 3), 4), -1);
}

TEST_F(CardSide, CharacterSlantCheck) {
    ExclusiveCard check(nullptr);
    CRawImage page = pxtest::GrayImage(300, 200, 255);
    pxtest::FillGray(page, 50, 70, 70, 90, 0);
    pxtest::FillGray(page, 90, 70, 110, 90, 0);
    EXPECT_EQ(check.RTCheckCharSlant(page), 1);
    CRawImage small = pxtest::GrayImage(300, 200, 255);
    // This box is 10 x 10 beside one of 20 x 20, and its centre lies 5 rows higher; the equal,
    // level pair above passes.
    pxtest::FillGray(small, 50, 70, 60, 80, 0);
    pxtest::FillGray(small, 90, 70, 110, 90, 0);
    EXPECT_EQ(check.RTCheckCharSlant(small), 0);
}

}  // namespace
