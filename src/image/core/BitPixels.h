#pragma once
// The one reading of a 1-bit row: pixel x is bit 7 - (x & 7) of byte x >> 3
// (most significant bit first) and a set bit is black. CImageTool's m_mask1,
// m_lmask and m_rmask are the byte tables of the same order.
namespace pxbits {

inline unsigned char Mask(int x) { return static_cast<unsigned char>(0x80u >> (x & 7)); }

inline bool Black(const unsigned char* row, int x) { return (row[x >> 3] & Mask(x)) != 0; }

inline void SetBlack(unsigned char* row, int x) { row[x >> 3] = static_cast<unsigned char>(row[x >> 3] | Mask(x)); }

inline void SetWhite(unsigned char* row, int x) {
    row[x >> 3] = static_cast<unsigned char>(row[x >> 3] & ~Mask(x));
}

inline void Put(unsigned char* row, int x, bool black) {
    if (black)
        SetBlack(row, x);
    else
        SetWhite(row, x);
}

}  // namespace pxbits
