#pragma once
// Caller data sized exactly as the arguments claim, so AddressSanitizer
// reports any read past what a careless caller really handed over.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace hostile {

// Padded line bytes of a 1-, 8- or 24-bit row (a multiple of four).
inline size_t LineBytes(int width, int bitCount) {
    return (static_cast<size_t>(width) * static_cast<size_t>(bitCount) + 31) / 32 * 4;
}

// One consecutive buffer of height padded lines, nothing more.
inline std::vector<unsigned char> Consecutive(int width, int height, int bitCount, unsigned char fill = 200) {
    return std::vector<unsigned char>(LineBytes(width, bitCount) * static_cast<size_t>(height), fill);
}

// A row table whose rows are separate allocations of one padded line each.
struct RowTable {
    RowTable(int width, int height, int bitCount, unsigned char fill = 200) {
        for (int y = 0; y < height; ++y) lines.emplace_back(LineBytes(width, bitCount), fill);
        for (auto& line : lines) rows.push_back(line.data());
    }
    unsigned char** table() { return rows.data(); }
    std::vector<std::vector<unsigned char>> lines;
    std::vector<unsigned char*> rows;
};

// One careless call: run `times` times in a row, each answer compared with
// the code its contract gives.
struct Row {
    std::string call;
    std::function<int()> run;
    int expected;
    int times = 1;
};

// Runs every row from a fresh state (reset before each row).
inline void RunTable(const std::vector<Row>& table, const std::function<void()>& reset) {
    for (const Row& row : table) {
        SCOPED_TRACE(row.call);
        reset();
        for (int i = 0; i < row.times; ++i) EXPECT_EQ(row.expected, row.run()) << "call " << i + 1;
    }
    reset();
}

}  // namespace hostile
