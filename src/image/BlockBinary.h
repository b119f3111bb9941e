#pragma once
// Block-contrast binarisation: thresholds from the smoothed minimum and
// maximum of 8 x 8 blocks, filled in where a block has too little contrast,
// applied to a 3 x 3-smoothed image.
#include <stdint.h>

class CBlockBinary {
public:
    CBlockBinary();

    void SetGrayImgBuf(int width, int height, unsigned char** rows);
    void SetBzImgBuf(int width, int height, unsigned char** rows);
    // 1; 0 when a buffer is missing or the destination is smaller.
    int Binarize();

private:
    int32_t m_nWidth;
    int32_t m_nHeight;
    unsigned char** m_ppGray;  // not owned
    unsigned char** m_ppBz;    // not owned
    int32_t m_nBzWidth;
    int32_t m_nBzHeight;
};
