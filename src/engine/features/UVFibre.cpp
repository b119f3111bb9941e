// Fibre detection on the ultraviolet and infrared source images.
#include "engine/features/UVFibre.h"

#include <algorithm>
#include <cmath>

#include "engine/features/FeatureImages.h"
#include "image/filters/CannyDetector.h"

namespace libPelvarodinex {

namespace {

// The scan line of a patch: its middle row when it is at least as tall as
// wide, else its middle column.
std::vector<unsigned char> ScanLine(const CRawImage& patch, bool& alongRow) {
    std::vector<unsigned char> line;
    // The line runs along the shorter side, so it cuts across an elongated fibre and shows its
    // thickness. The flag is set before the early return, and an image that is not 8-bit gives an
    // empty line, which both callers reject.
    alongRow = patch.m_nHeight >= patch.m_nWidth;
    if (!patch.HasPixels() || patch.m_nBitCount != 8) return line;
    if (alongRow) {
        const unsigned char* row = patch.m_lpRows[patch.m_nHeight / 2];
        line.assign(row, row + patch.m_nWidth);
    } else {
        const int x = patch.m_nWidth / 2;
        line.resize(static_cast<size_t>(patch.m_nHeight));
        for (int y = 0; y < patch.m_nHeight; ++y) line[static_cast<size_t>(y)] = patch.m_lpRows[y][x];
    }
    return line;
}

int64_t Width(const tagRECT& r) { return static_cast<int64_t>(r.right) - r.left; }
int64_t Height(const tagRECT& r) { return static_cast<int64_t>(r.bottom) - r.top; }

// Both sides above 5 and a diagonal (truncated) from 19 to 114.
bool FibreSized(int64_t w, int64_t h, int diagonal) { return w > 5 && h > 5 && diagonal >= 19 && diagonal <= 114; }

}  // namespace

// Loads values without setting m_bParamsSet, so the first InitParameters call still chooses the
// set.
CUVFibre::CUVFibre() { LoadSet(1); }

void CUVFibre::LoadSet(int mode) {
    if (mode == 2) {
        nMinFibreCount = 3;
        nCannyLow = 160;
        nCannyHigh = 200;
        nMaxFibreWidth = 15;
        nTextGray = 55;
        fBrightFactor = 1.5f;
        fMaxDensity = 9.38f;
    } else {
        nMinFibreCount = 2;
        nCannyLow = 62;
        nCannyHigh = 78;
        nMaxFibreWidth = 6;
        nTextGray = 120;
        fBrightFactor = 1.7f;
        fMaxDensity = 8.52f;
    }
}

bool CUVFibre::InitParameters(int mode) {
    // The first valid mode fixes the thresholds. While the flag is set, later calls succeed
    // without looking at their mode, though IsExistFibre goes on using the mode it was given for
    // its own branches.
    if (m_bParamsSet) return true;
    if (mode != 1 && mode != 2) return false;
    LoadSet(mode);
    m_bParamsSet = true;
    return true;
}

// Returns -2 for an unknown mode, 0 when too few pairs were found or the image is too small, else
// the number of stored boxes. A box counts when it shows up both as an edge outline and as a
// bright region.
int CUVFibre::IsExistFibre(CRawImage uv, CRawImage ir, int mode) {
    m_vecFibres.clear();
    if (!InitParameters(mode)) return -2;
    const int width = uv.m_nWidth;
    const int height = uv.m_nHeight;
    // The work region would be empty.
    if (width <= kRegionLeft + kRegionRightMargin || height <= kRegionTop + kRegionBottomMargin) return 0;
    const tagRECT region{kRegionLeft, kRegionTop, width - kRegionRightMargin, height - kRegionBottomMargin};
    CRawImage uvCrop, irGray;
    uv.Crop(&uvCrop, region);
    // Cut with the same rectangle as the ultraviolet image, so that one box addresses both crops.
    ir.Crop(&irGray, region);
    features::MakeGray(irGray);

    std::vector<tagRECT> brightBoxes;
    GetCCFromVChannel(uvCrop, brightBoxes, mode);

    CRawImage gray(uvCrop);
    features::MakeGray(gray);
    CRawImage edges;
    CannyDetector canny(nCannyLow, nCannyHigh, 3, false);
    canny.Process(&gray, edges);
    edges.Invert(nullptr, tagRECT{0, 0, 0, 0});
    // Kept apart from the binary image: the closing in mode 2 thickens and joins lines for the
    // component search, while the checks below must count the edge pixels as they were.
    CRawImage edgeGray(edges);
    CRawImage binary;
    edges.GrayToBinary(&binary, 6);
    if (mode == 2) binary.binClose(nullptr, 3, 1);

    std::vector<tagRECT> edgeCandidates;
    for (const tagRECT& box : features::Components(binary, 1)) {
        const int64_t w = Width(box), h = Height(box);
        const int diagonal = static_cast<int>(std::sqrt(static_cast<double>(w * w + h * h)));
        if (!FibreSized(w, h, diagonal)) continue;
        CRawImage patch;
        edgeGray.Crop(&patch, box);
        // The outline must have a fibre's cross-section and line length, and the same place in the
        // infrared image must not be dark like print.
        if (IsAvailableRect(patch) && DiagonalDensity(patch) && TextCheck(irGray, box))
            edgeCandidates.push_back(box);
    }
    std::vector<tagRECT> brightCandidates;
    for (const tagRECT& box : brightBoxes) {
        // In mode 2 these boxes have already passed FilterCCFromVChannel, so the edge checks are
        // left out.
        if (mode == 2) {
            brightCandidates.push_back(box);
            continue;
        }
        CRawImage patch;
        edgeGray.Crop(&patch, box);
        if (IsAvailableRect(patch) && DiagonalDensity(patch)) brightCandidates.push_back(box);
    }
    const int pairs = PairCandidates(edgeCandidates, brightCandidates, mode);
    // The minimum applies to pairs, so one edge box that meets two bright boxes counts twice.
    // Below it, the pairs already stored are dropped as well, and GetFibrePos has nothing to
    // return.
    if (pairs < nMinFibreCount) {
        m_vecFibres.clear();
        return 0;
    }
    return static_cast<int>(m_vecFibres.size());
}

int CUVFibre::PairCandidates(const std::vector<tagRECT>& edges, const std::vector<tagRECT>& bright, int mode) {
    int pairs = 0;
    for (const tagRECT& b : edges) {
        for (const tagRECT& q : bright) {
            const int64_t left = std::min(b.left, q.left);
            const int64_t top = std::min(b.top, q.top);
            const int64_t right = std::max(b.right, q.right);
            const int64_t bottom = std::max(b.bottom, q.bottom);
            // Limited to +-2^31 so that the product stays in 64 bits: no
            // sign and no comparison with a box's area changes.
            auto limit = [](int64_t v) { return std::min<int64_t>(std::max<int64_t>(v, -(int64_t(1) << 31)), int64_t(1) << 31); };
            // The sum of both widths less the width of their union is the overlap: 10 to 30 and 20
            // to 50 give 20 + 30 - 40 = 10. A gap between the boxes makes it negative.
            const int64_t ow = limit(Width(b) + Width(q) - (right - left));
            const int64_t oh = limit(Height(b) + Height(q) - (bottom - top));
            int64_t threshold = 0;
            if (mode == 2) {
                const double areaB = static_cast<double>(Width(b)) * static_cast<double>(Height(b));
                const double areaQ = static_cast<double>(Width(q)) * static_cast<double>(Height(q));
                // Mode 2 asks for more than 30 percent of the smaller box: for areas of 200 and
                // 100 the overlap must exceed 30. In mode 1 a single shared pixel is enough, but
                // touching edges are not.
                threshold = static_cast<int64_t>(0.3 * std::min(areaB, areaQ));
            }
            // Boxes apart in both directions have two negative overlaps with a positive product,
            // such as -5 x -4 = 20; the sign test rejects them.
            if (!(ow * oh > threshold && (ow > 0 || oh > 0))) continue;
            // Back to ultraviolet image pixels, saturated at the int range.
            auto moved = [](int64_t v, int64_t by) {
                return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v + by, INT32_MIN), INT32_MAX));
            };
            m_vecFibres.push_back(tagRECT{moved(left, kRegionLeft), moved(top, kRegionTop), moved(right, kRegionLeft),
                                          moved(bottom, kRegionTop)});
            ++pairs;
        }
    }
    return pairs;
}

