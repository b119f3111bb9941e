#pragma once
// Templates that read lines of OCR-B text with the gray recogniser, for the
// engine's MRZ roads on drawn pages: one region over the whole image, a
// projection line search after grey conversion and binarisation, per line
// one unit copying the line, and one output field per line. Sizes are given
// in pixels of the image the template will see and turned into the
// template's per-ten-thousand units.
#include <string>
#include <vector>

#include "locate/LocateSupport.h"
#include "locate/card/PassportPage.h"
#include "support/PassportPaint.h"
#include "template/files/IDCardTemplate.h"

namespace mrztest {

using namespace libPelvarodinex;

struct ReadingGeometry {
    int imageWidth = 0, imageHeight = 0;
    // The font's pixel size the lines were painted at.
    int fontSize = 48;
};

struct ReadLine {
    int length;      // characters
    int outputType;  // the output field's type code
};

// Grey conversion, then Otsu's binarisation in one block: the passport page
// template's own binarisation loses lines on a light (250) ground or with
// three lines in the band.
inline CLocateMethod OtsuProjection() {
    CMarkup xml;
    xml.SetDoc(L"<steps><vecProcessImage>"
               L"<CProcessImage processType=\"1\"><CTrueColorToGrayEx nFilter=\"-1\"/></CProcessImage>"
               L"<CProcessImage processType=\"2\"><CGrayToBinaryEx><vecBinaryParam nFusionMethod=\"0\">"
               L"<BINARYPARAM nMethod=\"7\" nBlockNum=\"1\"/></vecBinaryParam></CGrayToBinaryEx></CProcessImage>"
               L"</vecProcessImage></steps>");
    xml.FindElem(L"steps");
    xml.IntoElem();
    CLocateMethod m;
    m.nLocateMethod = 1;
    CProcessImage reader;
    reader.ReadAllProcessInfo(xml, m.vecProcessImage);
    return m;
}

inline CIDCardTemplate ReadingTemplate(int mainID, const std::vector<ReadLine>& lines, const ReadingGeometry& g) {
    // The passport page template's pixel sizes are for a 40-pixel font.
    const double s = g.fontSize / 40.0;
    auto X = [&](double px) { return static_cast<int>(px * s * 10000 / g.imageWidth) + 1; };
    auto Y = [&](double px) { return static_cast<int>(px * s * 10000 / g.imageHeight) + 1; };

    CIDCardTemplate tpl;
    tpl.nMainDocumentID = mainID;
    tpl.nSubID = 1;
    tpl.imageSizeType = 0;
    CAnchor card;
    card.nIndex = 0;
    card.anchorType = 0;
    tpl.vecAnchor = {card};

    CRegion region;
    region.nIndex = 0;
    region.nRegionType = 1;
    region.vecImageLightType = {1};
    region.rcRegion = tagRECT{0, 0, 10000, 10000};
    CLocateRegion& place = region.locateRegion;
    place.vecImageLightType = {1};
    place.rcRegion = region.rcRegion;
    const int sides[4][2] = {{1, 0}, {2, 10000}, {3, 0}, {4, 10000}};
    for (const auto& side : sides) {
        CAnchorLocateInfo info;
        info.nAnchorIndex = 0;
        info.anchorType = side[0];
        info.nDisToAnchor = side[1];
        place.vecAnchorLocateInfo.push_back(info);
    }

    CLocateLine& search = region.locateLine;
    search.rcVertical = tagRECT{0, 0, 100, 100};
    search.rcHorizontal = tagRECT{0, 0, 100, 100};
    search.nLeftPlus = -X(26);
    search.nRightPlus = X(26);
    search.nTopPlus = -Y(14);
    search.nBottomPlus = Y(14);
    CLocateInfo& found = search.locateInfo;
    found.vecImageLightType = {1};
    found.nMinElementNum = static_cast<int>(lines.size());
    found.nMaxElementNum = static_cast<int>(lines.size());
    found.nMinHeight = Y(14);
    found.nMaxHeight = Y(56);
    found.nMinWidth = X(300);
    found.nMaxWidth = 10000;
    found.nMinSpace = 0;
    found.nMaxSpace = Y(200);
    found.bPostProcess = false;
    found.vecLocateMethod = {OtsuProjection()};

    for (size_t i = 0; i < lines.size(); ++i) {
        CLine line = passportpage::MrzLine(static_cast<int>(i));
        CRecogInfo& r = line.recogInfo;
        r.charOrder = L"(\\C|\\D|<){" + std::to_wstring(lines[i].length) + L"}";
        CLocateInfo& chars = r.locateInfo;
        chars.vecLocateMethod = {OtsuProjection()};
        chars.nMinElementNum = lines[i].length;
        chars.nMaxElementNum = lines[i].length;
        chars.nMinWidth = X(1);
        chars.nMaxWidth = X(40);
        chars.nMinHeight = Y(4);
        chars.nMaxHeight = Y(45);
        // The passport recogniser (sub type 6).
        r.vecKernal[0].nKernalSubType = 6;
        region.vecLine.push_back(line);

        COutPutResult field;
        field.nIndex = static_cast<int>(i);
        field.cellRecogType = lines[i].outputType;
        tpl.vecOutPutResult.push_back(field);
    }
    tpl.vecRegion = {region};
    return tpl;
}

// A 1600 x 1200 page whose zone lines start 80 pixels in: components within
// 10 pixels of the edge of the quarter-size search image are left out, and
// the band would cut off a first glyph there.
inline pxtest::MrzPage ReadablePassportPage() {
    pxtest::MrzPage page;
    page.fontSize = 44;
    page.x0 = 80;
    return page;
}

// The band the zone search cuts around the page's zone lines (5 pixels at
// quarter size) as the reading template's geometry; the lines' ink box in
// `ink` when given.
inline ReadingGeometry BandGeometry(pxtest::MrzPage page, tagRECT* ink = nullptr) {
    page.portrait = false;
    page.textLines.clear();
    const tagRECT box = locatetest::InkBox(pxtest::DrawMrzPage(page));
    if (ink) *ink = box;
    ReadingGeometry g;
    g.imageWidth = box.right - box.left + 40;
    g.imageHeight = box.bottom - box.top + 40;
    g.fontSize = page.fontSize;
    return g;
}

// Puts the template in the engine's list: in place of the group of its main
// ID, else as a new group.
inline void InstallTemplate(std::vector<std::vector<CIDCardTemplate>>& groups, const CIDCardTemplate& tpl) {
    for (std::vector<CIDCardTemplate>& group : groups)
        if (!group.empty() && group.front().nMainDocumentID == tpl.nMainDocumentID) {
            group = {tpl};
            return;
        }
    groups.push_back({tpl});
}

}  // namespace mrztest
