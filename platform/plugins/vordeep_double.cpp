// Scripted double of the text-line part of libvordeep.so. Script
// "vordeep_double.txt" in the model directory (kernel directory +
// "DLKernel/"):
//   init N           deep_init_model's answer (default 0)
//   text UTF-8       the line's text (may be empty)
//   fill N CODE      instead: N copies of CODE and no terminator
//   score F F ...    the scores deep_getscore hands out
// Log "vordeep_log.txt": "init ID INDEX DIR", "set ID INDEX TY P1 P2",
// "recog ID INDEX W H BPL CAPACITY", "uninit ID INDEX"; the last image goes
// to "vordeep_image.bin" (H x BPL bytes).
#include <stdlib.h>
#include <wchar.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "HeapRegistry.h"
#include "ScriptedDouble.h"
#include "StaticText.h"
#include "kernel/PluginTypes.h"

namespace {

pxplugin::HeapRegistry<std::pair<int, int>, std::string> g_engines;  // model directory per engine
const std::string* g_lastDir = nullptr;                             // of the engine that read the last line

const std::string* Find(int nID, int nIndex) { return g_engines.Find(std::make_pair(nID, nIndex)); }

std::string Key(int nID, int nIndex) { return std::to_string(nID) + " " + std::to_string(nIndex); }

// Wide text of a UTF-8 script line: bytes below 0x80 only, which is all the
// tests need; anything else becomes '?'.
std::vector<wchar_t> WideOf(const std::string& text) {
    std::vector<wchar_t> out;
    for (unsigned char c : text) out.push_back(c < 0x80 ? static_cast<wchar_t>(c) : L'?');
    return out;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int deep_init_model(int nID, int nIndex, const char* modelDir) {
    if (!modelDir) return -1;
    const std::string dir = modelDir;
    pxdouble::Log(dir + "vordeep_log.txt", "init " + Key(nID, nIndex) + " " + dir);
    const int answer = pxdouble::Answer(pxdouble::ReadLines(dir + "vordeep_double.txt"), "init", 0);
    if (answer == 0) g_engines.Add(std::make_pair(nID, nIndex), dir);
    return answer;
}

__attribute__((visibility("default"))) void deep_set(int nID, int nIndex, int nTYType, int nParam1, int nParam2) {
    const std::string* dir = Find(nID, nIndex);
    if (!dir) return;
    pxdouble::Log(*dir + "vordeep_log.txt", "set " + Key(nID, nIndex) + " " + std::to_string(nTYType) + " " +
                                                      std::to_string(nParam1) + " " + std::to_string(nParam2));
}

__attribute__((visibility("default"))) int deep_recognize_line_ex(int nID, int nIndex, unsigned char* pixels,
                                                                  int width, int height, int bytesPerLine,
                                                                  wchar_t* text, int* capacity) {
    const std::string* found = Find(nID, nIndex);
    g_lastDir = found;
    if (!found || !text || !capacity) return -1;
    const std::string dir = *found;
    pxdouble::Log(dir + "vordeep_log.txt", "recog " + Key(nID, nIndex) + " " + std::to_string(width) + " " +
                                               std::to_string(height) + " " + std::to_string(bytesPerLine) + " " +
                                               std::to_string(*capacity));
    if (pixels && height > 0 && bytesPerLine > 0)
        pxdouble::WriteBytes(dir + "vordeep_image.bin", pixels,
                             static_cast<size_t>(height) * static_cast<size_t>(bytesPerLine));
    const std::vector<std::string> script = pxdouble::ReadLines(dir + "vordeep_double.txt");
    for (const std::string& line : script) {
        if (pxdouble::Word(line) == "fill") {
            std::istringstream in(pxdouble::Rest(line));
            int n = 0, code = 0;
            in >> n >> code;
            for (int i = 0; i < n && i < *capacity; ++i) text[i] = static_cast<wchar_t>(code);
            return 0;
        }
        if (pxdouble::Word(line) == "text") {
            const std::vector<wchar_t> wide = WideOf(pxdouble::Rest(line));
            int i = 0;
            for (; i < static_cast<int>(wide.size()) && i < *capacity - 1; ++i) text[i] = wide[static_cast<size_t>(i)];
            text[i] = 0;
            return 0;
        }
    }
    if (*capacity > 0) text[0] = 0;
    return 0;
}

#ifndef PX_DOUBLE_OMIT_GETSCORE
__attribute__((visibility("default"))) int deep_getscore(float* scores) {
    if (!scores || !g_lastDir) return 0;
    int n = 0;
    for (const std::string& line : pxdouble::ReadLines(*g_lastDir + "vordeep_double.txt")) {
        if (pxdouble::Word(line) != "score") continue;
        std::istringstream in(pxdouble::Rest(line));
        float f;
        while (n < DEEP_LINE_CAPACITY && in >> f) scores[n++] = f;
    }
    return n;
}
#endif

__attribute__((visibility("default"))) void deep_uninit_model(int nID, int nIndex) {
    const std::string* dir = Find(nID, nIndex);
    if (!dir) return;
    pxdouble::Log(*dir + "vordeep_log.txt", "uninit " + Key(nID, nIndex));
    if (g_lastDir == dir) g_lastDir = nullptr;
    g_engines.Remove(std::make_pair(nID, nIndex));
}

}  // extern "C"

// ---- Card-corner models ----
// Script "vordeep_corners.txt" in the model directory (kernel directory +
// "DLKernel/"):
//   init ep|fu N                  the init entry's answer (default 0)
//   ep MAIN.SUB CALL|* v0 .. v17   the eight-corner result of that call
//   fu MAIN.SUB CALL|* v0 .. v9    the four-corner result of that call
// (calls counted per family from 1; no line: every value -1). Log
// "vordeep_corners_log.txt": "init_ep MAIN SUB DIR", "recog_ep MAIN SUB W H
// BPL B G R" (the first pixel of the last row), "uninit_ep MAIN SUB", and the same with fu.
namespace {

pxdouble::StaticText g_cornerDir[2];  // model directory per family, from its init

int CornerInit(int family, int mainType, int subType, const char* modelDir) {
    if (!modelDir) return -1;
    const std::string dir = modelDir;
    const char* name = family == 0 ? "ep" : "fu";
    pxdouble::Log(dir + "vordeep_corners_log.txt", std::string("init_") + name + " " + Key(mainType, subType) + " " + dir);
    int answer = 0;
    for (const std::string& line : pxdouble::ReadLines(dir + "vordeep_corners.txt")) {
        std::istringstream in(line);
        std::string w, f;
        in >> w >> f;
        if (w == "init" && f == name) in >> answer;
    }
    if (answer == 0) g_cornerDir[family].Set(dir);
    return answer;
}

int CornerRecognize(int family, int mainType, int subType, unsigned char* pixels, int width, int height,
                    int lineBytes, int* result) {
    const std::string dir = g_cornerDir[family].Get();
    const char* name = family == 0 ? "ep" : "fu";
    const int count = family == 0 ? 18 : 10;
    for (int i = 0; i < count; ++i) result[i] = -1;
    if (dir.empty()) return -1;
    const std::string log = dir + "vordeep_corners_log.txt";
    std::string first = "- - -";
    if (pixels && width > 0 && height > 0) {
        const unsigned char* last = pixels + static_cast<size_t>(height - 1) * static_cast<size_t>(lineBytes);
        first = std::to_string(last[0]) + " " + std::to_string(last[1]) + " " + std::to_string(last[2]);
    }
    const int call = pxdouble::CountLogged(log, std::string("recog_") + name) + 1;
    pxdouble::Log(log, std::string("recog_") + name + " " + Key(mainType, subType) + " " + std::to_string(width) +
                           " " + std::to_string(height) + " " + std::to_string(lineBytes) + " " + first);
    const std::vector<int> values =
        pxdouble::CallAnswer(pxdouble::ReadLines(dir + "vordeep_corners.txt"), name,
                             std::to_string(mainType) + "." + std::to_string(subType), call);
    for (int i = 0; i < count && i < static_cast<int>(values.size()); ++i) result[i] = values[static_cast<size_t>(i)];
    return 0;
}

void CornerUninit(int family, int mainType, int subType) {
    const std::string dir = g_cornerDir[family].Get();
    if (dir.empty()) return;
    pxdouble::Log(dir + "vordeep_corners_log.txt",
                  std::string("uninit_") + (family == 0 ? "ep" : "fu") + " " + Key(mainType, subType));
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int deep_init_ep(int mainType, int subType, const char* modelDir) {
    return CornerInit(0, mainType, subType, modelDir);
}
__attribute__((visibility("default"))) int deep_recognize_ep(int mainType, int subType, unsigned char* pixels,
                                                             int width, int height, int lineBytes, int* result) {
    return CornerRecognize(0, mainType, subType, pixels, width, height, lineBytes, result);
}
#ifndef PX_DOUBLE_OMIT_UNINIT_EP
__attribute__((visibility("default"))) int deep_uninit_ep(int mainType, int subType) {
    CornerUninit(0, mainType, subType);
    return 0;
}
#endif
__attribute__((visibility("default"))) int deep_init_fu(int mainType, int subType, const char* modelDir) {
    return CornerInit(1, mainType, subType, modelDir);
}
#ifndef PX_DOUBLE_OMIT_RECOGNIZE_FU
__attribute__((visibility("default"))) int deep_recognize_fu(int mainType, int subType, unsigned char* pixels,
                                                             int width, int height, int lineBytes, int* result) {
    return CornerRecognize(1, mainType, subType, pixels, width, height, lineBytes, result);
}
#endif
__attribute__((visibility("default"))) int deep_uninit_fu(int mainType, int subType) {
    CornerUninit(1, mainType, subType);
    return 0;
}

}  // extern "C"
