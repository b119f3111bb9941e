/*
 * Checks how the engine judges whether a card image is a photocopy, a colour copy or a picture of
 * a screen, along with the colour, resampling and gradient steps that feed those judgements. The
 * low-level tests call static functions or a feature object directly. The EngineSecurity tests
 * start the engine, load an image, copy it into the working image as a recognition would, and
 * write model files into the kernel folder between calls. Most checks therefore fail first and
 * succeed later within one test. The models are built to answer a fixed label, so a test can tell
 * which check spoke and in what order.
 */
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/CardRecog.h"
#include "engine/EngineTestSupport.h"
#include "engine/Process.h"
#include "support/BinarImages.h"
#include "support/ImageFiles.h"
#include "support/KernelDirWriter.h"

namespace {

using libPelvarodinex::BGR_CORLOR;
using libPelvarodinex::CFeatureExtract;
using libPelvarodinex::CSIDCopy_Distinguish;
using libPelvarodinex::MainProcess;
using pxtest::Wide;

// A linear two-class LIBSVM model whose decision is -rho for every input
// (both support vectors are zero): label `first` when rho < 0, else `second`.
std::string ConstantModel(int first, int second, double rho) {
    // ConstantModel(7, 3, -1) decides 0 - (-1) = 1 and answers 7; ConstantModel(5, 6, 1) decides
    // -1 and answers 6. Tests can so predict the label without knowing the features.
    return "svm_type c_svc\nkernel_type linear\nnr_class 2\ntotal_sv 2\nrho " + std::to_string(rho) +
           "\nlabel " + std::to_string(first) + " " + std::to_string(second) +
           "\nnr_sv 1 1\nSV\n1 1:0\n-1 1:0\n";
}

// Every feature ranges over 0..1000, scaled to -1..1.
std::string ScalingFile() {
    // The first line marks a range file, the second gives the target range, and then each line
    // holds a feature number counted from 1, its minimum and its maximum. The 288 lines match
    // eight direction planes of 36 values.
    std::string text = "x\n-1 1\n";
    for (int i = 1; i <= 288; ++i) text += std::to_string(i) + " 0 1000\n";
    return text;
}

// Hue is in degrees and is kept positive: for 255, 0, 128 it is 360 - 30.1 = 329.9. Grey has hue 0
// and saturation 0. A saturation or value that would be 1 is expected as 0.99, while 100 / 255
// passes unchanged.
TEST(EngineCopyColour, RGB2HSV) {
    struct Case {
        int r, g, b;
        double h, s, v;
    } cases[] = {
        {255, 0, 0, 0, 0.99, 0.99},           {0, 255, 0, 120, 0.99, 0.99},
        {0, 0, 255, 240, 0.99, 0.99},         {128, 128, 128, 0, 0, 128 / 255.0},
        {255, 0, 128, 360 - 60 * 128 / 255.0, 0.99, 0.99}, {100, 50, 0, 30, 1 - 0.01, 100 / 255.0},
    };
    for (const Case& c : cases) {
        double h, s, v;
        CSIDCopy_Distinguish::RGB2HSV(BGR_CORLOR{c.r, c.g, c.b}, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-9) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(s, c.s, 1e-9);
        EXPECT_NEAR(v, c.v, 1e-9);
    }
}

TEST(EngineCopyColour, ResizeImageIsBilinearWithClampedNeighbours) {
    CRawImage large;
    ASSERT_TRUE(large.Init(1792, 1138, 24, 300));
    ASSERT_EQ(CSIDCopy_Distinguish::ResizeImage(large, 896, 569), 0);
    EXPECT_EQ(large.m_nWidth, 896);
    EXPECT_EQ(large.m_nHeight, 569);

    // 2 x 1 grey (0, 100) to 4 x 2: source points 0, 0.5, 1, 1.5.
    CRawImage small;
    ASSERT_TRUE(small.Init(2, 1, 8, 300));
    small.m_lpRows[0][1] = 100;
    ASSERT_EQ(CSIDCopy_Distinguish::ResizeImage(small, 4, 2), 0);
    ASSERT_EQ(small.m_nWidth, 4);
    ASSERT_EQ(small.m_nHeight, 2);
    // Point 0.5 lies halfway between 0 and 100 and gives 50. Point 1.5 has no right neighbour, so
    // the last pixel is used twice and gives 100. The single source row serves both output rows in
    // the same way.
    for (int y = 0; y < 2; ++y)
        EXPECT_EQ(std::vector<int>(small.m_lpRows[y], small.m_lpRows[y] + 4), (std::vector<int>{0, 50, 100, 100}));

    CRawImage binary;
    ASSERT_TRUE(binary.Init(16, 16, 1, 300));
    // One-bit images cannot be interpolated and are refused with -1. As the resize works in place,
    // the size is checked to make sure the refused image was left alone.
    EXPECT_EQ(CSIDCopy_Distinguish::ResizeImage(binary, 896, 569), -1);
    EXPECT_EQ(binary.m_nWidth, 16);

    // A strip: 40 x 4126 would become 896 x 92422 (over 16 card areas);
    // 224 x 569 becomes 896 x 2276 (4 areas) and is resampled.
    CRawImage strip;
    ASSERT_TRUE(strip.Init(40, 4126, 24, 300));
    EXPECT_EQ(CSIDCopy_Distinguish::ResizeImage(strip, 896, 569), -2);
    EXPECT_EQ(strip.m_nWidth, 40);
    CRawImage tall;
    ASSERT_TRUE(tall.Init(224, 569, 24, 300));
    EXPECT_EQ(CSIDCopy_Distinguish::ResizeImage(tall, 896, 569), 0);
    // The height follows the factor of the width: 224 to 896 is 4, and 569 * 4 = 2276. The height
    // argument does not fix the result when the proportions differ from a card's.
    EXPECT_EQ(tall.m_nHeight, 2276);
}

// The column-table resampling gives the pixel-by-pixel loop's bytes, for
// enlarging and shrinking, grey and colour, one-pixel sides and the
// engine's own card size.
TEST(EngineCopyColour, ResizeImageAgreesWithPlainLoop) {
    const struct {
        int w, h, bits, tw, th;
    } cases[] = {{40, 30, 24, 896, 569}, {1000, 700, 24, 896, 569}, {37, 23, 8, 96, 61},  {1, 1, 24, 5, 3},
                 {1, 9, 8, 7, 7},        {13, 1, 24, 9, 9},          {97, 61, 24, 96, 61}, {300, 17, 8, 96, 61}};
    uint32_t state = 7;
    for (const auto& c : cases) {
        CRawImage source;
        ASSERT_TRUE(source.Init(c.w, c.h, c.bits, 300));
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w * c.bits / 8; ++x)
                source.m_lpRows[y][x] = static_cast<unsigned char>(binartest::NextRandom(state));
        // Each routine overwrites its image, so both get their own copy of the same random source.
        CRawImage fast(source), plain(source);
        ASSERT_EQ(CSIDCopy_Distinguish::ResizeImage(fast, c.tw, c.th), 0);
        ASSERT_EQ(CSIDCopy_Distinguish::ResizeImagePlain(plain, c.tw, c.th), 0);
        ASSERT_EQ(fast.m_nWidth, plain.m_nWidth) << c.w << "x" << c.h;
        ASSERT_EQ(fast.m_nHeight, plain.m_nHeight);
        for (int y = 0; y < plain.m_nHeight; ++y)
            ASSERT_EQ(0, std::memcmp(fast.m_lpRows[y], plain.m_lpRows[y], static_cast<size_t>(plain.m_nWidth) * c.bits / 8))
                << c.w << "x" << c.h << " row " << y;
    }
}

