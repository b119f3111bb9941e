#pragma once
// Automatic crop of cards in scanned pages and photographs: the page's text
// lines and straight lines give one rectangle per card with a kind code
// (orientation) and a skew angle, in three parallel result lists. One object
// serves one call at a time; the text-line metrics and the direction flag
// carry over between calls on the same object.
//
// Sources by concern: AutoCrop.cpp (dispatch, lines), AutoCropText.cpp (text
// direction, region, angle), AutoCropIDCard.cpp (one or two ID cards, back
// side, key line), AutoCropResize.cpp (completing sides), AutoCropDocuments.cpp
// (licences, passport, business card, organization code), ../scanner/ (the
// scanner card border and the row merger of text lines).
#include <stdint.h>

#include <set>
#include <vector>

#include "cardfind/LayoutTypes.h"
#include "image/core/RawImage.h"
#include "lines/core/LineRecords.h"
#include "util/Types.h"

namespace libIPLayout {
class CAutoLayout;
}

class CAutoCrop {
public:
    CAutoCrop();
    ~CAutoCrop();
    CAutoCrop(const CAutoCrop&) = delete;
    CAutoCrop& operator=(const CAutoCrop&) = delete;

    // ---- Dispatch and lines ----

    // Scanned page: 0 ID card, 1 Taiwan ID, 2 health card, 3 driving and
    // 4 vehicle licence, 5 passport page, 6 organization code.
    int AutoCrop(CRawImage& image, int type);
    // Photograph: 0 business card, 1..5 as AutoCrop.
    int AutoPhotoCrop(CRawImage& image, int type);
    // Frame lines of a gray image: horizontal by first y, vertical by first
    // x, ascending.
    void DetectLine(CRawImage& gray, std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, double zoom);
    void MergeLine(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver);
    int GetLineLength(const LIINE_INFO& line);

    // ---- Text direction, region and angle ----

    void JudgeTextDirection(CRawImage& binary, std::vector<tagRECT>& boxes, bool& horizontal, bool thin);
    void JudgeTextDirection_IDCard(CRawImage& binary, std::vector<tagRECT>& boxes, bool& horizontal, bool flag);
    void CalTextLineRegion(std::vector<tagRECT>& boxes, tagRECT& region, bool horizontal, bool dropIsolated);
    void CalRegionPos(std::vector<tagRECT>& boxes, tagRECT window, bool horizontal, tagRECT& out);
    int CalTextAngle(std::vector<tagRECT> blocks, bool horizontal, float& angle);
    bool IsValidNNC(const tagRECT& a, const tagRECT& b, bool horizontal);
    float CalAngle(const std::vector<int>& lengths, const std::vector<float>& angles);

    // ---- ID card ----

    int AutoCropIDCard(CRawImage& image);
    bool IsSingleEx(std::vector<tagRECT>& boxes, tagRECT& region, bool horizontal, bool& split);
    // The half test may shrink the region to the half that holds text.
    bool IsSingle(std::vector<tagRECT>& boxes, tagRECT& region, bool horizontal, bool& split);
    bool IsCrossCorner(std::vector<tagRECT>& boxes, tagRECT region, bool& split);
    bool IsRegionValid(std::vector<tagRECT>& boxes, tagRECT& region, bool split);
    int FindCardBackRegion(CRawImage& binary, tagRECT region, bool horizontal, tagRECT& backRect, int& side);
    void CardBackResizeRegion(const tagRECT& a, const tagRECT& b, bool horizontal, int& side, tagRECT& region);
    void CardBackResizeRegion(const tagRECT& title, bool horizontal, int& side, tagRECT& region);
    int AccurateCrop(CRawImage& binary, std::vector<tagRECT>& boxes, tagRECT region, std::vector<LIINE_INFO>& hor,
                     std::vector<LIINE_INFO>& ver, bool horizontal, bool whole, int topMode, int sideMode);
    int AccurateCropBackCard(CRawImage& image, tagRECT region, std::vector<LIINE_INFO>& hor,
                             std::vector<LIINE_INFO>& ver, int side, int topMode, int sideMode);
    void PostProcessByRegion(bool sure1, bool sure2);
    void ResizeRegionByID(bool horizontal, tagRECT& rect, int& kind, float& angle);
    void CalIDRegionElem(int& maxHeight, int& maxWidth, int& meanWidth, int& meanHeight);
    void CalIDAngle(bool horizontal, int meanWidth, int meanHeight, float& angle);
    int FindRegion(std::vector<libIPLayout::TextLineInfo>& lines, tagRECT& rect, int mode);
    int CalTaiWanIDRegion(std::vector<libIPLayout::TextLineInfo>& lines, tagRECT& rect);
    int FindTaiWanTextLine_x(std::vector<libIPLayout::TextLineInfo>& lines, int y);

