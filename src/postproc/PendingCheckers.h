#pragma once
// Field checkers and word lists that the post-processor calls but that are
// not in the tree yet. Each keeps its final signature and leaves the field
// as it is (the country list finds nothing); the real class replaces its
// entry here. Included only by the post-processor's sources.
#include <utility>
#include <string>
#include <vector>

#include "stdstr/StdStr.h"
#include "template/files/IDCardTemplate.h"
#include "template/records/OutPutResult.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CAddress {
public:
    int CheckAddress(COutPutResult& field, CStdStr<wchar_t> provinceFile, CStdStr<wchar_t> specialFile);
    int SplitAddrChn(const wchar_t* address, wchar_t* out, int capacity);
};

class CAddressOfJapan {
public:
    int CheckAddressOfJap(COutPutResult& field, CStdStr<wchar_t> path);
};

class CAraAddress {
public:
    void CheckAraAddress(CIDCardTemplate& tmpl, COutPutResult& field, CStdStr<wchar_t> directory);
};

class CNation {
public:
    int CheckNation(CStdStr<wchar_t> file, COutPutResult& field);
};

class CBirthIssuePlace {
public:
    int CheckPlace(COutPutResult& field, CStdStr<wchar_t> file);
    void Free();
};

class CBrandModel {
public:
    int CheckModel(COutPutResult& field, CStdStr<wchar_t> file);
    void Free();
};

class CIssueAuthority {
public:
    int CheckIssueAuthority(COutPutResult& field, CStdStr<wchar_t> file);
    int GetMaxMatchAuthority4ITS(COutPutResult& field, CStdStr<wchar_t> file);
    void Free();
    void Free4ITS();
};

class CCountryCodeProcessor {
public:
    int ReadDicFile(const CStdStr<wchar_t>& directory);
    int GetCountryName(const CStdStr<wchar_t>& code, bool second, CStdStr<wchar_t>& name);
    void Free();
};

class CPlateNo {
public:
    int CheckPlateNumber(std::vector<COutPutResult>& fields, int n);
};

class CVINProcessor {
public:
    int ProcessVIN(CIDCardTemplate& tmpl, std::vector<COutPutResult>& fields, int n);
    int ProcessEngineNo(CIDCardTemplate& tmpl, std::vector<COutPutResult>& fields, int n);
    int ProcessDate(CIDCardTemplate& tmpl, std::vector<COutPutResult>& fields, int n);
};

class CDrivingLicenseProcessor {
public:
    int ProcessName(CIDCardTemplate& tmpl, std::vector<COutPutResult>& fields, int n);
    int ProcessClass(CIDCardTemplate& tmpl, std::vector<COutPutResult>& fields, int n);
};

// CNameCH::CheckName and CNameCH::CheckNameEx.
int PendingNameCH_CheckName(COutPutResult& field, bool chooseLine);
int PendingNameCH_CheckNameEx(COutPutResult& field);

}  // namespace libPelvarodinex
