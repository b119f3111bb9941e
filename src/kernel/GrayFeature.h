#pragma once
// Directional gradient features of the gray recogniser engine. Every step is
// integer arithmetic so that features are identical on every processor; the
// data-file builder computes its training features with the same code.
#include <stddef.h>
#include <stdint.h>
#include <vector>

// Normalised size N, grid G and output size B of an engine type (513: 39, 13,
// 7; 514: 18, 9, 5). False for types without features.
bool GrayFeatureGeometry(int engineType, int* N, int* G, int* B);

// T[k] = floor(100 * (1 + k / 10)^(1/3)), k = 0..99.
const int* GrayAspectTable();

// A small gray image stored with one spare row and column, so that bilinear
// reads one pixel past the last row or column stay inside the buffer.
struct GrayImage {
    int h = 0;
    int w = 0;
    int stride = 0;
    std::vector<uint8_t> pix;
    void Reset(int rows, int cols);
    uint8_t& at(int r, int c) { return pix[static_cast<size_t>(r) * stride + c]; }
    uint8_t at(int r, int c) const { return pix[static_cast<size_t>(r) * stride + c]; }
};

// Rows [y0, y1) and columns [x0, x1) of the N x N image that the character
// occupies after normalisation.
struct GrayArea {
    int x0 = 0;
    int x1 = 0;
    int y0 = 0;
    int y1 = 0;
};

// Splits the gradient (X to the right, Y upwards) between the axis plane and
// the diagonal plane of its octant.
void GraySplitGradient(int X, int Y, int* axis, int* axisValue, int* diag, int* diagValue);

// Size normalisation of the h x w crop at (top, left) by an integer factor
// towards N (down by block averaging, up by linear filling).
void GrayEngineScaleCrop(const unsigned char* const* rows, int top, int left, int h, int w, int N,
                         GrayImage* out);
// Inversion (ink becomes bright) and contrast stretch with 2 percent tails.
void GrayEngineInvertStretch(GrayImage* img);
// The geometries of the two engine types (N, G, B = 39, 13, 7 or 18, 9, 5)
// are the only ones served; the steps below do nothing for others.
//
// Centroid-based normalisation into the N x N image out (cleared first).
void GrayEngineNormalize(const GrayImage& src, int N, uint8_t* out, GrayArea* area);
// Eight direction planes, dilation, block sums, Gaussian sampling and square
// root: 8 x B x B features, plane 0 first.
void GrayEngineGradientFeature(const uint8_t* norm, int N, int G, int B, const GrayArea& area,
                               int16_t* features);
// Square root step of a Gaussian sample e: the integer search's answer,
// min(254, isqrt((e >> 6) - 1)), 0 when e >> 6 is not positive.
int GraySquareRootFeature(int32_t e);
// The whole pipeline on rows [top, bottom) and columns [left, right) of an
// image of width x height. 0, or 4097 when the arguments are unusable or a
// working buffer cannot be allocated.
int GrayEngineExtractFeature(const unsigned char* const* rows, int top, int bottom, int left, int right,
                             int width, int height, int16_t* features, int N, int G, int B);