    // ---- Resizing ----

    void ResizeRegion(bool left, bool top, bool right, bool bottom, bool whole, bool horizontal, double ratio,
                      tagRECT region, tagRECT& rect);
    void ResizeRegionByRatio(bool left, bool top, bool right, bool bottom, bool horizontal, double ratio,
                             tagRECT region, tagRECT& rect);
    void ResizeRegionByCandidateLine(std::vector<LIINE_INFO>& hc, std::vector<LIINE_INFO>& vc, bool horizontal,
                                     double ratio, tagRECT region, tagRECT& rect, bool flag);
    void ResizeRegionByLine(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, tagRECT& rect);
    void ResizeRegionByHealthID(bool horizontal, tagRECT& rect);
    void ResizeRegionByJiduma(bool horizontal, tagRECT& rect, int& kind, float& angle);
    void ResizeLeft(std::vector<tagRECT>& boxes, double ratio, tagRECT region, tagRECT& rect);
    void ResizeSide(std::vector<tagRECT>& boxes, tagRECT text, tagRECT& rect, bool flag, int side);
    void ResizeBSCardSide(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, bool horizontal, tagRECT& rect);
    void CalBSRegion(std::vector<tagRECT>& boxes, tagRECT text, tagRECT lines, tagRECT& out);
    void ResizeByTextLine(std::vector<tagRECT>& boxes, tagRECT text, tagRECT lines, tagRECT& out);
    int CalLineRegion(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, tagRECT& region);
    void ResizeRegionByGradient(CRawImage& gray, std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver,
                                bool horizontal);
    void CalGradientImage(CRawImage& gray, CRawImage& out, tagRECT band);
    static int mid(int a, int b, int c);
    static bool BeIntersection(const tagRECT& a, const tagRECT& b);
    static int CalOverLapRegion(const tagRECT& a, const tagRECT& b, tagRECT& out);

    // ---- Licences, passport, business card, organization code ----

    void CalVLTextLineRegion(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, std::vector<tagRECT>& boxes,
                             tagRECT& region, bool horizontal, bool dropIsolated);
    void CalSingleRegion(CRawImage& image, std::vector<tagRECT>& boxes, tagRECT& region, bool horizontal);
    void RemoveInRegionLine(std::vector<tagRECT>& boxes, std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver,
                            bool horizontal, tagRECT region);
    void AccurateCropVehicleLicense(CRawImage& binary, std::vector<tagRECT>& boxes, tagRECT region,
                                    std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, bool horizontal,
                                    int topMode, int sideMode);
    void AccurateCropDrivingLicense(CRawImage& binary, std::vector<tagRECT>& boxes, tagRECT region,
                                    std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, bool horizontal,
                                    int topMode, int sideMode);
    void AccurateCropPassport(CRawImage& binary, std::vector<tagRECT>& boxes, tagRECT region,
                              std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, bool horizontal,
                              int topMode, int sideMode);
    void AccuratePhotoCropBSCard(CRawImage& binary, std::vector<tagRECT>& boxes, tagRECT region,
                                 std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, bool horizontal,
                                 bool flag, int topMode, int sideMode);
    void AccurateCropOrganization(CRawImage& binary, std::vector<tagRECT>& boxes, tagRECT region,
                                  std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, bool horizontal,
                                  int topMode, int sideMode);
    int CalDVLDirect(CRawImage& image, tagRECT rect, bool horizontal);
    void ExtractRedColor(CRawImage& image, tagRECT rect, int& count);

    // ---- Row merger and block statistics of text lines ----

