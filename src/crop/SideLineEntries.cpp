// The facade's side-line confirmation on the current frame and on caller
// buffers, the side check by ID number and the longest side lines.
#include <algorithm>

#include "cardfind/DetectRegionValid.h"
#include "crop/CallerImage.h"
#include "crop/ConfirmSideByID.h"
#include "crop/ImageProcess.h"
#include "lines/card/PXLineDetector.h"

namespace {

// The largest axis-parallel rectangle inside corners left-top, right-top,
// right-bottom, left-bottom.
tagRECT InnerRect(const int c[4][2]) {
    return tagRECT{std::max(c[0][0], c[3][0]), std::max(c[0][1], c[1][1]), std::min(c[1][0], c[2][0]),
                   std::min(c[2][1], c[3][1])};
}

// One detection of the side lines, the identity-card side check included.
struct SideLineRun {
    int found = 0;
    int side = -1;  // -1: no side check ran
    float angles[4] = {0, 0, 0, 0};
};

}  // namespace

int CImageProcess::FrameStripDivisor(int selector, int method) {
    if (selector == 1) return method == 3 ? 8 : 16;
    return 8;
}

int CImageProcess::BufferStripDivisor(int bitCount, int method) {
    if (bitCount == 24) return method == 3 ? 8 : 16;
    return 8;
}

int CImageProcess::ConfirmSideByID(CRawImage& gray, bool& rotated, float& angle, int divisor, bool useGuide) {
    CConfirmSideByID check;
    check.m_bUpsideDownRetry = m_bDetect180;
    return check.ConfirmSide(gray, m_rcGuide, divisor, m_rcConfirm, angle, rotated, useGuide);
}

// Steps 2 to 4 of both entries: detector by method, the side check of
// method 0 with its count of frames without lines, the frame-line lists.
// tilt is the caller's angle output, which a side check writes.
static SideLineRun RunSideLines(CImageProcess& ip, CRawImage& gray, int divisor, float& tilt) {
    SideLineRun run;
    ip.m_rcConfirm = tagRECT{0, 0, 0, 0};
    ip.m_bRotated = false;
    CPXLineDetector detector;
    detector.pxsetMinRegionInfo(ip.m_nMinRegionWidth, ip.m_nMinRegionHeight, ip.m_dMinRegionRatio);
    int flags[4] = {0, 0, 0, 0};
    int corners[4][2] = {};
    unsigned char** rows = gray.m_lpRows;
    const int w = gray.m_nWidth, h = gray.m_nHeight;
    const int method = ip.m_nSideLineMethod;
    if (method == 1 || method == 2) {
        run.found = detector.pxdetectFrameLineDrivingLicense(rows, w, h, ip.m_rcGuide, 0.4, divisor, flags,
                                                             ip.m_frameLines, corners);
    } else if (method == 3) {
        run.found = detector.pxdetectFrameLineBusinessCard(rows, w, h, ip.m_rcGuide, 0.4, divisor, flags,
                                                           ip.m_frameLines, corners);
    } else {
        run.found =
            detector.pxdetectFrameLine3(rows, w, h, ip.m_rcGuide, 0.4, divisor, flags, ip.m_frameLines, corners);
    }
    if (method == 0) {
        if (run.found) {
            ip.m_rcConfirm = InnerRect(corners);
            run.side = ip.ConfirmSideByID(gray, ip.m_bRotated, tilt, divisor, false);
            CImageProcess::m_nCount = 0;
        } else {
            ++CImageProcess::m_nCount;
        }
        // Ten frames in a row without lines: look for the number line in
        // the guide itself.
        if (CImageProcess::m_nCount >= 10) {
            run.side = ip.ConfirmSideByID(gray, ip.m_bRotated, tilt, divisor, true);
            CImageProcess::m_nCount = 0;
        }
    }
    detector.pxGetFrameLine(ip.m_vecFrameLines1, ip.m_vecFrameLines2);
    detector.pxgetLineAngle(run.angles[0], run.angles[1], run.angles[2], run.angles[3]);
    if (run.found) ip.m_rcConfirm = InnerRect(corners);
    return run;
}

