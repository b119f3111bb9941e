// WebP through libwebp's decoder on the whole file read into memory.
#include <cstdio>

#include <webp/decode.h>

#include "image/core/Dib.h"
#include "image/io/DibReaderWriter.h"
#include "image/io/ImageCodecs.h"
#include "image/core/ImageText.h"

// Returns 1 on success and 0 on failure. libwebp decodes into a buffer of its own, which is then
// copied row by row into the target with red and blue exchanged. The target keeps its old image
// until decoding has succeeded.
int read_webp_file(CDib* target, const wchar_t* path) {
    char utf8[260];
    if (!target || !pximage::PathToUtf8(path, utf8, sizeof(utf8))) return 0;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return 0;
    FILE* file = std::fopen(utf8, "rb");
    if (!file) return 0;
    unsigned char* data = nullptr;
    int64_t size = 0;
    const bool read = pximage::ReadWholeFile(file, data, size);
    std::fclose(file);
    if (!read) return 0;
    const size_t n = static_cast<size_t>(size);
    if (WebPGetFeatures(data, n, &config.input) != VP8_STATUS_OK) {
        delete[] data;
        return 0;
    }
    // Three bytes per pixel, so transparency is dropped. It must be set before decoding, since it
    // decides the layout the copy below relies on.
    config.output.colorspace = MODE_RGB;
    const VP8StatusCode status = WebPDecode(data, n, &config);
    // The decoded pixels are in libwebp's buffer, so the file bytes are no longer needed on either
    // outcome.
    delete[] data;
    if (status != VP8_STATUS_OK) {
        std::fprintf(stderr, "Decoding of %s failed.\nStatus: %d\n", utf8, static_cast<int>(status));
        WebPFreeDecBuffer(&config.output);
        return 0;
    }
    const int width = config.output.width;
    const int height = config.output.height;
    target->Unload();
    if (!target->Init(width, height, 24, 300)) {
        WebPFreeDecBuffer(&config.output);
        return 0;
    }
    const uint8_t* rgb = config.output.u.RGBA.rgba;
    const int stride = config.output.u.RGBA.stride;
    for (int y = 0; y < height; ++y) {
        // The stride may exceed 3 * width, so rows are found through it. Widening to size_t keeps
        // the product from overflowing an int.
        const uint8_t* src = rgb + static_cast<size_t>(y) * static_cast<size_t>(stride);
        unsigned char* dst = target->m_lpRows[y];
        for (int x = 0; x < width; ++x) {
            // Red, green, blue 10, 20, 30 is stored as 30, 20, 10.
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    target->m_nXDpi = 96;
    target->m_nYDpi = 96;
    target->m_bHasResolution = 1;
    WebPFreeDecBuffer(&config.output);
    return 1;
}
