#pragma once
// The filters of a classifier: by physical size, by recognised text, and by
// a machine-learning model (MLClassifier.h).
#include <string>
#include <utility>
#include <vector>

#include "engine/classify/ClassTemplate.h"
#include "markup/Markup.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CIDClassifierBase {
public:
    virtual ~CIDClassifierBase() {}
    // Reads the filter's settings from the cursor inside its "Filter"; 0 or
    // a negative code.
    virtual int Init(const wchar_t* directory, CMarkup& xml, int templateSet) = 0;
    virtual void Free() {}
    int GetIndex() const { return Index; }
    int GetType() const { return Type; }
    void SetBaseParams(int index, int type, int validThresh) {
        Index = index;
        Type = type;
        ValidThresh = validThresh;
    }

    // Upside-down verdict of the last model prediction: 0 or 2.
    static int m_nImageRoate;

    int ValidThresh = 0;
    int Index = 0;
    int Type = 0;
};

struct SIZE_INFO_NODE {
    int Type = 0;
    // Thousandths of an inch.
    int Width = 0;
    int Height = 0;
};

class CSizeClassifier : public CIDClassifierBase {
public:
    // "SizeInfoList": -1 when absent.
    int Init(const wchar_t* directory, CMarkup& xml, int templateSet) override;
    void Free() override { vecSizeInfo.clear(); }

    std::vector<SIZE_INFO_NODE> vecSizeInfo;
};

struct CANDIDATE_TPL_INFO {
    int Type = 0;
    std::vector<std::wstring> vecTextLine;
};

class CTextClassifier : public CIDClassifierBase {
public:
    // "RecogInfo" (-1 when absent) and "ClassInfoList" (-2).
    int Init(const wchar_t* directory, CMarkup& xml, int templateSet) override;
    void Free() override;

    // Score of the pattern lines against the recognised lines (line j has
    // lengths[j] characters), truncated and also stored in the pair.
    int CalcSimilarity(std::pair<std::vector<std::wstring>, int>& classInfo, const std::vector<OCR_RESULT*>& lines,
                       const std::vector<int>& lengths);
    // The best score over the feature's groups; 0 without groups.
    int CalcSimilarity(const CTextInfoFeature& feature, const std::vector<OCR_RESULT*>& lines,
                       const std::vector<int>& lengths);
    // Higher confidence first.
    static bool CompareConf(const CIDClassTemplate* a, const CIDClassTemplate* b) {
        return a->nConfidence > b->nConfidence;
    }

    int nRecogMainID = 0;
    int nRecogSubID = 0;
    std::vector<int> vecValidFieldIndex;
    std::vector<CANDIDATE_TPL_INFO> vecCandidate;
};

}  // namespace libPelvarodinex
