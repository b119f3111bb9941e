#pragma once
// Projective mappings of the plane and the image warp built on them.
#include "image/core/ImageProcessor.h"
#include "util/Types.h"

// A 3 x 3 projective mapping in single precision:
//   x' = (a11 x + a21 y + a31) / (a13 x + a23 y + a33)
//   y' = (a12 x + a22 y + a32) / (a13 x + a23 y + a33)
class PerspectiveTransform {
public:
    // Leaves the coefficients unset.
    PerspectiveTransform() {}
    PerspectiveTransform(float a11, float a21, float a31, float a12, float a22, float a32, float a13,
                         float a23, float a33)
        : m_a11(a11), m_a12(a12), m_a13(a13), m_a21(a21), m_a22(a22), m_a23(a23), m_a31(a31),
          m_a32(a32), m_a33(a33) {}

    // Maps the unit-square corners (0,0), (1,0), (1,1), (0,1) onto the points.
    // Three points on one line give the all-zero (singular) mapping.
    static PerspectiveTransform squareToQuadrilateral(float x0, float y0, float x1, float y1, float x2,
                                                      float y2, float x3, float y3);
    static PerspectiveTransform quadrilateralToSquare(float x0, float y0, float x1, float y1, float x2,
                                                      float y2, float x3, float y3);
    // Sends (xi, yi) to (xip, yip).
    static PerspectiveTransform quadrilateralToQuadrilateral(float x0, float y0, float x1, float y1,
                                                             float x2, float y2, float x3, float y3,
                                                             float x0p, float y0p, float x1p, float y1p,
                                                             float x2p, float y2p, float x3p, float y3p);
    // The adjugate: the inverse up to a common factor.
    PerspectiveTransform buildAdjoint() const;
    // other first, then this one.
    PerspectiveTransform times(const PerspectiveTransform& other) const;

    void transformPoint(float x, float y, float* xOut, float* yOut) const {
        const float inv = 1.0f / (m_a13 * x + m_a23 * y + m_a33);
        *xOut = (m_a11 * x + m_a21 * y + m_a31) * inv;
        *yOut = (m_a12 * x + m_a22 * y + m_a32) * inv;
    }

    // False for a mapping that cannot be inverted (or holds non-finite values).
    bool IsRegular() const;

    float m_a11, m_a12, m_a13;
    float m_a21, m_a22, m_a23;
    float m_a31, m_a32, m_a33;
};

// The process-wide transform of CRawImage::SetPTParams / transformPoint:
// all zero when the library is loaded.
extern PerspectiveTransform m_transformer;

// The warp's rows pixel by pixel, the reference of the fast rows: dst
// already holds the output size and src's bit count (8 or 24; others are
// left alone), src at least 2 x 2.
void PerspectiveRowsPlain(const CRawImage& src, CRawImage& dst, const PerspectiveTransform& t);

// Warps a quadrilateral of an 8- or 24-bit image onto an upright rectangle
// with bilinear interpolation; pixels from outside the source are white.
class CPerspectiveTransform : public CImageProcessor {
public:
    explicit CPerspectiveTransform(CRawImage* source);
    ~CPerspectiveTransform() override {}

    // Output corners (0,0), (w-1,0), (0,h-1), (w-1,h-1) onto p1..p4.
    void SetParams(int width, int height, tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4);
    // Output points q1..q4 onto source points p1..p4.
    void SetParamsEx(int width, int height, tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4,
                     tagPOINT q1, tagPOINT q2, tagPOINT q3, tagPOINT q4);

    int ProcessTo(CRawImage* destination) override;
    int Process() override;
    void Transform(int, int, double, double) {}

private:
    int m_nWidth;
    int m_nHeight;
    tagPOINT m_pt[4];
    PerspectiveTransform m_transform;  // output (column, row) to source
    bool m_bSet;
};
