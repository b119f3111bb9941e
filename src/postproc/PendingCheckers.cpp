#include "postproc/PendingCheckers.h"

namespace libPelvarodinex {

int CAddress::CheckAddress(COutPutResult&, CStdStr<wchar_t>, CStdStr<wchar_t>) { return 1; }
int CAddress::SplitAddrChn(const wchar_t*, wchar_t*, int) { return 1; }

int CAddressOfJapan::CheckAddressOfJap(COutPutResult&, CStdStr<wchar_t>) { return 1; }

void CAraAddress::CheckAraAddress(CIDCardTemplate&, COutPutResult&, CStdStr<wchar_t>) {}

int CPlateNo::CheckPlateNumber(std::vector<COutPutResult>&, int) { return 0; }

int CVINProcessor::ProcessVIN(CIDCardTemplate&, std::vector<COutPutResult>&, int) { return 1; }
int CVINProcessor::ProcessEngineNo(CIDCardTemplate&, std::vector<COutPutResult>&, int) { return 1; }
int CVINProcessor::ProcessDate(CIDCardTemplate&, std::vector<COutPutResult>&, int) { return 0; }

}  // namespace libPelvarodinex
