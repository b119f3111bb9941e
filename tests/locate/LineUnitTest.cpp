// Line and unit recognition: orders, deep-learning modes, line dropping,
// line anchors and unit placement.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "locate/LineProcess.h"
#include "locate/LocateSupport.h"
#include "locate/RecogPaths.h"
#include "locate/RecogUnitProcess.h"
#include "template/TemplateTesting.h"

using namespace libPelvarodinex;

namespace {

// Packs one anchor definition. In the tests below, type 3 places the anchor on the line's top edge
// and type 4 on its bottom edge, and dis is added to that edge.
CLocateAnchor Defines(int anchor, int type, int dis = 0) {
    CLocateAnchor la;
    la.nAnchorIndex = anchor;
    la.anchorType = type;
    la.nDisToAnchor = dis;
    return la;
}

// Gives each anchor an nIndex equal to its position, so the index in a definition and the place in
// the vector agree. None of them counts as located until a test or the code under test sets
// bEnable.
std::vector<CAnchor> FreeAnchors(int n) {
    std::vector<CAnchor> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out[static_cast<size_t>(i)].nIndex = i;
    return out;
}

// Joins the first candidate of every result. An empty result list gives an empty string, and the
// 16-bit codes are widened one by one, which is enough for the plain characters used here.
std::wstring Best(const std::vector<OCR_RESULT>& results) {
    std::wstring s;
    for (const OCR_RESULT& r : results) s += static_cast<wchar_t>(r.wCode[0]);
    return s;
}

// Lines read by the scripted deep-learning double ("AB7" for any image).
class LineDL : public locatetest::KernelTest {
protected:
    // The directory must exist before the two files can be written into it. line.txt carries the
    // model name that Entry asks for, and the text in vordeep_double.txt is what the double
    // answers for every line.
    void SetUp() override {
        KernelTest::SetUp();
        ResetTemplateStateForTesting();
        CRegionKernalInfo::SetDLKernalInfoType(1);
        const std::string model = dir.path() + "/DLKernel/";
        ASSERT_EQ(mkdir(model.c_str(), 0755), 0);
        ASSERT_TRUE(pxtest::WriteFileBytes(model + "line.txt", "model"));
        ASSERT_TRUE(pxtest::WriteFileBytes(model + "vordeep_double.txt", "text AB7\n"));
        CRecog().SetEngineDirectory(locatetest::Wide(dir.path() + "/").c_str());
        process.SetFullImage(card);
        // Main type 5 (the double's plug-in) runs outside the restricted mode.
        std::map<int, int> all{{1001, 2}};
        // Keyed by main ID: 1001 is the default ID in Entry, so lines built by DLLine run in mode
        // 2 unless a test sets another map.
        process.SetDLRecogAttribute(all, 0);
    }
    // Undone in reverse order: the shared template state goes first, while the base fixture is
    // still set up.
    void TearDown() override {
        ResetTemplateStateForTesting();
        KernelTest::TearDown();
    }
    // One deep-learning entry inside one kernel. nMainID is the key looked up in the mode map, and
    // kernalMainType decides whether that mode lets the kernel run.
    static CRegionRecogInfo Entry(int mainType, int mainId = 1001) {
        CRegionKernalInfo k;
        k.kernalMainType = mainType;
        k.nKernalSubType = 0;
        k.nRecogType = 0;
        k.nMainID = mainId;
        CDLKernalInfo d;
        d.nType = 1;
        d.nID = 3;
        d.nIndex = 0;
        d.strModel = L"line";
        d.nRecogImgeType = 2;  // the colour copy of the line
        k.vecDLKernalInfo.push_back(d);
        CRegionRecogInfo info;
        info.nMaxElementNum = -1;
        info.vecRegionKernal = {k};
        return info;
    }
    // A false exist marks the line as optional: it may be dropped when the located rectangles do
    // not suffice for all lines. The rectangle passed here is the line's starting place and may be
    // replaced by another line's.
    static CLine DLLine(int index, bool exist, tagRECT rect, int mainType = 5) {
        CLine line;
        line.nIndex = index;
        line.bExist = exist;
        line.bNeedRecog = true;
        line.rcLine = rect;
        line.nRegionRecogOrder = 1;
        line.vecRegionRecogInfo = {Entry(mainType)};
        return line;
    }

