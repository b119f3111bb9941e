#pragma once
// Edge Drawing lines: box-smoothed gray image, thresholded Sobel gradient
// with a horizontal/vertical direction per pixel, ridge anchors traced one
// way into chains, one total-least-squares line per chain, then a merge of
// collinear pieces (by chaining, or by refitting against the gradient).
#include <stdint.h>

#include <vector>

#include "util/Types.h"

class CRawImage;

// One line of the detector: end points and the angle in whole degrees.
// Callers copy it into their own line records (GetLine).
struct EdgeDrawingLine {
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
    int32_t angle;
};

// y = k·x + b; type 0 an ordinary fit, 1 all points in one column, 2 a
// single point.
struct LineEquation {
    double k;
    double b;
    int type;
};

// A size x size kernel, row after row.
struct Gaussian_Filter {
    int size;
    float sigma;
    std::vector<double> weights;
};

// A zero-padded copy of an image.
struct ImgInfo {
    std::vector<unsigned char*> rows;
    int width;
    int height;
    std::vector<unsigned char> pixels;
};

class CEdgeDrawing {
public:
    CEdgeDrawing();
    ~CEdgeDrawing();

    // 0 when done, 1 for a zero zoom (lists untouched), -1 for an image
    // without pixels. Lines come back in the input image's coordinates.
    int EdgeDrawing(CRawImage& image, tagRECT rect, float zoom, int gradientThreshold, int minChainLength);
    // The same with the 3 x 3 Gaussian after zooming, a 2-pixel gradient
    // border and the refitting merge of one list (horizontal when set).
    int EdgeDrawingEX(CRawImage& image, tagRECT rect, float zoom, int gradientThreshold, int minChainLength,
                      bool horizontal);

    // Copies both lists into the caller's records (any record with the
    // fields x1, y1, x2, y2, angle; others are zeroed).
    template <class Record>
    void GetLine(std::vector<Record>& hor, std::vector<Record>& ver) const {
        CopyLines(m_vecHorLines, hor);
        CopyLines(m_vecVerLines, ver);
    }

    // Refitting merge of one list over the gradient mask (only non-zero is
    // read): 0 for a missing mask or a size below 1, else 1.
    int Merge(const unsigned char* gradient, int width, int height, bool horizontal);

    // ---- steps, public for their tests ----

    // 5 x 5 box mean, separable, each pass over the taps inside the image
    // and truncated. sigma is not used.
    static void GaussianSmooth(const unsigned char* src, unsigned char* dst, int width, int height, double sigma);
    // Gaussian of size 3..5 (others 3) against zero padding; size 4 leaves
    // dst as it is and reports 0.
    static int GaussianBlur(unsigned char* dst, unsigned char** rows, int width, int height, int size, double sigma);
    static void GaussianSpecial(Gaussian_Filter& filter, int size, double sigma);
    // Zero padding by size / 2; 0 for an even size.
    static int BorderHandle(ImgInfo& out, unsigned char** rows, int width, int height, int size);
    // Bilinear resampling by one zoom with 11-bit weights into dst
    // (trunc(width·zoom) x trunc(height·zoom) bytes, row after row).
    static void ZoomGrayImgEx(unsigned char** rows, int width, int height, unsigned char* dst, int dstWidth,
                              int dstHeight, float zoom);

    // Sobel magnitudes above the threshold into gradient (0 elsewhere and on
    // a border of `border` pixels) and directions 1 (|gx| < |gy|) or 2.
    static void CalGradient(const unsigned char* smooth, int width, int height, int threshold, int border,
                            uint16_t* gradient, unsigned char* direction);

    // Working maps of one run (m_nWidth x m_nHeight each).
    struct Maps {
        std::vector<uint16_t> gradient;
        std::vector<unsigned char> direction;
        std::vector<unsigned char> available;  // 255 free, 0 taken
        std::vector<unsigned char> anchor;     // 1 at anchors; read only by ConnectAchor
        void Reset(int width, int height);
    };
    typedef std::vector<tagPOINT> Chain;

