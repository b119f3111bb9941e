// The engine's ultraviolet, fibre, glare and Thai-card checks on its input
// images.
#include <algorithm>

#include "engine/Process.h"
#include "engine/features/FeatureImages.h"
#include "engine/features/LightSpotDetector.h"
#include "engine/features/ThaiFeature.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

namespace {

// The source image of the last input image of the light type, or null.
const CRawImage* LastSource(const std::vector<CRawImagePlus>& images, int lightType) {
    // The loop runs to the end, so a later image of the same light type replaces an earlier one.
    // The pointer goes into the vector's element and lasts only as long as that element stays in
    // place.
    const CRawImage* found = nullptr;
    for (const CRawImagePlus& plus : images)
        if (plus.nLightType == lightType) found = &plus.imgSource;
    return found;
}

constexpr int kMinPrintPixels = 2000;

}  // namespace

int CProcess::CheckUVDocEx(int threshold) {
    if (threshold < 1 || threshold > 99) return 0;
    const CRawImage* ir = LastSource(m_vecImages, 2);
    const CRawImage* uvSource = LastSource(m_vecImages, 4);
    if (!ir || !uvSource || !ir->HasPixels() || !uvSource->HasPixels()) return 0;
    // Both images are read at the same x and y below, so their sizes must match exactly.
    if (ir->m_nWidth != uvSource->m_nWidth || ir->m_nHeight != uvSource->m_nHeight) return 0;
    const int width = ir->m_nWidth, height = ir->m_nHeight;

    // White in the mask: no print under infrared light.
    CRawImage mask(*ir);
    // Works on a copy, so the stored infrared image keeps its depth. An image that is already
    // 1-bit skips the thresholding, and both routes end as 8-bit 0 or 255, which the loop's test
    // for 255 relies on.
    features::MakeGray(mask);
    CRawImage binary;
    if (ir->m_nBitCount == 1) binary = *ir;
    else mask.GrayToBinary(&binary, 6);
    binary.BinToGray(&mask);
    if (!mask.HasPixels() || mask.m_nBitCount != 8) return 0;
    CRawImage uv(*uvSource);
    // A 1-bit image has no byte per pixel to index, so it is widened first; after that a pixel
    // takes 3 bytes in colour and 1 in gray.
    if (uv.m_nBitCount == 1) features::MakeGray(uv);
    const int step = uv.m_nBitCount == 24 ? 3 : 1;

    // A tenth is left out on each side: a width of 1000 is read from column 100 up to, but not
    // including, 900.
    const int x0 = width / 10, x1 = width - width / 10;
    const int y0 = height / 10, y1 = height - height / 10;
    int64_t blank = 0, dark = 0, coloured = 0;
    for (int y = y0; y < y1; ++y) {
        const unsigned char* m = mask.m_lpRows[y];
        const unsigned char* u = uv.m_lpRows[y];
        for (int x = x0; x < x1; ++x) {
            if (m[x] != 255) continue;
            ++blank;
            const unsigned char* p = u + static_cast<int64_t>(step) * x;
            // A gray pixel gives the same value three times, so it can count as dark but not as
            // coloured.
            const int b = p[0], g = p[step == 3 ? 1 : 0], r = p[step == 3 ? 2 : 0];
            const int mean = (b + g + r) / 3;
            if (mean < 100) {
                ++dark;
                continue;
            }
            const int largest = std::max(std::max(b, g), r);
            const int smallest = std::min(std::min(b, g), r);
            const int middle = b + g + r - largest - smallest;
            // One channel must stand at least 30 above the next. (b, g, r) = (200, 120, 100) has
            // mean 140 and a gap of 80 and counts; (220, 150, 130) has mean 166 and does not.
            if (largest - middle > 29 && middle < 200 && mean < 150) ++coloured;
        }
    }
    const int64_t area = static_cast<int64_t>(x1 - x0) * (y1 - y0);
    // Without blank pixels the shares below would divide by zero, and with fewer than 2000 printed
    // ones the mask says too little, so both cases answer 0.
    if (blank == 0 || area - blank < kMinPrintPixels) return 0;
    // With 10000 blank pixels, 1500 dark and 700 coloured, the score is 15 + 7 = 22, which passes
    // a threshold of 20 but not 22. No pixel is in both counts, so the score stays within 100.
    const double score = (static_cast<double>(dark) / blank + static_cast<double>(coloured) / blank) * 100.0;
    return score > threshold ? 1 : 0;
}

