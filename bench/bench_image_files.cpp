// Image file load and save through CDib against the codec libraries' own
// decode and encode of the same 4000 x 3000 files into a plain buffer.
// Prints our time minus the codec's (medians over repetitions): the loader
// decodes straight into its rows and adds only the header checks and the
// image's allocation.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

#include "BenchMedian.h"
#include "image/core/RawImage.h"

namespace {

const int kWidth = 4000;
const int kHeight = 3000;

// A photo-like picture: smooth gradients with a little texture.
std::vector<unsigned char> MakeBgr() {
    std::vector<unsigned char> bgr(static_cast<size_t>(kWidth) * kHeight * 3);
    uint32_t seed = 1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // A linear congruential generator with a fixed seed, so the picture is the same in
            // each run. The unsigned product wraps by definition. The noise, 0 to 15, is taken
            // from bit 16 up, because the lowest bits of such a generator repeat after very short
            // periods.
            seed = seed * 1103515245u + 12345u;
            const int noise = static_cast<int>((seed >> 16) & 15);
            unsigned char* p = &bgr[(static_cast<size_t>(y) * kWidth + x) * 3];
            // The gradient reaches 3999 / 16 = 249 at the right edge, so with noise 15 the sum is
            // 264 and the mask wraps it to 8. The divisors 12 and 28 likewise end at 249 in the
            // other two channels.
            p[0] = static_cast<unsigned char>((x / 16 + noise) & 0xFF);
            p[1] = static_cast<unsigned char>((y / 12 + noise) & 0xFF);
            p[2] = static_cast<unsigned char>(((x + y) / 28 + noise) & 0xFF);
        }
    return bgr;
}

// Test data shared by all six benchmarks: the two files to load, the path both save benchmarks
// overwrite, and the picture in two forms. bgr feeds the bare encoder and image feeds our Save,
// with equal pixels.
struct Files {
    std::string folder;
    std::string jpeg;
    std::string png;
    std::string out;
    std::vector<unsigned char> bgr;
    CRawImage image;

    Files() {
        char tmpl[] = "/tmp/pxbench-XXXXXX";
        // mkdtemp writes the final name into tmpl itself. If it fails, the files go straight into
        // /tmp.
        folder = mkdtemp(tmpl) ? tmpl : "/tmp";
        jpeg = folder + "/big.jpg";
        png = folder + "/big.png";
        out = folder + "/out.jpg";
        bgr = MakeBgr();
        image.Init(kWidth, kHeight, 24, 300);
        // bgr is packed at 12000 bytes a row. Writing through m_lpRows leaves the image's own
        // stride and row layout out of the matter.
        for (int y = 0; y < kHeight; ++y)
            std::copy(&bgr[static_cast<size_t>(y) * kWidth * 3], &bgr[static_cast<size_t>(y + 1) * kWidth * 3],
                      image.m_lpRows[y]);
        // Both input files come from our own Save, so each loader and its codec counterpart read
        // identical bytes.
        image.Save(jpeg.c_str(), 0);
        image.Save(png.c_str(), 2);
    }
    // The files go first, since rmdir removes only an empty folder.
    ~Files() {
        std::remove(jpeg.c_str());
        std::remove(png.c_str());
        std::remove(out.c_str());
        rmdir(folder.c_str());
    }
};

// Built on first use, before the caller's timed loop, and cleaned up by the destructor at normal
// program exit.
Files& TheFiles() {
    static Files files;
    return files;
}

void BM_DibLoadJpeg(benchmark::State& state) {
    Files& f = TheFiles();
    CRawImage img;
    for (auto _ : pxbench::Timed(state, "BM_DibLoadJpeg")) {
        // Load reports success as 0, whereas Save, further down, reports it as 1.
        if (img.Load(f.jpeg.c_str()) != 0) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(img.m_lpBits);
    }
}

