#pragma once
// Shared pieces of the camera-frame corner tests: a line record as the
// detector gives it, a card in slight perspective on a textured table, and
// loading a frame into the facade.
#include <gtest/gtest.h>

#include <cmath>

#include "crop/IP.h"
#include "lines/core/LineRecords.h"
#include "support/MeasuresDraw.h"

namespace frametest {

// The angle field already holds a deviation.
inline LIINE_INFO Line(int x1, int y1, int x2, int y2, int angle = 0) {
    LIINE_INFO l{};
    l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2, l.angle = angle;
    l.length = static_cast<int>(std::hypot(x2 - x1, y2 - y1));
    return l;
}

// Its blobs lie inside the card; sizes scale with the frame width.
inline pxtest::CardQuadScene TiltedCard(int width, int height) {
    pxtest::CardQuadScene s;
    s.width = width;
    s.height = height;
    const double k = width / 1280.0;
    const double x[4] = {330, 950, 345, 935}, y[4] = {160, 175, 575, 560};
    for (int i = 0; i < 4; ++i) s.x[i] = x[i] * k, s.y[i] = y[i] * k;
    s.rows = pxtest::StandardBlobRows();
    return s;
}

inline void Load(const CRawImage& image) {
    ASSERT_EQ(IPLoadImageData(image.m_lpBits, image.m_nWidth, image.m_nHeight, image.m_nBitCount), 1);
}

}  // namespace frametest
