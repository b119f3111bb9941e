// The text filter through the engine: the classification template reads
// the first machine-readable line of a drawn passport page, and the
// candidates are ranked by that line.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../locate/LocateSupport.h"
#include "../../locate/card/PassportPage.h"
#include "engine/Process.h"
#include "engine/classify/ClassifierFilters.h"
#include "support/MrzLines.h"

namespace {

using namespace libPelvarodinex;

class TextFilterOnACard : public locatetest::KernelTest {};

TEST_F(TextFilterOnACard, RanksByTheRecognisedLine) {
    CProcess engine;
    engine.m_strKernalDir = locatetest::Wide(locatetest::OcrBKernelDir()).c_str();
    CIDCardTemplate classification = passportpage::Template(1);
    classification.nMainDocumentID = 3000;
    classification.nSubID = 1;
    engine.m_vecIDCardTemplates.push_back({classification});
    engine.m_vecImages = {passportpage::Page()};
    engine.m_bImageLoaded = true;
    engine.m_vecRegionTypes = {1};  // the zone's region is of type 1

    CTextClassifier filter;
    filter.SetBaseParams(2, 2, 0);
    filter.nRecogMainID = 3000;
    filter.nRecogSubID = 1;
    filter.vecValidFieldIndex = {0};
    CANDIDATE_TPL_INFO passports;
    passports.Type = 5;
    passports.vecTextLine = {L"P<UTO"};
    filter.vecCandidate = {passports};

    const std::string line = pxtest::Td3Line1();
    const std::wstring read(line.begin(), line.end());
    std::vector<std::unique_ptr<CIDClassTemplate>> owned;
    auto add = [&owned](int mainID, bool isBase, const std::wstring& pattern) {
        owned.emplace_back(new CIDClassTemplate());
        CIDClassTemplate* t = owned.back().get();
        t->MainID = mainID;
        t->SubID = 1;
        t->IsBase = isBase;
        auto* f = new CTextInfoFeature();
        f->Index = 2;
        f->Type = 2;
        f->TextType = 5;
        f->vecTextInfo = {{pattern}};
        t->AddClassFeature(f);
        return t;
    };
    // An identity card's pattern starts otherwise; the base passport ties
    // with the kind of its own.
    std::vector<CIDClassTemplate*> candidates = {add(1034, false, L"I<UTO"), add(13, true, read),
                                                 add(14, false, read)};
    std::vector<CID> kinds;
    CardID verdict;
    EXPECT_EQ(filter.Process(candidates, engine.m_vecImages, engine, kinds, verdict), 0);
    EXPECT_EQ(verdict.nMainID, 14);
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[1]->MainID, 13);
}

}  // namespace
