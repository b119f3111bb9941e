// The merge dictionaries from fuzzed bytes: the first byte names the file,
// the rest is its content, read by its loader and used in one lookup.
#include <stddef.h>
#include <stdint.h>

#include "FuzzSupport.h"
#include "MergeFuzzInput.h"
#include "postproc/merge/AdminDivision.h"
#include "postproc/merge/ChineseCommercialCode.h"
#include "postproc/merge/OutputOptimization.h"
#include "postproc/merge/Vehicle.h"

using namespace libPelvarodinex;

namespace {

// Writes the input after its first byte to one of five dictionary files and runs the code that
// reads it. Kinds 0 and 1 call a loader directly, kind 2 goes through a merge rule, and kinds 3
// and 4 pair a fuzzed file with a fixed partner. The folder is shared by all inputs, so a file
// stays as the last input left it until it is written again.
void WriteDict(const std::string& path, const std::vector<std::wstring>& lines) {
    const std::string bytes = pxfuzz::MergeDictBytes(lines);
    pxfuzz::WriteFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

const std::string& Folder() {
    static const std::string folder = [] {
        const std::string path = pxfuzz::TempPath("-merge-dicts");
        pxfuzz::MakeFolder(path);
        return path;
    }();
    return folder;
}

// The two lists run in parallel: 河北省 is 13, 石家庄市 is 01 and 长安区 is 02. An entry added to one needs
// its partner at the same place in the other.
const std::vector<std::wstring> kNames = {L":河北省", L"#石家庄市", L"长安区", L"#保定市", L"竞秀区", L":"};
const std::vector<std::wstring> kCodes = {L":13", L"#01", L"02", L"#06", L"02", L":"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int kind = data[0] % 5;
    static const char* const kFiles[] = {"chinese_commercial_code.txt", "VehicleType.txt", "IssueAndBirth.txt",
                                         "AdminDiv.txt", "AdminDivCode.txt"};
    const std::string path = Folder() + "/" + kFiles[kind];
    if (!pxfuzz::WriteFile(path, data + 1, size - 1)) return 0;
    const std::wstring wide = pxfuzz::Widen(path);
    if (kind == 0) {
        CChineseCommercialCode table;
        // Whatever the file holds, loading must report 1.
        if (table.loadData(wide.c_str()) != 1) __builtin_trap();
        std::wstring codes = L"0001123456780000";
        std::wstring out;
        table.mapCode(codes, 1, out);
        // Sixteen digits at four to a code give at most four characters.
        if (out.size() > 4) __builtin_trap();
    } else if (kind == 1) {
        CVehicle vehicle;
        vehicle.Free();
        if (vehicle.LoadVehicleType(wide) != 1) __builtin_trap();
        vehicle.GetMaxMatchVehicleType(L"小型轿车", 150);
        vehicle.Free();
    } else if (kind == 2) {
        CIDCardTemplate card;
        COutPutResult field;
        field.nIndex = 1;
        field.strResult = L"北京";
        card.vecOutPutResult.push_back(field);
        field.nIndex = 2;
        // One letter short of BEIJING, so it differs from a correctly spelt entry.
        field.strResult = L"BEIJNG";
        card.vecOutPutResult.push_back(field);
        CMergeUnit rule;
        rule.nOperateType = 32;
        rule.nSrcUnitType = rule.nDestUnitType = 4;
        rule.nSrcUnitIndex = 1;
        rule.nDestUnitIndex = 2;
        rule.nProcessPos = 10;
        card.vecMergeUnit.push_back(rule);
        COutputOptimizationProcess engine;
        engine.MergeProcess(card, pxfuzz::Widen(Folder() + "/"));
    } else {
        // The other tree from a fixed, valid file.
        const bool names = kind == 3;
        // Rewritten for each input, since an earlier one of the other kind may have left fuzzed
        // bytes in this file.
        WriteDict(Folder() + (names ? "/AdminDivCode.txt" : "/AdminDiv.txt"), names ? kCodes : kNames);
        IDCheckAddress checker;
        CStdStr<wchar_t> id = L"130102196501011234";
        // The third part differs by one character from 长安区, while the number starts with 130102,
        // the codes for that district.
        CStdStr<wchar_t> address = L"河北省石家庄市长按区";
        const int r = checker.IDCheckAddressProcess(&id, &address, pxfuzz::Widen(Folder() + "/"));
        if (r < -1 || r > 5) __builtin_trap();
    }
    return 0;
}
