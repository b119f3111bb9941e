/*
 * Locates one or two cards in an image and stores a rectangle, a kind and an angle for each in
 * three parallel member vectors. A pass builds work images, groups the text into boxes and a
 * region, decides between one card and two, then crops each candidate from a key text line,
 * detected straight lines or the text layout of a card back. A last step filters the results by
 * shape, size and overlap. The working image size, key line rectangles and text direction are
 * shared members, so they must be settled before the cropping helpers run.
 */
#include <math.h>

#include <algorithm>
#include <cstdlib>

#include "cardfind/autocrop/AutoCrop.h"
#include "cardfind/autocrop/AutoCropGeometry.h"

using namespace pxautocrop;
using libIPLayout::TextLineInfo;

namespace {
// Width over height of a card, 85/55 when its text runs horizontally and the inverse, 55/85, when
// it runs vertically.
const double kHorCard = 1.5454545454545454;
const double kVerCard = 0.6470588235294118;

// Strict on all four sides: an inner rectangle that shares an edge with the outer one is not
// contained.
bool Contains(const tagRECT& outer, const tagRECT& inner) {
    return inner.left > outer.left && inner.right < outer.right && inner.top > outer.top && inner.bottom < outer.bottom;
}
}  // namespace

// Runs the second pass, with its different work image settings, only if the first leaves no card.
// The result is 1 either way, so a caller has to look at m_vecCardRect to learn whether a card was
// found.
int CAutoCrop::AutoCropIDCard(CRawImage& image) {
    IDCardPass(image, false);
    if (m_vecCardRect.empty()) IDCardPass(image, true);
    return 1;
}

void CAutoCrop::IDCardPass(CRawImage& image, bool second) {
    // Key lines from an earlier pass would otherwise steer the decisions of this one.
    m_vecKeyLineRects.clear();
    CRawImage gray, binary;
    MakeWorkImages(image, gray, binary, 0, second ? 8 : 6, second);
    // The size comes from the binary work image, not the input. The resize helpers clamp to these
    // members, so they must be set before any cropping.
    m_nImgWidth = binary.m_nWidth;
    m_nImgHeight = binary.m_nHeight;
    const int W = m_nImgWidth, H = m_nImgHeight;
    std::vector<tagRECT> boxes;
    {
        CRawImage copy(binary);
        JudgeTextDirection_IDCard(copy, boxes, m_bHorizontal, true);
    }
    tagRECT R = second ? Rect(0, 0, W, H) : Rect(0, 0, W - 1, H - 1);
    CalTextLineRegion(boxes, R, m_bHorizontal, true);

    // When split is true two cards lie one above the other and the cut is horizontal; when false
    // they lie side by side. The IsSingle variants may change it, and may also narrow R, which is
    // why backRect is copied from R only after them.
    bool split = true;
    bool single = second ? IsSingle(boxes, R, m_bHorizontal, split) : IsSingleEx(boxes, R, m_bHorizontal, split);
    const bool key = !m_vecKeyLineRects.empty();
    int back = 0, side = 0;
    tagRECT backRect = R;
    // The first pass skips this search when there is a single card with a key line, because the
    // key line already marks it as a front. In that case back stays 0.
    if (second || !single || !key) back = FindCardBackRegion(binary, R, m_bHorizontal, backRect, side);
    if (!second) m_bHasCardBack = back != 0;

    std::vector<LIINE_INFO> hor, ver;
    DetectLine(gray, hor, ver, 0.3);

    if (single) {
        // Tells PostProcessByRegion whether the crop is certain enough to be kept whatever its
        // proportions.
        bool d1;
        bool front = second ? back == 0 : (back == 0 || key);
        if (front) d1 = AccurateCrop(binary, boxes, R, hor, ver, m_bHorizontal, true, 0, 0) != 0;
        else d1 = AccurateCropBackCard(image, backRect, hor, ver, side, 0, 0) != 0;
        PostProcessByRegion(d1, false);
        return;
    }

    // Cuts the region through its centre. For R from 0 to 400 in y and split true, the halves
    // cover 0 to 200 and 200 to 400.
    const int middle = split ? CentreY(R) : CentreX(R);
    tagRECT half1 = split ? Rect(R.left, R.top, R.right, middle) : Rect(R.left, R.top, middle, R.bottom);
    tagRECT half2 = split ? Rect(R.left, middle, R.right, R.bottom) : Rect(middle, R.top, R.right, R.bottom);
    // Starts from the plain halves, which are then passed to CalRegionPos together with the text
    // boxes.
    tagRECT text1 = half1, text2 = half2;
    CalRegionPos(boxes, half1, m_bHorizontal, text1);
    CalRegionPos(boxes, half2, m_bHorizontal, text2);
    auto front = [&](const tagRECT& t) { return AccurateCrop(binary, boxes, t, hor, ver, m_bHorizontal, false, 0, 0) != 0; };
    auto backCard = [&]() { return AccurateCropBackCard(image, backRect, hor, ver, side, 0, 0) != 0; };
    bool d1 = false, d2 = false;
    if (!key && back) {
        // Without a key line, the position of the back decides. If it spans 0 to 300, t is 100: a
        // middle between 100 and 200 runs through the back, so that is the only card. A middle up
        // to 100 puts the back in the second half, so the first is cropped as a front. From 200 on
        // it is the other way round.
        int start = split ? backRect.top : backRect.left;
        int end = split ? backRect.bottom : backRect.right;
        int t = (end - start) / 3;
        if (middle > start + t && middle < end - t) {
            d1 = backCard();
        } else if (middle < end - t) {
            d1 = front(text1);
            d2 = backCard();
        } else {
            d1 = backCard();
            d2 = front(text2);
        }
    } else if (key && back) {
        // The half that strictly contains the centre of the key line is the front and the other is
        // the back. If neither contains it, the same back rectangle is pushed twice and
        // PostProcessByRegion reduces the pair to one at most.
        const tagRECT& k = m_vecKeyLineRects[0];
        d1 = StrictlyInside(CentreX(k), CentreY(k), text1) ? front(text1) : backCard();
        d2 = StrictlyInside(CentreX(k), CentreY(k), text2) ? front(text2) : backCard();
    } else {
        d1 = front(text1);
        d2 = front(text2);
    }
    PostProcessByRegion(d1, d2);
}

