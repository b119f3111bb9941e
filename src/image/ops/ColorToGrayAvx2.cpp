#include "image/ops/ColorToGrayAvx2.h"

#include <cstring>

#include "image/geometry/GeomSimd.h"

#if PX_GEOM_AVX2

namespace {

// 32 pixels taken apart into their blue, green and red bytes.
struct Planes {
    __m256i b, g, r;
};

PX_GEOM_AVX2_FN inline __m256i Mask(char a0, char a1, char a2, char a3, char a4, char a5, char a6, char a7, char a8,
                                    char a9, char a10, char a11, char a12, char a13, char a14, char a15) {
    return _mm256_broadcastsi128_si256(
        _mm_setr_epi8(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15));
}

PX_GEOM_AVX2_FN inline __m256i Load2x16(const unsigned char* lo, const unsigned char* hi) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)), 1);
}

// 96 bytes: each 128-bit lane takes apart 16 pixels (48 bytes) with three
// byte shuffles per channel.
PX_GEOM_AVX2_FN inline Planes Load32(const unsigned char* p) {
    const char z = -1;
    const __m256i a0 = Load2x16(p, p + 48), a1 = Load2x16(p + 16, p + 64), a2 = Load2x16(p + 32, p + 80);
    Planes s;
    s.b = _mm256_or_si256(
        _mm256_or_si256(_mm256_shuffle_epi8(a0, Mask(0, 3, 6, 9, 12, 15, z, z, z, z, z, z, z, z, z, z)),
                        _mm256_shuffle_epi8(a1, Mask(z, z, z, z, z, z, 2, 5, 8, 11, 14, z, z, z, z, z))),
        _mm256_shuffle_epi8(a2, Mask(z, z, z, z, z, z, z, z, z, z, z, 1, 4, 7, 10, 13)));
    s.g = _mm256_or_si256(
        _mm256_or_si256(_mm256_shuffle_epi8(a0, Mask(1, 4, 7, 10, 13, z, z, z, z, z, z, z, z, z, z, z)),
                        _mm256_shuffle_epi8(a1, Mask(z, z, z, z, z, 0, 3, 6, 9, 12, 15, z, z, z, z, z))),
        _mm256_shuffle_epi8(a2, Mask(z, z, z, z, z, z, z, z, z, z, z, 2, 5, 8, 11, 14)));
    s.r = _mm256_or_si256(
        _mm256_or_si256(_mm256_shuffle_epi8(a0, Mask(2, 5, 8, 11, 14, z, z, z, z, z, z, z, z, z, z, z)),
                        _mm256_shuffle_epi8(a1, Mask(z, z, z, z, z, 1, 4, 7, 10, 13, z, z, z, z, z, z))),
        _mm256_shuffle_epi8(a2, Mask(z, z, z, z, z, z, z, z, z, z, 0, 3, 6, 9, 12, 15)));
    return s;
}

// Bytes widened to 16-bit lanes and back: the low half holds pixels 0-7 and
// 16-23, the high half 8-15 and 24-31; packing restores the order.
PX_GEOM_AVX2_FN inline __m256i Lo16(__m256i v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
PX_GEOM_AVX2_FN inline __m256i Hi16(__m256i v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }

// The three channels of 16 pixels in 16-bit lanes.
struct Wide {
    __m256i b, g, r;
};

// A mode whose rule runs in 16-bit lanes: Rule(Wide) gives 16 gray values.
template <class Rule>
struct By16 {
    PX_GEOM_AVX2_FN __m256i operator()(const Planes& p) const {
        const Wide lo = {Lo16(p.b), Lo16(p.g), Lo16(p.r)};
        const Wide hi = {Hi16(p.b), Hi16(p.g), Hi16(p.r)};
        return _mm256_packus_epi16(Rule::Run(lo), Rule::Run(hi));
    }
};

PX_GEOM_AVX2_FN inline __m256i Set16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }

// x / 100 for 0 <= x <= 15045: (x * 5243) >> 19.
PX_GEOM_AVX2_FN inline __m256i Hundredth(__m256i x) { return _mm256_srli_epi16(_mm256_mulhi_epu16(x, Set16(5243)), 3); }

