/*
 * Finds the printed area of an image and crops the image to it. Process copies the image, and
 * CropEdge searches a gray half-size version: binGetEdges smears the binary picture into solid
 * blocks and looks for a dense band near each side, and if one side fails, grayGetEdges works from
 * Canny edges in four strips instead. The rectangle is doubled and cut from the full-size source.
 * Both searches share one scheme: count black pixels per line, subtract a share of the largest
 * count, and scan from the inside outward for the line that ends a run. The smearing works on
 * 64-pixel words, while SmearHorzPlain and SmearVertPlain apply the same rule pixel by pixel.
 */
#include "template/steps/EdgeCropStep.h"

#include <stdint.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "image/core/BitPixels.h"
#include "lines/edges/CannyEdge.h"
#include "template/TemplateValues.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

const CStdStringW CAutoCropImage::mark_CAutoCropImage = L"CAutoCropImage";
const CStdStringW CAutoCropImage::attrN_nCropType = L"nCropType";

namespace {

// Depths other than 24 and 1 are left alone, so callers still check for 8 bits where they need
// them.
void ToGray(CRawImage& image) {
    if (image.m_nBitCount == 24)
        image.TrueColorToGray(nullptr, 0);
    else if (image.m_nBitCount == 1)
        image.BinToGray(nullptr);
}

// 24-bit to gray, then gray to binary with the block method; false when
// the image is not 1-bit after that.
bool MakeBinary(CRawImage& image) {
    if (!image.HasPixels()) return false;
    if (image.m_nBitCount == 24) image.TrueColorToGray(nullptr, 0);
    if (image.m_nBitCount == 8) image.GrayToBinary(nullptr, 6);
    return image.m_nBitCount == 1;
}

// rect clamped to the image; false when nothing is left.
bool ClampRect(const CRawImage& image, tagRECT& rect) {
    // Changes the caller's rectangle, whose right and bottom are exclusive: (-5, 0, 50, 20) on a
    // 40 x 30 image becomes (0, 0, 40, 20).
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, image.m_nWidth);
    rect.bottom = std::min(rect.bottom, image.m_nHeight);
    return rect.left < rect.right && rect.top < rect.bottom;
}

// ---- bit rows, most significant bit first (pixel x is bit 63 - (x & 63)
// of word x >> 6)

inline unsigned ByteAt(const unsigned char* row, int rowBytes, int b) {
    // Bytes outside the row read as 0, which is white here, so windows may start before the row or
    // run past it.
    return b >= 0 && b < rowBytes ? row[b] : 0u;
}

// Assembles the word by shifts, so the first pixel lands in the top bit on any host byte order.
inline uint64_t BigEndian64(const unsigned char* p) {
    return static_cast<uint64_t>(p[0]) << 56 | static_cast<uint64_t>(p[1]) << 48 | static_cast<uint64_t>(p[2]) << 40 |
           static_cast<uint64_t>(p[3]) << 32 | static_cast<uint64_t>(p[4]) << 24 | static_cast<uint64_t>(p[5]) << 16 |
           static_cast<uint64_t>(p[6]) << 8 | static_cast<uint64_t>(p[7]);
}

// 64 pixels of a 1-bit row from column x on, 1 for black; columns outside
// [left, right) read as white.
uint64_t BlackBits(const unsigned char* row, int rowBytes, int left, int right, int x) {
    // A window wholly outside the rectangle ends here. This also keeps the mask shifts below 64,
    // where a shift would be undefined.
    if (x >= right || x + 64 <= left) return 0;
    // Rounds down for negative x too: x = -3 gives byte -1 and sh = 5, so sh stays within 0..7.
    const int b = x >= 0 ? x >> 3 : -((-x + 7) >> 3);
    const int sh = x - 8 * b;
    uint64_t v;
    // The fast path needs nine readable bytes, because a shifted window takes its last bits from
    // byte b + 8.
    if (b >= 0 && b + 9 <= rowBytes) {
        v = BigEndian64(row + b);
        if (sh) v = (v << sh) | (row[b + 8] >> (8 - sh));
    } else {
        v = 0;
        for (int i = 0; i < 8; ++i) v = (v << 8) | ByteAt(row, rowBytes, b + i);
        if (sh) v = (v << sh) | (ByteAt(row, rowBytes, b + 8) >> (8 - sh));
    }
    const int lo = left - x, hi = right - x;
    // Clears the columns left of the rectangle from the top and those from right on from the
    // bottom: with left 0 and x = -3, the top three bits go.
    if (lo > 0) v &= ~0ull >> lo;
    if (hi < 64) v &= ~(~0ull >> hi);
    return v;
}

