#include "cardfind/EvaluateBinary.h"

#include <stdlib.h>

#include <algorithm>
#include <functional>

#include "image/components/ConnectAnalyzer.h"
#include "image/components/ImageTool.h"
#include "image/core/RawImage.h"

namespace {

bool Overlaps(const tagRECT& a, const tagRECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

int CEvaluateBinary::Evaluelate(CRawImage& image, int method) {
    if (image.IsEmpty()) return 0;
    CRawImage gray;
    int ok = 0;
    switch (image.m_nBitCount) {
        case 24: ok = image.TrueColorToGray(&gray, 0); break;
        case 8: ok = gray.Copy(&image); break;
        case 1: ok = image.BinToGray(&gray); break;
        default: return 0;
    }
    if (!ok || gray.IsEmpty() || gray.m_nBitCount != 8) return 0;
    if (static_cast<int64_t>(image.m_nWidth) * image.m_nHeight > 1009999) gray.ReduceImage(&gray, 2);
    if (gray.IsEmpty()) return 0;
    CRawImage binary;
    if (!gray.GrayToBinary(&binary, method) || binary.IsEmpty() || binary.m_nBitCount != 1) return 0;
    std::vector<tagRECT> characters, specks, lines;
    CalConnectedComponents(binary, characters, specks);
    CalWordLinePos(binary, characters, lines);
    return EvaluateLine(lines, characters, specks);
}

void CEvaluateBinary::CalConnectedComponents(CRawImage& binary, std::vector<tagRECT>& characters,
                                             std::vector<tagRECT>& specks) {
    characters.clear();
    specks.clear();
    CConnectAnalyzer analyzer(&binary);
    if (!analyzer.Analyse(nullptr)) return;
    for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
        const CBlockConnect& b = analyzer.m_BlockList.m_pData[i];
        const tagRECT box{b.left, b.top, b.right, b.bottom};
        const int h = b.bottom - b.top, w = b.right - b.left;
        if (h < 6 || w < 4)
            specks.push_back(box);
        else if (h <= 40 && w <= 50)
            characters.push_back(box);
    }
}

int CEvaluateBinary::CalWordLinePos(CRawImage& binary, std::vector<tagRECT>& characters, std::vector<tagRECT>& lines) {
    libPelvarodinex::CImageTool tool;
    return tool.CalWordLinePos(binary, characters, lines);
}

int CEvaluateBinary::CalWordLinePos(double* rowValues, int count, int width, std::vector<tagRECT>& lines) {
    libPelvarodinex::CImageTool tool;
    return tool.CalWordLinePos(rowValues, count, width, lines);
}

int CEvaluateBinary::mid(int a, int b, int c) { return libPelvarodinex::CImageTool::mid(a, b, c); }

std::vector<tagRECT> CEvaluateBinary::MergeRegion(const std::vector<tagRECT>& boxes) {
    std::vector<tagRECT> merged;
    if (boxes.empty()) return merged;
    std::vector<unsigned char> absorbed(boxes.size(), 0);
    merged.push_back(boxes[0]);
    absorbed[0] = 1;
    // A pass that absorbs boxes into the last merged box is repeated before
    // box i opens a new one, so that box i is never left out.
    for (size_t i = 1; i < boxes.size(); ++i) {
        if (absorbed[i]) continue;
        bool any = false;
        for (size_t k = i; k < boxes.size(); ++k) {
            tagRECT& m = merged.back();
            if (absorbed[k] || boxes[k].left > m.right || boxes[k].right < m.left) continue;
            m = tagRECT{std::min(m.left, boxes[k].left), std::min(m.top, boxes[k].top),
                        std::max(m.right, boxes[k].right), std::max(m.bottom, boxes[k].bottom)};
            absorbed[k] = 1;
            any = true;
        }
        if (any) {
            --i;
        } else {
            merged.push_back(boxes[i]);
            absorbed[i] = 1;
        }
    }
    return merged;
}

int CEvaluateBinary::EvaluateLine(const tagRECT& line, const std::vector<tagRECT>& characters,
                                  const std::vector<tagRECT>& specks, int& specksOut) {
    const int hL = line.bottom - line.top;
    std::vector<tagRECT> in;
    for (const tagRECT& b : characters)
        if (Overlaps(b, line)) in.push_back(b);
    const std::vector<tagRECT> merged = MergeRegion(in);
    const int centre = (line.top + line.bottom) / 2;
    int good = 0;
    for (const tagRECT& m : merged) {
        const int h = m.bottom - m.top;
        if (h >= hL - hL / 3 && abs((m.top + m.bottom) / 2 - centre) < hL / 5) ++good;
    }
    m_vecMergedBoxes.insert(m_vecMergedBoxes.end(), merged.begin(), merged.end());
    specksOut = 0;
    for (const tagRECT& s : specks)
        if (Overlaps(s, line)) ++specksOut;
    const int c = static_cast<int>(in.size()), n = static_cast<int>(merged.size());
    return 2 * good >= specksOut + (c - n) && good >= n / 2 ? 1 : 0;
}

int CEvaluateBinary::CombineLines(const std::vector<int>& speckCounts, const std::vector<int>& verdicts) {
    if (speckCounts.empty()) return 0;
    std::vector<int> sorted(speckCounts);
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    if (sorted[0] < 10) return 1;
    const size_t top = std::min<size_t>(3, sorted.size());
    int sum = 0;
    std::vector<int> noisy;
    for (size_t i = 0; i < top; ++i) {
        if (sorted[i] < 10)
            ++sum;
        else if (std::find(noisy.begin(), noisy.end(), sorted[i]) == noisy.end())
            noisy.push_back(sorted[i]);
    }
    for (size_t i = 0; i < speckCounts.size(); ++i)
        if (std::find(noisy.begin(), noisy.end(), speckCounts[i]) != noisy.end()) sum += verdicts[i];
    return sum > 1 ? 1 : 0;
}

int CEvaluateBinary::EvaluateLine(const std::vector<tagRECT>& lines, const std::vector<tagRECT>& characters,
                                  const std::vector<tagRECT>& specks) {
    std::vector<int> counts, verdicts;
    for (const tagRECT& l : lines) {
        const int h = l.bottom - l.top;
        if (h < 10 || h > 40) continue;
        int s = 0;
        verdicts.push_back(EvaluateLine(l, characters, specks, s));
        counts.push_back(s);
    }
    return CombineLines(counts, verdicts);
}
