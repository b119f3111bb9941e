// Merge confirmation by recognition: candidate groups of neighbouring boxes
// are read as one character, and the segmentation with the best weighted
// confidence is kept.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "locate/LocateBoxes.h"
#include "locate/LocateChar.h"

namespace libPelvarodinex {

using locbox::Aspect;
using locbox::H;
using locbox::W;

namespace {

// An n x n table owned by one call, handed on through its row table.
template <typename T>
class SquareTable {
public:
    // One flat block holds the cells and each row pointer aims into it, so m_data must not be
    // resized once the rows are set. A size of 0 gives a null row table, which is how
    // AnalyMergeInfo sees that no kernel indexes are wanted.
    SquareTable(int n, const T& value) : m_data(static_cast<size_t>(n) * static_cast<size_t>(n), value) {
        m_rows.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) m_rows[static_cast<size_t>(i)] = m_data.data() + static_cast<size_t>(i) * static_cast<size_t>(n);
        m_ptr = m_rows.empty() ? nullptr : m_rows.data();
    }
    // Returned by reference because the methods that fill the table take the row pointer by
    // reference.
    T**& Rows() { return m_ptr; }

private:
    std::vector<T> m_data;
    std::vector<T*> m_rows;
    T** m_ptr = nullptr;
};

OCR_RESULT Zeroed() {
    OCR_RESULT r;
    std::memset(&r, 0, sizeof r);
    return r;
}

// Either value ends the list of candidates in a result.
bool ValidCode(uint16_t c) { return c != 0 && c != 0xFFFF; }

// The aspect of a box or union, flattened wide strokes counted as `flat`.
int AdjustedAspect(int w, int h, const CLocateInfo& L, int flat) {
    const int a = static_cast<int>(static_cast<int64_t>(w) * 100 / std::max(h, 1));
    // A 60 x 8 box has aspect 750; with nMaxWHRatio 150 and nMinHeight 6 it is above 200 and no
    // higher than 10, so the caller's flat value replaces the aspect.
    return a > std::max(L.nMaxWHRatio, 200) && h <= L.nMinHeight + 4 ? flat : a;
}

// Types 2 to 4 accept ASCII characters only, so a full-width digit or letter does not fit them. A
// type not listed fits nothing.
bool Fits(uint16_t c, const CCharRatio& ratio) {
    switch (ratio.charType) {
    case 0: return true;
    case 1: return c >= 0x4E00 && c <= 0x9FA5;
    case 2: return c >= '0' && c <= '9';
    case 3: return c >= 'A' && c <= 'Z';
    case 4: return c >= 'a' && c <= 'z';
    case 10: return ratio.strChars.Find(static_cast<wchar_t>(c)) >= 0;
    default: return false;
    }
}

}  // namespace

