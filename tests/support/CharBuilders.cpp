/*
 * Turns a text into a row of synthetic recognition results and reads the best codes back out of
 * such a row.
 */
#include "CharBuilders.h"

namespace pxtest {

std::vector<OCR_RESULT> BuildChars(const std::wstring& text, const CharLayout& layout,
                                   const std::vector<uint16_t>& distances,
                                   const std::wstring& seconds) {
    std::vector<OCR_RESULT> line;
    int x = layout.left;
    for (size_t i = 0; i < text.size(); ++i) {
        OCR_RESULT r{};
        r.rc = {x, layout.top, x + layout.width, layout.top + layout.height};
        r.wCode[0] = static_cast<uint16_t>(text[i]);
        // A `seconds` or `distances` list shorter than the text is allowed: characters past its
        // end fall back to the layout's value.
        r.wCode[1] = static_cast<uint16_t>(i < seconds.size() ? seconds[i] : layout.second);
        r.wScore[0] = i < distances.size() ? distances[i] : layout.distance;
        r.wScore[1] = layout.secondDistance;
        line.push_back(r);
        // With the default layout the left edges run 5, 19, 33.
        x += layout.width + layout.gap;
    }
    return line;
}

std::wstring BestCodes(const std::vector<OCR_RESULT>& line) {
    std::wstring s;
    for (const OCR_RESULT& r : line) s += static_cast<wchar_t>(r.wCode[0]);
    return s;
}

}  // namespace pxtest
