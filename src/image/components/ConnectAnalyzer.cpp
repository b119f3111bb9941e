/*
 * Finds groups of touching black pixels in 1-bit rows and measures, erases or traces them.
 * LabelRuns does the labelling for both classes: it cuts a row into runs, joins each run to the
 * runs it touches in the row above, and leaves one record per component in the class's
 * m_BlockList. The later methods work from those records, so a labelling call has to come first;
 * records are reached by index, and a labelling call appends to what the list already holds.
 * Erasing changes the pixels but not the boxes and counts already recorded. The contour walks only
 * read the image, stepping round a component through ISBLACK.
 */
#include "image/components/ConnectAnalyzer.h"

#include <string.h>

#include <algorithm>
#include <new>
#include <vector>

#include "image/core/BitPixels.h"
#include "image/core/RawImage.h"

namespace {

// The run covers columns b to j - 1, so its length is j - b. The label is an absolute index into
// the record list, and is -1 until LabelRuns assigns one.
struct Run {
    int32_t b;  // first black column
    int32_t j;  // one past the last
    int32_t label;
};

// Black runs of columns [left, right) of one 1-bit row.
void ExtractRuns(const unsigned char* row, int left, int right, std::vector<Run>& runs) {
    runs.clear();
    if (left >= right) return;
    const int first = left >> 3;
    const int last = (right - 1) >> 3;
    // Bit 7 of a byte is its leftmost column. With left = 3 and right = 13 the first mask is 0x1F
    // (columns 3 to 7) and the last is 0xF8 (columns 8 to 12), so pixels outside the window read
    // as white.
    const unsigned char firstMask = static_cast<unsigned char>(0xFF >> (left & 7));
    const unsigned char lastMask =
        (right & 7) ? static_cast<unsigned char>(0xFF << (8 - (right & 7))) : static_cast<unsigned char>(0xFF);
    // A start of -1 means the scan is in white; otherwise it is the first column of the open run,
    // which may span many bytes.
    int start = -1;
    int i = first;
    while (i <= last) {
        unsigned v = row[i];
        if (i == first) v &= firstMask;
        if (i == last) v &= lastMask;
        if (start < 0) {
            if (v == 0) {
                ++i;
                // Skip white stretches eight bytes at a time.
                while (i + 8 <= last) {
                    // The copy through memcpy avoids a misaligned read, and comparing with all
                    // zeros does not depend on byte order. The loop condition keeps byte `last`
                    // out of the word, because that byte still has to pass through its mask.
                    uint64_t word;
                    memcpy(&word, row + i, 8);
                    if (word != 0) break;
                    i += 8;
                }
                continue;
            }
        } else if (v == 0xFF) {
            ++i;
            while (i + 8 <= last) {
                uint64_t word;
                memcpy(&word, row + i, 8);
                if (word != ~static_cast<uint64_t>(0)) break;
                i += 8;
            }
            continue;
        }
        const int base = i << 3;
        for (int k = 0; k < 8; ++k) {
            const bool black = (v & pxbits::Mask(k)) != 0;
            if (black) {
                if (start < 0) start = base + k;
            } else if (start >= 0) {
                runs.push_back(Run{start, base + k, -1});
                start = -1;
            }
        }
        ++i;
    }
    // Only a window ending on a byte boundary gets here with an open run; otherwise the masked
    // bits after right have already closed it.
    if (start >= 0) runs.push_back(Run{start, right, -1});
}

// Labels count from base, so parent is indexed by label - base, and a root is its own parent. Each
// step also points an entry at its grandparent, which shortens the path for later lookups.
int FindRoot(std::vector<int32_t>& parent, int base, int label) {
    int r = label;
    while (parent[r - base] != r) {
        parent[r - base] = parent[parent[r - base] - base];
        r = parent[r - base];
    }
    return r;
}

// Labels rows [top, bottom) x columns [left, right) run by run, appending one
// record per 8-connected component in order of its first run. With capBottom
// a record's bottom is at most bottom - 1. With bigLimit >= 0 the labelling
// stops as soon as a component holds more pixels (*big is then set).
// Answers 0 when memory ran out (the list is then as it was).
template <typename Rec>
int LabelRuns(unsigned char* const* rows, int left, int top, int right, int bottom, bool capBottom,
              CSimpleArrayLocal<Rec>& list, int64_t bigLimit, bool* big) {
    if (big) *big = false;
    // Records already in the list keep their places below base; labels of this call start there,
    // and a failure cuts the list back to it.
    const int base = list.m_nCount;
    std::vector<Run> prev, cur;
    std::vector<int32_t> parent;
    bool failed = false;
    bool stopped = false;
    try {
        for (int row = top; row < bottom && !stopped; ++row) {
            const unsigned char* line = rows[row];
            if (!line) {
                // A missing row counts as white: with prev empty, the next row cannot join
                // anything above the gap.
                prev.clear();
                continue;
            }
            ExtractRuns(line, left, right, cur);
            // With bottom = 100 and the cap, rows 98 and 99 both give 99; without it row 99 gives
            // 100.
            const int32_t bottomValue = capBottom ? std::min(row + 1, bottom - 1) : row + 1;
            // Both run lists are sorted by column, so p only moves forward across the row. The
            // inner loop uses its own index q, because a long run above may also touch the next
            // run of this row.
            size_t p = 0;
            for (Run& run : cur) {
                // Previous-row runs touching columns b - 1 .. j (8-connected).
                while (p < prev.size() && prev[p].j < run.b) ++p;
                int f = -1;
                for (size_t q = p; q < prev.size() && prev[q].b <= run.j; ++q) {
                    // The label stored in a run may have been merged away since, so its root is
                    // looked up before the record is touched.
                    const int label = FindRoot(parent, base, prev[q].label);
                    // The first touching run above takes in the current run and its pixels.
                    // Further ones only merge records, so the run's pixels are counted once.
                    if (f < 0) {
                        f = label;
                        Rec& r = list.m_pData[f];
                        r.left = std::min(r.left, run.b);
                        r.right = std::max(r.right, run.j);
                        r.bottom = bottomValue;
                        r.nCount += run.j - run.b;
                    } else if (label != f) {
                        // The older record survives.
                        const int keep = std::min(f, label);
                        const int gone = std::max(f, label);
                        Rec& k = list.m_pData[keep];
                        Rec& g = list.m_pData[gone];
                        k.left = std::min(k.left, g.left);
                        k.right = std::max(k.right, g.right);
                        k.top = std::min(k.top, g.top);
                        k.bottom = bottomValue;
                        k.nCount += g.nCount;
                        // The absorbed record stays in place, marked 7, so that the indexes held
                        // by runs and by parent remain valid until the final compaction.
                        g.nState = 7;
                        parent[gone - base] = keep;
                        f = keep;
                    }
                }
                if (f < 0) {
                    Rec r;
                    memset(&r, 0, sizeof(r));
                    r.left = run.b;
                    r.top = row;
                    r.right = run.j;
                    r.bottom = bottomValue;
                    r.nCount = run.j - run.b;
                    r.nState = 0;
                    r.nSeedX = run.b;
                    r.nSeedY = row;
                    f = list.Add(r);
                    if (f < 0) {
                        failed = true;
                        stopped = true;
                        break;
                    }
                    // Records and parent entries are added in step, so the new entry lands at f -
                    // base and makes the record its own root.
                    parent.push_back(f);
                }
                run.label = f;
                // The count is read from the current root, so merged pixels are included. The
                // comparison is strict: with a limit of 100, the 101st pixel stops the scan.
                if (bigLimit >= 0 && list.m_pData[f].nCount > bigLimit) {
                    if (big) *big = true;
                    stopped = true;
                    break;
                }
            }
            prev.swap(cur);
        }
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    if (failed) {
        list.m_nCount = base;
        return 0;
    }
    // A stopped scan leaves the list unfinished, with merged records still in it; IsHaveBigBlock
    // empties it straight away.
    if (big && *big) return 1;
    // Merged records go; the rest are final.
    int n = 0;
    for (int i = 0; i < list.m_nCount; ++i) {
        if (list.m_pData[i].nState == 7) continue;
        if (n != i) memcpy(&list.m_pData[n], &list.m_pData[i], sizeof(Rec));
        list.m_pData[n].nState = 6;
        ++n;
    }
    list.m_nCount = n;
    return 1;
}

// Compacts in place: survivors slide down in their old order and the count is cut. Indexes taken
// before the call may then point to other records.
template <typename Rec>
void RemoveState(CSimpleArrayLocal<Rec>& list, int state) {
    int n = 0;
    for (int i = 0; i < list.m_nCount; ++i) {
        if (list.m_pData[i].nState == state) continue;
        if (n != i) memcpy(&list.m_pData[n], &list.m_pData[i], sizeof(Rec));
        ++n;
    }
    list.m_nCount = n;
}

// The eight neighbour steps, clockwise on the screen from east.
const int kStepX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
// Rows grow downwards, so index 0 is east, 2 south, 4 west and 6 north. Adding 1 modulo 8 turns
// clockwise and adding 7 turns counter-clockwise.
const int kStepY[8] = {0, 1, 1, 1, 0, -1, -1, -1};

// Walking a contour never needs more steps than this; the bound only keeps
// a malformed walk from running forever.
int64_t StepBound(const CRawImage* image) {
    // A pixel can be entered from eight directions, hence the factor 8. The cast comes before the
    // multiplication so that large images do not overflow an int.
    return 8 * static_cast<int64_t>(image->m_nWidth) * image->m_nHeight + 16;
}

}  // namespace

CConnectAnalyzer::CConnectAnalyzer(CRawImage* image)
    : CImageAnalyzer(image),
      m_nLeft(0),
      m_nTop(0),
      m_nRight(image ? image->m_nWidth : 0),
      m_nBottom(image ? image->m_nHeight : 0),
      m_BlockList(1, 1) {}

CConnectAnalyzer::~CConnectAnalyzer() { m_BlockList.RemoveAll(); }

int CConnectAnalyzer::Analyse(void*) {
    if (!m_pImage || !m_pImage->HasPixels() || !m_pImage->Is1Bit()) return 0;
    // A window reaching beyond the image is cut to it.
    const int left = std::max<int>(m_nLeft, 0);
    const int top = std::max<int>(m_nTop, 0);
    const int right = std::min<int>(m_nRight, m_pImage->m_nWidth);
    const int bottom = std::min<int>(m_nBottom, m_pImage->m_nHeight);
    // An empty window is a success with nothing to add, so the list stays as it was.
    if (left >= right || top >= bottom) return 1;
    // Records are appended, so a second call without Destroy lists the same components again.
    return LabelRuns(m_pImage->m_lpRows, left, top, right, bottom, true, m_BlockList, -1, nullptr);
}

void CConnectAnalyzer::Destroy() { m_BlockList.RemoveAll(); }

void CConnectAnalyzer::RemoveBlock(CSimpleArrayLocal<CBlockConnect>& list, int state) { RemoveState(list, state); }

// The component is found again by filling from its seed. If that pixel is already white nothing
// happens, and the record stays in the list either way. An index out of range also answers 1.
int CConnectAnalyzer::EraseBlock(int index) {
    if (index < 0 || index >= m_BlockList.m_nCount) return 1;
    const CBlockConnect& b = m_BlockList.m_pData[index];
    ForEachPtInConnectRgn(tagPOINT{b.nSeedX, b.nSeedY}, 1, nullptr, nullptr);
    return 1;
}

int CConnectAnalyzer::SetBin2LineColor(int row, int x0, int x1, int colour) {
    if (!m_pImage || !m_pImage->HasPixels() || !m_pImage->Is1Bit() || row < 0 || row >= m_pImage->m_nHeight) return 0;
    const int width = m_pImage->m_nWidth;
    x0 = std::min(std::max(x0, 0), width - 1);
    x1 = std::min(std::max(x1, 0), width);
    if (x0 >= x1) return 0;
    unsigned char* line = m_pImage->m_lpRows[row];
    if (!line) return 0;
    const int first = x0 >> 3;
    const int last = (x1 - 1) >> 3;
    // For x0 = 3 and x1 = 13 the head mask is 0x1F in byte 0 and the tail mask 0xF8 in byte 1.
    const unsigned char headMask = static_cast<unsigned char>(0xFF >> (x0 & 7));
    const unsigned char tailMask = static_cast<unsigned char>(0xFF << (7 - ((x1 - 1) & 7)));
    // When both ends share a byte the masks are combined: x0 = 2 and x1 = 5 give 0x3F & 0xF8 =
    // 0x38, which is columns 2 to 4.
    if (first == last) {
        const unsigned char m = static_cast<unsigned char>(headMask & tailMask);
        line[first] = static_cast<unsigned char>(colour ? (line[first] | m) : (line[first] & ~m));
        return 1;
    }
    line[first] = static_cast<unsigned char>(colour ? (line[first] | headMask) : (line[first] & ~headMask));
    if (last - first > 1) memset(line + first + 1, colour ? 0xFF : 0x00, static_cast<size_t>(last - first - 1));
    line[last] = static_cast<unsigned char>(colour ? (line[last] | tailMask) : (line[last] & ~tailMask));
    return 1;
}

// A span fill with its own stack instead of recursion, so large regions cannot exhaust the call
// stack. Whitening doubles as the visited mark: the component is gone from the image afterwards.
int CConnectAnalyzer::ForEachPtInConnectRgn(tagPOINT seed, int eightConnected, PTCALLBACK callback, void* user) {
    if (!m_pImage || !m_pImage->HasPixels() || !m_pImage->Is1Bit()) return 0;
    const int width = m_pImage->m_nWidth;
    const int height = m_pImage->m_nHeight;
    unsigned char** rows = m_pImage->m_lpRows;
    if (seed.x < 0 || seed.x >= width || seed.y < 0 || seed.y >= height) return 0;
    if (!rows[seed.y] || !pxbits::Black(rows[seed.y], seed.x)) return 0;
    std::vector<tagPOINT> stack;
    stack.push_back(seed);
    int index = 0;
    while (!stack.empty()) {
        const tagPOINT p = stack.back();
        stack.pop_back();
        const unsigned char* line = rows[p.y];
        // A point pushed twice may have been whitened by another span since.
        if (!pxbits::Black(line, p.x)) continue;
        int s = p.x;
        while (s > 0 && pxbits::Black(line, s - 1)) --s;
        int e = p.x + 1;
        while (e < width && pxbits::Black(line, e)) ++e;
        // The span is whitened before the callbacks, so a callback that reads the image finds
        // these pixels white already.
        SetBin2LineColor(p.y, s, e, 0);
        if (callback) {
            for (int x = s; x < e; ++x) callback(index++, x, p.y, user);
        }
        // For a span of columns 4 to 6, s is 4 and e is 7. Eight-connected filling looks at
        // columns 3 to 7 of the neighbouring rows, four-connected filling at 4 to 6.
        const int from = std::max(eightConnected ? s - 1 : s, 0);
        const int to = std::min(eightConnected ? e : e - 1, width - 1);
        for (int dy = -1; dy <= 1; dy += 2) {
            const int y = p.y + dy;
            if (y < 0 || y >= height || !rows[y]) continue;
            const unsigned char* other = rows[y];
            bool inRun = false;
            for (int x = from; x <= to; ++x) {
                const bool black = pxbits::Black(other, x);
                if (black) {
                    inRun = true;
                } else if (inRun) {
                    // One point per black run is enough, since popping it widens it to the whole
                    // run, including any part outside from .. to.
                    stack.push_back(tagPOINT{x - 1, y});
                    inRun = false;
                }
            }
            if (inRun) stack.push_back(tagPOINT{to, y});
        }
    }
    return 1;
}

// Coordinates outside the image also answer false, so the contour walks can test all eight
// neighbours without bounds checks of their own.
bool CConnectAnalyzer::ISBLACK(const CRawImage* image, int x, int y) {
    if (!image || !image->HasPixels() || !image->Is1Bit()) return false;
    if (x <= 0 || y <= 0 || x >= image->m_nWidth - 1 || y >= image->m_nHeight - 1) return false;
    const unsigned char* line = image->m_lpRows[y];
    return line && pxbits::Black(line, x);
}

int CConnectAnalyzer::ForEachPtInConnectRgnEdge(tagPOINT seed, int, PTCALLBACK callback, void* user) {
    if (!m_pImage || !m_pImage->HasPixels() || !m_pImage->Is1Bit()) return 0;
    if (seed.x < 0 || seed.x >= m_pImage->m_nWidth || seed.y < 0 || seed.y >= m_pImage->m_nHeight) return 0;
    if (!ISBLACK(m_pImage, seed.x, seed.y)) return 0;
    tagPOINT start = seed;
    while (ISBLACK(m_pImage, start.x, start.y - 1)) --start.y;
    // The start is reported here and once more when the walk closes; a lone pixel is reported
    // once. The index passed is 0 for every point.
    if (callback) callback(0, start.x, start.y, user);
    auto black = [this](const tagPOINT& p, int d) { return ISBLACK(m_pImage, p.x + kStepX[d], p.y + kStepY[d]); };
    tagPOINT p = start;
    int d = 0;
    const int64_t bound = StepBound(m_pImage);
    for (int64_t step = 0; step < bound; ++step) {
        // When the way ahead is black, the walk turns counter-clockwise until it meets white and
        // then goes back one step; otherwise it turns clockwise to the first black neighbour. Both
        // choices keep the white side on the left of the direction of travel.
        if (black(p, d)) {
            for (int k = 0; k < 8 && black(p, d); ++k) d = (d + 7) & 7;
            d = (d + 1) & 7;
        } else {
            int k = 0;
            while (k < 8 && !black(p, d)) {
                d = (d + 1) & 7;
                ++k;
            }
            if (k == 8) break;  // a lone pixel
        }
        p.x += kStepX[d];
        p.y += kStepY[d];
        if (callback) callback(0, p.x, p.y, user);
        if (p.x == start.x && p.y == start.y) break;
    }
    return 1;
}

// Traces the contour, takes its top and bottom row in each column, and fits a line through the
// middles. Rows grow downwards, so a positive slope falls to the right. The slope is written only
// when the result is 1.
int CConnectAnalyzer::GetObliquity(int index, double& slope, double limit) {
    if (!m_pImage || !m_pImage->HasPixels() || index < 0 || index >= m_BlockList.m_nCount) return 0;
    const CBlockConnect block = m_BlockList.m_pData[index];
    if (block.nSeedX < 0 || block.nSeedX >= m_pImage->m_nWidth || block.nSeedY < 0 ||
        block.nSeedY >= m_pImage->m_nHeight)
        return 0;
    if (!ISBLACK(m_pImage, block.nSeedX, block.nSeedY)) return 0;

    tagPOINT start{block.nSeedX, block.nSeedY};
    while (ISBLACK(m_pImage, start.x, start.y - 1)) --start.y;
    std::vector<tagPOINT> contour;
    tagPOINT p = start;
    int d = 0;
    const int64_t bound = StepBound(m_pImage);
    bool closed = false;
    for (int64_t step = 0; step < bound; ++step) {
        // Adding 5 modulo 8 is three steps back counter-clockwise: after a step east (0) the
        // search begins at north-west (5) and goes clockwise from there.
        d = (d + 5) & 7;
        int k = 0;
        while (k < 8 && !ISBLACK(m_pImage, p.x + kStepX[d], p.y + kStepY[d])) {
            d = (d + 1) & 7;
            ++k;
        }
        if (k == 8) return 0;  // a lone pixel
        p.x += kStepX[d];
        p.y += kStepY[d];
        contour.push_back(p);
        if (p.x == start.x && p.y == start.y) {
            closed = true;
            break;
        }
    }
    if (!closed) return 0;

    const int columns = block.right - block.left;
    if (columns <= 0) return 0;
    // A column without contour points keeps the box's bottom as smallest and its top as largest.
    // It then cannot raise the thickness, and its centre is the middle of the box.
    std::vector<int> smallest(static_cast<size_t>(columns), block.bottom);
    std::vector<int> largest(static_cast<size_t>(columns), block.top);
    for (const tagPOINT& q : contour) {
        if (q.x < block.left || q.x >= block.right) continue;
        const size_t c = static_cast<size_t>(q.x - block.left);
        smallest[c] = std::min(smallest[c], static_cast<int>(q.y));
        largest[c] = std::max(largest[c], static_cast<int>(q.y));
    }
    int thickness = largest[0] - smallest[0];
    for (int c = 1; c < columns; ++c) thickness = std::max(thickness, largest[c] - smallest[c]);
    // Thickness is a difference of rows, so a line one pixel high has 0. The integer division
    // allows 9 for 95 columns, and only 0 below 10 columns.
    if (thickness > columns / 10) return 0;

    // Least squares y = h + m x through the column centres.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double n = columns;
    std::vector<double> centre(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        const double x = block.left + c;
        // The halving is done in integers: rows 10 and 13 give 11.
        const double y = (smallest[c] + largest[c]) / 2;
        centre[c] = y;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double g = n * sxx - sx * sx;
    // A single column makes both products equal, and no slope can be fitted.
    if (g == 0) return 0;
    const double m = (n * sxy - sx * sy) / g;
    const double h = (sy * sxx - sx * sxy) / g;
    double residual = 0;
    for (int c = 0; c < columns; ++c) {
        const double e = h + m * (block.left + c) - centre[c];
        residual += e * e;
    }
    // An intercept of 0 leaves the ratio undefined (0/0 would pass the test
    // below): no measurement.
    const double nh = n * h;
    if (nh == 0) return 0;
    // The squared error is taken relative to n times the intercept: a residual of 200 with n = 100
    // and h = 50 gives 0.04, which is compared with limit.
    if (residual / nh > limit) return 0;
    slope = m;
    return 1;
}

// The row table is borrowed: it starts as null and the destructor frees only the records.
ConnectRC::ConnectRC() : m_lpRows(nullptr), m_nLeft(0), m_nTop(0), m_nRight(0), m_nBottom(0), m_BlockList(1, 1) {}

ConnectRC::~ConnectRC() { m_BlockList.RemoveAll(); }

// There is no image size to cut the window to, so a negative or empty window is refused. Callers
// must make sure that rows and columns up to m_nBottom and m_nRight exist.
int ConnectRC::CalcConnectComponent() {
    if (!m_lpRows || m_nLeft < 0 || m_nTop < 0 || m_nLeft >= m_nRight || m_nTop >= m_nBottom) return 0;
    return LabelRuns(m_lpRows, m_nLeft, m_nTop, m_nRight, m_nBottom, false, m_BlockList, -1, nullptr);
}

// When no component is too big the finished labelling stays in the list, ready for DeleteNoise. A
// negative limit switches the check off, and the answer is then 0.
int ConnectRC::IsHaveBigBlock(int limit) {
    if (!m_lpRows || m_nLeft < 0 || m_nTop < 0 || m_nLeft >= m_nRight || m_nTop >= m_nBottom) return 0;
    bool big = false;
    LabelRuns(m_lpRows, m_nLeft, m_nTop, m_nRight, m_nBottom, false, m_BlockList, limit, &big);
    if (!big) return 0;
    Destroy();
    return 1;
}

int ConnectRC::DeleteNoise(int size, int mode) {
    for (int i = 0; i < m_BlockList.m_nCount; ++i) {
        CBlock& b = m_BlockList.m_pData[i];
        const int w = b.right - b.left;
        const int h = b.bottom - b.top;
        // With size 5, mode 0 takes a 4 x 4 box but leaves a 4 x 9 one, as both sides must be
        // small. In mode 1 one side above size is enough. Other modes match nothing.
        const bool noise = mode == 0 ? (w < size && h < size) : (mode == 1 && (w > size || h > size));
        if (!noise) continue;
        // State 11 only marks the record; removal waits until after the loop so that the indexes
        // stay valid while it runs.
        b.nState = 11;
        SetBlock(b, 0);
    }
    RemoveBlock(m_BlockList, 11);
    return 1;
}

int ConnectRC::SetBlock(const CBlock& block, int) {
    if (!m_lpRows) return 1;
    // Only the window is known to exist.
    const int left = std::max<int>(block.left, m_nLeft);
    const int right = std::min<int>(block.right, m_nRight);
    const int top = std::max<int>(block.top, m_nTop);
    const int bottom = std::min<int>(block.bottom, m_nBottom);
    for (int y = top; y < bottom; ++y) {
        unsigned char* line = m_lpRows[y];
        if (!line) continue;
        for (int x = left; x < right; ++x) pxbits::SetWhite(line, x);
    }
    return 1;
}

void ConnectRC::RemoveBlock(CSimpleArrayLocal<CBlock>& list, int state) { RemoveState(list, state); }

void ConnectRC::Destroy() { m_BlockList.RemoveAll(); }

// On entry count is the room in rects, on return the number of boxes written.
int CRawImage::GetConnectedComponent(int minCount, tagRECT* rects, int& count) {
    const int capacity = rects ? std::max(count, 0) : 0;
    for (int i = 0; i < capacity; ++i) rects[i] = tagRECT{0, 0, 0, 0};
    count = 0;
    if (m_nBitCount != 1) return 1;
    CConnectAnalyzer analyzer(this);
    analyzer.Analyse(nullptr);
    const CSimpleArrayLocal<CBlockConnect>& list = analyzer.m_BlockList;
    // The room is compared with all components, before minCount filters them: with room for 10 and
    // 12 components, 5 of them large enough, the answer is 0 and count is 12. A caller can then
    // retry with that much room.
    if (list.m_nCount > capacity) {
        count = list.m_nCount;
        return 0;
    }
    for (int i = 0; i < list.m_nCount; ++i) {
        const CBlockConnect& b = list.m_pData[i];
        if (b.nCount < minCount) continue;
        rects[count++] = tagRECT{b.left, b.top, b.right, b.bottom};
    }
    return 1;
}

int CRawImage::GetMaxCon(int& maxCount) {
    CConnectAnalyzer analyzer(this);
    analyzer.Destroy();
    analyzer.Analyse(nullptr);
    // Without any component the answer is 0.
    int best = 0;
    for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) best = std::max(best, analyzer.m_BlockList.m_pData[i].nCount);
    maxCount = best;
    return best;
}
