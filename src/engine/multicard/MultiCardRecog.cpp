// Recognition of several cards in one loaded image: the cards are cut out
// by the crop steps of a template (or a fixed crop), each becomes the only
// input image in turn, its kind is decided and it is recognised; the
// recognised cards keep their own result records.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Process.h"
#include "engine/camera/CameraCalls.h"
#include "engine/classify/MLClassifier.h"
#include "template/steps/AutoStepCalls.h"
#include "template/steps/PerspectiveSteps.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

namespace {

// The models the identity-card form and the fixed crop classify with.
constexpr int kIdentityCardModel = 1015;
constexpr int kFixedCropModel = 1005;

// A group is known by the main id of its first template, and empty groups are passed over. The
// pointer refers into m_vecIDCardTemplates and holds only while that vector is unchanged; null
// means no such group.
const std::vector<CIDCardTemplate>* GroupOf(const CProcess& e, int mainID) {
    for (const std::vector<CIDCardTemplate>& group : e.m_vecIDCardTemplates)
        if (!group.empty() && group.front().nMainDocumentID == mainID) return &group;
    return nullptr;
}

// The type number alone is not relied on: a filter of type 3 that is not a CMLClassifier is passed
// over. On null the callers leave the model number unset and classify anyway.
CMLClassifier* FirstModelFilter(CClassifierLight& classifier) {
    for (CIDClassifierBase* filter : classifier.m_vecFilters)
        if (filter->GetType() == 3)
            if (auto* ml = dynamic_cast<CMLClassifier*>(filter)) return ml;
    return nullptr;
}

// Compares main ids only, so a verdict with another sub id still counts as requested.
bool Requested(const CProcess& e, int mainID) {
    for (const CID& kind : e.m_vecRequestedKinds)
        if (kind.nMainID == mainID) return true;
    return false;
}

// The interface takes writable texts; it gets a copy.
std::vector<wchar_t> WideArg(const CStdStringW& text) {
    std::vector<wchar_t> out(text.begin(), text.end());
    // The terminator makes the copy a C string and keeps data() usable for an empty text too.
    out.push_back(L'\0');
    return out;
}

// Null means either that the step carries no model records or that none has the wanted type. The
// pointer belongs to the step.
const CDLKernalInfo* ModelRecord(const CProcessImgBase* step, int modelType) {
    const auto* model = dynamic_cast<const CPerspectiveCornersModelBase*>(step);
    if (!model) return nullptr;
    for (const CDLKernalInfo& record : model->vecDLKernalInfo)
        if (record.nType == modelType) return &record;
    return nullptr;
}

// One crop step's call; false when the step makes none.
bool CropWithStep(CProcess& e, const CAutoProcess& holder, CRawImage* source, std::vector<CRawImage>& cards,
                  int& count) {
    const auto* step = dynamic_cast<const CPerspectiveFinderBase*>(holder.pProcess);
    if (!step) return false;
    std::vector<wchar_t> dir = WideArg(e.m_strKernalDir);
    switch (holder.processType) {
        case 25:
            count = stepcall::PTFindFourCorners(cards, source, step->nType, step->nWidth, step->nHeight);
            // Types 25 and 27 fetch the crop positions straight after their call; the other types
            // leave m_vecCropPositions as it was.
            camcall::Ip(StepCalls().IPGetCropPos, e.m_vecCropPositions);
            return true;
        case 26:
            count = stepcall::PTFindFourCornersDL(dir.data(), cards, source, step->nType, step->nWidth,
                                                  step->nHeight);
            return true;
        case 27:
            count = stepcall::PTFindFourCornersObjDet(dir.data(), cards, source, step->nType, step->nWidth,
                                                      step->nHeight);
            camcall::Ip(StepCalls().IPGetCropPos, e.m_vecCropPositions);
            return true;
        case 29:
        case 31: {
            const bool eight = holder.processType == 29;
            const CDLKernalInfo* record =
                ModelRecord(step, eight ? CPerspectiveEightCornersDL::DLKernalInfoType
                                        : CPerspectiveFourCornersDL::DLKernalInfoType);
            // No call is made without a model record, so count keeps its earlier value and
            // CropCards goes on to the next step.
            if (!record) return false;
            std::vector<wchar_t> model = WideArg(record->strModel);
            count = eight ? stepcall::PTFindEightCornersDL(dir.data(), cards, source, step->nType, step->nWidth,
                                                           step->nHeight, record->nID, record->nIndex, e.m_nGpuID,
                                                           model.data())
                          : stepcall::PTFindFourPointCornersDL(dir.data(), cards, source, step->nType, step->nWidth,
                                                               step->nHeight, record->nID, record->nIndex,
                                                               e.m_nGpuID, model.data());
            return true;
        }
        default:
            return false;
    }
}

// Type 31 counts only when fourPoint is set, which RecogCards does for every form but the identity
// one.
bool IsCropStep(int type, bool fourPoint) {
    return type == 25 || type == 26 || type == 27 || type == 29 || (fourPoint && type == 31);
}

// The crop steps of the first automatic-processing block of the group whose
// first template has `mainID`, walked until one call gives cards: the card
// count (-1 when no call was made); `found` false without such a step.
int CropCards(CProcess& e, int mainID, bool fourPoint, CRawImage* source, std::vector<CRawImage>& cards,
              bool& found) {
    found = false;
    int count = -1;
    const std::vector<CIDCardTemplate>* group = GroupOf(e, mainID);
    if (!group || group->front().vecAutoProcess.empty()) return count;
    for (const CAutoProcess& holder : group->front().vecAutoProcess.front().vecAutoProcess) {
        if (!IsCropStep(holder.processType, fourPoint)) continue;
        // Set before the call, so a step that could not run still differs from having no step: the
        // first ends in -2 in RecogCards, the second reads the whole image as one card.
        found = true;
        // A call that gives 0 cards does not end the walk. If the first step gives 0 and the
        // second 2, the answer is 2; if no later call is made, it stays 0.
        if (CropWithStep(e, holder, source, cards, count) && count > 0) break;
    }
    return count;
}

// The card becomes the only input image.
void MakeOnlyImage(CProcess& e, const CRawImage& card) {
    // The reset comes before the copy is added, so the card must not refer to an image inside
    // m_vecImages.
    e.ResetImageData(0);
    CRawImagePlus plus;
    plus.nLightType = 0;
    plus.imgSource = card;
    plus.imgWork = card;
    e.m_vecImages.push_back(plus);
}

// A hook that is set replaces RecogActual entirely and must keep its meaning of the return value:
// a positive one is stored by RecogCards as the main id of the card.
int Recognise(CProcess& e, const std::vector<CID>& kinds) {
    if (e.m_pRecogActualHook != nullptr) return e.m_pRecogActualHook(e, kinds, e.m_pRecogActualHookData);
    return e.RecogActual(kinds);
}

// Text and name of a field share one index in the two vectors.
RECOGRESULT TextsOf(const CIDCardTemplate& tpl, int mainID) {
    RECOGRESULT texts;
    texts.nMainID = mainID;
    for (const COutPutResult& field : tpl.vecOutPutResult) {
        texts.vecResult.push_back(field.strResult);
        texts.vecFieldName.push_back(field.cellName);
    }
    return texts;
}

// Adds one entry to each of the three result vectors, so equal indexes mean the same card;
// DropDuplicate relies on this. The data comes from m_CurTemplate and must be taken before the
// next card is recognised.
void AppendCardRecords(CProcess& e, int mainID) {
    e.m_vecRecogResult.push_back(TextsOf(e.m_CurTemplate, mainID));
    RECOGUNIT units;
    units.nMainID = mainID;
    units.vecRecogUnit = e.m_CurTemplate.vecRecogUnit;
    e.m_vecRecogUnit.push_back(units);
    REGIONPOS fields;
    fields.nMainID = mainID;
    fields.vecOutPutResult = e.m_CurTemplate.vecOutPutResult;
    if (!e.m_vecImages.empty()) fields.vecImages = e.m_vecImages;
    if (e.m_imgHead.HasPixels()) fields.imgCard = e.m_imgHead;
    e.m_vecRegionPos.push_back(fields);
}

// The other side's kind of a two-sided card.
int Partner(int mainID) {
    // Pairs are listed in both directions, and 0 tells the caller that there is no partner to add.
    switch (mainID) {
        case 5: return 28;
        case 28: return 5;
        case 6: return 30;
        case 30: return 6;
        case 2: return 3;
        case 3: return 2;
        default: return 0;
    }
}

// Decides whether KindsOfCard tries ClassifyIDCard before the general classifier.
bool AnyInMrzSet(const CProcess& e) {
    for (const CID& kind : e.m_vecRequestedKinds)
        if (e.m_MRZClassifier.m_setMainID.count(kind.nMainID)) return true;
    return false;
}

std::vector<CID> FirstRequested(const CProcess& e) {
    if (e.m_vecRequestedKinds.empty()) return {};
    return {e.m_vecRequestedKinds.front()};
}

// Reads the last verdict, so it makes sense only after a classification that succeeded.
std::vector<CID> VerdictKind(const CProcess& e) {
    int sub = e.m_nLastSubID;
    return {CID(e.m_nLastMainID, &sub, 1)};
}

// Skip passes over one card and the loop goes on, while ClassifierFailed ends the whole run with
// -5. Only the identity form returns the latter.
enum class CardKind { Recognise, Skip, ClassifierFailed };

// The kinds to recognise the card as (RecogIDCardID).
CardKind KindsOfCard(CProcess& e, int count, std::vector<CID>& kinds) {
    const std::vector<CID>& requested = e.m_vecRequestedKinds;
    // One card, one requested kind and one template leave nothing to decide, so no classifier runs
    // and the last verdict fields keep their old values.
    if (count == 1 && requested.size() == 1) {
        const std::vector<CIDCardTemplate>* group = GroupOf(e, requested.front().nMainID);
        if (group && group->size() == 1) {
            kinds = requested;
            return CardKind::Recognise;
        }
    }
    std::vector<CID> working = requested;
    // Several cards may be the two sides of one, so the classifier is also offered the partner.
    // With kind 2 requested, the working list is 2 and 3, but a verdict of 3 is still not
    // requested, and of two cards that one is skipped below.
    if (working.size() == 1 && count != 1) {
        const int partner = Partner(working.front().nMainID);
        int zero = 0;
        if (partner != 0) working.emplace_back(partner, &zero, 1);
    }
    bool decided = false;
    if (AnyInMrzSet(e)) decided = e.ClassifyIDCard(1, e.m_nLastMainID, e.m_nLastSubID, e.m_nLastRotate) == 0;
    // The general classifier runs when the first one was not tried or failed, and then supplies
    // the rotation as well.
    if (!decided) {
        decided = e.m_GeneralClassifier.Classify(e.m_vecImages, e, working, e.m_nLastMainID, e.m_nLastSubID) == 0;
        e.m_nLastRotate = e.m_GeneralClassifier.m_nRotate;
    }
    if (decided && Requested(e, e.m_nLastMainID)) {
        kinds = VerdictKind(e);
        return CardKind::Recognise;
    }
    // Only a count of exactly two allows skipping. For any other count, or after a failed
    // classification, the card is read as the first requested kind.
    if (decided && count == 2) return CardKind::Skip;
    kinds = FirstRequested(e);
    return CardKind::Recognise;
}

// The kinds of the identity-card form: the general classifier alone.
CardKind IdentityKindsOfCard(CProcess& e, int count, std::vector<CID>& kinds, int& result) {
    e.m_nLastMainID = -1;
    e.m_nLastSubID = -1;
    // The model number stays set on the filter after this call.
    if (CMLClassifier* ml = FirstModelFilter(e.m_GeneralClassifier)) ml->m_nCardSVMID = kIdentityCardModel;
    std::vector<CID> none;
    if (e.m_GeneralClassifier.Classify(e.m_vecImages, e, none, e.m_nLastMainID, e.m_nLastSubID) != 0)
        return CardKind::ClassifierFailed;
    e.m_nLastRotate = e.m_GeneralClassifier.m_nRotate;
    if (Requested(e, e.m_nLastMainID)) {
        kinds = VerdictKind(e);
        return CardKind::Recognise;
    }
    // Goes into the running result of RecogCards, so a run whose cards are all skipped answers 0
    // and not -3.
    result = 0;
    if (count == 2) return CardKind::Skip;
    kinds = FirstRequested(e);
    return CardKind::Recognise;
}

// A photocopied identity card is read with its copy template.
void JudgeSource(CProcess& e, std::vector<CID>& kinds) {
    // Runs once the kind is decided and the card is the only input image; other kinds and an empty
    // list pass through unchanged.
    if (kinds.empty() || kinds.front().nMainID != 2) return;
    e.m_nImageSourceVerdict = e.GetImageSourceType(2, 1);
    if (e.m_nImageSourceVerdict != 1) return;
    CID& kind = kinds.front();
    // The copy template has sub id 2. An existing sub id is overwritten in place; a kind without
    // one is built anew.
    if (kind.nSubIDCount > 0 && kind.pSubID) {
        kind.pSubID[0] = 2;
    } else {
        int two = 2;
        kind = CID(2, &two, 1);
    }
}

size_t EmptyTexts(const RECOGRESULT& texts) {
    return static_cast<size_t>(std::count_if(texts.vecResult.begin(), texts.vecResult.end(),
                                             [](const CStdStringW& t) { return t.empty(); }));
}

// Two records of one kind: the one with more empty fields goes, the
// second on a tie.
void DropDuplicate(CProcess& e) {
    if (e.m_vecRecogResult.size() != 2 || e.m_vecRecogResult[0].nMainID != e.m_vecRecogResult[1].nMainID) return;
    // With 3 and 1 empty fields the first record goes; with 2 and 2 the second goes.
    const size_t drop = EmptyTexts(e.m_vecRecogResult[0]) > EmptyTexts(e.m_vecRecogResult[1]) ? 0 : 1;
    const auto at = static_cast<std::ptrdiff_t>(drop);
    e.m_vecRecogResult.erase(e.m_vecRecogResult.begin() + at);
    if (drop < e.m_vecRegionPos.size()) e.m_vecRegionPos.erase(e.m_vecRegionPos.begin() + at);
    if (drop < e.m_vecRecogUnit.size()) e.m_vecRecogUnit.erase(e.m_vecRecogUnit.begin() + at);
}

// What RecogIDCardID and its identity-card form share, after their checks.
int RecogCards(CProcess& e, bool identityForm) {
    // The cards replace the input images; the crop reads this copy.
    CRawImage first = e.m_vecImages.front().imgSource;
    // Clearing starts here, after the checks of the public methods, so RecogCards does not touch
    // the earlier records when a call is turned away.
    e.m_nImageSourceVerdict = 0;
    e.m_vecRecogResult.clear();
    e.m_vecRegionPos.clear();
    e.m_vecRecogUnit.clear();
    if (identityForm) {
        // Replaces the caller's requested kinds, since Requested and FirstRequested judge each
        // card by that list.
        int kinds[3] = {2, 3, 4};
        e.SetIDCardRecogID(kinds, 3);
    }

    std::vector<CRawImage> cards;
    bool found = false;
    int count = CropCards(e, identityForm ? 2 : e.m_nAutoProcessMainID, !identityForm, &first, cards, found);
    // Reset only after CropCards has read the main id, so the choice of crop group serves one run.
    e.m_nAutoProcessMode = -1;
    e.m_nAutoProcessMainID = 0;
    if (!found) {
        cards.assign(1, first);
        e.m_nAutoProcessMode = 0;
        e.m_nAutoProcessMainID = e.m_vecRequestedKinds.empty() ? 0 : e.m_vecRequestedKinds.front().nMainID;
        count = 1;
    } else if (count < 0) {
        return -2;
    }

    // Remains the answer when there is no card to read or, outside the identity form, when each
    // card is skipped.
    int result = -3;
    // A count beyond the cards handed back reads no further.
    const size_t n = std::min(static_cast<size_t>(count), cards.size());
    for (size_t i = 0; i < n; ++i) {
        MakeOnlyImage(e, cards[i]);
        e.m_bImageLoaded = true;
        std::vector<CID> kinds;
        const CardKind decided =
            identityForm ? IdentityKindsOfCard(e, count, kinds, result) : KindsOfCard(e, count, kinds);
        // Leaves at once: records of earlier cards stay, and neither the duplicate check nor the
        // head image step below is run.
        if (decided == CardKind::ClassifierFailed) return -5;
        if (decided == CardKind::Skip) continue;
        JudgeSource(e, kinds);
        if (!kinds.empty()) e.SetDLRecogAttribute(kinds.front().nMainID, 3, 0);
        const int r = Recognise(e, kinds);
        result = r;
        if (r > 0) AppendCardRecords(e, r);
    }

    // Must come before the head images are set, or the portrait of a dropped record could be used.
    // Of several remaining portraits the last one is set last.
    DropDuplicate(e);
    for (REGIONPOS& fields : e.m_vecRegionPos)
        if (fields.imgCard.HasPixels()) e.SetHeadImage(fields.imgCard);
    // As soon as one card has a record, the first record's main id replaces the last card's own
    // answer, even if that was a failure.
    if (!e.m_vecRecogResult.empty()) result = e.m_vecRecogResult.front().nMainID;
    return result;
}

bool FirstImageUsable(const CProcess& e) {
    return e.m_bImageLoaded && !e.m_vecImages.empty() && e.m_vecImages.front().imgSource.HasPixels();
}

}  // namespace

