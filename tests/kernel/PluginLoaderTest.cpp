// The three line-recogniser loaders against the scripted doubles.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "KernalTestSupport.h"
#include "kernel/DLRecogKernel.h"
#include "kernel/GrayAra.h"
#include "kernel/Tesseract400.h"

namespace {

using kernaltest::CopyFile;
using kernaltest::KernalFixture;
using kernaltest::PluginDir;
using kernaltest::ReadLines;
using kernaltest::RegionResults;
using kernaltest::TestImage;
using kernaltest::WriteText;

// Holds a plug-in opened by path: while it is open, a bare-name dlopen of
// its name finds it instead of searching the library path.
class Preloaded {
public:
    // RTLD_NOW resolves undefined symbols at once, so an unusable library gives a null handle
    // here, which ok() reports, and not a crash at some later call. RTLD_LOCAL keeps its symbols
    // from satisfying those of libraries loaded afterwards.
    explicit Preloaded(const std::string& path) : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~Preloaded() { Close(); }
    bool ok() const { return m_handle != nullptr; }
    void Close() {
        if (m_handle) dlclose(m_handle);
        // Clearing the handle lets Close() be called by hand and again by the destructor without
        // giving up a reference twice.
        m_handle = nullptr;
    }

private:
    void* m_handle;
};

bool IsOpen(const char* name) {
    // RTLD_NOLOAD never maps the library; it succeeds only if the library is already in the
    // process. Success still adds a reference, which must be given back or this check itself would
    // keep the library loaded.
    void* h = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

// ---- libvorrecog.so ---------------------------------------------------------

class LineLoader : public KernalFixture {
protected:
    // The double is steered through this file in the kernel directory and answers through the log
    // beside it, so a test must write the script before the call it is meant to affect.
    void Script(const std::string& text) { WriteText(File("vorrecog_double.txt"), text); }
    std::vector<std::string> Log() { return ReadLines(File("vorrecog_log.txt")); }
    // Selects the sub type even when the start-up failed, so a test can go straight on to
    // KernalRecogRegion and see the refusal. Only the start-up's code is returned.
    int Start(int subType = 2) {
        const int rc = KernalInit(KERNAL_LINE, subType, dir_.c_str());
        KernalSetParameter(KERNAL_LINE, subType, -1, -1);
        return rc;
    }
};

// Five scripted characters give three results: the first and last spaces go, the middle one stays.
// Its scripted box 0 0 1 1 is discarded for one built from A and B.
TEST_F(LineLoader, SpacesAtTheEndsAreDroppedAndInsideBoxedBetweenNeighbours) {
    Script("char 32 0 0 2 2\n"
           "char 65 10 3 20 30\n"
           "char 32 0 0 1 1\n"
           "char 66 25 1 35 28\n"
           "char 32 40 0 44 30\n");
    ASSERT_EQ(Start(), 0);
    TestImage image(100, 60, 8, 255);
    OCR_REGION region = image.Region(7, 11, 80, 50);
    ASSERT_EQ(KernalRecogRegion(&region), 0);
    const std::vector<OCR_RESULT> r = RegionResults();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(kernaltest::Codes(r), u"A B");
    // Boxes move by the region's left and top.
    EXPECT_EQ(r[0].rc.left, 17);
    // A's scripted box 10 3 20 30 plus the region's corner (7, 11) gives 17 14 27 41.
    EXPECT_EQ(r[0].rc.top, 14);
    EXPECT_EQ(r[0].rc.right, 27);
    EXPECT_EQ(r[0].rc.bottom, 41);
    // The space: from A's right to B's left, the smaller top, the larger bottom.
    EXPECT_EQ(r[1].rc.left, 27);
    EXPECT_EQ(r[1].rc.right, 32);
    // B's box becomes 32 12 42 39, so the space takes its top 12 from B and its bottom 41 from A.
    EXPECT_EQ(r[1].rc.top, 12);
    EXPECT_EQ(r[1].rc.bottom, 41);
    for (const OCR_RESULT& res : r)
        for (int k = 0; k < 10; ++k) {
            // All ten candidate slots repeat the one code, with scores rising in steps of 50 from
            // 50 to 500.
            EXPECT_EQ(res.wCode[k], res.wCode[0]);
            EXPECT_EQ(res.wScore[k], 50 * (k + 1));
        }
    // The plug-in got the rectangle as a contiguous image.
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "init 2");
    // The size is that of the rectangle, not of the 100 by 60 image: 80 - 7 = 73 and 50 - 11 = 39.
    EXPECT_EQ(log[1], "recog 2 73 39");
}

TEST_F(LineLoader, BinaryRegionsAreUnpackedBlackToZero) {
    ASSERT_EQ(Start(), 0);
    TestImage black(64, 20, 1, 0xFF);
    // Left edge 3 is not on a byte boundary, so the unpacking has to start inside a byte. The
    // rectangle is 37 by 10, one output byte per pixel and no row padding.
    OCR_REGION region = black.Region(3, 2, 40, 12);
    ASSERT_EQ(KernalRecogRegion(&region), 0);
    // No script was written, so the double reports no characters; recognition still succeeds with
    // an empty result.
    EXPECT_TRUE(RegionResults().empty());
    EXPECT_EQ(pxtest::ReadFileBytes(File("vorrecog_image.bin")), std::string(37 * 10, '\0'));

    // One black pixel per row at column 5 + row, the rest white.
    TestImage sparse(64, 20, 1, 0x00);
    // The leftmost pixel is the highest bit of its byte. In row 3 the pixel is at column 8, which
    // is byte 1 with mask 0x80.
    for (int y = 0; y < 20; ++y) sparse.rows[static_cast<size_t>(y)][(5 + y) / 8] |= 0x80 >> ((5 + y) % 8);
    region = sparse.Region(4, 0, 30, 20);
    ASSERT_EQ(KernalRecogRegion(&region), 0);
    const std::string bytes = pxtest::ReadFileBytes(File("vorrecog_image.bin"));
    // The size also shows that the file holds only the latest image and was not appended to.
    ASSERT_EQ(bytes.size(), 26u * 20u);
    // The region starts at column 4, so the black pixel at column 5 + y lands at x = y + 1. In the
    // last row that is 20, still inside the 26 columns.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 26; ++x)
            ASSERT_EQ(static_cast<unsigned char>(bytes[static_cast<size_t>(y * 26 + x)]), x == y + 1 ? 0 : 255)
                << x << "," << y;
}

TEST_F(LineLoader, RefusalsAndEngineLifetime) {
    TestImage gray(50, 20, 8, 255);
    OCR_REGION region = gray.Whole();
    KernalSetParameter(KERNAL_LINE, 2, -1, -1);
    EXPECT_EQ(KernalRecogRegion(&region), 1);  // nothing loaded

    // For this plug-in a start value of 0 means failure, which the loader turns into its own code
    // 2. The engine then counts as not started, so the later Start() tries again.
    Script("init 0\n");
    EXPECT_EQ(Start(), 2);
    EXPECT_EQ(KernalRecogRegion(&region), 1);
    Script("init 1\nchar 65 1 1 5 5\n");
    EXPECT_EQ(Start(), 0);
    EXPECT_EQ(Start(), 0);  // already there: no second engine
    EXPECT_EQ(KernalRecogRegion(&region), 0);
    EXPECT_EQ(RegionResults().size(), 1u);

    KernalSetParameter(KERNAL_LINE, 3, -1, -1);
    EXPECT_EQ(KernalRecogRegion(&region), 1);  // no engine for sub type 3
    KernalSetParameter(KERNAL_LINE, 2, -1, -1);
    TestImage color(50, 20, 24, 255);
    OCR_REGION colorRegion = color.Whole();
    // Colour gets code 2, while a missing engine or a bad rectangle gets 1.
    EXPECT_EQ(KernalRecogRegion(&colorRegion), 2);
    // One rectangle for each limit: left below 0, right past the width of 50, bottom past the
    // height of 20, and an empty one whose left equals its right.
    for (const tagRECT& rc : {tagRECT{-1, 0, 10, 10}, tagRECT{0, 0, 51, 10}, tagRECT{0, 0, 10, 21},
                              tagRECT{5, 5, 5, 10}}) {
        OCR_REGION bad = gray.Region(rc.left, rc.top, rc.right, rc.bottom);
        EXPECT_EQ(KernalRecogRegion(&bad), 1);
    }

    EXPECT_EQ(KernalFree(KERNAL_LINE, 2), 0);
    // Freeing the only engine also lets go of the library, so the next recognition is refused as
    // if nothing had been loaded.
    EXPECT_FALSE(IsOpen("libvorrecog.so"));
    EXPECT_EQ(KernalRecogRegion(&region), 1);
    const std::vector<std::string> log = Log();
    // The refusals never reached the plug-in.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "init 2");
    EXPECT_EQ(log[1], "init 2");
    EXPECT_EQ(log[2], "recog 2 50 20");
    EXPECT_EQ(log[3], "release 2");
}

TEST_F(LineLoader, EachEngineKeepsTheDirectoryItWasStartedWith) {
    // The double keeps the directory pointer; starting a second sub type
    // from another directory must not change the first one's.
    const std::string first = File("the-first-kernel-folder/");
    const std::string second = File("k2/");
    ASSERT_EQ(mkdir(first.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(second.c_str(), 0755), 0);
    WriteText(first + "vorrecog_double.txt", "char 65 1 1 5 5\n");
    WriteText(second + "vorrecog_double.txt", "char 66 1 1 5 5\n");
    ASSERT_EQ(KernalInit(KERNAL_LINE, 2, first.c_str()), 0);
    ASSERT_EQ(KernalInit(KERNAL_LINE, 3, second.c_str()), 0);
    TestImage gray(50, 20, 8, 255);
    OCR_REGION region = gray.Whole();
    // Sub type 2 is used only after sub type 3 has started. In the other order a directory shared
    // by both engines would go unnoticed.
    KernalSetParameter(KERNAL_LINE, 2, -1, -1);
    ASSERT_EQ(KernalRecogRegion(&region), 0);
    EXPECT_EQ(kernaltest::Codes(RegionResults()), u"A");
    KernalSetParameter(KERNAL_LINE, 3, -1, -1);
    ASSERT_EQ(KernalRecogRegion(&region), 0);
    EXPECT_EQ(kernaltest::Codes(RegionResults()), u"B");
    EXPECT_EQ(KernalFree(KERNAL_LINE, 2), 0);
    // Both the recognition and the release must be logged in the first directory, so the path has
    // to stay valid until the engine is released.
    const std::vector<std::string> log = ReadLines(first + "vorrecog_log.txt");
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1], "recog 2 50 20");
    EXPECT_EQ(log[2], "release 2");
}

