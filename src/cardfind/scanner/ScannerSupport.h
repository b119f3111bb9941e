#pragma once
// Small pieces the scanner border sources share: the integral image with
// its clamped block sums, line centres and lengths, the scale unit.
#include <stdint.h>

#include <algorithm>
#include <vector>

#include "image/core/RawImage.h"
#include "lines/core/LineRecords.h"
#include "util/Types.h"

namespace pxscanner {

const double kPi = 3.14159265358979323846;

// One 32-bit sum per gray pixel, owned here and released with the object.
class IntegralImage {
public:
    explicit IntegralImage(const CRawImage& gray);
    unsigned int** Rows() { return m_rows.empty() ? nullptr : m_rows.data(); }

private:
    std::vector<unsigned int> m_sums;
    std::vector<unsigned int*> m_rows;
};

// I[y2][x2] - I[y2][x1] - I[y1][x2] + I[y1][x1] with every corner index
// clamped into 0..width-1 x 0..height-1 (rectangles may reach the size).
inline uint32_t BlockSum(unsigned int** rows, int width, int height, int x1, int y1, int x2, int y2) {
    x1 = std::min(std::max(x1, 0), width - 1);
    x2 = std::min(std::max(x2, 0), width - 1);
    y1 = std::min(std::max(y1, 0), height - 1);
    y2 = std::min(std::max(y2, 0), height - 1);
    return rows[y2][x2] - rows[y2][x1] - rows[y1][x2] + rows[y1][x1];
}

inline int Cx(const LIINE_INFO& l) { return static_cast<int>((static_cast<int64_t>(l.x1) + l.x2) / 2); }
inline int Cy(const LIINE_INFO& l) { return static_cast<int>((static_cast<int64_t>(l.y1) + l.y2) / 2); }
inline int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }
inline tagPOINT P1(const LIINE_INFO& l) { return tagPOINT{l.x1, l.y1}; }
inline tagPOINT P2(const LIINE_INFO& l) { return tagPOINT{l.x2, l.y2}; }

// I[y][x] = sum of the gray values over rows 0..y and columns 0..x, modulo
// 2^32; rows holds one row of width sums per gray row.
void ComputeIntegral(const CRawImage& gray, unsigned int** rows);
// The same one pixel at a time: the reference of the fast version.
void ComputeIntegralPlain(const CRawImage& gray, unsigned int** rows);

// Double to int, saturating (NaN gives 0).
int32_t SatInt(double v);

}  // namespace pxscanner