// Answers -1 without a usable image, -4 without requested kinds, otherwise what RecogCards gives.
int CProcess::RecogIDCardID() {
    CStaticTime scope(std::string("CProcess::RecogIDCardID"));
    if (m_bIDsNamedByKind) SetSVMIDForCard();
    ResetLogFile();
    if (!FirstImageUsable(*this)) return -1;
    if (m_vecRequestedKinds.empty()) return -4;
    return RecogCards(*this, false);
}

// Needs no test for requested kinds, because RecogCards sets its own for this form.
int CProcess::RecogIDCardIDSFZ() {
    CStaticTime scope(std::string("CProcess::RecogIDCardIDSFZ"));
    ResetLogFile();
    if (!FirstImageUsable(*this)) return -1;
    return RecogCards(*this, true);
}

int CProcess::RecogIDCardIDW() {
    CStaticTime scope(std::string("CProcess::RecogIDCardIDW"));
    if (!FirstImageUsable(*this)) return -1;
    if (m_vecRequestedKinds.empty()) return -4;
    CRawImage source = m_vecImages.front().imgSource;
    std::vector<CRawImage> cards;
    // The numbers are type, width and height, as in CropWithStep. The returned count is not used;
    // if no card comes back, the loop below does nothing and the original image is classified.
    stepcall::PTFindFourCorners(cards, &source, 99, 896, 569);
    // The loaded flag stays cleared; the last card stays loaded.
    for (const CRawImage& card : cards) MakeOnlyImage(*this, card);

    if (CMLClassifier* ml = FirstModelFilter(m_GeneralClassifier)) ml->m_nCardSVMID = kFixedCropModel;
    m_nLastMainID = -1;
    m_nLastSubID = 1;
    std::vector<CID> none;
    if (m_GeneralClassifier.Classify(m_vecImages, *this, none, m_nLastMainID, m_nLastSubID) != 0) return -5;
    const int r = RecogIDCardEX(m_nLastMainID, m_nLastSubID);
    // Cleared after recognition, so the list holds at most the one record added next.
    m_vecRecogResult.clear();
    if (r > 0) m_vecRecogResult.push_back(TextsOf(m_CurTemplate, r));
    return r;
}

