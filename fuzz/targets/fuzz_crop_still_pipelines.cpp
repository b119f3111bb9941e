// The still-image crop exports over fuzzed document types (served or not),
// target sizes and small 8- and 24-bit pictures (a painted card or fuzzed
// pixels), the business-card and HCP exports over fuzzed buffers, sizes and
// bit counts, and the number-line, other-side and label steps over boxes
// anywhere in the int range; characters are read by a scripted recogniser.
#include <stddef.h>
#include <stdint.h>

#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

#include "cardfind/IPRecogTesting.h"
#include "crop/IP.h"
#include "crop/still/CloudGeneral.h"

using libIPLayout::TextLineInfo;

namespace {

// Codes the searches look for (titles, labels, permit numbers) and one
// they do not.
const uint16_t kCodes[] = {0x4E2D, 0x534E, 0x4EBA, 0x6C11, 0x5171, 0x548C, 0x56FD, 0x673A, 0x52A8, 0x8F66,
                           0x9A7E, 0x9A76, 0x8BC1, 0x526F, 0x9875, 0x884C, 0x68C0, 0x9A8C, 0x6709, 0x6548,
                           0x671F, 0x81F3, 0x59D3, 0x540D, 0x516C, 0x8EAB, 0x4EFD, 0x53F7, 0x7801, 0x6E2F,
                           0x6FB3, 0x5C45, 0x901A, 'H',    'M',    '0',    '1',    '7',    'x'};

// The recogniser is installed as plain functions without a context argument, so the current fuzz
// input is reached through a static pointer that each run sets and clears.
struct Script {
    static FuzzedDataProvider*& Input() {
        static FuzzedDataProvider* in = nullptr;
        return in;
    }
    static int Init(int, int, const char*) { return 0; }
    static int Set(int, int, int, int) { return 0; }
    static int Recog(const OCR_REGION*, OCR_RESULT* r) {
        FuzzedDataProvider* in = Input();
        // A return of 1 means nothing was recognised. It comes with no input set, with the data
        // used up, and for one value in eight otherwise.
        if (!in || in->remaining_bytes() == 0 || in->ConsumeIntegralInRange<int>(0, 7) == 0) return 1;
        r->wCode[0] = kCodes[in->ConsumeIntegralInRange<size_t>(0, sizeof kCodes / sizeof kCodes[0] - 1)];
        // Only the first candidate is filled in, with a score from the whole 16-bit range.
        r->wScore[0] = in->ConsumeIntegral<uint16_t>();
        return 0;
    }
};

// A light card with rows of dark marks on a darker ground, or fuzzed
// pixels over a gray ground.
void Picture(FuzzedDataProvider& in, CRawImage& image, int w, int h, int bits) {
    image.Init(w, h, bits, 300);
    const int bytes = bits / 8;
    if (in.ConsumeBool()) {
        // Each side moves in by at most a third, so the card never vanishes: at a width of 60 it
        // starts at 0 to 20 and ends at 40 to 60.
        const int cl = in.ConsumeIntegralInRange<int>(0, w / 3), ct = in.ConsumeIntegralInRange<int>(0, h / 3);
        const int cr = w - in.ConsumeIntegralInRange<int>(0, w / 3), cb = h - in.ConsumeIntegralInRange<int>(0, h / 3);
        const int pitch = in.ConsumeIntegralInRange<int>(3, 12);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool card = x >= cl && x < cr && y >= ct && y < cb;
                // Marks fill the second of every three bands. With a pitch of 3 these are rows 3
                // to 5 and 12 to 14 below the card's top. The columns are counted from the image
                // edge, not from the card.
                const bool mark = card && ((y - ct) / pitch) % 3 == 1 && (x / pitch) % 2 == 0;
                for (int b = 0; b < bytes; ++b) image.m_lpRows[y][x * bytes + b] = mark ? 30 : card ? 210 : 60;
            }
    } else {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * bytes; ++x) image.m_lpRows[y][x] = 128;
    }
    // The noise is used in pairs, one byte for the place and one for the value, so at most 128
    // pixels change and an odd last byte is ignored.
    const std::vector<uint8_t> noise = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 256));
    for (size_t i = 0; i < noise.size() / 2; ++i) {
        // The multipliers scatter the points and the remainder keeps them inside the picture. In a
        // 100 by 100 image a first byte of 10 gives 79190, reduced to 9190: row 91, column 90. In
        // 24-bit pictures only the first byte of the pixel is changed.
        const size_t at = (static_cast<size_t>(noise[2 * i]) * 7919u + i * 104729u) % (static_cast<size_t>(w) * h);
        image.m_lpRows[at / static_cast<size_t>(w)][(at % static_cast<size_t>(w)) * static_cast<size_t>(bytes)] =
            noise[2 * i + 1];
    }
}

