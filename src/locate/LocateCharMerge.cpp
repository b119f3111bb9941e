// Geometric repair of the box list: line noise, merges of pieces, adapted
// size limits and splits of wide and tall boxes.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "image/core/BitPixels.h"
#include "locate/LocateBoxes.h"
#include "locate/LocateChar.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

using locbox::Aspect;
using locbox::H;
using locbox::Union;
using locbox::W;

namespace {

// The widest box that merging and splitting still accept: four times nMaxWidth up to 125, but at
// least twice nMaxWidth. For nMaxWidth 20 that is 80, for 40 it is 125 and for 80 it is 160.
int WidthBound(const CLocateInfo& L) {
    return std::max(2 * L.nMaxWidth, std::min(4 * L.nMaxWidth, 125));
}

// A one-character field lets all its pieces merge.
void LiftOneCharSpaces(CLocateInfo& L) {
    // -1 stands for no upper count, so it must not pass for a one-character field. The lifted
    // limits are written into L and outlast the calling pass.
    if (L.nMaxElementNum < 2 && L.nMaxElementNum != -1) {
        L.nMaxSpace = 1000;
        L.nMinSpace = -1;
    }
}

// Sum of the gaps between consecutive boxes first .. last.
int64_t GapSum(const std::vector<tagRECT>& b, int first, int last) {
    int64_t g = 0;
    for (int k = first; k < last; ++k) {
        const tagRECT& p = b[static_cast<size_t>(k)];
        const tagRECT& q = b[static_cast<size_t>(k + 1)];
        // An overlap adds a negative gap: 0..10 and 8..20 give 8 - 10 = -2, while 0..10 and 12..20
        // give 2.
        g += static_cast<int64_t>(std::max(p.left, q.left)) - std::min(p.right, q.right);
    }
    return g;
}

// Joint geometry that both merge passes test: the union and its sides, ov as the shared width, a
// as width in percent of height, and gap summed over the boxes in between.
struct PairMeasure {
    tagRECT u;
    int uw, uh, ov, a;
    int64_t gap;
};

PairMeasure Measure(const CLocateInfo& L, int i, int j) {
    const std::vector<tagRECT>& b = L.vecLocateRect;
    const tagRECT& bi = b[static_cast<size_t>(i)];
    const tagRECT& bj = b[static_cast<size_t>(j)];
    PairMeasure m;
    m.u = Union(bi, bj);
    m.uw = W(m.u);
    m.uh = H(m.u);
    // Widths 10 and 12 with a union 18 wide share 4 columns; a union 25 wide gives -3, so the
    // boxes stand apart.
    m.ov = W(bi) + W(bj) - m.uw;
    m.a = static_cast<int>(static_cast<int64_t>(m.uw) * 100 / std::max(m.uh, 1));
    // A wide, low union such as a dash would fail the ratio test, so it takes the lowest permitted
    // ratio. A union of 30 by 6 has ratio 500; with nMaxWHRatio 120 and nMinHeight 10 it is over
    // 200 and 6 <= 14, so a becomes nMinWHRatio.
    if (m.a > std::max(L.nMaxWHRatio, 200) && m.uh <= L.nMinHeight + 4) m.a = L.nMinWHRatio;
    m.gap = GapSum(b, i, j);
    return m;
}

// The three ways two pieces may belong together.
bool PiecesJoin(const CLocateInfo& L, const tagRECT& bi, const tagRECT& bj, const PairMeasure& m) {
    const int wi = W(bi), wj = W(bj), hi = H(bi), hj = H(bj);
    // Sharing half the narrower width is enough, as with a dot above a stem. Heights play no part,
    // so callers must limit the size of the union.
    if (m.ov >= std::min(wi, wj) / 2) return true;
    // hi + hj - m.uh is the shared height. It is negative when one piece lies clear above the
    // other, and the product then cannot pass.
    if (m.ov > 0 && static_cast<int64_t>(m.ov) * (hi + hj - m.uh) >=
                        std::min(static_cast<int64_t>(wi) * hi, static_cast<int64_t>(wj) * hj) / 2)
        return true;
    // Two slivers may form one character: with nMinWidth 8 and nMaxWidth 20, widths 5 and 4 with a
    // union of 11 pass.
    return L.bWidth && wi < L.nMinWidth && wj < L.nMinWidth && L.nMinWidth < m.uw && m.uw < L.nMaxWidth;
}

// Erases the box and a one-pixel rim in the binary image only. The grey image, when it has pixels,
// just supplies the limits for clamping.
void EraseBox(CRecogInfo& record, const tagRECT& box) {
    CRawImage& bin = record.imgBinary;
    if (!bin.HasPixels()) return;
    const CRawImage& limits = record.imgGray.HasPixels() ? record.imgGray : bin;
    tagRECT r{std::max(box.left - 1, 0), std::max(box.top - 1, 0), std::min(box.right + 1, limits.m_nWidth - 1),
              std::min(box.bottom + 1, limits.m_nHeight - 1)};
    bin.EraseRect(nullptr, r, 0, 1);
}

// Black pixels per row (rows top..bottom) and per column (left..right) of
// an inclusive box clipped to the 1-bit image.
void InkProfile(const CRawImage& image, const tagRECT& box, std::vector<int>& rows, std::vector<int>& cols) {
    // Counters are sized by the unclipped box, so index 0 is its own top or left, and parts
    // outside the image stay 0 and count as blank.
    rows.assign(static_cast<size_t>(std::max(box.bottom - box.top + 1, 0)), 0);
    cols.assign(static_cast<size_t>(std::max(box.right - box.left + 1, 0)), 0);
    for (int y = std::max(box.top, 0); y <= std::min(box.bottom, image.m_nHeight - 1); ++y)
        for (int x = std::max(box.left, 0); x <= std::min(box.right, image.m_nWidth - 1); ++x)
            if (pxbits::Black(image.m_lpRows[y], x)) {
                ++rows[static_cast<size_t>(y - box.top)];
                ++cols[static_cast<size_t>(x - box.left)];
            }
}

// Leaves one empty row and column around the ink.
void Tighten(const CRawImage& image, tagRECT& box) {
    std::vector<int> rows, cols;
    InkProfile(image, box, rows, cols);
    auto lead = [](const std::vector<int>& v) {
        size_t k = 0;
        while (k < v.size() && v[k] == 0) ++k;
        return static_cast<int>(k);
    };
    auto trail = [](const std::vector<int>& v) {
        size_t k = 0;
        while (k < v.size() && v[v.size() - 1 - k] == 0) ++k;
        return static_cast<int>(k);
    };
    // The subtracted one keeps a blank line: three blank rows give top = 2 and the box shrinks by
    // 2. With ink on the first row top is -1 and that side stays put.
    const int top = lead(rows) - 1, bottom = trail(rows) - 1, left = lead(cols) - 1, right = trail(cols) - 1;
    if (top > 0) box.top += top;
    if (bottom > 0) box.bottom -= bottom;
    if (left > 0) box.left += left;
    if (right > 0) box.right -= right;
}

// right and bottom are clipped first because left and top are then held to them; a box past the
// image edge ends up empty rather than inverted. Negative left or top values pass through.
void ClipBox(const CRawImage& image, tagRECT& b) {
    b.right = std::min(b.right, image.m_nWidth);
    b.bottom = std::min(b.bottom, image.m_nHeight);
    b.left = std::min(b.left, b.right);
    b.top = std::min(b.top, b.bottom);
}

// Precondition of the three split functions: if it fails they return 0 and leave the list alone.
bool Usable(const CRawImage& image, const std::vector<tagRECT>& boxes, int k) {
    return image.HasPixels() && image.Is1Bit() && k >= 0 && static_cast<size_t>(k) < boxes.size();
}

// Column projection of box k (columns left .. right - 1).
std::vector<PROJINFO> Columns(CImageTool& tool, CRawImage& image, const tagRECT& b) {
    // Entries start with count 0 and an empty span at b.top. A box with a negative left or top
    // gets them back as they are, without a projection.
    std::vector<PROJINFO> proj(static_cast<size_t>(std::max(b.right - b.left, 0)), PROJINFO{0, b.top, b.top});
    if (b.left < 0 || b.top < 0 || proj.empty()) return proj;
    tagRECT r = b;
    tool.VGetProjInfo(image.m_lpRows, image.m_nWidth, image.m_nHeight, proj.data(), &r);
    return proj;
}

}  // namespace

