// The engine's image input: files, encoded bytes, raw rows and camera
// frames into the input-image list, the lazy frame conversion and the
// image-state reset.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <set>

#include "crop/IP.h"
#include "image/geometry/GeomSimd.h"
#include "engine/Process.h"
#include "image/io/PdfParse.h"
#include "template/steps/PerspectiveSteps.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

namespace {

// Given to images built from camera frames and packed rows, which carry no resolution of their
// own. LoadImageData uses the caller's value instead.
constexpr int kBufferDpi = 300;
// Decoded files with a width or height below this are refused with 5; a side of exactly 20 passes.
constexpr int kMinLoadedSide = 20;

// Clamped to width x height; false when nothing is left.
bool ClampRect(tagRECT& rect, int width, int height) {
    // Right and bottom are exclusive. In a 640 x 480 frame {-5, 10, 700, 500} becomes {0, 10, 640,
    // 480}; {650, 0, 700, 100} ends with right 640 below left 650 and gives false.
    rect.left = std::max<int32_t>(rect.left, 0);
    rect.top = std::max<int32_t>(rect.top, 0);
    rect.right = std::min<int32_t>(rect.right, width);
    rect.bottom = std::min<int32_t>(rect.bottom, height);
    return rect.right > rect.left && rect.bottom > rect.top;
}

// height rows of width x bits / 8 bytes each into a new image; false when
// the image cannot be made.
bool ImageFromPackedRows(const unsigned char* rows, int width, int height, int bitCount, CRawImage& image) {
    if (!rows || width < 1 || height < 1) return false;
    if (!image.Init(width, height, bitCount, kBufferDpi)) return false;
    // The source rows follow each other without padding, so the step is computed from the width
    // and not taken from the image: 10 pixels of 24 bits make 30 bytes.
    const int64_t rowBytes = static_cast<int64_t>(width) * bitCount / 8;
    for (int y = 0; y < height; ++y)
        std::memcpy(image.m_lpRows[y], rows + rowBytes * y, static_cast<size_t>(rowBytes));
    return true;
}

int64_t NV21Bytes(int width, int height) {
    // A full-size luma plane is followed by a half-size plane of chroma pairs: 640 x 480 gives
    // 307200 + 153600 = 460800 bytes. Widening before the multiplication keeps large frames from
    // overflowing int.
    const int64_t luma = static_cast<int64_t>(width) * height;
    return luma + luma / 2;
}

}  // namespace

// Reads two bytes unchecked, so the caller must first make sure they exist. The answer, 1 for a
// BMP signature and 0 for a JPEG one, is also the type passed to the image decoder.
int CProcess::GetImageFileType(const unsigned char* bytes) {
    if (bytes[0] == 'B' && bytes[1] == 'M') return 1;
    if (bytes[0] == 0xFF && bytes[1] == 0xD8) return 0;
    return -1;
}

// u and v come with 128 already subtracted. The factors are scaled by 10000 to stay in integers: y
// = 100, u = 0, v = 50 gives r = 1701000 / 10000 = 170, g = 642950 / 10000 = 64 and b = 100.
int CProcess::ConvertYUVtoRGB(int y, int u, int v, unsigned char& r, unsigned char& g, unsigned char& b) {
    if (y == 0 || y == 255) {
        r = g = b = static_cast<unsigned char>(y);
        return 0;
    }
    auto limit = [](int value) { return static_cast<unsigned char>(std::min(255, std::max(0, value))); };
    r = limit((10000 * y + 14020 * v) / 10000);
    b = limit((10000 * y + 17720 * u) / 10000);
    g = limit((10000 * y - 3441 * u - 7141 * v) / 10000);
    return 0;
}

