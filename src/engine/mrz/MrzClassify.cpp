// Classification of the loaded images without a full recognition, with
// the MRZ lines of the MRZ classifier carried into the chosen template.
#include <cwchar>
#include <string>
#include <vector>

#include "engine/Process.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

namespace {

// Only the first template of a group is looked at, since a group is taken to hold one main ID.
bool HasGroup(const CProcess& engine, int mainID) {
    for (const std::vector<CIDCardTemplate>& group : engine.m_vecIDCardTemplates)
        if (!group.empty() && group.front().nMainDocumentID == mainID) return true;
    return false;
}

// One recognition of kind (mainID, 1) with region type 1 added for the
// call: the first output field's text when it answered positively.
bool RecogniseForRefinement(CProcess& engine, int mainID, std::wstring& firstField) {
    const int one = 1;
    const std::vector<CID> kinds{CID(mainID, &one, 1)};
    // The list is saved and put back before either return, so the extra region type does not leak
    // into later recognitions.
    const std::vector<int> regionTypes = engine.m_vecRegionTypes;
    engine.m_vecRegionTypes.push_back(1);
    const int result = engine.RecogActualForRefinement(kinds);
    engine.m_vecRegionTypes = regionTypes;
    if (result <= 0 || engine.m_CurTemplate.vecOutPutResult.empty()) return false;
    firstField = engine.m_CurTemplate.vecOutPutResult[0].strResult;
    return true;
}

// A text shorter than the head compares unequal, so short and empty reads simply do not match.
bool Begins(const std::wstring& text, const wchar_t* head) { return text.compare(0, std::wcslen(head), head) == 0; }

// The work images of light types 1 and 2 are dropped, while their sources stay; the next
// ClassifyIDCardML refills empty work images from them.
void EmptyVisibleAndInfrared(CProcess& engine) {
    for (CRawImagePlus& image : engine.m_vecImages)
        if (image.nLightType == 1 || image.nLightType == 2) image.imgWork.Unload();
}

}  // namespace

// A hook, when set, takes the place of the real recognition and receives the same kinds.
int CProcess::RecogActualForRefinement(const std::vector<CID>& kinds) {
    if (m_pRecogActualHook != nullptr) return m_pRecogActualHook(*this, kinds, m_pRecogActualHookData);
    return RecogActual(kinds);
}

// Settles kinds the classifier cannot tell apart by reading the first field of a helper template.
// It runs only when that helper group is loaded, and it changes the main ID but not the sub ID.
void CProcess::RefineClassifiedKind() {
    std::wstring firstField;
    if (m_nLastMainID == 2 && HasGroup(*this, 18006)) {
        const bool read = RecogniseForRefinement(*this, 18006, firstField);
        m_nLastMainID = read && (Begins(firstField, L"810000") || Begins(firstField, L"820000") ||
                                 Begins(firstField, L"830000"))
                            ? 31
                            : 2;
    }
    if ((m_nLastMainID == 22 || m_nLastMainID == 29) && HasGroup(*this, 30003)) {
        // The ID is put back after the trial recognition, so a failed read or an unknown beginning
        // leaves the classifier's verdict standing.
        const int before = m_nLastMainID;
        const bool read = RecogniseForRefinement(*this, 30003, firstField);
        m_nLastMainID = before;
        if (read && Begins(firstField, L"CSC")) m_nLastMainID = 22;
        else if (read && Begins(firstField, L"CDL")) m_nLastMainID = 29;
    }
}

int CProcess::SelectClassifiedTemplate() {
    const CIDCardTemplate* chosen = nullptr;
    for (const std::vector<CIDCardTemplate>& group : m_vecIDCardTemplates) {
        if (group.empty() || group.front().nMainDocumentID != m_nLastMainID) continue;
        // Sub ID 0 means the classifier left it open: the group's first template is taken and its
        // sub ID adopted. Any other sub ID must match exactly, or the result is -5.
        if (m_nLastSubID == 0) {
            chosen = &group.front();
            m_nLastSubID = chosen->nSubID;
        } else {
            for (const CIDCardTemplate& t : group)
                if (t.nSubID == m_nLastSubID) {
                    chosen = &t;
                    break;
                }
        }
        break;
    }
    if (chosen == nullptr) return -5;
    // The template is copied, so what IntegrateMRZ writes into m_CurTemplate does not alter the
    // loaded set.
    m_CurTemplate = *chosen;
    return 0;
}

