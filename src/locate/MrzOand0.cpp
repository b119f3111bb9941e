/*
 * Settles whether characters read as '0' or 'O' are the digit or the letter. Predict takes the
 * object's own model or else the shared one, and ReClassifyOand0 walks the listed positions: crop
 * from the grey image, resize, smooth, compute features, let LIBSVM decide. The resizing has an
 * SSE2 path, a scalar twin and a plain 64-bit loop, which share one set of taps and must agree
 * value for value. The model depends on the order of the features, so Features and the model file
 * have to change together.
 */
#include "locate/MrzOand0.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "locate/LocateState.h"
#include "util/Commanfunc.h"

namespace libPelvarodinex {

CMRZ_O_0_Processor::~CMRZ_O_0_Processor() { FreeModel(); }

void CMRZ_O_0_Processor::FreeModel() {
    if (m_pModel) svm_free_and_destroy_model(&m_pModel);
    m_pModel = nullptr;
}

namespace {

std::string Narrow(const wchar_t* path) {
    // Four bytes per wide character always suffice.
    std::vector<char> narrow(4 * std::wcslen(path) + 1, 0);
    CCommanfuncIDCard::WCharToUTF8Char(narrow.data(), path, static_cast<int>(narrow.size()));
    return narrow.data();
}

}  // namespace

int CMRZ_O_0_Processor::LoadModel(const wchar_t* path) {
    FreeModel();
    if (!path) return 0;
    m_pModel = svm_load_model(Narrow(path).c_str());
    return m_pModel ? 1 : 0;
}

int CMRZ_O_0_Processor::Predict(CStdStr<wchar_t>& positions, CRecogInfo& info, CStdStr<wchar_t>& directory) {
    if (m_pModel) {
        ReClassifyOand0(positions, info, m_pModel);
        return 1;
    }
    // The kernel's model, shared: a processor lives for one page.
    CStdStr<wchar_t> path = directory;
    // No separator is added, so the directory has to end in one. The name goes onto a copy, which
    // leaves the caller's string as it was.
    path += L"O_0_model.txt";
    // This pointer is held until the classification ends, so the cache may drop or replace its
    // entry meanwhile without freeing the model in use.
    const std::shared_ptr<const svm_model> model = SharedOandZeroModel(Narrow(path.c_str()));
    if (!model) return 0;
    ReClassifyOand0(positions, info, model.get());
    return 1;
}

// Items of one or two characters are read as numbers; one of another length, even empty, repeats
// the value before it, or 0 at the start. "7,,12" gives 7, 7, 12. An empty list still yields one
// 0, so ReClassifyOand0 has to turn it away first.
std::vector<int> CMRZ_O_0_Processor::ParsePositions(const CStdStr<wchar_t>& positions) {
    std::vector<int> out;
    int previous = 0;
    size_t start = 0;
    while (true) {
        size_t comma = positions.find(L',', start);
        const size_t end = comma == std::wstring::npos ? positions.size() : comma;
        const size_t len = end - start;
        // Any character counts as a digit; in 64 bits so that none overflows.
        const auto digit = [&](size_t i) { return static_cast<int64_t>(positions[i]) - '0'; };
        int64_t v = previous;
        if (len == 1)
            v = digit(start);
        else if (len == 2)
            v = 10 * digit(start) + digit(start + 1);
        previous = static_cast<int>(std::max<int64_t>(std::min<int64_t>(v, INT32_MAX), INT32_MIN));
        out.push_back(previous);
        if (comma == std::wstring::npos) break;
        start = comma + 1;
    }
    return out;
}

namespace {

// Source column or row and 11-bit weights of each destination position.
struct Taps {
    int p0, p1, w0, w1;
};

void MakeTaps(int source, int count, Taps* taps) {
    for (int j = 0; j < count; ++j) {
        // Pixel centres are aligned, hence the two halves. Source 66 over 33 columns puts column 0
        // at 0.5, between pixels 0 and 1 with weights 1024 and 1024. Source 11 puts it at -0.333,
        // and the cast rounds toward zero, so p0 stays 0 with weights 2730 and -682.
        const float f = (static_cast<float>(j) + 0.5f) * static_cast<float>(source) / count - 0.5f;
        Taps& t = taps[j];
        t.p0 = static_cast<int>(f);
        const float frac = f - static_cast<float>(t.p0);
        t.w0 = static_cast<int>((1.0f - frac) * 2048);
        t.w1 = static_cast<int>(frac * 2048);
        t.p1 = std::min(t.p0 + 1, source - 1);
    }
}

// Weights far beyond what the float taps give would break the 32-bit
// bounds below, and a tap outside the source is left unwritten by the
// plain loop; such taps take it.
bool Bounded(const Taps* taps, int count, int source) {
    for (int j = 0; j < count; ++j)
        if (taps[j].p0 < 0 || taps[j].p0 >= source || std::abs(taps[j].w0) > 4096 || std::abs(taps[j].w1) > 4096)
            return false;
    return true;
}

// One source row interpolated at every destination column, kept as
// h = hq * 2048 + hr (hr in 0 .. 2047): with |h| < 2^21 and weights of at
// most 4096, the vertical sums of either part stay within 16-bit factors
// and 32-bit sums, where the whole product can pass 2^31.
constexpr int kPadded = 40;
// A negative h still leaves hr positive: h = -1 splits into hq = -1 and hr = 2047.
struct RowSplit {
    int16_t hq[kPadded];
    int16_t hr[kPadded];
};

// The destination columns' taps laid out for the row pass, padded to
// kPadded with taps of weight 0 on column 0.
struct ColumnTaps {
    int p0[kPadded], p1[kPadded];
    alignas(16) int16_t w[2 * kPadded];  // (w0, w1) per column
};

void MakeColumnTaps(const Taps* xs, ColumnTaps& ct) {
    // 40 is the next multiple of 8 after 33, so the SSE2 loops run in whole registers with no
    // tail; the seven extra columns read pixel 0 of the row, which exists, and give 0.
    for (int j = 0; j < kPadded; ++j) {
        const bool used = j < CMRZ_O_0_Processor::kNormWidth;
        ct.p0[j] = used ? xs[j].p0 : 0;
        ct.p1[j] = used ? xs[j].p1 : 0;
        ct.w[2 * j] = static_cast<int16_t>(used ? xs[j].w0 : 0);
        ct.w[2 * j + 1] = static_cast<int16_t>(used ? xs[j].w1 : 0);
    }
}

void RowPass(const unsigned char* row, const ColumnTaps& ct, RowSplit& out) {
#if defined(__SSE2__)
    // Pairs (p0, p1) of 16-bit pixels, four columns to a register.
    const auto pair = [&](int j) { return static_cast<int>(row[ct.p0[j]] | (row[ct.p1[j]] << 16)); };
    const auto four = [&](int j) { return _mm_setr_epi32(pair(j), pair(j + 1), pair(j + 2), pair(j + 3)); };
    const __m128i low = _mm_set1_epi32(2047);
    for (int j = 0; j < kPadded; j += 8) {
        // madd multiplies p0 by w0 and p1 by w1 and adds the two, giving h for four columns at a
        // time. ct.w is 16-byte aligned and j moves in steps of 8, so both aligned loads stay on a
        // boundary.
        const __m128i hLo = _mm_madd_epi16(four(j), _mm_load_si128(reinterpret_cast<const __m128i*>(ct.w + 2 * j)));
        const __m128i hHi =
            _mm_madd_epi16(four(j + 4), _mm_load_si128(reinterpret_cast<const __m128i*>(ct.w + 2 * j + 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.hq + j),
                         _mm_packs_epi32(_mm_srai_epi32(hLo, 11), _mm_srai_epi32(hHi, 11)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.hr + j),
                         _mm_packs_epi32(_mm_and_si128(hLo, low), _mm_and_si128(hHi, low)));
    }
#else
    for (int j = 0; j < CMRZ_O_0_Processor::kNormWidth; ++j) {
        const int32_t h = row[ct.p1[j]] * ct.w[2 * j + 1] + row[ct.p0[j]] * ct.w[2 * j];
        // Arithmetic shift: the floor, as the plain loop's 64-bit shift.
        out.hq[j] = static_cast<int16_t>(h >> 11);
        out.hr[j] = static_cast<int16_t>(h & 2047);
    }
#endif
}

// floor((wy1 * h1 + wy0 * h0) / 2^22) = (A + (B >> 11)) >> 11 with A the
// sum over the hq parts and B over the hr parts, clamped to 0 .. 255.
void VerticalPass(const RowSplit& r0, const RowSplit& r1, int32_t wy0, int32_t wy1, unsigned char* out) {
#if defined(__SSE2__)
    // madd pairs (r0, r1) with (wy0, wy1); both packs saturate, so the
    // unsigned one is the clamp.
    const __m128i w = _mm_set1_epi32(
        static_cast<int32_t>((static_cast<uint32_t>(wy1) << 16) | (static_cast<uint32_t>(wy0) & 0xFFFFu)));
    // The loop stores eight bytes at a time up to byte 39, beyond the 33 pixels copied, so the
    // extra ones end here and not in the image.
    alignas(16) unsigned char bytes[48];
    for (int j = 0; j < kPadded; j += 8) {
        const __m128i q0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0.hq + j));
        const __m128i q1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1.hq + j));
        const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0.hr + j));
        const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1.hr + j));
        const __m128i aLo = _mm_madd_epi16(_mm_unpacklo_epi16(q0, q1), w);
        const __m128i aHi = _mm_madd_epi16(_mm_unpackhi_epi16(q0, q1), w);
        const __m128i bLo = _mm_madd_epi16(_mm_unpacklo_epi16(s0, s1), w);
        const __m128i bHi = _mm_madd_epi16(_mm_unpackhi_epi16(s0, s1), w);
        // Both shifts are arithmetic and so round down, like the 64-bit shift by 22 in
        // ResizeGrayPlain; a division would round negative sums toward zero and the paths would
        // part.
        const __m128i vLo = _mm_srai_epi32(_mm_add_epi32(aLo, _mm_srai_epi32(bLo, 11)), 11);
        const __m128i vHi = _mm_srai_epi32(_mm_add_epi32(aHi, _mm_srai_epi32(bHi, 11)), 11);
        const __m128i v16 = _mm_packs_epi32(vLo, vHi);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + j), _mm_packus_epi16(v16, v16));
    }
    std::memcpy(out, bytes, CMRZ_O_0_Processor::kNormWidth);
