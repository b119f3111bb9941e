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
    {19, "CReSizeImage", {"nWidth", "nHeight"}, -20, 24},
    {20, "COptimizeImageOnClahe", {"fContrastType", nullptr}, -2, 40},
    {22, "CReSizeImageEx", {"nWidth", "nHeight"}, -20, 24},
    {23, "CResizeImage", {"nScaleX", "nScaleY"}, -50, 600},
};

// The resizers enlarge both sides by the width's factor: on a picture 1
// wide and 40 high a target width of 160 made a million pixels, and the
// fuzzer favours the largest loops. Pictures up to 8 a side and targets up
// to 24 still enlarge, keep and reduce by every rule.
bool Resizes(int type) { return type == 19 || type == 22 || type == 23; }

CRawImage Picture(FuzzedDataProvider& in, int bits, int type) {
    CRawImage image;
    const int most = Resizes(type) ? 8 : 40;
    const int w = in.ConsumeIntegralInRange<int>(1, most), h = in.ConsumeIntegralInRange<int>(1, most);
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
    // Raw content: whatever the bytes spell, bounded in size. Resizers read
    // their sizes unbounded from raw text, and without their element keep
    // targets of 1280 or 2048 pixels (pictures of millions of pixels from
    // these small ones): theirs stay generated.
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0 && !Resizes(kind.type)) {
        content = in.ConsumeRandomLengthString(200);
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
        CRawImage image = Picture(in, kBits[i], kind.type);
        step.ProcessImage(image);
        images[static_cast<size_t>(i)].imgSource = Picture(in, kBits[in.ConsumeIntegralInRange<int>(0, 2)], kind.type);
    }
    CProcessImage copy(step);
    copy.ProcessImageALL(images, in.ConsumeIntegralInRange<int>(-1, 3));
    copy.GetRatio();
    return 0;
}
