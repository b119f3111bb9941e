/*
 * Turns a 1-bit image into text lines with a component count each, by finding components, grouping
 * them into lines and taking each line's run; an image without pixels or of another depth gives an
 * empty result.
 */
#include "engine/mrz/MrzLineSearch.h"

#include "image/components/ImageTool.h"

namespace libPelvarodinex {

MrzTextLines FindTextLines(CRawImage& binary, bool refine) {
    MrzTextLines out;
    if (!binary.HasPixels() || !binary.Is1Bit()) return out;
    CImageTool tool;
    std::vector<tagRECT> boxes;
    const tagRECT whole{0, 0, binary.m_nWidth, binary.m_nHeight};
    tool.GetConnectedComponentEx(binary, whole, boxes, 0);
    if (refine) tool.GetAccurentVecPos(binary, boxes);
    std::vector<tagRECT> lines;
    tool.CalWordLinePos(binary, boxes, lines);
    std::vector<std::vector<tagRECT>> groups;
    for (tagRECT& line : lines) {
        // One group per line: group k belongs to line k.
        const size_t before = groups.size();
        tool.CalCurTextLine(line, boxes, groups);
        out.lines.push_back(line);
        // The group list grows only when a run was found, so comparing sizes keeps the counts in
        // step with the lines.
        out.counts.push_back(groups.size() > before ? groups.back().size() : 0);
    }
    return out;
}

}  // namespace libPelvarodinex
