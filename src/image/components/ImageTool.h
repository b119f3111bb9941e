#pragma once
// Stateless toolbox of small measurements on 1-bit and 8-bit images: gray
// statistics of rectangles, black-pixel projections, character-sized
// components and text-line bands built from component boxes.
#include <stdint.h>

#include <vector>

#include "template/records/LocateInfo.h"
#include "util/Types.h"

class CRawImage;

// One row or column of a projection: black pixels, first black position
// and end (one past the last black column for rows, the last black row
// itself for columns).
struct PROJINFO {
    int32_t nCount;
    int32_t nStart;
    int32_t nEnd;
};

namespace libPelvarodinex {

class CImageTool {
public:
    // The first construction builds the bit tables.
    CImageTool();
    ~CImageTool();

    // Gray statistics of 8-bit data inside the data; nothing is written for
    // an empty rectangle.
    void HistogramAnalysis(unsigned char** rows, int x, int y, int width, int height, float* mean, float* deviation);
    void HistogramAnalysisEx(unsigned char* buffer, int x, int y, int width, int height, int stride, float* mean,
                             float* deviation);
    void HistogramAnalysisAverage(unsigned char** rows, int x, int y, int width, int height, float* mean);
    void HistogramAnalysisAverageEx(unsigned char* buffer, int x, int y, int width, int height, int stride,
                                    float* mean);
    // Pixels x0 .. x1 of one row; nothing when x0 >= x1. variance is not
    // square-rooted.
    void LineAnalysis(unsigned char** rows, int row, int x0, int x1, float* mean, float* variance);
    void LineAnalysisAverage(unsigned char** rows, int row, int x0, int x1, float* mean);
    void LineAnalysisAverageEx(unsigned char* buffer, int row, int x0, int x1, int stride, float* mean);

    // One entry per row top .. bottom - 1 over columns left .. right - 1;
    // nothing unless the rectangle lies inside the image.
    void HGetProjInfo(CRawImage& image, PROJINFO* out, tagRECT* rect);
    // One entry per column left .. right - 1 over the rows top - 1 .. bottom
    // + 1 (clamped to the image).
    void VGetProjInfo(unsigned char** rows, int width, int height, PROJINFO* out, tagRECT* rect);
    int GetAverageProj(int start, int end, PROJINFO* proj);
    // Mean of the positive counts.
    int GetAverageProjEx(int start, int end, PROJINFO* proj);

    // By left, then right.
    static bool CompareCcInfo(tagRECT a, tagRECT b);
    // By top, bottom, left, right.
    static bool CompareCcInfoMutilines(tagRECT a, tagRECT b);
    static bool sort_x(const tagRECT& a, const tagRECT& b);
    // b may follow a on a text line.
    static bool IsValidNNC(const tagRECT& a, const tagRECT& b);
    static int mid(int a, int b, int c);

    // Components of more than 4 pixels inside rect (4-connected, or
    // 8-connected with connectivity 2), as inclusive boxes counted from 1
    // relative to the rectangle. Replaces the list; 0 for an empty rect.
    int GetConnectedComponent(CLocateInfo& info, CRawImage& image, tagRECT rect, const bool& noSort,
                              int connectivity);
    int GetConnectedComponentRawImage(CLocateInfo& info, CRawImage& image);
    // Appends the boxes of the whole image's components of more than 4
    // pixels (the rectangle and the last argument are not used).
    int GetConnectedComponentEx(CLocateInfo& info, CRawImage& image, tagRECT rect, const bool& noSort, int unused);
    // Character-sized components of the whole image; with keepAll 0 the
    // others are erased from it.
    int GetConnectedComponentEx(CRawImage& image, tagRECT rect, std::vector<tagRECT>& boxes, int keepAll);
    // Keeps the character-sized boxes and erases the others from the image.
    int GetAccurentVecPos(CRawImage& image, std::vector<tagRECT>& boxes);
    // Whitens the component whose box is exactly box.
    void EraseBlackRect(CRawImage& image, tagRECT box);

    int CalWordLinePos(double* rowValues, int count, int width, std::vector<tagRECT>& lines);
    int CalWordLinePos(CRawImage& image, std::vector<tagRECT>& boxes, std::vector<tagRECT>& lines);
    bool CalCurTextLine(tagRECT& line, std::vector<tagRECT>& boxes, std::vector<std::vector<tagRECT>>& groups);

    // 24-bit images, colours 0x00BBGGRR.
    void DrawRegionBorder(CRawImage& image, tagRECT rect, unsigned long colour);
    void DrawLine(CRawImage& image, tagPOINT p1, tagPOINT p2, unsigned long colour);
    void DrawRegionBorder(CRawImage& image, std::vector<tagPOINT> points, unsigned long colour);

    static unsigned char m_LeftBlank[256];
    static unsigned char m_RightBlank[256];
    static unsigned char m_NumOfBlackDot[256];
    static bool bInitBits;
    static const unsigned char m_mask1[8];
    static const unsigned char m_lmask[8];
    static const unsigned char m_rmask[8];

private:
    static void InitBits();
    bool IsCharacterBox(const tagRECT& box, int width, int height) const;
};

}  // namespace libPelvarodinex
