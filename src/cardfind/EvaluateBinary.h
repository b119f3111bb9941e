#pragma once
// Judges whether a binarisation method turns a document image into clean
// text: character-sized components must form well-aligned text lines
// rather than fragments and specks.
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

    // The merged character boxes of each evaluated line; nothing reads them.
    std::vector<tagRECT> m_vecMergedBoxes;
};
