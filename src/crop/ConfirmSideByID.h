#pragma once
// Side check of an identity card by its number line: the run of 16 to 19
// digit-sized components near the card's bottom (or, turned upside down,
// its top) gives the card's rectangle and tilt. Built on the stack per call.
#include <algorithm>
#include <vector>

#include "image/core/RawImage.h"
#include "util/Types.h"

class CConfirmSideByID {
public:
    CConfirmSideByID() : m_fMaxTilt(3.0f), m_bUpsideDownRetry(false) {}

    // 0 no number line, 1 tilted or not along the guide, 2 confirmed. With
    // useGuide the strip lies about the guide and a confirmed card is written
    // into rect; otherwise the strip is taken from rect, which stays.
    int ConfirmSide(CRawImage& gray, tagRECT guide, int divisor, tagRECT& rect, float& angle, bool& rotated,
                    bool useGuide);
    // The buffer form: upright only, the tilt from the number line itself;
    // corners left-top, right-top, right-bottom, left-bottom of the card.
    bool ConfirmSide(CRawImage& gray, tagRECT guide, int corners[4][2], int divisor, float& angle);

    // Digit run of the components (direction 0 read left to right, 1 right to
    // left); empty unless it holds 16 to 19 components.
    void CalIDPos(const std::vector<tagRECT>& components, std::vector<tagRECT>& line, int direction);
    // The card around the number line; an empty line leaves card.
    void ResizeRegionByID(const std::vector<tagRECT>& line, int width, int height, tagRECT& card, bool rotated);
    // 1, or 0 with all four 0 for fewer than two components.
    int CalIDRegionElem(const std::vector<tagRECT>& line, int& maxHeight, int& maxWidth, int& meanWidth,
                        int& meanHeight);
    // Median slope of neighbouring centres, radians; 0 for fewer than 16.
    int CalAngle(const std::vector<tagRECT>& line, float& angle);

    // Digit-sized components of the strip, halved by pixel reduction or by
    // the image scaler, in full-image pixels.
    static void StripComponents(CRawImage& gray, tagRECT strip, bool scaler, std::vector<tagRECT>& components);
    // The card within (guide width / divisor, guide height / divisor) of
    // each side of the guide.
    static bool AlongGuide(const tagRECT& card, const tagRECT& guide, int divisor);

    float m_fMaxTilt;         // degrees
    bool m_bUpsideDownRetry;  // look near the top when the bottom has no line
};

bool CompareLeft(const tagRECT& a, const tagRECT& b);
bool CompareRight(const tagRECT& a, const tagRECT& b);
bool CompareTop(const tagRECT& a, const tagRECT& b);

namespace pxcrop {

// The card from confirmed corners left-top, right-top, right-bottom,
// left-bottom: means of opposite corners, kept off the last four columns
// and rows.
inline tagRECT ConfirmedCardRect(const int c[4][2], int width, int height) {
    return tagRECT{(c[0][0] + c[3][0]) / 2, (c[0][1] + c[1][1]) / 2, std::min((c[1][0] + c[2][0]) / 2, width - 5),
                   std::min((c[2][1] + c[3][1]) / 2, height - 5)};
}

}  // namespace pxcrop
