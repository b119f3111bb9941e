#pragma once
// The facade behind the exported image-processing interface (crop/IP.h):
// the current camera frame, the settings of the setters, the results of the
// last operation until a getter reads them, and the worker objects. One
// process-wide instance, m_gImageProcess; one caller at a time.
#include <stdint.h>

#include <vector>

#include "cardfind/autocrop/AutoCrop.h"
#include "crop/DLCropWrappers.h"
#include "image/core/RawImage.h"
#include "lines/core/LineRecords.h"
#include "util/Types.h"

class CImageProcess {
public:
    CImageProcess();
    ~CImageProcess();
    CImageProcess(const CImageProcess&) = delete;
    CImageProcess& operator=(const CImageProcess&) = delete;

    // ---- Configuration and frame input ----

    int SetKernalDirectory(const wchar_t* dir);
    int SetCardOrBCPlatform(int platform);
    void ResetInit();
    // 1 loaded; 0 refused, the current frame left empty.
    int LoadImageData(const unsigned char* buffer, int width, int height, int bitCount);
    // True when the image is too small for the still-image entries.
    static bool JudgeInputImg(int width, int height);
    // The recognition bridge's sub type from a corner mode, an auto-crop
    // kind or a document type.
    static void SetSubKernalTypeVS(int mode);
    static void SetSubKernalTypeTY(int kind);
    static void SetSubKernalTypeCloud(int type);

    // ---- Setters ----

    int SetROI(int left, int top, int right, int bottom);
    int SetMinRegionInfo(int width, int height, double ratio);
    int SetDetectSideLineMethod(int method);
    int SetIDCardType(int side);
    int SetVideoStreamDetectSideLineMethod(int mode);
    void SetPixClear(int threshold) { m_nPixClearThreshold = threshold; }
    void SetCardScale(int width, int height);
    void SetBCRatio(float ratio) { m_fBCRatio = ratio; }
    int SetTiltCorrectionInfo(float minAngle, float maxAngle, int a, int b);
    void SetExpandCardType(int cardType, int width, int height);
    int SetGradientRegion(int left, int top, int right, int bottom);

    // Scanner card border on the facade's auto-crop object; the corners come
    // in that object's order (left-top, left-bottom, right-top, right-bottom
    // for a quadrilateral). 0 for an unusable page.
    int DetectCardBorder(unsigned char** rows, int width, int height, int bitCount, bool& quadCorners,
                         bool& typedCard, int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4,
                         bool scaled, float scale, bool rotated);
    int LoadImageDataBackGround(unsigned char** rows, int width, int height, int bitCount);
    // Scan auto-crop of a page by kind (a fresh auto-crop object, large pages
    // pre-scaled); 0 for an unusable row table, lists then untouched.
    int AutoCropImage(unsigned char** rows, int width, int height, int bitCount, int kind, int& count,
                      bool& horizontal);
    // Business-card confirmation of a photo (side-line method 3); -1 for an
    // unusable buffer, -2 for a photo too small.
    int ConfirmPhotoSide(unsigned char* buffer, int width, int height, int bitCount);
    int SetDeviceAttribute(int kind, int mode, int unused);
    int GetProdDirectAngle(int& direction, float& angle);

    // ---- Camera-frame corners (FrameCornerEntries.cpp) ----

    int FindIDCardCorners(int& ltx, int& lty, int& rtx, int& rty, int& lbx, int& lby, int& rbx, int& rby);
    int RTFindFourConers(int& ltx, int& lty, int& rtx, int& rty, int& lbx, int& lby, int& rbx, int& rby);
    int VsPreProcess(bool& scaled, double& factor);
    int RTPreProcess(bool& scaled, double& factor);
    static void VSGetFourPoints(bool scaled, double factor, std::vector<tagPOINT>& corners, int& ltx, int& lty,
                                int& rtx, int& rty, int& lbx, int& lby, int& rbx, int& rby);
    void RTGetFourPoints(bool scaled, double factor, std::vector<tagPOINT>& corners);
    static void RTGetRectCorners(int direct, std::vector<tagPOINT> corners, int& ltx, int& lty, int& rtx, int& rty,
                                 int& lbx, int& lby, int& rbx, int& rby);
    static int RTGetRet(int result);
    // The clarity gate over rect of image: true when sharp enough; a
    // rejection updates the process-wide counters.
    bool CheckClarity(const CRawImage& image, tagRECT rect) const;
    // The gate's rule on a measured value against the set threshold.
    static bool ClarityGate(int value, int threshold);

