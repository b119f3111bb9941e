// Arbitrary bytes as the XML of a template's anchors, regions and output
// fields, driven by the whole-card location and recognition over a drawn
// page with two OCR-B lines, with fixed text-line quadrilaterals for the
// detector method; then the character positions per field.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "locate/Recog.h"
#include "locate/card/FullImage.h"
#include "markup/Markup.h"
#include "support/KernalTextRender.h"

namespace {

using namespace libPelvarodinex;

// The page must hold both text lines, which start at y = 70 and y = 110, and the fixed
// quadrilaterals, which reach x = 400 and y = 142.
const int kW = 420, kH = 160;

CRawImage PageImage() {
    CRawImage page;
    page.Init(kW, kH, 24, 300);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < 3 * kW; ++x) page.m_lpRows[y][x] = 255;
    const char* lines[2] = {"P<UTOERIKSSON<<ANNA", "L898902C36UTO740812"};
    for (int i = 0; i < 2; ++i) {
        // Both strings have exactly 19 characters, and the end pointer relies on it: a shorter one
        // would be read past its end, a longer one cut.
        const pxtest::GrayLine line = pxtest::RenderLine(std::u32string(lines[i], lines[i] + 19), 30, 2,
                                                         "/usr/share/fonts/opentype/ocr-b/OCRB.otf");
        for (int y = 0; y < line.height; ++y)
            for (int x = 0; x < line.width; ++x) {
                const int px = 10 + x, py = 70 + 40 * i + y;
                // Text that runs off the right or bottom of the page is clipped. The offsets start
                // at 10 and 70, so the other two borders need no test.
                if (px >= kW || py >= kH) continue;
                const unsigned char v = line.pixels[static_cast<size_t>(y) * line.width + x];
                for (int c = 0; c < 3; ++c) page.m_lpRows[py][3 * px + c] = v;
            }
    }
    page.m_nLightType = LIGHT_VISIBLE;
    return page;
}

// Measures how much work a template asks for. A region with two methods of three processing steps
// each, and one line with one method, counts 2 + 6 + 1 = 9 methods. Both output counts are reset
// first, so the caller's values do not matter.
size_t Units(const std::vector<CRegion>& regions, size_t& lines, size_t& methods) {
    size_t units = 0;
    lines = methods = 0;
    for (const CRegion& r : regions) {
        lines += r.vecLine.size();
        methods += r.locateLine.locateInfo.vecLocateMethod.size();
        for (const CLocateMethod& m : r.locateLine.locateInfo.vecLocateMethod) methods += m.vecProcessImage.size();
        for (const CLine& l : r.vecLine) {
            units += l.vecRecogUnit.size();
            methods += l.recogInfo.locateInfo.vecLocateMethod.size();
        }
    }
    return units;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 12000) return 0;
    // The static's initialiser runs once per process, on the first input that passes the size
    // limit, so later inputs skip the engine set-up.
    static bool once = [] {
        CRecog().SetEngineDirectory(pxfuzz::Widen(pxfuzz::KernelCopy()).c_str());
        return true;
    }();
    (void)once;
    const std::string path = pxfuzz::TempPath("-card.xml");
    if (!pxfuzz::WriteFile(path, data, size)) return 0;
    CMarkup xml;
    if (!xml.Load(path.c_str())) return 0;
    CIDCardTemplate tpl;
    // Taken from the parity of the input's length, so adding or removing one byte switches the
    // type without touching the XML.
    tpl.imageSizeType = size % 2 ? 1 : 0;
    CAnchor anchor;
    // Each reader moves the document's position, so it is reset before every one; otherwise the
    // next would start where the last stopped.
    xml.ResetMainPos();
    anchor.ReadAllAnchors(xml, tpl.vecAnchor);
    CRegion region;
    xml.ResetMainPos();
    region.ReadAllRegionInfo(xml, tpl.vecRegion);
    COutPutResult field;
    xml.ResetMainPos();
    field.ReadALLOutPutResult(xml, tpl.vecOutPutResult);
    size_t lines = 0, methods = 0;
    const size_t units = Units(tpl.vecRegion, lines, methods);
    // The limits apply after parsing but before any image work, so oversized templates still
    // exercise the readers without slowing the run.
    if (tpl.vecAnchor.size() > 16 || tpl.vecRegion.size() > 3 || lines > 6 || units > 8 || methods > 12 ||
        tpl.vecOutPutResult.size() > 8)
        return 0;

    // Drawn once, on the first input that gets this far, because the page is the same for every
    // input.
    static const CRawImage page = PageImage();
    std::vector<CRawImagePlus> images(1);
    images[0].nLightType = 1;
    images[0].imgSource = page;
    images[0].imgWork = page;
    std::vector<int> types{0, 1, 2, 3, 4, 5};
    CFullImage card;
    card.SetCurrentRegionType(types);
    // Corners run clockwise from the top left, one quadrilateral per text line. The second drops 2
    // pixels from left to right, so a slightly tilted line is covered too. It is set before
    // Process, which has no detector run here to supply it.
    card.SetTextLinesRect(std::vector<std::vector<tagPOINT>>{{{8, 68}, {400, 68}, {400, 102}, {8, 102}},
                                                             {{8, 108}, {400, 110}, {400, 142}, {8, 140}}});
    std::map<int, int> modes{{0, 1}};
    card.SetDLRecogAttribute(modes, 0);
    card.Process(tpl, images);
    std::vector<std::vector<tagRECT>> rects;
    std::vector<int> indexes;
    // The positions and the head image are read from the same card after Process, with the same
    // template; nothing is compared, so only a crash or a sanitizer report counts.
    card.GetAllRecogResultPos(tpl, rects, indexes);
    CRawImage head;
    card.GetHeadImage(head);
    return 0;
}
