// The whole-card driver: aspect check, region order, re-conversion from a
// reference line, O/0 field choice and character positions per field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "locate/card/FullImage.h"
#include "support/Paint.h"

using namespace libPelvarodinex;

namespace {

// The braces in r{} zero the whole result first, so the box and the first slot of wCode are all
// that a test sets. The slot holds 16 bits, hence the cast from wchar_t.
OCR_RESULT Char(wchar_t code, tagRECT rc) {
    OCR_RESULT r{};
    r.rc = rc;
    r.wCode[0] = static_cast<uint16_t>(code);
    return r;
}

// A reference line: four characters of 10 x 20 pixels at y = 20.
CLine RefLine(const wchar_t* content, const wchar_t* recognised) {
    CLine line;
    line.reconvertInfo.strContent = content;
    line.reconvertInfo.nThreshold = 50;
    line.reconvertInfo.nCharWidth = 100;
    line.reconvertInfo.nCharHeight = 200;
    line.reconvertInfo.nWHRatio = 50;
    line.reconvertInfo.nPosX = 200;
    line.reconvertInfo.nPosY = 100;
    // Boxes are 10 wide and start 12 pixels apart: character 0 spans 10 to 20, character 1 spans
    // 22 to 32. The loop ends at the terminating zero of the string.
    for (int i = 0; recognised[i]; ++i)
        line.recogInfo.vecResult.push_back(Char(recognised[i], tagRECT{10 + 12 * i, 20, 20 + 12 * i, 40}));
    CLocateAnchor la;
    // Ties the line to the anchors whose nIndex is 3; reconvert moves the enabled ones among them
    // together with the page.
    la.nAnchorIndex = 3;
    line.vecCLocateAnchor = {la};
    return line;
}

CAnchor Anchor(int index, int type, int pos, bool enable) {
    CAnchor a;
    a.nIndex = index;
    a.anchorType = type;
    a.anchorPos = pos;
    a.bEnable = enable;
    return a;
}

CRawImagePlus Page(int width, int height) {
    CRawImagePlus p;
    p.nLightType = 1;
    p.imgSource = pxtest::GrayImage(width, height, 100);
    p.imgWork = p.imgSource;
    return p;
}

// Margins are in ten-thousandths of the page, so 10000 becomes the full width or height once the
// driver has converted it. A margin still at 10000 afterwards shows that no conversion took place.
CRegion Region(int type, std::vector<int32_t> lights) {
    CRegion r;
    r.nRegionType = type;
    r.vecImageLightType = lights;
    r.rcRegion = tagRECT{0, 0, 10000, 10000};
    r.locateLine.nLeftPlus = 10000;
    r.locateLine.nTopPlus = 10000;
    return r;
}

}  // namespace