// Decides from box counts whether the region holds one card, which is the answer whenever there is
// doubt. Two cards need an elongated region and enough boxes in both halves. With horizontal text,
// a region 100 wide and 130 high has a ratio of 1.3, above 1.26, and is split if at least 4 boxes
// are centred in each half.
bool CAutoCrop::IsSingleEx(std::vector<tagRECT>& boxes, tagRECT& R, bool horizontal, bool& split) {
    // Returns before split is written, so the caller must have initialised it.
    if (boxes.size() < 10 || Width(R) < m_nTextLineWidth || Height(R) < m_nTextLineHeight) return true;
    split = true;
    const double w = Width(R), h = Height(R);
    if (w <= 0 || h <= 0) return true;
    const int cx = CentreX(R), cy = CentreY(R);
    int upper = 0, lower = 0, left = 0, right = 0;
    // A box centred exactly on a dividing line counts as upper or left.
    for (const tagRECT& b : boxes) {
        (CentreY(b) <= cy ? upper : lower)++;
        (CentreX(b) <= cx ? left : right)++;
    }
    if (horizontal) {
        if (h / w > 1.26) return !(upper >= 4 && lower >= 4);
        // Side by side cards with horizontal text make a very wide region, so the limit is 3 here,
        // and 6 boxes are wanted on each side.
        if (w / h > 3) {
            if (left >= 6 && right >= 6) {
                split = false;
                return false;
            }
            return true;
        }
        return true;
    }
    // For vertical text the two ratio limits trade places: stacked cards need a height above three
    // times the width, side by side cards only a width above 1.26 times the height.
    if (h / w > 3) return !(upper >= 6 && lower >= 6);
    if (w / h > 1.26) {
        if (left >= 6 && right >= 6) {
            split = false;
            return false;
        }
        return true;
    }
    return true;
}

// Picks a test by the shape of the region. Clearly elongated regions go to IsRegionValid, which
// looks for text in both halves, and the shapes in between go to IsCrossCorner, which looks for
// text in opposite corners. Both answer true for two cards, hence the negations. R is a reference,
// and IsRegionValid can shrink it to the occupied half.
bool CAutoCrop::IsSingle(std::vector<tagRECT>& boxes, tagRECT& R, bool horizontal, bool& split) {
    const int w = Width(R), h = Height(R);
    if (std::max(w, h) < std::min(m_nMinCardWidth, m_nMinCardHeight)) return true;
    if (w <= 0 || h <= 0) return true;
    split = true;
    const bool key = !m_vecKeyLineRects.empty();
    const float wh = static_cast<float>(w) / static_cast<float>(h);
    const float hw = static_cast<float>(h) / static_cast<float>(w);
    if (!horizontal) {
        if (wh > 1) {
            split = false;
            return !IsRegionValid(boxes, R, split);
        }
        if (wh < 0.44f) {
            // Without a key line k merely refers to R, and the key test in the condition keeps it
            // from being used.
            const tagRECT& k = key ? m_vecKeyLineRects[0] : R;
            // A key line that crosses the middle would be cut in two by a split, so the region
            // must be one card.
            if (key && CentreY(R) > k.top && CentreY(R) < k.bottom) return true;
            return !IsRegionValid(boxes, R, split);
        }
        return !IsCrossCorner(boxes, R, split);
    }
    if (hw > 1) return !IsRegionValid(boxes, R, split);
    // Height below 0.44 of the width, such as 100 by 250 with a ratio of 0.4, suggests cards side
    // by side, so the cut becomes vertical.
    if (hw < 0.44f) {
        split = false;
        const tagRECT& k = key ? m_vecKeyLineRects[0] : R;
        if (key && CentreX(R) > k.left && CentreX(R) < k.right) return true;
        return !IsRegionValid(boxes, R, split);
    }
    return !IsCrossCorner(boxes, R, split);
}

// Detects two cards placed diagonally by measuring how much box area falls into each quarter of
// the region. It returns true only if the two fullest quarters are opposite each other and hold
// nearly all the text. The direction of the cut is then reported through split.
bool CAutoCrop::IsCrossCorner(std::vector<tagRECT>& boxes, tagRECT R, bool& split) {
    if (boxes.size() < 2) return false;
    split = true;
    const int cx = CentreX(R), cy = CentreY(R);
    // Order is top left, top right, bottom left, bottom right. Diagonal partners therefore have
    // indices that add up to 3, which the final test relies on.
    const tagRECT quarter[4] = {Rect(R.left, R.top, cx, cy), Rect(cx, R.top, R.right, cy), Rect(R.left, cy, cx, R.bottom),
                                Rect(cx, cy, R.right, R.bottom)};
    int64_t total = 0, sum[4] = {0, 0, 0, 0};
    int straddleX = 0, straddleY = 0;
    for (const tagRECT& b : boxes) {
        total += Area(b);
        for (int q = 0; q < 4; ++q) sum[q] += OverlapArea(b, quarter[q]);
        if (b.left < cx && cx < b.right) ++straddleX;
        if (b.top < cy && cy < b.bottom) ++straddleY;
    }
    int ia = 0;
    for (int q = 1; q < 4; ++q)
        if (sum[q] > sum[ia]) ia = q;
    // Starts at any quarter other than ia, so that the search below yields the second largest and
    // never the largest again.
    int ib = ia == 0 ? 1 : 0;
    for (int q = 0; q < 4; ++q)
        if (q != ia && sum[q] > sum[ib]) ib = q;
    const int64_t a = sum[ia], b = sum[ib];
    // With a total of 1000 and quarters of 500 and 400, the rest is 100: 400 exceeds 200 and 900
    // exceeds 850, so the pair passes if it is diagonal. The factor of two rejects a weak second
    // quarter.
    bool crossing = b > 2 * (total - a - b) && a + b > 85 * total / 100 && ia + ib == 3;
    // More boxes cross the horizontal centre line than the vertical one, so cutting side by side
    // damages less text.
    if (crossing && straddleY > straddleX) split = false;
    return crossing;
}

