/*
 * Resizes 1, 8 and 24 bit images and raw pixel rows by a scale factor. An output position is
 * divided by the factor to find its source position, which is sampled by taking the pixel it falls
 * in or by blending the four around it. The methods with a source and a destination image do this
 * in floating point, after re-initialising the destination. ResizeImage and ResizeImageEx instead
 * build tap tables with FactorTaps and pass them to the fixed-point FixedBilinear. hscale and
 * vscale stand apart: each averages packed 32-bit pixels along one axis.
 */
#include "image/ImageScale.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/RawImage.h"

namespace pxgeom {

// Casting a NaN or out-of-range double to int is undefined in C++, so those cases are settled
// first: NaN gives 0 and values beyond the range stick at its ends. Otherwise the fraction is
// dropped, so 2.9 gives 2 and -2.9 gives -2.
int32_t TruncToInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Fills one tap per output position: the two source indices to blend and the weight of the second
// in 1/2048 steps. With factor 2 and sourceLength 4, i = 3 gives t = 1.5, so i0 = 1, i1 = 2 and w
// = 1024. sourceLength must be at least 1, or the clamped indices would name a pixel that does not
// exist.
void FactorTaps(ScaleTap* taps, int count, int sourceLength, double factor) {
    const int last = sourceLength - 1;
    for (int i = 0; i < count; ++i) {
        const double t = i / factor;
        int x0 = TruncToInt(t);
        double frac = t - x0;
        // The negated test also catches NaN, which a plain frac < 0 would let through.
        if (!(frac >= 0)) frac = 0;
        if (frac >= 1) frac = 0;
        int x1 = x0 + 1;
        // Past the end both taps fall on the last pixel, so the edge is repeated whatever the
        // weight: with factor 2 and length 4, i = 7 gives t = 3.5 and indices 3 and 3.
        if (x0 > last) x0 = last;
        if (x1 > last) x1 = last;
        if (x0 < 0) x0 = 0;
        if (x1 < 0) x1 = 0;
        taps[i].i0 = x0;
        taps[i].i1 = x1;
        // frac is below 1 here, so w lies in 0 to 2047 and the other weight, 2048 - w, stays
        // positive.
        taps[i].w = TruncToInt(frac * 2048);
    }
}

namespace {

// One source row interpolated horizontally: wL * left + wR * right for each
// output byte (at most 2048 * 255).
void HorizontalPass(const unsigned char* src, int B, const ScaleTap* cols, const int32_t* offsets, int outWidth,
                    uint32_t* out) {
    // The offsets come as left, right pairs already multiplied by B, so no pixel size is applied
    // here. Any B other than 1 is handled as three bytes per pixel.
    if (B == 1) {
        for (int i = 0; i < outWidth; ++i) {
            const uint32_t wR = static_cast<uint32_t>(cols[i].w), wL = 2048 - wR;
            out[i] = wL * src[offsets[2 * i]] + wR * src[offsets[2 * i + 1]];
        }
        return;
    }
    for (int i = 0; i < outWidth; ++i) {
        const uint32_t wR = static_cast<uint32_t>(cols[i].w), wL = 2048 - wR;
        const unsigned char* l = src + offsets[2 * i];
        const unsigned char* r = src + offsets[2 * i + 1];
        uint32_t* o = out + 3 * i;
        o[0] = wL * l[0] + wR * r[0];
        o[1] = wL * l[1] + wR * r[1];
        o[2] = wL * l[2] + wR * r[2];
    }
}

}  // namespace

// Separable form of the four-weight blend: (2048 - fy) * (wL UL + wR UR) +
// fy * (wL LL + wR LR) is the same integer, so interpolated rows are reused.
void FixedBilinear(unsigned char* const* srcRows, int B, unsigned char* const* outRows, const ScaleTap* cols,
                   int outWidth, const ScaleTap* rows, int outHeight) {
    // Keeps the last two interpolated rows in upper and lower, with upperRow and lowerRow naming
    // the source row each one holds. When enlarging, several output rows share a source pair, so
    // the horizontal work is done once per source row instead of once per output row. The outRows
    // must not overlap source rows that are still to be read.
    if (outWidth <= 0 || outHeight <= 0) return;
    const size_t n = static_cast<size_t>(outWidth) * static_cast<size_t>(B);
    std::vector<int32_t> offsets(static_cast<size_t>(outWidth) * 2);
    for (int i = 0; i < outWidth; ++i) {
        offsets[2 * static_cast<size_t>(i)] = cols[i].i0 * B;
        offsets[2 * static_cast<size_t>(i) + 1] = cols[i].i1 * B;
    }
    std::vector<uint32_t> bufA(n), bufB(n);
    uint32_t* upper = bufA.data();
    uint32_t* lower = bufB.data();
    // -1 marks a buffer as not yet filled; it matches no valid source row, so the first output row
    // computes its data.
    int upperRow = -1, lowerRow = -1;
    for (int y = 0; y < outHeight; ++y) {
        const int r0 = rows[y].i0, r1 = rows[y].i1;
        if (r0 != upperRow) {
            // Moving down by one source row turns the old lower row into the new upper one, so
            // swapping the pointers saves a pass. The labels must be swapped with them, or the
            // later comparisons would trust the wrong buffer.
            if (r0 == lowerRow) {
                std::swap(upper, lower);
                std::swap(upperRow, lowerRow);
            } else {
                HorizontalPass(srcRows[r0], B, cols, offsets.data(), outWidth, upper);
                upperRow = r0;
            }
        }
        if (r1 != lowerRow) {
            // Happens at the bottom edge, where both taps name the last row. With 4 source rows
            // and factor 2, output row 5 uses rows 2 and 3; row 6 uses 3 and 3, so the swap puts
            // row 3 in upper and it is copied into lower.
            if (r1 == upperRow) {
                std::memcpy(lower, upper, n * sizeof(uint32_t));
            } else {
                HorizontalPass(srcRows[r1], B, cols, offsets.data(), outWidth, lower);
            }
            lowerRow = r1;
        }
        const uint32_t fy = static_cast<uint32_t>(rows[y].w), gy = 2048 - fy;
        unsigned char* out = outRows[y];
        for (size_t i = 0; i < n; ++i) {
            // Both passes scale by 2048, together 2^22, which the shift removes while dropping the
            // fraction. The largest sum, 255 * 2^22, still fits in 32 unsigned bits.
            const uint32_t v = (gy * upper[i] + fy * lower[i]) >> 22;
            out[i] = static_cast<unsigned char>(v > 255 ? 255 : v);
        }
    }
}

}  // namespace pxgeom

