#pragma once
// Vehicle identification numbers, engine numbers and registration dates of
// Chinese vehicle documents.
#include <map>
#include <vector>

#include "stdstr/StdStr.h"
#include "template/files/IDCardTemplate.h"
#include "template/records/OutPutResult.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CVINProcessor {
public:
    CVINProcessor();

    // 1 when a VIN was found or nothing more is to do, else CheckEngineNumber.
    int ProcessVIN(CIDCardTemplate& tmpl, std::vector<COutPutResult>& fields, int n);
    // 0 when the field has no characters, else 1.
    int ProcessEngineNo(CIDCardTemplate& tmpl, std::vector<COutPutResult>& fields, int n);
    // 0 with fewer than 6 characters or digits, else 1.
    int ProcessDate(CIDCardTemplate& tmpl, std::vector<COutPutResult>& fields, int n);

    int CheckRule(std::vector<OCR_RESULT>& chars);
    int processMoreThen17(std::vector<OCR_RESULT>& chars);
    int processSpecialLetters(std::vector<OCR_RESULT>& chars);
    int CheckModel(std::vector<COutPutResult>& fields, COutPutResult& target);
    int CheckEngineNumber(std::vector<COutPutResult>& fields, COutPutResult& target);
    int CheckEngineNoStart(std::vector<COutPutResult>& fields, std::vector<OCR_RESULT>& chars);

private:
    std::map<wchar_t, int> m_mapValue;
    std::vector<CStdStr<wchar_t>> m_vecPrefix;
};

}  // namespace libPelvarodinex
