/*
 * Tests the search for fibres that glow in the ultraviolet image, from its single rules up to the
 * exported functions. IsExistFibre takes an ultraviolet and an infrared image, chooses a parameter
 * set by mode and pairs edge boxes with bright boxes. The pairs stay in m_vecFibres, from which
 * GetFibrePos reads them by index. The first tests call the rules directly on small patches whose
 * marked pixels are 0 and whose ground is 255. The last one goes through the global MainProcess
 * and has to leave its image list empty.
 */
#include <gtest/gtest.h>

#include "engine/CardRecog.h"
#include "engine/features/FeatureTestSupport.h"
#include "engine/features/UVFibre.h"

namespace {

using libPelvarodinex::CUVFibre;
using libPelvarodinex::MainProcess;
using pxtest::Patch;

std::vector<std::pair<int, int>> RowRun(int y, int from, int length) {
    std::vector<std::pair<int, int>> run;
    for (int i = 0; i < length; ++i) run.push_back({from + i, y});
    return run;
}

std::vector<std::pair<int, int>> ColumnRun(int x, int from, int length) {
    std::vector<std::pair<int, int>> run;
    for (int i = 0; i < length; ++i) run.push_back({x, from + i});
    return run;
}

// The 20 x 20 patches are judged along row 10, the wider 24 x 20 ones along column 12. On the row,
// runs of 3 to 11 of the 20 pixels pass and 2 or 12 fail; in the column 10 still passes and 11
// fails.
TEST(FibreCrossSection, SingleBrightRunAcrossTheMiddleLine) {
    struct Case {
        const char* name;
        CRawImage patch;
        bool holds;
    };
    const Case cases[] = {
        {"row run 3", Patch(20, 20, RowRun(10, 2, 3)), true},
        {"row run 11", Patch(20, 20, RowRun(10, 2, 11)), true},
        {"row run 12", Patch(20, 20, RowRun(10, 2, 12)), false},
        {"column run 10", Patch(24, 20, ColumnRun(12, 2, 10)), true},
        {"column run 11", Patch(24, 20, ColumnRun(12, 2, 11)), false},
        {"run 2", Patch(20, 20, RowRun(10, 2, 2)), false},
        {"two runs", [] {
             // Each run of 4 would pass alone, so it is their number that is refused.
             auto black = RowRun(10, 2, 4);
             for (auto p : RowRun(10, 10, 4)) black.push_back(p);
             return Patch(20, 20, black);
         }(),
         false},
        // 9 of 10 pixels black: 90 %.
        {"nearly all black", Patch(10, 10, RowRun(5, 0, 9)), false},
        {"off the middle row", Patch(20, 20, RowRun(9, 2, 5)), false},
    };
    CUVFibre fibre;
    for (const Case& c : cases) EXPECT_EQ(fibre.FilterCCFromVChannel(c.patch, tagRECT{0, 0, 0, 0}), c.holds) << c.name;
}

// The distance is the count of white pixels between two black ones. Columns 6 and 9 leave columns
// 7 and 8, so 2. Columns 3 and 10 leave 6, which fails with a maximum of 6, so the gap has to be
// smaller than nMaxFibreWidth.
TEST(FibreCrossSection, EdgePairAroundANarrowStroke) {
    struct Case {
        const char* name;
        std::vector<int> black;  // columns of the middle row
        int maxWidth;
        bool holds;
    };
    const Case cases[] = {
        {"two edges 2 apart", {6, 9}, 6, true},
        {"two edges 6 apart", {3, 10}, 6, false},
        {"three edges", {3, 6, 9}, 6, false},
        {"touching edges", {6, 7}, 6, false},
        // The first pixel closes an empty run; the last after a black one
        // closes none.
        {"edge at the first pixel", {0, 4}, 6, true},
        {"double edge at the end", {5, 18, 19}, 15, true},
    };
    for (const Case& c : cases) {
        CUVFibre fibre;
        fibre.nMaxFibreWidth = c.maxWidth;
        std::vector<std::pair<int, int>> black;
        for (int x : c.black) black.push_back({x, 10});
        EXPECT_EQ(fibre.IsAvailableRect(Patch(20, 20, black)), c.holds) << c.name;
    }
    CUVFibre fibre;
    // Under 63 % white on the line.
    auto black = RowRun(10, 0, 7);
    // Columns 0 to 6 and column 9 are black, which leaves 12 of 20 pixels white, or 60 %.
    black.push_back({9, 10});
    EXPECT_FALSE(fibre.IsAvailableRect(Patch(20, 20, black)));
}

TEST(FibreCrossSection, DensityAlongTheDiagonalAndDarkInfraredPixels) {
    CUVFibre fibre;
    // A 30 x 40 patch has a diagonal of 50: from 1.8 to 2.95 black pixels
    // per diagonal pixel.
    for (auto [count, holds] : {std::pair{89, false}, {90, true}, {147, true}, {148, false}}) {
        // The counts sit right at the limits: 89 / 50 = 1.78 and 148 / 50 = 2.96 fall outside, 90
        // / 50 = 1.8 and 147 / 50 = 2.94 inside.
        std::vector<std::pair<int, int>> black;
        for (int i = 0; i < count; ++i) black.push_back({i % 30, i / 30});
        EXPECT_EQ(fibre.DiagonalDensity(Patch(30, 40, black)), holds) << count;
    }
    // Mode-1 set: darker than 120 is print.
    for (auto [count, holds] : {std::pair{20, true}, {21, false}}) {
        CRawImage ir = pxtest::GrayImage(60, 60, uint8_t(200));
        // 119 is the brightest value that still counts as print. All these pixels lie in the box
        // of 25 x 25, where 20 of them are accepted and 21 are not.
        for (int i = 0; i < count; ++i) pxtest::SetGray(ir, 10 + i % 10, 10 + i / 10, 119);
        pxtest::FillGray(ir, 40, 40, 60, 60, 0);  // outside the box
        EXPECT_EQ(fibre.TextCheck(ir, tagRECT{5, 5, 30, 30}), holds) << count;
    }
}

TEST(FibrePairing, EveryOverlapCountsAndIsReportedInUltravioletPixels) {
    CUVFibre fibre;
    // One edge box meets two bright boxes and gives two fibres, so the result counts pairs and not
    // edge boxes. Each fibre is the union of its pair, moved by 20 columns and 100 rows:
    // (0,0,10,10) with (5,5,15,15) gives (0,0,15,15), reported as (20,100,35,115).
    EXPECT_EQ(fibre.PairCandidates({{0, 0, 10, 10}}, {{5, 5, 15, 15}, {8, 0, 20, 4}}, 1), 2);
    ASSERT_EQ(fibre.m_vecFibres.size(), 2u);
    int l = 0, t = 0, r = 0, b = 0;
    EXPECT_EQ(fibre.GetFibrePos(0, l, t, r, b), 0);
    EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{20, 100, 35, 115}));
    EXPECT_EQ(fibre.GetFibrePos(1, l, t, r, b), 0);
    EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{20, 100, 40, 110}));
    // An index outside the list returns 1 and leaves the four outputs as they were.
    l = t = r = b = 7;
    EXPECT_EQ(fibre.GetFibrePos(2, l, t, r, b), 1);
    EXPECT_EQ(fibre.GetFibrePos(-1, l, t, r, b), 1);
    EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{7, 7, 7, 7}));

    struct Case {
        const char* name;
        tagRECT edge, bright;
        int mode;
        int pairs;
    };
    // Right and bottom are exclusive, so boxes that only share the line x = 10 don't overlap. Mode
    // 2 also asks for enough common area: 3 x 10 of 100 is too little, 4 x 10 is enough, while
    // mode 1 accepted 2 x 4 above. In the last case the width of the bright box doesn't fit into
    // an int, so sizes need a wider type.
    const Case cases[] = {
        {"touching", {0, 0, 10, 10}, {10, 0, 20, 10}, 1, 0},
        {"apart on both axes", {0, 0, 10, 10}, {20, 20, 30, 30}, 1, 0},
        {"mode 2 overlap 30 of 100", {0, 0, 10, 10}, {7, 0, 17, 10}, 2, 0},
        {"mode 2 overlap 40 of 100", {0, 0, 10, 10}, {6, 0, 16, 10}, 2, 1},
        {"near the int range", {INT32_MAX - 10, INT32_MAX - 10, INT32_MAX, INT32_MAX},
         {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 2, 1},
    };
    for (const Case& c : cases) {
        CUVFibre f;
        EXPECT_EQ(f.PairCandidates({c.edge}, {c.bright}, c.mode), c.pairs) << c.name;
    }
}

