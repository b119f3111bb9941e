#pragma once
// Alignment helpers shared by the word-list and address checkers: a text of
// best codes against a list entry, and the rewrites that follow.
#include <vector>

#include "util/Match.h"
#include "util/Types.h"

namespace libPelvarodinex {

// k > 0 leaves the k-th text character (counted from 1) out; matches gets
// one record per remaining text character. 100 per aligned equal pair.
int MatchChars(const std::vector<wchar_t>& text, int k, const std::vector<wchar_t>& entry,
               std::vector<CMatch>& matches);
// Score over the entry's length; an empty entry scores 0.
inline int MatchAverage(int score, size_t entryLength) {
    return entryLength == 0 ? 0 : score / static_cast<int>(entryLength);
}
// First and last text positions with a non-zero score and the entry
// positions they align with; all -1 and 1 when nothing matched, else 0.
int FindMatchIndex(int& first, int& last, int& firstEntry, int& lastEntry, const std::vector<CMatch>& matches);
// The span rewrite after an alignment of chars with entry: the span is
// stretched to the whole entry, then either rewritten in place (it starts at 0
// with the entry's length) or replaced by entry.size() copies of the last
// character carrying the entry. Answers the span's last text position, -1
// when nothing matched (chars untouched).
int RewriteMatchedSpan(std::vector<OCR_RESULT>& chars, const std::vector<wchar_t>& entry,
                       const std::vector<CMatch>& matches);
// Best codes take the entry's characters; surplus characters are removed,
// missing ones appended (other fields 0).
void RewriteWithEntry(std::vector<OCR_RESULT>& chars, const std::vector<wchar_t>& entry);
// The best codes as text.
std::vector<wchar_t> BestCodeText(const std::vector<OCR_RESULT>& chars);
// One repair pass over the candidate entries in order: at the first text
// position (within the entry's length) that does not align, the first of the
// character's codes 1..lastCode that lifts the alignment score above score
// becomes its best code. True when a code was changed.
bool RepairByCandidateCodes(std::vector<OCR_RESULT>& chars, const std::vector<std::vector<wchar_t>>& list,
                            const std::vector<int>& candidates, int score, int lastCode);

}  // namespace libPelvarodinex
