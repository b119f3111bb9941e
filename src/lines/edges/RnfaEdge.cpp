/*
 * Finds chains of edge pixels and keeps the improbable ones. Process smooths a gray copy, derives
 * magnitude, angle and direction code per pixel, and takes Canny pixels from the same smoothed
 * image, strongest first. Each pixel still set in the edge map seeds a two-way walk that erases
 * what it visits, and the finished chains are tested against the image's own magnitude
 * distribution. The steps share the member maps and m_vecTail, so they must run in Process's order
 * and on maps of one size.
 */
#include "lines/edges/RnfaEdge.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "image/filters/CannyDetector.h"
#include "image/filters/FilterLib.h"

namespace {

const double kPi = 3.14159265358979323846;
const double kLn8 = 2.0794415416798357;
const double kFloatMin = 1.1754943508222875e-38;
const double kFloatMax = 3.4028234663852886e38;

// The eight neighbours (column step, row step) in the order every search
// tries them.
const int kStepX[8] = {0, 1, 0, -1, 1, -1, -1, 1};
const int kStepY[8] = {1, 0, -1, 0, 1, 1, -1, -1};

bool HasPixels(const CRawImage* image) {
    return image && !image->IsEmpty() && image->m_nWidth > 0 && image->m_nHeight > 0;
}

}  // namespace

RNFAEdge::RNFAEdge(int referenceMagnitude)
    : m_nHeight(0),
      m_nWidth(0),
      m_nMinChainLength(0),
      m_dReferenceMagnitude(referenceMagnitude),
      m_nDirRows(0),
      m_nDirCols(0),
      m_nDirStep(0) {
    std::memset(m_nOffsets, 0, sizeof(m_nOffsets));
    std::memset(m_nStepX, 0, sizeof(m_nStepX));
    std::memset(m_nStepY, 0, sizeof(m_nStepY));
}

RNFAEdge::~RNFAEdge() {}

int RNFAEdge::MinChainLength(int width, int height) {
    const double n = static_cast<double>(static_cast<int64_t>(width) * height);
    return static_cast<int>(2.5 * std::log(n) / kLn8 + 0.5);
}

void RNFAEdge::Process(CRawImage* image, std::vector<RnfaChain>& chains) {
    chains.clear();
    if (!image || image->IsEmpty()) return;
    m_imgInput = *image;
    m_nHeight = m_imgInput.m_nHeight;
    m_nWidth = m_imgInput.m_nWidth;
    if (m_nHeight <= 0 || m_nWidth <= 0) return;
    if (!m_matMagnitude.init(m_nHeight, m_nWidth) || !m_matAngle.init(m_nHeight, m_nWidth)) return;
    // The row pointers aim into m_dirCodes, so they are rebuilt whenever assign may have moved the
    // buffer. At an unchanged size only the codes are cleared.
    if (m_nDirRows != m_nHeight || m_nDirCols != m_nWidth) {
        m_dirCodes.assign(static_cast<size_t>(m_nHeight) * static_cast<size_t>(m_nWidth), 0);
        m_dirRows.resize(static_cast<size_t>(m_nHeight));
        for (int y = 0; y < m_nHeight; ++y)
            m_dirRows[static_cast<size_t>(y)] = m_dirCodes.data() + static_cast<size_t>(y) * m_nWidth;
        m_nDirRows = m_nHeight;
        m_nDirCols = m_nWidth;
        m_nDirStep = m_nWidth;
    } else {
        std::fill(m_dirCodes.begin(), m_dirCodes.end(), 0);
    }
    m_nMinChainLength = MinChainLength(m_nWidth, m_nHeight);
    if (Preprocess() <= 0) return;
    CRawImage edgeMap;
    std::vector<MyPoint> pixels;
    if (!ExtractEdgePixel(&edgeMap, pixels)) return;
    if (!ExtractEdgeChain(&edgeMap, pixels, chains)) return;
    ValidateEdgeChain(chains);
}

int RNFAEdge::Preprocess() {
    if (!HasPixels(&m_imgInput)) return -1;
    if (m_imgInput.m_nBitCount == 24)
        m_imgInput.TrueColorToGray(&m_imgSmooth, 0);
    else
        m_imgSmooth = m_imgInput;
    return MeanBlurEX(&m_imgSmooth, &m_imgSmooth, 3, 0, 0);
}

