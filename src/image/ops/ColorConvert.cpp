/*
 * Converts images between pixel depths and remaps, smooths and separates their pixels: colour to
 * gray by a selectable formula, 1-bit and gray to wider formats, table-driven contrast, brightness
 * and gamma, blur and edges, a red/black split, and mean text and background colours. The
 * CRawImage methods are thin wrappers that build an operator around the image and run it. Depth
 * converters reinitialise their destination before filling it, so when source and destination are
 * the same image they first go through a copy. Table mapping and blurring can work in place,
 * because they read what they need before overwriting it. Colour pixels are stored blue, green,
 * red, while the gray formulas take red, green, blue.
 */
#include "image/ops/ColorConvert.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "image/core/BitPixels.h"
#include "image/core/OperatorRule.h"
#include "image/core/OpsVector.h"
#include "image/ops/ColorToGrayAvx2.h"
#include "image/geometry/GeomSimd.h"

namespace {

inline unsigned char Clamp255(int v) { return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// x / 100 for 0 <= x <= 15045 (255 * 59), exact over that whole range.
inline int Hundredth(int x) { return static_cast<int>((static_cast<uint32_t>(x) * 5243u) >> 19); }

// Luminance with each product divided by 100 on its own.
inline int Lum(int r, int g, int b) { return Hundredth(r * 30) + Hundredth(g * 59) + Hundredth(b * 11); }

// f(R, G, B) for every pixel of one row.
// A block's channels are first taken apart into three byte arrays, so that
// the rule itself runs on contiguous lanes.
template <class F>
PX_VECTOR_CLONES void GrayRow(const unsigned char* __restrict p, unsigned char* __restrict o, int w, F f) {
    // p and o must not overlap, as __restrict promises; ProcessTo keeps to this by converting from
    // a copy when source and destination are the same image. Pixels left over after the last full
    // block go through the same rule in the final loop, so the width needs no particular multiple.
    int x = 0;
    alignas(32) unsigned char bb[kPxVectorBlock], gg[kPxVectorBlock], rr[kPxVectorBlock];
    for (; x + kPxVectorBlock <= w; x += kPxVectorBlock) {
        const unsigned char* q = p + 3 * x;
        for (int i = 0; i < kPxVectorBlock; ++i) {
            bb[i] = q[3 * i];
            gg[i] = q[3 * i + 1];
            rr[i] = q[3 * i + 2];
        }
        unsigned char* out = o + x;
        for (int i = 0; i < kPxVectorBlock; ++i) out[i] = static_cast<unsigned char>(f(rr[i], gg[i], bb[i]));
    }
    for (; x < w; ++x) o[x] = static_cast<unsigned char>(f(p[3 * x + 2], p[3 * x + 1], p[3 * x]));
}

template <class F>
void GrayRows(const CRawImage& src, CRawImage& dst, F f) {
    for (int y = 0; y < src.m_nHeight; ++y) GrayRow(src.m_lpRows[y], dst.m_lpRows[y], src.m_nWidth, f);
}

// Mode 4 carries a running maximum from pixel to pixel: one plain loop.
template <class F>
void GrayRowsInOrder(const CRawImage& src, CRawImage& dst, F f) {
    // The rule is called strictly left to right and top to bottom, because its result for a pixel
    // may depend on the pixels before it. Splitting the rows into blocks or threads would change
    // the output.
    const int w = src.m_nWidth;
    for (int y = 0; y < src.m_nHeight; ++y) {
        const unsigned char* p = src.m_lpRows[y];
        unsigned char* o = dst.m_lpRows[y];
        for (int x = 0; x < w; ++x, p += 3) o[x] = static_cast<unsigned char>(f(p[2], p[1], p[0]));
    }
}

// Leaning towards one colour: white when strong, black when absent.
inline int Lean(int f, int l) { return f > 160 ? 255 : (f < 1 ? 0 : l); }

// v / 10 toward zero within -9..2559 (or 2549 with the tighter upper bound).
// -9 to -1 give 0 either way; x / 10 is (x * 6554) >> 16 for 0 <= x <= 2559.
inline int TenthClamped(int v, int upper) {
    // For example 1237 * 6554 is 8107298, and shifting right by 16 gives 123. The negative test
    // has to come first, since the cast to unsigned would turn a negative v into a huge number.
    return v < 0 ? 0 : (v > upper ? 255 : static_cast<int>((static_cast<uint32_t>(v) * 6554u) >> 16));
}

// d must already be an 8-bit image of the size of s, because rows are written without further
// checks. Any mode outside 0 to 16 uses the default weights at the end.
void ConvertToGray(const CRawImage& s, CRawImage& d, int mode) {
    switch (mode) {
    case 0:
        GrayRows(s, d, [](int r, int g, int b) {
            // (256 G + 77 B - 51 R) >> 8 as G + ((77 B - 51 R) >> 8): the same
            // floor; every value fits 16 bits, so the lanes are 16 bits wide.
            const int16_t R = static_cast<int16_t>(r), G = static_cast<int16_t>(g), B = static_cast<int16_t>(b);
            // 77 B - 51 R lies between -13005 and 19635, so the shifted term runs from -51 to 76
            // and v from -51 to 331, which is why both clamps are needed. With R = 100, G = 100, B
            // = 50 the term is -1250 >> 8 = -5 and v is 95.
            const int16_t v = static_cast<int16_t>(G + static_cast<int16_t>(static_cast<int16_t>(77 * B - 51 * R) >> 8));
            const int16_t clamped = v < 0 ? int16_t(0) : (v > 255 ? int16_t(255) : v);
            // Clearly red pixels keep their red value and so come out light. For R = 200, G = B =
            // 40 the formula alone would give 40 - 28 = 12, nearly black, but the result is 200.
            const bool reddish = static_cast<int16_t>(R - B) > 20 && static_cast<int16_t>(R - G) > 20;
            return reddish ? R : clamped;
        });
        break;
    case 1: GrayRows(s, d, [](int r, int, int) { return r; }); break;
    case 2: GrayRows(s, d, [](int, int g, int) { return g; }); break;
    case 3: GrayRows(s, d, [](int, int, int b) { return b; }); break;
    case 4: {
        // m is captured by reference and not reset between rows, so it grows over the whole image.
        // If the first pixel has R 10, G 50, B 30, it gives 50; a following one with R 10, G 20, B
        // 20 also gives 50, not 20. Pixels whose red is at least max(G, B) give min(G, B) instead.
        int m = 0;  // the largest max(G, B) so far
        GrayRowsInOrder(s, d, [&m](int r, int g, int b) {
            const int hi = g > b ? g : b;
            if (hi > m) m = hi;
            return r < hi ? m : (g < b ? g : b);
        });
        break;
    }
    // Modes 5, 6 and 7 favour red, green and blue in turn. For a neutral pixel of value v the lean
    // is v itself, so grays above 160 turn white, 0 stays black, and a gray of 100 stays 100.
    case 5: GrayRows(s, d, [](int r, int g, int b) { return Lean(3 * r - g - b, Lum(r, g, b)); }); break;
    case 6: GrayRows(s, d, [](int r, int g, int b) { return Lean(3 * g - r - b, Lum(r, g, b)); }); break;
    case 7: GrayRows(s, d, [](int r, int g, int b) { return Lean(3 * b - r - g, Lum(r, g, b)); }); break;
    case 8:
        GrayRows(s, d, [](int r, int g, int b) {
            const int f = 3 * b - r - g;
            if (f > 160) return 255;
            if (f < 1) return 0;
            // Of the pixels with a moderate blue lean, those where green stands out become nearly
            // white. With R = 50, G = 120, B = 100 the lean is 130, and 150 is below 2 * 120 - 5 =
            // 235, so the result is 245.
            return b + r >= 2 * g - 5 ? Lum(r, g, b) : 245;
        });
        break;
    case 9:
        GrayRows(s, d, [](int r, int g, int b) {
            return Lean(b >= r ? 3 * b - g - r : 3 * r - b - g, Lum(r, g, b));
        });
        break;
    case 10:
        GrayRows(s, d, [](int r, int g, int b) {
            // Exact white alone is lowered to 245. A pixel of 254, 254, 254 takes the weighted sum
            // and ends up brighter than pure white does.
            if (r == 255 && g == 255 && b == 255) return 245;
            return static_cast<int>(0.587 * g + 0.299 * r + 0.114 * b);
        });
        break;
    case 11:
        GrayRows(s, d, [](int r, int g, int b) {
            const int m = r < g ? r : g;
            return m < b ? m : b;
        });
        break;
    // The sum ranges from -510 to 3315 before the division, so it needs clamping at both ends.
    case 12: GrayRows(s, d, [](int r, int g, int b) { return TenthClamped(10 * g + 3 * b - 2 * r, 2559); }); break;
    case 13:
        GrayRows(s, d, [](int r, int g, int b) {
            const float mean = static_cast<float>(r + g + b) / 3.0f;
            const float dr = r - mean, dg = g - mean, db = b - mean;
            const float sd = std::sqrt((dr * dr + dg * dg + db * db) / 3.0f);
            // What survives is dark and nearly neutral; the rest becomes white. The spread test
            // matters even below the channel limits: R = 0, G = B = 110 has a mean of 73.3 and a
            // deviation of about 51.9, so it turns white.
            if (sd > 45.0f || r > 90 || g > 110 || b > 110) return 255;
            return static_cast<int>(0.587 * g + 0.299 * r + 0.114 * b);
        });
        break;
    case 14:
        GrayRows(s, d, [](int r, int g, int b) {
            // Clearly blue pixels are represented by their red value, which darkens them: R = 30,
            // G = 40, B = 200 gives 30, where the formula below would give 94.
            if (b - g > 20 && b - r > 20) return r;
            return TenthClamped(10 * g + 3 * b - 2 * r, 2549);
        });
        break;
    // The weights add up to 128 here, to 16384 in mode 16 and to 256 in the default, matching each
    // shift. White therefore stays 255 and no clamp is needed.
    case 15: GrayRows(s, d, [](int r, int g, int b) { return (75 * g + 15 * r + 38 * b) >> 7; }); break;
    case 16: GrayRows(s, d, [](int r, int g, int b) { return (9617 * g + 4899 * r + 1868 * b) >> 14; }); break;
    default: GrayRows(s, d, [](int r, int g, int b) { return (150 * g + 77 * r + 29 * b) >> 8; }); break;
    }
}

// Initialises dst to the source's size with `bits` and the source's
// resolution, whatever geometry dst had.
bool InitLike(CRawImage& dst, const CRawImage& src, int bits, int xDpi, int yDpi, bool clear = true) {
    // With clear false the caller must write each pixel itself, as the gray conversion does. The
    // resolutions are set afterwards because initialisation takes a single value for both
    // directions.
    if (!(clear ? dst.Init(src.m_nWidth, src.m_nHeight, bits, xDpi)
                : dst.InitForOverwrite(src.m_nWidth, src.m_nHeight, bits, xDpi)))
        return false;
    dst.m_nXDpi = xDpi;
    dst.m_nYDpi = yDpi;
    return true;
}

}  // namespace

// ---- colour to gray ----

int CTrueColorToGray::ProcessTo(CRawImage* destination) {
    CRawImage* src = m_pSrcImage;
    if (!src || src->IsEmpty() || src->m_nBitCount != 24 || !destination) return 0;
    // Reinitialising the destination to 8 bits would destroy the 24-bit pixels still to be read.
    // The copy becomes the source of a second operator, which needs the filter handed over, and
    // its destination differs from its source, so the recursion ends there.
    if (destination == src)
        return RunFromCopy(*src, [&](CRawImage& copy) {
            CTrueColorToGray inner(&copy);
            inner.SetFilter(m_nFilter);
            return inner.ProcessTo(destination);
        });
    if (!InitLike(*destination, *src, 8, src->m_nXDpi, src->m_nXDpi, false)) return 0;
    // The AVX2 routine reports whether it did the conversion; when it did not, the portable code
    // fills the whole destination. A change to a formula has to be made in both so that results do
    // not depend on the processor.
    if (!ColorToGrayAvx2(*src, *destination, m_nFilter)) ConvertToGray(*src, *destination, m_nFilter);
    return 1;
}

int CTrueColorToGray::Process() {
    return ProcessThroughCopy(m_pSrcImage, [this](CRawImage& copy, CRawImage* src) {
        return copy.TrueColorToGray(src, m_nFilter);
    });
}

int CRawImage::TrueColorToGray(CRawImage* destination, int filter) {
    CTrueColorToGray op(this);
    op.SetFilter(filter);
    // The operator's result is not passed on, so the returned 1 does not mean that a conversion
    // took place. A refused source, such as one that is not 24-bit, shows only in the destination.
    RunOperator(op, destination);
    return 1;
}

// ---- 1-bit and gray to wider formats ----

namespace {

// Eight output samples per source byte.
struct BitExpansion {
    // v[b][i] is the sample for pixel i of the packed byte b. A set bit means black and gives 0, a
    // clear bit gives 255.
    unsigned char v[256][8];
    BitExpansion() {
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i) v[b][i] = (b & pxbits::Mask(i)) ? 0 : 255;
    }
};

const BitExpansion& Expansion() {
    // The table is built on the first call and then shared; C++ guarantees that concurrent first
    // calls build it once.
    static const BitExpansion table;
    return table;
}

template <int Channels>
void ExpandBits(const CRawImage& src, CRawImage& dst) {
    const BitExpansion& t = Expansion();
    const int w = src.m_nWidth;
    for (int y = 0; y < src.m_nHeight; ++y) {
        const unsigned char* s = src.m_lpRows[y];
        unsigned char* o = dst.m_lpRows[y];
        int x = 0;
        // Whole source bytes are expanded eight pixels at a time, and the loop after this one
        // finishes a partial last byte. At width 21, pixels 0 to 15 are done here and 16 to 20 are
        // read one by one from byte 2. With three channels the same sample is repeated, giving a
        // neutral colour.
        for (; x + 8 <= w; x += 8) {
            const unsigned char* e = t.v[s[x >> 3]];
            for (int i = 0; i < 8; ++i)
                for (int c = 0; c < Channels; ++c) o[Channels * (x + i) + c] = e[i];
        }
        for (; x < w; ++x) {
            const unsigned char v = t.v[s[x >> 3]][x & 7];
            for (int c = 0; c < Channels; ++c) o[Channels * x + c] = v;
        }
    }
}

}  // namespace

