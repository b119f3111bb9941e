// The grey-level and projection line searches: a vertical pass finds the
// rows of the lines, a horizontal pass where each starts and ends.
#include <stdint.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "lines/core/LineMath.h"
#include "locate/lines/GrayBandMerge.h"
#include "locate/lines/LocateLineProcess.h"

namespace libPelvarodinex {

using pxlines::SaturateToInt;

namespace {

// Seeds of the vertical grey pass.
constexpr int kMaxSeeds = 200;

// Right and bottom are exclusive edges and may equal the image size. An empty area passes.
bool InsideImage(const tagRECT& a, const CRawImage& img) {
    return a.left >= 0 && a.top >= 0 && a.left <= a.right && a.top <= a.bottom && a.right <= img.m_nWidth &&
           a.bottom <= img.m_nHeight;
}

}  // namespace

// Compares the new band with the last line only, so bands have to arrive from top to bottom. A
// negative gap is an overlap. Bands merge when their union fits hmax and the gap is at most
// minSpace; otherwise a band that does not overlap is appended.
void AddGrayBand(std::vector<tagRECT>& lines, const tagRECT& line, int hmax, int minSpace) {
    if (lines.empty()) {
        lines.push_back(line);
        return;
    }
    tagRECT& P = lines.back();
    const int64_t h = static_cast<int64_t>(line.bottom) - line.top;
    const int32_t E = std::min(P.top, line.top), D = std::max(P.bottom, line.bottom);
    const int64_t combined = static_cast<int64_t>(D) - E;
    const int64_t gap = static_cast<int64_t>(line.top) - P.bottom;
    if (combined <= hmax && gap <= minSpace) {
        P.top = E;
        P.bottom = D;
    } else if (gap >= 0) {
        lines.push_back(line);
    } else {
        const int64_t pn = -gap * 100 / std::max<int64_t>(h, 1);
        const int64_t pp = -gap * 100 / std::max<int64_t>(static_cast<int64_t>(P.bottom) - P.top, 1);
        const int64_t m = std::max(pn, pp);
        if (m > 19) {
            if (m <= 59)
                lines.push_back(line);
            else if (pp < pn)
                P = line;
        } else if (static_cast<double>(combined) <= 1.2 * hmax) {
            P.top = E;
            P.bottom = D;
        } else {
            lines.push_back(line);
        }
    }
}

// rcPosition is set anew before each pass because the rows and the columns are searched in
// different rectangles. The vertical pass leaves its bands in vecLocateRect, where the horizontal
// pass narrows or erases them. The other drivers below work the same way.
int CLocateLineProcess::LocateLinebyGrayChange(CLocateLine& record) {
    CLocateInfo& I = record.locateInfo;
    if (I.imgWork.m_nBitCount != 8 || I.imgWork.IsEmpty()) return 3;
    I.rcPosition = record.rcVertical;
    if (LocateLineGrayVertical(I) != 0) return 1;
    I.rcPosition = record.rcHorizontal;
    return LocateLineGrayHorizontal(I) != 0 ? 2 : 0;
}

// Mode 2 takes none of the special branches of LocateLineProjectVertical, which test for 3 and 6.
int CLocateLineProcess::LocateLineByProject(CLocateLine& record) {
    CLocateInfo& I = record.locateInfo;
    I.rcPosition = record.rcVertical;
    if (LocateLineProjectVertical(I, 2) != 0) return 1;
    I.rcPosition = record.rcHorizontal;
    return LocateLineProjectHorizontal(I) != 0 ? 2 : 0;
}

// Mode 3 filters components and joins near runs in the vertical pass. The horizontal pass then
// takes its threshold from the mean over all columns, not just the occupied ones.
int CLocateLineProcess::LocateLineByProjectAndGray(CLocateLine& record, CRawImage& /*grey*/) {
    CLocateInfo& I = record.locateInfo;
    I.rcPosition = record.rcVertical;
    if (LocateLineProjectVertical(I, 3) != 0) return 1;
    I.rcPosition = record.rcHorizontal;
    return LocateLineGrayHorizontalEx(I) != 0 ? 2 : 0;
}

// Mode 6 differs from mode 2 in one point: a small run may join a line only if the result stays
// within nMaxHeight.
int CLocateLineProcess::LocateLineByProjectEx(CLocateLine& record) {
    CLocateInfo& I = record.locateInfo;
    I.rcPosition = record.rcVertical;
    if (LocateLineProjectVertical(I, 6) != 0) return 1;
    I.rcPosition = record.rcHorizontal;
    return LocateLineProjectHorizontal(I) != 0 ? 2 : 0;
}

// Looks for dark rows as seeds, grows each into a band with ConfirmLineEdge and adds it through
// AddGrayBand. Row numbers in mean, dev and seeds count from A.top, not from the top of the image.
int CLocateLineProcess::LocateLineGrayVertical(CLocateInfo& I) {
    const CRawImage& img = I.imgWork;
    const tagRECT A = I.rcPosition;
    if (A.right > img.m_nWidth || A.bottom > img.m_nHeight || A.right < A.left || A.bottom < A.top) return 1;
    // Rows and columns left of or above the image cannot be read.
    if (A.left < 0 || A.top < 0 || img.m_nBitCount != 8 || img.IsEmpty()) return 1;
    const int n = std::min(img.m_nHeight, A.bottom - A.top);
    const int w = std::min(img.m_nWidth, A.right - A.left);
    const int hmin = I.nMinHeight, hmax = I.nMaxHeight;
    std::vector<float> mean(static_cast<size_t>(std::max(n, 1)), 0.0f), dev(mean);
    float sumDev = 0.0f, sumMean = 0.0f;
    for (int r = 0; r < n; ++r) {
        m_imageTool.HistogramAnalysis(img.m_lpRows, A.left, A.top + r, w, 1, &mean[static_cast<size_t>(r)],
                                      &dev[static_cast<size_t>(r)]);
        sumDev += dev[static_cast<size_t>(r)];
        sumMean += mean[static_cast<size_t>(r)];
    }
    const float avgDev = sumDev / static_cast<float>(std::max(n, 1));
    const float avgMean = sumMean / static_cast<float>(std::max(n, 1));

    int seeds[kMaxSeeds];
    int nSeeds = 0;
    // A seed is a row at least as dark as each row up to five above and below it. Rows of equal
    // mean can all be seeds, and the test against the last line further down drops most repeats.
    // The last five rows are never seeds. With the array full and rows still to test, the search
    // fails.
    for (int k = 0; k < n - 5; ++k) {
        if (nSeeds == kMaxSeeds) return 1;
        bool dark = true;
        for (int l = std::max(k - 5, 0); l <= std::min(k + 5, n - 1) && dark; ++l)
            if (mean[static_cast<size_t>(k)] > mean[static_cast<size_t>(l)]) dark = false;
        if (dark) seeds[nSeeds++] = k;
    }

    std::vector<tagRECT>& lines = I.vecLocateRect;
    for (int s = 0; s < nSeeds; ++s) {
        const int f = seeds[s];
        // The deviation is averaged over about hmin rows around the seed, clipped to the area. A
        // dark but even stripe has little contrast along its rows and is skipped: with avgDev 18
        // the average must reach 16.
        const int from = std::max(f - hmin / 2, 0), to = std::min(f + hmin / 2, n - 1);
        float sum = 0.0f;
        for (int r = from; r <= to; ++r) sum += dev[static_cast<size_t>(r)];
        const float avg = to >= from ? sum / static_cast<float>(to - from + 1) : 0.0f;
        if (avg < avgDev * 8 / 9) continue;
        // Skips seeds that the last line already covers, except near its lower edge. If that line
        // ends at row 60 of the area, seeds before row 51 are passed over.
        if (!lines.empty() && static_cast<int64_t>(f) < static_cast<int64_t>(lines.back().bottom) - A.top - 9) continue;
        int top = f, bottom = f;
        ConfirmLineEdge(hmax, hmin, dev.data(), mean.data(), avgDev, avgMean, n, top, bottom);
        const int h = bottom - top;
        if (h < hmin) continue;
        // Adding A.top returns to image coordinates. Left and right span the whole area until the
        // horizontal pass sets them.
        AddGrayBand(lines, tagRECT{A.left, A.top + top, A.right, A.top + bottom}, hmax, I.nMinSpace);
    }
    // Too few lines count as a failure, and the list is emptied so that no partial result remains.
    if (static_cast<int64_t>(lines.size()) >= I.nMinElementNum) return 0;
    lines.clear();
    return 1;
}

// On entry top and bottom hold the seed row, on return the grown band. Each round moves the edge
// with the larger deviation one row outwards, provided that row has at least 8/10 of the average
// deviation and at most 1.25 times the average mean. The seed outside 0 to rows - 1 leaves both
// values unchanged.
int CLocateLineProcess::ConfirmLineEdge(int maxHeight, int minHeight, const float* dev, const float* mean,
                                        float averageDeviation, float averageMean, int rows, int& top, int& bottom) {
    if (rows <= 0 || top < 0 || bottom < top || bottom >= rows) return 0;
    const float d8 = averageDeviation * 8 / 10;
    const double mlim = averageMean * 5 * 0.25;
    bool up = true, down = true;
    do {
        if (dev[top] >= dev[bottom]) {
            if (dev[top] >= d8 && mean[top] <= mlim && top > 0)
                --top;
            else
                up = false;
        } else {
            if (dev[bottom] >= d8 && mean[bottom] <= mlim && bottom < rows - 1)
                ++bottom;
            else
                down = false;
        }
        // Growth ends as soon as the edge with the larger deviation cannot move, even if the other
        // edge still could.
        if (dev[top] >= dev[bottom]) {
            if (top == 0) down = false;
            if (!up) break;
        } else {
            if (bottom == rows - 1) up = false;
            if (!down) break;
        }
    } while (bottom - top < maxHeight);
    const int h = bottom - top;
    // A band just short of the minimum gets a second try with the deviation limit lowered to 7/10,
    // each side growing on its own. With minHeight 20 this applies to heights 16 to 19; a shorter
    // band stays as it is and the caller drops it.
    if (h < minHeight && h >= 0.8 * minHeight) {
        const float d7 = averageDeviation * 7 / 10;
        while (dev[top] >= d7 && mean[top] <= mlim && top > 0 && bottom - top <= maxHeight) --top;
        while (dev[bottom] >= d7 && mean[bottom] <= mlim && bottom < rows - 1 && bottom - top <= maxHeight) ++bottom;
    }
    return 0;
}

// Returns 0 in all cases, even when every line has been erased, so the caller has to look at
// vecLocateRect. If the image is not 8-bit or the area leaves it, the lines keep the full width
// from the vertical pass.
int CLocateLineProcess::LocateLineGrayHorizontal(CLocateInfo& I) {
    const CRawImage& img = I.imgWork;
    const tagRECT A = I.rcPosition;
    if (img.m_nBitCount != 8 || img.IsEmpty() || !InsideImage(A, img)) return 0;
    std::vector<tagRECT>& lines = I.vecLocateRect;
    const int a = A.left, b = A.right, W = b - a;
    size_t i = 0;
    while (i < lines.size()) {
        tagRECT& L = lines[i];
        const int top = std::max(L.top, 0), bottom = std::min(L.bottom, img.m_nHeight);
        const int h = bottom - top;
        float M = 0.0f, S = 0.0f;
        m_imageTool.HistogramAnalysis(img.m_lpRows, a, top, W, h, &M, &S);
        const int step = std::max(W / 40, 1);
        int right = b;
        // A window of step columns moves leftwards from the right border until its mean and
        // deviation resemble those of the whole band. With W 400 the window is 10 columns wide and
        // k stops at a + 58. Since W / 7 is no smaller than W / 40, the window cannot start left
        // of a.
        for (int k = b; k > a + W / 7; --k) {
            float m = 0.0f, s = 0.0f;
            m_imageTool.HistogramAnalysis(img.m_lpRows, k - step, top, step, h, &m, &s);
            if (m <= M * 10 / 9 && s >= S * 2 / 3) {
                // Ten columns are added as a margin, limited to the border of the area. If no
                // window fits, right stays at b.
                right = std::min(b, k + 10);
                break;
            }
        }
        const int span = std::abs(right - a);
        M = 0.0f;
        S = 0.0f;
        // Mean and deviation are measured again without the part cut off on the right, so that
        // blank background there does not distort the comparison for the left edge.
        m_imageTool.HistogramAnalysis(img.m_lpRows, a, top, span, h, &M, &S);
        int left = a;
        // Only the left half of the span is searched, and a third of the deviation is enough here
        // instead of two thirds. The window shrinks near the image border so that it never reads
        // past it.
        for (int l = a; l < a + span / 2; ++l) {
            float m = 0.0f, s = 0.0f;
            m_imageTool.HistogramAnalysis(img.m_lpRows, l, top, std::min(step, img.m_nWidth - l), h, &m, &s);
            if (m <= M * 10 / 9 && s >= S / 3) {
                left = std::max(a, l - 5);
                break;
            }
        }
        // Erasing moves the next line to index i, so i must not advance here.
        if (right - left < I.nMinWidth) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        L.left = left;
        L.right = right;
        ++i;
    }
    return 0;
}

int CLocateLineProcess::LocateLineGrayHorizontalEx(CLocateInfo& I) { return ColumnRuns(I, true); }

int CLocateLineProcess::LocateLineProjectHorizontal(CLocateInfo& I) { return ColumnRuns(I, false); }

// Counts the set pixels in each column of a line's strip and moves left and right to the outermost
// runs of well-filled columns. ex selects how the threshold is formed. The result is 0 even if no
// line is left.
int CLocateLineProcess::ColumnRuns(CLocateInfo& I, bool ex) {
    const CRawImage& img = I.imgWork;
    const tagRECT A = I.rcPosition;
    std::vector<tagRECT>& lines = I.vecLocateRect;
    if (img.IsEmpty()) return 0;
    size_t i = 0;
    while (i < lines.size()) {
        tagRECT& L = lines[i];
        L.left = std::max(A.left, 0);
        L.right = std::min(A.right, img.m_nWidth);
        L.bottom = std::min(L.bottom, img.m_nHeight);
        if (L.left > L.right || L.top > L.bottom) {
            ++i;
            continue;
        }
        CRawImage crop(img);
        CRawImage part;
        crop.Crop(&part, L);
        const int n = L.right - L.left;
        std::vector<int64_t> counts(static_cast<size_t>(std::max(n, 0)), 0);
        if (n > 0 && !part.IsEmpty() && part.m_nBitCount == 1) {
            std::vector<PROJINFO> proj(static_cast<size_t>(n));
            tagRECT all{0, 0, std::min(n, part.m_nWidth), part.m_nHeight};
            m_imageTool.VGetProjInfo(part.m_lpRows, part.m_nWidth, part.m_nHeight, proj.data(), &all);
            for (int c = 0; c < all.right; ++c) counts[static_cast<size_t>(c)] = proj[static_cast<size_t>(c)].nCount;
        }
        int64_t sum = 0, occupied = 0;
        for (int64_t v : counts) {
            sum += v;
            if (v > 0) ++occupied;
        }
        double threshold = 0.0;
        if (ex) {
            threshold = n > 0 ? 0.8 * static_cast<double>(sum / n) : 0.0;
        } else {
            // The mean covers occupied columns only, so gaps between characters do not lower it.
            // With n 300, a line needs at least 31 occupied columns and a mean of 6. A sum of 620
            // over 31 columns gives mo 20 and a threshold of 10.
            const int64_t mo = occupied > 0 ? sum / occupied : 0;
            if (occupied == 0 || occupied <= n / 10 || mo < 6) {
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            threshold = 0.5 * static_cast<double>(mo);
        }
        // The edges start swapped, so a line without a usable run ends up with a negative width
        // and is erased by the width test for any nMinWidth of 0 or more.
        int64_t newLeft = L.right, newRight = L.left;
        int start = -1;
        for (int c = 0; c < n; ++c) {
            // The last column is treated as empty, which closes a run that reaches the right end.
            // Without this such a run would never be recorded.
            const bool on = c < n - 1 && static_cast<double>(counts[static_cast<size_t>(c)]) >= threshold;
            if (on) {
                if (start < 0) start = c;
                continue;
            }
            // A run needs at least three columns: 10 to 12 counts, 10 to 11 is ignored as a speck.
            if (start >= 0 && (c - 1) - start > 1) {
                newLeft = std::min<int64_t>(newLeft, static_cast<int64_t>(start) + L.left);
                newRight = std::max<int64_t>(newRight, static_cast<int64_t>(c - 1) + L.left);
            }
            start = -1;
        }
        const int64_t width = newRight - newLeft;
        if (width < I.nMinWidth || width > I.nMaxWidth) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        L.left = SaturateToInt(newLeft);
        L.right = SaturateToInt(newRight);
        ++i;
    }
    return 0;
}

// Counts the set pixels in each row of the cropped area and turns runs of well-filled rows into
// lines. Needs a 1-bit image. Row numbers are relative to A.top until a line is stored.
int CLocateLineProcess::LocateLineProjectVertical(CLocateInfo& I, int mode) {
    CRawImage& img = I.imgWork;
    if (img.m_nBitCount != 1 || img.IsEmpty()) return 1;
    const tagRECT A = I.rcPosition;
    const int hmin = I.nMinHeight, hmax = I.nMaxHeight;
    CRawImage K;
    img.Crop(&K, A);
    if (K.IsEmpty()) return 1;
    if (mode == 3) {
        std::vector<tagRECT> boxes;
        m_imageTool.GetConnectedComponentEx(K, tagRECT{0, 0, K.m_nWidth - 1, K.m_nHeight - 1}, boxes, 1);
        for (size_t a = 0; a < boxes.size(); ++a) {
            size_t b = a + 1;
            while (b < boxes.size()) {
                const int64_t gap = static_cast<int64_t>(boxes[b].top) - boxes[a].bottom;
                const int64_t offset = std::llabs((static_cast<int64_t>(boxes[a].left) + boxes[a].right) -
                                                  (static_cast<int64_t>(boxes[b].left) + boxes[b].right));
                // Joins a box to one lying closely below it when their centres nearly agree. Left
                // and right are summed without halving, so 9 means 4.5 pixels: boxes spanning
                // 10-30 and 14-34 give 40 and 48 and still match. After a join b stays, because
                // the next box has moved to that index.
                if (gap > 0 && static_cast<double>(gap) < 0.5 * I.nMinSpace && offset <= 9) {
                    tagRECT& u = boxes[a];
                    u = tagRECT{std::min(u.left, boxes[b].left), std::min(u.top, boxes[b].top),
                                std::max(u.right, boxes[b].right), std::max(u.bottom, boxes[b].bottom)};
                    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(b));
                } else {
                    ++b;
                }
            }
        }
        for (const tagRECT& box : boxes) K.EraseRect(nullptr, box, 1, 1);
    }
    const int n = std::min<int64_t>(static_cast<int64_t>(A.bottom) - A.top, K.m_nHeight) > 0
                      ? static_cast<int>(std::min<int64_t>(static_cast<int64_t>(A.bottom) - A.top, K.m_nHeight))
                      : 0;
    const int w = static_cast<int>(std::max<int64_t>(
        std::min<int64_t>(static_cast<int64_t>(A.right) - A.left, K.m_nWidth), 0));
    if (n == 0) return 1;
    std::vector<PROJINFO> proj(static_cast<size_t>(n));
    tagRECT rows{0, 0, w, n};
    m_imageTool.HGetProjInfo(K, proj.data(), &rows);
    int64_t sum = 0;
    for (const PROJINFO& p : proj) sum += p.nCount;
    // An area with fewer than two set pixels per row on average is taken as empty. With a mean of
    // 10, a row needs a count of 6 to belong to a line.
    const int64_t mean = sum / n;
    if (mean < 2) return 1;
    const double threshold = 0.6 * static_cast<double>(mean);

    std::vector<tagRECT>& lines = I.vecLocateRect;
    std::vector<tagRECT> small;
    int start = -1;
    bool havePrev = false;
    int ps = 0, pe = 0;
    for (int r = 0; r < n; ++r) {
        // As with the columns, the last row is treated as empty so that a run reaching the end is
        // closed.
        const bool on = r < n - 1 && proj[static_cast<size_t>(r)].nCount >= threshold;
        if (on) {
            if (start < 0) start = r;
            continue;
        }
        if (start < 0) continue;
        int s = start, e = r - 1;
        start = -1;
        if (mode == 3) {
            // Mode 3 lets a run continue the previous one across a small gap. With nMinSpace 12,
            // runs 10-20 and 23-30 are 3 apart, below the limit of 4, and become 10-30 if hmax
            // allows 20.
            if (havePrev && s - pe > 0 && s - pe < I.nMinSpace / 3 && e - ps <= hmax) {
                s = ps;
                pe = e;
            } else {
                ps = s;
                pe = e;
                havePrev = true;
            }
        }
        const int height = e - s;
        const tagRECT line{A.left, SaturateToInt(static_cast<int64_t>(A.top) + s), A.right,
                           SaturateToInt(static_cast<int64_t>(A.top) + e)};
        if (height >= hmin) {
            // Removes held lines that lie inside the new one. This drops the shorter line stored
            // earlier when mode 3 has extended its run.
            lines.erase(std::remove_if(lines.begin(), lines.end(),
                                       [&](const tagRECT& held) {
                                           return held.top >= line.top && held.bottom <= line.bottom;
                                       }),
                        lines.end());
            lines.push_back(line);
        } else if (height > 2) {
            small.push_back(line);
        }
    }
    // Small runs join a line they touch.
    bool again = true;
    // The scan restarts after each join because the grown line may now reach another small run.
    // Each round removes one entry from small, so the loop ends.
    while (again) {
        again = false;
        for (size_t s = 0; s < small.size() && !again; ++s) {
            const tagRECT S = small[s];
            for (tagRECT& L : lines) {
                // Touching means that facing edges are at most 5 rows apart, overlapping or not.
                bool close = std::llabs(static_cast<int64_t>(S.bottom) - L.top) <= 5 ||
                             std::llabs(static_cast<int64_t>(S.top) - L.bottom) <= 5;
                if (close && mode == 6)
                    close = static_cast<int64_t>(std::max(L.bottom, S.bottom)) - std::min(L.top, S.top) <= hmax;
                if (!close) continue;
                L.top = std::min(L.top, S.top);
                L.bottom = std::max(L.bottom, S.bottom);
                small.erase(small.begin() + static_cast<std::ptrdiff_t>(s));
                again = true;
                break;
            }
        }
    }
    // Split the tallest line at its emptiest row while lines are missing.
    if (I.nMinSpace < 5) {
        while (static_cast<int64_t>(lines.size()) < I.nMinElementNum && !lines.empty()) {
            size_t t = 0;
            for (size_t k = 1; k < lines.size(); ++k)
                if (static_cast<int64_t>(lines[k].bottom) - lines[k].top >
                    static_cast<int64_t>(lines[t].bottom) - lines[t].top)
                    t = k;
            const tagRECT L = lines[t];
            // Below twice the minimum height no cut could leave two lines of sufficient height.
            if (static_cast<int64_t>(L.bottom) - L.top < 2 * static_cast<int64_t>(hmin)) break;
            int best = -1;
            for (int64_t y = L.top; y < L.bottom; ++y) {
                const int64_t r = y - A.top;
                if (r < 0 || r >= n) continue;
                // The strict comparison keeps the topmost of equally empty rows. best is an image
                // row, so A.top is subtracted to index proj.
                if (best < 0 || proj[static_cast<size_t>(r)].nCount < proj[static_cast<size_t>(best - A.top)].nCount)
                    best = static_cast<int>(y);
            }
            if (best < 0) break;
            if (static_cast<int64_t>(best) - L.top < hmin || static_cast<int64_t>(L.bottom) - best < hmin) break;
            lines[t].bottom = best;
            // The lower part goes directly behind the upper one, which keeps the order from top to
            // bottom. L is a copy, so the insertion cannot invalidate it.
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(t) + 1, tagRECT{L.left, best, L.right, L.bottom});
        }
    }
    if (static_cast<int64_t>(lines.size()) < I.nMinElementNum) {
        lines.clear();
        return 1;
    }
    return 0;
}

}  // namespace libPelvarodinex
