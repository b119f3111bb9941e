#pragma once
// The engine's camera and crop operations reach the image-processing layer
// through the step call table, so tests can script it.
#include <stdint.h>

#include <limits>
#include <utility>

#include "template/steps/AutoStepCalls.h"

namespace libPelvarodinex {
namespace camcall {

// The entry's answer, -1 for a null entry.
template <class F, class... A>
int Ip(F f, A&&... args) {
    return f ? f(std::forward<A>(args)...) : -1;
}

template <class F, class... A>
void IpVoid(F f, A&&... args) {
    if (f) f(std::forward<A>(args)...);
}

inline int ClampToInt(int64_t v) {
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

}  // namespace camcall
}  // namespace libPelvarodinex
