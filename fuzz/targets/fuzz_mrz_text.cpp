// MRZ texts: the permit checks and every list check of CMRZCheck, on texts
// of any length.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "CharLineFuzzInput.h"
#include "postproc/MRZ.h"

using namespace libPelvarodinex;

// Puts a wide text through CMRZ and a separate narrow one through CMRZCheck, which also takes a
// list of failures. Return codes, list sizes and the refusal of short texts are tested, and some
// results are ignored so that those calls only have to finish.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int layout = in.ConsumeIntegralInRange<int>(0, 3);
    const std::wstring wide = pxfuzz::FuzzWide(in, 80);
    const std::string narrow = pxfuzz::FuzzNarrow(in, 80);

    CMRZ mrz;
    const int field = mrz.CheckSingleField(wide);
    if (field != 0 && field != 1) __builtin_trap();
    const int hk = mrz.HKAndMacao(wide, layout);
    const int tw = mrz.Taiwan(wide);
    if ((hk != 0 && hk != 1) || (tw != 0 && tw != 1)) __builtin_trap();
    // Below 30 characters neither permit check may succeed.
    if (wide.size() < 30 && (hk || tw)) __builtin_trap();
    // Layout 2 and Taiwan share their positions.
    if (layout == 2 && hk != tw) __builtin_trap();

    CMRZCheck check;
    std::vector<int> failures;
    check.CheckSingleField(narrow);
    const int td1 = check.CheckTD1(narrow, failures);
    if (narrow.size() < 60 && td1 != -1) __builtin_trap();
    // Emptied between calls so that each size limit counts the failures of one call.
    failures.clear();
    check.HKAndMacao(narrow, layout, failures);
    if (failures.size() > 3) __builtin_trap();
    failures.clear();
    check.Taiwan(narrow, failures);
    failures.clear();
    const int mrz2 = check.CheckMRZ2(narrow, failures);
    if (mrz2 != 0 && mrz2 != 1) __builtin_trap();
    if (failures.size() > 5) __builtin_trap();
    return 0;
}
