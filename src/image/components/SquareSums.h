#pragma once
// The single-precision running sum of squared 8-bit values that the gray
// statistics keep: each square is added to a float, one at a time, and the
// rounding of every step is part of the result.
#include <stdint.h>

namespace libPelvarodinex {

// s + p[0]^2 + ... + p[n-1]^2 added one by one in float.
float AddSquaresPlain(const unsigned char* p, int n, float s);
// The same float, faster: blocks whose steps provably round the same way
// whatever the running sum are added as one integer sum.
float AddSquares(const unsigned char* p, int n, float s);
// AddSquares, adding p[0] + ... + p[n-1] to `sum` in the same pass.
float AddSquaresAndSum(const unsigned char* p, int n, float s, int64_t& sum);
// p[0] + ... + p[n-1].
int64_t SumValues(const unsigned char* p, int n);

}  // namespace libPelvarodinex
