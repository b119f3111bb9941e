/*
 * Exercises image choice by light type, character and region recognition, and the repair of
 * recognised text against a character pattern. The kernel tests share process-wide state:
 * SetEngineDirectory fills a static buffer and SetDLKernalInfoType is static too, so the fixtures
 * and tests reset this state around their work. Deep-learning entries run through a plug-in double
 * that answers from a script file and writes a log, and the tests read both the results and that
 * log. The pattern tests need no kernel: they build result vectors, run the repair and compare the
 * first candidates as text.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "locate/Base.h"
#include "locate/LocateSupport.h"
#include "locate/Recog.h"
#include "template/TemplateTesting.h"
#include "template/records/DLKernalInfo.h"

namespace {

using libPelvarodinex::CBase;
using libPelvarodinex::CDLKernalInfo;
using libPelvarodinex::CKernalInfo;
using libPelvarodinex::CRecog;
using libPelvarodinex::CRecogInfo;
using libPelvarodinex::CRegionKernalInfo;
using libPelvarodinex::CRegionRecogInfo;
using locatetest::KernelTest;

OCR_RESULT Result(uint16_t code, int left = 0, int width = 10) {
    OCR_RESULT r;
    // Zeroing the whole struct, padding included, lets SameResults compare raw bytes. It also
    // leaves candidates 1 and up at code 0, which the repair treats as unfilled.
    std::memset(&r, 0, sizeof r);
    r.rc = tagRECT{left, 0, left + width, 20};
    r.wCode[0] = code;
    r.wScore[0] = 100;
    return r;
}

// Boxes start 12 pixels apart, so the default width of 10 leaves a gap of 2: "AB" gives 0 to 10
// and 12 to 22.
std::vector<OCR_RESULT> Results(const std::wstring& text, int width = 10) {
    std::vector<OCR_RESULT> out;
    for (size_t i = 0; i < text.size(); ++i)
        out.push_back(Result(static_cast<uint16_t>(text[i]), static_cast<int>(i) * 12, width));
    return out;
}

// Reads candidate 0 only, so a repair shows up here once the new code has reached the first slot.
std::wstring Best(const std::vector<OCR_RESULT>& results) {
    std::wstring s;
    for (const OCR_RESULT& r : results) s += static_cast<wchar_t>(r.wCode[0]);
    return s;
}

// Compares every byte, so a changed score, box or lower candidate counts as a difference too. The
// empty test comes before memcmp because an empty vector may hand out a null pointer, which memcmp
// must not be given.
bool SameResults(const std::vector<OCR_RESULT>& a, const std::vector<OCR_RESULT>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(OCR_RESULT)) == 0);
}

// nRecogType 1 marks a single-character kernel; the region calls refuse it until a test sets it to
// 0. nRecogImgeType 0 picks the record's imgGray, the image these tests fill.
CKernalInfo OcrBCharKernel() {
    CKernalInfo k;
    k.kernalMainType = 1;
    k.nKernalSubType = 23;
    k.nFilterType = 511;
    k.nRecogType = 1;
    k.nRecogImgeType = 0;
    return k;
}

TEST(BaseImages, LightTypesChooseImages) {
    CRawImage visible = pxtest::GrayImage(4, 4, 255), infrared = pxtest::GrayImage(4, 4, 255);
    visible.m_nLightType = LIGHT_VISIBLE;
    infrared.m_nLightType = LIGHT_INFRARED;
    CBase base;
    base.SetFullImage(visible);
    base.SetFullImage(infrared);
    std::vector<int> indexes;
    std::vector<LIGHTTYPE> none{LIGHT_ULTRAVIOLET};
    base.GetProcessImageIndex(none, indexes);
    // No image has the wanted light type, so the choice falls back to every image instead of none.
    EXPECT_EQ(indexes, (std::vector<int>{0, 1}));
    std::vector<LIGHTTYPE> twice{LIGHT_INFRARED, LIGHT_ULTRAVIOLET, LIGHT_INFRARED};
    base.GetProcessImageIndex(twice, indexes);
    // One index is added per request entry that matches, so a light type asked for twice gives its
    // image twice. The ultraviolet entry adds nothing, and the fallback stays off because another
    // entry matched.
    EXPECT_EQ(indexes, (std::vector<int>{1, 1}));
    // An empty list replaces the two stored images, so even the fallback has nothing to return,
    // and the old indexes must be cleared.
    base.SetFullImage(std::vector<const CRawImage*>{});
    base.GetProcessImageIndex(twice, indexes);
    EXPECT_TRUE(indexes.empty());
}

TEST(RecogBridge, DirectoryIsKeptWholeAndCutWhenTooLong) {
    libPelvarodinex::ResetRecogStateForTesting();
    CRecog recog;
    EXPECT_EQ(CRecog::m_bInitDLL, 1);
    // The wide path is stored as UTF-8: the single character U+00E9 becomes the two bytes C3 A9.
    recog.SetEngineDirectory(L"/kernel/\x00e9/");
    EXPECT_STREQ(CRecog::lpInstallDir, "/kernel/\xc3\xa9/");
    recog.SetEngineDirectory(std::wstring(3000, L'a').c_str());
    // The cut keeps one byte for the terminating zero, so strlen stays one below the buffer size.
    EXPECT_EQ(std::strlen(CRecog::lpInstallDir), sizeof CRecog::lpInstallDir - 1);
    // The directory is static and outlives this CRecog, so the overlong path would otherwise stay
    // in place for later tests.
    libPelvarodinex::ResetRecogStateForTesting();
}

class RecogChars : public KernelTest {};

// The codes separate three outcomes: 0 for a character read, 1 for a kernel that fails, and 2 for
// a missing image or a box with nothing left inside it.
TEST_F(RecogChars, RecogCharExReadsOcrBLetterAndClampsItsBox) {
    tagRECT ink;
    CRawImage page = locatetest::CharAtCorner("A", 40, &ink);
    CRecog recog;
    OCR_RESULT r;
    ASSERT_EQ(recog.RecogCharEx(&page, r, ink), 0);
    EXPECT_EQ(r.wCode[0], 'A');
    // Reaching past the right and bottom edges: clamped, exclusive.
    ASSERT_EQ(recog.RecogCharEx(&page, r, tagRECT{ink.left, ink.top, ink.right + 300, ink.bottom + 900}), 0);
    EXPECT_EQ(r.wCode[0], 'A');
    EXPECT_EQ(r.rc.left, ink.left);
    EXPECT_EQ(r.rc.right, page.m_nWidth);
    EXPECT_EQ(r.rc.bottom, page.m_nHeight);
    // The left side equals the width, one past the last column, so clamping leaves an empty box.
    // The next box ends at -1 and fails in the same way on the other side.
    EXPECT_EQ(recog.RecogCharEx(&page, r, tagRECT{page.m_nWidth, 0, 500, 70}), 2);
    EXPECT_EQ(recog.RecogCharEx(&page, r, tagRECT{-50, 10, -1, 70}), 2);
    EXPECT_EQ(recog.RecogCharEx(nullptr, r, tagRECT{0, 0, 10, 10}), 2);
    // The gray kernel reads 8-bit images only: its failure is reported.
    CRawImage color;
    page.GrayToTrueColor(&color);
    EXPECT_EQ(recog.RecogCharEx(&color, r, ink), 1);
}

TEST_F(RecogChars, RecogCharExWithoutItsKernelFails) {
    libPelvarodinex::ResetRecogStateForTesting();
    CRecog recog;
    recog.SetEngineDirectory(L"/nonexistent/");
    CRawImage page = pxtest::GrayImage(40, 40, 255);
    OCR_RESULT r;
    // The image and box are valid here, so the answer is 1 for the kernel and not the 2 of a bad
    // box.
    EXPECT_EQ(recog.RecogCharEx(&page, r, tagRECT{0, 0, 40, 40}), 1);
}

TEST_F(RecogChars, RecogCharClampsTheInclusiveBox) {
    CRecogInfo info;
    tagRECT ink;
    info.imgGray = locatetest::CharAtCorner("K", 40, &ink);
    const int w = info.imgGray.m_nWidth, h = info.imgGray.m_nHeight;
    info.vecKernal.push_back(OcrBCharKernel());
    // Box 0 overhangs the right and bottom edges, box 1 starts just past the last column, and box
    // 2 has equal left and right sides, which counts as no width although the sides are inclusive.
    info.locateInfo.vecLocateRect = {tagRECT{ink.left, ink.top, w + 40, h + 5}, tagRECT{w, 8, w + 40, 60},
                                     tagRECT{10, 10, 10, 30}};
    CRecog recog;
    OCR_RESULT r;
    ASSERT_EQ(recog.RecogChar(info, 0, 0, r), 0);
    EXPECT_EQ(r.wCode[0], 'K');
    EXPECT_EQ(r.rc.left, ink.left);
    EXPECT_EQ(r.rc.top, ink.top);
    // Clamped sides are the last column and row, w - 1 and h - 1, whereas RecogCharEx gives the
    // width and height themselves. Mixing the two conventions shifts a box by one pixel.
    EXPECT_EQ(r.rc.right, w - 1);
    EXPECT_EQ(r.rc.bottom, h - 1);
    // RecogChar starts the kernel on demand and marks this in the caller's record, so the record
    // cannot be const.
    EXPECT_TRUE(info.vecKernal[0].bInited);
    EXPECT_EQ(recog.RecogChar(info, 1, 0, r), 2);  // wholly right of the image
    EXPECT_EQ(recog.RecogChar(info, 2, 0, r), 2);  // no width
    EXPECT_EQ(recog.RecogChar(info, 3, 0, r), 1);  // no such box
    EXPECT_EQ(recog.RecogChar(info, 0, 1, r), 1);  // no such kernel
    info.vecKernal[0].nRecogType = 0;
    EXPECT_EQ(recog.RecogChar(info, 0, 0, r), 1);  // a region kernel
    info.vecKernal[0].nRecogType = 1;
    info.vecKernal[0].nRecogImgeType = 5;          // an empty image
    EXPECT_EQ(recog.RecogChar(info, 0, 0, r), 2);
}

TEST_F(RecogChars, ClassicRegionKernels) {
    CRecogInfo info;
    info.imgGray = pxtest::GrayImage(60, 30, 255);
    info.locateInfo.nMaxElementNum = -1;
    CRecog recog;
    CKernalInfo k = OcrBCharKernel();
    // The kind of kernel is checked first: nRecogType 1 is refused with 1, while the later codes 3
    // and 4 come from a region kernel that was tried.
    EXPECT_EQ(recog.RecogRegion(info, k), 1);  // a single-character kernel
    k.nRecogType = 0;
    // Main type 1 reads no regions in the landed kernel: no characters.
    EXPECT_EQ(recog.RecogRegion(info, k), 3);
    k.kernalMainType = 4;
    EXPECT_EQ(recog.RecogRegion(info, k), 4);
    k.kernalMainType = 2;  // unknown to the kernel: it never starts
    EXPECT_EQ(recog.RecogRegion(info, k), 4);
}

// Deep-learning line kernels over the scripted plug-in double.
class DLRegions : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        libPelvarodinex::ResetTemplateStateForTesting();
        // Set after the template reset so that the reset cannot undo it. Type 1 matches the nType
        // that Entry writes; an entry with another nType finds no usable model.
        CRegionKernalInfo::SetDLKernalInfoType(1);
        const std::string model = dir.path() + "/DLKernel/";
        ASSERT_EQ(mkdir(model.c_str(), 0755), 0);
        ASSERT_TRUE(pxtest::WriteFileBytes(model + "line.txt", "model"));
        // The script makes the double answer "AB7", the three characters that the count and filter
        // checks below rely on.
        ASSERT_TRUE(pxtest::WriteFileBytes(model + "vordeep_double.txt", "text AB7\n"));
        CRecog().SetEngineDirectory(locatetest::Wide(dir.path() + "/").c_str());
        info.imgGray = pxtest::GrayImage(80, 30, 255);
        // The box is 80 x 30 like the image, and its corner (100, 200) is the offset added to
        // results in card coordinates.
        info.rcPosition = tagRECT{100, 200, 180, 230};
        info.nMaxElementNum = -1;
    }
    void TearDown() override {
        libPelvarodinex::ResetTemplateStateForTesting();
        KernelTest::TearDown();
    }
    // Builds a region kernel with one model, whose file name "line" matches the line.txt written
    // in SetUp. The ID 3 and index 0 reappear in the log lines that the tests search for.
    static CRegionKernalInfo Entry(int mainType, int subType = 0) {
        CRegionKernalInfo k;
        k.kernalMainType = mainType;
        k.nKernalSubType = subType;
        k.nRecogType = 0;
        CDLKernalInfo d;
        d.nType = 1;
        d.nID = 3;
        d.nIndex = 0;
        d.strModel = L"line";
        d.nRecogImgeType = 0;
        k.vecDLKernalInfo.push_back(d);
        return k;
    }
    // The tests take an empty log as proof that no call reached the plug-in.
    std::string Log() const { return pxtest::ReadFileBytes(dir.path() + "/DLKernel/vordeep_log.txt"); }

    pxtest::TempDir dir;
    CRegionRecogInfo info;
};

TEST_F(DLRegions, ModeDecidesWhichMainTypesRun) {
    info.vecRegionKernal = {Entry(5)};
    CRecog recog;
    // Main type 5 is passed over in this mode, so nothing runs and the result is 2; mode 2 runs
    // the same entry.
    EXPECT_EQ(recog.RecogRegionWithDL(info, CRecog::kLineKernelsOnlyMode), 2);
    EXPECT_TRUE(Log().empty());
    ASSERT_EQ(recog.RecogRegionWithDL(info, 2), 0);
    EXPECT_EQ(Best(info.vecResult), L"AB7");
    // The logged numbers are the model's ID 3 and index 0, then the image size 80 x 30.
    EXPECT_NE(Log().find("recog 3 0 80 30"), std::string::npos);
}

TEST_F(DLRegions, KernelIndexCountsSkippedEntries) {
    CRegionKernalInfo single = Entry(5);
    single.nRecogType = 1;
    CRegionKernalInfo noSub = Entry(5, -1);
    // Three entries that must be skipped precede the one that runs: a single-character kernel, a
    // sub type of -1 and main type 1.
    info.vecRegionKernal = {single, noSub, Entry(1), Entry(5)};
    CRecog recog;
    ASSERT_EQ(recog.RecogRegionWithDL(info, 0), 0);
    ASSERT_EQ(info.vecKernalIndex.size(), 3u);
    for (const auto& k : info.vecKernalIndex) {
        // The index is the position in vecRegionKernal, not a count of kernels that ran, so it is
        // 3 and not 0. There is one such record per character of "AB7".
        EXPECT_EQ(k.nKernalIndex, 3);
        EXPECT_EQ(k.nCharRatioIndex, -1);
        EXPECT_EQ(k.nConfidence, -1);
    }
    // Moved to card coordinates.
    EXPECT_GE(info.vecResult[0].rc.left, 100);
    EXPECT_GE(info.vecResult[0].rc.top, 200);
    // Only the last entry ever reached the plug-in.
    EXPECT_EQ(Log().find("init 3 0"), Log().rfind("init 3 0"));
}

TEST_F(DLRegions, SubTypeMinusOneNeverRunsAndCountsAreChecked) {
    CRecog recog;
    EXPECT_EQ(recog.RecogRegion(info, Entry(5, -1)), 1);
    EXPECT_TRUE(Log().empty());
    info.vecRegionKernal.clear();
    EXPECT_EQ(recog.RecogRegionWithDL(info, 0), 1);
    info.nMaxElementNum = 2;
    // Three characters exceed the maximum of 2, and the results are emptied along with the
    // failure. The limits are inclusive, so 3 to 3 accepts the same text below.
    EXPECT_EQ(recog.RecogRegion(info, Entry(5)), 3);
    EXPECT_TRUE(info.vecResult.empty());
    info.nMaxElementNum = 3;
    info.nMinElementNum = 3;
    EXPECT_EQ(recog.RecogRegion(info, Entry(5)), 0);
    CRegionKernalInfo filtered = Entry(5);
    filtered.strFilterPlus = L"7";
    // The filter leaves one character of "AB7", so the minimum of 3 is lowered to let it pass.
    info.nMinElementNum = 1;
    ASSERT_EQ(recog.RecogRegion(info, filtered), 0);
    EXPECT_EQ(Best(info.vecResult), L"7");
    CRegionKernalInfo otherModel = Entry(5);
    otherModel.vecDLKernalInfo[0].nType = 2;
    EXPECT_EQ(recog.RecogRegion(info, otherModel), 2);
    EXPECT_EQ(recog.RecogRegion(info, Entry(3)), 3);
}

TEST(PatternRepair, DigitWantedWhereLetterORead) {
    CRecogInfo info;
    info.bMatchRegExp = true;
    // In these patterns \D stands for a digit, the opposite of its usual regular-expression
    // meaning.
    info.charOrder = L"\\D\\D\\D";
    info.vecResult = Results(L"1O2");
    OCR_RESULT& o = info.vecResult[1];
    o.wCode[1] = 'Q';
    o.wCode[2] = '0';
    o.wScore[1] = 150;
    o.wScore[2] = 180;
    CRecog recog;
    // The second position needs a digit. 'Q' in slot 1 does not fit and '0' in slot 2 does, so
    // slots 0 and 2 change places: the score 180 moves to the front with '0', and 'O' goes to slot
    // 2.
    EXPECT_EQ(recog.ProcessRecogResult(info), 1);
    EXPECT_EQ(Best(info.vecResult), L"102");
    EXPECT_EQ(info.vecResult[1].wScore[0], 180);
    EXPECT_EQ(info.vecResult[1].wCode[2], 'O');
    EXPECT_EQ(Best(info.vecResultBeforeRepair), L"1O2");
}

TEST(PatternRepair, SingleAcceptableLiteralReplacesAndHopelessStops) {
    CRecogInfo info;
    info.bMatchRegExp = true;
    info.charOrder = L"AB-\\D";
    info.vecResult = Results(L"AB_5");
    CRecog recog;
    // Position 2 has no filled second candidate, but the pattern allows only '-' there, so the
    // literal itself is written over '_'.
    EXPECT_EQ(recog.ProcessRecogResult(info), 1);
    EXPECT_EQ(Best(info.vecResult), L"AB-5");
    // No candidate fits: the loop stops at the repeated position.
    info.vecResult = Results(L"ABXY");
    // A result of 0 does not mean unchanged text. 'X' is still replaced by the literal '-', then
    // 'Y' fails because ten digits would fit and no candidate picks one.
    EXPECT_EQ(recog.ProcessRecogResult(info), 0);
    // Unfilled candidates (code 0) are never taken for a repair.
    EXPECT_EQ(Best(info.vecResult), L"AB-Y");
}

TEST(PatternRepair, WithoutMatchingOnlyTheHyphenCheckRuns) {
    CRecogInfo info;
    info.bMatchRegExp = false;
    info.charOrder = L"\\S+-\\D+";
    // The literal is split because 'B' is a hexadecimal digit and would otherwise be read as part
    // of the escape. U+4E00 is a single horizontal stroke, easily confused with a hyphen.
    info.vecResult = Results(L"A\x4E00" L"B");
    const std::vector<OCR_RESULT> recognised = info.vecResult;
    CRecog recog;
    EXPECT_EQ(recog.ProcessRecogResult(info), 1);
    EXPECT_TRUE(SameResults(info.vecResultBeforeRepair, recognised));
    EXPECT_EQ(Best(info.vecResult), L"A-B");
    // Too few results: nothing is done.
    info.locateInfo.nMinElementNum = 4;
    // Cleared so that a copy left from the first call cannot hide whether the second call made
    // one.
    info.vecResultBeforeRepair.clear();
    EXPECT_EQ(recog.ProcessRecogResult(info), 0);
    EXPECT_TRUE(info.vecResultBeforeRepair.empty());
}

TEST(PatternRepair, EmptyPatternAfterAnotherRecordRepairsNothing) {
    CRecog recog;
    CRecogInfo first;
    first.bMatchRegExp = true;
    first.charOrder = L"\\D\\D\\D\\D\\D\\D";
    first.vecResult = Results(L"12345A");
    // The six positions want digits and 'A' has no other candidate, so this record fails and
    // leaves the object with a used pattern.
    EXPECT_EQ(recog.ProcessRecogResult(first), 0);
    CRecogInfo second;
    second.bMatchRegExp = true;
    second.vecResult = Results(L"XY");
    const std::vector<OCR_RESULT> before = second.vecResult;
    // The same object now gets a record without a pattern. Matching "XY" against the six digits of
    // the first record would be wrong, so the bytes must stay as they were.
    EXPECT_EQ(recog.ProcessRecogResult(second), 0);
    EXPECT_TRUE(SameResults(second.vecResult, before));
}

// The widths run parallel to the text and the loop indexes both with one counter, so a new case
// needs a width for each character.
struct HyphenCase {
    const wchar_t* pattern;
    std::wstring text;
    std::vector<int> widths;
    std::wstring expected;
};

TEST(HyphenCheck, NeighboursAndWidthsDecide) {
    // The check works both ways between '-' and U+4E00. Two narrow neighbours settle it as a
    // hyphen; otherwise its width is compared with the other characters. A '-' of width 30 beside
    // widths of 10 becomes U+4E00, while a U+4E00 of width 8 beside widths of 40 becomes '-'.
    const HyphenCase cases[] = {
        // Between two narrow characters, whatever its width.
        {L"\\S-\\D", L"A\x4E00" L"7", {10, 40, 10}, L"A-7"},
        {L"\\S-\\D", L"\x4E2D-\x4E2D", {40, 38, 40}, L"\x4E2D\x4E00\x4E2D"},  // wide neighbours, near the wide width
        {L"\\S-\\D", L"-AB", {10, 10, 10}, L"-AB"},                     // narrow only, close width
        {L"\\S-\\D", L"-AB", {30, 10, 10}, L"\x4E00" L"AB"},
        {L"\\S-\\D", L"\x4E00\x4E2D\x4E2D", {8, 40, 40}, L"-\x4E2D\x4E2D"},  // wide only, far from the wide width
        {L"\\S-1", L"A\x4E00" L"7", {10, 40, 10}, L"A\x4E00" L"7"},     // "-1" is no literal hyphen
        {L"\\D-\\D", L"A\x4E00" L"7", {10, 40, 10}, L"A\x4E00" L"7"},   // no class escape
    };
    for (const HyphenCase& c : cases) {
        CRecogInfo info;
        info.charOrder = c.pattern;
        int x = 0;
        for (size_t i = 0; i < c.text.size(); ++i) {
            info.vecResult.push_back(Result(static_cast<uint16_t>(c.text[i]), x, c.widths[i]));
            // Keeps a gap of 2 whatever the widths: 10, 40, 10 start at 0, 12 and 54.
            x += c.widths[i] + 2;
        }
        CRecog().ConFirmSpecialChar(info);
        EXPECT_EQ(Best(info.vecResult), c.expected) << c.pattern;
    }
}

}  // namespace
