#pragma once
// Row form of the filter library's 3 x 3 derivatives, shared by Sobel,
// Scharr and the Canny detector (which derives row by row instead of
// filling two whole matrices). The padded form is kept as the reference
// (FilterTesting.h).
#include <stdint.h>

namespace pxfilter {

// dx and dy of one row with weights (a, b, a) across the centre line: r0,
// r1 and r2 are the rows above, at and below (the caller clamps them to the
// image), columns outside the row replicate its end pixels. Sobel is
// (1, 2), Scharr (3, 10); other weights are not built.
void DerivativeRow(const uint8_t* r0, const uint8_t* r1, const uint8_t* r2, int w, int a, int b, int32_t* dx,
                   int32_t* dy);

}  // namespace pxfilter