namespace {

// ProcessTo of the depth converters: a `from`-bit source becomes a `to`-bit
// destination of the same size and resolution.
template <class Fill>
int ConvertDepth(CRawImage* src, CRawImage* destination, int from, int to, int (CRawImage::*self)(CRawImage*),
                 Fill fill) {
    if (!destination || !src || src->IsEmpty() || src->m_nBitCount != from) return 0;
    // Initialising the destination would discard the pixels to be read, so the public method given
    // as self is run again with a copy as its source. That call sees two different images and
    // passes this test.
    if (destination == src) return RunFromCopy(*src, destination, self);
    if (!InitLike(*destination, *src, to, src->m_nXDpi, src->m_nYDpi)) return 0;
    fill(*src, *destination);
    return 1;
}

void GrayToColourRows(const CRawImage& src, CRawImage& dst) {
    const int w = src.m_nWidth;
    for (int y = 0; y < src.m_nHeight; ++y) {
        const unsigned char* s = src.m_lpRows[y];
        unsigned char* o = dst.m_lpRows[y];
        for (int x = 0; x < w; ++x) o[3 * x] = o[3 * x + 1] = o[3 * x + 2] = s[x];
    }
}

}  // namespace

int CBinToGray::ProcessTo(CRawImage* destination) {
    return ConvertDepth(m_pSrcImage, destination, 1, 8, &CRawImage::BinToGray, ExpandBits<1>);
}