// a[k] = a[k] AND (or OR) the bits of b read s positions further on, for
// k < count; b holds at least count + s / 64 + 1 words.
inline void ShiftOp(uint64_t* a, const uint64_t* b, int64_t s, size_t count, bool isAnd) {
    // With the first pixel in the top bit, reading further on is a left shift: s = 70 skips one
    // word and shifts by 6. A remainder of 0 has its own branch because 64 - r would then shift by
    // the full word width.
    const size_t q = static_cast<size_t>(s >> 6);
    const int r = static_cast<int>(s & 63);
    if (r == 0) {
        if (isAnd)
            for (size_t k = 0; k < count; ++k) a[k] &= b[k + q];
        else
            for (size_t k = 0; k < count; ++k) a[k] |= b[k + q];
        return;
    }
    if (isAnd)
        for (size_t k = 0; k < count; ++k) a[k] &= (b[k + q] << r) | (b[k + q + 1] >> (64 - r));
    else
        for (size_t k = 0; k < count; ++k) a[k] |= (b[k + q] << r) | (b[k + q + 1] >> (64 - r));
}

// out[i] = AND (or OR) of in[i .. i + n - 1] over a bit array, by doubling
// windows; cur is scratch of inWords plus slack words.
void SlideBits(const uint64_t* in, size_t inWords, size_t slack, int n, bool isAnd, uint64_t* cur, uint64_t* out,
               size_t outWords) {
    // Builds a window of n from windows of 1, 2, 4 and so on, one for each set bit of n. For n =
    // 13 it joins 1 at offset 0, 4 at offset 1 and 8 at offset 5. The zero slack words make an AND
    // window that overruns the end fail, and add nothing to an OR window.
    std::copy(in, in + inWords, cur);
    std::fill(cur + inWords, cur + inWords + slack, 0ull);
    std::fill(out, out + outWords, isAnd ? ~0ull : 0ull);
    int64_t span = 1, offset = 0;
    for (int rem = n; rem != 0;) {
        if (rem & 1) {
            ShiftOp(out, cur, offset, outWords, isAnd);
            offset += span;
        }
        rem >>= 1;
        if (rem == 0) break;
        // In place: each word reads only words after it, not yet updated.
        ShiftOp(cur, cur, span, inWords, isAnd);
        span *= 2;
    }
}

// The same over rows of `width` words: out row i = AND (or OR) of in rows
// i .. i + n - 1; out has rows - n + 1 rows.
void SlideRows(std::vector<uint64_t>& cur, int rows, size_t width, int n, bool isAnd, std::vector<uint64_t>& out) {
    // Needs rows >= n. cur is used as working space, so the caller's input is destroyed.
    const int outRows = rows - n + 1;
    out.assign(static_cast<size_t>(outRows) * width, isAnd ? ~0ull : 0ull);
    int span = 1, offset = 0;
    for (int rem = n; rem != 0;) {
        if (rem & 1) {
            const uint64_t* c = &cur[static_cast<size_t>(offset) * width];
            uint64_t* o = out.data();
            const size_t count = static_cast<size_t>(outRows) * width;
            if (isAnd)
                for (size_t k = 0; k < count; ++k) o[k] &= c[k];
            else
                for (size_t k = 0; k < count; ++k) o[k] |= c[k];
            offset += span;
        }
        rem >>= 1;
        if (rem == 0) break;
        // The last span rows have no partner and keep shorter windows. That does no harm, because
        // offset + span never exceeds n and out does not read those rows.
        if (rows > span) {
            uint64_t* c = cur.data();
            const uint64_t* d = &cur[static_cast<size_t>(span) * width];
            const size_t count = static_cast<size_t>(rows - span) * width;
            if (isAnd)
                for (size_t k = 0; k < count; ++k) c[k] &= d[k];
            else
                for (size_t k = 0; k < count; ++k) c[k] |= d[k];
        }
        span *= 2;
    }
}