namespace {

// trunc(side x factor) (or trunc(0.5 + side x factor)) as a usable size.
bool ScaledSide(int side, double factor, bool rounded, int& out) {
    // For side 101 and factor 0.5 the plain form gives 50 and the rounded one 51.
    const double v = rounded ? 0.5 + side * factor : side * factor;
    // Written so that NaN fails as well as negative values; the upper bound keeps the cast
    // defined. A size of 0 passes.
    if (!(v >= 0) || v >= 2147483647.0) return false;
    out = static_cast<int>(v);
    return true;
}

bool PrepareDestination(const CRawImage* src, CRawImage* dst, double xScale, double yScale, int bits) {
    int w, h;
    // Both sides are worked out before Init, so a scale that is refused leaves the destination as
    // it was.
    if (!ScaledSide(src->m_nWidth, xScale, false, w) || !ScaledSide(src->m_nHeight, yScale, false, h)) return false;
    return dst->Init(w, h, bits, 300) != 0;
}

// The leftmost pixel is the high bit: x = 10 reads byte 1 with mask 0x20.
inline bool BitAt(const unsigned char* row, int x) { return (row[x >> 3] & (0x80 >> (x & 7))) != 0; }

// Runs fn(src, dst) on a copy when both are the same image.
template <typename Fn>
int Separate(CRawImage* src, CRawImage* dst, Fn fn) {
    // The scaling functions call Init on the destination before they read any source pixel, so one
    // image in both roles would lose its pixels without the copy.
    if (src != dst) return fn(src, dst);
    CRawImage copy(*src);
    return fn(&copy, dst);
}

}  // namespace

CImageScale::~CImageScale() {}

