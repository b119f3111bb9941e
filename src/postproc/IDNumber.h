#pragma once
// Identity numbers: the Chinese resident number (18 characters with an
// ISO 7064 MOD 11-2 check character, or the older 15), the Hong Kong card
// number with its check character in parentheses, and the validity period
// of the national card.
#include <vector>

#include "template/records/OutPutResult.h"
#include "util/Types.h"

namespace libPelvarodinex {

// Confidence of a character from its first two distances; 0 when the
// second distance is 0.
int CharConfidence(const OCR_RESULT& r);

class CIDNumber {
public:
    CIDNumber() {}
    ~CIDNumber() {}

    // Keeps the first unit that can be made valid.
    void CheckIDNumber(COutPutResult& field);
    // 1 when the characters were made or found valid. mode 1 or 2 picks the
    // list of confusions tried.
    int ModifyIDNumber(std::vector<OCR_RESULT>& chars, int mode);
    int VerifyIDNumber(const std::vector<OCR_RESULT>& chars, int first, int last);
    int ConfirmDateCorrect(std::vector<OCR_RESULT>& chars);
};

class hk_id_number_verify {
public:
    hk_id_number_verify() {}
    ~hk_id_number_verify() {}

    int process(COutPutResult& field);
    // True when a number with a valid check character was found among the
    // candidates; the characters then become that number.
    bool verifyEx(std::vector<OCR_RESULT>& chars);
};

class CSIDIssueExpiryDate {
public:
    CSIDIssueExpiryDate() {}
    ~CSIDIssueExpiryDate() {}

    // -1 unless the first unit holds 17 characters (two dates of eight
    // digits and a separator) or 11 (a date, a separator, "长期").
    int CheckSIDIssueExpiryDate(COutPutResult& field);
    int CheckDateFormat(COutPutResult& field);
    int CheckYear(COutPutResult& field);
    int CheckMonth(COutPutResult& field);
    int CheckDay(COutPutResult& field);
    int CheckYearEx(COutPutResult& field, int a, int b);
    int CheckMonthEx(COutPutResult& field, int a, int b);
    int CheckDayEx(COutPutResult& field, int a, int b);
    int CheckIssueExpiryDate(COutPutResult& field);
    int CheckIssueExpiryYear(COutPutResult& field);
    int CheckIssueExpiryMonth(COutPutResult& field);
    int CheckIssueExpiryDay(COutPutResult& field);
};

}  // namespace libPelvarodinex
