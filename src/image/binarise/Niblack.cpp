#include "image/binarise/Niblack.h"

#include <math.h>

#include <algorithm>
#include <new>
#include <vector>

#include "image/binarise/Otsu.h"

namespace {

// Reflection with the edge pixel repeated: -1 maps to 0, n to n - 1.
inline int Mirror(int i, int n) { return i < 0 ? -i - 1 : (i >= n ? 2 * n - i - 1 : i); }

// Shrinks the large window to the size; when halveSmall is set, the small
// window is halved if the large one has become smaller than it.
void ShrinkToFit(int size, NiblackWindows& w, bool halveSmall) {
    if (size < 2 * (w.big + 1)) {
        w.big = size / 2 - 1;
        if (halveSmall && w.big < w.small) w.small = w.big / 2;
    }
}

// The layout form halves the small window after either rule, so that it
// never outgrows the mirrored border; the lab form does so only after the
// height rule and refuses windows that are still the wrong way round.
NiblackWindows FitWindows(int width, int height, NiblackWindows w, bool halveAfterWidth) {
    ShrinkToFit(width, w, halveAfterWidth);
    ShrinkToFit(height, w, true);
    return w;
}

// Pixels below the integer mean of the whole image are black.
void BinarizeByMean(unsigned char** rows, int width, int height, unsigned char** out) {
    int64_t sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) sum += rows[y][x];
    const int mean = static_cast<int>(sum / (static_cast<int64_t>(width) * height));
    for (int y = 0; y < height; ++y) binrows::BelowRow(rows[y], width, mean, out[y]);
}

enum class TwoWindowRule { kLab, kLayout };

// Large-window mean over rows and columns within R - 1 of the pixel and
// small-window mean over the 2c x 2c window reaching c - 1 up and left and c
// down and right, on the mirror-extended image; vertical window sums are
// kept per extended column and slid down one row at a time.
int BinarizeTwoWindows(unsigned char** rows, int W, int H, NiblackWindows w, TwoWindowRule rule,
                       unsigned char** out) {
    const int R = w.big, c = w.small;
    if (c < 1 || c > R) return 2;
    try {
        const int EW = W + 2 * R;
        std::vector<int> colOf(EW);
        for (int i = 0; i < EW; ++i) colOf[i] = Mirror(i - R, W);
        std::vector<uint32_t> colB(EW, 0), colS(EW, 0), preB(EW + 1, 0), preS(EW + 1, 0);
        auto addRow = [&](std::vector<uint32_t>& col, int Y, int sign) {
            const unsigned char* p = rows[Mirror(Y, H)];
            if (sign > 0)
                for (int i = 0; i < EW; ++i) col[i] += p[colOf[i]];
            else
                for (int i = 0; i < EW; ++i) col[i] -= p[colOf[i]];
        };
        for (int Y = -R + 1; Y <= R - 1; ++Y) addRow(colB, Y, 1);
        for (int Y = -c + 1; Y <= c; ++Y) addRow(colS, Y, 1);

        const uint32_t areaB = static_cast<uint32_t>((2 * R - 1) * (2 * R - 1));
        const uint32_t areaS = static_cast<uint32_t>(4 * c * c);
        std::vector<uint8_t> black(W);
        for (int y = 0; y < H; ++y) {
            for (int i = 0; i < EW; ++i) {
                preB[i + 1] = preB[i] + colB[i];
                preS[i + 1] = preS[i] + colS[i];
            }
            const unsigned char* p = rows[y];
            const unsigned char* up = rows[Mirror(y - 1, H)];
            const unsigned char* dn = rows[Mirror(y + 1, H)];
            for (int x = 0; x < W; ++x) {
                const int B = static_cast<int>((preB[x + 2 * R] - preB[x + 1]) / areaB);
                const int S = static_cast<int>((preS[x + R + c + 1] - preS[x + R - c + 1]) / areaS);
                const int v = p[x];
                if (rule == TwoWindowRule::kLab) {
                    black[x] = v <= ((B - 5) & 255) && v <= S + 4;
                } else {
                    const int xl = Mirror(x - 1, W), xr = Mirror(x + 1, W);
                    const int n9 = up[xl] + up[x] + up[xr] + p[xl] + v + p[xr] + dn[xl] + dn[x] + dn[xr];
                    black[x] = v < ((B - 10) & 255) && v < S - 6 && (3 * v + n9) / 12 < S - 6;
                }
            }
            binrows::PackRow(black.data(), W, out[y]);
            if (y + 1 < H) {
                addRow(colB, y + R, 1);
                addRow(colB, y - R + 1, -1);
                addRow(colS, y + c + 1, 1);
                addRow(colS, y - c + 1, -1);
            }
        }
    } catch (const std::bad_alloc&) {
        return 3;
    }
    return 0;
}

int RunTwoWindows(unsigned char** rows, int W, int H, NiblackWindows w, TwoWindowRule rule, unsigned char** out) {
    if (w.big < 5 || static_cast<int64_t>(W) * H < 500) {
        BinarizeByMean(rows, W, H, out);
        return 0;
    }
    return BinarizeTwoWindows(rows, W, H, w, rule, out);
}

}  // namespace

int CNiblackCommon::SetThreshold() {
    if (m_copy.Empty() || !m_ppBz) return 0;
    m_nCeiling = static_cast<uint8_t>(FlattenBackground(m_copy.Rows(), m_nWidth, m_nHeight));
    return 1;
}

