/*
 * Cuts a rectangle out of an image, pastes one image into another at a point, and blanks the
 * inside or the outside of a rectangle. The CRawImage methods build a local operator, give it the
 * geometry and then run it, so the setters come before the run methods that read their values.
 * Crop and paste share one bit copier for 1-bit rows and use plain byte copies for 8 and 24 bits.
 * Right and bottom are exclusive when cropping or keeping the inside, but inclusive when filling
 * it.
 */
#include "image/ops/Cropper.h"
#include "image/core/BitPixels.h"
#include "image/core/OperatorRule.h"

#include <cstring>

namespace {



// Copies `count` 1-bit pixels from column sx of src to column dx of dst.
void CopyBits(const unsigned char* src, int srcBytes, int sx, unsigned char* dst, int dx, int count) {
    if (count <= 0) return;
    // Only the target has to be aligned here; the source may start at any bit. Pixel 0 of a byte
    // is its top bit, so with sx = 3 the first output byte is src[0] << 3 joined with src[1] >> 5,
    // which is pixels 3 to 10.
    if ((dx & 7) == 0) {
        // Byte-aligned target: assemble whole bytes from two source bytes.
        const int sh = sx & 7;
        const int s0 = sx >> 3;
        const int whole = count >> 3;
        unsigned char* out = dst + (dx >> 3);
        if (sh == 0) {
            std::memmove(out, src + s0, static_cast<size_t>(whole));
        } else {
            for (int k = 0; k < whole; ++k) {
                const int idx = s0 + k;
                // The last source byte has no right neighbour, so zero bits are shifted in instead
                // of reading past the row.
                const unsigned lo = idx + 1 < srcBytes ? src[idx + 1] : 0;
                out[k] = static_cast<unsigned char>((src[idx] << sh) | (lo >> (8 - sh)));
            }
        }
        // The remaining count % 8 pixels go one by one, which leaves the other bits of the last
        // target byte as they were.
        for (int i = whole << 3; i < count; ++i) pxbits::Put(dst, dx + i, pxbits::Black(src, sx + i));
        return;
    }
    for (int i = 0; i < count; ++i) pxbits::Put(dst, dx + i, pxbits::Black(src, sx + i));
}

}  // namespace

// ---- crop ----

void CCropper::SetRect(tagRECT rect) {
    m_nLeft = rect.left;
    m_nTop = rect.top;
    m_nRight = rect.right;
    m_nBottom = rect.bottom;
}

int CCropper::ProcessTo(CRawImage* destination) {
    CRawImage* src = m_pSrcImage;
    if (!src || src->IsEmpty() || !destination) return 0;
    // Initialising the destination would discard the pixels still to be read, so the crop runs
    // from a copy when both are the same image.
    if (destination == src) return RunFromCopy(*src, [&](CRawImage& copy) {
        return copy.Crop(destination, tagRECT{m_nLeft, m_nTop, m_nRight, m_nBottom});
    });
    // The clamped edges are stored back in the members, so a later run on this operator starts
    // from them. On an image 100 wide, left -5 and right 120 become 0 and 100.
    if (m_nLeft < 0) m_nLeft = 0;
    if (m_nTop < 0) m_nTop = 0;
    if (m_nRight > src->m_nWidth) m_nRight = src->m_nWidth;
    if (m_nBottom > src->m_nHeight) m_nBottom = src->m_nHeight;
    if (m_nRight < m_nLeft || m_nBottom < m_nTop) return 0;
    destination->m_nLightType = src->m_nLightType;
    const int w = m_nRight - m_nLeft;
    const int h = m_nBottom - m_nTop;
    // Byte rows are copied whole, so their pixels need no clearing first.
    const bool bytes = src->m_nBitCount == 8 || src->m_nBitCount == 24;
    // A 1-bit row takes the other call because its last byte may be written only in part: a width
    // of 10 sets one whole byte and two bits of the next.
    if (!(bytes ? destination->InitForOverwrite(w, h, src->m_nBitCount, src->m_nXDpi)
                : destination->Init(w, h, src->m_nBitCount, src->m_nXDpi)))
        return 0;
    destination->m_nXDpi = src->m_nXDpi;
    destination->m_nYDpi = src->m_nXDpi;
    switch (src->m_nBitCount) {
    case 8:
    case 24: {
        const int bpp = src->m_nBitCount / 8;
        for (int y = 0; y < h; ++y)
            std::memcpy(destination->m_lpRows[y], src->m_lpRows[m_nTop + y] + bpp * m_nLeft,
                        static_cast<size_t>(bpp) * static_cast<size_t>(w));
        break;
    }
    case 1:
        for (int y = 0; y < h; ++y) {
            CopyBits(src->m_lpRows[m_nTop + y], src->m_nLineBytes, m_nLeft, destination->m_lpRows[y], 0, w);
        }
        break;
    default: break;
    }
    return 1;
}