// Step 5 when no side check decided: the detector's result or the region
// validity of the confirmed rectangle.
static int LinesResult(CImageProcess& ip, CRawImage& gray, const SideLineRun& run, float& tilt) {
    if (!run.found) return 0;
    if (!ip.m_bRegionValid) return run.found;
    CDetectRegionValid valid;
    valid.m_bCheckUpsideDown = ip.m_bDetect180;
    return valid.DetectValid(gray, ip.m_rcConfirm, ip.m_nSideLineMethod, tilt, ip.m_bRotated);
}

int CImageProcess::ConfirmSideLine(int selector, float& angle) {
    if (m_imgCurrent.IsEmpty()) return 0;
    CRawImage gray;
    if (!pxcrop::GrayCopy(m_imgCurrent, gray)) return 0;
    if (m_nSideLineMethod == 5) {
        m_rcConfirm = tagRECT{0, 0, 0, 0};
        m_bRotated = false;
        return CDetectMRCode().DetectCode(gray, m_rcGuide, m_rcConfirm, angle);
    }
    const int divisor = FrameStripDivisor(selector, m_nSideLineMethod);
    const SideLineRun run = RunSideLines(*this, gray, divisor, angle);
    if (run.side == 2) return 1;
    if (run.side == 1) return 0;
    angle = run.angles[3];
    return LinesResult(*this, gray, run, angle);
}

int CImageProcess::ConfirmSideLine(unsigned char* buffer, int width, int height, int bitCount, float& angle1,
                                   float& angle2, float& angle3, float& angle4) {
    angle4 = 0.0f;
    // The detectors read gray rows: only 8- and 24-bit buffers make them.
    if (bitCount != 8 && bitCount != 24) return 0;
    CRawImage gray;
    if (!pxcrop::CallerGray(gray, buffer, width, height, bitCount)) return 0;
    const SideLineRun run = RunSideLines(*this, gray, BufferStripDivisor(bitCount, m_nSideLineMethod), angle4);
    if (run.side == 2) {
        angle1 = angle2 = angle3 = 0.0f;
        return 1;
    }
    if (run.side == 1) return 0;
    angle1 = run.angles[0];
    angle2 = run.angles[1];
    angle3 = run.angles[2];
    angle4 = run.angles[3];
    return LinesResult(*this, gray, run, angle4);
}

int CImageProcess::ConfirmSideByID(unsigned char* buffer, int width, int height, int bitCount, float& angle) {
    if (bitCount != 8 && bitCount != 24) return 0;
    CRawImage gray;
    if (!pxcrop::CallerGray(gray, buffer, width, height, bitCount)) return 0;
    CConfirmSideByID check;
    int c[4][2];
    if (!check.ConfirmSide(gray, m_rcGuide, c, 8, angle)) return 0;
    m_rcConfirm = pxcrop::ConfirmedCardRect(c, width, height);
    return 1;
}

int CImageProcess::GetSideLine(int out[16]) {
    for (int i = 0; i < 16; ++i) out[i] = -1;
    if (m_imgCurrent.IsEmpty()) return 0;
    CRawImage gray;
    if (!pxcrop::GrayCopy(m_imgCurrent, gray)) return 0;
    CPXLineDetector detector;
    std::vector<LIINE_INFO> sides[4];  // left, top, right, bottom
    int flags[4] = {0, 0, 0, 0};
    detector.pxdetectIDCardLine(gray.m_lpRows, gray.m_nWidth, gray.m_nHeight, m_rcGuide, 0.4, sides[0], sides[1],
                                sides[2], sides[3], flags);
    int any = 0;
    for (int s = 0; s < 4; ++s) {
        const LIINE_INFO* best = nullptr;
        for (const LIINE_INFO& line : sides[s])
            if (line.length > 0 && (!best || line.length > best->length)) best = &line;
        if (!best) continue;
        out[4 * s] = best->x1;
        out[4 * s + 1] = best->y1;
        out[4 * s + 2] = best->x2;
        out[4 * s + 3] = best->y2;
        any = 1;
    }
    return any;
}
