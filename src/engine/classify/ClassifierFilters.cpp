#include "engine/classify/ClassifierFilters.h"

#include "util/Commanfunc.h"
#include "util/RegexProcessor.h"

namespace libPelvarodinex {

int CIDClassifierBase::m_nImageRoate = 0;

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
        if (first || score > best) best = score;
        first = false;
    }
    return best;
}

}  // namespace libPelvarodinex
