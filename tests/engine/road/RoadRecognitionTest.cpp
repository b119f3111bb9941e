/*
 * Runs recognitions through the public entry calls and checks both the returned code and the state
 * left in MainProcess. A kind is given directly with a sub ID, as a bit mask or through the stored
 * list; success answers with the kind number, or with its bit when a mask was given. Templates and
 * an image have to be in place first, or the entry stops early with an error code. Verdicts,
 * cached steps, kept anchors and turned images carry over between recognitions, so several tests
 * call ResetImageData and load the card again between rounds.
 */
#include <climits>
#include <string>
#include <vector>

#include "engine/road/RoadFixture.h"

namespace {

using libPelvarodinex::CAnchor;
using libPelvarodinex::CIDCardTemplate;
using libPelvarodinex::COutPutResult;
using libPelvarodinex::MainProcess;
using roadtest::RoadEngine;

// Reads the grey value in the top left corner of the first source image, which must already be
// loaded. The card is dark on its left half and light on its right, so a changed value shows that
// the image was turned.
unsigned char TopLeft() { return MainProcess.m_vecImages[0].imgSource.m_lpRows[0][0]; }

TEST_F(RoadEngine, EntriesRefuseMissingKindsAndImages) {
    // The image is loaded first so that the refusals below come from the kind or sub ID; the
    // missing image gets its own code, -4, at the end.
    ASSERT_EQ(LoadCard(), 0);
    EXPECT_EQ(RecogIDCardEX(0, 0), -101);
    EXPECT_EQ(RecogIDCardEX(999, 0), -101);
    EXPECT_EQ(RecogIDCardEX(77, 0), 4);
    // A single kind needs exactly one sub ID of 0 or more.
    EXPECT_EQ(RecogIDCardEX(1, -1), -5);
    // Kind 5 has sub-templates 1 and 2 only.
    EXPECT_EQ(RecogIDCardEX(5, 9), -5);
    EXPECT_EQ(RecogEX(), -5);

    MainProcess.m_vecImages.clear();
    EXPECT_EQ(RecogIDCardEX(1, 0), -4);
}

// A plain TEST is used because the fixture would start the engine. FreeIDCard first takes down
// whatever an earlier test may have left running.
TEST(RoadBeforeStartUp, AcquisitionAndAutomaticProcessingNeedTheEngine) {
    FreeIDCard();
    EXPECT_EQ(AcquireAndRecogIDCard(1, 0, 0), -4);
    EXPECT_EQ(AutoProcessImage(), -1);
}

TEST_F(RoadEngine, SingleTemplatesAreTakenDirectlyGroupsAnd2011AreClassified) {
    ASSERT_EQ(LoadCard(), 0);
    const struct {
        int mainId, subId, result, lastSub;
        bool classified;
    } cases[] = {
        {1015, 0, 1015, 1, false},
        {1015, 3, 1015, 1, false},  // a group of one is taken whatever the sub ID
        {2011, 0, 2011, 1, true},
        // The classifier gives no verdict here: the first kind's sub ID 0
        // names the group's first template.
        {5, 0, 5, 1, true},
        {5, 2, 5, 2, false},
    };
    for (const auto& c : cases) {
        // The reset puts m_bClassified back to false. Without it, the true left by 5/0 could still
        // stand when 5/2, which names its template directly, is checked.
        ResetImageData(0);
        ASSERT_EQ(LoadCard(), 0);
        EXPECT_EQ(RecogIDCardEX(c.mainId, c.subId), c.result) << c.mainId << "/" << c.subId;
        EXPECT_EQ(GetSubID(), c.lastSub) << c.mainId << "/" << c.subId;
        EXPECT_EQ(MainProcess.m_bClassified, c.classified) << c.mainId << "/" << c.subId;
        EXPECT_EQ(MainProcess.m_CurTemplate.nMainDocumentID, c.mainId);
    }
}

TEST_F(RoadEngine, SeveralKindsReuseAnEarlierVerdictOfKind2Or3) {
    Load(1);
    Load(2);
    Load(3);
    // Mask 0x3 asks for kinds 1 and 2, and 0x6 for kinds 2 and 3. After a verdict of 3/1 the mask
    // 0x6 answers 0x4, the bit of kind 3; after 3/2 it falls back to kind 2 and answers 0x2.
    const struct {
        int mask, lastMain, lastSub, result;
    } cases[] = {
        {0x3, 2, 1, 0x2},
        {0x6, 3, 1, 0x4},
        // Not reusable: classified again, falling back to the first kind.
        {0x6, 3, 2, 0x2},
        {0x3, 1, 1, 0x1},
    };
    for (const auto& c : cases) {
        ResetImageData(0);
        ASSERT_EQ(LoadCard(), 0);
        // An earlier verdict is set up by hand. This must follow ResetImageData, which would clear
        // m_bClassified again.
        MainProcess.m_bClassified = true;
        MainProcess.m_nLastMainID = c.lastMain;
        MainProcess.m_nLastSubID = c.lastSub;
        EXPECT_EQ(Recog(c.mask), c.result) << c.mask << " after " << c.lastMain << "/" << c.lastSub;
    }
}

TEST_F(RoadEngine, RejectedKind1015IsTriedOnceMoreTurnedWithoutAutomaticProcessing) {
    ASSERT_EQ(LoadCard(), 0);
    const unsigned char before = TopLeft();
    // With 1015 in the reject list its empty main field is no longer accepted, and automatic
    // processing is given a template that exists, so the -6 comes from the rejection and not from
    // a failed processing step.
    SetIDCardRejectType(1015, true);
    SetParameter(0, 1015);
    EXPECT_EQ(RecogIDCardEX(1015, 0), -6);
    // Turned once: the dark half is now on the right.
    EXPECT_NE(TopLeft(), before);
    EXPECT_TRUE(MainProcess.m_bFrameDeferred);
    // The flag that skips automatic processing is down again after the second try, so it does not
    // reach into the next recognition.
    EXPECT_FALSE(MainProcess.m_bSkipAutoProcessOnce);

    // By bit 31 the same road answers -6 unchanged.
    Load(1015);
    EXPECT_EQ(Recog(INT_MIN), -6);
    SetIDCardRejectType(1015, false);
    // INT_MIN is bit 31, the mask of kind 1015, so this negative answer is a success and not an
    // error code.
    EXPECT_EQ(Recog(INT_MIN), INT_MIN);
}

TEST_F(RoadEngine, DisabledRejectionPassesOnceAndEveryResetRestoresIt) {
    ASSERT_EQ(LoadCard(), 0);
    // Not in the reject list: credible even with its main field empty.
    EXPECT_EQ(RecogIDCardEX(1015, 0), 1015);
    SetIDCardRejectType(1015, true);
    // Switching rejection off lasts for one recognition: the first call passes with 1015, and the
    // second, on the same image, is rejected again.
    DisableRejectFunction();
    EXPECT_EQ(RecogIDCardEX(1015, 0), 1015);
    EXPECT_EQ(RecogIDCardEX(1015, 0), -6);

    // Here the pass is still unused when ResetImageData comes, and the reset takes it away, so the
    // very next recognition is rejected.
    DisableRejectFunction();
    ResetImageData(0);
    ASSERT_EQ(LoadCard(), 0);
    EXPECT_EQ(RecogIDCardEX(1015, 0), -6);
}

TEST_F(RoadEngine, NamedKindsRunTheRoadThroughRecogIDCard) {
    ASSERT_EQ(LoadCard(), 0);
    int zero = 0;
    ASSERT_EQ(SetIDCardID(1015, &zero, 1), 0);
    EXPECT_EQ(RecogIDCard(), 1015);
    wchar_t text[8];
    // The length goes in as the room for text, one less than the buffer to leave space for the
    // terminator, and comes back as the length of the text. Field 1 exists but is empty, giving 0
    // and length 0, while field 2 does not exist and gives 3.
    int length = 7;
    EXPECT_EQ(GetRecogResult(1, text, &length), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(GetRecogResult(2, text, &length), 3);
}

TEST_F(RoadEngine, Nv21RegionIsClampedTurnedAndRecognised) {
    Load(1015);
    // The frame holds 24 brightness bytes followed by 12 colour bytes, as NV21 requires for 6 by 4
    // pixels. Each brightness value is 10 * row + column, so a pixel found later tells where it
    // came from.
    std::vector<unsigned char> frame(6 * 4 + 12, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) frame[static_cast<size_t>(y) * 6 + x] = static_cast<unsigned char>(10 * y + x);
    // A null frame, a zero width, a right edge left of the left edge (5 to 2) and a region wholly
    // outside the frame (from 7 on) all answer 0, which is no kind.
    EXPECT_EQ(RecogNV21ImageEx(nullptr, 6, 4, 0, 6, 0, 4, 0, 1015, 0), 0);
    EXPECT_EQ(RecogNV21ImageEx(frame.data(), 0, 4, 0, 6, 0, 4, 0, 1015, 0), 0);
    EXPECT_EQ(RecogNV21ImageEx(frame.data(), 6, 4, 5, 2, 0, 4, 0, 1015, 0), 0);
    EXPECT_EQ(RecogNV21ImageEx(frame.data(), 6, 4, 7, 9, 0, 4, 0, 1015, 0), 0);

    // Columns 1..5 (right clamped to 6), rows 0..3, turned anticlockwise:
    // the first row becomes the last column read upwards.
    ASSERT_EQ(RecogNV21ImageEx(frame.data(), 6, 4, 1, 60, -5, 4, 1, 1015, 0), 1015);
    ASSERT_EQ(MainProcess.m_vecImages.size(), 1u);
    const CRawImage& image = MainProcess.m_vecImages[0].imgSource;
    ASSERT_EQ(image.m_nWidth, 4);
    ASSERT_EQ(image.m_nHeight, 5);
    // The region of 5 columns by 4 rows is now 4 wide and 5 high. Row 0, column 5 has moved to the
    // top left, row 0, column 1 to the bottom left, and row 3, column 5, with value 35, to the top
    // right.
    EXPECT_EQ(image.m_lpRows[0][0], 5);
    EXPECT_EQ(image.m_lpRows[4][0], 1);
    EXPECT_EQ(image.m_lpRows[0][3], 35);
    EXPECT_EQ(image.m_nXDpi, 300);
    EXPECT_TRUE(MainProcess.m_bImageLoaded);
}

TEST_F(RoadEngine, PassportJoinsItsNameFieldsExceptForThreeSubKinds) {
    auto field = [](int index, const wchar_t* text, int conf) {
        COutPutResult f;
        f.nIndex = index;
        f.strResult = text;
        f.nConfidence = conf;
        return f;
    };
    const struct {
        int mainId, subId;
        std::wstring text;
        int conf;
    } cases[] = {{13, 1, L"SMITHJOHN", 85}, {13, 261, L"old", 7}, {13, 263, L"old", 7}, {14, 1, L"old", 7}};
    for (const auto& c : cases) {
        // The fields are built anew for each case because a join overwrites field 18. It stands
        // between its two sources here, so they have to be found by nIndex and not by place. The
        // confidence is the whole-number mean: (81 + 90) / 2 gives 85.
        MainProcess.m_CurTemplate.vecOutPutResult = {field(10, L"SMITH", 81), field(18, L"old", 7),
                                                     field(11, L"JOHN", 90)};
        MainProcess.m_nLastMainID = c.mainId;
        MainProcess.m_nLastSubID = c.subId;
        MainProcess.PostprocessPassport();
        EXPECT_EQ(MainProcess.m_CurTemplate.vecOutPutResult[1].strResult, c.text) << c.subId;
        EXPECT_EQ(MainProcess.m_CurTemplate.vecOutPutResult[1].nConfidence, c.conf) << c.subId;
    }
}

TEST_F(RoadEngine, AnchorsCarryToTheNextRecognitionOfTheSameKindOnly) {
    auto anchor = [](int index, int type, bool located) {
        CAnchor a;
        a.nIndex = index;
        a.anchorType = type;
        a.bInherited = true;
        a.bEnable = located;
        return a;
    };
    CIDCardTemplate done;
    done.nMainDocumentID = 7;
    // Only the first of these four is kept: the second has type 0, the third was not located and
    // the fourth is not marked as inherited.
    done.vecAnchor = {anchor(0, 1, true), anchor(1, 0, true), anchor(2, 3, false), anchor(3, 4, true)};
    done.vecAnchor[3].bInherited = false;
    EXPECT_EQ(MainProcess.InheritCurrentAnchor(done, 7, 1), 1);
    ASSERT_EQ(MainProcess.m_vecKeptAnchors.size(), 1u);

    CIDCardTemplate next;
    next.nMainDocumentID = 7;
    next.vecAnchor = {anchor(0, 1, false), anchor(1, 0, false)};
    // Activating marks the matching anchor of the new template as located and uses up what was
    // kept, so a third recognition would not get it again.
    EXPECT_TRUE(MainProcess.ActiveInheritedAnchor(next));
    EXPECT_TRUE(next.vecAnchor[0].bEnable);
    EXPECT_FALSE(next.vecAnchor[1].bEnable);
    EXPECT_FALSE(MainProcess.m_bAnchorsKept);
    EXPECT_TRUE(MainProcess.m_vecKeptAnchors.empty());

    // Another kind clears what was kept.
    EXPECT_EQ(MainProcess.InheritCurrentAnchor(done, 7, 1), 1);
    CIDCardTemplate other;
    other.nMainDocumentID = 8;
    other.vecAnchor = {anchor(0, 1, false)};
    EXPECT_FALSE(MainProcess.ActiveInheritedAnchor(other));
    EXPECT_FALSE(other.vecAnchor[0].bEnable);
    // The kind passed in has to agree with the template's own: 8 against 7 answers 0 and keeps
    // nothing.
    EXPECT_EQ(MainProcess.InheritCurrentAnchor(done, 8, 1), 0);
    EXPECT_FALSE(MainProcess.m_bAnchorsKept);
}

TEST_F(RoadEngine, AutomaticProcessingWithoutItsTemplateFailsTheRoad) {
    ASSERT_EQ(LoadCard(), 0);
    SetParameter(1, 999);
    EXPECT_EQ(AutoProcessImage(), -2);
    // Mode 1 leaves the frame for later even when no template is found.
    EXPECT_TRUE(MainProcess.m_bFrameDeferred);
    // In mode 0 the missing template stops the recognition itself with -7, although 1015 could be
    // read. Naming a template that exists lets the same call through.
    SetParameter(0, 999);
    EXPECT_EQ(RecogIDCardEX(1015, 0), -7);
    SetParameter(0, 1015);
    EXPECT_EQ(AutoProcessImage(), 0);
    EXPECT_EQ(RecogIDCardEX(1015, 0), 1015);
    SetProcessType(3, 4);
    EXPECT_TRUE(MainProcess.m_bAutoProcessPrepared);
    EXPECT_EQ(MainProcess.m_nProcessType, 3);
}

TEST_F(RoadEngine, StepCacheFollowsTheKindUntilTheReset) {
    ASSERT_EQ(LoadCard(), 0);
    ASSERT_EQ(RecogIDCardEX(1015, 0), 1015);
    EXPECT_TRUE(MainProcess.m_bStepsCached);
    EXPECT_EQ(MainProcess.m_nCachedMainID, 1015);
    // The cache belongs to one kind at a time: reading 2011 replaces what was cached for 1015.
    ASSERT_EQ(RecogIDCardEX(2011, 0), 2011);
    EXPECT_EQ(MainProcess.m_nCachedMainID, 2011);
    ResetImageData(0);
    EXPECT_FALSE(MainProcess.m_bStepsCached);
    EXPECT_FALSE(MainProcess.m_bClassified);
}

TEST_F(RoadEngine, GroupIsClassifiedByTheModelAndItsVerdictReused) {
    StartOnModel({{3, 1}, {5, 2}}, "predict 1\nmain 5\nsub 2\n");
    EXPECT_EQ(RecogIDCard(), 5);
    EXPECT_EQ(GetSubID(), 2);
    EXPECT_NE(pxtest::CallLog(folder).find("PredictImageMemory"), std::string::npos);

    // The script now names 3/1, a verdict that may be reused. Sub ID 0 makes the next call
    // classify instead of taking a template directly.
    pxtest::WriteFileBytes(folder + "vorclassify_script.txt", "predict 0\nmain 3\nsub 1\n");
    Load(3);
    EXPECT_EQ(RecogIDCardEX(3, 0), 3);
    const std::string log = pxtest::CallLog(folder);
    EXPECT_EQ(Recog(0x6), 0x4);
    // An unchanged call log proves that the model was not asked again: the mask 0x6 was answered
    // from the kept verdict on kind 3.
    EXPECT_EQ(pxtest::CallLog(folder), log);
}

// A model verdict with bits 16 and 17 at 1, 0 is upside down: the entry
// turns the source and working image of every input by 180 degrees.
TEST_F(RoadEngine, UpsideDownVerdictTurnsTheImagesOfTheNextEntry) {
    // 65538 is 65536 + 2: the low 16 bits carry the sub ID 2 that GetSubID gives back, and bit 16
    // carries the turn.
    StartOnModel({{5, 2}}, "predict 1\nmain 5\nsub 65538\n");  // 0x10002
    EXPECT_EQ(RecogIDCard(), 5);
    EXPECT_EQ(GetSubID(), 2);
    // The card's dark left half is now on the right, in both images.
    EXPECT_EQ(TopLeft(), 220);
    EXPECT_EQ(MainProcess.m_vecImages[0].imgWork.m_lpRows[0][0], 220);
    // The value outlives the recognition, which is why the next entry turns the images once more,
    // from 220 back to 30, and leaves 0 here.
    EXPECT_EQ(MainProcess.m_nLastRotate, 2);
    // The kept verdict turns them back first; one kind needs no verdict.
    EXPECT_EQ(RecogIDCardEX(5, 2), 5);
    EXPECT_EQ(TopLeft(), 30);
    EXPECT_EQ(MainProcess.m_vecImages[0].imgWork.m_lpRows[0][0], 30);
    EXPECT_EQ(MainProcess.m_nLastRotate, 0);
}

}  // namespace
