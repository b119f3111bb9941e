/*
 * Removes the dark margins a scan leaves around a page, working directly on the 1-bit source
 * image. Process first fits a straight line to each side and whitens what lies outside it, then
 * erases components close to those lines, and last whitens dark bands and byte columns near the
 * edges. The order matters: the component step measures from the lines the first step stored in
 * the members. ProcessTo takes a different path: it leaves the source pixels alone, looks for a
 * nearly white rectangular frame and copies what it encloses to another image.
 */
#include "image/components/EraseBlackBorder.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "image/components/ConnectAnalyzer.h"
#include "image/components/Hough.h"
#include "image/core/BitPixels.h"
#include "image/core/OperatorRule.h"
#include "image/core/RawImage.h"

namespace {

// The angles are those of a line's normal. 60 to 120 degrees therefore means a line within 30
// degrees of horizontal, and -60 to 60 degrees one within 60 degrees of vertical.
const double kThirdPi = 1.04719755116667;
const double kTwoThirdsPi = 2.09439510233333;

// Pixels [x0, x1) of a row white.
void WhitenSpan(unsigned char* row, int x0, int x1) {
    // Columns 3 to 20 (x0 = 3, x1 = 21) go as pixels 3 to 7, then byte 1 as a whole, then pixels
    // 16 to 20. A span inside one byte is finished by the first loop, and the last one merely
    // repeats it.
    for (int x = x0; x < x1 && (x & 7); ++x) pxbits::SetWhite(row, x);
    const int firstByte = (x0 + 7) >> 3;
    const int lastByte = x1 >> 3;
    if (lastByte > firstByte) memset(row + firstByte, 0, static_cast<size_t>(lastByte - firstByte));
    for (int x = std::max(x0, lastByte << 3); x < x1; ++x) pxbits::SetWhite(row, x);
}

// C++ division rounds towards zero, so a negative inexact quotient is lowered by one: -7 / 2 gives
// -4, not -3. Erase needs this for lines that leave the page.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// The negated test also catches NaN. The limits keep the cast to int defined, and the difference
// of two clamped values, at most 2,000,000,000, still fits the int subtraction in LineAt.
int ClampInt(double v) {
    if (!(v > -1e9)) return -1000000000;
    if (v > 1e9) return 1000000000;
    return static_cast<int>(v);
}

// The line through (0, v0) and (n - 1, v1) at position p, as a double.
double LineAt(int v0, int v1, int n, double p) { return n > 1 ? v0 + (v1 - v0) * p / (n - 1) : v0; }

// Walks n pixels from the page edge inwards; black(i) tests the i-th one.
// A black run starting within `near` pixels of the edge is followed (up to
// `far`) to its first white pixel k; when k is within `near` too and the run
// is at least 11 long or starts at the edge, add(k) is called. A black pixel
// or a run end beyond `near` ends the walk.
template <class Black, class Add>
void WalkFromEdge(int n, int near, int far, Black black, Add add) {
    int i = 0;
    while (i < n) {
        if (!black(i)) {
            ++i;
            continue;
        }
        if (i > near) return;
        int k = i;
        while (k < far && black(k)) ++k;
        if (k > near) return;
        // A run of pixels 0 to 2 adds 3, because it starts at the edge. One of pixels 5 to 9 is
        // too short and is passed over as a speck.
        if (k - i >= 11 || i == 0) add(k);
        // When i is already at or beyond far, k equals i; i + 1 guarantees that the walk still
        // advances.
        i = std::max(k, i + 1);
    }
}

}  // namespace

// The lines start on the outermost rows and columns. A side on which no line is found keeps them,
// so RcCloseToEdge then measures from the page edge itself.
CEraseBlackBorder::CEraseBlackBorder(CRawImage* source) : CImageProcessor(source) {
    const int w = source ? source->m_nWidth : 0;
    const int h = source ? source->m_nHeight : 0;
    m_nTop0 = m_nTop1 = 0;
    m_nRight0 = m_nRight1 = w - 1;
    m_nBottom0 = m_nBottom1 = h - 1;
    m_nLeft0 = m_nLeft1 = 0;
}

CEraseBlackBorder::~CEraseBlackBorder() {}

int CEraseBlackBorder::Process() {
    if (!m_pSrcImage || !m_pSrcImage->HasPixels() || !m_pSrcImage->Is1Bit()) return 0;
    // A page that counts as blank is left as it is and still answers 1.
    if (m_pSrcImage->IsBlankPage(300, 300, 70)) return 1;
    for (int side = 0; side < 4; ++side) EraseHugeBlackEdge(side);
    EraseStripeBlackEdge();
    EraseBlackEdge();
    return 1;
}

