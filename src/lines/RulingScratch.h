#pragma once
// Process-wide scratch of the ruling-line detectors, kept in this one place.
//
// The chain statistics of CDirLine lay out the runs of one chain in five
// columns (coordinate, core start, core end, length, node) of up to
// kRulingScratchRuns entries each; longer chains use a heap buffer of the
// same shape. Because every CDirLine shares this buffer, ruling-line
// detections must not run at the same time (the library runs them from one
// thread).
#include <stdint.h>

const int kRulingScratchRuns = 5000;

// 5 * kRulingScratchRuns integers.
int32_t* RulingChainScratch();
