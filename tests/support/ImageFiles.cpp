/*
 * Encodes small in-memory pictures as JPEG, PNG, WebP, JPEG 2000 and BMP and returns each file as
 * a byte string. The picture makers supply interleaved 8-bit samples for the JPEG, WebP and JPEG
 * 2000 writers, while PNG and BMP take rows already in the file's layout. JPEG and WebP hand over
 * a buffer to copy and free, PNG appends through a callback, and JPEG 2000 writes into a seekable
 * sink.
 */
#include "support/ImageFiles.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>
#include <webp/encode.h>

namespace pxtest {

Picture PatternPicture(int width, int height, int components) {
    Picture p;
    p.width = width;
    p.height = height;
    p.components = components;
    p.samples.resize(static_cast<size_t>(width) * height * components);
    // Sample (1, 2, 1) is 7 + 6 + 85 = 98. Sums wrap at 256, so x = 37 with y and c at 0 gives 259
    // - 256 = 3.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                p.at(x, y, c) = static_cast<uint8_t>((x * 7 + y * 3 + c * 85) & 0xFF);
    return p;
}

Picture SolidPicture(int width, int height, int components, const std::vector<uint8_t>& value) {
    Picture p;
    p.width = width;
    p.height = height;
    p.components = components;
    p.samples.resize(static_cast<size_t>(width) * height * components);
    // `value` is repeated for each pixel and must have at least `components` entries.
    for (size_t i = 0; i < p.samples.size(); ++i) p.samples[i] = value[i % components];
    return p;
}

std::string JpegBytes(const Picture& picture, const JpegOptions& options) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(picture.width);
    cinfo.image_height = static_cast<JDIMENSION>(picture.height);
    cinfo.input_components = picture.components;
    // bgrInput matters only for three components. The colour space must be set before
    // jpeg_set_defaults, which derives the stored colour space from it.
    cinfo.in_color_space = picture.components == 1   ? JCS_GRAYSCALE
                           : picture.components == 4 ? JCS_CMYK
                           : options.bgrInput        ? JCS_EXT_BGR
                                                     : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    // These fields are set after jpeg_set_defaults because that call resets them. Density is
    // stored in the JFIF header, so a four-component file carries none.
    cinfo.write_JFIF_header = picture.components != 4;
    cinfo.density_unit = static_cast<UINT8>(options.densityUnit);
    cinfo.X_density = static_cast<UINT16>(options.xDensity);
    cinfo.Y_density = static_cast<UINT16>(options.yDensity);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = static_cast<size_t>(picture.width) * picture.components;
    while (cinfo.next_scanline < cinfo.image_height) {
        // jpeg_write_scanlines advances next_scanline itself, which is what ends this loop.
        JSAMPROW row = const_cast<JSAMPROW>(picture.samples.data() + stride * cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // The memory destination gives out and outSize their final values here, so they are read only
    // afterwards.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string bytes(reinterpret_cast<char*>(out), outSize);
    // jpeg_mem_dest allocated the buffer with malloc and leaves it to the caller.
    free(out);
    return bytes;
}

namespace {

void PngAppend(png_structp png, png_bytep data, png_size_t n) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), n);
}

}  // namespace

std::string PngBytes(int width, int height, const std::vector<uint8_t>& packedRows, const PngOptions& options) {
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point; the structs are released before the
    // error goes on as an exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png write failed");
    }
    png_set_write_fn(png, &bytes, PngAppend, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), options.bitDepth,
                 options.colorType, options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Takes whole triples only; one or two leftover bytes are ignored.
    for (size_t i = 0; i + 2 < options.palette.size(); i += 3)
        palette.push_back(png_color{options.palette[i], options.palette[i + 1], options.palette[i + 2]});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!options.trns.empty())
        png_set_tRNS(png, info, const_cast<png_bytep>(options.trns.data()), static_cast<int>(options.trns.size()),
                     nullptr);
    if (options.phys) png_set_pHYs(png, info, options.physX, options.physY, options.physUnit);
    png_write_info(png, info);
    // Depends on the header set above: a 1-bit gray image 10 pixels wide has 2 bytes per row.
    // packedRows must hold height times this many bytes.
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) rows[static_cast<size_t>(y)] = const_cast<png_bytep>(packedRows.data() + rowBytes * y);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

std::string WebpBytes(const Picture& rgb) {
    uint8_t* out = nullptr;
    // The fourth argument is the stride in bytes. The encoder allocates the result, which has to
    // go back through WebPFree.
    const size_t n = WebPEncodeLosslessRGB(rgb.samples.data(), rgb.width, rgb.height, rgb.width * 3, &out);
    std::string bytes(reinterpret_cast<char*>(out), n);
    WebPFree(out);
    return bytes;
}

namespace {

// A growing memory file: JP2 boxes get their lengths by seeking back.
struct OpjSink {
    std::string data;
    size_t pos = 0;
};

// Overwrites in place while pos is inside the data and grows the string only past its end, so a
// length patched after a seek leaves the later bytes intact.
OPJ_SIZE_T OpjWrite(void* buffer, OPJ_SIZE_T n, void* user) {
    OpjSink* s = static_cast<OpjSink*>(user);
    if (s->data.size() < s->pos + n) s->data.resize(s->pos + n);
    std::memcpy(&s->data[s->pos], buffer, n);
    s->pos += n;
    return n;
}

// A skip past the end fills the gap with zero bytes.
OPJ_OFF_T OpjSkip(OPJ_OFF_T n, void* user) {
    OpjSink* s = static_cast<OpjSink*>(user);
    s->pos += static_cast<size_t>(n);
    if (s->data.size() < s->pos) s->data.resize(s->pos);
    return n;
}

OPJ_BOOL OpjSeek(OPJ_OFF_T to, void* user) {
    OpjSink* s = static_cast<OpjSink*>(user);
    s->pos = static_cast<size_t>(to);
    if (s->data.size() < s->pos) s->data.resize(s->pos);
    return OPJ_TRUE;
}

}  // namespace

