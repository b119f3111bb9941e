/*
 * Turns an area of a 1-bit image into a list of text lines. AnalyzeTextLine resets the object
 * through BeginAnalysis, gathers and merges blocks, links neighbours and has MergeLineReal form
 * candidate lines, which AssembleOutput copies into m_vecTextLines together with the leftover
 * blocks. SegmentChars shares the same start but puts out one line per block. The steps pass their
 * results through members, so their order matters. Plain C allocations are released by FreeWork
 * and FreeCandLines, and running out of memory in these two analyses is reported as a return code.
 */
#include "cardfind/AutoLayout.h"

#include <stdlib.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <new>

#include "image/core/RawImage.h"

namespace libIPLayout {

// Directions 0 and 2 compare the vertical extents, others the horizontal ones. The answer is the
// smallest difference between starts, ends or centres: 10 to 30 against 14 to 50 gives 4, 20 and
// 12, so 4.
int CCommonTool::GetOffset(int dir, const tagRECT& a, const tagRECT& b) {
    int lowA, highA, lowB, highB;
    if (dir == 0 || dir == 2) {
        lowA = a.top, highA = a.bottom, lowB = b.top, highB = b.bottom;
    } else {
        lowA = a.left, highA = a.right, lowB = b.left, highB = b.right;
    }
    const int d1 = abs(lowA - lowB);
    const int d2 = abs(highA - highB);
    const int d3 = abs((lowA + highA) / 2 - (lowB + highB) / 2);
    return std::min(d1, std::min(d2, d3));
}

// Keeps the list free of duplicates by a linear search; an index already there answers its
// existing position.
int CCommonTool::AddIndexArray(CSimpleArrayZM<int>& list, int i) {
    for (int k = 0; k < list.m_nCount; ++k)
        if (list.m_pData[k] == i) return k;
    return list.Add(i);
}

// By coordinate, start events before end events; the block index settles
// the rest so that the order never depends on the sort.
int CCommonTool::SimpleCompare(const void* a, const void* b) {
    const EDGE_EVENT& x = *static_cast<const EDGE_EVENT*>(a);
    const EDGE_EVENT& y = *static_cast<const EDGE_EVENT*>(b);
    if (x.nCoord != y.nCoord) return x.nCoord < y.nCoord ? -1 : 1;
    if (x.nKind != y.nKind) return x.nKind < y.nKind ? -1 : 1;
    if (x.nIndex != y.nIndex) return x.nIndex < y.nIndex ? -1 : 1;
    return 0;
}

CAutoLayout::CAutoLayout()
    : m_arrBlocks(1024, 10240),
      m_arrLines(1024, 1024),
      m_arrReverseBlocks(1024, 1024),
      m_arrChunks(1024, 1024),
      m_ppRows(nullptr),
      m_nMinCharSize(0),
      m_nMaxCharSize(0),
      m_nCharSize(0),
      m_pSizePeaks(nullptr),
      m_nSizePeakCount(0),
      m_nReverseOption(0),
      m_pTagImage(nullptr),
      m_nTagWidth(0),
      m_nTagHeight(0),
      m_nSizeLow(0),
      m_nSizeHigh(0),
      m_nChunkLabel{},
      m_nMaxChunkLabel(-100),
      m_nContentKind(0),
      m_pInHorLine(nullptr),
      m_pInVerLine(nullptr),
      m_bBuildVerLines(true),
      m_bBuildHorLines(true),
      m_arrHorCandLines(1024, 1024),
      m_arrVerCandLines(1024, 1024),
      m_fSkewAngle(0.0f),
      m_nWidth(0),
      m_nHeight(0),
      m_bEraseSmall(false),
      m_nEraseMaxWidth(0),
      m_nEraseMaxHeight(0),
      m_nStamp(0) {}

CAutoLayout::~CAutoLayout() {
    FreeWork();
    FreeCandLines();
    m_arrChunks.RemoveAll();
    m_arrReverseBlocks.RemoveAll();
    free(m_pInHorLine);
    free(m_pInVerLine);
}

void CAutoLayout::SetLayoutAtttib(bool buildHorizontal, bool buildVertical) {
    m_bBuildHorLines = buildHorizontal;
    m_bBuildVerLines = buildVertical;
}

// Pointers and counts are reset along with the memory, so this can run repeatedly: at the start of
// an analysis, after a failure and in the destructor.
void CAutoLayout::FreeWork() {
    m_arrBlocks.RemoveAll();
    m_arrLines.RemoveAll();
    free(m_pTagImage);
    m_pTagImage = nullptr;
    m_nTagWidth = m_nTagHeight = 0;
    free(m_pSizePeaks);
    m_pSizePeaks = nullptr;
    m_nSizePeakCount = 0;
}

void CAutoLayout::FreeCandLines() {
    for (CSimpleArrayZM<CCandLine>* lines : {&m_arrHorCandLines, &m_arrVerCandLines}) {
        // Each candidate line owns its index array, which must be freed before RemoveAll drops the
        // records that point to it.
        for (int i = 0; i < lines->m_nCount; ++i) free(lines->m_pData[i].m_pIndex);
        lines->RemoveAll();
    }
}

// Starts a new, empty membership set without clearing the array: an entry counts as a member only
// if it equals the value returned here.
uint32_t CAutoLayout::NextStamp() {
    if (m_stamp.size() < static_cast<size_t>(m_arrBlocks.m_nCount)) m_stamp.resize(m_arrBlocks.m_nCount, 0);
    // Zero marks entries not stamped yet. When the counter wraps, old stamps could match again, so
    // they are wiped and counting restarts at 1.
    if (++m_nStamp == 0) {
        std::fill(m_stamp.begin(), m_stamp.end(), 0u);
        m_nStamp = 1;
    }
    return m_nStamp;
}

int CAutoLayout::Analyze(CRawImage& image, tagRECT rect, int dpi) {
    // An unusable image answers 0 with an empty list, the same result as an image without lines.
    if (image.IsEmpty() || image.m_nBitCount != 1) {
        m_vecTextLines.clear();
        return 0;
    }
    return AnalyzeTextLine(image.m_lpRows, image.m_nWidth, image.m_nHeight, rect, dpi);
}

// Chunks are grouped by overlap into labels; the list is emptied first, so
// no chunk is ever labelled.
void CAutoLayout::GroupChunks() {
    m_arrChunks.m_nCount = 0;
    // 3000 is the size of m_nChunkLabel.
    const int n = std::min<int>(m_arrChunks.m_nCount, 3000);
    for (int i = 0; i < n; ++i) m_nChunkLabel[i] = i;
    bool changed = n > 0;
    while (changed) {
        changed = false;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                if (!CCommonTool::Overlap(m_arrChunks[i].m_rc, m_arrChunks[j].m_rc)) continue;
                const int l = std::min(m_nChunkLabel[i], m_nChunkLabel[j]);
                if (m_nChunkLabel[i] != l || m_nChunkLabel[j] != l) {
                    m_nChunkLabel[i] = m_nChunkLabel[j] = l;
                    changed = true;
                }
            }
    }
    // -100 stands for no label and remains when there are no chunks.
    m_nMaxChunkLabel = -100;
    for (int i = 0; i < n; ++i) m_nMaxChunkLabel = std::max(m_nMaxChunkLabel, m_nChunkLabel[i]);
}

