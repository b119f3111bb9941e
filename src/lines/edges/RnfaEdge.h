#pragma once
// Edge chains that are unlikely in the image's own distribution of gradient
// magnitudes: Canny edge pixels walked along compatible gradient directions
// from the strongest down, and a chain kept only when it is less probable
// than a minimum-length chain at the reference magnitude.
#include <stdint.h>

#include <vector>

#include "image/core/MatData.h"
#include "image/core/RawImage.h"

struct MyPoint {
    int32_t x;
    int32_t y;
};

typedef std::vector<MyPoint> RnfaChain;

class RNFAEdge {
public:
    explicit RNFAEdge(int referenceMagnitude);
    ~RNFAEdge();
    RNFAEdge(const RNFAEdge&) = delete;
    RNFAEdge& operator=(const RNFAEdge&) = delete;

    // Empties chains, then fills them with the validated chains of image.
    void Process(CRawImage* image, std::vector<RnfaChain>& chains);

    // ---- steps of Process, 1 on success and 0 on failure ----

    // Gray copy smoothed by the 3 x 3 mean: the blur's result, -1 for an
    // input without pixels.
    int Preprocess();
    int CalGradientAndOrientation(double& maxMagnitude);
    // Canny edge map and its pixels by falling magnitude in steps of 20.
    int ExtractEdgePixel(CRawImage* edgeMap, std::vector<MyPoint>& pixels);
    int BuildEightNeighborhood();
    // One step of a walk from (x, y); flag says whether the last step
    // followed the direction.
    int Search(int& x, int& y, unsigned char** edgeRows, bool& flag);
    int ExtractEdgeChain(CRawImage* edgeMap, const std::vector<MyPoint>& pixels, std::vector<RnfaChain>& chains);
    int ValidateEdgeChain(std::vector<RnfaChain>& chains);

    // Debugging aid: paints the chains into image and saves it to path.
    void DrawRNFAEdge(CRawImage& image, char* path, const std::vector<RnfaChain>& chains);

    static int MinChainLength(int width, int height);

    int32_t m_nHeight;
    int32_t m_nWidth;
    int32_t m_nMinChainLength;
    CRawImage m_imgSmooth;
    MatData<double> m_matAngle;  // level-line angle, radians in [-pi, pi]
    double m_dReferenceMagnitude;
    CRawImage m_imgInput;
    MatData<double> m_matMagnitude;
    // Direction codes 0..15 (sectors of pi/8), kept between calls.
    int32_t m_nDirRows;
    int32_t m_nDirCols;
    int32_t m_nDirStep;
    std::vector<unsigned char*> m_dirRows;
    std::vector<unsigned char> m_dirCodes;
    // Entry i: the fraction of all pixels whose rounded magnitude is >= i.
    std::vector<double> m_vecTail;
    int32_t m_nOffsets[8];
    int32_t m_nStepX[8];
    int32_t m_nStepY[8];
};
