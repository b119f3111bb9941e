#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/core/BitPixels.h"
#include "image/core/OperatorRule.h"
#include "image/core/RawImage.h"
#include "image/geometry/RotateTurns.h"
#include "image/geometry/Rotator.h"

CRotateProcessor::CRotateProcessor(CRawImage* source)
    : CImageProcessor(source),
      m_dAngle(0),
      m_nOption(0),
      m_nInterpolation(1),
      m_bKeepOriginalSize(1),
      m_nBackGround(1) {}

CRotateProcessor::~CRotateProcessor() {}

void CRotateProcessor::SetAngle(double angle) { m_dAngle = angle; }
void CRotateProcessor::SetOption(unsigned long code) { m_nOption = static_cast<uint32_t>(code); }
void CRotateProcessor::SetInterpolationMethod(int method) { m_nInterpolation = method; }
void CRotateProcessor::SetKeepOriginalSize(int keep) { m_bKeepOriginalSize = keep; }
void CRotateProcessor::SetBackGroundColor(int white) { m_nBackGround = white; }

int CRotateProcessor::ProcessTo(CRawImage* destination) {
    return pxgeom::TurnOrRotate(m_pSrcImage, destination, m_nOption, m_dAngle, [this](CRawImage* d) {
        switch (m_pSrcImage->m_nBitCount) {
        case 1: return RotateBinImage(d);
        case 8: return RotateGrayImage(d);
        default: return RotateColorImage(d);
        }
    });
}

int CRotateProcessor::Process() {
    return ProcessThroughCopy(m_pSrcImage, [&](CRawImage& copy, CRawImage* source) {
        return copy.RotateEx(source, m_nOption, m_dAngle, m_nInterpolation, m_bKeepOriginalSize, m_nBackGround);
    });
}

int CRotateProcessor::CalculateNewImgSize(int& width, int& height) {
    const int W = m_pSrcImage->m_nWidth, H = m_pSrcImage->m_nHeight;
    if (m_bKeepOriginalSize) {
        width = W;
        height = H;
        return 1;
    }
    const double c = std::cos(m_dAngle), s = std::sin(m_dAngle);
    const double hx = (W - 1) / 2.0, hy = (H - 1) / 2.0;
    auto rx = [&](double x, double y) { return y * s + x * c; };
    auto ry = [&](double x, double y) { return y * c - x * s; };
    // Corners top-left (-hx, -hy), top-right (hx, -hy), bottom-left (-hx, hy),
    // bottom-right (hx, hy).
    const double w1 = std::fabs(rx(hx, hy) - rx(-hx, -hy)), w2 = std::fabs(rx(-hx, hy) - rx(hx, -hy));
    const double h1 = std::fabs(ry(hx, hy) - ry(-hx, -hy)), h2 = std::fabs(ry(-hx, hy) - ry(hx, -hy));
    width = static_cast<int>((w1 > w2 ? w1 : w2) + 0.5);
    height = static_cast<int>((h1 > h2 ? h1 : h2) + 0.5);
    return 1;
}

