// The filter, enhancement and resizing steps read from fuzzed elements
// (a chosen step with fuzzed attribute values, or raw bytes as the step's
// content) and run over small 1-, 8- and 24-bit images, alone and over an
// input list. Sizes and factors are bounded so that a run stays small.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "markup/Markup.h"
#include "template/steps/ProcessImage.h"

namespace {

using namespace libPelvarodinex;

struct StepKind {
    int type;
    const char* element;
    const char* attributes[2];
    int lowest, highest;
};

const StepKind kSteps[] = {
    {1, "CTrueColorToGrayEx", {"nFilter", nullptr}, -2, 18},
    {2, "CGrayToBinaryEx", {nullptr, nullptr}, -2, 12},
    {6, "CBlurAverage", {"nType", nullptr}, -1, 3},
    {7, "CMedianFilterEx", {nullptr, nullptr}, 0, 0},
    {13, "CInvertImage", {nullptr, nullptr}, 0, 0},
    {15, "CGaussianFilter", {"fSigma", nullptr}, -3, 30},
    {18, "CHistogramEqualization", {"nType", nullptr}, -1, 3},
    // Target sides up to 64: the width against a picture of 1 to 40 pixels
    // still enlarges, keeps (within 5%) and reduces, and the enlargement
    // applies to both sides, so 160 made pictures of a million pixels.
    {19, "CReSizeImage", {"nWidth", "nHeight"}, -20, 64},
    {20, "COptimizeImageOnClahe", {"fContrastType", nullptr}, -2, 40},
    {22, "CReSizeImageEx", {"nWidth", "nHeight"}, -20, 64},
    {23, "CResizeImage", {"nScaleX", "nScaleY"}, -50, 600},
};

CRawImage Picture(FuzzedDataProvider& in, int bits) {
    CRawImage image;
    const int w = in.ConsumeIntegralInRange<int>(1, 40), h = in.ConsumeIntegralInRange<int>(1, 40);
    if (!image.Init(w, h, bits, 300)) return image;
    for (int y = 0; y < h; ++y) {
        const std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(static_cast<size_t>(image.m_nLineBytes));
        for (size_t i = 0; i < bytes.size(); ++i) image.m_lpRows[y][i] = bytes[i];
    }
    return image;
}

std::string Element(FuzzedDataProvider& in, const StepKind& kind) {
    std::string e = "<" + std::string(kind.element);
    for (const char* a : kind.attributes)
        if (a && in.ConsumeBool())
            e += std::string(" ") + a + "=\"" + std::to_string(in.ConsumeIntegralInRange<int>(kind.lowest, kind.highest)) +
                 (in.ConsumeBool() ? ".5" : "") + "\"";
    e += ">";
    if (kind.type == 2) {
        e += "<vecBinaryParam nFusionMethod=\"1\">";
        const int n = in.ConsumeIntegralInRange<int>(0, 3);
        for (int i = 0; i < n; ++i)
            e += "<BINARYPARAM nMethod=\"" + std::to_string(in.ConsumeIntegralInRange<int>(-1, 12)) + "\" nBlockNum=\"" +
                 std::to_string(in.ConsumeIntegralInRange<int>(-1, 5)) + "\"/>";
        e += "</vecBinaryParam>";
    }
    if (in.ConsumeBool())
        e += "<RECT Left=\"" + std::to_string(in.ConsumeIntegralInRange<int>(-20, 60)) + "\" Top=\"" +
             std::to_string(in.ConsumeIntegralInRange<int>(-20, 60)) + "\" Right=\"" +
             std::to_string(in.ConsumeIntegralInRange<int>(-20, 60)) + "\" Bottom=\"" +
             std::to_string(in.ConsumeIntegralInRange<int>(-20, 60)) + "\"/>";
    e += "</" + std::string(kind.element) + ">";
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const StepKind& kind = kSteps[in.ConsumeIntegralInRange<size_t>(0, sizeof(kSteps) / sizeof(kSteps[0]) - 1)];
    std::string content;
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
        // Raw content: whatever the bytes spell, bounded in size.
        content = in.ConsumeRandomLengthString(200);
        // Resizers read their sizes unbounded from raw text: keep those
        // elements generated.
        if (kind.type == 19 || kind.type == 22 || kind.type == 23) content.clear();
    } else {
        content = Element(in, kind);
    }
    const std::string doc = "<doc><CProcessImage processType=\"" + std::to_string(kind.type) + "\" nEnable=\"3\">" +
                            content + "</CProcessImage><CProcessImage processType=\"13\"/></doc>";
    CMarkup xml;
    if (!xml.SetDocBytes(doc.data(), doc.size()) || !xml.FindElem(L"doc") || !xml.IntoElem()) return 0;
    std::vector<CProcessImage> steps;
    CProcessImage holder;
    while (holder.Read(xml)) steps.push_back(holder);
    if (steps.empty() || !steps[0].pProcess) return 0;
    CProcessImage& step = steps[0];
    step.Convert(in.ConsumeIntegralInRange<int>(0, 60), in.ConsumeIntegralInRange<int>(0, 60));
    static const int kBits[] = {1, 8, 24};
    std::vector<CRawImagePlus> images(3);
    for (int i = 0; i < 3; ++i) {
        CRawImage image = Picture(in, kBits[i]);
        step.ProcessImage(image);
        images[static_cast<size_t>(i)].imgSource = Picture(in, kBits[in.ConsumeIntegralInRange<int>(0, 2)]);
    }
    CProcessImage copy(step);
    copy.ProcessImageALL(images, in.ConsumeIntegralInRange<int>(-1, 3));
    copy.GetRatio();
    return 0;
}