// Planes are sectors of 45 degrees counted from the positive x direction, and a lower edge belongs
// to its own sector: 5, 5 is at 45 degrees and gives 1. The case -1000, 1 lies just under 180
// degrees yet is expected in plane 4, so exact flooring of the angle would not reproduce the
// table.
TEST(EngineGradientFeature, PlaneOfEachDirection) {
    const int cases[][3] = {{10, 0, 0},  {0, 10, 2},  {-10, 0, 4}, {0, -10, 6}, {5, 5, 1},   {-5, -5, 5},
                            {5, -5, 7},  {-5, 5, 3},  {10, 5, 0},  {-10, 5, 3}, {10, -5, 7}, {-10, -5, 4},
                            {5, 10, 1},  {-5, 10, 2}, {-5, -10, 5}, {5, -10, 6},
                            // Below 0 degrees by less than one: the last sector.
                            {1000, -1, 7}, {1000, 1, 0}, {-1000, -1, 4}, {-1000, 1, 4}};
    for (const auto& c : cases) EXPECT_EQ(CFeatureExtract::GradientPlane(c[0], c[1]), c[2]) << c[0] << "," << c[1];
}

// The arguments are row pointers, width and height. The same 40 bytes are passed first as one row
// of 40 and then as 40 rows of one pixel, and both must be refused before a neighbour is read.
TEST(EngineGradientFeature, FeatureNeedsTwoRowsAndColumns) {
    CFeatureExtract extract;
    std::vector<unsigned char> pixels(40, 0);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 6);
    unsigned char* row = pixels.data();
    WM_GRAD_FEAT feat;
    EXPECT_EQ(extract.extract_sobel_feat(&row, 40, 1, feat), -1);
    std::vector<unsigned char*> column(40);
    for (size_t i = 0; i < column.size(); ++i) column[i] = &pixels[i];
    EXPECT_EQ(extract.extract_sobel_feat(column.data(), 1, 40, feat), -1);

    // One vertical edge gives horizontal gradients.
    std::vector<unsigned char> edge(64 * 64, 20);
    for (int y = 0; y < 64; ++y)
        for (int x = 32; x < 64; ++x) edge[y * 64 + x] = 220;
    std::vector<unsigned char*> edgeRows;
    for (int y = 0; y < 64; ++y) edgeRows.push_back(&edge[y * 64]);
    ASSERT_EQ(extract.extract_sobel_feat(edgeRows.data(), 64, 64, feat), 0);
    // The 288 values hold the eight planes one after another, 36 each, so i / 36 is the plane
    // number.
    int planeSums[8] = {0};
    for (int i = 0; i < 288; ++i) planeSums[i / 36] += feat.wFeat[i];
    // Inverted, the bright right half is dark: the gradient points left
    // (the zero border of the smoothing bends it a little at the ends).
    int others = 0;
    for (int d : {0, 1, 2, 3, 5, 6, 7}) others += planeSums[d];
    // Plane 4 must outweigh four times all the other planes together, which leaves room for the
    // bent gradients at the ends of the edge.
    EXPECT_GT(planeSums[4], 4 * others);
}

