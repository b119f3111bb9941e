// Stand-in for the object locator libvorlocate.so: no model files; every
// admitted document type is located by the classical card finder.
#include <cmath>

#include "QuadFinder.h"

extern "C" {

__attribute__((visibility("default"))) int LoadTemplate(const char*, int type) {
    static const int kAdmitted[] = {2, 3, 5, 6, 16, 22, 28, 30, 1001, 2082};
    for (int t : kAdmitted)
        if (t == type) return 1;
    return 0;
}

// 0 with the largest card's corners clockwise from left-top, -1 none.
__attribute__((visibility("default"))) int LocateObject(unsigned char* pixels, int width, int height, int bitCount,
                                                        int lineBytes, int, int* corners) {
    for (int i = 0; i < 8; ++i) corners[i] = 0;
    if (!pixels || width <= 0 || height <= 0 || (bitCount != 1 && bitCount != 8 && bitCount != 24)) return -1;
    const std::vector<pxquad::Quad> quads = pxquad::FindQuads(pxquad::GrayOf(pixels, width, height, bitCount, lineBytes));
    if (quads.empty()) return -1;
    for (int c = 0; c < 4; ++c) {
        corners[2 * c] = static_cast<int>(std::lround(quads[0].p[c].x));
        corners[2 * c + 1] = static_cast<int>(std::lround(quads[0].p[c].y));
    }
    return 0;
}

}  // extern "C"
