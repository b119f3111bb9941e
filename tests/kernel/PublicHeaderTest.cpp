// The exported Kernal.h carries its own copies of the shared records; a
// program built against it alone must see the library's layouts.
#include "util/Types.h"  // first: the library's own definitions win the guards

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "kernel/KernelTypes.h"

extern "C" const size_t px_public_record_layout[];
extern "C" const int px_public_record_layout_count;

namespace {

TEST(PublicHeader, RecordLayoutsMatchTheLibrary) {
    const std::vector<size_t> library = {
        sizeof(RECT),
        offsetof(RECT, top),
        offsetof(RECT, right),
        offsetof(RECT, bottom),
        sizeof(OCR_RESULT),
        offsetof(OCR_RESULT, wCode),
        offsetof(OCR_RESULT, wScore),
        sizeof(OCR_REGION),
        offsetof(OCR_REGION, ppLines),
        offsetof(OCR_REGION, nBitCount),
        offsetof(OCR_REGION, nWidth),
        offsetof(OCR_REGION, nHeight),
        offsetof(OCR_REGION, nBytesPerLine),
        offsetof(OCR_REGION, pBits),
    };
    const std::vector<size_t> header(px_public_record_layout, px_public_record_layout + px_public_record_layout_count);
    EXPECT_EQ(header, library);
    // The fixed widths of the shared records.
    EXPECT_EQ(sizeof(RECT), 16u);
    EXPECT_EQ(sizeof(OCR_RESULT), 56u);
}

}  // namespace
