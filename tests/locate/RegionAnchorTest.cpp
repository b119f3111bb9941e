// Region placement from anchors, anchors from rectangles, and keywords.
#include <gtest/gtest.h>

#include "locate/AnchorProcess.h"
#include "locate/KeyWordProcess.h"
#include "locate/LocateRegionProcess.h"
#include "support/Paint.h"

using namespace libPelvarodinex;

namespace {

// A bound of -1 sets no limit on that side. bEnable means that the anchor already has a position,
// which decides whether later steps may fill it.
CAnchor Anchor(int index, bool located, int pos, int type = 0, int minPos = -1, int maxPos = -1) {
    CAnchor a;
    a.nIndex = index;
    a.bEnable = located;
    a.anchorPos = pos;
    a.anchorType = type;
    a.nMinPos = minPos;
    a.nMaxPos = maxPos;
    return a;
}

// Places one side of a region at an anchor's position plus a signed distance. Sides are 1 left, 2
// right, 3 top and 4 bottom.
CAnchorLocateInfo SideFrom(int anchor, int side, int dis) {
    CAnchorLocateInfo i;
    i.nAnchorIndex = anchor;
    i.anchorType = side;
    i.nDisToAnchor = dis;
    return i;
}

// Works the other way round from SideFrom: a known rectangle gives the anchor its position. Types
// 1 to 4 are the same sides, 5 is the middle between top and bottom and 6 the middle between left
// and right; the distance is added at the end.
CLocateAnchor Defines(int anchor, int type, int dis = 0) {
    CLocateAnchor la;
    la.nAnchorIndex = anchor;
    la.anchorType = type;
    la.nDisToAnchor = dis;
    return la;
}

// A second candidate of 0 leaves that slot unfilled, and the remaining slots are zeroed by the
// initialiser.
OCR_RESULT Char(wchar_t best, wchar_t second, int left, int top, int right, int bottom) {
    OCR_RESULT r{};
    r.rc = tagRECT{left, top, right, bottom};
    r.wCode[0] = static_cast<uint16_t>(best);
    r.wCode[1] = static_cast<uint16_t>(second);
    return r;
}

// Characters of `text`, 10 pixels apart, 8 wide, rows 20 .. 40.
std::vector<OCR_RESULT> Chars(const std::wstring& text, int x0 = 100) {
    std::vector<OCR_RESULT> out;
    for (size_t i = 0; i < text.size(); ++i) {
        const int x = x0 + 10 * static_cast<int>(i);
        // Character i covers x0 + 10i to x0 + 10i + 8, so neighbours are 2 pixels apart and index
        // 5 starts at 150 by default.
        out.push_back(Char(text[i], 0, x, 20, x + 8, 40));
    }
    return out;
}

CKeyWord Content(const std::wstring& text, std::vector<CLocateAnchor> anchors = {}) {
    CKeyWord kw;
    // Type 1 searches by text alone. The search tests below change it to 0 for a gap, 2 for size
    // and 3 for text and size together.
    kw.nConfirmType = 1;
    kw.content = text.c_str();
    kw.vecCLocateAnchor = std::move(anchors);
    return kw;
}

// Anchors 0 .. 3 on the card edges, 4 and 5 free.
std::vector<CAnchor> CardAnchors() {
    // Edge positions are the last pixels, 199 and 99 on the 200 x 100 card, not the width and
    // height.
    return {Anchor(0, true, 0), Anchor(1, true, 199), Anchor(2, true, 0), Anchor(3, true, 99), Anchor(4, false, 0),
            Anchor(5, false, 0)};
}

// The card has to be set before a region can be located. rcRegion is the template's own rectangle,
// which comes into play once the ratio is confirmed.
struct RegionFixture {
    CRawImage card = pxtest::GrayImage(200, 100, 255);
    CLocateRegionProcess process;
    CLocateRegion lr;
    RegionFixture() {
        process.SetFullImage(card);
        lr.rcRegion = tagRECT{30, 10, 150, 80};
    }
};

}  // namespace

