#pragma once
// Writer of gray-recogniser data files (.lib). The format:
//   header: ten signed 32-bit offsets w0..w9 (little-endian, as every field);
//   w0 = 40: g, gap length, l, m (unsigned 16-bit), the projection matrix
//      (m rows of l signed 16-bit), a gap, the prototypes (g x m signed bytes);
//   w1: n, the cluster centres (n x m signed bytes), n + 1 boundaries into the
//      member list (unsigned 16-bit, modulo 65536), the member list;
//   w2: one unsigned 16-bit code per prototype;
//   w3: distance block, the entry for d = q - p (d = -126..383) at byte
//      544 + 2d, q being the projected value plus 128; bytes before the entries
//      are written as 0;
//   w4: g signed 16-bit biases, then g class masks (32-bit when options flag
//      0x0002 is set, else 16-bit);
//   w5: two bytes that recognition does not read; w6 = w7: an empty second
//      prototype set; w8..w9: the options words.
// Options words count from 0: 0 unused (0), 1 version, 2 a 16-bit set, 3 and 4
// a 32-bit value (0), 5 extra projection shift (a projected sum is shifted
// right by 16 + word 5), 6 flags (bit 1 = 0x0002: 32-bit masks; bit 4 =
// 0x0010: second prototype set), 7 engine type (513: 392 features, 514: 200).
// The gap after the projection matrix is the gap-length field in bytes for
// versions below 1024, 66 bytes for versions 1024 to 1087 and 64 from 1088.
#include <cstdint>
#include <vector>

namespace graylib {

constexpr int kDistanceMin = -126;
constexpr int kDistanceMax = 383;
constexpr int kDistanceEntries = kDistanceMax - kDistanceMin + 1;
constexpr int kFlagMask32 = 0x0002;
constexpr int kFlagSecondSet = 0x0010;

struct LibModel {
    int l = 392;
    int m = 48;
    std::vector<int16_t> projection;  // m x l, row-major
    int gapField = 0;
    std::vector<int8_t> prototypes;   // g x m
    std::vector<int8_t> centres;      // n x m
    std::vector<uint16_t> boundaries; // n + 1, as stored
    std::vector<uint16_t> members;
    std::vector<uint16_t> codes;      // g
    std::vector<uint16_t> distance;   // kDistanceEntries, index d - kDistanceMin
    std::vector<int16_t> biases;      // g
    std::vector<uint32_t> masks;      // g
    std::vector<int16_t> options;     // every options word
};

// Options words: version, extra shift, flags and engine type (0 leaves the
// type to the raw dimension); count words in all.
std::vector<int16_t> MakeOptions(int version, int extraShift, int flags, int engineType, int count = 8);

// Fills boundaries (stored modulo 65536) and members from the member lists.
void SetClusters(LibModel* model, const std::vector<std::vector<uint16_t>>& clusters);

// Byte offsets of the header words of a written file.
struct LibLayout {
    int32_t w[10];
};

// The file bytes; throws std::invalid_argument when the parts disagree.
std::vector<uint8_t> WriteLib(const LibModel& model, LibLayout* layout = nullptr);

}  // namespace graylib