int CBinToGray::Process() { return ProcessThroughCopy(m_pSrcImage, &CRawImage::BinToGray); }

int CRawImage::BinToGray(CRawImage* destination) {
    CBinToGray op(this);
    return RunOperator(op, destination);
}

int CBinToTrueColor::ProcessTo(CRawImage* destination) {
    return ConvertDepth(m_pSrcImage, destination, 1, 24, &CRawImage::BinToTrueColor, ExpandBits<3>);
}

int CBinToTrueColor::Process() { return ProcessThroughCopy(m_pSrcImage, &CRawImage::BinToTrueColor); }

int CRawImage::BinToTrueColor(CRawImage* destination) {
    CBinToTrueColor op(this);
    return RunOperator(op, destination);
}

int CGrayToTrueColor::ProcessTo(CRawImage* destination) {
    return ConvertDepth(m_pSrcImage, destination, 8, 24, &CRawImage::GrayToTrueColor, GrayToColourRows);
}

int CGrayToTrueColor::Process() { return ProcessThroughCopy(m_pSrcImage, &CRawImage::GrayToTrueColor); }

int CRawImage::GrayToTrueColor(CRawImage* destination) {
    CGrayToTrueColor op(this);
    return RunOperator(op, destination);
}

// ---- colour adjustment ----