// Answers 1 when the card fills enough of the width by height frame, -1 when one margin is too
// large, and -2 when there are no pixels or the card is not accepted as kind 2.
int CProcess::ProcessImgAfterDlCrop(CRawImage card, int width, int height, CRawImage& head,
                                    std::vector<tagRECT>& margins) {
    if (!card.HasPixels()) return -2;
    margins.clear();
    head.Unload();
    MakeOnlyImage(*this, card);
    int zero = 0;
    const int r = Recognise(*this, {CID(2, &zero, 1)});
    // A result of kind 2 is accepted only if field 6 has a confidence of at least 35.
    const int confidence = GetFieldConf(6);
    m_nImageSourceVerdict = GetImageSourceType(2, 1);
    int answer = -2;
    if (r == 2 && confidence > 34) {
        m_vecRecogResult.push_back(TextsOf(m_CurTemplate, 2));
        if (m_imgHead.HasPixels()) head = m_imgHead;
        int c[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        camcall::Ip(StepCalls().GetDlCropPos, c);
        // Corners are stored as x and y in turn, so even indexes give x and odd ones y.
        const int minX = std::min(std::min(c[0], c[2]), std::min(c[4], c[6]));
        const int maxX = std::max(std::max(c[0], c[2]), std::max(c[4], c[6]));
        const int minY = std::min(std::min(c[1], c[3]), std::min(c[5], c[7]));
        const int maxY = std::max(std::max(c[1], c[3]), std::max(c[5], c[7]));
        // Four strips around the card, which may overlap at the corners. In a 1000 by 600 frame,
        // corners from 100,50 to 900,550 give areas of 60000 at left and right and 50000 at top
        // and bottom. A left edge of -20 counts as 0 and gives an empty strip.
        margins.push_back({0, 0, std::max(minX, 0), height});
        margins.push_back({std::min(maxX, width), 0, width, height});
        margins.push_back({0, 0, width, std::max(minY, 0)});
        margins.push_back({0, std::min(maxY, height), width, height});
        // In 64 bits: the corners come from outside.
        auto area = [](const tagRECT& m) {
            return (static_cast<int64_t>(m.right) - m.left) * (static_cast<int64_t>(m.bottom) - m.top);
        };
        std::stable_sort(margins.begin(), margins.end(),
                         [&](const tagRECT& a, const tagRECT& b) { return area(a) > area(b); });
        // The limit comes from the card's own size, not the frame: 896 by 569 gives 382368, so the
        // 60000 above answers 1.
        const int64_t limit = static_cast<int64_t>(card.m_nWidth) * card.m_nHeight * 3 / 4;
        answer = area(margins.front()) <= limit ? 1 : -1;
    }
    m_vecImages.clear();
    return answer;
}

}  // namespace libPelvarodinex
