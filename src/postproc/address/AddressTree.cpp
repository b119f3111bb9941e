/*
 * Turns the bytes of UTF-16LE dictionary files into the address tree, the drive-address groups and
 * the replacement pairs. ParseAddressTree cuts the units into lines and feeds them to a
 * TreeReader, which keeps one open record per level and stores it into its parent once a line of
 * the same or a higher level arrives. The lines must therefore come in file order, and the closing
 * call at the end is what saves the last province.
 */
#include "postproc/address/AddressTree.h"

#include <cstdio>

#include "util/Commanfunc.h"

namespace libPelvarodinex {

namespace {

// The low byte comes first: the bytes 02 5E give 0x5E02, which is 市.
uint16_t UnitAt(const unsigned char* data, size_t i) {
    return static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
}

bool IsMarker(wchar_t c) { return c == L':' || c == L'\\' || c == L'+' || c == L'$' || c == L'#'; }

// Open records of the tree reader; each is stored into its parent when a
// line of the same or a higher level ends.
struct TreeReader {
    TreeReader(std::vector<CGroupAddress>& t, std::vector<CDriveAddress>& d) : tree(t), drive(d) {}
    std::vector<CGroupAddress>& tree;
    std::vector<CDriveAddress>& drive;
    CGroupAddress province;
    CSecondAddress city;
    CThirdAddress county;
    CDriveAddress group;
    bool hasProvince = false, hasCity = false, hasCounty = false, hasGroup = false;
    enum { kNone, kPlace, kGroupName, kGroupEntry } last = kNone;

    void CloseCounty() {
        // A county without an open city, or without a name, is dropped here rather than stored;
        // cities and provinces follow the same rule.
        if (hasCounty && hasCity && !county.name.empty()) city.vecThird.push_back(county);
        county = CThirdAddress();
        hasCounty = false;
    }
    void CloseCity() {
        CloseCounty();
        if (hasCity && hasProvince && !city.name.empty()) province.vecSecond.push_back(city);
        city = CSecondAddress();
        hasCity = false;
    }
    void CloseProvince() {
        // Closing runs from the lowest level upwards, because each record is copied into its
        // parent: a province stored before its open city would lack that city.
        CloseCity();
        if (hasProvince && !province.name.empty()) tree.push_back(province);
        province = CGroupAddress();
        hasProvince = false;
    }
    void OpenGroup(const AddressName& name) {
        // A group reaches the list only when the next one opens.
        if (hasGroup && !group.name.empty()) drive.push_back(group);
        group = CDriveAddress();
        group.name = name;
        hasGroup = true;
        last = kGroupName;
    }

    // Markers are removed wherever they stand in the line, and with several the order of the tests
    // below decides. A line without one takes its meaning from the line before. For A:, B, \C, +D,
    // E, the name B becomes a city of A, C its county and D a place in C; E then closes C and B
    // and opens the next city.
    void Line(const std::vector<wchar_t>& raw) {
        bool colon = false, backslash = false, plus = false, dollar = false, hash = false;
        AddressName name;
        for (wchar_t c : raw) {
            if (c == L':') colon = true;
            else if (c == L'\\') backslash = true;
            else if (c == L'+') plus = true;
            else if (c == L'$') dollar = true;
            else if (c == L'#') hash = true;
            if (!IsMarker(c)) name.push_back(c);
        }
        if (colon) {
            CloseProvince();
            province.name = name;
            hasProvince = true;
            last = kPlace;
        } else if (backslash) {
            CloseCounty();
            county.name = name;
            hasCounty = true;
            last = kPlace;
        } else if (plus) {
            if (hasCounty && !name.empty()) county.vecFourth.push_back(name);
            last = kPlace;
        } else if (dollar) {
            OpenGroup(name);
        } else if (hash) {
            if (hasGroup && !name.empty()) group.vecEntry.push_back(name);
            last = kGroupEntry;
        } else if (last == kGroupName) {
            OpenGroup(name);
        } else if (last == kGroupEntry) {
            if (hasGroup && !name.empty()) group.vecEntry.push_back(name);
        } else if (last == kPlace && hasProvince) {
            CloseCity();
            city.name = name;
            hasCity = true;
        }
    }
};

}  // namespace

void ParseAddressTree(const unsigned char* data, size_t size, std::vector<CGroupAddress>& tree,
                      std::vector<CDriveAddress>& drive) {
    TreeReader reader(tree, drive);
    std::vector<wchar_t> line;
    const size_t units = size / 2;
    // Unit 0 is the byte-order mark, so reading starts at 1; an odd last byte is left out by the
    // division.
    for (size_t i = 1; i < units; ++i) {
        const uint16_t u = UnitAt(data, i);
        if (u == 0) break;
        if (u == 0x0D) {
            reader.Line(line);
            line.clear();
            ++i;  // the LF, whatever it is
            continue;
        }
        if (u == 0x20) continue;
        line.push_back(static_cast<wchar_t>(u));
    }
    // The open province is kept with its open city and county; an open
    // drive-address group is not.
    reader.CloseProvince();
}

void ParseSpecialPairs(const unsigned char* data, size_t size, std::vector<AddressName>& sources,
                       std::vector<AddressName>& targets) {
    AddressName part;
    bool inTarget = false;
    const size_t units = size / 2;
    for (size_t i = 1; i < units; ++i) {
        const uint16_t u = UnitAt(data, i);
        if (u == 0) break;
        if (u == 0x0D && i + 1 < units && UnitAt(data, i + 1) == 0x0A) {
            // A line without '-' holds no pair: the lists stay parallel.
            if (inTarget) targets.push_back(part);
            part.clear();
            inTarget = false;
            ++i;
            continue;
        }
        if (u == 0x20) continue;
        // Only the first '-' splits: AB-C-D gives the source AB and the target C-D.
        if (u == L'-' && !inTarget) {
            sources.push_back(part);
            part.clear();
            inTarget = true;
            continue;
        }
        part.push_back(static_cast<wchar_t>(u));
    }
    // The source was already pushed at its '-', so an unfinished last line without a target takes
    // it back to keep both lists equally long.
    if (inTarget && !part.empty()) targets.push_back(part);
    else if (inTarget) sources.pop_back();
}

bool ReadDictionaryBytes(const CStdStr<wchar_t>& path, std::vector<unsigned char>& bytes) {
    FILE* f = CCommanfuncIDCard::Lfopen(path.c_str(), L"rb");
    if (!f) return false;
    bytes.clear();
    unsigned char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(f);
    return true;
}

}  // namespace libPelvarodinex
