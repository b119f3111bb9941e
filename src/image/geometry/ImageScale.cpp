/*
 * Resamples 1, 8 and 24-bit images, and packed 32-bit pixel buffers, by a factor. The CImageScale
 * methods taking two scales size the destination and then sample in floating point, while
 * ResizeImage and ResizeImageEx build tap tables with FactorTaps and hand them to FixedBilinear,
 * which works in integers with weights out of 2048. FixedBilinear picks between blending rows
 * first and interpolating rows first; both orders give the same integers, with or without AVX2.
 * hscale and vscale are separate box averages along one axis each.
 */
#include "image/geometry/ImageScale.h"

#include <climits>
#include <utility>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/core/BitPixels.h"
#include "image/core/OperatorRule.h"
#include "image/core/RawImage.h"
#include "image/geometry/GeomSimd.h"

namespace pxgeom {

// Converting a double outside the int range is undefined in C++, so NaN becomes 0 and larger
// magnitudes saturate; 3.9 gives 3 and -0.5 gives 0.
int32_t TruncToInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Output i reads source position i / factor: i0 is the pixel at or before it, i1 the next one, and
// w the share of i1 out of 2048. With factor 2 and 4 source pixels, i = 3 lies at 1.5 and gives
// taps 1 and 2 with w = 1024. As the fraction stays below 1, w never exceeds 2047.
void FactorTaps(ScaleTap* taps, int count, int sourceLength, double factor) {
    const int last = sourceLength - 1;
    for (int i = 0; i < count; ++i) {
        const double t = i / factor;
        int x0 = TruncToInt(t);
        double frac = t - x0;
        // Written as a negation so that NaN is caught as well.
        if (!(frac >= 0)) frac = 0;
        if (frac >= 1) frac = 0;
        int x1 = x0 + 1;
        // Clamping comes after the fraction is taken. With factor 2 and 4 source pixels, i = 7
        // lies at 3.5, both taps become 3, and whatever the weight, the blend returns pixel 3
        // unchanged.
        if (x0 > last) x0 = last;
        if (x1 > last) x1 = last;
        if (x0 < 0) x0 = 0;
        if (x1 < 0) x1 = 0;
        taps[i].i0 = x0;
        taps[i].i1 = x1;
        taps[i].w = TruncToInt(frac * 2048);
    }
}

namespace {

// Per output column: byte offsets of the two source pixels and weights.
struct HTap {
    // The offsets index bytes of a source row and equally the uint32_t values of a blended row,
    // which holds one value per source byte.
    int32_t o0;
    int32_t o1;
    // wL + wR is 2048; the later shift by 22 depends on it.
    uint32_t wL;
    uint32_t wR;
};

// One source row interpolated horizontally: wL * left + wR * right for each
// output byte (at most 2048 * 255).
void HorizontalPass(const unsigned char* src, int B, const HTap* taps, int outWidth, uint32_t* out) {
    if (B == 1) {
        for (int i = 0; i < outWidth; ++i) {
            const HTap& t = taps[i];
            out[i] = t.wL * src[t.o0] + t.wR * src[t.o1];
        }
        return;
    }
    // Anything but B == 1 is handled as three channels, so only 8 and 24-bit rows may come here.
    for (int i = 0; i < outWidth; ++i, out += 3) {
        const HTap& t = taps[i];
        const unsigned char* l = src + t.o0;
        const unsigned char* r = src + t.o1;
        out[0] = t.wL * l[0] + t.wR * r[0];
        out[1] = t.wL * l[1] + t.wR * r[1];
        out[2] = t.wL * l[2] + t.wR * r[2];
    }
}

#ifdef PX_GEOM_AVX2
// The horizontal step of a 24-bit reduction with SSE4.1 / SSSE3 operations
// (built for the AVX2 processors): each output pixel is two four-lane loads
// (three channels and one spare lane) from the blended row, weighted,
// shifted and packed; four pixels make twelve bytes. v must hold three
// readable values past the last tap. Returns the pixels done; the caller
// finishes the row.
// The vertical step: v[k] = g a[k] + f b[k] for n bytes, sixteen at a time
// as pairs of 16-bit products summed into 32 bits. Returns the bytes done.
PX_GEOM_AVX2_FN size_t VerticalBlendAvx2(const unsigned char* a, const unsigned char* b, uint32_t g, uint32_t f,
                                         size_t n, uint32_t* v) {
    // Each 32-bit lane holds g in its low word and f in its high word, matching the (a, b) word
    // pairs made below. With g = 1536, f = 512, a = 100 and b = 200 a lane becomes 153600 + 102400
    // = 256000, which is 125 * 2048.
    const __m256i weights = _mm256_set1_epi32(static_cast<int32_t>((f << 16) | g));
    size_t k = 0;
    for (; k + 16 <= n; k += 16) {
        const __m256i a16 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k)));
        const __m256i b16 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k)));
        // The unpacks work within 128-bit halves: lo gets bytes 0-3 and 8-11, hi gets 4-7 and
        // 12-15. The two permutes below join the low halves and then the high halves, which
        // restores the order.
        const __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(a16, b16), weights);
        const __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(a16, b16), weights);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + k), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + k + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    return k;
}

