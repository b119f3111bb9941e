// One-shot zone detection through the engine on small images of each bit
// count (rows sized by their contract), engine started, no recogniser
// files.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "engine/Process.h"

using libPelvarodinex::MainProcess;

// Draws a size, a bit count and a text capacity from the input, fills a bitmap with the bytes that
// follow and runs detection once. The image and text buffers are made afresh for each input, while
// the engine is global and stays marked as started.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    MainProcess.m_bInitialised = true;
    const int width = in.ConsumeIntegralInRange<int>(-2, 96);
    const int height = in.ConsumeIntegralInRange<int>(-2, 96);
    const int bits = in.PickValueInArray({1, 8, 24, 1, 8, 24, 0, 16, 32});
    const int room = in.ConsumeIntegralInRange<int>(0, 120);
    // Rows are padded to whole 4-byte units: 33 pixels at 1 bit take 8 bytes, not 5.
    const int64_t stride = (static_cast<int64_t>(width > 0 ? width : 0) * (bits > 0 ? bits : 0) + 31) / 32 * 4;
    const int rowsCount = height > 0 ? height : 0;
    // The extra byte keeps the buffer non-empty when a dimension is zero or negative.
    std::vector<unsigned char> pixels(static_cast<size_t>(stride * rowsCount) + 1);
    for (unsigned char& p : pixels) p = in.remaining_bytes() ? in.ConsumeIntegral<uint8_t>() : 0xFF;
    std::vector<unsigned char*> rows(static_cast<size_t>(rowsCount) + 1);
    for (int y = 0; y < rowsCount; ++y) rows[static_cast<size_t>(y)] = pixels.data() + stride * y;
    std::vector<wchar_t> text(static_cast<size_t>(room) + 1);
    int length = room;
    const int answer = MainProcess.DetectRecogMRZ(rows.data(), width, height, bits, text.data(), length);
    if (answer < -1 || answer > 1) __builtin_trap();
    // length goes in as the capacity and comes back as the text length; the terminator sits in the
    // extra element.
    if (answer == 1 && (length > room || text[static_cast<size_t>(length)] != 0)) __builtin_trap();
    return 0;
}
