/*
 * Corrects the recognised name of an issuing authority by finding the closest entry of a word list
 * and rewriting the characters with it. Two lists, each with its own loaded flag, are static and
 * so shared by all callers. Matching alternates between scoring the list and repairing characters
 * from their candidate codes until one entry is settled on. CheckIssueAuthority also spares text
 * that already looks right and empties text without a proper ending.
 */
#include "postproc/WordListMatchers.h"

#include <algorithm>

#include "postproc/CharText.h"
#include "postproc/Utf16Lines.h"
#include "postproc/WordMatch.h"

namespace libPelvarodinex {

WordList CIssueAuthority::m_vecIssueAuthority;
bool CIssueAuthority::bLoadIssueAuthorityFile = false;
WordList CIssueAuthority::vecCondidates4ITS;
bool CIssueAuthority::bIsdAuthority4ITS = false;

namespace {

constexpr wchar_t kJu = 0x5C40;     // 局
constexpr wchar_t kFen = 0x5206;    // 分
constexpr wchar_t kXian = 0x53BF;   // 县
constexpr wchar_t kGong = 0x516C;   // 公
constexpr wchar_t kAn = 0x5B89;     // 安
constexpr wchar_t kShi = 0x5E02;    // 市
constexpr wchar_t kQu = 0x533A;     // 区
constexpr wchar_t kQi = 0x65D7;     // 旗

// A pass that finds a better code changes the text; passes stop when the
// score repeats, and this bound keeps a cycle of candidates finite.
constexpr int kMaxPasses = 64;

bool EndsWith(const std::vector<OCR_RESULT>& chars, const wchar_t* tail) {
    const size_t n = std::char_traits<wchar_t>::length(tail);
    if (chars.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (chars[chars.size() - n + i].wCode[0] != static_cast<uint16_t>(tail[i])) return false;
    return true;
}

bool EndsLikeAuthority(const std::vector<OCR_RESULT>& chars) {
    const wchar_t gonganju[] = {kGong, kAn, kJu, 0};
    const wchar_t fenju[] = {kFen, kJu, 0};
    const wchar_t xianju[] = {kXian, kJu, 0};
    return EndsWith(chars, gonganju) || EndsWith(chars, fenju) || EndsWith(chars, xianju);
}

// Long authority text that is already plausible: matching is not needed.
bool LeaveUnchanged(const std::vector<OCR_RESULT>& chars) {
    const size_t n = chars.size();
    const wchar_t gonganju[] = {kGong, kAn, kJu, 0};
    const uint16_t penult = chars[n - 2].wCode[0];
    if (!EndsWith(chars, gonganju) && !((penult == kFen || penult == kXian) && chars[n - 1].wCode[0] == kJu))
        return false;
    bool place = false;
    for (const OCR_RESULT& c : chars) {
        const uint16_t code = c.wCode[0];
        if (code == kXian || code == kShi || code == kQu || code == kQi) place = true;
    }
    if (!place) return false;
    int64_t widths = 0;
    for (const OCR_RESULT& c : chars) widths += int64_t(c.rc.right) - c.rc.left;
    const int64_t mean = widths / static_cast<int64_t>(n);
    // A gap wider than the mean character sends the text to matching, as a character may have been
    // lost there. Eight characters with a total width of 240 have a mean of 30, so a gap of 31 is
    // enough.
    for (size_t i = 1; i < n; ++i)
        if (int64_t(chars[i].rc.left) - chars[i - 1].rc.right > mean) return false;
    for (const OCR_RESULT& c : chars)
        if (CharMargin(c) < 30) return false;
    return true;
}

// While the flag is set the file argument is ignored, so another list needs the matching Free call
// first. A failed read leaves the flag false, and the next call tries again.
int LoadList(const CStdStr<wchar_t>& file, WordList& list, bool& loaded) {
    if (loaded) return 1;
    Utf16LineOptions options;
    options.bKeepBlanks = false;
    if (!ReadUtf16Lines(file, options, list)) return 0;
    loaded = true;
    return 1;
}

}  // namespace

int CIssueAuthority::LoadIssueAuthorityFile(const CStdStr<wchar_t>& file) {
    return LoadList(file, m_vecIssueAuthority, bLoadIssueAuthorityFile);
}

int CIssueAuthority::LoadCondidateAuthority4ITS(const CStdStr<wchar_t>& file) {
    return LoadList(file, vecCondidates4ITS, bIsdAuthority4ITS);
}

void CIssueAuthority::Free() {
    m_vecIssueAuthority.clear();
    bLoadIssueAuthorityFile = false;
}

void CIssueAuthority::Free4ITS() {
    vecCondidates4ITS.clear();
    bIsdAuthority4ITS = false;
}

int CIssueAuthority::FindMaxMatchIssueAuthority(const std::vector<OCR_RESULT>& chars, const WordList& list,
                                                std::vector<int>& candidates) {
    candidates.clear();
    if (chars.empty()) return 0;
    const std::vector<wchar_t> text = BestCodeText(chars);
    const int n = static_cast<int>(text.size());
    std::vector<int> previous;
    std::vector<CMatch> matches;
    int best = 0;
    int result = 0;
    for (size_t e = 0; e < list.size(); ++e) {
        const int L = static_cast<int>(list[e].size());
        const int s = MatchChars(text, 0, list[e], matches);
        const int M = std::max(n, L);
        // Mean of four terms: both lengths as percentages of the longer one, and the score per
        // character of the text and of both together. With n = L = 8 and s = 800 each term is 100,
        // and such an entry ends the search as the lone candidate.
        const int q = (n * 100 / M + L * 100 / M + s / std::max(n, 1) + 2 * s / std::max(n + L, 1)) / 4;
        if (q == 100) {
            candidates.assign(1, static_cast<int>(e));
            return s;
        }
        if (q <= 49) continue;
        if (q > best) {
            // The group that led before is kept and appended at the end. Qualities 60, 75, 75
            // yield entries 1, 2, 0; a later 70 would be dropped.
            previous = candidates;
            candidates.assign(1, static_cast<int>(e));
            best = q;
            result = s;
        } else if (q == best) {
            candidates.push_back(static_cast<int>(e));
            result = s;
        }
    }
    candidates.insert(candidates.end(), previous.begin(), previous.end());
    return result;
}

void CIssueAuthority::MatchIssueAuthority(std::vector<OCR_RESULT>& chars, const WordList& list) {
    int previous = 0;
    std::vector<int> candidates;
    std::vector<CMatch> matches;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        const int S = FindMaxMatchIssueAuthority(chars, list, candidates);
        // previous starts at 0, so equality on pass 0 means a score of 0, and the text is cleared.
        // On later passes it means the last repair left the score unchanged, and the text stays as
        // repaired.
        if (S == previous) {
            if (pass == 0) chars.clear();
            return;
        }
        previous = S;
        if (candidates.empty()) return;
        if (candidates.size() == 1) {
            RewriteWithEntry(chars, list[static_cast<size_t>(candidates[0])]);
            return;
        }
        // A repair changes the text, so the whole list is scored again. The choice below is
        // reached only when no candidate code helps.
        if (RepairByCandidateCodes(chars, list, candidates, S, 5)) continue;
        const std::vector<wchar_t> text = BestCodeText(chars);
        // No better code: the candidate aligned most often in place.
        std::vector<size_t> shortList;
        int highest = 0;
        for (size_t c = 0; c < candidates.size(); ++c) {
            MatchChars(text, 0, list[static_cast<size_t>(candidates[c])], matches);
            int count = 0;
            for (const CMatch& m : matches) count += m.nScore == 100 ? 1 : 0;
            if (count >= highest) {
                shortList.push_back(c);
                highest = count;
            }
        }
        // The list cannot be empty here: highest starts at 0, so the first candidate is put on it.
        // On ties the strict comparison below keeps the earliest.
        size_t winner = shortList.front();
        int bestInPlace = -1;
        for (size_t c : shortList) {
            MatchChars(text, 0, list[static_cast<size_t>(candidates[c])], matches);
            int inPlace = 0;
            for (size_t p = 0; p < matches.size(); ++p)
                if (matches[p].nScore != 0 && matches[p].nIndex == static_cast<int>(p)) ++inPlace;
            if (inPlace > bestInPlace) {
                bestInPlace = inPlace;
                winner = c;
            }
        }
        RewriteWithEntry(chars, list[static_cast<size_t>(candidates[winner])]);
        return;
    }
}

int CIssueAuthority::CheckIssueAuthority(COutPutResult& field, CStdStr<wchar_t> file) {
    if (!LoadIssueAuthorityFile(file)) return 0;
    for (CRecogUnit& unit : field.vecRecogUnit) {
        std::vector<OCR_RESULT>& chars = unit.recogInfo.vecResult;
        if (chars.empty()) return 0;
        bool match = true;
        if (chars.size() > 4) {
            // With 局 second to last, the final character is taken for a stray behind the ending.
            // Texts of four characters or fewer skip this and go straight to matching.
            if (chars[chars.size() - 2].wCode[0] == kJu) chars.pop_back();
            match = !LeaveUnchanged(chars);
        }
        if (match) MatchIssueAuthority(chars, m_vecIssueAuthority);
        // Applies to matched and spared text alike: three characters or fewer, or none of the
        // three endings, empties the unit.
        if (!(chars.size() > 3 && EndsLikeAuthority(chars))) chars.clear();
    }
    return 1;
}

int CIssueAuthority::GetMaxMatchAuthority4ITS(COutPutResult& field, CStdStr<wchar_t> file) {
    if (!LoadCondidateAuthority4ITS(file)) return 0;
    for (CRecogUnit& unit : field.vecRecogUnit) {
        // An empty unit ends the call with 0; units before it keep their changes and later ones
        // are not touched. No ending is required here.
        if (unit.recogInfo.vecResult.empty()) return 0;
        MatchIssueAuthority(unit.recogInfo.vecResult, vecCondidates4ITS);
    }
    return 1;
}

}  // namespace libPelvarodinex
