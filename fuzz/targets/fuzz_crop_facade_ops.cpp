// The facade operations beside the exported entries on caller data: fuzzed
// buffers and row tables (size, bit count, bytes or a painted card) through
// the side lines of buffers, row tables and photos, the buffer and
// row-table sharpness, the colour helpers and the edge drawing; then fuzzed
// crop lists through the post-processing and the confirm and crop image
// getters, and the guide ratios over a fuzzed frame and guide.
#include <stddef.h>
#include <stdint.h>

#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

#include "CallerBuffers.h"
#include "crop/CropTesting.h"
#include "crop/IP.h"
#include "crop/ImageProcess.h"

namespace {

using pxfuzz::Buffer;
using pxfuzz::LineBytes;
using pxfuzz::FillRect;
using pxfuzz::PaintCardOnGround;

// A light card on a dark ground with a few dark blocks of text on it.
void Paint(Buffer& b, FuzzedDataProvider& in) {
    const int l = in.ConsumeIntegralInRange<int>(0, b.width), t = in.ConsumeIntegralInRange<int>(0, b.height);
    // Right and bottom start from left and top, so the card is never inverted, though it may have
    // no width or height.
    const int r = in.ConsumeIntegralInRange<int>(l, b.width), bt = in.ConsumeIntegralInRange<int>(t, b.height);
    const int blocks = in.ConsumeIntegralInRange<int>(0, 30);
    const int rise = in.ConsumeIntegralInRange<int>(-3, 3);
    PaintCardOnGround(b, l, t, r, bt, 210, 60);
    for (int i = 0; i < blocks; ++i) {
        // Ten blocks to a row, 14 pixels apart, with rows 24 apart and each block shifted by the
        // rise. Block 13 with a rise of 2 is column 3 of row 1: x0 = l + 48 and y0 = t + 10 + 24 -
        // 6 = t + 28. The card's size isn't considered, so blocks can run past its edges.
        const int x0 = l + 6 + (i % 10) * 14, y0 = t + 10 + (i / 10) * 24 - (i % 10) * rise;
        FillRect(b, x0, y0, x0 + 9, y0 + 14, 25);
    }
}

// bits < 0: a fuzzed bit count (some of them refused).
Buffer MakeBuffer(FuzzedDataProvider& in, int bits, int maxWidth, int maxHeight) {
    // 8 and 24 appear twice to be drawn more often; 16, 32 and 0 are the counts that Usable
    // rejects. The index range must follow the length of this table.
    static const int kBits[] = {8, 24, 1, 8, 24, 16, 32, 0};
    Buffer b;
    b.bits = bits >= 0 ? bits : kBits[in.ConsumeIntegralInRange<int>(0, 7)];
    b.width = in.ConsumeIntegralInRange<int>(-2, maxWidth);
    b.height = in.ConsumeIntegralInRange<int>(-2, maxHeight);
    // Returns with the bad size kept and no bytes or rows, so the operations are handed the size
    // exactly as drawn.
    if (b.width <= 0 || b.height <= 0) return b;
    const size_t line = static_cast<size_t>(LineBytes(b.width, b.bits));
    b.bytes.assign(line * static_cast<size_t>(b.height), 0);
    if (in.ConsumeBool()) {
        Paint(b, in);
    } else {
        const std::vector<uint8_t> pattern = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(1, 64));
        pxfuzz::FillWithPattern(b.bytes, pattern);
    }
    // The row pointers refer into b.bytes, so the bytes must have their final size before this
    // loop; resizing them later would leave the table dangling.
    for (int y = 0; y < b.height; ++y) b.rows.push_back(b.bytes.data() + static_cast<size_t>(y) * line);
    // Now and then a row missing from the table.
    if (in.ConsumeBool() && !b.rows.empty()) b.rows[in.ConsumeIntegralInRange<size_t>(0, b.rows.size() - 1)] = nullptr;
    return b;
}

bool Usable(const Buffer& b) {
    return b.width > 0 && b.height > 0 && (b.bits == 1 || b.bits == 8 || b.bits == 24);
}
// The stricter test, for operations that read through the row table, where a single missing row
// must lead to a refusal. Operations on the flat bytes use Usable instead, since a cleared table
// entry doesn't touch the bytes.
bool TableUsable(const Buffer& b) {
    if (!Usable(b)) return false;
    for (unsigned char* row : b.rows)
        if (!row) return false;
    return true;
}

void Settings(FuzzedDataProvider& in) {
    IPSetROI(in.ConsumeIntegralInRange<int>(-20, 200), in.ConsumeIntegralInRange<int>(-20, 140),
             in.ConsumeIntegralInRange<int>(-20, 340), in.ConsumeIntegralInRange<int>(-20, 240));
    IPSetMinRegionInfo(in.ConsumeIntegralInRange<int>(-10, 400), in.ConsumeIntegralInRange<int>(-10, 300),
                       in.ConsumeFloatingPointInRange<double>(-2.0, 4.0));
    IPSetDetectSideLineMethod(in.ConsumeIntegralInRange<int>(-1, 7));
    if (in.ConsumeBool())
        IPSetGradientRegion(in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(),
                            in.ConsumeIntegral<int>());
    else
        IPSetGradientRegion(in.ConsumeIntegralInRange<int>(-20, 320), in.ConsumeIntegralInRange<int>(-20, 220),
                            in.ConsumeIntegralInRange<int>(-20, 320), in.ConsumeIntegralInRange<int>(-20, 220));
    IPSetTiltCorrectionInfo(in.ConsumeFloatingPointInRange<float>(-1.0f, 1.0f),
                            in.ConsumeFloatingPointInRange<float>(-1.0f, 1.0f), in.ConsumeIntegralInRange<int>(-1, 2),
                            in.ConsumeIntegralInRange<int>(-1, 2));
}

