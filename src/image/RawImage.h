#pragma once
// The image passed between all subsystems: a CDib with the image operations
// attached. It adds no fields.
#include "image/Dib.h"

class CRawImage : public CDib {
public:
    CRawImage();
    // Loads nothing: the path is not used.
    explicit CRawImage(const wchar_t* path);
    CRawImage(const CRawImage& source);
    ~CRawImage() override;

    CRawImage& operator=(const CRawImage& source);
    CRawImage& operator=(const CDib& source);

    // 1-bit pixel at (x, y), both clamped into the image; 1 when read.
    int GetBincolor(int x, int y, bool* black) const;
    // The same read from another row table, clamped by this image's size.
    int GetBincolor(unsigned char** rows, int x, int y, bool* black) const;
    // Note the order: row first. Colour 0x00BBGGRR for 8- and 24-bit images.
    int Setpointcolor(int row, int col, unsigned long color);
    // 1-bit images only.
    int Setpointcolor(int row, int col, bool black);

    // Image operations.
};