    // ---- Still-image crops and single-document corners (StillCropEntries.cpp) ----

    // Crops of a still image by document type: the number of crops, or
    // -101 empty input, -140 too small, -100 type not served, else the
    // pipeline's code.
    int CloudPTFindCorners(std::vector<CRawImage>& crops, CRawImage* image, int type, int dstWidth, int dstHeight);
    // The smaller set of types; the facade argument is not used.
    int CloudPTFindCorners(CImageProcess& facade, std::vector<CRawImage>& crops, CRawImage* image, int type,
                           int dstWidth, int dstHeight);
    // Corners of one document in a consecutive buffer: -140 under 100 wide
    // or high, -1 no buffer or a bit count other than 1, 8 or 24.
    int CloudHCPFindCorners(unsigned char* buffer, int width, int height, int bitCount, int type, int& x0, int& y0,
                            int& x1, int& y1, int& x2, int& y2, int& x3, int& y3);
    int CloudBCFindCorners(unsigned char* buffer, int width, int height, int bitCount, int type, bool& portrait,
                           float& angle, int& x0, int& y0, int& x1, int& y1, int& x2, int& y2, int& x3, int& y3);

    // ---- Model and object-locator crops (ModelCropEntries.cpp) ----

    int CloudPTFindEightCornersDL(const wchar_t* dir, std::vector<CRawImage>& crops, CRawImage* image, int type,
                                  int dstWidth, int dstHeight, int modelMain, int modelSub, int device,
                                  const wchar_t* modelName);
    int CloudPTFindFourCornersDL(const wchar_t* dir, std::vector<CRawImage>& crops, CRawImage* image, int type,
                                 int dstWidth, int dstHeight, int modelMain, int modelSub, int device,
                                 const wchar_t* modelName);
    int CloudPTFindCornersObjDetect(const wchar_t* dir, std::vector<CRawImage>& crops, CRawImage* image, int type,
                                    int dstWidth, int dstHeight);
    int PhonePTFindCornersObjDetect(const wchar_t* dir, CRawImage* image, int type, int dstWidth, int dstHeight);
    int CloudPTFindCornersDL(const wchar_t* dir, std::vector<CRawImage>& crops, CRawImage* image, int type,
                             int dstWidth, int dstHeight);
    // Invoice corners of a consecutive buffer: -1 no buffer, -140 under 400
    // wide or high, -2 bit count, else the finder's answer.
    int VATCloud(unsigned char* buffer, int width, int height, int bitCount, int kind, int& x0, int& y0, int& x1,
                 int& y1, int& x2, int& y2, int& x3, int& y3);

    // ---- Getters ----

    int GetDrawCorners(int& ltx, int& lty, int& rtx, int& rty, int& lbx, int& lby, int& rbx, int& rby) const;
    int GetBCDirect() const { return m_nBCDirect; }
    int GetPerspectiveImgData(CRawImage& image, int& width, int& height, int& bitCount) const;
    int GetCloudPTFourCorners(int& ltx, int& lty, int& rtx, int& rty, int& lbx, int& lby, int& rbx, int& rby) const;
    int GetCropPos(std::vector<int>& positions);
    int GetCropRegion(int index, int& left, int& top, int& right, int& bottom, int& kind, float& angle) const;
    int GetConfirmPhotoInfo(int& left, int& top, int& right, int& bottom, int& kind, float& angle) const;
    int GetDlCropPoint(int* values) const;
    int GetObjDetCropPoint(int* values) const;
    // Sharpness of the gradient region of the current frame.
    int GetRegionGradient(int measure);
    // The gradient region kept inside an image of width x height.
    tagRECT ClampedGradientRegion(int width, int height) const;