namespace {

// floor(a / 10000) for |a| below 3,000,000, without a branch.
inline int FloorDiv10000(int a) { return static_cast<int>(static_cast<uint32_t>(a + 3000000) / 10000u) - 300; }

// ConvertYUVtoRGB's outputs are y + term clamped to 0..255, with the terms
// floor(14020 v / 10000), floor((-3441 u - 7141 v) / 10000) and
// floor(17720 u / 10000): a negative numerator truncates to at most 0,
// which the clamp makes 0 either way. y = 0 and 255 stay themselves.
struct ChromaTables {
    // Indexed by the raw chroma byte, V for r and U for b, since the constructor subtracts the
    // 128. Green depends on both bytes, so it has no table here and is computed per pixel.
    int r[256];
    int b[256];
    ChromaTables() {
        for (int i = 0; i < 256; ++i) {
            // The largest numerator is 17720 * 128 = 2268160, inside FloorDiv10000's range. For i
            // = 127 the red term is floor(-14020 / 10000): 2985980 / 10000 = 298, minus 300, is
            // -2.
            r[i] = FloorDiv10000(14020 * (i - 128));
            b[i] = FloorDiv10000(17720 * (i - 128));
        }
    }
};

const ChromaTables& Tables() {
    // Built once, on the first call; the language guarantees that concurrent first calls wait for
    // that one construction.
    static const ChromaTables tables;
    return tables;
}

inline unsigned char Clamp255(int value) {
    return static_cast<unsigned char>(std::min(255, std::max(0, value)));
}

// Writes in blue, green, red order. With y = 100 and V byte 178, tr is 70 and tg is floor(-35.705)
// = -36, giving red 170 and green 64, the same as ConvertYUVtoRGB.
inline void PutPixel(unsigned char* out, int y, int tr, int tg, int tb) {
    const bool keep = y == 0 || y == 255;
    out[0] = keep ? static_cast<unsigned char>(y) : Clamp255(y + tb);
    out[1] = keep ? static_cast<unsigned char>(y) : Clamp255(y + tg);
    out[2] = keep ? static_cast<unsigned char>(y) : Clamp255(y + tr);
}

#if PX_GEOM_AVX2

// The interleaving of 16 pixels' blue, green and red bytes into 48: for
// output block k and channel c, byte i takes the channel's byte of pixel
// (16k + i) / 3 when (16k + i) % 3 is c, else 0.
PX_GEOM_AVX2_FN inline __m256i InterleaveMask(int k, int c) {
    alignas(16) char m[16];
    // For k = 1 and c = 0, byte 2 is output byte 18, so it takes pixel 6's blue. The -128 has its
    // top bit set, which makes the byte shuffle write 0; the three shuffled channels can therefore
    // be combined with OR.
    for (int i = 0; i < 16; ++i) m[i] = (16 * k + i) % 3 == c ? static_cast<char>((16 * k + i) / 3) : char(-128);
    // The shuffle works within each 128-bit lane, so both lanes need the same mask.
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(m)));
}

// floor(a / 10000) of each lane, |a| < 3,000,000: a + 3,000,000 and its
// quotient are exact in single precision and a correctly rounded quotient
// at most 527 never reaches the next integer (ulp 2^-14 < 1 / 10000), so
// truncation is the floor.
PX_GEOM_AVX2_FN inline __m256i FloorDiv10000x8(__m256i a) {
    const __m256 n = _mm256_cvtepi32_ps(_mm256_add_epi32(a, _mm256_set1_epi32(3000000)));
    const __m256i q = _mm256_cvttps_epi32(_mm256_div_ps(n, _mm256_set1_ps(10000.0f)));
    return _mm256_sub_epi32(q, _mm256_set1_epi32(300));
}

// One term of 16 pairs as 16-bit lanes in pair order: the chroma pairs
// (v, u) in 16-bit lanes, minus 128, times (cv, cu), floored over 10000.
PX_GEOM_AVX2_FN inline __m256i Term16(__m256i pairs0, __m256i pairs1, __m256i coef) {
    // The multiply-add turns each (v, u) pair into one 32-bit sum v * cv + u * cu.
    const __m256i a = FloorDiv10000x8(_mm256_madd_epi16(pairs0, coef));
    const __m256i b = FloorDiv10000x8(_mm256_madd_epi16(pairs1, coef));
    // Terms lie within -227..226, so packing to 16 bits loses nothing. Packing works per lane and
    // leaves the quarters in the order a0, b0, a1, b1; 0xD8 swaps the middle two to restore pair
    // order.
    return _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);
}

// y + term of 32 pixels, clamped to 0..255: the term of pair p serves
// pixels 2p and 2p + 1, which the lane order of the byte widening matches.
PX_GEOM_AVX2_FN inline __m256i Channel(__m256i yLo, __m256i yHi, __m256i term) {
    // Unpacking a term with itself doubles it for the two pixels sharing the pair. The saturating
    // pack does the clamp to 0..255 and also puts the pixels back in order.
    return _mm256_packus_epi16(_mm256_add_epi16(yLo, _mm256_unpacklo_epi16(term, term)),
                               _mm256_add_epi16(yHi, _mm256_unpackhi_epi16(term, term)));
}

// (cv, cu) in every 32-bit lane, for pairs (v, u) in 16-bit lanes.
PX_GEOM_AVX2_FN inline __m256i Coefficients(int cv, int cu) {
    // A negative cv, such as -7141, would sign-extend over cu's half without the mask. Both
    // factors must fit a signed 16-bit lane, which 17720 does.
    const uint32_t pair = (static_cast<uint32_t>(cu) << 16) | (static_cast<uint32_t>(cv) & 0xFFFFu);
    return _mm256_set1_epi32(static_cast<int32_t>(pair));
}

