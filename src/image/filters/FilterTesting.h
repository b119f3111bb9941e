#pragma once
// The plain forms the filter library's fast paths are compared with in the
// tests; not part of what callers use.
#include "image/core/MatData.h"

class CRawImage;
class CannyDetector;

namespace pxfilter {

// 3 x 3 derivatives with weights (a, b, a) through a replicated border of
// one pixel (BorderHandle type 0), pixel by pixel.
int DerivativesPlain(MatData<int>& dx, MatData<int>& dy, CRawImage* image, int a, int b);

// CannyDetector::Process as two whole derivative matrices from
// DerivativesPlain and the pixel loop without skipping.
int CannyPlain(CannyDetector& detector, CRawImage* src, CRawImage& dst);

}  // namespace pxfilter