void CUVFibre::GetCCFromVChannel(CRawImage image, std::vector<tagRECT>& boxes, int mode) {
    boxes.clear();
    if (!image.HasPixels()) return;
    // The loop below reads whole bytes per pixel, which packed 1-bit rows do not have.
    if (image.m_nBitCount == 1) features::MakeGray(image);
    const int width = image.m_nWidth;
    const int height = image.m_nHeight;
    CRawImage value;
    if (!value.Init(width, height, 8, 300)) return;
    int64_t sum = 0;
    for (int y = 0; y < height; ++y) {
        const unsigned char* in = image.m_lpRows[y];
        unsigned char* out = value.m_lpRows[y];
        for (int x = 0; x < width; ++x) {
            unsigned char v = in[x];
            if (image.m_nBitCount == 24) v = std::max(std::max(in[3 * x], in[3 * x + 1]), in[3 * x + 2]);
            out[x] = v;
            sum += v;
        }
    }
    const float pixels = static_cast<float>(static_cast<int64_t>(width) * height);
    // The mean brightness times the factor, at most 240. In the mode 2 set a mean of 100 gives
    // 150, while a mean of 200 would give 300, which no pixel could reach, and is cut to 240.
    const int threshold = std::min(static_cast<int>(static_cast<float>(sum) * fBrightFactor / pixels), 240);
    for (int y = 0; y < height; ++y) {
        unsigned char* row = value.m_lpRows[y];
        for (int x = 0; x < width; ++x)
            if (row[x] < threshold) row[x] = 0;
    }
    CRawImage binary;
    value.GrayToBinary(&binary, 6);
    // Bright regions black.
    binary.Invert(nullptr, tagRECT{0, 0, 0, 0});
    CRawImage bright;
    // Made after the inversion, so bright pixels read 0 here; the pixel count and
    // FilterCCFromVChannel both rely on that.
    binary.BinToGray(&bright);
    for (const tagRECT& box : features::Components(binary, 1)) {
        const int64_t w = Width(box), h = Height(box);
        const float wf = static_cast<float>(w), hf = static_cast<float>(h);
        const int diagonal = static_cast<int>(std::sqrt(wf * wf + hf * hf));
        if (!FibreSized(w, h, diagonal)) continue;
        CRawImage patch;
        bright.Crop(&patch, box);
        const int black = features::CountValue(patch, 0);
        // Bright pixels per unit of diagonal approximate the thickness. In a 30 x 40 box, diagonal
        // 50, 450 pixels give 9: too thick for the limit of 8.52, but within 9.38.
        if (!(static_cast<float>(black) / static_cast<float>(diagonal) < fMaxDensity)) continue;
        if (mode == 2 && !FilterCCFromVChannel(patch, box)) continue;
        boxes.push_back(box);
    }
}