// Pixels 0 .. n - 1 (n a multiple of 32) of a frame row whose pairs start
// at `chroma` (an even column), as the table path gives them.
PX_GEOM_AVX2_FN void NV21RowAvx2(const unsigned char* luma, const unsigned char* chroma, int n, unsigned char* out) {
    // Arguments are in (cv, cu) order, matching the V-first byte pairs of the frame: green takes
    // -7141 for v and -3441 for u.
    const __m256i cr = Coefficients(14020, 0), cg = Coefficients(-7141, -3441), cb = Coefficients(0, 17720);
    const __m256i bias = _mm256_set1_epi16(128), zero = _mm256_setzero_si256();
    const __m256i mb0 = InterleaveMask(0, 0), mg0 = InterleaveMask(0, 1), mr0 = InterleaveMask(0, 2);
    const __m256i mb1 = InterleaveMask(1, 0), mg1 = InterleaveMask(1, 1), mr1 = InterleaveMask(1, 2);
    const __m256i mb2 = InterleaveMask(2, 0), mg2 = InterleaveMask(2, 1), mr2 = InterleaveMask(2, 2);
    for (int x = 0; x < n; x += 32) {
        // Two pixels share two chroma bytes, so the chroma offset equals the pixel offset x. p0
        // covers pixels x to x + 15 and p1 the next 16.
        const __m256i p0 = _mm256_sub_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chroma + x))), bias);
        const __m256i p1 = _mm256_sub_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chroma + x + 16))), bias);
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(luma + x));
        const __m256i yLo = _mm256_unpacklo_epi8(y, zero), yHi = _mm256_unpackhi_epi8(y, zero);
        // y = 0 and 255 stay themselves.
        const __m256i keep = _mm256_or_si256(_mm256_cmpeq_epi8(y, zero), _mm256_cmpeq_epi8(y, _mm256_set1_epi8(-1)));
        // Bytes marked in keep take y itself in all three channels, the vector form of PutPixel's
        // special case.
        const __m256i b = _mm256_blendv_epi8(Channel(yLo, yHi, Term16(p0, p1, cb)), y, keep);
        const __m256i g = _mm256_blendv_epi8(Channel(yLo, yHi, Term16(p0, p1, cg)), y, keep);
        const __m256i r = _mm256_blendv_epi8(Channel(yLo, yHi, Term16(p0, p1, cr)), y, keep);
        // Each lane interleaves its 16 pixels into three blocks of 16 bytes.
        const __m256i o0 = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(b, mb0), _mm256_shuffle_epi8(g, mg0)),
                                           _mm256_shuffle_epi8(r, mr0));
        const __m256i o1 = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(b, mb1), _mm256_shuffle_epi8(g, mg1)),
                                           _mm256_shuffle_epi8(r, mr1));
        const __m256i o2 = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(b, mb2), _mm256_shuffle_epi8(g, mg2)),
                                           _mm256_shuffle_epi8(r, mr2));
        unsigned char* dst = out + 3 * x;
        // The low lanes hold the first 48 output bytes and the high lanes the last 48. The
        // permutes write o0, o1, o2 low and then o0, o1, o2 high, giving 96 bytes for 32 pixels.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_permute2x128_si256(o0, o1, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32), _mm256_permute2x128_si256(o2, o0, 0x30));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 64), _mm256_permute2x128_si256(o1, o2, 0x31));
    }
}

#endif

}  // namespace

// Converts one rectangle of an NV21 frame to 24-bit pixels. The rectangle must already lie inside
// the frame, since luma reads are not checked. A failed allocation is not reported, so it shows
// only in the state of out.
void CProcess::NV21RegionToRGB(const unsigned char* frame, int width, int height, int64_t frameBytes,
                               tagRECT rect, CRawImage& out) {
    const int w = static_cast<int>(rect.right - rect.left);
    const int h = static_cast<int>(rect.bottom - rect.top);
    if (!out.InitForOverwrite(w, h, 24, kBufferDpi)) return;
    const ChromaTables& t = Tables();
    const int64_t luma = static_cast<int64_t>(width) * height;
    // The last offset where a whole two-byte pair still fits, for example 460798 in a frame of
    // 460800 bytes.
    const int64_t lastPair = frameBytes - 2;
    for (int i = 0; i < h; ++i) {
        const int row = static_cast<int>(rect.top) + i;
        const unsigned char* lumaRow = frame + static_cast<int64_t>(row) * width;
        // One chroma row of width bytes serves two luma rows: rows 6 and 7 both use chroma row 3.
        const int64_t chromaRow = luma + static_cast<int64_t>(width) * (row / 2);
        unsigned char* out24 = out.m_lpRows[i];
        const int left = static_cast<int>(rect.left);
        // Rows whose pairs all lie inside the frame take the direct loop.
        if (chromaRow + ((left + w - 1) & ~1) + 1 <= lastPair + 1 && chromaRow >= luma) {
            // A 5 x 5 frame has 37 bytes, 25 of them luma. Row 2 has its pairs at 30, 32 and 34
            // and gets here; row 4 would need pairs up to 39, past the last one at 35, and goes to
            // the checked loop below.
            const unsigned char* chroma = frame + chromaRow;
            const auto direct = [&](int from, int to) {
                for (int j = from; j < to; ++j) {
                    const int column = left + j;
                    // Clearing the lowest bit makes both columns of a pair read the same two
                    // bytes: columns 6 and 7 read offsets 6 and 7, V first.
                    const unsigned char* pair = chroma + (column & ~1);
                    const int v = pair[0] - 128, u = pair[1] - 128;
                    PutPixel(out24 + 3 * j, lumaRow[column], t.r[pair[0]], FloorDiv10000(-3441 * u - 7141 * v),
                             t.b[pair[1]]);
                }
            };
            int j = 0;
#if PX_GEOM_AVX2
            // From the first even column on, blocks of 32 pixels.
            if (pxgeom::HasAvx2()) {
                // The vector row must start on an even column, so an odd left edge sends one pixel
                // through the scalar loop. With left = 5 and w = 100, pixel 0 goes alone, 96
                // pixels go in blocks and the last three are left to the scalar loop.
                j = left & 1;
                direct(0, j);
                const int n = (w - j) / 32 * 32;
                if (n > 0) NV21RowAvx2(lumaRow + left + j, chroma + left + j, n, out24 + 3 * j);
                j += n;
            }
#endif
            direct(j, w);
            continue;
        }
        for (int j = 0; j < w; ++j) {
            const int column = left + j;
            int64_t pair = chromaRow + (column & ~1);
            if (pair > lastPair) pair = lastPair;
            // Zero chroma means grey. It stays so when even the clamped pair falls before the
            // chroma plane, as in a 1 x 1 frame, whose single byte is luma.
            int v = 0, u = 0;
            if (pair >= luma) {
                v = frame[pair] - 128;
                u = frame[pair + 1] - 128;
            }
            PutPixel(out24 + 3 * j, lumaRow[column], t.r[v + 128], FloorDiv10000(-3441 * u - 7141 * v), t.b[u + 128]);
        }
    }
    (void)height;
}