// Sides are 0 top, 1 right, 2 bottom and 3 left. The first white pixels behind the border become
// Hough points, and the strongest line through them is stored and erased. Each side is whitened
// before the next is sampled.
void CEraseBlackBorder::EraseHugeBlackEdge(int side) {
    CRawImage* img = m_pSrcImage;
    if (!img || !img->HasPixels() || !img->Is1Bit() || side < 0 || side > 3) return;
    const int W = img->m_nWidth;
    const int H = img->m_nHeight;
    unsigned char** rows = img->m_lpRows;
    const double diagonal = sqrt(static_cast<double>(W) * W + static_cast<double>(H) * H);
    CHough hough;
    const bool vertical = side == 0 || side == 2;  // top and bottom edges
    if (vertical) {
        if (!hough.Init(800, 1200, diagonal, kThirdPi, kTwoThirdsPi)) return;
    } else if (!hough.Init(800, side == 1 ? 0 : 1200, diagonal, -kThirdPi, kThirdPi)) {
        return;
    }

    // Top and bottom are sampled in every other group of four columns
    // between 1/16 and 15/16 of the width, left and right in every eighth row
    // between 1/10 and 9/10 of the height.
    if (vertical) {
        // The walk from the bottom counts i upwards from the last row, so H - 1 - k turns its
        // result back into a row. With H = 1000 a border may reach 100 pixels in from the top and
        // 99 from the bottom, and runs are followed for up to 200.
        for (int x = W / 16; x < 15 * W / 16; ++x) {
            if (x & 4) continue;
            if (side == 0)
                WalkFromEdge(H, H / 10, H / 5, [&](int i) { return pxbits::Black(rows[i], x); },
                             [&](int k) { hough.AddPoint(tagPOINT{x, k}); });
            else
                WalkFromEdge(H, H - 1 - 9 * H / 10, H / 5, [&](int i) { return pxbits::Black(rows[H - 1 - i], x); },
                             [&](int k) { hough.AddPoint(tagPOINT{x, H - 1 - k}); });
        }
    } else {
        for (int y = H / 10; y < 9 * H / 10; y += 8) {
            const unsigned char* row = rows[y];
            if (side == 3)
                WalkFromEdge(W, W / 10, W / 5, [&](int i) { return pxbits::Black(row, i); },
                             [&](int k) { hough.AddPoint(tagPOINT{k, y}); });
            else
                WalkFromEdge(W, W - 1 - 9 * W / 10, W / 5, [&](int i) { return pxbits::Black(row, W - 1 - i); },
                             [&](int k) { hough.AddPoint(tagPOINT{W - 1 - k, y}); });
        }
    }

    double angle = 0, distance = 0;
    const int votes = hough.GetPeak(angle, distance);
    // Top and bottom are sampled more densely than left and right, hence the higher threshold. At
    // 1600 x 2400 about 700 columns are sampled, but only 240 rows. With too few votes the stored
    // line stays unchanged.
    if (votes < (vertical ? 300 : 120)) return;
    // Distance grows downwards for top and bottom and to the right for the other two. Adding 10 at
    // the top and left and taking 5 off at the bottom and right thus both move the line into the
    // page.
    distance += (side == 0 || side == 3) ? 10 : -5;
    // Top and bottom lines by their rows at the first and last column, left
    // and right lines by their columns at the first and last row.
    const double across = vertical ? sin(angle) : cos(angle);
    const double along = vertical ? cos(angle) : sin(angle);
    const int length = vertical ? W : H;
    int32_t* const first[4] = {&m_nTop0, &m_nRight0, &m_nBottom0, &m_nLeft0};
    int32_t* const last[4] = {&m_nTop1, &m_nRight1, &m_nBottom1, &m_nLeft1};
    *first[side] = ClampInt(distance / across);
    *last[side] = ClampInt((distance - along * (length - 1)) / across);
    Erase(side);
}

