#pragma once
// Finds and reads a two-line machine-readable zone in a raw image on its
// own: deskew, orientation, dark-border trim, word lines screened by
// height, character count and spacing, then one gray recognition per
// character.
#include <vector>

#include "image/core/RawImage.h"
#include "stdstr/StdStr.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CDetectMRZ {
public:
    // Each row holds the image's bytes per line. 1 two lines read and
    // copied (joined by CR LF); 0 not exactly two lines found, or sizes
    // below 1, null rows or a bit count other than 1, 8 or 24; -1 the text
    // (length + 1 characters of room) is too short, length set.
    int Process(unsigned char** rows, int width, int height, int bitCount, wchar_t* text, int& length);
    // 0; the rectangle inside the dark border (right and bottom the last
    // light column and row).
    int CalculateBlackBorderDetectMRZ(CRawImage image, tagRECT& out);
    float CalculateSkewDetectMRZ(CRawImage image, float& out);
    // Keeps the zone-like lines; groups receive their character boxes
    // (relative to each line).
    void ScreenWordLineDetectMRZ(CRawImage image, std::vector<tagRECT>& lines,
                                 std::vector<std::vector<tagRECT>>& groups);
    // 0 read; -1 when groups and lines differ in number.
    int RecogMRZDetectMRZ(CRawImage image, const std::vector<tagRECT>& lines,
                          const std::vector<std::vector<tagRECT>>& groups, CStdStr<wchar_t>& text);
    // -1 empty; else every 'O' becomes '0', 0.
    int CheckMRZDetectMRZ(CStdStr<wchar_t>& text);
    static bool sort_X(tagRECT a, tagRECT b);

    // The measured skew is corrected only inside this band (radians).
    static bool TurnsForSkew(float angle);
};

}  // namespace libPelvarodinex
