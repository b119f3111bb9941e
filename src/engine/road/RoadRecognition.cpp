// The recognition road: the choice of the template (directly or through
// the classifiers), the global and template steps, location and
// recognition, post-processing, the credibility check and the anchors
// carried to the next recognition of the same kind.
#include <stdint.h>

#include <algorithm>
#include <string>

#include "engine/Process.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

namespace {

// Runs a recognition from the loaded images to a main ID or a negative code. The public entries
// build a list of kinds and hand it to RecogActual, some through RecogWithRetry; it settles on a
// template in m_CurTemplate, prepares m_vecImages in place, classifies where needed, recognises,
// post-processes and checks the result. RecogIDCardClass is a shorter route that works on
// m_ClassifyTemplate instead. The runs share the last main and sub ID, the cached template steps
// and the anchors kept for the next card, so the order of the stages matters.
const std::vector<CIDCardTemplate>* GroupOf(const std::vector<std::vector<CIDCardTemplate>>& groups, int mainID) {
    for (const std::vector<CIDCardTemplate>& group : groups)
        if (!group.empty() && group.front().nMainDocumentID == mainID) return &group;
    return nullptr;
}

// Gives a pointer into the template's own field list, so callers can change the field in place. It
// holds until that list is resized or replaced.
COutPutResult* FieldOf(CIDCardTemplate& tpl, int index) {
    for (COutPutResult& field : tpl.vecOutPutResult)
        if (field.nIndex == index) return &field;
    return nullptr;
}

}  // namespace

void CProcess::TurnImages(size_t count) {
    for (size_t i = 0; i < count && i < m_vecImages.size(); ++i) {
        // Source and work image are turned together so that positions in one still match the
        // other.
        CRawImagePlus& plus = m_vecImages[i];
        if (plus.imgSource.HasPixels()) plus.imgSource.Rotate(nullptr, 2, 0);
        if (plus.imgWork.HasPixels()) plus.imgWork.Rotate(nullptr, 2, 0);
    }
}

void CProcess::RunSteps(std::vector<CProcessImage>& steps, std::vector<CRawImagePlus>& images) {
    if (images.empty()) return;
    for (CProcessImage& step : steps) {
        // Read again before each step, because the step before may have changed the size of the
        // first image.
        step.SetResolution(images[0].nResolutionX, images[0].nResolutionY);
        step.Convert(images[0].imgWork.m_nWidth, images[0].imgWork.m_nHeight);
        step.ProcessImageALL(images, 0);
    }
}

int CProcess::prerocessImageGlobal(std::vector<CRawImagePlus>& images, int& ratio) {
    CStaticTime scope(std::string("CProcess::prerocessImageGlobal"));
    if (images.empty()) return 1;
    for (CProcessImage& step : m_vecGlobalProcessImage) {
        step.SetResolution(images[0].nResolutionX, images[0].nResolutionY);
        step.Convert(images[0].imgWork.m_nWidth, images[0].imgWork.m_nHeight);
        step.ProcessImageALL(images, 0);
        // The last step with a ratio above 1 wins. When none has one, the caller's value stays,
        // which is why callers set it to 0 first.
        if (step.GetRatio() > 1) ratio = step.GetRatio();
    }
    return 1;
}

int CProcess::preprocessImage(CIDCardTemplate& tpl, std::vector<CRawImagePlus>& images) {
    CStaticTime scope(std::string("CProcess::preprocessImage"));
    // The step copies are kept between runs under the main ID: runs for kinds 2, 2 and 3 copy the
    // steps on the first and the third. GetHeadImagePos also uses these step objects afterwards to
    // map points back.
    if (m_bStepsCached && m_nCachedMainID != tpl.nMainDocumentID) {
        m_vecTemplateProcessImage.clear();
        m_bStepsCached = false;
    }
    if (!m_bStepsCached) m_vecTemplateProcessImage = tpl.vecProcessImage;
    RunSteps(m_vecTemplateProcessImage, images);
    m_bStepsCached = true;
    m_nCachedMainID = tpl.nMainDocumentID;
    return 1;
}

