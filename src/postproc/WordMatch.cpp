#include "postproc/WordMatch.h"

#include <algorithm>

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

}  // namespace libPelvarodinex
