/*
 * Moves pictures between files or memory buffers and a CDib by choosing a codec and passing its
 * result back as 1 or 0. Paths are turned into UTF-8 before a file is opened, and the extension
 * can replace the format the caller asked for. JPEG 2000 takes a detour: it is converted to a BMP
 * in memory, which the BMP parser then reads. The codecs differ in who closes the file and in
 * which value means success, so each branch translates both.
 */
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

#include "image/core/Dib.h"
#include "image/io/DibReaderWriter.h"
#include "image/io/ImageConvert.h"
#include "image/io/ImageCodecs.h"
#include "image/core/ImageText.h"
#include "image/io/RasterCodec.h"

namespace {

const int kPathBytes = 260;

enum { kJpeg = 0, kBmp = 1, kPng = 2, kWebp = 3 };

// The length test comes first, so path + len - n cannot point before the start of a short path.
bool EndsWith(const wchar_t* path, size_t len, const wchar_t* ext) {
    const size_t n = std::wcslen(ext);
    return len >= n && std::wcscmp(path + len - n, ext) == 0;
}

// The extension overrides the caller's format; other spellings keep it.
unsigned long FormatFor(const wchar_t* path, unsigned long format) {
    // Only the ending is compared, without a dot and in all-lower or all-upper case: "a.JPG" gives
    // kJpeg, while "a.Jpg" and "a.jpeg" keep the caller's format.
    const size_t len = std::wcslen(path);
    if (EndsWith(path, len, L"jpg") || EndsWith(path, len, L"JPG")) return kJpeg;
    if (EndsWith(path, len, L"bmp") || EndsWith(path, len, L"BMP")) return kBmp;
    if (EndsWith(path, len, L"png") || EndsWith(path, len, L"PNG")) return kPng;
    if (EndsWith(path, len, L"webp") || EndsWith(path, len, L"WEBP")) return kWebp;
    return format;
}

// Bytes of the BMP that the converter writes for pictures of these sizes:
// 24-bit when the first three planes agree, else 8-bit with a palette.
int64_t BmpBytesFor(const pxraster::Picture& sizes) {
    const std::vector<pxraster::Component>& c = sizes.comps;
    const bool colour = c.size() >= 3 && c[1].width == c[0].width && c[2].width == c[0].width &&
                        c[1].height == c[0].height && c[2].height == c[0].height;
    // Rows are padded to a multiple of 4 bytes: 5 colour pixels take 15 bytes and give (15 + 3) /
    // 4 * 4 = 16. The sizes must hold at least one component, since c[0] is read unconditionally.
    const int64_t rowLen = (static_cast<int64_t>(c[0].width) * (colour ? 3 : 1) + 3) / 4 * 4;
    return (colour ? 54 : 1078) + rowLen * c[0].height;
}

// The picture goes through the converter into a BMP of the memory kind: one
// whose BMP form exceeds the 4 MB buffer fails. Its header tells so before
// anything is decoded: the decoder would otherwise first allocate the whole
// picture the header names, gigabytes for a few bytes of input.
int LoadJpeg2000(CDib* target, const unsigned char* data, int length) {
    const int kOutputBytes = 4194304;
    pxraster::Picture sizes;
    const size_t n = static_cast<size_t>(length);
    // A 1182 x 1182 colour picture needs 4193790 bytes and passes, 1183 x 1183 needs 4202070 and
    // is refused. When neither header form parses, the sizes stay unused and the converter
    // decides.
    if ((pxraster::Jpeg2000Header(data, n, false, sizes) || pxraster::Jpeg2000Header(data, n, true, sizes)) &&
        BmpBytesFor(sizes) > kOutputBytes)
        return 0;
    std::unique_ptr<unsigned char[]> input(new (std::nothrow) unsigned char[static_cast<size_t>(length) + 1]);
    std::unique_ptr<unsigned char[]> output(new (std::nothrow) unsigned char[kOutputBytes]());
    if (!input || !output) return 0;
    std::memcpy(input.get(), data, static_cast<size_t>(length));
    input[static_cast<size_t>(length)] = 0;
    int outputLength = kOutputBytes;
    // The converter reports success as 0, the opposite of this function's own result.
    if (ConverImageBuffer(input.get(), length, output.get(), &outputLength, 1) != 0) return 0;
    return pximage::ParseBmp(target, output.get(), outputLength, false);
}

// Leaves the file open for Load to close; the buffer can go right after parsing because the rows
// have been copied into the target.
int LoadBmpFile(CDib* target, FILE* file) {
    unsigned char* data = nullptr;
    int64_t size = 0;
    if (!pximage::ReadWholeFile(file, data, size)) return 0;
    const int ok = pximage::ParseBmp(target, data, size, true);
    delete[] data;
    return ok;
}

}  // namespace

