#pragma once
// The card frame-line detector: turns line segments into the side lines and
// corners of cards. One object serves one detection sequence (a frame or a
// still image); its members carry the settings and the results of the last
// detection.
//
// Sources by concern: PXLineDetector.cpp (settings and geometry),
// PXLineMerge.cpp (joining segments into side lines), PXFrameCorners.cpp
// (corners from the chosen side lines). The detection entries for video
// frames and still images add their own files beside these:
// PXStillImageLines.cpp (LSD and Edge Drawing on still images and bands),
// PXStillImageRnfa.cpp (RNFA lines sorted into side strips),
// PXVideoFrameLines.cpp (side strips of camera frames; PXVideoFallback.cpp
// holds their edge-map search), PXBusinessCard.cpp (the business-card
// region from side lines).
#include <vector>

#include "lines/core/LineRecords.h"

class CRawImage;

class CPXLineDetector {
public:
    CPXLineDetector();
    ~CPXLineDetector();
    CPXLineDetector(const CPXLineDetector&) = delete;
    CPXLineDetector& operator=(const CPXLineDetector&) = delete;

    // ---- Settings and results ----

    void pxsetMinRegionInfo(int minWidth, int minHeight, double ratio);
    // Side-strip divisor of the still-image entries: <= 0 is refused (0).
    int setXY_offScale(int divisor);
    // The side angles of the last quadrilateral a corner finder examined.
    int pxgetLineAngle(float& left, float& top, float& right, float& bottom);
    // Copies of the frame lines of the last business-card detection.
    void pxGetFrameLine(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical);

    // Guide region (full-image pixels) of the last video entry; the corner
    // finders check the corners against it.
    void SetGuideRegion(const tagRECT& region) { m_rcGuide = region; }
    const tagRECT& GetGuideRegion() const { return m_rcGuide; }
    void GetSideAngles(double angles[4]) const;

    // ---- Geometry (no state) ----

    static int pxgetDistance(tagPOINT p, tagPOINT q);
    // (-1, -1) for parallel (and identical) lines.
    static tagPOINT pxgetCrossPoint(tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4);
    static int pxgetDistancePoint2Line(tagPOINT a, tagPOINT b, tagPOINT p);
    // Degrees; positive for a side rising to the right, 90 for equal x.
    static double pxgetAngle(tagPOINT p, tagPOINT q);
    // Rewrites every angle field from the end points (0..359 degrees).
    static void CheckLineAngle(std::vector<LIINE_INFO>& lines);
    // The angle CheckLineAngle gives one line.
    static int LineDirection(int x1, int y1, int x2, int y2);
    // Resize factor by image width.
    static float CalScale(int height, int width);

    // ---- Joining segments (PXLineMerge.cpp); lists are changed in place ----

    int pxmergeHorLineXY(std::vector<LIINE_INFO>& lines);
    int pxmergeVerLineXY(std::vector<LIINE_INFO>& lines);
    int pxmergeHorLine(std::vector<LIINE_INFO>& lines);
    int pxmergeVerLine(std::vector<LIINE_INFO>& lines);
    int LinkHorLine(std::vector<LIINE_INFO>& lines);
    int LinkVerLine(std::vector<LIINE_INFO>& lines);
    void pxMergeLine(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical, bool isHorizontal);
    void pxBusinessCardMergeLine(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical,
                                 bool isHorizontal, int gap);
    void pxBusinessCardMergeLineEx(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical,
                                   bool isHorizontal, int gap);
    bool pxIsMerge(const LIINE_INFO& a, const LIINE_INFO& b, bool isHorizontal);
    int pxMergeTwoLine(LIINE_INFO& a, const LIINE_INFO& b, bool isHorizontal);
    void pxMergeLineWithAngle(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical,
                              bool isHorizontal);

    // ---- Video frames (PXVideoFrameLines.cpp) ----
    // One side line in a strip around each side of the guide region roi
    // (full-frame pixels). Flags, lines and lists are in the order left,
    // top, right, bottom; corners are written clockwise from the top-left
    // and only on success. zoom is the LSD scale, n the strip divisor
    // (n < 1 gives 0 once the flags are -1 and zoom and roi are stored).

    int pxdetectFrameLine3(unsigned char** rows, int width, int height, tagRECT roi, double zoom, int n,
                           int flags[4], LIINE_INFO lines[4], int corners[4][2]);
    int pxdetectFrameLineDrivingLicense(unsigned char** rows, int width, int height, tagRECT roi, double zoom, int n,
                                        int flags[4], LIINE_INFO lines[4], int corners[4][2]);
    int pxdetectFrameLineBusinessCard(unsigned char** rows, int width, int height, tagRECT roi, double zoom, int n,
                                      int flags[4], LIINE_INFO lines[4], int corners[4][2]);
    // Every line of each strip; one empty side is searched again on an
    // edge map (its flag then 1). The zoom member is left as it is.
    int pxdetectIDCardLine(unsigned char** rows, int width, int height, tagRECT roi, double zoom,
                           std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                           std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom, int flags[4]);
    // Raises brightening edges in place: mode 0 downward, 1 rightward.
    static void pxGrayEnhance(unsigned char** rows, int width, int height, int mode);