// Works in rounds: AnalyMergeInfo scores groups of neighbours, CalcCharMaxMatch finds the best
// split, and the chosen groups are merged in the record. Rounds end when nothing merges or the
// count is down to nMinElementNum. S[i][j] is the confidence of boxes i to j read as one: -1 is
// not yet known, 0 is ruled out together with longer groups from i, and -2 is rejected by itself.
int CLocateChar::ConfirmMergeResult(CRawImage& /*image*/, CRecogInfo& record) {
    CLocateInfo& L = record.locateInfo;
    int n = static_cast<int>(L.vecLocateRect.size());
    if (n == 0) return 0;
    // The tables keep their first size; merging only shrinks the part in use.
    const int size = n;
    const bool withK = record.vecKernal.size() >= 2;
    SquareTable<int> sTable(size, -1), kTable(withK ? size : 0, -1);
    SquareTable<OCR_RESULT> rTable(size, Zeroed());
    int**& S = sTable.Rows();
    int**& K = kTable.Rows();
    OCR_RESULT**& Rm = rTable.Rows();
    std::vector<CMatch> P;
    while (n > L.nMinElementNum) {
        AnalyMergeInfo(record, S, K, Rm);
        P.assign(static_cast<size_t>(n) + 1, CMatch{-1, 0});
        // P[i] describes the best split of the first i boxes: nIndex is the first box of its last
        // group, nScore the total. The first two entries are set here because the search starts at
        // box 1.
        P[1] = CMatch{0, S[0][0]};
        CalcCharMaxMatch(1, n, S, P);
        int count = n;
        bool merged = false;
        // Groups are applied from right to left, so the box numbers stored in P for the part still
        // to come stay valid. A one-box group or an index out of range just steps one box back.
        for (int i = n; i > 0;) {
            const int a = P[static_cast<size_t>(i)].nIndex;
            if (!(a >= 0 && a < count && i != a + 1)) {
                --i;
                continue;
            }
            // Each merge folds the last box into the one before it: for a = 1 and i = 4 boxes 2
            // and 3 merge first, then 1 and 2, and d is 2.
            for (int c = i - 1; c >= a + 1; --c) MergeChar(L, c - 1, c);
            const int d = i - 1 - a;
            // The union has already been read, so its score, result and kernel move to the
            // diagonal and need no new recognition.
            S[a][a] = S[a][i - 1];
            Rm[a][a] = Rm[a][i - 1];
            if (withK) K[a][a] = K[a][i - 1];
            for (int p = i; p < count; ++p)
                for (int q = i; q < count; ++q) {
                    S[p - d][q - d] = S[p][q];
                    Rm[p - d][q - d] = Rm[p][q];
                    if (withK) K[p - d][q - d] = K[p][q];
                }
            const int now = count - d;
            // Scores pairing the merged box with another no longer apply, so they return to -1 and
            // the next round works them out again.
            for (int k = 0; k < now; ++k) {
                if (k == a) continue;
                S[a][k] = S[k][a] = -1;
                if (withK) K[a][k] = K[k][a] = -1;
                Rm[a][k].wCode[0] = 0;
                Rm[k][a].wCode[0] = 0;
            }
            count = now;
            merged = true;
            i = a;
        }
        if (!merged) break;
        n = count;
    }
    // The diagonal holds the kernel that read each box best, and stays -1 for a box that was not
    // read.
    if (withK) {
        n = static_cast<int>(L.vecLocateRect.size());
        record.vecKernalIndex.resize(static_cast<size_t>(n), KERNALINDEX{-1, -1, -1});
        for (int i = 0; i < n; ++i) record.vecKernalIndex[static_cast<size_t>(i)].nKernalIndex = K[i][i];
    }
    return 0;
}

