#pragma once
// Output-field type code ("cellRecogType"), 0 to 45: selects a field's
// checker and its formatting rule.
#include <stdint.h>

namespace libPelvarodinex {

typedef int32_t RECOGTYPE;

}  // namespace libPelvarodinex
