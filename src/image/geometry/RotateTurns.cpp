#include "image/geometry/RotateTurns.h"
#include "image/core/BitPixels.h"
#include "image/geometry/GeomSimd.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace pxgeom {

namespace {


// The plain per-pixel turn, kept as the reference of the blocked one.
template <int B>
void TurnBytesQuarterPlain(const CDib& s, CDib& d, bool clockwise) {
    const int W = s.m_nWidth, H = s.m_nHeight;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const unsigned char* sp = s.m_lpRows[y] + x * B;
            unsigned char* q = clockwise ? d.m_lpRows[x] + (H - 1 - y) * B : d.m_lpRows[W - 1 - x] + y * B;
            for (int b = 0; b < B; ++b) q[b] = sp[b];
        }
}

#ifdef PX_GEOM_AVX2
// Four source columns of four source rows, twelve bytes each, as the four
// twelve-byte destination runs (bytes 12 to 15 zero): widened to four-byte
// pixels, transposed as a 4 x 4 block of 32-bit words and narrowed.
PX_GEOM_AVX2_FN inline void TurnColourBlock(const unsigned char* const* rows, int off, __m128i t[4]) {
    const __m128i widen = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i narrow = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    __m128i v[4];
    for (int j = 0; j < 4; ++j)
        v[j] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[j] + off)), widen);
    const __m128i ab0 = _mm_unpacklo_epi32(v[0], v[1]), ab1 = _mm_unpackhi_epi32(v[0], v[1]);
    const __m128i ce0 = _mm_unpacklo_epi32(v[2], v[3]), ce1 = _mm_unpackhi_epi32(v[2], v[3]);
    t[0] = _mm_shuffle_epi8(_mm_unpacklo_epi64(ab0, ce0), narrow);
    t[1] = _mm_shuffle_epi8(_mm_unpackhi_epi64(ab0, ce0), narrow);
    t[2] = _mm_shuffle_epi8(_mm_unpacklo_epi64(ab1, ce1), narrow);
    t[3] = _mm_shuffle_epi8(_mm_unpackhi_epi64(ab1, ce1), narrow);
}

// Four destination rows at a time with SSSE3 operations (built for the
// AVX2 processors): eight source rows give each destination row 24 bytes in
// two stores, four rows 12 bytes. rows are the source rows in the order
// they land in a destination row, starting at destination column first;
// destination rows tr .. tr1-1. Returns the first destination row not done
// (fewer than four are left to the caller's copy).
PX_GEOM_AVX2_FN int TurnColourTileSsse3(const unsigned char* const* rows, int n, int lineBytes,
                                        unsigned char* const* dstRows, int first, int W, int tr, int tr1,
                                        bool clockwise) {
    int r = tr;
    for (; r + 4 <= tr1; r += 4) {
        // Source columns x0 .. x0+3 feed destination rows r .. r+3 (in
        // reverse for the anticlockwise turn).
        const int x0 = clockwise ? r : W - 4 - r;
        unsigned char* out[4];
        for (int i = 0; i < 4; ++i) out[i] = dstRows[clockwise ? r + i : r + 3 - i] + first * 3;
        int k = 0;
        // Sixteen-byte loads must stay inside the source rows.
        if (3 * x0 + 16 <= lineBytes) {
            for (; k + 8 <= n; k += 8) {
                __m128i lo[4], hi[4];
                TurnColourBlock(rows + k, 3 * x0, lo);
                TurnColourBlock(rows + k + 4, 3 * x0, hi);
                for (int i = 0; i < 4; ++i) {
                    unsigned char* q = out[i] + 3 * k;
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(q), _mm_or_si128(lo[i], _mm_slli_si128(hi[i], 12)));
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(q + 16), _mm_srli_si128(hi[i], 4));
                }
            }
            for (; k + 4 <= n; k += 4) {
                __m128i t[4];
                TurnColourBlock(rows + k, 3 * x0, t);
                for (int i = 0; i < 4; ++i) {
                    unsigned char* q = out[i] + 3 * k;
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(q), t[i]);
                    const int32_t tail = _mm_cvtsi128_si32(_mm_srli_si128(t[i], 8));
                    std::memcpy(q + 8, &tail, 4);
                }
            }
        }
        for (; k < n; ++k)
            for (int i = 0; i < 4; ++i) std::memcpy(out[i] + 3 * k, rows[k] + 3 * (x0 + i), 3);
    }
    return r;
}