PX_GEOM_AVX2_FN int HorizontalColourAvx2(const uint32_t* v, const HTap* taps, int outWidth, unsigned char* out) {
    // Drops every fourth byte, the spare lane, and fills the last four with zeros. Those zeros
    // land on the next pixels and are overwritten later, so pixels must be written left to right.
    // A width of 10 does 8 pixels here and leaves 2 to the caller.
    const __m128i squeeze = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int i = 0;
    // Sixteen-byte stores: stop while four bytes of room remain.
    for (; i + 6 <= outWidth; i += 4, out += 12) {
        __m128i r[4];
        for (int k = 0; k < 4; ++k) {
            const HTap& t = taps[i + k];
            const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + t.o0));
            const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + t.o1));
            const __m128i sum = _mm_add_epi32(_mm_mullo_epi32(l, _mm_set1_epi32(static_cast<int32_t>(t.wL))),
                                              _mm_mullo_epi32(h, _mm_set1_epi32(static_cast<int32_t>(t.wR))));
            // Both weight pairs sum to 2^11, so the total scale is 2^22. The largest sum, 255 *
            // 2^22, is below 2^31, and the result fits a byte without saturating in the packs.
            r[k] = _mm_srli_epi32(sum, 22);
        }
        const __m128i words = _mm_packus_epi16(_mm_packus_epi32(r[0], r[1]), _mm_packus_epi32(r[2], r[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(words, squeeze));
    }
    return i;
}

// Four output bytes of a row (of one gray pixel each, or of the channels of
// colour pixels): the source bytes they read lie within the sixteen from
// base, shuffled into (left, right) word pairs for one multiply-add with
// their weights.
struct ByteQuad {
    // A shuffle index of -1 writes a zero byte, which widens each selected source byte to a 16-bit
    // word.
    int32_t base;
    int8_t shuffle[16];
    int16_t weights[8];
};

// Quads for the first count / 4 * 4 of count output bytes (one tap each)
// of rows with `readable` bytes; false when four bytes read more than
// sixteen or a row is shorter than that.
bool ByteQuads(const HTap* taps, size_t count, int readable, std::vector<ByteQuad>& quads) {
    // The sixteen-byte load would run past the end of a shorter row.
    if (readable < 16) return false;
    quads.resize(count / 4);
    for (size_t q = 0; q < quads.size(); ++q) {
        const HTap* t = taps + 4 * q;
        ByteQuad& g = quads[q];
        // Near the row's end the base moves back so that the load stops at the last readable byte:
        // with 20 readable bytes and an offset of 18, base is 4 and the shuffle index 14.
        g.base = t[0].o0 < readable - 16 ? t[0].o0 : readable - 16;
        for (int k = 0; k < 4; ++k) {
            const int32_t l = t[k].o0 - g.base, r = t[k].o1 - g.base;
            // A gray reduction by 0.25 fits, as its offsets run from 0 to 13; one by 0.125 reaches
            // offset 16 in its third pixel and fails. An index can be negative too: enlarging
            // colour by 2, output byte 8 reads offset 5 and byte 9 offset 3, which is -2 from the
            // base. One failing quad rejects the whole table.
            if (l < 0 || l > 15 || r < 0 || r > 15) return false;
            g.shuffle[4 * k] = static_cast<int8_t>(l);
            g.shuffle[4 * k + 1] = -1;
            g.shuffle[4 * k + 2] = static_cast<int8_t>(r);
            g.shuffle[4 * k + 3] = -1;
            g.weights[2 * k] = static_cast<int16_t>(t[k].wL);
            g.weights[2 * k + 1] = static_cast<int16_t>(t[k].wR);
        }
    }
    return true;
}

PX_GEOM_AVX2_FN inline __m128i Half(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

// a goes to the low half and b to the high half, so the results of quad a are stored first.
PX_GEOM_AVX2_FN inline __m256i Halves(const void* a, const void* b) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(Half(a)), Half(b), 1);
}

// HorizontalPass of a row for the bytes the quads cover: bytes and weights
// fit 16 bits, so each pair is one exact multiply-add.
PX_GEOM_AVX2_FN void HorizontalBytesAvx2(const unsigned char* src, const ByteQuad* quads, size_t count, uint32_t* out) {
    size_t q = 0;
    for (; q + 2 <= count; q += 2, out += 8) {
        const ByteQuad& a = quads[q];
        const ByteQuad& b = quads[q + 1];
        // The shuffle cannot cross the 128-bit halves, which is what lets two quads with unrelated
        // bases share one register.
        const __m256i pairs = _mm256_shuffle_epi8(Halves(src + a.base, src + b.base), Halves(a.shuffle, b.shuffle));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_madd_epi16(pairs, Halves(a.weights, b.weights)));
    }
    // An odd last quad is done alone with 128-bit operations, so nothing is written past the 4 *
    // count values of out.
    if (q < count) {
        const ByteQuad& a = quads[q];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_madd_epi16(_mm_shuffle_epi8(Half(src + a.base), Half(a.shuffle)), Half(a.weights)));
    }
}

