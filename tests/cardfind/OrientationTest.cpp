#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutSupport.h"
#include "OrientSupport.h"
#include "cardfind/DetectDirectNew.h"
#include "cardfind/JudgeLayMode.h"
#include "cardfind/RotateImage.h"
#include "support/Paint.h"

using namespace cardfindtest;

namespace {

class Orientation : public ScriptedKernelTest {
protected:
    void SetUp() override {
        ScriptedKernelTest::SetUp();
        CIPRecog().SetType(23);
    }
};

OCR_RESULT Result(uint16_t code, uint16_t d0, uint16_t d1, int left = 0) {
    OCR_RESULT r{};
    SetResult(r, code, d0, d1);
    r.rc = tagRECT{left, 0, left + 10, 10};
    return r;
}

TEST(OrientationVotes, LineVoteCountsAsTheRuleSays) {
    struct Case {
        int turned, upright, neither, ignored;
        bool decided, upsideDown;
    } cases[] = {
        {3, 0, 2, 0, false, false}, {4, 0, 1, 0, true, true},  {10, 2, 0, 0, true, true},
        {10, 3, 0, 0, false, false}, {4, 0, 0, 0, false, false},  // four pairs are too few
        {0, 4, 1, 0, true, false},  {1, 5, 0, 0, true, false},    {2, 5, 0, 0, false, false},
        {3, 0, 0, 4, false, false},  // pairs read as look-alike characters do not vote
    };
    for (const Case& c : cases) {
        std::vector<OCR_RESULT> up, down;
        for (int i = 0; i < c.turned; ++i) {
            up.push_back(Result('A', 900, 1000));
            down.push_back(Result('B', 100, 1000));
        }
        for (int i = 0; i < c.upright; ++i) {
            up.push_back(Result(0x4E2D, 100, 1000));  // an ideograph votes too
            down.push_back(Result('K', 900, 1000));
        }
        for (int i = 0; i < c.neither; ++i) {
            up.push_back(Result('A', 900, 1000));
            down.push_back(Result('B', 900, 1000));
        }
        for (int i = 0; i < c.ignored; ++i) {
            up.push_back(Result('A', 900, 1000));
            down.push_back(Result('S', 100, 1000));
        }
        CIPRotateImage rotate;
        bool upsideDown = false;
        EXPECT_EQ(rotate.EvaluateOrientationBySingleLine(up, down, upsideDown), c.decided)
            << c.turned << " against " << c.upright;
        if (c.decided) {
            EXPECT_EQ(upsideDown, c.upsideDown);
        }
        if (up.size() >= 5) {
            EXPECT_EQ(rotate.m_vecDownRects.size(), static_cast<size_t>(c.turned));
            EXPECT_EQ(rotate.m_vecUpRects.size(), static_cast<size_t>(c.upright));
        }
    }
}

TEST(OrientationVotes, ConfidenceAndWeights) {
    EXPECT_DOUBLE_EQ(orient::Confidence(Result('A', 250, 1000)), 0.75);
    EXPECT_EQ(orient::kConfidenceThreshold, 0.20000000298023224);
    // Distances both above 20,000 are skipped; a Latin upright reading weighs
    // 1, anything else 2; the smaller turned distance decides the side.
    std::vector<OCR_RESULT> up = {Result('A', 100, 1000), Result(0x4E2D, 900, 1000), Result('A', 30000, 40000),
                                  Result('A', 500, 1000)};
    std::vector<OCR_RESULT> down = {Result('B', 900, 1000), Result(0x56FD, 100, 1000), Result('B', 25000, 60000),
                                    Result('B', 500, 520)};
    CIPRotateImage rotate;
    int wUp = 0, wDown = 0;
    rotate.CaculateOrientationWeight(up, down, wUp, wDown);
    // Pair 4: equal distances go to the upright side with cu 0.5.
    EXPECT_EQ(wUp, 2);
    EXPECT_EQ(wDown, 2);
    // Up rectangles: pairs 1 (cu 0.9), 2 (du 900 < 5000), 4; down: 1, 2, 4.
    EXPECT_EQ(rotate.m_vecUpRects.size(), 3u);
    EXPECT_EQ(rotate.m_vecDownRects.size(), 3u);
}

TEST(OrientationHelpers, MergeCharVerticalUnitesOverlapsAndDropsEmptyBoxes) {
    // Touching edges do not overlap.
    std::vector<tagRECT> touching = {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 10, 10, 20}};
    CIPRotateImage::MergeCharVertical(touching);
    EXPECT_EQ(touching.size(), 3u);
    // 1 and 3 overlap; their union reaches 5, whose union with it reaches
    // 2 in a later pass; the empty box goes.
    std::vector<tagRECT> rects = {{0, 0, 10, 10}, {20, 0, 30, 10}, {5, 8, 12, 20}, {40, 0, 40, 9},
                                  {11, 19, 25, 30}, {50, 0, 60, 10}};
    CIPRotateImage::MergeCharVertical(rects);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_TRUE(SameRect(rects[0], tagRECT{0, 0, 30, 30}));
    EXPECT_TRUE(SameRect(rects[1], tagRECT{50, 0, 60, 10}));
}

