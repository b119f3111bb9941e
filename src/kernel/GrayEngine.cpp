#include "kernel/GrayEngine.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "kernel/GrayFeature.h"

// Data-file layout (little-endian throughout): ten signed 32-bit header
// words, each an offset from the start of the file:
//   w0 dimension block (40): g, gap length, l, m (unsigned 16-bit); the
//      projection matrix, m rows of l signed 16-bit coefficients; a gap; the
//      prototypes, g vectors of m signed bytes.
//   w1 cluster block: n (unsigned 16-bit); n centres of m signed bytes; n + 1
//      boundaries into the member list (unsigned 16-bit, stored modulo 65536);
//      the member list of unsigned 16-bit prototype numbers.
//   w2 prototype codes (unsigned 16-bit, 0: never reported).
//   w3 distance block: the entry for a difference d = q - p between a query
//      byte (1..255) and a prototype byte (-128..127) at 544 + 2d, d = -126..383.
//   w4 g signed 16-bit biases, then g class masks (16- or 32-bit).
//   w5 a block recognition does not read; w6 the second prototype set; w7 not
//      examined; w8..w9 the options block of signed 16-bit words.
// Options words count from 0: word 1 version, word 2 a 16-bit set, words 3
// and 4 a 32-bit value, word 5 extra projection shift, word 6 flags, word 7
// engine type. A word i exists when the block holds more than i words.
// The gap length field counts bytes. Flag bits are numbered from 0: bit 1
// (0x0002) selects 32-bit class masks, bit 4 (0x0010) the second prototype set.
namespace {

const int kFlagMask32 = 0x0002;
const int kFlagSecondSet = 0x0010;
const int kDistanceZero = 544;
const int kDistanceMin = -126;
const int kDistanceMax = 383;
const int kCoarseDims = 48;

// Little-endian fields at any alignment.
template <typename T>
inline T ReadLE(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    if (sizeof(T) == 2) v = static_cast<T>(__builtin_bswap16(static_cast<uint16_t>(v)));
    if (sizeof(T) == 4) v = static_cast<T>(__builtin_bswap32(static_cast<uint32_t>(v)));
#endif
    return v;
}

inline uint16_t Rd16(const uint8_t* p) { return ReadLE<uint16_t>(p); }
inline int16_t RdS16(const uint8_t* p) { return static_cast<int16_t>(ReadLE<uint16_t>(p)); }
inline uint32_t Rd32(const uint8_t* p) { return ReadLE<uint32_t>(p); }

bool Inside(uint32_t size, int64_t offset, int64_t length) {
    return offset >= 0 && length >= 0 && offset + length <= static_cast<int64_t>(size);
}

// Boundary i with the wrap rule applied.
inline uint32_t Boundary(const GrayEngineState* st, int i) {
    return Rd16(st->boundaries + 2 * i) + (i >= st->wrapIndex ? 65536u : 0u);
}

// Distance entry of a query value (1..255) and a prototype byte.
inline uint32_t Entry(const uint8_t* distZero, int q, uint8_t p) {
    return Rd16(distZero + 2 * (q - static_cast<int8_t>(p)));
}

// Sum of table entries over eight dimensions of the query and a vector of
// signed bytes, written out so that the eight look-ups run side by side.
inline uint32_t Distance8(const uint8_t* distZero, const int16_t* q, const uint8_t* p) {
    const uint32_t a = Entry(distZero, q[0], p[0]) + Entry(distZero, q[1], p[1]);
    const uint32_t b = Entry(distZero, q[2], p[2]) + Entry(distZero, q[3], p[3]);
    const uint32_t c = Entry(distZero, q[4], p[4]) + Entry(distZero, q[5], p[5]);
    const uint32_t d = Entry(distZero, q[6], p[6]) + Entry(distZero, q[7], p[7]);
    return (a + b) + (c + d);
}

int CheckAndBind(const uint8_t* image, uint32_t size, GrayEngineState* st) {
    if (!image || size < 40) return GRAY_ERR_TRUNCATED;
    int32_t w[10];
    for (int i = 0; i < 10; ++i) w[i] = static_cast<int32_t>(Rd32(image + 4 * i));
    if (w[0] != 40) return GRAY_ERR_HEADER;
    if (w[3] >= w[4]) return GRAY_ERR_DISTANCE;
    if (w[4] >= w[5]) return GRAY_ERR_BIAS;
    if (w[5] >= w[6]) return GRAY_ERR_SPARE;
    if (w[8] >= w[9]) return GRAY_ERR_OPTIONS;

    if (!Inside(size, 40, 8)) return GRAY_ERR_TRUNCATED;
    const int64_t g = Rd16(image + 40);
    const int64_t gap = Rd16(image + 42);
    const int64_t l = Rd16(image + 44);
    const int64_t m = Rd16(image + 46);

    const int64_t optionBytes = static_cast<int64_t>(w[9]) - w[8];
    if (!Inside(size, w[8], optionBytes)) return GRAY_ERR_TRUNCATED;
    const int k = static_cast<int>(optionBytes / 2);
    const uint8_t* options = image + w[8];
    auto word = [&](int i) -> int { return i < k ? RdS16(options + 2 * i) : 0; };
    const int version = word(1);
    const int flags = word(6);

    int engineType = word(7);
    if (engineType == 0) {
        switch (l) {
        case 512: engineType = 257; break;
        case 1416: engineType = 258; break;
        case 392: engineType = 513; break;
        case 200: engineType = 514; break;
        default: return GRAY_ERR_DIMENSION;
        }
    }
    int N, G, B;
    if (!GrayFeatureGeometry(engineType, &N, &G, &B)) return GRAY_ERR_NO_FEATURES;

    // Projections run over l in groups of eight, distances over m in groups
    // of eight with 48 dimensions for the clusters.
    if (l % 8 != 0 || m % 8 != 0 || m < kCoarseDims) return GRAY_ERR_SIZES;
    const int64_t queryOffset = l < kGrayQueryMinOffset ? kGrayQueryMinOffset : l;
    if (queryOffset + m > kGrayWorkWords || 8 * B * B > queryOffset) return GRAY_ERR_SIZES;

    const int shift = 8 + word(5);
    if (shift < 0 || shift > 31) return GRAY_ERR_SHIFT;

    const int64_t gapBytes = version < 1024 ? gap : (version < 1088 ? 66 : 64);
    const int64_t projOffset = 48;
    const int64_t projBytes = 2 * m * l;
    const int64_t protoOffset = projOffset + projBytes + gapBytes;
    if (!Inside(size, projOffset, projBytes) || !Inside(size, protoOffset, g * m)) return GRAY_ERR_TRUNCATED;

    if (!Inside(size, w[1], 2)) return GRAY_ERR_TRUNCATED;
    const int64_t n = Rd16(image + w[1]);
    const int64_t centresOffset = static_cast<int64_t>(w[1]) + 2;
    const int64_t boundOffset = centresOffset + n * m;
    const int64_t memberOffset = boundOffset + 2 * (n + 1);
    if (!Inside(size, centresOffset, n * m) || !Inside(size, boundOffset, 2 * (n + 1)))
        return GRAY_ERR_TRUNCATED;
    if (!Inside(size, w[2], 2 * g)) return GRAY_ERR_TRUNCATED;
    if (!Inside(size, static_cast<int64_t>(w[3]) + kDistanceZero + 2 * kDistanceMin,
                2 * (kDistanceMax - kDistanceMin + 1)))
        return GRAY_ERR_TRUNCATED;
    const bool mask32 = (flags & kFlagMask32) != 0;
    if (!Inside(size, w[4], 2 * g + (mask32 ? 4 : 2) * g)) return GRAY_ERR_TRUNCATED;

    // The wrap point is the first boundary below its predecessor; from there
    // on every boundary carries 65536, and one more drop is an error.
    const uint8_t* bounds = image + boundOffset;
    int wrap = static_cast<int>(n + 1);
    for (int i = 1; i <= n; ++i) {
        if (Rd16(bounds + 2 * i) < Rd16(bounds + 2 * (i - 1))) {
            wrap = i;
            break;
        }
    }
    auto boundary = [&](int i) -> int64_t { return Rd16(bounds + 2 * i) + (i >= wrap ? 65536 : 0); };
    for (int i = 1; i <= n; ++i)
        if (boundary(i) < boundary(i - 1)) return GRAY_ERR_CLUSTERS;
    const int64_t first = boundary(0);
    const int64_t last = boundary(static_cast<int>(n));
    if (!Inside(size, memberOffset, 2 * last)) return GRAY_ERR_CLUSTERS;
    for (int64_t i = first; i < last; ++i)
        if (Rd16(image + memberOffset + 2 * i) >= g) return GRAY_ERR_CLUSTERS;

    st->image = image;
    st->imageSize = size;
    st->projection = image + projOffset;
    st->prototypes = image + protoOffset;
    st->centres = image + centresOffset;
    st->boundaries = bounds;
    st->members = image + memberOffset;
    st->codes = image + w[2];
    st->distZero = image + w[3] + kDistanceZero;
    st->biases = image + w[4];
    st->masks = image + w[4] + 2 * g;
    st->secondSet = (flags & kFlagSecondSet) ? image + w[6] : nullptr;
    st->options = options;
    st->g = static_cast<int32_t>(g);
    st->l = static_cast<int32_t>(l);
    st->m = static_cast<int32_t>(m);
    st->n = static_cast<int32_t>(n);
    st->shift = shift;
    st->engineType = engineType;
    st->mask32 = mask32 ? 1 : 0;
    st->wrapIndex = wrap;
    st->optionCount = k;
    st->version = version;
    st->setMembers = __builtin_popcount(static_cast<uint16_t>(word(2)));
    st->queryOffset = static_cast<int32_t>(queryOffset);
    return 0;
}

}  // namespace