TEST(EngineGradientFeature, NodesFollowTheScalingFile) {
    CFeatureExtract extract;
    // The line for feature 300 is past the 288 that exist and must not make the file fail. Feature
    // numbers count from 1, so wFeat[0] is feature 1.
    ASSERT_EQ(extract.ParseNormpara("x\n-1 1\n1 5 5\n2 0 100\n3 10 30\n4 2.5 8.5\n300 0 1\n"), 1);
    WM_GRAD_FEAT feat = {};
    feat.wFeat[0] = 5;   // min = max: absent
    feat.wFeat[1] = 100;  // the maximum
    feat.wFeat[2] = 10;  // the minimum
    feat.wFeat[3] = 2;   // (int) 2.5: the lower target
    std::vector<svm_node> nodes;
    extract.MakeNodes(feat, nodes);
    ASSERT_GE(nodes.size(), 4u);
    // Feature 1 has an equal minimum and maximum and would divide by zero, so it is left out and
    // the first node is feature 2.
    EXPECT_EQ(nodes[0].index, 2);
    EXPECT_DOUBLE_EQ(nodes[0].value, 1);
    EXPECT_EQ(nodes[1].index, 3);
    EXPECT_DOUBLE_EQ(nodes[1].value, -1);
    EXPECT_EQ(nodes[2].index, 4);
    EXPECT_DOUBLE_EQ(nodes[2].value, -1);
    // LIBSVM reads nodes until it meets index -1, so the list must end with one.
    EXPECT_EQ(nodes.back().index, -1);

    feat.wFeat[2] = 25;
    extract.MakeNodes(feat, nodes);
    // 25 lies 15 into the range of 20 from 10 to 30, so it maps to -1 + 1.5 = 0.5.
    EXPECT_DOUBLE_EQ(nodes[1].value, -1 + 2 * 15 / 20.0);

    // Not a range file: loaded, every feature interpolated over the
    // initial ranges onto the zero targets.
    CFeatureExtract plain;
    EXPECT_EQ(plain.ParseNormpara("y\n0 1\n"), 1);
    plain.MakeNodes(feat, nodes);
    // 288 features and the closing node: here no feature is left out.
    ASSERT_EQ(nodes.size(), 289u);
    for (size_t i = 0; i + 1 < nodes.size(); ++i) EXPECT_EQ(nodes[i].value, 0) << i;
    CFeatureExtract bad;
    EXPECT_EQ(bad.ParseNormpara("x\nlow high\n"), 0);
}

