/*
 * Supplies bodies that leave their arguments untouched; the plate check returns 0.
 */
#include "postproc/PendingCheckers.h"

namespace libPelvarodinex {


void CAraAddress::CheckAraAddress(CIDCardTemplate&, COutPutResult&, CStdStr<wchar_t>) {}

int CPlateNo::CheckPlateNumber(std::vector<COutPutResult>&, int) { return 0; }


}  // namespace libPelvarodinex