namespace {

// Maps every pixel byte of src through `table` into dst (which may be src).
void MapBytes(const CRawImage& src, CRawImage& dst, const unsigned char* table) {
    // n counts bytes, not pixels: the width for gray, three times the width for colour. Working in
    // place is fine because each output byte depends only on the byte at the same position.
    const int n = src.m_nWidth * (src.m_nBitCount / 8);
    for (int y = 0; y < src.m_nHeight; ++y) {
        const unsigned char* s = src.m_lpRows[y];
        unsigned char* o = dst.m_lpRows[y];
        for (int i = 0; i < n; ++i) o[i] = table[s[i]];
    }
}

// Only at these depths is each pixel byte a sample of its own, which a 256-entry lookup needs.
bool ByteImage(const CRawImage& img) { return img.m_nBitCount == 8 || img.m_nBitCount == 24; }

}  // namespace

// A null destination means that the source is changed in place. The source must not be null here,
// so callers test it first. A failed initialisation is not reported from here; callers notice it
// by testing whether the returned image is empty.
CRawImage* CColorAdjuster::Target(CRawImage* destination) {
    if (!destination || destination == m_pSrcImage) return m_pSrcImage;
    InitLike(*destination, *m_pSrcImage, m_pSrcImage->m_nBitCount, m_pSrcImage->m_nXDpi, m_pSrcImage->m_nXDpi);
    return destination;
}

// The amount matters only to types 1 and 2, the table and channel only to type 3. An unknown type
// changes nothing and still returns 1.
int CColorAdjuster::AdjustColor(CRawImage* destination, int type, int amount, unsigned char* table, int channel) {
    switch (type) {
    case 0: return autoContrast(destination);
    case 1: return BrightAdjust(destination, amount);
    case 2: return ContrastAdjust(destination, amount);
    case 3: return ZhiFangChartAdjust(destination, table, channel);
    default: return 1;
    }
}

int CColorAdjuster::autoContrast(CRawImage* destination) {
    CRawImage* src = m_pSrcImage;
    if (!src || src->IsEmpty()) return 0;
    CRawImage* dst = Target(destination);
    if (!ByteImage(*src) || dst->IsEmpty()) return 0;
    int64_t hist[256] = {0};
    const int w = src->m_nWidth;
    for (int y = 0; y < src->m_nHeight; ++y) {
        const unsigned char* s = src->m_lpRows[y];
        if (src->m_nBitCount == 8) {
            for (int x = 0; x < w; ++x) ++hist[s[x]];
        } else {
            // Colour pixels are counted by luminance, but the resulting table is later applied
            // alike to the blue, green and red bytes, so all three channels get the same stretch.
            for (int x = 0; x < w; ++x, s += 3) ++hist[static_cast<int>(0.299 * s[2] + 0.587 * s[1] + 0.114 * s[0])];
        }
    }
    // This many pixels, about 0.4 percent, may be clipped at each end. For 2550 x 1000 pixels it
    // is 10000, and low becomes the first level whose running count exceeds that. Levels 0 and 255
    // are left out of both searches, so pure black or white areas do not fix the range. If no
    // level passes the cut, low stays 0 and high 255, which leaves the bytes unchanged.
    const int64_t cut = static_cast<int64_t>(src->m_nWidth) * src->m_nHeight / 255;
    int low = 0;
    int64_t sum = 0;
    for (int c = 1; c <= 254; ++c) {
        sum += hist[c];
        if (sum > cut) {
            low = c;
            break;
        }
    }
    int high = 255;
    sum = 0;
    for (int j = 254; j >= 1; --j) {
        sum += hist[j];
        if (sum > cut) {
            high = j;
            break;
        }
    }
    // The limits meet when nearly all counted pixels share one level, and can cross when few
    // pixels lie between 1 and 254. Stopping here keeps the divisor below positive.
    if (low >= high) return 0;
    unsigned char table[256];
    // With low 50 and high 200, level 125 becomes 75 * 255 / 150 = 127, level 40 comes out
    // negative and is clamped to 0, and level 210 would be 272 and becomes 255.
    for (int v = 0; v < 256; ++v) table[v] = Clamp255((v - low) * 255 / (high - low));
    MapBytes(*src, *dst, table);
    return 1;
}

namespace {

// The result lies between -50 and 50, with odd amounts rounded towards zero. ContrastAdjust relies
// on this: its divisor 255 - 2 * half stays between 155 and 355.
int HalfAmount(int amount) {
    if (amount < -100) amount = -100;
    if (amount > 100) amount = 100;
    return amount / 2;
}

}  // namespace

int CColorAdjuster::BrightAdjust(CRawImage* destination, int amount) {
    CRawImage* src = m_pSrcImage;
    if (!src || src->IsEmpty()) return 0;
    CRawImage* dst = Target(destination);
    if (!ByteImage(*src) || dst->IsEmpty()) return 0;
    const int half = HalfAmount(amount);
    unsigned char table[256];
    for (int v = 0; v < 256; ++v) table[v] = Clamp255(v + half);
    MapBytes(*src, *dst, table);
    return 1;
}