// Gives the same pixels as NV21RegionToRGB, one at a time through ConvertYUVtoRGB and without
// tables or vector blocks. A change to the conversion has to be made in both. The rectangle must
// lie inside the frame here too.
void CProcess::NV21RegionToRGBPlain(const unsigned char* frame, int width, int height, int64_t frameBytes,
                               tagRECT rect, CRawImage& out) {
    const int w = static_cast<int>(rect.right - rect.left);
    const int h = static_cast<int>(rect.bottom - rect.top);
    if (!out.InitForOverwrite(w, h, 24, kBufferDpi)) return;
    const int64_t luma = static_cast<int64_t>(width) * height;
    // With an odd width or height the last pair may lie past the kept
    // bytes: the last pair inside them is read instead.
    const int64_t lastPair = frameBytes - 2;
    for (int i = 0; i < h; ++i) {
        const int row = static_cast<int>(rect.top) + i;
        const unsigned char* lumaRow = frame + static_cast<int64_t>(row) * width;
        const int64_t chromaRow = luma + static_cast<int64_t>(width) * (row / 2);
        unsigned char* out24 = out.m_lpRows[i];
        for (int j = 0; j < w; ++j) {
            const int column = static_cast<int>(rect.left) + j;
            int64_t pair = chromaRow + (column & ~1);
            int v = 0, u = 0;
            if (pair > lastPair) pair = lastPair;
            // A pair that lands in the luma plane after clamping is not read as chroma; the pixel
            // then stays grey.
            if (pair >= luma) {
                v = frame[pair] - 128;
                u = frame[pair + 1] - 128;
            }
            unsigned char r, g, b;
            ConvertYUVtoRGB(lumaRow[column], u, v, r, g, b);
            out24[3 * j] = b;
            out24[3 * j + 1] = g;
            out24[3 * j + 2] = r;
        }
    }
    (void)height;
}

// Replaces the loaded images with one file. Answers 1 when not initialised, 3 for a null path or
// an undecodable file and 5 for a picture that is too small. The reset comes before those last
// checks, so a failed load leaves the list empty.
int CProcess::LoadImageToMemory(const wchar_t* path, int lightType) {
    CStaticTime scope("CProcess::LoadImageToMemory");
    if (!m_bInitialised) return 1;
    ResetImageData(0);
    // Light types other than 1, 2 and 4 are stored as 0, so they count towards none of the types
    // GetRequiredImageType asks for.
    if (lightType != 1 && lightType != 2 && lightType != 4) lightType = 0;
    if (!path) return 3;
    CRawImagePlus plus;
    const std::wstring text(path);
    const size_t dot = text.rfind(L'.');
    // A path without a dot gets an empty extension and goes to the ordinary image loader.
    const std::wstring extension = dot == std::wstring::npos ? std::wstring() : text.substr(dot + 1);
    if (extension == L"pdf" || extension == L"PDF") {
        CPdfParse pdf;
        pdf.SetEngineDirectory(m_strKernalDir.c_str());
        std::vector<CStdStringW> pages;
        pdf.Pdf2ImagePath(path, nullptr, pages);
        // Just the first page is used. It must be loaded before DeletePdfImage removes the page
        // files, and the result is held in a flag so that the removal also happens when loading
        // fails.
        const bool decoded = !pages.empty() && plus.imgSource.Load(pages[0].c_str()) == 0;
        pdf.DeletePdfImage(pages);
        if (!decoded) return 3;
    } else if (plus.imgSource.Load(path) != 0) {
        return 3;
    }
    if (plus.imgSource.m_nWidth < kMinLoadedSide || plus.imgSource.m_nHeight < kMinLoadedSide) return 5;
    plus.nLightType = lightType;
    plus.imgSource.m_nLightType = lightType;
    m_imgKeptSource = plus.imgSource;
    m_vecImages.push_back(plus);
    m_bImageLoaded = true;
    return 0;
}