// Heights 719 and 720 pin the upper edge for type 1 at width 1000: 34 above 685 passes, 35 does
// not. Types 0 and 5 are refused at a height that type 1 accepts, and so is a width of zero.
TEST(CardRatio, WithinThirtyFourOfTheReference) {
    CFullImage card;
    struct Case {
        int type, width, height, expected;
    } cases[] = {{1, 1000, 685, 1}, {1, 1000, 720, 0}, {1, 1000, 719, 1}, {2, 1000, 641, 1},
                 {18, 1000, 211, 1}, {0, 1000, 685, 0}, {1, 0, 685, 0},    {5, 1000, 685, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(card.ConfirmImageRatio(c.type, c.width, c.height), c.expected) << c.type << " " << c.height;
}

TEST(CardDriver, RatioEnablesTheFirstAnchorAndUnfitRegionsStayInTemplateUnits) {
    // 685 passes the ratio check for size type 1 and 720 fails it, so the first anchor follows the
    // check while the second stays disabled in both rounds.
    for (int height : {685, 720}) {
        CIDCardTemplate tpl;
        tpl.imageSizeType = 1;
        tpl.vecAnchor = {Anchor(0, 1, 0, false), Anchor(1, 1, 0, false)};
        // The page has light type 1 and this region asks for 4, so no image fits it. Its margins
        // stay at 10000 and nothing is re-converted, yet the region still counts as processed.
        tpl.vecRegion = {Region(5, {4})};
        std::vector<CRawImagePlus> images{Page(1000, height)};
        std::vector<int> types{5};
        CFullImage card;
        card.SetCurrentRegionType(types);
        EXPECT_EQ(card.Process(tpl, images), 0);
        EXPECT_EQ(tpl.vecAnchor[0].bEnable, height == 685);
        EXPECT_FALSE(tpl.vecAnchor[1].bEnable);
        EXPECT_EQ(tpl.vecRegion[0].locateLine.nLeftPlus, 10000);
        EXPECT_FALSE(tpl.bReConverted);
        EXPECT_TRUE(tpl.vecRegion[0].bProcessed);
    }
    // No image: nothing happens.
    CIDCardTemplate tpl;
    tpl.vecRegion = {Region(5, {1})};
    std::vector<CRawImagePlus> none;
    std::vector<int> types{5};
    CFullImage card;
    card.SetCurrentRegionType(types);
    // Process returns 0 with and without images, so the return value cannot tell the two apart;
    // bProcessed staying false does.
    EXPECT_EQ(card.Process(tpl, none), 0);
    EXPECT_FALSE(tpl.vecRegion[0].bProcessed);
    EXPECT_EQ(card.reconvert(tpl, 0, none, 0, 0), 0);
}

// The shift is where the line was found minus where it should be. On a card of 1000 by 1000, nPosX
// 200 and nPosY 100 in ten-thousandths mean the point (20, 10), while the first box starts at (10,
// 20). So dx = 10 - 20 and dy = 20 - 10, and the page grows to 200 + 10 columns and shrinks to 100
// - 10 rows.
TEST(CardReconvert, ReferenceLineMovesTheOriginAndRescales) {
    CIDCardTemplate tpl;
    // All three end up with index 3, the one the line names. The first moves sideways, 30 + 10 =
    // 40; the second moves up, 5 - 10, and is held at 0; the third is disabled and keeps 50.
    tpl.vecAnchor = {Anchor(3, 1, 30, true), Anchor(4, 3, 5, true), Anchor(3, 3, 50, false)};
    tpl.vecAnchor[1].nIndex = 3;
    CRegion region = Region(5, {1});
    region.rcRegion = tagRECT{0, 0, 200, 100};
    // The first line matches below its threshold and changes nothing.
    region.vecLine = {RefLine(L"WXYZ", L"ABCD"), RefLine(L"ABCD", L"ABCD")};
    tpl.vecRegion = {region};
    std::vector<CRawImagePlus> images{Page(200, 100)};
    // Two marked pixels make the shift visible: (0, 50) has to land on (10, 40) and (198, 50) on
    // (208, 40).
    pxtest::SetGray(images[0].imgWork, 0, 50, 7);
    pxtest::SetGray(images[0].imgWork, 198, 50, 9);
    CFullImage card;
    ASSERT_EQ(card.reconvert(tpl, 0, images, 200, 100), 0);
    ASSERT_TRUE(tpl.bReConverted && tpl.bReConvertedEx);
    // avgW 10, gap 5, card width 1000 and height 1000: dx = -10, dy = 10.
    const CRawImage& work = images[0].imgWork;
    ASSERT_EQ(work.m_nWidth, 210);
    ASSERT_EQ(work.m_nHeight, 90);
    EXPECT_EQ(pxtest::GrayAt(work, 10, 40), 7);
    EXPECT_EQ(pxtest::GrayAt(work, 208, 40), 9);
    EXPECT_EQ(pxtest::GrayAt(work, 5, 40), 255);
    // Column 209 corresponds to source column 199, and row 89 below to source row 99. Both are
    // expected to hold the white fill, so the copied area leaves out the last source column and
    // row.
    EXPECT_EQ(pxtest::GrayAt(work, 209, 40), 255);
    EXPECT_EQ(pxtest::GrayAt(work, 100, 89), 255);
    const CLine& used = tpl.vecRegion[0].vecLine[1];
    EXPECT_EQ(used.recogInfo.vecResult[0].rc.left, 20);
    EXPECT_EQ(used.recogInfo.vecResult[0].rc.top, 10);
    // Only the boxes of the matching line move with the page; the line that failed its threshold
    // keeps its old coordinates.
    EXPECT_EQ(tpl.vecRegion[0].vecLine[0].recogInfo.vecResult[0].rc.left, 10);
    EXPECT_EQ(tpl.vecAnchor[0].anchorPos, 40);
    EXPECT_EQ(tpl.vecAnchor[1].anchorPos, 0);
    EXPECT_EQ(tpl.vecAnchor[2].anchorPos, 50);
    // Scaled to 210 x 90, then moved.
    EXPECT_EQ(tpl.vecRegion[0].rcRegion.left, 10);
    // 200 * 210 / 200 + 10 = 220 and 100 * 90 / 100 - 10 = 80. The right edge is not clamped to
    // the new width of 210.
    EXPECT_EQ(tpl.vecRegion[0].rcRegion.right, 220);
    EXPECT_EQ(tpl.vecRegion[0].rcRegion.bottom, 80);
    // Once per template copy.
    EXPECT_EQ(card.reconvert(tpl, 0, images, 210, 90), 0);
    EXPECT_EQ(images[0].imgWork.m_nWidth, 210);
}

// Each case differs in one value from the accepted set 100, 200, 50 and 200. The last has usable
// sizes, but the width passed in, 199, disagrees with the 200 pixel page.
TEST(CardReconvert, LinesWithoutSizesOrOfAnotherSizeAreSkipped) {
    struct Case {
        int charWidth, charHeight, whRatio, w;
    } cases[] = {{0, 200, 50, 200}, {100, 0, 50, 200}, {100, 200, 0, 200}, {-5, 200, 50, 200}, {100, 200, 50, 199}};
    for (const Case& c : cases) {
        CIDCardTemplate tpl;
        CRegion region = Region(5, {1});
        CLine line = RefLine(L"ABCD", L"ABCD");
        line.reconvertInfo.nCharWidth = c.charWidth;
        line.reconvertInfo.nCharHeight = c.charHeight;
        line.reconvertInfo.nWHRatio = c.whRatio;
        region.vecLine = {line};
        tpl.vecRegion = {region};
        std::vector<CRawImagePlus> images{Page(200, 100)};
        CFullImage card;
        EXPECT_EQ(card.reconvert(tpl, 0, images, c.w, 100), 0);
        EXPECT_FALSE(tpl.bReConverted) << c.charWidth << " " << c.charHeight << " " << c.whRatio;
        EXPECT_EQ(images[0].imgWork.m_nWidth, 200);
    }
}

// Template units are converted when a region's turn comes, with the page size of that moment. The
// first region changes the page to 210 x 90, so 10000 in the second gives 210 and 90; converting
// all regions up front would give 200 and 100.
TEST(CardDriver, LaterRegionsTakeTheReconvertedSize) {
    CIDCardTemplate tpl;
    CRegion first = Region(5, {1});
    first.vecLine = {RefLine(L"ABCD", L"ABCD")};
    tpl.vecRegion = {first, Region(5, {1})};
    std::vector<CRawImagePlus> images{Page(200, 100)};
    std::vector<int> types{5};
    CFullImage card;
    card.SetCurrentRegionType(types);
    card.Process(tpl, images);
    ASSERT_TRUE(tpl.bReConverted);
    EXPECT_EQ(tpl.vecRegion[1].locateLine.nLeftPlus, 210);
    EXPECT_EQ(tpl.vecRegion[1].locateLine.nTopPlus, 90);
}

TEST(CardDriver, LastOand0FieldServesEveryRegion) {
    CIDCardTemplate tpl;
    tpl.vecRegion = {Region(5, {1}), Region(6, {1})};
    tpl.vecOutPutResult.resize(3);
    tpl.vecOutPutResult[0].bRecogOand0 = true;
    tpl.vecOutPutResult[0].oand0Classify.strAllIndex = L"1,2";
    // Two fields ask for the O/0 choice. The later one replaces the first, and its index list
    // stays in place for both regions.
    tpl.vecOutPutResult[2].bRecogOand0 = true;
    tpl.vecOutPutResult[2].oand0Classify.strAllIndex = L"5,6";
    std::vector<CRawImagePlus> images{Page(200, 100)};
    std::vector<int> types{5, 6};
    CFullImage card;
    card.SetCurrentRegionType(types);
    card.Process(tpl, images);
    EXPECT_EQ(std::wstring(card.m_strOand0Index.c_str()), L"5,6");
    EXPECT_TRUE(tpl.vecRegion[1].bProcessed);
    // No region here yields a head picture; the call still returns 0 and the image is left empty.
    CRawImage head;
    EXPECT_EQ(card.GetHeadImage(head), 0);
    EXPECT_TRUE(head.IsEmpty());
}

TEST(CardDriver, ResultPositionsPerOutputField) {
    CIDCardTemplate tpl;
    CRegion region = Region(5, {1});
    CLine line;
    CRecogUnit unit;
    unit.nIndex = 4;
    unit.recogInfo.vecResult = {Char(L'A', {1, 2, 3, 4}), Char(L'B', {5, 6, 7, 8})};
    line.vecRecogUnit = {unit};
    region.vecLine = {line};
    tpl.vecRegion = {region};
    tpl.vecOutPutResult.resize(2);
    tpl.vecOutPutResult[0].nIndex = 7;
    tpl.vecOutPutResult[1].nIndex = 4;
    CFullImage card;
    // Starts with a stale entry to show that the lists are rebuilt, not appended to. Both results
    // run parallel to vecOutPutResult: field 7 has no unit and gets an empty list, field 4 gets
    // the two boxes of the unit with that index.
    std::vector<std::vector<tagRECT>> rects{{{0, 0, 1, 1}}};
    std::vector<int> indexes;
    EXPECT_EQ(card.GetAllRecogResultPos(tpl, rects, indexes), 0);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_TRUE(rects[0].empty());
    ASSERT_EQ(rects[1].size(), 2u);
    EXPECT_EQ(rects[1][1].left, 5);
    EXPECT_EQ(indexes, (std::vector<int>{7, 4}));
}

TEST(RegionImage, CropOfTheRegionOrOneForBadRectangles) {
    // Each pixel holds its own column number, so the first pixel of a crop tells where the crop
    // began.
    CRawImage page = pxtest::GrayImage(100, 60, [](int x, int) { return static_cast<uint8_t>(x); });
    CRegionProcess stage;
    stage.SetFullImage(page);
    CRegion region = Region(0, {1});
    CRawImage out;
    tagRECT pos{0, 0, 0, 0};
    // The right edge 101 lies one past the 100 pixel page, and the next rectangle has no width.
    // Both are refused with 1 instead of being cut to fit.
    region.rcRegion = tagRECT{10, 5, 101, 20};
    EXPECT_EQ(stage.GetRegionImage(region, out), 1);
    EXPECT_EQ(stage.GetRegionImagePos(region, pos), 1);
    region.rcRegion = tagRECT{30, 5, 30, 20};
    EXPECT_EQ(stage.GetRegionImage(region, out), 1);
    region.rcRegion = tagRECT{30, 5, 60, 20};
    EXPECT_EQ(stage.GetRegionImage(region, out), 0);
    EXPECT_EQ(out.m_nWidth, 30);
    EXPECT_EQ(pxtest::GrayAt(out, 0, 0), 30);
    EXPECT_EQ(stage.GetRegionImagePos(region, pos), 0);
    EXPECT_EQ(pos.right, 60);
}