// R * 30 / 100 + G * 59 / 100 + B * 11 / 100, each quotient on its own.
PX_GEOM_AVX2_FN inline __m256i Lum(const Wide& w) {
    return _mm256_add_epi16(_mm256_add_epi16(Hundredth(_mm256_mullo_epi16(w.r, Set16(30))),
                                             Hundredth(_mm256_mullo_epi16(w.g, Set16(59)))),
                            Hundredth(_mm256_mullo_epi16(w.b, Set16(11))));
}

// 3 * x - y - z.
PX_GEOM_AVX2_FN inline __m256i Lead(__m256i x, __m256i y, __m256i z) {
    return _mm256_sub_epi16(_mm256_sub_epi16(_mm256_add_epi16(x, _mm256_add_epi16(x, x)), y), z);
}

// 255 where f > 160, 0 where f < 1, else v.
PX_GEOM_AVX2_FN inline __m256i Lean(__m256i f, __m256i v) {
    v = _mm256_blendv_epi8(v, Set16(255), _mm256_cmpgt_epi16(f, Set16(160)));
    return _mm256_andnot_si256(_mm256_cmpgt_epi16(Set16(1), f), v);
}

struct Mode5 {
    PX_GEOM_AVX2_FN static __m256i Run(const Wide& w) { return Lean(Lead(w.r, w.g, w.b), Lum(w)); }
};
struct Mode6 {
    PX_GEOM_AVX2_FN static __m256i Run(const Wide& w) { return Lean(Lead(w.g, w.r, w.b), Lum(w)); }
};
struct Mode7 {
    PX_GEOM_AVX2_FN static __m256i Run(const Wide& w) { return Lean(Lead(w.b, w.r, w.g), Lum(w)); }
};
struct Mode8 {
    PX_GEOM_AVX2_FN static __m256i Run(const Wide& w) {
        // 245 where B + R < 2 G - 5.
        const __m256i twoG = _mm256_sub_epi16(_mm256_add_epi16(w.g, w.g), Set16(5));
        const __m256i other = _mm256_cmpgt_epi16(twoG, _mm256_add_epi16(w.b, w.r));
        return Lean(Lead(w.b, w.r, w.g), _mm256_blendv_epi8(Lum(w), Set16(245), other));
    }
};
struct Mode9 {
    PX_GEOM_AVX2_FN static __m256i Run(const Wide& w) {
        const __m256i f = _mm256_blendv_epi8(Lead(w.b, w.g, w.r), Lead(w.r, w.b, w.g), _mm256_cmpgt_epi16(w.r, w.b));
        return Lean(f, Lum(w));
    }
};

// v = 10 G + 3 B - 2 R: 0 below 0 (-9 to -1 truncate to 0 as well), 255
// above upper, else v / 10 = (v * 6554) >> 16, exact up to 2559.
PX_GEOM_AVX2_FN inline __m256i Tenth(const Wide& w, int upper) {
    const __m256i ten = _mm256_mullo_epi16(w.g, Set16(10));
    const __m256i v = _mm256_sub_epi16(_mm256_add_epi16(ten, _mm256_mullo_epi16(w.b, Set16(3))), _mm256_add_epi16(w.r, w.r));
    const __m256i q = _mm256_mulhi_epu16(_mm256_max_epi16(v, _mm256_setzero_si256()), Set16(6554));
    return _mm256_blendv_epi8(q, Set16(255), _mm256_cmpgt_epi16(v, Set16(upper)));
}

struct Mode12 {
    PX_GEOM_AVX2_FN static __m256i Run(const Wide& w) { return Tenth(w, 2559); }
};
struct Mode14 {
    PX_GEOM_AVX2_FN static __m256i Run(const Wide& w) {
        const __m256i t = Set16(20);
        const __m256i bluish = _mm256_and_si256(_mm256_cmpgt_epi16(_mm256_sub_epi16(w.b, w.g), t),
                                                _mm256_cmpgt_epi16(_mm256_sub_epi16(w.b, w.r), t));
        return _mm256_blendv_epi8(Tenth(w, 2549), w.r, bluish);
    }
};