    // Vehicle-licence back side: 0 without pixels or boxes, else the region
    // within the whole image and 1.
    int AutoCalVLCardBackRect(CRawImage& gray, std::vector<tagRECT>& boxes, tagRECT& rect);
    int MergeHorLine(std::vector<libIPLayout::TextLineInfo>& lines);
    void MergeSingleLine(const std::vector<libIPLayout::TextLineInfo>& lines, const std::vector<int>& group,
                         std::set<int>& out);
    void MergeLineAllBlock(std::vector<libIPLayout::TextLineInfo>& lines, const std::set<int>& indices);
    void GetAppointLineInfo(const std::vector<libIPLayout::TextLineInfo>& lines, const std::set<int>& indices,
                            int& left, int& right, int& top, int& bottom);
    double CalLineAllBlockAverWidth(const libIPLayout::TextLineInfo& line);
    double CalLineAllBlockAverHeight(const libIPLayout::TextLineInfo& line);
    double CalLineAllBlockAverSpace(const libIPLayout::TextLineInfo& line);
    static bool sort_text_line_height(const libIPLayout::TextLineInfo& a, const libIPLayout::TextLineInfo& b);
    static bool sort_text_line_width(const libIPLayout::TextLineInfo& a, const libIPLayout::TextLineInfo& b);

    // ---- Scanner card border ----

    // The empty-scanner frame: -1 (and no frame) for missing rows, sizes
    // below 1 or a bit count other than 1, 8, 24; else 0.
    int LoadImageDataBackGround(unsigned char** rows, int width, int height, int bitCount);
    int SetDeviceAttribute(int kind, int mode, int unused);
    void SetProdCardType(int type, int width, int height);
    int ProdGetDirectAngle(int& direction, float& angle);
    // Border of the one card on a scanned page. A rectangle border comes as
    // left-top, right-top, left-bottom, right-bottom; a quadrilateral one
    // (quadCorners set) as left-top, left-bottom, right-top, right-bottom,
    // unlike the usual corner order. 1 confirmed, 2 tentative or tilted
    // (no corners then), 0 page empty or under 800 x 600, -301 no working
    // images (or a bad scale), -302 no line, -303 no border, -304 no angle.
    int ProdDetectCardBorder(CRawImage& page, bool& quadCorners, bool& typedCard, int& x1, int& y1, int& x2, int& y2,
                             int& x3, int& y3, int& x4, int& y4, bool scaled, float scale, bool rotated);
    // Scaled, gray and binary working images of a source; 0 when one
    // cannot be made.
    int ProdGet3Image(CRawImage& source, CRawImage& scaledImage, CRawImage& gray, CRawImage& binary, bool scaled,
                      float scale);
    // Text-line tilt of the binary page: 1 passes, 0 tilted by more than
    // 2 degrees (m_fAngle holds the tilt).
    int ProdCheckTilt(CRawImage& binary);
    void ProdFiltRoteLine(CRawImage& gray, std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver);
    // The band offset pixels off the line (negative: above or left) is dark.
    bool ProdCheckLineIsBalck(CRawImage& gray, const LIINE_INFO& line, bool horizontal, int offset);
    int ProdGetCardAngle(CRawImage& gray, CRawImage& binary, tagRECT rect, std::vector<LIINE_INFO>& hor,
                         std::vector<LIINE_INFO>& ver);
    int ProdGetAngleProcess(const std::vector<libIPLayout::TextLineInfo>& lines);
    int ProdGetAngleByRCLines(tagRECT rect, std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver);

    // Border selection.
    int ProdGetDstRect(CRawImage& gray, CRawImage& binary, std::vector<LIINE_INFO>& hor,
                       std::vector<LIINE_INFO>& ver, tagRECT& rect);
    int ProdSelectRectEx(CRawImage& gray, CRawImage& binary, std::vector<LIINE_INFO>& hor,
                         std::vector<LIINE_INFO>& ver, tagRECT& rect);
    void ProdReSetLines(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver);
    // rows: one row of gray.m_nWidth sums per gray row.
    void ProdGetIntegralImage(const CRawImage& gray, unsigned int** rows);
    void ProdCheckIsBigCard(CRawImage& gray, CRawImage& binary, unsigned int** rows, bool& large);
    int ProdGetRect(CRawImage binary, libIPLayout::CAutoLayout& layout, tagRECT& textRect, bool& horizontal);
    void RemoveLineInRC(CRawImage& gray, std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver,
                        tagRECT textRect);
    void RemoveAndMergeFR(CRawImage& gray, std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver,
                          tagRECT& textRect);
    // Direction of the line in whole degrees (y up), also stored in it.
    int CalAngle(LIINE_INFO& line);
    static int wtgetDistance(tagPOINT a, tagPOINT b);
    static int wtgetDistancePoint2Line(tagPOINT& a, tagPOINT& b, tagPOINT& p);
    int ProdCheck3MRZ(tagRECT& rect);
    int ProdCheck3Valid(std::vector<libIPLayout::TextLineInfo>& lines);

