// Identity-number and validity-period repairs on character lines built
// from bytes.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "CharLineFuzzInput.h"
#include "postproc/IDNumber.h"

using namespace libPelvarodinex;

// Picks one of four checks from the input and runs it on a fuzzed character line, trapping when
// the result contradicts the line left behind; the last two cases first wrap the line in
// recognition units.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int op = in.ConsumeIntegralInRange<int>(0, 3);
    const int mode = in.ConsumeIntegralInRange<int>(0, 3);
    std::vector<OCR_RESULT> chars = pxfuzz::FuzzLine(in, 40);
    switch (op) {
    case 0: {
        const int r = CIDNumber().ModifyIDNumber(chars, mode);
        // A return of 1 promises that the modified line also verifies with bounds 0 and 17; other
        // returns go unchecked.
        if (r == 1 && CIDNumber().VerifyIDNumber(chars, 0, 17) != 1) __builtin_trap();
        break;
    }
    case 1: {
        // The size is kept for the miss case, which must not change the length; a hit must leave
        // 10 or 11 characters.
        const std::vector<OCR_RESULT> before = chars;
        const bool found = hk_id_number_verify().verifyEx(chars);
        if (found && chars.size() != 10 && chars.size() != 11) __builtin_trap();
        if (!found && chars.size() != before.size()) __builtin_trap();
        break;
    }
    case 2: {
        COutPutResult field;
        CRecogUnit unit;
        unit.recogInfo.vecResult = chars;
        field.vecRecogUnit.push_back(unit);
        const int r = CSIDIssueExpiryDate().CheckSIDIssueExpiryDate(field);
        // Only the length decides the expected return: 17 or 11 characters give 0, while 12 give
        // -1.
        if (r != (chars.size() == 17 || chars.size() == 11 ? 0 : -1)) __builtin_trap();
        if (field.vecRecogUnit[0].recogInfo.vecResult.size() != chars.size()) __builtin_trap();
        break;
    }
    default: {
        COutPutResult field;
        const int units = in.ConsumeIntegralInRange<int>(0, 3);
        for (int u = 0; u < units; ++u) {
            CRecogUnit unit;
            unit.recogInfo.vecResult = u == 0 ? chars : pxfuzz::FuzzLine(in, 22);
            unit.recogInfo.locateInfo.nMinElementNum = in.ConsumeBool() ? 15 : 18;
            field.vecRecogUnit.push_back(unit);
        }
        CIDNumber().CheckIDNumber(field);
        // Zero units leave the field empty from the start, so only a field that had units must
        // keep one.
        if (units > 0 && field.vecRecogUnit.empty()) __builtin_trap();
        hk_id_number_verify().process(field);
        break;
    }
    }
    return 0;
}
