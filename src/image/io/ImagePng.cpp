// PNG through libpng 1.6. Errors come back through libpng's setjmp; the
// functions that set the jump point hold no objects with destructors.
#include <cmath>
#include <csetjmp>
#include <cstdio>

#include <png.h>

#include "image/core/Dib.h"
#include "image/io/DibReaderWriter.h"
#include "image/io/ImageCodecs.h"

namespace {

const char kPngVersion[] = "1.6.37";

void PngReadFile(png_structp png, png_bytep out, png_size_t n) {
    FILE* file = static_cast<FILE*>(png_get_io_ptr(png));
    if (std::fread(out, 1, n, file) != n) png_error(png, "Read Error");
}

void PngWriteFile(png_structp png, png_bytep in, png_size_t n) {
    FILE* file = static_cast<FILE*>(png_get_io_ptr(png));
    if (std::fwrite(in, 1, n, file) != n) png_error(png, "Write Error");
}

void PngFlushFile(png_structp png) {
    FILE* file = static_cast<FILE*>(png_get_io_ptr(png));
    if (std::fflush(file) != 0) png_error(png, "Flush Error");
}

int DpiFromPerMetre(png_uint_32 perMetre) {
    return static_cast<int>(static_cast<double>(perMetre) * 254 / 10000 + 0.5);
}

png_uint_32 PerMetreFromDpi(int dpi) {
    const double v = std::round(dpi * 10000.0 / 254);
    if (v <= 0) return 0;
    if (v >= 2147483647.0) return 2147483647u;
    return static_cast<png_uint_32>(v);
}

// 0 on success, 1 on failure; always closes the file.
int ReadPng(CDib* target, FILE* file, bool expandPalette) {
    png_structp png = png_create_read_struct(kPngVersion, nullptr, nullptr, nullptr);
    if (!png) {
        std::fclose(file);
        return 1;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::fclose(file);
        return 1;
    }
    // Row being decoded into a target allocated without clearing (-1: none);
    // a read that fails there clears the rows from it on, as a cleared
    // target would hold.
    volatile int pending = -1;
    if (setjmp(png_jmpbuf(png))) {
        if (pending >= 0) pximage::ClearRowsFrom(*target, pending);
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return 1;
    }
    png_set_read_fn(png, file, PngReadFile);
    png_read_info(png, info);

    int colorType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE && expandPalette) {
        png_set_palette_to_rgb(png);
        colorType = PNG_COLOR_TYPE_RGB;
        if (png_get_valid(png, info, PNG_INFO_tRNS)) {
            png_set_tRNS_to_alpha(png);
            colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        }
    }
    // The transforms below make libpng deliver rows in the image's own
    // layout, so rows are decoded straight into the target.
    int bitCount = 0;
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
        if (depth == 8 || depth == 16) {
            bitCount = 8;
        } else if (depth == 1) {
            bitCount = 1;
            png_set_invert_mono(png);  // a white PNG pixel is a clear bit
        }
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        bitCount = 8;
        png_set_strip_alpha(png);
        break;
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_RGB_ALPHA:
        bitCount = 24;
        png_set_strip_alpha(png);
        png_set_bgr(png);
        break;
    case PNG_COLOR_TYPE_PALETTE:  // indices as gray levels
        bitCount = 8;
        png_set_packing(png);
        break;
    default:
        break;
    }
    if (bitCount == 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return 1;
    }
    png_set_strip_16(png);  // keeps the high byte of each sample
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const int width = static_cast<int>(png_get_image_width(png, info));
    const int height = static_cast<int>(png_get_image_height(png, info));
    // One pass of whole-byte pixels writes every pixel byte of each row;
    // interlaced passes and 1-bit rows keep bits they do not decode.
    const bool overwrite = passes == 1 && bitCount != 1;
    if (!(overwrite ? target->InitForOverwrite(width, height, bitCount, 300)
                    : target->Init(width, height, bitCount, 300)) ||
        png_get_rowbytes(png, info) > static_cast<png_size_t>(target->m_nLineBytes)) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return 1;
    }
    png_uint_32 xRes = 0, yRes = 0;
    int unit = PNG_RESOLUTION_UNKNOWN;
    png_get_pHYs(png, info, &xRes, &yRes, &unit);
    if (unit == PNG_RESOLUTION_METER) {
        target->m_nXDpi = DpiFromPerMetre(xRes);
        target->m_nYDpi = DpiFromPerMetre(yRes);
    } else {
        target->m_nXDpi = static_cast<int32_t>(xRes);
        target->m_nYDpi = static_cast<int32_t>(yRes);
    }
    // Interlaced pictures: every pass is combined into the same rows.
    if (overwrite) {
        for (int y = 0; y < height; ++y) {
            pending = y;
            png_read_row(png, target->m_lpRows[y], nullptr);
        }
        pending = -1;
    } else {
        for (int pass = 0; pass < passes; ++pass)
            for (int y = 0; y < height; ++y) png_read_row(png, target->m_lpRows[y], nullptr);
    }
    png_read_end(png, info);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return 0;
}

}  // namespace

int read_png_file(CDib* target, FILE* file) {
    if (!file) return 1;
    if (!target) {
        std::fclose(file);
        return 1;
    }
    return ReadPng(target, file, true);
}

int read_png_file2(CDib* target, const char* path) {
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) return 3;
    if (!target) {
        std::fclose(file);
        return 1;
    }
    return ReadPng(target, file, false);
}

int save_pnt_file(CDib* source, FILE* file) {
    if (!source || !file || source->IsEmpty() || (source->m_nBitCount != 8 && source->m_nBitCount != 24))
        return 2;
    png_structp png = png_create_write_struct(kPngVersion, nullptr, nullptr, nullptr);
    if (!png) return 2;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return 2;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 2;
    }
    png_set_write_fn(png, file, PngWriteFile, PngFlushFile);
    const bool color = source->m_nBitCount == 24;
    png_set_IHDR(png, info, static_cast<png_uint_32>(source->m_nWidth), static_cast<png_uint_32>(source->m_nHeight),
                 8, color ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color_16 background;
    background.index = 0;
    background.red = 255;
    background.green = 255;
    background.blue = 255;
    background.gray = 0;
    png_set_bKGD(png, info, &background);
    png_set_pHYs(png, info, PerMetreFromDpi(source->m_nXDpi), PerMetreFromDpi(source->m_nYDpi),
                 PNG_RESOLUTION_METER);
    png_write_info(png, info);
    if (color) png_set_bgr(png);
    for (int y = 0; y < source->m_nHeight; ++y) png_write_row(png, source->m_lpRows[y]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return 0;
}