#else
    for (int j = 0; j < CMRZ_O_0_Processor::kNormWidth; ++j) {
        const int32_t a = wy1 * r1.hq[j] + wy0 * r0.hq[j];
        const int32_t b = wy1 * r1.hr[j] + wy0 * r0.hr[j];
        const int32_t v = (a + (b >> 11)) >> 11;
        out[j] = static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
#endif
}

}  // namespace

int CMRZ_O_0_Processor::ResizeGrayPlain(CRawImage& src, CRawImage& dst) {
    if (!src.IsGray() || !src.HasPixels()) return 1;
    dst.Init(kNormWidth, kNormHeight, 8, 300);
    const int sw = src.m_nWidth, sh = src.m_nHeight;
    Taps xs[kNormWidth], ys[kNormHeight];
    MakeTaps(sw, kNormWidth, xs);
    MakeTaps(sh, kNormHeight, ys);
    for (int i = 0; i < kNormHeight; ++i) {
        const Taps& ty = ys[i];
        if (ty.p0 >= sh) continue;
        const int64_t wy0 = ty.w0, wy1 = ty.w1;
        const unsigned char* r0 = src.m_lpRows[ty.p0];
        const unsigned char* r1 = src.m_lpRows[ty.p1];
        unsigned char* out = dst.m_lpRows[i];
        for (int j = 0; j < kNormWidth; ++j) {
            const int x0 = xs[j].p0, x1 = xs[j].p1;
            if (x0 >= sw) continue;
            const int64_t wx0 = xs[j].w0, wx1 = xs[j].w1;
            // Enlarging gives negative border weights: 64-bit sums, clamped.
            const int64_t v = (wy1 * (r1[x1] * wx1 + r1[x0] * wx0) + wy0 * (r0[x1] * wx1 + r0[x0] * wx0)) >> 22;
            out[j] = static_cast<unsigned char>(std::min<int64_t>(std::max<int64_t>(v, 0), 255));
        }
    }
    return 0;
}

