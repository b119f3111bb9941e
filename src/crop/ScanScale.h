#pragma once
// Pre-scale factor of a scanned page by auto-crop kind and pixel count; the
// scan auto-crop and the still-image pipelines share this one ladder.
#include <stdint.h>

float ScanPreScaleFactor(int kind, int64_t pixels);