int CDibReaderWriter::LoadThumbnail(CDib*, const wchar_t*, int, int) { return 0; }

int CDibReaderWriter::GetPageCount(const wchar_t*) { return 0; }

int CDibRWGeneral::LoadPage(CDib*, const wchar_t*, int) { return 1; }

int CDibRWGeneral::ReadImageInfo(const wchar_t*, int&, int&, int&, int&, int&, int&) { return 1; }

int CDibRWGeneral::LoadThumbnail(CDib*, const wchar_t*, int, int) { return 1; }

int CDibRWGeneral::GetPageCount(const wchar_t*) { return 0; }

int CDibRWGeneral::Load(CDib* target, const wchar_t* path, unsigned long format) {
    if (!target || !path) return 0;
    format = FormatFor(path, format);
    // Checked after the extension has had its say, so an out-of-range format still works with a
    // path ending in "png".
    if (format > kWebp) return 0;
    char utf8[kPathBytes];
    if (!pximage::PathToUtf8(path, utf8, kPathBytes)) return 0;
    if (format == kWebp) {
        FILE* probe = std::fopen(utf8, "rb");
        if (!probe) return 0;
        std::fclose(probe);
        return read_webp_file(target, path);
    }
    FILE* file = std::fopen(utf8, "rb");
    if (!file) return 0;
    // No fclose here, because read_png_file closes the file on success and failure alike; a second
    // close would be undefined behaviour.
    if (format == kPng) return read_png_file(target, file) == 0 ? 1 : 0;
    const int ok = format == kJpeg ? pximage::DecodeJpeg(target, file, nullptr, 0) : LoadBmpFile(target, file);
    std::fclose(file);
    return ok;
}

int CDibRWGeneral::Load(CDib* target, const unsigned char* data, int length, int type) {
    if (!target || !data || length <= 0) return 0;
    switch (type) {
    case 0: return pximage::DecodeJpeg(target, nullptr, data, static_cast<unsigned long>(length));
    case 1: return pximage::ParseBmp(target, data, length, false);
    case 2: return LoadJpeg2000(target, data, length);
    default: return 0;
    }
}

int CDibRWGeneral::Save(CDib* source, const wchar_t* path, unsigned long format) {
    // All refusals come before fopen, since mode "wb" empties an existing file.
    if (!source || !path || (format != kJpeg && format != kPng)) return 0;
    if (source->IsEmpty() || (source->m_nBitCount != 8 && source->m_nBitCount != 24)) return 0;
    char utf8[kPathBytes];
    if (!pximage::PathToUtf8(path, utf8, kPathBytes)) return 0;
    FILE* file = std::fopen(utf8, "wb");
    if (!file) return 0;
    if (format == kPng) {
        // On success the file is already closed; only the failure path still has to close it.
        if (save_pnt_file(source, file) == 0) return 1;
        std::fclose(file);
        return 0;
    }
    const int ok = pximage::EncodeJpeg(source, file);
    std::fclose(file);
    return ok;
}
