/*
 * Loads a classifier from an XML file and runs its filters in file order over the enabled
 * templates. Init builds the filters and templates, which the object owns until Free. Classify and
 * ClassifyMRZCard pass one candidate list from filter to filter through RunFilter, so each filter
 * sees what the previous ones left, and the verdict is that of the last filter run. ClassifyCCJR
 * skips the list and asks the first model filter directly.
 */
#include "engine/classify/ClassifierLight.h"

#include "engine/Process.h"
#include "engine/classify/MLClassifier.h"
#include "util/Commanfunc.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

namespace {

// Only main IDs are compared; the sub ID plays no part in a hit.
bool HasMainID(int mainID, const std::vector<CID>& kinds) {
    for (const CID& kind : kinds)
        if (kind.nMainID == mainID) return true;
    return false;
}

}  // namespace

int CClassifierLight::Init(const wchar_t* directory, const wchar_t* file, int templateSet, bool mrz) {
    // Filters and templates of an earlier Init are released first, so the object can be loaded
    // again.
    Free();
    m_bMRZ = mrz;
    m_strKernalDir = directory ? directory : L"";
    const std::wstring path = m_strKernalDir + (file ? file : L"");
    // A path cut to fit would name another file.
    if (CCommanfuncIDCard::WCharToUTF8Char(nullptr, path.c_str(), 0) + 1 > kPathBytes) return -1;
    char utf8[kPathBytes] = {0};
    CCommanfuncIDCard::WCharToUTF8Char(utf8, path.c_str(), kPathBytes);
    CMarkup xml;
    if (!xml.Load(utf8)) return -1;
    xml.ResetMainPos();
    if (!xml.FindElem(L"Classifier")) return -2;
    // The file's value replaces the argument in the member, while the argument itself still
    // decides below whether templates are read. This has to precede ReadFilters, which hands
    // m_bMRZ to the model filters it creates.
    m_bMRZ = ClassifierInt(xml, L"bMRZ") != 0;
    m_nPlatform = ClassifierInt(xml, L"nPlatform");
    xml.IntoElem();
    if (ReadFilters(xml, templateSet) != 0) return -3;
    // Without templates the candidate list starts empty. Size and text filters then return 0 and
    // name nothing, so a verdict can only come from a model filter.
    if (mrz || m_nPlatform == 2) {
        if (ReadTemplates(xml, templateSet) != 0) return -4;
    }
    xml.OutOfElem();
    RemoveDuplicatesMainID();
    return 0;
}

int CClassifierLight::ReadFilters(CMarkup& xml, int templateSet) {
    if (!xml.FindElem(L"FilterList")) return -1;
    xml.IntoElem();
    while (xml.FindElem(L"Filter")) {
        const int index = ClassifierInt(xml, L"Index");
        const int type = ClassifierInt(xml, L"Type");
        const int validThresh = ClassifierInt(xml, L"ValidThresh");
        CIDClassifierBase* filter = nullptr;
        if (type == 1)
            filter = new CSizeClassifier();
        else if (type == 2)
            filter = new CTextClassifier();
        else if (type == 3)
            filter = new CMLClassifierLinux(m_bMRZ);
        // One unknown type rejects the whole classifier, including the filters already read.
        if (!filter) {
            xml.OutOfElem();
            Free();
            return -2;
        }
        xml.IntoElem();
        const int read = filter->Init(m_strKernalDir.c_str(), xml, templateSet);
        xml.OutOfElem();
        // This filter is not in m_vecFilters yet, so Free() would not reach it; it is released by
        // hand before the others.
        if (read != 0) {
            filter->Free();
            delete filter;
            xml.OutOfElem();
            Free();
            return -3;
        }
        // The base parameters are set after Init, so a filter's Init cannot rely on Index, Type or
        // ValidThresh.
        filter->SetBaseParams(index, type, validThresh);
        m_vecFilters.push_back(filter);
    }
    xml.OutOfElem();
    return 0;
}

int CClassifierLight::ReadTemplates(CMarkup& xml, int) {
    if (!xml.FindElem(L"TemplateList")) return -1;
    xml.IntoElem();
    for (;;) {
        CIDClassTemplate* classTemplate = new CIDClassTemplate();
        // The end of the list and a template that cannot be read both end the loop, and the unused
        // object is deleted here because no list owns it yet.
        if (classTemplate->ReadXml(xml) != 0) {
            delete classTemplate;
            break;
        }
        (classTemplate->Enable ? m_vecEnabledTemplates : m_vecDisabledTemplates).push_back(classTemplate);
    }
    xml.OutOfElem();
    return 0;
}

// Collects the main IDs of the enabled templates only, so it has to run again whenever that list
// changes.
void CClassifierLight::RemoveDuplicatesMainID() {
    m_setMainID.clear();
    for (const CIDClassTemplate* classTemplate : m_vecEnabledTemplates) m_setMainID.insert(classTemplate->MainID);
}

int CClassifierLight::isHit(const CardID& card, const std::vector<CID>& kinds) const {
    return HasMainID(card.nMainID, kinds) ? 1 : 0;
}

int CClassifierLight::isHit(const CIDClassTemplate* classTemplate, const std::vector<CID>& kinds) const {
    return classTemplate && HasMainID(classTemplate->MainID, kinds) ? 1 : 0;
}

