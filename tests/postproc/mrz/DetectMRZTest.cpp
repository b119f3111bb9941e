// Two-line zone detection on drawn pages: reading, screening, deskew and
// the dark border.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "postproc/mrz/MrzRecogniser.h"
#include "kernel/KernelTesting.h"
#include "locate/Recog.h"
#include "locate/RecogTesting.h"
#include "postproc/mrz/DetectMRZ.h"
#include "support/MeasuresDraw.h"
#include "support/MrzLines.h"
#include "support/PassportPaint.h"

namespace {

using libPelvarodinex::CDetectMRZ;

// Draws pages with known zone lines and checks the detector both as a whole and step by step. The
// fixture's tests go through Process, which needs recogniser files on disk and library-wide state,
// so the fixture writes the files once and resets the state around each test. The plain tests call
// single steps, such as skew limits, border trimming, line screening and the final text check, on
// images or values made so that the expected result can be worked out by hand.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Builds the expected text the way the detector returns it, with the digit 0 for each letter O;
// comparing with the drawn lines themselves would fail.
std::wstring Zeros(std::string s) {
    for (char& c : s)
        if (c == 'O') c = '0';
    return Wide(s);
}

class DetectMrz : public ::testing::Test {
protected:
    // Runs once before the first test of the fixture, so all its tests share the same recogniser
    // files.
    static void SetUpTestSuite() { ASSERT_TRUE(mrztest::WriteRecognisers(folder().path())); }
    // The directory is created on the first call and lives until the program ends, so its path
    // stays valid for every test of the fixture.
    static pxtest::TempDir& folder() {
        static pxtest::TempDir dir;
        return dir;
    }
    // The resets come before the directory is set, so that they cannot undo it. The directory is
    // set through a temporary object that is gone after the statement, so the setting has to live
    // in shared state, which is why TearDown resets it again.
    void SetUp() override {
        KernalResetState();
        libPelvarodinex::ResetRecogStateForTesting();
        libPelvarodinex::CRecog().SetEngineDirectory(Wide(folder().path() + "/").c_str());
    }
    void TearDown() override {
        KernalResetState();
        libPelvarodinex::ResetRecogStateForTesting();
    }

