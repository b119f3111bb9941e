// Joining, thumbnails, mirroring and flood fill.
#include <cstring>
#include <vector>

#include "image/core/BitPixels.h"
#include "image/ops/Cropper.h"
#include "image/core/OperatorRule.h"
#include "image/core/OpsVector.h"

namespace {



}  // namespace

// ---- joining ----

int CCombinate::Combinate(CRawImage* second, CRawImage* result, int mode) {
    CRawImage* first = m_pSrcImage;
    if (!first || !second || !result || first->IsEmpty() || second->IsEmpty()) return 0;
    if (first->m_nBitCount != second->m_nBitCount) return 0;
    // A mode other than 0 or 1 returns 1 with result untouched. After that only the edges that
    // touch have to agree: the widths in mode 0, the heights in mode 1.
    if (mode != 0 && mode != 1) return 1;
    if (mode == 0 && first->m_nWidth != second->m_nWidth) return 0;
    if (mode == 1 && first->m_nHeight != second->m_nHeight) return 0;
    if (result == first || result == second) {
        // The result may not overwrite an input before it is read.
        CRawImage a(*first), b(*second);
        // Both inputs are now separate from result, so the inner call skips this branch and the
        // recursion ends after one level.
        CCombinate inner(&a);
        return inner.Combinate(&b, result, mode);
    }
    // The sum is formed in 64 bits because two int sizes can exceed the int range that Init takes:
    // 1500000000 + 1500000000 is 3000000000, which the next test turns away.
    const int64_t w = mode == 0 ? first->m_nWidth : static_cast<int64_t>(first->m_nWidth) + second->m_nWidth;
    const int64_t h = mode == 0 ? static_cast<int64_t>(first->m_nHeight) + second->m_nHeight : first->m_nHeight;
    if (w > INT32_MAX || h > INT32_MAX) return 0;
    if (!result->Init(static_cast<int>(w), static_cast<int>(h), first->m_nBitCount, first->m_nXDpi)) return 0;
    result->Paste(first, tagPOINT{0, 0});
    // The second image starts where the first ends. A 100 x 40 image above a 100 x 60 one makes a
    // 100 x 100 result, with the second pasted at (0, 40).
    result->Paste(second, mode == 0 ? tagPOINT{0, first->m_nHeight} : tagPOINT{first->m_nWidth, 0});
    return 1;
}

int CRawImage::Combinate(CRawImage* second, CRawImage* result, int mode) {
    CCombinate op(this);
    return op.Combinate(second, result, mode);
}

// ---- thumbnails ----

int CCreatThumbImage::ProcessTo(CRawImage* destination) {
    CRawImage* src = m_pSrcImage;
    if (!src || !destination || !src->HasPixels()) return 0;
    if (m_nCx <= 0 || m_nCy <= 0) return 0;
    // The smaller ratio wins so that both sides fit. For 1000 x 800 into 100 x 100, sx is 0.1 and
    // sy 0.125, so scale is 0.1, step and block are 10 and the result is 100 x 80.
    const float sx = static_cast<float>(m_nCx) / static_cast<float>(src->m_nWidth);
    const float sy = static_cast<float>(m_nCy) / static_cast<float>(src->m_nHeight);
    const float scale = sx < sy ? sx : sy;
    const float step = 1.0f / scale;
    const int block = static_cast<int>(step);
    // A target larger than the source: no block to average.
    if (block < 1) return 0;
    const int outW = static_cast<int>(static_cast<float>(src->m_nWidth) * scale);
    const int outH = static_cast<int>(static_cast<float>(src->m_nHeight) * scale);
    // A 1-bit source is read as gray from a copy; the caller's image stays.
    CRawImage gray;
    const CRawImage* from = src;
    if (src->m_nBitCount == 1) {
        if (!src->BinToGray(&gray)) return 0;
        from = &gray;
    }
    // An in-place call works from a copy because Init replaces the image that is still to be read.
    // A 1-bit source enters the inner call already converted, since the copy is taken after the
    // gray step.
    if (destination == src) {
        CRawImage copy(*from);
        CCreatThumbImage inner(&copy);
        inner.SetSize(tagSIZE{m_nCx, m_nCy});
        return inner.ProcessTo(destination);
    }
    const int bits = from->m_nBitCount;
    if (bits != 8 && bits != 24) return 0;
    if (!destination->Init(outW, outH, bits, from->m_nXDpi)) return 0;
    const int ch = bits / 8;
    const int w = from->m_nWidth, h = from->m_nHeight;
    for (int i = 0; i < outH; ++i) {
        int r0 = static_cast<int>(static_cast<float>(i) * step);
        int r1 = r0 + block;
        // A block that starts close to the bottom is cut there, so no row pointer beyond the last
        // is read; c1 is cut the same way at the right edge.
        if (r1 > h) r1 = h;
        unsigned char* out = destination->m_lpRows[i];
        for (int j = 0; j < outW; ++j) {
            int c0 = static_cast<int>(static_cast<float>(j) * step);
            int c1 = c0 + block;
            if (c1 > w) c1 = w;
            for (int c = 0; c < ch; ++c) {
                int64_t sum = 0;
                for (int r = r0; r < r1; ++r) {
                    const unsigned char* p = from->m_lpRows[r];
                    for (int x = c0; x < c1; ++x) sum += p[ch * x + c];
                }
                // With step 10 the 100 samples of a block are divided by 100. The cap at 255 keeps
                // the cast to a byte in range.
                const float v = static_cast<float>(sum) / step / step;
                out[ch * j + c] = static_cast<unsigned char>(v >= 255.0f ? 255 : static_cast<int>(v));
            }
        }
    }
    // A failed stretch leaves the means as they are.
    destination->AdjustColor(nullptr, 0, 0, nullptr, 0);
    return 1;
}

