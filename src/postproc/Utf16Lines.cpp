/*
 * Turns UTF-16LE bytes into lists of wchar_t lines in one pass. The reader loads the whole file
 * into memory and hands the bytes to the splitter, which builds one line at a time and carries the
 * comment state until the next CR LF.
 */
#include "postproc/Utf16Lines.h"

#include <cstdio>
#include <string>

#include "util/Commanfunc.h"

namespace libPelvarodinex {

void SplitUtf16Lines(const unsigned char* data, size_t size, const Utf16LineOptions& options,
                     std::vector<std::vector<wchar_t>>& lines) {
    lines.clear();
    std::vector<wchar_t> line;
    bool inComment = false;
    // An odd last byte is ignored.
    const size_t units = size / 2;
    for (size_t i = 1; i < units; ++i) {
        const uint16_t u = static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
        if (u == 0) break;
        // The bound keeps the look at the next unit inside the data, so a CR in the last unit is
        // stored as text.
        if (u == 0x0D && i + 1 < units) {
            const uint16_t next = static_cast<uint16_t>(data[2 * i + 2] | (data[2 * i + 3] << 8));
            if (next == 0x0A) {
                lines.push_back(line);
                line.clear();
                inComment = false;
                ++i;
                continue;
            }
        }
        // Tested after the CR LF check, otherwise a comment would never end.
        if (inComment) continue;
        if (options.bSlashComments && u == L'/') {
            inComment = true;
            continue;
        }
        if (!options.bKeepBlanks && u == 0x20) continue;
        line.push_back(static_cast<wchar_t>(u));
    }
}

bool ReadUtf16Lines(const CStdStr<wchar_t>& path, const Utf16LineOptions& options,
                    std::vector<std::vector<wchar_t>>& lines) {
    FILE* f = CCommanfuncIDCard::Lfopen(path.c_str(), L"rb");
    if (!f) return false;
    std::string bytes;
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, got);
    std::fclose(f);
    SplitUtf16Lines(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), options, lines);
    return true;
}

}  // namespace libPelvarodinex