    // Room counts characters without the terminator, so the buffer is one longer. The text is
    // emptied unless the answer is 1, which keeps a failed run from showing an earlier result, and
    // the returned length is kept in lastLength for the tests of short buffers.
    static int Run(CRawImage& page, std::wstring& text, int room = 200) {
        std::vector<wchar_t> buffer(static_cast<size_t>(room) + 1, L'#');
        int length = room;
        const int answer =
            CDetectMRZ().Process(page.m_lpRows, page.m_nWidth, page.m_nHeight, page.m_nBitCount, buffer.data(), length);
        text = answer == 1 ? std::wstring(buffer.data()) : std::wstring();
        lastLength = length;
        return answer;
    }
    static int lastLength;
};
int DetectMrz::lastLength = 0;

// The two lines are joined by a carriage return and a line feed, so the length is 44 + 2 + 44 = 90
// characters.
const std::wstring kExpected = Zeros(pxtest::Td3Line1()) + L"\r\n" + Zeros(pxtest::Td3Line2());

TEST_F(DetectMrz, ReadsTheTwoLinesOfEachBitCount) {
    // The name holds O's; every one comes back as the digit.
    ASSERT_NE(pxtest::Td3Line1().find('O'), std::string::npos);
    for (int bits : {8, 24, 1}) {
        pxtest::MrzPage spec;
        spec.bitCount = bits;
        CRawImage page = pxtest::DrawMrzPage(spec);
        std::wstring text;
        EXPECT_EQ(Run(page, text), 1) << bits;
        EXPECT_EQ(text, kExpected) << bits;
    }
}

TEST_F(DetectMrz, ShortBufferAndAThirdLine) {
    CRawImage page = pxtest::DrawMrzPage(pxtest::MrzPage());
    std::wstring text;
    const int n = static_cast<int>(kExpected.size());
    EXPECT_EQ(Run(page, text, n), 1);
    EXPECT_EQ(text, kExpected);
    // One character too few gives -1 and reports the needed 90, unlike the 0 for a page where no
    // zone is found.
    EXPECT_EQ(Run(page, text, n - 1), -1);
    EXPECT_EQ(lastLength, n);

    // A third line of the same kind makes the detector answer 0 instead of returning two of the
    // three.
    pxtest::MrzPage three;
    three.firstTop = 870;
    three.lines = {pxtest::Td3Line1(), pxtest::Td3Line2(), pxtest::Td3Line1("P<", "D<<", "MUSTERMANN<<ERIKA")};
    CRawImage page3 = pxtest::DrawMrzPage(three);
    EXPECT_EQ(Run(page3, text), 0);
}

TEST_F(DetectMrz, SkewedPageStillReads) {
    pxtest::MrzPage spec;
    spec.skew = 0.02;
    CRawImage page = pxtest::DrawMrzPage(spec);
    float angle = 0;
    CDetectMRZ().CalculateSkewDetectMRZ(page, angle);
    // Makes sure the drawn skew is large enough to be corrected; otherwise the read below would
    // pass without exercising the deskew.
    EXPECT_TRUE(CDetectMRZ::TurnsForSkew(angle)) << angle;
    std::wstring text;
    EXPECT_EQ(Run(page, text), 1);
    EXPECT_EQ(text, kExpected);
}

TEST(DetectMrzSkew, OnlyAMiddleBandOfAnglesIsCorrected) {
    // The sign does not matter. The lower limit lies between 0.01 and 0.02, and 0.3 is still
    // corrected while 0.31 is not.
    const std::pair<float, bool> cases[] = {{0.0f, false}, {0.01f, false}, {0.02f, true}, {-0.02f, true},
                                            {0.3f, true},  {0.31f, false}, {-0.31f, false}};
    for (const auto& c : cases) EXPECT_EQ(CDetectMRZ::TurnsForSkew(c.first), c.second) << c.first;
}

TEST(DetectMrzBorder, DarkRowsAndColumnsAreTrimmed) {
    // Binary, so that the rule sees exactly the pixels drawn: a frame of 10
    // rows on top, 5 at the bottom, 20 columns left and 7 right.
    CRawImage page;
    pxtest::MakeBinary(page, 200, 100);
    pxtest::FillBinaryRect(page, 0, 0, 200, 10);
    pxtest::FillBinaryRect(page, 0, 95, 200, 100);
    pxtest::FillBinaryRect(page, 0, 0, 20, 100);
    pxtest::FillBinaryRect(page, 193, 0, 200, 100);
    // A row three quarters dark (150 of 200, the 7 frame columns on the
    // right included) counts as dark, one less not.
    pxtest::FillBinaryRect(page, 0, 10, 143, 11);
    // This row has 142 + 7 = 149 dark pixels of 200, one short of three quarters, so it stays and
    // is the last row of the box.
    pxtest::FillBinaryRect(page, 0, 94, 142, 95);
    // The box starts with values that no result has, so a side left unset would show. Right and
    // bottom are inclusive: the right frame starts at column 193, which makes 192 the last column
    // kept.
    tagRECT box{-1, -1, -1, -1};
    EXPECT_EQ(CDetectMRZ().CalculateBlackBorderDetectMRZ(page, box), 0);
    EXPECT_EQ(box.left, 20);
    EXPECT_EQ(box.top, 11);
    EXPECT_EQ(box.right, 192);
    EXPECT_EQ(box.bottom, 94);

    CRawImage dark;
    pxtest::MakeBinary(dark, 200, 100);
    pxtest::FillBinaryRect(dark, 0, 0, 200, 100);
    // The box still holds the earlier result, so the zeros must come from this call: a page that
    // is dark throughout gives an all-zero box and still returns 0.
    EXPECT_EQ(CDetectMRZ().CalculateBlackBorderDetectMRZ(dark, box), 0);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 0);
    EXPECT_EQ(box.bottom, 0);
}

TEST_F(DetectMrz, DarkPageAndBadArgumentsFindNothing) {
    CRawImage dark;
    pxtest::MakeBinary(dark, 1600, 1200);
    pxtest::FillBinaryRect(dark, 0, 0, 1600, 1200);
    std::wstring text;
    EXPECT_EQ(Run(dark, text), 0);
    CRawImage darkGray;
    pxtest::MakeGray(darkGray, 1600, 1200, 0);
    EXPECT_EQ(Run(darkGray, text), 0);

    CRawImage page;
    pxtest::MakeGray(page, 64, 32, 255);
    wchar_t buffer[8];
    int length = 7;
    struct Case {
        int width, height, bits;
        bool rows;
    };
    // Each case spoils one argument: a zero or negative size, a bit count of 16 or 32, or missing
    // rows. The answer is the same 0 as for a page without a zone, and the length is left alone.
    const Case cases[] = {{0, 32, 8, true}, {64, -3, 8, true}, {-64, 32, 8, true}, {64, 32, 16, true},
                          {64, 32, 32, true}, {64, 32, 8, false}};
    for (const Case& c : cases)
        EXPECT_EQ(CDetectMRZ().Process(c.rows ? page.m_lpRows : nullptr, c.width, c.height, c.bits, buffer, length),
                  0)
            << c.width << " " << c.height << " " << c.bits;
    EXPECT_EQ(length, 7);
}