// Scratch of the row smearing, sized once per image.
struct RowScratch {
    // Sizes for the padded row: width 100 and n = 20 give 138 bits in 3 words, 119 window starts
    // in 2 words and 100 result bits in 2 words. The slack covers reads of up to n bits further
    // on.
    size_t slack = 0, whiteWords = 0, windowWords = 0, keepWords = 0;
    std::vector<uint64_t> white, cur, windows, keep;
    RowScratch(int width, int n) {
        const int64_t bits = static_cast<int64_t>(width) + 2 * (n - 1);
        slack = static_cast<size_t>(n / 64 + 2);
        whiteWords = static_cast<size_t>((bits + 63) / 64);
        windowWords = static_cast<size_t>((bits - n + 1 + 63) / 64);
        keepWords = static_cast<size_t>((width + 63) / 64);
        white.assign(whiteWords + slack, 0);
        cur.assign(whiteWords + slack, 0);
        windows.assign(windowWords + slack, 0);
        keep.assign(keepWords + slack, 0);
    }
};

// A white run shorter than n with black on both sides is the white part
// of every window of n that holds black: a white pixel stays white only
// when some window of n white pixels (outside the rectangle counting as
// white) covers it.
void SmearRow(unsigned char* row, int rowBytes, int left, int right, int n, RowScratch& s) {
    // Padding with n - 1 white pixels a side gives a white run that touches the rectangle's edge a
    // full white window, so it is not filled.
    const int pad = n - 1;
    const int64_t bits = static_cast<int64_t>(right - left) + 2 * pad;
    for (size_t k = 0; k < s.whiteWords; ++k) {
        const int x = left - pad + static_cast<int>(64 * k);
        s.white[k] = ~BlackBits(row, rowBytes, left, right, x);
    }
    // Clears the bits past the padded row, so that no window running over its end counts as white.
    if (bits % 64) s.white[s.whiteWords - 1] &= ~(~0ull >> (bits % 64));
    // The first pass marks the starts of all-white windows; the second marks the pixels that one
    // of them covers. Pixel p sits at p + pad in the padded row, and its covering windows start at
    // p to p + n - 1, so bit p of keep is column left + p with no further offset.
    SlideBits(s.white.data(), s.whiteWords, s.slack, n, true, s.cur.data(), s.windows.data(), s.windowWords);
    std::fill(s.windows.begin() + static_cast<ptrdiff_t>(s.windowWords), s.windows.end(), 0ull);
    SlideBits(s.windows.data(), s.windowWords, s.slack, n, false, s.cur.data(), s.keep.data(), s.keepWords);
    const uint64_t* keep = s.keep.data();
    // Writes back byte by byte. With left = 10 the first byte is 1 and p = -2, so keep moves right
    // by two bits and the mask 0x3F protects columns 8 and 9.
    for (int b = left >> 3; b <= (right - 1) >> 3; ++b) {
        const int p = 8 * b - left;
        uint64_t v;
        if (p >= 0) {
            const size_t w = static_cast<size_t>(p >> 6);
            const int sh = p & 63;
            v = sh ? (keep[w] << sh) | (keep[w + 1] >> (64 - sh)) : keep[w];
        } else {
            v = keep[0] >> (-p);
        }
        unsigned fill = static_cast<unsigned>(~v >> 56) & 0xFFu;
        const int lo = left - 8 * b, hi = right - 8 * b;
        if (lo > 0) fill &= 0xFFu >> lo;
        if (hi < 8) fill &= (0xFFu << (8 - hi)) & 0xFFu;
        // Only ORs bits in, so black pixels stay black and columns outside the rectangle keep
        // their value.
        row[b] = static_cast<unsigned char>(row[b] | fill);
    }
}

}  // namespace

