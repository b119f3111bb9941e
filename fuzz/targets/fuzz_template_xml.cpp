// Arbitrary bytes as a template XML file: loaded through the cursor (any
// declared encoding), read by the region, anchor, kernel, step and detector
// list readers at the top level and inside the root element, then converted
// to pixels with ordinary and extreme factors.
#include <stddef.h>
#include <stdint.h>

#include <climits>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "markup/Markup.h"
#include "template/records/Anchor.h"
#include "template/records/DLKernalInfo.h"
#include "template/records/KernalInfo.h"
#include "template/steps/ProcessImage.h"
#include "template/records/RecogInfo.h"
#include "template/records/Region.h"

namespace {

using namespace libPelvarodinex;

void ConvertRecog(CRecogInfo& info, int x, int y) { info.locateInfo.Convert(x, y); }

// The regions come by value because the conversion works in place: every pair of factors then
// starts from the values as read, not from the pixels the previous pair produced.
void ConvertRegions(std::vector<CRegion> regions, int x, int y) {
    for (CRegion& region : regions) {
        for (CProcessImage& step : region.vecProcessImage) step.Convert(x, y);
        for (CProcessImage& step : region.locateRegion.vecProcessImage) step.Convert(x, y);
        for (CAnchorLocateInfo& relation : region.locateRegion.vecAnchorLocateInfo) relation.Convert(x, y);
        region.locateLine.locateInfo.Convert(x, y);
        for (CLine& line : region.vecLine) {
            ConvertRecog(line.recogInfo, x, y);
            for (CRecogUnit& unit : line.vecRecogUnit) {
                for (CAnchorLocateInfo& relation : unit.locateRecogUnit.vecAnchorLocateInfo) relation.Convert(x, y);
                ConvertRecog(unit.recogInfo, x, y);
                for (CInsertChar& rule : unit.vecInsertChar) rule.Convert(x, y);
                // Called after the unit's positions are converted; the text it returns is not
                // needed, only the run over whatever the file supplied.
                unit.GetRecogString();
            }
        }
    }
}

// Runs every list reader over the siblings at the cursor's present level. All of them share one
// cursor, so it is put back before each reader; otherwise a reader would begin where the one
// before it stopped and find little or nothing.
void ReadLevel(CMarkup& xml) {
    // The first pair is an ordinary picture size. The second has the largest and the smallest int,
    // so products with values from the file reach the limits and change sign.
    const int factors[][2] = {{640, 480}, {INT_MAX, INT_MIN}};
    CRegion region;
    std::vector<CRegion> regions;
    xml.ResetMainPos();
    region.ReadAllRegionInfo(xml, regions);
    CAnchor anchor;
    std::vector<CAnchor> anchors;
    xml.ResetMainPos();
    anchor.ReadAllAnchors(xml, anchors);
    CKernalInfo kernel;
    std::vector<CKernalInfo> kernels;
    xml.ResetMainPos();
    kernel.ReadAllKernalInfo(xml, kernels);
    CRecogInfo recog;
    std::vector<CRecogInfo> recogs;
    xml.ResetMainPos();
    recog.ReadALLRecogInfo(xml, recogs);
    CProcessImage step;
    std::vector<CProcessImage> steps;
    xml.ResetMainPos();
    step.ReadAllProcessInfo(xml, steps);
    CAutoProcess autoStep;
    std::vector<CAutoProcess::AutoProcessMode> modes;
    xml.ResetMainPos();
    autoStep.ReadVecAutoProcess(xml, modes);
    CDetectTextLine detector;
    std::vector<CDetectTextLine> detectors;
    xml.ResetMainPos();
    detector.ReadAllInfo(xml, detectors);
    CAnchorLocateInfo relation;
    std::vector<CAnchorLocateInfo> relations;
    xml.ResetMainPos();
    relation.ReadAllAnchorLocateInfo(xml, relations);

    // As in ConvertRegions, the loops below take each element by value, so the second pair of
    // factors does not act on results of the first.
    for (const auto& f : factors) {
        ConvertRegions(regions, f[0], f[1]);
        for (CAnchor a : anchors) CAnchor::Convert(a, f[0], f[1]);
        for (CAnchorLocateInfo r : relations) r.Convert(f[0], f[1]);
        for (CRecogInfo r : recogs) ConvertRecog(r, f[0], f[1]);
        for (CProcessImage s : steps) s.Convert(f[0], f[1]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Named once: every call records its path for removal at exit.
    static const std::string path = pxfuzz::TempPath(".xml");
    if (!pxfuzz::WriteFile(path, data, size)) return 0;
    CMarkup xml;
    // Bytes that do not load as a document end the run here, since there is no level to read.
    if (!xml.Load(path.c_str())) return 0;
    ReadLevel(xml);
    // The readers have left the cursor at some later place, so it goes back before the first
    // element is looked up. The second ReadLevel then sees that element's children, and its resets
    // stay within them. Without a top-level element that can be entered, only the first pass is
    // done.
    xml.ResetMainPos();
    if (xml.FindElem() && xml.IntoElem()) {
        ReadLevel(xml);
        xml.OutOfElem();
    }
    return 0;
}