// Modes 1 to 3: one channel as it is.
struct Red {
    PX_GEOM_AVX2_FN __m256i operator()(const Planes& p) const { return p.r; }
};
struct Green {
    PX_GEOM_AVX2_FN __m256i operator()(const Planes& p) const { return p.g; }
};
struct Blue {
    PX_GEOM_AVX2_FN __m256i operator()(const Planes& p) const { return p.b; }
};

// Mode 16: (9617 G + 4899 R + 1868 B) >> 14 in 16-bit lanes. In base 128
// the weights are 128 (75, 38, 14) + (17, 35, 76), so the sum is 128 A + L
// with A and L both below 2^15, and its floor over 2^14 is
// (A + (L >> 7)) >> 7 exactly.
struct Mode16 {
    PX_GEOM_AVX2_FN static __m256i Half(__m256i gr, __m256i b) {
        const __m256i high = _mm256_set1_epi16(static_cast<short>(75 | (38 << 8)));
        const __m256i low = _mm256_set1_epi16(static_cast<short>(17 | (35 << 8)));
        const __m256i a = _mm256_add_epi16(_mm256_maddubs_epi16(gr, high), _mm256_mullo_epi16(b, Set16(14)));
        const __m256i l = _mm256_add_epi16(_mm256_maddubs_epi16(gr, low), _mm256_mullo_epi16(b, Set16(76)));
        return _mm256_srli_epi16(_mm256_add_epi16(a, _mm256_srli_epi16(l, 7)), 7);
    }
    PX_GEOM_AVX2_FN __m256i operator()(const Planes& p) const {
        return _mm256_packus_epi16(Half(_mm256_unpacklo_epi8(p.g, p.r), Lo16(p.b)),
                                   Half(_mm256_unpackhi_epi8(p.g, p.r), Hi16(p.b)));
    }
};

struct Mode11 {
    PX_GEOM_AVX2_FN __m256i operator()(const Planes& p) const {
        return _mm256_min_epu8(_mm256_min_epu8(p.r, p.g), p.b);
    }
};

// The same value in integers: S = 587 G + 299 R + 114 B, the double sum
// is S / 1000 within 2e-13, so its integer part is S / 1000 unless S is a
// multiple of 1000, where the rounding of the products decides. With
// S = 8 A + B (A = 73 G + 37 R + 14 B, B = 3 G + 3 R + 2 B) everything fits
// 16 bits: S / 8 = A + B / 8 and S / 1000 = (S / 8) / 125 =
// ((S / 8) * 33555) >> 22 up to 59074. `exact` marks the multiples
// other than 0.
struct Thousandths {
    __m256i q, exact;
};

// gr: green and red of 16 pixels as byte pairs; b: blue in 16-bit lanes.
PX_GEOM_AVX2_FN inline Thousandths Weighted16(__m256i gr, __m256i b) {
    const __m256i pairA = _mm256_set1_epi16(static_cast<short>(73 | (37 << 8)));
    const __m256i pairB = _mm256_set1_epi16(static_cast<short>(3 | (3 << 8)));
    const __m256i a = _mm256_add_epi16(_mm256_maddubs_epi16(gr, pairA), _mm256_mullo_epi16(b, Set16(14)));
    const __m256i low = _mm256_add_epi16(_mm256_maddubs_epi16(gr, pairB), _mm256_add_epi16(b, b));
    const __m256i t = _mm256_add_epi16(a, _mm256_srli_epi16(low, 3));
    Thousandths r;
    r.q = _mm256_srli_epi16(_mm256_mulhi_epu16(t, Set16(33555)), 6);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i rest = _mm256_or_si256(_mm256_sub_epi16(t, _mm256_mullo_epi16(r.q, Set16(125))),
                                         _mm256_and_si256(low, Set16(7)));
    r.exact = _mm256_andnot_si256(_mm256_cmpeq_epi16(t, zero), _mm256_cmpeq_epi16(rest, zero));
    return r;
}

