#pragma once
// A folder name kept in static storage with no destructor and no heap: the
// library's exit-time tear-down may call a plug-in after its static
// destructors ran, and a heap copy would leak once the plug-in is unloaded.
#include <cstring>
#include <string>

namespace pxdouble {

struct StaticText {
    char text[4096];
    std::string Get() const { return std::string(text); }
    // A text that does not fit is stored as empty.
    void Set(const std::string& s) {
        if (s.size() < sizeof text) std::memcpy(text, s.c_str(), s.size() + 1);
        else text[0] = '\0';
    }
};

}  // namespace pxdouble
