#pragma once
// Near-horizontal and near-vertical line segments of an edge or ink image,
// from the run-based frame-line detector or from a Hough transform, and the
// crossing point of two lines.
#include <stdint.h>

#include <cmath>
#include <vector>

#include "image/core/RawImage.h"
#include "util/Types.h"

// One segment; angle in radians.
struct CLineInfo {
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
    double angle;
};

// One Hough line: x cos(theta) + y sin(theta) = rho, rho never negative.
struct CLinePolar {
    float rho;
    float theta;
    int32_t votes;
};

// One accumulator peak.
struct CLinePara {
    int32_t index;
    int32_t votes;
};

class CLineDetect {
public:
    // Empties both lists; method 1 takes the frame lines (the counts are the
    // minimum horizontal and vertical lengths), any other method the Hough
    // lines (the smaller count is the vote threshold). Horizontal lines come
    // sorted by y1, vertical ones by x1.
    void DetectLine(const CRawImage& image, bool wantHorizontal, std::vector<CLineInfo>& horizontal,
                    bool wantVertical, std::vector<CLineInfo>& vertical, int method, int first, int second);
    // 0 when done, 1 when the image is not 1-bit after conversion.
    int DetectLineByConnList(const CRawImage& image, bool wantHorizontal, std::vector<CLineInfo>& horizontal,
                             bool wantVertical, std::vector<CLineInfo>& vertical, int minHorizontal,
                             int minVertical);
    // Always 0.
    int DetectLineByHough(const CRawImage& image, std::vector<CLineInfo>& horizontal,
                          std::vector<CLineInfo>& vertical, int first, int second);
    // Appends the lines whose vote count exceeds threshold, most votes
    // first. Pixels of value 0 vote; the image is read one byte per pixel.
    // Angles in radians.
    void HoughLine(const CRawImage& image, float rhoStep, float thetaStep, int threshold, float firstTheta,
                   float lastTheta, std::vector<CLinePolar>& lines);
    // The first 100 lines as segments across the image.
    void GetLineResult(const CRawImage& image, const std::vector<CLinePolar>& lines,
                       std::vector<CLineInfo>& horizontal, std::vector<CLineInfo>& vertical);
    // Crossing of the line p1-p2 with the line p3-p4, rounded; (-1, -1) for
    // parallel lines.
    tagPOINT GetCrossPoint(tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4);

    // The orders of the lists: peaks by votes, largest first; horizontal
    // segments by y1, vertical ones by x1.
    static bool hough_cmp(const CLinePara& a, const CLinePara& b) { return a.votes > b.votes; }
    static bool ComparePointY(const CLineInfo& a, const CLineInfo& b) { return a.y1 < b.y1; }
    static bool ComparePointX(const CLineInfo& a, const CLineInfo& b) { return a.x1 < b.x1; }

    // Frame lines (any record with x1, y1, x2, y2 and angle) that pass the
    // length and tilt filters, appended as segments: horizontal lines must
    // be longer than minLength along x and within 0.21 of level, vertical
    // ones longer than minLength along y and within 0.15 of 1.57.
    template <class FrameLine>
    static void TakeFrameLines(const FrameLine* lines, int count, bool horizontalLines, int minLength,
                               std::vector<CLineInfo>& out);

    // Segments whose direction lies in [fromDegree, toDegree] (at most 180
    // wide), from the Hough lines of rect (right and bottom exclusive) with
    // more than threshold votes, offset by the rectangle's corner; at most
    // maxCount. Answers the number found.
    int DetectMaxlenLine(const CRawImage& image, tagRECT rect, float fromDegree, float toDegree, int threshold,
                         std::vector<CLineInfo>& lines, int maxCount);
    // Into a 24-bit image, colour 0x00BBGGRR, clipped to the image; 0 when
    // drawn, 1 for other bit counts.
    int DrawSegment(CRawImage& image, const CLineInfo& line, unsigned long colour);
    int DrawLine(CRawImage& image, const std::vector<CLineInfo>& horizontal, const std::vector<CLineInfo>& vertical,
                 unsigned long colour);
};

template <class FrameLine>
void CLineDetect::TakeFrameLines(const FrameLine* lines, int count, bool horizontalLines, int minLength,
                                 std::vector<CLineInfo>& out) {
    if (!lines) return;
    for (int i = 0; i < count; ++i) {
        const FrameLine& f = lines[i];
        const int64_t extent = horizontalLines ? int64_t{f.x2} - f.x1 : int64_t{f.y2} - f.y1;
        const double angle = f.angle;
        const bool level = horizontalLines ? std::fabs(angle) <= 0.21 : std::fabs(std::fabs(angle) - 1.57) <= 0.15;
        if (extent > minLength && level) out.push_back(CLineInfo{f.x1, f.y1, f.x2, f.y2, angle});
    }
}