// Starts the engine on its own kernel folder, which holds no model for these checks until a test
// writes one. The folder path is kept so that models can be added while the engine is running.
class EngineSecurity : public ::testing::Test {
protected:
    pxtest::KernelDirWriter kernel{1};
    std::string folder;

    void SetUp() override {
        FreeIDCard();
        folder = kernel.Write();
        std::wstring wide = Wide(folder);
        ASSERT_EQ(InitIDCard(nullptr, 1, &wide[0]), 0);
    }
    void TearDown() override { FreeIDCard(); }
    void Write(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(pxtest::WriteFileBytes(folder + name, bytes));
    }
    // Loads an image and fills its working copy as a recognition would.
    void Load(int width, int height, int bits, int light, unsigned char value) {
        std::vector<unsigned char> rows(static_cast<size_t>((width * bits / 8 + 3) / 4 * 4) * height, value);
        ASSERT_EQ(LoadImageData(rows.data(), width, height, bits, light, 300, 300, 0), 0);
        for (auto& plus : MainProcess.m_vecImages) plus.imgWork = plus.imgSource;
    }
    void LoadColour(int width, int height) {
        std::vector<unsigned char> rows(static_cast<size_t>((width * 3 + 3) / 4 * 4) * height);
        // The step of 37 makes the three channels of a pixel differ, so the image is not taken for
        // grey, which the photocopy check would settle without asking the model.
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<unsigned char>((i * 37) % 251);
        ASSERT_EQ(LoadImageData(rows.data(), width, height, 24, 1, 300, 300, 0), 0);
        for (auto& plus : MainProcess.m_vecImages) plus.imgWork = plus.imgSource;
    }
    std::string MoireLog() { return pxtest::ReadFileBytes(folder + "moire_calls.log"); }
};

