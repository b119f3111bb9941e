#pragma once
// Template record of line and character location parameters. Only the list
// of located boxes is declared here, for the binary-image toolbox; the
// template subsystem completes the record (its working image, limits, flags
// and the other lists) around it.
#include <vector>

#include "util/Types.h"

namespace libPelvarodinex {

class CLocateInfo {
public:
    // Boxes of the lines or characters found.
    std::vector<tagRECT> vecLocateRect;
};

}  // namespace libPelvarodinex
