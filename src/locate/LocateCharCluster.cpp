// Box cleaning after location: deleting implausible boxes, clustering by
// kind, keeping the dominant group, padding, row clustering of zones and
// smoothing of the box tops and bottoms.
#include <algorithm>
#include <cstdlib>

#include "locate/LocateBoxes.h"
#include "locate/LocateChar.h"
#include "locate/SequenceGauss.h"

namespace libPelvarodinex {

using locbox::Aspect;
using locbox::H;
using locbox::W;

// Returns 0 while boxes are fewer than nMinElementNum, leaving them as they are. Otherwise the
// steps narrow one shared box list in order: DeleteChar drops implausible boxes, ClusterChar sorts
// the rest into groups, ProcessClusteredChar puts the chosen group back into the record, and
// ProcessCharPos pads it. Padding comes last because the earlier tests and gap measures need the
// tight edges. The results and kernel indexes are matched to boxes by position, so a step that
// removes a box must remove their entries too.
int CLocateChar::ProcessCharInfo(CRawImage& /*image*/, CRecogInfo& info, bool strict) {
    CLocateInfo& L = info.locateInfo;
    int n = static_cast<int>(L.vecLocateRect.size());
    if (n < L.nMinElementNum) return 0;
    if (n > L.nMinElementNum || strict) {
        DeleteChar(info);
        n = static_cast<int>(L.vecLocateRect.size());
        // The rule's unsigned comparison holds for every count once the
        // minimum is below 4.
        if (strict && (L.nMinElementNum < 4 || n < L.nMinElementNum - 4)) return 0;
    }
    // Without post-processing the boxes stay unclustered and unpadded, though DeleteChar may
    // already have thinned them.
    if (!L.bPostProcess) return 1;
    n = static_cast<int>(L.vecLocateRect.size());
    // A list of exactly the minimum count is not clustered, since losing one box would leave too
    // few; two boxes are the exception. With a minimum of 4, four boxes skip this step and five go
    // through it.
    if (n > std::max(L.nMinElementNum, 2) || n == 2) {
        std::vector<std::vector<tagRECT>> boxes;
        std::vector<std::vector<OCR_RESULT>> results;
        std::vector<std::vector<KERNALINDEX>> indexes;
        ClusterChar(info, boxes, results, indexes, 1);
        ProcessClusteredChar(info, boxes, results, indexes);
    }
    ProcessCharPos(L);
    return 1;
}

// Tests each box for size, aspect and contrast and erases those that fail, together with their
// result and kernel index.
int CLocateChar::DeleteChar(CRecogInfo& info) {
    CLocateInfo& L = info.locateInfo;
    std::vector<tagRECT>& boxes = L.vecLocateRect;
    // Both flags are taken before the loop, while the counts still show whether the lists run
    // parallel to the boxes.
    const bool keepResults = info.vecResult.size() == boxes.size();
    const bool keepIndexes = info.vecKernalIndex.size() == boxes.size();
    const bool grey = info.imgGray.HasPixels() && info.imgGray.IsGray();
    for (size_t i = 0; i < boxes.size();) {
        // A copy, because the erase below would change what a reference points at.
        const tagRECT box = boxes[i];
        float mean = 0;
        // Without an 8-bit image the box passes the contrast test.
        float deviation = 7;
        // A failed or empty crop leaves the deviation at 7, so the box is judged by its geometry
        // alone.
        if (grey) {
            CRawImage cut;
            if (info.imgGray.Crop(&cut, box) && cut.HasPixels())
                m_imageTool.HistogramAnalysis(cut.m_lpRows, 0, 0, cut.m_nWidth, cut.m_nHeight, &mean, &deviation);
        }
        int a = Aspect(box);
        const int w = W(box), h = H(box);
        // Flat or very thin strokes would fail the aspect test, so they get values that pass it
        // and the contrast test; the size limits still apply. With nMaxWHRatio 120 and nMinHeight
        // 2, a 30 x 4 box has aspect 750, above 160, and height 4, below 12, so it counts as
        // aspect 120. A 3 x 20 box has aspect 15 and is treated the same way.
        if ((a > std::max(L.nMaxWHRatio, 160) && h < std::min(L.nMinHeight + 10, 15)) || a < 20) {
            deviation = 7;
            a = L.nMaxWHRatio;
        }
        // Negative minimums act as 0, so a box with right before left or bottom above top is still
        // removed.
        bool remove = w < std::max(L.nMinWidth, 0) || h < std::max(L.nMinHeight, 0) || w > L.nMaxWidth ||
                      h > L.nMaxHeight || a < L.nMinWHRatio || a > L.nMaxWHRatio || deviation < 6.5f;
        // A box already read as a space is kept whatever its shape, provided the results run
        // parallel to the boxes.
        if (remove && keepResults && info.vecResult[i].wCode[0] == 0x20) remove = false;
        if (!remove) {
            ++i;
            continue;
        }
        // The index stays put after an erase, because the next box moves into this slot.
        boxes.erase(boxes.begin() + static_cast<long>(i));
        if (keepResults) info.vecResult.erase(info.vecResult.begin() + static_cast<long>(i));
        if (keepIndexes) info.vecKernalIndex.erase(info.vecKernalIndex.begin() + static_cast<long>(i));
        // Once a deletion takes the count below the minimum, the whole line is given up and all
        // three lists are emptied together.
        if (static_cast<int>(boxes.size()) < L.nMinElementNum) {
            boxes.clear();
            info.vecResult.clear();
            info.vecKernalIndex.clear();
            break;
        }
    }
    return 1;
}

// Walks backwards from start, so the nearest earlier box that matches wins. Mode 1 compares size,
// vertical centre and gap; modes 2 and 3 compare only vertical centre and height, and mode 3 first
// requires the box itself to be within the size limits. Another mode matches nothing.
int CLocateChar::ConfirmSameType(const CLocateInfo& L, int index, int low, int start, int mode) {
    if (index < 0 || static_cast<size_t>(index) >= L.vecLocateRect.size()) return -1;
    const tagRECT& bi = L.vecLocateRect[static_cast<size_t>(index)];
    const int w = W(bi), h = H(bi);
    if (mode == 3 && (w < L.nMinWidth || w > L.nMaxWidth || h < L.nMinHeight || h > L.nMaxHeight)) return -1;
    const int ci = (bi.top + bi.bottom) / 2;
    for (int j = std::min(start, static_cast<int>(L.vecLocateRect.size()) - 1); j >= low && j >= 0; --j) {
        const tagRECT& bj = L.vecLocateRect[static_cast<size_t>(j)];
        const int w2 = W(bj), h2 = H(bj);
        const int cj = (bj.top + bj.bottom) / 2;
        if (mode == 1) {
            // Sizes may differ by as much as the record's own limits are apart. Centres may differ
            // by a sixth of the summed heights, or by 10 pixels for small boxes.
            if (std::abs(w2 - w) > L.nMaxWidth - L.nMinWidth || std::abs(h2 - h) > L.nMaxHeight - L.nMinHeight ||
                std::abs(ci - cj) > std::max((h + h2) / 6, 10))
                continue;
            // The absolute value makes an overlap count like a gap of the same size: right edge 30
            // against left edge 36 gives 6, and so does an overlap of 6.
            const int g = std::abs(std::min(bi.right, bj.right) - std::max(bi.left, bj.left));
            // With such a loose spacing range the gap says nothing about kinship, so it is not
            // checked.
            if (L.nMaxSpace - L.nMinSpace > 40 && L.nMaxSpace > 2 * L.nMaxWidth) return j;
            if (L.nMinSpace <= g && g <= 1.1 * L.nMaxSpace) return j;
        } else if (mode == 2 || mode == 3) {
            // Heights 20 and 25 give a tolerance of 15 for both the centre distance and the height
            // difference.
            const int d = std::max((h + h2) / 3, 3);
            if (std::abs(ci - cj) <= d && std::abs(h2 - h) <= d) return j;
        }
    }
    return -1;
}

// Group number of every box by the same-kind rule.
static std::vector<int> GroupBoxes(CLocateChar& self, const CLocateInfo& L, int mode, int& groups) {
    const int n = static_cast<int>(L.vecLocateRect.size());
    std::vector<int> group(static_cast<size_t>(n), 0);
    groups = n > 0 ? 1 : 0;
    // A box takes the group of its nearest earlier match or opens a new one, so membership passes
    // along a chain and the ends of a group need not resemble each other. Numbers follow the order
    // in which groups first appear. In mode 3 the size check covers box i alone, so a box within
    // the limits can still join one outside them.
    for (int i = 1; i < n; ++i) {
        const int j = self.ConfirmSameType(L, i, 0, i - 1, mode);
        group[static_cast<size_t>(i)] = j >= 0 ? group[static_cast<size_t>(j)] : groups++;
    }
    return group;
}

// Splits the record into groups without changing it, keeping the box order inside each group.
int CLocateChar::ClusterChar(CRecogInfo& info, std::vector<std::vector<tagRECT>>& boxes,
                             std::vector<std::vector<OCR_RESULT>>& results,
                             std::vector<std::vector<KERNALINDEX>>& indexes, int mode) {
    boxes.clear();
    results.clear();
    indexes.clear();
    const CLocateInfo& L = info.locateInfo;
    int groups = 0;
    const std::vector<int> group = GroupBoxes(*this, L, mode, groups);
    const size_t n = L.vecLocateRect.size();
    // A list that does not match the box count is left out, and its output stays empty.
    // ProcessClusteredChar recognises this by comparing the outer sizes.
    const bool withResults = info.vecResult.size() == n;
    const bool withIndexes = info.vecKernalIndex.size() == n;
    boxes.resize(static_cast<size_t>(groups));
    if (withResults) results.resize(static_cast<size_t>(groups));
    if (withIndexes) indexes.resize(static_cast<size_t>(groups));
    for (size_t i = 0; i < n; ++i) {
        const size_t g = static_cast<size_t>(group[i]);
        boxes[g].push_back(L.vecLocateRect[i]);
        if (withResults) results[g].push_back(info.vecResult[i]);
        if (withIndexes) indexes[g].push_back(info.vecKernalIndex[i]);
    }
    return 1;
}

// Tells whether the zone holds at least two rows, by counting the mode 3 groups whose box count
// lies within the element limits; a maximum of -1 means no upper limit. The boxes themselves are
// not changed.
int CLocateChar::ClusterMRZChar(CLocateInfo& L) {
    int groups = 0;
    const std::vector<int> group = GroupBoxes(*this, L, 3, groups);
    std::vector<int> count(static_cast<size_t>(groups), 0);
    for (int g : group) ++count[static_cast<size_t>(g)];
    int rows = 0;
    for (int c : count)
        if (c >= L.nMinElementNum && (L.nMaxElementNum == -1 || c <= L.nMaxElementNum)) ++rows;
    return rows >= 2 ? 1 : 0;
}

// Integer means, summed in 64 bits so that large coordinates cannot overflow. An empty list gives
// zeros and returns 0.
int CLocateChar::CalculateCc(const std::vector<tagRECT>& boxes, int& width, int& height, int& top, int& bottom) {
    width = height = top = bottom = 0;
    if (boxes.empty()) return 0;
    int64_t w = 0, h = 0, t = 0, b = 0;
    for (const tagRECT& r : boxes) {
        w += W(r);
        h += H(r);
        t += r.top;
        b += r.bottom;
    }
    const int64_t n = static_cast<int64_t>(boxes.size());
    width = static_cast<int>(w / n);
    height = static_cast<int>(h / n);
    top = static_cast<int>(t / n);
    bottom = static_cast<int>(b / n);
    return 1;
}

// Boxes outside the size limits are left out so that specks and joined characters do not distort
// the means used for padding.
int CLocateChar::CalculateCc(const CLocateInfo& L, int& width, int& height, int& top, int& bottom) {
    std::vector<tagRECT> inRange;
    for (const tagRECT& r : L.vecLocateRect)
        if (H(r) >= L.nMinHeight && H(r) <= L.nMaxHeight && W(r) >= L.nMinWidth && W(r) <= L.nMaxWidth)
            inRange.push_back(r);
    return CalculateCc(inRange, width, height, top, bottom);
}

// Picks one group and writes it back as the record's boxes. The largest group wins if it starts
// near the line's first box or reads well; otherwise it is dropped and the next largest is tried.
// Each failed round removes a group, so the loop ends, and a last remaining group is accepted
// without a test.
int CLocateChar::ProcessClusteredChar(CRecogInfo& info, std::vector<std::vector<tagRECT>>& boxes,
                                      std::vector<std::vector<OCR_RESULT>>& results,
                                      std::vector<std::vector<KERNALINDEX>>& indexes) {
    CLocateInfo& L = info.locateInfo;
    const bool withResults = results.size() == boxes.size();
    const bool withIndexes = indexes.size() == boxes.size();
    // Erases the group from all lists in use, so that one group number stays valid for each of
    // them.
    auto drop = [&](size_t g) {
        boxes.erase(boxes.begin() + static_cast<long>(g));
        if (withResults) results.erase(results.begin() + static_cast<long>(g));
        if (withIndexes) indexes.erase(indexes.begin() + static_cast<long>(g));
    };
    if (boxes.size() > 1) {
        // Going from the back keeps the numbers of groups not yet visited valid. Groups of low
        // mean height are noise here, but all of them may go, which then empties the record.
        for (size_t g = boxes.size(); g-- > 0;) {
            int w, h, t, b;
            CalculateCc(boxes[g], w, h, t, b);
            if (h < std::max(L.nMinHeight, 6)) drop(g);
        }
    }
    const int firstLeft = L.vecLocateRect.empty() ? 0 : L.vecLocateRect[0].left;
    const int third = L.imgWork.m_nWidth / 3;
    int chosen = -1;
    for (;;) {
        if (boxes.size() < 2) {
            chosen = boxes.empty() ? -1 : 0;
            break;
        }
        size_t best = 0;
        // The strict comparison lets the earlier group win a tie.
        for (size_t g = 1; g < boxes.size(); ++g)
            if (boxes[g].size() > boxes[best].size()) best = g;
        // In a 900 pixel wide image with the first box at 40, a group starting at 340 is taken at
        // once, while one starting at 341 must prove itself by recognition.
        if (!boxes[best].empty() && boxes[best][0].left - firstLeft <= third) {
            chosen = static_cast<int>(best);
            break;
        }
        // Read the group's boxes one by one in place of the record's boxes.
        std::vector<tagRECT> saved = L.vecLocateRect;
        // GetCharConfidence addresses boxes by their index in the record, so the group has to
        // stand there while it is read, and the saved list must return afterwards.
        L.vecLocateRect = boxes[best];
        int64_t sum = 0;
        for (size_t b = 0; b < boxes[best].size(); ++b) {
            int kernel = -1;
            OCR_RESULT r;
            // A failed reading adds -1 and so pulls the mean down.
            sum += GetCharConfidence(info, static_cast<int>(b), static_cast<int>(b), kernel, r);
        }
        L.vecLocateRect = saved;
        const int64_t count = std::max<int64_t>(static_cast<int64_t>(boxes[best].size()), 1);
        // Integer division makes 80 the real threshold: three boxes summing to 239 give 79 and
        // fail, 240 passes.
        if (sum / count > 79) {
            chosen = static_cast<int>(best);
            break;
        }
        drop(best);
    }
    // No group was left, so the record is emptied to show that nothing was located.
    if (chosen < 0) {
        L.vecLocateRect.clear();
        info.vecResult.clear();
        info.vecKernalIndex.clear();
        return 1;
    }
    L.vecLocateRect = boxes[static_cast<size_t>(chosen)];
    if (withResults && !results.empty()) info.vecResult = results[static_cast<size_t>(chosen)];
    if (withIndexes && !indexes.empty()) info.vecKernalIndex = indexes[static_cast<size_t>(chosen)];
    return 1;
}

// Widens the tight boxes by a few pixels without running over the neighbours or out of the image.
int CLocateChar::ProcessCharPos(CLocateInfo& L) {
    std::vector<tagRECT>& boxes = L.vecLocateRect;
    // Neighbour distances are measured on this copy, because the edges in boxes have already moved
    // for the earlier ones.
    const std::vector<tagRECT> o = boxes;
    int Wm, Hm, Tm, Bm;
    CalculateCc(L, Wm, Hm, Tm, Bm);
    const int n = static_cast<int>(o.size());
    const int IW = L.imgWork.m_nWidth, IH = L.imgWork.m_nHeight;
    for (int j = 0; j < n; ++j) {
        const tagRECT& oj = o[static_cast<size_t>(j)];
        const int l = oj.left, t = oj.top, r = oj.right, b = oj.bottom;
        const int w = r - l, h = b - t;
        tagRECT& box = boxes[static_cast<size_t>(j)];
        // Undersized boxes are not padded, except when the count is exactly the minimum.
        if (h >= L.nMinHeight || n == L.nMinElementNum) {
            if (L.bRemoveLineNoise) {
                box.top = std::max(t - 2, 0);
            } else {
                int p = 2;
                if (w / std::max(h, 1) >= 3)
                    p = 0;
                else if (L.bHeight)
                    p = std::max(std::min(std::max(Hm - h, 2), (L.nMaxHeight - h) / 2), 2);
                box.top = std::max(t - p, 0);
                box.bottom = std::min(b + p, IH - 1);
            }
            const int nh = box.bottom - box.top;
            // Padding that overshoots the maximum by up to a tenth is taken back: to the box's own
            // edges when they lie near the mean ones, else to the mean top and bottom. With a
            // maximum of 40 this covers heights 41 to 44.
            if (nh > L.nMaxHeight && nh <= 1.1 * L.nMaxHeight) {
                if (Tm - oj.top < 11 && std::abs(Bm - oj.bottom) < 11) {
                    box.top = oj.top;
                    box.bottom = oj.bottom;
                } else {
                    box.top = Tm;
                    box.bottom = Bm;
                }
            }
        }
        if (w >= L.nMinWidth || n == L.nMinElementNum) {
            int p = 2;
            if (w * 100 / std::max(h, 1) < 56)
                p = 1;
            else if (L.bWidth)
                p = std::max(std::min(std::max(Wm - w, 2), (L.nMaxWidth - w) / 2), 2);
            const bool last = j == n - 1;
            if (!(L.bSpace && L.bWidth) || n < 3) {
                // The left edge stops nMinSpace after the previous box but does not move right of
                // where it was. With left 50, padding 2, previous right 47 and nMinSpace 2 it
                // becomes 49; with previous right 52 it stays 50.
                box.left = j == 0 ? std::max(l - p, 0)
                                  : std::min(l, std::max(o[static_cast<size_t>(j - 1)].right + L.nMinSpace, l - p));
                box.right = last ? std::min(r + p, IW - 1)
                                 : std::max(r, std::min(r + p, o[static_cast<size_t>(j + 1)].left - L.nMinSpace));
            } else {
                if (j == 0) {
                    // The first box has no left neighbour, so the gap between the next two boxes
                    // stands in for it. Nearly equal gaps are forced into the branch that uses the
                    // full padding.
                    const int gR = o[1].left - r;
                    int gL = o[2].left - o[1].right;
                    if (std::abs(gL - gR) < 6) gL = gR + 1;
                    box.left = gL < gR ? std::max(l - 2, 0) : std::max(l - std::max(p, 2), 0);
                } else {
                    // For the last box, the gap before the previous box stands in for the missing
                    // right one.
                    int gR, gL = l - o[static_cast<size_t>(j - 1)].right;
                    if (last) {
                        gR = o[static_cast<size_t>(j - 1)].left - o[static_cast<size_t>(j - 2)].right;
                        if (std::abs(gL - gR) < 6) gL = gR + 1;
                    } else {
                        gR = o[static_cast<size_t>(j + 1)].left - r;
                    }
                    // The side with the larger gap may take more padding, but no more than the
                    // gaps differ. Gaps of 12 left and 4 right with padding 6 move the left edge
                    // by 6; gaps of 5 and 12 move it by 2.
                    p = std::max(std::min(p, std::abs(gR - gL)), 2);
                    const int prev = o[static_cast<size_t>(j - 1)].right + L.nMinSpace;
                    box.left = gL < gR ? std::min(l, std::max(prev, l - 2)) : std::min(l, std::max(l - p, prev));
                }
                box.right = last ? std::min(r + 2, IW - 1)
                                 : std::max(r, std::min(r + 2, o[static_cast<size_t>(j + 1)].left - L.nMinSpace));
            }
        }
    }
    return 0;
}

// Values of nSmooth other than 1 and 2 leave the boxes alone.
int CLocateChar::SmoonthBlock(CLocateInfo& L) {
    if (L.nSmooth == 1) FilterMedian(L);
    if (L.nSmooth == 2) FilterLinearFitting(L);
    return 0;
}

// Pulls in tops and bottoms that stick out beyond both neighbours. Boxes can shrink but not grow,
// and the first and last are left alone. Tops 10, 4, 12 turn the 4 into 10, while 10, 15, 12 keep
// the 15. The work is done in place, so the left neighbour is already smoothed.
int CLocateChar::FilterMedian(CLocateInfo& L) {
    std::vector<tagRECT>& b = L.vecLocateRect;
    if (b.size() < 3) return 0;
    for (size_t i = 1; i + 1 < b.size(); ++i) {
        b[i].top = std::max(b[i].top, mid(b[i].top, b[i - 1].top, b[i + 1].top));
        b[i].bottom = std::min(b[i].bottom, mid(b[i].bottom, b[i - 1].bottom, b[i + 1].bottom));
    }
    return 0;
}

// Lowers tops that stick up above a line fitted through the tops of the boxes of ordinary height.
// Bottoms are not touched, and without three such boxes nothing changes.
int CLocateChar::FilterLinearFitting(CLocateInfo& L) {
    std::vector<tagRECT>& b = L.vecLocateRect;
    if (b.size() < 3) return 0;
    int64_t sum = 0;
    int tall = 0;
    for (const tagRECT& r : b)
        if (H(r) > 20) {
            sum += H(r);
            ++tall;
        }
    if (tall == 0) return 0;
    const int hm = static_cast<int>(sum / tall);
    // With a mean of 30 the fit takes heights 24 to 36; from a mean of 40 on the tolerance stays
    // at 8.
    const int d = std::min(hm / 5, 8);
    std::vector<tagRECT> fit;
    for (const tagRECT& r : b)
        if (H(r) >= hm - d && H(r) <= hm + d) fit.push_back(r);
    if (fit.size() < 3) return 0;
    float isYOfX = 0, intercept = 0, slope = 0;
    if (!makeLine(fit, 0, isYOfX, intercept, slope)) return 0;
    for (tagRECT& r : b) {
        const int cx = static_cast<int>((static_cast<int64_t>(r.left) + r.right) / 2);
        // The maximum lets a top move down to the line but not up to it.
        r.top = std::max(r.top, static_cast<int>(intercept + slope * static_cast<float>(cx)));
    }
    return 0;
}

void CLocateChar::FilterGauss(std::vector<int>& out, std::vector<int>& in, float sigma) {
    SmoothSequenceGauss(out, in, sigma);
}

// Median of three: mid(10, 4, 12) is max(4, min(10, 12)) = 10.
int CLocateChar::mid(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// Equal boxes compare as false both ways, as a sort requires.
bool CLocateChar::CompareCcInfo(const tagRECT& a, const tagRECT& b) {
    return a.left < b.left || (a.left == b.left && a.right < b.right);
}

bool CLocateChar::CompareResultInfo(OCR_RESULT a, OCR_RESULT b) { return CompareCcInfo(a.rc, b.rc); }

}  // namespace libPelvarodinex