// Chooses the method by the source's bit depth and uses the table-driven Ex variant for 24 bits.
// Another depth returns 0 with the destination untouched.
int CImageScale::ImageScale(CRawImage* src, CRawImage* dst, double xScale, double yScale, bool bilinear) {
    if (!src || !dst) return 0;
    switch (src->m_nBitCount) {
    case 1: return BinnaryImgScale(src, dst, xScale, yScale, bilinear);
    case 8: return GrayImgScale(src, dst, xScale, yScale, bilinear);
    case 24: return TrueColorImgScaleEx(src, dst, xScale, yScale, bilinear);
    default: return 0;
    }
}

int CImageScale::BinnaryImgScale(CRawImage* src, CRawImage* dst, double xScale, double yScale, bool bilinear) {
    if (!src || !dst || src->IsEmpty() || src->m_nBitCount != 1) return 0;
    return Separate(src, dst, [&](CRawImage* s, CRawImage* d) {
        if (!PrepareDestination(s, d, xScale, yScale, 1)) return 0;
        const int W = s->m_nWidth, H = s->m_nHeight;
        for (int y = 0; y < d->m_nHeight; ++y) {
            const double sy = y / yScale;
            // A position outside the source, or a NaN, skips the row and leaves it as Init set it
            // up.
            if (!(sy >= 0 && sy < H)) continue;
            const int y0 = static_cast<int>(sy);
            // On the last row the lower neighbour is the row itself, so the blend repeats the edge
            // instead of reading past it; x1 does the same for columns.
            const int y1 = y0 < H - 1 ? y0 + 1 : y0;
            const double fy = sy - y0;
            const unsigned char* r0 = s->m_lpRows[y0];
            const unsigned char* r1 = s->m_lpRows[y1];
            unsigned char* out = d->m_lpRows[y];
            for (int x = 0; x < d->m_nWidth; ++x) {
                const double sx = x / xScale;
                if (!(sx >= 0 && sx < W)) continue;
                const int x0 = static_cast<int>(sx);
                bool black;
                if (!bilinear) {
                    black = BitAt(r0, x0);
                } else {
                    const int x1 = x0 < W - 1 ? x0 + 1 : x0;
                    const double fx = sx - x0;
                    const double v = (1 - fx) * (1 - fy) * BitAt(r0, x0) + fx * (1 - fy) * BitAt(r0, x1) +
                                     (1 - fx) * fy * BitAt(r1, x0) + fx * fy * BitAt(r1, x1);
                    // The threshold is well under one half, so a single set pixel can carry the
                    // result and thin strokes survive enlarging. At scale 2, output (1, 1) lies
                    // midway between four pixels, each weighing 0.25, and one set bit is enough.
                    black = v > 0.2;
                }
                const unsigned char mask = static_cast<unsigned char>(0x80 >> (x & 7));
                // Sets or clears just this pixel's bit, so neighbours already written to the same
                // byte are kept.
                out[x >> 3] = static_cast<unsigned char>(black ? (out[x >> 3] | mask) : (out[x >> 3] & ~mask));
            }
        }
        return 1;
    });
}

