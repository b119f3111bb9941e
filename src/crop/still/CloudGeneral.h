#pragma once
// Still-image document crop object. The facade builds one per call, runs
// one entry and copies the crops and the crop position list out of it; no
// state survives between calls. Coordinates are those of the pre-scaled
// working image unless a method says otherwise; every selection takes the
// vertical line list first and the horizontal one second.
#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "cardfind/AutoLayout.h"
#include "cardfind/LayoutTypes.h"
#include "crop/DLCropWrappers.h"
#include "image/components/ConnectAnalyzer.h"
#include "image/core/RawImage.h"
#include "lines/core/LineRecords.h"
#include "util/Types.h"

class CCloudGeneral {
public:
    CCloudGeneral();
    ~CCloudGeneral();

    // ---- Per-call state and small entries (CloudGeneralState.cpp) ----

    void ResetTemporary();
    // Keeps one front and one back crop; side 2 front only, 3 back only,
    // anything else both. 0, or -6 when nothing is left.
    int IDCardExcluDst(std::vector<CRawImage>& crops, int side);

    // ---- Pre-scaling and size rules (CloudPreScale.cpp) ----

    int PreProcess(bool& resized, float& scale);
    // The pre-scale factor of an image of p pixels.
    static float PreScaleFor(int64_t p);
    void GetCGRatio();
    bool CheckRaito() const;
    bool CheckIsCropedRect(tagRECT rc, const std::vector<tagRECT>& boxes, int type) const;
    static int GetDLCropRect(int width, int height, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4,
                             tagRECT& rc);
    void GetGrayBinImgDV(CRawImage& gray, CRawImage& bin) const;
    // Working-image corners (turned by m_nDirect) back to source pixels.
    int PointGetDirectPoints(FOUR_POINTS& dst, float scale, const FOUR_POINTS& src) const;
    // The real-time corner finder of a facade of its own, then a warp to
    // width x height; 1 when warped, else 0.
    static int ToBigAngle(CRawImage image, CRawImage& dst, int height, int width);

    // ---- Geometry and four-line validity (StillGeometry.cpp) ----

    static int pxgetDistance(tagPOINT p, tagPOINT q);
    static int pxgetDistancePoint2Line(tagPOINT a, tagPOINT b, tagPOINT p);
    static int GetLine2LineAngle(tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4);
    // Crossing of line ab with line cd; (-1, -1) for parallel lines and for
    // a crossing beyond the int range.
    static tagPOINT GetCrossPoint(tagPOINT a, tagPOINT b, tagPOINT c, tagPOINT d);
    bool CheckPointValid(tagPOINT& pt) const;
    // maxBeyond >= 0 also limits how far each corner may lie past the end
    // points of its two lines (along their axes).
    bool CheckClosedRect(FOUR_LIINES fl, FOUR_POINTS& pts, int maxBeyond = -1) const;
    static bool CheckAngle(FOUR_POINTS pts);
    bool IsImgRectSmall(const FOUR_POINTS& pts) const;
    // balance and maxDeviation bound the side ratios and the ratio
    // deviation; landscapeOnly refuses a measured width below the height.
    bool SlantCheck4LinesValid(FOUR_LIINES& fl, float balance = 1.4f, float maxDeviation = 0.4f,
                               bool landscapeOnly = false) const;
    bool Check4LinesValidNew(FOUR_LIINES& fl, const std::vector<tagPOINT>& textPts, bool strict, int minSupport,
                             int minText) const;
    bool Check4LinesValidNewForDV(FOUR_LIINES& fl, bool strict, int minSupport, float ratio) const;
    static int CalcLineAngle(LIINE_INFO& line);
    static int CalcParallelLinesDist(LIINE_INFO& l1, LIINE_INFO& l2, int maxDiff);
    static void pxgetLineAngle(LIINE_INFO& line);
    // Text centres inside the candidate's corners, by the camera-frame
    // finder's test, without copying the list per candidate.
    static int CountInside(const FOUR_LIINES& fl, const std::vector<tagPOINT>& points);

    // ---- Line filtering and four-line selection (SideLineSelect.cpp) ----

    static void ResetLinePoint(std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H);
    void FilterLines(tagRECT rc, std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H) const;
    void FiltRoteLine(const CRawImage& gray, std::vector<LIINE_INFO>& L, std::vector<LIINE_INFO>& R,
                      std::vector<LIINE_INFO>& T, std::vector<LIINE_INFO>& B) const;
    static bool ProdCheckLine(const CRawImage& gray, LIINE_INFO line, int side);
    static void FiltBigAngleLine(std::vector<LIINE_INFO>& L, std::vector<LIINE_INFO>& R,
                                 std::vector<LIINE_INFO>& T, std::vector<LIINE_INFO>& B);
    static void reCheck4LAngle(std::vector<LIINE_INFO>& list, bool horizontal);
    static bool CheckBotLineValid(LIINE_INFO a, LIINE_INFO b);
    int GetIDRectAndLine(tagRECT& rect, LIINE_INFO& line);

