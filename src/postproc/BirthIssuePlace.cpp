#include <algorithm>

#include "postproc/CharText.h"
#include "postproc/Utf16Lines.h"
#include "postproc/WordListMatchers.h"
#include "postproc/WordMatch.h"

namespace libPelvarodinex {

WordList CBirthIssuePlace::m_vecPlace;
bool CBirthIssuePlace::bLoadPlaceFile = false;

namespace {

// Passes end when the score repeats; the bound keeps a cycle finite.
constexpr int kMaxPasses = 64;

}  // namespace

int CBirthIssuePlace::LoadPlaceFile(const CStdStr<wchar_t>& file) {
    if (bLoadPlaceFile) return 1;
    Utf16LineOptions options;
    options.bKeepBlanks = true;
    options.bSlashComments = true;
    if (!ReadUtf16Lines(file, options, m_vecPlace)) return 0;
    bLoadPlaceFile = true;
    return 1;
}

void CBirthIssuePlace::Free() {
    m_vecPlace.clear();
    bLoadPlaceFile = false;
}

int CBirthIssuePlace::FindMaxMatchPlace(const std::vector<OCR_RESULT>& chars, const WordList& list,
                                        std::vector<int>& candidates) {
    candidates.clear();
    const std::vector<wchar_t> text = BestCodeText(chars);
    std::vector<CMatch> matches;
    int best = 0;
    int result = 0;
    for (size_t e = 0; e < list.size(); ++e) {
        if (list[e].empty()) continue;
        const int s = MatchChars(text, 0, list[e], matches);
        const int average = MatchAverage(s, list[e].size());
        if (average == 100) {
            candidates.assign(1, static_cast<int>(e));
            return s;
        }
        if (average <= 49) continue;
        if (average > best) {
            candidates.assign(1, static_cast<int>(e));
            best = average;
            result = s;
        } else if (average == best) {
            candidates.push_back(static_cast<int>(e));
            result = s;
        }
    }
    return result;
}

void CBirthIssuePlace::MatchPlace(std::vector<OCR_RESULT>& chars, const WordList& list) {
    int previous = 0;
    std::vector<int> candidates;
    std::vector<CMatch> matches;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        const int S = FindMaxMatchPlace(chars, list, candidates);
        if (S == previous) return;
        previous = S;
        if (candidates.empty()) return;
        if (candidates.size() == 1) {
            RewriteWithEntry(chars, list[static_cast<size_t>(candidates[0])]);
            return;
        }
        std::vector<wchar_t> text = BestCodeText(chars);
        const int n = static_cast<int>(text.size());
        bool improved = false;
        for (size_t c = 0; c < candidates.size() && !improved; ++c) {
            const std::vector<wchar_t>& entry = list[static_cast<size_t>(candidates[c])];
            const int L = static_cast<int>(entry.size());
            MatchChars(text, 0, entry, matches);
            int aligned = 0;
            for (int p = 0; p < std::min(n, L) && aligned < L && !improved; ++p) {
                if (matches[static_cast<size_t>(p)].nScore != 0) {
                    ++aligned;
                    continue;
                }
                const wchar_t original = text[static_cast<size_t>(p)];
                for (int k = 1; k <= 4; ++k) {
                    const uint16_t code = chars[static_cast<size_t>(p)].wCode[k];
                    if (!IsValidCode(code)) continue;
                    text[static_cast<size_t>(p)] = static_cast<wchar_t>(code);
                    std::vector<CMatch> trial;
                    if (MatchChars(text, 0, entry, trial) > S) {
                        chars[static_cast<size_t>(p)].wCode[0] = code;
                        improved = true;
                        break;
                    }
                }
                text[static_cast<size_t>(p)] = original;
            }
        }
        if (improved) continue;
        RewriteWithEntry(chars, list[static_cast<size_t>(candidates[0])]);
        return;
    }
}

int CBirthIssuePlace::CheckPlace(COutPutResult& field, CStdStr<wchar_t> file) {
    if (!LoadPlaceFile(file)) return 0;
    for (CRecogUnit& unit : field.vecRecogUnit) {
        if (unit.recogInfo.vecResult.empty()) return 0;
        MatchPlace(unit.recogInfo.vecResult, m_vecPlace);
    }
    return 1;
}

}  // namespace libPelvarodinex
