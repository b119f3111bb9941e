// Merge rules on a fuzzed card: fields and units with fuzzed texts, and one
// fuzzed rule through the engine, with small dictionaries at hand.
#include <stddef.h>
#include <stdint.h>

#include "FuzzSupport.h"
#include "MergeFuzzInput.h"
#include "postproc/merge/OutputOptimization.h"

using namespace libPelvarodinex;

namespace {

// Builds a card of up to seven fields, up to four separate units and one rule, then runs the merge
// engine on it. The dictionaries are written once and stay fixed, so only the card varies between
// inputs. Bytes are taken strictly in sequence, so adding or moving a read changes what every
// later byte means for saved inputs.
void WriteDict(const std::string& path, const std::vector<std::wstring>& lines) {
    const std::string bytes = pxfuzz::MergeDictBytes(lines);
    pxfuzz::WriteFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Builds the folder on the first call only. The path is assigned last, after the files are
// written, and ends in a slash because the engine is given it as a prefix for file names.
const CStdStr<wchar_t>& DataDir() {
    static CStdStr<wchar_t> dir;
    if (dir.IsEmpty()) {
        const std::string path = pxfuzz::TempPath("-merge-data");
        pxfuzz::MakeFolder(path);
        WriteDict(path + "/IssueAndBirth.txt", {L"北京/BEIJING", L"上海/SHANGHAI", L""});
        WriteDict(path + "/VehicleType.txt", {L"小型轿车", L"重型货车", L""});
        WriteDict(path + "/chinese_commercial_code.txt", {L"0001,甲,乙", L"1234,,丙", L"5678,丁,"});
        WriteDict(path + "/AdminDiv.txt", {L":河北省", L"#石家庄市", L"长安区", L"正定县", L"#保定市",
                                                        L"竞秀区", L":"});
        WriteDict(path + "/AdminDivCode.txt", {L":13", L"#01", L"02", L"23", L"#06", L"02", L":"});
        dir = pxfuzz::Widen(path + "/");
    }
    return dir;
}

// Lays the text out as one row of boxes 10 wide and 20 high, 12 apart: the second character spans
// 12 to 22. Each gets a second candidate, '6' for a zero and '0' for the rest.
std::vector<OCR_RESULT> Chars(const std::wstring& text, int top) {
    std::vector<OCR_RESULT> chars;
    int x = 0;
    for (wchar_t c : text) {
        OCR_RESULT r{};
        r.rc = {x, top, x + 10, top + 20};
        x += 12;
        r.wCode[0] = static_cast<uint16_t>(c);
        r.wCode[1] = static_cast<uint16_t>(c == L'0' ? L'6' : L'0');
        chars.push_back(r);
    }
    return chars;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pxfuzz::MergeBytes in(data, size);
    CIDCardTemplate card;
    const int fields = in.Byte() % 8;
    for (int i = 0; i < fields; ++i) {
        COutPutResult field;
        field.nIndex = in.Byte() % 8;
        field.cellRecogType = in.Byte() % 6;
        field.strResult = in.Text(24);
        if (in.Byte() & 1) {
            CRecogUnit unit;
            unit.nIndex = in.Byte() % 8;
            unit.strRawResult = in.Text(8);
            // The characters mirror the field's text, while strRawResult is drawn separately and
            // may disagree with it.
            unit.recogInfo.vecResult = Chars(field.strResult, in.Byte() % 40);
            field.vecRecogUnit.push_back(unit);
        }
        card.vecOutPutResult.push_back(field);
    }
    const int units = in.Byte() % 5;
    for (int i = 0; i < units; ++i) {
        CRecogUnit unit;
        unit.nIndex = in.Byte() % 8;
        unit.bRecog = (in.Byte() & 1) != 0;
        unit.strRecogResult = in.Text(24);
        unit.recogInfo.vecResult = Chars(unit.strRecogResult, 0);
        card.vecRecogUnit.push_back(unit);
    }
    {
        CMergeUnit rule;
        rule.nOperateType = in.Byte() % 50;
        // Repeats weight the draw: 4 comes up for three of the eight remainders, 2 for two, and 5,
        // 0 and 1 for one each.
        static const int kKinds[] = {4, 2, 5, 0, 4, 2, 4, 1};
        rule.nSrcUnitType = kKinds[in.Byte() % 8];
        // Fields and units carry indexes 0 to 7 and may share them, so a rule index of 8 or 9
        // matches none.
        rule.nSrcUnitIndex = in.Byte() % 10;
        rule.nDestUnitType = kKinds[in.Byte() % 8];
        rule.nDestUnitIndex = in.Byte() % 10;
        rule.strSrc = in.Text(8);
        // The remainder keeps the sign, so -14 gives -2 and the value ranges from -11 to 11.
        rule.bMeet = in.Signed() % 12;
        rule.strDest = in.Text(16);
        rule.nProcessPos = in.Signed();
        rule.bSynchronous = in.Signed() % 12;
        rule.nSrcUintStart = in.Signed() % 30;
        rule.nSrcUintEnd = in.Signed() % 30;
        card.vecMergeUnit.push_back(rule);
    }
    COutputOptimizationProcess engine;
    if (engine.MergeProcess(card, DataDir()) != 1) __builtin_trap();
    engine.Free();
    return 0;
}
