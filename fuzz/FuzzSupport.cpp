#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace pxfuzz {

namespace {

std::string TempFolder() {
    if (access("/dev/shm", W_OK) == 0) return "/dev/shm";
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

}  // namespace

std::string TempPath(const std::string& suffix) {
    static const std::string folder = TempFolder();
    return folder + "/pxfuzz-" + std::to_string(static_cast<long>(getpid())) + suffix;
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

std::wstring Widen(const std::string& text) {
    std::wstring w;
    for (unsigned char c : text) w += static_cast<wchar_t>(c);
    return w;
}

const GrayPicture& CharacterPicture() {
    static GrayPicture picture = [] {
        GrayPicture p;
        p.width = 96;
        p.height = 64;
        p.pixels.assign(static_cast<size_t>(p.width) * p.height, 235);
        // Three characters' worth of strokes: bars, a ring and a diagonal.
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                uint8_t& v = p.pixels[static_cast<size_t>(y) * p.width + x];
                const int dx = x - 48, dy = y - 32;
                const int r2 = dx * dx + dy * dy;
                if ((x >= 8 && x < 13 && y >= 10 && y < 54) || (y >= 10 && y < 14 && x >= 4 && x < 24)) v = 20;
                if (r2 >= 100 && r2 <= 196) v = 30;
                if (x >= 66 && x < 92 && y >= 8 && y < 56 && std::abs((x - 66) * 2 - (y - 8)) < 4) v = 25;
                v = static_cast<uint8_t>(v + ((x * 13 + y * 7) % 9));
            }
        for (int y = 0; y < p.height; ++y) p.rows.push_back(&p.pixels[static_cast<size_t>(y) * p.width]);
        return p;
    }();
    return picture;
}

}  // namespace pxfuzz

#include <csetjmp>
#include <cstring>

#include <jpeglib.h>
#include <openjpeg.h>
#include <webp/decode.h>

#include "image/Dib.h"

namespace pxfuzz {

void CheckLoadedImage(const CDib& image, int loadResult) {
    if (loadResult != 0) return;
    const int bits = image.m_nBitCount;
    if (image.IsEmpty() || image.m_nWidth <= 0 || image.m_nHeight <= 0 || (bits != 1 && bits != 8 && bits != 24))
        __builtin_trap();
    const int64_t needed = bits == 1 ? (image.m_nWidth + 7) / 8 : static_cast<int64_t>(image.m_nWidth) * (bits / 8);
    if (image.m_nLineBytes < needed || image.m_nLineBytes % 4 != 0) __builtin_trap();
    if (image.m_nXDpi < 75 || image.m_nXDpi > 1200) __builtin_trap();
    unsigned sum = 0;
    for (int y = 0; y < image.m_nHeight; ++y) {
        const unsigned char* row = image.m_lpRows[y];
        for (int x = 0; x < image.m_nLineBytes; ++x) sum += row[x];
    }
    // Keep the reads.
    asm volatile("" : : "r"(sum));
}

}  // namespace pxfuzz

namespace pxfuzz {

namespace {

struct JpegError {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void JpegErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
void JpegSilent(j_common_ptr, int) {}

struct MemorySource {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

OPJ_SIZE_T SourceRead(void* buffer, OPJ_SIZE_T n, void* user) {
    MemorySource* s = static_cast<MemorySource*>(user);
    const size_t left = s->size - s->pos;
    if (left == 0) return static_cast<OPJ_SIZE_T>(-1);
    const size_t k = n < left ? n : left;
    std::memcpy(buffer, s->data + s->pos, k);
    s->pos += k;
    return k;
}

OPJ_OFF_T SourceSkip(OPJ_OFF_T n, void* user) {
    MemorySource* s = static_cast<MemorySource*>(user);
    if (n < 0 || static_cast<uint64_t>(n) > s->size - s->pos) return -1;
    s->pos += static_cast<size_t>(n);
    return n;
}

OPJ_BOOL SourceSeek(OPJ_OFF_T to, void* user) {
    MemorySource* s = static_cast<MemorySource*>(user);
    if (to < 0 || static_cast<uint64_t>(to) > s->size) return OPJ_FALSE;
    s->pos = static_cast<size_t>(to);
    return OPJ_TRUE;
}

void OpjQuiet(const char*, void*) {}

uint64_t OpjSamples(OPJ_CODEC_FORMAT format, const uint8_t* data, size_t size) {
    MemorySource source = {data, size, 0};
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    if (!stream) return 0;
    opj_stream_set_user_data(stream, &source, nullptr);
    opj_stream_set_user_data_length(stream, size);
    opj_stream_set_read_function(stream, SourceRead);
    opj_stream_set_skip_function(stream, SourceSkip);
    opj_stream_set_seek_function(stream, SourceSeek);
    opj_codec_t* codec = opj_create_decompress(format);
    uint64_t samples = 0;
    if (codec) {
        opj_set_error_handler(codec, OpjQuiet, nullptr);
        opj_set_warning_handler(codec, OpjQuiet, nullptr);
        opj_dparameters_t params;
        opj_set_default_decoder_parameters(&params);
        opj_image_t* image = nullptr;
        if (opj_setup_decoder(codec, &params) && opj_read_header(stream, codec, &image) && image) {
            for (OPJ_UINT32 i = 0; i < image->numcomps; ++i)
                samples += static_cast<uint64_t>(image->comps[i].w) * image->comps[i].h;
            // Tiles and code blocks are laid over the whole canvas.
            const uint64_t canvas = static_cast<uint64_t>(image->x1 - image->x0) * (image->y1 - image->y0);
            if (canvas * image->numcomps > samples) samples = canvas * image->numcomps;
        }
        if (image) opj_image_destroy(image);
        opj_destroy_codec(codec);
    }
    opj_stream_destroy(stream);
    return samples;
}

}  // namespace

uint64_t JpegPixels(const uint8_t* data, size_t size) {
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof(cinfo));
    JpegError err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = JpegErrorExit;
    err.pub.emit_message = JpegSilent;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    const uint64_t pixels = static_cast<uint64_t>(cinfo.image_width) * cinfo.image_height;
    jpeg_destroy_decompress(&cinfo);
    return pixels;
}

uint64_t WebpPixels(const uint8_t* data, size_t size) {
    int width = 0, height = 0;
    if (!WebPGetInfo(data, size, &width, &height)) return 0;
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
}

uint64_t Jpeg2000Samples(const uint8_t* data, size_t size) {
    const uint64_t j2k = OpjSamples(OPJ_CODEC_J2K, data, size);
    const uint64_t jp2 = OpjSamples(OPJ_CODEC_JP2, data, size);
    return j2k > jp2 ? j2k : jp2;
}

bool TooSlowToDecode(uint64_t pixels) { return pixels > (uint64_t(1) << 20) && pixels <= (uint64_t(1) << 28); }

bool TooBigForOpenJpeg(uint64_t samples) { return samples > (uint64_t(1) << 22); }

}  // namespace pxfuzz
