// Scripted double of the text-line detector libvorlines.so. Script
// "vorlines_double.txt" in the directory given to InitDBnet:
//   init N               InitDBnet's answer (default 0)
//   detect N             DBDetect's answer (default 0)
//   line P P ...         one detected line per directive, each point P a
//                        comma-separated list of values ("10,20", "nan,5",
//                        "7" for a point with one value)
// Log "vorlines_log.txt": "init ID INDEX DIR", "detect ID INDEX W H BITS
// BYTES LAST" (LAST the last byte of the buffer) and "free ID INDEX".
#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "ScriptedDouble.h"
#include "StaticText.h"

namespace {

pxdouble::StaticText g_folder;

#ifndef PX_DOUBLE_OMIT_DETECT
std::vector<float> Values(const std::string& point) {
    std::vector<float> values;
    std::stringstream in(point);
    std::string item;
    while (std::getline(in, item, ',')) values.push_back(strtof(item.c_str(), nullptr));
    return values;
}
#endif

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int InitDBnet(int nID, int nIndex, const char* directory) {
    std::string dir = directory ? directory : "";
    if (dir.empty() || (dir.back() != '/' && dir.back() != '\\')) dir += '/';
    g_folder.Set(dir);
    pxdouble::Log(dir + "vorlines_log.txt",
                  "init " + std::to_string(nID) + " " + std::to_string(nIndex) + " " + (directory ? directory : ""));
    return pxdouble::Answer(pxdouble::ReadLines(dir + "vorlines_double.txt"), "init", 0);
}

#ifndef PX_DOUBLE_OMIT_DETECT
__attribute__((visibility("default"))) int DBDetect(int nID, int nIndex, unsigned char* pixels, int width,
                                                    int height, int bitCount,
                                                    std::vector<std::vector<std::vector<float>>>* lines) {
    const std::string folder = g_folder.Get();
    const long long bytes = static_cast<long long>(width) * bitCount / 8 * height;
    const std::string last = pixels && bytes > 0 ? std::to_string(pixels[bytes - 1]) : std::string("-");
    pxdouble::Log(folder + "vorlines_log.txt", "detect " + std::to_string(nID) + " " + std::to_string(nIndex) + " " +
                                                   std::to_string(width) + " " + std::to_string(height) + " " +
                                                   std::to_string(bitCount) + " " + std::to_string(bytes) + " " +
                                                   last);
    const std::vector<std::string> script = pxdouble::ReadLines(folder + "vorlines_double.txt");
    const int answer = pxdouble::Answer(script, "detect", 0);
    if (answer != 0 || !lines) return answer;
    for (const std::string& line : script) {
        if (pxdouble::Word(line) != "line") continue;
        std::vector<std::vector<float>> points;
        std::istringstream in(pxdouble::Rest(line));
        std::string point;
        while (in >> point) points.push_back(Values(point));
        lines->push_back(points);
    }
    return 0;
}
#endif

__attribute__((visibility("default"))) void FreeDBnet(int nID, int nIndex) {
    pxdouble::Log(g_folder.Get() + "vorlines_log.txt", "free " + std::to_string(nID) + " " + std::to_string(nIndex));
}

}  // extern "C"
