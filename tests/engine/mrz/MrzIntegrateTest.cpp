// The classification's MRZ lines carried into the chosen template: the
// check pass, the copy of rectangles and characters, and skipped fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Process.h"
#include "support/MrzLines.h"

using namespace libPelvarodinex;
using pxtest::CharLine;

namespace {

struct FieldSpec {
    const wchar_t* name;
    int unitIndex;  // nIndex of the field; its unit gets 10 + position
};

// One region with one line and one unit per field; the field's nIndex
// names its unit (a unit index no unit has leaves the field without one).
CIDCardTemplate MrzTemplate(int mainID, const std::vector<FieldSpec>& fields) {
    // Field i and unit i are tied only through nIndex: with two fields the units are 10 and 11, so
    // a spec of {L"MRZ2", 11} reaches the second line's unit, while 98 or 99 reaches none. No
    // rectangles or characters are set here, so what a target template holds after integration was
    // put there by the engine.
    CIDCardTemplate t;
    t.nMainDocumentID = mainID;
    CRegion region;
    region.nRegionType = 1;
    for (size_t i = 0; i < fields.size(); ++i) {
        CLine line;
        line.nIndex = static_cast<int>(i);
        CRecogUnit unit;
        unit.nIndex = 10 + static_cast<int>(i);
        line.vecRecogUnit.push_back(unit);
        region.vecLine.push_back(line);
        COutPutResult out;
        out.cellName = fields[i].name;
        out.nIndex = fields[i].unitIndex;
        t.vecOutPutResult.push_back(out);
    }
    t.vecRegion.push_back(region);
    return t;
}

// The classification template with its lines read and placed.
CIDCardTemplate ReadLines(int mainID, const std::vector<FieldSpec>& fields, const std::vector<std::string>& texts) {
    CIDCardTemplate s = MrzTemplate(mainID, fields);
    CRegion& region = s.vecRegion[0];
    region.rcRegion = {30, 600, 1500, 760};
    // There must be no more texts than fields, since vecLine is indexed without a check and has
    // one line per field.
    for (size_t i = 0; i < texts.size(); ++i) {
        CLine& line = region.vecLine[i];
        // Two lines get tops 620 and 680 with bottoms 660 and 720, which keeps both inside the
        // region's 600 to 760.
        const int top = 620 + 60 * static_cast<int>(i);
        line.rcLine = {40, top, 1480, top + 40};
        line.recogInfo.vecResult = CharLine(texts[i]);
        line.recogInfo.vecKernalIndex.resize(texts[i].size());
        CRecogUnit& unit = line.vecRecogUnit[0];
        unit.rcUnit = line.rcLine;
        // The left edge shifts by 3 per line, giving 40 and 43, while rcLine stays at 40. Moving
        // the second line's characters by the line's corner instead of this one would therefore be
        // off by 3.
        unit.recogInfo.rcPosition = {40 + 3 * static_cast<int>(i), top, 1480, top + 40};
        // The source line gets no locate rectangle of its own, only its unit does; the passing
        // test expects one on the target line.
        unit.recogInfo.locateInfo.vecLocateRect = {{1, 2, 3, 4}};
        // Inset by one pixel on each side, so a copied locate rectangle (top 621) can be told from
        // a copied rcLine (top 620).
        region.locateLine.locateInfo.vecLocateRect.push_back({41, top + 1, 1479, top + 39});
    }
    return s;
}

const std::vector<FieldSpec> kTd3 = {{L"MRZ1", 10}, {L"MRZ2", 11}};

void Prepare(CProcess& engine, int mainID, const std::vector<std::string>& texts,
             const std::vector<FieldSpec>& sFields = kTd3, const std::vector<FieldSpec>& tFields = kTd3) {
    // Only the classification template carries text; the current template is the bare target with
    // the same unit numbering. The two field lists can differ, which lets a test break the link on
    // one side alone.
    engine.m_ClassifyTemplate = ReadLines(mainID, sFields, texts);
    engine.m_CurTemplate = MrzTemplate(mainID, tFields);
    engine.m_nLastMainID = mainID;
    engine.m_nLastSubID = 1;
}

}  // namespace

TEST(MrzIntegration, PassingPassportLinesAreCopied) {
    CProcess engine;
    const std::string line1 = pxtest::Td3Line1(), line2 = pxtest::Td3Line2();
    Prepare(engine, 13, {line1, line2});
    ASSERT_EQ(engine.IntegrateMRZ(0), 1);

    const CIDCardTemplate& s = engine.m_ClassifyTemplate;
    const CRegion& region = engine.m_CurTemplate.vecRegion[0];
    EXPECT_TRUE(region.bProcessed);
    EXPECT_EQ(region.rcRegion.top, 600);
    // Fatal on a wrong size, because the loop below indexes both entries.
    ASSERT_EQ(region.locateLine.locateInfo.vecLocateRect.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const CLine& sLine = s.vecRegion[0].vecLine[i];
        const CLine& line = region.vecLine[i];
        EXPECT_EQ(region.locateLine.locateInfo.vecLocateRect[i].top, sLine.rcLine.top + 1);
        EXPECT_EQ(line.rcLine.top, sLine.rcLine.top);
        EXPECT_EQ(pxtest::BestText(line.recogInfo.vecResult), i == 0 ? line1 : line2);
        EXPECT_EQ(line.recogInfo.vecKernalIndex.size(), sLine.recogInfo.vecResult.size());
        EXPECT_EQ(line.recogInfo.locateInfo.vecLocateRect.size(), 1u);
        const CRecogUnit& unit = line.vecRecogUnit[0];
        EXPECT_EQ(unit.rcUnit.top, sLine.rcLine.top);
        // The unit's characters are moved to the page by its record's corner.
        const tagRECT origin = sLine.vecRecogUnit[0].recogInfo.rcPosition;
        ASSERT_EQ(unit.recogInfo.vecResult.size(), 44u);
        // The step of 43 visits only the first and last of the 44 characters, indices 0 and 43.
        for (size_t k = 0; k < 44; k += 43) {
            EXPECT_EQ(unit.recogInfo.vecResult[k].rc.left, sLine.recogInfo.vecResult[k].rc.left + origin.left);
            EXPECT_EQ(unit.recogInfo.vecResult[k].rc.top, sLine.recogInfo.vecResult[k].rc.top + origin.top);
        }
    }
}

