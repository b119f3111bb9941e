// The geometry, automatic-crop and perspective steps read from fuzzed
// elements and run over small 1-, 8- and 24-bit images, alone and over an
// input list, with the image-processing interface and the rotation
// scripted from the same bytes (regions, codes, angles, crops with or
// without output images). Sizes are bounded so that a run stays small.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "markup/Markup.h"
#include "template/steps/AutoStepTesting.h"
#include "template/steps/PerspectiveSteps.h"
#include "template/steps/ProcessImage.h"

namespace {

using namespace libPelvarodinex;

// Drives one processing step per input, from its XML element to its images. A table row names the
// step, and the element is written from that row's attributes, parsed and read into a new step
// object. The image-processing calls the step makes are answered from the global g, so g has to be
// filled before the step runs. The step then handles single pictures, a list, a point mapping and
// the list again, keeping its state throughout.
struct StepKind {
    bool autoProcess;
    int type;
    const char* element;
    std::vector<const char*> attributes;
    // rect permits an optional RECT child, and records adds a vecDLKernalInfo list to the element.
    bool rect, records;
};

// autoProcess and type select the factory and the object; element and attributes only shape the
// XML, so a row works only if its tag is the one that object reads.
const StepKind kSteps[] = {
    {false, 3, "CEraseBlackBorderEx", {}, true, false},
    {false, 8, "CTiltCorrection", {"bSameSize", "nFilledType", "nMinAngle", "nMaxAngle"}, false, false},
    {false, 9, "CCropImage", {"nMinSrcWidth", "nMinSrcHeight", "nUnitType", "nRotateType"}, true, false},
    {false, 10, "CAutoCropInTemplate", {"nCropType"}, false, false},
    {false, 11, "CCorrectImgShape", {}, false, false},
    {false, 12, "CRotateEx", {"nRotateType"}, true, false},
    {false, 14, "CAutoCropImage", {"nCropType"}, true, false},
    {false, 17, "CAutoRotateInTemplate", {"nRotateType"}, false, false},
    {false, 21, "CIDCardAutoProcess", {"nCropType", "nRotateType", "bSameSize", "nFilledType", "nMinAngle", "nMaxAngle"}, false, false},
    {true, 22, "CIDCardAutoProcessEx", {"nCropType", "nRotateType", "bSameSize", "nMinAngle", "nMaxAngle", "bCrop", "bRotate", "bTilt", "bResize", "nWidth", "nHeight"}, false, false},
    {true, 23, "CIDCardAutoProcessEx2", {"nCropType", "bSameSize", "nFilledType", "nMinAngle", "nMaxAngle", "bIs180Rotate", "bIsValid", "bTilt"}, false, false},
    {true, 24, "PerspectiveTransform", {"nType", "nWidth", "nHeight", "nOffsetLeft", "nOffsetRight", "nOffsetTop", "nOffsetBottom", "bIs180Rotate"}, false, false},
    {true, 25, "PerspectiveTransformEx", {"nType", "nWidth", "nHeight"}, false, false},
    {true, 26, "PerspectiveDLModel", {"nType", "nWidth", "nHeight"}, false, false},
    {true, 27, "PerspectiveObjDectIDCard", {"nType", "nWidth", "nHeight"}, false, false},
    {true, 29, "PerspectiveEightCornersDL", {"nType", "nWidth", "nHeight"}, false, true},
    {true, 30, "PerspectiveEightCornersDLEx", {"nType", "nWidth", "nHeight", "nOffsetLeft", "nOffsetRight", "nOffsetTop", "nOffsetBottom"}, false, true},
    {true, 31, "PerspectiveFourCornersDL", {"nType", "nWidth", "nHeight"}, false, true},
};

// The scripted answers, drawn once per input.
struct Answers {
    int crop = 0, count = 0;
    bool horizontal = false;
    int l = 0, t = 0, r = 0, b = 0, code = 0;
    float angle = 0;
    int judge = 0, direction = 0, rotate = 0, finder = 0, outputs = 0, outW = 1, outH = 1;
};
// Global because the callbacks are installed once and capture nothing; they read the current
// values at each call.
Answers g;

// A finder's answer, with output images of the scripted size (possibly
// none for a positive answer).
int Finder(std::vector<CRawImage>& o, int bits) {
    o.clear();
    for (int i = 0; i < g.outputs; ++i) {
        o.emplace_back();
        o.back().Init(g.outW, g.outH, bits, 300);
    }
    // The answer is independent of the images, so a negative one may also come with pictures
    // attached.
    return g.finder;
}

AutoStepCalls Scripted() {
    AutoStepCalls c;
    c.IPAutoCropImage = [](unsigned char**, int, int, int, int, int& count, bool& horizontal) {
        count = g.count;
        horizontal = g.horizontal;
        return g.crop;
    };
    c.IPGetCropRegion = [](int, int& l, int& t, int& r, int& b, int& code, float& angle) {
        l = g.l;
        t = g.t;
        r = g.r;
        b = g.b;
        code = g.code;
        angle = g.angle;
        // Always succeeds, even when the scripted right edge lies left of the left one.
        return 0;
    };
    c.IPJudgeTextDirect = [](unsigned char*, int, int, int, int, int& direction) {
        direction = g.direction;
        return g.judge;
    };
    // The finders return different depths, 8, 24 and 1 bit, so a step cannot rely on getting back
    // the depth it passed in.
    c.IPPTFindFourCorners = [](std::vector<CRawImage>& o, CRawImage*, int, int, int) { return Finder(o, 8); };
    c.IPPTFindFourCornersDL = [](wchar_t*, std::vector<CRawImage>& o, CRawImage*, int, int, int) {
        return Finder(o, 24);
    };
    c.IPPTFindFourCornersObjDet = c.IPPTFindFourCornersDL;
    c.IPPTFindEightCornersDL = [](wchar_t*, std::vector<CRawImage>& o, CRawImage*, int, int, int, int, int, int,
                                  wchar_t*) { return Finder(o, 1); };
    c.IPPTFindFourPointCornersDL = c.IPPTFindEightCornersDL;
    c.AutoRotate = [](CRawImage&, int) { return g.rotate; };
    return c;
}

// Returns an empty image when both sides are 0, but passes a single zero side on to Init. When the
// input runs out, ConsumeBytes returns fewer bytes than a row needs and the rest keeps what Init
// left there.
CRawImage Picture(FuzzedDataProvider& in, int bits) {
    CRawImage image;
    const int w = in.ConsumeIntegralInRange<int>(0, 24), h = in.ConsumeIntegralInRange<int>(0, 24);
    if (w == 0 && h == 0) return image;
    if (!image.Init(w, h, bits, 300)) return image;
    for (int y = 0; y < h; ++y) {
        const std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(static_cast<size_t>(image.m_nLineBytes));
        for (size_t i = 0; i < bytes.size(); ++i) image.m_lpRows[y][i] = bytes[i];
    }
    return image;
}

std::string Number(FuzzedDataProvider& in, const char* name) {
    const std::string n = name;
    // Output sizes stay small; angles are fractions.
    if (n == "nWidth" || n == "nHeight") return std::to_string(in.ConsumeIntegralInRange<int>(-4, 64));
    // Thousandths become a decimal text: 250 gives 0.250000.
    if (n == "nMinAngle" || n == "nMaxAngle") return std::to_string(in.ConsumeIntegralInRange<int>(-1000, 1000) / 1000.0);
    if (n == "nMinSrcWidth" || n == "nMinSrcHeight") return std::to_string(in.ConsumeIntegralInRange<int>(-10, 200));
    // Flags, types and offsets share this range, so small valid values mix with negative and far
    // too large ones.
    return std::to_string(in.ConsumeIntegralInRange<int>(-3, 1040));
}

std::string Element(FuzzedDataProvider& in, const StepKind& kind) {
    std::string e = "<" + std::string(kind.element);
    // The automatic process enlarges its crop by a whole factor toward the
    // target, both sides alike: toward the kept 1280 x 960 (an absent or
    // zero size) a crop of a few pixels made millions, and the fuzzer
    // favours the largest loops. Targets stay small, and without both of
    // them the resize is off.
    const bool sized = kind.autoProcess && kind.type == 22;
    // Decided before the loop because bResize comes ahead of nWidth and nHeight in the attribute
    // list and depends on both. For other steps the short circuit draws no bytes.
    const bool width = sized && in.ConsumeBool(), height = sized && in.ConsumeBool();
    for (const char* a : kind.attributes) {
        const std::string n = a;
        if (sized && (n == "nWidth" || n == "nHeight")) {
            if (n == "nWidth" ? width : height) {
                // Zero is skipped by shifting: 0 becomes 1 and 23 becomes 24, while -4 to -1 stay
                // as they are.
                const int v = in.ConsumeIntegralInRange<int>(-4, 23);
                e += " " + n + "=\"" + std::to_string(v < 0 ? v : v + 1) + "\"";
            }
        } else if (sized && n == "bResize" && !(width && height)) {
            // Without both sizes bResize is either absent or 0, never a drawn number.
            if (in.ConsumeBool()) e += " bResize=\"0\"";
        } else if (in.ConsumeBool()) {
            e += " " + n + "=\"" + Number(in, a) + "\"";
        }
    }
    e += ">";
    if (kind.rect && in.ConsumeBool()) {
        // The four edges are independent, so left may exceed right and top may exceed bottom.
        auto v = [&in]() { return std::to_string(in.ConsumeIntegralInRange<int>(-20000, 20000)); };
        e += "<RECT Left=\"" + v() + "\" Top=\"" + v() + "\" Right=\"" + v() + "\" Bottom=\"" + v() + "\"/>";
    }
    if (kind.records) {
        e += "<vecDLKernalInfo>";
        // An empty list is possible too, which leaves the step without a model record.
        const int n = in.ConsumeIntegralInRange<int>(0, 2);
        for (int i = 0; i < n; ++i)
            e += "<CDLKernalInfo nType=\"" + std::to_string(in.ConsumeIntegralInRange<int>(-1, 2)) + "\" strModel=\"m\"/>";
        e += "</vecDLKernalInfo>";
    }
    e += "</" + std::string(kind.element) + ">";
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // One installation serves the whole process; later inputs only change g.
    static const bool once = [] {
        SetAutoStepCallsForTesting(Scripted());
        return true;
    }();
    (void)once;
    const StepKind& kind = kSteps[in.ConsumeIntegralInRange<size_t>(0, sizeof(kSteps) / sizeof(kSteps[0]) - 1)];
    // Every member of g is drawn again here; one left out would carry its value over from the
    // previous input and make a crash hard to reproduce.
    g.crop = in.ConsumeIntegralInRange<int>(-2, 2);
    g.count = in.ConsumeIntegralInRange<int>(-1, 2);
    g.horizontal = in.ConsumeBool();
    // Pictures are at most 24 pixels a side, so -5 to 30 reaches beyond both edges, and the right
    // edge may fall before the left.
    g.l = in.ConsumeIntegralInRange<int>(-5, 30);
    g.t = in.ConsumeIntegralInRange<int>(-5, 30);
    g.r = in.ConsumeIntegralInRange<int>(-5, 30);
    g.b = in.ConsumeIntegralInRange<int>(-5, 30);
    g.code = in.ConsumeIntegralInRange<int>(-1, 5);
    g.angle = static_cast<float>(in.ConsumeIntegralInRange<int>(-700, 700) / 1000.0);
    g.judge = in.ConsumeIntegralInRange<int>(-1, 1);
    g.direction = in.ConsumeIntegralInRange<int>(-1, 4);
    g.rotate = in.ConsumeIntegralInRange<int>(-2, 4);
    g.finder = in.ConsumeIntegralInRange<int>(-3, 3);
    g.outputs = in.ConsumeIntegralInRange<int>(0, 2);
    g.outW = in.ConsumeIntegralInRange<int>(0, 20);
    g.outH = in.ConsumeIntegralInRange<int>(0, 20);
    // Same range as nType in the records, so the selected type may match one, several or none of
    // them. The setting is static and is therefore drawn for each input.
    CPerspectiveEightCornersDL::SetDLKernalInfoType(in.ConsumeIntegralInRange<int>(-1, 2));
    CPerspectiveFourCornersDL::SetDLKernalInfoType(in.ConsumeIntegralInRange<int>(-1, 2));

    const std::string holder = kind.autoProcess ? "CAutoProcess" : "CProcessImage";
    const std::string doc = "<doc><" + holder + " processType=\"" + std::to_string(kind.type) + "\" nEnable=\"" +
                            std::to_string(in.ConsumeIntegralInRange<int>(0, 3)) + "\">" + Element(in, kind) + "</" +
                            holder + "></doc>";
    CMarkup xml;
    if (!xml.SetDocBytes(doc.data(), doc.size()) || !xml.FindElem(L"doc") || !xml.IntoElem()) return 0;
    // The caller owns the object and deletes it at the end; a type the factory does not know gives
    // null.
    CProcessImgBase* step = kind.autoProcess ? CAutoProcess::CreateObject(kind.type) : CProcessImage::CreateObject(kind.type);
    if (!step) return 0;
    // The parser stands inside doc. FindElem reaches the holder and IntoElem enters it, so that
    // Read starts in front of the step's own element.
    if (xml.FindElem()) {
        xml.IntoElem();
        step->Read(xml);
        xml.OutOfElem();
    }
    step->SetResolution(in.ConsumeIntegralInRange<int>(0, 600), in.ConsumeIntegralInRange<int>(0, 600));
    step->Convert(in.ConsumeIntegralInRange<int>(0, 40), in.ConsumeIntegralInRange<int>(0, 40));
    // Uses the same edges and angle that the scripted crop region reports.
    step->SetCropInfo(tagRECT{g.l, g.t, g.r, g.b}, in.ConsumeBool(), g.angle);
    // The corners form an upright rectangle, passed as left top, right top, left bottom, right
    // bottom.
    step->SetFourConers(g.l, g.t, g.r, g.t, g.l, g.b, g.r, g.b);
    step->SetProcessType(in.ConsumeIntegralInRange<int>(-1, 8), in.ConsumeIntegralInRange<int>(0, 2));
    static const int kBits[] = {1, 8, 24};
    std::vector<CRawImagePlus> images(3);
    for (int i = 0; i < 3; ++i) {
        // Each depth is tried once alone. The same step object handles all three, so anything it
        // keeps from one picture is present for the next.
        CRawImage image = Picture(in, kBits[i]);
        step->Process(image);
        images[static_cast<size_t>(i)].imgSource = Picture(in, kBits[in.ConsumeIntegralInRange<int>(0, 2)]);
    }
    // With three images in the list, -1 and 3 lie just outside it.
    step->ProcessImageALL(images, in.ConsumeIntegralInRange<int>(-1, 3));
    tagPOINT point = {in.ConsumeIntegralInRange<int>(-50, 50), in.ConsumeIntegralInRange<int>(-50, 50)};
    // Comes before RemoveTemporaryData, so the mapping still has whatever the list run stored in
    // the step.
    step->InverseMappingPoint(images, point);
    step->RemoveTemporaryData();
    // A second run after the clean-up checks that the step can work again once its temporary data
    // is gone.
    step->ProcessImageALL(images, 0);
    delete step;
    return 0;
}
