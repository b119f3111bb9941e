#pragma once
// Corner finder of camera frames: state, getters and setters, and the steps
// its video-stream, real-time and passport modes share (frame rectangles,
// gray copy, plane geometry, the projective transform to and from the card
// template, the text-layout direction steps). An object lives for one
// finder call; what the modes remember across frames is in the statics.
#include <float.h>
#include <math.h>
#include <stdint.h>

#include <vector>

#include "cardfind/AutoLayout.h"
#include "cardfind/LayoutTypes.h"
#include "image/core/RawImage.h"
#include "lines/card/PXLineDetector.h"
#include "lines/core/LineRecords.h"
#include "util/Types.h"

class CConfirmIDCardCorners {
public:
    CConfirmIDCardCorners();
    ~CConfirmIDCardCorners();
    CConfirmIDCardCorners(const CConfirmIDCardCorners&) = delete;
    CConfirmIDCardCorners& operator=(const CConfirmIDCardCorners&) = delete;

    // ---- Getters and setters ----

    // True when at least two corners were found.
    int GetFourCorners(std::vector<tagPOINT>& corners) const;
    void RTGetPTImg(CRawImage& image) const;
    void SetCardRatio(int width, int height);
    void SetBusCardRatio(float ratio) { m_fBusCardRatio = ratio; }
    float GetBusCardRatio() const { return m_fBusCardRatio; }

    // ---- Frame rectangles and gray copy ----

    void VsGetMaxMinRegions(CRawImage& frame, tagRECT guide);
    int VsGetGrayImg(CRawImage frame, CRawImage& gray, int mode);

    // ---- Geometry (integer pixel coordinates) ----

    static int pxgetDistance(tagPOINT p, tagPOINT q);
    static int pxgetDistancePoint2Line(tagPOINT a, tagPOINT b, tagPOINT p);
    static int GetLine2LineAngle(tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4);
    // Crossing of line ab with line cd; (-1, -1) for parallel lines and for
    // a crossing beyond the int range.
    static tagPOINT GetCrossPoint(tagPOINT a, tagPOINT b, tagPOINT c, tagPOINT d);
    // Clamps pt into the working frame; true when nothing had to move.
    bool CheckPointValid(tagPOINT& pt) const;
    static bool PtInRect(tagPOINT p, tagPOINT c0, tagPOINT c1, tagPOINT c2, tagPOINT c3);
    static void RECT2XYPoint(const std::vector<tagRECT>& rects, std::vector<tagPOINT>& points);
    static int GetNumOfInRect(FOUR_LIINES quad, std::vector<tagPOINT> points);

    // ---- Projective transform ----

    // Solves a x = b in place (x in b) with complete pivoting; -1 singular.
    static int gauss(double** a, double* b, int n);
    // M takes src[i] to dst[i]; -1 (M untouched) for a singular system.
    static int pxgetPerspectiveTransformEx(double src[4][2], double dst[4][2], double M[3][3]);
    // False (u, v untouched) when the point maps to infinity or beyond the
    // float range.
    static bool transformPoint(double x, double y, float& u, float& v, double M[3][3]) {
        const double w = M[2][0] * x + M[2][1] * y + M[2][2];
        // A point on the vanishing line has no image.
        if (fabs(w) < 1e-6) return false;
        const double pu = (M[0][0] * x + M[0][1] * y + M[0][2]) / w;
        const double pv = (M[1][0] * x + M[1][1] * y + M[1][2]) / w;
        if (!(pu >= -FLT_MAX && pu <= FLT_MAX && pv >= -FLT_MAX && pv <= FLT_MAX)) return false;
        u = static_cast<float>(pu);
        v = static_cast<float>(pv);
        return true;
    }
    // The inverse mapping of the truncated point; false (u, v untouched)
    // when it maps to infinity.
    static bool RevetransformPoint(double x, double y, float& u, float& v, double M[3][3]);

    // ---- Layout and direction ----

