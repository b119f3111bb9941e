#pragma once
// Exact sums of 8-bit values and of their squares over a run of bytes, for
// the card-finding image tool's gray statistics. 64-bit totals: no strip
// that fits in memory overflows them.
#include <stdint.h>

namespace pxgray {

struct GraySums {
    uint64_t sum = 0;
    uint64_t squares = 0;
};

// Adds p[0 .. n-1] and their squares to `sums`, one byte at a time.
void AddGraySumsPlain(const unsigned char* p, int n, GraySums& sums);
// The same totals; on x86-64 through the vector paths below.
void AddGraySums(const unsigned char* p, int n, GraySums& sums);

#if defined(__GNUC__) && defined(__x86_64__)
// The vector paths themselves, so that each can be checked on its own
// (AddGraySumsAvx2 only where the processor has AVX2).
void AddGraySumsSse2(const unsigned char* p, int n, GraySums& sums);
void AddGraySumsAvx2(const unsigned char* p, int n, GraySums& sums);
#endif

}  // namespace pxgray
