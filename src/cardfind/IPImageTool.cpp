/*
 * Draws region borders, lines and histogram bars into images, and derives mean, deviation and peak
 * marks from gray data. Border and line drawing go through ToColour first and then to the base
 * class. HistogramAnalysis feeds row after row into one pair of exact totals and divides at the
 * end. The object keeps no state between calls.
 */
#include "cardfind/IPImageTool.h"

#include <math.h>
#include <stddef.h>
#include <stdint.h>

#include <algorithm>

#include "cardfind/IPGrayStats.h"
#include "image/core/RawImage.h"

const unsigned char CIPImageTool::m_mask0[8] = {0x7F, 0xBF, 0xDF, 0xEF, 0xF7, 0xFB, 0xFD, 0xFE};

namespace {

void ToColour(CRawImage& image) {
    if (image.m_nBitCount == 8) image.GrayToTrueColor(nullptr);
}

}  // namespace

void CIPImageTool::DrawRegionBorder(CRawImage& image, tagRECT rect, unsigned long colour) {
    ToColour(image);
    CImageTool::DrawRegionBorder(image, rect, colour);
}

void CIPImageTool::DrawLine(CRawImage& image, tagPOINT p1, tagPOINT p2, unsigned long colour) {
    ToColour(image);
    // A 1-bit image, which ToColour leaves as it is, is not drawn on.
    if (image.m_nBitCount != 24) return;
    CImageTool::DrawLine(image, p1, p2, colour);
}

void CIPImageTool::HistogramAnalysis(unsigned char** rows, int x, int y, int w, int h, float* mean, float* dev) {
    if (!rows || w <= 0 || h <= 0) return;
    pxgray::GraySums sums;
    for (int r = 0; r < h; ++r) pxgray::AddGraySums(rows[static_cast<ptrdiff_t>(y) + r] + x, w, sums);
    // Each total rounded once to float, then float arithmetic throughout.
    const float n = static_cast<float>(static_cast<int64_t>(w) * h);
    const float m = static_cast<float>(sums.sum) / n;
    if (mean) *mean = m;
    // Bytes 10 and 20 give sum 30 and squares 500, so m is 15 and the deviation sqrt(250 - 225) =
    // 5. Float rounding can push the difference slightly below zero on flat areas; fabsf keeps
    // sqrtf from returning NaN.
    if (dev) *dev = sqrtf(fabsf(static_cast<float>(sums.squares) / n - m * m));
}

void CIPImageTool::EnhanceHistogram(const int* histogram, int count, unsigned char* marks) {
    if (!histogram || !marks || count <= 0) return;
    const int top = *std::max_element(histogram, histogram + count);
    for (int i = 0; i < count; ++i) {
        const int v = histogram[i];
        // Strict on the left, loose on the right: a flat top is marked at its first entry only.
        const bool rises = i == 0 || v > histogram[i - 1];
        const bool holds = i + 1 == count || v >= histogram[i + 1];
        if (top > 0 && v == top)
            marks[i] = 2;
        else
            marks[i] = v > 0 && rises && holds ? 1 : 0;
    }
}

void CIPImageTool::DrawHistogram(CRawImage& image, const int* histogram, int count, unsigned long colour,
                                 bool topsOnly) {
    if (!histogram || count <= 0 || image.IsEmpty() || (image.m_nBitCount != 8 && image.m_nBitCount != 24)) return;
    const int n = std::min(count, static_cast<int>(image.m_nWidth));
    // Entries beyond the image width affect neither drawing nor scale.
    const int top = *std::max_element(histogram, histogram + n);
    if (top <= 0) return;
    const int h = image.m_nHeight;
    for (int x = 0; x < n; ++x) {
        if (histogram[x] <= 0) continue;
        // Count 5 with maximum 10 in 100 rows gives bar 50, rows 99 up to 50. The product needs 64
        // bits.
        const int bar = static_cast<int>(static_cast<int64_t>(histogram[x]) * h / top);
        if (bar <= 0) continue;
        const int from = topsOnly ? h - bar : h - 1;
        for (int y = from; y >= h - bar; --y) image.Setpointcolor(y, x, colour);
    }
}