int CImageScale::GrayImgScale(CRawImage* src, CRawImage* dst, double xScale, double yScale, bool bilinear) {
    if (!src || !dst || src->IsEmpty() || src->m_nBitCount != 8) return 0;
    return Separate(src, dst, [&](CRawImage* s, CRawImage* d) {
        if (!PrepareDestination(s, d, xScale, yScale, 8)) return 0;
        const int W = s->m_nWidth, H = s->m_nHeight;
        const int W2 = d->m_nWidth, H2 = d->m_nHeight;
        if (!bilinear) {
            // Single-precision tables; -1 marks a column or row outside.
            const float rx = 1.0f / static_cast<float>(xScale), ry = 1.0f / static_cast<float>(yScale);
            std::vector<int> col(static_cast<size_t>(W2)), row(static_cast<size_t>(H2));
            for (int x = 0; x < W2; ++x) {
                // Multiplies by a float reciprocal, where the bilinear branch divides in double,
                // so close to a pixel boundary the two can settle on different columns. With
                // xScale 0.5, x = 3 gives p = 6 and column 6.
                const float p = static_cast<float>(x) * rx;
                col[static_cast<size_t>(x)] = (p >= 0 && p < static_cast<float>(W)) ? static_cast<int>(p) : -1;
            }
            for (int y = 0; y < H2; ++y) {
                const float p = static_cast<float>(y) * ry;
                row[static_cast<size_t>(y)] = (p >= 0 && p < static_cast<float>(H)) ? static_cast<int>(p) : -1;
            }
            for (int y = 0; y < H2; ++y) {
                const int sy = row[static_cast<size_t>(y)];
                if (sy < 0 || sy >= H) continue;
                const unsigned char* sp = s->m_lpRows[sy];
                unsigned char* out = d->m_lpRows[y];
                for (int x = 0; x < W2; ++x) {
                    const int sx = col[static_cast<size_t>(x)];
                    if (sx >= 0 && sx < W) out[x] = sp[sx];
                }
            }
            return 1;
        }
        for (int y = 0; y < H2; ++y) {
            const double sy = y / yScale;
            if (!(sy >= 0 && sy < H)) continue;
            const int y0 = static_cast<int>(sy);
            const int y1 = y0 < H - 1 ? y0 + 1 : y0;
            const double fy = sy - y0;
            const unsigned char* r0 = s->m_lpRows[y0];
            const unsigned char* r1 = s->m_lpRows[y1];
            unsigned char* out = d->m_lpRows[y];
            for (int x = 0; x < W2; ++x) {
                const double sx = x / xScale;
                if (!(sx >= 0 && sx < W)) continue;
                const int x0 = static_cast<int>(sx);
                const int x1 = x0 < W - 1 ? x0 + 1 : x0;
                const double fx = sx - x0;
                const double v = (1 - fx) * (1 - fy) * r0[x0] + fx * (1 - fy) * r0[x1] + (1 - fx) * fy * r1[x0] +
                                 fx * fy * r1[x1];
                // Drops the fraction but snaps the ends: 0.9 becomes 0 and 254.5 becomes 255,
                // while 253.9 becomes 253.
                out[x] = v < 1 ? 0 : v > 254 ? 255 : static_cast<unsigned char>(static_cast<int>(v));
            }
        }
        return 1;
    });
}

int CImageScale::TrueColorImgScaleEx(CRawImage* src, CRawImage* dst, double xScale, double yScale, bool bilinear) {
    if (!src || !dst || src->IsEmpty() || src->m_nBitCount != 24) return 0;
    return Separate(src, dst, [&](CRawImage* s, CRawImage* d) {
        if (!PrepareDestination(s, d, xScale, yScale, 24)) return 0;
        const int W = s->m_nWidth, H = s->m_nHeight;
        const int W2 = d->m_nWidth, H2 = d->m_nHeight;
        // Per column: left and right byte offsets (-1: outside) and fraction.
        std::vector<int> left(static_cast<size_t>(W2)), right(static_cast<size_t>(W2));
        std::vector<double> fxs(static_cast<size_t>(W2));
        for (int x = 0; x < W2; ++x) {
            const double sx = x / xScale;
            const size_t i = static_cast<size_t>(x);
            if (!(sx >= 0 && sx < W)) {
                // right and fxs stay 0 for such a column; both loops below test left before using
                // them.
                left[i] = -1;
                continue;
            }
            const int x0 = static_cast<int>(sx);
            // Offsets are in bytes, three per pixel, so source column 5 is stored as 15.
            left[i] = 3 * x0;
            right[i] = 3 * (x0 < W - 1 ? x0 + 1 : x0);
            fxs[i] = sx - x0;
        }
        for (int y = 0; y < H2; ++y) {
            const double sy = y / yScale;
            if (!(sy >= 0 && sy < H)) continue;
            const int y0 = static_cast<int>(sy);
            const unsigned char* r0 = s->m_lpRows[y0];
            unsigned char* out = d->m_lpRows[y];
            if (!bilinear) {
                for (int x = 0; x < W2; ++x) {
                    const int o = left[static_cast<size_t>(x)];
                    if (o < 0) continue;
                    out[3 * x] = r0[o];
                    out[3 * x + 1] = r0[o + 1];
                    out[3 * x + 2] = r0[o + 2];
                }
                continue;
            }
            const unsigned char* r1 = s->m_lpRows[y0 < H - 1 ? y0 + 1 : y0];
            const double fy = sy - y0;
            for (int x = 0; x < W2; ++x) {
                const size_t i = static_cast<size_t>(x);
                if (left[i] < 0) continue;
                const double fx = fxs[i];
                const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
                const unsigned char* a = r0 + left[i];
                const unsigned char* b = r0 + right[i];
                const unsigned char* c = r1 + left[i];
                const unsigned char* e = r1 + right[i];
                // The weights are not negative and add up to 1, so a channel stays between its
                // four inputs. The fraction is cut off, not rounded: 99.9 becomes 99.
                for (int k = 0; k < 3; ++k)
                    out[3 * x + k] =
                        static_cast<unsigned char>(static_cast<int>(w00 * a[k] + w10 * b[k] + w01 * c[k] + w11 * e[k]));
            }
        }
        return 1;
    });
}