int CColorAdjuster::ContrastAdjust(CRawImage* destination, int amount) {
    CRawImage* src = m_pSrcImage;
    if (!src || src->IsEmpty()) return 0;
    CRawImage* dst = Target(destination);
    if (!ByteImage(*src) || dst->IsEmpty()) return 0;
    const int half = HalfAmount(amount);
    unsigned char table[256];
    // At half = 50, levels 50 to 205 are stretched over the full range and the rest is clipped. At
    // half = -50 the range shrinks instead: 0 becomes 50 * 255 / 355 = 35 and 255 becomes 219.
    for (int v = 0; v < 256; ++v) table[v] = Clamp255((v - half) * 255 / (255 - 2 * half));
    MapBytes(*src, *dst, table);
    return 1;
}

int CColorAdjuster::ZhiFangChartAdjust(CRawImage* destination, unsigned char* table, int channel) {
    CRawImage* src = m_pSrcImage;
    if (!src || src->IsEmpty()) return 0;
    CRawImage* dst = Target(destination);
    if (!ByteImage(*src) || dst->IsEmpty() || !table) return 0;
    // Channel 0 maps all bytes and works for gray and colour alike; channels 1 to 3 require 24
    // bits. The table is indexed by a pixel byte, so it must hold 256 entries.
    if (channel == 0) {
        MapBytes(*src, *dst, table);
        return 1;
    }
    if (channel < 1 || channel > 3) return 1;
    if (src->m_nBitCount != 24) return 0;
    const int offset = 3 - channel;  // 1 red (byte 2), 2 green (1), 3 blue (0)
    const int w = src->m_nWidth;
    for (int y = 0; y < src->m_nHeight; ++y) {
        const unsigned char* s = src->m_lpRows[y] + offset;
        unsigned char* o = dst->m_lpRows[y] + offset;
        for (int x = 0; x < w; ++x) o[3 * x] = table[s[3 * x]];
    }
    return 1;
}

int CRawImage::AdjustColor(CRawImage* destination, int type, int amount, unsigned char* table, int channel) {
    CColorAdjuster op(this);
    // The adjuster's result is dropped, so 1 is returned even when, for example, the contrast
    // stretch declines a flat image.
    op.AdjustColor(destination, type, amount, table, channel);
    return 1;
}

// ---- smoothing and edges ----

