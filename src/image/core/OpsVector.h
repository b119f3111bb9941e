#pragma once
// Marks pixel loops written for the auto-vectoriser. On x86-64 the baseline
// (SSE2) has no byte shuffles, so loops over three-byte pixels stay scalar;
// there a second copy of the function is built for AVX2 and chosen when the
// library is loaded. Elsewhere (ARM with NEON) the baseline build serves.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define PX_VECTOR_CLONES __attribute__((target_clones("default", "avx2")))
#else
#define PX_VECTOR_CLONES
#endif

// Pixels per block of the blocked loops: a fixed trip count that even the
// cheapest vectoriser cost model accepts.
enum { kPxVectorBlock = 32 };