// An unknown mode gives -2 only while no set is chosen. After the first valid mode the argument no
// longer matters: mode 2 leaves the minimum count at 2 instead of 3, and even mode 3 runs. Another
// set needs a new detector.
TEST(FibreParameters, FirstChosenSetStaysForTheDetectorsLife) {
    const CRawImage uv = pxtest::ColorImage(80, 160, pxtest::BGR{30, 30, 30});
    const CRawImage ir = pxtest::GrayImage(80, 160, uint8_t(230));
    CUVFibre fibre;
    EXPECT_EQ(fibre.nMinFibreCount, 2);
    EXPECT_FALSE(fibre.m_bParamsSet);
    EXPECT_EQ(fibre.IsExistFibre(uv, ir, 3), -2);
    EXPECT_EQ(fibre.IsExistFibre(uv, ir, 1), 0);
    EXPECT_EQ(fibre.IsExistFibre(uv, ir, 2), 0);
    EXPECT_EQ(fibre.nMinFibreCount, 2);
    EXPECT_EQ(fibre.nCannyLow, 62);
    EXPECT_EQ(fibre.IsExistFibre(uv, ir, 3), 0);

    CUVFibre second;
    EXPECT_EQ(second.IsExistFibre(uv, ir, 2), 0);
    EXPECT_EQ(second.nMinFibreCount, 3);
    EXPECT_EQ(second.nTextGray, 55);
    EXPECT_FLOAT_EQ(second.fMaxDensity, 9.38f);
}