// Eight destination rows at a time with SSE2 operations: sixteen source
// rows of eight bytes become eight destination runs of sixteen bytes by
// four rounds of byte interleaving. Arguments as TurnColourTileSsse3.
PX_GEOM_AVX2_FN int TurnGrayTileSse2(const unsigned char* const* rows, int n, unsigned char* const* dstRows, int first,
                                     int W, int tr, int tr1, bool clockwise) {
    int r = tr;
    for (; r + 8 <= tr1; r += 8) {
        const int x0 = clockwise ? r : W - 8 - r;
        unsigned char* out[8];
        for (int i = 0; i < 8; ++i) out[i] = dstRows[clockwise ? r + i : r + 7 - i] + first;
        int k = 0;
        for (; k + 16 <= n; k += 16) {
            __m128i a[8], b[8];
            for (int j = 0; j < 8; ++j)
                a[j] = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[k + j] + x0)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[k + j + 8] + x0)));
            for (int j = 0; j < 4; ++j) {
                b[j] = _mm_unpacklo_epi8(a[j], a[j + 4]);
                b[j + 4] = _mm_unpackhi_epi8(a[j], a[j + 4]);
            }
            for (int g = 0; g < 8; g += 4)
                for (int j = 0; j < 2; ++j) {
                    a[g + j] = _mm_unpacklo_epi8(b[g + j], b[g + j + 2]);
                    a[g + j + 2] = _mm_unpackhi_epi8(b[g + j], b[g + j + 2]);
                }
            // Now the runs of source columns x0 + i, in order.
            for (int h = 0; h < 8; h += 2) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out[h] + k), _mm_unpacklo_epi8(a[h], a[h + 1]));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out[h + 1] + k), _mm_unpackhi_epi8(a[h], a[h + 1]));
            }
        }
        for (; k < n; ++k)
            for (int i = 0; i < 8; ++i) out[i][k] = rows[k][x0 + i];
    }
    return r;
}

// One row of the gray half turn: dst[W - 1 - x] = src[x], 32 bytes at a
// time. Returns the bytes done.
PX_GEOM_AVX2_FN int ReverseRowAvx2(const unsigned char* src, unsigned char* dst, int W) {
    const __m256i reverse = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,  //
                                             15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    int x = 0;
    for (; x + 32 <= W; x += 32) {
        const __m256i v = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x)), reverse);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + W - 32 - x), _mm256_permute2x128_si256(v, v, 1));
    }
    return x;
}
#endif

// Tiles of kTile x kTile pixels, so that both the reads and the scattered
// writes stay in the first-level cache. The row pointers of a tile are
// copied out first: byte stores may alias the row tables, which would
// otherwise be reloaded for every pixel.
// The vector turns run instead on bands of up to kBand source rows taken
// whole, four destination rows at a time (eight for 8-bit pixels): those
// rows are then written from start to end of the band, and the source lines
// of the band (64 KB) stay in the second-level cache for the next ones.
// Square tiles spread their writes over 64 destination rows and take twice
// as long.
template <int B>
void TurnBytesQuarter(const CDib& s, CDib& d, bool clockwise) {
    const int W = s.m_nWidth, H = s.m_nHeight;
    enum { kTile = 64, kBand = 1024 };
    const unsigned char* rows[kBand];
    int bandRows = kTile, tileRows = kTile;
#ifdef PX_GEOM_AVX2
    const bool simd = HasAvx2();
    if (simd) {
        bandRows = kBand;
        tileRows = W;
    }
#endif
    for (int ty = 0; ty < H; ty += bandRows) {
        const int n = H - ty < bandRows ? H - ty : bandRows;
        // Source rows in the order they land in a destination row.
        for (int k = 0; k < n; ++k) rows[k] = s.m_lpRows[clockwise ? ty + n - 1 - k : ty + k];
        const int first = clockwise ? H - ty - n : ty;
        // Destination rows in ascending order for both directions.
        for (int tr = 0; tr < W; tr += tileRows) {
            const int tr1 = W - tr > tileRows ? tr + tileRows : W;
            int r = tr;
#ifdef PX_GEOM_AVX2
            if (B == 3 && simd) r = TurnColourTileSsse3(rows, n, s.m_nLineBytes, d.m_lpRows, first, W, tr, tr1, clockwise);
            if (B == 1 && simd) r = TurnGrayTileSse2(rows, n, d.m_lpRows, first, W, tr, tr1, clockwise);
#endif
            for (; r < tr1; ++r) {
                unsigned char* __restrict q = d.m_lpRows[r] + first * B;
                const int off = (clockwise ? r : W - 1 - r) * B;
                int k = 0;
                // 24-bit pixels move as four bytes, the spare one landing
                // on the next pixel, which is written after it; the last
                // pixel of the run, and columns whose fourth byte would
                // leave the source row, move as three.
                if (B == 3 && off + 4 <= s.m_nLineBytes)
                    for (; k < n - 1; ++k, q += B) {
                        uint32_t word;
                        std::memcpy(&word, rows[k] + off, 4);
                        std::memcpy(q, &word, 4);
                    }
                for (; k < n; ++k, q += B) std::memcpy(q, rows[k] + off, B);
            }
        }
    }
}

