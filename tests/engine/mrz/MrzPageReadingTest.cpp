// The zone roads end to end on drawn OCR-B pages: the exported entries
// find the zone, crop the loaded images to it and read it with the fixed
// template; the result queries give back what was painted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/CardRecog.h"
#include "engine/EngineTestSupport.h"
#include "engine/Process.h"
#include "engine/mrz/MrzReadingTemplates.h"
#include "postproc/mrz/MrzRecogniser.h"
#include "support/KernelDirWriter.h"
#include "support/MrzLines.h"

namespace {

using libPelvarodinex::MainProcess;
using pxtest::Wide;

std::wstring Query(int (*query)(int, wchar_t*, int*), int field) {
    wchar_t buffer[128] = {};
    int length = 127;
    EXPECT_EQ(query(field, buffer, &length), 0) << field;
    return buffer;
}

class MrzPageReading : public ::testing::Test {
protected:
    pxtest::KernelDirWriter kernel{1};
    pxtest::TempDir dir;

    void SetUp() override {
        FreeIDCard();
        ASSERT_TRUE(mrztest::WriteRecognisers(kernel.folder()));
        std::wstring folder = Wide(kernel.Write());
        ASSERT_EQ(InitIDCard(nullptr, 1, &folder[0]), 0);
    }
    void TearDown() override {
        MainProcess.m_nLanguage = 0;
        FreeIDCard();
    }

    // The page saved and loaded as the visible image; the fixed template of
    // `mainID` replaced by one reading `lines` in the band around its zone.
    // The zone lines' ink box.
    tagRECT Load(const pxtest::MrzPage& page, int mainID, const std::vector<mrztest::ReadLine>& lines) {
        CRawImage drawn = pxtest::DrawMrzPage(page);
        EXPECT_EQ(drawn.Save(Wide(dir.file("page.png")).c_str(), 2), 1);
        std::wstring path = Wide(dir.file("page.png"));
        EXPECT_EQ(LoadImageToMemory(&path[0], 1), 0);
        tagRECT ink{0, 0, 0, 0};
        const mrztest::ReadingGeometry g = mrztest::BandGeometry(page, &ink);
        mrztest::InstallTemplate(MainProcess.m_vecIDCardTemplates, mrztest::ReadingTemplate(mainID, lines, g));
        return ink;
    }
};

TEST_F(MrzPageReading, PassportZoneGivesThePaintedLines) {
    const tagRECT ink = Load(mrztest::ReadablePassportPage(), 1020, {{44, 8}, {44, 9}});

    ASSERT_EQ(RecogMRZ(0, 0, 0, 0, true), 1020);
    const std::wstring line1 = Query(GetRecogResult, 0), line2 = Query(GetRecogResult, 1);
    EXPECT_EQ(line1, Wide(pxtest::Td3Line1()));
    EXPECT_EQ(line2, Wide(pxtest::Td3Line2()));

    // The fields of the read zone are the painted values.
    std::wstring text = line1 + line2;
    MainProcess.m_nLanguage = 1;
    ASSERT_EQ(Analyse_MRZ(&text[0], 13, 0), 0);
    const pxtest::Td3Fields painted;
    const struct {
        int field;
        std::wstring value;
    } fields[] = {
        {1, Wide(painted.number)}, {2, L"ERIKSSON  ANNA MARIA"}, {3, L"1974-08-12"}, {4, L"2012-04-15"},
        {5, L"F"},                 {6, L"UTO"},                  {7, Wide(painted.nationality)},
    };
    for (const auto& f : fields) EXPECT_EQ(Query(GetAnalyseMRZResult, f.field), f.value) << f.field;

    // The portrait: left of and above the zone's box at quarter size.
    const int minL = ink.left / 4, minT = ink.top / 4, maxR = ink.right / 4, maxB = ink.bottom / 4;
    const int width = (minL + (maxR - minL) * 32 / 111 - std::max(0, minL - (maxR - minL) / 37)) * 4;
    const int height = (minT - (maxB - minT) * 10 / 9 - std::max(0, 7 * minT - 6 * maxB)) * 4;
    int w = 0, h = 0, bits = 0, lineBytes = 0;
    EXPECT_EQ(GetHeadImageData(nullptr, &w, &h, &bits, &lineBytes), 2);
    EXPECT_NEAR(w, width, 16);
    EXPECT_NEAR(h, height, 16);
}

TEST_F(MrzPageReading, CardZoneOfThreeLinesGivesThePaintedLines) {
    const std::string joined = pxtest::Td1Lines();
    const std::vector<std::string> painted = {joined.substr(0, 30), joined.substr(30, 30),
                                              "ERIKSSON<<ANNA<MARIA<<<<<<<<<<"};
    pxtest::MrzPage page = mrztest::ReadablePassportPage();
    page.lines = painted;
    page.fontSize = 56;
    page.firstTop = 860;
    page.lineStep = 100;
    Load(page, 1033, {{30, 32}, {30, 32}, {30, 33}});

    ASSERT_EQ(RecogThreeLinesMRZ(), 1033);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Query(GetRecogResult, i), Wide(painted[static_cast<size_t>(i)])) << i;
}

}  // namespace