// Each operation is whole work on its buffer: one input byte picks one of
// them, now and then all in turn.
void BufferOperations(FuzzedDataProvider& in, CImageProcess& ip) {
    // Values 0 and 1 work on an 8-bit buffer and 2 to 5 on one of fuzzed bit count; 6 runs all of
    // them, on two separate buffers. The traps are one-sided: a non-zero answer needs usable
    // input, but a zero answer is always accepted.
    const int pick = in.ConsumeIntegralInRange<int>(0, 6);
    const bool all = pick == 6;
    float a[4] = {0, 0, 0, 0};
    int measure = 0;
    if (all || pick <= 1) {
        // Fixed at 8 bits because the two calls below take no bit count and so could not tell
        // another layout apart.
        Buffer gray = MakeBuffer(in, 8, 320, 240);
        if (all || pick == 0) {
            const int side = ip.ConfirmSideLine(gray.data(), gray.width, gray.height, a[0], a[1], a[2], a[3]);
            if (side != 0 && !Usable(gray)) __builtin_trap();
        }
        measure = in.ConsumeIntegralInRange<int>(-1, 6);
        if (all || pick == 1) {
            // Lines of exactly the width: the padded buffer holds them.
            const int sharp = ip.GetRegionGradient(gray.data(), gray.width, gray.height, measure);
            if (sharp != 0 && !Usable(gray)) __builtin_trap();
        }
    } else {
        // The row-table sharpness below needs a measure even when the gray-buffer branch was not
        // taken; when all run, both sharpness calls share one measure.
        measure = in.ConsumeIntegralInRange<int>(-1, 6);
    }

    if (all || pick >= 2) {
        Buffer b = MakeBuffer(in, -1, 320, 240);
        if (all || pick == 2) {
            const int sideEx = ip.ConfirmSideLineEx(b.table(), b.width, b.height, b.bits, a[0], a[1], a[2], a[3]);
            if (sideEx != 0 && !TableUsable(b)) __builtin_trap();
        }
        if (all || pick == 3) {
            const int sharpEx = ip.GetRegionGradientEx(b.table(), b.width, b.height, b.bits, measure);
            if (sharpEx != 0 && !TableUsable(b)) __builtin_trap();
        }
        if (all || pick == 4) {
            const int segment = ip.ColorSegment(b.table(), b.width, b.height, b.bits);
            // Only two answers are allowed: -1, or 1 for a complete table of 24-bit rows.
            if (segment != -1 && (segment != 1 || !TableUsable(b) || b.bits != 24)) __builtin_trap();
        }
        if (all || pick == 5) {
            const int photo = ip.ConfirmPhotoSide(b.data(), b.width, b.height, b.bits, a[0], a[1], a[2], a[3]);
            if (photo != 0 && !Usable(b)) __builtin_trap();
        }
    }

    // Goes well outside 0 to 255 to reach the clamping. At exactly 0 and 255 the colour inputs
    // must have no effect: y = 255 has to give 255 in all three channels, whatever the other two
    // values are.
    const int y = in.ConsumeIntegralInRange<int>(-300, 600);
    unsigned char r, g, bl;
    CImageProcess::ConvertYUVtoRGB(y, in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(), r, g, bl);
    if ((y == 0 || y == 255) && (r != y || g != y || bl != y)) __builtin_trap();
}

