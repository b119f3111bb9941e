/*
 * Measures and edits page images: gray statistics, black pixel projections by row and column,
 * component boxes, text lines and simple drawing. The box finders produce rectangle lists, and the
 * filtering ones also erase rejected components from the image. CalWordLinePos turns the boxes
 * into row bands, and CalCurTextLine then takes the boxes of one band out of the list, so bands
 * have to be handed to it from top to bottom. The static byte tables are shared between objects
 * and must be filled before HGetProjInfo reads them, which the constructor sees to.
 */
#include "image/components/ImageTool.h"

#include <math.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>

#include "image/components/ConnectAnalyzer.h"
#include "image/components/SquareSums.h"
#include "image/core/BitPixels.h"
#include "image/core/RawImage.h"

namespace libPelvarodinex {

// Per byte value: white pixels before the first black one, white pixels after the last, and the
// number of black ones. 0x18 has its black pixels at 3 and 4, which gives 3, 3 and 2. An all-white
// byte has 0 in the three tables, so its blanks mean nothing and readers must skip it first.
unsigned char CImageTool::m_LeftBlank[256];
unsigned char CImageTool::m_RightBlank[256];
unsigned char CImageTool::m_NumOfBlackDot[256];
bool CImageTool::bInitBits = false;
const unsigned char CImageTool::m_mask1[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
// Entry k clears the k leftmost pixels, for a left edge inside a byte.
const unsigned char CImageTool::m_lmask[8] = {0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
// Entry k keeps only the k leftmost pixels. Entry 0 keeps none, so a right edge on a byte boundary
// must not be masked with it.
const unsigned char CImageTool::m_rmask[8] = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};

namespace {

// Sums over a rectangle of 8-bit data: values as integers, squares in
// single precision one by one (row by row; AddSquares gives that float).
template <typename RowAt>
void SumRect(RowAt rowAt, int x, int y, int width, int height, int64_t& sum, float& squares) {
    sum = 0;
    squares = 0.0f;
    for (int r = y; r < y + height; ++r) {
        const unsigned char* p = rowAt(r) + x;
        squares = AddSquaresAndSum(p, width, squares, sum);
    }
}

// Mean and standard deviation over width * height values; either output may be null, and an empty
// rectangle leaves both as they were. For the values 10 and 20 the sum is 30 and the squares 500,
// so the mean is 15 and the deviation sqrt(250 - 225) = 5.
template <typename RowAt>
void Histogram(RowAt rowAt, int x, int y, int width, int height, float* mean, float* deviation) {
    if (width <= 0 || height <= 0) return;
    int64_t sum;
    float squares;
    SumRect(rowAt, x, y, width, height, sum, squares);
    const float n = static_cast<float>(static_cast<int64_t>(width) * height);
    const float m = static_cast<float>(sum) / n;
    if (mean) *mean = m;
    // Rounding in single precision can push the difference slightly below zero on flat areas;
    // fabsf keeps the root from giving NaN.
    if (deviation) *deviation = sqrtf(fabsf(squares / n - m * m));
}

// Here x1 is the last column included, and a span needs at least two columns or the outputs stay
// untouched. The second result is the variance, without the root: 25 for the values 10 and 20.
template <typename RowAt>
void Line(RowAt rowAt, int row, int x0, int x1, float* mean, float* variance) {
    if (x0 >= x1) return;
    int64_t sum;
    float squares;
    SumRect(rowAt, x0, row, x1 - x0 + 1, 1, sum, squares);
    const float n = static_cast<float>(x1 - x0 + 1);
    const float m = static_cast<float>(sum) / n;
    if (mean) *mean = m;
    if (variance) *variance = squares / n - m * m;
}

}  // namespace

CImageTool::CImageTool() {
    if (!bInitBits) InitBits();
}

CImageTool::~CImageTool() {}

void CImageTool::InitBits() {
    for (int v = 0; v < 256; ++v) {
        int first = -1, last = -1, count = 0;
        for (int i = 0; i < 8; ++i) {
            if (!(v & m_mask1[i])) continue;
            if (first < 0) first = i;
            last = i;
            ++count;
        }
        m_LeftBlank[v] = static_cast<unsigned char>(v ? first : 0);
        m_RightBlank[v] = static_cast<unsigned char>(v ? 7 - last : 0);
        m_NumOfBlackDot[v] = static_cast<unsigned char>(count);
    }
    bInitBits = true;
}

void CImageTool::HistogramAnalysis(unsigned char** rows, int x, int y, int width, int height, float* mean,
                                   float* deviation) {
    if (!rows) return;
    Histogram([rows](int r) { return rows[r]; }, x, y, width, height, mean, deviation);
}

void CImageTool::HistogramAnalysisEx(unsigned char* buffer, int x, int y, int width, int height, int stride,
                                     float* mean, float* deviation) {
    if (!buffer) return;
    // The row offset is widened before the multiplication, so a large buffer does not overflow
    // int.
    Histogram([buffer, stride](int r) { return buffer + static_cast<ptrdiff_t>(r) * stride; }, x, y, width, height,
              mean, deviation);
}

void CImageTool::HistogramAnalysisAverage(unsigned char** rows, int x, int y, int width, int height, float* mean) {
    HistogramAnalysis(rows, x, y, width, height, mean, nullptr);
}

void CImageTool::HistogramAnalysisAverageEx(unsigned char* buffer, int x, int y, int width, int height, int stride,
                                            float* mean) {
    HistogramAnalysisEx(buffer, x, y, width, height, stride, mean, nullptr);
}

void CImageTool::LineAnalysis(unsigned char** rows, int row, int x0, int x1, float* mean, float* variance) {
    if (!rows) return;
    Line([rows](int r) { return rows[r]; }, row, x0, x1, mean, variance);
}

void CImageTool::LineAnalysisAverage(unsigned char** rows, int row, int x0, int x1, float* mean) {
    LineAnalysis(rows, row, x0, x1, mean, nullptr);
}

void CImageTool::LineAnalysisAverageEx(unsigned char* buffer, int row, int x0, int x1, int stride, float* mean) {
    if (!buffer) return;
    Line([buffer, stride](int r) { return buffer + static_cast<ptrdiff_t>(r) * stride; }, row, x0, x1, mean,
         nullptr);
}

// For each row of the rectangle, the black count, the first black column and the column after the
// last black one, in image columns. out needs bottom - top entries, entry 0 being the row at
// rect->top. A row without black gets count 0 and both ends at the left edge; a rectangle that
// fails the checks leaves out untouched.
void CImageTool::HGetProjInfo(CRawImage& image, PROJINFO* out, tagRECT* rect) {
    if (!out || !rect || image.IsEmpty()) return;
    const tagRECT rc = *rect;
    if (rc.left < 0 || rc.left > image.m_nWidth || rc.right > image.m_nWidth || rc.top < 0 ||
        rc.top > image.m_nHeight || rc.bottom > image.m_nHeight)
        return;
    const int first = rc.left >> 3;
    // The guard lets any right below left through: those rows are empty.
    const int last = rc.right > rc.left ? (rc.right - 1) >> 3 : first;
    for (int y = rc.top; y < rc.bottom; ++y) {
        PROJINFO& p = out[y - rc.top];
        p.nCount = 0;
        p.nStart = rc.left;
        p.nEnd = rc.left;
        if (rc.right <= rc.left) continue;
        const unsigned char* row = image.m_lpRows[y];
        bool found = false;
        for (int i = first; i <= last; ++i) {
            unsigned char v = row[i];
            // Pixels outside the rectangle share the edge bytes and are masked off. For columns 3
            // to 12 (left 3, right 13) of an all-black row, byte 0 becomes 0x1F and byte 1 becomes
            // 0xF8: count 5 + 5, start 0 + 3 = 3, end 8 + 8 - 3 = 13.
            if (i == first) v &= m_lmask[rc.left & 7];
            // A right edge on a byte boundary takes the whole last byte.
            if (i == last && (rc.right & 7)) v &= m_rmask[rc.right & 7];
            if (!v) continue;
            p.nCount += m_NumOfBlackDot[v];
            if (!found) p.nStart = 8 * i + m_LeftBlank[v];
            p.nEnd = 8 * i + 8 - m_RightBlank[v];
            found = true;
        }
    }
}

// The same by columns, with out holding right - left entries. Unlike in HGetProjInfo, nEnd is the
// last black row itself, not the row after it. Columns without black keep count 0 and both ends at
// rc.top.
void CImageTool::VGetProjInfo(unsigned char** rows, int width, int height, PROJINFO* out, tagRECT* rect) {
    if (!rows || !out || !rect) return;
    const tagRECT rc = *rect;
    if (rc.left < 0 || rc.left > width || rc.right > width || rc.top > height || rc.bottom > height) return;
    if (rc.right <= rc.left) return;
    for (int x = rc.left; x < rc.right; ++x) out[x - rc.left] = PROJINFO{0, rc.top, rc.top};
    // The scan reaches past the rectangle, clipped to the image: top 10 and bottom 20 read rows 9
    // to 21 when the height is 100. Counts and ends can therefore come from rows just outside it.
    const int from = rc.top > 0 ? rc.top - 1 : 0;
    const int to = std::min(rc.bottom + 1, height - 1);
    const int firstByte = rc.left >> 3;
    const int lastByte = (rc.right - 1) >> 3;
    for (int y = from; y <= to; ++y) {
        const unsigned char* row = rows[y];
        if (!row) continue;
        for (int i = firstByte; i <= lastByte; ++i) {
            // White bytes are common, and skipping them saves the eight pixel tests.
            if (!row[i]) continue;
            for (int k = 0; k < 8; ++k) {
                const int x = 8 * i + k;
                if (x < rc.left || x >= rc.right || !(row[i] & m_mask1[k])) continue;
                PROJINFO& p = out[x - rc.left];
                // Rows are walked downward, so the first hit fixes the start and each later hit
                // moves the end.
                if (p.nCount == 0) p.nStart = y;
                p.nEnd = y;
                ++p.nCount;
            }
        }
    }
}

// Average count over start to end, both included, cut to an integer. The divisor is at least 1, so
// an empty range gives 0.
int CImageTool::GetAverageProj(int start, int end, PROJINFO* proj) {
    if (!proj) return 0;
    int64_t sum = 0;
    for (int i = start; i <= end; ++i) sum += proj[i].nCount;
    return static_cast<int>(sum / std::max(end - start + 1, 1));
}

// Entries without black do not enter the divisor: counts 4, 0 and 5 give 9 / 2 = 4 here, against 9
// / 3 = 3 in GetAverageProj.
int CImageTool::GetAverageProjEx(int start, int end, PROJINFO* proj) {
    if (!proj) return 0;
    int64_t sum = 0;
    int n = 0;
    for (int i = start; i <= end; ++i) {
        if (proj[i].nCount <= 0) continue;
        sum += proj[i].nCount;
        ++n;
    }
    return static_cast<int>(sum / std::max(n, 1));
}

// Reading order within one line. Boxes with equal left and right compare as equivalent, and the
// stable sorts using it keep their order.
bool CImageTool::CompareCcInfo(tagRECT a, tagRECT b) {
    return a.left < b.left || (a.left == b.left && a.right < b.right);
}

bool CImageTool::CompareCcInfoMutilines(tagRECT a, tagRECT b) {
    if (a.top != b.top) return a.top < b.top;
    if (a.bottom != b.bottom) return a.bottom < b.bottom;
    if (a.left != b.left) return a.left < b.left;
    return a.right < b.right;
}

bool CImageTool::sort_x(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }

// Whether b, the next box to the right, is near enough to a to belong to the same run: the gap may
// be up to 1.2 times the smaller height. Heights 20 and 30 allow a gap of 24; overlapping boxes
// have a negative gap and pass.
bool CImageTool::IsValidNNC(const tagRECT& a, const tagRECT& b) {
    const int h = std::min(a.bottom - a.top, b.bottom - b.top);
    return static_cast<int64_t>(b.left) - a.right <= static_cast<int64_t>(1.2 * h);
}

// The median of three: for 3, 9 and 5 it is max(3, min(9, 5)) = 5.
int CImageTool::mid(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// Collects component boxes by flood fill on a byte grid; connectivity 2 joins diagonal neighbours
// too, other values only the four direct ones. 0 is returned only for an empty rectangle, and the
// list then keeps its old contents. An image that is not 1-bit gives an empty list and 1.
int CImageTool::GetConnectedComponent(CLocateInfo& info, CRawImage& image, tagRECT rect, const bool& noSort,
                                      int connectivity) {
    const int64_t w = static_cast<int64_t>(rect.right) - rect.left;
    const int64_t h = static_cast<int64_t>(rect.bottom) - rect.top;
    if (w <= 0 || h <= 0) return 0;
    info.vecLocateRect.clear();
    // Pixels outside the image are white: only the part inside is gridded,
    // and boxes stay relative to the rectangle.
    const bool binary = image.HasPixels() && image.Is1Bit();
    const int left = binary ? std::max<int>(rect.left, 0) : 0;
    const int top = binary ? std::max<int>(rect.top, 0) : 0;
    const int right = binary ? std::min<int>(rect.right, image.m_nWidth) : 0;
    const int bottom = binary ? std::min<int>(rect.bottom, image.m_nHeight) : 0;
    if (right > left && bottom > top) {
        // The two extra columns and rows form a white frame, so stepping to a neighbour never
        // leaves the grid and needs no range test.
        const int gw = right - left + 2;
        const int gh = bottom - top + 2;
        std::vector<unsigned char> grid;
        std::vector<int32_t> queue;
        try {
            grid.assign(static_cast<size_t>(gw) * static_cast<size_t>(gh), 0);
            queue.resize(static_cast<size_t>(right - left) * static_cast<size_t>(bottom - top));
        } catch (const std::bad_alloc&) {
            return 1;
        }
        for (int y = top; y < bottom; ++y) {
            const unsigned char* row = image.m_lpRows[y];
            unsigned char* cell = &grid[static_cast<size_t>(y - top + 1) * gw + 1];
            for (int x = left; x < right; ++x) cell[x - left] = pxbits::Black(row, x) ? 1 : 0;
        }
        // Offsets in the flat grid: gw moves one row down, 1 one column right.
        const int steps4[4] = {gw, -gw, -1, 1};
        const int steps8[8] = {gw, -gw, -1, 1, gw + 1, -gw + 1, -gw - 1, gw - 1};
        const int* steps = connectivity == 2 ? steps8 : steps4;
        const int nSteps = connectivity == 2 ? 8 : 4;
        // Grid column and row 1 are the rectangle's first column and row. A
        // rectangle reaching far beyond the image has offsets beyond 32 bits;
        // its boxes wrap.
        const int64_t offsetX = static_cast<int64_t>(left) - rect.left;
        const int64_t offsetY = static_cast<int64_t>(top) - rect.top;
        for (int r = 1; r < gh - 1; ++r) {
            for (int c = 1; c < gw - 1; ++c) {
                const int startCell = r * gw + c;
                if (!grid[static_cast<size_t>(startCell)]) continue;
                grid[static_cast<size_t>(startCell)] = 0;
                size_t head = 0, tail = 0;
                queue[tail++] = startCell;
                int minX = c, maxX = c, minY = r, maxY = r;
                while (head < tail) {
                    const int cell = queue[head++];
                    const int cy = cell / gw;
                    const int cx = cell - cy * gw;
                    minX = std::min(minX, cx);
                    maxX = std::max(maxX, cx);
                    minY = std::min(minY, cy);
                    maxY = std::max(maxY, cy);
                    for (int k = 0; k < nSteps; ++k) {
                        const int next = cell + steps[k];
                        if (!grid[static_cast<size_t>(next)]) continue;
                        // A cell is cleared as it is queued, not when it is taken out, so it
                        // cannot be queued twice. That bounds tail by the number of pixels, which
                        // is the size of the queue.
                        grid[static_cast<size_t>(next)] = 0;
                        queue[tail++] = next;
                    }
                }
                // tail has counted the component's pixels, and those of four or fewer are dropped
                // as specks. Edges are grid positions, counted from 1 and inclusive: a component
                // over the first five columns of a rectangle inside the image gets left 1 and
                // right 5.
                if (tail > 4)
                    info.vecLocateRect.push_back(
                        tagRECT{static_cast<int32_t>(minX + offsetX), static_cast<int32_t>(minY + offsetY),
                                static_cast<int32_t>(maxX + offsetX), static_cast<int32_t>(maxY + offsetY)});
            }
        }
    }
    if (!noSort) std::stable_sort(info.vecLocateRect.begin(), info.vecLocateRect.end(), CompareCcInfo);
    return 1;
}

int CImageTool::GetConnectedComponentRawImage(CLocateInfo& info, CRawImage& image) {
    info.vecLocateRect.clear();
    tagRECT boxes[200];
    int count = 200;
    // count goes in as the capacity of boxes and is used afterwards as the number to copy, so at
    // most 200 components are expected.
    if (image.GetConnectedComponent(5, boxes, count))
        info.vecLocateRect.insert(info.vecLocateRect.end(), boxes, boxes + count);
    std::stable_sort(info.vecLocateRect.begin(), info.vecLocateRect.end(), CompareCcInfo);
    return 1;
}

// Takes the boxes from CConnectAnalyzer over the whole image, whatever rectangle is given. The
// list is not cleared: new boxes are appended, and the sort then covers old and new together.
int CImageTool::GetConnectedComponentEx(CLocateInfo& info, CRawImage& image, tagRECT, const bool& noSort, int) {
    CConnectAnalyzer analyzer(&image);
    analyzer.Analyse(nullptr);
    for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
        const CBlockConnect& b = analyzer.m_BlockList.m_pData[i];
        if (b.nCount > 4) info.vecLocateRect.push_back(tagRECT{b.left, b.top, b.right, b.bottom});
    }
    if (!noSort) std::stable_sort(info.vecLocateRect.begin(), info.vecLocateRect.end(), CompareCcInfo);
    return 1;
}

// Accepts boxes with the size, shape and place of a character. On a 1000 x 800 image the top must
// be at least 16, the bottom at most 784, and left and right between 10 and 990. A box of 20 x 100
// passes the shape test, one of 20 x 101 fails h <= 5 * w. Widths and heights are 64-bit so that
// the products cannot overflow.
bool CImageTool::IsCharacterBox(const tagRECT& box, int width, int height) const {
    const int64_t w = static_cast<int64_t>(box.right) - box.left;
    const int64_t h = static_cast<int64_t>(box.bottom) - box.top;
    return w * h <= 15000 && box.bottom <= height * 49 / 50 && box.top >= height / 50 && 3 * w <= width &&
           3 * h <= height && w < 3 * h && h <= 5 * w && box.right < width - 9 && box.left > 9 &&
           box.bottom < height - 9 && box.top > 9;
}

// With keepAll set the image is not changed and every box is returned. Otherwise boxes that are
// not character-like, or hold too few pixels, have their component erased from the image as well
// as being left out.
int CImageTool::GetConnectedComponentEx(CRawImage& image, tagRECT, std::vector<tagRECT>& boxes, int keepAll) {
    boxes.clear();
    CConnectAnalyzer analyzer(&image);
    analyzer.Analyse(nullptr);
    for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
        const CBlockConnect& b = analyzer.m_BlockList.m_pData[i];
        const tagRECT box{b.left, b.top, b.right, b.bottom};
        const int64_t area = static_cast<int64_t>(b.right - b.left) * (b.bottom - b.top);
        if (keepAll || (IsCharacterBox(box, image.m_nWidth, image.m_nHeight) && area > 9 && b.nCount > 4))
            boxes.push_back(box);
        else
            EraseBlackRect(image, box);
    }
    return 1;
}

// Applies the shape test again to a list made earlier; there are no pixel counts here, so only the
// boxes decide. Boxes that fail leave the list, and their components are erased from the image.
int CImageTool::GetAccurentVecPos(CRawImage& image, std::vector<tagRECT>& boxes) {
    std::vector<tagRECT> kept;
    for (const tagRECT& box : boxes) {
        if (IsCharacterBox(box, image.m_nWidth, image.m_nHeight))
            kept.push_back(box);
        else
            EraseBlackRect(image, box);
    }
    boxes.swap(kept);
    return 1;
}

// The image loses the pixels of the component whose box is exactly box,
// found on a copy that keeps only the pixels inside box (with the last
// column and row of the image left out). Box fills of other components are
// inclusive, as rectangle erasure is, so they may also cover pixels of the
// one erased; those stay. Only the region of box is copied and analysed:
// nothing outside it can change.
void CImageTool::EraseBlackRect(CRawImage& image, tagRECT box) {
    if (!image.HasPixels() || !image.Is1Bit()) return;
    const int left = std::max<int>(box.left, 0);
    const int top = std::max<int>(box.top, 0);
    const int right = std::min<int>(box.right, image.m_nWidth - 1);
    const int bottom = std::min<int>(box.bottom, image.m_nHeight - 1);
    if (right <= left || bottom <= top) return;
    const int w = right - left;
    const int h = bottom - top;
    // One blank row below keeps the analyser's bottom limit out of reach,
    // as it is for a copy of the whole image.
    CRawImage copy;
    if (!copy.Init(w, h + 1, 1, image.m_nXDpi)) return;
    copy.CopyRegionFrom(image, tagRECT{left, top, right, bottom}, 0, 0);
    CConnectAnalyzer analyzer(&copy);
    if (!analyzer.Analyse(nullptr)) return;
    bool found = false;
    for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
        const CBlockConnect& b = analyzer.m_BlockList.m_pData[i];
        // The analyser's boxes are relative to the copy, so the offsets are added back before
        // comparing. For a box from column 100 to 110 the match must have b.right 10. Several
        // components with exactly this box are all spared here, and so all erased below.
        if (b.left + left == box.left && b.top + top == box.top && b.right + left == box.right &&
            b.bottom + top == box.bottom) {
            found = true;
            continue;
        }
        // The fill is kept out of the spare bottom row and within the copy's width.
        for (int y = b.top; y <= std::min<int>(b.bottom, h - 1); ++y)
            analyzer.SetBin2LineColor(y, b.left, std::min<int>(b.right + 1, w), 0);
    }
    // Without an exact match the copy proves nothing about the wanted component, so the image is
    // left alone.
    if (!found) return;
    for (int y = 0; y < h; ++y) {
        const unsigned char* c = copy.m_lpRows[y];
        unsigned char* row = image.m_lpRows[top + y];
        for (int x = 0; x < w; ++x)
            if (pxbits::Black(c, x)) pxbits::SetWhite(row, left + x);
    }
}

