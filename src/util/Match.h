#pragma once
// Order-preserving one-to-one alignment of two sequences: a pair-score table
// (CMatchTable), the maximum-weight monotone alignment over it (CCompare) and
// wrappers for characters and strings (CTextMatch).
#include <cstdint>
#include <string>
#include <vector>

#include "stdstr/StdStr.h"
#include "util/Types.h"

// Where one element of the first sequence went.
struct CMatch {
    int32_t nIndex = -1;  // element of the second sequence, -1 when unmatched
    int32_t nScore = 0;   // pair score of that match, 0 when unmatched
};

// Tables larger than this many cells are refused: no caller aligns sequences
// anywhere near 2,000 x 2,000, and the alignment grid grows with the product.
constexpr int64_t kMatchMaxCells = int64_t(1) << 22;

// Maximum-weight monotone alignment over a pair-score table of (n + 1) rows
// by (m + 1) columns. The cells stay owned by whoever built the table.
class CCompare {
public:
    CCompare(int**& table, int n, int m);
    virtual ~CCompare();
    CCompare(const CCompare&) = delete;
    CCompare& operator=(const CCompare&) = delete;

    // out gets one record per row of the table (it is grown when shorter);
    // total the best score. Answers 0 only when the table is too large.
    int MaximumMatch(std::vector<CMatch>& out, int n, int& total);

private:
    std::vector<int*> m_rows;
    int m_n = 0;
    int m_m = 0;
};

// Pair-score table of two sequences of T. Match(T, T) is defined for
// wchar_t, char, CStdStr<wchar_t>, tagRECT and std::string.
template <typename T>
class CMatchTable {
public:
    CMatchTable() {}
    CMatchTable(const std::vector<T>& first, const std::vector<T>& second)
        : m_vecFirst(first), m_vecSecond(second) {}
    virtual ~CMatchTable() {}
    CMatchTable(const CMatchTable&) = delete;
    CMatchTable& operator=(const CMatchTable&) = delete;

    // Rebuilds the table from the two sequences and hands back its rows; the
    // table stays owned here. Answers 0 (table null) when it would be too large.
    int CreateMatchTable(int**& table);

    int Match(T a, T b);

    std::vector<T> m_vecFirst;
    std::vector<T> m_vecSecond;

private:
    std::vector<int> m_cells;
    std::vector<int*> m_rows;
    int** m_ppTable = nullptr;
};

template <typename T>
int CMatchTable<T>::CreateMatchTable(int**& table) {
    m_ppTable = nullptr;
    m_rows.clear();
    m_cells.clear();
    table = nullptr;
    const int64_t n = static_cast<int64_t>(m_vecFirst.size());
    const int64_t m = static_cast<int64_t>(m_vecSecond.size());
    if ((n + 1) * (m + 1) > kMatchMaxCells) return 0;
    m_cells.assign(static_cast<size_t>((n + 1) * (m + 1)), 0);
    m_rows.resize(static_cast<size_t>(n + 1));
    for (int64_t i = 0; i <= n; ++i) m_rows[i] = m_cells.data() + i * (m + 1);
    for (int64_t i = 0; i < n; ++i)
        for (int64_t j = 0; j < m; ++j) m_rows[i][j] = Match(m_vecFirst[i], m_vecSecond[j]);
    m_ppTable = m_rows.data();
    table = m_ppTable;
    return 1;
}

template <> int CMatchTable<wchar_t>::Match(wchar_t a, wchar_t b);
template <> int CMatchTable<char>::Match(char a, char b);
template <> int CMatchTable<CStdStr<wchar_t>>::Match(CStdStr<wchar_t> a, CStdStr<wchar_t> b);
template <> int CMatchTable<tagRECT>::Match(tagRECT a, tagRECT b);
template <> int CMatchTable<std::string>::Match(std::string a, std::string b);

// Alignment of characters and strings.
class CTextMatch {
public:
    CTextMatch() {}
    virtual ~CTextMatch() {}

    // k > 0 leaves the k-th element of first (counted from 1) out first. out
    // gets one record per remaining element of first. Answers the total.
    int MatchChars(const std::vector<wchar_t>& first, int k, const std::vector<wchar_t>& second,
                   std::vector<CMatch>& out);
    // 100 times the number of aligned equal characters; 0 when either is empty.
    int MatchTString(const CStdStr<wchar_t>& a, const CStdStr<wchar_t>& b);
    // Number of equal strings in the best alignment of the two lists.
    int MatchString(const std::vector<CStdStr<wchar_t>>& a, const std::vector<CStdStr<wchar_t>>& b);
};