void ImageOperations(FuzzedDataProvider& in, CImageProcess& ip) {
    Buffer b = MakeBuffer(in, -1, 200, 160);
    CRawImage image;
    // An unusable buffer leaves the image empty, so the edge drawing and the post-processing also
    // get to see an image without pixels.
    if (Usable(b)) {
        image.Init(b.width, b.height, b.bits, 300);
        // Copies from the flat bytes rather than from b.rows, where one entry may be null. The
        // image's own line length sets how much is copied, so it must not exceed the padded length
        // used as the source stride.
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < image.m_nLineBytes; ++x)
                image.m_lpRows[y][x] = b.bytes[static_cast<size_t>(y) * LineBytes(b.width, b.bits) + x];
    }
    CRawImage drawn;
    ip.EdgeDrawing(image, in.ConsumeIntegralInRange<int>(0, 60), in.ConsumeIntegralInRange<int>(0, 60), drawn);

    // Crop lists of any length, rectangles anywhere, kinds of any value.
    const int n = in.ConsumeIntegralInRange<int>(0, 4);
    ip.m_vecCropRect.clear();
    ip.m_vecCropKind.clear();
    ip.m_vecCropAngle.clear();
    for (int i = 0; i < n; ++i) {
        const int l = in.ConsumeIntegralInRange<int>(-50, 250), t = in.ConsumeIntegralInRange<int>(-50, 200);
        // The far sides can lie up to 10 pixels before the near ones, giving inverted or empty
        // rectangles, or well beyond an image of at most 200 by 160.
        ip.m_vecCropRect.push_back(
            tagRECT{l, t, l + in.ConsumeIntegralInRange<int>(-10, 260), t + in.ConsumeIntegralInRange<int>(-10, 200)});
        // A skipped kind shifts the later ones forward. If only the second of three is skipped,
        // two kinds remain, and the one drawn for rectangle 2 sits at index 1.
        if (in.ConsumeBool()) ip.m_vecCropKind.push_back(in.ConsumeIntegralInRange<int>(-1, 5));
        ip.m_vecCropAngle.push_back(0.0f);
    }
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: ip.CropPostProcess(image, in.ConsumeBool()); break;
        case 1: ip.CropPostProcessForDVL(image, in.ConsumeBool()); break;
        default: ip.PhotoCropPostProcess(image, in.ConsumeBool(), in.ConsumeIntegralInRange<int>(-1, 4)); break;
    }

    // The getters: sizes first, then rows into a table of that size.
    const int index = in.ConsumeIntegralInRange<int>(-2, 5);
    // Marker values: a refused call must leave all four untouched, so any change together with -1
    // traps.
    int w = -7, h = -7, bits = -7, flag = -7;
    const int got = ip.GetCropImage(index, nullptr, w, h, bits, flag);
    if (got == -1 && (w != -7 || h != -7 || bits != -7 || flag != -7)) __builtin_trap();
    // The opposite direction: an index that exists in both the image list and the kind list must
    // not be refused.
    if (got == -1 && index >= 0 && static_cast<size_t>(index) < ip.m_vecCropImage.size() &&
        static_cast<size_t>(index) < ip.m_vecCropKind.size())
        __builtin_trap();
    // The first call, without a table, only reports the size; the rows are then allocated to match
    // and filled by the second call. This depends on the size staying the same between the two.
    if (got == 0 && w > 0 && h > 0) {
        Buffer out;
        out.width = w, out.height = h, out.bits = bits;
        out.bytes.assign(static_cast<size_t>(LineBytes(w, bits)) * h, 0);
        for (int y = 0; y < h; ++y) out.rows.push_back(out.bytes.data() + static_cast<size_t>(y) * LineBytes(w, bits));
        ip.GetCropImage(index, out.table(), w, h, bits, flag);
    }
    // Success is 1 here, whereas GetCropImage reports it as 0. The sizes are overwritten by this
    // call and then used for the allocation.
    if (ip.GetConfirmImage(nullptr, w, h, bits) == 1) {
        Buffer out;
        out.bytes.assign(static_cast<size_t>(LineBytes(w, bits)) * h, 0);
        for (int y = 0; y < h; ++y) out.rows.push_back(out.bytes.data() + static_cast<size_t>(y) * LineBytes(w, bits));
        ip.GetConfirmImage(out.table(), w, h, bits);
    }
    // No result is compared from here on; the calls only have to finish without a crash or a
    // sanitizer report.
    LIINE_INFO lines[4];
    ip.GetFourLine(lines);
    std::vector<LIINE_INFO> first, second;
    ip.GetFrameLine(first, second);
}

void Ratios(FuzzedDataProvider& in, CImageProcess& ip) {
    Buffer frame = MakeBuffer(in, -1, 64, 48);
    IPLoadImageData(frame.data(), frame.width, frame.height, frame.bits);
    if (in.ConsumeBool()) Settings(in);
    // Both calls depend on a guide and a current frame, so either one succeeding without them
    // traps. The settings already ran once at the start of the input, so a guide may be present
    // even when they are skipped here.
    const int normal = ip.SetCardNormalMinMaxROI_Ratio();
    const int business = ip.SetBussinessCardNormalMinMaxROI_Ratio();
    if ((normal || business) && (!ip.m_bGuideSet || !ip.m_imgCurrent.HasPixels())) __builtin_trap();
    // Of the entries 4 to 11, the remainder test selects 4, 5, 8 and 9, the first two of each
    // group of four. Those must not be negative after a successful normal call; the other entries
    // are not checked.
    for (int k = 4; k < 12; ++k)
        if (normal && (ip.m_dGuideRatio[k] < 0.0 && k % 4 < 2)) __builtin_trap();
    ip.SetEvaluateInfo(1, 2, 3, 4, 5, 6);
    if (ip.SetKernalType(in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>()) != 1) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    ImageProcessResetState();
    CImageProcess& ip = m_gImageProcess;
    Settings(in);
    // The buffer operations, the image operations (whose line getters read
    // what the former left) or both.
    const int groups = in.ConsumeIntegralInRange<int>(0, 2);
    if (groups != 1) BufferOperations(in, ip);
    if (groups != 0) ImageOperations(in, ip);
    Ratios(in, ip);
    return 0;
}