TEST(OrientationHelpers, TextLinesChainBoxesOfOneHeight) {
    CRawImage bin = pxtest::BinaryImage(400, 200, [](int, int) { return false; });
    std::vector<tagRECT> rects;
    // Line 1: six boxes 20 high with gaps of 23 (under 1.2 x 20), the
    // fourth 26 high: it breaks the chain before and after it (the height
    // difference must stay under a fifth), leaving chains of 3 and 2.
    for (int i = 0; i < 6; ++i) rects.push_back(tagRECT{10 + 43 * i, 20, 30 + 43 * i, i == 3 ? 46 : 40});
    // Line 2: three boxes, then one 24 pixels on (not under 1.2 x 20).
    for (int i = 0; i < 3; ++i) rects.push_back(tagRECT{10 + 30 * i, 100, 30 + 30 * i, 120});
    rects.push_back(tagRECT{114, 100, 134, 120});
    CIPRotateImage rotate;
    std::vector<std::vector<tagRECT>> lines;
    rotate.GenerateTextLines(bin, rects, lines);
    std::vector<size_t> sizes;
    for (const auto& l : lines) sizes.push_back(l.size());
    EXPECT_EQ(sizes, (std::vector<size_t>{3, 3, 2}));
    std::vector<std::vector<tagRECT>> plain;
    rotate.GenerateTextLinesNew(bin, rects, plain);
    sizes.clear();
    for (const auto& l : plain) sizes.push_back(l.size());
    EXPECT_EQ(sizes, (std::vector<size_t>{6, 4}));
}

// Columns of hollow squares: two columns of four, side s, at scale f.
CRawImage ColumnsPage(int width, int height, int s, int x0, int y0) {
    CRawImage page = pxtest::GrayImage(width, height, 255);
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 4; ++r) {
            const int x = x0 + c * (s + s / 2), y = y0 + r * (s + s / 13);
            pxtest::FillGray(page, x, y, x + s, y + s, 0);
            pxtest::FillGray(page, x + s / 8, y + s / 8, x + s - s / 8, y + s - s / 8, 255);
        }
    return page;
}

TEST_F(Orientation, LayModeOfPages) {
    CIPJudgeLayMode lay;
    // Squares of 130: 16,900 pixels each, too large unless the 600-row page
    // is first reduced by 2. Rows then cross two squares, columns four.
    CRawImage tall = ColumnsPage(400, 600, 130, 40, 20);
    EXPECT_EQ(lay.JudgeLayMode(tall), 1);
    // The same at 299 rows (no reduction): nothing is accepted, horizontal.
    CRawImage small = ColumnsPage(400, 299, 130, 40, 6);
    EXPECT_EQ(lay.JudgeLayMode(small), 0);
    // Its squares at 65 are accepted and judged vertical.
    CRawImage halfSize = ColumnsPage(200, 299, 65, 20, 10);
    EXPECT_EQ(lay.JudgeLayMode(halfSize), 1);
    // Turned a quarter, the page reads horizontally.
    CRawImage turned;
    halfSize.Rotate(&turned, 1, 0.0);
    EXPECT_EQ(lay.JudgeLayMode(turned), 0);
    EXPECT_EQ(lay.JudgeLayMode(pxtest::GrayImage(300, 200, 255)), 0);
    EXPECT_EQ(lay.JudgeLayMode(CRawImage()), 0);
}

