// A passport page driven through the whole-card location and recognition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../LocateSupport.h"
#include "PassportPage.h"
#include "locate/card/FullImage.h"
#include "locate/lines/DetectTextLineProcess.h"
#include "locate/lines/DetectTextLineTesting.h"

using namespace libPelvarodinex;

namespace {

// GetRecogString has to run first, since it fills strRecogResult; that is why the unit is taken by
// non-const reference. Narrowing each character is enough because the printed lines are plain
// ASCII.
std::string Text(CRecogUnit& unit) {
    unit.GetRecogString();
    std::string s;
    for (wchar_t c : unit.strRecogResult) s += static_cast<char>(c);
    return s;
}

class PassportPage : public locatetest::KernelTest {};

}  // namespace

TEST_F(PassportPage, LinesLocatedAndReadByProjection) {
    CIDCardTemplate tpl = passportpage::Template(1);
    std::vector<CRawImagePlus> images{passportpage::Page()};
    std::vector<int> types{1};
    CFullImage card;
    card.SetCurrentRegionType(types);
    EXPECT_EQ(card.Process(tpl, images), 0);
    const CRegion& region = tpl.vecRegion[0];
    // Both the search record and the template lines must hold two entries: the first shows what
    // was found, the second that each find was given to a line.
    EXPECT_EQ(region.locateLine.locateInfo.vecLocateRect.size(), 2u);
    ASSERT_EQ(region.vecLine.size(), 2u);
    const std::vector<std::string> printed = passportpage::Lines();
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(tpl.vecRegion[0].vecLine[i].vecRecogUnit.size(), 1u);
        // Goes through tpl and not the const reference above, because Text changes the unit.
        EXPECT_EQ(Text(tpl.vecRegion[0].vecLine[i].vecRecogUnit[0]), printed[i]) << i;
    }
    CRawImage head;
    card.GetHeadImage(head);
    EXPECT_TRUE(head.IsEmpty());
}

namespace {

// Shared edges count as held, so a rectangle holds itself.
bool Holds(const tagRECT& outer, const tagRECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

}  // namespace

TEST_F(PassportPage, DetectorQuadrilateralsThroughTheTesseractPlugin) {
    // Loaded library, models and kernel type are static state, so the test starts from a reset and
    // puts the type back to -1 at the end.
    ResetDetectTextLineStateForTesting();
    CDetectTextLine::SetDLKernalInfoType(11);
    pxtest::TempDir plugin;
    ASSERT_TRUE(pxtest::WriteFileBytes(plugin.file("libvorlines.so"),
                                       pxtest::ReadFileBytes(std::string(PX_PLUGIN_DIR) + "/tesseract/libvorlines.so")));
    CIDCardTemplate tpl = passportpage::Template(5);
    CDetectTextLine detector;
    detector.nDetectType = 1;
    CDLKernalInfo entry;
    // The entry must carry the type set above, otherwise the detection stage finds no matching
    // model and returns no quadrilaterals.
    entry.nType = CDetectTextLine::DLKernalInfoType;
    entry.nID = 1;
    entry.nIndex = 0;
    detector.vecDLKernalInfo = {entry};
    tpl.vecDetectTextLine = {detector};
    std::vector<CRawImagePlus> images{passportpage::Page()};

    CDetectTextLineProcess detection;
    std::vector<std::vector<tagPOINT>> quads;
    const std::string dir = plugin.path();
    ASSERT_EQ(detection.Process(tpl.vecDetectTextLine, images, CStdStr<wchar_t>(locatetest::Wide(dir).c_str()), quads),
              0);
    // The detector may report more than the two lines on the page; the region and its limit of two
    // elements decide which are used.
    ASSERT_GE(quads.size(), 2u);

    std::vector<int> types{1};
    CFullImage card;
    card.SetCurrentRegionType(types);
    // The quadrilaterals come from a separate stage and have to be handed over before Process, as
    // location method 5 takes its candidates from them.
    card.SetTextLinesRect(quads);
    EXPECT_EQ(card.Process(tpl, images), 0);
    const std::vector<tagRECT>& located = tpl.vecRegion[0].locateLine.locateInfo.vecLocateRect;
    ASSERT_EQ(located.size(), 2u);
    // Ink of each printed line, drawn alone.
    for (size_t i = 0; i < 2; ++i) {
        const tagRECT ink = locatetest::InkBox(passportpage::GrayPage({i}));
        EXPECT_TRUE(Holds(located[i], ink)) << i;
        const size_t j = 1 - i;
        // An empty ink box has right 0. Looking for the other line's ink inside this rectangle
        // shows that the two results do not run into each other; 1 - i swaps 0 and 1.
        EXPECT_EQ(locatetest::InkBox(passportpage::GrayPage({j}), located[i]).right, 0) << i;
    }
    detection.m_locateLineByDBnet.FreeAllModel();
    CDetectTextLine::SetDLKernalInfoType(-1);
}