// Here the reset comes first of all, so the old images go even when the engine is not initialised.
// Unlike LoadImageToMemory, the light type is stored as given.
int CProcess::LoadByteStream(const unsigned char* bytes, int length, int lightType) {
    ResetImageData(0);
    CStaticTime scope("CProcess::LoadImageToMemory");
    if (!m_bInitialised) return 1;
    // The signature needs two bytes.
    if (!bytes || length < 2) return 6;
    const int type = GetImageFileType(bytes);
    if (type < 0) return 6;
    CRawImagePlus plus;
    if (plus.imgSource.Load(bytes, length, type) != 0) return 3;
    if (plus.imgSource.m_nWidth < kMinLoadedSide || plus.imgSource.m_nHeight < kMinLoadedSide) return 5;
    plus.nLightType = lightType;
    plus.imgSource.m_nLightType = lightType;
    m_vecImages.push_back(plus);
    m_bImageLoaded = true;
    return 0;
}

// Appends to the list without a reset, so images under different light types collect. The light
// type, both resolutions and the source are stored with the image as passed.
int CProcess::LoadImageData(unsigned char* pixels, int width, int height, int bitCount, int lightType,
                            int xResolution, int yResolution, int imageSource) {
    if (!m_bInitialised) return 1;
    if (!pixels || width < 1 || height < 1) return 3;
    int imageHeight = height;
    int offset = 0;
    // Pads wide pictures at the top until the height is 0.7 of the width. A 2000 x 1000 picture
    // becomes 1400 rows high with offset 400, so its first row lands in row 400.
    if (m_bCardBorderPadding && width > 1800) {
        const int e = static_cast<int>(width * 0.7);
        if (e > height) {
            imageHeight = e;
            offset = e - height;
        }
    }
    CRawImagePlus plus;
    // Another bit count or no memory: nothing is added.
    if (!plus.imgSource.Init(width, imageHeight, bitCount, xResolution)) return 3;
    // The source is read with the image's own line length, so the caller's rows must have the same
    // layout, including any padding.
    const int64_t lineBytes = plus.imgSource.m_nLineBytes;
    for (int y = 0; y < height; ++y)
        std::memcpy(plus.imgSource.m_lpRows[offset + y], pixels + lineBytes * y, static_cast<size_t>(lineBytes));
    // Stored on every successful load, as 0 when nothing was padded, so an offset from an earlier
    // picture does not linger.
    m_nVerticalOffset = offset;
    plus.nLightType = lightType;
    plus.imgSource.m_nLightType = lightType;
    plus.nResolutionX = xResolution;
    plus.nResolutionY = yResolution;
    plus.nImageSource = imageSource;
    // At most one image of light type 1 remains: a new one replaces the earlier ones, while images
    // of other types stay. The removal waits until the new image has been built, so a failure
    // loses nothing.
    if (lightType == 1) {
        m_vecImages.erase(std::remove_if(m_vecImages.begin(), m_vecImages.end(),
                                         [](const CRawImagePlus& p) { return p.nLightType == 1; }),
                          m_vecImages.end());
    }
    m_vecImages.push_back(plus);
    m_bImageLoaded = true;
    return 0;
}

// A null path leaves the image without pixels, and the null pointer then makes LoadImageData
// answer 3. The local image owns the pixels until that call has copied them.
int CProcess::LoadImagePath(const wchar_t* path, int lightType) {
    CRawImage image;
    if (path) image.Load(path);
    return LoadImageData(image.HasPixels() ? image.m_lpBits : nullptr, image.m_nWidth, image.m_nHeight,
                         image.m_nBitCount, lightType, image.m_nXDpi, image.m_nYDpi, 1);
}