TEST_F(Orientation, JudgeDirectModes) {
    kernel.recog = ReadsTs();
    CRawImage upright = TLinePage(400, 120, 12, 20, 40, 20, 30, 10);
    CRawImage turned;
    upright.Rotate(&turned, 2, 0.0);
    struct Case {
        const CRawImage* page;
        int mode;
        int expected;
    } cases[] = {{&upright, 2, 0}, {&turned, 2, 2}, {&upright, 0, 0}, {&turned, 0, 0}, {&upright, 3, 0},
                 {&turned, 3, 2}, {&turned, 5, 2}};
    for (const Case& c : cases) {
        CRawImage page(*c.page);
        CIPRotateImage rotate;
        EXPECT_EQ(rotate.JudgeDirect(page, c.mode), c.expected) << "mode " << c.mode;
        EXPECT_TRUE(pxtest::SamePixels(page, *c.page)) << "mode " << c.mode;
    }
    CRawImage empty;
    EXPECT_EQ(CIPRotateImage().JudgeDirect(empty, 2), 0);
    // Bc: mode 1 answers 1 without turning; 2017 likewise.
    CRawImage page(upright);
    EXPECT_EQ(CIPRotateImage().JudgeDirectBc(page, 1), 1);
    EXPECT_EQ(CIPRotateImage().JudgeDirectBc(page, 2), 0);
    EXPECT_EQ(CIPRotateImage().JudgeDirect2017(page, 1, 23), 1);
    EXPECT_TRUE(pxtest::SamePixels(page, upright));
    CRawImage down(turned);
    EXPECT_EQ(CIPRotateImage().JudgeDirectBc(down, 2), 2);
    EXPECT_EQ(CIPRotateImage().JudgeDirect2017(down, 2, 23), 2);
}

TEST_F(Orientation, JudgeDirectMode3TurnsVerticalPagesOnly) {
    CRawImage vertical = ColumnsPage(200, 299, 65, 20, 10);
    CRawImage expected;
    vertical.Rotate(&expected, 1, 0.0);
    CRawImage page(vertical);
    // No character votes (the recogniser reads look-alikes): upright.
    EXPECT_EQ(CIPRotateImage().JudgeDirect(page, 3), 1);
    EXPECT_TRUE(pxtest::SamePixels(page, expected));
    CRawImage again(vertical);
    EXPECT_EQ(CIPRotateImage().JudgeDirect(again, 2), 0);
    EXPECT_TRUE(pxtest::SamePixels(again, vertical));
    // Mode 1 turns without asking.
    CRawImage one(vertical);
    EXPECT_EQ(CIPRotateImage().JudgeDirect(one, 1), 1);
    EXPECT_TRUE(pxtest::SamePixels(one, expected));
}

TEST_F(Orientation, TextLineVoteRecognisesEachCharacterTwice) {
    kernel.recog = ReadsTs();
    CRawImage page = TLinePage(400, 120, 12, 20, 40, 20, 30, 10);
    CIPRotateImage rotate;
    CRawImage gray, grayRot, bin;
    rotate.InitImage(page, gray, grayRot, bin);
    EXPECT_FALSE(rotate.Auto180Judge(page, gray, grayRot, bin));
    ASSERT_EQ(rotate.m_vecLineRects.size(), 1u);
    EXPECT_EQ(rotate.m_vecLineRects[0].size(), 12u);
    EXPECT_EQ(kernel.recogRects.size(), 24u);
    EXPECT_EQ(rotate.m_vecUpRects.size(), 12u);
    // The mirrored rectangle of the first T: (W - right, H - bottom, ...).
    const tagRECT first = rotate.m_vecLineRects[0][0];
    const tagRECT mirrored = kernel.recogRects[1];
    EXPECT_TRUE(SameRect(mirrored, tagRECT{400 - first.right, 120 - first.bottom, 400 - first.left, 120 - first.top}));
    // A recogniser that cannot load skips every character: upright.
    kernel.recogRects.clear();
    kernel.loads = [](int) { return false; };
    CIPRotateImage other;
    CRawImage g2, r2, b2;
    CRawImage down;
    page.Rotate(&down, 2, 0.0);
    other.InitImage(down, g2, r2, b2);
    EXPECT_FALSE(other.Auto180Judge(down, g2, r2, b2));
    EXPECT_TRUE(kernel.recogRects.empty());
}

