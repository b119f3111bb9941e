#pragma once
// The card-finding layers' image tool: the projections, gray statistics and
// comparators of the binary-image toolbox, plus drawing that first turns a
// gray image into colour, and histogram helpers.
#include "image/components/ImageTool.h"
#include "util/Types.h"

class CRawImage;

class CIPImageTool : public libPelvarodinex::CImageTool {
public:
    using CImageTool::DrawLine;
    using CImageTool::DrawRegionBorder;

    // Complements of m_mask1: clears pixel j of a byte.
    static const unsigned char m_mask0[8];

    // The image itself becomes 24-bit colour (an 8-bit image through
    // GrayToTrueColor), then the outline or line is drawn in colour
    // 0x00BBGGRR.
    void DrawRegionBorder(CRawImage& image, tagRECT rect, unsigned long colour);
    void DrawLine(CRawImage& image, tagPOINT p1, tagPOINT p2, unsigned long colour);

    // Mean and deviation of the 8-bit rectangle x .. x + w - 1, y .. y + h - 1
    // from exact integer sums, only the divisions and results in float
    // (the toolbox's own keeps its squares in a float running sum). Nothing
    // is written unless w > 0 and h > 0.
    void HistogramAnalysis(unsigned char** rows, int x, int y, int w, int h, float* mean, float* dev);

    // marks[i]: 2 where the histogram reaches its (positive) maximum, 1 at
    // any other local peak (above the entry before, at least the entry
    // after), else 0.
    static void EnhanceHistogram(const int* histogram, int count, unsigned char* marks);
    // Entry i in column i, scaled so that the maximum spans the image
    // height, from the bottom row up; with topsOnly only the top pixel of
    // each bar. 8- and 24-bit images.
    static void DrawHistogram(CRawImage& image, const int* histogram, int count, unsigned long colour, bool topsOnly);
};