    pxtest::TempDir dir;
    // A blank card is enough, since the double reads the same text whatever the pixels show.
    CRawImage card = pxtest::GrayImage(300, 200, 255);
    CLineProcess process;
};

}  // namespace

TEST_F(LineDL, MissingOptionalLineIsDroppedAndRectanglesMoveDown) {
    const tagRECT r0{10, 10, 200, 40}, r1{10, 60, 200, 90};
    CRegion region;
    region.vecLine = {DLLine(0, true, r0), DLLine(1, false, r1), DLLine(2, true, tagRECT{0, 0, 0, 0})};
    region.vecLine[2].vecCLocateAnchor = {Defines(0, 3)};
    region.locateLine.locateInfo.nMinElementNum = 2;
    region.locateLine.locateInfo.vecLocateRect = {r0, r1, tagRECT{0, 0, 0, 0}};
    std::vector<CAnchor> anchors = FreeAnchors(1);
    EXPECT_EQ(process.ProcessAllLine(region, anchors), 0);
    ASSERT_EQ(region.vecLine.size(), 2u);
    ASSERT_EQ(region.locateLine.locateInfo.vecLocateRect.size(), 2u);
    EXPECT_EQ(region.vecLine[0].nIndex, 0);
    // nIndex is the line's identity and survives the erasure, so the entry at position 1 still
    // says 2.
    EXPECT_EQ(region.vecLine[1].nIndex, 2);
    EXPECT_EQ(region.vecLine[1].rcLine.top, r1.top);
    EXPECT_EQ(Best(region.vecLine[1].recogInfo.vecResult), L"AB7");
    // One rectangle for each of the three characters in AB7.
    EXPECT_EQ(region.vecLine[1].recogInfo.locateInfo.vecLocateRect.size(), 3u);
    EXPECT_EQ(region.vecLine[1].recogInfo.vecKernal.at(0).kernalMainType, 5);
    EXPECT_TRUE(anchors[0].bEnable);
    // The anchor is set from the rectangle the line ended up with: type 3 and distance 0 give
    // r1.top = 60, not the 0 of its first rectangle.
    EXPECT_EQ(anchors[0].anchorPos, r1.top);
}

TEST_F(LineDL, ModeMapDecidesWhichKernelTypesRun) {
    CRegion region;
    region.vecLine = {DLLine(0, true, tagRECT{10, 10, 200, 40}, 5)};
    region.locateLine.locateInfo.vecLocateRect = {region.vecLine[0].rcLine};
    std::vector<CAnchor> anchors;
    std::map<int, int> restricted{{1001, 1}}, all{{1001, 2}}, other{{7, 2}};
    // Main type 5 runs only outside the restricted mode.
    process.SetDLRecogAttribute(restricted, 0);
    // A kernel held back by the mode is no failure: the answer is 0 and the result list stays
    // empty.
    EXPECT_EQ(process.Process(region, 0, anchors), 0);
    EXPECT_TRUE(region.vecLine[0].recogInfo.vecResult.empty());
    EXPECT_EQ(process.m_nDLMode, CRecog::kLineKernelsOnlyMode);
    process.SetDLRecogAttribute(all, 0);
    EXPECT_EQ(process.Process(region, 0, anchors), 0);
    EXPECT_EQ(Best(region.vecLine[0].recogInfo.vecResult), L"AB7");
    // A main ID the map lacks keeps the mode of the line before.
    region.vecLine[0].recogInfo.vecResult.clear();
    // The map holds only main ID 7 while the line asks for 1001, so mode 2 from the previous call
    // stays in force. The results were emptied first, so the AB7 below must come from this pass.
    process.SetDLRecogAttribute(other, 0);
    EXPECT_EQ(process.Process(region, 0, anchors), 0);
    EXPECT_EQ(process.m_nDLMode, 2);
    EXPECT_EQ(Best(region.vecLine[0].recogInfo.vecResult), L"AB7");
}

