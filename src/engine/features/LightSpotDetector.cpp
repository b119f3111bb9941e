// Glare points and the glare spot of colour images and NV21 frames.
#include "engine/features/LightSpotDetector.h"

#include <algorithm>

#include "engine/features/FeatureImages.h"
#include "image/geometry/GeomSimd.h"

namespace libPelvarodinex {

// Entry 15 is the tie 127.5, rounded away from zero.
const unsigned char log_table[256] = {
    0,   32,  51,  64,  74,  82,  89,  96,  101, 106, 110, 114, 118, 121, 125, 128, 130, 133, 135, 138, 140, 142,
    144, 146, 148, 150, 152, 153, 155, 156, 158, 159, 161, 162, 163, 165, 166, 167, 168, 170, 171, 172, 173, 174,
    175, 176, 177, 178, 179, 180, 181, 182, 183, 183, 184, 185, 186, 187, 188, 188, 189, 190, 191, 191, 192, 193,
    193, 194, 195, 195, 196, 197, 197, 198, 199, 199, 200, 200, 201, 202, 202, 203, 203, 204, 204, 205, 205, 206,
    206, 207, 207, 208, 208, 209, 209, 210, 210, 211, 211, 212, 212, 213, 213, 214, 214, 214, 215, 215, 216, 216,
    217, 217, 217, 218, 218, 219, 219, 219, 220, 220, 221, 221, 221, 222, 222, 222, 223, 223, 223, 224, 224, 225,
    225, 225, 226, 226, 226, 227, 227, 227, 228, 228, 228, 229, 229, 229, 229, 230, 230, 230, 231, 231, 231, 232,
    232, 232, 233, 233, 233, 233, 234, 234, 234, 235, 235, 235, 235, 236, 236, 236, 236, 237, 237, 237, 238, 238,
    238, 238, 239, 239, 239, 239, 240, 240, 240, 240, 241, 241, 241, 241, 242, 242, 242, 242, 242, 243, 243, 243,
    243, 244, 244, 244, 244, 245, 245, 245, 245, 245, 246, 246, 246, 246, 247, 247, 247, 247, 247, 248, 248, 248,
    248, 248, 249, 249, 249, 249, 249, 250, 250, 250, 250, 250, 251, 251, 251, 251, 251, 252, 252, 252, 252, 252,
    253, 253, 253, 253, 253, 254, 254, 254, 254, 254, 254, 255, 255, 0};

namespace {

constexpr int kGlareY = 253;
constexpr int kColourFromY = 159;  // colour is judged only above this luminance
constexpr int kMinPoints = 100;
// This is 2^18 - 1, so a clamped value shifted right by 10 is at most 255.
constexpr int kFixedMax = 262143;

// Turns a colour value scaled by 1024 into a byte. Clamping comes first, so negative sums give 0
// and large ones 255, and the result can index log_table.
inline int Fixed(int value) { return std::min(std::max(value, 0), kFixedMax) >> 10; }

// The half for chroma is rounded down, so odd sizes come out short of full pairs: 5 x 3 gives 15 +
// 7 = 22 bytes.
int64_t NV21FrameBytes(int width, int height) {
    const int64_t luma = static_cast<int64_t>(width) * height;
    return luma + luma / 2;
}


#if PX_GEOM_AVX2

// Eight lanes of Fixed; the two must stay in step, or the vector and scalar paths would pick
// different points.
PX_GEOM_AVX2_FN inline __m256i Fixed8(__m256i a) {
    a = _mm256_min_epi32(_mm256_max_epi32(a, _mm256_setzero_si256()), _mm256_set1_epi32(kFixedMax));
    return _mm256_srai_epi32(a, 10);
}

// Nearly saturated: 247 to 254, where the table passes 253.
PX_GEOM_AVX2_FN inline __m256i Near8(__m256i c) {
    return _mm256_and_si256(_mm256_cmpgt_epi32(c, _mm256_set1_epi32(246)), _mm256_cmpgt_epi32(_mm256_set1_epi32(255), c));
}

// Lanes 0..3 to 0, 0, 1, 1, 2, 2, 3, 3: a pair's term for both its pixels.
PX_GEOM_AVX2_FN inline __m256i Spread(__m128i perPair) {
    return _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(perPair), _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
}

// Glare mask of 8 pixels from x (even) of a row whose chroma pairs at
// chroma + x .. chroma + x + 7 all lie inside the frame: bit i for pixel
// x + i, by the same rule as the plain collector.
PX_GEOM_AVX2_FN inline int GlareMask8(const unsigned char* luma, const unsigned char* chroma) {
    const __m256i lum = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(luma)));
    const __m256i bright = _mm256_cmpgt_epi32(lum, _mm256_set1_epi32(kColourFromY));
    // Neither the luminance rule nor the colour rule can hold at 159 or below, so a dark group of
    // eight skips the chroma work.
    if (_mm256_testz_si256(bright, bright)) return 0;
    const __m256i saturated = _mm256_cmpgt_epi32(lum, _mm256_set1_epi32(kGlareY - 1));
    // The chroma terms of the 4 pairs, (v, u) as 16-bit lanes, then each
    // term given to both pixels of its pair.
    const __m128i pairs = _mm_sub_epi16(_mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(chroma))),
                                        _mm_set1_epi16(128));
    // Each multiply-add works on one (v, u) pair and yields a 32-bit sum, so a zero weight drops
    // the channel that the colour does not use.
    const __m256i tr = Spread(_mm_madd_epi16(pairs, _mm_setr_epi16(1634, 0, 1634, 0, 1634, 0, 1634, 0)));
    const __m256i tg = Spread(_mm_madd_epi16(pairs, _mm_setr_epi16(-833, -400, -833, -400, -833, -400, -833, -400)));
    const __m256i tb = Spread(_mm_madd_epi16(pairs, _mm_setr_epi16(0, 2066, 0, 2066, 0, 2066, 0, 2066)));
    // (Y - 16) sits in the low half of each lane with its sign in the high
    // half, which the zero coefficient drops.
    const __m256i l = _mm256_madd_epi16(_mm256_sub_epi32(lum, _mm256_set1_epi32(16)), _mm256_set1_epi32(1192));
    const __m256i red = Fixed8(_mm256_add_epi32(l, tr));
    const __m256i green = Fixed8(_mm256_add_epi32(l, tg));
    const __m256i blue = Fixed8(_mm256_add_epi32(l, tb));
    // A true comparison is -1 in its lane, so the sum is minus the number of nearly saturated
    // channels, and one or two of them show as -1 or -2.
    const __m256i count = _mm256_add_epi32(_mm256_add_epi32(Near8(red), Near8(green)), Near8(blue));
    const __m256i oneOrTwo = _mm256_or_si256(_mm256_cmpeq_epi32(count, _mm256_set1_epi32(-1)),
                                             _mm256_cmpeq_epi32(count, _mm256_set1_epi32(-2)));
    const __m256i margin = _mm256_set1_epi32(30);
    const __m256i reddish = _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_sub_epi32(red, green), margin),
                                             _mm256_cmpgt_epi32(_mm256_sub_epi32(red, blue), margin));
    const __m256i full = _mm256_set1_epi32(255);
    const __m256i white = _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi32(red, full), _mm256_cmpeq_epi32(green, full)),
                                           _mm256_cmpeq_epi32(blue, full));
    // White passes even without a nearly saturated channel, since 255 lies outside that range. The
    // mask for bright pixels goes on last because the colour rule must not apply at luminance 159
    // or below.
    const __m256i colour = _mm256_and_si256(_mm256_or_si256(_mm256_andnot_si256(reddish, oneOrTwo), white), bright);
    const __m256i glare = _mm256_or_si256(saturated, colour);
    // Every lane is all ones or all zeros, so its sign bit gives the pixel's bit, with the lowest
    // bit for the first column.
    return _mm256_movemask_ps(_mm256_castsi256_ps(glare));
}