int CNiblackBinary::Binarize() {
    if (m_nWidth <= 0 || m_nHeight <= 0) return 1;
    if (!Usable()) return 0;
    unsigned char** rows = m_copy.Rows();
    const int W = m_nWidth, H = m_nHeight;
    std::vector<uint8_t> black(W, 0);
    if (W < 8 || H < 8) {
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) black[x] = rows[y][x] < 128;
            binrows::PackRow(black.data(), W, m_ppBz[y]);
        }
        return 1;
    }

    // The statistics cover all but the last row and column.
    const int Wp = W - 1, Hp = H - 1;
    int r = Wp >= 16 ? 7 : Wp / 2 - 1;
    if (Hp < 2 * (r + 1)) r = Hp / 2 - 1;

    // Inclusive integral images of the pixels and of p * p / 256.
    std::vector<uint32_t> sum(static_cast<size_t>(Wp) * Hp), sq(static_cast<size_t>(Wp) * Hp);
    for (int y = 0; y < Hp; ++y) {
        uint32_t rowSum = 0, rowSq = 0;
        uint32_t* s = &sum[static_cast<size_t>(y) * Wp];
        uint32_t* q = &sq[static_cast<size_t>(y) * Wp];
        const uint32_t* sAbove = y ? s - Wp : nullptr;
        const uint32_t* qAbove = y ? q - Wp : nullptr;
        for (int x = 0; x < Wp; ++x) {
            const uint32_t p = rows[y][x];
            rowSum += p;
            rowSq += p * p / 256;
            s[x] = rowSum + (sAbove ? sAbove[x] : 0);
            q[x] = rowSq + (qAbove ? qAbove[x] : 0);
        }
    }

    const float k = m_fK;
    const uint8_t ceiling = m_nCeiling;
    auto threshold = [k, ceiling](uint32_t mean, double meanSquare) {
        const float m2 = static_cast<float>(mean) * static_cast<float>(mean);
        const double v = fabs(meanSquare - static_cast<double>(m2));
        const int dev = static_cast<int>(k * sqrt(v));
        const uint8_t t = static_cast<uint8_t>(mean - static_cast<uint32_t>(dev));
        return std::min(t, ceiling);
    };

    if (r < 3 || static_cast<int64_t>(Wp) * Hp < 500) {
        const uint32_t total = sum.back(), totalSq = sq.back();
        const uint32_t mean = total / static_cast<uint32_t>(H) / static_cast<uint32_t>(W);
        const int t = threshold(mean, static_cast<double>(totalSq) * 256.0 / H / W);
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < Wp; ++x) black[x] = y < Hp && rows[y][x] < t;
            black[Wp] = 0;
            binrows::PackRow(black.data(), W, m_ppBz[y]);
        }
        return 1;
    }

    // Pixels near the border use the window of the nearest position at
    // which a whole window fits.
    const uint32_t n = static_cast<uint32_t>((2 * r + 1) * (2 * r + 1));
    auto at = [Wp](const std::vector<uint32_t>& t, int y, int x) { return t[static_cast<size_t>(y) * Wp + x]; };
    for (int y = 0; y < H; ++y) {
        black.assign(W, 0);
        if (y < Hp) {
            const int cy = std::min(std::max(y, r + 1), Hp - r - 1);
            const int y0 = cy - r - 1, y1 = cy + r;
            for (int x = 0; x < Wp; ++x) {
                const int cx = std::min(std::max(x, r + 1), Wp - r - 1);
                const int x0 = cx - r - 1, x1 = cx + r;
                const uint32_t s = at(sum, y1, x1) - at(sum, y0, x1) - at(sum, y1, x0) + at(sum, y0, x0);
                const uint32_t q = at(sq, y1, x1) - at(sq, y0, x1) - at(sq, y1, x0) + at(sq, y0, x0);
                const int t = threshold(s / n, static_cast<double>(q) * 256.0 / n);
                black[x] = rows[y][x] < t;
            }
        }
        binrows::PackRow(black.data(), W, m_ppBz[y]);
    }
    return 1;
}

NiblackWindows CNiblackBinaryLab::Windows(int width, int height) {
    NiblackWindows w;
    w.big = static_cast<int>(height / 2.7 + 0.5);
    w.small = w.big < 11 ? 2 : (w.big + 1) / 3 - 2;
    return FitWindows(width, height, w, false);
}

int CNiblackBinaryLab::Binarize() {
    if (m_nWidth <= 0 || m_nHeight <= 0 || !Usable()) return 2;
    const NiblackWindows w = Windows(m_nWidth, m_nHeight);
    if (w.big < w.small) return 2;
    return RunTwoWindows(m_copy.Rows(), m_nWidth, m_nHeight, w, TwoWindowRule::kLab, m_ppBz);
}

NiblackWindows CNiblackBinaryLayout::Windows(int width, int height) {
    NiblackWindows w;
    if (height < 40) {
        w.big = height / 2;
        w.small = (height / 2) / 3;
    } else {
        const float s = static_cast<float>(std::max(width, height)) / 1200.0f;
        w.big = static_cast<int>(20 * s);
        w.small = static_cast<int>(8 * s);
        w.big -= w.big & 1;
        w.small -= w.small & 1;
    }
    return FitWindows(width, height, w, true);
}

int CNiblackBinaryLayout::Binarize() {
    if (m_nWidth <= 0 || m_nHeight <= 0 || !Usable()) return 2;
    return RunTwoWindows(m_copy.Rows(), m_nWidth, m_nHeight, Windows(m_nWidth, m_nHeight),
                         TwoWindowRule::kLayout, m_ppBz);
}
