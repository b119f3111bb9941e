// The gray recogniser's data-file loader on the bytes of a .lib file; a file
// that loads then recognises characters cut from a drawn image.
#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "kernel/GrayEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) return 0;
    // The loader keeps views into the image: an exact copy lets the
    // sanitizer see reads past its end.
    std::vector<uint8_t> image(data, data + size);
    std::unique_ptr<GrayEngineState> state(new GrayEngineState());
    const int rc = GrayEngineInit(kGrayEngineStateSize, image.data(), static_cast<uint32_t>(size), state.get());
    if (rc != 0) {
        if (state->loaded) __builtin_trap();
        return 0;
    }
    const pxfuzz::GrayPicture& picture = pxfuzz::CharacterPicture();
    struct Crop {
        int left, top, w, h, range, candidates, speed;
    };
    static const Crop kCrops[] = {
        {2, 4, 26, 56, 0xFFFF, 10, 5},
        {32, 14, 34, 36, 0x0001, 3, 999},
        {64, 4, 30, 58, 255, 1, 0},
        {40, 20, 5, 3, -1, 10, 10},
    };
    for (const Crop& c : kCrops) {
        std::vector<uint8_t> crop;
        for (int y = c.top; y < c.top + c.h; ++y)
            crop.insert(crop.end(), picture.rows[y] + c.left, picture.rows[y] + c.left + c.w);
        GrayEngineSetRange(c.range, state.get());
        GrayEngineSetCandidateNum(c.candidates, state.get());
        GrayEngineSetSpeed(c.speed, state.get());
        uint16_t codes[kGrayMaxCandidates] = {};
        uint16_t scores[kGrayMaxCandidates] = {};
        GrayEngineRecognize(crop.data(), c.h, c.w, codes, scores, state.get());
    }
    GrayEngineFree(state.get());
    return 0;
}