    // ---- Business-card region (PXBusinessCard.cpp) ----
    // Rectangles are left, top, right, bottom in image pixels.

    // LSD over the whole 8-bit image (a 24-bit one through a gray copy);
    // the region is the whole image unless the lines decide. 1.
    int pxdetectFrameLineBusinessCardEx(CRawImage& image, tagRECT roi, double zoom, tagRECT& region);
    // 0 (region untouched) when a list is empty, else 1; sides the lines
    // cannot decide keep their value. Fills the lengths of both lists.
    static int pxGetBusinessCardRegion(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical,
                                       int tolerance, tagRECT& region);
    static void pxGetRegionBySideInfo(const std::vector<LIINE_INFO>& horizontal,
                                      const std::vector<LIINE_INFO>& vertical, const SIDE_INFO& left,
                                      const SIDE_INFO& top, const SIDE_INFO& right, const SIDE_INFO& bottom,
                                      int tolerance, tagRECT& region);
    static void pxBusinessCardPostProcess(const std::vector<LIINE_INFO>& horizontal,
                                          const std::vector<LIINE_INFO>& vertical, int left, int top, int right,
                                          int bottom, int tolerance, tagRECT& region);

    // ---- Corners (PXFrameCorners.cpp) ----
    // Indexes: left and right into the vertical list, top and bottom into
    // the horizontal list, -1 for a missing side. Corners are written
    // top-left, top-right, bottom-right, bottom-left; 1 when accepted.

    int pxfindFramelineCorners(const std::vector<LIINE_INFO>& horizontal, const std::vector<LIINE_INFO>& vertical,
                               int width, int height, int left, int right, int top, int bottom, int n,
                               int corners[4][2]);
    int pxdrivingLicenseFindLineCorners(const std::vector<LIINE_INFO>& horizontal,
                                        const std::vector<LIINE_INFO>& vertical, int width, int height, int left,
                                        int right, int top, int bottom, int n, int corners[4][2]);
    int pxbusinessCardFindLineCorners(const std::vector<LIINE_INFO>& horizontal,
                                      const std::vector<LIINE_INFO>& vertical, int width, int height, int left,
                                      int right, int top, int bottom, int n, int corners[4][2]);
    // Longest lines near each side of the zoomed guide region (which it
    // scales in place); answers 0.
    int pxfindFourLine(const std::vector<LIINE_INFO>& horizontal, const std::vector<LIINE_INFO>& vertical,
                       int unused1, int unused2, int indexes[4]);

    // ---- Still images (PXStillImageLines.cpp) ----
    // Sides: 1 left, 2 right, 3 top, 4 bottom. Four-side entries fill their
    // lists and flags in the order left, top, right, bottom.

    // LSD of 8-bit rows: lines within 14 degrees of the axes (ForCG: split
    // at 45 degrees) in full-image coordinates, sorted, with lengths; 0.
    int pxlsdFrameLine(unsigned char** rows, int width, int height, double zoom, std::vector<LIINE_INFO>& horizontal,
                       std::vector<LIINE_INFO>& vertical);
    int pxlsdFrameLineForCG(unsigned char** rows, int width, int height, double zoom,
                            std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical);
    // Append the chained LSD lines of the rows to the lists; 1.
    int pxdetectLineBasedLsd(unsigned char** rows, int width, int height, std::vector<LIINE_INFO>& horizontal,
                             std::vector<LIINE_INFO>& vertical);
    int pxdetectLineBasedLsd4CG(unsigned char** rows, int width, int height, std::vector<LIINE_INFO>& horizontal,
                                std::vector<LIINE_INFO>& vertical);
    // Into existing rows of trunc(width·zoomX) x trunc(height·zoomY); 1.
    static int pxzoomGrayImg(unsigned char** src, int width, int height, unsigned char** dst, double zoomX,
                             double zoomY, bool bilinear);