// Returns true if both halves hold at least two boxes. Otherwise it returns false and usually
// narrows R to one half, but a false from the key line test leaves R as it was.
bool CAutoCrop::IsRegionValid(std::vector<tagRECT>& boxes, tagRECT& R, bool split) {
    const int w = Width(R), h = Height(R);
    // This test applies only when the cut runs parallel to the text: stacked halves with
    // horizontal text or side by side halves with vertical text.
    if (!m_vecKeyLineRects.empty() && split == m_bHorizontal) {
        const tagRECT K = m_vecKeyLineRects[0];
        std::vector<tagRECT> sorted = boxes;
        int neighbour = 0;
        if (split) {
            // Sorting by top allows the loop to stop at the first box that starts below the key
            // line.
            std::sort(sorted.begin(), sorted.end(), [](const tagRECT& a, const tagRECT& b) { return a.top < b.top; });
            for (const tagRECT& b : sorted) {
                if (b.top > K.bottom) break;
                // The key line may itself be among the boxes and is recognised by its top left
                // corner.
                if (b.left == K.left && b.top == K.top) continue;
                // Looks for a box on the same rows as the key line, over a quarter of its width
                // and under 1.5 times its height. The last match wins: 4 means it starts further
                // left, 2 means it does not.
                if (b.bottom >= K.top && Width(b) > Width(K) / 4.0 && Height(b) < 1.5 * Height(K))
                    neighbour = b.left < K.left ? 4 : 2;
            }
            const int k = CentreY(K), c = CentreY(R);
            // A key line near the middle with a neighbour on the matching side means one card. For
            // R from 0 to 400, neighbour 2 needs a key centre above 100 and below 200, and
            // neighbour 4 one above 200 and below 300.
            if ((neighbour == 2 && k < c && k > R.top + h / 4) || (neighbour == 4 && k > c && k < R.top + 3 * h / 4))
                return false;
        } else {
            std::sort(sorted.begin(), sorted.end(), [](const tagRECT& a, const tagRECT& b) { return a.left < b.left; });
            for (const tagRECT& b : sorted) {
                if (b.left > K.right) break;
                if (b.left == K.left && b.top == K.top) continue;
                if (b.right >= K.left && Height(b) > Height(K) / 4.0 && Width(b) < 1.5 * Width(K))
                    neighbour = b.top < K.top ? 1 : 3;
            }
            const int k = CentreX(K), c = CentreX(R);
            if ((neighbour == 1 && k < c && k > R.left + w / 4) || (neighbour == 3 && k > c && k < R.left + 3 * w / 4))
                return false;
        }
    }
    const int middle = split ? CentreY(R) : CentreX(R);
    int first = 0, second = 0;
    for (const tagRECT& b : boxes) ((split ? CentreY(b) : CentreX(b)) < middle ? first : second)++;
    if (first > 1 && second > 1) return true;
    tagRECT half = R;
    // The first half is kept if it has two boxes or more, otherwise the second, even when that one
    // is nearly empty too.
    if (first > 1) (split ? half.bottom : half.right) = middle;
    else (split ? half.top : half.left) = middle;
    R = half;
    CalRegionPos(boxes, half, m_bHorizontal, R);
    return false;
}

