// Stand-in for the screen-recapture plug-in libvormoire.so.
//
// Its model file (any name, usually moire_model.bin) is text:
//   moire <class>            the class every call answers
//   width <width> <class>    the class for images of that width
// A file that cannot be read or does not start with "moire" is refused.
// Every MoireSVMPredict call appends "<width> <height>" to moire_calls.log
// beside the model file. PX_VORMOIRE_OMIT_free_model builds the variant
// without free_model.
#include <cstdio>
#include <cstring>

#define PX_MOIRE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Plain storage only: the engine may call free_model from its own
// destructor at exit, after this library's destructors would have run.
constexpr int kWidths = 16;
int g_class = 0;
int g_widths[kWidths][2];
int g_widthCount = 0;
char g_log[1100];
bool g_loaded = false;

}  // namespace

PX_MOIRE_EXPORT int IniSVMModel(const char* modelPath) {
    g_loaded = false;
    g_widthCount = 0;
    FILE* fp = modelPath ? std::fopen(modelPath, "rb") : nullptr;
    if (!fp) return 0;
    char word[32];
    int a = 0, b = 0;
    if (std::fscanf(fp, "%31s %d", word, &a) != 2 || std::strcmp(word, "moire") != 0) {
        std::fclose(fp);
        return 0;
    }
    g_class = a;
    while (std::fscanf(fp, "%31s %d %d", word, &a, &b) == 3)
        if (std::strcmp(word, "width") == 0 && g_widthCount < kWidths) {
            g_widths[g_widthCount][0] = a;
            g_widths[g_widthCount++][1] = b;
        }
    std::fclose(fp);
    const char* slash = std::strrchr(modelPath, '/');
    const size_t folder = slash ? static_cast<size_t>(slash - modelPath + 1) : 0;
    if (folder + 16 > sizeof g_log) return 0;
    std::memcpy(g_log, modelPath, folder);
    std::strcpy(g_log + folder, "moire_calls.log");
    g_loaded = true;
    return 1;
}

PX_MOIRE_EXPORT int MoireSVMPredict(unsigned char* pixels, int width, int height) {
    if (!g_loaded || !pixels) return -1;
    // Touch every byte the contract promises.
    unsigned sum = 0;
    for (long i = 0; i < static_cast<long>(width) * height; ++i) sum += pixels[i];
    (void)sum;
    if (FILE* log = std::fopen(g_log, "ab")) {
        std::fprintf(log, "%d %d\n", width, height);
        std::fclose(log);
    }
    for (int i = 0; i < g_widthCount; ++i)
        if (g_widths[i][0] == width) return g_widths[i][1];
    return g_class;
}

#ifndef PX_VORMOIRE_OMIT_free_model
PX_MOIRE_EXPORT void free_model() {
    g_loaded = false;
    g_widthCount = 0;
}
#endif
