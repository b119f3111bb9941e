/*
 * Aligns two sequences by dynamic programming. CMatchTable scores the pairs, CCompare fills a grid
 * of best totals with predecessors and walks it back to record the matches, and AlignSequences
 * joins the two for the text wrappers. The table must outlive the CCompare that reads its cells.
 */
#include "util/Match.h"

#include <algorithm>

namespace {

// Best total for the first i and first j elements, and the cell it came from. Row 0 and column 0
// keep the defaults, so a walk that reaches either edge goes straight to (0, 0).
struct GridCell {
    int score = 0;
    int pi = 0;  // predecessor row
    int pj = 0;  // predecessor column
};

}  // namespace

CCompare::CCompare(int**& table, int n, int m) {
    // A rejected table leaves both sizes 0, and MaximumMatch then answers 1 with a total of 0.
    if (!table || n < 0 || m < 0) return;
    m_rows.assign(table, table + n + 1);
    m_n = n;
    m_m = m;
}

CCompare::~CCompare() {}

int CCompare::MaximumMatch(std::vector<CMatch>& out, int /*n*/, int& total) {
    const int n = m_n;
    const int m = m_m;
    // Every row needs a record; a short list would be written past its end.
    if (out.size() < static_cast<size_t>(n)) out.resize(static_cast<size_t>(n));
    for (CMatch& r : out) r = CMatch();
    total = 0;
    if (n == 0) return 1;
    if ((int64_t(n) + 1) * (int64_t(m) + 1) > kMatchMaxCells) return 0;

    const int cols = m + 1;
    std::vector<GridCell> grid(static_cast<size_t>(n + 1) * static_cast<size_t>(cols));
    auto at = [&](int i, int j) -> GridCell& { return grid[static_cast<size_t>(i) * cols + j]; };
    int** const S = m_rows.data();

    for (int i = 1; i <= n; ++i) {
        for (int j = 0; j < m; ++j) {
            const int up = at(i - 1, j + 1).score;
            const int left = at(i, j).score;
            // The grid has an extra leading row and column, so cell (i, j + 1) uses the score at
            // S[i - 1][j].
            const int diagonal = at(i - 1, j).score + S[i - 1][j];
            GridCell& c = at(i, j + 1);
            // Ties prefer up, then left.
            if (up >= left && up >= diagonal) {
                c.score = up;
                c.pi = i - 1;
                c.pj = j + 1;
            } else if (left >= diagonal) {
                c.score = left;
                c.pi = i;
                c.pj = j;
            } else {
                // Neither up nor left is ever below the diagonal neighbour, so this branch needs a
                // positive pair score; elements scoring 0 stay unmatched.
                c.score = diagonal;
                c.pi = i - 1;
                c.pj = j;
            }
        }
    }
    total = at(n, m).score;

    int i = n;
    int j = m;
    while (i != 0 || j != 0) {
        const GridCell& c = at(i, j);
        // Only a diagonal step pairs two elements. For "ab" against "b", the walk goes from (2, 1)
        // to (1, 0): the second record gets index 0 and the first stays -1.
        if (c.pi == i - 1 && c.pj == j - 1) {
            out[i - 1].nIndex = j - 1;
            out[i - 1].nScore = S[i - 1][j - 1];
        }
        i = c.pi;
        j = c.pj;
    }
    return 1;
}

template <>
int CMatchTable<wchar_t>::Match(wchar_t a, wchar_t b) {
    return a == b ? 100 : 0;
}

template <>
int CMatchTable<char>::Match(char a, char b) {
    return a == b ? 1 : 0;
}

template <>
int CMatchTable<CStdStr<wchar_t>>::Match(CStdStr<wchar_t> a, CStdStr<wchar_t> b) {
    return a == b ? 1 : 0;
}

template <>
int CMatchTable<tagRECT>::Match(tagRECT a, tagRECT b) {
    // 64-bit differences: extreme coordinates must not overflow.
    const int64_t overlap = int64_t(std::min(a.bottom, b.bottom)) - std::max(a.top, b.top);
    // The overlap is measured against the shorter box, and left and right play no part. Spans 0 to
    // 20 and 15 to 35 overlap by 5 of 20 and score 25.
    const int64_t h = std::min(int64_t(a.bottom) - a.top, int64_t(b.bottom) - b.top);
    if (overlap <= 0 || h <= 0) return 0;
    return static_cast<int>(static_cast<double>(overlap) / static_cast<double>(h) * 100.0);
}

namespace {

// Builds the table of a and b and aligns it; out must hold a.size() records.
template <typename T>
int AlignSequences(const std::vector<T>& a, const std::vector<T>& b, std::vector<CMatch>& out) {
    CMatchTable<T> table(a, b);
    int** cells = nullptr;
    // A refused table gives the same 0 as two sequences with nothing in common.
    if (!table.CreateMatchTable(cells)) return 0;
    const int n = static_cast<int>(a.size());
    CCompare cmp(cells, n, static_cast<int>(b.size()));
    int total = 0;
    cmp.MaximumMatch(out, n, total);
    return total;
}

}  // namespace

template <>
int CMatchTable<std::string>::Match(std::string a, std::string b) {
    std::vector<CMatch> out(a.size());
    return AlignSequences(std::vector<char>(a.begin(), a.end()), std::vector<char>(b.begin(), b.end()), out);
}

int CTextMatch::MatchChars(const std::vector<wchar_t>& first, int k, const std::vector<wchar_t>& second,
                           std::vector<CMatch>& out) {
    std::vector<wchar_t> a(first);
    // Works on the copy, so the caller's sequence stays whole; a k beyond the end removes nothing.
    if (k > 0 && static_cast<size_t>(k) <= a.size()) a.erase(a.begin() + (k - 1));
    out.resize(a.size());
    // Needed because a refused table returns before MaximumMatch could reset the records, which
    // would leave a reused list with old matches.
    for (CMatch& r : out) r = CMatch();
    return AlignSequences(a, second, out);
}

int CTextMatch::MatchTString(const CStdStr<wchar_t>& a, const CStdStr<wchar_t>& b) {
    if (a.empty() || b.empty()) return 0;
    std::vector<CMatch> out;
    return MatchChars(std::vector<wchar_t>(a.begin(), a.end()), 0, std::vector<wchar_t>(b.begin(), b.end()), out);
}

int CTextMatch::MatchString(const std::vector<CStdStr<wchar_t>>& a, const std::vector<CStdStr<wchar_t>>& b) {
    std::vector<CMatch> out(a.size());
    return AlignSequences(a, b, out);
}