// Works only on a 1-bit image and leaves others untouched, whereas binSmearingHorz converts them
// first. With length 20, a gap of 19 white pixels is filled and one of 20 stays.
void SmearHorzPlain(CRawImage& image, tagRECT rect, int length) {
    if (image.m_nBitCount != 1 || !ClampRect(image, rect)) return;
    for (int y = rect.top; y < rect.bottom; ++y) {
        unsigned char* row = image.m_lpRows[y];
        // -1 means that no black pixel has been seen yet, which keeps the white lead-in of a row
        // from being filled. The white tail stays too, since no black pixel closes it.
        int last = -1;
        for (int x = rect.left; x < rect.right; ++x) {
            if (!pxbits::Black(row, x)) continue;
            if (last >= 0 && x - last - 1 > 0 && x - last - 1 < length)
                for (int k = last + 1; k < x; ++k) pxbits::SetBlack(row, k);
            last = x;
        }
    }
}

// The same rule down each column; last starts again for each one, so runs do not join across
// columns.
void SmearVertPlain(CRawImage& image, tagRECT rect, int length) {
    if (image.m_nBitCount != 1 || !ClampRect(image, rect)) return;
    for (int x = rect.left; x < rect.right; ++x) {
        int last = -1;
        for (int y = rect.top; y < rect.bottom; ++y) {
            if (!pxbits::Black(image.m_lpRows[y], x)) continue;
            if (last >= 0 && y - last - 1 > 0 && y - last - 1 < length)
                for (int k = last + 1; k < y; ++k) pxbits::SetBlack(image.m_lpRows[k], x);
            last = y;
        }
    }
}

// ---- CAutoCropImage

bool CAutoCropImage::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CAutoCropImage)) return false;
    // Only crop type 0 makes Process crop; another value leaves the image as it is and answers 0.
    nCropType = AttribInt(xml, attrN_nCropType);
    GetProcessRect(xml);
    return true;
}

int CAutoCropImage::Save(CMarkup&) { return 1; }

int CAutoCropImage::Process(CRawImage& image) {
    CStaticTime scope(std::string("CAutoCropImage::Process"));
    if (nCropType != 0) return 0;
    // CropEdge uses its second argument as gray working space before it writes the result there,
    // so the source has to be a separate object.
    CRawImage copy = image;
    return CropEdge(copy, image);
}

int CAutoCropImage::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    return RunOverAllImages(images, index, nullptr, [this](CRawImage& image) { Process(image); });
}

int CAutoCropImage::CropEdge(CRawImage& src, CRawImage& dst) {
    dst = src;
    ToGray(dst);
    CRawImage half;
    ImageScaling(dst, half, 2);
    // Too small to search: the image stays whole rather than cropped away.
    if (!half.HasPixels()) {
        // dst is gray by now, so the source is copied back to give the caller the colours again.
        dst = src;
        return 1;
    }
    tagRECT rect = {0, 0, half.m_nWidth, half.m_nHeight};
    // binGetEdges writes rect only when it finds all four sides, and it smears a copy, so the
    // fallback still gets the gray half image.
    if (!binGetEdges(half, rect)) grayGetEdges(half, rect);
    // Back to full-size coordinates. Halving drops the last column of an odd width: 101 pixels
    // become 50, so right reaches 100 at most.
    const tagRECT full = {2 * rect.left, 2 * rect.top, 2 * rect.right, 2 * rect.bottom};
    if (full.right <= full.left || full.bottom <= full.top) {
        dst = src;
        return 1;
    }
    // Cuts from src and not from the gray version, so the result keeps the source's bit depth.
    src.Crop(&dst, full);
    return 1;
}

// Keeps each factor-th pixel of each factor-th row without averaging. src itself is turned to gray
// on the way, so pass a copy if its colours are still needed.
int CAutoCropImage::ImageScaling(CRawImage& src, CRawImage& dst, int factor) {
    if (factor < 1) factor = 1;
    ToGray(src);
    if (!src.HasPixels() || src.m_nBitCount != 8) {
        dst.Unload();
        return 0;
    }
    const int w = src.m_nWidth / factor, h = src.m_nHeight / factor;
    if (!dst.Init(w, h, 8, 300)) return 0;
    for (int y = 0; y < h; ++y) {
        const unsigned char* in = src.m_lpRows[y * factor];
        unsigned char* out = dst.m_lpRows[y];
        for (int x = 0; x < w; ++x) out[x] = in[x * factor];
    }
    return 1;
}