// Loads one camera frame, cut to m_rcCrop and straightened. Answers -1 when not initialised and -2
// for unusable input; the previous images are already gone in the second case.
int CProcess::LoadBufferImage(unsigned char* frame, int width, int height, int bitCount, int mode) {
    CStaticTime scope("CProcess::LoadBufferImage");
    if (!m_bInitialised) return -1;
    ResetImageData(0);
    if (!frame || width < 1 || height < 1) return -2;
    CRawImage image;
    // A copy is clamped, so the stored crop area is not narrowed by a smaller frame.
    tagRECT rect = m_rcCrop;
    const bool inside = ClampRect(rect, width, height);
    // Mode 0 takes a planar frame and converts just the crop area, which saves work on large
    // frames. Mode 1 takes packed rows, builds the whole image and crops afterwards.
    if (mode == 0) {
        if (!inside) return -2;
        if (bitCount == 24) {
            NV21RegionToRGB(frame, width, height, NV21Bytes(width, height), rect, image);
        } else if (bitCount == 8) {
            // An 8-bit result needs the luma plane alone, so the rows are cut straight from the
            // start of the frame.
            const int w = static_cast<int>(rect.right - rect.left);
            const int h = static_cast<int>(rect.bottom - rect.top);
            if (image.InitForOverwrite(w, h, 8, kBufferDpi)) {
                for (int i = 0; i < h; ++i)
                    std::memcpy(image.m_lpRows[i], frame + static_cast<int64_t>(rect.top + i) * width + rect.left,
                                static_cast<size_t>(w));
            }
        }
    } else if (mode == 1) {
        if (!ImageFromPackedRows(frame, width, height, bitCount, image)) return -2;
        image.Crop(nullptr, rect);
    }
    const double tilt = std::fabs(static_cast<double>(m_fTiltAngle));
    // Both limits are exclusive and apply to either sign: 0.05 and -0.05 are corrected, while
    // 0.005 and 0.1 leave the image as it is.
    if (tilt > 0.007 && tilt < 0.0698) {
        CStaticTime rotate("CProcess::RotateEx");
        image.RotateEx(nullptr, 0, m_fTiltAngle, 1, 1, 1);
    }
    // Starts as false, so the image is turned only when the query sets it. The turn follows the
    // tilt correction.
    bool upsideDown = false;
    IPIsRotateConfirmRegion(&upsideDown);
    if (upsideDown) {
        CStaticTime rotate("CProcess::Rotate");
        image.Rotate(nullptr, 2, 0);
    }
    CRawImagePlus plus;
    plus.imgSource = image;
    m_vecImages.push_back(plus);
    m_bImageLoaded = true;
    return 0;
}

// Takes four-byte pixels in rows without padding. The comparison is made in 64 bits, so a huge
// width cannot overflow into a matching stride.
int CProcess::LoadBufferImageAndroidEx(unsigned char* frame, int width, int height, int stride) {
    if (!m_bInitialised) return -1;
    ResetImageData(0);
    if (!frame || width < 1 || height < 1 || static_cast<int64_t>(stride) != static_cast<int64_t>(width) * 4)
        return -2;
    CRawImagePlus plus;
    if (!plus.imgSource.InitForOverwrite(width, height, 24, kBufferDpi)) return -2;
    for (int y = 0; y < height; ++y) {
        const unsigned char* in = frame + static_cast<int64_t>(y) * stride;
        unsigned char* out = plus.imgSource.m_lpRows[y];
        for (int x = 0; x < width; ++x) {
            // The first and third bytes change places to give the blue-first order used by the
            // other 24-bit images here; the fourth byte is dropped.
            out[3 * x] = in[4 * x + 2];
            out[3 * x + 1] = in[4 * x + 1];
            out[3 * x + 2] = in[4 * x];
        }
    }
    m_imgKeptSource = plus.imgSource;
    m_vecImages.push_back(plus);
    m_bImageLoaded = true;
    return 0;
}

// Loads packed rows as they are, with no crop or rotation. ImageFromPackedRows does the checks for
// null and empty input, and its failure becomes -2.
int CProcess::LoadBufferImageMRZIOS(unsigned char* rows, int width, int height, int bitCount) {
    if (!m_bInitialised) return -1;
    ResetImageData(0);
    CRawImagePlus plus;
    if (!ImageFromPackedRows(rows, width, height, bitCount, plus.imgSource)) return -2;
    m_vecImages.push_back(plus);
    m_bImageLoaded = true;
    return 0;
}