TEST_F(LineLoader, MissingEntryPointLeavesItUnloadedUntilALaterStartUp) {
    {
        // The loader opens the library by its bare name, so holding the broken one open under that
        // name makes the loader pick it up. The block ends before the second Start(), since the
        // broken library would otherwise still be found.
        Preloaded broken(PluginDir("broken") + "libvorrecog.so");
        ASSERT_TRUE(broken.ok());
        EXPECT_EQ(Start(), 1);
        EXPECT_TRUE(Log().empty());  // InitRecog never ran
    }
    EXPECT_EQ(Start(), 0);
    // Start-up succeeds only if the failed attempt kept no reference to the broken library and did
    // not remember the failure.
    EXPECT_TRUE(IsOpen("libvorrecog.so"));
}

// ---- libvordeep.so ----------------------------------------------------------

class DeepLoader : public KernalFixture {
protected:
    // The base SetUp must run first because it fills dir_, on which File() depends. The model file
    // has to exist too: a start-up with a model name that has no file is refused.
    void SetUp() override {
        KernalFixture::SetUp();
        ASSERT_EQ(mkdir(File("DLKernel").c_str(), 0755), 0);
        WriteText(File("DLKernel/line.txt"), "model\n");
    }
    // This plug-in is handed the DLKernel subdirectory and not the kernel directory itself, so its
    // script and log live there.
    void Script(const std::string& text) { WriteText(File("DLKernel/vordeep_double.txt"), text); }
    std::vector<std::string> Log() { return ReadLines(File("DLKernel/vordeep_log.txt")); }
    int Start(int nID = 3, int nIndex = 1, const char* model = "line") {
        // The numbers given here, 7 8 9, differ from the 4 5 6 set next, so the log can show which
        // of them reached the plug-in.
        const int rc = DLKernalInit(KERNAL_DL, 0, nID, nIndex, 7, 8, 9, dir_.c_str(), model);
        DLKernalSetParameter(KERNAL_DL, 0, nID, nIndex, 4, 5, 6, -1, 0);
        return rc;
    }
};