void CAutoCropImage::binSmearingHorz(CRawImage& image, tagRECT rect, int length) {
    // The conversion comes first in this test, so the image can end up binary even when an empty
    // rectangle or a length below 2 leaves nothing to smear.
    if (!MakeBinary(image) || !ClampRect(image, rect) || length < 2) return;
    RowScratch scratch(rect.right - rect.left, length);
    for (int y = rect.top; y < rect.bottom; ++y)
        SmearRow(image.m_lpRows[y], image.m_nLineBytes, rect.left, rect.right, length, scratch);
}

void CAutoCropImage::binSmearingVert(CRawImage& image, tagRECT rect, int length) {
    if (!MakeBinary(image) || !ClampRect(image, rect) || length < 2) return;
    const int b0 = rect.left >> 3, b1 = (rect.right - 1) >> 3, nb = b1 - b0 + 1;
    const size_t words = static_cast<size_t>((nb + 7) / 8);
    // Two sliding passes each shorten the band by length - 1 rows, which the padding makes up for:
    // 100 rows with length 20 become 138, then 119, then 100 again, so row r of keep is row
    // rect.top + r of the image.
    const int rows = rect.bottom - rect.top, pad = length - 1, padded = rows + 2 * pad;
    // White masks of the band, 8 bytes to a word (the order inside a word
    // does not matter: columns never mix), with white rows above and below.
    std::vector<uint64_t> white(static_cast<size_t>(padded) * words, ~0ull);
    for (int r = 0; r < rows; ++r) {
        uint64_t* out = &white[static_cast<size_t>(r + pad) * words];
        std::memcpy(out, image.m_lpRows[rect.top + r] + b0, static_cast<size_t>(nb));
        // Inverts to 1 for white. Bytes past nb in the last word hold no pixels of the band; the
        // write-back loop stops before them.
        for (size_t k = 0; k < words; ++k) out[k] = ~out[k];
    }
    std::vector<uint64_t> windows, keep;
    // SlideRows spoils its input, so white and windows hold nothing usable after their pass.
    SlideRows(white, padded, words, length, true, windows);
    SlideRows(windows, padded - length + 1, words, length, false, keep);
    // The columns of the rectangle in the first and last byte.
    const uint8_t firstMask = static_cast<uint8_t>(0xFFu >> (rect.left & 7));
    // For right = 13 the last column is 12, bit 4 of its byte, and the mask 0xF8 keeps columns 8
    // to 12. When the band is one byte wide, both masks apply to that same byte.
    const uint8_t lastMask = static_cast<uint8_t>(0xFFu << (7 - ((rect.right - 1) & 7)));
    std::vector<uint8_t> fill(words * 8);
    for (int r = 0; r < rows; ++r) {
        const uint64_t* k = &keep[static_cast<size_t>(r) * words];
        for (size_t i = 0; i < words; ++i) {
            const uint64_t f = ~k[i];
            std::memcpy(&fill[8 * i], &f, 8);
        }
        fill[0] &= firstMask;
        fill[static_cast<size_t>(nb - 1)] &= lastMask;
        unsigned char* out = image.m_lpRows[rect.top + r] + b0;
        for (int i = 0; i < nb; ++i) out[i] = static_cast<unsigned char>(out[i] | fill[static_cast<size_t>(i)]);
    }
}

