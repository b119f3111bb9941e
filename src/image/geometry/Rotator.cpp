/*
 * Turns an image by code, by a slope or by small strip shifts. CRotator hands every request to
 * TurnOrRotate, which serves the turn codes itself and calls back for an angle; the bit count then
 * picks forward pixel mapping (1 bit), a shear that enlarges the canvas (8 bits) or a shear within
 * the same size (24 bits). CSmallAngleRotator passes its work to StripRotate with zero fill bytes.
 * The Process methods work from a copy and write back into the source, through the CRawImage
 * wrappers at the end that load the parameters before running the operator.
 */
#include "image/geometry/Rotator.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "image/core/BitPixels.h"
#include "image/core/OperatorRule.h"
#include "image/core/RawImage.h"
#include "image/geometry/RotateTurns.h"

// ---------------------------------------------------------------- CRotator

CRotator::CRotator(CRawImage* source) : CImageProcessor(source), m_dAngle(0), m_nOption(0) {}

CRotator::~CRotator() {}

void CRotator::SetAngle(double angle) { m_dAngle = angle; }

void CRotator::SetOption(unsigned long code) { m_nOption = static_cast<uint32_t>(code); }

int CRotator::ProcessTo(CRawImage* destination) {
    // The callback must read m_pSrcImage when it runs, not capture the image beforehand:
    // TurnOrRotate takes the pointer by reference and aims it at a copy while the destination is
    // the source itself.
    return pxgeom::TurnOrRotate(m_pSrcImage, destination, m_nOption, m_dAngle, [this](CRawImage* d) {
        switch (m_pSrcImage->m_nBitCount) {
        case 1: return RotateBinByAngle(d);
        case 8: return ShearGray(d);
        default: return ShearColor(d);
        }
    });
}

int CRotator::Process() {
    return ProcessThroughCopy(m_pSrcImage, [&](CRawImage& copy, CRawImage* source) {
        return copy.Rotate(source, m_nOption, m_dAngle);
    });
}

