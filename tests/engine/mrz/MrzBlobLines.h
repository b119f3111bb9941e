#pragma once
// Lines of dark blobs on a light page: text lines as the component and
// line searches see them, without glyphs.
#include <stdint.h>

#include <vector>

#include "support/Paint.h"

namespace pxtest {

struct BlobRow {
    int count;
    int top;
};

// Blobs of w x h every `pitch` pixels from `left`, one row per entry.
inline CRawImage BlobPage(int width, int height, const std::vector<BlobRow>& rows, int left, int w, int h,
                          int pitch) {
    CRawImage page = GrayImage(width, height, 230);
    for (const BlobRow& row : rows)
        for (int i = 0; i < row.count; ++i)
            FillGray(page, left + i * pitch, row.top, left + i * pitch + w, row.top + h, 20);
    return page;
}

// The page's bytes with a row stride of its width.
inline std::vector<uint8_t> PackedRows(const CRawImage& page) {
    std::vector<uint8_t> bytes;
    for (int y = 0; y < page.m_nHeight; ++y)
        bytes.insert(bytes.end(), page.m_lpRows[y], page.m_lpRows[y] + page.m_nWidth * (page.m_nBitCount / 8));
    return bytes;
}

}  // namespace pxtest
