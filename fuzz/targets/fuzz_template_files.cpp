// Arbitrary bytes as each of the four kinds of template file: a template
// list, a template file (read, expanded into its sub-templates and
// sorted), CARDINFO.xml and COUNTRY_REGION_INFO.xml. Every template read
// is copied and its copy's steps converted, and the lookups are run.
#include <stddef.h>
#include <stdint.h>

#include <climits>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "template/files/IDCardTemplate.h"

namespace {

using namespace libPelvarodinex;

void UseTemplate(const CIDCardTemplate& source) {
    CIDCardTemplate copy(source);
    for (CProcessImage& step : copy.vecProcessImage) {
        step.Convert(1280, 960);
        step.Convert(INT_MAX, INT_MIN);
    }
    for (CAutoProcess::AutoProcessMode& mode : copy.vecAutoProcess)
        for (CAutoProcess& step : mode.vecAutoProcess) step.Convert(640, 480);
    int r = 0, l = 0, u = 0;
    for (const COutPutResult& field : source.vecOutPutResult) copy.GetLayerIndex(field.nIndex, r, l, u);
    if (!copy.vecOutPutResult.empty()) {
        CStdStringW name = copy.vecOutPutResult.back().cellName;
        copy.GetOutputResultIndex(name);
    }
    CIDCardTemplate assigned;
    assigned = copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Named once: every call records its path for removal at exit.
    static const std::string path = pxfuzz::TempPath(".xml");
    if (!pxfuzz::WriteFile(path, data, size)) return 0;
    static const std::wstring wide = pxfuzz::Widen(path);
    CIDCardTemplate reader;
    reader.SetCurrentPath(L"/kernel/");
    std::vector<CProcessImage> steps;
    std::vector<CStdStringW> paths;
    reader.ReadTemplateList(wide.c_str(), steps, paths);
    std::vector<std::vector<CIDCardTemplate>> groups;
    reader.ReadIDCardTemplate(wide.c_str(), groups, steps);
    for (const std::vector<CIDCardTemplate>& group : groups)
        for (const CIDCardTemplate& t : group) UseTemplate(t);
    std::vector<CCardDescripInfo> cards;
    reader.ReadCardInfo(wide.c_str(), cards);
    std::vector<CCountryRegionInfo> regions;
    reader.ReadRegionInfo(wide.c_str(), regions);
    return 0;
}
