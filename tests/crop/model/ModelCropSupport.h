/*
 * Lets a test drive the crop exports against plug-ins that follow a script and leave a log. A test
 * derives from the fixture, writes a script into its temporary folder, paints a picture and calls
 * an export through a short wrapper. It then checks the answer, the crops vector shared by the
 * wrappers, and the log lines. The exports work on global state, so the fixture resets it before
 * and after each test.
 */
#pragma once
// Shared pieces of the model and locator crop tests: a kernel folder with
// the doubles' scripts and logs, painted pictures, and plug-in handles.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crop/CropTesting.h"
#include "crop/IP.h"
#include "crop/ImageProcess.h"
#include "support/MeasuresDraw.h"
#include "support/TestSupport.h"

namespace modeltest {

// A file that cannot be opened gives an empty list, so a log not yet written counts as zero calls.
inline std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// The word must start the line and be followed by a space: "init_ep" does not count "uninit_ep"
// lines.
inline int CountWord(const std::vector<std::string>& lines, const std::string& word) {
    int n = 0;
    for (const std::string& l : lines)
        if (l.compare(0, word.size() + 1, word + " ") == 0) ++n;
    return n;
}

inline bool IsOpen(const char* name) {
    // RTLD_NOLOAD returns a handle only if the library is already resident, yet still raises its
    // reference count, hence the dlclose.
    void* h = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

inline void CopyFile(const std::string& from, const std::string& to) {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(pxtest::WriteFileBytes(to, pxtest::ReadFileBytes(from))) << to;
}

inline std::string PluginDir(const std::string& folder) { return std::string(PX_PLUGIN_DIR) + "/" + folder + "/"; }

// Holds a plug-in opened by path: while open, a bare-name dlopen finds it.
class Preloaded {
public:
    explicit Preloaded(const std::string& path) : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~Preloaded() {
        if (m_handle) dlclose(m_handle);
    }
    bool ok() const { return m_handle != nullptr; }

private:
    void* m_handle;
};

// A colour picture: value x / 4 in every channel plus a small texture, so
// that positions show in the pixels and the clarity measure is above 0.
inline void Gradient(CRawImage& image, int width, int height) {
    image.Init(width, height, 24, 300);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // At x = 402, y = 1 this is 100 + (2814 + 13) % 5 = 102; the cap matters from about x
            // = 1020.
            const int v = std::min(255, x / 4 + ((x * 7 + y * 13) % 5));
            for (int c = 0; c < 3; ++c) image.m_lpRows[y][3 * x + c] = static_cast<unsigned char>(v);
        }
}

class KernelFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ImageProcessResetState();
        mkdir(dir.file("DLKernel").c_str(), 0755);
        mkdir(dir.file("ObjectDetect").c_str(), 0755);
        // Widened char by char, which suits ASCII paths only.
        kernel = std::wstring(dir.path().begin(), dir.path().end()) + L"/";
    }
    void TearDown() override {
        m_gImageProcess.m_objectDetect.UnloadObjDetect();
        ImageProcessResetState();
    }
    void DeepScript(const std::string& text) { pxtest::WriteFileBytes(dir.file("DLKernel/vordeep_corners.txt"), text); }
    std::vector<std::string> DeepLog() { return Lines(dir.file("DLKernel/vordeep_corners_log.txt")); }
    void LocateScript(const std::string& text) {
        pxtest::WriteFileBytes(dir.file("ObjectDetect/vorlocate_double.txt"), text);
    }
    std::vector<std::string> LocateLog() { return Lines(dir.file("ObjectDetect/vorlocate_log.txt")); }

    // The 1 and 2 passed here show up again as the first numbers of a "recog_ep" log line.
    int Eight(CRawImage& image, int type = 0, int w = 856, int h = 540) {
        return IPPTFindEightCornersDL(&kernel[0], crops, &image, type, w, h, 1, 2, 0, nullptr);
    }
    int Four(CRawImage& image, int type = 0, int w = 856, int h = 540) {
        return IPPTFindFourPointCornersDL(&kernel[0], crops, &image, type, w, h, 1, 3, 0, nullptr);
    }
    int Locate(CRawImage& image, int type, int w = 856, int h = 540) {
        return IPPTFindFourCornersObjDet(&kernel[0], crops, &image, type, w, h);
    }

    pxtest::TempDir dir;
    std::wstring kernel;
    std::vector<CRawImage> crops;
};

}  // namespace modeltest