#endif

}  // namespace

// Decides on colour alone; the callers test luminance first. The arguments index log_table and
// must lie in 0 to 255.
bool CLightSpotDetector::ColourGlare(int b, int g, int r, int redMargin) {
    if (b == 255 && g == 255 && r == 255) return true;
    // The table passes 253 for 247 to 254 but holds 0 at 255, so a full channel does not count.
    // (b, g, r) = (250, 250, 250) has three such channels and is refused, while (255, 250, 255)
    // has one and goes on.
    const int n = (log_table[b] > 253) + (log_table[g] > 253) + (log_table[r] > 253);
    if (n != 1 && n != 2) return false;
    // Red standing out over both others is taken as colour, not glare: (200, 210, 250) leads by 40
    // and 50 and fails with a margin of 25, while (250, 200, 210) passes.
    return !(r - g > redMargin && r - b > redMargin);
}

// Takes an eighth off each side, so columns 0 to 800 become 100 to 700, then clips to the image.
// Verdict measures the spot against this smaller width.
tagRECT CLightSpotDetector::ShrinkRegion(tagRECT region, int width, int height) {
    const int64_t dx = (static_cast<int64_t>(region.right) - region.left) / 8;
    const int64_t dy = (static_cast<int64_t>(region.bottom) - region.top) / 8;
    return features::ClipRect(region.left + dx, region.top + dy, region.right - dx, region.bottom - dy, width, height);
}

