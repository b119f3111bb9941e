#include "CharBuilders.h"

namespace pxtest {

std::vector<OCR_RESULT> BuildChars(const std::wstring& text, const CharSpec& spec,
                                   const std::vector<uint16_t>& distances,
                                   const std::wstring& seconds) {
    std::vector<OCR_RESULT> line;
    int x = spec.left;
    for (size_t i = 0; i < text.size(); ++i) {
        OCR_RESULT r{};
        r.rc = {x, spec.top, x + spec.width, spec.top + spec.height};
        r.wCode[0] = static_cast<uint16_t>(text[i]);
        r.wCode[1] = static_cast<uint16_t>(i < seconds.size() ? seconds[i] : spec.second);
        r.wScore[0] = i < distances.size() ? distances[i] : spec.distance;
        r.wScore[1] = spec.secondDistance;
        line.push_back(r);
        x += spec.width + spec.gap;
    }
    return line;
}

std::wstring BestCodes(const std::vector<OCR_RESULT>& line) {
    std::wstring s;
    for (const OCR_RESULT& r : line) s += static_cast<wchar_t>(r.wCode[0]);
    return s;
}

}  // namespace pxtest
