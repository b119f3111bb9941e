/*
 * Corrects recognised place names against a word list read from a file. CheckPlace loads the list
 * and passes each unit's characters to MatchPlace, which scores them with FindMaxMatchPlace and
 * rewrites them from the best entry. The list and its loaded flag are static, so all instances
 * share them.
 */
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

// Once a list is loaded the file name is ignored until Free; a failed read leaves the flag unset,
// so the next call tries again.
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

// Entries are ranked by average but the total score is returned. Averages of 60, 80, 80 leave the
// last two as candidates, with the last one's total.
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
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        const int S = FindMaxMatchPlace(chars, list, candidates);
        // A repeated score means the last repair gained nothing; 0 on the first pass means no
        // match.
        if (S == previous) return;
        previous = S;
        if (candidates.empty()) return;
        if (candidates.size() == 1) {
            RewriteWithEntry(chars, list[static_cast<size_t>(candidates[0])]);
            return;
        }
        if (RepairByCandidateCodes(chars, list, candidates, S, 4)) continue;
        RewriteWithEntry(chars, list[static_cast<size_t>(candidates[0])]);
        return;
    }
}

int CBirthIssuePlace::CheckPlace(COutPutResult& field, CStdStr<wchar_t> file) {
    if (!LoadPlaceFile(file)) return 0;
    for (CRecogUnit& unit : field.vecRecogUnit) {
        // An empty unit ends the check, but units before it stay rewritten.
        if (unit.recogInfo.vecResult.empty()) return 0;
        MatchPlace(unit.recogInfo.vecResult, m_vecPlace);
    }
    return 1;
}

}  // namespace libPelvarodinex
