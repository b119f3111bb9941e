#pragma once
// AVX2 rows of the colour-to-gray modes 1 to 14 and 16. Each gives the
// same bytes as the plain rule in ColorConvert.cpp, which stays the
// reference and runs wherever these do not.
#include "image/core/RawImage.h"

// Converts every row of the 24-bit src into the 8-bit dst of the same size
// and answers true, or answers false without writing when the processor has
// no AVX2 or the mode has no AVX2 form.
bool ColorToGrayAvx2(const CRawImage& src, CRawImage& dst, int mode);