int CCreatThumbImage::Process() {
    // The operator runs on the copy and writes into the source image, so the pixels read and the
    // pixels written belong to different images.
    return ProcessThroughCopy(m_pSrcImage, [&](CRawImage& copy, CRawImage* source) {
        return copy.CreatThumbImage(source, tagSIZE{m_nCx, m_nCy});
    });
}

int CRawImage::CreatThumbImage(CRawImage* destination, tagSIZE size) {
    CCreatThumbImage op(this);
    op.SetSize(size);
    return RunOperator(op, destination);
}

// ---- mirroring ----

namespace {

// Pixel k of out is pixel w - 1 - k of in, in fixed-length blocks the
// compiler vectorises.
template <int Channels>
PX_VECTOR_CLONES void MirrorRow(const unsigned char* __restrict in, unsigned char* __restrict out, int w) {
    // Blocks are taken from the right end of in while out fills from the left. With w = 10 and a
    // block of 4, the first turn reads pixels 6 to 9, the second 2 to 5, and the tail loop copies
    // pixels 1 and 0 to places 8 and 9. The __restrict rows must not overlap.
    int k = 0;
    for (; k + kPxVectorBlock <= w; k += kPxVectorBlock) {
        const unsigned char* p = in + Channels * (w - k - kPxVectorBlock);
        unsigned char* o = out + Channels * k;
        for (int i = 0; i < kPxVectorBlock; ++i)
            for (int c = 0; c < Channels; ++c) o[Channels * i + c] = p[Channels * (kPxVectorBlock - 1 - i) + c];
    }
    for (; k < w; ++k)
        for (int c = 0; c < Channels; ++c) out[Channels * k + c] = in[Channels * (w - 1 - k) + c];
}

}  // namespace

int CFlipHorizon::ProcessTo(CRawImage* destination) {
    CRawImage* src = m_pSrcImage;
    if (!src || src->IsEmpty() || !destination) return 0;
    // Mirroring within one buffer would overwrite pixels before they are read, so an in-place call
    // goes through a copy.
    if (destination == src) return RunFromCopy(*src, destination, &CRawImage::FlipHori);
    // Byte rows are written whole; 1-bit rows only get their black pixels.
    const bool bytes = src->m_nBitCount == 8 || src->m_nBitCount == 24;
    if (!(bytes ? destination->InitForOverwrite(src->m_nWidth, src->m_nHeight, src->m_nBitCount, src->m_nXDpi)
                : destination->Init(src->m_nWidth, src->m_nHeight, src->m_nBitCount, src->m_nXDpi)))
        return 0;
    const int w = src->m_nWidth;
    for (int y = 0; y < src->m_nHeight; ++y) {
        const unsigned char* s = src->m_lpRows[y];
        unsigned char* o = destination->m_lpRows[y];
        if (src->m_nBitCount == 8) {
            MirrorRow<1>(s, o, w);
        } else if (src->m_nBitCount == 24) {
            MirrorRow<3>(s, o, w);
        } else {
            for (int k = 0; k < w; ++k)
                if (pxbits::Black(s, w - 1 - k)) pxbits::Put(o, k, true);
        }
    }
    return 1;
}

int CFlipHorizon::Process() { return ProcessThroughCopy(m_pSrcImage, &CRawImage::FlipHori); }

int CRawImage::FlipHori(CRawImage* destination) {
    CFlipHorizon op(this);
    return RunOperator(op, destination);
}