// Walks through the answers in turn: -1 without a usable image, -3 without a model, -2 for an
// argument of 0, 1 for grey, and otherwise the model's label.
TEST_F(EngineSecurity, PhotocopyCheck) {
    EXPECT_EQ(IDCopyPredict(1), -1);
    Load(64, 40, 8, 1, 120);
    // Right after a load the working images are empty.
    MainProcess.m_vecImages[0].imgWork.Unload();
    EXPECT_EQ(IDCopyPredict(1), -1);
    EXPECT_EQ(CompleteDetect(1), -1);
    EXPECT_EQ(MainProcess.ColorIDCopyPredict(1), -1);
    MainProcess.m_vecImages[0].imgWork = MainProcess.m_vecImages[0].imgSource;

    // The image is grey, yet the missing model is reported first: the rule for grey applies only
    // once a model has been loaded.
    EXPECT_EQ(IDCopyPredict(1), -3);
    Write("SIDcopymodel.txt", ConstantModel(7, 3, -1));
    // Grey: a copy, whatever the model would say.
    EXPECT_EQ(IDCopyPredict(1), 1);
    EXPECT_EQ(IDCopyPredict(0), -2);

    // A 1-bit working image counts as grey.
    MainProcess.m_vecImages[0].imgWork.Init(64, 40, 1, 300);
    EXPECT_EQ(IDCopyPredict(1), 1);

    ResetImageData(0);
    LoadColour(40, 4126);  // too thin to resample: not judged
    EXPECT_EQ(IDCopyPredict(1), -1);
    ResetImageData(0);
    LoadColour(120, 80);
    EXPECT_EQ(IDCopyPredict(1), 7);
    // The model stays loaded past a tear-down.
    FreeIDCard();
    std::wstring wide = Wide(folder);
    ASSERT_EQ(InitIDCard(nullptr, 1, &wide[0]), 0);
    // With the file gone, a 7 can only come from the model loaded before the tear-down.
    std::remove((folder + "SIDcopymodel.txt").c_str());
    LoadColour(120, 80);
    EXPECT_EQ(IDCopyPredict(1), 7);
}

TEST_F(EngineSecurity, PhotocopyCheckPrefersTheLastVisibleImage) {
    Write("SIDcopymodel.txt", ConstantModel(7, 3, -1));
    LoadColour(60, 40);
    Load(60, 40, 8, 2, 50);
    // The infrared image comes first after the visible one is replaced.
    LoadColour(60, 40);
    ASSERT_EQ(MainProcess.m_vecImages[0].nLightType, 2);
    // The infrared image is grey and would give 1, so 7 shows that the visible image was picked
    // although it is second in the list.
    EXPECT_EQ(IDCopyPredict(1), 7);
}

// Each gradient check needs a model and a scaling file, and having just one of them still gives
// -3. The colour-copy check looks for its own pair, so the files of the first check do not help
// it.
TEST_F(EngineSecurity, GradientChecks) {
    Load(100, 60, 8, 1, 70);
    EXPECT_EQ(CompleteDetect(1), -3);
    Write("CompleteDetect.model", ConstantModel(5, 6, 1));
    EXPECT_EQ(CompleteDetect(1), -3);
    Write("CompleteDetectnormal.txt", ScalingFile());
    EXPECT_EQ(CompleteDetect(1), 6);
    EXPECT_EQ(CompleteDetect(0), -2);
    EXPECT_EQ(MainProcess.ColorIDCopyPredict(1), -3);
    Write("ColorIDCopyPredict.model", ConstantModel(1, 2, -1));
    Write("ColorIDCopynormal.txt", "not a range file");
    // A text that is not a range file is accepted as scaling, and the constant model answers its
    // first label whatever the features are.
    EXPECT_EQ(MainProcess.ColorIDCopyPredict(1), 1);

    // A 1-bit working image cannot be turned grey.
    MainProcess.m_vecImages[0].imgWork.Init(32, 32, 1, 300);
    EXPECT_EQ(CompleteDetect(1), -1);
}

