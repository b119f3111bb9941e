/*
 * Encodes word lists as little-endian UTF-16 bytes in a string and can write that string to a
 * file.
 */
#include "DictWriter.h"

#include "TestSupport.h"

namespace pxtest {

namespace {

void PutUnit(std::string& out, unsigned u) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>((u >> 8) & 0xFF));
}

void PutChar(std::string& out, unsigned long c) {
    // 0x1F600 less 0x10000 is 0xF600; its upper bits 0x3D give 0xD83D and its low ten bits 0x200
    // give 0xDE00.
    if (c > 0xFFFF) {
        c -= 0x10000;
        PutUnit(out, 0xD800 + static_cast<unsigned>(c >> 10));
        PutUnit(out, 0xDC00 + static_cast<unsigned>(c & 0x3FF));
    } else {
        PutUnit(out, static_cast<unsigned>(c));
    }
}

}  // namespace

std::string Utf16Dict(const std::vector<std::wstring>& lines, const DictOptions& opt) {
    std::string out;
    if (opt.bom) PutUnit(out, 0xFEFF);
    for (size_t i = 0; i < lines.size(); ++i) {
        for (wchar_t c : lines[i]) PutChar(out, static_cast<unsigned long>(c));
        const bool last = i + 1 == lines.size();
        // The lone CR is tested first, so on the last line it is written even when lastLineEnded
        // is false.
        if (static_cast<int>(i) == opt.loneCrAfterLine) {
            PutUnit(out, '\r');
        } else if (!last || opt.lastLineEnded) {
            PutUnit(out, '\r');
            PutUnit(out, '\n');
        }
        // Comes after the line ending, so a reader meets the zero unit where the next line would
        // start.
        if (static_cast<int>(i) == opt.zeroUnitAfterLine) PutUnit(out, 0);
    }
    return out;
}

bool WriteUtf16Dict(const std::string& path, const std::vector<std::wstring>& lines,
                    const DictOptions& opt) {
    return WriteFileBytes(path, Utf16Dict(lines, opt));
}

}  // namespace pxtest