// Looks for the text pattern of a card back: first two similar short lines, then a single title of
// five evenly spaced blocks. Returns 1 only if a resize ran and left a nonzero side. side is not
// reset here, so the caller has to pass 0 for the title search to be reached.
int CAutoCrop::FindCardBackRegion(CRawImage& binary, tagRECT R, bool horizontal, tagRECT& backRect, int& side) {
    backRect = R;
    if (m_vecTextLine.empty()) return 0;
    std::vector<tagRECT> listA;
    std::vector<const TextLineInfo*> listB;
    for (const TextLineInfo& line : m_vecTextLine) {
        const tagRECT& b = line.m_rcLine;
        // Lines within 10 pixels of the image border are ignored.
        if (!(b.left > 10 && b.right < binary.m_nWidth - 10 && b.top > 10 && b.bottom < m_nImgHeight - 10)) continue;
        size_t n = line.m_vecBlocks.size();
        if (n == 3 || n == 4) listA.push_back(b);
        else if (n == 5 || n == 6) listB.push_back(&line);
    }
    bool ran = false;
    if (listA.size() >= 2) {
        auto keyOf = [horizontal](const tagRECT& r) { return horizontal ? r.left : r.top; };
        std::stable_sort(listA.begin(), listA.end(),
                         [&](const tagRECT& a, const tagRECT& b) { return keyOf(a) < keyOf(b); });
        for (size_t i = 0; i < listA.size() && !ran; ++i) {
            for (size_t j = i + 1; j < listA.size() && !ran; ++j) {
                const tagRECT &a = listA[i], &b = listA[j];
                // The list is sorted by this key, so once the gap exceeds 9 pixels no later line
                // can match either.
                if (keyOf(b) - keyOf(a) > 9) break;
                if (std::abs(Height(a) - Height(b)) >= 10 || std::abs(Width(a) - Width(b)) >= 10) continue;
                bool match;
                if (horizontal)
                    match = std::abs(a.top - b.top) < std::min(Width(a), Width(b)) &&
                            std::abs(CentreY(a) - CentreY(b)) > 2 * std::min(Height(a), Height(b));
                else
                    match = std::abs(a.left - b.right) < std::min(Height(a), Height(b)) &&
                            std::abs(CentreX(a) - CentreX(b)) > 2 * std::min(Width(a), Width(b));
                if (!match) continue;
                bool aFirst = horizontal ? a.top <= b.top : a.left <= b.left;
                // The upper or left line has to go first, because the card size is computed from
                // the far edge of the second minus the near edge of the first.
                CardBackResizeRegion(aFirst ? a : b, aFirst ? b : a, horizontal, side, backRect);
                // Ends both loops, so the first matching pair decides even if the resize reports
                // side 0.
                ran = true;
            }
        }
    }
    if (!ran && !listB.empty() && side == 0) {
        const TextLineInfo* title = nullptr;
        for (const TextLineInfo* line : listB) {
            if (line->m_vecBlocks.size() != 5) continue;
            std::vector<tagRECT> blocks = line->m_vecBlocks;
            std::sort(blocks.begin(), blocks.end(), [horizontal](const tagRECT& a, const tagRECT& b) {
                return horizontal ? a.left < b.left : a.top < b.top;
            });
            double mean = 0;
            for (const tagRECT& b : blocks) mean += horizontal ? Height(b) : Width(b);
            mean /= 5.0;
            bool even = true;
            for (size_t i = 1; i < blocks.size(); ++i) {
                int gap = horizontal ? blocks[i].left - blocks[i - 1].right : blocks[i].top - blocks[i - 1].bottom;
                // Each gap must lie between half the mean block thickness and the whole of it. For
                // blocks averaging 20 pixels that means gaps of 10 to 20.
                if (gap < mean / 2 || gap > mean) even = false;
            }
            // Among several even lines the tallest becomes the title.
            if (even && (!title || Height(line->m_rcLine) > Height(title->m_rcLine))) title = line;
        }
        if (title) {
            const tagRECT T = title->m_rcLine;
            const int thick = horizontal ? Height(T) : Width(T);
            bool rejected = false;
            // Rejects the title if a wider or taller line is centred within its extent and starts
            // no more than three thicknesses away. The title cannot reject itself, because the
            // size comparison is strict.
            for (const TextLineInfo& line : m_vecTextLine) {
                const tagRECT& b = line.m_rcLine;
                int start = horizontal ? b.top : b.left;
                // Leaving the loop here presumes that m_vecTextLine is ordered by top for
                // horizontal text and by left for vertical text.
                if (start > (horizontal ? T.bottom : T.right) + 3 * thick) break;
                int c = horizontal ? CentreX(b) : CentreY(b);
                bool within = horizontal ? c >= T.left && c <= T.right : c >= T.top && c <= T.bottom;
                if (within && start >= (horizontal ? T.top : T.left) - 3 * thick &&
                    (Width(b) > Width(T) || Height(b) > Height(T))) {
                    rejected = true;
                    break;
                }
            }
            if (!rejected) {
                CardBackResizeRegion(T, horizontal, side, backRect);
                ran = true;
            }
        }
    }
    return ran && side != 0 ? 1 : 0;
}

// Derives the whole card from two short lines. Their joint span gives the card size, larger text
// or their place in the region gives the side, and the side tells which card corner to anchor to.
// side ends up as 0 if no side fits or the result strays too far from the old region.
void CAutoCrop::CardBackResizeRegion(const tagRECT& A, const tagRECT& B, bool horizontal, int& side, tagRECT& region) {
    const int W = m_nImgWidth, H = m_nImgHeight;
    const tagRECT R = region;
    int o, r;
    if (horizontal) {
        // The span is taken as 10/54 of the short card side. A span of 50 pixels gives o = 270 and
        // r = 425. Multiplying before dividing keeps the integer precision.
        o = (B.bottom - A.top) * 54 / 10;
        r = o * 85 / 54;
    } else {
        r = (B.right - A.left) * 54 / 10;
        o = r * 85 / 54;
    }
    int64_t sumC = 0, big = 0;
    for (const TextLineInfo& line : m_vecTextLine) {
        const tagRECT& b = line.m_rcLine;
        // Only lines of four or more blocks, over twice as high and wide as A, tell where the main
        // text lies relative to the pair.
        if (line.m_vecBlocks.size() >= 4 && Height(b) > 2 * Height(A) && Width(b) > 2 * Width(A)) {
            sumC += horizontal ? CentreY(b) : CentreX(b);
            ++big;
        }
    }
    int s = 0;
    if (horizontal) {
        if (big) s = sumC / big < A.top ? 1 : 3;
        else if (A.right < CentreX(R) && R.top + 2 * o / 3 < (A.bottom + B.bottom) / 2) s = 1;
        else if (CentreX(R) < A.left && (A.top + B.top) / 2 < R.top + o / 3) s = 3;
    } else {
        if (big) s = A.right < sumC / big ? 2 : 4;
        else if (A.bottom < CentreY(R) && (A.left + B.left) / 2 < R.left + r / 3) s = 2;
        else if (CentreY(R) < A.top && R.left + 2 * r / 3 < (A.right + B.right) / 2) s = 4;
    }
    tagRECT n = R;
    switch (s) {
        case 1:
            // The pair sits near the lower left corner. With o = 270 and r = 425 the bottom edge
            // goes 25 pixels below B and the left edge 100 pixels left of A; the opposite edges
            // follow from the card size. Case 3 is the same layout turned by 180 degrees.
            n.bottom = std::min(B.bottom + 5 * o / 54, H - 1);
            n.top = std::max(0, n.bottom - o);
            n.left = std::max(0, A.left - 20 * r / 85);
            n.right = std::min(n.left + r, W - 1);
            break;
        case 3:
            n.right = std::min(A.right + 20 * r / 85, W - 1);
            n.left = std::max(0, n.right - r);
            n.top = std::max(0, A.top - 5 * o / 54);
            n.bottom = std::min(n.top + o, H - 1);
            break;
        case 2:
            // For vertical text o is the long side, so the 20/85 margin applies vertically and the
            // 5/54 margin horizontally. Case 4 turns this layout by 180 degrees.
            n.top = std::max(0, A.top - 20 * o / 85);
            n.bottom = std::min(n.top + o, H - 1);
            n.left = std::max(0, A.left - 5 * r / 54);
            n.right = std::min(n.left + r, W - 1);
            break;
        case 4:
            n.bottom = std::min(B.bottom + 20 * o / 85, H - 1);
            n.top = std::max(0, n.bottom - o);
            n.right = std::min(B.right + 5 * r / 54, W - 1);
            n.left = std::max(0, n.right - r);
            break;
        // n is still R, so the acceptance test passes without a change and side becomes 0.
        default: break;
    }
    // Along the text direction neither edge may move by more than half the card size; a larger
    // jump means the pair was misleading.
    bool accepted = horizontal ? std::abs(n.left - R.left) <= r / 2 && std::abs(n.right - R.right) <= r / 2
                               : std::abs(n.top - R.top) <= o / 2 && std::abs(n.bottom - R.bottom) <= o / 2;
    if (accepted) {
        region = n;
        side = s;
    } else {
        side = 0;
        // On rejection the old region grows by a tenth of the card size per side, so r = 425 adds
        // 42 pixels left and right, as far as the image allows.
        int dx = static_cast<int>(0.1 * r), dy = static_cast<int>(0.1 * o);
        region = Rect(std::max(0, R.left - dx), std::max(0, R.top - dy), std::min(W - 1, R.right + dx),
                      std::min(H - 1, R.bottom + dy));
    }
}

