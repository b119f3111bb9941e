// Card sides found from the printed text: lines that run beside a text
// column or row at a character-sized distance, and the right side by the
// card's proportion.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "crop/still/CloudGeneral.h"

namespace {

tagPOINT P1(const LIINE_INFO& l) { return tagPOINT{l.x1, l.y1}; }
tagPOINT P2(const LIINE_INFO& l) { return tagPOINT{l.x2, l.y2}; }

float Distance(tagPOINT p, tagPOINT q) {
    // Widening to double before the subtraction keeps the differences and their squares from
    // overflowing int.
    const double dx = static_cast<double>(p.x) - q.x, dy = static_cast<double>(p.y) - q.y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

tagPOINT Cross(const LIINE_INFO& a, const LIINE_INFO& b) {
    return CCloudGeneral::GetCrossPoint(P1(a), P2(a), P1(b), P2(b));
}

}  // namespace

// Appends the boxes whose longer side is close to the commonest sizes, so that mostly characters
// remain. The list is not cleared here. An empty image, another bit depth or no size shared by two
// boxes leaves it as it was.
void CCloudGeneral::GetValidCc(CRawImage& bin, std::vector<tagRECT>& cc) {
    if (bin.IsEmpty() || bin.m_nBitCount != 1) return;
    std::vector<tagRECT> boxes(10000);
    int count = static_cast<int>(boxes.size());
    if (!bin.GetConnectedComponent(10, boxes.data(), count) || count <= 0) return;
    boxes.resize(static_cast<size_t>(count));
    const int span = std::max(bin.m_nWidth, bin.m_nHeight);
    std::vector<int> votes(static_cast<size_t>(span) + 1, 0);
    auto size = [](const tagRECT& r) { return std::max(r.right - r.left, r.bottom - r.top); };
    // Boxes of at most 7 pixels both ways cast no vote, yet they count towards `enough` and may
    // still pass the final size band.
    for (const tagRECT& r : boxes)
        if (r.right - r.left > 7 || r.bottom - r.top > 7) ++votes[static_cast<size_t>(std::min(size(r), span))];

    int lowest = -1, highest = -1, sum = 0;
    const int enough = static_cast<int>(0.9 * count);
    for (int round = 0; round < 5; ++round) {
        int pick = -1;
        // A size needs two votes to be picked, and the strict comparison gives a tie to the
        // smaller size. The pick is zeroed below so that the next round finds another.
        for (int s = 0; s <= span; ++s)
            if (votes[static_cast<size_t>(s)] > 1 && (pick < 0 || votes[static_cast<size_t>(s)] > votes[static_cast<size_t>(pick)]))
                pick = s;
        if (pick < 0) break;
        lowest = lowest < 0 ? pick : std::min(lowest, pick);
        highest = std::max(highest, pick);
        sum += votes[static_cast<size_t>(pick)];
        if (sum > enough) break;
        votes[static_cast<size_t>(pick)] = 0;
    }
    if (lowest < 0) return;
    // Picks of 30 and 42 keep boxes of 10 to 62 pixels, provided the image's longer side is at
    // least 63.
    const int lo = std::max(5, lowest - 20), hi = std::min(highest + 20, span - 1);
    for (const tagRECT& r : boxes)
        if (size(r) >= lo && size(r) <= hi) cc.push_back(r);
}

// Refills `near` with the boxes whose centre lies within the line's extent and a short reach away:
// right of or below it for side 0, left of or above it otherwise. The reach grows with each box's
// own size, so larger print may stand further off.
int CCloudGeneral::GetNearRectCount(const LIINE_INFO& line, const std::vector<tagRECT>& cc, int side,
                                    std::vector<tagRECT>& near) {
    near.clear();
    const int x1 = line.x1, y1 = line.y1, x2 = line.x2, y2 = line.y2;
    const int minX = std::min(x1, x2), maxX = std::max(x1, x2);
    const int minY = std::min(y1, y2), maxY = std::max(y1, y2);
    // Dividing by the longer extent keeps k between -1 and 1, so a nearly vertical line causes no
    // huge slope.
    const bool steep = std::abs(y1 - y2) > std::abs(x1 - x2);
    float k = 0.0f;
    if (x1 != x2 && y1 != y2)
        k = steep ? static_cast<float>(x1 - x2) / static_cast<float>(y1 - y2)
                  : static_cast<float>(y1 - y2) / static_cast<float>(x1 - x2);
    for (const tagRECT& r : cc) {
        const int mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
        const int w = r.right - r.left, h = r.bottom - r.top;
        bool hit;
        if (x1 == x2) {
            hit = my >= minY && my <= maxY && (side == 0 ? x1 < mx && mx <= x1 + 2 * w : x1 - 2 * w <= mx && mx < x1);
        } else if (y1 == y2) {
            hit = mx >= minX && mx <= maxX &&
                  (side == 0 ? y1 < my && my < y1 + 1.5 * h : y1 - 1.5 * h < my && my < y1);
        } else if (steep) {
            if (std::fabs(k) < 1e-5f) {
                hit = my >= minY && my <= maxY && (side == 0 ? x1 < mx && mx < x1 + 2 * w : x1 - 2 * w < mx && mx < x1);
            } else {
                // The line's x at the height of the box centre. From (100,0) to (110,200) k is
                // 0.05, so at my = 100 v is 105, and a 20 x 30 box on side 0 needs its centre x
                // between 105 and 155.
                const float v = static_cast<float>(x1) + k * static_cast<float>(my - y1);
                hit = my >= minY && my <= maxY &&
                      (side == 0 ? v < mx && mx < v + w + h : v - w - h < mx && mx < v);
            }
        } else if (std::fabs(k) < 1e-5f) {
            hit = mx >= minX && mx <= maxX &&
                  (side == 0 ? y1 < my && my < y1 + 1.5 * h : y1 - 1.5 * h < my && my < y1);
        } else {
            const float v = static_cast<float>(y1) + k * static_cast<float>(mx - x1);
            hit = mx >= minX && mx <= maxX && (side == 0 ? v < my && my < v + w + h : v - w - h < my && my < v);
        }
        if (hit) near.push_back(r);
    }
    return static_cast<int>(near.size());
}

// Answers 0 with one set of corners, 1 for a bitmap that is not 1-bit, 3 without a top, 4 without
// a bottom, and 2 when the left or right side fails. The index order stands for position: V must
// run left to right and H top to bottom.
int CCloudGeneral::FindJapDriveFourCross(std::vector<LIINE_INFO>& H, std::vector<LIINE_INFO>& V, CRawImage& bin,
                                         std::vector<FOUR_POINTS>& out) {
    out.clear();
    if (bin.m_nBitCount != 1) return 1;
    std::vector<tagRECT> cc, near;
    GetValidCc(bin, cc);
    const int maxY = bin.m_nHeight - 1;

    // Left: the first column with text on its right, then a parallel line
    // a character-sized step further out.
    size_t L = V.size();
    int a = 0;
    for (size_t i = 0; i < V.size(); ++i) {
        const int n = GetNearRectCount(V[i], cc, 0, near);
        if (n <= 5) continue;
        int64_t sum = 0;
        for (const tagRECT& r : near) sum += r.right - r.left;
        // Mean character width; n is at least 6 here, so the division is safe.
        a = static_cast<int>(sum / n);
        L = i;
        break;
    }
    if (L == V.size()) return 2;
    LIINE_INFO left = V[L];
    bool found = false;
    for (size_t j = L; j-- > 0;) {
        const int d = CalcParallelLinesDist(V[j], V[L], 8);
        // With a = 20 this accepts distances of 11 to 59. A refused pair (INT_MAX) fails the upper
        // bound.
        if (d > a / 2 && d < 3 * a) {
            left = V[j];
            found = true;
            break;
        }
    }
    if (!found) {
        // Without such a line the text column itself, in a copy, moves out by two character
        // widths, stopping at the image edge.
        left.x1 = std::max(0, left.x1 - 2 * a);
        left.x2 = std::max(0, left.x2 - 2 * a);
    }

    // Top: the first row with text below it.
    size_t T = H.size();
    int b = 0, m = INT_MIN;
    for (size_t i = 0; i < H.size(); ++i) {
        const int n = GetNearRectCount(H[i], cc, 0, near);
        if (n <= 10) continue;
        int64_t sum = 0;
        for (const tagRECT& r : near) {
            sum += r.bottom - r.top;
            // The rightmost text edge under this row, kept to reject right sides that would cut
            // through the text.
            m = std::max(m, static_cast<int>(r.right));
        }
        b = static_cast<int>(sum / n);
        T = i;
        break;
    }
    if (T == H.size()) return 3;
    LIINE_INFO top = H[T];
    found = false;
    for (size_t j = T; j-- > 0;) {
        const int d = CalcParallelLinesDist(H[j], H[T], 3);
        if (d > b / 2 && d < 2 * b) {
            top = H[j];
            found = true;
            break;
        }
    }
    if (!found) {
        top.y1 = std::max(0, top.y1 - b);
        top.y2 = std::max(0, top.y2 - b);
    }

    // Bottom: the last row with text above it.
    size_t B = H.size();
    int c = 0;
    for (size_t i = H.size(); i-- > 0;) {
        const int n = GetNearRectCount(H[i], cc, 1, near);
        if (n <= 9) continue;
        int64_t sum = 0;
        for (const tagRECT& r : near) sum += r.bottom - r.top;
        c = static_cast<int>(sum / n);
        B = i;
        break;
    }
    if (B == H.size()) return 4;
    LIINE_INFO bottom = H[B];
    found = false;
    for (size_t j = B + 1; j < H.size(); ++j) {
        const int d = CalcParallelLinesDist(H[j], H[B], 3);
        if (d > c / 2 && d < 2 * c) {
            bottom = H[j];
            found = true;
            break;
        }
    }
    if (!found) {
        bottom.y1 = std::min(maxY, bottom.y1 + c);
        bottom.y2 = std::min(maxY, bottom.y2 + c);
    }

    // Right: the proportion to the top-bottom distance. Coinciding sides
    // (0) and a refused pair (INT_MAX) leave nothing to measure against.
    const int e = CalcParallelLinesDist(top, bottom, 30);
    if (e == 0 || e == INT_MAX) return 2;
    const int topRight = std::max(top.x1, top.x2), bottomRight = std::max(bottom.x1, bottom.x2);
    float best = 0.000001f;
    size_t right = V.size();
    for (size_t j = V.size(); j-- > 0;) {
        const float ratio = static_cast<float>(CalcParallelLinesDist(V[j], left, 30)) / static_cast<float>(e);
        // For e = 400 the right side must lie 500 to 800 pixels from the left one.
        if (ratio < 1.25f || ratio > 2.0f) continue;
        // More than three characters close on its left mark a line running along text, not the
        // card's edge.
        if (GetNearRectCount(V[j], cc, 1, near) > 3) continue;
        const tagPOINT p = Cross(V[j], top), q = Cross(V[j], bottom);
        // The crossings may fall at most one character height inside the right ends of top, bottom
        // and text.
        if (p.x < topRight - b || p.x < m - b || q.x < bottomRight - b) continue;
        const float pq = Distance(p, q);
        if (pq <= 0.0f) continue;  // top and bottom meet the line at one point
        // The share of the side that the line really covers: 300 pixels drawn over a span of 400
        // score 0.75. On a tie the line met first, the one with the higher index, stays.
        const float score = Distance(P1(V[j]), P2(V[j])) / pq;
        if (score > best) {
            best = score;
            right = j;
        }
    }
    if (right == V.size()) return 2;

    FOUR_POINTS corners{};
    // Corner order is left-top, right-top, left-bottom, right-bottom.
    corners.points[0] = Cross(left, top);
    corners.points[1] = Cross(V[right], top);
    corners.points[2] = Cross(left, bottom);
    corners.points[3] = Cross(V[right], bottom);
    corners.flag = 1;
    out.push_back(corners);
    return 0;
}