int CAutoLayout::BuildTagImage() {
    // Two bytes per pixel, multiplied in 64 bits because the product can exceed an int.
    const uint64_t bytes = 2ull * static_cast<uint64_t>(m_nWidth) * static_cast<uint64_t>(m_nHeight);
    if (bytes == 0 || bytes > SIZE_MAX) return 0;
    // The old pointer is overwritten here, so FreeWork must have run before; BeginAnalysis sees to
    // that.
    m_pTagImage = static_cast<unsigned char*>(calloc(static_cast<size_t>(bytes), 1));
    if (!m_pTagImage) return 0;
    m_nTagWidth = m_nWidth;
    m_nTagHeight = m_nHeight;
    const int n = std::min<int>(m_arrChunks.m_nCount, 3000);
    for (int i = 0; i < n; ++i) {
        const tagRECT& rc = m_arrChunks[i].m_rc;
        const int l = m_nChunkLabel[i];
        // Together the two bytes hold 2 * l + 257, which is not 0 for a label from 0 up, so 0 can
        // mean no chunk. Label 200 gives 2 and 145, read back as 657.
        const unsigned char hi = static_cast<unsigned char>((l >> 7) + 1);
        const unsigned char lo = static_cast<unsigned char>((2 * l) | 1);
        const int x0 = std::max(rc.left - 5, 0), x1 = std::min(rc.right + 5, m_nWidth);
        const int y0 = std::max(rc.top - 5, 0), y1 = std::min(rc.bottom + 5, m_nHeight);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                unsigned char* p = m_pTagImage + 2 * (static_cast<size_t>(y) * m_nWidth + x);
                p[0] = hi;
                p[1] = lo;
            }
    }
    return 1;
}

