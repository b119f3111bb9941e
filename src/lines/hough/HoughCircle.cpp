/*
 * Each zero-valued pixel votes for the centres that lie one radius away from it, over one turn of
 * tabulated angles, and the fullest counter over all tried radii wins. The dark pixels are
 * collected once, the sine and cosine tables are built once, and then one pass per radius scales
 * the tables, casts the votes and scans the plane. The best count carries over from radius to
 * radius, so a larger circle must get strictly more votes to replace a smaller one.
 */
#include "lines/hough/HoughCircle.h"

#include <stdint.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

int CHoughCircle::detect(unsigned char** rows, int width, int height, int firstRadius, int secondRadius, int steps,
                         tagPOINT& centre, int& radius, int& votes) {
    if (!rows || firstRadius < 0 || secondRadius < 0 || steps <= 0) return 0;
    if (width <= 0 || height <= 0) return 0;
    const int lowRadius = std::min(firstRadius, secondRadius);
    const int highRadius = std::max(firstRadius, secondRadius);
    // The larger radius is excluded, so equal radii leave nothing to try.
    if (lowRadius == highRadius) return 0;

    // One width x height plane, refilled for every radius: the first strict
    // maximum over (radius, row, column) is the same as over one plane per
    // radius.
    const uint64_t cells = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (cells > SIZE_MAX / sizeof(int32_t)) return 0;
    std::vector<int32_t> plane;
    std::vector<int32_t> dark;  // x, y pairs of the voting pixels
    std::vector<double> cosT, sinT, dx, dy;
    try {
        plane.resize(static_cast<size_t>(cells));
        for (int y = 0; y < height; ++y) {
            const unsigned char* row = rows[y];
            if (!row) continue;
            for (int x = 0; x < width; ++x)
                if (row[x] == 0) {
                    dark.push_back(x);
                    dark.push_back(y);
                }
        }
        const size_t entries = static_cast<size_t>(steps) + 1;
        cosT.resize(entries);
        sinT.resize(entries);
        dx.resize(entries);
        dy.resize(entries);
    } catch (const std::exception&) {  // bad_alloc, length_error
        return 0;
    }
    if (dark.empty()) return 0;
    // steps + 1 entries: the last one repeats the first.
    for (int i = 0; i <= steps; ++i) {
        const double a = i * 6.2831852 / steps;
        cosT[static_cast<size_t>(i)] = std::cos(a);
        sinT[static_cast<size_t>(i)] = std::sin(a);
    }

    const int entries = steps + 1;
    const double w = width, h = height;
    int32_t best = 0;
    for (int r = lowRadius; r < highRadius; ++r) {
        std::fill(plane.begin(), plane.end(), 0);
        for (int i = 0; i < entries; ++i) {
            // At radius 0 every offset is 0, so a dark pixel puts all steps + 1 votes into its own
            // cell.
            dx[static_cast<size_t>(i)] = r * cosT[static_cast<size_t>(i)];
            dy[static_cast<size_t>(i)] = r * sinT[static_cast<size_t>(i)];
        }
        int32_t* const acc = plane.data();
        for (size_t k = 0; k < dark.size(); k += 2) {
            const double x = dark[k], y = dark[k + 1];
            for (int i = 0; i < entries; ++i) {
                // Truncated toward zero: anything above -1 lands in the image.
                const double cx = x + dx[static_cast<size_t>(i)];
                // Tested before the cast, so the index stays inside the plane: with width 10, -0.6
                // goes to column 0, 9.9 to column 9, and 10.0 is dropped.
                if (!(cx > -1.0 && cx < w)) continue;
                const double cy = y + dy[static_cast<size_t>(i)];
                if (!(cy > -1.0 && cy < h)) continue;
                ++acc[static_cast<size_t>(static_cast<int>(cy)) * static_cast<size_t>(width) +
                      static_cast<size_t>(static_cast<int>(cx))];
            }
        }
        for (int y = 0; y < height; ++y) {
            const int32_t* row = acc + static_cast<size_t>(y) * static_cast<size_t>(width);
            for (int x = 0; x < width; ++x)
                if (row[x] > best) {
                    best = row[x];
                    centre = tagPOINT{x, y};
                    radius = r;
                }
        }
    }
    // centre and radius are written only when best rises, so with no vote all three outputs keep
    // the caller's values.
    if (best == 0) return 0;
    votes = best;
    return 1;
}
