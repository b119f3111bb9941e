/*
 * Fills a static list of names once and scores a text against its entries. The flag and the list
 * belong together: a successful load sets the flag, Free resets both, and the lookups read
 * whatever the list holds, so a load has to come first.
 */
#include "postproc/merge/Vehicle.h"

#include <stdint.h>

#include "postproc/merge/DictUnits.h"
#include "util/Match.h"

namespace libPelvarodinex {

std::vector<CStdStr<wchar_t>> CVehicle::m_vecRightType;
bool CVehicle::bLoadVehicleTypeFile = false;

int CVehicle::LoadVehicleType(CStdStr<wchar_t> path) {
    if (bLoadVehicleTypeFile) return 1;
    m_vecRightType.clear();
    std::vector<uint16_t> units;
    if (!ReadDictUnits(path.c_str(), units)) return 0;
    CStdStr<wchar_t> entry;
    // A CR LF pair closes an entry and is stepped over as two units, and spaces are dropped
    // everywhere. "A B", CR LF, "C" gives the single entry "AB".
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i] == 0x0D && i + 1 < units.size() && units[i + 1] == 0x0A) {
            m_vecRightType.push_back(entry);
            entry.Empty();
            ++i;
            continue;
        }
        if (units[i] != 0x20) entry += static_cast<wchar_t>(units[i]);
    }
    // The text after the last line end is not an entry.
    bLoadVehicleTypeFile = true;
    return 1;
}

int CVehicle::GetMaxMatchVehicleTypeIndex(const CStdStr<wchar_t>& text, int threshold) {
    if (m_vecRightType.empty()) return -1;
    CTextMatch match;
    int best = -1;
    int64_t bestScore = 0;
    const int64_t lenText = text.GetLength();
    for (size_t i = 0; i < m_vecRightType.size(); ++i) {
        const CStdStr<wchar_t>& entry = m_vecRightType[i];
        const int64_t lenEntry = entry.GetLength();
        // The floor of 1 keeps an empty entry or text from dividing by zero. Lengths 4 and 4 with
        // a match value of 100 give 100 * 8 / 16 = 50.
        const int64_t denom = lenEntry * lenText > 1 ? lenEntry * lenText : 1;
        const int64_t score = match.MatchTString(text, entry) * (lenEntry + lenText) / denom;
        // On equal scores the earlier entry stays.
        if (score > bestScore) {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    if (bestScore < threshold) return static_cast<int>(m_vecRightType.size()) - 1;
    return best;
}

CStdStr<wchar_t> CVehicle::GetMaxMatchVehicleType(CStdStr<wchar_t> text, int threshold) {
    const int chosen = GetMaxMatchVehicleTypeIndex(text, threshold);
    return chosen < 0 ? CStdStr<wchar_t>() : m_vecRightType[static_cast<size_t>(chosen)];
}

void CVehicle::Free() {
    bLoadVehicleTypeFile = false;
    m_vecRightType.clear();
}

}  // namespace libPelvarodinex