TEST_F(DeepLoader, TextAndScoresBecomeUnboxedResults) {
    // Scores outside 0..1 are held to it.
    Script("text Ab 1xy\nscore 0.25 0.9 1 0 1.5 -0.5\n");
    ASSERT_EQ(Start(), 0);
    TestImage color(40, 12, 24, 200);
    OCR_REGION region = color.Region(5, 5, 6, 6);  // the rectangle is not used
    ASSERT_EQ(KernalRecogRegion(&region), 0);
    const std::vector<OCR_RESULT> r = RegionResults();
    ASSERT_EQ(kernaltest::Codes(r), u"Ab 1xy");
    // A result's score is 100 minus the plug-in's score in percent, so lower is better: 0.25 gives
    // 75 and 0.9 gives 10. 1.5 is held to 1 and gives 0; -0.5 is held to 0 and gives 100.
    const uint16_t scores[] = {75, 10, 0, 100, 0, 100};
    for (size_t i = 0; i < r.size(); ++i) {
        // This plug-in reports no positions, so every character gets the same 0 0 1 1 box. Spaces
        // in the text are kept as ordinary results.
        EXPECT_EQ(r[i].rc.left, 0);
        EXPECT_EQ(r[i].rc.top, 0);
        EXPECT_EQ(r[i].rc.right, 1);
        EXPECT_EQ(r[i].rc.bottom, 1);
        EXPECT_EQ(r[i].wScore[0], scores[i]) << i;
        EXPECT_EQ(r[i].wScore[1], 100);
        EXPECT_EQ(r[i].wCode[1], 0);
    }
    // The whole image went over as it is, after the parameters.
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "init 3 1 " + dir_ + "DLKernel/");
    EXPECT_EQ(log[1], "set 3 1 4 5 6");
    // The size is the full 40 by 12 although the region asked for one pixel. The last number is
    // the room in the text buffer, in characters.
    EXPECT_EQ(log[2], "recog 3 1 40 12 " + std::to_string(color.bytesPerLine) + " 256");
    EXPECT_EQ(pxtest::ReadFileBytes(File("DLKernel/vordeep_image.bin")),
              std::string(color.data.begin(), color.data.end()));
}