bool CUVFibre::FilterCCFromVChannel(CRawImage patch, tagRECT) {
    bool alongRow = true;
    const std::vector<unsigned char> line = ScanLine(patch, alongRow);
    if (line.empty()) return false;
    int runs = 0, runLength = 0, current = 0, black = 0;
    // Goes one step past the end, so that a run reaching the last pixel is closed too.
    for (size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line[i] == 0) {
            ++current;
            ++black;
            continue;
        }
        if (current > 0) {
            ++runs;
            runLength = current;
        }
        current = 0;
    }
    const int maxRun = alongRow ? 11 : 10;
    const int64_t n = static_cast<int64_t>(line.size());
    // One bright run of at least 3 pixels that does not fill the line: 10 of 12 is 83 percent and
    // passes, 9 of 10 fails. With one run, runLength is the length of that run.
    return runs == 1 && runLength >= 3 && runLength <= maxRun && static_cast<int64_t>(black) * 100 / n < 90;
}

bool CUVFibre::IsAvailableRect(CRawImage patch) {
    bool alongRow = true;
    const std::vector<unsigned char> line = ScanLine(patch, alongRow);
    if (line.empty()) return false;
    const size_t n = line.size();
    std::vector<int> closed;
    int current = 0;
    int64_t white = 0;
    for (size_t i = 0; i < n; ++i) {
        if (line[i] != 0) {
            ++white;
            ++current;
            continue;
        }
        const bool end = i == 0 || i + 1 == n;
        const bool afterBlackAtEnd = i + 1 == n && i > 0 && line[i - 1] == 0;
        // A white run is closed by the edge pixel after it, and a thick edge closes it once. A
        // black pixel at the start closes an empty run, so a fibre touching the patch border still
        // gives two entries. White after the last edge is not recorded.
        if ((current > 0 || end) && !afterBlackAtEnd) {
            closed.push_back(current);
            current = 0;
        }
    }
    // Two entries mean two edge lines, and the second is the white run between them, the fibre's
    // thickness. A line W W 0 W W W 0 W W gives 2 and 3, with 7 of 9 pixels white, and passes.
    if (closed.size() != 2) return false;
    const int inner = *std::max_element(closed.begin() + 1, closed.end());
    return inner >= 1 && inner < nMaxFibreWidth && white * 100 >= 63 * static_cast<int64_t>(n);
}

