#pragma once
// The Japanese address checker: the Chinese correction chain on its own
// dictionary, with the prefecture and municipal marks.
#include <vector>

#include "postproc/address/AddressTree.h"
#include "stdstr/StdStr.h"
#include "template/records/OutPutResult.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CAddressOfJapan {
public:
    // 0 processed; 1 no characters or the dictionary is missing.
    int CheckAddressOfJap(COutPutResult& field, CStdStr<wchar_t> path);
    // 0 loaded, 1 missing.
    static int LoadAddOfJap(std::vector<CGroupAddress>& tree, CStdStr<wchar_t> path);
    static int FindMainAddressOfJap(std::vector<OCR_RESULT>& chars, std::vector<wchar_t>& main, bool& cityMark);

    static std::vector<CGroupAddress> m_vecAddressOfJap;
    static std::vector<CDriveAddress> m_vecDriveAddressRead;
    static bool bLoadAddOfJap;
};

}  // namespace libPelvarodinex