bool CProcess::findTemplate(int& mainID, int& subID, CIDCardTemplate& tpl) {
    const std::vector<CIDCardTemplate>* group = GroupOf(m_vecIDCardTemplates, mainID);
    if (!group) return false;
    // Sub ID 0 means the first template of the kind, and its real sub ID is written back to the
    // caller. The output template is assigned on success alone, so a failed search leaves the
    // former one in place.
    if (subID == 0) {
        tpl = group->front();
        subID = tpl.nSubID;
        return true;
    }
    for (const CIDCardTemplate& candidate : *group)
        if (candidate.nSubID == subID) {
            tpl = candidate;
            return true;
        }
    return false;
}

// Returns 1 when the classifiers must run, 0 when they need not and -1 when the request is
// malformed or its kind has no loaded template. The found flag tells whether tpl already holds a
// template to start with.
int CProcess::isNeedClassification(const std::vector<CID>& kinds, bool& found, CIDCardTemplate& tpl) {
    if (kinds.size() != 1) {
        found = false;
        // With several kinds, or none, a classified earlier result of kind 2 or 3 with sub ID 1 is
        // used again; RecogActual then fetches the template by those last IDs.
        const bool reuse = m_bClassified && (m_nLastMainID == 2 || m_nLastMainID == 3) && m_nLastSubID == 1;
        return reuse ? 0 : 1;
    }
    const CID& kind = kinds[0];
    if (kind.nMainID <= 0 || kind.nSubIDCount != 1 || !kind.pSubID || kind.pSubID[0] < 0) return -1;
    const int mainID = kind.nMainID;
    const int subID = kind.pSubID[0];
    // The template in hand is already the one asked for, so it is kept as it is. Sub ID 0 does not
    // qualify, since it names no particular template.
    if (m_bClassified && subID != 0 && tpl.nMainDocumentID == mainID && tpl.nSubID == subID) {
        found = true;
        return 0;
    }
    const std::vector<CIDCardTemplate>* group = GroupOf(m_vecIDCardTemplates, mainID);
    if (!group) return -1;
    if (subID != 0) {
        const CIDCardTemplate* chosen = nullptr;
        if (group->size() > 1) {
            for (const CIDCardTemplate& candidate : *group)
                if (candidate.nSubID == subID) {
                    chosen = &candidate;
                    break;
                }
            if (!chosen) return -1;
        } else {
            // A kind with a single template accepts whatever sub ID was asked: a request for sub
            // ID 5 gets the one template, and its own sub ID is reported later.
            chosen = &group->front();
        }
        tpl = *chosen;
        found = true;
        return 0;
    }
    // For sub ID 0 the first template is a provisional choice whose steps can run before
    // classification. A kind with one template needs no classifier, except 2011.
    const bool several = group->size() > 1;
    tpl = group->front();
    found = true;
    if (several) return 1;
    return mainID == 2011 ? 1 : 0;
}

void CProcess::classifyCurrImage(const std::vector<CID>& kinds, std::vector<CRawImagePlus>& images) {
    // The MRZ classifier is asked about the engine's own list.
    bool mrz = false;
    for (const CID& kind : m_vecRequestedKinds)
        if (m_MRZClassifier.m_setMainID.count(kind.nMainID)) mrz = true;
    bool decided = false;
    if (m_nTemplateSet >= 1 && m_nTemplateSet <= 8) {
        // The classifiers work on a copy, so the caller's list is still intact for the fallback
        // below.
        std::vector<CID> asked = kinds;
        int mainID = 0, subID = 0;
        if (mrz && m_MRZClassifier.ClassifyMRZCard(images, *this, asked, mainID, subID) == 0) decided = true;
        if (!decided) {
            // Asked when the MRZ classifier was not tried or gave no answer. Its rotation is taken
            // over even when it does not decide, and RecogActual turns the images by it.
            const int result = m_GeneralClassifier.Classify(images, *this, asked, mainID, subID);
            m_nLastRotate = m_GeneralClassifier.m_nRotate;
            decided = result == 0;
        }
        if (decided) {
            m_nLastMainID = mainID;
            m_nLastSubID = subID;
        }
    }
    // Without a decision the first requested kind stands in, with its first sub ID, or 1 when it
    // has none. A sub ID of 0 is resolved later by findTemplate.
    if (!decided && !kinds.empty()) {
        m_nLastMainID = kinds[0].nMainID;
        m_nLastSubID = kinds[0].nSubIDCount > 0 && kinds[0].pSubID ? kinds[0].pSubID[0] : 1;
    }
    m_bClassified = true;
}

