#pragma once
// Connected components of 1-bit images: 8-connected groups of black pixels
// labelled run by run, each kept with its box, pixel count and a seed pixel.
#include <stdint.h>

#include "image/core/ImageProcessor.h"
#include "image/core/SimpleArrayLocal.h"
#include "util/Types.h"

class CRawImage;

// One component. Right is one past the last column; bottom one past the
// last row, but at most the analysis window's bottom - 1.
struct CBlockConnect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t nCount;  // black pixels
    uint8_t nState;  // 0 labelling, 7 merged away, 6 final
    int32_t nSeedX;  // first pixel of the run that created the component
    int32_t nSeedY;
};

// Record of ConnectRC: as CBlockConnect, bottom one past the last row.
struct CBlock {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t nCount;
    uint8_t nState;
    int32_t nSeedX;
    int32_t nSeedY;
};

// Called for each pixel of a filled region (running index, x, y, user);
// the result is ignored.
typedef int (*PTCALLBACK)(int index, int x, int y, void* user);

class CConnectAnalyzer : public CImageAnalyzer {
public:
    explicit CConnectAnalyzer(CRawImage* image);
    ~CConnectAnalyzer() override;

    // Labels the window, appending to the list; 1, or 0 when the image has
    // no pixels, is not 1-bit or memory ran out. The argument is not used.
    int Analyse(void* result) override;
    void Destroy();
    // Drops every record whose state equals state, keeping the order.
    void RemoveBlock(CSimpleArrayLocal<CBlockConnect>& list, int state);
    // Whitens the component holding the seed of record index; 1.
    int EraseBlock(int index);
    // Whitens the component holding seed (8-connected when eightConnected is
    // non-zero), calling back once per pixel; 0 when the seed is outside,
    // white or the image has no pixels.
    int ForEachPtInConnectRgn(tagPOINT seed, int eightConnected, PTCALLBACK callback, void* user);
    // Calls back for each point of the outer contour of the seed's
    // component (the integer is not used); the image is not changed.
    int ForEachPtInConnectRgnEdge(tagPOINT seed, int unused, PTCALLBACK callback, void* user);
    // Pixels x0 .. x1 - 1 of a row black (colour 1) or white (0).
    int SetBin2LineColor(int row, int x0, int x1, int colour);
    // Slope of a thin, straight component; 1 when accepted.
    int GetObliquity(int index, double& slope, double limit);
    // Black and not on the image's outermost rows or columns.
    static bool ISBLACK(const CRawImage* image, int x, int y);

    // Analysis window (right and bottom exclusive); the whole image unless
    // a caller assigns it before Analyse.
    int32_t m_nLeft;
    int32_t m_nTop;
    int32_t m_nRight;
    int32_t m_nBottom;
    CSimpleArrayLocal<CBlockConnect> m_BlockList;
};

// The same labelling over a bare row table. Nothing in the library builds
// one; the row table and window are set by whoever does.
class ConnectRC {
public:
    ConnectRC();
    ~ConnectRC();
    ConnectRC(const ConnectRC&) = delete;
    ConnectRC& operator=(const ConnectRC&) = delete;

    int CalcConnectComponent();
    // 1 as soon as a component grows beyond limit pixels (the list is then
    // freed), else 0.
    int IsHaveBigBlock(int limit);
    // mode 0: whitens components narrower and lower than size; mode 1:
    // components wider or higher than size; the records go too. 1.
    int DeleteNoise(int size, int mode);
    int SetBlock(const CBlock& block, int colour);
    void RemoveBlock(CSimpleArrayLocal<CBlock>& list, int state);
    void Destroy();
    int DeleteBlackEdge() { return 1; }
    int CheckReverse() { return 1; }
    int CalcConnectComponentForReverse() { return 1; }

    unsigned char** m_lpRows;
    int32_t m_nLeft;
    int32_t m_nTop;
    int32_t m_nRight;
    int32_t m_nBottom;
    CSimpleArrayLocal<CBlock> m_BlockList;
};