int GrayEngineInit(int /*stateSize*/, const uint8_t* image, uint32_t imageSize, GrayEngineState* state) {
    if (!state) return GRAY_ERR_TRUNCATED;
    state->loaded = 0;
    state->image = nullptr;
    const int rc = CheckAndBind(image, imageSize, state);
    if (rc != 0) return rc;
    state->rangeMask = 512;
    state->coarseCount = 6;
    state->candidateCount = 10;
    state->threshold = 1400;
    state->secondSetOn = 0;
    state->loaded = 1;
    return 0;
}

int GrayEngineFree(GrayEngineState* state) {
    // The file image belongs to the recogniser; drop the views into it so a
    // freed state cannot read released memory.
    if (state) {
        state->loaded = 0;
        state->image = nullptr;
    }
    return 0;
}

int GrayEngineSetRange(int mask, GrayEngineState* state) {
    if (state) state->rangeMask = state->mask32 ? mask : (mask & 0xFFFF);
    return 0;
}

int GrayEngineSetCandidateNum(int count, GrayEngineState* state) {
    // The candidate list and every caller's result arrays hold ten entries.
    if (state) state->candidateCount = count < 1 ? 1 : (count > kGrayMaxCandidates ? kGrayMaxCandidates : count);
    return 0;
}

int GrayEngineSetSpeed(int level, GrayEngineState* state) {
    if (!state) return 0;
    static const struct {
        int level, coarse, threshold;
    } kLevels[] = {{0, 12, 2700}, {1, 10, 2200}, {2, 9, 2000}, {3, 8, 1800}, {4, 7, 1600}, {6, 5, 1200},
                   {7, 4, 1000},  {8, 3, 800},   {9, 2, 600},  {10, 1, 200}, {999, 120, 20000}};
    state->coarseCount = 6;
    state->threshold = 1400;
    for (const auto& e : kLevels) {
        if (e.level == level) {
            state->coarseCount = e.coarse;
            state->threshold = e.threshold;
        }
    }
    return 0;
}