TEST_F(DeepLoader, GrayImagesAreWidenedRowByRow) {
    Script("text A\n");
    ASSERT_EQ(Start(), 0);
    // Rows longer than the widened image's source rows need.
    TestImage gray(5, 3, 8, 0, 12);
    // The stride is 20: 5 pixels padded to 8, plus 12 extra. The 0xEE filler would show up in the
    // output if the widening stepped through the source by anything but its real stride.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < gray.bytesPerLine; ++x)
            gray.rows[static_cast<size_t>(y)][x] = static_cast<unsigned char>(x < 5 ? 10 * y + x : 0xEE);
    OCR_REGION region = gray.Whole();
    ASSERT_EQ(KernalRecogRegion(&region), 0);
    EXPECT_EQ(RegionResults().size(), 1u);
    const std::vector<std::string> log = Log();
    EXPECT_EQ(log.back(), "recog 3 1 5 3 16 256");  // 24-bit rows: 15 bytes padded to 16
    const std::string bytes = pxtest::ReadFileBytes(File("DLKernel/vordeep_image.bin"));
    ASSERT_EQ(bytes.size(), 48u);
    // Each gray value is repeated in all three channels. For y = 2, x = 4, c = 1 the byte at 32 +
    // 12 + 1 = 45 must be 24. The padding byte that ends each row is not checked.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(static_cast<unsigned char>(bytes[static_cast<size_t>(16 * y + 3 * x + c)]), 10 * y + x);
}

