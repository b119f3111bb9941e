#pragma once
// Text helpers of the command: UTF-8 in and out of the library's wide
// text, and the escaping of JSON strings and terminal lines.
#include <string>

namespace pxcmd {

// Decodes UTF-8 into one wide character per code point; false (and
// nothing useful in `out`) for bytes that are not UTF-8.
bool Utf8ToWide(const std::string& text, std::wstring& out);
// Encodes wide text as UTF-8; elements that are no Unicode scalar value
// (surrogates, beyond U+10FFFF) become U+FFFD.
std::string WideToUtf8(const std::wstring& text);
// The bytes with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string ValidUtf8(const std::string& bytes);
// A JSON string literal (quotes included) of UTF-8 text.
std::string JsonString(const std::string& utf8);
// UTF-8 text on one line: control characters as \n, \r, \t or \xHH.
std::string OneLine(const std::string& utf8);

}  // namespace pxcmd
