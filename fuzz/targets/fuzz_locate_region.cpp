// Arbitrary bytes as the XML of a template's anchors ("vecAnchor") and
// regions ("vecRegion"), converted to a fixed card size: each region is
// located from the anchors on a drawn card, its lines' keywords searched
// over fixed recognised characters and their anchors set, and each unit of
// a line placed from the anchors and those characters.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "image/core/RawImage.h"
#include "locate/KeyWordProcess.h"
#include "locate/LineProcess.h"
#include "locate/LocateRegionProcess.h"
#include "locate/RecogUnitProcess.h"
#include "markup/Markup.h"
#include "template/records/Region.h"

namespace {

using namespace libPelvarodinex;

// Reads fuzzed XML into anchors and regions, scales both to one card size, then runs the locating
// steps in the order they depend on each other: region, line keywords, line anchors, units. One
// anchor vector is passed to every step and carried from region to region. The drawn card and the
// character row are the same for each input, so only the template data and the input length vary.
const int kW = 240, kH = 150;

// The same picture twice, as 8-bit grey and as 1-bit black, so steps that ask for either kind see
// matching content.
struct Card {
    CRawImage grey, binary;
    Card() {
        const pxfuzz::GrayPicture& p = pxfuzz::CharacterPicture();
        const int w = std::min(p.width, kW), h = std::min(p.height, kH);
        grey.Init(kW, kH, 8, 300);
        binary.Init(kW, kH, 1, 300);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // A source picture smaller than the card is padded with white (255), and a larger
                // one is cropped by the minimums above.
                const uint8_t v = x < w && y < h ? p.rows[static_cast<size_t>(y)][x] : 255;
                grey.m_lpRows[y][x] = v;
                // Bits are packed with the leftmost pixel highest: x = 10 falls in byte 1 under
                // mask 0x20. Bits are only set here, so the rows have to be zero after Init.
                if (v < 128) binary.m_lpRows[y][x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
            }
        binary.m_nLightType = grey.m_nLightType = LIGHT_VISIBLE;
    }
};

// "NAME 0O<DATE" on one row, 10 pixels a character.
std::vector<OCR_RESULT> Characters() {
    const char* text = "NAME 0O<DATE";
    std::vector<OCR_RESULT> out;
    for (int i = 0; text[i]; ++i) {
        OCR_RESULT r{};
        // Boxes are 8 wide with a gap of 2. The last of the 12 characters spans 130 to 138, which
        // stays inside the line rectangle used below.
        r.rc = tagRECT{20 + 10 * i, 40, 28 + 10 * i, 58};
        r.wCode[0] = static_cast<uint16_t>(text[i]);
        r.wCode[1] = static_cast<uint16_t>(text[i] == '0' ? 'O' : 'A');
        out.push_back(r);
    }
    return out;
}

// Limits a region to three image steps; the caller skips the whole region beyond that, which keeps
// one input quick.
bool TooMuchWork(const std::vector<CProcessImage>& steps) { return steps.size() > 3; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8000) return 0;
    const std::string path = pxfuzz::TempPath("-region.xml");
    if (!pxfuzz::WriteFile(path, data, size)) return 0;
    CMarkup xml;
    if (!xml.Load(path.c_str())) return 0;
    std::vector<CAnchor> anchors;
    CAnchor workingAnchor;
    xml.ResetMainPos();
    workingAnchor.ReadAllAnchors(xml, anchors);
    std::vector<CRegion> regions;
    CRegion workingRegion;
    // Reading the anchors moves the position in the document, so it goes back to the top before
    // the regions are searched.
    xml.ResetMainPos();
    workingRegion.ReadAllRegionInfo(xml, regions);
    if (anchors.size() > 64 || regions.size() > 4) return 0;
    for (CAnchor& a : anchors) CAnchor::Convert(a, kW, kH);

    // Drawn on the first input that gets this far and then reused. Static storage also keeps the
    // image pointers given to regionProcess valid.
    static const Card card;
    const std::vector<OCR_RESULT> chars = Characters();
    CLocateRegionProcess regionProcess;
    regionProcess.m_vecImage = {&card.grey, &card.binary};
    CKeyWordProcess keywords;
    CLineProcess lineProcess;
    CRecogUnitProcess unitProcess;
    for (CRegion& region : regions) {
        if (TooMuchWork(region.locateRegion.vecProcessImage) || region.vecLine.size() > 8) continue;
        regionProcess.Convert(region.locateRegion, kW, kH);
        for (CLine& line : region.vecLine) lineProcess.Convert(line, kW, kH);
        regionProcess.SetRegionType(region.nRegionType);
        // The low bits of the input length serve as switches: size 5 turns this one on, the (size
        // & 2) one off and the (size & 4) one on.
        regionProcess.m_bRatioConfirmed = (size & 1) != 0;
        // Copied after Convert, so it is in card coordinates like the anchors.
        tagRECT rect = region.locateRegion.rcRegion;
        regionProcess.LocateRegion(region.locateRegion, rect, anchors);
        if (region.locateRegion.imgRegion.HasPixels())
            regionProcess.ConfirmBoundary(region.locateRegion, rect, (size & 2) != 0, false, (size & 4) != 0, false);

        std::vector<tagRECT> lineRects;
        for (size_t i = 0; i < region.vecLine.size(); ++i) {
            CLine& line = region.vecLine[i];
            line.recogInfo.vecResult = chars;
            line.rcLine = tagRECT{15, 35, 145, 62};
            // Only lines with an even index add a rectangle, so the list can be shorter than the
            // line index passed with it: 3 lines give 2 rectangles while i reaches 2.
            if (i % 2 == 0) lineRects.push_back(line.rcLine);
        }
        region.locateLine.locateInfo.vecLocateRect = lineRects;
        // A second loop, because the anchor steps receive the whole region and every line must
        // already have its characters and rectangle.
        for (size_t i = 0; i < region.vecLine.size(); ++i) {
            CLine& line = region.vecLine[i];
            for (size_t k = 0; k < line.vecKeyWord.size() && k < 8; ++k) {
                int first = 0, last = 0;
                keywords.FindKeyWord(line, static_cast<int>(k), first, last);
            }
            keywords.ConfirmKeyWordInfo(line, anchors);
            keywords.ActiveAnchor(region, static_cast<int>(i), anchors);
            keywords.ActiveLineAnchor(region, static_cast<int>(i), lineRects, anchors);
            lineProcess.ConfirmLineAnchor(region, static_cast<int>(i), anchors);
            for (CRecogUnit& unit : line.vecRecogUnit) {
                tagRECT place{};
                unitProcess.ConfirmPos(line, unit, anchors, place);
                if (!unit.bRecog) unitProcess.Locate(line, unit, anchors);
            }
        }
    }
    return 0;
}