// Loads a preview frame and hands it to the IP layer. In mode 0 the list first gets a grey image
// from the luma plane, and the whole frame is kept so that NV21toRGBProcess can make the colour
// image later if it is needed.
int CProcess::LoadBufferImageEx(unsigned char* frame, int width, int height, int bitCount, int mode) {
    CStaticTime scope("CProcess::LoadBufferImageEx");
    if (!m_bInitialised) return -1;
    ResetImageData(0);
    if (!frame) return -2;
    CRawImage image;
    if (mode == 0) {
        if (width < 1 || height < 1) return -2;
        if (!image.InitForOverwrite(width, height, 8, kBufferDpi)) return -2;
        for (int y = 0; y < height; ++y)
            std::memcpy(image.m_lpRows[y], frame + static_cast<int64_t>(y) * width, static_cast<size_t>(width));
        // The whole frame is copied whatever the bit count, so the caller must supply the chroma
        // plane as well.
        const int64_t bytes = NV21Bytes(width, height);
        // A reset leaves the previous frame's memory in place, so it is released here when the
        // next one arrives.
        delete[] m_pFrameBuffer;
        m_pFrameBuffer = new unsigned char[static_cast<size_t>(bytes)];
        std::memcpy(m_pFrameBuffer, frame, static_cast<size_t>(bytes));
        m_nFrameBytes = bytes;
        m_bFrameKept = true;
        m_nFrameWidth = width;
        m_nFrameHeight = height;
        m_nFrameBitCount = bitCount;
        m_nFrameKind = 0;
    } else if (mode == 1) {
        if (!ImageFromPackedRows(frame, width, height, bitCount, image)) return -2;
        m_nFrameKind = 1;
    }
    // Values outside 1..3 mean no rotation. The kept frame stays unrotated, which is why
    // NV21toRGBProcess applies the same rotation after its conversion.
    if (m_nRotateType >= 1 && m_nRotateType <= 3) image.Rotate(nullptr, static_cast<unsigned long>(m_nRotateType), 0);
    CRawImagePlus plus;
    plus.imgSource = image;
    m_imgKeptSource = image;
    m_vecImages.push_back(plus);
    m_bImageLoaded = true;
    int answer;
    // Colour is needed at once when 2010 is the sole requested kind or when the first requested
    // kind is 2. A 2010 beside other kinds does not count by itself.
    const bool colourKind = !m_vecRequestedKinds.empty() &&
                            ((m_vecRequestedKinds.size() == 1 && m_vecRequestedKinds[0].nMainID == 2010) ||
                             m_vecRequestedKinds[0].nMainID == 2);
    // A reference into the list, taken after the push because a push can move the elements.
    // Assigning to it below replaces the listed image.
    CRawImage& source = m_vecImages.back().imgSource;
    if (mode == 0 && bitCount == 24 && colourKind) {
        CRawImage colour;
        NV21RegionToRGB(frame, width, height, NV21Bytes(width, height), tagRECT{0, 0, width, height}, colour);
        answer = IPLoadImageData(colour.HasPixels() ? colour.m_lpBits : nullptr, width, height, 24);
        source = colour;
    } else {
        answer = IPLoadImageData(source.HasPixels() ? source.m_lpBits : nullptr, source.m_nWidth, source.m_nHeight,
                                 source.m_nBitCount);
    }
    // The IP layer signals success with 1. On -3 the image remains in the list and m_bImageLoaded
    // stays true; just m_bFacadeLoaded is not set.
    if (answer != 1) return -3;
    m_bFacadeLoaded = true;
    return 0;
}

// Goes straight to the IP layer: it does not check initialisation and leaves the image list
// untouched.
int CProcess::LoadImageDataBackGround(unsigned char** rows, int width, int height, int bitCount) {
    return IPLoadImageDataBackGround(rows, width, height, bitCount);
}

// True while a kept 24-bit frame still waits for its colour conversion. Loading a frame is not
// enough: m_bFrameDeferred must be set too, and each reset clears it.
bool CProcess::FrameConversionPending() const {
    return m_nAutoProcessMode == 1 && m_nFrameBitCount == 24 && m_bFrameKept && m_pFrameBuffer &&
           m_bFrameDeferred && !m_bFrameConverted;
}

// Replaces the whole list with one full-frame colour image. Frames of another bit count keep their
// grey image, and the answer is 0 in every case.
int CProcess::NV21toRGB() {
    if (!m_bFrameKept || !m_pFrameBuffer) return 0;
    if (m_nFrameBitCount == 24) {
        CRawImagePlus plus;
        NV21RegionToRGB(m_pFrameBuffer, m_nFrameWidth, m_nFrameHeight, m_nFrameBytes,
                        tagRECT{0, 0, m_nFrameWidth, m_nFrameHeight}, plus.imgSource);
        m_vecImages.clear();
        m_vecImages.push_back(plus);
    }
    return 0;
}

// Runs once per frame and repeats on the colour image what was decided on the grey one: rotation
// first, then the warp or crop, whose coordinates refer to the rotated image.
int CProcess::NV21toRGBProcess() {
    if (m_bFrameConverted) return 0;
    NV21toRGB();
    if (!m_vecImages.empty()) {
        CRawImage& source = m_vecImages[0].imgSource;
        if (m_nRotateType >= 1 && m_nRotateType <= 3)
            source.Rotate(nullptr, static_cast<unsigned long>(m_nRotateType), 0);
        const int* c = m_nConfirmedCorners;
        if (m_bPerspectiveBlock) {
            CRawImage warped;
            if (m_pPerspectiveStep) {
                // A perspective step supplies its own target corners and output size; without one,
                // the warp produces a fixed 896 x 569 image.
                const int32_t* d = m_pPerspectiveStep->nDst;
                source.PerspectiveTransformEx(&warped, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], d[0], d[1],
                                              d[2], d[3], d[4], d[5], d[6], d[7], m_pPerspectiveStep->nWidth,
                                              m_pPerspectiveStep->nHeight);
            } else {
                source.PerspectiveTransform(&warped, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], 896, 569);
            }
            source = warped;
        } else {
            source.Crop(nullptr, m_rcCrop);
        }
        // Copied after the warp or crop and before the last rotation, which then turns both images
        // so that they stay aligned.
        m_vecImages[0].imgWork = source;
        if (m_nLastRotate == 2)
            for (CRawImagePlus& plus : m_vecImages) {
                plus.imgSource.Rotate(nullptr, 2, 0);
                plus.imgWork.Rotate(nullptr, 2, 0);
            }
    }
    // Set even when there was no image to convert, so later calls return at once until
    // ResetImageData clears it.
    m_bFrameConverted = true;
    return 0;
}

