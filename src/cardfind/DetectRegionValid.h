#pragma once
// Checks of the card region inside a camera frame's guide: the two label
// rows of an identity-card back (with their skew) or a machine-readable
// zone; and the machine-readable code lines near a rectangle, classified by
// their number of lines and characters.
#include <vector>

#include "image/core/RawImage.h"
#include "util/Types.h"

class CDetectRegionValid {
public:
    CDetectRegionValid() : m_bCheckUpsideDown(false) {}

    // Modes 0 identity-card back, 2 machine-readable zone; any other mode
    // is valid at once. angle in degrees.
    int DetectValid(CRawImage& image, tagRECT rect, int mode, float& angle, bool& upsideDown);

    // Rows of boxes in the given order.
    static std::vector<std::vector<tagRECT>> SplitRows(const std::vector<tagRECT>& boxes);
    bool IsIDCardBack(const std::vector<tagRECT>& boxes, float& angle, int pass);
    bool IsHaveJiduma(const std::vector<tagRECT>& boxes);
    // Unreached: an 18-digit number line.
    bool IsHaveID(const std::vector<tagRECT>& boxes);
    static float CalAngle(const std::vector<tagRECT>& label);

    static bool CompareL(const tagRECT& a, const tagRECT& b);
    static bool CompareR(const tagRECT& a, const tagRECT& b);
    static bool CompareT(const tagRECT& a, const tagRECT& b);

    CRawImage m_workImage;
    bool m_bCheckUpsideDown;

private:
    bool TestThird(CRawImage& image, tagRECT rect, int mode, float& angle, int pass);
};

class CDetectMRCode {
public:
    // 1033 three lines of 30, 1034 two of 44, 1036 two of 36, else 0;
    // codeRect around the lines when at least two were found, angle in
    // radians.
    int DetectCode(CRawImage& image, tagRECT rect, tagRECT& codeRect, float& angle);
    static bool sort_x(const tagRECT& a, const tagRECT& b);
    static bool IsNeighbour(const tagRECT& a, const tagRECT& b);
};
