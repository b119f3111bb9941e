// Recognised character lines (codes, distances, boxes) from fuzz bytes
// through the name, driving-licence class and ethnic-group checkers.
#include <stddef.h>
#include <stdint.h>

#include <fuzzer/FuzzedDataProvider.h>
#include <cwchar>
#include <vector>

#include "postproc/DrivingLicenseName.h"
#include "postproc/NameCH.h"
#include "postproc/WordListMatchers.h"

using namespace libPelvarodinex;

namespace {

// Mostly characters the checkers look for, now and then any code.
uint16_t Code(FuzzedDataProvider& in) {
    static const wchar_t kChars[] = L"王李张主洗洸粱滇汊傻一民族汉苗舍维吾尔ABCDEF12345·.";
    const uint8_t pick = in.ConsumeIntegral<uint8_t>();
    // The -1 leaves out the array's terminator, so this branch does not yield a zero code.
    if (pick < 0xE0) return static_cast<uint16_t>(kChars[pick % (sizeof(kChars) / sizeof(wchar_t) - 1)]);
    // Covers 0x4E00 to 0x9FA5, the basic block of Chinese characters.
    if (pick < 0xF0) return static_cast<uint16_t>(0x4E00 + in.ConsumeIntegralInRange<int>(0, 0x51A5));
    return in.ConsumeIntegral<uint16_t>();
}

// Boxes stay within image-sized coordinates, as recognition writes them.
std::vector<OCR_RESULT> Line(FuzzedDataProvider& in) {
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, 12);
    std::vector<OCR_RESULT> line;
    int32_t x = 0;
    for (size_t i = 0; i < n && in.remaining_bytes() > 0; ++i) {
        OCR_RESULT r{};
        // Width and height can be negative, which gives boxes whose right or bottom edge comes
        // before the left or top.
        const int32_t w = in.ConsumeIntegralInRange<int32_t>(-2, 60);
        const int32_t gap = in.ConsumeIntegralInRange<int32_t>(-10, 60);
        const int32_t top = in.ConsumeIntegralInRange<int32_t>(-5, 60);
        const int32_t h = in.ConsumeIntegralInRange<int32_t>(-2, 60);
        // Each box starts from the previous right edge, and a negative gap makes them overlap:
        // after x = 50, a gap of -10 and width 20 give 40 to 60.
        r.rc = {x + gap, top, x + gap + w, top + h};
        x = r.rc.right;
        // Unfilled candidates stay zero from the initialiser, so with none drawn even the first
        // code is 0.
        const int candidates = in.ConsumeIntegralInRange<int>(0, 10);
        for (int k = 0; k < candidates; ++k) {
            r.wCode[k] = Code(in);
            r.wScore[k] = in.ConsumeBool() ? in.ConsumeIntegral<uint16_t>()
                                           : static_cast<uint16_t>(in.ConsumeIntegralInRange<int>(0, 800));
        }
        line.push_back(r);
    }
    return line;
}

}  // namespace

// Builds one field of up to three units and gives it to a single checker chosen by kind. The
// checkers may edit the field in place, so the tests after each call look at what is left in it as
// well as at the return code.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int kind = in.ConsumeIntegralInRange<int>(0, 4);
    // A list of one, because the driving-licence calls take the whole list and an index, here 0.
    std::vector<COutPutResult> fields(1);
    const int units = in.ConsumeIntegralInRange<int>(0, 3);
    for (int u = 0; u < units; ++u) {
        CRecogUnit unit;
        unit.recogInfo.vecResult = Line(in);
        const bool located = in.ConsumeBool();
        // A unit has either one rectangle for each character, in the same order, or none at all.
        for (const OCR_RESULT& c : unit.recogInfo.vecResult)
            if (located) unit.recogInfo.locateInfo.vecLocateRect.push_back(c.rc);
        // Drawn without regard to the number of characters, so the minimum may be higher than what
        // the unit holds.
        unit.recogInfo.locateInfo.nMinElementNum = in.ConsumeIntegralInRange<int>(0, 4);
        fields[0].vecRecogUnit.push_back(unit);
    }
    COutPutResult& field = fields[0];
    CIDCardTemplate card;
    switch (kind) {
        case 0: {
            const int r = CNameCH().CheckName(field, in.ConsumeBool());
            if (r != 0 && r != 1) __builtin_trap();
            // 0 with several units only when the first has no characters.
            if (r == 0 && field.vecRecogUnit.size() > 1 && !field.vecRecogUnit[0].recogInfo.vecResult.empty())
                __builtin_trap();
            break;
        }
        case 1: {
            const int r = CNameCH().CheckNameEx(field);
            if (r != 0 && r != 1) __builtin_trap();
            break;
        }
        case 2:
            CDrivingLicenseProcessor().ProcessClass(card, fields, 0);
            // After the class check, the first unit may hold only these letters and digits. Zero
            // is tested separately because wcschr also finds the string's terminator and would
            // accept it.
            if (!field.vecRecogUnit.empty())
                for (const OCR_RESULT& c : field.vecRecogUnit[0].recogInfo.vecResult)
                    if (!std::wcschr(L"ABCDEF12345", static_cast<wchar_t>(c.wCode[0])) || c.wCode[0] == 0)
                        __builtin_trap();
            break;
        case 3:
            // No kernel: merges are refused, strokes and blobs still checked.
            CDrivingLicenseProcessor().ProcessName(card, fields, 0);
            break;
        default: {
            const int r = CNation().CheckNation(L"Nation.txt", field);
            if (r != 0 && r != 1) __builtin_trap();
            // A field that still has units must have exactly one, so three units going in have to
            // be joined or reduced.
            if (!field.vecRecogUnit.empty() && field.vecRecogUnit.size() != 1) __builtin_trap();
            break;
        }
    }
    return 0;
}
