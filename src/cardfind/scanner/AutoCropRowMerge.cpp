// Auto-crop operations no caller of the library reaches: the vehicle
// licence's back-side region, the merger of text lines on one row and the
// block statistics it uses.
#include <math.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "cardfind/autocrop/AutoCrop.h"
#include "cardfind/autocrop/AutoCropGeometry.h"

using libIPLayout::TextLineInfo;

// Starts rect at the whole image, then hands it first to the line-based step and then to the
// box-based one. Returns 0 with rect untouched when there are no pixels or no boxes, otherwise 1
// whatever the later steps find.
int CAutoCrop::AutoCalVLCardBackRect(CRawImage& gray, std::vector<tagRECT>& boxes, tagRECT& rect) {
    if (!gray.HasPixels() || boxes.empty()) return 0;
    rect = pxautocrop::Rect(0, 0, gray.m_nWidth, gray.m_nHeight);
    std::vector<LIINE_INFO> hor, ver;
    DetectLine(gray, hor, ver, 0.3);
    MergeLine(hor, ver);
    CalVLTextLineRegion(hor, ver, boxes, rect, true, true);
    CalSingleRegion(gray, boxes, rect, true);
    return 1;
}

double CAutoCrop::CalLineAllBlockAverWidth(const TextLineInfo& line) {
    if (line.m_vecBlocks.empty()) return 0.0;
    double sum = 0;
    for (const tagRECT& b : line.m_vecBlocks) sum += pxautocrop::Width(b);
    return sum / line.m_vecBlocks.size();
}

double CAutoCrop::CalLineAllBlockAverHeight(const TextLineInfo& line) {
    if (line.m_vecBlocks.empty()) return 0.0;
    double sum = 0;
    for (const tagRECT& b : line.m_vecBlocks) sum += pxautocrop::Height(b);
    return sum / line.m_vecBlocks.size();
}

// Mean gap between neighbours, taken on a sorted copy because blocks appended by MergeLineAllBlock
// need not run left to right. Blocks at 0-10, 14-24 and 30-40 have gaps 4 and 6, giving 5.
// Overlaps count as negative gaps; fewer than two blocks give 0.
double CAutoCrop::CalLineAllBlockAverSpace(const TextLineInfo& line) {
    if (line.m_vecBlocks.size() < 2) return 0.0;
    std::vector<tagRECT> blocks = line.m_vecBlocks;
    std::stable_sort(blocks.begin(), blocks.end(), [](const tagRECT& a, const tagRECT& b) { return a.left < b.left; });
    double sum = 0;
    for (size_t i = 1; i < blocks.size(); ++i) sum += static_cast<double>(blocks[i].left) - blocks[i - 1].right;
    return sum / (blocks.size() - 1);
}

bool CAutoCrop::sort_text_line_height(const TextLineInfo& a, const TextLineInfo& b) {
    return pxautocrop::Height(a.m_rcLine) < pxautocrop::Height(b.m_rcLine);
}

bool CAutoCrop::sort_text_line_width(const TextLineInfo& a, const TextLineInfo& b) {
    return pxautocrop::Width(a.m_rcLine) < pxautocrop::Width(b.m_rcLine);
}

// Union of the chosen line rectangles, skipping indices out of range. If none is usable the bounds
// stay inverted (left INT_MAX, right INT_MIN), so callers need at least one valid index.
void CAutoCrop::GetAppointLineInfo(const std::vector<TextLineInfo>& lines, const std::set<int>& indices, int& left,
                                   int& right, int& top, int& bottom) {
    left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (int i : indices) {
        if (i < 0 || static_cast<size_t>(i) >= lines.size()) continue;
        const tagRECT& r = lines[i].m_rcLine;
        left = std::min(left, r.left);
        top = std::min(top, r.top);
        right = std::max(right, r.right);
        bottom = std::max(bottom, r.bottom);
    }
}

