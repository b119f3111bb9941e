#pragma once
// A template with numbered output fields and units for the merge rules,
// and a rule builder.
#include <string>
#include <vector>

#include "postproc/merge/OutputOptimization.h"
#include "support/TestSupport.h"
#include "util/Commanfunc.h"

namespace pxtest {

struct MergeCard {
    libPelvarodinex::CIDCardTemplate card;

    // Field nIndex = index, appended in order.
    libPelvarodinex::COutPutResult& Field(int index, const std::wstring& text, int recogType = 20) {
        libPelvarodinex::COutPutResult field;
        field.nIndex = index;
        field.strResult = text;
        field.cellRecogType = recogType;
        card.vecOutPutResult.push_back(field);
        return card.vecOutPutResult.back();
    }
    libPelvarodinex::CRecogUnit& Unit(int index, const std::wstring& text) {
        libPelvarodinex::CRecogUnit unit;
        unit.nIndex = index;
        unit.strRecogResult = text;
        card.vecRecogUnit.push_back(unit);
        return card.vecRecogUnit.back();
    }
    std::wstring Text(int index) const {
        for (const auto& f : card.vecOutPutResult)
            if (f.nIndex == index) return f.strResult;
        return L"<none>";
    }
};

inline libPelvarodinex::CMergeUnit Rule(int op, int srcKind, int srcIndex, int dstKind, int dstIndex) {
    libPelvarodinex::CMergeUnit rule;
    rule.nOperateType = op;
    rule.nSrcUnitType = srcKind;
    rule.nSrcUnitIndex = srcIndex;
    rule.nDestUnitType = dstKind;
    rule.nDestUnitIndex = dstIndex;
    return rule;
}

// The data directory as the engine hands it over: with its final '/'.
inline CStdStringW DataDir(const TempDir& dir) {
    return CCommanfuncIDCard::s2ws(dir.path() + "/");
}

}  // namespace pxtest

namespace pxtest {

// One rule on the card; the rule's own answer.
inline int ApplyRule(libPelvarodinex::COutputOptimizationProcess& engine, MergeCard& c,
                     const libPelvarodinex::CMergeUnit& rule,
                     const CStdStringW& dataDir = CStdStringW()) {
    c.card.vecMergeUnit.clear();
    engine.MergeProcess(c.card, dataDir);
    return engine.MergeUnitProcess(rule, dataDir);
}

}  // namespace pxtest