int RNFAEdge::CalGradientAndOrientation(double& maxMagnitude) {
    const int h = m_nHeight;
    const int w = m_nWidth;
    MatData<int> dx(h, w), dy(h, w);
    if (!Sobel(dx, dy, &m_imgSmooth)) return 0;
    if (m_matMagnitude.rows != h || m_matMagnitude.cols != w || m_matAngle.rows != h || m_matAngle.cols != w ||
        m_nDirRows != h || m_nDirCols != w)
        return 0;
    // A tiny positive start keeps the maximum above zero for a flat image, which then gets one
    // bucket and one histogram bin.
    maxMagnitude = kFloatMin;
    const double sector = kPi / 8.0;
    for (int y = 0; y < h; ++y) {
        const int* gxr = dx.data[y];
        const int* gyr = dy.data[y];
        double* mag = m_matMagnitude.data[y];
        double* ang = m_matAngle.data[y];
        unsigned char* dir = m_dirRows[static_cast<size_t>(y)];
        for (int x = 0; x < w; ++x) {
            const int gx = gxr[x];
            const int gy = gyr[x];
            const double m = static_cast<double>(std::abs(gx) + std::abs(gy));
            mag[x] = m;
            if (m > maxMagnitude) maxMagnitude = m;
            // The arguments are the gradient turned by a quarter circle, so the angle runs along
            // the edge instead of across it.
            const double a = std::atan2(static_cast<double>(gx), static_cast<double>(-gy));
            ang[x] = a;
            // Shifts the angle to 0..2 pi and cuts it into 16 sectors. Angle 0 gives code 8, which
            // flat pixels get too; an angle of exactly pi gives 16, and the modulo folds that back
            // to 0.
            dir[x] = static_cast<unsigned char>(static_cast<int>((a + kPi) / sector) % 16);
        }
    }
    return 1;
}

int RNFAEdge::ExtractEdgePixel(CRawImage* edgeMap, std::vector<MyPoint>& pixels) {
    pixels.clear();
    if (!edgeMap) return 0;
    double maxMagnitude = 0.0;
    if (!CalGradientAndOrientation(maxMagnitude)) return 0;
    CannyDetector canny(11, 30, 3, false);
    if (!canny.Process(&m_imgSmooth, *edgeMap)) return 0;
    // The edge map and the magnitude map are read with the same coordinates below, so their sizes
    // must agree.
    if (!HasPixels(edgeMap) || edgeMap->m_nWidth != m_nWidth || edgeMap->m_nHeight != m_nHeight) return 0;
    const int h = m_nHeight;
    const int w = m_nWidth;

    // Edge pixels bucketed by magnitude in steps of 20.
    const size_t buckets = static_cast<size_t>(maxMagnitude / 20.0 + 1.0);
    std::vector<std::vector<MyPoint>> bucket(buckets);
    // Histogram of rounded magnitudes over all pixels.
    const size_t bins = static_cast<size_t>(maxMagnitude + 1.5);
    std::vector<int64_t> histogram(bins, 0);
    int64_t total = 0;
    for (int y = 0; y < h; ++y) {
        const double* mag = m_matMagnitude.data[y];
        const unsigned char* edge = edgeMap->m_lpRows[y];
        for (int x = 0; x < w; ++x) {
            const double m = mag[x];
            if (edge[x] != 0) {
                size_t b = static_cast<size_t>(m / 20.0);
                if (b >= buckets) b = buckets - 1;
                bucket[b].push_back(MyPoint{x, y});
            }
            // Flat pixels stay out of the histogram but count in pixelsAll, so entry 0 of the tail
            // is the share of pixels that have any gradient.
            if (m > 0.0) {
                size_t b = static_cast<size_t>(m + 0.5);
                if (b >= bins) b = bins - 1;
                ++histogram[b];
                ++total;
            }
        }
    }
    const double pixelsAll = static_cast<double>(static_cast<int64_t>(w) * h);
    m_vecTail.assign(bins, 0.0);
    int64_t below = 0;
    for (size_t i = 0; i < bins; ++i) {
        // The entry is stored before its own bin is added to below, which makes the tail include
        // magnitude i itself.
        m_vecTail[i] = static_cast<double>(total - below) / pixelsAll;
        below += histogram[i];
    }
    // Walks the buckets from strongest to weakest; within a bucket the pixels stay in raster
    // order. This order decides which seeds claim shared pixels first.
    for (size_t b = buckets; b-- > 0;) pixels.insert(pixels.end(), bucket[b].begin(), bucket[b].end());
    return 1;
}

// Must run before Search: the constructor leaves the steps at zero, with which a walk would only
// look at its own pixel.
int RNFAEdge::BuildEightNeighborhood() {
    if (m_nWidth < 1) return 0;
    for (int i = 0; i < 8; ++i) {
        m_nStepX[i] = kStepX[i];
        m_nStepY[i] = kStepY[i];
        m_nOffsets[i] = kStepX[i] + kStepY[i] * m_nWidth;
    }
    return 1;
}

// Moves x and y to the first set neighbour in table order that is acceptable. With flag set, an
// incompatible neighbour is accepted as well, even if a compatible one comes later in the table;
// flag then drops, so the next step must be compatible. A position on the image border ends the
// walk, which also keeps all neighbour reads in range.
int RNFAEdge::Search(int& x, int& y, unsigned char** edgeRows, bool& flag) {
    if (x <= 0 || x >= m_nWidth - 1 || y <= 0 || y >= m_nHeight - 1) return 0;
    const int d = m_dirRows[static_cast<size_t>(y)][x];
    bool compatible = false;
    for (int i = 0; i < 8; ++i) {
        const int nx = x + m_nStepX[i];
        const int ny = y + m_nStepY[i];
        const int c = m_dirRows[static_cast<size_t>(ny)][nx];
        // Codes are compatible when equal or one sector apart on the circle of 16, so 0 matches 15
        // and 1.
        compatible = c == d || c == ((d + 1) & 15) || c == ((d + 15) & 15);
        if (edgeRows[ny][nx] != 0 && (compatible || flag)) {
            x = nx;
            y = ny;
            flag = compatible;
            return 1;
        }
    }
    // After a failed search flag reflects the eighth neighbour's code, whether or not that pixel
    // is an edge.
    flag = compatible;
    return 0;
}