TEST_F(Orientation, ComponentsOnlyVoteUsesEveryCharacter) {
    // Every reading is a look-alike: the line vote skips them all, the
    // components-only vote weighs them.
    kernel.recog = ReadsTs('X', 'S');
    CRawImage page = TLinePage(400, 120, 12, 20, 40, 20, 30, 10);
    CRawImage down;
    page.Rotate(&down, 2, 0.0);
    CIPRotateImage rotate;
    CRawImage gray, grayRot, bin;
    rotate.InitImage(down, gray, grayRot, bin);
    EXPECT_FALSE(rotate.Auto180Judge(down, gray, grayRot, bin));
    // 'X' is a Latin letter for the weights, which ignore nothing here.
    rotate.m_bComponentsOnly = true;
    EXPECT_TRUE(rotate.Auto180Judge(down, gray, grayRot, bin));
    EXPECT_FALSE(rotate.m_bComponentsOnly);
}

TEST_F(Orientation, Vote2017StopsEarlyAndRecognisesAtMostForty) {
    CRawImage page = TLinePage(1600, 120, 50, 10, 40, 20, 30, 10);
    // Confident upright readings: wUp reaches 6 after six characters.
    kernel.recog = ReadsTs();
    CRawImage copy(page);
    EXPECT_EQ(CIPRotateImage().JudgeDirect2017(copy, 2, 23), 0);
    EXPECT_EQ(kernel.recogRects.size(), 12u);
    EXPECT_EQ(kernel.initSubs.size(), 12u);
    EXPECT_EQ(kernel.initSubs[0], 23);
    // Undecided readings: forty characters, each twice.
    kernel.recogRects.clear();
    kernel.recog = [](const OCR_REGION&, OCR_RESULT& r) {
        SetResult(r, 'A', 900, 1000);
        return 0;
    };
    CRawImage copy2(page);
    EXPECT_EQ(CIPRotateImage().JudgeDirect2017(copy2, 2, 23), 0);
    EXPECT_EQ(kernel.recogRects.size(), 80u);
    // The mirrored rectangle there is (W - 1 - right, ...).
    const tagRECT u = kernel.recogRects[0], d = kernel.recogRects[1];
    EXPECT_TRUE(SameRect(d, tagRECT{1599 - u.right, 119 - u.bottom, 1599 - u.left, 119 - u.top}));
}

TEST_F(Orientation, Vote2017Chevrons) {
    kernel.recog = ReadsTs('<', '>');
    CRawImage page = TLinePage(400, 120, 12, 20, 40, 20, 30, 10);
    CRawImage down;
    page.Rotate(&down, 2, 0.0);
    CIPRotateImage rotate;
    CRawImage g, gr, b;
    rotate.InitImage(down, g, gr, b);
    EXPECT_TRUE(rotate.Auto180Judge2017(down, g, gr, b, 23));
    rotate.m_bChevronVote = false;
    EXPECT_FALSE(rotate.Auto180Judge2017(down, g, gr, b, 23));
    // A second distance of 0 yields no vote.
    kernel.recog = [](const OCR_REGION& region, OCR_RESULT& r) {
        SetResult(r, TopHeavy(region) ? 'A' : 'B', 100, 0);
        return 0;
    };
    CIPRotateImage fresh;
    EXPECT_FALSE(fresh.Auto180Judge2017(down, g, gr, b, 23));
}

TEST_F(Orientation, DetectDirectNewChecks) {
    kernel.recog = ReadsTs();
    CRawImage gray = TLinePage(400, 120, 12, 20, 40, 20, 30, 10);
    CRawImage grayDown;
    gray.Rotate(&grayDown, 2, 0.0);
    CRawImage bin, binDown;
    gray.GrayToBinary(&bin, 6);
    grayDown.GrayToBinary(&binDown, 6);
    CDetectDirectNew detect;
    EXPECT_EQ(detect.CheckDirectNew(gray, bin, false), 0);
    EXPECT_EQ(detect.CheckDirectNew(grayDown, binDown, false), 2);
    std::vector<tagRECT> up, down;
    detect.GetRecogUpDownRectEx(up, down);
    EXPECT_EQ(down.size(), 12u);
    EXPECT_TRUE(up.empty());
    // The caller's images are not turned.
    CRawImage expected;
    gray.Rotate(&expected, 2, 0.0);
    EXPECT_TRUE(pxtest::SamePixels(grayDown, expected));
    // Refusals: wrong depths, under 50 pixels.
    CRawImage narrowGray = pxtest::GrayImage(49, 120, 255);
    CRawImage narrowBin = pxtest::BinaryImage(49, 120, [](int, int) { return false; });
    EXPECT_EQ(detect.CheckDirectNew(narrowGray, narrowBin, false), 0);
    EXPECT_EQ(detect.CheckDirectNew(bin, gray, false), 0);
    EXPECT_EQ(detect.CheckDirect2017(bin, gray, true, 23), 0);
    // The 2017 check has no size limit: a 45-row strip of small glyphs.
    CRawImage strip = TLinePage(300, 45, 12, 10, 15, 12, 14, 5);
    CRawImage stripDown, stripBin;
    strip.Rotate(&stripDown, 2, 0.0);
    stripDown.GrayToBinary(&stripBin, 6);
    EXPECT_EQ(detect.CheckDirect2017(stripDown, stripBin, true, 23), 2);
    EXPECT_EQ(detect.JudgetCardUpOrDown(narrowGray, narrowBin, 7, false), 7);
    CRawImage empty;
    EXPECT_EQ(detect.JudgetCardUpOrDown(empty, narrowBin, 0, false), -1);
}

}  // namespace

