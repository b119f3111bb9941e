/*
 * Holds what the raster codecs share: the table through which they are found by name or by
 * content, the memory and file sinks they write to, and helpers that allocate planes and scale
 * samples. A decoder can size its picture with MakeComponents, and an encoder can check planes
 * with SameSize before reading samples through To8 or ToUnsigned.
 */
#include "image/io/RasterCodec.h"

#include <climits>
#include <cstring>
#include <new>

namespace pxraster {

namespace {

// Sample planes hold 32-bit values; their total stays under INT_MAX bytes.
const int64_t kMaxSamples = INT_MAX / 4;

// Order matters for detection: the first codec that recognises the data wins.
const Codec* const kCodecs[] = {&kMifCodec, &kPnmCodec, &kBmpCodec, &kRasCodec,
                                &kJp2Codec, &kJpcCodec, &kJpgCodec, &kPgxCodec};

}  // namespace

bool MemorySink::Write(const void* data, size_t n) {
    // Subtracting instead of adding keeps the test free of overflow. With capacity 10 and position
    // 8, writing 3 bytes fails because 8 > 7, and nothing is copied.
    if (n > m_capacity || m_pos > m_capacity - n) return false;
    std::memcpy(m_buffer + m_pos, data, n);
    m_pos += n;
    // The length is the furthest byte reached, so seeking back to overwrite a header does not
    // shorten it.
    if (m_pos > m_length) m_length = m_pos;
    return true;
}

bool MemorySink::Seek(int64_t pos) {
    // A position equal to the capacity is allowed, though only an empty write succeeds there.
    if (pos < 0 || static_cast<uint64_t>(pos) > m_capacity) return false;
    m_pos = static_cast<size_t>(pos);
    return true;
}

bool FileSink::Write(const void* data, size_t n) { return std::fwrite(data, 1, n, m_file) == n; }

int64_t FileSink::Tell() const { return std::ftell(m_file); }

bool FileSink::Seek(int64_t pos) {
    if (pos < 0 || pos > LONG_MAX) return false;
    return std::fseek(m_file, static_cast<long>(pos), SEEK_SET) == 0;
}

const Codec* FindCodec(const char* name) {
    if (!name) return nullptr;
    for (const Codec* c : kCodecs)
        if (std::strcmp(c->name, name) == 0) return c;
    return nullptr;
}

const Codec* DetectCodec(const unsigned char* data, size_t size) {
    for (const Codec* c : kCodecs)
        if (c->detect(data, size)) return c;
    return nullptr;
}

bool MakeComponents(Picture& picture, int count, int width, int height, int prec, bool sgnd) {
    if (count <= 0 || width <= 0 || height <= 0 || prec <= 0 || prec > 31) return false;
    const int64_t samples = static_cast<int64_t>(width) * height;
    // Dividing the limit avoids overflow. For 3 planes it allows 178956970 samples each: 13377 x
    // 13377 fits, 13378 x 13378 does not.
    if (samples > kMaxSamples / count) return false;
    try {
        picture.comps.assign(static_cast<size_t>(count), Component());
        for (Component& c : picture.comps) {
            c.width = width;
            c.height = height;
            c.prec = prec;
            c.sgnd = sgnd;
            c.data.assign(static_cast<size_t>(samples), 0);
        }
    } catch (const std::bad_alloc&) {
        picture.comps.clear();
        return false;
    }
    return true;
}

// Checks only the first count planes; further ones may differ. It also ties the sample count to
// width times height, so indexing by row and column stays in bounds.
bool SameSize(const Picture& picture, size_t count) {
    if (picture.comps.size() < count || count == 0) return false;
    const Component& first = picture.comps[0];
    for (size_t i = 0; i < count; ++i) {
        const Component& c = picture.comps[i];
        if (c.width != first.width || c.height != first.height || c.width <= 0 || c.height <= 0 ||
            c.data.size() != static_cast<size_t>(c.width) * static_cast<size_t>(c.height))
            return false;
    }
    return true;
}

uint32_t ToUnsigned(const Component& c, int32_t v) {
    const int prec = c.prec < 1 ? 1 : (c.prec > 31 ? 31 : c.prec);
    int64_t u = v;
    // Moves the signed range up to start at zero: for 8 bits, -128 becomes 0 and 127 becomes 255.
    // The 64-bit sum cannot overflow.
    if (c.sgnd) u += int64_t(1) << (prec - 1);
    const int64_t max = (int64_t(1) << prec) - 1;
    if (u < 0) u = 0;
    if (u > max) u = max;
    return static_cast<uint32_t>(u);
}

uint8_t To8(const Component& c, int32_t v) {
    const int prec = c.prec < 1 ? 1 : (c.prec > 31 ? 31 : c.prec);
    const uint32_t u = ToUnsigned(c, v);
    if (prec == 8) return static_cast<uint8_t>(u);
    if (prec > 8) return static_cast<uint8_t>(u >> (prec - 8));
    // Stretches low precisions over the full range: a 4-bit 7 becomes 7 * 255 / 15 = 119, and a
    // 1-bit 1 becomes 255. Higher precisions drop their low bits above, so a 12-bit 4095 gives
    // 255.
    return static_cast<uint8_t>(u * 255u / ((1u << prec) - 1u));
}

}  // namespace pxraster
