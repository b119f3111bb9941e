#pragma once
// Helpers of the geometry tests: views of images as OpenCV matrices (only
// for programs that link OpenCV) and a plain per-pixel reader.
#include <opencv2/core.hpp>

#include "image/core/RawImage.h"

namespace pxtest {

// A matrix over the image's own rows (8- or 24-bit images).
inline cv::Mat MatView(const CRawImage& img) {
    return cv::Mat(img.m_nHeight, img.m_nWidth, img.m_nBitCount == 24 ? CV_8UC3 : CV_8UC1, img.m_lpBits,
                   static_cast<size_t>(img.m_nLineBytes));
}

// True when the image holds exactly the matrix's pixels.
inline bool SameAsMat(const CRawImage& img, const cv::Mat& m) {
    if (img.m_nWidth != m.cols || img.m_nHeight != m.rows) return false;
    const int rowBytes = img.m_nWidth * (img.m_nBitCount == 24 ? 3 : 1);
    if (static_cast<int>(m.elemSize()) * m.cols != rowBytes) return false;
    for (int y = 0; y < m.rows; ++y)
        for (int i = 0; i < rowBytes; ++i)
            if (img.m_lpRows[y][i] != m.ptr<unsigned char>(y)[i]) return false;
    return true;
}

}  // namespace pxtest
