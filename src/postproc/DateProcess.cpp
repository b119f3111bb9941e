#include "postproc/DateProcess.h"

namespace libPelvarodinex {

int CDateProcess::ProcessDateInfo(const CStdStringW&, const CStdStringW&, const CStdStringW&, CStdStringW&, RECOGTYPE) {
    return 0;
}

}  // namespace libPelvarodinex
