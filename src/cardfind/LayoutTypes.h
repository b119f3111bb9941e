#pragma once
// Records of the text-layout analyser: output lines and rows, blocks with
// their neighbour links, candidate lines and the growable array they live
// in. Blocks, links and candidate lines are plain records moved bitwise.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "util/Types.h"

namespace libIPLayout {

// Growable array of plain records (copied with memmove, never constructed).
template <typename T>
class CSimpleArrayZM {
public:
    explicit CSimpleArrayZM(int growBy = 1024, int initSize = 1024)
        : m_nCount(0), m_nCapacity(0), m_nGrowBy(growBy), m_nInitSize(initSize), m_pData(nullptr) {}
    ~CSimpleArrayZM() { RemoveAll(); }
    CSimpleArrayZM(const CSimpleArrayZM&) = delete;
    CSimpleArrayZM& operator=(const CSimpleArrayZM&) = delete;

    // Capacity max(n, capacity + step), at least the initial size the first
    // time; 0 when no memory could be had (the array is then unchanged).
    int Grow(int n) {
        int64_t capacity = static_cast<int64_t>(m_nCapacity) + (m_nGrowBy > 0 ? m_nGrowBy : 1);
        if (capacity < n) capacity = n;
        if (!m_pData && capacity < m_nInitSize) capacity = m_nInitSize;
        if (capacity > INT32_MAX / static_cast<int64_t>(sizeof(T))) return 0;
        void* block = realloc(m_pData, static_cast<size_t>(capacity) * sizeof(T));
        if (!block) return 0;
        m_pData = static_cast<T*>(block);
        m_nCapacity = static_cast<int32_t>(capacity);
        return 1;
    }
    // Inserts n records at `at`; answers at, or -1 when growing failed.
    int Insert(int at, const T* src, int n) {
        if (n <= 0) return at;
        if (static_cast<int64_t>(m_nCount) + n > m_nCapacity) {
            if (static_cast<int64_t>(m_nCount) + n > INT32_MAX || !Grow(m_nCount + n)) return -1;
        }
        if (at < m_nCount)
            memmove(static_cast<void*>(m_pData + at + n), m_pData + at, sizeof(T) * static_cast<size_t>(m_nCount - at));
        memmove(static_cast<void*>(m_pData + at), src, sizeof(T) * static_cast<size_t>(n));
        m_nCount += n;
        return at;
    }
    int Add(const T& item) { return Insert(m_nCount, &item, 1); }
    void RemoveAll() {
        free(m_pData);
        m_pData = nullptr;
        m_nCount = 0;
        m_nCapacity = 0;
    }
    T& operator[](int i) { return m_pData[i]; }
    const T& operator[](int i) const { return m_pData[i]; }

    int32_t m_nCount;
    int32_t m_nCapacity;
    int32_t m_nGrowBy;
    int32_t m_nInitSize;
    T* m_pData;
};

// Link of a block to its neighbour in one direction (0 left, 1 up, 2 right,
// 3 down). Index -1: none.
struct BLOCK_LINK {
    int16_t nIndex;
    int16_t nGap;
    int16_t nOffset;
    float fStrength;
};

// Block classes.
enum : uint8_t {
    BLOCK_REMOVED = 0,
    BLOCK_LARGE = 1,
    BLOCK_SEPARATOR = 2,
    BLOCK_TABLE_RULE = 3,
    BLOCK_CHAR = 6,
    BLOCK_SMALL = 7,
    BLOCK_NARROW = 8,
    BLOCK_FLAT = 9,
};

// A component or a merged group of components; right and bottom one past
// the last pixel.
struct CBlock {
    tagRECT m_rc;
    int32_t m_nPixels;
    uint8_t m_nClass;
    int32_t m_nConf;  // shape confidence x 100
    BLOCK_LINK m_link[4];

    // Only classes above 3 take part in merging, neighbours and lines.
    bool IsTextLike() const { return m_nClass > 3; }
    int Width() const { return m_rc.right - m_rc.left; }
    int Height() const { return m_rc.bottom - m_rc.top; }
    // Every link field all ones.
    void ResetLinks() { memset(m_link, 0xFF, sizeof(m_link)); }
    // 16-bit link indices: an index beyond their range is stored as no link.
    void SetLink(int dir, int index) {
        m_link[dir].nIndex = index >= 0 && index <= INT16_MAX ? static_cast<int16_t>(index) : -1;
    }
};

// One output line: bounding rectangle (right and bottom one past the last
// pixel), attribute (4 horizontal, 5 vertical, 6 character shape, 7 small
// marks, 2 separator), the blocks in joining order and a confidence.
struct TextLineInfo {
    tagRECT m_rcLine;
    uint8_t m_nAttr;
    std::vector<tagRECT> m_vecBlocks;
    float m_fConfidence;
    int32_t m_nInfo[13];
    unsigned char m_chInfo[1024];