// The line is complete except for a recogniser. Process answers 1 and must leave the anchor
// unlocated, although the line has a good rectangle to take it from.
TEST(LineOrders, NoRecogniserGivesOneAndSetsNoAnchors) {
    CLineProcess process;
    CRegion region;
    region.vecLine.resize(1);
    CLine& line = region.vecLine[0];
    line.bExist = true;
    line.bNeedRecog = true;
    line.rcLine = tagRECT{10, 10, 100, 30};
    line.vecCLocateAnchor = {Defines(0, 1)};
    region.locateLine.locateInfo.vecLocateRect = {line.rcLine};
    std::vector<CAnchor> anchors = FreeAnchors(1);
    EXPECT_EQ(process.Process(region, 0, anchors), 1);
    EXPECT_FALSE(anchors[0].bEnable);
    // Left equals right, so the rectangle is empty. The answer changes from 1 to 2, which shows
    // that the rectangle is checked before the missing recogniser.
    line.rcLine = tagRECT{10, 10, 10, 30};
    EXPECT_EQ(process.Process(region, 0, anchors), 2);
    // Index 5 lies beyond the only line and is refused with 1.
    EXPECT_EQ(process.Process(region, 5, anchors), 1);
}

// An order of -1 means that recogniser has no turn. With 2 against 1, deep learning goes first and
// classic follows after its failure (DC). With 1 against 1, both turns go to deep learning (DD).
// Kernel type 3 runs neither and still counts as Done. A lone deep-learning failure ends as Done,
// while a lone classic failure ends as ClassicFailed.
TEST(LineOrders, OrderLoopTakesTheHigherFirstAndDeepLearningOnTies) {
    const struct {
        int dl, classic, kernelType;
        bool dlOk, classicOk;
        const char* calls;
        OrderOutcome outcome;
    } cases[] = {
        {-1, -1, 0, true, true, "", OrderOutcome::NoOrder},
        {2, 1, 0, false, true, "DC", OrderOutcome::Done},
        {1, 2, 0, true, false, "CD", OrderOutcome::Done},
        {-1, 2, 0, true, false, "C", OrderOutcome::ClassicFailed},
        {1, 1, 0, false, true, "DD", OrderOutcome::Done},
        {1, 2, 3, true, true, "", OrderOutcome::Done},
        {2, -1, 0, false, true, "D", OrderOutcome::Done},
    };
    for (const auto& c : cases) {
        // Each callback leaves its letter, so the string shows both which recognisers ran and in
        // what order.
        std::string calls;
        const OrderOutcome got = RunByOrder(
            c.dl, c.classic, c.kernelType, [&]() { calls += 'D'; return c.dlOk; },
            [&]() { calls += 'C'; return c.classicOk; });
        EXPECT_EQ(calls, c.calls) << c.dl << " " << c.classic;
        EXPECT_EQ(got, c.outcome) << c.dl << " " << c.classic;
    }
}

