// Letter O against digit 0 with a model trained on rendered OCR-B glyphs.
#include <gtest/gtest.h>

#include "Oand0Support.h"
#include "locate/LocateState.h"

using namespace libPelvarodinex;
using locatetest::OneChar;

namespace {

// Tests the decision between letter O and digit 0 from position list to corrected result code. A
// character is cropped from the gray image, enlarged to 33 x 42, smoothed and turned into 97
// features, on which a libsvm model decides; the outcome is written to the candidates in wCode.
// The fixture trains one model for its whole suite and keeps it in a temporary folder, while the
// other tests use folders of their own or need no model. Predict finds the model by folder,
// whereas ReClassifyOand0 is handed one that is already loaded.
class Oand0Model : public ::testing::Test {
protected:
    // Training renders 2 glyphs in 22 sizes, 44 samples, so it is done once and shared. The file
    // name matters: Predict is given only the folder and looks for this name in it.
    static void SetUpTestSuite() {
        dir = new pxtest::TempDir();
        supportVectors = locatetest::TrainOand0Model(dir->file("O_0_model.txt"));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    // A fatal failure here keeps the test body from running, so a failed training shows up as such
    // and not as a series of wrong decisions.
    void SetUp() override { ASSERT_GT(supportVectors, 0); }
    CStdStr<wchar_t> Dir() const { return CStdStr<wchar_t>(locatetest::Wide(dir->path() + "/").c_str()); }

    static pxtest::TempDir* dir;
    static int supportVectors;
};
pxtest::TempDir* Oand0Model::dir = nullptr;
int Oand0Model::supportVectors = 0;

}  // namespace

// A piece that is not one or two digits repeats the previous position, or gives 0 when there is
// none. In "5,123" the three-digit piece yields 5 again; in ",7," the empty first piece yields 0
// and the empty last one repeats 7. The result has one entry per piece.
TEST(Oand0Positions, PiecesOfOneOrTwoDigitsOthersRepeat) {
    const struct {
        const wchar_t* list;
        std::vector<int> expected;
    } cases[] = {{L"0,10,35", {0, 10, 35}}, {L"5,123", {5, 5}}, {L",7,", {0, 7, 7}}, {L"3", {3}}};
    for (const auto& c : cases)
        EXPECT_EQ(CMRZ_O_0_Processor::ParsePositions(CStdStr<wchar_t>(c.list)), c.expected) << c.list;
}

TEST_F(Oand0Model, DigitDecisionSwapsTheCandidates) {
    CMRZ_O_0_Processor p;
    CStdStr<wchar_t> dirText = Dir(), positions(L"0");
    // The digit is drawn but coded as the letter, with the right answer in second place, so the
    // two codes trade places.
    CRecogInfo withZero = OneChar('0', 40, 'O', '0');
    ASSERT_EQ(p.Predict(positions, withZero, dirText), 1);
    EXPECT_EQ(withZero.vecResult[0].wCode[0], '0');
    EXPECT_EQ(withZero.vecResult[0].wCode[1], 'O');

    // When the second candidate is neither of the pair, only the first code is replaced: Q keeps
    // its place and the O is dropped.
    CRecogInfo withQ = OneChar('0', 40, 'O', 'Q');
    ASSERT_EQ(p.Predict(positions, withQ, dirText), 1);
    EXPECT_EQ(withQ.vecResult[0].wCode[0], '0');
    EXPECT_EQ(withQ.vecResult[0].wCode[1], 'Q');

    CRecogInfo letter = OneChar('O', 40, '0', 'O');
    ASSERT_EQ(p.Predict(positions, letter, dirText), 1);
    EXPECT_EQ(letter.vecResult[0].wCode[0], 'O');
    EXPECT_EQ(letter.vecResult[0].wCode[1], '0');
}

TEST_F(Oand0Model, ListedPositionsOnlyAndOnlyOAndZero) {
    CMRZ_O_0_Processor p;
    ASSERT_EQ(p.LoadModel(locatetest::Wide(dir->file("O_0_model.txt")).c_str()), 1);
    // Eleven letters 'O' read as '0' in one row; a 'B' at 3.
    CRecogInfo info = OneChar('O', 40, '0', 0);
    // Result and box are copied out before assign replaces the vectors that hold them. Both
    // vectors must keep the same length, as a position indexes them together.
    const OCR_RESULT one = info.vecResult[0];
    const tagRECT box = info.locateInfo.vecLocateRect[0];
    info.vecResult.assign(11, one);
    info.locateInfo.vecLocateRect.assign(11, box);
    info.vecResult[3].wCode[0] = 'B';
    // Position 35 lies beyond the eleven results and is skipped. Position 3 is listed but holds B,
    // which is not up for decision.
    CStdStr<wchar_t> list(L"0,10,35,3");
    EXPECT_EQ(p.ReClassifyOand0(list, info, p.m_pModel), 1);
    for (size_t i = 0; i < info.vecResult.size(); ++i) {
        // All eleven entries share the same picture of an O, so the unlisted ones stay '0' only
        // because they were not listed.
        const wchar_t expected = i == 0 || i == 10 ? L'O' : i == 3 ? L'B' : L'0';
        EXPECT_EQ(info.vecResult[i].wCode[0], expected) << i;
    }
    CStdStr<wchar_t> empty;
    CRecogInfo before = OneChar('O', 40, '0', 0);
    EXPECT_EQ(p.ReClassifyOand0(empty, before, p.m_pModel), 0);
    EXPECT_EQ(before.vecResult[0].wCode[0], '0');
}

// Each glyph starts with the wrong code, so a processor that did nothing would score zero. The 22
// odd sizes of both glyphs make 44 cases; at 95 percent at least 42 must be right, which allows
// two mistakes.
TEST_F(Oand0Model, DecidesFreshlyRenderedGlyphs) {
    CMRZ_O_0_Processor p;
    CStdStr<wchar_t> dirText = Dir(), positions(L"0");
    int right = 0, total = 0;
    // Odd sizes: none was in the training set.
    for (char glyph : {'0', 'O'})
        for (int size = 19; size <= 61; size += 2) {
            CRecogInfo info = OneChar(glyph, size, glyph == '0' ? 'O' : '0', 0);
            ASSERT_EQ(p.Predict(positions, info, dirText), 1);
            right += info.vecResult[0].wCode[0] == static_cast<uint16_t>(glyph);
            ++total;
        }
    EXPECT_GE(right * 100, 95 * total) << right << " of " << total;
}

// The same processor and record go through all three attempts. A missing file and an unreadable
// one both return 0 and leave the code alone, and neither failure is remembered once a valid model
// is in place.
TEST(Oand0Predict, WithoutAModelNothingChangesAndTheNextCallTriesAgain) {
    pxtest::TempDir dir;
    CMRZ_O_0_Processor p;
    CStdStr<wchar_t> dirText(locatetest::Wide(dir.path() + "/").c_str()), positions(L"0");
    CRecogInfo info = OneChar('0', 40, 'O', 0);
    EXPECT_EQ(p.Predict(positions, info, dirText), 0);
    EXPECT_EQ(info.vecResult[0].wCode[0], 'O');
    ASSERT_TRUE(pxtest::WriteFileBytes(dir.file("O_0_model.txt"), "not a model\n"));
    EXPECT_EQ(p.Predict(positions, info, dirText), 0);
    ASSERT_GT(locatetest::TrainOand0Model(dir.file("O_0_model.txt")), 0);
    EXPECT_EQ(p.Predict(positions, info, dirText), 1);
    EXPECT_EQ(info.vecResult[0].wCode[0], '0');
}

// Pages share one parsed model per file; a file rewritten in place is
// parsed again, and one that no longer parses is no model.
TEST(Oand0Predict, ModelParsedOnceUntilItsFileChanges) {
    pxtest::TempDir dir;
    const std::string path = dir.file("O_0_model.txt");
    ASSERT_GT(locatetest::TrainOand0Model(path), 0);
    // Holding this pointer through the test keeps the first model alive, so its address cannot be
    // reused and the later inequality really means a second object.
    const std::shared_ptr<const svm_model> first = SharedOandZeroModel(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(SharedOandZeroModel(path), first);

    CStdStr<wchar_t> dirText(locatetest::Wide(dir.path() + "/").c_str()), positions(L"0");
    // Each page gets a new processor, which shows that the parsed model is shared between
    // instances and not kept in one of them.
    for (int page = 0; page < 2; ++page) {
        CMRZ_O_0_Processor p;
        CRecogInfo info = OneChar('0', 40, 'O', 0);
        ASSERT_EQ(p.Predict(positions, info, dirText), 1);
        EXPECT_EQ(info.vecResult[0].wCode[0], '0');
        EXPECT_EQ(SharedOandZeroModel(path), first);
    }

    ASSERT_TRUE(pxtest::WriteFileBytes(path, "not a model\n"));
    EXPECT_FALSE(SharedOandZeroModel(path));
    CMRZ_O_0_Processor p;
    CRecogInfo info = OneChar('0', 40, 'O', 0);
    EXPECT_EQ(p.Predict(positions, info, dirText), 0);
    EXPECT_EQ(info.vecResult[0].wCode[0], 'O');
    ASSERT_GT(locatetest::TrainOand0Model(path), 0);
    const std::shared_ptr<const svm_model> again = SharedOandZeroModel(path);
    ASSERT_TRUE(again);
    EXPECT_NE(again, first);
    // Both models come from the same samples and the same random seed, so their support vector
    // counts must agree.
    EXPECT_EQ(first->l, again->l);  // the first stays usable by whoever holds it
}

TEST(Oand0Steps, EnlargingClampsTheBorderWeights) {
    CMRZ_O_0_Processor p;
    // Columns 255, 0: left of the first source centre the weights are
    // 1 - t > 1 and t < 0, so the value passes 255 (and goes below 0 in
    // the mirrored image); both clamp. The last column reads source 1 only.
    CRawImage light = pxtest::GrayImage(2, 2, [](int x, int) -> uint8_t { return x == 0 ? 255 : 0; });
    CRawImage dark = pxtest::GrayImage(2, 2, [](int x, int) -> uint8_t { return x == 0 ? 0 : 255; });
    CRawImage out;
    ASSERT_EQ(p.resizeGrayImage(light, out), 0);
    ASSERT_EQ(out.m_nWidth, 33);
    ASSERT_EQ(out.m_nHeight, 42);
    EXPECT_EQ(pxtest::GrayAt(out, 0, 0), 255);
    EXPECT_EQ(pxtest::GrayAt(out, 32, 41), 0);
    // The output image is reused, so a second call must replace the earlier pixels completely.
    ASSERT_EQ(p.resizeGrayImage(dark, out), 0);
    EXPECT_EQ(pxtest::GrayAt(out, 0, 0), 0);
    CRawImage binary = pxtest::BinaryImage(4, 4, [](int, int) { return true; });
    // A 1-bit source is refused with 1; success is 0.
    EXPECT_EQ(p.resizeGrayImage(binary, out), 1);
}

TEST(Oand0Steps, SmoothingTakesTheStrongestLine) {
    CMRZ_O_0_Processor p;
    // A vertical bar of 200 on 0: at the bar the up-down line gives
    // (400 + 400) / 4; beside it the left-right line (0 + 200) / 4.
    CRawImage src = pxtest::GrayImage(5, 5, [](int x, int) -> uint8_t { return x == 2 ? 200 : 0; });
    CRawImage out;
    ASSERT_EQ(p.smoothGrayImage(src, out), 0);
    // The left-right line through the bar would give only 400 / 4 = 100, so 200 shows that the
    // strongest line is taken and not an average.
    EXPECT_EQ(pxtest::GrayAt(out, 2, 2), 200);
    EXPECT_EQ(pxtest::GrayAt(out, 1, 2), 50);
    EXPECT_EQ(pxtest::GrayAt(out, 3, 1), 50);
    EXPECT_EQ(pxtest::GrayAt(out, 2, 0), 200);  // the border is copied
}

TEST(Oand0Steps, FlatBoxAndOutOfRangeBoxesAreSafe) {
    // Feature 2 of a box 0 rows high is its width.
    CRawImage flat = pxtest::GrayImage(33, 42, 100);
    const std::vector<float> f = CMRZ_O_0_Processor::Features(flat, 5, 0);
    ASSERT_EQ(f.size(), 97u);
    EXPECT_FLOAT_EQ(f[72], 5.0f);
    // A flat image has no gradient; its rings are 100 per pixel.
    EXPECT_FLOAT_EQ(f[0], 0.0f);
    // The outermost ring of a 33 x 42 image has 2 x (33 + 42) - 4 = 146 pixels, which sum to 14600
    // here; the expected value is about 0.103.
    EXPECT_FLOAT_EQ(f[81], 100.0f * 146 / 142 / 1000);

    CMRZ_O_0_Processor p;
    CRecogInfo info = OneChar('0', 30, 'O', 0);
    info.locateInfo.vecLocateRect = {{5, 5, 9, 5}};
    CStdStr<wchar_t> list(L"0,1,99");
    // The return value 1 means that the list was worked through, not that a code changed: the box
    // has no height, positions 1 and 99 do not exist and there is no model.
    EXPECT_EQ(p.ReClassifyOand0(list, info, nullptr), 1);
    EXPECT_EQ(info.vecResult[0].wCode[0], 'O');
}

TEST(Oand0Steps, FastResizeAgreesWithThePlainOne) {
    CMRZ_O_0_Processor p;
    // The sizes lie below, at, next to and above the target of 33 x 42, including its exact
    // double, and a side of 1 leaves no second source pixel to blend with. The results must match
    // pixel for pixel, without tolerance.
    for (int w : {1, 2, 7, 32, 33, 34, 41, 66, 90})
        for (int h : {1, 3, 41, 42, 43, 57, 84, 120}) {
            // Noise, and a 0/255 checkerboard whose enlarged borders clamp
            // at both ends and whose corner sums pass 2^31.
            const CRawImage sources[] = {
                pxtest::NoiseGray(w, h, static_cast<uint32_t>(w * 131 + h)),
                pxtest::GrayImage(w, h, [](int x, int y) -> uint8_t { return (x + y) % 2 ? 0 : 255; })};
            for (CRawImage src : sources) {
                CRawImage fast, plain;
                ASSERT_EQ(p.resizeGrayImage(src, fast), 0);
                ASSERT_EQ(CMRZ_O_0_Processor::ResizeGrayPlain(src, plain), 0);
                EXPECT_TRUE(pxtest::SamePixels(fast, plain)) << w << " x " << h << pxtest::FirstDifference(fast, plain);
            }
        }
}