void CLightSpotDetector::DetectLightPointIOS(unsigned char** rows, int width, int height, int bitCount,
                                             tagRECT region, std::vector<tagPOINT>& points) {
    // Emptied before the argument checks, so a refused call does not leave the points of an
    // earlier one.
    points.clear();
    if (!rows || bitCount != 24) return;
    // The region comes from the caller; clipping it keeps the row and pixel indexes below inside
    // the image.
    const tagRECT r = features::ClipRect(region.left, region.top, region.right, region.bottom, width, height);
    for (int y = r.top; y < r.bottom; ++y) {
        const unsigned char* row = rows[y];
        for (int x = r.left; x < r.right; ++x) {
            const int b = row[3 * x], g = row[3 * x + 1], red = row[3 * x + 2];
            const int luminance = (114 * b + 299 * red + 587 * g) / 1000;
            // From 253 up, luminance is enough; from 160 to 252 the colour must agree. The red
            // margin is 25 here and 30 for NV21 frames.
            const bool glare = luminance >= kGlareY || (luminance > kColourFromY && ColourGlare(b, g, red, 25));
            if (glare) points.push_back(tagPOINT{x, y});
        }
    }
}

// Tests one pixel at a time without shared chroma terms. It gives the same points in the same
// order as DetectLightPointNV21, so a change to the glare rule belongs in both and in GlareMask8.
void CLightSpotDetector::DetectLightPointNV21Plain(const unsigned char* frame, int width, int height,
                                                   tagRECT region, std::vector<tagPOINT>& points) {
    points.clear();
    if (!frame || width < 1 || height < 1) return;
    const tagRECT r = features::ClipRect(region.left, region.top, region.right, region.bottom, width, height);
    const int64_t luma = static_cast<int64_t>(width) * height;
    // With an odd width or height the last pair may lie past the frame's
    // bytes: the last pair inside them is read instead.
    const int64_t lastPair = NV21FrameBytes(width, height) - 2;
    for (int y = r.top; y < r.bottom; ++y) {
        const unsigned char* lumaRow = frame + static_cast<int64_t>(y) * width;
        const int64_t chromaRow = luma + static_cast<int64_t>(width) * (y / 2);
        for (int x = r.left; x < r.right; ++x) {
            const int lum = lumaRow[x];
            bool glare = lum >= kGlareY;
            if (!glare && lum > kColourFromY) {
                // Two columns share a (v, u) pair, which starts at the even one. In a 5 x 3 frame
                // the last pair starts at byte 20; row 2, column 4 would ask for byte 24 and reads
                // 20 instead.
                int64_t pair = std::min<int64_t>(chromaRow + (x & ~1), lastPair);
                int v = 0, u = 0;
                // A 1 x 1 frame has no chroma at all: its last pair would start before the chroma
                // plane, so the pixel is treated as neutral gray.
                if (pair >= luma) {
                    v = frame[pair] - 128;
                    u = frame[pair + 1] - 128;
                }
                // Luminance counts from 16 and is scaled by 1192 / 1024. With neutral chroma, 236
                // gives 262240, which clamps to 255 in all channels and is glare; 235 gives 254 in
                // all three, which ColourGlare refuses.
                const int l = (lum - 16) * 1192;
                const int red = Fixed(l + 1634 * v);
                const int green = Fixed(l - 833 * v - 400 * u);
                const int blue = Fixed(l + 2066 * u);
                glare = ColourGlare(blue, green, red, 30);
            }
            if (glare) points.push_back(tagPOINT{x, y});
        }
    }
}

