/*
 * Corrects the division names at the start of an address with the help of the first six digits of
 * an identity number. Two trees of the same shape are loaded, one of names and one of codes; the
 * digits are looked up in the code tree and the positions found there select the names.
 * IDCheckAddressProcess then locates the province, city and county marks in the text and passes
 * them to one of three shape methods, which rewrite the address or leave it alone. Those methods
 * rely on the positions and names that it stores in the members beforehand.
 */
#include "postproc/merge/AdminDivision.h"

#include <stdint.h>

#include "postproc/merge/DictUnits.h"
#include "util/Commanfunc.h"

namespace libPelvarodinex {

// One shared instance, so the trees loaded by its first successful call serve the later ones.
IDCheckAddress m_IDCheckAddress;

namespace {

// Both files share one shape; the storing order keeps the name tree and the
// code tree parallel, so a position in one names the same division in the
// other. The last province is stored only by a closing ':' line.
void ReadDivisionTree(const std::vector<uint16_t>& units, std::vector<CProvince>& tree) {
    tree.clear();
    CProvince province;
    CCity city;
    int cityLines = 0;
    int countyLines = 0;  // since the current city line
    CStdStr<wchar_t> line;
    bool hasProvinceMark = false;
    bool hasCityMark = false;
    for (size_t i = 0; i < units.size(); ++i) {
        const uint16_t u = units[i];
        // Only CR followed by LF ends a line; a CR alone becomes part of the name.
        if (u == 0x0D && i + 1 < units.size() && units[i + 1] == 0x0A) {
            ++i;
            if (hasProvinceMark) {
                province.name = line;
            } else if (hasCityMark) {
                // A city without counties is dropped when another city line follows. Both files
                // need the same line structure, or this rule would shift the positions in one tree
                // against the other.
                if (cityLines > 0 && countyLines > 0) province.vecCity.push_back(city);
                city = CCity();
                city.name = line;
                ++cityLines;
                countyLines = 0;
            } else {
                CCounty county;
                county.name = line;
                city.vecCounty.push_back(county);
                ++countyLines;
            }
            line.Empty();
            hasProvinceMark = hasCityMark = false;
            continue;
        }
        if (u == 0x20) continue;
        if (u == L':') {
            hasProvinceMark = true;
            // A ':' as the very first unit has no earlier province to store.
            if (i == 0) continue;
            // The open city is stored with its province. Counties listed directly under a
            // province, with no '#' line, end up in one city with an empty name; a single city
            // line without counties stores nothing.
            if (!(cityLines == 1 && countyLines == 0)) province.vecCity.push_back(city);
            tree.push_back(province);
            province = CProvince();
            city = CCity();
            cityLines = 0;
            countyLines = 0;
            continue;
        }
        if (u == L'#') {
            hasCityMark = true;
            continue;
        }
        line += static_cast<wchar_t>(u);
    }
}

// One shared character is enough, and an empty string on either side gives false. Callers leave
// the division mark out of the text, because a mark common to both would make the test succeed by
// itself.
bool AnyCharIn(const CStdStr<wchar_t>& chars, const CStdStr<wchar_t>& text) {
    for (wchar_t c : chars)
        if (text.Find(c) >= 0) return true;
    return false;
}

// Used on m_strCounty only, which IDCheckAddressProcess has already found not empty.
wchar_t LastChar(const CStdStr<wchar_t>& text) { return text.GetAt(text.GetLength() - 1); }

}  // namespace

int IDCheckAddress::LoadAdminDivFile(const CStdStr<wchar_t>& path) {
    if (m_bLoaded) return 0;
    std::vector<uint16_t> units;
    if (!ReadDictUnits(path.c_str(), units)) return 1;
    ReadDivisionTree(units, m_vecProvince);
    return 0;
}

int IDCheckAddress::LoadAdminDivCodeFile(const CStdStr<wchar_t>& path) {
    if (m_bLoaded) return 0;
    std::vector<uint16_t> units;
    if (!ReadDictUnits(path.c_str(), units)) return 1;
    ReadDivisionTree(units, m_vecProvinceCode);
    return 0;
}

void IDCheckAddress::LoadAdminDivFiles(CStdStr<wchar_t> directory) {
    if (m_bLoaded) return;
    // The file name is appended directly, so the directory has to end with a separator.
    CStdStr<wchar_t> names = directory;
    names += L"AdminDiv.txt";
    if (LoadAdminDivFile(names) != 0) return;
    CStdStr<wchar_t> codes = directory;
    codes += L"AdminDivCode.txt";
    if (LoadAdminDivCodeFile(codes) != 0) return;
    // Set only after both files were read; if the second fails, the next call reads both again.
    m_bLoaded = true;
}

int IDCheckAddress::FindCountyInProvince(int province, int city, CStdStr<wchar_t> text, int& cityOut,
                                         int& countyOut) {
    if (province < 0 || province >= static_cast<int>(m_vecProvince.size())) return 1;
    const std::vector<CCity>& cities = m_vecProvince[static_cast<size_t>(province)].vecCity;
    // The expected city is searched first, so a county name that occurs in several cities resolves
    // to the one the number points to. The outputs are left untouched when nothing matches.
    if (city >= 0 && city < static_cast<int>(cities.size())) {
        const std::vector<CCounty>& counties = cities[static_cast<size_t>(city)].vecCounty;
        for (size_t k = 0; k < counties.size(); ++k) {
            if (counties[k].name == text) {
                cityOut = city;
                countyOut = static_cast<int>(k);
                return 0;
            }
        }
    }
    for (size_t c = 0; c < cities.size(); ++c) {
        for (size_t k = 0; k < cities[c].vecCounty.size(); ++k) {
            if (cities[c].vecCounty[k].name == text) {
                cityOut = static_cast<int>(c);
                countyOut = static_cast<int>(k);
                return 0;
            }
        }
    }
    return 1;
}

int IDCheckAddress::FindCityInProvince(int province, int city, CStdStr<wchar_t> text) {
    if (province < 0 || province >= static_cast<int>(m_vecProvince.size())) return 1;
    const std::vector<CCity>& cities = m_vecProvince[static_cast<size_t>(province)].vecCity;
    for (size_t c = 0; c < cities.size(); ++c) {
        // Looks for a different city of the same province: 0 means that the text, given without
        // its mark, names one. With 南京市 in the list, the text 南京 matches.
        if (static_cast<int>(c) == city) continue;
        const CStdStr<wchar_t>& name = cities[c].name;
        if (name.Left(name.GetLength() - 1) == text) return 0;
    }
    return 1;
}

int IDCheckAddress::IDCheckAddressProcess(CStdStr<wchar_t>* idNumber, CStdStr<wchar_t>* address,
                                          CStdStr<wchar_t> dataDirectory) {
    // Returns 0 when the address was rewritten, 5 for the birth years left out, 3 when the codes
    // lead to no division and 4 when the mark in the text is not the last character of the county
    // name. 1 stands for missing input or data and for undecided cases, and -1 comes from
    // ProvinceCountyShape alone.
    if (!idNumber || !address) return 1;
    const CStdStr<wchar_t>& id = *idNumber;
    // Holders born 1900 to 1964 are not checked; a number too short to hold
    // the year is.
    if (id.GetLength() >= 10 && id.Mid(6, 2) == L"19" &&
        CCommanfuncIDCard::Wtoi(id.Mid(8, 2).c_str()) < 65)
        return 5;
    if (!m_bLoaded) LoadAdminDivFiles(dataDirectory);
    if (!m_bLoaded) return 1;

    // A missing character is the unit 0, which no two-digit code holds.
    auto code = [&id](int at) {
        CStdStr<wchar_t> c;
        c += id.GetAt(at);
        c += id.GetAt(at + 1);
        return c;
    };
    // A number starting 320102 gives the codes 32, 01 and 02.
    m_strProvinceCode = code(0);
    m_strCityCode = code(2);
    m_strCountyCode = code(4);
    m_strProvince.Empty();
    m_strCity.Empty();
    m_strCounty.Empty();
    // Cleared on every call, so that a failed lookup leaves no positions from the previous number.
    m_nProvince = m_nCity = m_nCounty = -1;
    bool found = false;
    for (size_t p = 0; p < m_vecProvinceCode.size() && !found; ++p) {
        if (m_vecProvinceCode[p].name != m_strProvinceCode) continue;
        const std::vector<CCity>& cities = m_vecProvinceCode[p].vecCity;
        for (size_t c = 0; c < cities.size() && !found; ++c) {
            if (cities[c].name != m_strCityCode) continue;
            for (size_t k = 0; k < cities[c].vecCounty.size(); ++k) {
                if (cities[c].vecCounty[k].name != m_strCountyCode) continue;
                m_nProvince = static_cast<int>(p);
                m_nCity = static_cast<int>(c);
                m_nCounty = static_cast<int>(k);
                found = true;
                break;
            }
        }
    }
    // The positions come from the code tree, so each is checked against the size of the name tree
    // before it is used there.
    if (!found || m_nProvince >= static_cast<int>(m_vecProvince.size())) return 3;
    const CProvince& province = m_vecProvince[static_cast<size_t>(m_nProvince)];
    if (m_nCity >= static_cast<int>(province.vecCity.size())) return 3;
    const CCity& city = province.vecCity[static_cast<size_t>(m_nCity)];
    if (m_nCounty >= static_cast<int>(city.vecCounty.size())) return 3;
    m_strProvince = province.name;
    m_strCity = city.name;
    m_strCounty = city.vecCounty[static_cast<size_t>(m_nCounty)].name;
    // Without a county name there is nothing to compare the mark with.
    if (m_strCounty.IsEmpty()) return 1;

    const CStdStr<wchar_t>& text = *address;
    // p, c and k are the positions of the last character of the province, city and county parts;
    // the shape methods cut the text around them.
    int p = text.Find(L'省');
    if (p < 0) {
        static const wchar_t* const kRegions[] = {L"西藏", L"新疆", L"广西", L"宁夏", L"内蒙古"};
        for (const wchar_t* region : kRegions) {
            const int at = text.Find(region);
            if (at >= 0) {
                // These regions are found by name instead of by 省, so p is set to the last
                // character of the name: 内蒙古 at 0 gives p = 2.
                p = at + pxstr_detail::Len(region) - 1;
                break;
            }
        }
    }
    int c = text.Find(L"自治州");
    // Moves from 自 to 州, so that c stands on the last character as it does for 市 and 盟.
    if (c >= 0) c += 2;
    if (c < 0) c = text.Find(L'市');
    if (c < 0) c = text.Find(L'盟');
    int k = text.Find(L'县');
    if (k < 0) {
        const int district = text.Find(L'区');
        // A 区 at position 16 or later is too far in to be taken for the county mark.
        if (district >= 16) return 1;
        k = district >= 0 ? district : text.Find(L'市');
        if (k < 0) return 1;
    }
    // A county-level city has one 市 serving as both marks. In 江苏省昆山市, p is 2 and c and k are both
    // 5, so the text goes to the province and county shape; 江苏省苏州市吴中区 has p = 2, c = 5, k = 8 and
    // goes to the three-level one.
    if (c < 0 || k <= c) return ProvinceCountyShape(*address, p, k);
    if (p < 0) return CityCountyShape(*address, c, k);
    return ProvinceCityCountyShape(*address, p, c, k);
}

int IDCheckAddress::ProvinceCountyShape(CStdStr<wchar_t>& address, int p, int k) {
    if (m_strProvince.IsEmpty()) return 1;
    if (address.GetAt(k) != LastChar(m_strCounty)) return 4;
    int cityOut = -1;
    int countyOut = -1;
    // The county text includes its mark, since the tree stores whole names. Without a province p
    // is -1 and the text starts at position 0.
    if (FindCountyInProvince(m_nProvince, m_nCity, address.Mid(p + 1, k - p), cityOut, countyOut) == 0) {
        // The text names a real county other than the number's, so the address is not touched.
        if (cityOut != m_nCity || countyOut != m_nCounty) return -1;
        address = m_strProvince + m_strCounty + address.Mid(k + 1);
        return 0;
    }
    const wchar_t mark = address.GetAt(k);
    // k is the first such mark in the address. For a county name shaped X区Y区 it would stop at the
    // inner 区 and the rewrite would leave Y区 behind, so names with more than one mark are not
    // replaced on a loose match.
    int marks = 0;
    for (wchar_t ch : m_strCounty) marks += ch == mark ? 1 : 0;
    if (AnyCharIn(m_strProvince, address.Left(p)) && address.Mid(p + 1, k - p - 1).Find(m_strCounty.GetAt(0)) >= 0 &&
        marks <= 1) {
        address = m_strProvince + m_strCounty + address.Mid(k + 1);
        return 0;
    }
    return 1;
}

int IDCheckAddress::ProvinceCityCountyShape(CStdStr<wchar_t>& address, int p, int c, int k) {
    if (m_strProvince.IsEmpty()) return 1;
    if (address.GetAt(k) != LastChar(m_strCounty)) return 4;
    const CStdStr<wchar_t> provinceText = address.Left(p);
    const CStdStr<wchar_t> cityText = address.Mid(p + 1, c - p - 1);
    const CStdStr<wchar_t> countyText = address.Mid(c + 1, k - c - 1);
    int cityOut = -1;
    int countyOut = -1;
    if (FindCountyInProvince(m_nProvince, m_nCity, address.Mid(c + 1, k - c), cityOut, countyOut) == 0) {
        if (cityOut != m_nCity || countyOut != m_nCounty) return 1;
        // The county fits, but if the city text is the exact name of another city in the province,
        // text and number disagree and nothing is changed.
        if (FindCityInProvince(m_nProvince, m_nCity, cityText) == 0) return 1;
        address = m_strProvince + m_strCity + m_strCounty + address.Mid(k + 1);
        return 0;
    }
    // Province and city match exactly, so only the county was misread and its name is taken from
    // the number.
    if (provinceText == m_strProvince.Left(m_strProvince.GetLength() - 1) &&
        cityText == m_strCity.Left(m_strCity.GetLength() - 1)) {
        address = m_strProvince + m_strCity + m_strCounty + address.Mid(k + 1);
        return 0;
    }
    if (AnyCharIn(m_strProvince, provinceText) && AnyCharIn(m_strCounty, countyText)) {
        // Searched in the same order that gave k, so the text kept is what follows the county
        // mark.
        int end = address.Find(L'县');
        if (end < 0) end = address.Find(L'区');
        if (end < 0) end = address.Find(L'市');
        address = m_strProvince + m_strCity + m_strCounty + address.Mid(end + 1);
        return 0;
    }
    return 1;
}

int IDCheckAddress::CityCountyShape(CStdStr<wchar_t>& address, int c, int k) {
    // This shape has no province in the text and is handled only when the division's province name
    // is empty as well.
    if (!m_strProvince.IsEmpty()) return 1;
    if (address.GetAt(k) != LastChar(m_strCounty)) return 4;
    int cityOut = -1;
    int countyOut = -1;
    if (FindCountyInProvince(m_nProvince, m_nCity, address.Mid(c + 1, k - c), cityOut, countyOut) == 0) {
        if (cityOut != m_nCity) return 1;
        // Only the city name is replaced; the county stays as read, even if it is another county
        // of that city.
        address = m_strCity + address.Mid(c + 1);
        return 0;
    }
    if (AnyCharIn(m_strCity, address.Left(c)) && AnyCharIn(m_strCounty, address.Mid(c + 1, k - c - 1))) {
        address = m_strCity + m_strCounty + address.Mid(k + 1);
        return 0;
    }
    return 1;
}

}  // namespace libPelvarodinex