TEST(RegionFromAnchors, UnlocatedTypeZeroAnchorGivesItsDistanceAsFallback) {
    RegionFixture f;
    std::vector<CAnchor> anchors = CardAnchors();
    // Anchor 4 has no position, so the left side is its distance 20 alone. The others add up: 199
    // - 10 = 189, 0 + 5 = 5 and 99 - 5 = 94.
    f.lr.vecAnchorLocateInfo = {SideFrom(4, 1, 20), SideFrom(1, 2, -10), SideFrom(2, 3, 5), SideFrom(3, 4, -5)};
    f.lr.vecCLocateAnchor = {Defines(5, 6)};
    tagRECT rect{0, 0, 0, 0};
    ASSERT_EQ(f.process.LocateRegion(f.lr, rect, anchors), 0);
    EXPECT_EQ(rect.left, 20);
    EXPECT_EQ(rect.right, 189);
    EXPECT_EQ(rect.top, 5);
    EXPECT_EQ(rect.bottom, 94);
    // The region's own anchor: the horizontal centre (20 + 189) / 2.
    EXPECT_TRUE(anchors[5].bEnable);
    // The sum 209 is halved in integers, so the centre is cut to 104.
    EXPECT_EQ(anchors[5].anchorPos, 104);
}

TEST(RegionFromAnchors, SidesClampToTheWorkingImage) {
    RegionFixture f;
    std::vector<CAnchor> anchors = CardAnchors();
    // The raw sides are -50, 249, -50 and 149; each is pulled back to the nearest pixel of the
    // card.
    f.lr.vecAnchorLocateInfo = {SideFrom(0, 1, -50), SideFrom(1, 2, 50), SideFrom(2, 3, -50), SideFrom(3, 4, 50)};
    tagRECT rect{0, 0, 0, 0};
    ASSERT_EQ(f.process.LocateRegion(f.lr, rect, anchors), 0);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right, 199);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.bottom, 99);
}

TEST(RegionFromAnchors, RatioConfirmedNarrowingSideIsWrittenButNotSettled) {
    RegionFixture f;
    f.process.m_bRatioConfirmed = true;
    std::vector<CAnchor> anchors = CardAnchors();
    // Left 0 + 40 lies right of the template's left 30.
    f.lr.vecAnchorLocateInfo = {SideFrom(0, 1, 40), SideFrom(1, 2, 0), SideFrom(2, 3, 0), SideFrom(3, 4, 0)};
    tagRECT rect{0, 0, 0, 0};
    // With the ratio confirmed, a side that cuts into the template's rectangle does not count as
    // found, so the call fails. The rectangle is already partly written by then, so its values
    // mean nothing without a result of 0.
    EXPECT_EQ(f.process.LocateRegion(f.lr, rect, anchors), 1);
    EXPECT_EQ(rect.left, 40);

    // A later entry that widens settles it, and the union takes the
    // template's sides.
    f.lr.vecAnchorLocateInfo.push_back(SideFrom(0, 1, 10));
    rect = tagRECT{0, 0, 0, 0};
    ASSERT_EQ(f.process.LocateRegion(f.lr, rect, anchors), 0);
    // Left 10 and right 199 both lie outside the template's 30 and 150, so the union leaves them
    // as they are.
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.right, 199);
}

