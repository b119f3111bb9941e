// The orientation judges and the card checks on fuzzed 1-, 8- and 24-bit
// images of fuzzed size and pixels (a tiled byte pattern with drawn
// patches), with the real gray recognisers of the kernel data: every mode
// of the judges, the layout judge, CheckDirectNew / CheckDirect2017, every
// card-side entry (types inside and outside 4 and 5, component lists and
// corner points from the input), DetectValid (every mode) and DetectCode
// with rectangles anywhere; and the engine directory set from long and
// broken wide paths.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "cardfind/DetectDirectNew.h"
#include "cardfind/DetectRegionValid.h"
#include "cardfind/ExclusiveCard.h"
#include "cardfind/IPRecog.h"
#include "cardfind/JudgeLayMode.h"
#include "cardfind/RotateImage.h"
#include "image/core/RawImage.h"

namespace {

// The orientation sub type the target sets (scripts/make-fuzz-corpus
// writes its data file).
const int kOrientSub = 23;

// The path is built on the first call and kept for the life of the process, so later inputs reuse
// it and the returned reference stays valid.
const std::wstring& EngineDirectory() {
    static const std::wstring dir = pxfuzz::Widen(pxfuzz::KernelCopy());
    return dir;
}

// The trap ends the process at once, which libFuzzer reports as a crash together with the input
// that led to it.
void Fail() { __builtin_trap(); }

// Draws depth, size and pixels in turn. It returns false when Init refuses the geometry, and the
// caller then drops the input before it touches a row.
bool MakeImage(FuzzedDataProvider& in, CRawImage& image) {
    const int bitChoice = in.ConsumeIntegralInRange<int>(0, 2);
    const int bits = bitChoice == 0 ? 1 : bitChoice == 1 ? 8 : 24;
    const bool large = in.ConsumeIntegralInRange<int>(0, 31) == 0;
    const int width = in.ConsumeIntegralInRange<int>(1, large ? 1000 : 360);
    const int height = in.ConsumeIntegralInRange<int>(1, large ? 700 : 360);
    if (!image.Init(width, height, bits, 300)) return false;
    // Bytes that hold pixels in a row, without padding: 9 pixels need 2 bytes at 1 bit, 10 pixels
    // need 30 bytes at 24 bits.
    const int rowBytes = bits == 1 ? (width + 7) / 8 : width * bits / 8;
    const uint8_t base = in.ConsumeIntegral<uint8_t>();
    const std::vector<uint8_t> pattern = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 128));
    for (int y = 0; y < height; ++y) {
        // The offset handed to CycleFill starts at 7 times the row number (row 3 starts at 21), so
        // that the pattern does not begin at the same place on neighbouring rows.
        size_t at = static_cast<size_t>(y) * 7;
        if (pattern.empty()) std::memset(image.m_lpRows[y], base, static_cast<size_t>(rowBytes));
        else pxfuzz::CycleFill(image.m_lpRows[y], static_cast<size_t>(rowBytes), pattern.data(), pattern.size(), at);
    }
    // An exhausted provider returns the lower bound of a range, so an input that ends before this
    // point draws no patches.
    const int patches = in.ConsumeIntegralInRange<int>(0, 40);
    for (int i = 0; i < patches; ++i) {
        const int x = in.ConsumeIntegralInRange<int>(0, width - 1), y = in.ConsumeIntegralInRange<int>(0, height - 1);
        const int w = in.ConsumeIntegralInRange<int>(1, 60), h = in.ConsumeIntegralInRange<int>(1, 60);
        const uint8_t v = in.ConsumeIntegral<uint8_t>();
        for (int r = y; r < std::min(height, y + h); ++r) {
            // Patches are written in whole bytes. On a 1-bit page x = 10 and w = 3 give bytes 1 to
            // 2 exclusive, so pixels 8 to 15 all change; at 24 bits the same patch covers exactly
            // bytes 30 to 38. Clipping to the width keeps the last byte inside the row.
            const int from = bits == 1 ? x / 8 : x * bits / 8;
            const int to = bits == 1 ? (std::min(width, x + w) + 7) / 8 : std::min(width, x + w) * bits / 8;
            for (int b = from; b < to; ++b) image.m_lpRows[r][b] = v;
        }
    }
    return true;
}