int CClassifierLight::RunFilter(CIDClassifierBase* filter, std::vector<CIDClassTemplate*>& candidates,
                                std::vector<CRawImagePlus>& images, CProcess& engine, const std::vector<CID>& kinds,
                                CardID& verdict) {
    // The reset keeps a filter that names nothing from passing on the verdict of the filter before
    // it.
    verdict = CardID();
    std::vector<CID> kindsCopy = kinds;
    const int result = filter->Process(candidates, images, engine, kindsCopy, verdict);
    // Outside mode 2, and for filters other than size filters, the filter's own code goes back
    // unchanged.
    if (engine.m_nClassifierMode != 2 || filter->GetType() != 1) return result;
    if (result != 0) return -6;
    // A size filter that ran on no candidates leaves none to look at.
    if (candidates.empty()) return -2;
    const CClassFeatureBase* feature = candidates.front()->GetClassFeature();
    if (!feature) return -2;
    // Index and type must both match: a first feature with Index 2 and Type 3 needs a loaded
    // filter with the same pair, otherwise the result is -3.
    for (const CIDClassifierBase* other : m_vecFilters)
        if (other->GetIndex() == feature->Index && other->GetType() == feature->Type) return 0;
    return -3;
}

int CClassifierLight::Classify(std::vector<CRawImagePlus>& images, CProcess& engine, std::vector<CID>& kinds,
                               int& mainID, int& subID) {
    CStaticTime scope("CClassifierLight::Classify");
    // The pointers are copied so that filters can erase candidates while the member list stays
    // whole for the next call.
    std::vector<CIDClassTemplate*> candidates = m_vecEnabledTemplates;
    CardID verdict;
    for (CIDClassifierBase* filter : m_vecFilters) {
        const int result = RunFilter(filter, candidates, images, engine, kinds, verdict);
        // The first nonzero code ends the run, and the caller's IDs keep their old values.
        if (result != 0) return result;
    }
    if (!m_vecFilters.empty()) {
        // The shared rotation is read only after all filters have run, because the model filter
        // sets it during its own step.
        m_nRotate = CIDClassifierBase::m_nImageRoate;
        mainID = verdict.nMainID;
        subID = verdict.nSubID;
    }
    return 0;
}

int CClassifierLight::ClassifyMRZCard(std::vector<CRawImagePlus>& images, CProcess& engine,
                                      std::vector<CID>& kinds, int& mainID, int& subID) {
    CStaticTime scope("CClassifierLight::ClassifyMRZCard");
    if (kinds.empty()) return -1;
    int enabledHits = 0;
    const CIDClassTemplate* disabledHit = nullptr;
    int disabledHits = 0;
    for (CIDClassTemplate* t : m_vecEnabledTemplates)
        if (isHit(t, kinds)) {
            // Confidences left by an earlier card are cleared on the templates that match the
            // kinds.
            t->nConfidence = 0;
            ++enabledHits;
        }
    for (CIDClassTemplate* t : m_vecDisabledTemplates)
        if (isHit(t, kinds)) {
            t->nConfidence = 0;
            disabledHit = t;
            ++disabledHits;
        }
    if (enabledHits > 0) {
        // The filters see all enabled templates, not just the matching ones; the verdict is
        // checked against the kinds afterwards.
        std::vector<CIDClassTemplate*> candidates = m_vecEnabledTemplates;
        CardID verdict;
        int last = 0;
        for (CIDClassifierBase* filter : m_vecFilters) {
            last = RunFilter(filter, candidates, images, engine, kinds, verdict);
            // A 1 does not stop the run, and a later filter's 0 replaces it, so only the last
            // filter's 1 reaches the caller.
            if (last != 0 && last != 1) return last;
        }
        if (candidates.empty() || !isHit(verdict, kinds)) return -2;
        mainID = verdict.nMainID;
        subID = verdict.nSubID;
        return last == 1 ? 1 : 0;
    }
    // With no enabled match, a disabled template decides only if it is the sole match; with two
    // there is nothing to choose between them.
    if (disabledHits != 1) return -2;
    mainID = disabledHit->MainID;
    subID = disabledHit->SubID;
    return 0;
}

int CClassifierLight::ClassifyCCJR(std::vector<CRawImagePlus>& images, CProcess& engine, int& mainID,
                                   int& subID) {
    CMLClassifier* model = nullptr;
    for (CIDClassifierBase* filter : m_vecFilters)
        if (filter->GetType() == 3) {
            model = dynamic_cast<CMLClassifier*>(filter);
            break;
        }
    if (!model) return -4;
    CardID verdict;
    // Calling ProcessOnce directly fixes the model number, bypassing the choice that Process makes
    // from candidates and mode. The caller's IDs change only on 0.
    const int result = model->ProcessOnce(images, engine, kCCJRModel, verdict);
    if (result == 0) {
        m_nRotate = CIDClassifierBase::m_nImageRoate;
        mainID = verdict.nMainID;
        subID = verdict.nSubID;
    }
    return result;
}

// Each filter's Free runs before any filter is deleted. Clearing the lists makes a repeated call
// harmless, which matters because Init, failed reads and the destructor all come here.
void CClassifierLight::Free() {
    for (CIDClassifierBase* filter : m_vecFilters) filter->Free();
    for (CIDClassifierBase* filter : m_vecFilters) delete filter;
    m_vecFilters.clear();
    for (CIDClassTemplate* classTemplate : m_vecEnabledTemplates) delete classTemplate;
    for (CIDClassTemplate* classTemplate : m_vecDisabledTemplates) delete classTemplate;
    m_vecEnabledTemplates.clear();
    m_vecDisabledTemplates.clear();
    m_setMainID.clear();
}

}  // namespace libPelvarodinex
