#pragma once
// Outer corners of a printed invoice (kind 1 value-added-tax, kind 4
// motor-vehicle sales) from its table frame: the frame lines are found among
// the image's line segments, intersected, and mapped to the paper's corners
// through the kind's layout template. Built on the stack per call.
#include <stdint.h>

#include <vector>

#include "cardfind/LayoutTypes.h"
#include "image/core/RawImage.h"
#include "lines/core/LineRecords.h"
#include "util/Types.h"

namespace libIPLayout {
class CAutoLayout;
}

class CloudVAT {
public:
    // The kind; -1 no image or long side of 400 or less, -2 bit count, -3
    // too little text, -4 too few lines, -5 no frame. Corners LT, RT, LB, RB
    // of the upright invoice in the caller's pixels (0 on failure).
    int Process(CRawImage& image, int kind, int& x0, int& y0, int& x1, int& y1, int& x2, int& y2, int& x3, int& y3);

    int PreScale(bool& scaled, float& factor);
    int PreImg(CRawImage& gray, CRawImage& binary);
    // Text lines of at least 6 components into lines; -3 for under 6.
    int AutoLayout(CRawImage& binary, std::vector<libIPLayout::TextLineInfo>& lines, tagRECT& text);
    int DetectLines(CRawImage& gray, std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical);
    // 1 with the eight outputs in reading order by the direction; 0 none.
    int SelectProcess(const std::vector<libIPLayout::TextLineInfo>& lines, std::vector<LIINE_INFO>& horizontal,
                      std::vector<LIINE_INFO>& vertical, tagRECT text, int out[8]);

    static void ReSetLines(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical);
    // Frame sides on a horizontal page; the vertical-page members run the
    // same search on the transposed problem.
    static int FindSideLineHor(const std::vector<LIINE_INFO>& H, const std::vector<LIINE_INFO>& V, int width,
                               int height, bool right);
    static int ReFindSideLineHor(const std::vector<tagRECT>& cross, const std::vector<LIINE_INFO>& V,
                                 const LIINE_INFO& other, tagRECT text, bool right);
    static void GetVerTextLine(const std::vector<libIPLayout::TextLineInfo>& lines, bool horizontalPage,
                               std::vector<tagRECT>& cross);
    // Top and bottom lines between the side lines; false when none.
    static bool FindTopBotLineHor(const std::vector<LIINE_INFO>& H, const std::vector<LIINE_INFO>& V,
                                  const LIINE_INFO& left, const LIINE_INFO& right, float ratio, int& top,
                                  int& bottom);
    static tagPOINT GetCrossPoint(tagPOINT a, tagPOINT b, tagPOINT c, tagPOINT d);
    // Frame corners C0..C3 (LT, RT, LB, RB) to the paper's corners.
    void Get4CornersVat(tagPOINT c[4]) const { MapToPaper(1, c); }
    void Get4CornersJDC(tagPOINT c[4]) const { MapToPaper(4, c); }
    static float FrameRatio(int kind) { return kind == 1 ? 0.468f : kind == 4 ? 0.643f : 0.0f; }

    static bool sort_x(const LIINE_INFO& a, const LIINE_INFO& b) { return a.x1 + a.x2 < b.x1 + b.x2; }
    static bool sort_y(const LIINE_INFO& a, const LIINE_INFO& b) { return a.y1 + a.y2 < b.y1 + b.y2; }

    // ---- The older frame search no entry calls (CloudVATFrameSearch.cpp) ----

    // Frame lines by their touching line ends alone, crossed into corners
    // LT, RT, LB, RB (out, working pixels); with direction 0 the working
    // image is warped from them to 1280 x 720 into page. 1 found, 0 not.
    int SelectLinesEx(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical, int out[8],
                      CRawImage& page);
    // Indices into vertical (left, right) or horizontal (top, bottom); -1.
    int pxfindLeftVerline(const std::vector<LIINE_INFO>& H, const std::vector<LIINE_INFO>& V) const;
    int pxfindRightVerline(const std::vector<LIINE_INFO>& H, const std::vector<LIINE_INFO>& V) const;
    int pxfindTopHorline(const std::vector<LIINE_INFO>& H, const std::vector<LIINE_INFO>& V) const;
    int pxfindBottomHorline(const std::vector<LIINE_INFO>& H, const std::vector<LIINE_INFO>& V) const;
    static void pxfindFramelineCornersEx(const LIINE_INFO& left, const LIINE_INFO& right, const LIINE_INFO& top,
                                         const LIINE_INFO& bottom, tagPOINT corners[4]);
    static bool sort_LineScore(const LIINE_INFO& a, const LIINE_INFO& b) { return a.score > b.score; }
    static bool sort_Para_Score(const PARALLEL_2LINES& a, const PARALLEL_2LINES& b) { return a.score > b.score; }

    CRawImage m_imgWork;
    int32_t m_nWorkHeight = 0;
    int32_t m_nWorkWidth = 0;
    bool m_bHorizontal = true;
    int32_t m_nDirect = 0;
    int32_t m_nKind = 0;

private:
    void MapToPaper(int kind, tagPOINT c[4]) const;
    // left, right, top, bottom frame lines on a horizontal page of w x h.
    bool FindFrame(const std::vector<libIPLayout::TextLineInfo>& lines, std::vector<LIINE_INFO>& H, std::vector<LIINE_INFO>& V,
                   tagRECT text, int w, int h, bool horizontalPage, LIINE_INFO frame[4]) const;
};