TEST_F(DeepLoader, EmptyAndUnterminatedTexts) {
    TestImage color(20, 10, 24, 0);
    OCR_REGION region = color.Whole();
    Script("text \n");
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(KernalRecogRegion(&region), 0);
    // Starts away from 0, so the check below proves that the call wrote the count.
    int count = 5;
    EXPECT_EQ(KernalGetRegionResult(nullptr, &count), 0);
    EXPECT_EQ(count, 0);

    // No terminator: the buffer's 256 characters and no more.
    Script("fill 256 88\n");
    EXPECT_EQ(KernalRecogRegion(&region), 0);
    const std::vector<OCR_RESULT> r = RegionResults();
    ASSERT_EQ(r.size(), 256u);
    EXPECT_EQ(r.back().wCode[0], 'X');
    EXPECT_EQ(r.back().wScore[0], 100);  // no score given
}

TEST_F(DeepLoader, StartUpAndRecognitionFailures) {
    TestImage color(20, 10, 24, 0);
    OCR_REGION region = color.Whole();
    DLKernalSetParameter(KERNAL_DL, 0, 3, 1, 0, 0, 0, -1, 0);
    EXPECT_EQ(KernalRecogRegion(&region), 2);  // no engine yet

    // No DLKernel/missing.txt exists, so the start-up is refused; an overlong model name gets the
    // same code.
    EXPECT_EQ(Start(3, 1, "missing"), 1);
    EXPECT_EQ(Start(3, 1, std::string(300, 'm').c_str()), 1);
    // Here a start value other than 0 is the failure and is passed on unchanged, unlike the line
    // recogniser, where 0 fails and the loader returns 2.
    Script("init 7\n");
    EXPECT_EQ(Start(), 7);
    EXPECT_EQ(KernalRecogRegion(&region), 2);
    Script("text A\n");
    EXPECT_EQ(Start(), 0);
    EXPECT_EQ(Start(), 0);  // already started
    TestImage bin(20, 10, 1, 0);
    OCR_REGION binRegion = bin.Whole();
    // One-bit images are refused; the other tests show 24-bit going over as it is and 8-bit being
    // widened.
    EXPECT_EQ(KernalRecogRegion(&binRegion), 1);
    DLKernalSetParameter(KERNAL_DL, 0, 3, 2, 0, 0, 0, -1, 0);
    EXPECT_EQ(KernalRecogRegion(&region), 2);  // engine (3, 2) not started
    DLKernalSetParameter(KERNAL_DL, 0, 3, 1, 0, 0, 0, -1, 0);
    // The copy still has its row table; a null pBits alone is enough for a refusal.
    OCR_REGION noPixels = region;
    noPixels.pBits = nullptr;
    EXPECT_EQ(KernalRecogRegion(&noPixels), 1);
    EXPECT_EQ(KernalRecogRegion(&region), 0);

    EXPECT_EQ(KernalFree(KERNAL_DL, 0), 0);
    EXPECT_FALSE(IsOpen("libvordeep.so"));
    EXPECT_EQ(KernalRecogRegion(&region), 2);
    const std::vector<std::string> log = Log();
    ASSERT_FALSE(log.empty());
    // The release is the last entry, so the recognition tried after it never reached the plug-in.
    EXPECT_EQ(log.back(), "uninit 3 1");
}