    int fullImage(CRawImage& binary, libIPLayout::CAutoLayout& layout, tagRECT rect, bool useRect);
    // 4 mostly horizontal lines, 5 otherwise.
    int judgetCardHorOrVer(const libIPLayout::CAutoLayout& layout, std::vector<libIPLayout::TextLineInfo>& lines);
    int judgetCardDirectBc(CRawImage& gray, int code);
    int confirmCardDirectBc(CRawImage& gray, libIPLayout::CAutoLayout& layout,
                            std::vector<libIPLayout::TextLineInfo>& lines);
    int VsBCNewDirectY(CRawImage image);
    // Light print on a dark card: image becomes its inverse and the answer
    // is true.
    bool IsBlackImageEx(CRawImage& image);

    // ---- Comparators ----

    static bool CompareLeft(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }
    static bool sort_xx(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }
    static bool CompareTop(const tagRECT& a, const tagRECT& b) { return a.top < b.top; }
    static bool sort_x(const LIINE_INFO& a, const LIINE_INFO& b) {
        return static_cast<int64_t>(a.x1) + a.x2 < static_cast<int64_t>(b.x1) + b.x2;
    }
    static bool sort_y(const LIINE_INFO& a, const LIINE_INFO& b) {
        return static_cast<int64_t>(a.y1) + a.y2 < static_cast<int64_t>(b.y1) + b.y2;
    }
    static bool reSort_line_score(const LIINE_INFO& a, const LIINE_INFO& b) { return a.score > b.score; }
    static bool sort_score(const FOUR_LIINES& a, const FOUR_LIINES& b) { return a.score > b.score; }

    // ---- Video-stream mode (VideoStreamCorners.cpp) ----
    // Side lists in the order left, top, right, bottom; candidates hold
    // the lines left, right, top, bottom.

    int VsFindCorners(CRawImage& frame, tagRECT guide, bool check180, int mode, int side);
    bool VsDetectSideLine(CRawImage& gray, tagRECT guide, int mode, std::vector<LIINE_INFO>& left,
                          std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                          std::vector<LIINE_INFO>& bottom);
    void VsFilterByLength(std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                          std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom) const;
    // Component rectangles and text lines of the crop (a copy is
    // binarised); grows m_rcMinRegion over the text.
    bool VsAutoLayout(CRawImage crop, std::vector<tagRECT>& rects, std::vector<std::vector<tagRECT>>& lines);
    bool VsSelectEdge(tagRECT guide, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                      std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom,
                      std::vector<FOUR_POINTS>& points, int mode);
    void VsGetWHRatio(int mode);
    bool VsSelectLines(tagRECT guide, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                       std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom) const;
    // Side 1 left, 2 right, 3 top, 4 bottom; the angle field becomes the
    // deviation and the score field the score.
    bool VsSelectScoreLine(tagRECT guide, std::vector<LIINE_INFO>& list, int side) const;
    static void VsFilterLinesByScore(std::vector<LIINE_INFO>& list);
    static bool VsSelectByParallelLines(const std::vector<LIINE_INFO>& left, const std::vector<LIINE_INFO>& right,
                                        const std::vector<LIINE_INFO>& top, const std::vector<LIINE_INFO>& bottom,
                                        std::vector<FOUR_LIINES>& quads);
    bool VsCheck4LinesValid(FOUR_LIINES& quad, tagRECT guide) const;
    bool VsSelectBestLines(int mode, tagRECT guide, std::vector<FOUR_LIINES>& quads) const;
    static FOUR_POINTS VsLines2Points(const FOUR_LIINES& quad);
    static void VsLines2Points(const std::vector<FOUR_LIINES>& quads, std::vector<FOUR_POINTS>& points);
    int VsIDCardProcess(CRawImage frame, const std::vector<FOUR_POINTS>& points, int side);
    bool VsExclusive(CRawImage frame, double M[3][3], int side, int& direct, bool& front);
    bool VsFront(CRawImage& frame, double M[3][3], int& direct);
    bool VsBack(CRawImage& frame, double M[3][3], int& direct);
    // Template bands mapped into the frame; all zero when degenerate.
    static tagRECT GetFront0Rect(double M[3][3]);
    static tagRECT GetFront180Rect(double M[3][3]);
    static tagRECT GetBack0Rect(double M[3][3]);
    static tagRECT GetBack180Rect(double M[3][3]);
    bool CheckRcValid(CRawImage& frame, tagRECT band, double M[3][3], int type, bool upright);
    static void VsMergeCCN(std::vector<tagRECT>& rects);
    static bool VsIsValidNNC(const tagRECT& a, const tagRECT& b, bool horizontal);
    // True when the text is slanted.
    static bool VsCalTextAngle(const std::vector<tagRECT>& rects, tagRECT band, double M[3][3], bool horizontal);
    int VsBCProcess(CRawImage gray, tagRECT guide, const std::vector<FOUR_POINTS>& points, bool check180);
    int VsOthersProcess(CRawImage crop, const std::vector<tagRECT>& rects,
                        const std::vector<std::vector<tagRECT>>& lines, const std::vector<FOUR_POINTS>& points,
                        int mode, bool check180);