TEST(RegionFromAnchors, AnchorNumbersOutsideTheListNameNoAnchor) {
    RegionFixture f;
    std::vector<CAnchor> anchors = CardAnchors();
    // The entries for 99 and -3 are passed over without failing the call, and the valid entries
    // around them still settle all four sides.
    f.lr.vecAnchorLocateInfo = {SideFrom(0, 1, 0), SideFrom(99, 1, 5), SideFrom(-3, 2, 5), SideFrom(1, 2, 0),
                                SideFrom(2, 3, 0), SideFrom(3, 4, 0)};
    f.lr.vecCLocateAnchor = {Defines(1000, 1), Defines(-1, 1), Defines(4, 3)};
    tagRECT rect{0, 0, 0, 0};
    ASSERT_EQ(f.process.LocateRegion(f.lr, rect, anchors), 0);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right, 199);
    EXPECT_EQ(anchors[4].anchorPos, 0);
    EXPECT_TRUE(anchors[4].bEnable);
    // An anchor whose nIndex differs from its position is not named either.
    anchors[4] = Anchor(7, false, 0);
    // The entry at position 4 now carries index 7. Position and nIndex must agree, so the
    // definition finds no anchor and the entry stays without a position.
    f.lr.vecCLocateAnchor = {Defines(4, 3)};
    ASSERT_EQ(f.process.LocateRegion(f.lr, rect, anchors), 0);
    EXPECT_FALSE(anchors[4].bEnable);
}

TEST(RegionFromAnchors, NoImageOrAnEmptyRectangleIsNotLocated) {
    CLocateRegionProcess process;
    CLocateRegion lr;
    std::vector<CAnchor> anchors = CardAnchors();
    lr.vecAnchorLocateInfo = {SideFrom(0, 1, 0), SideFrom(1, 2, 0), SideFrom(2, 3, 0), SideFrom(3, 4, 0)};
    tagRECT rect{0, 0, 0, 0};
    // The four sides could be worked out from the anchors, yet the call fails because there is no
    // working image to clamp them to.
    EXPECT_EQ(process.LocateRegion(lr, rect, anchors), 1);

    CRawImage card = pxtest::GrayImage(200, 100, 255);
    process.SetFullImage(card);
    // The left side comes from the right edge and the right side from the left edge, giving 199
    // and 0. The inverted pair is not handed back: both sides read 0 afterwards.
    lr.vecAnchorLocateInfo = {SideFrom(1, 1, 0), SideFrom(0, 2, 0), SideFrom(2, 3, 0), SideFrom(3, 4, 0)};
    EXPECT_EQ(process.LocateRegion(lr, rect, anchors), 1);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right, 0);
}

TEST(RegionBoundary, GapSearchOnBinaryImages) {
    CLocateRegionProcess process;
    process.SetRegionType(3);
    CLocateRegion lr;
    // Ink in columns 10 .. 19 and 30 .. 39: a gap 20 .. 29.
    lr.imgRegion = pxtest::BinaryImage(60, 20, [](int x, int) { return (x >= 10 && x < 20) || (x >= 30 && x < 40); });
    // The search counts from the rectangle's left side at 10, so the gap in columns 20 to 29
    // begins at offset 10 and ends at offset 20.
    tagRECT rect{10, 2, 50, 18};
    // The four flags name sides that are already settled and must not move; with all of them set
    // the call returns 0 without a search.
    ASSERT_EQ(process.ConfirmBoundary(lr, rect, false, false, false, false), 0);
    // Gap at 10 from the left, ended at 20: left 20, right 20 + 10 / 2.
    EXPECT_EQ(rect.left, 20);
    EXPECT_EQ(rect.right, 25);

    // Every third column is blank, so no gap is wider than one pixel. That is too narrow to count:
    // the result is 2 and the rectangle keeps its sides.
    lr.imgRegion = pxtest::BinaryImage(60, 20, [](int x, int) { return x % 3 != 0; });
    rect = tagRECT{10, 2, 50, 18};
    EXPECT_EQ(process.ConfirmBoundary(lr, rect, false, false, false, false), 2);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.right, 50);
    // Outside the working image, and every side kept.
    rect = tagRECT{10, 2, 61, 18};
    // A right side of 61 passes the image width of 60, which is refused with 1 before any search.
    EXPECT_EQ(process.ConfirmBoundary(lr, rect, false, false, false, false), 1);
    rect = tagRECT{10, 2, 50, 18};
    EXPECT_EQ(process.ConfirmBoundary(lr, rect, true, true, true, true), 0);
}

