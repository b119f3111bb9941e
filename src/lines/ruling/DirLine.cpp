/*
 * Finds long straight lines of one direction in a 1-, 8- or 24-bit image. Detect cuts the
 * rectangle into overlapping bands; in each band dark runs are collected in a tree, strung into
 * chains, and chains along a common straight line are joined into merged lines. SelectLines then
 * scores the merged lines of all bands, drops weak or stroke-like ones and unites collinear pieces
 * in m_Lines. Trees, chains and merged lines refer to each other by index, and m_nCurBand and
 * m_nBandFirstChain tell the steps what to work on, so they must run in the order DetectBands
 * gives.
 */
#include "lines/ruling/DirLine.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "image/core/BitPixels.h"
#include "image/core/RawImage.h"
#include "lines/ruling/RulingScratch.h"

namespace {

// Stands for "no match" among the chain distances. It is close to the largest double, so any real
// distance compares below it.
const double kFar = 1.7e308;
const double kPi = 3.1415926535;
const double kHalfPi = 1.57079632675;
// Bands start this many pixels apart, and each reaches kBandOverlap further, so a line near a cut
// lies whole in at least one of two neighbouring bands unless it drifts too far across.
const int kBandSize = 400;
const int kBandOverlap = 20;

// Black test of one pixel of a 1-, 8- or 24-bit image; outside is white.
// Gray and colour pixels (the blue byte, as in the profiles) count as
// black below 128.
bool DarkAt(const CRawImage& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.m_nWidth || y >= image.m_nHeight) return false;
    const unsigned char* row = image.m_lpRows[y];
    switch (image.m_nBitCount) {
    case 1: return pxbits::Black(row, x);
    case 8: return row[x] < 128;
    case 24: return row[3 * x] < 128;
    default: return false;
    }
}

inline bool BitAt(unsigned char* const* rows, int x, int y) { return pxbits::Black(rows[y], x); }

// Absolute correlation coefficient of two series, 1 for a perfect linear relation. Callers pass
// position - coordinate and position + coordinate, which amounts to a 45 degree turn: a level line
// would give a constant position and no usable variance, while the turned series both vary. An
// empty or nearly constant series counts as perfectly straight.
double Correlation(const std::vector<double>& u, const std::vector<double>& v) {
    const size_t n = u.size();
    if (n == 0) return 1.0;
    double mu = 0, mv = 0;
    for (size_t i = 0; i < n; ++i) {
        mu += u[i];
        mv += v[i];
    }
    mu /= static_cast<double>(n);
    mv /= static_cast<double>(n);
    double suv = 0, suu = 0, svv = 0;
    for (size_t i = 0; i < n; ++i) {
        suv += (u[i] - mu) * (v[i] - mv);
        suu += (u[i] - mu) * (u[i] - mu);
        svv += (v[i] - mv) * (v[i] - mv);
    }
    if (suu < 1e-7 || svv < 1e-7) return 1.0;
    return std::fabs(suv) / std::sqrt(suu * svv);
}

}  // namespace

ParameterStruct DefaultDetectParams() { return ParameterStruct{30, 30, 50, 15, 1, 0, 1, 15}; }

ParameterStruct FrameDetectParams() { return ParameterStruct{30, 0, 0, 14, 0, 1, 1, 5}; }

CDirLine::CDirLine()
    : m_nCharWidth(0), m_nCharHeight(0), m_nDirection(1), m_nLeft(0), m_nTop(0), m_nRight(-1), m_nBottom(-1),
      m_nLines(0), m_pCharBlock(nullptr), m_bParamsSet(0), m_Params(), m_nChain(0), m_nMergedLines(0), m_nBands(1),
      m_nCurBand(0), m_nBandFirstChain(0), m_nBucketBase(0) {
    m_Params.nMaxMergeGap = 15;
    std::fill(m_WidthHist, m_WidthHist + 128, 0);
    std::fill(m_HeightHist, m_HeightHist + 128, 0);
}

CDirLine::~CDirLine() { FreeMem(); }

// The trees are owned here and deleted one by one. Chains hold node indexes into them and merged
// lines hold chain indexes, so all three levels go together. Direction and parameters survive,
// since Detect calls this before using them.
int CDirLine::FreeMem() {
    for (CConnTree* t : m_Trees) delete t;
    m_Trees.clear();
    m_BandChainEnd.clear();
    m_Chains.clear();
    m_ChainLine.clear();
    m_nChain = 0;
    m_MergedLines.clear();
    m_nMergedLines = 0;
    m_Lines.clear();
    m_nLines = 0;
    m_nBandFirstChain = 0;
    m_nCurBand = 0;
    std::fill(m_WidthHist, m_WidthHist + 128, 0);
    std::fill(m_HeightHist, m_HeightHist + 128, 0);
    m_nCharWidth = m_nCharHeight = 0;
    return 0;
}

// Setting the flag keeps BuildConnTree from loading the defaults. SetDefaultDetectParams leaves
// the flag as it is, so without a call to this method the defaults are written again for each
// band.
void CDirLine::SetDetectParams(int direction, ParameterStruct& params) {
    m_nDirection = direction;
    m_Params = params;
    m_bParamsSet = 1;
}

void CDirLine::SetDefaultDetectParams() { m_Params = DefaultDetectParams(); }

// ---------------------------------------------------------------- detection

int CDirLine::Detect(CRawImage& image, tagRECT rect) {
    FreeMem();
    m_nLeft = rect.left;
    m_nTop = rect.top;
    m_nRight = rect.right;
    m_nBottom = rect.bottom;
    // Direction 1 looks for lines running along x, so its bands are stacked over the height;
    // otherwise they lie side by side over the width. For top 0 and bottom 1000 the result is 3
    // bands: 0..420, 400..820 and 800..1000. An extent of 0 gives no band and returns -1.
    const int64_t extent = m_nDirection == 1 ? int64_t(rect.bottom) - rect.top : int64_t(rect.right) - rect.left;
    const int64_t bands = (extent + kBandSize - 1) / kBandSize;
    if (bands <= 0) return -1;
    return DetectBands(image, rect, static_cast<int>(bands), kBandSize);
}

int CDirLine::Detect(CRawImage& image, tagRECT rect, int bands) {
    FreeMem();
    m_nLeft = rect.left;
    m_nTop = rect.top;
    m_nRight = rect.right;
    m_nBottom = rect.bottom;
    if (bands < 1 || bands > 100) return -1;
    const int64_t extent = m_nDirection == 1 ? int64_t(rect.bottom) - rect.top : int64_t(rect.right) - rect.left;
    if (extent < 0) return -1;
    // Rounded up so the bands cover the whole extent: 1000 in 3 bands makes a size of 334, with
    // starts at 0, 334 and 668.
    const int64_t size = (extent + bands - 1) / bands;
    return DetectBands(image, rect, bands, static_cast<int>(size));
}