// Whitens black runs shorter than length, first down the columns and then along the rows of what
// is left. With length 4, a horizontal line three pixels thick goes in the first pass. A run is
// judged only when a white pixel ends it, so one that reaches the rectangle's bottom or right edge
// stays.
void CAutoCropImage::binRemoveSmallRun(CRawImage& image, tagRECT rect, int length) {
    if (!MakeBinary(image) || !ClampRect(image, rect)) return;
    unsigned char** rows = image.m_lpRows;
    for (int x = rect.left; x < rect.right; ++x) {
        int start = -1;
        for (int y = rect.top; y < rect.bottom; ++y) {
            if (pxbits::Black(rows[y], x)) {
                if (start < 0) start = y;
                continue;
            }
            if (start >= 0 && y - start < length)
                for (int k = start; k < y; ++k) pxbits::SetWhite(rows[k], x);
            start = -1;
        }
    }
    for (int y = rect.top; y < rect.bottom; ++y) {
        unsigned char* row = rows[y];
        int start = -1;
        for (int x = rect.left; x < rect.right; ++x) {
            if (pxbits::Black(row, x)) {
                if (start < 0) start = x;
                continue;
            }
            if (start >= 0 && x - start < length)
                for (int k = start; k < x; ++k) pxbits::SetWhite(row, k);
            start = -1;
        }
    }
}

namespace {

// Black counts per line; the counts and maxIndex are numbered from the first projected line, not
// from the image edge.
struct Projection {
    std::vector<int> counts;
    int max = 0;
    int maxIndex = 0;
};

// Counts black pixels per row, or per column when perRow is false, using only the band across the
// line. Fewer than 5 lines or a band under 5 pixels gives 0 with empty counts. The first line wins
// when two share the maximum.
int Project(unsigned char** rows, bool perRow, int bandFrom, int bandTo, int first, int last, int& max,
            int& maxIndex, std::vector<int>& counts) {
    counts.clear();
    max = 0;
    maxIndex = 0;
    if (!rows || last - first < 5 || bandTo - bandFrom < 5) return 0;
    counts.assign(static_cast<size_t>(last - first), 0);
    for (int line = first; line < last; ++line) {
        int n = 0;
        for (int p = bandFrom; p < bandTo; ++p)
            n += perRow ? pxbits::Black(rows[line], p) : pxbits::Black(rows[p], line);
        counts[static_cast<size_t>(line - first)] = n;
        if (n > max) {
            max = n;
            maxIndex = line - first;
        }
    }
    return 1;
}

// Counts less the share of the largest (3/4 for `threeQuarters`, else 4/5),
// below 1 cut to 0.
void Subtract(std::vector<int>& counts, int max, bool threeQuarters) {
    // Divides before multiplying, so the cut rounds down: max 100 gives 75 or 80, max 7 gives 3 or
    // 4. With a cut of 75, a count of 90 becomes 15 and one of 75 becomes 0.
    const int cut = threeQuarters ? (max / 4) * 3 : (max / 5) * 4;
    for (int& c : counts) c = c - cut < 1 ? 0 : c - cut;
}

// Visits the lines from `from` toward `to` (inclusive, step +1 or -1);
// a run ends at a line of count 0, which is noted; a run longer than
// `stopRun` ends the scan. The last noted line, 0 when none; lastRun the
// length of the run it ended.
int ScanRuns(const std::vector<int>& counts, int from, int to, int stopRun, int& lastRun) {
    lastRun = 0;
    int noted = 0, run = 0;
    const int step = from <= to ? 1 : -1;
    const int n = static_cast<int>(counts.size());
    for (int i = from; step > 0 ? i <= to : i >= to; i += step) {
        if (i < 0 || i >= n) break;
        if (counts[static_cast<size_t>(i)] >= 1) {
            ++run;
            continue;
        }
        if (run > 0) {
            noted = i;
            lastRun = run;
            if (run > stopRun) break;
        }
        run = 0;
    }
    return noted;
}

}  // namespace

// The band is a range of columns here and the lines are rows; VprojectCount swaps the two.
int CAutoCropImage::HprojectCount(unsigned char** rows, int bandFrom, int bandTo, int first, int last, int& max,
                                  int& maxIndex, std::vector<int>& counts) {
    return Project(rows, true, bandFrom, bandTo, first, last, max, maxIndex, counts);
}

int CAutoCropImage::VprojectCount(unsigned char** rows, int bandFrom, int bandTo, int first, int last, int& max,
                                  int& maxIndex, std::vector<int>& counts) {
    return Project(rows, false, bandFrom, bandTo, first, last, max, maxIndex, counts);
}

