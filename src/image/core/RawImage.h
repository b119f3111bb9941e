#pragma once
// The image passed between all subsystems: a CDib with the image operations
// attached. It adds no fields.
//
// Every operation below builds a short-lived operator around this image and
// runs it once: with a destination the result goes there, with a null
// destination this image is rewritten through a temporary copy (and, unless
// the operation says otherwise, the call then reports 1). Operators answer 1
// for success and 0 for failure.
#include "image/core/Dib.h"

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

    // ---- Operations without an operator (RawImageOps.cpp) ----

    // Shrinks by the whole factor n into the destination (required; a null
    // destination does nothing). n below 2 does nothing. A 1-bit source gives
    // an 8-bit image of black counts.
    void ReduceImage(CRawImage* destination, int n);
    // Copies source so that its centre pixel lands on centre, clipped to this
    // image; 24 into 24 and 8 into 8, a 1-bit target through BinPastImage.
    int PastImage(CRawImage& source, tagPOINT centre);
    int BinPastImage(CRawImage& source, tagPOINT centre);
    // The process-wide point transform: (xi, yi) goes to (Xi, Yi).
    void SetPTParams(int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3,
                     int X0, int Y0, int X1, int Y1, int X2, int Y2, int X3, int Y3);
    // Maps (x, y) through the transform set by SetPTParams; a point whose
    // image is not a finite int gives 0.
    void transformPoint(int x, int y, int& outX, int& outY);
    // Packed YUY2 (kind 2, 16 bits) to 8-bit or 24-bit, into the destination
    // or this image; 0 for any other image.
    int ConVertYUY2ToGray(CRawImage* destination);
    int ConVertYUY2ToRGB888(CRawImage* destination);

    // ---- Pixel-format and colour conversions (ColorConvert.cpp) ----

    int TrueColorToGray(CRawImage* destination, int filter);
    int GrayToTrueColor(CRawImage* destination);
    int BinToGray(CRawImage* destination);
    int BinToTrueColor(CRawImage* destination);
    // type 0 auto contrast, 1 brightness, 2 contrast, 3 lookup table.
    int AdjustColor(CRawImage* destination, int type, int amount, unsigned char* table, int channel);
    int GammaCorrection(CRawImage* destination, float gamma);
    // Answers the number of red pixels.
    int LayerRedBlack(CRawImage* red, CRawImage* black);
    int ExtractTextColor(tagRECT rect, unsigned long& background, unsigned long& text);
    // Both work in place: the destination is ignored.
    int GrayEdgeExtract(CRawImage* destination, int mode);
    int coBlurAverage_c(CRawImage* destination, int mode);

    // ---- Crop, paste, assemble and erase (Cropper.cpp, Assemble.cpp) ----

    // Right and bottom exclusive, clamped to the image.
    int Crop(CRawImage* destination, tagRECT rect);
    // Pastes piece into this image with its top-left corner at point.
    int Paste(CRawImage* piece, tagPOINT point);
    // side non-zero fills the inclusive rectangle with the complement of
    // colour (this image too when a destination is given); side 0 whitens
    // everything outside the half-open rectangle.
    int EraseRect(CRawImage* destination, tagRECT rect, unsigned long colour, int side);
    int Combinate(CRawImage* second, CRawImage* result, int mode);
    int Assemble(CRawImage* first, CRawImage* second, int direction);
    int CreatThumbImage(CRawImage* destination, tagSIZE size);
    int FlipHori(CRawImage* destination);
    int FlipVert(CRawImage* destination);
    int EraseBlackHole(CRawImage* destination, int minSize, int maxSize, int ratio);
    int FillBin2BlockColor(tagPOINT seed, int colour, int eightConnected);

    // ---- Connected components ----

    // On entry count is the room in rects.
    int GetConnectedComponent(int minCount, tagRECT* rects, int& count);
    int GetMaxCon(int& maxCount);

    // ---- Black-border removal ----

    // The integer is ignored.
    int EraseBlackBorder(CRawImage* destination, int unused);

    // ---- Noise, enhancement and morphology filters ----

    int MedianFilter(CRawImage* destination);
    int DeSpeckle(CRawImage* destination, int option);
    int DescreenRect(tagRECT& rect, int size, CRawImage* destination);
    // width and height are not used.
    int Enhancement(CRawImage* destination, int width, int height);
    int EnhancementEx(CRawImage* destination, int width, int height, int strength);
    // The four morphology operations ignore the destination and work in place.
    int binDilate(CRawImage* destination, int type, int size);
    int binErode(CRawImage* destination, int type, int size);
    int binClose(CRawImage* destination, int type, int size);
    int binOpen(CRawImage* destination, int type, int size);

    // ---- Perspective transform (QuadWarp.cpp) ----

    // Warps the source quadrilateral (top-left, top-right, bottom-left,
    // bottom-right) onto a width x height image. Always 1.
    int PerspectiveTransform(CRawImage* destination, int x1, int y1, int x2, int y2, int x3, int y3,
                             int x4, int y4, int width, int height);
    // Maps the output quadrilateral q1..q4 onto the source quadrilateral
    // p1..p4 (same corner order). Always 1.
    int PerspectiveTransformEx(CRawImage* destination, int px1, int py1, int px2, int py2, int px3,
                               int py3, int px4, int py4, int qx1, int qy1, int qx2, int qy2, int qx3,
                               int qy3, int qx4, int qy4, int width, int height);

    // ---- Image measurements (Measure.cpp) ----

    // black is added to; white is set. Always 1.
    int GetBlackCount(int& black, int& white);
    int GetColumnRGB(int& red, int& green, int& blue, int column);
    int GetLineRGB(int& red, int& green, int& blue, int row);
    // 1 blank, 0 not blank.
    int IsBlankPage(int resolution, int maxComponent, int ratio);

    // ---- Binarisation ----

    int GrayToBinary(CRawImage* destination, int method);
    int GrayToBinaryBlock(CRawImage* destination, int strips, int method);

    // ---- Rotation ----

    // Codes 1, 2, 3: 90 degrees clockwise, 180, 90 anticlockwise; any other
    // code rotates by angle (radians).
    int Rotate(CRawImage* destination, unsigned long code, double angle);
    int RotateEx(CRawImage* destination, unsigned long code, double angle, int interpolation,
                 int keepOriginalSize, int background);
    int RotateSmallAngle(CRawImage* destination, double angle, bool keepSize);
    // Inverts this image too when a destination is given.
    int Invert(CRawImage* destination, tagRECT rect);

    // ---- Shape correction and rectangle adjustment ----

    int ShapeCorrect(CRawImage* destination, int parameter, tagPOINT topLeft, tagPOINT topRight,
                     tagPOINT bottomLeft, tagPOINT bottomRight);
    int AdjustRect(tagRECT& rect);

    // ---- Skew measurement ----

    // Skew angle in radians, 0 when none is found.
    double CalculateSkew();
    double CalculateSkewEx(int method, int maxHeight, int maxWidth, int minHeight, int minWidth,
                           int minRatio, int maxRatio);
    // The mean slope (tangent of the skew angle), 0 when nothing is measured.
    double DetectSkew();
};
