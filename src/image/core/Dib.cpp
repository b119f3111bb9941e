/*
 * Owns one raster image: a single pixel buffer plus a table of row pointers into it, built
 * together and freed together. The init and copy paths set the dimensions first and then allocate,
 * and a failed allocation leaves the image empty rather than half built. Loading and saving are
 * passed to an owned reader-writer object, with the file loads adding path and resolution
 * bookkeeping around it. Copies reuse the existing buffer when size and depth already match, so
 * row pointers can outlive a copy in that case but not an unload.
 */
#include "image/core/Dib.h"

#include <climits>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "image/core/BitPixels.h"
#include "image/io/DibReaderWriter.h"
#include "image/core/ImageText.h"
#include "util/Commanfunc.h"

namespace {

// Pixel buffers and row tables never exceed INT_MAX bytes: sizes come from
// file headers, and on 32-bit targets size_t is only 32 bits wide.
const int64_t kMaxBytes = INT_MAX;

// Rounds each row up to a multiple of 4 bytes. A 1-bit row of 33 pixels gives 64 / 32 * 4 = 8
// bytes, and a 24-bit row of 5 pixels gives 18 / 4 * 4 = 16. Other depths yield -1, which
// InitCleared turns into a refusal.
int64_t LineBytesFor(int64_t width, int bitCount) {
    switch (bitCount) {
    case 1: return (width + 31) / 32 * 4;
    case 8: return (width + 3) / 4 * 4;
    case 24: return (3 * width + 3) / 4 * 4;
    default: return -1;
    }
}

}  // namespace

CDib::CDib()
    : m_lpRows(nullptr),
      m_lpBits(nullptr),
      m_nWidth(0),
      m_nHeight(0),
      m_nBitCount(0),
      m_nLineBytes(0),
      m_nKind(1),
      m_bHasResolution(0),
      m_nXDpi(300),
      m_nYDpi(300),
      m_nLightType(LIGHT_VISIBLE),
      m_pReaderWriter(new CDibRWGeneral) {
    m_szPath[0] = 0;
}

// Delegating first gives the assignment null pointers to work on and this object its own
// reader-writer, which assignment never copies.
CDib::CDib(const CDib& source) : CDib() { *this = source; }

CDib::~CDib() {
    Unload();
    delete m_pReaderWriter;
}

// Kind, resolution, light type and path survive. Nulling the pointers makes a second call
// harmless.
void CDib::Unload() {
    delete[] m_lpRows;
    delete[] m_lpBits;
    m_lpRows = nullptr;
    m_lpBits = nullptr;
    m_nWidth = 0;
    m_nHeight = 0;
    m_nBitCount = 0;
    m_nLineBytes = 0;
}

// Takes the pixels without copying them. The swap hands this image's old buffers to the other
// object, whose Unload then frees them; without the self test that Unload would destroy the pixels
// being kept. The path stays with its owner.
void CDib::AdoptPixels(CDib& from) {
    if (&from == this) return;
    std::swap(m_lpRows, from.m_lpRows);
    std::swap(m_lpBits, from.m_lpBits);
    m_nWidth = from.m_nWidth;
    m_nHeight = from.m_nHeight;
    m_nBitCount = from.m_nBitCount;
    m_nLineBytes = from.m_nLineBytes;
    m_nKind = from.m_nKind;
    m_nXDpi = from.m_nXDpi;
    m_nYDpi = from.m_nYDpi;
    m_nLightType = from.m_nLightType;
    from.Unload();
}

// A zero-sized image that was initialised is not empty, because a zero-length new still returns a
// non-null pointer.
bool CDib::IsEmpty() const { return m_lpRows == nullptr || m_lpBits == nullptr; }

bool CDib::RowsInOneBuffer() const {
    if (IsEmpty()) return false;
    const size_t line = static_cast<size_t>(m_nLineBytes);
    for (int32_t r = 0; r < m_nHeight; ++r)
        if (m_lpRows[r] != m_lpBits + static_cast<size_t>(r) * line) return false;
    return true;
}

bool CDib::HasInitLayout() const {
    return m_nKind == 1 && m_nLineBytes == LineBytesFor(m_nWidth, m_nBitCount) && RowsInOneBuffer();
}

// Expects m_nHeight to be set and both pointers to be null already, since it overwrites them
// without freeing. After a 0 the callers unload to reset the dimensions.
int CDib::Allocate(int64_t lineBytes, int64_t bufferBytes, bool clear) {
    const int64_t rowTableBytes = static_cast<int64_t>(m_nHeight) * static_cast<int64_t>(sizeof(unsigned char*));
    if (lineBytes < 0 || lineBytes > kMaxBytes || bufferBytes < 0 || bufferBytes > kMaxBytes ||
        rowTableBytes > kMaxBytes) {
        return 0;
    }
    m_nLineBytes = static_cast<int32_t>(lineBytes);
    m_lpBits = new (std::nothrow) unsigned char[static_cast<size_t>(bufferBytes)];
    m_lpRows = new (std::nothrow) unsigned char*[static_cast<size_t>(m_nHeight)];
    if (!m_lpBits || !m_lpRows) {
        delete[] m_lpBits;
        delete[] m_lpRows;
        m_lpBits = nullptr;
        m_lpRows = nullptr;
        return 0;
    }
    if (clear) std::memset(m_lpBits, 0, static_cast<size_t>(bufferBytes));
    for (int32_t r = 0; r < m_nHeight; ++r) m_lpRows[r] = m_lpBits + static_cast<size_t>(r) * static_cast<size_t>(lineBytes);
    return 1;
}

