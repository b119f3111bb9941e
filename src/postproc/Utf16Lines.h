#pragma once
// Word lists of the post-processor: UTF-16LE files read as 16-bit units
// (wchar_t is 4 bytes on some targets, so never read as wchar_t). The first
// unit (byte-order mark) is skipped, a unit 0 ends the text, every CR LF ends
// one entry (kept even when empty); units after the last CR LF are dropped and
// a lone CR is an ordinary character.
#include <vector>

#include "stdstr/StdStr.h"

namespace libPelvarodinex {

struct Utf16LineOptions {
    bool bKeepBlanks = true;     // false: U+0020 is dropped
    bool bSlashComments = false; // '/' starts a comment to the end of the line
};

// false when the file cannot be opened (lines then untouched).
bool ReadUtf16Lines(const CStdStr<wchar_t>& path, const Utf16LineOptions& options,
                    std::vector<std::vector<wchar_t>>& lines);
// The same over bytes already in memory.
void SplitUtf16Lines(const unsigned char* data, size_t size, const Utf16LineOptions& options,
                     std::vector<std::vector<wchar_t>>& lines);

}  // namespace libPelvarodinex
