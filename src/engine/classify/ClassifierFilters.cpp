/*
 * Narrows a list of candidate templates in two ways: by the physical size of the first image, and
 * by the text recognised on the card. Each filter takes its settings from the XML cursor in Init,
 * and its Process then cuts or reorders the caller's vector in place, without deleting the
 * templates it drops. Templates and filters are linked by numbers from the classifier file:
 * SizeType for sizes, the filter's Index and TextType for text. The size filter leaves the verdict
 * alone, while the text filter fills it from the candidate it ranks first. Init appends to the
 * settings, so Free has to come before a second Init.
 */
#include "engine/classify/ClassifierFilters.h"

#include <algorithm>
#include <cmath>

#include "engine/Process.h"
#include "util/Commanfunc.h"
#include "util/RegexProcessor.h"

namespace libPelvarodinex {

// One value shared by all classifiers: the model filter writes it during a prediction, and
// CClassifierLight copies it into m_nRotate afterwards.
int CIDClassifierBase::m_nImageRoate = 0;

namespace {

// The image default where a resolution is missing.
constexpr int kDefaultResolution = 300;

// min(x, 1); a NaN gives 1.
float AtMostOne(float x) { return x < 1.0f ? x : 1.0f; }

// Null both when the candidate has no feature for this index and when that feature is not a text
// one, so callers need a single check.
const CTextInfoFeature* TextFeature(const CIDClassTemplate* candidate, int index) {
    return dynamic_cast<const CTextInfoFeature*>(candidate->GetClassFeature(index));
}

}  // namespace

void CSizeClassifier::PhysicalSize(int width, int height, int xResolution, int yResolution, int64_t& w,
                                   int64_t& h) {
    if (xResolution <= 0) xResolution = kDefaultResolution;
    if (yResolution <= 0) yResolution = kDefaultResolution;
    // The product is formed in 64 bits because width * 1000 leaves the int range above about 2.1
    // million. Division truncates: 1016 pixels at 300 dpi give 1016000 / 300 = 3386.
    w = static_cast<int64_t>(width) * 1000 / xResolution;
    h = static_cast<int64_t>(height) * 1000 / yResolution;
}

// Weighs three relative deviations: 0.3 for height, 0.3 for width and 0.4 for the aspect ratio.
// For a 3000 x 2000 node and a measured 3300 x 2000, dW is 0.1, dH 0 and dR 0.1, so the score is
// about 930. Both node sides must be positive, which Process ensures.
unsigned CSizeClassifier::Score(int64_t w, int64_t h, const SIZE_INFO_NODE& node) {
    const float width = static_cast<float>(node.Width);
    const float height = static_cast<float>(node.Height);
    const float dW = AtMostOne(static_cast<float>(w > node.Width ? w - node.Width : node.Width - w) / width);
    const float dH = AtMostOne(static_cast<float>(h > node.Height ? h - node.Height : node.Height - h) / height);
    const float ratio = width / height;
    // Nothing measured in height: the ratio differs in full.
    const float dR = h == 0 ? 1.0f
                            : AtMostOne(std::fabs(static_cast<float>(w) / static_cast<float>(h) - ratio) / ratio);
    const float score = (1.0f - (0.3f * dH + 0.3f * dW + 0.4f * dR)) * 1000.0f;
    // Rounding can push the worst case slightly below zero, and converting a negative float to
    // unsigned is undefined, hence the test.
    return score > 0.0f ? static_cast<unsigned>(score) : 0u;
}

int CSizeClassifier::Process(std::vector<CIDClassTemplate*>& candidates, std::vector<CRawImagePlus>& images,
                             CProcess&, std::vector<CID>&, CardID&) {
    // An empty list is not a failure here; -6 is kept for a list this filter has emptied itself.
    if (candidates.empty()) return 0;
    std::vector<const SIZE_INFO_NODE*> nodes;
    for (const SIZE_INFO_NODE& node : vecSizeInfo) {
        // The score divides by both sides.
        if (node.Width <= 0 || node.Height <= 0) continue;
        // A size counts only if some candidate has its type. The break keeps a node from being
        // listed once per matching candidate.
        for (const CIDClassTemplate* candidate : candidates)
            if (candidate->SizeType == node.Type) {
                nodes.push_back(&node);
                break;
            }
    }
    const SIZE_INFO_NODE* best = nullptr;
    unsigned bestScore = 0;
    if (!images.empty()) {
        const CRawImagePlus& first = images.front();
        int64_t w = 0, h = 0;
        // The pixel counts come from the working image, but the resolution comes from the source
        // image.
        PhysicalSize(first.imgWork.m_nWidth, first.imgWork.m_nHeight, first.imgSource.m_nXDpi,
                     first.imgSource.m_nYDpi, w, h);
        for (const SIZE_INFO_NODE* node : nodes) {
            const unsigned score = Score(w, h, *node);
            // The first node is taken even with a score of 0; after that only a strictly higher
            // score replaces it, so ties go to the node listed first.
            if (!best || score > bestScore) {
                best = node;
                bestScore = score;
            }
        }
    }
    // With no image or no usable node, best is still null and the list is emptied. A negative
    // threshold is raised to 0, since the cast would turn it into a huge unsigned number that no
    // score reaches.
    if (!best || bestScore < static_cast<unsigned>(std::max(ValidThresh, 0))) {
        candidates.clear();
    } else {
        // Filtering goes by type, not by node, so several nodes may describe one type. At least
        // one candidate stays, because a node is listed only when a candidate has its type.
        const int type = best->Type;
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [type](const CIDClassTemplate* c) { return c->SizeType != type; }),
                         candidates.end());
    }
    return candidates.empty() ? -6 : 0;
}