int CDib::Init(int width, int height, int bitCount, int dpi) { return InitCleared(width, height, bitCount, dpi, true); }

// Pixels hold leftover or uninitialised values until the caller writes them; only the padding is
// defined.
int CDib::InitForOverwrite(int width, int height, int bitCount, int dpi) {
    if (!InitCleared(width, height, bitCount, dpi, false)) return 0;
    ClearPadding();
    return 1;
}

void CDib::ClearPadding() {
    if (IsEmpty()) return;
    // Bytes touched by pixels, rounded up: a 1-bit row of 33 pixels uses 40 / 8 = 5 of its 8
    // bytes, so bytes 5 to 7 are zeroed.
    const int64_t used = (static_cast<int64_t>(m_nWidth) * m_nBitCount + 7) / 8;
    if (used >= m_nLineBytes) return;
    for (int32_t r = 0; r < m_nHeight; ++r)
        std::memset(m_lpRows[r] + used, 0, static_cast<size_t>(m_nLineBytes - used));
}

int CDib::InitCleared(int width, int height, int bitCount, int dpi, bool clear) {
    // On a match the buffer stays in place and the resolution is not updated.
    if (!IsEmpty() && m_nWidth == width && m_nHeight == height && m_nBitCount == bitCount) {
        if (clear) std::memset(m_lpBits, 0, static_cast<size_t>(m_nHeight) * static_cast<size_t>(m_nLineBytes));
        return 1;
    }
    Unload();
    m_nKind = 1;
    const int64_t lineBytes = LineBytesFor(width, bitCount);
    // Refused before the buffer size is multiplied out: caller sizes near
    // the int limits would overflow it.
    if (width < 0 || height < 0 || lineBytes < 0 || lineBytes > kMaxBytes) return 0;
    m_nWidth = width;
    m_nHeight = height;
    m_nBitCount = bitCount;
    if (!Allocate(lineBytes, lineBytes * height, clear)) {
        Unload();
        return 0;
    }
    m_nXDpi = dpi;
    m_nYDpi = dpi;
    return 1;
}

int CDib::InitYUY2(int width, int height, int bitCount) {
    Unload();
    m_nKind = 2;
    if (width < 0 || height < 0 || bitCount < 0) return 0;
    m_nWidth = width;
    m_nHeight = height;
    m_nBitCount = bitCount;
    // Rows are packed without padding here: 5 pixels of 16 bits take exactly 10 bytes.
    const int64_t lineBytes = static_cast<int64_t>(width) * (bitCount / 8);
    if (!Allocate(lineBytes, lineBytes * height)) {
        Unload();
        return 0;
    }
    return 1;
}

void CDib::CopyPixelsFrom(const CDib& source) {
    // The copy below covers the whole buffer unless the source's rows are
    // shorter; only then is the rest cleared first.
    const int64_t theirs = static_cast<int64_t>(source.m_nHeight) * source.m_nLineBytes;
    // The two kinds pad rows differently, so the target is set up by the matching routine before
    // bytes are copied in bulk.
    if (source.m_nKind == 2)
        InitYUY2(source.m_nWidth, source.m_nHeight, source.m_nBitCount);
    else
        InitCleared(source.m_nWidth, source.m_nHeight, source.m_nBitCount, source.m_nXDpi, false);
    if (!m_lpBits) return;
    const int64_t mine = static_cast<int64_t>(m_nHeight) * m_nLineBytes;
    if (mine > theirs) std::memset(m_lpBits + theirs, 0, static_cast<size_t>(mine - theirs));
    std::memcpy(m_lpBits, source.m_lpBits, static_cast<size_t>(mine < theirs ? mine : theirs));
    m_nLineBytes = source.m_nLineBytes;
    m_nBitCount = source.m_nBitCount;
    // Needed even after InitCleared, which skips the resolution when it reuses a buffer and
    // otherwise sets both axes from the horizontal value.
    m_nXDpi = source.m_nXDpi;
    m_nYDpi = source.m_nYDpi;
    m_nLightType = source.m_nLightType;
}

CDib& CDib::operator=(const CDib& source) {
    // The path is copied even when the source has no pixels.
    if (&source != this) std::memcpy(m_szPath, source.m_szPath, sizeof(m_szPath));
    if (source.IsEmpty()) {
        if (m_lpBits) Unload();
        return *this;
    }
    if (&source == this) return *this;
    CopyPixelsFrom(source);
    return *this;
}

// Unlike assignment, leaves the path alone and reports 1 for success, 0 when the result is empty.
int CDib::Copy(const CDib* source) {
    if (!source || source->IsEmpty()) {
        Unload();
        return 0;
    }
    if (source == this) return 1;
    CopyPixelsFrom(*source);
    return IsEmpty() ? 0 : 1;
}

