#pragma once
// The plain longest-common-subsequence table that the word-matching
// benchmarks report beside the matcher, scored as the matcher scores (x 100).
#include <algorithm>
#include <vector>

namespace pxbench {

inline int Lcs(const std::vector<wchar_t>& a, const std::vector<wchar_t>& b, std::vector<int>& row) {
    row.assign(b.size() + 1, 0);
    for (wchar_t ca : a) {
        int diagonal = 0;
        for (size_t j = 0; j < b.size(); ++j) {
            const int up = row[j + 1];
            row[j + 1] = ca == b[j] ? diagonal + 1 : std::max(up, row[j]);
            diagonal = up;
        }
    }
    return row[b.size()] * 100;
}

}  // namespace pxbench