// The plain half turn, the reference of the one below.
template <int B>
void TurnBytesHalfPlain(const CDib& s, CDib& d) {
    const int W = s.m_nWidth, H = s.m_nHeight;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int b = 0; b < B; ++b) d.m_lpRows[H - 1 - y][(W - 1 - x) * B + b] = s.m_lpRows[y][x * B + b];
}

template <int B>
void TurnBytesHalf(const CDib& s, CDib& d) {
    const int W = s.m_nWidth, H = s.m_nHeight;
#ifdef PX_GEOM_AVX2
    const bool simd = B == 1 && HasAvx2();
#endif
    for (int y = 0; y < H; ++y) {
        const unsigned char* sp = s.m_lpRows[y];
        unsigned char* dp = d.m_lpRows[H - 1 - y] + (W - 1) * B;
        int x = 0;
#ifdef PX_GEOM_AVX2
        if (simd) {
            x = ReverseRowAvx2(sp, d.m_lpRows[H - 1 - y], W);
            sp += x;
            dp -= x;
        }
#endif
        for (; x < W; ++x, sp += B, dp -= B) std::memcpy(dp, sp, B);
    }
}

// One black source pixel (x, y) into the turned 1-bit image.
inline void PlaceBit(CDib& d, int code, int W, int H, int x, int y) {
    switch (code) {
    case 1: pxbits::SetBlack(d.m_lpRows[x], H - 1 - y); break;
    case 2: pxbits::SetBlack(d.m_lpRows[H - 1 - y], W - 1 - x); break;
    default: pxbits::SetBlack(d.m_lpRows[W - 1 - x], y); break;
    }
}

void TurnBits(const CDib& s, CDib& d, int code) {
    const int W = s.m_nWidth, H = s.m_nHeight;
    const int fullBytes = W >> 3;
    for (int y = 0; y < H; ++y) {
        const unsigned char* sp = s.m_lpRows[y];
        for (int b = 0; b < fullBytes; ++b) {
            const unsigned char v = sp[b];
            if (!v) continue;
            for (int k = 0; k < 8; ++k)
                if (v & pxbits::Mask(k)) PlaceBit(d, code, W, H, (b << 3) + k, y);
        }
        // The partial last byte: only the pixels inside the row.
        for (int x = fullBytes << 3; x < W; ++x)
            if (pxbits::Black(sp, x)) PlaceBit(d, code, W, H, x, y);
    }
}

// Copies rect of src to (x, y) of dst replacing 1-bit pixels (CopyRegionFrom
// only sets black ones), clipped to both images.
void ReplaceBits(const CDib& src, tagRECT rect, CDib& dst, int x, int y) {
    for (int sy = rect.top; sy < rect.bottom; ++sy) {
        const int dy = y + (sy - rect.top);
        if (sy < 0 || sy >= src.m_nHeight || dy < 0 || dy >= dst.m_nHeight) continue;
        const unsigned char* sp = src.m_lpRows[sy];
        unsigned char* dp = dst.m_lpRows[dy];
        for (int sx = rect.left; sx < rect.right; ++sx) {
            const int dx = x + (sx - rect.left);
            if (sx < 0 || sx >= src.m_nWidth || dx < 0 || dx >= dst.m_nWidth) continue;
            pxbits::Put(dp, dx, pxbits::Black(sp, sx));
        }
    }
}

bool MakeCanvas(CDib& canvas, int64_t width, int64_t height, int bitCount, unsigned char fill,
                unsigned char fillBits) {
    if (width > INT_MAX || height > INT_MAX) return false;
    if (!canvas.Init(static_cast<int>(width), static_cast<int>(height), bitCount, 300)) return false;
    const unsigned char v = bitCount == 1 ? fillBits : fill;
    if (v)
        std::memset(canvas.m_lpBits, v,
                    static_cast<size_t>(canvas.m_nHeight) * static_cast<size_t>(canvas.m_nLineBytes));
    return true;
}

void CopyStrip(const CDib& src, tagRECT rect, CDib& dst, int x, int y, bool replaceBits) {
    if (replaceBits && dst.m_nBitCount == 1)
        ReplaceBits(src, rect, dst, x, y);
    else
        dst.CopyRegionFrom(src, rect, x, y);
}

}  // namespace

