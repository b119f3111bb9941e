#include "image/ops/QuadWarp.h"

#include <cmath>
#include <cstring>

#include "image/core/ImageTesting.h"
#include "image/core/OperatorRule.h"
#include "image/core/RawImage.h"

PerspectiveTransform m_transformer(0, 0, 0, 0, 0, 0, 0, 0, 0);

void ResetPTTransformer() { m_transformer = PerspectiveTransform(0, 0, 0, 0, 0, 0, 0, 0, 0); }

PerspectiveTransform PerspectiveTransform::squareToQuadrilateral(float x0, float y0, float x1, float y1,
                                                                 float x2, float y2, float x3, float y3) {
    const float dx3 = x0 - x1 + x2 - x3;
    const float dy3 = y0 - y1 + y2 - y3;
    if (dx3 == 0.0f && dy3 == 0.0f) return PerspectiveTransform(x1 - x0, x2 - x1, x0, y1 - y0, y2 - y1, y0, 0, 0, 1);
    const float dx1 = x1 - x2;
    const float dx2 = x3 - x2;
    const float dy1 = y1 - y2;
    const float dy2 = y3 - y2;
    const float d = dx1 * dy2 - dx2 * dy1;
    // Three corners on one line: no such mapping.
    if (d == 0.0f) return PerspectiveTransform(0, 0, 0, 0, 0, 0, 0, 0, 0);
    const float a13 = (dx3 * dy2 - dx2 * dy3) / d;
    const float a23 = (dx1 * dy3 - dx3 * dy1) / d;
    return PerspectiveTransform(x1 - x0 + a13 * x1, x3 - x0 + a23 * x3, x0, y1 - y0 + a13 * y1,
                                y3 - y0 + a23 * y3, y0, a13, a23, 1);
}

PerspectiveTransform PerspectiveTransform::quadrilateralToSquare(float x0, float y0, float x1, float y1,
                                                                 float x2, float y2, float x3, float y3) {
    return squareToQuadrilateral(x0, y0, x1, y1, x2, y2, x3, y3).buildAdjoint();
}

PerspectiveTransform PerspectiveTransform::quadrilateralToQuadrilateral(
    float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3, float x0p, float y0p,
    float x1p, float y1p, float x2p, float y2p, float x3p, float y3p) {
    const PerspectiveTransform qToS = quadrilateralToSquare(x0, y0, x1, y1, x2, y2, x3, y3);
    const PerspectiveTransform sToQ = squareToQuadrilateral(x0p, y0p, x1p, y1p, x2p, y2p, x3p, y3p);
    return sToQ.times(qToS);
}

// In matrix form the rows are (a11, a21, a31), (a12, a22, a32), (a13, a23, a33)
// and a point is the column (x, y, 1).
PerspectiveTransform PerspectiveTransform::buildAdjoint() const {
    return PerspectiveTransform(m_a22 * m_a33 - m_a23 * m_a32, m_a23 * m_a31 - m_a21 * m_a33,
                                m_a21 * m_a32 - m_a22 * m_a31, m_a13 * m_a32 - m_a12 * m_a33,
                                m_a11 * m_a33 - m_a13 * m_a31, m_a12 * m_a31 - m_a11 * m_a32,
                                m_a12 * m_a23 - m_a13 * m_a22, m_a13 * m_a21 - m_a11 * m_a23,
                                m_a11 * m_a22 - m_a12 * m_a21);
}