// Derives the card from a single title line and always sets a nonzero side. The title is taken as
// 52/85 of the long card side, and nearby longer lines show which way up the card is.
void CAutoCrop::CardBackResizeRegion(const tagRECT& T, bool horizontal, int& side, tagRECT& region) {
    const int W = m_nImgWidth, H = m_nImgHeight;
    int64_t sumC = 0, near = 0;
    for (const TextLineInfo& line : m_vecTextLine) {
        const tagRECT& b = line.m_rcLine;
        size_t n = line.m_vecBlocks.size();
        // The title has five blocks, so the lower limit of six also keeps it out of its own
        // neighbours.
        if (n < 6 || n > 9 || !(2 * Height(b) > Height(T)) || !(2 * Width(b) > Width(T))) continue;
        bool close = horizontal ? std::abs(CentreY(b) - CentreY(T)) <= 2 * Height(T)
                                : std::abs(CentreX(b) - CentreX(T)) <= 2 * Width(T);
        if (!close) continue;
        sumC += horizontal ? CentreY(b) : CentreX(b);
        ++near;
    }
    tagRECT n = region;
    if (horizontal) {
        // A title 260 pixels wide gives r = 425 and o = 270.
        int r = Width(T) * 85 / 52, o = r * 54 / 85;
        bool up;
        if (near) {
            up = sumC / near < CentreY(T);
        } else {
            up = false;
            for (const TextLineInfo& line : m_vecTextLine) {
                const tagRECT& b = line.m_rcLine;
                if (b.bottom > T.top) continue;
                // With no longer line nearby, a thinner line of four or more blocks directly above
                // the title, at most one title height away, also means side 1.
                if (CentreX(b) >= T.left && CentreX(b) <= T.right && T.top - b.bottom <= Height(T) &&
                    line.m_vecBlocks.size() >= 4 && Height(b) < Height(T))
                    up = true;
            }
        }
        side = up ? 1 : 3;
        if (up) {
            // For side 1 and r = 425, o = 270, the card starts 125 pixels left of the title and 75
            // above it. Side 3 measures the same margins from the opposite corner.
            n.left = std::max(0, T.left - 25 * r / 85);
            n.right = std::min(n.left + r, W - 1);
            n.top = std::max(0, T.top - 15 * o / 54);
            n.bottom = std::min(n.top + o, H - 1);
        } else {
            n.right = std::min(T.right + 25 * r / 85, W - 1);
            n.left = std::max(0, n.right - r);
            n.bottom = std::min(T.bottom + 15 * o / 54, H - 1);
            n.top = std::max(0, n.bottom - o);
        }
    } else {
        int o = Height(T) * 85 / 52, r = o * 54 / 85;
        bool two;
        if (near) {
            two = CentreX(T) < sumC / near;
        } else {
            bool leftLine = false;
            for (const TextLineInfo& line : m_vecTextLine) {
                const tagRECT& b = line.m_rcLine;
                if (b.right > T.left) continue;
                if (CentreY(b) >= T.top && CentreY(b) <= T.bottom && T.left - b.right <= Width(T) &&
                    line.m_vecBlocks.size() >= 4 && Width(b) < Width(T))
                    leftLine = true;
            }
            // A thin line to the left gives side 4, in agreement with the test above, where longer
            // text to the left of the title does so too.
            two = !leftLine;
        }
        side = two ? 2 : 4;
        if (two) {
            n.right = std::min(T.right + 15 * r / 54, W - 1);
            n.left = std::max(0, n.right - r);
            n.bottom = std::min(T.bottom + 8 * o / 85, H - 1);
            n.top = std::max(0, n.bottom - o);
        } else {
            n.left = std::max(0, T.left - 15 * r / 54);
            n.right = std::min(n.left + r, W - 1);
            n.top = std::max(0, T.top - 8 * o / 85);
            n.bottom = std::min(n.top + o, H - 1);
        }
    }
    region = n;
}

