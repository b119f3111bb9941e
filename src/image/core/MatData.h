#pragma once
// Matrix of the filter library: rows x cols elements in one zeroed buffer
// behind a row table. Used for int derivatives, double kernels and padded
// byte images.
#include <stdint.h>

#include <climits>
#include <cstring>
#include <new>

template <typename T>
class MatData {
public:
    MatData() : rows(0), cols(0), step(0), data(nullptr), buf(nullptr) {}
    MatData(int32_t r, int32_t c) : MatData() { init(r, c); }
    ~MatData() { clear(); }
    MatData(const MatData&) = delete;
    MatData& operator=(const MatData&) = delete;

    // 0 when either size is 0 or less or the memory cannot be had (the
    // matrix is then empty); an unchanged size only clears. All zero after.
    int init(int32_t r, int32_t c) {
        if (r <= 0 || c <= 0) return 0;
        if (buf && r == rows && c == cols) {
            std::memset(buf, 0, static_cast<size_t>(rows) * static_cast<size_t>(cols) * sizeof(T));
            return 1;
        }
        clear();
        // Whole buffers stay below INT_MAX bytes so that sizes fit a 32-bit size_t.
        const int64_t bytes = static_cast<int64_t>(r) * c * static_cast<int64_t>(sizeof(T));
        const int64_t tableBytes = static_cast<int64_t>(r) * static_cast<int64_t>(sizeof(T*));
        if (bytes > INT_MAX || tableBytes > INT_MAX) return 0;
        const size_t count = static_cast<size_t>(r) * static_cast<size_t>(c);
        buf = new (std::nothrow) T[count];
        data = new (std::nothrow) T*[static_cast<size_t>(r)];
        if (!buf || !data) {
            clear();
            return 0;
        }
        std::memset(buf, 0, count * sizeof(T));
        for (int32_t i = 0; i < r; ++i) data[i] = buf + static_cast<size_t>(i) * static_cast<size_t>(c);
        rows = r;
        cols = c;
        step = c;
        return 1;
    }

    void clear() {
        delete[] data;
        delete[] buf;
        data = nullptr;
        buf = nullptr;
        rows = 0;
        cols = 0;
        step = 0;
    }

    bool empty() const { return buf == nullptr; }
    T& at(int32_t r, int32_t c) { return data[r][c]; }
    const T& at(int32_t r, int32_t c) const { return data[r][c]; }

    int32_t rows;
    int32_t cols;
    int32_t step;  // row stride in elements, equal to cols
    T** data;      // row table
    T* buf;
};