int CLocateChar::AnalyMergeInfo(CRecogInfo& record, int**& S, int**& K, OCR_RESULT**& Rm) {
    CLocateInfo& L = record.locateInfo;
    const std::vector<tagRECT>& b = L.vecLocateRect;
    const int n = static_cast<int>(b.size());
    if (n < 2) return 0;
    auto narrowOrLow = [&](int i) {
        const tagRECT& r = b[static_cast<size_t>(i)];
        return W(r) < L.nMinWidth || H(r) < L.nMinHeight;
    };
    // On an untouched table, plausible boxes get a provisional 100 and undersized or too narrow
    // ones 0. Recognition is costly, so a real reading waits until a box takes part in a candidate
    // group.
    if (S[0][0] == -1) {
        for (int i = 0; i < n; ++i) {
            const tagRECT& r = b[static_cast<size_t>(i)];
            const int a = AdjustedAspect(W(r), H(r), L, L.nMaxWHRatio);
            S[i][i] = narrowOrLow(i) || a < L.nMinWHRatio ? 0 : 100;
        }
    }
    for (int i = 0; i + 1 < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            // A 0 ends the row, because a longer group from box i would contain the same excess.
            if (S[i][j] == 0) break;
            if (S[i][j] != -1) continue;
            const tagRECT& bi = b[static_cast<size_t>(i)];
            const tagRECT& bj = b[static_cast<size_t>(j)];
            const int uw = std::max(bi.right, bj.right) - std::min(bi.left, bj.left);
            int top = bi.top, bottom = bi.bottom;
            int64_t gmax = INT64_MIN;
            for (int m = i; m <= j; ++m) {
                top = std::min(top, b[static_cast<size_t>(m)].top);
                bottom = std::max(bottom, b[static_cast<size_t>(m)].bottom);
                if (m < j) {
                    const tagRECT& p = b[static_cast<size_t>(m)];
                    const tagRECT& q = b[static_cast<size_t>(m + 1)];
                    // Negative when the two boxes overlap, so gmax is the widest true gap inside
                    // the group.
                    gmax = std::max<int64_t>(gmax, static_cast<int64_t>(std::max(p.left, q.left)) - std::min(p.right, q.right));
                }
            }
            const int uh = bottom - top;
            // A flat union counts as the smallest allowed aspect, so the range test below lets it
            // through.
            const int a = AdjustedAspect(uw, uh, L, L.nMinWHRatio);
            if (uw > L.nMaxWidth || uh > L.nMaxHeight || gmax > L.nMaxSpace) {
                S[i][j] = S[j][i] = 0;
                break;
            }
            bool pass = gmax <= std::max(L.nMinSpace, 10);
            if (!pass) {
                const int ai = Aspect(bi), aj = Aspect(bj);
                // Wider gaps depend on shape. At union height 40, pieces no wider than they are
                // high may be 12 apart, and three or more pieces up to 15 depending on the union's
                // width. When the union is not wide and a piece is very narrow, 15 is allowed.
                if (a > 120 || std::min(ai, aj) > 30)
                    pass = std::max(ai, aj) <= 100 &&
                           (gmax <= std::min(uh * 3 / 10, 25) || (j - i + 1 > 2 && gmax <= std::min(uw / 3 + 2, 15)));
                else
                    pass = gmax <= std::max(uh / 3, 15);
            }
            if (a >= L.nMinWHRatio && a <= L.nMaxWHRatio && uw >= L.nMinWidth && uh >= L.nMinHeight && pass) {
                int kernel = -1;
                S[i][j] = GetCharConfidence(record, i, j, kernel, Rm[i][j]);
                if (K) K[i][j] = kernel;
                // Members still at the provisional 100 are read now, so the group competes with
                // real scores.
                if (S[i][j] != 0)
                    for (int m = i; m <= j; ++m)
                        if (S[m][m] == 100) {
                            int km = -1;
                            S[m][m] = GetCharConfidence(record, m, m, km, Rm[m][m]);
                            if (K) K[m][m] = km;
                        }
                // At such a gap, a small box at the end must not spoil a good neighbour. If the
                // group without it reads 92 and the group with it 87, the loss of 5 exceeds 4 and
                // the merge is rejected.
                if (gmax >= L.nMinSpace) {
                    if (narrowOrLow(j)) {
                        if (S[i][j - 1] - S[i][j] > 4) S[i][j] = -2;
                    } else if (j == i + 1 && narrowOrLow(i) && S[j][j] - S[i][j] > 4) {
                        S[i][j] = -2;
                    }
                }
            } else {
                // Unlike 0, this lets the row go on, since a longer group may still have an
                // acceptable shape.
                S[i][j] = -2;
            }
            S[j][i] = S[i][j];
            Rm[j][i] = Rm[i][j];
        }
    }
    for (int i = 0; i < n; ++i) {
        if (S[i][i] == 100) continue;
        int s = 0;
        bool any = false;
        for (int k = 0; k < n; ++k) {
            if (k == i) continue;
            if (!any || S[i][k] > s) s = S[i][k];
            any = true;
        }
        if (!any || s == 0) continue;
        const int self = S[i][i];
        // A box that reads well alone is shielded from merging: 95 against a best group of 88
        // qualifies, and so does 91 against 82. Groups that begin or end at it are then ruled out.
        if ((self - s < 9 && self > 94 && s < 90) || (self - s >= 9 && self >= 90))
            for (int k = 0; k < n; ++k)
                if (k != i) S[i][k] = S[k][i] = 0;
    }
    return 1;
}

// Finds for each box the best group of one to five boxes ending there, on top of the best split
// before it. The confidence is weighted by the group's size, so merging loses nothing by having
// fewer terms. Boxes reading 60 and 70 alone total 130; a union reading 80 scores 160 and wins,
// one reading 64 scores 128 and loses. Ties keep the smaller group.
int CLocateChar::CalcCharMaxMatch(int start, int count, int**& S, std::vector<CMatch>& P) {
    for (int a = start; a < count; ++a) {
        int bestScore = 0, bestPred = -1;
        bool have = false;
        for (int k = 1; k <= 5; ++k) {
            const int from = a - k + 1;
            // A group reaching before box 0 scores nothing.
            const int score = from < 0 ? 0 : P[static_cast<size_t>(from)].nScore + k * S[from][a];
            if (!have || score > bestScore) {
                bestScore = score;
                bestPred = from;
                have = true;
            }
        }
        P[static_cast<size_t>(a) + 1] = CMatch{bestPred, bestScore};
    }
    return 0;
}

