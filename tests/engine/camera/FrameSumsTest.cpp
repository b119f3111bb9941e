/*
 * Checks that SumFrameRect returns the same sum and sum of squares as SumFrameRectPlain for
 * ordinary, very narrow, very wide and empty rectangles.
 */
#include <vector>

#include <gtest/gtest.h>

#include "engine/camera/FrameSums.h"

namespace {

using libPelvarodinex::FrameSums;

TEST(FrameSums, BlocksAgreeWithPixelByPixel) {
    const struct {
        int64_t stride, rows, left, top, right, bottom;
    } cases[] = {
        {1280, 720, 256, 72, 1152, 576},  // the signal rectangle
        {37, 9, 3, 1, 36, 8},             // rows shorter than one step, odd ends
        {70001, 2, 1, 0, 70001, 2},       // rows longer than one block
        {20, 20, 5, 5, 5, 9},             // empty
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> frame(static_cast<size_t>(c.stride * c.rows));
        // Values stay between 249 and 255, close to the maximum, so a running total that is too
        // narrow overflows as early as possible, while neighbouring pixels still differ and a
        // misplaced edge changes the sums.
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<unsigned char>(255 - (i * 131) % 7);
        const FrameSums fast = libPelvarodinex::SumFrameRect(frame.data(), c.stride, c.left, c.top, c.right, c.bottom);
        const FrameSums plain =
            libPelvarodinex::SumFrameRectPlain(frame.data(), c.stride, c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(fast.sum, plain.sum) << c.stride;
        EXPECT_EQ(fast.squares, plain.squares) << c.stride;
    }
}

}  // namespace
