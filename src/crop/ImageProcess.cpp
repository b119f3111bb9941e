/*
 * Keeps one camera frame, the caller's settings and the results of the last operation, and passes
 * scanner pages on to its auto-crop member. Setters store values that later operations read, while
 * platform and type numbers go straight to short-lived CIPRecog objects and are not kept here. A
 * frame has to be loaded before the region gradient can be measured. Most getters leave the stored
 * result in place and may be repeated, but the crop positions are handed out once and then
 * cleared. Return conventions differ between methods: some report success with 1 and others with
 * 0.
 */
#include "crop/ImageProcess.h"

#include <string.h>

#include <algorithm>

#include "cardfind/IPRecog.h"
#include "image/measures/RegionGradient.h"

// m_bGuideSet starts false so that the all-zero guide can be told from a rectangle given through
// SetROI.
CImageProcess::CImageProcess()
    : m_rcGuide{0, 0, 0, 0},
      m_frameLines{},
      m_nMinRegionWidth(0),
      m_nMinRegionHeight(0),
      m_dMinRegionRatio(1.0),
      m_rcGradient{0, 0, 0, 0},
      m_rcConfirm{0, 0, 0, 0},
      m_nSideLineMethod(0),
      m_bRegionValid(false),
      m_bDetect180(false),
      m_bRotated(false),
      m_nExpectedSide(0),
      m_nCornerMode(0),
      m_bGuideSet(false),
      m_nBCDirect(0),
      m_fTiltMinAngle(0.01f),
      m_fTiltMaxAngle(0.5f),
      m_nTiltA(1),
      m_nTiltB(1),
      m_dGuideRatio{},
      m_nPixClearThreshold(80),
      m_nCardScaleWidth(0),
      m_nCardScaleHeight(0),
      m_fBCRatio(0.15f),
      m_nExpandCardType(0),
      m_nExpandWidth(0),
      m_nExpandHeight(0) {}

CImageProcess::~CImageProcess() {}

// ---- Configuration and frame input ----

int CImageProcess::SetKernalDirectory(const wchar_t* dir) {
    CIPRecog recog;
    recog.SetEngineDirectory(dir);
    recog.SetPlatform(PLATFORM_CARD);
    return 0;
}

int CImageProcess::SetCardOrBCPlatform(int platform) {
    // The number is cast without a range check, so the caller must pass a value of enPlatform.
    CIPRecog().SetPlatform(static_cast<enPlatform>(platform));
    return 0;
}

void CImageProcess::ResetInit() {
    // The current frame, the settings and the stored results survive a reset; of the worker
    // objects only m_segCrop and m_eightCorners are released here.
    CIPRecog().ReInit();
    m_segCrop.UnloadDL();
    m_eightCorners.Free();
}

int CImageProcess::LoadImageData(const unsigned char* buffer, int width, int height, int bitCount) {
    // Unloading comes before the checks, so after a refused load GetRegionGradient answers 0
    // instead of measuring the previous frame.
    if (!m_imgCurrent.IsEmpty()) m_imgCurrent.Unload();
    if (!buffer || width <= 0 || height <= 0) return 0;
    if (bitCount != 1 && bitCount != 8 && bitCount != 24) return 0;
    // Every row is overwritten below: no need to clear it first.
    if (!m_imgCurrent.InitForOverwrite(width, height, bitCount, 300)) return 0;
    const size_t lineBytes = static_cast<size_t>(m_imgCurrent.m_nLineBytes);
    // The image's own line size is also the stride of the source, so the buffer must hold height
    // times m_nLineBytes bytes, row padding included.
    for (int y = 0; y < height; ++y) memcpy(m_imgCurrent.m_lpRows[y], buffer + static_cast<size_t>(y) * lineBytes, lineBytes);
    return 1;
}