int QuarterTurnPlain(const CDib& src, CDib& dst, int code) {
    const int W = src.m_nWidth, H = src.m_nHeight;
    const bool half = code == 2;
    if (!dst.Init(half ? W : H, half ? H : W, src.m_nBitCount, src.m_nXDpi)) return 0;
    switch (src.m_nBitCount) {
    case 8:
        if (half) TurnBytesHalfPlain<1>(src, dst); else TurnBytesQuarterPlain<1>(src, dst, code == 1);
        break;
    case 24:
        if (half) TurnBytesHalfPlain<3>(src, dst); else TurnBytesQuarterPlain<3>(src, dst, code == 1);
        break;
    default:
        TurnBits(src, dst, code);
        break;
    }
    return 1;
}

int QuarterTurn(const CDib& src, CDib& dst, int code) {
    const int W = src.m_nWidth, H = src.m_nHeight;
    const bool half = code == 2;
    // Byte turns write every pixel; 1-bit turns set only the black ones.
    const int dw = half ? W : H, dh = half ? H : W;
    if (!(src.m_nBitCount == 1 ? dst.Init(dw, dh, 1, src.m_nXDpi)
                                : dst.InitForOverwrite(dw, dh, src.m_nBitCount, src.m_nXDpi)))
        return 0;
    switch (src.m_nBitCount) {
    case 8:
        if (half) TurnBytesHalf<1>(src, dst); else TurnBytesQuarter<1>(src, dst, code == 1);
        break;
    case 24:
        if (half) TurnBytesHalf<3>(src, dst); else TurnBytesQuarter<3>(src, dst, code == 1);
        break;
    default:
        TurnBits(src, dst, code);
        break;
    }
    return 1;
}

int TurnByCode(const CDib& src, CDib& dst, uint32_t code, double angle) {
    if (code >= 1 && code <= 3) return QuarterTurn(src, dst, static_cast<int>(code));
    if (std::fabs(angle) < 1e-7) return 1;
    if (!std::isfinite(angle)) return 0;
    return -1;
}

int StripRotate(const CDib& src, CDib& result, double angle, bool keepSize, unsigned char fill,
                unsigned char fillBits) {
    const double a = std::fabs(angle);
    if (!(a >= 1e-6)) return 0;
    const double inv = 1.0 / a;
    int n = inv >= INT_MAX ? INT_MAX : static_cast<int>(inv);
    // Angles above one radian would give strips of no width.
    if (n < 1) n = 1;
    const bool replace = (fillBits != 0);
    const int bits = src.m_nBitCount;

    CDib pass1, pass2;
    const CDib* cur = &src;
    bool made = false;

    const int W = src.m_nWidth, H = src.m_nHeight;
    if (W > n) {
        const int k = static_cast<int>((static_cast<int64_t>(W) + n - 1) / n);
        if (!MakeCanvas(pass1, W, keepSize ? H : static_cast<int64_t>(H) + k, bits, fill, fillBits)) return 0;
        for (int i = 0; i < k; ++i) {
            const int64_t x0 = static_cast<int64_t>(i) * n;
            const int64_t x1 = x0 + n < W ? x0 + n : W;
            int dy;
            if (angle > 0)
                dy = keepSize ? k / 2 - 1 - i : k - 1 - i;
            else
                dy = keepSize ? i - k / 2 : i;
            tagRECT r = {static_cast<int32_t>(x0), 0, static_cast<int32_t>(x1), H};
            CopyStrip(src, r, pass1, static_cast<int>(x0), dy, replace);
        }
        cur = &pass1;
        made = true;
    }

    const int Wc = cur->m_nWidth, Hc = cur->m_nHeight;
    if (Hc > n) {
        const int m = static_cast<int>((static_cast<int64_t>(Hc) + n - 1) / n);
        if (!MakeCanvas(pass2, keepSize ? Wc : static_cast<int64_t>(Wc) + m, Hc, bits, fill, fillBits)) return 0;
        for (int j = 0; j < m; ++j) {
            const int64_t r1 = static_cast<int64_t>(Hc) - static_cast<int64_t>(j) * n;
            int64_t r0 = r1 - n;
            if (r0 < 0) r0 = 0;
            int dx;
            if (angle > 0)
                dx = keepSize ? m / 2 - 1 - j : m - 1 - j;
            else
                dx = keepSize ? j - m / 2 : j;
            tagRECT r = {0, static_cast<int32_t>(r0), Wc, static_cast<int32_t>(r1)};
            CopyStrip(*cur, r, pass2, dx, static_cast<int>(r0), replace);
        }
        cur = &pass2;
        made = true;
    }

    if (!made) return 0;
    return result.Copy(cur);
}

}  // namespace pxgeom