    TextLineInfo() : m_rcLine{0, 0, 0, 0}, m_nAttr(0), m_fConfidence(0.0f), m_nInfo{}, m_chInfo{} {}
    TextLineInfo(const TextLineInfo&) = default;
    TextLineInfo(TextLineInfo&&) noexcept = default;
    TextLineInfo& operator=(const TextLineInfo&) = default;
    TextLineInfo& operator=(TextLineInfo&&) noexcept = default;
};

// A row of text lines.
struct CTextRowInfo {
    std::vector<TextLineInfo> m_vecLines;
    tagRECT m_rcRow;
    int32_t m_nRowHeight;
    uint8_t m_bRowFlag;  // 4 live, 0 absorbed
    BLOCK_LINK m_rowLink[4];

    CTextRowInfo() : m_rcRow{0, 0, 0, 0}, m_nRowHeight(0), m_bRowFlag(4) { memset(m_rowLink, 0xFF, sizeof(m_rowLink)); }
    CTextRowInfo(const CTextRowInfo&) = default;
    CTextRowInfo(CTextRowInfo&&) noexcept = default;
    CTextRowInfo& operator=(const CTextRowInfo&) = default;
    CTextRowInfo& operator=(CTextRowInfo&&) noexcept = default;
};

// A candidate line: its blocks' indices in joining order.
struct CCandLine {
    static const int kMaxIndex = 2000;
    tagRECT m_rc;
    int32_t* m_pIndex;  // kMaxIndex entries, malloc'd
    int32_t m_nCount;   // 0 marks a line to be removed
    float m_fAspect;
    float m_fMeanSize;
    float m_fGapRatio;
    float m_fOffsetRatio;
    float m_fConf;  // -1 until computed

    // Appends unless the line is full.
    void Append(int index) {
        if (m_nCount < kMaxIndex) m_pIndex[m_nCount++] = index;
    }
};

// A size class while a line is gathered.
struct CCharClass {
    int32_t m_nSizeSum;
    int32_t m_nCount;
    int Mean() const { return m_nCount ? m_nSizeSum / m_nCount : 0; }
};

// A final line record.
struct CLine {
    tagRECT m_rc;
    uint8_t m_nAttr;
};

// The blocks of a line kept for the skew estimate.
struct CCN_LINE {
    std::vector<tagRECT> m_vecRects;
};

// Rectangle helpers; all comparisons inclusive.
class CCommonTool {
public:
    static void UnionRect(tagRECT& out, const tagRECT& a, const tagRECT& b) {
        out = tagRECT{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
                      a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
    }
    static tagRECT Union(const tagRECT& a, const tagRECT& b) {
        tagRECT r;
        UnionRect(r, a, b);
        return r;
    }
    // The box around every line; the list must not be empty.
    static tagRECT LinesUnion(const std::vector<TextLineInfo>& lines) {
        tagRECT u = lines.front().m_rcLine;
        for (const TextLineInfo& l : lines) UnionRect(u, u, l.m_rcLine);
        return u;
    }
    static bool Overlap(const tagRECT& a, const tagRECT& b) { return OverlapH(a, b) && OverlapV(a, b); }
    static bool OverlapV(const tagRECT& a, const tagRECT& b) { return a.bottom >= b.top && b.bottom >= a.top; }
    static bool OverlapH(const tagRECT& a, const tagRECT& b) { return a.right >= b.left && b.right >= a.left; }
    static bool Contain(const tagRECT& outer, const tagRECT& inner) {
        return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
               inner.bottom <= outer.bottom;
    }
    // Smallest misalignment of the edges and centres across the direction.
    static int GetOffset(int dir, const tagRECT& a, const tagRECT& b);
    static int Opposite(int dir) { return (dir + 2) & 3; }
    // Position of i in the list, appended first when absent; -1 when
    // appending fails.
    static int AddIndexArray(CSimpleArrayZM<int>& list, int i);
    static int SimpleCompare(const void* a, const void* b);
    static bool sort_x(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }
    static bool sort_y(const tagRECT& a, const tagRECT& b) { return a.top < b.top; }
    static bool sort_ccn_count(const CCN_LINE& a, const CCN_LINE& b) {
        return a.m_vecRects.size() > b.m_vecRects.size();
    }
};

// One edge of a block in a sorted edge list: kind 0 start (left or top),
// 1 end (right or bottom).
struct EDGE_EVENT {
    int32_t nIndex;
    int16_t nCoord;
    int16_t nKind;
};

}  // namespace libIPLayout
