#pragma once
// Straightens a quadrilateral of an 8- or 24-bit image into an upright
// rectangle, sampling through the vanishing points of opposite sides, with
// the plain crop of the bounding box as fallback.
#include <stdint.h>

#include "util/Types.h"

class CRawImage;

// Growable array of (x, y) pairs filled by CShapeCorrect::FillData.
struct ShapePointArray {
    tagPOINT* pData;   // malloc'd; null before the first append
    int32_t nCount;
    int32_t nCapacity;
    int32_t nInitSize;  // first allocation
    int32_t nGrowBy;    // growth step afterwards
};

class CShapeCorrect {
public:
    explicit CShapeCorrect(CRawImage* source);

    // Corners in the order top-left, top-right, bottom-left, bottom-right;
    // the integer has no effect. Returns 1.
    int SetParams(int parameter, tagPOINT topLeft, tagPOINT topRight, tagPOINT bottomLeft, tagPOINT bottomRight);
    // 1 when the destination holds the corrected image (or the bounding-box
    // crop); 0 when the input is rejected (destination emptied), the
    // destination cannot be made or the fallback crop fails.
    int ProcessTo(CRawImage& destination);
    // ProcessTo with the plain per-pixel sampling: the reference of the
    // fast rows (for the tests).
    int ProcessToPlain(CRawImage& destination);
    // In place; reports 1 whatever happened.
    int Process();

    // 1 and the crossing of line p1-p2 with line p3-p4, or 0 when there is
    // none (nearly parallel, both axis-aligned within tolerance, too far).
    static int IntersectionD(tagDPOINT& result, tagDPOINT p1, tagDPOINT p2, tagDPOINT p3, tagDPOINT p4,
                             int tolerance);
    // Integer form: lines closer than 2.3 degrees are parallel; (-1, -1)
    // when there is no crossing.
    static tagPOINT Intersection(tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4, int tolerance);
    // Direction of line p1-p2 in degrees.
    static double calculRotateAngD(tagDPOINT p1, tagDPOINT p2);
    static float calculRotateAng(tagPOINT p1, tagPOINT p2);
    // Appends (x, y) to a ShapePointArray; the first integer is not used.
    static int FillData(int unused, int x, int y, void* array);

private:
    int Fallback(CRawImage& destination);
    int Correct(CRawImage& destination, bool plain);

    CRawImage* m_pSrcImage;  // not owned
    int32_t m_nParam;
    tagPOINT m_ptTL;
    tagPOINT m_ptTR;
    tagPOINT m_ptBR;
    tagPOINT m_ptBL;
};
