// Arbitrary bytes as the answers of the scripted text-line detector (its
// script file: init and detect answers, lines of points of any length and
// values), detected on a small image; the quadrilaterals then go to the
// line location of a region whose rectangle and margins the first bytes
// choose.
#include <stddef.h>
#include <stdint.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "locate/lines/DetectTextLineProcess.h"
#include "locate/lines/LocateLineProcess.h"

namespace {

using namespace libPelvarodinex;

const std::string& Folder() {
    static const std::string folder = [] {
        const std::string dir = pxfuzz::TempPath("-lines");
        pxfuzz::MakeFolder(dir);
        const std::string plugin = pxfuzz::KernelCopy() + "libvorlines.so";
        FILE* in = fopen(plugin.c_str(), "rb");
        std::string bytes;
        if (in) {
            char buf[4096];
            size_t got;
            while ((got = fread(buf, 1, sizeof buf, in)) > 0) bytes.append(buf, got);
            fclose(in);
        }
        pxfuzz::WriteFile(dir + "/libvorlines.so", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        return dir;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    FuzzedDataProvider in(data, size);
    tagRECT g;
    g.left = in.ConsumeIntegral<int32_t>();
    g.top = in.ConsumeIntegral<int32_t>();
    g.right = in.ConsumeIntegral<int32_t>();
    g.bottom = in.ConsumeIntegral<int32_t>();
    const int32_t margins[4] = {in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>(),
                                in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>()};
    const int lines = in.ConsumeIntegralInRange<int>(0, 6);
    const int width = in.ConsumeIntegralInRange<int>(1, 64), height = in.ConsumeIntegralInRange<int>(1, 64);
    const int bits = in.ConsumeBool() ? 8 : 24;
    const std::string script = in.ConsumeRemainingBytesAsString();
    const std::string& dir = Folder();
    pxfuzz::WriteFile(dir + "/vorlines_double.txt", reinterpret_cast<const uint8_t*>(script.data()), script.size());
    // The double's log would grow without end.
    pxfuzz::WriteFile(dir + "/vorlines_log.txt", reinterpret_cast<const uint8_t*>(""), 0);

    CDetectTextLine::SetDLKernalInfoType(1);
    CDetectTextLine detector;
    detector.nDetectType = 1;
    CDLKernalInfo entry;
    entry.nType = 1;
    entry.nID = 2;
    entry.nIndex = 3;
    detector.vecDLKernalInfo = {entry};
    std::vector<CRawImagePlus> images(1);
    images[0].nLightType = 1;
    images[0].imgWork.Init(width, height, bits, 300);
    static CDetectTextLineProcess stage;
    std::vector<std::vector<tagPOINT>> quads;
    stage.Process({detector}, images, CStdStr<wchar_t>(pxfuzz::Widen(dir).c_str()), quads);
    // The script's init answer is read once per model: start afresh.
    stage.m_locateLineByDBnet.FreeAllModel();

    CRegion region;
    region.rcRegion = g;
    region.locateLine.nLeftPlus = margins[0];
    region.locateLine.nRightPlus = margins[1];
    region.locateLine.nTopPlus = margins[2];
    region.locateLine.nBottomPlus = margins[3];
    region.vecLine.resize(static_cast<size_t>(lines));
    CLocateLineProcess locate;
    locate.SetTextLinesRect(quads);
    locate.LocateLineByDBnet(region);
    return 0;
}
