#pragma once
// The one image type: 1-bit, 8-bit gray or 24-bit (blue, green, red) pixels
// in one buffer behind a row-pointer table with row 0 at the top, plus the
// packed YUY2 kind (16 bits, two bytes per pixel, no row padding).
#include <stdint.h>
#include <wchar.h>

#include "util/Types.h"

class CDibReaderWriter;

class CDib {
public:
    CDib();
    CDib(const CDib& source);
    virtual ~CDib();

    // Deep copy including the path; the resolution flag is not copied.
    CDib& operator=(const CDib& source);

    // All pixel bytes zero; 1 on success, 0 on failure (image then empty).
    // An image that already has this geometry is only cleared.
    int Init(int width, int height, int bitCount, int dpi);
    // Init for a caller that writes every pixel itself: the same geometry,
    // resolution and result, but only the bytes past each row's pixels are
    // cleared; the pixels hold whatever was there.
    int InitForOverwrite(int width, int height, int bitCount, int dpi);
    int InitYUY2(int width, int height, int bitCount);
    void Unload();
    // No row table or no buffer.
    bool IsEmpty() const;
    // The two states operators test: a buffer and row table; and that with
    // at least one pixel. The depth tests say nothing about the buffer.
    bool HasBuffer() const { return !IsEmpty(); }
    bool HasPixels() const { return HasBuffer() && m_nWidth > 0 && m_nHeight > 0; }
    bool Is1Bit() const { return m_nBitCount == 1; }
    bool IsGray() const { return m_nBitCount == 8; }
    // The rows are the one top-down buffer, row r at r line sizes.
    bool RowsInOneBuffer() const;
    // Laid out as Init lays an image out (rows in one buffer at Init's line
    // size): a copy then holds the same rows.
    bool HasInitLayout() const;

    // Deep copy without the path: 0 when the source is empty (this image is
    // then unloaded) or the pixels cannot be had, else 1.
    int Copy(const CDib* source);
    // Copies rect of source (right and bottom exclusive) with its top-left
    // corner at column x, row y; 1-bit pixels are OR-ed in.
    void CopyRegionFrom(const CDib& source, tagRECT rect, int x, int y);
    // Takes over from's pixels, size, resolution and light type (what Copy
    // would give, without copying); from is left empty.
    void AdoptPixels(CDib& from);

    // Load answers 0 on success and 1 on failure; Save the opposite.
    int Load(const wchar_t* path);
    int Load(const char* path);
    // type 0 JPEG, 1 BMP, 2 JPEG-2000.
    int Load(const unsigned char* data, int length, int type);
    // format 0 JPEG, 2 PNG.
    int Save(const wchar_t* path, int format);
    int Save(const char* path, int format);
    int LoadThumbnail(const wchar_t* path, int width, int height);
    static int GetPageCount(const wchar_t* path);
    static int ReadImageInfo(const wchar_t* path, int& width, int& height, int& bitCount,
                             int& xDpi, int& yDpi, int& pageCount);

    wchar_t m_szPath[256];
    unsigned char** m_lpRows;
    unsigned char* m_lpBits;
    int32_t m_nWidth;
    int32_t m_nHeight;
    int32_t m_nBitCount;
    int32_t m_nLineBytes;
    int32_t m_nKind;  // 1 ordinary, 2 packed YUY2
    int32_t m_bHasResolution;
    int32_t m_nXDpi;
    int32_t m_nYDpi;
    int32_t m_nLightType;  // LIGHTTYPE
    CDibReaderWriter* m_pReaderWriter;

private:
    // Allocates the buffer and the row table for the stored geometry.
    int Allocate(int64_t lineBytes, int64_t bufferBytes, bool clear = true);
    int InitCleared(int width, int height, int bitCount, int dpi, bool clear);
    // Clears the bytes of each row past its width x bit count bits.
    void ClearPadding();
    void CopyPixelsFrom(const CDib& source);
    void ApplyResolutionRule();
};
