// The exported kernel interface: selection, dispatch, result list.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "KernalTestSupport.h"
#include "kernel/OcrEngine.h"
#include "support/GrayTestSupport.h"

namespace {

using kernaltest::KernalFixture;
using kernaltest::RegionResults;
using kernaltest::TestImage;
using kernaltest::WriteText;

// KernalInit accepts neither 2 nor 99, so a loop over this list also covers selections that have
// no recogniser.
const int kMainTypes[] = {KERNAL_GRAY, KERNAL_LINE, KERNAL_DL, KERNAL_ARA, KERNAL_SVM, 2, 99};

// A loadable gray data file with one prototype.
void WriteGrayLib(const std::string& path) {
    // With a single prototype in a single cluster, 'Z' is the one code this data can answer, so
    // the tests can expect it for any crop that is recognised.
    graylib::LibModel model = pxtest::GrayIdentityModel();
    pxtest::GrayAddPrototype(&model, {}, 'Z');
    pxtest::GrayAddCentre(&model, {});
    graylib::SetClusters(&model, {{0}});
    const std::vector<uint8_t> bytes = graylib::WriteLib(model);
    ASSERT_TRUE(pxtest::WriteFileBytes(path, std::string(bytes.begin(), bytes.end())));
}

// Recognition calls take no type: they use the main and sub type last given to KernalSetParameter.
// Several recognisers can be loaded side by side, and a test has to select again before it turns
// to another one. Line requests leave their results in one shared list, which
// KernalGetRegionResult reads.
class Kernal : public KernalFixture {
protected:
    // A line recogniser (the scripted double) that answers "AB".
    void StartLine() {
        // Each line gives a code and a rectangle as left, top, right, bottom, counted from the
        // region's corner: 'B' (66) starts at 6, which becomes 16 for a region that starts at 10.
        WriteText(File("vorrecog_double.txt"), "char 65 0 0 5 5\nchar 66 6 0 9 5\n");
        ASSERT_EQ(KernalInit(KERNAL_LINE, 1, dir_.c_str()), 0);
    }
    void StartArabic() {
        kernaltest::CopyFile(kernaltest::PluginDir("double") + "libvorarabic.so", File("libvorarabic.so"));
        WriteText(File("vorarabic_double.txt"), "char 1575 1 1 4 4 0\n");
        ASSERT_EQ(DLKernalInit(KERNAL_ARA, 1, 0, 0, 0, 0, 0, dir_.c_str(), ""), 0);
    }
    TestImage gray_{40, 40, 8, 255};
    TestImage bin_{40, 40, 1, 0};
};

TEST_F(Kernal, NothingAnswersRightAfterLoading) {
    OCR_REGION region = gray_.Region(0, 0, 20, 20);
    OCR_RESULT r;
    EXPECT_EQ(KernalRecogChar(&region, &r), 1);  // gray main type, sub type -1
    EXPECT_EQ(KernalRecogRegion(&region), 1);
    // The nonzero start shows that the call writes the 0. A null buffer asks for the count alone.
    int count = 7;
    EXPECT_EQ(KernalGetRegionResult(nullptr, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(KernalSetFilterPlus(L"abc"), 0);
    EXPECT_EQ(KernalSetFilterPlus(nullptr), 0);
    for (int t : {2, 3, 6, 99}) EXPECT_EQ(KernalInit(t, 1, dir_.c_str()), 1) << t;
    for (int t : {1, 2, 10, 99}) EXPECT_EQ(DLKernalInit(t, 7, 0, 0, 0, 0, 0, dir_.c_str(), "m"), 1) << t;
}

TEST_F(Kernal, EmptyOrInvertedRectanglesAnswerOneForEveryMainType) {
    // With SVM selected, a well-formed rectangle would bring -3, so the answer 1 shows that the
    // rectangle is checked before the request is dispatched. The three rectangles below have no
    // width, no height, and a left beyond the right.
    ASSERT_EQ(KernalInit(KERNAL_SVM, 1, dir_.c_str()), 0);  // would answer -3
    OCR_RESULT r;
    for (int t : kMainTypes) {
        KernalSetParameter(t, 1, -1, -1);
        for (const tagRECT& rc : {tagRECT{5, 5, 5, 20}, tagRECT{5, 5, 20, 5}, tagRECT{9, 5, 4, 20}}) {
            OCR_REGION region = gray_.Region(rc.left, rc.top, rc.right, rc.bottom);
            EXPECT_EQ(KernalRecogChar(&region, &r), 1) << t;
        }
    }
}

TEST_F(Kernal, LineRequestsOfCharacterRecognisersEmptyTheList) {
    StartLine();
    KernalSetParameter(KERNAL_LINE, 1, -1, -1);
    OCR_REGION region = gray_.Whole();
    // Puts 'A' and 'B' into the list, so the count of 0 below shows that a refused gray request
    // clears it and leaves no earlier results for a caller to read.
    ASSERT_EQ(KernalRecogRegion(&region), 0);
    ASSERT_EQ(RegionResults().size(), 2u);
    for (int t : {KERNAL_GRAY, KERNAL_SVM}) {
        KernalSetParameter(t, 7, -1, -1);
        EXPECT_EQ(KernalRecogRegion(&region), 1);
        int count = 9;
        EXPECT_EQ(KernalGetRegionResult(nullptr, &count), 0);
        EXPECT_EQ(count, 0) << t;
    }
}

TEST_F(Kernal, ResultCopiesKeepTheCallersCount) {
    StartLine();
    KernalSetParameter(KERNAL_LINE, 1, -1, -1);
    OCR_REGION region = gray_.Region(10, 10, 30, 30);
    ASSERT_EQ(KernalRecogRegion(&region), 0);

    OCR_RESULT buf[5];
    // Marks the entries: a 16-bit code reads 0x7777 until a result is copied over it.
    std::memset(buf, 0x77, sizeof buf);
    int count = 1;  // too short: the count is answered, nothing copied
    EXPECT_EQ(KernalGetRegionResult(buf, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(buf[0].wCode[0], 0x7777);
    // With room for 5 the two results are copied and count stays 5, so it does not tell how many
    // entries are valid. A caller learns that by asking first with a null buffer or a count that
    // is too small.
    count = 5;
    EXPECT_EQ(KernalGetRegionResult(buf, &count), 0);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(buf[0].wCode[0], 'A');
    EXPECT_EQ(buf[1].wCode[0], 'B');
    EXPECT_EQ(buf[1].rc.left, 16);
    EXPECT_EQ(buf[2].wCode[0], 0x7777);  // past the results: untouched
    // Reading does not empty the list.
    EXPECT_EQ(RegionResults().size(), 2u);
}

TEST_F(Kernal, NullPointersAreRefusedWithoutTouchingMemory) {
    OCR_REGION region = gray_.Whole();
    OCR_RESULT r;
    EXPECT_EQ(KernalRecogChar(nullptr, &r), 1);
    EXPECT_EQ(KernalRecogChar(&region, nullptr), 1);
    EXPECT_EQ(KernalRecogRegion(nullptr), 1);
    OCR_RESULT buf[2];
    EXPECT_EQ(KernalGetRegionResult(buf, nullptr), 0);
    EXPECT_EQ(KernalGetRegionResult(nullptr, nullptr), 0);
    const unsigned char pixels[4] = {0, 0, 0, 0};
    EXPECT_EQ(SavePntFile(7, nullptr, pixels, 'A', 2, 2), 1);
    EXPECT_EQ(SavePntFile(7, File("s.pnt").c_str(), nullptr, 'A', 2, 2), 1);
}

TEST_F(Kernal, MainTypeNineIsNoCharacterRecogniser) {
    StartArabic();
    KernalSetParameter(KERNAL_ARA, 1, -1, -1);
    OCR_REGION region = bin_.Region(0, 0, 20, 20);
    OCR_RESULT r;
    // The Arabic recogniser is loaded and selected, so the 1 is due to the kind of request: the
    // same region is accepted as a line.
    EXPECT_EQ(KernalRecogChar(&region, &r), 1);
    EXPECT_EQ(KernalRecogRegion(&region), 0);
}

TEST_F(Kernal, FreeingByMainType) {
    WriteGrayLib(File("pntPXGEN.lib"));
    ASSERT_EQ(KernalInit(KERNAL_GRAY, 7, dir_.c_str()), 0);
    StartLine();
    StartArabic();
    OCR_REGION grayRegion = gray_.Region(2, 2, 30, 30);
    OCR_REGION binRegion = bin_.Region(0, 0, 20, 20);
    OCR_RESULT r;

    // KernalFree does not release the Arabic recogniser: it answers 1, and the line request
    // further down still succeeds.
    EXPECT_EQ(KernalFree(KERNAL_ARA, 1), 1);
    EXPECT_EQ(KernalFree(KERNAL_SVM, 1), 1);
    EXPECT_EQ(KernalFree(99, 1), 1);
    KernalSetParameter(KERNAL_ARA, 1, -1, -1);
    EXPECT_EQ(KernalRecogRegion(&binRegion), 0);

    KernalSetParameter(KERNAL_GRAY, 7, 511, 1);
    EXPECT_EQ(KernalRecogChar(&grayRegion, &r), 0);
    EXPECT_EQ(r.wCode[0], 'Z');
    EXPECT_EQ(KernalFree(KERNAL_GRAY, 7), 0);
    EXPECT_EQ(KernalRecogChar(&grayRegion, &r), 1);
    EXPECT_EQ(KernalFree(KERNAL_GRAY, 7), 0);  // not loaded: still 0
    EXPECT_EQ(KernalInit(KERNAL_GRAY, 7, dir_.c_str()), 0);

    // Everything but the Arabic recogniser (and the SVM models) goes.
    EXPECT_EQ(KernalFreeALL(), 0);
    // Gray is still selected from above, so this 1 comes from the release and not from the
    // selection.
    EXPECT_EQ(KernalRecogChar(&grayRegion, &r), 1);
    KernalSetParameter(KERNAL_LINE, 1, -1, -1);
    EXPECT_EQ(KernalRecogRegion(&grayRegion), 1);
    KernalSetParameter(KERNAL_ARA, 1, -1, -1);
    EXPECT_EQ(KernalRecogRegion(&binRegion), 0);
    EXPECT_EQ(RegionResults().size(), 1u);
    // Loaded again, they work again.
    EXPECT_EQ(KernalInit(KERNAL_GRAY, 7, dir_.c_str()), 0);
    EXPECT_EQ(DLKernalInit(KERNAL_LINE, 1, 0, 0, 0, 0, 0, dir_.c_str(), nullptr), 0);
    KernalSetParameter(KERNAL_GRAY, 7, 511, 1);
    EXPECT_EQ(KernalRecogChar(&grayRegion, &r), 0);
    KernalSetParameter(KERNAL_LINE, 1, -1, -1);
    EXPECT_EQ(KernalRecogRegion(&grayRegion), 0);
}

TEST_F(Kernal, GrayCharactersInsideTheImageOnly) {
    WriteGrayLib(File("pntPXGEN.lib"));
    ASSERT_EQ(KernalInit(KERNAL_GRAY, 7, dir_.c_str()), 0);
    KernalSetParameter(KERNAL_GRAY, 7, 511, 1);
    OCR_RESULT r;
    // Each rectangle is well formed and leaves the 40 by 40 image on one side only, by one or two
    // pixels, so each of the four limits is tested by itself.
    for (const tagRECT& rc : {tagRECT{-2, 0, 10, 10}, tagRECT{0, -1, 10, 10}, tagRECT{30, 0, 41, 10},
                              tagRECT{0, 30, 10, 41}}) {
        OCR_REGION region = gray_.Region(rc.left, rc.top, rc.right, rc.bottom);
        EXPECT_EQ(KernalRecogChar(&region, &r), 1);
    }
}

TEST_F(Kernal, SamplesOnlyThroughTheGrayMainType) {
    WriteGrayLib(File("pntPXGEN.lib"));
    ASSERT_EQ(KernalInit(KERNAL_GRAY, 7, dir_.c_str()), 0);
    const unsigned char pixels[6] = {1, 2, 3, 4, 5, 6};
    const std::string path = File("samples.pnt");
    // SavePntFile gets the sub type as an argument but depends on the selected main type. With SVM
    // selected it answers 1 and writes nothing, although gray sub type 7 is loaded.
    KernalSetParameter(KERNAL_SVM, 7, -1, -1);
    EXPECT_EQ(SavePntFile(7, path.c_str(), pixels, 'A', 2, 3), 1);
    EXPECT_TRUE(pxtest::ReadFileBytes(path).empty());
    KernalSetParameter(KERNAL_GRAY, 7, -1, -1);
    EXPECT_EQ(SavePntFile(7, path.c_str(), pixels, 'A', 2, 3), 0);
    EXPECT_EQ(pxtest::ReadFileBytes(path).size(), 12u);
    EXPECT_EQ(SavePntFile(11, path.c_str(), pixels, 'A', 2, 3), 1);  // not loaded
}

TEST_F(Kernal, OcrEngineForwards) {
    EXPECT_EQ(COcrEngine::Init(), 1);
    WriteGrayLib(File("pntPXGEN.lib"));
    EXPECT_EQ(COcrEngine::LoadOneKenal(KERNAL_GRAY, 7, dir_.c_str()), 0);
    EXPECT_EQ(COcrEngine::SetParameter(KERNAL_GRAY, 7, 511, 1), 0);
    OCR_REGION region = gray_.Region(0, 0, 20, 20);
    OCR_RESULT r;
    EXPECT_EQ(COcrEngine::RecogOneChar(region, r), 0);
    EXPECT_EQ(r.wCode[0], 'Z');
    EXPECT_EQ(COcrEngine::FilterPlus(L"x"), 0);
    // The gray recogniser is loaded and has just answered a character, yet it takes no line
    // requests; the list is empty afterwards, as the count shows.
    EXPECT_EQ(COcrEngine::RecogOneRegion(region), 1);
    int count = 3;
    EXPECT_EQ(COcrEngine::GetRegionResult(nullptr, count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(COcrEngine::FreeOneKenal(KERNAL_GRAY, 7), 0);
    EXPECT_EQ(COcrEngine::RecogOneChar(region, r), 1);
    EXPECT_EQ(COcrEngine::LoadOneKenal(KERNAL_GRAY, 7, dir_.c_str()), 0);
    EXPECT_EQ(COcrEngine::FreeKernalAll(), 0);
    EXPECT_EQ(COcrEngine::RecogOneChar(region, r), 1);

    // The deep-learning selection routes lines by engine (nID, nIndex).
    StartArabic();
    // StartArabic loaded its recogniser through the exported DLKernalInit, and COcrEngine can
    // select and use it, so both work on the same kernel state.
    EXPECT_EQ(COcrEngine::DLSetParameter(KERNAL_ARA, 1, 0, 0, 0, 0, 0, -1, 0), 0);
    OCR_REGION binRegion = bin_.Whole();
    EXPECT_EQ(COcrEngine::RecogOneRegion(binRegion), 0);
    count = 0;
    EXPECT_EQ(COcrEngine::GetRegionResult(nullptr, count), 0);
    // The Arabic script holds a single char line, hence one result.
    EXPECT_EQ(count, 1);
}

}  // namespace
