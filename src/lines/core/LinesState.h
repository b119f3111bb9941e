#pragma once
// Process-wide state of the line detectors, in one place.
namespace pxlines {

// 1/i for 0 < i < kInverseTableSize, filled on first use by the LSD's
// false-alarm tail sum; an entry never changes once written.
constexpr int kInverseTableSize = 100000;
double* InverseTable();

}  // namespace pxlines