// The second argument selects the checks by bits: 1 photocopy, 2 colour copy, 4 recapture. The
// answer is the bit of the first check that finds something. A grey image is settled by the
// photocopy check, and the empty log proves that the recapture plug-in was not asked.
TEST_F(EngineSecurity, SourceTypeStopsAtTheFirstFinding) {
    Write("SIDcopymodel.txt", ConstantModel(7, 3, -1));
    Write("moire_model.bin", "moire 2\n");
    Load(64, 40, 8, 1, 120);
    EXPECT_EQ(GetImageSourceType(1, 7), 1);
    EXPECT_TRUE(MoireLog().empty());
    EXPECT_EQ(GetImageSourceType(1, 4), 4);
    EXPECT_FALSE(MoireLog().empty());
    EXPECT_EQ(GetImageSourceType(1, 0), 0);

    // Colour: the photocopy model says 7, the colour-copy model 1.
    ResetImageData(0);
    LoadColour(100, 60);
    Write("ColorIDCopyPredict.model", ConstantModel(1, 2, -1));
    Write("ColorIDCopynormal.txt", ScalingFile());
    // Only a label of 1 counts as a copy. The photocopy model says 7, so the search goes on to the
    // colour-copy model, whose 1 is reported as 2.
    EXPECT_EQ(GetImageSourceType(1, 3), 2);
    EXPECT_EQ(GetImageSourceType(1, 1), 0);
    // With a first argument of 0 both copy checks answer -2, which is not a finding, and the
    // recapture check still runs and gives 4.
    EXPECT_EQ(GetImageSourceType(0, 7), 4);
}

TEST_F(EngineSecurity, RecaptureJudgesTheKeptSourceImage) {
    Write("moire_model.bin", "moire 0\nwidth 32 2\n");
    EXPECT_EQ(MainProcess.MoirePredict(0), -1);
    std::vector<std::string> rows(24, std::string(30 * 3 + 2, '\x50'));
    const std::string bmp = pxtest::BmpBytes(30, 24, rows, pxtest::BmpOptions());
    pxtest::TempDir dir;
    ASSERT_TRUE(pxtest::WriteFileBytes(dir.file("card.bmp"), bmp));
    std::wstring path = Wide(dir.file("card.bmp"));
    ASSERT_EQ(LoadImageToMemory(&path[0], 1), 0);
    // The working image differs: the kept source is judged.
    MainProcess.m_vecImages[0].imgWork.Init(50, 10, 8, 300);
    EXPECT_EQ(MainProcess.MoirePredict(0), 2);
    // The plug-in logs the width and height it was given. The 30 columns arrive as 32, rounded up
    // to a multiple of four, and that width is the one for which the model text sets the answer 2.
    EXPECT_EQ(MoireLog(), "32 24\n");

    // Without a kept source the working image is judged instead: its 50 columns are logged as 52,
    // no rule matches that width, and the answer is 0.
    MainProcess.m_imgKeptSource.Unload();
    EXPECT_EQ(MainProcess.MoirePredict(0), 0);
    EXPECT_EQ(MoireLog(), "32 24\n52 10\n");
}

// An absent model file and one the plug-in rejects both give -3. The failure is not remembered, so
// a good file written afterwards works without a restart.
TEST_F(EngineSecurity, RecaptureModelRefused) {
    Load(40, 30, 8, 1, 1);
    EXPECT_EQ(MainProcess.MoirePredict(0), -3);
    Write("moire_model.bin", "unknown\n");
    EXPECT_EQ(MainProcess.MoirePredict(0), -3);
    Write("moire_model.bin", "moire 3\n");
    EXPECT_EQ(MainProcess.MoirePredict(0), 3);
}

// Model and image are as good as in the tests that get a label, and nothing here removes the
// plug-in. The test holds only in a run that is set up without it.
TEST_F(EngineSecurity, RecapturePluginAbsent) {
    Write("moire_model.bin", "moire 2\n");
    Load(40, 30, 8, 1, 1);
    EXPECT_EQ(MainProcess.MoirePredict(0), -2);
    // A check that could not run counts as no finding, so the combined answer is 0, not an error
    // code.
    EXPECT_EQ(GetImageSourceType(1, 4), 0);
}

// Adds nothing to the fixture but a suite name of its own, by which a run can select this test
// alone.
class MoirePluginMissingFreeModel : public EngineSecurity {};

TEST_F(MoirePluginMissingFreeModel, PluginIsRefused) {
    Write("moire_model.bin", "moire 2\n");
    Load(40, 30, 8, 1, 1);
    // The answer is the same -2 as for an absent plug-in, so callers cannot tell the two cases
    // apart.
    EXPECT_EQ(MainProcess.MoirePredict(0), -2);
}

}  // namespace
