#pragma once
// The one dispatch of the geometry fast paths: on x86-64 the AVX2 versions
// of a loop run when the processor has AVX2 (checked once), otherwise the
// plain code beside them does. Elsewhere only the plain code is built.
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define PX_GEOM_AVX2 1
#define PX_GEOM_AVX2_FN __attribute__((target("avx2")))

namespace pxgeom {
inline bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
}  // namespace pxgeom
#else
namespace pxgeom {
inline bool HasAvx2() { return false; }
}  // namespace pxgeom
#endif