// Returns 1 with the repaired list, or 0. The early exit leaves the boxes as they were, while the
// late one empties the list. Order matters: joined pieces give ConfirmParams fuller sizes to
// measure, and the limits it writes govern the vertical merge and the splits.
int CLocateChar::MergeAndSpliteChar(CRawImage& image, CRecogInfo& record) {
    CStaticTime scope(std::string("CLocateChar::MergeAndSpliteChar"));
    CLocateInfo& L = record.locateInfo;
    const int n = static_cast<int>(L.vecLocateRect.size());
    // Some shortfall is tolerated, since splits can still add boxes. For nMinElementNum 20, 5
    // boxes pass because 20 - 5 < 16; for 40 it takes 20, the half.
    if (!(n > 0 && (n >= L.nMinElementNum / 2 || L.nMinElementNum - n < 16))) return 0;
    if (L.bRemoveLineNoise) RemoveLineNoise(record);
    MergeConfirmChar(L);
    // More than 20 surplus boxes trigger the noise filter even if bRemoveLineNoise is off.
    if (L.nMaxElementNum != -1 && static_cast<int64_t>(L.vecLocateRect.size()) > static_cast<int64_t>(L.nMaxElementNum) + 20)
        RemoveLineNoise(record);
    if (record.bConfirmParams) ConfirmParams(L);
    MergeCharVertical(L);
    // For nMaxElementNum 30 the candidates are 60, 50 and 70, so the limit is 70; for 60 they are
    // 120, 80 and 70, so it is 120. The count must stay below it.
    const int64_t limit =
        L.nMaxElementNum == -1
            ? 70
            : std::max<int64_t>({2 * static_cast<int64_t>(L.nMaxElementNum), static_cast<int64_t>(L.nMaxElementNum) + 20, 70});
    const int64_t count = static_cast<int64_t>(L.vecLocateRect.size());
    if (count > 0 && count < limit) {
        SplitAllWideChar(L);
        // This does not undo a cut by SplitCcH: such a box was taller than nMaxHeight, and the
        // union here must be lower than that.
        MergeCharUpDown(L);
        ConfirmMergeResult(image, record);
        SmoonthBlock(L);
        return 1;
    }
    L.vecLocateRect.clear();
    return 0;
}