int CImageProcess::DetectCardBorder(unsigned char** rows, int width, int height, int bitCount, bool& quadCorners,
                                    bool& typedCard, int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4,
                                    int& y4, bool scaled, float scale, bool rotated) {
    // Refused before anything is built: the rows must all be there.
    if (!rows || width <= 0 || height <= 0) return 0;
    if (bitCount != 1 && bitCount != 8 && bitCount != 24) return 0;
    // Each row pointer is tested before the page is allocated, so a gap in the table is refused
    // without any copying.
    for (int y = 0; y < height; ++y)
        if (!rows[y]) return 0;
    CRawImage page;
    if (!page.InitForOverwrite(width, height, bitCount, 300)) return 0;
    // Only the pixel bytes of each caller row; the padding is ours.
    const size_t pixelBytes = (static_cast<size_t>(width) * static_cast<size_t>(bitCount) + 7) / 8;
    for (int y = 0; y < height; ++y) {
        memcpy(page.m_lpRows[y], rows[y], pixelBytes);
        // InitForOverwrite leaves the memory as it is, so without this the bytes after the last
        // pixel would be undefined.
        memset(page.m_lpRows[y] + pixelBytes, 0, static_cast<size_t>(page.m_nLineBytes) - pixelBytes);
    }
    SetSubKernalTypeVS(3);
    // The expand settings are handed over on every call, so a change through SetExpandCardType
    // counts from the next detection on.
    m_autoCrop.SetProdCardType(m_nExpandCardType, m_nExpandWidth, m_nExpandHeight);
    return m_autoCrop.ProdDetectCardBorder(page, quadCorners, typedCard, x1, y1, x2, y2, x3, y3, x4, y4, scaled, scale,
                                           rotated);
}

int CImageProcess::LoadImageDataBackGround(unsigned char** rows, int width, int height, int bitCount) {
    return m_autoCrop.LoadImageDataBackGround(rows, width, height, bitCount);
}

int CImageProcess::SetDeviceAttribute(int kind, int mode, int unused) {
    return m_autoCrop.SetDeviceAttribute(kind, mode, unused);
}

int CImageProcess::GetProdDirectAngle(int& direction, float& angle) {
    return m_autoCrop.ProdGetDirectAngle(direction, angle);
}

bool CImageProcess::JudgeInputImg(int width, int height) {
    // Both sides and the area must be large enough: 150 x 250 is refused with 37500 pixels, 200 x
    // 200 passes with exactly 40000. The product is taken in 64 bits so that large sizes cannot
    // overflow.
    return width < 100 || height < 100 || static_cast<int64_t>(width) * height < 40000;
}

void CImageProcess::SetSubKernalTypeVS(int mode) {
    // Modes 1 and 3 keep this default, as does any number not listed below.
    int sub = 7;
    if (mode == 0 || mode == 4 || mode == 5) sub = 18;
    else if (mode == 2) sub = 12;
    else if (mode == 6) sub = 17;
    CIPRecog().SetType(sub);
}

// The numbering is not that of the corner modes: 4 gives 17 here but 18 in SetSubKernalTypeVS.
void CImageProcess::SetSubKernalTypeTY(int kind) { CIPRecog().SetType(kind == 0 ? 18 : kind == 4 ? 17 : 7); }

void CImageProcess::SetSubKernalTypeCloud(int type) { CIPRecog().SetType(type == 0 ? 18 : 7); }

// ---- Setters ----

int CImageProcess::SetROI(int left, int top, int right, int bottom) {
    m_rcGuide = tagRECT{left, top, right, bottom};
    // The flag is raised for any rectangle, even an empty one, because the coordinates are stored
    // unchecked.
    m_bGuideSet = true;
    return 0;
}

int CImageProcess::SetMinRegionInfo(int width, int height, double ratio) {
    m_nMinRegionWidth = width;
    m_nMinRegionHeight = height;
    m_dMinRegionRatio = ratio;
    return 0;
}

int CImageProcess::SetDetectSideLineMethod(int method) {
    m_nSideLineMethod = method;
    return 0;
}

int CImageProcess::SetIDCardType(int side) {
    // Sides 1 and 2 become the internal codes 4 and 5; any other number removes the expectation.
    m_nExpectedSide = side == 1 ? 4 : side == 2 ? 5 : 0;
    return 0;
}

int CImageProcess::SetVideoStreamDetectSideLineMethod(int mode) {
    m_nCornerMode = mode;
    // The result only tells whether the mode is one of the listed ones; the mode is stored in
    // either case.
    return (mode == 0 || mode == 1 || mode == 2 || mode == 3 || mode == 6) ? 0 : -1;
}

void CImageProcess::SetCardScale(int width, int height) {
    m_nCardScaleWidth = width;
    m_nCardScaleHeight = height;
}

int CImageProcess::SetTiltCorrectionInfo(float minAngle, float maxAngle, int a, int b) {
    m_fTiltMinAngle = minAngle;
    m_fTiltMaxAngle = maxAngle;
    m_nTiltA = a;
    m_nTiltB = b;
    return 0;
}

void CImageProcess::SetExpandCardType(int cardType, int width, int height) {
    m_nExpandCardType = cardType;
    m_nExpandWidth = width;
    m_nExpandHeight = height;
}