    // ---- Real-time mode (RealTimeCorners.cpp) ----
    // Candidates are the corners left-top, right-top, left-bottom,
    // right-bottom with the landscape flag, best first.

    int RTFindCorners(CRawImage& frame, int mode, int side, bool check180);
    bool RTDetectSideLine(CRawImage& gray, std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal);
    static bool DetectLinesEDNew(CRawImage& gray, std::vector<LIINE_INFO>& horizontal,
                                 std::vector<LIINE_INFO>& vertical);
    static bool RTAutoLayout(CRawImage gray, std::vector<tagRECT>& rects);
    static bool RTAutoLayoutBC(CRawImage gray, std::vector<tagRECT>& rects);
    bool RTSelectLines(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal,
                       std::vector<FOUR_POINTS>& points, int mode, const std::vector<tagRECT>& rects);
    void RTGetWHRatio(int mode);
    static void ResetLinePoint(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal);
    void FilterLinesByLength(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal) const;
    bool RTSelectFilterLines(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal) const;
    bool RTSelectFilterLinesEx(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal) const;
    // Bands left, right, top, bottom around the stored corners.
    void Get4RECT(tagRECT bands[4]) const;
    static void GetLinesInRECT(const std::vector<LIINE_INFO>& lines, tagRECT band, std::vector<LIINE_INFO>& out);
    // Builds the candidates; those that fail RTCheck4LinesValid or have no
    // perimeter are dropped as they are built (RTSelectBestLines would drop
    // them), which keeps the exhaustive pairing within memory.
    bool RTSelectByParallelLines(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal,
                                 std::vector<FOUR_LIINES>& quads);
    bool CheckClosedRect(const FOUR_LIINES& quad, tagPOINT corners[4]) const;
    static bool RTCheckAngle(const tagPOINT p[4]);
    bool RTCheck4LinesValid(FOUR_LIINES& quad) const;
    bool RTSelectBestLines(std::vector<FOUR_LIINES>& quads, std::vector<FOUR_POINTS>& points, int mode,
                           const std::vector<tagRECT>& rects) const;
    void ReSize4Points4BL(std::vector<FOUR_POINTS>& points, const std::vector<LIINE_INFO>& horizontal,
                          const std::vector<LIINE_INFO>& vertical) const;
    void RTGetVecPoints(const std::vector<FOUR_POINTS>& points);
    bool RTIsImgRectSmall(const std::vector<FOUR_POINTS>& points, int mode) const;
    // -201 first frame of a pair, 0 similar to the stored frame, -202 moved.
    static int RTCompare(const std::vector<FOUR_POINTS>& points, int mode);
    static bool RTCompare2RectSimilar(const tagPOINT a[4], const tagPOINT b[4], int mode);

    // ---- Real-time checks by document mode (RealTimeChecks.cpp) ----

    // Landscape candidates keep their corners; a standing one is warped
    // from P2, P0, P3, P1 so that its long side becomes horizontal.
    static bool RTWarp(CRawImage& source, const FOUR_POINTS& quad, int width, int height, CRawImage& card);
    int RTIDCardProcessEx(CRawImage gray, std::vector<FOUR_POINTS> points, int side);
    bool RTExclusive(CRawImage& card, int side, int& direct, bool& front);
    bool RTFront(CRawImage& card, CRawImage& turned, int& direct);
    bool RTBack(CRawImage& card, CRawImage& turned, int& direct);
    int RTDrivingProcess(CRawImage gray, std::vector<FOUR_POINTS> points);
    bool RTDrivingExclusive(CRawImage& card, int& direct);
    int RTOthersProcess(CRawImage gray, CRawImage frame, std::vector<FOUR_POINTS> points, int mode, bool check180);
    int RTBCProcess(CRawImage gray, std::vector<FOUR_POINTS> points, int mode);
    int RTBLProcess(CRawImage gray, std::vector<FOUR_POINTS> points, int mode);
    int RTCloudGeneralProcess(CRawImage gray, std::vector<FOUR_POINTS> points, int mode);

