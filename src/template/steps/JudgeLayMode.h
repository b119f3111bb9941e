#pragma once
// Whether the text of an image runs vertically: from the row and column
// projections of its character-sized components, and when those do not
// settle it, from the number of text lines before and after a quarter turn.
#include "image/core/RawImage.h"
#include "image/components/ImageTool.h"

namespace libPelvarodinex {

class CJudgeLayMode {
public:
    // True when the text runs vertically.
    bool JudgeLayMode(const CRawImage& image);
    // Mean of the positive counts among positions from .. to of the list
    // first .. last sorted by black count, largest first.
    int GetSortResult(PROJINFO* list, int first, int last, int from, int to);
    static bool CompareProjInfo(PROJINFO a, PROJINFO b);
};

}  // namespace libPelvarodinex
