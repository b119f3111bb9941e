#include "postproc/NameEN.h"

namespace libPelvarodinex {

int CNameEN::ProcessNameInfo(const CStdStringW&, const CStdStringW&, const CStdStringW&, CStdStringW&, RECOGTYPE) {
    return 0;
}

}  // namespace libPelvarodinex
