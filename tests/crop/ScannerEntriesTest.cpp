// The scanner entries of the image-processing interface reach the facade's
// auto-crop object: background, device attributes, card border, direction.
#include <gtest/gtest.h>

#include <vector>

#include "crop/CropTesting.h"
#include "crop/IP.h"
#include "crop/ImageProcess.h"

namespace {

// Owns the pixels in bytes, while rows holds pointers into that buffer. A copied Page would still
// point at the original's pixels, so pass the rows of the object that stays alive.
struct Page {
    int width, height, bitCount;
    std::vector<unsigned char> bytes;
    std::vector<unsigned char*> rows;
    Page(int w, int h, int bits, unsigned char value) : width(w), height(h), bitCount(bits) {
        // Bits are rounded up to whole bytes with no padding between rows: 900 pixels at 8 bits
        // give (7200 + 7) / 8 = 900 bytes.
        const size_t line = (static_cast<size_t>(w) * bits + 7) / 8;
        bytes.assign(line * h, value);
        // Row addresses are taken only after assign has sized the buffer; resizing bytes later
        // could leave them dangling.
        for (int y = 0; y < h; ++y) rows.push_back(bytes.data() + line * y);
    }
};

class ScannerEntries : public ::testing::Test {
protected:
    // The entries work on the global m_gImageProcess, so it is reset before and after each test to
    // keep a background or card size from leaking into the next one.
    void SetUp() override { ImageProcessResetState(); }
    void TearDown() override { ImageProcessResetState(); }
};

TEST_F(ScannerEntries, BackgroundAndAttributesPassTheAutoCropAnswersOn) {
    Page back(900, 700, 8, 30);
    EXPECT_EQ(IPLoadImageDataBackGround(back.rows.data(), back.width, back.height, 8), 0);
    EXPECT_TRUE(m_gImageProcess.m_autoCrop.m_imgBackGround.HasPixels());
    // The object's own refusal comes back unchanged and leaves no background.
    EXPECT_EQ(IPLoadImageDataBackGround(nullptr, 900, 700, 8), -1);
    EXPECT_EQ(IPLoadImageDataBackGround(back.rows.data(), back.width, back.height, 16), -1);
    EXPECT_FALSE(m_gImageProcess.m_autoCrop.m_imgBackGround.HasPixels());

    EXPECT_EQ(IPSetDeviceAttribute(3, 2, 99), 0);
    EXPECT_EQ(m_gImageProcess.m_autoCrop.m_nDeviceKind, 3);
    EXPECT_EQ(m_gImageProcess.m_autoCrop.m_nDeviceMode, 2);

    // Start values of -7 make an output the call left unwritten show up in the comparisons below.
    int direction = -7;
    float angle = -7.0f;
    EXPECT_EQ(IPGetProdDirectAngle(direction, angle), 0);
    EXPECT_EQ(direction, m_gImageProcess.m_autoCrop.m_nProdDirect);
    EXPECT_EQ(angle, m_gImageProcess.m_autoCrop.m_fAngle);
}

TEST_F(ScannerEntries, UnusablePagesAreRefusedBeforeAnythingIsBuilt) {
    Page page(900, 700, 8, 200);
    // The outputs are seeded once and checked after the last call, so a write to quad or c[0] by
    // one of the refused calls shows up there.
    bool quad = true, typed = true;
    int c[8] = {5, 5, 5, 5, 5, 5, 5, 5};
    auto detect = [&](unsigned char** rows, int w, int h, int bits) {
        return IPDetectCardBorderEx(rows, w, h, bits, quad, typed, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7],
                                    false, 1.0f, true);
    };
    EXPECT_EQ(detect(nullptr, 900, 700, 8), 0);
    EXPECT_EQ(detect(page.rows.data(), 0, 700, 8), 0);
    EXPECT_EQ(detect(page.rows.data(), 900, -1, 8), 0);
    EXPECT_EQ(detect(page.rows.data(), 900, 700, 16), 0);
    std::vector<unsigned char*> holed = page.rows;
    // The gap is in the middle of the 700 rows, so testing just the first and last row pointers
    // would miss it.
    holed[350] = nullptr;
    EXPECT_EQ(detect(holed.data(), 900, 700, 8), 0);
    // The detector's own answer for a page under 800 pixels wide.
    Page narrow(799, 700, 8, 200);
    EXPECT_EQ(detect(narrow.rows.data(), 799, 700, 8), 0);
    EXPECT_TRUE(quad);
    EXPECT_EQ(c[0], 5);
}

TEST_F(ScannerEntries, EveryScaledDetectionStartsFromTheStoredCardSize) {
    IPSetExpandCardType(1, 1000, 600);
    Page page(1000, 800, 8, 128);
    bool quad = false, typed = false;
    int c[8] = {};
    // Two runs are needed to see scaling that builds up: 1000 x 600 at 0.5 must give 500 x 300
    // both times, whereas scaling the previous result would give 250 x 150 on the second.
    for (int run = 0; run < 2; ++run) {
        IPDetectCardBorderEx(page.rows.data(), page.width, page.height, 8, quad, typed, c[0], c[1], c[2], c[3], c[4],
                             c[5], c[6], c[7], true, 0.5f, true);
        EXPECT_EQ(m_gImageProcess.m_autoCrop.m_nProdCardType, 1);
        EXPECT_EQ(m_gImageProcess.m_autoCrop.m_nProdCardWidth, 500) << "run " << run;
        EXPECT_EQ(m_gImageProcess.m_autoCrop.m_nProdCardHeight, 300) << "run " << run;
    }
}

}  // namespace