int CMRZ_O_0_Processor::resizeGrayImage(CRawImage& src, CRawImage& dst) {
    if (!src.IsGray() || !src.HasPixels()) return 1;
    const int sw = src.m_nWidth, sh = src.m_nHeight;
    Taps xs[kNormWidth], ys[kNormHeight];
    MakeTaps(sw, kNormWidth, xs);
    MakeTaps(sh, kNormHeight, ys);
    if (!Bounded(xs, kNormWidth, sw) || !Bounded(ys, kNormHeight, sh)) return ResizeGrayPlain(src, dst);
    dst.Init(kNormWidth, kNormHeight, 8, 300);
    ColumnTaps ct;
    MakeColumnTaps(xs, ct);
    // The interpolated source rows of the last destination row, reused
    // when the next one reads them again.
    RowSplit bufA = {}, bufB = {};
    RowSplit* h0 = &bufA;
    RowSplit* h1 = &bufB;
    int row0 = -1, row1 = -1;
    for (int i = 0; i < kNormHeight; ++i) {
        const Taps& ty = ys[i];
        // p0 is settled before p1, because the second test compares with the row h0 now holds. In
        // a source 21 rows high, i = 2 reads rows 0 and 1 and i = 3 reads 1 and 2: the swap brings
        // row 1 into h0 and only row 2 is interpolated anew.
        if (ty.p0 != row0) {
            if (ty.p0 == row1) {
                std::swap(h0, h1);
                std::swap(row0, row1);
            } else {
                RowPass(src.m_lpRows[ty.p0], ct, *h0);
                row0 = ty.p0;
            }
        }
        if (ty.p1 != row1) {
            if (ty.p1 == row0) {
                *h1 = *h0;
            } else {
                RowPass(src.m_lpRows[ty.p1], ct, *h1);
            }
            row1 = ty.p1;
        }
        VerticalPass(*h0, *h1, ty.w0, ty.w1, dst.m_lpRows[i]);
    }
    return 0;
}

