#pragma once
// Judges whether a binarisation method turns a document image into clean
// text: character-sized components must form well-aligned text lines
// rather than fragments and specks.
#include <stdint.h>

#include <vector>

#include "util/Types.h"

class CRawImage;

class CEvaluateBinary {
public:
    // 1 when binarising with method gives acceptable text, else 0.
    int Evaluelate(CRawImage& image, int method);

    // Boxes of a 1-bit image's components: specks (height below 6 or width
    // below 4) and characters (height 6..40, width 4..50).
    void CalConnectedComponents(CRawImage& binary, std::vector<tagRECT>& characters, std::vector<tagRECT>& specks);
    // Text-line bands of the character boxes (the toolbox's rule).
    int CalWordLinePos(CRawImage& binary, std::vector<tagRECT>& characters, std::vector<tagRECT>& lines);
    int CalWordLinePos(double* rowValues, int count, int width, std::vector<tagRECT>& lines);
    static int mid(int a, int b, int c);
    // Boxes whose column ranges overlap are united, in order.
    static std::vector<tagRECT> MergeRegion(const std::vector<tagRECT>& boxes);
    // 1 when the line is well formed; its speck count goes to specksOut.
    int EvaluateLine(const tagRECT& line, const std::vector<tagRECT>& characters, const std::vector<tagRECT>& specks,
                     int& specksOut);
    // The verdict over all lines.
    int EvaluateLine(const std::vector<tagRECT>& lines, const std::vector<tagRECT>& characters,
                     const std::vector<tagRECT>& specks);
    // The verdict from each evaluated line's speck count and verdict.
    static int CombineLines(const std::vector<int>& speckCounts, const std::vector<int>& verdicts);

    // ---- Comparison of two methods (unreached by the library's callers) ----

    // The method whose result agrees better: firstMethod or secondMethod.
    // With no components matched between the two results, the one with
    // more character components (secondMethod on a tie); otherwise
    // firstMethod only when the edge strength of its matched components is
    // strictly larger. -1 for an image that gives no gray copy.
    int Evaluelate(CRawImage& image, int firstMethod, int secondMethod);
    // Overlap with the ends included.
    static bool IsOverlabRegion(const tagRECT& a, const tagRECT& b);
    // Boxes of a overlapping some box of b, once each, and the same of b.
    static void CalSameComponents(const std::vector<tagRECT>& a, const std::vector<tagRECT>& b,
                                  std::vector<tagRECT>& outA, std::vector<tagRECT>& outB);
    // For each box of a with an overlapping box of b: the larger by area of
    // it and the first such box.
    static void CalSameComponents(const std::vector<tagRECT>& a, const std::vector<tagRECT>& b,
                                  std::vector<tagRECT>& out);
    // 100 x the mean of |dv| / 2 + |dh| / 2 (central differences of gray)
    // over the black pixels of binary inside rect less its border rows and
    // columns (right and bottom exclusive); 0 when there is none.
    static int CalRegionGradient(CRawImage& gray, CRawImage& binary, const tagRECT& rect);
    static int64_t CalGradient(CRawImage& gray, CRawImage& binary, const std::vector<tagRECT>& rects);
    // Means of gray under black and under white pixels of binary: their
    // variances and the between-class variance. 0 when rect holds no pixel.
    static int CalOneRegionUnformity(CRawImage& gray, CRawImage& binary, const tagRECT& rect, double& inVar,
                                     double& outVar, double& between);
    // Sum of squared deviations of rect's gray values from mean.
    static double CalOneRegionUnformity(CRawImage& gray, const tagRECT& rect, double mean);
    // Mean in-class (black) variance over the rectangles; -1 for none.
    static double CalInUniformity(CRawImage& gray, CRawImage& binary, const std::vector<tagRECT>& rects);
    // Sum and 1000 x mean of rect's gray values; 0 when it holds no pixel.
    static int CalOneRegionAver(CRawImage& gray, const tagRECT& rect, int64_t& sum, int64_t& mean);
    // 1000 x mean of each rectangle.
    static void CalRegionAver(CRawImage& gray, const std::vector<tagRECT>& rects, std::vector<int64_t>& means);
    // |a - b| / (a + b), 0 when a + b is 0.
    static double CalOnePairContrast(double a, double b);
    // Sum over all pairs, divided by n when n >= 1.
    static double CalContrast(const double* values, int n);

    // The merged character boxes of each evaluated line; nothing reads them.
    std::vector<tagRECT> m_vecMergedBoxes;
};
