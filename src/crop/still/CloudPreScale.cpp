// Working size, target proportion, the already-cropped test, corner
// mapping back to the source, and the real-time fallback for big angles.
#include <math.h>

#include <algorithm>
#include <memory>

#include "crop/ImageProcess.h"
#include "crop/still/CloudGeneral.h"
#include "image/geometry/ImageScale.h"

// Sizes the working picture for the crop search and carries results back to the caller's picture.
// PreProcess picks a factor from the pixel count, shrinks or enlarges m_imgWork by it, records the
// new size and derives the target proportion from m_nDstWidth and m_nDstHeight, so those two must
// be set first. The already-cropped tests compare that proportion with the picture's own.
// PointGetDirectPoints later undoes the turn held in m_nDirect and the factor, in that order.
// ToBigAngle takes none of this state and finds its corners by itself.
float CCloudGeneral::PreScaleFor(int64_t p) {
    // Limits run from large to small and the first hit wins, so their order matters. 4000 x 3000
    // is 12,000,000 pixels, which gives 0.25 and a 1000 x 750 working picture; 640 x 480 is
    // 307,200, which gives 1.8.
    if (p > 15009999) return 0.2f;
    if (p > 10009999) return 0.25f;
    if (p > 7009999) return 0.3f;
    if (p > 5009999) return 0.5f;
    if (p > 3009999) return 0.6f;
    if (p > 2009999) return 0.9f;
    if (p > 699999) return 1.0f;
    if (p > 599999) return 1.2f;
    if (p > 399999) return 1.5f;
    if (p > 299999) return 1.8f;
    return 2.0f;
}

int CCloudGeneral::PreProcess(bool& resized, float& scale) {
    scale = 1.0f;
    if (m_imgWork.IsEmpty()) return -1;
    scale = PreScaleFor(static_cast<int64_t>(m_imgWork.m_nWidth) * m_imgWork.m_nHeight);
    // At factor 1 the picture keeps its depth, so a colour input can still be 24-bit afterwards.
    // resized is only ever raised here; the caller has to start it at false.
    if (scale < 0.999999f || scale > 1.000001f) {
        if (m_imgWork.m_nBitCount == 24) {
            // Into a second image and taken over: the in-place form would
            // first copy the whole colour picture.
            CRawImage gray;
            if (m_imgWork.TrueColorToGray(&gray, -1)) m_imgWork.AdoptPixels(gray);
        }
        CImageScale::ResizeImage(&m_imgWork, scale);
        resized = true;
    }
    m_nWorkHeight = m_imgWork.m_nHeight;
    m_nWorkWidth = m_imgWork.m_nWidth;
    GetCGRatio();
    return 0;
}

// 850 x 535 gives about 1.589 and is accepted. Outside 0.5 to 2.0, or with a zero side, the flag
// stays false and the ratio 0.
void CCloudGeneral::GetCGRatio() {
    m_bDstRatio = false;
    m_fDstRatio = 0.0f;
    if (m_nDstWidth == 0 || m_nDstHeight == 0) return;
    const float r = static_cast<float>(static_cast<double>(m_nDstWidth) / m_nDstHeight);
    if (r >= 0.5f && r <= 2.0f) {
        m_bDstRatio = true;
        m_fDstRatio = r;
    }
}

bool CCloudGeneral::CheckRaito() const {
    if (m_imgSrc.IsEmpty() || m_nDstHeight == 0 || m_imgSrc.m_nHeight == 0) return false;
    const float target = static_cast<float>(m_nDstWidth) / static_cast<float>(m_nDstHeight);
    const float source = static_cast<float>(m_imgSrc.m_nWidth) / static_cast<float>(m_imgSrc.m_nHeight);
    // Target 850 x 535 is 1.589: a 1600 x 1000 source (1.6) passes, the same page lying on its
    // side (0.625) does not.
    return fabsf(target - source) < 0.1f;
}