int CCropper::Process() {
    return ProcessThroughCopy(m_pSrcImage, [&](CRawImage& copy, CRawImage* source) {
        return copy.Crop(source, tagRECT{m_nLeft, m_nTop, m_nRight, m_nBottom});
    });
}

int CRawImage::Crop(CRawImage* destination, tagRECT rect) {
    CCropper op(this);
    op.SetRect(rect);
    return RunOperator(op, destination);
}

// ---- paste ----

void CPaster::SetPoint(tagPOINT point) {
    m_nX = point.x;
    m_nY = point.y;
}

// The roles are turned round here: the operator's source image is the one written, and the
// argument is read. A missing or empty target gives 0; a piece that is missing, of another depth
// or wholly outside changes nothing and still gives 1.
int CPaster::ProcessTo(CRawImage* piece) {
    CRawImage* target = m_pSrcImage;
    if (!target || target->IsEmpty()) return 0;
    if (!piece || piece->IsEmpty() || piece->m_nBitCount != target->m_nBitCount) return 1;
    const int bits = target->m_nBitCount;
    if (bits != 1 && bits != 8 && bits != 24) return 1;
    // Source and target rows could overlap, which memcpy does not allow and which would read
    // pixels already replaced. The second call gets a different address and so does not recurse
    // again.
    if (piece == target) {
        CRawImage copy(*piece);
        return ProcessTo(&copy);
    }
    // 64-bit sums keep point plus size from overflowing when the point lies near the limits of
    // int.
    const int64_t x = m_nX, y = m_nY;
    const int64_t x0 = x > 0 ? x : 0;
    const int64_t y0 = y > 0 ? y : 0;
    // A piece 50 wide at x = -10 on a target 30 wide gives x0 = 0 and x1 = 30, so 30 pixels are
    // copied starting at piece column x0 - x = 10.
    const int64_t x1 = x + piece->m_nWidth < target->m_nWidth ? x + piece->m_nWidth : target->m_nWidth;
    const int64_t y1 = y + piece->m_nHeight < target->m_nHeight ? y + piece->m_nHeight : target->m_nHeight;
    if (x0 >= x1 || y0 >= y1) return 1;
    const int count = static_cast<int>(x1 - x0);
    for (int64_t row = y0; row < y1; ++row) {
        const unsigned char* s = piece->m_lpRows[row - y];
        unsigned char* t = target->m_lpRows[row];
        if (bits == 1) {
            CopyBits(s, piece->m_nLineBytes, static_cast<int>(x0 - x), t, static_cast<int>(x0), count);
        } else {
            const int bpp = bits / 8;
            std::memcpy(t + bpp * x0, s + bpp * (x0 - x), static_cast<size_t>(bpp) * static_cast<size_t>(count));
        }
    }
    return 1;
}

int CRawImage::Paste(CRawImage* piece, tagPOINT point) {
    CPaster op(this);
    op.SetPoint(point);
    // The piece is an input, so it goes straight to ProcessTo and not through RunOperator, which
    // takes a destination.
    return op.ProcessTo(piece);
}

// ---- erase ----

void CEraseRect::SetRect(tagRECT rect) {
    m_nLeft = rect.left;
    m_nTop = rect.top;
    m_nRight = rect.right;
    m_nBottom = rect.bottom;
}

