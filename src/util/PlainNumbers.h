#pragma once
// Locale-free reading of numbers and whole files, for the text files the
// models come with (range files, tables): the C locale's rules, whatever the
// process locale is.
#include <charconv>
#include <cstdio>
#include <string>
#include <system_error>

namespace libPelvarodinex {
namespace plaintext {

// Skips C-locale white space; false at the end.
inline bool SkipSpace(const char*& p, const char* end) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')) ++p;
    return p < end;
}

// One formatted number after white space; a leading '+' is taken as strtod
// takes it. p moves past the number only when one was read.
template <typename T>
bool ReadNumber(const char*& p, const char* end, T& value) {
    if (!SkipSpace(p, end)) return false;
    const char* start = p;
    if (*start == '+' && start + 1 < end && start[1] != '-') ++start;
    const auto res = std::from_chars(start, end, value);
    if (res.ec != std::errc()) return false;
    p = res.ptr;
    return true;
}

// The whole file; false when it cannot be opened.
inline bool ReadFileBytes(const char* path, std::string& out) {
    out.clear();
    FILE* fp = path ? std::fopen(path, "rb") : nullptr;
    if (!fp) return false;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, fp)) > 0) out.append(buffer, got);
    std::fclose(fp);
    return true;
}

}  // namespace plaintext
}  // namespace libPelvarodinex