// Returns 0 on success, -1 before initialisation and -2 without a template. The prepared branch
// also passes on a failing step's code, while the other branch does not look at step results.
int CProcess::AutoProcessImage() {
    CStaticTime scope(std::string("CProcess::AutoProcessImage"));
    if (!m_bInitialised) return -1;
    int x = 0, y = 0, w = 0, h = 0;
    if (!m_vecImages.empty()) {
        x = m_vecImages[0].nResolutionX;
        y = m_vecImages[0].nResolutionY;
        w = m_vecImages[0].imgSource.m_nWidth;
        h = m_vecImages[0].imgSource.m_nHeight;
    }
    const int* c = m_nConfirmedCorners;
    auto prepare = [&](CAutoProcess& step) {
        if (step.pProcess) step.pProcess->RemoveTemporaryData();
        step.SetCropInfo(m_rcCrop, m_bCropFlag, m_fCropAngle);
        step.SetFourConers(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
        step.SetResolution(x, y);
        step.Convert(w, h);
    };
    // Uses the template as SetProcessType left it. A new lookup would assign a fresh template over
    // it and lose the process type set on its steps.
    if (m_bAutoProcessPrepared && m_nAutoProcessMode == 0) {
        for (CAutoProcess::AutoProcessMode& block : m_AutoProcessTemplate.vecAutoProcess) {
            if (block.nMode != m_nAutoProcessMode || block.vecAutoProcess.empty()) continue;
            CAutoProcess& step = block.vecAutoProcess.front();
            prepare(step);
            step.SetGpuID(m_nGpuID);
            const int result = step.ProcessImageALL(m_vecImages, 0);
            if (result != 0) return result;
        }
        return 0;
    }
    // The frame waits for its conversion even when no template is found.
    if (m_nAutoProcessMode == 1) m_bFrameDeferred = true;
    int mainID = m_nAutoProcessMainID;
    int subID = 0;
    if (!findTemplate(mainID, subID, m_AutoProcessTemplate)) return -2;
    for (CAutoProcess::AutoProcessMode& block : m_AutoProcessTemplate.vecAutoProcess) {
        if (block.nMode != m_nAutoProcessMode || block.vecAutoProcess.empty()) continue;
        // Just the first step of a matching block runs, which is why empty blocks are passed over
        // above.
        CAutoProcess& step = block.vecAutoProcess.front();
        prepare(step);
        step.ProcessImageALL(m_vecImages, 0);
    }
    return 0;
}

bool CProcess::IsCredible() {
    CStaticTime scope(std::string("CProcess::IsCredible"));
    // The skip is used up by the call that sees it, so the next result is judged again.
    if (m_bSkipRejectionOnce) {
        m_bSkipRejectionOnce = false;
        return true;
    }
    // Checking is opt-in per kind: a kind that is not listed, or is listed with false, counts as
    // credible without a check.
    const auto listed = std::find_if(m_vecRejectList.begin(), m_vecRejectList.end(),
                                     [this](const std::pair<int, bool>& e) { return e.first == m_nLastMainID && e.second; });
    if (listed == m_vecRejectList.end()) return true;
    return m_PostProcess.CheckRecogResult(m_CurTemplate, m_strKernalDir, m_nLastMainID) == 0;
}

void CProcess::PostprocessPassport() {
    CStaticTime scope(std::string("CProcess::PostprocessPassport"));
    // Applies to kind 13 except for three of its sub IDs. Field 18 becomes field 10 followed by
    // field 11, and nothing changes if one of the three is missing.
    if (m_nLastMainID != 13 || m_nLastSubID == 261 || m_nLastSubID == 262 || m_nLastSubID == 263) return;
    COutPutResult* first = FieldOf(m_CurTemplate, 10);
    COutPutResult* second = FieldOf(m_CurTemplate, 11);
    COutPutResult* joined = FieldOf(m_CurTemplate, 18);
    if (!first || !second || !joined) return;
    joined->strResult = first->strResult + second->strResult;
    // Summed in 64 bits so that two large values cannot overflow. The mean is cut towards zero: 90
    // and 85 give 87.
    joined->nConfidence = static_cast<int32_t>((int64_t{first->nConfidence} + second->nConfidence) / 2);
}

bool CProcess::ActiveInheritedAnchor(CIDCardTemplate& tpl) {
    if (!m_bAnchorsKept) return false;
    // Kept anchors serve one run. The flag falls here and the list is cleared below even when the
    // kind differs, so old anchors cannot reach a later card.
    m_bAnchorsKept = false;
    bool activated = false;
    if (tpl.nMainDocumentID == m_nKeptMainID) {
        for (const CAnchor& kept : m_vecKeptAnchors) {
            const int index = kept.nIndex;
            if (index < 0 || static_cast<size_t>(index) >= tpl.vecAnchor.size()) continue;
            CAnchor& anchor = tpl.vecAnchor[static_cast<size_t>(index)];
            // An anchor is taken over if the template's own one at that position allows it, is not
            // enabled yet, has the same nonzero type and carries its position as its index.
            if (!anchor.bInherited || anchor.bEnable || anchor.anchorType == 0 || anchor.anchorType != kept.anchorType ||
                anchor.nIndex != index)
                continue;
            anchor = kept;
            anchor.bEnable = true;
            activated = true;
        }
    }
    m_vecKeptAnchors.clear();
    return activated;
}

int CProcess::InheritCurrentAnchor(CIDCardTemplate& tpl, int mainID, int) {
    CStaticTime scope(std::string("CProcess::InheritCurrentAnchor"));
    if (mainID != tpl.nMainDocumentID) {
        m_bAnchorsKept = false;
        return 0;
    }
    m_vecKeptAnchors.clear();
    for (const CAnchor& anchor : tpl.vecAnchor)
        if (anchor.bInherited && anchor.bEnable && anchor.anchorType != 0) m_vecKeptAnchors.push_back(anchor);
    // Leaving without touching the flag is enough, because both callers ran ActiveInheritedAnchor
    // earlier in the same run and that left it false.
    if (m_vecKeptAnchors.empty()) return 0;
    m_nKeptMainID = tpl.nMainDocumentID;
    m_bAnchorsKept = true;
    return 1;
}

namespace {

// Steps 5 and 6 of the road: -4 without a usable first image, else 0.
int PrepareWorkImages(CProcess& engine) {
    // A pending frame is converted before the size checks, so that they judge the images the
    // conversion leaves.
    if (engine.FrameConversionPending()) engine.NV21toRGBProcess();
    std::vector<CRawImagePlus>& images = engine.m_vecImages;
    if (images.empty() || images[0].imgSource.m_nWidth < 1 || images[0].imgSource.m_nHeight < 1) return -4;
    // An existing work image is kept, so a second pass such as the retry goes on from what the
    // first one left. The steps change the work image and need pixels there.
    for (CRawImagePlus& plus : images)
        if (!plus.imgWork.HasPixels()) plus.imgWork = plus.imgSource;
    return 0;
}

}  // namespace

// Returns the recognised main ID, or -5 for no usable kind or template, -7 for a failed automatic
// step, -4 for no usable image, -3 for failed recognition and -6 for a result that is not
// credible. The old head image is dropped first, so a failed run does not leave one from an
// earlier card.
int CProcess::RecogActual(const std::vector<CID>& kinds) {
    CStaticTime scope(std::string("CProcess::RecogActual"));
    m_imgHead.Unload();
    m_rcHead = tagRECT{0, 0, 0, 0};
    m_nGlobalStepRatio = 0;
    if (kinds.empty()) return -5;

    bool found = false;
    int need = 0;
    const bool deferredKind = m_nAutoProcessMode == 1 && m_CurTemplate.nMainDocumentID == 2010;
    if (deferredKind) {
        found = true;
        need = 1;
    } else {
        need = isNeedClassification(kinds, found, m_CurTemplate);
        if (need < 0) return -5;
    }

    // Taken and cleared in one go, so the skip requested by RecogWithRetry covers a single pass.
    const bool skipAuto = m_bSkipAutoProcessOnce;
    m_bSkipAutoProcessOnce = false;
    if (m_nAutoProcessMode != -1 && m_nAutoProcessMainID != 0) {
        if (deferredKind || skipAuto) {
            m_bFrameDeferred = true;
        } else if (AutoProcessImage() != 0) {
            return -7;
        }
    }

    if (PrepareWorkImages(*this) != 0) return -4;
    prerocessImageGlobal(m_vecImages, m_nGlobalStepRatio);
    bool stepsRan = false;
    // A template known by now has its steps run before the classifiers look at the images;
    // otherwise they run after the choice. As steps alter the images in place, stepsRan keeps them
    // from running twice.
    if (found) {
        preprocessImage(m_CurTemplate, m_vecImages);
        stepsRan = true;
    }

    // Reset just before classification, because a run without the general classifier does not
    // write it and the turn below would follow an old value.
    m_nLastRotate = 0;
    if (need == 1) {
        classifyCurrImage(kinds, m_vecImages);
    } else if (found) {
        m_nLastMainID = m_CurTemplate.nMainDocumentID;
        m_nLastSubID = m_CurTemplate.nSubID;
    } else {
        // Reached when several kinds were asked for and the last classified IDs are reused without
        // a new classification.
        found = findTemplate(m_nLastMainID, m_nLastSubID, m_CurTemplate);
    }
    if (m_nLastRotate == 2) TurnImages(m_vecImages.size());

    // Replaces a provisional template when the final IDs differ. If sub ID 1 was loaded first and
    // the classifier answers 2, the template for 2 is fetched here.
    if (!found || m_CurTemplate.nMainDocumentID != m_nLastMainID || m_CurTemplate.nSubID != m_nLastSubID) {
        if (!findTemplate(m_nLastMainID, m_nLastSubID, m_CurTemplate)) return -5;
    }
    if (!stepsRan) preprocessImage(m_CurTemplate, m_vecImages);

    m_pFullImage.reset(new CFullImage());
    m_pFullImage->SetCurrentRegionType(m_vecRegionTypes);
    // Has to come before Process, since it writes the kept anchors into the template that Process
    // is given.
    ActiveInheritedAnchor(m_CurTemplate);
    std::vector<std::vector<tagPOINT>> quads;
    m_DetectTextLine.Process(m_CurTemplate.vecDetectTextLine, m_vecImages, m_strKernalDir, quads);
    m_pFullImage->SetTextLinesRect(quads);
    m_pFullImage->SetDLRecogAttribute(m_mapDLRecogAttribute, m_nGpuID);
    if (m_pFullImage->Process(m_CurTemplate, m_vecImages) != 0) return -3;
    m_pFullImage->GetHeadImage(m_imgHead);
    m_pFullImage->GetHeadImagePos(m_rcHead);

    m_PostProcess.m_nTemplateSet = m_nTemplateSet;
    m_PostProcess.m_nLanguage = m_nLanguage;
    m_PostProcess.RecogResultProcess(m_CurTemplate, m_strKernalDir, m_nLastSubID);
    PostprocessPassport();
    // A refused result leaves before the anchors are kept, so it cannot steer the next card.
    if (!IsCredible()) return -6;
    InheritCurrentAnchor(m_CurTemplate, m_nLastMainID, m_nLastSubID);
    return m_nLastMainID;
}

int CProcess::RecogWithRetry(const std::vector<CID>& kinds) {
    // A copy: the road may change the list it was handed.
    const std::vector<CID> asked = kinds;
    int result = RecogActual(asked);
    // One second try, for a request led by kind 1015 whose result was not credible: the first
    // image is turned and the automatic step is left out.
    if (!asked.empty() && asked[0].nMainID == 1015 && result == -6) {
        TurnImages(1);
        m_bSkipAutoProcessOnce = true;
        result = RecogActual(asked);
    }
    return result;
}

int CProcess::RecogIDCard() {
    if (m_bIDsNamedByKind) SetSVMIDForCard();
    return RecogWithRetry(m_vecRequestedKinds);
}

int CProcess::RecogIDCardEX(int mainID, int subID) {
    CStaticTime scope(std::string("CProcess::RecogIDCardEX"));
    if (m_nLastRotate == 1 || m_nLastRotate == 2) TurnImages(m_vecImages.size());
    if (mainID == 0) return -101;
    // Loads a template on demand as LoadNamedKind does, but reports an unavailable kind as -101,
    // the same code as main ID 0.
    const int exist = CheckTemplateExist(mainID);
    if (exist == -1) return -101;
    if (exist == 1) {
        const int read = AddSingleTemplate(m_strPendingTemplatePath);
        if (read != 0) return read;
    }
    return RecogWithRetry({CID(mainID, &subID, 1)});
}

int CProcess::RecognizeSpecifiedIDCard(int mainID, int subID) { return RecogIDCardEX(mainID, subID); }

int CProcess::AcquireAndRecogIDCard(int mainID, int subID, int mode) {
    if (!m_pDevice) return -4;
    if (AcquireImage(mode) != 0) return -5;
    return RecogIDCardEX(mainID, subID);
}

int CProcess::Recog(int mask) {
    std::vector<CID> kinds;
    const uint32_t bits = static_cast<uint32_t>(mask);
    int zero = 0;
    for (int bit = 0; bit < 32; ++bit)
        if (bits & (UINT32_C(1) << bit)) kinds.emplace_back(MainIDOfBit(bit), &zero, 1);
    // The kind comes back as a mask bit: main ID 1000 gives bit 16, which is 65536. Codes of 0 or
    // below pass through unchanged, and an empty mask ends in -5.
    const int result = RecogActual(kinds);
    return result > 0 ? BitOfMainID(result) : result;
}

int CProcess::RecogEX() {
    const std::vector<CID> kinds = m_vecRequestedKinds;
    const int result = RecogActual(kinds);
    return result > 0 ? BitOfMainID(result) : result;
}

int CProcess::RecogNV21ImageEx(unsigned char* frame, int width, int height, int left, int right, int top,
                               int bottom, int rotation, int mainID, int subID) {
    // Unusable input, an empty rectangle after clamping and a failed allocation all give 0, which
    // differs from both a main ID and the negative codes.
    if (!frame || width <= 0 || height <= 0) return 0;
    // The caller's rectangle, clamped to the frame.
    const int l = std::max(0, std::min(left, width));
    const int r = std::max(0, std::min(right, width));
    const int t = std::max(0, std::min(top, height));
    const int b = std::max(0, std::min(bottom, height));
    if (r <= l || b <= t) return 0;
    CRawImagePlus plus;
    if (!plus.imgSource.Init(r - l, b - t, 8, 300)) return 0;
    for (int y = t; y < b; ++y) {
        // An NV21 frame starts with one brightness byte per pixel, width bytes a row, so the crop
        // becomes an 8-bit grey image and the colour part is not read. The offset is computed in
        // 64 bits to avoid overflow on large frames.
        const unsigned char* row = frame + static_cast<int64_t>(y) * width + l;
        std::copy(row, row + (r - l), plus.imgSource.m_lpRows[y - t]);
    }
    if (rotation == 1) plus.imgSource.Rotate(nullptr, 3, 0);
    else if (rotation == 3) plus.imgSource.Rotate(nullptr, 1, 0);
    else if (rotation == 2) plus.imgSource.Rotate(nullptr, 2, 0);
    plus.nLightType = 0;
    plus.nResolutionX = 300;
    plus.nResolutionY = 300;
    m_vecImages.clear();
    m_vecImages.push_back(plus);
    m_bImageLoaded = true;
    return RecogActual({CID(mainID, &subID, 1)});
}

int CProcess::RecogIDCardClass(int mainID, int subID) {
    CStaticTime scope(std::string("CProcess::RecogIDCardClass"));
    m_imgHead.Unload();
    m_nGlobalStepRatio = 0;
    if (PrepareWorkImages(*this) != 0) return -4;
    prerocessImageGlobal(m_vecImages, m_nGlobalStepRatio);
    // Copies, because findTemplate writes the real sub ID back while post-processing below still
    // needs the one that was asked for.
    int main = mainID, sub = subID;
    if (!findTemplate(main, sub, m_ClassifyTemplate)) return -5;
    preprocessImage(m_ClassifyTemplate, m_vecImages);
    m_pFullImage.reset(new CFullImage());
    m_pFullImage->SetCurrentRegionType(m_vecRegionTypes);
    ActiveInheritedAnchor(m_ClassifyTemplate);
    if (m_pFullImage->ClassifyMRZCard(m_ClassifyTemplate, m_vecImages) != 0) return -3;
    m_pFullImage->GetHeadImage(m_imgHead);
    m_PostProcess.m_nTemplateSet = m_nTemplateSet;
    m_PostProcess.m_nLanguage = m_nLanguage;
    m_PostProcess.RecogResultProcess(m_ClassifyTemplate, m_strKernalDir, subID);
    if (!IsCredible()) return -6;
    InheritCurrentAnchor(m_ClassifyTemplate, mainID, subID);
    return mainID;
}

int CProcess::GetOcrResult(int field, std::vector<OCR_RESULT>& characters) {
    // Reads m_ClassifyTemplate, so it answers for RecogIDCardClass and not for the runs that fill
    // m_CurTemplate.
    return m_PostProcess.GetOcrResult(m_ClassifyTemplate.vecOutPutResult, field, characters);
}

}  // namespace libPelvarodinex