std::string Jpeg2000Bytes(const Picture& picture, bool jp2) {
    const int n = picture.components;
    std::vector<opj_image_cmptparm_t> parms(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c) {
        opj_image_cmptparm_t& p = parms[static_cast<size_t>(c)];
        std::memset(&p, 0, sizeof(p));
        p.dx = 1;
        p.dy = 1;
        p.w = static_cast<OPJ_UINT32>(picture.width);
        p.h = static_cast<OPJ_UINT32>(picture.height);
        p.prec = 8;
        p.sgnd = 0;
    }
    opj_image_t* image = opj_image_create(static_cast<OPJ_UINT32>(n), parms.data(),
                                          n == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    image->x0 = 0;
    image->y0 = 0;
    image->x1 = static_cast<OPJ_UINT32>(picture.width);
    image->y1 = static_cast<OPJ_UINT32>(picture.height);
    const size_t count = static_cast<size_t>(picture.width) * picture.height;
    // OpenJPEG keeps one plane per component, so the interleaved samples are split: with n = 3,
    // pixel 2 of component 1 comes from sample 7.
    for (int c = 0; c < n; ++c)
        for (size_t i = 0; i < count; ++i) image->comps[c].data[i] = picture.samples[i * n + c];

    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.tcp_numlayers = 1;
    // Rate 0 on a single layer discards no data, which together with the encoder's default
    // reversible wavelet keeps the picture lossless.
    params.tcp_rates[0] = 0;
    params.cp_disto_alloc = 1;
    // The colour transform works on the first three components, so gray has to go without it.
    params.tcp_mct = n >= 3 ? 1 : 0;
    // Each further resolution halves the picture, so the shorter side limits the count: 10 by 20
    // gives 4, since 8 fits and 16 does not. The ceiling is 6.
    int res = 1;
    while (res < 6 && (1 << res) <= picture.width && (1 << res) <= picture.height) ++res;
    params.numresolution = res;
    opj_codec_t* codec = opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_setup_encoder(codec, &params, image);
    OpjSink sink;
    opj_stream_t* stream = opj_stream_default_create(OPJ_FALSE);
    opj_stream_set_user_data(stream, &sink, nullptr);
    opj_stream_set_write_function(stream, OpjWrite);
    opj_stream_set_skip_function(stream, OpjSkip);
    opj_stream_set_seek_function(stream, OpjSeek);
    const bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                    opj_end_compress(codec, stream);
    // Everything is released before the result is checked, so the throw below skips no cleanup.
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    if (!ok) throw std::runtime_error("openjpeg encode failed");
    return sink.data;
}

namespace {

void Le16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

void Le32(std::string& s, uint32_t v) {
    Le16(s, v & 0xFFFF);
    Le16(s, v >> 16);
}

}  // namespace

std::string BmpBytes(int width, int height, const std::vector<std::string>& rowsTopFirst, const BmpOptions& o) {
    int entries = o.paletteEntries;
    if (entries < 0) entries = o.bitCount <= 8 ? (1 << o.bitCount) : 0;
    std::string pixels;
    for (size_t i = rowsTopFirst.size(); i-- > 0;) pixels += rowsTopFirst[i];
    // File header, info header and four bytes per palette entry: 54 for the default 24-bit file,
    // 14 + 40 + 1024 = 1078 for 8 bits.
    const uint32_t offset = static_cast<uint32_t>(14 + o.infoSize + 4 * entries);
    std::string s;
    s += o.signature[0];
    s += o.signature[1];
    Le32(s, offset + static_cast<uint32_t>(pixels.size()));
    Le32(s, 0);
    Le32(s, offset);
    Le32(s, static_cast<uint32_t>(o.infoSize));
    Le32(s, static_cast<uint32_t>(width));
    Le32(s, static_cast<uint32_t>(height));
    Le16(s, 1);
    Le16(s, static_cast<uint32_t>(o.bitCount));
    Le32(s, 0);
    Le32(s, static_cast<uint32_t>(pixels.size()));
    Le32(s, static_cast<uint32_t>(o.xPixelsPerMetre));
    Le32(s, static_cast<uint32_t>(o.yPixelsPerMetre));
    Le32(s, static_cast<uint32_t>(entries));
    Le32(s, 0);
    // The fields above fill 40 bytes, so infoSize must be at least 40; a longer header is padded
    // with zeros.
    s.append(static_cast<size_t>(o.infoSize - 40), '\0');
    // Sixteen entries step by 17; a single entry is black, which avoids a division by zero.
    for (int i = 0; i < entries; ++i) {
        // A gray ramp; 1-bit palettes black then white.
        const uint32_t g = entries > 1 ? static_cast<uint32_t>(i * 255 / (entries - 1)) : 0;
        s += static_cast<char>(g);
        s += static_cast<char>(g);
        s += static_cast<char>(g);
        s += '\0';
    }
    return s + pixels;
}

}  // namespace pxtest
