// The rotation step read from a fuzzed element and run over small 1-, 8-
// and 24-bit images (text from the shared character picture, fuzzed bytes
// on top) in every mode, alone or over an input list, or the layout
// judgement on its own. The general gray kernel comes from the kernel data
// of scripts/make-fuzz-corpus.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "locate/Recog.h"
#include "markup/Markup.h"
#include "template/steps/JudgeLayMode.h"
#include "template/steps/ProcessImage.h"
#include "template/steps/RotateImage.h"

namespace {

using namespace libPelvarodinex;

CRawImage Picture(FuzzedDataProvider& in) {
    static const int kBits[] = {1, 8, 24};
    const int bits = kBits[in.ConsumeIntegralInRange<int>(0, 2)];
    const int w = in.ConsumeIntegralInRange<int>(0, 120), h = in.ConsumeIntegralInRange<int>(0, 90);
    CRawImage image;
    if (w == 0 || h == 0 || !image.Init(w, h, bits, 300)) return image;
    const pxfuzz::GrayPicture& text = pxfuzz::CharacterPicture();
    const int ox = in.ConsumeIntegralInRange<int>(0, std::max(text.width - 1, 0));
    const int oy = in.ConsumeIntegralInRange<int>(0, std::max(text.height - 1, 0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t v = text.rows[static_cast<size_t>((oy + y) % text.height)][(ox + x) % text.width];
            unsigned char* row = image.m_lpRows[y];
            if (bits == 1) {
                if (v < 128) row[x >> 3] = static_cast<unsigned char>(row[x >> 3] | (0x80u >> (x & 7)));
            } else {
                for (int c = 0; c < bits / 8; ++c) row[x * (bits / 8) + c] = v;
            }
        }
    // Fuzzed bytes over the start of the rows.
    const std::vector<uint8_t> noise = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 256));
    for (size_t i = 0; i < noise.size(); ++i) {
        const size_t y = i % static_cast<size_t>(h), x = i / static_cast<size_t>(h);
        if (x < static_cast<size_t>(image.m_nLineBytes)) image.m_lpRows[y][x] ^= noise[i];
    }
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        CRecog().SetEngineDirectory(pxfuzz::Widen(pxfuzz::KernelCopy()).c_str());
        return true;
    }();
    (void)ready;
    FuzzedDataProvider in(data, size);
    std::string element;
    if (in.ConsumeIntegralInRange<int>(0, 5) == 0) {
        element = in.ConsumeRandomLengthString(120);
    } else {
        element = "<CRotateImage";
        if (in.ConsumeBool()) element += " bRotate=\"" + std::to_string(in.ConsumeIntegralInRange<int>(-2, 3)) + "\"";
        element += ">";
        if (in.ConsumeBool())
            element += "<RECT Left=\"" + std::to_string(in.ConsumeIntegral<int16_t>()) + "\" Bottom=\"" +
                       std::to_string(in.ConsumeIntegral<int16_t>()) + "\"/>";
        element += "</CRotateImage>";
    }
    const std::string doc = "<doc><CProcessImage processType=\"16\">" + element + "</CProcessImage></doc>";
    CMarkup xml;
    if (!xml.SetDocBytes(doc.data(), doc.size()) || !xml.FindElem(L"doc") || !xml.IntoElem()) return 0;
    CProcessImage holder;
    if (!holder.Read(xml) || !holder.pProcess) return 0;
    holder.Convert(in.ConsumeIntegralInRange<int>(0, 100), in.ConsumeIntegralInRange<int>(0, 100));
    auto* step = static_cast<CRotateImage*>(holder.pProcess);

    // One of the three per input: each binarises and reads its pictures.
    const int entry = in.ConsumeIntegralInRange<int>(0, 2);
    if (entry == 0) {
        CRawImage image = Picture(in);
        const int w = image.m_nWidth, h = image.m_nHeight;
        const int rc = step->AutoRotate(image, in.ConsumeIntegralInRange<int>(0, 4));
        if (rc < -1 || rc > 3) __builtin_trap();
        // A quarter turn swaps the sides; nothing else changes them.
        const bool quarter = rc == 1 || rc == 3;
        if (rc >= 0 && (image.m_nWidth != (quarter ? h : w) || image.m_nHeight != (quarter ? w : h))) __builtin_trap();
    } else if (entry == 1) {
        CJudgeLayMode().JudgeLayMode(Picture(in));
    } else {
        std::vector<CRawImagePlus> images(2);
        images[0].imgSource = Picture(in);
        images[1].imgSource = Picture(in);
        CProcessImage copy(holder);
        copy.ProcessImageALL(images, in.ConsumeIntegralInRange<int>(-1, 2));
    }
    return 0;
}