// Answers 0, or 1 when the MRZ classifier said so; -1 without requested kinds, -4 without an
// image, -5 without a template, -6 for a failed classifier or unknown mode, -7 for a kind not
// requested. The out-parameters are written only on success.
int CProcess::ClassifyIDCardML(int mode, int& mainID, int& subID) {
    CStaticTime scope("CProcess::ClassifyIDCardML");
    m_imgHead.Unload();
    m_nGlobalStepRatio = 0;
    std::vector<CID> kinds = m_vecRequestedKinds;
    // Mode 3 may go on without requested kinds, because its classifier call takes no list of them.
    if (kinds.empty() && mode != 3) return -1;
    if (m_vecImages.empty() || !m_vecImages[0].imgSource.HasPixels()) return -4;

    // Work images that already hold pixels are kept; only empty ones are filled from the source.
    for (CRawImagePlus& image : m_vecImages)
        if (image.imgWork.IsEmpty()) image.imgWork = image.imgSource;
    prerocessImageGlobal(m_vecImages, m_nGlobalStepRatio);
    if (m_bIDsNamedByKind) SetSVMIDForCard();

    int answer = 0;
    switch (mode) {
        case 1: {
            const int r = m_MRZClassifier.ClassifyMRZCard(m_vecImages, *this, kinds, m_nLastMainID, m_nLastSubID);
            if (r == 1) answer = 1;
            else if (r != 0) return -6;
            break;
        }
        case 2:
            if (m_GeneralClassifier.Classify(m_vecImages, *this, kinds, m_nLastMainID, m_nLastSubID) != 0) return -6;
            break;
        case 3:
            if (m_GeneralClassifier.ClassifyCCJR(m_vecImages, *this, m_nLastMainID, m_nLastSubID) != 0) return -6;
            // Mode 3 ends here: no refinement and no template choice, so m_CurTemplate stays as it
            // was.
            mainID = m_nLastMainID;
            subID = m_nLastSubID;
            m_nLastRotate = m_GeneralClassifier.m_nRotate;
            m_bClassified = true;
            return 0;
        default:
            return -6;
    }

    // Must come before the hit test and the template choice, since both use the main ID it may
    // change. A verdict of 2 refined to 31 is looked up as 31.
    RefineClassifiedKind();

    if (mode == 2) {
        CardID verdict;
        verdict.nMainID = m_nLastMainID;
        verdict.nSubID = m_nLastSubID;
        if (m_GeneralClassifier.isHit(verdict, kinds) == 0) return -7;
    }

    if (SelectClassifiedTemplate() != 0) return -5;

    mainID = m_nLastMainID;
    subID = m_nLastSubID;
    if (mode == 2) m_nLastRotate = m_GeneralClassifier.m_nRotate;
    m_bClassified = true;
    return answer;
}

// Answers 1 when the lines were carried into the template, otherwise the classifier's own 0 or 1.
// On success the work images stay loaded and the main ID is cached; on failure both are cleared.
int CProcess::DetectRecognizeMRZ(int& mainID, int& subID) {
    CStaticTime scope("CProcess::DetectRecognizeMRZ");
    const int result = ClassifyIDCardML(1, mainID, subID);
    if (result != 0 && result != 1) {
        m_nCachedMainID = -1;
        EmptyVisibleAndInfrared(*this);
        return -6;
    }
    const int integrated = IntegrateMRZ(0);
    m_nCachedMainID = m_nLastMainID;
    return integrated == 0 ? 1 : result;
}

int CProcess::ClassifyAllCard(int mode, int& mainID, int& subID, int& rotation) {
    const int result = ClassifyIDCardML(mode, mainID, subID);
    // The rotation is written only for result 0, so after a failure the caller still holds its old
    // value.
    if (result == 0) rotation = m_nLastRotate;
    m_nCachedMainID = -1;
    EmptyVisibleAndInfrared(*this);
    return result;
}

int CProcess::ClassifyIDCard(int mode, int& mainID, int& subID, int& rotation) {
    CStaticTime scope("CProcess::ClassifyIDCard");
    // This path does not write the rotation.
    if (mode == 1) return DetectRecognizeMRZ(mainID, subID);
    if (mode == 2 || mode == 3) return ClassifyAllCard(mode, mainID, subID, rotation);
    return -6;
}

}  // namespace libPelvarodinex