// u and l hold horizontal sums of at most 2048 * 255; weighted again and added they stay under
// 2^31, so the 32-bit products are exact.
PX_GEOM_AVX2_FN inline __m256i VerticalEight(const uint32_t* u, const uint32_t* l, __m256i g, __m256i f) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l));
    return _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(a, g), _mm256_mullo_epi32(b, f)), 22);
}

// The vertical step of the row-first order: out[i] = (g u[i] + f l[i]) >> 22,
// thirty-two bytes at a time; the sum stays below 2^31. Returns the bytes done.
PX_GEOM_AVX2_FN size_t VerticalRowsAvx2(const uint32_t* u, const uint32_t* l, uint32_t g, uint32_t f, size_t n,
                                        unsigned char* out) {
    const __m256i gv = _mm256_set1_epi32(static_cast<int32_t>(g)), fv = _mm256_set1_epi32(static_cast<int32_t>(f));
    // The packs work per 128-bit half and leave the four-byte groups in the order 0, 2, 4, 6, 1,
    // 3, 5, 7; this permutation puts them back in sequence.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    size_t k = 0;
    for (; k + 32 <= n; k += 32) {
        const __m256i lo = _mm256_packus_epi32(VerticalEight(u + k, l + k, gv, fv),
                                               VerticalEight(u + k + 8, l + k + 8, gv, fv));
        const __m256i hi = _mm256_packus_epi32(VerticalEight(u + k + 16, l + k + 16, gv, fv),
                                               VerticalEight(u + k + 24, l + k + 24, gv, fv));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                            _mm256_permutevar8x32_epi32(_mm256_packus_epi16(lo, hi), order));
    }
    return k;
}
#endif

}  // namespace