namespace {

struct AngleMap {
    int W, H, W2, H2;
    int cx, cy;
    std::vector<double> xc, xs;  // (x - cx') * cos and * sin per output column
    double c, s, cyd;
};

void PrepareMap(AngleMap& m, int W, int H, int W2, int H2, double angle) {
    m.W = W;
    m.H = H;
    m.W2 = W2;
    m.H2 = H2;
    m.c = std::cos(angle);
    m.s = std::sin(angle);
    m.cx = (W - 1) / 2;
    m.cy = (H - 1) / 2;
    const double cxd = (W2 - 1) * 0.5;
    m.cyd = (H2 - 1) * 0.5;
    m.xc.resize(static_cast<size_t>(W2));
    m.xs.resize(static_cast<size_t>(W2));
    for (int x = 0; x < W2; ++x) {
        m.xc[static_cast<size_t>(x)] = (x - cxd) * m.c;
        m.xs[static_cast<size_t>(x)] = (x - cxd) * m.s;
    }
}

// Byte value of a bilinear blend; weights outside 0..1 (source positions
// just left of or above the image) may leave the byte range.
inline unsigned char ToByte(double v) {
    v = v > 255 ? 255 : v;
    v = v < 0 ? 0 : v;
    return static_cast<unsigned char>(static_cast<int>(v));
}

// Bytes as doubles, to spare a conversion per sample.
struct ByteDoubles {
    double v[256];
    ByteDoubles() {
        for (int i = 0; i < 256; ++i) v[i] = i;
    }
};
const ByteDoubles kByte;

template <int B>
void RotateBytes(const CDib& src, CDib& dst, const AngleMap& m, bool bilinear) {
    const int W = m.W, H = m.H;
    const double* d = kByte.v;
    for (int y = 0; y < m.H2; ++y) {
        const double yc = (y - m.cyd) * m.c, ys = (y - m.cyd) * m.s;
        unsigned char* dp = dst.m_lpRows[y];
        for (int x = 0; x < m.W2; ++x, dp += B) {
            // Evaluated in this order on purpose: results are bit-exact.
            const double u = m.xc[static_cast<size_t>(x)] + ys + m.cx + 0.5;
            const double v = yc - m.xs[static_cast<size_t>(x)] + m.cy + 0.5;
            if (!(u > -1.0 && v > -1.0 && u < W && v < H)) continue;
            const int x0 = static_cast<int>(u), y0 = static_cast<int>(v);
            // Only a source with no columns or no rows gets here.
            if (x0 >= W || y0 >= H) continue;
            const unsigned char* r0 = src.m_lpRows[y0];
            if (!bilinear) {
                for (int b = 0; b < B; ++b) dp[b] = r0[x0 * B + b];
                continue;
            }
            const int x1 = x0 < W - 1 ? x0 + 1 : x0;
            const unsigned char* r1 = src.m_lpRows[y0 < H - 1 ? y0 + 1 : y0];
            const double fx = u - x0, fy = v - y0;
            const double gx = 1 - fx, gy = 1 - fy;
            const unsigned char* p00 = r0 + x0 * B;
            const unsigned char* p10 = r0 + x1 * B;
            const unsigned char* p01 = r1 + x0 * B;
            const unsigned char* p11 = r1 + x1 * B;
            for (int b = 0; b < B; ++b) {
                const double val = fy * (fx * d[p11[b]] + gx * d[p01[b]]) + gy * (fx * d[p10[b]] + gx * d[p00[b]]);
                dp[b] = ToByte(val);
            }
        }
    }
}


void RotateBits(const CDib& src, CDib& dst, const AngleMap& m, bool bilinear) {
    const int W = m.W, H = m.H;
    for (int y = 0; y < m.H2; ++y) {
        const double yc = (y - m.cyd) * m.c, ys = (y - m.cyd) * m.s;
        unsigned char* dp = dst.m_lpRows[y];
        for (int x = 0; x < m.W2; ++x) {
            const double u = m.xc[static_cast<size_t>(x)] + ys + m.cx + 0.5;
            const double v = yc - m.xs[static_cast<size_t>(x)] + m.cy + 0.5;
            if (!(u > -1.0 && v > -1.0 && u < W && v < H)) continue;
            const int x0 = static_cast<int>(u), y0 = static_cast<int>(v);
            if (x0 >= W || y0 >= H) continue;
            const unsigned char* r0 = src.m_lpRows[y0];
            bool black;
            if (!bilinear) {
                black = pxbits::Black(r0, x0);
            } else {
                const int x1 = x0 < W - 1 ? x0 + 1 : x0;
                const unsigned char* r1 = src.m_lpRows[y0 < H - 1 ? y0 + 1 : y0];
                const double fx = u - x0, fy = v - y0;
                const double val = fy * (fx * pxbits::Black(r1, x1) + (1 - fx) * pxbits::Black(r1, x0)) +
                                   (1 - fy) * (fx * pxbits::Black(r0, x1) + (1 - fx) * pxbits::Black(r0, x0));
                black = val > 0.3;
            }
            pxbits::Put(dp, x, black);
        }
    }
}

}  // namespace

int CRotateProcessor::RotateByAngle(CRawImage* destination) {
    const CRawImage& src = *m_pSrcImage;
    int W2 = 0, H2 = 0;
    CalculateNewImgSize(W2, H2);
    if (!destination->Init(W2, H2, src.m_nBitCount, 300)) return 0;
    unsigned char fill;
    if (src.m_nBitCount == 1)
        fill = m_nBackGround ? 0x00 : 0xFF;
    else
        fill = m_nBackGround ? 0xFF : 0x00;
    if (fill)
        std::memset(destination->m_lpBits, fill,
                    static_cast<size_t>(destination->m_nHeight) * static_cast<size_t>(destination->m_nLineBytes));
    AngleMap m;
    PrepareMap(m, src.m_nWidth, src.m_nHeight, W2, H2, m_dAngle);
    const bool bilinear = m_nInterpolation != 0;
    switch (src.m_nBitCount) {
    case 1: RotateBits(src, *destination, m, bilinear); break;
    case 8: RotateBytes<1>(src, *destination, m, bilinear); break;
    default: RotateBytes<3>(src, *destination, m, bilinear); break;
    }
    return 1;
}

int CRotateProcessor::RotateBinImage(CRawImage* destination) { return RotateByAngle(destination); }

int CRotateProcessor::RotateGrayImage(CRawImage* destination) { return RotateByAngle(destination); }

int CRotateProcessor::RotateColorImage(CRawImage* destination) {
    if (m_pSrcImage->m_nBitCount != 24) return 0;
    return RotateByAngle(destination);
}

int CRotateProcessor::RotateSmallAngle(CRawImage* destination, float angle, bool keepSize) {
    if (!m_pSrcImage || m_pSrcImage->IsEmpty() || !destination) return 0;
    const unsigned char fill = m_nBackGround ? 0xFF : 0x00;
    const unsigned char fillBits = m_nBackGround ? 0x00 : 0xFF;
    return pxgeom::StripRotate(*m_pSrcImage, *destination, angle, keepSize, fill, fillBits);
}

int CRawImage::RotateEx(CRawImage* destination, unsigned long code, double angle, int interpolation,
                        int keepOriginalSize, int background) {
    CRotateProcessor rotator(this);
    rotator.SetAngle(angle);
    rotator.SetOption(code);
    rotator.SetInterpolationMethod(interpolation);
    rotator.SetKeepOriginalSize(keepOriginalSize);
    rotator.SetBackGroundColor(background);
    return RunOperator(rotator, destination);
}
