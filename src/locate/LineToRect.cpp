/*
 * Grows a rough line drawn through text into a rectangle around it, by counting black pixels
 * outward from the line until rows and columns turn light. GetRectPos and GetRectPosVehicleNum
 * reduce a copy of the image to black and white, pass it to GetRectPosFromLine, and save the block
 * cut from the original image. The line's ends are both input and output, so the caller's values
 * change during the search.
 */
#include "locate/LineToRect.h"

#include <algorithm>

namespace libPelvarodinex {

// Only pixels of exactly 0 count, which is why callers binarise first. Both ends are included and
// clamped to the image; a position outside it gives 0.
int CLineToRect::CalculateBlackPoint(const CRawImage& image, int from, int to, int position, bool alongRow) {
    if (!image.IsGray() || !image.HasPixels()) return 0;
    const int W = image.m_nWidth, H = image.m_nHeight;
    if (position < 0 || position >= (alongRow ? H : W)) return 0;
    from = std::max(from, 0);
    to = std::min(to, (alongRow ? W : H) - 1);
    int count = 0;
    for (int i = from; i <= to; ++i) {
        const unsigned char v = alongRow ? image.m_lpRows[position][i] : image.m_lpRows[i][position];
        count += v == 0;
    }
    return count;
}

int CLineToRect::GetRectPosFromLine(const CRawImage& image, int& left, int& top, int& right, int& bottom,
                                    int /*mode*/, tagRECT& block) {
    block = tagRECT{0, 0, 0, 0};
    if (!image.IsGray() || !image.HasPixels()) return 1;
    const int W = image.m_nWidth, H = image.m_nHeight;
    const int l = std::min(left, right), r = std::max(left, right);
    const int t = std::min(top, bottom), b = std::max(top, bottom);
    if (l < 0 || r >= W || t < 0 || b >= H) return 1;

    int64_t sum = 0;
    for (int y = t; y <= b; ++y) sum += CalculateBlackPoint(image, l, r, y, true);
    // A row is light below a quarter of the mean black count of the starting rows, but at least
    // below 10: a mean of 80 gives 20, a mean of 20 gives 10 rather than 5.
    const int thr = std::max(static_cast<int>(sum / (b - t + 1)) / 4, 10);

    // Rows: a run of three light rows, or a light row near the edge, ends
    // the search there.
    {
        int run = 0;
        bool light = false, stopped = false;
        // top lands on the row that completes the run: light rows 40, 39 and 38 give 38. In rows 0
        // to 3 one light row is enough. If no row is light, the text is taken to reach the image
        // edge.
        for (int y = t - 1; y >= 0; --y) {
            if (CalculateBlackPoint(image, l, r, y, true) < thr) {
                light = true;
                if (++run >= 3 || y < 4) {
                    top = y;
                    stopped = true;
                    break;
                }
            } else {
                run = 0;
            }
        }
        if (!light && !stopped) top = 0;
    }
    {
        int run = 0;
        bool light = false, stopped = false;
        for (int y = b + 1; y < H; ++y) {
            if (CalculateBlackPoint(image, l, r, y, true) < thr) {
                light = true;
                if (++run >= 3 || y >= H - 4) {
                    bottom = y;
                    stopped = true;
                    break;
                }
            } else {
                run = 0;
            }
        }
        if (!light && !stopped) bottom = H - 1;
    }

    // The columns are counted over the rows just found, so this must follow the row search. The
    // limit is a third of the mean per column, at least 2: 1200 black pixels over 100 columns give
    // 12, hence 4.
    const int rowFrom = std::max(std::min(top, bottom), 0), rowTo = std::min(std::max(top, bottom), H - 1);
    sum = 0;
    for (int y = rowFrom; y <= rowTo; ++y) sum += CalculateBlackPoint(image, l, r, y, true);
    const int colThr = std::max(static_cast<int>(sum / (r - l + 1)) / 3, 2);
    {
        int run = 0;
        // Columns need the full run of three, even at the edge. Without one, left keeps the value
        // passed in.
        for (int x = l - 1; x >= 0; --x) {
            if (CalculateBlackPoint(image, rowFrom, rowTo, x, false) < colThr) {
                if (++run >= 3) {
                    left = x;
                    break;
                }
            } else {
                run = 0;
            }
        }
    }
    {
        int run = 0;
        for (int x = r + 1; x < W; ++x) {
            if (CalculateBlackPoint(image, rowFrom, rowTo, x, false) < colThr) {
                if (++run >= 3) {
                    right = x;
                    break;
                }
            } else {
                run = 0;
            }
        }
    }
    // Three spare rows above and below go into the block only; top and bottom stay as found.
    block = tagRECT{left, std::max(top - 3, 0), right, std::min(bottom + 3, H - 1)};
    return 0;
}

namespace {

// Grey to 1 bit by method 6 and back to grey (black 0, white 255).
void BinariseAsGray(CRawImage& work) {
    // Each step tests its own format, so an image that is already 1 bit skips the first.
    if (work.IsGray()) work.GrayToBinary(nullptr, 6);
    if (work.Is1Bit()) work.BinToGray(nullptr);
}

// Cuts from the image it is given, here the unprocessed one, so the piece keeps its colours. With
// a null path nothing is written.
void SaveBlock(const CRawImage& image, const tagRECT& block, const wchar_t* path) {
    CRawImage copy = image, piece;
    if (copy.Crop(&piece, block) != 1 || !path) return;
    // A failed save is not reported.
    piece.Save(path, 0);
}

}  // namespace

int CLineToRect::GetRectPos(const CRawImage& image, int& left, int& top, int& right, int& bottom, int mode,
                            const wchar_t* path) {
    CRawImage work = image;
    if (work.m_nBitCount == 24) work.TrueColorToGray(nullptr, 0);
    BinariseAsGray(work);
    tagRECT block{0, 0, 0, 0};
    // The height is tested with the spare rows included: rows 100 to 105 become 97 to 108, a
    // difference of 11, and pass, while 100 to 104 give 10 and fail.
    if (GetRectPosFromLine(work, left, top, right, bottom, mode, block) != 0 || block.bottom - block.top < 11)
        return 1;
    SaveBlock(image, block, path);
    return 0;
}

int CLineToRect::GetRectPosVehicleNum(const CRawImage& image, int& left, int& top, int& right, int& bottom,
                                      int mode, const wchar_t* path) {
    const int W = image.m_nWidth, H = image.m_nHeight;
    // Only a window around the line is processed, 100 columns and 150 rows wider on each side and
    // clamped to the image. A line from 250 to 600 gives columns 150 to 700, and its left end
    // becomes 100 within the window.
    const int wl = std::max(std::min(left, right) - 100, 0);
    const int wt = std::max(std::min(top, bottom) - 150, 0);
    const int wr = std::min(std::max(left, right) + 100, W - 1);
    const int wb = std::min(std::max(top, bottom) + 150, H - 1);
    CRawImage copy = image, window;
    copy.Crop(&window, tagRECT{wl, wt, wr, wb});
    left -= wl;
    right -= wl;
    top -= wt;
    bottom -= wt;
    if (window.m_nBitCount == 24) window.TrueColorToGray(nullptr, 0);
    if (window.IsGray()) {
        window.coBlurAverage_c(nullptr, 1);
        BinariseAsGray(window);
    }
    // Light text on a dark ground turns black when inverted, which is what the search counts. The
    // window as it stands is tried only if that gives no block of sufficient height.
    CRawImage inverted = window;
    if (inverted.HasPixels())
        inverted.Invert(nullptr, tagRECT{0, 0, inverted.m_nWidth - 1, inverted.m_nHeight - 1});
    tagRECT block{0, 0, 0, 0};
    int result = GetRectPosFromLine(inverted, left, top, right, bottom, mode, block);
    if (!(result == 0 && block.bottom - block.top >= 10))
        result = GetRectPosFromLine(window, left, top, right, bottom, mode, block);
    if (result != 0 || block.bottom - block.top < 11) return 1;
    // SaveBlock cuts from the full image, so the block has to leave window coordinates first.
    block.left += wl;
    block.right += wl;
    block.top += wt;
    block.bottom += wt;
    SaveBlock(image, block, path);
    return 0;
}

}  // namespace libPelvarodinex
