#pragma once
// Chinese commercial codes: four-digit telegraph codes and the two
// character forms (column 0 and column 1) each stands for, read from
// "chinese_commercial_code.txt".
#include <map>
#include <string>

namespace libPelvarodinex {

class CChineseCommercialCode {
public:
    CChineseCommercialCode() {}
    ~CChineseCommercialCode() { Free(); }

    // 1 when the table is (already) filled, 0 when the file cannot be opened.
    int loadData(const wchar_t* path);
    // Maps each group of four digits of `codes` (after dropping the first
    // count mod 4 digits) to its character of `column`; `codes` becomes the
    // digits used. False for a bad column or fewer than 8 digits.
    bool mapCode(std::wstring& codes, int column, std::wstring& out);
    void Free();

private:
    // Key: four characters; value: column 0 and column 1, blank when missing.
    std::map<std::wstring, std::wstring> m_mapCode;
    bool m_bLoaded = false;
};

}  // namespace libPelvarodinex
