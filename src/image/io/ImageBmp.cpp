// BMP parsing of our own: uncompressed 1-, 8-, 24- and 32-bit files, rows
// stored bottom row first.
#include <climits>
#include <cstring>
#include <new>

#include "image/core/Dib.h"
#include "image/io/ImageCodecs.h"

namespace pximage {

namespace {


// Reads a little-endian signed value. The bytes are joined as unsigned, where shifting into the
// top bit is well defined, and memcpy then keeps the bit pattern: FF FF FF FF gives -1.
int32_t I32(const unsigned char* p) {
    const uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                       static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    int32_t r;
    std::memcpy(&r, &v, 4);
    return r;
}

// Stays unsigned so that a huge offset remains large and positive in 64 bits, where the bounds
// tests can refuse it; as a signed value it would turn negative.
uint32_t LeU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

// The target is not touched until all header and size checks have passed, so a rejected BMP leaves
// its old picture in place. Only file input may have 32 bits per pixel.
int ParseBmp(CDib* target, const unsigned char* data, int64_t size, bool fileKind) {
    if (!data || size < 54) return 0;
    if (fileKind && ((data[0] != 'B' && data[0] != 'b') || data[1] == 'm')) return 0;
    const int32_t width = I32(data + 18);
    const int32_t height = I32(data + 22);
    const int bits = data[28] | data[29] << 8;
    // A negative height, which marks a BMP stored top row first, is refused along with empty
    // sizes.
    if (width <= 0 || height <= 0) return 0;

    int64_t rowLen;
    int64_t fixedOffset;
    switch (bits) {
    // Rows end on 4-byte boundaries: 10 pixels take (10 + 31) / 32 * 4 = 4 bytes at 1 bit and (30
    // + 3) / 4 * 4 = 32 at 24 bits. The fixed offsets are the 54 header bytes plus a palette of 2
    // or 256 four-byte entries.
    case 1: rowLen = (static_cast<int64_t>(width) + 31) / 32 * 4; fixedOffset = 62; break;
    case 8: rowLen = (static_cast<int64_t>(width) + 3) / 4 * 4; fixedOffset = 1078; break;
    case 24: rowLen = (3 * static_cast<int64_t>(width) + 3) / 4 * 4; fixedOffset = 54; break;
    case 32:
        if (!fileKind) return 0;
        rowLen = 4 * static_cast<int64_t>(width);
        fixedOffset = 54;
        break;
    default: return 0;
    }
    // For a size that fits an int, this also keeps the product below from overflowing 64 bits.
    if (rowLen > size) return 0;
    const int64_t pixelBytes = rowLen * height;
    // The stored data offset is trusted only when it lies past both headers
    // and leaves room for all rows; ordinary files agree with the fixed one.
    const int64_t stored = LeU32(data + 10);
    const int64_t infoSize = LeU32(data + 14);
    int64_t offset = fixedOffset;
    if (stored >= 14 + infoSize && stored >= 54 && stored + pixelBytes <= size) offset = stored;
    if (offset + pixelBytes > size) return 0;

    target->Unload();
    if (!target->Init(width, height, bits == 32 ? 24 : bits, 300)) return 0;
    target->m_nXDpi = I32(data + 38);
    target->m_nYDpi = I32(data + 42);
    target->m_bHasResolution = (target->m_nXDpi != 0 || target->m_nYDpi != 0) ? 1 : 0;

    for (int32_t j = 0; j < height; ++j) {
        const unsigned char* src = data + offset + rowLen * j;
        // The first stored row is the bottom one: with height 3, j = 0 fills row 2.
        unsigned char* dst = target->m_lpRows[height - 1 - j];
        switch (bits) {
        case 1: {
            // A clear source bit is black; the palette is not consulted.
            const int32_t full = width / 8;
            for (int32_t i = 0; i < full; ++i) dst[i] = static_cast<unsigned char>(~src[i]);
            // Keeps only the valid high bits of the last byte: width 10 leaves 2 pixels, the
            // mask's low byte is 0xC0 and the six padding bits become 0.
            if (width % 8)
                dst[full] = static_cast<unsigned char>(~src[full] & (0xFF << (8 - width % 8)));
            break;
        }
        // Indices are copied unchanged, without the row padding; the file's palette is not read.
        case 8: std::memcpy(dst, src, static_cast<size_t>(width)); break;
        case 24: std::memcpy(dst, src, static_cast<size_t>(width) * 3); break;
        default:
            for (int32_t x = 0; x < width; ++x) {
                dst[3 * x] = src[4 * x];
                dst[3 * x + 1] = src[4 * x + 1];
                dst[3 * x + 2] = src[4 * x + 2];
            }
            break;
        }
    }
    return 1;
}

// On success the caller owns the buffer and frees it with delete[]; on failure data is null and
// size 0. The file stays open in both cases.
bool ReadWholeFile(FILE* file, unsigned char*& data, int64_t& size) {
    data = nullptr;
    size = 0;
    if (!file || std::fseek(file, 0, SEEK_END) != 0) return false;
    const long end = std::ftell(file);
    // The limit keeps the size, and the extra terminating byte, within int range. An empty file
    // succeeds with size 0.
    if (end < 0 || static_cast<int64_t>(end) >= INT_MAX || std::fseek(file, 0, SEEK_SET) != 0) return false;
    const size_t n = static_cast<size_t>(end);
    unsigned char* buf = new (std::nothrow) unsigned char[n + 1];
    if (!buf) return false;
    if (std::fread(buf, 1, n, file) != n) {
        delete[] buf;
        return false;
    }
    buf[n] = 0;
    data = buf;
    size = static_cast<int64_t>(n);
    return true;
}

}  // namespace pximage
