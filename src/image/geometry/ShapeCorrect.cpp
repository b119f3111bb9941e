/*
 * Straightens a four-cornered region of an 8- or 24-bit image into an upright rectangle. Correct
 * checks the corners and finds where the top and bottom edges meet (H) and where the left and
 * right edges meet (V). From these it works out, once per output column, a line through the
 * source, and then samples the nearest source pixel for each output row along that line, with AVX2
 * where available or by the plain loop. Without a usable perspective, Fallback crops the corners'
 * bounding box instead. SetParams must come before processing, and in-place work reads from a copy
 * so that sampling never sees its own output.
 */
#include "image/geometry/ShapeCorrect.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/core/OperatorRule.h"
#include "image/core/RawImage.h"
#include "image/geometry/GeomSimd.h"

namespace {

// Upper limit for distances: anything at or above it makes the perspective unusable.
const double kFar = 2147483646.0;

double Distance(double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); }

// 1 when the rounded value would be below 1 or the value is too large
// (or not a number): the perspective then cannot be used.
bool Unusable(double v) { return !(v + 0.5 >= 1.0) || !(v < kFar); }

// Line crossing shared by both intersection forms; minAngle in degrees.
int Cross(double& rx, double& ry, double x1, double y1, double x2, double y2, double x3, double y3, double x4,
          double y4, float a1, float a2, float minAngle, int tolerance) {
    // The angles come from an arctangent and lie between -90 and 90, so nearly vertical lines can
    // have opposite signs: 89 and -89 differ by 178, which folds to the true 2 degrees.
    float d = std::fabs(a1 - a2);
    if (d > 90) d = 180 - d;
    if (d < minAngle) return 0;
    // Two lines that are both vertical, or both horizontal, within the tolerance count as
    // parallel.
    if (std::fabs(x1 - x2) <= tolerance && std::fabs(x3 - x4) <= tolerance) return 0;
    if (std::fabs(y1 - y2) <= tolerance && std::fabs(y3 - y4) <= tolerance) return 0;
    const bool v1 = std::fabs(x1 - x2) <= 1e-6, v2 = std::fabs(x3 - x4) <= 1e-6;
    // Slope k and intercept b of each line that is not vertical.
    const double k1 = v1 ? 0 : (y1 - y2) / (x1 - x2), b1 = v1 ? 0 : (y1 * x2 - y2 * x1) / (x2 - x1);
    const double k2 = v2 ? 0 : (y3 - y4) / (x3 - x4), b2 = v2 ? 0 : (y3 * x4 - y4 * x3) / (x4 - x3);
    double x, y;
    if (!v1 && !v2) {
        // Slopes no more than 0.5 apart also count as having no crossing, even after passing the
        // angle test: slopes 0 and 0.4 are about 22 degrees apart and still give 0. The divisor
        // below is therefore never near zero.
        if (std::fabs(k1 - k2) <= 0.5) return 0;
        x = (b2 - b1) / (k1 - k2);
        y = (k1 * b2 - k2 * b1) / (k1 - k2);
    } else if (v1) {
        if (v2 || std::fabs(k2) <= 0.5) return 0;
        x = x1;
        // A vertical line has no slope, so its x is put into the other line's equation.
        y = b2 + k2 * x1;
    } else {
        if (std::fabs(k1) <= 0.5) return 0;
        x = x3;
        y = b1 + k1 * x3;
    }
    // Written as a negated range so that NaN is rejected too. The bounds also let Intersection
    // round to int32 without overflow.
    if (!(x > -1073741824.0 && x < 1073741823.0 && y > -1073741824.0 && y < 1073741823.0)) return 0;
    rx = x;
    ry = y;
    return 1;
}

}  // namespace

CShapeCorrect::CShapeCorrect(CRawImage* source)
    : m_pSrcImage(source), m_nParam(0), m_ptTL{0, 0}, m_ptTR{0, 0}, m_ptBR{0, 0}, m_ptBL{0, 0} {}

// Stores the corners unchecked; Correct tests their order. The arguments run top pair first, then
// bottom pair, each from left to right.
int CShapeCorrect::SetParams(int parameter, tagPOINT topLeft, tagPOINT topRight, tagPOINT bottomLeft,
                             tagPOINT bottomRight) {
    m_nParam = parameter;
    m_ptTL = topLeft;
    m_ptTR = topRight;
    m_ptBL = bottomLeft;
    m_ptBR = bottomRight;
    return 1;
}

