#pragma once
// Recognised-character lines for post-processing tests: one OCR_RESULT per
// character, boxes left to right, with chosen distances and second
// candidates. (MrzLines.h has the fixed-form CharLine for code lines.)
#include <string>
#include <vector>

#include "util/Types.h"

namespace pxtest {

struct CharLayout {
    int left = 5;           // first box's left edge
    int top = 10;
    int width = 10;
    int height = 20;
    int gap = 4;            // between boxes
    uint16_t distance = 100;        // first candidate's distance
    uint16_t secondDistance = 400;  // second candidate's distance
    wchar_t second = L' ';          // second candidate for every character
};

// `text` one character per box; `distances` (if not empty) overrides the
// first distance per character, `seconds` (if not empty) the second code.
std::vector<OCR_RESULT> BuildChars(const std::wstring& text, const CharLayout& layout = CharLayout(),
                                   const std::vector<uint16_t>& distances = {},
                                   const std::wstring& seconds = std::wstring());
// The best-candidate text of a line.
std::wstring BestCodes(const std::vector<OCR_RESULT>& line);

}  // namespace pxtest