TEST(RegionBoundary, HistogramSearchStopsAtBackgroundUnlikeTheRegion) {
    CLocateRegionProcess process;
    CLocateRegion lr;
    // Dark block 40 .. 79 x 20 .. 49 with a noisy texture on white.
    lr.imgRegion = pxtest::GrayImage(120, 70, [](int x, int y) -> uint8_t {
        if (x >= 40 && x < 80 && y >= 20 && y < 50) return static_cast<uint8_t>(((x * 7 + y * 13) % 5) * 40);
        return 255;
    });
    // The search starts from this rectangle inside the block and moves outward. The texture takes
    // grays from 0 to 160 and never 255, so columns 44 down to 40 still look like the region and
    // 39 is the first that does not.
    lr.rcRegion = tagRECT{45, 25, 75, 45};
    tagRECT rect{30, 10, 90, 60};
    ASSERT_EQ(process.ConfirmBoundary(lr, rect, false, false, false, false), 0);
    // The first white column or row outward from the template rectangle.
    EXPECT_EQ(rect.left, 39);
    EXPECT_EQ(rect.right, 80);
    EXPECT_EQ(rect.top, 19);
    EXPECT_EQ(rect.bottom, 50);

    // A template bottom past the image measures the rows inside it only.
    lr.rcRegion = tagRECT{45, 25, 75, 10000};
    rect = tagRECT{30, 10, 90, 60};
    // The image has 70 rows and the template bottom is 10000, so the row range must be cut before
    // pixels are read. The left side still comes out at 39.
    EXPECT_EQ(process.ConfirmBoundary(lr, rect, false, false, true, true), 0);
    EXPECT_EQ(rect.left, 39);
}

TEST(AnchorsFromRect, LocatedAnchorsStayAndBoundsAreKept) {
    CLocateAnchorProcess process;
    std::vector<CAnchor> anchors = {Anchor(0, true, 7), Anchor(1, false, 0, 0, 0, 50), Anchor(2, false, 0)};
    tagRECT rect{10, 20, 30, 60};
    std::vector<CLocateAnchor> list = {Defines(0, 1), Defines(1, 4), Defines(2, 5, 1)};
    // One anchor placed is enough for 0, even though another was rejected. Anchor 0 keeps 7 and
    // does not move to the left side 10, and anchor 2 gets (20 + 60) / 2 + 1 = 41.
    EXPECT_EQ(process.LocateAnchors(list, rect, anchors), 0);
    EXPECT_EQ(anchors[0].anchorPos, 7);
    EXPECT_FALSE(anchors[1].bEnable);  // 60 > max 50
    EXPECT_TRUE(anchors[2].bEnable);
    EXPECT_EQ(anchors[2].anchorPos, 41);
    EXPECT_EQ(anchors[2].anchorType, 5);

    std::vector<CLocateAnchor> none = {Defines(1, 4)};
    // The single definition puts the anchor at 60, above its maximum of 50, so nothing was placed
    // and the result is 3.
    EXPECT_EQ(process.LocateAnchors(none, rect, anchors), 3);
    std::vector<CLocateAnchor> bad = {Defines(2, 6), Defines(1, 7), Defines(1, 1)};
    // Type 7 is unknown and ends the call with 2. The definition after it would have fitted, since
    // left 10 lies within 0 to 50, but it is not reached and anchor 1 stays without a position.
    EXPECT_EQ(process.LocateAnchors(bad, rect, anchors), 2);
    EXPECT_FALSE(anchors[1].bEnable);
}

