// Scripted double of the object locator libvorlocate.so. The model path is
// the kernel directory + "ObjectDetect/model"; script "vorlocate_double.txt"
// in its folder:
//   load TYPE N                         LoadTemplate's answer (default 1)
//   locate TYPE CALL|* STATUS x0 .. y3  LocateObject's status and corners
// (calls counted per type from 1; no line: status -1, corners 0). Log
// "vorlocate_log.txt": "load PATH TYPE", "locate TYPE W H BITS BPL FIRST"
// (FIRST the first byte of the last row, which the caller's row order
// shows).
#include <string>
#include <vector>

#include "ScriptedDouble.h"
#include "StaticText.h"

namespace {

pxdouble::StaticText g_folder;  // of the last model path

}  // namespace

extern "C" {

#ifndef PX_DOUBLE_OMIT_LOAD
__attribute__((visibility("default"))) int LoadTemplate(const char* modelPath, int type) {
    if (!modelPath) return -1;
    const std::string path = modelPath;
    const size_t slash = path.rfind('/');
    g_folder.Set(slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
    pxdouble::Log(g_folder.Get() + "vorlocate_log.txt", "load " + path + " " + std::to_string(type));
    for (const std::string& line : pxdouble::ReadLines(g_folder.Get() + "vorlocate_double.txt")) {
        if (pxdouble::Word(line) != "load") continue;
        const std::string rest = pxdouble::Rest(line);
        if (pxdouble::Word(rest) == std::to_string(type)) return atoi(pxdouble::Rest(rest).c_str());
    }
    return 1;
}
#endif

#ifndef PX_DOUBLE_OMIT_LOCATE
__attribute__((visibility("default"))) int LocateObject(unsigned char* pixels, int width, int height, int bitCount,
                                                        int lineBytes, int type, int* corners) {
    for (int i = 0; i < 8; ++i) corners[i] = 0;
    const std::string log = g_folder.Get() + "vorlocate_log.txt";
    std::string first = "-";
    if (pixels && height > 0 && lineBytes > 0)
        first = std::to_string(pixels[static_cast<size_t>(height - 1) * static_cast<size_t>(lineBytes)]);
    int call = 0;
    for (const std::string& line : pxdouble::ReadLines(log))
        if (pxdouble::Word(line) == "locate" && pxdouble::Word(pxdouble::Rest(line)) == std::to_string(type)) ++call;
    pxdouble::Log(log, "locate " + std::to_string(type) + " " + std::to_string(width) + " " + std::to_string(height) +
                           " " + std::to_string(bitCount) + " " + std::to_string(lineBytes) + " " + first);
    const std::vector<int> v =
        pxdouble::CallAnswer(pxdouble::ReadLines(g_folder.Get() + "vorlocate_double.txt"), "locate", std::to_string(type),
                             call + 1);
    if (v.empty()) return -1;
    for (int i = 0; i < 8 && i + 1 < static_cast<int>(v.size()); ++i) corners[i] = v[static_cast<size_t>(i + 1)];
    return v[0];
}
#endif

}  // extern "C"
