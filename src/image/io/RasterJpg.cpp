// "jpg" for the converters through libjpeg: gray or RGB planes. The
// functions that set the jump point hold no objects with destructors.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "image/io/RasterCodec.h"
#include "image/io/JpegError.h"

namespace pxraster {

using pximage::JpegError;
using pximage::OpenDecompress;
using pximage::UseErrorExit;

namespace {

// Needs the FF D8 start marker and the FF that opens the next marker. The length test comes first,
// so an input under three bytes is rejected without being indexed.
bool DetectJpg(const unsigned char* d, size_t n) { return n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF; }

bool DecodeJpg(const unsigned char* d, size_t n, Picture& p) {
    // Zeroed so that the destroy call at the jump point finds no memory manager and does nothing
    // if an error comes before the decompressor is created.
    jpeg_decompress_struct cinfo = {};
    JpegError err;
    UseErrorExit(cinfo, err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    OpenDecompress(cinfo, nullptr, d, static_cast<unsigned long>(n));
    // Gray files keep one component and all others ask for RGB. Where libjpeg has no such
    // conversion, as from CMYK, jpeg_start_decompress raises an error, which ends at the jump
    // point with false.
    if (cinfo.num_components != 1) cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const int comps = cinfo.output_components;
    if ((comps != 1 && comps != 3) ||
        !MakeComponents(p, comps, static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height), 8,
                        false)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // The row comes from libjpeg's image pool, so the destroy call releases it on the error path
    // too.
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * static_cast<JDIMENSION>(comps), 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        const size_t base = static_cast<size_t>(cinfo.output_scanline) * cinfo.output_width;
        jpeg_read_scanlines(&cinfo, row, 1);
        for (JDIMENSION x = 0; x < cinfo.output_width; ++x)
            for (int k = 0; k < comps; ++k) p.comps[static_cast<size_t>(k)].data[base + x] = row[0][x * comps + k];
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool EncodeJpg(const Picture& p, Sink& sink) {
    const int comps = SameSize(p, 3) ? 3 : (SameSize(p, 1) ? 1 : 0);
    // 65500 is libjpeg's own limit for a side.
    if (comps == 0 || p.comps[0].width > 65500 || p.comps[0].height > 65500) return false;
    jpeg_compress_struct cinfo = {};
    JpegError err;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    UseErrorExit(cinfo, err);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(out);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // Starting from a null pointer and size 0, libjpeg allocates the buffer with malloc and the
    // caller owns it, hence std::free on both exits.
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(p.comps[0].width);
    cinfo.image_height = static_cast<JDIMENSION>(p.comps[0].height);
    cinfo.input_components = comps;
    cinfo.in_color_space = comps == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // The defaults depend on in_color_space, so that has to be set first.
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.image_width * static_cast<JDIMENSION>(comps), 1);
    while (cinfo.next_scanline < cinfo.image_height) {
        const size_t base = static_cast<size_t>(cinfo.next_scanline) * cinfo.image_width;
        for (JDIMENSION x = 0; x < cinfo.image_width; ++x)
            for (int k = 0; k < comps; ++k) {
                const Component& c = p.comps[static_cast<size_t>(k)];
                row[0][x * comps + k] = To8(c, c.data[base + x]);
            }
        jpeg_write_scanlines(&cinfo, row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // outSize is final only after jpeg_finish_compress. Destroying the compressor leaves the
    // buffer alone, so it can still be written here.
    const bool ok = sink.Write(out, outSize);
    std::free(out);
    return ok;
}

}  // namespace

const Codec kJpgCodec = {"jpg", DetectJpg, DecodeJpg, EncodeJpg};

}  // namespace pxraster