bool CUVFibre::DiagonalDensity(CRawImage patch) {
    if (!patch.HasPixels()) return false;
    const double w = patch.m_nWidth, h = patch.m_nHeight;
    const int diagonal = static_cast<int>(std::sqrt(w * w + h * h));
    if (diagonal <= 0) return false;
    // A thin fibre has two outlines, each about as long as the diagonal, so the ratio should lie
    // near 2. A 30 x 40 box needs 90 to 147 edge pixels.
    const double ratio = static_cast<double>(features::CountValue(patch, 0)) / diagonal;
    return ratio >= 1.8 && ratio <= 2.95;
}

bool CUVFibre::TextCheck(CRawImage irGray, tagRECT box) {
    CRawImage patch;
    irGray.Crop(&patch, box);
    features::MakeGray(patch);
    // With no readable infrared patch there is no sign of print, so the box is kept.
    if (!patch.HasPixels() || patch.m_nBitCount != 8) return true;
    int dark = 0;
    for (int y = 0; y < patch.m_nHeight; ++y)
        for (int x = 0; x < patch.m_nWidth; ++x) dark += patch.m_lpRows[y][x] < nTextGray;
    // A fixed count, whatever the box size: 20 dark pixels pass and 21 reject the box.
    return dark < 21;
}

int CUVFibre::GetFibrePos(int index, int& left, int& top, int& right, int& bottom) const {
    // The outputs stay untouched for a bad index. Valid ones run up to the count of the last
    // IsExistFibre call, and the boxes are in pixels of the full ultraviolet image because
    // PairCandidates added the region offset.
    if (index < 0 || static_cast<size_t>(index) >= m_vecFibres.size()) return 1;
    const tagRECT& r = m_vecFibres[static_cast<size_t>(index)];
    left = r.left;
    top = r.top;
    right = r.right;
    bottom = r.bottom;
    return 0;
}

}  // namespace libPelvarodinex
