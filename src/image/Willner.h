#pragma once
// Adaptive mean threshold from an integral image: a pixel is black when it
// is more than 18 % darker than the mean of the window around it.
#include <stdint.h>

class CWillnerBinary {
public:
    CWillnerBinary();
    virtual ~CWillnerBinary();

    void SetGrayImgBuf(int width, int height, unsigned char** rows);
    void SetBzImgBuf(int width, int height, unsigned char** rows);
    // 1; 0 for an empty image or missing buffers.
    int Binarize();
    // The half window: 9 below 288 rows, else a 32nd of the height.
    static int HalfWindow(int height);

private:
    int32_t m_nWidth;
    int32_t m_nHeight;
    unsigned char** m_ppGray;  // not owned
    unsigned char** m_ppBz;    // not owned
    int32_t m_nBzWidth;
    int32_t m_nBzHeight;
};