// One rectangle in eight has arbitrary 32-bit corners; the others reach up to 40 pixels outside
// the image. The corners are drawn independently, so left may exceed right and top may exceed
// bottom. Braces fix the order in which the four values are consumed.
tagRECT MakeRect(FuzzedDataProvider& in, const CRawImage& image) {
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0)
        return tagRECT{in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>(),
                       in.ConsumeIntegral<int32_t>()};
    const int w = image.m_nWidth, h = image.m_nHeight;
    return tagRECT{in.ConsumeIntegralInRange<int>(-40, w + 40), in.ConsumeIntegralInRange<int>(-40, h + 40),
                   in.ConsumeIntegralInRange<int>(-40, w + 40), in.ConsumeIntegralInRange<int>(-40, h + 40)};
}

// The gray and 1-bit pair the direction checks take, now and then with a
// wrong depth.
void GrayAndBinary(FuzzedDataProvider& in, const CRawImage& image, CRawImage& gray, CRawImage& bin) {
    // The depth of the picture picks the way to gray: 24-bit and 1-bit pictures are converted, and
    // 8-bit ones are taken as they are.
    CRawImage copy(image);
    if (copy.m_nBitCount == 24) copy.TrueColorToGray(&gray, -1);
    else if (copy.m_nBitCount == 1) copy.BinToGray(&gray);
    else gray = copy;
    // The 1-bit picture must be derived before gray may be replaced below, or it would come from
    // the raw image. The two replacements are drawn separately, so both pictures can be the raw
    // image at once.
    gray.GrayToBinary(&bin, in.ConsumeIntegralInRange<int>(0, 11));
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0) bin = image;
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0) gray = image;
}

// Shared by the direction judges: -1 and 0 to 3 are the accepted answers.
void CheckRotation(int code) {
    if (code < -1 || code > 3) Fail();
}

// The install directory is a static member of CIPRecog, so what is set here outlives the local
// object. The good directory is therefore put back at the end.
void EngineDirectoryPaths(FuzzedDataProvider& in) {
    std::wstring path;
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, 3000);
    const uint32_t fill = in.ConsumeIntegral<uint32_t>();
    for (size_t i = 0; i < n; ++i) {
        // Once the input is used up the characters count on from fill, so even a short input can
        // give a path of up to 3,000 characters.
        uint32_t c = in.remaining_bytes() ? in.ConsumeIntegral<uint32_t>() : fill + static_cast<uint32_t>(i);
        if (in.remaining_bytes() && in.ConsumeBool()) c &= 0xFFFF;  // surrogates and the like
        // A zero character would end the string early for a reader of c_str(), so it is replaced
        // and the path keeps its drawn length.
        if (c == 0) c = 'a';
        path += static_cast<wchar_t>(c);
    }
    CIPRecog recog;
    // Setting the directory must report 0 for whatever path was built, and the last byte of the
    // buffer must still be the terminator, also when the path is longer than the buffer.
    if (recog.SetEngineDirectory(path.c_str()) != 0) Fail();
    if (CIPRecog::lpInstallDir[sizeof(CIPRecog::lpInstallDir) - 1] != '\0') Fail();
    // The result is ignored: with such a directory the start may fail, but it must return.
    recog.RecogKernerInit(KERNAL_GRAY, kOrientSub, 257, 1);
    recog.SetEngineDirectory(EngineDirectory().c_str());
}

}  // namespace

