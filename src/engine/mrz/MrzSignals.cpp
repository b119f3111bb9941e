// Camera presence signals of machine-readable zones: whether a frame holds
// an MRZ band, and of which kind once it has been seen steadily.
#include <stdint.h>

#include <algorithm>

#include "engine/Process.h"
#include "engine/mrz/MrzLineSearch.h"

namespace libPelvarodinex {

namespace {

// The caller's region clamped to the frame (0 <= left <= right <= width,
// 0 <= top <= bottom <= height); false when nothing is left of it.
bool ClampRegion(int width, int height, int& left, int& right, int& top, int& bottom) {
    // The order matters: right is clamped against the left already clamped. With width 640, a
    // region from 700 to 800 becomes 640 to 640 and is refused as empty.
    left = std::clamp(left, 0, width);
    right = std::clamp(right, left, width);
    top = std::clamp(top, 0, height);
    bottom = std::clamp(bottom, top, height);
    return right > left && bottom > top;
}

// The counters' decision over one frame's counted lines.
int CountSighting(int (&counter)[3], int k30, int k36, int k44) {
    // Counters 0, 1 and 2 belong to lines of 44, 36 and 30 characters. A kind is reported on its
    // fourth sighting: three frames raise its counter to 3, the next one answers and clears it. A
    // frame with fewer than two counted lines changes nothing, so a blurred frame does not break
    // the series.
    if (k30 + k36 + k44 < 2) return 0;
    // One long line with exactly one shorter line also counts as the 44 kind, which covers a line
    // that lost some components. Counts of 44 and 38 give k44 = 1 and k36 = 1.
    if (k44 == 2 || (k44 == 1 && k36 + k30 == 1)) {
        if (counter[0] == 3) {
            counter[0] = counter[1] = counter[2] = 0;
            return 1;
        }
        ++counter[0];
        counter[1] = counter[2] = 0;
    }
    if (k36 == 2 || (k36 == 1 && k30 == 1)) {
        counter[0] = 0;
        if (counter[1] == 3) {
            counter[1] = counter[2] = 0;
            return 2;
        }
        ++counter[1];
        counter[2] = 0;
        // Reached when one frame shows two lines of the 36 class and three of the 30 class: the
        // three-line kind wins and its count starts at 1.
        if (k30 == 3) {
            counter[0] = counter[1] = 0;
            counter[2] = 1;
        }
        return 0;
    }
    // This kind needs all three lines in the same frame; two of them leave the counters as they
    // are.
    if (k30 == 3) {
        if (counter[2] == 3) {
            counter[0] = counter[1] = counter[2] = 0;
            return 3;
        }
        counter[0] = counter[1] = 0;
        ++counter[2];
    }
    return 0;
}

int SignalOfRegion(CRawImage& image, int rotation, int (&counter)[3]) {
    // Both sideways positions get the same turn, since counting components works equally well on
    // upside-down lines.
    if (rotation == 1 || rotation == 3) image.Rotate(nullptr, 1, 0);
    image.GrayToBinary(nullptr, 6);
    const MrzTextLines found = FindTextLines(image, false);
    int k30 = 0, k36 = 0, k44 = 0;
    for (size_t n : found.counts) {
        // The limits lie below the nominal 44, 36 and 30, so a line may lose a few components to
        // touching or faint print. Fewer than 25 are not counted at all.
        if (n >= 39) ++k44;
        else if (n >= 32) ++k36;
        else if (n >= 25) ++k30;
    }
    return CountSighting(counter, k30, k36, k44);
}

}  // namespace

// Decides on a single frame and does not use the sighting counters. When it answers 0, the four
// box values are left unwritten.
int CProcess::GetAcquireMRZSignal(unsigned char* frame, int width, int height, int& left, int& top, int& right,
                                  int& bottom) {
    if (frame == nullptr || width < 1 || height < 1) return 0;
    CRawImage image;
    if (!image.Init(width, height, 8, 300)) return 0;
    // The frame is packed, one byte per pixel and `width` bytes per row; writing through m_lpRows
    // allows for rows of the image that are longer.
    for (int y = 0; y < height; ++y)
        std::copy(frame + static_cast<size_t>(y) * static_cast<size_t>(width),
                  frame + static_cast<size_t>(y + 1) * static_cast<size_t>(width), image.m_lpRows[y]);
    // The integer division brings the height to 300 rows or a little more: 1080 gives a scale of 3
    // and 360 rows. Heights below 600 are not reduced.
    const int scale = height / 300;
    CRawImage work(image);
    if (scale > 1) image.ReduceImage(&work, scale);
    work.GrayToBinary(nullptr, 8);
    const MrzTextLines found = FindTextLines(work, false);

    bool any = false;
    tagRECT box{0, 0, 0, 0};
    int mrzLines = 0;
    for (size_t k = 0; k < found.lines.size(); ++k) {
        const tagRECT& line = found.lines[k];
        // A line counts only with at least 41 components and more than 70 percent of the width; at
        // 640 pixels it must be wider than 448.
        if (found.counts[k] < 41 || !(static_cast<double>(LineWidth(line)) > 0.7 * work.m_nWidth)) continue;
        ++mrzLines;
        if (!any) {
            box = line;
            any = true;
        } else {
            box.left = std::min(box.left, line.left);
            box.top = std::min(box.top, line.top);
            box.right = std::max(box.right, line.right);
            box.bottom = std::max(box.bottom, line.bottom);
        }
    }
    if (mrzLines < 2 || box.right <= box.left || box.bottom <= box.top) return 0;
    // Widened in the reduced image, then scaled back and clipped to the
    // frame: clipping first would let a box near the edge grow past it.
    const int64_t factor = scale > 0 ? scale : 1;
    // With factor 3, a left edge of 30 becomes (30 - 10) * 3 = 60, and one of 6 stops at 0. The
    // right and bottom edges are limited to the last pixel of the frame, width - 1 and height - 1.
    int64_t l = std::max<int64_t>(static_cast<int64_t>(box.left) - 10, 0) * factor;
    int64_t t = std::max<int64_t>(static_cast<int64_t>(box.top) - 10, 0) * factor;
    int64_t r = (static_cast<int64_t>(box.right) + 10) * factor;
    int64_t b = (static_cast<int64_t>(box.bottom) + 10) * factor;
    r = std::min<int64_t>(r, width - 1);
    b = std::min<int64_t>(b, height - 1);
    left = static_cast<int>(l);
    top = static_cast<int>(t);
    right = static_cast<int>(r);
    bottom = static_cast<int>(b);
    return 1;
}

int CProcess::GetAcquireMRZSignalEx(unsigned char* frame, int width, int height, int left, int right, int top,
                                    int bottom, int rotation) {
    if (frame == nullptr || width < 1 || height < 1) return 0;
    // The clamping changes this method's own copies, and from here on the region lies inside the
    // frame, so the row copy below cannot run past it.
    if (!ClampRegion(width, height, left, right, top, bottom)) return 0;
    CRawImage image;
    if (!image.Init(right - left, bottom - top, 8, 300)) return 0;
    for (int y = top; y < bottom; ++y) {
        const unsigned char* row = frame + static_cast<size_t>(y) * static_cast<size_t>(width);
        std::copy(row + left, row + right, image.m_lpRows[y - top]);
    }
    // The counters are members shared with GetAcquireMRZSignalIOS, so sightings from both calls
    // add up in one series.
    return SignalOfRegion(image, rotation, m_nMRZSignalCounters);
}

int CProcess::GetAcquireMRZSignalIOS(unsigned char** rows, int width, int height, int left, int right, int top,
                                     int bottom, int rotation) {
    if (rows == nullptr || width < 1 || height < 1) return 0;
    if (!ClampRegion(width, height, left, right, top, bottom)) return 0;
    CRawImage image;
    if (!image.Init(right - left, bottom - top, 8, 300)) return 0;
    for (int y = top; y < bottom; ++y) {
        const unsigned char* row = rows[y];
        unsigned char* out = image.m_lpRows[y - top];
        for (int x = left; x < right; ++x) {
            const unsigned char* p = row + 3 * static_cast<size_t>(x);
            // Pixels are three bytes, blue first, weighted to grey in integers. The weights add up
            // to 1000, so the result stays within 255: the bytes 10, 20, 30 give 21850 / 1000 =
            // 21.
            out[x - left] = static_cast<unsigned char>((587 * p[1] + 299 * p[2] + 114 * p[0]) / 1000);
        }
    }
    return SignalOfRegion(image, rotation, m_nMRZSignalCounters);
}

}  // namespace libPelvarodinex