    // ---- Passport corner finder (PassportCorners.cpp) ----
    // Zone entries: a line's box, then its character boxes. Directions: 0
    // zone below the text, 1 right of it, 2 above, 3 left. Edges: 1 left,
    // 2 right, 3 top, 4 bottom.

    using ZoneRows = std::vector<std::vector<tagRECT>>;
    // Warps image in place to width x height: 0, or a negative code.
    int FindCornersCloudOrMBPassport(CRawImage& image, int width, int height);
    // The card auto-crop's passport page instead: 0, or -134.
    int PassportNoFindMRZProcess(CRawImage& image, int width, int height);
    static int ImgGrayAndBinary(CRawImage& image, CRawImage& gray, CRawImage& bin);
    static int GetPassportMRZ(ZoneRows& zone, const libIPLayout::CAutoLayout& layout, CRawImage& bin);
    // 4 horizontal, 5 vertical.
    static int GetPassportHorOrVer(const ZoneRows& zone);
    static tagRECT GetMRZRect(const ZoneRows& zone);
    static int GetPassportDirect(tagRECT region, const ZoneRows& zone, int orientation);
    static bool confirmTextLineRegion(tagRECT& region, const std::vector<libIPLayout::TextLineInfo>& lines,
                                      int orientation, bool check, int meanH, int meanW);
    static bool confirmTextRegion(const std::vector<tagRECT>& boxes, bool horizontal, tagRECT& region, int meanH,
                                  int meanW);
    // Two zone entries are first reconciled in place.
    int CalPassportRegionBaseMRZ(tagRECT& page, ZoneRows& zone, int direction) const;
    int CalMinMaxROIBaseTextRegionMRZ(tagRECT& inner, tagRECT& outer, tagRECT region, tagRECT page,
                                      const ZoneRows& zone, int direction) const;
    static int calLineInterAngle(const LIINE_INFO& line, int edge);
    static int SelectEdgeLinePassport(std::vector<LIINE_INFO>& scored, tagRECT page, tagRECT inner,
                                      const std::vector<LIINE_INFO>& lines, int edge);
    int FilterPassportEdgeLine(std::vector<LIINE_INFO>& scored, const ZoneRows& zone,
                               std::vector<libIPLayout::TextLineInfo>& lines, int direction, int edge,
                               tagRECT page) const;
    // mode 0 or 2 horizontal (a, b rows), 1 or 3 vertical (a, b columns).
    static bool IsHaveTextLine(const std::vector<libIPLayout::TextLineInfo>& lines, int a, int b, int mode, int meanW,
                               int meanH);
    // 0, or -128 when the white border cannot be made.
    int ConfirmPassportCorners(std::vector<tagPOINT>& corners, CRawImage& image, bool& expanded,
                               const LIINE_INFO& left, const LIINE_INFO& top, const LIINE_INFO& right,
                               const LIINE_INFO& bottom, int direction) const;

    // ---- Older corner finders (NumberLineCorners.cpp, LayoutRatioCorners.cpp,
    // OlderCornerSteps.cpp); nothing in the library calls them ----

    // Fractions of the image width and height.
    struct ROI_Select_Region_ratio {
        float left, top, right, bottom;
    };
    // The ratio record as a rectangle clamped to width x height.
    static tagRECT GetSelectRect(const ROI_Select_Region_ratio& ratio, int width, int height);

