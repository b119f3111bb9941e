// One row per exported card-recognition function: its arguments and the
// code it must answer on an engine that is not started (started on a
// fixture kernel directory and torn down again) and on one started on that
// directory, both without any image loaded. Each row starts from its state
// afresh. Tear-down keeps the listed template paths and the device's
// start-up code, so a kind listed by the fixture is still read on naming.
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crop/IP.h"
#include "engine/CardRecog.h"
#include "engine/EngineTestSupport.h"
#include "engine/api/CardInterfaceNames.h"
#include "support/KernelDirWriter.h"
#include "support/MrzLines.h"

namespace {

using pxtest::Wide;

// Reset writes this into each slot of v, and Args::Untouched later looks for it to show that an
// export left its outputs alone. It has to differ from the values the rows expect, such as 0, -1,
// 1 or 1015; an export that wrote 7777 itself would pass as silent.
constexpr int kUntouched = 7777;
// The shared test frame is 64 by 48: 3072 bytes as 8-bit gray and 4608 as NV21. Rows pass these
// two numbers along with the buffers, so a change here resizes both together.
constexpr int kW = 64, kH = 48;

// Everything the rows hand to the exports, reset before each row.
struct Args {
    // SetUp builds the names none.jpg, out.jpg and none.xml in this directory without creating the
    // files. Reset does not empty it, so a file written by one row is still there for later rows
    // of the same test.
    pxtest::TempDir dir;
    // The paths are set once in SetUp and not renewed by Reset. Rows pass the address of the first
    // character, which gives the exports a writable, null-terminated buffer; a change made through
    // it would reach the following rows.
    std::wstring kernel;
    std::string kernelNarrow;
    std::wstring missingImage, output, missingTemplate;
    std::vector<unsigned char> gray, nv21, rgba, colour;
    // Pointers into gray and colour, one for each pixel row. They hold only until those vectors
    // reallocate, so Reset rebuilds them after assigning the pixels.
    std::vector<unsigned char*> grayRows, colourRows;
    wchar_t text[64];
    char narrow[64];
    int length = 0;
    // Integer outputs, which each row shares out as it needs. GetCropPos18 receives the whole
    // array and GetFourSideLines takes 16 slots, so it cannot shrink below 18.
    int v[18];
    float f[4];
    bool b[3];
    // One-element lists for the calls that name a kind: main ID 1015 with sub ID 0. Reset leaves
    // both as they are.
    int sub[1] = {0};
    int main[1] = {1015};

