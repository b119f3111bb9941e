// The exported address split with fuzzed text and capacity, before and after
// a province tree is loaded.
#include <stddef.h>
#include <stdint.h>

#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/CardRecog.h"
#include "postproc/address/AddressTesting.h"

using namespace libPelvarodinex;

// Checks that splitting an address only inserts separators and never loses, adds or changes other
// characters. The text is mostly drawn from address characters, and the province tables, which are
// static, are reset before and after the call. When loaded, three provinces share the same city
// and district, so one name can match under several parents. A refused call must leave the output
// buffer as it was.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    static const wchar_t kAlphabet[] = L"省市区县广东深圳南山西藏新疆内蒙古北京海淀|-1 ";
    const bool loaded = in.ConsumeBool();
    const int capacity = in.ConsumeIntegralInRange<int>(-4, 600);
    std::wstring text;
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, 200);
    for (size_t i = 0; i < n && in.remaining_bytes() > 0; ++i) {
        const uint8_t pick = in.ConsumeIntegral<uint8_t>();
        wchar_t c = kAlphabet[pick % (sizeof(kAlphabet) / sizeof(wchar_t) - 1)];
        // The eight highest byte values swap in an arbitrary character; it is never 0, which would
        // end the text early.
        if (pick >= 0xF8) c = static_cast<wchar_t>(in.ConsumeIntegralInRange<uint32_t>(1, 0xFFFF));
        text += c;
    }
    ResetAddressTablesForTesting();
    if (loaded) {
        CGroupAddress province;
        for (const wchar_t* p : {L"广东省", L"北京市", L"新疆"}) {
            province.name.assign(p, p + std::wcslen(p));
            province.vecSecond.resize(1);
            province.vecSecond[0].name = {L'深', L'圳', L'市'};
            province.vecSecond[0].vecThird.resize(1);
            province.vecSecond[0].vecThird[0].name = {L'南', L'山', L'区'};
            CAddress::m_vecAddressRead.push_back(province);
        }
        CAddress::bLoadProvinceFile = true;
    }
    // A capacity of 0 or less still gets one element, and the # filling shows whether a refused
    // call wrote anything.
    std::vector<wchar_t> out(static_cast<size_t>(capacity > 0 ? capacity : 1), L'#');
    const int r = SplitChineseAddress(&text[0], out.data(), capacity);
    if (r == 0) {
        std::wstring written(out.data());
        // The terminator needs a place too: a capacity of 5 allows four characters.
        if (static_cast<int>(written.size()) >= capacity) __builtin_trap();
        std::wstring without;
        for (wchar_t c : written)
            if (c != L'|') without += c;
        std::wstring original;
        for (wchar_t c : text)
            if (c != L'|') original += c;
        if (without != original) __builtin_trap();
    } else if (r != 1 || (capacity > 0 && out[0] != L'#')) {
        __builtin_trap();
    }
    ResetAddressTablesForTesting();
    return 0;
}