int GrayEngineClassify(uint16_t* codes, GrayEngineState* st) {
    if (!st || !st->loaded || !codes) return 1;
    const int l = st->l;
    const int m = st->m;
    const int16_t* raw = st->work;
    int16_t* q = st->work + st->queryOffset;

    // Projection: 32-bit sums that wrap, the value cut to 16 bits, then clamped.
    for (int i = 0; i < m; ++i) {
        const uint8_t* row = st->projection + 2 * static_cast<size_t>(i) * l;
        // Groups of eight (l is a multiple of 8) with a fixed inner count
        // vectorise; the modular sum is the same in any order.
        uint32_t s = 0;
        for (int k = 0; k < l; k += 8)
            for (int j = 0; j < 8; ++j) s += static_cast<uint32_t>(raw[k + j] * RdS16(row + 2 * (k + j)));
        const int32_t v = (static_cast<int32_t>(s) >> 8) >> st->shift;
        int v16 = static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF));
        if (v16 > 127) v16 = 127;
        if (v16 < -127) v16 = -127;
        q[i] = static_cast<int16_t>(v16 + 128);
    }

    // Coarse selection of the nearest clusters on the first 48 dimensions.
    const int c = st->coarseCount < 1 ? 1 : (st->coarseCount > kGrayMaxCoarse ? kGrayMaxCoarse : st->coarseCount);
    for (int e = 0; e < c; ++e) {
        st->coarseDist[e] = kGrayFillerDistance;
        st->coarseCluster[e] = 0;
    }
    for (int cl = 0; cl < st->n; ++cl) {
        const uint8_t* centre = st->centres + static_cast<size_t>(cl) * m;
        uint32_t sum = 0;
        bool abandoned = false;
        for (int from = 0; from < kCoarseDims; from += 8) {
            sum += Distance8(st->distZero, q + from, centre + from);
            if (sum >= st->coarseDist[c - 1]) {
                abandoned = true;
                break;
            }
        }
        if (abandoned) continue;
        int pos = 0;
        while (st->coarseDist[pos] <= sum) ++pos;
        for (int e = c - 1; e > pos; --e) {
            st->coarseDist[e] = st->coarseDist[e - 1];
            st->coarseCluster[e] = st->coarseCluster[e - 1];
        }
        st->coarseDist[pos] = sum;
        st->coarseCluster[pos] = static_cast<uint16_t>(cl);
    }
    int usable = c;
    if (st->coarseDist[c - 1] == kGrayFillerDistance) {
        usable = 0;
        while (st->coarseDist[usable] != kGrayFillerDistance) ++usable;
    }

    // Fine matching: the K best distinct codes, each with its best prototype.
    const int K = st->candidateCount < 1 ? 1
                  : (st->candidateCount > kGrayMaxCandidates ? kGrayMaxCandidates : st->candidateCount);
    for (int e = 0; e < K; ++e) {
        st->candDist[e] = kGrayFillerDistance;
        st->candCode[e] = kGrayFillerCode;
        st->candProto[e] = -1;
    }
    const int32_t range = st->rangeMask;
    for (int e = 0; e < usable; ++e) {
        const int cl = st->coarseCluster[e];
        const uint32_t lo = Boundary(st, cl);
        const uint32_t hi = Boundary(st, cl + 1);
        for (uint32_t idx = lo; idx < hi; ++idx) {
            const int A = Rd16(st->members + 2 * static_cast<size_t>(idx));
            const bool meets = st->mask32 ? (Rd32(st->masks + 4 * A) & static_cast<uint32_t>(range)) != 0
                                          : (static_cast<int32_t>(RdS16(st->masks + 2 * A)) & range) != 0;
            if (!meets) continue;
            const uint8_t* proto = st->prototypes + static_cast<size_t>(A) * m;
            const uint32_t limit = st->candDist[K - 1];
            uint32_t d = Distance8(st->distZero, q, proto) + Distance8(st->distZero, q + 8, proto + 8);
            for (int from = 16; from < m && d < limit; from += 8) d += Distance8(st->distZero, q + from, proto + from);
            if (d >= limit) continue;
            const uint16_t code = Rd16(st->codes + 2 * A);
            if (code == 0) continue;
            int p = K - 1;
            for (int i = 0; i + 1 < K; ++i) {
                if (st->candDist[i] > d) {
                    p = i;
                    break;
                }
            }
            int r = K - 1;
            for (int i = 0; i + 1 < K; ++i) {
                if (st->candCode[i] == code) {
                    r = i;
                    break;
                }
            }
            if (p > r) continue;
            for (int i = r; i > p; --i) {
                st->candDist[i] = st->candDist[i - 1];
                st->candCode[i] = st->candCode[i - 1];
                st->candProto[i] = st->candProto[i - 1];
            }
            st->candDist[p] = static_cast<uint16_t>(d);
            st->candCode[p] = code;
            st->candProto[p] = A;
        }
    }

    for (int e = 0; e < K; ++e) {
        if (st->candProto[e] < 0) continue;
        const int bias = RdS16(st->biases + 2 * static_cast<size_t>(st->candProto[e]));
        st->candDist[e] = static_cast<uint16_t>(st->candDist[e] + bias);
    }
    for (int i = 0; i < K; ++i) {
        for (int j = K - 1; j > i; --j) {
            if (st->candDist[j] < st->candDist[j - 1]) {
                std::swap(st->candDist[j], st->candDist[j - 1]);
                std::swap(st->candCode[j], st->candCode[j - 1]);
                std::swap(st->candProto[j], st->candProto[j - 1]);
            }
        }
    }
    for (int e = 0; e < K; ++e) codes[e] = st->candCode[e];
    return 0;
}

