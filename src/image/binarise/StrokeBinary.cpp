/*
 * Marks dark strokes by comparing each pixel with box means taken a half window away on opposite
 * sides. Binarize builds a sum-to-mean table, then getAveImgBuf fills the box sums by sliding
 * column totals down the image over row sums that aveline writes into a ring. The destination rows
 * have to be set first, because that call also clears them and the later pass only adds black.
 */
#include "image/binarise/StrokeBinary.h"

#include <new>

#include "image/binarise/BinaryRows.h"
#include "image/core/BitPixels.h"

CImgPro::CImgPro()
    : m_nProMode(0), m_nLastHalfWindow(3), m_fLastThreshold(20.0f), m_nNewest(0), m_nOldest(0), m_nArea(0) {}

void CImgPro::SetBzImgBuf(int width, int height, unsigned char** rows) {
    CBinarBuffers::SetBzImgBuf(width, height, rows);
    binrows::ClearRows(rows, width, height);
}

bool CImgPro::FitsWindow(int a) const {
    return m_ppGray && a >= 0 && m_nWidth >= 2 * a + 1 && m_nHeight >= 2 * a + 1;
}

int CImgPro::aveline(int row, int a, float) {
    // The ring must already be sized for this same a, which getAveImgBuf does before its first
    // call here; otherwise nothing is written.
    if (!FitsWindow(a) || row < 0 || row >= m_nHeight ||
        m_rowSums.size() != static_cast<size_t>(2 * a + 2))
        return 0;
    const unsigned char* p = m_ppGray[row];
    std::vector<uint16_t>& out = m_rowSums[row % (2 * a + 2)];
    uint16_t sum = 0;
    for (int x = 0; x <= 2 * a; ++x) sum = static_cast<uint16_t>(sum + p[x]);
    out[a] = sum;
    for (int x = a + 1; x < m_nWidth - a; ++x) {
        sum = static_cast<uint16_t>(sum + p[x + a] - p[x - a - 1]);
        out[x] = sum;
    }
    m_nNewest = row;
    return 1;
}

int CImgPro::getAveImgBuf(int a, float t) {
    if (!FitsWindow(a)) return 0;
    const int W = m_nWidth, H = m_nHeight;
    try {
        m_rowSums.assign(static_cast<size_t>(2 * a + 2), std::vector<uint16_t>(W, 0));
        m_boxSums.assign(static_cast<size_t>(W) * H, 0);
    } catch (const std::bad_alloc&) {
        std::vector<std::vector<uint16_t>>().swap(m_rowSums);
        std::vector<uint16_t>().swap(m_boxSums);
        return 0;
    }

    // Vertical running sum of the ring rows: S(y, x) over rows y - a to y + a.
    std::vector<uint16_t> column(W, 0);
    for (int y = 0; y <= 2 * a; ++y) {
        aveline(y, a, t);
        const std::vector<uint16_t>& h = m_rowSums[y % (2 * a + 2)];
        for (int x = a; x < W - a; ++x) column[x] = static_cast<uint16_t>(column[x] + h[x]);
    }
    m_nOldest = 0;
    // Centres closer than a to an edge keep the sum 0 from the assign.
    for (int cy = a; cy < H - a; ++cy) {
        if (cy > a) {
            aveline(cy + a, a, t);
            // The ring has one slot more than the window has rows, so the entering row does not
            // overwrite the leaving one. With a = 3 and cy = 4, row 7 goes to slot 7 while row 0
            // is still in slot 0.
            const std::vector<uint16_t>& in = m_rowSums[(cy + a) % (2 * a + 2)];
            const std::vector<uint16_t>& out = m_rowSums[(cy - a - 1) % (2 * a + 2)];
            for (int x = a; x < W - a; ++x) column[x] = static_cast<uint16_t>(column[x] + in[x] - out[x]);
            m_nOldest = cy - a;
        }
        uint16_t* plane = &m_boxSums[static_cast<size_t>(cy) * W];
        for (int x = a; x < W - a; ++x) plane[x] = column[x];
    }
    return 1;
}

int CImgPro::Binarize(int a, float t) {
    if (m_nProMode == 1) return 1;
    if (m_nWidth <= 0 || m_nHeight <= 0) return 1;
    if (!Usable()) return 0;
    if (FitsWindow(a)) {
        const int W = m_nWidth, H = m_nHeight;
        try {
            m_nArea = (2 * a + 1) * (2 * a + 1);
            // One entry per possible sum: a = 3 gives an area of 49 and 12544 entries, and the
            // largest sum is 49 * 255 = 12495.
            m_reciprocal.resize(static_cast<size_t>(256) * m_nArea);
            for (size_t i = 0; i < m_reciprocal.size(); ++i)
                m_reciprocal[i] = static_cast<double>(i) / m_nArea;
        } catch (const std::bad_alloc&) {
            std::vector<double>().swap(m_reciprocal);
            return 0;
        }
        if (!getAveImgBuf(a, t)) return 0;
        const double* mean = m_reciprocal.data();
        const uint16_t* box = m_boxSums.data();
        auto M = [&](int y, int x) { return mean[box[static_cast<size_t>(y) * W + x]]; };
        // The margin is 2a because the means read lie a away and need a further a pixels for their
        // own windows.
        for (int y = 2 * a; y <= H - 2 * a - 1; ++y) {
            for (int x = 2 * a; x <= W - 2 * a - 1; ++x) {
                const double p = m_ppGray[y][x];
                // Both opposite means must exceed the pixel by more than t: with p = 100 and t =
                // 20, means 130 and 125 pass, but 130 and 120 fail.
                const bool diagonal = (M(y - a, x + a) - p > t && M(y + a, x - a) - p > t) ||
                                      (M(y - a, x - a) - p > t && M(y + a, x + a) - p > t);
                if (!diagonal) continue;
                const bool axis = (M(y, x - a) - p > t && M(y, x + a) - p > t) ||
                                  (M(y - a, x) - p > t && M(y + a, x) - p > t);
                if (axis) pxbits::SetBlack(m_ppBz[y], x);
            }
        }
    }
    // Later calls return at once until SetProMode changes the mode, even when the window did not
    // fit.
    m_nProMode = 1;
    m_nLastHalfWindow = a;
    m_fLastThreshold = t;
    std::vector<uint16_t>().swap(m_boxSums);
    return 1;
}
