/*
 * Aligns recognised text with dictionary entries and carries the result back into the character
 * records. CTextMatch does the alignment and leaves one record per text character; FindMatchIndex
 * reduces these to the matched ends, which RewriteMatchedSpan uses for its rewrite.
 * RepairByCandidateCodes instead tries the recogniser's alternative codes and keeps one only if
 * the alignment improves.
 */
#include "postproc/WordMatch.h"

#include <algorithm>

#include "postproc/CharText.h"

namespace libPelvarodinex {

int MatchChars(const std::vector<wchar_t>& text, int k, const std::vector<wchar_t>& entry,
               std::vector<CMatch>& matches) {
    CTextMatch match;
    return match.MatchChars(text, k, entry, matches);
}

int FindMatchIndex(int& first, int& last, int& firstEntry, int& lastEntry, const std::vector<CMatch>& matches) {
    first = last = firstEntry = lastEntry = -1;
    for (size_t i = 0; i < matches.size(); ++i) {
        if (matches[i].nScore == 0) continue;
        if (first < 0) {
            first = static_cast<int>(i);
            firstEntry = matches[i].nIndex;
        }
        last = static_cast<int>(i);
        lastEntry = matches[i].nIndex;
    }
    return first < 0 ? 1 : 0;
}

int RewriteMatchedSpan(std::vector<OCR_RESULT>& chars, const std::vector<wchar_t>& entry,
                       const std::vector<CMatch>& matches) {
    int first = 0, last = 0, firstEntry = 0, lastEntry = 0;
    if (FindMatchIndex(first, last, firstEntry, lastEntry, matches) || chars.empty() || entry.empty()) return -1;
    const int n = static_cast<int>(chars.size());
    const int m = static_cast<int>(entry.size());
    // Moves the start back by the entry characters that precede the first match. With a
    // five-character entry matching at text 1 to 3 and entry 1 to 3, the span becomes 0 to 4. The
    // start turns negative when the text lacks the beginning, which rules out the rewrite in
    // place.
    first -= firstEntry;
    if (lastEntry != m - 1) {
        last += (m - 1) - lastEntry;
        if (last > n - 1) last = n - 1;
    }
    if (first == 0 && last - first + 1 == m) {
        for (int i = 0; i <= last; ++i) chars[static_cast<size_t>(i)].wCode[0] = static_cast<uint16_t>(entry[i]);
        return last;
    }
    // Copied before the span goes: the span may reach the end.
    OCR_RESULT copy = chars.back();
    // Characters before the span go too: for a span 2 to 4 in seven characters, five are removed
    // and the entry is put before the remaining two.
    chars.erase(chars.begin(), chars.begin() + (last + 1));
    std::vector<OCR_RESULT> front(static_cast<size_t>(m), copy);
    for (int i = 0; i < m; ++i) front[static_cast<size_t>(i)].wCode[0] = static_cast<uint16_t>(entry[i]);
    chars.insert(chars.begin(), front.begin(), front.end());
    return last;
}

void RewriteWithEntry(std::vector<OCR_RESULT>& chars, const std::vector<wchar_t>& entry) {
    const size_t common = std::min(chars.size(), entry.size());
    for (size_t i = 0; i < common; ++i) chars[i].wCode[0] = static_cast<uint16_t>(entry[i]);
    if (entry.size() < chars.size()) chars.resize(entry.size());
    for (size_t i = common; i < entry.size(); ++i) {
        OCR_RESULT r{};
        r.wCode[0] = static_cast<uint16_t>(entry[i]);
        chars.push_back(r);
    }
}

std::vector<wchar_t> BestCodeText(const std::vector<OCR_RESULT>& chars) {
    std::vector<wchar_t> text;
    text.reserve(chars.size());
    for (const OCR_RESULT& c : chars) text.push_back(static_cast<wchar_t>(c.wCode[0]));
    return text;
}

bool RepairByCandidateCodes(std::vector<OCR_RESULT>& chars, const std::vector<std::vector<wchar_t>>& list,
                            const std::vector<int>& candidates, int score, int lastCode) {
    std::vector<wchar_t> text = BestCodeText(chars);
    const int n = static_cast<int>(text.size());
    std::vector<CMatch> matches;
    for (size_t c = 0; c < candidates.size(); ++c) {
        const std::vector<wchar_t>& entry = list[static_cast<size_t>(candidates[c])];
        const int L = static_cast<int>(entry.size());
        MatchChars(text, 0, entry, matches);
        int aligned = 0;
        for (int p = 0; p < std::min(n, L) && aligned < L; ++p) {
            if (matches[static_cast<size_t>(p)].nScore != 0) {
                ++aligned;
                continue;
            }
            const wchar_t original = text[static_cast<size_t>(p)];
            for (int k = 1; k <= lastCode; ++k) {
                const uint16_t code = chars[static_cast<size_t>(p)].wCode[k];
                if (!IsValidCode(code)) continue;
                // Tried in text alone; chars changes only on success, and the restore below
                // ensures that each trial differs from the best codes at one position.
                text[static_cast<size_t>(p)] = static_cast<wchar_t>(code);
                std::vector<CMatch> trial;
                // The gain must be strict. From a score of 200 on a three-character entry, a
                // fitting code gives 300 and is taken. The replaced best code is not kept, and the
                // caller's score is then out of date.
                if (MatchChars(text, 0, entry, trial) > score) {
                    chars[static_cast<size_t>(p)].wCode[0] = code;
                    return true;
                }
            }
            text[static_cast<size_t>(p)] = original;
        }
    }
    return false;
}

}  // namespace libPelvarodinex
