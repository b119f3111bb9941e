#pragma once
// Filter library for 8-bit gray images: border padding, 3 x 3 correlation,
// Sobel and Scharr derivatives, box and Gaussian smoothing and their kernels.
// Every function answers 1 on success and 0 for a missing or empty image, a
// bit count other than 8 or an unsupported kernel size.
#include "image/core/MatData.h"

class CRawImage;

// Pads the image by radius pixels on every side into out: type 0 replicates
// the edge pixels, type 1 fills the border with value.
int BorderHandle(MatData<unsigned char>& out, CRawImage* image, int radius, int type, int value);

// Correlates padded (one pixel wider on each side than dst) with a 3 x 3
// kernel into dst; only size 3 is supported.
int imFilter(CRawImage* dst, MatData<unsigned char>& padded, MatData<double>& kernel, int size);

// Replaces the outer size / 2 columns and rows by their inner neighbours.
int imFilterBorder(CRawImage* image, int size);

// Derivatives of every pixel, x to the right and y downward, with replicated
// borders; the caller sizes dx and dy to the image's height x width.
int Sobel(MatData<int>& dx, MatData<int>& dy, CRawImage* image);
int Scharr(MatData<int>& dx, MatData<int>& dy, CRawImage* image);

// Type 1 box average, type 3 Gaussian; even or non-positive sizes give 3 x 3.
int Fspecial(MatData<double>& kernel, int type, int size, double sigma);

// 3 x 3 mean (single precision) with the outer ring copied from the inside;
// dst may be src.
int MeanBlurEX(CRawImage* dst, CRawImage* src, int size, int, int);
int MeanBlur(CRawImage* dst, CRawImage* src, int size, int, int);
// 3 x 3 Gaussian against zero padding (the border ring is not replaced).
int GaussianBlur(CRawImage* dst, CRawImage* src, int size, double sigma, int, int);