// Separable form of the four-weight blend: (2048 - fy) * (wL UL + wR UR) +
// fy * (wL LL + wR LR) equals wL * ((2048 - fy) UL + fy LL) + wR * (...),
// the same integer in either order. Each source row is interpolated once
// and reused, through byte shuffles where they can gather the pixels;
// reductions they cannot serve blend the two source rows first
// (contiguous, and once per output row).
void FixedBilinear(unsigned char* const* srcRows, int B, unsigned char* const* outRows, const ScaleTap* cols,
                   int outWidth, const ScaleTap* rows, int outHeight) {
    if (outWidth <= 0 || outHeight <= 0) return;
    // Output bytes per row. The row-first path treats each of them as one value, so its vertical
    // step needs no notion of channels.
    const size_t n = static_cast<size_t>(outWidth) * static_cast<size_t>(B);
    std::vector<HTap> taps(static_cast<size_t>(outWidth));
    int maxByte = 0;
    for (int i = 0; i < outWidth; ++i) {
        HTap& t = taps[static_cast<size_t>(i)];
        t.o0 = cols[i].i0 * B;
        t.o1 = cols[i].i1 * B;
        t.wR = static_cast<uint32_t>(cols[i].w);
        t.wL = 2048 - t.wR;
        if (t.o0 > maxByte) maxByte = t.o0;
        if (t.o1 > maxByte) maxByte = t.o1;
    }
    // Source positions grow with the output row, so the last output row holds the highest source
    // row in use.
    const int lastRow = rows[outHeight - 1].i1 > rows[outHeight - 1].i0 ? rows[outHeight - 1].i1 : rows[outHeight - 1].i0;

    // Counts only the bytes up to the furthest tap, which need not be the full source row.
    // Blending and the shuffled loads are both bounded by it.
    const size_t rowBytes = static_cast<size_t>(maxByte) + static_cast<size_t>(B);
#ifdef PX_GEOM_AVX2
    const bool avx2 = HasAvx2();
    // The shuffled rows take one tap per output byte.
    std::vector<HTap> byteTaps;
    // Repeats each pixel's tap for its three channels with the offsets moved by 0, 1 and 2, so
    // colour bytes can be treated like gray pixels.
    if (avx2 && B == 3) {
        byteTaps.resize(n);
        for (size_t i = 0; i < n; ++i) {
            byteTaps[i] = taps[i / 3];
            byteTaps[i].o0 += static_cast<int32_t>(i % 3);
            byteTaps[i].o1 += static_cast<int32_t>(i % 3);
        }
    }
    const HTap* perByte = B == 1 ? taps.data() : byteTaps.data();
    std::vector<ByteQuad> quads;
    // Filling the quads is part of this test; they are only valid when it comes out true.
    const bool shuffled = avx2 && ByteQuads(perByte, n, static_cast<int>(rowBytes), quads);
#else
    const bool shuffled = false;
#endif

    // Fewer output rows than source rows in use means a vertical reduction. Going from 100 rows to
    // 50, the last row reads up to source row 99, and 50 <= 99 picks this path: one vertical blend
    // per output row instead of interpolating up to two source rows. Going from 100 to 200, the
    // test is 200 <= 99 and the row-first path below reuses its rows.
    if (outHeight <= lastRow && !shuffled) {
        // Three spare values for the four-lane loads of the last pixel.
        std::vector<uint32_t> blend(rowBytes + 3);
        for (int y = 0; y < outHeight; ++y) {
            const uint32_t fy = static_cast<uint32_t>(rows[y].w), gy = 2048 - fy;
            const unsigned char* a = srcRows[rows[y].i0];
            const unsigned char* b = srcRows[rows[y].i1];
            uint32_t* v = blend.data();
            // Weights and bytes fit 16 bits: widening multiplies vectorise.
            const int16_t g16 = static_cast<int16_t>(gy), f16 = static_cast<int16_t>(fy);
            size_t k = 0;
#ifdef PX_GEOM_AVX2
            if (avx2) k = VerticalBlendAvx2(a, b, gy, fy, rowBytes, v);
#endif
            // Carries on where the vector code stopped, for up to 15 values, or does the whole row
            // when k is still 0.
            for (; k < rowBytes; ++k)
                v[k] = static_cast<uint32_t>(int32_t{g16} * int16_t{a[k]} + int32_t{f16} * int16_t{b[k]});
            unsigned char* out = outRows[y];
            if (B == 1) {
                for (int i = 0; i < outWidth; ++i) {
                    const HTap& t = taps[static_cast<size_t>(i)];
                    // The shift removes both 11-bit weights at once, so the value is truncated,
                    // not rounded.
                    const uint32_t r = (t.wL * v[t.o0] + t.wR * v[t.o1]) >> 22;
                    out[i] = static_cast<unsigned char>(r > 255 ? 255 : r);
                }
            } else {
                int i = 0;
#ifdef PX_GEOM_AVX2
                if (avx2 && B == 3) {
                    i = HorizontalColourAvx2(v, taps.data(), outWidth, out);
                    // The callee advanced only its own copy of out, so the pointer has to be moved
                    // past the pixels already done before the plain loop goes on.
                    out += 3 * i;
                }
#endif
                for (; i < outWidth; ++i, out += 3) {
                    const HTap& t = taps[static_cast<size_t>(i)];
                    const uint32_t* l = v + t.o0;
                    const uint32_t* r = v + t.o1;
                    for (int c = 0; c < 3; ++c) {
                        const uint32_t q = (t.wL * l[c] + t.wR * r[c]) >> 22;
                        out[c] = static_cast<unsigned char>(q > 255 ? 255 : q);
                    }
                }
            }
        }
        return;
    }

    auto horizontal = [&](const unsigned char* src, uint32_t* out) {
#ifdef PX_GEOM_AVX2
        if (shuffled) {
            HorizontalBytesAvx2(src, quads.data(), quads.size(), out);
            // Up to three bytes can remain. Five colour pixels are 15 bytes: three quads do 12,
            // and the last 3 go through the one-byte pass, which suits colour because perByte has
            // an offset for each channel.
            const size_t done = 4 * quads.size();
            HorizontalPass(src, 1, perByte + done, static_cast<int>(n - done), out + done);
            return;
        }
#endif
        HorizontalPass(src, B, taps.data(), outWidth, out);
    };
    std::vector<uint32_t> bufA(n), bufB(n);
    uint32_t* upper = bufA.data();
    uint32_t* lower = bufB.data();
    // Row indices are never negative, so -1 forces both buffers to be filled for the first output
    // row.
    int upperRow = -1, lowerRow = -1;
    for (int y = 0; y < outHeight; ++y) {
        const int r0 = rows[y].i0, r1 = rows[y].i1;
        if (r0 != upperRow) {
            // Moving down one source row turns the old lower row into the new upper one. Enlarging
            // by 2, output rows 0 and 1 use source rows 0 and 1; at output row 2 the buffers swap
            // and only source row 2 is interpolated.
            if (r0 == lowerRow) {
                std::swap(upper, lower);
                std::swap(upperRow, lowerRow);
            } else {
                horizontal(srcRows[r0], upper);
                upperRow = r0;
            }
        }
        if (r1 != lowerRow) {
            // Happens where both taps are the same row, as after clamping at the bottom edge. The
            // values are copied because upper and lower must remain separate buffers for later
            // swaps.
            if (r1 == upperRow) {
                std::memcpy(lower, upper, n * sizeof(uint32_t));
            } else {
                horizontal(srcRows[r1], lower);
            }
            lowerRow = r1;
        }
        const uint32_t fy = static_cast<uint32_t>(rows[y].w), gy = 2048 - fy;
        unsigned char* out = outRows[y];
        size_t i = 0;
#ifdef PX_GEOM_AVX2
        if (avx2) i = VerticalRowsAvx2(upper, lower, gy, fy, n, out);
#endif
        for (; i < n; ++i) {
            const uint32_t v = (gy * upper[i] + fy * lower[i]) >> 22;
            out[i] = static_cast<unsigned char>(v > 255 ? 255 : v);
        }
    }
}