int CSizeClassifier::Init(const wchar_t*, CMarkup& xml, int) {
    if (!xml.FindElem(L"SizeInfoList")) return -1;
    xml.IntoElem();
    while (xml.FindElem(L"SizeInfo")) {
        SIZE_INFO_NODE node;
        node.Type = ClassifierInt(xml, L"Type");
        node.Width = ClassifierInt(xml, L"Width");
        node.Height = ClassifierInt(xml, L"Height");
        vecSizeInfo.push_back(node);
    }
    xml.OutOfElem();
    return 0;
}

// The cursor only moves forward, so "RecogInfo" has to stand before "ClassInfoList" in the file.
int CTextClassifier::Init(const wchar_t*, CMarkup& xml, int) {
    if (!xml.FindElem(L"RecogInfo")) return -1;
    nRecogMainID = ClassifierInt(xml, L"MainID");
    nRecogSubID = ClassifierInt(xml, L"SubID");
    xml.IntoElem();
    while (xml.FindElem(L"ValidFieldIndex")) vecValidFieldIndex.push_back(ClassifierNumber(xml.GetData()));
    xml.OutOfElem();
    if (!xml.FindElem(L"ClassInfoList")) return -2;
    xml.IntoElem();
    while (xml.FindElem(L"ClassInfo")) {
        CANDIDATE_TPL_INFO entry;
        entry.Type = ClassifierInt(xml, L"Type");
        xml.IntoElem();
        while (xml.FindElem(L"TextLine")) entry.vecTextLine.push_back(xml.GetData());
        xml.OutOfElem();
        vecCandidate.push_back(entry);
    }
    xml.OutOfElem();
    return 0;
}

int CTextClassifier::Process(std::vector<CIDClassTemplate*>& candidates, std::vector<CRawImagePlus>&,
                             CProcess& engine, std::vector<CID>&, CardID& verdict) {
    bool served = false;
    // Recognition is skipped when no candidate has a feature for this filter; the list and the
    // verdict then stay as they were.
    for (const CIDClassTemplate* candidate : candidates) served = served || candidate->IsHit(Index);
    if (!served) return 0;
    if (engine.RecogIDCardClass(nRecogMainID, nRecogSubID) < 1) {
        candidates.clear();
        return -1;
    }
    std::vector<std::vector<OCR_RESULT>> lines;
    for (const int field : vecValidFieldIndex) {
        std::vector<OCR_RESULT> characters;
        engine.GetOcrResult(field, characters);
        // Fields without characters are dropped, so a line's position is not its field's position.
        // The order of vecValidFieldIndex still matters, as the first line kept supplies the first
        // character compared below.
        if (!characters.empty()) lines.push_back(characters);
    }
    if (lines.empty()) {
        candidates.clear();
        return -2;
    }
    return ClassifyLines(candidates, lines, verdict);
}

