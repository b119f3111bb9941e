// The post-processor's text checks on texts of any length: passport and
// visa line 2, three-line zones and second-generation identity numbers.
#include <stddef.h>
#include <stdint.h>

#include <cwchar>
#include <string>

#include "CharLineFuzzInput.h"
#include "postproc/PostProcess.h"

using namespace libPelvarodinex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::wstring text = pxfuzz::FuzzWide(in, 70);
    // The line checks read up to the first zero.
    const size_t length = std::wcslen(text.c_str());
    CPostProcess post;
    const int mrz2 = post.CheckMRZ2(text.c_str());
    if (mrz2 < -1 || mrz2 > 7 || mrz2 == 6) __builtin_trap();
    if ((length != 36 && length != 44) != (mrz2 == -1)) __builtin_trap();
    if (length == 36 && mrz2 != 7 && (mrz2 < 1 || mrz2 > 4)) __builtin_trap();
    if (length == 44 && mrz2 > 5) __builtin_trap();
    const int td1 = post.CheckTD1(text.c_str());
    if (td1 < -1 || td1 > 3 || ((length != 60) != (td1 == -1))) __builtin_trap();
    const int id = post.CheckSecondIDNumber(text);
    if (id > 0 || id < -3) __builtin_trap();
    if (text.size() != 15 && text.size() != 18 && id != -1) __builtin_trap();
    return 0;
}
