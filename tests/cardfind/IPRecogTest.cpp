/*
 * Drives CIPRecog against a scripted kernel that records the sub types, directories and rectangles
 * it is handed, so both the return value and what reached the kernel can be checked. CIPRecog
 * keeps its platform, sub type, load flag and engine directory in static members, so a setting
 * made through one object holds for all of them. The tests therefore read those members directly
 * and count on finding them in their initial state.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "ScriptedKernel.h"
#include "image/core/RawImage.h"
#include "support/Paint.h"

using cardfindtest::ScriptedKernelTest;

namespace {

class RecogBridge : public ScriptedKernelTest {};

TEST_F(RecogBridge, PlatformRefusesOtherValuesAndKeepsTheStoredOne) {
    CIPRecog recog;
    EXPECT_EQ(recog.SetPlatform(PLATFORM_BUSINESS_CARD), 1);
    EXPECT_EQ(recog.SetPlatform(static_cast<enPlatform>(2)), 0);
    EXPECT_EQ(recog.SetPlatform(static_cast<enPlatform>(-1)), 0);
    EXPECT_EQ(CIPRecog::m_currPlatform, PLATFORM_BUSINESS_CARD);
    EXPECT_EQ(recog.SetPlatform(PLATFORM_CARD), 1);
    EXPECT_EQ(CIPRecog::m_currPlatform, PLATFORM_CARD);
}

TEST_F(RecogBridge, PlatformRecogniserSubType) {
    CIPRecog recog;
    // Card platform before any setter: sub type -1, which fails to load.
    EXPECT_EQ(CIPRecog::m_nKernalSubType, -1);
    // The load is refused before any parameters are set, so the kernel sees an init call for -1
    // but no parameter call, and the flag stays 0.
    EXPECT_EQ(recog.SetPlatformRecogInfo(), 0);
    EXPECT_TRUE(kernel.paramSubs.empty());
    EXPECT_EQ(CIPRecog::m_bInit, 0);
    // Business-card platform: 12 whatever the stored sub type.
    recog.SetType(23);
    recog.SetPlatform(PLATFORM_BUSINESS_CARD);
    EXPECT_EQ(recog.SetPlatformRecogInfo(), 1);
    recog.SetPlatform(PLATFORM_CARD);
    EXPECT_EQ(recog.SetPlatformRecogInfo(), 1);
    EXPECT_EQ(kernel.initSubs, (std::vector<int>{-1, 12, 23}));
    EXPECT_EQ(kernel.paramSubs, (std::vector<int>{12, 23}));
    EXPECT_EQ(CIPRecog::m_bInit, 1);
    recog.ReInit();
    EXPECT_EQ(CIPRecog::m_bInit, 0);
}

// The return values do not agree in sense: RecogInit, SetRecogParameter and RecogChar2017 answer 0
// for success, while RecogKernerInit answers 1. Here a negative sub type is one that fails to
// load.
TEST_F(RecogBridge, ResultSensesOfTheLoaders) {
    CIPRecog recog;
    EXPECT_EQ(recog.RecogInit(KERNAL_GRAY, 7), 0);
    EXPECT_EQ(recog.RecogInit(KERNAL_GRAY, -5), 1);
    EXPECT_EQ(recog.SetRecogParameter(KERNAL_GRAY, 7, 257, 1), 0);
    EXPECT_EQ(recog.RecogKernerInit(KERNAL_GRAY, 7, 257, 1), 1);
    EXPECT_EQ(recog.RecogKernerInit(KERNAL_GRAY, -5, 257, 1), 0);

    CRawImage gray = pxtest::GrayImage(40, 30, 255);
    OCR_RESULT r{};
    // A failed load answers 1 without recognising.
    EXPECT_EQ(recog.RecogChar2017(&gray, r, tagRECT{1, 1, 10, 10}, -3), 1);
    EXPECT_TRUE(kernel.recogRects.empty());
    EXPECT_EQ(recog.RecogChar2017(&gray, r, tagRECT{1, 1, 10, 10}, 18), 0);
    EXPECT_EQ(kernel.recogRects.size(), 1u);
}

TEST_F(RecogBridge, RecogCharRectangles) {
    CIPRecog recog;
    CRawImage gray = pxtest::GrayImage(40, 30, 255);
    struct Case {
        tagRECT in;
        int expected;
        tagRECT handed;  // what the kernel sees when called
    } cases[] = {
        {{5, 5, 5, 20}, 2, {}},                  // left = right
        {{5, 9, 20, 9}, 2, {}},                  // top = bottom
        {{-1, 3, 10, 12}, 0, {0, 3, 10, 12}},    // mirrored border box
        {{30, 20, 45, 35}, 0, {30, 20, 40, 30}}, // beyond the far edges
        {{-9, 3, 0, 12}, 2, {}},                 // empty once clamped
        {{40, 3, 50, 12}, 2, {}},
    };
    for (const Case& c : cases) {
        // The kernel's record grows with each call, so it is emptied to let every case count its
        // own calls.
        kernel.recogRects.clear();
        OCR_RESULT r{};
        // A marker value, to show that a refused rectangle leaves the result alone.
        r.wCode[0] = 0x1234;
        EXPECT_EQ(recog.RecogChar(&gray, r, c.in), c.expected) << c.in.left << "," << c.in.top;
        if (c.expected == 2) {
            EXPECT_TRUE(kernel.recogRects.empty());
            EXPECT_EQ(r.wCode[0], 0x1234);  // untouched
        } else {
            ASSERT_EQ(kernel.recogRects.size(), 1u);
            EXPECT_EQ(memcmp(&kernel.recogRects[0], &c.handed, sizeof(tagRECT)), 0);
            // The result ends up with the clamped rectangle, not the one passed in: left -1 comes
            // back as 0.
            EXPECT_EQ(memcmp(&r.rc, &c.handed, sizeof(tagRECT)), 0);
        }
    }
    // Not 8-bit: refused.
    CRawImage colour = pxtest::ColorImage(40, 30, pxtest::BGR{255, 255, 255});
    CRawImage bin = pxtest::BinaryImage(40, 30, [](int, int) { return false; });
    OCR_RESULT r{};
    // The rectangle is valid in all three calls, so the image alone causes the answer 1, which
    // differs from the 2 given for an empty rectangle.
    EXPECT_EQ(recog.RecogChar(&colour, r, tagRECT{1, 1, 10, 10}), 1);
    EXPECT_EQ(recog.RecogChar(&bin, r, tagRECT{1, 1, 10, 10}), 1);
    EXPECT_EQ(recog.RecogChar(nullptr, r, tagRECT{1, 1, 10, 10}), 1);
}

TEST_F(RecogBridge, RecogCharPassesTheKernelAnswer) {
    CIPRecog recog;
    CRawImage gray = pxtest::GrayImage(40, 30, 255);
    kernel.recog = [&](const OCR_REGION& region, OCR_RESULT& r) {
        // The region carries the image's own row table and pixel pointer, so the kernel works on
        // the caller's memory and not on a copy.
        EXPECT_EQ(region.ppLines, gray.m_lpRows);
        EXPECT_EQ(region.pBits, gray.m_lpBits);
        EXPECT_EQ(region.nBitCount, 8);
        EXPECT_EQ(region.nWidth, 40);
        EXPECT_EQ(region.nHeight, 30);
        EXPECT_EQ(region.nBytesPerLine, 40);
        r.wCode[0] = 'A';
        return 1;
    };
    OCR_RESULT r{};
    EXPECT_EQ(recog.RecogChar(&gray, r, tagRECT{2, 2, 12, 12}), 1);
}

TEST_F(RecogBridge, EngineDirectoryIsCutAndTerminated) {
    CIPRecog recog;
    EXPECT_EQ(recog.SetEngineDirectory(L"/data/kernel/"), 0);
    EXPECT_STREQ(CIPRecog::lpInstallDir, "/data/kernel/");
    recog.RecogInit(KERNAL_GRAY, 7);
    EXPECT_EQ(kernel.initDirs.back(), "/data/kernel/");

    const std::wstring longPath(1500, L'a');
    EXPECT_EQ(recog.SetEngineDirectory(longPath.c_str()), 0);
    // The bounded length keeps the check inside the buffer: without a terminator n would equal the
    // buffer size and the next line would fail.
    const size_t n = strnlen(CIPRecog::lpInstallDir, sizeof(CIPRecog::lpInstallDir));
    EXPECT_LT(n, sizeof(CIPRecog::lpInstallDir));
    EXPECT_GE(n, 1000u);
    EXPECT_EQ(std::string(CIPRecog::lpInstallDir), std::string(n, 'a'));
    // A shorter path afterwards leaves nothing of the long one.
    recog.SetEngineDirectory(L"/k/");
    EXPECT_STREQ(CIPRecog::lpInstallDir, "/k/");
    // Index 5 lies past the new terminator at index 3, so a zero there means the old tail was
    // erased, not just cut off.
    EXPECT_EQ(CIPRecog::lpInstallDir[5], '\0');
    // Two-byte characters are not split at the end.
    const std::wstring wide(700, L'\u00e9');
    recog.SetEngineDirectory(wide.c_str());
    const size_t m = strlen(CIPRecog::lpInstallDir);
    // The 700 characters need 1400 bytes, so the path must be cut; an odd length would mean half a
    // character was left at the end.
    EXPECT_EQ(m % 2, 0u);
    EXPECT_LE(m, 1023u);
}

}  // namespace
