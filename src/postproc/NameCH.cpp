#include "postproc/NameCH.h"

namespace libPelvarodinex {

int CNameCH::ProcessNameInfo(const CStdStringW&, const CStdStringW&, const CStdStringW&, CStdStringW&, RECOGTYPE) {
    return 0;
}

}  // namespace libPelvarodinex