// Moves each side of R onto a detected line near it and leaves a side alone if there is none. The
// index order for found, pick and measure is left, top, right, bottom. d sets the search window to
// 1/d of the size inside and outside each edge, and mode 0 takes the nearest line while mode 1
// takes the longest. hc and vc may be null; otherwise they collect weaker candidates for later
// resizing.
void CAutoCrop::LineCrop(tagRECT R, std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, int d, bool widen,
                         int topMode, int sideMode, tagRECT& out, bool found[4], std::vector<LIINE_INFO>* hc,
                         std::vector<LIINE_INFO>* vc) {
    const int w = Width(R), h = Height(R);
    const int D = std::max(m_nImgWidth, m_nImgHeight);
    out = R;
    for (int i = 0; i < 4; ++i) found[i] = false;
    // Index of the chosen line per side and its measure (distance or length).
    int pick[4] = {-1, -1, -1, -1};
    int64_t measure[4] = {D, D, D, D};
    auto choose = [&](int s, int mode, int index, int64_t distance, int64_t length) {
        // In mode 1 the first line is accepted unconditionally, because measure starts at D and a
        // shorter line could not beat it. In mode 0 that same start value acts as the largest
        // distance allowed.
        if (mode == 0 && distance < measure[s]) measure[s] = distance, pick[s] = index;
        else if (mode == 1 && (pick[s] < 0 || length > measure[s])) measure[s] = length, pick[s] = index;
    };
    for (size_t i = 0; i < hor.size(); ++i) {
        const LIINE_INFO& l = hor[i];
        int cx = LineCx(l), cy = LineCy(l);
        if (cx < R.left || cx > R.right || cy < R.top - h / d) continue;
        // Stopping here needs hor sorted by vertical centre, just as the loop below needs ver
        // sorted by horizontal centre.
        if (cy > R.bottom + h / d) break;
        int len = GetLineLength(l);
        if (len > w / 3.0 && hc) hc->push_back(l);
        // A third of the width is enough for a candidate, but an edge needs more than half. With R
        // from 0 to 300 in y and d = 3, centres from -100 to 99 compete for the top and those from
        // 201 to 400 for the bottom.
        if (len > w / 2.0) {
            if (cy < R.top + h / d) choose(1, topMode, static_cast<int>(i), std::abs(cy - R.top), len);
            else if (cy > R.top + (d - 1) * h / d) choose(3, topMode, static_cast<int>(i), std::abs(cy - R.bottom), len);
        }
    }
    for (size_t i = 0; i < ver.size(); ++i) {
        const LIINE_INFO& l = ver[i];
        int cx = LineCx(l), cy = LineCy(l);
        if (cy < R.top || cy > R.bottom || cx < R.left - w / d) continue;
        if (cx > R.right + w / d) break;
        int len = GetLineLength(l);
        // Vertical candidates come only from the outer thirds, so lines through the middle of the
        // card are left out.
        if (len > h / 3.0 && vc && (cx < R.left + w / 3 || cx > R.left + 2 * w / 3)) vc->push_back(l);
        if (len > h / 2.0) {
            if (cx < R.left + w / d) choose(0, sideMode, static_cast<int>(i), std::abs(cx - R.left), len);
            else if (cx > R.left + (d - 1) * w / d) choose(2, sideMode, static_cast<int>(i), std::abs(cx - R.right), len);
        }
    }
    if (pick[1] >= 0) {
        const LIINE_INFO& l = hor[pick[1]];
        out.top = LineCy(l);
        // The ends of a horizontal edge show how far the card reaches sideways. A vertical line
        // found for that side overrides this below, so the horizontal edges have to be applied
        // first.
        if (widen) out.left = std::min(out.left, std::min(l.x1, l.x2)), out.right = std::max(out.right, std::max(l.x1, l.x2));
        found[1] = true;
    }
    if (pick[3] >= 0) {
        const LIINE_INFO& l = hor[pick[3]];
        out.bottom = LineCy(l);
        if (widen) out.left = std::min(out.left, std::min(l.x1, l.x2)), out.right = std::max(out.right, std::max(l.x1, l.x2));
        found[3] = true;
    }
    if (pick[0] >= 0) {
        out.left = LineCx(ver[pick[0]]);
        found[0] = true;
    }
    if (pick[2] >= 0) {
        const LIINE_INFO& l = ver[pick[2]];
        out.right = std::max(l.x1, l.x2);
        found[2] = true;
    }
    if (widen) {
        for (int s : {0, 2}) {
            if (pick[s] < 0) continue;
            const LIINE_INFO& l = ver[pick[s]];
            // Vertical line ends extend the top or bottom only where no horizontal line has fixed
            // it.
            if (!found[1]) out.top = std::min(out.top, std::min(l.y1, l.y2));
            if (!found[3]) out.bottom = std::max(out.bottom, std::max(l.y1, l.y2));
        }
    }
}

// Pushes a front card and returns 1 only when it was built from the key line, which callers treat
// as certain. Otherwise it snaps R to lines, adjusts the shape for the crop type and returns 0,
// whether or not a card was pushed.
int CAutoCrop::AccurateCrop(CRawImage& binary, std::vector<tagRECT>& boxes, tagRECT R, std::vector<LIINE_INFO>& hor,
                            std::vector<LIINE_INFO>& ver, bool horizontal, bool whole, int topMode, int sideMode) {
    (void)binary;
    (void)boxes;
    if (m_nCropType == 0 && !m_vecKeyLineRects.empty()) {
        const tagRECT& k = m_vecKeyLineRects[0];
        // In a two card image the key line belongs to one of the halves, so the other has to take
        // the line based route.
        if (StrictlyInside(CentreX(k), CentreY(k), R)) {
            tagRECT rect = R;
            int kind = 0;
            float angle = 0.0f;
            // The key line supplies size and position first; the detected lines are applied to
            // that estimate afterwards.
            ResizeRegionByID(horizontal, rect, kind, angle);
            ResizeRegionByLine(hor, ver, rect);
            PushCard(rect, kind, angle);
            return 1;
        }
    }
    tagRECT n;
    bool found[4];
    std::vector<LIINE_INFO> hc, vc;
    LineCrop(R, hor, ver, 3, true, topMode, sideMode, n, found, &hc, &vc);
    // A result under a third of the minimum card size is dropped without a push.
    if (Width(n) < m_nMinCardWidth / 3 || Height(n) < m_nMinCardHeight / 3) return 0;
    if (m_nCropType == 0) {
        ResizeRegion(found[0], found[1], found[2], found[3], whole, horizontal, horizontal ? kHorCard : kVerCard, R, n);
        ResizeRegionByCandidateLine(hc, vc, horizontal, kHorCard, R, n, false);
    } else if (m_nCropType == 1 || m_nCropType == 2) {
        const double ratio = 1.6666666666666667;
        ResizeRegion(found[0], found[1], found[2], found[3], whole, horizontal, horizontal ? ratio : 0.6, R, n);
        ResizeRegionByCandidateLine(hc, vc, horizontal, ratio, R, n, false);
        ResizeRegionByRatio(found[0], found[1], found[2], found[3], horizontal, ratio, R, n);
    }
    PushCard(n, 0, m_fAngle);
    return 0;
}