// Looks for the left side in the left third, counting only the middle half of the height so that
// corners do not matter. Column numbers are those of the half-size image.
int CAutoCropImage::FindLeftPos(CRawImage* image, long& position) {
    if (!image || image->m_nBitCount != 1) return 0;
    const int W = image->m_nWidth, H = image->m_nHeight;
    Projection p;
    if (!VprojectCount(image->m_lpRows, H / 4, 3 * (H / 4), 0, W / 3, p.max, p.maxIndex, p.counts)) return 0;
    // Needs a column that is black over about three quarters of the band: H = 400 gives a band of
    // 200 rows and a minimum of 150.
    if (p.max < ((3 * (H / 4) - H / 4) / 4) * 3) return 0;
    Subtract(p.counts, p.max, true);
    int lastRun = 0;
    // Scans from the inside toward the left edge, so the noted column is the first empty one
    // outside the block. Black columns 40 to 60 give 39, and their run of 21 ends the scan.
    const int pos = ScanRuns(p.counts, W / 3 - 1, 1, 13, lastRun);
    // A position within 4 pixels of the edge or a run under 5 columns fails the search, and with
    // it the whole of binGetEdges.
    if (!(pos > 4 && lastRun > 4)) return 0;
    position = pos;
    return 1;
}

int CAutoCropImage::FindTopPos(CRawImage* image, long& position) {
    if (!image || image->m_nBitCount != 1) return 0;
    const int W = image->m_nWidth, H = image->m_nHeight;
    Projection p;
    if (!HprojectCount(image->m_lpRows, W / 4, 3 * (W / 4), 0, H / 3, p.max, p.maxIndex, p.counts)) return 0;
    if (p.max < ((3 * (W / 4) - W / 4) / 4) * 3) return 0;
    // Cuts at four fifths, where the left side uses three quarters, so fewer rows survive as part
    // of a run.
    Subtract(p.counts, p.max, false);
    int lastRun = 0;
    const int pos = ScanRuns(p.counts, H / 3 - 1, 1, 13, lastRun);
    if (!(pos > 9 && lastRun > 4)) return 0;
    position = pos;
    return 1;
}

int CAutoCropImage::FindRightPos(CRawImage* image, long& position) {
    if (!image || image->m_nBitCount != 1) return 0;
    const int W = image->m_nWidth, H = image->m_nHeight;
    const int first = 2 * (W / 3);
    Projection p;
    if (!VprojectCount(image->m_lpRows, H / 4, 3 * (H / 4), first, W, p.max, p.maxIndex, p.counts)) return 0;
    if (p.max < ((3 * (H / 4) - H / 4) / 4) * 3) return 0;
    Subtract(p.counts, p.max, false);
    int lastRun = 0;
    // ScanRuns answers relative to the strip, so first is added. When it notes nothing, pos equals
    // first and looks plausible; the lastRun test is what turns that case away.
    const int pos = first + ScanRuns(p.counts, 0, W - 1 - first, 13, lastRun);
    if (!(W - pos > 4 && lastRun > 4)) return 0;
    position = pos;
    return 1;
}

int CAutoCropImage::FindBottomPos(CRawImage* image, long& position) {
    if (!image || image->m_nBitCount != 1) return 0;
    const int W = image->m_nWidth, H = image->m_nHeight;
    const int first = 2 * (H / 3);
    Projection p;
    if (!HprojectCount(image->m_lpRows, W / 4, 3 * (W / 4), first, H, p.max, p.maxIndex, p.counts)) return 0;
    if (p.max < ((3 * (W / 4) - W / 4) / 4) * 3) return 0;
    Subtract(p.counts, p.max, false);
    int lastRun = 0;
    const int pos = first + ScanRuns(p.counts, 0, H - 1 - first, 13, lastRun);
    // Top and bottom ask for more than 9 pixels to the image edge, left and right for more than 4.
    if (!(H - pos > 9 && lastRun > 4)) return 0;
    position = pos;
    return 1;
}

