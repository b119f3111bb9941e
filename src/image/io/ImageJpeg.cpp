// JPEG through libjpeg-turbo. Errors come back through setjmp/longjmp: the
// functions that set the jump point hold no objects with destructors.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "image/core/Dib.h"
#include "image/io/ImageCodecs.h"
#include "image/io/JpegError.h"

namespace pximage {

namespace {

// Corner values (red, green, blue) of the unit CMYK hypercube, corners in
// the order c m y k = 0000 .. 1111.
const float kCmykCorners[16][3] = {
    {1.0f, 1.0f, 1.0f},          {0.1373f, 0.1216f, 0.1255f}, {1.0f, 0.949f, 0.0f},
    {0.1098f, 0.102f, 0.0f},     {0.9255f, 0.0f, 0.549f},     {0.1412f, 0.0f, 0.0f},
    {0.9294f, 0.1098f, 0.1412f}, {0.1333f, 0.0f, 0.0f},       {0.0f, 0.6784f, 0.9373f},
    {0.0f, 0.0588f, 0.1412f},    {0.0f, 0.651f, 0.3137f},     {0.0f, 0.0745f, 0.0f},
    {0.1804f, 0.1922f, 0.5725f}, {0.0f, 0.0f, 0.0078f},       {0.2118f, 0.2119f, 0.2235f},
    {0.0f, 0.0f, 0.0f},
};

// Clamps first, because converting an out-of-range float to a byte is undefined, then truncates:
// 0.5 gives 127.
unsigned char ToByte(float v) {
    if (v > 1.0f) return 255;
    if (v < 0.0f) return 0;
    return static_cast<unsigned char>(v * 255.0f);
}

}  // namespace

// One memset covers the remaining rows, padding included, so rows must lie one after another in
// memory in index order. A row equal to the height is accepted and does nothing.
void ClearRowsFrom(CDib& image, int row) {
    if (image.IsEmpty() || row < 0 || row >= image.m_nHeight) return;
    std::memset(image.m_lpRows[row], 0,
                static_cast<size_t>(image.m_nHeight - row) * static_cast<size_t>(image.m_nLineBytes));
}

// Blends the 16 corner colours by the ink amounts. Bytes 0, 255, 255, 255 give v = 1, 0, 0, 0, so
// corner 8 alone has weight 1 and the pixel becomes blue 239, green 172, red 0.
void CmykToBgr(const unsigned char* cmyk, unsigned char* bgr, int width) {
    for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const float v[4] = {1.0f - cmyk[0] / 255.0f, 1.0f - cmyk[1] / 255.0f, 1.0f - cmyk[2] / 255.0f,
                            1.0f - cmyk[3] / 255.0f};
        float rgb[3] = {0.0f, 0.0f, 0.0f};
        for (int corner = 0; corner < 16; ++corner) {
            float w = 1.0f;
            // Bit 8 >> i of the corner number says whether ink i is full there. The factor is the
            // ink amount if so and its complement if not, so the 16 weights add up to 1.
            for (int i = 0; i < 4; ++i) w *= (corner & (8 >> i)) ? v[i] : 1.0f - v[i];
            for (int ch = 0; ch < 3; ++ch) rgb[ch] += kCmykCorners[corner][ch] * w;
        }
        bgr[0] = ToByte(rgb[2]);
        bgr[1] = ToByte(rgb[1]);
        bgr[2] = ToByte(rgb[0]);
    }
}

int DecodeJpeg(CDib* target, FILE* file, const unsigned char* data, unsigned long length) {
    // Zeroed so that the error path may destroy it even when creation itself fails.
    jpeg_decompress_struct cinfo = {};
    JpegError err;
    UseErrorExit(cinfo, err);
    // The target is allocated without clearing; a decode that fails part
    // way clears the rows it did not reach, as a cleared target would hold.
    volatile bool started = false;
    // Reached again by longjmp from a libjpeg error. output_scanline counts finished rows: a
    // failure in row 40 of 100 clears rows 40 to 99, and one after the last row clears nothing.
    if (setjmp(err.jump)) {
        if (started) ClearRowsFrom(*target, static_cast<int>(cinfo.output_scanline));
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    OpenDecompress(cinfo, file, data, length);
    // Must come between reading the header and starting the decompressor, which fixes the output
    // format. Other colour spaces keep libjpeg's default: gray stays one component, and CMYK or
    // YCCK comes out as CMYK.
    if (cinfo.num_components == 3 &&
        (cinfo.jpeg_color_space == JCS_YCbCr || cinfo.jpeg_color_space == JCS_RGB)) {
        cinfo.out_color_space = JCS_EXT_BGR;
    }
    jpeg_start_decompress(&cinfo);

    int bitCount = 0;
    if (cinfo.output_components == 1)
        bitCount = 8;
    else if (cinfo.output_components == 3)
        bitCount = 24;
    else if (cinfo.output_components == 4 && cinfo.out_color_space == JCS_CMYK)
        bitCount = 24;
    if (cinfo.output_width == 0 || cinfo.output_height == 0 || bitCount == 0) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    const int width = static_cast<int>(cinfo.output_width);
    const int height = static_cast<int>(cinfo.output_height);
    // The old image is dropped only after the header and format were accepted, so earlier failures
    // leave the target as it was.
    target->Unload();
    // Every row is written below (the CMYK rows by their conversion).
    if (!target->InitForOverwrite(width, height, bitCount, 300)) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    // Set only once the rows exist. Before that, the error path must not touch the target.
    started = true;
    target->m_nXDpi = cinfo.X_density;
    target->m_nYDpi = cinfo.Y_density;
    target->m_bHasResolution = (cinfo.X_density != 0 || cinfo.Y_density != 0) ? 1 : 0;

    if (cinfo.output_components == 4) {
        // A one-row buffer from libjpeg's image pool. Finishing or destroying the decompressor
        // frees it, so a longjmp cannot leak it.
        JSAMPARRAY buffer = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                       cinfo.output_width * 4, 1);
        while (cinfo.output_scanline < cinfo.output_height) {
            // Saved before the read, which advances output_scanline.
            const JDIMENSION row = cinfo.output_scanline;
            jpeg_read_scanlines(&cinfo, buffer, 1);
            CmykToBgr(buffer[0], target->m_lpRows[row], width);
        }
    } else {
        // The codec delivers rows in the image's own layout: straight in.
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = target->m_lpRows[cinfo.output_scanline];
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return 1;
}

// The caller must pass an image of 8 or 24 bits: a depth other than 8 is read as three bytes per
// pixel. The file stays open for the caller on both outcomes.
int EncodeJpeg(CDib* source, FILE* file) {
    jpeg_compress_struct cinfo = {};
    JpegError err;
    UseErrorExit(cinfo, err);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return 0;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(source->m_nWidth);
    cinfo.image_height = static_cast<JDIMENSION>(source->m_nHeight);
    if (source->m_nBitCount == 8) {
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
    } else {
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_EXT_BGR;
    }
    // Derives the JPEG colour space from in_color_space, so that must be set first. It also resets
    // the parameters, so the quality has to follow.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 80, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = source->m_lpRows[cinfo.next_scanline];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Writes out the remaining data and can still fail, in which case the jump above returns 0.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return 1;
}

}  // namespace pximage
