// White text on black: a large dark block whose white pieces look like
// characters becomes those pieces, and its pixels are inverted.
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <vector>

#include "cardfind/AutoLayout.h"
#include "image/core/BitPixels.h"

namespace libIPLayout {

namespace {

// Exchanges the fields that describe the storage, so the two lists trade buffers without copying a
// block and each count and capacity stays with its own pointer.
void SwapArrays(CSimpleArrayZM<CBlock>& a, CSimpleArrayZM<CBlock>& b) {
    std::swap(a.m_nCount, b.m_nCount);
    std::swap(a.m_nCapacity, b.m_nCapacity);
    std::swap(a.m_nGrowBy, b.m_nGrowBy);
    std::swap(a.m_nInitSize, b.m_nInitSize);
    std::swap(a.m_pData, b.m_pData);
}

}  // namespace

// Finds the white pieces inside rc. A rectangle that is empty after clipping to the page gives an
// empty list and 1, which the caller reads as success.
int CAutoLayout::CalcConnectComponentForReverse(tagRECT rc, CSimpleArrayZM<CBlock>& blocks) {
    blocks.m_nCount = 0;
    rc = tagRECT{std::max(rc.left, 0), std::max(rc.top, 0), std::min(rc.right, m_nWidth),
                 std::min(rc.bottom, m_nHeight)};
    if (!m_ppRows || rc.right <= rc.left || rc.bottom <= rc.top) return 1;
    // The rows of the rectangle inverted, labelled by the ordinary pass.
    const size_t bytes = static_cast<size_t>((rc.right + 7) / 8);
    // Each row starts at column 0 rather than at rc.left, so pieces keep page x coordinates:
    // rc.right = 13 takes 2 bytes wherever rc.left lies.
    std::vector<unsigned char> pixels(bytes * static_cast<size_t>(rc.bottom - rc.top));
    // Indexed by page y. Entries above rc.top stay null, so the labelling has to keep to rc.
    std::vector<unsigned char*> rows(static_cast<size_t>(rc.bottom), nullptr);
    for (int y = rc.top; y < rc.bottom; ++y) {
        unsigned char* dst = pixels.data() + bytes * static_cast<size_t>(y - rc.top);
        const unsigned char* src = m_ppRows[y];
        for (size_t i = 0; i < bytes; ++i) dst[i] = static_cast<unsigned char>(~src[i]);
        rows[static_cast<size_t>(y)] = dst;
    }
    unsigned char** saved = m_ppRows;
    // The labelling works on m_ppRows, so the member is lent the inverted copy and set back before
    // that local copy goes out of scope.
    m_ppRows = rows.data();
    const int ok = CalcConnectComponent1(rc, blocks);
    m_ppRows = saved;
    return ok;
}

// One piece larger than a character rejects the block at once. With 10 pieces, at least 4 must
// exceed the minimum size both ways, and of those 4 at least 2 need a confidence above 60.
bool CAutoLayout::IsReverse() const {
    const int n = m_arrReverseBlocks.m_nCount;
    if (n <= 0) return false;
    int big = 0, sure = 0;
    for (int i = 0; i < n; ++i) {
        const CBlock& b = m_arrReverseBlocks[i];
        const int w = b.Width(), h = b.Height();
        if (w > m_nMaxCharSize || h > m_nMaxCharSize) return false;
        if (w > m_nMinCharSize && h > m_nMinCharSize) {
            ++big;
            if (b.m_nConf > 60) ++sure;
        }
    }
    return big >= 0.4 * n && sure >= 0.5 * big;
}

int CAutoLayout::ChangeBlockArray(int index) {
    if (index < 0 || index >= m_arrBlocks.m_nCount) return 1;
    const tagRECT outer = m_arrBlocks[index].m_rc;
    // The pieces take the block's place, keeping the array roughly in order
    // of tops for the merging scans.
    int at = 0;
    for (int i = 0; i < m_arrBlocks.m_nCount; ++i) {
        // Blocks within the outer one go with it. The position counts survivors ahead of index,
        // because removal shifts them: index 5 with two contained blocks before it inserts at 3.
        if (i == index || CCommonTool::Contain(outer, m_arrBlocks[i].m_rc))
            m_arrBlocks[i].m_nClass = BLOCK_REMOVED;
        else if (i < index)
            ++at;
    }
    RemoveBlocks(BLOCK_REMOVED);
    if (m_arrReverseBlocks.m_nCount > 0 &&
        m_arrBlocks.Insert(at, m_arrReverseBlocks.m_pData, m_arrReverseBlocks.m_nCount) < 0)
        return 0;
    return 1;
}

void CAutoLayout::ReverseArea(const tagRECT& rc) {
    if (!m_ppRows) return;
    const int x0 = std::max(rc.left, 0), x1 = std::min(rc.right, m_nWidth);
    const int y0 = std::max(rc.top, 0), y1 = std::min(rc.bottom, m_nHeight);
    for (int y = y0; y < y1; ++y) {
        unsigned char* row = m_ppRows[y];
        // Flipping runs from the first to the last black pixel of the row, so page white beside a
        // block with uneven edges stays white. A row without black leaves last at -1 and is not
        // touched.
        int first = x1, last = -1;
        for (int x = x0; x < x1; ++x)
            if (pxbits::Black(row, x)) {
                first = std::min(first, x);
                last = x;
            }
        for (int x = first; x <= last; ++x) row[x >> 3] ^= static_cast<unsigned char>(0x80u >> (x & 7));
    }
}

int CAutoLayout::CheckReverse() {
    if (!(m_nReverseOption & 1)) return 1;
    const int dom = m_nCharSize, mn = m_nMinCharSize;
    // Rectangles are copied because an accepted candidate rewrites m_arrBlocks, which would make
    // saved indexes stale.
    std::vector<tagRECT> candidates;
    for (int i = 0; i < m_arrBlocks.m_nCount; ++i) {
        const CBlock& b = m_arrBlocks[i];
        const int w = b.Width(), h = b.Height();
        if (!(w > 5 * dom || h > 5 * dom) || w <= mn || h <= mn) continue;
        // Whole-number division: 500 by 10 gives 50 and is skipped, 499 by 10 gives 49 and passes.
        if (std::max(w, h) / std::max(std::min(w, h), 1) >= 50) continue;
        // More than two thirds of the box must be filled: 100 by 60 needs over 4000 pixels.
        if (3 * static_cast<int64_t>(b.m_nPixels) <= 2 * static_cast<int64_t>(w) * h) continue;
        candidates.push_back(b.m_rc);
    }
    for (const tagRECT& rc : candidates) {
        int index = -1;
        for (int i = 0; i < m_arrBlocks.m_nCount && index < 0; ++i) {
            const tagRECT& r = m_arrBlocks[i].m_rc;
            if (r.left == rc.left && r.top == rc.top && r.right == rc.right && r.bottom == rc.bottom) index = i;
        }
        if (index < 0) continue;  // dropped inside an earlier reversed block
        const tagRECT inner{rc.left + 2, rc.top + 2, rc.right - 2, rc.bottom - 2};
        if (!CalcConnectComponentForReverse(inner, m_arrReverseBlocks)) return 0;
        for (int i = 0; i < m_arrReverseBlocks.m_nCount; ++i) SetAttribute(m_arrReverseBlocks[i]);
        // The merging steps work on m_arrBlocks: lend them the pieces.
        SwapArrays(m_arrBlocks, m_arrReverseBlocks);
        RemoveBlocks(BLOCK_REMOVED);
        MergeBlock1();
        MergeBlock2();
        CalcBlockConf();
        // Swapped back before the verdict, since IsReverse reads the pieces from
        // m_arrReverseBlocks and ChangeBlockArray edits the page's own list.
        SwapArrays(m_arrBlocks, m_arrReverseBlocks);
        if (!IsReverse()) continue;
        if (!ChangeBlockArray(index)) return 0;
        // Pixels are flipped once the list has changed, so a rejected candidate leaves both the
        // page and its blocks as they were.
        ReverseArea(rc);
    }
    m_arrReverseBlocks.m_nCount = 0;
    return 1;
}

}  // namespace libIPLayout
