// The filter library's row-wise derivatives and the Canny detector that
// derives row by row and skips quiet runs, against their plain forms (a
// padded copy, whole derivative matrices, every pixel tested) on odd sizes.
#include <gtest/gtest.h>

#include <cstring>

#include "image/core/RawImage.h"
#include "image/filters/CannyDetector.h"
#include "image/filters/FilterLib.h"
#include "image/filters/FilterTesting.h"
#include "support/Paint.h"

namespace {

const int kSizes[][2] = {{1, 1}, {1, 13}, {13, 1}, {2, 2}, {7, 3}, {17, 5}, {31, 9}, {33, 4}, {65, 7}, {97, 11}};

// Noise with flat stretches and a step, so that quiet runs of sixteen and
// more, strong edges and weak ones all occur.
CRawImage Mixed(int w, int h, uint32_t seed) {
    CRawImage image = pxtest::NoiseGray(w, h, seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int band = (x / 19 + y / 3) % 3;
            unsigned char& p = image.m_lpRows[y][x];
            if (band == 0) p = static_cast<unsigned char>(x < w / 2 ? 60 : 200);
            else if (band == 1) p = static_cast<unsigned char>(120 + (p & 15));
        }
    return image;
}

bool SameMatrices(const MatData<int>& a, const MatData<int>& b) {
    if (a.rows != b.rows || a.cols != b.cols) return false;
    return std::memcmp(a.buf, b.buf, static_cast<size_t>(a.rows) * static_cast<size_t>(a.cols) * sizeof(int)) == 0;
}

}  // namespace

TEST(FilterFastRows, SobelAndScharrMatchThePaddedForm) {
    for (const auto& s : kSizes)
        for (uint32_t seed : {1u, 7u}) {
            const int w = s[0], h = s[1];
            CRawImage image = seed == 1 ? pxtest::NoiseGray(w, h, seed + static_cast<uint32_t>(w)) : Mixed(w, h, seed);
            for (int scharr = 0; scharr < 2; ++scharr) {
                MatData<int> dx(h, w), dy(h, w), ex(h, w), ey(h, w);
                // Stale values, as in a reused matrix: every element must be written.
                std::memset(dx.buf, 0x5A, static_cast<size_t>(w) * h * sizeof(int));
                std::memset(dy.buf, 0x5A, static_cast<size_t>(w) * h * sizeof(int));
                ASSERT_EQ(1, scharr ? Scharr(dx, dy, &image) : Sobel(dx, dy, &image));
                ASSERT_EQ(1, pxfilter::DerivativesPlain(ex, ey, &image, scharr ? 3 : 1, scharr ? 10 : 2));
                EXPECT_TRUE(SameMatrices(dx, ex) && SameMatrices(dy, ey)) << w << "x" << h << " scharr " << scharr;
            }
        }
}

TEST(FilterFastRows, CannyMatchesThePlainDetector) {
    struct Setting {
        double low, high;
        bool l2;
    } settings[] = {{11, 30, false}, {40, 120, false}, {11, 30, true}, {0, 0, false}, {-5, 3000, false}};
    for (const auto& s : kSizes)
        for (const Setting& t : settings) {
            const int w = s[0], h = s[1];
            CRawImage image = Mixed(w, h, static_cast<uint32_t>(w * 31 + h));
            CannyDetector fast(t.low, t.high, 3, t.l2), plain(t.low, t.high, 3, t.l2);
            CRawImage got, want;
            // A reused edge map of the same size with stale pixels.
            got.Init(w, h, 8, 300);
            std::memset(got.m_lpBits, 0x77, static_cast<size_t>(got.m_nLineBytes) * h);
            ASSERT_EQ(1, fast.Process(&image, got));
            ASSERT_EQ(1, pxfilter::CannyPlain(plain, &image, want));
            EXPECT_TRUE(pxtest::SamePixels(want, got))
                << w << "x" << h << " " << t.low << "/" << t.high << " l2 " << t.l2 << "\n"
                << pxtest::FirstDifference(want, got);
            // The caller's own derivatives take the same path.
            MatData<int> dx(h, w), dy(h, w);
            ASSERT_EQ(1, Sobel(dx, dy, &image));
            CRawImage fromMatrices;
            fromMatrices.Init(w, h, 8, 300);
            ASSERT_EQ(1, fast.CannyProcess(fromMatrices, dx, dy));
            EXPECT_TRUE(pxtest::SamePixels(want, fromMatrices)) << w << "x" << h;
        }
}
