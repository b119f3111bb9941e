/*
 * Fills a lookup table from a dictionary text once, then turns runs of digits into characters,
 * four digits at a time. loadData has to succeed before mapCode can find anything, and Free
 * empties the table so that the next load reads the file again.
 */
#include "postproc/merge/ChineseCommercialCode.h"

#include <stdint.h>

#include <vector>

#include "postproc/merge/DictUnits.h"

namespace libPelvarodinex {

namespace {

// A line of a code, a comma, an optional column-0 character, a comma and an
// optional column-1 character; the first line of a key wins.
void AddCodeLine(const std::wstring& line, std::map<std::wstring, std::wstring>& table) {
    if (line.size() <= 5 || line.find(L',') != 4) return;
    const size_t last = line.rfind(L',');
    // With both columns present, 1234,A,B has its last comma at 6; 1234,,B has it at 5, which
    // leaves column 0 blank.
    if (last != 5 && last != 6) return;
    std::wstring value(2, L' ');
    if (last == 6) value[0] = line[5];
    if (last + 1 < line.size()) value[1] = line[last + 1];
    table.emplace(line.substr(0, 4), value);
}

}  // namespace

int CChineseCommercialCode::loadData(const wchar_t* path) {
    if (m_bLoaded) return 1;
    std::vector<uint16_t> units;
    if (!path || !ReadDictUnits(path, units)) return 0;
    m_mapCode.clear();
    std::wstring line;
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i] == 0x0D && i + 1 < units.size() && units[i + 1] == 0x0A) {
            AddCodeLine(line, m_mapCode);
            line.clear();
            ++i;
            continue;
        }
        line += static_cast<wchar_t>(units[i]);
    }
    // The last line may lack a CR LF, so what remains is added here.
    AddCodeLine(line, m_mapCode);
    m_bLoaded = true;
    return 1;
}

bool CChineseCommercialCode::mapCode(std::wstring& codes, int column, std::wstring& out) {
    out.clear();
    if (column != 0 && column != 1) return false;
    std::wstring digits;
    for (wchar_t c : codes)
        if (c >= L'0' && c <= L'9') digits += c;
    if (digits.size() < 8) {
        codes.clear();
        return false;
    }
    // Nine digits 123456789 become 23456789, since 9 mod 4 is 1.
    codes = digits.substr(digits.size() % 4);
    for (size_t i = 0; i + 4 <= codes.size(); i += 4) {
        const auto it = m_mapCode.find(codes.substr(i, 4));
        // An unlisted group adds nothing, so out can be shorter than the number of groups.
        if (it != m_mapCode.end()) out += it->second[static_cast<size_t>(column)];
    }
    return true;
}

void CChineseCommercialCode::Free() {
    m_mapCode.clear();
    m_bLoaded = false;
}

}  // namespace libPelvarodinex