int CLocateChar::GetCharConfidence(CRecogInfo& record, int first, int last, int& kernel, OCR_RESULT& result) {
    std::vector<tagRECT>& b = record.locateInfo.vecLocateRect;
    if (first < 0 || last < first || static_cast<size_t>(last) >= b.size()) return -1;
    tagRECT u = b[static_cast<size_t>(first)];
    for (int m = first + 1; m <= last; ++m) u = locbox::Union(u, b[static_cast<size_t>(m)]);
    const tagRECT saved = b[0];
    // GetCharKernal reads a box by index, so the union borrows slot 0 for the call and the real
    // box goes back before any return.
    b[0] = u;
    KERNALINDEX choice;
    // A kernel index of -1 makes GetCharKernal try every kernel.
    choice.nKernalIndex = choice.nCharRatioIndex = choice.nConfidence = -1;
    OCR_RESULT r = Zeroed();
    ++m_nGroupRecognitions;
    const int code = GetCharKernal(record, 0, choice, r);
    b[0] = saved;
    // On failure the caller's kernel and result keep their old values.
    if (code != 0) return -1;
    result = r;
    kernel = choice.nKernalIndex;
    return choice.nConfidence;
}

int CLocateChar::CalcConfidenceFreq(OCR_RESULT& result, CCharRatio ratio, int freqType) {
    if (freqType != -1) return 0;
    int sum = 0;
    // Adds up at most five candidate scores, stopping at the first code that is not valid.
    for (int i = 0; i < 5 && ValidCode(result.wCode[i]); ++i) sum += result.wScore[i];
    if (sum == 0) return 0;
    const uint16_t single =
        ratio.charType == 10 && ratio.strChars.GetLength() == 1 ? static_cast<uint16_t>(ratio.strChars.GetAt(0)) : 0;
    int fitting = -1;
    for (int c = 0; c <= 1 && fitting < 0; ++c) {
        if (single != 0) {
            // When the entry allows one character alone, that character replaces whatever was
            // read.
            result.wCode[0] = single;
            fitting = c;
        } else if (Fits(result.wCode[c], ratio)) {
            fitting = c;
        }
    }
    if (fitting < 0 || ratio.nWHRatio == 0) return 0;
    const int dc = result.wScore[fitting];
    // The second candidate overwrites the first, so both slots then hold the same character.
    if (fitting == 1) {
        result.wCode[0] = result.wCode[1];
        result.wScore[0] = result.wScore[1];
    }
    int64_t ra = Aspect(result.rc);
    // The aspect of a very low, wide stroke is unreliable, so it counts as a perfect match.
    if (ra > 199 && ratio.nWHRatio > 199 && H(result.rc) < 11) ra = ratio.nWHRatio;
    const int64_t w = ratio.nWHRatio;
    const int64_t s1 = std::llabs(w - std::llabs(ra - w)) * 100 / std::max<int64_t>(w, 1);
    // A lower score means a better match here, since confidence grows with the share held by the
    // other candidates. Scores 10, 40 and 50 with the first fitting give 90; aspect 80 against 100
    // gives s1 = 80, and the result is (810 + 80) / 10 = 89.
    const int64_t s2 = static_cast<int64_t>(sum - dc) * 100 / std::max(sum, 1);
    return static_cast<int>((9 * s2 + s1) / 10);
}

// Expects boxes ordered from left to right and keeps that order; no boxes give no groups.
int CLocateChar::ClusterSpace(const std::vector<tagRECT>& boxes, float ratio,
                              std::vector<std::vector<tagRECT>>& groups) {
    groups.clear();
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (i == 0) {
            groups.push_back({boxes[0]});
            continue;
        }
        const tagRECT& prev = boxes[i - 1];
        const int gap = boxes[i].left - prev.right;
        // With ratio 1.5 and a previous width of 20, a gap of 31 opens a new group and 30 does
        // not. A width of 0 counts as 1.
        if (static_cast<float>(gap) > ratio * static_cast<float>(std::max(W(prev), 1)))
            groups.push_back({});
        groups.back().push_back(boxes[i]);
    }
    return 1;
}

}  // namespace libPelvarodinex
