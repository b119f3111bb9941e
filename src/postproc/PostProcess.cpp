/*
 * Supplies FreeDicData with an empty body, so calling it changes nothing.
 */
#include "postproc/PostProcess.h"

namespace libPelvarodinex {

void CPostProcess::FreeDicData() {}

}  // namespace libPelvarodinex
