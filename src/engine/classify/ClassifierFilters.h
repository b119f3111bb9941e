#pragma once
// The filters of a classifier: by physical size, by recognised text, and by
// a machine-learning model (MLClassifier.h).
#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/classify/ClassTemplate.h"
#include "markup/Markup.h"
#include "template/records/CardID.h"
#include "template/steps/RawImagePlus.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CProcess;

class CIDClassifierBase {
public:
    virtual ~CIDClassifierBase() {}
    // Reads the filter's settings from the cursor inside its "Filter"; 0 or
    // a negative code.
    virtual int Init(const wchar_t* directory, CMarkup& xml, int templateSet) = 0;
    // Narrows the candidates or names the kind in the verdict: 0, or the
    // filter's code.
    virtual int Process(std::vector<CIDClassTemplate*>& candidates, std::vector<CRawImagePlus>& images,
                        CProcess& engine, std::vector<CID>& kinds, CardID& verdict) = 0;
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
    // Keeps the candidates of the size kind nearest the first image's
    // physical size: 0, or -6 when none stays. The verdict is not touched.
    int Process(std::vector<CIDClassTemplate*>& candidates, std::vector<CRawImagePlus>& images, CProcess& engine,
                std::vector<CID>& kinds, CardID& verdict) override;
    void Free() override { vecSizeInfo.clear(); }

    // The physical size, in thousandths of an inch, of an image of
    // width x height pixels at the given resolutions (300 where one is not
    // positive).
    static void PhysicalSize(int width, int height, int xResolution, int yResolution, int64_t& w, int64_t& h);
    // Score of a measured size against a node, 0 to 1000.
    static unsigned Score(int64_t w, int64_t h, const SIZE_INFO_NODE& node);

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
    // Recognises the classification template through the engine and ranks
    // the candidates by their text: 0; -1 nothing recognised, -2 no
    // characters.
    int Process(std::vector<CIDClassTemplate*>& candidates, std::vector<CRawImagePlus>& images, CProcess& engine,
                std::vector<CID>& kinds, CardID& verdict) override;
    void Free() override;

    // The ranking after recognition, on the recognised lines (one per field
    // with characters, none empty): 0.
    int ClassifyLines(std::vector<CIDClassTemplate*>& candidates, std::vector<std::vector<OCR_RESULT>>& lines,
                      CardID& verdict);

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
