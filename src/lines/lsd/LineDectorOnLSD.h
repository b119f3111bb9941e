#pragma once
// Line Segment Detector: the a-contrario detector of straight segments in a
// gray image (level-line field, region growing, rectangle approximation and
// refinement, acceptance by the number of false alarms).
//
// Calling order: construct, set the count to 0, call lsdEx or lsdExBL, read
// `count` records from the front of m_vecLines. A run appends to m_vecLines
// and never clears it; the count covers that run only. Runs that fail
// (invalid arguments, no memory, an inconsistent intermediate state) leave
// the count and the list untouched.
#include <stdint.h>

#include <vector>

#include "image/core/RawImage.h"
#include "lines/core/FastAtan2.h"

// One detected segment; end points in input-image pixels, truncated and
// clamped into the image, in the order the detector found them.
struct LSD_LINE {
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
    float angle;    // degrees 0..90 against the x axis, of the integer end points
    float width;    // width of the segment's rectangle
    float p;        // angle precision as a probability
    float log_nfa;  // -log10(number of false alarms)
};

// Group of segment indexes; kept for the detector's layout, no entry fills it.
struct lines_group {
    std::vector<int> lines;
};

class CLineDectorOnLSD {
public:
    CLineDectorOnLSD();
    virtual ~CLineDectorOnLSD();
    CLineDectorOnLSD(const CLineDectorOnLSD&) = delete;
    CLineDectorOnLSD& operator=(const CLineDectorOnLSD&) = delete;

    // image: X columns by Y rows of doubles (gray 0..255), rows from the top.
    void lsdEx(int* count, double* image, int X, int Y);    // scale 0.8
    void lsdExBL(int* count, double* image, int X, int Y);  // scale 1.0
    // On the object's own buffer and work image; nothing gives it a buffer,
    // so this returns at once.
    void lsd(int* count);
    void lsd_scale(int* count, double* image, int X, int Y, double scale);
    // With region outputs: a new int image (release with delete[]) of the
    // scaled size, each pixel the 1-based number of the segment whose region
    // used it, else 0.
    void lsd_scale_region(int* count, double* image, int X, int Y, double scale, int** regionImage,
                          int* regionX, int* regionY);
    void LineSegmentDetection(int* count, double* image, int X, int Y, double scale, double sigmaScale,
                              double quant, double angleTolerance, double logEps, double densityThreshold,
                              int bins, int** regionImage, int* regionX, int* regionY);

    std::vector<lines_group> m_vecGroups;
    std::vector<lines_group> m_vecGroupsMerged;
    bool m_bGrouped;
    int m_nReserved[4];
    tagRECT m_rcRegion;
    std::vector<LSD_LINE> m_vecLines;
    std::vector<lines_group> m_vecGroupsFinal;
    CRawImage m_imgWork;
    double* m_pBuffer;
};
