#pragma once
// Identity-card crop of a still image when the card pipeline gave none:
// the card auto-crop finds the card rectangles, the four card edges are
// searched in a band around each, crossed into corners and warped; when the
// edges are not found the rectangle is cut out, turned upright and resized.
// One object per call; the image handed to Process is changed in place.
#include <stdint.h>

#include <vector>

#include "image/core/RawImage.h"
#include "lines/card/PXLineDetector.h"
#include "lines/core/LineRecords.h"
#include "util/Types.h"

class CAutoCrop;

enum IDCardSide { kIDCardFront = 0, kIDCardBack = 1 };

struct IDCardInfo {
    tagRECT rcCard;
    float fAngle;      // radians
    int32_t nDirect;   // 0 upright, 1 .. 3
    bool bHorizontal;
    int32_t nSide;     // IDCardSide
};

class CloudPTIDCard {
public:
    CloudPTIDCard();
    // Takes a non-empty image and its size at scale 1.0 and creates the
    // auto-crop; a null or empty image leaves the members unset.
    explicit CloudPTIDCard(CRawImage* image);
    ~CloudPTIDCard();
    CloudPTIDCard(const CloudPTIDCard&) = delete;
    CloudPTIDCard& operator=(const CloudPTIDCard&) = delete;

    // Type 2 front, 3 back, 0 both; true when a crop was made and accepted
    // by the card-side check. Any other type returns false at once.
    bool Process(int type, CRawImage& image, int dstHeight, int dstWidth);
    // Replaces crops by the crops made; their number.
    int GetPTResult(std::vector<CRawImage>& crops);

    // ---- Steps ----

    int Init(CRawImage* image);
    // The detection image: a copy of the source scaled by m_fScale.
    int ImageScale(CRawImage& detection);
    int GetAutoCropResult(CRawImage& detection);
    int GetCardSide();
    int CardDirectTran(int kind);
    // 0, -1 scaling or auto-crop failed, -5 no usable card count, -13 no crop.
    int FindCorners();
    // 1 when a crop was appended.
    int ObverseSideFindCorners(CRawImage& image);
    int BackSidePTFindCorners(CRawImage& image) { return ObverseSideFindCorners(image); }
    // 0 with image warped; -2 detector, -3 rectangle, -4 corners, -6 gray,
    // -7 lines, -12 warp.
    int ObverseSideFindCornersProcess(CRawImage& image);
    int ImageGray(CRawImage& gray);
    bool SetMinMaxROIRegion(tagRECT card, int side, int direct);
    // The line detector's zoom for a gray image of this size.
    static double DetectZoom(int width, int height);
    bool SelectFourEdgeLine(std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                            std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom);
    // Kind 1 left, 2 right, 3 top, 4 bottom; the list keeps the survivors,
    // best first.
    static bool SelectSingleLine(std::vector<LIINE_INFO>& lines, IDCardInfo info, int kind);
    bool FilterSingleLine(const LIINE_INFO& left, const LIINE_INFO& top, const LIINE_INFO& right,
                          const LIINE_INFO& bottom) const;
    static bool RcIsEmpty(const tagRECT& rc) { return rc.left == 0 && rc.top == 0 && rc.right == 0 && rc.bottom == 0; }
    // Corners in warp order into out. When the crossings need a border, the
    // bordered copy of image goes to padded and expanded is set; image
    // itself is left as it was, so a failed warp can still fall back on it.
    bool ConfirmCorners(const CRawImage& image, CRawImage& padded, bool& expanded, const LIINE_INFO& left,
                        const LIINE_INFO& top, const LIINE_INFO& right, const LIINE_INFO& bottom,
                        tagPOINT out[4]) const;
    // Parallel only for exactly equal cross products; (-1, -1) then and
    // beyond the int range.
    static tagPOINT GetCrossPoint(tagPOINT a, tagPOINT b, tagPOINT c, tagPOINT d);
    int ImgCropAndRotate(CRawImage& image);
    static int ImgResize(CRawImage& image);
    static bool reSort_line_score(const LIINE_INFO& a, const LIINE_INFO& b) { return a.score > b.score; }

    // ---- State, in declaration order ----

    CRawImage* m_pSrcImg;
    CRawImage m_imgCard;
    int32_t m_nWidth;
    int32_t m_nHeight;
    bool m_bHasBack;
    int32_t m_nSide;  // 0 front, 1 back, 2 both
    int32_t m_nDstWidth;
    int32_t m_nDstHeight;
    std::vector<CRawImage> m_vecResult;
    tagRECT m_rcMinROI;
    tagRECT m_rcMaxROI;
    IDCardInfo m_cardInfo;
    CAutoCrop* m_pAutoCrop;
    CPXLineDetector m_lineDetector;
    std::vector<tagRECT> m_vecCardRect;
    std::vector<int> m_vecCardKind;
    std::vector<float> m_vecCardAngle;
    tagRECT m_rcKeyLine;  // all zero: none
    int32_t m_nCardCount;
    bool m_bHorizontal;
    float m_fScale;
};
