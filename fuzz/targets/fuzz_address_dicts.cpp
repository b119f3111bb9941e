// Address dictionaries as fuzzed bytes through their checkers on a fixed
// field; the process-wide tables are reset every run.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "postproc/address/AddressTesting.h"

using namespace libPelvarodinex;

namespace {

// Runs the Chinese and Japanese address checkers over dictionary files, one of which holds the
// fuzzed bytes. The entry point writes the files, clears the shared tables so that they load
// again, builds a fixed two-unit field and traps when a checker breaks its contract. FixedField
// supplies the recognised text, and Dict encodes the word lists that stay constant.
COutPutResult FixedField(const std::wstring& first, const std::wstring& second) {
    COutPutResult field;
    for (const std::wstring* text : {&first, &second}) {
        CRecogUnit unit;
        int x = 0;
        for (size_t i = 0; i < text->size(); ++i) {
            OCR_RESULT r{};
            r.rc = {x, 0, x + 20, 30};
            x += 24;
            r.wCode[0] = static_cast<uint16_t>((*text)[i]);
            // The second candidate is the character that follows, and the modulo wraps the last
            // one round to the first, so a checker has a wrong reading to weigh at each position.
            r.wCode[1] = static_cast<uint16_t>((*text)[(i + 1) % text->size()]);
            r.wCode[2] = L'市';
            r.wScore[0] = 100;
            r.wScore[1] = 400;
            r.wScore[2] = 500;
            unit.recogInfo.vecResult.push_back(r);
            unit.recogInfo.locateInfo.vecLocateRect.push_back(r.rc);
        }
        unit.rcUnit = {0, 0, x, 30};
        field.vecRecogUnit.push_back(unit);
    }
    return field;
}

// UTF-16LE lines with a byte-order mark.
std::string Dict(const std::vector<std::wstring>& lines) {
    std::string out("\xFF\xFE", 2);
    for (const std::wstring& line : lines) {
        // Each character is cut to its low 16 bits and stored low byte first: 市 (U+5E02) becomes
        // 02 5E.
        for (wchar_t c : line + L"\r\n") {
            out.push_back(static_cast<char>(c & 0xFF));
            out.push_back(static_cast<char>((c >> 8) & 0xFF));
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the dictionary under test and the rest is its content: 7 % 3 = 1 fuzzes
    // Special.txt while ProvName.txt keeps its fixed text.
    const int kind = data[0] % 3;
    static const std::string folder = pxfuzz::TempPath("-address");
    static const bool made = pxfuzz::MakeFolder(folder);
    if (!made) __builtin_trap();
    const std::string prov = folder + "/ProvName.txt", special = folder + "/Special.txt",
                      japan = folder + "/AddressOfJapan.txt";
    static const std::string fixedProv = Dict({L"广东省:", L"深圳市", L"南山区\\", L"粤海+", L"$粤", L"#广东", L"$"});
    static const std::string fixedSpecial = Dict({L"深川-深圳", L"(-("});
    const bool fuzzedProv = kind == 0, fuzzedSpecial = kind == 1;
    const uint8_t* body = data + 1;
    const size_t bodySize = size - 1;
    auto write = [](const std::string& path, const uint8_t* bytes, size_t n) {
        if (!pxfuzz::WriteFile(path, bytes, n)) __builtin_trap();
    };
    auto writeText = [&](const std::string& path, const std::string& text) {
        write(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    };
    if (fuzzedProv) write(prov, body, bodySize);
    else writeText(prov, fixedProv);
    if (fuzzedSpecial) write(special, body, bodySize);
    else writeText(special, fixedSpecial);
    write(japan, body, bodySize);

    // Must come after the files are written, or the checkers could answer from the tables of the
    // previous input.
    ResetAddressTablesForTesting();
    CAddress address;
    if (kind < 2) {
        COutPutResult field = FixedField(L"广东省深川市南山区科技园(1号-", L"粤海街道、17号");
        const int r = address.CheckAddress(field, pxfuzz::Widen(prov), pxfuzz::Widen(special));
        // The field goes in with two units and must come back with one and a zero result, whatever
        // the dictionary holds.
        if (r != 0 || field.vecRecogUnit.size() != 1) __builtin_trap();
        wchar_t drive = 0;
        if (address.CheckDriveAddress(drive) != 0) __builtin_trap();
        wchar_t out[64];
        address.SplitAddrChn(L"广东省深圳市南山区科技园", out, 64);
    } else {
        COutPutResult field = FixedField(L"東京都新宿区西新宿", L"二丁目8-1");
        const int r = CAddressOfJapan().CheckAddressOfJap(field, pxfuzz::Widen(japan));
        if (r != 0 || field.vecRecogUnit.size() != 1) __builtin_trap();
    }
    ResetAddressTablesForTesting();
    return 0;
}