TEST(AnchorsFromRect, RelocationMovesOnlyKeywordPlacedAnchors) {
    CLocateAnchorProcess process;
    std::vector<CAnchor> anchors = {Anchor(0, true, 7), Anchor(1, true, 7), Anchor(2, false, 0)};
    // A recorded source marks an anchor as placed by a keyword. Anchor 0 has none, so its position
    // is final.
    anchors[1].nRelocateSource = 3;
    tagRECT rect{10, 20, 30, 60};
    std::vector<CLocateAnchor> list = {Defines(0, 1), Defines(1, 1), Defines(2, 2)};
    // The first number, 5, is stored as the new source of the anchors that are set. Anchor 1 moves
    // from 7 to the left side 10, and anchor 2 is filled for the first time with the right side
    // 30.
    EXPECT_EQ(process.RelocateAnchors(list, 5, -1, rect, anchors), 0);
    EXPECT_EQ(anchors[0].anchorPos, 7);
    EXPECT_EQ(anchors[1].anchorPos, 10);
    EXPECT_EQ(anchors[1].nRelocateSource, 5);
    EXPECT_EQ(anchors[2].anchorPos, 30);
    EXPECT_EQ(anchors[2].nRelocateSource, 5);
}

TEST(KeyWords, SearchMethods) {
    CKeyWordProcess process;
    CLine line;
    line.recogInfo.vecResult = Chars(L"NAMEXDATE");
    // Second candidates hold the letters of "DATE".
    line.recogInfo.vecResult[5] = Char(L'0', L'D', 150, 20, 158, 40);
    line.recogInfo.vecResult[6] = Char(L'4', L'A', 160, 20, 168, 40);
    line.vecKeyWord = {Content(L"DATE"), Content(L"NAXE"), Content(L"ZZ")};
    int first = 0, last = 0;
    // The result is 0 when found, and first and last are inclusive character indexes. "DATE"
    // matches at 5 to 8 although the best codes there read "04TE", because second candidates count
    // as well.
    EXPECT_EQ(process.FindKeyWord(line, 0, first, last), 0);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(last, 8);
    // "NAXE" differs from "NAME" in one letter. There is no tolerance for that, and first is set
    // to -1.
    EXPECT_EQ(process.FindKeyWord(line, 1, first, last), 1);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(process.FindKeyWord(line, 2, first, last), 1);
    // Only three keywords exist, so index 3 is out of range and is reported as not found.
    EXPECT_EQ(process.FindKeyWord(line, 3, first, last), 1);

    // A space: the first gap of 5 to 15 pixels (the others are 2).
    line.recogInfo.vecResult[1].rc.right = 112;  // gap 8 after A
    line.recogInfo.vecResult[1].rc.left = 105;
    line.recogInfo.vecResult[0].rc.right = 103;  // gap 2
    line.recogInfo.vecResult[3].rc.right = 122;  // gap 18 after M, too wide
    CKeyWord space;
    space.nConfirmType = 0;
    space.nMinWidth = 5;
    space.nMaxWidth = 15;
    line.vecKeyWord = {space};
    // The gap of 8 lies between characters 1 and 2, and first names the character after it, so the
    // answer is 2.
    EXPECT_EQ(process.FindKeyWord(line, 0, first, last), 0);
    EXPECT_EQ(first, 2);

    // Content and size: the first "A" alone is too narrow for 12 pixels.
    line.recogInfo.vecResult = Chars(L"AXA");
    // The last "A" now covers 120 to 135, 15 wide, while the first is 8 wide and falls short of
    // the minimum of 12.
    line.recogInfo.vecResult[2].rc.right = 135;
    CKeyWord sized = Content(L"A");
    sized.nConfirmType = 3;
    sized.nMinWidth = 12;
    line.vecKeyWord = {sized};
    EXPECT_EQ(process.FindKeyWord(line, 0, first, last), 0);
    EXPECT_EQ(first, 2);
    // Type 2 drops the text condition. Index 2 is still the answer because it is the only
    // character at least 12 wide.
    sized.nConfirmType = 2;
    line.vecKeyWord = {sized};
    EXPECT_EQ(process.FindKeyWord(line, 0, first, last), 0);
    EXPECT_EQ(first, 2);
}