// The direct form of FixedBilinear: all four products are summed in 64 bits before one shift, with
// nothing cached between rows, so it gives the same values more slowly. With both weights at 1024
// and neighbours 10, 20, 30 and 40, each product is scaled by 2^20 and the result is 100 * 2^20 >>
// 22 = 25.
void FixedBilinearPlain(unsigned char* const* srcRows, int B, unsigned char* const* outRows, const ScaleTap* cols,
                        int outWidth, const ScaleTap* rows, int outHeight) {
    for (int y = 0; y < outHeight; ++y) {
        const unsigned char* upper = srcRows[rows[y].i0];
        const unsigned char* lower = srcRows[rows[y].i1];
        const int64_t fy = rows[y].w, gy = 2048 - fy;
        for (int x = 0; x < outWidth; ++x) {
            const int64_t wR = cols[x].w, wL = 2048 - wR;
            const int l = cols[x].i0 * B, r = cols[x].i1 * B;
            for (int c = 0; c < B; ++c) {
                const int64_t v = (wL * gy * upper[l + c] + wR * gy * upper[r + c] + wL * fy * lower[l + c] +
                                   wR * fy * lower[r + c]) >> 22;
                outRows[y][x * B + c] = static_cast<unsigned char>(v > 255 ? 255 : v);
            }
        }
    }
}

}  // namespace pxgeom

namespace {

// trunc(side x factor) (or trunc(0.5 + side x factor)) as a usable size.
bool ScaledSide(int side, double factor, bool rounded, int& out) {
    // 101 * 0.5 is 50.5, which gives 50, or 51 when rounded. The negated comparison below turns
    // away NaN along with negative sizes, and the upper limit keeps the cast within int.
    const double v = rounded ? 0.5 + side * factor : side * factor;
    if (!(v >= 0) || v >= 2147483647.0) return false;
    out = static_cast<int>(v);
    return true;
}

// Sides are truncated here, unlike in ResizeImage, and the destination gets 300 dpi whatever the
// source had.
bool PrepareDestination(const CRawImage* src, CRawImage* dst, double xScale, double yScale, int bits) {
    int w, h;
    if (!ScaledSide(src->m_nWidth, xScale, false, w) || !ScaledSide(src->m_nHeight, yScale, false, h)) return false;
    return dst->Init(w, h, bits, 300) != 0;
}

// The source position of one destination pixel and its bilinear
// neighbours (the last column and row are their own right and lower ones).
struct Sample {
    // fx and fy are the shares of x1 and y1, from 0 up to but not including 1.
    int x0, x1, y0, y1;
    double fx, fy;
};

// Calls fn(x, y, sample) for every destination pixel whose source position
// lies inside the source; the others are left as they are.
template <typename Fn>
void ForEachSample(const CRawImage* s, const CRawImage* d, double xScale, double yScale, Fn fn) {
    const int W = s->m_nWidth, H = s->m_nHeight;
    Sample p;
    for (int y = 0; y < d->m_nHeight; ++y) {
        const double sy = y / yScale;
        // The comparison is negated so that NaN, which 0 / 0 produces, is skipped too.
        if (!(sy >= 0 && sy < H)) continue;
        p.y0 = static_cast<int>(sy);
        p.y1 = p.y0 < H - 1 ? p.y0 + 1 : p.y0;
        p.fy = sy - p.y0;
        for (int x = 0; x < d->m_nWidth; ++x) {
            // With xScale = 2, x = 5 maps to 2.5: x0 = 2, x1 = 3 and fx = 0.5. In a source 3 wide
            // x1 would be 2 as well, and the two weights fall on one pixel.
            const double sx = x / xScale;
            if (!(sx >= 0 && sx < W)) continue;
            p.x0 = static_cast<int>(sx);
            p.x1 = p.x0 < W - 1 ? p.x0 + 1 : p.x0;
            p.fx = sx - p.x0;
            fn(x, y, p);
        }
    }
}


// A reduction written over its own rows, so that no image is made per call
// (the buffer keeps its size). Output row y ends before source row y + 1
// begins, and later output rows read only source rows y + 1 on, as a
// factor below 1 places output row y at source row y or later; each output
// row is written only after its two source rows have been read.
void ReduceInPlace(CRawImage* image, int W2, int H2, const pxgeom::ScaleTap* cols, const pxgeom::ScaleTap* rows) {
    const int B = image->m_nBitCount / 8;
    const size_t used = static_cast<size_t>(W2) * static_cast<size_t>(B);
    // Rows are padded to a multiple of four bytes: a gray width of 5 takes 8. For a reduction this
    // cannot exceed a source stride padded in the same way, so the output never gets ahead of the
    // rows still to be read.
    const size_t line = (used + 3) / 4 * 4;
    std::vector<unsigned char*> out(static_cast<size_t>(H2));
    for (int r = 0; r < H2; ++r) out[static_cast<size_t>(r)] = image->m_lpBits + static_cast<size_t>(r) * line;
    pxgeom::FixedBilinear(image->m_lpRows, B, out.data(), cols, W2, rows, H2);
    // The row pointers are switched only now, because FixedBilinear reads the source through
    // image->m_lpRows until its last row. Clearing the padding waits for the same reason.
    for (int r = 0; r < H2; ++r) {
        image->m_lpRows[r] = out[static_cast<size_t>(r)];
        std::memset(image->m_lpRows[r] + used, 0, line - used);
    }
    // No Init runs on this path, so size, stride and resolution have to be brought in line with
    // the new rows by hand.
    image->m_nWidth = W2;
    image->m_nHeight = H2;
    image->m_nLineBytes = static_cast<int32_t>(line);
    image->m_nKind = 1;
    image->m_nXDpi = 300;
    image->m_nYDpi = 300;
    image->m_nLightType = LIGHT_VISIBLE;
}

// Runs fn(src, dst) on a copy when both are the same image.
template <typename Fn>
int Separate(CRawImage* src, CRawImage* dst, Fn fn) {
    // Each fn prepares dst before it reads src, so one object cannot play both parts. The fns may
    // therefore rely on s and d being different images.
    if (src != dst) return fn(src, dst);
    return RunFromCopy(*src, [&](CRawImage& copy) { return fn(&copy, dst); });
}

}  // namespace