// Cuts a row profile into bands and appends them to lines. A value above 0.5 opens a band and one
// below 0.5 closes it; exactly 0.5 does neither. Values 0, 1, 1, 0, 0 give top 1 and bottom 3, the
// bottom being the first row after the band.
int CImageTool::CalWordLinePos(double* rowValues, int count, int width, std::vector<tagRECT>& lines) {
    if (!rowValues) return 1;
    int i = 0;
    while (i < count) {
        if (!(rowValues[i] > 0.5)) {
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < count && !(rowValues[j] < 0.5)) ++j;
        if (j >= count) break;  // still open at the last row
        lines.push_back(tagRECT{0, i, width - 1, j});
        // Row j is already known to be below 0.5, so the search resumes after it.
        i = j + 1;
    }
    return 1;
}

// Builds the row profile from the boxes. A box adds 1 at its middle row, falling evenly to 0 at
// its edges, so rows through the middle of many boxes stand out and the space between lines stays
// low. For a box from 10 to 20, row 15 gets 1 and row 12 gets 1 - 6 / 10 = 0.4.
int CImageTool::CalWordLinePos(CRawImage& image, std::vector<tagRECT>& boxes, std::vector<tagRECT>& lines) {
    const int height = image.m_nHeight;
    if (height <= 0) return 1;
    std::vector<double> value(static_cast<size_t>(height), 0.0);
    for (const tagRECT& b : boxes) {
        const double span = static_cast<double>(std::max<int64_t>(static_cast<int64_t>(b.bottom) - b.top, 1));
        // Rows outside the image have no entry.
        const int from = std::max<int>(b.top, 0);
        const int to = std::min<int>(b.bottom, height);
        for (int r = from; r < to; ++r)
            value[static_cast<size_t>(r)] +=
                1.0 - fabs(static_cast<double>(b.top) + b.bottom - 2.0 * r) / span;
    }
    std::vector<double> smooth(value);
    // The values are cut to integers before the median, so away from the first and last row, which
    // keep their raw values, a line needs overlapping boxes. One box reaches 1 on a single row at
    // most, and the median removes it. Two equal boxes from 10 to 20 give 1 or more on rows 13 to
    // 17, hence a line from 13 to 18.
    for (int r = 1; r + 1 < height; ++r)
        smooth[static_cast<size_t>(r)] = mid(static_cast<int>(value[r - 1]), static_cast<int>(value[r]),
                                             static_cast<int>(value[r + 1]));
    return CalWordLinePos(smooth.data(), height, image.m_nWidth, lines);
}

