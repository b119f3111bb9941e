/*
 * Finds the slope of text lines from the wide, flat blobs they form in a reduced image. Analyse
 * chooses the scale, has MakeGrayImage fill m_GrayImage, blurs it and thresholds it into
 * m_BinImage, which is cleaned before its components are collected. Each step reads what the one
 * before left in these members, so their order is fixed. Both directions shrink by the same
 * factor, so the slope needs no scaling back. DetectSkew runs all this on a temporary detector.
 */
#include "image/measures/SkewDetector.h"

#include <algorithm>
#include <vector>

#include "image/components/ConnectAnalyzer.h"
#include "image/core/BitPixels.h"
#include "image/filters/MorphoProcessor.h"

CSkewDetector::CSkewDetector(CRawImage* image) : CImageAnalyzer(image), m_nScale(6) {}

CSkewDetector::~CSkewDetector() {
    m_GrayImage.Unload();
    m_BinImage.Unload();
}

int CSkewDetector::GetScale() {
    if (!m_pImage || !m_pImage->m_bHasResolution) return 6;
    return m_pImage->m_nXDpi < 100 ? 1 : 4;
}

// The gray work image: 1/f of the source in each direction (1-bit images
// keep their padded row width), each pixel the mean of its f x f block.
void CSkewDetector::MakeGrayImage() {
    CRawImage& src = *m_pImage;
    const int f = m_nScale;
    // Source rows left over by the division are ignored: 1003 rows at f = 4 give 250, and the last
    // 3 are not read.
    const int h = src.m_nHeight / f;
    // At scale 1 gray and colour images need no averaging and leave early; 1-bit images still take
    // the general path to become gray.
    if (src.m_nBitCount == 24 && f == 1) {
        src.TrueColorToGray(&m_GrayImage, 0);
        m_GrayImage.m_nYDpi = src.m_nYDpi;
        return;
    }
    if (src.m_nBitCount == 8 && f == 1) {
        m_GrayImage.Copy(&src);
        return;
    }
    int w;
    if (src.m_nBitCount == 1)
        w = static_cast<int>((static_cast<int64_t>(src.m_nLineBytes) * 8 + 7) / f);
    else if (src.m_nBitCount == 8 || src.m_nBitCount == 24)
        w = src.m_nWidth / f;
    else
        return;  // no gray image, so no component
    // On failure the gray image is left without usable pixels for Analyse to find, which then
    // reports slope 0.
    if (w <= 0 || h <= 0 || !m_GrayImage.Init(w, h, 8, src.m_nXDpi)) return;
    m_GrayImage.m_nYDpi = src.m_nYDpi;

    const int area = f * f;
    std::vector<int> sums(static_cast<size_t>(w));
    for (int oy = 0; oy < h; ++oy) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int r = 0; r < f; ++r) {
            const unsigned char* row = src.m_lpRows[oy * f + r];
            if (src.m_nBitCount == 1) {
                // Bits at or beyond the row's bytes lie outside the buffer and
                // count as white.
                const int64_t bits = static_cast<int64_t>(src.m_nLineBytes) * 8;
                // The rounded-up width can reach past the row. With 100 line bytes and f = 6, w is
                // 807 / 6 = 134 and covers 804 pixels, but only 800 bits exist, so the last column
                // counts two per row.
                const int64_t n = static_cast<int64_t>(w) * f < bits ? static_cast<int64_t>(w) * f : bits;
                for (int64_t x = 0; x < n; ++x)
                    if (pxbits::Black(row, x)) ++sums[static_cast<size_t>(x / f)];
            } else if (src.m_nBitCount == 8) {
                for (int ox = 0; ox < w; ++ox) {
                    const unsigned char* p = row + ox * f;
                    int s = 0;
                    for (int k = 0; k < f; ++k) s += p[k];
                    sums[static_cast<size_t>(ox)] += s;
                }
            } else {
                for (int ox = 0; ox < w; ++ox) {
                    const unsigned char* p = row + 3 * ox * f;
                    int s = 0;
                    for (int k = 0; k < f; ++k, p += 3)
                        s += static_cast<int>(static_cast<unsigned>(0.587 * p[1] + 0.299 * p[2] + 0.114 * p[0]) % 256);
                    sums[static_cast<size_t>(ox)] += s;
                }
            }
        }
        unsigned char* out = m_GrayImage.m_lpRows[oy];
        for (int ox = 0; ox < w; ++ox) {
            const int s = sums[static_cast<size_t>(ox)];
            // For 1-bit images s counts black pixels, so it is turned round: 4 black of 16 give
            // 255 - 1020 / 16 = 192. Otherwise s is a sum of gray levels, and dividing twice by f
            // gives the truncated mean.
            out[ox] = static_cast<unsigned char>(src.m_nBitCount == 1 ? 255 - s * 255 / area : s / f / f);
        }
    }
}

int CSkewDetector::Analyse(void* result) {
    double* slope = static_cast<double*>(result);
    // Set first, so that each early exit leaves a slope of 0.
    if (slope) *slope = 0.0;
    if (!m_pImage || !m_pImage->HasPixels()) return 0;
    m_nScale = GetScale();
    MakeGrayImage();
    if (!m_GrayImage.HasPixels()) return 1;

    m_GrayImage.coBlurAverage_c(nullptr, 2);
    m_GrayImage.GrayToBinary(&m_BinImage, 6);
    if (m_BinImage.IsEmpty() || m_BinImage.m_nBitCount != 1) return 1;
    CMorphoProcessor morpho(&m_BinImage);
    morpho.binOpenVert(2);
    morpho.binOpenHorz(16);
    morpho.binCloseHorz(4);
    morpho.binVertLineRemoval(24);

    CConnectAnalyzer analyzer(&m_BinImage);
    if (!analyzer.Analyse(nullptr)) return 1;
    const int minWidth = m_BinImage.m_nWidth / 8;
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
        const CBlockConnect& b = analyzer.m_BlockList.m_pData[i];
        const int width = b.right - b.left;
        const int height = b.bottom - b.top;
        // Keeps boxes wider than an eighth of the image and more than three times as wide as high:
        // 120 x 30 can pass, 120 x 40 cannot.
        if (width <= minWidth || 3 * height >= width) continue;
        double s = 0.0;
        // A component without a usable slope is left out of the count as well, so it does not pull
        // the mean towards 0.
        if (analyzer.GetObliquity(i, s, 0.01)) {
            sum += s;
            ++count;
        }
    }
    if (slope && count > 0) *slope = sum / count;
    return 1;
}

// Returns 0.0 both for a level image and when nothing could be measured.
double CRawImage::DetectSkew() {
    CSkewDetector detector(this);
    double slope = 0.0;
    detector.Analyse(&slope);
    return slope;
}
