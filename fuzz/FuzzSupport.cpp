/*
 * Gives the fuzz targets their scratch files, a private kernel folder, a drawn test picture, image
 * loading with checks, header size probes and byte repetition. TempPath names every scratch path
 * and records it, and an exit handler deletes what was recorded; KernelCopy and LoadFromFile build
 * on it. Both loaders hand their bytes to CDib::Load and pass the outcome to CheckLoadedImage,
 * which traps when a reported success has unusable geometry. The paths, the picture and the kernel
 * copy sit in function-local statics, so each is made at first use and then kept for the process.
 */
#include "FuzzSupport.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace pxfuzz {

namespace {

std::string TempFolder() {
    if (access("/dev/shm", W_OK) == 0) return "/dev/shm";
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// Returns 0 even when a removal fails, because any other value would end the nftw walk and leave
// the remaining entries behind.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    std::remove(path);
    return 0;
}

// Everything handed out by TempPath, removed when the process ends.
std::vector<std::string>& Handed() {
    // The list is allocated and not freed, so the exit handler can still read it whatever order
    // static objects are destroyed in. The static pointer keeps it reachable for the leak check.
    static std::vector<std::string>* paths = [] {
        // FTW_DEPTH reports a folder after its contents, so remove finds it empty; FTW_PHYS keeps
        // the walk from following symbolic links out of the tree.
        std::atexit([] {
            for (const std::string& p : Handed()) nftw(p.c_str(), RemoveEntry, 8, FTW_DEPTH | FTW_PHYS);
        });
        return new std::vector<std::string>();
    }();
    return *paths;
}

}  // namespace

std::string TempPath(const std::string& suffix) {
    static const std::string folder = TempFolder();
    std::string path = folder + "/pxfuzz-" + std::to_string(static_cast<long>(getpid())) + suffix;
    // The path is recorded without its final slash and returned with it: "-x/" records
    // ".../pxfuzz-12-x" and returns ".../pxfuzz-12-x/".
    if (!path.empty() && path.back() == '/') path.pop_back();
    // Targets ask for the same path on every input: record it once, or the
    // list grows and libFuzzer's leak check runs on every input.
    std::vector<std::string>& handed = Handed();
    if (std::find(handed.begin(), handed.end(), path) == handed.end()) handed.push_back(path);
    return suffix.empty() || suffix.back() != '/' ? path : path + "/";
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose flushes the buffer, so its failure also counts as a failed write. It stands first in
    // the test so that the file is closed after a short write too.
    return std::fclose(f) == 0 && ok;
}

