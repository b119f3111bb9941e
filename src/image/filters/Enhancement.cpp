/*
 * Evens out the background of a 24-bit colour image by dividing each pixel's value by a local
 * estimate of the paper's brightness, while hue and saturation are carried over. ProcessTo does
 * the work: it chooses the image or its negative, builds the background from the largest channel
 * of each pixel, then converts pixels to HSV and back with the corrected value. Process reaches
 * the same code through a copy, because source and destination must be different images there.
 */
#include "image/filters/Enhancement.h"

#include <math.h>
#include <stdint.h>

#include <algorithm>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "image/core/OperatorRule.h"
#include "image/core/RawImage.h"

namespace {

// Hue, saturation and value scaled to 0..255 and truncated (hexcone model).
struct Hsv {
    float h, s, v;
};

// For blue 50, green 100, red 200 the spread is 150, so s = 150 / 200 * 255 = 191 and h = (50 /
// 150) / 6 * 255 = 14, both truncated.
Hsv ToHsv(int blue, int green, int red) {
    const int mx = std::max(red, std::max(green, blue));
    const int mn = std::min(red, std::min(green, blue));
    Hsv out{0.0f, 0.0f, static_cast<float>(mx)};
    if (mx == 0) return out;
    const float delta = static_cast<float>(mx - mn);
    out.s = std::min(floorf(delta / static_cast<float>(mx) * 255.0f), 255.0f);
    // Greys leave with hue 0 here, before the division by a zero delta.
    if (mx == mn) return out;
    float h;
    if (mx == red)
        h = static_cast<float>(green - blue) / delta;
    else if (mx == green)
        h = 2.0f + static_cast<float>(blue - red) / delta;
    else
        h = 4.0f + static_cast<float>(red - green) / delta;
    // Only the red case can go negative, when blue exceeds green; adding 6 wraps it round the hue
    // circle.
    if (h < 0.0f) h += 6.0f;
    out.h = std::min(floorf(h / 6.0f * 255.0f), 255.0f);
    return out;
}

inline unsigned char ToByte(float unit) {
    const float v = floorf(unit * 255.0f);
    return static_cast<unsigned char>(v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v));
}

// h and s in 0..255, value in 0..255 or above; out in blue, green, red.
void FromHsv(float h255, float s255, float value, unsigned char* out) {
    const float s = s255 / 255.0f;
    // A value above 255 makes v exceed 1 and is not clipped until ToByte, channel by channel. With
    // value 293 and s 51, the largest channel stops at 255 while the smallest becomes about 234.
    const float v = value / 255.0f;
    float r, g, b;
    if (s <= 0.0f) {
        r = g = b = v;
    } else {
        const float h = h255 / 255.0f * 6.0f;
        const int sector = static_cast<int>(floorf(h));
        const float f = h - static_cast<float>(sector);
        const float p = v * (1.0f - s);
        const float q = v * (1.0f - s * f);
        const float t = v * (1.0f - s * (1.0f - f));
        // A hue of 255 gives exactly 6.0, which the remainder folds back to sector 0.
        switch (sector % 6) {
        case 0: r = v; g = t; b = p; break;
        case 1: r = q; g = v; b = p; break;
        case 2: r = p; g = v; b = t; break;
        case 3: r = p; g = q; b = v; break;
        case 4: r = t; g = p; b = v; break;
        default: r = v; g = p; b = q; break;
        }
    }
    out[0] = ToByte(b);
    out[1] = ToByte(g);
    out[2] = ToByte(r);
}

}  // namespace

CEnhancement::CEnhancement(CRawImage* source) : CImageProcessor(source), m_nStrength(-1) {}

CEnhancement::~CEnhancement() {}

void CEnhancement::SetParams(int strength) { m_nStrength = strength; }

int CEnhancement::ProcessTo(CRawImage* destination) {
    CRawImage* src = m_pSrcImage;
    if (!src || !src->HasPixels() || src->m_nBitCount != 24 || !destination) return 0;
    if (destination == src) return Process();
    const int width = src->m_nWidth;
    const int height = src->m_nHeight;

    // A dark page is corrected as its negative; the source itself is left
    // as it is.
    CRawImage gray;
    src->TrueColorToGray(&gray, 0);
    bool dark = false;
    // If no grey image was produced, dark stays false and the page is handled as a light one.
    if (!gray.IsEmpty()) {
        uint64_t sum = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) sum += gray.m_lpRows[y][x];
        // Dark means a mean grey below 141, compared as sums to avoid a division: 100 x 100 pixels
        // must total less than 1410000.
        dark = sum < 141ull * static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    }
    CRawImage negative;
    const CRawImage* work = src;
    if (dark) {
        negative = *src;
        negative.Invert(nullptr, tagRECT{0, 0, 0, 0});
        work = &negative;
    }

    cv::Mat value(height, width, CV_8UC1);
    for (int y = 0; y < height; ++y) {
        const unsigned char* p = work->m_lpRows[y];
        unsigned char* v = value.ptr<unsigned char>(y);
        for (int x = 0; x < width; ++x, p += 3) v[x] = std::max(p[2], std::max(p[1], p[0]));
    }
    // The closing estimates the paper: dilation, then erosion.
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(41, 41));
    // Dark marks narrower than 41 pixels vanish in the closing, so text does not lower the
    // estimate beneath it.
    cv::Mat dilated, background;
    cv::dilate(value, dilated, square, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    cv::erode(dilated, background, square, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);

    // A strength outside 0 to 100, including the initial -1, acts like 100. At 293, a pixel equal
    // to its background gets 293 and clips to white, as does anything above about 87 percent of
    // the background; at strength 0 the factor is 193 and paper stays light grey.
    const float k = (m_nStrength >= 0 && m_nStrength <= 100) ? static_cast<float>(m_nStrength + 193) : 293.0f;
    if (!destination->Init(width, height, 24, src->m_nXDpi)) return 0;
    for (int y = 0; y < height; ++y) {
        const unsigned char* p = work->m_lpRows[y];
        const unsigned char* bg = background.ptr<unsigned char>(y);
        unsigned char* out = destination->m_lpRows[y];
        for (int x = 0; x < width; ++x, p += 3, out += 3) {
            const Hsv hsv = ToHsv(p[0], p[1], p[2]);
            // The closing is never below the value itself, so a zero background means a black
            // pixel, and the test avoids 0 / 0.
            const float corrected = bg[x] == 0 ? 0.0f : k * hsv.v / static_cast<float>(bg[x]);
            FromHsv(hsv.h, hsv.s, corrected, out);
        }
    }
    // Turns the corrected negative back, so a dark page stays dark.
    if (dark) destination->Invert(nullptr, tagRECT{0, 0, 0, 0});
    return 1;
}

int CEnhancement::Process() {
    // The strength is passed along because EnhancementEx builds a new operator that would
    // otherwise start at -1.
    return ProcessThroughCopy(m_pSrcImage, [this](CRawImage& copy, CRawImage* source) {
        return copy.EnhancementEx(source, 0, 0, m_nStrength);
    });
}

int CRawImage::Enhancement(CRawImage* destination, int, int) {
    CEnhancement enhancement(this);
    RunOperator(enhancement, destination);
    return 1;
}

int CRawImage::EnhancementEx(CRawImage* destination, int, int, int strength) {
    CEnhancement enhancement(this);
    enhancement.SetParams(strength);
    // RunOperator's result is dropped, so 1 does not tell the caller that the image was enhanced.
    RunOperator(enhancement, destination);
    return 1;
}
