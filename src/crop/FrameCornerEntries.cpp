// The camera-frame corner entries of the facade: working copy and
// pre-scale, the corner finder of the mode, corners back in frame pixels and
// reading order, and the clarity gate that remembers rejected frames.
#include <algorithm>

#include "crop/ConfirmIDCardCorners.h"
#include "crop/ImageProcess.h"
#include "image/geometry/ImageScale.h"
#include "image/measures/RegionGradient.h"

namespace {

// Indexes p[0] to p[3] unchecked, so a caller must have made sure of four points. The order is
// left-top, right-top, left-bottom, right-bottom, not clockwise.
void WriteOutputs(const std::vector<tagPOINT>& p, int& ltx, int& lty, int& rtx, int& rty, int& lbx, int& lby,
                  int& rbx, int& rby) {
    ltx = p[0].x, lty = p[0].y, rtx = p[1].x, rty = p[1].y;
    lbx = p[2].x, lby = p[2].y, rbx = p[3].x, rby = p[3].y;
}

// The casts cut towards zero: x 101 at factor 1.5 gives 151.5 and is stored as 151.
tagPOINT Scaled(tagPOINT p, double factor) {
    return tagPOINT{static_cast<int32_t>(p.x * factor), static_cast<int32_t>(p.y * factor)};
}

// Frames over 1500 x 1000 (either way round) are worked at a long side of
// 1280; the answer is the long side or 0 when the frame stays.
int LongSideToReduce(const CRawImage& image) {
    // Both tests are strict and both must hold: 1920 x 1080 answers 1920, while 2000 x 1000 stays
    // because its short side is not over 1000.
    const int l = std::max(image.m_nWidth, image.m_nHeight), s = std::min(image.m_nWidth, image.m_nHeight);
    return l > 1500 && s > 1000 ? l : 0;
}

}  // namespace

// CheckClarity is const and calls this non-const function, which compiles only for a static
// member. The counters are therefore class-wide, shared by every instance and by both corner
// paths.
bool CImageProcess::ClarityGate(int value, int threshold) {
    // After four rejections in a row the bar drops to 85 % of the best of the last three rejected
    // values. With threshold 100 and rejected values 60, 70, 65, 66 the best is 70, the bar
    // becomes 59, and a further 60 passes. The min keeps a high history from raising the
    // threshold.
    if (m_nPixFalseNum > 3) {
        const int best = std::max({m_nPix1, m_nPix2, m_nPix3});
        threshold = std::min(threshold, static_cast<int>(0.85 * best));
    }
    // A value equal to the threshold is rejected. A pass wipes the history, so the next frame
    // meets the full threshold again.
    if (value > threshold) {
        m_nPixFalseNum = m_nPix1 = m_nPix2 = m_nPix3 = 0;
        return true;
    }
    // Shifted oldest first; in another order a value would be overwritten before it moved on.
    m_nPix3 = m_nPix2;
    m_nPix2 = m_nPix1;
    m_nPix1 = value;
    ++m_nPixFalseNum;
    return false;
}

// Each call changes the gate's history, so it should run once per frame.
bool CImageProcess::CheckClarity(const CRawImage& image, tagRECT rect) const {
    CCalRegionGradient gradient;
    return ClarityGate(gradient.CheckPixClear(image, rect, 0), m_nPixClearThreshold);
}

// With other than four points, or a direction outside 0 to 3, the outputs keep what the caller put
// there before.
void CImageProcess::RTGetRectCorners(int direct, std::vector<tagPOINT> p, int& ltx, int& lty, int& rtx, int& rty,
                                     int& lbx, int& lby, int& rbx, int& rby) {
    if (p.size() != 4) return;
    // Row = card direction, entry = the finder corner that goes to left-top, right-top,
    // left-bottom, right-bottom. Direction 1 puts the finder's left-bottom (2) at left-top and its
    // left-top (0) at right-top.
    static const int order[4][4] = {{0, 1, 2, 3}, {2, 0, 3, 1}, {3, 2, 1, 0}, {1, 3, 0, 2}};
    if (direct < 0 || direct > 3) return;
    const int* o = order[direct];
    WriteOutputs({p[o[0]], p[o[1]], p[o[2]], p[o[3]]}, ltx, lty, rtx, rty, lbx, lby, rbx, rby);
}