TEST(LineAnchors, KeywordShortcutAndMissingRectangles) {
    CRawImage card = pxtest::GrayImage(300, 200, 255);
    CLineProcess process;
    process.SetFullImage(card);
    CRegion region;
    region.vecLine.resize(2);
    CLine& line = region.vecLine[0];
    line.bExist = true;
    line.bNeedRecog = true;
    line.nCheckKeyWord = 1;
    line.rcLine = tagRECT{10, 10, 100, 30};
    line.recogInfo.nProcessOrder = 1;
    line.recogInfo.nKernelType = 0;
    CKeyWord kw;
    kw.vecCLocateAnchor = {Defines(0, 1)};
    line.vecKeyWord = {kw};
    // Anchor 1 takes a bottom edge plus 2, anchor 2 depends on the value before it, and index 40
    // lies beyond the four anchors and must be passed over.
    line.vecCLocateAnchor = {Defines(1, 4, 2), Defines(2, 9), Defines(40, 1)};
    region.vecLine[1].vecCLocateAnchor = {Defines(3, 1)};
    region.locateLine.locateInfo.vecLocateRect = {tagRECT{12, 11, 98, 29}};
    std::vector<CAnchor> anchors = FreeAnchors(4);
    // This is the only anchor the keyword names, so marking it located is what triggers the
    // shortcut.
    anchors[0].bEnable = true;
    // Every keyword anchor is located: not recognised, anchors from the
    // located rectangle (type 9 keeps the previous value).
    EXPECT_EQ(process.Process(region, 0, anchors), 0);
    EXPECT_FALSE(line.bRecognised);
    // The located rectangle ends at 29, so 29 + 2 = 31. The line's own rectangle ends at 30 and
    // would have given 32.
    EXPECT_EQ(anchors[1].anchorPos, 31);
    // The value carried over is the edge 29, without the distance of 2 that was added for anchor
    // 1.
    EXPECT_EQ(anchors[2].anchorPos, 29);
    // Line 1 has no located rectangle: no anchor.
    EXPECT_EQ(process.ConfirmLineAnchor(region, 1, anchors), 0);
    EXPECT_FALSE(anchors[3].bEnable);
    // A line index out of range answers 1, whereas a valid line without a rectangle answers 0.
    EXPECT_EQ(process.ConfirmLineAnchor(region, 2, anchors), 1);
}

TEST(LineDropping, WalksStopAtTheEndOfTheRectangleList) {
    CLineProcess process;
    CRegion region;
    region.vecLine.resize(3);
    for (CLine& l : region.vecLine) {
        l.bExist = true;
        l.bNeedRecog = true;
    }
    region.vecLine[1].bExist = false;
    region.vecLine[2].bStartOffset = false;
    region.locateLine.locateInfo.nMinElementNum = 1;
    region.vecLine[0].nIndex = 0;
    region.vecLine[2].nIndex = 2;
    // One located rectangle for three lines, all empty: every line fails.
    // The backward walk from line 2 needs rectangle 1 and stops; the
    // forward pass reaches the optional line itself and drops it, with no
    // rectangle 1 to drop.
    region.locateLine.locateInfo.vecLocateRect = {tagRECT{10, 10, 100, 30}};
    std::vector<CAnchor> anchors;
    // Failed lines do not make the whole call fail: it answers 0 as long as enough lines remain,
    // here two against a minimum of 1.
    EXPECT_EQ(process.ProcessAllLine(region, anchors), 0);
    ASSERT_EQ(region.vecLine.size(), 2u);
    EXPECT_EQ(region.vecLine[1].nIndex, 2);
    EXPECT_EQ(region.vecLine[1].rcLine.right, 0);
    EXPECT_EQ(region.locateLine.locateInfo.vecLocateRect.size(), 1u);
}