int CProcess::CheckUVDoc(unsigned char** rows, int width, int height, int bitCount, int step) {
    if (bitCount != 24 || !rows || step < 1) return 0;
    int64_t samples = 0, blueSum = 0, blueDominant = 0, others = 0;
    for (int64_t y = 0; y < height; y += step) {
        const unsigned char* row = rows[y];
        for (int64_t x = 0; x < width; x += step) {
            const int b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
            ++samples;
            blueSum += b;
            // Ties count here too: blue has to lie below both green and red to go to the others.
            if (!(b < g && b < r)) ++blueDominant;
            else ++others;
        }
    }
    if (samples < 10) return 0;
    // The mean is an integer division, so 80.9 still passes as 80. The two counts add up to
    // samples, so both share tests draw the same line: of 100 samples, 50 blue-dominant ones pass
    // and 51 fail.
    return blueSum / samples <= 80 && 2 * blueDominant <= samples && 2 * others >= samples ? 1 : 0;
}

int CProcess::FibreDetect(int mode) {
    const CRawImage* ir = LastSource(m_vecImages, 2);
    const CRawImage* uv = LastSource(m_vecImages, 4);
    if (!ir || !uv || !ir->HasPixels() || !uv->HasPixels()) return -1;
    return m_UVFibre.IsExistFibre(*uv, *ir, mode);
}

int CProcess::GetFibrePos(int index, int& left, int& top, int& right, int& bottom) {
    return m_UVFibre.GetFibrePos(index, left, top, right, bottom);
}

int CProcess::DetectLightspot() {
    CStaticTime scope("CProcess::DetectLightspot");
    if (!m_bInitialised) return -1;
    // No requested kind: a main ID that no kind has.
    const int mainID = m_vecRequestedKinds.empty() ? -1 : m_vecRequestedKinds[0].nMainID;
    CLightSpotDetector detector;
    tagRECT spot{0, 0, 0, 0};
    int answer = 0;
    if (m_nFrameKind == 0) {
        if (!m_bFrameKept || !m_pFrameBuffer) return -3;
        // The stream detector ignores the main ID, while the image detector below answers 0 for
        // IDs other than 2 and 3, so an empty request finds no glare there.
        answer = detector.detectStreamNV21(m_pFrameBuffer, m_nFrameWidth, m_nFrameHeight, m_rcROI, spot, mainID);
    } else if (m_nFrameKind == 1) {
        if (m_vecImages.empty()) return -3;
        CRawImage& source = m_vecImages[0].imgSource;
        answer = detector.DetectLightSpotIOS(source.HasPixels() ? source.m_lpRows : nullptr, source.m_nWidth,
                                             source.m_nHeight, source.m_nBitCount, m_rcROI, spot, mainID);
    } else {
        return -2;
    }
    // The detector's 1 becomes 0 for the caller. No glare and an unknown frame kind share -2, and
    // the spot's position is not handed out.
    return answer == 1 ? 0 : -2;
}

int CProcess::GetThaiFeaturePos(int* x, int* y) {
    CRawImage image;
    if (!m_vecImages.empty()) image = m_vecImages[0].imgWork;
    CThaiFeature finder;
    return finder.extractFeature(image, x, y);
}

int CProcess::SaveThaiIDBarCodeImage(const wchar_t* path) {
    // A pending frame is converted before the image list is looked at.
    if (FrameConversionPending()) NV21toRGBProcess();
    if (m_vecImages.empty() || !path) return 1;
    CRawImage& source = m_vecImages[0].imgSource;
    const int64_t w = source.m_nWidth, h = source.m_nHeight;
    CRawImage strip;
    // A narrow strip near the left edge: 640 x 480 gives columns 10 to 64 and rows 96 to 448.
    // Below 10 pixels of width both column bounds are 0 and the function answers 1.
    const tagRECT rect = features::ClipRect(w / 64, h / 5, w / 10, h * 14 / 15, source.m_nWidth, source.m_nHeight);
    if (rect.right <= rect.left || rect.bottom <= rect.top) return 1;
    source.Crop(&strip, rect);
    if (!strip.HasPixels()) return 1;
    strip.Rotate(nullptr, 1, 0);
    return strip.Save(path, 0) == 1 ? 0 : 1;
}

}  // namespace libPelvarodinex
