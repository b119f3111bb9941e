/*
 * Raises local contrast by giving each region of a grey plane its own clipped, cumulated histogram
 * as a grey mapping, then blending the mappings of neighbouring regions pixel by pixel so that no
 * seams show. OptimizeImg first builds the mappings for all regions and only then rewrites the
 * plane in place. The template step feeds it: Read takes the clip limit from the XML, and Process
 * copies the 8-bit image or each colour channel into a packed plane, measures its darkest and
 * brightest value, runs the equaliser with 2 x 2 regions and 128 bins, and copies the plane back.
 */
#include "template/steps/Clahe.h"

#include <cstring>

#include "template/TemplateValues.h"
#include "util/Commanfunc.h"

namespace libPelvarodinex {

const CStdStringW COptimizeImageOnClahe::mark_COptimizeImageOnClahe = L"COptimizeImageOnClahe";
const CStdStringW COptimizeImageOnClahe::attrN_fContrastType = L"fContrastType";

namespace {

constexpr unsigned kGreyLevels = 256;

// Maps each grey value to its bin. With min 0, max 255 and 128 bins, binSize is 1 + 255 / 128 = 2
// and grey 255 falls into bin 127. With min 10 and max 100, binSize is 1 and grey 100 falls into
// bin 90, so the bins above stay empty.
void MakeLut(unsigned char* lut, unsigned char min, unsigned char max, unsigned bins) {
    const unsigned char binSize = static_cast<unsigned char>(1 + (max - min) / bins);
    // Values outside min..max (a caller's wrong bounds) go to the end bins.
    for (unsigned i = 0; i < kGreyLevels; ++i) {
        const unsigned v = i < min ? min : i > max ? max : i;
        lut[i] = static_cast<unsigned char>((v - min) / binSize);
    }
}

// xRes is the stride of the whole plane, not the width of the region, because a region's rows lie
// inside the shared buffer.
void MakeHistogram(const unsigned char* image, unsigned xRes, unsigned sizeX, unsigned sizeY, uint32_t* histogram,
                   unsigned bins, const unsigned char* lut) {
    std::memset(histogram, 0, sizeof(uint32_t) * bins);
    for (unsigned y = 0; y < sizeY; ++y) {
        const unsigned char* p = image + static_cast<size_t>(y) * xRes;
        for (unsigned x = 0; x < sizeX; ++x) ++histogram[lut[p[x]]];
    }
}

// Cuts bins at clipLimit and hands the surplus to the others. With limit 4 and counts 10, 2, 0, 0
// the excess is 6, binIncr 1 and upper 3: the first pass gives 4, 3, 1, 1 with 3 left over, and
// the round below places those for 4, 4, 2, 2. The total stays 12.
void ClipHistogram(uint32_t* histogram, unsigned bins, uint64_t clipLimit) {
    uint64_t excess = 0;
    for (unsigned i = 0; i < bins; ++i) {
        const int64_t binExcess = static_cast<int64_t>(histogram[i]) - static_cast<int64_t>(clipLimit);
        if (binExcess > 0) excess += static_cast<uint64_t>(binExcess);
    }
    const uint64_t binIncr = excess / bins;
    const uint64_t upper = clipLimit - binIncr;
    for (unsigned i = 0; i < bins; ++i) {
        if (histogram[i] > clipLimit) {
            histogram[i] = static_cast<uint32_t>(clipLimit);
        } else if (histogram[i] > upper) {
            // A bin between upper and the limit takes only the gap up to the limit, so only that
            // much comes off the excess.
            excess -= histogram[i] - upper;
            histogram[i] = static_cast<uint32_t>(clipLimit);
        } else {
            excess -= binIncr;
            histogram[i] = static_cast<uint32_t>(histogram[i] + binIncr);
        }
    }
    while (excess) {
        // A limit truncated below pixels / bins leaves excess that no bin
        // can take: stop once a whole round places nothing.
        const uint64_t before = excess;
        for (unsigned start = 0; excess && start < bins; ++start) {
            // Spreads a small remainder over the whole range instead of piling it on the dark
            // bins: 10 left over for 128 bins gives a step of 12. The loop conditions keep excess
            // above 0 here, so the division is defined.
            uint64_t step = bins / excess;
            if (step < 1) step = 1;
            for (uint64_t i = start; i < bins && excess; i += step) {
                if (histogram[i] < clipLimit) {
                    ++histogram[i];
                    --excess;
                }
            }
        }
        if (excess == before) break;
    }
}

// Turns the counts into output greys in place, by running sum. With min 10, max 110 and 200 pixels
// the scale is 0.5, so a running sum of 50 maps to 35. The cap catches float rounding that would
// pass max.
void MapHistogram(uint32_t* histogram, unsigned char min, unsigned char max, unsigned bins, uint64_t pixels) {
    const float scale = static_cast<float>(max - min) / static_cast<float>(pixels);
    uint64_t sum = 0;
    for (unsigned i = 0; i < bins; ++i) {
        sum += histogram[i];
        uint64_t v = static_cast<uint64_t>(static_cast<float>(min) + static_cast<float>(sum) * scale);
        if (v > max) v = max;
        histogram[i] = static_cast<uint32_t>(v);
    }
}

// Blends four mappings bilinearly. The weights xi and yi fall from the full side to 1 while xc and
// yc rise from 0, so the cell's first pixel takes lu alone. The weights add up to sizeX * sizeY;
// when that is a power of two, a shift replaces the division, for example 3 bits for a 4 x 2 cell.
// A cell with a side of 0 runs no loop.
void Interpolate(unsigned char* image, unsigned xRes, const uint32_t* lu, const uint32_t* ru, const uint32_t* lb,
                 const uint32_t* rb, unsigned sizeX, unsigned sizeY, const unsigned char* lut) {
    uint64_t num = static_cast<uint64_t>(sizeX) * sizeY;
    const bool shift = (num & (num - 1)) == 0;
    unsigned bits = 0;
    if (shift)
        while (num >>= 1) ++bits;
    for (unsigned yc = 0, yi = sizeY; yc < sizeY; ++yc, --yi) {
        unsigned char* p = image + static_cast<size_t>(yc) * xRes;
        for (unsigned xc = 0, xi = sizeX; xc < sizeX; ++xc, --xi) {
            const unsigned g = lut[p[xc]];
            const uint64_t v = static_cast<uint64_t>(yi) * (static_cast<uint64_t>(xi) * lu[g] + static_cast<uint64_t>(xc) * ru[g]) +
                               static_cast<uint64_t>(yc) * (static_cast<uint64_t>(xi) * lb[g] + static_cast<uint64_t>(xc) * rb[g]);
            p[xc] = static_cast<unsigned char>(shift ? v >> bits : v / (static_cast<uint64_t>(sizeX) * sizeY));
        }
    }
}

}  // namespace

int CClahe::OptimizeImg(unsigned char* data, unsigned width, unsigned height, unsigned char min, unsigned char max,
                        unsigned regionsX, unsigned regionsY, unsigned bins, float clipLimit) {
    if (!data) return -1000;
    if (regionsX > m_uiMaxRegX) return -1;
    if (regionsY > m_uiMaxRegY) return -2;
    // The zero test comes before the modulo, which would otherwise divide by zero.
    if (regionsX == 0 || width % regionsX) return regionsX == 0 ? -7 : -3;
    if (regionsY == 0 || height % regionsY) return regionsY == 0 ? -7 : -4;
    if (min >= max) return -6;
    if (regionsX < 2 || regionsY < 2) return -7;
    if (clipLimit == 1.0f) return 0;
    if (bins == 0) bins = 128;
    std::vector<uint32_t> maps;
    try {
        maps.assign(static_cast<size_t>(regionsX) * regionsY * bins, 0);
    } catch (...) {
        return -8;
    }
    const unsigned sizeX = width / regionsX, sizeY = height / regionsY;
    const uint64_t pixels = static_cast<uint64_t>(sizeX) * sizeY;
    uint64_t limit;
    if (clipLimit > 0.0f) {
        // Scales the limit to the average bin load: 1.05 with 300 pixels in 128 bins gives 2.46,
        // cut to 2. The bins then hold 256 at most, so 44 counts stay unplaced in ClipHistogram.
        // Zero or a negative clipLimit takes the fixed limit below instead.
        const float l = clipLimit * static_cast<float>(sizeX * sizeY) / static_cast<float>(bins);
        limit = l >= 4294967295.0f ? 4294967295u : static_cast<uint64_t>(l);
        if (limit < 1) limit = 1;
    } else {
        limit = 1u << 14;
    }
    unsigned char lut[kGreyLevels];
    MakeLut(lut, min, max, bins);
    // All mappings have to be finished before the first Interpolate call, because the histograms
    // need the pixels that it overwrites.
    for (unsigned ry = 0; ry < regionsY; ++ry) {
        for (unsigned rx = 0; rx < regionsX; ++rx) {
            uint32_t* histogram = &maps[static_cast<size_t>(bins) * (ry * regionsX + rx)];
            const unsigned char* region = data + static_cast<size_t>(ry) * sizeY * width + static_cast<size_t>(rx) * sizeX;
            MakeHistogram(region, width, sizeX, sizeY, histogram, bins, lut);
            ClipHistogram(histogram, bins, limit);
            MapHistogram(histogram, min, max, bins, pixels);
        }
    }
    // Cells between region centres; the walk of the published form drifts
    // one pixel back per band when a region side is odd. A band that would
    // start before the buffer starts at its beginning.
    int64_t offset = 0;
    // There is one more cell than regions in each direction, and the outer cells are half size:
    // two regions 100 wide give cells of 50, 100 and 50. In an outer cell both neighbours are the
    // same region, so nothing is blended across the image border.
    for (unsigned y = 0; y <= regionsY; ++y) {
        unsigned subY, yu, yb;
        if (y == 0) {
            subY = sizeY >> 1;
            yu = 0;
            yb = 0;
        } else if (y == regionsY) {
            subY = sizeY >> 1;
            yu = regionsY - 1;
            yb = yu;
        } else {
            subY = sizeY;
            yu = y - 1;
            yb = yu + 1;
        }
        if (offset < 0) offset = 0;
        for (unsigned x = 0; x <= regionsX; ++x) {
            unsigned subX, xl, xr;
            if (x == 0) {
                subX = sizeX >> 1;
                xl = 0;
                xr = 0;
            } else if (x == regionsX) {
                subX = sizeX >> 1;
                xl = regionsX - 1;
                xr = xl;
            } else {
                subX = sizeX;
                xl = x - 1;
                xr = xl + 1;
            }
            const uint32_t* lu = &maps[static_cast<size_t>(bins) * (yu * regionsX + xl)];
            const uint32_t* ru = &maps[static_cast<size_t>(bins) * (yu * regionsX + xr)];
            const uint32_t* lb = &maps[static_cast<size_t>(bins) * (yb * regionsX + xl)];
            const uint32_t* rb = &maps[static_cast<size_t>(bins) * (yb * regionsX + xr)];
            Interpolate(data + offset, width, lu, ru, lb, rb, subX, subY, lut);
            offset += subX;
        }
        // The cells of a band have already moved offset along one row, so subY - 1 rows remain.
        // With width 200 and subY 50 that is 200 + 49 * 200, the start of row 50. The signed type
        // is needed because subY can be 0.
        offset += (static_cast<int64_t>(subY) - 1) * width;
    }
    return 0;
}

// ---- COptimizeImageOnClahe

bool COptimizeImageOnClahe::Read(CMarkup& xml) {
    // Without the element fContrastType keeps its value; at the default of 1 Process then does
    // nothing.
    if (!xml.FindElem(mark_COptimizeImageOnClahe)) return false;
    fContrastType = static_cast<float>(CCommanfuncIDCard::Wtof(xml.GetAttrib(attrN_fContrastType).c_str()));
    return true;
}

int COptimizeImageOnClahe::Save(CMarkup&) { return 1; }

int COptimizeImageOnClahe::Process(CRawImage& image) {
    // Written as a negated comparison so that NaN is turned away together with limits of 1 and
    // below.
    if (!(fContrastType > 1.0f) || !image.HasPixels()) return 0;
    const int bits = image.m_nBitCount;
    if (bits != 8 && bits != 24) return 0;
    const unsigned w = static_cast<unsigned>(image.m_nWidth), h = static_cast<unsigned>(image.m_nHeight);
    const size_t n = static_cast<size_t>(w) * h;
    if (bits == 8) {
        // OptimizeImg takes the width as its stride, so the rows are packed without padding first.
        std::vector<unsigned char> plane(n);
        unsigned char lo = 255, hi = 0;
        for (unsigned y = 0; y < h; ++y) {
            const unsigned char* row = image.m_lpRows[y];
            unsigned char* out = &plane[static_cast<size_t>(y) * w];
            for (unsigned x = 0; x < w; ++x) {
                out[x] = row[x];
                if (row[x] < lo) lo = row[x];
                if (row[x] > hi) hi = row[x];
            }
        }
        CClahe clahe;
        // Two regions a side mean that an odd width or height is refused with -3 or -4, and a
        // plane of one grey value with -6. The step still answers 1 then, so look at nLastResult
        // to tell.
        nLastResult = clahe.OptimizeImg(plane.data(), w, h, lo, hi, 2, 2, 128, fContrastType);
        for (unsigned y = 0; y < h; ++y) std::memcpy(image.m_lpRows[y], &plane[static_cast<size_t>(y) * w], w);
        return 1;
    }
    // Planes red, green, blue, each with its own bounds.
    std::vector<unsigned char> planes[3];
    unsigned char lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c) planes[c].resize(n);
    for (unsigned y = 0; y < h; ++y) {
        const unsigned char* row = image.m_lpRows[y];
        for (unsigned x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) {
                // Stored blue, green, red.
                const unsigned char v = row[3 * x + (2 - c)];
                planes[c][static_cast<size_t>(y) * w + x] = v;
                if (v < lo[c]) lo[c] = v;
                if (v > hi[c]) hi[c] = v;
            }
        }
    }
    for (int c = 0; c < 3; ++c) {
        CClahe clahe;
        // Overwritten for each plane: after a colour image it holds the answer for blue, the last
        // one.
        nLastResult = clahe.OptimizeImg(planes[c].data(), w, h, lo[c], hi[c], 2, 2, 128, fContrastType);
    }
    for (unsigned y = 0; y < h; ++y) {
        unsigned char* row = image.m_lpRows[y];
        for (unsigned x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) row[3 * x + (2 - c)] = planes[c][static_cast<size_t>(y) * w + x];
    }
    return 1;
}

int COptimizeImageOnClahe::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    // The lambda drops Process's 0 or 1, so this path does not report which images were skipped.
    return RunOverAllImages(images, index, nullptr, [this](CRawImage& image) { Process(image); });
}

}  // namespace libPelvarodinex
