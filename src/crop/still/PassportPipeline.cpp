// Passport pipeline of the crop object: upright and deskewed images, the
// page from the machine-readable zone, its side lines and the warp.
#include <math.h>
#include <stdint.h>

#include <algorithm>

#include "cardfind/DetectDirectNew.h"
#include "crop/still/CloudGeneral.h"
#include "image/geometry/ImageScale.h"

namespace {

void TurnQuarter(CRawImage& image, int code) { image.RotateEx(nullptr, static_cast<unsigned long>(code), 0.0, 0, 1, 0); }

}  // namespace

// Each x becomes W - x, so left and right change places, as do top and bottom. In 1000 by 700 the
// box 100,50,300,90 becomes 700,610,900,650.
tagRECT CCloudGeneral::HalfTurnBox(tagRECT r, int W, int H) {
    auto c = [](int64_t v) { return static_cast<int>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v))); };
    const int64_t w = W, h = H;
    return tagRECT{c(w - r.right), c(h - r.bottom), c(w - r.left), c(h - r.top)};
}

int CCloudGeneral::ProcessPassportEx(std::vector<CRawImage>& crops, CRawImage* image, int /*type*/, int height,
                                     int width) {
    if (!image || !image->HasPixels() || image->m_nWidth < 50 || image->m_nHeight < 50 || image->m_nBitCount == 1)
        return -1;
    // Cleared only after the input check: a refused image leaves the caller's list as it was.
    crops.clear();
    m_imgSrc = *image;
    m_imgWork = m_imgSrc;
    m_nDstHeight = height;
    m_nDstWidth = width;
    m_nDirect = 0;
    m_bPageUpsideDown = false;
    m_bMRZTop = false;

    bool resized = false;
    float scale = 1.0f;
    if (PreProcess(resized, scale) < 0) return -2;
    if (resized) CImageScale::ResizeImage(&m_imgSrc, scale);

    CRawImage gray, bin;
    GetGrayBinImg(gray, bin);
    m_nDirect = CDetectDirectNew().CheckDirect2017(gray, bin, true, 7);
    // All three images turn together, here and in the deskew, so that a position found in bin is
    // the same place in gray and m_imgSrc.
    if (m_nDirect != 0) {
        TurnQuarter(gray, m_nDirect);
        TurnQuarter(bin, m_nDirect);
        TurnQuarter(m_imgSrc, m_nDirect);
    }
    if (GetAngle(gray, bin)) {
        gray.RotateEx(nullptr, 0, m_fAngle, 1, 0, 1);
        bin.RotateEx(nullptr, 0, m_fAngle, 1, 0, 1);
        m_imgSrc.RotateEx(nullptr, 0, m_fAngle, 1, 0, 1);
    }
    m_imgWork = gray;
    // Set after the deskew and before the zone search, which trims its boxes to these sizes. The
    // half turn below does not change them.
    m_nWorkWidth = m_imgWork.m_nWidth;
    m_nWorkHeight = m_imgWork.m_nHeight;

    tagRECT page{0, 0, 0, 0};
    ZoneRows zone;
    if (!GetPassPortRectByMRZ(bin, page, zone)) return -1;
    // The zone search raises this flag when the page lies on the far side of the zone. The boxes
    // must turn with the images, or the line search would look in the wrong place.
    if (m_bPageUpsideDown) {
        TurnQuarter(gray, 2);
        TurnQuarter(bin, 2);
        TurnQuarter(m_imgSrc, 2);
        m_imgWork = gray;
        for (std::vector<tagRECT>& row : zone)
            for (tagRECT& r : row) r = HalfTurnBox(r, m_nWorkWidth, m_nWorkHeight);
        page = HalfTurnBox(page, m_nWorkWidth, m_nWorkHeight);
    }

    std::vector<LIINE_INFO> left, right, top, bottom;
    DetectLinePassport(page, static_cast<int>(zone.size()), gray, 0.8f, left, right, top, bottom);
    std::vector<FOUR_POINTS> quads;
    bool found = false;
    if (!SelectLinePassPort(page, zone, left, right, top, bottom, quads, found)) return -3;
    // Without four crossings SelectLinePassPort has already cut m_imgSrc down to the page, so it
    // is the crop itself.
    if (!found) {
        crops.push_back(m_imgSrc);
        return 13;
    }
    return PtPassPort(crops, m_imgSrc, quads);
}