bool MakeFolder(const std::string& path) {
    // The result is ignored because the folder may exist already; the stat below decides, and
    // gives false when a plain file has that name.
    mkdir(path.c_str(), 0755);
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// nftw passes no context to its callback, so both roots travel in globals that KernelCopy must set
// before the walk.
std::string g_copyFrom;
std::string g_copyTo;

int CopyEntry(const char* path, const struct stat* st, int kind, struct FTW*) {
    // Cuts the source root off the path: from "/a/k", the entry "/a/k/x.lib" leaves "/x.lib". This
    // needs a root without a trailing slash, which KernelCopy ensures.
    const std::string to = g_copyTo + (path + g_copyFrom.size());
    // Without FTW_DEPTH a folder is reported before its contents, so it exists by the time its
    // files are copied. A non-zero result stops the walk and becomes nftw's own result.
    if (kind == FTW_D) return MakeFolder(to) ? 0 : 1;
    if (kind != FTW_F) return 0;
    FILE* in = std::fopen(path, "rb");
    if (!in) return 1;
    std::vector<uint8_t> bytes(static_cast<size_t>(st->st_size));
    const bool read = std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size();
    std::fclose(in);
    return read && WriteFile(to, bytes.data(), bytes.size()) ? 0 : 1;
}

std::string ExeFolder() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

const std::string& KernelCopy() {
    static const std::string dir = [] {
        const char* env = std::getenv("PX_FUZZ_KERNEL_DIR");
        g_copyFrom = env && *env ? env : ExeFolder() + "/kernel-data";
        while (g_copyFrom.size() > 1 && g_copyFrom.back() == '/') g_copyFrom.pop_back();
        g_copyTo = TempPath("-kernel");
        struct stat st;
        if (stat((g_copyFrom + "/pntPXGEN.lib").c_str(), &st) != 0 ||
            nftw(g_copyFrom.c_str(), CopyEntry, 8, FTW_PHYS) != 0) {
            // On stdout: scripts/fuzz closes the targets' stderr.
            std::printf("no kernel data in %s: run scripts/make-fuzz-corpus first\n", g_copyFrom.c_str());
            std::exit(2);
        }
        return g_copyTo + "/";
    }();
    return dir;
}

std::wstring Widen(const std::string& text) {
    std::wstring w;
    // Reading through unsigned char keeps byte 0xE4 as 0xE4; a signed char would turn it into a
    // negative wide character.
    for (unsigned char c : text) w += static_cast<wchar_t>(c);
    return w;
}

const GrayPicture& CharacterPicture() {
    // The row pointers aim into this object's own pixel buffer. Returning the picture keeps that
    // buffer, but a copied GrayPicture would still point at the original's pixels.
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
                // Adds a texture of 0 to 8. The lightest ground value, 235, reaches 243 at most,
                // so the byte cannot wrap.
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
#include <webp/decode.h>

#include "image/core/Dib.h"
#include "image/io/RasterCodec.h"

namespace pxfuzz {

void CheckLoadedImage(const CDib& image, int loadResult) {
    if (loadResult != 0) return;
    const int bits = image.m_nBitCount;
    if (image.IsEmpty() || image.m_nWidth <= 0 || image.m_nHeight <= 0 || (bits != 1 && bits != 8 && bits != 24))
        __builtin_trap();
    // Smallest row that holds the pixels: 13 pixels take 2 bytes at 1 bit and 39 at 24 bits, where
    // the multiple-of-four rule then asks for 40.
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

// pub must stay the first member: libjpeg holds only a pointer to it, and JpegErrorExit casts that
// pointer back to the whole struct.
struct JpegError {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void JpegErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
void JpegSilent(j_common_ptr, int) {}

}  // namespace

uint64_t JpegPixels(const uint8_t* data, size_t size) {
    jpeg_decompress_struct cinfo;
    // Cleared before setjmp, so that an error raised early still leaves null pointers for
    // jpeg_destroy_decompress to test.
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
    uint64_t most = 0;
    // The caller does not say which of the two forms the bytes have, so both are tried and the
    // larger count wins.
    for (bool jp2 : {false, true}) {
        pxraster::Picture sizes;
        if (!pxraster::Jpeg2000Header(data, size, jp2, sizes)) continue;
        uint64_t samples = 0;
        for (const pxraster::Component& c : sizes.comps)
            samples += static_cast<uint64_t>(c.width) * static_cast<uint64_t>(c.height);
        if (samples > most) most = samples;
    }
    return most;
}

// 512 x 256 is exactly 2^17 pixels and passes; 512 x 257 is too slow. Above 2^28 the answer is
// false again, so those inputs still run.
bool TooSlowToDecode(uint64_t pixels) { return pixels > (uint64_t(1) << 17) && pixels <= (uint64_t(1) << 28); }

bool TooBigForOpenJpeg(uint64_t samples) { return samples > (uint64_t(1) << 22); }

}  // namespace pxfuzz

namespace pxfuzz {

void LoadFromMemory(const uint8_t* data, size_t size, int type) {
    if (size > INT_MAX) return;
    CDib image;
    CheckLoadedImage(image, image.Load(data, static_cast<int>(size), type));
}

void LoadFromFile(const uint8_t* data, size_t size, const std::string& extension) {
    // One file per extension and process, named once.
    static std::map<std::string, std::string> paths;
    std::string& path = paths[extension];
    if (path.empty()) path = TempPath(extension);
    if (!WriteFile(path, data, size)) return;
    CDib image;
    CheckLoadedImage(image, image.Load(Widen(path).c_str()));
}

void CycleFill(uint8_t* out, size_t n, const uint8_t* bytes, size_t size, size_t& at) {
    Repeat(out, n, bytes, size, at);
    at += n;
}

std::vector<wchar_t> WideText(FuzzedDataProvider& in, size_t most) {
    std::vector<wchar_t> w;
    // Stops below four bytes, so no element is made from a partial value.
    while (w.size() < most && in.remaining_bytes() >= 4) {
        const uint32_t v = in.ConsumeIntegral<uint32_t>();
        if (v == 0) break;
        wchar_t c;
        std::memcpy(&c, &v, sizeof(c));
        w.push_back(c);
    }
    w.push_back(0);
    return w;
}

}  // namespace pxfuzz

namespace pxfuzz {

void Repeat(uint8_t* out, size_t count, const uint8_t* pattern, size_t size, size_t offset) {
    if (size == 0) return;
    // Only the first run can start inside the pattern. With size 4, offset 6 and count 7 the runs
    // are 2, 4 and 1 bytes.
    size_t at = offset % size;
    while (count > 0) {
        const size_t n = std::min(count, size - at);
        std::memcpy(out, pattern + at, n);
        out += n;
        count -= n;
        at = 0;
    }
}

}  // namespace pxfuzz
