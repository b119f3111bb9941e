#pragma once
// Chinese personal names: the four-character name codes of permits, letter
// codes ("CCCC": GBK in hexadecimal with 'A' = 0 ... 'P' = 15) and digit
// codes (GB2312 row and cell); and the repair of a name recognised character
// by character.
#include <vector>

#include "postproc/CharFrequency.h"
#include "stdstr/StdStr.h"
#include "template/records/OutPutResult.h"
#include "template/records/RecogInfo.h"
#include "template/records/RecogType.h"

namespace libPelvarodinex {

class CNameCH : public CCharFrequency {
public:
    CNameCH() {}
    ~CNameCH() {}

    // Letter codes when inFormat is "CCCC", else digit codes. 1 decoded, 0 refused.
    int ProcessNameInfo(const CStdStr<wchar_t>& inFormat, const CStdStr<wchar_t>& text,
                        const CStdStr<wchar_t>& outFormat, CStdStr<wchar_t>& out, RECOGTYPE type);
    int ProcessNameInfoCCCC(const CStdStr<wchar_t>& text, const CStdStr<wchar_t>& outFormat, CStdStr<wchar_t>& out,
                            RECOGTYPE type);
    int ProcessNameInfoDDDD(const CStdStr<wchar_t>& text, const CStdStr<wchar_t>& outFormat, CStdStr<wchar_t>& out,
                            RECOGTYPE type);
    // Both append the character of a four-character group to the
    // zero-terminated `dst`, which must have room for one more character.
    int CharsToGbk(const wchar_t* group, wchar_t* dst);
    int Gb2312ToGbk(const wchar_t* group, wchar_t* dst);
    // Value of a lower-case hexadecimal text (wraps past 32 bits).
    int str16ToNum10(char* text);
    int Power16(int n);

    // 0 when a name line was accepted (or a unit without characters was
    // met), 1 when none could be.
    int CheckName(COutPutResult& field, bool chooseLine);
    // 0 without change when a unit has more than four characters.
    int CheckNameEx(COutPutResult& field);
    // Mean margin of the characters with d0 < d1; 0 without any.
    int cacuRecogConf(const std::vector<OCR_RESULT>& chars);
    // Mean share of the first distance in the candidates' distance sum over
    // first..last; -1 for a bad range, 0 when a character has no distances.
    int ConfirmConfidence(const std::vector<OCR_RESULT>& chars, int first, int last, int& meanDistance);
    // Drops small marks inside a line of more than three characters.
    void eraseMinorityDot(std::vector<OCR_RESULT>& chars);
    // 0 accepted, 1 refused.
    int ModifyName(CRecogInfo& record);
    int CheckFamilyName(OCR_RESULT& character);
    bool IsPass(OCR_RESULT& character);
    void CheckNameByFrequency(std::vector<OCR_RESULT>& chars);
    int EmbellishName(CRecogInfo& record);
};

}  // namespace libPelvarodinex
