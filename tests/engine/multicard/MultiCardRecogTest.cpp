// The multi-card drivers on scripted crops, a scripted road and the
// classifier stand-in's per-call verdicts.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/multicard/MultiCardFixture.h"
#include "template/steps/PerspectiveSteps.h"

namespace {

using namespace multicardtest;
using Answer = ScriptedRoad::Answer;

// Reads one field through the public query call. The length passed in is 31 for a buffer of 32, so
// the last zero stays as terminator. A failed query gives "?", which no scripted text equals, so
// the comparison fails visibly.
std::wstring QueryText(int mainID, int field) {
    wchar_t buffer[32] = {0};
    int length = 31;
    if (GetIDCardRecogResult(mainID, field, buffer, &length) != 0) return L"?";
    return buffer;
}

TEST_F(MultiCardEngine, TwoCardsOfOneKindKeepTheOneWithFewerEmptyFields) {
    struct Case {
        const char* name;
        // The road fills seven fields and leaves those without a text empty. In the first case
        // card one has 6 empty fields and card two has 5, so the second replaces the first. With 5
        // against 5 the first card stays, so a tie does not replace.
        std::vector<std::wstring> first, second;
        std::wstring kept;
    } cases[] = {
        {"first emptier", {L"a1"}, {L"b1", L"b2"}, L"b1"},
        {"second emptier", {L"a1", L"a2"}, {L"b1"}, L"a1"},
        {"equal counts", {L"a1", L"a2"}, {L"b1", L"b2"}, L"a1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({2, 3}, "verdict 2 1\n");
        Request({2, 3});
        // 115 is 90 + 25: its template has a single crop step of type 25, which calls the finder
        // that CropGives scripts by default.
        MainProcess.LoadNamedKind(115);
        SetParameter(1, 115);
        CropGives({Card(60, 40), Card(50, 30)});
        // The road picks its answer by the number of calls recorded so far. Without this clear the
        // second case would start at index 2, past its two answers, and get the default -3.
        road.calls.clear();
        // The head widths 7 and 9 differ so that the head image left in the engine tells which
        // card it came from.
        road.answers = {Answer{2, c.first, 7}, Answer{2, c.second, 9}};

        EXPECT_EQ(RecogIDCardID(), 2);
        ASSERT_EQ(road.calls.size(), 2u);
        EXPECT_EQ(RecordIDs(), std::vector<int>{2});
        ASSERT_EQ(MainProcess.m_vecRegionPos.size(), 1u);
        // The losing card must leave no entry behind in any of the per-card lists, so each of them
        // is checked for a single element.
        ASSERT_EQ(MainProcess.m_vecRecogUnit.size(), 1u);
        EXPECT_EQ(QueryText(2, 0), c.kept);
        // The kept card's fields, images and head image stay together.
        const int keptWidth = c.kept == L"a1" ? 60 : 50;
        EXPECT_EQ(MainProcess.m_vecRegionPos[0].vecOutPutResult[0].strResult, c.kept);
        EXPECT_EQ(MainProcess.m_vecRegionPos[0].vecImages.at(0).imgSource.m_nWidth, keptWidth);
        EXPECT_EQ(MainProcess.m_imgHead.m_nWidth, c.kept == L"a1" ? 7 : 9);
        // The last card stays loaded; the auto-process selection is cleared.
        EXPECT_EQ(MainProcess.m_vecImages.at(0).imgSource.m_nWidth, 50);
        EXPECT_EQ(MainProcess.m_nAutoProcessMode, -1);
        EXPECT_EQ(MainProcess.m_nAutoProcessMainID, 0);
        FreeIDCard();
    }
}

// A card classified as a kind outside the request is skipped when there
// are two cards; with any other count it is read as the first kind asked.
TEST_F(MultiCardEngine, CardOutsideTheRequest) {
    struct Case {
        const char* name;
        int cards;
        std::string verdicts;
        // Card width and main ID of each expected road call, in order. With two cards, the one 60
        // wide is judged 3, outside the request for 2, so only width 50 arrives. With three, the
        // middle card is judged 3 too but is still read, as kind 2.
        std::vector<int> readWidths, readAs;
        std::vector<Answer> answers;
        int expected;
    } cases[] = {
        {"two cards: skipped", 2, "verdict 3 1\nverdict 2 1\n", {50}, {2}, {Answer{2, {L"x"}, 0}}, 2},
        {"three cards: first kind", 3, "verdict 2 1\nverdict 3 1\nverdict 2 1\n", {60, 50, 40}, {2, 2, 2},
         {Answer{-6, {}, 0}, Answer{2, {L"x"}, 0}, Answer{-6, {}, 0}}, 2},
        {"nothing kept: last result", 2, "verdict 3 1\nverdict 2 1\n", {50}, {2}, {Answer{-6, {}, 0}}, -6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One kind asked: its other side joins the classification.
        Start({2}, c.verdicts);
        Request({2});
        MainProcess.LoadNamedKind(115);
        SetParameter(1, 115);
        std::vector<CRawImage> cards = {Card(60, 40), Card(50, 30), Card(40, 20)};
        // Cuts the three prepared cards down to the case's count; a count of 2 leaves widths 60
        // and 50.
        cards.resize(static_cast<size_t>(c.cards));
        CropGives(cards);
        road.calls.clear();
        // Answers are used up per road call, not per card: a skipped card takes none, so the
        // two-card cases script only one.
        road.answers = c.answers;

        EXPECT_EQ(RecogIDCardID(), c.expected);
        std::vector<int> widths, kinds;
        for (const auto& call : road.calls) {
            widths.push_back(call.cardWidth);
            kinds.push_back(call.mainID);
        }
        EXPECT_EQ(widths, c.readWidths);
        EXPECT_EQ(kinds, c.readAs);
        // The model chosen for the kind judged every card.
        const std::vector<std::string> predicted = Predictions();
        // One prediction per card, so a skipped card has been classified too and is dropped only
        // after its verdict.
        EXPECT_EQ(predicted.size(), static_cast<size_t>(c.cards));
        for (const std::string& line : predicted) EXPECT_EQ(line.substr(line.rfind(' ') + 1), "7");
        FreeIDCard();
    }
}

TEST_F(MultiCardEngine, WithoutCropStepsTheWholeImageIsOneCardOfTheFirstKind) {
    // The script would answer kind 2. Main ID 3 at the road therefore shows that the kind came
    // from the request and not from a verdict.
    Start({3}, "verdict 2 1\n");
    Request({3});
    MainProcess.LoadNamedKind(80);
    SetParameter(1, 80);
    road.answers = {Answer{3, {L"x"}, 0}};
    EXPECT_EQ(RecogIDCardID(), 3);
    ASSERT_EQ(road.calls.size(), 1u);
    // 200 is the width of the photograph that Start loads, so the image reached the road
    // uncropped.
    EXPECT_EQ(road.calls[0].cardWidth, 200);
    EXPECT_EQ(road.calls[0].mainID, 3);
    // The recognition runs block 0 of the asked kind.
    EXPECT_EQ(road.calls[0].autoMode, 0);
    EXPECT_EQ(road.calls[0].autoMainID, 3);
    EXPECT_TRUE(ip.log.empty());
    EXPECT_EQ(MainProcess.m_vecImages.at(0).nLightType, 0);
    EXPECT_TRUE(MainProcess.m_bImageLoaded);
}

TEST_F(MultiCardEngine, OneKindOfOneTemplateAndOneCardIsNotClassified) {
    struct Case {
        int kind;
        // Kind 3 has one template, so there is nothing to decide and the model is not run. Kind 5
        // has two sub-templates, so even a single card needs one prediction to choose between
        // them.
        size_t predictions;
    } cases[] = {{3, 0}, {5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The verdict carries sub ID 2 while Request asks with 0, so the sub ID seen by the road
        // tells which of the two was used.
        Start({c.kind}, "verdict " + std::to_string(c.kind) + " 2\n");
        Request({c.kind});
        MainProcess.LoadNamedKind(115);
        SetParameter(1, 115);
        CropGives({Card(60, 40)});
        road.calls.clear();
        road.answers = {Answer{c.kind, {L"x"}, 0}};
        EXPECT_EQ(RecogIDCardID(), c.kind);
        EXPECT_EQ(Predictions().size(), c.predictions);
        ASSERT_EQ(road.calls.size(), 1u);
        // The verdict's sub ID when classified, the asked one otherwise.
        EXPECT_EQ(road.calls[0].subID, c.predictions ? 2 : 0);
        FreeIDCard();
    }
}

TEST_F(MultiCardEngine, IdentityFormStopsWhereTheClassifierFails) {
    // The trailing 0 on the first line makes that classification fail. The second line is a good
    // verdict that must stay unused: one prediction is logged for two cards, and the answer is -5.
    Start({2}, "verdict 2 1 0\nverdict 3 1\n");
    MainProcess.LoadNamedKind(115);
    CropGives({Card(60, 40), Card(50, 30)});
    road.answers = {Answer{2, {L"x"}, 0}, Answer{3, {L"y"}, 0}};
    EXPECT_EQ(RecogIDCardIDSFZ(), -5);
    EXPECT_TRUE(road.calls.empty());
    const std::vector<std::string> predicted = Predictions();
    ASSERT_EQ(predicted.size(), 1u);
    EXPECT_EQ(predicted[0].substr(predicted[0].rfind(' ') + 1), "1015");
    EXPECT_TRUE(MainProcess.m_vecRecogResult.empty());
}

TEST_F(MultiCardEngine, IdentityFormCropsWithTheFirstKindsSteps) {
    Start({2}, "verdict 2 1\nverdict 3 1\n");
    // Whatever was asked before, the form asks for 2, 3 and 4.
    Request({5});
    CropGives({Card(60, 40), Card(50, 30)});
    // The first card's -6 leaves no record and does not end the loop; the second card's 3 becomes
    // both the result and the only record.
    road.answers = {Answer{-6, {}, 0}, Answer{3, {L"y"}, 0}};
    EXPECT_EQ(RecogIDCardIDSFZ(), 3);
    std::vector<int> asked;
    for (const CID& kind : MainProcess.m_vecRequestedKinds) asked.push_back(kind.nMainID);
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(asked, (std::vector<int>{2, 3, 4}));
    // Kind 2's own step is written with 2, 640 and 400, unlike the default 99, 500 and 300 of the
    // other crop templates, so the logged arguments show whose steps ran.
    EXPECT_EQ(ip.Calls("IPPTFindFourCorners"), std::vector<std::string>{"IPPTFindFourCorners(2,640,400)"});
    ASSERT_EQ(road.calls.size(), 2u);
    EXPECT_EQ(road.calls[0].mainID, 2);
    EXPECT_EQ(road.calls[1].mainID, 3);
    EXPECT_EQ(RecordIDs(), std::vector<int>{3});
}

TEST_F(MultiCardEngine, PhotocopiedIdentityCardIsReadWithSubIDTwo) {
    // A two-class model whose decision is -rho: never a photocopy for a
    // colour card; a gray card counts as one whatever the model says.
    pxtest::WriteFileBytes(folder + "SIDcopymodel.txt",
                           "svm_type c_svc\nkernel_type linear\nnr_class 2\ntotal_sv 2\nrho -1\nlabel 7 3\n"
                           "nr_sv 1 1\nSV\n1 1:0\n-1 1:0\n");
    struct Case {
        int bits;
        // The classifier's verdict names sub ID 1 in both cases. The 2 expected for the 8-bit card
        // can thus come only from the photocopy check, whose own result is the second number.
        int subID, verdict;
    } cases[] = {{8, 2, 1}, {24, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        Start({2, 3}, "verdict 2 1\n");
        Request({2, 3});
        MainProcess.LoadNamedKind(115);
        SetParameter(1, 115);
        CropGives({Card(60, 40, c.bits), Card(50, 30, c.bits)});
        road.calls.clear();
        road.answers = {Answer{2, {L"x"}, 0}, Answer{-6, {}, 0}};
        EXPECT_EQ(RecogIDCardID(), 2);
        ASSERT_EQ(road.calls.size(), 2u);
        EXPECT_EQ(road.calls[0].subID, c.subID);
        EXPECT_EQ(MainProcess.m_nImageSourceVerdict, c.verdict);
        FreeIDCard();
    }
}

TEST_F(MultiCardEngine, Codes) {
    struct Case {
        const char* name;
        // Scripted apart from the number of cards, so that the finder can claim more than it hands
        // over: an answer of 3 with no cards ends as -3, like a count of zero. The finder's own
        // negative code is not passed on; -140 becomes -2.
        int cropAnswer;
        size_t cards;
        bool loaded, kinds;
        int expected;
    } cases[] = {
        {"negative count", -140, 0, true, true, -2},
        {"zero count", 0, 0, true, true, -3},
        {"count beyond the cards", 3, 0, true, true, -3},
        {"no image", 1, 1, false, true, -1},
        {"no kind", 1, 1, true, false, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({2}, "verdict 2 1\n");
        if (c.kinds) Request({2});
        // Start has already loaded a photograph, so the case without an image has to drop it
        // again.
        if (!c.loaded) ResetImageData(0);
        MainProcess.LoadNamedKind(115);
        SetParameter(1, 115);
        CropGives(std::vector<CRawImage>(c.cards, Card(60, 40)), c.cropAnswer);
        road.calls.clear();
        road.answers = {Answer{2, {L"x"}, 0}};
        EXPECT_EQ(RecogIDCardID(), c.expected);
        // Each of these codes is decided before recognition, although a good answer is scripted
        // for the road.
        EXPECT_TRUE(road.calls.empty());
        FreeIDCard();
    }
}

// Each crop step type calls its finder with the step's settings; the walk
// stops at the first call that gives cards, and a model step without a
// record of the configured type makes no call.
TEST_F(MultiCardEngine, CropStepsCallTheirFinders) {
    struct Case {
        int mainID;
        const char* entry;
        // The expected log line and the expected text argument, where @ stands for the kernel
        // folder. In the longer calls 21 and 22 are the nID and nIndex of the type 1 record, whose
        // file is one.bin, and 4 is the GPU number set below.
        std::string call, texts;
        bool cropPos;
    } cases[] = {
        {115, "IPPTFindFourCorners", "IPPTFindFourCorners(99,500,300)", "", true},
        {116, "IPPTFindFourCornersDL", "IPPTFindFourCornersDL(99,500,300)", "IPPTFindFourCornersDL(@)", false},
        {117, "IPPTFindFourCornersObjDet", "IPPTFindFourCornersObjDet(99,500,300)",
         "IPPTFindFourCornersObjDet(@)", true},
        {119, "IPPTFindEightCornersDL", "IPPTFindEightCornersDL(99,500,300,21,22,4)",
         "IPPTFindEightCornersDL(@,one.bin)", false},
        {121, "IPPTFindFourPointCornersDL", "IPPTFindFourPointCornersDL(99,500,300,21,22,4)",
         "IPPTFindFourPointCornersDL(@,one.bin)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        Start({3}, "verdict 3 1\n");
        Request({3});
        MainProcess.SetGpuID(4);
        MainProcess.LoadNamedKind(c.mainID);
        SetParameter(1, c.mainID);
        // Only the finder under test is given the card, so width 60 at the road also proves that
        // its result was the one used.
        CropGives({Card(60, 40)}, 1, c.entry);
        // Nine numbers are scripted and all nine are expected in m_vecCropPositions, for the steps
        // that ask for the position.
        ip.outputs["IPGetCropPos"] = {{2, 1, 2, 3, 4, 5, 6, 7, 8}};
        ip.log.clear();
        ip.texts.clear();
        // Emptied so that the size check below counts only what this case's step stored.
        MainProcess.m_vecCropPositions.clear();
        road.calls.clear();
        road.answers = {Answer{3, {L"x"}, 0}};
        EXPECT_EQ(RecogIDCardID(), 3);
        std::vector<std::string> expected{c.call};
        if (c.cropPos) expected.push_back("IPGetCropPos()");
        EXPECT_EQ(ip.log, expected);
        std::string texts = c.texts;
        if (!texts.empty()) texts.replace(texts.find('@'), 1, folder);
        EXPECT_EQ(ip.texts, texts.empty() ? std::vector<std::string>{} : std::vector<std::string>{texts});
        EXPECT_EQ(MainProcess.m_vecCropPositions.size(), c.cropPos ? 9u : 0u);
        ASSERT_EQ(road.calls.size(), 1u);
        EXPECT_EQ(road.calls[0].cardWidth, 60);
        FreeIDCard();
    }

    // The four-point model step is not one of the identity-card form's.
    kernel.Replace("2.xml", CropTemplate(2, {CropStep(31), CropStep(25)}));
    // The changed template must be on disk before Start, which starts the engine on the folder
    // again.
    kernel.Write();
    Start({2}, "verdict 2 1\n");
    CropGives({Card(60, 40)}, 1);
    // The model finder would hand over a card as well, so its absence from the log shows that the
    // step was passed over, not that it found nothing.
    CropGives({Card(50, 40)}, 1, "IPPTFindFourPointCornersDL");
    ip.log.clear();
    road.calls.clear();
    road.answers = {Answer{2, {L"x"}, 0}};
    EXPECT_EQ(RecogIDCardIDSFZ(), 2);
    EXPECT_EQ(ip.IndexOf("IPPTFindFourPointCornersDL"), -1);
    FreeIDCard();

    // A model step without a record of the type, then a finder that finds
    // nothing: the finder's count.
    kernel.Replace("2.xml", CropTemplate(2, {CropStep(29), CropStep(25)}));
    kernel.Write();
    Start({2}, "verdict 2 1\n");
    // CropStep writes records of types 0 and 1 only, so type 5 matches neither and the step has no
    // model to run.
    libPelvarodinex::CPerspectiveEightCornersDL::SetDLKernalInfoType(5);
    Request({2});
    SetParameter(1, 2);
    ip.log.clear();
    CropGives({}, 0);
    EXPECT_EQ(RecogIDCardID(), -3);
    EXPECT_EQ(ip.IndexOf("IPPTFindEightCornersDL"), -1);
    // Index 0 means the corner finder's call is the first one logged since the clear: the walk
    // went on past the model step.
    EXPECT_EQ(ip.IndexOf("IPPTFindFourCorners"), 0);
    // Only the model step: no call at all is a failed crop.
    kernel.Replace("2.xml", CropTemplate(2, {CropStep(29)}));
    kernel.Write();
    Start({2}, "verdict 2 1\n");
    libPelvarodinex::CPerspectiveEightCornersDL::SetDLKernalInfoType(5);
    Request({2});
    SetParameter(1, 2);
    // The same -2 as for a negative count, whereas the finder above that ran and counted zero gave
    // -3.
    EXPECT_EQ(RecogIDCardID(), -2);
}

}  // namespace
