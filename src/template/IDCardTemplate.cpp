/*
 * Turns template XML into ready-to-use templates and fills the lists of template paths, cards and
 * regions. ReadIDCardTemplate reuses one working template: ReadSingleTemplate loads an element
 * into it, then Expand merges the variants into it one after another and stores a copy for each,
 * so a file gives a list of groups. The readers of the path, card and region lists demand a
 * current path, which SetCurrentPath has to store beforehand; ReadIDCardTemplate does without it.
 * Copying goes through CopyFrom, on which Expand depends to restore the template between two
 * variants.
 */
#include "template/IDCardTemplate.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include "template/TemplateValues.h"
#include "util/Commanfunc.h"

namespace libPelvarodinex {

const CStdStringW CSubTemplate::mark_SubTemplate = L"CSubTemplate";
const CStdStringW CSubTemplate::mark_vecSubTemplate = L"vecSubTemplate";
const CStdStringW CSubTemplate::attrN_nSubID = L"nSubID";
const CStdStringW CSubTemplate::attrN_chDocumentName = L"chDocumentName";
const CStdStringW CSubTemplate::attrN_engDocumentName = L"engDocumentName";
const CStdStringW CSubTemplate::attrN_bVariableName = L"bVariableName";

const CStdStringW CIDCardTemplate::mark_Template = L"CIDCardTemplate";
const CStdStringW CIDCardTemplate::mark_IDCARD = L"IDCARD";
const CStdStringW CIDCardTemplate::mark_CardInfo = L"CardInfo";
const CStdStringW CIDCardTemplate::mark_vecSubTemplate = L"vecSubTemplate";
const CStdStringW CIDCardTemplate::mark_TemplatePath = L"TemplatePath";
const CStdStringW CIDCardTemplate::attrN_nMainDocumentID = L"nMainDocumentID";
const CStdStringW CIDCardTemplate::attrN_chDocumentName = L"chDocumentName";
const CStdStringW CIDCardTemplate::attrN_imageSizeType = L"imageSizeType";
const CStdStringW CIDCardTemplate::attrN_engDocumentName = L"engDocumentName";
const CStdStringW CIDCardTemplate::attrN_bVariableName = L"bVariableName";

namespace {

// Longer names are cut to what the field holds.
void SetName(wchar_t* field, const CStdStringW& text) {
    // One place is kept for the terminator: of a name with 300 characters the first 254 are kept,
    // and field[254] becomes the zero.
    const size_t n = std::min<size_t>(text.size(), kDocumentNameSize - 1);
    std::wmemcpy(field, text.c_str(), n);
    field[n] = L'\0';
}

// The whole path in UTF-8, however long.
bool LoadFile(CMarkup& xml, const wchar_t* path) {
    const std::string utf8 = CCommanfuncIDCard::ws2s(std::wstring(path));
    return xml.Load(utf8.c_str());
}

}  // namespace

// ---- CSubTemplate

CSubTemplate::CSubTemplate() {
    chDocumentName[0] = L'\0';
    engDocumentName[0] = L'\0';
}

// False means that no further element was found, which ends the loop in ReadAllSubTemplate. The
// list readers are members of the record classes, so a local object is needed just to call them;
// the results go into the vectors passed.
bool CSubTemplate::ReadSubTemplate(CMarkup& xml) {
    if (!xml.FindElem(mark_SubTemplate)) return false;
    nSubID = AttribInt(xml, attrN_nSubID);
    SetName(chDocumentName, xml.GetAttrib(attrN_chDocumentName));
    SetName(engDocumentName, xml.GetAttrib(attrN_engDocumentName));
    FlagFirstCharOne(xml.GetAttrib(attrN_bVariableName), bVariableName);
    // Must be paired with the OutOfElem below: the lists are children of this element, while the
    // caller's next search has to go on among its siblings.
    xml.IntoElem();
    CRegion region;
    region.ReadAllRegionInfo(xml, vecRegion);
    CDeriveUnit derive;
    derive.ReadAllInfo(xml, vecDeriveUnit);
    CAnchor anchor;
    anchor.ReadAllAnchors(xml, vecAnchor);
    CMergeUnit merge;
    merge.ReadAllInfo(xml, vecMergeUnit);
    COutPutResult output;
    output.ReadALLOutPutResult(xml, vecOutPutResult);
    xml.OutOfElem();
    return true;
}

// ---- CIDCardTemplate

CIDCardTemplate::CIDCardTemplate() {
    chDocumentName[0] = L'\0';
    engDocumentName[0] = L'\0';
}

CIDCardTemplate::CIDCardTemplate(const CIDCardTemplate& other) { CopyFrom(other); }

CIDCardTemplate& CIDCardTemplate::operator=(const CIDCardTemplate& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

CIDCardTemplate::~CIDCardTemplate() {}

// Copies field by field, so a field added to the class must be added here as well; otherwise the
// copies that Expand stores would hold only its default value.
void CIDCardTemplate::CopyFrom(const CIDCardTemplate& other) {
    nMainDocumentID = other.nMainDocumentID;
    nSubID = other.nSubID;
    std::wmemcpy(chDocumentName, other.chDocumentName, kDocumentNameSize);
    std::wmemcpy(engDocumentName, other.engDocumentName, kDocumentNameSize);
    imageSizeType = other.imageSizeType;
    bReConverted = other.bReConverted;
    bReConvertedEx = other.bReConvertedEx;
    vecAutoProcess = other.vecAutoProcess;
    vecProcessImage = other.vecProcessImage;
    vecRegion = other.vecRegion;
    vecSubTemplate = other.vecSubTemplate;
    vecDeriveUnit = other.vecDeriveUnit;
    vecAnchor = other.vecAnchor;
    vecOutPutResult = other.vecOutPutResult;
    vecRecogUnit = other.vecRecogUnit;
    vecMergeUnit = other.vecMergeUnit;
    vecDetectTextLine = other.vecDetectTextLine;
    bVariableName = other.bVariableName;
}

int CIDCardTemplate::SetCurrentPath(const CStdStringW& path) {
    m_strCurrentPath = path;
    return 0;
}

int CIDCardTemplate::ReadTemplateList(const wchar_t* path, std::vector<CProcessImage>& steps,
                                      std::vector<CStdStringW>& paths) {
    CMarkup xml;
    // The null test has to come first, because LoadFile builds a std::wstring from the pointer,
    // which is undefined for null. A file that cannot be loaded is reported before a missing
    // current path.
    if (!path || !LoadFile(xml, path)) return -1;
    if (m_strCurrentPath.empty()) return -2;
    xml.ResetMainPos();
    if (xml.FindElem(mark_IDCARD)) {
        xml.IntoElem();
        CProcessImage step;
        step.ReadAllProcessInfo(xml, steps);
        while (xml.FindElem(mark_TemplatePath)) paths.push_back(m_strCurrentPath + xml.GetData());
        xml.OutOfElem();
    }
    // Looks at the whole list, so paths the caller already had in it also give 0.
    return paths.empty() ? -3 : 0;
}

// On false this template is left untouched. nSubID is not read here; Expand sets it afterwards in
// both of its branches.
bool CIDCardTemplate::ReadSingleTemplate(CMarkup& xml) {
    if (!xml.FindElem(mark_Template)) return false;
    nMainDocumentID = AttribInt(xml, attrN_nMainDocumentID);
    SetName(chDocumentName, xml.GetAttrib(attrN_chDocumentName));
    SetName(engDocumentName, xml.GetAttrib(attrN_engDocumentName));
    FlagFirstCharOne(xml.GetAttrib(attrN_bVariableName), bVariableName);
    imageSizeType = AttribInt(xml, attrN_imageSizeType);
    xml.IntoElem();
    CAutoProcess autoProcess;
    autoProcess.ReadVecAutoProcess(xml, vecAutoProcess);
    CProcessImage step;
    step.ReadAllProcessInfo(xml, vecProcessImage);
    CDetectTextLine detector;
    detector.ReadAllInfo(xml, vecDetectTextLine);
    CRegion region;
    region.ReadAllRegionInfo(xml, vecRegion);
    CDeriveUnit derive;
    derive.ReadAllInfo(xml, vecDeriveUnit);
    CAnchor anchor;
    anchor.ReadAllAnchors(xml, vecAnchor);
    COutPutResult output;
    output.ReadALLOutPutResult(xml, vecOutPutResult);
    CMergeUnit merge;
    merge.ReadAllInfo(xml, vecMergeUnit);
    ReadAllSubTemplate(xml);
    xml.OutOfElem();
    return true;
}

int CIDCardTemplate::ReadAllSubTemplate(CMarkup& xml) {
    // Cleared before the search, so a template without this element has no variants and Expand
    // takes its single-copy branch.
    vecSubTemplate.clear();
    if (!xml.FindElem(mark_vecSubTemplate)) return 1;
    xml.IntoElem();
    for (;;) {
        // A new object for each round, so nothing of the preceding variant can remain in the next
        // one.
        CSubTemplate sub;
        if (!sub.ReadSubTemplate(xml)) break;
        vecSubTemplate.push_back(sub);
    }
    xml.OutOfElem();
    return 1;
}

int CIDCardTemplate::SaveSingleTemplate(CMarkup&) { return 1; }

// Has to stay a strict comparison, as the standard sorts require. Regions with the same order
// count as equivalent, and the stable sort then keeps their sequence.
bool CIDCardTemplate::CompareRegionOrder(const CRegion& a, const CRegion& b) {
    return a.nProcessOrder < b.nProcessOrder;
}

// Regions and output fields of a variant are matched to the template's by nIndex, while its other
// lists are simply appended. With variants present, this object ends up holding the last merged
// one, so the caller has to read a new element into it before expanding again.
void CIDCardTemplate::Expand(std::vector<std::vector<CIDCardTemplate>>& groups) {
    std::vector<CIDCardTemplate> group;
    if (vecSubTemplate.empty()) {
        nSubID = 1;
        std::stable_sort(vecRegion.begin(), vecRegion.end(), CompareRegionOrder);
        group.push_back(*this);
        groups.push_back(group);
        return;
    }
    // The loop overwrites this object, including its own vecSubTemplate, so both the starting
    // values and the list being walked must come from a separate copy.
    const CIDCardTemplate saved(*this);
    for (const CSubTemplate& source : saved.vecSubTemplate) {
        // A private copy, because regions that replace a template region are erased from it below.
        CSubTemplate sub = source;
        *this = saved;
        nSubID = sub.nSubID;
        // The Chinese name decides for both: a variant that gives only an English name keeps the
        // two names of the template.
        if (sub.chDocumentName[0] != L'\0') {
            std::wmemcpy(chDocumentName, sub.chDocumentName, kDocumentNameSize);
            std::wmemcpy(engDocumentName, sub.engDocumentName, kDocumentNameSize);
        }
        bVariableName = sub.bVariableName;
        // The variants are already being merged, so the stored copies do not carry the list along.
        vecSubTemplate.clear();
        // A sub-template region replaces at most one template region.
        for (CRegion& region : vecRegion) {
            // With template regions 1 and 2 and variant regions 2 and 5, region 2 is replaced and
            // erased from the variant, and 5 is left to be appended: 1, 2, 5. If the variant has
            // two regions with index 2 and the template one, the second is appended as an
            // additional region.
            for (auto it = sub.vecRegion.begin(); it != sub.vecRegion.end(); ++it) {
                if (it->nIndex != region.nIndex) continue;
                region = *it;
                // The erase invalidates the iterator, so the inner loop must be left at once.
                sub.vecRegion.erase(it);
                break;
            }
        }
        // Output fields are replaced, never added.
        for (const COutPutResult& field : sub.vecOutPutResult)
            for (COutPutResult& mine : vecOutPutResult)
                if (mine.nIndex == field.nIndex) mine = field;
        // From here on the lists are joined without comparing indexes, so template entries come
        // before those of the variant and neither displaces the other.
        vecDetectTextLine.insert(vecDetectTextLine.end(), sub.vecDetectTextLine.begin(), sub.vecDetectTextLine.end());
        // Only the regions that replaced nothing are still in the variant's list.
        vecRegion.insert(vecRegion.end(), sub.vecRegion.begin(), sub.vecRegion.end());
        vecDeriveUnit.insert(vecDeriveUnit.end(), sub.vecDeriveUnit.begin(), sub.vecDeriveUnit.end());
        vecAnchor.insert(vecAnchor.end(), sub.vecAnchor.begin(), sub.vecAnchor.end());
        vecMergeUnit.insert(vecMergeUnit.end(), sub.vecMergeUnit.begin(), sub.vecMergeUnit.end());
        // Sorted after the merge, since both replaced and appended regions may bring a different
        // nProcessOrder.
        std::stable_sort(vecRegion.begin(), vecRegion.end(), CompareRegionOrder);
        group.push_back(*this);
    }
    groups.push_back(group);
}

int CIDCardTemplate::ReadIDCardTemplate(const wchar_t* path, std::vector<std::vector<CIDCardTemplate>>& groups,
                                        std::vector<CProcessImage>& steps) {
    // As 0 is also returned for a null path or a missing root, a caller has to look at the groups
    // to learn whether a template was read.
    if (!path) return 0;
    CMarkup xml;
    if (!LoadFile(xml, path)) return -1;
    xml.ResetMainPos();
    if (!xml.FindElem(mark_IDCARD)) return 0;
    xml.IntoElem();
    CProcessImage step;
    step.ReadAllProcessInfo(xml, steps);
    // One object serves all elements; the groups hold copies, so reading the next element does not
    // change them.
    CIDCardTemplate working;
    while (working.ReadSingleTemplate(xml)) working.Expand(groups);
    xml.OutOfElem();
    return 0;
}

int CIDCardTemplate::ReadCardInfo(const wchar_t* path, std::vector<CCardDescripInfo>& cards) {
    CMarkup xml;
    if (!path || !LoadFile(xml, path)) return -1;
    // The current path is only a precondition here; the card entries are stored without it.
    if (m_strCurrentPath.empty()) return -2;
    xml.ResetMainPos();
    if (xml.FindElem(mark_IDCARD)) {
        xml.IntoElem();
        while (xml.FindElem(L"CardInfo")) {
            CCardDescripInfo card;
            card.chnName = xml.GetAttrib(L"chnName");
            card.engName = xml.GetAttrib(L"engName");
            card.mainId = AttribInt(xml, L"mainId");
            card.autoClass = FlagExactOne(xml.GetAttrib(L"autoClass"));
            card.regionCode = AttribInt(xml, L"regionCode");
            card.sizeType = AttribInt(xml, L"sizeType");
            cards.push_back(card);
        }
        xml.OutOfElem();
    }
    return cards.empty() ? -3 : 0;
}

// Goes through the same checks in the same order as ReadCardInfo, so the result codes mean the
// same.
int CIDCardTemplate::ReadRegionInfo(const wchar_t* path, std::vector<CCountryRegionInfo>& regions) {
    CMarkup xml;
    if (!path || !LoadFile(xml, path)) return -1;
    if (m_strCurrentPath.empty()) return -2;
    xml.ResetMainPos();
    if (xml.FindElem(mark_IDCARD)) {
        xml.IntoElem();
        while (xml.FindElem(L"RegionInfo")) {
            CCountryRegionInfo region;
            region.chnName = xml.GetAttrib(L"chnName");
            region.engName = xml.GetAttrib(L"engName");
            region.code = AttribInt(xml, L"code");
            regions.push_back(region);
        }
        xml.OutOfElem();
    }
    return regions.empty() ? -3 : 0;
}

int CIDCardTemplate::GetOutputResultIndex(CStdStringW& name) {
    for (size_t i = 0; i < vecOutPutResult.size(); ++i)
        if (vecOutPutResult[i].cellName == name) return static_cast<int>(i);
    return -1;
}

// Gives positions in the vectors, not nIndex values: the third unit in the first line of the
// second region gives 1, 0, 2. The positions hold only as long as the regions are not sorted or
// changed again.
int CIDCardTemplate::GetLayerIndex(int unitIndex, int& region, int& line, int& unit) {
    for (size_t r = 0; r < vecRegion.size(); ++r) {
        const std::vector<CLine>& lines = vecRegion[r].vecLine;
        for (size_t l = 0; l < lines.size(); ++l) {
            const std::vector<CRecogUnit>& units = lines[l].vecRecogUnit;
            for (size_t u = 0; u < units.size(); ++u) {
                if (units[u].nIndex != unitIndex) continue;
                region = static_cast<int>(r);
                line = static_cast<int>(l);
                unit = static_cast<int>(u);
                return 1;
            }
        }
    }
    return 0;
}

}  // namespace libPelvarodinex
