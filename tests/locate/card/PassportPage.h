/*
 * Builds the page and the matching template in memory, so that a test can run location and
 * recognition without sample files. The strings from Lines() are painted by GrayPage, turned into
 * a colour page by Page, and serve again as the expected text. Template fills in one region and
 * calls MrzLine and Method, which both take their image steps from BinariseSteps. X and Y derive
 * the size limits from the same constants as the painting, so page size and limits change
 * together. The region's share of the page is written as a literal and has to keep covering
 * kLineTops.
 */
#pragma once
// A passport page with two machine-readable lines in OCR-B in its lower
// quarter, and a template that finds and reads them: one region placed by
// fallbacks to an anchor never located, a projection line search after grey
// conversion and block binarisation, and per line a classic OCR-B record
// whose unit copies the line.
#include <string>
#include <vector>

#include <algorithm>

#include "markup/Markup.h"
#include "support/KernalTextRender.h"
#include "support/MrzLines.h"
#include "template/files/IDCardTemplate.h"
#include "template/steps/RawImagePlus.h"

namespace passportpage {

using namespace libPelvarodinex;

constexpr int kWidth = 1400;
constexpr int kHeight = 600;
constexpr int kFontSize = 40;
// Both tops lie below row 450, where the region's 7500 of 10000 falls on a page of 600 rows. A
// line moved above that row would leave the search area.
constexpr int kLineTops[2] = {462, 520};

inline std::vector<std::string> Lines() { return {pxtest::Td3Line1(), pxtest::Td3Line2()}; }

// Read from the system's font directory, so the font has to be installed where the tests run.
constexpr const char* kOcrB = "/usr/share/fonts/opentype/ocr-b/OCRB.otf";

// 8-bit white page with the given lines (index i at kLineTops[i]) in OCR-B.
inline CRawImage GrayPage(const std::vector<size_t>& which) {
    CRawImage gray;
    gray.Init(kWidth, kHeight, 8, 300);
    // White has to come first: the text is merged by taking the darker value, and on a page of
    // zeros nothing would show.
    for (int y = 0; y < kHeight; ++y) std::fill(gray.m_lpRows[y], gray.m_lpRows[y] + kWidth, 255);
    const std::vector<std::string> lines = Lines();
    for (size_t i : which) {
        const pxtest::GrayLine line =
            pxtest::RenderLine(std::u32string(lines[i].begin(), lines[i].end()), kFontSize, 0, kOcrB);
        for (int r = 0; r < line.height; ++r)
            for (int c = 0; c < line.width; ++c) {
                const int px = 40 + c, py = kLineTops[i] + r;
                // Drops pixels beyond the right or lower edge, so an overlong line is clipped and
                // never written past the rows.
                if (px >= kWidth || py >= kHeight) continue;
                unsigned char& v = gray.m_lpRows[py][px];
                // The darker value wins, so a glyph's white surroundings cannot erase ink already
                // there. The rendered rows lie one after the other, line.width bytes each.
                v = std::min(v, line.pixels[static_cast<size_t>(r) * line.width + c]);
            }
    }
    return gray;
}

// 24-bit page, black text on white; working image a copy of the source.
inline CRawImagePlus Page() {
    CRawImage gray = GrayPage({0, 1});
    CRawImagePlus plus;
    plus.nLightType = 1;
    gray.GrayToTrueColor(&plus.imgSource);
    // The light type is set on the image as well as on the wrapper, and before the copy, so that
    // the working image carries it too. It has to be 1, the type that the template asks for
    // throughout.
    plus.imgSource.m_nLightType = 1;
    plus.imgWork = plus.imgSource;
    return plus;
}

// Grey conversion, then block binarisation.
inline std::vector<CProcessImage> BinariseSteps() {
    CMarkup xml;
    xml.SetDoc(L"<steps><vecProcessImage>"
               L"<CProcessImage processType=\"1\"><CTrueColorToGrayEx nFilter=\"-1\"/></CProcessImage>"
               L"<CProcessImage processType=\"2\"><CGrayToBinaryEx><vecBinaryParam nFusionMethod=\"0\">"
               L"<BINARYPARAM nMethod=\"0\" nBlockNum=\"1\"/></vecBinaryParam></CGrayToBinaryEx></CProcessImage>"
               L"</vecProcessImage></steps>");
    // The reader expects the cursor inside the element that holds vecProcessImage, hence the step
    // into steps before it is called.
    xml.FindElem(L"steps");
    xml.IntoElem();
    std::vector<CProcessImage> steps;
    CProcessImage reader;
    reader.ReadAllProcessInfo(xml, steps);
    return steps;
}

inline CLocateMethod Method(int code) {
    CLocateMethod m;
    m.nLocateMethod = code;
    m.vecProcessImage = BinariseSteps();
    return m;
}

// Template units of pixels on the page.
inline int X(int px) { return px * 10000 / kWidth + 1; }
// The added 1 makes up for the fraction lost in the division, so that a truncating conversion back
// gives the same pixel count. Y(14) is 233 + 1 = 234, and 234 * 600 / 10000 is 14; with 233 it
// would be 13.
inline int Y(int px) { return px * 10000 / kHeight + 1; }

inline CLine MrzLine(int index) {
    CLine line;
    line.nIndex = index;
    line.bExist = true;
    line.bNeedRecog = true;
    line.bStartOffset = true;
    line.bEndOffset = false;
    CRecogInfo& r = line.recogInfo;
    r.nKernelType = 0;
    r.nProcessOrder = 1;
    r.bMatchRegExp = true;
    // Exactly 44 characters, the length of a line on a passport's data page. The element limits
    // below repeat the number and must change with it.
    r.charOrder = L"(\\C|\\D|<){44}";
    r.vecImageLightType = {1};
    CLocateInfo& L = r.locateInfo;
    L.vecImageLightType = {1};
    L.vecLocateMethod = {Method(1)};
    L.nMinElementNum = 44;
    L.nMaxElementNum = 44;
    // Limits for one character: 1 to 40 pixels wide and 4 to 45 high, on the page's own scale.
    L.nMinWidth = X(1);
    L.nMaxWidth = X(40);
    L.nMinHeight = Y(4);
    L.nMaxHeight = Y(45);
    L.nMinWHRatio = 0;
    L.nMaxWHRatio = 300;
    CKernalInfo k;
    k.kernalMainType = 1;
    k.nKernalSubType = 23;
    k.nRecogType = 1;
    k.nRecogImgeType = 0;
    CCharRatio ratio;
    ratio.charType = 0;
    k.vecCharRatio = {ratio};
    r.vecKernal = {k};
    CRecogUnit unit;
    // The unit takes the line's index, and Template gives its two output fields the same numbers 0
    // and 1, which is how a result finds its field.
    unit.nIndex = index;
    line.vecRecogUnit = {unit};
    return line;
}

// The template; `method` 1 searches by projection, 5 takes the detector's
// quadrilaterals.
inline CIDCardTemplate Template(int method) {
    CIDCardTemplate tpl;
    // The ratio check accepts no page for size type 0, so it does not enable the anchor, and the
    // region has to be placed from the distances below.
    tpl.imageSizeType = 0;
    CAnchor card;
    card.nIndex = 0;
    card.anchorType = 0;
    tpl.vecAnchor = {card};
    CRegion region;
    region.nIndex = 0;
    region.nRegionType = 1;
    region.vecImageLightType = {1};
    region.rcRegion = tagRECT{0, 7500, 10000, 10000};
    CLocateRegion& place = region.locateRegion;
    place.vecImageLightType = {1};
    place.rcRegion = region.rcRegion;
    // Pairs of side and distance for left, right, top and bottom. They repeat rcRegion and have to
    // stay equal to it; on this page they mean columns 0 to 1400 and rows 450 to 600.
    const int sides[4][2] = {{1, 0}, {2, 10000}, {3, 7500}, {4, 10000}};
    for (const auto& s : sides) {
        CAnchorLocateInfo info;
        info.nAnchorIndex = 0;
        info.anchorType = s[0];
        info.nDisToAnchor = s[1];
        place.vecAnchorLocateInfo.push_back(info);
    }
    CLocateLine& search = region.locateLine;
    search.rcVertical = tagRECT{0, 0, 100, 100};
    search.rcHorizontal = tagRECT{0, 0, 100, 100};
    // Left and top margins are negative and the others positive, so each located line is widened
    // outwards, by 26 pixels sideways and 14 up and down.
    search.nLeftPlus = -X(26);
    search.nRightPlus = X(26);
    search.nTopPlus = -Y(14);
    search.nBottomPlus = Y(14);
    CLocateInfo& I = search.locateInfo;
    I.vecImageLightType = {1};
    // Two lines, no more and no fewer, to match the two entries in vecLine and the two output
    // fields.
    I.nMinElementNum = 2;
    I.nMaxElementNum = 2;
    I.nMinHeight = Y(14);
    I.nMaxHeight = Y(56);
    I.nMinWidth = X(600);
    I.nMaxWidth = 10000;
    I.nMinSpace = 0;
    I.nMaxSpace = Y(200);
    I.bPostProcess = false;
    I.vecLocateMethod = {Method(method)};
    region.vecLine = {MrzLine(0), MrzLine(1)};
    tpl.vecRegion = {region};
    tpl.vecOutPutResult.resize(2);
    tpl.vecOutPutResult[0].nIndex = 0;
    tpl.vecOutPutResult[0].cellRecogType = 8;
    tpl.vecOutPutResult[1].nIndex = 1;
    tpl.vecOutPutResult[1].cellRecogType = 9;
    return tpl;
}

}  // namespace passportpage
