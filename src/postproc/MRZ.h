#pragma once
// Check digits and line repair of machine-readable zones: passport (TD3)
// and visa lines, three-line cards (TD1) and the 30-character permit lines.
// CMRZ works on recognised lines and text; CMRZCheck repeats its line
// repairs and adds text checks that list every failing check position.
#include <stdint.h>

#include <string>
#include <vector>

#include "stdstr/StdStr.h"
#include "util/Types.h"

namespace libPelvarodinex {

// One character-class rule of a line: positions first..last (inclusive)
// forced to class 0 digit, 1 capital letter or 2 filler.
struct CCharInfo {
    int32_t nStart = -1;
    int32_t nEnd = -1;
    int32_t nType = 0;
};

class CMRZ {
public:
    CMRZ() {}
    ~CMRZ() {}

    // Three-letter state codes; a code is known when it occurs in this text.
    static const CStdStr<wchar_t> strCountryCode;

    // 1 when the last character is the check digit of the ones before it.
    int CheckSingleField(CStdStr<wchar_t> field);
    void OcrResult2Str(const std::vector<OCR_RESULT>& line, CStdStr<wchar_t>& text);
    // 0 pass; 1 number, 2 birth, 3 expiry, 4 optional data, 5 composite
    // (position 43 then rewritten unless the nationality is ISR or IRN);
    // 7 when the line ends before position 43.
    int CheckPPMRZ2(std::vector<OCR_RESULT>& line);
    // Lines 1 and 2 joined: -1 short; 0 pass; 1 number or birth, 2 expiry, 3 composite.
    int CheckTD1(std::vector<OCR_RESULT>& line);
    int HKAndMacao(CStdStr<wchar_t> text, int layout);
    int HKAndMacao(std::vector<OCR_RESULT>& line, int layout);
    int Taiwan(CStdStr<wchar_t> text);
    int Taiwan(std::vector<OCR_RESULT>& line);
    void CheckCountryCode(std::vector<OCR_RESULT>& line1, std::vector<OCR_RESULT>& line2);
    void CheckMRZCHAR(std::vector<OCR_RESULT>& line, CCharInfo rule);
    // mode 1 document-number rules, 2 optional-data rules, 3 both.
    void GetMRZ2NumCharInfo(std::vector<CCharInfo>& rules, CStdStr<wchar_t> country, int mode);
    void CheckMRZ2CHARNumInfo(std::vector<OCR_RESULT>& line2, CStdStr<wchar_t> country, int mode);
    int ModifyPPMRZ1(std::vector<OCR_RESULT>& line1, bool stopAt41);
    // 1 pass, 5 only the composite fails, 0 wrong length or no progress.
    int ModifyPPMRZ2(std::vector<OCR_RESULT>& line2, CStdStr<wchar_t> country);
    int ModifyPPMRZ(std::vector<OCR_RESULT>& line1, std::vector<OCR_RESULT>& line2, bool stopAt41);
    int ModifyVSMRZ(std::vector<OCR_RESULT>& line1, std::vector<OCR_RESULT>& line2, bool unused);

    // ---- Pieces of every TD3 second-line check ----
    // Check-digit values of each character (a foreign one takes the value
    // of the one before it, 0 first).
    static std::vector<int> CheckValues(const CStdStr<wchar_t>& text);
    // Weighted sum of values first..last, the weights starting at 7.
    static int StretchSum(const std::vector<int>& values, int first, int last);
    // Positions 0-27, check characters compared as digits: 1 document
    // number, 2 birth date, 3 expiry; 0 all pass; 7 the text ends first.
    static int CheckTD3Head(const CStdStr<wchar_t>& text, const std::vector<int>& values);
    // Position 42 as a value against 28-41 (44 characters at least).
    static bool TD3OptionalPasses(const std::vector<int>& values);
    // The composite digit over 0-9, 13-19 and 21-42.
    static wchar_t TD3CompositeDigit(const std::vector<int>& values);
};

struct CCharInfoCheck {
    int32_t nStart = -1;
    int32_t nEnd = -1;
    int32_t nType = 0;
};

class CMRZCheck {
public:
    CMRZCheck() {}
    ~CMRZCheck() {}

    static const CStdStr<wchar_t> strCountryCode;

    // As CMRZ's, on narrow text, except that a '<' check character counts as '0'.
    int CheckSingleField(std::string field);
    // Failing check positions are appended to `failures`.
    int CheckTD1(std::string lines, std::vector<int>& failures);
    int HKAndMacao(std::string line, int layout, std::vector<int>& failures);
    int Taiwan(std::string line, std::vector<int>& failures);
    int CheckMRZ2(std::string line2, std::vector<int>& failures);

    // The line members behave as CMRZ's.
    void OcrResult2Str(const std::vector<OCR_RESULT>& line, CStdStr<wchar_t>& text);
    int CheckPPMRZ2(std::vector<OCR_RESULT>& line);
    int CheckTD1(std::vector<OCR_RESULT>& line);
    int HKAndMacao(CStdStr<wchar_t> text, int layout);
    int HKAndMacao(std::vector<OCR_RESULT>& line, int layout);
    int Taiwan(CStdStr<wchar_t> text);
    int Taiwan(std::vector<OCR_RESULT>& line);
    void CheckCountryCode(std::vector<OCR_RESULT>& line1, std::vector<OCR_RESULT>& line2);
    void CheckMRZCHAR(std::vector<OCR_RESULT>& line, CCharInfoCheck rule);
    void GetMRZ2NumCharInfo(std::vector<CCharInfoCheck>& rules, CStdStr<wchar_t> country, int mode);
    void CheckMRZ2CHARNumInfo(std::vector<OCR_RESULT>& line2, CStdStr<wchar_t> country, int mode);
    int ModifyPPMRZ1(std::vector<OCR_RESULT>& line1, bool stopAt41);
    int ModifyPPMRZ2(std::vector<OCR_RESULT>& line2, CStdStr<wchar_t> country);
    int ModifyPPMRZ(std::vector<OCR_RESULT>& line1, std::vector<OCR_RESULT>& line2, bool stopAt41);
    int ModifyVSMRZ(std::vector<OCR_RESULT>& line1, std::vector<OCR_RESULT>& line2, bool unused);
};

}  // namespace libPelvarodinex
