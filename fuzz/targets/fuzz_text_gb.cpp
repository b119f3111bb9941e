// GB2312 / GBK conversions and the four-letter permit codes on arbitrary
// bytes. Output buffers are exactly as large as the capacity handed over.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "util/GBCode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // Drawn before any length is known and later reduced by a remainder to fit the text. For a
    // length of 5 the remainder by 7 gives capacities 0 to 6: none, too small, exact and one
    // spare.
    const int capacityPick = in.ConsumeIntegralInRange<int>(0, 1 << 20);
    const int code = in.ConsumeIntegral<int>();
    const std::string bytes = in.ConsumeRandomLengthString(512);
    const std::vector<wchar_t> wide = pxfuzz::WideText(in, 512);

    CGb2unicode::Unicode2GBcode(code);
    CGb2unicode::GBcode2Unicode(code);
    CGb2unicode::gbk2unicode(code);

    // Bytes to Unicode: ask for the size, then convert into that much.
    int length = 0;
    CGb2unicode::strGB2Unicode(bytes.c_str(), nullptr, length);
    // A byte gives at most one wide character, and one more place is for the ending zero. The text
    // stops at the first zero in bytes, so the length can be much smaller than this bound.
    if (length < 0 || length > static_cast<int>(bytes.size()) + 1) __builtin_trap();
    if (length > 0) {
        const int capacity = capacityPick % (length + 2);
        std::vector<wchar_t> out(static_cast<size_t>(capacity));
        int given = capacity;
        const int rc = CGb2unicode::strGB2Unicode(bytes.c_str(), capacity ? out.data() : nullptr, given);
        // Success is 1 and a buffer that is too small gives 0, but in both cases the length comes
        // back as the full size needed.
        if (rc != (capacity >= length ? 1 : 0) || given != length) __builtin_trap();
    }

    int needed = 0;
    CGb2unicode::strUnicode2GB(wide.data(), nullptr, needed);
    // At most two bytes per character plus the ending zero, which is counted even for an empty
    // text; hence the lower limit of 1.
    if (needed < 1 || needed > 2 * static_cast<int>(wide.size()) + 1) __builtin_trap();
    const int capacity = capacityPick % (needed + 2);
    std::vector<char> narrow(static_cast<size_t>(capacity));
    int given = capacity;
    const int rc = CGb2unicode::strUnicode2GB(wide.data(), capacity ? narrow.data() : nullptr, given);
    if (rc != (capacity >= needed ? 1 : 0) || given != needed) __builtin_trap();

    for (size_t i = 0; i + 1 < wide.size(); ++i) HK_MAC_TWAIN_CODE_TO_GBK::getMap16(wide[i]);
    // Only full groups of four are taken, and the fifth place of the array stays zero to end the
    // text. With 9 elements the groups start at 0 and 4, and the last element is left out.
    for (size_t i = 0; i + 4 < wide.size() + 1; i += 4) {
        wchar_t four[5] = {};
        for (size_t k = 0; k < 4 && i + k < wide.size(); ++k) four[k] = wide[i + k];
        const int gbk = HK_MAC_TWAIN_CODE_TO_GBK::transToGbk(four);
        // Either -1 or a code that fits in 16 bits.
        if (gbk < -1 || gbk > 0xFFFF) __builtin_trap();
    }
    return 0;
}
