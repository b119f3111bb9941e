#pragma once
// Keywords (fixed captions) found in a line's recognised characters, and the
// anchors that hang on them.
#include <stdint.h>

#include <vector>

#include "template/records/Anchor.h"
#include "template/records/Line.h"
#include "template/records/Region.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CKeyWordProcess {
public:
    // Only the first characters of a keyword are searched.
    static constexpr int kMaxKeyWordChars = 20;

    // 0 found (character indexes in first and last), 1 not (both -1).
    int FindKeyWord(CLine& line, int keyword, int& first, int& last);
    int FindKeyWordContent(const std::vector<OCR_RESULT>& chars, const CKeyWord& kw, int start, int& first,
                           int& last);
    // Size check of chars[first .. last]: 0 passes, 1 fails.
    int FindKeyWordPos(const std::vector<OCR_RESULT>& chars, const CKeyWord& kw, int& first, int& last);
    // The first gap between neighbours within the keyword's width bounds.
    int FindSpacePos(const std::vector<OCR_RESULT>& chars, const CKeyWord& kw, int& first, int& last);
    // Number of the line's keywords found; their starts, indexes and
    // rectangles replace the lists.
    int GetMatchNum(CLine& line, std::vector<int>& starts, std::vector<int>& keywords, std::vector<tagRECT>& rects);
    int ConfirmKeyWordInfo(CLine& line, std::vector<CAnchor>& anchors);
    // 1 anchors handled, 0 no line's keywords found.
    int ActiveAnchor(CRegion& region, int line, std::vector<CAnchor>& anchors);
    // 0, or 1 for a bad line index or no rectangles. Overwrites located
    // anchors.
    int ActiveLineAnchor(CRegion& region, int line, std::vector<tagRECT>& rects, std::vector<CAnchor>& anchors);
    int Convert(CKeyWord& kw, int w, int h);

    // Mean tops and bottoms of chars[first .. last] between their outer
    // sides.
    static tagRECT KeyWordRect(const std::vector<OCR_RESULT>& chars, int first, int last);
};

}  // namespace libPelvarodinex