// Answers the packed value from the map, not the index in m_nChunkLabel. Points outside are moved
// to the nearest border pixel.
int CAutoLayout::ChunkLabel(int x, int y) const {
    if (!m_pTagImage || m_nTagWidth <= 0 || m_nTagHeight <= 0) return 0;
    x = std::min(std::max(x, 0), m_nTagWidth - 1);
    y = std::min(std::max(y, 0), m_nTagHeight - 1);
    const unsigned char* p = m_pTagImage + 2 * (static_cast<size_t>(y) * m_nTagWidth + x);
    return (p[0] << 8) | p[1];
}

// The four corners of rc shrunk by 5 pixels carry one label.
bool CAutoLayout::SameChunk(const tagRECT& rc) const {
    const int x0 = rc.left + 5, x1 = rc.right - 5, y0 = rc.top + 5, y1 = rc.bottom - 5;
    // Only the corners are looked at, not the inside. On a map without chunks each corner reads 0,
    // so the answer is true.
    const int l = ChunkLabel(x0, y0);
    return ChunkLabel(x1, y0) == l && ChunkLabel(x0, y1) == l && ChunkLabel(x1, y1) == l;
}

// Steps shared by the analyses: -1 nothing to analyse, 1 no memory for the
// chunk map, 0 ready with the clamped rectangle in rc.
int CAutoLayout::BeginAnalysis(unsigned char** rows, int width, int height, tagRECT rect, int dpi, tagRECT& rc) {
    // Clearing comes before the argument check, so a rejected call does not leave the previous
    // lines behind.
    m_vecTextLines.clear();
    FreeWork();
    FreeCandLines();
    if (!rows || width <= 0 || height <= 0) return -1;
    m_ppRows = rows;
    if (dpi < 100 || dpi > 1000) dpi = 300;
    // Size limits scale with the resolution and are rounded: 300 dpi gives 250 and 10, 200 dpi
    // gives 167 and 7.
    m_nSizeHigh = static_cast<int>(dpi * 250 / 300.0 + 0.5);
    m_nSizeLow = static_cast<int>(dpi * 10 / 300.0 + 0.5);
    m_nWidth = width;
    m_nHeight = height;

    // The rectangle is kept inside the image, and inside the 16-bit range of
    // the edge lists and link gaps.
    const int limitX = std::min(width, static_cast<int>(INT16_MAX));
    const int limitY = std::min(height, static_cast<int>(INT16_MAX));
    rc = tagRECT{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, limitX),
                 std::min(rect.bottom, limitY)};

    // Labels must be settled first, because BuildTagImage writes them into the map.
    GroupChunks();
    return BuildTagImage() ? 0 : 1;
}