CImageScale::~CImageScale() {}

int CImageScale::ImageScale(CRawImage* src, CRawImage* dst, double xScale, double yScale, bool bilinear) {
    if (!src || !dst) return 0;
    // The depth alone picks the method; depths other than 1, 8 and 24 give 0 and leave dst alone.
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
        ForEachSample(s, d, xScale, yScale, [&](int x, int y, const Sample& p) {
            const unsigned char* r0 = s->m_lpRows[p.y0];
            const unsigned char* r1 = s->m_lpRows[p.y1];
            bool black;
            if (!bilinear) {
                black = pxbits::Black(r0, p.x0);
            } else {
                const double fx = p.fx, fy = p.fy;
                // v is the black share of the four neighbours, between 0 and 1.
                const double v = (1 - fx) * (1 - fy) * pxbits::Black(r0, p.x0) +
                                 fx * (1 - fy) * pxbits::Black(r0, p.x1) +
                                 (1 - fx) * fy * pxbits::Black(r1, p.x0) + fx * fy * pxbits::Black(r1, p.x1);
                // The low threshold favours black and so keeps thin strokes. Half way between four
                // pixels, one black neighbour gives 0.25 and the result is black; with fx = fy =
                // 0.25 and only the far diagonal one black, v is 0.0625 and it is white.
                black = v > 0.2;
            }
            unsigned char* out = d->m_lpRows[y];
            pxbits::Put(out, x, black);
        });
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
            // Positions come from a single-precision multiplication by the reciprocal, not the
            // double division used in ForEachSample. The two can land on different pixels near a
            // boundary, so exchanging them may change the output.
            std::vector<int> col(static_cast<size_t>(W2)), row(static_cast<size_t>(H2));
            for (int x = 0; x < W2; ++x) {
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
        ForEachSample(s, d, xScale, yScale, [&](int x, int y, const Sample& p) {
            const unsigned char* r0 = s->m_lpRows[p.y0];
            const unsigned char* r1 = s->m_lpRows[p.y1];
            const double fx = p.fx, fy = p.fy;
            const double v = (1 - fx) * (1 - fy) * r0[p.x0] + fx * (1 - fy) * r0[p.x1] + (1 - fx) * fy * r1[p.x0] +
                             fx * fy * r1[p.x1];
            // The ends are pulled outwards and the rest truncated: 0.9 becomes 0, 254.3 becomes
            // 255 and 253.9 becomes 253.
            d->m_lpRows[y][x] = v < 1 ? 0 : v > 254 ? 255 : static_cast<unsigned char>(static_cast<int>(v));
        });
        return 1;
    });
}

// Nearest pixels through a table of byte offsets with the row pointers
// hoisted; columns outside the source (a run at the right end, as the
// positions only grow) are left as they are. Bilinear scaling is the plain
// code's.
int CImageScale::TrueColorImgScaleEx(CRawImage* src, CRawImage* dst, double xScale, double yScale, bool bilinear) {
    // Passed on before the checks below, because the callee makes the same ones itself.
    if (bilinear) return pxgeom::TrueColorScalePlain(src, dst, xScale, yScale, bilinear);
    if (!src || !dst || src->IsEmpty() || src->m_nBitCount != 24) return 0;
    return Separate(src, dst, [&](CRawImage* s, CRawImage* d) {
        if (!PrepareDestination(s, d, xScale, yScale, 24)) return 0;
        const int W = s->m_nWidth, H = s->m_nHeight;
        const int W2 = d->m_nWidth, H2 = d->m_nHeight;
        std::vector<int32_t> offsets(static_cast<size_t>(W2));
        int inside = 0;
        for (int x = 0; x < W2; ++x) {
            const double sx = x / xScale;
            if (!(sx >= 0 && sx < W)) {
                offsets[static_cast<size_t>(x)] = -1;
                continue;
            }
            offsets[static_cast<size_t>(x)] = 3 * static_cast<int>(sx);
            // Counts the unbroken run of valid columns from the left; after the first gap inside
            // stays behind x and stops growing.
            if (inside == x) ++inside;
        }
        // The copy loop below tests no offsets, so it is right only if every valid column belongs
        // to that first run. Otherwise the plain code, which checks each column, redoes the work;
        // s and d already differ, so it makes no further copy.
        for (int x = inside; x < W2; ++x)
            if (offsets[static_cast<size_t>(x)] >= 0) return pxgeom::TrueColorScalePlain(s, d, xScale, yScale, false);
        const int32_t* off = offsets.data();
        for (int y = 0; y < H2; ++y) {
            const double sy = y / yScale;
            if (!(sy >= 0 && sy < H)) continue;
            // __restrict promises that the two rows do not overlap, which Separate makes possible
            // by never passing the same image twice.
            const unsigned char* __restrict r0 = s->m_lpRows[static_cast<int>(sy)];
            unsigned char* __restrict out = d->m_lpRows[y];
            for (int x = 0; x < inside; ++x) std::memcpy(out + 3 * x, r0 + off[x], 3);
        }
        return 1;
    });
}

