#pragma once
// The merge dictionaries are UTF-16LE files read as 16-bit units (wchar_t
// is wider here): the first unit, the byte-order mark, is skipped and a
// zero unit ends the text.
#include <stdint.h>

#include <vector>

namespace libPelvarodinex {

// False when the file cannot be opened ("rb"); an odd last byte is ignored.
bool ReadDictUnits(const wchar_t* path, std::vector<uint16_t>& units);

}  // namespace libPelvarodinex