// Appends the blocks of the other chosen lines to the line with the smallest index. It leaves
// m_rcLine and the source lines alone: MergeHorLine widens the rectangle and drops the emptied-out
// entries itself.
void CAutoCrop::MergeLineAllBlock(std::vector<TextLineInfo>& lines, const std::set<int>& indices) {
    if (lines.size() < 2 || indices.size() < 2) return;
    const int first = *indices.begin();
    if (first < 0 || static_cast<size_t>(first) >= lines.size()) return;
    for (int i : indices) {
        // Skipping first also keeps insert from reading a range of the vector it is growing.
        if (i == first || i < 0 || static_cast<size_t>(i) >= lines.size()) continue;
        const std::vector<tagRECT>& add = lines[i].m_vecBlocks;
        lines[first].m_vecBlocks.insert(lines[first].m_vecBlocks.end(), add.begin(), add.end());
    }
}

// Changes no line; it only collects in out the indices of lines that have a close enough partner
// in the group.
void CAutoCrop::MergeSingleLine(const std::vector<TextLineInfo>& lines, const std::vector<int>& group,
                                std::set<int>& out) {
    for (size_t gi = 0; gi < group.size(); ++gi) {
        const TextLineInfo& a = lines[group[gi]];
        const int ha = static_cast<int>(CalLineAllBlockAverHeight(a));
        const double wa = CalLineAllBlockAverWidth(a), sa = CalLineAllBlockAverSpace(a);
        for (size_t gj = gi + 1; gj < group.size(); ++gj) {
            const TextLineInfo& b = lines[group[gj]];
            const int hb = static_cast<int>(CalLineAllBlockAverHeight(b));
            const double sb = CalLineAllBlockAverSpace(b);
            // The averages were cut to whole pixels, so 20.9 and 25.0 compare as 20 and 25 and are
            // refused.
            if (std::abs(ha - hb) >= 5) continue;
            // The smaller of the two distances is used because the group is ordered by top, so
            // either line may be the left one.
            const double gap = std::min(fabs(static_cast<double>(a.m_rcLine.right) - b.m_rcLine.left),
                                        fabs(static_cast<double>(a.m_rcLine.left) - b.m_rcLine.right));
            if (gap < std::max(sa, sb) || gap < std::min(wa, sb)) {
                out.insert(group[gi]);
                out.insert(group[gj]);
            }
        }
    }
}

int CAutoCrop::MergeHorLine(std::vector<TextLineInfo>& lines) {
    if (lines.empty()) return 0;
    std::stable_sort(lines.begin(), lines.end(),
                     [](const TextLineInfo& a, const TextLineInfo& b) { return a.m_rcLine.top < b.m_rcLine.top; });
    std::vector<std::vector<int>> groups(1, std::vector<int>(1, 0));
    for (size_t i = 1; i < lines.size(); ++i) {
        // Each line is compared with the one before it, not with the start of the row: centres
        // 100, 108 and 116 form one group although the ends are 16 apart.
        const int64_t d = static_cast<int64_t>(pxautocrop::CentreY(lines[i].m_rcLine)) - pxautocrop::CentreY(lines[i - 1].m_rcLine);
        if (std::llabs(d) < 10) groups.back().push_back(static_cast<int>(i));
        else groups.push_back(std::vector<int>(1, static_cast<int>(i)));
    }
    // Lines are only marked here, since erasing at once would shift the indices held by later
    // groups.
    std::vector<char> removed(lines.size(), 0);
    for (const std::vector<int>& group : groups) {
        std::set<int> join;
        MergeSingleLine(lines, group, join);
        if (join.size() < 2) continue;
        int l, r, t, b;
        GetAppointLineInfo(lines, join, l, r, t, b);
        const int first = *join.begin();
        lines[first].m_rcLine = pxautocrop::Rect(l, t, r, b);
        MergeLineAllBlock(lines, join);
        for (int i : join)
            if (i != first) removed[i] = 1;
    }
    std::vector<TextLineInfo> kept;
    for (size_t i = 0; i < lines.size(); ++i)
        if (!removed[i]) kept.push_back(std::move(lines[i]));
    lines.swap(kept);
    return 1;
}