int CMRZ_O_0_Processor::smoothGrayImage(CRawImage& src, CRawImage& dst) {
    if (!src.IsGray() || !src.HasPixels()) return 1;
    // The copy supplies the size and the one-pixel border, which the loops leave alone. src and
    // dst must be different images, or up and mid would already hold filtered pixels.
    dst = src;
    const int w = src.m_nWidth, h = src.m_nHeight;
    for (int y = 1; y + 1 < h; ++y) {
        const unsigned char* up = src.m_lpRows[y - 1];
        const unsigned char* mid = src.m_lpRows[y];
        const unsigned char* down = src.m_lpRows[y + 1];
        unsigned char* out = dst.m_lpRows[y];
        for (int x = 1; x + 1 < w; ++x) {
            // The sums weigh the centre 2 and two opposite neighbours 1, along the row, both
            // diagonals and the column. Taking the largest keeps a bright line: a pixel of 100
            // with 100 left and right and 20 elsewhere gives 400 against 240, so it stays 100.
            const int c2 = 2 * mid[x];
            const int s = std::max(std::max(c2 + mid[x - 1] + mid[x + 1], c2 + up[x - 1] + down[x + 1]),
                                   std::max(c2 + up[x] + down[x], c2 + up[x + 1] + down[x - 1]));
            out[x] = static_cast<unsigned char>(s >> 2);
        }
    }
    return 0;
}

// Needs a 33 x 42 image, since pixels are addressed without a check. The result holds 9 cell
// values for each of 8 planes, the box ratio, 8 plane totals and 16 ring values: 72 + 1 + 8 + 16 =
// 97.
std::vector<float> CMRZ_O_0_Processor::Features(const CRawImage& S, int w, int h) {
    const int H = kNormHeight, W = kNormWidth;
    std::vector<int> planes(static_cast<size_t>(8 * H * W), 0);
    auto plane = [&](int p, int r, int c) -> int& { return planes[static_cast<size_t>((p * H + r) * W + c)]; };
    auto s = [&](int r, int c) { return static_cast<int>(S.m_lpRows[r][c]); };
    for (int r = 1; r <= 40; ++r)
        for (int c = 1; c <= 31; ++c) {
            // The 3, 10, 3 weights sum to 16, so dividing brings gx and gy back to -255 to 255,
            // truncated toward zero. The loops stop one pixel short of the border, which has no
            // outer neighbours; the planes stay 0 there.
            const int gx = (3 * s(r - 1, c + 1) + 10 * s(r, c + 1) + 3 * s(r + 1, c + 1) - 3 * s(r - 1, c - 1) -
                            10 * s(r, c - 1) - 3 * s(r + 1, c - 1)) /
                           16;
            const int gy = (3 * s(r + 1, c - 1) + 10 * s(r + 1, c) + 3 * s(r + 1, c + 1) - 3 * s(r - 1, c - 1) -
                            10 * s(r - 1, c) - 3 * s(r - 1, c + 1)) /
                           16;
            if (gx == 0 && gy == 0) continue;
            const float m = std::sqrt(static_cast<float>(gx * gx + gy * gy));
            if (gx == 0) {
                plane(gy > 0 ? 2 : 6, r, c) = static_cast<int>(m);
            } else if (gy == 0) {
                plane(gx > 0 ? 0 : 2, r, c) = static_cast<int>(m);
            } else {
                double theta = std::atan(static_cast<double>(gy) / gx);
                if (gx < 0)
                    theta += 3.14159;
                else if (gy < 0)
                    theta += 6.28318;
                // P is the 45-degree sector, and phi stretches the angle within it to 0 to 90
                // degrees, so cosine and sine share the magnitude between plane P and the next
                // one. gx = gy = 100 gives P = 1 and phi near 0: plane 1 gets 141 and plane 2 gets
                // 0. After sector 7 the next plane wraps to 0.
                const int P = static_cast<int>(theta / 0.7853975);
                const double phi = (theta - P * 0.7853975) * 1.570795 / 0.7853975;
                plane(P % 8, r, c) = static_cast<int>(m * std::cos(phi));
                plane((P + 1) % 8, r, c) = static_cast<int>(m * std::sin(phi));
            }
        }
    std::vector<float> f;
    f.reserve(kFeatureCount);
    for (int p = 0; p < 8; ++p)
        for (int k = 0; k < 9; ++k) {
            // Nine cells of 14 rows by 11 columns cover the plane exactly: k = 4 takes rows 14 to
            // 27 and columns 11 to 21. Dividing by 1540 gives a tenth of the mean of the 154
            // pixels.
            int64_t sum = 0;
            for (int r = 14 * (k / 3); r <= 14 * (k / 3) + 13; ++r)
                for (int c = 11 * (k % 3); c <= 11 * (k % 3) + 10; ++c) sum += plane(p, r, c);
            f.push_back(static_cast<float>(sum) / 1540);
        }
    // A box one row high would divide by zero.
    f.push_back(static_cast<float>(w) / static_cast<float>(std::max(h, 1)));
    for (int p = 0; p < 8; ++p) {
        int64_t sum = 0;
        for (int r = 0; r < H; ++r)
            for (int c = 0; c < W; ++c) sum += plane(p, r, c);
        f.push_back(static_cast<float>(sum) / 10000);
    }
    // Rings from the outside in. A side leaves one corner to its neighbour, so no corner counts
    // twice: for l = 0 the top row stops at column 31 and the right column supplies row 0 of
    // column 32.
    for (int l = 0; l < 16; ++l) {
        int64_t sum = 0;
        for (int c = l; c <= 31 - l; ++c) sum += s(l, c);
        for (int c = l + 1; c <= 32 - l; ++c) sum += s(41 - l, c);
        for (int r = l + 1; r <= 41 - l; ++r) sum += s(r, l);
        for (int r = l; r <= 40 - l; ++r) sum += s(r, 32 - l);
        f.push_back(static_cast<float>(sum) / static_cast<float>(142 - 8 * l) / 1000);
    }
    return f;
}