// Ten characters, each 13 wide with gaps of 6. Counting 2 back from the last one (index 9) starts
// the unit at character 7, so left = 105 + 133 = 238. An end index of 0 from the end means the
// line's right edge, 300, and not the right edge of the last character.
TEST(UnitPlace, StartCountedFromTheEndAndCharactersGathered) {
    CLine line;
    line.rcLine = tagRECT{100, 20, 300, 50};
    for (int i = 0; i < 10; ++i) {
        OCR_RESULT r{};
        r.rc = tagRECT{105 + 19 * i, 22, 118 + 19 * i, 48};
        r.wCode[0] = static_cast<uint16_t>('0' + i);
        line.recogInfo.vecResult.push_back(r);
    }
    CRecogUnit unit;
    unit.bLocate = true;
    unit.locateRecogUnit.bStart = false;
    unit.locateRecogUnit.nStartIndexInChar = 2;
    unit.locateRecogUnit.bEnd = true;
    unit.locateRecogUnit.nEndIndexInChar = 0;
    CRecogUnitProcess process;
    std::vector<CAnchor> anchors;
    CStdStr<wchar_t> none;
    ASSERT_EQ(process.Process(line, unit, anchors, -1, none), 0);
    EXPECT_EQ(unit.rcUnit.left, 105 + 19 * 7);
    EXPECT_EQ(unit.rcUnit.right, 300);
    EXPECT_EQ(unit.rcUnit.top, 20);
    EXPECT_EQ(unit.rcUnit.bottom, 50);
    // Only the characters inside the unit's rectangle are gathered from the line's results.
    EXPECT_EQ(Best(unit.recogInfo.vecResult), L"789");

    // End 1 from the end: the middle of the gap between characters 8 and 9.
    CRecogUnit middle;
    middle.bLocate = true;
    middle.locateRecogUnit.bStart = true;
    middle.locateRecogUnit.nStartIndexInChar = 0;
    middle.locateRecogUnit.bEnd = true;
    middle.locateRecogUnit.nEndIndexInChar = 1;
    tagRECT rect{};
    ASSERT_EQ(process.ConfirmPos(line, middle, anchors, rect), 0);
    // Start index 0 from the start takes the line's left edge, 100, rather than the first
    // character's 105.
    EXPECT_EQ(rect.left, 100);
    // Character 8 ends at 270 and character 9 begins at 276, so the cut falls at 273 and touches
    // neither.
    EXPECT_EQ(rect.right, (118 + 19 * 8 + 105 + 19 * 9) / 2);
}

TEST(UnitPlace, AnchorsFallbacksAndBadNumbers) {
    CLine line;
    line.rcLine = tagRECT{100, 20, 300, 50};
    CRecogUnit unit;
    unit.bLocate = true;
    // In these definitions type 1 places the left, 2 the right and 3 the top. The distance is
    // added to a located anchor, or used as the coordinate itself when the anchor falls back.
    auto side = [](int anchor, int type, int dis) {
        CAnchorLocateInfo i;
        i.nAnchorIndex = anchor;
        i.anchorType = type;
        i.nDisToAnchor = dis;
        return i;
    };
    std::vector<CAnchor> anchors = FreeAnchors(3);
    anchors[0].bEnable = true;
    anchors[0].anchorPos = 150;
    anchors[1].anchorType = 0;  // unlocated, type 0: fallback
    anchors[2].anchorType = 4;  // unlocated, not type 0: ignored
    // Indexes 99 and -1 name no anchor and are skipped. Anchor 2 is ignored, or left would become
    // 500. Anchor 0 at 150 gives left 160 and right 130.
    unit.locateRecogUnit.vecAnchorLocateInfo = {side(99, 1, 0), side(-1, 1, 0), side(2, 1, 500), side(0, 1, 10),
                                                side(0, 2, -20), side(1, 2, 250), side(1, 3, 30)};
    CRecogUnitProcess process;
    tagRECT rect{};
    ASSERT_EQ(process.ConfirmPos(line, unit, anchors, rect), 0);
    // Right 130 is not right of left 160: the fallback 250 is taken.
    EXPECT_EQ(rect.left, 160);
    EXPECT_EQ(rect.right, 250);
    // Anchor 1 is not located, so its distance of 30 is taken as the top itself instead of the
    // line's 20.
    EXPECT_EQ(rect.top, 30);
    // Nothing places the left: no unit.
    unit.locateRecogUnit.vecAnchorLocateInfo = {side(0, 2, 0)};
    EXPECT_EQ(process.ConfirmPos(line, unit, anchors, rect), 0);
    EXPECT_EQ(rect.left, 100);  // left -1 is raised to the line's left
}