// A pixel is erased when it lies strictly beyond the line through the two
// stored points, decided in integers.
void CEraseBlackBorder::Erase(int side) {
    CRawImage* img = m_pSrcImage;
    const int W = img->m_nWidth;
    const int H = img->m_nHeight;
    // At least 1, so that an image one pixel wide or high does not lead to a division by zero.
    const int64_t spanX = std::max(W - 1, 1);
    const int64_t spanY = std::max(H - 1, 1);
    for (int y = 0; y < H; ++y) {
        int64_t from = 0, to = 0;  // columns [from, to) are erased
        if (side == 0 || side == 2) {
            const int v0 = side == 0 ? m_nTop0 : m_nBottom0;
            const int v1 = side == 0 ? m_nTop1 : m_nBottom1;
            // Top: erased when (y - v0)(W - 1) < (v1 - v0) x; bottom: when >.
            const int64_t a = (static_cast<int64_t>(y) - v0) * spanX;
            const int64_t d = static_cast<int64_t>(v1) - v0;
            const int64_t sign = side == 0 ? 1 : -1;
            const int64_t as = sign * a, ds = sign * d;  // erased when as < ds x
            if (ds == 0) {
                if (as < 0) to = W;
            } else if (ds > 0) {
                // For a top line from row 10 to row 20 with W = 101, row 12 gives as = 200 and ds
                // = 10, so erasing starts at column 21. Column 20 lies exactly on the line and
                // stays.
                from = FloorDiv(as, ds) + 1;
                to = W;
            } else {
                // Dividing by the negative ds reverses the comparison, so the erased part is now
                // on the left; the ceiling is its exclusive end and leaves a pixel on the line
                // alone.
                to = CeilDiv(as, ds);
            }
        } else {
            const int v0 = side == 1 ? m_nRight0 : m_nLeft0;
            const int v1 = side == 1 ? m_nRight1 : m_nLeft1;
            // b / spanY is the line's column at row y. Keeping it as a fraction until the floor or
            // ceiling avoids rounding errors.
            const int64_t b = static_cast<int64_t>(v0) * spanY + (static_cast<int64_t>(v1) - v0) * y;
            if (side == 1) {
                from = FloorDiv(b, spanY) + 1;
                to = W;
            } else {
                to = CeilDiv(b, spanY);
            }
        }
        // Cutting to the page comes before the casts to int, since the 64-bit bounds may lie far
        // outside it.
        from = std::max<int64_t>(from, 0);
        to = std::min<int64_t>(to, W);
        if (from < to) WhitenSpan(img->m_lpRows[y], static_cast<int>(from), static_cast<int>(to));
    }
}

// What counts is how far the box reaches into the page, not where it begins. With the top line at
// row 0 and a tolerance of 50, a box ending at row 40 is close, while one from row 0 to 300 is
// not. A box wholly beyond a line has a negative distance and is close too.
bool CEraseBlackBorder::RcCloseToEdge(const tagRECT& box, int rowTolerance, int columnTolerance) const {
    const int W = m_pSrcImage->m_nWidth;
    const int H = m_pSrcImage->m_nHeight;
    // Distances from the line to the box's nearest corner on the inner side.
    const double top = std::min(box.bottom - LineAt(m_nTop0, m_nTop1, W, box.left),
                                box.bottom - LineAt(m_nTop0, m_nTop1, W, box.right));
    const double bottom = std::min(LineAt(m_nBottom0, m_nBottom1, W, box.left) - box.top,
                                   LineAt(m_nBottom0, m_nBottom1, W, box.right) - box.top);
    const double right = std::min(LineAt(m_nRight0, m_nRight1, H, box.top) - box.left,
                                  LineAt(m_nRight0, m_nRight1, H, box.bottom) - box.left);
    const double left = std::min(box.right - LineAt(m_nLeft0, m_nLeft1, H, box.top),
                                 box.right - LineAt(m_nLeft0, m_nLeft1, H, box.bottom));
    return top < rowTolerance || bottom < rowTolerance || right < columnTolerance || left < columnTolerance;
}

void CEraseBlackBorder::EraseStripeBlackEdge() {
    CRawImage* img = m_pSrcImage;
    if (!img || !img->HasPixels() || !img->Is1Bit()) return;
    const int W = img->m_nWidth;
    const int H = img->m_nHeight;
    CConnectAnalyzer analyzer(img);
    // One labelling serves the whole loop: components share no pixels and EraseBlock fills with
    // the same 8-connectivity, so erasing one leaves the other records and seeds valid.
    analyzer.Analyse(nullptr);
    for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
        const CBlockConnect& b = analyzer.m_BlockList.m_pData[i];
        const tagRECT box{b.left, b.top, b.right, b.bottom};
        bool erase = RcCloseToEdge(box, H / 40, W / 40);
        if (!erase) {
            // Components of 50 pixels or more also go when their box spans nearly the whole page,
            // as a frame does. Smaller specks instead get twice the tolerance: on 2000 rows, 100
            // instead of 50.
            if (b.nCount >= 50)
                erase = b.right - b.left >= W - 49 && b.bottom - b.top >= H - 49;
            else
                erase = RcCloseToEdge(box, H / 20, W / 20);
        }
        if (erase) analyzer.EraseBlock(i);
    }
}

