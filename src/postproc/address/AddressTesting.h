#pragma once
// Test-only: the address dictionaries live for the process; tests start over.
#include "postproc/address/Address.h"
#include "postproc/address/AddressOfJapan.h"

namespace libPelvarodinex {

inline void ResetAddressTablesForTesting() {
    CAddress::m_vecAddressRead.clear();
    CAddress::m_vecSpecialSrc.clear();
    CAddress::m_vecSpecialDes.clear();
    CAddress::m_vecDriveAddressRead.clear();
    CAddress::m_vecDriveMatchAddress.clear();
    CAddress::bLoadProvinceFile = false;
    CAddress::bLoadSpecialFile = false;
    CAddressOfJapan::m_vecAddressOfJap.clear();
    CAddressOfJapan::m_vecDriveAddressRead.clear();
    CAddressOfJapan::bLoadAddOfJap = false;
}

}  // namespace libPelvarodinex