int CFlipVert::ProcessTo(CRawImage* destination) {
    CRawImage* src = m_pSrcImage;
    if (!src || src->IsEmpty() || !destination) return 0;
    if (destination == src) return RunFromCopy(*src, destination, &CRawImage::FlipVert);
    if (!destination->Init(src->m_nWidth, src->m_nHeight, src->m_nBitCount, src->m_nXDpi)) return 0;
    const int h = src->m_nHeight;
    const int w = src->m_nWidth;
    // Whole rows: the pixels of every depth keep their order within a row.
    size_t bytes = 0;
    if (src->m_nBitCount == 8 || src->m_nBitCount == 24)
        bytes = static_cast<size_t>(w) * static_cast<size_t>(src->m_nBitCount / 8);
    for (int k = 0; k < h; ++k) {
        const unsigned char* s = src->m_lpRows[h - 1 - k];
        unsigned char* o = destination->m_lpRows[k];
        // A bytes of 0 stands for depths without whole-byte pixels. Their black pixels are put one
        // by one, which relies on Init having left the rows white.
        if (bytes) {
            std::memcpy(o, s, bytes);
        } else {
            for (int x = 0; x < w; ++x)
                if (pxbits::Black(s, x)) pxbits::Put(o, x, true);
        }
    }
    return 1;
}

int CFlipVert::Process() { return ProcessThroughCopy(m_pSrcImage, &CRawImage::FlipVert); }

int CRawImage::FlipVert(CRawImage* destination) {
    CFlipVert op(this);
    return RunOperator(op, destination);
}

// ---- flood fill ----

namespace {

// Sets pixels [x0, x1] of a row: whole bytes at once, the edges bit by bit.
void FillSpan(unsigned char* row, int x0, int x1, bool black) {
    // For x0 = 5 and x1 = 26, bits 5 to 7 are put singly, then two whole bytes cover 8 to 23, and
    // 24 to 26 are put singly again. Bits of neighbouring pixels in the edge bytes stay as they
    // are.
    int x = x0;
    for (; x <= x1 && (x & 7); ++x) pxbits::Put(row, x, black);
    if (x + 7 <= x1) {
        const int bytes = (x1 + 1 - x) >> 3;
        std::memset(row + (x >> 3), black ? 0xFF : 0x00, static_cast<size_t>(bytes));
        x += bytes << 3;
    }
    for (; x <= x1; ++x) pxbits::Put(row, x, black);
}

}  // namespace

// Fills in place, one horizontal run at a time. A popped point is widened to its whole run, the
// run is filled, and the rows above and below are searched for further runs to push. The explicit
// stack keeps a large region from exhausting the call stack.
int CFillBin2BlockColor::FillBin2BlockColor(tagPOINT seed, int colour, int eightConnected) {
    CRawImage* img = m_pSrcImage;
    if (!img || img->IsEmpty() || img->m_nBitCount != 1) return 0;
    const int w = img->m_nWidth, h = img->m_nHeight;
    if (seed.x < 0 || seed.y < 0 || seed.x >= w || seed.y >= h) return 0;
    const bool fill = colour != 0;
    const bool from = pxbits::Black(img->m_lpRows[seed.y], seed.x);
    // The fill depends on this test: filled pixels are recognised by no longer having the old
    // colour, so with equal colours the loop would never end.
    if (from == fill) return 0;
    std::vector<tagPOINT> stack;
    stack.push_back(seed);
    while (!stack.empty()) {
        const tagPOINT p = stack.back();
        stack.pop_back();
        unsigned char* row = img->m_lpRows[p.y];
        if (pxbits::Black(row, p.x) != from) continue;  // filled since it was pushed
        int x0 = p.x, x1 = p.x;
        while (x0 > 0 && pxbits::Black(row, x0 - 1) == from) --x0;
        while (x1 < w - 1 && pxbits::Black(row, x1 + 1) == from) ++x1;
        FillSpan(row, x0, x1, fill);
        int lo = x0, hi = x1;
        // Diagonal neighbours count here, so the search in the adjacent rows reaches one pixel
        // beyond each end of the run, within the image.
        if (eightConnected) {
            if (lo > 0) --lo;
            if (hi < w - 1) ++hi;
        }
        for (int ny : {p.y - 1, p.y + 1}) {
            if (ny < 0 || ny >= h) continue;
            const unsigned char* nrow = img->m_lpRows[ny];
            for (int x = lo; x <= hi; ++x) {
                // One point per run is enough, because popping it widens the run in both
                // directions, even beyond lo and hi. If the filled span is 4 to 9 and the next row
                // matches at 2 to 5 and at 8, the points 5 and 8 are pushed, and popping 5 fills 2
                // to 5.
                if (pxbits::Black(nrow, x) != from) continue;
                while (x < hi && pxbits::Black(nrow, x + 1) == from) ++x;
                stack.push_back(tagPOINT{x, ny});
            }
        }
    }
    return 1;
}

int CRawImage::FillBin2BlockColor(tagPOINT seed, int colour, int eightConnected) {
    CFillBin2BlockColor op(this);
    // The operator's result is dropped: callers get 1 even when nothing was filled.
    op.FillBin2BlockColor(seed, colour, eightConnected);
    return 1;
}