    // Gives the next row fresh buffers and outputs, whatever the row before did to them. It must
    // run before the row's call, as the checks afterwards rely on the fill values set here.
    void Reset() {
        gray.assign(kW * kH, 128);
        // NV21 holds one luma byte per pixel and then interleaved chroma at half resolution both
        // ways, which makes 3072 + 1536 = 4608 bytes. With 128 throughout, luma is mid-gray and
        // the chroma is neutral, so the picture has no colour.
        nv21.assign(kW * kH * 3 / 2, 128);
        // A 16 by 16 picture with four bytes a pixel, 1024 in all; the next one has three bytes a
        // pixel, 768 in all.
        rgba.assign(16 * 16 * 4, 200);
        colour.assign(16 * 16 * 3, 200);
        grayRows.clear();
        for (int y = 0; y < kH; ++y) grayRows.push_back(&gray[static_cast<size_t>(y) * kW]);
        colourRows.clear();
        // 48 is the stride of 16 pixels at three bytes each. It is unrelated to kH, which happens
        // to have the same value.
        for (int y = 0; y < 16; ++y) colourRows.push_back(&colour[static_cast<size_t>(y) * 48]);
        // Filler in place of zeros makes a missing terminator visible: text that an export writes
        // without one runs on into # signs when read as a string. The last slot is zero so that
        // such a read still stops inside the array.
        for (wchar_t& c : text) c = L'#';
        text[63] = 0;
        std::memset(narrow, 0, sizeof narrow);
        // Room for 63 characters, leaving the 64th slot for the terminator. Exports receive the
        // address of this field, so it is set again for each row.
        length = 63;
        for (int& x : v) x = kUntouched;
        for (float& x : f) x = 0;
        for (bool& x : b) x = false;
    }
    // True when the first count slots of v still hold kUntouched. The count must not exceed 18,
    // the size of v, and a count of zero gives true.
    bool Untouched(int count) const {
        for (int i = 0; i < count; ++i)
            if (v[i] != kUntouched) return false;
        return true;
    }
};

// What a row must answer in one state.
struct Expect {
    // Goes into the failure message as the expected answer; it plays no part in the decision.
    std::string text;
    // Decides on the export's result. It may call further engine code, as SameAs does, so RunTable
    // calls it once, straight after the export.
    std::function<bool(int)> holds;
};
// The code is captured by value, as the parameter is gone by the time the predicate runs.
Expect Code(int c) { return {std::to_string(c), [c](int r) { return r == c; }}; }
// Strictly less: Below(1) accepts 0 and negative codes, but not 1.
Expect Below(int c) { return {"below " + std::to_string(c), [c](int r) { return r < c; }}; }
// For rows where just one answer is ruled out: Not(1) takes 0, -1 or 2 alike.
Expect Not(int c) { return {"not " + std::to_string(c), [c](int r) { return r != c; }}; }
// Functions without a result, and those whose result the interface leaves
// to the helper they forward to; their rows check what they leave behind.
Expect NoResult() { return {"no result", [](int) { return true; }}; }
// The answer of the image-processing function the export forwards to, asked
// with the same arguments right after it.
Expect SameAs(std::string name, std::function<int()> facade) {
    // The facade is called inside the predicate, not when the table is built, so it sees the
    // engine as the export has just left it. For a setter this means a second call with the same
    // arguments, and the row holds only if that call answers as the first did.
    return {"the answer of " + name, [facade](int r) { return r == facade(); }};
}

// One table entry, used for both states. The two expectations are picked by state, whereas call
// and after serve both, with after told which one it is in.
struct Row {
    // Must be spelled as in CardInterfaceFunctions, since OneRowPerExport compares the two. It
    // also labels the failures of the row.
    const char* name;
    // Invokes the export and returns its code. Outputs it leaves in Args can be examined by after,
    // which gets the same object.
    std::function<int(Args&)> call;
    Expect notStarted;
    Expect started;
    // Empty when what the row leaves behind is right; `started` says which
    // state the row ran in.
    std::function<std::string(Args&, bool started)> after;
};

// Lets an export without a result fit the int signature of Row::call. The 0 carries no
// information, so such rows pair it with NoResult, which accepts every int.
int Void(const std::function<void()>& call) {
    call();
    return 0;
}

// The same frame as the rows hand over, straight to the facade.
int BackgroundFrame() {
    // Static, so the pixels and row pointers outlive the call. Size, depth and gray value match
    // what the LoadImageDataBackGround row passes from Args, which is what makes the two answers
    // comparable.
    static std::vector<unsigned char> pixels(kW * kH, 128);
    static std::vector<unsigned char*> rows;
    // Without this the static vector would grow by another 48 pointers on each call.
    rows.clear();
    for (int y = 0; y < kH; ++y) rows.push_back(&pixels[static_cast<size_t>(y) * kW]);
    return IPLoadImageDataBackGround(rows.data(), kW, kH, 8);
}

// Builds the whole list anew on each call and runs no export while doing so; the lambdas run
// later, in RunTable, in the order written here. The engine and the arguments are reset between
// rows, but files in Args::dir stay.
std::vector<Row> Table() {
    // Captured by copy in the CheckMRZ and MrzVerify rows, because this local is gone when those
    // lambdas run.
    const std::string td3 = pxtest::Td3Line2();
    return {
        // Start-up, tear-down and version.
        {"InitIDCard", [](Args& a) { return InitIDCard(nullptr, 1, &a.kernel[0]); }, Code(0), Code(0),
         [](Args&, bool) { return bInitIDCard ? "" : "flag not set"; }},
        {"InitIDCardANSI", [](Args& a) { return InitIDCardANSI(nullptr, 1, &a.kernelNarrow[0]); }, Code(0), Code(0),
         [](Args&, bool) { return bInitIDCard ? "" : "flag not set"; }},
        {"FreeIDCard", [](Args&) { return Void([] { FreeIDCard(); }); }, NoResult(), NoResult(),
         [](Args&, bool) { return bInitIDCard ? "flag still set" : ""; }},
        {"ReLoadTemplate", [](Args& a) { return ReLoadTemplate(&a.missingTemplate[0]); }, Code(1), Code(1), {}},
        {"GetVersionInfo", [](Args& a) { return GetVersionInfo(a.text, 64); }, Code(1), Code(1),
         [](Args& a, bool) { return std::wstring(a.text) == L"Pelvarodinex SDK 6.8.1.5" ? "" : "wrong version"; }},
        // Device: the null device once started.
        {"GetCurrentDevice", [](Args& a) { return GetCurrentDevice(a.text, 64); }, Code(0), Code(1), {}},
        {"CheckDeviceOnline", [](Args&) { return CheckDeviceOnline(); }, Code(0), Code(1), {}},
        {"GetButtonDownType", [](Args&) { return GetButtonDownType(); }, Code(-1), Code(0), {}},
        {"GetGrabSignalType", [](Args&) { return GetGrabSignalType(); }, Code(-1), Code(0), {}},
        {"SetIOStatus", [](Args&) { return SetIOStatus(0, true); }, Code(1), Code(2), {}},
        {"IsCardOn", [](Args&) { return IsCardOn(); }, Code(-1), Code(-1), {}},
        // -1 only before the first start-up: the code stays after tear-down.
        {"GetDeviceErrorCode", [](Args&) { return GetDeviceErrorCode(); }, Code(0), Code(0), {}},
        {"SetDeviceAttribute", [](Args&) { return SetDeviceAttribute(1, 2, 3); },
         SameAs("IPSetDeviceAttribute", [] { return IPSetDeviceAttribute(1, 2, 3); }),
         SameAs("IPSetDeviceAttribute", [] { return IPSetDeviceAttribute(1, 2, 3); }), {}},
        // Requested kinds: kind 1015 is listed by the fixture, read on naming.
        {"SetIDCardID", [](Args& a) { return SetIDCardID(1015, a.sub, 1); }, Code(0), Code(0), {}},
        {"AddIDCardID", [](Args& a) { return AddIDCardID(1015, a.sub, 1); }, Code(0), Code(0), {}},
        {"SetIDCardRecogID", [](Args& a) { return SetIDCardRecogID(a.main, 1); }, Code(0), Code(0), {}},
        {"ResetIDCardID", [](Args&) { return Void([] { ResetIDCardID(); }); }, NoResult(), NoResult(),
         [](Args&, bool) { return RecogIDCard() == -5 ? "" : "kinds left"; }},
        {"SetRecogID", [](Args&) { return SetRecogID(0x1, nullptr, 0); }, Code(0), Code(0), {}},
        {"AddRecogID", [](Args&) { return AddRecogID(0x2, nullptr, 0); }, Code(0), Code(0), {}},
        // Recognition without an image.
        {"RecogIDCard", [](Args&) { return RecogIDCard(); }, Code(-5), Code(-5), {}},
        {"RecogIDCardEX", [](Args&) { return RecogIDCardEX(1015, 0); }, Code(-4), Code(-4), {}},
        {"RecognizeSpecifiedIDCard", [](Args&) { return RecognizeSpecifiedIDCard(0, 0); }, Code(-101), Code(-101),
         {}},
        {"AcquireAndRecogIDCard", [](Args&) { return AcquireAndRecogIDCard(1015, 0, 0); }, Code(-4), Code(-4), {}},
        // Bit 31 is kind 1015, listed but not yet read.
        {"Recog", [](Args&) { return Recog(static_cast<int>(0x80000000u)); }, Code(-5), Code(-5), {}},
        {"RecogEX", [](Args&) { return RecogEX(); }, Code(-5), Code(-5), {}},
        // Kind 1033 is a fixed template of the set: without regions it is
        // recognised (and credible, as no kind is on the reject list).
        {"RecogNV21ImageEx",
         [](Args& a) { return RecogNV21ImageEx(a.nv21.data(), kW, kH, 0, kW, 0, kH, 0, 1033, 1); }, Code(-5),
         Code(1033), {}},
        {"GetSubID", [](Args&) { return GetSubID(); }, Code(-1), Code(-1), {}},
        {"GetClassifyResult", [](Args&) { return GetClassifyResult(); }, Code(-1), Code(-1), {}},
        {"RecogIDCardID", [](Args&) { return RecogIDCardID(); }, Code(-1), Code(-1), {}},
        {"RecogIDCardIDSFZ", [](Args&) { return RecogIDCardIDSFZ(); }, Code(-1), Code(-1), {}},
        {"RecogIDCardIDW", [](Args&) { return RecogIDCardIDW(); }, Code(-1), Code(-1), {}},
        {"ClassifyIDCard", [](Args& a) { return ClassifyIDCard(4, &a.v[0], &a.v[1], &a.v[2]); }, Code(-6), Code(-6),
         {}},
        // Image input.
        {"LoadImageToMemory", [](Args& a) { return LoadImageToMemory(&a.missingImage[0], 1); }, Code(1), Code(3),
         {}},
        {"LoadFileStream",
         [](Args&) {
             // The stream is just the eight-byte signature that opens a PNG file, with no image
             // data behind it, and 8 is its length.
             unsigned char png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
             return LoadFileStream(png, 8, 1);
         },
         Code(1), Code(6), {}},
        {"LoadImageData", [](Args& a) { return LoadImageData(a.gray.data(), kW, kH, 8, 1, 300, 300, 0); }, Code(1),
         Code(0), [](Args&, bool started) { return GetRequiredImageType(3) == (started ? 0 : 1) ? "" : "visible image"; }},
        {"LoadImagePath", [](Args& a) { return LoadImagePath(&a.missingImage[0], 1); }, Code(1), Code(3), {}},
        // Mode 1: packed rows.
        {"LoadBufferImage", [](Args& a) { return LoadBufferImage(a.gray.data(), kW, kH, 8, 1); }, Code(-1), Code(0),
         {}},
        {"LoadBufferImageAndroidEx", [](Args& a) { return LoadBufferImageAndroidEx(a.rgba.data(), 16, 16, 65); },
         Code(-1), Code(-2), {}},
        {"LoadBufferImageMRZIOS", [](Args& a) { return LoadBufferImageMRZIOS(a.gray.data(), kW, kH, 8); }, Code(-1),
         Code(0), {}},
        {"LoadBufferImageEx", [](Args& a) { return LoadBufferImageEx(a.nv21.data(), kW, kH, 8, 0); }, Code(-1),
         Code(0), {}},
        {"LoadImageDataBackGround", [](Args& a) { return LoadImageDataBackGround(a.grayRows.data(), kW, kH, 8); },
         SameAs("IPLoadImageDataBackGround", BackgroundFrame), SameAs("IPLoadImageDataBackGround", BackgroundFrame),
         {}},
        {"ResetImageData", [](Args&) { return ResetImageData(1); }, Code(0), Code(0), {}},
        // Neither infrared nor ultraviolet loaded.
        {"GetRequiredImageType", [](Args&) { return GetRequiredImageType(1); }, Code(6), Code(6), {}},
        // Image output: nothing loaded. Started, the null device answers
        // the two input-image savers.
        {"SaveImage", [](Args& a) { return SaveImage(&a.output[0]); }, Code(1), Code(0), {}},
        {"SaveRecogImage", [](Args& a) { return SaveRecogImage(&a.output[0]); }, Code(1), Code(1), {}},
        {"SaveRecogGrayImage", [](Args& a) { return SaveRecogGrayImage(&a.output[0]); }, Code(1), Code(1), {}},
        {"SaveGrayImage", [](Args& a) { return SaveGrayImage(&a.output[0]); }, Code(1), Code(0), {}},
        {"SaveHeadImage", [](Args& a) { return SaveHeadImage(&a.output[0]); }, Code(2), Code(2), {}},
        {"SaveRecImg4Cloud", [](Args& a) { return SaveRecImg4Cloud(1, &a.output[0]); }, Code(1), Code(1), {}},
        {"SaveThaiIDBarCodeImage", [](Args& a) { return SaveThaiIDBarCodeImage(&a.output[0]); }, Code(1), Code(1),
         [](Args& a, bool) {
             // An empty read counts as no file. The saver rows above receive the same path and
             // nothing deletes it between rows, so a file written by one of them would fail this
             // row as well.
             return pxtest::ReadFileBytes(a.dir.file("out.jpg")).empty() ? "" : "a file was written";
         }},
        // Results: no template chosen, no field, no head image, no
        // multi-card record.
        {"GetRecogResult", [](Args& a) { return GetRecogResult(0, a.text, &a.length); }, Code(3), Code(3), {}},
        {"GetFieldName", [](Args& a) { return GetFieldName(0, a.text, &a.length); }, Code(3), Code(3), {}},
        {"GetResultType", [](Args&) { return GetResultType(0); }, Code(0), Code(0), {}},
        {"GetFieldConf", [](Args&) { return GetFieldConf(0); }, Code(0), Code(0), {}},
        {"GetIDCardName", [](Args& a) { return GetIDCardName(a.text, &a.length); }, Code(-1), Code(-1), {}},
        {"GetRecogFieldPos", [](Args& a) { return GetRecogFieldPos(0, &a.v[0], &a.v[1], &a.v[2], &a.v[3]); },
         Code(3), Code(3), {}},
        {"GetSrcRecogFieldPos",
         [](Args& a) {
             // Eight outputs go to v[0] to v[7]; the row checks just the code.
             return GetSrcRecogFieldPos(0, &a.v[0], &a.v[1], &a.v[2], &a.v[3], &a.v[4], &a.v[5], &a.v[6], &a.v[7]);
         },
         Code(3), Code(3), {}},
        {"GetRecogResultPos", [](Args& a) { return GetRecogResultPos(0, 0, &a.v[0], &a.v[1], &a.v[2], &a.v[3]); },
         Code(1), Code(1), [](Args& a, bool) { return a.Untouched(4) ? "" : "outputs written"; }},
        // No field holds characters: the zero rectangle's corners.
        {"GetSrcRecogResultPos",
         [](Args& a) {
             // Unlike GetRecogResultPos, which answers 1 for the same two indexes and leaves its
             // outputs alone, this call answers 0.
             return GetSrcRecogResultPos(0, 0, &a.v[0], &a.v[1], &a.v[2], &a.v[3], &a.v[4], &a.v[5], &a.v[6],
                                         &a.v[7]);
         },
         Code(0), Code(0), {}},
        {"GetHeadImageData",
         [](Args& a) {
             unsigned char buffer[16];
             // Replaces the 7777 left by Reset with small numbers: taken as a width or height,
             // 7777 would be far beyond the 16-byte buffer, while 4 by 4 single bytes just fill
             // it.
             a.v[0] = a.v[1] = a.v[2] = a.v[3] = 4;
             return GetHeadImageData(buffer, &a.v[0], &a.v[1], &a.v[2], &a.v[3]);
         },
         Code(1), Code(1), {}},
        {"GetHeadImagePos", [](Args& a) { return GetHeadImagePos(&a.v[0], &a.v[1], &a.v[2], &a.v[3]); }, Code(0),
         Code(0), {}},
        {"GetFieldRecogUnitsNum", [](Args&) { return GetFieldRecogUnitsNum(0); }, Code(-1), Code(-1), {}},
        {"GetFieldRecogUnitPos",
         [](Args& a) { return GetFieldRecogUnitPos(0, 0, &a.v[0], &a.v[1], &a.v[2], &a.v[3]); }, Code(-1), Code(-1),
         {}},
        {"GetFieldRecogUnitCharsPos",
         [](Args& a) { return GetFieldRecogUnitCharsPos(0, 0, 0, &a.v[0], &a.v[1], &a.v[2], &a.v[3]); }, Code(-1),
         Code(-1), {}},
        {"GetFieldRecogUnitResult", [](Args& a) { return GetFieldRecogUnitResult(0, 0, a.text); }, Code(-1),
         Code(-1), {}},
        {"GetIDCardRecogResult", [](Args& a) { return GetIDCardRecogResult(1, 0, a.text, &a.length); }, Code(-1),
         Code(-1), {}},
        {"GetIDCardRecogFieldName", [](Args& a) { return GetIDCardRecogFieldName(1, 0, a.text, &a.length); },
         Code(-1), Code(-1), {}},
        {"GetIDcardFieldRecogUnitsNum", [](Args&) { return GetIDcardFieldRecogUnitsNum(1, 0); }, Code(0), Code(0),
         {}},
        // No such unit: no character index is in range.
        {"GetIDcardFieldRecogUnitCharsPos",
         [](Args& a) { return GetIDcardFieldRecogUnitCharsPos(1, 0, 0, 0, &a.v[0], &a.v[1], &a.v[2], &a.v[3]); },
         Code(-3), Code(-3), {}},
        {"GetIDcardFieldRecogUnitResult", [](Args& a) { return GetIDcardFieldRecogUnitResult(1, 0, 0, a.text); },
         Code(0), Code(0), {}},
        {"RegionPos4Cloud", [](Args& a) { return RegionPos4Cloud(1, 0, &a.v[0], &a.v[1], &a.v[2], &a.v[3]); },
         Code(3), Code(3), {}},
        // The fixture lists 1015.xml first and describes kind 1015.
        {"GetCardInfo",
         [](Args& a) {
             // Region and the flag are locals, as the check after the call looks at neither of
             // them.
             wchar_t region[64] = {0};
             bool autoClassify = false;
             // Replaces the # that Reset put here, so that the check can expect an empty string
             // when the engine is not started.
             a.text[0] = 0;
             // The three integer outputs land in v[0], v[1] and v[2], which is why the check for
             // the torn-down state asks for Untouched(3).
             GetCardInfo(0, a.text, region, &a.v[0], &a.v[1], &autoClassify, &a.v[2]);
             a.b[0] = autoClassify;
             return 0;
         },
         NoResult(), NoResult(),
         [](Args& a, bool started) -> std::string {
             // After a tear-down the call must write nothing: the name is still empty and the
             // integers still hold 7777.
             if (!started) return a.Untouched(3) && a.text[0] == 0 ? "" : "written before start-up";
             // Once started, index 0 gives kind 1015, 156 as the second number and the name Card;
             // v[2] is not compared.
             return a.v[0] == 1015 && a.v[1] == 156 && std::wstring(a.text) == L"Card" ? "" : "wrong card info";
         }},
        // Configuration.
        {"SetLanguage", [](Args&) { return SetLanguage(0); }, Code(0), Code(0), {}},
        {"SetIDCardRejectType", [](Args&) { return SetIDCardRejectType(1015, false); }, Code(0), Code(0), {}},
        {"DisableRejectFunction", [](Args&) { return Void([] { DisableRejectFunction(); }); }, NoResult(),
         NoResult(), {}},
        {"SetParameter", [](Args&) { return Void([] { SetParameter(-1, 0); }); }, NoResult(), NoResult(), {}},
        {"SetProcessType", [](Args&) { return Void([] { SetProcessType(7, 1); }); }, NoResult(), NoResult(), {}},
        // Started, no block is selected: no template of main ID 0.
        {"AutoProcessImage", [](Args&) { return AutoProcessImage(); }, Code(-1), Code(-2), {}},
        {"SetRotateType", [](Args&) { return SetRotateType(0); }, Code(0), Code(0), {}},
        {"SetReadAllDG", [](Args&) { return Void([] { SetReadAllDG(0); }); }, NoResult(), NoResult(), {}},
        {"SetGpuID", [](Args&) { return Void([] { SetGpuID(0); }); }, NoResult(), NoResult(), {}},
        {"SetDLRecogAttribute", [](Args&) { return SetDLRecogAttribute(0, 1, 0); }, Code(-1), Code(-1), {}},
        // 2 cannot be named alone.
        {"SetCurrentRegionType", [](Args&) { return SetCurrentRegionType(2); }, Code(-101), Code(-101), {}},
        {"SetExpandCardTypeEx", [](Args&) { return Void([] { SetExpandCardTypeEx(0, 0, 0); }); }, NoResult(),
         NoResult(), {}},
        {"SetPixClearEx", [](Args&) { return Void([] { SetPixClearEx(80); }); }, NoResult(), NoResult(), {}},
        {"SetVideoStreamCropTypeEx", [](Args&) { return Void([] { SetVideoStreamCropTypeEx(0); }); }, NoResult(),
         NoResult(), {}},
        // Camera frames: uniform gray frames hold no card and nothing sharp.
        {"SetROI", [](Args&) { return SetROI(0, 0, kW, kH); }, Code(0), Code(0), {}},
        {"SetConfirmSideMethod", [](Args&) { return SetConfirmSideMethod(0); },
         SameAs("IPSetDetectSideLineMethod", [] { return IPSetDetectSideLineMethod(0); }),
         SameAs("IPSetDetectSideLineMethod", [] { return IPSetDetectSideLineMethod(0); }), {}},
        {"IsDetectRegionValid", [](Args&) { return IsDetectRegionValid(false); }, Code(0), Code(0), {}},
        {"IsDetect180Rotate", [](Args&) { return IsDetect180Rotate(false); }, Code(0), Code(0), {}},
        {"SetDetectIDCardType", [](Args&) { return SetDetectIDCardType(1); },
         SameAs("IPSetIDCardType", [] { return IPSetIDCardType(1); }),
         SameAs("IPSetIDCardType", [] { return IPSetIDCardType(1); }), {}},
        {"GetAcquireSignalType", [](Args& a) { return GetAcquireSignalType(a.gray.data(), kW, kH); }, Code(0),
         Code(0), {}},
        {"GetAcquireSignalTypeEx", [](Args& a) { return GetAcquireSignalTypeEx(a.gray.data(), kW, kH); }, Code(0),
         Code(0), {}},
        {"GetAcquireSignalTypeExt", [](Args& a) { return GetAcquireSignalTypeExt(a.gray.data(), kW, kH, 2); },
         Code(0), Code(0), {}},
        {"ConfirmSideLine",
         [](Args& a) { return ConfirmSideLine(a.gray.data(), kW, kH, 8, &a.f[0], &a.f[1], &a.f[2], &a.f[3]); },
         Not(1), Not(1), {}},
        {"ConfirmSideLineEx", [](Args&) { return ConfirmSideLineEx(0); }, Code(-1), Code(-1), {}},
        {"CropBySideLine", [](Args&) { return CropBySideLine(); }, Code(-1), Code(-1), {}},
        {"CheckPicIsClear", [](Args& a) { return CheckPicIsClear(a.gray.data(), kW, kH, 8); }, Code(0), Code(0), {}},
        {"CheckPicIsClearEx", [](Args&) { return CheckPicIsClearEx(); }, Code(-1), Code(-2), {}},
        {"GetRealTimeFourConersEx",
         [](Args& a) {
             // The eight slots all hold 7777 at this point, and the check after the call wants
             // zeros.
             return GetRealTimeFourConersEx(&a.v[0], &a.v[1], &a.v[2], &a.v[3], &a.v[4], &a.v[5], &a.v[6], &a.v[7]);
         },
         Code(-1), Code(-1),
         [](Args& a, bool) {
             // The answer is -1, yet the outputs must be written. Since Reset filled them with
             // 7777, a zero can only come from the export.
             for (int i = 0; i < 8; ++i)
                 if (a.v[i] != 0) return "corners not zeroed";
             return "";
         }},
        {"GetFourSideLines",
         [](Args& a) {
             // Sixteen outputs, v[0] to v[15], which leaves just two slots of v spare.
             return GetFourSideLines(&a.v[0], &a.v[1], &a.v[2], &a.v[3], &a.v[4], &a.v[5], &a.v[6], &a.v[7], &a.v[8],
                                     &a.v[9], &a.v[10], &a.v[11], &a.v[12], &a.v[13], &a.v[14], &a.v[15]);
         },
         Code(-1), Code(-2), {}},
        // Far below the smallest scanner page.
        {"DetectCardBorderEx",
         [](Args& a) {
             // The outputs are spread over three arrays: b[0] and b[1], v[0] to v[8], and f[0].
             // The row judges just the code, and zero is as acceptable as a negative answer.
             return DetectCardBorderEx(a.grayRows.data(), kW, kH, 8, &a.b[0], &a.b[1], &a.v[0], &a.v[1], &a.v[2],
                                       &a.v[3], &a.v[4], &a.v[5], &a.v[6], &a.v[7], false, 1.0f, &a.v[8], &a.f[0],
                                       true);
         },
         Below(1), Below(1), {}},
        {"AutoCropImage", [](Args&) { return AutoCropImage(2); }, Code(0), Code(0), {}},
        {"SpecialAutoCropImage", [](Args&) { return SpecialAutoCropImage(); }, Code(0), Code(0), {}},
        {"SpecialAutoCropImageEx", [](Args&) { return SpecialAutoCropImageEx(); }, Code(0), Code(0), {}},
        {"SpecialAutoCropImageExt", [](Args&) { return SpecialAutoCropImageExt(3); }, Code(0), Code(0), {}},
        {"CroppingImagePassportReader", [](Args&) { return CroppingImagePassportReader(); }, Code(1), Code(1), {}},
        {"AutoRotateImage", [](Args&) { return AutoRotateImage(3); }, Code(0), Code(0), {}},
        {"ProcessImage", [](Args&) { return ProcessImage(4); }, Code(1), Code(1), {}},
        {"GetCropPos18", [](Args& a) { return Void([&a] { GetCropPos18(a.v); }); }, NoResult(), NoResult(),
         [](Args& a, bool) { return a.Untouched(18) ? "" : "positions written"; }},
        // Machine-readable zones.
        {"RecogMRZ", [](Args&) { return RecogMRZ(0, 0, 10, 10, true); }, Code(-1), Code(-1), {}},
        {"RecogMRZEx", [](Args&) { return RecogMRZEx(); }, Code(-1), Code(-1), {}},
        {"RecogThreeLinesMRZ", [](Args&) { return RecogThreeLinesMRZ(); }, Code(-1), Code(-1), {}},
        {"RecogTwoLines36MRZ", [](Args&) { return RecogTwoLines36MRZ(); }, Code(-1), Code(-1), {}},
        {"RecogIDNumber", [](Args&) { return RecogIDNumber(); }, Code(-2), Code(-2), {}},
        {"CheckMRZ",
         [td3](Args&) {
             // The local copy gives the export a writable wide buffer, while the captured narrow
             // string stays unchanged.
             std::wstring line = Wide(td3);
             return CheckMRZ(&line[0]);
         },
         Code(0), Code(0), {}},
        {"MrzVerify",
         [td3](Args& a) {
             // Both lines have 44 characters and are joined without a separator, giving the 88
             // passed as the length. v[0] takes the bits, and the slots from v[1] onward take the
             // pairs that the check reads.
             std::wstring text = Wide(pxtest::Td3Line1() + td3);
             return MrzVerify(2006, 0, &text[0], 88, &a.v[0], &a.v[1], 0);
         },
         Code(-1), Code(-1),
         [](Args& a, bool) {
             // Although the call answers -1, it must have replaced the 7777 in v[0] with 1.
             if (a.v[0] != 1) return "bits not 1";
             // Slots 1 to 10 are five pairs of integers and each must be zero. Had the export
             // stopped after four pairs, v[9] would still hold 7777 and fail the row.
             for (int i = 1; i <= 10; ++i)
                 if (a.v[i] != 0) return "pairs not zero";
             return "";
         }},
        {"Analyse_MRZ",
         [](Args&) {
             // Five characters, far fewer than a full line of a machine-readable zone; the call
             // must answer 1 in both states.
             std::wstring text = L"P<UTO";
             return Analyse_MRZ(&text[0], 13, 0);
         },
         Code(1), Code(1), {}},
        {"GetAnalyseMRZFieldName", [](Args& a) { return GetAnalyseMRZFieldName(999, a.text, &a.length); }, Code(3),
         Code(3), {}},
        {"GetAnalyseMRZResult", [](Args& a) { return GetAnalyseMRZResult(999, a.text, &a.length); }, Code(3),
         Code(3), {}},
        {"DetectRecogMRZ", [](Args& a) { return DetectRecogMRZ(a.grayRows.data(), kW, kH, 8, a.text, &a.length); },
         Code(-1), Code(0), {}},
        {"GetAcquireMRZSignal",
         [](Args& a) { return GetAcquireMRZSignal(a.gray.data(), kW, kH, &a.v[0], &a.v[1], &a.v[2], &a.v[3]); },
         Code(0), Code(0), [](Args& a, bool) { return a.Untouched(4) ? "" : "band written"; }},
        {"GetAcquireMRZSignalEx", [](Args& a) { return GetAcquireMRZSignalEx(a.gray.data(), kW, kH, 0, kW, 0, kH, 0); },
         Code(0), Code(0), {}},
        {"GetAcquireMRZSignalIOS",
         [](Args& a) { return GetAcquireMRZSignalIOS(a.colourRows.data(), 16, 16, 0, 16, 0, 16, 1); }, Code(0),
         Code(0), {}},
        // Security features: no image.
        {"IDCopyPredict", [](Args&) { return IDCopyPredict(1); }, Code(-1), Code(-1), {}},
        {"GetImageSourceType", [](Args&) { return GetImageSourceType(1, 7); }, Code(0), Code(0), {}},
        {"CompleteDetect", [](Args&) { return CompleteDetect(1); }, Code(-1), Code(-1), {}},
        {"CheckUVDoc", [](Args&) { return CheckUVDoc(50); }, Code(0), Code(0), {}},
        {"FibreDetect", [](Args&) { return FibreDetect(1); }, Code(-1), Code(-1), {}},
        {"GetFibrePos", [](Args& a) { return GetFibrePos(0, &a.v[0], &a.v[1], &a.v[2], &a.v[3]); }, Code(1), Code(1),
         [](Args& a, bool) { return a.Untouched(4) ? "" : "box written"; }},
        {"GetThaiFeaturePos", [](Args& a) { return GetThaiFeaturePos(&a.v[0], &a.v[6]); }, Code(1), Code(1),
         [](Args& a, bool) {
             // The two pointers passed are six slots apart, so v[0] to v[5] and v[6] to v[11] form
             // two groups. All twelve must be -1, although the call answers 1.
             for (int i = 0; i < 12; ++i)
                 if (a.v[i] != -1) return "a position is not -1";
             return "";
         }},
        // Started: frame kind 0 without a kept frame.
        {"DetectLightspot", [](Args&) { return DetectLightspot(); }, Code(-1), Code(-3), {}},
        // Text utilities and text blocks.
        {"UTF8CharToWChar",
         [](Args& a) {
             // Five bytes for four characters: the two escapes together are one letter, U+00F6,
             // and the second ends at l because that is no hex digit. The check compares the first
             // four wide characters and so does not depend on a terminator.
             char utf8[] = "K\xC3\xB6ln";
             return UTF8CharToWChar(a.text, utf8, 16);
         },
         NoResult(), NoResult(),
         [](Args& a, bool) { return std::wstring(a.text, 4) == L"K\u00F6ln" ? "" : "wrong text"; }},
        {"WCharToUTF8Char",
         [](Args& a) {
             // The reverse of the row above: four wide characters become five bytes, as U+00F6
             // takes two in UTF-8, hence the expected answer 5. Reset has zeroed narrow, so
             // reading it as a string ends after those bytes.
             wchar_t wide[] = L"K\u00F6ln";
             return WCharToUTF8Char(a.narrow, wide, 64);
         },
         Code(5), Code(5),
         [](Args& a, bool) { return std::string(a.narrow) == "K\xC3\xB6ln" ? "" : "wrong bytes"; }},
        // No address was corrected in this process: the marker patterns.
        {"SplitChineseAddress",
         [](Args& a) {
             // Nine characters, three for each level: province, city and district. Each level ends
             // in its own marker character, U+7701, U+5E02 and U+533A, and those are the places
             // where the text is cut.
             std::wstring address = L"\u5E7F\u4E1C\u7701\u5E7F\u5DDE\u5E02\u5929\u6CB3\u533A";
             return SplitChineseAddress(&address[0], a.text, 63);
         },
         Code(0), Code(0),
         [](Args& a, bool) {
             // A bar follows each part, the last one included, so nine characters become twelve,
             // well within the 63 passed to the call.
             return std::wstring(a.text) == L"\u5E7F\u4E1C\u7701|\u5E7F\u5DDE\u5E02|\u5929\u6CB3\u533A|" ? ""
                                                                                                      : "wrong split";
         }},
        {"GetRectPos",
         [](Args& a) {
             // Ordinary coordinates replace the 7777 from Reset, so that the row tests the answer
             // to a missing image file and not to odd numbers.
             a.v[0] = 10, a.v[1] = 10, a.v[2] = 40, a.v[3] = 20;
             return GetRectPos(&a.missingImage[0], &a.v[0], &a.v[1], &a.v[2], &a.v[3], 0, &a.output[0]);
         },
         Code(1), Code(1), {}},
        {"GetRectPosVehicleNum",
         [](Args& a) {
             // The same numbers and the same missing file as in the GetRectPos row, and the same
             // answer 1 is wanted.
             a.v[0] = 10, a.v[1] = 10, a.v[2] = 40, a.v[3] = 20;
             return GetRectPosVehicleNum(&a.missingImage[0], &a.v[0], &a.v[1], &a.v[2], &a.v[3], 0, &a.output[0]);
         },
         Code(1), Code(1), {}},
        // Fixed answers.
        {"RecogBusinessCard", [](Args&) { return RecogBusinessCard(); }, Code(-1), Code(-1), {}},
        {"GetBusinessCardResult", [](Args&) { return GetBusinessCardResult(); }, Code(-1), Code(-1), {}},
        {"GetBusinessCardFieldName", [](Args&) { return GetBusinessCardFieldName(); }, Code(-1), Code(-1), {}},
        {"GetBusinessCardPosition", [](Args&) { return GetBusinessCardPosition(); }, Code(-1), Code(-1), {}},
        {"GetBusinessCardResultCount", [](Args&) { return GetBusinessCardResultCount(); }, Code(-1), Code(-1), {}},
        {"RecogBusinessImage", [](Args&) { return RecogBusinessImage(); }, Code(-1), Code(-1), {}},
        {"GetBCardCharCount", [](Args&) { return GetBCardCharCount(); }, Code(-1), Code(-1), {}},
        {"GetBCardCharPosition", [](Args&) { return GetBCardCharPosition(); }, Code(-1), Code(-1), {}},
        {"SetBCardSaveImagePath", [](Args&) { return SetBCardSaveImagePath(); }, Code(-1), Code(-1), {}},
        {"InheritCurrentAnchors", [](Args&) { return InheritCurrentAnchors(); }, Code(0), Code(0), {}},
    };
}

// Holds the kernel directory and the arguments for one test. GoogleTest makes a new object for
// each TEST_F, so the tests share no paths or buffers. The engine is reached through free
// functions and the global flag bInitIDCard, so its state outlives the object and has to be put
// back by hand.
class CardInterfaceTable : public ::testing::Test {
protected:
    // Has to last as long as the test, since RunTable hands its directory to InitIDCard again
    // before each row.
    pxtest::KernelDirWriter fixture{1};
    Args args;

