#pragma once
// Chinese administrative divisions: the name tree of "AdminDiv.txt" and the
// parallel code tree of "AdminDivCode.txt", and the check that rewrites the
// beginning of an identity-card address with the official names of the
// division the number's first six digits name.
#include <vector>

#include "stdstr/StdStr.h"

namespace libPelvarodinex {

class CCounty {
public:
    CStdStr<wchar_t> name;
    // Nothing fills it.
    std::vector<CStdStr<wchar_t>> vecOtherName;
};

class CCity {
public:
    CStdStr<wchar_t> name;
    std::vector<CCounty> vecCounty;
};

class CProvince {
public:
    CStdStr<wchar_t> name;
    std::vector<CCity> vecCity;
};

class IDCheckAddress {
public:
    IDCheckAddress() {}
    ~IDCheckAddress() {}

    // 0 rewritten; 1 no tables, no county mark or not close enough; 3 code
    // not listed; 4 county mark differs; 5 born 1900-1964 (not checked);
    // -1 another county of the province.
    int IDCheckAddressProcess(CStdStr<wchar_t>* idNumber, CStdStr<wchar_t>* address,
                              CStdStr<wchar_t> dataDirectory);
    void LoadAdminDivFiles(CStdStr<wchar_t> directory);
    // Both answer 1 when the file cannot be opened, else 0.
    int LoadAdminDivFile(const CStdStr<wchar_t>& path);
    int LoadAdminDivCodeFile(const CStdStr<wchar_t>& path);
    // 0 and the positions when a county of the province is named `text`
    // (the given city first), else 1.
    int FindCountyInProvince(int province, int city, CStdStr<wchar_t> text, int& cityOut, int& countyOut);
    // 0 when another city of the province, without its last character, is
    // named `text`, else 1.
    int FindCityInProvince(int province, int city, CStdStr<wchar_t> text);

    const std::vector<CProvince>& Names() const { return m_vecProvince; }
    const std::vector<CProvince>& Codes() const { return m_vecProvinceCode; }
    bool IsLoaded() const { return m_bLoaded; }

private:
    int ProvinceCountyShape(CStdStr<wchar_t>& address, int p, int k);
    int ProvinceCityCountyShape(CStdStr<wchar_t>& address, int p, int c, int k);
    int CityCountyShape(CStdStr<wchar_t>& address, int c, int k);

    std::vector<CProvince> m_vecProvince;
    std::vector<CProvince> m_vecProvinceCode;
    bool m_bLoaded = false;
    // Working values of the last check.
    CStdStr<wchar_t> m_strProvince;
    CStdStr<wchar_t> m_strCity;
    CStdStr<wchar_t> m_strCounty;
    CStdStr<wchar_t> m_strProvinceCode;
    CStdStr<wchar_t> m_strCityCode;
    CStdStr<wchar_t> m_strCountyCode;
    int m_nProvince = -1;
    int m_nCity = -1;
    int m_nCounty = -1;
};

// The process-wide checker of merge rule 30.
extern IDCheckAddress m_IDCheckAddress;

}  // namespace libPelvarodinex
