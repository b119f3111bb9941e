#pragma once
// Glare: a compact spot of saturated light inside a region of a colour
// image or of an NV21 camera frame.
#include <stdint.h>

#include <vector>

#include "util/Types.h"

namespace libPelvarodinex {

// round(255 ln(i + 1) / ln 256) for i below 255; entry 255 is 0, so a
// fully saturated channel never counts as nearly saturated.
extern const unsigned char log_table[256];

class CLightSpotDetector {
public:
    // 1 glare. 0 for a main ID other than 2 and 3, no rows, or no glare.
    int DetectLightSpotIOS(unsigned char** rows, int width, int height, int bitCount, tagRECT region,
                           tagRECT& spot, int mainID);
    // 1 glare. The frame holds width x height + width x height / 2 bytes;
    // the main ID is not used.
    int detectStreamNV21(unsigned char* frame, int width, int height, tagRECT region, tagRECT& spot,
                         int mainID);

    // The region less an eighth of its width on each side and an eighth of
    // its height at top and bottom, clipped to the image.
    static tagRECT ShrinkRegion(tagRECT region, int width, int height);
    // Glare points of a 24-bit image inside the (clipped) region.
    void DetectLightPointIOS(unsigned char** rows, int width, int height, int bitCount, tagRECT region,
                             std::vector<tagPOINT>& points);
    void DetectLightPointNV21(const unsigned char* frame, int width, int height, tagRECT region,
                              std::vector<tagPOINT>& points);
    // The same pixel by pixel with every conversion written out.
    void DetectLightPointNV21Plain(const unsigned char* frame, int width, int height, tagRECT region,
                                   std::vector<tagPOINT>& points);
    // The spot the points form in a width x height frame.
    bool GetSpotRegion(int width, int height, const std::vector<tagPOINT>& points, tagRECT& spot);

    // The colour rule shared by both point collectors: n channels nearly
    // saturated, a red pixel (R above G and B by more than redMargin) not
    // counting.
    static bool ColourGlare(int b, int g, int r, int redMargin);

private:
    int Verdict(int width, int height, tagRECT shrunk, const std::vector<tagPOINT>& points, tagRECT& spot);
};

}  // namespace libPelvarodinex
