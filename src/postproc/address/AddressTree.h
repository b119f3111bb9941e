#pragma once
// The address dictionary tree (provinces, cities, counties, fourth-level
// places), its drive-address groups, and the readers of the UTF-16LE files
// that hold them.
#include <vector>

#include "stdstr/StdStr.h"

namespace libPelvarodinex {

typedef std::vector<wchar_t> AddressName;

class CThirdAddress {
public:
    AddressName name;
    std::vector<AddressName> vecFourth;
};

class CSecondAddress {
public:
    AddressName name;
    std::vector<CThirdAddress> vecThird;
};

class CGroupAddress {
public:
    AddressName name;
    std::vector<CSecondAddress> vecSecond;
};

class CDriveAddress {
public:
    AddressName name;
    std::vector<AddressName> vecEntry;
};

// The tree format over 16-bit units (byte-order mark first). The unit after
// every CR is skipped; an unterminated last line is dropped.
void ParseAddressTree(const unsigned char* data, size_t size, std::vector<CGroupAddress>& tree,
                      std::vector<CDriveAddress>& drive);
// The replacement-pair format: source '-' target per line.
void ParseSpecialPairs(const unsigned char* data, size_t size, std::vector<AddressName>& sources,
                       std::vector<AddressName>& targets);
// The whole file; false when it cannot be opened.
bool ReadDictionaryBytes(const CStdStr<wchar_t>& path, std::vector<unsigned char>& bytes);

}  // namespace libPelvarodinex