// Snaps the back region to lines in a narrow window of one eighth, since the text layout has
// already placed it. The side code is stored as the kind. The result is always 0, so a back card
// must pass the shape test in PostProcessByRegion.
int CAutoCrop::AccurateCropBackCard(CRawImage& image, tagRECT Q, std::vector<LIINE_INFO>& hor,
                                    std::vector<LIINE_INFO>& ver, int side, int topMode, int sideMode) {
    (void)image;
    tagRECT n;
    bool found[4];
    LineCrop(Q, hor, ver, 8, false, topMode, sideMode, n, found, nullptr, nullptr);
    PushCard(n, side, m_fAngle);
    return 0;
}

// Drops cards with implausible proportions and resolves pairs that are really one card. sure1 and
// sure2 refer to the first and second card pushed and exempt them from the shape test. The three
// result vectors must stay the same length and order, so each change is made to all of them.
void CAutoCrop::PostProcessByRegion(bool sure1, bool sure2) {
    const double e = m_bHorizontal ? kHorCard : kVerCard;
    auto fits = [e](const tagRECT& r) {
        // Treating a height below 1 as 1 avoids a division by zero. With horizontal text, ratios
        // from about 1.25 to 1.85 pass.
        float a = static_cast<float>(static_cast<double>(Width(r)) / std::max(Height(r), 1));
        return std::fabs(a - e) <= 0.3;
    };
    const size_t n = m_vecCardRect.size();
    if (n == 0) return;
    if (n == 1) {
        if (!sure1 && !fits(m_vecCardRect[0])) {
            m_vecCardRect.clear();
            m_vecCardKind.clear();
            m_vecCardAngle.clear();
        }
        return;
    }
    std::vector<tagRECT> rects;
    std::vector<int> kinds;
    std::vector<float> angles;
    for (size_t i = 0; i < n; ++i) {
        bool keep = fits(m_vecCardRect[i]) || (i == 0 && sure1) || (i == 1 && sure2);
        if (!keep) continue;
        rects.push_back(m_vecCardRect[i]);
        kinds.push_back(m_vecCardKind[i]);
        angles.push_back(m_vecCardAngle[i]);
    }
    if (rects.size() == 2) {
        int64_t a0 = Area(rects[0]), a1 = Area(rects[1]);
        int64_t large = std::max(a0, a1), small = std::min(a0, a1);
        // A rectangle without area cannot be a second card.
        bool one = small <= 0 || large / small >= 3 || OverlapArea(rects[0], rects[1]) > small / 2;
        int keep = -1;
        if (one) {
            // A certain card wins over a larger one, and with equal areas the second is kept.
            keep = sure1 ? 0 : sure2 ? 1 : (a0 > a1 ? 0 : 1);
        } else if (!m_vecKeyLineRects.empty() && Contains(rects[0], m_vecKeyLineRects[0]) &&
                   Contains(rects[1], m_vecKeyLineRects[0])) {
            // Both rectangles claim the same key line. If neither is certain, both stay.
            keep = sure1 ? 0 : sure2 ? 1 : -1;
        }
        if (keep >= 0) {
            // The braces copy the chosen element before the assignment replaces the vector's
            // contents, so reading from the same vector is fine.
            rects = {rects[keep]};
            kinds = {kinds[keep]};
            angles = {angles[keep]};
        }
    }
    // A certain second card is moved to the front of the results.
    if (rects.size() == 2 && sure2) {
        std::swap(rects[0], rects[1]);
        std::swap(kinds[0], kinds[1]);
        std::swap(angles[0], angles[1]);
    }
    m_vecCardRect.swap(rects);
    m_vecCardKind.swap(kinds);
    m_vecCardAngle.swap(angles);
}

// Measures the rectangles after index 0, which is the key line as a whole. With fewer than two
// entries all four outputs are 0.
void CAutoCrop::CalIDRegionElem(int& maxHeight, int& maxWidth, int& meanWidth, int& meanHeight) {
    maxHeight = maxWidth = meanWidth = meanHeight = 0;
    if (m_vecKeyLineRects.size() < 2) return;
    int64_t sumW = 0, sumH = 0;
    for (size_t i = 1; i < m_vecKeyLineRects.size(); ++i) {
        const tagRECT& b = m_vecKeyLineRects[i];
        maxHeight = std::max(maxHeight, Height(b));
        maxWidth = std::max(maxWidth, Width(b));
        sumW += Width(b);
        sumH += Height(b);
    }
    const int64_t n = static_cast<int64_t>(m_vecKeyLineRects.size()) - 1;
    meanWidth = static_cast<int>(sumW / n);
    meanHeight = static_cast<int>(sumH / n);
}

// Estimates the tilt from the steps between neighbouring elements of the key line. The result is a
// slope, not degrees, and stays 0 if fewer than two elements have a size close to the mean.
void CAutoCrop::CalIDAngle(bool horizontal, int meanWidth, int meanHeight, float& angle) {
    angle = 0.0f;
    std::vector<tagRECT> kept;
    for (size_t i = 1; i < m_vecKeyLineRects.size(); ++i) {
        const tagRECT& b = m_vecKeyLineRects[i];
        // Elements 10 or more pixels off the mean thickness are left out, as their edges would
        // distort the slope.
        if (horizontal ? std::abs(Height(b) - meanHeight) < 10 : std::abs(Width(b) - meanWidth) < 10) kept.push_back(b);
    }
    if (kept.size() < 2) return;
    std::sort(kept.begin(), kept.end(), [horizontal](const tagRECT& a, const tagRECT& b) {
        return horizontal ? a.left < b.left : a.top < b.top;
    });
    float sum = 0.0f;
    // Image y grows downwards, so a line that rises to the right is positive: bottoms at 100 and
    // 98 with centres 50 apart contribute 0.04. The lower limit of 1 prevents division by zero.
    for (size_t i = 1; i < kept.size(); ++i) {
        const tagRECT &p = kept[i - 1], &q = kept[i];
        if (horizontal)
            sum += static_cast<float>(p.bottom - q.bottom) / static_cast<float>(std::max(CentreX(q) - CentreX(p), 1));
        else
            sum += static_cast<float>(q.left - p.left) / static_cast<float>(std::max(CentreY(q) - CentreY(p), 1));
    }
    angle = sum / static_cast<float>(kept.size());
}

