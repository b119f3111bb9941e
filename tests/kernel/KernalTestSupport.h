#pragma once
// Shared pieces of the kernel interface and plug-in tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/Kernal.h"
#include "kernel/KernelTesting.h"
#include "support/TestSupport.h"

namespace kernaltest {

// A whole image of 1, 8 or 24 bits with its row table.
struct TestImage {
    int width = 0, height = 0, bits = 8, bytesPerLine = 0;
    std::vector<unsigned char> data;
    std::vector<unsigned char*> rows;

    TestImage(int w, int h, int bitCount, unsigned char fill, int extraStride = 0)
        : width(w), height(h), bits(bitCount) {
        const int minimum = bitCount == 1 ? (w + 7) / 8 : w * (bitCount / 8);
        bytesPerLine = ((minimum + 3) & ~3) + extraStride;
        data.assign(static_cast<size_t>(bytesPerLine) * static_cast<size_t>(h), fill);
        for (int y = 0; y < h; ++y) rows.push_back(data.data() + static_cast<size_t>(y) * bytesPerLine);
    }
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;

    OCR_REGION Region(int left, int top, int right, int bottom) {
        OCR_REGION r;
        r.rc.left = left;
        r.rc.top = top;
        r.rc.right = right;
        r.rc.bottom = bottom;
        r.ppLines = rows.data();
        r.nBitCount = bits;
        r.nWidth = width;
        r.nHeight = height;
        r.nBytesPerLine = bytesPerLine;
        r.pBits = data.data();
        return r;
    }
    OCR_REGION Whole() { return Region(0, 0, width, height); }
};

inline std::string PluginDir(const char* kind) { return std::string(PX_PLUGIN_DIR) + "/" + kind + "/"; }

inline void WriteText(const std::string& path, const std::string& text) {
    ASSERT_TRUE(pxtest::WriteFileBytes(path, text)) << path;
}

inline std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::string text = pxtest::ReadFileBytes(path);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A fresh file each time: a library still mapped from the old one keeps
// its own.
inline void CopyFile(const std::string& from, const std::string& to) {
    const std::string bytes = pxtest::ReadFileBytes(from);
    ASSERT_FALSE(bytes.empty()) << from;
    std::remove(to.c_str());
    ASSERT_TRUE(pxtest::WriteFileBytes(to, bytes)) << to;
}

// Every result of the last line recognition.
inline std::vector<OCR_RESULT> RegionResults() {
    int count = 0;
    KernalGetRegionResult(nullptr, &count);
    std::vector<OCR_RESULT> results(static_cast<size_t>(count));
    if (count > 0) KernalGetRegionResult(results.data(), &count);
    return results;
}

inline std::u16string Codes(const std::vector<OCR_RESULT>& results) {
    std::u16string s;
    for (const OCR_RESULT& r : results) s.push_back(static_cast<char16_t>(r.wCode[0]));
    return s;
}

// Every test starts and ends with the kernel as the library loaded it, and
// has its own kernel directory (ending with '/').
class KernalFixture : public ::testing::Test {
protected:
    void SetUp() override {
        KernalResetState();
        dir_ = tmp_.path() + "/";
    }
    void TearDown() override { KernalResetState(); }
    std::string File(const std::string& name) const { return dir_ + name; }

    pxtest::TempDir tmp_;
    std::string dir_;
};

}  // namespace kernaltest
