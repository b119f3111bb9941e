#pragma once
// Whether a page's text lines run horizontally or vertically, from the
// projections of its character-sized components and, when those do not
// settle it, from the number of text lines before and after a quarter turn.
#include <vector>

#include "util/Types.h"

class CRawImage;

class CIPJudgeLayMode {
public:
    // 0 horizontal text lines, 1 vertical.
    int JudgeLayMode(const CRawImage& image);
    // Accepted components of a 1-bit image into out, their bounding box
    // into box (inverted when none); every rejected one is erased.
    void CalculateCCNEx(CRawImage& bin, std::vector<tagRECT>& out, tagRECT& box);
    // Mean of the non-empty counts (sorted by descending count).
    static int GetSortResult(std::vector<int> counts);
};