TEST(KeyWords, LongKeywordIsSearchedByItsFirstTwentyCharacters) {
    CKeyWordProcess process;
    CLine line;
    line.recogInfo.vecResult = Chars(L"ABCDEFGHIJKLMNOPQRST");
    line.vecKeyWord = {Content(L"ABCDEFGHIJKLMNOPQRSTUVWXYZ")};
    int first = 0, last = 0;
    // The line ends at 'T', the twentieth letter. Searching for all 26 letters would fail, but the
    // first twenty match at 0 to 19.
    ASSERT_EQ(process.FindKeyWord(line, 0, first, last), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 19);
}

TEST(KeyWords, OrdinaryLineSetsKeywordAnchorsFromTheMeanRectangle) {
    CKeyWordProcess process;
    CLine line;
    line.recogInfo.vecResult = Chars(L"XXNAME");
    line.recogInfo.vecResult[3].rc.top = 23;  // tops 20, 23, 20, 20: mean 20
    line.recogInfo.vecResult[4].rc.bottom = 47;  // bottoms 40, 40, 47, 40: mean 41
    line.vecKeyWord = {Content(L"NAME", {Defines(0, 2, 5), Defines(1, 4)})};
    std::vector<CAnchor> anchors = {Anchor(0, false, 0), Anchor(1, false, 0)};
    // The means are cut to integers: tops 83 / 4 = 20 and bottoms 167 / 4 = 41. The right side is
    // not averaged but is that of the last letter, so anchor 0 gets 158 + 5 = 163.
    EXPECT_EQ(process.ConfirmKeyWordInfo(line, anchors), 0);
    EXPECT_EQ(anchors[0].anchorPos, 163);
    EXPECT_EQ(anchors[1].anchorPos, 41);
    EXPECT_EQ(line.vecKeyWord[0].nFoundPos, 2);
}

TEST(KeyWords, KeywordRegionLineTakesTheAnchorsOfTheLineItsTextMatches) {
    CKeyWordProcess process;
    CRegion region;
    // Type 2 makes this a keyword region, where the text read for one line may turn out to belong
    // to another line.
    region.nRegionType = 2;
    region.vecLine.resize(2);
    CLine& first = region.vecLine[0];
    first.nIndex = 0;
    first.vecKeyWord = {Content(L"NAME", {Defines(0, 1)}), Content(L"SEX", {Defines(1, 1)})};
    first.vecCLocateAnchor = {Defines(2, 3)};
    CLine& second = region.vecLine[1];
    second.nIndex = 1;
    second.vecKeyWord = {Content(L"DATE", {Defines(3, 1)}), Content(L"PLACE", {Defines(4, 1)})};
    second.vecCLocateAnchor = {Defines(5, 4)};
    // Line 0 was read, but holds the text of line 1 (one of its keywords
    // at 50 %, below 51 %).
    first.recogInfo.vecResult = Chars(L"NAMEXDATEXPLACE");
    std::vector<CAnchor> anchors;
    for (int i = 0; i < 6; ++i) anchors.push_back(Anchor(i, false, 0));
    EXPECT_EQ(process.ActiveAnchor(region, 0, anchors), 1);
    EXPECT_FALSE(anchors[0].bEnable);
    EXPECT_FALSE(anchors[2].bEnable);
    EXPECT_TRUE(anchors[3].bEnable);
    EXPECT_EQ(anchors[3].anchorPos, 150);
    EXPECT_EQ(anchors[4].anchorPos, 200);
    EXPECT_EQ(anchors[5].anchorPos, 40);
    EXPECT_EQ(second.vecKeyWord[1].nFoundPos, 10);
    // Line 1 keeps its own characters.
    EXPECT_TRUE(second.recogInfo.vecResult.empty());

    // A line with no keywords matches nothing; no line matching gives 0.
    region.vecLine[0].vecKeyWord.clear();
    region.vecLine[0].recogInfo.vecResult = Chars(L"XYZ");
    EXPECT_EQ(process.ActiveAnchor(region, 0, anchors), 0);
    // Index 7 lies past the two lines and gives the same 0 as a text that matches nothing.
    EXPECT_EQ(process.ActiveAnchor(region, 7, anchors), 0);
}

