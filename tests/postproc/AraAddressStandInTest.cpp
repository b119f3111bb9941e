// Arabic-script addresses re-read by the recogniser stand-ins: the scripted
// line double (found on LD_LIBRARY_PATH) and an SVM digit model trained here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "postproc/PostprocFields.h"
#include "postproc/address/AraAddress.h"
#include "support/KernalSvmTrain.h"
#include "support/KernalTextRender.h"
#include "support/TestSupport.h"

using namespace libPelvarodinex;

namespace {

// The line image sits at (kL, kT) on the page.
constexpr int kL = 100, kT = 50;

OCR_RESULT Char(wchar_t code, const tagRECT& pageRect) {
    OCR_RESULT r{};
    r.wCode[0] = static_cast<uint16_t>(code);
    r.wScore[0] = 100;
    r.rc = pageRect;
    return r;
}

class AraAddressStandIns : public ::testing::Test {
protected:
    AraAddressStandIns() : dir_(tmp_.path() + "/") {
        tmpl_.vecRegion.resize(1);
        tmpl_.vecRegion[0].vecLine.resize(1);
        CLine& line = tmpl_.vecRegion[0].vecLine[0];
        line.vecRecogUnit.resize(1);
        line.vecRecogUnit[0].nIndex = 3;
        line.vecRegionRecogInfo.resize(1);
        line.vecRegionRecogInfo[0].rcPosition = {kL, kT, kL + 120, kT + 60};
        CRawImage& img = line.vecRegionRecogInfo[0].imgGray;
        img.Init(120, 60, 8, 300);
        for (int y = 0; y < 60; ++y) std::memset(img.m_lpRows[y], 255, 120);
    }
    CRawImage& Image() { return tmpl_.vecRegion[0].vecLine[0].vecRegionRecogInfo[0].imgGray; }
    // Draws the glyph at (x, y) of the line image; its box on the page.
    tagRECT Draw(char c, int x, int y) {
        pxtest::GrayLine g = pxtest::RenderLine(std::string(1, c), 32, 4);
        EXPECT_TRUE(g.ok() && x + g.width <= 120 && y + g.height <= 60) << g.width << "x" << g.height;
        for (int r = 0; r < g.height && y + r < 60; ++r)
            std::memcpy(Image().m_lpRows[y + r] + x, g.pixels.data() + static_cast<size_t>(r) * g.width,
                        static_cast<size_t>(std::min(g.width, 120 - x)));
        return {kL + x, kT + y, kL + x + g.width, kT + y + g.height};
    }
    COutPutResult Field(const std::vector<OCR_RESULT>& chars, const tagRECT& unitRect) {
        COutPutResult field = posttest::FieldOf(std::vector<std::vector<OCR_RESULT>>{chars});
        field.nIndex = 3;
        field.vecRecogUnit[0].rcUnit = unitRect;
        return field;
    }
    void Check(COutPutResult& field) {
        CAraAddress checker;
        checker.CheckAraAddress(tmpl_, field, CStdStr<wchar_t>(std::wstring(dir_.begin(), dir_.end())));
    }
    void Script(const std::string& text) { std::ofstream(dir_ + "vorrecog_double.txt") << text; }

    pxtest::TempDir tmp_;
    std::string dir_;
    CIDCardTemplate tmpl_;
};

bool SameRect(const tagRECT& a, const tagRECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(AraAddressStandIns, DigitsAreReadOneByOneInReverseOrderKeepingTheirBoxes) {
    ASSERT_TRUE(pxtest::TrainSvmDigits(dir_, false));
    // Right to left: the first character is the rightmost.
    const tagRECT one = Draw('1', 70, 5), seven = Draw('7', 20, 5);
    COutPutResult field = Field({Char(0x0660, one), Char(0x0660, seven)}, {kL, kT, kL + 120, kT + 60});
    Check(field);
    const std::vector<OCR_RESULT>& r = field.vecRecogUnit[0].recogInfo.vecResult;
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(posttest::UnitText(field), L"\u0667\u0661");
    EXPECT_TRUE(SameRect(r[0].rc, seven));
    EXPECT_TRUE(SameRect(r[1].rc, one));
}

TEST_F(AraAddressStandIns, FailedCharacterReadKeepsTheCharacter) {
    // No SVM model in the directory: every read fails. The kernel keeps a
    // loaded model for the process, so this relies on CTest's one process
    // per test.
    const tagRECT one = Draw('1', 70, 5), seven = Draw('7', 20, 5);
    COutPutResult field = Field({Char(0x0662, one), Char(0x0663, seven)}, {kL, kT, kL + 120, kT + 60});
    Check(field);
    const std::vector<OCR_RESULT>& r = field.vecRecogUnit[0].recogInfo.vecResult;
    ASSERT_EQ(r.size(), 2u);
    // Still in reverse order.
    EXPECT_EQ(posttest::UnitText(field), L"\u0663\u0662");
    EXPECT_TRUE(SameRect(r[0].rc, seven));
    EXPECT_TRUE(SameRect(r[1].rc, one));
}

TEST_F(AraAddressStandIns, LineWithoutDigitsIsReadAsOneRunMovedToThePage) {
    Script("char 65 1 2 5 9\nchar 66 7 3 12 9\n");
    // The run spans from its last (leftmost) box to its first (rightmost).
    const tagRECT unitRect = {kL + 5, kT + 4, kL + 90, kT + 40};
    COutPutResult field = Field({Char(L'b', {kL + 60, kT + 8, kL + 80, kT + 30}),
                                 Char(L'a', {kL + 20, kT + 8, kL + 40, kT + 30})},
                                unitRect);
    Check(field);
    const std::vector<OCR_RESULT>& r = field.vecRecogUnit[0].recogInfo.vecResult;
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(posttest::UnitText(field), L"AB");
    EXPECT_TRUE(SameRect(r[0].rc, tagRECT{kL + 1, kT + 2, kL + 5, kT + 9}));
    EXPECT_TRUE(SameRect(r[1].rc, tagRECT{kL + 7, kT + 3, kL + 12, kT + 9}));
    // The plug-in saw the run's crop: 60 wide, the unit's 36 high.
    const std::string log = pxtest::ReadFileBytes(dir_ + "vorrecog_log.txt");
    EXPECT_NE(log.find("recog 2 60 36"), std::string::npos) << log;
}

TEST_F(AraAddressStandIns, FirstUnitWithoutCharactersIsUnchanged) {
    ASSERT_TRUE(pxtest::TrainSvmDigits(dir_, false));
    Script("char 65 1 2 5 9\n");
    const tagRECT one = Draw('1', 70, 5);
    COutPutResult field = posttest::FieldOf(std::vector<std::vector<OCR_RESULT>>{{}, {Char(0x0660, one)}});
    field.nIndex = 3;
    field.vecRecogUnit[0].rcUnit = {kL, kT, kL + 120, kT + 60};
    Check(field);
    ASSERT_EQ(field.vecRecogUnit.size(), 2u);
    EXPECT_TRUE(field.vecRecogUnit[0].recogInfo.vecResult.empty());
    EXPECT_EQ(posttest::UnitText(field, 1), L"\u0660");
}

}  // namespace