// Works in three steps: keep candidates that share the first character, keep those of the best
// text class, then rank what is left by its own patterns. A step that finds no match leaves the
// list as it is.
int CTextClassifier::ClassifyLines(std::vector<CIDClassTemplate*>& candidates,
                                   std::vector<std::vector<OCR_RESULT>>& lines, CardID& verdict) {
    std::vector<OCR_RESULT*> pointers;
    std::vector<int> lengths;
    for (std::vector<OCR_RESULT>& line : lines) {
        if (line.empty()) continue;
        // These pointers reach into the caller's lines, which must not be resized while they are
        // in use.
        pointers.push_back(line.data());
        lengths.push_back(static_cast<int>(line.size()));
    }
    if (pointers.empty() || candidates.empty()) return 0;

    // Candidates whose first pattern line starts with the first character
    // read, when there are any.
    const wchar_t firstRead = static_cast<wchar_t>(pointers[0][0].wCode[0]);
    std::vector<CIDClassTemplate*> sameStart;
    for (CIDClassTemplate* candidate : candidates) {
        const CTextInfoFeature* feature = TextFeature(candidate, Index);
        if (feature && !feature->vecTextInfo.empty() && !feature->vecTextInfo[0].empty() &&
            !feature->vecTextInfo[0][0].empty() && feature->vecTextInfo[0][0][0] == firstRead)
            sameStart.push_back(candidate);
    }
    if (!sameStart.empty()) candidates = sameStart;

    // The best text class among those some candidate belongs to.
    const CANDIDATE_TPL_INFO* winner = nullptr;
    int winnerScore = 0;
    for (const CANDIDATE_TPL_INFO& entry : vecCandidate) {
        bool eligible = false;
        for (const CIDClassTemplate* candidate : candidates) {
            const CTextInfoFeature* feature = TextFeature(candidate, Index);
            if (feature && feature->TextType == entry.Type) {
                eligible = true;
                break;
            }
        }
        if (!eligible) continue;
        // The lines are copied because CalcSimilarity writes the score into the pair, and the
        // entry is const.
        std::pair<std::vector<std::wstring>, int> info(entry.vecTextLine, 0);
        const int score = CalcSimilarity(info, pointers, lengths);
        // A score of 0 never wins, and on a tie the class listed first stays.
        if (score > 0 && score > winnerScore) {
            winner = &entry;
            winnerScore = score;
        }
    }
    if (winner) {
        const int type = winner->Type;
        // Candidates without a text feature go too, so the unranked rest below can only be filled
        // when no class won.
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [this, type](const CIDClassTemplate* c) {
                                            const CTextInfoFeature* feature = TextFeature(c, Index);
                                            return !feature || feature->TextType != type;
                                        }),
                         candidates.end());
    }

    // Rank the candidates this filter serves; the others follow.
    std::vector<CIDClassTemplate*> ranked, rest;
    for (CIDClassTemplate* candidate : candidates) {
        const CTextInfoFeature* feature = TextFeature(candidate, Index);
        if (!feature) {
            rest.push_back(candidate);
            continue;
        }
        // The confidence is stored in the template itself and so outlives this call.
        candidate->nConfidence = CalcSimilarity(*feature, pointers, lengths);
        ranked.push_back(candidate);
    }
    // A stable sort keeps candidates of equal confidence in their earlier order.
    std::stable_sort(ranked.begin(), ranked.end(), CompareConf);
    const size_t rankedCount = ranked.size();
    ranked.insert(ranked.end(), rest.begin(), rest.end());
    candidates = ranked;
    if (candidates.empty()) return 0;

    // A kind of its own is preferred to a base template it ties with.
    if (rankedCount > 0 && candidates[0]->IsBase) {
        const int confidence = candidates[0]->nConfidence;
        // Equal confidences are adjacent after the sort, so the search ends at the first lower
        // one. With 80 (base), 80 (base), 80 (not base), 70, the third moves to the front.
        for (size_t i = 1; i < rankedCount && candidates[i]->nConfidence == confidence; ++i)
            if (!candidates[i]->IsBase) {
                std::swap(candidates[0], candidates[i]);
                break;
            }
    }
    verdict.nMainID = candidates[0]->MainID;
    verdict.nSubID = candidates[0]->SubID;
    return 0;
}

void CTextClassifier::Free() {
    vecValidFieldIndex.clear();
    vecCandidate.clear();
}

int CTextClassifier::CalcSimilarity(std::pair<std::vector<std::wstring>, int>& classInfo,
                                    const std::vector<OCR_RESULT*>& lines, const std::vector<int>& lengths) {
    CRegexProcessor matcher;
    matcher.SetMatchingType(1);
    int matched = 0;
    std::vector<CRegexProcessor::MatchResultElem> results;
    const double score = matcher.Match(classInfo.first, lines, lengths, matched, results);
    // Truncation, 87.9 to 87 for instance, means that later comparisons and ties work on whole
    // numbers.
    classInfo.second = static_cast<int>(score);
    return classInfo.second;
}

int CTextClassifier::CalcSimilarity(const CTextInfoFeature& feature, const std::vector<OCR_RESULT*>& lines,
                                    const std::vector<int>& lengths) {
    int best = 0;
    bool first = true;
    for (const std::vector<std::wstring>& group : feature.vecTextInfo) {
        std::pair<std::vector<std::wstring>, int> info(group, 0);
        const int score = CalcSimilarity(info, lines, lengths);
        // The first group's score is taken whatever its value, so a negative one is not hidden by
        // the initial 0. Groups scoring 40 and 75 give 75.
        if (first || score > best) best = score;
        first = false;
    }
    return best;
}

}  // namespace libPelvarodinex