void CLightSpotDetector::DetectLightPointNV21(const unsigned char* frame, int width, int height, tagRECT region,
                                              std::vector<tagPOINT>& points) {
    points.clear();
    if (!frame || width < 1 || height < 1) return;
    const tagRECT r = features::ClipRect(region.left, region.top, region.right, region.bottom, width, height);
    const int64_t luma = static_cast<int64_t>(width) * height;
    const int64_t lastPair = NV21FrameBytes(width, height) - 2;
#if PX_GEOM_AVX2
    // Asked once per frame; the build may include the vector code while the processor running it
    // cannot use it.
    const bool avx2 = pxgeom::HasAvx2();
#endif
    for (int y = r.top; y < r.bottom; ++y) {
        const unsigned char* lumaRow = frame + static_cast<int64_t>(y) * width;
        const int64_t chromaRow = luma + static_cast<int64_t>(width) * (y / 2);
        // Pairs wholly inside the kept bytes are read directly.
        const bool rowInside = chromaRow >= luma && chromaRow + ((r.right - 1) & ~1) <= lastPair;
        // The chroma terms are worked out once per pair of columns.
        int pairX = -2, tr = 0, tg = 0, tb = 0;
        auto pixel = [&](int x) {
            const int lum = lumaRow[x];
            // Dark pixels leave first, and those at 253 or more are taken without reading chroma;
            // only the range between pays for the colour test.
            if (lum <= kColourFromY) return;
            if (lum >= kGlareY) {
                points.push_back(tagPOINT{x, y});
                return;
            }
            if ((x & ~1) != pairX) {
                pairX = x & ~1;
                int v = 0, u = 0;
                const int64_t pair = std::min<int64_t>(chromaRow + pairX, lastPair);
                if (pair >= luma) {
                    v = frame[pair] - 128;
                    u = frame[pair + 1] - 128;
                }
                tr = 1634 * v;
                tg = -833 * v - 400 * u;
                tb = 2066 * u;
            }
            const int l = (lum - 16) * 1192;
            if (ColourGlare(Fixed(l + tb), Fixed(l + tg), Fixed(l + tr), 30)) points.push_back(tagPOINT{x, y});
        };
        int x = r.left;
#if PX_GEOM_AVX2
        if (rowInside && avx2) {
            // GlareMask8 needs an even start, because its chroma bytes are read as whole pairs; an
            // odd first column is done alone.
            if ((x & 1) && x < r.right) pixel(x++);
            // Runs while eight whole columns remain, so the loads stay within the row and the
            // region. Up to seven columns are left for the plain loop.
            for (; x + 8 <= r.right; x += 8) {
                int mask = GlareMask8(lumaRow + x, frame + chromaRow + x);
                if (!mask) continue;
                // Room for every set bit, then filled in column order.
                size_t at = points.size();
                points.resize(at + static_cast<size_t>(__builtin_popcount(static_cast<unsigned>(mask))));
                // Takes the lowest set bit and then clears it: a mask with bits 2 and 5 gives
                // columns x + 2 and x + 5, in that order.
                while (mask) {
                    points[at++] = tagPOINT{x + __builtin_ctz(static_cast<unsigned>(mask)), y};
                    mask &= mask - 1;
                }
            }
        }
#else
        (void)rowInside;
#endif
        // Finishes the columns the vector loop left, or does the whole row when the vector path
        // was not taken.
        for (; x < r.right; ++x) pixel(x);
    }
}