    // Anchors in raster order, each traced at once.
    void MarkAndConnectAchor(Maps& maps, int minChainLength, std::vector<Chain>& chains) const;
    // One-way trace from an anchor; chains split where the direction changes.
    void TraceEdge(Maps& maps, int x, int y, int minChainLength, std::vector<Chain>& chains) const;
    // Uncalled: the anchor map only (difference above 7), and traces of
    // minimum length 50 from its anchors, discarded.
    void MarkAchor(Maps& maps) const;
    void ConnectAchor(Maps& maps) const;

    // Empties both lists and fits every chain into them.
    void FitChains(const std::vector<Chain>& chains);
    // Total-least-squares line of one chain: 0 when rejected.
    int LineFit(const Chain& chain, EdgeDrawingLine& line, bool& horizontal) const;
    static bool IsCurve(const Chain& chain, double a, double b, double f);
    static int LineAngle(int x1, int y1, int x2, int y2);

    // Chaining merges; angles are normalised in place first.
    static void pxmergeHorLineBase(std::vector<EdgeDrawingLine>& lines);
    static void pxmergeVerLineBase(std::vector<EdgeDrawingLine>& lines);

    // Refitting merge of one list; always 1.
    int MergeHorOrVerLine(std::vector<EdgeDrawingLine>& lines, const unsigned char* gradient, int width,
                          int height);
    int MergeLine(EdgeDrawingLine& result, const EdgeDrawingLine& a, const EdgeDrawingLine& b,
                  const unsigned char* gradient, int width, int height);
    static void CalLineAngleAndSlope(const EdgeDrawingLine& line, float& value, int& degree);
    static bool CompareLineAngle(const EdgeDrawingLine& a, const EdgeDrawingLine& b);
    static void DataDenoise(tagPOINT points[4]);
    static double LeastSquareLineFit(const tagPOINT* points, int count, LineEquation& equation);
    bool LineIsGradientSubSet(const EdgeDrawingLine& gap, const unsigned char* gradient, int width, int height);
    // Up to count points of the segment inside the width x height map.
    void RandSelectLinePoints(std::vector<tagPOINT>& points, const EdgeDrawingLine& line, int count, int width,
                              int height);
    static int MergeLineOperate(EdgeDrawingLine& result, const EdgeDrawingLine& a, const EdgeDrawingLine& b);

    // Uncalled helpers. enhance_gray copies src into dst and, for 8-bit
    // images whose mean gray is 140..180, maps v to min(255, v² / mean);
    // both return the mean (0 without pixels or for other bit counts).
    static int enhance_gray(CRawImage src, CRawImage& dst);
    static int enhance_grayEx(unsigned char** rows, int width, int height);
    // Separate zooms into existing rows of trunc(width·zx) x trunc(height·zy);
    // both 0.5 takes every second pixel of every second row.
    static void ZoomGrayImg(unsigned char** src, int width, int height, unsigned char** dst, double zx, double zy,
                            bool bilinear);

    const std::vector<EdgeDrawingLine>& HorLines() const { return m_vecHorLines; }
    const std::vector<EdgeDrawingLine>& VerLines() const { return m_vecVerLines; }

    int m_nWidth;
    int m_nHeight;

private:
    int Run(CRawImage& image, tagRECT rect, float zoom, int gradientThreshold, int minChainLength, bool ex,
            bool horizontal);
    int32_t NextRandom();

    template <class Record>
    static void CopyLines(const std::vector<EdgeDrawingLine>& from, std::vector<Record>& to) {
        to.clear();
        to.reserve(from.size());
        for (const EdgeDrawingLine& l : from) {
            Record r{};
            r.x1 = l.x1;
            r.y1 = l.y1;
            r.x2 = l.x2;
            r.y2 = l.y2;
            r.angle = l.angle;
            to.push_back(r);
        }
    }

    std::vector<EdgeDrawingLine> m_vecHorLines;
    std::vector<EdgeDrawingLine> m_vecVerLines;
    // State of the 48-bit generator of the sampler (lrand48's recurrence,
    // private to the detector so runs repeat).
    uint64_t m_nRandom;
};