void CEraseBlackBorder::EraseBlackEdge() {
    CRawImage* img = m_pSrcImage;
    if (!img || !img->HasPixels() || !img->Is1Bit()) return;
    const int H = img->m_nHeight;
    const int bytes = (img->m_nWidth + 7) / 8;
    unsigned char** rows = img->m_lpRows;
    auto blackIn = [rows](int y0, int y1, int b0, int b1) {
        int64_t n = 0;
        for (int y = y0; y < y1; ++y)
            for (int i = b0; i < b1; ++i) n += __builtin_popcount(rows[y][i]);
        return n;
    };
    auto isBlack = [&](int y0, int y1, int b0, int b1) {
        // True when at least half the pixels are black: 4 rows of 10 bytes hold 320 pixels, and
        // 160 black ones suffice.
        return 2 * blackIn(y0, y1, b0, b1) >= 8 * static_cast<int64_t>(y1 - y0) * (b1 - b0);
    };
    auto whiten = [rows](int y0, int y1, int b0, int b1) {
        for (int y = std::max(y0, 0); y < y1; ++y) memset(rows[y] + b0, 0, static_cast<size_t>(b1 - b0));
    };

    // With H = 3000 these are rows 2850, 2900, 150 and 100. The band steps whiten nothing from
    // bottomEnd downwards and nothing from topEnd upwards.
    const int bottomStart = 19 * H / 20;
    const int bottomEnd = 29 * H / 30;
    const int topStart = H / 20;
    const int topEnd = H / 30;
    // The halves are judged separately, so a dark band that covers only one side of the page is
    // still found. For a row of one byte the first half is empty and is skipped.
    const int halves[2][2] = {{0, bytes / 2}, {bytes / 2, bytes}};
    for (const auto& half : halves) {
        const int b0 = half[0], b1 = half[1];
        if (b1 <= b0) continue;
        // Bottom: bands of four rows downwards from 19/20 of the height.
        if (bottomStart + 4 <= H) {
            if (!isBlack(bottomStart, bottomStart + 4, b0, b1)) {
                for (int y = bottomStart + 4; y < bottomEnd && y + 4 <= H; y += 4) {
                    if (isBlack(y, y + 4, b0, b1)) {
                        whiten(y, bottomEnd, b0, b1);
                        break;
                    }
                }
            } else {
                // The starting band is already dark, so the border may reach further in. The rows
                // are followed into the page until one is less than half black, and whitening
                // begins with that row.
                int y = bottomStart;
                while (y > 0 && isBlack(y, y + 1, b0, b1)) --y;
                whiten(y, bottomEnd, b0, b1);
            }
        }
        // Top: the same upwards from 1/20 of the height.
        if (topStart - 3 >= 0) {
            if (!isBlack(topStart - 3, topStart + 1, b0, b1)) {
                for (int y = topStart - 4; y > topEnd && y - 3 >= 0; y -= 4) {
                    if (isBlack(y - 3, y + 1, b0, b1)) {
                        // The first dark band found is the innermost one, and everything from it
                        // out to the limit goes.
                        whiten(topEnd + 1, y + 1, b0, b1);
                        break;
                    }
                }
            } else {
                int y = topStart;
                while (y < H - 1 && isBlack(y, y + 1, b0, b1)) ++y;
                whiten(topEnd + 1, y + 1, b0, b1);
            }
        }
    }

    // Left and right: byte columns outwards from a quarter and three
    // quarters of the row until the black count drops to a twentieth of the
    // smallest or jumps to five times the largest seen.
    const int y0 = H / 30;
    const int y1 = 29 * H / 30;
    if (y1 <= y0 || bytes < 4) return;
    auto columnCount = [&](int i) { return blackIn(y0, y1, i, i + 1); };
    // Answers the byte column where the count changes sharply, or -1. After counts between 200 and
    // 400 it stops at 10 or fewer, or at 2000 or more. A white column also stops it, so smallest
    // stays above zero.
    auto findStop = [&](int start, int step, int end) {
        int64_t smallest = columnCount(start);
        int64_t largest = smallest;
        // A white starting column gives no scale to compare with.
        if (largest == 0) return -1;
        for (int i = start + step; i != end; i += step) {
            const int64_t n = columnCount(i);
            if (20 * n <= smallest || n >= 5 * largest) return i;
            smallest = std::min(smallest, n);
            largest = std::max(largest, n);
        }
        return -1;
    };
    const int leftStop = findStop(bytes / 4, -1, -1);
    // The column where the search stopped stays on the left side but is whitened on the right.
    // Here every row is cleared, including those the band steps leave out.
    if (leftStop > 0) whiten(0, H, 0, leftStop);
    const int rightStop = findStop(3 * bytes / 4, 1, bytes);
    if (rightStop >= 0) whiten(0, H, rightStop, bytes);
}