    // Candidates and card-size windows (lines top, bottom, left, right;
    // corners left-top, left-bottom, right-top, right-bottom).
    int ProdCheckRcValid(tagRECT rect, bool landscape);
    int ProdCheckRcValidEx(tagRECT rect);
    int ProdSelectByLinesEx(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver,
                            std::vector<FOUR_LIINES>& candidates);
    int Check4LinesValid(FOUR_LIINES& four);
    int CheckClosedRect(FOUR_LIINES& four, FOUR_POINTS& corners);
    static tagPOINT GetCrossPoint(tagPOINT a, tagPOINT b, tagPOINT c, tagPOINT d);
    int CheckPointValid(tagPOINT& p);
    int ProdGetBestRectEx(tagRECT& rect, CRawImage& gray, std::vector<FOUR_LIINES>& candidates,
                          unsigned int** integral, libIPLayout::CAutoLayout& layout);
    static tagPOINT RECT2XYPoint(const tagRECT& rect);
    static int GetNumOfInRect(const std::vector<tagPOINT>& points, const FOUR_POINTS& corners);
    // Even-odd test over the quadrilateral left-top, right-top,
    // right-bottom, left-bottom.
    static bool PtInRect(const tagPOINT& p, const FOUR_POINTS& corners);
    int ProdSelectRect(CRawImage& gray, unsigned int** integral, std::vector<LIINE_INFO>& hor,
                       std::vector<LIINE_INFO>& ver, tagRECT textRect, bool landscape, bool hasText, tagRECT& rect);
    int ProdSelectLineFirst(tagRECT textRect, std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver,
                            bool landscape, tagRECT& rect);
    int ProdCheckIsVehicleLicense(tagRECT textRect, std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver,
                                  tagRECT rect, bool landscape);
    int ProdSelectByLines(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver,
                          std::vector<tagRECT>& candidates);
    int ProdCalcAllLineRect(tagRECT area, const std::vector<LIINE_INFO>& a, const std::vector<LIINE_INFO>& b,
                            tagRECT& rect);
    static bool ProdLineInRect(const LIINE_INFO& line, const tagRECT& area);
    int ProdLastRect(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, tagRECT& rect);
    int GetRectAfterDropLines(CRawImage& gray, unsigned int** integral, std::vector<LIINE_INFO>& hor,
                              std::vector<LIINE_INFO>& ver, tagRECT& rect);
    void ProdGetBestRect(CRawImage& gray, unsigned int** integral, std::vector<tagRECT>& candidates,
                         tagRECT& rect);
    static bool sort_by_Lx(const LIINE_INFO& a, const LIINE_INFO& b);
    static bool sort_by_Ly(const LIINE_INFO& a, const LIINE_INFO& b);
    static bool sort_by_LyMax(const LIINE_INFO& a, const LIINE_INFO& b);
    static bool sort_by_Len(const LIINE_INFO& a, const LIINE_INFO& b);
    static bool sort_score(const FOUR_LIINES& a, const FOUR_LIINES& b);

    // Passport page and typed cards.
    int ProdGetPassPortRC(CRawImage& binary, libIPLayout::CAutoLayout& layout, std::vector<LIINE_INFO>& hor,
                          std::vector<LIINE_INFO>& ver, int height, int width, bool horizontal, tagRECT& rect);
    int GetPassportMRZ(std::vector<std::vector<tagRECT>>& groups, const libIPLayout::CAutoLayout& layout,
                       CRawImage& binary);
    int GetMRZNEW(std::vector<std::vector<tagRECT>>& groups, const libIPLayout::CAutoLayout& layout,
                  CRawImage& binary);
    void GetMRZRect(tagRECT& rect, const std::vector<std::vector<tagRECT>>& groups);
    void FiltCCNByValid(std::vector<tagRECT>& boxes);
    int ProdSelectMilitaryRect(CRawImage& gray, CRawImage& binary, std::vector<LIINE_INFO>& hor,
                               std::vector<LIINE_INFO>& ver, tagRECT& rect);
    int ProdSelectPoliceRect(CRawImage& gray, CRawImage& binary, std::vector<LIINE_INFO>& hor,
                             std::vector<LIINE_INFO>& ver, tagRECT& rect);
    int ProdSelectHouseholdRegisterRect(CRawImage& gray, tagRECT& rect);
    int ProdGetMilRect(CRawImage binary, libIPLayout::CAutoLayout& layout, tagRECT& rect);
    int ProdSelectMilRect(tagRECT text, std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, tagRECT& rect);
    int ProdJudgeMiliDirect(CRawImage gray, tagRECT& rect);

