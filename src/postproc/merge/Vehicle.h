#pragma once
// Vehicle types of "VehicleType.txt", shared by every engine, and the
// choice of the type closest to a recognised text.
#include <vector>

#include "stdstr/StdStr.h"

namespace libPelvarodinex {

class CVehicle {
public:
    CVehicle() {}
    ~CVehicle() {}

    // 1 when the list is (already) filled, 0 when the file cannot be opened.
    int LoadVehicleType(CStdStr<wchar_t> path);
    // The best-scoring entry, or the last one when the best scores below the
    // threshold; empty when no entry is chosen.
    CStdStr<wchar_t> GetMaxMatchVehicleType(CStdStr<wchar_t> text, int threshold);
    // The position of that entry; -1 when the list is empty, or when nothing
    // scores above 0 and the threshold does not call for the fallback.
    int GetMaxMatchVehicleTypeIndex(const CStdStr<wchar_t>& text, int threshold);
    void Free();

    static std::vector<CStdStr<wchar_t>> m_vecRightType;
    static bool bLoadVehicleTypeFile;
};

}  // namespace libPelvarodinex