    void SelectByParallelLines(tagRECT rc, std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H,
                               std::vector<FOUR_LIINES>& out) const;
    void SelectByParallelLinesEx(std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H,
                                 std::vector<FOUR_LIINES>& out) const;
    // The rankings over a built candidate list; the drivers score their
    // candidates as they are formed instead, with the same choice.
    int SelectBestLines(std::vector<FOUR_LIINES>& cands, std::vector<FOUR_POINTS>& out,
                        std::vector<tagRECT> texts) const;
    int SelectBestLinesNew(std::vector<FOUR_LIINES>& cands, std::vector<FOUR_POINTS>& out,
                           const std::vector<tagRECT>& texts, bool strict, int minSupport, int minText) const;
    int SelectBestLinesJPDL(std::vector<FOUR_LIINES>& cands, std::vector<FOUR_POINTS>& out, tagRECT rc,
                            const std::vector<tagRECT>& texts, bool strict, int minSupport, int minText) const;
    int SelectLines(tagRECT rc, std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H, std::vector<FOUR_POINTS>& out,
                    std::vector<tagRECT> texts) const;
    int SelectLinesNew(std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H, std::vector<FOUR_POINTS>& out,
                       std::vector<tagRECT> texts, bool strict, int minSupport, int minText) const;
    int SelectLinesJPDL(std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H, std::vector<FOUR_POINTS>& out,
                        tagRECT rc, std::vector<tagRECT> texts, bool strict, int minSupport, int minText) const;
    int SelectLineProcess(tagRECT rc, const std::vector<tagRECT>& texts, std::vector<LIINE_INFO>& V,
                          std::vector<LIINE_INFO>& H, std::vector<FOUR_POINTS>& out);
    int SelectLineProcessForJPDL(tagRECT rc, const std::vector<tagRECT>& texts, std::vector<LIINE_INFO>& V,
                                 std::vector<LIINE_INFO>& H, std::vector<FOUR_POINTS>& out);

    static bool sort_singlescore(const LIINE_INFO& a, const LIINE_INFO& b) { return a.score > b.score; }
    static bool sort_x(const LIINE_INFO& a, const LIINE_INFO& b);
    static bool sort_y(const LIINE_INFO& a, const LIINE_INFO& b);
    static bool sort_score(const FOUR_LIINES& a, const FOUR_LIINES& b) { return a.score > b.score; }
    static bool sort_rcx(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }
    static bool sort_rcy(const tagRECT& a, const tagRECT& b) { return a.top < b.top; }
    static bool sort_block_y(const CBlockConnect& a, const CBlockConnect& b) { return a.top < b.top; }
    static bool sort_block_bottom_y(const CBlockConnect& a, const CBlockConnect& b) { return a.bottom > b.bottom; }
    static bool sort_text_long(const std::vector<tagRECT>& a, const std::vector<tagRECT>& b) {
        return a.size() > b.size();
    }
    static bool sort_f_valid(float a, float b) { return a < b; }

    // ---- Side choice and side inference (SideInference.cpp) ----

    // 1 with the quadrilateral in out (working pixels); else 0, out then
    // holding the inferred rectangle (source pixels) m_imgSrc was cut to.
    int SelectLinesEx(tagRECT rc, std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H,
                      std::vector<FOUR_POINTS>& out);
    static bool checkCropSize(tagRECT rect);

    // ---- Text lines, text box and skew (StillTextLines.cpp) ----

