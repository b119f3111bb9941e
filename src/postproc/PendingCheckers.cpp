#include "postproc/PendingCheckers.h"

namespace libPelvarodinex {

int CAddress::CheckAddress(COutPutResult&, CStdStr<wchar_t>, CStdStr<wchar_t>) { return 1; }
int CAddress::SplitAddrChn(const wchar_t*, wchar_t*, int) { return 1; }

int CAddressOfJapan::CheckAddressOfJap(COutPutResult&, CStdStr<wchar_t>) { return 1; }

void CAraAddress::CheckAraAddress(CIDCardTemplate&, COutPutResult&, CStdStr<wchar_t>) {}

int CNation::CheckNation(CStdStr<wchar_t>, COutPutResult&) { return 1; }

int CBirthIssuePlace::CheckPlace(COutPutResult&, CStdStr<wchar_t>) { return 0; }
void CBirthIssuePlace::Free() {}

int CBrandModel::CheckModel(COutPutResult&, CStdStr<wchar_t>) { return 0; }
void CBrandModel::Free() {}

int CIssueAuthority::CheckIssueAuthority(COutPutResult&, CStdStr<wchar_t>) { return 0; }
int CIssueAuthority::GetMaxMatchAuthority4ITS(COutPutResult&, CStdStr<wchar_t>) { return 0; }
void CIssueAuthority::Free() {}
void CIssueAuthority::Free4ITS() {}

int CCountryCodeProcessor::ReadDicFile(const CStdStr<wchar_t>&) { return 0; }
int CCountryCodeProcessor::GetCountryName(const CStdStr<wchar_t>&, bool, CStdStr<wchar_t>&) { return 1; }
void CCountryCodeProcessor::Free() {}

int CPlateNo::CheckPlateNumber(std::vector<COutPutResult>&, int) { return 0; }

int CVINProcessor::ProcessVIN(CIDCardTemplate&, std::vector<COutPutResult>&, int) { return 1; }
int CVINProcessor::ProcessEngineNo(CIDCardTemplate&, std::vector<COutPutResult>&, int) { return 1; }
int CVINProcessor::ProcessDate(CIDCardTemplate&, std::vector<COutPutResult>&, int) { return 0; }

int CDrivingLicenseProcessor::ProcessName(CIDCardTemplate&, std::vector<COutPutResult>&, int) { return 0; }
int CDrivingLicenseProcessor::ProcessClass(CIDCardTemplate&, std::vector<COutPutResult>&, int) { return 0; }


int PendingNameCH_CheckName(COutPutResult&, bool) { return 0; }
int PendingNameCH_CheckNameEx(COutPutResult&) { return 0; }

}  // namespace libPelvarodinex