// Returns the per-image state to its start before new input. A nonzero keepTemplate retains the
// current template's identity and most of its lists, so the next image can be processed with the
// same template.
int CProcess::ResetImageData(int keepTemplate) {
    m_vecImages.clear();
    m_bImageLoaded = false;
    // Global steps stay in their list and just drop their temporary data. Template steps must do
    // so before their list is cleared below, while their pointers are still at hand.
    for (CProcessImage& step : m_vecGlobalProcessImage)
        if (step.pProcess) step.pProcess->RemoveTemporaryData();
    for (CProcessImage& step : m_vecTemplateProcessImage)
        if (step.pProcess) step.pProcess->RemoveTemporaryData();
    m_vecTemplateProcessImage.clear();
    m_nLastMainID = -1;
    m_nLastSubID = -1;
    if (!keepTemplate) {
        m_CurTemplate.nMainDocumentID = -1;
        m_CurTemplate.nSubID = -1;
        m_CurTemplate.vecProcessImage.clear();
        m_CurTemplate.vecDeriveUnit.clear();
        m_CurTemplate.vecAnchor.clear();
        m_CurTemplate.vecOutPutResult.clear();
        m_CurTemplate.vecMergeUnit.clear();
        m_CurTemplate.vecRecogUnit.clear();
    }
    // Regions go even when the template is kept, because they belong to the image that was just
    // dropped.
    m_CurTemplate.vecRegion.clear();
    m_imgHead.Unload();
    m_bAnchorsKept = false;
    m_nKeptMainID = -1;
    m_vecKeptAnchors.clear();
    m_bStepsCached = false;
    m_nCachedMainID = -1;
    // Clearing the flag is what retires the kept frame: NV21toRGB checks it before touching the
    // buffer, whose memory remains until the next frame is loaded.
    m_bFrameKept = false;
    m_bFacadeLoaded = false;
    m_bFrameConverted = false;
    m_bFrameDeferred = false;
    m_bClassified = false;
    m_bSkipRejectionOnce = false;
    m_nLastRotate = 0;
    // All region types.
    m_vecRegionTypes = {0, 1, 4, 6, 5};
    return 0;
}

int CProcess::ResetImageData2PassportDevice(int keepTemplate) {
    ResetImageData(keepTemplate);
    // Must follow the reset, which fills this list with all region types.
    m_vecRegionTypes.clear();
    return 0;
}

// Tells which light types are still to be supplied, as a sum of their values. An unknown query
// gives 0, the same answer as nothing missing.
int CProcess::GetRequiredImageType(int query) {
    auto count = [this](int light) {
        return static_cast<int>(std::count_if(m_vecImages.begin(), m_vecImages.end(),
                                              [light](const CRawImagePlus& p) { return p.nLightType == light; }));
    };
    switch (query) {
        case 1:
            // Starts from 2 + 4 and takes off what is loaded: 6 with neither type present, 4 once
            // one image of type 2 is there and 0 when one of each is loaded.
            return 6 - 2 * count(2) - 4 * count(4);
        case 2: {
            if (m_CurTemplate.nMainDocumentID <= 0) return 0;
            // A set, so a light type needed by several regions is added once: regions asking for
            // 2, 2 and 4 with nothing loaded give 6.
            std::set<int> missing;
            for (const CRegion& region : m_CurTemplate.vecRegion) {
                if (region.vecImageLightType.empty()) continue;
                if (std::find(m_vecRegionTypes.begin(), m_vecRegionTypes.end(), region.nRegionType) ==
                    m_vecRegionTypes.end())
                    continue;
                // Just the first light type of a region counts; any alternatives after it are not
                // considered.
                const int light = region.vecImageLightType[0];
                if (count(light) == 0) missing.insert(light);
            }
            int sum = 0;
            for (int light : missing) sum += light;
            return sum;
        }
        case 3:
            // Gives 1 while no image of light type 1 is loaded and 0 once there is one.
            return 1 - count(1);
        default:
            return 0;
    }
}

}  // namespace libPelvarodinex