// Drops whole clusters that are flat or overfull, then single boxes close to a dropped flat line,
// and sorts the rest. vecResult is cut in parallel while its entries pair up with the boxes.
int CLocateChar::RemoveLineNoise(CRecogInfo& record) {
    CLocateInfo& L = record.locateInfo;
    std::vector<std::vector<tagRECT>> groups;
    std::vector<std::vector<OCR_RESULT>> results;
    std::vector<std::vector<KERNALINDEX>> indexes;
    ClusterChar(record, groups, results, indexes, 2);
    const bool withResults = !results.empty();
    // A single group is never dropped, however flat, so the only cluster found cannot vanish; the
    // list is then just sorted.
    if (groups.size() >= 2) {
        int lineTop = 1, lineBottom = -1;
        bool dropped = false;
        for (size_t g = 0; g < groups.size();) {
            int w, h, t, b;
            CalculateCc(groups[g], w, h, t, b);
            bool drop = false;
            if (h < 6 && (groups[g].size() >= 5 || w > L.nMaxWidth)) {
                drop = true;
                // The band of the last flat group dropped is what the single-box test below uses;
                // groups dropped for their count leave it unchanged.
                lineTop = t;
                lineBottom = b;
            } else if (L.nMaxElementNum != -1 &&
                       static_cast<int64_t>(groups[g].size()) > std::min(2 * static_cast<int64_t>(L.nMaxElementNum), int64_t(60))) {
                drop = true;
            }
            if (!drop) {
                ++g;
                continue;
            }
            for (const tagRECT& box : groups[g]) EraseBox(record, box);
            // The next group slides into position g, so g is not advanced, and results must lose
            // the same index to stay paired.
            groups.erase(groups.begin() + static_cast<long>(g));
            if (withResults) results.erase(results.begin() + static_cast<long>(g));
            dropped = true;
        }
        if (dropped) {
            L.vecLocateRect.clear();
            if (withResults) record.vecResult.clear();
            for (size_t g = 0; g < groups.size(); ++g) {
                L.vecLocateRect.insert(L.vecLocateRect.end(), groups[g].begin(), groups[g].end());
                if (withResults) record.vecResult.insert(record.vecResult.end(), results[g].begin(), results[g].end());
            }
        }
        const bool resultsInStep = record.vecResult.size() == L.vecLocateRect.size();
        for (size_t i = 0; i < L.vecLocateRect.size();) {
            const tagRECT box = L.vecLocateRect[i];
            const int dt = std::abs(box.top - lineTop), db = std::abs(box.bottom - lineBottom);
            // For a dropped line at 40..44, a box at 42..46 has both distances 2 and goes. A box
            // at 40..60 stays, as its top distance is 0 and its bottom distance 16.
            if (dt >= 1 && dt <= 5 && db >= 1 && db <= 5) {
                EraseBox(record, box);
                L.vecLocateRect.erase(L.vecLocateRect.begin() + static_cast<long>(i));
                if (resultsInStep) record.vecResult.erase(record.vecResult.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
    }
    // The lists are sorted separately, so they stay paired only as far as the two comparators
    // agree on the order.
    const bool keep = record.vecResult.size() == L.vecLocateRect.size();
    std::stable_sort(L.vecLocateRect.begin(), L.vecLocateRect.end(), CompareCcInfo);
    if (keep) std::stable_sort(record.vecResult.begin(), record.vecResult.end(), CompareResultInfo);
    return 1;
}

// The union lands in first and last is erased, so later indexes drop by one and references from
// last onward become invalid. Boxes between the two stay. Bad indexes change nothing and return 0.
int CLocateChar::MergeChar(CLocateInfo& L, int first, int last) {
    std::vector<tagRECT>& b = L.vecLocateRect;
    if (first < 0 || last <= first || static_cast<size_t>(last) >= b.size()) return 0;
    b[static_cast<size_t>(first)] = Union(b[static_cast<size_t>(first)], b[static_cast<size_t>(last)]);
    b.erase(b.begin() + last);
    return 1;
}

// The strict merge: pieces join only if the union hardly grows in height. Passes repeat until one
// makes no join, and as each join removes a box, the loop ends.
int CLocateChar::MergeConfirmChar(CLocateInfo& L) {
    std::vector<tagRECT>& b = L.vecLocateRect;
    if (b.size() < 2) return 1;
    LiftOneCharSpaces(L);
    bool merged = true;
    while (merged) {
        merged = false;
        for (int i = 0; i < static_cast<int>(b.size());) {
            const tagRECT bi = b[static_cast<size_t>(i)];
            if (W(bi) < 1 || H(bi) < 1 || W(bi) > WidthBound(L)) {
                b.erase(b.begin() + i);
                continue;
            }
            bool joined = false;
            for (int j = i + 1; j < static_cast<int>(b.size()); ++j) {
                const tagRECT& bj = b[static_cast<size_t>(j)];
                const PairMeasure m = Measure(L, i, j);
                // The union may not be taller than the taller piece or nMinHeight: heights 20 and
                // 18 with a union of 24 fail if nMinHeight is 15. The gap includes boxes between i
                // and j, which keeps distant pairs apart.
                if (m.a >= L.nMinWHRatio && m.a <= L.nMaxWHRatio && m.uw <= L.nMaxWidth &&
                    m.uh <= std::max({H(bi), H(bj), L.nMinHeight}) && m.gap <= L.nMaxSpace && PiecesJoin(L, bi, bj, m)) {
                    MergeChar(L, i, j);
                    joined = merged = true;
                    break;
                }
            }
            // After a join i stays, so the grown box is compared with the rest again.
            if (!joined) ++i;
        }
    }
    return 1;
}

// The looser merge: unions may reach nMaxHeight, nested boxes always join, and small pieces that
// would make a stack too tall are removed.
int CLocateChar::MergeCharVertical(CLocateInfo& L) {
    std::vector<tagRECT>& b = L.vecLocateRect;
    if (b.size() < 2) return 1;
    LiftOneCharSpaces(L);
    bool merged = true;
    while (merged) {
        merged = false;
        for (int i = 0; i < static_cast<int>(b.size());) {
            const tagRECT bi = b[static_cast<size_t>(i)];
            if (W(bi) < 1 || H(bi) < 1) {
                b.erase(b.begin() + i);
                continue;
            }
            bool changedI = false;
            for (int j = i + 1; j < static_cast<int>(b.size());) {
                const tagRECT bj = b[static_cast<size_t>(j)];
                const bool contains = (bi.left <= bj.left && bi.top <= bj.top && bi.right >= bj.right && bi.bottom >= bj.bottom) ||
                                      (bj.left <= bi.left && bj.top <= bi.top && bj.right >= bi.right && bj.bottom >= bi.bottom);
                // Nested boxes join without size, ratio or gap tests, because the union is just
                // the outer box.
                if (contains) {
                    MergeChar(L, i, j);
                    changedI = merged = true;
                    break;
                }
                const PairMeasure m = Measure(L, i, j);
                if (m.a >= L.nMinWHRatio && m.a <= L.nMaxWHRatio && m.uw <= L.nMaxWidth && m.uh <= L.nMaxHeight &&
                    m.gap <= L.nMaxSpace) {
                    if (PiecesJoin(L, bi, bj, m)) {
                        MergeChar(L, i, j);
                        changedI = merged = true;
                        break;
                    }
                    // A pair within the limits that does not join is left alone; the removal below
                    // is for other pairs.
                    ++j;
                    continue;
                }
                // One box lies within the columns of the other, but the two are too tall for one
                // character. Box i goes if it is the shorter and below nMinHeight, otherwise j
                // goes if it is the narrower and below nMinWidth.
                if (m.ov >= std::min(W(bi), W(bj)) && m.uh > L.nMaxHeight) {
                    if (H(bi) < H(bj) && H(bi) < L.nMinHeight) {
                        b.erase(b.begin() + i);
                        changedI = merged = true;
                        break;
                    }
                    if (W(bj) < W(bi) && W(bj) < L.nMinWidth) {
                        b.erase(b.begin() + j);
                        merged = true;
                        // The next box now sits at j, so j must not advance.
                        continue;
                    }
                }
                ++j;
            }
            if (!changedI) ++i;
        }
    }
    return 1;
}

int CLocateChar::MergeCharUpDown(CLocateInfo& L) {
    std::vector<tagRECT>& b = L.vecLocateRect;
    if (b.size() < 2) return 1;
    // Only neighbours are compared, so the order set here decides which boxes can join.
    std::stable_sort(b.begin(), b.end(), CompareCcInfo);
    for (size_t k = 0; k + 1 < b.size();) {
        const tagRECT& cur = b[k];
        const tagRECT& next = b[k + 1];
        const int o = std::min(cur.right, next.right) - std::max(cur.left, next.left);
        const int narrow = std::min(W(cur), W(next));
        const tagRECT u = Union(cur, next);
        // For a narrower width of 20, a shared width of 18 gives 0.9 and passes, while 17 gives
        // 0.85 and does not.
        if (o > 0 && narrow > 0 && static_cast<double>(o) / narrow > 0.85 && H(u) < L.nMaxHeight && W(u) <= L.nMaxWidth) {
            // The union replaces the later box and the earlier one is erased, so it sits at k
            // again and can take in the next box.
            b[k + 1] = u;
            b.erase(b.begin() + static_cast<long>(k));
        } else {
            ++k;
        }
    }
    return 1;
}

// Adapts the limits in L to the boxes found. Fewer than two boxes leave them unchanged and return
// 0.
int CLocateChar::ConfirmParams(CLocateInfo& L) {
    const std::vector<tagRECT>& b = L.vecLocateRect;
    const int n = static_cast<int>(b.size());
    if (n < 2) return 0;
    int64_t heights = 0;
    int hmax = 0, wmax = 0;
    int gmax = INT_MIN, gmin = L.nMaxSpace;
    int64_t gapSum = 0;
    int gaps = 0;
    for (int i = 0; i < n; ++i) {
        const tagRECT& r = b[static_cast<size_t>(i)];
        // The mean height covers all boxes, while the maxima below skip those with an implausible
        // ratio.
        heights += H(r);
        const int a = Aspect(r);
        if (H(r) <= 0 || a < L.nMinWHRatio || a > L.nMaxWHRatio) continue;
        hmax = std::max(hmax, H(r));
        wmax = std::max(wmax, W(r));
        // The first and last gaps are left out, so at least four boxes are needed: with six, only
        // the gaps before boxes 2, 3 and 4 count.
        if (L.bSpace && i >= 2 && i <= n - 2) {
            const int g = r.left - b[static_cast<size_t>(i - 1)].right;
            gmax = std::max(gmax, g);
            if (g >= 0 && g < gmin) gmin = g;
            if (g >= L.nMinSpace && g <= L.nMaxSpace) {
                gapSum += g;
                ++gaps;
            }
        }
    }
    if (L.bSpace && gaps > 0) {
        const int gm = static_cast<int>(gapSum / gaps);
        // Gaps 2, 3, 4 and 15 with nMinSpace 0 and nMaxSpace 12 have a mean of 3 over the three in
        // range. 3 * 3 = 9 does not exceed gmax 15, so nMaxSpace becomes 9, above the floor of 2 +
        // 3.
        int l = gm > 0 && 3 * gm <= gmax ? 3 * gm : gmax;
        l = std::min(l, L.nMaxSpace);
        L.nMaxSpace = std::max(l, gmin + 3);
    }
    if (L.bHeight) L.nMinHeight = std::max(L.nMinHeight, static_cast<int>(heights / n) / 2);
    if (hmax != 0 && wmax != 0) {
        // With wmax 18, hmax 30 and nMaxWHRatio 100 this is min(36, 30) = 30.
        L.nMaxWidth = static_cast<int>(std::min<int64_t>(2 * static_cast<int64_t>(wmax),
                                                         static_cast<int64_t>(hmax) * L.nMaxWHRatio / 100));
        // The fixed margin wins for small text: hmax 30 gives 35, while hmax 80 gives 88.
        L.nMaxHeight = std::max(static_cast<int>(hmax * 1.1), hmax + 5);
    }
    return 1;
}

// Without bSplit a wide box is halved and a tall one cut or dropped; with bSplit a wide box is cut
// at several columns and height is not reduced. Only a tall cut or drop starts another pass.
int CLocateChar::SplitAllWideChar(CLocateInfo& L) {
    std::vector<tagRECT>& b = L.vecLocateRect;
    CRawImage& image = L.imgWork;
    const int bound = WidthBound(L);
    bool splitTall = true;
    while (splitTall) {
        splitTall = false;
        for (int i = 0; i < static_cast<int>(b.size());) {
            const tagRECT r = b[static_cast<size_t>(i)];
            const int w = W(r), h = H(r);
            // Narrow or low boxes have no telling ratio, so only their width can mark them as
            // wide.
            const int a = (w < L.nMinWidth || h <= L.nMinHeight + 9) ? L.nMinWHRatio : Aspect(r);
            if (!L.bSplit) {
                if ((w > L.nMaxWidth || a > L.nMaxWHRatio) && w >= 2 * L.nMinWidth) {
                    if (w > bound || h < L.nMinHeight) {
                        b.erase(b.begin() + i);
                        continue;
                    }
                    // i stays on the left half, so both halves are tested again and cut further if
                    // still too wide.
                    if (SplitCcW(image, b, i)) continue;
                    ++i;
                } else if (h > L.nMaxHeight) {
                    // For nMaxHeight 30, heights from 42 up are dropped and 31 to 41 are cut.
                    if (h >= 1.4 * L.nMaxHeight || h < L.nMinWidth) {
                        b.erase(b.begin() + i);
                        splitTall = true;
                        continue;
                    }
                    if (SplitCcH(image, b, i)) {
                        splitTall = true;
                        continue;
                    }
                    ++i;
                } else {
                    ++i;
                }
            } else {
                // A box narrower than two minimum characters is kept whatever its ratio, provided
                // it is within nMaxWidth.
                if (w <= L.nMaxWidth && (a <= std::min(L.nSplitWHRatio, L.nMaxWHRatio) || w < 2 * L.nMinWidth)) {
                    ++i;
                    continue;
                }
                if (w > bound || h < L.nMinHeight) {
                    b.erase(b.begin() + i);
                    continue;
                }
                if (SplitCcWPossbile(image, b, i) == 0) ++i;
            }
        }
    }
    return 0;
}

int CLocateChar::SplitCcW(CRawImage& image, std::vector<tagRECT>& boxes, int k) {
    if (!Usable(image, boxes, k)) return 0;
    tagRECT& box = boxes[static_cast<size_t>(k)];
    ClipBox(image, box);
    const std::vector<PROJINFO> proj = Columns(m_imageTool, image, box);
    const int w = W(box);
    // Only the middle is searched, from 2/7 to 5/7 of the width, so neither half becomes a sliver:
    // width 40 gives columns 11 to 27.
    const int from = static_cast<int>(static_cast<float>(w) * 0.2857143f);
    const int to = static_cast<int>(static_cast<float>(w) * 0.71428573f);
    int best = INT_MAX, g0 = -1, g = -1;
    for (int i = from; i < to && static_cast<size_t>(i) < proj.size(); ++i) {
        const PROJINFO& p = proj[static_cast<size_t>(i)];
        const int span = p.nEnd - p.nStart;
        if (g0 < 0 || span < best) {
            best = span;
            g = g0 = i;
        } else if (span == best) {
            // Among equal spans the column with less ink wins. Equal non-zero counts push g on by
            // one each, so first column 12 with two ties gives g = 14 and a cut at (14 + 12 + 1) /
            // 2 = 13. Blank ties keep the first.
            const int c0 = proj[static_cast<size_t>(g0)].nCount;
            if (p.nCount < c0)
                g = g0 = i;
            else if (p.nCount == c0 && p.nCount != 0)
                ++g;
        }
    }
    if (g0 < 0) return 0;
    boxes.insert(boxes.begin() + k + 1, boxes[static_cast<size_t>(k)]);
    // The references are taken anew because the insert may have moved the vector, which leaves box
    // invalid.
    tagRECT& a = boxes[static_cast<size_t>(k)];
    tagRECT& c = boxes[static_cast<size_t>(k) + 1];
    a.right = std::max(a.left, a.left + (g + g0 + 1) / 2);
    if (a.right + 1 < c.right) {
        c.left = a.right + 1;
    } else {
        c.left = c.right;
        a.right = c.left - 1;
    }
    Tighten(image, a);
    Tighten(image, c);
    return 1;
}

// Cuts at every candidate column and returns the number of cuts, 0 if none. The surplus boxes it
// may create are left for later steps to rejoin.
int CLocateChar::SplitCcWPossbile(CRawImage& image, std::vector<tagRECT>& boxes, int k) {
    if (!Usable(image, boxes, k)) return 0;
    tagRECT& box = boxes[static_cast<size_t>(k)];
    ClipBox(image, box);
    const std::vector<PROJINFO> proj = Columns(m_imageTool, image, box);
    const int w = W(box);
    const int from = static_cast<int>(static_cast<float>(w) * 0.22222222f);
    const int to = static_cast<int>(static_cast<float>(w) * 0.7777778f);
    // A collects the columns with the least ink, B those with the shortest span, both in ascending
    // order; a new minimum empties its list.
    std::vector<int> A, B;
    int minCount = INT_MAX, minSpan = INT_MAX;
    for (int i = from; i < to && static_cast<size_t>(i) < proj.size(); ++i) {
        const PROJINFO& p = proj[static_cast<size_t>(i)];
        if (p.nCount < minCount) {
            minCount = p.nCount;
            A.clear();
        }
        if (p.nCount == minCount) A.push_back(i);
        const int span = p.nEnd - p.nStart;
        if (span < minSpan) {
            minSpan = span;
            B.clear();
        }
        if (span == minSpan) B.push_back(i);
    }
    std::vector<int> Q;
    int last = 0;
    size_t ai = 0;
    // Merges both lists, skipping columns next to the last cut, and stops adding once A is used
    // up. A = {10, 11, 14} and B = {12, 20} give Q = {10, 12, 14}: 11 adjoins 10, and 20 comes
    // after the end of A.
    for (int bcol : B) {
        for (; ai < A.size() && A[ai] < bcol; ++ai)
            if (A[ai] > last + 1) Q.push_back(last = A[ai]);
        if (ai < A.size() && bcol > last + 1) Q.push_back(last = bcol);
    }
    const int m = static_cast<int>(Q.size());
    if (m == 0) return 0;
    const tagRECT original = box;
    boxes.insert(boxes.begin() + k + 1, static_cast<size_t>(m), original);
    // Neighbouring pieces share their cut column: left 100 with Q = {10, 20} gives 100..110,
    // 110..120 and 120 to the old right side.
    boxes[static_cast<size_t>(k)].right = std::max(original.left, original.left + Q[0]);
    for (int t = 1; t <= m; ++t) {
        tagRECT& c = boxes[static_cast<size_t>(k + t)];
        c.left = original.left + Q[static_cast<size_t>(t - 1)];
        if (t < m) c.right = original.left + Q[static_cast<size_t>(t)];
    }
    return m;
}

int CLocateChar::SplitCcH(CRawImage& image, std::vector<tagRECT>& boxes, int k) {
    if (!Usable(image, boxes, k)) return 0;
    const tagRECT box = boxes[static_cast<size_t>(k)];
    const int h = H(box);
    if (h <= 0) return 0;
    std::vector<PROJINFO> proj(static_cast<size_t>(h), PROJINFO{0, box.left, box.left});
    tagRECT r{box.left, box.top, std::min(box.right + 1, image.m_nWidth), box.bottom};
    m_imageTool.HGetProjInfo(image, proj.data(), &r);
    // Rows from 1/8 to 7/8 of the height are searched: height 40 gives rows 5 to 34.
    const int from = static_cast<int>(static_cast<float>(h) * 0.125f);
    const int to = static_cast<int>(static_cast<float>(h) * 0.875f);
    int best = INT_MAX, row = -1;
    for (int i = from; i < to; ++i) {
        const PROJINFO& p = proj[static_cast<size_t>(i)];
        // The landed projection's end is one past the last black column.
        const int span = p.nCount > 0 ? p.nEnd - 1 - p.nStart : 0;
        // With <= the lowest of equally good rows wins.
        if (span <= best) {
            best = span;
            row = i;
        }
    }
    // If the first row searched is the best, every later row is wider and there is no waist to cut
    // at.
    if (row < 0 || row == from) return 0;
    boxes.insert(boxes.begin() + k + 1, box);
    // The halves do not overlap: top 100 and row 18 give 100..117 and 118 to the old bottom.
    boxes[static_cast<size_t>(k)].bottom = std::max(box.top, box.top + row - 1);
    boxes[static_cast<size_t>(k) + 1].top = box.top + row;
    return 1;
}

}  // namespace libPelvarodinex