    // ---- Side lines and the side check by ID number ----

    // On the current frame: 1 confirmed, 0 not (or no frame).
    int ConfirmSideLine(int selector, float& angle);
    // On a caller buffer of 8- or 24-bit rows; 0 for anything else.
    int ConfirmSideLine(unsigned char* buffer, int width, int height, int bitCount, float& angle1, float& angle2,
                        float& angle3, float& angle4);
    // The side check on a gray image: 0 no number line, 1 not confirmed, 2
    // confirmed.
    int ConfirmSideByID(CRawImage& gray, bool& rotated, float& angle, int divisor, bool useGuide);
    // 1 confirmed (the confirmed rectangle written), 0 not or refused.
    int ConfirmSideByID(unsigned char* buffer, int width, int height, int bitCount, float& angle);
    // The longest line along each side of the guide, x1, y1, x2, y2 each
    // for left, top, right, bottom (-1 where none); 1 when any was found.
    int GetSideLine(int out[16]);
    // Side-strip divisor: on the current frame by the selector, on a buffer
    // by its bit count.
    static int FrameStripDivisor(int selector, int method);
    static int BufferStripDivisor(int bitCount, int method);

    // ---- Image quality and text direction (caller buffers) ----

    // 8-bit rows of exactly width bytes, 24-bit rows padded; 0 refused.
    int GetRegionGradient(unsigned char* buffer, int width, int height, int bitCount, int measure);
    // 0; the angle in radians (0 for refused input).
    int SkewImage(unsigned char** rows, int width, int height, int bitCount, float& angle, int method);
    // The binarisation verdict, -1 refused.
    int EvaluateBinary(unsigned char** rows, int width, int height, int bitCount, int method);
    // -1 refused, 0 no glare, 1 a spot over the guide, 2 one outside it.
    int DetectLightspot(int& left, int& top, int& right, int& bottom);
    // 1 with the direction, 0 refused (direction 0).
    int JudgeTextDirect(unsigned char* buffer, int width, int height, int bitCount, int kind, int& direction);

    // ---- Operations no export reaches (FacadeOperations.cpp,
    // FacadeOutputs.cpp) ----

    // Guide, smallest and largest card as fractions of the frame; 1.
    int SetROI_Ratio(double left, double top, double right, double bottom);
    int SetMinROI_Ratio(double left, double top, double right, double bottom);
    int SetMaxROI_Ratio(double left, double top, double right, double bottom);
    // Both limits from the guide and the current frame; 0 without a guide
    // or a frame.
    int SetCardNormalMinMaxROI_Ratio();
    int SetBussinessCardNormalMinMaxROI_Ratio();

    // Side lines of an 8-bit buffer (padded rows): 1 and 2 the
    // driving-licence detector, else the identity-card one; divisor 8.
    int ConfirmSideLine(unsigned char* buffer, int width, int height, float& angle1, float& angle2, float& angle3,
                        float& angle4);
    // The same on a row table of 1, 8 or 24 bits, divisor 16.
    int ConfirmSideLineEx(unsigned char** rows, int width, int height, int bitCount, float& angle1, float& angle2,
                          float& angle3, float& angle4);
    // Side lines of a photo by method; a found card is cut into the
    // confirm image.
    int ConfirmPhotoSide(unsigned char* buffer, int width, int height, int bitCount, float& angle1, float& angle2,
                         float& angle3, float& angle4);
    // Copies of the four frame lines and the two frame-line lists; 0.
    int GetFourLine(LIINE_INFO* lines) const;
    int GetFrameLine(std::vector<LIINE_INFO>& first, std::vector<LIINE_INFO>& second) const;

