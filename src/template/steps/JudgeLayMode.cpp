/*
 * Decides whether text runs vertically by comparing averaged row and column projections of the
 * reduced, binarised image, cropped to its components. A clear difference between the two means
 * answers at once. Otherwise the components are grouped into text lines, before and after a
 * quarter turn, and the line counts decide. The component search erases what it rejects, so it has
 * to run before the projections.
 */
#include "template/steps/JudgeLayMode.h"

#include <algorithm>
#include <vector>

#include "template/steps/RotateImage.h"

namespace libPelvarodinex {

namespace {

// Character components of a 1-bit image (the others are erased from it),
// merged into strokes and grouped into text lines: the number of lines.
int CountTextLines(CRotateImage& rotate, CRawImage& work, std::vector<tagRECT>& boxes) {
    rotate.MergeCharVertical(boxes);
    std::vector<std::vector<tagRECT>> lines;
    rotate.GenerateTextLines(work, boxes, lines);
    return static_cast<int>(lines.size());
}

}  // namespace

bool CJudgeLayMode::CompareProjInfo(PROJINFO a, PROJINFO b) { return a.nCount > b.nCount; }

int CJudgeLayMode::GetSortResult(PROJINFO* list, int first, int last, int from, int to) {
    if (!list || last < first) return 0;
    // A copy is sorted, so the caller's list keeps its order; last is inclusive, hence the + 1.
    std::vector<PROJINFO> sorted(list + first, list + last + 1);
    std::stable_sort(sorted.begin(), sorted.end(), CompareProjInfo);
    const int n = static_cast<int>(sorted.size());
    from = std::max(from, 0);
    to = std::min(to, n - 1);
    if (to < from) return 0;
    return CImageTool().GetAverageProjEx(from, to, sorted.data());
}

bool CJudgeLayMode::JudgeLayMode(const CRawImage& image) {
    const int k = image.m_nHeight / 300;
    // Reduced by k; a factor of 1 keeps the image as it is.
    CRawImage work(image);
    if (k >= 2) {
        CRawImage reduced;
        work.ReduceImage(&reduced, k);
        work = reduced;
    }
    if (work.m_nBitCount == 24) work.TrueColorToGray(nullptr, 0);
    if (work.m_nBitCount == 8) work.GrayToBinary(nullptr, 8);

    CRotateImage rotate;
    std::vector<tagRECT> boxes;
    tagRECT bounds{work.m_nWidth - 1, work.m_nHeight - 1, 0, 0};
    rotate.CalculateCCNEx(work, boxes, bounds);
    CRawImage crop;
    CRawImage(work).Crop(&crop, bounds);

    int h = 0, v = 0;
    if (crop.HasPixels() && crop.Is1Bit()) {
        const int cw = crop.m_nWidth, ch = crop.m_nHeight;
        std::vector<PROJINFO> rows(static_cast<size_t>(ch)), cols(static_cast<size_t>(cw));
        tagRECT whole{0, 0, cw, ch};
        CImageTool tool;
        tool.HGetProjInfo(crop, rows.data(), &whole);
        tool.VGetProjInfo(crop.m_lpRows, cw, ch, cols.data(), &whole);
        h = GetSortResult(rows.data(), 0, ch - 1, 0, ch - 1);
        v = GetSortResult(cols.data(), 0, cw - 1, 0, cw - 1);
    }
    // Below a height of 300, k is 0 and the fixed 40 avoids a division by zero. For k = 3, h = 30
    // and v = 20 the smaller of 10 and 13 is 10, which h - v reaches: horizontal. With both means
    // 0 and k at least 1, t is 0 and the answer is horizontal too.
    const int t = k == 0 ? 40 : std::min(std::min(h, v) / 2, 40 / k);
    if (h - v >= t) return false;
    if (v - h >= t) return true;

    const int upright = CountTextLines(rotate, work, boxes);
    if (upright >= 5) return false;
    CRawImage turned;
    work.Rotate(&turned, 1, 0.0);
    std::vector<tagRECT> turnedBoxes;
    tagRECT turnedBounds{turned.m_nWidth - 1, turned.m_nHeight - 1, 0, 0};
    rotate.CalculateCCNEx(turned, turnedBoxes, turnedBounds);
    // Equal counts mean horizontal; only strictly more lines after the turn make the text
    // vertical.
    return CountTextLines(rotate, turned, turnedBoxes) > upright;
}

}  // namespace libPelvarodinex
