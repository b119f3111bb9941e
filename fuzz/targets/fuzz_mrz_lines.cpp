// Recognised MRZ lines built from bytes (codes, distances, boxes): the
// passport and visa repairs and the line checks.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "CharLineFuzzInput.h"
#include "postproc/MRZ.h"

using namespace libPelvarodinex;

// Builds two character lines, runs one of six groups of repairs or checks on them and traps when a
// size or return code leaves its expected range. Both lines are drawn before the switch, so each
// operation starts from the same input layout. Repairs change the lines in place, which is why
// sizes are saved first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int op = in.ConsumeIntegralInRange<int>(0, 5);
    const bool flag = in.ConsumeBool();
    std::vector<OCR_RESULT> line1 = pxfuzz::FuzzLine(in, 50);
    std::vector<OCR_RESULT> line2 = pxfuzz::FuzzLine(in, 70);
    CMRZ mrz;
    switch (op) {
    case 0: {
        const size_t n1 = line1.size();
        mrz.ModifyPPMRZ(line1, line2, flag);
        // Only a line that began with more than 40 characters must end at 44 or fewer.
        if (line1.size() > 44 && n1 > 40) __builtin_trap();
        break;
    }
    case 1: {
        const size_t n1 = line1.size(), n2 = line2.size();
        mrz.ModifyVSMRZ(line1, line2, flag);
        // A first line of 37 to 39 characters must be cut to exactly 36, and the second may not
        // grow.
        if ((n1 >= 37 && n1 <= 39 && line1.size() != 36) || line2.size() > n2) __builtin_trap();
        break;
    }
    case 2: {
        const int r = mrz.CheckPPMRZ2(line2);
        if (r < 0 || r > 7 || r == 6) __builtin_trap();
        break;
    }
    case 3: {
        const int r = mrz.CheckTD1(line2);
        if (r < -1 || r > 3) __builtin_trap();
        break;
    }
    case 4: {
        CStdStr<wchar_t> country;
        for (int k = 0; k < 3; ++k) country += static_cast<wchar_t>(pxfuzz::FuzzCode(in));
        const int r = mrz.ModifyPPMRZ2(line2, country);
        if (r != 0 && r != 1 && r != 5) __builtin_trap();
        mrz.CheckMRZ2CHARNumInfo(line2, country, in.ConsumeIntegralInRange<int>(0, 4));
        break;
    }
    default: {
        CCharInfo rule;
        // Start and end are independent, so the range can be reversed or lie outside the line.
        rule.nStart = in.ConsumeIntegralInRange<int32_t>(-2, 80);
        rule.nEnd = in.ConsumeIntegralInRange<int32_t>(-2, 80);
        rule.nType = in.ConsumeIntegralInRange<int32_t>(-1, 3);
        mrz.CheckMRZCHAR(line1, rule);
        mrz.CheckCountryCode(line1, line2);
        mrz.ModifyPPMRZ1(line1, flag);
        mrz.HKAndMacao(line2, 1);
        mrz.Taiwan(line2);
        CMRZCheck().ModifyPPMRZ(line1, line2, flag);
        break;
    }
    }
    return 0;
}