    // Writes the fixture kernel once per test. The wide and narrow kernel paths name the same
    // directory, one for InitIDCard and one for InitIDCardANSI.
    void SetUp() override {
        args.kernelNarrow = fixture.Write();
        args.kernel = Wide(args.kernelNarrow);
        args.missingImage = Wide(args.dir.file("none.jpg"));
        args.output = Wide(args.dir.file("out.jpg"));
        args.missingTemplate = Wide(args.dir.file("none.xml"));
    }
    // Runs even after a failed assertion in the test body, so a later test does not inherit a
    // started engine or a loaded image. The engine may already be torn down by then, as it is at
    // the end of the not-started run.
    void TearDown() override {
        FreeIDCard();
        ResetImageData(0);
    }

    // Runs the table in one state. The order for each row is: start, tear down if asked, clear
    // image and kinds, reset the arguments, call, judge the code, then look at what was left
    // behind. The clearing follows the start so that the row begins from the same point wherever
    // it stands in the table.
    void RunTable(bool started) {
        for (const Row& row : Table()) {
            // Adds the function's name to each failure reported in this pass; the checks below are
            // shared by all rows, so their line numbers alone would not tell which one failed.
            SCOPED_TRACE(row.name);
            // A failed start ends the whole run, since the remaining rows would be judged in the
            // wrong state. The start is repeated for each row because some rows change the state
            // themselves, such as FreeIDCard, which leaves the engine stopped.
            ASSERT_EQ(InitIDCard(nullptr, 1, &args.kernel[0]), 0);
            // Not started here means started and then torn down, which differs from a process that
            // has not started yet: GetDeviceErrorCode must answer 0 in this state.
            if (!started) FreeIDCard();
            // Some rows load an image or name a kind, for example LoadImageData and SetIDCardID.
            // Without this call and the next, later rows that expect neither would depend on their
            // place in the table.
            ResetImageData(0);
            ResetIDCardID();
            args.Reset();
            const int result = row.call(args);
            const Expect& expect = started ? row.started : row.notStarted;
            // The predicate runs before after, because for SameAs it makes a second engine call
            // that has to follow the export directly. EXPECT instead of ASSERT lets the other rows
            // run on after a wrong answer.
            EXPECT_TRUE(expect.holds(result)) << "answered " << result << ", expected " << expect.text;
            // Rows that end in {} have an empty function here, and calling that would throw
            // std::bad_function_call.
            if (row.after) {
                const std::string problem = row.after(args, started);
                EXPECT_TRUE(problem.empty()) << problem;
            }
        }
    }
};

// Guards against gaps: a listed export without a row, a row for an unlisted name and a name used
// in two rows all make the collections differ. Names alone are compared, so whoever writes a row
// has to see that its lambda calls the function it is named after.
TEST_F(CardInterfaceTable, OneRowPerExport) {
    // A multiset keeps duplicates and ignores order; a plain set would let two rows of one name
    // pass as one.
    std::multiset<std::string> rows;
    for (const Row& row : Table()) rows.insert(row.name);
    const std::vector<std::string>& names = pxtest::CardInterfaceFunctions();
    EXPECT_EQ(rows, std::multiset<std::string>(names.begin(), names.end()));
}

// Judged by Row::notStarted, with after receiving false.
TEST_F(CardInterfaceTable, NotStartedAfterATearDown) { RunTable(false); }

// The same rows, judged by Row::started. Several answers differ between the states, for instance
// CheckDeviceOnline with 1 instead of 0 and LoadImageToMemory with 3 instead of 1.
TEST_F(CardInterfaceTable, StartedOnAFixtureKernel) { RunTable(true); }

}  // namespace