// Lanes of the mask recomputed by the plain double-precision rule; kept out
// of line, as few blocks need it.
__attribute__((noinline)) PX_GEOM_AVX2_FN __m256i PatchMultiples(__m256i q, __m256i b, __m256i g, __m256i r,
                                                                  unsigned lanes) {
    alignas(32) unsigned char v[32], bb[32], gg[32], rr[32];
    _mm256_store_si256(reinterpret_cast<__m256i*>(v), q);
    _mm256_store_si256(reinterpret_cast<__m256i*>(bb), b);
    _mm256_store_si256(reinterpret_cast<__m256i*>(gg), g);
    _mm256_store_si256(reinterpret_cast<__m256i*>(rr), r);
    for (; lanes; lanes &= lanes - 1) {
        const int i = __builtin_ctz(lanes);
        v[i] = static_cast<unsigned char>(static_cast<int>(0.587 * gg[i] + 0.299 * rr[i] + 0.114 * bb[i]));
    }
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(v));
}

// The integer part of the double weights for 32 pixels; the multiples of
// 1000 outside `skip` take the plain double-precision form one by one.
__attribute__((always_inline)) PX_GEOM_AVX2_FN inline __m256i Weighted(const Planes& p, __m256i skip) {
    const Thousandths lo = Weighted16(_mm256_unpacklo_epi8(p.g, p.r), Lo16(p.b));
    const Thousandths hi = Weighted16(_mm256_unpackhi_epi8(p.g, p.r), Hi16(p.b));
    const __m256i q = _mm256_packus_epi16(lo.q, hi.q);
    const unsigned exact =
        static_cast<unsigned>(_mm256_movemask_epi8(_mm256_andnot_si256(skip, _mm256_packs_epi16(lo.exact, hi.exact))));
    return exact ? PatchMultiples(q, p.b, p.g, p.r, exact) : q;
}

struct Mode10 {
    PX_GEOM_AVX2_FN __m256i operator()(const Planes& p) const {
        const __m256i full = _mm256_set1_epi8(static_cast<char>(255));
        const __m256i white = _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(p.b, full), _mm256_cmpeq_epi8(p.g, full)),
                                               _mm256_cmpeq_epi8(p.r, full));
        return _mm256_blendv_epi8(Weighted(p, white), _mm256_set1_epi8(static_cast<char>(245)), white);
    }
};

// Mode 13's test of the standard deviation against 45: in single precision
// it is exactly 9 * 3 * 45^2 < (3R - S)^2 + (3G - S)^2 + (3B - S)^2 with
// S = R + G + B, that is 18225 < (R - G)^2 + (G - B)^2 + (B - R)^2, on every
// pixel with R <= 90, G <= 110 and B <= 110 (the only ones where it
// decides; a test checks all of them). 16 pixels in 16-bit lanes, the
// channels clamped to 91 and 111 first, which changes nothing where the
// bounds hold and keeps the sum of squares within 16 bits unsigned.
PX_GEOM_AVX2_FN inline __m256i Spread16(const Wide& w) {
    const __m256i r = _mm256_min_epi16(w.r, Set16(91)), g = _mm256_min_epi16(w.g, Set16(111)),
                  b = _mm256_min_epi16(w.b, Set16(111));
    const __m256i rg = _mm256_sub_epi16(r, g), gb = _mm256_sub_epi16(g, b), br = _mm256_sub_epi16(b, r);
    const __m256i q = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(rg, rg), _mm256_mullo_epi16(gb, gb)),
                                       _mm256_mullo_epi16(br, br));
    const __m256i over = Set16(18226);
    return _mm256_cmpeq_epi16(_mm256_max_epu16(q, over), q);
}

PX_GEOM_AVX2_FN inline __m256i AtLeast(__m256i v, char t) {
    return _mm256_cmpeq_epi8(_mm256_max_epu8(v, _mm256_set1_epi8(t)), v);
}

struct Mode13 {
    PX_GEOM_AVX2_FN __m256i operator()(const Planes& p) const {
        // Blocks outside the bounds throughout are white at once.
        const __m256i out = _mm256_or_si256(_mm256_or_si256(AtLeast(p.r, 91), AtLeast(p.g, 111)), AtLeast(p.b, 111));
        if (_mm256_movemask_epi8(out) == -1) return out;
        const Wide lo = {Lo16(p.b), Lo16(p.g), Lo16(p.r)};
        const Wide hi = {Hi16(p.b), Hi16(p.g), Hi16(p.r)};
        const __m256i white = _mm256_or_si256(out, _mm256_packs_epi16(Spread16(lo), Spread16(hi)));
        if (_mm256_movemask_epi8(white) == -1) return white;
        return _mm256_or_si256(Weighted(p, white), white);
    }
};

