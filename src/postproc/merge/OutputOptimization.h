#pragma once
// The merge-rule engine: after the output fields are formatted, the
// template's CMergeUnit rules run in list order and copy, cut, insert,
// validate or exchange texts of the card, each by its operation code.
#include <vector>

#include "postproc/merge/ChineseCommercialCode.h"
#include "postproc/merge/Vehicle.h"
#include "stdstr/StdStr.h"
#include "template/files/IDCardTemplate.h"

namespace libPelvarodinex {

class COutputOptimizationProcess {
public:
    COutputOptimizationProcess() {}
    ~COutputOptimizationProcess() {}

    // 0 without a template, else 1; every rule runs, whatever it answers.
    int MergeProcess(CIDCardTemplate& cardTemplate, CStdStr<wchar_t> dataDirectory);
    // 1 applied, 0 not applicable (also for codes 3, 9, 34 and unlisted ones).
    int MergeUnitProcess(const CMergeUnit& rule, CStdStr<wchar_t> dataDirectory);
    // The commercial codes and the vehicle types; the dictionary lines stay.
    void Free();

    // Text operations.
    int ReplaceUnit(const CMergeUnit& rule);
    int InsertUnit(const CMergeUnit& rule);
    int InsertString(const CMergeUnit& rule);
    int ConditionReplace(const CMergeUnit& rule);
    int ConditonMatchReplace(const CMergeUnit& rule);
    int ConditionReplaceString(const CMergeUnit& rule);
    int UpperUniTString(const CMergeUnit& rule);
    int ConditonMatchDelete(const CMergeUnit& rule);
    int ConditonMatchDeleteSpecifiedChar(const CMergeUnit& rule);
    int ConditionMatchUpperUnit(const CMergeUnit& rule);
    int TrimUnitLeft(const CMergeUnit& rule);
    int TrimUnitRight(const CMergeUnit& rule);
    int VerifyUnitByStrMatch(const CMergeUnit& rule);
    int ConditionUpperUnit(const CMergeUnit& rule);
    int InsertFromStartPos(const CMergeUnit& rule);
    int InsertFromEndPos(const CMergeUnit& rule);
    int ReplacePartialStringByMeetMatchRate(const CMergeUnit& rule);
    int DeriveBothSideResultInText(const CMergeUnit& rule);
    int CheckCHNPassportAddress(const CMergeUnit& rule, CStdStr<wchar_t>& dataDirectory);
    int filterByCharset(const CMergeUnit& rule);
    int ReplaceString(const CMergeUnit& rule);
    int ConditionUnemptyReplace(const CMergeUnit& rule);
    int delete_content_before_detiction(const CMergeUnit& rule);
    int delete_content_after_detiction(const CMergeUnit& rule);
    int DeleteFromEndPos(const CMergeUnit& rule);

    // Date operations.
    int ProcessDate(const CMergeUnit& rule);
    int ProcessChnDate(const CMergeUnit& rule);
    int ProcessBirth(const CMergeUnit& rule);
    int ProcessNewPPIssueDate(const CMergeUnit& rule);
    int OperateVehicleDate(const CMergeUnit& rule);
    int OperateDrivingDate(const CMergeUnit& rule);
    int OperateVehicle2Date(const CMergeUnit& rule);
    int OperateDrivingDate2(const CMergeUnit& rule);
    int CheckDateCentury(const CMergeUnit& rule);
    int CheckDate(const CMergeUnit& rule);

    // Identity-number operations.
    int OperateSex(const CMergeUnit& rule);
    int IDCheckAddressProcess(const CMergeUnit& rule, CStdStr<wchar_t> dataDirectory);
    int SIDCardBirthIDNumber(const CMergeUnit& rule);
    int SIDCardReplaceHanzi(const CMergeUnit& rule);
    int SIDCardRReplaceDate(const CMergeUnit& rule);

    // Vehicle and commercial-code operations.
    int OperateExchangeResult(const CMergeUnit& rule);
    int SelectMaxMatchVehicleType(const CMergeUnit& rule, CStdStr<wchar_t>& dataDirectory);
    int transChineseCommercialCode(const CMergeUnit& rule, CStdStr<wchar_t>& dataDirectory);
    int correctChineseByCommercialCode(const CMergeUnit& rule, CStdStr<wchar_t>& dataDirectory);

    // Support operations.
    // Offset at which the shorter text matches the longer one at most
    // positions (count); -1 when nothing matches.
    int GetMaxMatchPos(CStdStr<wchar_t>& a, CStdStr<wchar_t>& b, int& count);
    // 1 - edit distance / longer length; 0 when either is empty.
    double CalSimilarityOnTwoString(CStdStr<wchar_t> a, CStdStr<wchar_t> b);
    // Once: 1 at once when the list holds lines; 0 when the file cannot be
    // opened. Lines end with CR LF; a last line without one is dropped.
    int ReadDictionaryFile(const CStdStr<wchar_t>& path, std::vector<CStdStr<wchar_t>>& lines);
    // 1 when the 18 values (character - '0') form a valid identity number.
    int CorrentIDNumber(int* values);
    // 1 for the shape YYYY-MM-DD with plausible digits.
    int isDateYYYYMMDD(CStdStr<wchar_t>& text);
    // 1 when a vehicle-manufacturer prefix starts within the first three
    // characters.
    int IsFind(CStdStr<wchar_t> text);

private:
    // A text of the card named by (kind, index); `text` null when missing.
    struct Ref {
        CStdStr<wchar_t>* text = nullptr;
        int kind = 0;
        COutPutResult* field = nullptr;
        CRecogUnit* unit = nullptr;
        int unitPos = -1;
    };
    // Kinds 4 and 2; kind 5 too when allowed.
    Ref FindRef(int kind, int index, bool allowRaw = false);
    Ref Src(const CMergeUnit& rule) { return FindRef(rule.nSrcUnitType, rule.nSrcUnitIndex); }
    Ref Dest(const CMergeUnit& rule) { return FindRef(rule.nDestUnitType, rule.nDestUnitIndex); }
    COutPutResult* FieldByIndex(int index);
    // The same edit goes to S when asked, S exists and is another text.
    static bool Synchronous(const CMergeUnit& rule, const Ref& src, const Ref& dst) {
        return rule.bSynchronous == 1 && src.text && src.text != dst.text;
    }

    CIDCardTemplate* m_pTemplate = nullptr;
    std::vector<CStdStr<wchar_t>> m_vecDictLines;
    CChineseCommercialCode m_commercialCode;
    CVehicle m_vehicle;
};

}  // namespace libPelvarodinex