TEST_F(DeepLoader, MissingEntryPointLeavesItUnloadedUntilALaterStartUp) {
    {
        // Same arrangement as in the line recogniser's test: the broken library must be closed
        // again before the second Start().
        Preloaded broken(PluginDir("broken") + "libvordeep.so");
        ASSERT_TRUE(broken.ok());
        EXPECT_EQ(Start(), 1);
    }
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(Start(), 0);
}

// ---- libvorarabic.so --------------------------------------------------------

class AraLoader : public KernalFixture {
protected:
    void SetUp() override {
        KernalFixture::SetUp();
        // Unlike the other two, this library is loaded by path from the kernel directory, so each
        // test needs its own copy there.
        CopyFile(PluginDir("double") + "libvorarabic.so", File("libvorarabic.so"));
    }
    void Script(const std::string& text) { WriteText(File("vorarabic_double.txt"), text); }
    std::vector<std::string> Log() { return ReadLines(File("vorarabic_log.txt")); }
    int Start(int subType = 2, int nID = 0) {
        const int rc = DLKernalInit(KERNAL_ARA, subType, nID, 0, 0, 0, 0, dir_.c_str(), "");
        DLKernalSetParameter(KERNAL_ARA, subType, nID, 0, 0, 0, 0, -1, 0);
        return rc;
    }
};

// Six scripted events give four results. The opening line break is dropped, the space adds
// nothing, and the later line break becomes a result of its own.
TEST_F(AraLoader, CallbacksCollectCharactersAndLineBreaks) {
    Script("line\n"
           "char 1575 50 2 60 20 7\n"
           "space\n"
           "char 1576 40 3 49 21 9 1576 1578 1579 1580 1581\n"
           "line\n"
           "char 1577 30 4 39 22 11\n");
    ASSERT_EQ(Start(), 0);
    TestImage bin(80, 30, 1, 0);
    OCR_REGION region = bin.Region(10, 1, 70, 25);
    ASSERT_EQ(KernalRecogRegion(&region), 0);
    const std::vector<OCR_RESULT> r = RegionResults();
    ASSERT_EQ(r.size(), 4u);  // no line break before the first character
    EXPECT_EQ(r[0].wCode[0], 1575);
    EXPECT_EQ(r[0].wScore[0], 7);
    EXPECT_EQ(r[0].wCode[1], 0);
    // The boxes are passed on as the plug-in gave them; the region's corner (10, 1) is not added.
    EXPECT_EQ(r[0].rc.left, 50);
    EXPECT_EQ(r[0].rc.bottom, 20);
    // A candidate list replaces the first five candidates, scores 0.
    const uint16_t cands[] = {1576, 1578, 1579, 1580, 1581};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(r[1].wCode[k], cands[k]);
        EXPECT_EQ(r[1].wScore[k], 0);
    }
    EXPECT_EQ(r[1].wCode[5], 0);
    // A line break is stored as the single code 0x0A0D with an empty box, and it counts in
    // m_nRecog like a character.
    EXPECT_EQ(r[2].wCode[0], 0x0A0D);
    EXPECT_EQ(r[2].rc.left, 0);
    EXPECT_EQ(r[2].rc.right, 0);
    EXPECT_EQ(r[3].wCode[0], 1577);
    EXPECT_EQ(CGrayAra::m_nRecog, 4);

    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "start 0 2 0");
    // The plug-in gets the size of the whole image and the rectangle separately, not a cut-out as
    // the line recogniser does.
    EXPECT_EQ(log[1], "region 80 30 10 1 70 25 0 1 0 0 5");
}

TEST_F(AraLoader, IdOneExchangesRectanglesEndForEnd) {
    Script("char 65 1 1 2 2 0\nchar 66 3 3 4 4 0\nchar 67 5 5 6 6 0\n");
    ASSERT_EQ(Start(2, 1), 0);
    TestImage bin(20, 20, 1, 0);
    OCR_REGION region = bin.Whole();
    ASSERT_EQ(KernalRecogRegion(&region), 0);
    const std::vector<OCR_RESULT> r = RegionResults();
    ASSERT_EQ(kernaltest::Codes(r), u"ABC");
    // Only the boxes change places, the codes stay in order: A gets C's box, C gets A's, and B in
    // the middle keeps its own.
    EXPECT_EQ(r[0].rc.left, 5);
    EXPECT_EQ(r[1].rc.left, 3);
    EXPECT_EQ(r[2].rc.left, 1);
    EXPECT_EQ(r[2].rc.bottom, 2);
}