// Whole blocks of 32 pixels; the last part of a row goes through a zeroed
// block of which only its own pixels are written back.
template <class Block>
PX_GEOM_AVX2_FN void BlockRows(const CRawImage& src, CRawImage& dst, Block block) {
    const int w = src.m_nWidth;
    for (int y = 0; y < src.m_nHeight; ++y) {
        const unsigned char* p = src.m_lpRows[y];
        unsigned char* o = dst.m_lpRows[y];
        int x = 0;
        for (; x + 32 <= w; x += 32) _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + x), block(Load32(p + 3 * x)));
        if (x < w) {
            alignas(32) unsigned char in[96] = {}, out[32];
            std::memcpy(in, p + 3 * x, static_cast<size_t>(3 * (w - x)));
            _mm256_store_si256(reinterpret_cast<__m256i*>(out), block(Load32(in)));
            std::memcpy(o + x, out, static_cast<size_t>(w - x));
        }
    }
}

// Mode 4: M, the largest max(G, B) so far in scan order, then M where
// R < max(G, B), else min(G, B). A block whose maxima do not pass M keeps M
// throughout and runs in vector lanes; any other block, and the end of a
// row, run pixel by pixel.
PX_GEOM_AVX2_FN void RunningMaxRows(const CRawImage& src, CRawImage& dst) {
    const int w = src.m_nWidth;
    int m = 0;
    auto one = [&m](const unsigned char* q) {
        const int hi = q[1] > q[0] ? q[1] : q[0];
        if (hi > m) m = hi;
        return static_cast<unsigned char>(q[2] < hi ? m : (q[1] < q[0] ? q[1] : q[0]));
    };
    for (int y = 0; y < src.m_nHeight; ++y) {
        const unsigned char* p = src.m_lpRows[y];
        unsigned char* o = dst.m_lpRows[y];
        int x = 0;
        for (; x + 32 <= w; x += 32) {
            const Planes s = Load32(p + 3 * x);
            const __m256i hi = _mm256_max_epu8(s.g, s.b);
            const __m256i mv = _mm256_set1_epi8(static_cast<char>(m));
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(hi, mv), mv)) == -1) {
                const __m256i notBelow = _mm256_cmpeq_epi8(_mm256_max_epu8(s.r, hi), s.r);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + x),
                                    _mm256_blendv_epi8(mv, _mm256_min_epu8(s.g, s.b), notBelow));
            } else {
                for (int i = 0; i < 32; ++i) o[x + i] = one(p + 3 * (x + i));
            }
        }
        for (; x < w; ++x) o[x] = one(p + 3 * x);
    }
}

}  // namespace

bool ColorToGrayAvx2(const CRawImage& src, CRawImage& dst, int mode) {
    if (!pxgeom::HasAvx2()) return false;
    switch (mode) {
    case 1: BlockRows(src, dst, Red()); return true;
    case 2: BlockRows(src, dst, Green()); return true;
    case 3: BlockRows(src, dst, Blue()); return true;
    case 4: RunningMaxRows(src, dst); return true;
    case 5: BlockRows(src, dst, By16<Mode5>()); return true;
    case 6: BlockRows(src, dst, By16<Mode6>()); return true;
    case 7: BlockRows(src, dst, By16<Mode7>()); return true;
    case 8: BlockRows(src, dst, By16<Mode8>()); return true;
    case 9: BlockRows(src, dst, By16<Mode9>()); return true;
    case 10: BlockRows(src, dst, Mode10()); return true;
    case 11: BlockRows(src, dst, Mode11()); return true;
    case 12: BlockRows(src, dst, By16<Mode12>()); return true;
    case 13: BlockRows(src, dst, Mode13()); return true;
    case 14: BlockRows(src, dst, By16<Mode14>()); return true;
    case 16: BlockRows(src, dst, Mode16()); return true;
    default: return false;
    }
}

#else

bool ColorToGrayAvx2(const CRawImage&, CRawImage&, int) { return false; }

#endif
