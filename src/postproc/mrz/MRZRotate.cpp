/*
 * Decides how an image lies by looking for character rows near its bottom edge, turns it and keeps
 * the lower half. The decision is stored in the two flags and the band rectangle, and the version
 * for several images replays it on the others, so the reference image has to be processed first.
 */
#include "postproc/mrz/MRZRotate.h"

#include <stdint.h>

#include <algorithm>

#include "locate/LocateChar.h"

namespace libPelvarodinex {

namespace {

void Turn(CRawImage& image, unsigned long code) {
    CRawImage turned;
    image.Rotate(&turned, code, 0.0);
    image = turned;
}

void CropTo(CRawImage& image, tagRECT rect) {
    CRawImage part;
    image.Crop(&part, rect);
    image = part;
}

}  // namespace

int CMRZRotate::RotateMRZImage(CRawImage& image, CLocateInfo& info) {
    m_bTurnedUpright = image.m_nWidth > image.m_nHeight;
    if (m_bTurnedUpright) Turn(image, 3);
    // Measured after the first turn, so the band and the half below refer to the upright image.
    const int64_t w = image.m_nWidth, h = image.m_nHeight;
    CRawImage band;
    // An image of 3000 by 4000 gives a band from 100 to 2900 across and 3500 to 3960 down.
    image.Crop(&band, tagRECT{static_cast<int32_t>(w / 30), static_cast<int32_t>(h * 7 / 8),
                              static_cast<int32_t>(w * 29 / 30), static_cast<int32_t>(h * 99 / 100)});
    info.rcPosition = tagRECT{0, 0, band.m_nWidth, band.m_nHeight};
    bool rows = false;
    if (band.HasPixels()) {
        CLocateChar locate;
        locate.SetFullImage(band);
        const bool noSort = true;
        rows = locate.LocateAndClusterChar(info, noSort) == 0;
    }
    // No rows, or an empty band, is taken as upside down.
    m_bTurned180 = !rows;
    if (m_bTurned180) Turn(image, 2);
    m_rcBand = tagRECT{0, static_cast<int32_t>(h / 2), static_cast<int32_t>(w), static_cast<int32_t>(h)};
    CropTo(image, m_rcBand);
    return 0;
}

int CMRZRotate::RotateMRZImageEx(std::vector<CRawImage>& images, CLocateInfo& info, int reference) {
    if (images.empty() || (reference >= 0 && static_cast<size_t>(reference) >= images.size())) return 1;
    if (reference == -1) {
        for (CRawImage& image : images) RotateMRZImage(image, info);
        return 0;
    }
    if (reference < 0) return 0;
    RotateMRZImage(images[static_cast<size_t>(reference)], info);
    for (size_t i = 0; i < images.size(); ++i) {
        if (i == static_cast<size_t>(reference)) continue;
        CRawImage& image = images[i];
        // The others follow the stored flags, not their own shape, and turn before cropping
        // because the band is in turned coordinates.
        if (m_bTurnedUpright) Turn(image, 3);
        if (m_bTurned180) Turn(image, 2);
        tagRECT band = m_rcBand;
        // Holds the band inside an image smaller than the reference.
        band.right = std::min<int32_t>(band.right, image.m_nWidth);
        band.bottom = std::min<int32_t>(band.bottom, image.m_nHeight);
        CropTo(image, band);
    }
    return 0;
}

}  // namespace libPelvarodinex
