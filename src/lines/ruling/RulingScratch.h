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

// Set bits of every byte value, for the frame detector's pixel counters;
// filled once by CFrameLine::BlackPixelsInByte and then only read.
uint8_t* RulingBitCounts();
bool& RulingBitCountsReady();

// Bits of a byte from pixel position k to its end, and before position k
// (most significant bit first).
const uint8_t kRulingBitsFrom[8] = {255, 127, 63, 31, 15, 7, 3, 1};
const uint8_t kRulingBitsBefore[8] = {0, 128, 192, 224, 240, 248, 252, 254};
