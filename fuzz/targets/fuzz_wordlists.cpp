// Word-list files as fuzzed bytes through their checkers on fixed fields,
// and the country-code table with fuzzed codes. Lists are freed each run.
#include <stddef.h>
#include <stdint.h>

#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "postproc/WordListMatchers.h"

using namespace libPelvarodinex;

namespace {

// Builds a field with one result per character, each box 20 wide and 24 after the last: the first
// spans x 0 to 20, the second 24 to 44. Empty text gives units with no results.
COutPutResult FixedField(const std::wstring& text) {
    COutPutResult field;
    CRecogUnit unit;
    int x = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        OCR_RESULT r{};
        r.rc = {x, 0, x + 20, 30};
        x += 24;
        r.wCode[0] = static_cast<uint16_t>(text[i]);
        // The second candidate is the next character, the last one wrapping to the first. The
        // modulo is reached only when text has at least one character.
        r.wCode[1] = static_cast<uint16_t>(text[(i + 1) % text.size()]);
        r.wCode[2] = 0x724C;
        r.wScore[0] = 100;
        r.wScore[1] = 120;
        r.wScore[2] = 130;
        unit.recogInfo.vecResult.push_back(r);
        unit.recogInfo.locateInfo.vecLocateRect.push_back(r.rc);
    }
    field.vecRecogUnit.push_back(unit);
    // The same unit goes in twice, so both hold identical text.
    field.vecRecogUnit.push_back(unit);
    return field;
}

}  // namespace

// The first byte picks the list, up to 8 bytes become the country code, and what remains is
// written out as the list file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // A first byte of 7 gives 7 % 5 = 2, which is IssueAndBirth.txt.
    const int kind = data[0] % 5;
    static const char* kNames[5] = {"SidIssueAuthority.txt", "ITSIssueAuthority.txt", "IssueAndBirth.txt",
                                    "BrandModel.txt", "country_names.txt"};
    // Made once per process; later runs overwrite the files inside it.
    static const std::string folder = pxfuzz::TempPath("-lists");
    static const bool made = pxfuzz::MakeFolder(folder);
    // A failed setup traps, because otherwise the runs would go on without testing anything.
    if (!made) __builtin_trap();
    const std::string path = folder + "/" + kNames[kind];
    FuzzedDataProvider in(data + 1, size - 1);
    const std::string codeBytes = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, 8));
    const std::vector<uint8_t> file = in.ConsumeRemainingBytes<uint8_t>();
    if (!pxfuzz::WriteFile(path, file.data(), file.size())) __builtin_trap();
    const CStdStr<wchar_t> widePath(pxfuzz::Widen(path));
    COutPutResult field = FixedField(L"广州市公安局天河分局");
    switch (kind) {
        case 0: {
            const int r = CIssueAuthority().CheckIssueAuthority(field, widePath);
            if (r != 1) __builtin_trap();  // the file exists and the units have characters
            break;
        }
        case 1:
            if (CIssueAuthority().GetMaxMatchAuthority4ITS(field, widePath) != 1) __builtin_trap();
            break;
        case 2:
            if (CBirthIssuePlace().CheckPlace(field, widePath) != 1) __builtin_trap();
            break;
        case 3: {
            COutPutResult model = FixedField(L"解放啤CA1091");
            if (CBrandModel().CheckModel(model, widePath) != 0) __builtin_trap();
            break;
        }
        default: {
            CCountryCodeProcessor codes;
            if (codes.ReadDicFile(pxfuzz::Widen(folder + "/")) != 1) __builtin_trap();
            // The three vectors are parallel columns, so any file content must leave them equally
            // long.
            if (codes.m_vecCode.size() != codes.m_vecSecond.size() || codes.m_vecCode.size() != codes.m_vecThird.size())
                __builtin_trap();
            CStdStr<wchar_t> code;
            for (unsigned char c : codeBytes) code += static_cast<wchar_t>(c);
            CStdStr<wchar_t> name = L"kept";
            // The flag is the low bit of the first code byte: A (0x41) sets it, B (0x42) does not.
            // The empty check must come first.
            const int r = codes.GetCountryName(code, !codeBytes.empty() && (codeBytes[0] & 1), name);
            // Result 2 must leave name untouched, which the preset text reveals.
            if (r == 2 && name != L"kept") __builtin_trap();
            if (r != 0 && r != 2) __builtin_trap();
            codes.Free();
            break;
        }
    }
    // These lists are static and would outlive the run, so all four are released whichever kind
    // was chosen.
    CIssueAuthority::Free();
    CIssueAuthority::Free4ITS();
    CBirthIssuePlace::Free();
    CBrandModel::Free();
    return 0;
}