int CImageProcess::SetGradientRegion(int left, int top, int right, int bottom) {
    m_rcGradient = tagRECT{left, top, right, bottom};
    return 0;
}

// ---- Getters ----

int CImageProcess::GetDrawCorners(int& ltx, int& lty, int& rtx, int& rty, int& lbx, int& lby, int& rbx,
                                  int& rby) const {
    // Zeroing first gives the caller defined values even when there are not exactly four corners.
    ltx = lty = rtx = rty = lbx = lby = rbx = rby = 0;
    if (m_vecDrawCorners.size() != 4) return 0;
    const std::vector<tagPOINT>& p = m_vecDrawCorners;
    ltx = p[0].x, lty = p[0].y, rtx = p[1].x, rty = p[1].y;
    lbx = p[2].x, lby = p[2].y, rbx = p[3].x, rby = p[3].y;
    return 1;
}

int CImageProcess::GetPerspectiveImgData(CRawImage& image, int& width, int& height, int& bitCount) const {
    width = 0;
    height = 0;
    // On this path the size is already zero, but bitCount keeps the caller's value.
    if (m_imgPerspective.IsEmpty()) return -144;
    image = m_imgPerspective;
    width = image.m_nWidth;
    height = image.m_nHeight;
    bitCount = image.m_nBitCount;
    return 1;
}

int CImageProcess::GetCloudPTFourCorners(int&, int&, int&, int&, int&, int&, int&, int&) const {
    // The still-image corner list is never filled.
    return 0;
}

int CImageProcess::GetCropPos(std::vector<int>& positions) {
    const size_t n = m_vecCropPos.size();
    const int handed = (n == 9 || n == 18) ? 1 : 0;
    if (handed) positions = m_vecCropPos;
    // The list is emptied even when its length was refused, so a second call returns 0 until an
    // operation fills it again. On a refusal positions stays untouched.
    m_vecCropPos.clear();
    return handed;
}

int CImageProcess::GetCropRegion(int index, int& left, int& top, int& right, int& bottom, int& kind,
                                 float& angle) const {
    if (index < 0) return -1;
    const size_t i = static_cast<size_t>(index);
    // The three lists run in parallel, and an index must exist in all of them; otherwise no output
    // is written.
    if (i >= m_vecCropRect.size() || i >= m_vecCropKind.size() || i >= m_vecCropAngle.size()) return -1;
    left = m_vecCropRect[i].left;
    top = m_vecCropRect[i].top;
    right = m_vecCropRect[i].right;
    bottom = m_vecCropRect[i].bottom;
    kind = m_vecCropKind[i];
    angle = m_vecCropAngle[i];
    return 0;
}

int CImageProcess::GetConfirmPhotoInfo(int& left, int& top, int& right, int& bottom, int& kind,
                                       float& angle) const {
    // The confirmed photo region is entry 0 of the crop lists. GetCropRegion reports success with
    // 0, which is turned into 1 here.
    if (GetCropRegion(0, left, top, right, bottom, kind, angle) != 0) return 0;
    return 1;
}

int CImageProcess::GetDlCropPoint(int* values) const {
    // The whole member array is copied, so values needs room for all of m_nCorners; a null pointer
    // skips the copy and still returns 0.
    if (values) memcpy(values, m_segCrop.m_nCorners, sizeof(m_segCrop.m_nCorners));
    return 0;
}

int CImageProcess::GetObjDetCropPoint(int* values) const {
    if (values) memcpy(values, m_objectDetect.m_nCorners, sizeof(m_objectDetect.m_nCorners));
    return 0;
}

int CImageProcess::GetRegionGradient(int measure) {
    if (m_imgCurrent.IsEmpty()) return 0;
    const tagRECT rect = ClampedGradientRegion(m_imgCurrent.m_nWidth, m_imgCurrent.m_nHeight);
    // A region under 3 pixels wide or high answers 0: left 10 and right 12 give a width of 2. The
    // 64-bit difference cannot wrap for extreme coordinates.
    if (static_cast<int64_t>(rect.right) - rect.left < 3 || static_cast<int64_t>(rect.bottom) - rect.top < 3) return 0;
    CRawImage gray;
    // The measures run on a separate gray image, so the loaded frame keeps its bit depth for later
    // operations.
    if (m_imgCurrent.m_nBitCount == 24) m_imgCurrent.TrueColorToGray(&gray, -1);
    else if (m_imgCurrent.m_nBitCount == 1) m_imgCurrent.BinToGray(&gray);
    else gray = m_imgCurrent;
    CCalRegionGradient measures;
    return measures.GetRegionGradient(gray, rect, measure);
}
