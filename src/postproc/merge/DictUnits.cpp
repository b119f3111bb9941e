/*
 * Reads a whole dictionary file into memory and joins its byte pairs into 16-bit units, low byte
 * first, up to a zero unit.
 */
#include "postproc/merge/DictUnits.h"

#include <stdio.h>

#include "util/Commanfunc.h"

namespace libPelvarodinex {

bool ReadDictUnits(const wchar_t* path, std::vector<uint16_t>& units) {
    units.clear();
    FILE* file = CCommanfuncIDCard::Lfopen(path, L"rb");
    if (!file) return false;
    std::vector<unsigned char> bytes;
    unsigned char buffer[4096];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    fclose(file);
    // Starting at 2 passes over the byte-order mark without looking at it; an empty file gives no
    // units but still true.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const uint16_t unit = static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0) break;
        units.push_back(unit);
    }
    return true;
}

}  // namespace libPelvarodinex