// Apply exactly once: answers overlap with inputs, so 5 becomes 3 and a second pass would make it
// 1013. Unlisted values, 0 and negatives included, pass through.
int CImageProcess::RTGetRet(int result) {
    switch (result) {
        case 1: return 13;
        case 2: return 1010;
        case 3: return 1013;
        case 4: return 2;
        case 5: return 3;
        case 6: return 6;
        default: return result;
    }
}

// ---- Real time ----

int CImageProcess::RTPreProcess(bool& scaled, double& factor) {
    if (m_imgWork.IsEmpty()) return -101;
    SetSubKernalTypeVS(m_nCornerMode);
    const int longSide = LongSideToReduce(m_imgWork);
    if (longSide > 0) {
        // Mode 9 keeps colour.
        if (m_imgWork.m_nBitCount == 24 && m_nCornerMode != 9) m_imgWork.TrueColorToGray(nullptr, -1);
        // A 1-bit frame cannot be resized: it stays, and so do its corners.
        if (CImageScale::ResizeImage(&m_imgWork, static_cast<float>(1280.0 / longSide)) == 0) return 1;
        // Set only after the resize worked, so the corners are scaled back exactly when the image
        // was reduced. A long side of 1920 gives factor 1.5.
        scaled = true;
        factor = longSide / 1280.0;
    }
    return 1;
}

// Scales the caller's corners in place and keeps the same points, still in the finder's order, for
// drawing. Clearing first means a frame without four corners leaves no old ones behind.
void CImageProcess::RTGetFourPoints(bool scaled, double factor, std::vector<tagPOINT>& corners) {
    m_vecDrawCorners.clear();
    if (corners.size() != 4) return;
    const double f = scaled ? factor : 1.0;
    for (tagPOINT& p : corners) {
        p = Scaled(p, f);
        m_vecDrawCorners.push_back(p);
    }
}

int CImageProcess::RTFindFourConers(int& ltx, int& lty, int& rtx, int& rty, int& lbx, int& lby, int& rbx,
                                    int& rby) {
    ltx = lty = rtx = rty = lbx = lby = rbx = rby = 0;
    m_imgWork = m_imgCurrent;
    bool scaled = false;
    double factor = 1.0;
    const int prepared = RTPreProcess(scaled, factor);
    if (prepared < 0) return prepared;
    CConfirmIDCardCorners finder;
    finder.SetCardRatio(m_nCardScaleWidth, m_nCardScaleHeight);
    if (m_nCornerMode == 2) finder.SetBusCardRatio(m_fBCRatio);
    const int result = finder.RTFindCorners(m_imgWork, m_nCornerMode, m_nExpectedSide, m_bDetect180);
    std::vector<tagPOINT> corners;
    finder.GetFourCorners(corners);
    // The direction and the draw corners are stored before the result is tested, so a failed or
    // unclear frame refreshes them too.
    m_nBCDirect = finder.m_nBCDirect;
    RTGetFourPoints(scaled, factor, corners);
    if (result <= 0) return result;
    finder.RTGetPTImg(m_imgPerspective);
    const tagRECT whole{0, 0, m_imgPerspective.m_nWidth - 1, m_imgPerspective.m_nHeight - 1};
    // Mode 9 never relaxes the threshold.
    if (m_nCornerMode == 9) m_nPixFalseNum = 0;
    if (!CheckClarity(m_imgPerspective, whole)) return -143;
    RTGetRectCorners(finder.m_nCardDirect, corners, ltx, lty, rtx, rty, lbx, lby, rbx, rby);
    return RTGetRet(result);
}

// ---- Video stream ----