// A nonzero argument to IntegrateMRZ lifts the check that rejects the 36-character second line,
// but not the demand for a first line of 44: the 40-character one answers 0 either way.
TEST(MrzIntegration, FailedChecks) {
    const std::string line1 = pxtest::Td3Line1(), line2 = pxtest::Td3Line2();
    const struct {
        const char* what;
        std::vector<std::string> texts;
        int skipCheck;
        int expected;
    } cases[] = {
        {"36-character second line", {line1, pxtest::VisaLine2()}, 0, 0},
        {"wrong composite", {line1, pxtest::SpoilDigit(line2, 43)}, 0, 0},
        {"first line not of 44", {line1.substr(0, 40), line2}, 0, 0},
        {"first line not of 44, unchecked", {line1.substr(0, 40), line2}, 1, 0},
        {"check skipped", {line1, pxtest::VisaLine2()}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CProcess engine;
        Prepare(engine, 13, c.texts);
        EXPECT_EQ(engine.IntegrateMRZ(c.skipCheck), c.expected);
    }
}

TEST(MrzIntegration, CheckByKind) {
    // The passport-style first line is cut from 44 to 36 characters to match the visa's second
    // line.
    const std::string visa1 = pxtest::Td3Line1("V<").substr(0, 36), visa2 = pxtest::VisaLine2();
    const struct {
        const char* what;
        int main, sub, classifierMode;
        std::vector<std::string> texts;
        int expected;
    } cases[] = {
        {"visa", 12, 1, -1, {visa1, visa2}, 1},
        {"visa, spoiled", 12, 1, -1, {visa1, pxtest::SpoilDigit(visa2, 19)}, 0},
        {"visa, sub ID 48 passes", 12, 48, -1, {visa1, pxtest::SpoilDigit(visa2, 19)}, 1},
        {"visa, classifier mode 3", 12, 1, 3, {visa1, visa2}, 0},
        {"no check for 2006", 2006, 1, -1, {"X", "Y"}, 1},
    };
    // The spoiled visa text appears twice and only the sub ID differs, so 48 alone turns the 0
    // into a 1. Likewise the good visa lines fail once the classifier mode is 3. For 2006 even
    // one-character lines pass, so no length rule applies there.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CProcess engine;
        Prepare(engine, c.main, c.texts);
        // Has to follow Prepare, which resets the sub ID to 1.
        engine.m_nLastSubID = c.sub;
        engine.m_nClassifierMode = c.classifierMode;
        EXPECT_EQ(engine.IntegrateMRZ(0), c.expected);
    }
}

TEST(MrzIntegration, FieldsWithoutUnitsAreSkipped) {
    const std::string line1 = pxtest::Td3Line1(), line2 = pxtest::Td3Line2();
    {
        // The target's unit is missing in S: neither checked nor copied.
        CProcess engine;
        // The source has units 10 and 11 only, so 99 finds nothing. The 36-character second line
        // would fail the passport check if it were looked at, which makes the answer 1 proof that
        // it was passed over.
        Prepare(engine, 13, {line1, pxtest::VisaLine2()}, {{L"MRZ1", 10}, {L"MRZ2", 99}});
        EXPECT_EQ(engine.IntegrateMRZ(0), 1);
        EXPECT_TRUE(engine.m_CurTemplate.vecRegion[0].vecLine[1].recogInfo.vecResult.empty());
        EXPECT_EQ(engine.m_CurTemplate.vecRegion[0].vecLine[0].recogInfo.vecResult.size(), 44u);
    }
    {
        // Missing in T, or no namesake in T at all.
        CProcess engine;
        // Now the source link is intact and the target's index 98 is the one without a unit; the
        // unfit second line again must not spoil the result.
        Prepare(engine, 13, {line1, pxtest::VisaLine2()}, kTd3, {{L"MRZ1", 10}, {L"MRZ2", 98}});
        EXPECT_EQ(engine.IntegrateMRZ(0), 1);
        EXPECT_TRUE(engine.m_CurTemplate.vecRegion[0].vecLine[1].recogInfo.vecResult.empty());
    }
    {
        CProcess engine;
        // Index 11 is valid on both sides here, so the name alone prevents the copy: fields are
        // paired by cellName, not by position or index. Both lines are good, so this case shows
        // only the skipped copy, with the first line still carried over in full.
        Prepare(engine, 13, {line1, line2}, kTd3, {{L"MRZ1", 10}, {L"OTHER", 11}});
        EXPECT_EQ(engine.IntegrateMRZ(0), 1);
        EXPECT_TRUE(engine.m_CurTemplate.vecRegion[0].vecLine[1].recogInfo.vecResult.empty());
        EXPECT_EQ(engine.m_CurTemplate.vecRegion[0].vecLine[0].recogInfo.vecResult.size(), 44u);
    }
}
