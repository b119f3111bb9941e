#pragma once
// Splits a recognised machine-readable zone (72, 88 or 90 characters, lines
// joined without separators) into named fields and answers the queries.
#include <vector>

#include "stdstr/StdStr.h"

namespace libPelvarodinex {

class CAnalyse_MRZ {
public:
    // Number of field names; the layouts fill 8, 9 or 12 of them.
    static constexpr int kFieldCount = 12;

    // 1 English names with M/F kept; anything else Chinese names and sex.
    int setLanguage(int language);
    // 0 analysed; 1 any other length (every list left empty).
    int Analyse_MRZ(const wchar_t* text, int mainID, int subID);
    // 0 copied; 1 capacity below the text's length (length set, nothing
    // copied); 3 no such field (length kept). buffer holds length + 1.
    int GetAnalyseMRZFieldName(int index, wchar_t* buffer, int& length);
    int GetAnalyseMRZResult(int index, wchar_t* buffer, int& length);
    int SexProcess(CStdStr<wchar_t>& sex);

    int m_nLanguage = 0;
    std::vector<CStdStr<wchar_t>> m_vecValues;
    std::vector<CStdStr<wchar_t>> m_vecNamesCH;
    std::vector<CStdStr<wchar_t>> m_vecNamesEN;

private:
    void Add(int field, const CStdStr<wchar_t>& value);
};

}  // namespace libPelvarodinex