PerspectiveTransform PerspectiveTransform::times(const PerspectiveTransform& o) const {
    return PerspectiveTransform(
        m_a11 * o.m_a11 + m_a21 * o.m_a12 + m_a31 * o.m_a13, m_a11 * o.m_a21 + m_a21 * o.m_a22 + m_a31 * o.m_a23,
        m_a11 * o.m_a31 + m_a21 * o.m_a32 + m_a31 * o.m_a33, m_a12 * o.m_a11 + m_a22 * o.m_a12 + m_a32 * o.m_a13,
        m_a12 * o.m_a21 + m_a22 * o.m_a22 + m_a32 * o.m_a23, m_a12 * o.m_a31 + m_a22 * o.m_a32 + m_a32 * o.m_a33,
        m_a13 * o.m_a11 + m_a23 * o.m_a12 + m_a33 * o.m_a13, m_a13 * o.m_a21 + m_a23 * o.m_a22 + m_a33 * o.m_a23,
        m_a13 * o.m_a31 + m_a23 * o.m_a32 + m_a33 * o.m_a33);
}

bool PerspectiveTransform::IsRegular() const {
    const double a[9] = {m_a11, m_a21, m_a31, m_a12, m_a22, m_a32, m_a13, m_a23, m_a33};
    for (double v : a)
        if (!std::isfinite(v)) return false;
    // Degenerate corners (three on one line, coinciding points) give an
    // exactly singular matrix; a merely steep mapping must still pass.
    const double det = a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
                       a[2] * (a[3] * a[7] - a[4] * a[6]);
    return std::isfinite(det) && det != 0.0;
}

// ---- the image warp ----

CPerspectiveTransform::CPerspectiveTransform(CRawImage* source)
    : CImageProcessor(source), m_nWidth(0), m_nHeight(0), m_transform(0, 0, 0, 0, 0, 0, 0, 0, 0), m_bSet(false) {
    std::memset(m_pt, 0, sizeof(m_pt));
}

void CPerspectiveTransform::SetParams(int width, int height, tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4) {
    // Sizes below 2 make no mapping; ProcessTo refuses them.
    const int32_t r = width > 1 ? width - 1 : 0;
    const int32_t b = height > 1 ? height - 1 : 0;
    SetParamsEx(width, height, p1, p2, p3, p4, tagPOINT{0, 0}, tagPOINT{r, 0}, tagPOINT{0, b}, tagPOINT{r, b});
}

void CPerspectiveTransform::SetParamsEx(int width, int height, tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4,
                                        tagPOINT q1, tagPOINT q2, tagPOINT q3, tagPOINT q4) {
    m_nWidth = width;
    m_nHeight = height;
    m_pt[0] = p1;
    m_pt[1] = p2;
    m_pt[2] = p3;
    m_pt[3] = p4;
    m_transform = PerspectiveTransform::quadrilateralToQuadrilateral(
        static_cast<float>(q1.x), static_cast<float>(q1.y), static_cast<float>(q2.x), static_cast<float>(q2.y),
        static_cast<float>(q3.x), static_cast<float>(q3.y), static_cast<float>(q4.x), static_cast<float>(q4.y),
        static_cast<float>(p1.x), static_cast<float>(p1.y), static_cast<float>(p2.x), static_cast<float>(p2.y),
        static_cast<float>(p3.x), static_cast<float>(p3.y), static_cast<float>(p4.x), static_cast<float>(p4.y));
    m_bSet = true;
}

