#pragma once
// Simple edge maps (SUSAN-style, Sobel), an edge-density map and content
// bounds from row and column counts. Edge maps are 8-bit, edges dark on
// white.
#include <vector>

#include "image/core/RawImage.h"
#include "util/Types.h"

class CGetEdge {
public:
    // A 24-bit source is turned to gray in place. A pixel at least 2 from
    // every border is black when 1 to 6 of its 12 neighbours (the 8 around
    // it and the 4 at distance 2 along the row and column) lie within 25
    // grey levels of it; the rest is white. A source that is not gray then
    // gives a white map. Always 1.
    int SusanEdge(CRawImage& source, CRawImage& edge);
    // Sobel magnitude max(|gx|, |gy|) of the binarised source (method 6),
    // written as 255 - min(255, magnitude) on the inner pixels, white
    // elsewhere; the source is left as it was. Always 1.
    int SobelEdge(CRawImage& source, CRawImage& edge);

    // Binarises an 8-bit source in place and writes one pixel per cell of
    // cellWidth x cellHeight (the last ones cut by the border): 255 - share
    // of black x 255, a share below 30% counting as 0. 0 for other bit
    // counts or empty cells.
    int CalculateEdgeDensity(CRawImage& source, CRawImage& density, int cellWidth, int cellHeight);
    // For every inner row and column, the number of inner pixels brighter
    // than max(threshold / 3, 5); both lists start with a 0, so an entry's
    // index is its row or column. 0 for other than 8-bit images.
    int CalculateEdge(const CRawImage& image, std::vector<int>& rows, std::vector<int>& columns, int threshold);
    // From such counts and two thirds of the thresholds: walking in from
    // each side, the first run of positions reaching the threshold (gaps of
    // up to 4 below it allowed inside a run) gives that side's bound, its
    // start. rect gets left, top, right, bottom (right and bottom exclusive);
    // a side without such a run keeps the image border. 0 for other than
    // 8-bit images.
    int EraseEdge(const CRawImage& image, const std::vector<int>& rows, const std::vector<int>& columns,
                  tagRECT& rect, int rowThreshold, int columnThreshold);
};