double CShapeCorrect::calculRotateAngD(tagDPOINT p1, tagDPOINT p2) {
    // A vertical line divides by zero, giving an infinity whose arctangent is 90 or -90 degrees,
    // so it needs no special case. Swapping the two points leaves a sloping line's angle
    // unchanged.
    return std::atan((p2.y - p1.y) / (p2.x - p1.x)) * 180 / 3.1415926535;
}

float CShapeCorrect::calculRotateAng(tagPOINT p1, tagPOINT p2) {
    // Converted before subtracting, since the difference of two 32-bit coordinates may not fit in
    // an int.
    const float dy = static_cast<float>(p2.y) - static_cast<float>(p1.y);
    const float dx = static_cast<float>(p2.x) - static_cast<float>(p1.x);
    return std::atan(dy / dx) * 180.0f / 3.1415926535f;
}

int CShapeCorrect::IntersectionD(tagDPOINT& result, tagDPOINT p1, tagDPOINT p2, tagDPOINT p3, tagDPOINT p4,
                                 int tolerance) {
    const float a1 = static_cast<float>(calculRotateAngD(p1, p2));
    const float a2 = static_cast<float>(calculRotateAngD(p3, p4));
    double x, y;
    // Lines less than 1 degree apart give 0 and leave result untouched; Intersection asks for 2.3
    // degrees and answers (-1, -1) instead.
    if (!Cross(x, y, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, p4.x, p4.y, a1, a2, 1.0f, tolerance)) return 0;
    result.x = x;
    result.y = y;
    return 1;
}

tagPOINT CShapeCorrect::Intersection(tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4, int tolerance) {
    double x, y;
    if (!Cross(x, y, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, p4.x, p4.y, calculRotateAng(p1, p2),
               calculRotateAng(p3, p4), 2.3f, tolerance))
        return tagPOINT{-1, -1};
    return tagPOINT{static_cast<int32_t>(std::round(x)), static_cast<int32_t>(std::round(y))};
}

// Appends (x, y) to the ShapePointArray that array points to, growing its storage when full. Each
// 0 return leaves the stored points and the count as they were.
int CShapeCorrect::FillData(int, int x, int y, void* array) {
    ShapePointArray* a = static_cast<ShapePointArray*>(array);
    if (!a) return 0;
    if (a->nCount >= a->nCapacity) {
        // An empty array starts with nInitSize slots and a full one gains nGrowBy, at least 1 in
        // both cases: capacity 10 with growth 5 becomes 15. The sum is 64-bit so it cannot
        // overflow.
        int64_t room = a->pData ? static_cast<int64_t>(a->nCapacity) + (a->nGrowBy > 0 ? a->nGrowBy : 1)
                                : (a->nInitSize > 0 ? a->nInitSize : 1);
        // Covers a count that lies beyond the enlarged capacity, so the write below still has its
        // slot.
        if (room <= a->nCount) room = static_cast<int64_t>(a->nCount) + 1;
        if (room > INT32_MAX / static_cast<int64_t>(sizeof(tagPOINT))) return 0;
        // pData must be null or come from the malloc family. The old block stays valid on failure,
        // so pData is replaced only after the null test.
        void* grown = std::realloc(a->pData, static_cast<size_t>(room) * sizeof(tagPOINT));
        if (!grown) return 0;
        a->pData = static_cast<tagPOINT*>(grown);
        a->nCapacity = static_cast<int32_t>(room);
    }
    a->pData[a->nCount].x = x;
    a->pData[a->nCount].y = y;
    ++a->nCount;
    return 1;
}

// Crops the bounding box of the corners: TL (10, 20), TR (300, 15), BL (5, 200) and BR (310, 210)
// give left 5, top 15, right 310, bottom 210. Correct sizes its own output by the same box.
int CShapeCorrect::Fallback(CRawImage& destination) {
    const tagPOINT &TL = m_ptTL, &TR = m_ptTR, &BL = m_ptBL, &BR = m_ptBR;
    tagRECT r;
    r.left = TL.x < BL.x ? TL.x : BL.x;
    r.top = TL.y < TR.y ? TL.y : TR.y;
    r.right = TR.x > BR.x ? TR.x : BR.x;
    r.bottom = BR.y > BL.y ? BR.y : BL.y;
    return m_pSrcImage->Crop(&destination, r) == 1 ? 1 : 0;
}