    static int GetTextLines(CRawImage& bin, std::vector<libIPLayout::TextLineInfo>& lines);
    static int CheckIsSingle(tagRECT rc, std::vector<libIPLayout::TextLineInfo> lines, bool& stacked);
    void GetProximateRect(tagRECT& box, std::vector<tagRECT>& chars, std::vector<tagRECT>& upright,
                          std::vector<tagRECT>& turned);
    // tolDivisor and gapFactor: the size tolerance (size / tolDivisor) and
    // the gap bound (int)(gapFactor x size).
    static bool IsValidNNC(const tagRECT& a, const tagRECT& b, bool horizontal, int tolDivisor = 4,
                           double gapFactor = 1.2);
    static bool JudgeIsValidNNC(const tagRECT& a, const tagRECT& b, bool horizontal);
    // Length of the longest chain; angle (radians) only for chains over four.
    static int CalTextAngle(std::vector<tagRECT>& boxes, bool horizontal, float& angle);
    static float CalAngle(std::vector<int>& lengths, std::vector<float>& angles);
    int GetAngleIDCardProcess(std::vector<libIPLayout::TextLineInfo>& lines);
    int GetAngleProcess(std::vector<libIPLayout::TextLineInfo> lines);
    static void GetHorText(std::vector<tagRECT> boxes, std::vector<std::vector<tagRECT>>& lines);
    static void GetValidHorTextLine(CRawImage& img, std::vector<tagRECT> boxes,
                                    std::vector<std::vector<tagRECT>>& lines);
    static bool CalDVCardAngle(std::vector<std::vector<tagRECT>> lines, bool horizontal, float& angle);
    static int recogOneTextLine(CRawImage& img, const libIPLayout::TextLineInfo& line, std::wstring& text);

    // ---- Key characters and the card-back rectangle (KeyCharMaps.cpp) ----

    // Key characters with their marks: 0 not found, 1 found, 2 found on
    // the second line.
    using KeyCharMap = std::vector<std::pair<OCR_RESULT, int>>;
    static void SetMap(KeyCharMap& map);
    static int MatchMapChar(std::vector<OCR_RESULT>& chars, KeyCharMap& map, int unused);
    static void GetMapCharAvg(KeyCharMap& map, int& width, int& height, int& left, int& top);
    void FilterKeyWords(KeyCharMap& map, int n);
    void FilterKeyWordsForDL(KeyCharMap& map, int n, bool& twoLines);
    int GetBackRect8Recog(std::vector<libIPLayout::TextLineInfo>& lines, CRawImage& img, tagRECT& rc);
    int GetBackRectFast(std::vector<libIPLayout::TextLineInfo>& lines, CRawImage& img, tagRECT& rc);

    // ---- Card sides from text columns (TextColumns.cpp) ----

    // The horizontal list first here. 0 appended; 1 not 1-bit; 2 no left
    // or right side; 3 no top; 4 no bottom.
    int FindJapDriveFourCross(std::vector<LIINE_INFO>& H, std::vector<LIINE_INFO>& V, CRawImage& bin,
                              std::vector<FOUR_POINTS>& out);
    static void GetValidCc(CRawImage& bin, std::vector<tagRECT>& cc);
    static int GetNearRectCount(const LIINE_INFO& line, const std::vector<tagRECT>& cc, int side,
                                std::vector<tagRECT>& near);

    // ---- Side lines in strips around a card estimate (SideLineStrips.cpp) ----

    int DetectSideLine(CRawImage& image, std::vector<LIINE_INFO>& verLines, std::vector<LIINE_INFO>& horLines,
                       float zoom);
    // which 0 the vertical lines, 1 the horizontal ones; mode 2 adds the
    // edge-drawing lines. 0 also when the strip cannot be cut.
    int DetectSideLineSimple(CRawImage& image, tagRECT strip, std::vector<LIINE_INFO>& lines, float zoom, int which,
                             int mode);
    int DetectLineIDCard(tagRECT estimate, CRawImage& gray, float zoom, std::vector<LIINE_INFO>& top,
                         std::vector<LIINE_INFO>& bottom, std::vector<LIINE_INFO>& left,
                         std::vector<LIINE_INFO>& right);
    int DetectLineTemporaryIDCard(tagRECT estimate, CRawImage& gray, float zoom, std::vector<LIINE_INFO>& top,
                                  std::vector<LIINE_INFO>& bottom, std::vector<LIINE_INFO>& left,
                                  std::vector<LIINE_INFO>& right);
    int DetectLinePassport(tagRECT& page, int mrzLines, CRawImage& gray, float zoom, std::vector<LIINE_INFO>& left,
                           std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& top,
                           std::vector<LIINE_INFO>& bottom);
    // One crop appended from the chosen sides; the lists are spent.
    int SelectLineIDCard(tagRECT estimate, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right,
                         std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom, std::vector<CRawImage>& crops,
                         bool useKeyLine);
    int SelectLineTemporaryIDCard(tagRECT estimate, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right,
                                  std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom,
                                  std::vector<CRawImage>& crops, bool useKeyLine);
    int SelectLineDVCard(tagRECT estimate, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right,
                         std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom, std::vector<CRawImage>& crops,
                         bool useKeyLine);

    // ---- Crops to the target size, skew and gray/binary pairs (TargetCrops.cpp) ----