// Does the same arithmetic as TrueColorImgScaleEx, but works out the column position and weights
// again for each pixel instead of reading them from tables. A change to the sampling rule in one
// has to be repeated in the other to keep their results alike.
int CImageScale::TrueColorImgScale(CRawImage* src, CRawImage* dst, double xScale, double yScale, bool bilinear) {
    if (!src || !dst || src->IsEmpty() || src->m_nBitCount != 24) return 0;
    return Separate(src, dst, [&](CRawImage* s, CRawImage* d) {
        if (!PrepareDestination(s, d, xScale, yScale, 24)) return 0;
        const int W = s->m_nWidth, H = s->m_nHeight;
        for (int y = 0; y < d->m_nHeight; ++y) {
            const double sy = y / yScale;
            if (!(sy >= 0 && sy < H)) continue;
            const int y0 = static_cast<int>(sy);
            const int y1 = y0 < H - 1 ? y0 + 1 : y0;
            const double fy = sy - y0;
            for (int x = 0; x < d->m_nWidth; ++x) {
                const double sx = x / xScale;
                if (!(sx >= 0 && sx < W)) continue;
                const int x0 = static_cast<int>(sx);
                const int x1 = x0 < W - 1 ? x0 + 1 : x0;
                const double fx = sx - x0;
                for (int k = 0; k < 3; ++k) {
                    unsigned char& o = d->m_lpRows[y][3 * x + k];
                    if (!bilinear) {
                        o = s->m_lpRows[y0][3 * x0 + k];
                        continue;
                    }
                    const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
                    o = static_cast<unsigned char>(static_cast<int>(
                        w00 * s->m_lpRows[y0][3 * x0 + k] + w10 * s->m_lpRows[y0][3 * x1 + k] +
                        w01 * s->m_lpRows[y1][3 * x0 + k] + w11 * s->m_lpRows[y1][3 * x1 + k]));
                }
            }
        }
        return 1;
    });
}

int CImageScale::ResizeImage(CRawImage* image, double factor) {
    // Factor 1 counts as success before the image is even looked at, so null or an unsupported
    // depth also returns 1 here.
    if (factor == 1) return 1;
    if (!image || image->IsEmpty()) return 0;
    const int bits = image->m_nBitCount;
    if (bits != 8 && bits != 24) return 0;
    int W2, H2;
    // Sides are rounded to the nearest integer here, unlike in ResizeImageEx, so the two can
    // differ by one pixel for the same input.
    if (!ScaledSide(image->m_nWidth, factor, true, W2) || !ScaledSide(image->m_nHeight, factor, true, H2)) return 0;
    CRawImage out;
    if (!out.Init(W2, H2, bits, 300)) return 0;
    std::vector<pxgeom::ScaleTap> cols(static_cast<size_t>(W2)), rows(static_cast<size_t>(H2));
    // Positions follow the factor itself, not the ratio of the rounded sides; FactorTaps clamps
    // whatever that puts past the edge.
    pxgeom::FactorTaps(cols.data(), W2, image->m_nWidth, factor);
    pxgeom::FactorTaps(rows.data(), H2, image->m_nHeight, factor);
    pxgeom::FixedBilinear(image->m_lpRows, bits / 8, out.m_lpRows, cols.data(), W2, rows.data(), H2);
    // The result is built in a separate image because FixedBilinear still reads source rows while
    // it writes. The failure returns above leave the image unchanged.
    image->Copy(&out);
    return 1;
}