namespace {

TEST_F(Orientation, UnreachedRotationEntries) {
    kernel.recog = ReadsTs();
    CRawImage upright = TLinePage(400, 120, 12, 20, 40, 20, 30, 10);
    CRawImage down;
    upright.Rotate(&down, 2, 0.0);
    const CRawImage vertical = ColumnsPage(200, 299, 65, 20, 10);
    struct Case {
        const CRawImage* page;
        int type;
        int expected;
        bool turnedUpright;  // the page afterwards reads upright
        size_t recognitions;
    } cases[] = {
        {&down, 1, 0, false, 0},  // type 1: layout only, no recognition
        {&vertical, 1, 1, false, 0},
        {&down, 2, 2, true, 24},  // the 180-degree test turns it
        {&down, 3, 2, true, 24},
        {&upright, 3, 0, true, 24},
    };
    for (const Case& c : cases) {
        kernel.recogRects.clear();
        CRawImage page(*c.page);
        EXPECT_EQ(CIPRotateImage().AutoRotate(page, c.type), c.expected) << c.type;
        EXPECT_EQ(kernel.recogRects.size(), c.recognitions) << c.type;
        if (c.turnedUpright) {
            EXPECT_TRUE(pxtest::SamePixels(page, upright));
        }
    }
    CRawImage empty;
    EXPECT_EQ(CIPRotateImage().AutoRotate(empty, 3), -1);
    CRawImage page(down);
    EXPECT_EQ(CIPRotateImage().Process(page), 2);

    // The back-side judge on the caller's rectangles.
    std::vector<tagRECT> rects;
    for (int i = 0; i < 12; ++i) rects.push_back(tagRECT{400 - 20 - 30 * i - 20, 120 - 40 - 30, 400 - 20 - 30 * i, 120 - 40});
    CRawImage d2(down);
    EXPECT_EQ(CIPRotateImage().JudgeDirectExForIDCardBack(d2, 1, rects), 2);
    EXPECT_EQ(CIPRotateImage().JudgeDirectExForIDCardBack(d2, 0, rects), 0);
    EXPECT_EQ(CIPRotateImage().JudgeDirectExForIDCardBack(d2, 1, {}), 0);
    EXPECT_TRUE(pxtest::SamePixels(d2, down));

    // The layout vote alone.
    CRawImage bin;
    upright.GrayToBinary(&bin, 6);
    EXPECT_EQ(CDetectDirectNew().CheckIsHorNew(bin), 0);
    EXPECT_EQ(CDetectDirectNew().CheckIsHorNew(upright), 0);
}

TEST(OrientationResize, FactorsBySize) {
    struct Case {
        int width, height;
        int outWidth;
    } cases[] = {
        {1000, 1000, 1000},  // 100 units: unchanged
        {1000, 700, 1500},   // 70 units: 1.5
        {1000, 801, 1000},   // 80 units: unchanged
        {2000, 1000, 1600},  // 200 units: 0.9 needs more than 200, so 0.8
        {2000, 1005, 1799},  // 201 units: 0.9 in single precision is below 0.9
        {1000, 1600, 800},   // 160 units: 0.8
        {4000, 4000, 1000},  // 1,600 units: 0.25
        {1000, 3009, 899},   // 300 whole units: 0.9
        {1000, 3010, 600},   // 301 units: 0.6
    };
    for (const Case& c : cases) {
        CRawImage image = pxtest::GrayImage(c.width, c.height, 200);
        CIPRotateImage().ResizeImg(image);
        EXPECT_EQ(image.m_nWidth, c.outWidth) << c.width << " x " << c.height;
    }
}

}  // namespace