int CAutoLayout::AnalyzeTextLine(unsigned char** rows, int width, int height, tagRECT rect, int dpi) {
    tagRECT rc;
    const int begun = BeginAnalysis(rows, width, height, rect, dpi, rc);
    // Nothing to analyse becomes 0, while a missing chunk map stays 1.
    if (begun != 0) return begun < 0 ? 0 : begun;

    int ok = 0;
    try {
        m_arrBlocks.m_nCount = 0;
        // The chain stops at the first step that answers 0, so later steps do not run on
        // incomplete blocks.
        ok = GetAllBlock3(rc, false) && MergeBlock() && CalcAllNeighbor(1) && CalcAllNeighbor(0);
        if (ok) {
            // Values below -1 are folded into -1, so just one negative link value remains.
            for (int i = 0; i < m_arrBlocks.m_nCount; ++i)
                for (BLOCK_LINK& l : m_arrBlocks[i].m_link)
                    if (l.nIndex < -1) l.nIndex = -1;
            m_nContentKind = CheckContent();
            CalculateNNCS();
            const size_t n = static_cast<size_t>(m_arrBlocks.m_nCount);
            // One mark byte per block. At least one byte is requested because calloc(0) may return
            // null, which would look like a lack of memory.
            m_pInHorLine = static_cast<unsigned char*>(calloc(n ? n : 1, 1));
            m_pInVerLine = static_cast<unsigned char*>(calloc(n ? n : 1, 1));
            ok = m_pInHorLine && m_pInVerLine && MergeLineReal();
            // Depends on the mark arrays and not on the result of MergeLineReal.
            if (m_pInHorLine && m_pInVerLine) AssembleOutput();
        }
    } catch (const std::bad_alloc&) {
        ok = 0;
    }
    // Reached after success and failure alike, including a caught bad_alloc. Blocks and chunk map
    // stay available after success until the next analysis.
    free(m_pInHorLine);
    free(m_pInVerLine);
    m_pInHorLine = m_pInVerLine = nullptr;
    FreeCandLines();
    m_hEvents.clear();
    m_vEvents.clear();
    if (!ok) {
        FreeWork();
        return 4;
    }
    return 0;
}

int CAutoLayout::LineAttribute(int a, int b, int code) const {
    // At least 1, so the division below cannot be by zero.
    const int lo = std::max(std::min(a, b), 1);
    // Integer division means the ratio must reach 51: 510 by 10 answers 2, 509 by 10 goes on to
    // the next tests.
    if (std::max(a, b) / lo > 50) return 2;
    const int mn = m_nMinCharSize, dom = m_nCharSize;
    // With a minimum size of 20 and a usual size of 30, 60 by 18 answers 7 since 60 < 72, 100 by
    // 18 keeps code, and 100 by 14 falls to 6 below since 14 < 15.
    if (a < mn / 2 || b < mn / 2 || ((a < mn || b < mn) && a < 4 * b)) return 7;
    if (b < dom / 2 || a < 2 * b) return 6;
    return code;
}

void CAutoLayout::AssembleOutput() {
    for (int dir = 0; dir < 2; ++dir) {
        const CSimpleArrayZM<CCandLine>& lines = dir == 0 ? m_arrHorCandLines : m_arrVerCandLines;
        for (int i = 0; i < lines.m_nCount; ++i) {
            const CCandLine& c = lines[i];
            TextLineInfo t;
            t.m_rcLine = c.m_rc;
            const int w = c.m_rc.right - c.m_rc.left, h = c.m_rc.bottom - c.m_rc.top;
            // A vertical line runs along its height, so the extents are swapped.
            t.m_nAttr = static_cast<uint8_t>(dir == 0 ? LineAttribute(w, h, 4) : LineAttribute(h, w, 5));
            t.m_fConfidence = c.m_fConf;
            t.m_vecBlocks.reserve(static_cast<size_t>(c.m_nCount));
            // Rectangles are copied, so the output stays valid after the candidate lines are
            // freed.
            for (int k = 0; k < c.m_nCount; ++k) t.m_vecBlocks.push_back(m_arrBlocks[c.m_pIndex[k]].m_rc);
            m_vecTextLines.push_back(std::move(t));
        }
    }
    for (int i = 0; i < m_arrBlocks.m_nCount; ++i) {
        // A block marked for either direction is already covered; the others become lines of their
        // own.
        if (m_pInHorLine[i] || m_pInVerLine[i]) continue;
        TextLineInfo t;
        t.m_rcLine = m_arrBlocks[i].m_rc;
        t.m_nAttr = 6;
        t.m_vecBlocks.push_back(t.m_rcLine);
        m_vecTextLines.push_back(std::move(t));
    }
}

