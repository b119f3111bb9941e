/*
 * Ignores both arguments, so even a null path returns 1.
 */
#include "template/files/TemplateSave.h"

namespace libPelvarodinex {

int SaveIDCardTemplate(wchar_t*, const std::vector<CIDCardTemplate>&) { return 1; }

}  // namespace libPelvarodinex