    // The crops of the card estimates: type, or -5 with no crop.
    int GetIDCardDstRcFast(std::vector<CRawImage>& crops, CRawImage& gray, std::vector<tagRECT> estimates, int type);
    int GetTemporaryIDCardDstRcFast(std::vector<CRawImage>& crops, CRawImage& gray, std::vector<tagRECT> estimates,
                                    int type);
    int GetDVCardDstRcFast(std::vector<CRawImage>& crops, CRawImage& gray, std::vector<tagRECT> estimates, int type);
    int GetDstImgIDCard(std::vector<CRawImage>& crops, CRawImage& gray, std::vector<tagRECT>& estimates, int type);
    int GetDstImgTemporaryIDCard(std::vector<CRawImage>& crops, CRawImage& gray, std::vector<tagRECT>& estimates,
                                 int type);
    int GetDstImgDVCard(std::vector<CRawImage>& crops, CRawImage& gray, std::vector<tagRECT>& estimates, int type);
    // Warp of the first quadrilateral: 0, or -5.
    int PtProcess(std::vector<CRawImage>& crops, CRawImage image, std::vector<FOUR_POINTS>& quads, float scale);
    // 13, or -5.
    int PtPassPort(std::vector<CRawImage>& crops, CRawImage image, std::vector<FOUR_POINTS>& quads);
    void ReCheckImg(std::vector<CRawImage>& crops);
    int GetAngle(CRawImage& gray, CRawImage& binary);
    int GetAngleIDCard(CRawImage& gray, CRawImage& binary);
    void GetGrayBinImg(CRawImage& gray, CRawImage& binary);
    void GetGrayBinImgTemporaryID(CRawImage& gray, CRawImage& binary);
    // 0 measured; 1 no lines; 2 no line beside text.
    int GetJapDriveAngle(CRawImage& gray, CRawImage& binary, float& angle);
    int GetDVCardBackRect(CRawImage& image, tagRECT front, tagRECT& back);
    // ---- Pipelines by document type (CropPipelines.cpp) ----

    // Crops of one document of a known type: the type on success (0 for
    // the identity card), else a negative code. Height before width.
    int ProcessAll(std::vector<CRawImage>& crops, CRawImage* image, int type, int height, int width);
    int ProcessIDCard(std::vector<CRawImage>& crops, CRawImage* image, int type, int height, int width);
    int ProcessTemporaryIDCard(std::vector<CRawImage>& crops, CRawImage* image, int type, int height, int width);
    int ProcessDrivingLicense(std::vector<CRawImage>& crops, CRawImage* image, int type, int height, int width);
    int ProcessVehicleLicense(std::vector<CRawImage>& crops, CRawImage* image, int type, int height, int width);
    int ProcessPassport(std::vector<CRawImage>& crops, CRawImage* image, int type, int height, int width);
    int ProcessGeneral(std::vector<CRawImage>& crops, CRawImage* image, int type, int height, int width);
    int ProcessJaPanVehicleLicense(std::vector<CRawImage>& crops, CRawImage* image, int type, int height, int width);
    int ProcessIDCardFast(std::vector<CRawImage>& crops, CRawImage* image, int type, int height, int width);
    int ProcessTemporaryIDCardFast(std::vector<CRawImage>& crops, CRawImage* image, int type, int height, int width);
    int ProcessDLCardFast(std::vector<CRawImage>& crops, CRawImage* image, int type, int height, int width);
    int ProcessVLCardFast(std::vector<CRawImage>& crops, CRawImage* image, int type, int height, int width);
    // The card wrappers' size rule: f = target width / crop width, in double
    // rounded to float; true when f < 0.8 or f > 1.2.
    static bool NeedsResize(int dstWidth, int cropWidth, float& factor);
    // Every crop by that rule; an empty crop has no width and stays.
    static void ResizeToTarget(std::vector<CRawImage>& crops, int dstWidth);

    // ---- Identity-card text search (IDCardSearch.cpp) ----

    int GetIDCardRectFast(CRawImage gray, CRawImage oneBit, bool& single, std::vector<tagRECT>& rects);
    void GetIDRect(std::vector<libIPLayout::TextLineInfo>& lines, CRawImage& oneBit);
    int GetTemporaryIDCardRectFast(CRawImage gray, CRawImage oneBit, bool& single, std::vector<tagRECT>& rects);
    void GetTemporaryIDRect(std::vector<libIPLayout::TextLineInfo>& lines);
    int GetTemporaryIDFiledRect(std::vector<libIPLayout::TextLineInfo>& lines, CRawImage& gray, CRawImage& oneBit,
                                tagRECT textBox, tagRECT& rect);
    // Layout lines of at least two components over the working size.
    int SearchLines(CRawImage& oneBit, std::vector<libIPLayout::TextLineInfo>& lines) const;
    // The missing side of two cards from the lines beside the found one;
    // true with est filled.
    bool EstimateOtherSide(const std::vector<libIPLayout::TextLineInfo>& lines, tagRECT found, bool stacked,
                           tagRECT& est) const;