namespace {

#ifdef PX_GEOM_AVX2
// The per-column values of the sampling, one array each.
struct ColumnArrays {
    // tx, ty is the column's top point in the source and dx, dy the step from there to its bottom
    // point; len is the length of that step. dT and dB are the distances from V to the two ends
    // and are read only when V exists.
    const double *tx, *ty, *dx, *dy, *len, *dT, *dB;
};

// The sampling rows four columns at a time with AVX2, operation for
// operation as the plain loop: the same divisions, the same rounding, and
// clamping into the source by min and max (a NaN position gives 0 as the
// plain comparisons do).
template <int B>
PX_GEOM_AVX2_FN void SampleRowsAvx2(const CRawImage& src, CRawImage& dst, const ColumnArrays& c, bool hasV) {
    const int W = src.m_nWidth, H = src.m_nHeight, W2 = dst.m_nWidth, H2 = dst.m_nHeight;
    unsigned char* const* rows = src.m_lpRows;
    const __m256d half = _mm256_set1_pd(0.5), zero = _mm256_setzero_pd();
    const __m256d xMax = _mm256_set1_pd(W - 1), yMax = _mm256_set1_pd(H - 1);
    alignas(16) int32_t xs[4], ys[4];
    for (int j = 0; j < H2; ++j) {
        const double t = static_cast<double>(j) / H2;
        const __m256d tv = _mm256_set1_pd(t);
        unsigned char* out = dst.m_lpRows[j];
        int i = 0;
        // Whole groups of four only; the scalar loop below takes the rest, so with W2 = 10 it
        // handles columns 8 and 9.
        for (; i + 4 <= W2; i += 4) {
            __m256d tp = tv;
            if (hasV) {
                const __m256d dT = _mm256_loadu_pd(c.dT + i), dB = _mm256_loadu_pd(c.dB + i);
                const __m256d lt = _mm256_mul_pd(_mm256_loadu_pd(c.len + i), tv);
                // Both denominators are computed and the mask picks one per column: the sum where
                // dT > dB, the difference elsewhere, like the conditional in the plain loop.
                const __m256d den = _mm256_blendv_pd(_mm256_sub_pd(dB, lt), _mm256_add_pd(dB, lt),
                                                     _mm256_cmp_pd(dT, dB, _CMP_GT_OQ));
                tp = _mm256_div_pd(_mm256_mul_pd(dT, tv), den);
            }
            const __m256d x = _mm256_add_pd(
                _mm256_add_pd(_mm256_loadu_pd(c.tx + i), _mm256_mul_pd(tp, _mm256_loadu_pd(c.dx + i))), half);
            const __m256d y = _mm256_add_pd(
                _mm256_add_pd(_mm256_loadu_pd(c.ty + i), _mm256_mul_pd(tp, _mm256_loadu_pd(c.dy + i))), half);
            // The operand order matters: max returns its second operand when the first is NaN,
            // which turns a NaN into 0. The conversion truncates as static_cast does.
            _mm_store_si128(reinterpret_cast<__m128i*>(xs), _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(x, zero), xMax)));
            _mm_store_si128(reinterpret_cast<__m128i*>(ys), _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(y, zero), yMax)));
            for (int k = 0; k < 4; ++k) std::memcpy(out + (i + k) * B, rows[ys[k]] + xs[k] * B, B);
        }
        for (; i < W2; ++i) {
            double tp = t;
            if (hasV) tp = c.dT[i] > c.dB[i] ? c.dT[i] * t / (c.dB[i] + c.len[i] * t) : c.dT[i] * t / (c.dB[i] - c.len[i] * t);
            const double x = c.tx[i] + tp * c.dx[i] + 0.5;
            const double y = c.ty[i] + tp * c.dy[i] + 0.5;
            const int xi = x > 0 ? (x < W - 1 ? static_cast<int>(x) : W - 1) : 0;
            const int yi = y > 0 ? (y < H - 1 ? static_cast<int>(y) : H - 1) : 0;
            std::memcpy(out + i * B, rows[yi] + xi * B, B);
        }
    }
}
#endif

}  // namespace

int CShapeCorrect::ProcessTo(CRawImage& destination) { return Correct(destination, false); }

int CShapeCorrect::ProcessToPlain(CRawImage& destination) { return Correct(destination, true); }