    // 0 without a confirm image; else 1 with its size (and rows when a table
    // is given).
    int GetConfirmImage(unsigned char** rows, int& width, int& height, int& bitCount) const;
    // 0 for crop image index (flag 1 when its kind is nonzero), -1 for an
    // index outside the crop images, outputs then untouched.
    int GetCropImage(int index, unsigned char** rows, int& width, int& height, int& bitCount, int& flag) const;
    // The crop rectangles cut from image, turned by kind and straightened
    // within the tilt limits, into the crop images.
    void CropPostProcess(CRawImage& image, bool keepTurn);
    void CropPostProcessForDVL(CRawImage& image, bool keepTurn);
    // The first rectangle only, into the confirm image; judgeMode chooses
    // the direction judge's mode.
    void PhotoCropPostProcess(CRawImage& image, bool keepTurn, int judgeMode);

    // Sharpness of the gradient region of an 8-bit buffer whose lines are
    // width bytes; measures 0 to 3, any other the squared differences.
    int GetRegionGradient(unsigned char* buffer, int width, int height, int measure);
    // The same measures as the current frame on a row table.
    int GetRegionGradientEx(unsigned char** rows, int width, int height, int bitCount, int measure);
    static int ConvertYUVtoRGB(int y, int u, int v, unsigned char& r, unsigned char& g, unsigned char& b);
    // -1 unless a 24-bit table of positive size; else 1.
    int ColorSegment(unsigned char** rows, int width, int height, int bitCount);
    // Edge-Drawing lines of image at half size drawn over a copy of it
    // (first list red, second green); 0.
    int EdgeDrawing(CRawImage& image, int gradientThreshold, int anchorThreshold, CRawImage& output);
    void SetEvaluateInfo(int a, int b, int c, int d, int e, int f);
    int SetKernalType(int mainType, int subType);

    // ---- State, in this order ----

    tagRECT m_rcGuide;
    LIINE_INFO m_frameLines[4];
    std::vector<LIINE_INFO> m_vecFrameLines1;
    std::vector<LIINE_INFO> m_vecFrameLines2;
    int32_t m_nMinRegionWidth;
    int32_t m_nMinRegionHeight;
    double m_dMinRegionRatio;
    tagRECT m_rcGradient;
    tagRECT m_rcConfirm;
    int32_t m_nSideLineMethod;
    bool m_bRegionValid;
    bool m_bDetect180;
    bool m_bRotated;
    int32_t m_nExpectedSide;  // 0 none, 4 front, 5 back
    int32_t m_nCornerMode;
    bool m_bGuideSet;
    std::vector<tagPOINT> m_vecPTCorners;
    std::vector<tagPOINT> m_vecDrawCorners;
    int32_t m_nBCDirect;
    std::vector<tagRECT> m_vecCropRect;
    std::vector<int> m_vecCropKind;
    std::vector<float> m_vecCropAngle;
    std::vector<CRawImage> m_vecCropImage;
    float m_fTiltMinAngle;
    float m_fTiltMaxAngle;
    int32_t m_nTiltA;
    int32_t m_nTiltB;
    CRawImage m_imgConfirm;
    CRawImage m_imgWork;
    CRawImage m_imgCurrent;
    double m_dGuideRatio[12];
    CAutoCrop m_autoCrop;
    CSIDDLCrop m_segCrop;
    CObjectDetect m_objectDetect;
    CEightCornersCrop m_eightCorners;
    CFourCornersCrop m_fourCorners;
    int32_t m_nPixClearThreshold;
    CRawImage m_imgPerspective;
    int32_t m_nCardScaleWidth;
    int32_t m_nCardScaleHeight;
    float m_fBCRatio;
    int32_t m_nExpandCardType;
    int32_t m_nExpandWidth;
    int32_t m_nExpandHeight;
    std::vector<int> m_vecCropPos;
    int32_t m_nEvaluateInfo[6] = {};  // stored, never read

    // Process-wide counters across camera frames; only the operations that
    // count them change them.
    static int32_t m_nCount;
    static int32_t m_nPixFalseNum;
    static int32_t m_nPix1;
    static int32_t m_nPix2;
    static int32_t m_nPix3;
    static int32_t m_nBeforeDLFalseNum;
    static int32_t m_nIDCount;
};

extern CImageProcess m_gImageProcess;