    // Side 0, 4 or 5: 4 front, 5 back, a negative code of the side step.
    int FindCorners(CRawImage& frame, tagRECT guide, int side, bool check180);
    // Components of the widened guide in image coordinates.
    bool FindIDRegion(CRawImage& gray, tagRECT guide, std::vector<tagRECT>& rects);
    // The number run of the text lines; direction 1 reads a line above the
    // guide's middle right to left.
    bool CalIDPos(CRawImage& gray, tagRECT guide, const std::vector<tagRECT>& rects, std::vector<tagRECT>& number);
    static int CalCardDirect(const std::vector<tagRECT>& number, tagRECT guide);
    bool CalCardRegionByID(const std::vector<tagRECT>& number, int direct, tagRECT& card) const;
    bool DetectSideLine(CRawImage& gray, tagRECT region, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                        std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom);
    // Index of the chosen line, -1 for none; side is the region's extent
    // along the line.
    static int SelectLineForIDCard(const std::vector<LIINE_INFO>& lines, int side);
    static int SelectLineForIDCard_Back(const std::vector<LIINE_INFO>& lines, int side);
    // Corners of one line per side into m_vecCorners; false for a missing
    // side or crossing.
    bool GetLineCornersEX(tagRECT region, const std::vector<LIINE_INFO>& left, const std::vector<LIINE_INFO>& top,
                          const std::vector<LIINE_INFO>& right, const std::vector<LIINE_INFO>& bottom);
    bool GetBackLineCornersEx(tagRECT region, const std::vector<LIINE_INFO>& left, const std::vector<LIINE_INFO>& top,
                              const std::vector<LIINE_INFO>& right, const std::vector<LIINE_INFO>& bottom);
    int FindFrontCorners(CRawImage& gray, tagRECT guide, const std::vector<tagRECT>& number, bool check180);
    int FindBackCorners(CRawImage& gray, tagRECT guide, const std::vector<tagRECT>& rects);
    int JudgeCardBackDirect(CRawImage& gray, tagRECT guide, const std::vector<tagRECT>& rects);
    // The video-stream identity check on real-time candidates.
    int RTIDCardProcess(CRawImage gray, std::vector<FOUR_POINTS> points, int side);

    // Guide form: 3, or a non-zero selection code, or a negative code.
    int FindCornersEX(CRawImage& image, tagRECT guide, int side, bool check180);
    // Ratio form; the ratio pointers may be null (-123).
    int FindCornersEX(CRawImage& image, int side, bool check180, const ROI_Select_Region_ratio* minRatio,
                      const ROI_Select_Region_ratio* maxRatio, const ROI_Select_Region_ratio* roiRatio,
                      bool allowUpsideDown);
    int FindCornersBC(CRawImage& image, int side, bool check180, const ROI_Select_Region_ratio* minRatio,
                      const ROI_Select_Region_ratio* maxRatio, const ROI_Select_Region_ratio* roiRatio,
                      bool allowUpsideDown);
    tagRECT expandROIRegion(tagRECT guide) const;
    int confirmCardDirect(CRawImage& gray, libIPLayout::CAutoLayout& layout,
                          std::vector<libIPLayout::TextLineInfo>& lines);
    static void deleteLine(std::vector<libIPLayout::TextLineInfo>& lines);
    static bool judgeBlockOverlap(const std::vector<tagRECT>& blocks);
    static void adjustTextRegion(tagRECT& text, tagRECT guide);
    bool selectLine(tagRECT region, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                    std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom, LIINE_INFO chosen[4]) const;
    bool selectLeftOrRightLine(tagRECT region, std::vector<LIINE_INFO>& lines, int side) const;
    bool selectTopOrBottomLine(tagRECT region, std::vector<LIINE_INFO>& lines, int side) const;
    // Lines left, top, right, bottom crossed into m_vecCorners: 0, or -1
    // for a crossing that does not exist.
    int confirmCardCorner(const LIINE_INFO chosen[4]);
    void adjustRegionEdge(const tagRECT* text, int width, int height);
    int calCardAngle(const std::vector<libIPLayout::TextLineInfo>& lines, bool horizontal);
    int calLineScore(const LIINE_INFO& line, tagRECT band, int side) const;
    bool selectFourEdgeLine(std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                            std::vector<LIINE_INFO>& bottom) const;
    bool filterFourEdgeLine(std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                            std::vector<LIINE_INFO>& bottom, LIINE_INFO chosen[4]) const;
    static bool filterSingleEdgeLine(std::vector<LIINE_INFO>& lines);

