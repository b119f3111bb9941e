#pragma once
// One classifier read from a classifier file: its filters in file order and
// its class templates, split by whether they are enabled.
#include <set>
#include <string>
#include <vector>

#include "engine/classify/ClassTemplate.h"
#include "engine/classify/ClassifierFilters.h"
#include "template/records/CardID.h"
#include "template/steps/RawImagePlus.h"

namespace libPelvarodinex {

class CProcess;

class CClassifierLight {
public:
    // Room of the file's UTF-8 path, the terminating zero included.
    static constexpr int kPathBytes = 1024;
    // The model ClassifyCCJR predicts with.
    static constexpr int kCCJRModel = 101;

    CClassifierLight() = default;
    ~CClassifierLight() { Free(); }
    CClassifierLight(const CClassifierLight&) = delete;
    CClassifierLight& operator=(const CClassifierLight&) = delete;

    // directory + file: 0; -1 not loadable (or its UTF-8 path does not fit),
    // -2 no "Classifier" root, -3 the filter list failed, -4 no
    // "TemplateList" where one is read (mrz, or nPlatform 2).
    int Init(const wchar_t* directory, const wchar_t* file, int templateSet, bool mrz);
    // 0; -1 no "FilterList", -2 an unknown filter type, -3 a filter's Init
    // failed (both free the classifier).
    int ReadFilters(CMarkup& xml, int templateSet);
    // 0; -1 no "TemplateList". Stops quietly at the first template that
    // fails to read.
    int ReadTemplates(CMarkup& xml, int templateSet);
    void RemoveDuplicatesMainID();
    // 1 when the main ID is among the kinds' main IDs, else 0.
    int isHit(const CardID& card, const std::vector<CID>& kinds) const;
    int isHit(const CIDClassTemplate* classTemplate, const std::vector<CID>& kinds) const;
    void Free();

    // General classification: 0 decided.
    int Classify(std::vector<CRawImagePlus>& images, CProcess& engine, std::vector<CID>& kinds, int& mainID,
                 int& subID);
    // 0 decided; 1 decided, the general classifier should run; -1 no kinds;
    // -2 no verdict among the kinds, or a filter's error.
    int ClassifyMRZCard(std::vector<CRawImagePlus>& images, CProcess& engine, std::vector<CID>& kinds, int& mainID,
                        int& subID);
    // First model filter, model 101: 0 decided; 1 no prediction; -4 no such
    // filter.
    int ClassifyCCJR(std::vector<CRawImagePlus>& images, CProcess& engine, int& mainID, int& subID);

    // One filter over the candidates with a fresh verdict and a copy of the
    // kinds; in classifier mode 2 a size filter's outcome is checked: -6 it
    // failed, -2 no first candidate or feature, -3 a feature no filter
    // serves.
    int RunFilter(CIDClassifierBase* filter, std::vector<CIDClassTemplate*>& candidates,
                  std::vector<CRawImagePlus>& images, CProcess& engine, const std::vector<CID>& kinds,
                  CardID& verdict);

    std::vector<CIDClassifierBase*> m_vecFilters;
    std::vector<CIDClassTemplate*> m_vecEnabledTemplates;
    std::vector<CIDClassTemplate*> m_vecDisabledTemplates;
    std::set<int> m_setMainID;
    std::wstring m_strKernalDir;
    int m_nRotate = 0;
    bool m_bMRZ = false;
    int m_nPlatform = 0;
};

}  // namespace libPelvarodinex
