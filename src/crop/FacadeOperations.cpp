// Facade operations beside the exported ones: guide ratios, side lines of
// buffers, row tables and photos, sharpness of buffers and row tables, the
// colour helpers and the edge drawing. They run the detectors and measures
// of the exported entries.
#include <stdint.h>

#include <algorithm>

#include "crop/CallerImage.h"
#include "crop/ConfirmSideByID.h"
#include "crop/ImageProcess.h"
#include "image/components/ImageTool.h"
#include "image/measures/RegionGradient.h"
#include "lines/card/PXLineDetector.h"
#include "lines/edges/EdgeDrawing.h"

namespace {

// Entries 0..3 the guide, 4..7 the smallest card, 8..11 the largest one.
enum { kGuide = 0, kMin = 4, kMax = 8 };

// Subtracts in 64 bits so that far-apart edges cannot overflow. Edges 10 and 12 differ by 2 and
// are too small; 10 and 13 pass.
bool RegionTooSmall(const tagRECT& r) {
    return static_cast<int64_t>(r.right) - r.left < 3 || static_cast<int64_t>(r.bottom) - r.top < 3;
}

unsigned char Clamp255(int64_t v) { return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

// ---- Guide ratios ----

int CImageProcess::SetROI_Ratio(double left, double top, double right, double bottom) {
    // Stored as given, without the limits to 0 and 1 that the smallest and largest card get below.
    m_dGuideRatio[kGuide] = left;
    m_dGuideRatio[kGuide + 1] = top;
    m_dGuideRatio[kGuide + 2] = right;
    m_dGuideRatio[kGuide + 3] = bottom;
    return 1;
}

// Each edge is limited on its outer side only: left and top not below 0, right and bottom not
// above 1.
int CImageProcess::SetMinROI_Ratio(double left, double top, double right, double bottom) {
    m_dGuideRatio[kMin] = std::max(left, 0.0);
    m_dGuideRatio[kMin + 1] = std::max(top, 0.0);
    m_dGuideRatio[kMin + 2] = std::min(right, 1.0);
    m_dGuideRatio[kMin + 3] = std::min(bottom, 1.0);
    return 1;
}

int CImageProcess::SetMaxROI_Ratio(double left, double top, double right, double bottom) {
    m_dGuideRatio[kMax] = std::max(left, 0.0);
    m_dGuideRatio[kMax + 1] = std::max(top, 0.0);
    m_dGuideRatio[kMax + 2] = std::min(right, 1.0);
    m_dGuideRatio[kMax + 3] = std::min(bottom, 1.0);
    return 1;
}

// The guide as fractions of the current frame, then both limits as offsets
// (left, top, right, bottom) from it.
static int LimitsFromGuide(CImageProcess& ip, const double minOffset[4], const double maxOffset[4]) {
    // Returning 0 here or below leaves all twelve ratios as they were.
    if (!ip.m_bGuideSet) return 0;
    // The fractions divide by the frame's size: none, no fractions.
    if (!ip.m_imgCurrent.HasPixels()) return 0;
    // Held as doubles so the integer guide edges divide without truncation: a left edge of 192 in
    // a width of 1920 gives 0.1.
    const double w = ip.m_imgCurrent.m_nWidth, h = ip.m_imgCurrent.m_nHeight;
    const double g[4] = {ip.m_rcGuide.left / w, ip.m_rcGuide.top / h, ip.m_rcGuide.right / w,
                         ip.m_rcGuide.bottom / h};
    ip.SetROI_Ratio(g[0], g[1], g[2], g[3]);
    ip.SetMinROI_Ratio(g[0] + minOffset[0], g[1] + minOffset[1], g[2] + minOffset[2], g[3] + minOffset[3]);
    ip.SetMaxROI_Ratio(g[0] + maxOffset[0], g[1] + maxOffset[1], g[2] + maxOffset[2], g[3] + maxOffset[3]);
    return 1;
}

int CImageProcess::SetCardNormalMinMaxROI_Ratio() {
    // Positive left and top offsets and negative right and bottom ones move inwards, giving the
    // smallest card; the largest uses opposite signs. A guide from 0.1 to 0.9 across gives 0.21 to
    // 0.76 for the smallest and 0.03 to 0.94 for the largest.
    static const double kMinOffset[4] = {0.11, 0.1, -0.14, -0.15};
    static const double kMaxOffset[4] = {-0.07, -0.06, 0.04, 0.06};
    return LimitsFromGuide(*this, kMinOffset, kMaxOffset);
}

int CImageProcess::SetBussinessCardNormalMinMaxROI_Ratio() {
    static const double kFullHdMin[4] = {0.125, 0.1, -0.125, -0.1};
    static const double kFullHdMax[4] = {-0.08, -0.08, 0.08, 0.08};
    static const double kOtherMin[4] = {0.1, 0.1, -0.1, -0.1};
    static const double kOtherMax[4] = {-0.04, -0.04, 0.06, 0.06};
    // Both sizes have to match exactly, so a 1080 x 1920 frame takes the other offsets.
    const bool fullHd = m_imgCurrent.m_nWidth == 1920 && m_imgCurrent.m_nHeight == 1080;
    return LimitsFromGuide(*this, fullHd ? kFullHdMin : kOtherMin, fullHd ? kFullHdMax : kOtherMax);
}

// ---- Side lines ----

// The frame-line detection of the side-line entries without a side check:
// the driving-licence detector for methods 1 and 2, else the identity-card
// one. The confirmed rectangle is cleared first and written when lines
// were found.
static int DetectSideLines(CImageProcess& ip, CRawImage& gray, int divisor, float& a1, float& a2, float& a3,
                           float& a4) {
    // Cleared before the search so that a rectangle from an earlier frame cannot pass for this
    // one's result.
    ip.m_rcConfirm = tagRECT{0, 0, 0, 0};
    CPXLineDetector detector;
    detector.pxsetMinRegionInfo(ip.m_nMinRegionWidth, ip.m_nMinRegionHeight, ip.m_dMinRegionRatio);
    int flags[4] = {0, 0, 0, 0};
    int corners[4][2] = {};
    const int method = ip.m_nSideLineMethod;
    int found;
    if (method == 1 || method == 2) {
        found = detector.pxdetectFrameLineDrivingLicense(gray.m_lpRows, gray.m_nWidth, gray.m_nHeight, ip.m_rcGuide,
                                                         0.4, divisor, flags, ip.m_frameLines, corners);
    } else {
        found = detector.pxdetectFrameLine3(gray.m_lpRows, gray.m_nWidth, gray.m_nHeight, ip.m_rcGuide, 0.4, divisor,
                                            flags, ip.m_frameLines, corners);
    }
    // The detector is local, so its line lists and angles are copied out before it goes, whether
    // or not the search succeeded.
    detector.pxGetFrameLine(ip.m_vecFrameLines1, ip.m_vecFrameLines2);
    detector.pxgetLineAngle(a1, a2, a3, a4);
    if (found) ip.m_rcConfirm = pxcrop::ConfirmedCardRect(corners, gray.m_nWidth, gray.m_nHeight);
    return found;
}

int CImageProcess::ConfirmSideLine(unsigned char* buffer, int width, int height, float& angle1, float& angle2,
                                   float& angle3, float& angle4) {
    CRawImage gray;
    // When the buffer is refused, the search is not reached: the angles, the confirmed rectangle
    // and the lines keep their earlier values.
    if (!pxcrop::ImageFromBuffer(gray, buffer, width, height, 8)) return 0;
    return DetectSideLines(*this, gray, 8, angle1, angle2, angle3, angle4);
}

int CImageProcess::ConfirmSideLineEx(unsigned char** rows, int width, int height, int bitCount, float& angle1,
                                     float& angle2, float& angle3, float& angle4) {
    CRawImage image, gray;
    if (!pxcrop::ImageFromRows(image, rows, width, height, bitCount)) return 0;
    if (!pxcrop::GrayCopy(image, gray)) return 0;
    // Passes divisor 16, where the buffer entry passes 8.
    return DetectSideLines(*this, gray, 16, angle1, angle2, angle3, angle4);
}

// Searches a gray copy but cuts the card out of the photo itself, so the confirmed image keeps the
// photo's bit depth.
int CImageProcess::ConfirmPhotoSide(unsigned char* buffer, int width, int height, int bitCount, float& angle1,
                                    float& angle2, float& angle3, float& angle4) {
    CRawImage photo, gray;
    if (!pxcrop::ImageFromBuffer(photo, buffer, width, height, bitCount)) return 0;
    if (!pxcrop::GrayCopy(photo, gray)) return 0;
    int found;
    if (m_nSideLineMethod == 3) {
        m_rcConfirm = tagRECT{0, 0, 0, 0};
        CPXLineDetector detector;
        detector.pxsetMinRegionInfo(m_nMinRegionWidth, m_nMinRegionHeight, m_dMinRegionRatio);
        // Here the detector writes the confirmed rectangle itself. The four frame lines are not
        // passed in, so after method 3 GetFourLine still gives those of an earlier search.
        found = detector.pxdetectFrameLineBusinessCardEx(gray, m_rcGuide, 0.2, m_rcConfirm);
        detector.pxGetFrameLine(m_vecFrameLines1, m_vecFrameLines2);
        detector.pxgetLineAngle(angle1, angle2, angle3, angle4);
    } else {
        found = DetectSideLines(*this, gray, 8, angle1, angle2, angle3, angle4);
    }
    if (found) {
        CRawImage cut;
        // The previous confirmed image is replaced only by a cut that has pixels; found is
        // returned even if the cut fails.
        if (photo.Crop(&cut, m_rcConfirm) && cut.HasPixels()) m_imgConfirm = cut;
    }
    return found;
}

int CImageProcess::GetFourLine(LIINE_INFO* lines) const {
    // The array needs room for four lines; null is accepted and skipped.
    if (lines) std::copy(m_frameLines, m_frameLines + 4, lines);
    return 0;
}

int CImageProcess::GetFrameLine(std::vector<LIINE_INFO>& first, std::vector<LIINE_INFO>& second) const {
    // The caller gets copies, which a later search does not change.
    first = m_vecFrameLines1;
    second = m_vecFrameLines2;
    return 0;
}

// ---- Measures ----

int CImageProcess::GetRegionGradient(unsigned char* buffer, int width, int height, int measure) {
    if (!pxcrop::CallerSizesUsable(buffer, width, height, 8)) return 0;
    const tagRECT rect = ClampedGradientRegion(width, height);
    // Tested before the buffer is turned into an image, so a region that is too small ends the
    // call early.
    if (RegionTooSmall(rect)) return 0;
    CRawImage gray;
    // Lines of exactly width bytes.
    if (!pxcrop::ImageFromBuffer(gray, buffer, width, height, 8, width)) return 0;
    // Only measures 0 to 3 here: the blur measure falls back to measure 0.
    const int used = measure >= 0 && measure <= 3 ? measure : 0;
    return CCalRegionGradient().GetRegionGradient(gray, rect, used);
}

int CImageProcess::GetRegionGradientEx(unsigned char** rows, int width, int height, int bitCount, int measure) {
    CRawImage image, gray;
    if (!pxcrop::ImageFromRows(image, rows, width, height, bitCount)) return 0;
    const tagRECT rect = ClampedGradientRegion(width, height);
    if (RegionTooSmall(rect)) return 0;
    if (!pxcrop::GrayCopy(image, gray)) return 0;
    // The measure goes through unchanged here, unlike in the buffer entry, so the blur measure can
    // be reached.
    return CCalRegionGradient().GetRegionGradient(gray, rect, measure);
}

// u and v are signed offsets around 0, not bytes centred on 128: with both at 0 the result is
// gray. At y = 0 or 255 they are ignored and the result is pure black or white.
int CImageProcess::ConvertYUVtoRGB(int y, int u, int v, unsigned char& r, unsigned char& g, unsigned char& b) {
    if (y == 0 || y == 255) {
        r = g = b = static_cast<unsigned char>(y);
        return 0;
    }
    // Each term divided on its own, y added after (truncating towards 0).
    const int64_t Y = y, U = u, V = v;
    // For y = 100, u = -20, v = 30 the terms are 42, 14 and -35, which gives r = 142, g = 86 and b
    // = 65. The clamp matters near the ends: 300 would otherwise wrap to 44.
    r = Clamp255(Y + 14020 * V / 10000);
    g = Clamp255(Y - (3441 * U + 7141 * V) / 10000);
    b = Clamp255(Y + 17720 * U / 10000);
    return 0;
}

int CImageProcess::ColorSegment(unsigned char** rows, int width, int height, int bitCount) {
    if (bitCount != 24) return -1;
    CRawImage image;
    // The image is local, so the caller learns only whether the rows form a usable 24-bit picture.
    return pxcrop::ImageFromRows(image, rows, width, height, 24) ? 1 : -1;
}

// ---- Drawing and settings ----

int CImageProcess::EdgeDrawing(CRawImage& image, int gradientThreshold, int anchorThreshold, CRawImage& output) {
    CEdgeDrawing detector;
    std::vector<LIINE_INFO> first, second;
    // Without pixels both lists stay empty, and output becomes a plain copy of the image.
    if (image.HasPixels()) {
        detector.EdgeDrawing(image, tagRECT{0, 0, image.m_nWidth, image.m_nHeight}, 0.5f, gradientThreshold,
                             anchorThreshold);
        detector.GetLine(first, second);
    }
    // Copied only after the detection, so the drawn lines cannot influence it even when output and
    // image are the same object.
    output = image;
    libPelvarodinex::CImageTool tool;
    // The two groups get different colour values, 255 and 65280, to tell them apart in the
    // drawing.
    for (const LIINE_INFO& l : first) tool.DrawLine(output, tagPOINT{l.x1, l.y1}, tagPOINT{l.x2, l.y2}, 255);
    for (const LIINE_INFO& l : second) tool.DrawLine(output, tagPOINT{l.x1, l.y1}, tagPOINT{l.x2, l.y2}, 65280);
    return 0;
}

void CImageProcess::SetEvaluateInfo(int a, int b, int c, int d, int e, int f) {
    // The six values are kept in argument order and are not range-checked.
    const int32_t values[6] = {a, b, c, d, e, f};
    std::copy(values, values + 6, m_nEvaluateInfo);
}

// Both arguments are ignored and no state changes.
int CImageProcess::SetKernalType(int, int) { return 1; }