    // Halved LSD lines of 8-bit rows sorted into the two lists, linked and
    // merged; ends in full-size pixels.
    void DetectLines4BL(unsigned char** rows, int width, int height, std::vector<LIINE_INFO>& horizontal,
                        std::vector<LIINE_INFO>& vertical);
    // Direction of a segment in whole degrees (0 right, 90 up) and its kind:
    // 1 horizontal, 2 vertical, 0 neither.
    static int BLLineDirection(int x1, int y1, int x2, int y2);
    static int BLLineKind(int degrees);
    static void MergeHorLine(std::vector<LIINE_INFO>& lines);
    static void MergeVerLine(std::vector<LIINE_INFO>& lines);
    // 0, or -101 for an empty image.
    static int IsPassportAfterPTTilt(CRawImage& image);
    // Angle in degrees of the mean slope; 0 when no slope exists.
    static void CalPassportAngleBaseMRZ(double& angle, const ZoneRows& zone, int offsetX, int offsetY);
    // Text lines of CalWordLinePos: the components overlapping each band.
    static void WordLines(CRawImage& image, std::vector<tagRECT>& rects, std::vector<std::vector<tagRECT>>& lines);
    static bool VsCheckHorValid(CRawImage& image, std::vector<tagRECT>& rects,
                                std::vector<std::vector<tagRECT>>& lines);
    static bool AnalyseConnect(CRawImage& image, tagRECT rect, std::vector<std::vector<tagRECT>>& lines);
    void JudgeTextRegionValid(std::vector<tagRECT>& texts, tagRECT card, int direct) const;
    // A side line along one rectangle edge (1 left, 2 right, 3 top, 4
    // bottom) with score 10000.
    static void SetEdgeLineInfo(LIINE_INFO& line, tagRECT rect, int edge);
    int setXY_offScale(int divisor);
    // Reading: the earlier per-side filters are the video-stream length and
    // score filters.
    void VsFilter(std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                  std::vector<LIINE_INFO>& bottom) const { VsFilterByLength(left, top, right, bottom); }
    static void VsFilterLines(std::vector<LIINE_INFO>& list) { VsFilterLinesByScore(list); }

    // Reading: orders by the names (right descending, bottom and top
    // ascending; line groups and text lines largest first).
    static bool CompareRight(const tagRECT& a, const tagRECT& b) { return a.right > b.right; }
    static bool CompareBottom(const tagRECT& a, const tagRECT& b) { return a.bottom < b.bottom; }
    static bool sort_yy(const tagRECT& a, const tagRECT& b) { return a.top < b.top; }
    static bool sort_ccn(const std::vector<tagRECT>& a, const std::vector<tagRECT>& b) { return a.size() > b.size(); }
    static bool reSort_line_blocks(const libIPLayout::TextLineInfo& a, const libIPLayout::TextLineInfo& b) {
        return a.m_vecBlocks.size() > b.m_vecBlocks.size();
    }

    // ---- State ----

    std::vector<tagPOINT> m_vecCorners;  // left-top, right-top, left-bottom, right-bottom
    int32_t m_nCardDirect;
    int32_t m_nBCDirect;
    int32_t m_nImgWidth;
    int32_t m_nImgHeight;
    int32_t m_nTextLineHeight;
    int32_t m_nTextLineWidth;
    int32_t m_nXYOffScale;
    CPXLineDetector m_lineDetector;
    tagRECT m_rcMaxRegion;
    tagRECT m_rcMinRegion;
    tagRECT m_rcROI;
    tagRECT m_rcImage;
    double m_dSkewAngle;
    bool m_bExpanded;
    float m_fWHRatio;
    bool m_bCheckRatio;
    int32_t m_nCardWidth;
    int32_t m_nCardHeight;
    CRawImage m_imgPT;
    float m_fBusCardRatio;

    // The last real-time frame's corners and whether there was one; the
    // count of failed video-stream detections.
    static bool m_bLastExist;
    static int32_t m_LTX, m_LTY, m_RTX, m_RTY, m_LBX, m_LBY, m_RBX, m_RBY;
    static int32_t DetectLine_count;
};

// Gray method of the real-time mode, toggled between 3 and 1 by failing
// calls; process-wide like the statics above.
extern int32_t g_nCornerGrayMethod;
