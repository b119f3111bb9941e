/*
 * Serialises a trained model into one byte buffer: ten 32-bit offsets, then the sections they
 * point to. The sections are appended in order while their starts are noted, and the offsets are
 * filled in last. SetClusters prepares the boundary and member lists, whose boundary count
 * WriteLib checks against the number of centres.
 */
#include "GrayLibFile.h"

#include <stdexcept>

namespace graylib {
namespace {

// Multi-byte values are stored low byte first whatever the host's order: U16(0x1234) appends 34,
// then 12.
class Bytes {
public:
    std::vector<uint8_t> data;
    int32_t Size() const { return static_cast<int32_t>(data.size()); }
    void U8(uint8_t v) { data.push_back(v); }
    void U16(uint16_t v) {
        data.push_back(static_cast<uint8_t>(v & 0xFF));
        data.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v & 0xFFFF));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void Zeros(size_t count) { data.insert(data.end(), count, 0); }
    // Overwrites four bytes that must already exist; it does not grow the buffer.
    void Put32(size_t at, int32_t v) {
        const uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) data[at + i] = static_cast<uint8_t>(u >> (8 * i));
    }
};

}  // namespace

std::vector<int16_t> MakeOptions(int version, int extraShift, int flags, int engineType, int count) {
    std::vector<int16_t> words(static_cast<size_t>(count), 0);
    // Indices beyond count are dropped, so a short option list simply lacks the later words; the
    // engine type needs a count of at least 8.
    auto set = [&](int i, int v) {
        if (i < count) words[i] = static_cast<int16_t>(v);
    };
    set(1, version);
    set(5, extraShift);
    set(6, flags);
    set(7, engineType);
    return words;
}

// Boundaries are running totals with a leading 0, one more than there are clusters. Lists of 2, 0
// and 3 members give 0, 2, 2, 5, so an empty cluster shows as two equal neighbours.
void SetClusters(LibModel* model, const std::vector<std::vector<uint16_t>>& clusters) {
    model->boundaries.clear();
    model->members.clear();
    uint32_t at = 0;
    model->boundaries.push_back(0);
    for (const auto& list : clusters) {
        model->members.insert(model->members.end(), list.begin(), list.end());
        at += static_cast<uint32_t>(list.size());
        model->boundaries.push_back(static_cast<uint16_t>(at & 0xFFFF));
    }
}

std::vector<uint8_t> WriteLib(const LibModel& model, LibLayout* layout) {
    const size_t g = model.codes.size();
    const size_t m = static_cast<size_t>(model.m);
    const size_t l = static_cast<size_t>(model.l);
    if (m == 0) throw std::invalid_argument("m is 0");
    // A remainder is caught by the check below: with m = 8, 20 centre values give n = 2, and 16
    // differs from 20.
    const size_t n = model.centres.size() / m;
    if (model.projection.size() != m * l || model.prototypes.size() != g * m || model.centres.size() != n * m ||
        model.boundaries.size() != n + 1 || model.biases.size() != g || model.masks.size() != g ||
        model.distance.size() != static_cast<size_t>(kDistanceEntries) || model.options.size() < 2)
        throw std::invalid_argument("inconsistent gray library model");
    const int version = model.options[1];
    // The flags word is optional and counts as 0 when the list is too short, which selects 16-bit
    // masks.
    const int flags = model.options.size() > 6 ? model.options[6] : 0;
    const bool mask32 = (flags & kFlagMask32) != 0;

    Bytes out;
    // Reserves the header, ten offsets of four bytes, so that the section offsets count from the
    // start of the buffer.
    out.Zeros(40);
    int32_t w[10];
    w[0] = out.Size();
    out.U16(static_cast<uint16_t>(g));
    out.U16(static_cast<uint16_t>(model.gapField));
    out.U16(static_cast<uint16_t>(l));
    out.U16(static_cast<uint16_t>(m));
    for (int16_t v : model.projection) out.U16(static_cast<uint16_t>(v));
    // The gap depends on the version: gapField bytes below 1024, 66 from 1024 to 1087, and 64 from
    // 1088 on.
    out.Zeros(version < 1024 ? static_cast<size_t>(model.gapField) : (version < 1088 ? 66 : 64));
    for (int8_t v : model.prototypes) out.U8(static_cast<uint8_t>(v));

    w[1] = out.Size();
    out.U16(static_cast<uint16_t>(n));
    for (int8_t v : model.centres) out.U8(static_cast<uint8_t>(v));
    for (uint16_t v : model.boundaries) out.U16(v);
    for (uint16_t v : model.members) out.U16(v);

    w[2] = out.Size();
    for (uint16_t v : model.codes) out.U16(v);

    w[3] = out.Size();
    out.Zeros(544 + 2 * kDistanceMin);
    for (uint16_t v : model.distance) out.U16(v);

    w[4] = out.Size();
    for (int16_t v : model.biases) out.U16(static_cast<uint16_t>(v));
    for (uint32_t v : model.masks) {
        if (mask32)
            out.U32(v);
        else
            out.U16(static_cast<uint16_t>(v));
    }

    w[5] = out.Size();
    out.Zeros(2);
    // Offsets 6, 7 and 8 are equal because nothing is written between them; the options start
    // there, and w[9] is the total size.
    w[6] = out.Size();
    w[7] = out.Size();
    w[8] = out.Size();
    for (int16_t v : model.options) out.U16(static_cast<uint16_t>(v));
    w[9] = out.Size();

    for (int i = 0; i < 10; ++i) out.Put32(4 * static_cast<size_t>(i), w[i]);
    if (layout)
        for (int i = 0; i < 10; ++i) layout->w[i] = w[i];
    return out.data;
}

}  // namespace graylib