int pxgeom::TrueColorScalePlain(CRawImage* src, CRawImage* dst, double xScale, double yScale, bool bilinear) {
    if (!src || !dst || src->IsEmpty() || src->m_nBitCount != 24) return 0;
    return Separate(src, dst, [&](CRawImage* s, CRawImage* d) {
        if (!PrepareDestination(s, d, xScale, yScale, 24)) return 0;
        const int W = s->m_nWidth, H = s->m_nHeight;
        const int W2 = d->m_nWidth, H2 = d->m_nHeight;
        // Per column: left and right byte offsets (-1: outside) and fraction.
        std::vector<int> left(static_cast<size_t>(W2)), right(static_cast<size_t>(W2));
        std::vector<double> fxs(static_cast<size_t>(W2));
        // Everything that depends on x alone is worked out once here and reused for each row.
        // Columns outside the source keep zeros in right and fxs, which are not read because left
        // is tested first.
        for (int x = 0; x < W2; ++x) {
            const double sx = x / xScale;
            const size_t i = static_cast<size_t>(x);
            if (!(sx >= 0 && sx < W)) {
                left[i] = -1;
                continue;
            }
            const int x0 = static_cast<int>(sx);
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
            // The last source row is its own lower neighbour, so the read stays inside the image.
            const unsigned char* r1 = s->m_lpRows[y0 < H - 1 ? y0 + 1 : y0];
            const double fy = sy - y0;
            for (int x = 0; x < W2; ++x) {
                const size_t i = static_cast<size_t>(x);
                if (left[i] < 0) continue;
                const double fx = fxs[i];
                // The four weights add up to 1: fx = 0.25 and fy = 0.5 give 0.375, 0.125, 0.375
                // and 0.125. The sum is truncated for each channel, so 199.7 is stored as 199.
                const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
                const unsigned char* a = r0 + left[i];
                const unsigned char* b = r0 + right[i];
                const unsigned char* c = r1 + left[i];
                const unsigned char* e = r1 + right[i];
                for (int k = 0; k < 3; ++k)
                    out[3 * x + k] =
                        static_cast<unsigned char>(static_cast<int>(w00 * a[k] + w10 * b[k] + w01 * c[k] + w11 * e[k]));
            }
        }
        return 1;
    });
}

// Uses the same positions, weights and truncation as TrueColorScalePlain, but goes through
// ForEachSample, which works out the column position again for each pixel.
int CImageScale::TrueColorImgScale(CRawImage* src, CRawImage* dst, double xScale, double yScale, bool bilinear) {
    if (!src || !dst || src->IsEmpty() || src->m_nBitCount != 24) return 0;
    return Separate(src, dst, [&](CRawImage* s, CRawImage* d) {
        if (!PrepareDestination(s, d, xScale, yScale, 24)) return 0;
        ForEachSample(s, d, xScale, yScale, [&](int x, int y, const Sample& p) {
            const unsigned char* r0 = s->m_lpRows[p.y0];
            const unsigned char* r1 = s->m_lpRows[p.y1];
            const double fx = p.fx, fy = p.fy;
            const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
            for (int k = 0; k < 3; ++k) {
                unsigned char& o = d->m_lpRows[y][3 * x + k];
                if (!bilinear)
                    o = r0[3 * p.x0 + k];
                else
                    o = static_cast<unsigned char>(static_cast<int>(w00 * r0[3 * p.x0 + k] + w10 * r0[3 * p.x1 + k] +
                                                                    w01 * r1[3 * p.x0 + k] + w11 * r1[3 * p.x1 + k]));
            }
        });
        return 1;
    });
}

