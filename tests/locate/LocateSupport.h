#pragma once
// Shared pieces of the kernel-bridge tests: an OCR-B gray kernel built once
// per test program into a kernel folder (sub types 7 and 23), and text
// painted into gray card images.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "graylib/GrayLibBuilder.h"
#include "image/core/RawImage.h"
#include "kernel/KernelTesting.h"
#include "locate/Recog.h"
#include "locate/RecogTesting.h"
#include "support/GrayLibWrite.h"
#include "support/KernalTextRender.h"
#include "support/Paint.h"
#include "support/TestSupport.h"

namespace locatetest {

constexpr const char* kOcrB = "/usr/share/fonts/opentype/ocr-b/OCRB.otf";

// The kernel folder, with a trailing '/', built on first use.
inline const std::string& OcrBKernelDir() {
    static std::unique_ptr<pxtest::TempDir> dir;
    static std::string path;
    if (!dir) {
        dir = std::make_unique<pxtest::TempDir>();
        graylib::FontTrainingSpec spec;
        spec.fonts = {kOcrB};
        spec.chars = graylib::MrzChars();
        spec.samplesPerChar = 48;
        EXPECT_TRUE(pxtest::BuildGrayLibFile(spec, dir->file("pntPXGEN.lib")));
        const std::string bytes = pxtest::ReadFileBytes(dir->file("pntPXGEN.lib"));
        EXPECT_TRUE(pxtest::WriteFileBytes(dir->file("ZEMLO_ocrb.lib"), bytes));
        path = dir->path() + "/";
    }
    return path;
}

inline std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Paints OCR-B text at (x, y) (its rendered line's top-left) into a gray
// image.
inline void PaintText(CRawImage& image, const std::string& text, int size, int x, int y) {
    const pxtest::GrayLine line = pxtest::RenderLine(std::u32string(text.begin(), text.end()), size, 0, kOcrB);
    for (int r = 0; r < line.height; ++r)
        for (int c = 0; c < line.width; ++c) {
            const int px = x + c, py = y + r;
            if (px < 0 || py < 0 || px >= image.m_nWidth || py >= image.m_nHeight) continue;
            const unsigned char v = line.pixels[static_cast<size_t>(r) * line.width + c];
            if (v < pxtest::GrayAt(image, px, py)) pxtest::SetGray(image, px, py, v);
        }
}

// Box of the pixels darker than 128 inside area (the whole image when not
// given), right and bottom exclusive.
inline tagRECT InkBox(const CRawImage& image, tagRECT area = tagRECT{0, 0, -1, -1}) {
    if (area.right < 0) area = tagRECT{0, 0, image.m_nWidth, image.m_nHeight};
    tagRECT box{image.m_nWidth, image.m_nHeight, 0, 0};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (pxtest::GrayAt(image, x, y) < 128) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

// A gray image holding one OCR-B character whose ink touches the right and
// bottom edges; ink receives its box.
inline CRawImage CharAtCorner(const std::string& text, int size, tagRECT* ink) {
    CRawImage page = pxtest::GrayImage(3 * size, 3 * size, 235);
    PaintText(page, text, size, size, size / 2);
    const tagRECT box = InkBox(page);
    CRawImage cut;
    page.Crop(&cut, tagRECT{0, 0, box.right, box.bottom});
    *ink = box;
    return cut;
}

// Bridge and kernel back to their state at load, with the OCR-B folder as
// the engine directory.
class KernelTest : public ::testing::Test {
protected:
    void SetUp() override {
        KernalResetState();
        libPelvarodinex::ResetRecogStateForTesting();
        const std::string& dir = OcrBKernelDir();
        libPelvarodinex::CRecog().SetEngineDirectory(Wide(dir).c_str());
    }
    void TearDown() override {
        KernalResetState();
        libPelvarodinex::ResetRecogStateForTesting();
    }
};

}  // namespace locatetest