TEST_F(AraLoader, RefusalsAndFailedRecognition) {
    TestImage bin(20, 20, 1, 0);
    OCR_REGION region = bin.Whole();
    KernalSetParameter(KERNAL_ARA, 2, -1, -1);
    EXPECT_EQ(KernalRecogRegion(&region), 1);  // not started

    // The plug-in's start code 5 is not passed on; the loader answers 2 and the sub type stays
    // unstarted.
    Script("start 5\n");
    EXPECT_EQ(Start(), 2);
    EXPECT_EQ(KernalRecogRegion(&region), 1);
    Script("region 3\nchar 65 1 1 2 2 0\n");
    EXPECT_EQ(Start(), 0);
    EXPECT_EQ(Start(), 0);  // the started sub type: no second start
    // A failed recognition still hands over what was collected.
    EXPECT_EQ(KernalRecogRegion(&region), 1);
    EXPECT_EQ(RegionResults().size(), 1u);
    TestImage gray(20, 20, 8, 0);
    OCR_REGION grayRegion = gray.Whole();
    EXPECT_EQ(KernalRecogRegion(&grayRegion), 2);
    // The right edge 21 is one past the width of 20.
    OCR_REGION outside = bin.Region(0, 0, 21, 5);
    EXPECT_EQ(KernalRecogRegion(&outside), 1);
    KernalSetParameter(KERNAL_ARA, 4, -1, -1);
    EXPECT_EQ(KernalRecogRegion(&region), 1);  // another sub type

    // Starting another sub type replaces the started one.
    Script("");
    EXPECT_EQ(Start(4), 0);
    EXPECT_EQ(KernalRecogRegion(&region), 0);
    KernalSetParameter(KERNAL_ARA, 2, -1, -1);
    // Only one sub type is started at a time, so sub type 2 would need a new start-up.
    EXPECT_EQ(KernalRecogRegion(&region), 1);
    const std::vector<std::string> log = Log();
    // The failed start and the successful one; the repeated Start() added none.
    EXPECT_EQ(std::count(log.begin(), log.end(), "start 0 2 0"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "start 0 4 0"), 1);

    // Neither freeing call reaches it.
    EXPECT_EQ(KernalFree(KERNAL_ARA, 4), 1);
    EXPECT_EQ(KernalFreeALL(), 0);
    KernalSetParameter(KERNAL_ARA, 4, -1, -1);
    EXPECT_EQ(KernalRecogRegion(&region), 0);
    KernalResetState();
    EXPECT_EQ(ReadLines(File("vorarabic_log.txt")).back(), "end");
}

TEST_F(AraLoader, LoadedFromTheKernelDirectoryWithEveryEntryPoint) {
    CopyFile(PluginDir("broken") + "libvorarabic.so", File("libvorarabic.so"));
    EXPECT_EQ(Start(), 1);
    EXPECT_TRUE(Log().empty());
    // The same path now holds a complete library, and the earlier failure must not stop it from
    // being loaded.
    CopyFile(PluginDir("double") + "libvorarabic.so", File("libvorarabic.so"));
    EXPECT_EQ(Start(), 0);

    // No such file, and a directory too long for the path buffer.
    KernalResetState();
    pxtest::TempDir empty;
    EXPECT_EQ(DLKernalInit(KERNAL_ARA, 2, 0, 0, 0, 0, 0, (empty.path() + "/").c_str(), ""), 1);
    const std::string longDir = dir_ + std::string(250, 'a') + "/";
    EXPECT_EQ(DLKernalInit(KERNAL_ARA, 2, 0, 0, 0, 0, 0, longDir.c_str(), ""), 1);
}

}  // namespace