    // ---- Licence title search (LicenceSearch.cpp) ----

    int GetDLCardRectFast(CRawImage gray, CRawImage oneBit, bool& single, std::vector<tagRECT>& rects);
    int GetDLCardNameRect(CRawImage& gray, CRawImage& oneBit, tagRECT textBox, tagRECT& first, tagRECT& second,
                          bool single);
    int GetVLCardRectFast(CRawImage gray, CRawImage oneBit, bool& single, std::vector<tagRECT>& rects);
    int GetCardNameRect(std::vector<libIPLayout::TextLineInfo>& lines, CRawImage& gray, CRawImage& oneBit,
                        tagRECT textBox, tagRECT& front);
    int GetVLCardBackRectFast(CRawImage& gray, CRawImage& oneBit, tagRECT& textBox, tagRECT& front, tagRECT& back,
                              std::vector<libIPLayout::TextLineInfo>& lines, bool frontFound);
    int GetAngleDVCard(const CRawImage& gray, const CRawImage& oneBit);

    // ---- General documents, permits and type 2051 (GeneralPipeline.cpp) ----

    int ProcessTY(std::vector<CRawImage>& crops, CRawImage* image, int type, int height, int width);
    int ProcessJPDLTY(std::vector<CRawImage>& crops, CRawImage* image, int type, int height, int width);
    int predCropPos(CRawImage& oneBitSource, CRawImage& graySource, int type, tagRECT& rect);
    void ReCheckImgTY(std::vector<CRawImage>& crops, int type);

    // ---- Business-card and HCP corners (CornerPoints.cpp) ----

    int BCProcess(CRawImage& image, int type, bool& portrait, float& angle, int& x0, int& y0, int& x1, int& y1,
                  int& x2, int& y2, int& x3, int& y3);
    int HCPProcess(CRawImage& image, int type, int& x0, int& y0, int& x1, int& y1, int& x2, int& y2, int& x3,
                   int& y3);
    int PointProcessBusinessCard(FOUR_POINTS& corners, CRawImage& image, int type, bool& portrait, float& angle,
                                 int dstHeight, int dstWidth);
    int PointProcessGeneral(FOUR_POINTS& corners, CRawImage& image, int type, int dstHeight, int dstWidth);
    static bool IsBlackImage(CRawImage& gray);
    void GetGrayBinImgBC(CRawImage& gray, CRawImage& binary);
    void PointGetBCAngleVV(CRawImage& gray, CRawImage& binary, FOUR_POINTS& corners, bool& portrait, float& angle);
    // ---- Passport pipeline (PassportPipeline.cpp, PassportZone.cpp, PassportSides.cpp) ----

    int ProcessPassportEx(std::vector<CRawImage>& crops, CRawImage* image, int type, int height, int width);
    // Zone rows: element 0 the row's box, then its character boxes.
    using ZoneRows = std::vector<std::vector<tagRECT>>;
    int GetPassPortRectByMRZ(CRawImage& bin, tagRECT& page, ZoneRows& zone);
    int GetPassportMRZ(ZoneRows& zone, const libIPLayout::CAutoLayout& layout, CRawImage& bin);
    void GetMRZNEW(ZoneRows& zone, const libIPLayout::CAutoLayout& layout, CRawImage& bin);
    // 0 for no rows, else 1.
    static int CalMRZElem(const ZoneRows& rows, int& maxH, int& maxW, int& meanW, int& meanH);
    int CheckIsTopMRZ(bool& top, tagRECT box, const libIPLayout::CAutoLayout& layout) const;
    int CalPassportRegionByMRZ(tagRECT& rc, const ZoneRows& rows, const libIPLayout::CAutoLayout& layout);
    int GetMRZRectAndLine(tagRECT& box, LIINE_INFO& line, ZoneRows rows) const;
    static void FiltCCNByValid(std::vector<tagRECT>& boxes);
    static bool AutoLayoutEx(CRawImage img, libIPLayout::CAutoLayout& layout);
    // A box of a W x H image after a half turn: (W - right, H - bottom, W - left, H - top).
    static tagRECT HalfTurnBox(tagRECT r, int W, int H);
    // 1 when a quadrilateral was appended (found) or m_imgSrc was cut to a
    // non-empty box (not found), else 0.
    int SelectLinePassPort(tagRECT rc, ZoneRows rows, std::vector<LIINE_INFO>& L, std::vector<LIINE_INFO>& R,
                           std::vector<LIINE_INFO>& T, std::vector<LIINE_INFO>& B, std::vector<FOUR_POINTS>& out,
                           bool& found);