int GrayEngineRecognize(const uint8_t* pixels, int h, int w, uint16_t* codes, uint16_t* scores,
                        GrayEngineState* state) {
    if (!state || !state->loaded || !pixels || !codes || !scores || h < 1 || h > 255 || w < 1 || w > 255)
        return 1;
    int N, G, B;
    if (!GrayFeatureGeometry(state->engineType, &N, &G, &B)) return 1;
    try {
        // The crop with one zero row below and one zero column to the right.
        const int stride = w + 1;
        std::vector<uint8_t> image(static_cast<size_t>(h + 1) * stride, 0);
        std::vector<const unsigned char*> rows(h + 1);
        for (int r = 0; r <= h; ++r) rows[r] = &image[static_cast<size_t>(r) * stride];
        for (int r = 0; r < h; ++r) std::memcpy(&image[static_cast<size_t>(r) * stride], pixels + r * w, w);
        const int rc = GrayEngineExtractFeature(rows.data(), 0, h, 0, w, w + 1, h + 1, state->work, N, G, B);
        if (rc != 0) return rc;
    } catch (const std::bad_alloc&) {
        return 4097;
    }
    GrayEngineClassify(codes, state);
    for (int e = 0; e < state->candidateCount; ++e) scores[e] = state->candDist[e];
    return 0;
}