TEST(KeyWords, ActiveLineAnchorOverwritesLocatedAnchors) {
    CKeyWordProcess process;
    CRegion region;
    region.vecLine.resize(1);
    // The order matters: type 9 is unknown and reuses the value worked out by the entry before it.
    // Anchor 50 does not exist and is passed over.
    region.vecLine[0].vecCLocateAnchor = {Defines(0, 3), Defines(1, 5, 2), Defines(2, 9), Defines(50, 4),
                                          Defines(3, 4)};
    std::vector<CAnchor> anchors = {Anchor(0, true, 1), Anchor(1, false, 0), Anchor(2, false, 0),
                                    Anchor(3, false, 0, 0, -1, 10)};
    // Sides are averaged in integers: (10 + 13) / 2 = 11, (31 + 40) / 2 = 35, and the middle is
    // (11 + 35) / 2 = 23. Anchor 0 already stood at 1 and is overwritten, which LocateAnchors
    // would not do.
    std::vector<tagRECT> rects = {{0, 10, 5, 31}, {0, 13, 5, 40}};
    EXPECT_EQ(process.ActiveLineAnchor(region, 0, rects, anchors), 0);
    // T = 11, B = 35, Mid = 23.
    EXPECT_EQ(anchors[0].anchorPos, 11);
    // The distance 2 is added for this anchor only. The entry after it reuses the plain middle 23,
    // not 25.
    EXPECT_EQ(anchors[1].anchorPos, 25);
    EXPECT_EQ(anchors[2].anchorPos, 23);  // other type: the previous value
    EXPECT_FALSE(anchors[3].bEnable);     // 35 > max 10
    std::vector<tagRECT> none;
    // Without rectangles there is nothing to average, and a line number past the end has no
    // definitions; both give 1.
    EXPECT_EQ(process.ActiveLineAnchor(region, 0, none, anchors), 1);
    EXPECT_EQ(process.ActiveLineAnchor(region, 1, rects, anchors), 1);
}

TEST(AnchorConversion, DistancesByWidthOrHeight) {
    CLocateAnchorProcess process;
    const struct {
        int type, expected;
    } cases[] = {{1, 200}, {2, 200}, {6, 200}, {3, 100}, {4, 100}, {5, 100}, {0, 1000}, {7, 1000}};
    for (const auto& c : cases) {
        CLocateAnchor la = Defines(0, c.type, 1000);
        // The result is 1 even for types 0 and 7, whose distance stays at 1000, so it does not
        // tell whether a conversion took place.
        EXPECT_EQ(process.Convert(la, 2000, 1000), 1);
        EXPECT_EQ(la.nDisToAnchor, c.expected) << c.type;
    }
    CKeyWordProcess kwp;
    CKeyWord kw = Content(L"A", {Defines(0, 3, 500)});
    kw.nMinWidth = 100;
    kw.nMaxHeight = 300;
    // Converts the size limits and the keyword's own anchor distances in one call: 100 of the
    // width is 20, 300 of the height is 30, and the type 3 distance 500 becomes 50. The record is
    // changed in place, so a second call would scale it again.
    kwp.Convert(kw, 2000, 1000);
    EXPECT_EQ(kw.nMinWidth, 20);
    EXPECT_EQ(kw.nMaxHeight, 30);
    EXPECT_EQ(kw.vecCLocateAnchor[0].nDisToAnchor, 50);
}
