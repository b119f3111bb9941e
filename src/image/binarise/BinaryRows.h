#pragma once
// Plumbing shared by the binarisers: the 8-bit source and the 1-bit
// destination are handed over as width, height and row table (1-bit rows
// most significant bit first, a set bit is black).
#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

namespace binrows {

// Clears the (width + 7) / 8 bytes of every row.
void ClearRows(unsigned char** rows, int width, int height);

// Writes width bits of row from flags (0 white, 1 black); the bits of the
// last byte beyond width are cleared.
void PackRow(const uint8_t* flags, int width, unsigned char* row);

// Writes the row's bits: black where the pixel is below threshold (any int).
void BelowRow(const unsigned char* pixels, int width, int threshold, unsigned char* row);

// Flattens the row in place, pixels above ceiling becoming level, and
// writes its bits: black where the flattened pixel is below threshold.
void FlattenBelowRow(unsigned char* pixels, int width, int ceiling, int level, int threshold, unsigned char* row);

// Bits of the pixels below threshold, the first pixel in bit 0 of word 0:
// (width + 63) / 64 words, the bits past width cleared.
void DarkWords(const unsigned char* pixels, int width, int threshold, uint64_t* words);

// A 256-bin histogram gathered row by row.
class HistogramCounter {
public:
    HistogramCounter();
    void Add(const unsigned char* pixels, int width);
    // The counts so far; the counter starts again from zero.
    void Finish(int64_t hist[256]);

private:
    void Flush();
    // Four partial tables keep runs of equal pixels from stalling on one
    // counter; 32-bit partial counts, flushed long before they overflow.
    std::vector<uint32_t> m_part;
    int64_t m_pending;
    int64_t m_total[256];
};

// 256-bin histogram of the whole image.
void Histogram(unsigned char* const* rows, int width, int height, int64_t hist[256]);

}  // namespace binrows

// Source and destination as the binarisers that read the source rows
// directly receive them.
class CBinarBuffers {
public:
    void SetGrayImgBuf(int width, int height, unsigned char** rows) {
        m_nWidth = width;
        m_nHeight = height;
        m_ppGray = rows;
    }
    void SetBzImgBuf(int width, int height, unsigned char** rows) {
        m_nBzWidth = width;
        m_nBzHeight = height;
        m_ppBz = rows;
    }

protected:
    // Both tables given and the destination at least as large as the source.
    bool Usable() const { return m_ppGray && m_ppBz && m_nBzWidth >= m_nWidth && m_nBzHeight >= m_nHeight; }

    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    unsigned char** m_ppGray = nullptr;  // not owned
    int32_t m_nBzWidth = 0;
    int32_t m_nBzHeight = 0;
    unsigned char** m_ppBz = nullptr;  // not owned
};

// A private copy of a gray image, rows of (width + 3) / 4 * 4 bytes.
class CGrayCopy {
public:
    // Frees an earlier copy first; an unusable source leaves the copy empty.
    // counter, when given, counts the rows as they are copied.
    void Assign(int width, int height, unsigned char* const* rows, binrows::HistogramCounter* counter = nullptr);
    void Free();
    bool Empty() const { return m_rows.empty(); }
    unsigned char** Rows() { return m_rows.empty() ? nullptr : m_rows.data(); }

private:
    std::unique_ptr<unsigned char[]> m_buf;
    std::vector<unsigned char*> m_rows;
};

// Source copy and destination of the binarisers that work on a copy and
// flatten its background first.
class CCopiedBuffers {
public:
    // Frees any earlier copy and copies the source.
    void SetGrayImgBuf(int width, int height, unsigned char** rows) {
        m_nWidth = width;
        m_nHeight = height;
        m_copy.Assign(width, height, rows);
    }
    void SetBzImgBuf(int width, int height, unsigned char** rows) {
        m_nBzWidth = width;
        m_nBzHeight = height;
        m_ppBz = rows;
    }

protected:
    void FreeBuff() { m_copy.Free(); }
    bool Usable() const { return !m_copy.Empty() && m_ppBz && m_nBzWidth >= m_nWidth && m_nBzHeight >= m_nHeight; }

    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    CGrayCopy m_copy;
    unsigned char** m_ppBz = nullptr;  // not owned
    int32_t m_nBzWidth = 0;
    int32_t m_nBzHeight = 0;
};