namespace {

// Centred 3 x 3 mean of every pixel at least 2 from each border, from
// running column sums of the unchanged image (identical to an integral image,
// without its overflow on large images).
void CentredMean(CRawImage& img) {
    const int w = img.m_nWidth, h = img.m_nHeight;
    // Below 5 in either direction no pixel is 2 away from both borders. The test also guarantees
    // that row 1 exists and that the length w - 4 used below is not negative.
    if (w < 5 || h < 5) return;
    std::vector<unsigned char> prev(static_cast<size_t>(w));  // original row y - 1
    std::vector<unsigned short> col(static_cast<size_t>(w));
    std::vector<unsigned char> out(static_cast<size_t>(w));
    std::memcpy(prev.data(), img.m_lpRows[1], static_cast<size_t>(w));
    for (int y = 2; y <= h - 3; ++y) {
        unsigned char* row = img.m_lpRows[y];
        const unsigned char* next = img.m_lpRows[y + 1];
        const unsigned char* up = prev.data();
        // up is the saved original of the row above, which has already been overwritten in the
        // image. The current and next rows are still unchanged, since writing moves downwards.
        for (int x = 0; x < w; ++x) col[x] = static_cast<unsigned short>(up[x] + row[x] + next[x]);
        for (int x = 2; x <= w - 3; ++x)
            out[x] = static_cast<unsigned char>((col[x - 1] + col[x] + col[x + 1]) / 9);
        // The original row must be saved before the means are written over it, because the next
        // row's sums need it. Only columns 2 to w - 3 are then replaced.
        std::memcpy(prev.data(), row, static_cast<size_t>(w));
        std::memcpy(row + 2, out.data() + 2, static_cast<size_t>(w - 4));
    }
}

// The mean of the block whose top-left pixel is (x, y) written at (x, y), or
// the block's centre when the two differ by exactly 1. A pixel is written
// only after every block that reads it.
// One pixel of the corner mean from its block's column sums.
inline unsigned char CornerPixel(int sum, int c) {
    // 7282 is 65536 / 9 rounded up, so exact multiples of nine do not fall one short. A sum of 900
    // gives 100: a centre of 101 is then kept as 101, while a centre of 103 yields 100. The AVX2
    // row uses the same multiplier and must stay in step with this.
    const int d = static_cast<int>((static_cast<uint32_t>(sum) * 7282u) >> 16);  // sum / 9 for sums up to 2295
    return static_cast<unsigned char>((c - d == 1 || d - c == 1) ? c : d);
}

// Row y of the corner mean: col holds the column sums of rows y to y + 2,
// r1 is row y + 1 and out row y (read only through col).
PX_VECTOR_CLONES void CornerRow(const unsigned short* __restrict col, const unsigned char* __restrict r1,
                                unsigned char* __restrict out, int count) {
    // Position x reads col up to x + 2, so col must hold at least count + 2 entries. The caller
    // passes w - 3 as the count and w sums.
    int x = 0;
    for (; x + kPxVectorBlock <= count; x += kPxVectorBlock) {
        const unsigned short* c = col + x;
        const unsigned char* m = r1 + x + 1;
        unsigned char* o = out + x;
        for (int i = 0; i < kPxVectorBlock; ++i) o[i] = CornerPixel(c[i] + c[i + 1] + c[i + 2], m[i]);
    }
    for (; x < count; ++x) out[x] = CornerPixel(col[x] + col[x + 1] + col[x + 2], r1[x + 1]);
}

PX_VECTOR_CLONES void ColumnSums3(const unsigned char* __restrict a, const unsigned char* __restrict b,
                                  const unsigned char* __restrict c, unsigned short* __restrict col, int w) {
    for (int x = 0; x < w; ++x) col[x] = static_cast<unsigned short>(a[x] + b[x] + c[x]);
}

#if PX_GEOM_AVX2
PX_GEOM_AVX2_FN inline __m256i Wide16(const unsigned char* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Row y of the corner mean straight from the three rows, 16 pixels at a
// time, every load of a block before its store; answers how many pixels of
// the count were written.
PX_GEOM_AVX2_FN int CornerRowAvx2(unsigned char* r0, const unsigned char* r1, const unsigned char* r2, int count) {
    int x = 0;
    // The furthest byte loaded is at x + 17, which is at most count + 1 and so inside a row of
    // count + 3 pixels. Storing 16 results does not disturb the next block, whose reads start at x
    // + 16.
    for (; x + 16 <= count; x += 16) {
        const __m256i a = _mm256_add_epi16(_mm256_add_epi16(Wide16(r0 + x), Wide16(r0 + x + 1)), Wide16(r0 + x + 2));
        const __m256i c = Wide16(r1 + x + 1);
        const __m256i b = _mm256_add_epi16(_mm256_add_epi16(Wide16(r1 + x), c), Wide16(r1 + x + 2));
        const __m256i e = _mm256_add_epi16(_mm256_add_epi16(Wide16(r2 + x), Wide16(r2 + x + 1)), Wide16(r2 + x + 2));
        const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(a, b), e);
        const __m256i d = _mm256_mulhi_epu16(sum, _mm256_set1_epi16(7282));  // sum / 9
        const __m256i near = _mm256_cmpeq_epi16(_mm256_abs_epi16(_mm256_sub_epi16(c, d)), _mm256_set1_epi16(1));
        const __m256i v = _mm256_blendv_epi8(d, c, near);
        // Packing works within each 128-bit half, leaving the quadwords low, low, high, high. The
        // permutation brings quadwords 0 and 2 together, so the 16 results lie in pixel order in
        // the lower half.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r0 + x), _mm256_castsi256_si128(packed));
    }
    return x;
}
#endif

void CornerMean(CRawImage& img) {
    const int w = img.m_nWidth, h = img.m_nHeight;
    // The last three rows and columns are left as they were, so a 4 x 4 image has a single pixel
    // rewritten. Blocks reach down and to the right, and rows run from the top, so no block reads
    // a pixel that has already been replaced.
    if (w < 4 || h < 4) return;
#if PX_GEOM_AVX2
    if (pxgeom::HasAvx2()) {
        for (int y = 0; y <= h - 4; ++y) {
            unsigned char* r0 = img.m_lpRows[y];
            const unsigned char* r1 = img.m_lpRows[y + 1];
            const unsigned char* r2 = img.m_lpRows[y + 2];
            // The pixels after the last full block are done one by one from left to right. This
            // order matters, since each one reads the still unchanged r0[x + 1] and r0[x + 2].
            for (int x = CornerRowAvx2(r0, r1, r2, w - 3); x < w - 3; ++x)
                r0[x] = CornerPixel(r0[x] + r0[x + 1] + r0[x + 2] + r1[x] + r1[x + 1] + r1[x + 2] + r2[x] + r2[x + 1] +
                                        r2[x + 2],
                                    r1[x + 1]);
        }
        return;
    }
#endif
    std::vector<unsigned short> col(static_cast<size_t>(w));
    for (int y = 0; y <= h - 4; ++y) {
        unsigned char* r0 = img.m_lpRows[y];
        const unsigned char* r1 = img.m_lpRows[y + 1];
        const unsigned char* r2 = img.m_lpRows[y + 2];
        // All column sums must be finished before CornerRow starts, because it overwrites r0, one
        // of the three rows they are built from.
        ColumnSums3(r0, r1, r2, col.data(), w);
        CornerRow(col.data(), r1, r0, w - 3);
    }
}

}  // namespace

int CGrayProcessor::coBlurAverage_c(CRawImage* destination, int mode) {
    CRawImage* src = m_pSrcImage;
    if (!src || src->IsEmpty() || src->m_nBitCount != 8) return 0;
    CRawImage* img = src;
    if (destination && destination != src) {
        destination->Copy(src);
        img = destination;
    }
    // Mode 1 writes the mean at the centre of its block; any other mode writes it at the top-left
    // corner. Both work in place, on the source itself when no separate destination is given.
    if (mode == 1)
        CentredMean(*img);
    else
        CornerMean(*img);
    return 1;
}

