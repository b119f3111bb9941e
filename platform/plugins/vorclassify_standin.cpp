// The document-classifier stand-in; its files are described in
// VorClassify.h.
#include "VorClassify.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptedDouble.h"
#include "StaticText.h"

#define PX_VC_EXPORT __attribute__((visibility("default")))

namespace {

constexpr int kThumb = 16;

// One class line of a model's configuration. thumb holds kThumb x kThumb cell means in row order
// when the reference image could be read.
struct ClassEntry {
    int mainID = 0;
    int subID = 0;
    // Empty without a reference image.
    std::vector<int> thumb;
};

pxdouble::StaticText g_directory;
// Classes by SVMID, filled when GetMLClassfierInfo is called with a buffer and read by
// PredictImageMemory.
std::map<int, std::vector<ClassEntry>> g_models;
// The library's exit-time tear-down may free the classifier after the
// stand-in's static destructors ran; the guard, destroyed before the map,
// marks it gone.
bool g_modelsGone = false;
struct ModelsGuard {
    ~ModelsGuard() { g_modelsGone = true; }
} g_modelsGuard;
// The last verdict, handed from PredictImageMemory to GetOutputID. It stays until the next
// prediction; neither initialising nor freeing resets it.
int g_mainID = 0;
int g_subID = 0;

// Wide text of one UTF-16 unit per element as UTF-8.
std::string Narrow(const wchar_t* text) {
    std::string out;
    if (!text) return out;
    for (; *text; ++text) {
        const unsigned c = static_cast<unsigned>(*text) & 0xFFFFu;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two-byte form: 0xE9 gives 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Drops the line while no directory is set. File names are appended directly to the directory,
// here and in Script, so it has to end with its own slash.
void Log(const std::string& line) {
    if (!g_directory.Get().empty()) pxdouble::Log(g_directory.Get() + "vorclassify_calls.log", line);
}

// A missing script reads as no lines, which leaves every answer at its default. The attribute
// covers builds that omit the entry points using these helpers.
[[maybe_unused]] std::vector<std::string> Script() {
    return pxdouble::ReadLines(g_directory.Get() + "vorclassify_script.txt");
}

// The rest of every line of the directive, in order.
[[maybe_unused]] std::vector<std::string> Directives(const std::vector<std::string>& script, const char* word) {
    std::vector<std::string> out;
    for (const std::string& line : script)
        if (pxdouble::Word(line) == word) out.push_back(pxdouble::Rest(line));
    return out;
}

// Mean of each cell of a kThumb x kThumb grid over a gray image.
[[maybe_unused]] std::vector<int> Thumbnail(const std::vector<unsigned char>& gray, int width, int height) {
    std::vector<int> thumb(kThumb * kThumb, 0);
    for (int ty = 0; ty < kThumb; ++ty) {
        for (int tx = 0; tx < kThumb; ++tx) {
            // Neighbouring cells share their bounds, so each pixel falls in exactly one cell even
            // when the size is no multiple of 16: at width 40, cell 0 covers columns 0 to 1 and
            // cell 1 columns 2 to 4.
            const int x0 = tx * width / kThumb, x1 = (tx + 1) * width / kThumb;
            const int y0 = ty * height / kThumb, y1 = (ty + 1) * height / kThumb;
            long sum = 0, n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    sum += gray[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
                    ++n;
                }
            // An image narrower or lower than the grid leaves some cells without pixels; they
            // count as 0, which also avoids dividing by zero.
            thumb[ty * kThumb + tx] = n ? static_cast<int>(sum / n) : 0;
        }
    }
    return thumb;
}

// A binary 8-bit PGM; false when it is not one.
[[maybe_unused]] bool ReadPgm(const std::string& path, std::vector<unsigned char>& gray, int& width, int& height) {
    FILE* fp = fopen(path.c_str(), "rb");
    if (!fp) return false;
    int maxValue = 0;
    // fgetc takes exactly one separator byte after the maximum value. A trailing space in the
    // format would also swallow leading pixels whose values happen to be whitespace codes.
    const bool header = fscanf(fp, "P5 %d %d %d", &width, &height, &maxValue) == 3 && fgetc(fp) != EOF;
    // The size limit bounds the allocation at 16 MB, and a maximum of 255 means one byte per
    // pixel.
    bool ok = header && width > 0 && height > 0 && width <= 4096 && height <= 4096 && maxValue == 255;
    if (ok) {
        gray.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        // A file shorter than its header promises is refused; gray, width and height may have
        // changed by then, so callers use them only on true.
        ok = fread(gray.data(), 1, gray.size(), fp) == gray.size();
    }
    fclose(fp);
    return ok;
}

[[maybe_unused]] std::vector<ClassEntry> ReadConfig(const std::string& path, int svmID) {
    std::vector<ClassEntry> classes;
    for (const std::string& line : pxdouble::ReadLines(path)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        std::string word, image;
        int id = 0;
        ClassEntry entry;
        // Lines with missing numbers, other directives and other models are skipped alike; the
        // remaining classes keep their file order.
        if (!(in >> word >> id >> entry.mainID >> entry.subID) || word != "class" || id != svmID) continue;
        if (in >> image) {
            std::vector<unsigned char> gray;
            int w = 0, h = 0;
            // An unreadable image leaves thumb empty: the class is still listed but takes no part
            // in matching.
            if (ReadPgm(g_directory.Get() + image, gray, w, h)) entry.thumb = Thumbnail(gray, w, h);
        }
        classes.push_back(entry);
    }
    return classes;
}

// For two full thumbnails the result lies between 0 and 256 * 255 = 65280. An empty one would give
// 0, a perfect match, so callers must leave those out.
[[maybe_unused]] long Distance(const std::vector<int>& a, const std::vector<int>& b) {
    long d = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) d += labs(static_cast<long>(a[i] - b[i]));
    return d;
}

}  // namespace

extern "C" {

#ifndef PX_VORCLASSIFY_OMIT_InitMLClassifier
PX_VC_EXPORT int InitMLClassifier(const wchar_t* directory, int kind) {
    // The directory comes first because both the log and the script are found through it. One too
    // long for StaticText is stored as empty, which turns logging off.
    g_directory.Set(Narrow(directory));
    // Model classes have to be fetched again after each initialisation before reference matching
    // can work.
    g_models.clear();
    Log("InitMLClassifier " + std::to_string(kind));
    return pxdouble::Answer(Script(), "init", 0);
}
#endif

#ifndef PX_VORCLASSIFY_OMIT_GetMLClassfierInfo
// Meant to be called twice: a null buffer asks for the size, then a buffer of that size receives
// the IDs. The count is in integers, two per class, so three classes give 6.
PX_VC_EXPORT int GetMLClassfierInfo(const wchar_t* configPath, int svmID, int* buffer, int* count) {
    Log("GetMLClassfierInfo " + std::to_string(svmID) + (buffer ? " buffer" : " null"));
    if (!count) return -1;
    std::vector<ClassEntry> classes = ReadConfig(Narrow(configPath), svmID);
    if (!buffer) {
        *count = static_cast<int>(classes.size()) * 2;
        return pxdouble::Answer(Script(), "info", 2);
    }
    // A buffer that is too small is refused before anything is written, and the stored model stays
    // as it was.
    if (*count < static_cast<int>(classes.size()) * 2) return -1;
    for (size_t i = 0; i < classes.size(); ++i) {
        buffer[2 * i] = classes[i].mainID;
        buffer[2 * i + 1] = classes[i].subID;
    }
    *count = static_cast<int>(classes.size()) * 2;
    // Keeps the thumbnails for PredictImageMemory; a size query alone does not make the model
    // available for matching.
    g_models[svmID] = classes;
    return 0;
}
#endif

#ifndef PX_VORCLASSIFY_OMIT_PredictImageMemory
PX_VC_EXPORT int PredictImageMemory(unsigned char* pixels, int width, int height, int bitCount, int svmID) {
    // Logged before the verdict is chosen, because the call number below is counted from the log
    // and has to include this call.
    Log("PredictImageMemory " + std::to_string(width) + " " + std::to_string(height) + " " +
        std::to_string(bitCount) + " " + std::to_string(svmID));
    const std::vector<std::string> script = Script();
    const std::vector<std::string> verdicts = Directives(script, "verdict");
    if (!verdicts.empty()) {
        // This call's number among the logged ones, from 1.
        const int call = pxdouble::CountLogged(g_directory.Get() + "vorclassify_calls.log", "PredictImageMemory");
        // With two verdict lines, call 1 takes index 0, call 2 index 1 and call 5 still index 1. A
        // count of 0, when the log could not be written, takes the first line.
        const size_t line = call < 1 ? 0 : std::min(static_cast<size_t>(call - 1), verdicts.size() - 1);
        std::istringstream in(verdicts[line]);
        // Stays 1 when the line ends after the two IDs.
        int answer = 1;
        g_mainID = g_subID = 0;
        in >> g_mainID >> g_subID >> answer;
        return answer;
    }
    // The scripted IDs are set first and stand unless a reference match below replaces them.
    g_mainID = pxdouble::Answer(script, "main", 0);
    g_subID = pxdouble::Answer(script, "sub", 0);
    // An unknown model gets an empty entry here and so falls back to the scripted verdict.
    const std::vector<ClassEntry>& classes = g_models[svmID];
    bool references = false;
    for (const ClassEntry& entry : classes) references = references || !entry.thumb.empty();
    if (!references || !pixels || width <= 0 || height <= 0 || (bitCount != 8 && bitCount != 24))
        return pxdouble::Answer(script, "predict", 1);

    const int channels = bitCount / 8;
    // Rows are taken as tightly packed, without padding: 10 pixels of 24 bits make 30 bytes.
    const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
    std::vector<unsigned char> gray(static_cast<size_t>(width) * static_cast<size_t>(height));
    std::vector<unsigned char> turned(gray.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(x * channels);
            // The three channels weigh the same, so their order in memory does not matter.
            const int v = channels == 1 ? p[0] : (p[0] + p[1] + p[2]) / 3;
            gray[static_cast<size_t>(y) * width + x] = static_cast<unsigned char>(v);
            // Mirrored in both directions, which is a half turn: the top left pixel lands at the
            // bottom right.
            turned[static_cast<size_t>(height - 1 - y) * width + (width - 1 - x)] = static_cast<unsigned char>(v);
        }
    const std::vector<int> upright = Thumbnail(gray, width, height);
    const std::vector<int> rotated = Thumbnail(turned, width, height);
    // Distances are never negative, so -1 marks that nothing has been compared yet.
    long best = -1;
    for (const ClassEntry& entry : classes) {
        if (entry.thumb.empty()) continue;
        const long a = Distance(upright, entry.thumb);
        const long b = Distance(rotated, entry.thumb);
        // Strict comparison lets the earlier class win a tie, and the upright reading win over the
        // turned one of the same class.
        if (best < 0 || a < best) {
            best = a;
            g_mainID = entry.mainID;
            g_subID = entry.subID;
        }
        if (b < best) {
            best = b;
            g_mainID = entry.mainID;
            // Keeps the low 16 bits and replaces everything above them: sub ID 3 becomes 0x10003.
            g_subID = (entry.subID & 0xFFFF) | 0x10000;
        }
    }
    return 1;
}
#endif

#ifndef PX_VORCLASSIFY_OMIT_GetOutputID
// Either pointer may be null to skip that ID. Reading does not consume the verdict, so repeated
// calls give the same IDs.
PX_VC_EXPORT int GetOutputID(int* mainID, int* subID) {
    Log("GetOutputID");
    if (mainID) *mainID = g_mainID;
    if (subID) *subID = g_subID;
    return 0;
}
#endif

#ifndef PX_VORCLASSIFY_OMIT_FreeMLClassifier
PX_VC_EXPORT void FreeMLClassifier(void) {
    // Still works during exit-time tear-down, since the directory text has no destructor.
    Log("FreeMLClassifier");
    if (!g_modelsGone) g_models.clear();
}
#endif

#ifndef PX_VORCLASSIFY_OMIT_PredictImageFile
// Only logs: the path is ignored and the verdict of the last PredictImageMemory stays in place.
PX_VC_EXPORT int PredictImageFile(const wchar_t*, int svmID) {
    Log("PredictImageFile " + std::to_string(svmID));
    return 0;
}
#endif

}  // extern "C"