int Coord(FuzzedDataProvider& in) {
    return in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-50, 1000) : in.ConsumeIntegral<int32_t>();
}
// The sides are independent draws, so inverted and very large rectangles are part of the input.
tagRECT Rect(FuzzedDataProvider& in) { return tagRECT{Coord(in), Coord(in), Coord(in), Coord(in)}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // The recogniser state is global. It is reset before the scripted calls are installed so that
    // nothing from an earlier input shows through.
    IPRecogResetState();
    IPRecogSetKernelCalls(IPRecogKernelCalls{Script::Init, Script::Set, Script::Recog});
    Script::Input() = &in;
    const int mode = in.ConsumeIntegralInRange<int>(0, 3);
    if (mode <= 1) {
        const int types[] = {0, 1, 2, 3, 4, 5, 6, 7, 13, 14, 16, 25, 99, 2051, 2080, -1, 100000};
        const int type = types[in.ConsumeIntegralInRange<size_t>(0, sizeof types / sizeof types[0] - 1)];
        const int w = in.ConsumeIntegralInRange<int>(60, 240), h = in.ConsumeIntegralInRange<int>(60, 240);
        const int bits = in.ConsumeBool() ? 8 : 24;
        const int dstW = in.ConsumeIntegralInRange<int>(-1, 900), dstH = in.ConsumeIntegralInRange<int>(-1, 600);
        CRawImage image;
        Picture(in, image, w, h, bits);
        // The list may start with up to two empty images, so the count check below also covers
        // entries that were there before the call.
        std::vector<CRawImage> crops(in.ConsumeIntegralInRange<size_t>(0, 2));
        const int r = mode == 0 ? IPPTFindFourCorners(crops, &image, type, dstW, dstH)
                                : IPPTFindFourCornersDLModel(crops, &image, type, dstW, dstH);
        // A result of 0 or more is the number of crops and must match the list; negative results
        // are not checked against it.
        if (r >= 0 && static_cast<size_t>(r) != crops.size()) __builtin_trap();
    } else if (mode == 2) {
        const int bitCounts[] = {0, 1, 8, 16, 24, 32};
        const int bits = bitCounts[in.ConsumeIntegralInRange<int>(0, 5)];
        const int w = in.ConsumeIntegralInRange<int>(90, 220), h = in.ConsumeIntegralInRange<int>(90, 220);
        // Rows are padded to 4 bytes: 90 pixels of 24 bits are 2160 bits, which gives 68 words or
        // 272 bytes. A bit count of 0 is sized like 8 so that the buffer is not empty.
        const size_t line = static_cast<size_t>((w * (bits == 0 ? 8 : bits) + 31) / 32 * 4);
        std::vector<uint8_t> buffer(line * static_cast<size_t>(h), 200);
        const std::vector<uint8_t> pixels = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 512));
        // Steps of 97 spread the few fuzzed bytes over the buffer, wrapping at its end; the rest
        // stays at 200.
        for (size_t i = 0; i < pixels.size(); ++i) buffer[(i * 97) % buffer.size()] = pixels[i];
        unsigned char* p = in.ConsumeIntegralInRange<int>(0, 15) == 0 ? nullptr : buffer.data();
        const int type = in.ConsumeIntegral<int32_t>();
        int v[8];
        bool portrait = false;
        float angle = 0.0f;
        const int r = in.ConsumeBool()
                          ? IPBCCloud(p, w, h, bits, type, portrait, angle, v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                                      v[7])
                          : IPHCPCloud(p, w, h, bits, type, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        // Sizes start at 90 to reach this rule: a side under 100 must give -140, even with a null
        // buffer or a bit count of 0.
        if ((w < 100 || h < 100) && r != -140) __builtin_trap();
    } else {
        // The searches' own arithmetic on boxes from anywhere.
        CCloudGeneral cg;
        // The work size is not tied to the 64 by 48 images below, so the steps meet boxes and
        // limits that do not fit the pixels.
        cg.m_nWorkWidth = in.ConsumeIntegralInRange<int>(-2, 3000);
        cg.m_nWorkHeight = in.ConsumeIntegralInRange<int>(-2, 3000);
        std::vector<TextLineInfo> lines(in.ConsumeIntegralInRange<size_t>(0, 6));
        for (TextLineInfo& l : lines) {
            l.m_rcLine = Rect(in);
            l.m_vecBlocks.resize(in.ConsumeIntegralInRange<size_t>(0, 24));
            // Block boxes are drawn apart from the line's rectangle and need not lie inside it.
            for (tagRECT& b : l.m_vecBlocks) b = Rect(in);
        }
        CRawImage bin, gray;
        bin.Init(64, 48, 1, 300);
        gray.Init(64, 48, 8, 300);
        cg.GetIDRect(lines, bin);
        cg.GetTemporaryIDRect(lines);
        tagRECT e{0, 0, 0, 0};
        cg.EstimateOtherSide(lines, Rect(in), in.ConsumeBool(), e);
        tagRECT r{0, 0, 0, 0};
        cg.GetTemporaryIDFiledRect(lines, gray, bin, Rect(in), r);
        std::vector<CRawImage> crops(in.ConsumeIntegralInRange<size_t>(0, 3));
        // Crops whose bool is false stay empty, so the resize meets a mix of empty and filled
        // images.
        for (CRawImage& c : crops)
            if (in.ConsumeBool()) c.Init(in.ConsumeIntegralInRange<int>(1, 40), in.ConsumeIntegralInRange<int>(1, 40), 8, 300);
        CCloudGeneral::ResizeToTarget(crops, in.ConsumeIntegralInRange<int>(-5, 200));
    }
    // The pointer refers to a local object, so it has to be cleared before the function returns.
    Script::Input() = nullptr;
    IPRecogResetState();
    return 0;
}
