// The gray recogniser's data-file loader through the kernel interface: the
// input is the data file of sub type 7 (pntPXGEN.lib), loaded with
// KernalInit; a file that loads then recognises a character cut from a drawn
// image with KernalRecogChar, and is freed with KernalFree. The input's
// length chooses one of four crops and filters: recognising all four spent
// most of each run extracting features from the same picture.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "FuzzSupport.h"
#include "kernel/Kernal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = pxfuzz::TempPath("-gray/");
    static const bool made = pxfuzz::MakeFolder(dir);
    if (!made || !pxfuzz::WriteFile(dir + "pntPXGEN.lib", data, size)) return 0;
    const int rc = KernalInit(KERNAL_GRAY, 7, dir.c_str());
    if (rc != 0 && rc != 1) __builtin_trap();
    const pxfuzz::GrayPicture& picture = pxfuzz::CharacterPicture();
    OCR_REGION region = {};
    region.ppLines = const_cast<unsigned char**>(picture.rows.data());
    region.nBitCount = 8;
    region.nWidth = picture.width;
    region.nHeight = picture.height;
    region.nBytesPerLine = picture.width;
    region.pBits = const_cast<unsigned char*>(picture.pixels.data());
    struct Crop {
        tagRECT rc;
        int filter;
    };
    static const Crop kCrops[] = {
        {{2, 4, 28, 60}, 0xFFFF},
        {{32, 14, 66, 50}, 0x0001},
        {{64, 4, 94, 62}, 511},
        {{40, 20, 45, 23}, -1},
    };
    {
        const Crop& c = kCrops[size % (sizeof(kCrops) / sizeof(kCrops[0]))];
        KernalSetParameter(KERNAL_GRAY, 7, c.filter, 1);
        region.rc = c.rc;
        OCR_RESULT result;
        const int r = KernalRecogChar(&region, &result);
        if (r != 0 && r != 1) __builtin_trap();
        if (rc != 0 && r != 1) __builtin_trap();  // nothing loaded, nothing read
    }
    KernalFree(KERNAL_GRAY, 7);
    return 0;
}