bool CCloudGeneral::CheckIsCropedRect(tagRECT rc, const std::vector<tagRECT>& boxes, int type) const {
    // Other types are judged by the proportion of m_imgSrc alone; rc and boxes are then ignored.
    if (type != 14 && type != 25) return CheckRaito();
    const int64_t w = static_cast<int64_t>(rc.right) - rc.left, h = static_cast<int64_t>(rc.bottom) - rc.top;
    if (h <= 9 || w <= 9 || boxes.size() < 4) return false;
    const int64_t image = static_cast<int64_t>(m_nWorkWidth) * m_nWorkHeight;
    if (image <= 0) return false;
    const float share = static_cast<float>(static_cast<double>(w * h) / static_cast<double>(image));
    const float proportion = static_cast<float>(m_nWorkWidth) / static_cast<float>(m_nWorkHeight);
    // With a 1000 x 750 working picture and a 900 x 600 text box, the share is 0.72 and the
    // proportion 1.333, which is 0.256 from 1.589, so it counts as cropped.
    return share >= 0.6f && fabsf(proportion - m_fDstRatio) < 0.3f;
}

// Bounding box of four corners, cut to the picture. Corners wholly beyond an edge give an inverted
// rectangle, left greater than right for instance, and the return is still 0.
int CCloudGeneral::GetDLCropRect(int width, int height, int x1, int y1, int x2, int y2, int x3, int y3, int x4,
                                 int y4, tagRECT& rc) {
    rc.left = std::max(0, std::min({x1, x2, x3, x4}));
    rc.top = std::max(0, std::min({y1, y2, y3, y4}));
    rc.right = std::min(width, std::max({x1, x2, x3, x4}));
    rc.bottom = std::min(height, std::max({y1, y2, y3, y4}));
    return 0;
}

void CCloudGeneral::GetGrayBinImgDV(CRawImage& gray, CRawImage& bin) const {
    if (m_imgWork.IsEmpty()) return;
    CRawImage work = m_imgWork;
    switch (work.m_nBitCount) {
        case 24:
            work.TrueColorToGray(&gray, -1);
            gray.GrayToBinary(&bin, 6);
            break;
        case 8:
            gray = work;
            gray.GrayToBinary(&bin, 6);
            break;
        case 1:
            bin = work;
            bin.BinToGray(&gray);
            break;
        default: break;
    }
}

// W and H are those of the turned working picture, so m_nWorkWidth and m_nWorkHeight must be
// updated after the rotation. With m_nDirect 1, W 750 and scale 0.25, point (0, 0) becomes (0,
// 749) before the turn and (0, 2996) in the source. The points keep their index: points[0] is the
// top left of the upright page, wherever that lies in the source. A direction outside 0 to 3
// leaves dst untouched.
int CCloudGeneral::PointGetDirectPoints(FOUR_POINTS& dst, float scale, const FOUR_POINTS& src) const {
    if (m_nDirect < 0 || m_nDirect > 3) return 0;
    const int W = m_nWorkWidth, H = m_nWorkHeight;
    for (int i = 0; i < 4; ++i) {
        const int64_t x = src.points[i].x, y = src.points[i].y;
        int64_t u = x, v = y;
        switch (m_nDirect) {
            case 1: u = y, v = W - 1 - x; break;
            case 2: u = W - 1 - x, v = H - 1 - y; break;
            case 3: u = H - 1 - y, v = x; break;
            default: break;
        }
        dst.points[i].x = pxgeom::TruncToInt(static_cast<float>(u) / scale);
        dst.points[i].y = pxgeom::TruncToInt(static_cast<float>(v) / scale);
    }
    return 0;
}

int CCloudGeneral::ToBigAngle(CRawImage image, CRawImage& dst, int height, int width) {
    // A facade of its own, not m_gImageProcess; its plug-in wrappers opened
    // nothing, so destroying them touches no process-wide flag.
    std::unique_ptr<CImageProcess> facade(new CImageProcess());
    facade->SetVideoStreamDetectSideLineMethod(7);
    facade->SetPixClear(20);
    facade->SetCardScale(width, height);
    facade->LoadImageData(image.m_lpBits, image.m_nWidth, image.m_nHeight, image.m_nBitCount);
    int v[8] = {};
    // Without corners dst stays as it was. After the warp 1 is returned without looking at its
    // result, so the caller must still test dst for empty.
    if (facade->RTFindFourConers(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]) < 1) return 0;
    image.PerspectiveTransform(&dst, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], width, height);
    return 1;
}