// Clips in 64 bits so that shifted corners cannot overflow. With left -3, right 10 and x 5, the
// target column becomes 8 and the width 10; a target 12 pixels wide then cuts the width to 4.
void CDib::CopyRegionFrom(const CDib& source, tagRECT rect, int x, int y) {
    if (IsEmpty() || source.IsEmpty() || source.m_nBitCount != m_nBitCount) return;
    int64_t left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
    int64_t tx = x, ty = y;
    // Inside the source first, moving the target corner with it...
    if (left < 0) { tx -= left; left = 0; }
    if (top < 0) { ty -= top; top = 0; }
    if (right > source.m_nWidth) right = source.m_nWidth;
    if (bottom > source.m_nHeight) bottom = source.m_nHeight;
    int64_t h = bottom - top;
    int64_t w = right - left;
    // ...then inside this image.
    if (ty < 0) { top -= ty; h += ty; ty = 0; }
    if (ty + h > m_nHeight) h = m_nHeight - ty;
    if (tx < 0) { left -= tx; w += tx; tx = 0; }
    if (tx + w > m_nWidth) w = m_nWidth - tx;
    if (h <= 0 || w <= 0) return;
    for (int64_t i = 0; i < h; ++i) {
        const unsigned char* src = source.m_lpRows[top + i];
        unsigned char* dst = m_lpRows[ty + i];
        if (!src || !dst) continue;
        switch (m_nBitCount) {
        case 1:
            for (int64_t j = 0; j < w; ++j) {
                const int64_t sx = left + j;
                // Only black is written, so 1-bit regions merge with what the target already
                // shows, whereas the other depths overwrite it.
                if (pxbits::Black(src, static_cast<int>(sx))) pxbits::SetBlack(dst, static_cast<int>(tx + j));
            }
            break;
        case 24:
            // memmove, because source and target may be the same row of one image.
            std::memmove(dst + 3 * tx, src + 3 * left, static_cast<size_t>(3 * w));
            break;
        case 8:
            std::memmove(dst + tx, src + left, static_cast<size_t>(w));
            break;
        default:
            break;
        }
    }
}

void CDib::ApplyResolutionRule() {
    // The horizontal value decides for both axes; 75 and 1200 themselves are kept.
    if (m_nXDpi < 75 || m_nXDpi > 1200) {
        m_nXDpi = 300;
        m_nYDpi = 300;
    }
}

// Returns 0 on success and 1 on failure, the reverse of Init and Copy. The path is recorded even
// if reading fails.
int CDib::Load(const wchar_t* path) {
    Unload();
    const int ok = path ? m_pReaderWriter->Load(this, path, 0) : 0;
    m_szPath[0] = 0;
    if (path) {
        wcsncpy(m_szPath, path, 255);
        // wcsncpy writes no terminator when it cuts a long path.
        m_szPath[255] = 0;
    }
    ApplyResolutionRule();
    return ok ? 0 : 1;
}

int CDib::Load(const char* path) {
    // The cast selects the wide overload, which empties the image and reports failure.
    if (!path) return Load(static_cast<const wchar_t*>(nullptr));
    const size_t n = std::strlen(path) + 1;
    // One wide character per byte is enough, as UTF-8 never uses fewer bytes than the characters
    // it decodes to.
    std::vector<wchar_t> wide(n, 0);
    CCommanfuncIDCard::UTF8CharToWChar(wide.data(), path, static_cast<int>(n));
    return Load(wide.data());
}

// Leaves m_szPath as it was, since there is no file name to record.
int CDib::Load(const unsigned char* data, int length, int type) {
    Unload();
    const int ok = m_pReaderWriter->Load(this, data, length, type);
    ApplyResolutionRule();
    return ok ? 0 : 1;
}

int CDib::Save(const wchar_t* path, int format) {
    return m_pReaderWriter->Save(this, path, static_cast<unsigned long>(format));
}

int CDib::Save(const char* path, int format) {
    if (!path) return 0;
    const size_t n = std::strlen(path) + 1;
    std::vector<wchar_t> wide(n, 0);
    CCommanfuncIDCard::UTF8CharToWChar(wide.data(), path, static_cast<int>(n));
    return Save(wide.data(), format);
}

// Unlike Load, this neither unloads first nor applies the resolution rule itself.
int CDib::LoadThumbnail(const wchar_t* path, int width, int height) {
    return m_pReaderWriter->LoadThumbnail(this, path, width, height);
}

// A local reader-writer does the query, so this image's pixels and fields stay untouched.
int CDib::GetPageCount(const wchar_t* path) {
    CDibRWGeneral rw;
    return rw.GetPageCount(path);
}

int CDib::ReadImageInfo(const wchar_t* path, int& width, int& height, int& bitCount, int& xDpi,
                        int& yDpi, int& pageCount) {
    CDibRWGeneral rw;
    return rw.ReadImageInfo(path, width, height, bitCount, xDpi, yDpi, pageCount);
}