TEST(UnitCopy, UnitWithoutOwnPlaceOrRecognitionCopiesTheLine) {
    CLine line;
    line.rcLine = tagRECT{100, 20, 300, 50};
    line.vecLinePoints = {{100, 20}, {300, 20}, {300, 50}, {100, 50}};
    OCR_RESULT r{};
    r.wCode[0] = 'K';
    // Results, results before repair and located rectangles have different counts or contents, so
    // a list copied into the wrong place would show.
    line.recogInfo.vecResult = {r, r};
    line.recogInfo.vecResultBeforeRepair = {r};
    line.recogInfo.locateInfo.vecLocateRect = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    CRecogUnit unit;
    CRecogUnitProcess process;
    std::vector<CAnchor> anchors;
    CStdStr<wchar_t> none;
    ASSERT_EQ(process.Process(line, unit, anchors, -1, none), 0);
    EXPECT_EQ(unit.rcUnit.right, 300);
    EXPECT_EQ(unit.vecLinePoints.size(), 4u);
    EXPECT_EQ(Best(unit.recogInfo.vecResult), L"KK");
    EXPECT_EQ(unit.recogInfo.locateInfo.vecLocateRect.size(), 2u);
    // bRecog with an empty rectangle.
    CRecogUnit empty;
    // The unit has no place of its own and takes the line's rectangle. That one is 0 wide, so
    // recognition is refused with 2.
    empty.bRecog = true;
    line.rcLine = tagRECT{100, 20, 100, 50};
    EXPECT_EQ(process.Process(line, empty, anchors, -1, none), 2);
}

// The directory is held in a static shared by all units. 3000 letters and the slash must come back
// as 3001, with nothing cut off. The null call empties it again, so the long path does not reach
// later tests.
TEST(UnitDirectory, HeldWhole) {
    std::wstring longDir(3000, L'd');
    longDir += L"/";
    EXPECT_EQ(CRecogUnitProcess::SetEngineDirectory(longDir.c_str()), 0);
    EXPECT_EQ(CRecogUnitProcess::lpDir.size(), 3001u);
    CRecogUnitProcess::SetEngineDirectory(nullptr);
    EXPECT_TRUE(CRecogUnitProcess::lpDir.empty());
}

// Positions are in ten-thousandths of the image size: left 1000 in a width of 2000 gives 200, and
// bottom 3000 in a height of 1000 gives 300. The top anchor's distance scales with the height
// (1000 to 100), the keyword width with the width (500 to 100).
TEST(LineConversion, RectangleOnlyWhenNotEmpty) {
    CLineProcess process;
    CLine line;
    line.rcLine = tagRECT{1000, 2000, 5000, 3000};
    line.vecCLocateAnchor = {Defines(0, 3, 1000)};
    CKeyWord kw;
    kw.nMaxWidth = 500;
    line.vecKeyWord = {kw};
    EXPECT_EQ(process.Convert(line, 2000, 1000), 1);
    EXPECT_EQ(line.rcLine.left, 200);
    EXPECT_EQ(line.rcLine.bottom, 300);
    EXPECT_EQ(line.vecCLocateAnchor[0].nDisToAnchor, 100);
    EXPECT_EQ(line.vecKeyWord[0].nMaxWidth, 100);
    CLine empty;
    empty.rcLine = tagRECT{1000, 2000, 1000, 3000};
    process.Convert(empty, 2000, 1000);
    // Scaling would have made this 200. A rectangle of no width is left as it was.
    EXPECT_EQ(empty.rcLine.left, 1000);
    tagPOINT a{0, 0}, b{3, 4}, c{1, 1};
    EXPECT_EQ(process.GetDistance(a, b), 5);
    // The distance is a whole number: the root of 2, about 1.41, comes out as 1.
    EXPECT_EQ(process.GetDistance(a, c), 1);
}