    // ---- State ----

    std::vector<tagRECT> m_vecCardRect;
    std::vector<int> m_vecCardKind;
    std::vector<float> m_vecCardAngle;
    int32_t m_nTextSide;
    int32_t m_nTextLineHeight;
    int32_t m_nTextLineWidth;
    int32_t m_nMinCardWidth;
    int32_t m_nMinCardHeight;
    int32_t m_nProdDirect;
    bool m_bProdJudgeDirect;
    int32_t m_nProdCorner[8];
    bool m_bProdQuadCorners;
    int32_t m_nImgWidth;
    int32_t m_nImgHeight;
    std::vector<tagRECT> m_vecKeyLineRects;
    bool m_bHorizontal;
    int32_t m_nCropType;
    float m_fAngle;
    float m_fProdScale;
    std::vector<libIPLayout::TextLineInfo> m_vecTextLine;
    int32_t m_nProdPageWidth;
    CRawImage m_imgProdWork;
    CRawImage m_imgBackGround;
    int32_t m_nDeviceKind;
    int32_t m_nDeviceMode;
    bool m_bHasCardBack;
    int32_t m_nProdCardType;
    int32_t m_nProdCardHeight;
    int32_t m_nProdCardWidth;
    bool m_bProdTypedCard;
    bool m_bProdConfirmed;

private:
    // Gray and binary working images of the input; method is the
    // binarisation of colour input (and of gray input when grayToo).
    void MakeWorkImages(CRawImage& image, CRawImage& gray, CRawImage& binary, int grayFilter, int method,
                        bool grayToo);
    void PushCard(const tagRECT& rect, int kind, float angle);
    // Type-0 key-line search of the judges over the analyser's lines.
    void SearchIDNumberLine(CRawImage& binary, const std::vector<libIPLayout::TextLineInfo>& lines);
    int CountCharacters(CRawImage& binary, const tagRECT& box, int minCount, int maxCount);
    // The two ID-card passes; the second binarises with method 8.
    void IDCardPass(CRawImage& image, bool second);
    // Shared line crop of AccurateCrop (window divisor 3, widening) and
    // AccurateCropBackCard (divisor 8); found is left, top, right, bottom.
    void LineCrop(tagRECT region, std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, int divisor,
                  bool widen, int topMode, int sideMode, tagRECT& out, bool found[4], std::vector<LIINE_INFO>* hc,
                  std::vector<LIINE_INFO>* vc);
    // Preparation of every pipeline but the ID card's: working images,
    // text direction, text region (unless the licence's) and lines.
    void Prepare(CRawImage& image, CRawImage& gray, CRawImage& binary, std::vector<tagRECT>& boxes, tagRECT& region,
                 std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, int grayFilter, int method, bool thin,
                 bool fullRegion, bool textRegion);
    // The vehicle-licence crop; driving selects the passport fallback's
    // variant.
    void LicenceCrop(CRawImage& binary, std::vector<tagRECT>& boxes, tagRECT region, std::vector<LIINE_INFO>& hor,
                     std::vector<LIINE_INFO>& ver, bool horizontal, int topMode, int sideMode, bool driving);
    // The business-card and organization-code crop.
    void FramedCrop(std::vector<tagRECT>& boxes, tagRECT region, std::vector<LIINE_INFO>& hor,
                    std::vector<LIINE_INFO>& ver, bool horizontal, int topMode, int sideMode, bool businessCard);
    int CropTaiwanOrHealth(CRawImage& image, int type);
    int CropLicence(CRawImage& image);
    int CropPassport(CRawImage& image);
    int CropOrganization(CRawImage& image);
    int CropBusinessCard(CRawImage& image);
};