// Picks the longest run of neighbouring boxes in one line and shrinks or grows line to fit it.
// Exactly one group is appended per call, empty if nothing was found, so groups stay in step with
// the lines passed. The result is false when the line is too thin or no box overlaps it; true can
// still come with an empty group.
bool CImageTool::CalCurTextLine(tagRECT& line, std::vector<tagRECT>& boxes,
                                std::vector<std::vector<tagRECT>>& groups) {
    if (line.bottom - line.top <= 2) {
        groups.emplace_back();
        return false;
    }
    std::vector<tagRECT> candidates;
    std::vector<tagRECT> rest;
    for (const tagRECT& b : boxes) {
        // Boxes wholly above the line go into neither list and are lost to later calls.
        if (b.bottom <= line.top) continue;
        const bool overlaps =
            b.left < line.right && b.right > line.left && b.top < line.bottom && b.bottom > line.top;
        (overlaps ? candidates : rest).push_back(b);
    }
    // All overlapping boxes leave the caller's list, including those that do not end up in the
    // chosen run.
    boxes.swap(rest);
    if (candidates.empty()) {
        groups.emplace_back();
        return false;
    }
    std::stable_sort(candidates.begin(), candidates.end(), sort_x);
    std::vector<tagRECT> best;
    size_t i = 0;
    while (i < candidates.size()) {
        size_t j = i + 1;
        while (j < candidates.size() && IsValidNNC(candidates[j - 1], candidates[j])) ++j;
        // A lone box is no run, and on equal length the leftmost run wins. Boxes 20 high at
        // columns 0-10, 15-25 and 200-210 have gaps of 5 and 175 against a limit of 24, so the
        // first two are taken.
        if (j - i >= 2 && j - i > best.size()) best.assign(candidates.begin() + i, candidates.begin() + j);
        i = j;
    }
    groups.push_back(best);
    if (!best.empty()) {
        tagRECT box = best[0];
        for (const tagRECT& b : best) {
            box.left = std::min(box.left, b.left);
            box.top = std::min(box.top, b.top);
            box.right = std::max(box.right, b.right);
            box.bottom = std::max(box.bottom, b.bottom);
        }
        line = box;
    }
    return true;
}