int CGrayProcessor::EdgeExtract(CRawImage* destination, int mode) {
    CRawImage* src = m_pSrcImage;
    if (!src || src->IsEmpty() || src->m_nBitCount != 8) return 0;
    // Each output pixel needs its unmodified neighbours, and the destination may be the source, so
    // all reads come from this copy.
    const CRawImage copy(*src);
    CRawImage* dst = src;
    if (destination && destination != src) {
        if (!InitLike(*destination, *src, 8, src->m_nXDpi, src->m_nXDpi)) return 0;
        dst = destination;
    }
    const int w = copy.m_nWidth, h = copy.m_nHeight;
    for (int y = 0; y < h; ++y) {
        unsigned char* o = dst->m_lpRows[y];
        // A frame three pixels wide is set to 0, which also keeps the neighbouring rows and
        // columns within the image. A mode outside 0 to 2 produces an entirely black result.
        const bool rowInside = y >= 3 && y < h - 3 && mode >= 0 && mode <= 2;
        if (!rowInside) {
            std::memset(o, 0, static_cast<size_t>(w));
            continue;
        }
        const unsigned char* up = copy.m_lpRows[y - 1];
        const unsigned char* mid = copy.m_lpRows[y];
        const unsigned char* down = copy.m_lpRows[y + 1];
        for (int x = 0; x < w; ++x) {
            if (x < 3 || x >= w - 3) {
                o[x] = 0;
                continue;
            }
            int v = 0;
            // Mode 0 responds to left-right differences, mode 1 to up-down ones, and mode 2 adds
            // both. Where the left column is 10 and the right one 50, the response is 150 - 30 =
            // 120. The sum can far exceed a byte, hence the limit at 255.
            if (mode == 0 || mode == 2)
                v += std::abs((up[x + 1] + mid[x + 1] + down[x + 1]) - (up[x - 1] + mid[x - 1] + down[x - 1]));
            if (mode == 1 || mode == 2)
                v += std::abs((down[x - 1] + down[x] + down[x + 1]) - (up[x - 1] + up[x] + up[x + 1]));
            o[x] = static_cast<unsigned char>(v > 255 ? 255 : v);
        }
    }
    return 1;
}

int CRawImage::coBlurAverage_c(CRawImage*, int mode) {
    CGrayProcessor op(this);
    op.coBlurAverage_c(nullptr, mode);
    return 1;
}

int CRawImage::GrayEdgeExtract(CRawImage*, int) {
    CGrayProcessor op(this);
    op.EdgeExtract(nullptr, 0);
    return 1;
}

// ---- gamma ----

CGammaCorrection::CGammaCorrection(CRawImage* source)
    : CImageProcessor(source), m_pTable(new unsigned char[256]), m_fGamma(1.0f) {}

CGammaCorrection::~CGammaCorrection() { delete[] m_pTable; }

void CGammaCorrection::BuildTable() {
    for (int i = 0; i < 256; ++i) {
        const float base = (static_cast<float>(i) + 0.5f) / 256.0f;
        // Levels are treated as the centres of 256 equal steps, so gamma 1 gives back each level
        // exactly. With gamma 2, level 100 becomes 100.5 * 100.5 / 256 - 0.5 = 38.95, truncated to
        // 38. Values above 1 darken, values between 0 and 1 brighten.
        const float v = static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(m_fGamma))) * 256.0f - 0.5f;
        // Gamma below 0 (or not a number) leaves the byte range: clamp.
        m_pTable[i] = !(v > 0.0f) ? 0 : (v >= 255.0f ? 255 : static_cast<unsigned char>(v));
    }
}

int CGammaCorrection::ProcessTo(CRawImage* destination) {
    CRawImage* src = m_pSrcImage;
    if (!src || src->IsEmpty() || src->m_nBitCount == 1 || !destination) return 0;
    if (destination == src)
        return RunFromCopy(*src, [&](CRawImage& copy) { return copy.GammaCorrection(destination, m_fGamma); });
    if (!ByteImage(*src) || !InitLike(*destination, *src, src->m_nBitCount, src->m_nXDpi, src->m_nYDpi)) return 0;
    // The table is rebuilt on each run, so it follows the gamma set last.
    BuildTable();
    MapBytes(*src, *destination, m_pTable);
    return 1;
}

int CGammaCorrection::Process() {
    return ProcessThroughCopy(m_pSrcImage, [this](CRawImage& copy, CRawImage* src) {
        return copy.GammaCorrection(src, m_fGamma);
    });
}

int CRawImage::GammaCorrection(CRawImage* destination, float gamma) {
    CGammaCorrection op(this);
    op.SetGamma(gamma);
    RunOperator(op, destination);
    return 1;
}

// ---- red and black layers ----