    // ---- Model and object-locator crops (ModelCrops*.cpp) ----

    int ProcessAllObjDetect(CObjectDetect& detect, std::vector<CRawImage>& crops, CRawImage& image, int type,
                            int dstHeight, int dstWidth);
    int ProcessAllEightCornersDL(CEightCornersCrop& model, std::vector<CRawImage>& crops, CRawImage& image, int type,
                                 int dstHeight, int dstWidth, int modelMain, int modelSub);
    int ProcessAllFourCornersDL(CFourCornersCrop& model, std::vector<CRawImage>& crops, CRawImage& image, int type,
                                int dstHeight, int dstWidth, int modelMain, int modelSub);
    int ProcessAllDL(CSIDDLCrop& model, std::vector<CRawImage>& crops, CRawImage& image, int type, int dstHeight,
                     int dstWidth);
    int ProcessAllObjDetectPhone(CObjectDetect& detect, CRawImage& image, int type, int width, int height);
    int ProcessIDCardObjdet(CObjectDetect& detect, std::vector<CRawImage>& crops, CRawImage& image, int type,
                            int dstHeight, int dstWidth);
    int ProcessIDCardEightCornersDL(CEightCornersCrop& model, std::vector<CRawImage>& crops, CRawImage& image,
                                    int type, int dstHeight, int dstWidth, int modelMain, int modelSub);
    int ProcessIDCardFourCornersDL(CFourCornersCrop& model, std::vector<CRawImage>& crops, CRawImage& image,
                                   int type, int dstHeight, int dstWidth, int modelMain, int modelSub);
    int ProcessIDCardDL(CSIDDLCrop& model, std::vector<CRawImage>& crops, CRawImage& image, int type, int dstHeight,
                        int dstWidth);
    int ProcessIDCardObjdetPhone(CObjectDetect& detect, CRawImage& image, int type, int width, int height);
    // The strip beside box most likely to hold a second card, by the largest
    // gray deviation (held truncated); false when none qualifies.
    static bool ChooseSecondStrip(const CRawImage& image, tagRECT box, float sideFactor, tagRECT& strip);
    // Corners the four-corner crop warped with (clockwise from left-top);
    // the facade's box check reads them.
    int32_t m_nFourCorners[8] = {};

    // ---- State, in declaration order ----

    std::vector<tagRECT> m_vecKeyLineRects;  // key line box first, then its characters
    CRawImage m_imgWork;
    CRawImage m_imgSrc;
    int32_t m_nWorkWidth;
    int32_t m_nWorkHeight;
    int32_t m_nDstWidth;
    int32_t m_nDstHeight;
    float m_fDstRatio;
    bool m_bDstRatio;
    int32_t m_nDirect;  // 0 none, 1 quarter clockwise, 2 half, 3 quarter anticlockwise
    float m_fAngle;     // radians
    bool m_bPageUpsideDown;
    bool m_bWarped;
    float m_fScale;  // working image = source x m_fScale
    int32_t m_nBottomLineMinY;
    bool m_bBigAngle;
    bool m_bMRZTop;
    bool m_bDeskewed;
    float m_fCharHeight;
    float m_fCharWidth;
    // Nine ints per card: side code (2 front, 3 back), then the corners
    // clockwise from left-top in source pixels.
    std::vector<int> m_vecCropPos;

    // ---- Older selection variants no entry calls (SelectionVariants.cpp) ----

