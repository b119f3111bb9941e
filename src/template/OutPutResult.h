#pragma once
// Output fields (COutPutResult) with their format (CFormatInfo and its
// replace rules CReplaceChar) and O-versus-0 positions (COand0Classify).
#include <stdint.h>

#include <vector>

#include "markup/Markup.h"
#include "template/RecogType.h"
#include "template/RecogUnit.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CReplaceChar {
public:
    static const CStdStringW mark_CReplaceChar;
    static const CStdStringW mark_vecCReplaceChar;
    static const CStdStringW attrN_oldChar;
    static const CStdStringW attrN_newChar;

    // A run from the first to the last '.' stands for that many arbitrary
    // characters.
    CStdStringW oldChar;
    CStdStringW newChar;

    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // Cleared first; true even when the list is absent.
    bool ReadAllInfo(CMarkup& xml, std::vector<CReplaceChar>& rules);
    int SaveAllInfo(CMarkup& xml, std::vector<CReplaceChar>& rules);
};

class CFormatInfo {
public:
    static const CStdStringW mark_CFormatInfo;
    static const CStdStringW attrN_strInFormat;
    static const CStdStringW attrN_strOutFormat;
    static const CStdStringW attrN_strDefault;

    CStdStringW strInFormat;
    // For names and dates the wanted form; otherwise the acceptable results.
    CStdStringW strOutFormat;
    // Replaces an unacceptable or empty result.
    CStdStringW strDefault;
    std::vector<CReplaceChar> vecReplaceChar;

    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // Formats a field text into out; always 1.
    int FormatChars(CStdStringW text, CStdStringW& out, RECOGTYPE type);
};

class COand0Classify {
public:
    static const CStdStringW mark_COand0Classify;
    static const CStdStringW attrN_strAllIndex;

    // Character positions where O and 0 are told apart.
    CStdStringW strAllIndex;

    // True whether or not the element is there.
    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
};

class COutPutResult {
public:
    static const CStdStringW mark_vecOutPutResult;
    static const CStdStringW mark_OutPutResult;
    static const CStdStringW attrN_nIndex;
    static const CStdStringW attrN_cellName;
    static const CStdStringW attrN_outPutFormat;
    static const CStdStringW attrN_OutputThreshold;
    static const CStdStringW attrN_OutputNumber;
    static const CStdStringW attrN_cellRecogType;
    static const CStdStringW attrN_bFormatResult;
    static const CStdStringW attrN_bRecogOand0;
    static const CStdStringW attrN_bMainField;
    static const CStdStringW attrN_cellNameEng;
    static const CStdStringW attrN_nRejectThresh;
    static const CStdStringW attrN_bCountryCode;
    static const CStdStringW attrN_nContentType;
    static const CStdStringW attrN_bCheckMRZ;

    int32_t nIndex = -1;
    RECOGTYPE cellRecogType = 20;
    // Run time: the field's rectangle in the image.
    tagRECT rcPosition = {0, 0, 0, 0};
    CStdStringW cellName;
    CStdStringW cellNameEng;
    // Run time: the result text.
    CStdStringW strResult;
    // Run time: a field whose flag is false is treated as not available.
    bool bOutput = true;
    int32_t nOutputThreshold = 0;
    int32_t nOutputNumber = 0;
    bool bFormatResult = false;
    bool bRecogOand0 = false;
    bool bMainField = false;
    bool bCheckMRZ = true;
    CFormatInfo formatInfo;
    int32_t nContentType = 1;
    // Run time: 0 when the text is empty.
    int32_t nConfidence = 0;
    int32_t nRejectThresh = 30;
    // Holds the country code that completes a variable document name.
    bool bCountryCode = false;
    // Run time: the units gathered into this field.
    std::vector<CRecogUnit> vecRecogUnit;
    COand0Classify oand0Classify;

    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // The working record's units are cleared after every element.
    bool ReadALLOutPutResult(CMarkup& xml, std::vector<COutPutResult>& fields);
    int SaveALLOutPutResult(CMarkup& xml, std::vector<COutPutResult>& fields);
};

}  // namespace libPelvarodinex