int CDirLine::DetectBands(CRawImage& image, tagRECT rect, int bands, int bandSize) {
    const bool horizontal = m_nDirection == 1;
    const int64_t start = horizontal ? rect.top : rect.left;
    const int64_t end = horizontal ? rect.bottom : rect.right;
    // The band tables follow the band count, however tall the rectangle.
    try {
        m_Trees.assign(static_cast<size_t>(bands), nullptr);
        m_BandChainEnd.assign(static_cast<size_t>(bands), 0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    m_nBands = bands;
    m_nBandFirstChain = 0;
    for (int i = 0; i < bands; ++i) {
        const int64_t p0 = start + int64_t(bandSize) * i;
        // Rounding up the size can use up the rectangle early. An extent of 5 in 4 bands has size
        // 2 and starts 0, 2, 4 and 6; the last lies outside, so m_nBands becomes 3. MergeChains
        // needs the true number to know which band is the last.
        if (p0 > end) {
            m_nBands = i;
            break;
        }
        const int64_t p1 = std::min(end, p0 + bandSize + kBandOverlap);
        tagRECT band = rect;
        if (horizontal) {
            band.top = static_cast<int32_t>(p0);
            band.bottom = static_cast<int32_t>(p1);
        } else {
            band.left = static_cast<int32_t>(p0);
            band.right = static_cast<int32_t>(p1);
        }
        // The steps below pick their tree through m_nCurBand, so it has to be set before them.
        // After an error return the trees built so far remain owned by m_Trees until the next
        // FreeMem.
        m_nCurBand = i;
        m_Trees[static_cast<size_t>(i)] = new (std::nothrow) CConnTree;
        if (!m_Trees[static_cast<size_t>(i)]) return -1;
        m_Trees[static_cast<size_t>(i)]->m_nDirection = m_nDirection;
        if (BuildConnTree(image, band) != 0) return -1;
        if (CalTree() != 0) return -1;
        m_BandChainEnd[static_cast<size_t>(i)] = m_nChain;
        // The result is not checked because a band without chains also returns -1, and such a band
        // is no error.
        MergeChains();
        // The estimate runs after the band's merging, so a width found here first influences
        // LeftMerge in the following band. It is skipped when the parameters already supply the
        // size for this direction.
        if ((horizontal ? m_Params.nCharWidth : m_Params.nCharHeight) == 0) GetAverCharWidth(i == bands - 1);
        m_nBandFirstChain = m_nChain;
    }
    // Sizes given by the parameters override the estimates before the selection uses them. With an
    // estimate of 40 by 20 the minimum length below becomes 45.
    if (m_Params.nCharWidth != 0) m_nCharWidth = m_Params.nCharWidth;
    if (m_Params.nCharHeight != 0) m_nCharHeight = m_Params.nCharHeight;
    SelectLines(image, std::max(m_nCharWidth, m_nCharHeight) + 5, 0.8, m_Params.nMaxThickness);
    return 0;
}

int CDirLine::BuildConnTree(CRawImage& image, tagRECT band) {
    if (!m_bParamsSet) SetDefaultDetectParams();
    if (m_Trees.empty()) {
        m_Trees.assign(1, nullptr);
        m_BandChainEnd.assign(1, 0);
        m_nCurBand = 0;
    }
    // A reference to the slot itself, so that a newly created tree is stored in m_Trees and owned
    // there. The index is limited to the table's last entry.
    CConnTree*& tree = m_Trees[static_cast<size_t>(std::min<size_t>(static_cast<size_t>(m_nCurBand), m_Trees.size() - 1))];
    if (!tree) tree = new (std::nothrow) CConnTree;
    if (!tree) return -1;
    return BuildTree(image, band, *tree, m_nDirection);
}

// Returns -2 for an unsupported bit depth, -3 for a band that is reversed or leaves the image, -1
// for absent pixels, lack of memory or a failed tree step. The band test must come before the
// scan, which indexes rows and pixels without further checks.
int CDirLine::BuildTree(CRawImage& image, tagRECT band, CConnTree& tree, int direction) {
    const int bits = image.m_nBitCount;
    if (bits != 1 && bits != 8 && bits != 24) return -2;
    if (!image.m_lpBits || !image.m_lpRows) return -1;
    if (band.left < 0 || band.top < 0 || band.right >= image.m_nWidth || band.bottom >= image.m_nHeight ||
        band.left > band.right || band.top > band.bottom)
        return -3;
    // Initialize reads the direction to decide whether columns or rows are counted, so it is set
    // first.
    tree.m_nDirection = direction;
    if (!tree.Initialize(band)) return -1;

    const bool columns = direction == 1;
    const int c0 = columns ? band.left : band.top, c1 = columns ? band.right : band.bottom;
    const int p0 = columns ? band.top : band.left, p1 = columns ? band.bottom : band.right;
    const int lastPos = columns ? image.m_nHeight - 1 : image.m_nWidth - 1;
    const int n = p1 - p0 + 1;
    unsigned char* const* rows = image.m_lpRows;
    std::vector<LineValleyStruct> runs;
    std::vector<uint8_t> profile;
    try {
        // In a 1-bit line, n positions hold at most (n + 1) / 2 separate runs, so n + 1 entries
        // are enough.
        runs.resize(static_cast<size_t>(n) + 1);
        if (bits != 1) profile.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    const bool smooth = m_Params.nRunSmoothing == 1;
    for (int c = c0; c <= c1; ++c) {
        int count = 0;
        if (bits == 1) {
            auto black = [&](int p) { return columns ? BitAt(rows, c, p) : BitAt(rows, p, c); };
            const int byteIndex = c >> 3;
            const unsigned char mask = pxbits::Mask(c);
            int p = p0;
            while (p <= p1) {
                if (columns) {
                    while (p <= p1 && !(rows[p][byteIndex] & mask)) ++p;
                } else {
                    // Steps pixel by pixel up to a byte boundary, then skips eight white pixels at
                    // a time while whole bytes are 0, and finishes singly. The limit p + 7 <= p1
                    // keeps the byte steps inside the band.
                    const unsigned char* row = rows[c];
                    while (p <= p1 && (p & 7) != 0 && !pxbits::Black(row, p)) ++p;
                    while (p + 7 <= p1 && row[p >> 3] == 0) p += 8;
                    while (p <= p1 && !pxbits::Black(row, p)) ++p;
                }
                if (p > p1) break;
                const int s = p;
                if (columns) {
                    while (p <= p1 && (rows[p][byteIndex] & mask)) ++p;
                } else {
                    const unsigned char* row = rows[c];
                    while (p <= p1 && pxbits::Black(row, p)) ++p;
                }
                const int e = p - 1;
                if (smooth && count > 0) {
                    LineValleyStruct& prev = runs[static_cast<size_t>(count - 1)];
                    // This is a difference of positions, one more than the number of white pixels.
                    // A run ending at 40 and one starting at 43 have gap 3 with two white pixels
                    // and are joined; up to five white pixels are bridged when both runs are at
                    // least 22 long.
                    const int gap = s - prev.nOuterEnd;
                    if (gap <= 3 || (gap <= 6 && prev.nOuterEnd - prev.nOuterStart > 20 && e - s > 20)) {
                        // For columns the bridged pixels are also blackened in the image passed
                        // in, so later scans and the stroke test see them filled. For rows only
                        // the run is extended and the image stays as it was.
                        if (columns)
                            for (int q = prev.nOuterEnd + 1; q < s; ++q)
                                rows[q][byteIndex] = static_cast<unsigned char>(rows[q][byteIndex] | mask);
                        prev.nOuterEnd = prev.nCoreEnd = e;
                        continue;
                    }
                }
                LineValleyStruct& r = runs[static_cast<size_t>(count++)];
                r.nOuterStart = r.nCoreStart = s;
                r.nOuterEnd = r.nCoreEnd = e;
                r.nMaxLevel = 255;
                r.nMinLevel = 0;
            }
            // Runs cut by the band's edges keep their full thickness.
            if (count > 0) {
                // The extension reads beyond the band but stops at the image border, so stored
                // positions may lie outside the band. With a single run, f and l are the same
                // entry, and both of its ends are extended.
                LineValleyStruct& f = runs[0];
                if (f.nOuterStart == p0 && p0 != 0)
                    while (f.nOuterStart > 0 && black(f.nOuterStart - 1)) --f.nOuterStart;
                f.nCoreStart = f.nOuterStart;
                LineValleyStruct& l = runs[static_cast<size_t>(count - 1)];
                if (l.nOuterEnd == p1 && p1 != lastPos)
                    while (l.nOuterEnd < lastPos && black(l.nOuterEnd + 1)) ++l.nOuterEnd;
                l.nCoreEnd = l.nOuterEnd;
            }
        } else {
            // A colour pixel is represented by its first byte only; the profile therefore has one
            // value per position for both depths.
            const int step = bits == 24 ? 3 : 1;
            for (int k = 0; k < n; ++k)
                profile[static_cast<size_t>(k)] = columns ? rows[p0 + k][step * c] : rows[c][step * (p0 + k)];
            count = ValleyDetect(profile.data(), p0, p1, runs.data(), m_Params.nValleyDepth, m_Params.nMaxThickness);
        }
        // Neither scanner supplies the final coordinate: the 1-bit branch leaves it unset and
        // ValleyDetect writes 0. It must be filled in before AddNewCol copies the runs.
        for (int k = 0; k < count; ++k) runs[static_cast<size_t>(k)].nCoord = c;
        if (tree.AddNewCol(runs.data(), count, c) != 0) return -1;
    }
    return 0;
}

// Finds dark valleys in a gray profile with a three-state scan. A fall opens a valley at its upper
// shoulder, and a rise after a drop of more than `depth` confirms it. A later fall from high up or
// the end of the profile closes it. Positions returned are offset by `first`; a flat profile or
// one shorter than two values gives 0 runs.
int CDirLine::ValleyDetect(const uint8_t* v, int first, int last, LineValleyStruct* runs, int depth,
                           int descentLimit) {
    const int n = last - first + 1;
    if (n < 2 || !v || !runs) return 0;
    enum { kNone, kOpen, kConfirmed } state = kNone;
    int c = 0, open = 0, floor = 0, fallLength = 0, count = 0;
    bool falling = false;
    auto openAt = [&](int i) {
        state = kOpen;
        c = v[i];
        open = i;
        floor = v[i];
    };
    // Writes the confirmed valley that ends at index `close`, where the
    // profile stands at `level`.
    auto closeAt = [&](int close, int level) {
        // The left core edge is measured from the opening level c, the right one from the higher
        // of both shoulders. Since higher >= c, the position found for coreStart also passes the
        // right-hand test, so coreEnd never falls before coreStart.
        const int higher = std::max(c, level);
        int coreStart = open;
        while (coreStart < close && v[coreStart] > c - depth) ++coreStart;
        int outerEnd = close, coreEnd = close, passed = 0;
        for (int q = close; q >= open; --q) {
            if (v[q] <= higher - depth) {
                coreEnd = q;
                break;
            }
            // Trims a long slow rise from the outer extent in whole blocks. With a limit of 5 and
            // 12 positions above the threshold after the core, outerEnd moves back by 10 and stays
            // 2 beyond coreEnd.
            if (descentLimit > 0 && ++passed == descentLimit) {
                outerEnd -= descentLimit;
                passed = 0;
            }
        }
        outerEnd = std::max(outerEnd, coreEnd);
        LineValleyStruct& r = runs[count++];
        r.nCoord = 0;
        r.nOuterStart = first + open;
        r.nOuterEnd = first + outerEnd;
        r.nCoreStart = first + coreStart;
        r.nCoreEnd = first + coreEnd;
        r.nMaxLevel = static_cast<uint8_t>(higher);
        r.nMinLevel = static_cast<uint8_t>(floor);
    };
    for (int i = 1; i < n; ++i) {
        // Equal neighbours change nothing: a flat stretch neither ends a fall nor confirms a
        // valley, and a fall that goes on after it keeps its length.
        const int a = v[i - 1], b = v[i];
        if (b < a) {
            if (!falling) {
                falling = true;
                fallLength = 0;
                if (state == kNone) {
                    openAt(i - 1);
                } else if (a > (floor + 2 * c) / 3) {
                    // A fall from high up: the old valley ends (or, never
                    // confirmed, is given up) and a new one opens here.
                    if (state == kConfirmed) closeAt(i - 1, a);
                    // The new valley opens at the same index where the old one closed, so two
                    // outer extents can share that position. The threshold is two thirds of the
                    // way from the floor back up to c: with c 200 and floor 50 it is 150, so a
                    // fall from 180 separates and one from 120 stays in the same valley.
                    openAt(i - 1);
                }
            }
            ++fallLength;
            floor = std::min(floor, b);
            // A fall that is long yet still shallow is a gradient, not an edge, so the opening
            // moves along with it. With a limit of 5 and depth 30, a profile losing 1 per step
            // reopens at the sixth falling step.
            if (state == kOpen && fallLength > descentLimit && c - floor <= depth) {
                openAt(i);
                fallLength = 0;
            }
        } else if (b > a) {
            falling = false;
            // Confirmation waits for a rise, so a valley that is still falling where the profile
            // ends is not reported.
            if (state == kOpen && c - floor > depth) state = kConfirmed;
        }
    }
    if (state == kConfirmed) closeAt(n - 1, v[n - 1]);
    return count;
}

// ------------------------------------------------------------------- chains

CConnTree* CDirLine::ChainTree(int chain) {
    // The fallback to the current band serves chains that the band table does not cover yet.
    const int band = InWhichTree(chain);
    if (band >= 0) return m_Trees[static_cast<size_t>(band)];
    if (m_nCurBand >= 0 && static_cast<size_t>(m_nCurBand) < m_Trees.size()) return m_Trees[static_cast<size_t>(m_nCurBand)];
    return nullptr;
}

// Cuts the run graph of the current band into chains. Starting from each unused run in column
// order, it goes right as long as a run has exactly one right neighbour and that one has exactly
// one left neighbour. Branches, junctions and gaps thus end a chain, and a run belongs to at most
// one.
int CDirLine::CalTree() {
    if (m_Trees.empty()) return -1;
    CConnTree* tree = m_Trees[static_cast<size_t>(std::min<size_t>(static_cast<size_t>(m_nCurBand), m_Trees.size() - 1))];
    if (!tree) return -1;
    const int firstChain = m_nChain;
    const int bandFirst = tree->m_nDirection == 1 ? tree->m_nTop : tree->m_nLeft;
    const int bandLast = tree->m_nDirection == 1 ? tree->m_nBottom : tree->m_nRight;
    try {
        std::vector<unsigned char> visited(static_cast<size_t>(tree->UsedNodes()), 0);
        const int c0 = tree->FirstCoord();
        for (int col = c0; col < c0 + tree->Columns(); ++col) {
            for (int r = tree->Head(col); r >= 0; r = tree->Node(r).nNext) {
                if (visited[static_cast<size_t>(r)]) continue;
                visited[static_cast<size_t>(r)] = 1;
                int last = r, runs = 1;
                for (;;) {
                    const ConnTreeNode& a = tree->Node(last);
                    if (a.nRightCount != 1) break;
                    const int q = a.nRightFirst;
                    const ConnTreeNode& b = tree->Node(q);
                    if (b.nLeftCount != 1 || visited[static_cast<size_t>(q)]) break;
                    // A long run across the band's edge is a crossing line.
                    if (b.nCoreEnd - b.nCoreStart + 1 >= 100 && (b.nCoreStart <= bandFirst || b.nCoreEnd >= bandLast))
                        break;
                    visited[static_cast<size_t>(q)] = 1;
                    last = q;
                    ++runs;
                }
                // Drops chains of up to two runs, and of three or four when nothing touches either
                // end. Their runs stay marked as visited, so they do not start or join another
                // chain.
                if (m_Params.nShortChainFilter == 1 &&
                    (runs <= 2 || (runs <= 4 && tree->Node(r).nLeftCount == 0 && tree->Node(last).nRightCount == 0)))
                    continue;
                ChainStruct ch = ChainStruct();
                ch.nFirstRun = r;
                ch.nLastRun = last;
                // Link -1 means free to be joined, -2 barred from joining. m_Chains and
                // m_ChainLine grow in step, since one index is used for both.
                ch.nPrev = ch.nNext = -1;
                ch.nRuns = runs;
                m_Chains.push_back(ch);
                m_ChainLine.push_back(-1);
                ++m_nChain;
            }
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // The band's chains are looked up by InWhichTree while their statistics run.
    if (static_cast<size_t>(m_nCurBand) < m_BandChainEnd.size()) m_BandChainEnd[static_cast<size_t>(m_nCurBand)] = m_nChain;
    for (int i = firstChain; i < m_nChain; ++i)
        if (ChainStatics(m_Chains[static_cast<size_t>(i)]) != 0) return -1;
    return 0;
}

int CDirLine::ChainStatics(ChainStruct& chain) {
    // The index is derived from the address, so the argument has to be an element of m_Chains
    // itself; a copy would not lead to its tree.
    const int index = static_cast<int>(&chain - m_Chains.data());
    CConnTree* tree = index >= 0 && index < m_nChain ? ChainTree(index) : nullptr;
    if (!tree || chain.nRuns < 1) return -1;
    const int j = chain.nRuns;
    std::vector<int32_t> heap;
    int32_t* base = RulingChainScratch();
    int cap = kRulingScratchRuns;
    // Five arrays of equal capacity share one block. Chains longer than the scratch area allows
    // get a heap block of exactly five times their length.
    if (j > kRulingScratchRuns) {
        try {
            heap.resize(5 * static_cast<size_t>(j));
        } catch (const std::bad_alloc&) {
            return -1;
        }
        base = heap.data();
        cap = j;
    }
    int32_t* X = base;
    int32_t* CS = base + cap;
    int32_t* CE = base + 2 * cap;
    int32_t* LEN = base + 3 * cap;
    int32_t* NODE = base + 4 * cap;
    int r = chain.nFirstRun;
    for (int k = 0; k < j; ++k) {
        const ConnTreeNode& nd = tree->Node(r);
        X[k] = nd.Coord();
        CS[k] = nd.nCoreStart;
        CE[k] = nd.nCoreEnd;
        LEN[k] = nd.nCoreEnd - nd.nCoreStart + 1;
        NODE[k] = r;
        r = nd.nRightFirst;
    }
    const int maxThick = m_Params.nMaxThickness;
    double thinSum = 0;
    int thinCount = 0;
    // A first thickness estimate from runs below the limit, 3 when there are none. For lengths 3,
    // 3, 4, 9, 3 and a limit of 15 it is 4.4, so the inner run of 9 exceeds 8.8 and is kept out of
    // the fit below; the refined value is (3 + 4) / 2 = 3.5.
    for (int k = 0; k < j; ++k)
        if (LEN[k] < maxThick) {
            thinSum += LEN[k];
            ++thinCount;
        }
    double t = thinCount > 0 ? thinSum / thinCount : 3.0;

    int n = 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0, lenSum = 0;
    // The first and last run never enter the sums, so n is at most nRuns - 2 and a chain of one or
    // two runs has n = 0. The sums are all a least-squares line needs, which later lets chains be
    // joined by adding them.
    for (int k = 1; k < j - 1; ++k) {
        if (LEN[k] > 2 * t) continue;
        const double x = X[k];
        const double y = 0.5 * CS[k] + 0.5 * CE[k];
        ++n;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
        lenSum += LEN[k];
    }
    if (n > 0) t = lenSum / n;
    chain.n = n;
    chain.dSumX = sx;
    chain.dSumY = sy;
    chain.dSumXX = sxx;
    chain.dSumXY = sxy;
    chain.nFirstCoord = X[0];
    chain.nLastCoord = X[j - 1];
    // These positions come from the fitted line, not from the end runs themselves, and lose their
    // fraction. The sums and n must already be stored in the chain, because fYofChain reads them
    // from there.
    chain.nFirstPos = static_cast<int32_t>(fYofChain(chain, X[0]));
    chain.nLastPos = static_cast<int32_t>(fYofChain(chain, X[j - 1]));

    // Marks written into the tree make ChainDistance and ChainsQuality pass over these runs. In
    // the example above the run of 9 is longer than 1.5 * 3.5 = 5.25 and gets the irregular mark
    // below.
    tree->Node(NODE[0]).nCoordWord |= kConnEndRunMark;
    tree->Node(NODE[j - 1]).nCoordWord |= kConnEndRunMark;
    double thickSum = 0, deviation = 0;
    std::vector<double> u, v;
    for (int k = 1; k < j - 1; ++k) {
        if (LEN[k] > 1.5 * t) {
            tree->Node(NODE[k]).nCoordWord |= kConnIrregularMark;
            continue;
        }
        thickSum += LEN[k];
        const int middle = (CS[k] + CE[k]) / 2;
        u.push_back(static_cast<double>(middle - X[k]));
        v.push_back(static_cast<double>(middle + X[k]));
        if (j <= 49) deviation += std::fabs(0.5 * CS[k] + 0.5 * CE[k] - fYofChain(chain, X[k]));
    }
    const int contributing = static_cast<int>(u.size());
    chain.dThickness = contributing > 0 ? thickSum / contributing : t;
    // A chain of at most 49 runs whose middles lie on average more than 1.5 pixels off its own
    // line is barred from merging by links of -2. With no contributing run both sides are 0 and
    // the chain stays free.
    if (j <= 49 && deviation > 1.5 * contributing) chain.nPrev = chain.nNext = -2;
    chain.dStraightness = j <= 8 ? 1.0 : Correlation(u, v);
    // Runs are measured along the scan line, which overstates the thickness of a sloping line. The
    // cosine of the slope turns the length into the distance across the line: 14 at 45 degrees
    // becomes about 9.9.
    if (j > 8 && chain.dThickness >= 8) {
        const tagPOINT a = {chain.nFirstCoord, chain.nFirstPos}, b = {chain.nLastCoord, chain.nLastPos};
        chain.dThickness *= std::cos(GetAngle(a, b));
    }
    return 0;
}

// Turns one chain into a line of its own, taking over the fit sums so that MergeChains can add
// others to it. Neither the chain's links nor its owner entry are touched.
void CDirLine::InitChains(ChainsStruct& line, int chain) {
    const ChainStruct& c = m_Chains[static_cast<size_t>(chain)];
    line = ChainsStruct();
    line.nFirstChain = line.nLastChain = chain;
    line.nStart = c.nFirstCoord;
    line.nEnd = c.nLastCoord;
    line.nStartPos = c.nFirstPos;
    line.nEndPos = c.nLastPos;
    line.n = c.n;
    line.dStraightness = c.dStraightness;
    const tagPOINT a = {c.nFirstCoord, c.nFirstPos}, b = {c.nLastCoord, c.nLastPos};
    line.dAngle = GetAngle(a, b);
    line.dThickness = c.dThickness;
    line.dSumX = c.dSumX;
    line.dSumY = c.dSumY;
    line.dSumXX = c.dSumXX;
    line.dSumXY = c.dSumXY;
}

int CDirLine::InWhichChains(int chain) const {
    if (chain < 0 || chain >= m_nChain) return -1;
    return m_ChainLine[static_cast<size_t>(chain)];
}

int CDirLine::InWhichTree(int chain) const {
    if (chain < 0 || chain >= m_nChain) return -1;
    // The table holds running totals, so the first total above the index names the band. With
    // totals 12, 30, 30 chain 12 lies in band 1. Bands not processed yet hold 0 and match nothing.
    for (size_t b = 0; b < m_BandChainEnd.size(); ++b)
        if (chain < m_BandChainEnd[b]) return static_cast<int>(b);
    return -1;
}

// Gives up a merged line without erasing its entry, as other lines are known by index. Its chains
// lose their owner and are barred from further merging. Users recognise an emptied line by
// nFirstChain < 0.
int CDirLine::DeleteChains(int line) {
    if (line < 0 || line >= m_nMergedLines) return -1;
    ChainsStruct& l = m_MergedLines[static_cast<size_t>(line)];
    // The successor is read before the links are overwritten. The guard limits the walk to the
    // number of chains, so even circular links cannot keep it running.
    for (int c = l.nFirstChain, guard = 0; c >= 0 && guard <= m_nChain; ++guard) {
        ChainStruct& ch = m_Chains[static_cast<size_t>(c)];
        const int next = c == l.nLastChain ? -1 : ch.nNext;
        ch.nPrev = ch.nNext = -2;
        m_ChainLine[static_cast<size_t>(c)] = -1;
        c = next;
    }
    l.nFirstChain = l.nLastChain = -1;
    return 0;
}

// Joins the chains of the current band, m_nBandFirstChain up to m_nChain, into lines. The longest
// chains act as seeds first, because their fit predicts best where a continuation lies; each grows
// to the right until nothing fits, then to the left.
int CDirLine::MergeChains() {
    const int first = m_nBandFirstChain, last = m_nChain;
    if (first >= last || m_Trees.empty()) return -1;
    CConnTree* tree = m_Trees[static_cast<size_t>(std::min<size_t>(static_cast<size_t>(m_nCurBand), m_Trees.size() - 1))];
    if (!tree) return -1;
    const int base = tree->GetLeftMostX();
    const int cols = tree->Columns();
    int maxRuns = 0;
    for (int c = first; c < last; ++c) maxRuns = std::max(maxRuns, m_Chains[static_cast<size_t>(c)].nRuns);
    std::vector<int> byLength;
    try {
        // Chains are listed by first and by last coordinate, so Merge can look up what begins or
        // ends at a given column. Three lists share m_Buckets, hence three entries per chain; a
        // bucket index counts from the leftmost column holding runs.
        m_nBucketBase = base;
        m_HeadByFirst.assign(static_cast<size_t>(cols), -1);
        m_HeadByLast.assign(static_cast<size_t>(cols), -1);
        byLength.assign(static_cast<size_t>(maxRuns) + 1, -1);
        m_Buckets.clear();
        m_Buckets.reserve(3 * static_cast<size_t>(last - first));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // Pushing at the head leaves later chains first in every list.
    auto push = [&](int& head, int chain) {
        m_Buckets.push_back(IntChainStruct{chain, head});
        head = static_cast<int>(m_Buckets.size()) - 1;
    };
    for (int c = first; c < last; ++c) {
        const ChainStruct& ch = m_Chains[static_cast<size_t>(c)];
        const int f = ch.nFirstCoord - base, l = ch.nLastCoord - base;
        if (f >= 0 && f < cols) push(m_HeadByFirst[static_cast<size_t>(f)], c);
        if (l >= 0 && l < cols) push(m_HeadByLast[static_cast<size_t>(l)], c);
        push(byLength[static_cast<size_t>(ch.nRuns)], c);
    }
    const int linesBefore = m_nMergedLines;
    for (int len = maxRuns; len >= 1; --len) {
        for (int e = byLength[static_cast<size_t>(len)]; e >= 0; e = m_Buckets[static_cast<size_t>(e)].nNext) {
            const int c = m_Buckets[static_cast<size_t>(e)].nChain;
            const ChainStruct& ch = m_Chains[static_cast<size_t>(c)];
            if (m_ChainLine[static_cast<size_t>(c)] >= 0 || ch.nPrev == -2 || ch.nNext == -2) continue;
            // A chain with fewer than half of its runs in the fit is too irregular to start a
            // line, but it can still be added to one.
            if (2 * ch.n < ch.nRuns) continue;
            ChainsStruct line;
            InitChains(line, c);
            m_MergedLines.push_back(line);
            const int L = m_nMergedLines++;
            m_ChainLine[static_cast<size_t>(c)] = L;
            while (RightMerge(L) == 0) {
            }
            while (LeftMerge(L) == 0) {
            }
            ChainsStruct& made = m_MergedLines[static_cast<size_t>(L)];
            // A seed that found no partner stays a line only if it spans at least 30 columns.
            // Otherwise it is released with its links still -1, so a later, shorter seed may pick
            // it up. The entry to remove is the last one, since merging appends no lines.
            if (made.nFirstChain == made.nLastChain) {
                ChainStruct& only = m_Chains[static_cast<size_t>(c)];
                if (only.nLastCoord - only.nFirstCoord + 1 < 30) {
                    m_MergedLines.pop_back();
                    --m_nMergedLines;
                    m_ChainLine[static_cast<size_t>(c)] = -1;
                } else {
                    only.nPrev = only.nNext = -2;
                }
            }
        }
    }
    // Lines hugging a band edge inside the overlap are found again, whole,
    // in the neighbouring band.
    const bool horizontal = tree->m_nDirection == 1;
    const int bandStart = horizontal ? tree->m_nTop : tree->m_nLeft;
    const int bandEnd = horizontal ? tree->m_nBottom : tree->m_nRight;
    const int farEdge = horizontal ? m_nBottom : m_nRight;
    for (int L = linesBefore; L < m_nMergedLines; ++L) {
        const ChainsStruct& l = m_MergedLines[static_cast<size_t>(L)];
        if (l.nFirstChain < 0) continue;
        // With bands 0..420 and 400..820, a line at 415 is dropped in the first band and kept in
        // the second, and one at 405 the other way round. One at 410 is 10 from both edges and
        // survives twice; SelectLines unites such pieces.
        const bool nearStart = std::abs(l.nStartPos - bandStart) <= 9 && std::abs(l.nEndPos - bandStart) <= 9;
        const bool nearEnd = std::abs(l.nStartPos - bandEnd) <= 9 && std::abs(l.nEndPos - bandEnd) <= 9;
        if (m_nCurBand > 0 && nearStart)
            DeleteChains(L);
        else if (m_nCurBand < m_nBands - 1 && int64_t(farEdge) - bandEnd > 20 && nearEnd)
            DeleteChains(L);
    }
    return 0;
}

int CDirLine::RightMerge(int line) { return Merge(line, true); }
int CDirLine::LeftMerge(int line) { return Merge(line, false); }

// Looks beyond one end of line L for the chain that best continues it and adds it. Returns 0 after
// a join, so callers repeat the call until it reports something else.
int CDirLine::Merge(int L, bool right) {
    if (L < 0 || L >= m_nMergedLines || m_Trees.empty()) return -1;
    CConnTree* tree = m_Trees[static_cast<size_t>(std::min<size_t>(static_cast<size_t>(m_nCurBand), m_Trees.size() - 1))];
    if (!tree) return -1;
    ChainsStruct line = m_MergedLines[static_cast<size_t>(L)];
    if (line.nFirstChain < 0) return -1;
    // The search reaches twice the line's length, held between 40 and 80: a length of 10 gives 40,
    // 30 gives 60, 100 gives 80. To the left a known character width replaces this reach.
    int w = std::min(std::max(2 * (line.nEnd - line.nStart + 1), 40), 80);
    if (!right && m_nCharWidth > 0) w = m_nCharWidth;
    const int cols = static_cast<int>(m_HeadByFirst.size());
    double best[3] = {kFar, kFar, kFar};
    int bestChain[3] = {-1, -1, -1};
    for (int k = 1; k <= w - 1; ++k) {
        // A distance includes the gap, which is k - 1 here, so the search ends once k has passed
        // the third-best value.
        if (k > best[2]) break;
        const int coord = right ? line.nEnd + k : line.nStart - k;
        const int idx = coord - m_nBucketBase;
        if (idx < 0 || idx >= cols) continue;
        const double here = fYofChains(line, coord);
        for (int e = right ? m_HeadByFirst[static_cast<size_t>(idx)] : m_HeadByLast[static_cast<size_t>(idx)]; e >= 0;
             e = m_Buckets[static_cast<size_t>(e)].nNext) {
            const int c = m_Buckets[static_cast<size_t>(e)].nChain;
            ChainStruct& ch = m_Chains[static_cast<size_t>(c)];
            // Only chains without links and without an owner are candidates. The following test is
            // a cheap one at the near end: it must lie within 15 of where the line is predicted,
            // before all runs of the chain are compared.
            if (ch.nPrev != -1 || ch.nNext != -1 || m_ChainLine[static_cast<size_t>(c)] >= 0) continue;
            if (std::fabs((right ? ch.nFirstPos : ch.nLastPos) - here) > 15) continue;
            const double d = ChainDistance(line, ch, best[2]);
            if (d >= kFar) continue;
            // Inserts into a list of three kept in ascending order. Several candidates are
            // remembered because the nearest may still fail the checks on thickness and gap below.
            int at = 3;
            while (at > 0 && d < best[at - 1]) --at;
            if (at >= 3) continue;
            for (int m = 2; m > at; --m) {
                best[m] = best[m - 1];
                bestChain[m] = bestChain[m - 1];
            }
            best[at] = d;
            bestChain[at] = c;
        }
    }
    const double t = line.dThickness;
    for (int m = 0; m < 3 && bestChain[m] >= 0; ++m) {
        ChainStruct& ch = m_Chains[static_cast<size_t>(bestChain[m])];
        if (ch.dThickness > 8 && ch.dThickness > 2 * t) continue;
        const int g = right ? ch.nFirstCoord - line.nEnd - 1 : line.nStart - ch.nLastCoord - 1;
        // Taking the gap off again leaves the mean squared deviation, whose root is compared with
        // the thickness. To the right the value is halved first, which tolerates more. Chains of
        // 20 or more runs may deviate by 1.5 t, shorter ones by t but at least 3.
        const double msd = std::max(best[m] - g, 0.0);
        const double s = right ? std::sqrt(msd * 0.5) : std::sqrt(msd);
        if (!(s < (ch.nRuns >= 20 ? 1.5 * t : std::max(t, 3.0)))) continue;
        int r = -1;
        const int p = PixelsBetween(line, ch, r);
        const int maxGap = m_Params.nMaxMergeGap;
        // Four ways to accept a gap of g columns with p runs in it: nearly all covered, as with g
        // 10 and p 9; nearly empty and short enough; covered by thin runs with few columns open;
        // or, where something at least twice as thick lies in it, no longer than 3.
        const bool accept = g - p <= 1 || (p <= 1 && g < maxGap) || (r < 2 * t && g - p < maxGap) || (r >= 2 * t && g <= 3);
        if (accept) return AddChain(L, bestChain[m]);
    }
    return -1;
}

// Mean squared distance of the chain's unmarked run middles from the line's fit, plus the gap in
// columns. Squared deviations 1, 1 and 4 with a gap of 4 give 6. A chain overlapping the line's
// span, or one without unmarked runs, yields kFar; chains of one or two runs have only end marks
// and so are never joined this way.
double CDirLine::ChainDistance(ChainsStruct& line, ChainStruct& chain, double limit) {
    const bool after = chain.nFirstCoord > line.nEnd;
    const bool before = chain.nLastCoord < line.nStart;
    if (!after && !before) return kFar;
    const int index = static_cast<int>(&chain - m_Chains.data());
    CConnTree* tree = index >= 0 && index < m_nChain ? ChainTree(index) : nullptr;
    if (!tree) return kFar;
    const int gap = after ? chain.nFirstCoord - line.nEnd - 1 : line.nStart - chain.nLastCoord - 1;
    double sum = 0;
    int counted = 0;
    // The walk starts at the end facing the line and proceeds away from it.
    int r = after ? chain.nFirstRun : chain.nLastRun;
    for (int k = 0; k < chain.nRuns && r >= 0; ++k) {
        const ConnTreeNode& nd = tree->Node(r);
        if (!nd.Marked()) {
            const double d = 0.5 * nd.nCoreStart + 0.5 * nd.nCoreEnd - fYofChains(line, nd.Coord());
            sum += d * d;
            ++counted;
            // Stops early when the chain can no longer beat the limit. While the limit is still
            // kFar, the product is so large that this test does not trigger.
            if (sum > limit * chain.nRuns) return kFar;
        }
        r = after ? nd.nRightFirst : nd.nLeftFirst;
    }
    if (counted == 0) return kFar;
    return sum / counted + gap;
}

double CDirLine::ChainDistance(int chain, int other, double limit) {
    if (chain < 0 || chain >= m_nChain || other < 0 || other >= m_nChain) return kFar;
    ChainsStruct line;
    InitChains(line, chain);
    return ChainDistance(line, m_Chains[static_cast<size_t>(other)], limit);
}

// Counts the runs lying close to the extended line in the columns between line and chain, and
// reports the thickest of them, -1 if there are none. Several runs in one column count separately,
// so the result can exceed the number of columns.
int CDirLine::PixelsBetween(ChainsStruct& line, ChainStruct& chain, int& thickest) {
    thickest = -1;
    const int index = static_cast<int>(&chain - m_Chains.data());
    CConnTree* tree = index >= 0 && index < m_nChain ? ChainTree(index) : nullptr;
    if (!tree) return 0;
    int from, to;
    if (chain.nFirstCoord > line.nEnd) {
        from = line.nEnd + 1;
        to = chain.nFirstCoord - 1;
    } else {
        from = chain.nLastCoord + 1;
        to = line.nStart - 1;
    }
    // The band searched on either side of the line is limited to 4 even for thick lines.
    const double h = std::min(line.dThickness, 4.0);
    int count = 0;
    for (int x = from; x <= to; ++x) {
        const double p = fYofChains(line, x);
        for (int r = tree->Head(x); r >= 0; r = tree->Node(r).nNext) {
            const ConnTreeNode& nd = tree->Node(r);
            if (nd.nCoreEnd >= p - h && nd.nCoreStart <= p + h) {
                ++count;
                thickest = std::max(thickest, nd.nCoreEnd - nd.nCoreStart + 1);
            }
        }
    }
    return count;
}

// Adds a free chain, or the complete line owning it, to `line`. An owned chain must be the first
// or last of its line, otherwise -1 is returned; -2 stands for an invalid or emptied argument. The
// absorbed line is emptied in place, and all chains of the result get the new owner.
int CDirLine::AddChain(int& line, int chain) {
    if (line < 0 || line >= m_nMergedLines || m_MergedLines[static_cast<size_t>(line)].nFirstChain < 0) return -2;
    if (chain < 0 || chain >= m_nChain) return -2;
    ChainsStruct& target = m_MergedLines[static_cast<size_t>(line)];
    const int owner = m_ChainLine[static_cast<size_t>(chain)];
    int result;
    if (owner < 0) {
        const ChainStruct& ch = m_Chains[static_cast<size_t>(chain)];
        if (ch.nPrev != -1 || ch.nNext != -1) return -1;
        ChainsStruct temporary;
        InitChains(temporary, chain);
        result = MergeChains(target, temporary);
    } else {
        if (owner == line) return -1;
        ChainsStruct& other = m_MergedLines[static_cast<size_t>(owner)];
        if (other.nFirstChain < 0) return -2;
        if (chain != other.nFirstChain && chain != other.nLastChain) return -1;
        result = MergeChains(target, other);
        if (result == 0) other.nFirstChain = other.nLastChain = -1;
    }
    if (result != 0) return result;
    // The joined chains now belong to this line; its ends link to nothing.
    m_Chains[static_cast<size_t>(target.nFirstChain)].nPrev = -1;
    m_Chains[static_cast<size_t>(target.nLastChain)].nNext = -1;
    for (int c = target.nFirstChain, guard = 0; c >= 0 && guard <= m_nChain; ++guard) {
        m_ChainLine[static_cast<size_t>(c)] = line;
        c = c == target.nLastChain ? -1 : m_Chains[static_cast<size_t>(c)].nNext;
    }
    return 0;
}

// Joins the two chain lists and adds the fit sums, which yields the least-squares line of all runs
// together without visiting them again. Owner entries are left to AddChain, angle, straightness
// and quality to ChainsQuality.
int CDirLine::MergeChains(ChainsStruct& line, ChainsStruct& other) {
    if (line.nFirstChain < 0 || other.nFirstChain < 0) return -1;
    ChainStruct& lineLast = m_Chains[static_cast<size_t>(line.nLastChain)];
    ChainStruct& otherLast = m_Chains[static_cast<size_t>(other.nLastChain)];
    if (lineLast.nNext == other.nFirstChain || otherLast.nNext == line.nFirstChain) return -1;
    // The part reaching further along goes to the back, so the list stays in order of coordinate
    // when the spans do not overlap.
    if (other.nEnd > line.nEnd) {
        lineLast.nNext = other.nFirstChain;
        m_Chains[static_cast<size_t>(other.nFirstChain)].nPrev = line.nLastChain;
        line.nLastChain = other.nLastChain;
    } else {
        otherLast.nNext = line.nFirstChain;
        m_Chains[static_cast<size_t>(line.nFirstChain)].nPrev = other.nLastChain;
        line.nFirstChain = other.nFirstChain;
    }
    line.nStart = std::min(line.nStart, other.nStart);
    line.nEnd = std::max(line.nEnd, other.nEnd);
    line.dSumX += other.dSumX;
    line.dSumY += other.dSumY;
    line.dSumXX += other.dSumXX;
    line.dSumXY += other.dSumXY;
    const int n = line.n + other.n;
    // The average is weighted by fitted runs, so it must be computed before line.n takes the new
    // total: thickness 4 over 30 runs and 6 over 10 give 4.5.
    if (n > 0) line.dThickness = (line.dThickness * line.n + other.dThickness * other.n) / n;
    line.n = n;
    line.nStartPos = static_cast<int32_t>(fYofChains(line, line.nStart));
    line.nEndPos = static_cast<int32_t>(fYofChains(line, line.nEnd));
    return 0;
}

int CDirLine::IsConnected2(int chain, int nextChain, int& extent, int& gap) {
    extent = 1;
    gap = 0;
    if (chain < 0 || chain >= m_nChain || nextChain < 0 || nextChain >= m_nChain) return 0;
    const ChainStruct& a = m_Chains[static_cast<size_t>(chain)];
    const ChainStruct& b = m_Chains[static_cast<size_t>(nextChain)];
    CConnTree* tree = ChainTree(chain);
    // Chains of different bands (joined by MergeLine) share no tree.
    if (!tree || tree != ChainTree(nextChain)) {
        // Node indexes are valid only within one tree, so no sweep is possible here and the whole
        // distance is reported as gap.
        gap = std::max(b.nFirstCoord - a.nLastCoord - 1, 0);
        return 0;
    }
    return tree->IsConnected2(a.nLastRun, b.nFirstRun, extent, gap);
}

int CDirLine::IsConnected(int a, int b) {
    if (a < 0 || a >= m_nChain || b < 0 || b >= m_nChain) return 0;
    CConnTree* tree = ChainTree(a);
    if (!tree || tree != ChainTree(b)) return 0;
    return tree->IsConnected(m_Chains[static_cast<size_t>(a)].nLastRun, m_Chains[static_cast<size_t>(b)].nFirstRun);
}

// Scores a line by how completely and how straight ink covers its span, and stores quality,
// straightness and angle in it. SelectLines relies on this call before it copies the line into a
// form.
double CDirLine::ChainsQuality(ChainsStruct& line) {
    if (line.nFirstChain < 0) return 0;
    const double L = line.nEnd - line.nStart + 1;
    double covered = 0, missing = 0;
    int gaps = 0;
    double runsWeighted = 0, runs = 0;
    std::vector<double> u, v;
    for (int c = line.nFirstChain, guard = 0; c >= 0 && guard <= m_nChain; ++guard) {
        const ChainStruct& ch = m_Chains[static_cast<size_t>(c)];
        // The two end runs missing from n are added back for each chain.
        covered += ch.n + 2;
        runsWeighted += ch.nRuns * ch.dStraightness;
        runs += ch.nRuns;
        CConnTree* tree = ChainTree(c);
        int r = ch.nFirstRun;
        for (int k = 0; tree && k < ch.nRuns && r >= 0; ++k) {
            const ConnTreeNode& nd = tree->Node(r);
            if (!nd.Marked()) {
                const int middle = (nd.nCoreStart + nd.nCoreEnd) / 2;
                u.push_back(static_cast<double>(middle - nd.Coord()));
                v.push_back(static_cast<double>(middle + nd.Coord()));
            }
            r = nd.nRightFirst;
        }
        const int next = c == line.nLastChain ? -1 : ch.nNext;
        if (next >= 0) {
            const ChainStruct& nc = m_Chains[static_cast<size_t>(next)];
            const int between = std::max(nc.nFirstCoord - ch.nLastCoord - 1, 0);
            int extent = 1, gap = 0;
            const int connected = IsConnected2(c, next, extent, gap);
            const bool thick = extent >= 2 * line.dThickness;
            // Between two unconnected chains, the columns reached by either sweep count as covered
            // and the rest as missing. If something at least twice the line's thickness was met,
            // all columns between count as missing. For connected chains a thick stretch is simply
            // not credited.
            if (!connected) {
                ++gaps;
                if (thick) {
                    missing += between;
                } else {
                    covered += between - gap;
                    missing += gap;
                }
            } else if (!thick) {
                covered += between;
            }
        }
        c = next;
    }
    // Uses the average missing length per gap, relative to the whole span. A span of 200 with one
    // gap of 20 missing columns gives the root of 0.9, about 0.95.
    double g = gaps > 0 ? std::sqrt(std::max(1.0 - missing / gaps / L, 0.0)) : 1.0;
    // The straightness over every unmarked run of the line.
    double straightness = 1.0;
    {
        const size_t n = u.size();
        if (n > 0) {
            double mu = 0, mv = 0;
            for (size_t i = 0; i < n; ++i) {
                mu += u[i];
                mv += v[i];
            }
            mu /= static_cast<double>(n);
            mv /= static_cast<double>(n);
            double suv = 0, suu = 0, svv = 0;
            for (size_t i = 0; i < n; ++i) {
                suv += (u[i] - mu) * (v[i] - mv);
                suu += (u[i] - mu) * (u[i] - mu);
                svv += (v[i] - mv) * (v[i] - mv);
            }
            const double denominator = std::sqrt(suu * svv);
            if (denominator >= 1e-8) straightness = std::fabs(suv) / denominator;
        }
    }
    line.dStraightness = straightness;
    const tagPOINT a = {line.nStart, line.nStartPos}, b = {line.nEnd, line.nEndPos};
    line.dAngle = GetAngle(a, b);
    // Below 30 degrees the score is also weighted by straightness: the average over the chains,
    // weighted by their runs, times the square of the value for the whole line.
    if (std::fabs(line.dAngle) < 0.5235987755833333 && runs > 0)
        g = (runsWeighted / runs) * straightness * straightness * g;
    // The more gaps, the harder incomplete coverage is punished. In the example above with 170
    // covered columns, 170 / 180 to the power 0.333 is about 0.98, so the quality before the
    // straightness factor is about 0.93.
    const double e = gaps == 0 ? 0.25 : gaps <= 2 ? 0.333 : 0.5;
    const double rest = L - missing;
    line.dQuality = rest > 0 ? g * std::pow(covered / rest, e) : 0.0;
    return line.dQuality;
}

// --------------------------------------------------------- character size

namespace {

// Peaks from bin 125 down to 16: a bin above 9 starts one, which climbs
// down while the next lower bin is larger; the scan goes on below its lower
// flank. At most five; `highest` is the index of the tallest (-1 none).
int FindPeaks(const int* h, int* peaks, int& highest) {
    int count = 0;
    highest = -1;
    // Bin 127 collects all larger sizes, so the scan starts below it; starting at 125 also keeps
    // the five bins around a peak inside the table. Bins up to 15 are not filled at all.
    int k = 125;
    while (k >= 16 && count < 5) {
        if (h[k] <= 9) {
            --k;
            continue;
        }
        int q = k;
        while (q > 16 && h[q - 1] > h[q]) --q;
        peaks[count] = q;
        if (highest < 0 || h[q] > h[peaks[highest]]) highest = count;
        ++count;
        while (q > 16 && h[q - 1] <= h[q]) --q;
        k = q - 1;
    }
    return count;
}

int FiveBins(const int* h, int q) {
    int sum = 0;
    for (int k = q - 2; k <= q + 2; ++k)
        if (k >= 0 && k < 128) sum += h[k];
    return sum;
}

}  // namespace

// Estimates the character size from the extents of the connected components. The histograms add up
// over the bands until a decision is made; after that a width other than 0 ends each call at once.
// The result is 0 in all cases.
int CDirLine::GetAverCharWidth(int lastBand) {
    if (m_nCharWidth != 0 || m_Trees.empty()) return 0;
    CConnTree* tree = m_Trees[static_cast<size_t>(std::min<size_t>(static_cast<size_t>(m_nCurBand), m_Trees.size() - 1))];
    if (tree && tree->GetAllConnComps() == 0) {
        for (int i = 0; i < tree->ComponentCount(); ++i) {
            const ConnComponentStruct& c = tree->Components()[i];
            const int along = c.nMaxCoord - c.nMinCoord;
            const int across = c.nMaxCoreEnd - c.nMinCoreStart;
            // Kept in image terms: width across the columns.
            const int width = std::min(tree->m_nDirection == 1 ? along : across, 127);
            const int height = std::min(tree->m_nDirection == 1 ? across : along, 127);
            if (width > 15) ++m_WidthHist[width];
            if (height > 15) ++m_HeightHist[height];
        }
    }
    int wp[5], hp[5], wHigh, hHigh;
    const int wn = FindPeaks(m_WidthHist, wp, wHigh);
    const int hn = FindPeaks(m_HeightHist, hp, hHigh);
    const int wTop = wHigh >= 0 ? m_WidthHist[wp[wHigh]] : 0;
    const int hTop = hHigh >= 0 ? m_HeightHist[hp[hHigh]] : 0;
    // From the third band on, clear peaks decide early. Peaks are listed from large to small, so
    // this takes the largest size with more than a third of the top count: with 12 components at
    // 60 and 33 at 30, 36 > 33 selects 60.
    if (m_nCurBand >= 2 && wTop > 15 && hTop > 15) {
        for (int k = 0; k < wn; ++k)
            if (3 * m_WidthHist[wp[k]] > wTop) {
                m_nCharWidth = wp[k];
                break;
            }
        for (int k = 0; k < hn; ++k)
            if (3 * m_HeightHist[hp[k]] > hTop) {
                m_nCharHeight = hp[k];
                break;
            }
        return 0;
    }
    if (!lastBand) return 0;
    const int wSum = wHigh >= 0 ? FiveBins(m_WidthHist, wp[wHigh]) : 0;
    const int hSum = hHigh >= 0 ? FiveBins(m_HeightHist, hp[hHigh]) : 0;
    // On the last band something must be decided. With fewer than 31 components around either main
    // peak a size of 40 by 20 is assumed; otherwise the tallest peaks are taken.
    if (wSum < 31 || hSum < 31) {
        m_nCharWidth = 40;
        m_nCharHeight = 20;
    } else {
        m_nCharWidth = wp[wHigh];
        m_nCharHeight = hp[hHigh];
    }
    return 0;
}

// ---------------------------------------------------------------- selection

void CDirLine::ChainsToFORMLINE(FormLineStruct& form, ChainsStruct& line) {
    // Lines are stored as coordinate along and position across; for rows the two swap places to
    // give x and y. nIndex is not set here, so the caller has to link the form to its merged line.
    if (m_nDirection == 1) {
        form.x1 = line.nStart;
        form.y1 = line.nStartPos;
        form.x2 = line.nEnd;
        form.y2 = line.nEndPos;
    } else {
        form.x1 = line.nStartPos;
        form.y1 = line.nStart;
        form.x2 = line.nEndPos;
        form.y2 = line.nEnd;
    }
    const tagPOINT a = {form.x1, form.y1}, b = {form.x2, form.y2};
    form.dAngle = GetAngle(a, b);
    form.dThickness = line.dThickness;
    form.dQuality = line.dQuality;
    form.nType = 0;
    form.nSlant = 0;
    form.nErase = 0;
}

bool CDirLine::IsStroke(CRawImage& image, FormLineStruct& form) {
    if (form.nIndex < 0 || form.nIndex >= m_nMergedLines) return false;
    const ChainsStruct& line = m_MergedLines[static_cast<size_t>(form.nIndex)];
    if (line.nFirstChain < 0) return false;
    // Only a fairly short line with fitted runs on less than 90 percent of its span is suspected
    // and examined pixel by pixel. For a character size of 21 the integer division gives a limit
    // of 104 fitted runs.
    const int c = m_nDirection == 1 ? m_nCharWidth : m_nCharHeight;
    if (line.n <= 2 * ((5 * c) / 2) && line.n < 0.9 * (line.nEnd - line.nStart)) return IsFormedByStroke(image, form);
    return false;
}

bool CDirLine::IsFormedByStroke(CRawImage& image, FormLineStruct& form) {
    if (form.nIndex < 0 || form.nIndex >= m_nMergedLines || !image.m_lpRows) return false;
    const ChainsStruct& line = m_MergedLines[static_cast<size_t>(form.nIndex)];
    if (line.nFirstChain < 0) return false;
    const double t = line.dThickness;
    const bool horizontal = m_nDirection == 1;
    auto anyDark = [&](int x, int from, int to) {
        for (int q = from; q <= to; ++q)
            if (horizontal ? DarkAt(image, x, q) : DarkAt(image, q, x)) return true;
        return false;
    };
    int strokes = 0, empty = 0;
    for (int x = line.nStart; x <= line.nEnd; ++x) {
        const double p = fYofChains(line, x);
        // Flanks (p - t - 10, p - t - 5] and [p + t + 5, p + t + 10), core
        // [p - (t + 5) / 2, p + (t + 5) / 2]; pixels off the image are white.
        const int f1 = static_cast<int>(std::floor(p - t - 10)) + 1, f2 = static_cast<int>(std::floor(p - t - 5));
        const int f3 = static_cast<int>(std::ceil(p + t + 5)), f4 = static_cast<int>(std::ceil(p + t + 10)) - 1;
        const int k1 = static_cast<int>(std::ceil(p - (t + 5) / 2)), k2 = static_cast<int>(std::floor(p + (t + 5) / 2));
        const bool flank = anyDark(x, f1, f2) || anyDark(x, f3, f4);
        const bool core = anyDark(x, k1, k2);
        if (flank && core) ++strokes;
        else if (!flank && !core) ++empty;
    }
    // An empty column weighs 1.5 times a crossed one. For a span of 90 the limit of 180 is met by
    // 60 empty columns, by 90 crossed ones, or by 30 empty and 45 crossed.
    return 3 * empty + 2 * strokes >= 2 * (line.nEnd - line.nStart);
}

// Later lines move down by one index, so loops that delete run backwards or set their index back.
void CDirLine::DeleteLine(int i) {
    m_Lines.erase(m_Lines.begin() + i);
    m_nLines = static_cast<int>(m_Lines.size());
}

// Rebuilds m_Lines from the merged lines in four steps: filter by thickness, length, quality and
// stroke test; remove lines more than 45 degrees off the direction; unite collinear pieces; sort
// by position.
int CDirLine::SelectLines(CRawImage& image, int minLength, double minQuality, int maxThickness) {
    m_Lines.clear();
    m_nLines = 0;
    for (int L = 0; L < m_nMergedLines; ++L) {
        ChainsStruct& line = m_MergedLines[static_cast<size_t>(L)];
        if (line.nFirstChain < 0) continue;
        if (!(line.dThickness < maxThickness)) continue;
        if (!(line.nEnd - line.nStart > std::max(static_cast<double>(minLength), 10 * line.dThickness))) continue;
        if (!(ChainsQuality(line) > minQuality)) continue;
        FormLineStruct form;
        form.nIndex = L;
        ChainsToFORMLINE(form, line);
        if (IsStroke(image, form)) continue;
        m_Lines.push_back(form);
    }
    m_nLines = static_cast<int>(m_Lines.size());

    const bool horizontal = m_nDirection == 1;
    for (int i = m_nLines - 1; i >= 0; --i) {
        // A line straight down has the angle -90 degrees, so adding 90 makes the deviation 0 for
        // columns too.
        const double off = horizontal ? m_Lines[static_cast<size_t>(i)].dAngle : m_Lines[static_cast<size_t>(i)].dAngle + kHalfPi;
        if (std::fabs(off) > 0.785398163375) DeleteLine(i);
    }

    // Collinear pieces: a piece inside another goes, overlapping pieces that
    // continue each other are merged.
    for (int i = 0; i < m_nLines; ++i) {
        for (int j = i + 1; j < m_nLines; ++j) {
            const FormLineStruct& a = m_Lines[static_cast<size_t>(i)];
            const FormLineStruct& b = m_Lines[static_cast<size_t>(j)];
            // Pieces must agree in angle within 1.5 degrees and overlap by more than 4 along their
            // direction before their positions are compared.
            if (std::fabs(a.dAngle - b.dAngle) > 0.02617993877916667) continue;
            const int si = SpanStart(a), ei = SpanEnd(a), sj = SpanStart(b), ej = SpanEnd(b);
            if (!(std::min(ei, ej) - std::max(si, sj) > 4)) continue;
            const double thick = std::max(a.dThickness, b.dThickness);
            const double l = horizontal ? thick / 2 + 3 : thick + 3;
            bool toC = false;
            if (InsideLine(a, b, l)) {
                // For the first line in the list, an inner piece is not dropped here but goes on
                // to the end-point test below.
                if (i != 0) {
                    DeleteLine(j);
                    // Deleting shifts the list, so the references a and b may not be used any
                    // more. Setting j to i restarts the comparison with the first line after i,
                    // which is also needed when line i itself has changed.
                    j = i;
                    continue;
                }
                toC = true;
            }
            if (!toC && InsideLine(b, a, l)) {
                m_Lines[static_cast<size_t>(i)] = m_Lines[static_cast<size_t>(j)];
                DeleteLine(j);
                j = i;
                continue;
            }
            const bool aFirst = si <= sj;
            const FormLineStruct& A = aFirst ? a : b;
            const FormLineStruct& B = aFirst ? b : a;
            const int s = std::max(si, sj), e = std::min(ei, ej);
            // Checks both ends of the overlap: the earlier line, extended by its fit, must meet
            // the start of the later one, and the later one's fit the end of the earlier one.
            if (std::fabs(fYofLine(A, s) - StartPos(B)) <= l && std::fabs(fYofLine(B, e) - EndPos(A)) <= l) {
                MergeLine(i, j, 1);
                j = i;
            }
        }
    }
    std::stable_sort(m_Lines.begin(), m_Lines.end(), [horizontal](const FormLineStruct& a, const FormLineStruct& b) {
        return horizontal ? a.y1 < b.y1 : a.x1 < b.x1;
    });
    m_nLines = static_cast<int>(m_Lines.size());
    return 0;
}

// inner lies within outer's span (3 of slack) with both end points within
// the tolerance of outer's fitted line.
bool CDirLine::InsideLine(const FormLineStruct& outer, const FormLineStruct& inner, double tolerance) const {
    if (!(SpanStart(inner) > SpanStart(outer) - 3 && SpanEnd(inner) < SpanEnd(outer) + 3)) return false;
    return std::fabs(StartPos(inner) - fYofLine(outer, SpanStart(inner))) <= tolerance &&
           std::fabs(EndPos(inner) - fYofLine(outer, SpanEnd(inner))) <= tolerance;
}

// Leaves the union of lines i and j in i. If one span contains the other, the longer form is kept
// as it is; otherwise the chains are joined and the form is derived again from the common fit.
// Line j is removed last, because the references point into the same list.
int CDirLine::MergeLine(int i, int j, int remove) {
    if (i < 0 || j < 0 || i >= m_nLines || j >= m_nLines || i == j) return -1;
    FormLineStruct& a = m_Lines[static_cast<size_t>(i)];
    const FormLineStruct& b = m_Lines[static_cast<size_t>(j)];
    if (a.nIndex < 0 || b.nIndex < 0 || a.nIndex >= m_nMergedLines || b.nIndex >= m_nMergedLines) return -1;
    const int si = SpanStart(a), ei = SpanEnd(a), sj = SpanStart(b), ej = SpanEnd(b);
    const bool iContains = si <= sj && ei >= ej;
    const bool jContains = sj <= si && ej >= ei;
    if (si == sj || iContains || jContains) {
        const bool keepJ = si == sj ? ej > ei : !iContains;
        if (keepJ) a = b;
    } else {
        // AddChain takes its line by reference, so it needs a variable of its own. Passing the
        // other line's first chain draws in that whole line, which is then empty.
        int line = a.nIndex;
        const ChainsStruct& other = m_MergedLines[static_cast<size_t>(b.nIndex)];
        if (b.nIndex != line && other.nFirstChain >= 0 && m_MergedLines[static_cast<size_t>(line)].nFirstChain >= 0)
            AddChain(line, other.nFirstChain);
        if (m_MergedLines[static_cast<size_t>(line)].nFirstChain >= 0) {
            ChainsToFORMLINE(a, m_MergedLines[static_cast<size_t>(line)]);
            a.nIndex = line;
        }
    }
    if (remove) DeleteLine(j);
    return 0;
}

int CDirLine::DeleteSlantLine(double skew) {
    for (int i = m_nLines - 1; i >= 0; --i) {
        const FormLineStruct& l = m_Lines[static_cast<size_t>(i)];
        const double angle = m_nDirection == 1 ? l.dAngle : l.dAngle + kHalfPi;
        // Removes lines more than 7 degrees away from the given skew. For vertical lines the skew
        // is expected as deviation from the vertical, with 90 degrees already added.
        if (std::fabs(angle - skew) > 0.12217304763611113) DeleteLine(i);
    }
    return 0;
}

// ----------------------------------------------------------------- geometry

double CDirLine::fYofChain(const ChainStruct& c, double x) const {
    // Least-squares line from the sums, with intercept and slope over the common denominator d.
    // For points (0, 1) and (2, 5), d is -4 and x = 1 gives (-4 - 8) / -4 = 3. If d vanishes, as
    // with a single point, the mean position is returned; with no points it is dSumY itself.
    const double d = c.dSumX * c.dSumX - c.n * c.dSumXX;
    if (std::fabs(d) < 1e-8) return c.n == 0 ? c.dSumY : c.dSumY / c.n;
    return (c.dSumX * c.dSumXY - c.dSumY * c.dSumXX + (c.dSumX * c.dSumY - c.n * c.dSumXY) * x) / d;
}

double CDirLine::fYofChains(const ChainsStruct& c, double x) const {
    const double d = c.dSumX * c.dSumX - c.n * c.dSumXX;
    if (std::fabs(d) < 1e-8) return c.n == 0 ? c.dSumY : c.dSumY / c.n;
    return (c.dSumX * c.dSumXY - c.dSumY * c.dSumXX + (c.dSumX * c.dSumY - c.n * c.dSumXY) * x) / d;
}

double CDirLine::fYofLine(const FormLineStruct& line, double x) const {
    // The fit of the merged line is more exact than the truncated end points. If that line has
    // been emptied because another absorbed it, the value is interpolated between the form's end
    // points instead.
    if (line.nIndex >= 0 && line.nIndex < m_nMergedLines && m_MergedLines[static_cast<size_t>(line.nIndex)].nFirstChain >= 0)
        return fYofChains(m_MergedLines[static_cast<size_t>(line.nIndex)], x);
    const double a0 = m_nDirection == 1 ? line.x1 : line.y1, a1 = m_nDirection == 1 ? line.x2 : line.y2;
    const double b0 = m_nDirection == 1 ? line.y1 : line.x1, b1 = m_nDirection == 1 ? line.y2 : line.x2;
    if (a0 == a1) return b0;
    return b0 + (b1 - b0) * (x - a0) / (a1 - a0);
}

double CDirLine::GetAngle(tagPOINT a, tagPOINT b) {
    // Image y grows downwards, so a line rising to the right has a positive angle. Equal points
    // give 0.
    if (a.x == b.x) {
        if (b.y < a.y) return kHalfPi;
        if (b.y > a.y) return -kHalfPi;
        return 0;
    }
    double angle = std::atan(static_cast<double>(a.y - b.y) / static_cast<double>(b.x - a.x));
    // Without this correction the angle of a nearly vertical line would jump from -90 to +90
    // degrees as it tips over. From (100, 0) to (95, 200) the arctangent of 40 is 1.546; minus pi
    // it is -1.596, just past -90 degrees.
    if (a.x >= b.x) angle += b.y < a.y ? kPi : -kPi;
    return angle;
}

int CDirLine::do_sqrt(int* a, int* b) {
    // Works in double so that differences and squares cannot overflow int, and rounds to the
    // nearest integer: (0, 0) and (3, 4) give 5.
    const double dx = static_cast<double>(a[0]) - b[0], dy = static_cast<double>(a[1]) - b[1];
    return static_cast<int>(std::sqrt(dx * dx + dy * dy) + 0.5);
}

// --------------------------------------------------------- uncalled helpers

CConnTree* CDirLine::GetAllConnComps(CRawImage& image, tagRECT rect) {
    // The returned tree remains owned by m_Trees and is deleted by the next FreeMem or Detect, so
    // the caller must not delete it. Columns are scanned whatever m_nDirection says.
    FreeMem();
    if (!m_bParamsSet) SetDefaultDetectParams();
    CConnTree* tree = new (std::nothrow) CConnTree;
    if (!tree) return nullptr;
    m_Trees.assign(1, tree);
    m_BandChainEnd.assign(1, 0);
    m_nBands = 1;
    m_nCurBand = 0;
    if (BuildTree(image, rect, *tree, 1) != 0) return nullptr;
    tree->GetAllConnComps();
    return tree;
}

double CDirLine::GetFirstLongLine(CRawImage& image, tagRECT rect, FormLineStruct& found, int nearestTop) {
    // The direction stays at 1 after the call. The return value -100 means that detection failed
    // or no line qualified; it cannot be confused with an angle, as accepted ones stay within 3
    // degrees.
    m_nDirection = 1;
    if (Detect(image, rect) != 0) return -100;
    const int width = image.m_nWidth;
    // The required length is a third of the image width, 300 for a width of 900, and 400 for
    // images wider than 1202.
    const int least = width > 1202 ? 400 : width / 3;
    int best = -1;
    double bestKey = 0;
    for (int i = 0; i < m_nLines; ++i) {
        const FormLineStruct& l = m_Lines[static_cast<size_t>(i)];
        if (std::fabs(l.dAngle) > 0.05235987755982988 || !(l.dThickness < 7)) continue;
        int a[2] = {l.x1, l.y1}, b[2] = {l.x2, l.y2};
        const int length = do_sqrt(a, b);
        if (length <= least) continue;
        // The larger key wins: either the length, or the negated y at the image's centre column,
        // which makes the topmost line the best. On a tie the earlier line in the list stays.
        const double key = nearestTop ? -fYofLine(l, width / 2) : length;
        if (best < 0 || key > bestKey) {
            best = i;
            bestKey = key;
        }
    }
    if (best < 0) return -100;
    found = m_Lines[static_cast<size_t>(best)];
    return found.dAngle;
}

double CDirLine::GetSkewAngle(CRawImage& image) {
    // Rectangles include their right and bottom edge, hence the - 1. The angle is that of the
    // longest nearly level line, or -100 if none is found.
    const tagRECT all = {0, 0, image.m_nWidth - 1, image.m_nHeight - 1};
    FormLineStruct line;
    return GetFirstLongLine(image, all, line, 0);
}