    static bool sort_tx(const libIPLayout::TextLineInfo& a, const libIPLayout::TextLineInfo& b) {
        return a.m_rcLine.left < b.m_rcLine.left;
    }
    static bool sort_block_size(const CBlockConnect& a, const CBlockConnect& b) { return a.nCount > b.nCount; }
    void GetDLPoints(tagPOINT& leftTop, tagPOINT& rightTop, tagPOINT& leftBottom, tagPOINT& rightBottom) const;
    // Horizontal only: false with the vertical flag.
    static bool VsIsValidNNC(const tagRECT& a, const tagRECT& b, bool horizontal);
    // 24-bit to gray, then the longer side to 1280; 0 for an empty or 1-bit
    // image (left as it is).
    static int ResizeUseImg(CRawImage& img);
    // Union of the rectangles; rc untouched for an empty list.
    static void GetOutOfRect(const std::vector<tagRECT>& rects, tagRECT& rc);
    bool SlantCheckClosedRect(FOUR_LIINES fl, FOUR_POINTS& pts) const;
    bool Check4LinesValid(FOUR_LIINES& fl) const;
    // The working image's borders for a list with fewer than two lines.
    void AddLines(std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H) const;
    // 1 with the end points' bounding rectangle inside the working image.
    int CalcAllLineRect(const std::vector<LIINE_INFO>& V, const std::vector<LIINE_INFO>& H, tagRECT& rc) const;
    // The horizontal list first here: it gets the top and bottom tests.
    void FiltRoteLineTY(const CRawImage& gray, std::vector<LIINE_INFO>& H, std::vector<LIINE_INFO>& V) const;
    void FilterLinesByLength(std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H) const;
    void SelectByOnePar(tagRECT rc, std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H,
                        std::vector<FOUR_LIINES>& out) const;
    // From two stacked text lines alone; 1 with rc and m_nBottomLineMinY.
    int GetBackRect(std::vector<libIPLayout::TextLineInfo>& lines, CRawImage& img, tagRECT& rc);
    int SelectLineProcessForDV(tagRECT rc, std::vector<tagRECT> texts, std::vector<LIINE_INFO>& V,
                               std::vector<LIINE_INFO>& H, std::vector<FOUR_POINTS>& out);
    int SlantSelectLines(std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H, std::vector<FOUR_POINTS>& out) const;
    int SlantSelectBestLines(std::vector<FOUR_LIINES>& cands, std::vector<FOUR_POINTS>& out) const;
    void GetProximateRectForDV(tagRECT& box, std::vector<tagRECT>& chars, std::vector<tagRECT>& first,
                               std::vector<tagRECT>& second) const;
    // Lines of at least four boxes, their character boxes and the 25 % /
    // 75 % quantile rectangle of the boxes' edges; 0 when not analysed.
    static int AutoLayout(CRawImage& bin, std::vector<libIPLayout::TextLineInfo>& lines, std::vector<tagRECT>& chars,
                          tagRECT& quantile);
    // ---- Crop variants no entry calls (CropVariants.cpp) ----

    int GetHKBDstRcFast(std::vector<CRawImage>& crops, CRawImage& gray, std::vector<tagRECT> estimates, int type);
    int GetDstImgHKB(std::vector<CRawImage>& crops, CRawImage& gray, std::vector<tagRECT>& estimates, int type);
    // The licence choice; the fallback crop is appended even when empty.
    int SelectLineHKB(tagRECT estimate, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right,
                      std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom, std::vector<CRawImage>& crops,
                      bool useKeyLine);
    int GetJPDLCardDstRcFast(std::vector<CRawImage>& crops, CRawImage& gray, std::vector<tagRECT> estimates,
                             int type);
    int GetDstImgJPDLCard(std::vector<CRawImage>& crops, CRawImage& gray, std::vector<tagRECT>& estimates, int type);
    int SelectLineJPDLCard(tagRECT estimate, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right,
                           std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom,
                           std::vector<CRawImage>& crops, bool useKeyLine);
    int ProcessEx(std::vector<CRawImage>& crops, CRawImage& image, int type, int dstHeight, int dstWidth);
    // 1 with region set from the text boxes (and the first quadrilateral
    // when side lines give one); 0 without usable boxes.
    int CalVLTextLineRegion(CRawImage& image, std::vector<tagRECT>& boxes, tagRECT& region, bool vertical);
    // 0 no text line, 1 one card, else 0 (two cards).
    int CheckIsSingleEx();
    // 1 with one crop appended; 0 refused rows or nothing found.
    static int CropVLCardByAutoCrop(unsigned char** rows, int width, int height, int bitCount, int type,
                                    std::vector<CRawImage>& crops);
    // Modes 1 to 3 judge the text direction of caller pixels (padded rows);
    // the facade's entry is this one.
    static int JudgeTextDirect(unsigned char* pixels, int width, int height, int bitCount, int mode, int& direction);
    static int JudgeTextDirect(CRawImage image, int mode, int& direction);
    static bool IsBlackImageEx(CRawImage& gray) { return IsBlackImage(gray); }

    // ---- Pipelines no entry calls (PipelineVariants.cpp; the title searches
    // in LicenceSearch.cpp) ----