int CLayerRedBlack::Layer(CRawImage* red, CRawImage* black) {
    CRawImage* src = m_pSrcImage;
    // The three images must be distinct, since both layers are reinitialised while the source is
    // still to be read. A refusal returns 0, the same value as a page without red pixels.
    if (!src || src->IsEmpty() || src->m_nBitCount != 24 || !red || !black || red == black || red == src ||
        black == src)
        return 0;
    const int w = src->m_nWidth, h = src->m_nHeight;
    if (!red->Init(w, h, 1, 300) || !black->Init(w, h, 1, 300)) return 0;
    red->m_nXDpi = red->m_nYDpi = black->m_nXDpi = black->m_nYDpi = 300;
    CRawImage work;
    if (!work.Init(w, h, 8, 300)) return 0;
    int count = 0;
    int64_t hist[256] = {0};
    for (int y = 0; y < h; ++y) {
        const unsigned char* p = src->m_lpRows[y];
        unsigned char* o = work.m_lpRows[y];
        unsigned char* rr = red->m_lpRows[y];
        for (int x = 0; x < w; ++x, p += 3) {
            const int b = p[0], g = p[1], r = p[2];
            if (r > 1.1 * b && r > 1.1 * g) {
                pxbits::SetBlack(rr, x);
                // A red pixel keeps its red value instead of its luminance, which makes it lighter
                // and less likely to fall under the black threshold. R = 200, G = B = 40 is stored
                // as 200, where the luminance would be 88.
                o[x] = static_cast<unsigned char>(r);
                ++count;
            } else {
                o[x] = static_cast<unsigned char>((30 * r + 59 * g + 11 * b) / 100);
            }
            ++hist[o[x]];
        }
    }
    // Smoothed histogram; s[255] stays 0.
    int64_t s[256] = {0};
    // Each value carries over nine tenths of the previous one, so this smooths from left to right.
    // A lone spike of 1000 at level 10 gives 50 at 10, about 105 at 11 and then a decay of a tenth
    // per level: peaks shift slightly to the right. s[0] stays 0 as well, which the searches below
    // use as a fallback.
    for (int i = 0; i <= 253; ++i)
        s[i + 1] = static_cast<int64_t>(0.06 * static_cast<double>(hist[i]) + 0.05 * static_cast<double>(hist[i + 1]) +
                                        0.9 * static_cast<double>(s[i]));
    int peak = 0;
    for (int i = 1; i < 256; ++i)
        if (s[i] > s[peak]) peak = i;
    // Walks left for as long as the curve does not rise, crossing flat stretches, and stops at
    // level 1 at the latest.
    auto valleyLeftOf = [&s](int j) {
        while (j > 1 && s[j - 1] <= s[j]) --j;
        return j;
    };
    // The highest position above 50 from `from` leftwards; 0 when nothing
    // beats s[0]; the rightmost of equals.
    auto secondPeak = [&s](int from) {
        int q = 0;
        for (int k = from; k > 50; --k)
            if (s[k] > s[q]) q = k;
        return q;
    };
    int second = secondPeak(valleyLeftOf(peak));
    // A second peak fewer than 50 levels below the main one is taken as part of the same hump, and
    // the search is repeated once from the valley to its left. With peaks at 230 and 190 the
    // distance is 40, so the walk continues from 190.
    if (peak - second <= 49) second = secondPeak(valleyLeftOf(second));
    // The lowest point between the two peaks, the leftmost among equals. If no second peak was
    // found, the range starts at level 0, where the curve is 0, so the valley falls there and the
    // threshold comes from levels 0 to 10.
    int valley = peak;
    for (int k = second; k < peak; ++k)
        if (s[k] < s[valley]) valley = k;
    int threshold = -1;
    // The final threshold is the rarest level of the raw histogram within 10 of the valley, the
    // lowest among equals. The valley itself is within 0 to 255, so a level is found in each case.
    for (int k = valley - 10; k <= valley + 10; ++k) {
        if (k < 0 || k > 255) continue;
        if (threshold < 0 || hist[k] < hist[threshold]) threshold = k;
    }
    for (int y = 0; y < h; ++y) {
        const unsigned char* o = work.m_lpRows[y];
        unsigned char* bb = black->m_lpRows[y];
        // A pixel exactly at the threshold counts as black. The red test is not consulted here, so
        // a dark red pixel can be set in both layers.
        for (int x = 0; x < w; ++x)
            if (o[x] <= threshold) pxbits::SetBlack(bb, x);
    }
    return count;
}

int CRawImage::LayerRedBlack(CRawImage* red, CRawImage* black) {
    CLayerRedBlack op(this);
    return op.Layer(red, black);
}

// ---- text colour ----

CExtractTextColor::~CExtractTextColor() {
    m_imgBin.Unload();
    m_imgColor.Unload();
}

int CExtractTextColor::ExtractColor(unsigned long& background, unsigned long& text) {
    CRawImage* src = m_pSrcImage;
    if (!src || src->IsEmpty() || src->m_nBitCount != 24) return 0;
    src->Crop(&m_imgColor, tagRECT{m_nLeft, m_nTop, m_nRight, m_nBottom});
    CRawImage gray;
    m_imgColor.TrueColorToGray(&gray, 0);
    gray.GrayToBinary(&m_imgBin, 6);
    // The results of cropping, graying and binarising are checked together here, because the loop
    // below walks both images in step. If they do not match, the function returns 1 with both
    // colours untouched.
    if (m_imgColor.IsEmpty() || m_imgBin.IsEmpty() || m_imgBin.m_nBitCount != 1 ||
        m_imgBin.m_nWidth != m_imgColor.m_nWidth || m_imgBin.m_nHeight != m_imgColor.m_nHeight)
        return 1;
    // Channel sums and counts: [0] white pixels, [1] black pixels.
    int64_t sum[2][3] = {{0, 0, 0}, {0, 0, 0}};
    int64_t count[2] = {0, 0};
    for (int y = 0; y < m_imgColor.m_nHeight; ++y) {
        const unsigned char* p = m_imgColor.m_lpRows[y];
        const unsigned char* b = m_imgBin.m_lpRows[y];
        for (int x = 0; x < m_imgColor.m_nWidth; ++x, p += 3) {
            // Black pixels of the binarised crop are taken as text and white ones as background.
            const int k = pxbits::Black(b, x) ? 1 : 0;
            sum[k][0] += p[0];
            sum[k][1] += p[1];
            sum[k][2] += p[2];
            ++count[k];
        }
    }
    unsigned long* out[2] = {&background, &text};
    for (int k = 0; k < 2; ++k) {
        // A class without pixels has zero sums, so this also prevents a division by zero. It skips
        // a class with any all-zero channel too, such as pure black text, and leaves that output
        // as the caller set it; callers should therefore give both colours a starting value.
        if (sum[k][0] == 0 || sum[k][1] == 0 || sum[k][2] == 0) continue;
        // The mean channels are packed with red in the lowest byte. Blue 10, green 20 and red 200
        // give 0x0A14C8.
        const unsigned long blue = static_cast<unsigned long>(sum[k][0] / count[k]);
        const unsigned long green = static_cast<unsigned long>(sum[k][1] / count[k]);
        const unsigned long red = static_cast<unsigned long>(sum[k][2] / count[k]);
        *out[k] = (blue << 16) | (green << 8) | red;
    }
    return 1;
}

int CRawImage::ExtractTextColor(tagRECT rect, unsigned long& background, unsigned long& text) {
    CExtractTextColor op(this);
    op.SetRect(rect);
    return op.ExtractColor(background, text);
}