void CAutoLayout::EnableErasingSmallBlock(int maxWidth, int maxHeight, bool on) {
    m_bEraseSmall = on;
    m_nEraseMaxWidth = maxWidth;
    m_nEraseMaxHeight = maxHeight;
}

bool CAutoLayout::Cluster2Line(const std::vector<TextLineInfo>& lines) { return !lines.empty(); }

void CAutoLayout::CalcHoriProj(const std::vector<TextLineInfo>& lines) {
    // Existing sums are kept when the array grows, and nothing is reset here, so repeated calls
    // add up.
    if (m_nHeight > 0 && m_vecRowIndex.size() < static_cast<size_t>(m_nHeight))
        m_vecRowIndex.resize(static_cast<size_t>(m_nHeight), 0);
    for (const TextLineInfo& line : lines) {
        const tagRECT& rc = line.m_rcLine;
        const int h = rc.bottom - rc.top;
        // Also keeps the divisor below from being zero.
        if (h < 10) continue;
        const int from = std::max<int>(rc.top, 0);
        const int to = std::min<int>(rc.bottom, static_cast<int>(m_vecRowIndex.size()));
        // For a line from 100 to 120, row 100 adds 0, row 105 adds 500 and row 110 adds 1000.
        for (int y = from; y < to; ++y)
            m_vecRowIndex[static_cast<size_t>(y)] += static_cast<int>(
                (1.0 - fabs(static_cast<double>(rc.top) + rc.bottom - 2.0 * y) / h) * 1000.0);
    }
}

bool CAutoLayout::IsDot(const tagRECT& rc) { return rc.bottom - rc.top <= 15 && rc.right - rc.left < 16; }

int CAutoLayout::SegmentChars(CRawImage& image, tagRECT rect, int dpi) {
    if (image.IsEmpty() || image.m_nBitCount != 1) {
        m_vecTextLines.clear();
        return 0;
    }
    tagRECT rc;
    const int begun = BeginAnalysis(image.m_lpRows, image.m_nWidth, image.m_nHeight, rect, dpi, rc);
    if (begun != 0) return begun < 0 ? 0 : begun;
    int ok = 0;
    try {
        m_arrBlocks.m_nCount = 0;
        ok = CalcConnectComponent(rc, m_arrBlocks);
        if (ok && m_bEraseSmall) {
            for (int i = 0; i < m_arrBlocks.m_nCount; ++i) {
                CBlock& b = m_arrBlocks[i];
                // Blocks are only marked here and removed after the loop, so indices do not shift
                // during it. Both sides must be below their limits.
                if (b.Width() < m_nEraseMaxWidth && b.Height() < m_nEraseMaxHeight) b.m_nClass = BLOCK_SMALL;
            }
            RemoveBlocks(BLOCK_SMALL);
        }
        ok = ok && LineHeightAnalysis();
        if (ok) {
            for (int i = 0; i < m_arrBlocks.m_nCount; ++i) SetAttribute2(m_arrBlocks[i]);
            RemoveBlocks(BLOCK_REMOVED);
            MergeHoriOverlap();
            // Measured again because the removal and merging above can change the set of blocks.
            ok = LineHeightAnalysis();
        }
        if (ok) {
            CalcBlockConf();
            ok = CalcAllNeighbor(1);
        }
        if (ok) {
            // No link survives: no candidate line forms.
            for (int i = 0; i < m_arrBlocks.m_nCount; ++i) m_arrBlocks[i].ResetLinks();
            for (int i = 0; i < m_arrBlocks.m_nCount; ++i) {
                TextLineInfo t;
                t.m_rcLine = m_arrBlocks[i].m_rc;
                t.m_nAttr = 6;
                t.m_vecBlocks.push_back(t.m_rcLine);
                m_vecTextLines.push_back(std::move(t));
            }
        }
    } catch (const std::bad_alloc&) {
        ok = 0;
    }
    m_hEvents.clear();
    m_vEvents.clear();
    if (!ok) {
        FreeWork();
        // A result of 4 therefore comes with an empty line list.
        m_vecTextLines.clear();
        return 4;
    }
    return 0;
}

}  // namespace libIPLayout