int CImageScale::ResizeImage(CRawImage* image, double factor) {
    // Tested before the image is looked at, so a factor of 1 reports success even for a null or
    // empty image.
    if (factor == 1) return 1;
    if (!image || image->IsEmpty()) return 0;
    const int bits = image->m_nBitCount;
    if (bits != 8 && bits != 24) return 0;
    int W2, H2;
    // Sides are rounded here. A width of 101 at 0.5 becomes 51, and the last column reads source
    // pixel 100 with its right tap clamped to 100.
    if (!ScaledSide(image->m_nWidth, factor, true, W2) || !ScaledSide(image->m_nHeight, factor, true, H2)) return 0;
    // ReduceInPlace lays its rows out from m_lpBits, which needs all rows in one buffer, and only
    // a reduction can write over rows it has finished reading.
    const bool inPlace = factor < 1 && image->RowsInOneBuffer();
    CRawImage out;
    // Every output pixel is written below.
    if (!inPlace && !out.InitForOverwrite(W2, H2, bits, 300)) return 0;
    std::vector<pxgeom::ScaleTap> cols(static_cast<size_t>(W2)), rows(static_cast<size_t>(H2));
    pxgeom::FactorTaps(cols.data(), W2, image->m_nWidth, factor);
    pxgeom::FactorTaps(rows.data(), H2, image->m_nHeight, factor);
    if (inPlace) {
        ReduceInPlace(image, W2, H2, cols.data(), rows.data());
        return 1;
    }
    pxgeom::FixedBilinear(image->m_lpRows, bits / 8, out.m_lpRows, cols.data(), W2, rows.data(), H2);
    // The old pixels are replaced only once the scale has finished reading them.
    image->AdoptPixels(out);
    return 1;
}

int CImageScale::ResizeImageEx(unsigned char** srcRows, int width, int height, int bitCount, unsigned char** outRows,
                               double factor) {
    // Nothing is written to outRows in this case, although 1 is returned; a caller that wants a
    // copy has to make it.
    if (factor == 1) return 1;
    if (bitCount != 8 && bitCount != 24) return 0;
    if (!srcRows || !outRows || width <= 0 || height <= 0) return 0;
    int W2, H2;
    // Sides are truncated, not rounded as in ResizeImage, so outRows needs trunc(height * factor)
    // rows of trunc(width * factor) pixels: 101 at 0.5 needs 50, not 51.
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
    // Each output pixel covers span source pixels. With 5 pixels and a factor of 0.4 the span is
    // 2.5: output 0 takes pixels 0 and 1 whole and half of 2, output 1 the other half of 2 and
    // pixels 3 and 4. With a factor of 2 the span is 0.5 and each source pixel is simply repeated.
    const double span = 1.0 / factor;
    for (int k = 0; k < outLength; ++k) {
        const double a = k * span;
        double b = (k + 1) * span;
        if (b > length) b = length;
        double sum[3] = {0, 0, 0}, weight = 0;
        int last = static_cast<int>(a);
        for (int i = static_cast<int>(a); i < length && i < b; ++i) {
            // lo and hi cut pixel i to the part inside [a, b), and w is the length of that part.
            const double lo = i > a ? i : a;
            const double hi = i + 1 < b ? i + 1 : b;
            const double w = hi - lo;
            if (w <= 0) continue;
            const uint32_t p = src[static_cast<size_t>(i) * static_cast<size_t>(step)];
            sum[0] += w * ((p >> 16) & 0xFF);
            sum[1] += w * ((p >> 8) & 0xFF);
            sum[2] += w * (p & 0xFF);
            weight += w;
            last = i;
        }
        if (last >= length) last = length - 1;
        // The top byte is not averaged: it is taken over from the last pixel that contributed.
        uint32_t out = src[static_cast<size_t>(last) * static_cast<size_t>(step)] & 0xFF000000u;
        if (weight > 0) {
            for (int c = 0; c < 3; ++c) {
                // Dividing by the weight actually gathered, not by span, keeps the average right
                // where b was cut at the end of the line. Adding 0.5 rounds to the nearest value.
                int v = static_cast<int>(sum[c] / weight + 0.5);
                if (v > 255) v = 255;
                out |= static_cast<uint32_t>(v) << (16 - 8 * c);
            }
        }
        dst[static_cast<size_t>(k) * static_cast<size_t>(dstStep)] = out;
    }
}

// The negated test turns away NaN as well as zero and negative factors. The length may come out as
// 0, and then BoxLine writes nothing.
bool BoxLength(int length, double factor, int& out) {
    if (length <= 0 || !(factor > 0)) return false;
    return ScaledSide(length, factor, false, out);
}

}  // namespace

// Rows are packed without padding, width pixels apart in src and trunc(width * factor) apart in
// dst, so dst must hold that many times rows. At 0.25 a width of 10 gives 2 pixels covering source
// columns 0 to 7; the last two columns do not contribute.
void CImageScale::hscale(const uint32_t* src, uint32_t* dst, int width, int rows, double factor) {
    int outW;
    if (!src || !dst || rows <= 0 || !BoxLength(width, factor, outW)) return;
    for (int r = 0; r < rows; ++r)
        BoxLine(src + static_cast<size_t>(r) * static_cast<size_t>(width), 1, width,
                dst + static_cast<size_t>(r) * static_cast<size_t>(outW), 1, outW, factor);
}

// Runs BoxLine down each column by using the row length as the stride; the column count is
// unchanged. To scale both ways after hscale, columns must be the reduced width that hscale
// produced, and each pass needs its own destination.
void CImageScale::vscale(const uint32_t* src, uint32_t* dst, int columns, int height, double factor) {
    int outH;
    if (!src || !dst || columns <= 0 || !BoxLength(height, factor, outH)) return;
    for (int c = 0; c < columns; ++c) BoxLine(src + c, columns, height, dst + c, columns, outH, factor);
}
