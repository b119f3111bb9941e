#pragma once
// Text lines of a binary image from its components: a row profile of the
// character-sized boxes gives bands, the boxes are dealt to the bands and
// each band keeps the boxes near the line fitted through their centres.
#include <vector>

#include "image/core/RawImage.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CTextLineExtractor {
public:
    CTextLineExtractor() {}
    ~CTextLineExtractor() {}

    // True once the bands are built; bands and boxes are parallel lists.
    bool getTextLines(CRawImage& image, std::vector<tagRECT>& bands, std::vector<std::vector<tagRECT>>& boxes,
                      int minHeight, int maxHeight);
    // Boxes grown by one pixel and kept inside the image; none when the
    // image has more components than the buffer holds. 1.
    int getComponent(CRawImage& image, std::vector<tagRECT>& boxes);
    int calTextLinePos(double* profile, int rows, int width, std::vector<tagRECT>& bands);
    // Least squares through the box centres' x and their bottoms, or their
    // centres when mode is 0: 1 fitted, 0 not.
    int makeLine(std::vector<tagRECT>& boxes, int mode, float& kind, float& intercept, float& slope);
    static int mid3(int a, int b, int c);
    static bool sort_x(const tagRECT& a, const tagRECT& b);

    // Room of the component buffer.
    static constexpr int kMaxComponents = 20480;
};

}  // namespace libPelvarodinex