// Draws a one-pixel frame just inside the rectangle, whose right and bottom are exclusive. Only
// 24-bit images are drawn on, and a rectangle reaching outside the image is skipped rather than
// clipped.
void CImageTool::DrawRegionBorder(CRawImage& image, tagRECT rect, unsigned long colour) {
    if (image.m_nBitCount != 24 || image.IsEmpty()) return;
    if (rect.left < 0 || rect.top < 0 || rect.right < 0 || rect.bottom < 0 || rect.right > image.m_nWidth ||
        rect.bottom > image.m_nHeight)
        return;
    for (int y = rect.top; y < std::min<int>(image.m_nHeight, rect.bottom); ++y) {
        image.Setpointcolor(y, rect.left, colour);
        image.Setpointcolor(y, rect.right - 1, colour);
    }
    for (int x = rect.left; x < rect.right; ++x) {
        image.Setpointcolor(rect.top, x, colour);
        image.Setpointcolor(std::max(rect.bottom - 1, 0), x, colour);
    }
}

// Steps along the longer axis and computes the other coordinate, so the line has no gaps. The end
// with the larger coordinate on that axis is not drawn, and equal points draw nothing.
void CImageTool::DrawLine(CRawImage& image, tagPOINT p1, tagPOINT p2, unsigned long colour) {
    if (image.IsEmpty()) return;
    const int width = image.m_nWidth;
    const int height = image.m_nHeight;
    const int64_t dx = static_cast<int64_t>(p2.x) - p1.x;
    const int64_t dy = static_cast<int64_t>(p2.y) - p1.y;
    // Only 0 < x < width and 0 < y < height are drawn, so the walk is cut
    // to that range.
    if (llabs(dy) < llabs(dx)) {
        // dx cannot be 0 here, as it is larger than |dy|. From (2,3) to (6,5) the slope is 0.5 and
        // c is 2, so columns 2 to 5 get rows 3, 3, 4, 4.
        const double s = static_cast<double>(dy) / static_cast<double>(dx);
        const double c = p1.y - s * p1.x;
        const int64_t from = std::max<int64_t>(std::min(p1.x, p2.x), 1);
        const int64_t to = std::min<int64_t>(std::max(p1.x, p2.x), width);
        for (int64_t x = from; x < to; ++x) {
            const double y = trunc(c + s * static_cast<double>(x));
            if (y > 0 && y < height) image.Setpointcolor(static_cast<int>(y), static_cast<int>(x), colour);
        }
        return;
    }
    // A vertical line has no finite slope and uses p1.x throughout. Otherwise |dy| >= |dx| > 0, so
    // s is not 0 and the division by it below is sound.
    const bool vertical = dx == 0;
    const double s = vertical ? 0.0 : static_cast<double>(dy) / static_cast<double>(dx);
    const double c = p1.y - s * p1.x;
    const int64_t from = std::max<int64_t>(std::min(p1.y, p2.y), 1);
    const int64_t to = std::min<int64_t>(std::max(p1.y, p2.y), height);
    for (int64_t y = from; y < to; ++y) {
        const double x = vertical ? p1.x : trunc((static_cast<double>(y) - c) / s);
        if (x > 0 && x < width) image.Setpointcolor(static_cast<int>(y), static_cast<int>(x), colour);
    }
}

// Joins the points in order and closes the outline between first and last; fewer than two points
// draw nothing.
void CImageTool::DrawRegionBorder(CRawImage& image, std::vector<tagPOINT> points, unsigned long colour) {
    const size_t n = points.size();
    if (n < 2) return;
    // Counting down to 1 keeps i - 1 valid for the unsigned index.
    for (size_t i = n - 1; i >= 1; --i) DrawLine(image, points[i], points[i - 1], colour);
    DrawLine(image, points[0], points[n - 1], colour);
}

}  // namespace libPelvarodinex
