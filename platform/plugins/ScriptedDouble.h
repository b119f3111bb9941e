#pragma once
// Helpers of the scripted test doubles: each double reads its answers from
// a small text file the test writes (one directive per line, read afresh
// on every call) and appends what it was given to a log file beside it.
#include <stdio.h>

#include <sstream>
#include <string>
#include <vector>

namespace pxdouble {

inline std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    FILE* fp = fopen(path.c_str(), "rb");
    if (!fp) return lines;
    std::string text;
    char buf[1024];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, fp)) > 0) text.append(buf, got);
    fclose(fp);
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The first word of a line and the rest after one separating space.
inline std::string Word(const std::string& line) { return line.substr(0, line.find(' ')); }
inline std::string Rest(const std::string& line) {
    const size_t p = line.find(' ');
    return p == std::string::npos ? std::string() : line.substr(p + 1);
}

// The integer answer a directive gives, or `fallback` when the script has
// none.
inline int Answer(const std::vector<std::string>& script, const char* directive, int fallback) {
    for (const std::string& line : script)
        if (Word(line) == directive) return atoi(Rest(line).c_str());
    return fallback;
}

inline void Log(const std::string& path, const std::string& line) {
    FILE* fp = fopen(path.c_str(), "ab");
    if (!fp) return;
    fputs(line.c_str(), fp);
    fputc('\n', fp);
    fclose(fp);
}

inline void WriteBytes(const std::string& path, const unsigned char* data, size_t size) {
    FILE* fp = fopen(path.c_str(), "wb");
    if (!fp) return;
    if (size) fwrite(data, 1, size, fp);
    fclose(fp);
}

}  // namespace pxdouble

namespace pxdouble {

// Lines of the log that begin with word, for per-call answers.
inline int CountLogged(const std::string& path, const std::string& word) {
    int n = 0;
    for (const std::string& line : ReadLines(path))
        if (Word(line) == word) ++n;
    return n;
}

// The integers after "DIRECTIVE KEY CALL" for the given call (1-based), or
// after "DIRECTIVE KEY *"; empty when the script has neither.
inline std::vector<int> CallAnswer(const std::vector<std::string>& script, const std::string& directive,
                                   const std::string& key, int call) {
    std::vector<int> fallback;
    for (const std::string& line : script) {
        if (Word(line) != directive) continue;
        std::istringstream in(Rest(line));
        std::string k, c;
        in >> k >> c;
        if (k != key) continue;
        std::vector<int> values;
        int v;
        while (in >> v) values.push_back(v);
        if (c == std::to_string(call)) return values;
        if (c == "*" && fallback.empty()) fallback = values;
    }
    return fallback;
}

}  // namespace pxdouble