int CMRZ_O_0_Processor::ReClassifyOand0(CStdStr<wchar_t>& positions, CRecogInfo& info, const svm_model* model) {
    if (positions.empty()) return 0;
    const std::vector<tagRECT>& boxes = info.locateInfo.vecLocateRect;
    for (int s : ParsePositions(positions)) {
        if (s < 0 || static_cast<size_t>(s) >= info.vecResult.size() || static_cast<size_t>(s) >= boxes.size())
            continue;
        OCR_RESULT& result = info.vecResult[static_cast<size_t>(s)];
        if (result.wCode[0] != '0' && result.wCode[0] != 'O') continue;
        if (!model) continue;
        const tagRECT box = boxes[static_cast<size_t>(s)];
        // The capped sizes feed only the width-to-height feature; the crop uses the full box.
        // Subtracting in 64 bits keeps extreme coordinates from overflowing.
        const int w = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(box.right) - box.left, 255));
        const int h = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(box.bottom) - box.top, 255));
        CRawImage crop, norm, smooth;
        if (!info.imgGray.IsGray() || info.imgGray.Crop(&crop, box) != 1 || !crop.HasPixels()) continue;
        if (resizeGrayImage(crop, norm) != 0 || smoothGrayImage(norm, smooth) != 0) continue;
        const std::vector<float> f = Features(smooth, w, h);
        std::vector<svm_node> nodes(static_cast<size_t>(kFeatureCount) + 1);
        // LIBSVM counts features from 1 and stops at index -1, hence 98 nodes for 97 features.
        for (int k = 0; k < kFeatureCount; ++k) nodes[static_cast<size_t>(k)] = svm_node{k + 1, f[static_cast<size_t>(k)]};
        nodes[kFeatureCount] = svm_node{-1, 0.0};
        const double label = svm_predict(model, nodes.data());
        const uint16_t code = label != 0.0 ? 'O' : '0';
        // The old best code moves to second place only if the new one stood there: 'O', '0'
        // decided as '0' becomes '0', 'O', while 'O', 'Q' becomes '0', 'Q'.
        if (result.wCode[1] == code) result.wCode[1] = result.wCode[0];
        result.wCode[0] = code;
    }
    return 1;
}

}  // namespace libPelvarodinex