void CEraseRect::FillInside(CRawImage& image) const {
    const int w = image.m_nWidth, h = image.m_nHeight;
    int left = m_nLeft < 0 ? 0 : m_nLeft;
    int top = m_nTop < 0 ? 0 : m_nTop;
    int right = m_nRight > w - 1 ? w - 1 : m_nRight;
    int bottom = m_nBottom > h - 1 ? h - 1 : m_nBottom;
    // Reversed edges collapse to a single column or row at left or top. Those two are not limited
    // from above, hence the separate test that follows.
    if (right < left) right = left;
    if (bottom < top) bottom = top;
    if (left >= w || top >= h) return;
    const uint32_t c = m_nColor;
    if (image.m_nBitCount == 8) {
        // Colours are stored inverted, so colour 0 fills with 255. In 24-bit images the low byte
        // of the colour drives red and the third byte blue: 0x0000FF gives red 0, green 255, blue
        // 255.
        const unsigned char v = static_cast<unsigned char>(255 - (c & 0xFF));
        for (int y = top; y <= bottom; ++y) std::memset(image.m_lpRows[y] + left, v, static_cast<size_t>(right - left + 1));
    } else if (image.m_nBitCount == 24) {
        const unsigned char b = static_cast<unsigned char>(255 - ((c >> 16) & 0xFF));
        const unsigned char g = static_cast<unsigned char>(255 - ((c >> 8) & 0xFF));
        const unsigned char r = static_cast<unsigned char>(255 - (c & 0xFF));
        for (int y = top; y <= bottom; ++y) {
            unsigned char* p = image.m_lpRows[y] + 3 * left;
            for (int x = left; x <= right; ++x, p += 3) {
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
        }
    } else {
        const bool black = (c & 1) != 0;
        for (int y = top; y <= bottom; ++y) {
            unsigned char* p = image.m_lpRows[y];
            int x = left;
            // Single pixels up to a byte boundary, then whole bytes, then the rest. For columns 5
            // to 20 that is 5 to 7, the byte holding 8 to 15, and 16 to 20.
            for (; x <= right && (x & 7); ++x) pxbits::Put(p, x, black);
            for (; x + 7 <= right; x += 8) p[x >> 3] = black ? 0xFF : 0x00;
            for (; x <= right; ++x) pxbits::Put(p, x, black);
        }
    }
}

bool CEraseRect::KeepInside(const CRawImage& image, CRawImage& result) const {
    // Right and bottom exclusive, clamped to the image, so that a rectangle
    // reaching the last row or column keeps it.
    const int w = image.m_nWidth, h = image.m_nHeight;
    const int left = m_nLeft < 0 ? 0 : m_nLeft;
    const int top = m_nTop < 0 ? 0 : m_nTop;
    const int right = m_nRight > w ? w : m_nRight;
    const int bottom = m_nBottom > h ? h : m_nBottom;
    if (!result.Init(w, h, image.m_nBitCount, 300)) return false;
    result.m_nXDpi = 300;
    result.m_nYDpi = 300;
    result.m_nLightType = 1;
    // Bytes of 255 are white in 8-bit and 24-bit rows but eight black pixels in a 1-bit row, so
    // 1-bit images keep what Init set.
    if (image.m_nBitCount != 1)
        std::memset(result.m_lpBits, 255, static_cast<size_t>(result.m_nHeight) * static_cast<size_t>(result.m_nLineBytes));
    // The rectangle lands at its old position; an empty one leaves the whole result blank.
    if (left < right && top < bottom) result.CopyRegionFrom(image, tagRECT{left, top, right, bottom}, left, top);
    return true;
}

int CEraseRect::ProcessTo(CRawImage* destination) {
    CRawImage* src = m_pSrcImage;
    if (!src || src->IsEmpty() || !destination) return 0;
    // This has to precede Init, which would reset the very pixels to be kept.
    if (destination == src) {
        Process();
        return 1;
    }
    if (!destination->Init(src->m_nWidth, src->m_nHeight, src->m_nBitCount, src->m_nXDpi)) return 0;
    if (m_nSide != 0) {
        FillInside(*src);
        destination->Copy(src);
        return 1;
    }
    CRawImage result;
    if (KeepInside(*src, result)) destination->Copy(&result);
    return 1;
}

int CEraseRect::Process() {
    CRawImage* src = m_pSrcImage;
    if (!src || src->IsEmpty()) return 1;
    if (m_nSide != 0) {
        FillInside(*src);
        return 1;
    }
    // The result is built apart from the source, because the kept pixels are read from it until
    // the copy back.
    CRawImage result;
    if (KeepInside(*src, result)) src->Copy(&result);
    return 1;
}

int CRawImage::EraseRect(CRawImage* destination, tagRECT rect, unsigned long colour, int side) {
    CEraseRect op(this);
    op.SetRect(rect);
    op.SetColor(colour);
    op.SetSide(side);
    return RunOperator(op, destination);
}
