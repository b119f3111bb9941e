/*
 * Decides between horizontal and vertical text lines in two stages. The page is reduced and made
 * 1-bit, its character-sized components are collected and the rest erased, and the average row and
 * column counts inside their bounding box are compared. Only when these lie too close together are
 * text lines counted, upright and then turned. Whatever cannot be judged, such as a page without
 * accepted components, is reported as horizontal.
 */
#include "cardfind/JudgeLayMode.h"

#include <stdint.h>

#include <algorithm>
#include <functional>

#include "cardfind/RotateImage.h"
#include "image/components/ConnectAnalyzer.h"
#include "image/components/ImageTool.h"
#include "image/core/RawImage.h"

namespace {

// Clears the black pixels of rect except inside the other given rectangles.
void EraseExcept(CRawImage& bin, const tagRECT& rect, const std::vector<tagRECT>& keep) {
    const int left = std::max<int>(rect.left, 0), top = std::max<int>(rect.top, 0);
    const int right = std::min<int>(rect.right, bin.m_nWidth), bottom = std::min<int>(rect.bottom, bin.m_nHeight);
    if (left >= right || top >= bottom) return;
    const int w = right - left;
    // One flag per pixel of the clamped rectangle, so overlapping keep rectangles need no special
    // care.
    std::vector<uint8_t> kept(static_cast<size_t>(w) * static_cast<size_t>(bottom - top), 0);
    for (const tagRECT& k : keep) {
        const int l = std::max(k.left, left), t = std::max(k.top, top);
        const int r = std::min(k.right, right), b = std::min(k.bottom, bottom);
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) kept[static_cast<size_t>(y - top) * w + (x - left)] = 1;
    }
    for (int y = top; y < bottom; ++y) {
        unsigned char* row = bin.m_lpRows[y];
        for (int x = left; x < right; ++x)
            if (!kept[static_cast<size_t>(y - top) * w + (x - left)])
                row[x >> 3] &= static_cast<unsigned char>(~(0x80u >> (x & 7)));
    }
}

// The first copy as the layout test works on it: reduced, then 1-bit.
void PrepareBinary(const CRawImage& image, CRawImage& copy, int& k) {
    copy = image;
    // A height of 299 gives 0 and no reduction, 900 gives 3. JudgeLayMode scales its margin by the
    // same k.
    k = image.m_nHeight / 300;
    if (k >= 1) copy.ReduceImage(&copy, k);
    if (copy.m_nBitCount == 24) copy.TrueColorToGray(nullptr, -1);
    if (copy.m_nBitCount == 8) copy.GrayToBinary(nullptr, 6);
}

int CountLines(CRawImage& bin, std::vector<tagRECT>& comps) {
    CIPRotateImage rotate;
    // Changes the caller's list, so comps is no longer the raw component list afterwards.
    CIPRotateImage::MergeCharVertical(comps);
    std::vector<std::vector<tagRECT>> lines;
    rotate.GenerateTextLines(bin, comps, lines);
    return static_cast<int>(lines.size());
}

}  // namespace

