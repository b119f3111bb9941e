#pragma once
// Records of the character-recognition kernel interface: OCR_REGION and
// OCR_RESULT, defined in the exported header so that it stands alone.
#include "kernel/Kernal.h"
#include "util/Types.h"