int CShapeCorrect::Correct(CRawImage& destination, bool plain) {
    CRawImage* src = m_pSrcImage;
    if (!src) return 0;
    if (&destination == src) {
        // Sampling reads the source while the destination is written.
        return RunFromCopy(*src, [&](CRawImage& copy) {
            // The inner corrector reads the copy while destination is still the original image, so
            // the recursion goes one level deep.
            CShapeCorrect inner(&copy);
            inner.SetParams(m_nParam, m_ptTL, m_ptTR, m_ptBL, m_ptBR);
            return inner.Correct(destination, plain);
        });
    }
    const tagPOINT &TL = m_ptTL, &TR = m_ptTR, &BL = m_ptBL, &BR = m_ptBR;
    const int bits = src->m_nBitCount;
    // Each top corner must have a smaller y than both bottom corners, and each left corner a
    // smaller x than both right ones. This makes the output at least 1 x 1, so the divisions by W2
    // and H2 are never by zero.
    const bool ordered = TL.y < BL.y && TL.y < BR.y && TR.y < BL.y && TR.y < BR.y && TL.x < TR.x && TL.x < BR.x &&
                         BL.x < TR.x && BL.x < BR.x;
    // A zero-sized image still has a row table but nothing to sample.
    const bool noPixels = !src->HasPixels();
    if (noPixels || (bits != 8 && bits != 24) || !ordered) {
        destination.Unload();
        return 0;
    }

    const tagDPOINT tl = {double(TL.x), double(TL.y)}, tr = {double(TR.x), double(TR.y)};
    const tagDPOINT bl = {double(BL.x), double(BL.y)}, br = {double(BR.x), double(BR.y)};
    tagDPOINT H = {0, 0}, V = {0, 0};
    // H is where the top and bottom edges meet, V where the left and right edges meet. Either one
    // alone is enough to go on; the direction without a crossing keeps even spacing.
    const bool hasH = IntersectionD(H, tl, tr, br, bl, 0) == 1;
    const bool hasV = IntersectionD(V, tl, bl, tr, br, 0) == 1;
    double dTL = 0, dTR = 0, dBR = 0, dBL = 0;
    if (hasH) {
        dTL = Distance(H.x, H.y, tl.x, tl.y);
        dTR = Distance(H.x, H.y, tr.x, tr.y);
        dBR = Distance(H.x, H.y, br.x, br.y);
        dBL = Distance(H.x, H.y, bl.x, bl.y);
        // H falling on a corner or lying too far away leaves no usable spacing. The negated test
        // also catches NaN.
        for (double d : {dTL, dTR, dBR, dBL})
            if (!(d > 0 && d < kFar)) return Fallback(destination);
    } else if (!hasV) {
        return Fallback(destination);
    }

    // Widened to 64 bits because the corners may lie far outside the image and their difference
    // may exceed int32.
    const int64_t outW = static_cast<int64_t>(TR.x > BR.x ? TR.x : BR.x) - (TL.x < BL.x ? TL.x : BL.x);
    const int64_t outH = static_cast<int64_t>(BR.y > BL.y ? BR.y : BL.y) - (TL.y < TR.y ? TL.y : TR.y);
    if (outW > INT32_MAX || outH > INT32_MAX ||
        !destination.Init(static_cast<int>(outW), static_cast<int>(outH), bits, 300))
        return 0;
    const int W2 = destination.m_nWidth, H2 = destination.m_nHeight;

    // Per output column: the top and bottom points and, with V, the
    // distances along the column's line.
    struct Column { double tx, ty, dx, dy, len, dT, dB; };
    // Nothing here depends on the output row, so it is computed once per column. The vector
    // zero-fills dT and dB, which stay 0 without V.
    std::vector<Column> cols(static_cast<size_t>(W2));
    const double topLen = Distance(tr.x, tr.y, tl.x, tl.y), bottomLen = Distance(bl.x, bl.y, br.x, br.y);
    for (int i = 0; i < W2; ++i) {
        const double s = static_cast<double>(i) / W2;
        double sTop = s, sBottom = s;
        if (hasH) {
            // H beyond the right corners (or the left ones, then the minus
            // forms): the projective spacing along each side.
            sTop = dTL < dTR ? dTL * s / (dTR - topLen * s) : dTL * s / (dTR + topLen * s);
            sBottom = dBL < dBR ? dBL * s / (dBR - bottomLen * s) : dBL * s / (dBR + bottomLen * s);
        }
        Column& c = cols[static_cast<size_t>(i)];
        c.tx = tl.x + sTop * (tr.x - tl.x);
        c.ty = tl.y + sTop * (tr.y - tl.y);
        const double bx = bl.x + sBottom * (br.x - bl.x);
        const double by = bl.y + sBottom * (br.y - bl.y);
        c.dx = bx - c.tx;
        c.dy = by - c.ty;
        c.len = Distance(bx, by, c.tx, c.ty);
        if (hasV) {
            c.dT = Distance(V.x, V.y, c.tx, c.ty);
            c.dB = Distance(V.x, V.y, bx, by);
            // A single bad column is enough to drop the perspective for the whole picture.
            if (Unusable(c.len) || Unusable(c.dT) || Unusable(c.dB)) return Fallback(destination);
        }
    }

    const int W = src->m_nWidth, H_ = src->m_nHeight;
    const int B = bits / 8;
#ifdef PX_GEOM_AVX2
    if (!plain && pxgeom::HasAvx2()) {
        std::vector<double> soa(static_cast<size_t>(W2) * 7);
        for (int i = 0; i < W2; ++i) {
            const Column& c = cols[static_cast<size_t>(i)];
            const double v[7] = {c.tx, c.ty, c.dx, c.dy, c.len, c.dT, c.dB};
            // Seven blocks of W2 values, one per field: with W2 = 100, dx (k = 2) of column 5 sits
            // at 205. The order of v must match the block order given to ColumnArrays below.
            for (int k = 0; k < 7; ++k) soa[static_cast<size_t>(k) * W2 + i] = v[k];
        }
        const ColumnArrays a = {&soa[0], &soa[size_t(W2)], &soa[2 * size_t(W2)], &soa[3 * size_t(W2)],
                                &soa[4 * size_t(W2)], &soa[5 * size_t(W2)], &soa[6 * size_t(W2)]};
        if (B == 3)
            SampleRowsAvx2<3>(*src, destination, a, hasV);
        else
            SampleRowsAvx2<1>(*src, destination, a, hasV);
        return 1;
    }
#endif
    (void)plain;
    for (int j = 0; j < H2; ++j) {
        const double t = static_cast<double>(j) / H2;
        unsigned char* out = destination.m_lpRows[j];
        for (int i = 0; i < W2; ++i) {
            const Column& c = cols[static_cast<size_t>(i)];
            double tp = t;
            // The same spacing rule as along the edges, now down the column towards V: dT = 300,
            // dB = 100 and len = 200 put t = 0.5 at 0.75 of the way from top to bottom.
            if (hasV) tp = c.dT > c.dB ? c.dT * t / (c.dB + c.len * t) : c.dT * t / (c.dB - c.len * t);
            const double x = c.tx + tp * c.dx + 0.5;
            const double y = c.ty + tp * c.dy + 0.5;
            // Positions outside the source are clamped, so corners beyond the image repeat its
            // border pixels. NaN fails x > 0 and becomes 0. This must stay in step with
            // SampleRowsAvx2 for both paths to give the same picture.
            int xi = x > 0 ? (x < W - 1 ? static_cast<int>(x) : W - 1) : 0;
            int yi = y > 0 ? (y < H_ - 1 ? static_cast<int>(y) : H_ - 1) : 0;
            const unsigned char* p = src->m_lpRows[yi] + xi * B;
            unsigned char* q = out + i * B;
            q[0] = p[0];
            if (B == 3) {
                q[1] = p[1];
                q[2] = p[2];
            }
        }
    }
    return 1;
}

int CShapeCorrect::Process() {
    return ProcessThroughCopy(m_pSrcImage, [&](CRawImage& copy, CRawImage* source) {
        return copy.ShapeCorrect(source, m_nParam, m_ptTL, m_ptTR, m_ptBL, m_ptBR);
    });
}

int CRawImage::ShapeCorrect(CRawImage* destination, int parameter, tagPOINT topLeft, tagPOINT topRight,
                            tagPOINT bottomLeft, tagPOINT bottomRight) {
    CShapeCorrect corrector(this);
    corrector.SetParams(parameter, topLeft, topRight, bottomLeft, bottomRight);
    // A null destination means correcting this image in place.
    return destination ? corrector.ProcessTo(*destination) : corrector.Process();
}