// A 1600 x 1200 binary page with one band of blobs per line.
struct Band {
    int height;  // of the line rectangle
    int count, blobWidth, gap;
};

CRawImage BandPage(const std::vector<Band>& bands, std::vector<tagRECT>& lines) {
    CRawImage page;
    pxtest::MakeBinary(page, 1600, 1200);
    int top = 40;
    for (const Band& b : bands) {
        for (int i = 0; i < b.count; ++i) {
            const int left = 10 + i * (b.blobWidth + b.gap);
            pxtest::FillBinaryRect(page, left, top + 2, left + b.blobWidth, top + b.height - 2);
        }
        lines.push_back(tagRECT{0, top, 1600, top + b.height});
        top += b.height + 30;
    }
    return page;
}

TEST(DetectMrzScreen, HeightCountAndSpacing) {
    // The count limits are 25 and 55, both kept. For spacing, blobs 12 wide allow a mean gap of
    // about 24, so 21 passes and 27 does not. Blobs of 6 by 36 cover 216 of 1,920,000 pixels,
    // about 1.1 ten-thousandths, which is below the two needed to count.
    struct Case {
        Band band;
        bool kept;
    };
    // Blob areas stay within 2 to 11 ten-thousandths of the page.
    const Case cases[] = {
        {{24, 30, 24, 8}, true},   // 200 per ten-thousand
        {{23, 30, 24, 8}, false},  // 191
        {{67, 30, 24, 8}, true},   // 558
        {{68, 30, 24, 8}, false},  // 566
        {{40, 25, 24, 4}, true},   {{40, 24, 24, 4}, false}, {{40, 55, 24, 4}, true}, {{40, 56, 24, 4}, false},
        // Mean gap against twice the mean width.
        {{40, 30, 12, 21}, true},  {{40, 30, 12, 27}, false},
        // Blobs too small for a character are not counted.
        {{40, 30, 6, 8}, false},
    };
    for (const Case& c : cases) {
        std::vector<tagRECT> lines;
        CRawImage page = BandPage({c.band}, lines);
        std::vector<std::vector<tagRECT>> groups;
        CDetectMRZ().ScreenWordLineDetectMRZ(page, lines, groups);
        EXPECT_EQ(lines.size(), c.kept ? 1u : 0u) << c.band.height << " " << c.band.count << " " << c.band.gap;
        // Rejected lines are removed from lines itself, and groups must keep one entry for each
        // line left, in step with it. The check has to stop the test here because groups[0] is
        // read next.
        ASSERT_EQ(groups.size(), lines.size());
        if (c.kept) {
            ASSERT_EQ(groups[0].size(), static_cast<size_t>(c.band.count));
            // The blobs of a line must come out from left to right, since their order gives the
            // order of the characters.
            for (size_t i = 1; i < groups[0].size(); ++i) EXPECT_LT(groups[0][i - 1].left, groups[0][i].left);
        }
    }
}

TEST(DetectMrzRecog, MismatchedGroupsAndEmptyText) {
    CRawImage page;
    pxtest::MakeGray(page, 64, 32, 255);
    CStdStr<wchar_t> text;
    // One line with no group of blobs is a mismatch, so the call gives -1 and leaves the text
    // empty.
    EXPECT_EQ(CDetectMRZ().RecogMRZDetectMRZ(page, {tagRECT{0, 0, 64, 32}}, {}, text), -1);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(CDetectMRZ().CheckMRZDetectMRZ(text), -1);
    text = L"OO<O";
    // The check rewrites its argument in place, turning each O into 0; this is the replacement
    // that the expected texts above allow for.
    EXPECT_EQ(CDetectMRZ().CheckMRZDetectMRZ(text), 0);
    EXPECT_EQ(text, L"00<0");
    EXPECT_TRUE(CDetectMRZ::sort_X(tagRECT{1, 9, 2, 9}, tagRECT{2, 0, 3, 1}));
    // Only the left edges are compared. Equal edges give false whatever the other sides are, as a
    // strict ordering for sorting requires.
    EXPECT_FALSE(CDetectMRZ::sort_X(tagRECT{2, 0, 3, 1}, tagRECT{2, 9, 9, 9}));
}

}  // namespace