TEST(FibreParameters, WorkRegionTooSmallFindsNothing) {
    CUVFibre fibre;
    // This stands for a box of an earlier search, which must be gone even if the image is too
    // small to be searched.
    fibre.m_vecFibres.push_back({1, 2, 3, 4});
    for (auto [w, h] : {std::pair{40, 400}, {400, 120}, {41, 121}}) {
        const CRawImage uv = pxtest::NoiseColor(w, h);
        EXPECT_EQ(fibre.IsExistFibre(uv, pxtest::GrayImage(w, h, uint8_t(255)), 1), 0) << w << "x" << h;
        EXPECT_TRUE(fibre.m_vecFibres.empty());
    }
}

// Bright fibres on a dark ultraviolet card: 3 pixels thick, 26 rows long,
// one column further right every 5 rows; `starts` are their top-left pixels.
CRawImage FibreCard(const std::vector<tagPOINT>& starts) {
    CRawImage uv = pxtest::ColorImage(320, 420, pxtest::BGR{25, 20, 20});
    for (const tagPOINT& s : starts)
        for (int t = 0; t < 26; ++t)
            for (int d = 0; d < 3; ++d) pxtest::SetColor(uv, s.x + t / 5 + d, s.y + t, pxtest::BGR{240, 250, 250});
    return uv;
}

TEST(FibreDetection, DrawnFibresAreBoxedInUltravioletPixels) {
    const std::vector<tagPOINT> starts = {{60, 150}, {150, 220}, {230, 300}};
    const CRawImage ir = pxtest::GrayImage(320, 420, uint8_t(235));
    CUVFibre fibre;
    ASSERT_EQ(fibre.IsExistFibre(FibreCard(starts), ir, 1), 3);
    ASSERT_EQ(fibre.m_vecFibres.size(), 3u);
    for (size_t i = 0; i < starts.size(); ++i) {
        // The stroke covers columns x .. x + 7 and rows y .. y + 25.
        const tagRECT& box = fibre.m_vecFibres[i];
        // The exclusive right edge of the stroke is x + 8 and the bottom y + 26. A box has to
        // contain the stroke and may be up to 3 pixels larger on each side. The index also fixes
        // the order of the boxes to that of the starts, from top to bottom.
        const tagPOINT s = starts[i];
        EXPECT_LE(box.left, s.x);
        EXPECT_GE(box.left, s.x - 3);
        EXPECT_LE(box.top, s.y);
        EXPECT_GE(box.top, s.y - 3);
        EXPECT_GE(box.right, s.x + 8);
        EXPECT_LE(box.right, s.x + 11);
        EXPECT_GE(box.bottom, s.y + 26);
        EXPECT_LE(box.bottom, s.y + 29);
    }
    // Print under the fibres in the infrared image: no edge candidate.
    CRawImage printed = ir;
    // 30 is below the print limit of 120, and the filled area surrounds the whole stroke of 8 x 26
    // pixels.
    for (const tagPOINT& s : starts) pxtest::FillGray(printed, s.x - 2, s.y - 2, s.x + 10, s.y + 28, 30);
    CUVFibre second;
    EXPECT_EQ(second.IsExistFibre(FibreCard(starts), printed, 1), 0);
    EXPECT_TRUE(second.m_vecFibres.empty());
    // One fibre is too few.
    EXPECT_EQ(second.IsExistFibre(FibreCard({starts[0]}), ir, 1), 0);
}

TEST(FibreDetection, EngineNeedsBothLights) {
    // MainProcess is shared by all tests of the program, so images left by another test would
    // change the first answer.
    MainProcess.m_vecImages.clear();
    EXPECT_EQ(FibreDetect(1), -1);
    // Light type 4 is the ultraviolet image and 2 the infrared one; with only the first the answer
    // is still -1.
    MainProcess.m_vecImages.push_back(pxtest::Input(pxtest::ColorImage(40, 300, pxtest::BGR{20, 20, 20}), 4));
    EXPECT_EQ(FibreDetect(1), -1);
    MainProcess.m_vecImages.push_back(pxtest::Input(pxtest::GrayImage(40, 300, uint8_t(250)), 2));
    // 40 wide: no work region.
    EXPECT_EQ(FibreDetect(1), 0);
    int l = 5, t = 5, r = 5, b = 5;
    EXPECT_EQ(GetFibrePos(0, &l, &t, &r, &b), 1);
    EXPECT_EQ(l + t + r + b, 20);
    MainProcess.m_vecImages.clear();
}

}  // namespace