    int ProcessHU_KOU_BEN(std::vector<CRawImage>& crops, CRawImage* image, int type, int height, int width);
    int ProcessHKBFast(std::vector<CRawImage>& crops, CRawImage* image, int type, int height, int width);
    int GetHKBRectFast(CRawImage gray, CRawImage oneBit, bool& single, std::vector<tagRECT>& rects);
    int GetHKBCardNameRect(std::vector<libIPLayout::TextLineInfo>& lines, CRawImage& gray, CRawImage& oneBit,
                           tagRECT textBox, tagRECT& rect);
    int ProcessJPDLCardFast(std::vector<CRawImage>& crops, CRawImage* image, int type, int height, int width);
    int GetJPDLCardRectFast(CRawImage gray, CRawImage oneBit, bool& single, std::vector<tagRECT>& rects);
    int GetJPDLCardNameRect(CRawImage& gray, CRawImage& oneBit, tagRECT textBox, tagRECT& first, tagRECT& second,
                            bool single);
    // The older back search: the auto-crop's back region, then the label
    // inside it; the region search's result.
    int GetVLCardBackRectFast(std::vector<libIPLayout::TextLineInfo>& lines, CRawImage& gray, CRawImage& oneBit,
                              tagRECT& back);
    // Character-sized components of an image made 1-bit in place; 1 with
    // at least one.
    static int AutoLayout(CRawImage& image, std::vector<tagRECT>& rects);
    static bool JudgeKeyWordIsValid(CRawImage& image, tagRECT rect, int type, bool flag);

    // Stored by nothing in the library; zero.
    tagPOINT m_ptDLLeftTop{};
    tagPOINT m_ptDLRightTop{};
    tagPOINT m_ptDLLeftBottom{};
    tagPOINT m_ptDLRightBottom{};

private:
    // Strips and side choice shared by the card kinds.
    enum class CardKind { kIDCard, kTemporaryID, kLicence, kHouseholdRegister, kJPDLCard };
    int DetectCardStrips(tagRECT estimate, CRawImage& gray, float zoom, bool deepBottom,
                         std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom,
                         std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right);
    int SelectCardLines(CardKind kind, tagRECT estimate, std::vector<LIINE_INFO>& left,
                        std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& top,
                        std::vector<LIINE_INFO>& bottom, std::vector<CRawImage>& crops, bool useKeyLine);
    int DstRcFast(CardKind kind, std::vector<CRawImage>& crops, std::vector<tagRECT>& estimates, int type,
                  CRawImage& gray);
    int DstImg(CardKind kind, std::vector<CRawImage>& crops, CRawImage& gray, std::vector<tagRECT>& estimates,
               int type);
    void GrayBin(CRawImage& gray, CRawImage& binary, bool erode);
    // One candidate through a ranking's test and score; false when not kept.
    enum class Ranking { kBest, kNew, kJPDL };
    bool ScoreCandidate(FOUR_LIINES& c, Ranking ranking, const std::vector<tagPOINT>& centres, int textCount,
                        bool strict, int minSupport, int minText) const;
    template <typename Visit>
    void ForEachPairCandidate(tagRECT rc, std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H,
                              Visit&& visit) const;
    template <typename Visit>
    void ForEachPairCandidateEx(std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H, Visit&& visit) const;
    int RankAsFormed(tagRECT rc, bool ex, std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H,
                     std::vector<FOUR_POINTS>& out, const std::vector<tagRECT>& texts, Ranking ranking, bool strict,
                     int minSupport, int minText) const;
    // Height and width measures of the three tests: the shorter line's
    // midpoint from its opposite line.
    static void MeasureSides(const FOUR_LIINES& fl, int& dW, int& dH);
    // Perimeter, corners, bounding box and the support length of the lines
    // clipped at the corners.
    static void WriteMeasures(FOUR_LIINES& fl, const FOUR_POINTS& p);
    static bool SidesBalanced(const FOUR_POINTS& p, float limit = 1.4f);
    static bool LinesContain(const FOUR_LIINES& fl);
    // The card frame shared by types 0, 4, 5 and 6.
    enum class FrameVariant { kCard, kHouseholdRegister, kJPDLCard };
    int CardFrame(int type, std::vector<CRawImage>& crops, CRawImage* image, int height, int width,
                  FrameVariant variant = FrameVariant::kCard);
    // The general and type-2051 pipelines; jpdl selects the latter.
    int GeneralFrame(bool jpdl, std::vector<CRawImage>& crops, CRawImage* image, int type, int height, int width);
    // The shared corner search of the business-card and HCP entries.
    int PointSearch(bool businessCard, FOUR_POINTS& corners, CRawImage& image, int type, bool& portrait,
                    float& angle, int dstHeight, int dstWidth);
    // Inferred rectangle: accepted, scaled to source pixels, m_imgSrc cut.
    void AcceptInferred(int left, int top, int right, int bottom, float tolerance, std::vector<FOUR_POINTS>& out);
};