    int pxDetectLinesBaseEDNew(CRawImage& image, double zoom, int gradientThreshold, int minChainLength,
                               std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical);
    int pxDetectLinesBaseED4ID(CRawImage& image, double zoom, int gradientThreshold, int minChainLength,
                               std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical);
    int pxDetectSingleEdgeBaseED(CRawImage& image, tagRECT band, double zoom, int gradientThreshold,
                                 int minChainLength, std::vector<LIINE_INFO>& lines, bool horizontal);
    // r1 is not used.
    int pxDetectCardLineBaseED(CRawImage& image, tagRECT r1, tagRECT inner, tagRECT outer, double zoom,
                               std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                               std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom, int flags[4]);
    int pxDetectCardLineBaseED(unsigned char** rows, int width, int height, tagRECT region, double zoom,
                               std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                               std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom, int flags[4]);
    // r1 and the zoom are not used.
    int pxDetectCardLineBaseLSDFourEdge(CRawImage& image, tagRECT r1, tagRECT inner, tagRECT outer, double zoom,
                                        std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                        std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom,
                                        int flags[4], bool strict);
    int pxDetectCardLineBaseLSDSingleEdge(CRawImage& image, tagRECT inner, tagRECT outer, double zoom,
                                          std::vector<LIINE_INFO>& lines, int side);
    int VspxDetectCardLineBaseLSDSingleEdge(CRawImage& image, std::vector<LIINE_INFO>& lines, int side);

    // Side strip around a region of interest; 0 (band untouched) for an
    // empty or too large region or a divisor below 3.
    static int pxSetHandleRegion(tagRECT& band, tagRECT region, int width, int height, int n, int side);
    // The band between inner and outer on one side; 0 (band zeroed) for
    // other sides.
    static int GetEdgeSelectRegion(tagRECT& band, tagRECT inner, tagRECT outer, int side);

    // dst becomes a copy of src, brightened by v² / mean when src is 8-bit,
    // at most 400 x 300 and its mean gray is at least 140.
    static void enhance_gray(CRawImage src, CRawImage& dst);
    // dst becomes a copy of src, cut to a width that is a multiple of 4 and
    // without its last row when that is needed.
    static void AddProcess(const CRawImage& src, CRawImage& dst);
    // In place, for a mean gray of 140..180.
    static void enhance_grayEx(unsigned char** rows, int width, int height);

    // ---- RNFA lines in side strips (PXStillImageRnfa.cpp) ----
    // Both may turn a 24-bit image gray in place, also when they fail, and
    // leave their lists as they were when they fail before sorting lines.

    int pxDetectCardLineBaseRNFALines(CRawImage& image, tagRECT region, std::vector<LIINE_INFO>& left,
                                      std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                                      std::vector<LIINE_INFO>& bottom, int flags[4]);
    int RTpxDetectCardLineBaseRNFALines(CRawImage& image, std::vector<LIINE_INFO>& vertical,
                                        std::vector<LIINE_INFO>& horizontal);
    static bool isRegion2(LIINE_INFO line, tagRECT rect, int side);
    // Rectangles in the order left, top, right, bottom; 1 when every list
    // received a line.
    static int pxSelectCardLine(std::vector<LIINE_INFO> lines, std::vector<LIINE_INFO>& left,
                                std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                                std::vector<LIINE_INFO>& bottom, tagRECT rcLeft, tagRECT rcTop, tagRECT rcRight,
                                tagRECT rcBottom);
    static int FilterCardLineAngle(std::vector<LIINE_INFO>& lines);
    static int RTFilterCardLineAngle(std::vector<LIINE_INFO>& lines, int tolerance, std::vector<LIINE_INFO>& vertical,
                                     std::vector<LIINE_INFO>& horizontal);

private:
    enum class Finder { IdCard, DrivingLicense, BusinessCard };
    int FindCorners(Finder finder, const std::vector<LIINE_INFO>& horizontal, const std::vector<LIINE_INFO>& vertical,
                    int width, int height, int left, int right, int top, int bottom, int n, int corners[4][2]);
    enum class VideoEntry { IdCard, DrivingLicense, BusinessCard };
    int DetectFrameSides(VideoEntry entry, unsigned char** rows, int width, int height, tagRECT roi, double zoom,
                         int n, int flags[4], LIINE_INFO lines[4], int corners[4][2]);

protected:
    std::vector<LIINE_INFO> m_vecHorFrameLines;
    std::vector<LIINE_INFO> m_vecVerFrameLines;
    int m_nMinHeight;
    int m_nMinWidth;
    double m_dRatio;  // expected card width / height

public:
    // Scale at which the video entries run LSD and factor of the merge
    // thresholds; callers assign it directly.
    double m_dZoom;

protected:
    tagRECT m_rcGuide;
    double m_dMaxTilt;  // degrees a side may lean
    double m_dSideAngle[4];  // left, top, right, bottom
    int m_nHandleDivisor;  // side strips of the still-image entries
};

// Comparisons for std::sort: horizontal lists top first, vertical left first.
bool sort_hor_line(const LIINE_INFO& a, const LIINE_INFO& b);
bool sort_ver_line(const LIINE_INFO& a, const LIINE_INFO& b);