int CImageScale::ResizeImageEx(unsigned char** srcRows, int width, int height, int bitCount, unsigned char** outRows,
                               double factor) {
    if (factor == 1) return 1;
    if (bitCount != 8 && bitCount != 24) return 0;
    if (!srcRows || !outRows || width <= 0 || height <= 0) return 0;
    int W2, H2;
    if (!ScaledSide(width, factor, false, W2) || !ScaledSide(height, factor, false, H2)) return 0;
    std::vector<pxgeom::ScaleTap> cols(static_cast<size_t>(W2)), rows(static_cast<size_t>(H2));
    pxgeom::FactorTaps(cols.data(), W2, width, factor);
    pxgeom::FactorTaps(rows.data(), H2, height, factor);
    pxgeom::FixedBilinear(srcRows, bitCount / 8, outRows, cols.data(), W2, rows.data(), H2);
    return 1;
}

namespace {

// Box average of one line of packed pixels read with stride `step`.
void BoxLine(const uint32_t* src, int step, int length, uint32_t* dst, int dstStep, int outLength, double factor) {
    // Each output pixel covers 1 / factor source pixels, and each source pixel counts by the
    // length of its overlap. With factor 0.4 the span is 2.5, so k = 1 covers 2.5 to 5: pixel 2
    // weighs 0.5, pixels 3 and 4 weigh 1 each, and the sum is divided by 2.5.
    const double span = 1.0 / factor;
    for (int k = 0; k < outLength; ++k) {
        const double a = k * span;
        double b = (k + 1) * span;
        if (b > length) b = length;
        double sum[3] = {0, 0, 0}, weight = 0;
        int last = static_cast<int>(a);
        for (int i = static_cast<int>(a); i < length && i < b; ++i) {
            const double lo = i > a ? i : a;
            const double hi = i + 1 < b ? i + 1 : b;
            const double w = hi - lo;
            if (w <= 0) continue;
            const uint32_t p = src[static_cast<size_t>(i) * static_cast<size_t>(step)];
            sum[0] += w * ((p >> 16) & 0xFF);
            sum[1] += w * ((p >> 8) & 0xFF);
            sum[2] += w * (p & 0xFF);
            weight += w;
            // Remembers the last pixel that contributed, since the top byte is taken from it
            // unaveraged; only the three lower bytes are blended.
            last = i;
        }
        // If rounding puts the start at or past the end of the line, no pixel contributes, and
        // this keeps the read below inside the line.
        if (last >= length) last = length - 1;
        uint32_t out = src[static_cast<size_t>(last) * static_cast<size_t>(step)] & 0xFF000000u;
        if (weight > 0) {
            for (int c = 0; c < 3; ++c) {
                int v = static_cast<int>(sum[c] / weight + 0.5);
                if (v > 255) v = 255;
                // Shifts of 16, 8 and 0 put each channel back where it was read from.
                out |= static_cast<uint32_t>(v) << (16 - 8 * c);
            }
        }
        dst[static_cast<size_t>(k) * static_cast<size_t>(dstStep)] = out;
    }
}

bool BoxLength(int length, double factor, int& out) {
    // The negated test refuses NaN along with zero and negative factors, which would make the 1 /
    // factor span in BoxLine meaningless.
    if (length <= 0 || !(factor > 0)) return false;
    return ScaledSide(length, factor, false, out);
}

}  // namespace

// Rows are stored without gaps, width pixels apart in src and trunc(width * factor) apart in dst,
// so dst must hold rows times that many pixels. Bad arguments return silently with dst untouched.
void CImageScale::hscale(const uint32_t* src, uint32_t* dst, int width, int rows, double factor) {
    int outW;
    if (!src || !dst || rows <= 0 || !BoxLength(width, factor, outW)) return;
    for (int r = 0; r < rows; ++r)
        BoxLine(src + static_cast<size_t>(r) * static_cast<size_t>(width), 1, width,
                dst + static_cast<size_t>(r) * static_cast<size_t>(outW), 1, outW, factor);
}

void CImageScale::vscale(const uint32_t* src, uint32_t* dst, int columns, int height, double factor) {
    int outH;
    if (!src || !dst || columns <= 0 || !BoxLength(height, factor, outH)) return;
    // Neighbours in a column lie columns pixels apart, so that is the stride on both sides. To
    // resize both axes, the output of hscale can be passed here with its new width as columns.
    for (int c = 0; c < columns; ++c) BoxLine(src + c, columns, height, dst + c, columns, outH, factor);
}