int CImageProcess::VsPreProcess(bool& scaled, double& factor) {
    if (m_imgWork.IsEmpty()) return -101;
    SetSubKernalTypeVS(m_nCornerMode);
    const int longSide = LongSideToReduce(m_imgWork);
    if (longSide > 0) {
        const double r = 1280.0 / longSide;
        if (CImageScale::ResizeImage(&m_imgWork, static_cast<float>(r)) == 0) return 1;
        // The guide must shrink with the frame because the finder gets both. A long side of 2560
        // gives r 0.5 and factor 2, and a guide left of 301 becomes 150.
        scaled = true;
        factor = longSide / 1280.0;
        // The guide stays scaled after the call: callers set it again.
        m_rcGuide = tagRECT{static_cast<int32_t>(m_rcGuide.left * r), static_cast<int32_t>(m_rcGuide.top * r),
                            static_cast<int32_t>(m_rcGuide.right * r), static_cast<int32_t>(m_rcGuide.bottom * r)};
    }
    return 1;
}

void CImageProcess::VSGetFourPoints(bool scaled, double factor, std::vector<tagPOINT>& corners, int& ltx, int& lty,
                                    int& rtx, int& rty, int& lbx, int& lby, int& rbx, int& rby) {
    if (corners.size() != 4) {
        ltx = lty = rtx = rty = lbx = lby = rbx = rby = 0;
        return;
    }
    const double f = scaled ? factor : 1.0;
    for (tagPOINT& p : corners) p = Scaled(p, f);
    WriteOutputs(corners, ltx, lty, rtx, rty, lbx, lby, rbx, rby);
}

int CImageProcess::FindIDCardCorners(int& ltx, int& lty, int& rtx, int& rty, int& lbx, int& lby, int& rbx,
                                     int& rby) {
    m_imgWork = m_imgCurrent;
    if (m_imgWork.m_nBitCount == 24) m_imgWork.TrueColorToGray(nullptr, -1);
    bool scaled = false;
    double factor = 1.0;
    const int prepared = VsPreProcess(scaled, factor);
    if (prepared < 0) return prepared;
    const int mode = m_nCornerMode;
    // Modes 0, 1, 2, 3, 6 and 9 go on. The others leave before any corner output is written.
    if (mode > 9 || mode == 4 || mode == 5 || mode == 7 || mode == 8 || mode < 0) return -1;
    CConfirmIDCardCorners finder;
    const int result = finder.VsFindCorners(m_imgWork, m_rcGuide, m_bDetect180, mode, m_nExpectedSide);
    if (mode == 2) {
        if (finder.m_nCardDirect == 1 || finder.m_nCardDirect == 3) m_nBCDirect = 1;
        else if (finder.m_nCardDirect == 0 || finder.m_nCardDirect == 2) m_nBCDirect = 0;
    }
    std::vector<tagPOINT> corners;
    finder.GetFourCorners(corners);
    VSGetFourPoints(scaled, factor, corners, ltx, lty, rtx, rty, lbx, lby, rbx, rby);
    if (result < 0) {
        m_rcConfirm = tagRECT{0, 0, 0, 0};
        return result;
    }
    if (corners.size() == 4) {
        const tagPOINT* p = corners.data();
        // The largest upright rectangle bounded by the inner corner coordinates, in frame pixels.
        // Corners (10,12), (210,8), (14,130), (206,134) give left 14, top 12, right 206, bottom
        // 130.
        const tagRECT inner{std::max(p[0].x, p[2].x), std::max(p[0].y, p[1].y), std::min(p[1].x, p[3].x),
                            std::min(p[2].y, p[3].y)};
        m_rcConfirm = inner;
    }
    const tagRECT& c = m_rcConfirm;
    // A quarter is cut from each side, so clarity is measured on the middle: 14 to 206 gives qx 48
    // and the span 62 to 158. The 64-bit difference cannot overflow.
    const int qx = static_cast<int>((static_cast<int64_t>(c.right) - c.left) >> 2);
    const int qy = static_cast<int>((static_cast<int64_t>(c.bottom) - c.top) >> 2);
    const tagRECT clear{c.left + qx, c.top + qy, c.right - qx, c.bottom - qy};
    // Measured on the current frame, not the working image, because m_rcConfirm is in frame
    // pixels. On -143 the outputs keep the corners in the finder's order.
    if (!CheckClarity(m_imgCurrent, clear)) return -143;
    RTGetRectCorners(finder.m_nCardDirect, corners, ltx, lty, rtx, rty, lbx, lby, rbx, rby);
    return RTGetRet(result);
}