void CIPJudgeLayMode::CalculateCCNEx(CRawImage& bin, std::vector<tagRECT>& out, tagRECT& box) {
    out.clear();
    const int64_t W = bin.m_nWidth, H = bin.m_nHeight;
    // Starts inverted so that the first accepted component sets all four sides through min and
    // max.
    box = tagRECT{bin.m_nWidth - 1, bin.m_nHeight - 1, 0, 0};
    CConnectAnalyzer analyzer(&bin);
    if (!analyzer.Analyse(nullptr)) return;
    std::vector<tagRECT> all;
    std::vector<bool> accepted;
    for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
        const CBlockConnect& b = analyzer.m_BlockList.m_pData[i];
        const tagRECT r{b.left, b.top, b.right, b.bottom};
        const int64_t w = static_cast<int64_t>(r.right) - r.left, h = static_cast<int64_t>(r.bottom) - r.top;
        // On a 1000 pixel wide image a component must lie within columns 20 to 980 and be at most
        // 500 wide. The integer division h / w <= 3 admits heights just below four times the
        // width.
        const bool ok = w > 0 && h > 0 && r.left >= W / 50 && r.top >= H / 50 && r.right <= 49 * W / 50 &&
                        r.bottom <= 49 * H / 50 && 2 * w <= W && 2 * h <= H && w < 2 * h && h / w <= 3 &&
                        w * h < 15001;
        all.push_back(r);
        accepted.push_back(ok);
        if (!ok) continue;
        out.push_back(r);
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    // Erasing waits until all components are known, because a rejected frame may enclose accepted
    // characters whose rectangles have to be spared.
    for (size_t i = 0; i < all.size(); ++i) {
        if (accepted[i]) continue;
        std::vector<tagRECT> others;
        for (size_t j = 0; j < all.size(); ++j)
            if (j != i && all[j].left < all[i].right && all[j].right > all[i].left && all[j].top < all[i].bottom &&
                all[j].bottom > all[i].top)
                others.push_back(all[j]);
        EraseExcept(bin, all[i], others);
    }
}

int CIPJudgeLayMode::GetSortResult(std::vector<int> counts) {
    // Descending order lets the loop stop at the first count that is not positive: 0, 5, 8 becomes
    // 8, 5, 0 and gives 13 / 2 = 6.
    std::sort(counts.begin(), counts.end(), std::greater<int>());
    int64_t sum = 0;
    int n = 0;
    while (n < static_cast<int>(counts.size()) && counts[static_cast<size_t>(n)] > 0) sum += counts[static_cast<size_t>(n++)];
    return n ? static_cast<int>(sum / n) : 0;
}

int CIPJudgeLayMode::JudgeLayMode(const CRawImage& image) {
    CRawImage first;
    int k = 0;
    PrepareBinary(image, first, k);
    if (!first.HasPixels() || !first.Is1Bit()) return 0;

    // The erasing is done on second, since first is needed whole for the line count and the
    // rotation below.
    CRawImage second(first);
    std::vector<tagRECT> comps;
    tagRECT box;
    CalculateCCNEx(second, comps, box);
    // No accepted component leaves the box inverted.
    if (comps.empty()) return 0;

    CRawImage crop;
    second.Crop(&crop, box);
    if (!crop.HasPixels()) return 0;
    const int cw = crop.m_nWidth, ch = crop.m_nHeight;
    std::vector<PROJINFO> rows(static_cast<size_t>(ch)), cols(static_cast<size_t>(cw));
    tagRECT whole{0, 0, cw, ch};
    libPelvarodinex::CImageTool tool;
    tool.HGetProjInfo(crop, rows.data(), &whole);
    tool.VGetProjInfo(crop.m_lpRows, cw, ch, cols.data(), &whole);
    std::vector<int> rowCounts, colCounts;
    for (const PROJINFO& p : rows) rowCounts.push_back(p.nCount);
    for (const PROJINFO& p : cols) colCounts.push_back(p.nCount);
    const int hAvg = GetSortResult(rowCounts);
    const int vAvg = GetSortResult(colCounts);

    int margin = 40;
    // With k = 3 and averages 20 and 30 the margin is min(13, 10) = 10, so the difference of 10
    // just settles it as vertical.
    if (k >= 1) margin = std::min(40 / k, std::min(hAvg, vAvg) / 2);
    if (hAvg - vAvg >= margin) return 0;
    if (vAvg - hAvg >= margin) return 1;

    const int upright = CountLines(first, comps);
    // More than four upright lines settle it without the cost of the turn.
    if (upright > 4) return 0;
    CRawImage turned;
    first.Rotate(&turned, 1, 0.0);
    std::vector<tagRECT> turnedComps;
    tagRECT turnedBox;
    CalculateCCNEx(turned, turnedComps, turnedBox);
    // The turned page must show strictly more lines; a tie stays horizontal.
    return CountLines(turned, turnedComps) > upright ? 1 : 0;
}
