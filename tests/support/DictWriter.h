#pragma once
// UTF-16LE word lists as the engine's dictionaries store them: a byte-order
// mark, lines ended by CR LF, with switches for the irregular endings the
// readers must cope with.
#include <string>
#include <vector>

namespace pxtest {

struct DictOptions {
    bool bom = true;              // FF FE first
    bool lastLineEnded = true;    // false: the last line has no CR LF
    int loneCrAfterLine = -1;     // line index ended by a lone CR instead
    int zeroUnitAfterLine = -1;   // line index followed by a 0x0000 unit
};

// The file bytes; lines are UTF-16 code units (wchar_t values above 0xFFFF
// are written as surrogate pairs).
std::string Utf16Dict(const std::vector<std::wstring>& lines, const DictOptions& opt = DictOptions());
// Writes them; true on success.
bool WriteUtf16Dict(const std::string& path, const std::vector<std::wstring>& lines,
                    const DictOptions& opt = DictOptions());

}  // namespace pxtest
