/*
 * Trains a gray recognition library from a real font, then checks that a rendered line of text is
 * judged upright or upside down through the real recogniser rather than a scripted one. The
 * library is built and its directory set before anything is judged, and one page is used both as
 * drawn and turned by 180 degrees.
 */
#include <gtest/gtest.h>

#include <string>

#include "cardfind/IPRecog.h"
#include "cardfind/IPRecogTesting.h"
#include "cardfind/RotateImage.h"
#include "graylib/GrayLibBuilder.h"
#include "kernel/KernelTesting.h"
#include "support/GrayLibWrite.h"
#include "support/KernalTextRender.h"
#include "support/Paint.h"
#include "support/TestSupport.h"

namespace {

const char* kOcrB = "/usr/share/fonts/opentype/ocr-b/OCRB.otf";

class OrientationGrayRecog : public ::testing::Test {
protected:
    void SetUp() override {
        // Engine directory and sub type outlive the CIPRecog object that sets them, so both resets
        // run before and after each test to keep settings from leaking.
        IPRecogResetState();
        KernalResetState();
    }
    void TearDown() override {
        IPRecogResetState();
        KernalResetState();
    }
};

TEST_F(OrientationGrayRecog, UprightAndUpsideDownLineOfOcrB) {
    graylib::FontTrainingSpec spec;
    spec.fonts = {kOcrB};
    spec.chars = graylib::MrzChars();
    spec.samplesPerChar = 48;  // enough to tell upright glyphs from turned ones
    pxtest::TempDir dir;
    ASSERT_TRUE(pxtest::BuildGrayLibFile(spec, dir.file("ZEMLO_ocrb.lib")));
    CIPRecog recog;
    const std::wstring kernelDir(dir.path().begin(), dir.path().end());
    recog.SetEngineDirectory((kernelDir + L"/").c_str());

    // Characters that say which way up they are.
    const pxtest::GrayLine line = pxtest::RenderLine(U"ABCFGJKQRVY2345", 36, 8, kOcrB);
    ASSERT_TRUE(line.ok());
    CRawImage page = pxtest::GrayImage(line.width + 80, line.height + 120, 255);
    for (int y = 0; y < line.height; ++y)
        for (int x = 0; x < line.width; ++x)
            pxtest::SetGray(page, x + 40, y + 60, line.pixels[static_cast<size_t>(y) * line.width + x]);
    CRawImage down;
    page.Rotate(&down, 2, 0.0);

    // Until a sub type is set every character is skipped: upright.
    CRawImage copy(down);
    EXPECT_EQ(CIPRotateImage().JudgeDirect(copy, 2), 0);

    // CIPRotateImage is never handed recog, yet this call changes its answers: the type is shared
    // state. The check above must therefore run first.
    recog.SetType(23);
    CRawImage upright(page);
    CIPRotateImage first;
    EXPECT_EQ(first.JudgeDirect(upright, 2), 0);
    EXPECT_GE(first.m_vecUpRects.size(), 4u);
    CIPRotateImage second;
    EXPECT_EQ(second.JudgeDirect(down, 2), 2);
    EXPECT_GE(second.m_vecDownRects.size(), 4u);
}

}  // namespace