int CAutoCropImage::binGetEdges(CRawImage& half, tagRECT& rect) {
    CRawImage smeared = half;
    const tagRECT all = {0, 0, half.m_nWidth, half.m_nHeight};
    // Fills gaps under 20 pixels along the rows, then down the columns of that result, so lines of
    // text grow into solid blocks. The first call also turns the copy into a 1-bit image.
    binSmearingHorz(smeared, all, 20);
    binSmearingVert(smeared, all, 20);
    long left = 0, top = 0, right = 0, bottom = 0;
    // The tests stop at the first side that fails, and rect is then left as the caller set it.
    if (!FindLeftPos(&smeared, left) || !FindTopPos(&smeared, top) || !FindRightPos(&smeared, right) ||
        !FindBottomPos(&smeared, bottom))
        return 0;
    rect = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom)};
    return 1;
}

// Searches each side in the outer third of the image nearest to it. Right and bottom are strip
// positions, so the strip's start is added: for W = 300, position 60 in the right strip means
// column 260.
int CAutoCropImage::grayGetEdges(CRawImage& half, tagRECT& rect) {
    const int W = half.m_nWidth, H = half.m_nHeight;
    CRawImage strip;
    half.Crop(&strip, tagRECT{0, 0, W / 3, H});
    const int left = GetBoundaryPos(strip, 1, 0.2, 0.75, 0.92);
    half.Crop(&strip, tagRECT{0, 0, W, H / 3});
    const int top = GetBoundaryPos(strip, 2, 0.2, 0.75, 0.94);
    half.Crop(&strip, tagRECT{2 * (W / 3), 0, W, H});
    const int right = 2 * (W / 3) + GetBoundaryPos(strip, 3, 0.2, 0.75, 0.94);
    half.Crop(&strip, tagRECT{0, 2 * (H / 3), W, H});
    const int bottom = 2 * (H / 3) + GetBoundaryPos(strip, 4, 0.2, 0.75, 0.93);
    rect = {left, top, right, bottom};
    return 1;
}

// side is 1 for left, 2 for top, 3 for right and 4 for bottom; it selects the line direction, the
// cut and the scan direction. The result is relative to the strip, and 0 also stands for nothing
// found.
int CAutoCropImage::GetBoundaryPos(CRawImage& strip, int side, double sigma, double lowRatio, double highRatio) {
    if (!strip.HasPixels()) return 0;
    CRawImage edges;
    CCanyEdge().CannyFilter(strip, edges, sigma, lowRatio, highRatio);
    if (!edges.HasPixels()) return 0;
    const tagRECT all = {0, 0, edges.m_nWidth, edges.m_nHeight};
    const bool columns = side == 1 || side == 3;
    // The wide smear of 33 runs across the boundary to join nearby edge lines into a block, and
    // the short one of 10 then closes gaps along it.
    if (columns) {
        binSmearingHorz(edges, all, 33);
        binSmearingVert(edges, all, 10);
    } else {
        binSmearingVert(edges, all, 33);
        binSmearingHorz(edges, all, 10);
    }
    binRemoveSmallRun(edges, all, 4);
    // The smearing converts its image to 1-bit; if that did not work, the pixel tests below would
    // misread the rows.
    if (edges.m_nBitCount != 1) return 0;
    const int lines = columns ? edges.m_nWidth : edges.m_nHeight;
    const int across = columns ? edges.m_nHeight : edges.m_nWidth;
    std::vector<int> counts(static_cast<size_t>(lines), 0);
    int max = 0;
    for (int i = 0; i < lines; ++i) {
        int n = 0;
        for (int j = 0; j < across; ++j)
            n += columns ? pxbits::Black(edges.m_lpRows[j], i) : pxbits::Black(edges.m_lpRows[i], j);
        counts[static_cast<size_t>(i)] = n;
        max = std::max(max, n);
    }
    // As in the binary search, the left side is cut at three quarters and the others at four
    // fifths.
    Subtract(counts, max, side == 1);
    int lastRun = 0;
    // Both scans run from the inside outward: left and top start at the strip's far end, right and
    // bottom at its beginning.
    if (side == 1 || side == 2) return ScanRuns(counts, lines - 1, 1, 15, lastRun);
    return ScanRuns(counts, 0, lines - 1, 15, lastRun);
}

}  // namespace libPelvarodinex
