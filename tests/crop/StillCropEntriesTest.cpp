// The still-image crop dispatcher through its two exports and the
// business-card and HCP corner exports: input checks, the types each form
// serves, the emptied output and the crop position list.
#include <gtest/gtest.h>

#include <vector>

#include "cardfind/ScriptedKernel.h"
#include "crop/CropTesting.h"
#include "crop/IP.h"
#include "crop/ImageProcess.h"
#include "support/MeasuresDraw.h"

namespace {

class StillCropEntries : public cardfindtest::ScriptedKernelTest {
protected:
    void SetUp() override {
        // The facade's reset resets the recognition bridge too: first.
        ImageProcessResetState();
        cardfindtest::ScriptedKernelTest::SetUp();
    }
    void TearDown() override {
        ImageProcessResetState();
        cardfindtest::ScriptedKernelTest::TearDown();
    }
};

TEST_F(StillCropEntries, InputChecksAndServedTypes) {
    CRawImage filler;
    pxtest::MakeGray(filler, 10, 10, 0);
    const struct {
        int width, height, type, dstWidth, dstHeight;
        bool second;  // through the second export
        int expected;
    } cases[] = {
        {400, 300, 1, 856, 540, false, -100},
        {0, 0, 1, 856, 540, false, -101},   // empty image
        {400, 300, 99, 0, 540, false, -101},
        {400, 300, 99, 856, 0, false, -101},
        {99, 500, 99, 856, 540, false, -140},
        {150, 250, 99, 856, 540, false, -140},  // 37,500 pixels
        {200, 200, 99, 856, 540, false, 1},     // a blank picture is its own crop
        {400, 300, 4, 856, 540, true, -100},
        {400, 300, 4, 856, 540, false, -5},     // reaches the temporary-ID pipeline
        {400, 300, 7, 856, 540, true, -100},
        {400, 300, 99, 856, 540, true, 1},
        {400, 300, 0, 856, 540, true, 0},       // no fallback crop: 0, not an error
        {400, 300, 0, 856, 540, false, 0},
        // The passport pipeline finds no zone (-1); the zone finder's
        // auto-crop fallback always has a rectangle: its crop, 1.
        {400, 300, 13, 856, 540, false, 1},
        {400, 300, 13, 856, 540, true, 1},
    };
    for (const auto& c : cases) {
        CRawImage image;
        if (c.width > 0) pxtest::MakeGray(image, c.width, c.height, 200);
        std::vector<CRawImage> crops(2, filler);
        const int r = c.second ? IPPTFindFourCornersDLModel(crops, &image, c.type, c.dstWidth, c.dstHeight)
                               : IPPTFindFourCorners(crops, &image, c.type, c.dstWidth, c.dstHeight);
        EXPECT_EQ(r, c.expected) << c.width << "x" << c.height << " type " << c.type << " second " << c.second;
        // Emptied before any pipeline runs; the checks before leave it.
        const size_t left = c.expected == -101 || c.expected == -140 ? 2u : r > 0 ? static_cast<size_t>(r) : 0u;
        EXPECT_EQ(crops.size(), left) << c.type;
        if (r == 1 && c.type == 13) {
            EXPECT_TRUE(crops[0].HasPixels());
        } else if (r == 1) {
            // The general pipeline crops from the source pre-scaled by 2
            // (under 300,000 pixels).
            EXPECT_EQ(crops[0].m_nWidth, 2 * c.width);
            EXPECT_EQ(crops[0].m_nHeight, 2 * c.height);
        }
    }
    std::vector<CRawImage> crops;
    EXPECT_EQ(IPPTFindFourCorners(crops, nullptr, 99, 856, 540), -101);
}

TEST_F(StillCropEntries, CropPositionsReplacedAfterTheGeneralKindsOnly) {
    CRawImage image;
    pxtest::MakeGray(image, 300, 200, 200);
    const std::vector<int> before = {2, 1, 2, 3, 4, 5, 6, 7, 8};
    const struct {
        int type;
        bool second;
        bool emptied;
    } cases[] = {{99, false, true}, {14, false, true}, {25, false, true}, {2080, false, true},
                 {5, false, false}, {16, false, false}, {99, true, false}};
    for (const auto& c : cases) {
        m_gImageProcess.m_vecCropPos = before;
        std::vector<CRawImage> crops;
        if (c.second) IPPTFindFourCornersDLModel(crops, &image, c.type, 856, 540);
        else IPPTFindFourCorners(crops, &image, c.type, 856, 540);
        EXPECT_EQ(m_gImageProcess.m_vecCropPos.empty(), c.emptied) << c.type;
        if (!c.emptied) {
            EXPECT_EQ(m_gImageProcess.m_vecCropPos, before) << c.type;
        }
    }
}

TEST_F(StillCropEntries, CornerExportsRefuseUnusableBuffers) {
    std::vector<unsigned char> buffer(static_cast<size_t>(400) * 3 * 400, 200);
    int v[8];
    bool portrait = true;
    float angle = 1.0f;
    const struct {
        int width, height, bits;
        bool null;
        int expected;
    } cases[] = {
        {120, 90, 8, false, -140}, {99, 500, 8, false, -140}, {99, 500, 8, true, -140},
        {200, 200, 8, true, -1},   {200, 200, 16, false, -1}, {200, 200, 32, false, -1},
        {200, 200, 0, false, -1},
    };
    for (const auto& c : cases) {
        unsigned char* data = c.null ? nullptr : buffer.data();
        EXPECT_EQ(IPBCCloud(data, c.width, c.height, c.bits, 0, portrait, angle, v[0], v[1], v[2], v[3], v[4], v[5],
                            v[6], v[7]),
                  c.expected)
            << c.width << "x" << c.height << " bits " << c.bits;
        EXPECT_EQ(IPHCPCloud(data, c.width, c.height, c.bits, 0, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]),
                  c.expected);
    }
}

TEST_F(StillCropEntries, BlankBufferIsItsOwnDocument) {
    // 340 x 214 has the business card's proportion: the whole picture is
    // the card, corners in the caller's pixels.
    for (int bits : {8, 24}) {
        const int w = 340, h = 214;
        const int line = bits == 8 ? (w + 3) / 4 * 4 : (3 * w + 3) / 4 * 4;
        std::vector<unsigned char> buffer(static_cast<size_t>(line) * h, 210);
        int v[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
        bool portrait = true;
        float angle = 1.0f;
        EXPECT_EQ(IPBCCloud(buffer.data(), w, h, bits, 1010, portrait, angle, v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                            v[7]),
                  1010);
        const int expected[8] = {0, 0, w - 1, 0, 0, h - 1, w - 1, h - 1};
        for (int i = 0; i < 8; ++i) EXPECT_EQ(v[i], expected[i]) << bits << " " << i;
        EXPECT_FALSE(portrait);
        EXPECT_EQ(angle, 0.0f);
        int u[8] = {};
        EXPECT_EQ(IPHCPCloud(buffer.data(), w, h, bits, 7, u[0], u[1], u[2], u[3], u[4], u[5], u[6], u[7]), 7);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(u[i], expected[i]) << bits << " " << i;
    }
}

}  // namespace