// Builds the card rectangle from the key line alone. Element size gives the card size, and the
// position of the key line within the incoming rect gives the kind, so rect must still hold the
// text region on entry.
void CAutoCrop::ResizeRegionByID(bool horizontal, tagRECT& rect, int& kind, float& angle) {
    kind = 0;
    angle = 0.0f;
    if (m_vecKeyLineRects.empty()) return;
    const tagRECT K = m_vecKeyLineRects[0];
    int maxH, maxW, meanW, meanH;
    CalIDRegionElem(maxH, maxW, meanW, meanH);
    CalIDAngle(horizontal, meanW, meanH, angle);
    const int W = m_nImgWidth, H = m_nImgHeight;
    if (horizontal) {
        // A maximum more than a quarter above the mean is treated as an outlier: with a mean of
        // 20, a maximum of 26 is replaced by 20.
        if (maxH - meanH > meanH / 4.0) maxH = meanH;
        // c is the short side and d the long one. A mean of 18 and a maximum of 20 give c = 360
        // and d = 556.
        int c = (meanH + maxH) * 540 / 57, d = c * 85 / 55;
        // The limit lies two fifths down the region, at 200 for a region from 0 to 500. A key line
        // centred above it gives kind 3, otherwise kind 1.
        if (CentreY(K) < rect.top * 3 / 5 + rect.bottom * 2 / 5) {
            kind = 3;
            rect.top = std::max(1, K.top - 6 * c / 55);
            rect.left = std::max(1, K.left - 10 * d / 85);
        } else {
            kind = 1;
            // The key line lies low on the card here, so with c = 360 the top edge goes 294 pixels
            // above it, against 39 for kind 3.
            rect.top = std::max(1, K.top - 45 * c / 55);
            rect.left = std::max(1, K.left - 30 * d / 85);
        }
        rect.right = std::min(rect.left + d, W - 1);
        rect.bottom = std::min(rect.top + c, H - 1);
    } else {
        if (maxW - meanW > meanW / 4.0) maxW = meanW;
        int c = (meanW + maxW) * 540 / 57, d = c * 85 / 55;
        // Compares doubled centres, which avoids the rounding of a division.
        if (K.left + K.right < rect.left + rect.right) {
            kind = 2;
            rect.top = std::max(1, K.top - 30 * d / 85);
            rect.left = std::max(1, K.left - 6 * c / 55);
            rect.right = std::min(rect.left + c, W - 1);
        } else {
            kind = 4;
            rect.top = std::max(1, K.top - 10 * d / 85);
            // The key line is near the right edge, so the right side is fixed first and the left
            // follows from it.
            rect.right = std::min(K.right + 6 * c / 55, W - 1);
            rect.left = std::max(1, rect.right - c);
        }
        rect.bottom = std::min(rect.top + d, H - 1);
    }
}

// Tells whether a line starts at or below y. A y of 0 or less counts as not found.
int CAutoCrop::FindTaiWanTextLine_x(std::vector<TextLineInfo>& lines, int y) {
    if (y <= 0) return 0;
    for (const TextLineInfo& line : lines)
        if (line.m_rcLine.top >= y) return 1;
    return 0;
}

// Takes the widest line as the reference, requires more text well below it, and then trims rect
// around it. rect is untouched when 0 is returned.
int CAutoCrop::CalTaiWanIDRegion(std::vector<TextLineInfo>& lines, tagRECT& rect) {
    if (lines.empty()) return 0;
    std::vector<TextLineInfo> sorted = lines;
    std::stable_sort(sorted.begin(), sorted.end(), [](const TextLineInfo& a, const TextLineInfo& b) {
        return Width(a.m_rcLine) > Width(b.m_rcLine);
    });
    tagRECT L = sorted[0].m_rcLine;
    if (sorted.size() >= 2) {
        const tagRECT &a = sorted[0].m_rcLine, &b = sorted[1].m_rcLine;
        int overlap = std::min(a.right, b.right) - std::max(a.left, b.left);
        // If the two widest lines share over 40 percent of the narrower width, the taller one
        // becomes the reference, and the second wins a tie.
        if (overlap > 0.4 * std::min(Width(a), Width(b))) L = Height(b) >= Height(a) ? b : a;
    }
    const int c = Height(L), bottom = L.bottom;
    // The nearer limit is the one that counts in practice: a line has to start at least 3.5
    // reference heights below.
    if (!FindTaiWanTextLine_x(lines, bottom + 6 * c) && !FindTaiWanTextLine_x(lines, static_cast<int>(bottom + 3.5 * c)))
        return 0;
    const int m = CentreX(L);
    // Each side can only move inwards. A reference 200 wide and 20 high, centred at 300, limits
    // the left to 100, the right to 630 and the bottom to 120 below the line.
    rect.left = std::max(rect.left, m - Width(L));
    rect.right = std::min(rect.right, static_cast<int>(m + 1.6 * Width(L) + 10));
    rect.top = std::max(rect.top, L.top - c + 10);
    rect.bottom = std::min(rect.bottom, L.bottom + 6 * c);
    return 1;
}

// Only mode 1 is handled; any other mode returns 0 and leaves rect as it is.
int CAutoCrop::FindRegion(std::vector<TextLineInfo>& lines, tagRECT& rect, int mode) {
    if (mode != 1 || lines.empty()) return 0;
    return CalTaiWanIDRegion(lines, rect);
}