// Each input sets the directory, platform and type first, because the directory is static state
// shared between runs. Then it takes one of seven actions, so the remaining bytes all go to a
// single entry point.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    CIPRecog recog;
    recog.SetEngineDirectory(EngineDirectory().c_str());
    recog.SetPlatform(static_cast<enPlatform>(in.ConsumeIntegralInRange<int>(-1, 2)));
    recog.SetType(in.ConsumeIntegralInRange<int>(0, 7) == 0 ? -1 : kOrientSub);

    const int action = in.ConsumeIntegralInRange<int>(0, 6);
    // The path action needs no picture and leaves before one is built.
    if (action == 6) {
        EngineDirectoryPaths(in);
        return 0;
    }
    CRawImage image;
    if (!MakeImage(in, image)) return 0;

    switch (action) {
    case 0: {
        const int mode = in.ConsumeIntegralInRange<int>(-1, 4);
        // Exactly one of the four judges runs per input, with a mode that may lie below 0.
        const int which = in.ConsumeIntegralInRange<int>(0, 3);
        CIPRotateImage rotate;
        rotate.m_bComponentsOnly = in.ConsumeBool();
        rotate.m_bChevronVote = in.ConsumeBool();
        if (which == 0) CheckRotation(rotate.JudgeDirect(image, mode));
        if (which == 1) CheckRotation(rotate.JudgeDirectBc(image, mode));
        if (which == 2) CheckRotation(rotate.JudgeDirect2017(image, mode, in.ConsumeIntegralInRange<int>(-1, 24)));
        if (which == 3) CheckRotation(rotate.AutoRotate(image, mode));
        break;
    }
    case 1: {
        const int mode = CIPJudgeLayMode().JudgeLayMode(image);
        if (mode != 0 && mode != 1) Fail();
        CIPRotateImage rotate;
        // The test on the remaining bytes ends the list with the input; without it an exhausted
        // provider would fill every list up to 60 with identical rectangles.
        std::vector<tagRECT> rects;
        while (rects.size() < 60 && in.remaining_bytes() > 4) rects.push_back(MakeRect(in, image));
        const int back = rotate.JudgeDirectExForIDCardBack(image, in.ConsumeIntegralInRange<int>(0, 3), rects);
        // This judge has a narrower contract than CheckRotation: 0 or 2, never -1, 1 or 3.
        if (back != 0 && back != 2) Fail();
        break;
    }
    case 2: {
        CRawImage gray, bin;
        GrayAndBinary(in, image, gray, bin);
        CDetectDirectNew detect;
        if (in.ConsumeBool())
            CheckRotation(detect.CheckDirectNew(gray, bin, in.ConsumeBool()));
        else
            CheckRotation(detect.CheckDirect2017(gray, bin, in.ConsumeBool(), in.ConsumeIntegralInRange<int>(-1, 24)));
        break;
    }
    case 3: {
        const int entry = in.ConsumeIntegralInRange<int>(0, 4);
        // One type in eight is any int; the others run from 2 to 7, two steps to either side of 4
        // and 5.
        const int type = in.ConsumeIntegralInRange<int>(0, 7) == 0 ? in.ConsumeIntegral<int>()
                                                                    : in.ConsumeIntegralInRange<int>(2, 7);
        tagRECT number = MakeRect(in, image);
        if (in.ConsumeBool()) number = tagRECT{0, 0, 0, 0};
        // The number rectangle is given by address, so it is declared before the checker and
        // outlives it. Half the inputs pass null instead, and an all-zero rectangle is tried too.
        ExclusiveCard check(in.ConsumeBool() ? &number : nullptr);
        int result = 0;
        if (entry == 0) result = check.process(image, type);
        if (entry == 1) result = check.RTprocess(image, type);
        if (entry == 2) {
            std::vector<tagRECT> comps;
            while (comps.size() < 40 && in.remaining_bytes() > 4) comps.push_back(MakeRect(in, image));
            result = check.VsProcess(image, type, comps);
        }
        // This entry must answer 0 or 1, which is stricter than the common range tested after all
        // five.
        if (entry == 3) {
            result = check.RTDrivingProcess(image);
            if (result != 0 && result != 1) Fail();
        }
        // Zero to five corners are passed, each taken from the left and top of a drawn rectangle,
        // so they can lie outside the image.
        if (entry == 4) {
            std::vector<tagPOINT> corners;
            const size_t n = in.ConsumeIntegralInRange<size_t>(0, 5);
            for (size_t i = 0; i < n; ++i) {
                const tagRECT r = MakeRect(in, image);
                corners.push_back(tagPOINT{r.left, r.top});
            }
            result = check.process(&image, in.ConsumeIntegralInRange<int>(-1, 4), corners, type);
        }
        if (result < -9 || result > 1) Fail();
        break;
    }
    case 4: {
        CDetectRegionValid valid;
        valid.m_bCheckUpsideDown = in.ConsumeBool();
        float angle = 0;
        bool upside = false;
        const int r = valid.DetectValid(image, MakeRect(in, image), in.ConsumeIntegralInRange<int>(-1, 4), angle, upside);
        if (r != 0 && r != 1) Fail();
        break;
    }
    case 5: {
        // Left unset on purpose of the contract: it is read below when a zone was found, so a hit
        // has to fill it.
        tagRECT code;
        float angle = 0;
        const int zone = CDetectMRCode().DetectCode(image, MakeRect(in, image), code, angle);
        if (zone != 0 && zone != 1033 && zone != 1034 && zone != 1036) Fail();
        // For a hit, the horizontal extent must stay within the image; right may equal the width.
        if (zone && (code.left < 0 || code.right > image.m_nWidth)) Fail();
        break;
    }
    default: break;
    }
    return 0;
}