// Reduces the points to one rectangle, right and bottom exclusive, and tells whether it can be a
// glare spot. The early refusals leave spot unchanged, but the final test comes after it has been
// written, so its content counts only with true.
bool CLightSpotDetector::GetSpotRegion(int width, int height, const std::vector<tagPOINT>& points, tagRECT& spot) {
    if (points.empty() || width < 1 || height < 1) return false;
    int64_t minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (const tagPOINT& p : points) {
        minX = std::min<int64_t>(minX, p.x);
        maxX = std::max<int64_t>(maxX, p.x);
        minY = std::min<int64_t>(minY, p.y);
        maxY = std::max<int64_t>(maxY, p.y);
    }
    const int64_t bw = maxX - minX, bh = maxY - minY;
    // Refuses thin streaks. Extents of 120 by 10 give 120 / 11 = 10, over 5, with a short side
    // under 20; 200 by 25 is also long but thick enough to go on. The added 1 prevents a division
    // by zero when all points share a row or column.
    if (std::max(bw, bh) / std::min(bw + 1, bh + 1) > 5 && std::min(bw, bh) < 20) return false;
    // Points spread over more than 60 percent of both directions are a bright scene and not a
    // spot; a wide but low spread passes.
    if (static_cast<double>(bh) / height > 0.6 && static_cast<double>(bw) / width > 0.6) return false;
    // Points are counted per column and per row, so that stray points far from the dense part do
    // not stretch the rectangle.
    std::vector<int> columns(static_cast<size_t>(width), 0), rows(static_cast<size_t>(height), 0);
    for (const tagPOINT& p : points) {
        // A point outside the given size would index past the counters, so it is skipped.
        if (p.x < 0 || p.x >= width || p.y < 0 || p.y >= height) continue;
        ++columns[static_cast<size_t>(p.x)];
        ++rows[static_cast<size_t>(p.y)];
    }
    // The first longest run that starts above 3 points and goes on above 2.
    auto longestRun = [](const std::vector<int>& counts, int32_t& from, int32_t& to) {
        from = to = 0;
        int best = 0;
        const int n = static_cast<int>(counts.size());
        for (int i = 0; i < n;) {
            // Starting needs 4 points and going on needs 3, so a run survives a slight dip: the
            // counts 3, 4, 3, 3, 2 give the run from 1 up to, but not including, 4.
            if (counts[static_cast<size_t>(i)] <= 3) {
                ++i;
                continue;
            }
            const int start = i++;
            while (i < n && counts[static_cast<size_t>(i)] > 2) ++i;
            // Strictly longer, so the earlier of two equal runs is kept.
            if (i - start > best) {
                best = i - start;
                from = start;
                to = i;
            }
        }
    };
    // The two directions are searched separately, so the rectangle joins the longest run of
    // columns with the longest run of rows.
    longestRun(columns, spot.left, spot.right);
    longestRun(rows, spot.top, spot.bottom);
    const int64_t area = (static_cast<int64_t>(spot.right) - spot.left) * (static_cast<int64_t>(spot.bottom) - spot.top);
    // If either direction has no run, its range is 0 to 0 and the area fails. A spot of 20 x 20
    // just reaches 400.
    return (spot.top != spot.bottom || spot.right - spot.left > 19) && area >= 400;
}

int CLightSpotDetector::Verdict(int width, int height, tagRECT shrunk, const std::vector<tagPOINT>& points,
                                tagRECT& spot) {
    // Fewer than 100 points are taken as noise, before any region is worked out.
    if (static_cast<int>(points.size()) < kMinPoints) return 0;
    if (!GetSpotRegion(width, height, points, spot)) return 0;
    const double shrunkWidth = static_cast<double>(shrunk.right) - shrunk.left;
    const double area = (static_cast<double>(spot.right) - spot.left) * (static_cast<double>(spot.bottom) - spot.top);
    // Too large a spot also answers 0. The limit depends on the region's width alone: a shrunk
    // width of 600 allows 144000 pixels, so 370 x 370 passes and 380 x 380 does not.
    return area <= 0.4 * shrunkWidth * shrunkWidth ? 1 : 0;
}

int CLightSpotDetector::DetectLightSpotIOS(unsigned char** rows, int width, int height, int bitCount,
                                           tagRECT region, tagRECT& spot, int mainID) {
    // Kinds other than these two are not judged, and spot keeps the caller's values.
    if (mainID != 2 && mainID != 3) return 0;
    if (!rows || width < 1 || height < 1) return 0;
    const tagRECT shrunk = ShrinkRegion(region, width, height);
    std::vector<tagPOINT> points;
    // Pixels that are not 24-bit yield no points, which Verdict turns into 0.
    DetectLightPointIOS(rows, width, height, bitCount, shrunk, points);
    return Verdict(width, height, shrunk, points, spot);
}

// The NV21 counterpart of DetectLightSpotIOS, with the same shrinking and verdict. The last
// parameter is unnamed and unused, so frames are judged whatever the main ID. The frame must hold
// width x height luma bytes and half as many for chroma.
int CLightSpotDetector::detectStreamNV21(unsigned char* frame, int width, int height, tagRECT region, tagRECT& spot,
                                         int) {
    if (!frame || width < 1 || height < 1) return 0;
    const tagRECT shrunk = ShrinkRegion(region, width, height);
    std::vector<tagPOINT> points;
    DetectLightPointNV21(frame, width, height, shrunk, points);
    return Verdict(width, height, shrunk, points, spot);
}

}  // namespace libPelvarodinex