int RNFAEdge::ExtractEdgeChain(CRawImage* edgeMap, const std::vector<MyPoint>& pixels,
                               std::vector<RnfaChain>& chains) {
    if (!HasPixels(edgeMap) || pixels.empty() || !BuildEightNeighborhood()) return 0;
    if (edgeMap->m_nWidth != m_nWidth || edgeMap->m_nHeight != m_nHeight) return 0;
    unsigned char** edge = edgeMap->m_lpRows;
    RnfaChain chain;
    for (const MyPoint& seed : pixels) {
        // An earlier chain has already taken this pixel.
        if (edge[seed.y][seed.x] == 0) continue;
        chain.clear();
        chain.push_back(seed);
        edge[seed.y][seed.x] = 0;
        bool flag = true;
        int x = seed.x, y = seed.y;
        while (Search(x, y, edge, flag)) {
            chain.push_back(MyPoint{x, y});
            edge[y][x] = 0;
        }
        // Turns seed, A, B into B, A, seed, so that pixels found by the second walk continue the
        // chain in order from one end to the other.
        std::reverse(chain.begin(), chain.end());
        // The backward walk keeps the flag the forward walk left.
        x = seed.x;
        y = seed.y;
        while (Search(x, y, edge, flag)) {
            chain.push_back(MyPoint{x, y});
            edge[y][x] = 0;
        }
        if (static_cast<int64_t>(chain.size()) > m_nMinChainLength) chains.push_back(chain);
    }
    return 1;
}

// Raises the tail share of a chain's weakest pixel to the chain's length and keeps the chain when
// the result is below the same expression for the reference magnitude and minimum length. With a
// reference share of 0.2 and length 17, a chain whose weakest share is 0.3 needs 23 pixels. Longer
// chains may therefore be weaker.
int RNFAEdge::ValidateEdgeChain(std::vector<RnfaChain>& chains) {
    if (chains.empty() || m_vecTail.empty()) return 0;
    const size_t last = m_vecTail.size() - 1;
    auto tail = [&](double m) {
        // A negative reference magnitude reads the first entry.
        const double r = m + 0.5;
        // Magnitudes past the table read its last, rarest entry.
        const size_t i = r >= static_cast<double>(last) ? last : (r > 0.0 ? static_cast<size_t>(r) : 0);
        return m_vecTail[i];
    };
    const double reference = std::pow(tail(m_dReferenceMagnitude), m_nMinChainLength);
    size_t kept = 0;
    for (size_t c = 0; c < chains.size(); ++c) {
        double m = kFloatMax;
        for (const MyPoint& p : chains[c]) m = std::min(m, m_matMagnitude.data[p.y][p.x]);
        if (std::pow(tail(m), static_cast<double>(chains[c].size())) < reference) {
            // Survivors move forward by swapping, which keeps their order without copying pixels;
            // resize then drops the rejected rest.
            if (kept != c) chains[kept].swap(chains[c]);
            ++kept;
        }
    }
    chains.resize(kept);
    return 1;
}

// Overwrites image twice: first the chains are painted over the picture, in four colours cycling
// by chain index for 24-bit images or as 255 for 8-bit ones, and saved if path is given. The
// picture is then replaced by a 24-bit one.
void RNFAEdge::DrawRNFAEdge(CRawImage& image, char* path, const std::vector<RnfaChain>& chains) {
    if (!HasPixels(&image)) return;
    static const unsigned char kColours[4][3] = {{255, 0, 255}, {255, 0, 0}, {0, 0, 255}, {0, 255, 0}};
    auto inside = [&image](const MyPoint& p) {
        return p.x >= 0 && p.y >= 0 && p.x < image.m_nWidth && p.y < image.m_nHeight;
    };
    for (size_t c = 0; c < chains.size(); ++c) {
        for (const MyPoint& p : chains[c]) {
            if (!inside(p)) continue;
            unsigned char* row = image.m_lpRows[p.y];
            if (image.m_nBitCount == 8) {
                row[p.x] = 255;
            } else if (image.m_nBitCount == 24) {
                for (int k = 0; k < 3; ++k) row[3 * p.x + k] = kColours[c % 4][k];
            }
        }
    }
    if (path) image.Save(path, 0);
    // A second picture of the chains alone, white on black, left in image.
    const int w = image.m_nWidth;
    const int h = image.m_nHeight;
    if (!image.Init(w, h, 24, 300)) return;
    for (const RnfaChain& chain : chains)
        for (const MyPoint& p : chain)
            if (inside(p)) std::memset(image.m_lpRows[p.y] + 3 * p.x, 255, 3);
}
