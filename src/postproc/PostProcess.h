#pragma once
// Post-processing of one recognised card: gathers the template's
// recognition units into its output fields, runs each field's checker by
// type code, repairs the machine-readable-zone lines, computes field
// rectangles and confidences, fills derived fields, sorts and formats the
// fields and applies the merge rules; then judges credibility and answers
// the result queries.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "stdstr/StdStr.h"
#include "template/files/IDCardTemplate.h"
#include "template/records/OutPutResult.h"
#include "util/Types.h"

namespace libPelvarodinex {

// A pattern pair (line 1, line 2) with its similarity score.
typedef std::pair<std::vector<std::wstring>, int> MRZPatternScore;

class CPostProcess {
public:
    CPostProcess();
    ~CPostProcess();
    CPostProcess(const CPostProcess&) = delete;
    CPostProcess& operator=(const CPostProcess&) = delete;

    // Sets 4 and 6 answer in English.
    int m_nTemplateSet = 0;
    // 1 English, anything else local.
    int m_nLanguage = 0;

    // The field checkers that live as long as the post-processor, in one
    // owned block (PostProcessCheckers.h).
    struct Checkers;
    std::unique_ptr<Checkers> m_checkers;

    // Directory of the last RecogResultProcess or CheckRecogResult; a
    // dictionary path is this directly followed by the file name.
    CStdStr<wchar_t> m_strDataDirectory;
    std::vector<MRZPatternScore> m_vecCandidate;
    // Line-1 and line-2 patterns per (main kind, sub kind).
    std::map<std::pair<int, int>, std::vector<std::wstring>> m_mapStrictPattern;
    // Looser pair per strict pair, used as field patterns of the repair.
    std::map<std::vector<std::wstring>, std::vector<std::wstring>> m_mapRelaxedPattern;

    // Always 1; the int is not used.
    int RecogResultProcess(CIDCardTemplate& tmpl, CStdStr<wchar_t> dataDirectory, int unused);
    // 0 credible; -1 a weak or empty main field, -2 an identity number,
    // -3 an MRZ document letter, -4 an MRZ check digit.
    int CheckRecogResult(CIDCardTemplate& tmpl, CStdStr<wchar_t> dataDirectory, int documentKind);

    // Queries on sorted fields: 0 copied, 1 buffer too short (length then
    // gives the text's), 3 no such field. length counts the characters
    // the buffer holds besides the terminating zero.
    int GetRecogResult(std::vector<COutPutResult>& fields, int index, wchar_t* buffer, int& length);
    int GetFieldName(std::vector<COutPutResult>& fields, int index, int english, wchar_t* buffer, int& length);
    int GetFieldAttribute(std::vector<COutPutResult>& fields, int index);
    int GetFieldConf(std::vector<COutPutResult>& fields, int index);
    // 0 written, 2 written but empty, 1 not a text field, 3 or 4 no such field.
    int GetRecogFieldPos(std::vector<COutPutResult>& fields, int index, int& left, int& top, int& right,
                         int& bottom);
    int GetOcrResult(std::vector<COutPutResult>& fields, int index, std::vector<OCR_RESULT>& out);
    // -1 without a document kind; else 0 copied or 1 too short, with the
    // length rule of GetRecogResult.
    int GetIDCardName(CIDCardTemplate& tmpl, int english, wchar_t* buffer, int& length);
    int SplitChnAddress(const wchar_t* address, wchar_t* out, int length);
    // Frees the word lists that are read again on their next use.
    void FreeDicData();

    // Passport or visa line 2 (44 or 36 characters): -1 wrong length;
    // 0 pass; 1 number, 2 birth, 3 expiry, 4 optional data, 5 composite;
    // 7 a 36-character line that passes.
    int CheckMRZ2(const wchar_t* line);
    // Lines 1 and 2 of a three-line zone joined: -1 not 60 characters;
    // 0 pass; 1 number or birth, 2 expiry, 3 composite.
    int CheckTD1(const wchar_t* text);
    // 0 valid; -1 empty or not 15 or 18 long; -2 a fault; -3 one pair
    // three times at the start.
    int CheckSecondIDNumber(CStdStr<wchar_t> number);

    // Steps of RecogResultProcess.
    int GetRecogUnitRect(std::vector<COutPutResult>& fields);
    void SpecialFieldProcess(CIDCardTemplate& tmpl, std::vector<COutPutResult>& fields);
    int calcFieldConfidence(std::vector<COutPutResult>& fields);
    int GetDeriveUnitContent(CIDCardTemplate& tmpl);
    int DeriveUnit2OutputUnit(CIDCardTemplate& tmpl);
    int SortOutPutResult(std::vector<COutPutResult>& fields);
    int FormatOutputUnit(std::vector<COutPutResult>& fields);
    void SexPostProcess(std::vector<COutPutResult>& fields);
    int PostprocessCHNPassportAuthority(COutPutResult& field);

    static bool CompareResultOrder(const COutPutResult& a, const COutPutResult& b);
    static bool ComparePatternScore(const MRZPatternScore& a, const MRZPatternScore& b);

private:
    void ScoreTravelLines(std::vector<COutPutResult>& fields, int line1, int line2, int passportLine2);
    bool EnglishOutput() const;
};

}  // namespace libPelvarodinex