void CEraseBlackBorder::EraseCorner() {
    CRawImage* img = m_pSrcImage;
    if (!img || !img->HasPixels() || !img->Is1Bit()) return;
    const int H = img->m_nHeight;
    const int bytes = (img->m_nWidth + 7) / 8;
    // The corner width is a fortieth of the page rounded up to whole bytes: 1600 columns give 5
    // bytes, or 40 columns. The cap at the row length keeps the clearing inside narrow rows.
    const int n = std::min((img->m_nWidth / 40 + 7) / 8, bytes);
    const int rowsCount = H / 40;
    for (int y = 0; y < rowsCount; ++y) {
        memset(img->m_lpRows[y], 0, static_cast<size_t>(n));
        memset(img->m_lpRows[y] + bytes - n, 0, static_cast<size_t>(n));
        memset(img->m_lpRows[H - 1 - y], 0, static_cast<size_t>(n));
        memset(img->m_lpRows[H - 1 - y] + bytes - n, 0, static_cast<size_t>(n));
    }
}

int CEraseBlackBorder::ProcessTo(CRawImage* destination) {
    CRawImage* src = m_pSrcImage;
    if (!src || !src->HasPixels() || !src->Is1Bit() || !destination) return 0;
    // The search below reads the source after the destination has been initialised, so the two
    // must be different images; when they are the same, the work is done from a copy.
    if (destination == src) return RunFromCopy(*src, [src](CRawImage& copy) { return copy.EraseBlackBorder(src, 0); });
    const int W = src->m_nWidth;
    const int H = src->m_nHeight;
    if (!destination->Init(W, H, 1, src->m_nXDpi)) return 0;
    unsigned char** rows = src->m_lpRows;
    const int d = static_cast<int>(sqrt(static_cast<double>(W) * W + static_cast<double>(H) * H));
    const int h2 = d / 2;
    // Each step moves the frame's corners inwards along the page diagonals. At 3000 x 4000, d is
    // 5000 and the last step, 249, has g = 149 and t = 199, about a twentieth of each side. For a
    // tiny image with h2 = 0 the loop does not run, so nothing is divided by zero.
    for (int k = 0; k < d / 20; ++k) {
        const int g = static_cast<int>(k * static_cast<double>(W) * 0.5 / h2);
        const int t = static_cast<int>(k * static_cast<double>(H) * 0.5 / h2);
        const int right = W - 1 - g;
        const int bottom = H - 1 - t;
        if (g > right || t > bottom) break;
        int64_t black = 0, positions = 0;
        for (int x = g; x <= W - 2 - g; ++x) {
            black += pxbits::Black(rows[t], x) + pxbits::Black(rows[bottom], x);
            positions += 2;
        }
        for (int y = t; y <= H - 2 - t; ++y) {
            black += pxbits::Black(rows[y], g) + pxbits::Black(rows[y], right);
            positions += 2;
        }
        // Less than one black pixel in a thousand is required. The outermost frame of a 3000 x
        // 4000 page has 13996 positions, so 13 black pixels pass and 14 do not.
        if (positions == 0 || static_cast<double>(black) / positions >= 0.001) continue;
        // Copying goes by whole bytes: with W = 1000 and g = 13, right is 986 and columns 8 to 983
        // are copied. The rest of the destination stays as Init left it.
        const int firstByte = g / 8;
        const int lastByte = right / 8;
        for (int y = t; y < bottom; ++y)
            if (lastByte > firstByte)
                memcpy(destination->m_lpRows[y] + firstByte, rows[y] + firstByte,
                       static_cast<size_t>(lastByte - firstByte));
        return 1;
    }
    // No frame was white enough, so the page is copied whole and the answer is still 1.
    const size_t rowBytes = static_cast<size_t>((W + 7) / 8);
    for (int y = 0; y < H; ++y) memcpy(destination->m_lpRows[y], rows[y], rowBytes);
    return 1;
}

int CRawImage::EraseBlackBorder(CRawImage* destination, int) {
    CEraseBlackBorder eraser(this);
    return RunOperator(eraser, destination);
}