// Each black pixel moved forward about the centre by atan(angle); pixels
// landing outside are dropped.
int CRotator::RotateBinByAngle(CRawImage* destination) {
    const CRawImage& s = *m_pSrcImage;
    const int W = s.m_nWidth, H = s.m_nHeight;
    if (!destination->Init(W, H, 1, 300)) return 0;
    // The angle is a slope here, so 1.0 turns by 45 degrees.
    const double t = std::atan(m_dAngle);
    const double c = std::cos(t), sn = std::sin(t);
    const int cx = W / 2, cy = H / 2;
    for (int y = 0; y < H; ++y) {
        const unsigned char* sp = s.m_lpRows[y];
        for (int x = 0; x < W; ++x) {
            if (!pxbits::Black(sp, x)) continue;
            const double dx = x - cx, dy = y - cy;
            // Adding 0.5 before the floor rounds to the nearest pixel. The range test is done on
            // the doubles, so only values that fit the image are converted to int.
            const double nx = std::floor(dx * c - dy * sn + cx + 0.5);
            const double ny = std::floor(dx * sn + dy * c + cy + 0.5);
            if (nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
            const int ix = static_cast<int>(nx);
            unsigned char* dp = destination->m_lpRows[static_cast<int>(ny)];
            pxbits::SetBlack(dp, ix);
        }
    }
    return 1;
}

namespace {

// Whole-row and whole-column shifts of a shear with slope a: rows move left
// as they go down, columns move down as they go right (for a > 0).
int RowShift(int y, int H, double a) {
    // With H = 100 and a = 0.1, row 0 shifts by 9 (9.9 cut off) and row 99 by 0; for a = -0.1 it
    // is the reverse. The shift is never negative.
    return static_cast<int>((a > 0 ? (H - 1 - y) : y) * std::fabs(a));
}
int ColumnShift(int x, int W, double a) {
    // The sheared picture is wider than W. Without this clamp its extra columns would shift past
    // the added height for a > 0, or by a negative amount for a < 0.
    if (x > W - 1) x = W - 1;
    return static_cast<int>((a > 0 ? x : (W - 1 - x)) * std::fabs(a));
}

}  // namespace

int CRotator::ShearGray(CRawImage* destination) {
    const CRawImage& s = *m_pSrcImage;
    const int W = s.m_nWidth, H = s.m_nHeight;
    const double a = m_dAngle;
    const double growX = H * std::fabs(a), growY = W * std::fabs(a);
    // Checked in double before the casts below, which would overflow int for a steep slope.
    if (growX + W > INT_MAX || growY + H > INT_MAX) return 0;
    const int W2 = W + static_cast<int>(growX), H2 = H + static_cast<int>(growY);
    CRawImage sheared;
    if (!sheared.Init(W2, H, 8, 300)) return 0;
    std::memset(sheared.m_lpBits, 255, static_cast<size_t>(sheared.m_nHeight) * sheared.m_nLineBytes);
    for (int y = 0; y < H; ++y) {
        const int dx = RowShift(y, H, a);
        // The largest shift, (H - 1) * |a|, stays within the width added to W2, so a full source
        // row fits.
        std::memcpy(sheared.m_lpRows[y] + dx, s.m_lpRows[y], static_cast<size_t>(W));
    }
    if (!destination->Init(W2, H2, 8, 300)) return 0;
    std::memset(destination->m_lpBits, 255, static_cast<size_t>(destination->m_nHeight) * destination->m_nLineBytes);
    // A source without columns leaves nothing but white to shift.
    for (int x = 0; x < W2 && W > 0; ++x) {
        const int dy = ColumnShift(x, W, a);
        for (int y = 0; y < H; ++y) destination->m_lpRows[y + dy][x] = sheared.m_lpRows[y][x];
    }
    return 1;
}

// Sheared about the centre within the same size; uncovered pixels white.
// The second pass writes into the source, which then holds the sheared
// picture too and is copied to the destination.
int CRotator::ShearColor(CRawImage* destination) {
    CRawImage& s = *m_pSrcImage;
    // ProcessTo sends every depth except 1 and 8 here, so other depths are refused at this point.
    if (s.m_nBitCount != 24) return 0;
    const int W = s.m_nWidth, H = s.m_nHeight;
    const double a = m_dAngle;
    CRawImage work;
    if (!work.Init(W, H, 24, 300)) return 0;
    std::memset(work.m_lpBits, 255, static_cast<size_t>(H) * work.m_nLineBytes);
    const int cx = W / 2, cy = H / 2;
    for (int y = 0; y < H; ++y) {
        // Rows turn about cy: with H = 100 and a = 0.1, row 0 moves right by 5, row 50 stays and
        // row 99 moves left by 5.
        const double shift = std::floor(-(y - cy) * a + 0.5);
        for (int x = 0; x < W; ++x) {
            const double nx = x + shift;
            if (nx < 0 || nx >= W) continue;
            std::memcpy(work.m_lpRows[y] + 3 * static_cast<int>(nx), s.m_lpRows[y] + 3 * x, 3);
        }
    }
    // The first pass has saved all it needs in work. The source must be whitened before the second
    // pass, which writes only pixels that land inside and would leave old ones showing elsewhere.
    for (int y = 0; y < H; ++y) std::memset(s.m_lpRows[y], 255, static_cast<size_t>(W) * 3);
    for (int x = 0; x < W; ++x) {
        const double shift = std::floor((x - cx) * a + 0.5);
        for (int y = 0; y < H; ++y) {
            const double ny = y + shift;
            if (ny < 0 || ny >= H) continue;
            std::memcpy(s.m_lpRows[static_cast<int>(ny)] + 3 * x, work.m_lpRows[y] + 3 * x, 3);
        }
    }
    if (!destination->Init(W, H, 24, 300)) return 0;
    for (int y = 0; y < H; ++y) std::memcpy(destination->m_lpRows[y], s.m_lpRows[y], static_cast<size_t>(W) * 3);
    return 1;
}

// ------------------------------------------------------ CSmallAngleRotator

CSmallAngleRotator::CSmallAngleRotator(CRawImage* source)
    : CImageProcessor(source), m_dAngle(0), m_bKeepSize(true) {}

CSmallAngleRotator::~CSmallAngleRotator() {}

int CSmallAngleRotator::RotateImage(CRawImage* source, CRawImage* result, double angle, bool keepSize) {
    if (!source || !result) return 0;
    return pxgeom::StripRotate(*source, *result, angle, keepSize, 0, 0);
}

void CSmallAngleRotator::CopyRegionFrom(CRawImage& source, CRawImage& target, tagRECT rect, int x, int y) {
    target.CopyRegionFrom(source, rect, x, y);
}

int CSmallAngleRotator::RotateSmallAngle(CRawImage* image, double angle, bool keepSize) {
    if (!image) return 0;
    CRawImage result;
    // Only a 1 means result holds a picture; otherwise image stays as it is.
    if (RotateImage(image, &result, angle, keepSize) == 1) image->Copy(&result);
    return 0;
}

int CSmallAngleRotator::ProcessTo(CRawImage* destination) {
    if (!m_pSrcImage || m_pSrcImage->IsEmpty() || !destination) return 0;
    // The result of RotateImage is not passed on: 1 is returned even when no rotation was needed
    // and destination was left untouched.
    RotateImage(m_pSrcImage, destination, m_dAngle, m_bKeepSize);
    return 1;
}

int CSmallAngleRotator::Process() {
    if (!m_pSrcImage) return 0;
    return RunFromCopy(*m_pSrcImage,
                       [&](CRawImage& copy) { return copy.RotateSmallAngle(m_pSrcImage, m_dAngle, m_bKeepSize); });
}

int CRawImage::Rotate(CRawImage* destination, unsigned long code, double angle) {
    CRotator rotator(this);
    rotator.SetAngle(angle);
    rotator.SetOption(code);
    return RunOperator(rotator, destination);
}

int CRawImage::RotateSmallAngle(CRawImage* destination, double angle, bool keepSize) {
    CSmallAngleRotator rotator(this);
    rotator.m_dAngle = angle;
    rotator.m_bKeepSize = keepSize;
    return RunOperator(rotator, destination);
}