// The baseline does the whole job in each iteration: open, decode, allocate the pixel buffer,
// close. Allocation is included because a load has to provide memory for its image as well.
void BM_LibjpegDecode(benchmark::State& state) {
    Files& f = TheFiles();
    for (auto _ : pxbench::Timed(state, "BM_LibjpegDecode")) {
        FILE* file = std::fopen(f.jpeg.c_str(), "rb");
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, file);
        jpeg_read_header(&cinfo, TRUE);
        // Must stand between these two calls: jpeg_read_header sets a default output colour space,
        // and jpeg_start_decompress fixes the choice. JCS_EXT_BGR is a libjpeg-turbo extension
        // that gives three bytes per pixel in the order our rows use.
        cinfo.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&cinfo);
        const size_t stride = static_cast<size_t>(cinfo.output_width) * 3;
        std::vector<unsigned char> pixels(stride * cinfo.output_height);
        // jpeg_read_scanlines advances output_scanline, which thus serves as both loop counter and
        // row index.
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = &pixels[stride * cinfo.output_scanline];
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        std::fclose(file);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_DibLoadPng(benchmark::State& state) {
    Files& f = TheFiles();
    CRawImage img;
    for (auto _ : pxbench::Timed(state, "BM_DibLoadPng")) {
        if (img.Load(f.png.c_str()) != 0) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(img.m_lpBits);
    }
}

void BM_LibpngDecode(benchmark::State& state) {
    Files& f = TheFiles();
    for (auto _ : pxbench::Timed(state, "BM_LibpngDecode")) {
        FILE* file = std::fopen(f.png.c_str(), "rb");
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // No error handlers were passed, so libpng reports a failure by jumping back here, where
        // the run is marked as failed and ends.
        if (setjmp(png_jmpbuf(png))) {
            state.SkipWithError("png error");
            break;
        }
        png_init_io(png, file);
        png_read_info(png, info);
        // Requested before png_read_update_info, which brings info up to date with the
        // transformations. The row size read after it then describes the rows as they are
        // delivered.
        png_set_bgr(png);
        png_read_update_info(png, info);
        const size_t stride = png_get_rowbytes(png, info);
        const png_uint_32 height = png_get_image_height(png, info);
        std::vector<unsigned char> pixels(stride * height);
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, &pixels[stride * y], nullptr);
        png_read_end(png, info);
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_DibSaveJpeg(benchmark::State& state) {
    Files& f = TheFiles();
    for (auto _ : pxbench::Timed(state, "BM_DibSaveJpeg")) {
        if (f.image.Save(f.out.c_str(), 0) != 1) state.SkipWithError("save failed");
    }
}

// Encodes the packed picture to the same path BM_DibSaveJpeg writes, so creating and writing the
// file is in both times.
void BM_LibjpegEncode(benchmark::State& state) {
    Files& f = TheFiles();
    for (auto _ : pxbench::Timed(state, "BM_LibjpegEncode")) {
        FILE* file = std::fopen(f.out.c_str(), "wb");
        jpeg_compress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_compress(&cinfo);
        jpeg_stdio_dest(&cinfo, file);
        cinfo.image_width = kWidth;
        cinfo.image_height = kHeight;
        // Components and colour space must be set before jpeg_set_defaults, which derives its
        // settings from them. The quality comes after it, because the defaults would overwrite it.
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_EXT_BGR;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 80, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row = &f.bgr[static_cast<size_t>(cinfo.next_scanline) * kWidth * 3];
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        std::fclose(file);
    }
}

}  // namespace

// Each load or save is followed by its codec baseline. The table in main refers to them by the
// same names that the functions pass to Timed, so a rename has to be made in all three places.
BENCHMARK(BM_DibLoadJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DibLoadPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DibSaveJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegEncode)->Unit(benchmark::kMillisecond);

// Each table row names a label, our benchmark and the codec benchmark whose median is set against
// it.
int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter&) {
        pxbench::PrintMedianTable("ours - codec, target: the difference brought down",
                                  {{"load JPEG (bare libjpeg-turbo decode)", "BM_DibLoadJpeg", "BM_LibjpegDecode", true},
                                   {"load PNG (bare libpng decode)", "BM_DibLoadPng", "BM_LibpngDecode", true},
                                   {"save JPEG (bare libjpeg-turbo encode)", "BM_DibSaveJpeg", "BM_LibjpegEncode", true}},
                                  40);
    });
}