namespace {

inline unsigned char Clamp255(int v) { return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

template <int Channels>
void WarpRows(const CRawImage& src, CRawImage& dst, const PerspectiveTransform& t) {
    const float wLimit = static_cast<float>(src.m_nWidth - 1);
    const float hLimit = static_cast<float>(src.m_nHeight - 1);
    unsigned char* const* srcRows = src.m_lpRows;
    for (int i = 0; i < dst.m_nHeight; ++i) {
        unsigned char* out = dst.m_lpRows[i];
        const float y = static_cast<float>(i);
        for (int j = 0; j < dst.m_nWidth; ++j, out += Channels) {
            float sx, sy;
            t.transformPoint(static_cast<float>(j), y, &sx, &sy);
            // NaN fails every comparison and so counts as outside.
            if (!(sx > -1.0f && sx < wLimit && sy > -1.0f && sy < hLimit)) {
                for (int c = 0; c < Channels; ++c) out[c] = 255;
                continue;
            }
            const int ix = static_cast<int>(sx);
            const int iy = static_cast<int>(sy);
            // Negative between -1 and 0: the weights then extrapolate.
            const int fx = static_cast<int>(static_cast<double>(sx - static_cast<float>(ix)) * 255.0);
            const int fy = static_cast<int>(static_cast<double>(sy - static_cast<float>(iy)) * 255.0);
            const int w00 = (255 - fx) * (255 - fy);
            const int w10 = fx * (255 - fy);
            const int w01 = (255 - fx) * fy;
            const int w11 = fx * fy;
            const unsigned char* r0 = srcRows[iy] + Channels * ix;
            const unsigned char* r1 = srcRows[iy + 1] + Channels * ix;
            for (int c = 0; c < Channels; ++c) {
                const int v = r0[c] * w00 + r0[Channels + c] * w10 + r1[c] * w01 + r1[Channels + c] * w11;
                out[c] = Clamp255(v >> 16);
            }
        }
    }
}

}  // namespace

int CPerspectiveTransform::ProcessTo(CRawImage* destination) {
    CRawImage* src = m_pSrcImage;
    if (!destination || !src || !m_bSet) return 0;
    // Sizes that cannot make an image or a mapping, degenerate corners, and
    // sources too small to interpolate in are refused before anything is
    // written.
    if (m_nWidth < 2 || m_nHeight < 2 || !m_transform.IsRegular()) return 0;
    if (destination == src) return RunFromCopy(*src, [&](CRawImage& copy) {
        CPerspectiveTransform inner(&copy);
        inner.m_nWidth = m_nWidth;
        inner.m_nHeight = m_nHeight;
        std::memcpy(inner.m_pt, m_pt, sizeof(m_pt));
        inner.m_transform = m_transform;
        inner.m_bSet = true;
        return inner.ProcessTo(destination);
    });
    const int bits = src->m_nBitCount;
    if ((bits == 8 || bits == 24) && (src->IsEmpty() || src->m_nWidth < 2 || src->m_nHeight < 2)) return 0;
    destination->Unload();
    if (!destination->Init(m_nWidth, m_nHeight, bits, 300)) return 0;
    if (bits == 24)
        WarpRows<3>(*src, *destination, m_transform);
    else if (bits == 8)
        WarpRows<1>(*src, *destination, m_transform);
    else
        return 0;
    return 1;
}

int CPerspectiveTransform::Process() {
    if (!m_pSrcImage) return 1;
    CRawImage copy(*m_pSrcImage);
    ProcessTo(&copy);
    *m_pSrcImage = copy;
    return 1;
}

int CRawImage::PerspectiveTransform(CRawImage* destination, int x1, int y1, int x2, int y2, int x3, int y3,
                                    int x4, int y4, int width, int height) {
    CPerspectiveTransform op(this);
    op.SetParams(width, height, tagPOINT{x1, y1}, tagPOINT{x2, y2}, tagPOINT{x3, y3}, tagPOINT{x4, y4});
    RunOperator(op, destination);
    return 1;
}

int CRawImage::PerspectiveTransformEx(CRawImage* destination, int px1, int py1, int px2, int py2, int px3,
                                      int py3, int px4, int py4, int qx1, int qy1, int qx2, int qy2, int qx3,
                                      int qy3, int qx4, int qy4, int width, int height) {
    CPerspectiveTransform op(this);
    op.SetParamsEx(width, height, tagPOINT{px1, py1}, tagPOINT{px2, py2}, tagPOINT{px3, py3}, tagPOINT{px4, py4},
                   tagPOINT{qx1, qy1}, tagPOINT{qx2, qy2}, tagPOINT{qx3, qy3}, tagPOINT{qx4, qy4});
    RunOperator(op, destination);
    return 1;
}
